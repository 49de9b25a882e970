// How the grid paints: indicator, titles with sort markers and multi-level bands, data cells
// with alternating and highlight colours, images and check boxes, footers, 3-D frames, and
// the standard cell drawing the application's own drawing handlers call.
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpl.h"

#include "grid/DBGridEhStyle.h"
#include "grid/GridUtilsEh.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "gui/Forms.h"
#include "gui/ImgList.h"
#include "gui/UxTheme.h"
#include "gui/WinGDI.h"
#include "gui/Application.h"

#include <cassert>
#include <map>
#include <optional>

namespace {

// The incremental-search overlay: the typed text over this background, in black.
const TColor kIncSearchBackground = clYellow;
const TColor kIncSearchText = clBlack;

// The shared pictures, made once from the program's bitmaps.
struct TGridImages {
  // The order in which pictures are added fixes their indices: DrawIndicatorCell picks from this
  // list by bare number, so a picture inserted in the middle would change what rows show.
  std::unique_ptr<TImageList> Indicators;
  // Index 0 is the down marker and index 1 the up marker, as DrawTitleCell expects.
  std::unique_ptr<TImageList> Markers;
};

std::unique_ptr<TBitmap> LoadBitmap(const char* Name) {
  auto b = std::make_unique<TBitmap>();
  b->LoadFromResourceName(Name);
  return b;
}

TGridImages MakeGridImages() {
  TGridImages g;
  g.Indicators = std::make_unique<TImageList>(nullptr);
  g.Indicators->SetWidth(6);
  g.Indicators->SetHeight(11);
  // These five take indices 0 to 4. DrawIndicatorCell uses 0 for the current row while browsing, 1
  // while editing and 2 while inserting.
  for (const char* n : {"DBGARROWEH", "DBEDITEH", "DBINSERTEH", "DBMULTIDOTEH", "DBMULTIARROWEH"})
    g.Indicators->AddMasked(LoadBitmap(n).get(), clWhite);
  const TColor teal = TColor(RGB(0, 128, 128));
  std::unique_ptr<TBitmap> arrow = LoadBitmap("DBGARROWEHW");
  // Index 5, used for a current row that is also selected. It must be added before the loop below,
  // which repaints this same bitmap.
  g.Indicators->AddMasked(arrow.get(), teal);
  // The same arrow standing on the incremental-search colour, which stays opaque: teal is the
  // mask, so a teal search colour is taken one step darker.
  TColor back = ColorToRGB(kIncSearchBackground) == RGB(0, 128, 128) ? TColor(RGB(0, 127, 127)) : kIncSearchBackground;
  // The mask with 0xFFFFFF drops the top byte, so only the red, green and blue parts are compared
  // with teal.
  for (int y = 0; y < arrow->Height(); ++y)
    for (int x = 0; x < arrow->Width(); ++x)
      if ((COLORREF(arrow->Canvas()->Pixels(x, y)) & 0xFFFFFF) == RGB(0, 128, 128)) arrow->Canvas()->SetPixels(x, y, back);
  // Index 6, used for the current row during an incremental search. No teal is left in the bitmap
  // by now, so the mask makes nothing transparent.
  g.Indicators->AddMasked(arrow.get(), teal);
  g.Markers = std::make_unique<TImageList>(nullptr);
  g.Markers->SetWidth(10);
  g.Markers->SetHeight(9);
  g.Markers->AddMasked(LoadBitmap("DBSMDOWNEH").get(), TColor(RGB(255, 0, 255)));
  g.Markers->AddMasked(LoadBitmap("DBSMUPEH").get(), TColor(RGB(255, 0, 255)));
  return g;
}

// Made when a grid first paints; freed when the grid library ends.
TGridImages& GridImages() {
  static TGridImages images;
  // The Indicators pointer doubles as the sign that the set exists. The exit procedure empties
  // both lists, which also resets this test.
  if (!images.Indicators) {
    images = MakeGridImages();
    AddExitProc([] { images = TGridImages(); });
  }
  return images;
}

// Leaves the canvas brush solid and set to Color, so a caller that needs another brush colour
// afterwards has to set it again.
void FillWith(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
}

}  // namespace

// The shared images keep ownership of both lists; callers must neither delete them nor hold them
// past the exit procedure.
TImageList* GridIndicatorImages() { return GridImages().Indicators.get(); }
TImageList* GridSortMarkerImages() { return GridImages().Markers.get(); }

// ================================================================ the style

void TCustomDBGridEh::SetStyle(TDBGridEhStyle* Value) {
  // Null is accepted and means the built-in highlighting. The old style is detached while FStyle
  // still names it, and the new one is attached after FStyle names it. The old style is not
  // deleted here.
  if (Value == FImpl->FStyle) return;
  if (FImpl->FStyle) FImpl->FStyle->DetachGrid(this);
  FImpl->FStyle = Value;
  if (FImpl->FStyle) FImpl->FStyle->AttachGrid(this);
  if (HandleAllocated()) Invalidate();
}

// Returns whether the cell counts as highlighted. CellType packs the column area in the low byte
// and the row area above it. With a style set, the style decides alone; otherwise an unhighlighted
// cell keeps the colour and font the caller passed in.
bool TCustomDBGridEh::GetFixedCellColors(int, int, TFont* AFont, TColor& Background, bool Highlighted, int CellType) {
  if (FImpl->FStyle) return FImpl->FStyle->HighlightFixedCell(this, AFont, Background, Highlighted, CellType);
  if (!Highlighted) return false;
  int colArea = CellType & 0xFF, rowArea = CellType >> 8;
  if ((colArea == caIndicator && rowArea != raFiller) || (colArea == caData && rowArea <= raFilter)) {
    Background = TColor(RGB(64, 64, 64));
    AFont->SetColor(clWhite);
  } else if (HasInputFocus()) {
    Background = clHighlight;
    AFont->SetColor(clHighlightText);
  } else {
    // Without input focus only the background changes; the font keeps the colour it came with.
    Background = clBtnFace;
  }
  return true;
}

// Decides whether a data cell is drawn as selected and, if so, changes its font and background.
// State may gain gdSelected on the way. The selection test reads the data set's bookmark, so the
// caller must have made DataRow's record the active one, as DrawDataCell does with its record
// scope.
bool TCustomDBGridEh::IsDataCellHighlighted(int DataCol, int DataRow, TFont* AFont, TColor& Background,
                                            TGridDrawState& State) {
  int raw = DataToRawColumn(DataCol), row = DataRow + TopDataOffset();
  if (FImpl->FStyle)
    return FImpl->FStyle->HighlightDataCell(this, raw, AFont, Background, State, DataRow, DataCol, row);
  bool currentRow = row == Row();
  bool selected =
      FDataLink->Active() && DataSet() && FSelection->ContainsDataCell(DataCol, DataSet()->GetBookmark());
  bool focusHighlight = HasInputFocus() && FOptionsEh.Contains(dghHighlightFocus);
  if (!selected) {
    // Row highlighting marks the cells of the current row but leaves out the current column, so
    // the cell with the cursor still stands apart. It applies only while there is no
    // multi-selection, and it sets focusHighlight so that these cells show even when the grid has
    // no focus.
    if (FOptionsEh.Contains(dghRowHighlight) && currentRow && FSelection->SelectionKind() == gstNon &&
        raw != Col()) {
      focusHighlight = true;
      State.Include(gdSelected);
    }
    // A cell outside the multi-selection needs all three: it is selected by the grid or lies in
    // the current row under dgRowSelect, its selection may be shown now, and no update lock is
    // held. Under dgRowSelect the lock is ignored.
    selected = (State.Contains(gdSelected) || (currentRow && FOptions.Contains(dgRowSelect))) &&
               (focusHighlight || FOptions.Contains(dgAlwaysShowSelection)) &&
               (FImpl->FUpdateLock == 0 || FOptions.Contains(dgRowSelect));
  }
  if (!selected) return false;
  // Three looks: system highlight with input focus, a darker shade for the current cell or row
  // without it, and plain button-face with the cell's own font colour for everything else
  // selected.
  if (HasInputFocus()) {
    Background = clHighlight;
    AFont->SetColor(clHighlightText);
  } else if (currentRow && (raw == Col() || FOptions.Contains(dgRowSelect)) &&
             (focusHighlight || FOptions.Contains(dgAlwaysShowSelection))) {
    Background = clBtnShadow;
    AFont->SetColor(clHighlightText);
  } else {
    Background = clBtnFace;
  }
  return true;
}

