// List boxes and check list boxes: the item strings (combo boxes share them), the native list
// model behind the LB_ messages, its painting, keys, mouse and scroll bars.
#include "gui/ListCtrls.h"

#include "core/ClassBuilder.h"
#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/ListCtrls_p.h"
#include "gui/WinGDI.h"
#include "core/UserTexts.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"

#include <algorithm>

using namespace ctrl_utils;

namespace {

[[noreturn]] void IndexError(int Index) {
  throw EStringListError(Format(SListIndexError, {Index}));
}


}  // namespace

// ================================================================ TItemMessageStrings

LRESULT TItemMessageStrings::Send(UINT Msg, WPARAM WParam, LPARAM LParam) const {
  // Perform runs the window's own handling before it returns, so a pointer passed in LParam has to
  // live only for the length of the call.
  return FWindow->Perform(Msg, WParam, LParam);
}

int TItemMessageStrings::Add(const String& S) { return AddObject(S, nullptr); }

// The window chooses the place: a sorted list answers with the index its order gave, so the object
// goes to the returned index and not to Count - 1. A negative answer, such as a virtual list box
// gives, becomes EOutOfResources.
int TItemMessageStrings::AddObject(const String& S, TObject* AObject) {
  LRESULT i = Send(FMessages.AddString, 0, reinterpret_cast<LPARAM>(S.c_str()));
  if (i < 0) throw EOutOfResources(SOutOfMemory);
  if (AObject) Send(FMessages.SetItemData, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(AObject));
  return static_cast<int>(i);
}

// Hands the whole source over in one message, so the receiver can reserve room once and set texts
// and objects together. A null or empty source returns before BeginUpdate and causes no repaint.
void TItemMessageStrings::AddStrings(TStrings* Strings) {
  if (!Strings || Strings->Count() == 0) return;
  BeginUpdate();
  // Ends the update on each way out, also when the throw below leaves the function; otherwise the
  // list would stay with redrawing off.
  TScopeExit ended([this] { EndUpdate(); });
  if (Send(FMessages.AddStrings, 0, reinterpret_cast<LPARAM>(Strings)) < 0)
    throw EOutOfResources(SOutOfMemory);
}

void TItemMessageStrings::Delete(int Index) {
  if (Send(FMessages.DeleteString, static_cast<WPARAM>(Index)) == LB_ERR) IndexError(Index);
}

void TItemMessageStrings::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TItemMessageStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  // The range is checked here because the message itself takes -1 as "append". Index equal to the
  // count is accepted and adds at the end.
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  LRESULT i = Send(FMessages.InsertString, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str()));
  if (i < 0) throw EOutOfResources(SOutOfMemory);
  if (AObject) Send(FMessages.SetItemData, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(AObject));
}

int TItemMessageStrings::IndexOf(const String& S) const {
  // A start of -1 searches from the first item, and the LB_ERR of a failed search is -1, which is
  // also what IndexOf answers for a missing text.
  return static_cast<int>(Send(FMessages.FindStringExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(S.c_str())));
}

// The window counts the length in characters while the buffer is in bytes, so 5 characters get 5 *
// kMaxCharBytes + 1 bytes, the last for the terminator. The final resize cuts the string back to
// the bytes really written.
String TItemMessageStrings::Get(int Index) const {
  LRESULT len = Send(FMessages.GetTextLen, static_cast<WPARAM>(Index));
  if (len == LB_ERR) IndexError(Index);
  String s(static_cast<std::size_t>(len) * kMaxCharBytes + 1, '\0');
  LRESULT got = Send(FMessages.GetText, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
  if (got == LB_ERR) IndexError(Index);
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

int TItemMessageStrings::GetCount() const { return static_cast<int>(Send(FMessages.GetCount)); }

TObject* TItemMessageStrings::GetObject(int Index) const {
  LRESULT d = Send(FMessages.GetItemData, static_cast<WPARAM>(Index));
  // LB_ERR is -1, which is also a value an item's data may hold, so the answer counts as a failure
  // only when the index is out of range as well.
  if (d == LB_ERR && (Index < 0 || Index >= GetCount())) IndexError(Index);
  return reinterpret_cast<TObject*>(d);
}

// There is no message that replaces a text, so the item is deleted and inserted again at the same
// index with its object.
void TItemMessageStrings::Put(int Index, const String& S) {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  // Read before the Delete, which drops the selection when it removes the selected item; the last
  // step puts it back.
  int selected = CurrentIndex();
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
  if (selected == Index) SetCurrentIndex(Index);
}

void TItemMessageStrings::PutObject(int Index, TObject* AObject) {
  if (Send(FMessages.SetItemData, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject)) == LB_ERR)
    IndexError(Index);
}

// ================================================================ TListBoxStrings

namespace {
// The entries are matched to the fields of TMessages by position, so a message added or moved here
// must follow the order of that struct.
constexpr TItemMessageStrings::TMessages ListBoxMessages{
    LB_ADDSTRING,  LB_INSERTSTRING, LB_DELETESTRING, LB_FINDSTRINGEXACT, LB_GETTEXT,
    LB_GETTEXTLEN, LB_GETCOUNT,     LB_GETITEMDATA,  LB_SETITEMDATA,     LB_ADDSTRINGS};
}  // namespace

TListBoxStrings::TListBoxStrings(TCustomListBox* ListBox)
    : TItemMessageStrings(ListBox, ListBoxMessages), FListBox(ListBox) {}

void TListBoxStrings::Clear() { FListBox->Perform(LB_RESETCONTENT); }

int TListBoxStrings::CurrentIndex() const { return FListBox->ItemIndex(); }

void TListBoxStrings::SetCurrentIndex(int Index) { FListBox->SetItemIndex(Index); }

// NewIndex is the place after the item has been taken out. With A B C D, Move(0, 2) first leaves B
// C D and then inserts at 2, giving B C A D.
void TListBoxStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  TryFinally(
      [&] {
        String s = Get(CurIndex);
        TObject* o = GetObject(CurIndex);
        // Asked before the Delete, since deleting the current item clears the selection and the
        // answer would be lost.
        int index = FListBox->ItemIndex();
        bool wasCurrent = index == CurIndex;
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
        if (wasCurrent) FListBox->SetItemIndex(NewIndex);
      },
      [&] { EndUpdate(); });
}

// A virtual list stores no texts, so they come from the data event through DoGetData; the index is
// handed on without the range check the message path makes.
String TListBoxStrings::Get(int Index) const {
  if (FListBox->IsVirtual()) return FListBox->DoGetData(Index);
  return TItemMessageStrings::Get(Index);
}

TObject* TListBoxStrings::GetObject(int Index) const {
  if (FListBox->IsVirtual()) return FListBox->DoGetDataObject(Index);
  return TItemMessageStrings::GetObject(Index);
}

void TListBoxStrings::PutObject(int Index, TObject* AObject) {
  // A virtual list has no entry to hold the object, so the call is ignored instead of raising an
  // index error.
  if (FListBox->IsVirtual()) return;
  TItemMessageStrings::PutObject(Index, AObject);
}

// With redrawing off, Relayout returns at once, so a run of insertions costs no layout or scroll
// bar work. Turning it on again runs the one Relayout that catches up with all the changes.
void TListBoxStrings::SetUpdateState(bool Updating) {
  FListBox->Perform(WM_SETREDRAW, Updating ? 0 : 1);
  if (!Updating) FListBox->Invalidate();
}

bool TListBoxStrings::IsSorted() const { return FListBox->Sorted(); }

// ================================================================ TCustomListBox

KELM_PUBLISH(TCustomListBox) {}

KELM_PUBLISH(TListBox) { Published(b); }

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  FItems = std::make_unique<TListBoxStrings>(this);
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
  // The bars are made before SetBounds below, because handling a size change leads through
  // Relayout to UpdateScrollBars, which uses them.
  FBars = std::make_unique<TWindowScrollBars>(this);
  SetControlStyle({csSetCaption, csDoubleClicks, csOpaque});
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomListBox::~TCustomListBox() {
  Destroying();
  // The canvas lets go of the control before the members are freed, so it keeps no pointer to a
  // list already being destroyed.
  FCanvas->SetControl(nullptr);
}

void TCustomListBox::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  ctrl_utils::AddBorderStyle(P, FBorderStyle, Ctl3D());
}

// The creation styles carry no bars: those the items already need are put back.
void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBars();
}

