// Tab controls, page controls and the status bar.
#include "gui/ComCtrls.h"

#include "core/ClassBuilder.h"
#include "gui/CanvasPaint_p.h"
#include "gui/CtrlUtils_p.h"
#include "core/Filer.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/ImageListLink_p.h"
#include "gui/Screen.h"
#include "gui/WinGDI.h"
#include "core/UserTexts.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"

#include <algorithm>

using namespace ctrl_utils;


// ================================================================ TCustomTabControl

KELM_PUBLISH(TCustomTabControl) {}

// The image list reports its changes through FImageLink, whose handler captures this. The link
// belongs to the control, so the destructor has to unregister it from the list.
TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle({csAcceptsControls, csDoubleClicks, csOpaque});
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  FImageLink = std::make_unique<TChangeLink>();
  FImageLink->SetOnChange(TNotifyEvent::Lambda([this](TObject*) { TabsChanged(); }));
}

// The list may outlive the control, so the link is taken off it before the link is freed.
TCustomTabControl::~TCustomTabControl() {
  Destroying();
  if (FImages) FImages->UnRegisterChanges(FImageLink.get());
}

// The size of the images goes into the width and height of the tabs, so another list means a new
// layout, not just a repaint.
void TCustomTabControl::SetImages(TCustomImageList* v) {
  if (SwapImageList(FImages, v, FImageLink.get(), this)) TabsChanged();
}

// When the image list is destroyed first, the pointer is dropped here. Otherwise the destructor
// and the next layout would use a dead list.
void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    TabsChanged();
  }
}

void TCustomTabControl::SetMultiLine(bool v) {
  if (FMultiLine == v) return;
  FMultiLine = v;
  // The scroll position belongs to the single line only. Multi-line layout shows all rows from the
  // first tab.
  FFirstVisible = 0;
  TabsChanged();
}
// Owner drawing changes only what is painted inside a tab, not its place, so the layout stays
// valid.
void TCustomTabControl::SetOwnerDraw(bool v) {
  FOwnerDraw = v;
  Invalidate();
}
void TCustomTabControl::SetRaggedRight(bool v) {
  FRaggedRight = v;
  TabsChanged();
}
void TCustomTabControl::SetStyle(TTabStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  TabsChanged();
}
// 0 means the height comes from the font and images, as RowHeight works it out; a negative value
// counts as 0.
void TCustomTabControl::SetTabHeight(int v) {
  FTabHeight = std::max(0, v);
  TabsChanged();
}
// 0 means each tab is as wide as its caption and image need, plus 12 pixels; a positive value
// gives all tabs that width.
void TCustomTabControl::SetTabWidth(int v) {
  FTabWidth = std::max(0, v);
  TabsChanged();
}
void TCustomTabControl::SetTabPosition(TTabPosition v) {
  if (FTabPosition == v) return;
  FTabPosition = v;
  TabsChanged();
}

