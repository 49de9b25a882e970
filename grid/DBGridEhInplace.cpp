// The data grid's in-cell editor: style and button strip, keys and completion, the drop-downs
// and the recently-entered-texts list.
#include "grid/DBGridEhInplace.h"
#include "grid/DBGridEhImpl.h"

#include "core/ClassBuilder.h"
#include "core/SysUtils.h"
#include "grid/CalculatorEh.h"
#include "grid/DBGridEhAux.h"
#include "grid/DBLookupGridEh.h"
#include "grid/CellTextEh.h"
#include "gui/Clipbrd.h"
#include "gui/ExtCtrls.h"
#include "gui/Menus.h"
#include "gui/Screen.h"
#include "gui/WinGDI.h"
#include "core/Mask.h"
#include "core/StrUtils.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace {

// A date drops a calendar down; a time of day has no day to pick.
bool IsDateField(TField* F) { return IsDateTimeFieldType(F->DataType()) && F->DataType() != ftTime; }

bool IsNumericField(TField* F) { return IsNumericFieldType(F->DataType()); }

// Rounds Width * 3 / 2 with halves going to the even neighbour.
int ThreeHalves(int Width) {
  // Width 5 gives 15 and q 7 with a half left over, and as 7 is odd the result is 8. Width 3 gives
  // 9 and q 4, which is even and stays 4.
  int twice = Width * 3;
  int q = twice / 2;
  if (twice % 2 != 0 && q % 2 != 0) ++q;
  return q;
}

// The main button's face by editor style.
struct TStyleButton {
  TEditStyle Style;
  TEditButtonStyleEh Button;
};
// The simple style has a row too, although LayoutEditButtons hides its button.
constexpr TStyleButton kMainButtons[] = {
    {edsSimple, ebsDropDownEh},   {edsEllipsis, ebsEllipsisEh},     {edsPickList, ebsDropDownEh},
    {edsDataList, ebsDropDownEh}, {edsDateCalendar, ebsDropDownEh}, {edsUpDown, ebsUpDownEh},
    {edsDropDown, ebsDropDownEh},
};

TEditButtonStyleEh MainButtonStyle(TEditStyle Style) {
  for (const auto& e : kMainButtons)
    if (e.Style == Style) return e.Button;
  return ebsDropDownEh;
}

// An exact comparison: Ctrl together with Shift or Alt does not count.
bool IsCtrlOnly(TShiftState Shift) { return Shift == TShiftState{ssCtrl}; }

// Compares whole texts without regard to case, whereas FindPrefix below accepts an item that
// merely begins with the text.
int IndexOfText(TStrings* Items, const String& Text) {
  for (int i = 0; i < Items->Count(); ++i)
    if (AnsiCompareText(Items->Strings(i), Text) == 0) return i;
  return -1;
}

// The first item starting with Prefix, without regard to case; -1 when none.
int FindPrefix(TStrings* Items, const String& Prefix) {
  String p = AnsiUpperCase(Prefix);
  for (int i = 0; i < Items->Count(); ++i)
    if (AnsiUpperCase(Items->Strings(i)).starts_with(p)) return i;
  return -1;
}

// The fields a lookup field's key is read from; none when one is missing.
std::vector<TField*> KeyFieldsOf(TColumnEh* Column) {
  std::vector<TField*> r;
  TField* f = Column->Field();
  if (!f || !f->DataSet() || f->KeyFields().empty()) return r;
  for (const String& name : SplitTrimmed(f->KeyFields(), ';')) {
    TField* k = f->DataSet()->FindField(name);
    // All or nothing: a lookup key with one field missing could only be written in part, so the
    // caller gets an empty list and treats the column as not writable.
    if (!k) return {};
    r.push_back(k);
  }
  return r;
}

// Assigning an equal font would still lay the text out again; moving between cells of one
// font should not.
bool SameFont(const TFont* A, const TFont* B) {
  return A->Name() == B->Name() && A->Height() == B->Height() && A->Style() == B->Style() &&
         A->Color() == B->Color() && A->Charset() == B->Charset() && A->Pitch() == B->Pitch() &&
         A->Orientation() == B->Orientation();
}

// Rows wrap when the grid font's line with its leadings and the text margin fits the data row.
bool WordWrapPossible(TCustomDBGridEh* Grid) {
  constexpr int kTextMargin = 4;
  TCanvas* canvas = Grid->Canvas();
  // The metrics are those of the font selected into the canvas, so the grid's font has to be
  // assigned before they are read.
  canvas->Font()->Assign(Grid->Font());
  TEXTMETRIC tm{};
  GetTextMetrics(canvas->Handle(), &tm);
  int line = tm.tmHeight + tm.tmExternalLeading + tm.tmInternalLeading + kTextMargin;
  // The comparison is strict. A text height of 16 with an internal leading of 3 and no external
  // one makes 23 with the margin, so the row must be at least 24 high.
  return line < Grid->RowHeights(Grid->Row());
}

// Strings hold UTF-8 while the positions of the selection count characters, so lengths and cuts go
// through UTF-32 here and in the two functions below. An accented letter of two bytes counts as
// one.
int CharLength(const String& S) { return static_cast<int>(Utf8ToUtf32(S).size()); }

// A negative count gives an empty text and one beyond the end gives the whole text.
String CharLeft(const String& S, int Count) {
  std::u32string u = Utf8ToUtf32(S);
  return Utf32ToUtf8(u.substr(0, static_cast<std::size_t>(std::max(0, Count))));
}

String CharMid(const String& S, int From) {
  std::u32string u = Utf8ToUtf32(S);
  // substr throws for a start past the end, so this case is answered before it.
  if (From >= static_cast<int>(u.size())) return String();
  return Utf32ToUtf8(u.substr(static_cast<std::size_t>(std::max(0, From))));
}

}  // namespace

// A button style set on the column decides alone. Under cbsAuto the field decides, in this order:
// lookup, pick list, date. The result sets the main button's face and the drop-down that
// ApplyEditStyle prepares.
TEditStyle ColumnEditStyle(TColumnEh* Column) {
  if (!Column) return edsSimple;
  switch (Column->ButtonStyle()) {
    case cbsEllipsis: return edsEllipsis;
    case cbsUpDown: return edsUpDown;
    case cbsDropDown: return edsDropDown;
    case TColumnButtonStyleEh::cbsNone: return edsSimple;
    case cbsAuto: break;
  }
  TField* f = Column->Field();
  if (!f) return edsSimple;
  bool readOnly = Column->ReadOnly();
  if (f->FieldKind() == fkLookup) {
    TCustomDBGridEh* g = Column->Grid();
    std::vector<TField*> keys = KeyFieldsOf(Column);
    bool writable = g && !g->ReadOnly() && g->DataLink()->Active() && !g->DataLink()->ReadOnly();
    // The column's read-only state counts only when it was assigned. Otherwise the key fields
    // answer for themselves, since they are what a choice from the list writes.
    bool explicitReadOnly = Column->AssignedValues().Contains(evReadOnly) && readOnly;
    return !keys.empty() && AllFieldsModifiable(keys) && !explicitReadOnly && writable ? edsDataList : edsSimple;
  }
  // Tested before the date, so a date column with a pick list offers its picks and not the
  // calendar.
  if (Column->PickList()->Count() > 0 && !readOnly) return edsPickList;
  if (IsDateField(f) && !readOnly) return edsDateCalendar;
  return edsSimple;
}

// ================================================================ creation

KELM_PUBLISH(TDBGridInplaceEdit) {}

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* AOwner) : TInplaceEdit(AOwner) {
  auto* g = dynamic_cast<TCustomDBGridEh*>(AOwner);
  // A first estimate, which TextRect can use until LayoutEditButtons has measured the real strip.
  FButtonStripWidth = g && g->Flat() ? FlatButtonWidth() + 1 : GetSystemMetrics(SM_CXVSCROLL);
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
  // The lists are owned by the editor (the lookup grid by its column); no close-up reaches
  // back once it goes.
  ReleaseLookupGrid();
  FListVisible = false;
  // The list of recent texts comes from the column and can outlive the editor, so its dropped-down
  // mark must not stay set.
  if (FMRUList && FMRUList->IsDroppedDown()) FMRUList->SetDroppedDown(false);
}

TCustomDBGridEh* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGridEh*>(Grid()); }

TColumnEh* TDBGridInplaceEdit::CurrentColumn() const {
  TCustomDBGridEh* g = DBGrid();
  return g ? g->CurrentColumn() : nullptr;
}

// ================================================================ loading

void TDBGridInplaceEdit::UpdateContents() {
  if (DBGrid()) LoadFromColumn();
  else TInplaceEdit::UpdateContents();
}

