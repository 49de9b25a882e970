// The drop-down editor: its settings, the open and close life of its popup, keys, mouse,
// focus and in-place use.
#include "editors/cxDropDownEdit.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "editors/cxEditButtons.h"
#include "editors/cxEditRepository.h"
#include "editors/cxEditStyles.h"
#include "editors/cxTextEditLookupData.h"
#include "gui/Pictures.h"
#include "gui/Window.h"
#include "gui/WinUser.h"

KELM_PUBLISH(TcxCustomDropDownEditProperties) {}
KELM_PUBLISH(TcxEditPopupControlLookAndFeel) {}
KELM_PUBLISH(TcxCustomDropDownInnerEdit) {}
KELM_PUBLISH(TcxCustomDropDownEdit) {}

// ================================================================ properties

TcxCustomDropDownEditProperties::TcxCustomDropDownEditProperties(TPersistent* AOwner)
    : TcxCustomMaskEditProperties(AOwner) {
  FImmediateDropDown = true;
  // The default layout is a single down-arrow button, whatever the base constructor added.
  Buttons()->Clear();
  Buttons()->Add()->SetKind(bkDown);
  ArrowButtonIndex = GetArrowButtonIndex();
  OpenDirection = podUpDown;
  OpenHorzAlign = ppStart;
  OpenVertAlign = ppEnd;
  FPopupAutoSize = true;
}

// Returns a factory; MakePopupForm calls it with the editor as the argument.
TcxPopupWindowClass TcxCustomDropDownEditProperties::GetPopupFormClass() {
  return [](TControl* O) { return new TcxCustomEditPopupWindow(O); };
}

TcxCustomEditViewDataClass TcxCustomDropDownEditProperties::GetViewDataClass() {
  return [](TcxCustomEditProperties* P, TcxCustomEditStyle* S, bool InPlace) -> TcxCustomEditViewData* {
    return new TcxCustomDropDownEditViewData(P, S, InPlace);
  };
}

TClass TcxCustomDropDownEditProperties::GetEditorClass() { return TcxCustomDropDownEdit::StaticClass(); }

// Keeps the arrow button's kind in step with its glyph: a non-empty glyph forces bkGlyph, and a
// bkGlyph button that lost its glyph falls back to bkDown. Other kinds without a glyph stay as
// they are.
void TcxCustomDropDownEditProperties::SyncArrowButton() {
  const int i = GetArrowButtonIndex();
  if (i >= Buttons()->Count()) return;
  TcxEditButton* b = Buttons()->Items(i);
  const bool glyph = b->HasGlyph() && !b->Glyph()->Empty();
  if (glyph) b->SetKind(bkGlyph);
  else if (b->Kind() == bkGlyph) b->SetKind(bkDown);
}

void TcxCustomDropDownEditProperties::SignalPropertiesChanged() {
  // Should changing the button's kind signal again, the nested call skips the sync, which ends the
  // recursion, but still reaches the base class.
  if (!FSyncingArrowButton) {
    TRestore<bool> guard(FSyncingArrowButton, true);
    SyncArrowButton();
  }
  TcxCustomMaskEditProperties::SignalPropertiesChanged();
}

void TcxCustomDropDownEditProperties::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomDropDownEditProperties*>(Source);
  if (!s) return TcxCustomMaskEditProperties::Assign(Source);
  // The setters below can signal one by one; the update bracket holds them together and is closed
  // even if a copy raises.
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomMaskEditProperties::Assign(Source);
  SetButtonGlyph(s->ButtonGlyph());
  FImmediateDropDown = s->FImmediateDropDown;
  FImmediatePopup = s->FImmediatePopup;
  SetHoldArrowPressed(s->FHoldArrowPressed);
  FPopupAutoSize = s->FPopupAutoSize;
  FPopupClientEdge = s->FPopupClientEdge;
  OpenDirection = s->OpenDirection;
  // Copied straight to the field because the minimum arrives two lines later: with an old minimum
  // of 100 here, SetPopupHeight would turn a source height of 60 into 100.
  FPopupHeight = s->FPopupHeight;
  OpenHorzAlign = s->OpenHorzAlign;
  FPopupMinHeight = s->FPopupMinHeight;
  FPopupMinWidth = s->FPopupMinWidth;
  FPopupSizeable = s->FPopupSizeable;
  FPopupSysPanelStyle = s->FPopupSysPanelStyle;
  OpenVertAlign = s->OpenVertAlign;
  FPopupWidth = s->FPopupWidth;
  FPostPopupValueOnTab = s->FPostPopupValueOnTab;
  OnCloseQuery = s->OnCloseQuery;
  OnCloseUp = s->OnCloseUp;
  OnPopupDone = s->OnPopupDone;
  OnInitPopup = s->OnInitPopup;
  OnPopup = s->OnPopup;
}

TBitmap* TcxCustomDropDownEditProperties::ButtonGlyph() const {
  const int i = ArrowButtonIndex;
  return i < Buttons()->Count() ? Buttons()->Items(i)->Glyph() : nullptr;
}

