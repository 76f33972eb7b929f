// GO/NG runs, one after another, on the program's own GO/NG controller and poll engine in this
// process, each recorded as the window records it. Every run the runner reports is kept (by the
// serial number it carries) so that the records can be checked against it at the end.
#pragma once

#include "app/gong/gong_step.h"
#include "tools/loadctl/options.h"

#include <QMap>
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

  const QMap<QString, ReportedRun>& runs() const { return runs_; }  // by serial number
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
  QMap<QString, ReportedRun> runs_;
  qint64 recordedRuns_ = 0;
  QStringList problems_;
  bool safeEndConfirmed_ = false;
};

}  // namespace soak