// The answer starts as true, so a change goes ahead unless an OnChanging handler clears it.
bool TCustomTabControl::CanChange() {
  bool allow = true;
  OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::DrawTab(int TabIndex, const TRect& Rect, bool Active) {
  // Without a handler the tab is filled with the canvas brush, which PaintTabs has set to the
  // control's colour.
  if (OnDrawTab) OnDrawTab(this, TabIndex, Rect, Active);
  else Canvas()->FillRect(Rect);
}

// A tab without an image index of its own uses its position in the list, and OnGetImageIndex has
// the last word. The result may lie outside the image list; PaintTabCaption checks that before
// drawing.
int TCustomTabControl::GetImageIndex(int TabIndex) {
  int i = TabIndex >= 0 && TabIndex < TabCount() ? Tab(TabIndex).ImageIndex : -1;
  if (i < 0) i = TabIndex;
  OnGetImageIndex(this, TabIndex, i);
  return i;
}

// ---------------------------------------------------------------- the tab list

void TCustomTabControl::InsertTab(int Index, const String& Caption, void* Data) {
  Index = std::clamp(Index, 0, TabCount());
  TTab t;
  t.Caption = Caption;
  t.Data = Data;
  FTabs.insert(FTabs.begin() + Index, t);
  // The selection stays on the same tab: with tab 2 selected, an insertion at 1 makes it tab 3.
  // With nothing selected, -1 is below every index and stays.
  if (FTabIndex >= Index) ++FTabIndex;
  TabsChanged();
}

void TCustomTabControl::DeleteTab(int Index) {
  if (Index < 0 || Index >= TabCount()) return;
  FTabs.erase(FTabs.begin() + Index);
  // Deleting the selected tab leaves none selected and raises no change event. A selection further
  // right moves down by one with its tab.
  if (FTabIndex == Index) FTabIndex = -1;
  else if (FTabIndex > Index) --FTabIndex;
  if (FHot >= TabCount()) FHot = -1;
  // Keeps the scroll position on an existing tab after the end of the list has gone.
  if (FFirstVisible >= TabCount()) FFirstVisible = std::max(0, TabCount() - 1);
  TabsChanged();
}

void TCustomTabControl::ClearTabs() {
  FTabs.clear();
  FTabIndex = -1;
  FHot = -1;
  FFirstVisible = 0;
  TabsChanged();
}

// An unchanged caption returns early, which spares the relayout and repaint.
void TCustomTabControl::SetTabCaption(int Index, const String& Caption) {
  if (Index < 0 || Index >= TabCount() || FTabs[static_cast<std::size_t>(Index)].Caption == Caption) return;
  FTabs[static_cast<std::size_t>(Index)].Caption = Caption;
  TabsChanged();
}

void TCustomTabControl::SetTabImage(int Index, int ImageIndex) {
  if (Index < 0 || Index >= TabCount()) return;
  FTabs[static_cast<std::size_t>(Index)].ImageIndex = ImageIndex;
  TabsChanged();
}

// Selects without asking OnChanging or raising Change; ChangeTabByUser is the path that does both.
// An index out of range selects nothing.
void TCustomTabControl::SelectTab(int Index) {
  if (Index < -1 || Index >= TabCount()) Index = -1;
  if (FTabIndex == Index) return;
  FTabIndex = Index;
  // A single line keeps the selected tab in view.
  if (!FMultiLine && Index >= 0 && Index < FFirstVisible) FFirstVisible = Index;
  // The row order of multi-line tabs and the scrolled line depend on the selection, so the places
  // have to be worked out again.
  FLayoutValid = false;
  Layout();
  if (!FMultiLine && Index >= 0) {
    // Scrolls right one tab at a time until the selected one gets a place, which an empty
    // rectangle denies. The loop ends at the latest when the selected tab is the first shown, so a
    // tab too wide to fit cannot keep it running.
    while (FFirstVisible < Index && IsRectEmpty(FPlaces[static_cast<std::size_t>(Index)].Rect)) {
      ++FFirstVisible;
      FLayoutValid = false;
      Layout();
    }
  }
  Realign();
  Invalidate();
}

// The path for mouse and keyboard. OnChanging may refuse before anything moves, and the tab is
// selected before Change runs, so handlers and TPageControl::Change find the new index. Returns
// false if nothing changed.
bool TCustomTabControl::ChangeTabByUser(int Index) {
  if (Index < 0 || Index >= TabCount() || Index == FTabIndex) return false;
  if (!CanChange()) return false;
  SelectTab(Index);
  Change();
  return true;
}

// The layout is marked stale first, because Realign asks for the display rectangle through
// AdjustClientRect and would otherwise place children by the old rows.
void TCustomTabControl::TabsChanged() {
  FLayoutValid = false;
  Realign();
  Invalidate();
}

// ---------------------------------------------------------------- geometry

int TCustomTabControl::TabTextWidth(int Index) const {
  const TTab& t = Tab(Index);
  // The hotkey marker is not drawn as a character, so it must not count towards the width.
  int w = TextWidthOf(Font(), StripHotkey(t.Caption));
  // The same 4 pixels separate image and caption in PaintTabCaption; the two have to change
  // together.
  if (FImages) w += FImages->Width() + 4;
  return w;
}

// A set height wins outright. Otherwise the font decides, with more room for the button styles,
// and an image list can raise the result to its height plus 6.
int TCustomTabControl::RowHeight() const {
  if (FTabHeight > 0) return FTabHeight;
  int h = CellHeightOf(Font()) + (FStyle == tsTabs ? 6 : 8);
  if (FImages) h = std::max(h, FImages->Height() + 6);
  return h;
}

// Works out the place of every tab on demand, so callers may ask for geometry at any time and pay
// only after a change. An empty rectangle in FPlaces means that the tab is not shown; painting,
// hit tests and scrolling all rely on that.
void TCustomTabControl::Layout() const {
  if (FLayoutValid) return;
  // Set before the work is done because TabAreaSize, used below for bottom tabs, calls Layout
  // again. With the flag still false that would recurse without end.
  FLayoutValid = true;
  int n = TabCount();
  FPlaces.assign(static_cast<std::size_t>(n), TTabPlace{});
  FRows = 0;
  FScrollArrows = false;
  if (n == 0) return;
  int rh = RowHeight();
  bool buttons = FStyle != tsTabs;
  int gap = buttons ? 3 : 0;
  std::vector<int> widths(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) widths[static_cast<std::size_t>(i)] = FTabWidth > 0 ? FTabWidth : TabTextWidth(i) + 12;
  // Vertical tabs form a single column in which each is as wide as the widest; they neither wrap
  // nor scroll.
  if (Vertical()) {
    int w = 0;
    for (int x : widths) w = std::max(w, x);
    int y = buttons ? 0 : 2;
    for (int i = 0; i < n; ++i) {
      FPlaces[static_cast<std::size_t>(i)].Rect = {0, y, w, y + rh};
      y += rh + gap;
    }
    FRows = 1;
    return;
  }
  int left = buttons ? 0 : 2;
  // Plain tabs keep 2 pixels free at each end, the amount by which kSelectedRaise widens a
  // selected tab in a row. The minimum of 1 keeps a very narrow control from giving zero or
  // negative room.
  int avail = std::max(1, ClientWidth() - left - (buttons ? 0 : 2));
  // Rows of tabs: one line, or as many as the widths need.
  std::vector<std::vector<int>> rows(1);
  int x = 0;
  for (int i = 0; i < n; ++i) {
    int w = widths[static_cast<std::size_t>(i)];
    // The test for x > 0 gives each row at least one tab, so a tab wider than the control gets a
    // row to itself instead of leaving an empty one. With 100 pixels available and plain tabs of
    // 40 each, the third would end at 120 and starts a new row.
    if (FMultiLine && x > 0 && x + w > avail) {
      rows.emplace_back();
      x = 0;
    }
    rows.back().push_back(i);
    x += w + gap;
  }
  // The selected tab's row lies next to the pages (plain tabs only).
  if (!buttons && rows.size() > 1 && FTabIndex >= 0) {
    // The selected row goes to the end of the list. For top tabs that is the lowest row; for
    // bottom tabs the mirroring further down makes it the highest, so in both cases it touches the
    // pages.
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (std::find(rows[r].begin(), rows[r].end(), FTabIndex) != rows[r].end()) {
        auto row = rows[r];
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
        rows.push_back(row);
        break;
      }
  }
  FRows = static_cast<int>(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    int total = 0;
    for (int i : rows[r]) total += widths[static_cast<std::size_t>(i)] + gap;
    // Rows of a multi-line control are stretched to the full width, unless ragged.
    double stretch = 1.0;
    // A row whose tabs add up to 160 in 200 available pixels is stretched by 1.25, so a tab of 40
    // becomes 50. A single row keeps its natural widths.
    if (FMultiLine && !FRaggedRight && rows.size() > 1 && total > 0) stretch = double(avail) / total;
    int top = static_cast<int>(r) * (rh + (buttons ? gap : 0)) + (buttons ? 0 : 2);
    double fx = left;
    for (int i : rows[r]) {
      int w = static_cast<int>(widths[static_cast<std::size_t>(i)] * stretch);
      FPlaces[static_cast<std::size_t>(i)].Rect = {static_cast<int>(fx), top, static_cast<int>(fx) + w, top + rh};
      FPlaces[static_cast<std::size_t>(i)].Row = static_cast<int>(r);
      fx += w + gap;
    }
  }
  if (!FMultiLine) {
    // One line that does not fit: tabs before the first shown one are out of view, and
    // scroll arrows take the right end.
    if (x - gap > avail || FFirstVisible > 0) {
      FScrollArrows = true;
      int shift = FFirstVisible < n ? FPlaces[static_cast<std::size_t>(FFirstVisible)].Rect.Left - left : 0;
      // The two arrows take 32 pixels, and 2 more stay free before them.
      int limit = ClientWidth() - 34;
      for (int i = 0; i < n; ++i) {
        TRect& r = FPlaces[static_cast<std::size_t>(i)].Rect;
        if (i < FFirstVisible) {
          r = {};
          continue;
        }
        OffsetRect(r, -shift, 0);
        // A tab that does not fit completely is hidden, not cut off. In a control 200 wide the
        // limit is 166, so a tab reaching from 120 to 170 disappears.
        if (r.Right > limit) r = {};
      }
    }
  }
  // Bottom tabs are laid out as if at the top and then mirrored, with their heights kept. With a
  // client height of 100 and one plain row from 2 to 22, the row lands at 78 to 98, leaving the 2
  // spare pixels at the outer edge.
  if (FTabPosition == tpBottom) {
    int area = TabAreaSize();
    for (TTabPlace& p : FPlaces) {
      if (IsRectEmpty(p.Rect)) continue;
      int t = ClientHeight() - area + (area - p.Rect.Bottom);
      int h = p.Rect.Height();
      p.Rect.Top = t;
      p.Rect.Bottom = t + h;
    }
  }
}

// The depth of the strip the tabs take from the client area. It is 0 without tabs, so the pages
// then get that room too.
int TCustomTabControl::TabAreaSize() const {
  Layout();
  if (TabCount() == 0) return 0;
  int rh = RowHeight();
  if (Vertical()) {
    int w = 0;
    for (const TTabPlace& p : FPlaces) w = std::max(w, p.Rect.Width());
    return w + (FStyle == tsTabs ? 2 : 3);
  }
  if (FStyle == tsTabs) return FRows * rh + 2;
  return FRows * (rh + 3);
}

int TCustomTabControl::RowCount() const {
  Layout();
  return TabCount() == 0 ? 0 : FRows;
}

// The result is empty for an index out of range and also for a tab scrolled out of view, so
// callers test for emptiness before using it.
TRect TCustomTabControl::TabRect(int Index) const {
  Layout();
  if (Index < 0 || Index >= TabCount()) return {};
  return FPlaces[static_cast<std::size_t>(Index)].Rect;
}

// Tabs out of view have empty rectangles, which contain no point, so they cannot be hit. The
// enlarged outline of the selected tab does not count here.
int TCustomTabControl::IndexOfTabAt(int X, int Y) const {
  Layout();
  for (int i = 0; i < TabCount(); ++i)
    if (PtInRect(FPlaces[static_cast<std::size_t>(i)].Rect, {X, Y})) return i;
  return -1;
}

TRect TCustomTabControl::DisplayRect() const {
  TRect r = ClientRect();
  int area = TabAreaSize();
  switch (FTabPosition) {
    case tpTop: r.Top += area; break;
    case tpBottom: r.Bottom -= area; break;
    case tpLeft: r.Left += area; break;
    case tpRight: r.Right -= area; break;
  }
  // Room for the frame and a margin. PaintFrame grows this rectangle by the same 4 pixels to find
  // where the frame goes.
  if (FStyle == tsTabs) InflateRect(r, -4, -4);
  // In a control smaller than its tabs and frame the sides would cross; an empty rectangle is
  // returned instead.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// Aligned children are placed within the page area by this, which is how an alClient tab sheet
// comes to fill it.
void TCustomTabControl::AdjustClientRect(TRect& Rect) { Rect = DisplayRect(); }

// ---------------------------------------------------------------- messages

void TCustomTabControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
    case CM_FONTCHANGED:
      // Marked stale before the inherited handling, so that geometry asked for during it already
      // uses the new size or font.
      FLayoutValid = false;
      TCustomControl::Dispatch(M);
      Realign();
      Invalidate();
      return;
    case WM_GETDLGCODE:
      // Asks for the arrow keys, which dialog navigation would otherwise use to move the focus.
      M.Result = DLGC_WANTARROWS;
      return;
    case CM_DIALOGKEY:
      // Ctrl+Tab turns the page while the focus is on the control or inside it.
      if (M.WParam == VK_TAB && IsKeyDown(VK_CONTROL) && TabCount() > 0) {
        TWinControl* active = Screen ? Screen->ActiveControl() : nullptr;
        if (Focused() || (active && ContainsControl(active))) {
          int n = TabCount();
          int step = IsKeyDown(VK_SHIFT) ? -1 : 1;
          // Wraps at both ends. Adding n keeps the left side of % from going negative: from tab 0
          // of 3 a step back gives (0 - 1 + 3) % 3 = 2. With nothing selected it begins at the
          // first tab.
          int i = FTabIndex < 0 ? 0 : (FTabIndex + step + n) % n;
          ChangeTabByUser(i);
          M.Result = 1;
          return;
        }
      }
      TCustomControl::Dispatch(M);
      return;
    case WM_ERASEBKGND:
      // Reported as erased because Paint fills the whole client area itself; a separate erase
      // would only flicker.
      M.Result = 1;
      return;
    default:
      TCustomControl::Dispatch(M);
  }
}

