// GO/NG runs, one after another, on the program's own GO/NG controller and poll engine in this
// process, each recorded as the window records it. Every run the runner reports is kept so that the
// records can be checked against it at the end: run n carries the serial number SerialOf(n), so the
// list holds three flags a run and adds next to nothing to the memory the soak watches.
#pragma once

#include "app/gong/gong_step.h"
#include "tools/loadctl/options.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace soak {

struct ReportedRun {
  bool passed = false;
  bool linkError = false;
  bool recorded = false;
};

class GoNgSoak {
 public:
  // `options` name the load and the data folder; `tableFile` is the *.gng file the steps came from.
  GoNgSoak(loadctl::Options options, QVector<veldar::GoNgStep> steps, QString tableFile);

  // Runs until `keepGoing` says no, then leaves the load safe. Problems (a run that does not end
  // in time, a link that does not come back) go to problems(); whether the load itself is left safe
  // is the simulator's to say (a silent load cannot confirm it).
  void Run(const std::function<bool()>& keepGoing);
  // Compares the records with the runs reported; adds a problem for each mismatch.
  void CheckRecords();

  const QVector<ReportedRun>& runs() const { return runs_; }
  static QString SerialOf(qsizetype index);
  int passed() const;
  int failed() const;
  int linkErrors() const;
  qint64 recordedRuns() const { return recordedRuns_; }
  const QStringList& problems() const { return problems_; }
  bool safeEndConfirmed() const { return safeEndConfirmed_; }
  static constexpr char kRecorder[] = "Soak";

 private:
  void Problem(const QString& text);

  loadctl::Options options_;
  QVector<veldar::GoNgStep> steps_;
  QString tableFile_;
  QVector<ReportedRun> runs_;
  qint64 recordedRuns_ = 0;
  QStringList problems_;
  bool safeEndConfirmed_ = false;
};

}  // namespace soak
