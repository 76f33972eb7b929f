/*
 * Builds and drives the GO/NG records dialog over a GoNgStore. The constructor builds the widgets,
 * fills the drop-down with the store's recorder names, and greys out the actions that need a shown
 * source. Display and Search both go through showSource, which loads the model and stores the name
 * and search in shownName_ and shownSearch_. Delete, Report and Export read those two fields, not
 * the drop-down or the query widgets, so they act on what the grid shows. mayDelete_, read from
 * the store in fillTableList, gates both delete buttons.
 */
#include "app/ui/form_gong_database.h"

#include "app/core/load_source.h"
#include "app/records/recorder_name.h"
#include "app/reports/gong_report.h"
#include "app/ui/gong_records_model.h"
#include "app/ui/file_chooser.h"
#include "app/ui/message_box.h"
#include "app/ui/question_box.h"
#include "app/ui/report_preview.h"
#include "app/ui/work_progress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

// Text numbers passed to language_.GetText for the captions, button labels and the delete
// question.
constexpr int kCaptionText = 221, kNameText = 180, kDisplayText = 247, kDeleteTableText = 248, kQueryText = 179,
              kDateText = 181, kTimeText = 182, kSearchText = 183, kReportText = 184, kDeleteText = 185,
              kCloseText = 186, kExportToText = 187, kExportText = 191, kDeleteQuestionText = 223;

// A function-local static, so one handler is shared by every dialog and exists before first use.
// While it is empty, Report falls back to PreviewReport.
std::function<void(const ReportDocument&)>& previewer() {
  static std::function<void(const ReportDocument&)> handler;
  return handler;
}

// Creates a widget owned by `parent`, so Qt deletes it with the parent, and gives it an object
// name that findChild can reach.
template <typename W>
W* named(const char* name, QWidget* parent) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// Stays in effect for every later Report of any dialog until it is replaced; an empty function
// restores the print preview.
void TFormGoNGDatabase::SetReportPreviewer(std::function<void(const ReportDocument&)> handler) {
  previewer() = std::move(handler);
}

TFormGoNGDatabase::TFormGoNGDatabase(QWidget* parent, GoNgStore& store, const TLoadSource& language)
    : QDialog(parent), store_(store), language_(language) {
  setObjectName(QStringLiteral("TFormGoNGDatabase"));
  setWindowTitle(language_.GetText(kCaptionText));
  // build must come first, because fillTableList uses the drop-down, summary_ and the buttons it
  // creates.
  build();
  fillTableList();
  // Nothing is shown yet, so Report, Export and Delete start greyed out.
  enableSourceActions(false);
  resize(980, 620);
}

