#pragma once
// What the designer dialog tests share: a step run on the modal window once it is up, a
// designer with a selection, a measuring unit and a fixed answer for expressions, and a report
// with two data sets, a page, a master band and a text object.
#include "ModalStep.h"
#include "core/StringList.h"
#include "gui/Menus.h"
#include "gui/Screen.h"
#include "gui/Timers.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace designer_test {

using report_test::TModalStep;

// The designer as the editors see it: a selection and a measuring unit.
class TTestDesigner : public TfrxCustomDesigner {
public:
  explicit TTestDesigner(TfrxReport* R) : TfrxCustomDesigner(nullptr, R) {}
  TfrxRulerUnits Units = ruCM;
  void CurrentCodeLines(TStrings*) override {}
  bool AskExpression(String& Expression) override {
    Expression = "<Customers.\"Amount\"> > 0";
    return true;
  }
  void DropSelection() override {}
  void RebuildPageTabs(int) override {}
  void RefreshFromReport() override {}
  void RefreshDataTree() override {}
  void RepaintPage() override {}
};

inline std::vector<String> MenuOf(TfrxCustomDesigner* D, TfrxComponent* C) {
  TMenu menu(nullptr);
  BuildComponentMenu(D, C, &menu);
  std::vector<String> entries;
  for (int i = 0; i < menu.Items()->Count(); ++i)
    entries.push_back(menu.Items()->Items(i)->Caption() + (menu.Items()->Items(i)->Checked() ? "*" : ""));
  return entries;
}

// A report with a data set Customers (Name, Amount) and a master band on a page.
class DesignerDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Customers.SetUserName("Customers");
    Customers.Fields()->SetText("Name\nAmount");
    Orders.SetUserName("Orders");
    Orders.Fields()->SetText("Id");
    Report.DataSets()->AddDataSet(&Customers);
    Report.DataSets()->AddDataSet(&Orders);
    Page = new TfrxReportPage(&Report);
    Band = new TfrxMasterData(Page);
    Band->SetName("MasterData1");
    Memo = new TfrxMemoView(Band);
    Memo->SetName("Memo1");
    Designer = std::make_unique<TTestDesigner>(&Report);
    // The designer window's own hook comes back afterwards, for the window tests of the process.
    FWindowUnits = DesignerUnitsHook;
    DesignerUnitsHook = [](TfrxCustomDesigner* D) {
      auto* test = dynamic_cast<TTestDesigner*>(D);
      return test ? test->Units : ruCM;
    };
  }
  void TearDown() override { DesignerUnitsHook = FWindowUnits; }

  TfrxReport Report{nullptr};
  TfrxUserDataSet Customers{nullptr}, Orders{nullptr};
  TfrxReportPage* Page = nullptr;
  TfrxMasterData* Band = nullptr;
  TfrxMemoView* Memo = nullptr;
  std::unique_ptr<TTestDesigner> Designer;

private:
  TfrxRulerUnits (*FWindowUnits)(TfrxCustomDesigner*) = nullptr;
};

}  // namespace designer_test
