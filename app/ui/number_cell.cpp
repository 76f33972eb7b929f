/*
 * Returns the delegate's default editor, restricting typing with a validator when that editor is a
 * line edit.
 */
#include "app/ui/number_cell.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace veldar::ui {

QWidget* NewNumberCellEditor(const QStyledItemDelegate& delegate, QWidget* parent, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  // The qualified call reaches the base implementation, so a delegate whose override calls this
  // function does not recurse.
  QWidget* editor = delegate.QStyledItemDelegate::createEditor(parent, option, index);
  // Accepts "12.5", ".5", "12." and the empty string, but not "-1" or "1e3". Editors of other
  // types are returned unchanged.
  if (auto* line = qobject_cast<QLineEdit*>(editor))
    line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), line));
  return editor;
}

}  // namespace veldar::ui
