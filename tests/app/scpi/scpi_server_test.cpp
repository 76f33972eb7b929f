// The remote-control server on a simulated load inside the test process, polled by the headless
// engine with its real timers, and reached over real TCP sockets: settings the load refuses, the
// run lock-out, a load that stops answering, and the limits that turn clients away.
#include "app/scpi/scpi_server.h"
#include "link/protocol/frame_codec.h"
#include "tests/app/core/headless_rig.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace veldar::scpi {
namespace {

namespace code = loadlink::code;
using testing::HeadlessRig;

// Fixture that starts the simulated load through the headless rig and builds a server on demand,
// so each test can pick its own options before any client connects.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig_.Start()); }

  void Serve(ServerOptions options = {}) {
    // Port 0 lets the system pick a free port, which Connect reads back through server_->port().
    options.port = 0;
    server_ = std::make_unique<Server>(rig_.engine(), QStringLiteral("9.9"), options);
    // Each poll's readings are forwarded to the server, so MEAS queries answer from what the
    // engine last read.
    rig_.poll().readingsShown = [this](const LoadReadings& readings) { server_->ReadingsArrived(readings); };
    QString error;
    ASSERT_TRUE(server_->Listen(error)) << error.toStdString();
  }

  // A client connected, or disconnected again by the server.
  std::unique_ptr<QTcpSocket> Connect() {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server_->port());
    // The wait's result is not checked: a client the server turns away may already be unconnected,
    // and tests judge that with Disconnected.
    rig_.WaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 3000);
    return socket;
  }

  // The newline ends a command line; several commands may share one line, separated by semicolons.
  void Send(QTcpSocket& socket, const std::string& line) { socket.write(QByteArray::fromStdString(line + "\n")); }

  // The reply line, or "(none)" when none came within `ms`.
  std::string Query(QTcpSocket& socket, const std::string& line, int ms = 10000) {
    Send(socket, line);
    // canReadLine is true only once a whole newline-ended reply is buffered; trimmed then drops
    // that newline.
    if (!rig_.WaitFor([&] { return socket.canReadLine(); }, ms)) return "(none)";
    return socket.readLine().trimmed().toStdString();
  }

  bool Disconnected(QTcpSocket& socket, int ms = 3000) {
    return rig_.WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
  }

  // Counts the requests with this code sent to the load after index `from`, taken as
  // requests().size() before the commands under test.
  int Count(int requestCode, std::size_t from) {
    const std::vector<int> since = rig_.requestsSince(from);
    return static_cast<int>(std::count(since.begin(), since.end(), requestCode));
  }

  HeadlessRig rig_;
  std::unique_ptr<Server> server_;
};

TEST_F(ServerTest, SettingsWaitForTheLoadAndQueriesAnswerFromItsReadings) {
  Serve();
  auto client = Connect();
  Send(*client, "CURR 1.5A;INP ON");
  EXPECT_EQ(Query(*client, "*OPC?"), "1");
  // *OPC? answered once the load had both settings.
  EXPECT_TRUE(rig_.load().settings().inputOn);
  EXPECT_DOUBLE_EQ(rig_.load().settings().setpoints[0], 1.5);
  // Answers to several queries on one line come back joined by semicolons in one reply line.
  EXPECT_EQ(Query(*client, "CURR?;INP?;FUNC?"), "1.5;1;CURR");
  EXPECT_NEAR(std::stod(Query(*client, "MEAS:CURR?")), 1.5, 0.05);
  Send(*client, "FUNC VOLT");
  EXPECT_EQ(Query(*client, "FUNC?"), "VOLT");
  EXPECT_EQ(rig_.engine().modeIndex(), 1);
  Send(*client, "*RST");
  // After *RST the input is off, the function is CC, the current is 0 and short is off.
  EXPECT_EQ(Query(*client, "INP?;FUNC?;CURR?;INP:SHOR?"), "0;CURR;0;0");
  EXPECT_EQ(Query(*client, "SYST:ERR?"), "0,\"No error\"");
}

// A status byte the simulated load answers with, and the error text the client must read for it.
struct Refusal {
  std::uint8_t status;
  const char* error;
};
// Only the status is printed, so a failing case is named by its byte.
void PrintTo(const Refusal& r, std::ostream* out) { *out << int(r.status); }

class LoadRefusal : public ServerTest, public ::testing::WithParamInterface<Refusal> {};

// The load's own refusal of a setting reaches the client as the standard's error, at once.
TEST_P(LoadRefusal, IsTheClientsError) {
  Serve();
  auto client = Connect();
  // The simulated load answers the set-current request with this status instead of accepting it.
  rig_.loads().answerWithStatus(1, code::SetCcCurrent, GetParam().status);
  Send(*client, "CURR 2");
  // The 3000 ms limit makes the test insist that the error is queued at once.
  EXPECT_EQ(Query(*client, "SYST:ERR?", 3000), GetParam().error);
  // Reading the error removed it, so exactly one error was queued for the refused setting.
  EXPECT_EQ(Query(*client, "SYST:ERR?"), "0,\"No error\"");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, LoadRefusal,
    ::testing::Values(Refusal{0xC0, "-221,\"Settings conflict;the load is under panel control\""},
                      Refusal{0xA0, "-222,\"Data out of range;the load refused the value\""},
                      Refusal{0xB0, "-200,\"Execution error;the load refused the command\""}));

