// The code editor's text model: lines, caret, selection, undo, replacing text, clipboard,
// block indent and find. Keys and mouse are in frxSynMemoKeys.cpp, colouring and painting in
// frxSynMemoPaint.cpp.
#include "report/designer/code/frxSynMemo.h"
#include "report/designer/code/frxCodeText_p.h"

#include "core/ClassBuilder.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/TextCells.h"
#include "gui/Caret.h"
#include "gui/Clipbrd.h"
#include "gui/Colors.h"
#include "gui/GraphicsObjects.h"
#include "script/fs_iparser.h"

#include <algorithm>
#include <cassert>

namespace {

// Each undo entry holds a full copy of the text and its line marks, so this count also bounds the
// memory the history takes.
constexpr int kUndoLimit = 32;
// Smallest width of the text area in cells. It lets the caret stand well beyond the end of short
// lines.
constexpr int kMinColumnLimit = 1024;

// Splits inserted text at every kind of line break, so the caret ends right after it
// whatever breaks the clipboard brought.
std::vector<std::u32string> SplitBreaks(const std::u32string& s) {
  // There is at least one part, even for empty text, so the number of parts minus one is the
  // number of line breaks. "a\r\nb\n" gives "a", "b" and "", which means two added lines.
  std::vector<std::u32string> parts(1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < s.size() && s[i + 1] == U'\n') ++i;
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}


}  // namespace

KELM_PUBLISH(TfrxSyntaxMemo) {}

TfrxSyntaxMemo::TfrxSyntaxMemo(TComponent* AOwner)
    : TfrxScrollWin(AOwner),
      FParser(std::make_unique<TfsParser>()),
      FSelColor(clHighlight),
      FSelTextColor(clHighlightText) {
  // -1 stands for a bookmark that is not set, since bookmarks count lines from 0.
  FBookmarks.fill(-1);
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetDoubleBuffered(true);
  SetTabStop(true);
  SetCursor(crIBeam);
  SetColor(clWindow);
  FParser->SetSkipBlanks(false);
  for (int k : {ckText, ckComment, ckKeyword, ckString, ckNumber}) FFonts[k] = std::make_unique<TFont>();
  FFonts[ckText]->SetColor(clWindowText);
  FFonts[ckComment]->SetColor(clNavy);
  FFonts[ckComment]->SetStyle({fsItalic});
  FFonts[ckKeyword]->SetColor(clWindowText);
  FFonts[ckKeyword]->SetStyle({fsBold});
  FFonts[ckString]->SetColor(clNavy);
  FFonts[ckNumber]->SetColor(clGreen);
  Font()->SetName("Courier New");
  Font()->SetSize(10);
  FontChanged();
  Rehighlight();
}

TfrxSyntaxMemo::~TfrxSyntaxMemo() = default;

// ---------------------------------------------------------------- lines

String TfrxSyntaxMemo::Line(int Index) const {
  if (Index < 0 || Index >= LineCount()) return String();
  return Utf32ToUtf8(FText[Index]);
}

// Column (from 1) of the first character above a blank, or 0 when the line has none. Tabs and
// other control characters count as blank. Line counts from 1 and must exist, as it is not checked
// here.
int TfrxSyntaxMemo::FirstNonBlank(int Line) const {
  const std::u32string& s = FText[Line - 1];
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] > U' ') return static_cast<int>(i) + 1;
  return 0;
}

int TfrxSyntaxMemo::LastNonBlank(int Line) const {
  const std::u32string& s = FText[Line - 1];
  for (std::size_t i = s.size(); i > 0; --i)
    if (s[i - 1] > U' ') return static_cast<int>(i);
  return 0;
}

bool TfrxSyntaxMemo::IsWordChar(char32_t C) { return C == U'_' || IsLetterOrDigitChar(C); }

// ---------------------------------------------------------------- cells

int TfrxSyntaxMemo::CellsAt(char32_t C, int Cell) {
  if (C < 0x7F) {
    // The tab reaches the stop the Tab key reaches from there.
    return C == U'\t' ? kTabWidth - (Cell + 1) % kTabWidth : 1;
  }
  return std::max(1, CharCells(C));
}

int TfrxSyntaxMemo::LineCells(int Index) const {
  if (Index < 0 || Index >= LineCount()) return 0;
  int cell = 0;
  for (char32_t c : FText[Index]) cell += CellsAt(c, cell);
  return cell;
}

