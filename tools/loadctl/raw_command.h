// `raw CODE [VALUE...]`: the control method that queues a command code, with the values in
// value1.. order.
#pragma once

#include <functional>
#include <vector>

#include "link/tavrix/tavrix_ctrl.h"

namespace loadctl {

// Writes step 0 for `code` through its method; `port` for the methods that name one. Nothing
// when no method queues that code.
using StepWriter = std::function<void(tavrix::CTavrixCtrl&, std::int16_t port, const std::vector<double>& values)>;
StepWriter RawStepWriter(int code);

}  // namespace loadctl
