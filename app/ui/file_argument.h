// A file named on the command line (or by the desktop when the user opens a file with Veldar, or
// handed over by a second start): it is opened as the Open button of its kind would open it.
#pragma once

#include <QString>

namespace veldar::ui {

class TFormMain;

// A parameter file (.Par) as the Open button of the tool group, a GO/NG table (.gng) into the GO/NG
// table with its page shown, a plot file (.plt) in its large chart; a file of another kind is
// reported, not opened. True when the file was opened.
bool OpenFileArgument(TFormMain& window, const QString& path);

}  // namespace veldar::ui
