// Which ports the link control opens, and with which settings: the start-up connection, the
// configuration dialog's link steps and the port test that looks for answering loads.
// Everything runs on the user-interface thread; the waits process events, so answers and timers
// run inside them.
#pragma once

#include "app/core/config_record.h"
#include "app/core/load_link.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace veldar {

// What the configuration dialog hands back on "Ok".
struct ConfigDialogValues {
  bool singlePort = true;
  QString portText;  // "COM3" or "COM3  /dev/ttyUSB0 ..."
  QString baudText;
  double address = 0;
  std::vector<TPortEntry> listRows;  // the port-test list, in list order
  std::array<std::array<double, 4>, 4> steps{};  // [mode][StepKind]
  bool reloadLastParameter = true;
  QString soundPass;
  QString soundFail;
};

enum class ApplyResult {
  Connected,     // the link is open; start polling
  NotConnected,  // multiple ports without a port test: settings stored, polling stays stopped
  OpenFailed,    // SetCommStart failed: nothing stored
  InvalidPort,   // the port choice does not carry a COM number: nothing stored
};

class LinkConnection {
 public:
  static constexpr int kMaxPorts = 32;
  static constexpr int kModelAnswer = 0x6A;

  explicit LinkConnection(LoadLink& link) : link_(link) {}

  // Takes the port table and the number of loads from the configuration read at start.
  void LoadFromConfig(const ConfigFile& config);

  // Opens the link as configured. False when SetCommStart failed (the caller shows #240 and does
  // not start polling); true otherwise, also in multiple-port mode without stored loads.
  bool StartupConnect(const ConfigFile& config);
  // Closes the link so the dialog can list and test ports; counts loads anew.
  void CloseForDialog();
  // Applies the dialog's "Ok" to the link and, unless it failed, to `config` and Config.dat
  // (`writeError` says why the file could not be written, if so).
  ApplyResult ApplyDialog(const ConfigDialogValues& values, ConfigFile& config, const QString& configPath,
                          QString& writeError);

  // The port test over the listed port choices. `progress` is called with the label text to show
  // ("k/m"). Answers during each port's 3 s window go to PortTestAnswer.
  void TestPorts(const QStringList& portChoices, int baud, const std::function<void(const QString&)>& progress);
  // For every answer while a port test is active. Returns the row found when the answer is the
  // model answer; a bar-code answer sends the model request that follows it.
  std::optional<TPortEntry> PortTestAnswer();

  bool portTestActive() const { return portTestActive_; }
  bool singlePortActive() const { return singlePortActive_; }
  int numberOfLoads() const { return numberOfLoads_; }
  const std::array<std::int32_t, kMaxPorts>& portTable() const { return portTable_; }
  // The port index last applied through the dialog in single-port mode (0 until then).
  int appliedPortIndex() const { return appliedPortIndex_; }
  // The COM number the last failed open tried, for the failure message.
  int lastTriedPort() const { return lastTriedPort_; }

 private:
  bool openSingle(int com, int baud, int address);
  bool openMultiple(int baud);
  bool start(int com);

  LoadLink& link_;
  bool singlePortActive_ = false;
  int numberOfLoads_ = 0;
  std::array<std::int32_t, kMaxPorts> portTable_{};
  int appliedPortIndex_ = 0;
  bool portTestActive_ = false;
  int portUnderTest_ = 0;
  int lastTriedPort_ = 0;
};

}  // namespace veldar
