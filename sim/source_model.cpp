/*
 * Turns a text description into a Source and models a battery's open-circuit voltage from the
 * charge drawn from it. ParseSource lowercases the text, takes the kind before the colon and
 * splits the rest at commas. ParseDc and ParseBattery then recognise each term by its unit suffix
 * through NumberWithUnit, and a later term with the same unit overrides an earlier one. A battery
 * Source adds up ampere-hours in Draw, StateOfCharge turns them into a fraction of capacity, and
 * OpenCircuitVoltage maps that fraction through DischargeCurve; a DC supply ignores Draw and keeps
 * its voltage.
 */
#include "sim/source_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace loadsim {

namespace {

// A battery's current is limited only by its internal resistance.
constexpr double kUnlimitedCurrent = 1e6;
// Below empty the voltage collapses to zero over the next 5 % of capacity.
constexpr double kCollapseSpan = 0.05;

// Share of the full-to-empty voltage span still present at state of charge `soc` (0..1): nearly
// linear, with the knee of a real discharge curve near empty.
double DischargeCurve(double soc) { return 0.9 * soc + 0.1 * (1.0 - std::exp(-20.0 * soc)); }

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The text must be strictly longer than the suffix, so a bare unit such as "v" with no number in
// front never matches.
bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The number in front of `unit`, or nothing when the term is not such a number.
std::optional<double> NumberWithUnit(const std::string& term, std::string_view unit) {
  if (!EndsWith(term, unit)) return std::nullopt;
  const std::string number = term.substr(0, term.size() - unit.size());
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // strtod must consume the whole number part, so "12x" before "v" is refused, and the finiteness
  // check refuses "inf" and "nan". strtod skips leading blanks, so "dc: 24v" still reads.
  if (end != number.c_str() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string> SplitTerms(const std::string& text) {
  std::vector<std::string> terms;
  std::size_t start = 0;
  // The <= emits a term after every comma and one for empty text. "24v,,1a" gives "24v", "" and
  // "1a", and the empty term later fails to parse; "dc:" gives a single empty term and is refused.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    terms.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return terms;
}

std::optional<Source> ParseDc(const std::vector<std::string>& terms, std::string& error) {
  DcSupply supply;
  for (const std::string& term : terms) {
    // The comma expression stores the message and returns nothing. Resistance may be 0, voltage
    // may have either sign, and the current limit must be above 0; a term outside its range falls
    // through and is refused as unreadable, e.g. "-1a".
    if (auto ohms = NumberWithUnit(term, "ohm"); ohms && *ohms >= 0) supply.resistance = *ohms;
    else if (auto volts = NumberWithUnit(term, "v")) supply.voltage = *volts;
    else if (auto amps = NumberWithUnit(term, "a"); amps && *amps > 0) supply.currentLimit = *amps;
    else return error = "dc source: cannot read \"" + term + "\"", std::nullopt;
  }
  return Source(supply);
}

std::optional<Source> ParseBattery(const std::vector<std::string>& terms, std::string& error) {
  BatteryCell cell;
  for (const std::string& term : terms) {
    // In "12.6v-10.5v" the "v-" is found at 4, so bytes 0..4 give "12.6v" and bytes from 6 give
    // "10.5v". Ah and ohm are tried first, so only other terms reach the range.
    const std::size_t dash = term.find("v-");
    if (auto ah = NumberWithUnit(term, "ah"); ah && *ah > 0) {
      cell.capacityAh = *ah;
    } else if (auto ohms = NumberWithUnit(term, "ohm"); ohms && *ohms >= 0) {
      cell.resistance = *ohms;
    } else if (dash != std::string::npos) {
      const auto full = NumberWithUnit(term.substr(0, dash + 1), "v");
      const auto empty = NumberWithUnit(term.substr(dash + 2), "v");
      if (!full || !empty || !(*full > *empty) || !(*empty > 0))
        return error = "battery: voltage range must be FULLV-EMPTYV with full above empty above 0", std::nullopt;
      cell.fullVoltage = *full;
      cell.emptyVoltage = *empty;
    } else {
      return error = "battery: cannot read \"" + term + "\"", std::nullopt;
    }
  }
  return Source(cell);
}

}  // namespace

Source::Source(const DcSupply& supply)
    : voltage_(supply.voltage), resistance_(supply.resistance), currentLimit_(supply.currentLimit) {}

Source::Source(const BatteryCell& cell)
    : isBattery_(true),
      voltage_(cell.fullVoltage),
      emptyVoltage_(cell.emptyVoltage),
      capacityAh_(cell.capacityAh),
      resistance_(cell.resistance),
      currentLimit_(kUnlimitedCurrent) {}

double Source::OpenCircuitVoltage() const {
  if (!isBattery_) return voltage_;
  const double soc = StateOfCharge();
  // For 12.6 V to 10.5 V: full gives about 12.6 V, a state of 0.5 gives 10.5 + 2.1 × 0.55 ≈ 11.66
  // V, and empty gives 10.5 V. Below empty, a state of −0.025 gives 10.5 × 0.5 = 5.25 V, and −0.05
  // or lower gives 0.
  if (soc >= 0) return emptyVoltage_ + (voltage_ - emptyVoltage_) * DischargeCurve(std::min(soc, 1.0));
  return emptyVoltage_ * std::max(0.0, 1.0 + soc / kCollapseSpan);
}

void Source::Draw(double amps, double seconds) {
  // A non-positive current or time draws nothing, so the charge only grows; 5 A for 3.6 s adds
  // 0.005 Ah.
  if (isBattery_ && amps > 0 && seconds > 0) drawnAh_ += amps * seconds / 3600.0;
}

double Source::StateOfCharge() const { return isBattery_ ? 1.0 - drawnAh_ / capacityAh_ : 1.0; }

std::optional<Source> ParseSource(std::string_view description, std::string& error) {
  const std::string text = Lower(description);
  const std::size_t colon = text.find(':');
  // Without a colon the whole text is the kind and no terms follow, so "dc" or "battery" alone
  // yields the defaults.
  const std::string kind = text.substr(0, colon);
  const std::vector<std::string> terms =
      colon == std::string::npos ? std::vector<std::string>{} : SplitTerms(text.substr(colon + 1));
  if (kind == "dc") return ParseDc(terms, error);
  if (kind == "battery") return ParseBattery(terms, error);
  error = "source must start with dc: or battery:";
  return std::nullopt;
}

}  // namespace loadsim
