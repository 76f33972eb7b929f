// loadctl: drives electronic loads from a shell through the Tavrix link control.
#include <QCoreApplication>

#include <cstdio>

#include "tools/loadctl/commands.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/load_session.h"
#include "tools/loadctl/options.h"
#include "tools/loadctl/procedures.h"
#include "tools/loadctl/stop_signals.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: loadctl --help | --version\n"
    "       loadctl [--data-dir DIR] [--records URL] (--port COMn | --device PATH | --ports COMa,COMb,...) [--baud B]\n"
    "               [--address A] [--timeout S] [--trace] [--fast] [--leave-on] COMMAND [ARGS]\n"
    "commands: identify | read | monitor [--interval MS] [--count N] [--csv] | mode cc|cv|cw|cr |\n"
    "          set VALUE | input on|off | control pc|panel | raw CODE [VALUE...]\n";

const char* const kDataFolder =
    "Ports.map (COMn=device lines) is read from --data-dir, else $VELDAR_DATA_DIR, else the folder of\n"
    "a portable loadctl (marked by veldar.portable beside it), else $XDG_DATA_HOME/veldar\n"
    "(~/.local/share/veldar). The model table is the data folder's LoadType.dat when it has one, else\n"
    "the shipped one. Runs are recorded where --records URL, else $VELDAR_RECORDS_URL, else\n"
    "[Records] Url= of the data folder's Options.ini says: empty for its SQLite files, else a\n"
    "PostgreSQL URL (postgresql://user@host/database); a run the server cannot take waits in the\n"
    "data folder's RecordsOutbox.db.\n";

}  // namespace

int main(int argc, char** argv) {
  loadctl::Options options;
  try {
    options = loadctl::ParseOptions(argc, argv);
  } catch (const loadctl::UsageError& e) {
    std::fprintf(stderr, "loadctl: %s\n%s%s", e.what(), kUsage, loadctl::ProcedureUsage().c_str());
    return kExitUsage;
  }
  if (options.version) {
    std::printf("loadctl %s\n", VELDAR_VERSION);
    return 0;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    std::fputs(loadctl::ProcedureUsage().c_str(), stdout);
    std::fputs(kDataFolder, stdout);
    return 0;
  }
  // Ctrl-C, SIGTERM and SIGHUP end a monitor at its next reading and stop a procedure as its Stop
  // does; the procedure then leaves the load safe (safe_exit.h).
  loadctl::InstallStopSignals();
  try {
    if (loadctl::IsProcedure(options.command)) return loadctl::RunProcedure(argc, argv, options, stdout);
    if (options.leaveOn) throw loadctl::UsageError("--leave-on goes with sweep, list, gong run and battery run");
    // The program directory (the model table and Config.dat that bound a setpoint) is found
    // through the application object; direct commands run no event loop.
    const QCoreApplication app(argc, argv);
    loadctl::LoadSession session(options);
    loadctl::RunCommand(session, options, stdout);
  } catch (const loadctl::UsageError& e) {
    std::fprintf(stderr, "loadctl: %s\n", e.what());
    return kExitUsage;
  } catch (const loadctl::LinkError& e) {
    std::fprintf(stderr, "loadctl: %s\n", e.what());
    return kExitFailure;
  }
  return 0;
}
