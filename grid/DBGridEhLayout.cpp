// The grid's layout pass (columns, fixed columns, row and title heights, the horizontal bar,
// auto-fitted widths, the title tree), the reaction to a column sized with the mouse, the row
// count and the vertical bar from the dataset, and the grid's cell geometry.
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpl.h"

#include "gui/StdCtrls.h"
#include "gui/WinGDI.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Metrics of a font, measured on the grid's canvas or, while the grid has no window, on the
// screen's context.
struct TMetrics {
  TEXTMETRIC Tm{};
  int TextHeight = 0;  // of "Wg"
  int LineHeight() const { return Tm.tmExternalLeading + Tm.tmHeight; }
};

// Runs Do on the grid's canvas and lends it the screen context only when neither the grid nor the
// canvas has a handle. The guard detaches the lent handle on every exit, also when Do raises. Do's
// result is built before the guard runs, so it must not depend on the handle.
template <class Fn> auto WithMeasuringCanvas(TCustomDBGridEh* Grid, Fn&& Do) {
  TCanvas* canvas = Grid->Canvas();
  bool borrowed = !Grid->HandleAllocated() && !canvas->HandleAllocated();
  if (borrowed) canvas->SetHandle(GetScreenDC());
  struct TGiveBack {
    TCanvas* C;
    bool B;
    ~TGiveBack() {
      if (B) C->SetHandle(nullptr);
    }
  } giveBack{canvas, borrowed};
  return Do(canvas);
}

// The canvas keeps Font after the call, so code that draws or measures on it afterwards has to
// assign its own font first.
TMetrics MeasureOnCanvas(TCustomDBGridEh* Grid, TFont* Font) {
  return WithMeasuringCanvas(Grid, [&](TCanvas* c) {
    TMetrics m;
    c->Font()->Assign(Font);
    GetTextMetrics(c->Handle(), &m.Tm);
    m.TextHeight = c->TextHeight("Wg");
    return m;
  });
}

// What sizes text in a font; the colour does not.
struct TFontMeasureKey {
  // A font property that changes text size has to be both a field here and a term of operator==.
  // Left out, two fonts of different size would share one cache entry.
  TFontName Name;
  int Height, Orientation, PixelsPerInch;
  TFontStyles Style;
  TFontCharset Charset;
  TFontPitch Pitch;
  explicit TFontMeasureKey(TFont* F)
      : Name(F->Name()), Height(F->Height()), Orientation(F->Orientation()), PixelsPerInch(F->PixelsPerInch()),
        Style(F->Style()), Charset(F->Charset()), Pitch(F->Pitch()) {}
  bool operator==(const TFontMeasureKey& o) const {
    return Height == o.Height && Orientation == o.Orientation && PixelsPerInch == o.PixelsPerInch &&
           Style == o.Style && Charset == o.Charset && Pitch == o.Pitch && Name == o.Name;
  }
};

// Grids are laid out again whenever their dataset opens (a detail list, on every move of its
// master), and every pass measures the grid's, the titles' and the columns' fonts on a screen
// context. Fonts alike in everything that sizes text measure alike: the metrics are kept by
// those properties (a few fonts at most; the oldest goes first).
TMetrics Measure(TCustomDBGridEh* Grid, TFont* Font) {
  // One list serves every grid in the process. Measure returns a copy, so dropping an entry later
  // cannot disturb a caller.
  static std::vector<std::pair<TFontMeasureKey, TMetrics>> kept;
  TFontMeasureKey key(Font);
  for (const auto& [k, m] : kept)
    if (k == key) return m;
  TMetrics m = MeasureOnCanvas(Grid, Font);
  // Dropping before adding keeps the list at 16 entries at most. The first entry is the earliest
  // measured, not the least recently used: a hit does not move an entry.
  if (kept.size() >= 16) kept.erase(kept.begin());
  kept.emplace_back(std::move(key), m);
  return m;
}

}  // namespace

// ================================================================ the layout pass

void TCustomDBGridEh::LayoutChanged() {
  // The steps build on one another: columns first, then the visible list, row height, scroll bar
  // and fitted widths. Title heights follow because captions wrap in the final column widths, and
  // the row count comes after them because it subtracts the title row from the client height.
  if (Loading()) return;
  // Resize returns at once while FLayingOut is set, so a size change caused by this pass, such as
  // the window being recreated for a scroll bar, does not start another pass inside it. The
  // destructor clears the flag also when a step raises.
  struct TMark {
    bool& F;
    ~TMark() { F = false; }
  } mark{FImpl->FLayingOut = true};
  RemoveTransientColumns();
  BuildFieldMap();
  GenerateDefaultColumns();
  RebuildVisibleColumns();
  LayoutRowHeight();
  if (FOptions.Contains(dgTitles) && !FImpl->FUseMultiTitle) LayoutTitleHeight();
  // Has to come before AutoFitWidths, which shares out ClientWidth and needs the window in its
  // final scroll bar style.
  LayoutHorzScrollBar();
  UpdateTabStops();
  AutoFitWidths();
  UpdateTabStops();
  if (FOptions.Contains(dgTitles)) {
    // An explicit title size replaces the height LayoutTitleHeight found. With 2 lines of 16
    // pixels, no external leading, FTitleHeight 0 and row lines on, the row gets 32 + 0 + 0 + 2 +
    // 1 = 35.
    if (FImpl->FTitleHeight > 0 || FImpl->FTitleLines > 0) {
      TMetrics m = Measure(this, FImpl->FTitleFont.get());
      int h = FImpl->FTitleLines * m.Tm.tmHeight + m.Tm.tmExternalLeading + FImpl->FTitleHeight + 2;
      if (FOptions.Contains(dgRowLines)) ++h;
      TCustomGrid::SetRowHeights(0, h);
    }
    // With a title tree the height of row 0 comes from the tree and overrides the value set just
    // above. The tree is rebuilt on each pass, which also renews FLeaves, the list LeafOf reads.
    if (FImpl->FUseMultiTitle) {
      FImpl->FHeadTree->BuildFromColumns(this, FImpl->FLeaves);
      int total = THeadTreeNode::CalcTitleBandHeights(
          FImpl->FHeadTree.get(), [this](THeadTreeNode* n) { return MeasureTitleCaption(n); });
      TCustomGrid::SetRowHeights(0, std::max(1, total - (FOptionsEh.Contains(dghFixed3D) ? 1 : 3)));
    }
  }
  UpdateTabStops();
  // Taken before the row count changes, so that row select mode can return to the same scroll
  // position. The restored value is kept at or right of the first scrolling column.
  int leftCol = LeftCol();
  RecalcRowCount();
  // Must follow RecalcRowCount, which sets the buffer count that this uses as the bar's page.
  RefreshVertScrollBar();
  if (FOptions.Contains(dgRowSelect) && leftCol < ColCount()) SetLeftCol(std::max(FixedCols(), leftCol));
  // The current cell may stay in a frozen column, never on the indicator.
  if (Col() < IndicatorOffset() && ColCount() > FixedCols()) MoveColRow(FixedCols(), Row(), true, false);
  SyncCurrentRow();
  UpdateExtHorzScrollBar();
  Invalidate();
  // Widths, titles or columns changed: the filter row's editor goes where its cell now is
  // (or the row is left when the cell went).
  if (FImpl->FInFilterRow) PlaceFilterEditor(false);
}

