// First-order heat model of the load's heat sink: it warms towards a temperature set by the power
// it dissipates and cools towards ambient when the input is off. Over temperature trips at a
// limit and clears once the sink has cooled by a hysteresis.
#pragma once

namespace loadsim {

class ThermalModel {
 public:
  static constexpr double kTimeConstant = 30.0;   // seconds
  static constexpr double kRiseAtRatedPower = 60.0;  // kelvin above ambient, steady state
  static constexpr double kTripTemperature = 100.0;  // °C
  static constexpr double kClearTemperature = 80.0;  // °C

  ThermalModel(double ratedPower, double ambient);

  // Dissipates `power` watts for `seconds`.
  void Advance(double power, double seconds);
  double Temperature() const { return temperature_; }
  bool OverTemperature() const { return tripped_; }
  void SetAmbient(double ambient) { ambient_ = ambient; }

 private:
  double ratedPower_;
  double ambient_;
  double temperature_;
  bool tripped_ = false;
};

}  // namespace loadsim
