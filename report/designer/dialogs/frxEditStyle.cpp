/*
 * Edits the report's styles on a private set, which FormShow fills from the report and FormHide
 * assigns back only for mrOk. Each tree node carries a raw pointer to an item of that set, and
 * Selected() turns the current node back into its item for the buttons and the preview. Code that
 * adds, deletes or reloads items must therefore call FillTree afterwards to rebuild the nodes.
 * Colour, font and frame changes alter the item in place and need no more than a repaint of the
 * preview.
 */
#include "report/designer/dialogs/frxEditStyle.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "gui/Canvas.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/GraphicsObjects.h"
#include "gui/Messages.h"
#include "gui/StdCtrls.h"
#include "gui/ToolBar.h"
#include "gui/TreeView.h"
#include "report/designer/base/frxDesgn.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/dialogs/frxEditFrame.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxFormUtils.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

#include <algorithm>

// The layout refers to its handlers by these strings, so a renamed or added handler has to be
// entered here too.
KELM_PUBLISH(TfrxStyleEditorForm) {
  b.Method("FormCreate", &TfrxStyleEditorForm::FormCreate);
  b.Method("FormShow", &TfrxStyleEditorForm::FormShow);
  b.Method("FormHide", &TfrxStyleEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxStyleEditorForm::FormKeyDown);
  b.Method("AddBClick", &TfrxStyleEditorForm::AddBClick);
  b.Method("DeleteBClick", &TfrxStyleEditorForm::DeleteBClick);
  b.Method("EditBClick", &TfrxStyleEditorForm::EditBClick);
  b.Method("LoadBClick", &TfrxStyleEditorForm::LoadBClick);
  b.Method("SaveBClick", &TfrxStyleEditorForm::SaveBClick);
  b.Method("OkBClick", &TfrxStyleEditorForm::OkBClick);
  b.Method("CancelBClick", &TfrxStyleEditorForm::CancelBClick);
  b.Method("BClick", &TfrxStyleEditorForm::BClick);
  b.Method("StylesTVChange", &TfrxStyleEditorForm::StylesTVChange);
  b.Method("StylesTVEdited", &TfrxStyleEditorForm::StylesTVEdited);
  b.Method("StylesTVKeyDown", &TfrxStyleEditorForm::StylesTVKeyDown);
  b.Method("PaintBoxPaint", &TfrxStyleEditorForm::PaintBoxPaint);
}

namespace {
// The tag given to the colour picker made at run time, so that its choice can come back through
// BClick beside the layout's own tags.
enum : int { kColorPick = 20 };
String StyleFilter() { return ReportResources()->TextOf("dsStyleFile") + " (*.fs3)|*.fs3"; }
}  // namespace

// Constructor and destructor are defined here because the header only forward-declares TfrxStyles,
// and the unique_ptr needs the complete type to destroy it.
TfrxStyleEditorForm::TfrxStyleEditorForm(TComponent* AOwner) : inherited(AOwner) {}
TfrxStyleEditorForm::~TfrxStyleEditorForm() = default;

void TfrxStyleEditorForm::FormCreate(TObject*) {
  MergeReportDialogsTexts();
  SetCaption(ResourceText(5100));
  ColorB->SetCaption(ResourceText(5101));
  FontB->SetCaption(ResourceText(5102));
  FrameB->SetCaption(ResourceText(5103));
  const std::pair<TToolButton*, int> hints[] = {{AddB, 5104},  {DeleteB, 5105}, {EditB, 5106}, {LoadB, 5107},
                                                {SaveB, 5108}, {CancelB, 2},    {OkB, 1}};
  for (auto [button, key] : hints) {
    button->SetHint(ResourceText(key));
    button->SetShowHint(true);
  }
  ToolBar->SetImages(ReportResources()->ToolImages());
  // With an owner that is no designer FReport stays null; FormShow and FormHide then skip their
  // copying and the dialog works on a set of its own.
  if (auto* designer = dynamic_cast<TfrxCustomDesigner*>(Owner())) FReport = designer->Report();
  FStyles = std::make_unique<TfrxStyles>(nullptr);
}

