// The editor of the tables' number cells: digits and at most one point, nothing else (no sign,
// no exponent, no letters), so that what is typed is what the number parser reads.
#pragma once

#include <QStyledItemDelegate>

namespace veldar::ui {

// The delegate's own editor for the cell, held to the number-only rule.
QWidget* NewNumberCellEditor(const QStyledItemDelegate& delegate, QWidget* parent, const QStyleOptionViewItem& option,
                             const QModelIndex& index);

// A grid's delegate whose every cell is edited under the number-only rule and shown as it is.
class NumberCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return NewNumberCellEditor(*this, parent, option, index);
  }
};

}  // namespace veldar::ui
