#include "app/ui/form_tran_key.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
constexpr int kSetValueTitle = 147;
constexpr int kOkText = 68;
}  // namespace

TFormTranKey::TFormTranKey(const TLoadSource& language, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormTranKey"));
  setWindowTitle(language.GetText(kSetValueTitle));
  auto* column = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const auto field = [this, form](const char* name, const char* label) {
    auto* spin = new QDoubleSpinBox(this);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setMinimumWidth(140);
    form->addRow(QString::fromLatin1(label), spin);
    return spin;
  };
  iAnalogOutputStart = field("iAnalogOutputStart", "Level A");
  iAnalogOutputDelayStart = field("iAnalogOutputDelayStart", "Width A");
  iAnalogOutputEnd = field("iAnalogOutputEnd", "Level B");
  iAnalogOutputDelayEnd = field("iAnalogOutputDelayEnd", "Width B");
  column->addLayout(form);
  auto* ok = new QPushButton(language.GetText(kOkText), this);
  ok->setObjectName(QStringLiteral("TeThemeButtonOk"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace veldar::ui
