#include "app/ui/form_gong_database.h"

#include "app/core/load_source.h"
#include "app/gong/gong_statistics.h"
#include "app/records/recorder_name.h"
#include "app/reports/gong_report.h"
#include "app/ui/export_table_model.h"
#include "app/ui/file_chooser.h"
#include "app/ui/message_box.h"
#include "app/ui/question_box.h"
#include "app/ui/report_preview.h"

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

constexpr int kCaptionText = 221, kNameText = 180, kDisplayText = 247, kDeleteTableText = 248, kQueryText = 179,
              kDateText = 181, kTimeText = 182, kSearchText = 183, kReportText = 184, kDeleteText = 185,
              kCloseText = 186, kExportToText = 187, kExportText = 191, kDeleteQuestionText = 223;

std::function<void(const ReportDocument&)>& previewer() {
  static std::function<void(const ReportDocument&)> handler;
  return handler;
}

template <typename W>
W* named(const char* name, QWidget* parent) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QString Percent(int part, int whole) {
  return whole > 0 ? QStringLiteral("%1/%2 (%3 %)").arg(part).arg(whole).arg(100.0 * part / whole, 0, 'f', 1)
                   : QStringLiteral("–");
}

}  // namespace

void TFormGoNGDatabase::SetReportPreviewer(std::function<void(const ReportDocument&)> handler) {
  previewer() = std::move(handler);
}

TFormGoNGDatabase::TFormGoNGDatabase(QWidget* parent, QString folder, const TLoadSource& language)
    : QDialog(parent), folder_(std::move(folder)), language_(language) {
  setObjectName(QStringLiteral("TFormGoNGDatabase"));
  setWindowTitle(language_.GetText(kCaptionText));
  build();
  fillTableList();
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
  DateTimePicker4->setTime(QTime(23, 59, 59));
  grid->addWidget(TeThemeCheckBox3, 0, 0);
  grid->addWidget(DateTimePicker1, 0, 1);
  grid->addWidget(DateTimePicker2, 0, 2);
  grid->addWidget(TeThemeCheckBox4, 1, 0);
  grid->addWidget(DateTimePicker3, 1, 1);
  grid->addWidget(DateTimePicker4, 1, 2);
  serial_ = named<QLineEdit>("EditSearchSerial", query);
  serial_->setPlaceholderText(QStringLiteral("Serial number"));
  grid->addWidget(serial_, 2, 1, 1, 2);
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
  model_ = new ExportTableModel(this);
  DBGrid1->setModel(model_);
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
  connect(DBGrid1, &QTableView::doubleClicked, this, &TFormGoNGDatabase::Report);
  connect(TeThemeButton4, &QPushButton::clicked, this, &TFormGoNGDatabase::Delete);
  connect(TeThemeButton3, &QPushButton::clicked, this, &TFormGoNGDatabase::Export);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormGoNGDatabase::fillTableList() {
  TeThemeComboBox1->clear();
  TeThemeComboBox1->addItems(ListRecorderNames(folder_));
  const bool any = TeThemeComboBox1->count() > 0;
  TeThemeButton1->setEnabled(any);
  TeThemeButton6->setEnabled(any);
  TeThemeButton7->setEnabled(any);
}

void TFormGoNGDatabase::enableSourceActions(bool on) {
  for (QPushButton* b : {TeThemeButton2, TeThemeButton3, TeThemeButton4}) b->setEnabled(on);
}

QString TFormGoNGDatabase::selectedName() const { return TeThemeComboBox1->currentText(); }

GoNgSearch TFormGoNGDatabase::currentSearch() const {
  GoNgSearch search;
  if (TeThemeCheckBox3->isChecked()) search.dates = std::pair{DateTimePicker1->date(), DateTimePicker2->date()};
  if (TeThemeCheckBox4->isChecked()) search.times = std::pair{DateTimePicker3->time(), DateTimePicker4->time()};
  search.serial = serial_->text().trimmed();
  return search;
}

void TFormGoNGDatabase::showRecords(QVector<GoNgRecord> records) {
  records_ = std::move(records);
  model_->setTable(GoNgExportTable(records_));
  DBGrid1->resizeColumnsToContents();
  const GoNgYield yield = YieldOf(SplitGoNgRuns(records_));
  summary_->setText(QStringLiteral("%1 records, %2 runs passed %3; units %4: first-pass yield %5, final yield %6")
                        .arg(records_.size())
                        .arg(yield.runs)
                        .arg(Percent(yield.passedRuns, yield.runs))
                        .arg(yield.units)
                        .arg(Percent(yield.firstPassUnits, yield.units), Percent(yield.finalPassUnits, yield.units)));
  enableSourceActions(true);
}

void TFormGoNGDatabase::Display() {
  if (selectedName().isEmpty()) return;
  QVector<GoNgRecord> records;
  QString error;
  if (!SearchGoNgRecords(folder_, selectedName(), {}, records, error)) return ShowMessage(this, error);
  shownSearch_ = {};
  showRecords(std::move(records));
}

void TFormGoNGDatabase::Search() {
  if (selectedName().isEmpty()) return;
  QVector<GoNgRecord> records;
  QString error;
  const GoNgSearch search = currentSearch();
  if (!SearchGoNgRecords(folder_, selectedName(), search, records, error)) return ShowMessage(this, error);
  shownSearch_ = search;
  showRecords(std::move(records));
}

void TFormGoNGDatabase::Delete() {
  if (selectedName().isEmpty() || records_.isEmpty()) return;
  if (!AskYesNo(this, language_.GetText(kDeleteQuestionText))) return;
  int deleted = 0;
  QString error;
  if (!DeleteGoNgRecords(folder_, selectedName(), shownSearch_, deleted, error)) return ShowMessage(this, error);
  Display();
}

void TFormGoNGDatabase::DeleteTable() {
  const QString name = selectedName();
  if (name.isEmpty() || !AskYesNo(this, QStringLiteral("Delete Table ") + name + QStringLiteral(".db"))) return;
  QString error;
  if (!DeleteGoNgTable(folder_, name, error)) ShowMessage(this, error);
  records_.clear();
  model_->setTable({});
  summary_->clear();
  fillTableList();
  enableSourceActions(false);
}

ReportDocument TFormGoNGDatabase::report() const { return GoNgReport(selectedName() + QStringLiteral(".db"), records_); }

void TFormGoNGDatabase::Report() {
  if (records_.isEmpty()) return;
  const ReportDocument document = report();
  if (previewer()) return previewer()(document);
  PreviewReport(this, document);
}

void TFormGoNGDatabase::Export() {
  if (records_.isEmpty()) return;
  const ExportTable table = GoNgExportTable(records_);
  QString error;
  if (TeThemeRadioButton4->isChecked()) {
    const QString path = ChooseFile(this, FileChoice::Save, QStringLiteral("Excel workbooks (*.xlsx)"));
    if (!path.isEmpty() && !WriteXlsx(table, selectedName(), path, error)) ShowMessage(this, error);
    return;
  }
  const bool csv = csv_->isChecked();
  const QString path = ChooseFile(this, FileChoice::Save, csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("Text(*.Txt)"));
  if (path.isEmpty()) return;
  QSaveFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       (csv ? WriteCsv(table, file, error) : WriteTabText(table, file, error)) && file.commit();
  if (!written) ShowMessage(this, error.isEmpty() ? file.errorString() : error);
}

}  // namespace veldar::ui
