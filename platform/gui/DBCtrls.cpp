// The data-aware edit and the navigator.
#include "gui/DBCtrls.h"

#include "core/UserTexts.h"
#include "core/ClassBuilder.h"
#include "gui/CtrlUtils_p.h"
#include "gui/MessageBox.h"
#include "gui/WinGDI.h"
#include "gui/Window.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"

#include <algorithm>

using namespace ctrl_utils;

namespace {

// The field link of an edit: a request to focus the field's control focuses the edit.
class TEditFieldLink : public TFieldDataLink {
public:
  explicit TEditFieldLink(TWinControl* Edit) : FEdit(Edit) { SetControl(Edit); }

protected:
  // Focus moves only when the requested field is the one linked here; the request goes on to the
  // base class either way.
  void FocusControl(TField** AField) override {
    if (AField && *AField && *AField == Field() && FEdit->CanFocus()) FEdit->SetFocus();
    TFieldDataLink::FocusControl(AField);
  }

private:
  TWinControl* FEdit;
};

}  // namespace

// ================================================================ TDBEdit

KELM_PUBLISH(TDBEdit) { Published(b); }

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  FDataLink = std::make_unique<TEditFieldLink>(this);
  FDataLink->OnDataChange = TNotifyEvent(this, &TDBEdit::DataChange);
  FDataLink->OnEditingChange = TNotifyEvent(this, &TDBEdit::EditingChange);
  FDataLink->OnUpdateData = TNotifyEvent(this, &TDBEdit::UpdateData);
  FDataLink->OnActiveChange = TNotifyEvent(this, &TDBEdit::ActiveChange);
  // The qualified call locks only the edit itself. TDBEdit::SetReadOnly would mark the link
  // read-only, and ApplyReadOnly would then keep the edit locked even while the record is edited.
  TCustomEdit::SetReadOnly(true);
}

// The handlers are cleared before the link goes, so nothing the link does while closing down can
// call back into an edit that is being destroyed.
TDBEdit::~TDBEdit() {
  Destroying();
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink->OnActiveChange = nullptr;
  FDataLink.reset();
}

void TDBEdit::SetDataSource(TDataSource* Value) {
  if (FDataLink->DataSource() == Value) return;
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  ApplyReadOnly();
}

void TDBEdit::SetDataField(const String& Value) {
  FDataLink->SetFieldName(Value);
  ApplyReadOnly();
}

// The property's value lives in the link; the edit's own read-only flag is derived from it and
// from the editing state by ApplyReadOnly.
void TDBEdit::SetReadOnly(bool Value) {
  FDataLink->SetReadOnly(Value);
  ApplyReadOnly();
}

void TDBEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMaskEdit::Notification(AComponent, Operation);
  // reset() in the destructor nulls FDataLink before deleting the link, so a notification arriving
  // during that deletion must find the null test here.
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

void TDBEdit::Loaded() {
  TCustomMaskEdit::Loaded();
  DataChange(this);
}

// The edit takes typing only while the record is being edited; on entry it already does
// when the field can be changed, so an input method can compose into it.
void TDBEdit::ApplyReadOnly() {
  // The link's ReadOnly overrides the rest. With it off and the record not in edit, a focused edit
  // on a modifiable field is writable, and becomes read-only again once CM_EXIT clears FFocused.
  bool writable = !FDataLink->ReadOnly() && (FDataLink->Editing() || (FFocused && FDataLink->CanModify()));
  TCustomEdit::SetReadOnly(!writable);
}

// Unlocks the edit at once when the link enters edit mode, so a key or paste passed to the base
// class afterwards finds it writable.
bool TDBEdit::EditField() {
  bool editing = FDataLink->Edit();
  ApplyReadOnly();
  return editing;
}

// Loads mask, length limit and text from the field, or empties the edit when there is none.
// FSettingText is held true meanwhile, so Change does not report the new text to the link as
// typing.
void TDBEdit::DataChange(TObject*) {
  TField* f = FDataLink->Field();
  {
    TRestore setting(FSettingText, true);
    if (f) {
      if (EditMask() != f->EditMask()) SetEditMask(f->EditMask());
      // A string field of size 20 limits typing to 20 characters; other types reset the limit to
      // 0, so one left by an earlier string field does not carry over.
      if (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftFixedChar)
        SetMaxLength(f->Size());
      else
        SetMaxLength(0);
      // A focused edit on a modifiable field shows the editable text, otherwise the formatted one.
      // DoEnter and CM_EXIT call DataChange to switch between the two.
      SetText(FFocused && FDataLink->CanModify() ? f->Text() : f->DisplayText());
    } else {
      SetEditMask(String());
      SetText(String());
    }
  }
  SetModified(false);
}

