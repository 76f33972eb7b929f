/*
 * Drives the link control's port settings through fixed call sequences, with each stop or change
 * followed by an event-processing settle pause. LoadFromConfig fills the port table that
 * openMultiple hands to the link. The dialog path runs CloseForDialog, then optionally TestPorts,
 * whose answers reach PortTestAnswer and refill the table, and then ApplyDialog, which opens the
 * link and stores the settings. singlePortActive_ remembers the mode the link was last opened in,
 * so later stops are issued in that mode.
 */
#include "app/core/link_connection.h"

#include "app/core/event_wait.h"
#include "app/core/text_helpers.h"

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {
constexpr int kSettle = 500;
constexpr int kPortTestPause = 300;
constexpr int kPortTestWindow = 3000;
}  // namespace

void LinkConnection::LoadFromConfig(const ConfigFile& config) {
  portTable_.fill(0);
  // In single-port mode the table stays all zeros, and the one load's port comes from the record's
  // port index instead.
  if (config.record.singlePortMode()) {
    numberOfLoads_ = 1;
    return;
  }
  numberOfLoads_ = 0;
  for (const TPortEntry& entry : config.entries) {
    // Entries past the thirty-second are dropped.
    if (numberOfLoads_ == kMaxPorts) break;
    portTable_[numberOfLoads_++] = entry.port;
  }
}

bool LinkConnection::start(int com) {
  // The port is recorded before the attempt, so a failed start can still be reported with it.
  lastTriedPort_ = com;
  return link_.SetCommStart() != 0;
}

bool LinkConnection::openSingle(int com, int baud, int address) {
  link_.SetCommPortSingeOrMul(0);
  link_.SetCommStop();
  WaitProcessingEvents(kSettle);
  link_.SetCommPort(static_cast<std::int16_t>(com));
  link_.SetCommBaudrate(baud);
  if (!start(com)) return false;
  WaitProcessingEvents(kSettle);
  singlePortActive_ = true;
  link_.SetLoadAddress(static_cast<std::int16_t>(address));
  return true;
}

bool LinkConnection::openMultiple(int baud) {
  link_.SetCommBaudrate(baud);
  link_.SetCommPortSingeOrMul(1);
  WaitProcessingEvents(kSettle);
  link_.SetCommStop();
  WaitProcessingEvents(kSettle);
  link_.SetCommPortParam(static_cast<std::int16_t>(numberOfLoads_), portTable_.data());
  WaitProcessingEvents(kSettle);
  if (!start(portTable_[0])) return false;
  WaitProcessingEvents(kSettle);
  singlePortActive_ = false;
  return true;
}

bool LinkConnection::StartupConnect(const ConfigFile& config) {
  const bool single = config.record.singlePortMode();
  link_.SetAddrFF(single ? 0 : 1);
  link_.SetCommPortSingeOrMul(single ? 0 : 1);
  link_.SetCommStop();
  WaitProcessingEvents(kSettle);
  if (single) {
    // The record holds a 0-based port index while COM numbers start at 1: index 2 opens COM3.
    if (!openSingle(config.record.portIndex() + 1, config.record.baudRate(), config.record.address())) return false;
    WaitProcessingEvents(kSettle);
    return true;
  }
  // With no loads stored, nothing is opened and the result is still true.
  return numberOfLoads_ == 0 || openMultiple(config.record.baudRate());
}

void LinkConnection::CloseForDialog() {
  link_.SetCommPortSingeOrMul(singlePortActive_ ? 0 : 1);
  link_.SetCommStop();
  WaitProcessingEvents(kSettle);
  numberOfLoads_ = 0;
}

