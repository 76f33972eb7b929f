#include "app/ui/value_field.h"

#include <QDoubleSpinBox>

#include <algorithm>

namespace veldar::ui {

namespace {
constexpr double kUnbounded = 1e12;
}

void SetValueRange(QDoubleSpinBox* field, double minimum, double maximum) {
  if (minimum == 0 && maximum == 0) {
    field->setRange(-kUnbounded, kUnbounded);
  } else {
    field->setRange(minimum, std::max(minimum, maximum));
  }
}

void SetValueField(QDoubleSpinBox* field, int decimals, const char* unitOrNull, double minimum, double maximum,
                   double value) {
  field->setDecimals(decimals);
  if (unitOrNull) field->setSuffix(QString::fromUtf8(unitOrNull));
  SetValueRange(field, minimum, maximum);
  field->setValue(value);
}

}  // namespace veldar::ui