void TDBEdit::EditingChange(TObject*) { ApplyReadOnly(); }

bool TDBEdit::ExecuteAction(TBasicAction* Action) {
  // The link is asked first, and the edit's own handling runs only if the link declines.
  return FDataLink->ExecuteAction(Action) || TCustomMaskEdit::ExecuteAction(Action);
}

bool TDBEdit::UpdateAction(TBasicAction* Action) {
  return FDataLink->UpdateAction(Action) || TCustomMaskEdit::UpdateAction(Action);
}

void TDBEdit::ActiveChange(TObject*) { ApplyReadOnly(); }

void TDBEdit::UpdateData(TObject*) {
  // Validation comes before the field is written, so an exception from it leaves the field's value
  // as it was.
  ValidateEdit();
  if (TField* f = FDataLink->Field()) f->SetText(Text());
}

void TDBEdit::Change() {
  // The text shown for a record is no change of the value; what the user types is.
  if (!FSettingText) FDataLink->Modified();
  TCustomMaskEdit::Change();
}

void TDBEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomMaskEdit::KeyDown(Key, Shift);
  // Delete produces no character message, so KeyPress would not see it; edit mode has to be
  // started here.
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) EditField();
}

void TDBEdit::KeyPress(Char& Key) {
  TField* f = FDataLink->Field();
  // A refused character becomes 0, which starts no edit below and is not passed to the base class.
  if (Key >= 32 && f && !f->IsValidChar(Key)) {
    Beep();
    Key = 0;
  }
  switch (Key) {
    // Backspace, Ctrl+V and Ctrl+X change the text although their codes lie below 32. Other
    // control codes, such as 3 for Ctrl+C, fall to the default case and leave the record out of
    // edit mode.
    case 8:
    case 22:
    case 24:
      EditField();
      break;
    case 27:
      // Escape drops the typed text through the link, and zeroing the key keeps it from the base
      // class.
      FDataLink->Reset();
      SelectAll();
      Key = 0;
      break;
    default:
      if (Key >= 32) EditField();
      break;
  }
  if (Key != 0) TCustomMaskEdit::KeyPress(Key);
}

void TDBEdit::DoEnter() {
  // Set first, because both ApplyReadOnly and DataChange read it to choose the writable state and
  // the form of the text.
  FFocused = true;
  ApplyReadOnly();
  if (FDataLink->Field() && FDataLink->CanModify()) DataChange(this);
  TCustomMaskEdit::DoEnter();
}

void TDBEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_EXIT:
      // A refused value keeps the focus here: a step on failure only, not a restore.
      try {
        // The record is updated while FFocused is still true, so if this throws, the edit keeps
        // its focused state and the user can correct the value.
        FDataLink->UpdateRecord();
      } catch (...) {
        SelectAll();
        if (CanFocus()) SetFocus();
        throw;
      }
      FFocused = false;
      ApplyReadOnly();
      // The display form returns only if the record is not being edited; otherwise the text stays
      // as typed.
      if (FDataLink->Field() && !FDataLink->Editing()) DataChange(this);
      TCustomMaskEdit::Dispatch(M);
      return;
    // Paste and cut can also come from a menu with no key pressed, so edit mode is started before
    // the base class changes the text.
    case WM_PASTE:
    case WM_CUT:
      EditField();
      break;
    case CM_GETDATALINK:
      // The caller gets a borrowed pointer; the edit keeps ownership of the link.
      M.Result = reinterpret_cast<LRESULT>(FDataLink.get());
      return;
    default:
      break;
  }
  TCustomMaskEdit::Dispatch(M);
}

// ================================================================ TDBNavigator

