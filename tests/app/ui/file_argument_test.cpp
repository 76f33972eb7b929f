// A file named on the command line or handed over by a second start: a plot file opens in the
// large chart its first column names, with its points added; a GO/NG table into the GO/NG table; a
// parameter file as the Open button loads it; anything else is reported and opens nothing.
#include "app/core/plot_data_file.h"
#include "app/gong/gong_table_file.h"
#include "app/sequencers/parameter_file.h"
#include "app/ui/envelope_graph.h"
#include "app/ui/file_argument.h"
#include "app/ui/form_large_chart.h"
#include "app/ui/main_plots.h"
#include "app/ui/gong_page.h"
#include "app/ui/message_box.h"
#include "app/ui/running_instance.h"
#include "app/ui/trend_plot.h"
#include "tests/app/ui/window_fixture.h"

#include <qcustomplot.h>

#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <future>

using namespace veldar;
using namespace veldar::testing;

// A QtTest object: init and cleanup run around each private slot, so every test starts with a
// fresh data folder, a new main window and an empty message list.
class FileArgumentTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Messages meant for a box are collected in messages_ instead, so a test can count and read
    // them. The recorder is set before the window opens.
    ui::SetMessageRecorder([this](const QString& text) { messages_ << text; });
    data_ = std::make_unique<DataDir>();
    window_ = openMainWindow(*data_);
  }
  void cleanup() {
    // The window goes before the recorder is cleared, so anything reported while it closes still
    // lands in messages_.
    window_.reset();
    ui::SetMessageRecorder(nullptr);
    messages_.clear();
  }

  void plotFileOpensInTheChartOfItsFirstCurve() {
    ui::MainPlots& plots = window_->plots();
    // Both large charts are tried in turn. Each time the file names that chart's channels, so its
    // first curve decides which chart opens.
    for (ui::LargeChart* chart : {static_cast<ui::LargeChart*>(&plots.currentChart()),
                                  static_cast<ui::LargeChart*>(&plots.voltageChart())}) {
      std::vector<PlotChannel> channels;
      for (int i = 0; i < chart->trend().channelCount(); ++i) {
        // Each channel gets the points (1.0, 2.5) and (2.0, 3.5), which gives the count of 2 and
        // the second value of 3.5 checked below.
        channels.push_back({chart->trend().channel(i)->name(), {{1.0, 2.5}, {2.0, 3.5}}});
      }
      // One path serves both rounds; the second save overwrites the first file.
      const QString path = data_->file(QStringLiteral("curves.plt"));
      QString error;
      QVERIFY2(SavePlotFile(path, channels, error), qPrintable(error));
      ui::OpenFileArgument(*window_, path);
      QVERIFY(chart->isVisible());
      QCOMPARE(chart->trend().channel(0)->dataCount(), 2);
      QCOMPARE(chart->trend().channel(0)->data()->at(1)->value, 3.5);
      // Hidden again, so the next round starts with no chart shown.
      chart->hide();
    }
    QVERIFY(messages_.isEmpty());
  }

  void goNgTableOpensIntoTheGoNgTableAndItsPage() {
    // The two steps differ in every field, so the whole comparison below shows each field came
    // through.
    const QVector<GoNgStep> steps = {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 1}, GoNgStep{1, 12, true, 1, 12.5, 11.5, 2}};
    const QString path = data_->file(QStringLiteral("psu.gng"));
    QString error;
    QVERIFY2(WriteGoNgTableFile(path, steps, error), qPrintable(error));
    QVERIFY(ui::OpenFileArgument(*window_, path));
    QCOMPARE(window_->goNg().steps(), steps);
    QTableWidget* grid = window_->goNgBinding().visibleGrid();
    // The grid may hold more rows than there are steps, so only a lower bound is checked.
    QVERIFY(grid->rowCount() >= 2);
    auto* pages = window_->findChild<QTabWidget*>(QStringLiteral("TeThemePageControl"));
    // The page shown in the tab widget is the one holding the GO/NG grid.
    QVERIFY(pages->currentWidget()->isAncestorOf(grid));
    QVERIFY(messages_.isEmpty());
  }

  void parameterFileLoadsAsTheOpenButtonDoes() {
    ParameterFileContents contents;
    // A default step sits between two set ones and must survive the round trip, since the whole
    // list is compared.
    contents.goNgSteps = {GoNgStep{3, 10, false, 1, 5, 4, 1}, GoNgStep{}, GoNgStep{4, 20, false, 4, 21, 19, 1}};
    const QString path = data_->file(QStringLiteral("bench.Par"));
    QString error;
    QVERIFY2(SaveParamFile(path, contents, error), qPrintable(error));
    QVERIFY(ui::OpenFileArgument(*window_, path));
    QCOMPARE(window_->goNg().steps(), contents.goNgSteps);
    QVERIFY(messages_.isEmpty());
  }

  void otherFilesAreReportedAndOpenNothing() {
    const QString broken = data_->file(QStringLiteral("steps.gng"));
    // An empty file with the GO/NG extension is taken as a table but cannot be read, so it is
    // refused.
    QFile(broken).open(QIODevice::WriteOnly);
    const QString text = data_->file(QStringLiteral("notes.txt"));
    QFile(text).open(QIODevice::WriteOnly);
    QVERIFY(!ui::OpenFileArgument(*window_, broken));
    QVERIFY(!ui::OpenFileArgument(*window_, text));
    QVERIFY(!ui::OpenFileArgument(*window_, data_->file(QStringLiteral("missing.plt"))));
    // There is one message per refused file, in opening order: index 1 is the text file and index
    // 2 the missing plot file.
    QCOMPARE(messages_.size(), 3);
    QVERIFY(messages_[1].contains(QStringLiteral("notes.txt")));
    QVERIFY(messages_[2].contains(QStringLiteral("no such file")));
    QVERIFY(window_->goNg().steps().isEmpty());
    QVERIFY(!window_->plots().voltageChart().isVisible());
    QVERIFY(!window_->plots().currentChart().isVisible());
  }

  // A second start hands its file to the running one through the local socket of the data folder;
  // a socket left by a crashed program answers nobody and is replaced.
  void aSecondStartHandsItsFileToTheRunningOne() {
    const QString socket = ui::RunningInstance::SocketPath(data_->path());
    // A plain file at the socket path plays one left behind. HandOver reaches nobody and returns
    // false.
    QFile(socket).open(QIODevice::WriteOnly);  // left behind
    QVERIFY(!ui::RunningInstance::HandOver(data_->path(), QStringLiteral("/nowhere.gng")));
    ui::RunningInstance running(data_->path());
    QStringList received;
    running.received = [&received](const QString& file) { received << file; };
    QVERIFY(running.Listen());
    // A different folder gives a different socket, so instances in separate data folders do not
    // meet.
    QVERIFY(ui::RunningInstance::SocketPath(QDir(data_->path()).filePath(QStringLiteral("other"))) != socket);
    // An empty name is handed over too and arrives as an empty string.
    for (const QString& file : {QStringLiteral("/data/a b.gng"), QString()}) {
      // HandOver blocks, so it runs on another thread. That leaves the main thread free for
      // QTRY_COMPARE to process events and let the listener receive.
      std::future<bool> handed = std::async(std::launch::async, [this, file] {
        return ui::RunningInstance::HandOver(data_->path(), file);
      });
      // The count is cumulative: 1 after the first file and 2 after the empty one.
      QTRY_COMPARE(received.size(), file.isEmpty() ? 2 : 1);
      QVERIFY(handed.get());
    }
    QCOMPARE(received, (QStringList{QStringLiteral("/data/a b.gng"), QString()}));
  }

 private:
  QStringList messages_;
  std::unique_ptr<DataDir> data_;
  std::unique_ptr<ui::TFormMain> window_;
};

// QTEST_MAIN creates the application and runs every private slot.
QTEST_MAIN(FileArgumentTest)
#include "file_argument_test.moc"
