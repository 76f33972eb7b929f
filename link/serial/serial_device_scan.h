// Lists the serial devices present on this machine without opening any of them.
#pragma once

#include <string>
#include <vector>

namespace loadlink {

// Candidates in a stable order: USB adapters by their stable by-id path first, then the plain
// USB and ACM devices, then the on-board ports that have hardware behind them.
std::vector<std::string> ScanSerialDevices();

}  // namespace loadlink
