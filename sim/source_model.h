// What the load sinks from: a DC supply (open-circuit voltage, internal resistance, current
// limit) or a battery whose open-circuit voltage falls with the charge drawn from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace loadsim {

struct DcSupply {
  double voltage = 24.0;       // open-circuit; negative when connected with reversed polarity
  double resistance = 0.05;    // ohms
  double currentLimit = 20.0;  // amperes
};

struct BatteryCell {
  double capacityAh = 10.0;
  double fullVoltage = 12.6;   // open-circuit voltage when full
  double emptyVoltage = 10.5;  // open-circuit voltage when the rated capacity has been drawn
  double resistance = 0.05;
};

class Source {
 public:
  Source() : Source(DcSupply{}) {}
  explicit Source(const DcSupply& supply);
  explicit Source(const BatteryCell& cell);

  bool IsBattery() const { return isBattery_; }
  double OpenCircuitVoltage() const;
  double InternalResistance() const { return resistance_; }
  double CurrentLimit() const { return currentLimit_; }

  // Takes `amps` for `seconds`: a battery loses that charge, a supply is unaffected.
  void Draw(double amps, double seconds);
  double DrawnAh() const { return drawnAh_; }
  // 1 when full, 0 at rated capacity, below 0 when drawn past it.
  double StateOfCharge() const;

 private:
  bool isBattery_ = false;
  double voltage_ = 0;  // supply voltage, or the battery's full voltage
  double emptyVoltage_ = 0;
  double capacityAh_ = 0;
  double resistance_ = 0;
  double currentLimit_ = 0;
  double drawnAh_ = 0;
};

// Parses "dc:24V,0.05ohm,20A", "dc:-12V", "battery:10Ah,12.6V-10.5V,0.05ohm". Terms are
// comma-separated, recognised by their unit, in any order; missing terms keep their defaults.
// Nothing and a message in `error` when the text does not parse.
std::optional<Source> ParseSource(std::string_view description, std::string& error);

}  // namespace loadsim
