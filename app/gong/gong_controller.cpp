#include "app/gong/gong_controller.h"

namespace veldar {

// No table is run yet: nothing to judge and no step position to reset.
void GoNgController::Evaluate() {}

void GoNgController::ResetStepPosition() {}

}  // namespace veldar
