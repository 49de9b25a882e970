// TControl: bounds, alignment requests, properties with their change messages, mouse
// messages, actions and dragging.
#include "gui/Control.h"

#include "gui/Application.h"
#include "gui/DragImages.h"
#include "gui/Forms.h"
#include "gui/QtGlue_p.h"
#include "gui/Screen.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Filer.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/TypInfo.h"
#include "core/Scope.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>

// ================================================================ cursors by name

namespace {

// Both lookups scan this table from the top, so the first matching entry decides if a value or
// name ever appears twice.
struct TCursorName {
  TCursor Value;
  const char* Name;
};
const TCursorName kCursorNames[] = {
    {crDefault, "crDefault"},   {crArrow, "crArrow"},         {crCross, "crCross"},
    {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"},   {crSizeNS, "crSizeNS"},
    {crSizeNWSE, "crSizeNWSE"}, {crSizeWE, "crSizeWE"},       {crUpArrow, "crUpArrow"},
    {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},         {crNoDrop, "crNoDrop"},
    {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},       {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},   {crNo, "crNo"},               {crAppStart, "crAppStart"},
    {crHelp, "crHelp"},         {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
    {crNone, "crNone"},         {crSize, "crSize"},
};

// The bool exists to make the lambda run during static initialisation, which registers both
// conversion functions under the type name "TCursor" without a call from elsewhere.
[[maybe_unused]] const bool kCursorIdentsRegistered = [] {
  RegisterIntegerConsts("TCursor", IdentToCursor, CursorToIdent);
  return true;
}();

}  // namespace

// On false Ident is left as it was, so the caller must supply its own fallback, as CursorToString
// does with the number.
bool CursorToIdent(Int64 Cursor, String& Ident) {
  for (const auto& c : kCursorNames)
    if (c.Value == Cursor) {
      Ident = c.Name;
      return true;
    }
  return false;
}

// Names compare through SameText, so letter case does not matter: "crhelp" finds crHelp. On false
// Cursor keeps the value it came with.
bool IdentToCursor(const String& Ident, Int64& Cursor) {
  for (const auto& c : kCursorNames)
    if (SameText(Ident, c.Name)) {
      Cursor = c.Value;
      return true;
    }
  return false;
}

// The counterpart of StringToCursor. A value without a table entry is written as decimal digits,
// so a custom cursor 5 becomes "5" and reads back as 5.
String CursorToString(TCursor Cursor) {
  String s;
  if (CursorToIdent(Cursor, s)) return s;
  return std::to_string(Cursor);
}

// Names are tried before numbers. Text that is not in the table goes to StrToInt, which also
// decides what happens when it is no number.
TCursor StringToCursor(const String& S) {
  Int64 v = 0;
  if (IdentToCursor(S, v)) return static_cast<TCursor>(v);
  return static_cast<TCursor>(StrToInt(S));
}

// ================================================================ small helpers

namespace control_props {
// Always throws, so code after a call to it does not run.
void UnknownProperty(const char* Class, const char* Name) {
  throw EPropertyError(Format(SNoControlProperty, {String(Class), String(Name)}));
}
}  // namespace control_props

// For mouse messages, whose WParam carries Shift, Ctrl and the buttons as MK_ flags. Those flags
// have no bit for Alt, so Alt is read from the key state instead.
TShiftState KeysToShiftState(Word Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s += ssShift;
  if (Keys & MK_CONTROL) s += ssCtrl;
  if (Keys & MK_LBUTTON) s += ssLeft;
  if (Keys & MK_RBUTTON) s += ssRight;
  if (Keys & MK_MBUTTON) s += ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s += ssAlt;
  return s;
}

// For key messages, where Alt comes from the message's own data and so belongs to that keystroke.
// Shift and Ctrl are not in that data and are read from the key state.
TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s += ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s += ssCtrl;
  if (KeyData & AltMask) s += ssAlt;
  return s;
}

// For callers that have no message at hand. GetKeyState sets the high bit while a key or button is
// down, which makes the result negative, hence the tests against zero.
TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s += ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s += ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s += ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s += ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s += ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s += ssMiddle;
  return s;
}

// A hint may hold two texts split by a bar: "Save|Saves the file" gives "Save" here and "Saves the
// file" from GetLongHint. Without a bar both functions return the whole text.
String GetShortHint(const String& Hint) {
  auto p = Hint.find('|');
  return p == String::npos ? Hint : Hint.substr(0, p);
}

// Only the first bar splits, so "a|b|c" gives "b|c".
String GetLongHint(const String& Hint) {
  auto p = Hint.find('|');
  return p == String::npos ? Hint : Hint.substr(p + 1);
}

// The top of the parent chain when it is a form (an MDI child has no parent: it is the top).
TCustomForm* GetParentForm(TControl* Control) {
  while (Control && Control->Parent()) Control = Control->Parent();
  return KindCast<TCustomForm>(Control);
}

// Unlike GetParentForm this accepts a top that is not a form. A control without a parent is its
// own top.
TWinControl* GetTopParent(TControl* Control) {
  if (!Control) return nullptr;
  while (Control->Parent()) Control = Control->Parent();
  return KindCast<TWinControl>(Control);
}

// Removes the accelerator marks from a caption: "&File" becomes "File" and "A && B" becomes "A &
// B". An ampersand at the very end has no character to mark and comes out as an underscore.
String StripHotkey(const String& Text) {
  String out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '&') {
      if (i + 1 == Text.size()) {
        out += '_';
        break;
      }
      // Stepping over the mark and then copying the next character without a test is what turns a
      // doubled ampersand into a single one.
      ++i;
    }
    out += Text[i];
  }
  return out;
}

// The first ampersand that is not doubled decides and later ones are not looked at. In "R&&D
// &Open" the pair is skipped, so the key is O. Text without a mark matches no key.
bool IsAccel(Char Key, const String& Text) {
  std::size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] == '&') {
      if (i + 1 < Text.size() && Text[i + 1] == '&') {
        i += 2;
        continue;
      }
      std::size_t p = i + 1;
      if (p >= Text.size()) return false;
      // The marked character may take several bytes in UTF-8, so it is decoded whole. Both sides
      // are then turned back into strings, because the comparison that ignores case works on
      // strings.
      char32_t c = DecodeUtf8(Text, p);
      String a, b;
      AppendUtf8(a, c);
      AppendUtf8(b, Key);
      return AnsiSameText(a, b);
    }
    ++i;
  }
  return false;
}

