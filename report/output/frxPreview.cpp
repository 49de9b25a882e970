/*
 * Shows a report's prepared pages in a scrolling, zoomable view with an outline tree, text search
 * and live refresh while the report still runs. The page list keeps sizes and tops at zoom 1 and
 * works out pixel rectangles on request; the workspace scrolls, paints and hit-tests those
 * rectangles; the preview holds page number, zoom and tool and drives both. RebuildPageList must
 * precede ApplyZoomMode when pages or columns change, since the zoom step reads the list for
 * scroll ranges and repainting. Scrolling sets the page number and setting the page number
 * scrolls, so FScrollSync breaks that loop. Page numbers start at 1, page indexes at 0.
 */
#include "report/output/frxPreview.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/Scope.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/ExtCtrls.h"
#include "gui/GdiDC.h"
#include "gui/StdCtrls.h"
#include "gui/TreeView.h"
#include "gui/Window.h"
#include "print/Metafile.h"
#include "report/common/frxKind.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreviewForm.h"
#include "report/output/frxPreviewPageImages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxUnicodeUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

KELM_PUBLISH(TfrxPreviewWorkspace) {}
KELM_PUBLISH(TfrxPreview) {}

namespace {

// Rounds to the nearest pixel, halves away from zero: 12.5 gives 13 and -12.5 gives -13.
int RoundPx(Extended V) { return static_cast<int>(std::lround(static_cast<double>(V))); }
constexpr int kVisibleAround = 20;  // pages painted on each side of the current one

}  // namespace

// One search state is shared by all previews in the process, which is why AttachReport resets the
// hit. The page being searched is kept per workspace in FSearchPage.
TfrxPreviewSearch& PreviewSearch() {
  static TfrxPreviewSearch search;
  return search;
}

// ================================================================ page list

void TfrxPageList::Clear() {
  FItems.clear();
  FMaxWidth = 0;
}

// Drops the pages as well, because their tops and column indexes were laid out for the old count.
// Set the columns first, then add the pages.
void TfrxPageList::SetColumnCount(int Value) {
  FColumnCount = std::max(1, Value);
  Clear();
}

// Places a page from the one before it, so pages must be added in order. Sizes and tops are at
// zoom 1, so a zoom change needs no new layout.
void TfrxPageList::AddPage(int Width, int Height) {
  TfrxPageItem item;
  item.Width = static_cast<std::uint16_t>(Width);
  item.Height = static_cast<std::uint16_t>(Height);
  if (FItems.empty()) {
    item.Top = 10;
  } else {
    const TfrxPageItem& last = FItems.back();
    if (last.ColumnIndex < FColumnCount - 1) {
      item.ColumnIndex = static_cast<std::uint16_t>(last.ColumnIndex + 1);
      item.Top = last.Top;
    } else {
      int rowHeight = 0;
      // The last row starts as many items back as its last column index, and its tallest page
      // decides where the next row begins. With two columns, tops at 10 and heights 1000 and 1200,
      // the third page gets top 10 + 1200 + 10 = 1220.
      for (int i = Count() - 1 - last.ColumnIndex; i < Count(); ++i) rowHeight = std::max<int>(rowHeight, FItems[i].Height);
      item.Top = last.Top + rowHeight + 10;
    }
  }
  FItems.push_back(item);
  int rowWidth = 0;
  // Sums the new page's row so far, with a gap of 10 after each page: two pages 800 wide give
  // 1620.
  for (int i = Count() - 1 - item.ColumnIndex; i < Count(); ++i) rowWidth += FItems[i].Width + 10;
  FMaxWidth = std::max(FMaxWidth, rowWidth);
}

