// The combo box: list style, list rows and owner drawing, popup size, row snapping, the
// press hand-over, stepping double-clicks and the owner-drawn fixed-list text.
#include "editors/cxComboBox.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "editors/cxCanvas.h"
#include "editors/cxControlUtils.h"
#include "editors/cxScrollBar.h"
#include "gui/GdiDC.h"
#include "gui/SysColors.h"
#include "gui/WinScroll.h"
#include "gui/Window.h"
#include "gui/WinUser.h"

#include <algorithm>

// A template over the builder, so the same description serves whichever builder type KELM_PUBLISH
// hands in. Each line pairs a property name with its getter and setter, followed either by a fixed
// Default or by a Stored predicate that is asked per object. The names are plain strings: the
// compiler does not notice a misspelt one.
template <class B> void TcxComboBoxProperties::Published(B& b) {
  using P = TcxComboBoxProperties;
  b.Prop("Alignment", &P::Alignment, &P::SetAlignmentValue).Stored(&P::AlignmentStored);
  b.Prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  b.Prop("AutoSelect", &P::AutoSelect, &P::SetAutoSelect).Default(true);
  b.Prop("BeepOnError", &P::BeepOnError, &P::SetBeepOnError).Default(false);
  b.Prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  b.Prop("CaseInsensitive", &P::CaseInsensitive, &P::SetCaseInsensitive).Default(true);
  b.Prop("CharCase", &P::CharCase, &P::SetCharCase).Default(ecNormal);
  b.Prop("ClearKey", &P::ClearKey, &P::SetClearKey).Type("TShortCut").Default(0);
  b.Prop("DropDownAutoWidth", &P::DropDownAutoWidth, &P::SetDropDownAutoWidth).Default(true);
  b.Prop("DropDownListStyle", &P::DropDownListStyle, &P::SetDropDownListStyle).Default(lsEditList);
  b.Prop("DropDownRows", &P::DropDownRows, &P::SetDropDownRows).Default(8);
  b.Prop("DropDownSizeable", &P::DropDownSizeable, &P::SetDropDownSizeable).Default(false);
  b.Prop("DropDownWidth", &P::DropDownWidth, &P::SetDropDownWidth).Default(0);
  b.Prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
  b.Prop("IgnoreMaskBlank", &P::IgnoreMaskBlank, &P::SetIgnoreMaskBlank).Default(false);
  b.Prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  b.Prop("ImeName", &P::ImeName, &P::SetImeName);
  b.Prop("ImmediateDropDown", &P::ImmediateDropDown, &P::SetImmediateDropDown).Default(true);
  b.Prop("ImmediatePost", &P::ImmediatePost, &P::SetImmediatePost).Default(false);
  b.Prop("ImmediateUpdateText", &P::ImmediateUpdateText, &P::SetImmediateUpdateText).Default(false);
  b.Prop("IncrementalSearch", &P::IncrementalSearch, &P::SetIncrementalSearch).Default(true);
  b.Prop("ItemHeight", &P::ItemHeight, &P::SetItemHeight).Default(0);
  b.Prop("Items", &P::Items, &P::SetItems);
  b.Prop("MaskKind", &P::MaskKind, &P::SetMaskKind).Default(emkStandard);
  b.Prop("EditMask", &P::EditMask, &P::SetEditMask).Type("TcxEditMask").Stored(&P::EditMaskStored);
  b.Prop("MaxLength", &P::MaxLength, &P::SetMaxLength).Stored(&P::MaxLengthStored);
  b.Prop("OEMConvert", &P::OEMConvert, &P::SetOEMConvert).Default(false);
  b.Prop("PopupAlignment", &P::PopupAlignment, &P::SetPopupAlignment).Default(taLeftJustify);
  b.Prop("PostPopupValueOnTab", &P::PostPopupValueOnTab, &P::SetPostPopupValueOnTab).Default(false);
  b.Prop("ReadOnly", &P::ReadOnly, &P::SetReadOnly).Stored(&P::ReadOnlyStored);
  b.Prop("Revertable", &P::Revertable, &P::SetRevertable).Default(false);
  b.Prop("Sorted", &P::Sorted, &P::SetSorted).Default(false);
  b.Prop("UseLeftAlignmentOnEditing", &P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing)
      .Stored(&P::UseLeftAlignmentOnEditingStored);
  b.Prop("ValidateOnEnter", &P::ValidateOnEnter, &P::SetValidateOnEnter).Default(true);
  b.Prop("OnChange", &P::OnChange, &P::SetOnChange);
  b.Prop("OnCloseUp", &P::OnCloseUp, &P::SetOnCloseUp);
  b.Prop("OnDrawItem", &P::OnDrawItem, &P::SetOnDrawItem);
  b.Prop("OnEditValueChanged", &P::OnEditValueChanged, &P::SetOnEditValueChanged);
  b.Prop("OnInitPopup", &P::OnInitPopup, &P::SetOnInitPopup);
  b.Prop("OnMeasureItem", &P::OnMeasureItem, &P::SetOnMeasureItem);
  b.Prop("OnNewLookupDisplayText", &P::OnNewLookupDisplayText, &P::SetOnNewLookupDisplayText);
  b.Prop("OnPopup", &P::OnPopup, &P::SetOnPopup);
  b.Prop("OnValidate", &P::OnValidate, &P::SetOnValidate);
}

