/*
 * Edits a frame of its own through tool buttons, width boxes and pop-up pickers. BClick is the
 * common click handler: it switches on the sender's tag, changes FFrame and then sets the controls
 * again from it through UpdateControls. The colour and line pickers are made there and report
 * their choice to the same handler under tags of their own. OkBClick reads both width boxes once
 * more before it closes the dialog, and EditFrame copies the frame in beforehand and out after OK.
 */
#include "report/designer/dialogs/frxEditFrame.h"

#include "core/ClassBuilder.h"
#include "core/FloatFormat.h"
#include "gui/ComboBox.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/common/frxRes.h"
#include "report/model/frxStyles.h"
#include "report/common/frxUtils.h"

KELM_PUBLISH(TfrxFrameEditorForm) {
  b.Method("FormCreate", &TfrxFrameEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxFrameEditorForm::FormKeyDown);
  b.Method("FormShow", &TfrxFrameEditorForm::FormShow);
  b.Method("BClick", &TfrxFrameEditorForm::BClick);
  b.Method("OkBClick", &TfrxFrameEditorForm::OkBClick);
}

namespace {

// Each picker tag is ten times the tag of the button that opens it (7 gives 70, 8 gives 80, 11
// gives 110), which keeps them clear of the button tags 1 to 12.
constexpr int kFrameColorPick = 70, kLineStylePick = 80, kShadowColorPick = 110;

// The sides of tool buttons 1 to 4.
constexpr TfrxFrameType kSideOfTag[] = {ftTop, ftBottom, ftLeft, ftRight};

}  // namespace

TfrxFrameEditorForm::TfrxFrameEditorForm(TComponent* AOwner) : inherited(AOwner) {}
// TfrxFrame is a complete type here, as the unique_ptr needs in order to delete it; the header
// only forward-declares it.
TfrxFrameEditorForm::~TfrxFrameEditorForm() = default;

void TfrxFrameEditorForm::FormCreate(TObject*) {
  // Frame() is null until this has run, which is why EditFrame assigns into it only after
  // InitForm.
  FFrame = std::make_unique<TfrxFrame>();
  SetCaption(ResourceText(5200));
  FrameL->SetCaption(ResourceText(5201));
  LineL->SetCaption(ResourceText(5202));
  ShadowL->SetCaption(ResourceText(5203));
  // The order is that of the hint texts: FrameTopB takes 5204 and ShadowWidthCB, at index 11,
  // takes 5215. Moving an entry gives the buttons each other's hints.
  TControl* hinted[] = {FrameTopB, FrameBottomB, FrameLeftB,  FrameRightB, FrameAllB,   FrameNoB,
                        FrameColorB, FrameStyleB, FrameWidthCB, ShadowB,   ShadowColorB, ShadowWidthCB};
  for (int i = 0; i < 12; ++i) {
    hinted[i]->SetHint(ResourceText(5204 + i));
    hinted[i]->SetShowHint(true);
  }
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  FrameTB->SetImages(ReportResources()->ToolImages());
  LineTB->SetImages(ReportResources()->ToolImages());
  ShadowTB->SetImages(ReportResources()->ToolImages());
}

// The opener assigns the frame after the dialog is made: the controls take it as it shows.
void TfrxFrameEditorForm::FormShow(TObject*) { UpdateControls(); }

void TfrxFrameEditorForm::UpdateControls() {
  TToolButton* sides[] = {FrameTopB, FrameBottomB, FrameLeftB, FrameRightB};
  // The buttons stand in the order of kSideOfTag, so index i is the button with tag i + 1.
  for (int i = 0; i < 4; ++i) sides[i]->SetDown(FFrame->Typ().Contains(kSideOfTag[i]));
  ShadowB->SetDown(FFrame->DropShadow());
  FrameWidthCB->SetText(FloatToStr(FFrame->Width()));
  ShadowWidthCB->SetText(FloatToStr(FFrame->ShadowWidth()));
}

