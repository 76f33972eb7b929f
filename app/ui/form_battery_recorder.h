// TFormBatteryRecorder: the battery records viewer. Lists the records files of the
// "BatteryRecorder" folder; shows a whole table (editable in place, row by row through its key)
// or the rows of a date and time search; deletes rows or whole tables; writes the shown rows as a
// report (PDF) or an export (workbook or tab-separated text).
#pragma once

#include "app/battery/battery_records_query.h"
#include "app/core/load_source.h"
#include "app/records/records_database.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QSqlTableModel;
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

  // The rows now shown (the whole table or the last search), as the grid shows them.
  QVector<BatteryRecordRow> shownRows();

 private:
  void fillTableList();
  bool openSelected();
  RecordsFilter filter() const;
  void setSourceButtons(bool enabled);

  QString recordsFolder_;
  RecordsDatabase database_;
  QString openName_;
  bool wholeTable_ = false;
  std::unique_ptr<QSqlTableModel> tableModel_;
  std::unique_ptr<QSqlQueryModel> queryModel_;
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
