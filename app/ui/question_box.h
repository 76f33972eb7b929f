// Yes/No questions of the program. Tests give the next answer instead of a modal box.
#pragma once

#include <QString>

class QWidget;

namespace veldar::ui {

// Asks `text` with Yes and No; true for Yes. An answer set with SetNextAnswer is used once instead.
bool AskYesNo(QWidget* parent, const QString& text);
void SetNextAnswer(bool yes);
// The text of the last question asked, answered by a test or by the user.
QString LastQuestion();

}  // namespace veldar::ui
