/*
 * Tool bars that sit in rows inside docks at a form's edges, can be dragged along and across those
 * rows, and can be torn off into small windows of their own; also a dock site with a splitter, and
 * the saving and restoring of these layouts. A docked bar is a child of its dock, a floating one a
 * child of its float window, and bar and window point at each other until one lets go. Dragging
 * runs from the grip or the bar to DragTo and MoveTo, which shifts the bar or floats it; the float
 * window then carries the drag on and offers the bar back through DockAtPoint. After a bar
 * arrives, leaves or changes visibility, ArrangeRows has to run so that the dock's thickness
 * matches its rows.
 */
#include "report/designtime/frxDock.h"

#include "report/model/frxFormUtils.h"
#include "report/common/frxUtils.h"

#include "core/ClassBuilder.h"
#include "core/IniFiles.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Buttons.h"
#include "gui/Canvas.h"
#include "gui/Screen.h"
#include "gui/Window.h"

#include <algorithm>
#include <vector>

KELM_PUBLISH(TfrxDock) { Published(b); }
KELM_PUBLISH(TfrxDragBox) {}
KELM_PUBLISH(TfrxFloatWindow) {}
KELM_PUBLISH(TfrxToolBar) { Published(b); }
KELM_PUBLISH(TfrxDockSite) {}
KELM_PUBLISH(TfrxDockSiteSplitter) {}

namespace {

// Hidden bars are left out, so they neither hold a row open nor block a place in one.
std::vector<TfrxToolBar*> VisibleBars(TWinControl* Dock) {
  std::vector<TfrxToolBar*> r;
  for (int i = 0; i < Dock->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TfrxToolBar*>(Dock->Controls(i)); b && b->Visible()) r.push_back(b);
  return r;
}

// A bar's near and far coordinate across the dock's rows.
int Near(TControl* C, bool Vertical) { return Vertical ? C->Left() : C->Top(); }
int Far(TControl* C, bool Vertical) { return Vertical ? C->Left() + C->Width() : C->Top() + C->Height(); }

// A bar's start and length along the dock's rows.
int Start(TControl* C, bool Vertical) { return Vertical ? C->Top() : C->Left(); }
int Length(TControl* C, bool Vertical) { return Vertical ? C->Height() : C->Width(); }
void SetStart(TControl* C, bool Vertical, int Value) {
  if (Vertical) C->SetTop(Value);
  else C->SetLeft(Value);
}

// Two bars share a row when their extents across the rows overlap.
bool SameRow(TControl* A, TControl* B, bool Vertical) {
  // The extents are half-open: bars 26 thick at 0 and at 26 touch but lie in different rows.
  return Near(A, Vertical) < Far(B, Vertical) && Near(B, Vertical) < Far(A, Vertical);
}

TPoint CursorNow() { return Mouse ? Mouse->CursorPos() : TPoint{0, 0}; }

}  // namespace

// ================================================================ TfrxDock

TfrxDock::TfrxDock(TComponent* AOwner) : TPanel(AOwner) {
  SetAlign(alTop);
  SetBevelOuter(bvNone);
  SetColor(clBtnFace);
  SetCaption("");
}

// Removes overlaps inside the rows by pushing bars towards the far end. A bar starts no earlier
// than the end of any bar before it in its row, so one pass in order of start is enough. Bars at 0
// and 60 with lengths 100 and 50 end up at 0 and 100.
void TfrxDock::SeparateBars() {
  const bool vertical = IsVertical();
  std::vector<TfrxToolBar*> bars = VisibleBars(this);
  // Along the rows from the start; bars starting at the same place keep their child order.
  std::stable_sort(bars.begin(), bars.end(),
                   [&](TfrxToolBar* a, TfrxToolBar* b) { return Start(a, vertical) < Start(b, vertical); });
  for (std::size_t i = 0; i < bars.size(); ++i) {
    int start = Start(bars[i], vertical);
    for (std::size_t j = 0; j < i; ++j)
      if (SameRow(bars[j], bars[i], vertical))
        start = std::max(start, Start(bars[j], vertical) + Length(bars[j], vertical));
    if (start != Start(bars[i], vertical)) SetStart(bars[i], vertical, start);
  }
}

