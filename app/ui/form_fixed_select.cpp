/*
 * Builds the fill dialog from the shared dialog setup: one labelled value field, then an Ok
 * button.
 */
#include "app/ui/form_fixed_select.h"

#include "app/ui/dialog_parts.h"
#include "app/ui/value_field.h"

#include <QLabel>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
constexpr int kFillTitle = 118;
constexpr int kFillValueText = 119;
}  // namespace

TFormFixedSelect::TFormFixedSelect(const TLoadSource& language, QWidget* parent) : QDialog(parent) {
  QVBoxLayout* column = SetUpDialog(this, "TFormFixedSelect", kFillTitle, language);
  auto* label = new QLabel(language.GetText(kFillValueText), this);
  label->setObjectName(QStringLiteral("LabelFillValue"));
  iAnalogOutputFixed = AddLabelledField(column, label, "iAnalogOutputFixed");
  // Both ends are passed as 0; the field's declaration describes the result as unbounded.
  SetValueRange(iAnalogOutputFixed, 0, 0);
  AddOkButton(this, column, language);
}

}  // namespace veldar::ui
