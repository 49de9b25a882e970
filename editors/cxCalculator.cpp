/*
 * Runs a calculator with a memory as a single control: it lays out and paints the keys and turns
 * keyboard and mouse input into key codes. Both kinds of input end in ExecuteKey, which passes the
 * code to digit entry, operators, unary functions or memory. The number is handled as display
 * text, read through ReadDisplay and written through WriteDisplay, which the popup version
 * redirects to its editor. CalcState tells whether a digit starts a new entry, extends one or is
 * refused after an error, while PendingKey and FirstOperand hold the operation that waits for its
 * second number.
 */
#include "editors/cxCalculator.h"

#include "core/ClassBuilder.h"
#include "core/FloatFormat.h"
#include "core/FormatSettings.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "editors/cxCanvas.h"
#include "editors/cxClasses.h"
#include "editors/cxLookAndFeelPainters.h"
#include "gui/Clipbrd.h"

#include <cfloat>
#include <cmath>

KELM_PUBLISH(TcxCustomCalculator) { Published(b); }

namespace {

// Caption, caption colour and place of every key; the top row (Back, CE, C) and the memory
// column are placed apart from the keypad grid.
struct TKeyInfo {
  const char* Caption;
  TColor Color;
  int Row, Column;  // keypad rows 1..4, columns 0..4; memory column -1; top row 0
};
// The order must match TcxCalcKey, because ArrangeButtons casts the array index to the key code.
// The decimal caption here is replaced by the locale's separator.
constexpr TKeyInfo kKeys[kCalcKeyCount] = {
    {"Back", clMaroon, 0, 0},  {"CE", clMaroon, 0, 1}, {"C", clMaroon, 0, 2},  {"MC", clRed, 1, -1},
    {"MR", clRed, 2, -1},      {"MS", clRed, 3, -1},   {"M+", clRed, 4, -1},   {"0", clBlue, 4, 0},
    {"1", clBlue, 3, 0},       {"2", clBlue, 3, 1},    {"3", clBlue, 3, 2},    {"4", clBlue, 2, 0},
    {"5", clBlue, 2, 1},       {"6", clBlue, 2, 2},    {"7", clBlue, 1, 0},    {"8", clBlue, 1, 1},
    {"9", clBlue, 1, 2},       {"+/-", clBlue, 4, 1},  {",", clBlue, 4, 2},    {"/", clRed, 1, 3},
    {"*", clRed, 2, 3},        {"-", clRed, 3, 3},     {"+", clRed, 4, 3},     {"sqrt", clNavy, 1, 4},
    {"%", clNavy, 2, 4},       {"1/x", clNavy, 3, 4},  {"=", clRed, 4, 4},
};

bool IsBinaryOperator(TcxCalcKey K) { return K == ckDiv || K == ckMul || K == ckSub || K == ckAdd; }
// Percent counts as an operator because, like "=", it completes the pending operation.
bool IsOperator(TcxCalcKey K) { return IsBinaryOperator(K) || K == ckPercent || K == ckEquals; }
// The digit codes must be consecutive: AppendDigit gets the digit by subtracting ck0.
bool IsDigitKey(TcxCalcKey K) { return K >= ck0 && K <= ck9; }

void RemoveAll(String& S, const String& What) {
  // An empty string is found everywhere and erasing it removes nothing, so the loop would not end;
  // the locale's currency string can be empty.
  if (What.empty()) return;
  for (std::size_t p = S.find(What); p != String::npos; p = S.find(What, p)) S.erase(p, What.size());
}

// What the calculator shows must stay a number a double holds: the editor stores its value
// as one, and a display of "INF" could be read back by nobody.
bool Representable(Extended X) { return std::isfinite(X) && std::fabs(X) <= Extended(DBL_MAX); }

}  // namespace

TcxCustomCalculator::TcxCustomCalculator(TComponent* AOwner) : TcxControl(AOwner) {
  {
    // The first size is the design size; the keys scale at the first real resize.
    TRestore<bool> noScaling(FResizing, true);
    SetWidth(198);
    SetHeight(CalcClientHeight);
  }
  SetControlStyle({csCaptureMouse, csOpaque});
  SetColor(clBtnFace);
  SetParentColor(false);
  SetTabStop(true);
  SetWantedKeys({wkArrows, wkTab, wkChars, wkAll});
  // Gives every key its bounds at the design size, so hit tests and painting work before the first
  // resize.
  ArrangeButtons();
}

