/*
 * For the guard's lifetime, disables the window's child named "ToolGroup" if there is one, then
 * puts back the enabled state it found.
 */
#include "app/ui/command_guard.h"

#include <QWidget>

namespace veldar::ui {

CommandGuard::CommandGuard(QWidget* window) : commands_(window->findChild<QWidget*>(QStringLiteral("ToolGroup"))) {
  if (!commands_) return;
  wasEnabled_ = commands_->isEnabled();
  commands_->setEnabled(false);
}

CommandGuard::~CommandGuard() {
  // QPointer turns null if the tool group is destroyed meanwhile, so nothing is restored then.
  if (commands_) commands_->setEnabled(wasEnabled_);
}

}  // namespace veldar::ui