// Finds a free place for one bar without moving the others. It first pulls a bar lying beyond the
// dock back to the inner edge, then tries places along its row, and takes a new row when none
// fits. ArrangeRows must follow, since the dock's thickness is not changed here.
void TfrxDock::PlaceBar(TfrxToolBar* Bar) {
  const bool vertical = IsVertical();
  // A hidden bar keeps the row it had while the rows around it closed up; beyond the dock's
  // rows now, it comes in on a new row at the inner edge instead of leaving empty rows before it.
  const bool fromFar = Align() == alBottom || Align() == alRight;
  const int thickness = vertical ? Width() : Height();
  const int barThick = vertical ? Bar->Width() : Bar->Height();
  // The dock is one pixel thicker than its rows, so the next row starts at thickness - 1. With one
  // row of 26 the dock is 27 thick and the new row starts at 26; counted from the far edge, a bar
  // 26 thick goes to -25.
  if (!fromFar && Near(Bar, vertical) > thickness - 1) {
    if (vertical) Bar->SetLeft(thickness - 1);
    else Bar->SetTop(thickness - 1);
  } else if (fromFar && Near(Bar, vertical) < 1 - barThick) {
    if (vertical) Bar->SetLeft(1 - barThick);
    else Bar->SetTop(1 - barThick);
  }
  std::vector<TfrxToolBar*> row;
  for (TfrxToolBar* b : VisibleBars(this))
    if (b != Bar && SameRow(b, Bar, vertical)) row.push_back(b);
  const int length = Length(Bar, vertical);
  const int dockLength = vertical ? Height() : Width();
  // A place is free when the bar lies wholly inside the dock and overlaps no bar of its row;
  // touching ends are allowed.
  auto fits = [&](int At) {
    if (At < 0 || At + length > dockLength) return false;
    return std::none_of(row.begin(), row.end(), [&](TfrxToolBar* b) {
      return Start(b, vertical) < At + length && At < Start(b, vertical) + Length(b, vertical);
    });
  };
  // Where it stands, then right after each bar of the row: first those further on, then those
  // before it.
  const int at = Start(Bar, vertical);
  std::vector<int> ends;
  for (TfrxToolBar* b : row) ends.push_back(Start(b, vertical) + Length(b, vertical));
  std::sort(ends.begin(), ends.end());
  std::vector<int> candidates{at};
  for (int e : ends)
    if (e > at) candidates.push_back(e);
  // The dock's start is tried after the places further on and before those behind. A bar of length
  // 80 at 50, with a neighbour covering 0 to 100 in a dock 300 long, fails at 50 and settles at
  // 100.
  candidates.push_back(0);
  for (int e : ends)
    if (e < at) candidates.push_back(e);
  for (int c : candidates)
    if (fits(c)) {
      SetStart(Bar, vertical, c);
      return;
    }
  // No room in its row: a row of its own at the inner edge, as a bar docked into the dock.
  int x = 0, y = 0;
  switch (Align()) {
    case alBottom: y = 1 - Bar->Height(); break;
    case alLeft: x = Width() - 1; break;
    case alRight: x = 1 - Bar->Width(); break;
    default: y = Height() - 1; break;
  }
  Bar->SetBounds(x, y, Bar->Width(), Bar->Height());
}

// Separates the bars, closes empty rows, grows the dock for a bar lying past its inner edge and
// then sets the thickness. Rows are counted from the edge the dock is aligned to, so bottom and
// right docks are walked from their far coordinate. It works from the dock's present thickness and
// the bars' present positions, so both must be set before the call.
void TfrxDock::ArrangeRows() {
  SeparateBars();
  const bool vertical = IsVertical();
  const bool fromFar = Align() == alBottom || Align() == alRight;
  auto thickness = [&] { return vertical ? Width() : Height(); };
  // The alignment keeps the dock against its edge, so a bottom or right dock grows inwards.
  auto setThickness = [&](int T) {
    if (vertical) SetWidth(T);
    else SetHeight(T);
  };
  auto shift = [&](TControl* C, int By) {
    if (vertical) C->SetLeft(C->Left() + By);
    else C->SetTop(C->Top() + By);
  };
  std::vector<TfrxToolBar*> bars = VisibleBars(this);
  bool anyChild = false;
  for (int i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TfrxToolBar*>(Controls(i))) anyChild = true;
  // Hidden bars count here, unlike in the row search. A dock without bars keeps a thickness of 1,
  // which leaves a strip that DockAtPoint can still hit.
  if (!anyChild) {
    setThickness(1);
    return;
  }
  int rows = thickness() / FRowSize;
  // The extra pixel is what makes thickness - 1 the start of the next row.
  int T = rows * FRowSize + 1;
  if (!fromFar) {
    int e = 0;
    for (int examined = 0; examined < rows;) {
      bool occupied = std::any_of(bars.begin(), bars.end(), [&](TfrxToolBar* b) {
        return Near(b, vertical) == e || (Near(b, vertical) < e && Far(b, vertical) > e);
      });
      if (occupied) {
        e += FRowSize;
        ++examined;
        continue;
      }
      // An empty row is closed by moving the bars beyond it back one row. The offset e stays put,
      // because the row that moved in has to be examined too. With row size 26 and a single bar at
      // 26, row 0 is empty, the bar moves to 0 and the second look finds it.
      for (TfrxToolBar* b : bars)
        if (Near(b, vertical) > e) shift(b, -FRowSize);
      --rows;
      T -= FRowSize;
    }
    // A bar put on a new row lies past the rows counted above. With row size 26, a dock 27 thick
    // and a new bar covering 26 to 52, the thickness becomes 53.
    for (TfrxToolBar* b : bars)
      if (Far(b, vertical) > T) {
        T = Far(b, vertical) + 1;
        break;
      }
  } else {
    int e = thickness();
    for (int examined = 0; examined < rows; ++examined, e -= FRowSize) {
      bool occupied = std::any_of(bars.begin(), bars.end(), [&](TfrxToolBar* b) {
        return Far(b, vertical) == e || (Far(b, vertical) > e && Near(b, vertical) < e);
      });
      if (occupied) continue;
      // The bars on the outer side of the empty row move, because positions are measured from the
      // inner edge and the dock loses a row. In a dock 53 thick with a bar ending at 53 and
      // nothing in the row ending at 27, that bar moves to end at 27 and the thickness becomes 27.
      for (TfrxToolBar* b : bars)
        if (Far(b, vertical) > e) shift(b, -FRowSize);
      T -= FRowSize;
    }
    // A new row at the inner edge has a negative position. A bar 26 thick at -25 shifts the bars
    // by 26, so it lands at 1, and a dock 27 thick becomes 53.
    for (TfrxToolBar* b : bars)
      if (Near(b, vertical) < 0) {
        int by = 1 - Near(b, vertical);
        for (TfrxToolBar* o : bars) shift(o, by);
        T += by;
        break;
      }
    for (TfrxToolBar* b : bars) T = std::max(T, Far(b, vertical));
  }
  setThickness(T);
}

