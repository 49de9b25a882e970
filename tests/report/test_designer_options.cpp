// The designer options dialog opened through the designer window's options command: what it
// shows, what OK writes into the window and its settings store, and what Cancel, a bad number
// and the defaults button leave behind.
#include "GuiTestUtil.h"
#include "ModalStep.h"
#include "TempFolder.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/StringList.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/window/frxEditOptions.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/model/frxClass.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxPages.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace guitest;
using report_test::TModalStep;

namespace {

// Holds what a test shares: a temporary folder, a report whose settings file lies in that folder,
// and the window opened on that report. A test first gives the report its pages, then calls Open,
// plays edits on the dialog through RunOptions, and reads the result from the window or from
// StoredSettings. Because the settings file belongs to the fixture and not to the window, a second
// window in the same test starts from what the first one left.
class DesignerOptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Report = std::make_unique<TfrxReport>(nullptr);
    Report->SetIniFile(Folder / "designer.ini");
  }
  void TearDown() override {
    // The window goes first, while the report it was opened on still exists: the report is a
    // member and is destroyed after TearDown. Deleting null does nothing, so a test that opened no
    // window also passes through here.
    delete W;
    Application->ProcessMessages();
  }
  void Open() {
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    W->SetWindowState(wsNormal);
    W->SetBounds(0, 0, 1000, 700);
    W->Show();
    Application->ProcessMessages();
  }
  void AddReportPage() {
    auto* p = new TfrxReportPage(Report.get());
    p->SetParent(Report.get());
    p->SetName("Page1");
    p->TakePrinterDefaults();
  }
  // Runs the options command with Step played on the dialog.
  void RunOptions(std::function<void(TfrxOptionsEditor*)> Step) {
    // Fails the test when no dialog came up, or when the one that did has another class: the
    // ASSERT inside the lambda returns from the lambda alone, so ran stays false.
    bool ran = false;
    // Has to exist before the click, because the dialog runs and closes within Click.
    TModalStep step([&](TCustomForm* f) {
      auto* d = dynamic_cast<TfrxOptionsEditor*>(f);
      ASSERT_NE(d, nullptr) << "the options command opens the options dialog";
      ran = true;
      Step(d);
    });
    W->OptionsMI->Click();
    EXPECT_TRUE(ran);
  }
  // Every setting the window stores, as the store's text.
  String StoredSettings() {
    // Saving first brings the file up to the window's present state. Comparing two of these texts
    // therefore also catches a setting the dialog changed in the window without storing it.
    W->SaveState();
    String text;
    EXPECT_TRUE(ReadFileToString(Folder / "designer.ini", text));
    return text;
  }

  TempFolder Folder;
  std::unique_ptr<TfrxReport> Report;
  TfrxDesignerForm* W = nullptr;
};

// ---------------------------------------------------------------- OK and Cancel

