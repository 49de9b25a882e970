// The single-line edit: its text model, layout, painting and the native edit's messages.
#include "gui/Edit.h"

#include "gui/Caret.h"
#include "gui/Clipbrd.h"
#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/QtGlue_p.h"
#include "gui/WinScroll.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <algorithm>
#include <map>
#include <utility>

using ctrl_utils::IsBlank;
using ctrl_utils::IsBreak;
using ctrl_utils::NormaliseBreaks;
using ctrl_utils::TMeasureDC;

namespace {

// The answer EM_GETLIMITTEXT gives while FMaxLength is 0. EMLimitText turns this value or a larger
// one back into 0, so a limit that is read and written back still means unlimited.
constexpr int kNoLimit = 0x7FFFFFFE;

// The characters a wrapped line may break beside without a blank. The test takes everything from
// U+2E80 up, including characters beyond 16 bits, but leaves out U+FF01 to U+FF5E, which wrap like
// Latin letters.
bool IsCJK(char32_t c) { return c >= 0x2E80 && !(c >= 0xFF01 && c <= 0xFF5E); }

// A pasted text in a single-line edit ends at its first line break.
std::u32string FirstLine(const std::u32string& s) {
  // "ab\r\ncd" gives "ab". A text that begins with a break gives an empty string, and pasting that
  // still removes the selection.
  std::size_t p = s.find_first_of(U"\r\n");
  return p == std::u32string::npos ? s : s.substr(0, p);
}

}  // namespace

KELM_PUBLISH(TCustomEdit) {}

KELM_PUBLISH(TEdit) { Published(b); }

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // The bars show only as the ScrollBars property asks (CreateWnd) and then stay, disabled
  // while there is nothing to scroll, as the native edit's do.
  FBars = std::make_unique<TWindowScrollBars>(this);
  // Both bars stay off until CreateWnd has a window and knows the ScrollBars setting.
  FBars->SetAllowed(SB_HORZ, false);
  FBars->SetAllowed(SB_VERT, false);
  FBars->SetDisableNoScroll(true);
  SetControlStyle({csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight, csCaptureMouse});
  SetBounds(0, 0, 121, 25);
  SetTabStop(true);
  SetColor(clWindow);
  // The inherited setter is enough here, because csFixedHeight, which this class's SetAutoSize
  // keeps in step, is already in the style set above.
  TControl::SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() {
  // The caret is shared between windows, so it is destroyed only when it belongs to this one. The
  // test against 0 comes first because without a handle the comparison would otherwise be 0 == 0.
  if (CaretWindow() != 0 && CaretWindow() == (HandleAllocated() ? Handle() : 0)) DestroyCaret();
}

// ---------------------------------------------------------------- window and styles

void TCustomEdit::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.Style |= ES_AUTOVSCROLL;
  // ES_AUTOHSCROLL is left off only for a multi-line edit that wraps, since its lines end at the
  // edge instead of running past it.
  if (!IsMultiLine() || !FWordWrap) P.Style |= ES_AUTOHSCROLL;
  if (FMultiLine) P.Style |= ES_MULTILINE;
  // Read right to left (BiDiMode bdRightToLeft), a line starts at the right: left and right
  // justification trade places. The layer takes the reading order whatever the system
  // locale, so a figure box marked so stands its figure at the right.
  TAlignment align = FAlignment;
  if (BiDiMode() == bdRightToLeft && align != taCenter)
    align = align == taLeftJustify ? taRightJustify : taLeftJustify;
  // EffectiveAlignment reads these bits back from the live window, which is how the right-to-left
  // swap reaches layout and painting. Left justification has no bit of its own.
  if (align == taRightJustify) P.Style |= ES_RIGHT;
  else if (align == taCenter) P.Style |= ES_CENTER;
  if (FReadOnly) P.Style |= ES_READONLY;
  if (FPasswordChar != 0) P.Style |= ES_PASSWORD;
  if (FCharCase == ecUpperCase) P.Style |= ES_UPPERCASE;
  else if (FCharCase == ecLowerCase) P.Style |= ES_LOWERCASE;
  if (!FHideSelection) P.Style |= ES_NOHIDESEL;
  if (FOEMConvert) P.Style |= ES_OEMCONVERT;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= WS_HSCROLL;
  ctrl_utils::AddBorderStyle(P, FBorderStyle, Ctl3D());
}

// The window must exist before the rest runs: UpdateScrollBars returns at once without a handle,
// and IsMultiLine and EffectiveAlignment read the new window's style, so a layout made earlier may
// no longer hold.
void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  FBars->SetAllowed(SB_VERT, FScrollBars == ssVertical || FScrollBars == ssBoth);
  FBars->SetAllowed(SB_HORZ, FScrollBars == ssHorizontal || FScrollBars == ssBoth);
  InvalidateLayout();
  UpdateScrollBars();
}

// CreateParams builds the style from the fields, so a setter has to store its new value before
// calling this. With no window yet, the later CreateWnd picks the value up.
void TCustomEdit::RecreateForStyle() {
  if (HandleAllocated()) RecreateWnd();
  InvalidateLayout();
  UpdateScrollBars();
  Invalidate();
}

void TCustomEdit::Loaded() {
  TWinControl::Loaded();
  // Text set while the form was loading does not count as a change by the user.
  FModified = false;
  InvalidateLayout();
}

// The live style counts as well as the field, so a window that got ES_MULTILINE by another route
// is laid out and edited as multi-line too.
bool TCustomEdit::IsMultiLine() const {
  return FMultiLine || (HandleAllocated() && (WindowStyle() & ES_MULTILINE) != 0);
}

// Once there is a window its style decides, because CreateParams may have swapped left and right
// there. Before that the plain property is the best answer.
TAlignment TCustomEdit::EffectiveAlignment() const {
  if (!HandleAllocated()) return FAlignment;
  DWORD s = WindowStyle();
  if (s & ES_RIGHT) return taRightJustify;
  if (s & ES_CENTER) return taCenter;
  return taLeftJustify;
}

// The width is left as asked, and so is the height of an edit that is borderless or multi-line. A
// character cell of 17 pixels gives a height of 25 with Ctl3D and 23 without.
bool TCustomEdit::CanAutoSize(int& NewWidth, int& NewHeight) {
  // The platform sizes an autosized single-border edit to its font: the character cell
  // and the frame.
  if (FBorderStyle == bsSingle && !IsMultiLine()) NewHeight = ctrl_utils::CellHeightOf(Font()) + (Ctl3D() ? 8 : 6);
  return true;
}

void TCustomEdit::SetAutoSize(bool v) {
  if (v == AutoSize()) return;
  TControl::SetAutoSize(v);
  // The fixed-height style follows the property: while the font decides the height, the control is
  // marked as not resizable in that direction.
  SetControlStyle(v ? ControlStyle() + csFixedHeight : ControlStyle() - csFixedHeight);
}

// ---------------------------------------------------------------- properties

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  RecreateForStyle();
  // CanAutoSize looks at the border, so the height may have to change with it.
  AdjustSize();
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (v == FCharCase) return;
  FCharCase = v;
  RecreateForStyle();
  // Text already present is recased through WM_SETTEXT, which also sends the change event, clears
  // Modified and puts the caret at the start. The window is remade first because ApplyCase reads
  // the style bits too, and a leftover ES_UPPERCASE would win over ecLowerCase.
  std::u32string cased = ApplyCase(FChars);
  if (cased != FChars) {
    String t = Utf32ToUtf8(cased);
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
}

void TCustomEdit::SetHideSelection(bool v) {
  if (v == FHideSelection) return;
  // PaintEdit reads the field rather than the window style, so a repaint is enough and the window
  // need not be remade.
  FHideSelection = v;
  Invalidate();
}

