// The variables and style dialogs driven offscreen: categories and variables made, renamed,
// deleted and listed, expressions kept, and what OK and Cancel leave in the report.
#include "GuiTestUtil.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "core/Variant.h"
#include "gui/Dialogs.h"
#include "gui/Memo.h"
#include "gui/ToolBar.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxEditStrings.h"
#include "report/designer/dialogs/frxEditStyle.h"
#include "report/designer/dialogs/frxEditVar.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/dialogs/frxEditFrame.h"
#include "gui/Canvas.h"
#include "gui/ExtCtrls.h"
#include "gui/GraphicsObjects.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxDesgn.h"
#include "report/common/frxRes.h"
#include "report/model/frxVariables.h"

#include "DesignerFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
using namespace designer_test;
using namespace guitest;

// Runs a step on the first shown modal window of class T (a dialog opened from a dialog).
template <class T>
class TStepOn {
public:
  // The timer starts looking before the dialog exists, so the object must be made ahead of the
  // click that opens the dialog. That click does not return until the dialog closes, and the timer
  // ticks inside its message loop. The object has to stay in scope until then.
  explicit TStepOn(std::function<void(T*)> Step) : FStep(std::move(Step)), FTimer(nullptr) {
    FTimer.SetInterval(10);
    FTimer.SetOnTimer(TNotifyEvent::Lambda([this](TObject*) {
      for (int i = 0; !FDone && Screen && i < Screen->CustomFormCount(); ++i) {
        auto* f = dynamic_cast<T*>(Screen->CustomForms(i));
        // A form of class T that is hidden or not modal is passed over, and the next tick looks
        // again 10 ms later.
        if (!f || !f->Visible() || !f->FormState().Contains(fsModal)) continue;
        // Set before the step runs, so that a tick arriving while the step handles messages does
        // not run it a second time. It also ends the loop after the step, which may have closed
        // the form and changed the screen's list.
        FDone = true;
        FStep(f);
      }
    }));
  }

private:
  std::function<void(T*)> FStep;
  TTimer FTimer;
  bool FDone = false;
};

// The items as "name=value" lines, a category as " name".
std::vector<String> ItemsOf(TfrxVariables* V) {
  std::vector<String> lines;
  for (int i = 0; i < V->Count(); ++i) {
    const String& name = V->ItemAt(i)->Name();
    // The leading blank in the name is what marks a category. A variable named A with value 1
    // gives "A=1", and one without a value gives "A=".
    lines.push_back(!name.empty() && name[0] == ' ' ? name : name + "=" + VarToStr(V->ItemAt(i)->Value()));
  }
  return lines;
}

// The tree as indented lines.
std::vector<String> TreeOf(TTreeView* Tree) {
  std::vector<String> lines;
  for (int i = 0; i < Tree->Items()->Count(); ++i) {
    TTreeNode* n = Tree->Items()->Item(i);
    // Two blanks per level: the root has none, a category two and a variable inside a category
    // four.
    lines.push_back(String(std::size_t(n->Level()) * 2, ' ') + n->Text());
  }
  return lines;
}

// Returns the first node in tree order whose text matches exactly, letter case included, or null.
// When a category and a variable share a text, the one listed higher is found.
TTreeNode* NodeOf(TTreeView* Tree, const String& Text) {
  for (int i = 0; i < Tree->Items()->Count(); ++i)
    if (Tree->Items()->Item(i)->Text() == Text) return Tree->Items()->Item(i);
  return nullptr;
}

// Tests here fill the report with Set, prepare a TModalStep and then call EditReportVariables,
// which returns once the step has closed the dialog. What the dialog shows is checked inside the
// step, what reached the report after the call.
class VariablesEditorTest : public DesignerDialogsTest {
protected:
  // Replaces the report's whole list. A category is given as a name with a leading blank and a
  // null value, for which no value is set.
  void Set(std::initializer_list<std::pair<const char*, const char*>> Items) {
    Report.Variables()->Clear();
    for (auto [name, value] : Items) {
      TfrxVariable* v = Report.Variables()->AppendItem();
      v->SetName(name);
      if (value) v->SetValue(String(value));
    }
  }
  // The root's caption depends on the content: this text once the list holds something, the one
  // from NoVar while it is empty.
  String Var() const { return ReportResources()->TextOf("vaVar"); }
  String NoVar() const { return ReportResources()->TextOf("vaNoVar"); }
};