// Binary search for the last page whose scaled top is at or above Y. Pages of one row share a top,
// so the rightmost of them is found; the result is -1 for an empty list or a Y above the first
// page.
int TfrxPageList::FindPage(int Y, bool Exact, Extended Zoom) const {
  int lo = 0, hi = Count() - 1, found = -1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const TfrxPageItem& item = FItems[mid];
    // Without Exact a page counts a fifth of its height early. At zoom 1 a page 1000 high with top
    // 1020 is found from Y = 820 on, so the page number changes before its edge reaches the top of
    // the view.
    int slack = Exact ? 0 : RoundPx(Zoom * item.Height / 5);
    if (item.Top * Zoom <= Y + slack) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// Gives the page's pixel rectangle before scrolling; callers subtract FOffsetX and FOffsetY to get
// client coordinates.
TRect TfrxPageList::PageBounds(int Index, int ClientWidth, Extended Zoom) const {
  auto rowLeft = [&](Extended RowWidth) {
    // A row that fits is centred, otherwise it starts 10 pixels in: a client width of 1000 and a
    // row of 800 at zoom 1 give a left edge of 100.
    return ClientWidth >= RowWidth * Zoom ? RoundPx((ClientWidth - RowWidth * Zoom) / 2) : 10;
  };
  // An index outside the list, such as the -1 from FindPage, yields a stand-alone sheet of 794 by
  // 1123, so callers get a usable rectangle even with no pages.
  if (Index < 0 || Index >= Count()) {
    int left = rowLeft(794), top = RoundPx(10 * Zoom);
    return TRect{left, top, left + RoundPx(794 * Zoom), top + RoundPx(1123 * Zoom)};
  }
  const TfrxPageItem& item = FItems[Index];
  int offset = 0, rowWidth = item.Width;
  if (FColumnCount > 1) {
    int first = Index - item.ColumnIndex;
    for (int i = first; i < Index; ++i) offset += FItems[i].Width + 10;
    rowWidth = 0;
    // The row runs until the next item in column 0, so a last row with one page is centred on its
    // own width. Gaps count only between pages here: two pages 800 wide make 1610.
    for (int i = first; i < Count() && (i == first || FItems[i].ColumnIndex > 0); ++i)
      rowWidth += FItems[i].Width + (i > first ? 10 : 0);
  }
  int left = rowLeft(rowWidth) + RoundPx(offset * Zoom), top = RoundPx(item.Top * Zoom);
  return TRect{left, top, left + RoundPx(item.Width * Zoom), top + RoundPx(item.Height * Zoom)};
}

TPoint TfrxPageList::ExtentSize(int ClientWidth, Extended Zoom) const {
  if (FItems.empty()) return TPoint{0, 0};
  return TPoint{RoundPx(Zoom * FMaxWidth), PageBounds(Count() - 1, ClientWidth, Zoom).Bottom};
}

// ================================================================ workspace

TfrxPreviewWorkspace::TfrxPreviewWorkspace(TComponent* AOwner, TfrxPreview* APreview)
    : TfrxScrollWin(AOwner),
      FPreview(APreview),
      FImages(std::make_unique<TfrxPageImages>([this](int Index) { PageDrawn(Index); })) {
  SetColor(clGray);
  SetLargeStep(300);
  SetSmallStep(8);
}

TfrxPreviewWorkspace::~TfrxPreviewWorkspace() = default;

TfrxPreviewPages* TfrxPreviewWorkspace::Pages() const { return FPreview->Pages(); }

// Fills the background around the visible pages first, then paints the pages, then notes in
// FPainted what each one showed. InvalidateChanged and PagesDrawn rely on these notes.
void TfrxPreviewWorkspace::Paint() {
  TfrxPreviewPages* pages = Pages();
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(FPreview->BackColor());
  if (FPreview->ViewLocked() || !pages || FPageList.Count() == 0) {
    canvas->FillRect(ClientRect());
    // Whatever was painted of the pages is background now.
    for (TPaintedPage& p : FPainted) p.Known = false;
    return;
  }
  HDC dc = canvas->Handle();
  TRect clip;
  GetClipBox(dc, &clip);
  // The clip region is copied because the exclusions below would otherwise keep the pages
  // themselves from being painted. GetClipRgn returns 1 only when a region was set; without one,
  // the null passed later removes the clipping again.
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  bool hadClip = GetClipRgn(dc, saved) == 1;
  int current = FPageList.FindPage(FOffsetY, false, FPreview->Zoom());
  std::vector<std::pair<int, TRect>> visible;
  for (int i = std::max(0, current - kVisibleAround); i <= current + kVisibleAround && i < FPageList.Count(); ++i) {
    TRect r = FPageList.PageBounds(i, ClientWidth(), FPreview->Zoom());
    OffsetRect(r, -FOffsetX, -FOffsetY);
    // The extra row makes room for the shadow under the sheet; PaintPage takes it off again.
    r.Bottom += 1;
    if (r.Top > ClientHeight() || r.Bottom < 0 || !RectVisible(dc, &r)) continue;
    visible.emplace_back(i, r);
    // The sheets paint their own interior: the background stays off it, so nothing flickers.
    ExcludeClipRect(dc, r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  canvas->FillRect(ClientRect());
  SelectClipRgn(dc, hadClip ? saved : nullptr);
  DeleteObject(saved);
  const TRect client = ClientRect();
  // Runs when Paint leaves, after the pages have asked for their images, and hands over the
  // indexes still in view.
  TScopeExit trim([this] { FImages->Trim(PagesInView()); });
  for (auto& [index, rect] : visible) {
    PaintPage(index, rect);
    // The record holds bounds without the scroll offset, so scrolling alone does not make a
    // painted page look changed.
    TPaintedPage now = PageState(index);
    // A page whose image is still being drawn showed its first look.
    const bool drawn = !FImages->ShowsImage(index) || FImages->Finished(index);
    if (std::size_t(index) >= FPainted.size()) FPainted.resize(std::size_t(index) + 1);
    TPaintedPage& was = FPainted[std::size_t(index)];
    TRect shown;
    IntersectRect(shown, ViewRect(now.Bounds), client);
    TRect covered;
    // Whole means that the part of the page inside the window lies fully within the area being
    // repainted. A page with nothing in the window does not count as whole.
    const bool whole = IntersectRect(covered, shown, clip) && covered == shown;
    if (whole || now.SameAs(was)) {
      // Part of a page painted whole leaves the rest as it showed.
      now.Whole = drawn && (whole || was.Whole);
      was = now;
    } else {
      // Part of a changed page is new, the rest of it still shows the old one.
      TRect both = now.Bounds;
      // The old and new bounds are joined and Known is cleared, so the next InvalidateChanged
      // finds a difference and repaints both places.
      if (!IsRectEmpty(was.Bounds)) UnionRect(both, was.Bounds, now.Bounds);
      was = now;
      was.Bounds = both;
      was.Known = false;
    }
  }
}

// A record that is not Known equals nothing, not even itself; clearing Known is therefore enough
// to force a repaint.
bool TfrxPreviewWorkspace::TPaintedPage::SameAs(const TPaintedPage& Other) const {
  return Known && Other.Known && Bounds == Other.Bounds && Zoom == Other.Zoom && Revision == Other.Revision &&
         PageCount == Other.PageCount;
}

// Describes how the page should look now: place, zoom, revision and, where shown, the page count.
// Paint stores the result and the invalidating methods compare against it.
TfrxPreviewWorkspace::TPaintedPage TfrxPreviewWorkspace::PageState(int Index) const {
  TPaintedPage state;
  state.Zoom = FPreview->Zoom();
  state.Bounds = FPageList.PageBounds(Index, ClientWidth(), state.Zoom);
  // The shadow lies one pixel right of and below the sheet.
  state.Bounds.Right += 1;
  state.Bounds.Bottom += 1;
  if (TfrxPreviewPages* pages = Pages()) {
    state.Revision = pages->PageRevision(Index);
    // The count matters only to a page that shows it: adding pages leaves the others alone.
    state.PageCount = pages->ShowsPageCount(Index) ? pages->Count() : 0;
  }
  state.Known = true;
  return state;
}

TRect TfrxPreviewWorkspace::ViewRect(const TRect& Bounds) const {
  TRect r = Bounds;
  OffsetRect(r, -FOffsetX, -FOffsetY);
  return r;
}

// Repaints just the pages whose look or place differs from what was last painted. Call it after
// the page list, zoom or page contents have changed; a plain scroll does not need it.
void TfrxPreviewWorkspace::InvalidateChanged() {
  if (!HandleAllocated()) {
    // Nothing was painted: the first paint covers everything.
    FPainted.clear();
    return;
  }
  const TRect client = ClientRect();
  auto invalidate = [&](const TRect& Bounds) {
    TRect shown;
    if (IntersectRect(shown, ViewRect(Bounds), client)) InvalidateRect(&shown);
  };
  const int count = FPageList.Count();
  for (std::size_t i = 0; i < FPainted.size(); ++i) {
    TPaintedPage& was = FPainted[i];
    if (IsRectEmpty(was.Bounds)) continue;
    // A changed page needs both rectangles, the new one to draw it and the old one to clear it. A
    // page beyond the new count needs the old one alone, so that background replaces it.
    if (int(i) < count) {
      TPaintedPage now = PageState(int(i));
      if (now.SameAs(was)) continue;
      invalidate(now.Bounds);
    }
    invalidate(was.Bounds);
    // The emptied record marks the page as not painted until Paint fills it in again.
    was = TPaintedPage{};
  }
  if (FPainted.size() > std::size_t(count)) FPainted.resize(std::size_t(count));
  // Pages in view that were never painted (added, or the view came to them without a paint).
  if (count == 0) return;
  const int current = FPageList.FindPage(FOffsetY, false, FPreview->Zoom());
  for (int i = std::max(0, current - kVisibleAround); i <= current + kVisibleAround && i < count; ++i)
    if (std::size_t(i) >= FPainted.size() || IsRectEmpty(FPainted[std::size_t(i)].Bounds))
      invalidate(PageState(i).Bounds);
}

// Uses the same window of pages as Paint but ignores the clip area, so it lists what the view
// shows and not what one repaint touched.
std::vector<int> TfrxPreviewWorkspace::PagesInView() const {
  std::vector<int> pages;
  const int count = FPageList.Count();
  if (FPreview->ViewLocked() || !Pages() || count == 0) return pages;  // the background alone
  const TRect client = ClientRect();
  const int current = FPageList.FindPage(FOffsetY, false, FPreview->Zoom());
  for (int i = std::max(0, current - kVisibleAround); i <= current + kVisibleAround && i < count; ++i) {
    TRect shown;
    if (IntersectRect(shown, ViewRect(PageState(i).Bounds), client)) pages.push_back(i);
  }
  return pages;
}

// True when each page in view was painted whole with its finished look and nothing about it has
// changed since. With no page in view, as when the view is locked, it is true at once.
bool TfrxPreviewWorkspace::PagesDrawn() const {
  for (int i : PagesInView()) {
    if (std::size_t(i) >= FPainted.size()) return false;
    const TPaintedPage& was = FPainted[std::size_t(i)];
    if (!was.Whole || !PageState(i).SameAs(was)) return false;
  }
  return true;
}

// Called by FImages with the index of a page; repainting that page lets PaintPage fetch its image
// again.
void TfrxPreviewWorkspace::PageDrawn(int Index) {
  // A picture the page's drawing played only in part is named now that it was played.
  if (TfrxPreviewPages* pages = Pages(); pages && Index >= 0 && Index < pages->Count())
    if (TfrxReportPage* page = pages->GetPage(Index))
      for (TfrxComponent* c : page->AllObjects())
        if (auto* picture = KindOf<TfrxPictureView>(c)) picture->ReportPlayError();
  InvalidatePage(Index);
}

void TfrxPreviewWorkspace::InvalidatePage(int Index) {
  if (!HandleAllocated() || Index < 0 || Index >= FPageList.Count()) return;
  TPaintedPage state = PageState(Index);
  TRect shown;
  if (IntersectRect(shown, ViewRect(state.Bounds), ClientRect())) InvalidateRect(&shown);
}

// Draws frame, shadow, contents and search mark, in that order, since each lies over the one
// before. Rect is in client coordinates and includes the shadow row.
void TfrxPreviewWorkspace::PaintPage(int Index, const TRect& Rect) {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetColor(FPreview->FrameColor());
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Brush()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsSolid);
  TRect r = Rect;
  r.Bottom -= 1;
  canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
  canvas->Polyline({TPoint{r.Left + 1, r.Bottom}, TPoint{r.Right, r.Bottom}, TPoint{r.Right, r.Top + 1}});
  Extended zoom = FPreview->Zoom();
  // A page that plays metafiles shows its image, drawn off this thread; the others draw here.
  TRect visible;
  IntersectRect(visible, ClientRect(), r);
  // Find works relative to the sheet's corner, so the visible part is shifted there and the
  // returned area is shifted back below.
  OffsetRect(visible, -r.Left, -r.Top);
  TRasterImage image;
  TRect area;
  if (FImages->Find(Pages(), Index, zoom, TPoint{r.Right - r.Left, r.Bottom - r.Top}, visible, image, area)) {
    OffsetRect(area, r.Left, r.Top);
    // An empty image leaves the white sheet drawn above.
    if (!image.Empty()) image.Draw(canvas, area);
  } else {
    Pages()->DrawPage(Index, canvas, zoom, zoom, r.Left, r.Top);
  }
  const TfrxPreviewSearch& search = PreviewSearch();
  if (search.TextFound && FSearchPage == Index) {
    TRect f{RoundPx(search.FoundRect.Left * zoom), RoundPx(search.FoundRect.Top * zoom),
            RoundPx(search.FoundRect.Right * zoom), RoundPx(search.FoundRect.Bottom * zoom)};
    canvas->Pen()->SetColor(clWhite);
    // White in XOR mode inverts the pixels, one line at a time. The page has just been redrawn
    // beneath, so repeated paints do not switch the mark off again.
    canvas->Pen()->SetMode(pmXor);
    for (int y = f.Top; y <= f.Bottom; ++y) {
      canvas->MoveTo(r.Left + f.Left - 1, r.Top + y);
      canvas->LineTo(r.Left + f.Right + 1, r.Top + y);
    }
    canvas->Pen()->SetMode(pmCopy);
  }
}

// Moves the pixels already on screen, and Windows invalidates the uncovered strip. The shift needs
// the old offset, so FOffsetX is set last: from 100 to 130 the picture moves 30 pixels left.
void TfrxPreviewWorkspace::HorzScrolled(int Value) {
  TRect client = ClientRect();
  ScrollWindow(Handle(), FOffsetX - Value, 0, &client, &client);
  FOffsetX = Value;
}

void TfrxPreviewWorkspace::VertScrolled(int Value) {
  TRect client = ClientRect();
  ScrollWindow(Handle(), 0, FOffsetY - Value, &client, &client);
  FOffsetY = Value;
  int page = FPageList.FindPage(FOffsetY, false, FPreview->Zoom());
  if (page < 0) return;
  // The page number follows the view; the view must not follow the page number back.
  TRestore<bool> sync(FScrollSync, true);
  FPreview->SetPageNo(page + 1);
}

void TfrxPreviewWorkspace::ScrollToPage(int PageNo) {
  // Set while VertScrolled or FindText changes the page number; without this check the view would
  // jump to that page's top.
  if (FScrollSync) return;
  // Leaves 10 pixels of background above the page.
  ChangeVertPosition(FPageList.PageBounds(PageNo - 1, ClientWidth(), FPreview->Zoom()).Top - 10);
}

void TfrxPreviewWorkspace::UpdateScrollRanges() {
  TPoint extent = FPageList.ExtentSize(ClientWidth(), FPreview->Zoom());
  ChangeHorzRange(extent.X + 10);
  ChangeVertRange(extent.Y + 10);
}

void TfrxPreviewWorkspace::Resize() {
  TfrxScrollWin::Resize();
  ChangeHorzPage(ClientWidth());
  ChangeVertPage(ClientHeight());
}

// Finds the page under a client point, with Bounds still unscrolled. FindPage runs in exact mode
// here, because a page must not be hit before its top edge.
int TfrxPreviewWorkspace::PageAt(int X, int Y, TRect& Bounds) const {
  Extended zoom = FPreview->Zoom();
  int index = FPageList.FindPage(Y + FOffsetY, true, zoom);
  Bounds = FPageList.PageBounds(index, ClientWidth(), zoom);
  if (X < Bounds.Left - FOffsetX && FPreview->ZoomMode() == zmManyPages) {
    // The search finds the right-hand page of a row; a point left of it is on its neighbour.
    index = std::max(0, index - 1);
    Bounds = FPageList.PageBounds(index, ClientWidth(), zoom);
  }
  return index;
}

void TfrxPreviewWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TfrxScrollWin::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  if (FPageList.Count() == 0 || FPreview->ViewLocked()) return;
  if (Button != mbLeft) return;
  // Dragging starts whatever the tool is; MouseMove then scrolls only for tool 0.
  FDragging = true;
  FDragX = X;
  FDragY = Y;
}

void TfrxPreviewWorkspace::MouseMove(TShiftState Shift, int X, int Y) {
  TfrxScrollWin::MouseMove(Shift, X, Y);
  if (FPageList.Count() == 0 || FPreview->ViewLocked() || !Pages()) return;
  if (FDragging) {
    if (FPreview->Tool() != 0) return;
    // The position changes against the mouse movement, so the page follows the pointer. The start
    // point is renewed after each step, which makes every move a small difference and not a total.
    ChangeHorzPosition(HorzPosition() + (FDragX - X));
    ChangeVertPosition(VertPosition() + (FDragY - Y));
    FDragX = X;
    FDragY = Y;
    return;
  }
  TRect r;
  int index = PageAt(X, Y, r);
  // The cursor begins as the tool's default and is passed to ObjectOver, whose result is then
  // shown. The false argument marks a move; MouseUp passes true.
  SmallInt cursor = static_cast<SmallInt>(FDefaultCursor);
  Pages()->ObjectOver(index, X, Y, mbLeft, 0, FPreview->Zoom(), r.Left - FOffsetX, r.Top - FOffsetY, false, cursor);
  SetCursor(cursor);
}

void TfrxPreviewWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TfrxScrollWin::MouseUp(Button, Shift, X, Y);
  if (FPreview->OnClick.Assigned()) FPreview->OnClick(FPreview);
  // Cleared before the early returns, so a drag ends even when the view was locked or emptied
  // meanwhile.
  FDragging = false;
  if (FPageList.Count() == 0 || FPreview->ViewLocked() || !Pages()) return;
  if (FPreview->Tool() == 1) {
    if (Button == mbLeft) FPreview->SetZoom(FPreview->Zoom() + 0.25);
    if (Button == mbRight) FPreview->SetZoom(FPreview->Zoom() - 0.25);
    return;
  }
  TRect r;
  int index = PageAt(X, Y, r);
  SmallInt cursor = static_cast<SmallInt>(FDefaultCursor);
  Pages()->ObjectOver(index, X, Y, static_cast<int>(Button), static_cast<int>(Shift.Bits()), FPreview->Zoom(),
                      r.Left - FOffsetX, r.Top - FOffsetY, true, cursor);
}