void TFormGoNGDatabase::build() {
  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(language_.GetText(kNameText), this));
  TeThemeComboBox1 = named<QComboBox>("TeThemeComboBox1", this);
  TeThemeComboBox1->setMinimumWidth(200);
  top->addWidget(TeThemeComboBox1);
  TeThemeButton6 = named<QPushButton>("TeThemeButton6", this);
  TeThemeButton6->setText(language_.GetText(kDisplayText));
  TeThemeButton7 = named<QPushButton>("TeThemeButton7", this);
  TeThemeButton7->setText(language_.GetText(kDeleteTableText));
  top->addWidget(TeThemeButton6);
  top->addWidget(TeThemeButton7);
  top->addStretch(1);
  column->addLayout(top);

  auto* query = named<QGroupBox>("GroupBoxQuery", this);
  query->setTitle(language_.GetText(kQueryText));
  auto* grid = new QGridLayout(query);
  TeThemeCheckBox3 = named<QCheckBox>("TeThemeCheckBox3", query);
  TeThemeCheckBox3->setText(language_.GetText(kDateText));
  TeThemeCheckBox4 = named<QCheckBox>("TeThemeCheckBox4", query);
  TeThemeCheckBox4->setText(language_.GetText(kTimeText));
  DateTimePicker1 = named<QDateEdit>("DateTimePicker1", query);
  DateTimePicker2 = named<QDateEdit>("DateTimePicker2", query);
  DateTimePicker3 = named<QTimeEdit>("DateTimePicker3", query);
  DateTimePicker4 = named<QTimeEdit>("DateTimePicker4", query);
  // Both dates start at today and stay disabled until the date box is ticked.
  for (QDateEdit* date : {DateTimePicker1, DateTimePicker2}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setDate(QDate::currentDate());
    date->setEnabled(false);
  }
  for (QTimeEdit* time : {DateTimePicker3, DateTimePicker4}) {
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time->setEnabled(false);
  }
  // The end time defaults to 23:59:59 and the start to the QTimeEdit default of 00:00:00, so a
  // ticked time filter with default values spans the whole day.
  DateTimePicker4->setTime(QTime(23, 59, 59));
  grid->addWidget(TeThemeCheckBox3, 0, 0);
  grid->addWidget(DateTimePicker1, 0, 1);
  grid->addWidget(DateTimePicker2, 0, 2);
  grid->addWidget(TeThemeCheckBox4, 1, 0);
  grid->addWidget(DateTimePicker3, 1, 1);
  grid->addWidget(DateTimePicker4, 1, 2);
  serial_ = named<QLineEdit>("EditSearchSerial", query);
  serial_->setPlaceholderText(QStringLiteral("Serial number"));
  operator_ = named<QLineEdit>("EditSearchOperator", query);
  operator_->setPlaceholderText(QStringLiteral("Operator"));
  station_ = named<QLineEdit>("EditSearchStation", query);
  station_->setPlaceholderText(QStringLiteral("Station"));
  tableFile_ = named<QLineEdit>("EditSearchTable", query);
  tableFile_->setPlaceholderText(QStringLiteral("GO/NG table file"));
  grid->addWidget(serial_, 2, 1);
  grid->addWidget(operator_, 2, 2);
  grid->addWidget(station_, 3, 1);
  grid->addWidget(tableFile_, 3, 2);
  // The pickers are usable only while their box is ticked; currentSearch also reads them only
  // then.
  connect(TeThemeCheckBox3, &QCheckBox::toggled, this, [this](bool on) {
    DateTimePicker1->setEnabled(on);
    DateTimePicker2->setEnabled(on);
  });
  connect(TeThemeCheckBox4, &QCheckBox::toggled, this, [this](bool on) {
    DateTimePicker3->setEnabled(on);
    DateTimePicker4->setEnabled(on);
  });
  auto* actions = new QHBoxLayout;
  actions->addWidget(query, 1);
  auto* exportBox = named<QGroupBox>("GroupBoxExport", this);
  exportBox->setTitle(language_.GetText(kExportToText));
  auto* exportRow = new QHBoxLayout(exportBox);
  TeThemeRadioButton4 = named<QRadioButton>("TeThemeRadioButton4", exportBox);
  TeThemeRadioButton4->setText(QStringLiteral("Excel"));
  TeThemeRadioButton4->setChecked(true);
  TeThemeRadioButton3 = named<QRadioButton>("TeThemeRadioButton3", exportBox);
  TeThemeRadioButton3->setText(QStringLiteral("Txt"));
  csv_ = named<QRadioButton>("RadioButtonCsv", exportBox);
  csv_->setText(QStringLiteral("CSV"));
  TeThemeButton3 = named<QPushButton>("TeThemeButton3", exportBox);
  TeThemeButton3->setText(language_.GetText(kExportText));
  for (QWidget* w : std::initializer_list<QWidget*>{TeThemeRadioButton4, TeThemeRadioButton3, csv_, TeThemeButton3})
    exportRow->addWidget(w);
  actions->addWidget(exportBox);
  column->addLayout(actions);

  DBGrid1 = named<QTableView>("DBGrid1", this);
  model_ = new GoNgRecordsModel(this);
  DBGrid1->setModel(model_);
  // The grid is read-only; rows change only through Delete and Delete Table.
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->setDefaultSectionSize(20);
  column->addWidget(DBGrid1, 1);
  summary_ = named<QLabel>("LabelGoNgYield", this);
  column->addWidget(summary_);

  auto* buttons = new QHBoxLayout;
  TeThemeButton1 = named<QPushButton>("TeThemeButton1", this);
  TeThemeButton1->setText(language_.GetText(kSearchText));
  TeThemeButton2 = named<QPushButton>("TeThemeButton2", this);
  TeThemeButton2->setText(language_.GetText(kReportText));
  TeThemeButton4 = named<QPushButton>("TeThemeButton4", this);
  TeThemeButton4->setText(language_.GetText(kDeleteText));
  auto* close = named<QPushButton>("TeThemeButton5", this);
  close->setText(language_.GetText(kCloseText));
  buttons->addStretch(1);
  for (QPushButton* b : {TeThemeButton1, TeThemeButton2, TeThemeButton4, close}) buttons->addWidget(b);
  column->addLayout(buttons);

  connect(TeThemeButton6, &QPushButton::clicked, this, &TFormGoNGDatabase::Display);
  connect(TeThemeButton7, &QPushButton::clicked, this, &TFormGoNGDatabase::DeleteTable);
  connect(TeThemeButton1, &QPushButton::clicked, this, &TFormGoNGDatabase::Search);
  connect(TeThemeButton2, &QPushButton::clicked, this, &TFormGoNGDatabase::Report);
  // A double-click on a row runs the same Report as the button, for the whole shown source.
  connect(DBGrid1, &QTableView::doubleClicked, this, &TFormGoNGDatabase::Report);
  connect(TeThemeButton4, &QPushButton::clicked, this, &TFormGoNGDatabase::Delete);
  connect(TeThemeButton3, &QPushButton::clicked, this, &TFormGoNGDatabase::Export);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormGoNGDatabase::fillTableList() {
  // The list is cleared first so that a refill after Delete Table does not repeat names.
  TeThemeComboBox1->clear();
  QStringList names;
  QString error;
  // On failure, the error goes to the summary line, and whatever names were returned are still
  // listed.
  if (!store_.recorderNames(names, error)) summary_->setText(error);
  TeThemeComboBox1->addItems(names);
  const bool any = TeThemeComboBox1->count() > 0;
  QString refused;
  // This is re-read on each fill; `refused` becomes the tool tip of both delete buttons.
  mayDelete_ = store_.mayDelete(refused);
  // With no tables, Search and Display are greyed out, and so is Delete Table whatever the
  // permission.
  TeThemeButton1->setEnabled(any);
  TeThemeButton6->setEnabled(any);
  TeThemeButton7->setEnabled(any && mayDelete_);
  for (QPushButton* b : {TeThemeButton4, TeThemeButton7}) b->setToolTip(refused);
}

