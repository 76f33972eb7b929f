// TFormGoNGDatabase: the GO/NG records viewer. Lists the records tables, shows a whole table or the
// rows of a search (dates, times, serial, operator, station, GO/NG table), deletes rows or whole
// tables, and turns the rows shown into a report (with print preview) or an export (Excel
// workbook, text or CSV). Delete, Report and Export act on the table and rows shown, whatever the
// list has selected since; the grid reads the rows as it scrolls, exports stream them, and the
// report's figures are summed by the records store, with progress and Cancel on long ones. Delete
// and Delete Table are greyed out for a login the records server does not let delete.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_store.h"
#include "app/reports/report_pdf.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimeEdit;

namespace veldar {
class TLoadSource;
}

namespace veldar::ui {

class GoNgRecordsModel;

class TFormGoNGDatabase : public QDialog {
  Q_OBJECT
 public:
  TFormGoNGDatabase(QWidget* parent, GoNgStore& store, const TLoadSource& language);

  // Instead of the print preview, tests take the report.
  static void SetReportPreviewer(std::function<void(const ReportDocument&)> previewer);

  void Display();
  void Search();
  void Delete();
  void DeleteTable();
  void Report();
  void Export();

  // The table shown ("" before Display or Search) and how many rows of it are shown.
  const QString& shownName() const { return shownName_; }
  qint64 shownCount() const;

 private:
  void build();
  void fillTableList();
  void showSource(const QString& name, const GoNgSearch& search);
  void enableSourceActions(bool on);
  GoNgSearch currentSearch() const;
  QString selectedName() const;

  GoNgStore& store_;
  bool mayDelete_ = true;  // false for a login the records server does not let delete
  const TLoadSource& language_;
  QString shownName_;       // the source shown: this table, whole or the rows of the last search
  GoNgSearch shownSearch_;
  GoNgRecordsModel* model_ = nullptr;
  QComboBox* TeThemeComboBox1 = nullptr;
  QCheckBox* TeThemeCheckBox3 = nullptr;
  QCheckBox* TeThemeCheckBox4 = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QDateEdit* DateTimePicker2 = nullptr;
  QTimeEdit* DateTimePicker3 = nullptr;
  QTimeEdit* DateTimePicker4 = nullptr;
  QLineEdit* serial_ = nullptr;  // the unit's serial number; empty for every unit
  QLineEdit* operator_ = nullptr;
  QLineEdit* station_ = nullptr;
  QLineEdit* tableFile_ = nullptr;
  QTableView* DBGrid1 = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* TeThemeButton1 = nullptr;  // Search
  QPushButton* TeThemeButton2 = nullptr;  // Report
  QPushButton* TeThemeButton3 = nullptr;  // Export
  QPushButton* TeThemeButton4 = nullptr;  // Delete
  QPushButton* TeThemeButton6 = nullptr;  // Display
  QPushButton* TeThemeButton7 = nullptr;  // Delete Table
  QRadioButton* TeThemeRadioButton4 = nullptr;  // Excel
  QRadioButton* TeThemeRadioButton3 = nullptr;  // Txt
  QRadioButton* csv_ = nullptr;
};

}  // namespace veldar::ui