// Columns count characters from 1, cells count screen positions from 0. In the line "ab", column 5
// gives two cells for the text plus two beyond it, so cell 4.
int TfrxSyntaxMemo::CellOfColumn(int Line, int Column) const {
  if (Line < 1 || Line > LineCount()) return Column - 1;
  const std::u32string& s = FText[Line - 1];
  const int n = std::min<int>(std::max(Column - 1, 0), static_cast<int>(s.size()));
  int cell = 0;
  for (int i = 0; i < n; ++i) cell += CellsAt(s[i], cell);
  // Beyond the end each column is one cell.
  return cell + (Column - 1 - n);
}

// The inverse of CellOfColumn, also beyond the end: in "ab", cell 5 gives column 2 + 1 + 3 = 6,
// which leads back to cell 5. A cell inside a wide character or tab goes to the nearer side: with
// three cells, the first two go before it and the third goes after it.
int TfrxSyntaxMemo::ColumnAtCell(int Line, int Cell) const {
  if (Cell < 0 || Line < 1 || Line > LineCount()) return Cell + 1;
  const std::u32string& s = FText[Line - 1];
  int cell = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const int w = CellsAt(s[i], cell);
    if (Cell < cell + w) {
      // The left half (the whole of a narrow character) before it, the right half after it.
      return static_cast<int>(i) + 1 + (Cell - cell >= (w + 1) / 2 ? 1 : 0);
    }
    cell += w;
  }
  return static_cast<int>(s.size()) + 1 + (Cell - cell);
}

// The furthest column the caret may take, chosen so that its cell stays below FMaxCells. With
// FMaxCells 1024 and the line "ab" this is 3 + 1021 = column 1024, at cell 1023. The column just
// after the last character is allowed in any case.
int TfrxSyntaxMemo::ColumnLimit(int Line) const {
  return LineLength(Line) + 1 + std::max(0, FMaxCells - 1 - LineCells(Line - 1));
}

// Measures every line again. It must run after a text change and before the caret is moved,
// because ColumnLimit depends on FMaxCells.
void TfrxSyntaxMemo::UpdateMaxColumn() {
  int widest = 0;
  for (int i = 0; i < LineCount(); ++i) widest = std::max(widest, LineCells(i));
  FMaxCells = std::max(kMinColumnLimit, widest + 1);
}

// Takes over new text and starts afresh, without undo history or line marks. Null or an empty list
// leaves a single empty line.
void TfrxSyntaxMemo::SetLines(TStrings* Value) {
  FText.clear();
  for (int i = 0; Value && i < Value->Count(); ++i) FText.push_back(Utf8ToUtf32(Value->Strings(i)));
  ResetEditor();
}

void TfrxSyntaxMemo::ResetEditor() {
  // The other methods index FText without asking whether it is empty, so one line must remain.
  if (FText.empty()) FText.emplace_back();
  FMarks.assign(FText.size(), 0);
  UpdateMaxColumn();
  FUndoArmed = true;
  FUndo.clear();
  FCaret = {1, 1};
  FOffset = {0, 0};
  ClearSelection();
  // Bookmarks outlive a change of text as long as their line number still exists.
  for (int& b : FBookmarks)
    if (b >= LineCount()) b = -1;
  Rehighlight();
  Invalidate();
  PlaceCaret();
}

// Trims the editor's own lines too, not just the copy. The answered list belongs to the editor and
// is filled anew by the next call, so a holder must not delete it or count on its old contents.
TStrings* TfrxSyntaxMemo::GetTrimmedLines() {
  for (auto& l : FText) TrimRight(l);
  if (!FOutLines) FOutLines = std::make_unique<TStringList>();
  // While this is false, filling the list does not come back through OutLinesChanged and reset the
  // editor.
  FOutLinesWatched = false;
  FOutLines->BeginUpdate();
  FOutLines->Clear();
  for (const auto& l : FText) FOutLines->Add(Utf32ToUtf8(l));
  FOutLines->EndUpdate();
  // A later change of the answered list by its holder takes it over as new text.
  FOutLines->SetOnChange(TNotifyEvent(this, &TfrxSyntaxMemo::OutLinesChanged));
  FOutLinesWatched = true;
  return FOutLines.get();
}

void TfrxSyntaxMemo::OutLinesChanged(TObject*) {
  if (FOutLinesWatched) SetLines(FOutLines.get());
}

