/*
 * Routes messages either to a process-wide recorder or to a modal box.
 */
#include "app/ui/message_box.h"

namespace veldar::ui {

namespace {
// A function-local static, so it exists at its first use; an empty function means no recorder, and
// passing one to SetMessageRecorder turns recording off.
std::function<void(const QString&)>& recorder() {
  static std::function<void(const QString&)> instance;
  return instance;
}
}  // namespace

void SetMessageRecorder(std::function<void(const QString&)> messageRecorder) { recorder() = std::move(messageRecorder); }

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  if (recorder()) {
    recorder()(text);
    return;
  }
  QMessageBox box(icon, QStringLiteral("Veldar"), text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace veldar::ui