// A null or empty bitmap turns a glyph button back into a down arrow. Without an arrow button the
// call does nothing.
void TcxCustomDropDownEditProperties::SetButtonGlyph(TBitmap* Value) {
  const int i = ArrowButtonIndex;
  if (i >= Buttons()->Count()) return;
  TcxEditButton* b = Buttons()->Items(i);
  b->SetGlyph(Value);
  if (Value && !Value->Empty()) b->SetKind(bkGlyph);
  else if (b->Kind() == bkGlyph) b->SetKind(bkDown);
}

// Anything other than ppCenter and ppEnd reads as left; SetPopupAlignment is the inverse mapping.
TAlignment TcxCustomDropDownEditProperties::PopupAlignment() const {
  switch (OpenHorzAlign) {
    case ppCenter: return taCenter;
    case ppEnd: return taRightJustify;
    default: return taLeftJustify;
  }
}

void TcxCustomDropDownEditProperties::SetPopupAlignment(TAlignment Value) {
  if (Value == PopupAlignment()) return;
  OpenHorzAlign = Value == taLeftJustify ? ppStart : Value == taRightJustify ? ppEnd : ppCenter;
  SignalPropertiesChanged();
}

void TcxCustomDropDownEditProperties::SetHoldArrowPressed(bool V) {
  if (V == FHoldArrowPressed) return;
  FHoldArrowPressed = V;
  SignalPropertiesChanged();
}

void TcxCustomDropDownEditProperties::SetPopupClientEdge(bool V) {
  if (V == FPopupClientEdge) return;
  FPopupClientEdge = V;
  SignalPropertiesChanged();
}

void TcxCustomDropDownEditProperties::SetPopupSizeable(bool V) {
  if (V == FPopupSizeable) return;
  FPopupSizeable = V;
  SignalPropertiesChanged();
}

void TcxCustomDropDownEditProperties::SetPopupSysPanelStyle(bool V) {
  if (V == FPopupSysPanelStyle) return;
  FPopupSysPanelStyle = V;
  SignalPropertiesChanged();
}

// The size setters do not signal a change, unlike the flag setters above; ApplyPopupSettings reads
// the values at the next layout. With a minimum of 80, a height of 50 is stored as 80.
void TcxCustomDropDownEditProperties::SetPopupHeight(int V) {
  V = std::max(V, FPopupMinHeight);
  FPopupHeight = V;
}

void TcxCustomDropDownEditProperties::SetPopupMinHeight(int V) {
  FPopupMinHeight = std::max(V, 0);
  // Setting the height again lifts it to a raised minimum: height 90 with a new minimum of 120
  // becomes 120. Lowering the minimum leaves the height alone.
  SetPopupHeight(FPopupHeight);
}

void TcxCustomDropDownEditProperties::SetPopupMinWidth(int V) {
  FPopupMinWidth = std::max(V, 0);
  SetPopupWidth(FPopupWidth);
}

// Zero is let through the minimum, unlike in SetPopupHeight. With a minimum of 100, 40 becomes
// 100, 0 stays 0 and -5 becomes 0.
void TcxCustomDropDownEditProperties::SetPopupWidth(int V) {
  if (V < 0) V = 0;
  else if (V > 0 && V < FPopupMinWidth) V = FPopupMinWidth;
  FPopupWidth = V;
}

// ================================================================ popup look-and-feel

TcxEditPopupControlLookAndFeel::TcxEditPopupControlLookAndFeel(TcxCustomDropDownEdit* AEdit)
    : TcxLookAndFeel(nullptr), FEdit(AEdit) {}

// In place the kind comes from the style's own look and feel. Standing alone it follows the
// style's button style, and an editor without buttons or style counts as lfStandard.
TcxLookAndFeelKind TcxEditPopupControlLookAndFeel::GetEffectiveKind() {
  if (!FEdit) return lfStandard;
  TcxEditStyle* style = FEdit->ActiveEditStyle();
  if (FEdit->InPlace() && style) return style->LookAndFeel()->Kind();
  if (FEdit->ActiveProperties()->Buttons()->Count() == 0 || !style) return lfStandard;
  // Indexed directly by ButtonStyle, so the entries must keep that enum's order and a new style
  // needs an entry here.
  static const TcxLookAndFeelKind kByButton[] = {lfStandard, lfStandard, lfFlat, lfFlat, lfFlat, lfUltraFlat, lfOffice11};
  return kByButton[style->ButtonStyle()];
}

bool TcxEditPopupControlLookAndFeel::GetEffectiveNativeStyle() {
  return FEdit && FEdit->ViewInfo() && FEdit->ViewInfo()->UsesTheme;
}

// The kind and the native flag are computed from the editor, not stored, so the editor calls this
// whenever its appearance or style may have changed them.
void TcxEditPopupControlLookAndFeel::Refresh() {
  SaveState();
  NotifyIfChanged();
}

// ================================================================ inner edit

void TcxCustomDropDownInnerEdit::Dispatch(TMessage& M) {
  if (M.Msg == CM_HINTSHOW) {
    // A result of 1 suppresses the hint, which would otherwise appear over the open popup. The
    // base class is not asked.
    auto* e = dynamic_cast<TcxCustomDropDownEdit*>(Container());
    M.Result = e && e->IsPopupOpen() ? 1 : 0;
    return;
  }
  TcxCustomInnerTextEdit::Dispatch(M);
}

