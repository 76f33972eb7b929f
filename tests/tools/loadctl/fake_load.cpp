#include "tests/tools/loadctl/fake_load.h"

#include "tests/link/protocol/reply_frames.h"

namespace loadctltest {

using namespace testreplies;

// thread_ is declared last, so every other member is built before Serve starts using them.
FakeLoad::FakeLoad(Behaviour behaviour) : behaviour_(behaviour), thread_([this] { Serve(); }) {}

FakeLoad::~FakeLoad() {
  stop_ = true;
  thread_.join();
}

std::vector<loadlink::Frame> FakeLoad::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeLoad::Serve() {
  while (!stop_) {
    // The 50 ms wait bounds how long the destructor's join waits for stop_ to be seen.
    const auto request = pty_.NextRequest(std::chrono::milliseconds(50));
    if (!request) continue;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(*request);
    }
    // A silent load still records the request; it just sends nothing back.
    if (const auto reply = ReplyTo(*request)) pty_.Send(*reply);
  }
}

std::optional<loadlink::Frame> FakeLoad::ReplyTo(const loadlink::Frame& request) {
  if (behaviour_.silent) return std::nullopt;
  const int code = request[2];
  const auto data = [&](std::size_t i) { return request[loadlink::kDataOffset + i]; };
  switch (code) {
    case 95: return Readings(behaviour_.volts, behaviour_.amperes, behaviour_.watts, behaviour_.operation, behaviour_.query);
    case 41: return Reply(41, {{0, mode_}});
    case 94: return Reply(94, {{0, 6}});
    case 61: case 63: case 75: case 83: case 89: return Reply(code, {{0, 1}});
    case 106:
      return Reply(106, {{0, 'A'}, {1, 'B'}, {2, '1'}, {3, '2'}, {4, '3'}, {5, 0x03}, {6, 0x02}, {7, 'S'}, {8, 'N'},
                         {9, '1'}}, request[1]);
    case 107: {
      loadlink::Frame f = Reply(107);
      // Nineteen data bytes after the first are filled with 1 to 9 and then 'A'. The frame is
      // edited after Reply built it, so it goes through WithChecksum.
      for (std::size_t i = 0; i < 19; ++i) f[loadlink::kDataOffset + 1 + i] = static_cast<std::uint8_t>(i < 9 ? i + 1 : 'A');
      return WithChecksum(f);
    }
    case 43: case 45: case 47: case 49: {
      // Odd codes 43 to 49 give indices 0 to 3. For example, 47 gives 2. Index 0 is scaled by
      // 10000 and the others by 1000, with +0.5 rounding: 1.2345 becomes 12345.
      const std::size_t mode = static_cast<std::size_t>(code - 43) / 2;
      return ValueReply(code, static_cast<std::uint32_t>(setpoints_[mode] * (mode == 0 ? 10000 : 1000) + 0.5));
    }
    case 42: case 44: case 46: case 48: {
      const std::size_t mode = static_cast<std::size_t>(code - 42) / 2;
      // The value is four little-endian bytes. For example, code 42 with 0x10 0x27 0 0 gives
      // 10000, which stores 1.0 as setpoint 0.
      const std::uint32_t raw = data(0) | (data(1) << 8) | (data(2) << 16) | (static_cast<std::uint32_t>(data(3)) << 24);
      setpoints_[mode] = raw / (mode == 0 ? 10000.0 : 1000.0);
      return StatusReply(behaviour_.status);
    }
    case 40:
      mode_ = data(0);
      return StatusReply(behaviour_.status);
    default:
      return StatusReply(behaviour_.status);
  }
}

}  // namespace loadctltest