// The frame around the whole row. DrawDataCell draws its own frame only without dgRowSelect, so
// the two never appear together.
bool TCustomDBGridEh::CanDrawRowFocus() const {
  return !Designing() && FOptions.Contains(dgRowSelect) && FDefaultDrawing && Focused();
}

// ================================================================ paint

// The visible cells of one axis: index and pixel extent.
struct TCellSpan {
  // From is the first pixel and To the one just past the cell. The grid line is not included: it
  // begins at To.
  int Index, From, To;
};

namespace {

// Gathers the columns that have any width on screen, fixed ones first and then from LeftCol on, in
// index order.
std::vector<TCellSpan> VisibleCols(const TCustomDBGridEh* G) {
  std::vector<TCellSpan> out;
  if (G->RowCount() == 0) return out;
  for (int k = 0; k < G->ColCount(); ++k) {
    if (k >= G->FixedCols() && k < G->LeftCol()) continue;
    // CellRect needs some row to measure with. The clamp keeps that row inside the grid when
    // TopRow lies past the last row.
    TRect r = G->CellRect(k, std::min(G->TopRow(), G->RowCount() - 1));
    // A zero-width column is passed over and the walk goes on. Only a scrolled column that starts
    // at or beyond the client width ends it, because those after it lie further out still.
    if (r.Right > r.Left) out.push_back({k, r.Left, r.Right});
    else if (k >= G->FixedCols() && r.Left >= G->ClientWidth()) break;
  }
  return out;
}

std::vector<TCellSpan> VisibleRows(const TCustomDBGridEh* G) {
  std::vector<TCellSpan> out;
  if (G->ColCount() == 0) return out;
  int probe = std::min(G->LeftCol(), G->ColCount() - 1);
  // Unlike the column walk this has no early stop: rows after an empty one are still found, such
  // as the footers, which have the last indices.
  for (int r = 0; r < G->RowCount(); ++r) {
    if (r >= G->FixedRows() && r < G->TopRow()) continue;
    TRect c = G->CellRect(probe, r);
    if (c.Bottom > c.Top) out.push_back({r, c.Top, c.Bottom});
  }
  return out;
}

// Line segments gathered per colour and drawn as one poly-line call each.
class TLineSets {
public:
  // Each segment adds two points and a count of 2, so a colour's point list is always twice as
  // long as its count list. PolyPolyline depends on that match.
  void Add(TColor Colour, TPoint A, TPoint B) {
    auto& set = FSets[Colour];
    set.first.push_back(A);
    set.first.push_back(B);
    set.second.push_back(2);
  }
  void Draw(TCanvas* C, int Width) {
    for (auto& [colour, set] : FSets) {
      LOGBRUSH lb;
      lb.lbColor = ColorToRGB(colour);
      // Wider lines keep square ends, so they meet the cells exactly.
      HPEN pen = Width > 1 ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID, Width, lb) : CreatePen(PS_SOLID, 1, lb.lbColor);
      HGDIOBJ old = SelectObject(C->Handle(), pen);
      PolyPolyline(C->Handle(), set.first.data(), set.second.data(), static_cast<int>(set.second.size()));
      // The old pen goes back first, because GDI does not delete a pen that is still selected into
      // a device context.
      SelectObject(C->Handle(), old);
      DeleteObject(pen);
    }
  }

private:
  std::map<TColor, std::pair<std::vector<TPoint>, std::vector<DWORD>>> FSets;
};

}  // namespace

// Paints lines first, then cells, then the empty space around them, and last the row's focus
// frame. Lines have to come before cells because cells may cover them: a hidden duplicate paints
// over the line above it, and a title band over the line at its right.
void TCustomDBGridEh::Paint() {
  // The pass is changing the geometry: a paint now would show half of it.
  if (FImpl->FLayingOut) return;
  TCanvas* c = Canvas();
  // Taken before the canvas is mirrored. From here on all rectangles are in the grid's
  // left-to-right coordinates, so the clip has to be turned into them as well.
  TRect clip = MirroredRect(c->ClipRect());
  bool mirrored = UseRightToLeftAlignment();
  if (mirrored) MirrorCanvas(true);
  // Undoes the mirroring on every way out, including an exception thrown by one of the
  // application's drawing handlers.
  struct TUnmirror {
    TCustomDBGridEh* G;
    bool On;
    ~TUnmirror() {
      if (On) G->MirrorCanvas(false);
    }
  } unmirror{this, mirrored};
  std::vector<TCellSpan> cols = VisibleCols(this), rows = VisibleRows(this);
  PaintLines(cols, rows, clip);
  PaintCells(cols, rows, clip);
  // Beyond the last column and below the last row.
  int right = cols.empty() ? 0 : cols.back().To + (FOptions.Contains(dgColLines) ? GridLineWidth() : 0);
  // With no visible rows this is 0, and the space below then begins at the top. Example: a last
  // row ending at 200 with a 1-pixel line gives 201, so the line itself is not erased.
  int bottom = rows.empty() ? 0 : rows.back().To + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
  // The right strip takes the full height and the bottom strip stops at its left edge, so the two
  // do not overlap. With no visible columns the right strip is the whole client area.
  FillWith(c, TRect{right, 0, ClientWidth(), ClientHeight()}, Color());
  FillWith(c, TRect{0, bottom, right, ClientHeight()}, Color());
  if (CanDrawRowFocus() && (!FImpl->FStyle || FImpl->FStyle->DrawFocusFrame())) {
    TGridRect sel = TCustomGrid::Selection();
    // The frame runs from the first scrolled column in view to the last column. When the last
    // column is out of view its rectangle is empty, and the right end of the visible cells is used
    // instead.
    TRect a = CellRect(std::max(FixedCols(), LeftCol()), sel.Top), b = CellRect(ColCount() - 1, sel.Bottom);
    if (!IsRectEmpty(a)) {
      TRect r{a.Left, a.Top, IsRectEmpty(b) ? right : b.Right, IsRectEmpty(b) ? a.Bottom : b.Bottom};
      // The focus rectangle is an XOR drawing that depends on the device's colours, so plain
      // window colours replace whatever the last cell left behind.
      c->Font()->SetColor(clWindowText);
      c->Brush()->SetColor(clWindow);
      DrawFocusRect(c->Handle(), r);
    }
  }
}

