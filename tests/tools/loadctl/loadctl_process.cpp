/*
 * Runs loadctl as a child process through posix_spawn, with its stdout and stderr sent to files
 * that are read back after it ends. Spawn sets up the redirections and the signal defaults, and
 * Wait polls the child every 50 ms and kills it after a minute. The two runners put LOADCTL_PATH
 * in front of the arguments, run Spawn then Wait (or their own polling loop), and read both files.
 * Both runners write out.txt and err.txt in the given folder, and O_TRUNC empties them each time,
 * so each run in a folder overwrites the previous run's output.
 */
#include "tests/tools/loadctl/loadctl_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// The parent's environment, passed unchanged to every child.
extern char** environ;

namespace loadctltest {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

pid_t Spawn(std::vector<std::string> args, const std::filesystem::path& out, const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are opened in the child before loadctl starts, so the parent's own stdout
  // and stderr are left alone.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The stop signals as an interactive shell leaves them, even when the tests run in the background.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without this flag posix_spawn ignores the set above, and a signal the parent ignores would
  // stay ignored in the child.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must outlive the posix_spawn call; the null
  // pointer ends the list.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] must be a path. pid is not specified after a
  // failure, which is why it is reset to -1.
  if (posix_spawn(&pid, args[0].c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  // A -1 from a failed Spawn returns at once; waitpid(-1) would wait for any child.
  if (pid <= 0) return -1;
  int status = 0;
  // 1200 polls of 50 ms make the one-minute limit; WNOHANG makes waitpid return 0 while the child
  // still runs.
  for (int i = 0; i < 1200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // A child ended by a signal gives 128 plus the signal number, e.g. 137 for the SIGKILL sent
  // above.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Outcome RunLoadctlIn(const std::filesystem::path& dir, std::vector<std::string> args) {
  const auto outFile = dir / "out.txt", errFile = dir / "err.txt";
  args.insert(args.begin(), LOADCTL_PATH);
  Outcome run;
  run.status = Wait(Spawn(std::move(args), outFile, errFile));
  run.out = ReadAll(outFile);
  run.err = ReadAll(errFile);
  return run;
}

Outcome RunLoadctlTimed(const std::filesystem::path& dir, std::vector<std::string> args,
                        std::vector<double>& lineSeconds) {
  const auto outFile = dir / "out.txt", errFile = dir / "err.txt";
  args.insert(args.begin(), LOADCTL_PATH);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(std::move(args), outFile, errFile);
  // Each newline not yet timed gets the current time, and earlier lines keep theirs, so a line is
  // timed at the first poll that sees it complete.
  const auto noteLines = [&] {
    const std::string text = ReadAll(outFile);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    while (lineSeconds.size() < lines) lineSeconds.push_back(now);
  };
  int status = 0;
  pid_t ended = 0;
  while (pid > 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::minutes(1)) {
    noteLines();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Outcome run;
  // A child reaped in the loop already has its status; otherwise Wait kills the child that
  // outlived the minute, or returns -1 when Spawn failed.
  if (ended == pid) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  else run.status = Wait(pid);  // still running after the minute: killed
  // A last look catches lines written between the final poll and the child's end.
  noteLines();
  run.out = ReadAll(outFile);
  run.err = ReadAll(errFile);
  return run;
}

}  // namespace loadctltest