// Answers the tab messages of the Windows control and gives mouse and keys their default meaning.
// Cases that break still reach the inherited handler below, while those that return are finished.
void TCustomTabControl::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case TCM_GETITEMCOUNT:
      M.Result = TabCount();
      return;
    case TCM_GETCURSEL:
      M.Result = FTabIndex;
      return;
    case TCM_SETCURSEL:
      TCMSetCurSel(M);
      return;
    case TCM_GETITEMRECT:
      TCMGetItemRect(M);
      return;
    case TCM_HITTEST:
      TCMHitTest(M);
      return;
    case TCM_ADJUSTRECT:
      TCMAdjustRect(M);
      return;
    case TCM_GETROWCOUNT:
      M.Result = RowCount();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // No inherited call is needed here: WMLButtonDown makes it itself, except for a click on a
      // scroll arrow.
      WMLButtonDown(M);
      return;
    case WM_MOUSEMOVE: {
      if (!FHotTrack) break;
      TPoint p = PointFromLParam(M.LParam);
      int i = IndexOfTabAt(p.X, p.Y);
      // Repaints only when the pointer crosses to another tab, not on each mouse move.
      if (i != FHot) {
        FHot = i;
        Invalidate();
      }
      break;
    }
    case CM_MOUSELEAVE:
      if (FHot >= 0) {
        FHot = -1;
        Invalidate();
      }
      break;
    case WM_KEYDOWN: {
      int n = TabCount();
      if (n == 0) break;
      int step = 0;
      bool vertical = Vertical();
      if (M.WParam == (vertical ? VK_UP : VK_LEFT)) step = -1;
      if (M.WParam == (vertical ? VK_DOWN : VK_RIGHT)) step = 1;
      if (step != 0) {
        int i = FTabIndex < 0 ? 0 : FTabIndex + step;
        // Unlike Ctrl+Tab the arrow keys stop at the ends. The key still counts as used there.
        if (i >= 0 && i < n) ChangeTabByUser(i);
        return;
      }
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
    default:
      break;
  }
  TCustomControl::DefaultHandler(M);
}

// ---------------------------------------------------------------- painting

void TCustomTabControl::Paint() {
  HDC dc = Canvas()->Handle();
  TRect c = ClientRect();
  Fill(dc, c, ColorToRGB(Color()));
  if (FStyle == tsTabs) PaintFrame(dc);
  PaintTabs(dc);
  if (FScrollArrows && !FMultiLine) PaintScrollArrows(dc);
}

void TCustomTabControl::PaintFrame(HDC DC) {
  TRect f = DisplayRect();
  InflateRect(f, 4, 4);
  DrawEdge(DC, f, EDGE_RAISED, BF_RECT | BF_SOFT);
  // The selected tab opens into the page: no frame line under it.
  if (FTabIndex >= 0) {
    TRect t = TabRect(FTabIndex);
    // The selected tab may be scrolled out of view; the frame then stays closed.
    if (IsRectEmpty(t)) return;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    switch (FTabPosition) {
      case tpTop: Fill(DC, {t.Left - 1, f.Top, t.Right + 1, f.Top + 2}, face); break;
      case tpBottom: Fill(DC, {t.Left - 1, f.Bottom - 2, t.Right + 1, f.Bottom}, face); break;
      case tpLeft: Fill(DC, {f.Left, t.Top - 1, f.Left + 2, t.Bottom + 1}, face); break;
      case tpRight: Fill(DC, {f.Right - 2, t.Top - 1, f.Right, t.Bottom + 1}, face); break;
    }
  }
}