// Draws the lines between cells and the line above the footers. Segments are collected by colour
// and sent out together at the end. Each line option turned off gives its direction a width of 0
// and no segments.
void TCustomDBGridEh::PaintLines(const std::vector<TCellSpan>& Cols, const std::vector<TCellSpan>& Rows,
                                 const TRect& Clip) {
  int w = GridLineWidth();
  int colLine = FOptions.Contains(dgColLines) ? w : 0, rowLine = FOptions.Contains(dgRowLines) ? w : 0;
  if ((colLine == 0 && rowLine == 0) || Cols.empty() || Rows.empty()) return;
  TColor fixedLine = FImpl->FFlat || TitlesThemed() ? clBtnShadow : clBlack;
  // Silver lines would vanish on a silver grid, so grey takes their place there.
  TColor dataLine = Color() == clSilver ? clGray : clSilver;
  // Without footers this equals RowCount, so no row index passes the footer tests below.
  int footerFrom = FFooterRowCount > 0 ? RowCount() - FFooterRowCount : RowCount();
  bool footerFixed = FOptionsEh.Contains(dghFooter3D) || FImpl->FFooterColor == clBtnFace;
  auto colColour = [&](int k, int r) {
    bool fixedRow = r < FixedRows();
    if (fixedRow) return fixedLine;
    if (r >= footerFrom) return footerFixed ? fixedLine : dataLine;
    if (k < IndicatorOffset()) return fixedLine;
    return dataLine;
  };
  // Frozen cells under dghFrozen3D have frames instead of lines.
  auto lineless = [&](int k, int r) {
    return FOptionsEh.Contains(dghFrozen3D) && k >= IndicatorOffset() && k < FixedCols() && r >= FixedRows() &&
           r < footerFrom;
  };
  TLineSets lines;
  int right = Cols.back().To + colLine;
  // Lines lie in the middle of their width, right of each column and below each row.
  // Only the cells whose lines can reach the clip: a repaint of one row or of the footers
  // leaves every other segment outside it, where the device would drop its pixels anyway.
  // The margin covers the pen's width and its square ends.
  const int margin = 2 * w + 2;
  // Tests overlap with the clip, widened by the margin. With a line width of 1 the margin is 4, so
  // for a clip from 100 to 120 a row ending at 97 is still taken (101 > 100) and one ending at 96
  // is not.
  auto reaches = [&](int From, int To, int Lo, int Hi) { return To + margin > Lo && From - margin < Hi; };
  std::vector<const TCellSpan*> cols, rows;
  for (const TCellSpan& col : Cols)
    if (reaches(col.From, col.To + colLine, Clip.Left, Clip.Right)) cols.push_back(&col);
  for (const TCellSpan& row : Rows)
    if (reaches(row.From, row.To + rowLine, Clip.Top, Clip.Bottom)) rows.push_back(&row);
  if (colLine > 0)
    for (const TCellSpan* col : cols) {
      // Width 1 gives x = To, and width 3 gives To + 1, the middle of its three pixels. Each
      // segment runs on for the height of the row line, so the corner between cells is covered
      // too.
      int x = col->To + colLine / 2;
      for (const TCellSpan* row : rows)
        if (!lineless(col->Index, row->Index))
          lines.Add(colColour(col->Index, row->Index), {x, row->From}, {x, row->To + rowLine});
    }
  if (rowLine > 0)
    for (const TCellSpan* row : rows) {
      int y = row->To + rowLine / 2;
      for (const TCellSpan* col : cols)
        if (!lineless(col->Index, row->Index))
          lines.Add(colColour(col->Index, row->Index), {col->From, y}, {col->To + colLine, y});
    }
  if (FFooterRowCount > 0 && rowLine > 0) {
    // Across the top of the footer area, from the frozen columns on.
    for (const TCellSpan& row : Rows)
      if (row.Index == footerFrom) {
        // The middle of the line that belongs to the row above: with a width of 1 this is the
        // pixel just above the first footer row.
        int y = row.From - rowLine + rowLine / 2;
        int from = IndicatorOffset() < ColCount() ? CellRect(IndicatorOffset(), row.Index).Left : 0;
        lines.Add(fixedLine, {from, y}, {right, y});
      }
  }
  lines.Draw(Canvas(), w);
}

// Draws each visible cell that the clip touches and works out its state: fixed, focused or
// selected. A fixed cell is never given gdSelected here.
void TCustomDBGridEh::PaintCells(const std::vector<TCellSpan>& Cols, const std::vector<TCellSpan>& Rows,
                                 const TRect& clip) {
  TGridRect sel = TCustomGrid::Selection();
  bool active = IsActiveControl();
  bool editorOpen = InplaceEditor() && InplaceEditor()->Visible();
  for (const TCellSpan& row : Rows)
    for (const TCellSpan& col : Cols) {
      TRect r{col.From, row.From, col.To, row.To};
      TRect grown = r, hit;
      // One pixel more on each side, so that a clip covering only the line beside a cell still
      // repaints the cell, which may have drawn over that line.
      InflateRect(grown, 1, 1);
      if (!IntersectRect(hit, grown, clip)) continue;
      int k = col.Index, rr = row.Index;
      // The open editor occupies this cell, so nothing is drawn beneath it.
      if (editorOpen && k == Col() && rr == Row()) continue;
      TGridDrawState state;
      bool fixed = k < FixedCols() || rr < FixedRows();
      if (fixed) state.Include(gdFixed);
      if (active && k == Col() && rr == Row()) state.Include(gdFocused);
      if (!fixed && k >= sel.Left && k <= sel.Right && rr >= sel.Top && rr <= sel.Bottom) state.Include(gdSelected);
      DrawCell(k, rr, r, state);
    }
}

// Draws one cell by its area: indicator, title, filter row, data or footer, and plain background
// for what remains. The area's own method fills the inside and reports whether it was highlighted;
// the frame and any title bands are added afterwards from that answer.
void TCustomDBGridEh::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (IsRectEmpty(ARect)) return;
  TCanvas* c = Canvas();
  if (Loading()) {
    FillWith(c, ARect, Color());
    return;
  }
  FImpl->FCellParams->SetCol(ACol);
  FImpl->FCellParams->SetRow(ARow);
  int dataCol = 0, dataRow = 0;
  // Also fills in dataCol and dataRow. The result holds the column area in its low byte and the
  // row area in the bits above.
  int type = GetCellType(ACol, ARow, dataCol, dataRow);
  int colArea = type & 0xFF, rowArea = type >> 8;
  bool is3D = CellDrawn3D(ACol, ARow, AState);
  TRect r = ARect;
  // Leaves one pixel on each side for the frame, which is drawn later on the full ARect.
  if (is3D) InflateRect(r, -1, -1);
  bool highlighted = false;
  // A 3-D fixed cell under themed titles gets the theme's part instead of fill and frame.
  const bool themed = is3D && rowArea != raData && TitlesThemed();
  // These three fields tell FillFixedCell how to behave for this cell. FThemedCell is the full
  // cell, not the shrunken r, because the theme's part covers the frame's pixels as well.
  FImpl->FInThemedCell = themed;
  FImpl->FThemedCellDrawn = false;
  FImpl->FThemedCell = ARect;
  // Cleared on every way out, so a fill made outside a themed cell is a plain one.
  TScopeExit themedDone([this] { FImpl->FInThemedCell = false; });
  if (colArea == caIndicator) {
    highlighted = DrawIndicatorCell(ARow, dataRow, r, type);
  } else if (rowArea == raTitle) {
    highlighted = DrawTitleCell(dataCol, r, AState, is3D);
  } else if (rowArea == raFilter && colArea == caData && FilterCellShown(dataCol)) {
    highlighted = DrawFilterRowCell(ACol, ARow, dataCol, r, type);
  } else if (rowArea == raFilter) {
    // A filter-row cell that shows no filter looks like a title: title font, fixed colour and the
    // same selection highlight. The range test matters because TitleInSelection looks the column
    // up by index.
    TColor back = FixedColor();
    c->Font()->Assign(FImpl->FTitleFont.get());
    bool inSelection = dataCol >= 0 && dataCol < FColumns->Count() && TitleInSelection(dataCol);
    highlighted = GetFixedCellColors(ACol, ARow, c->Font(), back, inSelection, type);
    FillFixedCell(r, back, highlighted);
  } else if (rowArea == raData && FDataLink->Active() && dataRow < RowRecordCount()) {
    DrawDataCell(ACol, dataCol, dataRow, r, AState, is3D);
  } else if (rowArea == raFooter) {
    // The row number is lowered by one to give the footer's own index. DrawFooterCell treats a
    // negative result as an empty cell.
    highlighted = DrawFooterCell(dataCol, dataRow - 1, r, AState, is3D);
  } else {
    if (themed) FillFixedCell(r, Color(), false);
    else FillWith(c, r, Color());
  }
  bool pressed = rowArea == raTitle && colArea == caData && TitlePressed(dataCol);
  if (is3D && !themed) {
    // The flat frame draws its bottom and right lines with the current brush, so the colour has to
    // be set before DrawCellFrame.
    c->Brush()->SetColor(rowArea == raData ? Color() : FixedColor());
    DrawCellFrame(ARect, true, true, highlighted, pressed);
  }
  // The leaf's caption is already drawn in the lower part of the cell; the bands of its parent
  // nodes go above it, over the fill and the frame.
  if (rowArea == raTitle && colArea == caData && FImpl->FUseMultiTitle)
    if (THeadTreeNode* leaf = LeafOf(dataCol)) DrawTitleBands(leaf, ARect, highlighted);
}

