// The designer's command table against the window it describes: every button, box, menu item
// and action of the window's layout has its row, each row names a control of the window, and
// what a row says the control runs is what the window binds it to.
#include "DesignerWindowFixture.h"

#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/TypInfo.h"
#include "gui/ActnList.h"
#include "gui/Menus.h"
#include "gui/ToolBar.h"
#include "report/designer/window/frxDesignerCommands.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

class DesignerCommandTable : public DesignerWindowFixture {
protected:
  void Open() {
    AddPage("Page1");
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    W->Show();
    Application->ProcessMessages();
  }
};

// The names of the layout's buttons, boxes, menu items and actions, in the layout's order.
std::vector<String> CommandControlsOfTheLayout() {
  const String layout = LoadResourceString("forms/TfrxDesignerForm.txt");
  static const std::regex object(R"(object (\w+): (TToolButton|TMenuItem|TComboBox|TAction)\b)");
  std::vector<String> names;
  for (std::sregex_iterator it(layout.begin(), layout.end(), object), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

bool IsSeparator(TComponent* C) {
  if (auto* b = dynamic_cast<TToolButton*>(C)) return b->Style() == tbsSeparator;
  if (auto* m = dynamic_cast<TMenuItem*>(C)) return m->IsLine();
  return false;
}

// What using the control runs as the window bound it: its action's name, else the handler of
// its click (of its execution, for an action); "" for neither.
String Binding(TComponent* C) {
  if (IsPublishedProp(C, "Action"))
    if (TObject* action = GetObjectProp(C, "Action")) return static_cast<TComponent*>(action)->Name();
  return MethodName(GetMethodProp(C, dynamic_cast<TAction*>(C) ? "OnExecute" : "OnClick"));
}

}  // namespace

TEST_F(DesignerCommandTable, EveryControlOfTheLayoutHasItsRowAndRunsWhatTheRowSays) {
  Open();
  const std::vector<String> names = CommandControlsOfTheLayout();
  ASSERT_GT(names.size(), 200u) << "the layout's tool bars, menus and actions";
  int rows = 0;
  for (const String& name : names) {
    SCOPED_TRACE(name);
    TComponent* control = W->FindComponent(name);
    ASSERT_NE(control, nullptr);
    if (IsSeparator(control)) {
      EXPECT_EQ(FindDesignerCommand(name), nullptr) << "a separator runs nothing";
      continue;
    }
    const TfrxDesignerCommand* row = FindDesignerCommand(name);
    ASSERT_NE(row, nullptr) << "no row in the command table";
    ++rows;
    EXPECT_EQ(String(row->Runs), Binding(control));
    if (row->Enabled == TfrxEnabledWhen::ByAction) {
      EXPECT_NE(dynamic_cast<TAction*>(GetObjectProp(control, "Action")), nullptr);
    }
  }
  EXPECT_EQ(rows, static_cast<int>(DesignerCommands().size())) << "a row for each control, no row for another";
}

TEST_F(DesignerCommandTable, RowsNameTheirRestrictionAndFormattingRowsRunTheFormattingHandlers) {
  std::set<String> seen;
  for (const TfrxDesignerCommand& c : DesignerCommands()) {
    SCOPED_TRACE(c.Control);
    EXPECT_TRUE(seen.insert(UpperCase(c.Control)).second) << "one row per control";
    const bool restricted = c.Enabled == TfrxEnabledWhen::Restricted || c.Enabled == TfrxEnabledWhen::DeletePage ||
                            c.Enabled == TfrxEnabledWhen::Save || c.Enabled == TfrxEnabledWhen::PageSettings;
    EXPECT_EQ(restricted, !c.Restrictions.Empty()) << "a restriction exactly where the rule reads one";
    const String runs = c.Runs;
    if (c.Format != TfrxFormatCommand::None)
      EXPECT_TRUE(runs == "ToolButtonClick" || runs == "ColorButtonClick" || runs == "FrameStyleBClick") << runs;
    else
      EXPECT_NE(runs, "ToolButtonClick") << "ToolButtonClick needs a formatting command";
  }
}

TEST_F(DesignerCommandTable, RestrictedRowsAreDisabledByTheirRestrictionOnly) {
  TfrxDesigner designer(nullptr);
  designer.SetRestrictions({drDontCreatePage, drDontChangeReportOptions});
  Open();
  for (const TfrxDesignerCommand& c : DesignerCommands()) {
    if (c.Enabled != TfrxEnabledWhen::Restricted) continue;
    SCOPED_TRACE(c.Control);
    TComponent* control = W->FindComponent(c.Control);
    const bool enabled = dynamic_cast<TAction*>(control) ? static_cast<TAction*>(control)->Enabled()
                                                          : static_cast<TMenuItem*>(control)->Enabled();
    const bool blocked = c.Restrictions.Contains(drDontCreatePage) || c.Restrictions.Contains(drDontChangeReportOptions);
    EXPECT_EQ(enabled, !blocked);
  }
  EXPECT_FALSE(W->NewPageB->Enabled()) << "a button follows its restricted action";
  EXPECT_TRUE(W->OpenB->Enabled());
}