namespace {

// Indexed by TNavigateBtn. It holds the addresses of the text variables, not the texts, so each
// UpdateHints reads their current values.
const char* const* const DefaultHints[10] = {&SNavFirst,  &SNavPrior, &SNavNext, &SNavLast,   &SNavInsert,
                                             &SNavDelete, &SNavEdit,  &SNavPost, &SNavCancel, &SNavRefresh};

// The navigator's pictures, drawn once: black marks on a fuchsia ground, which the button
// shows transparent.
void MakeGlyph(TBitmap* B, TNavigateBtn Kind) {
  B->SetSize(16, 16);
  TCanvas* c = B->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, 16, 16));
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlack);
  auto tri = [&](bool left, int x) {
    // A solid triangle 5 wide, 9 high, pointing left or right.
    for (int i = 0; i < 5; ++i) {
      // h is the half height of column i. Pointing left from x = 6, column 6 covers row 8 only and
      // column 10 covers rows 4 to 12, since the right and bottom edges are excluded.
      int h = left ? i : 4 - i;
      c->FillRect(Rect(x + i, 8 - h, x + i + 1, 9 + h));
    }
  };
  switch (Kind) {
    case nbFirst: c->FillRect(Rect(4, 4, 6, 13)); tri(true, 6); break;
    case nbPrior: tri(true, 5); break;
    case nbNext: tri(false, 6); break;
    case nbLast: tri(false, 5); c->FillRect(Rect(10, 4, 12, 13)); break;
    case nbInsert: c->FillRect(Rect(7, 3, 9, 14)); c->FillRect(Rect(3, 7, 14, 9)); break;
    case nbDelete: c->FillRect(Rect(3, 7, 14, 9)); break;
    // A base line in row 12, with eight 2 by 2 blocks climbing from (4, 10) to (11, 3).
    case nbEdit: c->FillRect(Rect(3, 12, 13, 13)); for (int i = 0; i < 8; ++i) c->FillRect(Rect(4 + i, 10 - i, 6 + i, 12 - i)); break;
    case nbPost: for (int i = 0; i < 4; ++i) c->FillRect(Rect(3 + i, 8 + i, 5 + i, 10 + i)); for (int i = 0; i < 7; ++i) c->FillRect(Rect(7 + i, 11 - i, 9 + i, 13 - i)); break;
    // Two diagonals over rows 4 to 12, which meet at i = 4 in columns 8 and 9.
    case nbCancel: for (int i = 0; i < 9; ++i) { c->FillRect(Rect(4 + i, 4 + i, 6 + i, 5 + i)); c->FillRect(Rect(12 - i, 4 + i, 14 - i, 5 + i)); } break;
    case nbRefresh:
      c->Brush()->SetStyle(bsClear);
      c->Pen()->SetWidth(2);
      c->Arc(3, 3, 14, 14, 14, 8, 8, 3);
      c->Brush()->SetStyle(bsSolid);
      c->FillRect(Rect(11, 9, 15, 11));
      break;
  }
}

}  // namespace

// The navigator's view of its dataset: every change may enable or disable buttons.
class TNavDataLink : public TDataLink {
public:
  explicit TNavDataLink(TDBNavigator* Nav) : FNav(Nav) { SetVisualControl(true); }

protected:
  void ActiveChanged() override { FNav->EnableButtons(); }
  void DataSetChanged() override { FNav->EnableButtons(); }
  void EditingChanged() override { FNav->EnableButtons(); }
  void DataSetScrolled(int) override { FNav->EnableButtons(); }

private:
  TDBNavigator* FNav;
};

KELM_PUBLISH(TNavButton) {}

TNavButton::TNavButton(TComponent* AOwner) : TSpeedButton(AOwner) {}

void TNavButton::Click() {
  // The button's own click handling runs before the navigator's command.
  TSpeedButton::Click();
  if (FNavigator) FNavigator->BtnClick(FIndex);
}

void TNavButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  // Prior and Next repeat while held.
  if (Button == mbLeft && FNavigator && Enabled() && (FIndex == nbPrior || FIndex == nbNext)) FNavigator->StartRepeat(FIndex);
}

void TNavButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The timer is stopped before the base class handles the release, so no repeat can fire during
  // whatever that sets off.
  if (FNavigator) FNavigator->StopRepeat();
  TSpeedButton::MouseUp(Button, Shift, X, Y);
}

KELM_PUBLISH(TDBNavigator) { Published(b); }

