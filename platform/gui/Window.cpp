// Window functions by their platform names (focus, capture, device contexts, positions),
// the mouse object, popups and the hint window.
#include "gui/Window.h"

#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/QtBridge_p.h"
#include "gui/QtGlue_p.h"
#include "gui/Screen.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QRegion>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Keeps the focus, the mouse capture, the handed-out device contexts and the open popups behind
// the platform's window calls, and maps handles through FindControl to controls and their Qt
// widgets. Focus and capture are recorded here and mirrored to Qt, and the windows concerned are
// told by message; such a message can run code that changes the same state, so it is read again
// where that matters. Contexts draw into a widget's images and have to follow these when they are
// reallocated. Popups leave the list before they are hidden or their callback runs.
// ControlDestroyed clears a dying control out of all this.
HWND gFocus = 0;
// True while SetFocus moves Qt's own focus, so code that Qt tells of the change can see that it
// began here.
bool gSettingQtFocus = false;
HWND gCapture = 0;
// The control the captured mouse is meant for: the holding window's own, or a direct child without
// a window. GetCaptureControl checks that it still fits gCapture.
TControl* gCaptureControl = nullptr;

// What a handed-out context was made for. It names the window and not the image, because the
// images can be reallocated while the context is out.
struct TDCRecord {
  HWND Window;
  bool Frame;
};
std::map<HDC, TDCRecord>& OpenDCs() {
  static auto* m = new std::map<HDC, TDCRecord>;  // never freed: reached from destructors after main
  return *m;
}

TControlWidget* WidgetOf(HWND h) {
  TWinControl* c = FindControl(h);
  return c ? static_cast<TControlWidget*>(gui_glue::TAccess::Widget(c)) : nullptr;
}

}  // namespace

TMouse* Mouse = nullptr;

namespace gui_glue {

bool SettingQtFocus() { return gSettingQtFocus; }

void ForgetFocus() { gFocus = 0; }

// Points the device contexts handed out for a widget at its (reallocated) buffers.
void RetargetDCs(TControlWidget* W) {
  for (auto& [dc, rec] : OpenDCs()) {
    if (WidgetOf(rec.Window) != W) continue;
    // A frame context draws into the client image while there is no frame image, the same choice
    // GetWindowDC makes.
    SetDCImage(dc, rec.Frame && !W->FrameImage.isNull() ? &W->FrameImage : &W->ClientImage);
  }
}

// A raster image takes one painter at a time: the contexts handed out for a widget let go
// of theirs before the widget paints (they begin again when next used).
void SuspendDCs(TControlWidget* W) {
  for (auto& [dc, rec] : OpenDCs())
    if (WidgetOf(rec.Window) == W) dc->EndPainter();
}

void ControlDestroyed(TControl* Control) {
  // When a child without a window had the mouse, its parent keeps the capture and
  // GetCaptureControl then answers the parent.
  if (gCaptureControl == Control) {
    gCaptureControl = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(Control); w && gCapture == gui_glue::TAccess::WindowHandle(w)) gCapture = 0;
  }
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    HWND h = gui_glue::TAccess::WindowHandle(w);
    if (gCapture == h) gCapture = 0;
    if (gFocus == h) gFocus = 0;
    // The contexts draw into the widget's images, so they go with the window. A later ReleaseDC on
    // one of them finds no record and returns 0.
    for (auto it = OpenDCs().begin(); it != OpenDCs().end();) {
      if (it->second.Window == h) {
        DeleteDC(it->first);
        it = OpenDCs().erase(it);
      } else {
        ++it;
      }
    }
  }
  auto& pops = Popups();
  // An entry goes when either its popup or its owner dies, and its Close callback is not run.
  pops.erase(std::remove_if(pops.begin(), pops.end(),
                            [&](const TOpenPopup& p) { return p.Popup == Control || p.Owner == Control; }),
             pops.end());
  if (Screen) gui_glue::TAccess::ScreenControlDestroyed(Control);
  if (Application) gui_glue::TAccess::ApplicationControlDestroyed(Control);
  gui_glue::MouseControlDestroyed(Control);
}

}  // namespace gui_glue

