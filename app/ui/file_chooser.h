// File choosers of the plot windows. Tests name the next chosen file instead of a dialog.
#pragma once

#include <QString>

class QWidget;

namespace veldar::ui {

enum class FileChoice { Open, Save };

// Runs a file dialog in the program directory with `filter` (Qt's form, e.g. "plot files (*.plt)").
// Empty when cancelled. A name set with SetNextChosenFile is returned once instead.
QString ChooseFile(QWidget* parent, FileChoice choice, const QString& filter);
void SetNextChosenFile(const QString& path);

}  // namespace veldar::ui