TDBNavigator::TDBNavigator(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle({csAcceptsControls, csSetCaption, csDoubleClicks, csOpaque});
  FHints = std::make_unique<TStringList>();
  // UpdateHints dereferences all ten buttons, so FHints must not change before the loop below has
  // filled FButtons.
  FHints->SetOnChange(TNotifyEvent::Lambda([this](TObject*) { UpdateHints(); }));
  FDataLink = std::make_unique<TNavDataLink>(this);
  for (int i = 0; i < 10; ++i) {
    auto* b = new TNavButton(this);
    // The loop index doubles as the command, so FButtons, the hint lines, DefaultHints and
    // kDataSetCommands must all keep the order of TNavigateBtn.
    b->FIndex = static_cast<TNavigateBtn>(i);
    b->FNavigator = this;
    TBitmap glyph;
    MakeGlyph(&glyph, b->FIndex);
    b->SetGlyph(&glyph);
    b->SetParent(this);
    FButtons[i] = b;
  }
  SetBounds(0, 0, 241, 25);
  UpdateHints();
  EnableButtons();
}

TDBNavigator::~TDBNavigator() {
  Destroying();
  StopRepeat();
  // The link goes here, while the buttons its callbacks reach through EnableButtons still exist.
  FDataLink.reset();
}

void TDBNavigator::SetDataSource(TDataSource* Value) {
  if (DataSource() == Value) return;
  if (TDataSource* old = DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  EnableButtons();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) {
    FDataLink->SetDataSource(nullptr);
    EnableButtons();
  }
}

void TDBNavigator::Loaded() {
  TCustomControl::Loaded();
  LayoutButtons();
  EnableButtons();
}

void TDBNavigator::SetVisibleButtons(TButtonSet Value) {
  FVisibleButtons = Value;
  // Visibility is set before the layout, which counts and places only visible buttons.
  for (int i = 0; i < 10; ++i) FButtons[i]->SetVisible(Value.Contains(static_cast<TNavigateBtn>(i)));
  LayoutButtons();
}

void TDBNavigator::SetFlat(bool Value) {
  FFlat = Value;
  for (TNavButton* b : FButtons) b->SetFlat(Value);
}

void TDBNavigator::SetHints(TStrings* Value) { FHints->Assign(Value); }

// Line i of FHints belongs to button i. With the lines "Start" and an empty one, button 0 shows
// "Start" and the other nine their default hints.
void TDBNavigator::UpdateHints() {
  for (int i = 0; i < 10; ++i)
    FButtons[i]->SetHint(i < FHints->Count() && !FHints->Strings(i).empty() ? FHints->Strings(i) : String(*DefaultHints[i]));
}

void TDBNavigator::LayoutButtons() {
  int n = 0;
  for (TNavButton* b : FButtons) n += b->Visible() ? 1 : 0;
  // Without this, the divisions below would divide by zero when all buttons are hidden.
  if (n == 0) return;
  int w = ClientWidth() / n, extra = ClientWidth() % n, x = 0;
  for (TNavButton* b : FButtons) {
    if (!b->Visible()) continue;
    // The remainder goes out one pixel at a time from the left. A client width of 241 with ten
    // buttons gives w = 24 and extra = 1: one button of 25 and nine of 24 fill it exactly.
    int bw = w + (extra-- > 0 ? 1 : 0);
    b->SetBounds(x, 0, bw, ClientHeight());
    x += bw;
  }
}

void TDBNavigator::EnableButtons() {
  // An inactive link gives a null dataset, for which DataSetCommandAllowed is false, so all
  // buttons are disabled.
  TDataSet* ds = FDataLink->Active() ? DataSource()->DataSet() : nullptr;
  for (int i = nbFirst; i <= nbRefresh; ++i)
    FButtons[i]->SetEnabled(DataSetCommandAllowed(static_cast<TNavigateBtn>(i), ds));
}

