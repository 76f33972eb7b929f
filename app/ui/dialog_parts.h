// The parts the sequencers' small dialogs share: the named number entry, the label-and-entry row
// and the "Ok" button.
#pragma once

#include "app/core/load_source.h"

class QDialog;
class QDoubleSpinBox;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace veldar::ui {

// A dialog named `objectName` titled with language string `title`; returns its column layout.
QVBoxLayout* SetUpDialog(QDialog* dialog, const char* objectName, int title, const TLoadSource& language);
// A number entry that keeps full precision and rounds only what it shows (ValueSpinBox).
QDoubleSpinBox* NewValueField(QWidget* parent, const char* objectName);
// A row of a label named `labelName` and a value field named `fieldName`.
QDoubleSpinBox* AddLabelledField(QVBoxLayout* column, QLabel* label, const char* fieldName);
// The "Ok" button at the lower right, closing the dialog with OK.
void AddOkButton(QDialog* dialog, QVBoxLayout* column, const TLoadSource& language);

}  // namespace veldar::ui
