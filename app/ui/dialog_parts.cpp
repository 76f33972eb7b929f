/*
 * Builds the pieces of small dialogs: naming and titling the dialog, value fields of fixed minimum
 * width, label-and-field rows and a default Ok button accepting the dialog. Texts come from the
 * language source by string number.
 */
#include "app/ui/dialog_parts.h"

#include "app/ui/value_field.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
// Language string number of the Ok button's text.
constexpr int kOkText = 68;
constexpr int kFieldWidth = 130;
}  // namespace

QVBoxLayout* SetUpDialog(QDialog* dialog, const char* objectName, int title, const TLoadSource& language) {
  dialog->setObjectName(QString::fromLatin1(objectName));
  dialog->setWindowTitle(language.GetText(title));
  return new QVBoxLayout(dialog);
}

QDoubleSpinBox* NewValueField(QWidget* parent, const char* objectName) {
  auto* field = new ValueSpinBox(parent);
  field->setObjectName(QString::fromLatin1(objectName));
  field->setMinimumWidth(kFieldWidth);
  return field;
}

QDoubleSpinBox* AddLabelledField(QVBoxLayout* column, QLabel* label, const char* fieldName) {
  // The field shares the label's parent, and in the row it takes the extra width (stretch 1) while
  // the label keeps its own size.
  auto* field = NewValueField(label->parentWidget(), fieldName);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(field, 1);
  column->addLayout(row);
  return field;
}

void AddOkButton(QDialog* dialog, QVBoxLayout* column, const TLoadSource& language) {
  auto* ok = new QPushButton(language.GetText(kOkText), dialog);
  ok->setObjectName(QStringLiteral("TeThemeButtonOk"));
  // As the default button, Enter anywhere in the dialog accepts it.
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace veldar::ui