String TcxCustomCalculator::ErrorText() { return TranslateLibraryString("错误"); }

void TcxCustomCalculator::SetFitFontToButtons(bool Value) {
  if (FFitFontToButtons == Value) return;
  FFitFontToButtons = Value;
  // The flag decides whether the font or the window sets the key size, so switching it is handled
  // like a change of font.
  HandleFontChange();
}

TcxLookAndFeelPainterClass TcxCustomCalculator::GetKeyPainter() { return TcxStandardLookAndFeelPainter::Instance(); }

void TcxCustomCalculator::RequestClose(TObject* Sender, TcxPopupCloseReason Reason) {
  if (OnCloseRequest) OnCloseRequest(Sender, Reason);
}

String TcxCustomCalculator::DisplayText() {
  String s;
  ReadDisplay(s);
  return s;
}

// ---------------------------------------------------------------- layout

void TcxCustomCalculator::ArrangeButtons() {
  const int w = KeyWidth, h = KeyHeight, ww = WideKeyWidth, gx = KeyGapX, gy = KeyGapY;
  // At a key height of 22, with keys 28 wide and gaps of 3, the keypad starts at 41 and ends at
  // 193. One more gap makes the client width of 196 that ScaleToClient computes.
  const int keypadLeft = 3 * gx + w + 4;
  const int rightEdge = keypadLeft + 4 * (w + gx) + w;
  for (int i = 0; i < kCalcKeyCount; ++i) {
    TcxCalcKeyRec& k = Keys[i];
    const TKeyInfo& info = kKeys[i];
    k.Kind = TcxCalcKey(i);
    // The separator is read at each layout, so a changed locale shows on the key after the next
    // one.
    k.Caption = i == ckDecimal ? String(1, FormatSettings().DecimalSeparator) : String(info.Caption);
    k.Color = info.Color;
    k.Down = k.Grayed = false;
    if (info.Row == 0) {
      // C ends at the keypad's right edge; CE and Back each end a gap to the left of the next.
      const int right = rightEdge - (2 - info.Column) * (ww + gy);
      // With wide keys of 48 and gaps of 3, C spans 145 to 193, CE 94 to 142 and Back 43 to 91.
      k.Bounds = TRect{right - ww, gy, right, gy + h};
    } else {
      const int top = gy + info.Row * (h + gy);
      const int left = info.Column < 0 ? gx : keypadLeft + info.Column * (w + gx);
      k.Bounds = TRect{left, top, left + w, top + h};
    }
  }
  // A new layout also drops the pending operation and the memory, but leaves the displayed text
  // alone.
  ResetCalc();
}

void TcxCustomCalculator::ResetCalc() {
  // With ckEquals pending and the state ready, the text on display stands as a finished result:
  // "+" takes it as the first operand, while a digit replaces it.
  PendingKey = ckEquals;
  CalcState = cstReady;
  MemoryValue = 0;
  UpdateMemoryKeys();
}

void TcxCustomCalculator::UpdateMemoryKeys() {
  Keys[ckMemClear].Grayed = Keys[ckMemRecall].Grayed = MemoryValue == 0;
}

void TcxCustomCalculator::ScaleToClient(int W, int H) {
  int keyHeight;
  if (FFitFontToButtons) {
    // The height is capped in proportion to the width, so that keys sized by the height still fit
    // across a narrow window.
    H = std::min(H, MulDiv(W, 131, 198));
    // Measures how far five key rows and six gaps are from the height H. The search starts at 22,
    // the smallest key, and grows while the next size comes closer: for H = 160, key height 27
    // takes 159 and 28 takes 164, so it stops at 27.
    auto distance = [H](int kh) { return std::abs(5 * kh + 6 * MulDiv(kh, 3, 22) - H); };
    keyHeight = 22;
    while (distance(keyHeight + 1) < distance(keyHeight)) ++keyHeight;
  } else {
    TcxScreenCanvas canvas;
    keyHeight = 2 * canvas.FontLineHeight(Font());
  }
  KeyHeight = keyHeight;
  // The other measures keep their proportion to the key height: 22 gives keys 28 wide, gaps of 3
  // and wide keys of 48.
  KeyWidth = MulDiv(keyHeight, 28, 22);
  KeyGapX = KeyGapY = MulDiv(keyHeight, 3, 22);
  WideKeyWidth = MulDiv(KeyWidth, 17, 10);
  KeyFontSize = MulDiv(keyHeight, 8, 22);
  CalcClientHeight = 5 * keyHeight + 6 * KeyGapY;
  CalcClientWidth = 6 * KeyWidth + 8 * KeyGapX + 4;
  ArrangeButtons();
}

