// The scrolling grid: geometry, current cell and selection, keys, mouse sizing and moving,
// scroll bars and timer, painting, and the in-place editor host.
#include "gui/Grids.h"

#include "core/ClassBuilder.h"
#include "core/SysUtils.h"
#include "gui/CtrlUtils_p.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>

namespace {

// Identifies the grid's timer in SetTimer, KillTimer and the WM_TIMER case of Dispatch, so all
// three must use the same value. WM_TIMER messages with another id go on to the base class.
constexpr UINT_PTR kScrollTimer = 1;
// How near a line a press starts sizing.
constexpr int kSizingSlack = 2;

}  // namespace

// ================================================================ the in-place editor

KELM_PUBLISH(TInplaceEdit) {}

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // Made by its grid; one made on its own (streaming, inspection) stays a plain edit.
  FGrid = dynamic_cast<TCustomGrid*>(AOwner);
  // The editor is laid over the cell, so it has no frame of its own and is no tab stop. It stays
  // hidden until Move places it.
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetBorderStyle(bsNone);
  SetTabStop(false);
  SetVisible(false);
}

// Loc comes in the grid's left-to-right layout and is mirrored here when needed. The editor takes
// the focus only from its grid: if the focus is elsewhere, showing the editor must not pull it
// away.
void TInplaceEdit::Move(const TRect& Loc) {
  TRect r = FGrid ? FGrid->MirroredRect(Loc) : Loc;
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  bool hadFocus = FGrid && FGrid->Focused();
  FShown = true;
  SetVisible(true);
  if (hadFocus && CanFocus()) SetFocus();
}

// The focus is read before the window is hidden and goes back to the grid, so that keys keep
// reaching it. FShown makes a repeated call do nothing.
void TInplaceEdit::Hide() {
  if (!FShown) return;
  bool hadFocus = Focused();
  FShown = false;
  SetVisible(false);
  if (hadFocus && FGrid && FGrid->CanFocus()) FGrid->SetFocus();
}

// Loads mask, length limit and text of the grid's current cell. While FLoading is set, Change does
// not pass the text back, so loading a cell does not count as an edit of it.
void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  TRestore loading(FLoading, true);
  int c = FGrid->Col(), r = FGrid->Row();
  SetEditMask(FGrid->GetEditMask(c, r));
  SetMaxLength(FGrid->GetEditLimit());
  SetText(FGrid->GetEditText(c, r));
  SetModified(false);
}

void TInplaceEdit::Change() {
  TCustomMaskEdit::Change();
  // Each change by the user goes to the grid at once, for the current cell. Leaving the editor
  // therefore needs no separate commit step.
  if (!FLoading && FGrid) FGrid->SetEditText(FGrid->Col(), FGrid->Row(), Text());
}

// Tells which keys move the grid rather than the caret. Left and Right stay in the text, as do
// Home and End without Ctrl. FGrid is used unchecked, so a caller must have tested it, as KeyDown
// does.
bool TInplaceEdit::ForwardsToGrid(Word Key, TShiftState Shift) const {
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE: return true;
    case VK_TAB: return FGrid->Options().Contains(goTabs) && !Shift.Contains(ssAlt);
    case VK_HOME:
    case VK_END: return Shift.Contains(ssCtrl);
    default: return false;
  }
}

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!FGrid) {
    TCustomMaskEdit::KeyDown(Key, Shift);
    return;
  }
  if (ForwardsToGrid(Key, Shift)) {
    FGrid->KeyDown(Key, Shift);
    // The grid has handled the key. Clearing it keeps the edit from acting on it as well.
    Key = 0;
    return;
  }
  // Delete arrives as a key and not as a character, so KeyPress does not see it and the permission
  // to modify is asked here.
  if (Key == VK_DELETE && !FGrid->CanEditModify()) Key = 0;
  if (Key) TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(Char& Key) {
  if (!FGrid) {
    TCustomMaskEdit::KeyPress(Key);
    return;
  }
  // Enter and Escape belong to the grid, which switches the editor on Enter.
  if (Key == 13 || Key == 27) {
    FGrid->KeyPress(Key);
    Key = 0;
    return;
  }
  if (!FGrid->CanEditAcceptKey(Key)) {
    Key = 0;
    MessageBeep(0);
    return;
  }
  // Printable characters, Backspace (8), Ctrl+V (22) and Ctrl+X (24) would alter the text and need
  // CanEditModify. Other control characters, such as Ctrl+C, pass without it.
  bool edits = Key >= 32 || Key == 8 || Key == 22 || Key == 24;
  if (edits && !FGrid->CanEditModify()) Key = 0;
  if (Key) TCustomMaskEdit::KeyPress(Key);
}

// Paste, cut and clear can also arrive as messages with no key press behind them, so they are
// checked here too. Arrow keys and characters are claimed from dialog navigation, Tab only with
// goTabs.
void TInplaceEdit::Dispatch(TMessage& Message) {
  if (FGrid) switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FGrid->Options().Contains(goTabs) ? DLGC_WANTTAB : 0);
      return;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
      if (!FGrid->CanEditModify()) return;
      break;
  }
  TCustomMaskEdit::Dispatch(Message);
}

// ================================================================ geometry

int TCustomGrid::TAxis::Extent(int i) const {
  // The space an index takes, its grid line included. With a line of 1, a size of -1 gives 0, so
  // the index vanishes together with its line, while a size of 0 still leaves the line visible.
  return std::max(0, (*Sizes)[i] + (i < Fixed ? FixedLine : Line));
}

// Gives -1 for an index out of range, scrolled away between Fixed and First, or starting beyond
// the client area. With Fixed 1, First 3 and extents of 65, index 0 starts at 0, index 3 at 65 and
// index 4 at 130, while 1 and 2 give -1. First must not be below Fixed.
int TCustomGrid::TAxis::Start(int i) const {
  int n = static_cast<int>(Sizes->size());
  if (i < 0 || i >= n || (i >= Fixed && i < First)) return -1;
  int pos = 0;
  for (int k = 0; k < std::min(i, Fixed); ++k) pos += Extent(k);
  for (int k = First; k < i; ++k) pos += Extent(k);
  return pos < ClientExtent ? pos : -1;
}

