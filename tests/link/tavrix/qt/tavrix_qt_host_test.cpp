/*
 * Checks that a control built with a poster that queues every task on the QCoreApplication calls
 * its ReceiveData handler on the application's thread. A scripted load on COM11 answers one
 * readings request. The handler records its thread and voltage, then quits the loop. A ten-second
 * single-shot timer ends the loop with 1 if no notification comes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "link/tavrix/tavrix_ctrl.h"
#include "link/tavrix/tavrix_ports.h"
#include "tests/link/protocol/reply_frames.h"
#include "tests/link/tavrix/scripted_load.h"

namespace tavrixtest {
namespace {

TEST(QtHost, ReceiveDataRunsOnTheQtThreadThroughAQueuedCall) {
  int argc = 1;
  char name[] = "tavrix_qt_host_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ScriptedLoad load;
  tavrix::SetPortDevice(11, load.DevicePath());

  tavrix::CTavrixCtrl ctrl([&app](std::function<void()> task) {
    // With Qt::QueuedConnection the task is posted as an event to app, so it runs on app's thread
    // once exec() is running, whichever thread posted it.
    QMetaObject::invokeMethod(&app, std::move(task), Qt::QueuedConnection);
  });
  QThread* handlerThread = nullptr;
  double voltage = 0;
  ctrl.SetReceiveDataCallback([&] {
    handlerThread = QThread::currentThread();
    voltage = ctrl.GetLoadVoltage();
    app.quit();
  });
  ctrl.SetCommPort(11);
  ASSERT_EQ(ctrl.SetCommStart(), 1);
  ctrl.SetLoadReadInputDatas(11);
  ASSERT_TRUE(load.NextRequest().has_value());
  load.Send(testreplies::Readings(24.5, 2, 49));

  QTimer::singleShot(10000, &app, [&app] { app.exit(1); });
  EXPECT_EQ(app.exec(), 0) << "no ReceiveData within 10 s";
  EXPECT_EQ(handlerThread, app.thread());
  EXPECT_DOUBLE_EQ(voltage, 24.5);
  tavrix::ClearPortDevices();
}

}  // namespace
}  // namespace tavrixtest
