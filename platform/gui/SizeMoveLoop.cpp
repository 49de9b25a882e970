// The move and size loop of a window dragged by its frame. The window manager draws the frame
// and moves the window itself: the program sees its window change place and size, step by
// step or once at the end, and never the press or the release on the frame. The end of the
// drag is what a window needs (the report designer stores a dialog's bounds then, one undo
// step a drag), so the pointer's buttons are read from the X server: the drag lasts while a
// button is down that the program did not see pressed.
#include "gui/SizeMoveLoop_p.h"

#include "gui/QtGlue_p.h"

#include "gui/Messages.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// True while the X server holds one of the first three mouse buttons down; false where the
// program runs on no X server (the headless platforms).
bool ServerButtonDown() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (!screens.rem) return false;
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, screens.data->root), nullptr);
  if (!reply) return false;
  const bool down = (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
  std::free(reply);
  return down;
}

// The windows being dragged by their frames, and the watch that ends their drags.
struct TFrameDrags {
  std::vector<HWND> Windows;
  QTimer* Watch = nullptr;
};

TFrameDrags& Drags() {
  static auto* drags = new TFrameDrags;  // never freed: reached from destructors after main
  return *drags;
}

void EndDragsWhenReleased() {
  TFrameDrags& d = Drags();
  if (ServerButtonDown()) return;
  d.Watch->stop();
  std::vector<HWND> ended;
  ended.swap(d.Windows);
  // A window freed during its drag has no handle any more: the message to it is dropped.
  for (HWND h : ended) SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

// The pointer on the window's frame and off its client area: where a drag of the frame goes on
// or ends (the title bar, a border or a corner), and where a move or size by code rarely finds
// it.
bool PointerOnFrame(QWidget* W) {
  const QPoint p = QCursor::pos();
  return W->frameGeometry().adjusted(-4, -4, 4, 4).contains(p) && !W->geometry().contains(p);
}

}  // namespace

namespace gui_glue {

void WindowPlacedByManager(TWinControl* Window) {
  if (!Window || !Window->HandleAllocated()) return;
  TFrameDrags& d = Drags();
  const HWND h = Window->Handle();
  if (std::find(d.Windows.begin(), d.Windows.end(), h) != d.Windows.end()) return;
  QWidget* w = TAccess::Widget(Window);
  QWindow* native = w->windowHandle();
  // A press the program saw is its own (a click that shows or moves the window by code); a
  // window being shown is placed, not moved; a maximised or minimised one is not dragged.
  if (QGuiApplication::mouseButtons() != Qt::NoButton || !native || !native->isExposed()) return;
  if (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  if (!PointerOnFrame(w)) return;
  // The loop ends at the watch's first look once every button is up: a manager that reports
  // the place only when the drag is over (many do for moves) has ended it already, and the
  // move and the size it reports together end it once.
  SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
  if (!d.Watch) {
    d.Watch = new QTimer(qApp);
    d.Watch->setInterval(20);
    QObject::connect(d.Watch, &QTimer::timeout, [] { EndDragsWhenReleased(); });
  }
  d.Windows.push_back(h);
  d.Watch->start();
}

}  // namespace gui_glue
