/*
 * Runs the current executable again as a child with the given arguments and routes its standard
 * output into a pipe that the parent reads byte by byte or to the end. The constructor forks and
 * execs; kill() and wait() end the child, and the destructor kills and reaps any child not yet
 * waited for before closing the read end. wait() sets pid_ to -1, so later kill() and wait() calls
 * do nothing.
 */
#include "tools/killsweep/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace killsweep {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // If the pipe fails, pid_ stays -1 and started() is false.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  std::vector<char*> argv;
  // execv wants non-const char*, so argv[0] is a static writable array.
  static char self[] = "killsweep";
  argv.push_back(self);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  output_ = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill();
    wait();
  }
  if (output_ >= 0) ::close(output_);
}

std::optional<char> ChildProcess::readByte(std::chrono::milliseconds timeout) {
  pollfd ready{output_, POLLIN, 0};
  int polled;
  do {
    // A poll interrupted by a signal is retried with the full timeout again. A zero timeout only
    // takes a byte that is already there.
    polled = ::poll(&ready, 1, static_cast<int>(timeout.count()));
  } while (polled < 0 && errno == EINTR);
  char byte;
  if (polled <= 0 || ::read(output_, &byte, 1) != 1) return std::nullopt;
  return byte;
}

std::string ChildProcess::readRest() {
  std::string text;
  char buffer[4096];
  ssize_t n;
  // Reads until end of file, or until an error other than EINTR.
  while ((n = ::read(output_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

void ChildProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A child ended by kill() reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace killsweep
