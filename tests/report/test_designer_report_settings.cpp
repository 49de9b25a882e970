// The designer's report-wide dialogs driven offscreen: report settings, report data sets and
// connections, tab order, new item and about.
#include "GuiTestUtil.h"
#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Registry.h"
#include "core/StringList.h"
#include "gui/ComCtrls.h"
#include "gui/Edit.h"
#include "gui/ListCtrls.h"
#include "gui/Memo.h"
#include "gui/Shell.h"
#include "gui/StdCtrls.h"
#include "report/designer/dialogs/frxAbout.h"
#include "report/designer/base/frxDesgn.h"
#include "report/designer/dialogs/frxEditReport.h"
#include "report/designer/dialogs/frxEditReportData.h"
#include "report/designer/dialogs/frxEditTabOrder.h"
#include "report/designer/dialogs/frxNewItem.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"

#include "DesignerFixture.h"

#include <gtest/gtest.h>

namespace {
using namespace designer_test;
using namespace guitest;

// The windowed kind of child for the tab order test: it wraps a button, which can take the focus
// and so has a place in the tab order.
class TTabButton : public TfrxDialogControl {
  KELM_CLASS(TTabButton, TfrxDialogControl)
public:
  explicit TTabButton(TComponent* AOwner) : TfrxDialogControl(AOwner) { InitControl(new TButton(nullptr)); }
};

// The counterpart without a window: a label can't take the focus, so the tab order dialog must
// leave it out of its list.
class TTabLabel : public TfrxDialogControl {
  KELM_CLASS(TTabLabel, TfrxDialogControl)
public:
  explicit TTabLabel(TComponent* AOwner) : TfrxDialogControl(AOwner) { InitControl(new TLabel(nullptr)); }
};

// A wizard that counts its runs and says whether it changed the report.
class TCountingWizard : public TfrxCustomWizard {
  KELM_CLASS(TCountingWizard, TfrxCustomWizard)
public:
  explicit TCountingWizard(TComponent* AOwner) : TfrxCustomWizard(AOwner) {}
  // One counter for all instances, since the test registers the class and has no wizard object of
  // its own to ask. It is returned by reference so that a test can set it back to 0.
  static int& Runs() {
    static int n = 0;
    return n;
  }
  // The new item dialog lists the wizard under this text, and the test finds it by the same text.
  String Description() const override { return "Counting wizard"; }
  bool Execute() override {
    ++Runs();
    // True when the wizard was given a designer. This answer comes back as the result of
    // RunNewItemDialog.
    return Designer() != nullptr;
  }
};

}  // namespace

// These stand outside the unnamed namespace, which is closed before them and opened again after.
KELM_PUBLISH(TTabButton) {}
KELM_PUBLISH(TTabLabel) {}
KELM_PUBLISH(TCountingWizard) {}