void TDBNavigator::BtnClick(TNavigateBtn Index) {
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  if (ds && ds->Active()) {
    // An exception from this handler skips both the command and OnClick. If the handler closes the
    // dataset instead, RunDataSetCommand tests Active again and does nothing.
    BeforeAction(this, Index);
    if (Index != nbDelete || !FConfirmDelete ||
        MessageBox(Handle(), SNavDeleteQuestion, SMsgDlgConfirm, MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL)
      RunDataSetCommand(Index, ds);
  }
  // Runs even when there was no active dataset or the user cancelled the deletion.
  OnClick(this, Index);
}

// ================================================================ dataset commands

namespace {

bool DataSetEditing(TDataSet* DataSet) { return DataSet->State() == dsEdit || DataSet->State() == dsInsert; }

// One command: what it does and when it can, on an active dataset.
struct TDataSetCommandRule {
  void (*Run)(TDataSet*);
  bool (*Allowed)(TDataSet*);
};

// Indexed by TNavigateBtn. The rules dereference the dataset unchecked, so the two functions below
// test for null and inactive first.
const TDataSetCommandRule kDataSetCommands[] = {
    {[](TDataSet* d) { d->First(); }, [](TDataSet* d) { return !d->Bof(); }},
    {[](TDataSet* d) { d->Prior(); }, [](TDataSet* d) { return !d->Bof(); }},
    {[](TDataSet* d) { d->Next(); }, [](TDataSet* d) { return !d->Eof(); }},
    {[](TDataSet* d) { d->Last(); }, [](TDataSet* d) { return !d->Eof(); }},
    {[](TDataSet* d) { d->Insert(); }, [](TDataSet* d) { return d->CanModify(); }},
    {[](TDataSet* d) { d->Delete(); }, [](TDataSet* d) { return d->CanModify() && !d->IsEmpty(); }},
    {[](TDataSet* d) { d->Edit(); }, [](TDataSet* d) { return d->CanModify() && !DataSetEditing(d); }},
    {[](TDataSet* d) { d->Post(); }, DataSetEditing},
    {[](TDataSet* d) { d->Cancel(); }, DataSetEditing},
    {[](TDataSet* d) { d->Refresh(); }, [](TDataSet*) { return true; }},
};
// Catches a missing or surplus rule, but not two rules in the wrong order.
static_assert(std::size(kDataSetCommands) == nbRefresh + 1, "one rule per command");

}  // namespace

bool DataSetCommandAllowed(TNavigateBtn Command, TDataSet* DataSet) {
  return DataSet && DataSet->Active() && kDataSetCommands[Command].Allowed(DataSet);
}

// Allowed is not consulted here; keeping commands from running out of turn is left to the enabled
// state of buttons and actions.
void RunDataSetCommand(TNavigateBtn Command, TDataSet* DataSet) {
  if (DataSet && DataSet->Active()) kDataSetCommands[Command].Run(DataSet);
}

void TDBNavigator::StartRepeat(TNavigateBtn Index) {
  FRepeating = static_cast<int>(Index);
  // The first repeat waits 400 ms, so a short click does not move twice.
  SetTimer(Handle(), 1, 400);
}

void TDBNavigator::StopRepeat() {
  // A negative FRepeating means no repeat is running, so extra calls, as from each MouseUp, leave
  // the timer alone.
  if (FRepeating < 0) return;
  FRepeating = -1;
  KillTimer(Handle(), 1);
}

void TDBNavigator::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
      // The base class takes in the new size first, as LayoutButtons reads the client width and
      // height.
      TCustomControl::Dispatch(M);
      LayoutButtons();
      return;
    case WM_TIMER:
      if (M.WParam == 1 && FRepeating >= 0) {
        TNavButton* b = FButtons[FRepeating];
        // Ends the repeat when the button is disabled, as Next is at the end of the data, or when
        // the mouse button is up though no MouseUp arrived.
        if (!b->Enabled() || !(GetKeyState(VK_LBUTTON) < 0)) {
          StopRepeat();
          return;
        }
        // Reusing timer id 1 replaces the 400 ms interval, so ticks come at about 400, 500 and 600
        // ms while the button is held.
        SetTimer(Handle(), 1, 100);
        BtnClick(static_cast<TNavigateBtn>(FRepeating));
        return;
      }
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(M);
}

void TDBNavigator::Paint() {
  HDC dc = Canvas()->Handle();
  // csOpaque declares that the control covers its whole area, so the background is filled even
  // where no button stands.
  Fill(dc, ClientRect(), ColorToRGB(Color()));
}

bool DBUseRightToLeftAlignment(const TControl* Control, const TField* Field) {
  if (!Control || !SysLocale().MiddleEast || Control->BiDiMode() != bdRightToLeft) return false;
  // With no field to judge by, the control's reading order decides alone; with one, a string field
  // gives true and an integer field false.
  if (!Field) return true;
  switch (Field->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftDate:
    case ftTime: case ftDateTime: case ftAutoInc: case ftLargeint: case ftTimeStamp: case ftFMTBcd:
      return false;  // figures and dates stand as they are read, whatever the reading order
    default:
      return true;
  }
}
