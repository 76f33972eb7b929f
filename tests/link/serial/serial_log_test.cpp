// The debug log named by VELDAR_SERIAL_LOG: failure reports and the traffic lines of a real
// exchange over a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "link/serial/port_map.h"
#include "link/serial/serial_link.h"
#include "tests/link/serial/serial_test_support.h"
#include "tests/support/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using serialtest::Bytes;
using serialtest::Pattern;

// The log file is chosen once per process, so it is named before any test runs. Each test looks
// only for its own port's lines, so the cases may share it.
struct ProcessLogFile {
  std::string path = "/tmp/veldar-serial-log-" + std::to_string(::getpid()) + ".txt";
  ProcessLogFile() {
    ::unlink(path.c_str());
    ::setenv("VELDAR_SERIAL_LOG", path.c_str(), 1);
  }
  ~ProcessLogFile() { ::unlink(path.c_str()); }
};
const ProcessLogFile kLog;

std::string LogText() {
  std::ifstream in(kLog.path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SerialLog, RecordsFailuresAndTrafficInTheirFixedWording) {
  serialtest::TempDataDir dataDir;
  testsupport::PtyPair pty;
  ASSERT_TRUE(loadlink::PortMap().Assign(4, pty.devicePath()));
  loadlink::CSerialLink link;
  ASSERT_TRUE(link.Open(4, 12345));  // no such line speed

  const Bytes frame = {0xaa, 0xff, 0x5f, 0x00, 0x08};
  link.QueueWrite(frame.data(), static_cast<int>(frame.size()));
  ASSERT_EQ(pty.read(frame.size(), 10s), frame);
  pty.write({0x01, 0x02, 0xfe});
  ASSERT_TRUE(serialtest::WaitUntil([&] { return link.PendingLength() == 3; }));
  link.Close();

  const std::string log = LogText();
  EXPECT_NE(log.find("WARNING:  SetCommState() Failed with the following error: \nInvalid argument\nPort: 4\n\n\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("SendDataLen = 5!!!!!!!!!!!!\naa ff 5f 00 08 \n"), std::string::npos) << log;
  EXPECT_NE(log.find("ReadDataLen = 3----------\n01 02 fe \n"), std::string::npos) << log;
}

TEST(SerialLog, AWriteThatCannotCompleteWithinTenSecondsIsReportedAndThePortGoesOn) {
  serialtest::TempDataDir dataDir;
  testsupport::PtyPair pty;
  ASSERT_TRUE(loadlink::PortMap().Assign(6, pty.devicePath()));
  loadlink::CSerialLink link;
  ASSERT_TRUE(link.Open(6, 9600));
  // Suspending the terminal's output makes every write wait; that needs a second open of the device,
  // which the exclusive open allows only to programs with root rights.
  const int control = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (control < 0) GTEST_SKIP() << "cannot open the device a second time without root rights";
  ASSERT_EQ(::tcflow(control, TCOOFF), 0);

  const Bytes stuck = Pattern(26, 0x31);
  link.QueueWrite(stuck.data(), static_cast<int>(stuck.size()));
  EXPECT_TRUE(serialtest::WaitUntil(
      [] { return LogText().find("WARNING:  WriteFile() Failed") != std::string::npos; }, 30s));
  EXPECT_NE(LogText().find("WARNING:  WriteFile() Failed with the following error: \nConnection timed out\nPort: 6\n"),
            std::string::npos)
      << LogText();

  ASSERT_EQ(::tcflow(control, TCOON), 0);
  ::close(control);
  const Bytes next = Pattern(26, 0x41);
  link.QueueWrite(next.data(), static_cast<int>(next.size()));
  EXPECT_EQ(pty.read(26, 10s), next) << "the port is still served after the failed write";
}

}  // namespace