// Loads the current cell into the editor. The order matters: the style sets the read-only state a
// handler may then override, the mask comes before the text, and the buttons are laid out before
// the format rectangle, which depends on the width of their strip.
void TDBGridInplaceEdit::LoadFromColumn() {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  ApplyEditStyle(ColumnEditStyle(c));
  if (!g || !c) {
    TInplaceEdit::UpdateContents();
    FMRUList = nullptr;
    return;
  }
  // Set before CellParams, which hands this font to the handlers.
  if (!SameFont(Font(), c->Font())) Font()->Assign(c->Font());
  TColCellParamsEh params;
  CellParams(g, c, params);
  if (Color() != params.Background()) SetColor(params.Background());
  FImageIndex = params.ImageIndex();
  bool columnReadOnly = !c->IsEditable(false);
  // True when a handler decided otherwise than the column. Only then does its answer replace the
  // read-only state that ApplyEditStyle has set.
  FExplicitReadOnly = params.ReadOnly() != columnReadOnly;
  if (FExplicitReadOnly) SetReadOnly(params.ReadOnly());
  SetWordWrap(c->WordWrap() && WordWrapPossible(g));
  // Emptied before the mask changes, so the text of the former cell is not fitted to the new
  // cell's mask.
  SetText(String());
  SetEditMask(TGridImpl::GetEditMask(g, g->Col(), g->Row()));
  SetText(params.Text());
  SetMaxLength(TGridImpl::GetEditLimit(g));
  // Loading the cell is not a change made by the user, so the mark is cleared once the text is in.
  SetModified(false);
  FMRUList = c->MRUList();
  RefreshImageIndex();
  LayoutEditButtons();
  EnableEditButtons();
  // Comes last because TextRect needs the strip width found by LayoutEditButtons.
  UpdateFormatRect();
}

// The cell's parameters as the editor shows them: the column's, then the grid's and the
// column's handlers in edit mode.
void TDBGridInplaceEdit::CellParams(TCustomDBGridEh* Grid, TColumnEh* Column, TColCellParamsEh& params) {
  // The column's values are the starting point, the grid's handler sees them first and the
  // column's handler afterwards, so the column has the last word.
  Column->FillCellParams(&params);
  params.SetCol(Grid->Col());
  params.SetRow(Grid->Row());
  params.SetBackground(Column->Color());
  params.SetFont(Font());
  params.SetState(TGridDrawState{gdFocused});
  params.SetText(TGridImpl::CellEditText(Grid, Grid->Col()));
  params.SetReadOnly(!Column->IsEditable(false));
  // The grid's handler changes the background through a reference, so it passes through a local
  // and is stored back.
  TColor background = params.Background();
  if (Grid->OnGetCellParams) Grid->OnGetCellParams(Grid, Column, Font(), background, params.State());
  params.SetBackground(background);
  Column->FireGetCellParams(true, &params);
  // The grid keeps the text the handlers settled on, so it and the editor start from the same one.
  TGridImpl::Of(Grid).FEditText = params.Text();
}

void TDBGridInplaceEdit::CreateWnd() {
  TInplaceEdit::CreateWnd();
  // A new window knows nothing of the rectangle set in the old one. Without this reset
  // UpdateFormatRect would find the rectangle unchanged and not set it.
  FFormatRectSet = false;
  UpdateFormatRect();
}

