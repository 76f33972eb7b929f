// The widgets and menu items of the run lock-out's groups. The window asks it twice whenever it
// sets the enabled state of its controls (an answer, the link going down or up, the lock-out
// taken or released): first to enable again what the lock-out had disabled and is now free, then,
// after the window's own rules (the link, a transient), to hold the locked groups disabled
// whatever those rules said.
#pragma once

#include "app/core/run_lockout.h"

#include <QPointer>

#include <vector>

class QAction;
class QWidget;

namespace veldar::ui {

class RunLockoutWidgets {
 public:
  explicit RunLockoutWidgets(const RunLockout& lockout) : lockout_(lockout) {}

  void add(LockGroup group, QWidget* widget);
  void add(LockGroup group, QAction* action);

  // The release: members of free groups that the lock-out disabled are enabled again.
  void releaseFreed();
  // The lock: every member of a locked group is disabled.
  void holdLocked();

 private:
  struct Member {
    LockGroup group;
    QPointer<QWidget> widget;
    QPointer<QAction> action;
    bool held = false;  // disabled by the lock-out
  };
  void setEnabled(Member& member, bool enabled);

  const RunLockout& lockout_;
  std::vector<Member> members_;
};

}  // namespace veldar::ui
