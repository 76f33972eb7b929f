// The loadsim program as a user runs it: pseudo-terminals published in Ports.map, served until
// SIGTERM, lines removed afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/pc_end.h"
#include "tests/sim/request_frames.h"

// `environ` is handed to `posix_spawn`, so the child runs with the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace code = loadlink::code;

// Returns the whole file as one string. A file that cannot be opened gives an empty string, so the
// `find` checks below still run against it.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the loadsim binary as a child process and reads its standard output line by line through a
// pipe. A child still running when the object is destroyed is killed with SIGKILL.
class Program {
 public:
  // `args` is taken by value so that `argv` can point into its strings, which stay alive until
  // `posix_spawn` has copied them. `LOADSIM_PATH` becomes argv[0], and the list must end with a
  // null pointer.
  explicit Program(std::vector<std::string> args) {
    args.insert(args.begin(), LOADSIM_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's standard output goes to the write end, and the child closes the read end. The
    // parent closes its copy of the write end, so `fgets` sees end of file once the child exits.
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    EXPECT_EQ(posix_spawn(&pid_, LOADSIM_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = fdopen(out[0], "r");
  }
  // `Stop` sets `pid_` to -1 after reaping the child, so only a child that was never stopped is
  // killed here.
  ~Program() {
    if (pid_ > 0) Stop(SIGKILL);
    std::fclose(output_);
  }
  // Reads one line of at most 511 characters, newline included. It returns an empty string at end
  // of file, for example when the program exits without printing anything.
  std::string Line() {
    char buffer[512];
    return std::fgets(buffer, sizeof buffer, output_) ? std::string(buffer) : std::string();
  }
  // Sends `signal`, waits for the child and returns the raw wait status. Signal 0 delivers
  // nothing, so `Stop(0)` only waits for a child that exits by itself.
  int Stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

TEST(LoadsimProgram, PublishesServesAndWithdrawsItsPorts) {
  // The process id keeps parallel runs apart. The directory is removed first in case an earlier
  // run left it behind.
  const fs::path dir = fs::temp_directory_path() / ("loadsim-program-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Ports.map is seeded with a stale COM3 entry, a comment and an unrelated COM7 entry. The
  // program must replace COM3, add COM4 and leave COM7 alone.
  std::ofstream(dir / "Ports.map") << "COM3=/dev/old\n# a note\nCOM7=/dev/keep\n";

  // COM3 names no model, so it gets the default model and serial. COM4 names model VM30B and
  // serial SN4, and every load answers at address 2.
  Program program({"--data-dir", dir.string(), "--load", "COM3", "--load", "COM4:VM30B:SN4", "--address", "2"});
  const std::string link3 = (dir / "loadsim-COM3").string();
  const std::string link4 = (dir / "loadsim-COM4").string();
  // Each load is announced as "COMn link model serial". The map is only read after both
  // announcements, which the test takes to mean it has been written by then.
  EXPECT_EQ(program.Line(), "COM3 " + link3 + " VL150 VLA1000003\n");
  EXPECT_EQ(program.Line(), "COM4 " + link4 + " VM30B SN4\n");

  const std::string map = ReadFile(dir / "Ports.map");
  EXPECT_NE(map.find("COM3=" + link3 + "\n"), std::string::npos) << map;
  EXPECT_NE(map.find("COM4=" + link4 + "\n"), std::string::npos) << map;
  EXPECT_NE(map.find("COM7=/dev/keep"), std::string::npos) << map;
  EXPECT_EQ(map.find("/dev/old"), std::string::npos) << map;

  {
    // The inner scope closes the PC end before the program is stopped.
    simtest::PcEnd pc(link4);
    // The request carries address 2, and the reply echoes it in byte 1. Bytes 4 to 8 are the first
    // five bar code characters: serial SN4 padded with '0' gives "SN400".
    const auto reply = pc.Ask(simtest::Request(code::ReadBarCode, {}, 2));
    ASSERT_EQ(reply.size(), loadlink::kFrameLength);
    EXPECT_EQ(reply[1], 2);
    EXPECT_EQ(std::string(reply.begin() + 4, reply.begin() + 9), "SN400");
  }

  // SIGTERM must end the program with status 0. Its COM3 and COM4 lines must be gone from the map,
  // COM7 must be kept, and the link must be deleted.
  const int status = program.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string after = ReadFile(dir / "Ports.map");
  EXPECT_EQ(after.find("COM3="), std::string::npos) << after;
  EXPECT_EQ(after.find("COM4="), std::string::npos) << after;
  EXPECT_NE(after.find("COM7=/dev/keep"), std::string::npos) << after;
  EXPECT_FALSE(fs::exists(link3));
  fs::remove_all(dir);
}

// The report names each load's input and short, the battery's charge by the simulator's own count
// (and the part of it drawn in silence and vanish windows) and the faults shown, also when the
// program is stopped with SIGINT.
TEST(LoadsimProgram, ReportsChargeStateAndFaultsWhenStopped) {
  struct Case {
    const char* faults;
    const char* counts;  // the end of the line of the load driven
    bool allUnanswered;  // everything was drawn in a window
  };
  // drop=1 drops every reply, so the three requests count drop=3. The silence window starts at 0 s
  // and outlasts the run, so it is counted once and all charge is drawn inside it.
  const Case cases[] = {
      {"drop=1", " drop=3 corrupt=0 split=0 stray=0 silence=0 vanish=0", false},
      {"silence=1000s@0s", " drop=0 corrupt=0 split=0 stray=0 silence=1 vanish=0", true},
  };
  // `kSpeed` must match the `--speed 360` given below.
  constexpr double kSpeed = 360, kAmps = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    const fs::path dir = fs::temp_directory_path() / ("loadsim-report-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Program program({"--data-dir", dir.string(), "--load", "COM3", "--load", "COM4", "--source",
                     "battery:10Ah,12.6V-10.5V,0.05ohm", "--speed", "360", "--faults", c.faults, "--report",
                     (dir / "report.txt").string()});
    const std::string link3 = (dir / "loadsim-COM3").string();
    ASSERT_EQ(program.Line(), "COM3 " + link3 + " VL150 VLA1000003\n");
    // Skips COM4's announcement line.
    program.Line();
    const auto started = std::chrono::steady_clock::now();
    {
      simtest::PcEnd pc(link3);
      // No reply comes, but the load still does what it is told.
      pc.Send(simtest::Request(code::ControlMode, {1}));
      pc.ReadChunk(std::chrono::milliseconds(200));
      pc.Send(simtest::ScaledRequest(code::SetCcCurrent, kAmps, loadlink::kTenthMilliFactor));
      pc.ReadChunk(std::chrono::milliseconds(200));
      pc.Send(simtest::Request(code::InputState, {1}));
      pc.ReadChunk(std::chrono::milliseconds(1000));
    }
    // `elapsed` also counts the 400 ms before the input went on, so it is an upper bound on the
    // time the input was on.
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int status = program.Stop(SIGINT);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::istringstream report(ReadFile(dir / "report.txt"));
    std::string com3, com4, rest;
    std::getline(report, com3);
    std::getline(report, com4);
    // The report must hold exactly two lines, one per load.
    EXPECT_FALSE(std::getline(report, rest)) << rest;
    // COM4 was never driven, so everything before its fault counts must show no input and no
    // charge.
    EXPECT_EQ(com4.substr(0, com4.find(" drop=")), "COM4 input=off short=off drawn_ah=0 unanswered_ah=0");
    const std::string head = "COM3 input=on short=off drawn_ah=";
    // `rfind(head, 0) == 0` checks that the line starts with `head`.
    ASSERT_EQ(com3.rfind(head, 0), 0u) << com3;
    ASSERT_TRUE(com3.ends_with(c.counts)) << com3;
    const std::size_t unansweredAt = com3.find(" unanswered_ah=");
    ASSERT_NE(unansweredAt, std::string::npos) << com3;
    // `stod` stops at the first space, so the first value ends before " unanswered_ah=". The 15
    // skipped characters are the length of " unanswered_ah=".
    const double drawn = std::stod(com3.substr(head.size(), unansweredAt - head.size()));
    const double unanswered = std::stod(com3.substr(unansweredAt + 15));
    // The input was on for about one second of the run's wall time, at 360 times the battery's speed.
    EXPECT_GT(drawn, kAmps * 0.8 * kSpeed / 3600) << com3;
    EXPECT_LT(drawn, kAmps * elapsed * kSpeed / 3600) << com3;
    // Exact equality: under silence every drawn ampere-hour is unanswered, while drop=1 has no
    // window, so nothing is unanswered.
    EXPECT_EQ(unanswered, c.allUnanswered ? drawn : 0.0) << com3;
    // No file whose name contains "report.txt." may be left in the directory.
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find("report.txt."), std::string::npos) << entry.path();
    fs::remove_all(dir);
  }
}

TEST(LoadsimProgram, BadArgumentsAreRefusedWithAMessage) {
  // A drop fraction of 7 is out of range. The program must print nothing and exit with status 2.
  Program program({"--load", "COM1", "--faults", "drop=7"});
  EXPECT_EQ(program.Line(), "");  // nothing on standard output
  const int status = program.Stop(0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

}  // namespace
