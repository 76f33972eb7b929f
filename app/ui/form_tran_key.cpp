/*
 * Builds the transient dialog. SetUpDialog supplies the titled column, a form layout gets four
 * value fields (level and width for A, then for B) in that order, and an OK button closes it. The
 * fields are public pointers, so the caller fills them before `exec()` and reads them afterwards.
 */
#include "app/ui/form_tran_key.h"

#include "app/ui/dialog_parts.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
constexpr int kSetValueTitle = 147;
}  // namespace

TFormTranKey::TFormTranKey(const TLoadSource& language, QWidget* parent) : QDialog(parent) {
  QVBoxLayout* column = SetUpDialog(this, "TFormTranKey", kSetValueTitle, language);
  auto* form = new QFormLayout;
  // Each field is created with the dialog as its parent and added as one labelled form row, so the
  // rows appear in the order of the calls below.
  const auto field = [this, form](const char* name, const char* label) {
    QDoubleSpinBox* spin = NewValueField(this, name);
    form->addRow(QString::fromLatin1(label), spin);
    return spin;
  };
  iAnalogOutputStart = field("iAnalogOutputStart", "Level A");
  iAnalogOutputDelayStart = field("iAnalogOutputDelayStart", "Width A");
  iAnalogOutputEnd = field("iAnalogOutputEnd", "Level B");
  iAnalogOutputDelayEnd = field("iAnalogOutputDelayEnd", "Width B");
  column->addLayout(form);
  AddOkButton(this, column, language);
}

}  // namespace veldar::ui
