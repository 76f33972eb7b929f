/*
 * Records the single holder of the run lock-out and emits changed only when a holder appears or
 * goes, so a repeated take by the holder sends no second signal.
 */
#include "app/core/run_lockout.h"

namespace veldar {

bool RunLockout::take(RunProcedure procedure) {
  if (holder_) return *holder_ == procedure;
  holder_ = procedure;
  emit changed(true);
  return true;
}

void RunLockout::release(RunProcedure procedure) {
  // A release by a procedure that never took the lock-out, or a second release, is ignored and
  // emits nothing.
  if (holder_ != procedure) return;
  holder_.reset();
  emit changed(false);
}

QString RunLockout::refusal() const {
  if (!holder_) return {};
  return QStringLiteral("%1 is running: this can be changed once it has ended.").arg(ProcedureName(*holder_));
}

QString ProcedureName(RunProcedure procedure) {
  switch (procedure) {
    case RunProcedure::Sweep: return QStringLiteral("A sweep");
    case RunProcedure::ListProgram: return QStringLiteral("A list program");
    case RunProcedure::GoNgRun: return QStringLiteral("A GO/NG run");
    case RunProcedure::GoNgStep: return QStringLiteral("A GO/NG step");
    case RunProcedure::BatteryTest: return QStringLiteral("A battery test");
  }
  return {};
}

}  // namespace veldar