// ================================================================ editor

TcxCustomDropDownEdit::TcxCustomDropDownEdit(TComponent* AOwner) : TcxCustomDropDownEdit(AOwner, false) {}

// Virtual calls made inside a base constructor do not reach this class, so the base is told to
// defer and InitializeEdit runs here, once the object is a TcxCustomDropDownEdit.
TcxCustomDropDownEdit::TcxCustomDropDownEdit(TComponent* AOwner, bool AInPlace)
    : TcxCustomMaskEdit(AOwner, AInPlace, TDeferInitialize{}) {
  InitializeEdit();
}

// For descendants, which pass the tag on and have to run InitializeEdit from their own
// constructor.
TcxCustomDropDownEdit::TcxCustomDropDownEdit(TComponent* AOwner, bool AInPlace, TDeferInitialize D)
    : TcxCustomMaskEdit(AOwner, AInPlace, D) {}

TcxCustomDropDownEdit::~TcxCustomDropDownEdit() {
  // Must come first: dropping a queued open runs HandlePopupClosed, which still needs the popup
  // form.
  FlushPendingOpen();
  FPopupForm.reset();
  FPopupControlsFeel.reset();
}

TClass TcxCustomDropDownEdit::GetPropertiesClass() { return TcxCustomDropDownEditProperties::StaticClass(); }

TcxCustomInnerEditClass TcxCustomDropDownEdit::InnerEditClass() {
  return [](TcxCustomEdit* E) -> IcxCustomInnerEdit* { return (new TcxCustomDropDownInnerEdit(E))->Companion(); };
}

TcxCustomEditDataClass TcxCustomDropDownEdit::EditDataClass() {
  return [](TcxCustomEdit* E) -> TcxCustomEditData* { return new TcxCustomDropDownEditData(E); };
}

void TcxCustomDropDownEdit::InitializeEdit() {
  TcxCustomMaskEdit::InitializeEdit();
  // There is no popup form at design time, which is why many methods here test FPopupForm for
  // null. The base initialization goes first because the form is built from the properties.
  if (!ComponentState().Contains(csDesigning)) MakePopupForm();
  ChildStyleSync = true;
  FPopupControlsFeel = std::make_unique<TcxEditPopupControlLookAndFeel>(this);
  FPopupControlsFeel->SetOnChanged(TcxLookAndFeelChangedEvent(this, &TcxCustomDropDownEdit::FeelChanged));
}

void TcxCustomDropDownEdit::MakePopupForm() {
  FPopupForm.reset(DropDownProperties()->GetPopupFormClass()(this));
  FPopupForm->SetTakesFocus(DropDownProperties()->PopupTakesFocus());
  FPopupForm->SetTopmostWithOwner(!InPlace());
  FPopupForm->SetBiDiMode(BiDiMode());
  // The window reports its life back through these events, so a close that did not begin in
  // ClosePopup still reaches HandlePopupClosed.
  FPopupForm->OnCloseQuery = TCloseQueryEvent(this, &TcxCustomDropDownEdit::HandlePopupCloseQuery);
  FPopupForm->OnAfterCloseUp = TNotifyEvent(this, &TcxCustomDropDownEdit::HandlePopupClosed);
  FPopupForm->OnBeforeCloseUp = TNotifyEvent(this, &TcxCustomDropDownEdit::HandlePopupClosing);
  FPopupForm->OnAfterPopup = TNotifyEvent(this, &TcxCustomDropDownEdit::HandlePopupShown);
  FPopupForm->OnBeforePopup = TNotifyEvent(this, &TcxCustomDropDownEdit::HandlePopupShowing);
}

// Forgets a size the user gave the popup in place and returns to the size in the properties.
void TcxCustomDropDownEdit::ResetEditData() {
  if (TcxCustomDropDownEditData* d = DropDownEditData()) {
    d->SizeChanged = false;
    d->SavedWidth = DropDownProperties()->PopupWidth();
    d->SavedHeight = DropDownProperties()->PopupHeight();
  }
}

TcxCustomEditViewData* TcxCustomDropDownEdit::MakeViewData() {
  TcxCustomEditViewData* d = TcxCustomMaskEdit::MakeViewData();
  // A descendant's properties may supply another view data class, so the popup state is passed on
  // only if the cast succeeds.
  if (auto* v = dynamic_cast<TcxCustomDropDownEditViewData*>(d)) {
    v->PopupOpen = IsPopupOpen();
    v->HotWhileOpen = HotWhileOpen;
  }
  return d;
}

bool TcxCustomDropDownEdit::IsPopupOpen() { return FPopupForm && FPopupForm->IsOpen(); }

// Opening is a posted message, so for a while the popup is requested but not yet open. PM_NOREMOVE
// only looks and leaves the request in the queue.
bool TcxCustomDropDownEdit::OpenPending() {
  if (!FPopupForm || !FPopupForm->HandleAllocated()) return false;
  TMsg m;
  return PeekMessage(m, FPopupForm->Handle(), DM_OPENPOPUP, DM_OPENPOPUP, PM_NOREMOVE);
}