void TcxCustomCalculator::Resize() {
  // Taking the computed client size calls Resize again; that inner call only passes on.
  if (!FResizing) {
    TRestore<bool> guard(FResizing, true);
    ScaleToClient(ClientWidth(), ClientHeight());
    SetClientWidth(CalcClientWidth);
    SetClientHeight(CalcClientHeight);
  }
  TcxControl::Resize();
}

// A point in a gap between keys belongs to none of them and gives ckNone.
TcxCalcKey TcxCustomCalculator::KeyAt(int X, int Y) const {
  for (const TcxCalcKeyRec& k : Keys)
    if (PtInRect(k.Bounds, TPoint{X, Y})) return k.Kind;
  return ckNone;
}

// ---------------------------------------------------------------- the engine

void TcxCustomCalculator::ExecuteKey(TcxCalcKey Key) {
  // The event comes before the error test, so a handler also hears of keys that are then refused.
  if (OnKeyButtonClick) OnKeyButtonClick(this, Key);
  if (Key >= ckNone) return;
  // After an error only C and CE get through; any other key shows the error text again.
  if (CalcState == cstError && Key != ckClear && Key != ckClearEntry) return ShowCalcError();
  if (Key == ckDecimal) {
    // After a result this first writes "0", so the point begins "0." instead of being added to the
    // result. Within an entry it changes nothing, and a second separator is ignored.
    StartEntry();
    const String s = DisplayText();
    if (s.find(FormatSettings().DecimalSeparator) == String::npos) WriteDisplay(s + FormatSettings().DecimalSeparator);
    return;
  }
  if (IsDigitKey(Key)) return AppendDigit(Key);
  if (IsOperator(Key)) return ApplyOperator(Key);
  switch (Key) {
    case ckBack: return DeleteLastChar();
    case ckSign: {
      Extended v;
      // The state is left alone, so after the sign of a result is changed the next digit still
      // starts a new number.
      if (TryDisplayValue(v)) SetDisplayValue(-v);
      return;
    }
    case ckSqrt:
    case ckRecip: return ApplyUnary(Key);
    case ckClear:
    case ckClearEntry: return ClearCalc();
    default: return MemoryKey(Key);
  }
}

void TcxCustomCalculator::AppendDigit(TcxCalcKey Key) {
  StartEntry();
  String s = DisplayText();
  // A lone zero is replaced, or typing 5 would give "05".
  if (s == "0") s.clear();
  // A leading sign does not count against the digits an entry may have.
  const std::size_t minus = s.find('-');
  // With CalcPrecision 15 a leading "-" raises the limit to 16, leaving room for fifteen digits. A
  // decimal separator does use up one place, and a precision of 0 or 1 still allows two
  // characters.
  const int limit = std::max<int>(2, CalcPrecision) + (minus == String::npos ? 0 : int(minus) + 1);
  if (Length(s) < limit) WriteDisplay(s + char('0' + (Key - ck0)));
  else if (ErrorBeep) MessageBeep(0);
}

void TcxCustomCalculator::DeleteLastChar() {
  // After a result this writes "0" first, so Back clears a result as a whole rather than cutting
  // its last digit.
  StartEntry();
  const String s = DisplayText();
  const int n = Length(s);
  // "-5" becomes "0", since a lone "-" would be left on display as a text that is no number.
  if (n <= 1 || (n == 2 && s[0] == '-')) WriteDisplay("0");
  else WriteDisplay(Copy(s, 1, n - 1));
}

