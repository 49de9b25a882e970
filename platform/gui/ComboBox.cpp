// Combo boxes: the CB_ messages over the list, the edit part, the drop-down list and its keys.
#include "gui/ComboBox.h"
#include "core/ClassBuilder.h"
#include "gui/Clipbrd.h"

#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/ListCtrls_p.h"
#include "gui/QtBridge_p.h"
#include "gui/QtGlue_p.h"
#include "gui/WinGDI.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>

using namespace ctrl_utils;

// The edit field of the edit styles: Qt's line edit under a name of the layer's own.
class TComboEdit : public QLineEdit {
public:
  using QLineEdit::QLineEdit;
};

// A combo box answers with its list's results.
static_assert(LB_ERR == CB_ERR, "the item messages share their error answer");

namespace {

// The UTF-16 units Qt counts for the first Count characters of Chars.
int UnitsOf(const std::u32string& Chars, int Count) {
  // A character outside the basic plane is one element of Chars but two units to Qt: in an emoji
  // followed by "a", Count 1 gives 2 and Count 2 gives 3. A Count past the end takes the whole
  // string.
  return static_cast<int>(QString::fromStdU32String(Chars.substr(0, static_cast<std::size_t>(Count))).size());
}

String InCase(const String& S, TEditCharCase Case) {
  if (Case == ecUpperCase) return AnsiUpperCase(S);
  if (Case == ecLowerCase) return AnsiLowerCase(S);
  return S;
}

// The codes are matched by position, so their order has to stay that of the fields of TMessages.
constexpr TItemMessageStrings::TMessages ComboBoxMessages{
    CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING, CB_FINDSTRINGEXACT, CB_GETLBTEXT,
    CB_GETLBTEXTLEN, CB_GETCOUNT,     CB_GETITEMDATA,  CB_SETITEMDATA,     CB_ADDSTRINGS};

}  // namespace

// ================================================================ TComboBoxStrings

TComboBoxStrings::TComboBoxStrings(TCustomComboBox* Combo)
    : TItemMessageStrings(Combo, ComboBoxMessages), FCombo(Combo) {}

// The text is read before the reset because CBResetContent empties the edit together with the
// list. Read afterwards, there would be nothing left to put back.
void TComboBoxStrings::Clear() {
  String text = FCombo->Text();
  FCombo->Perform(CB_RESETCONTENT);
  // The edit styles keep what was typed; only the list goes.
  if (FCombo->HasEdit()) FCombo->SetEditText(text);
}

int TComboBoxStrings::CurrentIndex() const { return FCombo->ItemIndex(); }

void TComboBoxStrings::SetCurrentIndex(int Index) { FCombo->SetItemIndex(Index); }

// The combo box's DefaultHandler does nothing with WM_SETREDRAW, so its repaint at the end of an
// update comes from the Invalidate here.
void TComboBoxStrings::SetUpdateState(bool Updating) {
  FCombo->Perform(WM_SETREDRAW, Updating ? 0 : 1);
  FCombo->ListBox()->Perform(WM_SETREDRAW, Updating ? 0 : 1);
  if (!Updating) FCombo->Invalidate();
}

bool TComboBoxStrings::IsSorted() const { return FCombo->Sorted(); }

// ================================================================ TComboListBox

KELM_PUBLISH(TComboListBox) {}

// The list stays out of the tab order and does no completion of its own, since the combo box takes
// the keys and searches the list itself in KeyPress and CharDefault. It is hidden until it drops
// down or SetStyle places it for the simple style.
TComboListBox::TComboListBox(TComponent* AOwner, TCustomComboBox* Combo) : TCustomListBox(AOwner), FCombo(Combo) {
  SetTabStop(false);
  SetAutoComplete(false);
  SetVisible(false);
}

// The parent tells the list's two roles apart: SetStyle makes the combo box its parent for
// csSimple and leaves it without one for the other styles. Dispatch and DefaultHandler make the
// same distinction.
void TComboListBox::CreateParams(TCreateParams& P) {
  TCustomListBox::CreateParams(P);
  if (!Parent()) {
    // The drop-down: a thin frame, above every window, never activated.
    P.Style = WS_POPUP | WS_BORDER;
    P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  }
}

void TComboListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) { FCombo->DrawItem(Index, Rect, State); }

void TComboListBox::MeasureItem(int Index, int& Height) { FCombo->MeasureItem(Index, Height); }

void TComboListBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CN_DRAWITEM:
    case CN_MEASUREITEM:
      // The combo box draws and measures its list's items.
      if (auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam); d && M.Msg == CN_DRAWITEM) {
        // The structure is rewritten before it is passed on, so that whoever handles it sees an
        // item of the combo box and not of an inner list box.
        d->CtlType = ODT_COMBOBOX;
        d->hwndItem = FCombo->Handle();
      }
      if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam); m && M.Msg == CN_MEASUREITEM) m->CtlType = ODT_COMBOBOX;
      M.Result = FCombo->Perform(M.Msg, M.WParam, M.LParam);
      return;
    // The list's notifications end here and do not reach the base class. A dropped list has no
    // parent, so neither test below holds for it; its choices come through WM_LBUTTONUP and the
    // combo box's key handling instead.
    case CN_COMMAND:
      // The simple style's list: a choice made in it is the combo box's.
      if (HiWord(M.WParam) == LBN_SELCHANGE && Parent() == FCombo) FCombo->ChooseFromList(ItemIndex());
      if (HiWord(M.WParam) == LBN_DBLCLK && Parent() == FCombo) FCombo->Notify(CBN_DBLCLK);
      return;
    default:
      TCustomListBox::Dispatch(M);
  }
}