// ================================================================ TfrxDragBox

TfrxDragBox::TfrxDragBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 8, 8); }

TfrxToolBar* TfrxDragBox::Bar() const { return dynamic_cast<TfrxToolBar*>(Parent()); }

void TfrxDragBox::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect({0, 0, Width(), Height()});
  c->Pen()->SetColor(clBtnShadow);
  TfrxToolBar* bar = Bar();
  bool vertical = bar && bar->DockOrientation() == doVertical;
  if (vertical) {
    for (int x = 1; x < Width(); x += 2) {
      c->MoveTo(x, 2);
      c->LineTo(x, 5);
    }
  } else {
    for (int y = 1; y < Height(); y += 2) {
      c->MoveTo(2, y);
      c->LineTo(5, y);
    }
  }
}

void TfrxDragBox::MouseDown(TMouseButton, TShiftState, int X, int Y) {
  // The drag is passed on in screen coordinates, because this box moves along with the bar being
  // dragged and its own coordinates would move too.
  if (TfrxToolBar* b = Bar()) b->BeginDrag(ClientToScreen({X, Y}));
}

void TfrxDragBox::MouseMove(TShiftState, int X, int Y) {
  if (TfrxToolBar* b = Bar()) b->DragTo(ClientToScreen({X, Y}));
}

void TfrxDragBox::MouseUp(TMouseButton, TShiftState, int, int) {
  if (TfrxToolBar* b = Bar()) b->EndDrag();
}

// ================================================================ TfrxFloatWindow

TfrxFloatWindow::TfrxFloatWindow(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetColor(clBtnFace);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetClientWidth(213);
  SetClientHeight(61);
  auto* close = new TSpeedButton(this);
  close->SetParent(this);
  close->SetBounds(ClientWidth() - 14, 4, 11, 11);
  close->SetFlat(true);
  close->SetCaption("x");
  // Closing hides the window and leaves the bar floating in it, so showing the bar again brings
  // back the same window.
  close->OnClick = TNotifyEvent::Lambda([this](TObject*) { Hide(); });
  CloseBtn = close;
}

TfrxFloatWindow::~TfrxFloatWindow() {
  // A bar still attached must drop its pointer here, or its destructor would delete this window a
  // second time.
  if (ToolBar) ToolBar->ForgetWindow();
}

void TfrxFloatWindow::DoShow() {
  // FloatAt sizes the window to its bar after the constructor has placed the button, so the button
  // is put at the right edge again on showing.
  if (CloseBtn) CloseBtn->SetBounds(Width() - 14, 4, 11, 11);
  TForm::DoShow();
}

// Takes over a drag that began on the bar: with the mouse captured, the pointer now moves this
// window although the button went down elsewhere.
void TfrxFloatWindow::StartMove() {
  SetMouseCapture(true);
  PressAt(CursorNow());
}

void TfrxFloatWindow::PressAt(TPoint Screen) {
  LastCursor = Screen;
  Pressed = true;
}

// Moves the window by the pointer's distance since the last call, then offers the bar to the docks
// of the form that owns the window. Docking detaches and releases this window, so the offer comes
// last and nothing is touched after it. A window owned by something other than a form just moves.
void TfrxFloatWindow::MoveWithPointer(TPoint Screen) {
  if (!Pressed) return;
  SetBounds(Left() + Screen.X - LastCursor.X, Top() + Screen.Y - LastCursor.Y, Width(), Height());
  LastCursor = Screen;
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (ToolBar && form) ToolBar->DockAtPoint(form, form->ScreenToClient(Screen));
}

void TfrxFloatWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  PressAt(ClientToScreen({X, Y}));
}

void TfrxFloatWindow::MouseMove(TShiftState Shift, int X, int Y) {
  TForm::MouseMove(Shift, X, Y);
  if (Shift.Contains(ssLeft)) MoveWithPointer(ClientToScreen({X, Y}));
}

void TfrxFloatWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TForm::MouseUp(Button, Shift, X, Y);
  ReleasePointer();
}

