// A pseudo-terminal owned by a simulated load: the master is the load's end of the wire, the
// slave is the device the PC opens. The load keeps its own slave handle open so that the PC
// closing and reopening the device does not hang up the master.
#pragma once

#include <string>

namespace loadsim {

class PseudoTerminal {
 public:
  PseudoTerminal();  // raw mode, non-blocking master; throws std::runtime_error when none can be made
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& devicePath() const { return device_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
};

}  // namespace loadsim