// ================================================================ TSizeConstraints

KELM_PUBLISH(TSizeConstraints) { Published(b); }

// The fields are copied directly because the setters adjust the opposite limit and would resize
// the control once per value. The single Changed call applies the four limits together.
void TSizeConstraints::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
    FMaxHeight = s->FMaxHeight;
    FMaxWidth = s->FMaxWidth;
    FMinHeight = s->FMinHeight;
    FMinWidth = s->FMinWidth;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TSizeConstraints::GetOwner() const { return FControl; }

// Zero means no limit, and a negative value is taken as zero. The newest limit wins: with
// MinHeight 50, setting MaxHeight to 30 also lowers MinHeight to 30, so a set maximum is not left
// below the minimum.
void TSizeConstraints::SetMaxHeight(int v) {
  if (v < 0) v = 0;
  if (v == FMaxHeight) return;
  FMaxHeight = v;
  if (v > 0 && v < FMinHeight) FMinHeight = v;
  Changed();
}
void TSizeConstraints::SetMaxWidth(int v) {
  if (v < 0) v = 0;
  if (v == FMaxWidth) return;
  FMaxWidth = v;
  if (v > 0 && v < FMinWidth) FMinWidth = v;
  Changed();
}
// The mirror of SetMaxHeight: with MaxHeight 60, setting MinHeight to 80 raises MaxHeight to 80. A
// maximum of zero stays zero, since it stands for no limit.
void TSizeConstraints::SetMinHeight(int v) {
  if (v < 0) v = 0;
  if (v == FMinHeight) return;
  FMinHeight = v;
  if (FMaxHeight > 0 && v > FMaxHeight) FMaxHeight = v;
  Changed();
}
void TSizeConstraints::SetMinWidth(int v) {
  if (v < 0) v = 0;
  if (v == FMinWidth) return;
  FMinWidth = v;
  if (FMaxWidth > 0 && v > FMaxWidth) FMaxWidth = v;
  Changed();
}

// Passing the control its current bounds makes SetBounds run its constraint check, and nothing
// moves if the size already fits. While loading the control is left alone, but OnChange still
// runs.
void TSizeConstraints::Changed() {
  if (FControl && !FControl->ComponentState().Contains(csLoading)) FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
  OnChange(this);
}

// ================================================================ the action link of a control

TControlActionLink::TControlActionLink(TControl* AClient) : TBasicActionLink(AClient), FClient(AClient) {}

// The link holds no values itself. It asks the control, which answers false for a property it does
// not have.
bool TControlActionLink::ClientValue(TActionLinkProp Prop, Variant& Value) const {
  return FClient->ActionClientValue(Prop, Value);
}

void TControlActionLink::SetClientValue(TActionLinkProp Prop, const Variant& Value) {
  FClient->SetActionClientValue(Prop, Value);
}

// Gives the link access to the event field itself, not to a copy. TControl::Click later compares
// that field with the action's OnExecute.
TNotifyEvent* TControlActionLink::ClientOnClick() { return &FClient->OnClick; }

// ================================================================ drag objects

namespace {
// State of the one drag that can run at a time. gDragSource is set from BeginDrag until
// FinishDrag, while gDragObject stays null as long as the mouse has not passed the threshold.
TDragObject* gDragObject = nullptr;
// True when BeginDrag made the drag object itself, so FinishDrag must delete it. An object handed
// over by OnStartDrag is not deleted here.
bool gDragOwned = false;
TControl* gDragSource = nullptr;
TControl* gDragTarget = nullptr;
// The latest answer of the current target to DragOver. It selects the drag cursor and decides
// whether releasing the button drops.
bool gDragAccepted = false;
HWND gDragWindow = 0;
}  // namespace

TDragObject* CurrentDragObject() { return gDragObject; }

TCursor TDragControlObject::GetDragCursor(bool Accepted, int X, int Y) {
  if (!Accepted) return crNoDrop;
  return FControl ? FControl->DragCursor() : crDrag;
}

TObject* TDragControlObject::Source() { return FControl; }

// Without csDisplayDragImage in the control's style there are no images, and callers treat null as
// a drag shown by the cursor alone.
TDragImageList* TDragControlObject::GetDragImages() {
  if (!FControl || !FControl->ControlStyle().Contains(csDisplayDragImage)) return nullptr;
  return FControl->GetDragImages();
}

void TDragObject::HideDragImage() {
  if (TDragImageList* images = GetDragImages()) images->HideDragImage();
}

void TDragObject::ShowDragImage() {
  if (TDragImageList* images = GetDragImages()) images->ShowDragImage();
}

// ================================================================ TControl

KELM_PUBLISH(TControl) { Published(b); }

namespace {

// The window procedure a control starts with; recognisable, so a control can tell whether
// someone else's procedure stands in front of its own.
struct TOwnWindowProc {
  TControl* Control;
  void operator()(TMessage& M) const { Control->WndProc(M); }
};

}  // namespace

// The font's change event is tied to FontChanged, so editing the Font object directly, such as
// setting its size, reaches the control just as assigning a font does.
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  WindowProc = TOwnWindowProc{this};
  FFont = std::make_unique<TFont>();
  FFont->SetOnChange(TNotifyEvent(this, &TControl::FontChanged));
  FConstraints = std::make_unique<TSizeConstraints>(this);
}

// The stored functor must have the right type and also point at this control, since a procedure
// copied from another control would have the same type.
bool TControl::WindowProcIsOwn() const {
  const auto* own = WindowProc.target<TOwnWindowProc>();
  return own && own->Control == this;
}

