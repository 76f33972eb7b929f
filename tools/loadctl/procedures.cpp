/*
 * Finds procedure commands in a static table and runs one inside a Qt application made for it.
 * Commands that draw get a GUI application on the offscreen platform; the others get a core
 * application. The exit status becomes 1 when SafeExit recorded a load left unconfirmed, whatever
 * the procedure returned.
 */
#include "tools/loadctl/procedures.h"

#include "tools/loadctl/battery_command.h"
#include "tools/loadctl/gong_commands.h"
#include "tools/loadctl/records_command.h"
#include "tools/loadctl/safe_exit.h"
#include "tools/loadctl/sequencer_commands.h"
#include "tools/loadctl/serve_command.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace loadctl {
namespace {

// One entry per procedure, in the order of the usage text.
const std::vector<Procedure>& Procedures() {
  // The table is built on first use and shared by lookups and the usage text.
  static const std::vector<Procedure> table = {
      {"sweep", kSweepUsage, RunSweep, false},
      {"list", kListUsage, RunList, false},
      {"gong", kGoNgUsage, &GoNgCommand, true},
      {"battery", kBatteryUsage, RunBattery, false},
      {"serve", kServeUsage, RunServe, false},
      {"records", kRecordsUsage, RecordsCommand, false},
  };
  return table;
}

// This is a linear search on the exact name; it returns null when no entry matches.
const Procedure* Find(const std::string& command) {
  const auto& table = Procedures();
  const auto found = std::find_if(table.begin(), table.end(), [&](const Procedure& p) { return command == p.name; });
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

bool IsProcedure(const std::string& command) { return Find(command) != nullptr; }

int RunProcedure(int argc, char** argv, const Options& options, std::FILE* out) {
  // main calls this only after IsProcedure matched, so the lookup finds an entry.
  const Procedure* procedure = Find(options.command);
  std::unique_ptr<QCoreApplication> app;
  if (procedure->gui) {
    // Reports need fonts and a paint device, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  // app stays alive until return, so the procedure runs inside it.
  const int status = procedure->run(options, out);
  return SafeExit::LoadUnconfirmed() ? 1 : status;
}

// The usage lines are joined in table order.
std::string ProcedureUsage() {
  std::string text;
  for (const Procedure& procedure : Procedures()) text += procedure.usage;
  return text;
}

}  // namespace loadctl
