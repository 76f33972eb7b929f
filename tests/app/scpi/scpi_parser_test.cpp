// The remote-control parser on tables of lines: short and long forms in any case, optional nodes,
// the path a unit leaves for the next, numbers with units and SI prefixes, words and strings, and
// bad input with the error number the standard gives it.
#include "app/scpi/scpi_errors.h"
#include "app/scpi/scpi_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace veldar::scpi {
namespace {

using C = CommandId;

// One accepted line with the command ids it must yield, in order, and a parallel list saying
// whether each of them is a query.
struct Accepted {
  const char* line;
  std::vector<C> ids;
  std::vector<bool> queries;
};

// GoogleTest calls PrintTo to show a parameter in failure messages; printing only the line keeps
// them readable.
void PrintTo(const Accepted& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class AcceptedLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLine, GivesItsCommands) {
  const Accepted& c = GetParam();
  const ParsedLine parsed = ParseLine(c.line);
  // An error of 0 means the whole line was accepted; the detail text is printed only when it is
  // not.
  EXPECT_EQ(parsed.error, 0) << parsed.detail;
  // Asserting the count first stops the loop below from indexing past the parsed commands when
  // fewer come back.
  ASSERT_EQ(parsed.commands.size(), c.ids.size());
  for (std::size_t i = 0; i < c.ids.size(); ++i) {
    EXPECT_EQ(parsed.commands[i].id, c.ids[i]) << i;
    EXPECT_EQ(parsed.commands[i].query, c.queries[i]) << i;
  }
}

// Cases cover mixed case, short and long forms, and optional nodes such as SOUR, LEV, IMM and AMPL
// that may be left out. They also cover the suffix 1 on INP and lines that are empty, blank, end
// in a semicolon or carry a carriage return, none of which is an error.
INSTANTIATE_TEST_SUITE_P(
    Headers, AcceptedLine,
    ::testing::Values(
        Accepted{"*IDN?", {C::Identify}, {true}}, Accepted{"*idn?", {C::Identify}, {true}},
        Accepted{"*ESE 32;*ESE?", {C::EventStatusEnable, C::EventStatusEnable}, {false, true}},
        Accepted{"*OPC;*OPC?;*WAI", {C::OperationComplete, C::OperationComplete, C::Wait}, {false, true, false}},
        Accepted{"CURR 1", {C::Current}, {false}}, Accepted{"current 1", {C::Current}, {false}},
        Accepted{"SOUR:CURR:LEV:IMM:AMPL 1", {C::Current}, {false}},
        Accepted{":source:current:level:immediate:amplitude?", {C::Current}, {true}},
        Accepted{"CURR:AMPL 2", {C::Current}, {false}}, Accepted{"Curr:Lev?", {C::Current}, {true}},
        Accepted{"CURR:PROT 5", {C::CurrentProtection}, {false}},
        Accepted{"SOUR:POW:PROT:LEV?", {C::PowerProtection}, {true}},
        Accepted{"VOLT 12;POW 10;RES 4", {C::Voltage, C::Power, C::Resistance}, {false, false, false}},
        Accepted{"FUNC VOLT", {C::Function}, {false}}, Accepted{"SOURce:FUNCtion?", {C::Function}, {true}},
        Accepted{"INP ON", {C::Input}, {false}}, Accepted{"INPUT:STATE?", {C::Input}, {true}},
        Accepted{"INP1 ON", {C::Input}, {false}},
        Accepted{"INP:SHOR OFF", {C::InputShort}, {false}},
        Accepted{"SYST:ERR?;SYST:ERR:NEXT?;SYSTEM:ERROR:COUNT?",
                 {C::SystemError, C::SystemError, C::SystemErrorCount}, {true, true, true}},
        Accepted{"SYST:REM;SYST:LOC;SYST:VERS?", {C::SystemRemote, C::SystemLocal, C::SystemVersion},
                 {false, false, true}},
        Accepted{"SYST:SENS ON;SYST:KLOC OFF", {C::SystemSense, C::SystemKeyLock}, {false, false}},
        Accepted{"MEAS:VOLT?;MEAS:SCAL:CURR:DC?;MEASURE:POWER:DC?;MEAS:RES?",
                 {C::MeasureVoltage, C::MeasureCurrent, C::MeasurePower, C::MeasureResistance},
                 {true, true, true, true}},
        Accepted{"FETC:VOLT?;FETCH:SCALAR:CURRENT?", {C::FetchVoltage, C::FetchCurrent}, {true, true}},
        Accepted{"STAT:QUES:COND?", {C::QuestionableCondition}, {true}},
        // A unit continues the path of the one before it; a leading colon starts from the root.
        Accepted{"MEAS:VOLT?;CURR?", {C::MeasureVoltage, C::MeasureCurrent}, {true, true}},
        Accepted{"SOUR:CURR 1;INP ON", {C::Current, C::Input}, {false, false}},
        Accepted{"CURR:PROT 5;LEV 1", {C::CurrentProtection, C::Current}, {false, false}},
        Accepted{"MEAS:VOLT?;:CURR 1", {C::MeasureVoltage, C::Current}, {true, false}},
        Accepted{"MEAS:VOLT?;*IDN?;CURR?", {C::MeasureVoltage, C::Identify, C::MeasureCurrent}, {true, true, true}},
        Accepted{"", {}, {}}, Accepted{"   ", {}, {}}, Accepted{"*CLS;", {C::ClearStatus}, {false}},
        Accepted{"*RST\r", {C::Reset}, {false}}));

// A line with a single numeric parameter, the value it must scale to and the unit it must carry.
struct Value {
  const char* line;
  double number;
  Unit unit;
};

void PrintTo(const Value& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class NumberParameter : public ::testing::TestWithParam<Value> {};

// The prefix is applied to the number before it is stored, so 500mA gives 0.5 with the unit Amp.
// Case does not change a prefix before A, so "500 MA" is also 0.5 A, while 1MOHM gives 1e6 ohms
// and 2kOHM gives 2000.
TEST_P(NumberParameter, IsScaledByItsPrefix) {
  const Value& c = GetParam();
  const ParsedLine parsed = ParseLine(c.line);
  ASSERT_EQ(parsed.error, 0) << parsed.detail;
  ASSERT_EQ(parsed.commands.size(), 1u);
  ASSERT_EQ(parsed.commands[0].parameters.size(), 1u);
  const Parameter& p = parsed.commands[0].parameters[0];
  EXPECT_EQ(p.kind, Parameter::Kind::Number);
  EXPECT_DOUBLE_EQ(p.number, c.number);
  EXPECT_EQ(p.unit, c.unit);
}

// Without a unit suffix the unit stays None, even with an exponent. Leading dots, signs and a
// trailing dot are valid number forms.
INSTANTIATE_TEST_SUITE_P(
    Units, NumberParameter,
    ::testing::Values(Value{"CURR 1.5", 1.5, Unit::None}, Value{"CURR 1.5A", 1.5, Unit::Amp},
                      Value{"CURR 500mA", 0.5, Unit::Amp}, Value{"CURR 500 MA", 0.5, Unit::Amp},
                      Value{"CURR 250uA", 250e-6, Unit::Amp}, Value{"RES 2kOHM", 2000, Unit::Ohm},
                      Value{"RES 2 kohm", 2000, Unit::Ohm}, Value{"RES 1MOHM", 1e6, Unit::Ohm},
                      Value{"VOLT 12V", 12, Unit::Volt}, Value{"VOLT 1.2E1", 12, Unit::None},
                      Value{"POW 5e-05", 5e-05, Unit::None}, Value{"POW 1.5kW", 1500, Unit::Watt},
                      Value{"CURR .5", 0.5, Unit::None}, Value{"CURR -1", -1, Unit::None},
                      Value{"CURR +2.", 2, Unit::None}, Value{"CURR 1e6", 1e6, Unit::None},
                      Value{"VOLT 3mV", 3e-3, Unit::Volt}));

TEST(Parameters, WordsStringsAndSeveral) {
  // Word parameters come back upper-cased, and a doubled single quote inside a string stands for
  // one quote. A semicolon inside a string does not end the unit, and spaces around commas are
  // allowed.
  const ParsedLine parsed = ParseLine("FUNC volt;SYST:ERR? 'it''s;here', \"x\" , 3");
  ASSERT_EQ(parsed.error, 0) << parsed.detail;
  ASSERT_EQ(parsed.commands.size(), 2u);
  ASSERT_EQ(parsed.commands[0].parameters.size(), 1u);
  EXPECT_EQ(parsed.commands[0].parameters[0].kind, Parameter::Kind::Word);
  EXPECT_EQ(parsed.commands[0].parameters[0].text, "VOLT");
  const auto& p = parsed.commands[1].parameters;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].kind, Parameter::Kind::String);
  EXPECT_EQ(p[0].text, "it's;here");
  EXPECT_EQ(p[1].text, "x");
  EXPECT_EQ(p[2].number, 3);
}

