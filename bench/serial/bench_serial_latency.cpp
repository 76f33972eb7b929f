// Prints how long a reply takes from its last byte on the wire to the chunk being handed over,
// and how much CPU one open, idle port costs. The far end is a pseudo-terminal.
//   bench_serial_latency [--seconds N]   (N: idle measurement period, default 60)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/serial/port_map.h"
#include "link/serial/serial_link.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCom = 1;
constexpr int kExchanges = 20;
constexpr int kFrameLength = 26;

// Adds user and system time of the whole process, seconds and microseconds summed separately: 1 s
// + 200000 us and 0 s + 900000 us give 1 + 1.1 = 2.1 s.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Only the value right after "--seconds" counts, and it is clamped to at least 1: "--seconds 0" or
// a non-number gives 1. A trailing "--seconds" with no value is skipped by the i + 1 < argc bound,
// which gives 60.
int IdleSeconds(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return 60;
}

// Signals each chunk the port stores, with the time it was stored.
class ChunkClock {
 public:
  // The callback captures this, so the ChunkClock has to outlive any chunk the link can still
  // store.
  explicit ChunkClock(loadlink::CSerialLink& link) {
    link.SetChunkCallback([this] {
      const std::lock_guard lock(mutex_);
      ++chunks_;
      // The time is stored under the same lock as the count, so WaitBeyond never pairs a new count
      // with an older time.
      stored_ = Clock::now();
      changed_.notify_all();
    });
  }
  // Waits for the chunk after `seen` chunks; false after 5 s without one.
  bool WaitBeyond(int seen, Clock::time_point& storedAt) {
    std::unique_lock lock(mutex_);
    // The predicate form copes with spurious wakeups and with a chunk stored before the wait
    // began. If several chunks arrive, storedAt is the latest one's time.
    if (!changed_.wait_for(lock, 5s, [&] { return chunks_ > seen; })) return false;
    storedAt = stored_;
    return true;
  }
  int Count() {
    const std::lock_guard lock(mutex_);
    return chunks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int chunks_ = 0;
  Clock::time_point stored_;
};

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = IdleSeconds(argc, argv);
  ::setenv("VELDAR_NO_PORT_SCAN", "1", 1);
  const auto dataDir = std::filesystem::temp_directory_path() / ("veldar-bench-serial-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dataDir);
  loadlink::PortMap::SetDataDirectory(dataDir);

  testsupport::PtyPair pty;
  loadlink::PortMap::SetOverride(kCom, pty.devicePath());
  loadlink::CSerialLink link;
  if (!link.Open(kCom, 9600)) {
    std::fprintf(stderr, "cannot open %s\n", pty.devicePath().c_str());
    return 1;
  }
  ChunkClock chunkClock(link);

  std::vector<double> latenciesMs;
  std::vector<std::uint8_t> request(kFrameLength, 0x5f);
  std::vector<std::uint8_t> reply(kFrameLength, 0x12);
  std::uint8_t received[loadlink::CSerialLink::kBufferSize];
  for (int i = 0; i < kExchanges; ++i) {
    link.QueueWrite(request.data(), kFrameLength);
    if (pty.read(kFrameLength, 5s).size() != static_cast<std::size_t>(kFrameLength)) {
      std::fprintf(stderr, "request %d did not arrive\n", i);
      return 1;
    }
    // The count is read before the reply is written, so a chunk stored right after the write is
    // still seen as new.
    const int seen = chunkClock.Count();
    pty.write(reply);
    // Taken once write returns, so latency runs from the last byte handed to the pseudo-terminal.
    const auto lastByteWritten = Clock::now();
    Clock::time_point storedAt;
    if (!chunkClock.WaitBeyond(seen, storedAt)) {
      std::fprintf(stderr, "reply %d was not delivered\n", i);
      return 1;
    }
    link.TakeReceived(received);
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(storedAt - lastByteWritten).count());
  }
  // Sorting makes front and back the min and max. With 20 samples, index 10 is the upper of the
  // two middle values.
  std::sort(latenciesMs.begin(), latenciesMs.end());
  double sum = 0;
  for (const double ms : latenciesMs) sum += ms;
  std::printf("reply latency, last byte written to chunk available, %d exchanges of %d bytes:\n", kExchanges,
              kFrameLength);
  // Dividing by kExchanges holds because any failed exchange returns early, so all 20 samples
  // exist.
  std::printf("  mean %.1f ms, min %.1f ms, median %.1f ms, max %.1f ms (100 ms silence + 10 ms settle expected)\n",
              sum / kExchanges, latenciesMs.front(), latenciesMs[kExchanges / 2], latenciesMs.back());

  std::printf("idle port CPU time over %d s: ", idleSeconds);
  std::fflush(stdout);
  const double cpuBefore = CpuSeconds();
  // The whole process is measured while this thread sleeps, so only the link's own background work
  // is counted.
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double cpuUsed = CpuSeconds() - cpuBefore;
  // The figure is CPU seconds times 1e3 ms; e.g. 0.06 s used over 60 s prints 60.000 ms and 0.1000
  // %.
  std::printf("%.3f ms (%.4f %% of one core)\n", cpuUsed * 1e3, cpuUsed * 100.0 / idleSeconds);

  link.Close();
  std::filesystem::remove_all(dataDir);
  return 0;
}