template <class B> void TcxComboBox::Published(B& b) {
  using E = TcxComboBox;
  // The editing properties common to such editors come first; the lines below add what this class
  // has of its own.
  PublishedEditing(b);
  b.Prop("BeepOnEnter", &E::BeepOnEnterValue, &E::SetBeepOnEnter).Default(true);
  // ItemIndex() is not a const method, hence the cast in the getter. It is never stored, as it is
  // a position in the list and not a setting of its own.
  b.Prop(
       "ItemIndex", [](const E* e) { return const_cast<E*>(e)->ItemIndex(); }, [](E* e, int i) { e->SetItemIndex(i); })
      .Stored(false);
  b.Prop("Properties", &E::Properties, &E::SetProperties);
  b.Prop("Text", &TControl::Text, &TControl::SetText);
}

// An empty body publishes nothing further for the class. The full list sits on
// TcxComboBoxProperties, so a descendant of the custom class can choose what to expose.
KELM_PUBLISH(TcxCustomComboBoxProperties) {}
KELM_PUBLISH(TcxComboBoxProperties) { Published(b); }
KELM_PUBLISH(TcxComboBoxLookupData) {}
KELM_PUBLISH(TcxCustomComboBoxListBox) {}
KELM_PUBLISH(TcxComboBoxListBox) {}
KELM_PUBLISH(TcxComboBoxPopupWindow) {}
KELM_PUBLISH(TcxCustomComboBoxInnerEdit) {}
KELM_PUBLISH(TcxCustomComboBox) {}
KELM_PUBLISH(TcxComboBox) { Published(b); }

namespace {
// The comma expression runs the registration and yields true, which lets a namespace-level
// constant trigger it during static initialisation.
const bool gComboBoxClassesRegistered = (RegisterClasses({TcxComboBox::StaticClass()}), true);
}  // namespace

// ================================================================ properties

TcxCustomComboBoxProperties::TcxCustomComboBoxProperties(TPersistent* AOwner)
    : TcxCustomDropDownEditProperties(AOwner) {}

TClass TcxCustomComboBoxProperties::GetEditorClass() { return TcxComboBox::StaticClass(); }

// Returns a factory, not an object: whoever calls it supplies properties, style and in-place mode,
// and receives a newly allocated object. The methods below for view info, lookup data and popup
// window follow the same pattern, and each must name the combo's own class because later code
// casts to it.
TcxCustomEditViewDataClass TcxCustomComboBoxProperties::GetViewDataClass() {
  return [](TcxCustomEditProperties* P, TcxCustomEditStyle* S, bool InPlace) -> TcxCustomEditViewData* {
    return new TcxCustomComboBoxViewData(P, S, InPlace);
  };
}

TcxCustomEditViewInfoClass TcxCustomComboBoxProperties::GetViewInfoClass() {
  return []() -> TcxCustomEditViewInfo* { return new TcxCustomComboBoxViewInfo; };
}

TcxTextEditLookupDataClass TcxCustomComboBoxProperties::GetLookupDataClass() {
  return [](TcxCustomTextEdit* E) -> TcxCustomTextEditLookupData* { return new TcxComboBoxLookupData(E); };
}

TcxPopupWindowClass TcxCustomComboBoxProperties::GetPopupFormClass() {
  return [](TControl* O) -> TcxCustomEditPopupWindow* { return new TcxComboBoxPopupWindow(O); };
}

// The table is indexed by the enumeration's value, so its order has to follow the declaration of
// the list styles. A style added or moved there needs the same change here, or the lookup reads
// the wrong entry or past the end.
TcxTextEditingStyle TcxCustomComboBoxProperties::GetEditingStyle() {
  static const TcxTextEditingStyle kByListStyle[] = {tesEditList, tesEdit, tesFixedList};
  return kByListStyle[FDropDownListStyle];
}

void TcxCustomComboBoxProperties::SetDropDownListStyle(TcxEditDropDownListStyle V) {
  // An unchanged value returns early, which spares the attached editors a needless refresh.
  if (V == FDropDownListStyle) return;
  FDropDownListStyle = V;
  SignalPropertiesChanged();
}

void TcxCustomComboBoxProperties::SetDropDownRows(int V) {
  // Nought and negative counts are ignored and the old value stays, so this setter cannot leave
  // the popup without rows.
  if (V <= 0 || V == FDropDownRows) return;
  FDropDownRows = V;
  SignalPropertiesChanged();
}

// Any value is accepted. GetRowHeight uses it just when it is above 0; otherwise the height comes
// from the list box itself.
void TcxCustomComboBoxProperties::SetItemHeight(int V) {
  if (V == FItemHeight) return;
  FItemHeight = V;
  SignalPropertiesChanged();
}

void TcxCustomComboBoxProperties::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomComboBoxProperties*>(Source);
  // A source of another kind still has its common part copied by the base, without the combo
  // fields.
  if (!s) return TcxCustomDropDownEditProperties::Assign(Source);
  // Groups the signals of the setters below. The scope guard calls EndUpdate on every way out, an
  // exception included, so the update lock cannot stay behind.
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomDropDownEditProperties::Assign(Source);
  SetDropDownListStyle(s->FDropDownListStyle);
  SetDropDownRows(s->FDropDownRows);
  SetItemHeight(s->FItemHeight);
  // Written straight to the field, so unlike the three setters above it raises no signal of its
  // own. The handlers are copied too, which makes both objects call the same ones.
  FRevertable = s->FRevertable;
  OnDrawItem = s->OnDrawItem;
  OnMeasureItem = s->OnMeasureItem;
}