// Draws the edge of a cell or band, sunken when highlighted or pressed. In flat mode the plain
// lines use the canvas brush, whose colour the caller must set.
void TCustomDBGridEh::DrawCellFrame(const TRect& R, bool RightFlag, bool LeftFlag, bool Highlighted, bool Pressed) {
  if (CanvasMirrored()) {
    // Drawn unmirrored on the device: each flag's side now lies on the other side.
    TUnmirroredCell cell(this, R);
    DrawCellFrame(cell.Device, LeftFlag, RightFlag, Highlighted, Pressed);
    return;
  }
  HDC dc = Canvas()->Handle();
  UINT edge = Highlighted || Pressed ? BDR_SUNKENINNER : BDR_RAISEDINNER;
  TRect r = R;
  if (!FImpl->FFlat) {
    DrawEdge(dc, r, edge, BF_TOP | BF_BOTTOM | (LeftFlag ? UINT(BF_LEFT) : 0u) | (RightFlag ? UINT(BF_RIGHT) : 0u));
    return;
  }
  // Flat: an edge at the top (and left), plain lines in the brush colour at the bottom (and right).
  DrawEdge(dc, r, edge, BF_TOP | (LeftFlag ? UINT(BF_LEFT) : 0u));
  Canvas()->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom});
  if (RightFlag) Canvas()->FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom});
}

// A 3-D cell has already been shrunk by one pixel, so 1 + 1 puts its text 2 pixels from the cell's
// edge, the same as in a plain cell.
int TCustomDBGridEh::TextInset(bool Is3D) const { return Is3D ? 1 : 2; }

// The theme's part is used only when the titles are 3-D, not flat, and bordered by both kinds of
// line. PaintLines asks the same question when it picks the colour of the fixed lines.
bool TCustomDBGridEh::TitlesThemed() const {
  return !FImpl->FFlat && IsThemeActive() && FOptionsEh.Contains(dghFixed3D) && FOptions.Contains(dgColLines) &&
         FOptions.Contains(dgRowLines);
}

// Fills part of a fixed cell, or draws the theme's part when DrawCell has announced a themed cell.
// Title code may call it several times for one cell, strip by strip.
void TCustomDBGridEh::FillFixedCell(const TRect& R, TColor Back, bool Down) {
  if (!FImpl->FInThemedCell) {
    FillWith(Canvas(), R, Back);
    return;
  }
  // The theme's part covers the whole cell whatever R is, so only the first call draws it; a
  // second would wipe out what was drawn since. Down therefore counts only in the first call,
  // which should also be the one whose R spans the cell, as it is the area filled if no theme
  // opens.
  if (FImpl->FThemedCellDrawn) return;
  FImpl->FThemedCellDrawn = true;
  HTHEME theme = OpenThemeData(0, "ToolBar");
  if (!theme) {
    FillWith(Canvas(), R, Back);
    return;
  }
  // The tool-bar split button, 2 pixels past the cell on every side, clipped to the cell.
  const TRect cell = FImpl->FThemedCell;
  TRect part = cell;
  // A cell from 100 to 180 gets a part from 98 to 182; the clip then cuts off the part's outer
  // border, so neighbouring cells show no double edge.
  InflateRect(part, 2, 2);
  DrawThemeBackground(theme, Canvas()->Handle(), 3, Down ? 3 : 2, part, &cell);
  CloseThemeData(theme);
}

// ---------------------------------------------------------------- indicator

bool TCustomDBGridEh::DrawIndicatorCell(int ARow, int DataRow, TRect R, int CellType) {
  TCanvas* c = Canvas();
  int rowArea = CellType >> 8;
  TColor back = rowArea == raFiller && !FOptionsEh.Contains(dghFrozen3D) ? Color() : FixedColor();
  c->Font()->Assign(Font());
  bool dataRow = rowArea == raData && FDataLink->Active() && DataSet() && DataRow < RowRecordCount();
  if (!dataRow) {
    FillFixedCell(R, back, false);
    return false;
  }
  // Asked before the scope opens, because the scope makes DataRow the active record.
  bool current = RowShowsCurrentRecord(DataRow);
  // CurrentRowSelected looks at the active record, so this row's record has to be made active for
  // the test.
  TRowRecordScopeEh scope(this, DataRow);
  bool selected = FSelection->SelectionKind() == gstAll ||
                  (FOptions.Contains(dgMultiSelect) && FBookmarks->CurrentRowSelected());
  bool highlighted = GetFixedCellColors(0, ARow, c->Font(), back, selected, CellType);
  FillFixedCell(R, back, highlighted);
  int image = -1;
  // A row that is selected but not current enters here and still ends with -1 in every state: its
  // colours alone show the selection.
  if (current || selected) {
    switch (DataSet()->State()) {
      case dsBrowse:
        if (current) image = selected ? 5 : FImpl->FIncSearchActive ? 6 : 0;
        break;
      case dsEdit: image = current ? 1 : -1; break;
      case dsInsert: image = current ? 2 : -1; break;
      default: image = current ? 0 : -1; break;
    }
  }
  if (image >= 0) {
    TImageList* list = GridIndicatorImages();
    // Placed against the right edge with a 2-pixel gap and centred vertically. With the 6 by 11
    // pictures and R.Right at 12, x is 4; a height of 17 puts the picture 3 pixels down.
    int x = R.Right - TextInset(false) - list->Width();
    int y = R.Top + (R.Height() - list->Height()) / 2;
    list->Draw(c, x, y, image, true);
  }
  return highlighted;
}

// ---------------------------------------------------------------- titles

bool TCustomDBGridEh::DrawTitleCell(int DataCol, TRect R, TGridDrawState, bool Is3D) {
  TCanvas* c = Canvas();
  // A column index outside the list gets a plain fixed fill with no text.
  if (DataCol < 0 || DataCol >= FColumns->Count()) {
    FillFixedCell(R, FixedColor(), false);
    return false;
  }
  TColumnEh* col = FColumns->Items(DataCol);
  TColumnTitleEh* title = col->Title();
  c->Font()->Assign(title->Font());
  TColor back = title->Color();
  bool pressed = TitlePressed(DataCol);
  const bool themed = FImpl->FInThemedCell;
  THeadTreeNode* leaf = FImpl->FUseMultiTitle ? LeafOf(DataCol) : nullptr;
  String caption = leaf ? leaf->NodeText : title->Caption();
  TRect text = R;
  // Under multi-level titles the text keeps only the leaf's share at the bottom of the cell.
  // Example: R.Bottom 60, NodeHeight 20 and no 3-D give 43. The max keeps a tall leaf from
  // reaching above the cell.
  if (leaf) text.Top = std::max(R.Top, R.Bottom - leaf->NodeHeight + (Is3D ? 1 : 3));
  int imageWidth = 0;
  bool image = FImpl->FTitleImages && title->ImageIndex() != -1;
  if (image) {
    // A title image replaces the caption rather than standing beside it.
    caption.clear();
    imageWidth = FImpl->FTitleImages->Width();
  }
  TSortMarkerEh marker = title->SortMarker();
  // The handler may change the marker, which decides the layout below. It is called again further
  // down, so it should give the same answers both times.
  if (col->Field() && OnGetBtnParams) OnGetBtnParams(this, col, c->Font(), back, marker, pressed);
  // A held title moves its content down and right: 2 pixels in a tall title, else 1.
  bool tall = leaf || FImpl->FTitleHeight > 0 || FImpl->FTitleLines > 0;
  int shift = pressed ? (tall ? 2 : 1) : 0;
  // The sort index is shown only when more than one column is sorted; with a single one there is
  // no order to tell.
  bool showMarker = marker != smNoneEh, showIndex = showMarker && FSortMarkedColumns->Count() > 1;
  String index = showIndex ? IntToStr(title->SortIndex()) : String();
  int indexWidth = 0;
  if (showIndex) {
    c->Font()->Assign(SortIndexFont());
    indexWidth = c->TextWidth(index);
    c->Font()->Assign(title->Font());
  }
  // An image has to fit in full, whereas text may be cut off and fails only at a negative width.
  auto tooNarrow = [&] { return image ? text.Width() < imageWidth : text.Width() < 0; };
  if (showMarker) {
    // Example without an image: a cell from 80 to 92 leaves text.Right at 76, a width of -4, so
    // the marker is dropped. With an index 6 pixels wide text.Right becomes 84, which leaves 4
    // pixels, so the index stays.
    text.Right = R.Right - 16;
    if (tooNarrow()) {
      // No room for the marker: the index alone, and then nothing.
      showMarker = false;
      text.Right += 14 - indexWidth;
      if (tooNarrow()) {
        showIndex = false;
        text.Right = R.Right;
      }
    }
  }
  // Measuring the index replaced the canvas font, and with it any change the first call made. This
  // call restores the font; its colour and marker go into throwaway variables because the first
  // answers are already in use.
  if (col->Field() && OnGetBtnParams) {
    c->Font()->Assign(title->Font());
    TColor ignored = back;
    TSortMarkerEh m2 = marker;
    OnGetBtnParams(this, col, c->Font(), ignored, m2, pressed);
  }
  int type = CellArea(caData, raTitle);
  bool highlighted = GetFixedCellColors(DataToRawColumn(DataCol), 0, c->Font(), back, TitleInSelection(DataCol), type);
  // For a themed cell this must come before the other fills: it spans all of R and carries the
  // pressed or highlighted look, and the later calls then do nothing.
  if (themed) FillFixedCell(R, back, highlighted || pressed);
  // The strip kept for the marker and index lies outside the text rectangle, so the text's own
  // fill does not reach it.
  if (text.Right < R.Right) FillFixedCell(TRect{std::max(R.Left, text.Right), R.Top, R.Right, R.Bottom}, back, false);
  if (text.Top > R.Top) FillFixedCell(TRect{R.Left, R.Top, R.Right, text.Top}, back, false);
  c->Brush()->SetColor(back);
  int inset = TextInset(Is3D);
  int dx = inset, dy = FImpl->FFlat ? inset - 1 : inset;
  // In a tall title the text rectangle itself moves, and the strips it leaves at the left and top
  // are filled. Otherwise the rectangle stays and only the text offsets grow, so its fill still
  // covers everything.
  if (tall && shift > 0) {
    FillFixedCell(TRect{text.Left, text.Top, text.Left + shift, text.Bottom}, back, false);
    FillFixedCell(TRect{text.Left, text.Top, text.Right, std::min(text.Bottom, text.Top + shift)}, back, false);
    text.Left += shift;
    text.Top += shift;
    c->Brush()->SetColor(back);
  } else {
    dx += shift;
    dy += shift;
  }
  TAlignment align = leaf ? taCenter : title->Alignment();
  TTextLayout layout = tall ? tlCenter : tlTop;
  // The text is opaque unless the theme's part lies under it.
  if (title->Orientation() == tohVertical)
    DrawCellTextRotated(c, text, !themed, dx, dy, caption, align, leaf ? tlCenter : tlBottom, title->EndEllipsis(), false);
  else
    WriteCellText(col, text, !themed, dx, dy, caption, align, layout, tall, title->EndEllipsis(), 0, 0);
  if (image) {
    TRect area = text;
    // In a tall title the rectangle has already been moved down by shift, so moving it again would
    // count the shift twice.
    if (!tall) OffsetRect(area, 0, shift);
    DrawImageInRect(FImpl->FTitleImages, c, area, title->ImageIndex(),
                    align == taCenter         ? 0
                    : align == taRightJustify ? -dx
                                              : dx,
                    align);
  }
  if (showMarker) {
    TImageList* markers = GridSortMarkerImages();
    // With R.Right at 100, an index 6 pixels wide, a 10-pixel marker and no shift, the marker
    // starts at 82 and ends at 92, just left of the index, which starts at 93.
    int x = R.Right - 2 - indexWidth - markers->Width() + shift;
    int y = R.Top + (R.Height() - markers->Height()) / 2 + shift;
    markers->Draw(c, x, y, marker == smDownEh ? 0 : 1, true);
  }
  if (showIndex) {
    c->Font()->Assign(SortIndexFont());
    c->Font()->SetColor(highlighted ? clWhite : clWindowText);
    // The index is written without a background, over the strip already filled. The brush goes
    // back to solid afterwards for later drawing.
    c->Brush()->SetStyle(bsClear);
    c->TextOut(R.Right - 1 - indexWidth + shift, R.Top + (R.Height() - c->TextHeight(index)) / 2 + shift, index);
    c->Brush()->SetStyle(bsSolid);
  }
  return highlighted;
}

// For a column selection DataCol must be a valid column index; the callers test the range first.
bool TCustomDBGridEh::TitleInSelection(int DataCol) const {
  TDBGridEhSelectionType kind = FSelection->SelectionKind();
  if (kind == gstAll) return true;
  if (kind != gstColumns) return false;
  return FSelection->ColumnSet()->IndexOf(FColumns->Items(DataCol)) >= 0;
}

// Draws the bands above one leaf title. A band may span several columns, and each cell paints only
// its own slice of it, from the leaf's parent upwards. The text is laid out for the whole band
// through the margins f and e, so the slices drawn by neighbouring cells join into one caption.
void TCustomDBGridEh::DrawTitleBands(THeadTreeNode* Leaf, const TRect& CellRect, bool Highlighted) {
  TCanvas* c = Canvas();
  bool is3D = FOptionsEh.Contains(dghFixed3D);
  bool colLines = FOptions.Contains(dgColLines), rowLines = FOptions.Contains(dgRowLines);
  c->Font()->Assign(FImpl->FTitleFont.get());
  TColor back = FixedColor();
  if (Highlighted) GetFixedCellColors(0, 0, c->Font(), back, true, CellArea(caData, raTitle));
  TRect below = CellRect;
  // The same split as text.Top in DrawTitleCell, so that the bands end where the leaf's caption
  // begins.
  below.Top = CellRect.Bottom - Leaf->NodeHeight + (is3D ? 1 : 3);
  int raw = Leaf->LeafColumn ? DataToRawColumn(Leaf->LeafColumn->Index()) : -1;
  // The next visible column is then not this column's neighbour in the band, so the slice must not
  // reach over the line towards it.
  bool lastFrozenBeforeHidden = FImpl->FFrozenCols > 0 && raw == FixedCols() - 1 && LeftCol() > FixedCols();
  // Stops below the root: the topmost node has no parent and gets no band.
  for (THeadTreeNode *n = Leaf, *g = Leaf->ParentNode; g && g->ParentNode; n = g, g = g->ParentNode) {
    TRect b;
    // Example: with below.Top at 43, row lines on and a band height of 18, the band runs from 25
    // to 42, and its line is drawn at 42.
    b.Bottom = below.Top - (rowLines ? 1 : 0);
    b.Top = below.Top - g->NodeHeight;
    int before = 0;
    // Sums the siblings left of the branch we came from, with their lines, to find where the band
    // starts. For a first sibling 50 wide with lines on, the second branch gets 51.
    for (THeadTreeNode* k = g->FirstChild; k != n; k = k->NextInRing) before += k->NodeWidth + (colLines ? 1 : 0);
    b.Left = below.Left - before;
    b.Right = b.Left + g->NodeWidth;
    TRect s{CellRect.Left, b.Top, CellRect.Right, b.Bottom};
    // How far the band reaches past this cell, as zero or negative numbers. Take a band from 149
    // to 270: the cell from 149 to 199 has f = 0 and e = -71, and the cell from 200 to 270 has f =
    // -51 and e = 0.
    int f = b.Left - CellRect.Left, e = CellRect.Right - b.Right;
    // The band covers the line at the cell's right, unless the scrolled columns it would
    // join are out of view.
    if (e != 0 && !lastFrozenBeforeHidden) {
      ++s.Right;
      ++e;
    }
    if (is3D) InflateRect(s, 0, -1);
    TRect t = s;
    c->Brush()->SetColor(back);
    // The band's caption area starts 2 pixels inside the band. The cell that holds the band's left
    // end fills that strip; any other cell corrects its margin instead, so -51 becomes -49. The
    // right end works the same way below.
    if (f == 0) {
      c->FillRect(TRect{t.Left, t.Top, t.Left + 2, t.Bottom});
      t.Left += 2;
    } else {
      f += 2;
    }
    if (e == 0) {
      c->FillRect(TRect{t.Right - 2, t.Top, t.Right, t.Bottom});
      t.Right -= 2;
    } else {
      e += 2;
    }
    TColumnEh* leafCol = Leaf->LeafColumn;
    WriteCellText(leafCol, t, true, 0, is3D ? 1 : 2, g->NodeText, taCenter, tlCenter, true,
                  leafCol && leafCol->Title()->EndEllipsis(), f, e);
    if (is3D) {
      // Takes back the vertical shrink so the frame lies around the slice. Its left and right
      // edges are drawn only where the band really ends, which keeps it open between cells.
      InflateRect(s, 0, 1);
      c->Brush()->SetColor(back);
      DrawCellFrame(s, e == 0, f == 0, Highlighted, false);
    }
    if (rowLines) {
      c->Pen()->SetColor(FImpl->FFlat ? clGray : clBlack);
      c->MoveTo(s.Left, s.Bottom);
      c->LineTo(s.Right, s.Bottom);
    }
    // The next level up is measured from this band, not from the leaf.
    below = b;
  }
}