// ================================================================ mouse

TPoint TMouse::CursorPos() const { return gui_glue::CursorPos(); }

void TMouse::SetCursorPos(TPoint p) { ::SetCursorPos(p.X, p.Y); }

HWND TMouse::Capture() const { return GetCapture(); }

void TMouse::SetCapture(HWND h) {
  if (h) ::SetCapture(h);
  else ReleaseCapture();
}

BOOL GetCursorPos(TPoint* Point) {
  if (!Point) return false;
  *Point = gui_glue::CursorPos();
  return true;
}

BOOL SetCursorPos(int X, int Y) {
  QCursor::setPos(X, Y);
  gui_glue::SetTrackedCursorPos({X, Y});
  return true;
}

// ================================================================ capture

HWND SetCapture(HWND Handle) {
  HWND old = gCapture;
  // Nothing is sent or grabbed for the same window, and gCaptureControl stays as it is.
  if (old == Handle) return old;
  gCapture = Handle;
  // SetCaptureControl records a child before it calls here; a child of the new window is kept, and
  // anything else gives way to the window's own control.
  if (!FindControl(Handle) || !gCaptureControl || gCaptureControl->Parent() != FindControl(Handle))
    gCaptureControl = FindControl(Handle);
  if (TControlWidget* w = WidgetOf(old)) {
    // Releases the grab only if it is still this widget's, so one taken by another widget stays.
    if (QWidget::mouseGrabber() == w) w->releaseMouse();
  }
  if (TControlWidget* w = WidgetOf(Handle)) {
    // Qt lets only a visible widget grab the mouse; for a hidden one the capture is just recorded
    // here.
    if (w->isVisible()) w->grabMouse();
  }
  // Sent last, so a handler that asks GetCapture already sees the new holder.
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(Handle));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = gCapture;
  // Cleared before the message goes out, so a handler that releases again finds nothing held and
  // causes no second message.
  gCapture = 0;
  gCaptureControl = nullptr;
  if (TControlWidget* w = WidgetOf(old))
    if (QWidget::mouseGrabber() == w) w->releaseMouse();
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() {
  if (gCapture && !IsWindow(gCapture)) gCapture = 0;
  return gCapture;
}

TControl* GetCaptureControl() {
  TWinControl* w = FindControl(GetCapture());
  // The recorded child counts while its parent holds the capture; after a change of parent the
  // window answers instead.
  if (w && gCaptureControl && gCaptureControl->Parent() == w) return gCaptureControl;
  return w;
}

void SetCaptureControl(TControl* Control) {
  if (!Control) {
    ReleaseCapture();
    return;
  }
  // A control with neither a window nor a parent cannot take the mouse, and the call does nothing.
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    gCaptureControl = w;
    SetCapture(w->Handle());
  } else if (Control->Parent()) {
    HWND h = Control->Parent()->Handle();
    // Set before the call so that SetCapture keeps the child, and again after it in case code run
    // by the messages changed it.
    gCaptureControl = Control;
    if (gCapture != h) SetCapture(h);
    gCaptureControl = Control;
  }
}

namespace gui_glue {
// The holder loses the capture by no doing of its own (a modal loop, deactivation).
void CancelCapture() {
  // The handle is kept because the release forgets it. The holder hears WM_CAPTURECHANGED first
  // and WM_CANCELMODE after, with the capture already free; a held scroll bar ends its hold on the
  // second.
  HWND h = GetCapture();
  if (!h) return;
  ReleaseCapture();
  SendMessage(h, WM_CANCELMODE, 0, 0);
}
}  // namespace gui_glue

// ================================================================ focus and activation

HWND GetFocus() {
  if (gFocus && !IsWindow(gFocus)) gFocus = 0;
  return gFocus;
}