TEST_F(VariablesEditorTest, InsertMakesACategoryFirstAndThenVariablesInTheChosenOne) {
  Set({});
  std::vector<String> before;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxVarEditorForm*>(f);
    before = TreeOf(d->VarTree);
    d->NewVarB->Click();  // no category: nothing
    EXPECT_EQ(d->Variables()->Count(), 0);
    // The Insert key goes to the focused control, so the tree needs the focus first.
    d->VarTree->SetFocus();
    TypeKey(Qt::Key_Insert);  // a category instead
    TypeKey(Qt::Key_Insert);  // now a variable in it
    d->NewCategoryB->Click();
    d->VarTree->SetSelected(NodeOf(d->VarTree, "New Variable1"));
    d->NewVarB->Click();  // the category of the selected variable
    d->VarTree->SetSelected(d->Root());
    d->NewVarB->Click();  // the root: the last category
    // Variable numbers run through the whole list and do not restart in each category: the second
    // category's first variable is New Variable3.
    EXPECT_EQ(TreeOf(d->VarTree), (std::vector<String>{Var(), "  New Category1", "    New Variable1",
                                                       "    New Variable2", "  New Category2",
                                                       "    New Variable3"}));
    // Ctrl+Enter accepts the dialog as OK does, which the true result below confirms.
    TypeKey(Qt::Key_Return, Qt::ControlModifier);
  });
  EXPECT_TRUE(EditReportVariables(Designer.get()));
  EXPECT_EQ(before, (std::vector<String>{NoVar()}));
  EXPECT_EQ(ItemsOf(Report.Variables()),
            (std::vector<String>{" New Category1", "New Variable1=", "New Variable2=", " New Category2",
                                 "New Variable3="}));
}

TEST_F(VariablesEditorTest, RenamesAreCheckedAgainstTheOtherItemsOnly) {
  struct Case {
    const char* Node;
    const char* NewText;
    bool Refused;
  };
  // The cases run in order in one open dialog, so each starts from the names the previous one
  // left. That is why the second looks for "total" and not "Total".
  const Case cases[] = {
      {"Total", "total", false},  // letter case only: accepted
      {"total", "Count", true},
      {"Count", "Sales", false},  // a variable may share a category's name: the blank tells them apart
      {"Sales", "SALES", false},  // the category, in letter case only
      {"SALES", "Sales", false},
      {"Sales", "Other", true},
  };
  Set({{" Sales", nullptr}, {"Total", "1"}, {"Count", "2"}, {" Other", nullptr}});
  TDialogScript person;
  int refusals = 0;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxVarEditorForm*>(f);
    for (const Case& c : cases) {
      // After the third case both a category and a variable are called Sales. The category stands
      // higher in the tree, so the last three cases rename it, and "Other" is refused because
      // another category has that name.
      TTreeNode* node = NodeOf(d->VarTree, c.Node);
      ASSERT_NE(node, nullptr) << c.Node;
      if (c.Refused) {
        // An answer is queued just for the renames that should bring up the message, so the number
        // asked can be compared with refusals at the end.
        person.Button(IDOK);
        ++refusals;
      }
      ASSERT_TRUE(node->EditText());
      d->VarTree->EditControl()->SetText(c.NewText);
      node->EndEdit(false);
      EXPECT_EQ(node->Text(), c.Refused ? c.Node : c.NewText) << c.Node << " to " << c.NewText;
    }
    d->OkB->Click();
  });
  EXPECT_TRUE(EditReportVariables(Designer.get()));
  ASSERT_EQ(int(person.Asked().size()), refusals);
  EXPECT_EQ(person.Asked()[0].Text, ReportResources()->TextOf("vaDupName"));
  // Values follow their variables through a rename: Total keeps 1 as total, and Count keeps 2 as
  // Sales.
  EXPECT_EQ(ItemsOf(Report.Variables()), (std::vector<String>{" Sales", "total=1", "Sales=2", " Other"}));
}