void TcxCustomDropDownEdit::SetPopupOpen(bool Open) {
  // Asking to close while an open is merely pending also returns here, since the popup is not open
  // yet; FlushPendingOpen is what withdraws a pending open.
  if (Open == IsPopupOpen()) return;
  if (!Open) return ClosePopup(pcrUnknown);
  // A second request before the first is handled would queue the message twice.
  if (OpenPending()) return;
  OpenPopup();
}

void TcxCustomDropDownEdit::FlushPendingOpen() {
  if (!FPopupForm || !FPopupForm->HandleAllocated()) return;
  // The dropped open had already been prepared, so the closed handler runs to balance PreparePopup
  // with FinishPopup.
  if (DiscardQueuedMessages(FPopupForm->Handle(), DM_OPENPOPUP, DM_OPENPOPUP, true)) HandlePopupClosed(FPopupForm.get());
}

// The editor's own handler runs first and the repository item's second, with CanClose as the first
// left it, so the second can overrule it.
void TcxCustomDropDownEdit::FireCloseQuery(bool& CanClose) {
  auto* own = static_cast<TcxCustomDropDownEditProperties*>(Properties());
  if (own->OnCloseQuery) own->OnCloseQuery(this, CanClose);
  if (RepositoryItem())
    if (auto* r = dynamic_cast<TcxCustomDropDownEditProperties*>(ActiveProperties()); r && r != own && r->OnCloseQuery)
      r->OnCloseQuery(this, CanClose);
}

namespace {
// Own properties first, then the repository item's.
void FireBoth(TcxCustomDropDownEdit* E, TNotifyEvent TcxCustomDropDownEditProperties::*Event) {
  auto* own = static_cast<TcxCustomDropDownEditProperties*>(E->Properties());
  if (own->*Event) (own->*Event)(E);
  if (!E->RepositoryItem()) return;
  auto* r = dynamic_cast<TcxCustomDropDownEditProperties*>(E->ActiveProperties());
  // The test against own keeps a handler from firing twice when the active properties are the
  // editor's own.
  if (r && r != own && r->*Event) (r->*Event)(E);
}
}  // namespace

// Gives the rectangle the popup is placed against, in the parent's coordinates. A hot zone from 0
// to 100 with a visible shadow, in an editor whose Left is 20, ends at 100 + 3 + 20 = 123.
TRect TcxCustomDropDownEdit::GetPopupOwnerRect() {
  TRect r;
  if (InPlace() && !IsRectEmpty(BoundsRect())) r = TRect{0, 0, Width(), Height()};
  else GetHotZone(r);
  if (ViewInfo() && ViewInfo()->ShadowVisible) r.Right += 3;
  OffsetRect(r, Left(), Top());
  return r;
}

// Remembers that the editor was hot while its popup was open; MouseDown reads it so that a click
// on the text does not reopen the popup.
void TcxCustomDropDownEdit::UpdateHotWhileOpen() {
  HotWhileOpen = IsPopupOpen() && ViewInfo() && ViewInfo()->Condition.Contains(ccHot);
}

bool TcxCustomDropDownEdit::ListLivesInPopup() {
  return TextProperties()->HasLookupData() && TextProperties()->PopupShowsLookupList() && LookupDataObject();
}

void TcxCustomDropDownEdit::PreparePopup() {
  if (!PopupPrepared) {
    // Set before the event, so a nested call does not fire OnInitPopup again. If a handler raises,
    // the scope guard clears it and the next open starts afresh.
    PopupPrepared = true;
    bool ok = false;
    TScopeExit reset([&] {
      if (!ok) PopupPrepared = false;
    });
    FireBoth(this, &TcxCustomDropDownEditProperties::OnInitPopup);
    ok = true;
  }
  // Runs on every call, even when the popup is already prepared, so the lookup gets the current
  // text.
  if (TextProperties()->HasLookupData() && LookupData()) LookupData()->HandleDroppedDown(Text());
}

void TcxCustomDropDownEdit::OpenPopup() {
  if (!FPopupForm || !HandleAllocated() || !Showing()) return;
  PreparePopup();
  // Asked only after PreparePopup, since OnInitPopup may be what supplies the content. With
  // nothing to show, FinishPopup undoes the preparation.
  if (!HasPopupContent()) return FinishPopup();
  LayoutPopup();
  FPopupForm->HandleNeeded();
  FPopupForm->FocusTarget = GetPopupFocusTarget();
  // The popup does not open until the queue delivers this message. IsPopupOpen stays false until
  // then and OpenPending reports true; the handle must exist for the post.
  PostMessage(FPopupForm->Handle(), DM_OPENPOPUP, 0, 0);
}

// The list control gets the focus only if it lives in the popup and the popup takes focus;
// otherwise the inner edit keeps it.
TWinControl* TcxCustomDropDownEdit::GetPopupFocusTarget() {
  if (ListLivesInPopup() && DropDownProperties()->PopupTakesFocus())
    if (auto* w = dynamic_cast<TWinControl*>(LookupData()->GetListControl())) return w;
  return InnerTextEditControl();
}