// ================================================================ lookup data

TcxCustomEditListBoxClass TcxComboBoxLookupData::ListBoxClass() {
  return [](TComponent* O) -> TcxCustomEditListBox* { return new TcxComboBoxListBox(O); };
}

void TcxComboBoxLookupData::CreateListIn(TWinControl* Parent) {
  // Remembered before the base call, because afterwards an existing list and a new one look alike.
  // The look-and-feel master is thus set once, when the list is made, and not at later openings.
  const bool made = !List();
  TcxCustomTextEditLookupData::CreateListIn(Parent);
  if (made && List())
    if (auto* e = dynamic_cast<TcxCustomDropDownEdit*>(Edit())) List()->LookAndFeel()->SetMaster(e->PopupControlsFeel());
}

void TcxComboBoxLookupData::GetListPreferredSize(int HeightLimit, int WidthLimit, TSize& Size) {
  (void)HeightLimit;  // only the rows and the clipping of the opened window limit the height
  TcxCustomEditListBox* list = List();
  if (!list) {
    Size = TSize{0, 0};
    return;
  }
  // The height covers the items or DropDownRows, whichever is smaller: 3 items with 8 rows allowed
  // give 3 rows, 10 items give 8.
  const int count = ItemCount();
  const int dropRows = static_cast<TcxCustomComboBoxProperties*>(Properties())->DropDownRows();
  const int rows = std::min(count, dropRows);
  Size.cy = list->GetHeightForRows(rows);
  // The widths only change with the items or the font: measured again only then.
  TFont* font = list->Font();
  // Name, height, bold and italic make up the key, for example a name followed by "/-11/10" for
  // bold. These are the traits whose change leads to a new measurement; underline, for one, does
  // not.
  const String fontKey = font->Name() + "/" + std::to_string(font->Height()) + "/" +
                         std::to_string(font->Style().Contains(fsBold)) + std::to_string(font->Style().Contains(fsItalic));
  // FWidest is -1 while nothing has been measured. Item count and font are compared as well, so
  // the loop over all items is skipped when the same list opens again.
  if (FWidest < 0 || FWidestCount != count || FWidestFont != fontKey) {
    auto* combo = dynamic_cast<TcxCustomComboBoxListBox*>(list);
    int widest = 0;
    if (combo) {
      // Measures the whole list in one call; the loop below is for list boxes of another class.
      widest = combo->WidestItem(count);
    } else {
      for (int i = 0; i < count; ++i) widest = std::max(widest, list->GetItemWidth(i));
    }
    FWidest = widest;
    FWidestCount = count;
    FWidestFont = fontKey;
  }
  // Four pixels are added to the widest text. This sum becomes the scroll width before any scroll
  // bar is counted, since the bar takes space from the window and not from the text.
  Size.cx = FWidest + 4;
  // Setting the width through nought brings the list back to its left edge. A list already as
  // wide and at its left edge is left as it is: each setting lays out its scroll bars again.
  if (list->ScrollWidth() != Size.cx || !list->HandleAllocated() || GetScrollPos(list->Handle(), SB_HORZ) != 0) {
    list->SetScrollWidth(0);
    list->SetScrollWidth(Size.cx);
  }
  // Room for the vertical bar when rows are hidden. With a widest text of 120, a 17-pixel bar and
  // 10 items in 8 rows the width is 124 + 17 = 141.
  if (count > dropRows) Size.cx += GetSystemMetrics(SM_CXVSCROLL);
  // If that exceeds the limit a horizontal bar will appear, so its height is added to keep the
  // last row visible. The width itself is not cut here.
  if (WidthLimit > 0 && Size.cx > WidthLimit) Size.cy += GetSystemMetrics(SM_CYHSCROLL);
}

void TcxComboBoxLookupData::ItemsChanged() {
  // Discards the measured width before the base reacts to the change. Comparing counts would not
  // notice an item whose text changed while the number stayed the same.
  FWidest = -1;
  TcxCustomTextEditLookupData::ItemsChanged();
}

// Rounds the wished height to whole rows. The answer is true on every path; the adjustment is made
// in Size.
bool TcxComboBoxLookupData::MayResizeList(TSize& Size, int HeightLimit) {
  TcxCustomEditListBox* list = List();
  // Without items (or a list) there are no rows to snap to: the size stays as asked.
  if (!list || ItemCount() == 0) return true;
  const int W = Size.cx, H = Size.cy, count = ItemCount();
  if (W == list->Width() && H == list->Height()) return true;
  // Without a positive limit the comparisons below run against INT_MAX and so never stop the loop.
  const int L = HeightLimit > 0 ? HeightLimit : INT_MAX;
  const int cxv = GetSystemMetrics(SM_CXVSCROLL), cyh = GetSystemMetrics(SM_CYHSCROLL);
  const int scrollWidth = list->ScrollWidth();
  int sum = 0, t = 0;
  bool more = false, hbar = false;
  // Adds rows until the height is reached. With ten rows of 20 pixels and no horizontal bar, a
  // wish of 90 passes 20, 40, 60 and 80 and overshoots at 100. A list now 200 high is being shrunk
  // and keeps 100; one now 60 high is growing and falls back to 80. A wish of 300 runs out of rows
  // at 200.
  for (int i = 0; i < count; ++i) {
    const int rh = list->GetRowHeight(i);
    sum += rh;
    more = i + 1 < count;
    // The two bars depend on each other: rows left over bring the vertical bar, which narrows the
    // space for text and may bring the horizontal one, which in turn adds to the height. Both are
    // therefore worked out anew for each row.
    hbar = scrollWidth > W - (more ? cxv : 0);
    t = sum + (hbar ? cyh : 0);
    if (t == H && t <= L) break;
    if (t < H && t <= L) continue;
    if (t <= L && H < list->Height()) break;  // shrinking: the overshooting row stays
    // Takes the overshooting row back. That row is now hidden, so the vertical bar is certain and
    // the horizontal one has to be decided again with the narrower width.
    sum -= rh;
    more = true;
    hbar = scrollWidth > W - cxv;
    t = sum + (hbar ? cyh : 0);
    break;
  }
  Size.cy = t;
  // Keeps the list at least as wide as its bars need: one bar width for the vertical bar and the
  // same again if there is a horizontal one.
  Size.cx = std::max(int(Size.cx), (more ? cxv : 0) + (hbar ? cxv : 0));
  return true;
}