ApplyResult LinkConnection::ApplyDialog(const ConfigDialogValues& values, ConfigFile& config,
                                        const QString& configPath, QString& writeError) {
  // All changes go to a copy, so the early returns leave `config` as it was.
  ConfigFile updated = config;
  bool connected = false;
  bool baudOk = false;
  const int baud = values.baudText.toInt(&baudOk);
  if (values.singlePort) {
    const std::optional<int> com = ParseComNumber(values.portText);
    if (!com || !baudOk) return ApplyResult::InvalidPort;
    // The address is rounded and bounded to one byte: 12.6 gives 13, and 300 gives 255.
    const int address = static_cast<int>(std::lround(std::clamp(values.address, 0.0, 255.0)));
    link_.SetAddrFF(0);
    if (!openSingle(*com, baud, address)) return ApplyResult::OpenFailed;
    appliedPortIndex_ = *com - 1;
    updated.record.setPortIndex(*com - 1);
    updated.record.setAddress(address);
    numberOfLoads_ = 1;
    connected = true;
  } else if (numberOfLoads_ > 0) {
    link_.SetAddrFF(1);
    if (!openMultiple(baud)) return ApplyResult::OpenFailed;
    connected = true;
  }
  // The record's one baud rate serves both modes: every load of a multiple-port link runs at it.
  if (baudOk) updated.record.setBaudRate(baud);
  updated.record.setSinglePortMode(values.singlePort);
  updated.entries = values.singlePort ? std::vector<TPortEntry>{} : values.listRows;
  for (int mode = 0; mode < 4; ++mode)
    for (int kind = 0; kind < 4; ++kind) updated.record.setStep(mode, static_cast<StepKind>(kind), values.steps[mode][kind]);
  updated.record.setReloadLastParameter(values.reloadLastParameter);
  updated.record.setSoundPass(values.soundPass);
  updated.record.setSoundFail(values.soundFail);
  config = updated;
  // A write failure only fills writeError; the link result is returned regardless, and `config`
  // keeps the new values.
  WriteConfigFile(configPath, config, writeError);
  return connected ? ApplyResult::Connected : ApplyResult::NotConnected;
}

void LinkConnection::TestPorts(const QStringList& portChoices, int baud,
                               const std::function<void(const QString&)>& progress) {
  portTable_.fill(0);
  numberOfLoads_ = 0;
  link_.SetCommBaudrate(baud);
  link_.SetCommPortSingeOrMul(singlePortActive_ ? 0 : 1);
  link_.SetCommStop();
  PauseWithoutEvents(kSettle);
  link_.SetCommPortSingeOrMul(0);
  portTestActive_ = true;
  const int count = static_cast<int>(portChoices.size());
  for (int k = 0; k < count; ++k) {
    // Choices that carry no COM number still advance the label, so it always runs from 1/m to m/m.
    progress(QStringLiteral("%1/%2").arg(k + 1).arg(count));
    const std::optional<int> com = ParseComNumber(portChoices[k]);
    if (!com) continue;
    link_.SetCommPort(static_cast<std::int16_t>(*com));
    portUnderTest_ = *com;
    PauseWithoutEvents(kPortTestPause);
    link_.SetCommStart();
    PauseWithoutEvents(kPortTestPause);
    // Sending buffer 0 starts the exchange. PortTestAnswer sends buffer 1 when an answer is not
    // the model answer, and only the model answer records the port.
    link_.SetLoadStepsCount(2);
    link_.SetGetLoadBarCode(0);
    link_.SetLoadReadModel(1);
    link_.SetLoadSendOneCommBuf(0);
    WaitProcessingEvents(kPortTestWindow);
    link_.SetCommStop();
  }
  portTestActive_ = false;
}

std::optional<TPortEntry> LinkConnection::PortTestAnswer() {
  const int code = link_.GetLoadIsHaveNewData();
  if (code != kModelAnswer) {
    // The bar code came back: ask for the model, which is what marks a load as found.
    link_.SetLoadSendOneCommBuf(1);
    return std::nullopt;
  }
  const TPortEntry found{portUnderTest_, link_.GetLoadAddress()};
  // A load found after the table is full is still returned but not stored.
  if (numberOfLoads_ < kMaxPorts) portTable_[numberOfLoads_++] = found.port;
  link_.SetCommStop();
  return found;
}

}  // namespace veldar