void TControl::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  // During loading only the parts named in FScalingFlags are scaled. Afterwards position, size and
  // font all are.
  const TScalingFlags flags =
      ComponentState().Contains(csLoading) ? FScalingFlags : TScalingFlags{sfLeft, sfTop, sfWidth, sfHeight, sfFont};
  const int l = flags.Contains(sfLeft) ? MulDiv(Left(), M, D) : Left();
  const int t = flags.Contains(sfTop) ? MulDiv(Top(), M, D) : Top();
  // Scales the right edge and subtracts the scaled left edge, so touching controls still touch
  // after rounding. At 3/2, Left 3 and Width 5 give 12 - 5 = 7, and a neighbour at 8 moves to 12.
  // Scaling the width alone would give 8 and an overlap.
  const int w = flags.Contains(sfWidth) ? MulDiv(Left() + Width(), M, D) - MulDiv(Left(), M, D) : Width();
  const int h = flags.Contains(sfHeight) ? MulDiv(Top() + Height(), M, D) - MulDiv(Top(), M, D) : Height();
  SetBounds(l, t, w, h);
  // A font taken from the parent is not scaled here: changing it would go through FontChanged,
  // which clears FParentFont and cuts the link to the parent.
  if (!FParentFont && flags.Contains(sfFont)) FFont->SetSize(MulDiv(FFont->Size(), M, D));
}

void TControl::RestoreWindowProc() { WindowProc = TOwnWindowProc{this}; }

TControl::~TControl() {
  gui_glue::ControlDestroyed(this);
  // Ending the drag calls back into this control through DoEndDrag, so it has to happen before the
  // members are torn down.
  if (gDragSource == this) EndDrag(false);
  // Otherwise the next mouse move would send dsDragLeave to a destroyed control.
  if (gDragTarget == this) gDragTarget = nullptr;
  FActionLink.reset();
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
}

TComponent* TControl::GetParentComponent() const { return FParent; }

// A component that is not a windowed control is ignored without an error, and the present parent
// stays.
void TControl::SetParentComponent(TComponent* Value) {
  if (auto* w = KindCast<TWinControl>(Value)) SetParent(w);
}

// The control leaves the old parent's list before it enters the new one. It may not be its own
// parent, because the loops that walk up the parent chain would then never end. Null just detaches
// it.
void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation(SControlParentSelf);
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetName(const String& Value) {
  String old = Name();
  // The caption follows the name only while it still equals the old name, so this is worked out
  // before the rename. Renaming Button1 to OkButton changes the caption "Button1" but leaves
  // "Save" alone. Names read from a layout never touch the caption.
  bool follow = FControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                !ComponentState().Contains(csReading) && WindowText() == old;
  TComponent::SetName(Value);
  if (follow) SetText(Value);
}

// ---------------------------------------------------------------- bounds

void TControl::CheckConstraints(int& W, int& H) const {
  const TSizeConstraints& c = *FConstraints;
  if (c.MinWidth() > 0 && W < c.MinWidth()) W = c.MinWidth();
  if (c.MinHeight() > 0 && H < c.MinHeight()) H = c.MinHeight();
  if (c.MaxWidth() > 0 && W > c.MaxWidth()) W = c.MaxWidth();
  if (c.MaxHeight() > 0 && H > c.MaxHeight()) H = c.MaxHeight();
}

// The handler may change both sizes through the references, or refuse the new size by clearing the
// result. With no handler the size is accepted.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool r = true;
  OnCanResize(this, NewWidth, NewHeight, r);
  return r;
}

// The central path for moving and sizing. A new size passes OnCanResize, then automatic sizing,
// then the constraints. During loading these steps are skipped, so a layout's values are taken as
// written apart from negative sizes, which become zero.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  bool loading = ComponentState().Contains(csLoading);
  if (!loading) {
    // A refusal holds back the size only, and a new position passed in the same call still takes
    // effect.
    if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
      AWidth = FWidth;
      AHeight = FHeight;
    }
    if (FAutoSize && !CanAutoSize(AWidth, AHeight)) {
      AWidth = FWidth;
      AHeight = FHeight;
    }
    // Comes last so that neither the event handler nor automatic sizing can push the size past the
    // limits.
    CheckConstraints(AWidth, AHeight);
  }
  // Lets AdjustSize and TSizeConstraints::Changed call with the current bounds at no cost: unless
  // a step above altered the size, nothing is repainted or aligned.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool sized = AWidth != FWidth || AHeight != FHeight;
  UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
  // Must follow the update of the fields, because the anchor rules are computed from the new
  // position and size.
  UpdateAnchorRules();
  RequestAlign();
  // A windowed control reports its size through WM_SIZE.
  if (sized && !loading && !KindCast<TWinControl>(this)) Resize();
}

void TControl::UpdateBoundsRect(const TRect& R) {
  if (FParent && FVisible) FParent->InvalidateRect(&R);  // where it was
  FLeft = R.Left;
  FTop = R.Top;
  FWidth = R.Width();
  FHeight = R.Height();
  if (FParent && FVisible) {
    TRect r = BoundsRect();
    FParent->InvalidateRect(&r);
  }
}

// Taken whenever the control is placed by code or by its layout (the parent is then at its
// designed size, as alignment waits for the end of loading), never by alignment itself.
void TControl::UpdateAnchorRules() {
  // Set by SetAnchoredBounds. The rules must keep describing the placed layout, not the result of
  // following a resized parent.
  if (FAnchorMove) return;
  // Left and top anchoring needs no rule, since such a control keeps its place when the parent
  // grows. The zero size records that there is no reference.
  if (FAnchors == TAnchors{akLeft, akTop} || !FParent) {
    FOriginalParentSize = {0, 0};
    return;
  }
  // X holds the measure needed to place the control later: the width when both sides are anchored,
  // the left edge for right alone, otherwise the centre. For Left 10 and Width 80 these are 80, 10
  // and 50. Y works the same way vertically.
  if (FAnchors.Contains(akRight)) FAnchorRules.X = FAnchors.Contains(akLeft) ? FWidth : FLeft;
  else FAnchorRules.X = FLeft + FWidth / 2;
  if (FAnchors.Contains(akBottom)) FAnchorRules.Y = FAnchors.Contains(akTop) ? FHeight : FTop;
  else FAnchorRules.Y = FTop + FHeight / 2;
  // The parent's client size at this moment is the reference for the rules, so both must be taken
  // together.
  TRect pc = FParent->ClientRect();
  FOriginalParentSize = {pc.Right, pc.Bottom};
}