// Worked out from the properties on each call. It is more than a creation style: LB_ADDSTRING and
// AddStrings read LBS_SORT from it to decide where an item goes. A virtual list is never reported
// as sorted, since it holds no texts to compare.
DWORD TCustomListBox::ListStyle() const {
  DWORD s = LBS_NOTIFY | LBS_HASSTRINGS;
  if (FSorted && !IsVirtual()) s |= LBS_SORT;
  if (FMultiSelect) s |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (FStyle == lbOwnerDrawFixed || FStyle == lbVirtualOwnerDraw || FStyle == lbVirtual) s |= LBS_OWNERDRAWFIXED;
  if (FStyle == lbOwnerDrawVariable) s |= LBS_OWNERDRAWVARIABLE;
  if (IsVirtual()) s |= LBS_NODATA;
  if (!FIntegralHeight) s |= LBS_NOINTEGRALHEIGHT;
  return s;
}

// ---------------------------------------------------------------- properties

int TCustomListBox::Count() const { return ItemCount(); }

void TCustomListBox::SetCount(int Value) {
  // Other styles count the items they store, so a count set by hand would contradict FList; a
  // negative value for a virtual list becomes 0.
  if (!IsVirtual()) throw EListError(SVirtualCountOnly);
  Perform(LB_SETCOUNT, static_cast<WPARAM>(std::max(0, Value)));
}

int TCustomListBox::ItemIndex() const {
  auto* self = const_cast<TCustomListBox*>(this);
  // With multiple selection the index is the caret's, selected or not. An empty list has to be
  // caught here, because LB_GETCARETINDEX answers 0 for it and not -1.
  if (FMultiSelect) return ItemCount() == 0 ? -1 : static_cast<int>(self->Perform(LB_GETCARETINDEX));
  return static_cast<int>(self->Perform(LB_GETCURSEL));
}

// A value outside the items clears a single selection but leaves the caret of a multiple-selection
// list where it was. Setting the index it already has does nothing, not even scroll the item into
// view.
void TCustomListBox::SetItemIndex(int Value) {
  if (ItemIndex() == Value) return;
  if (FMultiSelect) Perform(LB_SETCARETINDEX, static_cast<WPARAM>(Value));
  else Perform(LB_SETCURSEL, static_cast<WPARAM>(Value));
}

bool TCustomListBox::Selected(int Index) const {
  LRESULT r = const_cast<TCustomListBox*>(this)->Perform(LB_GETSEL, static_cast<WPARAM>(Index));
  if (r == LB_ERR) ListIndexError(Index);
  return r != 0;
}

// A single-selection list can only be told which item is selected, so clearing an item acts just
// when that item is the selected one. Sending -1 then removes the selection; LB_SETCURSEL answers
// LB_ERR to it, so that result is not checked.
void TCustomListBox::SetSelected(int Index, bool Value) {
  if (FMultiSelect) {
    if (Perform(LB_SETSEL, Value ? 1 : 0, Index) == LB_ERR) ListIndexError(Index);
  } else if (Value) {
    if (Perform(LB_SETCURSEL, static_cast<WPARAM>(Index)) == LB_ERR) ListIndexError(Index);
  } else if (ItemIndex() == Index) {
    Perform(LB_SETCURSEL, static_cast<WPARAM>(-1));
  }
}

int TCustomListBox::SelCount() const { return static_cast<int>(const_cast<TCustomListBox*>(this)->Perform(LB_GETSELCOUNT)); }

int TCustomListBox::TopIndex() const { return static_cast<int>(const_cast<TCustomListBox*>(this)->Perform(LB_GETTOPINDEX)); }

void TCustomListBox::SetTopIndex(int Value) {
  if (TopIndex() != Value) Perform(LB_SETTOPINDEX, static_cast<WPARAM>(Value));
}

void TCustomListBox::Clear() {
  if (IsVirtual()) SetCount(0);
  else FItems->Clear();
}

void TCustomListBox::ClearSelection() {
  // An item index of -1 in LB_SETSEL means the whole list; SelectAll uses it the same way.
  if (FMultiSelect) Perform(LB_SETSEL, 0, -1);
  else SetItemIndex(-1);
}

void TCustomListBox::SelectAll() {
  if (FMultiSelect) Perform(LB_SETSEL, 1, -1);
}

void TCustomListBox::DeleteSelected() {
  if (FMultiSelect) {
    // Runs from the end, so a deletion moves only items that were already looked at and the
    // indexes still to come stay right.
    for (int i = Count() - 1; i >= 0; --i)
      if (Selected(i)) FItems->Delete(i);
  } else if (ItemIndex() >= 0) {
    FItems->Delete(ItemIndex());
  }
}

// Existing decides the answer for a point that hits no item: -1 when an item is required,
// otherwise the count, which serves as the position after the last item. A point outside the
// client area is never matched to an item.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
  int count = ItemCount();
  if (PtInRect(ClientRect(), Pos)) {
    int i = HitItem(Pos);
    if (i >= 0) return i;
  }
  return Existing ? -1 : count;
}

TRect TCustomListBox::ItemRect(int Index) const {
  TRect r;
  int count = ItemCount();
  // Index 0 is let through even for an empty list: LB_GETITEMRECT answers it with a first row of
  // the fixed height.
  if (Index == 0 || (Index >= 0 && Index < count)) {
    const_cast<TCustomListBox*>(this)->Perform(LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  if (Index == count) {
    // Just below the last item.
    int h = count > 0 ? HeightOf(count - 1) : FixedItemHeight();
    // The row after the last is the last item's rectangle moved down by its height: a last item at
    // 26 to 39 gives 39 to 52. An empty list does not get here, as its index 0 was answered above.
    const_cast<TCustomListBox*>(this)->Perform(LB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&r));
    OffsetRect(r, 0, h);
  }
  return r;
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  // A height of -1 marks an item as not measured. HeightOf asks for it again when it is next
  // needed, since heights measured under the old style may not hold.
  for (TItem& it : FList) it.Height = -1;
  Relayout();
}

int TCustomListBox::ItemHeight() const {
  if (FStyle == lbStandard) return FixedItemHeight();
  // The message is sent with index 0, so a list of variable heights answers with the height of its
  // first item.
  return static_cast<int>(const_cast<TCustomListBox*>(this)->Perform(LB_GETITEMHEIGHT));
}

void TCustomListBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  // The height is stored even for lbStandard, whose rows follow the font, so it is already there
  // when the style changes to an owner-drawn one.
  FItemHeightSet = true;
  FItemHeight = Value;
  if (FStyle != lbStandard) Perform(LB_SETITEMHEIGHT, 0, Value);
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  // The kind of selection changes with the window: what was selected is dropped.
  for (TItem& it : FList) it.Selected = false;
  FCurSel = -1;
  Invalidate();
}

void TCustomListBox::SetExtendedSelect(bool Value) { FExtendedSelect = Value; }

void TCustomListBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  // Turning sorting off leaves the items in the order they have, and a virtual list has none to
  // sort.
  if (!Value || IsVirtual() || FList.empty()) return;
  // The window keeps its items in order from now on: sort what is there, keeping the data.
  String current = FCurSel >= 0 ? FList[static_cast<std::size_t>(FCurSel)].Text : String();
  // The comparison has to be the one InsertString searches with, or later insertions would look
  // for their place in a list ordered differently. Being stable, the sort keeps items of equal
  // text in their former order.
  std::stable_sort(FList.begin(), FList.end(),
                   [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
  if (FCurSel >= 0)
    for (std::size_t i = 0; i < FList.size(); ++i)
      if (FList[i].Text == current) {
        FCurSel = static_cast<int>(i);
        break;
      }
  Invalidate();
}

void TCustomListBox::SetIntegralHeight(bool Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  // Setting the present bounds again sends the height through the rounding in SetBounds.
  SetBounds(Left(), Top(), Width(), Height());
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is part of the creation parameters, so the window has to be made anew to show it.
  RecreateWnd();
}

int TCustomListBox::ScrollWidth() const {
  return static_cast<int>(const_cast<TCustomListBox*>(this)->Perform(LB_GETHORIZONTALEXTENT));
}

void TCustomListBox::SetScrollWidth(int Value) {
  if (ScrollWidth() != Value) Perform(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(std::max(0, Value)));
}

void TCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // With IntegralHeight the window shows whole items only.
  if (FIntegralHeight && FStyle != lbOwnerDrawVariable && !ComponentState().Contains(csLoading)) {
    int h = FixedItemHeight();
    TRect nc = NonClientMargins();
    int frame = nc.Top + nc.Bottom;
    int client = AHeight - frame;
    // Integer division drops the part of a row. With rows of 13 and a frame of 4, a height of 97
    // leaves a client of 93, which holds 7 rows or 91, so the height becomes 95. A client no
    // higher than one row is left alone.
    if (h > 0 && client > h) AHeight = client / h * h + frame;
  }
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// ---------------------------------------------------------------- the control's view of the items

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  // A handler takes over the drawing entirely; the background and text below are drawn only
  // without one.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  if (Index < Count()) {
    String text = IsVirtual() ? DoGetData(Index) : ItemText(Index);
    FCanvas->TextOut(Rect.Left + 2, Rect.Top, text);
  }
}

