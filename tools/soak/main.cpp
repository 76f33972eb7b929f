// soak: the program's procedures run in parallel for an hour (or as long as asked) on simulated
// loads that misbehave, with checks on what they leave behind. SIGINT ends it early with the summary.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/loadctl/stop_signals.h"
#include "tools/soak/command_loop.h"
#include "tools/soak/soak_run.h"

#ifdef __SANITIZE_ADDRESS__
// A small quarantine, so that resident memory settles within the warm-up rather than filling
// AddressSanitizer's default 256 MiB first.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
#endif

namespace {

constexpr char kUsage[] =
    "usage: soak [--minutes N] [--workdir DIR] [--keep]\n"
    "  --minutes N    how long to run (default 60; fractions allowed)\n"
    "  --workdir DIR  folder for the loads' port map, records and reports (default: a new temporary folder)\n"
    "  --keep         keep the temporary folder\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "soak: %s\n%s", problem, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  soak::SoakSettings settings;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") {
      keep = true;
    } else if (arg == "--minutes" && i + 1 < argc) {
      char* end = nullptr;
      settings.minutes = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(settings.minutes > 0) || settings.minutes > 7 * 24 * 60)
        return Usage("--minutes needs a number of minutes above 0, at most a week");
    } else if (arg == "--workdir" && i + 1 < argc) {
      settings.workDir = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
    } else {
      return Usage(("unknown or incomplete option " + arg).c_str());
    }
  }
  std::optional<QTemporaryDir> temporary;
  if (settings.workDir.isEmpty()) {
    temporary.emplace(QDir::temp().filePath(QStringLiteral("veldar-soak-XXXXXX")));
    if (!temporary->isValid()) return Usage("cannot make a temporary folder");
    settings.workDir = temporary->path();
    temporary->setAutoRemove(!keep);
  }
  if (!QDir().mkpath(settings.workDir)) return Usage("cannot make the work folder");
  settings.binDir = QCoreApplication::applicationDirPath();

  // The children see only the soak's loads and files, and give a sanitizer report a status of its own.
  qputenv("VELDAR_NO_PORT_SCAN", "1");
  qputenv("VELDAR_DATA_DIR", settings.workDir.toLocal8Bit());
  qputenv("XDG_STATE_HOME", QDir(settings.workDir).filePath(QStringLiteral("state")).toLocal8Bit());
  QByteArray asan = qgetenv("ASAN_OPTIONS");
  asan += QByteArray(asan.isEmpty() ? "" : ":") + "quarantine_size_mb=4:exitcode=" + QByteArray::number(soak::kSanitizerExitCode);
  qputenv("ASAN_OPTIONS", asan);
  qputenv("UBSAN_OPTIONS", qgetenv("UBSAN_OPTIONS") + QByteArray(":print_stacktrace=1"));

  loadctl::InstallStopSignals();
  std::printf("soak: %.1f minutes in %s\n", settings.minutes, qPrintable(settings.workDir));
  std::fflush(stdout);
  const int failed = soak::RunSoak(settings, stdout);
  if (!temporary || keep) std::printf("work folder kept: %s\n", qPrintable(settings.workDir));
  return failed == 0 ? 0 : 1;
}