void TcxCustomCalculator::ApplyUnary(TcxCalcKey Key) {
  // While + - * or / is pending, the result becomes its second operand: 5 + 9 sqrt = gives 5 + 3 =
  // 8. Otherwise it is final, and the next digit starts a new number.
  CalcState = IsBinaryOperator(PendingKey) ? cstEntered : cstReady;
  Extended v;
  if (!TryDisplayValue(v)) return;
  // A root of a negative number and the reciprocal of zero are caught before they are calculated.
  if (Key == ckSqrt ? v < 0 : v == 0) return ShowCalcError();
  SetDisplayValue(Key == ckSqrt ? std::sqrt(v) : 1 / v);
}

void TcxCustomCalculator::ApplyOperator(TcxCalcKey Key) {
  // Only a fresh entry completes the pending operation. Pressing + and then * in a row just
  // replaces the operator, with the first operand unchanged.
  if (CalcState == cstEntered) {
    CalcState = cstReady;
    Extended v;
    if (!TryDisplayValue(v)) return;
    if (Key == ckPercent) {
      // For * and / the percentage is a plain fraction, for + and - a share of the first operand:
      // 200 * 10 % gives 200 * 0.1 = 20, and 200 + 10 % gives 200 + 20 = 220.
      if (PendingKey == ckDiv || PendingKey == ckMul) v = v / 100;
      else if (PendingKey == ckSub || PendingKey == ckAdd) v = FirstOperand * v / 100;
    }
    switch (PendingKey) {
      case ckDiv:
        if (v == 0) return ShowCalcError();
        SetDisplayValue(FirstOperand / v);
        break;
      case ckMul: SetDisplayValue(FirstOperand * v); break;
      case ckSub: SetDisplayValue(FirstOperand - v); break;
      case ckAdd: SetDisplayValue(FirstOperand + v); break;
      default: break;
    }
    // A result too large for a double has put the error text on display, which must not be taken
    // as the next operand.
    if (CalcState == cstError) return;
  }
  PendingKey = Key;
  // The operand is read back from the display, so the calculation goes on with the rounded number
  // shown: 1 / 3 at 15 digits continues as 0.333333333333333.
  if (!TryDisplayValue(FirstOperand)) return;
  if ((Key == ckPercent || Key == ckEquals) && OnResultShown) OnResultShown(this);
}

void TcxCustomCalculator::MemoryKey(TcxCalcKey Key) {
  Extended v = 0;
  switch (Key) {
    case ckMemClear: MemoryValue = 0; break;
    case ckMemRecall:
      // Forcing the ready state makes StartEntry begin a new entry, so the recalled number
      // replaces the display and counts as entered, fit to be a second operand.
      CalcState = cstReady;
      StartEntry();
      SetDisplayValue(MemoryValue);
      return;
    case ckMemStore:
    case ckMemAdd:
      // A number stored or added to memory counts as finished, so the next digit starts a new one.
      CalcState = cstReady;
      if (!TryDisplayValue(v)) return;
      MemoryValue = Key == ckMemStore ? v : MemoryValue + v;
      break;
    default: return;
  }
  UpdateMemoryKeys();
  InvalidateKey(ckMemClear);
  InvalidateKey(ckMemRecall);
}

void TcxCustomCalculator::StartEntry() {
  // Does nothing within an entry or after an error, which lets the entry methods call it first
  // without a test of their own.
  if (CalcState != cstReady) return;
  CalcState = cstEntered;
  WriteDisplay("0");
}

void TcxCustomCalculator::ClearCalc() {
  // C and CE both come here. The error state and the pending operation go, but the memory stays.
  CalcState = cstReady;
  SetDisplayValue(0);
  PendingKey = ckEquals;
}

void TcxCustomCalculator::ShowCalcError() {
  // The state lasts until it is cleared, while the text goes out like any other display; the
  // editor recognizes a failed calculation by comparing its text with ErrorText.
  CalcState = cstError;
  WriteDisplay(ErrorText());
  if (ErrorBeep) MessageBeep(0);
}

