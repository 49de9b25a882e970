/*
 * Edits a private copy of the report's variables through a tree of categories and variables, a
 * memo for the selected variable's expression, and a data tree that supplies pieces of
 * expressions. Categories and variables share one flat list in which a category is an item whose
 * name begins with a space. Nodes are matched to items by name, so names have to stay unique. Memo
 * text is stored late: StoreExpression writes it to the variable named by FShownVariable when the
 * selection moves or before the list is used as a whole. FormHide assigns the copy to the report
 * on mrOk.
 */
#include "report/designer/dialogs/frxEditVar.h"

#include "core/ClassBuilder.h"
#include "core/IniFiles.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "core/Variant.h"
#include "gui/ComCtrls.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Memo.h"
#include "gui/Messages.h"
#include "gui/StdCtrls.h"
#include "gui/ToolBar.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/dialogs/frxEditStrings.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxFormUtils.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/model/frxVariables.h"

KELM_PUBLISH(TfrxVarEditorForm) {
  b.Method("FormCreate", &TfrxVarEditorForm::FormCreate);
  b.Method("FormShow", &TfrxVarEditorForm::FormShow);
  b.Method("FormHide", &TfrxVarEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxVarEditorForm::FormKeyDown);
  b.Method("NewCategoryBClick", &TfrxVarEditorForm::NewCategoryBClick);
  b.Method("NewVarBClick", &TfrxVarEditorForm::NewVarBClick);
  b.Method("EditBClick", &TfrxVarEditorForm::EditBClick);
  b.Method("DeleteBClick", &TfrxVarEditorForm::DeleteBClick);
  b.Method("EditListBClick", &TfrxVarEditorForm::EditListBClick);
  b.Method("LoadBClick", &TfrxVarEditorForm::LoadBClick);
  b.Method("SaveBClick", &TfrxVarEditorForm::SaveBClick);
  b.Method("OkBClick", &TfrxVarEditorForm::OkBClick);
  b.Method("CancelBClick", &TfrxVarEditorForm::CancelBClick);
  b.Method("VarTreeChange", &TfrxVarEditorForm::VarTreeChange);
  b.Method("VarTreeEditing", &TfrxVarEditorForm::VarTreeEditing);
  b.Method("VarTreeEdited", &TfrxVarEditorForm::VarTreeEdited);
  b.Method("VarTreeKeyDown", &TfrxVarEditorForm::VarTreeKeyDown);
  b.Method("ExprMemoDragOver", &TfrxVarEditorForm::ExprMemoDragOver);
  b.Method("ExprMemoDragDrop", &TfrxVarEditorForm::ExprMemoDragDrop);
}

namespace {

constexpr const char* kVarSection = "Form.TfrxVarEditorForm";
// The image index also serves as the node's kind: IsVariableNode goes by it, so the two values
// must differ.
enum : int { kImageFolder = 66, kImageVariable = 80 };

// The selected image is set as well, so a node keeps its picture while it is selected.
TTreeNode* AddVariableNode(TTreeView* Tree, TTreeNode* Parent, const String& Text, int Image) {
  TTreeNode* n = Tree->Items()->AddChild(Parent, Text);
  n->SetImageIndex(Image);
  n->SetSelectedIndex(Image);
  return n;
}

// Turns a node's text back into the item name: the node "Orders" stands for the item " Orders".
String CategoryItemName(const String& Category) { return " " + Category; }

}  // namespace

TfrxVarEditorForm::TfrxVarEditorForm(TComponent* AOwner) : inherited(AOwner) {}
TfrxVarEditorForm::~TfrxVarEditorForm() = default;

void TfrxVarEditorForm::FormCreate(TObject*) {
  MergeReportDialogsTexts();
  SetCaption(ResourceText(2900));
  const std::pair<TToolButton*, int> captions[] = {{NewCategoryB, 2901}, {NewVarB, 2902}, {EditB, 2903},
                                                   {DeleteB, 2904},      {EditListB, 2905}, {LoadB, 2906},
                                                   {SaveB, 2907},        {CancelB, 2},      {OkB, 1}};
  for (auto [button, key] : captions) button->SetCaption(ResourceText(key));
  ExprPanel->SetCaption(ResourceText(2908));
  OpenDialog1->SetFilter(ResourceText(2909));
  SaveDialog1->SetFilter(ResourceText(2910));
  ToolBar->SetImages(ReportResources()->ToolImages());
  VarTree->SetImages(ReportResources()->ToolImages());

  if (auto* designer = dynamic_cast<TfrxCustomDesigner*>(Owner())) FReport = designer->Report();
  FVariables = std::make_unique<TfrxVariables>();
  if (FReport) FVariables->Assign(FReport->Variables());

  // Only the tabs of this form are used, moved onto the dialog. The form stays the owner of the
  // trees inside them, which is what FromOwnTree tests.
  FDataTree = new TfrxDataTreeForm(this);
  FDataTree->SetReport(FReport);
  FDataTree->OnDblClick = TNotifyEvent(this, &TfrxVarEditorForm::DataTreeDblClick);
  FDataTree->Tabs->SetParent(this);
  FDataTree->Tabs->SetAlign(alRight);
  FDataTree->Tabs->SetWidth(400);
  Splitter2->SetLeft(FDataTree->Tabs->Left() - Splitter2->Width());  // the splitter stays left of the tabs
  FDataTree->HintPanel->SetHeight(60);
  FDataTree->FunctionNameL->SetHeight(17);
  FDataTree->RefreshTrees();
}

