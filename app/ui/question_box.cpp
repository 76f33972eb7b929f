/*
 * Asks yes/no questions, or answers one from a preset; both paths record the text for
 * LastQuestion.
 */
#include "app/ui/question_box.h"

#include <QMessageBox>

#include <optional>

namespace veldar::ui {

namespace {
// Empty means ask the user. SetNextAnswer sets it and it is cleared on use, so one preset answers
// exactly one question.
std::optional<bool> nextAnswer;
QString lastQuestion;
}

bool AskYesNo(QWidget* parent, const QString& text) {
  lastQuestion = text;
  if (nextAnswer) {
    const bool yes = *nextAnswer;
    nextAnswer.reset();
    return yes;
  }
  // No is the default button.
  return QMessageBox::question(parent, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void SetNextAnswer(bool yes) { nextAnswer = yes; }

QString LastQuestion() { return lastQuestion; }

}  // namespace veldar::ui