// Answers with the index selected before. Since it goes through SelectTab, neither OnChanging nor
// Change runs.
void TCustomTabControl::TCMSetCurSel(TMessage& M) {
  int old = FTabIndex;
  SelectTab(static_cast<int>(M.WParam));
  M.Result = old;
}

void TCustomTabControl::TCMGetItemRect(TMessage& M) {
  auto* r = reinterpret_cast<TRect*>(M.LParam);
  int i = static_cast<int>(M.WParam);
  // A null rectangle or a bad index answers 0 and writes nothing.
  if (!r || i < 0 || i >= TabCount()) {
    M.Result = 0;
    return;
  }
  *r = TabRect(i);
  M.Result = 1;
}

void TCustomTabControl::TCMHitTest(TMessage& M) {
  auto* h = reinterpret_cast<TCHITTESTINFO*>(M.LParam);
  if (!h) return;
  int i = IndexOfTabAt(h->pt.X, h->pt.Y);
  h->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
  if (i >= 0 && FImages) {
    TRect r = TabRect(i);
    // The image zone runs from the tab's left edge over 6 pixels plus the image width, so with
    // 16-pixel images the first 22 pixels count as the icon.
    if (h->pt.X < r.Left + 6 + FImages->Width()) h->flags = TCHT_ONITEMICON;
  }
  M.Result = i;
}

void TCustomTabControl::TCMAdjustRect(TMessage& M) {
  // WParam 0: a window rectangle becomes the display rectangle; otherwise the reverse.
  if (auto* r = reinterpret_cast<TRect*>(M.LParam)) {
    // The distances between client and display rectangle serve as margins, taken off the caller's
    // rectangle on each side or added back. The caller's rectangle may therefore have another
    // origin or size than this control.
    TRect d = DisplayRect();
    TRect c = ClientRect();
    if (M.WParam == 0) {
      r->Left += d.Left - c.Left;
      r->Top += d.Top - c.Top;
      r->Right -= c.Right - d.Right;
      r->Bottom -= c.Bottom - d.Bottom;
    } else {
      r->Left -= d.Left - c.Left;
      r->Top -= d.Top - c.Top;
      r->Right += c.Right - d.Right;
      r->Bottom += c.Bottom - d.Bottom;
    }
  }
}

// Scroll arrows are tested before tabs, and a click on one never selects a tab or takes the focus,
// even when it cannot scroll further.
void TCustomTabControl::WMLButtonDown(TMessage& M) {
  TPoint p = PointFromLParam(M.LParam);
  Layout();
  if (FScrollArrows && !FMultiLine) {
    TRect left, right;
    ScrollArrowRects(left, right);
    if (PtInRect(left, p) || PtInRect(right, p)) {
      int step = PtInRect(left, p) ? -1 : 1;
      // Once the last tab has a place there is nothing more to bring in from the right.
      bool lastShown = !IsRectEmpty(TabRect(TabCount() - 1));
      if ((step < 0 && FFirstVisible > 0) || (step > 0 && !lastShown)) {
        FFirstVisible += step;
        FLayoutValid = false;
        Invalidate();
      }
      return;
    }
  }
  int i = IndexOfTabAt(p.X, p.Y);
  if (i >= 0) {
    // The focus moves here before the tab changes, so change handlers already find it on the
    // control. A disabled tab still takes the focus but is not selected.
    if (CanFocus() && GetFocus() != Handle()) SetFocus();
    if (Tab(i).Enabled) ChangeTabByUser(i);
  }
  TCustomControl::DefaultHandler(M);
}

namespace {

// How far the selected tab stands out of its row, by the side the tabs stand on.
struct TRaise {
  int Left, Top, Right, Bottom;
};
// PaintTabFace indexes this by TTabPosition, so the rows have to stay in the order of that
// enumeration.
constexpr TRaise kSelectedRaise[] = {
    /* tpTop */ {-2, -2, 2, 1},
    /* tpBottom */ {-2, -1, 2, 2},
    /* tpLeft */ {-2, -2, 1, 2},
    /* tpRight */ {-1, -2, 2, 2},
};

// A tab's edges, line by line, by the side the tabs stand on: each end of a line is an edge of
// the tab's rectangle plus an offset. The side open to the page has no line.
enum TEdge : char { eLeft, eTop, eRight, eBottom };
// The values index the tones array in DrawTabEdges; both have to keep the same order.
enum TTone : char { toLight, toShadow, toDark };
// Each end is an edge plus an offset, so one table fits tabs of any size. For a tab {10, 0, 60,
// 20} the first tpTop entry runs from (10, 19) to (10, 2).
struct TEdgeLine {
  TTabPosition Position;
  TEdge X1;
  int DX1;
  TEdge Y1;
  int DY1;
  TEdge X2;
  int DX2;
  TEdge Y2;
  int DY2;
  TTone Tone;
};
constexpr TEdgeLine kTabEdges[] = {
    {tpTop, eLeft, 0, eBottom, -1, eLeft, 0, eTop, 2, toLight},  // the left side, a bevelled corner
    {tpTop, eLeft, 0, eTop, 2, eLeft, 2, eTop, 0, toLight},
    {tpTop, eLeft, 2, eTop, 0, eRight, -2, eTop, 0, toLight},  // the top
    {tpTop, eRight, -2, eTop, 1, eRight, -2, eBottom, 0, toShadow},
    {tpTop, eRight, -1, eTop, 2, eRight, -1, eBottom, 0, toDark},
    {tpBottom, eLeft, 0, eTop, 0, eLeft, 0, eBottom, -2, toLight},
    {tpBottom, eLeft, 1, eBottom, -2, eRight, -2, eBottom, -2, toShadow},
    {tpBottom, eLeft, 2, eBottom, -1, eRight, -2, eBottom, -1, toDark},
    {tpBottom, eRight, -2, eTop, 0, eRight, -2, eBottom, -2, toShadow},
    {tpBottom, eRight, -1, eTop, 0, eRight, -1, eBottom, -2, toDark},
    {tpLeft, eLeft, 2, eTop, 0, eRight, 0, eTop, 0, toLight},
    {tpLeft, eLeft, 0, eTop, 2, eLeft, 0, eBottom, -2, toLight},
    {tpLeft, eLeft, 2, eBottom, -2, eRight, 0, eBottom, -2, toShadow},
    {tpLeft, eLeft, 2, eBottom, -1, eRight, 0, eBottom, -1, toDark},
    {tpRight, eLeft, 0, eTop, 0, eRight, -2, eTop, 0, toLight},
    {tpRight, eRight, -2, eTop, 1, eRight, -2, eBottom, -2, toShadow},
    {tpRight, eRight, -1, eTop, 2, eRight, -1, eBottom, -2, toDark},
    {tpRight, eLeft, 0, eBottom, -2, eRight, -2, eBottom, -2, toShadow},
    {tpRight, eLeft, 0, eBottom, -1, eRight, -2, eBottom, -1, toDark},
};

int EdgeOf(const TRect& R, TEdge E) {
  switch (E) {
    case eLeft: return R.Left;
    case eTop: return R.Top;
    case eRight: return R.Right;
    case eBottom: return R.Bottom;
  }
  return 0;
}

// Lines are drawn in table order, so where two share a pixel the later entry shows.
void DrawTabEdges(HDC DC, const TRect& R, TTabPosition Position) {
  const COLORREF tones[] = {GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW),
                            GetSysColor(COLOR_3DDKSHADOW)};
  for (const TEdgeLine& e : kTabEdges)
    if (e.Position == Position)
      Line(DC, EdgeOf(R, e.X1) + e.DX1, EdgeOf(R, e.Y1) + e.DY1, EdgeOf(R, e.X2) + e.DX2, EdgeOf(R, e.Y2) + e.DY2,
           tones[e.Tone]);
}

}  // namespace