// A line the parser must refuse, the error number it must give, how many commands before the bad
// unit it keeps, and whether the bad unit was written as a query.
struct Refused {
  const char* line;
  int error;
  std::size_t commandsBefore;  // the units before the bad one still stand
  bool inQuery;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class RefusedLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedLine, StopsAtTheErrorWithItsNumber) {
  const Refused& c = GetParam();
  const ParsedLine parsed = ParseLine(c.line);
  EXPECT_EQ(parsed.error, c.error) << parsed.detail;
  EXPECT_EQ(parsed.commands.size(), c.commandsBefore);
  EXPECT_EQ(parsed.errorInQuery, c.inQuery);
  // Each error number used here must have its own text from ErrorText, not the bare "Error".
  EXPECT_STRNE(ErrorText(parsed.error), "Error");
}

// Parsing stops at the first bad unit, so "CURR 1;;INP ON" keeps one command and refuses the empty
// unit. A header that is neither the short nor the long form, a query form of a command that has
// none, and a suffix other than 1 each get their own number. The query flag follows a question
// mark on the header, so "FOO 1?" does not count as a query.
INSTANTIATE_TEST_SUITE_P(
    BadInput, RefusedLine,
    ::testing::Values(
        Refused{"FOO", error::kUndefinedHeader, 0, false}, Refused{"MEAS:VOLTX?", error::kUndefinedHeader, 0, true},
        Refused{"CURRE 1", error::kUndefinedHeader, 0, false},  // neither the short nor the long form
        Refused{"CURREN 1", error::kUndefinedHeader, 0, false}, Refused{"*IDN", error::kUndefinedHeader, 0, false},
        Refused{"*RST?", error::kUndefinedHeader, 0, true}, Refused{"MEAS:VOLT", error::kUndefinedHeader, 0, false},
        Refused{"SYST:VERS 1", error::kUndefinedHeader, 0, false},
        Refused{"*IDN?;FOO;*IDN?", error::kUndefinedHeader, 1, false},
        Refused{"MEAS:VOLT?;SHOR ON", error::kUndefinedHeader, 1, false},  // neither MEAS:SHOR nor SHOR
        Refused{"INP2 ON", error::kHeaderSuffix, 0, false}, Refused{"CURR=1", error::kSyntax, 0, false},
        Refused{"CURR 1;;INP ON", error::kSyntax, 1, false}, Refused{":", error::kSyntax, 0, false},
        Refused{"CURR::LEV 1", error::kSyntax, 0, false}, Refused{"CURR? ?", error::kSyntax, 0, true},
        Refused{"CURR 'open", error::kSyntax, 0, false}, Refused{"CURR 1.2.3", error::kInvalidNumber, 0, false},
        Refused{"CURR 1e", error::kInvalidNumber, 0, false}, Refused{"CURR -", error::kInvalidNumber, 0, false},
        Refused{"CURR 1,", error::kMissingParameter, 0, false}, Refused{"CURR ,1", error::kMissingParameter, 0, false},
        Refused{"CURR 5XA", error::kInvalidSuffix, 0, false}, Refused{"CURR 5 furlong", error::kInvalidSuffix, 0, false},
        Refused{"CURR 5A2", error::kInvalidNumber, 0, false}, Refused{"FUNC V-OLT", error::kInvalidCharacterData, 0, false},
        Refused{"\x01\xff", error::kCommand, 0, false}, Refused{"1CURR 1", error::kCommand, 0, false},
        Refused{"*IDN?;#", error::kCommand, 1, false},
        // Garbage written as a query still gets its reply.
        Refused{"\x01\x02?", error::kCommand, 0, true}, Refused{"#FOO?", error::kCommand, 0, true},
        Refused{"CURR=?", error::kSyntax, 0, true}, Refused{"FOO 1?", error::kUndefinedHeader, 0, false}));