// Called both when the editor's window is created and at each layout, so the list has its parent
// before sizes are computed.
void TcxCustomDropDownEdit::AttachLookupToPopup() {
  if (!FPopupForm || ComponentState().Contains(csDesigning) || !ListLivesInPopup()) return;
  LookupData()->CreateListIn(FPopupForm.get());
}

void TcxCustomDropDownEdit::ApplyPopupSettings() {
  TcxCustomDropDownEditProperties* p = DropDownProperties();
  TcxCustomEditPopupWindow* w = FPopupForm.get();
  w->OpenDirection = p->OpenDirection;
  w->HorzPlacement = p->OpenHorzAlign;
  w->VertPlacement = p->OpenVertAlign;
  w->AutoFit = p->PopupAutoSize();
  w->MinHeight = p->PopupMinHeight();
  w->MinWidth = p->PopupMinWidth();
  w->SetClientEdgeOn(p->PopupClientEdge());
  w->SetResizable(p->PopupSizeable());
  w->SetPanelOn(p->PopupSysPanelStyle());
  TcxCustomDropDownEditData* d = DropDownEditData();
  // In place, a size chosen by the user is kept in the edit data, so the properties stay
  // unchanged; elsewhere the properties hold it. HandlePopupClosed saves by the same split.
  if (InPlace() && p->PopupSizeable() && d) {
    w->PreferredWidth = d->SavedWidth;
    w->PreferredHeight = d->SavedHeight;
  } else {
    w->PreferredWidth = p->PopupWidth();
    w->PreferredHeight = p->PopupHeight();
  }
  // The edit styles carry no close-button setting of their own: always on.
  w->SetCloseButtonOn(true);
  if (TcxCustomEditViewInfo* v = ViewInfo()) {
    w->SetBorderKind(v->PopupBorderStyle);
    w->SetNativeLook(v->UsesTheme);
    w->SetShadowOn(v->ShadowVisible);
  }
}

void TcxCustomDropDownEdit::PlacePopupContent(const TRect& ClientRect) {
  if (ListLivesInPopup()) LookupData()->PlaceList(ClientRect);
}

// The order matters: the list and settings determine the size, the size determines the position,
// the position is clamped to the work area before the bounds are set, and the region is cut from
// the final bounds. Also runs on an open popup when the properties change.
void TcxCustomDropDownEdit::LayoutPopup() {
  TcxCustomEditPopupWindow* w = FPopupForm.get();
  w->SetTakesFocus(DropDownProperties()->PopupTakesFocus());
  w->HandleNeeded();  // the region below needs the window
  AttachLookupToPopup();
  ApplyPopupSettings();
  w->FitSizeToChildren();
  TPoint p = w->ComputePosition();
  w->ClampToWorkArea(p);
  w->SetBounds(p.X, p.Y, w->Width(), w->Height());
  w->Relayout();
  w->ApplyWindowRegion();
  // The popup is a window of its own, so the form's translucency has to be copied for the two to
  // match.
  if (TCustomForm* form = GetParentForm(this)) {
    w->SetAlphaBlend(form->AlphaBlend());
    w->SetAlphaBlendValue(form->AlphaBlendValue());
    w->SetTransparentColor(form->TransparentColor());
    w->SetTransparentColorValue(form->TransparentColorValue());
  }
}

// Takes over the list's choice and posts it where the reason calls for that, then asks the window
// to close. The close query can refuse, so a caller that depends on the result has to test
// IsPopupOpen afterwards.
void TcxCustomDropDownEdit::ClosePopup(TcxPopupCloseReason Reason) {
  if (!IsPopupOpen()) return;
  {
    LockChangeEvents(true);
    TScopeExit unlock([this] { LockChangeEvents(false); });
    // Only these three reasons take the list's selection; pcrCancel and pcrUnknown leave the value
    // as it is.
    if (Reason == pcrTab || Reason == pcrToggle || Reason == pcrAccept) {
      if (TextProperties()->HasLookupData() && LookupDataObject()) {
        // Remembered so that a click is reported only if the active key really changed. Clicks are
        // locked while the selection is applied, and MarkChangedAndClick then reports the change
        // once.
        const int key0 = LookupDataObject()->ActiveKey();
        {
          LockClick(true);
          TScopeExit unlockClick([this] { LockClick(false); });
          LookupData()->ApplyListSelection();
        }
        if (ChangedSinceEnter() && LookupDataObject()->ActiveKey() != key0) MarkChangedAndClick();
      }
      // Either this post or the one in HandlePopupClosed applies, depending on PostsAfterClose, so
      // a value is not posted by both.
      if (!DropDownProperties()->PostsAfterClose() && ActiveProperties()->ImmediatePost() && PostAllowed())
        CommitEditValue(true);
    }
  }
  // Stored before the dismissal, because the close events raised by it read the reason in
  // NotifyCloseUp.
  LastCloseReason = Reason;
  FPopupForm->DismissPopup();
}

