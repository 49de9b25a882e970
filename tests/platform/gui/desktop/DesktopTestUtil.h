#pragma once
// What the desktop programs' cases share: a form's X window, waiting for the window manager to
// take a form in, and letting the server and the manager answer.
#include "XDesktop.h"

#include "GuiTestUtil.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace desktoptest {

inline xdesktop::XWindow XOf(TWinControl* Form) { return xdesktop::WindowOf(guitest::WidgetOf(Form)); }

// Waits until the window manager has taken the window in (it lists the clients it manages).
inline bool Managed(TWinControl* Form) {
  return guitest::WaitFor(
      [&] {
        auto list = xdesktop::Stacking();
        return std::find(list.begin(), list.end(), XOf(Form)) != list.end();
      });
}

// Lets the server, the manager and the program answer everything asked of them so far: waits
// for those answers in order (xdesktop::Sync), however long a loaded machine takes for them.
inline void Settle() {
  EXPECT_TRUE(xdesktop::Sync()) << "the window manager or the program did not answer";
  Application->ProcessMessages();
}

}  // namespace desktoptest
