// Keeps the main window's commands (the tool group: Config, Save, Open, Battery, help,
// MultiRidaZuza) from starting while a connect sequence runs. Its waits process events, so a
// command started inside one would run nested, and whatever it set up (a new connection from the
// Config dialog, say) would be overwritten when the sequence resumed. The tool group is disabled
// for the guard's lifetime; guards nest, each putting back the state it found.
#pragma once

#include <QPointer>

class QWidget;

namespace veldar::ui {

class CommandGuard {
 public:
  explicit CommandGuard(QWidget* window);
  ~CommandGuard();
  CommandGuard(const CommandGuard&) = delete;
  CommandGuard& operator=(const CommandGuard&) = delete;

 private:
  QPointer<QWidget> commands_;
  bool wasEnabled_ = false;
};

}  // namespace veldar::ui