TEST_F(ServerTest, ARunningProcedureRefusesSettingsButAnswersQueries) {
  Serve();
  auto client = Connect();
  // Takes the lock-out as a sweep would; the assert shows it was free.
  ASSERT_TRUE(rig_.engine().lockout().take(RunProcedure::Sweep));
  const std::size_t before = rig_.requests().size();
  Send(*client, "CURR 1;INP ON;*RST");
  const std::string error = Query(*client, "SYST:ERR?");
  // rfind at position 0 is a prefix check: only the start of the message is fixed.
  EXPECT_EQ(error.rfind("-221,\"Settings conflict;", 0), 0u) << error;
  EXPECT_NE(Query(*client, "MEAS:VOLT?"), kNotANumber);
  // Neither setting reached the load while the lock-out was held.
  EXPECT_EQ(Count(code::SetCcCurrent, before) + Count(code::InputState, before), 0);
  rig_.engine().lockout().release(RunProcedure::Sweep);
  Send(*client, "CURR 1");
  // Once the lock-out is released, the same setting goes through.
  EXPECT_EQ(Query(*client, "*OPC?;CURR?"), "1;1");
}

TEST_F(ServerTest, ALoadThatStopsAnsweringGivesErrorsNotSilence) {
  Serve();
  auto client = Connect();
  rig_.loads().setAnswering(1, false);
  EXPECT_EQ(Query(*client, "MEAS:VOLT?"), kNotANumber);
  Send(*client, "CURR 1");
  EXPECT_EQ(Query(*client, "*IDN?"), kNotANumber);
  EXPECT_EQ(Query(*client, "SYST:ERR?"), "-240,\"Hardware error;no answer from the load\"");
  // SYST:ERR? removed one error, so this counts the errors still queued.
  EXPECT_EQ(Query(*client, "SYST:ERR:COUN?"), "2");
}

TEST_F(ServerTest, ALineLongerThanTheLimitEndsTheConnection) {
  Serve();
  auto client = Connect();
  EXPECT_EQ(Query(*client, "SYST:ERR?"), "0,\"No error\"");
  // The spaces make the line reach the limit even after the *IDN? prefix.
  Send(*client, "*IDN?;" + std::string(kMaxLineLength, ' '));
  EXPECT_TRUE(Disconnected(*client));
  auto next = Connect();
  EXPECT_EQ(Query(*next, "*ESR?"), "128");  // a new client's own status: power on
}

TEST_F(ServerTest, ClientsBeyondTheLimitAreTurnedAway) {
  ServerOptions options;
  options.maxClients = 2;
  Serve(options);
  auto first = Connect();
  auto second = Connect();
  auto third = Connect();
  // The third client is dropped while the count stays at the limit of 2.
  EXPECT_TRUE(Disconnected(*third));
  EXPECT_EQ(server_->clients(), 2);
  EXPECT_EQ(Query(*second, "SYST:ERR?"), "0,\"No error\"");
}

TEST_F(ServerTest, AClientOutsideTheAllowedNetworksIsTurnedAway) {
  ServerOptions options;
  QString error;
  // Neither the network nor the single host covers loopback, so the local client is refused.
  ASSERT_TRUE(ParseAllowList(QStringLiteral("10.0.0.0/8,192.168.1.7"), options, error));
  Serve(options);
  auto client = Connect();
  EXPECT_TRUE(Disconnected(*client));
  ASSERT_TRUE(ParseAllowList(QStringLiteral("127.0.0.0/8"), options, error));
  // Serve replaces server_, destroying the refusing server before the new one listens.
  Serve(options);
  auto allowed = Connect();
  EXPECT_EQ(Query(*allowed, "SYST:ERR?"), "0,\"No error\"");
}

TEST_F(ServerTest, AnIdleClientIsDisconnected) {
  ServerOptions options;
  options.idleTimeoutSeconds = 1;
  Serve(options);
  auto client = Connect();
  EXPECT_EQ(Query(*client, "SYST:ERR?"), "0,\"No error\"");
  // With a 1 s idle timeout, the client is still connected 600 ms after its last query and is
  // dropped within 3 s.
  EXPECT_FALSE(Disconnected(*client, 600));
  EXPECT_TRUE(Disconnected(*client, 3000));
}

TEST(ListenAddress, Parses) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    quint16 port;
  };
  for (const Case& c : {Case{"0.0.0.0:5025", true, "0.0.0.0", 5025}, Case{"127.0.0.1", true, "127.0.0.1", 5025},
                        Case{":6000", true, "127.0.0.1", 6000}, Case{"[::1]:7000", true, "::1", 7000},
                        Case{"::1", true, "::1", 5025}, Case{"localhost:0", true, "127.0.0.1", 0},
                        Case{"1.2.3.4:99999", false, "", 0}, Case{"1.2.3.x:80", false, "", 0},
                        Case{"host:abc", false, "", 0}}) {
    ServerOptions options;
    QString error;
    EXPECT_EQ(ParseListenAddress(QString::fromLatin1(c.text), options, error), c.ok) << c.text;
    // The parsed address and port are checked only for input that parses.
    if (!c.ok) continue;
    EXPECT_EQ(options.address.toString().toStdString(), c.address) << c.text;
    EXPECT_EQ(options.port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace veldar::scpi