TEST_F(VariablesEditorTest, TheListEditorKeepsValuesOfKeptNamesAndDropsBlankLines) {
  Set({{" Cat1", nullptr}, {"A", "1"}, {"B", "2"}});
  std::vector<String> offered;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxVarEditorForm*>(f);
    // Has to exist before EditListB is clicked, since the list editor is modal on top of the
    // variables dialog and the click waits for it.
    TStepOn<TfrxStringsEditorForm> lines([&](TfrxStringsEditorForm* e) {
      for (int i = 0; i < e->Memo->Lines()->Count(); ++i) offered.push_back(e->Memo->Lines()->Strings(i));
      // The blank works the other way round in this text: a line without one is a category, an
      // indented line a variable. A keeps 1, C is new and empty, and B keeps 2 although it moves
      // from Cat1 to Cat2. The empty line and the line of blanks make no item.
      e->Memo->Lines()->SetText("Cat1\n A\n\n C\nCat2\n   \n B");
      e->OkB->Click();
    });
    d->EditListB->Click();
    EXPECT_EQ(d->VarTree->Selected(), d->Root());
    d->OkB->Click();
  });
  EXPECT_TRUE(EditReportVariables(Designer.get()));
  EXPECT_EQ(offered, (std::vector<String>{"Cat1", " A", " B"}));
  EXPECT_EQ(ItemsOf(Report.Variables()), (std::vector<String>{" Cat1", "A=1", "C=", " Cat2", "B=2"}));
}

TEST_F(VariablesEditorTest, ExpressionsAreKeptOnLeavingAVariableAndCancelLeavesTheReport) {
  // Variables before the first category are listed under the root, edited and deleted too.
  Set({{"Lead", "1"}, {"Gone", "x"}, {" Cat", nullptr}, {"Total", "<Customers.\"Amount\">"}});
  const std::vector<String> original = ItemsOf(Report.Variables());
  // Cancel goes first: it must leave the list untouched, so the pass with OK finds the same tree
  // and can repeat the same steps.
  for (bool ok : {false, true}) {
    TModalStep step([&](TCustomForm* f) {
      auto* d = static_cast<TfrxVarEditorForm*>(f);
      EXPECT_EQ(TreeOf(d->VarTree), (std::vector<String>{Var(), "  Lead", "  Gone", "  Cat", "    Total"}));
      d->VarTree->SetSelected(NodeOf(d->VarTree, "Total"));
      EXPECT_EQ(d->ExprMemo->Text(), "<Customers.\"Amount\">");
      d->ExprMemo->SetText("2 * 2");
      d->VarTree->SetSelected(NodeOf(d->VarTree, "Lead"));  // leaving Total stores its line
      EXPECT_EQ(d->ExprMemo->Text(), "1");
      d->ExprMemo->SetText("3");  // stored by OK
      d->VarTree->SetSelected(NodeOf(d->VarTree, "Gone"));
      // Without the focus on the tree, Delete would go to another control instead of removing the
      // selected variable.
      d->VarTree->SetFocus();
      TypeKey(Qt::Key_Delete);
      d->VarTree->SetSelected(NodeOf(d->VarTree, "Lead"));
      // The selection does not change after this, so it is the click on OK that has to store the
      // 4.
      d->ExprMemo->SetText("4");
      (ok ? d->OkB : d->CancelB)->Click();
    });
    EXPECT_EQ(EditReportVariables(Designer.get()), ok);
    if (!ok) { EXPECT_EQ(ItemsOf(Report.Variables()), original); }
  }
  EXPECT_EQ(ItemsOf(Report.Variables()), (std::vector<String>{"Lead=4", " Cat", "Total=2 * 2"}));
}

TEST_F(VariablesEditorTest, VariablesFilesRoundTripThroughTheFileDialogs) {
  Set({{" Cat", nullptr}, {"A", "1"}});
  // The process id keeps test runs going on at the same time from writing to each other's file.
  const String file = IncludeTrailingPathDelimiter(GetTempDir()) + "kelm_vars_" + IntToStr(static_cast<int>(getpid())) + ".fd3";
  TDialogScript person;
  // Two answers with the same file, used in order: the first for saving, the second for loading.
  person.File(file).File(file);
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxVarEditorForm*>(f);
    d->SaveB->Click();
    ASSERT_EQ(person.Asked().size(), 1u);
    EXPECT_EQ(static_cast<TOpenDialog*>(person.Asked()[0].Dialog)->Filter(), ReportResources()->TextOf("2910"));
    // The list is made different from the saved one, so the tree expected below can come only from
    // loading the file.
    d->Variables()->Clear();
    d->NewCategoryB->Click();
    d->LoadB->Click();
    EXPECT_EQ(TreeOf(d->VarTree), (std::vector<String>{Var(), "  Cat", "    A"}));
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditReportVariables(Designer.get()));
  EXPECT_EQ(person.Asked().size(), 2u);
  EXPECT_EQ(ItemsOf(Report.Variables()), (std::vector<String>{" Cat", "A=1"}));
  DeleteFile(file);
}

// ---------------------------------------------------------------- styles

class StyleEditorTest : public DesignerDialogsTest {
protected:
  std::vector<String> Names(TfrxStyles* Styles) const {
    std::vector<String> names;
    for (int i = 0; i < Styles->Count(); ++i) names.push_back(Styles->ItemAt(i)->Name());
    return names;
  }
  // Unlike the variables tree, this one has no root node, so node i stands for style i.
  std::vector<String> Nodes(TfrxStyleEditorForm* D) const {
    std::vector<String> names;
    for (int i = 0; i < D->StylesTV->Items()->Count(); ++i) names.push_back(D->StylesTV->Items()->Item(i)->Text());
    return names;
  }
  // How many pixels of the sample box have the colour.
  static int PixelsOf(TfrxStyleEditorForm* D, TColor Color) {
    Application->ProcessMessages();
    TBitmap shot;
    // The bitmap has the size of the client area, so a position on the form is the same position
    // in the picture.
    shot.SetSize(D->ClientWidth(), D->ClientHeight());
    D->PaintTo(shot.Canvas(), 0, 0);
    int n = 0;
    // The outermost pixels on each side are left out, so a border is not counted. A box with Top
    // 10 and Height 50 is read from row 11 to row 58.
    for (int y = D->PaintBox->Top() + 1; y < D->PaintBox->Top() + D->PaintBox->Height() - 1; ++y)
      for (int x = D->PaintBox->Left() + 1; x < D->PaintBox->Left() + D->PaintBox->Width() - 1; ++x)
        if (shot.Canvas()->Pixels(x, y) == Color) ++n;
    return n;
  }
};

TEST_F(StyleEditorTest, StylesAreAddedUnderFreeNamesAndDuplicatesAreRefused) {
  // Takes the number 2 beforehand, so the added styles must become Style1 and then, skipping the
  // taken name, Style3.
  Report.Styles()->AppendItem()->SetName("Style2");
  TDialogScript person;
  person.Button(IDOK);
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxStyleEditorForm*>(f);
    d->AddB->Click();
    EXPECT_TRUE(d->StylesTV->IsEditing()) << "a new style is renamed at once";
    // True cancels the edit, which leaves the style under the name it was given. False, as used
    // further down, submits the typed text.
    d->StylesTV->Selected()->EndEdit(true);
    d->AddB->Click();
    d->StylesTV->Selected()->EndEdit(true);
    EXPECT_EQ(Nodes(d), (std::vector<String>{"Style2", "Style1", "Style3"}));
    // A name another style has, in other letters: refused, both keep theirs.
    TTreeNode* third = d->StylesTV->Items()->Item(2);
    d->StylesTV->SetSelected(third);
    d->EditB->Click();
    d->StylesTV->EditControl()->SetText("STYLE1");
    third->EndEdit(false);
    EXPECT_EQ(third->Text(), "Style3");
    // F2 renames too.
    d->StylesTV->SetFocus();
    TypeKey(Qt::Key_F2);
    ASSERT_TRUE(d->StylesTV->IsEditing());
    d->StylesTV->EditControl()->SetText("Total");
    third->EndEdit(false);
    d->OkB->Click();
  });
  EXPECT_TRUE(EditReportStyles(Designer.get()));
  // Just the duplicate brought up a message; the rename to Total went through without one.
  ASSERT_EQ(person.Asked().size(), 1u);
  EXPECT_EQ(person.Asked()[0].Text, "名称重复");
  EXPECT_EQ(Names(Report.Styles()), (std::vector<String>{"Style2", "Style1", "Total"}));
}