HWND SetFocus(HWND Handle) {
  HWND old = GetFocus();
  if (Handle == old) return old;
  TWinControl* nc = FindControl(Handle);
  // An unknown handle leaves the focus where it is, while 0 goes on and takes it from the present
  // holder.
  if (Handle && !nc) return old;
  if (nc) {
    gui_glue::ActivateFormOf(nc);
    // Activating the form can itself move the focus. If it went to the wanted window nothing is
    // left to do; otherwise the window to notify is the one that has it now.
    if (GetFocus() == Handle) return old;
    old = GetFocus();
  }
  // Sent while gFocus still names the loser, so the next test can tell whether its handler moved
  // the focus.
  if (old) SendMessage(old, WM_KILLFOCUS, Handle, 0);
  if (GetFocus() != old) return old;  // the handler moved the focus elsewhere
  gFocus = Handle;
  if (nc) {
    gSettingQtFocus = true;
    gui_glue::TAccess::Widget(nc)->setFocus(Qt::OtherFocusReason);
    gSettingQtFocus = false;
  }
  if (Handle) SendMessage(Handle, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetActiveWindow() {
  if (Screen && Screen->ActiveCustomForm()) return Screen->ActiveCustomForm()->Handle();
  return 0;
}

BOOL EnableWindow(HWND Handle, BOOL Enable) {
  TControlWidget* w = WidgetOf(Handle);
  if (!w) return false;
  bool was = w->isEnabled();
  // The result tells whether the window was disabled before, as on the platform, even when nothing
  // changes.
  if (was == static_cast<bool>(Enable)) return !was;
  // Comes before the disabling, so a holder inside this window can end its drag while still
  // enabled.
  if (!Enable && GetCapture() && FindControl(Handle)->ContainsControl(FindControl(GetCapture()))) gui_glue::CancelCapture();
  w->setEnabled(Enable != 0);
  SendMessage(Handle, WM_ENABLE, Enable ? 1 : 0, 0);
  return !was;
}

BOOL IsWindowEnabled(HWND Handle) {
  TControlWidget* w = WidgetOf(Handle);
  return w && w->isEnabled();
}

BOOL IsWindowVisible(HWND Handle) {
  TWinControl* c = FindControl(Handle);
  return c && c->Showing();
}

BOOL ShowWindow(HWND Handle, int Command) {
  TWinControl* c = FindControl(Handle);
  if (!c) return false;
  bool was = c->Visible();
  auto* f = dynamic_cast<TCustomForm*>(c);
  switch (Command) {
    case SW_HIDE: c->SetVisible(false); break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE:
      // The state is set before showing, so a hidden form appears already minimized. A control
      // that is no form is just shown.
      if (f) f->SetWindowState(wsMinimized);
      c->SetVisible(true);
      break;
    case SW_SHOWMAXIMIZED:
      if (f) f->SetWindowState(wsMaximized);
      c->SetVisible(true);
      break;
    case SW_RESTORE: case SW_SHOWNORMAL:
      if (f) f->SetWindowState(wsNormal);
      c->SetVisible(true);
      break;
    default: c->SetVisible(true); break;
  }
  return was;
}

HWND GetParent(HWND Handle) {
  TWinControl* c = FindControl(Handle);
  return c && c->Parent() ? c->Parent()->Handle() : 0;
}

HWND WindowFromPoint(TPoint P) {
  QWidget* w = QApplication::widgetAt(P.X, P.Y);
  TWinControl* c = gui_glue::ControlOfWidget(w);
  return c ? c->Handle() : 0;
}

// ================================================================ painting

BOOL InvalidateRect(HWND Handle, const TRect* Rect, BOOL) {
  TWinControl* c = FindControl(Handle);
  if (!c) return false;
  c->InvalidateRect(Rect);
  return true;
}

BOOL ValidateRect(HWND Handle, const TRect* Rect) {
  TWinControl* c = FindControl(Handle);
  if (!c) return false;
  c->ValidateRect(Rect);
  return true;
}

BOOL UpdateWindow(HWND Handle) {
  TWinControl* c = FindControl(Handle);
  if (!c) return false;
  c->Update();
  return true;
}

BOOL RedrawWindow(HWND Handle, const TRect* Rect, HRGN, UINT Flags) {
  TWinControl* c = FindControl(Handle);
  if (!c) return false;
  auto* w = static_cast<TControlWidget*>(gui_glue::TAccess::Widget(c));
  if (Flags & RDW_FRAME) w->NeedsFramePaint = true;
  if (Flags & RDW_INVALIDATE) c->InvalidateRect(Rect);
  // Children get no rectangle, because Rect counts from this window's client corner and would mean
  // another place in theirs. With RDW_UPDATENOW they update inside their own calls, before this
  // window does.
  if (Flags & RDW_ALLCHILDREN)
    for (int i = 0; i < c->ControlCount(); ++i)
      if (auto* wc = dynamic_cast<TWinControl*>(c->Controls(i))) RedrawWindow(wc->Handle(), nullptr, nullptr, Flags);
  if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) c->Update();
  return true;
}

HDC GetDC(HWND Handle) {
  if (Handle == 0) return GetScreenDC();
  TControlWidget* w = WidgetOf(Handle);
  if (!w) return nullptr;
  w->EnsureBuffers();
  // The widget's own paint context may have a painter open on the image; it lets go so that the
  // new context can begin.
  if (w->PaintDC) w->PaintDC->EndPainter();
  HDC dc = CreateImageDC(&w->ClientImage);
  // The record lets RetargetDCs follow a reallocated image and ReleaseDC find the window. A
  // context that is not released lives until the window is destroyed.
  OpenDCs()[dc] = {Handle, false};
  return dc;
}

HDC GetWindowDC(HWND Handle) {
  if (Handle == 0) return GetScreenDC();
  TControlWidget* w = WidgetOf(Handle);
  if (!w) return nullptr;
  w->EnsureBuffers();
  if (w->PaintDC) w->PaintDC->EndPainter();
  bool frame = !w->FrameImage.isNull();
  HDC dc = CreateImageDC(frame ? &w->FrameImage : &w->ClientImage);
  OpenDCs()[dc] = {Handle, frame};
  return dc;
}

int ReleaseDC(HWND Handle, HDC DC) {
  // The screen's context was never recorded, so releasing it does nothing and reports success, as
  // null does.
  if (!DC || DC == GetScreenDC()) return 1;
  auto it = OpenDCs().find(DC);
  if (it == OpenDCs().end()) return 0;
  // The window comes from the record, not from the Handle argument, and is copied before the entry
  // is erased.
  HWND h = it->second.Window;
  OpenDCs().erase(it);
  DeleteDC(DC);
  if (TControlWidget* w = WidgetOf(h)) w->ScheduleAll();
  return 1;
}

int SetWindowRgn(HWND Handle, HRGN Region, BOOL) {
  TWinControl* c = FindControl(Handle);
  // On failure the region stays the caller's; after success the caller must neither use nor delete
  // it.
  if (!c) return 0;
  c->SetWindowRgn(Region);
  if (Region) DeleteObject(Region);  // the window owns the region from now on
  return 1;
}

namespace {

// Moves the pixels of Area by (DX, DY) within the client image; what the move leaves
// uncovered inside Area is returned as the region to paint again.
QRegion MoveClientPixels(TControlWidget* W, const QRect& Area, int DX, int DY) {
  // Moving a 100 by 80 area at the origin by (0, -20) gives rows 0 to 59 as the target, and rows
  // 60 to 79 come back as uncovered. A move by the full size or more leaves no target, and the
  // whole area is returned.
  QRect dest = Area.translated(DX, DY).intersected(Area);
  W->SettleBuffers();
  if (!dest.isEmpty()) {
    // The rows are written directly, so no painter may stay open on the image.
    gui_glue::SuspendDCs(W);
    W->NewClientLineage();
    QImage& img = W->ClientImage;
    const int bpp = 4;  // Format_RGB32
    int rows = dest.height(), bytes = dest.width() * bpp;
    // Rows are copied in the order that never reads a row already overwritten.
    for (int k = 0; k < rows; ++k) {
      int y = DY > 0 ? dest.bottom() - k : dest.top() + k;
      uchar* to = img.scanLine(y) + dest.left() * bpp;
      const uchar* from = img.constScanLine(y - DY) + (dest.left() - DX) * bpp;
      // With DY 0 the source and target lie in one row and can overlap, which memmove allows and
      // memcpy does not.
      std::memmove(to, from, size_t(bytes));
    }
  }
  return QRegion(Area).subtracted(QRegion(dest));
}

}  // namespace

BOOL ScrollWindow(HWND Handle, int DX, int DY, const TRect* Rect, const TRect* ClipRect) {
  TWinControl* c = FindControl(Handle);
  if (!c) return false;
  // Child windows move along when the whole client scrolls and stay when a Rect is given. This
  // comes before the test below, so they move even if the pixels do not.
  if (!Rect) {
    for (int i = 0; i < c->ControlCount(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i)))
        w->SetBounds(w->Left() + DX, w->Top() + DY, w->Width(), w->Height());
  }
  TControlWidget* w = WidgetOf(Handle);
  if (!w || w->NeedsPaint || w->PaintFailed || w->ClientImage.isNull()) {
    // A whole paint is due anyway: nothing worth moving.
    c->Invalidate();
    return true;
  }
  QRect client(0, 0, w->ClientImage.width(), w->ClientImage.height());
  auto q = [](const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); };
  // Cut to the image, because MoveClientPixels copies rows without checking bounds.
  QRect area = (Rect ? q(*Rect) : client).intersected(client);
  // Narrowing the area itself means pixels are neither taken from outside the clip nor put there.
  if (ClipRect) area = area.intersected(q(*ClipRect));
  QRegion uncovered = MoveClientPixels(w, area, DX, DY);
  // A part already waiting for its paint moves with its pixels where they moved.
  QRegion pending;
  if (w->NeedsPartialPaint) {
    QRegion p(w->PartialArea);
    // With an area of rows 0 to 99 and DY -10, waiting rows 50 to 59 become 40 to 49. What leaves
    // the area is dropped, and the waiting part outside it stays in place.
    pending = p.intersected(area).translated(DX, DY).intersected(area).united(p.subtracted(area));
  }
  // PartialArea is a single rectangle, so it has to enclose everything due; the excess costs just
  // some extra painting.
  QRect dirty = uncovered.united(pending).boundingRect();
  if (!dirty.isEmpty()) {
    w->PartialArea = dirty;
    w->NeedsPartialPaint = true;
  }
  // The moved pixels must reach the screen too, so the area is scheduled even when nothing is left
  // to paint.
  w->ScheduleClient(area);
  return true;
}

