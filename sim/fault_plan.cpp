/*
 * Turns the fault text into settings and decides what happens to each reply. ParseFaults splits on
 * commas and sends each name=value term to a fraction parser or a window parser. Occurrence maps a
 * time since start onto a window number. FaultDice draws everything from one seeded generator, so
 * the same plan, seed and order of calls give the same faults.
 */
#include "sim/fault_plan.h"

#include <cmath>
#include <cstdlib>

namespace loadsim {

namespace {

constexpr std::size_t kMaxStrayBytes = 5;

std::optional<double> ParseNumber(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Rejects empty text, trailing characters such as "12x", and infinities or NaN.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> ParseSeconds(std::string text) {
  double scale = 1.0;
  // "ms" is tested before "s". For example, "250ms" becomes 250 × 0.001 = 0.25, while a bare "ms"
  // loses its "s" and fails on "m".
  if (text.size() > 2 && text.ends_with("ms")) {
    scale = 0.001;
    text.resize(text.size() - 2);
  } else if (text.size() > 1 && text.ends_with("s")) {
    text.resize(text.size() - 1);
  }
  const auto value = ParseNumber(text);
  if (!value || *value < 0) return std::nullopt;
  return *value * scale;
}

// For example, "10s@30s/300s" gives duration 10, start 30 and period 300. Without a slash the
// period is 0, meaning one window.
std::optional<FaultWindow> ParseWindow(const std::string& text) {
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return std::nullopt;
  const std::size_t slash = text.find('/', at);
  const auto duration = ParseSeconds(text.substr(0, at));
  const auto start = ParseSeconds(text.substr(at + 1, slash == std::string::npos ? std::string::npos : slash - at - 1));
  const auto period = slash == std::string::npos ? std::optional<double>(0.0) : ParseSeconds(text.substr(slash + 1));
  if (!duration || !start || !period) return std::nullopt;
  if (slash != std::string::npos && !(*period > *duration)) return std::nullopt;
  return FaultWindow{*start, *duration, *period};
}

}  // namespace

long long FaultWindow::Occurrence(double sinceStart) const {
  if (!(duration > 0) || sinceStart < start) return -1;
  // For example, with start 60, duration 10 and period 300: at 365, number = floor(305/300) = 1
  // and 5 < 10, so it returns 1. At 380 the offset is 20, so it returns -1.
  if (!(period > 0)) return sinceStart < start + duration ? 0 : -1;
  const double number = std::floor((sinceStart - start) / period);
  return sinceStart - start - number * period < duration ? static_cast<long long>(number) : -1;
}

std::optional<FaultSettings> ParseFaults(std::string_view text, std::string& error) {
  FaultSettings plan;
  if (text.empty()) return plan;
  std::size_t start = 0;
  // Using <= lets an empty term after a trailing comma be parsed, and it then fails as an unknown
  // fault.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string term(text.substr(start, comma - start));
    start = comma + 1;
    const std::size_t equals = term.find('=');
    const std::string name = term.substr(0, equals);
    // A term without "=" gets an empty value, which every known name rejects. A repeated name
    // overwrites its earlier value.
    const std::string value = equals == std::string::npos ? "" : term.substr(equals + 1);
    double* fraction = name == "drop"      ? &plan.drop
                       : name == "corrupt" ? &plan.corrupt
                       : name == "split"   ? &plan.split
                       : name == "stray"   ? &plan.stray
                                           : nullptr;
    FaultWindow* window = name == "silence" ? &plan.silence : name == "vanish" ? &plan.vanish : nullptr;
    if (fraction) {
      const auto parsed = ParseNumber(value);
      // The comma expression stores the message, then returns no settings.
      if (!parsed || *parsed < 0 || *parsed > 1) return error = name + " needs a fraction 0..1", std::nullopt;
      *fraction = *parsed;
    } else if (window) {
      const auto parsed = ParseWindow(value);
      if (!parsed)
        return error = name + " needs DURATION@START or DURATION@START/PERIOD with PERIOD above DURATION, e.g. 10s@30s/300s",
               std::nullopt;
      *window = *parsed;
    } else {
      return error = "unknown fault \"" + term + "\"", std::nullopt;
    }
  }
  return plan;
}

bool FaultDice::Chance(double fraction) {
  // A zero fraction draws nothing, so the generator's sequence depends on which fractions are
  // nonzero. A fraction of 1 always hits, since draws lie below 1.
  return fraction > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(random_) < fraction;
}

ReplyFaults FaultDice::Roll() {
  ReplyFaults f;
  // The fixed draw order keeps seeded runs repeatable.
  f.drop = Chance(plan_.drop);
  f.corrupt = Chance(plan_.corrupt);
  f.split = Chance(plan_.split);
  // This gives 1 to kMaxStrayBytes stray bytes.
  if (Chance(plan_.stray)) f.strayBytes = 1 + random_() % kMaxStrayBytes;
  return f;
}

}  // namespace loadsim