TEST(ErrorQueue, KeepsOrderAndMarksOverflow) {
  ErrorQueue queue;
  // An empty queue pops the no-error reply instead of failing.
  EXPECT_EQ(queue.Pop(), "0,\"No error\"");
  for (std::size_t i = 0; i < kErrorQueueLength + 3; ++i) queue.Push(error::kSyntax, "n" + std::to_string(i));
  // Pushing three past capacity keeps the count at kErrorQueueLength. The oldest entry, n0, is the
  // first one popped, so the newest pushes are the ones lost.
  EXPECT_EQ(queue.size(), kErrorQueueLength);
  EXPECT_EQ(queue.Pop(), "-102,\"Syntax error;n0\"");
  // Popping all but the last leaves one entry, and that entry is the overflow marker in place of a
  // pushed error. Of the kErrorQueueLength + 3 pushes, n0 up to n(kErrorQueueLength - 2) are kept
  // before it.
  for (std::size_t i = 1; i + 1 < kErrorQueueLength; ++i) queue.Pop();
  EXPECT_EQ(queue.Pop(), "-350,\"Queue overflow\"");
  EXPECT_EQ(queue.size(), 0u);
  // The detail follows the standard text after a semicolon, and double quotes inside it are
  // doubled so that the reply stays one quoted string.
  queue.Push(error::kUndefinedHeader, "say \"hi\"");
  EXPECT_EQ(queue.Pop(), "-113,\"Undefined header;say \"\"hi\"\"\"");
}

}  // namespace
}  // namespace veldar::scpi
