// The operating-system side of one serial port: exclusive open, line settings, purge, waiting for
// input, chunked reads and bounded writes. The monitor logic of CSerialLink is written against this
// interface only; serial_device_posix.cpp implements it with termios and poll().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "link/serial/monitor_signal.h"

namespace loadlink::detail {

enum class Readiness {
  Signalled,  // the monitor signal was raised
  Input,      // bytes are waiting
  Vanished,   // the device hung up or went away
  Idle,       // nothing happened (only when not blocking)
};

enum class IoOutcome { Done, Stopped, Failed, TimedOut, Vanished };

struct IoResult {
  int count = 0;  // bytes moved
  IoOutcome outcome = IoOutcome::Done;
  int error = 0;  // system error code when the outcome is a failure
};

class SerialDevice {
 public:
  // Opens `path` for exclusive use; nullptr when it is absent, not a terminal or held by another open.
  static std::unique_ptr<SerialDevice> OpenExclusive(const std::string& path, int port);
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Raw 8-N-1 at `baud`, receiver on, modem lines ignored, no flow control, RTS on. Failures are
  // only reported to the debug log: the port is then used with the settings it holds.
  void Configure(int baud);
  // Drops everything pending in both directions.
  void Purge();
  // Waits for input, a hang-up or the signal; with `block` false it only looks.
  Readiness Wait(const MonitorSignal& signal, bool block);
  // Says, for the bytes read so far, how many of them already make a whole chunk (0: not yet).
  using ChunkEnd = std::function<int(std::span<const std::uint8_t> bytes)>;
  // Waits `settle`, then reads until the line has been silent for `silence` or `capacity` bytes
  // have arrived, or until `end` finds a whole chunk (the count is then its length; bytes read
  // beyond it are left in the buffer and not counted).
  IoResult ReadChunk(std::uint8_t* buffer, int capacity, std::chrono::milliseconds settle,
                     std::chrono::milliseconds silence, MonitorSignal& signal, const ChunkEnd& end = {});
  // Writes `count` bytes, giving up when they cannot all be written within `limit`.
  IoResult Write(const std::uint8_t* bytes, int count, std::chrono::milliseconds limit, MonitorSignal& signal);

 private:
  SerialDevice(int handle, int port) : handle_(handle), port_(port) {}
  int handle_;
  int port_;
};

// Runs the calling (monitor) thread below normal priority where the platform allows it.
void LowerCurrentThreadPriority();

}  // namespace loadlink::detail