// Moves the control without recording new anchor rules. TRestore puts the flag back on leaving,
// also when SetBounds throws.
void TControl::SetAnchoredBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TRestore anchorMove(FAnchorMove, true);
  SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

TRect TControl::ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(int v) { SetClientSize(v, ClientHeight()); }
void TControl::SetClientHeight(int v) { SetClientSize(ClientWidth(), v); }

// Keeps the difference between outer and client size. With an outer width of 200 and a client
// width of 190, asking for 300 gives an outer width of 310.
void TControl::SetClientSize(int w, int h) {
  TRect c = ClientRect();
  SetBounds(FLeft, FTop, FWidth - c.Width() + w, FHeight - c.Height() + h);
}

// Adds up positions along the parent chain. Without a parent, Left and Top already count as screen
// coordinates.
TPoint TControl::ClientOrigin() const {
  if (!FParent) return {FLeft, FTop};
  TPoint p = FParent->ClientOrigin();
  return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

// Adds each level's position until AParent is reached; null means the direct parent. A control at
// (10, 5) on a panel at (20, 30) maps its point (1, 1) to (31, 36) in the panel's parent.
TPoint TControl::ClientToParent(TPoint p, TWinControl* AParent) const {
  if (!AParent) AParent = FParent;
  if (!AParent) throw EInvalidOperation(Format(SParentRequired, {Name()}));
  const TControl* c = this;
  while (c && c != AParent) {
    p.X += c->FLeft;
    p.Y += c->FTop;
    c = c->FParent;
    // Running off the top of the chain means AParent is not an ancestor, so the sum would have no
    // meaning.
    if (!c) throw EInvalidOperation(Format(SNotParentOf, {AParent->Name(), Name()}));
  }
  return p;
}

// Maps the control's own origin upwards and subtracts it, so it shares the default parent and the
// exceptions of ClientToParent.
TPoint TControl::ParentToClient(TPoint p, TWinControl* AParent) const {
  TPoint o = ClientToParent({0, 0}, AParent);
  return {p.X - o.X, p.Y - o.Y};
}

namespace {
// An aligned control is anchored to the edges it touches. Alignments not listed get the plain left
// and top anchors.
TAnchors AnchorsOfAlign(TAlign a) {
  switch (a) {
    case alTop: return {akLeft, akTop, akRight};
    case alBottom: return {akLeft, akRight, akBottom};
    case alLeft: return {akLeft, akTop, akBottom};
    case alRight: return {akRight, akTop, akBottom};
    case alClient: return {akLeft, akTop, akRight, akBottom};
    default: return {akLeft, akTop};
  }
}
}  // namespace

void TControl::SetAlign(TAlign v) {
  if (v == FAlign) return;
  TAlign old = FAlign;
  FAlign = v;
  bool loading = ComponentState().Contains(csLoading);
  if (!loading) {
    // Turning a top/bottom control into a left/right one (or back) swaps its extent.
    bool oldHorz = old == alTop || old == alBottom, newVert = v == alLeft || v == alRight;
    // The comparison is true for top or bottom to left or right and also for the way back, but not
    // for top to bottom. A 200 by 30 control at the top becomes 30 by 200 at the left, so a bar
    // keeps its thickness.
    if (oldHorz == newVert && old != alNone && old != alClient && old != alCustom && v != alNone && v != alClient &&
        v != alCustom)
      SetBounds(FLeft, FTop, FHeight, FWidth);
    FAnchors = AnchorsOfAlign(v);
  } else if (!FAnchorsLoaded) {
    // A layout that changes the alignment the class starts with changes the anchors that came
    // with it too; anchors the layout gives stay, before or after its alignment.
    FAnchors = AnchorsOfAlign(v);
  }
  RequestAlign();
}

// Layouts need to store anchors only where they differ from those the alignment implies.
bool TControl::AnchorsStored() const { return FAnchors != AnchorsOfAlign(FAlign); }

void TControl::SetAnchors(TAnchors v) {
  // Set before the comparison below, so anchors read from a layout count as given even when they
  // equal the present ones. SetAlign then leaves them alone.
  if (ComponentState().Contains(csLoading)) FAnchorsLoaded = true;
  if (v == FAnchors) return;
  FAnchors = v;
  UpdateAnchorRules();
}

void TControl::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  if (v) AdjustSize();
}

// Hands the current bounds to SetBounds, where CanAutoSize may replace the size. During loading
// this waits for Loaded.
void TControl::AdjustSize() {
  if (!ComponentState().Contains(csLoading)) SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::Resize() { OnResize(this); }

// ---------------------------------------------------------------- state properties

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  // This hook still sees the old FVisible, while CM_VISIBLECHANGED is sent once the field holds
  // the new value.
  VisibleChanging();
  FVisible = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
  RequestAlign();
}

void TControl::Show() {
  if (FParent) FParent->ShowControl(this);
  SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Perform(CM_ENABLEDCHANGED);
}

// The text is fetched by messages, so a replaced window procedure or a descendant that keeps its
// text elsewhere can answer. The messages count characters, while the buffer allows kMaxCharBytes
// for each, plus the terminator. The result is then cut at the first zero byte.
String TControl::GetText() const {
  auto* self = const_cast<TControl*>(this);
  LRESULT len = self->Perform(WM_GETTEXTLENGTH, 0, 0);
  if (len <= 0) return String();
  String buf(static_cast<std::size_t>(len) * kMaxCharBytes + 1, '\0');
  LRESULT got = self->Perform(WM_GETTEXT, static_cast<WPARAM>(len) + 1, reinterpret_cast<LPARAM>(buf.data()));
  if (got <= 0) return String();
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// Text equal to the present one sends no messages. Otherwise CM_TEXTCHANGED follows the store, so
// its handlers read the new text.
void TControl::SetText(const TCaption& v) {
  if (GetText() == v) return;
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(v.c_str()));
  Perform(CM_TEXTCHANGED);
}