void TcxCustomDropDownEdit::HandlePopupCloseQuery(TObject*, bool& CanClose) { FireCloseQuery(CanClose); }

void TcxCustomDropDownEdit::FinishPopup() {
  // PreparePopup and this method pair up through the flag; a second call, as DestroyWnd may make,
  // does nothing.
  if (!PopupPrepared) return;
  PopupPrepared = false;
  if (TextProperties()->HasLookupData() && LookupData()) LookupData()->HandleCloseUp();
  FireBoth(this, &TcxCustomDropDownEditProperties::OnPopupDone);
}

void TcxCustomDropDownEdit::NotifyCloseUp() {
  FirePopupClosed(LastCloseReason);
  FireBoth(this, &TcxCustomDropDownEditProperties::OnCloseUp);
}

void TcxCustomDropDownEdit::HandlePopupClosed(TObject*) {
  TcxCustomDropDownEditProperties* p = DropDownProperties();
  // A press outside the popup closed it. If the cursor is over the editor, that same press is
  // about to reach MouseDown or ButtonPressed, and the flag keeps them from reopening the popup.
  // For an editor 120 wide at screen x = 200, 319 counts as inside and 320 does not.
  if (FPopupForm && FPopupForm->ExternalCloseUp && HandleAllocated()) {
    TPoint c;
    GetCursorPos(&c);
    const TPoint a = ClientToScreen(TPoint{0, 0});
    FClosedByPressOnEditor = PtInRect(TRect{a.X, a.Y, a.X + Width(), a.Y + Height()}, c);
  }
  // Only a size the user chose is saved; a size that came from automatic fitting must not
  // overwrite the settings.
  if (p->PopupSizeable() && PopupResizedByUser && FPopupForm) {
    if (InPlace() && DropDownEditData()) {
      DropDownEditData()->SizeChanged = true;
      DropDownEditData()->SavedWidth = FPopupForm->Width();
      DropDownEditData()->SavedHeight = FPopupForm->Height();
    } else {
      p->SetPopupWidth(FPopupForm->Width());
      p->SetPopupHeight(FPopupForm->Height());
    }
  }
  // Finishing comes before NotifyCloseUp, so OnPopupDone fires ahead of OnCloseUp.
  FinishPopup();
  if (TextProperties()->GetEditingStyle() == tesFixedList) UpdateViewAtCursor();
  NotifyCloseUp();
  {
    LockChangeEvents(true);
    TScopeExit unlock([this] { LockChangeEvents(false); });
    // The delayed counterpart of the post in ClosePopup; the value is verified first and a failed
    // check skips the commit.
    if (p->PostsAfterClose() && ActiveProperties()->ImmediatePost() && PostAllowed() && VerifyEditValue(true))
      CommitEditValue(false);
  }
  UpdateViewAtCursor();
}

void TcxCustomDropDownEdit::NotifyPopup() {
  // Cleared at each opening, so a close that bypasses ClosePopup reports pcrUnknown rather than
  // the previous reason.
  LastCloseReason = pcrUnknown;
  FireBoth(this, &TcxCustomDropDownEditProperties::OnPopup);
}

void TcxCustomDropDownEdit::HandlePopupShown(TObject*) {
  // The edit is painted whole below; invalidated first, the pieces its new look changes are
  // found already covered instead of being scheduled one by one.
  Invalidate();
  UpdateViewAtCursor();
  // The client rectangle used on the next line is valid only after this recalculation.
  FPopupForm->RecalcViewInfo();
  PlacePopupContent(FPopupForm->ViewInfo()->ClientRect);
  NotifyPopup();
  Invalidate();
  if (TextProperties()->HasLookupData() && LookupData() && CompletionShown() &&
      DropDownProperties()->ImmediateDropDown() && DropDownProperties()->PopupTakesFocus())
    LookupData()->TextChanged();
  // Cleared once opening is over, so only a later resize makes HandlePopupClosed save the size.
  PopupResizedByUser = false;
}

void TcxCustomDropDownEdit::SyncLookupWithText() {
  // Usually reached through the posted DM_SYNCLOOKUP, by which time the popup may be closed again.
  if (!IsPopupOpen() || !LookupDataObject()) return;
  const int key0 = LookupDataObject()->ActiveKey();
  {
    LockClick(true);
    TScopeExit unlock([this] { LockClick(false); });
    LookupData()->TextChanged();
  }
  if (LookupDataObject()->ActiveKey() != key0) MarkChangedAndClick();
  const TcxTextEditingStyle s = TextProperties()->GetEditingStyle();
  if (s == tesEdit) {
    String text = Text(), tail;
    // For "ab", completion can be shown only with the selection starting at 2, the end of the
    // text, and only if an item begins with "ab".
    SetCompletionShown(SelStart() == int(text.size()) && LookupData()->FindItemByPrefix(text, tail, false));
  } else if (s == tesFixedList) {
    SetCompletionShown(true);
  }
}

// ---------------------------------------------------------------- keys

