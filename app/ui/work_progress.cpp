/*
 * Maps any qint64 total onto the dialog's fixed 0–1000 int range.
 */
#include "app/ui/work_progress.h"

#include <algorithm>

namespace veldar::ui {

WorkProgress::WorkProgress(QWidget* parent, const QString& label, qint64 total)
    : dialog_(label, QStringLiteral("Cancel"), 0, 1000, parent), total_(total) {
  dialog_.setWindowModality(Qt::WindowModal);
  dialog_.setMinimumDuration(1000);
  dialog_.setValue(0);
}

bool WorkProgress::at(qint64 done) {
  // For example, 3 done of 8 gives 3000 / 8 = 375. A total of 0 or less stays at 0.
  dialog_.setValue(total_ > 0 ? int(std::min<qint64>(1000, done * 1000 / total_)) : 0);
  return !dialog_.wasCanceled();
}

}  // namespace veldar::ui