void TCustomTabControl::PaintTabs(HDC DC) {
  Layout();
  // The selected tab last: it overlaps its neighbours.
  std::vector<int> order;
  for (int i = 0; i < TabCount(); ++i)
    if (i != FTabIndex) order.push_back(i);
  if (FTabIndex >= 0) order.push_back(FTabIndex);
  for (int i : order) {
    if (IsRectEmpty(TabRect(i))) continue;
    bool active = i == FTabIndex;
    // The inner rectangle comes back from the face painting because it depends on style and state:
    // a selected tab is larger, and a pressed button shifts its contents.
    TRect inner = PaintTabFace(DC, i, active);
    if (FOwnerDraw) {
      // Font and brush are set again for each tab, as a handler may have changed them for the one
      // before.
      Canvas()->Font()->Assign(Font());
      Canvas()->Brush()->SetColor(Color());
      int saved = SaveDC(DC);
      // Clipping keeps a handler from painting over the tab's edges or its neighbours. The saved
      // state has to be restored, or the next tab would be clipped to this one.
      IntersectClipRect(DC, inner.Left, inner.Top, inner.Right, inner.Bottom);
      DrawTab(i, inner, active);
      RestoreDC(DC, saved);
    } else {
      PaintTabCaption(DC, i, inner, active);
    }
  }
}

TRect TCustomTabControl::PaintTabFace(HDC DC, int Index, bool Active) {
  TRect r = TabRect(Index);
  TRect inner = r;
  switch (FStyle) {
    case tsTabs: {
      if (Active) {
        // Only the painted outline grows; the stored rectangle stays as it is for layout and hit
        // tests.
        const TRaise& d = kSelectedRaise[FTabPosition];
        r = {r.Left + d.Left, r.Top + d.Top, r.Right + d.Right, r.Bottom + d.Bottom};
      }
      Fill(DC, r, GetSysColor(COLOR_BTNFACE));
      DrawTabEdges(DC, r, FTabPosition);
      inner = r;
      InflateRect(inner, -3, -2);
      return inner;
    }
    case tsButtons: {
      TRect b = r;
      DrawFrameControl(DC, b, DFC_BUTTON, DFCS_BUTTONPUSH | (Active ? UINT(DFCS_PUSHED) : 0u));
      break;
    }
    case tsFlatButtons: PaintFlatButtonTab(DC, Index, r, Active); break;
  }
  // A button's caption moves with the button when it is down.
  InflateRect(inner, -3, -3);
  // Selected buttons are drawn pressed, and their contents move one pixel right and down to match.
  if (Active) OffsetRect(inner, 1, 1);
  return inner;
}

void TCustomTabControl::PaintFlatButtonTab(HDC DC, int Index, const TRect& R, bool Active) {
  Fill(DC, R, GetSysColor(COLOR_BTNFACE));
  TRect b = R;
  if (Active) DrawEdge(DC, b, BDR_SUNKENOUTER, BF_RECT);
  else if (Index == FHot) DrawEdge(DC, b, BDR_RAISEDINNER, BF_RECT);
  // Flat buttons are parted by an etched line.
  if (Index + 1 < TabCount() && !IsRectEmpty(TabRect(Index + 1)) && TabRect(Index + 1).Top == R.Top) {
    // The two lines lie within the 3-pixel gap that Layout leaves between buttons. They are drawn
    // only if the next tab is shown and in the same row, so a row does not end in a separator.
    int x = R.Right + 1;
    Line(DC, x, R.Top + 2, x, R.Bottom - 2, GetSysColor(COLOR_BTNSHADOW));
    Line(DC, x + 1, R.Top + 2, x + 1, R.Bottom - 2, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
}

// The tab's image and caption: a disabled caption is embossed, a hot one in the hot colour.
void TCustomTabControl::PaintTabCaption(HDC DC, int Index, const TRect& Inner, bool Active) {
  TRect text = Inner;
  if (FImages) {
    int img = GetImageIndex(Index);
    // The event may return any number; one outside the list draws no image.
    if (img >= 0 && img < FImages->Count()) {
      int y = text.Top + (text.Height() - FImages->Height()) / 2;
      FImages->Draw(Canvas(), text.Left + 2, y, img, Enabled());
    }
    // The room is kept even if the tab has no image, matching the width that TabTextWidth
    // reserved.
    text.Left += FImages->Width() + 4;
  }
  HGDIOBJ old = SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  COLORREF fg = ColorToRGB(Font()->Color());
  if (Index == FHot && FHotTrack && !Active) fg = GetSysColor(COLOR_HOTLIGHT);
  if (!Enabled() || !Tab(Index).Enabled) {
    // A light copy one pixel right and down, then the caption in the shadow colour over it, gives
    // the embossed look. This also overrides the hot colour.
    SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    TRect t1 = text;
    OffsetRect(t1, 1, 1);
    DrawText(DC, Tab(Index).Caption, -1, &t1, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    fg = GetSysColor(COLOR_BTNSHADOW);
  }
  SetTextColor(DC, fg);
  DrawText(DC, Tab(Index).Caption, -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  // The previous font goes back into the device context so that it does not stay tied to this
  // control's font.
  SelectObject(DC, old);
  if (Active && GetFocus() == Handle()) DrawFocusRect(DC, Inner);
}

// Both painting and mouse handling take the arrows from here, so they cannot drift apart. Each is
// 16 pixels square, at the right end of the strip.
void TCustomTabControl::ScrollArrowRects(TRect& Left, TRect& Right) const {
  int y = FTabPosition == tpBottom ? ClientHeight() - 16 : 0;
  Left = {ClientWidth() - 32, y, ClientWidth() - 16, y + 16};
  Right = {ClientWidth() - 16, y, ClientWidth(), y + 16};
}

void TCustomTabControl::PaintScrollArrows(HDC DC) {
  TRect left, right;
  ScrollArrowRects(left, right);
  bool lastShown = !IsRectEmpty(TabRect(TabCount() - 1));
  // An arrow is greyed under the same conditions in which WMLButtonDown ignores it.
  DrawFrameControl(DC, left, DFC_SCROLL, DFCS_SCROLLLEFT | (FFirstVisible > 0 ? 0u : UINT(DFCS_INACTIVE)));
  DrawFrameControl(DC, right, DFC_SCROLL, DFCS_SCROLLRIGHT | (lastShown ? UINT(DFCS_INACTIVE) : 0u));
}

// ================================================================ TTabControl

void TTabStrings::Clear() { FControl->ClearTabs(); }

void TTabStrings::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  FControl->DeleteTab(Index);
}

void TTabStrings::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TTabStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  // Index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  FControl->InsertTab(Index, S, AObject);
}

String TTabStrings::Get(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  // The captions live in the control, not in this list, so a change made through either side is
  // seen at once by the other.
  return FControl->Tab(Index).Caption;
}

int TTabStrings::GetCount() const { return FControl->TabCount(); }

TObject* TTabStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  // The tab holds an untyped pointer, and this cast is right only because InsertObject and
  // PutObject store a TObject* there. Data put into a TTabControl by other means has to be one
  // too.
  return static_cast<TObject*>(FControl->Tab(Index).Data);
}

void TTabStrings::Put(int Index, const String& S) {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  FControl->SetTabCaption(Index, S);
}

void TTabStrings::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  FControl->SetTabData(Index, AObject);
}

