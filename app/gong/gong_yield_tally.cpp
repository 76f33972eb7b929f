/*
 * Sums per-group yield rows from run facts: add keeps the run and step totals and each unit's
 * first and last verdict, and rows counts the units and their first-pass and final-pass results
 * only when read.
 */
#include "app/gong/gong_yield_tally.h"

namespace veldar {

void GoNgYieldTally::add(const GoNgRunFacts& run) {
  GoNgYieldRow& row = groups_[run.group];
  row.group = run.group;
  row.steps += run.steps;
  row.notJudgedSteps += run.notJudgedSteps;
  // A link-error run still adds its steps, but it never counts as a run and never touches a unit's
  // verdicts.
  if (run.linkError) {
    ++row.linkErrorRuns;
    return;
  }
  ++row.runs;
  row.passedRuns += run.passed ? 1 : 0;
  QHash<QString, Unit>& units = units_[run.group];
  const auto known = units.find(run.unit);
  // A unit seen for the first time takes this run's verdict as both first and last; its later runs
  // only move the last.
  if (known == units.end())
    units.insert(run.unit, {run.passed, run.passed});
  else
    known->lastPassed = run.passed;
}

QVector<GoNgYieldRow> GoNgYieldTally::rows() const {
  QVector<GoNgYieldRow> rows;
  for (auto group = groups_.cbegin(); group != groups_.cend(); ++group) {
    GoNgYieldRow row = group.value();
    for (const Unit& unit : units_.value(group.key())) {
      ++row.units;
      row.firstPassUnits += unit.firstPassed ? 1 : 0;
      row.finalPassUnits += unit.lastPassed ? 1 : 0;
    }
    rows << row;
  }
  return rows;
}

}  // namespace veldar