TEST_F(DesignerOptionsTest, OkWritesEveryControlIntoTheDesignerAndTheNextWindowStartsWithIt) {
  AddReportPage();
  Open();
  // Starts from centimetres, so that the switch to inches below is a real change for both the
  // window and the report.
  W->SetReportUnits(ruCM);
  // Answers the colour dialogs in order: red goes to WorkspaceB, yellow to ToolB. None may be left
  // over after OK.
  TDialogScript colours;
  colours.Color(clRed).Color(clYellow);
  std::vector<String> customColors;
  RunOptions([&](TfrxOptionsEditor* d) {
    EXPECT_EQ(d->Caption(), "设计选项");
    EXPECT_EQ(d->RestoreDefaultsB->Caption(), "还原默认设置");
    EXPECT_TRUE(d->CMRB->Checked());
    EXPECT_TRUE(d->CME->Enabled());
    EXPECT_EQ(d->CME->Text(), "0.1");
    EXPECT_EQ(d->PixelsE->Text(), "4");
    EXPECT_EQ(d->GapE->Text(), "4");
    // Compared with the live window instead of a fixed number, so the test doesn't depend on the
    // platform's default font.
    EXPECT_EQ(d->CodeWindowSizeCB->Text(), IntToStr(W->CodeWindow()->Font()->Size()));
    EXPECT_EQ(d->MemoEditorFontCB->Text(), W->MemoFontName());
    EXPECT_EQ(d->CodeWindowSizeCB->Items()->Count(), 6);
    EXPECT_FALSE(d->StartupCB->Visible()) << "no connections command, no startup screen";

    d->InchesRB->SetChecked(true);
    d->CME->SetText("0,25");  // either decimal separator
    d->InchesE->SetText("0.5");
    d->PixelsE->SetText("8");
    d->DialogFormE->SetText("6");
    d->ShowGridCB->SetChecked(false);
    d->AlignGridCB->SetChecked(false);
    d->CodeWindowFontCB->SetText("DejaVu Sans Mono");
    d->CodeWindowSizeCB->SetText("12");
    d->MemoEditorFontCB->SetText("Courier New");
    // The blanks around the number are accepted: 14 is what the window gets.
    d->MemoEditorSizeCB->SetText(" 14 ");
    d->ObjectFontCB->SetChecked(false);
    d->WorkspaceB->Click();
    d->ToolB->Click();
    TStrings* custom = d->ColorDialog->CustomColors();
    for (int i = 0; i < custom->Count(); ++i) customColors.push_back(custom->Strings(i));
    EXPECT_EQ(d->WorkspaceColor(), clRed);
    EXPECT_EQ(d->ToolsColor(), clYellow);
    d->LCDCB->SetChecked(true);
    // The opposite of the present value, so OK has something to change whatever the default is.
    d->EditAfterInsCB->SetChecked(!W->EditAfterInsert());
    d->FreeBandsCB->SetChecked(true);
    d->GapE->SetText("9");
    d->BandsCaptionsCB->SetChecked(false);
    d->DropFieldsCB->SetChecked(false);
    d->Repaint();
    // Lets the pending paint events run before the dialog is grabbed into the picture.
    Application->ProcessMessages();
    QDir().mkpath("screens");
    EXPECT_TRUE(WidgetOf(d)->grab().toImage().save("screens/designer_options.png"));
    d->OkB->Click();
  });
  EXPECT_EQ(colours.Pending(), 0);
  // One custom colour: the button face as six hexadecimal digits.
  ASSERT_EQ(customColors.size(), 1u);
  EXPECT_EQ(customColors[0].substr(0, 7), "ColorA=");
  // Seven characters of "ColorA=" and six digits make 13.
  EXPECT_EQ(customColors[0].size(), 13u) << customColors[0];
  EXPECT_EQ(customColors[0].find_first_not_of("0123456789ABCDEF", 7), String::npos) << customColors[0];

  // The value as OK left it, which the next window must start with.
  bool editAfterInsert = W->EditAfterInsert();
  // Run twice, on the window that was edited and on a fresh one. W is captured by reference, so
  // the second run reads the new window, and the trace text tells which run failed.
  auto check = [&](const char* When) {
    SCOPED_TRACE(When);
    EXPECT_EQ(W->Units(), ruInches);
    EXPECT_EQ(W->ReportUnits(), ruInches) << "the chosen unit becomes the report's";
    EXPECT_DOUBLE_EQ(W->GridSizeCm(), 0.25);
    EXPECT_DOUBLE_EQ(W->GridSizeInch(), 0.5);
    EXPECT_DOUBLE_EQ(W->GridSizePixels(), 8);
    EXPECT_DOUBLE_EQ(W->GridSizeDialog(), 6);
    EXPECT_FALSE(W->ShowGrid());
    EXPECT_FALSE(W->GridAlign());
    EXPECT_EQ(W->CodeWindow()->Font()->Name(), "DejaVu Sans Mono");
    EXPECT_EQ(W->CodeWindow()->Font()->Size(), 12);
    EXPECT_EQ(W->MemoFontName(), "Courier New");
    EXPECT_EQ(W->MemoFontSize(), 14);
    EXPECT_FALSE(W->UseObjectFont());
    EXPECT_EQ(W->WorkspaceColor(), clRed);
    EXPECT_EQ(W->ToolsColor(), clYellow);
    EXPECT_TRUE(W->Workspace()->GridLCD());
    EXPECT_EQ(W->EditAfterInsert(), editAfterInsert);
    EXPECT_TRUE(W->Workspace()->FreeBands());
    EXPECT_EQ(W->Workspace()->BandsGap(), 9);
    EXPECT_FALSE(W->Workspace()->ShowBandCaptions());
    EXPECT_FALSE(W->DropFields());
  };
  check("after OK");
  // The workspace works in the new unit at once: half an inch between grid points.
  EXPECT_EQ(W->Workspace()->GridType(), gkInch);
  // 0.5 inch at 96 pixels an inch is 48.
  EXPECT_NEAR(W->Workspace()->GridX(), 48, 1e-9);

  // StoredSettings isn't called in this test, so the values must reach the next window through
  // what OK and closing the window stored by themselves.
  delete W;
  // Keeps TearDown from deleting the old window again should Open fail.
  W = nullptr;
  Open();
  check("in the next window");
}

