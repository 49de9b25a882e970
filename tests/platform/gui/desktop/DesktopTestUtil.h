#pragma once
// What the desktop programs' cases share: a form's X window, waiting for the window manager to
// take a form in, and letting the server and the manager answer.
#include "XDesktop.h"

#include "GuiTestUtil.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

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

// Lets the server and the manager answer what was asked of them.
inline void Settle(int Ms = 150) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) {
    Application->ProcessMessages();
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
}

}  // namespace desktoptest
