// Veldar's command line:
//   --data-dir DIR        the data folder (see app/core/program_directory.h)
//   --screenshot FILE     save a picture of the main window ...
//   --quit-after MS       ... this long after start, then close
//   FILE                  a parameter (.Par), GO/NG table (.gng) or plot (.plt) file to open
// --help and --version are answered before any window exists, so they need no display, and the
// help names the data folder that --data-dir chose.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

class QCoreApplication;

namespace veldar::ui {

class StartupOptions {
 public:
  StartupOptions();

  // Before the application object: when the arguments ask for the help or the version, prints it
  // and returns the exit code; nothing otherwise (also when the arguments hold the GUI's own options,
  // which only the GUI application understands).
  std::optional<int> AnswerWithoutDisplay(int argc, char** argv);
  // The arguments the GUI application left; a wrong one ends the program with a message. Applies
  // --data-dir.
  void Process(const QCoreApplication& app);

  // The file to open, made absolute; empty for none.
  QString file() const;
  QString screenshot() const { return parser_.value(screenshot_); }
  // Set when the window is to close by itself (--quit-after or --screenshot).
  std::optional<int> quitAfterMs() const;

 private:
  void applyDataDirectory();

  QCommandLineParser parser_;
  QCommandLineOption help_;
  QCommandLineOption version_;
  QCommandLineOption dataDir_;
  QCommandLineOption screenshot_;
  QCommandLineOption quitAfter_;
};

}  // namespace veldar::ui