void TControl::FontChanged(TObject*) {
  // A change of the font ends the link to the parent's font, except when CMParentFontChanged is
  // just copying that font in.
  if (!FParentFontSyncing) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool v) {
  if (v == FParentFont) return;
  FParentFont = v;
  if (v && FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor v) {
  // Setting the colour it already has still counts as a choice of its own: the parent link ends,
  // but no change message is sent.
  if (v == FColor) {
    FParentColor = false;
    return;
  }
  FColor = v;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v) {
  if (v == FParentColor) return;
  FParentColor = v;
  if (v && FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetShowHint(bool v) {
  // The early return needs both tests, because writing the same value must still detach the
  // control from its parent's setting.
  if (v == FShowHint && !FParentShowHint) return;
  FShowHint = v;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool v) {
  if (v == FParentShowHint) return;
  FParentShowHint = v;
  if (v && FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor v) {
  if (v == FCursor) return;
  FCursor = v;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode v) {
  if (v == FBiDiMode && !FParentBiDiMode) return;
  FParentBiDiMode = false;
  if (v == FBiDiMode) return;
  FBiDiMode = v;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool v) {
  if (v == FParentBiDiMode) return;
  FParentBiDiMode = v;
  if (v && FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTBIDIMODECHANGED);
}

void TControl::SetPopupMenuComponent(TComponent* Menu) {
  if (Menu == FPopupMenu) return;
  if (Menu && !dynamic_cast<IPopupMenu*>(Menu)) {
    if (TClass pm = GetClass("TPopupMenu"); pm && !Menu->InheritsFrom(pm))
      throw EInvalidOperation(Format(SNotPopupMenu, {Menu->Name()}));
  }
  // Notices of destruction are moved from the old menu to the new one, so Notification can clear
  // the pointer when the menu goes away.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Menu;
  if (Menu) Menu->FreeNotification(this);
}

// Clears references to components being destroyed. Without this the menu pointer would dangle, and
// the link would go on serving an action that is gone.
void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    if (AComponent == FPopupMenu) FPopupMenu = nullptr;
    if (FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
  }
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

bool TControl::UseRightToLeftAlignment() const { return SysLocale().MiddleEast && FBiDiMode == bdRightToLeft; }
bool TControl::IsRightToLeft() const { return SysLocale().MiddleEast && FBiDiMode != bdLeftToRight; }

// Built on first use, so start-up code may call it in whatever order it runs. Every caller gets
// the same object by reference.
TSysLocale& SysLocale() {
  static TSysLocale locale;
  return locale;
}

void TControl::SetMouseCapture(bool v) {
  if (v == MouseCapture()) return;
  SetCaptureControl(v ? this : nullptr);
}

// ---------------------------------------------------------------- actions

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

TControlActionLink* TControl::CreateActionLink() { return new TControlActionLink(this); }

void TControl::SetAction(TBasicAction* Value) {
  if (!Value) {
    FActionLink.reset();
    return;
  }
  // The link is made on the first action and kept when another replaces it. Descendants can supply
  // their own kind through CreateActionLink.
  if (!FActionLink) FActionLink.reset(CreateActionLink());
  FActionLink->SetAction(Value);
  // Later changes in the action arrive here and are copied to the control with CheckDefaults off.
  FActionLink->OnChange = TNotifyEvent::Lambda([this](TObject* s) { ActionChange(s, false); });
  // Copies the action's values at once. While loading CheckDefaults is on, and Loaded repeats the
  // copy in that mode.
  ActionChange(Value, ComponentState().Contains(csLoading));
  Value->FreeNotification(this);
}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  // A notice from an action that is no longer the linked one is ignored.
  if (FActionLink && Sender && Sender == FActionLink->Action()) FActionLink->ShowAction(CheckDefaults);
}

bool TControl::ActionClientValue(TActionLinkProp Prop, Variant& Value) const {
  switch (Prop) {
    case alpCaption: Value = Caption(); return true;
    case alpEnabled: Value = FEnabled; return true;
    case alpHelpContext: Value = FHelpContext; return true;
    case alpHint: Value = FHint; return true;
    case alpVisible: Value = FVisible; return true;
    default: return false;
  }
}

// Goes through the setters, so a value from an action has the same messages and repainting as one
// set by code.
void TControl::SetActionClientValue(TActionLinkProp Prop, const Variant& Value) {
  switch (Prop) {
    case alpCaption: SetCaption(VarToStr(Value)); break;
    case alpEnabled: SetEnabled(Value.AsBoolean()); break;
    case alpHelpContext: SetHelpContext(Value.AsInteger()); break;
    case alpHint: SetHint(VarToStr(Value)); break;
    case alpVisible: SetVisible(Value.AsBoolean()); break;
    default: break;
  }
}

void TControl::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

void TControl::Loaded() {
  TComponent::Loaded();
  // The action may change the caption, so its values are applied before automatic sizing, and
  // alignment is asked for once the size is settled.
  if (FActionLink && FActionLink->Action()) ActionChange(FActionLink->Action(), true);
  if (FAutoSize) AdjustSize();
  RequestAlign();
}

// ---------------------------------------------------------------- messages

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The message is handled at once, without the queue, and its result is returned. Going through
  // WindowProc lets a replaced procedure see internal messages as well.
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  if (WindowProc) WindowProc(m);
  else WndProc(m);
  return m.Result;
}

// Only mouse and keyboard messages are offered to the designer. True means the designer took the
// message and the control must not act on it.
bool IsDesignerInput(TControl* Sender, TMessage& M) {
  bool input = (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST) || (M.Msg >= WM_KEYFIRST && M.Msg <= WM_KEYLAST);
  if (!input) return false;
  TCustomForm* f = GetParentForm(Sender);
  return f && f->Designer() && f->Designer()->IsDesignMsg(Sender, M);
}

void TControl::WndProc(TMessage& M) {
  if (IsDesignerInput(this, M)) return;
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST) {
    if (Application && !ComponentState().Contains(csDesigning)) Application->HintMouseMessage(this, M);
    // A windowless control that takes no double clicks sees a second press as a press.
    if (M.Msg == WM_LBUTTONDBLCLK && !FControlStyle.Contains(csDoubleClicks)) M.Msg = WM_LBUTTONDOWN;
    switch (M.Msg) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // With automatic dragging the press starts a pending drag and goes no further, so it sets
        // no click state and OnMouseDown does not run.
        if (FDragMode == dmAutomatic && !ComponentState().Contains(csDesigning)) {
          BeginAutoDrag();
          return;
        }
        // Remembers that the button went down here, so WMCancelMode knows it has to make up for a
        // missing release.
        FControlState += csLButtonDown;
        break;
      case WM_LBUTTONUP:
        FControlState -= csLButtonDown;
        break;
      default:
        break;
    }
  }
  Dispatch(M);
}