void TfrxPreviewWorkspace::DblClick() {
  TfrxScrollWin::DblClick();
  // A double click only leaves full screen; it never enters it.
  if (auto* form = dynamic_cast<TfrxPreviewForm*>(FPreview->Owner()); form && form->FullScreen())
    form->SwitchFullScreen();
}

// Keys pressed here go to the preview, which calls HandleKey back, so scrolling keys and shortcuts
// work the same whichever of the two has the focus.
void TfrxPreviewWorkspace::KeyDown(Word& Key, TShiftState Shift) { FPreview->KeyDown(Key, Shift); }

void TfrxPreviewWorkspace::HandleKey(Word Key, TShiftState Shift) {
  bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_PRIOR:
      if (ctrl) FPreview->Prior();
      else ChangeVertPosition(VertPosition() - 300);
      break;
    case VK_NEXT:
      if (ctrl) FPreview->Next();
      else ChangeVertPosition(VertPosition() + 300);
      break;
    case VK_END: FPreview->Last(); break;
    case VK_HOME: FPreview->First(); break;
    case VK_LEFT: ChangeHorzPosition(HorzPosition() - 8); break;
    case VK_RIGHT: ChangeHorzPosition(HorzPosition() + 8); break;
    case VK_UP: ChangeVertPosition(VertPosition() - 8); break;
    case VK_DOWN: ChangeVertPosition(VertPosition() + 8); break;
    default: break;
  }
}