// ================================================================ positions

BOOL GetClientRect(HWND Handle, TRect* R) {
  TWinControl* c = FindControl(Handle);
  if (!c || !R) return false;
  *R = c->ClientRect();
  return true;
}

BOOL GetWindowRect(HWND Handle, TRect* R) {
  TWinControl* c = FindControl(Handle);
  if (!c || !R) return false;
  TPoint o = c->Parent() ? c->Parent()->ClientToScreen({c->Left(), c->Top()}) : TPoint{c->Left(), c->Top()};
  // Without a parent the corner is worked back from the client's origin: a client at (108, 130)
  // with margins 8 and 30 gives (100, 100).
  if (!c->Parent()) {
    TPoint co = c->ClientOrigin();
    TRect nc = c->NonClientMargins();
    o = {co.X - nc.Left, co.Y - nc.Top};
  }
  *R = Bounds(o.X, o.Y, c->Width(), c->Height());
  return true;
}

BOOL ClientToScreen(HWND Handle, TPoint* P) {
  TWinControl* c = FindControl(Handle);
  if (!c || !P) return false;
  *P = c->ClientToScreen(*P);
  return true;
}

BOOL ScreenToClient(HWND Handle, TPoint* P) {
  TWinControl* c = FindControl(Handle);
  if (!c || !P) return false;
  *P = c->ScreenToClient(*P);
  return true;
}