void TcxCustomDropDownEdit::ProcessKeyDown(Word& Key, TShiftState Shift) {
  const bool alt = Shift.Contains(ssAlt);
  // Alt+Up, Alt+Down and plain F4 toggle the popup; Alt+F4 is left alone because the system uses
  // it to close the window.
  if (((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt)) {
    if (IsPopupOpen()) ClosePopup(pcrToggle);
    else SetPopupOpen(true);
    Key = 0;
    return;
  }
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && !alt && IsPopupOpen()) {
    PopupClosedByKey = true;
    // If editing is refused, Enter closes as a cancel, so the list's selection is not applied.
    if (Key == VK_RETURN) ClosePopup(RequestEditing() ? pcrAccept : pcrCancel);
    else ClosePopup(pcrCancel);
    // The key is swallowed only if the popup really closed. After a refused close it goes on to
    // the base class.
    if (!IsPopupOpen()) {
      if (Key == VK_ESCAPE) SetCaptureControl(nullptr);
      Key = 0;
      return;
    }
  }
  TcxCustomMaskEdit::ProcessKeyDown(Key, Shift);
}

void TcxCustomDropDownEdit::ProcessKeyPress(Char& Key) {
  TcxCustomDropDownEditProperties* p = DropDownProperties();
  if (Key >= 32 && p->ImmediateDropDown() && !IsPopupOpen()) {
    SetPopupOpen(true);
    if (p->PopupTakesFocus() && Key != 13 && HasPopupContent() && GetPopupFocusTarget() && FPopupForm->HandleAllocated()) {
      // Posted to the same window after DM_OPENPOPUP, so the character arrives once the popup has
      // been told to open. Clearing Key keeps the inner edit from receiving it as well.
      PostMessage(FPopupForm->Handle(), DM_FORWARDCHAR, Key, 0);
      Key = 0;
      return;
    }
  }
  TcxCustomMaskEdit::ProcessKeyPress(Key);
}

void TcxCustomDropDownEdit::ProcessTabKey(TShiftState Shift) {
  // Closing with pcrTab before the base handles the key applies the list's selection while the
  // editor still has the focus.
  if (DropDownProperties()->PostPopupValueOnTab() && IsPopupOpen()) ClosePopup(pcrTab);
  TcxCustomMaskEdit::ProcessTabKey(Shift);
}

bool TcxCustomDropDownEdit::IsDefaultButtonKey(Word Key, TShiftState Shift) {
  if (TcxCustomMaskEdit::IsDefaultButtonKey(Key, Shift)) return true;
  if (InPlace() && IsPopupOpen() && (Shift.Contains(ssAlt) || Shift.Contains(ssCtrl) || Key < 32 || Key > 255))
    return false;
  return false;
}

// ---------------------------------------------------------------- in place

void TcxCustomDropDownEdit::StartInPlaceEditing(TcxCustomEditData*& AEditData) {
  TcxCustomMaskEdit::StartInPlaceEditing(AEditData);
  auto* d = dynamic_cast<TcxCustomDropDownEditData*>(AEditData);
  // Carries an earlier resize over from the edit data; ValidateAndShow writes it back when editing
  // ends.
  PopupResized = d && d->SizeChanged && DropDownProperties()->PopupSizeable();
  if (DropDownProperties()->ImmediatePopup()) SetPopupOpen(true);
}

// False when typing opens a popup that takes the focus, as the character then belongs to the
// popup. Enter, 13, is still sent.
bool TcxCustomDropDownEdit::CanSendActivationChar(Char C) {
  TcxCustomDropDownEditProperties* p = DropDownProperties();
  return !(p->ImmediateDropDown() && p->PopupTakesFocus() && C != 13);
}

void TcxCustomDropDownEdit::StartInPlaceEditingByKey(Char Key, TcxCustomEditData*& AEditData) {
  TcxCustomMaskEdit::StartInPlaceEditingByKey(Key, AEditData);
  TcxCustomDropDownEditProperties* p = DropDownProperties();
  const bool accepted = CanSendActivationChar(Key);
  // With ImmediatePopup, opening is left to StartInPlaceEditing. The character the editor may not
  // take is then forwarded to the popup below.
  if (Key >= 32 && p->ImmediateDropDown() && !p->ImmediatePopup() && !accepted) SetPopupOpen(true);
  if (!accepted && HasPopupContent() && GetPopupFocusTarget() && FPopupForm && FPopupForm->HandleAllocated())
    PostMessage(FPopupForm->Handle(), DM_FORWARDCHAR, Key, 0);
}

void TcxCustomDropDownEdit::StartInPlaceEditingByMouse(TShiftState Shift, int X, int Y, TcxCustomEditData*& AEditData) {
  // Up for the whole activation, so the click that starts editing does not also open the popup
  // through MouseDown.
  TRestore<bool> activation(MouseActivation, true);
  TcxCustomMaskEdit::StartInPlaceEditingByMouse(Shift, X, Y, AEditData);
}

bool TcxCustomDropDownEdit::ValidateAndShow() {
  // Closed before validation, so the popup is out of the way when the value is checked. An open
  // still in the queue is withdrawn afterwards, or it would appear over an editor that is done.
  if (IsPopupOpen()) ClosePopup(pcrUnknown);
  if (TcxCustomDropDownEditData* d = DropDownEditData()) d->SizeChanged = PopupResized;
  const bool result = TcxCustomMaskEdit::ValidateAndShow();
  FlushPendingOpen();
  return result;
}