void TCustomListBox::MeasureItem(int Index, int& Height) { OnMeasureItem(this, Index, Height); }

String TCustomListBox::DoGetData(int Index) {
  String s;
  // Without a handler the item has an empty text, so a virtual list can still be measured and
  // painted.
  if (OnData) OnData(this, Index, s);
  return s;
}

TObject* TCustomListBox::DoGetDataObject(int Index) {
  TObject* o = nullptr;
  if (OnDataObject) OnDataObject(this, Index, o);
  return o;
}

// Without a handler the answer is -1, which the callers take as "not found".
int TCustomListBox::DoFindData(const String& Data) { return OnDataFind ? OnDataFind(this, Data) : -1; }

void TCustomListBox::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0 || !FAutoComplete) return;
  // Characters typed close together form the text searched for.
  DWORD now = GetTickCount();
  // After a pause of 500 ms or more the next character starts a new text. The unsigned subtraction
  // stays right when the tick count wraps round to 0.
  if (now - FLastKeyTime >= 500) FFilter.clear();
  FLastKeyTime = now;
  if (Key == VK_BACK) {
    // Backspace shortens the text typed so far by one character, and the search is then repeated
    // with what remains.
    if (!FFilter.empty()) ::Delete(FFilter, Length(FFilter), 1);
  } else if (Key == VK_RETURN || Key == VK_ESCAPE || Key < 32) {
    // These keys search for nothing and go on unchanged to whoever handles them next.
    return;
  } else {
    AppendUtf8(FFilter, Key);
  }
  // Only Backspace can leave the text empty here; the list then returns to its first item.
  if (FFilter.empty()) {
    if (Count() > 0) {
      SetItemIndex(0);
      Notify(LBN_SELCHANGE);
    }
  } else {
    // Each search starts again from the top with the whole text: typing "b" and then "e" finds the
    // first item that begins with "be", wherever "b" had led.
    int i = IsVirtual() ? DoFindData(FFilter)
                        : static_cast<int>(Perform(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(FFilter.c_str())));
    if (i >= 0) {
      // SetItemIndex only moves the caret in a multiple-selection list, so the item is first
      // selected on its own as a range of one.
      if (FMultiSelect) {
        ClearSelection();
        Perform(LB_SELITEMRANGE, 1, MakeLParam(i, i));
      }
      SetItemIndex(i);
      // Moving the selection by message notifies nobody, so the change is reported here, as a
      // native list does after user input.
      Notify(LBN_SELCHANGE);
    }
  }
  if (Key != VK_BACK) Key = 0;  // the search is done; the native one would start again
}

// The list notifies itself: the code travels in the high word, where the CN_COMMAND case of
// Dispatch reads it and raises Click or DblClick. The window procedure of the parent takes no
// part.
void TCustomListBox::Notify(Word Code) { Perform(CN_COMMAND, MakeWParam(0, Code), static_cast<LPARAM>(Handle())); }

// ---------------------------------------------------------------- messages

void TCustomListBox::WndProc(TMessage& M) {
  // The scroll bars see mouse messages first, so a press on a bar is not also taken as a click on
  // the item at that point.
  if (FBars->MouseMessage(M)) return;
  TWinControl::WndProc(M);
}

void TCustomListBox::Dispatch(TMessage& M) {
  if (FBars->Dispatch(M)) return;
  switch (M.Msg) {
    case CN_COMMAND:
      // Only a changed selection and a double click raise events; the focus notifications sent by
      // WMFocusChange end here without effect.
      switch (HiWord(M.WParam)) {
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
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
    case CM_FONTCHANGED:
      // The base takes in the new font first. A font height of 0 makes FixedItemHeight measure
      // again, and the items' own heights are forgotten because a measuring handler may depend on
      // the font.
      TWinControl::Dispatch(M);
      FFontHeight = 0;
      for (TItem& it : FList) it.Height = -1;
      Relayout();
      return;
    case WM_SIZE:
      TWinControl::Dispatch(M);
      // A higher window can show more rows, so the top item may have to move up to keep the window
      // filled, and the bars need a new page size.
      Relayout();
      return;
    case WM_GETDLGCODE:
      // Without these flags a dialog would use the arrow keys to move between controls. Tab and
      // Enter are not claimed, so they keep their meaning in the dialog.
      M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_ERASEBKGND:
      // The list paints every pixel itself.
      M.Result = 1;
      return;
    default:
      break;
  }
  TWinControl::Dispatch(M);
}

// This is the list itself: the control's methods send LB_ messages and the answers are worked out
// here from FList and the selection fields. Dispatch has seen each message first, so a derived
// class can change the behaviour at either point. Messages that add texts are refused with LB_ERR
// by a virtual list, and unknown ones go to the base.
void TCustomListBox::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case LB_ADDSTRING:
      // InsertString takes -2 as "where the order puts it" and -1 as "at the end". LB_INSERTSTRING
      // passes its index on unchanged, so it places an item without sorting.
      M.Result = IsVirtual() ? LB_ERR : InsertString((ListStyle() & LBS_SORT) ? -2 : -1, reinterpret_cast<const char*>(M.LParam));
      return;
    case LB_INSERTSTRING:
      M.Result = IsVirtual() ? LB_ERR : InsertString(static_cast<int>(M.WParam), reinterpret_cast<const char*>(M.LParam));
      return;
    case LB_ADDSTRINGS:
      M.Result = IsVirtual() ? LB_ERR : AddStrings(reinterpret_cast<const TStrings*>(M.LParam));
      return;
    case LB_DELETESTRING:
      M.Result = DeleteString(static_cast<int>(M.WParam));
      return;
    case LB_RESETCONTENT:
      ResetContent();
      return;
    case LB_SETCOUNT:
      LBSetCount(M);
      return;
    case LB_GETCOUNT:
      M.Result = ItemCount();
      return;
    case LB_GETTEXT:
      LBGetText(M);
      return;
    case LB_GETTEXTLEN:
      LBGetTextLen(M);
      return;
    case LB_GETITEMDATA:
      LBGetItemData(M);
      return;
    case LB_SETITEMDATA:
      LBSetItemData(M);
      return;
    case LB_GETCURSEL:
      // With multiple selection there is no single selected item, so the caret's item is answered
      // if it is selected, and LB_ERR otherwise.
      M.Result = FMultiSelect ? (FCaret < ItemCount() && IsSel(FCaret) ? FCaret : LB_ERR) : FCurSel;
      return;
    case LB_SETCURSEL:
      LBSetCurSel(M);
      return;
    case LB_GETSEL:
      LBGetSel(M);
      return;
    case LB_SETSEL:
      LBSetSel(M);
      return;
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX:
      LBSelItemRange(M);
      return;
    case LB_GETSELCOUNT:
      LBGetSelCount(M);
      return;
    case LB_GETSELITEMS:
      LBGetSelItems(M);
      return;
    case LB_GETCARETINDEX:
      LBGetCaretIndex(M);
      return;
    case LB_SETCARETINDEX:
      LBSetCaretIndex(M);
      return;
    case LB_GETANCHORINDEX:
      M.Result = FAnchor;
      return;
    case LB_SETANCHORINDEX:
      LBSetAnchorIndex(M);
      return;
    case LB_GETTOPINDEX:
      M.Result = FTop;
      return;
    case LB_SETTOPINDEX:
      LBSetTopIndex(M);
      return;
    case LB_GETITEMHEIGHT:
      LBGetItemHeight(M);
      return;
    case LB_SETITEMHEIGHT:
      LBSetItemHeight(M);
      return;
    case LB_GETITEMRECT:
      LBGetItemRect(M);
      return;
    case LB_ITEMFROMPOINT:
      LBItemFromPoint(M);
      return;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING:
      LBFindString(M);
      return;
    case LB_GETHORIZONTALEXTENT:
      M.Result = FHorzExtent;
      return;
    case LB_SETHORIZONTALEXTENT:
      LBSetHorizontalExtent(M);
      return;
    case WM_SETREDRAW:
      WMSetRedraw(M);
      return;
    case WM_PAINT:
      PaintList(reinterpret_cast<HDC>(M.WParam));
      return;
    case WM_KEYDOWN:
      KeyDownDefault(M);
      return;
    case WM_CHAR:
      CharDefault(M);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MouseDownDefault(M, M.Msg == WM_LBUTTONDBLCLK);
      return;
    case WM_MOUSEMOVE:
      MouseMoveDefault(M);
      return;
    case WM_LBUTTONUP:
      MouseUpDefault(M);
      return;
    case WM_CANCELMODE:
      WMCancelMode(M);
      return;
    case WM_VSCROLL:
      ScrollDefault(M, false);
      return;
    case WM_HSCROLL:
      ScrollDefault(M, true);
      return;
    case WM_MOUSEWHEEL:
      WMMouseWheelDefault(M);
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      WMFocusChange(M);
      return;
    default:
      TWinControl::DefaultHandler(M);
      return;
  }
}

