#include "app/ui/form_fixed_select.h"

#include "app/ui/value_field.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
constexpr int kFillTitle = 118;
constexpr int kFillValueText = 119;
constexpr int kOkText = 68;
}  // namespace

TFormFixedSelect::TFormFixedSelect(const TLoadSource& language, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormFixedSelect"));
  setWindowTitle(language.GetText(kFillTitle));
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(language.GetText(kFillValueText), this);
  label->setObjectName(QStringLiteral("LabelFillValue"));
  iAnalogOutputFixed = new QDoubleSpinBox(this);
  iAnalogOutputFixed->setObjectName(QStringLiteral("iAnalogOutputFixed"));
  iAnalogOutputFixed->setMinimumWidth(120);
  SetValueRange(iAnalogOutputFixed, 0, 0);
  row->addWidget(label);
  row->addWidget(iAnalogOutputFixed, 1);
  column->addLayout(row);
  auto* ok = new QPushButton(language.GetText(kOkText), this);
  ok->setObjectName(QStringLiteral("TeThemeButtonOk"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace veldar::ui
