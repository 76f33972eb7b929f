// Veldar: reads its data folders, shows the main window and connects to the load. The command line
// is described in app/ui/startup_options.h.
#include "app/core/interrupted_saves.h"
#include "app/core/language_ids.h"
#include "app/core/program_directory.h"
#include "app/core/program_files.h"
#include "app/sequencers/parameter_file.h"
#include "app/ui/file_argument.h"
#include "app/ui/form_main.h"
#include "app/ui/message_box.h"
#include "app/ui/running_instance.h"
#include "app/ui/startup_options.h"
#include "app/ui/theme.h"
#include "link/serial/port_map.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// Opens a file named on the command line or handed over by a later start, and says so.
void OpenFile(veldar::ui::TFormMain& window, const QString& path) {
  // Only success is printed; stdout is flushed either way, so the line appears at once even when
  // the output is piped.
  if (veldar::ui::OpenFileArgument(window, path)) std::printf("veldar: opened %s\n", qPrintable(path));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("Veldar"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VELDAR_VERSION));
  veldar::ui::StartupOptions options;
  // A non-empty result means the command line was answered without any window, and the program
  // ends with that code before QApplication exists.
  if (const std::optional<int> exitCode = options.AnswerWithoutDisplay(argc, argv)) return *exitCode;

  QApplication app(argc, argv);
  options.Process(app);
  const QString dataDirectory = veldar::ProgramDirectory();
  // When an instance already running on the same data folder accepts this start (with its file, if
  // any), this process exits with 0 and opens no window.
  if (veldar::ui::RunningInstance::HandOver(dataDirectory, options.file())) {
    std::printf("veldar: handed %s to the Veldar already running on %s\n",
                qPrintable(options.file().isEmpty() ? QStringLiteral("the start") : options.file()),
                qPrintable(dataDirectory));
    return 0;
  }
  // The link library keeps its own port map: it finds Ports.map through the environment.
  qputenv("VELDAR_DATA_DIR", QFile::encodeName(dataDirectory));
  veldar::ui::ApplyInstrumentTheme(app);

  QString error;
  // Nothing in the folder is read before it is prepared. On failure the error is both printed and
  // shown, and the exit code is 1.
  if (!veldar::PrepareProgramDirectory(error)) {
    std::fprintf(stderr, "veldar: %s\n", qPrintable(error));
    veldar::ui::ShowMessage(nullptr, error, QMessageBox::Critical);
    return 1;
  }
  // These clean-ups run before the program files are loaded, so leftovers in the folder are gone
  // first.
  loadlink::PortMap(QFile::encodeName(dataDirectory).toStdString()).RemoveStrayFiles();
  veldar::RemoveInterruptedSaves(dataDirectory, {QStringLiteral("Config.dat"), QString::fromLatin1(veldar::kAllParamFileName)});
  veldar::ProgramFiles files;
  if (!veldar::LoadProgramFiles(dataDirectory, veldar::SystemDefaultLanguage(), files, error)) {
    std::fprintf(stderr, "veldar: %s\n", qPrintable(error));
    veldar::ui::ShowMessage(nullptr, error, QMessageBox::Critical);
    return 1;
  }
  app.setWindowIcon(QIcon(files.iconPath));
  // files is moved into the window and is not used after this line.
  veldar::ui::TFormMain window(std::move(files));
  window.resize(1560, 960);
  window.show();

  veldar::ui::RunningInstance instance(dataDirectory);
  // A later start's hand-over brings this window to the front; a non-empty path is also opened,
  // and an empty one only raises the window.
  instance.received = [&window](const QString& path) {
    window.showNormal();
    window.raise();
    window.activateWindow();
    if (!path.isEmpty()) OpenFile(window, path);
  };
  // Failing to listen is not fatal: this instance keeps running.
  if (!instance.Listen()) std::fprintf(stderr, "veldar: later starts cannot hand their files to this one\n");
  if (const QString path = options.file(); !path.isEmpty()) {
    // A zero timer defers the opening until the event loop runs, after the window has been shown.
    QTimer::singleShot(0, &window, [&window, path] { OpenFile(window, path); });
  }

  // For unattended runs, after the given milliseconds an optional screenshot is saved and the
  // window is closed; closing the last window ends app.exec().
  if (const std::optional<int> quitAfter = options.quitAfterMs()) {
    const QString file = options.screenshot();
    QTimer::singleShot(*quitAfter, &window, [&window, file] {
      // A message box still open (no port, say) would keep an unattended run waiting.
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
      if (!file.isEmpty()) {
        // Each plot is redrawn first, so the grab shows its current data.
        for (QCustomPlot* plot : window.findChildren<QCustomPlot*>()) plot->replot();
        if (window.grab().save(file)) std::printf("veldar: screenshot saved to %s\n", qPrintable(file));
      }
      window.close();
    });
  }
  return app.exec();
}