void TCustomListBox::LBSetCount(TMessage& M) {
  if (!IsVirtual()) {
    M.Result = LB_ERR;
    return;
  }
  FVirtualCount = static_cast<int>(M.WParam);
  // A selection past the new end is dropped, while the caret is moved back to the last item; with
  // no items it rests at 0. From 10 items down to 4, a caret at 7 becomes 3.
  FCurSel = FCurSel < FVirtualCount ? FCurSel : -1;
  FCaret = std::min(FCaret, std::max(0, FVirtualCount - 1));
  // Lets a derived class forget what it keeps per item, such as the check states, because the
  // items behind a new count need not be the same ones.
  ItemsCleared();
  Relayout();
  M.Result = 0;
}

void TCustomListBox::LBGetText(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  if (i < 0 || i >= ItemCount()) {
    M.Result = LB_ERR;
    return;
  }
  // The buffer has room for the whole item (LB_GETTEXTLEN characters); the answer counts
  // characters, as every text length does.
  String s = ItemText(i);
  char* buf = reinterpret_cast<char*>(M.LParam);
  if (buf) std::copy(s.begin(), s.end(), buf), buf[s.size()] = '\0';
  M.Result = Length(s);
}

void TCustomListBox::LBGetTextLen(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  M.Result = i < 0 || i >= ItemCount() ? LB_ERR : Length(ItemText(i));
}

void TCustomListBox::LBGetItemData(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  // The limit is the size of FList and not ItemCount: a virtual list counts items that have no
  // entry here, and asking for their data must give LB_ERR.
  M.Result = i < 0 || i >= static_cast<int>(FList.size()) ? LB_ERR : FList[static_cast<std::size_t>(i)].Data;
}

void TCustomListBox::LBSetItemData(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  if (i < 0 || i >= static_cast<int>(FList.size())) {
    M.Result = LB_ERR;
    return;
  }
  FList[static_cast<std::size_t>(i)].Data = M.LParam;
  M.Result = 0;
}

void TCustomListBox::LBSetCurSel(TMessage& M) {
  if (FMultiSelect) {
    M.Result = LB_ERR;
    return;
  }
  int i = static_cast<int>(M.WParam);
  // An index outside the items clears the selection and still answers LB_ERR. Sending -1 is the
  // usual way to clear it, so callers doing that must not take the answer as a failure.
  if (i < 0 || i >= ItemCount()) {
    FCurSel = -1;
    Invalidate();
    M.Result = LB_ERR;
    return;
  }
  SelectOnly(i);
  // The caret follows the selection, so the keyboard goes on from the item just selected.
  FCaret = i;
  EnsureVisible(i);
  M.Result = i;
}

void TCustomListBox::LBGetSel(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  M.Result = i < 0 || i >= ItemCount() ? LB_ERR : (IsSel(i) ? 1 : 0);
}

void TCustomListBox::LBSetSel(TMessage& M) {
  if (!FMultiSelect) {
    M.Result = LB_ERR;
    return;
  }
  int i = static_cast<int>(M.LParam);
  // Here -1 stands for all items and leaves the caret where it is; a single item takes the caret
  // with it. The index comes in LParam and the new state in WParam.
  if (i == -1) {
    SelectRange(0, ItemCount() - 1, M.WParam != 0);
  } else if (i < 0 || i >= ItemCount()) {
    M.Result = LB_ERR;
    return;
  } else {
    SetSel(i, M.WParam != 0);
    FCaret = i;
  }
  Invalidate();
  M.Result = 0;
}

void TCustomListBox::LBSelItemRange(TMessage& M) {
  if (!FMultiSelect) {
    M.Result = LB_ERR;
    return;
  }
  // The two messages pack the range differently. LB_SELITEMRANGE has both ends in LParam, 16 bits
  // each, with the state in WParam; the EX form gives each end a whole parameter.
  int a = M.Msg == LB_SELITEMRANGE ? LoWord(static_cast<WPARAM>(M.LParam)) : static_cast<int>(M.WParam);
  int b = M.Msg == LB_SELITEMRANGE ? HiWord(static_cast<WPARAM>(M.LParam)) : static_cast<int>(M.LParam);
  // The EX form has no room for a state, so the order of its ends tells it: 2 to 5 selects those
  // items, 5 to 2 deselects the same ones. SelectRange then gets the ends in rising order.
  bool sel = M.Msg == LB_SELITEMRANGE ? M.WParam != 0 : a <= b;
  SelectRange(std::min(a, b), std::max(a, b), sel);
  Invalidate();
  M.Result = 0;
}

void TCustomListBox::LBGetSelCount(TMessage& M) {
  if (!FMultiSelect) {
    M.Result = LB_ERR;
    return;
  }
  int n = 0;
  for (int i = 0; i < ItemCount(); ++i) n += IsSel(i) ? 1 : 0;
  M.Result = n;
}

void TCustomListBox::LBGetSelItems(TMessage& M) {
  if (!FMultiSelect) {
    M.Result = LB_ERR;
    return;
  }
  auto* out = reinterpret_cast<int*>(M.LParam);
  // WParam is the number of entries the caller's array holds, and filling stops there. With a null
  // array the items are only counted, up to the same limit.
  int max = static_cast<int>(M.WParam), n = 0;
  for (int i = 0; i < ItemCount() && n < max; ++i)
    if (IsSel(i)) {
      if (out) out[n] = i;
      ++n;
    }
  M.Result = n;
}

void TCustomListBox::LBGetCaretIndex(TMessage& M) {
  if (ItemCount() == 0) M.Result = FMultiSelect ? 0 : LB_ERR;
  else M.Result = FMultiSelect ? FCaret : (FCurSel >= 0 ? FCurSel : FCaret);
}

void TCustomListBox::LBSetCaretIndex(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  if (i < 0 || i >= ItemCount()) {
    M.Result = LB_ERR;
    return;
  }
  FCaret = i;
  EnsureVisible(i);
  Invalidate();
  M.Result = 0;
}

void TCustomListBox::LBSetAnchorIndex(TMessage& M) {
  FAnchor = static_cast<int>(M.WParam);
  M.Result = 0;
}

void TCustomListBox::LBSetTopIndex(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  // An empty list accepts any index that is not negative, and ScrollTo brings it to 0. In other
  // lists the index must name an item.
  if (i < 0 || (i >= ItemCount() && ItemCount() > 0)) {
    M.Result = LB_ERR;
    return;
  }
  ScrollTo(i);
  M.Result = 0;
}

void TCustomListBox::LBGetItemHeight(TMessage& M) {
  int i = static_cast<int>(M.WParam);
  // Only lists of variable height look at the index; the others answer their common height
  // whatever was asked for.
  M.Result = FStyle == lbOwnerDrawVariable && i >= 0 && i < ItemCount() ? HeightOf(i) : FixedItemHeight();
}

void TCustomListBox::LBSetItemHeight(TMessage& M) {
  int h = static_cast<int>(LoWord(static_cast<WPARAM>(M.LParam)));
  // Heights from 1 to 255 are accepted, and anything else leaves the layout untouched.
  if (h <= 0 || h > 255) {
    M.Result = LB_ERR;
    return;
  }
  int i = static_cast<int>(M.WParam);
  // An item has a height of its own only in the variable style; in the others the value becomes
  // the common height and the index is ignored.
  if (FStyle == lbOwnerDrawVariable && i >= 0 && i < static_cast<int>(FList.size())) FList[static_cast<std::size_t>(i)].Height = h;
  else {
    FItemHeight = h;
    FItemHeightSet = true;
  }
  Relayout();
  M.Result = 0;
}

