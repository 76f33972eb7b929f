// A pseudo-terminal pair for tests: the slave side stands for the serial device the code under
// test opens, the master side is the far end (a load) that the test drives.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class PtyPair {
 public:
  PtyPair();  // raw mode on both sides; throws std::runtime_error when no pty can be made
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& devicePath() const { return device_; }  // e.g. /dev/pts/7
  int masterFd() const { return master_; }

  // Writes bytes on the master side (towards the code under test).
  void write(const std::vector<std::uint8_t>& bytes);
  // Reads what the code under test sent: returns as soon as `count` bytes arrived or the timeout ran out.
  std::vector<std::uint8_t> read(std::size_t count, std::chrono::milliseconds timeout);
  // Closes the master side, which makes the device hang up as an unplugged adapter would.
  void closeMaster();
  // The line speed in bits per second that the code under test set on the device (0 when unknown).
  int lineSpeed() const;
  // Closes the slave handle this object keeps open (it keeps the pty alive until the code opens it).
  void closeSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
};

}  // namespace testsupport
