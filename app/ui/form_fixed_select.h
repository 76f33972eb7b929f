// TFormFixedSelect: the list grid's fill dialog, one value written into every selected cell.
#pragma once

#include "app/core/load_source.h"

#include <QDialog>

class QDoubleSpinBox;

namespace veldar::ui {

class TFormFixedSelect : public QDialog {
  Q_OBJECT
 public:
  TFormFixedSelect(const TLoadSource& language, QWidget* parent);

  QDoubleSpinBox* iAnalogOutputFixed = nullptr;  // unbounded
};

}  // namespace veldar::ui