// The reverse of Start: walks the fixed indices, then those from First on, until one covers Pos. A
// grid line counts with the cell before it, and an index with no extent cannot be hit. Positions
// past the last index give -1.
int TCustomGrid::TAxis::At(int Pos) const {
  if (Pos < 0) return -1;
  int n = static_cast<int>(Sizes->size());
  int pos = 0;
  // Besides testing k, this moves pos on to the next index, so it must be called once for each
  // index, in order.
  auto hit = [&](int k) {
    int e = Extent(k);
    bool in = Pos >= pos && Pos < pos + e;
    pos += e;
    return in;
  };
  for (int k = 0; k < std::min(Fixed, n); ++k)
    if (hit(k)) return k;
  for (int k = First; k < n && pos < ClientExtent; ++k)
    if (hit(k)) return k;
  return -1;
}

// The last index that starts inside the client area, even if it is cut off there, or -1 when there
// is no room. Indices below it may still be scrolled away, so callers that loop up to it also
// check Start.
int TCustomGrid::TAxis::Last() const {
  int n = static_cast<int>(Sizes->size());
  int pos = 0, last = -1;
  for (int k = 0; k < std::min(Fixed, n); ++k) {
    if (pos >= ClientExtent) return last;
    last = k;
    pos += Extent(k);
  }
  for (int k = First; k < n && pos < ClientExtent; ++k) {
    last = k;
    pos += Extent(k);
  }
  return last;
}

// The furthest scroll position that still fills the view. It adds extents from the end until they
// no longer fit: with 320 pixels, 10 columns of 65 and one fixed, 255 remain, columns 9, 8 and 7
// use 195, column 6 would make 260, so the result is 7. If even the last index does not fit, that
// index is the answer.
int TCustomGrid::TAxis::MaxFirst() const {
  int n = static_cast<int>(Sizes->size());
  int fixed = 0;
  for (int k = 0; k < std::min(Fixed, n); ++k) fixed += Extent(k);
  int room = ClientExtent - fixed, first = n - 1;
  for (int used = 0; first >= Fixed; --first) {
    used += Extent(first);
    if (used > room) break;
  }
  return std::max(Fixed, std::min(n - 1, first + 1));
}

// An axis copies the scroll position, line widths and client size but points to the live sizes.
// Take a new one after changing FTopLeft, the options or the window size. Scrolling and fixed
// columns get their line widths from separate options.
TCustomGrid::TAxis TCustomGrid::ColAxis() const {
  int line = FOptions.Contains(goVertLine) ? FGridLineWidth : 0;
  int fixedLine = FOptions.Contains(goFixedVertLine) ? FGridLineWidth : 0;
  return {&FColWidths, FFixedCols, FTopLeft.X, line, fixedLine, ClientWidth()};
}

TCustomGrid::TAxis TCustomGrid::RowAxis() const {
  int line = FOptions.Contains(goHorzLine) ? FGridLineWidth : 0;
  int fixedLine = FOptions.Contains(goFixedHorzLine) ? FGridLineWidth : 0;
  return {&FRowHeights, FFixedRows, FTopLeft.Y, line, fixedLine, ClientHeight()};
}

// The cell without its grid lines, in left-to-right layout, and empty when the cell is not in
// view. The right and bottom edges are not cut to the client area. The sizes are indexed only
// after Start has accepted both indices.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
  TAxis h = ColAxis(), v = RowAxis();
  int x = h.Start(ACol), y = v.Start(ARow);
  if (x < 0 || y < 0) return TRect{0, 0, 0, 0};
  return TRect{x, y, x + std::max(0, FColWidths[ACol]), y + std::max(0, FRowHeights[ARow])};
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
  TGridCoord c{ColAxis().At(X), RowAxis().At(Y)};
  // A miss on one axis clears both coordinates, so a caller can test either one.
  if (c.X < 0 || c.Y < 0) return {-1, -1};
  return c;
}

int TCustomGrid::FixedWidth() const {
  TAxis h = ColAxis();
  int w = 0;
  for (int k = 0; k < std::min(FFixedCols, ColCount()); ++k) w += h.Extent(k);
  return w;
}

int TCustomGrid::FixedHeight() const {
  TAxis v = RowAxis();
  int w = 0;
  for (int k = 0; k < std::min(FFixedRows, RowCount()); ++k) w += v.Extent(k);
  return w;
}

// The right edge of the last column in view, limited to the client width. PaintCells fills what
// lies beyond it with the grid's own colour.
int TCustomGrid::GridWidth() const {
  TAxis h = ColAxis();
  int last = h.Last();
  return last < 0 ? 0 : std::min(ClientWidth(), h.Start(last) + h.Extent(last));
}

int TCustomGrid::GridHeight() const {
  TAxis v = RowAxis();
  int last = v.Last();
  return last < 0 ? 0 : std::min(ClientHeight(), v.Start(last) + v.Extent(last));
}

// Counts only scrolling columns that fit completely. The result can be 0 in a narrow window, which
// is why callers that use it as a page size raise it to 1.
int TCustomGrid::VisibleColCount() const {
  TAxis h = ColAxis();
  int n = 0, pos = FixedWidth();
  for (int k = FTopLeft.X; k < ColCount() && pos + h.Extent(k) <= ClientWidth(); ++k, ++n) pos += h.Extent(k);
  return std::max(n, 0);
}

int TCustomGrid::VisibleRowCount() const {
  TAxis v = RowAxis();
  int n = 0, pos = FixedHeight();
  for (int k = FTopLeft.Y; k < RowCount() && pos + v.Extent(k) <= ClientHeight(); ++k, ++n) pos += v.Extent(k);
  return std::max(n, 0);
}

// ================================================================ construction and sizes

KELM_PUBLISH(TCustomGrid) {}

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents});
  FColWidths.assign(5, FDefaultColWidth);
  FRowHeights.assign(5, FDefaultRowHeight);
  FBars = std::make_unique<TWindowScrollBars>(this);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() {
  // The timer belongs to the window, so it can be stopped only while the handle exists.
  if (HandleAllocated() && FScrollTimerMs) KillTimer(Handle(), kScrollTimer);
  DestroyEditor();
}