// Zero, and any negative value, means no limit. Text already longer than the new limit is not cut;
// the limit applies to what is inserted afterwards.
void TCustomEdit::SetMaxLength(int v) {
  if (v < 0) v = 0;
  Perform(EM_LIMITTEXT, static_cast<WPARAM>(v), 0);
}

// The property goes through the message instead of reading FModified, so a derived control that
// handles EM_GETMODIFY answers here as well. The cast is needed because Perform is not const.
bool TCustomEdit::Modified() const { return const_cast<TCustomEdit*>(this)->Perform(EM_GETMODIFY) != 0; }

void TCustomEdit::SetModified(bool v) { Perform(EM_SETMODIFY, v ? 1 : 0, 0); }

void TCustomEdit::SetPasswordChar(Char v) {
  if (v == FPasswordChar) return;
  Perform(EM_SETPASSWORDCHAR, static_cast<WPARAM>(v), 0);
}

void TCustomEdit::SetReadOnly(bool v) { Perform(EM_SETREADONLY, v ? 1 : 0, 0); }

void TCustomEdit::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  RecreateForStyle();
}

void TCustomEdit::SetWordWraps(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  // Wrapped text does not scroll sideways, and an offset left from the unwrapped layout would
  // shift every line.
  FScrollX = 0;
  RecreateForStyle();
}

void TCustomEdit::SetScrollBarStyle(TScrollStyle v) {
  if (v == FScrollBars) return;
  FScrollBars = v;
  RecreateForStyle();
}

// ---------------------------------------------------------------- selection and editing API

int TCustomEdit::SelStart() const {
  DWORD s = 0, e = 0;
  // The positions come back through the pointers because the message result packs each into 16
  // bits, which a text beyond 65535 characters would overflow.
  const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return static_cast<int>(s);
}

// Both ends are set alike, so any selection is dropped. A value of -1 drops it at the present
// caret.
void TCustomEdit::SetSelStart(int v) { Perform(EM_SETSEL, static_cast<WPARAM>(v), static_cast<LPARAM>(v)); }

int TCustomEdit::SelLength() const {
  DWORD s = 0, e = 0;
  const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return static_cast<int>(e) - static_cast<int>(s);
}

void TCustomEdit::SetSelLength(int v) {
  DWORD s = 0, e = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  // The start stays and only the end moves; an end beyond the text is cut back to its length by
  // SetSelMessage. With a start of 2 and a length of 3 the caret lands at 5.
  Perform(EM_SETSEL, s, static_cast<LPARAM>(static_cast<int>(s) + v));
  Perform(EM_SCROLLCARET);
}

String TCustomEdit::SelText() const {
  int s = SelStart(), n = SelLength();
  // Copy counts from 1 and the selection from 0, hence the added 1.
  return Copy(Text(), s + 1, n);
}

// EMReplaceSel does not look at ReadOnly, so code can change the text of a read-only edit this
// way. It marks the text as modified.
void TCustomEdit::SetSelText(const String& v) { Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(v.c_str())); }

// An end of -1 stands for the end of the text, so the anchor goes to 0 and the caret behind the
// last character.
void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }

int TCustomEdit::GetSelTextBuf(char* Buffer, int BufSize) const {
  if (!Buffer || BufSize <= 0) return 0;
  // Whole characters only, always terminated.
  return CopyTextToBuffer(SelText(), Buffer, BufSize);
}

void TCustomEdit::Clear() { SetText(String()); }
void TCustomEdit::ClearSelection() { Perform(WM_CLEAR); }
void TCustomEdit::CopyToClipboard() { Perform(WM_COPY); }
void TCustomEdit::CutToClipboard() { Perform(WM_CUT); }
void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE); }
void TCustomEdit::Undo() { Perform(WM_UNDO); }
bool TCustomEdit::CanUndo() const { return const_cast<TCustomEdit*>(this)->Perform(EM_CANUNDO) != 0; }
void TCustomEdit::ClearUndo() { Perform(EM_EMPTYUNDOBUFFER); }

// Reached when Dispatch receives the EN_CHANGE that SendChange sends to the control itself, not
// called straight from the text model.
void TCustomEdit::Change() {
  Changed();
  OnChange(this);
}

void TCustomEdit::DoEnter() {
  // Entering by keyboard selects the whole text; a click places the caret instead.
  if (FAutoSelect && !ControlState().Contains(csLButtonDown) && !IsMultiLine()) SelectAll();
  TWinControl::DoEnter();
}

// ---------------------------------------------------------------- the model

int TCustomEdit::ClampIndex(int i) const { return std::clamp(i, 0, Length()); }

std::u32string TCustomEdit::ApplyCase(const std::u32string& s) const {
  DWORD st = HandleAllocated() ? WindowStyle() : 0;
  // The property or the window's style bit can each ask for a case; if both cases are asked for,
  // upper wins.
  bool upper = FCharCase == ecUpperCase || (st & ES_UPPERCASE);
  bool lower = FCharCase == ecLowerCase || (st & ES_LOWERCASE);
  if (!upper && !lower) return s;
  String u = Utf32ToUtf8(s);
  return Utf8ToUtf32(upper ? AnsiUpperCase(u) : AnsiLowerCase(u));
}

// The call names the inherited version on purpose. This class's own SetWindowTextDirect resets
// caret and scrolling and calls back here, so an unqualified call would never end.
void TCustomEdit::SyncWindowText() { TWinControl::SetWindowTextDirect(Utf32ToUtf8(FChars)); }

// Replaces the whole text and starts again from the top with no selection. MaxLength is not
// applied and FModified is not touched; the WM_SETTEXT path clears that flag itself.
void TCustomEdit::SetWindowTextDirect(const String& v) {
  std::u32string t = Utf8ToUtf32(v);
  if (IsMultiLine()) t = NormaliseBreaks(t);
  // Taken before FChars is overwritten, since CharsReplaced is told how many characters went as
  // well as how many came.
  const int old = Length();
  FChars = ApplyCase(t);
  CharsReplaced(0, old, Length());
  FAnchor = FCaret = 0;
  FScrollX = 0;
  FTopLine = 0;
  SyncWindowText();
  InvalidateLayout();
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::DoSetTextMessage(const String& Text, TMessage& M) {
  std::u32string before = FChars;
  SetWindowTextDirect(Text);
  // Cleared before the event goes out, so an OnChange handler already sees Modified as false.
  FModified = false;
  M.Result = 1;
  // The comparison uses the text after case and line breaks were adjusted: setting "abc" in an
  // upper-case edit that holds "ABC" sends nothing.
  if (FChars != before) SendChange();
}

void TCustomEdit::SendChange() {
  // Text arriving while the form is read from its stream raises no OnChange.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), HandleAllocated() ? static_cast<LPARAM>(Handle()) : 0);
}

// The path for every edit of part of the text: typing, pasting, deleting and EM_REPLACESEL. The
// range may be given in either order or run past the text. In "hello", replacing 1 to 3 with "EY"
// gives "hEYlo" with the caret at 3.
void TCustomEdit::ReplaceChars(int Start, int End, const std::u32string& Text, bool User) {
  Start = ClampIndex(Start);
  End = ClampIndex(End);
  if (End < Start) std::swap(Start, End);
  // Has to be worked out before the replacement, while the old characters are still there. Putting
  // in the same text moves the caret and may set Modified, but sends no change.
  bool changed = FChars.compare(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start), Text) != 0;
  FChars.replace(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start), Text);
  FAnchor = FCaret = Start + static_cast<int>(Text.size());
  CharsReplaced(Start, End, static_cast<int>(Text.size()));
  if (User) FModified = true;
  SyncWindowText();
  Relayout(true);
  // Sent last, so a handler that reads or changes the text finds model, window text, layout and
  // caret in agreement.
  if (changed) SendChange();
}

