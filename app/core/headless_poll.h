// The poll engine without a window: it owns the engine's four timers and shows nothing, but keeps
// what a window would show (the last readings, the link state, the load's status answers) and
// calls hooks for what a procedure waits on. loadctl runs every automatic procedure over it, and the
// controllers' tests drive it against simulated loads.
#pragma once

#include "app/core/config_record.h"
#include "app/core/link_connection.h"
#include "app/core/load_types.h"
#include "app/core/poll_engine.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace veldar {

class HeadlessPoll final : public PollView {
 public:
  // `link` must already be open; nothing is sent until StartPolling.
  HeadlessPoll(LoadLink& link, ConfigFile config, TLoadTypeInfo models);
  ~HeadlessPoll() override;
  HeadlessPoll(const HeadlessPoll&) = delete;
  HeadlessPoll& operator=(const HeadlessPoll&) = delete;

  PollEngine& engine() { return *engine_; }
  const ConfigFile& config() const { return config_; }

  // Identification first (model, limits), then the readings cycle, one step per poll tick.
  void StartPolling();
  void StopPolling();

  bool identified() const { return identified_; }
  const QString& modelCode() const { return modelCode_; }
  bool linkUp() const { return linkUp_; }
  // Readings answers seen so far, and the last one.
  int readingsCount() const { return readingsCount_; }
  const LoadReadings& lastReadings() const { return lastReadings_; }
  // Requests the load refused (parameter out of range, not executable now, invalid command), and
  // the language number of the last refusal's text.
  int refusals() const { return refusals_; }
  int lastRefusalText() const { return lastRefusalText_; }

  // What the window's GO/NG status panel would do: while it shows, a readings answer moves the
  // batch on, so every cycle ends (and calls cycleEnded); otherwise the readings step repeats.
  void setGoNgPanelShowing(bool showing) { goNgPanelShowing_ = showing; }

  // Hooks; each may be empty.
  std::function<void(const LoadReadings&)> readingsShown;
  std::function<void()> cycleEnded;  // the last step of the installed batch was answered
  std::function<void(bool up)> linkChanged;

  // PollView.
  void ShowReadings(const LoadReadings& readings) override;
  void ShowMode(int) override {}
  void ShowSetpoint(double) override {}
  void ShowLoadStatus(int languageNumber) override;
  void ShowLinkState(bool up) override;
  void ShowLinkActivity(bool, bool) override {}
  void ShowListRunning(bool) override {}
  void ShowModel(const QString& code, bool inTable) override;
  void EnableControls(bool) override {}
  void RefreshModeView() override {}
  bool GoNgPanelShowing() const override { return goNgPanelShowing_; }
  void EndOfCycle() override;
  void PortTestAnswer() override {}

 private:
  ConfigFile config_;
  TLoadTypeInfo models_;
  QTimer pollTimer_, answerTimer_, watchdogTimer_, followUpTimer_;
  LinkConnection connection_;
  std::unique_ptr<PollEngine> engine_;
  bool goNgPanelShowing_ = false;
  bool identified_ = false;
  QString modelCode_;
  bool linkUp_ = false;
  int readingsCount_ = 0;
  LoadReadings lastReadings_;
  int refusals_ = 0;
  int lastRefusalText_ = 0;
};

}  // namespace veldar