// The pointer is cleared before the delete, so that grid code reached while the editor goes away,
// such as IsActiveControl, finds no editor instead of a dying one.
void TCustomGrid::DestroyEditor() {
  TInplaceEdit* ed = FInplaceEdit;
  FInplaceEdit = nullptr;
  FInplaceEditCell = TGridCoord{-1, -1};
  delete ed;
}

// The border is part of the window's creation parameters, which is why SetBorderStyle has to
// recreate an existing window.
void TCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  ctrl_utils::AddBorderStyle(Params, FBorderStyle, Ctl3D());
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // UpdateScrollRange does nothing without a handle, so counts and sizes set earlier reach the
  // scroll bars here.
  UpdateScrollRange();
}

// At least one scrolling column must remain, so a count not above FFixedCols throws before
// anything changes. With 5 columns, one fixed and column 4 current, a count of 3 moves current
// cell and anchor to column 2. This happens directly, without SelectCell or CurrentChanged.
void TCustomGrid::SetColCount(int Value) {
  if (Value < 1) Value = 1;
  if (Value <= FFixedCols) throw EInvalidGridOperation(SFixedColTooBig);
  if (Value == ColCount()) return;
  FColWidths.resize(Value, FDefaultColWidth);
  // Tab stops only shrink here. Entries that do not exist count as true, so new columns need none.
  FTabStops.resize(std::min<size_t>(FTabStops.size(), Value));
  FCurrent.X = std::min(FCurrent.X, Value - 1);
  FAnchor.X = std::min(FAnchor.X, Value - 1);
  FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, Value - 1);
  SizeChanged();
}

void TCustomGrid::SetRowCount(int Value) {
  if (Value < 1) Value = 1;
  if (Value <= FFixedRows) throw EInvalidGridOperation(SFixedRowTooBig);
  if (Value == RowCount()) return;
  FRowHeights.resize(Value, FDefaultRowHeight);
  FCurrent.Y = std::min(FCurrent.Y, Value - 1);
  FAnchor.Y = std::min(FAnchor.Y, Value - 1);
  FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, Value - 1);
  SizeChanged();
}

// Current cell, anchor and scroll position are pushed out of the fixed area, which keeps all three
// at or above FFixedCols. Lowering the count leaves them where they are.
void TCustomGrid::SetFixedCols(int Value) {
  if (Value < 0) throw EInvalidGridOperation(SGridIndexError);
  if (Value >= ColCount()) throw EInvalidGridOperation(SFixedColTooBig);
  FFixedCols = Value;
  FTopLeft.X = std::max(FTopLeft.X, Value);
  FCurrent.X = std::max(FCurrent.X, Value);
  FAnchor.X = std::max(FAnchor.X, Value);
  SizeChanged();
}

void TCustomGrid::SetFixedRows(int Value) {
  if (Value < 0) throw EInvalidGridOperation(SGridIndexError);
  if (Value >= RowCount()) throw EInvalidGridOperation(SFixedRowTooBig);
  FFixedRows = Value;
  FTopLeft.Y = std::max(FTopLeft.Y, Value);
  FCurrent.Y = std::max(FCurrent.Y, Value);
  FAnchor.Y = std::max(FAnchor.Y, Value);
  SizeChanged();
}

// Replaces individually set widths too. There is no early return for an equal value, so setting
// the same default again resets all columns to it.
void TCustomGrid::SetDefaultColWidth(int Value) {
  FDefaultColWidth = Value;
  std::fill(FColWidths.begin(), FColWidths.end(), Value);
  ColWidthsChanged();
  SizeChanged();
}

void TCustomGrid::SetDefaultRowHeight(int Value) {
  FDefaultRowHeight = Value;
  std::fill(FRowHeights.begin(), FRowHeights.end(), Value);
  RowHeightsChanged();
  SizeChanged();
}

// Reading outside the range gives the default width, while SetColWidths throws for the same index.
int TCustomGrid::ColWidths(int Index) const {
  if (Index < 0 || Index >= ColCount()) return FDefaultColWidth;
  return FColWidths[Index];
}

void TCustomGrid::SetColWidths(int Index, int Value) {
  if (Index < 0 || Index >= ColCount()) throw EInvalidGridOperation(SGridIndexError);
  if (FColWidths[Index] == Value) return;
  FColWidths[Index] = Value;
  ColWidthsChanged();
  SizeChanged();
}

int TCustomGrid::RowHeights(int Index) const {
  if (Index < 0 || Index >= RowCount()) return FDefaultRowHeight;
  return FRowHeights[Index];
}

void TCustomGrid::SetRowHeights(int Index, int Value) {
  if (Index < 0 || Index >= RowCount()) throw EInvalidGridOperation(SGridIndexError);
  if (FRowHeights[Index] == Value) return;
  FRowHeights[Index] = Value;
  RowHeightsChanged();
  SizeChanged();
}

void TCustomGrid::SetGridLineWidth(int Value) {
  if (Value == FGridLineWidth) return;
  FGridLineWidth = std::max(0, Value);
  SizeChanged();
}

// The list holds entries only up to the highest index ever set, less those cut off by SetColCount.
// A column without an entry is a tab stop.
bool TCustomGrid::TabStops(int Index) const {
  return Index < 0 || Index >= static_cast<int>(FTabStops.size()) || FTabStops[Index];
}

void TCustomGrid::SetTabStops(int Index, bool Value) {
  if (Index < 0 || Index >= ColCount()) throw EInvalidGridOperation(SGridIndexError);
  if (static_cast<int>(FTabStops.size()) <= Index) FTabStops.resize(Index + 1, true);
  FTabStops[Index] = Value;
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  if (Value == FOptions) return;
  // Row selection and a permanent editor exclude each other, and row selection wins.
  if (Value.Contains(goRowSelect)) Value.Exclude(goAlwaysShowEditor);
  FOptions = Value;
  if (!FOptions.Contains(goEditing)) HideEditor();
  else if (FOptions.Contains(goAlwaysShowEditor)) FEditorMode = true;
  // The line options change the extent of cells, so scroll limits, bars and editor have to be
  // worked out again. This also brings up an editor that goAlwaysShowEditor has just switched on.
  SizeChanged();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  UpdateScrollRange();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  if (Value == FFixedColor) return;
  FFixedColor = Value;
  Invalidate();
}

