// Feeds arbitrary chunks of 0 to 300 bytes, as ports would deliver them, into the link engine in
// single- or multi-port mode and applies every notification they complete to the exposed values.
//
// Input: byte 0 picks the mode and the list (bit 0 multi-port, bits 1..3 the list length 0..7),
// then records of [port byte][length byte][length bytes].
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/tavrix/notification_handler.h"
#include "link/tavrix/tavrix_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool multi = data[0] & 1;
  const std::size_t listLength = (data[0] >> 1) & 7;
  std::vector<std::int32_t> list;
  for (std::size_t i = 0; i < listLength; ++i) list.push_back(static_cast<std::int32_t>(i * 37 % 120) - 5);

  tavrix::TavrixEngine engine;
  engine.SetMultiPortMode(multi);
  engine.SetExpectedReplies(multi ? static_cast<int>(list.size()) : 1);
  engine.SetPortList(list);
  tavrix::LoadValues values;
  std::size_t at = 1;
  while (at + 2 <= size) {
    const int port = data[at] % 110;
    const std::size_t length = std::min<std::size_t>(data[at + 1] * 300u / 255u, size - at - 2);
    engine.DecodeChunk(port, std::span(data + at + 2, length));
    at += 2 + length;
    if (const auto ready = engine.TakeDataReady()) tavrix::ApplyNotification(values, *ready, multi, list);
  }
  return 0;
}
