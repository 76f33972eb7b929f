#include "link/serial/serial_link.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "link/protocol/frame_codec.h"
#include "link/serial/port_map.h"
#include "link/serial/serial_device.h"
#include "link/serial/serial_log.h"

namespace loadlink {

using namespace std::chrono_literals;
using detail::IoOutcome;
using detail::IoResult;
using detail::Readiness;
using detail::SerialDevice;

namespace {

constexpr auto kLineSilence = 100ms;   // a chunk ends after this much silence
constexpr auto kWriteLimit = 10s;      // a frame that cannot be written within this is reported
constexpr auto kReopenInterval = 1s;   // retry period while the device is gone

using Buffer = std::array<std::uint8_t, CSerialLink::kBufferSize>;

// With fast framing, a chunk is whole as soon as it holds a reply to the request: it then ends
// with that reply's last byte.
SerialDevice::ChunkEnd ReplyEnd(const std::optional<Frame>& request) {
  return [request](std::span<const std::uint8_t> bytes) {
    const std::optional<std::size_t> at = FindReply(bytes, request);
    return at ? static_cast<int>(*at + kFrameLength) : 0;
  };
}

void LogCount(const char* format, int count) {
  if (!serial_log::Enabled()) return;
  char line[64];
  std::snprintf(line, sizeof line, format, count);
  serial_log::Write(line);
}

}  // namespace

struct CSerialLink::Impl {
  int port = 0;
  int baud = 0;
  std::string devicePath;
  // Set when the port was opened by COM number: a returning device is looked up again in the map.
  std::optional<std::filesystem::path> mapDirectory;
  std::atomic<bool> open{false};

  // Guards the send buffer, the receive area and the device pointer. The monitor thread is the
  // only one that replaces the device, so it may use it without the lock.
  std::mutex lock;
  Buffer send{};
  int sendLength = 0;
  Buffer receive{};
  int receiveLength = 0;
  std::unique_ptr<SerialDevice> device;

  std::atomic<bool> fastFraming{false};

  std::mutex callbackLock;
  std::function<void()> chunkCallback;

  detail::MonitorSignal signal;
  std::thread monitor;

  bool Start(const std::string& path);
  void Stop();
  void RunMonitor();
  bool Receive();
  // The frame last queued for writing, which a reply answers; nothing before the first.
  std::optional<Frame> LastRequest();
  bool Write();
  bool Reconnect();
  std::optional<std::string> CurrentDevicePath() const;
  bool StillPresent(const IoResult& result, const char* operation) const;
};

bool CSerialLink::Impl::Start(const std::string& path) {
  devicePath = path;
  auto opened = SerialDevice::OpenExclusive(path, port);
  if (!opened) return false;
  opened->Configure(baud);
  // Stale input is dropped here, before Open returns, so nothing that arrives afterwards is lost.
  opened->Purge();
  {
    const std::lock_guard guard(lock);
    send.fill(0);
    sendLength = 0;
    receive.fill(0);
    receiveLength = 0;
    device = std::move(opened);
  }
  signal.Reset();
  try {
    monitor = std::thread([this] { RunMonitor(); });
  } catch (const std::system_error&) {
    const std::lock_guard guard(lock);
    device.reset();
    return false;
  }
  open = true;
  return true;
}

void CSerialLink::Impl::Stop() {
  if (monitor.joinable()) {
    signal.RequestStop();
    monitor.join();
  }
  const std::lock_guard guard(lock);
  device.reset();
  open = false;
}

void CSerialLink::Impl::RunMonitor() {
  detail::LowerCurrentThreadPriority();
  for (;;) {
    // Stop wins over input, and input over a write request.
    signal.Clear();
    if (signal.StopRequested()) return;
    const bool writePending = signal.WritePending();
    bool present = true;
    switch (device->Wait(signal, !writePending)) {
      case Readiness::Signalled:
        continue;
      case Readiness::Input:
        present = Receive();
        break;
      case Readiness::Vanished:
        serial_log::ReportFailure("ReadFile()", EIO, port);
        present = false;
        break;
      case Readiness::Idle:
        present = Write();
        break;
    }
    if (!present && !Reconnect()) return;
  }
}

// Reads one chunk into the receive area. False when the device has gone.
bool CSerialLink::Impl::Receive() {
  Buffer chunk{};
  const bool fast = fastFraming;
  const std::optional<Frame> request = fast ? LastRequest() : std::nullopt;
  // Reading starts as soon as the first byte is seen, so the silence that ends the chunk is timed
  // from the reply's last byte.
  IoResult result = device->ReadChunk(chunk.data(), kBufferSize, 0ms, kLineSilence, signal,
                                      fast ? ReplyEnd(request) : SerialDevice::ChunkEnd());
  // With fast framing the chunk handed over is the reply alone: bytes before it are dropped.
  const std::span<const std::uint8_t> received(chunk.data(), static_cast<std::size_t>(std::max(result.count, 0)));
  const std::optional<std::size_t> replyAt = fast ? FindReply(received, request) : std::nullopt;
  if (replyAt) {
    std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(*replyAt), kFrameLength, chunk.begin());
    result.count = static_cast<int>(kFrameLength);
  }
  // Bytes read beyond a whole frame belong to no request, like those after any chunk.
  std::fill(chunk.begin() + std::clamp(result.count, 0, kBufferSize), chunk.end(), std::uint8_t{0});
  if (result.outcome == IoOutcome::Stopped) return true;
  // Whatever arrives after the chunk belongs to no request: the protocol is one reply per request.
  device->Purge();
  LogCount("ReadDataLen = %d----------\n", result.count);
  if (result.count > 0) {
    {
      const std::lock_guard guard(lock);
      receive = chunk;
      receiveLength = result.count;
    }
    serial_log::WriteBytes(chunk.data(), result.count);
    const std::lock_guard guard(callbackLock);
    if (chunkCallback) chunkCallback();
  }
  return StillPresent(result, "ReadFile()");
}

