/*
 * Builds the hot key dialog from the shared dialog setup. StaticText7 is created without text for
 * the caller to fill, and the value field and Ok button follow it.
 */
#include "app/ui/form_fast_key.h"

#include "app/ui/dialog_parts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
constexpr int kHotKeyTitle = 85;
}  // namespace

TFormFastKey::TFormFastKey(const TLoadSource& language, QWidget* parent) : QDialog(parent) {
  QVBoxLayout* column = SetUpDialog(this, "TFormFastKey", kHotKeyTitle, language);
  StaticText7 = new QLabel(this);
  StaticText7->setObjectName(QStringLiteral("StaticText7"));
  iAnalogOutputValue = AddLabelledField(column, StaticText7, "iAnalogOutputValue");
  AddOkButton(this, column, language);
}

}  // namespace veldar::ui