int TfrxSyntaxMemo::PointToOffset(TPoint P) const {
  int offset = 0;
  for (int i = 0; i < P.Y - 1 && i < LineCount(); ++i) offset += static_cast<int>(FText[i].size()) + 2;
  return offset + P.X;
}

TPoint TfrxSyntaxMemo::OffsetToPoint(int Offset) const {
  // Each line takes its characters and then the two of its break.
  int line = 1;
  for (const auto& l : FText) {
    int span = static_cast<int>(l.size()) + 2;
    // The last line has no break after it and takes whatever offset is left, even one beyond its
    // end.
    if (Offset < span || line == LineCount()) return {Offset, line};
    if (Offset == span) return {0, line + 1};  // the LF of a break starts the next line
    Offset -= span;
    ++line;
  }
  return {Offset, line};
}

// ---------------------------------------------------------------- bookmarks, marks, lines

int TfrxSyntaxMemo::Bookmark(int N) const { return N >= 0 && N <= 9 ? FBookmarks[N] : -1; }

// Line counts from 0 here, but from 1 in SetCodeLineMark. A line outside the text removes the
// bookmark.
void TfrxSyntaxMemo::SetBookmark(int N, int Line) {
  if (N < 0 || N > 9) return;
  FBookmarks[N] = Line >= 0 && Line < LineCount() ? Line : -1;
  Invalidate();
}

void TfrxSyntaxMemo::SetCodeLineMark(int Line, bool Value) {
  if (Line < 1 || Line > LineCount()) return;
  FMarks[Line - 1] = Value;
  Invalidate();
}

bool TfrxSyntaxMemo::HasCodeLineMark(int Line) const {
  return Line >= 1 && Line <= LineCount() && FMarks[Line - 1] != 0;
}

// Moves marks and bookmarks for Count new lines behind the first After lines; the caller changes
// FText itself. Bookmarks that are not set stay at -1, since After is at least 0.
void TfrxSyntaxMemo::InsertLines(int After, int Count) {
  if (Count <= 0) return;
  FMarks.insert(FMarks.begin() + After, Count, 0);
  for (int& b : FBookmarks)
    if (b >= After) b += Count;  // b counts from 0: line b + 1 lies after After
}

void TfrxSyntaxMemo::RemoveLines(int First, int Count) {
  if (Count <= 0) return;
  FMarks.erase(FMarks.begin() + (First - 1), FMarks.begin() + (First - 1 + Count));
  for (int& b : FBookmarks) {
    if (b < 0) continue;
    if (b + 1 >= First + Count) b -= Count;
    else if (b + 1 >= First) b = First - 1;  // stays on the line that takes the place
  }
}

// ---------------------------------------------------------------- undo

void TfrxSyntaxMemo::SaveUndoPoint() {
  if (!FUndoArmed) return;
  FUndo.push_back({FCaret, FText, FMarks});
  if (static_cast<int>(FUndo.size()) > kUndoLimit) FUndo.pop_front();
  FUndoArmed = false;
}

void TfrxSyntaxMemo::Undo() {
  // The next edit after an undo has to store its own snapshot.
  ArmUndo();
  if (FUndo.empty()) return;
  TSnapshot& s = FUndo.back();
  FText = std::move(s.Text);
  FMarks = std::move(s.Marks);
  // Copied out because pop_back destroys the snapshot that s refers to.
  TPoint caret = s.Caret;
  FUndo.pop_back();
  // Snapshots hold no bookmarks, so those beyond the restored text move to its last line.
  for (int& b : FBookmarks)
    if (b >= LineCount()) b = LineCount() - 1;
  ClearSelection();
  UpdateMaxColumn();
  MoveCaretTo(caret.X, caret.Y);
  TextChanged();
}

// The common end of every edit. Text and marks must already agree line for line, and FModified is
// set before the handler runs, so the handler sees the new state.
void TfrxSyntaxMemo::TextChanged() {
  assert(!FText.empty() && FMarks.size() == FText.size());
  UpdateMaxColumn();
  FModified = true;
  if (OnTextChanged) OnTextChanged(this);
  RefreshCode();
}

// ---------------------------------------------------------------- selection

void TfrxSyntaxMemo::OrderedSelection(TPoint& Lo, TPoint& Hi) const {
  auto key = [](TPoint p) { return static_cast<long long>(p.Y) * (1LL << 31) + p.X; };
  Lo = FSelStart;
  Hi = FSelEnd;
  if (key(Hi) < key(Lo)) std::swap(Lo, Hi);
}