// The text keeps inside the text rectangle; an unchanged one is not set again, which would lay
// the text out anew.
void TDBGridInplaceEdit::UpdateFormatRect() {
  // Without a window nothing is remembered either, and CreateWnd calls this again once there is
  // one.
  if (!HandleAllocated()) return;
  TRect r = TextRect();
  if (FFormatRectSet && r == FFormatRect) return;
  FFormatRect = r;
  FFormatRectSet = true;
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

// Makes ready the drop-down that belongs to the style and points FActiveList at it. Pick list,
// calendar and calculator are made on first use and kept for later cells. Where no list applies
// FActiveList stays null, and OpenDropDown then does nothing.
void TDBGridInplaceEdit::ApplyEditStyle(TEditStyle Style) {
  // Set first, because CalculatorAllowed below reads it.
  FStyle = Style;
  TColumnEh* c = CurrentColumn();
  FActiveList = nullptr;
  ReleaseLookupGrid();
  switch (Style) {
    case edsPickList:
      if (!FPickList) {
        FPickList = new TPopupListboxEh(this);
        FPickList->SetVisible(false);
        FPickList->OnMouseUp = TMouseEvent::Lambda(
            [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) { PickListMouseUp(S, B, Sh, X, Y); });
      }
      // One list box serves all pick-list columns, so the images are set anew for each.
      FPickList->SetImages(c ? c->ImageList() : nullptr);
      FActiveList = FPickList;
      break;
    case edsDateCalendar:
      if (!FCalendar) FCalendar = new TPopupMonthCalendarEh(this);
      FActiveList = FCalendar;
      break;
    case edsDataList:
      // A lookup column without a list dataset opens nothing.
      FLookupGrid = c && c->ListDataSet() ? c->DropDownList() : nullptr;
      if (FLookupGrid) {
        // The grid belongs to the column and not to the editor. These handlers refer back to the
        // editor and are taken off again in ReleaseLookupGrid.
        FLookupGrid->OnListCloseUp = TListCloseUpEventEh::Lambda([this](TObject*, bool A) { LookupListClosed(A); });
        FLookupGrid->OnColumnMovedEh = TNotifyEvent::Lambda([this](TObject*) { LookupColumnsMoved(); });
      }
      FActiveList = FLookupGrid;
      break;
    case edsDropDown:
      // Only numeric fields get the calculator. For others the button has no list and serves just
      // the click handlers.
      if (CalculatorAllowed()) FActiveList = CalculatorPopup();
      break;
    default: break;
  }
  SetReadOnly(c && c->ReadOnly());
  Invalidate();
}

// A wrapping editor is a multi-line edit without automatic horizontal scrolling; its window is
// made anew, keeping the text.
void TDBGridInplaceEdit::SetWordWrap(bool Value) {
  // Rebuilding the window is costly, so moving between cells that wrap alike stops here.
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  SetMultiLine(Value);
  SetWordWraps(Value);
  if (HandleAllocated()) RecreateWnd();
}

// ================================================================ button strip

TEditButtonControlEh* TDBGridInplaceEdit::NewEditButtonControl() {
  auto* b = new TEditButtonControlEh(this);
  // Only a starting size, as LayoutEditButtons places the button.
  b->SetBounds(0, 0, 10, 17);
  TControlStyle style = b->ControlStyle();
  style += TControlStyle{csOpaque, csReplicatable};
  b->SetControlStyle(style);
  return b;
}

// Adds or removes controls at the end of the strip, so the others are reused from cell to cell.
// Slot 0 is the main button, and slot i stands for the column's own button i - 1.
void TDBGridInplaceEdit::ButtonsNeeded(int Count) {
  while (ButtonCount() > Count) {
    TEditButtonSlotEh p = FButtons.back();
    // The slot leaves the list before its controls are deleted, so FButtons does not hold a
    // pointer to a deleted control.
    FButtons.pop_back();
    delete p.Button;
    delete p.Separator;
  }
  while (ButtonCount() < Count) {
    TEditButtonSlotEh p;
    p.Button = NewEditButtonControl();
    p.Button->SetParent(this);
    p.Separator = new TShape(this);
    p.Separator->SetParent(this);
    p.Button->OnDown = TButtonDownEventEh::Lambda([this](TObject* S, bool Top, bool& Repeat, bool& Handled) {
      ButtonPressed(S, Top, Repeat, Handled);
    });
    p.Button->OnClick = TNotifyEvent::Lambda([this](TObject* S) {
      bool handled = false;
      ButtonClicked(S, handled);
    });
    p.Button->OnMouseUp = TMouseEvent::Lambda([this](TObject* S, TMouseButton, TShiftState, int X, int Y) {
      auto* b = static_cast<TControl*>(S);
      // A release outside the button brings no click, and so ButtonClicked does not clear the
      // flag. Left set, it would keep the next click from closing the list.
      if (!PtInRect(b->ClientRect(), TPoint{X, Y})) FNoCloseOnClick = false;
    });
    p.Button->OnMouseMove = TMouseMoveEvent::Lambda([this](TObject* S, TShiftState, int X, int Y) {
      // Only the main button opens the list, so only a drag that began on it can go on into the
      // list.
      if (ButtonCount() > 0 && S == ButtonControl(0)) DragIntoList(X, Y);
    });
    FButtons.push_back(p);
  }
}

int TDBGridInplaceEdit::ButtonWidthFor(bool Visible, int Preferred) const {
  TCustomDBGridEh* g = DBGrid();
  return EditButtonWidthEh(Visible, Preferred, g && g->Flat());
}

int TDBGridInplaceEdit::ButtonHeightFor(int Width, bool MainButton) const {
  TCustomDBGridEh* g = DBGrid();
  int client = ClientHeight();
  // A button whose width times one and a half reaches the editor's height fills that height. Width
  // 17 counts as 26, so in an editor 20 high the button is 20 high, while in one 40 high it keeps
  // its own height.
  if (ThreeHalves(Width) >= client) return client;
  return MainButton ? EditButtonHeightFor(Width, g && g->Flat()) : Width;
}

// Brings the strip in line with the current column: the main button by the edit style, then the
// column's own buttons. They share one height, the smallest that a visible button asks for.
void TDBGridInplaceEdit::LayoutEditButtons() {
  TColumnEh* c = CurrentColumn();
  TEditButtonsEh* extra = c ? c->EditButtons() : nullptr;
  int n = extra ? extra->Count() : 0;
  ButtonsNeeded(n + 1);
  bool flat = DBGrid() && DBGrid()->Flat();
  int minHeight = INT_MAX;
  std::vector<int> widths(static_cast<std::size_t>(n + 1));
  for (int i = 0; i <= n; ++i) {
    TEditButtonSlotEh& p = FButtons[static_cast<std::size_t>(i)];
    bool visible;
    int width;
    if (i == 0) {
      visible = FStyle != edsSimple;
      p.Button->SetStyle(MainButtonStyle(FStyle));
      p.Button->Glyph()->Assign(nullptr);
      p.Button->SetHint(String());
      width = ButtonWidthFor(visible, 0);
    } else {
      TEditButtonEh* e = extra->Items(i - 1);
      visible = e->Visible();
      ApplyEditButtonLookEh(p.Button, e);
      width = ButtonWidthFor(visible, e->Width());
    }
    p.Button->SetFlat(flat);
    p.Button->SetVisible(visible);
    p.Button->SetTag(0);
    p.Separator->SetVisible(flat && visible);
    widths[static_cast<std::size_t>(i)] = width;
    // Hidden buttons take no part, or they could make the visible ones lower.
    if (visible) minHeight = std::min(minHeight, ButtonHeightFor(width, i == 0));
  }
  // With no visible button INT_MAX is still there and must not reach the placing.
  if (minHeight == INT_MAX) minHeight = ClientHeight();
  // TextRect takes this width off the text, so whoever lays out the buttons has to call
  // UpdateFormatRect afterwards.
  FButtonStripWidth = PlaceEditButtonStripEh(FButtons, widths, ClientWidth(), minHeight, c && c->UseRightToLeftReading());
}

// A read-only column keeps its buttons usable. Only a disabled editor or an inactive data link
// turns them off.
void TDBGridInplaceEdit::EnableEditButtons() {
  TCustomDBGridEh* g = DBGrid();
  bool usable = Enabled() && g && g->DataLink()->Active();
  for (const TEditButtonSlotEh& p : FButtons) p.Button->SetEnabled(usable);
}

TEditButtonEh* TDBGridInplaceEdit::ButtonForShortCut(TShortCut Key) const {
  TColumnEh* c = CurrentColumn();
  // A button without a short cut must not match a key that has none, so scNone is turned away
  // first. Among equal short cuts the first button wins.
  if (!c || Key == scNone) return nullptr;
  for (int i = 0; i < c->EditButtons()->Count(); ++i)
    if (c->EditButtons()->Items(i)->ShortCut() == Key) return c->EditButtons()->Items(i);
  return nullptr;
}

// What is left for the text after the button strip, the image and the tree indent. The format
// rectangle, the mouse tests, the cursor and the required mark go by it, so they agree. A flat
// editor of 100 by 20 with a strip of 15 and an image 16 wide has its text from 23 to 83.
TRect TDBGridInplaceEdit::TextRect() {
  TCustomDBGridEh* g = DBGrid();
  bool flat = g && g->Flat();
  TRect r = flat ? Rect(2, 1, Width() - 2, Height() - 1) : Rect(2, 2, Width() - 2, Height());
  int fontHeight = std::abs(Font()->Height());
  // Gives a font slightly too high for the rectangle one more pixel, if the editor has one left
  // below.
  if (r.Height() < fontHeight && r.Bottom < Height()) ++r.Bottom;
  TColumnEh* c = CurrentColumn();
  bool rtl = c && c->UseRightToLeftReading();
  if (rtl) r.Left += FButtonStripWidth;
  else r.Right -= FButtonStripWidth;
  if (c && c->ImageList() && c->ShowImageAndText()) {
    int w = c->ImageList()->Width() + 5;
    if (rtl) r.Right -= w;
    else r.Left += w;
  }
  if (int indent = TreeIndent(); indent > 0) {
    if (rtl) r.Right -= indent + 1;
    else r.Left += indent + 1;
  }
  return r;
}

// The indent of one tree level, the band left of a node's text that opens and closes it.
constexpr int kTreeLevelIndent = 18;

// The space a tree node's text is moved in, and 0 for columns other than the first visible one or
// without an active tree. A node at level 2 is moved in by 36.
int TDBGridInplaceEdit::TreeIndent() const {
  TCustomDBGridEh* g = DBGrid();
  IMemTableEh* tree = g ? g->MemTableSupport() : nullptr;
  if (!tree || !tree->TreeViewActive() || g->VisibleColumns()->Count() == 0) return 0;
  if (CurrentColumn() != g->VisibleColumns()->Items(0)) return 0;
  return std::max(0, tree->NodeLevel() * kTreeLevelIndent);
}

// ================================================================ button events

void TDBGridInplaceEdit::ButtonPressed(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
  // The focus comes to the editor before any handler or list runs.
  if (CanFocus()) SetFocus();
  Handled = false;
  auto* button = static_cast<TEditButtonControlEh*>(Sender);
  TMsg pending;
  // A waiting CM_MENUCLOSED with this button's tag says that its menu has only just closed. Such a
  // press is dropped together with the message, so the click that closes the menu does not open it
  // again.
  if (HandleAllocated() && PeekMessage(pending, Handle(), CM_MENUCLOSED, CM_MENUCLOSED, PM_NOREMOVE) &&
      pending.wParam == static_cast<WPARAM>(button->Tag())) {
    DiscardPendingMessage(Handle(), CM_MENUCLOSED);
    return;
  }
  TColumnEh* c = CurrentColumn();
  if (ButtonCount() > 0 && button == ButtonControl(0)) {
    if (c && c->OnEditButtonDown) c->OnEditButtonDown(c, TopButton, AutoRepeat, Handled);
    // Opening the list or stepping the value is only the default, and a handler that sets Handled
    // replaces it.
    if (!Handled) MainButtonDefault(!TopButton);
    return;
  }
  for (int i = 1; i < ButtonCount() && c; ++i) {
    if (ButtonControl(i) != button || i - 1 >= c->EditButtons()->Count()) continue;
    TEditButtonEh* e = c->EditButtons()->Items(i - 1);
    if (e->OnDown) e->OnDown(e, TopButton, AutoRepeat, Handled);
    // The menu opens only when the button's own handler has not dealt with the press.
    if (Handled || !e->DropdownMenu()) return;
    TPoint p = button->ClientToScreen({0, button->Height()});
    // A right-aligned menu is placed by its right edge, so the point moves to the right end of the
    // button.
    if (e->DropdownMenu()->Alignment() == paRight) p.X += button->Width();
    e->DropdownMenu()->Popup(p.X, p.Y);
    // Leaves the mark that the test at the top of this method looks for when the next press
    // arrives.
    PostMessage(Handle(), CM_MENUCLOSED, static_cast<WPARAM>(button->Tag()), 0);
    // The menu handles the mouse itself while it is open, so the button is sent the release that
    // ends its pressed state.
    button->Perform(WM_LBUTTONUP, 0, 0);
    return;
  }
}

void TDBGridInplaceEdit::MainButtonDefault(bool Lower) {
  if (FStyle == edsUpDown) {
    StepFromButton(Lower);
    return;
  }
  if (!FListVisible) {
    OpenDropDown();
    // This same press will end in a click, which must not close the list it has just opened. On
    // the next press the list is already open, the flag stays off, and the click closes it.
    FNoCloseOnClick = true;
  }
}

void TDBGridInplaceEdit::ButtonClicked(TObject* Sender, bool& Handled) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  bool main = ButtonCount() > 0 && Sender == ButtonControl(0);
  // For these two styles the grid's handler runs before the column's. It has no Handled argument
  // and so cannot stop what follows.
  if (main && (FStyle == edsEllipsis || FStyle == edsDropDown) && g && g->OnEditButtonClick) g->OnEditButtonClick(g);
  if (main) {
    if (c && c->OnEditButtonClick) c->OnEditButtonClick(c, Handled);
  } else if (c) {
    for (int i = 1; i < ButtonCount() && i - 1 < c->EditButtons()->Count(); ++i)
      if (ButtonControl(i) == Sender) {
        TEditButtonEh* e = c->EditButtons()->Items(i - 1);
        if (e->OnClick) e->OnClick(e, Handled);
      }
  }
  if (!Handled && main && FListVisible && !FNoCloseOnClick) CloseDropDown(false);
  // The flag covers one press and is cleared whether or not the list was closed.
  FNoCloseOnClick = false;
}

void TDBGridInplaceEdit::StepFromButton(bool Lower) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if (!g || !c || !c->IsEditable(true)) return;
  // Text typed but not yet written goes into the record first, so the step starts from what the
  // user sees and not from the old value.
  if (TGridImpl::GetEditText(g, g->Col(), g->Row()) != Text()) {
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    g->UpdateData();
  }
  Extended step = Lower ? -c->Increment() : c->Increment();
  // In a text column the lower button makes the value smaller. In the other kinds the sign turns,
  // so with an increment of 1 the lower button steps by +1.
  if (c->ColumnKind() != ckText) step = -step;
  c->StepValue(step);
}

// ================================================================ keys

void TDBGridInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The order of the tests matters. Delete and Backspace in list columns are dealt with before the
  // grid's keys and the short cuts, and TInplaceEdit gets what is left. A test that uses the key
  // up sets it to 0.
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if ((FStyle == edsEllipsis || FStyle == edsDropDown) && Key == VK_RETURN && IsCtrlOnly(Shift)) {
    // The Enter's character would insert a line; it goes with the key.
    if (HandleAllocated()) DiscardPendingMessage(Handle(), WM_CHAR);
    if (g && g->OnEditButtonClick) g->OnEditButtonClick(g);
    Key = 0;
    return;
  }
  if (Key == VK_DELETE && Shift.Empty() && DeleteInListColumn(Key)) {
    Key = 0;
    return;
  }
  if (c && (c->ColumnKind() == ckLookup || c->ColumnKind() == ckKeyList) && Key == VK_BACK) {
    if (!c->OnNotInList) {
      // The text has to stay an entry of the list, so Backspace only moves the caret back and the
      // key goes on as a Left arrow.
      Key = VK_LEFT;
    } else {
      BackspaceInListColumn();
      Key = 0;
      return;
    }
  }
  if (FWordWrap && (Key == VK_UP || Key == VK_DOWN) && !WrapKeyGoesToGrid(Key)) {
    // Calls the mask edit directly, passing over TInplaceEdit::KeyDown, because here the arrows
    // belong to the text.
    TCustomMaskEdit::KeyDown(Key, Shift);  // the caret moves between the lines
    return;
  }
  if (GridKeys(Key, Shift)) return;
  if (SpecRowShortCut(ShortCut(Key, Shift))) {
    Key = 0;
    return;
  }
  // The short cut stands for a full mouse click: the press with its menu or handler, then the
  // click.
  if (TEditButtonEh* b = ButtonForShortCut(ShortCut(Key, Shift))) {
    for (int i = 1; i < ButtonCount(); ++i)
      if (c && i - 1 < c->EditButtons()->Count() && c->EditButtons()->Items(i - 1) == b) {
        bool repeat = false, handled = false;
        ButtonPressed(ButtonControl(i), true, repeat, handled);
        // Reset between the two, so a press that was handled does not silence the click.
        handled = false;
        ButtonClicked(ButtonControl(i), handled);
      }
    Key = 0;
    return;
  }
  TInplaceEdit::KeyDown(Key, Shift);
}

// Enter under dghEnterAsTab and Ctrl+' are the grid's; Ctrl+F searches or opens the find
// dialog with the selected text. True when the key was taken.
bool TDBGridInplaceEdit::GridKeys(Word& Key, TShiftState Shift) {
  TCustomDBGridEh* g = DBGrid();
  if (!g) return false;
  TShortCut sc = ShortCut(Key, Shift);
  bool enterAsTab = Key == VK_RETURN && Shift.Empty() && g->OptionsEh().Contains(dghEnterAsTab);
  if (enterAsTab || sc == kCopyFromAboveShortCutEh) {
    // The Enter's character would arrive at the editor of the next cell.
    if (enterAsTab && HandleAllocated()) DiscardPendingMessage(Handle(), WM_CHAR);
    // The grid gets the key as if it had been pressed there, and the editor then marks it as used.
    TGridImpl::KeyDown(g, Key, Shift);
    Key = 0;
    return true;
  }
  // The incremental search and the find dialog share their short cut.
  static_assert(kIncSearchShortCutEh == kFindDialogShortCutEh);
  // When StartFind declines, the key is not used up and KeyDown goes on to its next tests.
  if (sc != kIncSearchShortCutEh || !g->StartFind(SelText())) return false;
  Key = 0;
  return true;
}

// Under dgAlwaysShowEditor Up on the first line, Down on the last, or either over the whole
// text leave the wrapped text for the grid.
bool TDBGridInplaceEdit::WrapKeyGoesToGrid(Word Key) {
  TCustomDBGridEh* g = DBGrid();
  if (!g || !g->Options().Contains(dgAlwaysShowEditor)) return false;
  // A fully selected text means that the user is not yet moving inside it, so the arrows still go
  // from row to row.
  if (SelLength() > 0 && SelLength() == CharLength(Text())) return true;
  // With -1 the edit control answers for the line the caret is on, or the one where the selection
  // begins.
  int line = static_cast<int>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
  int lines = static_cast<int>(Perform(EM_GETLINECOUNT, 0, 0));
  return Key == VK_UP ? line == 0 : line >= lines - 1;
}

// The special row's shortcut in a lookup editor puts the special row's text and value in;
// true when the key is used up.
bool TDBGridInplaceEdit::SpecRowShortCut(TShortCut Key) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if (FStyle != edsDataList || !g || !c) return false;
  TSpecRowEh* row = c->DropDownSpecRow();
  if (!row->Visible() || row->ShortCut() != Key || !c->IsEditable(false)) return false;
  if (c->IsEditable(true)) {
    String text = row->CellCount() > 0 ? row->CellText(0) : String();
    SetText(text);
    TGridImpl::SetEditText(g, g->Col(), g->Row(), text);
    // Text and key change together: the text is what the cell shows, and the edit value is the key
    // behind it.
    TGridImpl::Of(g).FEditValue = row->Value();
    g->DataLink()->MarkModified();
    SelectAll();
  }
  // The key counts as used even when the column could not be changed just now, so it does not go
  // on to the tests that follow.
  return true;
}

// Backspace in a list column that takes texts outside its list: the selection and the
// character before it go, then the key follows the text.
void TDBGridInplaceEdit::BackspaceInListColumn() {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  int start = SelStart();
  // The text without the selection. For abcd with c selected this is abd and start is 2. The step
  // below then takes b as well, leaving ad with the caret at 1.
  String rest = CharLeft(Text(), start) + CharMid(Text(), start + SelLength());
  if (c->IsEditable(true)) {
    g->DataLink()->Edit();
    if (start > 0) {
      rest = CharLeft(rest, start - 1) + CharMid(rest, start);
      --start;
    }
    SetEditorText(rest, start, start);
  }
  // Looks up the key for the shortened text, which becomes Null in a lookup column when no entry
  // matches it entirely.
  SyncKeyFromText();
  // The list marks the item equal to the new text, or none.
  if (FPickList && FStyle == edsPickList) FPickList->SetItemIndex(IndexOfText(FPickList->Items(), g->EditText()));
}

// Delete in a lookup or key-list column: true when the key is used up.
bool TDBGridInplaceEdit::DeleteInListColumn(Word) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  // Other kinds of columns, and ones that cannot be edited, leave Delete to the ordinary handling.
  if (!g || !c || (c->ColumnKind() != ckLookup && c->ColumnKind() != ckKeyList) || !c->IsEditable(false)) return false;
  // Deleting the whole text means clearing the value, which is possible also in a column that
  // takes only texts from its list.
  bool all = SelLength() > 0 && SelLength() == CharLength(Text());
  if (all && c->IsEditable(true)) {
    if (FStyle == edsDataList && AllFieldsModifiable(KeyFieldsOf(c))) {
      g->DataLink()->Edit();
      g->DataLink()->MarkModified();
      // An empty lookup is stored as a Null key, so the key is cleared along with the text.
      TGridImpl::Of(g).FEditValue = Null();
      TGridImpl::SetEditText(g, g->Col(), g->Row(), String());
      SetEditorText(String(), 0, 0);
    } else if (FStyle == edsPickList && c->ColumnKind() == ckKeyList) {
      SetEditorText(String(), 0, 0);
      TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    }
    return true;
  }
  if (c->OnNotInList) {
    // Only the selection goes; the caret stays where it began.
    int start = SelStart();
    String rest = CharLeft(Text(), start) + CharMid(Text(), start + SelLength());
    if (c->IsEditable(true)) SetEditorText(rest, start, start);
    SyncKeyFromText();
    if (FPickList && FStyle == edsPickList) FPickList->SetItemIndex(IndexOfText(FPickList->Items(), g->EditText()));
    return true;
  }
  // Deleting a part would leave a text that is not in the list, and without OnNotInList nobody
  // could take it. The key is used up and the text stays.
  return true;
}

// Completion from the list sees the character first. When it uses the character up, the edit
// control does not get it, as the completed text is already in place.
void TDBGridInplaceEdit::KeyPress(Char& Key) {
  String typed = Utf32ToUtf8(std::u32string(1, Key));
  if (!CompleteTypedText(typed)) {
    Key = 0;
    return;
  }
  // Ctrl+Enter arrives as character 10, which would put a line break into the text.
  if (Key == 10 && KeyboardStateToShiftState() == TShiftState{ssCtrl}) {
    Key = 0;
    return;
  }
  if (Key) TInplaceEdit::KeyPress(Key);
  if (Key == 8 && FMRUList && FMRUList->Active() && Visible() && !FListVisible && Text().empty()) OpenMRUList();
  // Only a mark. The edit control has not changed its text yet at this point, so AfterUserTyping
  // does the rest once the message has been handled.
  if (Key >= 32 || Key == 8) FUserTyped = true;
}

// The text is set first, because setting it resets the selection. The positions count characters,
// and SelTo is the end of the selection, not its length.
void TDBGridInplaceEdit::SetEditorText(const String& Text, int SelFrom, int SelTo) {
  SetText(Text);
  SetSelStart(SelFrom);
  SetSelLength(SelTo - SelFrom);
}

// Finds the first list entry beginning with Candidate and takes its text and key. For Lo and
// London the editor shows London with ndon selected, so the next character typed replaces the
// guessed part.
bool TDBGridInplaceEdit::CompleteFromLookup(TColumnEh* Column, const String& Candidate) {
  TCustomDBGridEh* g = DBGrid();
  TField* f = Column->Field();
  TDataSet* list = Column->ListDataSet();
  if (!list || !f) return false;
  if (list->Locate(f->LookupResultField(), Variant(Candidate), TLocateOptions{loCaseInsensitive, loPartialKey})) {
    String found = list->FieldByName(f->LookupResultField())->Text();
    // Read from the record that Locate has just moved the list dataset to, so nothing may move the
    // list before this line.
    TGridImpl::Of(g).FEditValue = list->FieldValues(f->LookupKeyFields());
    g->DataLink()->Edit();
    if (g->DataSet()->State() == dsEdit || g->DataSet()->State() == dsInsert) g->DataLink()->MarkModified();
    SetEditorText(found, CharLength(Candidate), CharLength(found));
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    return true;
  }
  // A column that takes other texts keeps what was typed, with a Null key. Without the handler
  // text and key stay as they were.
  if (Column->OnNotInList && Column->IsEditable(true)) {
    SetEditorText(Candidate, CharLength(Candidate), CharLength(Candidate));
    TGridImpl::Of(g).FEditValue = Null();
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
  }
  return false;
}