void TFormGoNGDatabase::enableSourceActions(bool on) {
  for (QPushButton* b : {TeThemeButton2, TeThemeButton3}) b->setEnabled(on);
  // Delete needs both a shown source and the store's permission.
  TeThemeButton4->setEnabled(on && mayDelete_);
}

QString TFormGoNGDatabase::selectedName() const { return TeThemeComboBox1->currentText(); }

qint64 TFormGoNGDatabase::shownCount() const { return model_->count(); }

GoNgSearch TFormGoNGDatabase::currentSearch() const {
  GoNgSearch search;
  // An unticked filter leaves the optional range unset; ticked ranges go in as picked, start
  // first.
  if (TeThemeCheckBox3->isChecked()) search.dates = std::pair{DateTimePicker1->date(), DateTimePicker2->date()};
  if (TeThemeCheckBox4->isChecked()) search.times = std::pair{DateTimePicker3->time(), DateTimePicker4->time()};
  // Text filters are trimmed; Delete treats empty strings as no filter.
  search.serial = serial_->text().trimmed();
  search.operatorName = operator_->text().trimmed();
  search.station = station_->text().trimmed();
  search.tableFile = tableFile_->text().trimmed();
  return search;
}

void TFormGoNGDatabase::showSource(const QString& name, const GoNgSearch& search) {
  // An empty name leaves the shown source and the grid untouched.
  if (name.isEmpty()) return;
  QString error;
  const bool shown = model_->show(store_, name, search, error);
  // On failure shownName_ is cleared, so Delete, Report and Export return at once, while
  // shownSearch_ still takes the new search.
  shownName_ = shown ? name : QString();
  shownSearch_ = search;
  // For example, a table "line1" with 42 rows gives "line1.db: 42 records"; on failure the line is
  // blanked.
  summary_->setText(shown ? QStringLiteral("%1: %2 records").arg(name + QStringLiteral(".db")).arg(model_->count()) : QString());
  enableSourceActions(shown);
  // The error is shown only after the buttons are greyed out; resizing the columns is skipped.
  if (!shown) return ShowMessage(this, error);
  DBGrid1->resizeColumnsToContents();
}

// An empty search asks for the whole table.
void TFormGoNGDatabase::Display() { showSource(selectedName(), {}); }

void TFormGoNGDatabase::Search() { showSource(selectedName(), currentSearch()); }