// ---------------------------------------------------------------- mouse

void TcxCustomDropDownEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The flag covers a single press and is cleared on leaving, after the base processing and the
  // test below have seen it.
  TScopeExit clear([this] { FClosedByPressOnEditor = false; });
  TcxCustomMaskEdit::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !ViewInfo()) return;
  if (PtInRect(ViewInfo()->ContentRect, TPoint{X, Y}) && DropDownProperties()->OpensOnTextClick() &&
      !IsPopupOpen() && !HotWhileOpen && !MouseActivation && !FClosedByPressOnEditor)
    SetPopupOpen(true);
}

void TcxCustomDropDownEdit::ButtonPressed(int Index) {
  TcxCustomMaskEdit::ButtonPressed(Index);
  // A press on the editor that just closed the popup does not open it again.
  if (FClosedByPressOnEditor) return;
  if (Index == DropDownProperties()->GetArrowButtonIndex()) SetPopupOpen(true);
}

bool TcxCustomDropDownEdit::UpdateAppearanceAt(TPoint P, TcxMouseButtonCode Button, TShiftState Shift, bool Recalculate) {
  const bool result = TcxCustomMaskEdit::UpdateAppearanceAt(P, Button, Shift, Recalculate);
  // With the left button down the old value is kept, so a press that closes the popup can still
  // see that the editor was hot while it was open.
  if (!Shift.Contains(ssLeft)) UpdateHotWhileOpen();
  if (FPopupControlsFeel) FPopupControlsFeel->Refresh();
  return result;
}

bool TcxCustomDropDownEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TcxCustomMaskEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!IsPopupOpen() || !CanBrowseLookupItems(true) || !LookupData() || LookupData()->HasNoItems()) return false;
  if (TWinControl* list = LookupData()->GetListControl()) {
    // WM_MOUSEWHEEL carries the delta in the high word. The cast to Word keeps a negative delta's
    // bits: -120 becomes 0xFF88, giving 0xFF880000.
    list->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<Word>(WheelDelta)) << 16, 0);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- focus and window life

void TcxCustomDropDownEdit::HandleFocusChange() {
  // Only a focus that left the editor closes: the inner edit taking it as the popup opens does not.
  if (!DropDownProperties()->PopupTakesFocus() && !IsFocusWithin()) ClosePopup(pcrUnknown);
  TcxCustomMaskEdit::HandleFocusChange();
}

void TcxCustomDropDownEdit::DoExit() {
  ClosePopup(pcrUnknown);
  TcxCustomMaskEdit::DoExit();
}

void TcxCustomDropDownEdit::DestroyWnd() {
  if (FPopupForm) {
    // All three steps are needed: closing ends an open popup, finishing undoes a preparation that
    // is still standing, and flushing removes an open not yet delivered. They precede the base
    // call, while the editor's window still exists.
    ClosePopup(pcrUnknown);
    FinishPopup();
    FlushPendingOpen();
  }
  TcxCustomMaskEdit::DestroyWnd();
}

void TcxCustomDropDownEdit::CreateWnd() {
  TcxCustomMaskEdit::CreateWnd();
  AttachLookupToPopup();
}

void TcxCustomDropDownEdit::StyleChanged(TObject* Sender) {
  if (FPopupControlsFeel && HandleAllocated()) FPopupControlsFeel->Refresh();
  TcxCustomMaskEdit::StyleChanged(Sender);
}

void TcxCustomDropDownEdit::ApplyPropertiesChange(TObject* Sender) {
  if (!DropDownProperties()->PopupSizeable()) PopupResized = false;
  // An open popup is laid out again at once, so new sizes and flags show without reopening it.
  if (IsPopupOpen()) LayoutPopup();
  TcxCustomMaskEdit::ApplyPropertiesChange(Sender);
}

void TcxCustomDropDownEdit::ClipboardPaste() {
  const String before = Text();
  TcxCustomMaskEdit::ClipboardPaste();
  // A paste that left the text unchanged opens nothing.
  if (Text() == before || !DropDownProperties()->ImmediateDropDown() || IsPopupOpen()) return;
  SetPopupOpen(true);
  // Opening is itself posted, so the lookup sync is queued behind it; called directly,
  // SyncLookupWithText would find the popup still closed and return.
  if (TextProperties()->HasLookupData() && HandleAllocated()) PostMessage(Handle(), DM_SYNCLOOKUP, 0, 0);
}

void TcxCustomDropDownEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case DM_SYNCLOOKUP: return SyncLookupWithText();
    case CM_HINTSHOW: M.Result = IsPopupOpen() ? 1 : 0; return;
    case CM_BIDIMODECHANGED:
      // The base class goes first, so that BiDiMode() already returns the new value when it is
      // passed to the popup.
      TcxCustomMaskEdit::Dispatch(M);
      if (FPopupForm) FPopupForm->SetBiDiMode(BiDiMode());
      return;
    default: TcxCustomMaskEdit::Dispatch(M);
  }
}