void TCustomListBox::LBGetItemRect(TMessage& M) {
  auto* r = reinterpret_cast<TRect*>(M.LParam);
  int i = static_cast<int>(M.WParam);
  if (!r || i < 0 || (i >= ItemCount() && i != 0)) {
    M.Result = LB_ERR;
    return;
  }
  // Positions are counted from the top item, which is at 0. With rows of 13 and the top at item 3,
  // item 5 starts at 26 and item 1 at -26, so items scrolled out of view have rectangles too.
  int y = 0;
  if (i >= FTop)
    for (int k = FTop; k < i; ++k) y += HeightOf(k);
  else
    for (int k = i; k < FTop; ++k) y -= HeightOf(k);
  *r = {-FHorzPos, y, std::max(ClientWidth(), FHorzExtent) - FHorzPos, y + HeightOf(i)};
  M.Result = 0;
}

void TCustomListBox::LBItemFromPoint(TMessage& M) {
  TPoint p = PointFromLParam(M.LParam);
  int i = HitItem(p);
  bool outside = i < 0 || !PtInRect(ClientRect(), p);
  // A point that hits no item is answered with the last one, or 0 in an empty list, and the high
  // word says that it lies outside. A click below the fifth and last item gives 4 in the low word
  // and 1 in the high word.
  if (i < 0) i = std::max(0, ItemCount() - 1);
  M.Result = MakeLParam(i, outside ? 1 : 0);
}

void TCustomListBox::LBFindString(TMessage& M) {
  const char* s = reinterpret_cast<const char*>(M.LParam);
  int i = FindString(static_cast<int>(M.WParam), s ? s : "", M.Msg == LB_FINDSTRINGEXACT);
  // Only LB_SELECTSTRING changes anything; the two find messages just report the index or LB_ERR.
  if (M.Msg == LB_SELECTSTRING && i >= 0) {
    // A multiple-selection list only moves its focus there.
    if (!FMultiSelect) SelectOnly(i);
    FCaret = i;
    EnsureVisible(i);
    Invalidate();
  }
  M.Result = i;
}

void TCustomListBox::LBSetHorizontalExtent(TMessage& M) {
  FHorzExtent = static_cast<int>(M.WParam);
  UpdateScrollBars();
  Invalidate();
}

void TCustomListBox::WMSetRedraw(TMessage& M) {
  FRedraw = M.WParam != 0;
  // Insertions and deletions made while redrawing was off skipped their layout, so it is done once
  // here.
  if (FRedraw) Relayout();
}

void TCustomListBox::WMCancelMode(TMessage& M) {
  // Something else takes over the mouse: tracking ends without a notification, and the capture is
  // released only if this window still holds it.
  if (FTracking) {
    FTracking = false;
    if (GetCapture() == Handle()) ReleaseCapture();
  }
}

void TCustomListBox::WMMouseWheelDefault(TMessage& M) {
  int lines = Mouse ? Mouse->WheelScrollLines() : 3;
  int delta = WheelDeltaOf(M.WParam);
  // One notch is 120, and turning away from the user is positive and scrolls up: a delta of 240
  // with 3 lines a notch gives 6 steps, so the top item goes from 10 to 4. ScrollTo keeps the
  // result in range.
  int steps = delta / 120 * lines;
  if (steps != 0) ScrollTo(FTop - steps);
  M.Result = 0;
}

void TCustomListBox::WMFocusChange(TMessage& M) {
  // The look follows what the default handler is told, so a drop-down list can show the
  // focus while its edit keeps the input.
  FFocusLook = M.Msg == WM_SETFOCUS;
  // FFocusLook is set before this call and the repaint after it, so anything painted from here on
  // already shows the new state.
  TWinControl::DefaultHandler(M);
  Invalidate();
  Notify(M.Msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

// ---------------------------------------------------------------- the native model

int TCustomListBox::ItemCount() const { return IsVirtual() ? FVirtualCount : static_cast<int>(FList.size()); }

int TCustomListBox::FixedItemHeight() const {
  // Only lbStandard follows the font. Its height is measured on first use and kept until
  // CM_FONTCHANGED sets it back to 0.
  if (FStyle != lbStandard) return FItemHeight;
  // Plain items are as high as the font's character cell.
  if (FFontHeight <= 0) FFontHeight = CellHeightOf(Font());
  return FFontHeight;
}

// The height is found when first asked for, because measuring may call an event handler and a long
// list needs it only for some items. Styles of one height, and indexes without an entry, get the
// common height.
int TCustomListBox::HeightOf(int Index) const {
  if (FStyle != lbOwnerDrawVariable || Index < 0 || Index >= static_cast<int>(FList.size())) return FixedItemHeight();
  TItem& it = const_cast<TItem&>(FList[static_cast<std::size_t>(Index)]);
  if (it.Height < 0) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTBOX;
    mis.itemID = Index;
    mis.itemWidth = static_cast<UINT>(ClientWidth());
    // The common height is offered as the default, so a handler that changes nothing leaves the
    // item at it.
    mis.itemHeight = static_cast<UINT>(FItemHeight);
    mis.itemData = it.Data;
    const_cast<TCustomListBox*>(this)->Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    // At least 1, so that each item moves the running sums of HitItem, MaxTop and the painting
    // forward, and so that the result cannot be mistaken for the -1 of an unmeasured item.
    it.Height = std::max(1, static_cast<int>(mis.itemHeight));
  }
  return it.Height;
}

int TCustomListBox::VisibleRows(int From) const {
  int h = ClientHeight();
  if (FStyle != lbOwnerDrawVariable) {
    // Fixed heights: the whole rows of the window, items or not.
    int fh = FixedItemHeight();
    // A row cut off at the bottom does not count: a client of 93 with rows of 13 has 7. The answer
    // is never below 1, so page sizes and scrolling still work in a window lower than one row.
    return std::max(1, fh > 0 ? h / fh : 1);
  }
  int rows = 0, y = 0;
  for (int i = std::max(0, From); i < ItemCount(); ++i) {
    y += HeightOf(i);
    // Only items that fit whole are counted, starting at From, so the number depends on where the
    // list is scrolled to.
    if (y > h) break;
    ++rows;
  }
  return std::max(rows, 1);
}

int TCustomListBox::HitItem(TPoint P) const {
  if (P.Y < 0) return -1;
  int y = 0;
  // Adds up heights from the top item until the point falls within one, so the index depends on
  // the current scroll position. The horizontal position is not looked at; callers that care test
  // the client area themselves.
  for (int i = FTop; i < ItemCount(); ++i) {
    int h = HeightOf(i);
    if (P.Y < y + h) return i;
    y += h;
    if (y > ClientHeight()) break;
  }
  return -1;
}

void TCustomListBox::Relayout() {
  // While redrawing is off nothing is laid out, and FTop may be past the end for that time.
  // WMSetRedraw calls this again when it is turned on.
  if (!FRedraw) return;
  // The top item stays where it is unless the items below it no longer fill the window.
  int count = ItemCount();
  // After deletions the top may lie beyond the last item; it is brought back first and then
  // limited to the last useful position.
  if (FTop >= count) FTop = std::max(0, count - 1);
  FTop = std::min(FTop, MaxTop());
  UpdateScrollBars();
  Invalidate();
}

void TCustomListBox::UpdateScrollBars() {
  int count = ItemCount();
  // The page is what shows when the list is scrolled to its end (variable heights) or the
  // number of whole rows (fixed heights).
  int page = FStyle == lbOwnerDrawVariable ? VisibleRows(FTop) : VisibleRows(0);
  // The bar counts items, not pixels: its range is the item indexes and its position is the top
  // item.
  FBars->SetInfo(SB_VERT, 0, std::max(0, count - 1), page, FTop);
  int w = ClientWidth();
  // When the window grows or the extent shrinks, the offset is pulled back so that no empty strip
  // appears at the right. An extent of 300 in a width of 100 allows offsets up to 200; an extent
  // that fits the window puts it back to 0.
  FHorzPos = FHorzExtent > w ? std::min(FHorzPos, FHorzExtent - w) : 0;
  FBars->SetInfo(SB_HORZ, 0, std::max(0, FHorzExtent - 1), std::max(1, w), FHorzPos);
}

int TCustomListBox::MaxTop() const {
  int count = ItemCount();
  // With 20 items and 7 whole rows the last top is 13, which shows items 13 to 19.
  if (FStyle != lbOwnerDrawVariable) return std::max(0, count - VisibleRows(0));
  // Variable heights: the first of the last items that fit the window together, the last
  // item even when it alone is higher.
  int top = std::max(0, count - 1), y = 0;
  // Collects items from the end until the next would not fit. In a client of 50 with final items
  // of 20 each, two fit and the third would reach 60, so the top is the last but one.
  for (int i = count - 1; i >= 0; --i) {
    y += HeightOf(i);
    if (y > ClientHeight()) break;
    top = i;
  }
  return top;
}

void TCustomListBox::ScrollTo(int Top) {
  // This is where scroll positions are limited, so callers may pass one beyond either end. An
  // unchanged top returns without a repaint.
  Top = std::clamp(Top, 0, MaxTop());
  if (Top == FTop) return;
  FTop = Top;
  FBars->SetPos(SB_VERT, FTop);
  Invalidate();
}

void TCustomListBox::EnsureVisible(int Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  // An item above the window becomes the top one, the smallest scroll that shows it.
  if (Index < FTop) {
    ScrollTo(Index);
    return;
  }
  // The item must end inside the client area.
  int y = 0;
  for (int i = FTop; i <= Index; ++i) y += HeightOf(i);
  if (y <= ClientHeight()) return;
  // From the wanted item, earlier ones are added as long as all fit together, so the item ends up
  // at the bottom with the least movement. An item higher than the window becomes the top itself.
  int top = Index, h = HeightOf(Index);
  while (top > 0 && h + HeightOf(top - 1) <= ClientHeight()) {
    --top;
    h += HeightOf(top);
  }
  ScrollTo(top);
}

int TCustomListBox::InsertString(int Index, String S) {
  int count = static_cast<int>(FList.size());
  if (Index == -2) {
    // Sorted: after the last item that does not sort after S. The items are in order, so a
    // halving search finds it; filling a list of thousands stays quick. Items handed over
    // already in order go to the end after one comparison.
    int lo = 0, hi = count;
    if (count > 0 && AnsiCompareText(FList.back().Text, S) <= 0) lo = hi;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      // An equal text sends the search to the right, so equal items stay in the order they were
      // added. For "b" in a, b, b, d the range narrows from 0..4 to 3..4 and then to 3, behind the
      // second b.
      if (AnsiCompareText(FList[static_cast<std::size_t>(mid)].Text, S) > 0) hi = mid;
      else lo = mid + 1;
    }
    Index = lo;
  } else if (Index < 0 || Index > count) {
    // Of the indexes outside the list only -1 has a meaning here, which is to append; the others
    // are refused with LB_ERR.
    if (Index != -1) return static_cast<int>(LB_ERR);
    Index = count;
  }
  TItem it;
  it.Text = std::move(S);
  FList.insert(FList.begin() + Index, std::move(it));
  // Selection, caret and anchor are kept as indexes, so those at or after the new item move up by
  // one to stay on the same items. With multiple selection the marks live in the items and move
  // with them.
  if (!FMultiSelect && FCurSel >= Index) ++FCurSel;
  if (count > 0 && FCaret >= Index && FCaret < count) ++FCaret;
  if (FAnchor >= Index && count > 0) ++FAnchor;
  // Comes before Relayout, so what a derived class keeps per item is in step with FList again
  // before anything is measured or painted.
  ItemInserted(Index);
  Relayout();
  return Index;
}

