// The remote-control command parser: one line of text in, the commands it holds out, or the error
// that stopped it. Pure text handling, no load and no Qt.
//
// A line holds program message units separated by ';'. A unit is a common command (*IDN?) or a
// header of colon-separated mnemonics, each in its short form (the capitals of the long form) or
// its long form, in any case; nodes in brackets may be left out; a numeric suffix 1 is accepted.
// A header that does not start with ':' continues the path of the unit before it on the line
// (SOUR:CURR 1;VOLT 2 sets SOUR:VOLT), or else is taken from the root (MEAS:VOLT?;MEAS:CURR?);
// a common command leaves that path alone. A '?' ends a
// query. Parameters follow after white space, separated by commas: numbers (1.5, -2E-3, .5) with
// an optional unit and SI prefix (500mA, 2kOHM, 10 V), words (ON, MAX) and quoted strings.
// The first unit in error ends the line: the units before it stand, the rest is not looked at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldar::scpi {

enum class CommandId {
  Identify, Reset, ClearStatus, EventStatus, EventStatusEnable, StatusByte, OperationComplete, Wait, SelfTest,
  SystemError, SystemErrorCount, SystemRemote, SystemLocal, SystemVersion, SystemSense, SystemKeyLock,
  Function, Current, Voltage, Power, Resistance, CurrentProtection, PowerProtection, Input, InputShort,
  MeasureVoltage, MeasureCurrent, MeasurePower, MeasureResistance,
  FetchVoltage, FetchCurrent, FetchPower, FetchResistance,
  QuestionableCondition
};

// The base units a number may carry.
enum class Unit { None, Amp, Volt, Watt, Ohm };

struct Parameter {
  enum class Kind { Number, Word, String };
  Kind kind = Kind::Number;
  double number = 0;     // scaled by the unit's prefix
  Unit unit = Unit::None;
  std::string text;      // a word in capitals, or a string's contents
};

struct Command {
  CommandId id{};
  bool query = false;
  std::vector<Parameter> parameters;
  std::string header;  // as written, for error details
};

// What one line yields: the commands before the first error, and that error (0 when none) with
// a detail naming what was wrong.
struct ParsedLine {
  std::vector<Command> commands;
  int error = 0;
  std::string detail;
  // The unit in error was written as a query: it still gets a reply, so a client never waits.
  bool errorInQuery = false;
};

ParsedLine ParseLine(std::string_view line);

// The header of each command the parser knows, its long form with the optional nodes in brackets
// ("[SOURce:]CURRent[:LEVel][:IMMediate][:AMPLitude]"), and whether it has a query and a setting
// form, for the help text and the README table.
struct HeaderInfo {
  CommandId id;
  const char* pattern;
  bool query;
  bool setting;
};
const std::vector<HeaderInfo>& KnownHeaders();

}  // namespace veldar::scpi
