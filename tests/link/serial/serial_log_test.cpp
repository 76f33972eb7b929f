// The debug log named by VELDAR_SERIAL_LOG: failure reports and the traffic lines of a real
// exchange over a pseudo-terminal.
#include <gtest/gtest.h>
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

// The log file is chosen once per process, so it is named before any test runs.
const std::string kLogPath = [] {
  std::string path = "/tmp/veldar-serial-log-" + std::to_string(::getpid()) + ".txt";
  ::unlink(path.c_str());
  ::setenv("VELDAR_SERIAL_LOG", path.c_str(), 1);
  return path;
}();

std::string LogText() {
  std::ifstream in(kLogPath);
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
  ::unlink(kLogPath.c_str());
}

}  // namespace