void TCustomEdit::MoveSelection(int AAnchor, int ACaret) {
  AAnchor = ClampIndex(AAnchor);
  ACaret = ClampIndex(ACaret);
  // Without this return, each mouse move of a drag within one character would repaint the edit.
  if (AAnchor == FAnchor && ACaret == FCaret) return;
  FAnchor = AAnchor;
  FCaret = ACaret;
  // Scrolling comes first, because the caret's place on the screen depends on FTopLine and
  // FScrollX.
  ScrollCaret();
  UpdateCaret();
  Invalidate();
}

// Typed or pasted text replaces the selection, within MaxLength; false when nothing fit.
bool TCustomEdit::InsertTyped(const std::u32string& Text) {
  std::u32string t = ApplyCase(Text);
  if (FMaxLength > 0) {
    // The selection is about to go, so its length counts as free. With a limit of 10, 8 characters
    // and 3 of them selected, there is room for 10 - (8 - 3) = 5.
    int room = FMaxLength - (Length() - (SelMax() - SelMin()));
    if (room < static_cast<int>(t.size())) {
      // With no room the selection stays as it was. EN_MAXTEXT goes to the control itself, where
      // this class's Dispatch ignores it but a derived one can react.
      if (room <= 0) {
        MessageBeep(0);
        Perform(CN_COMMAND, MakeWParam(0, EN_MAXTEXT), 0);
        return false;
      }
      t.resize(static_cast<std::size_t>(room));
      // A line break is not split in two.
      if (!t.empty() && t.back() == U'\r') t.pop_back();
    }
  }
  // ReadOnly is not checked here; CharDefault and PasteText do that before they call.
  ReplaceChars(SelMin(), SelMax(), t, true);
  return true;
}

// A "\r\n" pair is one step, so the caret never stops inside it: in "a\r\nb" position 3 leads back
// to 1. NextPos is the mirror image and takes 1 to 3.
int TCustomEdit::PrevPos(int i) const {
  if (i <= 0) return 0;
  if (i >= 2 && FChars[static_cast<std::size_t>(i - 1)] == U'\n' && FChars[static_cast<std::size_t>(i - 2)] == U'\r')
    return i - 2;
  return i - 1;
}

int TCustomEdit::NextPos(int i) const {
  if (i >= Length()) return Length();
  if (FChars[static_cast<std::size_t>(i)] == U'\r' && i + 1 < Length() && FChars[static_cast<std::size_t>(i + 1)] == U'\n')
    return i + 2;
  return i + 1;
}

void TCustomEdit::DeleteSelectionOr(int Direction) {
  if (FReadOnly) {
    MessageBeep(0);
    return;
  }
  // A selection is removed whichever key was pressed. Direction matters only without one: below 0
  // deletes before the caret, above 0 after it, and at either end of the text nothing happens.
  if (SelMin() != SelMax()) {
    ReplaceChars(SelMin(), SelMax(), {}, true);
    return;
  }
  if (Direction < 0 && FCaret > 0) ReplaceChars(PrevPos(FCaret), FCaret, {}, true);
  else if (Direction > 0 && FCaret < Length()) ReplaceChars(FCaret, NextPos(FCaret), {}, true);
}

// Words are runs of characters between blanks and line breaks.
int TCustomEdit::WordLeft(int i) const {
  while (i > 0 && (IsBlank(FChars[static_cast<std::size_t>(i - 1)]) || IsBreak(FChars[static_cast<std::size_t>(i - 1)]))) --i;
  while (i > 0 && !IsBlank(FChars[static_cast<std::size_t>(i - 1)]) && !IsBreak(FChars[static_cast<std::size_t>(i - 1)])) --i;
  // In "foo bar" position 7 gives 4, and 4 gives 0: the blanks before the caret are skipped first,
  // then the word in front of them.
  return i;
}

int TCustomEdit::WordRight(int i) const {
  int n = Length();
  // A line break is a stop of its own. Otherwise the word and the blanks after it are passed, so
  // in "foo  bar" 0 leads to 5; the blank run does not cross a break.
  if (i < n && IsBreak(FChars[static_cast<std::size_t>(i)])) return NextPos(i);
  while (i < n && !IsBlank(FChars[static_cast<std::size_t>(i)]) && !IsBreak(FChars[static_cast<std::size_t>(i)])) ++i;
  while (i < n && IsBlank(FChars[static_cast<std::size_t>(i)])) ++i;
  return i;
}

void TCustomEdit::SelectWordAt(int i) {
  int n = Length();
  i = ClampIndex(i);
  auto word = [&](int k) { return !IsBlank(FChars[static_cast<std::size_t>(k)]) && !IsBreak(FChars[static_cast<std::size_t>(k)]); };
  int s = i, e = i;
  // The bounds test must come first, since word() indexes the text directly and i may equal its
  // length.
  if (i < n && word(i)) {
    while (s > 0 && word(s - 1)) --s;
    while (e < n && word(e)) ++e;
  } else if (i > 0 && word(i - 1)) {
    // A click just behind a word takes that word: in "foo bar" both 3, the blank, and 0 to 2
    // select "foo". Between two blanks s and e stay equal, which leaves a bare caret.
    e = i;
    s = i;
    while (s > 0 && word(s - 1)) --s;
  }
  MoveSelection(s, e);
}

// ---------------------------------------------------------------- layout

void TCustomEdit::InvalidateLayout() { FLayoutValid = false; }

// The text as drawn, with exactly one character for each in FChars, so positions and widths serve
// both. Breaks are kept even under a password character, because the layout splits lines at them.
std::u32string TCustomEdit::DisplayChars() const {
  Char pw = FPasswordChar;
  std::u32string d = FChars;
  for (char32_t& c : d) {
    if (pw != 0 && !IsBreak(c)) c = pw;
    else if (c == U'\t') c = U' ';
  }
  return d;
}

TRect TCustomEdit::FormatRect() const {
  // A rectangle set by EM_SETRECT is used as it is; the margins are not taken off it.
  if (FHasFormatRect) return FFormatRect;
  TRect r = ClientRect();
  r.Left += FLeftMargin;
  r.Right -= FRightMargin;
  if (!IsMultiLine() && r.Height() > LineHeight() + 1) r.Top += 1;
  // Margins wider than the window would otherwise give a negative width.
  if (r.Right < r.Left) r.Right = r.Left;
  return r;
}

int TCustomEdit::LineHeight() const {
  if (!FLayoutValid) EnsureLayout();
  // Never 0, because CharFromPos and VisibleLineCount divide by it.
  return std::max(1, FLineHeight);
}

