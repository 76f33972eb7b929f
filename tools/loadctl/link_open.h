// Opens the link control's ports as loadctl's options say: one port (COMn or a --device path) or
// several loads on several ports acting as one.
#pragma once

#include <cstdint>
#include <vector>

#include "link/tavrix/tavrix_ctrl.h"
#include "tools/loadctl/options.h"

namespace loadctl {

// Points the port map at the options' data folder and device, sets tracing and framing, and opens
// the ports. Returns the COM numbers in use; throws LinkError when a port cannot be opened.
std::vector<std::int32_t> OpenLink(tavrix::CTavrixCtrl& ctrl, const Options& options);

}  // namespace loadctl