// ---------------------------------------------------------------- data cells

TColor TCustomDBGridEh::RowColor(TColumnEh* Column) const {
  // A column with a colour of its own keeps it; only columns in the grid's colour take part in the
  // alternation.
  TColor back = Column->Color();
  if (back != Color()) return back;
  TDataSet* ds = DataSet();
  bool virtualRecords = FSumList->Active() && FSumList->VirtualRecords();
  // Without reliable record numbers the stripes could not be worked out, so the plain colour is
  // used.
  if (!ds || !(ds->IsSequenced() || virtualRecords)) return back;
  // Reads the active record's number, so the row's record scope must be open. Stripes follow the
  // record and not the screen row: record 1 is odd wherever it has scrolled to.
  int recNo = virtualRecords ? FSumList->CurrentRecordNumber() : ds->RecNo();
  return recNo % 2 == 1 ? OddRowColor() : EvenRowColor();
}

// Draws one data cell with its record made active. Colours build up in order: column or row
// colour, the grid's event, the column's event, then the selection highlight, so each can override
// the one before. The content goes between the tree indent and the buttons, and the handlers and
// overlays are given the full cell.
void TCustomDBGridEh::DrawDataCell(int ACol, int DataCol, int DataRow, TRect R, TGridDrawState State, bool Is3D) {
  TCanvas* c = Canvas();
  if (DataCol < 0 || DataCol >= FColumns->Count()) {
    FillWith(c, R, Color());
    return;
  }
  TRowRecordScopeEh scope(this, DataRow);
  TColumnEh* col = FColumns->Items(DataCol);
  c->Font()->Assign(col->Font());
  TColor back = RowColor(col);
  col->FillCellParams(FImpl->FCellParams.get());
  FImpl->FCellParams->SetCol(ACol);
  FImpl->FCellParams->SetRow(DataRow + TopDataOffset());
  FImpl->FCellParams->SetState(State);
  FImpl->FCellParams->SetFont(c->Font());
  FImpl->FCellParams->SetBackground(back);
  FireGetCellParams(col, c->Font(), back, State);
  // Hands the grid event's colour on to the column's event, which therefore sees it and has the
  // last word.
  FImpl->FCellParams->SetBackground(back);
  col->FireGetCellParams(false, FImpl->FCellParams.get());
  back = FImpl->FCellParams->Background();
  if (IsDataCellHighlighted(DataCol, DataRow, c->Font(), back, State)) State.Include(gdSelected);
  String text = FImpl->FCellParams->Text();
  int image = FImpl->FCellParams->ImageIndex();
  // The first row of the buffer always shows its text.
  bool duplicate = col->HideDuplicates() && DataRow > 0 && CellParamsText(col, DataRow - 1, State) == text;
  // The comparison uses the texts as shown, after the events have run for both rows. A duplicate
  // loses its text and image but still gets its background, buttons and handlers.
  if (duplicate) {
    text.clear();
    image = -1;
  }
  c->Brush()->SetColor(back);
  int inset = TextInset(Is3D);
  // Kept because R is narrowed to the content area below, while buttons, handlers and the focus
  // frame need the whole cell.
  TRect full = R;
  if (int indent = PaintTreeIndent(col, DataRow, R, State); indent > 0) R.Left = std::min(R.Right, R.Left + indent);
  std::vector<TCellButton> buttons = CellButtons(col);
  int buttonsWidth = 0;
  for (const TCellButton& b : buttons) buttonsWidth += b.Width;
  // Example: a cell from 100 to 180 with an indent of 16 and a 17-pixel button leaves 116 to 163
  // for the content. The max stops a narrow cell from getting a negative width.
  if (buttonsWidth > 0) R.Right = std::max(R.Left, R.Right - buttonsWidth);
  // Without default drawing the content is left to the handlers, but the tree indent, buttons and
  // required mark are still drawn.
  if (FDefaultDrawing) {
    switch (col->ColumnKind()) {
      case ckImage:
        FillWith(c, R, back);
        if (col->ImageList() && image >= 0) DrawImageCentered(c, R, col->ImageList(), false, image);
        break;
      case ckCheckbox: {
        FillWith(c, R, back);
        TRect box = PlaceCheckBoxInCell(R, taCenter);
        // Keeps the box's size and vertical place but centres it horizontally in what the indent
        // and buttons have left.
        box = Bounds(R.Left + (R.Width() - box.Width()) / 2, box.Top, box.Width(), box.Height());
        int state = FImpl->FCellParams->CheckboxState() == cbChecked  ? 1
                    : FImpl->FCellParams->CheckboxState() == cbGrayed ? 2
                                                                      : 0;
        DrawCheckFrame(c->Handle(), box, state, true, false, FImpl->FFlat, true);
        break;
      }
      default: {
        TRect t = R;
        if (col->ImageList() && col->ShowImageAndText()) {
          int strip = col->ImageList()->Width() + 4;
          TRect s{R.Left, R.Top, std::min(R.Right, R.Left + strip), R.Bottom};
          FillWith(c, s, back);
          if (image >= 0) DrawImageCentered(c, s, col->ImageList(), false, image);
          t.Left = s.Right + 1;
          c->Brush()->SetColor(back);
        }
        bool wrap = col->WordWrap() && FImpl->FWordWrapPossible;
        WriteCellText(col, t, true, inset, FImpl->FFlat ? inset - 1 : inset, text, FImpl->FCellParams->Alignment(),
                      col->Layout(), wrap, col->EndEllipsis(), 0, 0);
      }
    }
  }
  if (buttonsWidth > 0) DrawCellButtons(buttons, TRect{R.Right, full.Top, full.Right, full.Bottom}, full, back, Is3D);
  R = full;
  DrawRequiredMark(col, DataRow, R);
  if (OnDrawDataCell && !FColumns->IsCustomized()) OnDrawDataCell(this, R, col->Field(), State);
  if (OnDrawColumnCell) OnDrawColumnCell(this, R, DataCol, col, State);
  // Comes after the application's handlers, so the typed text stays visible on top of whatever
  // they draw.
  DrawIncSearchOverlay(col, R, State, inset);
  if (duplicate && FOptions.Contains(dgRowLines)) {
    // Duplicates read as one block: the line above is drawn over in the column's colour.
    int line = GridLineWidth(), top = full.Top - (Is3D ? 1 : 0);
    // The covering strip is line pixels high and ends at the cell's top. In a 3-D cell it is one
    // pixel wider on each side, because full was shrunk for the frame.
    FillWith(c, TRect{full.Left - (Is3D ? 1 : 0), top - line, full.Right + (Is3D ? 1 : 0), top}, col->Color());
  }
  bool focusedCell = State.Contains(gdFocused) && FDefaultDrawing && !Designing() &&
                     !FOptions.Contains(dgRowSelect) && FImpl->FUpdateLock == 0;
  if (focusedCell && (!FImpl->FStyle || FImpl->FStyle->DrawFocusFrame())) DrawFocusRect(c->Handle(), R);
}

