/*
 * Parses the command line twice: once without an application object, to answer --help and
 * --version before a display is needed, and once from the GUI application's arguments. --data-dir
 * is applied before the help text is built, so the help names the folder it chose.
 */
#include "app/ui/startup_options.h"

#include "app/core/program_directory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace veldar::ui {

// parser_ is declared before the option members, so it already exists when help_ and version_ are
// taken from it.
StartupOptions::StartupOptions()
    : help_(parser_.addHelpOption()),
      version_(parser_.addVersionOption()),
      dataDir_(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR")),
      screenshot_(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the main window."),
                  QStringLiteral("FILE")),
      quitAfter_(QStringLiteral("quit-after"), QStringLiteral("Close after this many ms."), QStringLiteral("MS"),
                 QStringLiteral("6000")) {
  parser_.addOptions({dataDir_, screenshot_, quitAfter_});
  parser_.addPositionalArgument(
      QStringLiteral("file"),
      QStringLiteral("A parameter (.Par), GO/NG table (.gng) or plot (.plt) file to open. When Veldar already "
                     "runs on the same data folder, the file goes to it."),
      QStringLiteral("[file]"));
}

std::optional<int> StartupOptions::AnswerWithoutDisplay(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser_.parse(arguments) || !(parser_.isSet(help_) || parser_.isSet(version_))) return std::nullopt;
  int coreArgc = argc;
  // QCoreApplication keeps a reference to its argc, so coreArgc must live as long as core does.
  QCoreApplication core(coreArgc, argv);
  Process(core);  // prints the help or the version and ends the program
  return 0;
}

void StartupOptions::Process(const QCoreApplication& app) {
  // parse comes first so --data-dir is known before the description is built; process then handles
  // help, version and wrong arguments.
  parser_.parse(app.arguments());
  applyDataDirectory();
  parser_.process(app);
}

void StartupOptions::applyDataDirectory() {
  if (parser_.isSet(dataDir_)) SetProgramDirectory(parser_.value(dataDir_));
  parser_.setApplicationDescription(
      QStringLiteral("Controls programmable DC electronic loads and runs automatic tests on them.\n"
                     "Data folder: %1\n"
                     "(--data-dir, else $VELDAR_DATA_DIR, else the program's folder in a portable copy, else %2)\n"
                     "Shipped data: %3")
          .arg(ProgramDirectory(), UserDataDirectory(), SharedDataDirectory()));
}

QString StartupOptions::file() const {
  const QStringList files = parser_.positionalArguments();
  // Only the first positional argument is used, made absolute against the current folder.
  return files.isEmpty() ? QString() : QFileInfo(files.constFirst()).absoluteFilePath();
}

std::optional<int> StartupOptions::quitAfterMs() const {
  if (!parser_.isSet(screenshot_) && !parser_.isSet(quitAfter_)) return std::nullopt;
  // --screenshot alone gets the option's default of 6000 ms; text that is not a number gives 0.
  return parser_.value(quitAfter_).toInt();
}

}  // namespace veldar::ui