std::optional<Frame> CSerialLink::Impl::LastRequest() {
  const std::lock_guard guard(lock);
  if (sendLength != static_cast<int>(kFrameLength)) return std::nullopt;
  Frame frame;
  std::copy_n(send.begin(), kFrameLength, frame.begin());
  return frame;
}

// Writes the queued frame. False when the device has gone.
bool CSerialLink::Impl::Write() {
  Buffer frame;
  int length;
  {
    const std::lock_guard guard(lock);
    if (!signal.TakeWriteRequest()) return true;
    frame = send;
    length = sendLength;
  }
  device->Purge();
  const IoResult result = device->Write(frame.data(), length, kWriteLimit, signal);
  if (result.outcome == IoOutcome::Stopped) return true;
  const bool present = StillPresent(result, "WriteFile()");
  LogCount("SendDataLen = %d!!!!!!!!!!!!\n", result.count);
  if (result.count == length) serial_log::WriteBytes(frame.data(), length);
  return present;
}

bool CSerialLink::Impl::StillPresent(const IoResult& result, const char* operation) const {
  if (result.outcome != IoOutcome::Done) serial_log::ReportFailure(operation, result.error, port);
  return result.outcome != IoOutcome::Vanished;
}

// Closes the dead device and reopens the port about once a second until that succeeds (true) or
// a stop is requested (false). Frames queued meanwhile are dropped.
bool CSerialLink::Impl::Reconnect() {
  {
    const std::lock_guard guard(lock);
    device.reset();
  }
  auto nextAttempt = std::chrono::steady_clock::now() + kReopenInterval;
  for (;;) {
    signal.Clear();
    if (signal.StopRequested()) return false;
    {
      const std::lock_guard guard(lock);
      signal.TakeWriteRequest();
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextAttempt - std::chrono::steady_clock::now());
    if (left.count() > 0) {
      signal.WaitFor(left);
      continue;
    }
    nextAttempt = std::chrono::steady_clock::now() + kReopenInterval;
    const auto path = CurrentDevicePath();
    if (!path) continue;
    auto reopened = SerialDevice::OpenExclusive(*path, port);
    if (!reopened) continue;
    reopened->Configure(baud);
    reopened->Purge();
    const std::lock_guard guard(lock);
    devicePath = *path;
    device = std::move(reopened);
    return true;
  }
}

std::optional<std::string> CSerialLink::Impl::CurrentDevicePath() const {
  if (!mapDirectory) return devicePath;
  return PortMap(*mapDirectory).Resolve(port);
}

CSerialLink::CSerialLink() : impl_(std::make_unique<Impl>()) {}

CSerialLink::~CSerialLink() { Close(); }

bool CSerialLink::Open(int port, int baud, char /*parity*/, int /*dataBits*/, int /*stopBits*/,
                       unsigned /*eventMask*/) {
  Close();
  impl_->port = port;
  impl_->baud = baud;
  PortMap map;
  const auto device = map.Resolve(port);
  if (!device) return false;
  impl_->mapDirectory = map.FilePath().parent_path();
  return impl_->Start(*device);
}

bool CSerialLink::OpenDevice(const std::string& devicePath, int port, int baud) {
  Close();
  impl_->port = port;
  impl_->baud = baud;
  impl_->mapDirectory.reset();
  return impl_->Start(devicePath);
}

void CSerialLink::QueueWrite(const std::uint8_t* bytes, int n) {
  if (n < 0 || n > kBufferSize || (bytes == nullptr && n > 0)) return;
  const std::lock_guard guard(impl_->lock);
  std::copy_n(bytes, n, impl_->send.begin());
  impl_->sendLength = n;
  if (impl_->device) impl_->device->Purge();
  impl_->signal.RequestWrite();
}

int CSerialLink::PendingLength() {
  const std::lock_guard guard(impl_->lock);
  const int length = impl_->receiveLength;
  return length >= 1 && length <= kMaxChunk ? length : 0;
}

int CSerialLink::TakeReceived(std::uint8_t* destination) {
  const std::lock_guard guard(impl_->lock);
  const int length = impl_->receiveLength;
  if (length > kMaxChunk || destination == nullptr) return -1;
  std::copy_n(impl_->receive.begin(), length, destination);
  impl_->receiveLength = 0;
  impl_->receive.fill(0);
  return length;
}

void CSerialLink::SetChunkCallback(std::function<void()> callback) {
  const std::lock_guard guard(impl_->callbackLock);
  impl_->chunkCallback = std::move(callback);
}

void CSerialLink::SetFastFraming(bool on) { impl_->fastFraming = on; }

void CSerialLink::Close() { impl_->Stop(); }

bool CSerialLink::IsOpen() const { return impl_->open; }

int CSerialLink::Port() const { return impl_->port; }

}  // namespace loadlink
