/*
 * Runs a calculator that keeps its current number only as the caption of the display label. Button
 * clicks and typed characters end in ApplyKey, which edits that text or passes operators to
 * ApplyOperator, then refreshes the caption of the equals button. FState tells whether the next
 * digit starts a new number, extends the shown one or is refused after an error; FOperator and
 * FOperand hold the unfinished operation. The pop-up overrides ApplyKey and reads the equals
 * caption to decide whether Enter calculates or closes, so that caption has to follow the state.
 */
#include "grid/CalculatorEh.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"
#include "gui/Screen.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
const char* const kLayoutName = "forms/TCALCULATOREH.txt";
constexpr Char kCtrlC = 3, kCtrlV = 22, kBackspace = 8, kEnter = 13, kEscape = 27;
const char* const kEqualsCaption = "=";

bool IsOperatorKey(Char Key) {
  switch (Key) {
    case kEnter: case U'%': case U'*': case U'+': case U'-': case U'/': case U'=': return true;
    default: return false;
  }
}

bool IsArithmetic(Char Op) { return Op == U'*' || Op == U'+' || Op == U'-' || Op == U'/'; }

Char UpperKey(Char Key) { return Key >= U'a' && Key <= U'z' ? Key - U'a' + U'A' : Key; }
}  // namespace

// ================================================================ TCalculatorEh

KELM_PUBLISH(TCalculatorEh) {
  Published(b);
  b.Method("SpeedButtonClick", &TCalculatorEh::SpeedButtonClick);
}

TCalculatorEh::TCalculatorEh(TComponent* AOwner) : inherited(AOwner) {
  FPixelsPerInch = Screen ? Screen->PixelsPerInch() : 96;
  // The layout creates the display and the buttons, so it is loaded before the loop over the
  // components; ApplyDesignSize below in turn does nothing until AutoSize is on.
  LoadLayout();
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButtonEh*>(Components(i))) {
      b->SetStyle(ebsGlyphEh);
      b->SetActive(true);
    }
  SetAutoSize(true);
  ApplyDesignSize();
  RefreshEqualsCaption();
}

TCalculatorEh::~TCalculatorEh() = default;

void TCalculatorEh::LoadLayout() {
  FTextHeight = 0;
  LoadLayoutResource(this, kLayoutName);
  assert(Panel1 && TextBox && spEqual);
  ScaleLayout();
  NotifyControls(CM_PARENTBIDIMODECHANGED);
}

void TCalculatorEh::ScaleLayout() {
  int now = 0;
  if (FPixelsPerInch > 0 && FTextHeight > 0) {
    Canvas()->Font()->Assign(Font());
    now = Canvas()->TextHeight("0");
  }
  // Laid out for the stored text height: scaled by the height "0" has in the font here.
  if (now <= 0 || now == FTextHeight) return;
  // With a stored height of 13 and 16 measured here, a width of 184 becomes 226 (184 * 16 / 13,
  // rounded).
  auto scale = [&](int v) { return MulDiv(v, now, FTextHeight); };
  std::function<void(TWinControl*)> scaleChildren = [&](TWinControl* Parent) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
      TControl* c = Parent->Controls(i);
      c->SetBounds(scale(c->Left()), scale(c->Top()), scale(c->Width()), scale(c->Height()));
      if (auto* w = dynamic_cast<TWinControl*>(c)) scaleChildren(w);
    }
  };
  scaleChildren(this);
  FClientWidth = scale(FClientWidth);
  FClientHeight = scale(FClientHeight);
}

void TCalculatorEh::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is part of the creation parameters, so it needs a new window; the handle is made at
  // once because the outer size depends on that window's margins.
  RecreateWnd();
  HandleNeeded();
  ApplyDesignSize();
}

void TCalculatorEh::SetDesignClientWidth(int Value) {
  FClientWidth = Value;
  ApplyDesignSize();
}

void TCalculatorEh::SetDesignClientHeight(int Value) {
  FClientHeight = Value;
  ApplyDesignSize();
}