void TFormGoNGDatabase::Delete() {
  // Nothing is done without a shown source or when it has no rows.
  if (shownName_.isEmpty() || model_->count() == 0) return;
  const QString name = shownName_;
  // The question says "The rows found" when the shown search had any filter set and "Every row"
  // otherwise, then the table name and the row count. For example: "… The rows found of line1.db:
  // 42 records."
  const QString question = QStringLiteral("%1\n\n%2 of %3.db: %4 records.")
                               .arg(language_.GetText(kDeleteQuestionText),
                                    shownSearch_.dates || shownSearch_.times || !shownSearch_.serial.isEmpty() ||
                                            !shownSearch_.operatorName.isEmpty() || !shownSearch_.station.isEmpty() ||
                                            !shownSearch_.tableFile.isEmpty()
                                        ? QStringLiteral("The rows found")
                                        : QStringLiteral("Every row"),
                                    name)
                               .arg(model_->count());
  if (!AskYesNo(this, question)) return;
  int deleted = 0;
  QString error;
  // The rows deleted are those matching shownSearch_, the same rows the grid showed.
  if (!store_.deleteRecords(name, shownSearch_, deleted, error)) ShowMessage(this, error);
  // The drop-down is set back to the table, and the whole table is shown again, dropping the
  // search, whether or not the delete succeeded.
  TeThemeComboBox1->setCurrentText(name);
  showSource(name, {});
}

// The table shown, as Delete, Report and Export do; the drop-down's pick when none is shown.
void TFormGoNGDatabase::DeleteTable() {
  const QString name = shownName_.isEmpty() ? selectedName() : shownName_;
  if (name.isEmpty() || !AskYesNo(this, QStringLiteral("Delete Table ") + name + QStringLiteral(".db"))) return;
  // The grid lets go of the file first.
  model_->clear();
  // Cleared before the delete, so Report, Export and Delete do nothing afterwards even if
  // deleteTable fails.
  shownName_.clear();
  QString error;
  if (!store_.deleteTable(name, error)) ShowMessage(this, error);
  summary_->clear();
  // The refill drops the deleted name from the list and re-reads the delete permission.
  fillTableList();
  enableSourceActions(false);
}

void TFormGoNGDatabase::Report() {
  if (shownName_.isEmpty() || model_->count() == 0) return;
  ReportDocument document;
  QString error;
  {
    WorkProgress progress(this, QStringLiteral("Summing up %1.db...").arg(shownName_), 1000);
    const bool built = BuildGoNgReport(store_, shownName_, shownSearch_, document, error,
                                       [&](int stage, int stages) { return progress.at(qint64(stage) * 1000 / stages); });
    if (!built) return ShowMessage(this, error);
  }
  // A handler set with SetReportPreviewer takes the report instead of the print preview.
  if (previewer()) return previewer()(document);
  PreviewReport(this, document);
}

void TFormGoNGDatabase::Export() {
  if (shownName_.isEmpty() || model_->count() == 0) return;
  QString error;
  // The radio buttons choose the format: Excel, then CSV, else tab text.
  const bool excel = TeThemeRadioButton4->isChecked(), csv = csv_->isChecked();
  const QString path = ChooseFile(this, FileChoice::Save,
                                  excel ? QStringLiteral("Excel workbooks (*.xlsx)")
                                        : csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("Text(*.Txt)"));
  // An empty path means the file choice was cancelled.
  if (path.isEmpty()) return;
  // The cursor uses shownSearch_, so the export streams the same rows the grid shows.
  std::unique_ptr<GoNgCursor> cursor = store_.cursor(shownName_, shownSearch_, error);
  if (!cursor) return ShowMessage(this, error);
  GoNgExportRows rows(std::move(cursor));
  // The progress range is the shown row count, and rows.progress reports the rows read so far.
  WorkProgress progress(this, QStringLiteral("Exporting Data,Please Wait..."), model_->count());
  rows.progress = [&](qint64 read) { return progress.at(read); };
  if (excel) {
    // The workbook writer is given the path itself, not the QSaveFile used below.
    if (!WriteXlsx(rows, shownName_, path, error)) ShowMessage(this, error);
    return;
  }
  QSaveFile file(path);
  // QSaveFile replaces the target only on commit, which is reached only when opening and writing
  // succeed; otherwise an existing file is left as it was.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       (csv ? WriteCsv(rows, file, error) : WriteTabText(rows, file, error)) && file.commit();
  // The writer's error is preferred; when it is empty, the failure came from open or commit and
  // the file's own message is shown.
  if (!written) ShowMessage(this, error.isEmpty() ? file.errorString() : error);
}

}  // namespace veldar::ui