TEST_F(DesignerOptionsTest, CancelAfterEveryEditLeavesTheDesignerAsItWas) {
  AddReportPage();
  Open();
  W->ConnectionsMI->SetVisible(true);
  // Taken after the menu item was shown, so that the dialog is all that lies between the two
  // texts.
  String before = StoredSettings();
  TDialogScript colours;
  colours.Color(clRed);
  bool startupShown = false;
  RunOptions([&](TfrxOptionsEditor* d) {
    startupShown = d->StartupCB->Visible();
    d->PixelsRB->SetChecked(true);
    d->CME->SetText("0.5");
    d->GapE->SetText("20");
    // Switches are flipped from their present state, so a value that leaked past Cancel would
    // differ from the stored one.
    d->ShowGridCB->SetChecked(!d->ShowGridCB->Checked());
    d->StartupCB->SetChecked(!d->StartupCB->Checked());
    d->MemoEditorSizeCB->SetText("8");
    d->WorkspaceB->Click();
    d->CancelB->Click();
  });
  EXPECT_TRUE(startupShown) << "the startup switch comes with the connections command";
  EXPECT_EQ(StoredSettings(), before);
  EXPECT_EQ(W->Units(), ruCM);
}

// ---------------------------------------------------------------- numbers

TEST_F(DesignerOptionsTest, ABadNumberIsRefusedWithItsFieldFocusedAndNothingWritten) {
  AddReportPage();
  Open();
  String before = StoredSettings();
  // One bad entry. Field is a function because the control exists only once the dialog is open,
  // and a new dialog is opened for each case.
  struct TCase {
    const char* What;
    std::function<TWinControl*(TfrxOptionsEditor*)> Field;
    const char* Text;
  };
  // A step of 0 or -0.1 reads as a number and is still refused, with the same exception as text
  // that can't be read.
  const TCase cases[] = {
      {"cm step zero (sound)", [](TfrxOptionsEditor* d) { return d->CME; }, "0"},
      {"inch step below zero (sound)", [](TfrxOptionsEditor* d) { return d->InchesE; }, "-0.1"},
      {"pixel step not a number", [](TfrxOptionsEditor* d) { return d->PixelsE; }, "abc"},
      {"dialog step zero (sound)", [](TfrxOptionsEditor* d) { return d->DialogFormE; }, "0"},
      {"code font size with decimals", [](TfrxOptionsEditor* d) { return d->CodeWindowSizeCB; }, "9.5"},
      {"text font size empty", [](TfrxOptionsEditor* d) { return d->MemoEditorSizeCB; }, ""},
      {"band gap not a number", [](TfrxOptionsEditor* d) { return d->GapE; }, "x"},
  };
  // All cases use one window and compare with the same text, so a value let through in one case
  // would fail the later ones too.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    bool threw = false, open = false, focused = false;
    RunOptions([&](TfrxOptionsEditor* d) {
      TWinControl* field = c.Field(d);
      // Fields before the bad one hold good, changed values: none may be written.
      d->ShowGridCB->SetChecked(!d->ShowGridCB->Checked());
      d->InchesRB->SetChecked(true);
      d->GapE->SetText("7");
      // Comes after the good values on purpose: in the last case the field is GapE itself, and the
      // 7 would otherwise replace the bad text.
      field->SetText(c.Text);
      try {
        // The exception comes out of Click. It is caught here so that the dialog can still be
        // looked at and then closed with Cancel.
        d->OkB->Click();
      } catch (const EConvertError&) {
        threw = true;
      }
      // No modal result means that OK didn't close the dialog.
      open = d->ModalResult() == mrNone;
      focused = d->ActiveControl() == field;
      d->CancelB->Click();
    });
    EXPECT_TRUE(threw);
    EXPECT_TRUE(open);
    EXPECT_TRUE(focused);
    EXPECT_EQ(StoredSettings(), before);
  }
}

