#include "app/battery/battery_controller.h"

namespace veldar {

// No discharge exists yet: nothing to prepare, never running, nothing to integrate.
void BatteryController::Open() {}

bool BatteryController::running() const { return false; }

void BatteryController::ReadingStep(const Reading&) {}

}  // namespace veldar
