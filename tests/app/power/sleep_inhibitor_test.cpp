// Without a system bus the inhibitor holds nothing and says why, so a discharge can go on.
#include "app/power/sleep_inhibitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace veldar {
namespace {

TEST(SleepInhibitor, WithoutASystemBusHoldsNothingAndSaysWhy) {
  QTemporaryDir dir;
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")).toUtf8());
  int argc = 1;
  char name[] = "sleep_inhibitor_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  SleepInhibitor inhibitor;
  QString error;
  EXPECT_FALSE(inhibitor.Acquire(QStringLiteral("test"), error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(inhibitor.held());
  inhibitor.Release();
}

}  // namespace
}  // namespace veldar