void TCalculatorEh::SetPixelsPerInch(int Value) {
  if (Value == FPixelsPerInch || (Value != 0 && Value <= 35)) return;
  if (ComponentState().Contains(csLoading) && FPixelsPerInch == 0) return;
  FPixelsPerInch = Value;
}

int TCalculatorEh::FrameExtent() {
  TRect nc = NonClientMargins();
  return nc.Top + nc.Bottom;
}

void TCalculatorEh::ApplyDesignSize() {
  if (!AutoSize()) return;
  TRect nc = NonClientMargins();
  // The stored sizes are those of the client area: 184 x 127 with margins of 2 on each side gives
  // a control of 188 x 131.
  SetBounds(Left(), Top(), FClientWidth + nc.Left + nc.Right, FClientHeight + FrameExtent());
}

void TCalculatorEh::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) P.ExStyle |= WS_EX_CLIENTEDGE;
    else P.Style |= WS_BORDER;
  }
}

void TCalculatorEh::CreateWnd() {
  TCustomControl::CreateWnd();
  ApplyDesignSize();
}

TSpeedButtonEh* TCalculatorEh::Button(const String& Name) const {
  return dynamic_cast<TSpeedButtonEh*>(FindComponent(Name));
}

Char TCalculatorEh::KeyOfTag(int Tag) {
  static constexpr Char kKeys[24] = {0,    U'7', U'8', U'9', U'/', U'S', U'C', U'4', U'5', U'6', U'*', U'%',
                                     0,    U'1', U'2', U'3', U'-', U'R', kBackspace, U'0', U'I', U'.', U'+', U'='};
  return Tag >= 0 && Tag < 24 ? kKeys[Tag] : 0;
}

void TCalculatorEh::SpeedButtonClick(TObject* Sender) {
  auto* c = dynamic_cast<TComponent*>(Sender);
  if (!c) return;
  Char key = KeyOfTag(static_cast<int>(c->Tag()));
  // The call is virtual, so in the pop-up a click on the equals button can close it just as the
  // key does.
  if (key != 0) ApplyKey(key);
}

String TCalculatorEh::DisplayText() const { return TextBox->Caption(); }

void TCalculatorEh::SetDisplayText(const String& Text) { TextBox->SetCaption(Text); }

double TCalculatorEh::DisplayValue() const {
  if (FState == csErrorEh) return 0;
  return StrToFloat(DisplayText());
}

void TCalculatorEh::ShowValue(double Value) { SetDisplayText(FloatToStrF(Value, ffGeneral, 15, 0)); }

void TCalculatorEh::Reset() {
  FState = csReadyEh;
  SetDisplayText("0");
  // An equals sign as the operator means that nothing is pending: ApplyOperator then leaves the
  // shown number as it is.
  FOperator = U'=';
  FOperand = 0;
}

// Starts a new number only after a finished one; during an entry it changes nothing, so further
// digits are appended. Callers read the display again afterwards because it may just have become
// "0".
void TCalculatorEh::StartEntry() {
  if (FState != csReadyEh) return;
  FState = csEnteringEh;
  SetDisplayText("0");
}

void TCalculatorEh::SetError() {
  FState = csErrorEh;
  SetDisplayText(SCalcErrorEh);
}

String TCalculatorEh::EqualsCaption() const { return spEqual->Caption(); }

void TCalculatorEh::RefreshEqualsCaption() {
  bool pending = FOperand != 0 && FState == csEnteringEh && IsArithmetic(FOperator);
  spEqual->SetCaption(pending ? kEqualsCaption : SCalcOkEh);
}

