// The screen: forms and data modules, the active form and control, cursors and monitors.
#include "gui/Screen.h"
#include "gui/WinUser.h"
#include "gui/DibLayout_p.h"
#include "gui/Graphics_p.h"

#include "gui/DataModule.h"
#include "gui/Forms.h"
#include "gui/QtBridge_p.h"
#include "gui/QtGlue_p.h"

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/Filer.h"
#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <map>

// Keeps the application-wide list of forms, the active form and control, the cursors and a
// snapshot of the monitors, reached through one global object. Forms join at the back of a vector
// and move to its front when activated, so its order is the z-order. Monitor queries refresh the
// snapshot from Qt, then answer from it. Cursor handles are heap objects around a QCursor; the
// numbered ones live in a static map that the destructor empties. ScreenControlDestroyed and
// ScreenSetActiveForm use Screen without a null test, so it must be set before they run.
TScreen* Screen = nullptr;

// The object an HCURSOR points to. It is made with new, so each handle needs one owner that
// deletes it once.
struct HCURSOR__ {
  QCursor Cursor;
};

HCURSOR LoadCursor(int Instance, int CursorId) {
  static const std::map<int, TCursor> system = {
      {IDC_ARROW, crArrow},     {IDC_IBEAM, crIBeam},       {IDC_WAIT, crHourGlass},     {IDC_CROSS, crCross},
      {IDC_UPARROW, crUpArrow}, {IDC_SIZENWSE, crSizeNWSE}, {IDC_SIZENESW, crSizeNESW}, {IDC_SIZEWE, crSizeWE},
      {IDC_SIZENS, crSizeNS},   {IDC_SIZEALL, crSizeAll},   {IDC_NO, crNo},              {IDC_HAND, crHandPoint},
      {IDC_APPSTARTING, crAppStart}, {IDC_HELP, crHelp}};
  auto it = system.find(CursorId);
  // Just the predefined ids with Instance 0 are served; anything else gives nullptr.
  if (Instance != 0 || it == system.end()) return nullptr;
  return new HCURSOR__{gui_glue::QtCursor(it->second)};
}

KELM_PUBLISH(TScreen) {}

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  FHintFont = std::make_unique<TFont>();
  FMenuFont = std::make_unique<TFont>();
  FIconFont = std::make_unique<TFont>();
  for (TFont* f : {FHintFont.get(), FMenuFont.get(), FIconFont.get()}) {
    f->SetName("宋体");
    // By the Windows convention a negative height is the character height: 12 pixels at 96 per
    // inch is 12 * 72 / 96 = 9 points.
    f->SetHeight(-12);
  }
}

TScreen::~TScreen() {
  // SetCursor keeps at most one override on Qt's stack, so one restore is enough, and with
  // crDefault there is none to take off.
  if (FCursor != crDefault) QGuiApplication::restoreOverrideCursor();
  for (auto& [id, h] : gui_glue::TAccess::ScreenCursors()) delete h;
  // The map is static and outlives this object, so the deleted handles must not stay in it.
  gui_glue::TAccess::ScreenCursors().clear();
}

int TScreen::FormCount() const {
  int n = 0;
  for (TCustomForm* f : FForms)
    if (dynamic_cast<TForm*>(f)) ++n;
  return n;
}

// Index counts TForm descendants only: in a list of a plain custom form, A and B, index 1 is B. A
// negative or too large index matches nothing and ends in ListIndexError.
TForm* TScreen::Forms(int Index) const {
  int n = 0;
  for (TCustomForm* f : FForms)
    if (auto* t = dynamic_cast<TForm*>(f)) {
      if (n == Index) return t;
      ++n;
    }
  ListIndexError(Index);
}

TCustomForm* TScreen::CustomForms(int Index) const {
  if (Index < 0 || Index >= CustomFormCount()) ListIndexError(Index);
  return FForms[static_cast<std::size_t>(Index)];
}

TDataModule* TScreen::DataModules(int Index) const {
  if (Index < 0 || Index >= DataModuleCount()) ListIndexError(Index);
  return FDataModules[static_cast<std::size_t>(Index)];
}

// Gives nullptr both when no form is active and when the active one is not a TForm.
TForm* TScreen::ActiveForm() const { return dynamic_cast<TForm*>(FActiveCustomForm); }

void TScreen::AddForm(TCustomForm* F) { FForms.push_back(F); }

void TScreen::RemoveForm(TCustomForm* F) {
  // The form leaves the list before the event fires, so a handler no longer finds it there.
  FForms.erase(std::remove(FForms.begin(), FForms.end(), F), FForms.end());
  if (FActiveCustomForm == F) {
    FActiveCustomForm = nullptr;
    OnActiveFormChange(this);
  }
  // Drops a pointer into the form that is going; OnActiveControlChange is not fired for this.
  if (FActiveControl && GetParentForm(FActiveControl) == F) FActiveControl = nullptr;
}

