/*
 * Creates a raw pseudo-terminal pair with openpty, keeps both ends open for the object's lifetime
 * and closes them in the destructor.
 */
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace loadsim {

PseudoTerminal::PseudoTerminal() {
  char name[256] = {};
  termios tio{};
  cfmakeraw(&tio);
  // CLOCAL ignores the modem control lines, and CREAD enables receiving on top of the raw
  // settings.
  tio.c_cflag |= CLOCAL | CREAD;
  if (openpty(&master_, &slave_, name, &tio, nullptr) != 0)
    throw std::runtime_error(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
  device_ = name;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  ::close(master_);
  ::close(slave_);
}

}  // namespace loadsim
