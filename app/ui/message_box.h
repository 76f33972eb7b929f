// Message boxes of the program. Tests (and the screenshot run) can route messages to a recorder
// instead of a modal box.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace veldar::ui {

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Warning);
// While set, ShowMessage hands the text to `recorder` and shows nothing.
void SetMessageRecorder(std::function<void(const QString&)> recorder);

}  // namespace veldar::ui