int MapWindowPoints(HWND From, HWND To, TPoint* Points, int Count) {
  TPoint o1{0, 0}, o2{0, 0};
  // A handle with no control keeps the origin (0, 0), which makes its side screen coordinates.
  if (TWinControl* f = FindControl(From)) o1 = f->ClientOrigin();
  if (TWinControl* t = FindControl(To)) o2 = t->ClientOrigin();
  // With From at (100, 50) and To at (130, 90), each point moves by (-30, -40). The shift is also
  // the packed result, so 0 can simply mean equal origins.
  int dx = o1.X - o2.X, dy = o1.Y - o2.Y;
  for (int i = 0; i < Count; ++i) {
    Points[i].X += dx;
    Points[i].Y += dy;
  }
  return MakeLParam(dx, dy);
}

BOOL SetWindowPos(HWND Handle, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
  TWinControl* c = FindControl(Handle);
  if (!c) return false;
  // Goes first, so the new margins count for the bounds set next. SetWindowLong leaves this step
  // to its caller.
  if (Flags & SWP_FRAMECHANGED) c->FrameChanged();
  // SetBounds takes place and size together, so the half a flag excludes is filled from the
  // control.
  int l = (Flags & SWP_NOMOVE) ? c->Left() : X;
  int t = (Flags & SWP_NOMOVE) ? c->Top() : Y;
  int w = (Flags & SWP_NOSIZE) ? c->Width() : Cx;
  int h = (Flags & SWP_NOSIZE) ? c->Height() : Cy;
  if (!(Flags & (SWP_NOMOVE)) || !(Flags & SWP_NOSIZE)) c->SetBounds(l, t, w, h);
  if (!(Flags & SWP_NOZORDER)) {
    if (InsertAfter == HWND_TOP || InsertAfter == HWND_TOPMOST) c->BringToFront();
    else if (InsertAfter == HWND_BOTTOM) c->SendToBack();
  }
  if (Flags & SWP_SHOWWINDOW) c->SetVisible(true);
  if (Flags & SWP_HIDEWINDOW) c->SetVisible(false);
  return true;
}