bool TcxCustomCalculator::TryDisplayValue(Extended& Value) {
  Value = 0;
  // After an error the display holds words, not a number. Reporting 0 with success keeps a second
  // error from being raised.
  if (CalcState == cstError) return true;
  String s = Trim(DisplayText());
  // An editor without a value has an empty text, which counts as 0 here.
  if (s.empty()) s.push_back('0');
  // The editor may show grouped digits, so "1,234" is read as 1234.
  RemoveAll(s, String(1, FormatSettings().ThousandSeparator));
  if (TryStrToFloat(s, Value) && Representable(Value)) return true;
  Value = 0;
  ShowCalcError();
  return false;
}

Extended TcxCustomCalculator::GetDisplayValue() {
  Extended v;
  TryDisplayValue(v);
  return v;
}

void TcxCustomCalculator::SetDisplayValue(Extended X) {
  if (!Representable(X)) return ShowCalcError();
  // The precision is kept between 2 and 18 digits, whatever CalcPrecision holds.
  const int digits = std::min(18, std::max<int>(2, CalcPrecision));
  const String text = FloatToStrF(X, ffGeneral, digits, 0);
  // An unchanged text is neither written nor announced, so a step such as the root of 1 does not
  // mark the editor as changed.
  if (text == DisplayText()) return;
  WriteDisplay(text);
  if (OnDisplayChanged) OnDisplayChanged(this);
}

void TcxCustomCalculator::CopyDisplay() { Clipboard()->SetAsText(DisplayText()); }

void TcxCustomCalculator::PasteDisplay() {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  String s = Clipboard()->AsText();
  RemoveAll(s, FormatSettings().CurrencyString);
  Extended v;
  // A text that is no number leaves the display as it was: pasting must not wipe an amount.
  if (!TryStrToFloat(Trim(s), v) || !Representable(v)) {
    if (ErrorBeep) MessageBeep(0);
    return;
  }
  SetDisplayValue(v);
  // The pasted number counts as an entry, so the next operator uses it as an operand. This also
  // ends an error state left from before.
  CalcState = cstEntered;
}

// ---------------------------------------------------------------- keys

TcxCalcKey TcxCustomCalculator::KeyOfChar(Char C) {
  switch (C) {
    case 8: return ckBack;
    case '%': return ckPercent;
    case '*': return ckMul;
    case '+': return ckAdd;
    // Either character means the decimal key whatever the locale, and the text gets the locale's
    // separator.
    case ',':
    case '.': return ckDecimal;
    case '-': return ckSub;
    case '/': return ckDiv;
    case '=': return ckEquals;
    case '@': return ckSqrt;
    default: return C >= '0' && C <= '9' ? TcxCalcKey(ck0 + (C - '0')) : ckNone;
  }
}

TcxCalcKey TcxCustomCalculator::KeyOfVirtualKey(Word Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_RETURN: return ckEquals;
    case VK_ESCAPE: return ckClear;
    case VK_DELETE: return ckClearEntry;
    // Ctrl+C is left to KeyPress, which receives it as character 3 and copies the display.
    case 'C': return ctrl ? ckNone : ckClear;
    case 'L': return ctrl ? ckMemClear : ckNone;
    case 'M': return ctrl ? ckMemStore : ckNone;
    case 'P': return ctrl ? ckMemAdd : ckNone;
    case 'R': return ctrl ? ckMemRecall : ckRecip;
    case VK_F9: return ckSign;
    default: return ckNone;
  }
}

void TcxCustomCalculator::PressKeyDown(TcxCalcKey Key) {
  if (Key >= ckNone) return;
  Keys[Key].Down = true;
  InvalidateKey(Key);
  // Paints the pressed key at once, before its action runs.
  Update();
  // Back is left to KeyPress, which runs it for every character; running it here as well would
  // delete two digits at the first press.
  if (Key != ckBack) ExecuteKey(Key);
}

void TcxCustomCalculator::ReleaseKeyDown(TcxCalcKey Key) {
  if (Key >= ckNone) return;
  Keys[Key].Down = false;
  InvalidateKey(Key);
  KeyDownKey = ckNone;
  Update();
}

void TcxCustomCalculator::KeyDown(Word& Key, TShiftState Shift) {
  TcxControl::KeyDown(Key, Shift);
  const TcxCalcKey k = KeyOfVirtualKey(Key, Shift);
  // A held key sends repeated key-down messages; the noted key turns them away, so it acts once.
  if (k == ckNone || k == KeyDownKey) return;
  // The previous key is let up first, so no more than one key is drawn down by the keyboard even
  // when its release was missed.
  ReleaseKeyDown(KeyDownKey);
  KeyDownKey = k;
  PressKeyDown(k);
}

