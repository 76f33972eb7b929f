// Veldar: reads its data directory, shows the main window and connects to the load.
//   --data-dir DIR        the data directory (default: $VELDAR_DATA_DIR, else the executable's folder
//                         when writable, else $XDG_DATA_HOME/veldar, filled from the installed data)
//   --screenshot FILE     save a picture of the main window ...
//   --quit-after MS       ... this long after start, then close
#include "app/core/language_ids.h"
#include "app/core/program_directory.h"
#include "app/core/program_files.h"
#include "app/ui/form_main.h"
#include "app/ui/file_argument.h"
#include "app/ui/message_box.h"
#include "app/ui/theme.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veldar"));
  QApplication::setApplicationVersion(QStringLiteral(VELDAR_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Controls programmable DC electronic loads and runs automatic tests on them.\n"
                     "Data folder: %1\n(--data-dir, else $VELDAR_DATA_DIR, else the program's folder when writable, "
                     "else %2, filled from %3)")
          .arg(veldar::ProgramDirectory(), veldar::UserDataDirectory(), veldar::InstalledDataDirectory()));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data directory."), QStringLiteral("DIR"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the main window."),
                                      QStringLiteral("FILE"));
  const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Close after this many ms."),
                                     QStringLiteral("MS"), QStringLiteral("6000"));
  parser.addOptions({dataDir, screenshot, quitAfter});
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A plot file (.plt) to open in its large chart."),
                               QStringLiteral("[file]"));
  parser.process(app);

  if (parser.isSet(dataDir)) veldar::SetProgramDirectory(parser.value(dataDir));
  // The link library keeps its own port map: it finds Ports.map through the environment.
  qputenv("VELDAR_DATA_DIR", QFile::encodeName(veldar::ProgramDirectory()));
  veldar::ui::ApplyInstrumentTheme(app);

  QString error;
  if (!veldar::PrepareProgramDirectory(error)) {
    std::fprintf(stderr, "veldar: %s\n", qPrintable(error));
    veldar::ui::ShowMessage(nullptr, error, QMessageBox::Critical);
    return 1;
  }
  veldar::ProgramFiles files;
  if (!veldar::LoadProgramFiles(veldar::ProgramDirectory(), veldar::SystemDefaultLanguage(), files, error)) {
    std::fprintf(stderr, "veldar: %s\n", qPrintable(error));
    veldar::ui::ShowMessage(nullptr, error, QMessageBox::Critical);
    return 1;
  }
  app.setWindowIcon(QIcon(files.iconPath));
  veldar::ui::TFormMain window(std::move(files));
  window.resize(1560, 960);
  window.show();
  if (!parser.positionalArguments().isEmpty()) {
    const QString path = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    QTimer::singleShot(0, &window, [&window, path] { veldar::ui::OpenFileArgument(window, path); });
  }

  if (parser.isSet(screenshot) || parser.isSet(quitAfter)) {
    const QString file = parser.value(screenshot);
    QTimer::singleShot(parser.value(quitAfter).toInt(), &window, [&window, file] {
      if (!file.isEmpty()) {
        for (QCustomPlot* plot : window.findChildren<QCustomPlot*>()) plot->replot();
        if (window.grab().save(file)) std::printf("veldar: screenshot saved to %s\n", qPrintable(file));
      }
      window.close();
    });
  }
  return app.exec();
}
