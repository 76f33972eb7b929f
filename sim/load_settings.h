// Everything a PC can set on a load, as the load stores it.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "sim/operating_point.h"
#include "sim/transient_program.h"

namespace loadsim {

enum class RunMode { Normal = 0, Short = 1, Transient = 2 };

struct ListStep {
  double level = 0;    // in the unit of the list's mode
  double seconds = 0;  // step time
};

struct LoadSettings {
  bool pcControl = false;  // a load powers up under panel control
  bool inputOn = false;
  Mode mode = Mode::Cc;
  std::array<double, 4> setpoints{};  // by mode: A, V, W, Ω
  double maxVoltage = 0;
  double maxCurrent = 0;
  double maxPower = 0;
  RunMode runMode = RunMode::Normal;
  std::uint8_t triggerMode = 0;
  bool localKeys = true;
  bool remoteSense = false;
  std::array<TransientSettings, 4> transients{};  // by mode
  std::uint8_t listMode = 0;
  std::uint8_t listRepeat = 0;
  std::uint8_t listStepCount = 0;
  std::uint8_t listSaveMode = 0;
  std::uint8_t listSaveArea = 0;
  std::array<std::map<int, ListStep>, 4> listSteps;  // by mode, keyed by step number
  std::array<std::uint8_t, 9> listFileName{};
  double batteryMinVoltage = 0;
  std::uint16_t loadOnSeconds = 0;  // the input switches itself off after this time when enabled
  bool loadOnTimerEnabled = false;
};

}  // namespace loadsim