// The counterpart of CompleteFromLookup for a pick list. Discard tells the caller that the
// completed text already contains the typed character.
bool TDBGridInplaceEdit::CompleteFromPickList(TColumnEh* Column, const String& Candidate, bool& Discard) {
  TCustomDBGridEh* g = DBGrid();
  int i = FindPrefix(Column->PickList(), Candidate);
  if (i >= 0) {
    Discard = true;
    String item = Column->PickList()->Strings(i);
    if (g->DataSet() && Column->IsEditable(true)) g->DataLink()->MarkModified();
    SetEditorText(item, CharLength(Candidate), CharLength(item));
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    if (FPickList) FPickList->SetItemIndex(i);
    return true;
  }
  // A plain pick-list column skips this, and its character goes on to the edit control as ordinary
  // typing. A key list needs the text set here, because its typed characters are always used up.
  if (Column->OnNotInList && Column->ColumnKind() == ckKeyList) {
    SetEditorText(Candidate, CharLength(Candidate), CharLength(Candidate));
    TGridImpl::Of(g).FEditValue = Null();
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    if (FPickList) FPickList->SetItemIndex(-1);
  }
  return false;
}

// False when the typed text is used up (the character goes no further).
bool TDBGridInplaceEdit::CompleteTypedText(String& Typed) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if (!g || !c) return true;
  bool backspace = Typed == "\b";
  // Control characters such as Enter, Esc and TAB complete nothing and pass through.
  if (Typed.size() == 1 && static_cast<unsigned char>(Typed[0]) < 32 && !backspace) return true;
  // What stands before the selection plus the new character. With London shown and ndon selected,
  // typing n gives Lon. Text after the caret is left out, since completion supplies it anew.
  String candidate = CharLeft(Text(), SelStart()) + (backspace ? String() : Typed);
  if (FStyle == edsDataList) {
    if (TGridImpl::CanEditModify(g) && g->OperationsAllowEdit() && c->ListDataSet() && !backspace)
      CompleteFromLookup(c, candidate);
    // In a lookup editor the character is used up even when no entry matched, because the text may
    // change only through the list.
    Typed.clear();
    return false;
  }
  bool keyList = c->ColumnKind() == ckKeyList;
  if (!keyList && FStyle != edsPickList) return true;
  bool discard = false;
  // Backspace in a key list was dealt with in KeyDown, so its character must not complete the text
  // again.
  if (TGridImpl::CanEditModify(g) && !(backspace && keyList)) CompleteFromPickList(c, candidate, discard);
  if (keyList || discard) {
    Typed.clear();
    return false;
  }
  return true;
}

// Passes the editor's text to the grid and, for a lookup, finds the key belonging to it. The whole
// text must match apart from case, and a mere beginning gives Null, unlike in CompleteFromLookup.
void TDBGridInplaceEdit::SyncKeyFromText() {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if (!g || !c || !c->IsEditable(true)) return;
  TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
  if (FStyle != edsDataList) return;
  TField* f = c->Field();
  TDataSet* list = c->ListDataSet();
  if (f && list && list->Locate(f->LookupResultField(), Variant(Text()), TLocateOptions{loCaseInsensitive}))
    TGridImpl::Of(g).FEditValue = list->FieldValues(f->LookupKeyFields());
  else
    TGridImpl::Of(g).FEditValue = Null();
}

// List columns do not take pasted text as it is: the result has to begin an entry of the list and
// is completed from it, as if it had been typed.
void TDBGridInplaceEdit::PasteText() {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if (!g || !c || !g->OperationsAllowEdit() || !c->IsEditable(false)) return;
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  // The full text as it would stand after the paste, with the selection replaced. Completion then
  // looks for an entry starting with it.
  String candidate = CharLeft(Text(), SelStart()) + Clipboard()->AsText() + CharMid(Text(), SelStart() + SelLength());
  if (FStyle == edsDataList) {
    CompleteFromLookup(c, candidate);
    return;
  }
  bool discard = false;
  if (TGridImpl::CanEditModify(g)) CompleteFromPickList(c, candidate, discard);
}

// ================================================================ drop-downs

TPopupCalculatorEh* TDBGridInplaceEdit::CalculatorPopup() {
  if (!FCalculator) {
    FCalculator = new TPopupCalculatorEh(this);
    FCalculator->SetVisible(false);
    if (HandleAllocated()) FCalculator->HandleNeeded();
  }
  return FCalculator;
}

bool TDBGridInplaceEdit::CalculatorAllowed() const {
  TColumnEh* c = CurrentColumn();
  return FStyle == edsDropDown && c && c->Field() && IsNumericField(c->Field());
}

// Fills the shared list box from the column, sizes it and marks the item equal to the text. It
// expects the box to have the editor's width already, which OpenDropDown sets beforehand.
void TDBGridInplaceEdit::FillPickList(TColumnEh* Column) {
  TStrings* picks = Column->PickList();
  TStrings* items = FPickList->Items();
  items->Clear();
  int keys = Column->KeyList()->Count();
  // Where there are keys, only texts that have one are offered: five picks with three keys give
  // three items.
  int n = keys > 0 ? std::min(keys, picks->Count()) : picks->Count();
  for (int i = 0; i < n; ++i) items->AddObject(picks->Strings(i), picks->Objects(i));
  FPickList->SetColor(Color());
  FPickList->Font()->Assign(Font());
  int rows = std::max(1, static_cast<int>(Column->DropDownRows()));
  // At least one row, so an empty list still has a height, and at most the column's row limit:
  // with a limit of 7, no items show 1 row and thirty items show 7.
  int shown = std::min(std::max(n, 1), rows);
  FPickList->SetHeight(shown * FPickList->RowHeight() + 4);
  TField* f = Column->Field();
  if (f && f->IsNull()) FPickList->SetItemIndex(-1);
  else FPickList->SetItemIndex(IndexOfText(keys > 0 ? picks : items, Text()));
  int widest = 0;
  for (int i = 0; i < n; ++i) widest = std::max(widest, FPickList->Canvas()->TextWidth(items->Strings(i)));
  // The list may grow beyond the editor's width for a long item, but it does not shrink below it.
  FPickList->SetClientWidth(std::max(FPickList->ClientWidth(), widest) + 4);
}

void TDBGridInplaceEdit::PrepareCalendar() {
  TColumnEh* c = CurrentColumn();
  FCalendar->SetColor(Color());
  FCalendar->Font()->Assign(Font());
  // Today stands for an empty text. A text that is no date falls back to the field's value, and to
  // today again when the field is null or zero.
  TDateTime d = Date();
  if (!Text().empty() && !TryStrToDate(Text(), d)) {
    TField* f = c ? c->Field() : nullptr;
    d = f && !f->IsNull() && f->AsDateTime() != 0 ? f->AsDateTime() : Date();
  }
  FCalendar->SetDate(d);
  TRect req = FCalendar->MinReqRect();
  FCalendar->SetBounds(FCalendar->Left(), FCalendar->Top(), req.Width() + 4, req.Height() + 4);
}

// Prepares the active list from the cell, places it under the editor and shows it. It does nothing
// when a list is already open or the style has none.
void TDBGridInplaceEdit::OpenDropDown() {
  if (FListVisible || !FActiveList) return;
  TColumnEh* c = CurrentColumn();
  TCustomDBGridEh* g = DBGrid();
  if (!c || !g) return;
  FActiveList->SetWidth(Width());
  // Kept because the arrow keys change the editor's text while the list is open, and CloseDropDown
  // puts this text back when nothing is accepted.
  FTextBeforeDrop = g->EditText();
  if (FActiveList == FCalendar) {
    PrepareCalendar();
  } else if (FActiveList == FCalculator) {
    double v = 0;
    // A text that is no number starts the calculator at 0.
    if (!Text().empty() && !TryStrToFloat(Text(), v)) v = 0;
    FCalculator->SetDropDownValue(Variant(v));
    FCalculator->SetFlatButtons(g->Flat());
    SetSelLength(0);
  } else if (FActiveList == FPickList) {
    FillPickList(c);
  } else if (FActiveList && FActiveList == FLookupGrid) {
    PrepareLookupGrid(c);
  }
  // The recent texts and a drop-down are not shown together.
  CloseMRUList(false);
  // Placed only now, since the preparation above has changed the list's size.
  TPoint p = PlaceDropDownUnder(this, FActiveList, daLeft);
  if (FActiveList == FPickList) {
    FPickList->SizeGrip()->ShowGrip(c->DropDownSizing());
    // Cleared after the code has set the size itself, so CloseDropDown stores rows and width in
    // the column only when the user has resized the list.
    FPickList->SetWasResized(false);
  }
  if (FLookupGrid && FActiveList == FLookupGrid) {
    FLookupGrid->SizeGrip()->ShowGrip(c->DropDownSizing());
    FLookupGrid->SetWasResized(false);
  }
  ShowPopupAt(FActiveList, p.X, p.Y, this, [this] { CloseDropDown(false); });
  FListVisible = true;
  Invalidate();
  // The main button looks pressed as long as the list is open, and CloseDropDown lets it go.
  if (ButtonCount() > 0) ButtonControl(0)->SetAlwaysDown(true);
}