void TcxCustomCalculator::KeyPress(Char& Key) {
  TcxControl::KeyPress(Key);
  // Ctrl+V arrives as character 22 and Ctrl+C as 3; neither stands for a calculator key below.
  if (Key == 22) PasteDisplay();
  else if (Key == 3) CopyDisplay();
  const TcxCalcKey k = KeyOfChar(Key);
  if (k != ckNone && k != KeyDownKey) {
    ReleaseKeyDown(KeyDownKey);
    KeyDownKey = k;
    PressKeyDown(k);
  }
  // Back acts on every character the keyboard repeats; the other keys once per press.
  if (KeyDownKey == ckBack) ExecuteKey(ckBack);
}

void TcxCustomCalculator::KeyUp(Word& Key, TShiftState Shift) {
  TcxControl::KeyUp(Key, Shift);
  ReleaseKeyDown(KeyDownKey);
}

// ---------------------------------------------------------------- mouse

bool TcxCustomCalculator::FocusesOnClick() { return !EmbeddedInPopup && TcxControl::FocusesOnClick(); }

void TcxCustomCalculator::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!IsInDesigner() && !EmbeddedInPopup && (CanFocusNow() || !GetParentForm(this)) && !Focused()) SetFocus();
  if (Button == mbLeft) {
    const TcxCalcKey k = KeyAt(X, Y);
    if (k != ckNone && !Keys[k].Grayed) {
      // With the mouse captured, a release outside the control is still reported here. The press
      // only shows the key down; MouseUp executes it.
      SetMouseCapture(true);
      MouseTracking = true;
      MouseDownKey = k;
      TrackMouse(X, Y);
    }
  }
  TcxControl::MouseDown(Button, Shift, X, Y);
}

void TcxCustomCalculator::TrackMouse(int X, int Y) {
  TcxCalcKeyRec& k = Keys[MouseDownKey];
  // The key looks pressed only while the pointer is over it, which shows that letting go elsewhere
  // will not run it.
  const bool down = KeyAt(X, Y) == MouseDownKey;
  if (k.Down == down) return;
  k.Down = down;
  InvalidateKey(MouseDownKey);
}

bool TcxCustomCalculator::HotTracking() {
  return GetKeyPainter()->HotTracksButtons() && Enabled() && !Dragging();
}

void TcxCustomCalculator::MouseMove(TShiftState Shift, int X, int Y) {
  if (MouseTracking && MouseDownKey != ckNone) {
    TrackMouse(X, Y);
  } else if (HotTracking()) {
    const TcxCalcKey k = KeyAt(X, Y);
    if (k != HotKeyIndex) {
      const TcxCalcKey old = HotKeyIndex;
      HotKeyIndex = k;
      // Only the key left and the key entered are repainted, and grayed ones not at all, as they
      // have no hot look.
      if (old != ckNone && !Keys[old].Grayed) InvalidateKey(old);
      if (k != ckNone && !Keys[k].Grayed) InvalidateKey(k);
    }
  }
  TcxControl::MouseMove(Shift, X, Y);
}

void TcxCustomCalculator::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TcxCalcKey held = MouseDownKey;
  if (held != ckNone && Keys[held].Down) {
    Keys[held].Down = false;
    InvalidateKey(held);
  }
  // This has to be worked out before the tracking fields are cleared below.
  const bool wasDown = MouseTracking && held != ckNone && KeyAt(X, Y) == held;
  if (MouseTracking) {
    SetMouseCapture(false);
    MouseTracking = false;
  }
  MouseDownKey = ckNone;
  // The key runs after the capture and the mouse fields are released, so an event handler it calls
  // finds the control at rest.
  if (wasDown && Button == mbLeft) ExecuteKey(held);
  TcxControl::MouseUp(Button, Shift, X, Y);
}

void TcxCustomCalculator::HandleMouseLeave(TControl* AControl) {
  TcxControl::HandleMouseLeave(AControl);
  if (!HotTracking()) return;
  InvalidateKey(HotKeyIndex);
  HotKeyIndex = ckNone;
}

