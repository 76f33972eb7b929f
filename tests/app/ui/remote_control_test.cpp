// The main window hosting the remote-control server, against a simulated load on a pseudo-terminal:
// off by default; switched on in the options file, it listens, counts its clients in the status
// bar, and the window shows what a client changes (mode, setpoint, input) as the load answers it.
#include "app/scpi/remote_options.h"
#include "app/ui/form_config_sys.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/remote_control.h"
#include "tests/app/ui/window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>

using namespace veldar;
using namespace veldar::ui;
using namespace veldar::testing;

namespace {

constexpr int kWait = 15000;

class RemoteControlTest : public QObject {
  Q_OBJECT

 private:
  QLabel* remotePanel(TFormMain& window) { return window.findChild<QLabel*>(QStringLiteral("StatusPanelRemote")); }

  // The reply line to `line`, or "(none)".
  QString query(QTcpSocket& socket, const QByteArray& line) {
    socket.write(line + '\n');
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, kWait)) return QStringLiteral("(none)");
    return QString::fromLatin1(socket.readLine().trimmed());
  }

 private slots:
  void offByDefault() {
    DataDir data;
    auto load = simulatedLoad(data.file("load-COM1"));
    data.mapPorts({{1, data.file("load-COM1")}});
    auto window = startedWindow(data);
    QVERIFY(!window->remote().serving());
    QVERIFY(remotePanel(*window)->isHidden());
    TFormConfigSys dialog(window->language(), window.get());
    QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("CheckBoxRemoteControl"))->isChecked());
  }

  void windowFollowsTheClient() {
    DataDir data;
    {
      QSettings options(data.file(QStringLiteral("Options.ini")), QSettings::IniFormat);
      options.setValue(QStringLiteral("Remote/Enabled"), true);
      options.setValue(QStringLiteral("Remote/Listen"), QStringLiteral("127.0.0.1:0"));
    }
    auto load = simulatedLoad(data.file("load-COM1"));
    data.mapPorts({{1, data.file("load-COM1")}});
    auto window = startedWindow(data);
    QVERIFY(window->remote().serving());
    // The load identified: until then a client's commands find no link.
    QTRY_VERIFY_WITH_TIMEOUT(window->poll().linkUp() && !window->currentModel().name.isEmpty(), kWait);
    QCOMPARE(remotePanel(*window)->text(), QStringLiteral("Remote: 0 clients"));
    QVERIFY(remotePanel(*window)->isVisible());

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, window->remote().port());
    QTRY_COMPARE_WITH_TIMEOUT(remotePanel(*window)->text(), QStringLiteral("Remote: 1 client"), kWait);

    auto* cv = window->findChild<QAbstractButton*>(QStringLiteral("sbCV"));
    auto* input = window->findChild<QAbstractButton*>(QStringLiteral("iSwitchToggleRun"));
    auto* setpoint = window->findChild<SevenSegmentReadout*>(QStringLiteral("iSevenSegmentSetupValue"));
    QVERIFY(cv && input && setpoint);
    QVERIFY(!cv->isChecked());
    QVERIFY(!input->isChecked());
    client.write("VOLT 23.9;FUNC VOLT;INP ON\n");
    QCOMPARE(query(client, "*OPC?"), QStringLiteral("1"));
    QTRY_VERIFY2_WITH_TIMEOUT(cv->isChecked(),
                              qPrintable(QStringLiteral("engine mode %1, load mode %2")
                                             .arg(window->poll().modeIndex())
                                             .arg(int(load->snapshot().settings.mode))),
                              kWait);
    QTRY_VERIFY_WITH_TIMEOUT(input->isChecked(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(setpoint->value() - 23.9) < 1e-3, kWait);
    QCOMPARE(query(client, "FUNC?;VOLT?;INP?;SYST:ERR?"), QStringLiteral("VOLT;23.9;1;0,\"No error\""));
    QVERIFY(load->snapshot().settings.inputOn);

    // The Config dialog's Ok with remote control still on keeps the client; switched off, the
    // server goes and its client with it.
    bool ticked = false;
    TFormConfigSys::setNextScript([&](TFormConfigSys& dialog) {
      ticked = dialog.findChild<QCheckBox*>(QStringLiteral("CheckBoxRemoteControl"))->isChecked();
      dialog.accept();
    });
    window->tbConfigClick();
    QVERIFY(ticked);
    QCOMPARE(remotePanel(*window)->text(), QStringLiteral("Remote: 1 client"));
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
    TFormConfigSys::setNextScript([](TFormConfigSys& dialog) {
      dialog.findChild<QCheckBox*>(QStringLiteral("CheckBoxRemoteControl"))->setChecked(false);
      dialog.accept();
    });
    window->tbConfigClick();
    QVERIFY(!window->remote().serving());
    QVERIFY(remotePanel(*window)->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, kWait);
    QVERIFY(!scpi::ReadRemoteOptions(data.file(QStringLiteral("Options.ini"))).enabled);
  }
};

}  // namespace

QTEST_MAIN(RemoteControlTest)
#include "remote_control_test.moc"