bool TfrxSyntaxMemo::InSelection(TPoint P) const {
  if (!HasSelection()) return false;
  TPoint lo, hi;
  OrderedSelection(lo, hi);
  auto key = [](TPoint p) { return static_cast<long long>(p.Y) * (1LL << 31) + p.X; };
  // The start belongs to the selection, the end does not.
  return key(P) >= key(lo) && key(P) < key(hi);
}

String TfrxSyntaxMemo::SelectedText() const {
  if (!HasSelection()) return String();
  TPoint lo, hi;
  OrderedSelection(lo, hi);
  // A selection that starts beyond the end of its line begins with the next line, so the copied
  // text does not open with a line break.
  if (lo.X > LineLength(lo.Y) + 1 && lo.Y < LineCount()) lo = {1, lo.Y + 1};
  if (lo.Y > hi.Y || (lo.Y == hi.Y && lo.X >= hi.X)) return String();
  // Blank space beyond the end of the last line is not copied.
  hi.X = std::min(hi.X, LineLength(hi.Y) + 1);
  std::u32string out;
  for (int y = lo.Y; y <= hi.Y; ++y) {
    const std::u32string& l = FText[y - 1];
    int from = y == lo.Y ? lo.X - 1 : 0;
    int to = y == hi.Y ? hi.X - 1 : static_cast<int>(l.size());
    if (from < to && from < static_cast<int>(l.size()))
      out.append(l, from, std::min<std::size_t>(to, l.size()) - from);
    if (y < hi.Y) out += U"\r\n";
  }
  return Utf32ToUtf8(out);
}

// ---------------------------------------------------------------- replacing text

void TfrxSyntaxMemo::ReplaceSelection(const String& Text) {
  SaveUndoPoint();
  TPoint first = FCaret, last = FCaret;
  if (HasSelection()) OrderedSelection(first, last);
  std::u32string& head = FText[first.Y - 1];
  // The caret may stand beyond the end of the line. The gap is filled with blanks, so that "ab"
  // with the caret at column 6 gets three before the new text, and the cuts below stay within the
  // line.
  if (static_cast<int>(head.size()) < first.X - 1) head.resize(first.X - 1, U' ');
  // The larger point is exclusive: beyond its line's end it stops at the line's end, so the
  // line break after it stays.
  last.X = std::min(last.X, LineLength(last.Y) + 1);
  if (last.Y == first.Y) last.X = std::max(last.X, first.X);

  std::vector<std::u32string> parts = SplitBreaks(Utf8ToUtf32(Text));
  const int added = static_cast<int>(parts.size()) - 1;
  // Both remainders are copied before any line is erased, because the second one may lie on a line
  // that goes.
  std::u32string before = FText[first.Y - 1].substr(0, first.X - 1);
  std::u32string after = FText[last.Y - 1].substr(last.X - 1);
  // The caret ends right after the inserted text. Without a break the columns before it count too:
  // "XY" at column 4 leads to column 6.
  TPoint caret{static_cast<int>(parts.back().size()) + 1 + (added == 0 ? first.X - 1 : 0), first.Y + added};

  RemoveLines(first.Y + 1, last.Y - first.Y);
  // Removes the lines after the first one up to and including the last; nothing when both are the
  // same.
  FText.erase(FText.begin() + first.Y, FText.begin() + last.Y);
  FText[first.Y - 1] = before + parts.front();
  if (added == 0) {
    FText[first.Y - 1] += after;
  } else {
    parts.back() += after;
    FText.insert(FText.begin() + first.Y, parts.begin() + 1, parts.end());
    // Text inserted at column 1 of an untouched line pushes that line down, with its
    // bookmark and mark.
    const bool lineMovesDown = first.X == 1 && last.Y == first.Y;
    InsertLines(lineMovesDown ? first.Y - 1 : first.Y, added);
  }
  ClearSelection();
  UpdateMaxColumn();
  MoveCaretTo(caret.X, caret.Y);
  TextChanged();
}

// ---------------------------------------------------------------- clipboard

void TfrxSyntaxMemo::CopySelection() {
  if (!HasSelection()) return;
  Clipboard()->SetAsText(SelectedText());
}

void TfrxSyntaxMemo::CutSelection() {
  if (!HasSelection()) return;
  // Copying comes first, because the replacement clears the selection.
  CopySelection();
  ReplaceSelection(String());
}

void TfrxSyntaxMemo::PasteText() { ReplaceSelection(Clipboard()->AsText()); }

