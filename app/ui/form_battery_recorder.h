// TFormBatteryRecorder: the battery records viewer. Lists the recorders of the records store (the
// files of the "BatteryRecorder" folder, or the records server the options name); shows a whole table (editable in place, row by row through its key)
// or the rows of a date and time search, read as the grid scrolls; deletes rows or whole tables;
// writes the report (PDF) of the runs of the selected rows (of the last run shown when none is
// selected), and exports the shown rows (workbook or tab-separated text) as they are read, with the
// internal resistance measured during their runs in a second file beside them.
#pragma once

#include "app/battery/battery_store.h"
#include "app/core/load_source.h"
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
  // `recordsFolder` is the "BatteryRecorder" folder of the data directory, whose options name the
  // records store.
  TFormBatteryRecorder(const TLoadSource& language, const QString& recordsFolder, QWidget* parent);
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

  std::unique_ptr<BatteryStore> store_;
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