LRESULT TCustomListBox::AddStrings(const TStrings* Items) {
  const int n = Items ? Items->Count() : 0;
  // One reservation for the whole batch avoids growing the vector again and again while it is
  // filled.
  FList.reserve(FList.size() + static_cast<std::size_t>(n));
  const int at = (ListStyle() & LBS_SORT) ? -2 : -1;
  for (int i = 0; i < n; ++i) {
    const int index = InsertString(at, Items->Strings(i));
    // The object goes to the index InsertString answered, since in a sorted list the item may have
    // landed anywhere.
    FList[static_cast<std::size_t>(index)].Data = reinterpret_cast<LPARAM>(Items->Objects(i));
  }
  return n;
}

LRESULT TCustomListBox::DeleteString(int Index) {
  if (IsVirtual() || Index < 0 || Index >= static_cast<int>(FList.size())) return LB_ERR;
  FList.erase(FList.begin() + Index);
  if (!FMultiSelect) {
    // Deleting the selected item leaves nothing selected and does not pass the selection to its
    // neighbour; deleting an earlier one only shifts the index.
    if (FCurSel == Index) FCurSel = -1;
    else if (FCurSel > Index) --FCurSel;
  }
  int count = static_cast<int>(FList.size());
  // Caret and anchor always need a place: with the caret at 4, deleting item 2 moves it to 3, and
  // so does deleting item 4 itself when it was the last. In an emptied list they rest at 0.
  if (FCaret > Index || FCaret >= count) FCaret = std::max(0, FCaret - 1);
  if (FAnchor > Index || FAnchor >= count) FAnchor = std::max(0, FAnchor - 1);
  ItemDeleted(Index);
  Relayout();
  // The answer is the number of items left, as LB_DELETESTRING defines it, so 0 is a success.
  return count;
}

void TCustomListBox::ResetContent() {
  FList.clear();
  if (IsVirtual()) FVirtualCount = 0;
  FCurSel = -1;
  FCaret = 0;
  FAnchor = 0;
  FTop = 0;
  ItemsCleared();
  Relayout();
}

int TCustomListBox::FindString(int Start, const String& S, bool Exact) const {
  int count = ItemCount();
  if (count == 0) return static_cast<int>(LB_ERR);
  // The search starts after Start and wraps round to it.
  int from = Start < 0 || Start >= count ? 0 : Start + 1;
  for (int n = 0; n < count; ++n) {
    // With 5 items and a start of 2 the order is 3, 4, 0, 1, 2: the starting item comes last, so
    // it is found again only if no other matches. A start at the last item wraps to 0 through the
    // remainder.
    int i = (from + n) % count;
    String t = ItemText(i);
    // Both kinds of search ignore case. The prefix search first makes sure that the item is at
    // least as long as the text, and an empty text therefore matches the first item tried.
    if (Exact ? AnsiSameText(t, S) : (Length(t) >= Length(S) && AnsiSameText(Copy(t, 1, Length(S)), S))) return i;
  }
  return static_cast<int>(LB_ERR);
}

String TCustomListBox::ItemText(int Index) const {
  if (IsVirtual()) return const_cast<TCustomListBox*>(this)->DoGetData(Index);
  if (Index < 0 || Index >= static_cast<int>(FList.size())) return String();
  return FList[static_cast<std::size_t>(Index)].Text;
}

bool TCustomListBox::IsSel(int Index) const {
  if (!FMultiSelect) return Index >= 0 && Index == FCurSel;
  // Marks for multiple selection are kept in FList, which a virtual list does not fill, so none of
  // its items counts as selected in that mode.
  if (IsVirtual()) return false;
  return Index >= 0 && Index < static_cast<int>(FList.size()) && FList[static_cast<std::size_t>(Index)].Selected;
}

void TCustomListBox::SetSel(int Index, bool Value) {
  // In a single-selection list the selection is one index: selecting an item replaces the former
  // one, and clearing an item that is not selected changes nothing.
  if (!FMultiSelect) {
    if (Value) FCurSel = Index;
    else if (FCurSel == Index) FCurSel = -1;
    return;
  }
  if (Index >= 0 && Index < static_cast<int>(FList.size())) FList[static_cast<std::size_t>(Index)].Selected = Value;
}

void TCustomListBox::SelectOnly(int Index) {
  if (!FMultiSelect) {
    FCurSel = Index;
  } else {
    for (TItem& it : FList) it.Selected = false;
    SetSel(Index, true);
  }
  Invalidate();
}

void TCustomListBox::SelectRange(int From, int To, bool Value) {
  // The ends are limited to the existing items, so callers may pass a range that reaches past
  // them; in an empty list nothing happens.
  for (int i = std::max(0, From); i <= To && i < ItemCount(); ++i) SetSel(i, Value);
}

// Moves the focus rectangle with the keyboard or mouse and selects as the list's kind of
// selection does: one item, extended ranges from the anchor, or (multiple) nothing at all.
void TCustomListBox::MoveCaret(int NewCaret, bool KeyShift, bool KeyCtrl) {
  int count = ItemCount();
  if (count == 0) return;
  NewCaret = std::clamp(NewCaret, 0, count - 1);
  FCaret = NewCaret;
  if (!FMultiSelect) {
    FCurSel = NewCaret;
  } else if (FExtendedSelect) {
    // The anchor stays while Shift is held, and the range is built anew each time. With the anchor
    // at 3, moving to 6 selects 3 to 6, and going back to 5 leaves 3 to 5. With Ctrl neither
    // branch runs and only the caret moves.
    if (KeyShift) {
      for (int i = 0; i < count; ++i) SetSel(i, false);
      SelectRange(std::min(FAnchor, NewCaret), std::max(FAnchor, NewCaret), true);
    } else if (!KeyCtrl) {
      SelectOnly(NewCaret);
      FAnchor = NewCaret;
    }
  }
  EnsureVisible(NewCaret);
  Invalidate();
}