// Takes what it needs from the list while that is still shown, hides it, and only then writes the
// choice or restores the text. It can be called with no list open and then does no more than bring
// the focus back.
void TDBGridInplaceEdit::CloseDropDown(bool Accept) {
  Variant key = Null();
  // The focus returns before the list is hidden, since hiding a focused window would let the focus
  // go elsewhere.
  if (FActiveList && (FActiveList->Focused() || IsOwnControl(GetFocus())) && CanFocus()) SetFocus();
  if (!FListVisible) return;
  if (ButtonCount() > 0) ButtonControl(0)->SetAlwaysDown(false);
  if (FCloseLock) return;
  // A mouse still held by the list, as in a drag, is let go before the list disappears.
  if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
  TColumnEh* c = CurrentColumn();
  if (FActiveList == FPickList && c) {
    int i = FPickList->ItemIndex();
    // With a key list the key at the item's position is the result, otherwise the item's own text.
    // With no item marked the key stays Null.
    if (i >= 0) key = c->KeyList()->Count() > 0 ? Variant(c->KeyList()->Strings(i)) : Variant(FPickList->Items()->Strings(i));
    if (FPickList->WasResized()) {
      c->SetDropDownRows(static_cast<Cardinal>(FPickList->ClientHeight() / std::max(1, FPickList->RowHeight())));
      c->SetDropDownWidth(FPickList->Width());
    }
  }
  if (FLookupGrid && FActiveList == FLookupGrid && c) {
    key = FLookupGrid->ChosenKey();
    if (FLookupGrid->WasResized()) {
      c->SetDropDownRows(static_cast<Cardinal>(FLookupGrid->ListRows()));
      c->SetDropDownWidth(FLookupGrid->Width());
    }
    if (FLookupColumnsMoved) c->DropDownSpecRow()->SetCellsText(FLookupGrid->SpecRow()->CellsText());
  }
  TWinControl* list = FActiveList;
  // Cleared before the list is hidden, so a call that comes back here while it is being hidden
  // returns early.
  FListVisible = false;
  HidePopup(list);
  if (FLookupGrid && list == FLookupGrid) {
    FLookupGrid->SetAutoFitListColWidths(false);
    FLookupGrid->SetListSource(nullptr);
    // The list is detached from its dataset while closed, so it does not follow the dataset's
    // movements.
    FLookupSource->SetDataSet(nullptr);
  }
  Invalidate();
  TCustomDBGridEh* g = DBGrid();
  if (!Accept) {
    // The keys moved the text along the list; the text from before the drop-down comes back.
    if (g && (list == FPickList || (list && list == FLookupGrid))) SetText(FTextBeforeDrop);
    return;
  }
  // Comes last because writing can raise an error, and by then the list is closed and the editor's
  // state is in order.
  AcceptChoice(key);
}

// Writes the choice according to the list it came from, which FActiveList still names although the
// list is hidden. The key matters to the pick list and the lookup grid, while calendar and
// calculator are asked for their own values.
void TDBGridInplaceEdit::AcceptChoice(const Variant& Key) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if (!g || !c) return;
  if (FActiveList == FCalendar) {
    if (c->IsEditable(true) && TGridImpl::CanEditModify(g)) {
      g->DataLink()->Edit();
      TDateTime d = FCalendar->Date();
      c->WriteValue(DateToStr(d), Variant(d), false);
    }
  } else if (FActiveList == FCalculator) {
    // An error value is refused before the record is touched, so the editor keeps its text.
    Variant v = FCalculator->GetDropDownValue();
    TVarType t = VarType(v);
    if (t != varSmallint && t != varInteger && t != varSingle && t != varDouble && t != varCurrency) return;
    if (!c->IsEditable(true) || !TGridImpl::CanEditModify(g)) return;
    SetText(FloatToStr(v.AsDouble()));
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    SelectAll();
  } else if (FActiveList && FActiveList == FLookupGrid) {
    AcceptLookup(Key);
  } else if (FActiveList == FPickList) {
    if (VarIsNull(Key) || !TGridImpl::CanEditModify(g)) return;
    int i = FPickList->ItemIndex();
    // With a key list Key holds the stored key, so the text to show is taken from the item.
    // Without one the key is the text itself.
    if (c->KeyList()->Count() > 0 && i >= 0) SetText(FPickList->Items()->Strings(i));
    else if (c->KeyList()->Count() == 0) SetText(VarToStr(Key));
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    RefreshImageIndex();
  }
}

void TDBGridInplaceEdit::PickListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // A button released outside the list closes it without taking the item.
  if (Button == mbLeft) CloseDropDown(PtInRect(FPickList->ClientRect(), TPoint{X, Y}));
}

// The lookup grid shows the editor's colours, the column's special row and list settings.
void TDBGridInplaceEdit::PrepareLookupGrid(TColumnEh* Column) {
  TCustomDBGridEh* g = DBGrid();
  TDataSet* list = Column->ListDataSet();
  TPopupDataGridEh* grid = FLookupGrid;
  grid->SetColor(Color());
  grid->Font()->Assign(Font());
  grid->SetSpecRow(Column->DropDownSpecRow());
  int rows = static_cast<int>(Column->DropDownRows());
  // A short list gets no empty rows: with a limit of 8 and 3 records it shows 3. The count is used
  // only for a sequenced dataset with at least one record.
  if (list->IsSequenced() && list->RecordCount() >= 1 && list->RecordCount() < rows) rows = list->RecordCount();
  grid->SetTitlesShown(Column->DropDownShowTitles());
  if (!FLookupSource) FLookupSource = std::make_unique<TDataSource>(nullptr);
  FLookupSource->SetDataSet(list);
  TField* f = Column->Field();
  grid->SetKeyField(f ? f->LookupKeyFields() : String());
  grid->SetListFieldPosition(0);
  grid->SetListField(Column->LookupDisplayFields());
  // Fitting the columns is off while source, fields and width are set, so the total width measured
  // below is that of the unfitted columns. The column's own setting comes back near the end.
  grid->SetAutoFitListColWidths(false);
  grid->SetUseMultiTitleEh(Column->DropDownBox()->UseMultiTitle());
  grid->SetListSource(FLookupSource.get());
  grid->SetListRows(rows);
  int width = Column->DropDownWidth();
  // A width of -1 follows the columns, a positive one is taken as it is, and 0 means the editor's
  // width. The next line keeps the list from being narrower than the editor.
  if (width == -1) grid->SetClientWidth(grid->ColumnsTotalWidth());
  else grid->SetWidth(width > 0 ? width : Width());
  if (grid->Width() < Width()) grid->SetWidth(Width());
  // The list opens on the entry the cell holds at present.
  grid->SetChosenKey(g->EditValue());
  // Cleared after the set-up, so only columns moved while the list is open make CloseDropDown
  // write the special row's texts back to the column.
  FLookupColumnsMoved = false;
  grid->SetAutoFitListColWidths(Column->DropDownBox()->AutoFitColWidths());
  grid->SetListRows(rows);
}

// Writes the chosen key into the record; a key the record refuses leaves the field's text
// (and a blank) in the editor and the error goes on.
void TDBGridInplaceEdit::AcceptLookup(const Variant& Key) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  // Asked again at this point, because the list was opened without testing whether the record can
  // be changed.
  if (!AllFieldsModifiable(KeyFieldsOf(c)) || !TGridImpl::CanEditModify(g) || !c->IsEditable(true)) return;
  g->DataLink()->Edit();
  if (g->DataLink()->Editing()) g->DataLink()->MarkModified();
  String chosen = FLookupGrid->ChosenText();
  try {
    // Key and text go to the grid together, and UpdateData writes them at once, so a refusal shows
    // up here and not when the user leaves the cell.
    TGridImpl::Of(g).FEditValue = Key;
    TGridImpl::SetEditText(g, g->Col(), g->Row(), chosen);
    g->UpdateData();
  } catch (...) {
    TField* f = c->Field();
    SetText((f ? f->Text() : String()) + " ");
    throw;
  }
  // The editor shows the chosen text only after the record has taken it.
  SetText(chosen);
  SelectAll();
}

// The editor text follows the item the keys moved the pick list (or the lookup grid) to.
void TDBGridInplaceEdit::FollowList() {
  if (FLookupGrid && FActiveList == FLookupGrid) {
    // An unchanged text is not set again, so the caret and selection in the editor stay as they
    // are.
    if (FLookupGrid->ChosenText() != Text()) {
      SetText(FLookupGrid->ChosenText());
      SelectAll();
    }
    return;
  }
  // Moving through the calendar or the calculator leaves the text alone. Their values arrive in
  // AcceptChoice.
  if (FActiveList != FPickList) return;
  int i = FPickList->ItemIndex();
  if (i >= 0 && FPickList->Items()->Strings(i) != Text()) {
    SetText(FPickList->Items()->Strings(i));
    SelectAll();
  }
}

// True for a drop-down's own window and for controls inside it at any depth, such as its size
// grip. The focus and cancel handling uses it to leave the list open while the user works within
// it.
bool TDBGridInplaceEdit::IsOwnControl(HWND Window) const {
  if (!Window) return false;
  for (TWinControl* w : {static_cast<TWinControl*>(FPickList), static_cast<TWinControl*>(FCalendar),
                         static_cast<TWinControl*>(FLookupGrid),
                         static_cast<TWinControl*>(FCalculator), static_cast<TWinControl*>(FMRUListBox)}) {
    // A list that was not made yet, or has no window, cannot contain the one asked for. The test
    // also keeps a window from being made just for the comparison.
    if (!w || !w->HandleAllocated()) continue;
    if (w->Handle() == Window) return true;
    for (TWinControl* p = FindControl(Window); p; p = p->Parent())
      if (p == w) return true;
  }
  return false;
}