BOOL MoveWindow(HWND Handle, int X, int Y, int Width, int Height, BOOL) {
  // HWND_TOP is 0, so without SWP_NOZORDER the move would also bring the window to the front.
  return SetWindowPos(Handle, 0, X, Y, Width, Height, SWP_NOZORDER);
}

long GetWindowLong(HWND Handle, int Index) {
  TWinControl* c = FindControl(Handle);
  if (!c) return 0;
  switch (Index) {
    case GWL_STYLE: c->HandleNeeded(); return static_cast<long>(c->WindowStyle());
    case GWL_EXSTYLE: c->HandleNeeded(); return static_cast<long>(c->WindowExStyle());
    default: return 0;
  }
}

long SetWindowLong(HWND Handle, int Index, long Value) {
  TWinControl* c = FindControl(Handle);
  if (!c) return 0;
  c->HandleNeeded();
  // An index other than the two styles changes nothing and returns 0.
  long old = GetWindowLong(Handle, Index);
  // As on the platform, the frame is measured again only after SetWindowPos(SWP_FRAMECHANGED).
  if (Index == GWL_STYLE) gui_glue::TAccess::SetStyles(c, static_cast<DWORD>(Value), c->WindowExStyle());
  else if (Index == GWL_EXSTYLE) gui_glue::TAccess::SetStyles(c, c->WindowStyle(), static_cast<DWORD>(Value));
  return old;
}

// ================================================================ popups

