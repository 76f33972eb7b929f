// The load models the simulator can play, read from the text table data/models.txt that is
// compiled into the library (the program's model table is generated from the same file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace loadsim {

struct LoadModel {
  std::string code;          // 5 characters, the model's code in the model table
  double maxVoltage = 0;     // ratings
  double maxCurrent = 0;
  double maxPower = 0;
  double minVoltage = 0;     // smallest settable values
  double minCurrent = 0;
  double minPower = 0;
  double minResistance = 0;  // also the resistance of the fully conducting input
  int precision = 3;         // decimals shown for volts and watts
  int versionMajor = 0;
  int versionMinor = 0;
  std::string serialPrefix;
  std::string reportedCode;  // what the load answers in its identity reply (usually `code`)
};

// Parses the table text: '#' starts a comment line, blank lines are skipped, every other line has
// the twelve columns of data/models.txt. Throws std::invalid_argument naming the line at fault.
std::vector<LoadModel> ParseModelTable(std::string_view text);

// The table compiled into the simulator; the first row is the default model.
const std::vector<LoadModel>& BuiltInModels();
// The built-in model with this code (case-insensitive), or nullptr.
const LoadModel* FindBuiltInModel(std::string_view code);

// Serial number of unit `unit`: the model's prefix followed by the unit number, 10 characters.
std::string DefaultSerial(const LoadModel& model, int unit);
// The 19-character bar code of a unit: its serial number padded with '0'.
std::string BarCodeFor(std::string_view serial);

}  // namespace loadsim