// ================================================================ list boxes

TcxCustomComboBoxListBox::TcxCustomComboBoxListBox(TComponent* AOwner) : TcxCustomEditListBox(AOwner) {
  SetStyle(lbOwnerDrawVariable);
}

// Climbs the parents to the popup window and asks for its editor; a list outside a popup falls
// back to its container editor. The result is null when that editor is not a combo box, so callers
// test it before use.
TcxCustomComboBox* TcxCustomComboBoxListBox::ComboBox() {
  for (TWinControl* p = Parent(); p; p = p->Parent())
    if (auto* w = dynamic_cast<TcxCustomEditPopupWindow*>(p)) return dynamic_cast<TcxCustomComboBox*>(w->Edit());
  return dynamic_cast<TcxCustomComboBox*>(ContainerEditor());
}

void TcxCustomComboBoxListBox::GetItemText(int Index, String& Text) {
  TcxCustomComboBox* e = ComboBox();
  // Reads through the editor's lookup data where there is one, so the list shows the same text the
  // editor matches against.
  if (e && e->LookupDataObject()) e->LookupDataObject()->ReadItem(Index, Text);
  else TcxCustomEditListBox::GetItemText(Index, Text);
}

int TcxCustomComboBoxListBox::GetHeightForRows(int Rows) {
  // Rows differ in height only where a handler measures each item; otherwise every row is as
  // high as the first, and the list is measured once at every opening, not once per row.
  TcxCustomComboBox* e = ComboBox();
  // For 8 rows of 16 pixels this gives 128 at once. The test for Rows > 0 keeps GetRowHeight(0)
  // from being asked when there is no row; the loop below then returns 0.
  if (Rows > 0 && !(e && e->HasMeasureItemHandler())) return Rows * GetRowHeight(0);
  int h = 0;
  for (int i = 0; i < Rows; ++i) h += GetRowHeight(i);
  return h;
}

// Looks up the editor and its data once, since going through GetItemText would climb the parent
// chain again for each item. The screen canvas takes the list's font first, so the widths are
// those of the list. The result has no margin; the caller adds it.
int TcxCustomComboBoxListBox::WidestItem(int Count) {
  TcxCustomComboBox* e = ComboBox();
  TcxCustomTextEditLookupData* data = e ? e->LookupDataObject() : nullptr;
  TcxCanvas* c = ScreenCanvas();
  c->Font()->Assign(Font());
  int widest = 0;
  String s;
  for (int i = 0; i < Count; ++i) {
    if (data) data->ReadItem(i, s);
    else GetItemText(i, s);
    widest = std::max(widest, c->TextWidthOf(s));
  }
  return widest;
}

bool TcxCustomComboBoxListBox::DrawItemHook(int Index, const TRect& R, TOwnerDrawState State) {
  TcxCustomComboBox* e = ComboBox();
  // False hands the row back for the default drawing. HasDrawItemHandler has to agree with
  // FireDrawItem, or a row would stay blank.
  if (!e || !e->HasDrawItemHandler()) return false;
  e->FireDrawItem(cxCanvas(), Index, State, R);
  return true;
}

void TcxCustomComboBoxListBox::ListInitialized() {
  // Creating the window again makes the platform ask for the row heights afresh. Before the handle
  // exists there is nothing to renew.
  if (HandleAllocated()) RecreateWnd();
}

void TcxCustomComboBoxListBox::MouseMove(TShiftState Shift, int X, int Y) {
  // Swallows a single move and clears the lock. A popup opening beneath a resting pointer, or a
  // highlight moved by keys, would otherwise lose its row to a mouse message that no real movement
  // caused.
  if (TcxCustomComboBox* e = ComboBox(); e && e->PopupMouseLock) {
    e->PopupMouseLock = false;
    return;
  }
  TcxCustomEditListBox::MouseMove(Shift, X, Y);
}

// A positive ItemHeight comes first, else the inherited height; a measuring handler then receives
// that value by reference and may change it. Index -1 asks for the common height and skips the
// handler, as there is no item to measure.
int TcxComboBoxListBox::GetRowHeight(int Index) {
  TcxCustomComboBox* e = ComboBox();
  int h = e && e->ComboProperties()->ItemHeight() > 0 ? e->ComboProperties()->ItemHeight()
                                                     : TcxCustomComboBoxListBox::GetRowHeight(Index);
  if (Index >= 0 && e && e->HasMeasureItemHandler()) e->FireMeasureItem(Index, cxCanvas(), h);
  return h;
}

