/*
 * Runs the battery records viewer over a BatteryStore opened once in the constructor. The combo
 * box lists the recorder names; Display and Search load the chosen recorder into model_ through
 * openSelected, Display as the whole table with in-place editing and Search through the date and
 * time filter as read-only rows. wholeTable_ remembers which of the two is shown, so Delete,
 * Export and the resistance export act on the same rows the grid holds. Report and Export stay
 * disabled through setSourceButtons until one of those two has filled the grid. Report writes a
 * PDF of the chosen runs' curves; Export writes the rows, then the resistance file beside them.
 */
#include "app/ui/form_battery_recorder.h"

#include "app/battery/resistance_export.h"
#include "app/records/recorder_name.h"
#include "app/records/records_location.h"
#include "app/ui/battery_report.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_battery.h"
#include "app/ui/message_box.h"
#include "app/ui/question_box.h"
#include "app/ui/work_progress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace veldar::ui {

namespace {

// Both are handed per run to store_->curve in ReportClick: the bucket count and the number of
// listed rows.
constexpr int kReportBuckets = 1000;  // per run: the curve's points whatever the run's length
constexpr int kListedRows = 60;       // per run

}  // namespace

// The store is first opened at the URL derived from the folder; if that fails, it is opened again
// with an empty URL, and the first error is not shown here.
TFormBatteryRecorder::TFormBatteryRecorder(const TLoadSource& language, const QString& recordsFolder, QWidget* parent)
    : QDialog(parent) {
  QString error;
  store_ = OpenBatteryStore(RecordsUrlOfFolder(recordsFolder), recordsFolder, error);
  if (!store_) store_ = OpenBatteryStore({}, recordsFolder, error);  // as the window's status bar says
  setObjectName(QStringLiteral("TFormBatteryRecorder"));
  setWindowTitle(LanguageText(language, 207, "View Battery Recorder"));
  // Modal and on top, so the caller's window cannot be used while records are browsed or deleted.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  top->addWidget(new QLabel(LanguageText(language, 180, "Name"), this));
  tables_ = Named(new QComboBox(this), "TeThemeComboBox1");
  top->addWidget(tables_, 1);
  display_ = Named(new QPushButton(LanguageText(language, 247, "Display"), this), "TeThemeButton6");
  auto* deleteTable = Named(new QPushButton(LanguageText(language, 248, "Delete Table"), this), "TeThemeButton7");
  top->addWidget(display_);
  top->addWidget(deleteTable);

  auto* query = new QGroupBox(LanguageText(language, 179, "Query"), this);
  auto* queryLayout = new QGridLayout(query);
  byDate_ = Named(new QCheckBox(LanguageText(language, 181, "Date"), query), "TeThemeCheckBox6");
  fromDate_ = Named(new QDateEdit(QDate::currentDate(), query), "DateTimePicker1");
  toDate_ = Named(new QDateEdit(QDate::currentDate(), query), "DateTimePicker2");
  byTime_ = Named(new QCheckBox(LanguageText(language, 182, "Time"), query), "TeThemeCheckBox7");
  fromTime_ = Named(new QTimeEdit(QTime(0, 0), query), "DateTimePicker3");
  toTime_ = Named(new QTimeEdit(QTime(23, 59, 59), query), "DateTimePicker4");
  for (QDateEdit* d : {fromDate_, toDate_}) d->setCalendarPopup(true);
  for (QTimeEdit* t : {fromTime_, toTime_}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  queryLayout->addWidget(byDate_, 0, 0);
  queryLayout->addWidget(fromDate_, 0, 1);
  queryLayout->addWidget(toDate_, 0, 2);
  queryLayout->addWidget(byTime_, 1, 0);
  queryLayout->addWidget(fromTime_, 1, 1);
  queryLayout->addWidget(toTime_, 1, 2);
  // Each picker is enabled only while its check box is ticked; the direct call below applies this
  // to the initial, unticked boxes.
  auto followBoxes = [this] {
    fromDate_->setEnabled(byDate_->isChecked());
    toDate_->setEnabled(byDate_->isChecked());
    fromTime_->setEnabled(byTime_->isChecked());
    toTime_->setEnabled(byTime_->isChecked());
  };
  connect(byDate_, &QCheckBox::toggled, this, followBoxes);
  connect(byTime_, &QCheckBox::toggled, this, followBoxes);
  followBoxes();
  layout->addWidget(query);

  // Whole-row selection is what reportedRuns reads through selectedRows.
  grid_ = Named(new QTableView(this), "DBGrid1");
  model_ = new BatteryRecordsModel(this);
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  search_ = Named(new QPushButton(LanguageText(language, 183, "Search"), this), "TeThemeButton1");
  report_ = Named(new QPushButton(LanguageText(language, 184, "Report"), this), "TeThemeButton2");
  export_ = Named(new QPushButton(LanguageText(language, 191, "Export"), this), "TeThemeButton3");
  delete_ = Named(new QPushButton(LanguageText(language, 185, "Delete"), this), "TeThemeButton4");
  auto* close = Named(new QPushButton(LanguageText(language, 186, "Close"), this), "TeThemeButton5");
  excel_ = Named(new QRadioButton(QStringLiteral("Excel"), this), "TeThemeRadioButton4");
  auto* text = Named(new QRadioButton(QStringLiteral("Txt"), this), "TeThemeRadioButton3");
  // Both radio buttons share this parent, so they are exclusive; Excel is the default export
  // format.
  excel_->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{search_, report_, export_, excel_, text, delete_}) buttons->addWidget(w);
  buttons->addStretch();
  buttons->addWidget(close);

  connect(display_, &QPushButton::clicked, this, [this] { DisplayClick(); });
  connect(deleteTable, &QPushButton::clicked, this, [this] { DeleteTableClick(); });
  connect(search_, &QPushButton::clicked, this, [this] { SearchClick(); });
  connect(report_, &QPushButton::clicked, this, [this] { ReportClick(); });
  connect(export_, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // A double click also asks for a report; ReportClick ignores it while Report is disabled.
  connect(grid_, &QTableView::doubleClicked, this, [this] { ReportClick(); });
  // Needs search_, display_, report_, export_ and delete_ to exist, which is why it comes after
  // every button is built.
  fillTableList();
  resize(860, 560);
}

TFormBatteryRecorder::~TFormBatteryRecorder() = default;

// Rebuilds the combo box from the store; on failure the error is shown and whatever names were
// returned are listed. Visible items: count 0 gives 1, 3 gives 3, and 4 or more give 4. Report,
// Export and Delete are disabled until rows are shown again.
void TFormBatteryRecorder::fillTableList() {
  tables_->clear();
  QStringList names;
  QString error;
  if (!store_->recorderNames(names, error)) ShowMessage(this, error);
  tables_->addItems(names);
  tables_->setMaxVisibleItems(tables_->count() < 5 ? std::max(1, tables_->count()) : 4);
  search_->setEnabled(tables_->count() > 0);
  display_->setEnabled(tables_->count() > 0);
  setSourceButtons(false);
}

// Delete also needs the store's permission; the store's reason fills the tool tip, and the tip is
// reset on each call.
void TFormBatteryRecorder::setSourceButtons(bool enabled) {
  report_->setEnabled(enabled);
  export_->setEnabled(enabled);
  QString why;
  delete_->setEnabled(enabled && store_->mayDelete(why));
  delete_->setToolTip(why);
}

// A name that is empty or fails CheckRecorderName is refused and openName_ keeps its old value.
// Switching to another recorder clears the model first, so rows of the previous one never stay in
// the grid.
bool TFormBatteryRecorder::openSelected() {
  const QString name = tables_->currentText();
  QString error;
  if (name.isEmpty() || !CheckRecorderName(name, error)) return false;
  if (openName_ != name) model_->clear();
  openName_ = name;
  return true;
}

RecordsFilter TFormBatteryRecorder::filter() const {
  return {byDate_->isChecked(), fromDate_->date(), toDate_->date(), byTime_->isChecked(), fromTime_->time(), toTime_->time()};
}

// An empty filter with the whole-table flag; on an error the function returns before the edit mode
// and wholeTable_ change.
void TFormBatteryRecorder::DisplayClick() {
  if (!openSelected()) return;
  QString error;
  if (!model_->show(*store_, openName_, {}, true, error)) return ShowMessage(this, error);
  // Each edited cell is written at once, to the row of its key only.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  wholeTable_ = true;
  setSourceButtons(true);
}

// The search rows cannot be edited, unlike those of Display.
void TFormBatteryRecorder::SearchClick() {
  if (!openSelected()) return;
  QString error;
  if (!model_->show(*store_, openName_, filter(), false, error)) return ShowMessage(this, error);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  wholeTable_ = false;
  setSourceButtons(true);
}

// The distinct, nonzero runs of the selected rows in ascending order; rows with runs 7, 3, 7 give
// [3, 7]. With nothing usable selected, only the run of the model's last row is taken, if it is
// nonzero.
QVector<qint64> TFormBatteryRecorder::reportedRuns() {
  QVector<qint64> runs;
  for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
    if (const qint64 run = model_->runOf(index.row()); run != 0 && !runs.contains(run)) runs << run;
  std::sort(runs.begin(), runs.end());
  if (runs.isEmpty() && model_->count() > 0)
    if (const qint64 run = model_->runOf(int(model_->count() - 1)); run != 0) runs << run;
  return runs;
}

// Deletes every row of the recorder after Display, else only the rows of the current filter.
// Afterwards the grid always shows the search of the current filter, even if Display was shown
// before.
void TFormBatteryRecorder::DeleteClick() {
  if (!openSelected()) return;
  QString error;
  if (!store_->deleteRecords(openName_, wholeTable_ ? RecordsFilter{} : filter(), error)) {
    ShowMessage(this, error);
    return;
  }
  SearchClick();  // the emptied query source
}

// The model and openName_ are cleared before the delete so nothing of that table stays shown, and
// the list is refilled even when the delete fails.
void TFormBatteryRecorder::DeleteTableClick() {
  const QString name = tables_->currentText();
  QString error;
  if (name.isEmpty() || !CheckRecorderName(name, error)) return;
  if (!AskYesNo(this, QStringLiteral("Delete the records table %1?").arg(name))) return;
  model_->clear();
  openName_.clear();
  if (!store_->deleteTable(name, error)) ShowMessage(this, error);
  fillTableList();
}

// The runs are collected before the file chooser opens, so an empty result asks for no file. Parts
// follow the order of store_->runs, not of the runs vector. A curve error, or the progress dialog
// returning false, stops without writing the PDF.
void TFormBatteryRecorder::ReportClick() {
  if (!report_->isEnabled() || !openSelected()) return;
  const QVector<qint64> runs = reportedRuns();
  if (runs.isEmpty()) return;
  const QString path = ChooseFile(this, FileChoice::Save, QStringLiteral("PDF files (*.pdf)"));
  if (path.isEmpty()) return;
  QString error;
  QVector<BatteryRunInfo> recorded;
  if (!store_->runs(openName_, recorded, error)) return ShowMessage(this, error);
  QVector<BatteryRunReport> parts;
  WorkProgress progress(this, QStringLiteral("Reading the curves of %1...").arg(openName_), runs.size());
  for (const BatteryRunInfo& info : recorded) {
    if (!runs.contains(info.run)) continue;
    BatteryRunReport part{info, {}};
    if (!store_->curve(openName_, info, kReportBuckets, kListedRows, part.curve, error)) return ShowMessage(this, error);
    parts << part;
    if (!progress.at(parts.size())) return;
  }
  if (!WriteReportPdf(BatteryReport(openName_, parts), path, error)) ShowMessage(this, error);
}

// Needs rows in the grid and exports with the same filter the grid used. The progress callback
// captures the local dialog by reference, so rows must not be used after this function returns.
void TFormBatteryRecorder::ExportClick() {
  if (!openSelected() || model_->count() == 0) return;
  const bool workbook = excel_->isChecked();
  const QString path = ChooseFile(this, FileChoice::Save,
                                  workbook ? QStringLiteral("Excel workbooks (*.xlsx)") : QStringLiteral("Text files (*.txt)"));
  if (path.isEmpty()) return;
  QString error;
  const std::unique_ptr<BatteryExportRows> rows = store_->exportRows(openName_, wholeTable_ ? RecordsFilter{} : filter(), error);
  if (!rows) return ShowMessage(this, error);
  WorkProgress progress(this, QStringLiteral("Exporting Data,Please Wait..."), model_->count());
  rows->progress = [&](qint64 read) { return progress.at(read); };
  bool written = false;
  if (workbook) {
    written = WriteXlsx(*rows, openName_, path, error);
  } else {
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file in
    // place; when WriteTabText set no error, the file's own error string is shown.
    QSaveFile file(path);
    written = file.open(QIODevice::WriteOnly) && WriteTabText(*rows, file, error) && file.commit();
    if (!written && error.isEmpty()) error = file.errorString();
  }
  if (!written) return ShowMessage(this, error);
  // Runs only after the main export succeeded.
  exportResistance(path, workbook);
}

// Uses the same whole-table or filter choice as the export. No file is written when there are no
// resistance rows, and a failure here is only reported; the main export stays written.
void TFormBatteryRecorder::exportResistance(const QString& path, bool workbook) {
  ExportTable table;
  QString error;
  if (!store_->resistanceTable(openName_, wholeTable_ ? RecordsFilter{} : filter(), table, error))
    return ShowMessage(this, error);
  if (table.rows.isEmpty()) return;
  const QString beside = ResistanceExportPath(path);
  bool written = false;
  if (workbook) {
    written = WriteXlsx(table, QStringLiteral("Internal resistance"), beside, error);
  } else {
    QSaveFile file(beside);
    written = file.open(QIODevice::WriteOnly) && WriteTabText(table, file, error) && file.commit();
    if (!written && error.isEmpty()) error = file.errorString();
  }
  if (!written) ShowMessage(this, error);
}

}  // namespace veldar::ui