// Searches from FSearchPage onwards, after the record LastFoundRecord, so calling it again
// continues to the next hit. When nothing is left, FSearchPage ends at the page count and
// TextFound is false.
void TfrxPreviewWorkspace::FindText() {
  TfrxPreviewSearch& search = PreviewSearch();
  TfrxPreviewPages* pages = Pages();
  search.TextFound = false;
  if (!pages) return;
  String wanted = search.SearchCaseSensitive ? search.SearchText : AnsiUpperCase(search.SearchText);
  while (FSearchPage < pages->Count()) {
    // RebuildPageList and PrepareStarted set the cached page to -1, which forces a fresh drawing
    // once the pages may differ.
    if (!FCachedMetafile || FCachedPage != FSearchPage) {
      // One page at a time, drawn once: a continued search on the same page reads it again.
      FCachedMetafile = std::make_unique<TMetafile>();
      TPoint size = pages->GetPageSize(FSearchPage);
      FCachedMetafile->SetDpi(96);
      FCachedMetafile->SetWidth(size.X);
      FCachedMetafile->SetHeight(size.Y);
      {
        // The inner block ends the canvas before the metafile is read. Drawing at zoom 1 gives hit
        // rectangles in the units of the page list, to be scaled later.
        TMetafileCanvas canvas(FCachedMetafile.get(), nullptr);
        pages->DrawPage(FSearchPage, &canvas, 1, 1, 0, 0);
      }
      FCachedPage = FSearchPage;
    }
    search.RecordCounter = 0;
    FCachedMetafile->WalkText([&](const TMetaTextRun& Run) {
      int record = search.RecordCounter++;
      if (search.TextFound || wanted.empty()) return;
      String text = search.SearchCaseSensitive ? Run.Text : AnsiUpperCase(Run.Text);
      // The text must lie within one run, and the whole run becomes the hit. After a hit in record
      // 4 the next search on that page accepts records from 5 on. An empty search text matches
      // nothing.
      if (text.find(wanted) != String::npos && record > search.LastFoundRecord) {
        search.TextFound = true;
        search.FoundRect = Run.Bounds;
        search.LastFoundRecord = record;
      }
    });
    if (search.TextFound) break;
    // Record numbers start again on each page, so the next page must be searched from its first
    // record.
    search.LastFoundRecord = -1;
    ++FSearchPage;
  }
  if (!search.TextFound) return;
  Extended zoom = FPreview->Zoom();
  TRect r = FPageList.PageBounds(FSearchPage, ClientWidth(), zoom);
  TRect f{RoundPx(search.FoundRect.Left * zoom), RoundPx(search.FoundRect.Top * zoom),
          RoundPx(search.FoundRect.Right * zoom), RoundPx(search.FoundRect.Bottom * zoom)};
  // Scrolls only when the hit is not fully in view, and then puts its lower edge 20 pixels above
  // the bottom of the window.
  if (r.Top + f.Top < FOffsetY || r.Top + f.Bottom > FOffsetY + ClientHeight())
    ChangeVertPosition(r.Top + f.Bottom - ClientHeight() + 20);
  if (r.Left + f.Left < FOffsetX || r.Left + f.Right > FOffsetX + ClientWidth())
    ChangeHorzPosition(r.Left + f.Right - ClientWidth() + 20);
  // The page of the hit becomes the current page (the status bar and the page box say so)
  // even when the view's top still shows the page before it; the view stays where it is.
  {
    TRestore<bool> sync(FScrollSync, true);
    FPreview->SetPageNo(FSearchPage + 1);
  }
  Invalidate();
}