namespace {

using ReportSettingsTest = DesignerDialogsTest;

// ---------------------------------------------------------------- report settings

TEST_F(ReportSettingsTest, ABadCopyCountKeepsTheDialogOpenAndWritesNothing) {
  Report.PrintOptions()->SetPrinter("");
  Report.PrintOptions()->SetCopies(2);
  // Marks the state before OK: a dialog that wrote its fields one by one would have replaced it by
  // the time the copy count is refused.
  Report.ReportOptions()->SetAuthor("Old");
  bool threw = false, stillOpen = false, focused = false;
  int selected = 0;
  // The step runs inside EditReportSettings, so what it sees is kept in locals and checked after
  // the call.
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxReportEditorForm*>(f);
    selected = d->PrintersLB->ItemIndex();
    EXPECT_EQ(d->PrintersLB->Items()->Strings(0), ReportResources()->TextOf("prDefault"));
    EXPECT_EQ(d->CopiesE->Text(), "2");
    d->AuthorE->SetText("New");
    d->CopiesE->SetText("x");
    // Caught inside the step, so the same dialog goes on and gets a second, good OK.
    try {
      d->OkB->Click();
    } catch (const EConvertError&) {
      threw = true;
    }
    stillOpen = d->ModalResult() == mrNone;
    focused = d->ActiveControl() == d->CopiesE;
    EXPECT_EQ(Report.ReportOptions()->Author(), "Old") << "nothing written yet";
    // The blanks are accepted and 3 is stored. This second OK also shows that a refused number
    // leaves the dialog usable.
    d->CopiesE->SetText(" 3 ");
    d->MajorE->SetText("2");
    d->DoublePassCB->SetChecked(true);
    d->OkB->Click();
  });
  EXPECT_TRUE(EditReportSettings(Designer.get()));
  EXPECT_EQ(selected, -1) << "no printer named: none selected";
  EXPECT_TRUE(threw);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(focused);
  EXPECT_EQ(Report.PrintOptions()->Printer(), "") << "no entry chosen: nothing stored";
  EXPECT_EQ(Report.PrintOptions()->Copies(), 3);
  EXPECT_EQ(Report.ReportOptions()->Author(), "New");
  EXPECT_EQ(Report.ReportOptions()->VersionMajor(), "2");
  EXPECT_TRUE(Report.EngineOptions()->DoublePass());
}

TEST_F(ReportSettingsTest, TheDefaultPrinterEntryIsChosenAndStoredByItsText) {
  // The default printer is stored as the text of its list entry, so that text leads back to entry
  // 0.
  Report.PrintOptions()->SetPrinter(ReportResources()->TextOf("prDefault"));
  // Starts at -1, so a step that didn't run can't pass for entry 0 being selected.
  int selected = -1;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxReportEditorForm*>(f);
    selected = d->PrintersLB->ItemIndex();
    EXPECT_EQ(d->PrinterEntryText(0), ReportResources()->TextOf("prDefault")) << "no port after the default";
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditReportSettings(Designer.get()));
  EXPECT_EQ(selected, 0);
}

// ---------------------------------------------------------------- report data

std::vector<String> Listed(TfrxReportDataForm* D) {
  std::vector<String> lines;
  for (int i = 0; i < D->DatasetsLB->Items()->Count(); ++i)
    lines.push_back(D->DatasetsLB->Items()->Strings(i) + (D->DatasetsLB->Checked(i) ? " *" : ""));
  return lines;
}

TEST_F(ReportSettingsTest, ReportDataOffersEveryNamedDataSetWhenNoneIsOffered) {
  // Isn't added to the report at all: having a name is enough for it to be listed.
  TfrxUserDataSet alpha(nullptr);
  alpha.SetUserName("Alpha");
  // The report starts with Orders alone, which is why that entry opens checked and the other two
  // don't.
  Report.DataSets()->Clear();
  Report.DataSets()->AddDataSet(&Orders);
  std::vector<String> shown;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxReportDataForm*>(f);
    EXPECT_FALSE(d->ConnectionsMode());
    shown = Listed(d);
    // The list is in the order Alpha, Customers, Orders, so 0 and 2 swap the report from Orders to
    // Alpha.
    d->DatasetsLB->SetChecked(0, true);   // Alpha
    d->DatasetsLB->SetChecked(2, false);  // Orders
    d->OKB->Click();
  });
  EXPECT_TRUE(EditReportData(Designer.get(), &Report));
  EXPECT_EQ(shown, (std::vector<String>{"Alpha", "Customers", "Orders *"}));
  ASSERT_EQ(Report.DataSets()->Count(), 1);
  EXPECT_EQ(Report.DataSets()->Items(0)->DataSet(), &alpha);
  // alpha is a local of this test while the report belongs to the fixture, so the report must let
  // go of it before it is destroyed.
  Report.DataSets()->Clear();
}