void TCustomEdit::EnsureLayout() const {
  if (FLayoutValid) return;
  // Set before the work is done, so a call to LineHeight during measuring returns instead of
  // starting the layout again.
  FLayoutValid = true;
  auto* self = const_cast<TCustomEdit*>(this);
  TMeasureDC dc(self->Font());
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  FLineHeight = tm.tmHeight;
  FLines.clear();
  int n = static_cast<int>(FChars.size());
  // Horizontal positions count from the left end of the character's own line. The extra last entry
  // is for a caret behind the final character.
  FCharX.assign(static_cast<std::size_t>(n) + 1, 0);
  std::u32string disp = DisplayChars();
  bool multi = IsMultiLine();
  int wrap = 0;
  if (multi && FWordWrap) {
    // The wrap width is the formatting rectangle's, which needs the line height only for
    // single-line edits: no recursion here.
    TRect r = FHasFormatRect ? FFormatRect : ClientRect();
    wrap = std::max(1, FHasFormatRect ? r.Width() : r.Width() - FLeftMargin - FRightMargin);
  }
  std::vector<int> ext;
  int i = 0;
  // Each turn takes one hard line, up to a line break; the inner loop cuts it into the lines
  // shown. A single-line edit is one hard line whatever it contains.
  for (;;) {
    int start = i, end = i;
    if (multi) {
      while (end < n && !IsBreak(FChars[static_cast<std::size_t>(end)])) ++end;
    } else {
      end = n;
    }
    int next = end;
    if (end < n) {
      next = end + 1;
      if (FChars[static_cast<std::size_t>(end)] == U'\r' && end + 1 < n && FChars[static_cast<std::size_t>(end + 1)] == U'\n')
        next = end + 2;
    }
    int len = end - start;
    ext.assign(static_cast<std::size_t>(len), 0);
    if (len > 0) {
      String u = Utf32ToUtf8(std::u32string_view(disp).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len)));
      TSize sz;
      // Fills ext with running totals: each entry is the width from the start of the hard line
      // through that character. The display characters are measured, so a masked password gets the
      // widths of its mask.
      GetTextExtentExPoint(dc, u, len, 0, nullptr, ext.data(), &sz);
    }
    auto cum = [&](int k) { return k <= start ? 0 : ext[static_cast<std::size_t>(k - start - 1)]; };  // width before char k
    int ls = start;
    for (;;) {
      int base = cum(ls);
      int fit = end;
      if (wrap > 0) {
        // Counts the characters from ls that fit in the wrap width. If the rest of the hard line
        // fits, it becomes the last piece and takes the line break with it.
        fit = ls;
        while (fit < end && cum(fit + 1) - base <= wrap) ++fit;
      }
      if (fit >= end) {
        for (int k = ls; k < end; ++k) FCharX[static_cast<std::size_t>(k)] = cum(k) - base;
        int w = cum(end) - base;
        for (int k = end; k < next; ++k) FCharX[static_cast<std::size_t>(k)] = w;
        // A text that ends in a break has its last caret position on the empty line below, at 0;
        // otherwise it is behind the last character.
        if (next == n) FCharX[static_cast<std::size_t>(n)] = (end == n ? w : 0);
        FLines.push_back({ls, end, next, w});
        break;
      }
      // Break after the last blank, or between CJK characters, that fits; a longer word is cut.
      int k = fit;
      // Walks back from the first character that does not fit. At 10 pixels a character and a
      // width of 80, "hello world" fits 8 characters, and the walk stops at 6, behind the blank.
      while (k > ls && !IsBlank(FChars[static_cast<std::size_t>(k - 1)]) && !IsCJK(FChars[static_cast<std::size_t>(k - 1)]) &&
             !IsCJK(FChars[static_cast<std::size_t>(k)]))
        --k;
      // No place to break was found, so the word is cut where the width ends. At least one
      // character is taken even if it is wider than the line; without that ls would not advance
      // and the loop would not end.
      if (k == ls) k = std::max(fit, ls + 1);
      while (k < end && IsBlank(FChars[static_cast<std::size_t>(k)])) ++k;
      for (int j = ls; j < k; ++j) FCharX[static_cast<std::size_t>(j)] = cum(j) - base;
      // Blanks at the break stay on this line even beyond the wrap width, so the next one starts
      // with text. End and Next are equal because no break character lies between the lines.
      FLines.push_back({ls, k, k, cum(k) - base});
      ls = k;
      if (ls >= end) {
        // Only blanks were left: the hard line ends here.
        FLines.back().End = end;
        FLines.back().Next = next;
        for (int j = end; j < next; ++j) FCharX[static_cast<std::size_t>(j)] = FLines.back().Width;
        break;
      }
    }
    if (!multi || end >= n) break;
    i = next;
    if (i >= n) {
      FLines.push_back({n, n, n, 0});  // the empty line after a final break
      FCharX[static_cast<std::size_t>(n)] = 0;
      break;
    }
  }
  // The line lookups clamp to the last index and so rely on at least one line, also for an empty
  // text.
  if (FLines.empty()) FLines.push_back({0, 0, 0, 0});
}

int TCustomEdit::LayoutLineCount() const {
  EnsureLayout();
  return static_cast<int>(FLines.size());
}

int TCustomEdit::LayoutLineStart(int Line) const {
  EnsureLayout();
  Line = std::clamp(Line, 0, static_cast<int>(FLines.size()) - 1);
  return FLines[static_cast<std::size_t>(Line)].Start;
}

// The end leaves out the line break. For a line cut by wrapping it equals the start of the next.
int TCustomEdit::LayoutLineEnd(int Line) const {
  EnsureLayout();
  Line = std::clamp(Line, 0, static_cast<int>(FLines.size()) - 1);
  return FLines[static_cast<std::size_t>(Line)].End;
}

