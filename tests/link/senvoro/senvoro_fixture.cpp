/*
 * Gives each test a temporary root with a state folder and a data folder, points XDG_STATE_HOME
 * and VELDAR_DATA_DIR at them, and builds the control on the dispatcher's poster. Its receive
 * callback records the current port and the code GetLoadIsHaveNewData reports for it. Load and Pty
 * create a device for a COM number on first use and append its path to Ports.map, so a port needs
 * a device before SetLoadCommOpen can find it. The wait helpers run the dispatcher's loop, which
 * is what delivers the callback. Teardown runs in reverse: control, pending tasks, devices,
 * environment, folder.
 */
#include "tests/link/senvoro/senvoro_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace senvorotest {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the edited pattern is
// the new path; a failure throws and the fixture is never built.
fs::path MakeTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "senvoro-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

// The search resumes past the whole match, so matches never overlap: "aa" in "aaaa" counts 2, not
// 3.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace

// The variables are set before the control is made, so anything it reads from them while being
// built already sees the test's folders.
SenvoroFixture::SenvoroFixture() : root(MakeTemporaryFolder()), stateDir(root / "state"), dataDir(root / "data") {
  fs::create_directories(stateDir);
  fs::create_directories(dataDir);
  ::setenv("XDG_STATE_HOME", stateDir.c_str(), 1);
  ::setenv("VELDAR_DATA_DIR", dataDir.c_str(), 1);
  ctrl = std::make_unique<senvoro::CSenvoroCtrl>(dispatcher.Poster());
  // The port is read when the callback runs, so each record pairs the port of the latest reply
  // with that port's new-data code.
  ctrl->SetReceiveDataCallback([this] {
    const int port = ctrl->GetCommPortCur();
    received.push_back({port, ctrl->GetLoadIsHaveNewData(static_cast<std::int16_t>(port))});
  });
}

SenvoroFixture::~SenvoroFixture() {
  // The control goes first so it posts nothing while the queue drains, and its ports are closed
  // before the devices behind them are destroyed.
  ctrl.reset();
  dispatcher.RunPending();  // chunks posted before the ports closed are dropped harmlessly
  ptys.clear();
  loads.clear();
  ::unsetenv("XDG_STATE_HOME");
  ::unsetenv("VELDAR_DATA_DIR");
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void SenvoroFixture::MapPort(int com, const std::string& path) {
  // Opened for appending, so every COM mapped during a test keeps its line in the file.
  std::ofstream(dataDir / "Ports.map", std::ios::app) << "COM" << com << "=" << path << "\n";
}

loadsim::SimulatedPort& SenvoroFixture::Load(int com) {
  // operator[] inserts a null pointer for a new COM; only then is a load built and mapped, so
  // later calls return the same load without adding another line.
  auto& load = loads[com];
  if (!load) {
    loadsim::SimulatedPortOptions options;
    options.startUnderPcControl = true;
    options.unit = com;
    load = std::make_unique<loadsim::SimulatedPort>(options);
    MapPort(com, load->devicePath());
  }
  return *load;
}

testsupport::PtyPair& SenvoroFixture::Pty(int com) {
  auto& pty = ptys[com];
  if (!pty) {
    pty = std::make_unique<testsupport::PtyPair>();
    MapPort(com, pty->devicePath());
  }
  return *pty;
}

void SenvoroFixture::EnableDebugLog() {
  fs::create_directories(stateDir / "orvex");
  std::ofstream(stateDir / "orvex" / "orvex.txt") << "on\n";
}

bool SenvoroFixture::WaitForNotifications(std::size_t count) {
  return dispatcher.RunUntil([&] { return received.size() >= count; }, kWait);
}

// Each round counts only records that arrive after its own send, so an older reply cannot satisfy
// it. With kWait at 10 s and 2 s per round, a silent load is sent the step about five times before
// this returns false.
bool SenvoroFixture::Exchange(int port, int index, int code) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::size_t before = received.size();
    ctrl->SetLoadSendOneCommBuf(static_cast<std::int16_t>(port), static_cast<std::int16_t>(index));
    const bool answered = dispatcher.RunUntil(
        [&] {
          for (std::size_t i = before; i < received.size(); ++i) {
            if (received[i] == Received{port, code}) return true;
          }
          return false;
        },
        std::chrono::seconds(2));
    if (answered) return true;
  }
  return false;
}

bool SenvoroFixture::WaitForLogLine(const std::string& line, int times) {
  // The log file is written outside any posted task.
  return dispatcher.RunUntil([&] { return Occurrences(LogText(), line) >= static_cast<std::size_t>(times); }, kWait,
                             std::chrono::milliseconds(10));
}

std::string SenvoroFixture::LogText() const {
  // Binary mode keeps "\r\n" as two characters; a missing file gives an empty string.
  std::ifstream in(stateDir / "orvex" / "debug_f.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LogLine(const std::vector<std::uint8_t>& bytes) {
  std::string line;
  // Room for a space, two hex digits and the terminating zero; for example {0xAA, 0x05} becomes "
  // aa 05\r\n".
  char hex[4];
  for (const std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %.2x", b);
    line += hex;
  }
  return line + "\r\n";
}

}  // namespace senvorotest
