// Steps of the main window's procedures that belong to features built later. Each is called from
// its one place and does nothing until its feature fills it.
#include "app/ui/form_main.h"

namespace veldar::ui {

// The per-mode refresh of the parameter store: sweep, hot-key, transient and list fields.
void TFormMain::RefreshModeView() {}

// Hides the sweep's progress panel at the end of a poll cycle unless the sweep runs.
void TFormMain::HideSweepProgress() {}

// Judges the last readings against the current GO/NG step while the GO/NG status panel shows.
void TFormMain::GoNgEvaluate() {}

// A mode change starts the GO/NG table again from its first step.
void TFormMain::ResetGoNgStepPosition() {}

// The battery discharge test's step for each reading while its window shows and the test runs.
void TFormMain::BatteryReadingStep() {}

// Prepares the battery window (first curve cleared, Start released) and shows it modally.
void TFormMain::ShowBatteryWindow() {}

// Whether transient operation is active (its last key is down).
bool TFormMain::TransientActive() const { return false; }

}  // namespace veldar::ui