// ================================================================ preview: view

TfrxPreview::TfrxPreview(TComponent* AOwner) : TfrxCustomPreview(AOwner) {
  SetWidth(100);
  SetHeight(100);
  FOutlineTree = new TTreeView(this);
  FOutlineTree->SetParent(this);
  FOutlineTree->SetAlign(alLeft);
  FOutlineTree->SetWidth(120);
  FOutlineTree->SetReadOnly(true);
  FOutlineTree->SetHideSelection(false);
  FOutlineTree->OnClick = MakeEvent(this, &TfrxPreview::OutlineClick);
  FOutlineSplitter = new TSplitter(this);
  FOutlineSplitter->SetParent(this);
  FOutlineSplitter->SetAlign(alLeft);
  FOutlineSplitter->SetWidth(2);
  // Controls aligned left are docked in order of their Left, so this keeps the splitter to the
  // right of the tree.
  FOutlineSplitter->SetLeft(FOutlineTree->Width() + 1);
  FOutlineSplitter->SetMinSize(1);
  FWorkspace = new TfrxPreviewWorkspace(this, this);
  FWorkspace->SetParent(this);
  FWorkspace->SetAlign(alClient);
  FMessagePanel = new TPanel(this);
  FMessagePanel->SetParent(this);
  FMessagePanel->SetVisible(false);
  FMessageLabel = new TLabel(FMessagePanel);
  FMessageLabel->SetParent(FMessagePanel);
  FMessageLabel->SetAutoSize(false);
  FMessageLabel->SetAlignment(taCenter);
  FMessageLabel->SetBounds(4, 20, 255, 20);
  SetTool(0);
}