// Call this after any change of counts, sizes, lines or client area. If the view has grown so that
// the furthest position drops from 7 to 5, a first column of 7 is pulled back to 5. The scroll
// position must be right before the bars and the editor are placed from it.
void TCustomGrid::SizeChanged() {
  if (FTopLeft.X > ColAxis().MaxFirst()) FTopLeft.X = ColAxis().MaxFirst();
  if (FTopLeft.Y > RowAxis().MaxFirst()) FTopLeft.Y = RowAxis().MaxFirst();
  UpdateScrollRange();
  Invalidate();
  UpdateEdit();
}

void TCustomGrid::Resize() {
  TCustomControl::Resize();
  SizeChanged();
}

// Only positive sizes are scaled, so columns and rows hidden with 0 or -1 stay as they are. From
// 96 to 120, a width of 64 becomes 80. A zero divisor is ignored.
void TCustomGrid::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  TCustomControl::ChangeScale(M, D);
  FDefaultColWidth = MulDiv(FDefaultColWidth, M, D);
  FDefaultRowHeight = MulDiv(FDefaultRowHeight, M, D);
  for (int& w : FColWidths)
    if (w > 0) w = MulDiv(w, M, D);
  for (int& h : FRowHeights)
    if (h > 0) h = MulDiv(h, M, D);
  ColWidthsChanged();
  RowHeightsChanged();
  SizeChanged();
}

// ================================================================ position and selection

TGridRect TCustomGrid::Selection() const {
  // The anchor may lie on either side of the current cell, so the corners are put in order. With
  // goRowSelect the columns of both are ignored and the range covers all scrolling columns.
  if (FOptions.Contains(goRowSelect))
    return {FFixedCols, std::min(FAnchor.Y, FCurrent.Y), ColCount() - 1, std::max(FAnchor.Y, FCurrent.Y)};
  return {std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y), std::max(FAnchor.X, FCurrent.X),
          std::max(FAnchor.Y, FCurrent.Y)};
}

void TCustomGrid::SetSelection(const TGridRect& Value) {
  // The top left corner becomes the anchor and the bottom right one the current cell, which is
  // then scrolled into view.
  FAnchor = {Value.Left, Value.Top};
  FCurrent = {Value.Right, Value.Bottom};
  ClampInView(FCurrent);
  Invalidate();
  UpdateEdit();
}

void TCustomGrid::SetCol(int Value) {
  if (Value != FCurrent.X) FocusCell(Value, FCurrent.Y, true);
}

void TCustomGrid::SetRow(int Value) {
  if (Value != FCurrent.Y) FocusCell(FCurrent.X, Value, true);
}

void TCustomGrid::SetLeftCol(int Value) { MoveTopLeft(Value, FTopLeft.Y); }
void TCustomGrid::SetTopRow(int Value) { MoveTopLeft(FTopLeft.X, Value); }

// Pulls the target into the scrolling cells first, so a column or row out of range goes to the
// nearest cell, where MoveCurrent would throw.
void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
  ACol = std::clamp(ACol, FFixedCols, ColCount() - 1);
  ARow = std::clamp(ARow, FFixedRows, RowCount() - 1);
  MoveCurrent(ACol, ARow, MoveAnchor, true);
}

void TCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation(SGridIndexError);
  // SelectCell can refuse the move. Nothing has changed by then, so current cell, anchor and view
  // all stay.
  if (!SelectCell(ACol, ARow)) return;
  MoveColRow(ACol, ARow, MoveAnchor, Show);
}

