#include "tools/loadctl/load_session.h"

#include <cstdio>
#include <string>

#include "link/tavrix/tavrix_ports.h"
#include "tools/loadctl/errors.h"

namespace loadctl {
namespace {

constexpr int kDeviceCom = 1;  // the COM number a --device path is given
constexpr std::int16_t kStatusOk = 0x80;

bool IsErrorStatus(std::int16_t status) {
  return status == 0x90 || status == 0xA0 || status == 0xB0 || status == 0xC0;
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
  ctrl_.SetReceiveDataCallback([this] { ++notifications_; });
  const std::string where = options.device.empty() ? ComName(ports_.front()) : options.device;
  if (options.multiPort) {
    ctrl_.SetAddrFF(1);
    ctrl_.SetCommPortSingeOrMul(1);
    ctrl_.SetCommStop();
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
  std::vector<std::int16_t> before;
  for (std::int32_t port : ports_) before.push_back(ctrl_.GetLoadReturnParam(static_cast<std::int16_t>(port)));
  const std::size_t seen = notifications_;
  send();
  bool errorStatus = false;
  const bool answered = dispatcher_.RunUntil(
      [&] { return notifications_ > seen || (errorStatus = ErrorStatusArrived(before)); }, timeout_);
  if (errorStatus) ThrowErrorStatus();
  if (!answered) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", timeoutSeconds_);
    throw LinkError(std::string("no answer from the load within ") + seconds + " s");
  }
  const int code = ctrl_.GetLoadIsHaveNewData();
  if (code == 18) {
    for (std::int32_t port : ports_) {
      if (ctrl_.GetLoadReturnParam(static_cast<std::int16_t>(port)) != kStatusOk) ThrowErrorStatus();
    }
  }
  return code;
}

bool LoadSession::ErrorStatusArrived(const std::vector<std::int16_t>& before) {
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    const std::int16_t status = ctrl_.GetLoadReturnParam(static_cast<std::int16_t>(ports_[i]));
    if (IsErrorStatus(status) && status != before[i]) return true;
  }
  return false;
}

void LoadSession::ThrowErrorStatus() {
  for (std::int32_t port : ports_) {
    const std::int16_t status = ctrl_.GetLoadReturnParam(static_cast<std::int16_t>(port));
    if (status != kStatusOk) {
      char text[80];
      std::snprintf(text, sizeof text, "the load on COM%d answered with status 0x%02X", static_cast<int>(port), status & 0xFF);
      throw LinkError(text);
    }
  }
  throw LinkError("the load answered with an error status");
}

}  // namespace loadctl