// ---------------------------------------------------------------- block indent

void TfrxSyntaxMemo::IndentBlock(bool Indent) {
  if (!HasSelection()) return;
  SaveUndoPoint();
  TPoint lo, hi;
  OrderedSelection(lo, hi);
  // A selection that ends at column 1 of a line holds nothing of that line, so the line keeps its
  // indent.
  int lastLine = hi.X == 1 && hi.Y > lo.Y ? hi.Y - 1 : hi.Y;
  if (Indent) {
    for (int y = lo.Y; y <= lastLine; ++y) FText[y - 1].insert(0, U"  ");
  } else {
    // Up to two cells of indent go from every line, as many as the least indented line has;
    // a tab that reached further leaves blanks for the rest of its room.
    int n = 2;
    // Indents of 4 and 1 give n = 1, and both lines move by one cell, so the block keeps its
    // shape. One line without indent holds the whole block in place. Blank lines do not count.
    for (int y = lo.Y; y <= lastLine; ++y)
      if (int f = FirstNonBlank(y); f > 0) n = std::min(n, CellOfColumn(y, f));
    for (int y = lo.Y; y <= lastLine; ++y) {
      if (FirstNonBlank(y) == 0) continue;
      std::u32string& s = FText[y - 1];
      int gone = 0;
      std::size_t k = 0;
      while (gone < n) gone += CellsAt(s[k++], gone);
      s.erase(0, k);
      s.insert(0, std::u32string(gone - n, U' '));
    }
  }
  TextChanged();
}

// ---------------------------------------------------------------- find

bool TfrxSyntaxMemo::SearchText(const String& Text, bool CaseSensitive, int& Offset) {
  std::u32string needle = Utf8ToUtf32(Text);
  if (needle.empty()) return false;
  std::u32string all;
  for (int i = 0; i < LineCount(); ++i) {
    all += FText[i];
    if (i + 1 < LineCount()) all += U"\r\n";
  }
  // Letters are changed one for one, so positions in the changed text are valid in the original.
  if (!CaseSensitive) {
    for (char32_t& c : all) c = AnsiUpperChar(c);
    for (char32_t& c : needle) c = AnsiUpperChar(c);
  }
  const int from = std::max(Offset, 1);
  std::size_t p = from - 1 <= static_cast<int>(all.size()) ? all.find(needle, from - 1) : std::u32string::npos;
  if (p == std::u32string::npos) return false;
  TPoint start = OffsetToPoint(static_cast<int>(p) + 1);
  const int len = static_cast<int>(needle.size());
  Offset = static_cast<int>(p) + 1 + len;
  FSelStart = start;
  FSelEnd = {start.X + len, start.Y};
  MoveCaretTo(start.X, start.Y);
  Invalidate();
  return true;
}

// ---------------------------------------------------------------- caret and view

void TfrxSyntaxMemo::ClearError() {
  if (FErrorBarText.empty()) return;
  FErrorBarText.clear();
  Invalidate();
}

// The single place that sets a caret position within bounds. It removes the error bar and forgets
// the remembered cell, but leaves the selection alone.
void TfrxSyntaxMemo::MoveCaretTo(int Column, int Line) {
  ClearError();
  FGoalCell = -1;
  // The line is settled first, because the column limit depends on it.
  Line = std::clamp(Line, 1, LineCount());
  FCaret = {std::clamp(Column, 1, ColumnLimit(Line)), Line};
  // Before the first Resize the visible size is unknown, so only the position is kept.
  if (!FViewSized) return;
  if (FOffset.Y >= LineCount()) FOffset.Y = LineCount() - 1;
  ScrollToCaret();
  PlaceCaret();
}

// For moves up and down: the wanted cell is remembered over several moves, so a wide character or
// tab that shifts the caret on one line does not shift it on the following ones.
void TfrxSyntaxMemo::MoveCaretToLineKeepingCell(int Line) {
  const int goal = FGoalCell >= 0 ? FGoalCell : CellOfColumn(FCaret.Y, FCaret.X);
  Line = std::clamp(Line, 1, LineCount());
  MoveCaretTo(ColumnAtCell(Line, goal), Line);
  // Set again because MoveCaretTo has just cleared it.
  FGoalCell = goal;
}