void TfrxFloatWindow::Paint() {
  TCanvas* c = Canvas();
  int w = ClientWidth(), h = ClientHeight();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect({0, 0, w, h});
  c->Pen()->SetColor(static_cast<TColor>(0x808080));
  c->Pen()->SetWidth(3);
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(1, 1, w - 1, h - 1);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(static_cast<TColor>(0x808080));
  // The caption strip ends at 18, where FloatAt puts the top of the bar.
  c->FillRect({3, 3, w - 3, 18});
  c->Pen()->SetColor(clBtnFace);
  c->MoveTo(2, 3);
  c->LineTo(2, h - 3);
  c->MoveTo(3, 2);
  c->LineTo(w - 3, 2);
  c->MoveTo(w - 3, 3);
  c->LineTo(w - 3, h - 3);
  c->MoveTo(3, h - 3);
  c->LineTo(w - 3, h - 3);
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  c->Font()->SetStyle({fsBold});
  c->Font()->SetColor(clCaptionText);
  c->TextOut(6, 3, Caption());
}

// ================================================================ TfrxToolBar

TfrxToolBar::TfrxToolBar(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  SetColor(clBtnFace);
  SetCaption("");
  SetHeight(26);
  FDragBox = new TfrxDragBox(this);
  FDragBox->SetParent(this);
  FDragBox->SetAlign(alLeft);
}

// Both pointers are cut before the window is deleted, so its destructor does not call back into
// this half-destroyed bar. The bar also leaves the window first, so that it is no longer a child
// when the window goes.
TfrxToolBar::~TfrxToolBar() {
  if (FFloatingWindow) {
    TfrxFloatWindow* w = FFloatingWindow;
    w->ToolBar = nullptr;
    FFloatingWindow = nullptr;
    SetParent(nullptr);
    delete w;
  }
}

void TfrxToolBar::Loaded() {
  TPanel::Loaded();
  FitToButtons();
}

TfrxDock* TfrxToolBar::Dock() const { return dynamic_cast<TfrxDock*>(Parent()); }

// The orientation comes from the parent's alignment, so it is right only after the bar has been
// put on its new parent. A parent aligned to no edge gives doNone, which the layout code treats as
// horizontal.
TfrxDockOrientation TfrxToolBar::DockOrientation() const {
  if (!Parent()) return doNone;
  switch (Parent()->Align()) {
    case alTop:
    case alBottom: return doHorizontal;
    case alLeft:
    case alRight: return doVertical;
    default: return doNone;
  }
}

void TfrxToolBar::PlaceGrip() {
  // The box is still missing if a size change arrives before the constructor has made it.
  if (!FDragBox) return;
  FDragBox->SetAlign(DockOrientation() == doVertical ? alTop : alLeft);
  if (DockOrientation() == doVertical) FDragBox->SetHeight(8);
  else FDragBox->SetWidth(8);
}

void TfrxToolBar::Resize() {
  TPanel::Resize();
  PlaceGrip();
}

// Turns the bar and its buttons to suit the current parent. Width and height are swapped when the
// shape is wrong for the orientation: 26 by 200 becomes 200 by 26 in a horizontal dock. Controls
// already aligned along the bar are left alone, so a repeated call does not turn them again.
void TfrxToolBar::AdjustOrientation() {
  // The grip goes back to the corner so that it comes before the buttons when they are aligned
  // anew.
  if (FDragBox) FDragBox->SetBounds(0, 0, 8, 8);
  const bool vertical = DockOrientation() == doVertical;
  std::vector<TControl*> controls;
  for (int i = 0; i < ControlCount(); ++i)
    if (Controls(i) != FDragBox) controls.push_back(Controls(i));
  if (!vertical) {
    if (Width() < Height()) SetBounds(Left(), Top(), Height(), Width());
    for (TControl* c : controls) {
      if (!c->Visible() || c->Align() == alLeft || c->Align() == alRight) continue;
      if (c->Align() == alBottom) {
        c->SetAlign(alRight);
        continue;
      }
      // The old position along the bar becomes the new one before the alignment changes, which
      // keeps the buttons in order. The vertical branch does the same the other way round.
      c->SetLeft(c->Top());
      c->SetAlign(alLeft);
    }
  } else {
    if (Height() < Width()) SetBounds(Left(), Top(), Height(), Width());
    for (TControl* c : controls) {
      if (!c->Visible() || c->Align() == alTop || c->Align() == alBottom) continue;
      if (c->Align() == alRight) {
        c->SetAlign(alBottom);
        continue;
      }
      c->SetTop(c->Left());
      c->SetAlign(alTop);
    }
  }
  PlaceGrip();
}

// Sets the bar's length to 4 pixels plus the visible controls, the grip included: a grip of 8 and
// five buttons of 23 give 127. The orientation is settled first, because it decides whether widths
// or heights are added up.
void TfrxToolBar::FitToButtons() {
  AdjustOrientation();
  const bool vertical = DockOrientation() == doVertical;
  int length = 4;
  for (int i = 0; i < ControlCount(); ++i)
    if (Controls(i)->Visible()) length += vertical ? Controls(i)->Height() : Controls(i)->Width();
  // Never shorter than it is thick: a bar with no buttons shown would otherwise be taken for
  // one turned the other way by the next orientation check, lose its row's thickness and break
  // the dock's rows.
  length = std::max(length, vertical ? Width() : Height());
  if (vertical) SetHeight(length);
  else SetWidth(length);
}

