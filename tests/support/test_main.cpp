// GoogleTest entry point of every test executable. Tests never look at the machine's own serial
// ports (they use the pseudo-terminals they make) and Qt widgets render offscreen.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("VELDAR_NO_PORT_SCAN", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