void TScreen::MoveFormToFront(TCustomForm* F) {
  auto it = std::find(FForms.begin(), FForms.end(), F);
  if (it == FForms.end()) return;
  FForms.erase(it);
  FForms.insert(FForms.begin(), F);
}

void TScreen::SetActiveForm(TCustomForm* F) {
  // An already active form is still brought to the front; only the event depends on a change. Null
  // clears the active form and leaves the order alone.
  if (F) MoveFormToFront(F);
  if (F == FActiveCustomForm) return;
  FActiveCustomForm = F;
  OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* C) {
  if (C == FActiveControl) return;
  FActiveControl = C;
  OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor v) {
  if (v == FCursor) return;
  TCursor old = FCursor;
  FCursor = v;
  // Holds Qt's override stack at depth 0 or 1: from crDefault to crHourGlass pushes, on to crCross
  // replaces the top, back to crDefault pops.
  if (v == crDefault) {
    QGuiApplication::restoreOverrideCursor();
  } else if (old == crDefault) {
    QGuiApplication::setOverrideCursor(gui_glue::QtCursor(v));
  } else {
    QGuiApplication::changeOverrideCursor(gui_glue::QtCursor(v));
  }
}

HCURSOR TScreen::Cursors(int Index) const {
  auto& m = gui_glue::TAccess::ScreenCursors();
  auto it = m.find(Index);
  if (it != m.end()) return it->second;
  // Ids from crSizeAll up to 0 are built in and made on first request, then kept so that later
  // calls return the same handle. Others exist only once SetCursors has registered them.
  if (Index > 0 || Index < crSizeAll) return nullptr;
  auto* h = new HCURSOR__{gui_glue::QtCursor(static_cast<TCursor>(Index))};
  m[Index] = h;
  return h;
}

// The map takes ownership of Handle and deletes the one it replaces. Assigning the same handle
// again must not delete it, hence the comparison.
void TScreen::SetCursors(int Index, HCURSOR Handle) {
  auto& m = gui_glue::TAccess::ScreenCursors();
  auto it = m.find(Index);
  if (it != m.end()) {
    if (it->second != Handle) delete it->second;
    m.erase(it);
  }
  if (Handle) m[Index] = Handle;
}

TStrings* TScreen::Fonts() {
  // The list is built once, so fonts installed later do not appear in it.
  if (!FFonts) {
    auto* l = new TStringList;
    l->SetSorted(true);
    l->SetDuplicates(dupIgnore);
    for (const QString& f : QFontDatabase::families()) l->Add(FromQString(f));
    FFonts.reset(l);
  }
  return FFonts.get();
}

// Monitor objects are updated in place, so pointers to them stay valid between calls.
void TScreen::RefreshMonitors() const {
  const auto screens = QGuiApplication::screens();
  // At least one monitor is kept even when Qt reports no screen, so FMonitors.front() is valid
  // after a refresh.
  std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(screens.size()));
  while (FMonitors.size() < n) FMonitors.push_back(std::make_unique<TMonitor>());
  // Shrinks the list when screens have gone, which destroys the objects past the new count; the
  // earlier ones keep their addresses.
  FMonitors.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    TMonitor& m = *FMonitors[i];
    m.FNum = static_cast<int>(i);
    if (screens.isEmpty()) {
      m.FBounds = m.FWork = Rect(0, 0, 1024, 768);
      m.FPrimary = true;
      continue;
    }
    QScreen* s = screens[static_cast<qsizetype>(i)];
    m.FBounds = FromQRect(s->geometry());
    m.FWork = FromQRect(s->availableGeometry());
    m.FPrimary = s == QGuiApplication::primaryScreen();
  }
}

int TScreen::MonitorCount() const {
  RefreshMonitors();
  return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index) const {
  RefreshMonitors();
  if (Index < 0 || Index >= static_cast<int>(FMonitors.size())) ListIndexError(Index);
  return FMonitors[static_cast<std::size_t>(Index)].get();
}

TMonitor* TScreen::PrimaryMonitor() const {
  RefreshMonitors();
  for (auto& m : FMonitors)
    if (m->Primary()) return m.get();
  return FMonitors.front().get();
}

