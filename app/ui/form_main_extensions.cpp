// The points of the main window's procedures that hand over to the feature controllers: the
// per-mode refresh, the end of a poll cycle and the transient lock of the load controls.
#include "app/ui/form_main.h"
#include "app/ui/form_main_sequencers.h"

namespace veldar::ui {

void TFormMain::RefreshModeView() { sequencerPages_->RefreshModeView(); }

// The sweep's progress shows only while it runs; with the GO/NG status panel showing, every cycle
// is judged.
void TFormMain::EndOfCycle() {
  if (!sequencers_->sweepRunning()) PanelScan->hide();
  if (GoNgPanelShowing()) goNg_->Evaluate(lastReading_);
}

bool TFormMain::TransientActive() const { return sequencers_->transientActive(); }

}  // namespace veldar::ui
