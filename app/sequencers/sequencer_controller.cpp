#include "app/sequencers/sequencer_controller.h"

namespace veldar {

// Nothing is stored per mode yet: the parameter store comes with the sequencers.
void SequencerController::RefreshModeView(int) {}

bool SequencerController::sweepRunning() const { return false; }

bool SequencerController::transientActive() const { return false; }

}  // namespace veldar