bool TfrxToolBar::IsShown() const { return FFloating && FFloatingWindow ? FFloatingWindow->Visible() : Visible(); }

// A docked bar coming back is given a free place before it is shown, and the rows are arranged
// after the change so that they count its new state. A floating bar has no rows to arrange.
void TfrxToolBar::SetShown(bool Value) {
  TfrxDock* dock = FFloating ? nullptr : Dock();
  if (!dock) {
    SetShownInPlace(Value);
    return;
  }
  if (Value && !Visible()) dock->PlaceBar(this);
  SetVisible(Value);
  dock->ArrangeRows();
}

// Leaves the dock's rows alone, so a caller that changes a docked bar this way has to see to them
// itself.
void TfrxToolBar::SetShownInPlace(bool Value) {
  if (FFloating && FFloatingWindow) FFloatingWindow->SetVisible(Value);
  else SetVisible(Value);
}

// Docks on a new row at the inner edge: a dock 27 thick on top gives y = 26, one at the bottom
// gives -25 for a bar 26 high.
void TfrxToolBar::DockInto(TfrxDock* ADock) {
  int x = 0, y = 0;
  switch (ADock->Align()) {
    case alBottom: y = 1 - Height(); break;
    case alLeft: x = ADock->Width() - 1; break;
    case alRight: x = 1 - Width(); break;
    default: y = ADock->Height() - 1; break;
  }
  DockAt(ADock, x, y);
}

// Moves the bar into a dock from another dock or from its float window. The order matters: the
// window is detached first, then the parent changes, then the bar is turned, since its orientation
// is read from the parent. The position is set after the turn, which may have swapped width and
// height. The bar is visible again before the rows are arranged, or they would not count it.
void TfrxToolBar::DockAt(TfrxDock* ADock, int X, int Y) {
  Hide();
  if (FFloatingWindow) {
    TfrxFloatWindow* w = FFloatingWindow;
    FFloatingWindow = nullptr;
    w->ToolBar = nullptr;
    w->Hide();
    // The window may be inside its own mouse handler: it goes once that has returned.
    w->Release();
  }
  // Read before the parent changes, because the old dock must close the row the bar leaves. It is
  // null when the bar comes from a float window.
  TfrxDock* left = Dock();
  SetParent(ADock);
  if (left && left != ADock) left->ArrangeRows();
  FFloating = false;
  if (FDragBox) FDragBox->Show();
  AdjustOrientation();
  SetBounds(X, Y, Width(), Height());
  Show();
  FitToButtons();
  // Arriving, it takes a free place rather than pushing the bars already there.
  ADock->PlaceBar(this);
  ADock->ArrangeRows();
}

// Puts the bar into a window of its own at a screen position. If it already has one, that window
// is just moved and its visibility stays as it was.
void TfrxToolBar::FloatAt(int X, int Y) {
  FFloating = true;
  if (FFloatingWindow) {
    FFloatingWindow->SetBounds(X, Y, FFloatingWindow->Width(), FFloatingWindow->Height());
    return;
  }
  Hide();
  if (FDragBox) FDragBox->Hide();
  TCustomForm* form = GetParentForm(this);
  // The form is looked up while the bar is still on it. As owner it is also where MoveWithPointer
  // searches for docks later.
  auto* w = new TfrxFloatWindow(form ? static_cast<TComponent*>(form) : Application);
  w->SetCaption(Caption());
  w->ToolBar = this;
  FFloatingWindow = w;
  TfrxDock* left = Dock();
  SetParent(w);
  AdjustOrientation();
  FitToButtons();
  if (left) left->ArrangeRows();
  // The frame takes 3 pixels at the left, right and bottom, and 18 at the top with the caption: a
  // bar of 120 by 26 needs a client area of 126 by 47. The bar's own place at 3, 18 below matches
  // this.
  w->SetClientWidth(Width() + 6);
  w->SetClientHeight(Height() + 21);
  w->SetBounds(X, Y, w->Width(), w->Height());
  SetBounds(3, 18, Width(), Height());
  Show();
  w->Show();
}

void TfrxToolBar::FloatAtCursor() {
  FFloating = true;
  TPoint p = CursorNow();
  FloatAt(p.X, p.Y);
  if (FFloatingWindow) FFloatingWindow->StartMove();
}