// Works out the text another row shows in this column, running the same events as drawing does. It
// uses its own font and parameters because FCellParams and the canvas font still belong to the
// cell being drawn. The record scope is nested inside the caller's and covers only this call.
String TCustomDBGridEh::CellParamsText(TColumnEh* Column, int DataRow, TGridDrawState State) {
  TRowRecordScopeEh scope(this, DataRow);
  TColCellParamsEh params;
  TFont font;
  font.Assign(Column->Font());
  Column->FillCellParams(&params);
  params.SetCol(DataToRawColumn(Column->Index()));
  params.SetRow(DataRow + TopDataOffset());
  params.SetState(State);
  params.SetFont(&font);
  TColor back = RowColor(Column);
  FireGetCellParams(Column, &font, back, State);
  params.SetBackground(back);
  Column->FireGetCellParams(false, &params);
  return params.Text();
}

// Writes the typed search text over the matching start of the focused cell. The text must land
// exactly on the letters beneath it, so insets, alignment, layout and wrapping repeat those of the
// cell.
void TCustomDBGridEh::DrawIncSearchOverlay(TColumnEh* Column, const TRect& R, TGridDrawState State, int Inset) {
  // The focused cell is the current record's.
  if (!FImpl->FIncSearchActive || FImpl->FIncSearchText.empty()) return;
  bool showsSelection = Focused() || FOptions.Contains(dgAlwaysShowSelection);
  if (!State.Contains(gdFocused) || !showsSelection || Designing() || FImpl->FUpdateLock > 0) return;
  TCanvas* c = Canvas();
  int dy = FImpl->FFlat ? Inset - 1 : Inset;
  TRect r{R.Left + Inset, R.Top + dy, R.Right - Inset, R.Bottom - dy + (Inset > 0 ? 1 : 0)};
  c->Font()->Assign(Column->Font());
  c->Font()->SetColor(kIncSearchText);
  TAlignment align = Column->Alignment();
  // A right-to-left column writes unmirrored, its alignment swapped (as WriteCellText).
  std::optional<TUnmirroredCell> unmirrored;
  if (CanvasMirrored() && Column->IsRightToLeft()) {
    unmirrored.emplace(this, r);
    r = unmirrored->Device;
    align = align == taLeftJustify ? taRightJustify : align == taRightJustify ? taLeftJustify : align;
  }
  if (align != taLeftJustify) {
    // The rest of the cell text keeps its place: the typed text covers the matching start.
    String rest =
        Copy(FImpl->FCellParams->Text(), Length(FImpl->FIncSearchText) + 1, Length(FImpl->FCellParams->Text()));
    // Example: in a width of 100 with a typed part of 30 and a rest of 20, centred text starts at
    // 25. The typed part centred in the remaining 80 also starts at 25. Right-aligned, both start
    // at 50.
    r.Right -= c->TextWidth(rest);
  }
  UINT flags = DT_NOPREFIX | (align == taRightJustify ? DT_RIGHT : align == taCenter ? DT_CENTER : DT_LEFT);
  bool wrap = Column->WordWrap() && FImpl->FWordWrapPossible;
  // Windows applies vertical alignment only to single-line text, so wrapped text gets no layout
  // flag.
  if (wrap) flags |= DT_WORDBREAK;
  else flags |= DT_SINGLELINE | (Column->Layout() == tlCenter ? UINT(DT_VCENTER) : Column->Layout() == tlBottom ? UINT(DT_BOTTOM) : 0u);
  if (Column->UseRightToLeftReading()) flags |= DT_RTLREADING;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(kIncSearchBackground);
  DrawText(c->Handle(), FImpl->FIncSearchText, -1, &r, flags);
}

// Lists the buttons a cell always shows, from left to right: the column's own first, then its
// visible extra buttons. The Glyph pointers are borrowed from the column, so the list is meant for
// immediate use.
std::vector<TCustomDBGridEh::TCellButton> TCustomDBGridEh::CellButtons(TColumnEh* Column) const {
  std::vector<TCellButton> out;
  if (!Column->AlwaysShowEditButton()) return out;
  // Flat buttons are one pixel wider, to make room for the line PaintCellButton draws at their
  // left.
  int width = FImpl->FEditButtonWidth + (FImpl->FFlat ? 1 : 0);
  TColumnButtonStyleEh style = Column->ButtonStyle();
  // An automatic style becomes a drop-down for pick lists and lookups, and for key lists only when
  // the pick list has entries; otherwise there is no button.
  if (style == cbsAuto) {
    TColumnEhKind kind = Column->ColumnKind();
    bool list = kind == ckPickList || kind == ckLookup || (kind == ckKeyList && Column->PickList()->Count() > 0);
    style = list ? cbsDropDown : TColumnButtonStyleEh::cbsNone;
  }
  static const std::pair<TColumnButtonStyleEh, TButtonFaceStyle> kFaces[] = {
      {cbsDropDown, bfsDropDown}, {cbsEllipsis, bfsEllipsis}, {cbsUpDown, bfsUpDown}};
  for (auto& [s, face] : kFaces)
    if (style == s) out.push_back({face, width});
  for (int i = 0; i < Column->EditButtons()->Count(); ++i) {
    TEditButtonEh* b = Column->EditButtons()->Items(i);
    TButtonFaceStyle face;
    if (!b->Visible()) continue;
    // A style without a standard face is drawn from the button's own picture. A non-null pointer
    // in the entry is what tells PaintCellButton so.
    bool glyph = !EditButtonFaceStyle(b->Style(), face);
    out.push_back({face, b->Width() >= 1 ? b->Width() + (FImpl->FFlat ? 2 : 0) : width, glyph ? b : nullptr});
  }
  return out;
}

void TCustomDBGridEh::DrawCellButtons(const std::vector<TCellButton>& Buttons, const TRect& Area, const TRect& Cell,
                                      TColor Back, bool Is3D) {
  TCanvas* c = Canvas();
  int x = Area.Left;
  // A set height is limited to the cell, and 0 means the full height. In a 40-pixel cell, 17-pixel
  // buttons leave 23 pixels below them, which are filled at the end.
  int height = std::min(FImpl->FEditButtonHeight > 0 ? FImpl->FEditButtonHeight : Area.Height(), Area.Height());
  // A flat button in a framed cell keeps a strip of the cell left of it.
  if (FImpl->FFlat && Is3D && !Buttons.empty()) FillWith(c, TRect{x, Area.Top, x + 1, Area.Bottom}, Back);
  for (const TCellButton& b : Buttons) {
    TRect r{x, Area.Top, x + b.Width, Area.Top + height};
    if (Is3D) OffsetRect(r, 1, -1);
    PaintCellButton(b, r, Cell, Back);
    x += b.Width;
  }
  if (height < Area.Height()) FillWith(c, TRect{Area.Left, Area.Top + height, Area.Right, Area.Bottom}, Back);
}

