// The GO/NG page and records viewer on the real widgets, against a simulated load on a
// pseudo-terminal: editing through the pickers, typing into the cell editors (the delay floor, the
// grid message of the short and pass columns), the fill dialog, column titles shown whole, *.gng
// files with the overwrite question, a damaged file refused and the file name marked once edited,
// a run shown from its first "No Pass" and recorded, and the viewer's search, report, export and
// deletes acting on the table shown.
#include "app/core/program_directory.h"
#include "app/gong/gong_table_file.h"
#include "app/ui/file_chooser.h"
#include "app/gong/gong_store_sqlite.h"
#include "app/ui/form_gong_database.h"
#include "app/ui/form_main.h"
#include "app/ui/gong_page.h"
#include "app/ui/message_box.h"
#include "app/ui/question_box.h"
#include "tests/app/ui/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QTimer>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace veldar;
using namespace veldar::ui;
using namespace veldar::testing;

namespace {

constexpr int kWait = 20000;

// Window grabs for looking at, when VELDAR_SHOT_DIR names a folder.
void Shot(QWidget* widget, const char* name) {
  const QString folder = qEnvironmentVariable("VELDAR_SHOT_DIR");
  if (!folder.isEmpty()) widget->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

}  // namespace

class GoNgPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    messages_.clear();
    SetMessageRecorder([this](const QString& text) { messages_ << text; });
    data_ = std::make_unique<DataDir>();
    load_ = simulatedLoad(data_->file("load-COM1"), "VL150");
    data_->mapPorts({{1, data_->file("load-COM1")}});
    window_ = startedWindow(*data_);
    QTRY_VERIFY_WITH_TIMEOUT(window_->findChild<QWidget*>("sbRunGoNg")->isEnabled(), kWait);
    window_->findChild<QTabWidget*>("TeThemePageControl")->setCurrentIndex(2);
  }
  void cleanup() {
    window_.reset();
    load_.reset();
    data_.reset();
    SetMessageRecorder({});
  }

  void tableIsEditedThroughPickersAndSavedAndOpenedWhole() {
    GoNgPage& page = window_->goNgBinding();
    QTableWidget* grid = window_->findChild<QTableWidget*>("TeThemeStringGridGoNg");
    for (int i = 0; i < 3; ++i) page.AppendLine();
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("CV"));
    QCOMPARE(grid->item(0, 8)->text(), QStringLiteral("NO"));
    QVERIFY(!(grid->item(0, 1)->flags() & Qt::ItemIsEditable));  // the mode comes from its picker only

    // The mode picker of row 2 writes "CC" into the cell and the list.
    grid->setCurrentCell(1, 1);
    emit grid->cellClicked(1, 1);
    auto* modePicker = window_->findChild<QComboBox*>("TeThemeComboBox1");
    QVERIFY(modePicker->isVisible());
    modePicker->setCurrentIndex(1);
    emit modePicker->activated(1);
    QVERIFY(!modePicker->isVisible());
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("CC"));
    QCOMPARE(window_->goNg().steps()[1].Mode, 2);

    // A delay typed below the normal view's floor becomes 0.5; letters never reach the cell.
    typeInto(grid, 2, 7, "0.2x");
    QCOMPARE(grid->item(2, 7)->text(), QStringLiteral("0.5"));
    QCOMPARE(window_->goNg().steps()[2].Delay, 0.5);
    typeInto(grid, 2, 5, "1a2.5");
    QCOMPARE(window_->goNg().steps()[2].UpperLimit, 12.5);
    // One beyond a day is refused: the step keeps its delay and the cell shows it again.
    typeInto(grid, 2, 7, "86401");
    QCOMPARE(grid->item(2, 7)->text(), QStringLiteral("0.5"));
    QCOMPARE(window_->goNg().steps()[2].Delay, 0.5);

    // A character typed into the short column shows the grid message and empties the cell.
    grid->item(0, 8)->setText(QStringLiteral("YES"));
    QVERIFY(window_->goNg().steps()[0].Short);
    grid->setCurrentCell(0, 8);
    QTest::keyClick(grid, Qt::Key_Y);
    QCOMPARE(messages_, QStringList{window_->language().GetText(46)});
    QCOMPARE(grid->item(0, 8)->text(), QString());
    QVERIFY(!window_->goNg().steps()[0].Short);
    messages_.clear();

    // Filling the delay column through the fill dialog: below 1 writes 1, other values as they are.
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 7, 1, 7), true);
    grid->item(0, 7)->setText(QStringLiteral("3"));
    fillThroughDialog(0.8);
    QCOMPARE(grid->item(0, 7)->text(), QStringLiteral("1"));
    QCOMPARE(grid->item(1, 7)->text(), QStringLiteral("1"));
    fillThroughDialog(2.5);
    QCOMPARE(window_->goNg().steps()[1].Delay, 2.5);
    QCOMPARE(window_->goNg().steps()[2].Delay, 0.5);
    grid->clearSelection();

    // Every column title shows whole.
    for (QTableWidget* view : {grid, window_->findChild<QTableWidget*>("AdvStringGrid1")})
      for (int c = 0; c < view->columnCount(); ++c)
        QVERIFY2(view->columnWidth(c) >= view->horizontalHeader()->fontMetrics().horizontalAdvance(view->horizontalHeaderItem(c)->text()),
                 qPrintable(view->horizontalHeaderItem(c)->text()));
    // Automatic names count far beyond two digits.
    QVERIFY(window_->findChild<QSpinBox*>("TeThemeSpinEdit1")->maximum() >= 999999);

    const QString path = data_->file("table");
    SetNextChosenFile(path);
    page.SaveTable();
    QFile saved(path + ".gng");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    QCOMPARE(bytes.size(), 109);

    // Saving over it asks first; No keeps the file as it was.
    page.AppendLine();
    SetNextChosenFile(path + ".gng");
    SetNextAnswer(false);
    page.SaveTable();
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    saved.close();

    // A damaged file is refused with a message and the table stays.
    QFile damaged(data_->file("damaged.gng"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes.chopped(3));
    damaged.close();
    SetNextChosenFile(damaged.fileName());
    page.OpenTable();
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(grid->rowCount(), 4);

    SetNextChosenFile(path + ".gng");
    page.OpenTable();
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("CC"));
    QCOMPARE(page.tableFileName(), QStringLiteral("table.gng"));
    typeInto(grid, 0, 2, "2");
    QCOMPARE(page.tableFileName(), QStringLiteral("table.gng*"));  // no longer the file's table
    SetNextChosenFile(path + ".gng");
    page.OpenTable();
    QCOMPARE(page.tableFileName(), QStringLiteral("table.gng"));
    Shot(window_.get(), "gong-table");

    // The maximized view shows the same list.
    page.Maximize(true);
    auto* maximized = window_->findChild<QTableWidget*>("AdvStringGrid1");
    QCOMPARE(page.visibleGrid(), maximized);
    QCOMPARE(maximized->rowCount(), 3);
    QCOMPARE(maximized->item(1, 1)->text(), QStringLiteral("CC"));
    Shot(window_.get(), "gong-table-maximized");
    page.Maximize(false);
  }

  // Closing the window with a cell being edited commits the typing while the table still exists.
  void closingWithAnOpenEditorKeepsNothingDangling() {
    GoNgPage& page = window_->goNgBinding();
    QTableWidget* grid = window_->findChild<QTableWidget*>("TeThemeStringGridGoNg");
    page.AppendLine();
    grid->setCurrentCell(0, 7);
    grid->editItem(grid->item(0, 7));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("2"));
    window_.reset();  // under the address sanitizer, a commit into the destroyed table fails here
  }

  void runShowsEachVerdictAndRecordsTheRun() {
    // CC 1 A read as current passes, CV 30 V from the 24 V supply fails, CW 24 W passes.
    const QVector<GoNgStep> steps = {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.5}, GoNgStep{1, 30, false, 1, 30.5, 29.5, 0.5},
                                     GoNgStep{4, 24, false, 4, 28, 20, 0.5}};
    const QString path = data_->file("psu.gng");
    QString error;
    QVERIFY(WriteGoNgTableFile(path, steps, error));
    GoNgPage& page = window_->goNgBinding();
    SetNextChosenFile(path);
    page.OpenTable();
    window_->findChild<QLineEdit*>("GoNgSerialEdit")->setText(QStringLiteral("PSU-0042"));
    window_->findChild<QLineEdit*>("GoNgOperatorEdit")->setText(QStringLiteral("ann"));
    window_->findChild<QPushButton*>("sbRunGoNg")->click();
    // The verdict reads "No Pass" in red until the steps say otherwise.
    auto* verdict = window_->findChild<QLabel*>("LabelGoNgVerdict");
    QCOMPARE(verdict->text(), window_->language().GetText(171));
    QVERIFY(verdict->styleSheet().contains(QStringLiteral("255,0,0")));
    QTRY_VERIFY_WITH_TIMEOUT(window_->findChild<QWidget*>("PanelGoNg")->isVisible(), kWait);
    QVERIFY(!window_->findChild<QWidget*>("TeThemePageControl")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window_->goNg().currentStep() == 2, kWait);
    Shot(window_.get(), "gong-run-in-progress");
    QTRY_VERIFY_WITH_TIMEOUT(!window_->goNg().busy(), kWait);

    QTableWidget* grid = window_->findChild<QTableWidget*>("TeThemeStringGridGoNg");
    const QString pass = window_->language().GetText(170), fail = window_->language().GetText(171);
    QCOMPARE(grid->item(0, 9)->text(), pass);
    QCOMPARE(grid->item(1, 9)->text(), fail);
    QCOMPARE(grid->item(2, 9)->text(), pass);
    QCOMPARE(grid->item(1, 0)->background().color(), QColor(255, 0, 0));
    QCOMPARE(window_->findChild<QLabel*>("LabelGoNgVerdict")->text(), fail);  // one failed step fails the run
    QVERIFY(window_->findChild<QWidget*>("TeThemePageControl")->isEnabled());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    Shot(window_.get(), "gong-run-verdict");

    QVector<GoNgRecord> records;
    QVERIFY(SearchGoNgRecords(GoNgRecordsFolder(ProgramDirectory()), QStringLiteral("GoNG"), {}, records, error));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[1].pass, QStringLiteral("No Pass"));
    QCOMPARE(records[0].trace.serial, QStringLiteral("PSU-0042"));
    QCOMPARE(records[0].trace.tableFile, QStringLiteral("psu.gng"));
  }

  // A load that falls silent in step 2: once the watchdog reports the link down the run ends there
  // as a link error, shown as such (no verdict on the unit) and recorded as such.
  void linkLostMidRunShowsALinkErrorNotAVerdict() {
    const QVector<GoNgStep> steps = {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.2}, GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 60},
                                     GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.2}};
    const QString path = data_->file("psu.gng");
    QString error;
    QVERIFY(WriteGoNgTableFile(path, steps, error));
    SetNextChosenFile(path);
    window_->goNgBinding().OpenTable();
    window_->findChild<QPushButton*>("sbRunGoNg")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window_->goNg().currentStep() == 1, kWait);
    load_->setAnswering(false);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->goNg().busy(), kWait);
    auto* verdict = window_->findChild<QLabel*>("LabelGoNgVerdict");
    QCOMPARE(verdict->text(), QStringLiteral("link error: retest the unit"));
    QVERIFY(!verdict->styleSheet().contains(QStringLiteral("255,0,0")));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    Shot(window_.get(), "gong-run-link-error");
    QVector<GoNgRecord> records;
    QVERIFY(SearchGoNgRecords(GoNgRecordsFolder(ProgramDirectory()), QStringLiteral("GoNG"), {}, records, error));
    QCOMPARE(records.size(), 3);
    for (const GoNgRecord& record : records) QVERIFY(record.linkError);
    load_->setAnswering(true);
  }

  void viewerSearchesReportsExportsAndDeletes() {
    const QString folder = GoNgRecordsFolder(ProgramDirectory());
    const QVector<GoNgStep> steps = {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.5}};
    QString error;
    for (int day = 10; day <= 12; ++day)
      QVERIFY(AppendGoNgRun(folder, QStringLiteral("Line"),
                            GoNgRunRecords(steps, {{1.0 + day / 1000.0, true}}, QDateTime(QDate(2026, 12, day), QTime(9, 0)),
                                           {QStringLiteral("SN%1").arg(day), {}, {}, {}, {}}),
                            error));
    QVERIFY(AppendGoNgRun(folder, QStringLiteral("Other"),
                          GoNgRunRecords(steps, {{1.0, true}}, QDateTime(QDate(2026, 12, 10), QTime(9, 0)), {}), error));
    SqliteGoNgStore store(folder);
    TFormGoNGDatabase viewer(window_.get(), store, window_->language());
    auto* report = viewer.findChild<QPushButton*>("TeThemeButton2");
    auto* tables = viewer.findChild<QComboBox*>("TeThemeComboBox1");
    tables->setCurrentText(QStringLiteral("Line"));
    QVERIFY(!report->isEnabled());
    viewer.Display();
    QCOMPARE(viewer.findChild<QTableView*>("DBGrid1")->model()->rowCount(), 3);
    QVERIFY(report->isEnabled());
    viewer.findChild<QCheckBox*>("TeThemeCheckBox3")->setChecked(true);
    viewer.findChild<QDateEdit*>("DateTimePicker1")->setDate(QDate(2026, 12, 11));
    viewer.findChild<QDateEdit*>("DateTimePicker2")->setDate(QDate(2026, 12, 12));
    viewer.Search();
    QCOMPARE(viewer.shownCount(), 2);
    viewer.show();
    Shot(&viewer, "gong-viewer");

    std::optional<ReportDocument> previewed;
    TFormGoNGDatabase::SetReportPreviewer([&](const ReportDocument& document) { previewed = document; });
    viewer.Report();
    TFormGoNGDatabase::SetReportPreviewer({});
    QVERIFY(previewed && previewed->title == QStringLiteral("Line.db GoNG DATA REPORT"));
    QVERIFY(previewed->images.contains(QStringLiteral("histogram1")));

    viewer.findChild<QRadioButton*>("TeThemeRadioButton3")->setChecked(true);  // Txt
    SetNextChosenFile(data_->file("two.txt"));
    viewer.Export();
    QFile text(data_->file("two.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll().count("\r\n"), 3);

    // Another table picked but not displayed: Delete still acts on the rows shown, and says so.
    tables->setCurrentText(QStringLiteral("Other"));
    SetNextAnswer(true);
    viewer.Delete();  // the two rows of the search
    QVERIFY2(LastQuestion().contains(QStringLiteral("Line.db: 2 records")), qPrintable(LastQuestion()));
    QCOMPARE(viewer.shownName(), QStringLiteral("Line"));
    QCOMPARE(viewer.shownCount(), 1);
    qint64 others = 0;
    QVERIFY(CountGoNgRecords(folder, QStringLiteral("Other"), {}, others, error));
    QCOMPARE(others, 1);
    // Delete Table too removes the table shown, and the other table stays to be displayed.
    SetNextAnswer(true);
    viewer.DeleteTable();
    QVERIFY2(LastQuestion().contains(QStringLiteral("Line.db")), qPrintable(LastQuestion()));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/Line.db")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/Other.db")));
    QCOMPARE(tables->currentText(), QStringLiteral("Other"));
    QVERIFY(viewer.findChild<QPushButton*>("TeThemeButton6")->isEnabled());
    QVERIFY(!viewer.findChild<QPushButton*>("TeThemeButton2")->isEnabled());
  }

 private:
  // Types `keys` into the cell's editor as a user does, and ends the edit with Return.
  void typeInto(QTableWidget* grid, int row, int column, const char* keys) {
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    if (!editor) editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromLatin1(keys));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();  // the delegate commits what Return confirmed in a queued call
  }
  // "Fill..." of the row menu, answered in its dialog with `value`.
  void fillThroughDialog(double value) {
    QTimer::singleShot(0, this, [value] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || dialog->objectName() != QLatin1String("TFormFixedSelect")) continue;
        dialog->findChild<QDoubleSpinBox*>("iAnalogOutputFixed")->setValue(value);
        dialog->findChild<QPushButton*>("TeThemeButtonOk")->click();
      }
    });
    window_->findChild<QAction*>(QStringLiteral("MenuGoNgFill"))->trigger();
  }

  std::unique_ptr<DataDir> data_;
  std::unique_ptr<loadsim::SimulatedPort> load_;
  std::unique_ptr<TFormMain> window_;
  QStringList messages_;
};

QTEST_MAIN(GoNgPageTest)
#include "gong_page_test.moc"