// A drag from the pressed main button into the open list selects there: the button lets go
// of the mouse and the list is pressed at the point instead.
bool TDBGridInplaceEdit::DragIntoList(int X, int Y) {
  if (!FListVisible || !FActiveList || ButtonCount() == 0) return false;
  TEditButtonControlEh* b = ButtonControl(0);
  // The button holds the mouse only while it is pressed, so merely moving over it starts nothing.
  if (!b->MouseCapture()) return false;
  // From button to screen to list coordinates, as the mouse position is reported relative to the
  // button.
  TPoint p = FActiveList->ScreenToClient(b->ClientToScreen({X, Y}));
  if (!PtInRect(FActiveList->ClientRect(), p)) return false;
  b->Perform(WM_CANCELMODE, 0, 0);
  FActiveList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
  return true;
}

// ---------------------------------------------------------------- keys of the drop-downs

// Enter, Esc and Alt+Up/Down open and close; true when the message is used up.
bool TDBGridInplaceEdit::HandleListKeys(TMessage& M) {
  bool down = M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN;
  TShiftState shift = KeyboardStateToShiftState();
  // The calculator is left out below because it uses Enter and Esc itself and gets them through
  // ForwardToList.
  bool calculator = FActiveList && FActiveList == FCalculator;
  if (M.Msg == WM_CHAR && (M.WParam == 13 || M.WParam == 27) && !shift.Contains(ssAlt)) {
    if (FListVisible && !calculator) {
      // Enter is character 13 and accepts, while Esc is 27 and cancels.
      CloseDropDown(M.WParam == 13);
      return true;
    }
  }
  if (down && M.WParam == VK_RETURN && !FListVisible && IsCtrlOnly(shift)) {
    OpenDropDown();
    // The Enter also queued a character, which would close the list again as soon as it had
    // opened.
    DiscardPendingMessage(Handle(), WM_CHAR);
    return true;
  }
  if (down && (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) && FListVisible && !calculator) {
    // The character closes; the key itself must not reach the grid.
    return true;
  }
  if (down && (M.WParam == VK_UP || M.WParam == VK_DOWN) && shift.Contains(ssAlt)) {
    // The same keys open and close the list, and closing this way accepts the marked item.
    if (FListVisible) CloseDropDown(true);
    else OpenDropDown();
    return true;
  }
  return false;
}

// Keys the open list takes from the editor; true when forwarded.
bool TDBGridInplaceEdit::ForwardToList(TMessage& M) {
  if (!FListVisible || !FActiveList) return false;
  TShiftState shift = KeyboardStateToShiftState();
  if (FActiveList == FCalculator) {
    // Enter and Esc come as keys and as characters; the calculator acts on whichever it reads.
    bool key = M.Msg == WM_KEYDOWN && (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE);
    // Printable characters go to the calculator along with Enter and Esc, so digits and operators
    // typed in the editor do not change its text.
    bool ch = M.Msg == WM_CHAR && ((M.WParam >= 32 && M.WParam <= 126) || M.WParam == 13 || M.WParam == 27);
    if (!key && !ch) return false;
    FCalculator->Perform(M.Msg, M.WParam, M.LParam);
    // A key that closed the calculator takes its character along: it must not reach the grid.
    if (key && !FListVisible && HandleAllocated()) DiscardPendingMessage(Handle(), WM_CHAR);
    return true;
  }
  if (M.Msg != WM_KEYDOWN) return false;
  // Home and End are taken only with Ctrl, so the plain keys still move the caret in the text.
  // Left and Right go to the calendar alone, where they change the day.
  bool nav = ((M.WParam == VK_UP || M.WParam == VK_DOWN || M.WParam == VK_PRIOR || M.WParam == VK_NEXT) &&
              !shift.Contains(ssShift)) ||
             ((M.WParam == VK_HOME || M.WParam == VK_END) && shift.Contains(ssCtrl)) ||
             (FActiveList == FCalendar && (M.WParam == VK_LEFT || M.WParam == VK_RIGHT));
  if (!nav) return false;
  FActiveList->Perform(M.Msg, M.WParam, M.LParam);
  // The list has moved by now, and the editor's text catches up with it.
  FollowList();
  return true;
}

bool TDBGridInplaceEdit::MRUListKeys(TMessage& M) {
  if (!MRUDroppedDown()) return false;
  TShiftState shift = KeyboardStateToShiftState();
  if (M.Msg == WM_KEYDOWN) {
    bool nav = ((M.WParam == VK_UP || M.WParam == VK_DOWN || M.WParam == VK_PRIOR || M.WParam == VK_NEXT) &&
                !shift.Contains(ssAlt)) ||
               ((M.WParam == VK_HOME || M.WParam == VK_END) && shift.Contains(ssCtrl));
    if (nav) {
      FMRUListBox->Perform(M.Msg, M.WParam, M.LParam);
      return true;
    }
    // Enter and Esc are held back here without closing. The list closes on the character that
    // follows, so that character still finds the list open and does not reach the cell.
    return M.WParam == VK_RETURN || M.WParam == VK_ESCAPE;
  }
  if (M.Msg == WM_CHAR && (M.WParam == 13 || M.WParam == 27)) {
    CloseMRUList(M.WParam == 13);
    return true;
  }
  return false;
}

// ================================================================ recently entered texts

TMRUListboxEh* TDBGridInplaceEdit::MRUListBox() {
  if (!FMRUListBox) {
    FMRUListBox = new TMRUListboxEh(this);
    FMRUListBox->SetVisible(false);
    FMRUListBox->SetCtl3D(false);
    FMRUListBox->SetSorted(true);
    FMRUListBox->OnMouseUp = TMouseEvent::Lambda(
        [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) { MRUListMouseUp(S, B, Sh, X, Y); });
  }
  return FMRUListBox;
}

// An item fits when it begins with the editor's text, by the list's own rule for case. The handler
// gets this verdict by reference and may turn it round either way.
bool TDBGridInplaceEdit::AcceptMRUItem(const String& Item) {
  String head = CharLeft(Item, CharLength(Text()));
  bool accept = FMRUList->CaseSensitive() ? head == Text() : AnsiCompareText(head, Text()) == 0;
  if (FMRUList->OnAcceptItem) FMRUList->OnAcceptItem(CurrentColumn(), Item, accept);
  return accept;
}

// Also runs while the list is open: AfterUserTyping calls it after typing, and the list is then
// filled anew for the changed text.
void TDBGridInplaceEdit::OpenMRUList() {
  if (!FMRUList) return;
  TMRUListboxEh* box = MRUListBox();
  box->Items()->Clear();
  bool complete = FMRUList->CollectMatches(box->Items(), Text());
  // Items the column's filter refuses leave the list.
  for (int i = box->Items()->Count() - 1; i >= 0; --i)
    if (!AcceptMRUItem(box->Items()->Strings(i))) box->Items()->Delete(i);
  if (!complete) {
    CloseMRUList(false);
    return;
  }
  box->ShowMatches(FMRUList, this, TextRect(), [this] { CloseMRUList(false); });
}

// Lets go of the lookup grid of the column shown last (a column that goes frees it).
void TDBGridInplaceEdit::ReleaseLookupGrid() {
  // Hides the grid if it is open and breaks its ties to the editor. A second call finds the
  // pointer null and does nothing.
  if (!FLookupGrid) return;
  if (FListVisible && FActiveList == FLookupGrid) {
    FListVisible = false;
    HidePopup(FLookupGrid);
  }
  if (FActiveList == FLookupGrid) FActiveList = nullptr;
  // The grid can live on with its column, so the handlers that refer to this editor have to go.
  FLookupGrid->OnListCloseUp = TListCloseUpEventEh();
  FLookupGrid->OnColumnMovedEh = TNotifyEvent();
  FLookupGrid = nullptr;
}

// Called for a column that is going, so the editor keeps no pointer to its lookup grid or its list
// of recent texts.
void TDBGridInplaceEdit::ColumnGone(TColumnEh* Column) {
  if (FLookupGrid && Column->HasDropDownList() && Column->DropDownList() == FLookupGrid) ReleaseLookupGrid();
  if (!FMRUList || FMRUList != Column->MRUList()) return;
  // Closed while the pointer is still set, since closing clears the mark in that list.
  CloseMRUList(false);
  FMRUList = nullptr;
}

void TDBGridInplaceEdit::CloseMRUList(bool Accept) {
  if (!MRUDroppedDown()) return;
  if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
  // Asked before hiding, as a hidden window no longer has the focus.
  bool hadFocus = FMRUListBox->Focused();
  FMRUList->SetDroppedDown(false);
  HidePopup(FMRUListBox);
  if (hadFocus && CanFocus()) SetFocus();
  TCustomDBGridEh* g = DBGrid();
  if (!Accept || ReadOnly() || !g) return;
  g->DataLink()->Edit();
  // The record may refuse the edit, and then the typed text stays as it is.
  if (!g->DataLink()->Editing()) return;
  int i = FMRUListBox->ItemIndex();
  // Enter with no item marked keeps the typed text.
  if (i >= 0) {
    SetText(FMRUListBox->Items()->Strings(i));
    TGridImpl::SetEditText(g, g->Col(), g->Row(), Text());
    g->DataLink()->MarkModified();
  }
  if (Focused()) SelectAll();
}