// Scrolls only as far as needed. With 80 visible columns and no offset, a caret at the 81st cell
// moves the view by one.
void TfrxSyntaxMemo::ScrollToCaret() {
  const int cols = std::max(FVisibleCols, 1), lines = std::max(FVisibleLines, 1);
  TPoint old = FOffset;
  // The view scrolls by cells: the caret's cell column.
  const int x = CellOfColumn(FCaret.Y, FCaret.X) + 1;
  if (x > FOffset.X + cols) FOffset.X = x - cols;
  else if (x <= FOffset.X) FOffset.X = x - 1;
  if (FCaret.Y > FOffset.Y + lines) FOffset.Y = FCaret.Y - lines;
  else if (FCaret.Y <= FOffset.Y) FOffset.Y = FCaret.Y - 1;
  if (FOffset != old) Invalidate();
}

void TfrxSyntaxMemo::PlaceCaret() {
  // Another window may hold the system caret; then it is left alone, while the handler and the
  // scroll bars are still served.
  if (CaretWindow() == Handle()) {
    const int cell = CellOfColumn(FCaret.Y, FCaret.X);
    if (cell >= FOffset.X) {
      SetCaretPos(FCharWidth * (cell - FOffset.X) + FGutterWidth, (FCaret.Y - FOffset.Y - 1) * FLineHeight);
      ShowCaret(Handle());
    } else {
      // Left of the view, the caret would otherwise be drawn over the gutter or outside the
      // control, so it is moved out of sight.
      SetCaretPos(-100, -100);
    }
  }
  if (OnCaretMoved) OnCaretMoved(this);
  UpdateScrollBars();
}

void TfrxSyntaxMemo::UpdateScrollBars() {
  if (!FViewSized || FSyncingBars) return;
  // The bars show the view; the view is not moved back by the bars' own clamping.
  FSyncingBars = true;
  SetLargeStep(std::max(FVisibleLines, 1));
  ChangeVertPage(FVisibleLines);
  ChangeVertRange(LineCount());
  ChangeVertPosition(FOffset.Y);
  ChangeHorzPage(FVisibleCols);
  ChangeHorzRange(FMaxCells);
  ChangeHorzPosition(FOffset.X);
  FSyncingBars = false;
}

// Scrolling by the bar moves the view but not the caret's place in the text, so its place on the
// screen has to be computed again.
void TfrxSyntaxMemo::HorzScrolled(int Value) {
  if (FSyncingBars) return;
  FOffset.X = std::min(Value, FMaxCells);
  PlaceCaret();
  Invalidate();
}

void TfrxSyntaxMemo::VertScrolled(int Value) {
  if (FSyncingBars) return;
  FOffset.Y = std::min(Value, LineCount());
  PlaceCaret();
  Invalidate();
}

void TfrxSyntaxMemo::Resize() {
  // Only whole characters count: a width of 430 with a gutter of 30 and characters of 8 gives 50
  // columns. The inner maximum avoids a division by zero.
  FVisibleCols = std::max(0, (ClientWidth() - FGutterWidth) / std::max(FCharWidth, 1));
  FVisibleLines = std::max(0, ClientHeight() / std::max(FLineHeight, 1));
  FViewSized = true;
  UpdateScrollBars();
  TfrxScrollWin::Resize();
}

void TfrxSyntaxMemo::SetGutterVisible(bool Value) {
  FGutterWidth = Value ? 30 : 0;
  // The gutter takes its width from the text, so the number of visible columns changes with it.
  if (FViewSized) Resize();
  Invalidate();
}

void TfrxSyntaxMemo::SetDebugLine(int Value) {
  FDebugLine = Value;
  Invalidate();
}

void TfrxSyntaxMemo::SetRunToLine(int Value) {
  FRunToLine = Value;
  Invalidate();
}

// The next MoveCaretTo removes the text again, so the caret has to be moved before this is called.
void TfrxSyntaxMemo::SetErrorBarText(const String& Value) {
  FErrorBarText = Value;
  Invalidate();
}

void TfrxSyntaxMemo::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS:
      TfrxScrollWin::Dispatch(M);
      // The system caret exists only while the editor has the focus. It is created hidden, and
      // PlaceCaret shows it.
      CreateCaret(Handle(), 2, FLineHeight);
      PlaceCaret();
      return;
    case WM_KILLFOCUS:
      TfrxScrollWin::Dispatch(M);
      if (CaretWindow() == Handle()) DestroyCaret();
      return;
    case CM_FONTCHANGED:
      TfrxScrollWin::Dispatch(M);
      FontChanged();
      return;
    default:
      TfrxScrollWin::Dispatch(M);
  }
}