void TfrxVarEditorForm::FormShow(TObject*) {
  // Without a settings store the sizes from the layout and FormCreate stay in force.
  if (std::unique_ptr<TCustomIniFile> store = DialogSettingsStore(this)) {
    RestoreDialogLayout(store.get(), this);
    ExprMemo->SetHeight(store->ReadInteger(kVarSection, "Split1Pos", 76));
    FDataTree->Tabs->SetWidth(store->ReadInteger(kVarSection, "Split2Pos", 400));
  }
  BuildTree();
  if (VarTree->CanFocus()) VarTree->SetFocus();
}

void TfrxVarEditorForm::FormHide(TObject*) {
  if (std::unique_ptr<TCustomIniFile> store = DialogSettingsStore(this)) {
    SaveDialogLayout(store.get(), this);
    store->WriteInteger(kVarSection, "Split1Pos", ExprMemo->Height());
    store->WriteInteger(kVarSection, "Split2Pos", FDataTree->Tabs->Width());
  }
  // The window layout above is saved for every result; the variables go back only on OK.
  if (ModalResult() != mrOk || !FReport) return;
  // Ctrl+Enter can close the dialog from within the memo with no change of node, so the pending
  // expression has to be stored before the copy.
  SelectRoot();
  FReport->Variables()->Assign(FVariables.get());
}

TTreeNode* TfrxVarEditorForm::Root() const {
  return VarTree->Items()->Count() > 0 ? VarTree->Items()->Item(0) : nullptr;
}

bool TfrxVarEditorForm::IsVariableNode(const TTreeNode* Node) const {
  return Node && Node->ImageIndex() == kImageVariable;
}

void TfrxVarEditorForm::BuildTree() {
  // Clearing and filling the tree can raise change events; the flag makes VarTreeChange ignore
  // them until this method ends.
  TRestore<bool> updating(FUpdating, true);
  // Must come before the shown variable is forgotten, or an unsaved expression would be lost.
  StoreExpression();
  FShownVariable.clear();
  FShownText.clear();
  ExprMemo->Lines()->Clear();
  TStringList categories, names;
  FVariables->ListCategories(&categories);
  VarTree->Items()->Clear();
  TTreeNode* root = AddVariableNode(VarTree, nullptr, String(), kImageFolder);
  // Variables before the first category sit under the root, categories or not.
  FVariables->ListCategoryVariables(String(), &names);
  for (int i = 0; i < names.Count(); ++i)
    if (!names[i].empty()) AddVariableNode(VarTree, root, names[i], kImageVariable);
  for (int c = 0; c < categories.Count(); ++c) {
    TTreeNode* category = AddVariableNode(VarTree, root, categories[c], kImageFolder);
    FVariables->ListCategoryVariables(categories[c], &names);
    for (int i = 0; i < names.Count(); ++i) AddVariableNode(VarTree, category, names[i], kImageVariable);
  }
  UpdateRootText();
  VarTree->FullExpand();
  // Expanding may scroll the tree, so the root is brought back to the top.
  VarTree->SetTopItem(root);
}

void TfrxVarEditorForm::UpdateRootText() {
  // The caption depends on whether the root has children, so this is called after nodes are added
  // or deleted.
  if (TTreeNode* root = Root()) root->SetText(ReportResources()->TextOf(root->Count() > 0 ? "vaVar" : "vaNoVar"));
}

void TfrxVarEditorForm::StoreExpression() {
  // Equal texts mean the user changed nothing. The value is then left alone, so a number shown as
  // "5" stays a number and is not replaced by a string.
  if (FShownVariable.empty() || ExprMemo->Text() == FShownText) return;
  const int i = FVariables->FindIndex(FShownVariable);
  // A name that is no longer in the list gives a negative index, and the text is dropped.
  if (i >= 0) FVariables->ItemAt(i)->SetValue(ExprMemo->Text());
  FShownText = ExprMemo->Text();
}

