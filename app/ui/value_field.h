// The sequencers' number entries: a range whose ends are both 0 takes any number; every other range
// clamps what the field receives.
#pragma once

class QDoubleSpinBox;

namespace veldar::ui {

void SetValueRange(QDoubleSpinBox* field, double minimum, double maximum);
// A field with its decimals, unit suffix, range and value.
void SetValueField(QDoubleSpinBox* field, int decimals, const char* unitOrNull, double minimum, double maximum,
                   double value);

}  // namespace veldar::ui
