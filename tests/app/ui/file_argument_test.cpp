// A file named on the command line: a plot file opens in the large chart its first column names,
// with its points added; anything else is reported and opens nothing.
#include "app/core/plot_data_file.h"
#include "app/ui/envelope_graph.h"
#include "app/ui/file_argument.h"
#include "app/ui/form_large_chart.h"
#include "app/ui/main_plots.h"
#include "app/ui/message_box.h"
#include "app/ui/trend_plot.h"
#include "tests/app/ui/window_fixture.h"

#include <qcustomplot.h>

#include <QTest>

using namespace veldar;
using namespace veldar::testing;

class FileArgumentTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    ui::SetMessageRecorder([this](const QString& text) { messages_ << text; });
    data_ = std::make_unique<DataDir>();
    window_ = openMainWindow(*data_);
  }
  void cleanup() {
    window_.reset();
    ui::SetMessageRecorder(nullptr);
    messages_.clear();
  }

  void plotFileOpensInTheChartOfItsFirstCurve() {
    ui::MainPlots& plots = window_->plots();
    for (ui::LargeChart* chart : {static_cast<ui::LargeChart*>(&plots.currentChart()),
                                  static_cast<ui::LargeChart*>(&plots.voltageChart())}) {
      std::vector<PlotChannel> channels;
      for (int i = 0; i < chart->trend().channelCount(); ++i) {
        channels.push_back({chart->trend().channel(i)->name(), {{1.0, 2.5}, {2.0, 3.5}}});
      }
      const QString path = data_->file(QStringLiteral("curves.plt"));
      QString error;
      QVERIFY2(SavePlotFile(path, channels, error), qPrintable(error));
      ui::OpenFileArgument(*window_, path);
      QVERIFY(chart->isVisible());
      QCOMPARE(chart->trend().channel(0)->dataCount(), 2);
      QCOMPARE(chart->trend().channel(0)->data()->at(1)->value, 3.5);
      chart->hide();
    }
    QVERIFY(messages_.isEmpty());
  }

  void otherFilesAreReportedAndOpenNothing() {
    const QString table = data_->file(QStringLiteral("steps.gng"));
    QFile(table).open(QIODevice::WriteOnly);
    ui::OpenFileArgument(*window_, table);
    ui::OpenFileArgument(*window_, data_->file(QStringLiteral("missing.plt")));
    QCOMPARE(messages_.size(), 2);
    QVERIFY(messages_[0].contains(QStringLiteral("steps.gng")));
    QVERIFY(messages_[1].contains(QStringLiteral("no such file")));
    QVERIFY(!window_->plots().voltageChart().isVisible());
    QVERIFY(!window_->plots().currentChart().isVisible());
  }

 private:
  QStringList messages_;
  std::unique_ptr<DataDir> data_;
  std::unique_ptr<ui::TFormMain> window_;
};

QTEST_MAIN(FileArgumentTest)
#include "file_argument_test.moc"