void TControl::DoMouseDownMsg(TMessage& M, TMouseButton Button, bool Double) {
  // A control with csNoStdEvents gets no standard mouse events. The default handling of the
  // messages has already run by then.
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TShiftState s = KeysToShiftState(static_cast<Word>(M.WParam));
  if (Double) s += ssDouble;
  MouseDown(Button, s, GetXLParam(M.LParam), GetYLParam(M.LParam));
}

void TControl::DoMouseUpMsg(TMessage& M, TMouseButton Button) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  MouseUp(Button, KeysToShiftState(static_cast<Word>(M.WParam)), GetXLParam(M.LParam), GetYLParam(M.LParam));
}

void TControl::DoMouseMoveMsg(TMessage& M) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  MouseMove(KeysToShiftState(static_cast<Word>(M.WParam)), GetXLParam(M.LParam), GetYLParam(M.LParam));
}

// A message with its own handler ends there, and the rest fall through to DefaultHandler. The
// double-click forms share the handler of the plain press, which tells them apart by M.Msg.
void TControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      WMLButtonDown(M);
      return;
    case WM_LBUTTONUP:
      WMLButtonUp(M);
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      WMRButtonDown(M);
      return;
    case WM_RBUTTONUP:
      WMRButtonUp(M);
      return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      WMMButtonDown(M);
      return;
    case WM_MBUTTONUP:
      WMMButtonUp(M);
      return;
    case WM_MOUSEMOVE:
      WMMouseMove(M);
      return;
    case WM_CANCELMODE:
      WMCancelMode(M);
      return;
    case WM_CONTEXTMENU:
      WMContextMenu(M);
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      CMMouseEnter(M);
      return;
    case CM_PARENTFONTCHANGED:
      CMParentFontChanged(M);
      return;
    case CM_PARENTCOLORCHANGED:
      CMParentColorChanged(M);
      return;
    case CM_PARENTSHOWHINTCHANGED:
      CMParentShowHintChanged(M);
      return;
    case CM_PARENTBIDIMODECHANGED:
      CMParentBiDiModeChanged(M);
      return;
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
      Invalidate();
      return;
    case CM_HITTEST:
      M.Result = 1;  // HTCLIENT
      return;
    case CM_HINTSHOW:
    case CM_HINTSHOWPAUSE:
      return;
    case WM_WINDOWPOSCHANGED:
      return;
    default:
      break;
  }
  DefaultHandler(M);
}

void TControl::WMLButtonDown(TMessage& M) {
  bool dbl = M.Msg == WM_LBUTTONDBLCLK;
  SendCancelMode(this);
  DefaultHandler(M);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (FControlStyle.Contains(csClickEvents)) {
    // A double click does not set csClicked, so its release causes no further Click. The full
    // sequence is press, release with Click, second press with DblClick, then a silent release.
    if (dbl) DblClick();
    else FControlState += csClicked;
  }
  DoMouseDownMsg(M, mbLeft, dbl);
}

void TControl::WMLButtonUp(TMessage& M) {
  DefaultHandler(M);
  // Capture is given up before Click runs, so a handler that opens a window does not hold on to
  // the mouse.
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (FControlState.Contains(csClicked)) {
    // Cleared before the call, so a release handled while Click is still running cannot click
    // again. Releasing outside the client area drops the click but still reports OnMouseUp.
    FControlState -= csClicked;
    if (PtInRect(ClientRect(), PointFromLParam(M.LParam))) Click();
  }
  DoMouseUpMsg(M, mbLeft);
}

void TControl::WMRButtonDown(TMessage& M) {
  DefaultHandler(M);
  DoMouseDownMsg(M, mbRight, M.Msg == WM_RBUTTONDBLCLK);
}

void TControl::WMRButtonUp(TMessage& M) {
  DefaultHandler(M);
  DoMouseUpMsg(M, mbRight);
}

void TControl::WMMButtonDown(TMessage& M) {
  DefaultHandler(M);
  DoMouseDownMsg(M, mbMiddle, M.Msg == WM_MBUTTONDBLCLK);
}

void TControl::WMMButtonUp(TMessage& M) {
  DefaultHandler(M);
  DoMouseUpMsg(M, mbMiddle);
}

void TControl::WMMouseMove(TMessage& M) {
  DefaultHandler(M);
  DoMouseMoveMsg(M);
}

void TControl::WMCancelMode(TMessage& M) {
  DefaultHandler(M);
  if (MouseCapture()) {
    SetMouseCapture(false);
    // The packed value -1 unpacks to the point (-1, -1), which is outside the client area. The
    // control thus goes through its normal release and resets its state without producing a click.
    if (FControlState.Contains(csLButtonDown)) Perform(WM_LBUTTONUP, 0, static_cast<LPARAM>(-1));
  } else {
    FControlState -= csLButtonDown;
  }
}

void TControl::WMContextMenu(TMessage& M) {
  if (M.Result != 0) return;
  TPoint pt = PointFromLParam(M.LParam);
  // A menu request from the keyboard carries (-1, -1). OnContextPopup receives it unchanged, and
  // the menu then opens at the control's own corner.
  bool keyboard = pt.X == -1 && pt.Y == -1;
  TPoint local = keyboard ? TPoint{-1, -1} : ScreenToClient(pt);
  bool handled = false;
  DoContextPopup(local, handled);
  M.Result = handled ? 1 : 0;
  if (handled) return;
  // The order is the event, then the control's own menu, then DefaultHandler, which passes the
  // request to the parent. The screen point in LParam stays valid at each level.
  if (auto* pm = dynamic_cast<IPopupMenu*>(FPopupMenu); pm && pm->PopupAutoPopup()) {
    if (keyboard) pt = ClientToScreen({0, 0});
    pm->PopupAt(this, pt.X, pt.Y);
    M.Result = 1;
    return;
  }
  DefaultHandler(M);
}