void TfrxStyleEditorForm::FormShow(TObject*) {
  if (FReport) FStyles->Assign(FReport->Styles());
  FillTree(0);
}

void TfrxStyleEditorForm::FormHide(TObject*) {
  // The private set dies with the form, so the report takes over its content here, while the form
  // still exists.
  if (ModalResult() == mrOk && FReport) FReport->Styles()->Assign(FStyles.get());
}

TfrxStyleItem* TfrxStyleEditorForm::Selected() const {
  TTreeNode* node = StylesTV->Selected();
  // The cast holds because FillTree is the place where nodes are made, and it stores a style item
  // in each of them.
  return node ? static_cast<TfrxStyleItem*>(node->Data()) : nullptr;
}

void TfrxStyleEditorForm::FillTree(int Index) {
  StylesTV->Items()->Clear();
  for (int i = 0; i < FStyles->Count(); ++i) {
    TfrxStyleItem* item = FStyles->ItemAt(i);
    StylesTV->Items()->AddObject(nullptr, item->Name(), item);
  }
  const int count = StylesTV->Items()->Count();
  // Deleting the last of 3 styles asks for index 2 with 2 nodes left, and the clamp gives 1. An
  // empty tree is left out because the upper bound would be -1, below the lower one, which
  // std::clamp does not allow.
  if (count > 0) StylesTV->SetSelected(StylesTV->Items()->Item(std::clamp(Index, 0, count - 1)));
  // Called directly so that the buttons are also disabled when the tree is empty and no node gets
  // selected.
  UpdateControls();
}

void TfrxStyleEditorForm::UpdateControls() {
  const bool any = Selected() != nullptr;
  ColorB->SetEnabled(any);
  FontB->SetEnabled(any);
  FrameB->SetEnabled(any);
  PaintBox->Repaint();
}

void TfrxStyleEditorForm::StylesTVChange(TObject*, TTreeNode*) { UpdateControls(); }

void TfrxStyleEditorForm::PaintBoxPaint(TObject*) {
  TCanvas* canvas = PaintBox->Canvas();
  canvas->Pen()->SetColor(TColor(8421504));
  canvas->Brush()->SetColor(clWindow);
  canvas->Rectangle(0, 0, PaintBox->Width(), PaintBox->Height());
  TfrxStyleItem* style = Selected();
  if (!style) return;
  // The sample is a temporary memo object that takes over the style's look, so it is drawn by the
  // same class that draws memos.
  TfrxMemoView sample(nullptr);
  sample.SetColor(style->Color());
  sample.SetFont(style->Font());
  sample.Frame()->Assign(style->Frame());
  sample.SetText(ReportResources()->TextOf("dsStyleSample"));
  sample.SetGapX(20);
  sample.SetGapY(10);
  // The sample takes its measured size before it is centred: in a box 200 wide, a sample 120 wide
  // gets a left of 40. One wider than the box gets a negative left and overhangs both sides
  // equally.
  sample.SetWidth(sample.CalcWidth());
  sample.SetHeight(sample.CalcHeight());
  sample.SetLeft((PaintBox->Width() - sample.Width()) / 2);
  sample.SetTop((PaintBox->Height() - sample.Height()) / 2);
  sample.DrawOnCanvas(canvas, 1, 1, 0, 0);
}

