// TFormGoNGDatabase: the GO/NG records viewer. Lists the records tables, shows a whole table or the
// rows of a date and time search, deletes rows or whole tables, and turns the rows shown into a
// report (with print preview) or an export (Excel workbook, text or CSV).
#pragma once

#include "app/gong/gong_records.h"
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

class ExportTableModel;

class TFormGoNGDatabase : public QDialog {
  Q_OBJECT
 public:
  TFormGoNGDatabase(QWidget* parent, QString folder, const TLoadSource& language);

  // Instead of the print preview, tests take the report.
  static void SetReportPreviewer(std::function<void(const ReportDocument&)> previewer);

  void Display();
  void Search();
  void Delete();
  void DeleteTable();
  void Report();
  void Export();

  const QVector<GoNgRecord>& shownRecords() const { return records_; }
  ReportDocument report() const;

 private:
  void build();
  void fillTableList();
  void showRecords(QVector<GoNgRecord> records);
  void enableSourceActions(bool on);
  GoNgSearch currentSearch() const;
  QString selectedName() const;

  QString folder_;
  const TLoadSource& language_;
  QVector<GoNgRecord> records_;
  GoNgSearch shownSearch_;  // the source shown: the whole table or the last search
  ExportTableModel* model_ = nullptr;
  QComboBox* TeThemeComboBox1 = nullptr;
  QCheckBox* TeThemeCheckBox3 = nullptr;
  QCheckBox* TeThemeCheckBox4 = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QDateEdit* DateTimePicker2 = nullptr;
  QTimeEdit* DateTimePicker3 = nullptr;
  QTimeEdit* DateTimePicker4 = nullptr;
  QLineEdit* serial_ = nullptr;  // the unit's serial number; empty for every unit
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