void TCustomDBGridEh::RemoveTransientColumns() {
  // A generated column before a stored one means the stored ones came later: the generated
  // ones go and the stored ones stay.
  bool seenTransient = false, mixed = false;
  // Only a generated column ahead of a stored one counts as mixed. Stored then generated leaves
  // everything in place; generated then stored deletes every generated column.
  for (int i = 0; i < FColumns->Count() && !mixed; ++i) {
    if (FColumns->Items(i)->IsTransient()) seenTransient = true;
    else if (seenTransient) mixed = true;
  }
  if (!mixed) return;
  // Runs from the end so that a deletion does not shift the columns still to be looked at.
  for (int i = FColumns->Count() - 1; i >= 0; --i)
    if (FColumns->Items(i)->IsTransient()) delete FColumns->Items(i);
}

void TCustomDBGridEh::GenerateDefaultColumns() {
  // Customized columns are never created or deleted here. They are bound to their fields again by
  // name, and get a null field while the link is inactive or when the dataset has no such field.
  if (FColumns->IsCustomized()) {
    for (int i = 0; i < FColumns->Count(); ++i) {
      TColumnEh* c = FColumns->Items(i);
      TDataSet* ds = DataSet();
      c->SetField(ds && FDataLink->Active() ? ds->FindField(c->FieldName()) : nullptr);
    }
    return;
  }
  if (!FDataLink->Active()) {
    FColumns->Clear();
    return;
  }
  // Generated columns are matched to the link's fields by field pointer, so a column whose field
  // is still shown survives with its settings and may merely change place.
  int fields = FDataLink->FieldCount();
  // Columns whose field the link no longer shows go.
  for (int i = FColumns->Count() - 1; i >= 0; --i) {
    TField* f = FColumns->Items(i)->Field();
    bool shown = false;
    for (int k = 0; k < fields && !shown; ++k) shown = FDataLink->FieldAt(k) == f;
    // The test for a null field is needed besides shown: a link position without a field would
    // compare equal to a column without one and keep it.
    if (!f || !shown) delete FColumns->Items(i);
  }
  for (int k = 0; k < fields; ++k) {
    TField* f = FDataLink->FieldAt(k);
    TColumnEh* found = nullptr;
    for (int i = 0; i < FColumns->Count() && !found; ++i)
      if (f && FColumns->Items(i)->Field() == f) found = FColumns->Items(i);
    // A position without a field never matches an existing column, so it gets a new column with no
    // field set.
    if (!found) {
      found = FColumns->AddTransientColumn();
      if (f) found->SetField(f);
    }
    // Positions 0 to k - 1 are already settled when this runs, so the columns end up in the link's
    // field order.
    found->SetIndex(k);
  }
}

void TCustomDBGridEh::RebuildVisibleColumns() {
  FVisibleColumns->Clear();
  // FFrozenCols counts visible columns, while the base grid's fixed count covers raw ones, hidden
  // included. The loop below finds how many hidden columns have to be added.
  int frozen = std::max(0, FImpl->FFrozenCols);  // a negative count freezes nothing
  int hiddenInFrozen = 0, visibleSeen = 0;
  bool pastFrozen = false;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEh* c = FColumns->Items(i);
    if (c->Visible()) {
      FVisibleColumns->Add(c);
      // Stays false on the last frozen column and turns true on the next visible one. With 2
      // frozen and the order visible, hidden, visible, hidden, visible, both hidden columns are
      // counted, and 2 + 2 = 4 columns are fixed after the indicator.
      if (++visibleSeen >= frozen) pastFrozen = visibleSeen > frozen;
    } else if (frozen > 0 && !pastFrozen) {
      // Hidden columns inside the frozen range and directly after it stay fixed with it.
      ++hiddenInFrozen;
    }
  }
  int indicator = IndicatorOffset();
  // Hidden columns keep their raw column, so raw index minus indicator offset is the column's
  // index everywhere. With no columns at all, one blank data column remains.
  int cols = std::max(FColumns->Count(), 1) + indicator;
  int fixed = indicator;
  if (FDataLink->Active() || FColumns->IsCustomized()) fixed += frozen + hiddenInFrozen;
  if (FVisibleColumns->Count() == 0) fixed = std::max(indicator, fixed - 1);
  // Leaves at least one column that is not fixed, even when every column is frozen.
  fixed = std::min(fixed, cols - 1);
  int current = Col();
  // The fixed count goes to zero first, so that the column count can drop below the old fixed
  // count without the two contradicting each other on the way.
  TCustomGrid::SetFixedCols(0);
  TCustomGrid::SetColCount(cols);
  TCustomGrid::SetFixedCols(fixed);
  // A current frozen column stays current; the base grid moves the cell out of fixed ones.
  if (current != Col() && current >= indicator && current < fixed) MoveCurrent(current, Row(), true, false);
  int fixedRows = TopDataOffset();
  // The grid needs at least one row below the fixed ones, so the row count is raised before the
  // fixed count is set.
  if (RowCount() <= fixedRows) TCustomGrid::SetRowCount(fixedRows + 1);
  TCustomGrid::SetFixedRows(fixedRows);
}