namespace gui_glue {

std::vector<TOpenPopup>& Popups() {
  static auto* v = new std::vector<TOpenPopup>;  // never freed: reached from destructors after main
  return *v;
}

void ClosePopup(TWinControl* Popup) {
  auto& v = Popups();
  auto it = std::find_if(v.begin(), v.end(), [&](const TOpenPopup& p) { return p.Popup == Popup; });
  if (it == v.end()) return;
  // The callback is copied and the entry erased before the call, because the callback may edit the
  // list itself, as the hint window's does. A popup not in the list is left alone, so closing
  // twice does no more.
  auto close = it->Close;
  v.erase(it);
  if (close) close();
  else Popup->SetVisible(false);
}

}  // namespace gui_glue

TPoint PlacePopup(const TRect& Anchor, TSize Size, bool AlignRight) {
  TRect a = Screen ? Screen->MonitorFromPoint({Anchor.Left, Anchor.Bottom})->WorkareaRect() : Rect(0, 0, 1024, 768);
  int x = AlignRight ? Anchor.Right - Size.cx : Anchor.Left;
  // Example: an anchor from 680 to 700, a work area from 0 to 768 and a popup 200 high. It would
  // end at 900, and 68 below is less than 680 above, so it opens at 480.
  int y = Anchor.Bottom;
  // Opens upward when it does not fit below and there is more room above.
  if (y + Size.cy > a.Bottom && (a.Bottom - Anchor.Bottom) < (Anchor.Top - a.Top)) y = Anchor.Top - Size.cy;
  // The right edge is corrected before the left, so a popup wider than the area keeps its left
  // side in view; bottom and top follow the same order.
  if (x + Size.cx > a.Right) x = a.Right - Size.cx;
  if (x < a.Left) x = a.Left;
  if (y + Size.cy > a.Bottom) y = a.Bottom - Size.cy;
  if (y < a.Top) y = a.Top;
  return {x, y};
}

void ShowPopupAt(TWinControl* Popup, int X, int Y, TWinControl* Owner, std::function<void()> Close) {
  if (!Popup) return;
  if (Popup->Parent()) Popup->SetParent(nullptr);
  Popup->HandleNeeded();
  QWidget* w = gui_glue::TAccess::Widget(Popup);
  if (!(w->windowFlags() & Qt::Tool)) {
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  Popup->SetBounds(X, Y, Popup->Width(), Popup->Height());
  auto& v = gui_glue::Popups();
  // The old entry goes first, so a popup shown again is listed once, with its new owner and
  // callback.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const gui_glue::TOpenPopup& p) { return p.Popup == Popup; }), v.end());
  v.push_back({QPointer<QWidget>(w), Popup, Owner, std::move(Close)});
  Popup->SetVisible(true);
  w->raise();
}

void ShowPopupBelow(TWinControl* Popup, TControl* Anchor, const TRect& AnchorRect, bool AlignRight,
                    std::function<void()> Close) {
  // AnchorRect counts from the anchor's client corner, while PlacePopup works on the screen. Popup
  // and Anchor must not be null.
  TPoint tl = Anchor->ClientToScreen(AnchorRect.TopLeft());
  TRect screen = Bounds(tl.X, tl.Y, AnchorRect.Width(), AnchorRect.Height());
  TPoint p = PlacePopup(screen, {Popup->Width(), Popup->Height()}, AlignRight);
  // An anchor without a window passes the ownership to its parent; when the owner is destroyed,
  // the entry goes with it.
  ShowPopupAt(Popup, p.X, p.Y, dynamic_cast<TWinControl*>(Anchor) ? static_cast<TWinControl*>(Anchor) : Anchor->Parent(),
              std::move(Close));
}

void HidePopup(TWinControl* Popup) {
  // Unlike ClosePopup this does not run the callback, and it also hides a popup that is not
  // listed.
  auto& v = gui_glue::Popups();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const gui_glue::TOpenPopup& p) { return p.Popup == Popup; }), v.end());
  Popup->SetVisible(false);
}

std::vector<TWinControl*> OpenPopups() {
  // The caller gets a copy, so closing popups while walking it does not upset the loop.
  std::vector<TWinControl*> r;
  for (auto& p : gui_glue::Popups()) r.push_back(p.Popup);
  return r;
}

// ================================================================ THintWindow