void TfrxFrameEditorForm::BClick(TObject* Sender) {
  auto* component = dynamic_cast<TComponent*>(Sender);
  // A null sender, or one that is no component, has no tag to act on.
  if (!component) return;
  const int tag = static_cast<int>(component->Tag());
  TfrxFrameTypes typ = FFrame->Typ();
  switch (tag) {
    case 1: case 2: case 3: case 4: {
      // Tag 3, for example, picks kSideOfTag[2], the left side. The button's Down state decides
      // whether the side is added or removed, and the other sides stay as they are.
      TfrxFrameType side = kSideOfTag[tag - 1];
      if (static_cast<TToolButton*>(Sender)->Down()) typ.Include(side);
      else typ.Exclude(side);
      FFrame->SetTyp(typ);
      break;
    }
    case 5: FFrame->SetTyp({ftLeft, ftRight, ftTop, ftBottom}); break;
    case 6: FFrame->SetTyp({}); break;
    case 7: case 11: {
      // The frame does not change yet: the choice arrives as a later BClick call with the picker
      // as Sender, and the tag set below tells a frame colour from a shadow colour.
      auto* picker = new TfrxColorSelector(static_cast<TControl*>(Sender));
      picker->SetTag(tag == 7 ? kFrameColorPick : kShadowColorPick);
      picker->OnSelect = TNotifyEvent(this, &TfrxFrameEditorForm::BClick);
      break;
    }
    case 8: {
      auto* picker = new TfrxLineSelector(static_cast<TControl*>(Sender));
      picker->SetTag(kLineStylePick);
      picker->OnSelect = TNotifyEvent(this, &TfrxFrameEditorForm::BClick);
      break;
    }
    // A text that is no number throws before SetWidth runs, so the frame keeps its width and
    // UpdateControls is skipped, leaving the typed text in the box.
    case 9: FFrame->SetWidth(StrToFloatAnySep(FrameWidthCB->Text())); break;
    case 10: FFrame->SetDropShadow(ShadowB->Down()); break;
    case 12: FFrame->SetShadowWidth(StrToFloatAnySep(ShadowWidthCB->Text())); break;
    // The cast trusts the tag alone, so tags 70 and 110 must be given to colour selectors only.
    case kFrameColorPick: FFrame->SetColor(static_cast<TfrxColorSelector*>(Sender)->SelectedColor()); break;
    case kShadowColorPick: FFrame->SetShadowColor(static_cast<TfrxColorSelector*>(Sender)->SelectedColor()); break;
    case kLineStylePick:
      // The picker's style number is cast straight to the enum, so its numbering has to follow
      // TfrxFrameStyle.
      FFrame->SetStyle(static_cast<TfrxFrameStyle>(static_cast<TfrxLineSelector*>(Sender)->SelectedStyle()));
      break;
    default: break;
  }
  UpdateControls();
}

void TfrxFrameEditorForm::OkBClick(TObject*) {
  // Both boxes are read before anything is written, so a bad one leaves the frame as it was.
  Extended width = 0, shadowWidth = 0;
  // Remembers which box is being read. With "2" in the frame box and "x" in the shadow box, the
  // exception comes while this points at ShadowWidthCB, so that box takes the focus.
  TComboBox* reading = FrameWidthCB;
  try {
    width = StrToFloatAnySep(FrameWidthCB->Text());
    reading = ShadowWidthCB;
    shadowWidth = StrToFloatAnySep(ShadowWidthCB->Text());
  } catch (const EConvertError&) {
    if (reading->CanFocus()) reading->SetFocus();
    // Rethrowing skips SetModalResult, which is what keeps the dialog open.
    throw;
  }
  FFrame->SetWidth(width);
  FFrame->SetShadowWidth(shadowWidth);
  SetModalResult(mrOk);
}

bool EditFrame(TComponent* Owner, TfrxFrame* Frame) {
  TfrxFrameEditorForm form(Owner);
  form.InitForm();
  form.Frame()->Assign(Frame);
  if (form.ShowModal() != mrOk) return false;
  Frame->Assign(form.Frame());
  return true;
}

void TfrxFrameEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }
