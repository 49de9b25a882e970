/*
 * Builds the trees of names a report can refer to and turns the selected node into text ready to
 * insert. RefreshTrees rebuilds the data and variables trees from the report, while the functions
 * and classes trees are filled when their tabs are first shown, from one shared XML dictionary.
 * Node data links the trees to their sources: a data set for data nodes, a dictionary item for
 * functions and unopened classes. SelectedItemText, the hint labels and the class expansion all
 * rely on those links, and on null data for plain folders.
 */
#include "report/designer/dialogs/frxDataTree.h"

#include "core/ClassBuilder.h"
#include "core/StringList.h"
#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"
#include "gui/TreeView.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/common/frxRes.h"
#include "report/model/frxVariables.h"
#include "script/fs_iscript.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"

#include <algorithm>
#include <cctype>
#include "core/Resources.h"
#include "report/model/frxReport.h"

KELM_PUBLISH(TfrxDataTreeForm) {}

namespace {

// Indexes into the tool image list that the constructor gives to each tree; they must follow any
// change in the order of that list.
enum : int { kImageDataSet = 53, kImageField = 54, kImageFolder = 66, kImageMember = 75, kImageVariable = 80 };

// Listed without angle brackets, which SelectedItemText adds: Page# becomes <Page#>.
const char* const kSystemVariables[] = {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#"};

String Res(const char* Key) { return ReportResources()->TextOf(Key); }

bool IsHidden(const String& S) {
  String lower = S;
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII text.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "hidden";
}

// Nodes with children are drawn bold.
void BoldParents(TTreeView* Tree) {
  for (int i = 0; i < Tree->Items()->Count(); ++i) {
    TTreeNode* n = Tree->Items()->Item(i);
    n->SetBold(n->Count() > 0);
  }
}

TTreeNode* AddNode(TTreeView* Tree, TTreeNode* Parent, const String& Caption, void* Data, int Image) {
  TTreeNode* n = Tree->Items()->AddChildObject(Parent, Caption, Data);
  n->SetImageIndex(Image);
  // The selected image is set to the same index, so a node keeps its icon when it is selected.
  n->SetSelectedIndex(Image);
  return n;
}

}  // namespace

const char* DataTreeResourceBlock() {
  // The text is static so that the returned pointer stays valid after the call.
  static const String text = LoadResourceString("texts/designer-data-tree.txt");
  return text.c_str();
}

void MergeDataTreeTexts() {
  // The initializer of a static local runs once, so repeated calls, one from each form's
  // constructor, merge the texts a single time.
  static const bool merged = (ReportResources()->MergeLines(DataTreeResourceBlock()), true);
  (void)merged;
}

String& TfrxDataTreeForm::RememberedCollapsed() {
  static String remembered;
  return remembered;
}

TfrxDataTreeForm::TfrxDataTreeForm(TComponent* AOwner) : TForm(AOwner), FDictionary(std::make_unique<TfsXMLDocument>()) {
  MergeDataTreeTexts();
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetClientWidth(190);
  SetClientHeight(341);
  SetCaption(ResourceText(2100));

  Tabs = new TPageControl(this);
  Tabs->SetParent(this);
  Tabs->SetAlign(alClient);
  Tabs->SetMultiLine(true);
  auto sheet = [&](int Key) {
    auto* s = new TTabSheet(this);
    s->SetPageControl(Tabs);
    s->SetCaption(ResourceText(Key));
    return s;
  };
  DataTS = sheet(2101);
  VariablesTS = sheet(2102);
  FunctionsTS = sheet(2103);
  ClassesTS = sheet(2106);
  auto tree = [&](TTabSheet* Sheet) {
    auto* t = new TTreeView(this);
    t->SetParent(Sheet);
    t->SetAlign(alClient);
    t->SetReadOnly(true);
    t->SetShowRoot(false);
    t->SetIndent(19);
    // Drags start once the mouse moves with the button down, after the press has selected
    // the item the drag carries (an automatic drag would take the press before the tree).
    t->OnMouseDown = TMouseEvent::Lambda([t](TObject*, TMouseButton Button, TShiftState Shift, int, int) {
      // The second press of a double click carries ssDouble and starts no drag, leaving the
      // gesture to OnDblClick.
      if (Button == mbLeft && !Shift.Contains(ssDouble)) t->BeginDrag(false);
    });
    t->SetImages(ReportResources()->ToolImages());
    t->OnDblClick = TNotifyEvent(this, &TfrxDataTreeForm::TreeDblClick);
    return t;
  };
  DataTree = tree(DataTS);
  VariablesTree = tree(VariablesTS);
  FunctionsTree = tree(FunctionsTS);
  ClassesTree = tree(ClassesTS);

  CBPanel = new TPanel(this);
  CBPanel->SetParent(DataTS);
  CBPanel->SetAlign(alBottom);
  CBPanel->SetHeight(44);
  CBPanel->SetBevelOuter(bvNone);
  CBPanel->SetVisible(false);
  InsFieldCB = new TCheckBox(this);
  InsFieldCB->SetParent(CBPanel);
  InsFieldCB->SetBounds(4, 4, 180, 17);
  InsFieldCB->SetCaption(ResourceText(2104));
  InsFieldCB->SetChecked(true);
  InsCaptionCB = new TCheckBox(this);
  InsCaptionCB->SetParent(CBPanel);
  InsCaptionCB->SetBounds(4, 24, 180, 17);
  InsCaptionCB->SetCaption(ResourceText(2105));

  auto* splitter = new TSplitter(this);
  HintPanel = new TPanel(this);
  HintPanel->SetParent(FunctionsTS);
  HintPanel->SetAlign(alBottom);
  HintPanel->SetHeight(95);
  HintPanel->SetBevelOuter(bvLowered);
  splitter->SetParent(FunctionsTS);
  splitter->SetAlign(alBottom);
  splitter->SetHeight(3);
  FunctionNameL = new TLabel(this);
  FunctionNameL->SetParent(HintPanel);
  FunctionNameL->SetAlign(alTop);
  FunctionNameL->SetWordWrap(true);
  FunctionNameL->Font()->SetStyle(TFontStyles{fsBold});
  FunctionNameL->SetColor(clInfoBk);
  FunctionDescL = new TLabel(this);
  FunctionDescL->SetParent(HintPanel);
  FunctionDescL->SetAlign(alClient);
  FunctionDescL->SetWordWrap(true);
  FunctionDescL->SetColor(clWhite);

  // These two tabs are filled on show, so the script dictionary is not built until one of them is
  // opened. Both fill methods return at once when their tree already has nodes.
  FunctionsTS->OnShow = TNotifyEvent::Lambda([this](TObject*) { FillFunctions(); });
  ClassesTS->OnShow = TNotifyEvent::Lambda([this](TObject*) { FillClasses(); });
  ClassesTree->OnExpanding = TTVExpandingEvent(this, &TfrxDataTreeForm::ClassExpanding);
  FunctionsTree->OnChange = TTVChangedEvent(this, &TfrxDataTreeForm::FunctionSelected);
  Tabs->SetActivePage(DataTS);
}

TfrxDataTreeForm::~TfrxDataTreeForm() {
  // Only a tree owned by a designer leaves its state behind; trees embedded in other editors must
  // not overwrite it. The body runs before the base class is destroyed, so the tree can still be
  // read.
  if (dynamic_cast<TfrxCustomDesigner*>(Owner())) RememberedCollapsed() = CollapsedDataSets();
}

// SetReport only stores the pointer, so this has to be called after it, and again when the
// report's data sets change, because the nodes hold bare data set pointers. The first-fill flag
// falls only after the data tree is built, since BuildDataTree reads it.
void TfrxDataTreeForm::RefreshTrees() {
  BuildDataTree();
  BuildVariablesTree();
  FFirstFill = false;
}

String TfrxDataTreeForm::CollapsedDataSets() const {
  String out;
  TTreeNode* root = DataTree->Items()->GetFirstNode();
  if (!root) return out;
  for (int i = 0; i < root->Count(); ++i)
    if (!root->Item(i)->Expanded()) out += root->Item(i)->Text() + ",";
  return out;
}

void TfrxDataTreeForm::BuildDataTree() {
  TStringList dataSets;
  if (FReport) FReport->ListDataSets(&dataSets);
  // The collapsed names are taken before the tree is cleared. The first fill has no earlier nodes
  // to read, so it uses what the last designer left.
  String collapsed = FFirstFill ? RememberedCollapsed() : CollapsedDataSets();
  // Whole names only: "DS," must not be found inside "MyDS,".
  auto wasCollapsed = [&](const String& Name) {
    String key = Name + ",";
    // With "MyDS,DS," and the key "DS,", the first hit at 2 follows a "y" and is refused; the
    // search goes on and accepts the hit at 5, which follows a comma.
    for (std::size_t at = collapsed.find(key); at != String::npos; at = collapsed.find(key, at + 1))
      if (at == 0 || collapsed[at - 1] == ',') return true;
    return false;
  };
  FUpdating = true;
  DataTree->Items()->BeginUpdate();
  DataTree->Items()->Clear();
  TTreeNode* root = AddNode(DataTree, nullptr, Res(dataSets.Count() > 0 ? "dtData" : "dtNoData"), nullptr,
                            kImageDataSet);
  std::vector<TTreeNode*> setNodes;
  for (int i = 0; i < dataSets.Count(); ++i) {
    auto* ds = dynamic_cast<TfrxDataSet*>(dataSets.Objects(i));
    if (!ds) continue;
    TTreeNode* node = AddNode(DataTree, root, FReport->AliasOfDataSet(ds), ds, kImageDataSet);
    TStringList fields;
    ds->GetFieldList(&fields);
    // A field node carries its data set, not the field, so SelectedItemText can find the alias
    // without going through the parent.
    for (int f = 0; f < fields.Count(); ++f) AddNode(DataTree, node, fields.Strings(f), ds, kImageField);
    setNodes.push_back(node);
  }
  // Expansion waits until the fields are in place, as a node without children has nothing to
  // expand.
  root->Expand(false);
  for (TTreeNode* n : setNodes)
    if (!wasCollapsed(n->Text())) n->Expand(false);
  BoldParents(DataTree);
  DataTree->Items()->EndUpdate();
  FUpdating = false;
}

void TfrxDataTreeForm::BuildVariablesTree() {
  TStringList categories;
  if (FReport) FReport->Variables()->ListCategories(&categories);
  FUpdating = true;
  VariablesTree->Items()->BeginUpdate();
  VariablesTree->Items()->Clear();
  TTreeNode* root = AddNode(VariablesTree, nullptr, Res("dtVar"), nullptr, kImageFolder);
  if (FReport) {
    // Variables are grouped by category when the report has categories; otherwise those listed
    // under the empty category name go directly below the root.
    if (categories.Count() > 0) {
      for (int i = 0; i < categories.Count(); ++i) {
        TTreeNode* cat = AddNode(VariablesTree, root, categories.Strings(i), nullptr, kImageFolder);
        TStringList vars;
        FReport->Variables()->ListCategoryVariables(categories.Strings(i), &vars);
        for (int v = 0; v < vars.Count(); ++v) AddNode(VariablesTree, cat, vars.Strings(v), nullptr, kImageVariable);
      }
    } else {
      TStringList vars;
      FReport->Variables()->ListCategoryVariables(String(), &vars);
      for (int v = 0; v < vars.Count(); ++v) AddNode(VariablesTree, root, vars.Strings(v), nullptr, kImageVariable);
    }
  }
  TTreeNode* sys = AddNode(VariablesTree, root, Res("dtSysVar"), nullptr, kImageFolder);
  for (const char* name : kSystemVariables) AddNode(VariablesTree, sys, name, nullptr, kImageVariable);
  VariablesTree->FullExpand();
  // Expanding can leave the view scrolled down, so the root is brought back to the top.
  VariablesTree->SetTopItem(root);
  BoldParents(VariablesTree);
  VariablesTree->Items()->EndUpdate();
  FUpdating = false;
}

void TfrxDataTreeForm::FillDictionary() {
  // The dictionary is filled once and then shared by the functions and classes tabs. Changing the
  // report later does not rebuild it.
  if (FDictionary->Root()->Count() > 0 || !FReport) return;
  FReport->Script()->InstallModules();
  FillDictionaryXML(FReport->Script(), FDictionary->Root(), false);
}

void TfrxDataTreeForm::FillFunctions() {
  if (FunctionsTree->Items()->Count() > 0) return;
  FillDictionary();
  TfsXMLItem* functions = FDictionary->Root()->FindItem("Functions");
  // While this is set, FunctionSelected ignores selection changes caused by the filling itself.
  FUpdating = true;
  FunctionsTree->Items()->BeginUpdate();
  auto walk = [&](auto&& self, TfsXMLItem* Item, TTreeNode* Parent) -> void {
    TTreeNode* node;
    if (Item->Count() > 0) {
      String caption = ReportResources()->TextOf(Item->Prop("text"));
      // Returning before the node is added drops the whole category with everything below it.
      if (IsHidden(caption)) return;
      node = AddNode(FunctionsTree, Parent, caption, nullptr, kImageFolder);
      for (int i = 0; i < Item->Count(); ++i) self(self, Item->Items(i), node);
    } else {
      String text = Item->Prop("text");
      // The leading word is cut from the caption: "function Abs(X: Extended)" is listed as "Abs(X:
      // Extended)". Text without a blank is kept whole. The node's data keeps the item, so the
      // hint panel can still show the full declaration.
      std::size_t blank = text.find(' ');
      String caption = blank == String::npos ? text : text.substr(blank + 1);
      if (IsHidden(caption)) return;
      AddNode(FunctionsTree, Parent, caption, Item, kImageVariable);
    }
  };
  walk(walk, functions, nullptr);
  if (TTreeNode* top = FunctionsTree->Items()->GetFirstNode()) {
    // The walk captions the top node from the dictionary; it is replaced here by the tree's own
    // title.
    top->SetText(Res("dtFunc"));
    top->SetImageIndex(kImageFolder);
    top->SetSelectedIndex(kImageFolder);
    FunctionsTree->FullExpand();
    FunctionsTree->SetTopItem(top);
  }
  BoldParents(FunctionsTree);
  FunctionsTree->Items()->EndUpdate();
  FUpdating = false;
}

void TfrxDataTreeForm::FillClasses() {
  if (ClassesTree->Items()->Count() > 0) return;
  FillDictionary();
  TfsXMLItem* classes = FDictionary->Root()->FindItem("Classes");
  ClassesTree->Items()->BeginUpdate();
  TTreeNode* top = AddNode(ClassesTree, nullptr, ResourceText(2106), nullptr, kImageFolder);
  for (int i = 0; i < classes->Count(); ++i) {
    TfsXMLItem* cls = classes->Items(i);
    TTreeNode* node = AddNode(ClassesTree, top, cls->Prop("text"), cls, kImageFolder);
    // A placeholder child gives the class an expand button without listing its members;
    // ClassExpanding swaps it for the real ones.
    AddNode(ClassesTree, node, "more...", nullptr, kImageFolder);
  }
  top->Expand(false);
  ClassesTree->Items()->EndUpdate();
}

void TfrxDataTreeForm::ClassExpanding(TObject*, TTreeNode* Node, bool&) {
  // Only class nodes, at level 1, that still hold their dictionary item are filled. The item is
  // cleared below, so a second expansion finds null and keeps the existing children.
  if (Node->Level() != 1 || !Node->Data()) return;
  auto* cls = static_cast<TfsXMLItem*>(Node->Data());
  FUpdating = true;
  ClassesTree->Items()->BeginUpdate();
  Node->DeleteChildren();
  Node->SetData(nullptr);  // members are listed once
  for (int i = 0; i < cls->Count(); ++i) AddNode(ClassesTree, Node, cls->Items(i)->Prop("text"), nullptr, kImageMember);
  ClassesTree->Items()->EndUpdate();
  FUpdating = false;
}

void TfrxDataTreeForm::FunctionSelected(TObject*, TTreeNode* Node) {
  if (FUpdating) return;
  // Folders have null data, so selecting one empties both labels.
  if (Node && Node->Data()) {
    auto* item = static_cast<TfsXMLItem*>(Node->Data());
    FunctionNameL->SetCaption(item->Prop("text"));
    FunctionDescL->SetCaption(ReportResources()->TextOf(item->Prop("description")));
  } else {
    FunctionNameL->SetCaption(String());
    FunctionDescL->SetCaption(String());
  }
}

void TfrxDataTreeForm::TreeDblClick(TObject*) {
  // The form passes itself as the sender, so a listener can ask it for SelectedItemText.
  if (OnDblClick) OnDblClick(this);
}

TTreeView* TfrxDataTreeForm::ActiveTree() const {
  TTabSheet* page = Tabs->ActivePage();
  if (page == DataTS) return DataTree;
  if (page == VariablesTS) return VariablesTree;
  if (page == FunctionsTS) return FunctionsTree;
  return ClassesTree;
}

bool TfrxDataTreeForm::IsDataTabActive() const { return Tabs->ActivePage() == DataTS; }

String TfrxDataTreeForm::SelectedItemText() const {
  TTreeView* tree = ActiveTree();
  TTreeNode* node = tree->Selected();
  // A node with children is a group and stands for no text.
  if (!node || node->Count() > 0) return String();
  if (tree == DataTree) {
    auto* ds = static_cast<TfrxDataSet*>(node->Data());
    // The levels are 0 for the root, 1 for a data set and 2 for a field, so a data set without
    // fields gives nothing. Field Name of a set with alias Orders gives <Orders."Name">.
    if (!ds || node->Level() < 2 || !FReport) return String();
    return "<" + FReport->AliasOfDataSet(ds) + ".\"" + node->Text() + "\">";
  }
  if (tree == VariablesTree) {
    if (node->Level() == 0) return String();
    return "<" + node->Text() + ">";
  }
  if (tree == FunctionsTree) {
    const String& text = node->Text();
    if (!node->Data()) return String();
    // Separators are counted to leave an empty slot for each parameter. "Copy(S: String; Index,
    // Count: Integer): String" has one comma and one semicolon, the parenthesis makes n 3, and the
    // result is "Copy(,,)". One parameter gives "Length()". Without a parenthesis the name is cut
    // at the colon, so "Pi: Extended" gives "Pi".
    int n = static_cast<int>(std::count(text.begin(), text.end(), ',') + std::count(text.begin(), text.end(), ';'));
    std::size_t paren = text.find('(');
    if (paren != String::npos) ++n;
    if (n > 0 && paren != String::npos) return text.substr(0, paren + 1) + String(static_cast<std::size_t>(n - 1), ',') + ")";
    return text.substr(0, text.find(':'));
  }
  // Nodes of the classes tree have no insertable text.
  return String();
}

void TfrxDataTreeForm::SetTreeColor(TColor Color) {
  for (TTreeView* t : {DataTree, VariablesTree, FunctionsTree, ClassesTree}) t->SetColor(Color);
}