void TComboListBox::DefaultHandler(TMessage& M) {
  if (Parent() == FCombo) {
    // The list under a simple combo box: the combo box keeps the focus.
    if ((M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK) && FCombo->CanFocus() && GetFocus() != FCombo->Handle())
      FCombo->SetFocus();
    // Focus that lands on the list goes straight back, so typing and the arrow keys keep reaching
    // the combo box.
    if (M.Msg == WM_SETFOCUS) {
      FCombo->SetFocus();
      return;
    }
    TCustomListBox::DefaultHandler(M);
    return;
  }
  switch (M.Msg) {
    case WM_MOUSEMOVE: {
      // The highlight follows the mouse over the dropped list.
      int i = HitItem(PointFromLParam(M.LParam));
      // This moves only the list's own selection; the edit text stays and no event is raised. That
      // is why CloseDropDown can undo it by selecting FSelBeforeDrop again.
      if (i >= 0 && i != ItemIndex()) Perform(LB_SETCURSEL, static_cast<WPARAM>(i));
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return;  // the choice is made when the button comes up
    // A release that hits no item leaves the list open and the choice unmade.
    case WM_LBUTTONUP: {
      int i = HitItem(PointFromLParam(M.LParam));
      if (i >= 0) FCombo->ChooseFromList(i);
      return;
    }
    case WM_SETFOCUS:
      return;
    default:
      TCustomListBox::DefaultHandler(M);
  }
}

// ================================================================ TCustomComboBox

KELM_PUBLISH(TCustomComboBox) {}

KELM_PUBLISH(TComboBox) { Published(b); }

// The order matters: SetStyle works on FList and ends in SetBounds and PlaceParts, so the list has
// to exist before it. The list gets no owner because the unique_ptr alone deletes it. The height
// passed at the end has no effect of its own, since SetBounds computes it anew for this style.
TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  FItems = std::make_unique<TComboBoxStrings>(this);
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
  FList = std::make_unique<TComboListBox>(nullptr, this);
  SetControlStyle({csDoubleClicks, csFixedHeight, csOpaque});
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  FList->SetParentFont(false);
  FList->Font()->Assign(Font());
  SetStyle(csDropDown);
  SetBounds(0, 0, 145, EditHeight());
}

// The popup is hidden before its list is destroyed, and the focus proxy is cleared before the edit
// it points to is deleted. HidePopup is called directly; CloseDropDown would also raise
// CBN_CLOSEUP in a control that is being torn down.
TCustomComboBox::~TCustomComboBox() {
  Destroying();
  if (FDropped) HidePopup(FList.get());
  FList.reset();
  if (FEdit) {
    Widget()->setFocusProxy(nullptr);
    delete FEdit;
    FEdit = nullptr;
  }
  FCanvas->SetControl(nullptr);
}

void TCustomComboBox::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  // The simple style gets no window edge because a border would also enclose its list; PaintCombo
  // draws a sunken frame around the edit part alone.
  if (FStyle != csSimple) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomComboBox::Loaded() {
  TWinControl::Loaded();
  // This has to follow the base class's Loaded: as long as csLoading is set, SetItemIndex would
  // merely store the index again.
  if (FLoadedIndex >= 0) SetItemIndex(FLoadedIndex);
  FLoadedIndex = -1;
  PlaceParts();
}

void TCustomComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  PlaceParts();
}

// ---------------------------------------------------------------- properties

int TCustomComboBox::ItemIndex() const { return static_cast<int>(const_cast<TCustomComboBox*>(this)->Perform(CB_GETCURSEL)); }

void TCustomComboBox::SetItemIndex(int Value) {
  if (ComponentState().Contains(csLoading)) {
    // Layouts list the index before the items.
    FLoadedIndex = Value;
    return;
  }
  // An equal index is not enough to skip the work, as the edit may hold a text that differs from
  // the item's; then the item's text is written again. With -1 set and nothing selected, a typed
  // text that matches no item is kept.
  if (ItemIndex() == Value && (Value < 0 || EditText() == FList->Items()->Strings(Value))) return;
  // CB_SETCURSEL raises no event, so a change made by the program does not run Click or Select.
  Perform(CB_SETCURSEL, static_cast<WPARAM>(Value));
}

// FItems->Clear puts the edit text back after emptying the list, so the text has to be cleared in
// a second step.
void TCustomComboBox::Clear() {
  FItems->Clear();
  SetEditText(String());
  Perform(CM_TEXTCHANGED);
}

// CBSetEditSel takes a negative end as the end of the text, so 0 and -1 cover the whole field.
void TCustomComboBox::SelectAll() { Perform(CB_SETEDITSEL, 0, MakeLParam(0, -1)); }