// Completes the pending operation if a second number was entered, then stores the new operator
// with the shown result as its first operand. For 2 + 3 =, the plus stores 2; the equals sign
// still finds the plus in FOperator, shows 5 and stores 5.
void TCalculatorEh::ApplyOperator(Char Key) {
  if (FState == csEnteringEh) {
    FState = csReadyEh;
    double r = DisplayValue();
    if (Key == U'%') {
      // A percentage is a plain fraction for * and /, but a share of the first operand for + and
      // -: 200 * 10 % makes r 0.1 and shows 20, while 200 + 10 % makes r 20 and shows 220.
      if (FOperator == U'*' || FOperator == U'/') r = r / 100;
      else if (FOperator == U'+' || FOperator == U'-') r = FOperand * r / 100;
    }
    switch (FOperator) {
      case U'*': ShowValue(FOperand * r); break;
      case U'+': ShowValue(FOperand + r); break;
      case U'-': ShowValue(FOperand - r); break;
      case U'/':
        if (r == 0) SetError();
        else ShowValue(FOperand / r);
        break;
      default: break;
    }
  }
  // A second operator key only replaces the pending one.
  FOperator = Key;
  FOperand = DisplayValue();
}

void TCalculatorEh::ApplyKey(Char Key) {
  Key = UpperKey(Key);
  if (FState == csErrorEh && Key != U'C') return;
  const Char separator = static_cast<unsigned char>(FormatSettings().DecimalSeparator);
  String text = DisplayText();
  if (Key == separator) {
    StartEntry();
    text = DisplayText();
    if (text.find(char(separator)) == String::npos) SetDisplayText(text + char(separator));
  } else if (Key == kCtrlC) {
    Clipboard()->SetAsText(text);
  } else if (Key == kCtrlV) {
    if (Clipboard()->HasFormat(CF_TEXT)) ShowValue(StrToFloat(Trim(Clipboard()->AsText())));
  } else if (Key == kBackspace) {
    // A finished result becomes "0" first, so Backspace clears it whole. During an entry "12"
    // becomes "1", and "-5" becomes "0" rather than a lone minus sign.
    StartEntry();
    text = DisplayText();
    bool minusAndDigit = Length(text) == 2 && text[0] == '-';
    SetDisplayText(Length(text) > 1 && !minusAndDigit ? Copy(text, 1, Length(text) - 1) : String("0"));
  } else if (Key == kEscape || Key == U'C') {
    Reset();
  } else if (Key >= U'0' && Key <= U'9') {
    StartEntry();
    text = DisplayText();
    if (text == "0") text.clear();
    // The limit counts characters, the decimal separator among them: 15, or 16 with a leading
    // minus. A number in exponent form takes no more digits, since they would change its exponent.
    int room = !text.empty() && text[0] == '-' ? 16 : 15;
    if (text.find('E') == String::npos && Length(text) < room) text += char(Key);
    SetDisplayText(text.empty() ? String("0") : text);
  } else if (Key == U'I') {
    ShowValue(-DisplayValue());
  } else if (Key == U'R') {
    // The result counts as finished, so the next digit starts a new number. The state is set
    // before the test because SetError has to be able to replace it.
    FState = csReadyEh;
    double v = DisplayValue();
    if (v == 0) SetError();
    else ShowValue(1 / v);
  } else if (Key == U'S') {
    FState = csReadyEh;
    double v = DisplayValue();
    if (v < 0) SetError();
    else ShowValue(std::sqrt(v));
  } else if (IsOperatorKey(Key)) {
    ApplyOperator(Key);
  }
  RefreshEqualsCaption();
}

void TCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_DELETE) {
    ApplyKey(U'C');
    Key = 0;
  }
}

void TCalculatorEh::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0) return;
  ApplyKey(Key);
  Key = 0;
}

bool TCalculatorEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (FState != csErrorEh) ShowValue(DisplayValue() - 1);
  return true;
}

bool TCalculatorEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FState != csErrorEh) ShowValue(DisplayValue() + 1);
  return true;
}

// ================================================================ TPopupCalculatorEh

KELM_PUBLISH(TPopupCalculatorEh) {}

TPopupCalculatorEh::TPopupCalculatorEh(TComponent* AOwner) : TCalculatorEh(AOwner) {
  TControlStyle style = ControlStyle();
  style += csReplicatable;
  SetControlStyle(style);
  SetVisible(false);
  SetCtl3D(true);
  SetParentCtl3D(false);
  SetTabStop(false);
  SetFlatButtons(true);
  // A window made while the calculator was built had the plain calculator's styles.
  RecreateWnd();
  ApplyDesignSize();
}