void TfrxVarEditorForm::VarTreeChange(TObject*, TTreeNode* Node) {
  if (FUpdating) return;
  // Stored while FShownVariable still names the old variable; one line later the text would go to
  // the new one.
  StoreExpression();
  // The root and the categories have no expression, so the empty name tells StoreExpression that
  // the memo belongs to no variable.
  FShownVariable = IsVariableNode(Node) ? Node->Text() : String();
  FShownText = FShownVariable.empty() ? String() : VarToStr(FVariables->GetVariables(FShownVariable));
  ExprMemo->SetText(FShownText);
}

void TfrxVarEditorForm::SelectRoot() {
  // Stored directly, because selecting a root that is already selected need not raise a change
  // event.
  StoreExpression();
  if (TTreeNode* root = Root()) VarTree->SetSelected(root);
}

// Takes the lowest free number: with "New Variable1" and "New Variable3" in use the result is "New
// Variable2".
String TfrxVarEditorForm::FreeName(const String& Base) const {
  for (int n = 1;; ++n) {
    const String name = Base + std::to_string(n);
    if (FVariables->FindIndex(name) < 0) return name;
  }
}

void TfrxVarEditorForm::NewCategoryBClick(TObject*) {
  // The leading space makes the item a category; the node's text leaves it out, so " New
  // Category1" shows as "New Category1".
  const String name = FreeName(" New Category");
  FVariables->AppendItem()->SetName(name);
  AddVariableNode(VarTree, Root(), name.substr(1), kImageFolder);
  VarTree->FullExpand();
  UpdateRootText();
}

void TfrxVarEditorForm::NewVarBClick(TObject*) {
  TStringList categories;
  FVariables->ListCategories(&categories);
  // A new variable needs a category to go into, so without one nothing happens; InsertItem creates
  // the category instead.
  if (categories.Count() == 0) return;
  TTreeNode* root = Root();
  TTreeNode* category = VarTree->Selected();
  // A selected variable stands for its category, so the new one becomes its sibling. If it sits
  // right under the root, the last category is used.
  if (category && IsVariableNode(category)) category = category->Parent();
  if (!category || category == root) {
    // the last category's node is the root's last child
    category = root->Item(root->Count() - 1);
  }
  const String name = FreeName("New Variable");
  FVariables->AddToCategory(category->Text(), name, String());
  AddVariableNode(VarTree, category, name, kImageVariable);
  category->Expand(false);
}

void TfrxVarEditorForm::InsertItem() {
  TStringList categories;
  FVariables->ListCategories(&categories);
  // In a list without categories the first press of Insert makes a category and the next one a
  // variable in it.
  if (categories.Count() == 0) NewCategoryBClick(nullptr);
  else NewVarBClick(nullptr);
}

void TfrxVarEditorForm::EditBClick(TObject*) {
  TTreeNode* node = VarTree->Selected();
  if (node && node != Root()) node->EditText();
}

// The root's text is a caption from the resources and has no item behind it, so it cannot be
// renamed.
void TfrxVarEditorForm::VarTreeEditing(TObject*, TTreeNode* Node, bool& AllowEdit) { AllowEdit = Node != Root(); }

void TfrxVarEditorForm::VarTreeEdited(TObject*, TTreeNode* Node, String& S) {
  if (S == Node->Text() || FVariables->Count() == 0) return;
  const bool variable = IsVariableNode(Node);
  const String oldName = variable ? Node->Text() : CategoryItemName(Node->Text());
  const String newName = variable ? S : CategoryItemName(S);
  const int self = FVariables->FindIndex(oldName);
  // Compared with the other items only: a change of letter case alone is a rename.
  for (int i = 0; i < FVariables->Count(); ++i) {
    // Changing "total" to "Total" passes because the item itself is skipped, while another item
    // named "TOTAL" refuses it.
    if (i != self && AnsiSameText(FVariables->ItemAt(i)->Name(), newName)) {
      // S goes back to the old text, so the node keeps the name its item still has.
      S = Node->Text();
      ShowErrorBox(ReportResources()->TextOf("vaDupName"));
      return;
    }
  }
  if (self >= 0) FVariables->ItemAt(self)->SetName(newName);
  // The shown name follows the rename; otherwise StoreExpression would look for the old name and
  // drop the edits in the memo.
  if (variable && FShownVariable == oldName) FShownVariable = newName;
}

void TfrxVarEditorForm::DeleteBClick(TObject*) {
  TTreeNode* node = VarTree->Selected();
  if (!node || node == Root()) return;
  if (IsVariableNode(node)) {
    // Cleared first, because deleting the node can move the selection, and the memo text must not
    // be stored for a removed variable.
    if (AnsiSameText(FShownVariable, node->Text())) FShownVariable.clear();
    FVariables->RemoveVariable(node->Text());
  } else {
    // The node is deleted together with its children, so the variable in the memo may be one of
    // them.
    for (int i = 0; i < node->Count(); ++i)
      if (AnsiSameText(FShownVariable, node->Item(i)->Text())) FShownVariable.clear();
    FVariables->RemoveCategory(node->Text());
  }
  node->Delete();
  UpdateRootText();
}

