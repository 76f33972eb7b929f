// The dark instrument-panel look of the program's windows.
#pragma once

class QApplication;

namespace veldar::ui {

void ApplyInstrumentTheme(QApplication& app);

}  // namespace veldar::ui