// Makes the move that MoveCurrent has checked. The old selection must be taken before FCurrent and
// FAnchor change, because both the cells that lose the highlight and those that gain it are
// repainted.
void TCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show) {
  TGridCoord old = FCurrent;
  TGridRect oldSelection = Selection();
  FCurrent = {ACol, ARow};
  // Without goRangeSelect the anchor follows every move, which keeps the selection to one cell, or
  // one row with goRowSelect.
  if (MoveAnchor || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
  // When the anchor is to move, an unchanged current cell still goes on: with anchor (1,1) and
  // current cell (3,4), a click on (3,4) shrinks the selection to it and needs a repaint.
  // CurrentChanged is not called in that case.
  if (FCurrent == old && !MoveAnchor) return;
  if (Show) ClampInView(FCurrent);
  // The cells that were selected or current, and those that are now.
  InvalidateGridRect(oldSelection);
  InvalidateGridRect(Selection());
  if (FCurrent == old) return;
  UpdateEdit();
  CurrentChanged(old.X, old.Y);
}

// Scrolls as little as possible. With 320 pixels, 10 columns of 65, one fixed and First 1, column
// 6 ends at 325 for First 3 and at 260 for First 4, so 4 is taken.
void TCustomGrid::ClampInView(TGridCoord Coord) {
  int left = FTopLeft.X, top = FTopLeft.Y;
  auto fit = [](TAxis a, int i, int& first) {
    if (i < a.Fixed) return;
    // A cell before the view becomes the first one in it.
    if (i < first) {
      first = i;
      return;
    }
    int maxFirst = a.MaxFirst();
    // The axis is a copy, so trying out positions does not touch the grid. The search stops at the
    // cell itself, which covers cells larger than the view.
    for (a.First = first; a.First < std::min(i, maxFirst); ++a.First) {
      int s = a.Start(i);
      if (s >= 0 && s + a.Extent(i) <= a.ClientExtent) break;
    }
    first = a.First;
  };
  fit(ColAxis(), Coord.X, left);
  fit(RowAxis(), Coord.Y, top);
  MoveTopLeft(left, top);
}

// Keys, scroll bars and ClampInView all scroll through here. Callers may pass positions out of
// range, since both are limited to what fills the view. An unchanged position ends the call
// without repaint or event.
void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
  ALeft = std::clamp(ALeft, FFixedCols, std::max(FFixedCols, ColAxis().MaxFirst()));
  ATop = std::clamp(ATop, FFixedRows, std::max(FFixedRows, RowAxis().MaxFirst()));
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  FTopLeft = {ALeft, ATop};
  UpdateScrollRange();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {
  // The editor has to follow its cell, or disappear with it, before the event handler runs.
  UpdateEdit();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// Positions count from the first scrolling column. With 10 columns, one fixed, 3 visible and First
// 4, the range is 0 to 8, the page 3 and the position 3. Windows lets the thumb go up to 8 - 3 + 1
// = 6, which is column 7. ScrollMessage adds the fixed count again.
void TCustomGrid::UpdateScrollRange() {
  if (!HandleAllocated()) return;
  bool horz = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  bool vert = FScrollBars == ssVertical || FScrollBars == ssBoth;
  FBars->SetAllowed(SB_HORZ, horz);
  // Horizontal only: the vertical bar belongs to the descendant, which sets it itself.
  if (!OwnsVertScrollBar()) FBars->SetAllowed(SB_VERT, vert);
  if (horz)
    FBars->SetInfo(SB_HORZ, 0, std::max(0, ColCount() - FFixedCols - 1), std::max(1, VisibleColCount()),
                   FTopLeft.X - FFixedCols);
  if (vert && !OwnsVertScrollBar())
    FBars->SetInfo(SB_VERT, 0, std::max(0, RowCount() - FFixedRows - 1), std::max(1, VisibleRowCount()),
                   FTopLeft.Y - FFixedRows);
}

// ================================================================ editor

bool TCustomGrid::IsActiveControl() const {
  // The focus in the editor counts as the grid's own, so the grid is still painted as focused
  // while a cell is edited.
  return Focused() || (FInplaceEdit && FInplaceEdit->Focused());
}

// FEditorMode is only the wish to edit. The editor appears if the options allow it, a window
// exists, the form is not being designed, and the grid has the focus or goAlwaysShowEditor is set.
bool TCustomGrid::CanEditShow() {
  bool editing = FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect);
  return editing && FEditorMode && HandleAllocated() && !ComponentState().Contains(csDesigning) &&
         (FOptions.Contains(goAlwaysShowEditor) || IsActiveControl());
}

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::SetEditorMode(bool Value) {
  if (Value) ShowEditor();
  else HideEditor();
}

void TCustomGrid::ShowEditor() {
  FEditorMode = true;
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
  FEditorMode = false;
  if (FInplaceEdit) FInplaceEdit->Hide();
}

// Reads the cell's text from the grid again. UpdateEdit alone would not do so for an editor
// already standing on the same cell.
void TCustomGrid::InvalidateEditor() {
  if (FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->UpdateContents();
  UpdateEdit();
}

// Brings the editor in line with the grid's state, and is called after anything that could move,
// show or hide it. The editor is made on first need and then kept. Hiding it here leaves
// FEditorMode set, so it returns when its cell scrolls back into view.
void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) {
    if (FInplaceEdit) FInplaceEdit->Hide();
    return;
  }
  TRect r = CellRect(FCurrent.X, FCurrent.Y);
  if (IsRectEmpty(r)) {
    if (FInplaceEdit) FInplaceEdit->Hide();
    return;
  }
  bool fresh = !FInplaceEdit;
  if (fresh) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->SetParent(this);
  }
  // The text is loaded only for a new, hidden or relocated editor. Resizing a column under a
  // visible one just moves it and does not reload the text.
  bool moved = fresh || !FInplaceEdit->Visible() || !(FInplaceEditCell == FCurrent);
  if (moved) FInplaceEdit->UpdateContents();
  FInplaceEditCell = FCurrent;
  FInplaceEdit->Move(r);
}

// ================================================================ sizing and moving

void TCustomGrid::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs) {
  // Sizing starts only from the fixed cells: columns from the fixed rows, rows from the fixed
  // columns. Where both could match, the column wins.
  State = gsNormal;
  Index = -1;
  auto probe = [&](TAxis a, int Pos, TGridState Kind) {
    int last = a.Last();
    // The loop does not stop at the first match, so the last one wins. If a column ends at 194
    // with a line of 1 and a zero-width column follows at 195, a press at 195 takes the hidden
    // one, which can so be dragged open.
    for (int i = 0; i <= last; ++i) {
      int s = a.Start(i);
      if (s < 0) continue;
      int edge = s + std::max(0, (*a.Sizes)[i]);
      if (Pos >= edge - kSizingSlack && Pos <= edge + a.Line + kSizingSlack) {
        State = Kind;
        Index = i;
        SizingPos = edge;
        // Remembers how far the press was from the edge, so the edge does not jump to the mouse.
        // For a column from 130 to 194 pressed at 196 the offset is -2, and a release at 226 gives
        // 226 - 2 - 130 = 94.
        SizingOfs = edge - Pos;
      }
    }
  };
  if (FOptions.Contains(goColSizing) && Y >= 0 && Y < FixedHeight()) probe(ColAxis(), X, gsColSizing);
  if (State == gsNormal && FOptions.Contains(goRowSizing) && X >= 0 && X < FixedWidth())
    probe(RowAxis(), Y, gsRowSizing);
}

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  if (FromIndex == ToIndex) return;
  int w = FColWidths[FromIndex];
  FColWidths.erase(FColWidths.begin() + FromIndex);
  // The column was taken out first, so inserting at ToIndex puts it exactly there in either
  // direction.
  FColWidths.insert(FColWidths.begin() + ToIndex, w);
  // Current cell and anchor stay with their columns. Moving 1 to 3 turns 1 into 3, 2 into 1 and 3
  // into 2.
  auto follow = [&](int& x) {
    if (x == FromIndex) x = ToIndex;
    else if (FromIndex < ToIndex && x > FromIndex && x <= ToIndex) --x;
    else if (FromIndex > ToIndex && x >= ToIndex && x < FromIndex) ++x;
  };
  follow(FCurrent.X);
  follow(FAnchor.X);
  ColumnMoved(FromIndex, ToIndex);
  Invalidate();
  UpdateEdit();
}

void TCustomGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

// The state is reset before the result is applied, so repaints and handlers started by the new
// size or order no longer see a drag in progress. Dragging past the start of a column gives width
// 0, not a negative one.
void TCustomGrid::EndSizingOrMoving(int X, int Y) {
  TGridState state = FGridState;
  FGridState = gsNormal;
  InvalidateOverlay();
  if (state == gsColSizing) {
    int s = ColAxis().Start(FSizingIndex);
    if (s >= 0) SetColWidths(FSizingIndex, std::max(0, X + FSizingOfs - s));
  } else if (state == gsRowSizing) {
    int s = RowAxis().Start(FSizingIndex);
    if (s >= 0) SetRowHeights(FSizingIndex, std::max(0, Y + FSizingOfs - s));
  } else if (state == gsColMoving && FMoveTarget >= 0) {
    MoveColumn(FMoveIndex, FMoveTarget);
  }
  FMoveTarget = -1;
}