void TCustomListBox::KeyDownDefault(TMessage& M) {
  int count = ItemCount();
  if (count == 0) return;
  bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
  // A page is one row less than the window shows, so one row of the former page stays in view.
  int page = std::max(1, VisibleRows(FTop) - 1);
  // The value -1 means that nothing is selected yet in a single-selection list; the first Up, Down
  // or Page Up then goes to item 0 and not to a neighbour of the caret.
  int cur = FMultiSelect ? FCaret : (FCurSel >= 0 ? FCurSel : -1);
  int next;
  switch (M.WParam) {
    case VK_UP: next = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: next = cur < 0 ? 0 : cur + 1; break;
    case VK_PRIOR: next = cur < 0 ? 0 : cur - page; break;
    case VK_NEXT: next = cur < 0 ? page : cur + page; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    case VK_SPACE:
      // Space toggles the caret's item in a plain multiple-selection list, and only together with
      // Ctrl in an extended one. The toggled item becomes the anchor for a later Shift range.
      if (FMultiSelect && (!FExtendedSelect || ctrl)) {
        SetSel(FCaret, !IsSel(FCaret));
        FAnchor = FCaret;
        Invalidate();
        Notify(LBN_SELCHANGE);
      }
      return;
    default:
      return;
  }
  // The cases above may step past either end, as Page Down near the last item does; the clamp
  // brings them back, so they need no checks of their own.
  next = std::clamp(next, 0, count - 1);
  int before = FCurSel;
  // The marks are copied before the move and compared after it, because a move may change any
  // number of them or none: a Ctrl+arrow or a key pressed at the end of the list must not report a
  // change.
  std::vector<bool> sel;
  if (FMultiSelect)
    for (int i = 0; i < count; ++i) sel.push_back(IsSel(i));
  MoveCaret(next, shift, ctrl);
  bool changed = FMultiSelect ? [&] {
    for (int i = 0; i < count; ++i)
      if (sel[static_cast<std::size_t>(i)] != IsSel(i)) return true;
    return false;
  }()
                              : before != FCurSel;
  if (changed) Notify(LBN_SELCHANGE);
}

void TCustomListBox::CharDefault(TMessage& M) {
  // The native search: the next item that begins with the typed character.
  Char c = static_cast<Char>(M.WParam);
  if (c < 32 || ItemCount() == 0) return;
  String s;
  AppendUtf8(s, c);
  // The search begins after the current item, so typing the same letter again steps through all
  // items that start with it and then wraps round.
  int from = FMultiSelect ? FCaret : FCurSel;
  int i = IsVirtual() ? DoFindData(s) : FindString(from, s, false);
  if (i < 0) return;
  int before = FCurSel;
  MoveCaret(i, false, false);
  // A single-selection list stays silent when the search came back to the item already selected; a
  // multiple-selection list notifies after each hit.
  if (FMultiSelect || before != FCurSel) Notify(LBN_SELCHANGE);
}

void TCustomListBox::MouseDownDefault(TMessage& M, bool Double) {
  if (CanFocus() && GetFocus() != Handle()) SetFocus();
  TPoint p = PointFromLParam(M.LParam);
  int i = HitItem(p);
  // Tracking and capture start even when the press hit no item, so dragging from the empty area
  // onto the items selects as well.
  FTracking = true;
  // The change is only remembered while the button is down, and MouseUpDefault reports it once,
  // however many items the mouse passed over.
  FSelChangedByMouse = false;
  SetCapture(Handle());
  if (i < 0) return;
  bool shift = (M.WParam & MK_SHIFT) != 0, ctrl = (M.WParam & MK_CONTROL) != 0;
  if (!FMultiSelect) {
    FSelAtPress = FCurSel;
    if (FCurSel != i) FSelChangedByMouse = true;
    FCurSel = i;
    FCaret = i;
  } else if (!FExtendedSelect || ctrl) {
    // A click toggles the item; with extended selection only Ctrl+click does.
    SetSel(i, !IsSel(i));
    FCaret = i;
    FAnchor = i;
    FSelChangedByMouse = true;
  } else {
    MoveCaret(i, shift, false);
    FSelChangedByMouse = true;
  }
  EnsureVisible(i);
  Invalidate();
  // Sent at the press, before the selection change of the same click is reported on release.
  if (Double) Notify(LBN_DBLCLK);
}

void TCustomListBox::MouseMoveDefault(TMessage& M) {
  // Moves count only during a press that began in this list and while it still has the capture.
  if (!FTracking || GetCapture() != Handle()) return;
  TPoint p = PointFromLParam(M.LParam);
  int count = ItemCount();
  if (count == 0) return;
  int i;
  if (p.Y < 0) {
    // Above the window the item just over the top is taken, and EnsureVisible below scrolls to it,
    // so each move there goes up one row. Below the window the same happens downwards.
    i = std::max(0, FTop - 1);
  } else if (p.Y >= ClientHeight()) {
    i = std::min(count - 1, FTop + VisibleRows(FTop));
  } else {
    i = HitItem(p);
    if (i < 0) i = count - 1;
  }
  // In a plain multiple-selection list a click toggles one item, so dragging must not touch the
  // others.
  if (FMultiSelect && !FExtendedSelect) return;
  if (!FMultiSelect) {
    if (FCurSel == i) return;
    FCurSel = i;
    FCaret = i;
    FSelChangedByMouse = true;
  } else {
    // Passing Shift as held makes the drag extend the range from the anchor that the press set.
    MoveCaret(i, true, false);
    FSelChangedByMouse = true;
  }
  EnsureVisible(i);
  Invalidate();
}

void TCustomListBox::MouseUpDefault(TMessage& M) {
  if (!FTracking) return;
  // Cleared before the capture is released and before the notification, so a handler that leads
  // back into the list finds no press going on.
  FTracking = false;
  if (GetCapture() == Handle()) ReleaseCapture();
  if (FSelChangedByMouse) {
    FSelChangedByMouse = false;
    Notify(LBN_SELCHANGE);
  }
}

void TCustomListBox::ScrollDefault(TMessage& M, bool Horizontal) {
  int code = LoWord(M.WParam);
  int pos = static_cast<short>(HiWord(M.WParam));
  if (Horizontal) {
    int w = ClientWidth(), x = FHorzPos;
    switch (code) {
      case SB_LINELEFT: x -= 8; break;
      case SB_LINERIGHT: x += 8; break;
      case SB_PAGELEFT: x -= w; break;
      case SB_PAGERIGHT: x += w; break;
      case SB_THUMBTRACK: case SB_THUMBPOSITION: x = pos; break;
      case SB_LEFT: x = 0; break;
      case SB_RIGHT: x = FHorzExtent; break;
      default: return;
    }
    // The cases need not watch the limits: with an extent of 300 and a width of 100, SB_RIGHT asks
    // for 300 and gets 200, and an extent that fits the window gives 0.
    x = std::clamp(x, 0, std::max(0, FHorzExtent - w));
    if (x == FHorzPos) return;
    FHorzPos = x;
    FBars->SetPos(SB_HORZ, x);
    Invalidate();
    return;
  }
  int page = std::max(1, VisibleRows(FTop) - 1);
  int top = FTop;
  switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: top = pos; break;
    case SB_TOP: top = 0; break;
    // Asks for more than there can be; ScrollTo brings it back to the last top that still fills
    // the window.
    case SB_BOTTOM: top = ItemCount(); break;
    default: return;
  }
  ScrollTo(top);
}

// ---------------------------------------------------------------- painting