void TControl::CMMouseEnter(TMessage& M) {
  // A zero LParam means the mouse entered or left this control itself, and only then do its events
  // run. On the way up LParam names the control where it began, so ancestors pass it on without
  // events.
  if (M.LParam == 0) {
    if (M.Msg == CM_MOUSEENTER) OnMouseEnter(this);
    else OnMouseLeave(this);
  }
  if (FParent) FParent->Perform(M.Msg, 0, M.LParam ? M.LParam : reinterpret_cast<LPARAM>(this));
}

void TControl::CMParentFontChanged(TMessage& M) {
  if (FParentFont && (M.WParam != 0 || FParent)) {
    // Assigning the font calls FontChanged, and this flag stops it from clearing FParentFont. A
    // nonzero WParam says that the font to take is in LParam rather than in the parent.
    TRestore syncing(FParentFontSyncing, true);
    FFont->Assign(M.WParam ? reinterpret_cast<TFont*>(M.LParam) : FParent->Font());
  }
}

void TControl::CMParentColorChanged(TMessage& M) {
  if (FParentColor && (M.WParam != 0 || FParent)) {
    TColor c = M.WParam ? static_cast<TColor>(M.LParam) : FParent->Color();
    if (c != FColor) {
      // Written directly, because SetColor would clear FParentColor and end the link being served
      // here.
      FColor = c;
      Perform(CM_COLORCHANGED);
    }
    FParentColor = true;
  }
}

void TControl::CMParentBiDiModeChanged(TMessage&) {
  if (!FParentBiDiMode || !FParent || FParent->BiDiMode() == FBiDiMode) return;
  FBiDiMode = FParent->BiDiMode();
  Perform(CM_BIDIMODECHANGED);
}

void TControl::CMParentShowHintChanged(TMessage& M) {
  if (FParentShowHint && FParent) {
    FShowHint = FParent->ShowHint();
    FParentShowHint = true;
  }
}

// The end of the line for messages nobody answered. For a control without a window FText is the
// text store, and a null pointer in WM_SETTEXT stores an empty text.
void TControl::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case WM_GETTEXT:
      AnswerGetText(FText, M);
      return;
    case WM_GETTEXTLENGTH:
      AnswerGetTextLength(FText, M);
      return;
    case WM_SETTEXT:
      SetWindowTextDirect(M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String());
      M.Result = 1;
      return;
    case WM_CONTEXTMENU:
      // Unanswered, the parent may show its menu.
      if (FParent) M.Result = FParent->Perform(WM_CONTEXTMENU, M.WParam, M.LParam);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- events

void TControl::Click() {
  // A client of an action whose click is the action's runs the action.
  if (FActionLink && FActionLink->Action() && OnClick == FActionLink->Action()->OnExecute) {
    // The action runs through the link, so it learns which control started it. If OnClick holds a
    // handler other than the action's, that handler runs instead.
    FActionLink->Execute(this);
    return;
  }
  OnClick(this);
}

void TControl::DblClick() { OnDblClick(this); }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) { OnMouseDown(this, Button, Shift, X, Y); }

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { OnMouseUp(this, Button, Shift, X, Y); }

void TControl::MouseMove(TShiftState Shift, int X, int Y) { OnMouseMove(this, Shift, X, Y); }

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) { OnContextPopup(this, MousePos, Handled); }

void TControl::DoStartDrag(TDragObject*& DragObject) { OnStartDrag(this, DragObject); }

void TControl::DoEndDrag(TObject* Target, int X, int Y) { OnEndDrag(this, Target, X, Y); }

void TControl::BeginAutoDrag() { BeginDrag(false); }

void TControl::DragDrop(TObject* Source, int X, int Y) { OnDragDrop(this, Source, X, Y); }

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Without a handler the control accepts nothing. With one the answer starts as true, so the
  // handler has to act only to refuse.
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

// ---------------------------------------------------------------- painting and z-order

void TControl::Invalidate() {
  // The control has no surface of its own here, so its rectangle is repainted as part of the
  // parent. A hidden control has nothing to repaint.
  if (FParent && FVisible) {
    TRect r = BoundsRect();
    FParent->InvalidateRect(&r);
  }
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// The order of the parent's list is the z-order, with the topmost control at the end. The change
// takes the control out and puts it back at one end.
void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  auto& v = FParent->FControls;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  if (TopMost) v.push_back(this);
  else v.insert(v.begin(), this);
  Invalidate();
}

// ---------------------------------------------------------------- dragging

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled) {
  // Finds the window under the point first and then looks for a control lying in it. If there is
  // none, the window's own control is the target.
  TWinControl* w = FindControl(WindowFromPoint(Pos));
  if (!w) return nullptr;
  if (TControl* g = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled, false)) return g;
  return w;
}

// Reports each move to the target under the mouse. When the target changes, the old one gets
// dsDragLeave before the new one gets dsDragEnter; otherwise it gets dsDragMove.
void gui_glue::DragTo(TPoint screen) {
  TControl* target = FindDragTarget(screen, false);
  TObject* source = gDragObject->Source();
  if (target != gDragTarget) {
    if (gDragTarget) {
      bool a = false;
      TPoint c = gDragTarget->ScreenToClient(screen);
      gDragTarget->DragOver(source, c.X, c.Y, dsDragLeave, a);
    }
    gDragTarget = target;
    // With no new target nothing would overwrite the old answer, and a release over empty space
    // would still count as accepted.
    gDragAccepted = false;
    if (target) {
      TPoint c = target->ScreenToClient(screen);
      target->DragOver(source, c.X, c.Y, dsDragEnter, gDragAccepted);
    }
  } else if (target) {
    TPoint c = target->ScreenToClient(screen);
    target->DragOver(source, c.X, c.Y, dsDragMove, gDragAccepted);
  }
  gDragObject->FDragPos = screen;
  gDragObject->FDragTarget = gDragTarget;
  if (TDragImageList* images = gDragObject->GetDragImages()) images->DragMove(screen.X, screen.Y);
  if (Screen) {
    TCursor cur = gDragObject->GetDragCursor(gDragAccepted, screen.X, screen.Y);
    // The cursor belongs to a widget, so a target without a window sets it on its parent's widget.
    QWidget* w = nullptr;
    if (auto* wc = KindCast<TWinControl>(gDragTarget)) w = gui_glue::TAccess::Widget(wc);
    else if (gDragTarget && gDragTarget->Parent()) w = gui_glue::TAccess::Widget(gDragTarget->Parent());
    if (w) w->setCursor(gui_glue::QtCursor(cur));
  }
}