void TcxCustomCalculator::HandleFocusChange() {
  TcxControl::HandleFocusChange();
  // Only "=" is drawn differently with the focus, so it alone is repainted.
  InvalidateKey(ckEquals);
}

void TcxCustomCalculator::HandleFontChange() {
  // A changed font cuts the tie to the parent's font, except while loading, when the stored
  // setting must not be overwritten.
  if (!IsLoading()) SetParentFont(false);
  TcxControl::HandleFontChange();
}

void TcxCustomCalculator::Dispatch(TMessage& Message) {
  TcxControl::Dispatch(Message);
  if (Message.Msg == CM_ENABLEDCHANGED) Invalidate();
}

// ---------------------------------------------------------------- painting

void TcxCustomCalculator::CreateParams(TCreateParams& Params) {
  TcxControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  if (EmbeddedInPopup) {
    Params.Style &= ~WS_BORDER;
  } else if (CalcBorder == 1) {
    // The two edges exclude each other: the sunken edge replaces the thin border instead of adding
    // to it.
    if (Ctl3D()) {
      Params.ExStyle |= WS_EX_CLIENTEDGE;
      Params.Style &= ~WS_BORDER;
    } else {
      Params.Style |= WS_BORDER;
    }
  }
}

void TcxCustomCalculator::InvalidateKey(TcxCalcKey Key) {
  // ckNone and a control without a window are passed over here, so callers need not test for them.
  if (Key < ckNone && HandleAllocated()) InvalidateArea(Keys[Key].Bounds, false);
}

void TcxCustomCalculator::Paint() {
  TcxCanvas* c = cxCanvas();
  c->Brush()->SetColor(Color());
  c->FillArea(ClientRect());
  c->Font()->Assign(Font());
  if (FFitFontToButtons) {
    c->Font()->SetSize(KeyFontSize);
    c->Font()->SetStyle(KeyFontSize >= 10 ? TFontStyles{fsBold} : TFontStyles{});
  }
  std::unique_ptr<TcxRegion> clip(c->ReadClipRegion());
  // Keys outside the area to be repainted are skipped, so a change to one key does not redraw the
  // whole pad.
  const TRect area = clip->BoundsRect();
  TcxLookAndFeelPainterClass painter = GetKeyPainter();
  for (const TcxCalcKeyRec& k : Keys) {
    TRect dummy;
    if (IntersectRect(dummy, k.Bounds, area)) PaintKey(c, k, painter);
  }
}

void TcxCustomCalculator::PaintKey(TcxCanvas* C, const TcxCalcKeyRec& Key, TcxLookAndFeelPainterClass Painter) {
  const bool focused = Focused();
  TcxPainterButtonState state = pbsNormal;
  // The first state that fits wins: a disabled key never looks pressed, and the key held by the
  // mouse does not turn hot when the pointer leaves it.
  if (Key.Grayed || !Enabled()) state = pbsDisabled;
  else if (Key.Down) state = pbsPressed;
  else if (Key.Kind == HotKeyIndex && Key.Kind != MouseDownKey) state = pbsHot;
  else if (Key.Kind == ckEquals && focused) state = pbsDefault;
  // The painter gets no caption and draws only the button itself; the text follows below in the
  // key's own colour, shifted when pressed.
  Painter->PaintButton(C, Key.Bounds, "", state, true, clcxDefault, clcxDefault);
  TRect r = Key.Bounds;
  if (state == pbsPressed) OffsetRect(r, Painter->PressedTextShift(), Painter->PressedTextShift());
  C->Font()->SetColor(Key.Color);
  // A clear brush keeps the text from covering the button face with a background; the solid style
  // is restored for the next key.
  C->Brush()->SetStyle(bsClear);
  C->OutputText(Key.Caption, r, txAlignHCenter | txAlignVCenter | txSingleLine | txShowPrefix,
                state != pbsDisabled);
  C->Brush()->SetStyle(bsSolid);
  if (FocusFrameOnEquals && focused && Key.Kind == ckEquals) {
    TRect f = Key.Bounds;
    InflateRect(f, -3, -3);
    C->DrawFocusMarker(f);
  }
}
