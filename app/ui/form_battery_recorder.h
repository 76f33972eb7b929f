// TFormBatteryRecorder: the battery records viewer. Lists the records files of the
// "BatteryRecorder" folder; shows a whole table (editable in place, row by row through its key)
// or the rows of a date and time search, read as the grid scrolls; deletes rows or whole tables;
// writes the report (PDF) of the runs of the selected rows (of the last run shown when none is
// selected), and exports the shown rows (workbook or tab-separated text) as they are read, with the
// internal resistance measured during their runs in a second file beside them.
#pragma once

#include "app/battery/battery_records_query.h"
#include "app/core/load_source.h"
#include "app/records/records_database.h"
#include "app/ui/battery_records_model.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimeEdit;

namespace veldar::ui {

class TFormBatteryRecorder : public QDialog {
  Q_OBJECT
 public:
  TFormBatteryRecorder(const TLoadSource& language, QString recordsFolder, QWidget* parent);
  ~TFormBatteryRecorder() override;

  void DisplayClick();
  void SearchClick();
  void DeleteClick();
  void DeleteTableClick();
  void ReportClick();
  void ExportClick();

  // The runs the report covers: those of the selected rows, else the last run shown.
  QVector<qint64> reportedRuns();

 private:
  void fillTableList();
  bool openSelected();
  RecordsFilter filter() const;
  void setSourceButtons(bool enabled);
  // The internal resistance measured during the exported runs, beside the export at `path`.
  void exportResistance(const QString& path, bool workbook);

  QString recordsFolder_;
  RecordsDatabase database_;
  QString openName_;
  bool wholeTable_ = false;
  BatteryRecordsModel* model_;
  QComboBox* tables_;
  QCheckBox* byDate_;
  QDateEdit* fromDate_;
  QDateEdit* toDate_;
  QCheckBox* byTime_;
  QTimeEdit* fromTime_;
  QTimeEdit* toTime_;
  QTableView* grid_;
  QPushButton* search_;
  QPushButton* display_;
  QPushButton* report_;
  QPushButton* export_;
  QPushButton* delete_;
  QRadioButton* excel_;
};

}  // namespace veldar::ui