void TCustomDBGridEh::LayoutRowHeight() {
  TMetrics m = Measure(this, Font());
  int rowBase = (FImpl->FFlat ? 1 : 3) + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
  // With a row height or a line count set, the height is built from those two; otherwise it is one
  // line of text plus the border and line allowance in rowBase.
  int height = FImpl->FRowHeight > 0 || FImpl->FRowLines > 0 ? FImpl->FRowHeight + FImpl->FRowLines * m.LineHeight()
                                                             : m.TextHeight + rowBase;
  if (FOptionsEh.Contains(dghFitRowHeightToText) && m.TextHeight > 0) {
    int above = std::max(0, height - rowBase);
    int lines = above / m.TextHeight, rest = above % m.TextHeight;
    // Rounds to whole lines, and to at least one. With text 16 high, rowBase 4 and a height of 40,
    // 36 remain: 2 lines and a rest of 4, which is dropped. At a height of 46 the rest is 10, more
    // than half a line, and gives 3 lines.
    if (!(rest <= m.TextHeight / 2 && lines >= 1)) ++lines;
    // The rounded result is stored, so the next pass starts from these values instead of the
    // single line default.
    FImpl->FRowLines = lines;
    FImpl->FRowHeight = rowBase;
    height = FImpl->FRowHeight + FImpl->FRowLines * m.LineHeight();
  }
  // Setting the default height resets the heights of single rows, so the title's is saved and put
  // back. -1 means there is no title row to restore.
  int title = FOptions.Contains(dgTitles) && RowCount() > 0 ? RowHeights(0) : -1;
  TCustomGrid::SetDefaultRowHeight(std::max(1, height));
  if (title >= 0) TCustomGrid::SetRowHeights(0, title);
  // A button fills the row up to one and a half times its width: at width 16, rows up to 24 high
  // give it their full height. In taller rows it gets a height of its own.
  if (FImpl->FEditButtonWidth > 0)
    FImpl->FEditButtonHeight = height <= Round(FImpl->FEditButtonWidth * 1.5)
                                   ? height
                                   : EditButtonHeightFor(FImpl->FEditButtonWidth, FImpl->FFlat);
  // True only when the row has more height than one line with its leading and margin needs.
  // OptimalCellWidth relies on it to choose between wrapped and single line measuring.
  FImpl->FWordWrapPossible = m.LineHeight() + m.Tm.tmInternalLeading + TextMargin() < height;
}

// Gives row 0 the height of the tallest single line title, hidden columns included. The title font
// stands in when there are no columns.
void TCustomDBGridEh::LayoutTitleHeight() {
  int h = 0;
  if (FColumns->Count() == 0) h = Measure(this, FImpl->FTitleFont.get()).TextHeight + TextMargin();
  for (int i = 0; i < FColumns->Count(); ++i)
    h = std::max(h, Measure(this, FColumns->Items(i)->Title()->Font()).TextHeight + TextMargin());
  if (RowCount() > 0) TCustomGrid::SetRowHeights(0, h);
}

// The grid's own bar is left out when an external one replaces it, and at run time when the
// columns are fitted to the client width.
void TCustomDBGridEh::LayoutHorzScrollBar() {
  bool show = FImpl->FHorzScrollBar->Visible() && !FImpl->FHorzScrollBar->ExtScrollBar() &&
              (!FImpl->FAutoFitColWidths || Designing());
  TScrollStyle want = show ? ssHorizontal : ssNone;
  // Leaving here when nothing changed matters, since the step below may recreate the window, which
  // would otherwise happen on every layout pass.
  if (ScrollBars() == want) return;
  TCustomGrid::SetScrollBars(want);
  if (HandleAllocated()) RecreateWnd();
  RefreshVertScrollBar();
}

// Shares the client width among the auto-fitted columns in proportion to their InitialWidth. A
// column that hits its width limit drops out and counts as fixed, and the rest share again. Does
// nothing without a window, as there is no client width to share.
void TCustomDBGridEh::AutoFitWidths() {
  if (!FImpl->FAutoFitColWidths || Designing() || !HandleAllocated()) return;
  int n = FColumns->Count();
  FImpl->FOutOfRange.assign(n, false);
  auto fits = [&](int i) {
    return FColumns->Items(i)->Visible() && FColumns->Items(i)->AutoFitColWidth();
  };
  std::vector<int> widths(n);
  for (int i = 0; i < n; ++i) widths[i] = FColumns->Items(i)->Width();
  int room = 0;
  // A round that is not the last drops at least one visible column, so one round more than there
  // are visible columns is enough.
  for (int round = 0; round <= FVisibleColumns->Count(); ++round) {
    // Showing or hiding the vertical bar changes ClientWidth, so the bar is brought up to date
    // before the width is read.
    RefreshVertScrollBar();
    int shares = 0, fixed = 0;
    for (int i = 0; i < n; ++i) {
      // Hidden columns take neither a share nor any room. A dropped column counts here with its
      // limited width, and one that is not fitted with its current width.
      if (!FColumns->Items(i)->Visible()) continue;
      if (fits(i) && !FImpl->FOutOfRange[i]) shares += FColumns->Items(i)->InitialWidth();
      else fixed += widths[i];
    }
    room = std::max(0, std::max(ClientWidth(), FImpl->FMinAutoFitWidth) - fixed);
    if (FOptions.Contains(dgIndicator)) room -= kIndicatorWidth;
    if (FOptions.Contains(dgColLines)) room -= FVisibleColumns->Count();
    if (FOptions.Contains(dgIndicator) && FOptions.Contains(dgColLines)) room -= 1;
    bool limited = false;
    for (int i = 0; i < n && shares > 0; ++i) {
      if (!fits(i) || FImpl->FOutOfRange[i]) continue;
      TColumnEh* c = FColumns->Items(i);
      // Truncated, not rounded: the rightmost column takes what the truncation left.
      int want = static_cast<int>(int64_t(room) * c->InitialWidth() / shares);
      // Suppose 300 pixels for initial widths 100 and 200, with the first limited to 80. It wants
      // 100, gets 80 and drops out; the next round has 300 - 80 = 220 left, and the second column
      // gets 220 * 200 / 200 = 220.
      widths[i] = c->ClampWidth(want);
      if (widths[i] != want) {
        FImpl->FOutOfRange[i] = true;
        limited = true;
      }
    }
    if (!limited) break;
  }
  int sum = 0, last = -1;
  for (int i = 0; i < n; ++i)
    if (fits(i) && !FImpl->FOutOfRange[i]) {
      sum += widths[i];
      last = i;
    }
  // Three equal shares of 200 pixels are cut to 66 each, 198 in all, so the last one becomes 66 +
  // 200 - 198 = 68. Columns held at a limit are left alone.
  if (last >= 0 && sum != room) widths[last] = std::max(0, widths[last] + room - sum);
  // While this is raised, ColWidthsChanged skips its own handling. Otherwise the widths set below
  // would be taken for a user's sizing and alter the initial widths they were computed from.
  ++FImpl->FUpdateLock;
  struct TRelease {
    int& L;
    ~TRelease() { --L; }
  } release{FImpl->FUpdateLock};
  for (int i = 0; i < n; ++i)
    if (fits(i) && FColumns->Items(i)->Width() != widths[i]) {
      FColumns->Items(i)->SetWidth(widths[i]);
      // A column's own limits never apply twice: the fitted width is what the grid shows.
      TCustomGrid::SetColWidths(DataToRawColumn(i), widths[i]);
    }
}