KELM_PUBLISH(THintWindow) {}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(Application ? Application->HintColor() : clInfoBk);
  if (Screen) Font()->Assign(Screen->HintFont());
  SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  // Replaces the inherited styles instead of adding to them, so no child or caption bits remain.
  P.Style = WS_POPUP | WS_BORDER;
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const String& AHint, void*) {
  TRect r = Rect(0, 0, MaxWidth, 0);
  HDC dc = GetScreenDC();
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  // DT_CALCRECT draws nothing: it sets r to the size of the text wrapped within MaxWidth.
  DrawText(dc, AHint, -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  // Text of 100 by 13 gives a hint of 106 by 15. Paint takes 2 off each side and 1 off top and
  // bottom, so the two must be changed together.
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

void THintWindow::ActivateHint(const TRect& R, const String& AHint) {
  SetCaption(AHint);
  TRect a = Screen ? Screen->MonitorFromPoint(R.TopLeft())->WorkareaRect() : R;
  TRect r = R;
  // The hint is shifted and not shrunk, which keeps the measured line breaks: with the area ending
  // at 1000, a hint from 950 to 1050 moves to 900.
  if (r.Right > a.Right) OffsetRect(r, a.Right - r.Right, 0);
  if (r.Left < a.Left) OffsetRect(r, a.Left - r.Left, 0);
  if (r.Bottom > a.Bottom) OffsetRect(r, 0, a.Bottom - r.Bottom);
  ShowPopupAt(this, r.Left, r.Top, nullptr, [this] { ReleaseHandle(); });
  // ShowPopupAt keeps the size the window had, so the size for the new text is set here.
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  // The window is hidden and can be shown again by ActivateHint. When this runs as the callback of
  // ClosePopup, the entry is already gone and the erase finds nothing.
  auto& v = gui_glue::Popups();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const gui_glue::TOpenPopup& p) { return p.Popup == this; }), v.end());
  SetVisible(false);
}

bool THintWindow::IsHintMsg(const TMsg& Msg) const {
  // Keys, buttons, the wheel and changes of activation count. WM_MOUSEMOVE lies inside the mouse
  // range and has to be excluded by name.
  return (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) ||
         (Msg.message >= WM_MOUSEFIRST && Msg.message <= WM_MOUSELAST && Msg.message != WM_MOUSEMOVE) ||
         Msg.message == CM_ACTIVATE || Msg.message == CM_DEACTIVATE || Msg.message == WM_ACTIVATEAPP;
}

void THintWindow::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  InflateRect(r, -2, -1);
  c->Font()->Assign(Font());
  c->Font()->SetColor(clInfoText);
  // Set after the fill, which needs the solid brush; the text then leaves the background as it is.
  c->Brush()->SetStyle(bsClear);
  DrawText(c->Handle(), Caption(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::Dispatch(TMessage& M) {
  if (M.Msg == WM_NCHITTEST) {
    // The mouse passes through the hint to what lies beneath it.
    M.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(M);
}

// ================================================================ screenshots

bool GrabToPng(TControl* Control, const String& FileName) {
  if (!Control) return false;
  QImage img;
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    w->HandleNeeded();
    img = gui_glue::TAccess::Widget(w)->grab().toImage();
  } else if (TWinControl* p = Control->Parent()) {
    p->HandleNeeded();
    QWidget* pw = gui_glue::TAccess::Widget(p);
    // A control without a window is cut out of its parent's picture. Left and Top count from the
    // client's corner, so the inside margins are added to get widget coordinates.
    TRect in = gui_glue::TAccess::InsideMarginsOf(p);
    img = pw->grab(QRect(Control->Left() + in.Left, Control->Top() + in.Top, Control->Width(), Control->Height()))
              .toImage();
  } else {
    return false;
  }
  if (img.isNull()) return false;
  // A failed write becomes a false result here instead of an exception for the caller.
  try {
    SavePngFile(img, FileName);
  } catch (const Exception&) {
    return false;
  }
  return true;
}