// Tries to move a docked bar to a position in its dock, and floats it when it is pulled out. The
// result is false when neighbours leave no settled place; the bar then stays put and DragTo keeps
// its origin, so the next movement is measured from the same point.
bool TfrxToolBar::MoveTo(int X, int Y) {
  if (FFloating) return true;
  TfrxDock* dock = Dock();
  if (!dock) return true;
  const bool vertical = DockOrientation() == doVertical;
  int& along = vertical ? Y : X;
  const int across = vertical ? X : Y;
  const int length = vertical ? Height() : Width();
  const int thick = vertical ? Width() : Height();
  const int dockLength = vertical ? dock->Height() : dock->Width();
  bool floatMark = false;
  int passes = 0;
  while (passes < 4) {
    ++passes;
    bool changed = false;
    // Checked before clamping: pulled more than 20 pixels past the dock's start, the bar is marked
    // to float. FCanFloat can still cancel the mark, and the bar then stops at 0.
    if (along < -20) floatMark = true;
    if (along < 0) {
      along = 0;
      changed = true;
    }
    if (along + length > dockLength) {
      along = dockLength - length;
      changed = true;
    }
    if (!floatMark)
      for (TfrxToolBar* other : VisibleBars(dock)) {
        if (other == this) continue;
        int oNear = Near(other, vertical), oFar = Far(other, vertical);
        bool overlap = (oNear <= across && across < oFar) || (across <= oNear && oNear < across + thick);
        if (!overlap) continue;
        int oStart = vertical ? other->Top() : other->Left();
        int oEnd = oStart + (vertical ? other->Height() : other->Width());
        // A bar whose start falls inside a neighbour jumps behind it; one whose body reaches a
        // neighbour's start is set in front. With a neighbour covering 100 to 180 and a length of
        // 60, a start of 120 becomes 180 and a start of 70 becomes 40.
        if (along >= oStart && along < oEnd) {
          along = oEnd;
          changed = true;
        }
        if (oStart > along && oStart < along + length) {
          along = oStart - length;
          changed = true;
        }
      }
    if (!changed || floatMark) break;
  }
  if (!FCanFloat) floatMark = false;
  if (floatMark) {
    FloatAtCursor();
    return true;
  }
  // One correcting pass followed by a quiet one is accepted. A correction that causes another
  // means the bar is being pushed to and fro, and the move is refused.
  if (passes >= 3) return false;
  const int extent = vertical ? dock->Width() : dock->Height();
  // Remembers the old thickness when the bar is put partly outside the dock. 0 stands for a bar
  // inside it and matches no thickness ArrangeRows sets, which is at least 1.
  const int E = (across < 0 || across + thick > extent) ? extent : 0;
  SetBounds(X, Y, Width(), Height());
  dock->ArrangeRows();
  // An unchanged thickness means that leaving the edge made no extra row, so the bar floats. A
  // lone bar moved from 0 to 26 is closed up again and the dock stays 27 thick; with a second bar
  // in the old row the dock grows to 53 and the bar stays docked.
  if (FCanFloat && E == (vertical ? dock->Width() : dock->Height())) FloatAtCursor();
  return true;
}

// Docks the bar into the first dock, directly on the container, that holds the point, which is in
// the container's client coordinates. The edges count as inside, so an empty dock one pixel thick
// can be hit. FOrientation can rule the dock out, and the bar then stays where it is.
bool TfrxToolBar::DockAtPoint(TWinControl* Container, TPoint P) {
  TfrxDock* dock = nullptr;
  for (int i = 0; i < Container->ControlCount() && !dock; ++i) {
    auto* d = dynamic_cast<TfrxDock*>(Container->Controls(i));
    if (d && P.X >= d->Left() && P.X <= d->Left() + d->Width() && P.Y >= d->Top() && P.Y <= d->Top() + d->Height())
      dock = d;
  }
  if (!dock) return false;
  if (FOrientation == toHorzOnly && dock->IsVertical()) return false;
  if (FOrientation == toVertOnly && !dock->IsVertical()) return false;
  int x, y;
  if (dock->IsVertical()) {
    // A floating bar lies flat, so its height is what becomes its thickness in a vertical dock.
    x = dock->Align() == alRight ? 1 - Height() : dock->Width() - 1;
    y = std::clamp(P.Y - dock->Top(), 0, std::max(0, dock->Height() - Height()));
  } else {
    y = dock->Align() == alBottom ? 1 - Height() : dock->Height() - 1;
    x = std::clamp(P.X - dock->Left(), 0, std::max(0, dock->Width() - Width()));
  }
  DockAt(dock, x, y);
  // The mouse button is still down after docking, so the bar captures the mouse and starts a drag
  // of its own to carry the movement on.
  SetMouseCapture(true);
  BeginDrag(CursorNow());
  return true;
}

void TfrxToolBar::BeginDrag(TPoint Screen) {
  FDragOrigin = Screen;
  FDragging = true;
}

// Turns pointer movement into moves of the bar: pixel by pixel along the dock, in whole rows
// across it. Once the bar floats, its window has taken over and the drag ends here.
void TfrxToolBar::DragTo(TPoint Screen) {
  if (FFloating) {
    FDragging = false;
    return;
  }
  TfrxDock* dock = Dock();
  if (!FDragging || !dock) return;
  const bool vertical = DockOrientation() == doVertical;
  int stepX = vertical ? dock->RowSize() : 1, stepY = vertical ? 1 : dock->RowSize();
  // The division cuts towards zero, so with row size 26 a movement of 25 across the rows does
  // nothing and one of -30 counts as -26.
  int dx = (Screen.X - FDragOrigin.X) / stepX * stepX;
  int dy = (Screen.Y - FDragOrigin.Y) / stepY * stepY;
  if (dx == 0 && dy == 0) return;
  if (MoveTo(Left() + dx, Top() + dy)) {
    // The origin follows the pointer only on an axis that moved. Smaller movements across the rows
    // therefore add up until they reach a full row.
    if (dx != 0) FDragOrigin.X = Screen.X;
    if (dy != 0) FDragOrigin.Y = Screen.Y;
  }
}

void TfrxToolBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseDown(Button, Shift, X, Y);
  BeginDrag(ClientToScreen({X, Y}));
}

void TfrxToolBar::MouseMove(TShiftState Shift, int X, int Y) {
  TPanel::MouseMove(Shift, X, Y);
  DragTo(ClientToScreen({X, Y}));
}

void TfrxToolBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseUp(Button, Shift, X, Y);
  EndDrag();
}

void TfrxToolBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect({0, 0, Width(), Height()});
  // The float window draws the frame, so the raised edge is for docked bars.
  if (FFloating) return;
  c->Pen()->SetColor(clBtnHighlight);
  c->MoveTo(0, Height() - 1);
  c->LineTo(0, 0);
  c->LineTo(Width() - 1, 0);
  c->Pen()->SetColor(clBtnShadow);
  c->LineTo(Width() - 1, Height() - 1);
  c->LineTo(0, Height() - 1);
}

// ================================================================ TfrxDockSite

TfrxDockSiteSplitter::TfrxDockSiteSplitter(TComponent* AOwner, TfrxDockSite* Site)
    : TCustomControl(AOwner), FSite(Site) {
  SetWidth(3);
  SetCursor(crHSplit);
  SetColor(clBtnFace);
  Hide();
}

void TfrxDockSiteSplitter::Paint() {
  Canvas()->Brush()->SetColor(clBtnFace);
  Canvas()->FillRect({0, 0, Width(), Height()});
}

void TfrxDockSiteSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FSite->SetResizing(true);
  // The splitter is 3 pixels wide; without the capture the pointer would leave it at once and the
  // resizing would stop.
  SetMouseCapture(true);
}

void TfrxDockSiteSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  // X is relative to the splitter, which follows the site's edge, so it is the distance still to
  // be covered.
  if (FSite->Resizing()) FSite->ResizeBy(X);
}

void TfrxDockSiteSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FSite->SetResizing(false);
  SetMouseCapture(false);
}

TfrxDockSite::TfrxDockSite(TComponent* AOwner) : TDockSitePanel(AOwner) {
  SetAlign(alLeft);
  SetCaption(" ");
  SetBevelOuter(bvNone);
  SetDockSite(true);
  SetWidth(10);
  SetAutoSize(true);
  // Made last, so the setters above can reach PlaceSplitter while it is still null; that method
  // checks for it.
  FSplitter = new TfrxDockSiteSplitter(this, this);
}

void TfrxDockSite::SetParent(TWinControl* AParent) {
  TDockSitePanel::SetParent(AParent);
  // The splitter lies beside the site, not inside it, and so has to follow it to the same parent.
  if (FSplitter && !ComponentState().Contains(csDestroying)) {
    FSplitter->SetParent(AParent);
    PlaceSplitter();
  }
}

void TfrxDockSite::PlaceSplitter() {
  if (!FSplitter || !FSplitter->Parent() || FSplitter->Align() == Align()) return;
  // The position is set before the alignment so that the splitter lines up on the site's inner
  // side: a left site 200 wide at 0 puts it at 203, beyond the edge. Equal alignments mean it is
  // already in place.
  FSplitter->SetLeft(Align() == alLeft ? Left() + Width() + 3 : Left() - 3);
  FSplitter->SetAlign(Align());
}

void TfrxDockSite::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TDockSitePanel::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlaceSplitter();
}

// Delta is a movement to the right: it widens a left site and narrows a right one, down to 0.
// Automatic sizing is off during the change so that it does not work against the new width.
void TfrxDockSite::ResizeBy(int Delta) {
  if (Delta == 0) return;
  SetAutoSize(false);
  SetWidth(std::max(0, Align() == alLeft ? Width() + Delta : Width() - Delta));
  SetAutoSize(true);
}

void TfrxDockSite::DockOver(TControl* Source, int X, int Y, bool& Accept) {
  // Kept from before the drop, since docking may change the control's own width.
  FDragWidth = Source->Width();
  TDockSitePanel::DockOver(Source, X, Y, Accept);
}

void TfrxDockSite::DockDrop(TControl* Source, int X, int Y) {
  TDockSitePanel::DockDrop(Source, X, Y);
  // Widens the site to the dropped control's earlier width. From 10 to 200, a left site gets +190
  // and a right one -190, which ResizeBy turns into growth.
  if (Width() < FDragWidth) ResizeBy(Align() == alLeft ? FDragWidth - Width() : Width() - FDragWidth);
  FSplitter->Show();
  PlaceSplitter();
}

bool TfrxDockSite::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  if (!TDockSitePanel::DoUnDock(NewTarget, Client)) return false;
  // The one leaving is still counted.
  if (DockClientCount() <= 1) FSplitter->Hide();
  return true;
}

