/*
 * Wraps Qt's open and save dialogs, both starting in the program directory, with a one-shot
 * override: a path stored by SetNextChosenFile is returned by the next ChooseFile instead of a
 * dialog.
 */
#include "app/ui/file_chooser.h"

#include "app/core/program_directory.h"

#include <QFileDialog>

#include <utility>

namespace veldar::ui {

namespace {
QString& nextChosenFile() {
  static QString path;
  return path;
}
}  // namespace

void SetNextChosenFile(const QString& path) { nextChosenFile() = path; }

QString ChooseFile(QWidget* parent, FileChoice choice, const QString& filter) {
  // std::exchange empties the stored path as it returns it, so the following call shows a dialog
  // again.
  if (!nextChosenFile().isEmpty()) return std::exchange(nextChosenFile(), QString());
  return choice == FileChoice::Open ? QFileDialog::getOpenFileName(parent, QString(), ProgramDirectory(), filter)
                                    : QFileDialog::getSaveFileName(parent, QString(), ProgramDirectory(), filter);
}

}  // namespace veldar::ui
