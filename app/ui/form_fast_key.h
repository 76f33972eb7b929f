// TFormFastKey: the hot key dialog, one value of the current mode.
#pragma once

#include "app/core/load_source.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;

namespace veldar::ui {

class TFormFastKey : public QDialog {
  Q_OBJECT
 public:
  TFormFastKey(const TLoadSource& language, QWidget* parent);

  QLabel* StaticText7 = nullptr;                 // the mode's quantity name
  QDoubleSpinBox* iAnalogOutputValue = nullptr;  // the key's value
};

}  // namespace veldar::ui