KELM_PUBLISH(TTabControl) { Published(b); }

// FTabs here is the string-list view and hides the base class's member of the same name, which
// holds the tabs themselves.
TTabControl::TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner) { FTabs = std::make_unique<TTabStrings>(this); }

TTabControl::~TTabControl() { Destroying(); }

void TTabControl::SetTabIndex(int v) {
  if (ComponentState().Contains(csLoading)) {
    // While a layout is being read the tabs may not exist yet, and SelectTab would turn the index
    // into -1. Loaded applies it afterwards.
    FLoadedIndex = v;
    return;
  }
  SelectTab(v);
}

void TTabControl::Loaded() {
  TCustomTabControl::Loaded();
  if (FLoadedIndex >= 0) SelectTab(FLoadedIndex);
  // Back to -1, so the remembered index is used only once.
  FLoadedIndex = -1;
}

// ================================================================ TTabSheet

KELM_PUBLISH(TTabSheet) { Published(b); }

// A page starts hidden and fills the page area; ChangeActivePage shows it when its turn comes. All
// pages share the same place, so only one may be visible.
TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  SetColor(clBtnFace);
  TControl::SetVisible(false);
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  Destroying();
  // The page control must forget the page while it still exists, since it may pick another active
  // page and rebuild its tabs now.
  if (FPageControl) FPageControl->RemovePage(this);
  FPageControl = nullptr;
}

void TTabSheet::SetPageControl(TPageControl* v) { SetParent(v); }

// Page membership follows the parent. The old page control is left before the parent changes, and
// the new one is joined afterwards, because InsertPage may activate the page at once and it has to
// be a child by then. A parent of another kind just holds the sheet as an ordinary control.
void TTabSheet::SetParent(TWinControl* AParent) {
  TPageControl* old = FPageControl;
  auto* pc = dynamic_cast<TPageControl*>(AParent);
  if (old && old != pc) {
    FPageControl = nullptr;
    old->RemovePage(this);
  }
  TWinControl::SetParent(AParent);
  if (pc && pc != old) {
    FPageControl = pc;
    pc->InsertPage(this);
  }
}

void TTabSheet::ReadState(TReader* Reader) {
  // A page read from a layout joins its page control before its properties come.
  if (auto* pc = dynamic_cast<TPageControl*>(Reader->Parent())) SetPageControl(pc);
  TWinControl::ReadState(Reader);
}

// Counts hidden pages too, unlike TabIndex. With a first page whose tab is hidden, the second has
// page index 1 and tab index 0.
int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  auto& v = FPageControl->FPages;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TTabSheet::SetPageIndex(int v) {
  if (!FPageControl) return;
  auto& pages = FPageControl->FPages;
  int cur = PageIndex();
  // v is the position after the move: page A of A, B, C set to 2 gives B, C, A. Values out of
  // range go to the nearest end.
  v = std::clamp(v, 0, static_cast<int>(pages.size()) - 1);
  if (cur < 0 || cur == v) return;
  pages.erase(pages.begin() + cur);
  pages.insert(pages.begin() + v, this);
  FPageControl->RebuildTabs();
}

void TTabSheet::SetTabVisible(bool v) {
  if (FTabVisible == v) return;
  FTabVisible = v;
  // The page itself stays active if it was; only its tab goes, and RebuildTabs then selects none.
  if (FPageControl) FPageControl->RebuildTabs();
}

// Counts the visible tabs before this one, which gives the index in the control's tab list. It is
// -1 for a page without a tab.
int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  int n = 0;
  for (TTabSheet* p : FPageControl->FPages) {
    if (p == this) return n;
    if (p->FTabVisible) ++n;
  }
  return -1;
}

void TTabSheet::SetImageIndex(int v) {
  if (FImageIndex == v) return;
  FImageIndex = v;
  if (FPageControl) FPageControl->UpdateTab(this);
}

void TTabSheet::SetHighlighted(bool v) {
  if (FHighlighted == v) return;
  FHighlighted = v;
  if (FPageControl) FPageControl->Invalidate();
}

void TTabSheet::Dispatch(TMessage& M) {
  TWinControl::Dispatch(M);
  // After the inherited handling the tab takes over the page's new caption.
  if (M.Msg == CM_TEXTCHANGED && FPageControl) FPageControl->UpdateTab(this);
}

// ================================================================ TPageControl

KELM_PUBLISH(TPageControl) { Published(b); }

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
  // Replaces the style set by the base class and leaves out csAcceptsControls, as the pages hold
  // the controls here.
  SetControlStyle({csDoubleClicks, csOpaque});
}

TPageControl::~TPageControl() {
  Destroying();
  // The pages may be destroyed after this point. Without the back pointer their destructors do not
  // call RemovePage on a control that is partly gone.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) ListIndexError(Index);
  return FPages[static_cast<std::size_t>(Index)];
}

void TPageControl::InsertPage(TTabSheet* Page) {
  if (std::find(FPages.begin(), FPages.end(), Page) != FPages.end()) return;
  FPages.push_back(Page);
  // The tab has to exist before the page is activated, since activation selects it.
  RebuildTabs();
  // A page control shows a page as soon as it has one.
  if (!FActivePage && !ComponentState().Contains(csLoading)) ChangeActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  if (FActivePage == Page) {
    // The successor is looked up while the page is still in the list, because the search starts
    // from its position. Getting the same page back means that no other has a visible tab.
    TTabSheet* next = FindNextPage(Page, true, true);
    if (next == Page) next = nullptr;
    FPages.erase(it);
    // Cleared first, so that ChangeActivePage does not hide the leaving page or raise its hide
    // event.
    FActivePage = nullptr;
    if (next && !ComponentState().Contains(csDestroying)) ChangeActivePage(next);
  } else {
    FPages.erase(it);
  }
  if (!ComponentState().Contains(csDestroying)) RebuildTabs();
}

void TPageControl::UpdateTab(TTabSheet* Page) {
  int i = Page->TabIndex();
  if (i < 0) return;
  SetTabCaption(i, Page->Caption());
  SetTabImage(i, Page->ImageIndex());
}