void TfrxStyleEditorForm::BClick(TObject* Sender) {
  TfrxStyleItem* style = Selected();
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (!style || !component) return;
  switch (component->Tag()) {
    case 2: {
      // The picker has to outlive this call. Its choice arrives later as a second BClick with the
      // picker as Sender, and the selected style is looked up anew then.
      auto* picker = new TfrxColorSelector(ColorB);
      picker->SetTag(kColorPick);
      picker->OnSelect = TNotifyEvent(this, &TfrxStyleEditorForm::BClick);
      break;
    }
    // The cast relies on the tag alone, so no other control wired to BClick may carry this value.
    case kColorPick: style->SetColor(static_cast<TfrxColorSelector*>(Sender)->SelectedColor()); break;
    case 3: {
      TFontDialog dialog(nullptr);
      dialog.SetFont(style->Font());
      // Makes the font dialog refuse a font name that is not installed.
      dialog.SetOptions(dialog.Options() + fdForceFontExist);
      if (dialog.Execute()) style->SetFont(dialog.Font());
      break;
    }
    case 4: {
      // The frame dialog works on a copy, so cancelling it leaves the style's frame as it was.
      TfrxFrame frame;
      frame.Assign(style->Frame());
      if (EditFrame(Owner(), &frame)) style->SetFrame(&frame);
      break;
    }
    default: break;
  }
  PaintBox->Repaint();
}

void TfrxStyleEditorForm::AddBClick(TObject*) {
  // The new item goes to the end, so Count() - 1 is its index: with 3 styles before, it is 3.
  // FillTree selects that node, and the name editor then opens on it.
  FStyles->AppendItem()->AssignNumberedName();
  FillTree(FStyles->Count() - 1);
  if (TTreeNode* node = StylesTV->Selected()) node->EditText();
}

void TfrxStyleEditorForm::EditBClick(TObject*) {
  if (TTreeNode* node = StylesTV->Selected()) node->EditText();
}

// S is the typed name on entry and, being a reference, decides on return what the node will show.
void TfrxStyleEditorForm::StylesTVEdited(TObject*, TTreeNode* Node, String& S) {
  auto* style = static_cast<TfrxStyleItem*>(Node->Data());
  if (!style || S == style->Name()) return;
  try {
    style->SetName(S);
  } catch (const Exception& E) {
    S = style->Name();  // the node keeps the name the style kept
    ShowErrorBox(E.Message());
  }
}

void TfrxStyleEditorForm::StylesTVKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_F2 && !StylesTV->IsEditing()) EditBClick(nullptr);
}

void TfrxStyleEditorForm::DeleteBClick(TObject*) {
  TTreeNode* node = StylesTV->Selected();
  if (!node) return;
  // Taken before the rebuild discards the node; the selection then lands on the style that moves
  // up into the gap.
  const int index = node->AbsoluteIndex();
  // FillTree counts the set right after this, so the code relies on the item's destructor taking
  // it out of FStyles. The node's pointer is dead until that rebuild.
  delete static_cast<TfrxStyleItem*>(node->Data());
  FillTree(index);
}

void TfrxStyleEditorForm::LoadBClick(TObject*) {
  OpenDialog->SetFilter(StyleFilter());
  if (TfrxDesigner* component = TfrxDesigner::Current()) OpenDialog->SetInitialDir(component->OpenDir());
  if (!OpenDialog->Execute()) return;
  // Only the private set is read into, so Cancel still drops the loaded styles.
  FStyles->ReadFromFile(OpenDialog->FileName());
  FillTree(0);
}

void TfrxStyleEditorForm::SaveBClick(TObject*) {
  SaveDialog->SetFilter(StyleFilter());
  if (TfrxDesigner* component = TfrxDesigner::Current()) SaveDialog->SetInitialDir(component->SaveDir());
  // The extension is forced: both "house" and "house.txt" are saved as "house.fs3".
  if (SaveDialog->Execute()) FStyles->WriteToFile(ChangeFileExt(SaveDialog->FileName(), ".fs3"));
}

void TfrxStyleEditorForm::OkBClick(TObject*) { SetModalResult(mrOk); }
void TfrxStyleEditorForm::CancelBClick(TObject*) { SetModalResult(mrCancel); }

void TfrxStyleEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

bool EditReportStyles(TfrxCustomDesigner* Designer) {
  TfrxStyleEditorForm form(Designer);
  form.InitForm();
  return form.ShowModal() == mrOk;
}