TMonitor* TScreen::MonitorFromPoint(TPoint P, TMonitorDefaultTo Default) const {
  RefreshMonitors();
  for (auto& m : FMonitors)
    if (PtInRect(m->BoundsRect(), P)) return m.get();
  if (Default == mdNull) return nullptr;
  if (Default == mdPrimary) return PrimaryMonitor();
  TMonitor* best = nullptr;
  long bestD = 0;
  for (auto& m : FMonitors) {
    TRect b = m->BoundsRect();
    // Right and Bottom lie just outside the monitor, hence the + 1: with bounds 0 to 1024, X =
    // 1030 is 7 away and X = -5 is 5 away. Squared distances are enough for comparing, and on a
    // tie the earlier monitor wins.
    long dx = P.X < b.Left ? b.Left - P.X : P.X >= b.Right ? P.X - b.Right + 1 : 0;
    long dy = P.Y < b.Top ? b.Top - P.Y : P.Y >= b.Bottom ? P.Y - b.Bottom + 1 : 0;
    long d = dx * dx + dy * dy;
    if (!best || d < bestD) {
      best = m.get();
      bestD = d;
    }
  }
  return best;
}

TMonitor* TScreen::MonitorFromRect(const TRect& R, TMonitorDefaultTo Default) const {
  // The centre decides, not the largest overlap: a rectangle from 900 to 1200 has its centre at
  // 1050, beyond a monitor that ends at 1024.
  return MonitorFromPoint({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}, Default);
}

TMonitor* TScreen::MonitorFromWindow(HWND Handle, TMonitorDefaultTo Default) const {
  TWinControl* c = FindControl(Handle);
  // For an unknown handle there is no position to measure from, so mdNearest gives the primary
  // monitor too.
  if (!c) return Default == mdNull ? nullptr : PrimaryMonitor();
  TPoint o = c->ClientOrigin();
  return MonitorFromRect(Bounds(o.X, o.Y, c->Width(), c->Height()), Default);
}

int TScreen::Width() const { return PrimaryMonitor()->Width(); }
int TScreen::Height() const { return PrimaryMonitor()->Height(); }

TRect TScreen::DesktopRect() const {
  RefreshMonitors();
  TRect r = FMonitors.front()->BoundsRect();
  for (auto& m : FMonitors) UnionRect(r, r, m->BoundsRect());
  return r;
}

TRect TScreen::WorkAreaRect() const { return PrimaryMonitor()->WorkareaRect(); }

// ---------------------------------------------------------------- cursors from resources

HCURSOR LoadCursorFromResource(const String& Name) {
  const TResourceView* r = nullptr;
  for (const String& n : {Name, Name + ".cur", "cursors/" + Name + ".cur", "cursors/" + Name})
    if ((r = FindResourceData(n))) break;
  if (!r) return nullptr;
  TIconFileImage cursor;
  // An empty string from DecodeIconFile means success; an image that is an icon and not a cursor
  // is refused, as it has no hot spot to use.
  if (!DecodeIconFile(r->Data, r->Size, cursor).empty() || !cursor.Cursor) return nullptr;
  return new HCURSOR__{QCursor(QPixmap::fromImage(cursor.Image), cursor.HotX, cursor.HotY)};
}

HCURSOR CreateCursorFromImage(TBitmap* Image, int HotX, int HotY) {
  if (!Image || Image->Empty()) return nullptr;
  return new HCURSOR__{QCursor(QPixmap::fromImage(ImageOf(*Image)), HotX, HotY)};
}

// ---------------------------------------------------------------- the cursor shown

namespace {
HWND gCursorWindow = 0;
HCURSOR gShownCursor = nullptr;
}  // namespace

HCURSOR SetCursor(HCURSOR Cursor) {
  HCURSOR old = gShownCursor;
  // The handle is remembered even when no cursor window is set, so GetCursor reports it either
  // way. A null handle shows as the arrow through CursorOf.
  gShownCursor = Cursor;
  if (TWinControl* c = gCursorWindow ? FindControl(gCursorWindow) : nullptr)
    if (QWidget* w = gui_glue::TAccess::Widget(c)) w->setCursor(gui_glue::TAccess::CursorOf(Cursor));
  return old;
}

HCURSOR GetCursor() { return gShownCursor; }

void gui_glue::SetCursorWindow(HWND Window) { gCursorWindow = Window; }

// ---------------------------------------------------------------- glue access

namespace gui_glue {

void TAccess::ScreenControlDestroyed(TControl* C) {
  if (Screen->FActiveControl == C) Screen->FActiveControl = nullptr;
}

void TAccess::ScreenSetActiveForm(TCustomForm* F) { Screen->SetActiveForm(F); }

std::map<int, HCURSOR>& TAccess::ScreenCursors() {
  static std::map<int, HCURSOR> m;
  return m;
}

QCursor TAccess::CursorOf(HCURSOR H) { return H ? H->Cursor : QCursor(Qt::ArrowCursor); }

}  // namespace gui_glue
