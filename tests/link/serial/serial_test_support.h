// Helpers shared by the serial engine tests: a private data directory for the port map, waiting
// for a condition with a generous deadline, and a recorder of the chunks a port delivers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "link/serial/serial_link.h"

namespace serialtest {

using Bytes = std::vector<std::uint8_t>;

// A fresh temporary directory used as the port map's data directory; removed afterwards.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Polls `condition` until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// `count` bytes 0xAA, 1, 2, ... (a recognisable frame-sized payload).
Bytes Pattern(int count, std::uint8_t first = 0xAA);

// Takes every chunk a port delivers, on the port's monitor thread, and keeps them in order.
// With `holdFirst`, the callback for the first chunk waits until Release() is called.
class ChunkRecorder {
 public:
  explicit ChunkRecorder(loadlink::CSerialLink& link, bool holdFirst = false);
  ~ChunkRecorder();
  ChunkRecorder(const ChunkRecorder&) = delete;
  ChunkRecorder& operator=(const ChunkRecorder&) = delete;

  std::vector<Bytes> Chunks();
  bool WaitForChunks(std::size_t count);
  // Whether the monitor is inside the held first callback.
  bool Holding();
  void Release();

 private:
  void OnChunk();

  loadlink::CSerialLink& link_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Bytes> chunks_;
  bool hold_;
  bool holding_ = false;
};

}  // namespace serialtest