// The position is returned through the pointer in WParam, so it keeps its full width where the
// message result packs both ends into 16 bits each. Without an edit field it is 0.
int TCustomComboBox::SelStart() const {
  DWORD start = 0;
  const_cast<TCustomComboBox*>(this)->Perform(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomComboBox::SetSelStart(int Value) { Perform(CB_SETEDITSEL, 0, MakeLParam(Value, Value)); }

int TCustomComboBox::SelLength() const {
  DWORD start = 0, end = 0;
  const_cast<TCustomComboBox*>(this)->Perform(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

// The start is read first and sent along, because CB_SETEDITSEL sets both ends at once. From start
// 2, a length of 3 selects characters 2 up to, but not including, 5.
void TCustomComboBox::SetSelLength(int Value) {
  int s = SelStart();
  Perform(CB_SETEDITSEL, 0, MakeLParam(s, s + Value));
}

String TCustomComboBox::SelText() const {
  if (!FEdit) return String();
  return FromQString(FEdit->selectedText());
}

// The value is kept in the field as well as set on the edit, since SetStyle deletes and creates
// the edit and has to apply it to the new one.
void TCustomComboBox::SetEditReadOnly(bool Value) {
  FEditReadOnly = Value;
  if (FEdit) FEdit->setReadOnly(Value);
}

// The insertion replaces the selected text, if any. SetStyle connects no signal of the line edit,
// so code that changes the text for the user has to call EditChanged itself.
void TCustomComboBox::SetSelText(const String& Value) {
  if (!FEdit) return;
  FEdit->insert(ToQString(Value));
  EditChanged();
}

bool TCustomComboBox::DroppedDown() const { return const_cast<TCustomComboBox*>(this)->Perform(CB_GETDROPPEDSTATE) != 0; }

void TCustomComboBox::SetDroppedDown(bool Value) { Perform(CB_SHOWDROPDOWN, Value ? 1 : 0); }

HWND TCustomComboBox::ListHandle() const { return FList->Handle(); }

// Switches a live control between its forms: it creates or deletes the edit, moves the list under
// the combo box or out of it, then renews the window and the layout. The list must be closed
// before it gets another parent.
void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  // Lets the constructor's call through when the style already is csDropDown but no edit exists
  // yet; the plain equality test would otherwise return without creating it.
  bool first = !FEdit && FStyle == Value && Value == csDropDown;
  if (FStyle == Value && !first) return;
  String text = FEdit ? EditText() : String();
  FStyle = Value;
  if (FDropped) CloseDropDown(false);
  if (HasEdit() && !FEdit) {
    FEdit = new TComboEdit(Widget());
    FEdit->setFrame(false);
    FEdit->setContextMenuPolicy(Qt::NoContextMenu);
    FEdit->setDragEnabled(false);
    // A text dropped on the edit would change it inside Qt, without EditChanged matching it to an
    // item or raising the change event.
    FEdit->setAcceptDrops(false);
    FEdit->setFocusPolicy(Qt::ClickFocus);
    FEdit->setText(ToQString(text));
    FEdit->setReadOnly(FEditReadOnly);
    // With the proxy, focus given to the combo box's widget goes to the edit, where the caret is.
    Widget()->setFocusProxy(FEdit);
    FEdit->show();
  } else if (!HasEdit() && FEdit) {
    Widget()->setFocusProxy(nullptr);
    delete FEdit;
    FEdit = nullptr;
  }
  // The simple style's list lies under the edit; the others drop theirs down.
  if (FStyle == csSimple) {
    FList->SetParent(this);
    FList->SetVisible(true);
  } else if (FList->Parent()) {
    // Hidden first, so that the list does not show up as a window of its own once it has no
    // parent.
    FList->SetVisible(false);
    FList->SetParent(nullptr);
  }
  FList->SetStyle(FStyle == csOwnerDrawFixed ? lbOwnerDrawFixed : FStyle == csOwnerDrawVariable ? lbOwnerDrawVariable : lbStandard);
  if (IsOwnerDraw()) FList->SetItemHeight(FItemHeight);
  ApplyEditLook();
  // The window's edge depends on the style (see CreateParams), so the window has to be made again.
  if (!ComponentState().Contains(csLoading)) RecreateWnd();
  // Passing the present bounds is not idle: SetBounds replaces the height by that of the new
  // style's edit part.
  SetBounds(Left(), Top(), Width(), Height());
  PlaceParts();
  Invalidate();
}

int TCustomComboBox::ItemHeight() const {
  if (IsOwnerDraw()) return FItemHeight;
  return CellHeightOf(Font());
}

// Zero and negative heights are ignored. The value is kept in every style but takes effect in the
// owner-drawn ones, where the height of the field follows it too, hence the SetBounds.
void TCustomComboBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  FItemHeightSet = true;
  if (IsOwnerDraw()) FList->SetItemHeight(Value);
  SetBounds(Left(), Top(), Width(), Height());
}

void TCustomComboBox::SetMaxLength(int Value) {
  FMaxLength = std::max(0, Value);
  Perform(CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength));
}

void TCustomComboBox::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  // Going back to ecNormal leaves the text as it is, since the case it was typed in is not kept.
  if (FEdit && Value != ecNormal) SetEditText(InCase(EditText(), Value));
}

bool TCustomComboBox::Sorted() const { return FList->Sorted(); }

void TCustomComboBox::SetSorted(bool Value) { FList->SetSorted(Value); }

void TCustomComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The drop-down styles are as high as their edit part; the font decides.
  if (FStyle != csSimple) AHeight = EditHeight();
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlaceParts();
}

// ---------------------------------------------------------------- overridables

void TCustomComboBox::Select() {
  // A handler of OnSelect takes the place of Change: a choice raises one of them, not both.
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  // Index is -1 when the field is painted with nothing selected; then the background alone is
  // drawn.
  if (Index >= 0 && Index < FItems->Count()) FCanvas->TextOut(Rect.Left + 2, Rect.Top, FItems->Strings(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) { OnMeasureItem(this, Index, Height); }

void TCustomComboBox::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0 || HasEdit() || !FAutoComplete) return;
  // The list style: characters typed close together select the first item they begin.
  if (Key < 32) return;
  DWORD now = GetTickCount();
  // Two keys 200 ms apart, "s" and "a", look for "sa"; after a pause of 500 ms or more, "a" starts
  // a new search. The difference is unsigned and so stays right when the tick count wraps to 0. A
  // character that finds nothing stays in the filter until such a pause.
  if (now - FLastKeyTime >= 500) FFilter.clear();
  FLastKeyTime = now;
  AppendUtf8(FFilter, Key);
  // A start of -1 searches from the top of the list, so a longer filter can stay on the item it
  // has already found.
  int i = static_cast<int>(ForwardToList(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(FFilter.c_str())));
  if (i >= 0 && i != ItemIndex()) SelectIndex(i, true);
  // The key counts as used even when no item matches.
  Key = 0;
}

// The rectangle is empty for the simple style, which PaintCombo takes as the sign to draw no
// button. With a client width of 141 and a scroll bar width of 17 the button runs from 124 to 141,
// and EditRect ends at 123.
TRect TCustomComboBox::ButtonRect() const {
  if (FStyle == csSimple) return {};
  TRect c = ClientRect();
  return {c.Right - GetSystemMetrics(SM_CXVSCROLL), c.Top, c.Right, c.Bottom};
}

TRect TCustomComboBox::EditRect() const {
  TRect c = ClientRect();
  // From 1 to EditHeight() - 5 is just the height of one field. With an EditHeight of 21 that is
  // rows 1 to 16, 15 pixels high, the field that EditHeight added 6 to.
  if (FStyle == csSimple) return {1, 1, c.Right - 1, EditHeight() - 5};
  return {1, 1, ButtonRect().Left - 1, c.Bottom - 1};
}

// The combo box sends itself the notification in the form a parent would reflect to it; Dispatch
// turns it into the virtual methods. Perform is synchronous, so event handlers have run when this
// returns, and may have changed the control.
void TCustomComboBox::Notify(Word Code) { Perform(CN_COMMAND, MakeWParam(0, Code), static_cast<LPARAM>(Handle())); }

// ---------------------------------------------------------------- messages

void TCustomComboBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CN_COMMAND:
      switch (HiWord(M.WParam)) {
        // Click runs before Select, so its handlers see the new choice before those of OnSelect or
        // Change do.
        case CBN_SELCHANGE:
          Click();
          Select();
          break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        case CBN_DBLCLK: DblClick(); break;
        default: break;
      }
      return;
    case CN_DRAWITEM:
      list_ctrls::DrawItemMessage(*this, *FCanvas, M,
                                  [this](int I, const TRect& R, TOwnerDrawState S) { DrawItem(I, R, S); });
      return;
    case CN_MEASUREITEM:
      list_ctrls::MeasureItemMessage(M, [this](int I, int& H) { MeasureItem(I, H); });
      return;
    case WM_GETDLGCODE:
      // While the list is down the control asks for all keys, so that Enter and Escape reach
      // KeyDownDefault and close the list and do not press a button of the form.
      M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FDropped ? DLGC_WANTALLKEYS : 0);
      return;
    case WM_SIZE:
      TWinControl::Dispatch(M);
      PlaceParts();
      return;
    // A new font changes the height of the field, so the bounds are set again after the list and
    // the edit have taken it. The base class goes first.
    case CM_FONTCHANGED:
      TWinControl::Dispatch(M);
      FList->Font()->Assign(Font());
      ApplyEditLook();
      SetBounds(Left(), Top(), Width(), Height());
      return;
    case CM_COLORCHANGED:
    case CM_ENABLEDCHANGED:
      TWinControl::Dispatch(M);
      FList->SetColor(Color());
      ApplyEditLook();
      return;
    // PaintCombo fills the whole client area itself; erasing it before would just add flicker.
    case WM_ERASEBKGND:
      M.Result = 1;
      return;
    default:
      TWinControl::Dispatch(M);
  }
}

LRESULT TCustomComboBox::ForwardToList(UINT Msg, WPARAM WParam, LPARAM LParam) const { return FList->Perform(Msg, WParam, LParam); }

// The list box is the one store of items, item data and selection, and the combo box adds the edit
// text. Messages that concern the list alone are translated and forwarded as they are; those that
// also touch the text, the drop-down or the painting have methods of their own.
void TCustomComboBox::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case CB_ADDSTRING: M.Result = ForwardToList(LB_ADDSTRING, M.WParam, M.LParam); return;
    case CB_INSERTSTRING: M.Result = ForwardToList(LB_INSERTSTRING, M.WParam, M.LParam); return;
    case CB_ADDSTRINGS: M.Result = ForwardToList(LB_ADDSTRINGS, M.WParam, M.LParam); return;
    case CB_DELETESTRING:
      CBDeleteString(M);
      return;
    case CB_RESETCONTENT:
      CBResetContent(M);
      return;
    case CB_GETCOUNT: M.Result = ForwardToList(LB_GETCOUNT, 0, 0); return;
    case CB_GETLBTEXT: M.Result = ForwardToList(LB_GETTEXT, M.WParam, M.LParam); return;
    case CB_GETLBTEXTLEN: M.Result = ForwardToList(LB_GETTEXTLEN, M.WParam, M.LParam); return;
    case CB_GETITEMDATA: M.Result = ForwardToList(LB_GETITEMDATA, M.WParam, M.LParam); return;
    case CB_SETITEMDATA: M.Result = ForwardToList(LB_SETITEMDATA, M.WParam, M.LParam); return;
    case CB_FINDSTRING: M.Result = ForwardToList(LB_FINDSTRING, M.WParam, M.LParam); return;
    case CB_FINDSTRINGEXACT: M.Result = ForwardToList(LB_FINDSTRINGEXACT, M.WParam, M.LParam); return;
    case CB_GETTOPINDEX: M.Result = ForwardToList(LB_GETTOPINDEX, 0, 0); return;
    case CB_SETTOPINDEX: M.Result = ForwardToList(LB_SETTOPINDEX, M.WParam, 0); return;
    case CB_SELECTSTRING:
      CBSelectString(M);
      return;
    case CB_GETCURSEL: M.Result = ForwardToList(LB_GETCURSEL, 0, 0); return;
    case CB_SETCURSEL:
      CBSetCurSel(M);
      return;
    case CB_SHOWDROPDOWN:
      CBShowDropDown(M);
      return;
    case CB_GETDROPPEDSTATE: M.Result = FDropped ? 1 : 0; return;
    case EM_SETREADONLY:
      SetEditReadOnly(M.WParam != 0);
      M.Result = 1;
      return;
    case CB_GETDROPPEDCONTROLRECT:
      CBGetDroppedControlRect(M);
      return;
    case CB_GETITEMHEIGHT:
      // An index of -1 asks for the field's height, which is EditHeight without the 6 pixels of
      // frame and space; other values get the height of a list item.
      M.Result = static_cast<int>(M.WParam) == -1 ? EditHeight() - 6 : ListItemHeight();
      return;
    case CB_SETITEMHEIGHT:
      CBSetItemHeight(M);
      return;
    case CB_GETDROPPEDWIDTH: M.Result = FDropDownWidth > 0 ? FDropDownWidth : Width(); return;
    case CB_SETDROPPEDWIDTH:
      CBSetDroppedWidth(M);
      return;
    case CB_LIMITTEXT:
      CBLimitText(M);
      return;
    case CB_GETEDITSEL:
      CBGetEditSel(M);
      return;
    case CB_SETEDITSEL:
      CBSetEditSel(M);
      return;
    case WM_GETTEXT:
      AnswerGetText(EditText(), M);
      return;
    case WM_GETTEXTLENGTH:
      AnswerGetTextLength(EditText(), M);
      return;
    case WM_SETTEXT:
      WMSetText(M);
      return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      WMClipboard(M);
      return;
    case WM_PAINT:
      PaintCombo(reinterpret_cast<HDC>(M.WParam));
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      KeyDownDefault(M);
      return;
    case WM_CHAR:
      CharDefault(M);
      return;
    case WM_MOUSEMOVE:
      WMMouseMove(M);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      WMLButtonDown(M);
      return;
    case WM_LBUTTONUP:
      if (FEdit && PtInRect(EditRect(), PointFromLParam(M.LParam))) TWinControl::DefaultHandler(M);
      return;
    case WM_SETFOCUS:
      WMSetFocus(M);
      return;
    case WM_KILLFOCUS:
      WMKillFocus(M);
      return;
    // The system cancels modes such as an open list, for instance when a dialog appears. The list
    // closes without accepting the highlighted item.
    case WM_CANCELMODE:
      if (FDropped) CloseDropDown(false);
      return;
    case WM_MOUSEWHEEL:
      WMMouseWheelDefault(M);
      return;
    case WM_SETREDRAW:
      return;
    default:
      TWinControl::DefaultHandler(M);
  }
}