// Height callback for CalcTitleBandHeights. A group node has no column and uses the grid's title
// font. An empty caption is measured as a space so that it still takes up a line.
int TCustomDBGridEh::MeasureTitleCaption(THeadTreeNode* Node) {
  TColumnEh* leaf = Node->LeafColumn;
  TFont* font = leaf ? leaf->Title()->Font() : FImpl->FTitleFont.get();
  String text = Node->NodeText.empty() ? String(" ") : Node->NodeText;
  return WithMeasuringCanvas(this, [&](TCanvas* c) {
    c->Font()->Assign(font);
    // Vertical text runs along the title's height, so its width is the height it needs.
    if (leaf && leaf->Title()->Orientation() == tohVertical) return c->TextWidth(text) + 6;
    // DT_CALCRECT keeps this width for wrapping and extends the rectangle downwards. The minimum
    // of 1 covers nodes narrower than their marker and margins.
    TRect r{0, 0, std::max(1, Node->NodeWidth - Node->MarkerIndent - 4), 0};
    DrawText(c->Handle(), text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r.Height() + FImpl->FVTitleMargin;
  });
}

// FLeaves is as long as at the last title tree build, so a column index beyond it, or a negative
// one, gives null, and callers have to test for that.
THeadTreeNode* TCustomDBGridEh::LeafOf(int DataCol) const {
  return DataCol >= 0 && DataCol < static_cast<int>(FImpl->FLeaves.size()) ? FImpl->FLeaves[DataCol] : nullptr;
}

// ================================================================ a column sized with the mouse

namespace {

// Keeps the filter row's editor still while the new widths reach the columns and their
// handlers, also when a handler raises.
class TEditorMovesHold {
public:
  explicit TEditorMovesHold(TSTDBGridEhFilter* Filter) : FFilter(Filter) {
    if (FFilter) FFilter->SuspendEditorMoves();
  }
  ~TEditorMovesHold() {
    if (FFilter) FFilter->ResumeEditorMoves();
  }
  TEditorMovesHold(const TEditorMovesHold&) = delete;
  TEditorMovesHold& operator=(const TEditorMovesHold&) = delete;

private:
  TSTDBGridEhFilter* FFilter;
};

}  // namespace

void TCustomDBGridEh::ColWidthsChanged() {
  TCustomGrid::ColWidthsChanged();
  // FUpdateLock is raised while the grid itself sets sizes. What gets past this test is treated as
  // a change to be carried over into the columns.
  if (FImpl->FUpdateLock > 0 || !FColumns) return;
  {
    TEditorMovesHold hold(FSTFilter.get());
    // While FLayoutLock is held the raw widths are not read back, since the layout under that lock
    // may not have brought them in step with the columns yet.
    if ((FDataLink->Active() || FColumns->IsCustomized()) && FImpl->FLayoutLock == 0) {
      TDBGridEhLayoutLock lock(this);
      int indicator = IndicatorOffset();
      for (int i = 0; i < FColumns->Count() && i + indicator < ColCount(); ++i) {
        TColumnEh* c = FColumns->Items(i);
        int raw = i + indicator;
        // A hidden column's raw width says nothing about the width it should have when shown
        // again, so its stored width stays.
        if (!c->Visible()) continue;
        // Dragging beyond a column's limits stores the limit. When the clamped value equals the
        // stored one, the column is left untouched.
        int now = c->ClampWidth(ColWidths(raw));
        int old = c->Width();
        if (now == old) continue;
        if (!FImpl->FAutoFitColWidths || Designing()) c->SetWidth(now);
        else SizeAutoFitColumn(i, old, now);
      }
    }
    InvalidateEditor();
    if (OnColWidthsChanged) OnColWidthsChanged(this);
    UpdateExtHorzScrollBar();
  }
  // The filter row's editor stood still while the widths changed; now it follows its cell.
  if (FImpl->FInFilterRow) PlaceFilterEditor(false);
}

// Turns a dragged width into changes of InitialWidth, the shares AutoFitWidths works from, because
// a width set on a fitted column would be replaced by the next fit.
void TCustomDBGridEh::SizeAutoFitColumn(int Index, int Old, int New) {
  TColumnEh* c = FColumns->Items(Index);
  // MulDiv multiplies in 64 bits and rounds to nearest. A zero old width leaves the share as it
  // is, and no scaled share falls below 1, so a column cannot lose its part for good.
  auto scaled = [](int Initial, int Num, int Den) { return Den > 0 ? std::max(1, MulDiv(Initial, Num, Den)) : Initial; };
  if (FOptionsEh.Contains(dghResizeWholeRightPart)) {
    if (c->AutoFitColWidth()) c->SetInitialWidth(scaled(c->InitialWidth(), New, Old));
    else c->SetWidth(New);
    // The columns to the right absorb the change together. If a column grows from 100 to 150 and
    // the fitted ones after it total 300, they are scaled by (300 + 100 - 150) / 300, so a share
    // of 90 becomes 75.
    int total = 0;
    for (int k = Index + 1; k < FColumns->Count(); ++k)
      if (FColumns->Items(k)->Visible() && FColumns->Items(k)->AutoFitColWidth())
        total += FColumns->Items(k)->Width();
    for (int k = Index + 1; k < FColumns->Count() && total > 0; ++k) {
      TColumnEh* r = FColumns->Items(k);
      if (r->Visible() && r->AutoFitColWidth()) r->SetInitialWidth(scaled(r->InitialWidth(), total + Old - New, total));
    }
    return;
  }
  if (!c->AutoFitColWidth()) {
    c->SetWidth(New);
    return;
  }
  // Here the next visible column alone gives or takes, which keeps the sum of the two shares. From
  // 100 to 130 with a neighbour at 80, the shares become 130 and 80 + 100 - 130 = 50; the
  // neighbour stops at 0.
  int before = c->InitialWidth();
  c->SetInitialWidth(scaled(before, New, Old));
  for (int k = Index + 1; k < FColumns->Count(); ++k) {
    TColumnEh* r = FColumns->Items(k);
    if (!r->Visible()) continue;
    r->SetInitialWidth(std::max(0, r->InitialWidth() + before - c->InitialWidth()));
    break;
  }
}

// ================================================================ rows and the vertical bar

void TCustomDBGridEh::RecalcRowCount() {
  if (!FDataLink) return;
  if (ViewMode()) {
    RecalcViewRowCount();
    return;
  }
  int top = TopDataOffset();
  // Keeps the height changes made below from reaching RowHeightsChanged as if the user had sized a
  // row.
  ++FImpl->FUpdateLock;
  struct TRelease {
    int& L;
    ~TRelease() { --L; }
  } release{FImpl->FUpdateLock};
  // The row count has to exceed the fixed rows before those are set.
  if (RowCount() < top + 1) TCustomGrid::SetRowCount(top + 1);
  TCustomGrid::SetFixedRows(top);
  int lineH = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  int rowH = DefaultRowHeight();
  int fixedH = 0;
  if (FOptions.Contains(dgTitles)) fixedH += RowHeights(0) + lineH;
  fixedH += (FilterRowCount() + FFooterRowCount) * (rowH + lineH);
  // The extra line belongs to the filler, the row that separates records from footers and takes up
  // the height left over.
  if (FFooterRowCount > 0) fixedH += lineH;
  int title = FOptions.Contains(dgTitles) ? RowHeights(0) : -1;
  // Set to its present value to clear heights of single rows, such as that of an earlier filler,
  // which would otherwise stick to a data row. The title's height is put back afterwards.
  TCustomGrid::SetDefaultRowHeight(rowH);
  if (title >= 0) TCustomGrid::SetRowHeights(0, title);
  int filler = FFooterRowCount > 0 ? 1 : 0;
  auto fillerHeight = [&](int Records) {
    int used = fixedH + Records * (rowH + lineH);
    return std::max(0, ClientHeight() - used);
  };
  // Bof and Eof both true means an open dataset without records.
  bool hasRecords = FDataLink->Active() && DataSet() && !(DataSet()->Bof() && DataSet()->Eof());
  if (hasRecords && HandleAllocated()) {
    // With a client height of 400, a title of 20, rows of 19, one footer and lines of 1, fixedH is
    // 21 + 20 + 1 = 42 and the buffer (400 - 42) / 20 = 17 records.
    int buffer = std::max(1, (ClientHeight() - fixedH) / std::max(1, rowH + lineH));
    FDataLink->SetBufferCount(buffer);
    // Read after the buffer is resized, because the link reports the records it holds in the
    // buffer, not the dataset's total.
    int records = FDataLink->RecordCount();
    TCustomGrid::SetRowCount(records + top + (FFooterRowCount > 0 ? FFooterRowCount + filler : 0));
    // Continuing the example with 5 records: 5 + 1 + 2 = 8 rows, the filler is row 6 and gets 400
    // - (42 + 100) = 258, which pushes the footer to the bottom.
    if (FFooterRowCount > 0) TCustomGrid::SetRowHeights(top + records, fillerHeight(records));
  } else {
    // Without records one blank data row is kept, so the current cell has a place.
    TCustomGrid::SetRowCount(top + 1 +
                             (HandleAllocated() && FFooterRowCount > 0 ? FFooterRowCount + filler : 0));
    if (HandleAllocated() && FFooterRowCount > 0) TCustomGrid::SetRowHeights(top + 1, fillerHeight(1));
  }
  // The current row is synchronised last, once the row for the active record exists.
  if (hasRecords && HandleAllocated()) SyncCurrentRow();
}

// -1 means the number of records is unknown, and RefreshVertScrollBar then falls back to a bar
// with three positions.
int TCustomDBGridEh::ScrollBarRecordCount() const {
  TDataSet* ds = DataSet();
  if (!FDataLink->Active() || !ds) return -1;
  if (FSumList->Active() && FSumList->VirtualRecords()) return FSumList->RecordTotal();
  return ds->IsSequenced() ? ds->RecordCount() : -1;
}

void TCustomDBGridEh::RefreshVertScrollBar() {
  if (!FDataLink || !HandleAllocated()) return;
  if (ViewMode()) {
    RefreshViewScrollBar();
    return;
  }
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  TDataSet* ds = DataSet();
  int count = ScrollBarRecordCount();
  if (!FDataLink->Active() || !ds) {
    // A page of 2 covers the whole range 0 to 1, so there is nothing to scroll.
    si.nMin = 0, si.nMax = 1, si.nPage = 2, si.nPos = 0;
  } else if (count >= 0) {
    // The rows the client holds, whether records fill them or not.
    int page = std::max(1, FDataLink->BufferCount());
    // Windows lets the thumb go no further than nMax - nPage + 1. With 100 records and a page of
    // 20 the range is 1 to 119, and the last position is 119 - 20 + 1 = 100, the last record.
    si.nMin = 1;
    si.nMax = count + page - 1;
    si.nPage = page;
    SCROLLINFO old;
    old.fMask = SIF_POS;
    GetScrollInfo(Handle(), SB_VERT, &old);
    // During an edit or insert the thumb stays where it is, so it does not jump with a record
    // number that may not be settled until the record is posted.
    bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
    int recNo = FSumList->Active() && FSumList->VirtualRecords() ? FSumList->CurrentRecordNumber()
                                                                               : ds->RecNo();
    si.nPos = editing ? old.nPos : recNo;
  } else {
    // Top, middle and bottom are all that can be shown without a count: 0 at the first record, 4
    // at the end, 2 anywhere between.
    si.nMin = 0, si.nMax = 4, si.nPage = 0;
    si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
  }
  SCROLLINFO ext = si;  // an external bar shows the grid's range; the grid's own bar then none
  if (!FImpl->FVertScrollBar->Visible() || FImpl->FVertScrollBar->ExtScrollBar()) si.nMin = si.nMax = 0, si.nPage = 0;
  // Always-shown bars stay visible, disabled while there is nothing to scroll.
  WindowBars()->SetAllowed(SB_VERT, FImpl->FVertScrollBar->Visible() && !FImpl->FVertScrollBar->ExtScrollBar());
  WindowBars()->SetDisableNoScroll(FImpl->FVertScrollBar->VisibleMode() == sbAlwaysShowEh &&
                                   !FImpl->FVertScrollBar->ExtScrollBar());
  WindowBars()->SetInfo(SB_VERT, si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos);
  if (auto* bar = dynamic_cast<TScrollBar*>(FImpl->FVertScrollBar->ExtScrollBar())) {
    // The old page is dropped first, so that it cannot exceed the new range while that is being
    // set.
    bar->SetPageSize(0);
    // With no records and a page of 1 the range computed above is 1 to 0. Taking the smaller value
    // as minimum turns it into 0 to 0.
    bar->SetParams(ext.nPos, std::min(ext.nMin, ext.nMax), ext.nMax);
    bar->SetPageSize(std::min(static_cast<int>(ext.nPage), bar->Max() - bar->Min() + 1));
  }
}

// Maps the leftmost scrolling column to a position from 0 to 127, whatever the number of columns.
void TCustomDBGridEh::UpdateExtHorzScrollBar() {
  auto* ext = dynamic_cast<TScrollBar*>(FImpl->FHorzScrollBar->ExtScrollBar());
  if (!ext || !HandleAllocated()) return;
  int fixed = FixedCols(), last = ColCount() - 1;
  // The leftmost column from which the last one is still wholly visible.
  int room = ClientWidth() - FixedWidth(), maxLeft = last;
  // Adds widths from the right. With 250 pixels of room, columns of 100 and last = 9, the third
  // one makes 300, so maxLeft steps back from 7 to 8.
  for (int used = 0; maxLeft >= fixed; --maxLeft) {
    used += ColWidths(maxLeft) + (FOptions.Contains(dgColLines) ? GridLineWidth() : 0);
    if (used > room) {
      ++maxLeft;
      break;
    }
  }
  // The loop ends one below fixed when everything fits, and at last + 1 when even the last column
  // is too wide; both are brought back into range.
  maxLeft = std::clamp(maxLeft, fixed, last);
  // Also keeps the division below from having a zero divisor.
  bool all = maxLeft <= fixed;
  int max = all ? 0 : 127;
  int pos = all ? 0 : MulDiv(LeftCol() - fixed, 127, maxLeft - fixed);
  // A bar's page never exceeds its range; with every column shown there is nothing to page.
  int page = std::min(FVisibleColumns->Count(), max + 1);
  // Leaves the bar alone when nothing changed, since this is called on every layout, scroll and
  // width change.
  if (ext->Min() == 0 && ext->Max() == max && ext->Position() == pos && ext->PageSize() == page) return;
  ext->SetPageSize(0);
  ext->SetParams(pos, 0, max);
  ext->SetPageSize(page);
}

// ================================================================ geometry

TGridRect TCustomDBGridEh::DataCellBox() const {
  // Besides the footers, the filler and the step to an inclusive index come off: 8 rows with one
  // footer give row 5 as the last data row, row 6 as filler and row 7 as footer.
  int bottom = FFooterRowCount > 0 ? RowCount() - FFooterRowCount - 2 : RowCount();
  return TGridRect{IndicatorOffset(), TopDataOffset(), ColCount() - 1, bottom};
}

int TCustomDBGridEh::DataRowCount() const {
  int n = RowCount() - TopDataOffset();
  // The added 1 is the filler, which exists only together with footers.
  return FFooterRowCount > 0 ? n - (FFooterRowCount + 1) : n;
}

int TCustomDBGridEh::VisibleDataRowCount() const {
  int n = VisibleRowCount();
  return FFooterRowCount > 0 ? std::max(1, n - (FFooterRowCount + 1)) : n;
}

// Splits a raw cell into its column and row areas and gives the index within each. An indicator
// column keeps its raw index. A negative row, or one between the areas, raises.
int TCustomDBGridEh::GetCellType(int ACol, int ARow, int& DataCol, int& DataRow) const {
  int colArea;
  if (ACol < IndicatorOffset()) {
    colArea = caIndicator;
    DataCol = ACol;
  } else {
    colArea = caData;
    DataCol = ACol - IndicatorOffset();
  }
  TGridRect box = DataCellBox();
  int titles = TitleRowCount();
  int rowArea;
  if (ARow < 0) throw Exception(SGetCellTypeEh);
  if (ARow < titles) {
    rowArea = raTitle;
    DataRow = ARow;
  } else if (ARow < titles + FilterRowCount()) {
    rowArea = raFilter;
    DataRow = ARow - titles;
  } else if (ARow >= box.Top && ARow <= box.Bottom) {
    rowArea = raData;
    DataRow = ARow - box.Top;
  } else if (ARow == box.Bottom + 1) {
    rowArea = raFiller;
    DataRow = 0;
  } else if (ARow > box.Bottom + 1) {
    rowArea = raFooter;
    // Footer rows are numbered from 1, as 0 belongs to the filler: with Bottom 5, row 7 gives 7 -
    // 6 = 1.
    DataRow = ARow - (box.Bottom + 1);
  } else {
    throw Exception(SGetCellTypeEh);
  }
  return CellArea(colArea, rowArea);
}

bool TCustomDBGridEh::CellDrawn3D(int ACol, int ARow, TGridDrawState State) const {
  int c = ACol - IndicatorOffset(), r = ARow - TopDataOffset();
  // Counted from the first data row, like r, so the filler is the row just before it.
  int footerStart = RowCount() - FFooterRowCount - TopDataOffset();
  bool filler = FFooterRowCount > 0 && r + 1 == footerStart;
  bool footer = FFooterRowCount > 0 && r >= footerStart;
  bool fixed = State.Contains(gdFixed);
  // A filter cell that shows its column's filter is drawn flat.
  if (r < 0 && ARow >= TitleRowCount() && c >= 0 && c < FColumns->Count() &&
      FColumns->Items(c)->Visible())
    return false;
  const TDBGridEhOptions& o = FOptionsEh;
  // One matching rule is enough. The filler is kept out of the first rule and has the fourth to
  // itself, which asks for a second option as well.
  const bool rules[] = {
      o.Contains(dghFixed3D) && fixed && !filler && (c < 0 || r < 0),
      o.Contains(dghFooter3D) && footer,
      o.Contains(dghData3D) && !fixed && !footer,
      o.Contains(dghFixed3D) && (o.Contains(dghData3D) || o.Contains(dghFrozen3D)) && c < 0 && filler,
      o.Contains(dghFrozen3D) && fixed && c >= 0 && r >= 0,
  };
  return std::find(std::begin(rules), std::end(rules), true) != std::end(rules);
}

void TCustomDBGridEh::MoveToColumn(int ACol) {
  // Frozen columns are fixed cells to the base grid, which moves the current cell out of them, so
  // they are reached through MoveCurrent instead.
  if (ACol >= IndicatorOffset() && ACol < FixedCols()) MoveCurrent(ACol, Row(), true, true);
  else SetCol(ACol);
}

void TCustomDBGridEh::InvalidateCellRange(const TGridRect& Range) { InvalidateGridRect(Range); }

int TCustomDBGridEh::FrozenExtent() const {
  int line = FOptions.Contains(dgColLines) ? GridLineWidth() : 0, w = 0;
  // The line is added before the cut at zero, so a width of -1 with a line of 1 adds nothing.
  for (int i = IndicatorOffset(); i < FixedCols(); ++i) w += std::max(0, ColWidths(i) + line);
  return w;
}

void TCustomDBGridEh::RowHeightsChanged() {
  TCustomGrid::RowHeightsChanged();
  // Reacts to a row the user is sizing and to nothing else; height changes made under FUpdateLock
  // stop here.
  if (FImpl->FUpdateLock > 0 || !FImpl->FRowSizingAllowed || GridState() != gsRowSizing) return;
  // A row the user sized gives every data row its height.
  int first = TitleRowCount();
  int end = std::min(RowCount(), TopDataOffset() + FDataLink->RecordCount() + 1);
  for (int r = first; r < end; ++r)
    if (RowHeights(r) != DefaultRowHeight()) {
      // With the line count at 0, LayoutRowHeight takes the dragged height as it is, unless the
      // rows are fitted to whole lines of text. The first row found with a different height
      // decides.
      FImpl->FRowLines = 0;
      FImpl->FRowHeight = RowHeights(r);
      RebuildLayout();
      RefreshVertScrollBar();
      break;
    }
}

// ================================================================ optimal widths

int TCustomDBGridEh::OptimalTitleWidth(TColumnEh* Column) {
  TColumnTitleEh* title = Column->Title();
  int marker = title->SortMarkerSpace();
  // Room for the sort marker where there is one, else a plain margin of 4.
  int m = marker >= 3 ? marker + 2 : 4;
  // A title with an image is measured by the image alone; its caption does not count.
  if (FImpl->FTitleImages && title->ImageIndex() != -1) return m + FImpl->FTitleImages->Width();
  THeadTreeNode* leaf = FImpl->FUseMultiTitle ? LeafOf(Column->Index()) : nullptr;
  String text = leaf ? leaf->NodeText : title->Caption();
  bool wrap = FImpl->FUseMultiTitle || FImpl->FTitleHeight > 0 || FImpl->FTitleLines > 0;
  return WithMeasuringCanvas(this, [&](TCanvas* c) {
    c->Font()->Assign(title->Font());
    if (title->Orientation() == tohVertical) return m + c->TextHeight(text);
    if (!wrap) return m + c->TextWidth(text);
    int height = leaf ? leaf->NodeHeight : (RowCount() > 0 ? RowHeights(0) : 0);
    // The narrowest width at which the wrapped caption still fits the title's height.
    int widest = c->TextWidth(text), w = 1;
    for (; w < widest; ++w) {
      TRect r{0, 0, w, 0};
      DrawText(c->Handle(), text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      // DrawText widens the rectangle when a single word is wider than w, so the second test
      // rejects widths that would cut a word. If no smaller width fits, the loop ends with the
      // full single line width.
      if (r.Height() <= height && r.Width() <= w) break;
    }
    return m + w;
  });
}

// Measures the dataset's current record, so OptimizeColumnWidths has to step through the records
// and call this at each one.
int TCustomDBGridEh::OptimalCellWidth(TColumnEh* Column) {
  int w = 4;
  if (Column->AlwaysShowEditButton()) w += FImpl->FEditButtonWidth;
  switch (Column->ColumnKind()) {
    case ckImage: return w + (Column->ImageList() ? Column->ImageList()->Width() : 0);
    case ckCheckbox: return w + CheckBoxGlyphWidth();
    default: break;
  }
  // The handlers get a copy of the font, so what they change for one cell does not stay in the
  // column.
  TFont font;
  font.Assign(Column->Font());
  TColor back = Column->Color();
  FireGetCellParams(Column, &font, back, TGridDrawState());
  Column->FillCellParams(FImpl->FCellParams.get());
  FImpl->FCellParams->SetFont(&font);
  Column->FireGetCellParams(false, FImpl->FCellParams.get());
  // Read after both the grid's and the column's handlers have run, because either may affect what
  // the cell shows.
  String text = FImpl->FCellParams->Text();
  return WithMeasuringCanvas(this, [&](TCanvas* c) {
    c->Font()->Assign(&font);
    if (!(Column->WordWrap() && FImpl->FWordWrapPossible)) return w + c->TextWidth(text);
    // Wrapped text is measured at the column's present width, so the result depends on that width
    // and exceeds it when a single word is longer.
    TRect r{0, 0, std::max(1, Column->Width()), 0};
    DrawText(c->Handle(), text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return w + r.Width();
  });
}

// Takes for each column the widest of its title, its cells over the whole dataset and its footers.
// This visits every record, so the cost grows with the dataset.
void TCustomDBGridEh::OptimizeColumnWidths(TColumnsEhList* ColumnsList) {
  if (!ColumnsList || ColumnsList->Count() == 0 || !FDataLink->Active() || !DataSet()) return;
  int n = ColumnsList->Count();
  std::vector<int> widths(n);
  for (int i = 0; i < n; ++i) widths[i] = OptimalTitleWidth(ColumnsList->Items(i));
  TDataSet* ds = DataSet();
  {
    // Holds back the dataset's controls while the records are visited; the position is restored
    // before the hold ends.
    TControlsHold hold(ds);
    // The position comes back as it was: the middle record of the buffer and the active
    // record's distance from it.
    int middle = (FDataLink->RecordCount() - 1) / 2;
    int distance = FDataLink->ActiveRecord() - middle;
    String mark;
    {
      TActiveRecordScopeEh scope(FDataLink.get(), std::max(0, middle));
      mark = ds->GetBookmark();
    }
    ds->First();
    int visited = 0;
    while (!ds->Eof()) {
      for (int i = 0; i < n; ++i) widths[i] = std::max(widths[i], OptimalCellWidth(ColumnsList->Items(i)));
      ++visited;
      // Ends the walk by count where the count is reliable, without a further Next past the last
      // record.
      if (ds->IsSequenced() && visited >= ds->RecordCount()) break;
      ds->Next();
    }
    if (!mark.empty()) {
      ds->GotoBookmark(mark);
      if (distance != 0) ds->MoveBy(distance);
    }
  }
  for (int i = 0; i < n; ++i) {
    TColumnEh* col = ColumnsList->Items(i);
    for (int k = 0; k < FFooterRowCount; ++k) {
      TColumnFooterEh* footer = col->FooterAt(k);
      // The handler works on copies of font, colour, alignment and text, and the text is measured
      // as the handler left it.
      TFont font;
      font.Assign(footer->Font());
      TColor back = footer->Color();
      TAlignment align = footer->Alignment();
      String text = GetFooterText(k, col);
      FireGetFooterParams(col->Index(), k, col, &font, back, align, TGridDrawState(), text);
      int w = WithMeasuringCanvas(this, [&](TCanvas* c) {
        c->Font()->Assign(&font);
        return c->TextWidth(text) + 5;
      });
      widths[i] = std::max(widths[i], w);
    }
  }
  auto apply = [&] {
    for (int i = 0; i < n; ++i) ColumnsList->Items(i)->SetWidth(widths[i]);
  };
  if (FImpl->FAutoFitColWidths) apply();
  else {
    TDBGridEhLayoutLock lock(this);
    apply();
  }
}

// ================================================================ sizing with the mouse

void TCustomDBGridEh::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs) {
  // Frozen columns are fixed to the base grid: their zone straddles the right edge. (A press
  // at the client's right edge of a grid it exactly fills names no column and sizes nothing.)
  if (int k = FrozenSizingColumn(X, Y); k >= 0) {
    // SizingOfs is the gap between the pointer and the edge: at an edge of 120 and X of 118 it is
    // 2, so the sizing line starts on the edge and not under the pointer.
    TRect r = CellRect(k, 0);
    State = gsColSizing;
    Index = k;
    SizingPos = r.Right;
    SizingOfs = r.Right - X;
    return;
  }
  TCustomGrid::CalcSizingState(X, Y, State, Index, SizingPos, SizingOfs);
  if (State == gsColSizing && Index >= ColCount()) Index = ColCount() - 1;
  // Rows are sized on the indicator only.
  int indicatorRight = IndicatorOffset() > 0 ? CellRect(0, 0).Right : 0;
  // Without an indicator indicatorRight is 0, so every X inside the client turns row sizing off.
  if (State == gsRowSizing && X >= indicatorRight) {
    State = gsNormal;
    Index = -1;
  }
}

// ================================================================ small services

void TCustomDBGridEh::CollectDataSetFields(std::vector<TField*>& List) const {
  TDataSet* ds = DataSet();
  if (!ds) return;
  // Appends to List without clearing it; entries the caller already had stay in front.
  for (int i = 0; i < ds->FieldCount(); ++i) List.push_back(ds->Fields()->Fields(i));
}

void TCustomDBGridEh::ApplyColumnLayout() {
  // Without fitting, a column's width leaves the others alone, and refreshing the rows and the bar
  // is enough. With fitting, a change affects every share and needs the whole layout.
  if (!FImpl->FAutoFitColWidths || Designing()) {
    RecalcRowCount();
    RefreshVertScrollBar();
    return;
  }
  RebuildLayout();
  InvalidateEditor();
}

void TCustomDBGridEh::TitleButtonClicked(int ACol, TColumnEh* Column) {
  if (OnTitleBtnClick) OnTitleBtnClick(this, ACol, Column);
}

void TCustomDBGridEh::CheckTitleButton(int DataCol, bool& Enabled) {
  // Beyond the columns, as on the blank column of an empty grid, the button is off and the handler
  // is not asked. Otherwise Enabled keeps the caller's value unless the handler changes it.
  if (DataCol < 0 || DataCol >= FColumns->Count()) {
    Enabled = false;
    return;
  }
  if (OnCheckButton) OnCheckButton(this, DataCol, FColumns->Items(DataCol), Enabled);
}

void TCustomDBGridEh::FireGetCellParams(TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State) {
  if (OnGetCellParams) OnGetCellParams(this, Column, AFont, Background, State);
}

void TCustomDBGridEh::Resize() {
  TCustomGrid::Resize();
  // Skips sizes that arrive before the grid is ready or from within LayoutChanged, which would
  // otherwise call itself through here.
  if (!HandleAllocated() || Loading() || FImpl->FLayingOut || !FDataLink) return;
  if (FImpl->FAutoFitColWidths && !Designing()) RebuildLayout();
  else RefreshLayout();
  if (FImpl->FInFilterRow) PlaceFilterEditor(false);
}

void TCustomDBGridEh::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  UpdateExtHorzScrollBar();
  if (ViewMode()) {
    // In view mode the rows now in sight may not have been fetched yet, so that happens before the
    // bar is refreshed.
    FetchRecordsInView();
    RefreshViewScrollBar();
  }
  if (FImpl->FInFilterRow) PlaceFilterEditor(false);
}

// ================================================================ axis draw information

namespace {

// Fixed cells first (the non-frozen ones, then the Frozen last of them), each with its line.
void ComputeFixedAxis(TCustomDBGridEh::TAxisDrawInfoEh& A, int Line, int Fixed, int Frozen, int Count, int First,
                      const std::function<int(int)>& Extent) {
  // Has to run before ComputeScrollAxis, which starts from the boundary, first cell and line width
  // set here.
  A.LineWidth = Line;
  A.FixedCellCount = Fixed;
  A.GridCellCount = Count;
  A.FirstGridCell = First;
  int boundary = 0;
  for (int i = 0; i < Fixed - Frozen; ++i) boundary += Extent(i) + Line;
  int frozenStart = boundary;
  for (int i = std::max(0, Fixed - Frozen); i < Fixed; ++i) boundary += Extent(i) + Line;
  A.FixedBoundary = boundary;
  A.FrozenExtent = boundary - frozenStart;
}

void ComputeScrollAxis(TCustomDBGridEh::TAxisDrawInfoEh& A, int Available, int Footers,
                       const std::function<int(int)>& Extent) {
  A.GridExtent = Available;
  A.GridBoundary = A.FullVisBoundary = A.FixedBoundary;
  A.LastFullVisibleCell = A.FirstGridCell;
  A.FooterExtent = 0;
  int footerStart = 0;
  for (int i = A.FirstGridCell; i < A.GridCellCount; ++i) {
    // Remembers where the first footer cell in sight begins, before its own extent is added.
    if (i >= A.GridCellCount - Footers && footerStart == 0) footerStart = A.GridBoundary;
    A.GridBoundary += Extent(i) + A.LineWidth;
    // The last cell's trailing line may fall outside: with 100 available and a line of 1, a cell
    // ending at 101 still counts as wholly visible, while one ending at 102 is cut off and ends
    // the loop.
    if (A.GridBoundary > Available + A.LineWidth) {
      A.GridBoundary = Available;
      break;
    }
    A.LastFullVisibleCell = i;
    A.FullVisBoundary = A.GridBoundary;
  }
  if (Footers > 0) {
    for (int i = A.GridCellCount - Footers; i <= A.LastFullVisibleCell; ++i) A.FooterExtent += Extent(i) + A.LineWidth;
    // Replaces the sum above, which covers wholly visible footers only, with the distance to the
    // boundary, so that a partly visible footer counts too.
    if (footerStart > 0) A.FooterExtent = A.GridBoundary - footerStart;
  }
}

}  // namespace

void TCustomDBGridEh::ComputeDrawInfo(TGridAxesInfoEh& Info) const { ComputeDrawInfo(Info, ClientWidth(), ClientHeight()); }

void TCustomDBGridEh::ComputeDrawInfo(TGridAxesInfoEh& Info, int Width, int Height) const {
  int line = GridLineWidth();
  // Negative widths count as zero, so such a column takes no space beyond its line.
  auto colWidth = [this](int i) { return std::max(0, ColWidths(i)); };
  auto rowHeight = [this](int i) { return RowHeights(i); };
  int frozen = std::max(0, FixedCols() - IndicatorOffset());
  ComputeFixedAxis(Info.Horz, FOptions.Contains(dgColLines) ? line : 0, FixedCols(), frozen, ColCount(),
                   LeftCol(), colWidth);
  // Rows have no frozen part, and only this axis passes footers on to ComputeScrollAxis.
  ComputeFixedAxis(Info.Vert, FOptions.Contains(dgRowLines) ? line : 0, FixedRows(), 0, RowCount(), TopRow(),
                   rowHeight);
  ComputeScrollAxis(Info.Horz, Width, 0, colWidth);
  ComputeScrollAxis(Info.Vert, Height, FFooterRowCount, rowHeight);
}
