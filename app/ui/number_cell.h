// The editor of the tables' number cells: digits and at most one point, nothing else (no sign,
// no exponent, no letters), so that what is typed is what the number parser reads.
#pragma once

class QModelIndex;
class QStyleOptionViewItem;
class QStyledItemDelegate;
class QWidget;

namespace veldar::ui {

// The delegate's own editor for the cell, held to the number-only rule.
QWidget* NewNumberCellEditor(const QStyledItemDelegate& delegate, QWidget* parent, const QStyleOptionViewItem& option,
                             const QModelIndex& index);

}  // namespace veldar::ui