TControl* TfrxDockSite::FindDockClient(const String& Name) {
  // A form the owner already has under this name is used before the base class's search.
  if (TComponent* owner = Owner())
    if (auto* own = dynamic_cast<TCustomForm*>(owner->FindComponent(Name))) return own;
  return TDockSitePanel::FindDockClient(Name);
}

// ================================================================ layouts

void SaveToolBarLayout(TCustomIniFile* Store, TfrxToolBar* Bar) {
  String s = "ToolBar." + Bar->Name();
  Store->WriteBool(s, "Float", Bar->Floating());
  Store->WriteBool(s, "Visible", Bar->IsShown());
  TControl* placed = Bar->Floating() && Bar->FloatingWindow() ? static_cast<TControl*>(Bar->FloatingWindow()) : Bar;
  Store->WriteInteger(s, "Left", placed->Left());
  Store->WriteInteger(s, "Top", placed->Top());
  Store->WriteInteger(s, "Width", Bar->Width());
  Store->WriteInteger(s, "Height", Bar->Height());
  if (Bar->Dock()) Store->WriteString(s, "Dock", Bar->Dock()->Name());
  else Store->DeleteKey(s, "Dock");
}

// Brings the bar back hidden and shows it at the end if it was saved visible. Missing values fall
// back to the bar's present state.
void RestoreToolBarLayout(TCustomIniFile* Store, TfrxToolBar* Bar) {
  String s = "ToolBar." + Bar->Name();
  Bar->Hide();
  int x = Store->ReadInteger(s, "Left", Bar->Left());
  int y = Store->ReadInteger(s, "Top", Bar->Top());
  if (Store->ReadBool(s, "Float", false)) {
    Bar->FloatAt(x, y);
  } else {
    Bar->SetBounds(x, y, Bar->Width(), Bar->Height());
    String dockName = Store->ReadString(s, "Dock", Bar->Parent() ? Bar->Parent()->Name() : String());
    TComponent* owner = Bar->Owner();
    auto* dock = owner ? dynamic_cast<TfrxDock*>(owner->FindComponent(dockName)) : nullptr;
    // A bar already in the right dock keeps the saved position just set; DockAt is needed only for
    // a change of dock.
    if (dock && dock != Bar->Parent()) Bar->DockAt(dock, x, y);
  }
  Bar->SetBounds(Bar->Left(), Bar->Top(), Store->ReadInteger(s, "Width", Bar->Width()),
                 Store->ReadInteger(s, "Height", Bar->Height()));
  // The stored length gives way to the buttons visible now.
  Bar->FitToButtons();
  Bar->SetShownInPlace(Store->ReadBool(s, "Visible", true));
}

void SaveDockSiteLayout(TCustomIniFile* Store, TfrxDockSite* Site) {
  TMemoryStream data;
  Site->DockManager()->SaveToStream(&data);
  // The dock manager's data is binary, so it is stored as hexadecimal text.
  Store->WriteString("Dock." + Site->Name(), "Data", StreamToHex(&data));
}

void RestoreDockSiteLayout(TCustomIniFile* Store, TfrxDockSite* Site) {
  TMemoryStream data;
  HexToStream(Store->ReadString("Dock." + Site->Name(), "Data", ""), &data);
  // With nothing stored the site keeps its present arrangement.
  if (data.Size() < 1) return;
  data.SetPosition(0);
  Site->DockManager()->LoadFromStream(&data);
}

void SaveFormLayout(TCustomIniFile* Store, TCustomForm* Form) {
  // The section is named after the class, so two forms of one class share an entry.
  String s = "Form." + Form->ClassName();
  Store->WriteInteger(s, "Left", Form->Left());
  Store->WriteInteger(s, "Top", Form->Top());
  Store->WriteInteger(s, "Width", Form->Width());
  Store->WriteInteger(s, "Height", Form->Height());
  Store->WriteBool(s, "Maximized", Form->WindowState() == wsMaximized);
  Store->WriteBool(s, "Visible", Form->Visible());
  auto* site = dynamic_cast<TDockSitePanel*>(HostDockSite(Form));
  Store->WriteString(s, "Dock", site ? site->Name() : String());
}

void RestoreFormLayout(TCustomIniFile* Store, TCustomForm* Form) {
  String s = "Form." + Form->ClassName();
  // A maximized form does not get its stored bounds back.
  if (Store->ReadBool(s, "Maximized", false)) {
    Form->SetWindowState(wsMaximized);
  } else {
    Form->SetBounds(Store->ReadInteger(s, "Left", Form->Left()), Store->ReadInteger(s, "Top", Form->Top()),
                    Store->ReadInteger(s, "Width", Form->Width()), Store->ReadInteger(s, "Height", Form->Height()));
  }
  String dock = Store->ReadString(s, "Dock", "");
  if (!dock.empty() && Form->Owner()) {
    // The site is looked up from the form's owner; if it is not found, the form stays undocked at
    // the bounds set above.
    if (auto* site = dynamic_cast<TWinControl*>(FindComponentByPath(Form->Owner(), dock))) ManualDock(Form, site);
  }
  Form->SetVisible(Store->ReadBool(s, "Visible", true));
}
