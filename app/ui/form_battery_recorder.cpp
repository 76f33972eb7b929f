#include "app/ui/form_battery_recorder.h"

#include "app/records/recorder_name.h"
#include "app/ui/battery_report.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_battery.h"
#include "app/ui/message_box.h"
#include "app/ui/question_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace veldar::ui {

TFormBatteryRecorder::TFormBatteryRecorder(const TLoadSource& language, QString recordsFolder, QWidget* parent)
    : QDialog(parent), recordsFolder_(std::move(recordsFolder)) {
  setObjectName(QStringLiteral("TFormBatteryRecorder"));
  setWindowTitle(LanguageText(language, 207, "View Battery Recorder"));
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

  grid_ = Named(new QTableView(this), "DBGrid1");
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
  connect(grid_, &QTableView::doubleClicked, this, [this] { ReportClick(); });
  fillTableList();
  resize(860, 560);
}

TFormBatteryRecorder::~TFormBatteryRecorder() {
  grid_->setModel(nullptr);
  tableModel_.reset();
  queryModel_.reset();
}

void TFormBatteryRecorder::fillTableList() {
  tables_->clear();
  tables_->addItems(ListRecorderNames(recordsFolder_));
  tables_->setMaxVisibleItems(tables_->count() < 5 ? std::max(1, tables_->count()) : 4);
  search_->setEnabled(tables_->count() > 0);
  display_->setEnabled(tables_->count() > 0);
  setSourceButtons(false);
}

void TFormBatteryRecorder::setSourceButtons(bool enabled) {
  report_->setEnabled(enabled);
  export_->setEnabled(enabled);
  delete_->setEnabled(enabled);
}

bool TFormBatteryRecorder::openSelected() {
  const QString name = tables_->currentText();
  QString error;
  if (name.isEmpty() || !CheckRecorderName(name, error)) return false;
  if (openName_ == name && database_.isOpen()) return true;
  grid_->setModel(nullptr);
  tableModel_.reset();
  queryModel_.reset();
  openName_.clear();
  if (!database_.Open(RecordsFilePath(recordsFolder_, name), error) || !CreateBatteryTables(database_.db(), error)) {
    ShowMessage(this, error);
    return false;
  }
  openName_ = name;
  return true;
}

RecordsFilter TFormBatteryRecorder::filter() const {
  return {byDate_->isChecked(), fromDate_->date(), toDate_->date(), byTime_->isChecked(), fromTime_->time(), toTime_->time()};
}

void TFormBatteryRecorder::DisplayClick() {
  if (!openSelected()) return;
  grid_->setModel(nullptr);
  queryModel_.reset();
  tableModel_ = std::make_unique<QSqlTableModel>(nullptr, database_.db());
  tableModel_->setTable(QString::fromLatin1(kBatterySamplesTable));
  // Each edited cell is written at once, to the row of its key only.
  tableModel_->setEditStrategy(QSqlTableModel::OnFieldChange);
  tableModel_->select();
  while (tableModel_->canFetchMore()) tableModel_->fetchMore();
  grid_->setModel(tableModel_.get());
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  wholeTable_ = true;
  setSourceButtons(true);
}

void TFormBatteryRecorder::SearchClick() {
  if (!openSelected()) return;
  grid_->setModel(nullptr);
  tableModel_.reset();
  QSqlQuery query(database_.db());
  query.prepare(QStringLiteral("select * from ") + QuoteIdentifier(QString::fromLatin1(kBatterySamplesTable)) +
                FilterClause(filter(), false) + QStringLiteral(" order by \"Key\""));
  BindFilter(query, filter(), false);
  query.exec();
  queryModel_ = std::make_unique<QSqlQueryModel>();
  queryModel_->setQuery(std::move(query));
  while (queryModel_->canFetchMore()) queryModel_->fetchMore();
  grid_->setModel(queryModel_.get());
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  wholeTable_ = false;
  setSourceButtons(true);
}

QVector<BatteryRecordRow> TFormBatteryRecorder::shownRows() {
  if (!openSelected()) return {};
  QString error;
  const RecordsFilter source = wholeTable_ ? RecordsFilter{} : filter();
  return ReadBatteryRecords(database_.db(), source, error).value_or(QVector<BatteryRecordRow>{});
}

void TFormBatteryRecorder::DeleteClick() {
  if (!openSelected()) return;
  QString error;
  if (DeleteBatteryRecords(database_.db(), wholeTable_ ? RecordsFilter{} : filter(), error) < 0) {
    ShowMessage(this, error);
    return;
  }
  SearchClick();  // the emptied query source
}

void TFormBatteryRecorder::DeleteTableClick() {
  const QString name = tables_->currentText();
  QString error;
  if (name.isEmpty() || !CheckRecorderName(name, error)) return;
  if (!AskYesNo(this, QStringLiteral("Delete the records table %1?").arg(name))) return;
  grid_->setModel(nullptr);
  tableModel_.reset();
  queryModel_.reset();
  database_.Close();
  openName_.clear();
  const QString path = RecordsFilePath(recordsFolder_, name);
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(path + suffix);
  fillTableList();
}

void TFormBatteryRecorder::ReportClick() {
  if (!report_->isEnabled()) return;
  const QVector<BatteryRecordRow> rows = shownRows();
  if (rows.isEmpty()) return;
  const QString path = ChooseFile(this, FileChoice::Save, QStringLiteral("PDF files (*.pdf)"));
  if (path.isEmpty()) return;
  QString error;
  std::optional<BatteryRunInfo> run;
  for (const BatteryRunInfo& info : ReadBatteryRuns(database_.db(), error))
    if (info.run == rows.back().run) run = info;
  if (!WriteReportPdf(BatteryReport(openName_, rows, run), path, error)) ShowMessage(this, error);
}

void TFormBatteryRecorder::ExportClick() {
  const QVector<BatteryRecordRow> rows = shownRows();
  if (rows.isEmpty()) return;
  const bool workbook = excel_->isChecked();
  const QString path = ChooseFile(this, FileChoice::Save,
                                  workbook ? QStringLiteral("Excel workbooks (*.xlsx)") : QStringLiteral("Text files (*.txt)"));
  if (path.isEmpty()) return;
  const ExportTable table = BatteryExportTable(rows);
  QString error;
  bool written = false;
  if (workbook) {
    written = WriteXlsx(table, openName_, path, error);
  } else {
    QSaveFile file(path);
    written = file.open(QIODevice::WriteOnly) && WriteTabText(table, file, error) && file.commit();
    if (!written && error.isEmpty()) error = file.errorString();
  }
  if (!written) ShowMessage(this, error);
}

}  // namespace veldar::ui