void gui_glue::FinishDrag(bool drop) {
  if (!gDragSource) return;
  TControl* source = gDragSource;
  TDragObject* obj = gDragObject;
  TControl* target = gDragTarget;
  TPoint pos = obj ? obj->DragPos() : TPoint{};
  bool accepted = gDragAccepted;
  // The shared state is copied and cleared before the handlers run, so an EndDrag or CancelDrag
  // called from one of them finds no drag and returns.
  gDragSource = nullptr;
  gDragTarget = nullptr;
  gDragObject = nullptr;
  HWND w = gDragWindow;
  gDragWindow = 0;
  if (GetCapture() == w) ReleaseCapture();
  DeallocateHWnd(w);
  // A drop needs a release, a target, its acceptance and a drag object. The object is missing when
  // the button was released before the threshold was passed.
  bool dropped = drop && target && accepted && obj;
  if (obj)
    if (TDragImageList* images = obj->GetDragImages()) images->EndDrag();
  // Runs when the function is left, also through an exception, because the handlers and Finished
  // below still use the object.
  TScopeExit release([obj] {
    if (gDragOwned) delete obj;
    gDragOwned = false;
  });
  if (obj) obj->FDropped = dropped;
  if (dropped) {
    TPoint c = target->ScreenToClient(pos);
    target->DragDrop(obj->Source(), c.X, c.Y);
  } else if (target && obj) {
    // A target that refused, or whose drag was cancelled, is told that the drag left it, so it can
    // remove its highlighting. Its answer is not used.
    bool a = false;
    TPoint c = target->ScreenToClient(pos);
    target->DragOver(obj->Source(), c.X, c.Y, dsDragLeave, a);
  }
  TPoint c = dropped ? target->ScreenToClient(pos) : TPoint{0, 0};
  // The source tells the outcome by this value: the target after a drop, null with the point (0,
  // 0) otherwise.
  TObject* endTarget = dropped ? static_cast<TObject*>(target) : nullptr;
  source->DoEndDrag(endTarget, c.X, c.Y);
  if (obj) obj->Finished(endTarget, c.X, c.Y, dropped);
}

void CancelDrag() {
  if (!gDragSource) return;
  // The flag and DragCanceled come first because FinishDrag gives up the drag object and forgets
  // the source.
  if (gDragObject) gDragObject->FCancelling = true;
  gDragSource->DragCanceled();
  gui_glue::FinishDrag(false);
}

namespace {
using gui_glue::DragTo;
using gui_glue::FinishDrag;
}  // namespace

void TControl::BeginDrag(bool Immediate, int Threshold) {
  if (gDragSource) return;
  // A negative threshold asks for the default, taken from Mouse, or 5 when that object does not
  // exist.
  if (Threshold < 0) Threshold = Mouse ? Mouse->DragThreshold() : 5;
  gDragSource = this;
  gDragTarget = nullptr;
  gDragAccepted = false;
  TPoint start;
  GetCursorPos(&start);
  FDragStartPos = start;
  FDragThreshold = Threshold;
  // Unless started at once, the drag stays pending: no drag object exists and no control is told
  // until the mouse has moved far enough.
  FDragPending = !Immediate;
  // The source may hand its own drag object; without one the drag carries the control.
  // False when the source cancelled the drag while it started.
  auto startDrag = [this]() -> bool {
    TDragObject* obj = nullptr;
    DoStartDrag(obj);
    // OnStartDrag may itself end the drag, which clears gDragSource. No object may be made then,
    // since nothing would finish it.
    if (gDragSource != this) return false;
    gDragOwned = obj == nullptr;
    gDragObject = obj ? obj : new TDragControlObject(this);
    TPoint at;
    GetCursorPos(&at);
    if (TDragImageList* images = gDragObject->GetDragImages()) images->BeginDrag(at.X, at.Y);
    return true;
  };
  // The drag follows the mouse through a message window that holds the capture.
  gDragWindow = AllocateHWnd([this, startDrag](TMessage& M) {
    switch (M.Msg) {
      case WM_MOUSEMOVE: {
        TPoint p = PointFromLParam(M.LParam);
        if (FDragPending) {
          // The drag waits while both distances are below the threshold. With 5, a move by (4, 4)
          // is still a press, while (5, 0) starts the drag. The same move then reaches DragTo
          // below.
          if (std::abs(p.X - FDragStartPos.X) < FDragThreshold && std::abs(p.Y - FDragStartPos.Y) < FDragThreshold) return;
          FDragPending = false;
          if (!startDrag()) return;
        }
        if (gDragObject) DragTo(p);
        return;
      }
      case WM_LBUTTONUP:
        // A release while still pending ends without a drop.
        FinishDrag(!FDragPending);
        return;
      case WM_RBUTTONDOWN:
      case WM_CANCELMODE:
        FinishDrag(false);
        return;
      case WM_KEYDOWN:
        if (M.WParam == VK_ESCAPE) FinishDrag(false);
        return;
      default:
        return;
    }
  });
  // If the handler ended the drag, FinishDrag has already destroyed the message window, so it must
  // not be given the capture.
  if (Immediate && !startDrag()) return;
  SetCapture(gDragWindow);
  // Tells the control under the mouse about the drag right away, without waiting for the first
  // move.
  if (Immediate) DragTo(start);
}

void TControl::EndDrag(bool Drop) {
  // Only the control that started the drag can end it this way; for others the call does nothing.
  if (gDragSource == this) FinishDrag(Drop);
}

// A drag that is still waiting for the threshold has no object yet and does not count.
bool TControl::Dragging() const { return gDragSource == this && gDragObject != nullptr; }
