// The sequencers' number entries: a range whose ends are both 0 takes any number; every other range
// clamps what the field receives.
#pragma once

#include <QDoubleSpinBox>

namespace veldar::ui {

// A number entry that keeps what it is given, or what is typed, at full precision and rounds only
// the text it shows to its display decimals: with 0 decimals, 2.5 typed is 2.5 and shows as 2.
class ValueSpinBox final : public QDoubleSpinBox {
 public:
  explicit ValueSpinBox(QWidget* parent = nullptr);

  void setDisplayDecimals(int decimals);
  int displayDecimals() const { return displayDecimals_; }

  QString textFromValue(double value) const override;
  // The text the field shows for its value stands for that value itself, not for its rounding;
  // typed text is read as typed.
  double valueFromText(const QString& text) const override;

 private:
  int displayDecimals_ = 2;
};

void SetValueRange(QDoubleSpinBox* field, double minimum, double maximum);
// The decimals the field shows (a ValueSpinBox keeps every digit of its value all the same).
void SetDisplayDecimals(QDoubleSpinBox* field, int decimals);
// A field with its decimals, unit suffix, range and value.
void SetValueField(QDoubleSpinBox* field, int decimals, const char* unitOrNull, double minimum, double maximum,
                   double value);

}  // namespace veldar::ui
