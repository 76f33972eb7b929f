/*
 * Tracks widgets and actions by lock group and sets their enabled state from the RunLockout; the
 * held flag marks what this class disabled.
 */
#include "app/ui/run_lockout_widgets.h"

#include <QAction>
#include <QWidget>

namespace veldar::ui {

void RunLockoutWidgets::add(LockGroup group, QWidget* widget) {
  // Null members are not added; QPointer turns a deleted widget or action into null, which
  // setEnabled skips.
  if (widget) members_.push_back({group, widget, nullptr});
}

void RunLockoutWidgets::add(LockGroup group, QAction* action) {
  if (action) members_.push_back({group, nullptr, action});
}

void RunLockoutWidgets::setEnabled(Member& member, bool enabled) {
  if (member.widget) member.widget->setEnabled(enabled);
  if (member.action) member.action->setEnabled(enabled);
}

void RunLockoutWidgets::releaseFreed() {
  for (Member& member : members_) {
    // Members that were never held keep whatever state the window gave them.
    if (!member.held || lockout_.locks(member.group)) continue;
    member.held = false;
    setEnabled(member, true);
  }
}

void RunLockoutWidgets::holdLocked() {
  for (Member& member : members_) {
    if (!lockout_.locks(member.group)) continue;
    member.held = true;
    setEnabled(member, false);
  }
}

}  // namespace veldar::ui
