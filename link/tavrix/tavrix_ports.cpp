/*
 * Forwards the exported port-setup calls unchanged to the static settings of the serial port map.
 */
#include "link/tavrix/tavrix_ports.h"

#include "link/serial/port_map.h"

namespace tavrix {

void SetPortDataDirectory(const std::string& directory) { loadlink::PortMap::SetDataDirectory(directory); }
void SetPortDevice(int com, const std::string& devicePath) { loadlink::PortMap::SetOverride(com, devicePath); }
void ClearPortDevices() { loadlink::PortMap::ClearOverrides(); }

}  // namespace tavrix