void TCustomGrid::InvalidateOverlay() {
  // The guide line is part of normal painting, so moving it means repainting the window, which
  // also removes the old line.
  if (HandleAllocated()) Invalidate();
}

void TCustomGrid::PaintOverlay() {
  int x = -1;
  if (FGridState == gsColSizing) x = FSizingPos;
  else if (FGridState == gsColMoving && FMoveTarget >= 0) {
    // A move can start only in a fixed row, so row 0 is in view. Moving right puts the column
    // behind the target, hence the line at its right edge; moving left puts it in front.
    TRect r = CellRect(FMoveTarget, 0);
    x = FMoveTarget > FMoveIndex ? r.Right : r.Left;
  }
  if (x >= 0) {
    Canvas()->Brush()->SetColor(clBlack);
    Canvas()->FillRect(TRect{x - 1, 0, x + 1, ClientHeight()});
  }
  if (FGridState == gsRowSizing) {
    Canvas()->Brush()->SetColor(clBlack);
    Canvas()->FillRect(TRect{0, FSizingPos - 1, ClientWidth(), FSizingPos + 1});
  }
}

// ================================================================ mouse

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // When the editor has the focus the grid counts as active, so a click does not take the focus
  // from it.
  if (Button == mbLeft && !ComponentState().Contains(csDesigning) && CanFocus() && !IsActiveControl()) SetFocus();
  if (Button != mbLeft) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  FLastMouse = {X, Y};
  TGridState sizing;
  // Sizing is tested before the cells, because the strip around a line overlaps the cells beside
  // it.
  CalcSizingState(X, Y, sizing, FSizingIndex, FSizingPos, FSizingOfs);
  if (sizing != gsNormal) {
    FGridState = sizing;
    InvalidateOverlay();
  } else {
    TGridCoord cell = MouseCoord(X, Y);
    if (cell.X >= 0 && FOptions.Contains(goColMoving) && cell.Y < FFixedRows && cell.X >= FFixedCols) {
      FGridState = gsColMoving;
      // The target starts as the column itself, so a plain click on a heading ends in a MoveColumn
      // that does nothing.
      FMoveIndex = FMoveTarget = cell.X;
    } else if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
      // Must be read before MoveCurrent changes FCurrent. Only a click on the cell that was
      // already current opens the editor; otherwise the press may start a range.
      bool again = cell == FCurrent;
      if (Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect)) MoveCurrent(cell.X, cell.Y, false, true);
      else MoveCurrent(cell.X, cell.Y, true, true);
      if (again && FOptions.Contains(goEditing) && !Shift.Contains(ssDouble)) ShowEditor();
      else if (FOptions.Contains(goRangeSelect)) FGridState = gsSelecting;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

// Extends the selection and leaves the anchor in place. Fixed cells and the -1 of a missed
// position are ignored, so the last valid cell stays current.
void TCustomGrid::SelectTo(TGridCoord Cell) {
  if (Cell.X < FFixedCols || Cell.Y < FFixedRows || Cell == FCurrent) return;
  MoveCurrent(Cell.X, Cell.Y, false, true);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  FLastMouse = {X, Y};
  switch (FGridState) {
    case gsSelecting: {
      bool outside = X < FixedWidth() || Y < FixedHeight() || X >= ClientWidth() || Y >= ClientHeight();
      // Outside the scrolling cells the timer extends the selection, since a mouse held still
      // sends no moves.
      if (outside) SetScrollTimer(100);
      else {
        SetScrollTimer(0);
        SelectTo(MouseCoord(X, Y));
      }
      break;
    }
    case gsColSizing:
      FSizingPos = X + FSizingOfs;
      InvalidateOverlay();
      break;
    case gsRowSizing:
      FSizingPos = Y + FSizingOfs;
      InvalidateOverlay();
      break;
    case gsColMoving: {
      int target = ColAxis().At(X);
      // Over fixed columns or beyond the last one the previous target is kept, so the guide line
      // does not vanish.
      if (target >= FFixedCols) FMoveTarget = target;
      InvalidateOverlay();
      break;
    }
    default: break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    SetScrollTimer(0);
    if (FGridState == gsSelecting) FGridState = gsNormal;
    else if (FGridState != gsNormal) EndSizingOrMoving(X, Y);
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::SetScrollTimer(int IntervalMs) {
  // An unchanged interval must return here: SetTimer would start the wait again, and steady mouse
  // moves could then keep the timer from firing. An interval of 0 stops it.
  if (IntervalMs == FScrollTimerMs || !HandleAllocated()) return;
  FScrollTimerMs = IntervalMs;
  if (IntervalMs > 0) SetTimer(Handle(), kScrollTimer, IntervalMs);
  else KillTimer(Handle(), kScrollTimer);
}

// Moves the current cell one step for each tick. The view scrolls along because MoveCurrent brings
// the new cell into view.
void TCustomGrid::TimedScroll(int Dx, int Dy) {
  TGridCoord target{FCurrent.X + Dx, FCurrent.Y + Dy};
  target.X = std::clamp(target.X, FFixedCols, ColCount() - 1);
  target.Y = std::clamp(target.Y, FFixedRows, RowCount() - 1);
  SelectTo(target);
}

// ================================================================ keys and scrolling

bool TCustomGrid::MovesByKey(Word Key, TShiftState Shift, TGridCoord& T) {
  // Changes T to the cell the key leads to and returns true, or returns false if there is no move
  // to make. T may leave the grid, as with Page Up near the top; KeyDown limits it afterwards.
  bool ctrl = Shift.Contains(ssCtrl);
  int page = std::max(1, VisibleRowCount());
  switch (Key) {
    case VK_UP: --T.Y; return true;
    case VK_DOWN: ++T.Y; return true;
    case VK_LEFT:
    case VK_RIGHT:
      if (FOptions.Contains(goRowSelect)) {
        // With whole rows selected a column move would show nothing, so these keys scroll sideways
        // instead.
        MoveTopLeft(FTopLeft.X + (Key == VK_LEFT ? -1 : 1), FTopLeft.Y);
        return false;
      }
      T.X += Key == VK_LEFT ? -1 : 1;
      return true;
    case VK_PRIOR: T.Y -= page; return true;
    case VK_NEXT: T.Y += page; return true;
    case VK_HOME:
      if (ctrl) T.Y = FFixedRows;
      T.X = FFixedCols;
      return true;
    case VK_END:
      if (ctrl) T.Y = RowCount() - 1;
      T.X = ColCount() - 1;
      return true;
    case VK_TAB: {
      if (!FOptions.Contains(goTabs) || Shift.Contains(ssAlt)) return false;
      int step = Shift.Contains(ssShift) ? -1 : 1;
      int n = ColCount() - FFixedCols;
      // Looks for the next tab stop and ends after one round even if there is none. With 5 columns
      // and one fixed, Tab in column 4 of row 2 goes to column 1 of row 3. In the last row it
      // wraps within that row.
      for (int i = 0; i < n; ++i) {
        T.X += step;
        if (T.X >= ColCount()) {
          T.X = FFixedCols;
          if (T.Y + 1 < RowCount()) ++T.Y;
        } else if (T.X < FFixedCols) {
          T.X = ColCount() - 1;
          if (T.Y - 1 >= FFixedRows) --T.Y;
        }
        if (TabStops(T.X)) break;
      }
      return true;
    }
    default: return false;
  }
}

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // A handler in the base class may have used up the key by setting it to 0.
  if (!Key) return;
  if (Key == VK_F2 && FOptions.Contains(goEditing)) {
    ShowEditor();
    Key = 0;
    return;
  }
  if (Key == VK_ESCAPE) {
    if (FEditorMode && !FOptions.Contains(goAlwaysShowEditor)) {
      // The reload works only on a visible editor, so it has to come before HideEditor.
      InvalidateEditor();
      HideEditor();
    }
    return;
  }
  TGridCoord target = FCurrent;
  if (!MovesByKey(Key, Shift, target)) return;
  target.X = std::clamp(target.X, FFixedCols, ColCount() - 1);
  target.Y = std::clamp(target.Y, FFixedRows, RowCount() - 1);
  // Shift with Tab means going backwards, so it does not extend the selection.
  bool extend = Shift.Contains(ssShift) && Key != VK_TAB && FOptions.Contains(goRangeSelect);
  if (!(target == FCurrent)) MoveCurrent(target.X, target.Y, !extend, true);
  Key = 0;
}

void TCustomGrid::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  if (!Key || !FOptions.Contains(goEditing)) return;
  if (Key == 13) {
    // Enter opens the editor and closes it again, but leaves a permanent one alone.
    if (!FOptions.Contains(goAlwaysShowEditor)) SetEditorMode(!FEditorMode);
    Key = 0;
    return;
  }
  if (Key == 27) return;
  // Typing on a cell starts editing. The text is selected first, so the character passed on
  // replaces the content instead of being added to it.
  if (Key >= 32 && !FEditorMode) {
    ShowEditor();
    if (FInplaceEdit && FInplaceEdit->Visible()) {
      FInplaceEdit->SelectAll();
      FInplaceEdit->Perform(WM_CHAR, Key, 0);
    }
    Key = 0;
  }
}

