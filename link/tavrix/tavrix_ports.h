// Where the control finds its serial devices. COM numbers name devices through the port map of the
// data directory; a host may also give a device path a COM number for this process only.
#pragma once

#include <string>

#include "tavrix_export.h"

namespace tavrix {

// The directory whose Ports.map resolves COM numbers (default: $VELDAR_DATA_DIR, else the folder
// of a portable copy's executable, else $XDG_DATA_HOME/veldar).
TAVRIX_API void SetPortDataDirectory(const std::string& directory);
// COM `com` opens `devicePath`, ahead of the port map, until ClearPortDevices.
TAVRIX_API void SetPortDevice(int com, const std::string& devicePath);
TAVRIX_API void ClearPortDevices();

}  // namespace tavrix
