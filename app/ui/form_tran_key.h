// TFormTranKey: the transient dialog, levels A and B with their widths.
#pragma once

#include "app/core/load_source.h"

#include <QDialog>

class QDoubleSpinBox;

namespace veldar::ui {

class TFormTranKey : public QDialog {
  Q_OBJECT
 public:
  TFormTranKey(const TLoadSource& language, QWidget* parent);

  QDoubleSpinBox* iAnalogOutputStart = nullptr;       // level A
  QDoubleSpinBox* iAnalogOutputDelayStart = nullptr;  // width A, seconds
  QDoubleSpinBox* iAnalogOutputEnd = nullptr;         // level B
  QDoubleSpinBox* iAnalogOutputDelayEnd = nullptr;    // width B, seconds
};

}  // namespace veldar::ui