void TDBGridInplaceEdit::MRUListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == mbLeft) CloseMRUList(PtInRect(FMRUListBox->ClientRect(), TPoint{X, Y}));
}

// After a message that may have changed the text by the user's hand.
void TDBGridInplaceEdit::AfterUserTyping() {
  // FUserTyped is set in KeyPress, so messages that changed nothing by hand end here.
  if (!FUserTyped) return;
  FUserTyped = false;
  RefreshImageIndex();
  if (!FMRUList) return;
  // With an edit mask an empty entry still shows the mask's fixed characters, so the empty mask is
  // the measure and not the empty string.
  String blank = EditMask().empty() ? String() : FormatMaskText(EditMask(), String());
  if (MRUDroppedDown() && Text() == blank) {
    CloseMRUList(false);
    return;
  }
  if (FMRUList->Active() && Visible() && !FListVisible && Text() != blank) OpenMRUList();
}

void TDBGridInplaceEdit::Change() {
  TInplaceEdit::Change();
  RefreshImageIndex();
}

// Mouse messages outside the text rectangle stay away from the edit unless it holds the
// mouse; a press left of a tree node's text opens or closes the node first.
bool TDBGridInplaceEdit::MouseOutsideText(TMessage& M) {
  TPoint p = PointFromLParam(M.LParam);
  bool press = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_RBUTTONDOWN || M.Msg == WM_MBUTTONDOWN;
  // The band is one level wide, directly before the text. At level 2 the indent is 36, and a press
  // from 18 up to 35 opens or closes the node.
  if (int indent = TreeIndent(); press && indent > 0 && p.X >= indent - kTreeLevelIndent && p.X < indent) {
    TCustomDBGridEh* g = DBGrid();
    IMemTableEh* tree = g->MemTableSupport();
    int target = tree->SetNodeExpanded(tree->CurrentViewRecordNumber(), !tree->NodeExpanded());
    // Opening or closing can leave a different record to stand on, and the dataset moves only when
    // the number returned differs from the current one.
    if (target > 0 && target != tree->CurrentViewRecordNumber() && g->DataSet()) g->DataSet()->SetRecNo(target);
  }
  // While the edit holds the mouse its messages pass, so a selection dragged beyond the text goes
  // on and its release arrives.
  return !MouseCapture() && !PtInRect(TextRect(), p);
}

// ================================================================ painting, images, focus

void TDBGridInplaceEdit::RefreshImageIndex() {
  // The image follows the text when there is a pick list, by the text's position in it, and
  // otherwise the value of a numeric field. When neither gives an index the column's index for
  // unlisted values is used.
  TColumnEh* c = CurrentColumn();
  int index = -1;
  if (c && c->ImageList()) {
    if (c->PickList()->Count() > 0) index = c->PickList()->IndexOf(Text());
    else if (c->Field() && IsNumericField(c->Field()) && !c->Field()->IsNull()) index = c->Field()->AsInteger();
    if (index == -1) index = c->NotInKeyListIndex();
  }
  // Repaints only on a change, because this runs with each change of the text.
  if (index != FImageIndex) {
    FImageIndex = index;
    Invalidate();
  }
}

bool TDBGridInplaceEdit::RequiredMarkShown() {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* c = CurrentColumn();
  if (!g || !c || !c->HighlightRequired() || !g->DataLink()->Active()) return false;
  TDataSet* ds = g->DataSet();
  TField* f = c->Field();
  // Goes by the field and not by the editor, so text that is typed but not yet written still
  // counts as missing. The column's handler gets the text and can decide otherwise.
  bool shown = ds && (ds->State() == dsEdit || ds->State() == dsInsert) && f && f->Required() && f->IsNull();
  if (c->OnCheckDrawRequiredState) c->OnCheckDrawRequiredState(this, Text(), shown);
  return shown;
}

void TDBGridInplaceEdit::DrawRequiredMark(HDC DC) {
  if (!RequiredMarkShown()) return;
  DrawRequiredMarkEh(DC, TextRect(), Height() - 2);
}

// The column's image before the text, in the strip TextRect leaves free.
void TDBGridInplaceEdit::PaintImage(HDC DC) {
  TColumnEh* c = CurrentColumn();
  if (!c || !c->ImageList() || !c->ShowImageAndText() || FImageIndex < 0 || !Visible()) return;
  // The image starts after the tree indent. TextRect sets aside its width plus 5, which leaves a
  // small gap on both sides.
  int w = c->ImageList()->Width(), x = TreeIndent() + 2;
  bool rtl = c->UseRightToLeftReading();
  TRect r = rtl ? Rect(Width() - x - w, 0, Width() - x, Height()) : Rect(x, 0, x + w, Height());
  TCanvas canvas;
  canvas.SetHandle(DC);
  DrawImageCentered(&canvas, r, c->ImageList(), false, FImageIndex);
  // The device context belongs to the paint message. It is taken back from the canvas so that the
  // canvas does not release it on destruction.
  canvas.SetHandle(nullptr);
}

// Messages pass through here before the base class. Keys go first to the open list, then to the
// list of recent texts, and only then to the edit. Cases that return early have called the base
// themselves or mean to keep the message from it.
void TDBGridInplaceEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR: {
      // The drop-down style counts only with the calculator, because without it there is no list
      // to steer.
      bool listStyle = FStyle == edsPickList || FStyle == edsDataList || FStyle == edsDateCalendar || CalculatorAllowed();
      if (listStyle && (HandleListKeys(M) || ForwardToList(M))) return;
      // The message goes on after the list has opened, so the character that opened it is also
      // typed and completed.
      if (M.Msg == WM_CHAR && listStyle && !FListVisible && M.WParam >= 32 && CurrentColumn() &&
          CurrentColumn()->AutoDropDown())
        OpenDropDown();
      if (MRUListKeys(M)) return;
      break;
    }
    case WM_PASTE:
      if (DBGrid() && CurrentColumn() &&
          (FStyle == edsDataList || CurrentColumn()->ColumnKind() == ckKeyList)) {
        // These editors accept only text that fits their list, so the edit control's own paste is
        // bypassed.
        PasteText();
        return;
      }
      break;
    case WM_MOUSEWHEEL:
      // With a list open the wheel is swallowed, so the grid does not scroll away beneath it.
      if (FListVisible) return;
      break;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(M.WParam);
      // A focus that moves into the editor's own list is part of using it and does not close it.
      if (FListVisible && !IsOwnControl(to)) CloseDropDown(false);
      if (MRUDroppedDown() && !(FMRUListBox->HandleAllocated() && to == FMRUListBox->Handle())) CloseMRUList(false);
      TInplaceEdit::Dispatch(M);
      if (TCustomDBGridEh* g = DBGrid()) g->RefreshFocusHighlight();
      return;
    }
    case WM_SETFOCUS:
      TInplaceEdit::Dispatch(M);
      if (TCustomDBGridEh* g = DBGrid()) g->RefreshFocusHighlight();
      return;
    case WM_SETCURSOR:
      // Over the button strip and the image the arrow, over the text the edit's own.
      if (!MouseCapture() && HandleAllocated()) {
        TPoint p;
        GetCursorPos(&p);
        if (!PtInRect(TextRect(), ScreenToClient(p))) {
          ::SetCursor(Screen->Cursors(crArrow));
          // A result of 1 says that the cursor is set, so the edit control does not put its own in
          // place again.
          M.Result = 1;
          return;
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (MouseOutsideText(M)) return;
      break;
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(M.LParam);
      auto* w = dynamic_cast<TWinControl*>(sender);
      // The message names the control that was clicked. The editor itself, its buttons and the
      // contents of its lists leave the lists open, and any other control closes them without
      // accepting.
      bool own = sender == this || (w && w->HandleAllocated() && IsOwnControl(w->Handle()));
      for (int i = 0; i < ButtonCount() && !own; ++i) own = sender == ButtonControl(i);
      if (!own) {
        CloseDropDown(false);
        CloseMRUList(false);
      }
      break;
    }
    case WM_PAINT:
      TInplaceEdit::Dispatch(M);
      // The mark and the image are drawn over the finished text, and only when the message brings
      // a device context to draw on.
      if (HDC dc = reinterpret_cast<HDC>(M.WParam)) {
        DrawRequiredMark(dc);
        PaintImage(dc);
      }
      return;
    case WM_SIZE:
      TInplaceEdit::Dispatch(M);
      if (HandleAllocated()) DiscardPendingMessage(Handle(), CM_MENUCLOSED);
      // A new size moves the buttons, which changes the strip and with it the text rectangle, so
      // the three calls have to keep this order.
      LayoutEditButtons();
      EnableEditButtons();
      UpdateFormatRect();
      return;
    case CM_ENABLEDCHANGED:
      TInplaceEdit::Dispatch(M);
      EnableEditButtons();
      return;
    case WM_LBUTTONDBLCLK:
      TInplaceEdit::Dispatch(M);
      // With Shift held a double click steps back by one, otherwise forward.
      if (TColumnEh* c = CurrentColumn(); c && c->DblClickNextVal())
        c->StepValue(KeyboardStateToShiftState().Contains(ssShift) ? -1 : 1);
      return;
    default: break;
  }
  TInplaceEdit::Dispatch(M);
  // Runs after the base class, when the edit control has already taken the typed character into
  // its text.
  AfterUserTyping();
}