// Replaces the base version without calling it, so the window is not recreated from here. The
// common height is set first, then the style: variable rows just when a handler measures them,
// fixed ones otherwise.
void TcxComboBoxListBox::ListInitialized() {
  SetItemHeight(GetRowHeight(-1));
  TcxCustomComboBox* e = ComboBox();
  SetStyle(e && e->HasMeasureItemHandler() ? lbOwnerDrawVariable : lbOwnerDrawFixed);
}

void TcxComboBoxListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxCustomComboBoxListBox::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // A release outside the existing items gives a negative index, and the popup stays open.
  const int i = ItemAtPos(TPoint{X, Y}, true);
  if (i < 0) return;
  // Releases the mouse before the popup goes away, so the capture does not stay with a hidden
  // list. The item must be selected before ClosePopup, because accepting takes over the current
  // selection.
  SetCaptureControl(nullptr);
  SelectIndex(i);
  if (TcxCustomComboBox* e = ComboBox()) e->ClosePopup(pcrAccept);
}

void TcxComboBoxListBox::Resize() {
  TcxCustomComboBoxListBox::Resize();
  TcxCustomComboBox* e = ComboBox();
  if (!e || !e->IsPopupOpen() || !HandleAllocated()) return;
  // With both bars showing, a corner remains between them that belongs to neither. The non-client
  // paint message is limited to that rectangle; SendMessage returns after it has been handled, so
  // the region can be deleted right away.
  if (HScrollBar() && VScrollBar() && HScrollBar()->Visible() && VScrollBar()->Visible()) {
    HRGN r = CreateRectRgnIndirect(ScrollBarCornerRect());
    SendMessage(Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(r), 0);
    DeleteObject(r);
  }
}

// ================================================================ popup window

void TcxComboBoxPopupWindow::FitSizeToChildren() {
  TcxCustomDropDownEdit* e = Edit();
  ViewInfo()->GripCorner = gcBottomRight;
  RefreshOwnerRect();
  TRect ext;
  ViewInfo()->GetClientExtents(ext);
  TSize m;
  GetMinimumSize(m);
  TSize s{0, 0};
  if (e) e->GetPopupContentSize(s);
  // A size dragged by the user counts as long as the popup is still sizeable; once that is
  // switched off, the size is worked out from the settings again.
  const bool resized = e && e->PopupResized && Resizable();
  int w;
  // A dragged or fixed width comes first. AutoFit takes content plus borders but at least the
  // owner's width: content 100 with 1 pixel at each side under an owner of 150 gives 150. Without
  // either, the owner's width is used.
  if (resized || (!AutoFit && PreferredWidth > 0)) w = PreferredWidth;
  else if (AutoFit) w = std::max(int(ext.Left + s.cx + ext.Right), OwnerRect.Width());
  else w = OwnerRect.Width();
  if (Resizable() && MinWidth > 0) w = std::max(w, MinWidth);
  // Applied after the configured minimum, so the smallest size the window itself needs holds in
  // every case.
  w = std::max(w, int(m.cx));
  // Follows the content if no height was preferred or dragged, and also for an automatic popup
  // that cannot be sized; otherwise the preferred height is taken.
  int h = (!resized && PreferredHeight == 0) || (AutoFit && !Resizable()) ? ext.Top + s.cy + ext.Bottom : PreferredHeight;
  if (Resizable() && MinHeight > 0) h = std::max(h, MinHeight);
  h = std::max(h, int(m.cy));
  SetBounds(Left(), Top(), w, h);
}

// ================================================================ view data and view info

TcxCustomComboBoxViewInfo::TcxCustomComboBoxViewInfo() {
  // The hook is bound to this object and has no effect until OwnerDrawHookSet is switched on by
  // the view data.
  OwnerDrawHook = TcxTextEditOwnerDrawHook(this, &TcxCustomComboBoxViewInfo::PaintOwnerDrawnItem);
}

void TcxCustomComboBoxViewInfo::CopyFrom(TObject* Source) {
  TcxCustomTextEditViewInfo::CopyFrom(Source);
  if (auto* s = dynamic_cast<TcxCustomComboBoxViewInfo*>(Source)) DrawItemIndex = s->DrawItemIndex;
  // Bound again after the copy, because a hook taken over from the source would paint with the
  // source's fields.
  OwnerDrawHook = TcxTextEditOwnerDrawHook(this, &TcxCustomComboBoxViewInfo::PaintOwnerDrawnItem);
}

void TcxCustomComboBoxViewInfo::PaintOwnerDrawnItem(TcxCanvas* C, TcxCustomEditViewInfo*, const TRect& R) {
  // The font is assigned before its colour is set, since Assign brings the colour of the assigned
  // font along.
  if (Font) C->Font()->Assign(Font);
  C->Brush()->SetColor(Highlighted ? clHighlight : FillColor);
  C->Font()->SetColor(Highlighted ? clHighlightText : TextColor);
  PrepareTextMetrics(C->Handle());
  // odComboBoxEdit lets a handler tell the edit area from a row of the list; focus adds the
  // selected and focused flags.
  TOwnerDrawState state{odComboBoxEdit};
  if (Focused) state += TOwnerDrawState{odSelected, odFocused};
  if (auto* e = dynamic_cast<TcxCustomComboBox*>(Edit)) {
    e->FireDrawItem(C, DrawItemIndex, state, R);
  } else if (auto* p = dynamic_cast<TcxCustomComboBoxProperties*>(Properties); p && p->OnDrawItem) {
    p->OnDrawItem(nullptr, C, DrawItemIndex, R, state);
  }
}