TfrxPreview::~TfrxPreview() {
  // Another preview may have taken over the report, so the link is cut only if it still points
  // here.
  if (Report() && Report()->Preview() == this) Report()->SetPreview(nullptr);
}

// Null when no page store is set or it is of another class; callers have to check.
TfrxPreviewPages* TfrxPreview::Pages() const { return dynamic_cast<TfrxPreviewPages*>(PreviewPages()); }

int TfrxPreview::PageCount() const { return Pages() ? Pages()->Count() : 0; }

void TfrxPreview::SetBackColor(TColor Value) {
  FBackColor = Value;
  FWorkspace->Invalidate();
}

void TfrxPreview::SetFrameColor(TColor Value) {
  FFrameColor = Value;
  FWorkspace->Invalidate();
}

bool TfrxPreview::OutlineVisible() const { return FOutlineTree->Visible(); }

void TfrxPreview::SetOutlineVisible(bool Value) {
  FOutlineTree->SetVisible(Value);
  FOutlineSplitter->SetVisible(Value);
  FOutlineSplitter->SetLeft(FOutlineTree->Left() + FOutlineTree->Width() + 1);
}

int TfrxPreview::OutlineWidth() const { return FOutlineTree->Width(); }

void TfrxPreview::SetOutlineWidth(int Value) { FOutlineTree->SetWidth(Value); }

// Limits the number to the existing pages. The upper limit is applied last, so an empty store
// gives 0 and not 1.
void TfrxPreview::SetPageNo(int Value) {
  int count = PageCount();
  FPageNo = Value <= 0 ? 1 : Value;
  if (FPageNo > count) FPageNo = count;
  FWorkspace->ScrollToPage(FPageNo);
  NotifyPageChanged();
}

void TfrxPreview::NotifyPageChanged() {
  if (OnPageChanged.Assigned()) OnPageChanged(this, FPageNo);
}

void TfrxPreview::SetZoom(Extended Value) {
  FZoom = Value < 0.25 ? 0.25 : Value;
  // Leaving the two-column view needs the list laid out again in one column, which SetZoomMode
  // does. FZoom is already set, and the default mode leaves it alone.
  if (FZoomMode == zmManyPages) SetZoomMode(zmDefault);
  FZoomMode = zmDefault;
  ApplyZoomMode();
}

void TfrxPreview::SetZoomMode(TfrxZoomMode Value) {
  FZoomMode = Value;
  RebuildPageList();
  ApplyZoomMode();
}

// Turns the zoom mode into a factor from the current page's size, then refreshes scroll ranges,
// changed pages and the form's zoom text. Does nothing while the view is locked or has no pages.
void TfrxPreview::ApplyZoomMode() {
  if (FViewLocked || PageCount() == 0) return;
  TPoint size = Pages()->GetPageSize(std::max(0, FPageNo - 1));
  switch (FZoomMode) {
    case zmWholePage:
      // A client height of 1020 and a page 1000 high give (1020 - 20) / 1000 = 1.
      if (size.Y > 0) FZoom = Extended(FWorkspace->ClientHeight() - 20) / size.Y;
      ScrollToPageOffset(FPageNo, 0);
      break;
    case zmPageWidth:
      if (size.X > 0) FZoom = Extended(FWorkspace->Width() - 52) / size.X;
      break;
    case zmManyPages:
      // Two pages side by side share the width: a client width of 1632 and a page 800 wide give
      // 1600 / 1600 = 1.
      if (size.X > 0) FZoom = Extended(FWorkspace->ClientWidth() - 32) / (2 * size.X);
      ScrollToPageOffset(FPageNo, 0);
      break;
    default: break;
  }
  FWorkspace->UpdateScrollRanges();
  FWorkspace->InvalidateChanged();
  if (TfrxPreviewForm* form = HostForm()) form->ShowZoomText();
}