TEST_F(ReportSettingsTest, ReportDataOffersOnlyTheOfferedDataSets) {
  // One offered data set is enough to narrow the list. Customers stays in the report although it
  // isn't shown, so the count at the end is still 2.
  Report.OfferedDataSets()->AddDataSet(&Orders);
  std::vector<String> shown;
  TModalStep step([&](TCustomForm* f) {
    shown = Listed(static_cast<TfrxReportDataForm*>(f));
    static_cast<TfrxReportDataForm*>(f)->CancelB->Click();
  });
  EXPECT_FALSE(EditReportData(Designer.get(), &Report));
  EXPECT_EQ(shown, (std::vector<String>{"Orders *"}));
  EXPECT_EQ(Report.DataSets()->Count(), 2) << "Cancel changes nothing";
}

TEST_F(ReportSettingsTest, AStandaloneDesignerPicksOneNamedConnection) {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // Removes connections left from before, since the list is compared as a whole.
  registry.DeleteKey(frxConnectionsKey);
  ASSERT_TRUE(registry.OpenKey(frxConnectionsKey, true));
  for (const char* name : {"Alpha", "Beta", "Gamma"}) registry.WriteString(name, String("Data Source=") + name);
  registry.CloseKey();
  TfrxDesigner component(nullptr);
  // Switches the dialog to connections. The component isn't passed to EditReportData, being alive
  // and standalone is enough, so it has to exist across that call.
  component.SetStandalone(true);
  // In lower case on purpose: it must still find and check "Beta".
  Report.ReportOptions()->SetConnectionName("beta");
  std::vector<String> shown;
  String caption;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxReportDataForm*>(f);
    caption = d->Caption();
    shown = Listed(d);
    for (int i : {0, 2}) {  // checking one unchecks the others
      d->DatasetsLB->SetItemIndex(i);
      d->DatasetsLB->SetChecked(i, true);
      // The handler is called by hand after the check mark is set, and it clears the others. Going
      // through 0 and then 2 leaves Gamma alone checked.
      d->DatasetsLBClickCheck(d->DatasetsLB);
    }
    EXPECT_EQ(Listed(d), (std::vector<String>{"Alpha", "Beta", "Gamma *"}));
    d->OKB->Click();
  });
  EXPECT_TRUE(EditReportData(Designer.get(), &Report));
  // Done straight after the dialog, ahead of the checks, so that the connections don't stay behind
  // for other tests.
  registry.DeleteKey(frxConnectionsKey);
  EXPECT_EQ(caption, ResourceText(5800));
  EXPECT_EQ(shown, (std::vector<String>{"Alpha", "Beta *", "Gamma"}));
  EXPECT_EQ(Report.ReportOptions()->ConnectionName(), "Gamma");
}

// ---------------------------------------------------------------- tab order

TEST_F(ReportSettingsTest, TabOrderMovesLiveAndCancelPutsTheOrderBack) {
  auto* page = new TfrxDialogPage(&Report);
  page->SetName("DialogPage1");
  std::vector<TfrxComponent*> made;
  // The label stands between A and B, so a move has to pass over a child that isn't in the list.
  const std::pair<bool, const char*> children[] = {{true, "A"}, {false, "L"}, {true, "B"}, {true, "C"}};
  for (auto [windowed, name] : children) {
    // The cast gives both branches of the conditional one type, since the two classes are
    // unrelated pointers without it.
    TfrxComponent* c = windowed ? static_cast<TfrxComponent*>(new TTabButton(page)) : new TTabLabel(page);
    c->SetName(name);
    made.push_back(c);
  }
  // The children's names in the page's own order, "ALBC" at the start.
  auto order = [&] {
    String s;
    for (int i = 0; i < page->ObjectCount(); ++i) s += page->Objects(i)->Name();
    return s;
  };
  // EditTabOrder gets only the designer, so the page to edit must be its current one.
  Designer->ChangePage(page);
  // Cancel comes first because it puts "ALBC" back, which is the order the OK round starts from.
  for (bool ok : {false, true}) {
    std::vector<String> listed;
    TModalStep step([&](TCustomForm* f) {
      auto* d = static_cast<TfrxTabOrderEditorForm*>(f);
      for (int i = 0; i < d->ControlsLB->Items()->Count(); ++i) listed.push_back(d->ControlsLB->Items()->Strings(i));
      d->ControlsLB->SetItemIndex(1);  // B
      // B and A trade their places 0 and 2 while L stays at 1, so "ALBC" becomes "BLAC". The page
      // changes at once, before OK.
      d->UpB->Click();
      EXPECT_EQ(order(), "BLAC") << "the two swap at their own places";
      EXPECT_EQ(d->ControlsLB->ItemIndex(), 0);
      d->UpB->Click();  // first already: nothing
      // C, the last of the three listed controls.
      d->ControlsLB->SetItemIndex(2);
      d->DownB->Click();  // last already: nothing
      EXPECT_EQ(order(), "BLAC");
      (ok ? d->OkB : d->CancelB)->Click();
    });
    EXPECT_EQ(EditTabOrder(Designer.get()), ok);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], "A: " + made[0]->DisplayTypeName());
    EXPECT_EQ(order(), ok ? "BLAC" : "ALBC");
  }
}