// Runs for a live editor. DrawItemIndex is -1 unless the style is a fixed list, a handler exists
// and an item is chosen; -1 also switches the hook off, so the text is then drawn in the usual
// way.
void TcxCustomComboBoxViewData::ComputeViewInfo(TcxCanvas* ACanvas, const TRect& R, TPoint P,
                                                TcxMouseButtonCode Button, TcxCustomEditViewInfo* V,
                                                TShiftState Shift, bool Recalculate) {
  TcxCustomDropDownEditViewData::ComputeViewInfo(ACanvas, R, P, Button, V, Shift, Recalculate);
  auto* v = static_cast<TcxCustomComboBoxViewInfo*>(V);
  auto* p = static_cast<TcxCustomComboBoxProperties*>(Properties);
  auto* e = dynamic_cast<TcxCustomComboBox*>(Edit);
  v->DrawItemIndex = p->DropDownListStyle() == lsFixedList && e && e->HasDrawItemHandler() ? e->ItemIndex() : -1;
  v->OwnerDrawHookSet = v->DrawItemIndex != -1;
}

// Works from a value without needing an editor, so the item is found by its text, and the handler
// is read from the properties directly. A text missing from the list gives -1 and with it the
// default drawing.
void TcxCustomComboBoxViewData::FillValueText(TcxCanvas* ACanvas, const Variant& Value, TcxCustomEditViewInfo* V) {
  TcxCustomDropDownEditViewData::FillValueText(ACanvas, Value, V);
  auto* v = static_cast<TcxCustomComboBoxViewInfo*>(V);
  auto* p = static_cast<TcxCustomComboBoxProperties*>(Properties);
  v->DrawItemIndex = p->DropDownListStyle() == lsFixedList && p->OnDrawItem ? p->LookupItems()->IndexOf(VarToStr(Value)) : -1;
  v->OwnerDrawHookSet = v->DrawItemIndex != -1;
}

// ================================================================ inner edit

void TcxCustomComboBoxInnerEdit::Dispatch(TMessage& M) {
  // A release never clicks through the platform: OnClick follows the chosen item instead.
  if (M.Msg == WM_LBUTTONUP) SetControlState(ControlState() - csClicked);
  TcxCustomDropDownInnerEdit::Dispatch(M);
}

// ================================================================ editor

TcxCustomComboBox::TcxCustomComboBox(TComponent* AOwner) : TcxCustomComboBox(AOwner, false) {}

// The base is told to put off its initialisation, because virtual calls made during its
// constructor would not reach this class's overrides. InitializeEdit then runs here, when the
// object is a combo box.
TcxCustomComboBox::TcxCustomComboBox(TComponent* AOwner, bool AInPlace)
    : TcxCustomDropDownEdit(AOwner, AInPlace, TDeferInitialize{}) {
  InitializeEdit();
}

// For descendants: nothing is initialised here, so the most derived constructor has to call
// InitializeEdit itself, once.
TcxCustomComboBox::TcxCustomComboBox(TComponent* AOwner, bool AInPlace, TDeferInitialize D)
    : TcxCustomDropDownEdit(AOwner, AInPlace, D) {}

TClass TcxCustomComboBox::GetPropertiesClass() { return TcxCustomComboBoxProperties::StaticClass(); }
TClass TcxComboBox::GetPropertiesClass() { return TcxComboBoxProperties::StaticClass(); }

TcxCustomInnerEditClass TcxCustomComboBox::InnerEditClass() {
  // Hands back the companion interface rather than the control; the control itself is created with
  // the editor as its owner argument.
  return [](TcxCustomEdit* E) -> IcxCustomInnerEdit* { return (new TcxCustomComboBoxInnerEdit(E))->Companion(); };
}

// Null without lookup data, before the list exists, or when the list is of another class.
TcxComboBoxListBox* TcxCustomComboBox::ListBox() const {
  return LookupDataObject() ? dynamic_cast<TcxComboBoxListBox*>(LookupDataObject()->List()) : nullptr;
}

void TcxCustomComboBox::InitializeEdit() {
  TcxCustomDropDownEdit::InitializeEdit();
  // Clicks by the platform are turned off; InnerEditChanged raises the click when the active item
  // changes.
  SetControlStyle(ControlStyle() - csClickEvents);
}

// Lookup data that is missing counts as content, so opening is refused just for a list known to be
// empty.
bool TcxCustomComboBox::HasPopupContent() { return !LookupData() || !LookupData()->HasNoItems(); }

// Calls the editor's own handler and then the one of the repository item's properties. The
// comparison with own keeps a handler from running twice where both are the same object.
void TcxCustomComboBox::FireDrawItem(TcxCanvas* ACanvas, int Index, TOwnerDrawState State, const TRect& R) {
  auto* own = static_cast<TcxCustomComboBoxProperties*>(Properties());
  if (own->OnDrawItem) own->OnDrawItem(this, ACanvas, Index, R, State);
  if (RepositoryItem())
    if (auto* a = dynamic_cast<TcxCustomComboBoxProperties*>(ActiveProperties()); a && a != own && a->OnDrawItem)
      a->OnDrawItem(this, ACanvas, Index, R, State);
}