TEST_F(DesignerOptionsTest, ADotMatrixReportKeepsItsUnitsAndTheThreeUnitGridSteps) {
  Report->SetDotMatrixReport(true);
  auto* page = new TfrxDMPPage(Report.get());
  page->SetParent(Report.get());
  page->SetName("Page1");
  Open();
  W->ChangePage(page);
  // The rest of the test has a meaning only on a character grid, so it stops here without one.
  ASSERT_EQ(W->Workspace()->GridType(), gkChars);
  TfrxRulerUnits units = W->Units(), reportUnits = W->ReportUnits();
  RunOptions([&](TfrxOptionsEditor* d) {
    for (TControl* c : std::initializer_list<TControl*>{d->CMRB, d->InchesRB, d->PixelsRB, d->CME, d->InchesE, d->PixelsE})
      EXPECT_FALSE(c->Enabled()) << c->Name();
    EXPECT_TRUE(d->DialogFormE->Enabled());
    // Disabled fields are neither read nor written, even holding something unreadable.
    d->PixelsRB->SetChecked(true);
    // 0.5 is a valid step and would show up as a changed centimetre grid if it were written, while
    // "zz" below would stop OK if it were read.
    d->CME->SetText("0.5");
    d->InchesE->SetText("zz");
    d->DialogFormE->SetText("7");
    d->OkB->Click();
  });
  EXPECT_EQ(W->Units(), units);
  EXPECT_EQ(W->ReportUnits(), reportUnits);
  EXPECT_EQ(W->Workspace()->GridType(), gkChars);
  EXPECT_DOUBLE_EQ(W->GridSizeCm(), 0.1);
  EXPECT_DOUBLE_EQ(W->GridSizeDialog(), 7);
  Report->SetDotMatrixReport(false);
}

// ---------------------------------------------------------------- defaults

TEST_F(DesignerOptionsTest, TheDefaultsButtonReloadsTheBuiltInLayoutOverWhatTheDialogShowed) {
  AddReportPage();
  Open();
  // The values set from here on differ from the built-in ones expected at the end, such as scale
  // 1.5 against 0.75 and band gap 12 against 4, so a setting that wasn't reset shows.
  W->SetScale(1.5);
  W->SetGridSizes(0.3, 0.3, 9, 9);
  W->SetReportUnits(ruPixels);
  W->SetEditAfterInsert(false);
  W->Workspace()->SetBandsGap(12);
  W->AlignTB->SetVisible(true);
  RunOptions([&](TfrxOptionsEditor* d) {
    EXPECT_TRUE(d->PixelsRB->Checked());
    // Neither this 0.7 nor the 15 typed below may survive: the button discards the edits and the
    // window ends with 0.1 and 4.
    d->CME->SetText("0.7");
    d->InchesRB->SetChecked(true);
    d->GapE->SetText("15");
    d->RestoreDefaultsB->Click();
    // The button closes the dialog by itself, with the same result as OK, so the step clicks
    // nothing more.
    EXPECT_EQ(d->ModalResult(), mrOk);
  });
  EXPECT_DOUBLE_EQ(W->Scale(), 0.75);
  EXPECT_DOUBLE_EQ(W->GridSizeCm(), 0.1);
  EXPECT_DOUBLE_EQ(W->GridSizePixels(), 4);
  EXPECT_EQ(W->Units(), ruCM);
  EXPECT_EQ(W->ReportUnits(), ruCM);
  EXPECT_TRUE(W->EditAfterInsert());
  EXPECT_EQ(W->Workspace()->BandsGap(), 4);
  EXPECT_FALSE(W->AlignTB->Visible());
  EXPECT_EQ(W->Workspace()->GridType(), gkCm);
}

}  // namespace
