// loadctl run as a program against fake loads on pseudo-terminals: output and exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools/loadctl/fake_load.h"
#include "tests/tools/loadctl/loadctl_process.h"

namespace loadctltest {
namespace {

// Each test gets a folder named after this process's pid under gtest's temporary folder, holding
// out.txt, err.txt and Ports.map. The folder is removed after each test, so the tests in one
// process reuse the name one after another.
class Loadctl : public ::testing::Test {
 protected:
  Loadctl() : dir_(std::filesystem::path(::testing::TempDir()) / ("loadctl-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~Loadctl() override { std::filesystem::remove_all(dir_); }

  Outcome RunLoadctl(std::vector<std::string> args) { return RunLoadctlIn(dir_, std::move(args)); }

  // Puts --device and the fake load's path ahead of the given arguments, which names the load
  // without going through Ports.map.
  Outcome OnDevice(const FakeLoad& load, std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", load.DevicePath()});
    return RunLoadctl(std::move(args));
  }

  // Replaces Ports.map with NAME=path lines; the --port and --ports names resolve through it when
  // loadctl is given --data-dir DataDir().
  void WritePortsMap(const std::string& lines) { std::ofstream(dir_ / "Ports.map") << lines; }
  std::string DataDir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

TEST_F(Loadctl, IdentifyPrintsModelVersionAndBarCode) {
  FakeLoad load({});
  const Outcome run = OnDevice(load, {"identify"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole of stdout is compared, so any change in wording or line order fails the test.
  EXPECT_EQ(run.out, "model: AB123\nversion: 2.3\nbarcode: 123456789AAAAAAAAAA\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(Loadctl, ReadPrintsValuesAndNamedFlags) {
  FakeLoad load({});
  const Outcome run = OnDevice(load, {"read"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line : {"voltage: 12.000\n", "current: 2.0000\n", "power: 24.000\n", "resistance: 6.000\n",
                           "input: on\n", "short: off\n", "control: pc\n", "over-voltage: no\n", "regulation: cc\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " missing in\n" << run.out;
  }
}

TEST_F(Loadctl, MonitorWritesCsvWithAHeader) {
  // Paced by the interval, and as fast as replies come with fast framing.
  const std::vector<std::vector<std::string>> runs = {
      {"monitor", "--interval", "10", "--count", "3", "--csv"},
      {"--fast", "monitor", "--interval", "0", "--count", "3", "--csv"}};
  for (const auto& args : runs) {
    FakeLoad load({});
    const Outcome run = OnDevice(load, args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time_s,voltage_v,current_a,power_w,resistance_ohm,operation,query");
    int rows = 0;
    while (std::getline(lines, line)) {
      // After the time column, each row holds the fake load's default readings: 12 V and 2 A,
      // which give 24 W and 6 Ω, then the operation and query bytes in decimal.
      EXPECT_NE(line.find(",12.000,2.0000,24.000,6.000,12,64"), std::string::npos) << line;
      ++rows;
    }
    // --count limits the rows to three, whether the pace comes from --interval or from the
    // replies.
    EXPECT_EQ(rows, 3) << args.front();
  }
}

TEST_F(Loadctl, ModeSetsAndReadsBack) {
  FakeLoad load({});
  const Outcome run = OnDevice(load, {"mode", "cv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "mode: cv\n");
}

TEST_F(Loadctl, SetWritesTheSetpointOfTheCurrentMode) {
  FakeLoad load({});
  const Outcome run = OnDevice(load, {"set", "1.5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "mode: cc\nsetpoint: 1.5000\n");
  // The mode, the bar code and the model for the setpoint check, the setpoint, its read-back.
  const auto requests = load.Requests();
  // requests[3] is the setpoint write. Byte 2 holds its code 42, and bytes 3 and 4 hold 1.5 A as
  // 15000 (0x3A98), low byte first, that is, in units of 0.1 mA.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[3][2], 42);
  EXPECT_EQ(requests[3][3], 0x98);
  EXPECT_EQ(requests[3][4], 0x3A);
}

// code and value are the request's bytes 2 and 3, and out is loadctl's whole stdout.
struct SwitchCase {
  std::vector<std::string> args;
  std::string out;
  int code;
  std::uint8_t value;
};

// gtest names each case by its command and last word, e.g. "input on", instead of printing the
// struct's bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.args.front() << ' ' << c.args.back(); }

class Switches : public Loadctl, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, SendTheirCommandAndConfirm) {
  FakeLoad load({});
  const Outcome run = OnDevice(load, GetParam().args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, GetParam().out);
  const auto requests = load.Requests();
  // Exactly one request reaches the load; any further request, such as a read, would fail this
  // check.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0][2], GetParam().code);
  EXPECT_EQ(requests[0][3], GetParam().value);
}

// The input switch uses code 33 and the control switch code 32; on and pc send 1, off and panel
// send 0.
INSTANTIATE_TEST_SUITE_P(Loadctl, Switches,
                         ::testing::Values(SwitchCase{{"input", "on"}, "input: on\n", 33, 1},
                                           SwitchCase{{"input", "off"}, "input: off\n", 33, 0},
                                           SwitchCase{{"control", "pc"}, "control: pc\n", 32, 1},
                                           SwitchCase{{"control", "panel"}, "control: panel\n", 32, 0}));

TEST_F(Loadctl, RawPrintsTheReplyCodeAndWhatChanged) {
  FakeLoad load({});
  Outcome run = OnDevice(load, {"raw", "94"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "code: 94\nreturn-param: 6\nwork-mode: 6\n");
  // The same fake load answers both runs.
  run = OnDevice(load, {"raw", "44", "12.5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "code: 18\nreturn-param: 128\nwork-mode: 128\n");
  EXPECT_EQ(load.Requests().back()[3], 0xD4);  // 12500 = D4 30
}

class RawReads : public Loadctl, public ::testing::WithParamInterface<int> {};

// Every read request raw offers gets its answer reported, with the byte it read back.
TEST_P(RawReads, ReportTheAnswerAndItsByte) {
  FakeLoad load({});
  const Outcome run = OnDevice(load, {"raw", std::to_string(GetParam())});
  EXPECT_EQ(run.status, 0) << run.err;
  // The load-on timer's state has its own getter too.
  const std::string state = GetParam() == 83 ? "load-on-state: 1\n" : "";
  // With a default fake load, every one of these codes reads back 1 in both fields, so only the
  // code line and 83's extra line differ.
  EXPECT_EQ(run.out, "code: " + std::to_string(GetParam()) + "\n" + state + "return-param: 1\nwork-mode: 1\n");
}

INSTANTIATE_TEST_SUITE_P(Loadctl, RawReads, ::testing::Values(61, 63, 75, 83, 89));

TEST_F(Loadctl, TracePrintsFramesBothWays) {
  FakeLoad load({});
  const Outcome run = OnDevice(load, {"--trace", "raw", "41"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The trace goes to stderr: ">" for a request and "<" for a reply, then the port name and the
  // bytes in hex. 0x29 is the code 41, after the 0xaa start byte and address 00.
  EXPECT_NE(run.err.find("> COM1 aa 00 29 00"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("< COM1 aa 00 29 00"), std::string::npos) << run.err;
}

TEST_F(Loadctl, PortsRunTheLoadsInParallel) {
  FakeLoad a({}), b({.volts = 10.0, .amperes = 1.0, .watts = 10.0});
  WritePortsMap("COM3=" + a.DevicePath() + "\nCOM4=" + b.DevicePath() + "\n");
  const Outcome run = RunLoadctl({"--data-dir", DataDir(), "--ports", "COM3,COM4", "read"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The two loads report 12 V, 2 A, 24 W and 10 V, 1 A, 10 W. The output gives the mean voltage,
  // 11, and the summed current and power, 3 and 34.
  EXPECT_NE(run.out.find("voltage: 11.000\ncurrent: 3.0000\npower: 34.000\n"), std::string::npos) << run.out;
  // --ports sends its requests to address 0xFF; a --device run uses address 00, as the trace test
  // shows.
  EXPECT_EQ(a.Requests().at(0)[1], 0xFF);
}

// Loads in different modes take no level: one level means another thing in each mode.
TEST_F(Loadctl, SetRefusesLoadsInDifferentModes) {
  FakeLoad a({}), b({});
  ASSERT_EQ(OnDevice(b, {"mode", "cv"}).status, 0);
  WritePortsMap("COM3=" + a.DevicePath() + "\nCOM4=" + b.DevicePath() + "\n");
  // b's count is taken after the mode command, so only the refused set run's requests are counted.
  const std::size_t before = b.Requests().size();
  Outcome run = RunLoadctl({"--data-dir", DataDir(), "--ports", "COM3,COM4", "set", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the loads are in different modes (COM3 cc, COM4 cv)"), std::string::npos) << run.err;
  // Each load receives only the mode read; nothing is written once the modes differ.
  ASSERT_EQ(a.Requests().size(), 1u);
  EXPECT_EQ(a.Requests()[0][2], 41) << "the mode read-back only";
  EXPECT_EQ(b.Requests().size(), before + 1);

  // A raw read on the same two loads still succeeds, and flags the disagreement instead of
  // refusing.
  run = RunLoadctl({"--data-dir", DataDir(), "--ports", "COM3,COM4", "raw", "41"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("loads-disagree: yes\n"), std::string::npos) << run.out;

  // With both loads in cc again, the same set succeeds.
  ASSERT_EQ(OnDevice(b, {"mode", "cc"}).status, 0);
  run = RunLoadctl({"--data-dir", DataDir(), "--ports", "COM3,COM4", "set", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "mode: cc\nsetpoint: 1.0000\n");
}

TEST_F(Loadctl, ReadSaysWhenTheLoadsStatesDiffer) {
  FakeLoad a({}), b({.operation = 0x08});  // input on, but under panel control
  WritePortsMap("COM3=" + a.DevicePath() + "\nCOM4=" + b.DevicePath() + "\n");
  const Outcome run = RunLoadctl({"--data-dir", DataDir(), "--ports", "COM3,COM4", "read"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The readings are still printed, and the disagreement line follows the regulation line.
  EXPECT_NE(run.out.find("regulation: cc\nloads-disagree: yes\n"), std::string::npos) << run.out;
}

TEST_F(Loadctl, PortsRunAtTheGivenBaudRateAndReportTheRefusingLoad) {
  // b refuses every request with status 0xC0, so the run ends with status 1 and names COM4.
  FakeLoad a({}), b({.status = 0xC0});
  WritePortsMap("COM3=" + a.DevicePath() + "\nCOM4=" + b.DevicePath() + "\n");
  const Outcome run = RunLoadctl({"--data-dir", DataDir(), "--ports", "COM3,COM4", "--baud", "19200", "input", "on"});
  // Each fake load records the speed set on its terminal, and the check holds even though the run
  // fails.
  EXPECT_EQ(a.LineSpeed(), 19200);
  EXPECT_EQ(b.LineSpeed(), 19200);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the load on COM4 refused the request: status 0xC0, invalid command"), std::string::npos)
      << run.err;
}

TEST_F(Loadctl, PortResolvesThroughThePortsMapAndAppliesTheAddress) {
  FakeLoad load({});
  WritePortsMap("COM5=" + load.DevicePath() + "\n");
  const Outcome run = RunLoadctl({"--data-dir", DataDir(), "--port", "COM5", "--address", "7", "input", "on"});
  EXPECT_EQ(run.status, 0) << run.err;
  // --address 7 goes into byte 1 of the request.
  EXPECT_EQ(load.Requests().at(0)[1], 7);
}

// status 1 marks failures at the port or the load, and 2 marks command lines refused before any
// request is sent.
struct FailureCase {
  const char* name;
  FakeLoad::Behaviour behaviour;
  std::vector<std::string> args;
  int status;
  std::string error;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public Loadctl, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, GiveOneLineOnStderrAndAStatus) {
  FakeLoad load(GetParam().behaviour);
  std::vector<std::string> args = GetParam().args;
  // "DEVICE" stands for the fake load's pseudo-terminal, which is only known once the load exists.
  for (auto& a : args) if (a == "DEVICE") a = load.DevicePath();
  const Outcome run = RunLoadctl(args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_NE(run.err.find(GetParam().error), std::string::npos) << run.err;
  // rfind at position 0 checks that stderr starts with "loadctl: ".
  EXPECT_EQ(run.err.rfind("loadctl: ", 0), 0u) << run.err;
  // For status 1 the error is the only line, with its newline as the last character.
  if (GetParam().status == 1) {
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
  }
}

// Each case is named by its name field. Silence waits only half a second through --timeout 0.5.
// PortNamedTwice shows that port names differing only in case count as the same port.
INSTANTIATE_TEST_SUITE_P(
    Loadctl, Failures,
    ::testing::Values(
        FailureCase{"PortCannotOpen", {}, {"--device", "/nonexistent/tty", "read"}, 1, "cannot open /nonexistent/tty"},
        FailureCase{"Silence", {.silent = true}, {"--device", "DEVICE", "--timeout", "0.5", "read"}, 1,
                    "no answer from the load within 0.5 s"},
        FailureCase{"Refusal", {.status = 0xB0}, {"--device", "DEVICE", "input", "on"}, 1,
                    "refused the request: status 0xB0, command not executable now"},
        FailureCase{"RefusalToBeRetried", {.status = 0x90}, {"--device", "DEVICE", "control", "pc"}, 1,
                    "status 0x90, command error"},
        FailureCase{"UnknownCommand", {}, {"--device", "DEVICE", "dance"}, 2, "unknown command dance"},
        FailureCase{"NoConnection", {}, {"read"}, 2, "exactly one of"},
        FailureCase{"BadMode", {}, {"--device", "DEVICE", "mode", "xx"}, 2, "mode must be"},
        FailureCase{"RawWithoutMethod", {}, {"--device", "DEVICE", "raw", "18"}, 2, "no request has the code 18"},
        FailureCase{"RawCodeBeyondAnInt", {}, {"--device", "DEVICE", "raw", "1e10"}, 2, "no request has the code"},
        FailureCase{"RawNaN", {}, {"--device", "DEVICE", "raw", "nan"}, 2, "not a number: nan"},
        FailureCase{"RawValueBeyondItsField", {}, {"--device", "DEVICE", "raw", "44", "1e10"}, 2, "does not fit"},
        FailureCase{"RawStepNumberBeyondAShort", {}, {"--device", "DEVICE", "raw", "64", "1", "40000", "0.5"}, 2,
                    "out of range"},
        FailureCase{"SetNegative", {}, {"--device", "DEVICE", "set", "-1"}, 2, "-1 A is outside the CC range 0 to "},
        FailureCase{"SetBeyondTheField", {}, {"--device", "DEVICE", "set", "1e6"}, 2,
                    "1000000 A is outside the CC range 0 to "},
        FailureCase{"IntervalBeyondADay", {}, {"--device", "DEVICE", "monitor", "--interval", "1e30"}, 2,
                    "--interval must be a whole number"},
        FailureCase{"CountNotWhole", {}, {"--device", "DEVICE", "monitor", "--count", "2.5"}, 2,
                    "--count must be a whole number"},
        FailureCase{"TimeoutInfinite", {}, {"--device", "DEVICE", "--timeout", "inf", "read"}, 2, "timeout out of range"},
        FailureCase{"TimeoutBeyondADouble", {}, {"--device", "DEVICE", "--timeout", "1e400", "read"}, 2, "bad timeout"},
        FailureCase{"PortNamedTwice", {}, {"--ports", "COM3,com3", "read"}, 2, "--ports names COM3 twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace loadctltest