// ---------------------------------------------------------------- new item

TEST_F(ReportSettingsTest, NewItemRunsTheChosenWizardAfterTheDialogIsGone) {
  // Undone at the end of the test, because the registry is shared and would otherwise keep
  // offering this wizard.
  WizardRegistry().RegisterWizardClass(TCountingWizard::StaticClass(), nullptr, false);
  TCountingWizard::Runs() = 0;
  struct Case {
    bool Choose;
    bool Ok;
    int Runs;
  };
  // OK without a choice and a choice without OK both run nothing. The wizard runs when the two
  // come together.
  const Case cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}};
  for (const Case& c : cases) {
    TCountingWizard::Runs() = 0;
    TModalStep step([&](TCustomForm* f) {
      auto* d = static_cast<TfrxNewItemForm*>(f);
      // Found by text, as its place depends on which other wizards are registered.
      const int at = d->ItemsLB->Items()->IndexOf("Counting wizard");
      ASSERT_GE(at, 0);
      EXPECT_FALSE(d->TemplatesTab->TabVisible());
      if (c.Choose) d->ItemsLB->SetItemIndex(at);
      (c.Ok ? d->OkB : d->CancelB)->Click();
    });
    EXPECT_EQ(RunNewItemDialog(Designer.get()), c.Runs == 1);
    EXPECT_EQ(TCountingWizard::Runs(), c.Runs) << c.Choose << c.Ok;
  }
  EXPECT_TRUE(Designer->Modified());
  WizardRegistry().UnregisterWizardClass(TCountingWizard::StaticClass());
}

// ---------------------------------------------------------------- about

TEST_F(ReportSettingsTest, AboutOpensItsLinksThroughTheShellAndEscapeCloses) {
  std::vector<String> opened;
  // Stands in for the real shell, so links are recorded and nothing is opened. The previous
  // handler is put back right after the dialog closes.
  TShellHandler previous = SetShellHandler([&](const String& Url) {
    opened.push_back(Url);
    return true;
  });
  String version, mark;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxAboutForm*>(f);
    version = d->Label2->Caption();
    mark = d->Label10->Caption();
    d->LabelClick(d->Label5);
    d->LabelClick(d->Label9);
    // Adds nothing to opened, which must hold two entries in the end.
    d->LabelClick(d->Label4);  // no link
    // The key goes to whatever has the focus, and Escape is what closes the dialog here.
    d->SetFocus();
    TypeKey(Qt::Key_Escape);
  });
  ShowAboutBox(Designer.get());
  SetShellHandler(previous);
  EXPECT_EQ(version, "版本 3.23.7");
  EXPECT_EQ(mark, "®");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0].find("vizerav"), String::npos);
  // Position 0 means that the text begins with "mailto:".
  EXPECT_EQ(opened[1].rfind("mailto:", 0), 0u);
}

}  // namespace
