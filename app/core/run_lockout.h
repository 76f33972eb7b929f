// The run lock-out: while a procedure runs (a timed sweep, a list program run, a GO/NG run or step,
// a battery test) the controls that could change what it is doing are out of reach, and the
// controllers refuse changes to its data. One procedure holds it at a time; the windows bind
// their widgets to the groups below and follow `changed`, and every place that enables controls
// (the link coming back, each answer) leaves the locked groups alone.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace veldar {

enum class RunProcedure { Sweep, ListProgram, GoNgRun, GoNgStep, BatteryTest };

// What a running procedure locks.
enum class LockGroup {
  ControlSwitches,   // the control group: PC/panel, input, short, local keys, remote sense
  ReadingsAndModes,  // the readings and mode group with the mode buttons
  SetpointKnob,
  ConfigButton,
  OpenButton,  // parameter files in; Save stays available
  BatteryButton,
  Pages,        // QuickSet, Program and GO/NG pages
  ListTable,    // the list program's grid and its editing menu
  GoNgTables,   // both GO/NG views' tables and their editing menu
  GoNgMaximize  // the maximized GO/NG view and the "Maximize" button
};

class RunLockout : public QObject {
  Q_OBJECT
 public:
  // Takes the lock-out for `procedure`: true when it now holds it (also when it held it already),
  // false, with nothing changed, while another procedure holds it.
  bool take(RunProcedure procedure);
  // Releases it; nothing happens unless `procedure` holds it.
  void release(RunProcedure procedure);

  bool locked() const { return holder_.has_value(); }
  std::optional<RunProcedure> holder() const { return holder_; }
  // Every procedure locks every group: the groups name what the windows bind.
  bool locks(LockGroup) const { return locked(); }
  // Why a change is refused now: the procedure that runs. Empty when unlocked.
  QString refusal() const;

 signals:
  void changed(bool locked);

 private:
  std::optional<RunProcedure> holder_;
};

QString ProcedureName(RunProcedure procedure);

}  // namespace veldar
