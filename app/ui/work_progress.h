// Progress with Cancel for work on the user-interface thread that may take a while (a long export,
// a report over a large table); the dialog shows only after a second.
#pragma once

#include <QProgressDialog>

namespace veldar::ui {

class WorkProgress {
 public:
  WorkProgress(QWidget* parent, const QString& label, qint64 total);
  // Shows `done` of the total; false once the user cancelled.
  bool at(qint64 done);

 private:
  QProgressDialog dialog_;
  qint64 total_;
};

}  // namespace veldar::ui
