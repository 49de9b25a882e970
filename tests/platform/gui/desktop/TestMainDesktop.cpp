// Test entry point for windows as a window manager sees them: the program runs on an X server
// of its own with a window manager (Xvfb and openbox, started here once for the process and
// ended with it). Listing the cases needs neither.
#include "XDesktop.h"

#include "gui/Application.h"

#include "IsolatedSettings.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  IsolatedTestSettings settings;
  if (!xdesktop::Start()) {
    xdesktop::Stop();
    return 1;
  }
  InitApplication(argc, argv);
  int rc = RUN_ALL_TESTS();
  xdesktop::LeaveProgram();
  DoneApplication();
  xdesktop::Stop();
  return rc;
}
