/*
 * Builds a private temporary data directory for UI tests and opens main windows against it.
 * DataDir copies the built data files into the directory and points both the program directory and
 * the VELDAR_DATA_DIR environment variable at it. Tests then rewrite Config.dat or Ports.map as
 * needed. Only after that do they call openMainWindow or startedWindow, because LoadProgramFiles
 * reads the directory before the window is built.
 */
#include "tests/app/ui/window_fixture.h"

#include "app/core/program_directory.h"
#include "app/core/program_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace veldar::testing {

namespace {
// Set at build time through the VELDAR_BUILT_DATA_DIR definition; every DataDir copies from here.
const QString kBuiltData = QStringLiteral(VELDAR_BUILT_DATA_DIR);
}

DataDir::DataDir() {
  // Each shipped file keeps its name, so Config.dat starts as the shipped one until writeConfig
  // replaces it.
  for (const QString& name : {QStringLiteral("CountryName.Txt"), QStringLiteral("English (United States)"),
                              QStringLiteral("Chinese (Simplified)"), QStringLiteral("LoadType.dat"),
                              QStringLiteral("icon.png"), QStringLiteral("Config.dat")})
    QFile::copy(QDir(kBuiltData).filePath(name), file(name));
  SetProgramDirectory(dir_.path());
  // The environment variable is process-wide, so the most recently constructed DataDir is the one
  // other code finds through it.
  qputenv("VELDAR_DATA_DIR", QFile::encodeName(dir_.path()));
}

QString DataDir::file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

// Writes one "COM<n>=<device>" line per pair, e.g. {3, "/dev/pts/4"} gives "COM3=/dev/pts/4";
// WriteOnly truncates any earlier map.
void DataDir::mapPorts(const QList<QPair<int, QString>>& ports) const {
  QFile map(file(QStringLiteral("Ports.map")));
  // A failed QVERIFY returns from mapPorts only, marking the running test failed, so nothing is
  // written after it.
  QVERIFY(map.open(QIODevice::WriteOnly));
  for (const auto& [com, device] : ports) map.write(QStringLiteral("COM%1=%2\n").arg(com).arg(device).toUtf8());
}

void DataDir::writeConfig(const ConfigFile& config) const {
  QString error;
  // On failure the writer's error text becomes the test failure message, and writeConfig returns
  // early.
  QVERIFY2(WriteConfigFile(file(QStringLiteral("Config.dat")), config, error), qPrintable(error));
}

ConfigFile DataDir::readConfig() const {
  ConfigFile config;
  QString error;
  // A read failure only warns; the caller gets the config as ReadConfigFile left it.
  if (!ReadConfigFile(file(QStringLiteral("Config.dat")), config, error)) qWarning("%s", qPrintable(error));
  return config;
}

std::unique_ptr<loadsim::SimulatedPort> simulatedLoad(const QString& linkPath, const std::string& model, int baud) {
  loadsim::SimulatedPortOptions options;
  options.model = model;
  options.baud = baud;
  // The load starts under PC control, so a window can drive it as soon as it connects through
  // linkPath.
  options.startUnderPcControl = true;
  options.linkPath = linkPath.toStdString();
  return std::make_unique<loadsim::SimulatedPort>(options);
}

std::unique_ptr<ui::TFormMain> openMainWindow(const DataDir& data, std::uint16_t language) {
  ProgramFiles files;
  QString error;
  // Without program files no window can be built, so the whole test process stops here.
  if (!LoadProgramFiles(data.path(), language, files, error)) qFatal("%s", qPrintable(error));
  return std::make_unique<ui::TFormMain>(std::move(files));
}

std::unique_ptr<ui::TFormMain> startedWindow(const DataDir& data) {
  auto window = openMainWindow(data);
  window->show();
  // Spins the event loop for up to kLongWait (20 s) until start-up reports finished; a timeout
  // aborts the process rather than leaving a half-started window.
  if (!QTest::qWaitFor([&] { return window->startupFinished(); }, kLongWait)) qFatal("start-up did not finish");
  return window;
}

}  // namespace veldar::testing
