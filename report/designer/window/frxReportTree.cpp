#include "report/designer/window/frxReportTree.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "gui/Messages.h"
#include "gui/TreeView.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

#include <algorithm>
#include <typeinfo>

KELM_PUBLISH(TfrxReportTreeForm) {
  b.Method("FormCreate", &TfrxReportTreeForm::FormCreate);
  b.Method("FormShow", &TfrxReportTreeForm::FormShow);
  b.Method("TreeChange", &TfrxReportTreeForm::TreeChange);
  b.Method("TreeKeyDown", &TfrxReportTreeForm::TreeKeyDown);
}

namespace {
// Tool images 76 to 79 are the alignment buttons' pictures, so the tree's own kinds have
// pictures of their own; any other object shares the data tree's member picture.
enum : int { kImageObject = 75, kImageReport = 28, kImageReportPage = 29, kImageDialogPage = 30, kImageBand = 31 };
}

int TfrxReportTreeForm::ImageOf(const TfrxComponent* Object) {
  // The class line answers in constant time; a cast across the libraries compares type names
  // and cost more than the rest of a large report's tree.
  const TClass cls = Object->ClassType();
  if (cls->InheritsFrom(TfrxReport::StaticClass())) return kImageReport;
  if (cls->InheritsFrom(TfrxReportPage::StaticClass())) return kImageReportPage;
  if (cls->InheritsFrom(TfrxDialogPage::StaticClass())) return kImageDialogPage;
  if (cls->InheritsFrom(TfrxBand::StaticClass())) return kImageBand;
  return kImageObject;
}

void TfrxReportTreeForm::FormCreate(TObject*) {
  MergeReportDialogsTexts();
  SetCaption(ResourceText(2200));
  FDesigner = dynamic_cast<TfrxCustomDesigner*>(Owner());
  FReport = FDesigner ? FDesigner->Report() : nullptr;
  Tree->SetImages(ReportResources()->ToolImages());
}

void TfrxReportTreeForm::FormShow(TObject*) { RebuildTree(); }

void TfrxReportTreeForm::AddObject(TTreeNode* Parent, TfrxComponent* Object) {
  const int image = ImageOf(Object);
  const String text = image == kImageReport ? String("Report") : Object->Name();
  TTreeNode* node = Tree->Items()->AddChildObject(Parent, text, Object);
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
  FShown.push_back({Object, Object->Parent(), &typeid(*Object), Object->Name(), Object->ObjectCount()});
  FObjects.push_back(Object);
  FNodes.push_back(node);
  for (int i = 0; i < Object->ObjectCount(); ++i) AddObject(node, Object->Objects(i));
}

void TfrxReportTreeForm::RebuildTree() {
  TRestore<bool> selecting(FSelecting, true);  // filling moves the selection: no object is chosen
  Tree->Items()->BeginUpdate();
  Tree->Items()->Clear();
  FShown.clear();
  FObjects.clear();
  FNodes.clear();
  if (FReport) AddObject(nullptr, FReport);
  Tree->FullExpand();
  Tree->Items()->EndUpdate();
  SelectCurrent();
}

bool TfrxReportTreeForm::StillShown(const TfrxComponent* Object, std::size_t& At) const {
  if (At >= FShown.size()) return false;
  const TShown& shown = FShown[At++];
  if (shown.Object != Object || shown.Parent != Object->Parent() || shown.Class != &typeid(*Object) ||
      shown.Name != Object->Name())
    return false;
  const int count = Object->ObjectCount();
  for (int i = 0; i < count; ++i)
    if (!StillShown(Object->Objects(i), At)) return false;
  return true;
}

bool TfrxReportTreeForm::Rebind(TfrxComponent* Object, std::size_t& At, bool& Collapsed) {
  if (At >= FShown.size()) return false;
  const std::size_t i = At++;
  TShown& shown = FShown[i];
  const int count = Object->ObjectCount();
  if (shown.Count != count || shown.Class != &typeid(*Object) || shown.Name != Object->Name()) return false;
  shown.Object = Object;
  shown.Parent = Object->Parent();
  FObjects[i] = Object;
  FNodes[i]->SetData(Object);
  if (count > 0 && !FNodes[i]->Expanded()) Collapsed = true;
  for (int c = 0; c < count; ++c)
    if (!Rebind(Object->Objects(c), At, Collapsed)) return false;
  return true;
}

void TfrxReportTreeForm::UpdateTree() {
  std::size_t at = 0;
  const bool same = FReport ? StillShown(FReport, at) && at == FShown.size() : FShown.empty();
  if (same) {
    SelectCurrent();
    return;
  }
  // A report read again (opened, reverted, an undo) has new objects that the nodes show as they
  // are: texts and pictures come from the names and classes alone. Refilling thousands of nodes
  // costs far more than handing them the new objects; the tree is left as a rebuild leaves it:
  // expanded, the current object selected (or none). Objects are handed over while the shapes
  // agree; at the first that differs the tree is rebuilt, which lets go of every node.
  at = 0;
  bool collapsed = false;
  if (!FReport || !Rebind(FReport, at, collapsed) || at != FShown.size()) {
    RebuildTree();
    return;
  }
  TRestore<bool> selecting(FSelecting, true);
  if (collapsed) Tree->FullExpand();
  TfrxComponent* first = FDesigner && !FDesigner->SelectedObjects().empty()
                             ? dynamic_cast<TfrxComponent*>(FDesigner->SelectedObjects().front())
                             : nullptr;
  if (!first || std::find(FObjects.begin(), FObjects.end(), first) == FObjects.end()) Tree->SetSelected(nullptr);
  SelectCurrent();
}

void TfrxReportTreeForm::SelectCurrent() {
  if (!FDesigner || FDesigner->SelectedObjects().empty()) return;
  auto* first = dynamic_cast<TfrxComponent*>(FDesigner->SelectedObjects().front());
  auto it = std::find(FObjects.begin(), FObjects.end(), first);
  if (it == FObjects.end()) return;
  TTreeNode* node = FNodes[std::size_t(it - FObjects.begin())];
  TRestore<bool> selecting(FSelecting, true);
  Tree->SetSelected(node);
  Tree->SetTopItem(node);
}

void TfrxReportTreeForm::TreeChange(TObject*, TTreeNode* Node) {
  if (FSelecting || !FDesigner || !Node || !Node->Data()) return;
  FDesigner->SelectedObjects().assign(1, static_cast<TfrxComponent*>(Node->Data()));
  if (OnObjectChosen) OnObjectChosen(this);
}

void TfrxReportTreeForm::TreeKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_DELETE && Surface) Surface->Perform(WM_KEYDOWN, VK_DELETE, 0);
}

void TfrxReportTreeForm::SetTreeColor(TColor Color) {
  Tree->SetColor(Color);
  RebuildTree();
}

TfrxReportTreeForm* AttachReportTree(TfrxDesignerForm* Designer) {
  auto* tree = new TfrxReportTreeForm(Designer);
  tree->InitForm();
  tree->Surface = Designer->Workspace();
  tree->OnObjectChosen = TNotifyEvent::Lambda([Designer, tree](TObject*) { Designer->NotifySelectionChanged(tree); });
  Designer->ReportTree = tree;
  // A hidden tree is rebuilt when it shows.
  Designer->RefreshReportTree = [tree] {
    if (tree->Visible()) tree->UpdateTree();
  };
  return tree;
}