TEST_F(StyleEditorTest, ColourFontAndFrameReachTheSelectedStyleAndTheSample) {
  // The forty colours belong to the class and not to one picker, so they are held here to be put
  // back for later tests.
  TRestore<std::array<TColor, 40>> keep(TfrxColorSelector::Colors());
  Report.Styles()->AppendItem()->SetName("Head");
  TDialogScript person;
  person.Font([](TFont* F) { F->SetSize(14); });
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxStyleEditorForm*>(f);
    // No red at the start, so red pixels counted later come from the chosen colour.
    EXPECT_EQ(PixelsOf(d, clRed), 0);
    d->ColorB->Click();
    Application->ProcessMessages();
    TfrxColorSelector* picker = nullptr;
    for (int i = 0; i < Screen->CustomFormCount() && !picker; ++i)
      if (auto* popup = dynamic_cast<TfrxPopupForm*>(Screen->CustomForms(i)); popup && popup->Visible())
        picker = dynamic_cast<TfrxColorSelector*>(popup->Controls(0));
    ASSERT_NE(picker, nullptr);
    // The grid starts 8 pixels in and has cells of 18, with 4 more to land inside the cell: x = 8
    // + 54 + 4 = 66, y = 8 + 18 + 4 = 30.
    Click(picker, {8 + 18 * 3 + 4, 8 + 18 * 1 + 4});  // row 1, column 3: red
    // The dialog's own list changes at once; the report's is checked after OK.
    EXPECT_EQ(d->Styles()->ItemAt(0)->Color(), clRed);
    EXPECT_GT(PixelsOf(d, clRed), 100) << "the sample shows the colour";
    d->FontB->Click();
    TStepOn<TfrxFrameEditorForm> frame([](TfrxFrameEditorForm* e) {
      e->FrameAllB->Click();
      e->OkB->Click();
    });
    d->FrameB->Click();
    d->OkB->Click();
  });
  EXPECT_TRUE(EditReportStyles(Designer.get()));
  TfrxStyleItem* head = Report.Styles()->FindByName("Head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Color(), clRed);
  EXPECT_EQ(head->Font()->Size(), 14);
  EXPECT_EQ(head->Frame()->Typ(), (TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
}

TEST_F(StyleEditorTest, DeletingTheLastStyleLeavesNothingToEditAndCancelKeepsTheReport) {
  for (const char* name : {"A", "B"}) {
    TfrxStyleItem* s = Report.Styles()->AppendItem();
    s->SetName(name);
    // Both styles are red, so the sample stays red when A takes over from B and loses the colour
    // only when no style is left.
    s->SetColor(clRed);
  }
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxStyleEditorForm*>(f);
    // The last style is chosen on purpose: once it is deleted, index 1 is past the end and the
    // selection has to fall back to 0.
    d->StylesTV->SetSelected(d->StylesTV->Items()->Item(1));
    d->DeleteB->Click();
    EXPECT_EQ(Nodes(d), (std::vector<String>{"A"}));
    EXPECT_EQ(d->Selected(), d->Styles()->ItemAt(0)) << "the same place, clamped";
    EXPECT_GT(PixelsOf(d, clRed), 0);
    d->DeleteB->Click();
    EXPECT_EQ(d->StylesTV->Items()->Count(), 0);
    for (TButton* b : {d->ColorB, d->FontB, d->FrameB}) EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(PixelsOf(d, clRed), 0) << "a blank sample";
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditReportStyles(Designer.get()));
  EXPECT_EQ(Names(Report.Styles()), (std::vector<String>{"A", "B"}));
}

TEST_F(StyleEditorTest, StyleFilesRoundTripWithTheExtensionAdded) {
  Report.Styles()->AppendItem()->SetName("Kept");
  const String base = IncludeTrailingPathDelimiter(GetTempDir()) + "kelm_styles_" + IntToStr(static_cast<int>(getpid()));
  // Not passed to anything: its being alive is enough for the style dialogs to start in its
  // folders.
  TfrxDesigner component(nullptr);
  component.SetOpenDir("/open/here");
  component.SetSaveDir("/save/here");
  TDialogScript person;
  std::vector<String> dirs, filters;
  auto record = [&](TDialogRequest& R) {
    dirs.push_back(static_cast<TOpenDialog*>(R.Dialog)->InitialDir());
    filters.push_back(static_cast<TOpenDialog*>(R.Dialog)->Filter());
    return false;
  };
  // Saving is answered with a name without extension and loading with the full name, so the load
  // succeeds only if the save added ".fs3".
  person.Answer([&](TDialogRequest& R) { record(R); R.Result = 1; R.Value = base; return true; });
  person.Answer([&](TDialogRequest& R) { record(R); R.Result = 1; R.Value = base + ".fs3"; return true; });
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxStyleEditorForm*>(f);
    d->SaveB->Click();
    // An extra style makes the list differ from the file; loading must replace the list, leaving
    // Kept alone.
    d->AddB->Click();
    d->StylesTV->Selected()->EndEdit(true);
    d->LoadB->Click();
    EXPECT_EQ(Nodes(d), (std::vector<String>{"Kept"}));
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditReportStyles(Designer.get()));
  EXPECT_EQ(dirs, (std::vector<String>{"/save/here", "/open/here"}));
  const String filter = ReportResources()->TextOf("dsStyleFile") + " (*.fs3)|*.fs3";
  EXPECT_EQ(filters, (std::vector<String>{filter, filter}));
  EXPECT_TRUE(FileExists(base + ".fs3"));
  DeleteFile(base + ".fs3");
}

}  // namespace