void TPopupCalculatorEh::CreateParams(TCreateParams& P) {
  TCalculatorEh::CreateParams(P);
  // Makes a top-level window without a parent out of the child window. The inherited border styles
  // are dropped because PaintBorder draws the 3-D frame itself, in the space reserved under
  // WM_NCCALCSIZE; without Ctl3D the plain system border is used.
  P.Style = (P.Style & ~(WS_CHILD | WS_BORDER)) | WS_POPUP;
  if (!Ctl3D()) P.Style |= WS_BORDER;
  P.ExStyle = (P.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  P.WndParent = 0;
}

void TPopupCalculatorEh::PaintBorder(HDC DC) {
  if (!DC || !Ctl3D()) return;
  TRect r = Rect(0, 0, Width(), Height());
  HBRUSH frame = GetSysColorBrush(COLOR_3DDKSHADOW);
  FrameRect(DC, r, frame);
  InflateRect(r, -1, -1);
  DrawEdge(DC, r, BDR_RAISEDINNER, BF_RECT);
}

void TPopupCalculatorEh::CloseUp(bool Accept) {
  if (IDropDownOwnerEh* owner = DropDownOwnerOf(this)) owner->CloseDropDown(Accept);
}

bool TPopupCalculatorEh::CanCloseOnEnter() { return EqualsCaption() == SCalcOkEh; }

void TPopupCalculatorEh::ApplyKey(Char Key) {
  // With 2 + 3 entered the button reads "=", so the first Enter goes on to the calculator and
  // shows 5; the button then has its Ok caption and a second Enter accepts.
  if ((Key == kEnter || Key == U'=') && CanCloseOnEnter()) {
    CloseUp(true);
    return;
  }
  TCalculatorEh::ApplyKey(Key);
}

void TPopupCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    Key = 0;
    CloseUp(false);
    return;
  }
  TCalculatorEh::KeyDown(Key, Shift);
}

Variant TPopupCalculatorEh::GetDropDownValue() {
  // An error value lets the receiver tell this state from a real 0, which is what DisplayValue
  // would return.
  if (State() == csErrorEh) return VarError(0);
  return Variant(DisplayValue());
}

void TPopupCalculatorEh::SetDropDownValue(const Variant& Value) {
  Reset();
  ShowValue(VarIsNull(Value) || VarIsEmpty(Value) ? 0.0 : Value.AsDouble());
  RefreshEqualsCaption();
}

void TPopupCalculatorEh::SetFlatButtons(bool Value) {
  // The field starts out true, so the constructor's call changes no value, yet it still has to
  // reach the buttons; hence the early return only when there are no components.
  if (FFlatButtons == Value && ComponentCount() == 0) return;
  FFlatButtons = Value;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButtonEh*>(Components(i))) b->SetFlat(Value);
}

void TPopupCalculatorEh::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_NCCALCSIZE:
      TCalculatorEh::Dispatch(M);
      // LParam points to a rectangle or to a structure that begins with one, so one cast serves
      // both forms of the message.
      if (auto* r = reinterpret_cast<TRect*>(M.LParam)) InflateRect(*r, -FrameWidth(), -FrameWidth());
      return;
    case WM_NCPAINT:
      TCalculatorEh::Dispatch(M);
      PaintBorder(reinterpret_cast<HDC>(M.WParam));
      return;
    case WM_MOUSEACTIVATE:
      M.Result = MA_NOACTIVATE;
      return;
    case WM_GETDLGCODE:
      M.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    case CM_WANTSPECIALKEY:
      if (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) {
        M.Result = 1;
        CloseUp(M.WParam == VK_RETURN);
        return;
      }
      break;
    case CM_CALENDARCLOSE:  // the drop-downs' deferred close
      CloseUp(false);
      return;
    default:
      break;
  }
  TCalculatorEh::Dispatch(M);
}