void TPageControl::RebuildTabs() {
  // Clearing and inserting tabs realigns children each time; the flag makes a nested call return
  // instead of starting over on a half-built list.
  if (FRebuilding) return;
  FRebuilding = true;
  ClearTabs();
  for (TTabSheet* p : FPages)
    if (p->TabVisible()) {
      // The page travels as the tab's data. Tab and page numbers differ once a tab is hidden, so
      // this pointer is how a tab leads back to its page.
      InsertTab(TabCount(), p->Caption(), p);
      SetTabImage(TabCount() - 1, p->ImageIndex());
    }
  SelectTab(FActivePage ? FActivePage->TabIndex() : -1);
  FRebuilding = false;
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

// An index out of range leaves no page active.
void TPageControl::SetActivePageIndex(int v) {
  if (v >= 0 && v < PageCount()) SetActivePage(FPages[static_cast<std::size_t>(v)]);
  else SetActivePage(nullptr);
}

void TPageControl::SetActivePage(TTabSheet* v) {
  // A page of another page control is ignored rather than moved here.
  if (v && v->PageControl() != this) return;
  ChangeActivePage(v);
}

// The index counts tabs, not pages; an invalid one is ignored.
void TPageControl::SetTabIndex(int v) {
  if (v < 0 || v >= TabCount()) return;
  ChangeActivePage(static_cast<TTabSheet*>(Tab(v).Data));
}

// The one place where pages change, by program or by user. It does not ask OnChanging or raise
// OnChange; its callers do that where the user made the change.
void TPageControl::ChangeActivePage(TTabSheet* Page) {
  if (FActivePage == Page) {
    // The page is right already, but the selected tab may not be, for instance after a refused or
    // outside selection, so it is brought back in line.
    SelectTab(Page ? Page->TabIndex() : -1);
    return;
  }
  TCustomForm* form = GetParentForm(this);
  // Worked out before anything is hidden, while the active control is still the one the user was
  // in.
  bool focusInside = form && FActivePage && form->ActiveControl() && FActivePage->ContainsControl(form->ActiveControl());
  TTabSheet* old = FActivePage;
  FActivePage = Page;
  if (Page) {
    // The new page is shown before the old one is hidden, so the area between is not left bare.
    Page->BringToFront();
    Page->SetVisible(true);
  }
  if (old) {
    old->SetVisible(false);
    if (!ComponentState().Contains(csLoading)) old->DoHide();
  }
  SelectTab(Page ? Page->TabIndex() : -1);
  // The focus may not stay on a page that went out of view.
  if (focusInside && CanFocus()) form->SetActiveControl(this);
  // Comes last, so a show handler finds the tab, the visible page and the focus settled. No show
  // or hide events are raised while a layout loads.
  if (Page && !ComponentState().Contains(csLoading)) Page->DoShow();
}

// Reached after ChangeTabByUser has selected the tab. The page is turned first, so an OnChange
// handler already sees the new active page.
void TPageControl::Change() {
  int i = CurrentTab();
  if (i >= 0) ChangeActivePage(static_cast<TTabSheet*>(Tab(i).Data));
  TCustomTabControl::Change();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurrentPage, bool GoForward, bool CheckTabVisible) const {
  int n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), CurrentPage);
  // If the current page is not in the list, the start is chosen so that the first step lands on
  // page 0 going forward or on the last going back.
  int start = it == FPages.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - FPages.begin());
  int i = start;
  do {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TTabSheet* p = FPages[static_cast<std::size_t>(i)];
    if (!CheckTabVisible || p->TabVisible()) return p;
  } while (i != start);
  // The start page itself is tried last, so it can be the result; null means that no page passed
  // the test.
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* p = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (!p || p == FActivePage || !CanChange()) return;
  ChangeActivePage(p);
  // Called with the base class named, since the page has been turned already and this class's own
  // Change would go by the tab again.
  TCustomTabControl::Change();
}

void TPageControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Pages are given in page order. The order among the child controls differs, because activating
  // a page brings it to the front.
  for (TTabSheet* p : FPages) Proc(p);
}

void TPageControl::SetChildOrder(TComponent* Child, int Order) {
  if (auto* p = dynamic_cast<TTabSheet*>(Child)) p->SetPageIndex(Order);
}

void TPageControl::ShowControl(TControl* AControl) {
  // The page has to be turned first; a control on a hidden page could not be seen.
  if (auto* p = dynamic_cast<TTabSheet*>(AControl); p && p->PageControl() == this) SetActivePage(p);
  TCustomTabControl::ShowControl(AControl);
}

// Settles what InsertPage put off during loading. The first page with a visible tab becomes active
// if none was set, or simply the first page if no tab is visible.
void TPageControl::Loaded() {
  TCustomTabControl::Loaded();
  RebuildTabs();
  if (!FActivePage && !FPages.empty()) {
    TTabSheet* first = FindNextPage(nullptr, true, true);
    ChangeActivePage(first ? first : FPages.front());
  }
  // The layout may have stored any visibility, so it is set here from the active page alone.
  for (TTabSheet* p : FPages) p->SetVisible(p == FActivePage);
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomTabControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActivePage) FActivePage = nullptr;
}

void TPageControl::Dispatch(TMessage& M) {
  if (M.Msg == CM_DIALOGKEY && M.WParam == VK_TAB && IsKeyDown(VK_CONTROL) && !FPages.empty()) {
    TWinControl* active = Screen ? Screen->ActiveControl() : nullptr;
    if (Focused() || (active && ContainsControl(active))) {
      // Goes by pages before the base class can go by tabs. The key counts as used even if
      // OnChanging refuses.
      SelectNextPage(!IsKeyDown(VK_SHIFT));
      M.Result = 1;
      return;
    }
  }
  TCustomTabControl::Dispatch(M);
}

// ================================================================ TStatusPanel

KELM_PUBLISH(TStatusPanel) { Published(b); }

TStatusPanel::TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {}

// Copies the fields directly and reports once, where the setters would report each change.
void TStatusPanel::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TStatusPanel*>(Source)) {
    FAlignment = s->FAlignment;
    FBevel = s->FBevel;
    FStyle = s->FStyle;
    FText = s->FText;
    FWidth = s->FWidth;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TStatusPanel::DisplayName() const { return FText.empty() ? TCollectionItem::DisplayName() : FText; }

void TStatusPanel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Changed(false);
}
void TStatusPanel::SetBevel(TStatusPanelBevel v) {
  if (FBevel == v) return;
  FBevel = v;
  Changed(false);
}
void TStatusPanel::SetStyle(TStatusPanelStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  Changed(false);
}
void TStatusPanel::SetText(const String& v) {
  if (FText == v) return;
  FText = v;
  Changed(false);
}
void TStatusPanel::SetWidth(int v) {
  if (FWidth == v) return;
  FWidth = v;
  // Reported for the whole collection, since a new width moves all panels after this one.
  Changed(true);
}

KELM_PUBLISH(TStatusPanels) {}

TStatusPanels::TStatusPanels(TStatusBar* StatusBar)
    : TOwnedCollection(StatusBar, TStatusPanel::StaticClass()), FStatusBar(StatusBar) {}

