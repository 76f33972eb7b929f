// Faults a simulated load shows on demand, for reliability tests of the PC side.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace loadsim {

// A period of misbehaviour: `duration` seconds starting `start` seconds after the load starts, and
// again every `period` seconds after that when `period` is above 0.
struct FaultWindow {
  double start = 0;
  double duration = 0;
  double period = 0;
  // The number of the window covering `sinceStart` (0 for the first), or -1 when none does.
  long long Occurrence(double sinceStart) const;
  bool Covers(double sinceStart) const { return Occurrence(sinceStart) >= 0; }
};

// How many faults a load has shown, by kind: replies for the fractions, windows entered for
// silence (with at least one reply held back) and vanish.
struct FaultCounts {
  std::uint64_t drop = 0;
  std::uint64_t corrupt = 0;
  std::uint64_t split = 0;
  std::uint64_t stray = 0;
  std::uint64_t silence = 0;
  std::uint64_t vanish = 0;
};

struct FaultSettings {
  double drop = 0;     // fraction of replies never sent
  double corrupt = 0;  // fraction of replies sent with a wrong checksum
  double split = 0;    // fraction of replies sent in two parts with a gap above 100 ms
  double stray = 0;    // fraction of replies preceded by a few stray bytes
  FaultWindow silence; // requests read but not answered
  FaultWindow vanish;  // the pseudo-terminal is closed, then made anew
};

// Parses "drop=0.1,corrupt=0.05,split=0.1,stray=0.05,silence=10s@30s,vanish=5s@60s" (any subset,
// any order; fractions 0..1; times in seconds with an optional "s" or "ms" unit). A window repeats
// with "/PERIOD": "silence=10s@60s/300s" is silent from 60 s to 70 s, 360 s to 370 s, and so on;
// the period must be longer than the window. An empty text
// means no faults. Nothing and a message in `error` when the text does not parse.
std::optional<FaultSettings> ParseFaults(std::string_view text, std::string& error);

// What to do to one reply.
struct ReplyFaults {
  bool drop = false;
  bool corrupt = false;
  bool split = false;
  std::size_t strayBytes = 0;
};

// Seeded dice for the fraction-based faults, so that a run can be repeated.
class FaultDice {
 public:
  FaultDice(const FaultSettings& plan, std::uint32_t seed) : plan_(plan), random_(seed) {}
  ReplyFaults Roll();
  std::uint8_t StrayByte() { return static_cast<std::uint8_t>(random_()); }

 private:
  bool Chance(double fraction);
  FaultSettings plan_;
  std::mt19937 random_;
};

}  // namespace loadsim