// Works in the same order as FireDrawItem. Height is passed on by reference, so the second handler
// starts from what the first one left.
void TcxCustomComboBox::FireMeasureItem(int Index, TcxCanvas* ACanvas, int& Height) {
  auto* own = static_cast<TcxCustomComboBoxProperties*>(Properties());
  if (own->OnMeasureItem) own->OnMeasureItem(this, Index, ACanvas, Height);
  if (RepositoryItem())
    if (auto* a = dynamic_cast<TcxCustomComboBoxProperties*>(ActiveProperties()); a && a != own && a->OnMeasureItem)
      a->OnMeasureItem(this, Index, ACanvas, Height);
}

// Mirrors the conditions in FireDrawItem: true exactly when at least one handler would be called.
// Change both together; the measuring pair below is built alike.
bool TcxCustomComboBox::HasDrawItemHandler() {
  auto* own = static_cast<TcxCustomComboBoxProperties*>(Properties());
  auto* a = dynamic_cast<TcxCustomComboBoxProperties*>(ActiveProperties());
  return own->OnDrawItem || (RepositoryItem() && a && a->OnDrawItem);
}

bool TcxCustomComboBox::HasMeasureItemHandler() {
  auto* own = static_cast<TcxCustomComboBoxProperties*>(Properties());
  auto* a = dynamic_cast<TcxCustomComboBoxProperties*>(ActiveProperties());
  return own->OnMeasureItem || (RepositoryItem() && a && a->OnMeasureItem);
}

void TcxCustomComboBox::GetPopupContentSize(TSize& Size) {
  // The popup window must exist by now, as it is used without a test.
  TcxCustomEditPopupWindow* w = PopupForm();
  TRect e;
  w->ViewInfo()->GetClientExtents(e);
  TRect o = GetPopupOwnerRect();
  // For an editor that is a child window the owner rectangle is in the parent's client
  // coordinates; both corners are turned into screen coordinates to be comparable with the work
  // area.
  if (Parent() && HandleAllocated() && IsChildWindow(Handle())) {
    const TPoint a = Parent()->ClientToScreen(o.TopLeft()), b = Parent()->ClientToScreen(o.BottomRight());
    o = TRect{a.X, a.Y, b.X, b.Y};
  }
  TRect a1, a2;
  // Top and bottom of the owner are looked up separately, since they may lie on different
  // monitors.
  DesktopWorkArea(o.TopLeft(), a1);
  DesktopWorkArea(TPoint{o.Left, o.Bottom}, a2);
  int above = o.Top - a1.Top - e.Top - e.Bottom;
  if (w->ViewInfo()->ShadowOn) above += 3;
  const int below = a2.Bottom - o.Bottom - e.Top - e.Bottom;
  // The roomier side counts. With a work area from 0 to 1040, an owner from 500 to 521 and borders
  // of 1 and 1, there are 498 pixels above and 517 below, so the limit is 517.
  const int heightLimit = std::max(above, below);
  TcxCustomComboBoxProperties* p = ComboProperties();
  int widthLimit;
  // A sizeable or automatic popup may use the width of the work area; otherwise a set width
  // counts, and without one the owner's. Borders are taken off in each case, because the limit is
  // for the content.
  if (p->PopupSizeable() || p->PopupAutoSize()) widthLimit = a1.Width() - e.Left - e.Right;
  else if (p->PopupWidth() >= 1) widthLimit = p->PopupWidth() - e.Left - e.Right;
  else widthLimit = o.Width() - e.Left - e.Right;
  if (TcxComboBoxLookupData* d = ComboLookupData()) d->GetListPreferredSize(heightLimit, widthLimit, Size);
  else Size = TSize{0, 0};
}

bool TcxCustomComboBox::AdjustListSize(TSize& Size, int HeightLimit) {
  TcxComboBoxLookupData* d = ComboLookupData();
  // Without lookup data any size is accepted as it stands.
  return !d || d->MayResizeList(Size, HeightLimit);
}

void TcxCustomComboBox::ApplyPopupSettings() {
  TcxCustomDropDownEdit::ApplyPopupSettings();
  // A sizeable combo popup always shows the panel with its grip.
  PopupForm()->SetPanelOn(ComboProperties()->PopupSizeable());
}

void TcxCustomComboBox::AttachLookupToPopup() {
  TcxCustomDropDownEdit::AttachLookupToPopup();
  // Row height and owner-draw style follow the handlers and ItemHeight of this opening.
  if (TcxComboBoxListBox* list = ListBox(); list && IsPopupOpen() == false) list->ListInitialized();
}

void TcxCustomComboBox::StartInPlaceEditing(TcxCustomEditData*& AEditData) {
  TcxCustomDropDownEdit::StartInPlaceEditing(AEditData);
  // The base has put the starting text in place by now; matching it makes the list's active item
  // agree with that text.
  if (ComboProperties()->HasLookupData() && LookupData()) LookupData()->TextChanged();
}

