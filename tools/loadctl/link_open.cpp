/*
 * Sets up a CTavrixCtrl from loadctl's options and opens its ports: an optional port data folder
 * and device mapping, byte tracing to stderr, fast framing, then either multi-port mode over every
 * listed port or single-port mode addressed to one load.
 */
#include "tools/loadctl/link_open.h"

#include <cstdio>
#include <string>

#include "link/tavrix/tavrix_ports.h"
#include "tools/loadctl/errors.h"

namespace loadctl {
namespace {

constexpr int kDeviceCom = 1;  // the COM number a --device path is given

void TraceBytes(tavrix::TraceDirection direction, int port, std::span<const std::uint8_t> bytes) {
  // One line per transfer, e.g. "> COM3 01 0a" for sent bytes and "<" for received ones.
  std::string line = direction == tavrix::TraceDirection::Sent ? "> COM" : "< COM";
  line += std::to_string(port);
  // Room for a space, two hex digits and the terminating NUL.
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    line += hex;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

std::string ComName(std::int32_t port) { return "COM" + std::to_string(port); }

}  // namespace

std::vector<std::int32_t> OpenLink(tavrix::CTavrixCtrl& ctrl, const Options& options) {
  std::vector<std::int32_t> ports = options.ports;
  if (!options.dataDir.empty()) tavrix::SetPortDataDirectory(options.dataDir);
  if (!options.device.empty()) {
    tavrix::SetPortDevice(kDeviceCom, options.device);
    // A device path replaces the listed ports with the single COM number it is mapped to.
    ports = {kDeviceCom};
  }
  if (options.trace) ctrl.SetTraceFunction(TraceBytes);
  if (options.fast) ctrl.SetFastFraming(1);
  const std::string where = options.device.empty() ? ComName(ports.front()) : options.device;
  if (options.multiPort) {
    ctrl.SetAddrFF(1);
    ctrl.SetCommPortSingeOrMul(1);
    // The link is stopped before its parameters change and started again once they are set.
    ctrl.SetCommStop();
    ctrl.SetCommBaudrate(options.baud);
    ctrl.SetCommPortParam(static_cast<std::int16_t>(ports.size()), ports.data());
    // A zero from SetCommStart means a port did not open; this branch sets no load address.
    if (ctrl.SetCommStart() == 0) throw LinkError("cannot open one of the ports " + where + "...");
    return ports;
  }
  ctrl.SetAddrFF(0);
  ctrl.SetCommPortSingeOrMul(0);
  ctrl.SetCommStop();
  ctrl.SetCommPort(static_cast<std::int16_t>(ports.front()));
  ctrl.SetCommBaudrate(options.baud);
  if (ctrl.SetCommStart() == 0) throw LinkError("cannot open " + where);
  // The load address is set only once the single port has opened.
  ctrl.SetLoadAddress(options.address);
  return ports;
}

}  // namespace loadctl
