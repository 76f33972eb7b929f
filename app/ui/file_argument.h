// A file named on the command line (or by the desktop when the user opens a file with Veldar): it
// is opened as the Open button of its kind would open it.
#pragma once

#include <QString>

namespace veldar::ui {

class TFormMain;

// Plot files (.plt) open in their large chart; a file of another kind is reported, not opened.
void OpenFileArgument(TFormMain& window, const QString& path);

}  // namespace veldar::ui
