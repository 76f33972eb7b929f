// One open serial port of the single-port control. Frames are written on the calling (host)
// thread; a monitor thread reads each reply as one short chunk and hands it over with the chunk
// sink. The port's lock keeps a write and a read from overlapping.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/protocol/frame_codec.h"
#include "link/serial/monitor_signal.h"
#include "link/serial/serial_device.h"

namespace senvoro {

class DebugLog;

// Called on the port's monitor thread with every chunk received; the bytes are the sink's to keep.
using ChunkSink = std::function<void(int port, std::vector<std::uint8_t> chunk)>;

class SenvoroPort {
 public:
  static constexpr int kMaxChunk = 29;     // reading stops once a chunk holds this many bytes
  static constexpr int kFloodLimit = 100;  // more bytes waiting than this are dropped unread
  static constexpr int kPiece = 26;        // one frame: the most one read asks for

  // Opens `device` for exclusive use as COM `port`, 8-N-1 at `baud`, and starts the monitor
  // thread; nullptr when the device cannot be opened.
  static std::unique_ptr<SenvoroPort> Open(int port, const std::string& device, int baud, ChunkSink sink);
  ~SenvoroPort();  // stops the monitor thread, then closes the device
  SenvoroPort(const SenvoroPort&) = delete;
  SenvoroPort& operator=(const SenvoroPort&) = delete;

  // Drops everything pending in both directions and writes `frame`. The host's thread is never held
  // for more than about 60 ms, also on a stalled line or while a reply is being read: returns the
  // bytes written, 0 when the write failed or could not be done within that time (the frame is
  // then dropped, and the debug log says so).
  int WriteFrame(std::span<const std::uint8_t> frame);
  // Fast framing: a whole reply to the frame last written (start byte, address, code, checksum)
  // ends its chunk at once, without the short wait for more bytes, and is handed over alone: bytes
  // before it are skipped by trying each 0xAA in turn. Off by default.
  void SetFastFraming(bool on) { fastFraming_ = on; }

 private:
  SenvoroPort(int port, std::unique_ptr<loadlink::detail::SerialDevice> device, ChunkSink sink,
              std::shared_ptr<DebugLog> log);
  void Monitor();
  // Reads one chunk and hands it to the sink; false when the device failed or went away.
  bool Receive();
  void WaitForStop();
  // Logs `frame` as dropped; returns 0, the bytes written.
  int Dropped(std::span<const std::uint8_t> frame);

  const int port_;
  std::unique_ptr<loadlink::detail::SerialDevice> device_;
  ChunkSink sink_;
  std::shared_ptr<DebugLog> log_;
  loadlink::detail::MonitorSignal signal_;  // raised only to stop the monitor
  std::mutex mutex_;                        // one write or one read at a time
  std::atomic<bool> fastFraming_{false};
  std::optional<loadlink::Frame> lastRequest_;  // under mutex_: the frame a reply answers
  std::thread monitor_;
};

}  // namespace senvoro