void TfrxVarEditorForm::EditListBClick(TObject*) {
  // Values are carried over from FVariables below, so the text in the memo has to be there first.
  StoreExpression();
  TStringList lines;
  for (int i = 0; i < FVariables->Count(); ++i) {
    const String& name = FVariables->ItemAt(i)->Name();
    // The leading space is turned round for editing: the category " Orders" becomes "Orders" and
    // the variable "Total" becomes " Total", so variables appear indented below their categories.
    // The loop after the dialog turns it back.
    lines.Add(!name.empty() && name[0] == ' ' ? name.substr(1) : " " + name);
  }
  if (EditStrings(this, &lines)) {
    TfrxVariables edited;
    for (int i = 0; i < lines.Count(); ++i) {
      const String line = lines[i];
      // Blank lines make no items, and past this test line[0] is sure to exist.
      if (Trim(line).empty()) continue;
      const String name = line[0] == ' ' ? line.substr(1) : " " + line;
      // Values are found again by name: a moved line keeps its expression, while a renamed or new
      // one starts empty.
      const int old = FVariables->FindIndex(name);
      TfrxVariable* v = edited.AppendItem();
      v->SetName(name);
      v->SetValue(old >= 0 ? FVariables->ItemAt(old)->Value() : Variant(String()));
    }
    // Keeps BuildTree from storing the memo under a name that the edited list may no longer have.
    FShownVariable.clear();
    FVariables->Assign(&edited);
    BuildTree();
  }
  SelectRoot();
}

void TfrxVarEditorForm::LoadBClick(TObject*) {
  if (!OpenDialog1->Execute()) return;
  // Unsaved memo text is dropped on purpose; otherwise BuildTree would write it over a loaded
  // variable of the same name.
  FShownVariable.clear();
  FVariables->ReadFromFile(OpenDialog1->FileName());
  BuildTree();
}

void TfrxVarEditorForm::SaveBClick(TObject*) {
  // Puts the expression still in the memo into the list, so that the file gets it too.
  SelectRoot();
  if (SaveDialog1->Execute()) FVariables->WriteToFile(SaveDialog1->FileName());
}

void TfrxVarEditorForm::OkBClick(TObject*) { SetModalResult(mrOk); }
void TfrxVarEditorForm::CancelBClick(TObject*) { SetModalResult(mrCancel); }

void TfrxVarEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    SetModalResult(mrOk);
    Key = 0;
  } else if (Key == VK_ESCAPE && !VarTree->IsEditing()) {
    SetModalResult(mrCancel);
    Key = 0;
  }
  DialogHelpKey(this, Key);
}

void TfrxVarEditorForm::VarTreeKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // During a rename the keys belong to the name editor: Delete has to remove a letter there, not
  // the variable.
  if (VarTree->IsEditing()) return;
  switch (Key) {
    case VK_RETURN:
    case VK_F2: EditBClick(nullptr); break;
    case VK_DELETE: DeleteBClick(nullptr); break;
    case VK_INSERT: InsertItem(); break;
    // Returns without clearing Key, so the tree still handles its other keys, such as the arrows.
    default: return;
  }
  Key = 0;
}

// Replaces the memo's selection or, with nothing selected, inserts at the caret.
void TfrxVarEditorForm::DataTreeDblClick(TObject*) { ExprMemo->SetSelText(FDataTree->SelectedItemText()); }

bool TfrxVarEditorForm::FromOwnTree(const TObject* Source) const {
  auto* tree = dynamic_cast<const TTreeView*>(Source);
  // The owner is compared, not the parent, because the tabs with the trees were moved onto this
  // dialog.
  return tree && tree->Owner() == FDataTree;
}

void TfrxVarEditorForm::ExprMemoDragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
  // A dragged node that yields no text is refused, so the cursor already shows that a drop would
  // insert nothing.
  Accept = FromOwnTree(Source) && !FDataTree->SelectedItemText().empty();
}

void TfrxVarEditorForm::ExprMemoDragDrop(TObject*, TObject* Source, int, int) {
  if (FromOwnTree(Source)) ExprMemo->SetSelText(FDataTree->SelectedItemText());
}

bool EditReportVariables(TfrxCustomDesigner* Designer) {
  TfrxVarEditorForm form(Designer);
  form.InitForm();
  // FormHide has assigned the variables to the report by the time this returns true.
  return form.ShowModal() == mrOk;
}
