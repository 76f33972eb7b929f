/*
 * Provides the serial tests' helpers: a temporary directory PortMap is pointed at for one test, a
 * polling wait, a byte-pattern builder, and a recorder on a CSerialLink's chunk callback. OnChunk
 * runs on the link's monitor thread and shares chunks_, hold_ and holding_ with the test thread
 * under one mutex. One condition variable signals both new chunks and changes to the hold.
 */
#include "tests/link/serial/serial_test_support.h"

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "link/serial/port_map.h"

namespace serialtest {

TempDataDir::TempDataDir() {
  // mkdtemp replaces the XXXXXX in the string's own buffer, so the string then holds the created
  // path.
  std::string pattern = (std::filesystem::temp_directory_path() / "veldar-serial-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  loadlink::PortMap::SetDataDirectory(path_);
  // Drops overrides that an earlier test may have left in PortMap's static state.
  loadlink::PortMap::ClearOverrides();
}

TempDataDir::~TempDataDir() {
  loadlink::PortMap::ClearOverrides();
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // The deadline is checked only after a failed try, so the condition runs at least once even
    // with a zero timeout.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

Bytes Pattern(int count, std::uint8_t first) {
  Bytes bytes(static_cast<std::size_t>(count));
  // uint8_t wraps around, so Pattern(300) starting at 0xAA runs up to 0xFF and continues from
  // 0x00.
  for (int i = 0; i < count; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

ChunkRecorder::ChunkRecorder(loadlink::CSerialLink& link, bool holdFirst) : link_(link), hold_(holdFirst) {
  link_.SetChunkCallback([this] { OnChunk(); });
}

ChunkRecorder::~ChunkRecorder() {
  // Releasing first keeps a held monitor from staying blocked inside the callback.
  Release();
  link_.SetChunkCallback(nullptr);
}

void ChunkRecorder::OnChunk() {
  Bytes chunk(loadlink::CSerialLink::kBufferSize);
  const int length = link_.TakeReceived(chunk.data());
  // A negative length, meaning an oversized chunk, is recorded as an empty chunk.
  chunk.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  std::unique_lock lock(mutex_);
  chunks_.push_back(std::move(chunk));
  changed_.notify_all();
  if (hold_) {
    holding_ = true;
    changed_.notify_all();
    // The wait releases the mutex so the test thread can call Holding and Release. Release clears
    // hold_ for good, so only the first chunk is ever held.
    changed_.wait(lock, [this] { return !hold_; });
    holding_ = false;
  }
}

std::vector<Bytes> ChunkRecorder::Chunks() {
  const std::lock_guard lock(mutex_);
  return chunks_;
}

bool ChunkRecorder::WaitForChunks(std::size_t count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return chunks_.size() >= count; });
}

bool ChunkRecorder::Holding() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return holding_; });
}

void ChunkRecorder::Release() {
  const std::lock_guard lock(mutex_);
  hold_ = false;
  changed_.notify_all();
}

}  // namespace serialtest