// Works out the wanted first column or row without limits, as MoveTopLeft applies them. Without
// goThumbTracking the grid stays still during a drag and moves when the thumb is released.
void TCustomGrid::ScrollMessage(int Bar, int Code, int Pos) {
  bool horz = Bar == SB_HORZ;
  int first = horz ? FTopLeft.X : FTopLeft.Y;
  int fixed = horz ? FFixedCols : FFixedRows;
  int page = std::max(1, horz ? VisibleColCount() : VisibleRowCount());
  switch (Code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= page; break;
    case SB_PAGEDOWN: first += page; break;
    case SB_THUMBTRACK:
      if (!FOptions.Contains(goThumbTracking)) return;
      first = fixed + Pos;
      break;
    case SB_THUMBPOSITION: first = fixed + Pos; break;
    case SB_TOP: first = fixed; break;
    case SB_BOTTOM: first = horz ? ColAxis().MaxFirst() : RowAxis().MaxFirst(); break;
    default: return;
  }
  if (horz) MoveTopLeft(first, FTopLeft.Y);
  else MoveTopLeft(FTopLeft.X, first);
}

// ================================================================ painting

TRect TCustomGrid::MirroredRect(const TRect& R) const {
  if (!UseRightToLeftAlignment()) return R;
  // Geometry is kept left to right throughout and mirrored only at the border to the window. With
  // a width of 320, a cell from 10 to 74 becomes 246 to 310.
  return TRect{ClientWidth() - R.Right, R.Top, ClientWidth() - R.Left, R.Bottom};
}

void TCustomGrid::InvalidateRect(const TRect* Rect) {
  if (!Rect) {
    TCustomControl::InvalidateRect(nullptr);
    return;
  }
  TRect r = MirroredRect(*Rect);
  TCustomControl::InvalidateRect(&r);
}

// Maps x to width - x by a negative horizontal extent: with a width of 320, 10 lands on 310. The
// drawing code can so keep its left-to-right coordinates. Switching it off sets a one-to-one
// mapping again. Extents are at least 1 because an empty window would give 0.
void TCustomGrid::MirrorCanvas(bool On) {
  FCanvasMirrored = On;
  HDC dc = Canvas()->Handle();
  int w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, w, h, nullptr);
  SetWindowOrgEx(dc, On ? w : 0, 0, nullptr);
  SetWindowExtEx(dc, On ? -w : w, h, nullptr);
}

void TCustomGrid::Paint() {
  bool mirrored = UseRightToLeftAlignment();
  if (mirrored) MirrorCanvas(true);
  PaintCells();
  if (mirrored) MirrorCanvas(false);
}

