// Shared set-up of the main-window tests: a data directory with the shipped files, simulated loads
// named through Ports.map, and main windows started against them.
#pragma once

#include "app/core/config_record.h"
#include "app/core/language_ids.h"
#include "app/ui/form_main.h"
#include "sim/simulated_port.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace veldar::testing {

inline constexpr int kLongWait = 20000;  // generous: the connection sequence alone waits about 2 s

// A data directory with the shipped files, a chosen Config.dat and a Ports.map.
class DataDir {
 public:
  DataDir();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const;
  void mapPorts(const QList<QPair<int, QString>>& ports) const;
  void writeConfig(const ConfigFile& config) const;
  ConfigFile readConfig() const;

 private:
  QTemporaryDir dir_;
};

// A simulated load of `model` under PC control, reachable at `linkPath`.
std::unique_ptr<loadsim::SimulatedPort> simulatedLoad(const QString& linkPath, const std::string& model = "VL150",
                                                      int baud = 9600);

std::unique_ptr<ui::TFormMain> openMainWindow(const DataDir& data, std::uint16_t language = kLanguageEnglishUs);
// The main window shown, once its start-up connection has run.
std::unique_ptr<ui::TFormMain> startedWindow(const DataDir& data);

}  // namespace veldar::testing