// Reads the page sizes afresh from the store. An earlier search can no longer be continued and the
// cached search page is dropped, since both belong to the old pages.
void TfrxPreview::RebuildPageList() {
  FCanFindNext = false;
  FWorkspace->SetCachedPage(-1);
  FWorkspace->PageList().Clear();
  TfrxPreviewPages* pages = Pages();
  if (!pages) return;
  FWorkspace->PageList().SetColumnCount(FZoomMode == zmManyPages ? 2 : 1);
  for (int i = 0; i < pages->Count(); ++i) {
    TPoint size = pages->GetPageSize(i);
    FWorkspace->PageList().AddPage(size.X, size.Y);
  }
}

void TfrxPreview::SetTool(int Value) {
  FTool = Value;
  int cursor = Value == 0 ? frx::crHand : Value == 1 ? frx::crZoom : crDefault;
  FWorkspace->SetDefaultCursor(cursor);
  FWorkspace->SetCursor(cursor);
}

// Offset 0 shows the top edge of the sheet. Another offset counts from below the top margin and is
// scaled with it: a margin of 40 and an offset of 200 at zoom 0.5 shift the view by 120 pixels.
void TfrxPreview::ScrollToPageOffset(int PageNo, int Offset) {
  TfrxPreviewPages* pages = Pages();
  if (!pages || pages->Count() == 0) return;
  if (PageNo > pages->Count()) PageNo = pages->Count();
  int index = PageNo <= 0 ? 0 : PageNo - 1;
  int shift = 0;
  if (Offset != 0)
    if (auto* page = dynamic_cast<TfrxReportPage*>(pages->GetPage(index)))
      shift = RoundPx((page->TopMargin() * fr01cm + Offset) * FZoom);
  TRect r = FWorkspace->PageList().PageBounds(index, FWorkspace->ClientWidth(), FZoom);
  FWorkspace->ChangeVertPosition(r.Top + shift - 10);
}

void TfrxPreview::WheelScroll(int WheelDelta, bool Horizontal, bool ZoomKey) {
  if (WheelDelta == 0) return;
  // Only the direction counts, so a delta of 120 and one of 240 both move 20 pixels or change the
  // zoom by 0.1.
  int sign = WheelDelta > 0 ? 1 : -1;
  if (ZoomKey) {
    Extended zoom = FZoom + sign / 10.0;
    if (zoom < 0.3) zoom = 0.3;
    SetZoom(zoom);
    return;
  }
  if (Horizontal) FWorkspace->ChangeHorzPosition(FWorkspace->HorzPosition() - sign * 20);
  else FWorkspace->ChangeVertPosition(FWorkspace->VertPosition() - sign * 20);
}

void TfrxPreview::FillOutline() {
  TTreeNodes* nodes = FOutlineTree->Items();
  nodes->BeginUpdate();
  nodes->Clear();
  FOutlineTargets.clear();
  TfrxPreviewPages* pages = Pages();
  auto* outline = pages ? pages->OutlineObj() : nullptr;
  if (outline) {
    outline->LevelRoot();
    // Walks the outline depth first through its current level. Each LevelDown must be matched by a
    // LevelUp, or the remaining items would be read from the wrong level.
    std::function<void(TTreeNode*)> add = [&](TTreeNode* Parent) {
      int count = outline->Count();
      for (int i = 0; i < count; ++i) {
        String text;
        int page = 0, top = 0;
        outline->GetItem(i, text, page, top);
        FOutlineTargets.emplace_back(page, top);
        // The node stores the target's position plus one, not a real pointer, so 0 can mean no
        // target. The first entry carries 1 and OutlineClick reads FOutlineTargets[0].
        auto* node = nodes->AddChildObject(Parent, text, reinterpret_cast<void*>(std::intptr_t(FOutlineTargets.size())));
        outline->LevelDown(i);
        add(node);
        outline->LevelUp();
      }
    };
    add(nullptr);
  }
  nodes->EndUpdate();
  if (Report() && Report()->PreviewOptions()->OutlineExpand()) FOutlineTree->FullExpand();
  if (nodes->Count() > 0) FOutlineTree->SetTopItem(nodes->Item(0));
}

void TfrxPreview::OutlineClick(TObject*) {
  TTreeNode* node = FOutlineTree->Selected();
  if (!node) return;
  auto slot = static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(node->Data()));
  if (slot == 0 || slot > FOutlineTargets.size()) return;
  // Outline targets hold a page index, while ScrollToPageOffset takes a page number, hence the
  // added 1.
  ScrollToPageOffset(FOutlineTargets[slot - 1].first + 1, FOutlineTargets[slot - 1].second);
  if (CanFocus()) SetFocus();
}

TfrxPreviewForm* TfrxPreview::HostForm() const { return dynamic_cast<TfrxPreviewForm*>(Owner()); }

void TfrxPreview::Resize() {
  TfrxCustomPreview::Resize();
  if (PageCount() == 0) return;
  ApplyZoomMode();
  FWorkspace->ChangeHorzPosition(FWorkspace->HorzPosition());
  FWorkspace->ChangeVertPosition(FWorkspace->VertPosition());
}

