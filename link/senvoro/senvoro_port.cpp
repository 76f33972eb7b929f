#include "link/senvoro/senvoro_port.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "link/protocol/frame_codec.h"
#include "link/senvoro/debug_log.h"

namespace senvoro {
namespace {

using namespace std::chrono_literals;
using loadlink::detail::IoOutcome;
using loadlink::detail::IoResult;
using loadlink::detail::Readiness;

constexpr auto kHostBudget = 60ms;  // the longest a send may hold the host's thread
constexpr auto kStopPoll = 1s;

// A read of `piece` bytes gives up once the line has been silent for 2 ms per byte asked for plus
// 2 ms: long enough for a frame at the slowest usual rate, short enough to end a chunk at once.
std::chrono::milliseconds PieceWait(int piece) { return std::chrono::milliseconds(2 * piece + 2); }

}  // namespace

std::unique_ptr<SenvoroPort> SenvoroPort::Open(int port, const std::string& device, int baud, ChunkSink sink) {
  // The log belongs to the port object from its creation, also when the device then fails to open.
  std::shared_ptr<DebugLog> log = DebugLog::ForNewPort();
  auto serial = loadlink::detail::SerialDevice::OpenExclusive(device, port);
  if (!serial) return nullptr;
  serial->Configure(baud);
  serial->Purge();
  return std::unique_ptr<SenvoroPort>(new SenvoroPort(port, std::move(serial), std::move(sink), std::move(log)));
}

SenvoroPort::SenvoroPort(int port, std::unique_ptr<loadlink::detail::SerialDevice> device, ChunkSink sink,
                         std::shared_ptr<DebugLog> log)
    : port_(port), device_(std::move(device)), sink_(std::move(sink)), log_(std::move(log)) {
  monitor_ = std::thread([this] { Monitor(); });
}

SenvoroPort::~SenvoroPort() {
  signal_.RequestStop();
  monitor_.join();
}

int SenvoroPort::WriteFrame(std::span<const std::uint8_t> frame) {
  const int length = static_cast<int>(frame.size());
  const auto deadline = std::chrono::steady_clock::now() + kHostBudget;
  std::unique_lock lock(mutex_, std::try_to_lock);
  // A reply being read holds the lock: wait for it in short naps, never beyond the budget.
  while (!lock.owns_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return Dropped(frame);
    std::this_thread::sleep_for(1ms);
    lock.try_lock();
  }
  device_->Purge();
  if (frame.size() == loadlink::kFrameLength) std::copy(frame.begin(), frame.end(), lastRequest_.emplace().begin());
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const IoResult written = device_->Write(frame.data(), length, std::max(left, 1ms), signal_);
  if (written.outcome != IoOutcome::Done) return Dropped(frame);
  if (log_) log_->WriteBytes(frame);
  return written.count;
}

int SenvoroPort::Dropped(std::span<const std::uint8_t> frame) {
  if (log_) log_->WriteDropped(frame);
  return 0;
}

void SenvoroPort::Monitor() {
  // The line was purged when the port opened: purging again here could drop a reply that arrived
  // before this thread got to run.
  while (!signal_.StopRequested()) {
    switch (device_->Wait(signal_, true)) {
      case Readiness::Signalled:
        signal_.Clear();
        break;
      case Readiness::Input:
        if (!Receive()) return WaitForStop();
        break;
      case Readiness::Vanished:
        return WaitForStop();
      case Readiness::Idle:
        break;
    }
  }
}

bool SenvoroPort::Receive() {
  std::array<std::uint8_t, kFloodLimit + 1> buffer{};
  int total = 0;
  std::optional<std::size_t> replyAt;
  {
    const std::lock_guard lock(mutex_);
    const bool fast = fastFraming_;
    // With fast framing the chunk ends as soon as it holds a reply to the frame last written; bytes
    // before it (stray, or left of a broken reply) are skipped, so it may take more than 29 bytes.
    const int most = fast ? kFloodLimit : kMaxChunk;
    const auto holdsReply = [&] {
      const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(total));
      if (fast) replyAt = loadlink::FindReply(bytes, lastRequest_);
      return replyAt.has_value();
    };
    // First take what is already waiting: more than the flood limit is line noise, dropped whole.
    IoResult read = device_->ReadChunk(buffer.data(), kFloodLimit + 1, 0ms, 0ms, signal_);
    if (read.outcome != IoOutcome::Done) return read.outcome == IoOutcome::Stopped;
    if (read.count > kFloodLimit) {
      device_->Purge();
      return true;
    }
    total = read.count;
    // Then keep reading while bytes come, until the chunk is longer than any reply. Each read asks
    // for the rest of a whole frame, so a frame that is complete ends its read at once.
    while (read.count > 0 && total < most && !holdsReply()) {
      const int piece = std::min(kPiece - total % kPiece, most - total);
      read = device_->ReadChunk(buffer.data() + total, piece, 0ms, PieceWait(piece), signal_);
      if (read.outcome != IoOutcome::Done) return read.outcome == IoOutcome::Stopped;
      total += read.count;
    }
    device_->Purge();
  }
  if (total == 0) return true;
  const std::span<const std::uint8_t> chunk =
      replyAt ? std::span<const std::uint8_t>(buffer.data() + *replyAt, loadlink::kFrameLength)
              : std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(total));
  if (log_) log_->WriteBytes(chunk);
  sink_(port_, std::vector<std::uint8_t>(chunk.begin(), chunk.end()));
  return true;
}

void SenvoroPort::WaitForStop() {
  // The device failed or went away: nothing more will come, so only a stop request is waited for.
  while (!signal_.StopRequested()) {
    if (signal_.WaitFor(kStopPoll)) signal_.Clear();
  }
}

}  // namespace senvoro