void TCustomListBox::PaintList(HDC DC) {
  if (!DC) return;
  TRect client = ClientRect();
  HBRUSH back = Brush()->Handle();
  // FFocusLook lets the list look focused although another window has the input, as with a
  // drop-down list.
  bool focused = FFocusLook || GetFocus() == Handle();
  int y = 0;
  int count = ItemCount();
  // Painting starts at the top item and stops after the first row that reaches the bottom, so the
  // cost depends on the window's height and not on the number of items.
  for (int i = FTop; i < count && y < client.Bottom; ++i) {
    int h = HeightOf(i);
    // The row is as wide as the horizontal extent, or the window when that is wider, and is moved
    // left by the scroll offset, so a handler draws in the same place of the row however far it is
    // scrolled.
    TRect r{-FHorzPos, y, std::max(client.Right, FHorzExtent) - FHorzPos, y + h};
    UINT state = 0;
    if (IsSel(i)) state |= ODS_SELECTED;
    // The focus rectangle belongs to the caret, which in a multiple-selection list may be on an
    // item that is not selected.
    if (focused && i == FCaret) state |= ODS_FOCUS;
    if (!Enabled()) state |= ODS_DISABLED;
    if (IsOwnerDraw()) {
      list_ctrls::PerformDrawItem(*this, ODT_LISTBOX, i, state, DC, r,
                                  IsVirtual() ? 0 : FList[static_cast<std::size_t>(i)].Data);
    } else {
      DrawPlainItem(DC, i, r, state);
    }
    y += h;
  }
  // WM_ERASEBKGND paints nothing, so the area under the last item has to be filled here or old
  // pixels would stay there.
  if (y < client.Bottom) {
    TRect rest{0, y, client.Right, client.Bottom};
    FillRect(DC, rest, back);
  }
  // An empty list with the focus shows the focus rectangle on its first row.
  if (count == 0 && focused) {
    TRect r{0, 0, client.Right, FixedItemHeight()};
    if (IsOwnerDraw()) {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_LISTBOX;
      dis.itemID = -1;
      dis.itemAction = ODA_FOCUS;
      dis.itemState = ODS_FOCUS;
      dis.hwndItem = Handle();
      dis.hDC = DC;
      dis.rcItem = r;
      Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    } else {
      DrawFocusRect(DC, r);
    }
  }
}

void TCustomListBox::DrawPlainItem(HDC DC, int Index, const TRect& Rect, UINT State) {
  list_ctrls::DrawItemText(DC, Rect, ItemText(Index), TextIndent(), *this, (State & ODS_SELECTED) != 0,
                           (State & ODS_DISABLED) != 0);
  if (State & ODS_FOCUS) DrawFocusRect(DC, Rect);
}

// ================================================================ TCheckListBox

KELM_PUBLISH(TCheckListBox) { Published(b); }

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

void TCheckListBox::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

TCheckBoxState TCheckListBox::State(int Index) const {
  CheckIndex(Index);
  // FChecks grows only when a state is set, so it may be shorter than the list. An item without an
  // entry is unchecked, and ItemEnabled treats it as enabled.
  if (Index >= static_cast<int>(FChecks.size())) return cbUnchecked;
  return FChecks[static_cast<std::size_t>(Index)].State;
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value) {
  CheckIndex(Index);
  // Grown to the whole count at once, which gives the items in between their default entries.
  if (Index >= static_cast<int>(FChecks.size())) FChecks.resize(static_cast<std::size_t>(Count()));
  TCheck& c = FChecks[static_cast<std::size_t>(Index)];
  // An unchanged state returns without a repaint. SetState raises no event either way; ClickCheck
  // comes only from ToggleClickCheck.
  if (c.State == Value) return;
  c.State = Value;
  Invalidate();
}

bool TCheckListBox::ItemEnabled(int Index) const {
  CheckIndex(Index);
  return Index >= static_cast<int>(FChecks.size()) || FChecks[static_cast<std::size_t>(Index)].Enabled;
}

void TCheckListBox::SetItemEnabled(int Index, bool Value) {
  CheckIndex(Index);
  if (Index >= static_cast<int>(FChecks.size())) FChecks.resize(static_cast<std::size_t>(Count()));
  FChecks[static_cast<std::size_t>(Index)].Enabled = Value;
  Invalidate();
}

void TCheckListBox::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

void TCheckListBox::ToggleClickCheck(int Index) {
  // The index may come from ItemIndex and be -1 when nothing is selected, so it is tested here
  // quietly before ItemEnabled, which would raise an error for it.
  if (Index < 0 || Index >= Count() || !ItemEnabled(Index)) return;
  TCheckBoxState s = State(Index);
  switch (s) {
    case cbUnchecked: s = cbChecked; break;
    // The cycle is unchecked, checked, grayed and back to unchecked; without FAllowGrayed the
    // grayed step is left out. An item already grayed by code still goes to unchecked.
    case cbChecked: s = FAllowGrayed ? cbGrayed : cbUnchecked; break;
    case cbGrayed: s = cbUnchecked; break;
  }
  SetState(Index, s);
  ClickCheck();
}

TRect TCheckListBox::CheckRect(const TRect& ItemRect) const {
  constexpr int box = 13;
  // Centres the box of 13 in the row: in a row of 16 starting at 0 the top is (16 - 13) / 2 = 1,
  // so the box covers 1 to 14 vertically and 2 to 15 horizontally.
  int top = ItemRect.Top + (ItemRect.Height() - box) / 2;
  return {ItemRect.Left + 2, top, ItemRect.Left + 2 + box, top + box};
}

// The box ends 15 pixels into the row, 2 for its margin and 13 for itself, and the text begins at
// 19, which leaves a gap of 4.
int TCheckListBox::TextIndent() const { return 13 + 6; }

void TCheckListBox::DrawCheck(HDC DC, int Index, const TRect& ItemRect) {
  TRect r = CheckRect(ItemRect);
  TRect back{ItemRect.Left, ItemRect.Top, ItemRect.Left + TextIndent() - 2, ItemRect.Bottom};
  Fill(DC, back, ColorToRGB(Color()));
  TCheckBoxState s = Index < static_cast<int>(FChecks.size()) ? FChecks[static_cast<std::size_t>(Index)].State : cbUnchecked;
  // The grayed state is drawn as a checked three-state button, the others as an ordinary check
  // box, with the checked flag added below where it applies.
  UINT state = s == cbGrayed ? (DFCS_BUTTON3STATE | DFCS_CHECKED) : DFCS_BUTTONCHECK;
  if (s == cbChecked) state |= DFCS_CHECKED;
  if (FFlat) state |= DFCS_FLAT;
  if (!Enabled() || !ItemEnabled(Index)) state |= DFCS_INACTIVE;
  DrawFrameControl(DC, r, DFC_BUTTON, state);
}

void TCheckListBox::DrawPlainItem(HDC DC, int Index, const TRect& Rect, UINT State) {
  // A disabled item in an enabled list takes the disabled look through the same flag that
  // PaintList sets for a disabled list.
  if (!ItemEnabled(Index)) State |= ODS_DISABLED;
  // The plain item is drawn after the box, with its text at the usual indent from there.
  TCustomListBox::DrawPlainItem(DC, Index, Rect, State);
  DrawCheck(DC, Index, Rect);
}

void TCheckListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  // Owner-drawn check lists: the box first, then the item beside it.
  TRect r = Rect;
  DrawCheck(Canvas()->Handle(), Index, Rect);
  // The item starts 17 pixels further right, and the default drawing adds 2 before its text, so
  // the text begins at 19 as in a list that is not owner-drawn.
  r.Left += TextIndent() - 2;
  TCustomListBox::DrawItem(Index, r, State);
}

void TCheckListBox::ItemInserted(int Index) {
  // Entries after the new item move along with their items. When the item lies beyond the stored
  // entries nothing is added, since a missing entry already means the default state.
  if (Index <= static_cast<int>(FChecks.size())) FChecks.insert(FChecks.begin() + Index, TCheck{});
}

void TCheckListBox::ItemDeleted(int Index) {
  // The entry goes with its item, so the states of the later items stay with them; an item without
  // an entry needs nothing.
  if (Index < static_cast<int>(FChecks.size())) FChecks.erase(FChecks.begin() + Index);
}

void TCheckListBox::ItemsCleared() { FChecks.clear(); }

void TCheckListBox::DefaultHandler(TMessage& M) {
  // The base runs first, so the selection has already moved to the clicked item when its box is
  // toggled and ClickCheck is raised.
  TCustomListBox::DefaultHandler(M);
  if (M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK) {
    TPoint p = PointFromLParam(M.LParam);
    int i = ItemAtPos(p, true);
    if (i >= 0 && PtInRect(CheckRect(ItemRect(i)), p)) ToggleClickCheck(i);
  }
}

void TCheckListBox::KeyPress(Char& Key) {
  if (Key == ' ') {
    ToggleClickCheck(ItemIndex());
    // Clearing the key keeps the space out of the text search and the native handling, which would
    // otherwise move the selection to an item that begins with a space.
    Key = 0;
    return;
  }
  TCustomListBox::KeyPress(Key);
}