void TfrxPreview::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxCustomPreview::Notification(AComponent, Operation);
  // The report is being destroyed: pages and images are let go while the links still stand, and
  // then the links are cleared so nothing reaches the report afterwards.
  if (Operation == opRemove && Report() && AComponent == Report()) {
    Clear();
    FWorkspace->PageImages().Clear();
    SetReport(nullptr);
    SetPreviewPages(nullptr);
  }
}

void TfrxPreview::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Tells Windows that the background is done, which avoids a flash before the child windows
    // paint.
    case WM_ERASEBKGND: Message.Result = 1; return;
    // Asks for the arrow keys, which a dialog would otherwise use to move the focus.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    default: TfrxCustomPreview::Dispatch(Message);
  }
}

void TfrxPreview::KeyDown(Word& Key, TShiftState Shift) {
  TfrxCustomPreview::KeyDown(Key, Shift);
  FWorkspace->HandleKey(Key, Shift);
  // Without a report the button set is empty, so the shortcuts do nothing. With one, a shortcut
  // works only if its button is enabled.
  TfrxPreviewButtons buttons = Report() ? Report()->PreviewOptions()->Buttons() : TfrxPreviewButtons{};
  bool ctrl = Shift.Contains(ssCtrl);
  if (Key == VK_F3 && buttons.Contains(pbFind)) FindNext();
  else if (ctrl && Key == 'P' && buttons.Contains(pbPrint)) Print();
  else if (ctrl && Key == 'S' && buttons.Contains(pbSave)) SaveWithDialog();
  else if (ctrl && Key == 'F' && buttons.Contains(pbFind)) Find();
  else if (ctrl && Key == 'O' && buttons.Contains(pbLoad)) LoadWithDialog();
}

// ================================================================ preview: the report's calls

void TfrxPreview::AttachReport(TfrxReport* AReport) {
  TfrxPreviewSearch& search = PreviewSearch();
  search.TextFound = false;
  search.LastFoundRecord = -1;
  FWorkspace->SetSearchPage(0);
  FCanFindNext = false;
  FWorkspace->PageImages().Clear();
  if (!AReport) return;
  // Makes Notification run when the report is destroyed.
  AReport->FreeNotification(this);
  FWorkspace->SetDoubleBuffered(AReport->PreviewOptions()->DoubleBuffered());
  SetOutlineVisible(AReport->PreviewOptions()->OutlineVisible());
  SetOutlineWidth(AReport->PreviewOptions()->OutlineWidth());
  RebuildPageList();
  ApplyZoomMode();
  FillOutline();
  First();
}

void TfrxPreview::UnlockView() {
  HideMessagePanel();
  // Has to come before ApplyZoomMode, which returns at once while the view is locked.
  FViewLocked = false;
  FPageNo = PageCount() > 0 ? 1 : 0;
  ApplyZoomMode();
  FWorkspace->Invalidate();
}

void TfrxPreview::PrepareStarted() {
  // The run has already begun filling the store (its source pages are in): only the view
  // starts empty; clearing the store here would lose them.
  FPagesFromFile = false;
  // Clear keeps the column count, so pages arriving during the run are still laid out for the
  // current zoom mode.
  FWorkspace->PageList().Clear();
  FWorkspace->SetCachedPage(-1);
  FOutlineTree->Items()->Clear();
  FOutlineTargets.clear();
  FPageNo = 0;
  FWorkspace->ChangeHorzRange(0);
  FWorkspace->ChangeVertRange(0);
  // With the list empty, each painted page lies beyond the count, so its area is invalidated and
  // its record dropped.
  FWorkspace->InvalidateChanged();
  FPreparing = true;
  if (TfrxPreviewForm* form = HostForm()) form->UpdateControls();
}

// Called as pages are finished during a run. Pages enter the list only in the final pass; the
// first two also set up the view, and later ones refresh it at intervals.
void TfrxPreview::PagePrepared(int Index) {
  TfrxPreviewPages* pages = Pages();
  TfrxCustomEngine* engine = pages ? pages->Engine() : nullptr;
  if (pages && engine && engine->FinalPass() && Index >= 0 && Index < pages->Count()) {
    TPoint size = pages->GetPageSize(Index);
    FWorkspace->PageList().AddPage(size.X, size.Y);
  }
  if (Index == 0) {
    FOutlineTree->Items()->Clear();
    SetPageNo(1);
    ApplyZoomMode();
    if (TfrxPreviewForm* form = HostForm()) form->ShowCloseCaption(false);
    FPrepareTick = GetTickCount();
  } else if (Index == 1) {
    unsigned elapsed = GetTickCount() - FPrepareTick;
    // The time between the first two pages sets how often the display is refreshed: up to 4 ms
    // every 50 pages, 5 to 9 ms every 20, longer every 5. The unsigned difference stays right when
    // the tick count wraps.
    FRefreshEvery = elapsed <= 4 ? 50 : elapsed > 9 ? 5 : 20;
    SetPageNo(1);
    ApplyZoomMode();
  } else if (Index >= 2 && Index % FRefreshEvery == 0) {
    NotifyPageChanged();
    FWorkspace->UpdateScrollRanges();
  }
  // Lets the window paint and take input during the run, so other handlers may run inside this
  // call.
  if (Application) Application->ProcessMessages();
}

void TfrxPreview::PrepareFinished() {
  FPreparing = false;
  NotifyPageChanged();
  // Done separately because ApplyZoomMode skips the ranges while the view is locked or empty.
  FWorkspace->UpdateScrollRanges();
  ApplyZoomMode();
  // The outline is filled only now, when the run has added its last entries.
  FillOutline();
  if (TfrxPreviewForm* form = HostForm()) {
    form->ShowCloseCaption(true);
    form->UpdateControls();
  }
}
