/*
 * Reads the model table text into LoadModel rows, one per line that is neither blank nor a
 * comment, and parses the built-in table once, on first use. Lookups compare codes
 * case-insensitively. DefaultSerial and BarCodeFor build fixed-length identifiers from a model's
 * serial prefix.
 */
#include "sim/model_catalog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace loadsim {

extern const char* const kModelTableText;  // generated from data/models.txt at build time

namespace {

constexpr std::size_t kCodeLength = 5;
constexpr std::size_t kSerialLength = 10;
constexpr std::size_t kBarCodeLength = 19;

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

LoadModel ParseRow(const std::string& line, int lineNumber) {
  std::istringstream in(line);
  LoadModel m;
  std::string version, reported, extra;
  in >> m.code >> m.maxVoltage >> m.maxCurrent >> m.maxPower >> m.minVoltage >> m.minCurrent >> m.minPower >>
      m.minResistance >> m.precision >> version >> m.serialPrefix >> reported;
  const auto fail = [&](const std::string& why) {
    return std::invalid_argument("model table line " + std::to_string(lineNumber) + ": " + why);
  };
  // All twelve columns are read with >>, so a non-numeric rating or a short line fails the stream.
  // A successful extra read means the line has too many columns.
  if (!in || (in >> extra)) throw fail("expected 12 columns");
  if (m.code.size() != kCodeLength) throw fail("model code must have 5 characters");
  if (!(m.maxVoltage > 0 && m.maxCurrent > 0 && m.maxPower > 0 && m.minResistance > 0))
    throw fail("maxima and minimum resistance must be positive");
  if (std::sscanf(version.c_str(), "%d.%d", &m.versionMajor, &m.versionMinor) != 2 || m.versionMajor < 0 ||
      m.versionMajor > 99 || m.versionMinor < 0 || m.versionMinor > 99)
    throw fail("version must be major.minor with 0..99 each");
  // Keeping the prefix below 10 characters leaves DefaultSerial at least one digit for the unit
  // number.
  if (m.serialPrefix.empty() || m.serialPrefix.size() >= kSerialLength) throw fail("serial prefix must have 1..9 characters");
  // A reported code of "-" means the load answers with its own code.
  m.reportedCode = reported == "-" ? m.code : reported;
  if (m.reportedCode.size() != kCodeLength) throw fail("reported code must have 5 characters");
  return m;
}

}  // namespace

std::vector<LoadModel> ParseModelTable(std::string_view text) {
  std::vector<LoadModel> models;
  std::istringstream in{std::string(text)};
  std::string line;
  // The counter also advances on skipped lines, so messages name each line by its place in the
  // text.
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    models.push_back(ParseRow(line, lineNumber));
  }
  if (models.empty()) throw std::invalid_argument("model table has no rows");
  return models;
}

const std::vector<LoadModel>& BuiltInModels() {
  // Parsed on the first call, so a malformed table throws from here.
  static const std::vector<LoadModel> models = ParseModelTable(kModelTableText);
  return models;
}

const LoadModel* FindBuiltInModel(std::string_view code) {
  const std::string wanted = Upper(code);
  for (const LoadModel& m : BuiltInModels())
    if (Upper(m.code) == wanted) return &m;
  return nullptr;
}

// A prefix of "AB" leaves 8 digits: unit 7 gives "AB00000007", unit 1234567890 keeps only its last
// 8 digits to give "AB34567890", and a negative unit counts as 0.
std::string DefaultSerial(const LoadModel& model, int unit) {
  const std::size_t digits = kSerialLength - model.serialPrefix.size();
  std::string number = std::to_string(unit < 0 ? 0 : unit);
  if (number.size() > digits) number = number.substr(number.size() - digits);
  return model.serialPrefix + std::string(digits - number.size(), '0') + number;
}

// Truncates to 19 characters, then pads with '0', so "AB00000007" becomes "AB00000007000000000".
std::string BarCodeFor(std::string_view serial) {
  std::string code(serial.substr(0, kBarCodeLength));
  code.resize(kBarCodeLength, '0');
  return code;
}

}  // namespace loadsim