void TCustomGrid::PaintCells() {
  TCanvas* c = Canvas();
  TAxis h = ColAxis(), v = RowAxis();
  int lastCol = h.Last(), lastRow = v.Last();
  TGridRect sel = Selection();
  bool focused = IsActiveControl();
  std::vector<int> cols, rows;
  // Indices scrolled away between the fixed ones and the first visible one have no start and are
  // left out.
  for (int i = 0; i <= lastCol; ++i)
    if (h.Start(i) >= 0) cols.push_back(i);
  for (int i = 0; i <= lastRow; ++i)
    if (v.Start(i) >= 0) rows.push_back(i);
  for (int r : rows)
    for (int k : cols) {
      TRect cell = CellRect(k, r);
      bool fixed = k < FFixedCols || r < FFixedRows;
      TGridDrawState state;
      if (fixed) state.Include(gdFixed);
      bool current = k == FCurrent.X && r == FCurrent.Y;
      if (current && focused) state.Include(gdFocused);
      bool inSel = !fixed && k >= sel.Left && k <= sel.Right && r >= sel.Top && r <= sel.Bottom;
      // The focused cell of a focused grid shows the focus instead, unless the options ask
      // for it to be drawn selected; a grid without the focus shows its current cell selected.
      if (inSel && (!current || !focused || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect)))
        state.Include(gdSelected);
      TColor lineColor = fixed ? clBlack : clSilver;
      int lineW = k < FFixedCols ? h.FixedLine : h.Line, lineH = r < FFixedRows ? v.FixedLine : v.Line;
      c->Brush()->SetColor(lineColor);
      // The line fills use the full extent including the corner where both lines meet, so no gap
      // is left there.
      if (lineW > 0) c->FillRect(TRect{cell.Right, cell.Top, cell.Right + lineW, cell.Bottom + lineH});
      if (lineH > 0) c->FillRect(TRect{cell.Left, cell.Bottom, cell.Right + lineW, cell.Bottom + lineH});
      // Without default drawing the background is not filled, and DrawCell has to cover the whole
      // cell itself.
      if (FDefaultDrawing) {
        c->Brush()->SetColor(fixed ? FFixedColor : state.Contains(gdSelected) ? clHighlight : Color());
        c->FillRect(cell);
      }
      DrawCell(k, r, cell, state);
    }
  c->Brush()->SetColor(Color());
  int gw = GridWidth(), gh = GridHeight();
  // Fills the area right of and below the cells. The second rectangle stops at gw, so the corner
  // is not painted twice.
  if (gw < ClientWidth()) c->FillRect(TRect{gw, 0, ClientWidth(), ClientHeight()});
  if (gh < ClientHeight()) c->FillRect(TRect{0, gh, gw, ClientHeight()});
  // Comes last, so that the guide line lies above the cells.
  PaintOverlay();
}

void TCustomGrid::InvalidateGridRect(const TGridRect& Cells) {
  if (!HandleAllocated()) return;
  // The pixels of the range's cells that are in view.
  auto span = [](const TAxis& a, int From, int To, int& Lo, int& Hi) {
    // The bounds start reversed. If no index of the range is in view they stay so, the result is
    // false, and nothing is repainted.
    Lo = a.ClientExtent, Hi = 0;
    int n = static_cast<int>(a.Sizes->size());
    for (int i = std::max(0, From); i <= std::min(To, n - 1); ++i) {
      int s = a.Start(i);
      if (s < 0) continue;
      Lo = std::min(Lo, s);
      Hi = std::max(Hi, s + a.Extent(i));
    }
    return Lo < Hi;
  };
  TRect r;
  if (span(ColAxis(), Cells.Left, Cells.Right, r.Left, r.Right) && span(RowAxis(), Cells.Top, Cells.Bottom, r.Top, r.Bottom))
    InvalidateRect(&r);
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
  TRect r = CellRect(ACol, ARow);
  if (!IsRectEmpty(r) && HandleAllocated()) InvalidateRect(&r);
}

// The range starts at row 0, so the heading in the fixed rows is repainted too.
void TCustomGrid::InvalidateCol(int ACol) { InvalidateGridRect({ACol, 0, ACol, RowCount() - 1}); }

void TCustomGrid::InvalidateRow(int ARow) { InvalidateGridRect({0, ARow, ColCount() - 1, ARow}); }

// ================================================================ messages

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
}

void TCustomGrid::WndProc(TMessage& Message) {
  // The scroll bars see mouse messages first, before their coordinates are mirrored for the grid.
  if (FBars->MouseMessage(Message)) return;
  // The wheel message is left out because it carries screen coordinates, not client ones.
  bool clientMouse = Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL;
  if (clientMouse && UseRightToLeftAlignment()) {
    // The handlers see the left-to-right layout.
    TPoint p = PointFromLParam(Message.LParam);
    // A pixel needs the extra -1 that MirroredRect does not: with a width of 320, pixel 0 becomes
    // 319, whereas the right edge of a rectangle already lies one past its last pixel.
    Message.LParam = PointToLParam({ClientWidth() - 1 - p.X, p.Y});
  }
  TCustomControl::WndProc(Message);
}

void TCustomGrid::Dispatch(TMessage& Message) {
  if (FBars->Dispatch(Message)) return;
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0) |
                       (FOptions.Contains(goEditing) ? DLGC_WANTCHARS : 0);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollMessage(Message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LoWord(Message.WParam),
                    static_cast<SmallInt>(HiWord(Message.WParam)));
      return;
    case WM_TIMER:
      if (Message.WParam == kScrollTimer) {
        // A tick can still arrive after the selecting has ended, and then only stops the timer.
        if (FGridState != gsSelecting) {
          SetScrollTimer(0);
          return;
        }
        // The direction comes from the last known mouse position. Past a corner both steps are set
        // and the selection grows diagonally.
        int dx = FLastMouse.X < FixedWidth() ? -1 : FLastMouse.X >= ClientWidth() ? 1 : 0;
        int dy = FLastMouse.Y < FixedHeight() ? -1 : FLastMouse.Y >= ClientHeight() ? 1 : 0;
        TimedScroll(dx, dy);
        return;
      }
      break;
    // Windows is ending the mouse operation. A sizing or move in progress is dropped without being
    // applied, and its guide line goes with the repaint.
    case WM_CANCELMODE:
      SetScrollTimer(0);
      FGridState = gsNormal;
      InvalidateOverlay();
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The base class handles the change first, then the whole grid is repainted because focused
      // and selected cells look different without the focus. A pending editor wish is checked
      // again, since CanEditShow depends on the focus.
      TCustomControl::Dispatch(Message);
      Invalidate();
      if (Message.Msg == WM_SETFOCUS && FEditorMode) UpdateEdit();
      return;
  }
  TCustomControl::Dispatch(Message);
}
