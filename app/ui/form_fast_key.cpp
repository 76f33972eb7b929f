#include "app/ui/form_fast_key.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
constexpr int kHotKeyTitle = 85;
constexpr int kOkText = 68;
}  // namespace

TFormFastKey::TFormFastKey(const TLoadSource& language, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormFastKey"));
  setWindowTitle(language.GetText(kHotKeyTitle));
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  StaticText7 = new QLabel(this);
  StaticText7->setObjectName(QStringLiteral("StaticText7"));
  iAnalogOutputValue = new QDoubleSpinBox(this);
  iAnalogOutputValue->setObjectName(QStringLiteral("iAnalogOutputValue"));
  iAnalogOutputValue->setMinimumWidth(120);
  row->addWidget(StaticText7);
  row->addWidget(iAnalogOutputValue, 1);
  column->addLayout(row);
  auto* ok = new QPushButton(language.GetText(kOkText), this);
  ok->setObjectName(QStringLiteral("TeThemeButtonOk"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace veldar::ui