void TCustomComboBox::CBDeleteString(TMessage& M) {
  // Compared before the deletion, because afterwards the list's selection may no longer be the
  // deleted item. The edit styles keep their text, so only the list style has to be repainted.
  bool wasCurrent = static_cast<int>(M.WParam) == ItemIndex();
  M.Result = ForwardToList(LB_DELETESTRING, M.WParam, M.LParam);
  if (wasCurrent && !HasEdit()) Invalidate();
}

void TCustomComboBox::CBResetContent(TMessage& M) {
  ForwardToList(LB_RESETCONTENT, 0, 0);
  SetEditText(String());
  Invalidate();
}

void TCustomComboBox::CBSelectString(TMessage& M) {
  // A search that fails returns CB_ERR and leaves selection and text as they were.
  int i = static_cast<int>(ForwardToList(LB_FINDSTRING, M.WParam, M.LParam));
  if (i >= 0) SelectIndex(i, false);
  M.Result = i;
}

void TCustomComboBox::CBSetCurSel(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  // An index outside the list, -1 included, clears both selection and text, and the answer is
  // CB_ERR even when clearing was what the caller wanted.
  if (i < 0 || i >= FItems->Count()) {
    ForwardToList(LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetEditText(String());
    Invalidate();
    M.Result = CB_ERR;
    return;
  }
  SelectIndex(i, false);
  M.Result = i;
}

void TCustomComboBox::CBShowDropDown(TMessage& M) {
  ShowDropDown(M.WParam != 0);
  M.Result = 1;
}

void TCustomComboBox::CBGetDroppedControlRect(TMessage& M) {
  if (auto* r = reinterpret_cast<TRect*>(M.LParam)) {
    // ClientToScreen gives the corner of the client area, and taking off the margins leads to that
    // of the window: with an edge of 2 pixels, (102, 52) becomes (100, 50). While the list is
    // closed, the rectangle spans the combo box and the height of its list.
    TPoint p = ClientToScreen({0, 0});
    TRect nc = NonClientMargins();
    *r = FDropped ? FList->BoundsRect() : Bounds(p.X - nc.Left, p.Y - nc.Top, Width(), Height() + FList->Height());
  }
  M.Result = 1;
}

void TCustomComboBox::CBSetItemHeight(TMessage& M) {
  if (static_cast<int>(M.WParam) != -1) FList->Perform(LB_SETITEMHEIGHT, 0, M.LParam);
  M.Result = 0;
}

void TCustomComboBox::CBSetDroppedWidth(TMessage& M) {
  FDropDownWidth = static_cast<int>(M.WParam);
  M.Result = FDropDownWidth;
}

// A limit of 0 or less means no limit of the caller's own; the edit then gets 32767, the default
// maximum of Qt's line edit.
void TCustomComboBox::CBLimitText(TMessage& M) {
  FMaxLength = static_cast<int>(M.WParam);
  if (FEdit) FEdit->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
  M.Result = 1;
}

// Without a selection both ends are the caret's position. In "a", an emoji and "b", with "b"
// selected, Qt reports 3 to 4 and the answer is 2 to 3. Either pointer may be null.
void TCustomComboBox::CBGetEditSel(TMessage& M) {
  int start = 0, end = 0;
  if (FEdit) {
    if (FEdit->hasSelectedText()) {
      start = FEdit->selectionStart();
      end = start + static_cast<int>(FEdit->selectionLength());
    } else {
      start = end = FEdit->cursorPosition();
    }
    // Qt counts UTF-16 units; the edit counts characters.
    QString t = FEdit->text();
    start = CharCount(t.left(start));
    end = CharCount(t.left(end));
  }
  if (auto* p = reinterpret_cast<DWORD*>(M.WParam)) *p = static_cast<DWORD>(start);
  if (auto* p = reinterpret_cast<DWORD*>(M.LParam)) *p = static_cast<DWORD>(end);
  M.Result = MakeLParam(start, end);
}

void TCustomComboBox::CBSetEditSel(TMessage& M) {
  if (!FEdit) {
    M.Result = CB_ERR;
    return;
  }
  std::u32string chars = FEdit->text().toStdU32String();
  int n = static_cast<int>(chars.size());
  // The halves are read as signed 16-bit numbers so that -1 can be told apart: as the start it
  // removes the selection, as the end it means the end of the text. For "hello", 1 and -1 select
  // "ello".
  int start = static_cast<short>(LoWord(static_cast<WPARAM>(M.LParam)));
  int end = static_cast<short>(HiWord(static_cast<WPARAM>(M.LParam)));
  if (start < 0) {
    FEdit->deselect();
    M.Result = 1;
    return;
  }
  if (end < 0 || end > n) end = n;
  start = std::min(start, n);
  // Both ends are turned into units before subtracting, as a selected character may take two of
  // them. An end before the start gives a negative length, which Qt selects backwards.
  FEdit->setSelection(UnitsOf(chars, start), UnitsOf(chars, end) - UnitsOf(chars, start));
  M.Result = 1;
}

// The edit styles take any text and then select the item equal to it, if there is one. The list
// style can show nothing but its items, so a text that is not found clears the selection. Neither
// raises a change event.
void TCustomComboBox::WMSetText(TMessage& M) {
  String s = M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String();
  if (HasEdit()) {
    SetEditText(s);
    MatchTextToItem();
  } else {
    int i = static_cast<int>(ForwardToList(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.c_str())));
    ForwardToList(LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  Invalidate();
  M.Result = 1;
}

// Copying works in a read-only field, while cutting there stops after its copy. Without a
// selection the clipboard keeps what it holds.
void TCustomComboBox::WMClipboard(TMessage& M) {
  if (!FEdit) return;
  if (M.Msg == WM_COPY || M.Msg == WM_CUT) {
    if (FEdit->hasSelectedText()) Clipboard()->SetAsText(FromQString(FEdit->selectedText()));
  }
  if (FEditReadOnly) return;
  if (M.Msg == WM_CUT || M.Msg == WM_CLEAR) {
    if (FEdit->hasSelectedText()) {
      FEdit->del();
      EditChanged();
    }
  }
  if (M.Msg == WM_PASTE) {
    // A pasted text ends at its first line break: the field holds one line.
    String t = Clipboard()->AsText();
    // "one" and "two" on separate lines paste as "one". Without a line break the search gives npos
    // and substr takes the whole text.
    if (TypeText(t.substr(0, t.find_first_of("\r\n")))) EditChanged();
  }
}

void TCustomComboBox::WMMouseMove(TMessage& M) {
  // The flag is meant for the press that closed the list. Once the mouse moves, the next press is
  // a new one and may open it again.
  FJustClosed = false;
  if (FEdit && PtInRect(EditRect(), PointFromLParam(M.LParam))) TWinControl::DefaultHandler(M);
}

void TCustomComboBox::WMLButtonDown(TMessage& M) {
  // A press on the combo box while the list is down first closes the popup, whose callback sets
  // FJustClosed and clears FDropped. The same press then arrives here with the list already
  // closed, and without the flag it would open it again.
  bool reopen = !FJustClosed;
  FJustClosed = false;
  if (CanFocus() && GetFocus() != Handle()) SetFocus();
  TPoint p = PointFromLParam(M.LParam);
  if (FEdit && PtInRect(EditRect(), p)) {
    if (M.Msg == WM_LBUTTONDBLCLK) Notify(CBN_DBLCLK);
    TWinControl::DefaultHandler(M);  // the edit places its caret
    return;
  }
  if (FStyle == csSimple) return;
  // The button, or anywhere on the list style, opens and closes the list.
  if (FDropped) CloseDropDown(false);
  else if (reopen) ShowDropDown(true);
}

// The whole text selected back from its end, the caret at its start: the field shows the start
// of a text longer than it ("Tahoma", not "homa").
static void SelectAllFromStart(QLineEdit* Edit) {
  const int units = static_cast<int>(Edit->text().size());
  Edit->setSelection(units, -units);
}

void TCustomComboBox::WMSetFocus(TMessage& M) {
  TWinControl::DefaultHandler(M);
  if (FEdit) SelectAllFromStart(FEdit);
  Invalidate();
  Notify(CBN_SETFOCUS);
}

// The list closes first, without accepting, so handlers get CBN_CLOSEUP before CBN_KILLFOCUS.
void TCustomComboBox::WMKillFocus(TMessage& M) {
  TWinControl::DefaultHandler(M);
  if (FDropped) CloseDropDown(false);
  if (FEdit) FEdit->deselect();
  Invalidate();
  Notify(CBN_KILLFOCUS);
}

void TCustomComboBox::WMMouseWheelDefault(TMessage& M) {
  if (FDropped) {
    FList->Perform(M.Msg, M.WParam, M.LParam);
    return;
  }
  int delta = WheelDeltaOf(M.WParam);
  // Over a closed combo box a wheel message moves by one item, whatever the size of its delta, and
  // stops at the ends. With nothing selected, turning down selects item 0 and turning up does
  // nothing.
  int i = ItemIndex() + (delta > 0 ? -1 : 1);
  if (i >= 0 && i < FItems->Count()) SelectIndex(i, true);
}

// ---------------------------------------------------------------- the native model

int TCustomComboBox::ListItemHeight() const { return static_cast<int>(FList->Perform(LB_GETITEMHEIGHT, 0)); }

int TCustomComboBox::EditHeight() const {
  // The field is one item high (a text line and a pixel above and below it); the frame and
  // a pixel of space add three pixels on each side.
  int field = IsOwnerDraw() ? FItemHeight : CellHeightOf(Font()) + 2;
  // A text line of 13 pixels gives a field of 15 and a height of 21. EditRect, PlaceParts,
  // PaintCombo and CB_GETITEMHEIGHT subtract from this sum, so a change here has to be carried
  // over to them.
  return field + 6;
}

void TCustomComboBox::PlaceParts() {
  TRect in = InsideMargins();
  if (FEdit) {
    TRect r = EditRect();
    // EditRect is in client coordinates but the edit is placed within the widget, hence the added
    // margins. The size is kept at 1 or more for a combo box too small to hold the field.
    FEdit->setGeometry(r.Left + in.Left, r.Top + in.Top, std::max(1, r.Width()), std::max(1, r.Height()));
  }
  if (FStyle == csSimple && FList) {
    // The list starts where the frame that PaintCombo draws around the edit part ends.
    int top = EditHeight() - 3;
    FList->SetBounds(0, top, ClientWidth(), std::max(0, ClientHeight() - top));
  }
}

// Qt draws the edit, so font and colours have to be handed to it each time they change. ColorToRGB
// is needed because a colour such as clWindow names a system colour and is no RGB value.
void TCustomComboBox::ApplyEditLook() {
  if (!FEdit) return;
  auto* gf = static_cast<TGdiFont*>(Font()->Handle());
  FEdit->setFont(MakeQFont(gf->Lf, gf->EmPixels(1.0)));
  QPalette pal = FEdit->palette();
  pal.setColor(QPalette::Base, ToQColor(ColorToRGB(Color())));
  pal.setColor(QPalette::Window, ToQColor(ColorToRGB(Color())));
  pal.setColor(QPalette::Text, ToQColor(ColorToRGB(Font()->Color())));
  pal.setColor(QPalette::Disabled, QPalette::Text, ToQColor(GetSysColor(COLOR_GRAYTEXT)));
  pal.setColor(QPalette::Highlight, ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
  pal.setColor(QPalette::HighlightedText, ToQColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
  FEdit->setPalette(pal);
  // Set here as well as in CBLimitText, so that an edit newly created by SetStyle gets the limit
  // too.
  FEdit->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

// For the edit styles the text is what the field holds, whether or not an item equals it; for the
// others it is the selected item, or empty if none is.
String TCustomComboBox::EditText() const {
  if (FEdit) return FromQString(FEdit->text());
  int i = ItemIndex();
  return i >= 0 ? FList->Items()->Strings(i) : String();
}

// Changes the text alone: the list's selection and the notifications are left to the caller.
// Without focus the caret goes to the start, so that a long text shows its beginning.
void TCustomComboBox::SetEditText(const String& S) {
  if (!FEdit) return;
  FEdit->setText(ToQString(InCase(S, FCharCase)));
  if (GetFocus() == Handle()) SelectAllFromStart(FEdit);
  else FEdit->setCursorPosition(0);
  Invalidate();
}

// Inserts at the caret, in place of the selection, and tells whether the text changed; the caller
// then runs EditChanged. Replacing a selection with the same text counts as no change.
bool TCustomComboBox::TypeText(const String& S) {
  if (!FEdit) return false;
  String t = InCase(S, FCharCase);
  QString before = FEdit->text();
  if (FMaxLength > 0) {
    // Only what fits into the limit is inserted, whole characters.
    int room = FMaxLength - CharCount(before) + CharCount(FEdit->selectedText());
    if (room <= 0) {
      Beep();
      return false;
    }
    if (Length(t) > room) t = Copy(t, 1, room);
  }
  FEdit->insert(ToQString(t));
  return FEdit->text() != before;
}

// Keeps the list's selection in step with a typed text without raising CBN_SELCHANGE. An empty
// text selects nothing, without searching for an empty item.
void TCustomComboBox::MatchTextToItem() {
  String t = EditText();
  int i = t.empty() ? -1
                    : static_cast<int>(ForwardToList(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str())));
  ForwardToList(LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void TCustomComboBox::EditChanged() {
  // The match comes before the notification, so that a handler reading ItemIndex gets the one that
  // belongs to the new text.
  MatchTextToItem();
  Invalidate();
  Notify(CBN_EDITCHANGE);
}

// The notification comes last, when list and edit already agree, because handlers read both.
void TCustomComboBox::SelectIndex(int Index, bool NotifyChange) {
  ForwardToList(LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
  if (FEdit) SetEditText(Index >= 0 ? FList->Items()->Strings(Index) : String());
  Invalidate();
  if (NotifyChange) Notify(CBN_SELCHANGE);
}

void TCustomComboBox::ShowDropDown(bool Show) {
  if (Show == FDropped || FStyle == csSimple) return;
  if (!Show) {
    CloseDropDown(false);
    return;
  }
  Notify(CBN_DROPDOWN);
  // OnDropDown may have changed or freed what it shows; the combo box goes on only while it
  // can still show a list.
  if (!Showing()) return;
  // Counted after CBN_DROPDOWN, as its handler may just have filled the list.
  int count = FItems->Count();
  // With a FDropDownCount of 8, 20 items show 8 rows and 3 items show 3; an empty list still shows
  // one blank row. The inner max keeps the upper bound from falling below the lower one, which
  // std::clamp requires.
  int rows = std::clamp(count, 1, std::max(1, FDropDownCount));
  int h = 0;
  // Heights are added row by row because items of csOwnerDrawVariable may differ. The 2 pixels
  // added below are the thin border, one at the top and one at the bottom.
  for (int i = 0; i < rows; ++i) h += count > 0 ? static_cast<int>(FList->Perform(LB_GETITEMHEIGHT, static_cast<WPARAM>(i))) : ListItemHeight();
  int w = std::max(FDropDownWidth, Width());
  TRect size{0, 0, w, h + 2};
  SizeDropDown(size);
  FList->HandleNeeded();
  FList->SetBounds(0, 0, std::max(1, size.Width()), std::max(1, size.Height()));
  // Remembered before the list shows, since the highlight that follows the mouse changes the
  // list's selection.
  FSelBeforeDrop = ItemIndex();
  // The selected item comes to the top unless that would leave blank rows at the end: with 20
  // items, 8 rows and item 15 selected, the list starts at 12 and shows 12 to 19.
  if (FSelBeforeDrop >= 0) FList->SetTopIndex(std::max(0, std::min(FSelBeforeDrop, count - rows)));
  else FList->SetTopIndex(0);
  FDropped = true;
  TRect nc = NonClientMargins();
  // The whole window, its edge included, in client coordinates, so that the list lines up with the
  // outer frame.
  TRect anchor{-nc.Left, -nc.Top, Width() - nc.Left, Height() - nc.Top};
  ShowPopupBelow(FList.get(), this, anchor, false, [this] {
    // Closed by a press outside it (perhaps on the combo box itself, which must not open it
    // again with the same press).
    FJustClosed = true;
    FList->SetVisible(false);
    CloseDropDown(false);
  });
  Invalidate();
}

// Accept keeps the list's present selection; otherwise the one in FSelBeforeDrop comes back. The
// edit needs no restoring, because following the mouse did not touch its text.
void TCustomComboBox::CloseDropDown(bool Accept) {
  if (!FDropped) return;
  // Cleared first, so that a further call made while the popup is being hidden returns at once.
  FDropped = false;
  HidePopup(FList.get());
  if (!Accept && ItemIndex() != FSelBeforeDrop) ForwardToList(LB_SETCURSEL, static_cast<WPARAM>(FSelBeforeDrop), 0);
  Invalidate();
  Notify(CBN_CLOSEUP);
}

void TCustomComboBox::ChooseFromList(int Index) {
  // -2 stands for "not dropped", as -1 already means that nothing was selected. The simple style's
  // list has moved its selection before it reports the choice, so there is no earlier index to
  // compare and the choice counts as a change.
  int before = FDropped ? FSelBeforeDrop : -2;
  if (FDropped) {
    // The choice stands: the list closes keeping it.
    FSelBeforeDrop = Index;
  }
  bool changed = before == -2 || Index != before || (FEdit && EditText() != FList->Items()->Strings(Index));
  SelectIndex(Index, false);
  if (FEdit && GetFocus() == Handle()) SelectAllFromStart(FEdit);
  if (changed) Notify(CBN_SELCHANGE);
  // Tested again because a handler of CBN_SELCHANGE may have closed the list already. The choice
  // is thus reported before CBN_CLOSEUP.
  if (FDropped) CloseDropDown(true);
}

void TCustomComboBox::KeyDownDefault(TMessage& M) {
  Word key = static_cast<Word>(M.WParam);
  bool alt = (M.LParam & AltMask) != 0;
  int count = FItems->Count();
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
    if (FStyle == csSimple) return;
    // F4 and Alt with an arrow close the list keeping the highlighted item, as Enter does; Escape
    // goes back to FSelBeforeDrop.
    if (FDropped) CloseDropDown(true);
    else ShowDropDown(true);
    return;
  }
  if (M.Msg == WM_SYSKEYDOWN) return;
  if (FDropped && (key == VK_RETURN || key == VK_ESCAPE)) {
    CloseDropDown(key == VK_RETURN);
    return;
  }
  int cur = ItemIndex();
  // -2 means that the key moves nothing; -1 cannot serve, since Up from item 0 yields it and is
  // clamped to 0 below.
  int next = -2;
  // A page is one row less than is visible, so that one item stays in view: a list 104 pixels high
  // with items of 13 shows 8 rows and moves by 7.
  int page = std::max(1, FDropped ? FList->ClientHeight() / std::max(1, ListItemHeight()) - 1 : FDropDownCount - 1);
  switch (key) {
    case VK_UP: next = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: next = cur < 0 ? 0 : cur + 1; break;
    case VK_PRIOR: if (!HasEdit() || FDropped) next = cur - page; break;
    case VK_NEXT: if (!HasEdit() || FDropped) next = cur < 0 ? page : cur + page; break;
    // In the edit styles Home and End belong to the caret and are passed on at the end of this
    // method.
    case VK_HOME: if (!HasEdit()) next = 0; break;
    case VK_END: if (!HasEdit()) next = count - 1; break;
    case VK_DELETE:
      if (FEdit && !FEditReadOnly) {
        QString before = FEdit->text();
        if (IsKeyDown(VK_SHIFT)) {
          Perform(WM_CUT);
          return;
        }
        FEdit->del();  // the selection, else the character after the caret
        // At the end of the text there is nothing to delete, and then no change is reported.
        if (FEdit->text() != before) EditChanged();
      }
      return;
    case VK_INSERT:
      if (IsKeyDown(VK_SHIFT)) Perform(WM_PASTE);
      else if (IsKeyDown(VK_CONTROL)) Perform(WM_COPY);
      return;
    default:
      break;
  }
  if (next != -2) {
    if (count == 0) return;
    next = std::clamp(next, 0, count - 1);
    // Even at the end of the list, the key writes the item's text back if the edit holds a
    // different one.
    if (next != cur || (FEdit && EditText() != FList->Items()->Strings(next))) {
      SelectIndex(next, true);
      // This choice has already been reported, so a later Escape returns to it and not to the item
      // selected when the list opened.
      if (FDropped) FSelBeforeDrop = next;
    }
    return;
  }
  // Moving the caret and the selection inside the text is the edit's own work.
  if (FEdit && (key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END)) TWinControl::DefaultHandler(M);
}

// Works on the character after KeyPress has seen it. Completion happens for typed characters
// alone, so a text shortened by Backspace is not filled up again at once.
void TCustomComboBox::CharDefault(TMessage& M) {
  if (!FEdit) return;
  Char c = static_cast<Char>(M.WParam);
  // A read-only field still selects and copies.
  if (FEditReadOnly && c != 1 && c != 3) return;
  switch (c) {
    case 1:  // Ctrl+A
      FEdit->selectAll();
      return;
    case 3:  // Ctrl+C
      Perform(WM_COPY);
      return;
    case 22:  // Ctrl+V
      Perform(WM_PASTE);
      return;
    case 24:  // Ctrl+X
      Perform(WM_CUT);
      return;
    case 8:  // Backspace
      // At the start of the text, with nothing selected, Backspace changes nothing and raises no
      // event.
      if (FEdit->hasSelectedText() || FEdit->cursorPosition() > 0) {
        FEdit->backspace();
        EditChanged();
      }
      return;
    default:
      break;
  }
  // The remaining control characters, Enter and Escape among them, are not text.
  if (c < 32) return;
  String s;
  AppendUtf8(s, c);
  if (!TypeText(s)) return;
  // Completion needs the caret at the very end; in the middle of a text the added rest would not
  // follow what was just typed.
  if (FAutoComplete && !FEdit->hasSelectedText() && FEdit->cursorPosition() == FEdit->text().size()) {
    // Completion: the first item that begins with the text typed so far, the rest selected.
    String typed = EditText();
    int i = static_cast<int>(ForwardToList(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str())));
    if (i >= 0) {
      String item = FList->Items()->Strings(i);
      int typedLen = Length(typed);
      // The typed letters keep their case and the item supplies the rest: "re" with the item "Red"
      // becomes "red".
      SetEditText(Copy(typed, 1, typedLen) + Copy(item, typedLen + 1, Length(item)));
      QString all = FEdit->text();
      int from = UnitsOf(all.toStdU32String(), typedLen);
      // Selected backwards from the end, so the caret stands right after the typed part: for "red"
      // this is setSelection(3, -1), and the next character typed replaces the "d".
      FEdit->setSelection(all.size(), from - static_cast<int>(all.size()));
    }
  }
  if (FAutoDropDown && !FDropped) ShowDropDown(true);
  EditChanged();
}

// ---------------------------------------------------------------- painting

void TCustomComboBox::PaintCombo(HDC DC) {
  if (!DC) return;
  TRect c = ClientRect();
  HBRUSH back = Brush()->Handle();
  FillRect(DC, c, back);
  bool focused = GetFocus() == Handle();
  if (FStyle == csSimple) {
    TRect frame{0, 0, c.Right, EditHeight() - 3};
    DrawEdge(DC, frame, EDGE_SUNKEN, BF_RECT);
  }
  TRect field = EditRect();
  int index = ItemIndex();
  if (IsOwnerDraw() && !HasEdit()) {
    // The field shows neither selection nor focus while the list is down, as the highlight is then
    // in the list.
    UINT state = ODS_COMBOBOXEDIT | (focused && !FDropped ? ODS_SELECTED | ODS_FOCUS : 0) | (Enabled() ? 0 : ODS_DISABLED);
    // With nothing selected the item is drawn with index -1 and data 0.
    LPARAM data = index >= 0 ? static_cast<LPARAM>(FList->Perform(LB_GETITEMDATA, static_cast<WPARAM>(index))) : 0;
    list_ctrls::PerformDrawItem(*this, ODT_COMBOBOX, index, state, DC, field, data);
  } else {
    // The text of the field (under the edit, which shows its own, for the edit styles).
    bool hilite = !HasEdit() && focused && !FDropped;
    TRect sel = field;
    InflateRect(sel, -1, -1);
    list_ctrls::DrawItemText(DC, sel, EditText(), 1, *this, hilite, !Enabled());
    if (hilite) DrawFocusRect(DC, sel);
  }
  TRect btn = ButtonRect();
  if (!IsRectEmpty(btn)) {
    UINT state = DFCS_SCROLLCOMBOBOX;
    // The button looks pressed for as long as the list is open, which is why opening and closing
    // invalidate the control.
    if (FDropped) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!Enabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(DC, btn, DFC_SCROLL, state);
  }
}
