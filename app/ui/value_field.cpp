#include "app/ui/value_field.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace veldar::ui {

namespace {
constexpr double kUnbounded = 1e12;
// The digits a ValueSpinBox keeps after the point: the base class rounds every value to them.
constexpr int kKeptDecimals = 15;
}  // namespace

ValueSpinBox::ValueSpinBox(QWidget* parent) : QDoubleSpinBox(parent) { setDecimals(kKeptDecimals); }

void ValueSpinBox::setDisplayDecimals(int decimals) {
  displayDecimals_ = std::clamp(decimals, 0, kKeptDecimals);
  // Shows the value again with the new decimals.
  lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
}

QString ValueSpinBox::textFromValue(double value) const {
  QString text = locale().toString(value, 'f', displayDecimals_);
  if (!isGroupSeparatorShown()) text.remove(locale().groupSeparator());
  return text;
}

double ValueSpinBox::valueFromText(const QString& text) const {
  // Text the operator typed is read as typed; the text shown for the value (not modified since
  // the field wrote it) stands for the value itself.
  const double current = value();
  const bool shown = text == textFromValue(current) || text == prefix() + textFromValue(current) + suffix();
  if (shown && !lineEdit()->isModified()) return current;
  return QDoubleSpinBox::valueFromText(text);
}

void SetValueRange(QDoubleSpinBox* field, double minimum, double maximum) {
  if (minimum == 0 && maximum == 0) {
    field->setRange(-kUnbounded, kUnbounded);
  } else {
    field->setRange(minimum, std::max(minimum, maximum));
  }
}

void SetDisplayDecimals(QDoubleSpinBox* field, int decimals) {
  if (auto* kept = dynamic_cast<ValueSpinBox*>(field)) {
    kept->setDisplayDecimals(decimals);
  } else {
    field->setDecimals(decimals);
  }
}

void SetValueField(QDoubleSpinBox* field, int decimals, const char* unitOrNull, double minimum, double maximum,
                   double value) {
  SetDisplayDecimals(field, decimals);
  if (unitOrNull) field->setSuffix(QString::fromUtf8(unitOrNull));
  SetValueRange(field, minimum, maximum);
  field->setValue(value);
}

}  // namespace veldar::ui