void TStatusPanels::Update(TCollectionItem*) {
  // The bar repaints as a whole, whichever panel changed.
  if (FStatusBar) FStatusBar->Invalidate();
}

// ================================================================ TStatusBar

KELM_PUBLISH(TStatusBar) { Published(b); }

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  FPanels = std::make_unique<TStatusPanels>(this);
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
  SetUseSystemFont(true);
  if (Application) {
    // The handler captures this and is registered under it; the destructor has to remove it, or
    // the application would call into a destroyed bar.
    Application->AddIdleHandler(this, [this] {
      // AutoHint: the long part of the application's hint shows in the bar.
      if (!FAutoHint) return;
      String h = GetLongHint(Application->Hint());
      // Idle time comes often. Comparing with the last hint keeps texts set by the program in
      // between from being overwritten until the hint changes.
      if (h == FLastHint) return;
      FLastHint = h;
      // An OnHint handler replaces the default display altogether.
      if (OnHint) {
        OnHint(this);
        return;
      }
      if (FSimplePanel || FPanels->Count() == 0) SetSimpleText(h);
      else FPanels->Items(0)->SetText(h);
    });
  }
}

TStatusBar::~TStatusBar() {
  Destroying();
  if (Application) Application->RemoveIdleHandler(this);
  FCanvas->SetControl(nullptr);
}

void TStatusBar::SetSimplePanel(bool v) {
  if (FSimplePanel == v) return;
  FSimplePanel = v;
  Invalidate();
}

void TStatusBar::SetSimpleText(const String& v) {
  if (FSimpleText == v) return;
  FSimpleText = v;
  Invalidate();
}

void TStatusBar::SetSizeGrip(bool v) {
  if (FSizeGrip == v) return;
  FSizeGrip = v;
  Invalidate();
}

void TStatusBar::SetUseSystemFont(bool v) {
  FUseSystemFont = v;
  if (v && Screen) {
    Font()->Assign(Screen->MenuFont());
    SetParentFont(false);
    // Set again because assigning the font can send CM_FONTCHANGED, whose handling clears the flag
    // when the font's name is not the menu font's. Turning the property off leaves the current
    // font in place.
    FUseSystemFont = true;
  }
}

// A grip makes sense only if the form can be resized: it needs a sizeable border and must not be
// maximized. A bar outside a form goes by the property alone.
bool TStatusBar::ShowsGrip() const {
  if (!FSizeGrip) return false;
  auto* f = dynamic_cast<TCustomForm*>(GetTopParent(const_cast<TStatusBar*>(this)));
  if (!f) return true;
  return (f->BorderStyle() == bsSizeable || f->BorderStyle() == bsSizeToolWin) && f->WindowState() != wsMaximized;
}

// Panels stand 2 pixels apart and the last one runs to the right edge whatever its width. Widths
// 50 and 80 in a bar of 200 give 0 to 50 and 52 to 200.
TRect TStatusBar::PanelRect(int Index) const {
  if (Index < 0 || Index >= FPanels->Count()) return {};
  int x = 0;
  for (int i = 0; i < Index; ++i) x += FPanels->Items(i)->Width() + 2;
  TRect c = ClientRect();
  int right = Index == FPanels->Count() - 1 ? c.Right : x + FPanels->Items(Index)->Width();
  return {x, c.Top + 2, std::min(right, c.Right), c.Bottom};
}

// The gaps between panels belong to none and give -1, as does the simple mode.
int TStatusBar::PanelAtPos(TPoint Pos) const {
  if (FSimplePanel || !PtInRect(ClientRect(), Pos)) return -1;
  for (int i = 0; i < FPanels->Count(); ++i)
    if (Pos.X >= PanelRect(i).Left && Pos.X < PanelRect(i).Right) return i;
  return -1;
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
  if (OnDrawPanel) OnDrawPanel(this, Panel, Rect);
  else FCanvas->FillRect(Rect);
}

void TStatusBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_ERASEBKGND:
      M.Result = 1;
      return;
    case WM_SIZE:
      TWinControl::Dispatch(M);
      Invalidate();
      return;
    case CM_FONTCHANGED:
      // A font of another name than the menu font means that the program chose its own. While
      // loading, this says nothing yet.
      if (!ComponentState().Contains(csLoading) && Font()->Name() != (Screen ? Screen->MenuFont()->Name() : String()))
        FUseSystemFont = false;
      TWinControl::Dispatch(M);
      return;
    default:
      TWinControl::Dispatch(M);
  }
}

void TStatusBar::DefaultHandler(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    // The device context arrives in WParam; Paint does nothing without one.
    Paint(reinterpret_cast<HDC>(M.WParam));
    return;
  }
  TWinControl::DefaultHandler(M);
}

void TStatusBar::Paint(HDC DC) {
  if (!DC) return;
  TRect c = ClientRect();
  Fill(DC, c, ColorToRGB(Color()));
  HGDIOBJ old = SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(Font()->Color()));
  auto drawText = [&](const String& S, TRect R, TAlignment A) {
    InflateRect(R, -3, 0);
    // Captions show an ampersand as it is, and text too long for its panel ends in an ellipsis.
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (A == taCenter) fmt |= DT_CENTER;
    else if (A == taRightJustify) fmt |= DT_RIGHT;
    DrawText(DC, S, -1, &R, fmt);
  };
  int grip = ShowsGrip() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  if (FSimplePanel) {
    TRect r{0, c.Top + 2, c.Right - grip, c.Bottom};
    drawText(FSimpleText, r, taLeftJustify);
  } else {
    for (int i = 0; i < FPanels->Count(); ++i) {
      TStatusPanel* p = FPanels->Items(i);
      TRect r = PanelRect(i);
      // The last panel gives way to the grip. The lower limit keeps its right side from passing
      // its left, and the empty result is skipped.
      if (i == FPanels->Count() - 1) r.Right = std::max(r.Left, r.Right - grip);
      if (IsRectEmpty(r)) continue;
      if (p->Bevel() != pbNone) {
        TRect e = r;
        DrawEdge(DC, e, p->Bevel() == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      }
      TRect in = r;
      InflateRect(in, -1, -1);
      if (p->Style() == psOwnerDraw) {
        PaintOnCanvas(*FCanvas, DC, [&] {
          FCanvas->Font()->Assign(Font());
          FCanvas->Brush()->SetColor(Color());
          int saved = SaveDC(DC);
          // Restores the clipping even if an OnDrawPanel handler throws.
          TScopeExit restore([DC, saved] { RestoreDC(DC, saved); });
          IntersectClipRect(DC, in.Left, in.Top, in.Right, in.Bottom);
          DrawPanel(p, in);
        });
        // The canvas may have left another font selected, and the next panels' text is drawn
        // directly.
        SelectObject(DC, Font()->Handle());
      } else {
        drawText(p->Text(), in, p->Alignment());
      }
    }
  }
  SelectObject(DC, old);
  // Drawn last, so that it lies over the panels in the corner.
  if (grip > 0) {
    TRect g{c.Right - grip, c.Bottom - grip, c.Right, c.Bottom};
    DrawFrameControl(DC, g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
}