// A binary search for the last line that starts at or before Index, so a position where a line was
// wrapped belongs to the lower line.
int TCustomEdit::LineOfChar(int Index) const {
  EnsureLayout();
  int lo = 0, hi = static_cast<int>(FLines.size()) - 1;
  while (lo < hi) {
    // Rounded up so that lo = mid makes progress. With lo 2 and hi 3, rounding down would give 2
    // again and the loop would not end.
    int mid = (lo + hi + 1) / 2;
    if (FLines[static_cast<std::size_t>(mid)].Start <= Index) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

int TCustomEdit::CharX(int Index) const {
  EnsureLayout();
  return FCharX[static_cast<std::size_t>(std::clamp(Index, 0, Length()))];
}

int TCustomEdit::LineWidth(int Line) const {
  EnsureLayout();
  return FLines[static_cast<std::size_t>(std::clamp(Line, 0, static_cast<int>(FLines.size()) - 1))].Width;
}

int TCustomEdit::LineOffsetX(int Line) const {
  TAlignment a = EffectiveAlignment();
  if (a == taLeftJustify) return 0;
  int w = FormatRect().Width(), lw = LineWidth(Line);
  // A line that fills the view starts at its left edge, whatever the alignment, and is reached by
  // scrolling.
  if (lw >= w) return 0;
  // In a width of 100, a line of 40 starts at 59 when right-justified and at 30 when centred. The
  // pixel kept free on the right is for the caret, which is one pixel wide.
  return a == taRightJustify ? std::max(0, w - lw - 1) : (w - lw) / 2;
}

// The result is in client coordinates and lies outside the formatting rectangle for a character
// scrolled out of view.
TPoint TCustomEdit::PosFromChar(int Index) const {
  TRect fr = FormatRect();
  int line = LineOfChar(Index);
  return {fr.Left - FScrollX + LineOffsetX(line) + CharX(Index), fr.Top + (line - FTopLine) * LineHeight()};
}

int TCustomEdit::CharFromPos(TPoint P) const {
  TRect fr = FormatRect();
  int lh = LineHeight();
  // A point above the text means the line before the first visible one, so dragging upwards
  // scrolls. The division alone would round a small negative distance to 0 and stay on the same
  // line.
  int line = FTopLine + (P.Y < fr.Top ? -1 : (P.Y - fr.Top) / lh);
  line = std::clamp(line, 0, LayoutLineCount() - 1);
  const TLayoutLine& l = FLines[static_cast<std::size_t>(line)];
  int x = P.X - (fr.Left - FScrollX + LineOffsetX(line));
  for (int j = l.Start; j < l.End; ++j) {
    int left = CharX(j), right = j + 1 < l.End ? CharX(j + 1) : l.Width;
    // The nearer edge of the character wins: for one from 10 to 20, x = 14 gives the position
    // before it and x = 15 the one after.
    if (x < (left + right) / 2) return j;
  }
  return l.End;
}

int TCustomEdit::WidestLine() const {
  EnsureLayout();
  int widest = 0;
  for (const TLayoutLine& l : FLines) widest = std::max(widest, l.Width);
  return widest;
}

// Counts whole lines: 50 pixels at 16 a line are 3. A view lower than one line still counts as 1,
// so paging keeps working.
int TCustomEdit::VisibleLineCount() const { return std::max(1, FormatRect().Height() / LineHeight()); }

void TCustomEdit::ScrollCaret() {
  EnsureLayout();
  TRect fr = FormatRect();
  int w = std::max(1, fr.Width());
  int line = LineOfChar(FCaret);
  if (IsMultiLine()) {
    int vis = VisibleLineCount();
    if (line < FTopLine) FTopLine = line;
    else if (line >= FTopLine + vis) FTopLine = line - vis + 1;
    FTopLine = std::clamp(FTopLine, 0, std::max(0, LayoutLineCount() - 1));
  }
  if (IsMultiLine() && FWordWrap) {
    FScrollX = 0;
  } else {
    int widest = WidestLine();
    int x = LineOffsetX(line) + CharX(FCaret);
    // The view jumps by a quarter of its width, as the platform's edit does.
    if (x < FScrollX) FScrollX = std::max(0, x - w / 4);
    else if (x >= FScrollX + w) FScrollX = x - w + 1 + w / 4;
    // With a view of 100 and the caret at 250, the jump asks for 250 - 100 + 1 + 25 = 176. If 250
    // is also the widest line, the limit is 151, where the extra pixel leaves the caret visible at
    // 99.
    FScrollX = std::clamp(FScrollX, 0, std::max(0, widest + 1 - w));
  }
  UpdateScrollBars();
}

void TCustomEdit::UpdateCaret() {
  // Another window may own the shared caret, and this edit must not move it then.
  if (!HandleAllocated() || CaretWindow() != Handle()) return;
  TPoint p = PosFromChar(FCaret);
  SetCaretPos(p.X, p.Y);
}

// ---------------------------------------------------------------- painting

void TCustomEdit::PaintEdit(HDC DC) {
  EnsureLayout();
  // The edit paints its own background, as the native edit does, so an owner that skips the
  // erase (an editor hosting the edit) still sees no characters of an earlier, longer text.
  FillRect(DC, ClientRect(), Brush()->Handle());
  TRect fr = FormatRect();
  int lh = LineHeight();
  int saved = SaveDC(DC);
  // Text scrolled partly out of view must not be drawn over the margins. SaveDC and RestoreDC keep
  // this clip and the font from reaching the caller.
  IntersectClipRect(DC, fr.Left, fr.Top, fr.Right, fr.Bottom);
  SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  COLORREF text = Enabled() ? ColorToRGB(Font()->Color()) : GetSysColor(COLOR_GRAYTEXT);
  // An edit without the focus shows its selection only when HideSelection is off.
  bool showSel = SelMin() != SelMax() && (Focused() || !FHideSelection);
  std::u32string disp = DisplayChars();
  int count = static_cast<int>(FLines.size());
  for (int li = std::max(0, FTopLine); li < count; ++li) {
    int y = fr.Top + (li - FTopLine) * lh;
    if (y >= fr.Bottom) break;
    const TLayoutLine& l = FLines[static_cast<std::size_t>(li)];
    int x0 = fr.Left - FScrollX + LineOffsetX(li);
    // Each line is split in three: before, inside and after the selection. For a line from 0 to 10
    // and a selection from 3 to 6 these are 0-3, 3-6 and 6-10. With nothing to show, both cuts lie
    // at the end and the first part is the whole line.
    int a = showSel ? std::clamp(SelMin(), l.Start, l.End) : l.End;
    int bnd = showSel ? std::clamp(SelMax(), l.Start, l.End) : l.End;
    struct TSeg {
      int From, To;
      bool Selected;
    } segs[3] = {{l.Start, a, false}, {a, bnd, true}, {bnd, l.End, false}};
    for (const TSeg& s : segs) {
      if (s.To <= s.From) continue;
      int x = x0 + CharX(s.From);
      // The line's width is used at its end, because for a wrapped line the position there belongs
      // to the next line and would give 0.
      int xe = x0 + (s.To < l.End ? CharX(s.To) : l.Width);
      if (xe < fr.Left || x > fr.Right) continue;
      if (s.Selected) {
        FillRect(DC, Rect(x, y, xe, y + lh), GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(DC, text);
      }
      TextOut(DC, x, y, Utf32ToUtf8(std::u32string_view(disp).substr(static_cast<std::size_t>(s.From), static_cast<std::size_t>(s.To - s.From))));
    }
  }
  RestoreDC(DC, saved);
  // Drawn last, over the text and with the clip lifted.
  if (HandleAllocated()) DrawCaret(Handle(), DC);
}

// ---------------------------------------------------------------- the window's scroll bars

void TCustomEdit::UpdateScrollBars() {
  // A window made later is brought up to date by CreateWnd; a single-line edit has no bars.
  if (!HandleAllocated() || (FScrollBars == ssNone && !IsMultiLine())) return;
  EnsureLayout();
  // With 10 lines and 4 visible, the range is 0 to 9 with a page of 4. By the native bar's
  // convention its last position is then 6, the same limit that ScrollLines keeps.
  int lines = LayoutLineCount(), vis = VisibleLineCount();
  int widest = WidestLine();
  int w = std::max(1, FormatRect().Width());
  // Wrapped text never scrolls sideways: the horizontal bar stays, with nothing to scroll.
  FBars->SetInfo({0, FWordWrap ? 0 : std::max(0, widest), w, FScrollX}, {0, std::max(0, lines - 1), vis, FTopLine});
}

void TCustomEdit::ScrollLines(int Lines) {
  // Moves the view and leaves the caret at its character, even if that goes out of sight. Callers
  // may pass more lines than there are, since the result is clamped.
  int top = std::clamp(FTopLine + Lines, 0, std::max(0, LayoutLineCount() - VisibleLineCount()));
  if (top == FTopLine) return;
  FTopLine = top;
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::WndProc(TMessage& M) {
  // The bars see the mouse first, so a press they take does not also move the caret.
  if (FBars->MouseMessage(M)) return;
  TWinControl::WndProc(M);
}

// ---------------------------------------------------------------- messages

void TCustomEdit::Dispatch(TMessage& M) {
  if (FBars->Dispatch(M)) return;
  switch (M.Msg) {
    case CN_COMMAND:
      // The control's own notifications end here; a code other than EN_CHANGE is dropped.
      if (HiWord(M.WParam) == EN_CHANGE) Change();
      return;
    case CM_FONTCHANGED:
      TWinControl::Dispatch(M);
      InvalidateLayout();
      if (Focused() && HandleAllocated()) {
        // The caret is as high as a line, so it is made anew for the new font. The layout had to
        // be invalidated before, or LineHeight would give the old height.
        CreateCaret(Handle(), 1, LineHeight());
        UpdateCaret();
        ShowCaret(Handle());
      }
      if (AutoSize()) AdjustSize();
      return;
    case CM_CTL3DCHANGED:
    case CM_BIDIMODECHANGED:
      TWinControl::Dispatch(M);
      // CreateParams uses both Ctl3D and BiDiMode, so either change needs a new window style.
      RecreateForStyle();
      if (AutoSize()) AdjustSize();
      return;
    case CM_ENABLEDCHANGED:
      TWinControl::Dispatch(M);
      Invalidate();
      return;
    default:
      break;
  }
  TWinControl::Dispatch(M);
}

void TCustomEdit::FocusDefault(bool Gained) {
  if (Gained) {
    CreateCaret(Handle(), 1, LineHeight());
    UpdateCaret();
    ShowCaret(Handle());
  } else {
    FSelecting = false;
    // The window that gained the focus may already have made its own caret, which must survive.
    if (CaretWindow() == Handle()) DestroyCaret();
  }
  Invalidate();
}

void TCustomEdit::SetSelMessage(TMessage& M) {
  // The cast through a signed integer of pointer size keeps -1 as -1.
  int s = static_cast<int>(static_cast<std::intptr_t>(M.WParam));
  int e = static_cast<int>(M.LParam);
  if (s == -1) {
    MoveSelection(FCaret, FCaret);
    return;
  }
  if (s < 0) s = 0;
  // A negative end means the end of the text. The start may lie behind the end; it becomes the
  // anchor and the end the caret, so the selection then runs backwards.
  if (e < 0 || e > Length()) e = Length();
  s = std::min(s, Length());
  // Inside a line break the position goes before it.
  auto fix = [&](int i) { return (i > 0 && i < Length() && FChars[static_cast<std::size_t>(i - 1)] == U'\r' && FChars[static_cast<std::size_t>(i)] == U'\n') ? i - 1 : i; };
  MoveSelection(fix(s), fix(e));
}

void TCustomEdit::CopySelection() {
  // Masked text does not reach the clipboard, and with nothing selected the clipboard keeps what
  // it had.
  if (FPasswordChar != 0 || SelMin() == SelMax()) return;
  Clipboard()->SetAsText(Utf32ToUtf8(std::u32string_view(FChars).substr(static_cast<std::size_t>(SelMin()), static_cast<std::size_t>(SelMax() - SelMin()))));
}

void TCustomEdit::PasteText() {
  if (FReadOnly) return;
  std::u32string t = Utf8ToUtf32(Clipboard()->AsText());
  if (t.empty()) return;
  t = IsMultiLine() ? NormaliseBreaks(t) : FirstLine(t);
  InsertTyped(t);
}

// The messages of the native edit, one handler each; false for the others.
bool TCustomEdit::EditMessage(TMessage& M) {
  switch (M.Msg) {
    case EM_GETSEL: EMGetSel(M); return true;
    case EM_SETSEL: SetSelMessage(M); return true;
    case EM_GETRECT:
      if (M.LParam) *reinterpret_cast<TRect*>(M.LParam) = FormatRect();
      return true;
    case EM_SETRECT:
    case EM_SETRECTNP: EMSetRect(M); return true;
    case EM_SCROLL: EMScroll(M); return true;
    case EM_LINESCROLL: EMLineScroll(M); return true;
    case EM_SCROLLCARET:
      // The text is unchanged, so the layout is kept and only the view moves to the caret.
      Relayout(false);
      M.Result = 1;
      return true;
    case EM_GETMODIFY: M.Result = FModified ? 1 : 0; return true;
    case EM_SETMODIFY: FModified = M.WParam != 0; return true;
    case EM_GETLINECOUNT: M.Result = IsMultiLine() ? LayoutLineCount() : 1; return true;
    case EM_LINEINDEX: EMLineIndex(M); return true;
    case EM_LINELENGTH: EMLineLength(M); return true;
    case EM_LINEFROMCHAR: EMLineFromChar(M); return true;
    case EM_GETLINE: EMGetLine(M); return true;
    case EM_REPLACESEL: EMReplaceSel(M); return true;
    case EM_LIMITTEXT: EMLimitText(M); return true;
    case EM_GETLIMITTEXT: M.Result = FMaxLength > 0 ? FMaxLength : kNoLimit; return true;
    case EM_CANUNDO:
    case EM_UNDO:
    case WM_UNDO:
    case EM_EMPTYUNDOBUFFER: M.Result = 0; return true;  // no undo of its own
    case EM_GETFIRSTVISIBLELINE:
      // A multi-line edit answers with a line; a single-line one answers with the first character
      // visible at the left edge.
      M.Result = IsMultiLine() ? FTopLine : CharFromPos({FormatRect().Left, FormatRect().Top});
      return true;
    case EM_SETREADONLY: EMSetReadOnly(M); return true;
    case EM_SETPASSWORDCHAR: EMSetPasswordChar(M); return true;
    case EM_GETPASSWORDCHAR: M.Result = static_cast<LRESULT>(FPasswordChar); return true;
    case EM_SETMARGINS: EMSetMargins(M); return true;
    case EM_GETMARGINS: M.Result = MakeLParam(FLeftMargin, FRightMargin); return true;
    case EM_POSFROMCHAR: EMPosFromChar(M); return true;
    case EM_CHARFROMPOS: EMCharFromPos(M); return true;
    case WM_CUT: WMCut(M); return true;
    case WM_COPY: CopySelection(); return true;
    case WM_PASTE: PasteText(); return true;
    case WM_CLEAR: WMClear(M); return true;
    default: return false;
  }
}

// The layout changed (formatting rectangle, margins, password character): lay the text out
// again when asked, keep the caret in view and repaint.
void TCustomEdit::Relayout(bool Layout) {
  // Must come before ScrollCaret, which measures the text again as soon as the layout is marked
  // invalid.
  if (Layout) InvalidateLayout();
  ScrollCaret();
  UpdateCaret();
  Invalidate();
}

// Either pointer may be null. The packed result has just 16 bits for each end, so longer texts
// need the pointers.
void TCustomEdit::EMGetSel(TMessage& M) {
  if (M.WParam) *reinterpret_cast<DWORD*>(M.WParam) = static_cast<DWORD>(SelMin());
  if (M.LParam) *reinterpret_cast<DWORD*>(M.LParam) = static_cast<DWORD>(SelMax());
  M.Result = MakeLParam(SelMin(), SelMax());
}

void TCustomEdit::EMSetRect(TMessage& M) {
  // A null rectangle goes back to the client area less the margins.
  FHasFormatRect = M.LParam != 0;
  if (M.LParam) FFormatRect = *reinterpret_cast<const TRect*>(M.LParam);
  Relayout(true);
}

void TCustomEdit::EMScroll(TMessage& M) {
  int before = FTopLine;
  if (IsMultiLine()) {
    // A page is one line less than the view, so one line stays visible for orientation.
    int page = std::max(1, VisibleLineCount() - 1);
    switch (LoWord(M.WParam)) {
      case SB_LINEUP: ScrollLines(-1); break;
      case SB_LINEDOWN: ScrollLines(1); break;
      case SB_PAGEUP: ScrollLines(-page); break;
      case SB_PAGEDOWN: ScrollLines(page); break;
      default: break;
    }
  }
  // The low word reports the lines really moved, which is 0 at either end of the text.
  M.Result = MakeLParam(FTopLine - before, 1);
}

void TCustomEdit::EMLineScroll(TMessage& M) {
  M.Result = 1;
  if (!IsMultiLine()) return;
  ScrollLines(static_cast<int>(M.LParam));
  if (FWordWrap) return;
  // The horizontal amount counts characters, taken as 8 pixels each, the same step as a click on
  // the horizontal bar's arrow.
  FScrollX = std::max(0, FScrollX + static_cast<int>(static_cast<std::intptr_t>(M.WParam)) * 8);
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::EMLineIndex(TMessage& M) {
  int line = static_cast<int>(static_cast<std::intptr_t>(M.WParam));
  // -1 asks for the line with the caret; a line that does not exist gives -1 back.
  if (line == -1) line = LineOfChar(FCaret);
  M.Result = line >= 0 && line < LayoutLineCount() ? LayoutLineStart(line) : -1;
}

void TCustomEdit::EMLineLength(TMessage& M) {
  // The parameter is a character position, not a line number. A negative one stands for the
  // caret's line.
  int idx = static_cast<int>(static_cast<std::intptr_t>(M.WParam));
  int line = LineOfChar(idx < 0 ? FCaret : ClampIndex(idx));
  M.Result = LayoutLineEnd(line) - LayoutLineStart(line);
}

void TCustomEdit::EMLineFromChar(TMessage& M) {
  int idx = static_cast<int>(static_cast<std::intptr_t>(M.WParam));
  // A negative position means the start of the selection here, where EMLineLength uses the caret.
  M.Result = LineOfChar(idx < 0 ? SelMin() : ClampIndex(idx));
}

// The buffer's first word holds its size in bytes; the line goes in as whole characters.
void TCustomEdit::EMGetLine(TMessage& M) {
  auto* buf = reinterpret_cast<char*>(M.LParam);
  if (!buf) return;
  Word size = 0;
  // Copied byte by byte because a char buffer need not be aligned for a Word, and read now because
  // the text will overwrite it.
  std::copy_n(buf, sizeof(Word), reinterpret_cast<char*>(&size));
  int line = IsMultiLine() ? static_cast<int>(M.WParam) : 0;
  M.Result = 0;
  if (line < 0 || line >= LayoutLineCount()) return;
  int s = LayoutLineStart(line), e = LayoutLineEnd(line);
  String t = Utf32ToUtf8(std::u32string_view(FChars).substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
  // Counted in bytes, then taken back to the start of a character: "abé" is 4 bytes, so a size of
  // 3 would split the last letter and 2 are copied. No terminator is written.
  std::size_t n = std::min<std::size_t>(t.size(), size);
  while (n > 0 && n < t.size() && !IsCharStart(t, n)) --n;
  std::copy_n(t.data(), n, buf);
  M.Result = static_cast<LRESULT>(n);
}

void TCustomEdit::EMReplaceSel(TMessage& M) {
  std::u32string t = Utf8ToUtf32(M.LParam ? reinterpret_cast<const char*>(M.LParam) : "");
  if (IsMultiLine()) t = NormaliseBreaks(t);
  t = ApplyCase(t);
  if (FMaxLength > 0) {
    // Kept at 0 or more, because text set by code may already exceed the limit. Unlike typing, a
    // text that is too long is cut without a beep.
    int room = std::max(0, FMaxLength - (Length() - (SelMax() - SelMin())));
    if (static_cast<int>(t.size()) > room) t.resize(static_cast<std::size_t>(room));
  }
  ReplaceChars(SelMin(), SelMax(), t, true);
}

void TCustomEdit::EMLimitText(TMessage& M) {
  FMaxLength = static_cast<int>(M.WParam);
  // The checks elsewhere ask for a limit above 0, so a value that turns negative in the conversion
  // also means no limit.
  if (FMaxLength >= kNoLimit) FMaxLength = 0;
}

void TCustomEdit::EMSetReadOnly(TMessage& M) {
  FReadOnly = M.WParam != 0;
  if (HandleAllocated())
    SetWindowStyles(FReadOnly ? (WindowStyle() | ES_READONLY) : (WindowStyle() & ~ES_READONLY), WindowExStyle());
  Invalidate();
  M.Result = 1;
}

void TCustomEdit::EMSetPasswordChar(TMessage& M) {
  FPasswordChar = static_cast<Char>(M.WParam);
  // The mask has other widths than the text, so every position has to be measured again.
  Relayout(true);
}

void TCustomEdit::EMSetMargins(TMessage& M) {
  // Has to be tested first: this value has all 16 low bits set and would pass for both margin
  // flags below.
  if (M.WParam == EC_USEFONTINFO) {
    FLeftMargin = FRightMargin = 1;
  } else {
    if (M.WParam & EC_LEFTMARGIN) FLeftMargin = LoWord(static_cast<std::uintptr_t>(M.LParam));
    if (M.WParam & EC_RIGHTMARGIN) FRightMargin = HiWord(static_cast<std::uintptr_t>(M.LParam));
  }
  Relayout(true);
}

void TCustomEdit::EMPosFromChar(TMessage& M) {
  int idx = static_cast<int>(static_cast<std::intptr_t>(M.WParam));
  // The position behind the last character has no character, so it is refused as well.
  if (idx < 0 || idx >= Length()) {
    M.Result = -1;
    return;
  }
  TPoint p = PosFromChar(idx);
  M.Result = MakeLParam(p.X, p.Y);
}

void TCustomEdit::EMCharFromPos(TMessage& M) {
  int i = CharFromPos(PointFromLParam(M.LParam));
  M.Result = MakeLParam(i, LineOfChar(i));
}

void TCustomEdit::WMCut(TMessage&) {
  // A masked edit ignores the whole command instead of deleting text that was not copied.
  if (FReadOnly || FPasswordChar != 0 || SelMin() == SelMax()) return;
  CopySelection();
  ReplaceChars(SelMin(), SelMax(), {}, true);
}

void TCustomEdit::WMClear(TMessage&) {
  if (!FReadOnly && SelMin() != SelMax()) ReplaceChars(SelMin(), SelMax(), {}, true);
}

void TCustomEdit::KeyDownDefault(TMessage& M) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool multi = IsMultiLine();
  int caret = FCaret;
  // Stays -1 for a key that moves nothing, such as Page Up in a single-line edit.
  int target = -1;
  auto vertical = [&](int lines) {
    int line = LineOfChar(caret);
    int to = std::clamp(line + lines, 0, LayoutLineCount() - 1);
    // On the first or last line the caret keeps its place, though without Shift the move still
    // drops a selection.
    if (to == line) return caret;
    TPoint p = PosFromChar(caret);
    TRect fr = FormatRect();
    return CharFromPos({p.X, fr.Top + (to - FTopLine) * LineHeight()});
  };
  switch (M.WParam) {
    case VK_LEFT:
      // Without Shift, Left first collapses a selection to its near side: one from 2 to 5 gives 2,
      // and Right gives 5. Ctrl counts only when there is nothing to collapse.
      target = (!shift && FAnchor != FCaret) ? SelMin() : (ctrl ? WordLeft(caret) : PrevPos(caret));
      break;
    case VK_RIGHT:
      target = (!shift && FAnchor != FCaret) ? SelMax() : (ctrl ? WordRight(caret) : NextPos(caret));
      break;
    case VK_UP:
      // A single-line edit takes Up and Down as Left and Right.
      target = multi ? vertical(-1) : ((!shift && FAnchor != FCaret) ? SelMin() : PrevPos(caret));
      break;
    case VK_DOWN:
      target = multi ? vertical(1) : ((!shift && FAnchor != FCaret) ? SelMax() : NextPos(caret));
      break;
    case VK_PRIOR:
      if (multi) target = vertical(-std::max(1, VisibleLineCount() - 1));
      break;
    case VK_NEXT:
      if (multi) target = vertical(std::max(1, VisibleLineCount() - 1));
      break;
    case VK_HOME:
      target = (multi && !ctrl) ? LayoutLineStart(LineOfChar(caret)) : 0;
      break;
    case VK_END:
      target = (multi && !ctrl) ? LayoutLineEnd(LineOfChar(caret)) : Length();
      break;
    case VK_DELETE:
      if (shift) Perform(WM_CUT);
      else DeleteSelectionOr(1);
      return;
    case VK_INSERT:
      if (shift) Perform(WM_PASTE);
      else if (ctrl) Perform(WM_COPY);
      return;
    default:
      return;
  }
  if (target < 0) return;
  // With Shift the anchor stays and the selection grows or shrinks at the caret.
  MoveSelection(shift ? FAnchor : target, target);
}

void TCustomEdit::CharDefault(TMessage& M) {
  Char c = static_cast<Char>(M.WParam);
  bool multi = IsMultiLine();
  switch (c) {
    // Ctrl with a letter arrives as a control code: 3, 22 and 24 are C, V and X, and 1 is A. They
    // are handled before the read-only check, so copying and selecting still work there.
    case 3: Perform(WM_COPY); return;
    case 22: Perform(WM_PASTE); return;
    case 24: Perform(WM_CUT); return;
    case 26: return;  // no undo
    case 1: MoveSelection(0, Length()); return;
    case 8: DeleteSelectionOr(-1); return;
    case 13:
    case 10:
      if (!multi) {
        MessageBeep(0);
        return;
      }
      if (FReadOnly) {
        MessageBeep(0);
        return;
      }
      // Breaks are stored as the pair that PrevPos and NextPos treat as one step.
      InsertTyped(U"\r\n");
      return;
    case 9:
      if (multi && !FReadOnly) InsertTyped(U"\t");
      return;
    case 27:
      if (!multi) MessageBeep(0);
      return;
    default:
      break;
  }
  if (c < 32 || c == 127) return;
  if (FReadOnly) {
    MessageBeep(0);
    return;
  }
  // Digits-only has no field here, so it is looked up in the live window's style.
  if (HandleAllocated() && (WindowStyle() & ES_NUMBER) && !(c >= U'0' && c <= U'9')) {
    MessageBeep(0);
    return;
  }
  InsertTyped(std::u32string(1, c));
}

void TCustomEdit::MouseDefault(TMessage& M) {
  TPoint p = PointFromLParam(M.LParam);
  switch (M.Msg) {
    case WM_LBUTTONDOWN: {
      // The focus comes first, because entering the control may change the selection; the click
      // then has the last word.
      if (!Focused() && CanFocus()) SetFocus();
      int i = CharFromPos(p);
      bool shift = (M.WParam & MK_SHIFT) != 0;
      MoveSelection(shift ? FAnchor : i, i);
      FSelecting = true;
      return;
    }
    case WM_LBUTTONDBLCLK:
      if (!Focused() && CanFocus()) SetFocus();
      SelectWordAt(CharFromPos(p));
      // The button is still down after a double click, and a small move would otherwise replace
      // the selected word by a drag.
      FSelecting = false;
      return;
    case WM_MOUSEMOVE:
      // The button state is checked too, so a drag whose release went elsewhere does not continue
      // when the mouse returns.
      if (FSelecting && (M.WParam & MK_LBUTTON)) MoveSelection(FAnchor, CharFromPos(p));
      return;
    case WM_LBUTTONUP:
      FSelecting = false;
      return;
    default:
      return;
  }
}

void TCustomEdit::DefaultHandler(TMessage& M) {
  if (EditMessage(M)) return;
  switch (M.Msg) {
    case WM_SETTEXT:
      DoSetTextMessage(M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String(), M);
      return;
    case WM_GETDLGCODE:
      // A multi-line edit asks for all keys, so Enter and Tab reach it; a single-line one leaves
      // those to the form.
      M.Result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (IsMultiLine() ? DLGC_WANTALLKEYS : 0);
      return;
    case WM_KEYDOWN:
      KeyDownDefault(M);
      return;
    case WM_CHAR:
      CharDefault(M);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      WMMouseDefault(M);
      return;
    case WM_SETFOCUS:
      WMSetFocusDefault(M);
      return;
    case WM_KILLFOCUS:
      WMKillFocusDefault(M);
      return;
    case WM_PAINT:
      WMPaintDefault(M);
      return;
    case WM_SIZE:
      WMSizeDefault(M);
      return;
    case WM_SETCURSOR:
      if (static_cast<HWND>(M.WParam) == Handle() && static_cast<short>(LoWord(static_cast<WPARAM>(M.LParam))) == HTCLIENT) {
        TPoint p;
        GetCursorPos(&p);
        p = ScreenToClient(p);
        Widget()->setCursor(gui_glue::QtCursor(PtInRect(ClientRect(), p) ? crIBeam : crArrow));
        M.Result = 1;
        return;
      }
      break;
    case WM_VSCROLL:
      WMVScrollDefault(M);
      return;
    case WM_HSCROLL:
      WMHScrollDefault(M);
      return;
    case WM_MOUSEWHEEL:
      WMMouseWheelDefault(M);
      return;
    default:
      break;
  }
  TWinControl::DefaultHandler(M);
}

void TCustomEdit::WMMouseDefault(TMessage& M) {
  MouseDefault(M);
  // The edit acts first, so the selection is already up to date when the inherited handling runs.
  TWinControl::DefaultHandler(M);
}

void TCustomEdit::WMSetFocusDefault(TMessage& M) {
  TWinControl::DefaultHandler(M);
  FocusDefault(true);
}

void TCustomEdit::WMKillFocusDefault(TMessage& M) {
  TWinControl::DefaultHandler(M);
  FocusDefault(false);
}

void TCustomEdit::WMPaintDefault(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  if (dc) PaintEdit(dc);
}

void TCustomEdit::WMSizeDefault(TMessage& M) {
  TWinControl::DefaultHandler(M);
  // A new width can move every wrap point.
  InvalidateLayout();
  ScrollCaret();
  UpdateCaret();
}

void TCustomEdit::WMVScrollDefault(TMessage& M) {
  if (IsMultiLine()) {
    int code = LoWord(M.WParam);
    int page = std::max(1, VisibleLineCount() - 1);
    switch (code) {
      case SB_LINEUP: ScrollLines(-1); break;
      case SB_LINEDOWN: ScrollLines(1); break;
      case SB_PAGEUP: ScrollLines(-page); break;
      case SB_PAGEDOWN: ScrollLines(page); break;
      case SB_THUMBTRACK:
      // The bar reports an absolute line and ScrollLines wants a distance, hence the subtraction.
      case SB_THUMBPOSITION: ScrollLines(static_cast<short>(HiWord(M.WParam)) - FTopLine); break;
      case SB_TOP: ScrollLines(-FTopLine); break;
      case SB_BOTTOM: ScrollLines(LayoutLineCount()); break;
      default: break;
    }
  }
}

void TCustomEdit::WMHScrollDefault(TMessage& M) {
  int w = std::max(1, FormatRect().Width());
  int x = FScrollX;
  switch (LoWord(M.WParam)) {
    case SB_LINELEFT: x -= 8; break;
    case SB_LINERIGHT: x += 8; break;
    case SB_PAGELEFT: x -= w; break;
    case SB_PAGERIGHT: x += w; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = static_cast<short>(HiWord(M.WParam)); break;
    case SB_LEFT: x = 0; break;
    // Simply far to the right; the clamp below brings it back to the real end.
    case SB_RIGHT: x = 1 << 20; break;
    default: return;
  }
  x = std::clamp(x, 0, std::max(0, WidestLine() + 1 - w));
  if (x != FScrollX) {
    FScrollX = x;
    UpdateScrollBars();
    UpdateCaret();
    Invalidate();
  }
}

void TCustomEdit::WMMouseWheelDefault(TMessage& M) {
  if (IsMultiLine()) {
    // The product is formed before the division, so part of a notch still counts: at 3 lines a
    // notch, 120 gives -3 and 40 gives -1. Turning the wheel forward moves the text towards its
    // start.
    int lines = -WheelDeltaOf(M.WParam) * (Mouse ? Mouse->WheelScrollLines() : 3) / 120;
    ScrollLines(lines);
    M.Result = 1;
  }
}