// Says whether a changed text has to be matched against the list. An open popup needs it for the
// highlight, and the two list-bound styles need it even when closed. A free text with incremental
// search is left alone while closed; without that search it is matched if an opening is pending.
bool TcxCustomComboBox::LookupRematchNeeded() {
  if (LookupRematchLocked) return false;
  if (IsPopupOpen()) return true;
  const TcxTextEditingStyle s = ComboProperties()->GetEditingStyle();
  const bool incremental = (s == tesEdit && ComboProperties()->IncrementalSearch()) || s == tesEditList || s == tesFixedList;
  if (!incremental && OpenPending()) return true;
  return s == tesEditList || s == tesFixedList;
}

void TcxCustomComboBox::InnerEditChanged(TObject* Sender) {
  // Kept for the comparison at the end; -1 stands for no lookup data.
  const int key0 = LookupDataObject() ? LookupDataObject()->ActiveKey() : -1;
  {
    // Holds clicks back while text and list are brought into line. The inner block ends before the
    // comparison, so the lock is gone when MarkChangedAndClick raises the one click for a changed
    // item.
    LockClick(true);
    TScopeExit unlock([this] { LockClick(false); });
    TcxCustomDropDownEdit::InnerEditChanged(Sender);
    if (LookupRematchNeeded() && LookupData()) LookupData()->TextChanged();
  }
  if (LookupDataObject() && LookupDataObject()->ActiveKey() != key0) MarkChangedAndClick();
}

void TcxCustomComboBox::DblClick() {
  TcxCustomDropDownEdit::DblClick();
  LockChangeEvents(true);
  TRestore<bool> browsing(BrowsingLookup, true);
  // Locals are destroyed in reverse order, so change events are released while BrowsingLookup is
  // still set, and the flag gets its old value back afterwards.
  TScopeExit unlock([this] { LockChangeEvents(false); });
  // Stepping needs Revertable and a closed popup; the early return still runs both guards.
  if (IsPopupOpen() || !ComboProperties()->Revertable() || !LookupDataObject()) return;
  const int key0 = LookupDataObject()->ActiveKey();
  LookupData()->MoveActiveKey(ldNext, true);
  // Posts at once just when the step really reached another item, posting is allowed and
  // immediate, and the value passes verification.
  if (LookupDataObject()->ActiveKey() != key0 && PostAllowed() && ActiveProperties()->ImmediatePost() &&
      VerifyEditValue(false))
    CommitEditValue(false);
}

void TcxCustomComboBox::HandlePopupShown(TObject* Sender) {
  TcxCustomDropDownEdit::HandlePopupShown(Sender);
  TPoint c;
  GetCursorPos(&c);
  // If the popup opened beneath the pointer, the lock makes the list ignore the next mouse move,
  // so the current item keeps its highlight.
  if (LookupData() && dynamic_cast<TWinControl*>(LookupData()->GetListControl()) && LookupData()->IsPointOverList(c))
    PopupMouseLock = true;
}

void TcxCustomComboBox::ProcessKeyDown(Word& Key, TShiftState Shift) {
  // Worked out before the base call, which receives Key by reference and may change it or close
  // the popup. Alt is left out because Alt with an arrow key is the usual way to open and close a
  // list.
  const bool moving = IsPopupOpen() && !Shift.Contains(ssAlt) &&
                      (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT);
  TcxCustomDropDownEdit::ProcessKeyDown(Key, Shift);
  // A highlight moved by keys keeps its place until the pointer really moves.
  if (moving) PopupMouseLock = true;
}

void TcxCustomComboBox::MouseMove(TShiftState Shift, int X, int Y) {
  TcxCustomDropDownEdit::MouseMove(Shift, X, Y);
  // Applies while the editor holds the capture, that is, when the button went down on the editor
  // and the pointer is being dragged with the popup open.
  if (!HandleAllocated() || GetCapture() != Handle() || !IsPopupOpen() || !LookupData()) return;
  auto* list = dynamic_cast<TWinControl*>(LookupData()->GetListControl());
  if (!list || !list->HandleAllocated()) return;
  TPoint p;
  GetCursorPos(&p);
  const TPoint inPopup = PopupForm()->ScreenToClient(p);
  // The pointer has to be inside the popup's client area and over the list; until then the editor
  // goes on tracking.
  if (!PtInRect(PopupForm()->ViewInfo()->ClientRect, inPopup) || !LookupData()->IsPointOverList(p)) return;
  const TPoint l = list->ScreenToClient(p);
  // Hands the press over: a button-down in the list's own coordinates makes the list track the
  // drag from here on, so one movement can open the popup and choose an item.
  SendMessage(list->Handle(), WM_LBUTTONDOWN, 0, MakeLParam(l.X, l.Y));
}

void TcxCustomComboBox::Dispatch(TMessage& M) {
  // As in the inner edit, the clicked state is cleared before the release is handled, so the
  // platform raises no click of its own.
  if (M.Msg == WM_LBUTTONUP) SetControlState(ControlState() - csClicked);
  TcxCustomDropDownEdit::Dispatch(M);
}

// May be called repeatedly; the flag lets the first call alone register. Being a local
// constant-initialised flag, it also works when called during another unit's static
// initialisation. The registered text has two parts, a short name and a description, parted by a
// bar.
void RegisterComboBoxProperties() {
  static bool done = false;
  if (done) return;
  done = true;
  EditPropertiesRegistry()->RegisterEntry(TcxComboBoxProperties::StaticClass(),
                                          TranslateLibraryString("ComboBox|Represents the combo box editor"));
}

namespace {
const bool gComboBoxRegistered = (RegisterComboBoxProperties(), true);
}  // namespace
