// A program built on the installed Tavrix library: creates a control without a window and checks
// that its methods answer as they do without an engine.
#include <cstdio>

#include "link/tavrix/tavrix_ctrl.h"

int main() {
  tavrix::CTavrixCtrl ctrl;
  ctrl.SetLoadStepsCount(1);
  const bool harmless = ctrl.GetLoadWorkMode() == 5 && ctrl.SetCommStart() == 1 && !ctrl.HasControlWindow();
  std::printf("tavrix host: %s\n", harmless ? "ok" : "unexpected");
  return harmless ? 0 : 1;
}