// Draws one button, clipped to the cell. On a mirrored canvas it converts both rectangles and
// calls itself once with mirroring off, so that faces and glyphs are not drawn reversed.
void TCustomDBGridEh::PaintCellButton(const TCellButton& Button, TRect R, const TRect& Cell, TColor Back) {
  if (CanvasMirrored()) {
    TRect cell = MirroredRect(Cell);
    TUnmirroredCell unmirrored(this, R);
    PaintCellButton(Button, unmirrored.Device, cell, Back);
    return;
  }
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  TRect visible;
  IntersectRect(visible, R, Cell);
  TClipRectScopeEh clip(dc, visible);
  if (FImpl->FFlat) {
    // A line of the cell's colour between the content and the button.
    FillWith(c, TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, Back);
    ++R.Left;
  }
  if (!Button.Glyph) {
    PaintEditButtonFace(dc, R, Back, Button.Face, 0, FImpl->FFlat, false, FDataLink->Active(), 0);
    return;
  }
  TRect face = R;
  if (FImpl->FFlat) {
    FillWith(c, face, clBtnFace);
    HBRUSH frame = CreateSolidBrush(ColorToRGB(Back));
    FrameRect(dc, face, frame);
    DeleteObject(frame);
  } else {
    DrawEdge(dc, face, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  // The first of the glyph's pictures, centred and clipped to the face.
  TBitmap* glyph = Button.Glyph->Glyph();
  if (!glyph || glyph->Empty()) return;
  // The bitmap holds its pictures side by side: 48 pixels with 3 glyphs give 16 each. The max
  // guards against dividing by zero.
  int w = glyph->Width() / std::max(1, Button.Glyph->NumGlyphs()), h = glyph->Height();
  TRect inner = R;
  InflateRect(inner, -1, -1);
  int x = inner.Left + (inner.Width() - w) / 2, y = inner.Top + (inner.Height() - h) / 2;
  TRect shown;
  IntersectRect(shown, inner, TRect{x, y, x + w, y + h});
  // Limits the glyph to its first picture, the button's inside and the cell, all at once. The
  // whole bitmap is drawn below, so without this the neighbouring pictures would show.
  IntersectRect(shown, shown, visible);
  TClipRectScopeEh glyphClip(dc, shown);
  c->Draw(x, y, glyph);
}

// Switches mirroring off for the object's lifetime and gives the rectangle in device coordinates.
// Create it only while the canvas is mirrored, because the destructor switches mirroring on
// unconditionally.
TCustomDBGridEh::TUnmirroredCell::TUnmirroredCell(TCustomDBGridEh* G, const TRect& Logical)
    : Grid(G), Device(G->MirroredRect(Logical)) {
  Grid->MirrorCanvas(false);
}

TCustomDBGridEh::TUnmirroredCell::~TUnmirroredCell() { Grid->MirrorCanvas(true); }

// The common way to write cell, title and footer text. A right-to-left column on a mirrored canvas
// is written with mirroring off, so left and right alignment change places. Column may be null;
// the text is then written as given, without right-to-left reading.
void TCustomDBGridEh::WriteCellText(TColumnEh* Column, const TRect& R, bool Fill, int DX, int DY, const String& Text,
                                    TAlignment Alignment, TTextLayout Layout, bool MultiLine, bool EndEllipsis,
                                    int LeftMarg, int RightMarg) {
  bool reading = Column && Column->UseRightToLeftReading();
  if (CanvasMirrored() && Column && Column->IsRightToLeft()) {
    TUnmirroredCell cell(this, R);
    TAlignment swapped = Alignment == taLeftJustify    ? taRightJustify
                         : Alignment == taRightJustify ? taLeftJustify
                                                       : Alignment;
    // The two margins change places along with the alignment, since left and right are now those
    // of the device.
    DrawCellText(Canvas(), cell.Device, Fill, DX, DY, Text, swapped, Layout, MultiLine, EndEllipsis, RightMarg, LeftMarg,
                 reading);
    return;
  }
  DrawCellText(Canvas(), R, Fill, DX, DY, Text, Alignment, Layout, MultiLine, EndEllipsis, LeftMarg, RightMarg, reading);
}

void TCustomDBGridEh::DrawRequiredMark(TColumnEh* Column, int DataRow, const TRect& R) {
  TDataSet* ds = DataSet();
  if (!Column->HighlightRequired() || !ds || DataRow != FDataLink->ActiveRecord()) return;
  // The scope of the cell has made DataRow active; the current record is the saved one.
  bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
  TField* f = Column->Field();
  bool draw = editing && f && f->Required() && f->IsNull();
  // The handler receives the grid's own decision and may turn the mark on or off.
  if (Column->OnCheckDrawRequiredState) Column->OnCheckDrawRequiredState(this, FImpl->FCellParams->Text(), draw);
  if (!draw) return;
  TCanvas* c = Canvas();
  c->Pen()->SetColor(clRed);
  c->Pen()->SetStyle(psDot);
  c->Pen()->SetWidth(1);
  c->MoveTo(R.Left + 2, R.Bottom - 1);
  c->LineTo(R.Right - 3, R.Bottom - 1);
  // The style is put back because other code, such as the title bands, sets only the pen's colour
  // before drawing lines.
  c->Pen()->SetStyle(psSolid);
}

// Standard drawing for use from the application's handlers. It fills with the brush the canvas has
// now and reads the column's values for the active record, so a handler can change colours first
// and must call it while its cell is being drawn.
void TCustomDBGridEh::DrawColumnCellDefault(const TRect& Rect, int, TColumnEh* Column, TGridDrawState) {
  TCanvas* c = Canvas();
  TRect r = Rect;
  int inset = 2;
  if (FOptionsEh.Contains(dghFooter3D)) {
    InflateRect(r, -1, -1);
    inset = 1;
  }
  int dy = FImpl->FFlat ? inset - 1 : inset;
  switch (Column->ColumnKind()) {
    case ckImage: {
      c->FillRect(r);
      int image = Column->CellImageIndex();
      if (Column->ImageList() && image >= 0) DrawImageCentered(c, r, Column->ImageList(), false, image);
      break;
    }
    case ckCheckbox: {
      c->FillRect(r);
      TRect box = PlaceCheckBoxInCell(r, taCenter);
      box = Bounds(r.Left + (r.Width() - box.Width()) / 2, box.Top, box.Width(), box.Height());
      TCheckBoxState s = Column->CellCheckState();
      DrawCheckFrame(c->Handle(), box, s == cbChecked ? 1 : s == cbGrayed ? 2 : 0, true, false, FImpl->FFlat, true);
      break;
    }
    default:
      WriteCellText(Column, r, true, inset, dy, Column->CellText(), Column->Alignment(), Column->Layout(),
                    Column->WordWrap() && FImpl->FWordWrapPossible, Column->EndEllipsis(), 0, 0);
  }
}

// ---------------------------------------------------------------- footers

bool TCustomDBGridEh::DrawFooterCell(int DataCol, int FooterRow, TRect R, TGridDrawState State, bool Is3D) {
  TCanvas* c = Canvas();
  // A missing column or a negative footer row gives a blank cell in the footer colour, and no
  // handler is called.
  if (DataCol < 0 || DataCol >= FColumns->Count() || FooterRow < 0) {
    FillFixedCell(R, FImpl->FFooterColor, false);
    return false;
  }
  TColumnEh* col = FColumns->Items(DataCol);
  TColumnFooterEh* footer = col->FooterAt(FooterRow);
  c->Font()->Assign(footer->Font());
  TColor back = footer->Color();
  bool highlighted = false;
  const bool themed = FImpl->FInThemedCell;
  if (FDefaultDrawing) {
    TAlignment align = footer->Alignment();
    String text = GetFooterText(FooterRow, col);
    // The event may change the font, colour, alignment and text. It runs before the highlight
    // colours are chosen, so a selected column's footer still shows as selected.
    FireGetFooterParams(DataCol, FooterRow, col, c->Font(), back, align, State, text);
    bool inSelection = FSelection->SelectionKind() == gstAll || TitleInSelection(DataCol);
    highlighted = GetFixedCellColors(DataToRawColumn(DataCol), 0, c->Font(), back, inSelection,
                                     CellArea(caData, raFooter));
    c->Brush()->SetColor(back);
    int inset = TextInset(Is3D);
    // Under themed titles a footer of the button-face colour shows the theme's part.
    const bool transparent = themed && back == clBtnFace;
    // Drawn before the text, because the theme's part covers the whole cell.
    if (themed) FillFixedCell(R, back, highlighted);
    WriteCellText(col, R, !transparent, inset, FImpl->FFlat ? inset - 1 : inset, text, align, col->Layout(),
                  footer->WordWrap() && FImpl->FWordWrapPossible, footer->EndEllipsis(), 0, 0);
  }
  // Called with or without default drawing; without it, the handler is responsible for the cell's
  // whole content.
  if (OnDrawFooterCell) OnDrawFooterCell(this, DataCol, FooterRow, col, R, State);
  return highlighted;
}
