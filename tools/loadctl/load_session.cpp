#include "tools/loadctl/load_session.h"

#include <cstdio>
#include <string>

#include "link/protocol/frame_codec.h"
#include "link/tavrix/tavrix_ports.h"
#include "tools/loadctl/errors.h"

namespace loadctl {
namespace {

constexpr int kDeviceCom = 1;  // the COM number a --device path is given

// What a load means by the status it answers a request with.
const char* StatusMeaning(std::uint8_t status) {
  switch (status) {
    case loadlink::status::BadChecksum: return "command error";
    case loadlink::status::BadParameter: return "parameter out of range";
    case loadlink::status::UnknownCommand: return "command not executable now";
    case loadlink::status::NotAllowed: return "invalid command";
    default: return "unknown status";
  }
}

void TraceBytes(tavrix::TraceDirection direction, int port, std::span<const std::uint8_t> bytes) {
  std::string line = direction == tavrix::TraceDirection::Sent ? "> COM" : "< COM";
  line += std::to_string(port);
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    line += hex;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

std::string ComName(std::int32_t port) { return "COM" + std::to_string(port); }

}  // namespace

LoadSession::LoadSession(const Options& options)
    : ctrl_(dispatcher_.Poster()),
      ports_(options.ports),
      timeout_(static_cast<std::int64_t>(options.timeoutSeconds * 1000)),
      timeoutSeconds_(options.timeoutSeconds) {
  if (!options.dataDir.empty()) tavrix::SetPortDataDirectory(options.dataDir);
  if (!options.device.empty()) {
    tavrix::SetPortDevice(kDeviceCom, options.device);
    ports_ = {kDeviceCom};
  }
  if (options.trace) ctrl_.SetTraceFunction(TraceBytes);
  if (options.fast) ctrl_.SetFastFraming(1);
  ctrl_.SetReceiveDataCallback([this] { ++notifications_; });
  const std::string where = options.device.empty() ? ComName(ports_.front()) : options.device;
  if (options.multiPort) {
    ctrl_.SetAddrFF(1);
    ctrl_.SetCommPortSingeOrMul(1);
    ctrl_.SetCommStop();
    ctrl_.SetCommBaudrate(options.baud);
    ctrl_.SetCommPortParam(static_cast<std::int16_t>(ports_.size()), ports_.data());
    if (ctrl_.SetCommStart() == 0) throw LinkError("cannot open one of the ports " + where + "...");
    return;
  }
  ctrl_.SetAddrFF(0);
  ctrl_.SetCommPortSingeOrMul(0);
  ctrl_.SetCommStop();
  ctrl_.SetCommPort(static_cast<std::int16_t>(ports_.front()));
  ctrl_.SetCommBaudrate(options.baud);
  if (ctrl_.SetCommStart() == 0) throw LinkError("cannot open " + where);
  ctrl_.SetLoadAddress(options.address);
}

int LoadSession::Exchange(const std::function<void(tavrix::CTavrixCtrl&)>& fill) {
  ctrl_.SetLoadStepsCount(1);
  fill(ctrl_);
  return SendAndWait([this] { ctrl_.SetLoadSendOneCommBuf(0); });
}

void LoadSession::ReadInputs() {
  SendAndWait([this] { ctrl_.SetLoadReadInputDatas(Port()); });
}

int LoadSession::SendAndWait(const std::function<void()>& send) {
  const std::size_t seen = notifications_;
  send();
  if (!dispatcher_.RunUntil([&] { return notifications_ > seen; }, timeout_)) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", timeoutSeconds_);
    throw LinkError(std::string("no answer from the load within ") + seconds + " s");
  }
  const int code = ctrl_.GetLoadIsHaveNewData();
  if (code == loadlink::code::Status) CheckStatuses();
  return code;
}

void LoadSession::CheckStatuses() {
  for (std::int32_t port : ports_) {
    const auto status = static_cast<std::uint8_t>(ctrl_.GetLoadReturnParam(static_cast<std::int16_t>(port)));
    if (status == loadlink::status::Ok) continue;
    char text[120];
    std::snprintf(text, sizeof text, "the load on COM%d refused the request: status 0x%02X, %s",
                  static_cast<int>(port), status, StatusMeaning(status));
    throw LinkError(text);
  }
}

}  // namespace loadctl
