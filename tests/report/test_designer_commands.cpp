// The designer window's commands driven as a person drives them: menu items and actions run,
// keys pressed, dialogs answered; what the window enables and the report that comes out are
// read back.
#include "GuiTestUtil.h"
#include "MenuTestUtil.h"
#include "DesignRegistriesKept.h"
#include "DesignerWindowFixture.h"
#include "BandKindNames.h"
#include "ModalStep.h"
#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "gui/ActnList.h"
#include "gui/ComCtrls.h"
#include "gui/TreeView.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/ImgList.h"
#include "gui/Memo.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"
#include "gui/Timers.h"
#include "gui/ToolBar.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/dialogs/frxEditHighlight.h"
#include "report/designer/dialogs/frxAbout.h"
#include "report/designer/dialogs/frxEditPage.h"
#include "report/designer/dialogs/frxEditReport.h"
#include "report/designer/dialogs/frxEditReportData.h"
#include "report/designer/dialogs/frxEditStyle.h"
#include "report/designer/dialogs/frxEditVar.h"
#include "report/designer/dialogs/frxEvaluateForm.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/dialogs/frxNewItem.h"
#include "report/common/frxRes.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxDMPClass.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/output/frxPreviewDialogs.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/model/frxShapes.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

using namespace guitest;
using namespace mnutest;
using report_test::TModalStep;

namespace {

// An editor with a dialog and two menu entries, counting what it was asked to do.
struct TEditorLog {
  // Counts calls of OpenEditor. The page menu test expects exactly one, from EditCmd, so merely
  // opening the menu must not raise it.
  int Opened = 0;
  // One pair for each menu entry that ran: the tag the entry was appended with, then the checked
  // state handed to RunMenuItem.
  std::vector<std::pair<int, bool>> Runs;
};
// The log is a function-local static because the editors are created through the registry and the
// test never holds one. It outlives a single test, so the test that reads it assigns an empty log
// first.
TEditorLog& EditorLog() {
  static TEditorLog log;
  return log;
}

// Registered for TfrxShapeView through ComponentEditorClassOf, which is why the base constructors
// are inherited unchanged. Each override only writes to EditorLog() and reports success, so
// whatever the window does afterwards is the window's own work.
class TTestShapeEditor : public TfrxComponentEditor {
public:
  using TfrxComponentEditor::TfrxComponentEditor;
  bool HasOwnEditor() override { return true; }
  bool OpenEditor() override {
    ++EditorLog().Opened;
    return true;
  }
  // The tags 7 and 8 are what identify an entry later on. The entry appended as ("Shadowed", 8,
  // true) is expected back in RunMenuItem as {8, false}: a click hands over the toggled state, not
  // the one it was built with.
  void BuildMenu() override {
    AppendMenuItem("Rounded", 7, false);
    AppendMenuItem("Shadowed", 8, true);
  }
  // Returning true tells the window that the object changed; the test expects Modified() to be set
  // after it.
  bool RunMenuItem(int Tag, bool Checked) override {
    EditorLog().Runs.emplace_back(Tag, Checked);
    return true;
  }
};

// Skips hidden items, so a position in the result equals the position in Items() only while no
// hidden item stands before it. The page menu test relies on that for index 3: it reads
// captions[3] and then clicks Items(3).
std::vector<String> PopupCaptions(TPopupMenu* Menu) {
  std::vector<String> r;
  for (int i = 0; i < Menu->Items()->Count(); ++i) {
    TMenuItem* item = Menu->Items()->Items(i);
    if (item->Visible()) r.push_back(item->Caption());
  }
  return r;
}

// Saves the report to memory and returns the bytes as one string. The length is passed explicitly,
// so the text needs no terminator and two definitions can be compared byte for byte, before a run
// and after it.
String DefinitionOf(TfrxReport* Report) {
  TMemoryStream s;
  Report->SaveToStream(&s);
  return String(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

}  // namespace

// The usual order is to build the pages on Report, call Open, choose a page and then select. W is
// the one window a test works on; a test that deletes it early sets W to nullptr at once, so that
// no pointer to a freed window stays behind.
class DesignerCommandsTest : public DesignerWindowFixture {
protected:
  // Creates the window on the current Report and returns once the pending messages are handled, so
  // handles and layout exist when the test goes on. An earlier window is not freed here: a test
  // that opens a second one deletes the first before calling this again.
  TfrxDesignerForm* Open() {
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    // A first start edits each inserted object at once; these tests insert without the editors.
    W->SetEditAfterInsert(false);
    // The fixed width matters to the drag test, which puts the data tree at x = 1010 to keep it
    // beside the window instead of over the editor.
    W->SetBounds(0, 0, 1000, 700);
    W->Show();
    Application->ProcessMessages();
    return W;
  }
  // Writes the selection vector directly, so the notification must follow or the buttons, status
  // bar and inspector would still show the former selection. The order of Objects is kept and
  // counts: alignment, the font dialog and the highlight command take the first object as their
  // model.
  void Select(std::vector<TfrxComponent*> Objects) {
    W->SelectedObjects() = std::move(Objects);
    W->NotifySelectionChanged(nullptr);
  }
  // The find dialog answered with the texts and options; OK pressed.
  void Search(TMenuItem* Item, const String& What, const String& With = "", bool FromTop = true) {
    // The step has to exist before the click, because the click opens a modal dialog and does not
    // return until that dialog is answered. The lambda runs while the dialog is up.
    TModalStep step([&](TCustomForm* f) {
      auto* d = dynamic_cast<TfrxSearchDialog*>(f);
      ASSERT_NE(d, nullptr);
      d->TextE->SetText(What);
      d->ReplaceE->SetText(With);
      // The box is set only while the dialog leaves it enabled; otherwise FromTop has no effect
      // and the dialog's own state stands.
      if (d->TopCB->Enabled()) d->TopCB->SetChecked(FromTop);
      d->SetModalResult(mrOk);
    });
    Item->Click();
    // Without this a menu item that opened no dialog at all would pass unnoticed, since the
    // lambda's own checks would never run.
    EXPECT_TRUE(step.Done());
  }
};

// ---------------------------------------------------------------- enabling

TEST_F(DesignerCommandsTest, WhatIsSelectedDecidesWhichCommandsAndButtonsAreEnabled) {
  // The data set lives on this stack frame while Report belongs to the fixture and outlives it.
  // That is why the last line of the test clears the report's list.
  TfrxUserDataSet customers(nullptr);
  customers.SetUserName("Customers");
  customers.Fields()->SetText("Name");
  Report->DataSets()->AddDataSet(&customers);
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 20, 700, 40);
  auto* memo = Add<TfrxMemoView>(band, "Memo1", 10, 0, 100, 20);
  // The memo is bound to a field, bold and right-aligned, so that its row in the table can tell
  // pressed buttons from merely enabled ones.
  memo->SetDataSet(&customers);
  memo->SetDataField("Name");
  memo->SetHAlign(haRight);
  memo->Font()->SetStyle({fsBold});
  auto* text = Add<TfrxMemoView>(band, "Memo2", 200, 0, 100, 20);
  text->SetText("Total [Sum]");
  auto* line = Add<TfrxLineView>(band, "Line1", 320, 0, 100, 0);
  auto* dialog = new TfrxDialogPage(Report.get());
  dialog->SetParent(Report.get());
  dialog->SetName("Dialog1");
  Open();
  W->ChangePage(page);

  // The columns do not all mean the same thing: Bold and AlignRight are the Down state of a
  // button, FontName to SampleFormat are Enabled states, TabOrder is the visibility of a menu
  // item, and Panel is the text of the third status bar panel.
  struct TCase {
    const char* What;
    std::function<void()> Arrange;
    bool Bold, AlignRight, FontName, FrameTop, FillColor, Delete, Edit, SetToGrid, SampleFormat, TabOrder;
    String Panel;
  };
  // The rows run in order on one window. The dialog page comes last because it changes the current
  // page, and the rows before it need the report page. In "three objects" the bold, right-aligned
  // memo is the first one selected, yet both buttons are expected up and the panel empty: with
  // several objects the window does not show the first one's values.
  const TCase cases[] = {
      {"nothing", [&] { Select({}); }, false, false, false, false, false, false, false, false, true, false, ""},
      {"the page", [&] { Select({page}); }, false, false, true, true, true, false, true, false, true, false, "Page1"},
      {"a bound memo", [&] { Select({memo}); }, true, true, true, true, true, true, true, true, true, false,
       "Memo1: Customers.\"Name\""},
      {"a memo's text", [&] { Select({text}); }, false, false, true, true, true, true, true, true, true, false,
       "Memo2: Total [Sum]"},
      {"a line", [&] { Select({line}); }, false, false, false, false, true, true, true, true, false, false, "Line1"},
      {"three objects", [&] { Select({memo, text, line}); }, false, false, true, true, true, true, false, true,
       false, false, ""},
      {"the dialog page", [&] { W->ChangePage(dialog), Select({}); }, false, false, false, false, false, false,
       false, false, false, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Arrange();
    EXPECT_EQ(W->BoldB->Down(), c.Bold);
    EXPECT_EQ(W->TextAlignRightB->Down(), c.AlignRight);
    EXPECT_EQ(W->FontNameCB->Enabled(), c.FontName);
    EXPECT_EQ(W->FrameTopB->Enabled(), c.FrameTop);
    EXPECT_EQ(W->FillColorB->Enabled(), c.FillColor);
    EXPECT_EQ(W->DeleteCmd->Enabled(), c.Delete);
    EXPECT_EQ(W->EditCmd->Enabled(), c.Edit);
    EXPECT_EQ(W->SetToGridB->Enabled(), c.SetToGrid);
    EXPECT_EQ(W->SampleFormatB->Enabled(), c.SampleFormat);
    EXPECT_EQ(W->TabOrderMI->Visible(), c.TabOrder);
    EXPECT_EQ(W->StatusBar->Panels()->Items(2)->Text(), c.Panel);
    // Bold is true only for the bound memo, so this also checks that the font box shows that
    // memo's font name.
    if (c.Bold) { EXPECT_EQ(W->FontNameCB->Text(), memo->Font()->Name()); }
  }
  Report->DataSets()->Clear();
}

TEST_F(DesignerCommandsTest, TheFontButtonDropsTheDotMatrixStylesOnlyInDotMatrixReports) {
  Report->SetDotMatrixReport(true);
  // The page is built by hand because AddPage yields a TfrxReportPage, while the dot-matrix
  // behaviour depends on the page class. The constructor argument makes the report the owner;
  // SetParent puts the page among its pages.
  auto* page = new TfrxDMPPage(Report.get());
  page->SetParent(Report.get());
  page->SetName("Page1");
  auto* memo = Add<TfrxDMPMemoView>(page, "Memo1", 10, 10, 100, 20);
  // Two of the styles are set and italic is not, so the three check marks read below cover both
  // states.
  memo->SetFontStyle({fsxBold, fsxCondensed});
  Open();
  W->ChangePage(page);
  Select({memo});
  EXPECT_EQ(W->FontB->DropdownMenu(), W->DMPPopup);
  EXPECT_TRUE(W->FontB->Enabled());
  EXPECT_TRUE(W->BoldMI->Checked());
  EXPECT_TRUE(W->CondensedMI->Checked());
  EXPECT_FALSE(W->ItalicMI->Checked());
  // A dot-matrix page has no fonts, colours or frame styles of its own.
  EXPECT_FALSE(W->FontNameCB->Enabled());
  EXPECT_FALSE(W->FrameColorB->Enabled());
  EXPECT_FALSE(W->StyleCB->Enabled());

  // The flag changes directly on the report, without a window command, so UpdateControls is called
  // by hand to let the window read it again. Page and selection stay as they were, which leaves
  // the flag as the only cause of the lost drop-down menu.
  Report->SetDotMatrixReport(false);
  W->UpdateControls();
  EXPECT_EQ(W->FontB->DropdownMenu(), nullptr);
}

// ---------------------------------------------------------------- selection, order, editors

TEST_F(DesignerCommandsTest, SelectAllTakesTheBandOfTheSelectedObjectElseThePage) {
  // The title is created after the master band although it lies above it. The last expectation,
  // {band, title}, therefore shows that the selection follows the order of the objects on the page
  // and not their position.
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 20, 700, 40);
  auto* a = Add<TfrxMemoView>(band, "Memo1", 10, 0, 100, 20);
  auto* b = Add<TfrxMemoView>(band, "Memo2", 200, 0, 100, 20);
  auto* title = Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 700, 20);
  Open();
  W->ChangePage(page);
  Select({a});
  W->SelectAllCmd->Execute();
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{a, b}));
  Select({});
  // The command is run once through its action and once by its key. The key goes to the focused
  // control, hence the focus on the workspace first.
  W->Workspace()->SetFocus();
  TypeKey(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{band, title}));
}

TEST_F(DesignerCommandsTest, FrontAndBackMoveTheSelectionInItsParentButNotObjectsThatMayNotMove) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 20, 700, 40);
  auto* a = Add<TfrxMemoView>(band, "A", 0, 0, 10, 10);
  auto* b = Add<TfrxMemoView>(band, "B", 0, 0, 10, 10);
  auto* c = Add<TfrxMemoView>(band, "C", 0, 0, 10, 10);
  auto* d = Add<TfrxMemoView>(band, "D", 0, 0, 10, 10);
  // D is the object that may not move. The first command does not touch it; the second has it
  // selected along with the others.
  d->SetRestrictions({rfDontMove});
  Open();
  W->ChangePage(page);
  // Joins the names in child order, so one string shows the whole stacking: the first letter is
  // the object at the back, the last the one in front.
  auto order = [&] {
    String r;
    for (int i = 0; i < band->ObjectCount(); ++i) r += band->Objects(i)->Name();
    return r;
  };
  // From "ABCD", bringing A and B to the front leaves C and D behind them: "CDAB".
  Select({a, b});
  W->BringToFrontCmd->Execute();
  EXPECT_EQ(order(), "CDAB");
  // From "CDAB", B and A go to the back in the order they were selected, which gives "BA" before
  // the rest. D is selected too but restricted, so it keeps its place after C: "BACD".
  Select({b, a, d});
  W->SendToBackCmd->Execute();
  EXPECT_EQ(order(), "BACD");
  (void)c;
  EXPECT_TRUE(W->Modified());
}

TEST_F(DesignerCommandsTest, ThePageMenuCarriesTheEditorsEntriesAfreshOnEachOpening) {
  TfrxReportPage* page = AddPage("Page1");
  auto* shape = Add<TfrxShapeView>(page, "Shape1", 10, 10, 50, 50);
  auto* memo = Add<TfrxMemoView>(page, "Memo1", 100, 10, 50, 20);
  // Declared before the registration so that it holds the registries as they were, and the test
  // editor does not stay registered for later tests.
  TDesignRegistriesKept keep;
  ComponentEditorRegistry().RegisterEditorClass(TfrxShapeView::StaticClass(),
                                                ComponentEditorClassOf<TTestShapeEditor>());
  // The log is shared by the whole process, so counts from an earlier run in the same process have
  // to go first.
  EditorLog() = {};
  Open();
  W->ChangePage(page);
  Select({shape});
  W->PagePopupPopup(W->PagePopup);
  W->PagePopupPopup(W->PagePopup);  // a second opening replaces the entries, never adds to them
  std::vector<String> captions = PopupCaptions(W->PagePopup);
  // Guards the fixed indices below. The separator stands at 1 and the editor's entries follow at 2
  // and 3; had the second opening added to the first, the later count of "Rounded" could not drop
  // to zero so simply either.
  ASSERT_GE(captions.size(), 4u);
  EXPECT_EQ(captions[1], "-");
  EXPECT_EQ(captions[2], "Rounded");
  EXPECT_EQ(captions[3], "Shadowed");
  EXPECT_TRUE(W->EditMI1->Enabled());
  EXPECT_TRUE(W->EditMI1->Default());

  // Runs the entry with tag 8, which was appended as checked, so the editor receives false.
  W->PagePopup->Items()->Items(3)->Click();
  EXPECT_EQ(EditorLog().Runs, (std::vector<std::pair<int, bool>>{{8, false}}));
  EXPECT_TRUE(W->Modified());
  W->EditCmd->Execute();
  EXPECT_EQ(EditorLog().Opened, 1);

  // Nothing selected: no editor, so no entries and no edit item.
  (void)memo;
  // The menu is built again for an empty selection. The entries of the former selection must be
  // gone, and the separator that set them apart is hidden with them.
  Select({});
  W->PagePopupPopup(W->PagePopup);
  captions = PopupCaptions(W->PagePopup);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), String("Rounded")), 0);
  EXPECT_FALSE(W->EditMI1->Enabled());
  EXPECT_FALSE(W->SepMI12->Visible());
}

// ---------------------------------------------------------------- pages

TEST_F(DesignerCommandsTest, PagesAreAddedWithNumberedNamesAndASubreportGoesWithItsPage) {
  // Page2 exists only as the target of the subreport. Deleting it later has to remove Subreport1
  // from Page1 as well, or that object would point at a page that no longer exists.
  TfrxReportPage* first = AddPage("Page1");
  TfrxReportPage* sub = AddPage("Page2");
  auto* s = Add<TfrxSubreport>(first, "Subreport1", 10, 10, 100, 20);
  s->SetPage(sub);
  Open();
  W->NewPageCmd->Execute();
  ASSERT_EQ(Report->CountPages(), 3);
  // Page1 and Page2 are taken, so the next free number is 3. Dialog pages are counted under their
  // own prefix, so the first one is DialogPage1 although the report already holds three pages.
  EXPECT_EQ(Report->PageAt(2)->Name(), "Page3");
  EXPECT_EQ(W->Page(), Report->PageAt(2));
  W->NewDialogCmd->Execute();
  ASSERT_EQ(Report->CountPages(), 4);
  auto* dialog = dynamic_cast<TfrxDialogPage*>(Report->PageAt(3));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Name(), "DialogPage1");
  EXPECT_EQ(dialog->Width(), 300);
  EXPECT_EQ(dialog->Height(), 200);

  // Four pages become three, the window moves to Page1, and the subreport can no longer be found
  // there.
  W->ChangePage(sub);
  W->DeletePageCmd->Execute();
  EXPECT_EQ(Report->CountPages(), 3);
  EXPECT_EQ(first->FindObject("Subreport1"), nullptr);
  EXPECT_EQ(W->Page(), first);
  EXPECT_TRUE(W->Modified());
}

TEST_F(DesignerCommandsTest, PageCommandsAreBlockedByTheDesignerComponent) {
  AddPage("Page1");
  TfrxDesigner restrictions(nullptr);
  restrictions.SetRestrictions({drDontCreatePage, drDontDeletePage});
  // MakeCurrent stores a designer for all windows, and this one is a local object. The end of the
  // test therefore deletes the window first and then sets the current designer back to nullptr,
  // before the local goes out of scope.
  TfrxDesigner::MakeCurrent(&restrictions);
  Open();
  // The handlers are called directly, which passes by the disabled action. So the restriction has
  // to hold inside the handlers too, and not only in the enabled state checked below.
  W->NewPageCmdExecute(nullptr);
  W->NewDialogCmdExecute(nullptr);
  EXPECT_EQ(Report->CountPages(), 1);
  EXPECT_FALSE(W->NewPageCmd->Enabled());
  delete W;
  W = nullptr;
  TfrxDesigner::MakeCurrent(nullptr);
}

// ---------------------------------------------------------------- preview

TEST_F(DesignerCommandsTest, APreviewLeavesTheDefinitionAsItWasWhateverTheScriptDid) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 700, 40);
  Add<TfrxMemoView>(band, "Memo1", 10, 0, 100, 20)->SetText("before");
  // Paper sizes as a loaded definition has them, so the text compares byte for byte.
  page->SetPaperWidth(210);
  page->SetPaperHeight(297);
  // The script changes both a text and the page's name. Restoring must undo the rename as well,
  // since a page known only by its old name could not be found again.
  Report->ScriptText()->SetText("begin\n  Memo1.Text := 'after';\n  Page1.Name := 'Renamed';\nend.");
  Open();
  W->ChangePage(page);
  // Taken after the window opened and chose its page, so anything that opening itself writes into
  // the report is already part of the reference text.
  String before = DefinitionOf(Report.get());
  TModalStep closePreview([](TCustomForm* f) { f->SetModalResult(mrCancel); });
  W->PreviewCmd->Execute();
  EXPECT_TRUE(closePreview.Done());
  EXPECT_EQ(DefinitionOf(Report.get()), before);
  // Page and memo are asked for again instead of using the pointers from before the run, because
  // restoring the definition need not keep the same objects.
  EXPECT_EQ(W->Page(), Report->PageAt(0));
  ASSERT_NE(Report->FindObject("Memo1"), nullptr);
  EXPECT_EQ(static_cast<TfrxMemoView*>(Report->FindObject("Memo1"))->Text(), "before");
}

// A picture that cannot be played is named in one box a preview: the run names it; the
// definition the run reads back and the one the designer puts back say nothing more.
TEST_F(DesignerCommandsTest, APreviewNamesADamagedPictureInOneBox) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 700, 140);
  auto* picture = Add<TfrxPictureView>(band, "Picture1", 0, 20, 200, 100);
  // The four signature bytes replace four zeros at offset 40, so the buffer stays 100 bytes long:
  // enough to be taken for a metafile, with nothing in it to play.
  String damaged(100, '\0');  // an EMF signature and nothing else
  damaged.replace(40, 4, " EMF");
  TStringStream in(damaged);
  // Rewinds the stream so that the picture is read from its first byte.
  in.SetPosition(0);
  picture->LoadPictureFromStream(&in);
  Report->EngineOptions()->SetNewSilentMode(simMessageBoxes);
  Report->EngineOptions()->SetReloadAfterRun(true);
  Open();
  W->ChangePage(page);
  // Records the message boxes that appear from here on. It is set up before the command runs,
  // since the box is raised during the preview.
  guitest::TBoxRecorder boxes;
  bool ran = false;
  // The preview is closed once its run has made the page.
  TTimer closer(nullptr);
  closer.SetInterval(10);
  // A modal step that closes the preview as soon as it shows would come too early here: the
  // picture must first be drawn by the run. Each tick therefore returns without doing anything
  // until the preview is visible, has stopped preparing and holds at least one page.
  closer.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
    auto* preview = dynamic_cast<TfrxPreviewForm*>(Report->PreviewForm());
    if (!preview || !preview->Visible() || preview->Preview()->Preparing() || preview->Preview()->PageCount() == 0)
      return;
    ran = true;
    preview->SetModalResult(mrCancel);
  }));
  W->PreviewCmd->Execute();
  // The run is over; the timer is stopped so that no further tick touches the locals the lambda
  // refers to.
  closer.SetEnabled(false);
  EXPECT_TRUE(ran);
  int naming = 0;
  // Adds 1 for each box whose text names the picture. Two checks are needed: the first says the
  // picture was named once, the second that no other box came with it.
  for (const auto& c : boxes.Calls) naming += c.Text.find("Picture1: 图元文件无法播放") != String::npos;
  EXPECT_EQ(naming, 1);
  EXPECT_EQ(boxes.Calls.size(), 1u);
}

TEST_F(DesignerCommandsTest, AScriptThatDoesNotCompileSendsTheCaretToTheError) {
  TfrxReportPage* page = AddPage("Page1");
  Report->ScriptText()->SetText("begin\n  x := ;\nend.");
  Open();
  W->ChangePage(page);
  String before = DefinitionOf(Report.get());
  // Given no answers to play. It only records, so that the empty Asked() below proves the error
  // went to the error bar and not into a message box.
  TDialogScript person;
  W->PreviewCmd->Execute();
  // A null page means the code tab. The command was started from a report page, so the window must
  // have changed tabs by itself.
  EXPECT_EQ(W->Page(), nullptr);
  EXPECT_TRUE(W->CodePanel->Visible());
  EXPECT_EQ(W->CodeWindow()->CaretPos().Y, 2);
  EXPECT_FALSE(W->CodeWindow()->ErrorBarText().empty());
  EXPECT_EQ(person.Asked().size(), 0u);
  EXPECT_EQ(DefinitionOf(Report.get()), before);
}

// The script counts an error's column in characters, the editor's columns and the status
// bar too: after three characters of two cells each (结, 束, 😀) the error's character stands
// three cells further right than its column, and the caret is drawn there.
TEST_F(DesignerCommandsTest, AnErrorAfterWideCharactersPutsTheCaretOnItsCharacter) {
  TfrxReportPage* page = AddPage("Page1");
  Report->ScriptText()->SetText("begin\nend.");
  Open();
  auto errorCaret = [&](const char* Line) {
    TStringList code;
    code.SetText(String("begin\n") + Line + "\nend.");
    W->CodeWindow()->SetLines(&code);
    W->ChangePage(page);
    W->PreviewCmd->Execute();
    EXPECT_FALSE(W->CodeWindow()->ErrorBarText().empty());
    return W->CodeWindow()->CaretPos();
  };
  const TPoint narrow = errorCaret("  s := 'abc'; x := ;");
  ASSERT_EQ(narrow.Y, 2);
  // In this line the first statement and the blank after it fill columns 1 to 14 and x stands at
  // 15. A caret beyond 14 therefore belongs to the second statement, not to the string.
  ASSERT_GT(narrow.X, 14) << "the error lies after the string";
  const TPoint wide = errorCaret("  s := '结束😀'; x := ;");
  EXPECT_EQ(wide, narrow) << "the same character column";
  // Cells count from 0 and columns from 1, so without wide characters the cell is X - 1. Three
  // characters of two cells each add one cell apiece, which gives the 3.
  EXPECT_EQ(W->CodeWindow()->CellOfColumn(2, wide.X), wide.X - 1 + 3);
  EXPECT_EQ(W->PositionText(), "2; " + IntToStr(wide.X));
}

// ---------------------------------------------------------------- find and replace

TEST_F(DesignerCommandsTest, FindOnAPageWalksTheTextObjectsAndNeverWrapsAround) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 20, 700, 40);
  auto* a = Add<TfrxMemoView>(band, "Memo1", 10, 0, 100, 20);
  // "Total price" and "PRICE each" differ in case and both are to be found by "price"; Search
  // leaves the dialog's case option as it stands. Memo2 lies between them without the word and
  // must be passed over.
  a->SetText("Total price");
  Add<TfrxMemoView>(band, "Memo2", 120, 0, 100, 20)->SetText("nothing here");
  auto* c = Add<TfrxMemoView>(band, "Memo3", 240, 0, 100, 20);
  c->SetText("PRICE each");
  Open();
  W->ChangePage(page);
  EXPECT_FALSE(W->FindNextMI->Enabled());
  Search(W->FindMI, "price");
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{a}));
  EXPECT_TRUE(W->FindNextMI->Enabled());
  // Searches on with the text given before; no dialog is answered here.
  W->FindNextMI->Click();
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{c}));
  TDialogScript person;
  // The answer is queued before the click because the box is modal. This third search starts
  // behind Memo3 and must report failure instead of returning to Memo1, and the selection stays on
  // the last hit.
  person.Button(IDOK);
  W->FindNextMI->Click();
  ASSERT_EQ(person.Asked().size(), 1u);
  EXPECT_EQ(person.Asked()[0].Text, "文本 'price' 找不到");
  EXPECT_EQ(person.Asked()[0].Caption, "资讯");
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{c}));
}

TEST_F(DesignerCommandsTest, ReplaceAllOnTheCodeTabDoublesEachHitOnceAndEnds) {
  AddPage("Page1");
  // The replacement "aa" contains the searched "a". A search that went on inside the inserted text
  // would never end, so it has to continue behind it: the three hits turn "a b" and "ba a" into
  // "aa b" and "baa aa".
  Report->ScriptText()->SetText("a b\nba a");
  Open();
  W->ChangePage(nullptr);
  TDialogScript person;
  // One answer covers all three hits. Unanswered() being 0 further down says that no second
  // question came up.
  person.Button(mrAll);
  Search(W->ReplaceMI, "a", "aa");
  TStringList lines;
  lines.Assign(W->CodeWindow()->GetTrimmedLines());
  EXPECT_EQ(lines[0], "aa b");
  EXPECT_EQ(lines[1], "baa aa");
  EXPECT_EQ(person.Unanswered(), 0);
  EXPECT_TRUE(W->Modified());
}

TEST_F(DesignerCommandsTest, ReplaceAsksForEachHitAndNoEndsTheSearch) {
  TfrxReportPage* page = AddPage("Page1");
  auto* a = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  a->SetText("Cat and cat");
  auto* b = Add<TfrxMemoView>(page, "Memo2", 10, 40, 100, 20);
  b->SetText("cat");
  Open();
  W->ChangePage(page);
  TDialogScript person;
  // The first answer settles the whole of Memo1: both "Cat" and "cat" become "dog" after a single
  // yes. The second question concerns Memo2, and its no leaves that text alone and ends the
  // search.
  person.Button(mrYes).Button(mrNo);
  Search(W->ReplaceMI, "cat", "dog");
  EXPECT_EQ(a->Text(), "dog and dog");
  EXPECT_EQ(b->Text(), "cat");
  ASSERT_GE(person.Asked().size(), 1u);
  EXPECT_EQ(person.Asked()[0].Text, "替换文本 'cat'?");
}

// ---------------------------------------------------------------- view and keys

TEST_F(DesignerCommandsTest, ATypedZoomThatIsNoPositiveNumberIsRefused) {
  AddPage("Page1");
  Open();
  // Each row starts from the zoom the previous one left. After "150%" the three refused inputs
  // must put "150%" back into the box. "75,5" shows that a comma is read as the decimal mark and
  // that only the shown text is rounded: the box says 76% while the scale stays 0.755.
  struct TCase {
    const char* Typed;
    String Shown;
    double Scale;
  } cases[] = {{"150%", "150%", 1.5}, {"0", "150%", 1.5}, {"-20%", "150%", 1.5}, {"abc", "150%", 1.5},
               {"75,5", "76%", 0.755}, {"50 %", "50%", 0.5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    W->ScaleCB->SetText(c.Typed);
    // The Return key goes to the focused control, and it is the key that applies the typed text.
    W->ScaleCB->SetFocus();
    TypeKey(Qt::Key_Return);
    EXPECT_EQ(W->ScaleCB->Text(), c.Shown);
    EXPECT_DOUBLE_EQ(W->Scale(), c.Scale);
  }
}

TEST_F(DesignerCommandsTest, ViewItemsToggleRulersGuidesAndToolBars) {
  TfrxReportPage* page = AddPage("Page1");
  page->HGuides()->Add("10");
  Open();
  W->ChangePage(page);
  W->ShowRulersMI->Click();
  EXPECT_FALSE(W->TopRuler->Visible());
  W->ShowRulersMI->Click();
  EXPECT_TRUE(W->TopRuler->Visible());
  W->DeleteGuidesMI->Click();
  EXPECT_EQ(page->HGuides()->Count(), 0);
  // The check marks are brought up to date when the parent item is clicked, as on opening its
  // submenu. So ToolbarsMI is clicked before each reading of TextMI, once with the bar shown and
  // once after it was hidden.
  W->ToolbarsMI->Click();
  EXPECT_TRUE(W->TextMI->Checked());
  W->TextMI->Click();
  EXPECT_FALSE(W->TextTB->Visible());
  W->ToolbarsMI->Click();
  EXPECT_FALSE(W->TextMI->Checked());
}

TEST_F(DesignerCommandsTest, CtrlEShowsTheCodeAndHelpOpensNothing) {
  TfrxReportPage* page = AddPage("Page1");
  Open();
  W->ChangePage(page);
  W->Workspace()->SetFocus();
  TypeKey(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(W->Page(), nullptr);
  EXPECT_TRUE(W->CodePanel->Visible());
  // Records without answering; the help item must raise no box.
  TDialogScript person;
  W->HelpContentsMI->Click();
  EXPECT_EQ(person.Asked().size(), 0u);
}

// ---------------------------------------------------------------- formatting and alignment

TEST_F(DesignerCommandsTest, FormattingButtonsChangeEverySelectedObjectThatMayBeModified) {
  TfrxReportPage* page = AddPage("Page1");
  auto* a = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  auto* b = Add<TfrxMemoView>(page, "Memo2", 10, 40, 100, 20);
  auto* locked = Add<TfrxMemoView>(page, "Memo3", 10, 70, 100, 20);
  // The restricted memo stays in the selection throughout. The command must pass over it and still
  // reach the others instead of refusing the whole selection.
  locked->SetRestrictions({rfDontModify});
  Open();
  W->ChangePage(page);
  Select({a, b, locked});
  auto centre = [](TControl* c) { return TPoint{c->Width() / 2, c->Height() / 2}; };

  Click(W->BoldB, centre(W->BoldB));
  EXPECT_TRUE(a->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(b->Font()->Style().Contains(fsBold));
  EXPECT_FALSE(locked->Font()->Style().Contains(fsBold));
  // The second click finds the button down and takes bold away again.
  Click(W->BoldB, centre(W->BoldB));
  EXPECT_FALSE(a->Font()->Style().Contains(fsBold));

  Click(W->FrameAllB, centre(W->FrameAllB));
  EXPECT_EQ(a->Frame()->Typ(), (TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
  // The selection is narrowed to one memo whose four lines were just set, so the click on the top
  // line button removes that single line and leaves the other three.
  Select({a});
  EXPECT_TRUE(W->FrameTopB->Down());  // the buttons show the new lines at once
  Click(W->FrameTopB, centre(W->FrameTopB));
  EXPECT_EQ(a->Frame()->Typ(), (TfrxFrameTypes{ftLeft, ftRight, ftBottom}));

  Click(W->TextAlignCenterB, centre(W->TextAlignCenterB));
  EXPECT_EQ(a->HAlign(), haCenter);
  // The vertical alignment must not disturb the horizontal one set just before; both are read
  // again afterwards.
  Click(W->TextAlignBottomB, centre(W->TextAlignBottomB));
  EXPECT_EQ(a->VAlign(), vaBottom);
  EXPECT_EQ(a->HAlign(), haCenter);
  EXPECT_TRUE(W->Modified());
}

// The picker a colour or line-style button opened: the panel on the shown drop-down form.
template <class T> T* OpenPicker() {
  // Goes through all forms on the screen and looks only at the direct controls of visible
  // drop-down forms. The result is the first control that is a T, or null when no picker is open.
  // Asking for the common base TfrxCustomSelector finds either kind.
  for (int i = 0; i < Screen->CustomFormCount(); ++i) {
    auto* f = dynamic_cast<TfrxPopupForm*>(Screen->CustomForms(i));
    if (!f || !f->Visible()) continue;
    for (int k = 0; k < f->ControlCount(); ++k)
      if (auto* p = dynamic_cast<T*>(f->Controls(k))) return p;
  }
  return nullptr;
}

TEST_F(DesignerCommandsTest, ColourAndLineStylePickersFormatEverySelectedObjectThatMayBeModified) {
  TfrxReportPage* page = AddPage("Page1");
  auto* a = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  auto* b = Add<TfrxMemoView>(page, "Memo2", 10, 40, 100, 20);
  auto* locked = Add<TfrxMemoView>(page, "Memo3", 10, 70, 100, 20);
  locked->SetRestrictions({rfDontModify});
  // The restricted memo gets a fill of its own that matches none of the choices below, so "not
  // taken" is a real finding and not chance.
  locked->SetColor(0xABCDEF);
  // The three colours of the first memo all differ, so the preset shown by a picker tells which
  // property it was read from.
  a->Font()->SetColor(0x102030);
  a->SetColor(0x405060);
  a->Frame()->SetColor(0x708090);
  Open();
  W->ChangePage(page);
  auto centre = [](TControl* c) { return TPoint{c->Width() / 2, c->Height() / 2}; };
  // Cell (row, column) of the colour picker, and row of the line-style picker.
  auto cell = [](int Row, int Col) { return TPoint{8 + 18 * Col + 6, 8 + 18 * Row + 6}; };
  // Rows are 16 pixels high from 5 down, and 8 more hits the middle: lineRow(2) is {40, 45}.
  auto lineRow = [](int Row) { return TPoint{40, 5 + 16 * Row + 8}; };

  struct TCase {
    const char* Name;
    std::function<TToolButton*()> Button;
    TColor Preset;  // what the colour picker starts from (the first selected view)
    TPoint At;
    std::function<bool(TfrxMemoView*)> Took;  // the choice arrived on the object
  };
  // The order of the rows matters: "fill without colour" expects the picker to start from
  // 0x00FF00, the colour the row before it has just given to the memo. A preset of clNone marks
  // the rows that use the line-style picker.
  const TCase cases[] = {
      {"font colour", [&] { return W->FontColorB; }, 0x102030, cell(1, 3),
       [](TfrxMemoView* m) { return m->Font()->Color() == 0x0000FF; }},
      {"fill colour", [&] { return W->FillColorB; }, 0x405060, cell(1, 4),
       [](TfrxMemoView* m) { return m->Color() == 0x00FF00; }},
      {"fill without colour", [&] { return W->FillColorB; }, 0x00FF00, cell(0, 0),
       [](TfrxMemoView* m) { return m->Color() == clNone; }},
      {"frame colour", [&] { return W->FrameColorB; }, 0x708090, cell(0, 3),
       [](TfrxMemoView* m) { return m->Frame()->Color() == 0x000080; }},
      {"frame style", [&] { return W->FrameStyleB; }, clNone, lineRow(2),
       [](TfrxMemoView* m) { return m->Frame()->Style() == fsDot; }},
      {"double frame", [&] { return W->FrameStyleB; }, clNone, {40, 103},
       [](TfrxMemoView* m) { return m->Frame()->Style() == fsDouble; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Formatting takes the style away, so it is set anew for each row; otherwise the later rows
    // would find it empty already. The modified flag is lowered for the same reason.
    a->SetStyle("Heading");
    Select({a, b, locked});
    W->FlagModified(false);
    TToolButton* button = c.Button();
    Click(button, centre(button));
    Application->ProcessMessages();
    TfrxCustomSelector* picker = nullptr;
    if (c.Preset != clNone) {
      auto* colours = OpenPicker<TfrxColorSelector>();
      ASSERT_NE(colours, nullptr);
      EXPECT_EQ(colours->SelectedColor(), c.Preset);
      picker = colours;
    } else {
      picker = OpenPicker<TfrxLineSelector>();
      ASSERT_NE(picker, nullptr);
    }
    // The same picker classes serve several buttons. The tag is what carries over from the button
    // to say which property a choice is meant for.
    EXPECT_EQ(picker->Tag(), button->Tag());
    Click(picker, c.At);
    // Lets the close of the drop-down form take effect before the checks look for open pickers.
    Application->ProcessMessages();
    EXPECT_TRUE(c.Took(a));
    EXPECT_TRUE(c.Took(b));
    EXPECT_FALSE(c.Took(locked));
    EXPECT_EQ(a->Style(), "");  // a formatted text object leaves its style
    EXPECT_TRUE(W->Modified());
    EXPECT_EQ(OpenPicker<TfrxCustomSelector>(), nullptr);  // the choice closed the picker
  }
  // Counts hidden drop-down forms as well, which OpenPicker would pass over, so a form that was
  // only hidden and not freed is noticed here.
  int popups = 0;
  for (int i = 0; i < Screen->CustomFormCount(); ++i) popups += dynamic_cast<TfrxPopupForm*>(Screen->CustomForms(i)) != nullptr;
  EXPECT_EQ(popups, 0);  // every picker's drop-down form freed itself
}

TEST_F(DesignerCommandsTest, TheFontButtonOpensTheFontDialogOnTheFirstObjectForAllOfThem) {
  TfrxReportPage* page = AddPage("Page1");
  auto* a = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  auto* b = Add<TfrxMemoView>(page, "Memo2", 10, 40, 100, 20);
  a->Font()->SetName("Courier New");
  a->Font()->SetSize(12);
  Open();
  W->ChangePage(page);
  Select({a, b});
  String preset;
  TDialogScript person;
  // The lambda stands in for the person at the dialog: it notes the font the dialog was opened
  // with, then changes it as if OK had been pressed.
  person.Font([&](TFont* f) {
    preset = f->Name();
    f->SetName("Liberation Serif");
    f->SetSize(20);
  });
  Click(W->FontB, {W->FontB->Width() / 2, W->FontB->Height() / 2});
  // Nothing pending means the dialog really opened and used its answer.
  EXPECT_EQ(person.Pending(), 0);
  EXPECT_EQ(preset, "Courier New");  // the dialog starts from the first object's font
  for (TfrxMemoView* m : {a, b}) {
    EXPECT_EQ(m->Font()->Name(), "Liberation Serif");
    EXPECT_EQ(m->Font()->Size(), 20);
  }
  EXPECT_TRUE(W->Modified());

  // Cancelled: nothing changes.
  W->FlagModified(false);
  person.Cancel();
  Click(W->FontB, {W->FontB->Width() / 2, W->FontB->Height() / 2});
  EXPECT_EQ(a->Font()->Size(), 20);
  EXPECT_FALSE(W->Modified());
}

TEST_F(DesignerCommandsTest, AFontSizeClearsTheStyleButARotationKeepsIt) {
  TfrxReportPage* page = AddPage("Page1");
  auto* memo = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  Open();
  W->ChangePage(page);
  memo->SetStyle("Heading");
  Select({memo});
  // The rotation button drops its menu; the chosen angle goes onto the text object.
  QStringList entries;
  // Set up before the press, because the press opens the menu and the entries can only be read and
  // triggered while it is open.
  WhilePopupOpen([&](QMenu* m) {
    entries = EntryTexts(m);
    QAction* ninety = FindEntry(m, "90度");
    ASSERT_NE(ninety, nullptr);
    ninety->trigger();
  });
  Press(W->RotateB, {W->RotateB->Width() / 2, W->RotateB->Height() / 2});
  Application->ProcessMessages();
  EXPECT_EQ(entries.size(), 5);
  EXPECT_EQ(memo->Rotation(), 90);
  // A rotation leaves the style name in place. The font size that follows is part of what a style
  // sets, so that one must clear it.
  EXPECT_EQ(memo->Style(), "Heading");

  W->FontSizeCB->SetText("14");
  W->FontSizeCB->SetFocus();
  ASSERT_GT(W->StyleCB->Items()->Count(), 0);
  // Puts the style box on no entry at all, so the 0 read below can only come from the window
  // updating it after the size changed. The count was checked before, so entry 0 exists.
  W->StyleCB->SetItemIndex(-1);
  TypeKey(Qt::Key_Return);
  EXPECT_EQ(memo->Font()->Size(), 14);
  EXPECT_EQ(memo->Style(), "");
  EXPECT_EQ(W->StyleCB->ItemIndex(), 0);  // the style box says "no style"

  // A size that is no number changes nothing.
  W->FontSizeCB->SetText("big");
  // The handler is called directly so that the conversion error reaches this check. The size must
  // still be 14 afterwards, which means nothing was applied before the error.
  EXPECT_ANY_THROW(W->ToolButtonClick(W->FontSizeCB));
  EXPECT_EQ(memo->Font()->Size(), 14);
}

TEST_F(DesignerCommandsTest, DotMatrixItemsToggleTheirStyle) {
  Report->SetDotMatrixReport(true);
  auto* page = new TfrxDMPPage(Report.get());
  page->SetParent(Report.get());
  page->SetName("Page1");
  auto* memo = Add<TfrxDMPMemoView>(page, "Memo1", 10, 10, 100, 20);
  // Starting from wide alone, the condensed item adds its style and the wide item then removes its
  // own. Each item touches one style and leaves the other.
  memo->SetFontStyle({fsxWide});
  Open();
  W->ChangePage(page);
  Select({memo});
  W->CondensedMI->Click();
  EXPECT_EQ(memo->FontStyle(), (TfrxDMPFontStyles{fsxWide, fsxCondensed}));
  EXPECT_TRUE(W->CondensedMI->Checked());
  W->WideMI->Click();
  EXPECT_EQ(memo->FontStyle(), (TfrxDMPFontStyles{fsxCondensed}));
}

TEST_F(DesignerCommandsTest, FitToGridRoundsBoundsAndNeverLeavesASizeOfNothing) {
  TfrxReportPage* page = AddPage("Page1");
  auto* memo = Add<TfrxMemoView>(page, "Memo1", 13, 27, 1, 22);
  Open();
  W->ChangePage(page);
  Select({memo});
  // The expected values are worked out from the grid in force, not written as fixed numbers. With
  // a step of 4, for example, a left edge of 13 would become round(3.25) * 4 = 12.
  Extended gx = W->Workspace()->GridX(), gy = W->Workspace()->GridY();
  // The width of 1 rounds to 0 only if the step is larger than 2, so without this the check on the
  // least size would prove nothing.
  ASSERT_GT(gx, 2);
  W->SetToGridB->Click();
  EXPECT_DOUBLE_EQ(memo->Left(), std::round(13 / gx) * gx);
  EXPECT_DOUBLE_EQ(memo->Top(), std::round(27 / gy) * gy);
  EXPECT_DOUBLE_EQ(memo->Width(), gx);  // 1 rounds to 0: one step instead
  EXPECT_DOUBLE_EQ(memo->Height(), std::round(22 / gy) * gy);
}

TEST_F(DesignerCommandsTest, SpreadingOrdersEdgesAsNumbers) {
  TfrxReportPage* page = AddPage("Page1");
  // Compared as text, "10001" would come before "9999". In the first row the edges in order are
  // 9000, 9999, 10000 and 10001; the outer two stay and the span of 1001 is split in three, so
  // 9999 goes to 9000 + 1001 / 3. In the last row 0, 30, 90, 300 become 0, 100, 200, 300, given
  // here in selection order.
  struct TCase {
    const char* What;
    std::vector<double> Lefts;   // in selection order
    std::vector<double> Expect;  // afterwards, same order
  } cases[] = {
      {"past ten thousand", {10001, 9999, 10000, 9000}, {10001, 9000 + 1001.0 / 3, 9000 + 2002.0 / 3, 9000}},
      {"two objects stay", {100, 500}, {100, 500}},
      {"even steps", {0, 90, 30, 300}, {0, 200, 100, 300}},
  };
  Open();
  W->ChangePage(page);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TfrxComponent*> objects;
    for (std::size_t i = 0; i < c.Lefts.size(); ++i)
      objects.push_back(Add<TfrxMemoView>(page, "", c.Lefts[i], 10, 20, 20));
    Select(objects);
    W->SpaceHorzB->Click();
    // A tolerance is needed because the steps of the first row are thirds.
    for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_NEAR(objects[i]->Left(), c.Expect[i], 1e-6) << i;
    Select({});  // the inspector lets go of them before they go
    for (TfrxComponent* o : objects) delete o;
  }
}

TEST_F(DesignerCommandsTest, AlignmentButtonsFollowTheFirstSelectedObject) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 100, 700, 60);
  // F is the model and is selected first. Its left edge is 50, its right edge 150, and its centre
  // lies at 100 across and 20 down; the expected values in the table come from these numbers.
  auto* f = Add<TfrxMemoView>(band, "F", 50, 10, 100, 20);
  auto* o = Add<TfrxMemoView>(band, "O", 300, 30, 40, 10);
  auto* fixed = Add<TfrxMemoView>(band, "Fixed", 400, 5, 40, 10);
  fixed->SetRestrictions({rfDontMove, rfDontSize});
  Open();
  W->ChangePage(page);
  // The rows build on each other, so they cannot be reordered. O starts at 300, 30 with a size of
  // 40 by 10: right edges give 150 - 40 = 110, horizontal centres 100 - 20 = 80, vertical centres
  // 20 - 5 = 15. Only after the width has become 100 does the last row expect (band width - 100) /
  // 2.
  struct TCase {
    TToolButton* Button;
    double Left, Top, Width, Height;
  } cases[] = {
      {W->AlignLeftsB, 50, 30, 40, 10},
      {W->AlignRightsB, 110, 30, 40, 10},
      {W->AlignHorzCentersB, 80, 30, 40, 10},
      {W->AlignVertCentersB, 80, 15, 40, 10},
      {W->SameWidthB, 80, 15, 100, 10},
      {W->SameHeightB, 80, 15, 100, 20},
      {W->CenterHorzB, static_cast<double>((band->Width() - 100) / 2), 15, 100, 20},  // centred in its band
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button->Name());
    Select({f, o, fixed});
    c.Button->Click();
    EXPECT_DOUBLE_EQ(o->Left(), c.Left);
    EXPECT_DOUBLE_EQ(o->Top(), c.Top);
    EXPECT_DOUBLE_EQ(o->Width(), c.Width);
    EXPECT_DOUBLE_EQ(o->Height(), c.Height);
    // The restricted memo is part of every selection and must keep both place and width.
    EXPECT_DOUBLE_EQ(fixed->Left(), 400);
    EXPECT_DOUBLE_EQ(fixed->Width(), 40);
  }
}

// ---------------------------------------------------------------- palette and insertion

namespace {
// The palette button of a registered class without category.
TToolButton* PaletteButtonOf(TfrxDesignerForm* W, TClass Class) {
  // A button's tag is its index in the object registry, which is how a class is traced to its
  // button. Entries with a category are passed over, and the result is null when no button fits.
  for (TToolButton* b : W->PaletteButtons()) {
    const TfrxObjectItem& item = ObjectRegistry().ItemAt(static_cast<int>(b->Tag()));
    if (item.ObjectClass == Class && item.Category.empty()) return b;
  }
  return nullptr;
}
}  // namespace

namespace {
// Tool-bar wizards: one that changes the report and one that gives up; each run is logged with
// the designer it was made for.
struct TWizardLog {
  // Each entry names the wizard and the designer it saw, so a test can check both the order of the
  // runs and that the wizard belonged to the right window.
  std::vector<std::pair<String, TfrxCustomDesigner*>> Runs;
};
// Shared by the wizard instances, which the window creates itself. The test clears Runs before its
// clicks.
TWizardLog& WizardLog() {
  static TWizardLog log;
  return log;
}
// Whatever its description says, it adds no page: it logs the run and returns true. The window has
// to take that result as a changed report.
class TAddingWizard : public TfrxCustomWizard {
  KELM_CLASS(TAddingWizard, TfrxCustomWizard)
public:
  explicit TAddingWizard(TComponent* AOwner) : TfrxCustomWizard(AOwner) {}
  String Description() const override { return "Adds a page"; }
  bool Execute() override {
    WizardLog().Runs.emplace_back("adding", Designer());
    return true;
  }
};
// The counterpart that returns false, after which the window must stay unmodified.
class TGivingUpWizard : public TfrxCustomWizard {
  KELM_CLASS(TGivingUpWizard, TfrxCustomWizard)
public:
  explicit TGivingUpWizard(TComponent* AOwner) : TfrxCustomWizard(AOwner) {}
  String Description() const override { return "Gives up"; }
  bool Execute() override {
    WizardLog().Runs.emplace_back("giving up", Designer());
    return false;
  }
};
// Gives no description and logs nothing. It is registered without asking for a button and must
// therefore be absent from the tool bar.
class TMenuOnlyWizard : public TfrxCustomWizard {
  KELM_CLASS(TMenuOnlyWizard, TfrxCustomWizard)
public:
  explicit TMenuOnlyWizard(TComponent* AOwner) : TfrxCustomWizard(AOwner) {}
  bool Execute() override { return true; }
};
}  // namespace
KELM_PUBLISH(TAddingWizard) {}
KELM_PUBLISH(TGivingUpWizard) {}
KELM_PUBLISH(TMenuOnlyWizard) {}

class DesignerPaletteTest : public DesignerCommandsTest {
protected:
  // Presses the palette button and drags a rectangle on the page from (X, Y) by (DX, DY).
  void Draw(TClass Class, int X, int Y, int DX, int DY) {
    // The assertions leave only Draw, not the test that called it, so callers count the objects on
    // the page afterwards.
    TToolButton* b = PaletteButtonOf(W, Class);
    ASSERT_NE(b, nullptr) << Class->Name();
    ASSERT_TRUE(b->Visible());
    Click(b, {b->Width() / 2, b->Height() / 2});
    TControl* ws = W->Workspace();
    Move(ws, {X, Y});
    Press(ws, {X, Y});
    // Two moves with the button held make a drag in steps, as a hand would. With DX and DY both 0
    // all points coincide and the same sequence is a plain click.
    Move(ws, {X + DX / 2, Y + DY / 2}, Qt::LeftButton);
    Move(ws, {X + DX, Y + DY}, Qt::LeftButton);
    Release(ws, {X + DX, Y + DY});
    Application->ProcessMessages();
  }
  int CountOf(TfrxPage* Page, TClass Class) {
    int n = 0;
    // Compares the exact class, so objects of derived classes are not counted.
    for (TfrxComponent* c : Page->AllObjects())
      if (c->ClassType() == Class) ++n;
    return n;
  }
};

TEST_F(DesignerPaletteTest, ALineKeepsItsToolArmedAndAMemoReturnsToSelecting) {
  TfrxReportPage* page = AddPage("Page1");
  Open();
  W->ChangePage(page);
  Draw(TfrxLineView::StaticClass(), 40, 40, 100, 0);
  EXPECT_EQ(CountOf(page, TfrxLineView::StaticClass()), 1);
  // After a line the insertion is still set to the line class and the select tool is up, so
  // another line could be drawn at once. The memo drawn next replaces that tool and, once placed,
  // returns to selecting.
  EXPECT_EQ(W->Workspace()->Insertion().ComponentClass, TfrxLineView::StaticClass());
  EXPECT_FALSE(W->SelectToolB->Down());

  Draw(TfrxMemoView::StaticClass(), 40, 100, 120, 30);
  ASSERT_EQ(CountOf(page, TfrxMemoView::StaticClass()), 1);
  EXPECT_EQ(W->SelectedObjects().front()->Name(), "Memo1");
  EXPECT_TRUE(W->SelectToolB->Down());
  EXPECT_FALSE(W->Workspace()->Inserting());
  EXPECT_TRUE(W->Modified());
}

TEST_F(DesignerPaletteTest, TheBandMenuOffersASecondMasterDataButNoSecondPageHeader) {
  TfrxReportPage* page = AddPage("Page1");
  Open();
  W->ChangePage(page);
  W->PageHeaderMI->Click();
  W->MasterDataMI->Click();
  // Called as the menu calls it on opening, because that is where the items are enabled or
  // disabled for the current page.
  W->BandsPopupPopup(W->BandsPopup);
  EXPECT_FALSE(W->PageHeaderMI->Enabled());
  EXPECT_TRUE(W->MasterDataMI->Enabled());
  W->MasterDataMI->Click();
  EXPECT_EQ(CountOf(page, TfrxMasterData::StaticClass()), 2);
  EXPECT_EQ(CountOf(page, TfrxPageHeader::StaticClass()), 1);
  EXPECT_EQ(W->SelectedObjects().front()->Name(), "MasterData2");
  EXPECT_DOUBLE_EQ(W->SelectedObjects().front()->Height(), 22.68);  // 6 mm in centimetre units
}

// The band menu offers every kind of band, each item inserting its kind (vertical ones too).
TEST_F(DesignerPaletteTest, TheBandMenuInsertsEveryKindOfBand) {
  TfrxReportPage* page = AddPage("Page1");
  Open();
  W->ChangePage(page);
  std::vector<TMenuItem*> items;
  // Walks down the submenus and keeps only items without children, because an item that opens a
  // submenu inserts nothing itself. It is a std::function so that it can call itself.
  std::function<void(TMenuItem*)> collect = [&](TMenuItem* Item) {
    for (int i = 0; i < Item->Count(); ++i) {
      TMenuItem* item = Item->Items(i);
      if (item->Count() > 0) collect(item);
      else items.push_back(item);
    }
  };
  collect(W->BandsPopup->Items());
  std::vector<int> horizontal(band_kinds::kCount, 0);
  int vertical = 0;
  for (TMenuItem* item : items) {
    // The tag holds two things: the last two digits are the index into kNames, and 100 and above
    // means vertical. A tag of 103 would be kind 3, vertical.
    const int tag = int(item->Tag());
    SCOPED_TRACE(item->Name());
    ASSERT_LT(tag % 100, band_kinds::kCount);
    // Each item is clicked once: the bands a page holds once are offered still.
    W->BandsPopupPopup(W->BandsPopup);
    ASSERT_TRUE(item->Enabled());
    const int before = page->ObjectCount();
    item->Click();
    ASSERT_EQ(page->ObjectCount(), before + 1);
    // A new band goes to the end of the page's objects, so it is found at the index that equalled
    // the count before the click.
    auto* band = dynamic_cast<TfrxBand*>(page->Objects(before));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->ClassName(), band_kinds::kNames[tag % 100]);
    EXPECT_EQ(band->Vertical(), tag >= 100);
    if (tag >= 100) ++vertical;
    else ++horizontal[std::size_t(tag)];
  }
  // Each kind must have been inserted exactly once in its horizontal form: a zero means the menu
  // lacks a kind, a two that it offers one twice.
  EXPECT_EQ(horizontal, std::vector<int>(band_kinds::kCount, 1));
  EXPECT_GT(vertical, 0);
}

TEST_F(DesignerPaletteTest, ASubreportAddsAPageNamedAfterItUnlessPagesAreBlocked) {
  struct TCase {
    const char* What;
    TfrxDesignerRestrictions Restrictions;
    int Pages, Subreports;
  } cases[] = {
      {"free", {}, 2, 1},
      {"no objects", {drDontInsertObject}, 1, 0},
      {"no pages", {drDontCreatePage}, 1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Each row needs a fresh report. It can be replaced here because the window of the round
    // before was deleted at the end of that round.
    Report = std::make_unique<TfrxReport>(nullptr);
    TfrxReportPage* page = AddPage("Page1");
    TfrxDesigner restrictions(nullptr);
    restrictions.SetRestrictions(c.Restrictions);
    TfrxDesigner::MakeCurrent(&restrictions);
    Open();
    W->ChangePage(page);
    Draw(TfrxSubreport::StaticClass(), 40, 40, 100, 40);
    EXPECT_EQ(Report->CountPages(), c.Pages);
    EXPECT_EQ(CountOf(page, TfrxSubreport::StaticClass()), c.Subreports);
    // With the insertion refused, the tool must have gone back to selecting. The row that does
    // insert is exempt.
    EXPECT_TRUE(W->SelectToolB->Down() || c.Subreports == 1);
    if (c.Subreports == 1) {
      EXPECT_EQ(W->Page(), Report->PageAt(1));
      // The new page is the second of the report but its tab is number 2 counted from 0, so the
      // tabs run one ahead of the pages. It bears the name of the subreport.
      EXPECT_EQ(W->Tab->Tabs()->Strings(2), "Subreport1");
    }
    // The window goes while the designer object it was opened under is still alive, and only then
    // is the current designer reset.
    delete W;
    W = nullptr;
    TfrxDesigner::MakeCurrent(nullptr);
  }
}

TEST_F(DesignerPaletteTest, ThePaletteShowsWhatFitsThePageKind) {
  TfrxReportPage* page = AddPage("Page1");
  auto* dmp = new TfrxDMPPage(Report.get());
  dmp->SetParent(Report.get());
  dmp->SetName("Page2");
  Open();
  TToolButton* memo = PaletteButtonOf(W, TfrxMemoView::StaticClass());
  TToolButton* dmpMemo = PaletteButtonOf(W, TfrxDMPMemoView::StaticClass());
  ASSERT_NE(memo, nullptr);
  ASSERT_NE(dmpMemo, nullptr);
  // Both buttons exist all the time; only their visibility changes with the kind of page. That is
  // why the pointers taken above stay usable.
  W->ChangePage(page);
  EXPECT_TRUE(memo->Visible());
  EXPECT_FALSE(dmpMemo->Visible());
  W->ChangePage(dmp);
  EXPECT_FALSE(memo->Visible());
  EXPECT_TRUE(dmpMemo->Visible());
  // On the code tab a palette button does nothing.
  W->ChangePage(nullptr);
  memo->Click();
  EXPECT_FALSE(W->Workspace()->Inserting());
}

// The parent of every object of a saved report file, by the object's name, as an XML reader
// finds it: the element the object's element lies in.
std::map<String, String> SavedParents(const std::string& File) {
  QFile f(QString::fromStdString(File));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  // The names of the elements open at this point, outermost first. An element without a name is
  // pushed as well, so each end element removes exactly its own entry.
  std::vector<String> open;
  std::map<String, String> parents;
  // The reader also counts as finished after an error in the text, so a damaged file ends the loop
  // and is reported by the check below.
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const String name = xml.attributes().value("Name").toString().toStdString();
      // With Memo1 inside MasterData1 inside Page1, the stack holds Page1 and MasterData1 when
      // Memo1 opens, so Memo1 is entered under MasterData1. The outermost element has no parent
      // and gets no entry; for a repeated name the last place counts.
      if (!open.empty() && !name.empty()) parents[name] = open.back();
      open.push_back(name);
    } else if (xml.isEndElement()) {
      open.pop_back();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return parents;
}

// Objects put on a band by the palette (a click, or a rectangle drawn from the point) and by the
// text tool, at every few pixels of the band and its caption strip, near its top most of all,
// under grids whose steps do and do not divide the bands' places: each is saved in the band it
// was put on, whatever the grid did to its top.
TEST_F(DesignerPaletteTest, AnObjectPutOnABandIsSavedInThatBandWhateverTheGrid) {
  TfrxReportPage* page = AddPage("Page1");
  Open();
  W->ChangePage(page);
  W->MasterDataMI->Click();
  W->ReportSummaryMI->Click();
  TfrxDesignerWorkspace* ws = W->Workspace();
  struct TGrid {
    TfrxRulerUnits Units;
    Extended Cm, Inch, Pixels;
  };
  const TGrid grids[] = {{ruCM, 0.1, 0.1, 4},    {ruCM, 0.3, 0.1, 4},    {ruCM, 0.15, 0.1, 4}, {ruInches, 0.1, 0.1, 4},
                         {ruInches, 0.1, 0.3, 4}, {ruPixels, 0.1, 0.1, 4}, {ruPixels, 0.1, 0.1, 7}, {ruChars, 0.1, 0.1, 4}};
  // Filled while placing and compared only after the report was saved, so what counts is the file
  // and not the objects in memory.
  std::map<String, String> expected;  // object name -> the band it was put on
  int placed = 0;
  for (const TGrid& g : grids) {
    // Sizes first, then the units that select which of them applies. Scale and caption height are
    // read after both.
    W->SetGridSizes(g.Cm, g.Inch, g.Pixels, 4);
    W->SetUnits(g.Units);
    ASSERT_TRUE(ws->GridAlign());
    const Extended scale = ws->Scale(), caption = ws->CaptionHeight();
    std::vector<TfrxBand*> bands;
    for (TfrxComponent* c : page->AllObjects())
      if (auto* b = dynamic_cast<TfrxBand*>(c)) bands.push_back(b);
    ASSERT_EQ(bands.size(), 2u);
    for (TfrxBand* band : bands) {
      const String bandName = band->Name();
      // The caption strip lies above the band's own top, so points there have an absolute position
      // smaller than AbsTop and still belong to the band.
      const Extended top = band->AbsTop(), bottom = band->AbsTop() + band->Height();
      // Screen rows from the caption strip's top to the band's bottom: every row of the strip
      // and the first grid steps, every third one further down.
      const int first = int(std::ceil((top - caption) * scale)), last = int(std::floor(bottom * scale)) - 1;
      // One row at a time until two grid steps below the top, where snapping can push an object
      // over the edge; every third row after that, to limit the number of objects.
      for (int y = first; y <= last; y += (y < top * scale + 2 * ws->GridY() * scale ? 1 : 3)) {
        // Back in report units, a row that rounding carried past either edge is left out, because
        // it would belong to a neighbour.
        const Extended at = y / scale;
        if (at < top - caption || at >= bottom) continue;
        SCOPED_TRACE("units " + std::to_string(int(g.Units)) + ", band " + bandName + ", row " + std::to_string(y));
        // Shifts each object sideways by 13, wrapping within 20 to 519, so that successive objects
        // do not all start at the same place.
        const int x = 20 + (placed * 13) % 500;
        // A click, a rectangle drawn from the point, and a frame of the text tool, in turn.
        switch (placed % 3) {
          case 0: Draw(TfrxMemoView::StaticClass(), x, y, 0, 0); break;
          case 1: Draw(TfrxMemoView::StaticClass(), x, y, 60, 20); break;
          default:
            Click(W->TextToolB, {W->TextToolB->Width() / 2, W->TextToolB->Height() / 2});
            Move(ws, {x, y});
            Press(ws, {x, y});
            Move(ws, {x + 30, y + 10}, Qt::LeftButton);
            Move(ws, {x + 60, y + 20}, Qt::LeftButton);
            Release(ws, {x + 60, y + 20});
            // The text tool opens an editor in the new frame. It is closed, and the select tool
            // pressed, so the next object starts from the same state as after the other two ways.
            ws->EndEdit();
            Click(W->SelectToolB, {W->SelectToolB->Width() / 2, W->SelectToolB->Height() / 2});
            Application->ProcessMessages();
            break;
        }
        ASSERT_FALSE(W->SelectedObjects().empty());
        // The object just inserted is the selected one.
        TfrxComponent* made = W->SelectedObjects().front();
        ASSERT_NE(dynamic_cast<TfrxMemoView*>(made), nullptr);
        // Had an insertion failed, the selection could still hold the object before it, whose name
        // is already in the map. This stops the test there.
        ASSERT_EQ(expected.count(made->Name()), 0u);
        expected[made->Name()] = bandName;
        ++placed;
      }
    }
  }
  // Keeps the test from passing on loops that placed little or nothing.
  ASSERT_GT(placed, 100);
  const std::string file = (std::filesystem::temp_directory_path() / "kelm-put-on-bands.fr3").string();
  Report->SaveToFile(file);
  const std::map<String, String> parents = SavedParents(file);
  // The file is removed before the comparison, so a failing check leaves nothing in the temporary
  // directory.
  std::remove(file.c_str());
  int wrong = 0;
  for (const auto& [name, band] : expected) {
    const auto at = parents.find(name);
    ASSERT_NE(at, parents.end()) << name;
    if (at->second != band) ++wrong;
    EXPECT_EQ(at->second, band) << name;
  }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------- code tab and debugger

TEST_F(DesignerCommandsTest, APaletteEntryWithAPictureGetsItsIconOnce) {
  TBitmap picture;
  picture.SetSize(22, 22);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect({0, 0, 22, 22});
  // Declared after the picture and so destroyed before it: the registry was given the picture's
  // address and must let go of it first.
  TDesignRegistriesKept keep;  // the entry and its picture go with this test
  TfrxObjectCollection& registry = ObjectRegistry();
  // The 77 serves only to recognise the entry again; the next lines make sure that the last entry
  // is the one registered here.
  registry.RegisterPaletteObject(TfrxMemoView::StaticClass(), &picture, "", "", 77);
  const int entry = registry.Count() - 1;
  ASSERT_EQ(registry.ItemAt(entry).VariantFlags, 77);
  AddPage("Page1");
  Open();
  TToolButton* button = nullptr;
  for (TToolButton* b : W->PaletteButtons())
    if (b->Tag() == entry) button = b;
  ASSERT_NE(button, nullptr);
  const int icons = ReportResources()->PaletteImages()->Count();
  // The icon was added when the window opened and is the last in the list. Both the button and the
  // registry entry hold its index, and that stored index is what lets a second window find it.
  EXPECT_EQ(button->ImageIndex(), icons - 1);
  EXPECT_EQ(registry.ItemAt(entry).ImageIndex, icons - 1);
  // A second window finds the icon there already.
  delete W;
  W = nullptr;
  Open();
  EXPECT_EQ(ReportResources()->PaletteImages()->Count(), icons);
}

TEST_F(DesignerCommandsTest, WizardsThatAskForAButtonGetOneOnTheExtraToolBar) {
  TBitmap picture;
  picture.SetSize(16, 16);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect({0, 0, 16, 16});
  TfrxWizardCollection& wizards = WizardRegistry();
  wizards.RegisterWizardClass(TAddingWizard::StaticClass(), &picture, true);
  wizards.RegisterWizardClass(TMenuOnlyWizard::StaticClass(), nullptr, false);
  wizards.RegisterWizardClass(TGivingUpWizard::StaticClass(), nullptr, true);
  // Runs even when an assertion leaves the test early, so the test wizards never stay in the
  // shared registry. It stands after the picture and is therefore undone first.
  TScopeExit unregister([&] {
    for (TClass c : {TAddingWizard::StaticClass(), TMenuOnlyWizard::StaticClass(), TGivingUpWizard::StaticClass()})
      WizardRegistry().UnregisterWizardClass(c);
  });
  // The index in the registry, or -1. The buttons carry the same number as their tag, which is how
  // the checks below match the two.
  auto indexOf = [&](TClass C) {
    for (int i = 0; i < wizards.Count(); ++i)
      if (wizards.ItemAt(i).WizardClass == C) return i;
    return -1;
  };
  AddPage("Page1");
  Open();
  std::vector<TToolButton*> buttons;
  for (int i = 0; i < W->ExtraToolsTB1->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(W->ExtraToolsTB1->Controls(i))) buttons.push_back(b);
  // Registration order, the menu-only wizard left out.
  std::vector<int> tags;
  // Wizards registered before this test have lower indices and may have buttons of their own, so
  // they are filtered out by the index of the first one added here.
  for (TToolButton* b : buttons)
    if (b->Tag() >= indexOf(TAddingWizard::StaticClass())) tags.push_back(static_cast<int>(b->Tag()));
  ASSERT_EQ(tags, (std::vector<int>{indexOf(TAddingWizard::StaticClass()), indexOf(TGivingUpWizard::StaticClass())}));
  // The test's own buttons are the last two on the bar, as the list of tags has just shown.
  TToolButton* adding = buttons[buttons.size() - 2];
  TToolButton* givingUp = buttons.back();
  EXPECT_EQ(adding->Hint(), "Adds a page");
  EXPECT_EQ(givingUp->Hint(), "Gives up");
  const int images = ReportResources()->ToolImages()->Count();
  EXPECT_EQ(adding->ImageIndex(), wizards.ItemAt(indexOf(TAddingWizard::StaticClass())).ImageIndex);
  EXPECT_EQ(adding->ImageIndex(), images - 1);  // the picture joined the tool images
  // This wizard was registered without a picture, so its button has no image.
  EXPECT_EQ(givingUp->ImageIndex(), -1);
  EXPECT_EQ(W->ExtraToolsTB->Height(), 27);
  EXPECT_GE(W->ExtraToolsTB->Width(), static_cast<int>(buttons.size()) * adding->Width());

  // A run that gives up leaves the report unmodified; a run that changes it flags it.
  WizardLog().Runs.clear();
  // The clicks are real mouse events, so the bar has to be on the screen before them.
  W->ExtraToolsTB->Show();
  Application->ProcessMessages();
  // The wizard that gives up goes first: once the other has raised the modified flag, its effect
  // could no longer be seen.
  Click(givingUp, {givingUp->Width() / 2, givingUp->Height() / 2});
  EXPECT_FALSE(W->Modified());
  Click(adding, {adding->Width() / 2, adding->Height() / 2});
  EXPECT_TRUE(W->Modified());
  using TRun = std::pair<String, TfrxCustomDesigner*>;
  EXPECT_EQ(WizardLog().Runs, (std::vector<TRun>{{"giving up", W}, {"adding", W}}));

  // A second window reuses the picture instead of adding it again.
  delete W;
  W = nullptr;
  Open();
  EXPECT_EQ(ReportResources()->ToolImages()->Count(), images);
}

class DesignerDebuggerTest : public DesignerCommandsTest {
protected:
  void SetUp() override {
    DesignerCommandsTest::SetUp();
    AddPage("Page1");
    Report->ScriptText()->SetText(
        "var a, b, c: Integer;\nbegin\n  a := 1;\n  b := 2;\n  if a > 5 then\n    c := 3;\n  c := a + b;\nend.");
    Open();
    W->ChangePage(nullptr);
    W->OnPaused = [this] {
      Stops.push_back(W->CodeWindow()->DebugLine());
      // The number handed on is that of the stop, counted from 1, and not its line.
      if (OnStop) OnStop(static_cast<int>(Stops.size()));
    };
  }
  // Runs (or steps) with the preview closed as soon as it shows.
  void Go(bool Step) {
    // The preview comes up in the middle of the click, so its closing is arranged first. When the
    // click returns the run is over, which is why the state can be checked right after it.
    TModalStep closePreview([](TCustomForm* f) { f->SetModalResult(mrCancel); });
    if (Step) W->StepScriptB->Click();
    else W->RunScriptB->Click();
    EXPECT_FALSE(W->ScriptRunning());
    // -1 means that no line is marked as the current one.
    EXPECT_EQ(W->CodeWindow()->DebugLine(), -1);
  }
  // The lines of the pauses, in order. A test that runs more than once clears it between runs.
  std::vector<int> Stops;
  std::function<void(int)> OnStop;
};

TEST_F(DesignerDebuggerTest, StepStopsAtEachStatementAndRunWhilePausedFinishes) {
  // Stepping visits 3, 4, 5 and then 7. Running on at the second stop leaves {3, 4}, since nothing
  // pauses after it, and stopping at the first leaves {3}.
  struct TCase {
    const char* What;
    std::function<void(TfrxDesignerForm*, int)> AtStop;
    std::vector<int> Stops;
  } cases[] = {
      {"step through", [](TfrxDesignerForm* w, int) { w->StepScriptB->Click(); }, {3, 4, 5, 7}},
      {"run at the second stop", [](TfrxDesignerForm* w, int n) {
         if (n == 2) w->RunScriptB->Click();
         else w->StepScriptB->Click();
       }, {3, 4}},
      {"stop at the first", [](TfrxDesignerForm* w, int) { w->StopScriptB->Click(); }, {3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Stops.clear();
    OnStop = [&](int n) { c.AtStop(W, n); };
    Go(true);
    EXPECT_EQ(Stops, c.Stops);
  }
}

TEST_F(DesignerDebuggerTest, RunToALineNeverReachedRunsToTheEnd) {
  // No stop is expected. Should one come, this steps on, so the test fails on the recorded stops
  // and does not wait for ever.
  OnStop = [&](int) { W->StepScriptB->Click(); };
  W->CodeWindow()->MoveCaretTo(5, 6);  // inside the branch that is never taken
  W->CodeWindow()->SetFocus();
  TModalStep closePreview([](TCustomForm* f) { f->SetModalResult(mrCancel); });
  TypeKey(Qt::Key_F4);
  EXPECT_TRUE(Stops.empty());
  EXPECT_FALSE(W->ScriptRunning());
  EXPECT_EQ(W->CodeWindow()->RunToLine(), 6);  // never reached, so never cleared by a stop
}

TEST_F(DesignerDebuggerTest, ChangingTheLanguageAsksAndYesEmptiesTheScript) {
  String before = W->CodeWindow()->GetTrimmedLines()->Text();
  int basic = W->LangCB->Items()->IndexOf("BasicScript");
  ASSERT_GE(basic, 0);
  TDialogScript person;
  // The first change of language is refused and the second accepted. A refusal has to put the box
  // back to PascalScript and leave the text alone, so the box is set again before the second try.
  person.Button(IDNO).Button(IDYES);
  W->LangCB->SetItemIndex(basic);
  // The handler is called by hand after the index is set, in place of a person's choice from the
  // list.
  W->LangCBClick(W->LangCB);
  EXPECT_EQ(Report->ScriptLanguage(), "PascalScript");
  EXPECT_EQ(W->LangCB->Text(), "PascalScript");
  EXPECT_EQ(W->CodeWindow()->GetTrimmedLines()->Text(), before);

  W->LangCB->SetItemIndex(basic);
  W->LangCBClick(W->LangCB);
  EXPECT_EQ(Report->ScriptLanguage(), "BasicScript");
  // Accepting empties the editor and also sets the save dialog to the filter and extension of the
  // new language.
  EXPECT_EQ(Trim(W->CodeWindow()->GetTrimmedLines()->Text()), "");
  EXPECT_EQ(W->SaveScriptDialog->FilterIndex(), 4);
  EXPECT_EQ(W->SaveScriptDialog->DefaultExt(), "vb");
  ASSERT_EQ(person.Asked().size(), 2u);
  EXPECT_EQ(person.Asked()[0].Text, "清除所有的脚本，你要继续吗?");
}

TEST_F(DesignerDebuggerTest, ClosingTheWindowWhilePausedStopsTheRunAndKeepsTheWindow) {
  bool closeRefused = false;
  OnStop = [&](int) {
    // Closes from within the pause, while the click that started the run has not returned. Whether
    // the window refused is noted at once, as Go reads the window again after the run.
    W->Close();
    closeRefused = !W->Closed();
  };
  Go(true);
  EXPECT_EQ(Stops, (std::vector<int>{3}));
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(Report->Terminated());
}

// Stopped inside a recursive function, the evaluate window reads the locals of the call that
// stopped, at every depth, as the person stepping through it sees them.
class DesignerRecursionDebugTest : public DesignerCommandsTest {
protected:
  void SetUp() override {
    DesignerCommandsTest::SetUp();
    AddPage("Page1");
    Report->ScriptText()->SetText(
        "function F(n: Integer): Integer;\nvar k: Integer;\nbegin\n  k := n * 10;\n"
        "  if n > 0 then Result := F(n - 1) + k else Result := k;\n  k := k + 1\nend;\n"
        "begin\n  F(2)\nend.");
    Open();
    W->ChangePage(nullptr);
  }
};

TEST_F(DesignerRecursionDebugTest, TheEvaluateWindowReadsTheCallThatStopped) {
  std::vector<String> shown;
  W->OnPaused = [&] {
    if (W->CodeWindow()->DebugLine() == 6) {
      TfrxEvaluateForm evaluate(W);
      evaluate.InitForm();
      // The form evaluates against the script that is paused, so it has to be given that script
      // before Evaluate.
      evaluate.Script = Report->Script();
      evaluate.ExpressionE->SetText("IntToStr(n) + ':' + IntToStr(k)");
      evaluate.Evaluate();
      shown.push_back(Trim(evaluate.ResultM->Text()));
    }
    // Steps on from every stop, those on other lines too; without it the run would remain paused.
    W->StepScriptB->Click();
  };
  TModalStep closePreview([](TCustomForm* f) { f->SetModalResult(mrCancel); });
  W->StepScriptB->Click();
  EXPECT_FALSE(W->ScriptRunning());
  // The quotes belong to the result: the expression is a string, and the window shows it as a
  // quoted one.
  EXPECT_EQ(shown, (std::vector<String>{"'0:0'", "'1:10'", "'2:20'"}));
}

// Closing the preview while the debugger waits at a line: the run is stopped first and the
// pause left before anything goes; the preview closes once the run has unwound. Stops in the
// main block come before the pages are prepared, stops in a band's event while they are.
TEST_F(DesignerCommandsTest, ClosingThePreviewWhilePausedEndsTheRunFirst) {
  const String mainBlock = "var a: Integer;\nbegin\n  a := 1;\n  a := 2;\nend.";
  const String bandEvent =
      "var a: Integer;\nprocedure TitleBeforePrint(Sender: TfrxComponent);\nbegin\n  a := 1;\n  a := 2;\nend;\n"
      "begin\nend.";
  // Closes the window by way of its Qt widget, as its close box does, while the other variant
  // presses the preview's own cancel button.
  auto closeBox = [](TForm* Preview) { WidgetOf(Preview)->close(); };
  auto cancelButton = [](TForm* Preview) { static_cast<TfrxPreviewForm*>(Preview)->CancelB->Click(); };
  struct TCase {
    const char* What;
    String Script;
    std::function<void(TForm*)> Close;
    int FirstStop;
    bool PreviewStays;  // a cancelled run leaves the preview with what it made, for the user to close
  };
  const TCase cases[] = {
      {"close box before the pages", mainBlock, closeBox, 3, false},
      {"close box while preparing", bandEvent, closeBox, 4, false},
      {"cancel while preparing", bandEvent, cancelButton, 4, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Report = std::make_unique<TfrxReport>(nullptr);
    TfrxReportPage* page = AddPage("Page1");
    auto* title = Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 700, 40);
    title->SetOnBeforePrint("TitleBeforePrint");
    Report->ScriptText()->SetText(c.Script);
    Open();
    W->ChangePage(nullptr);
    std::vector<int> stops;
    // pausedAfterCancel starts as true, so the later check for false passes only if the second
    // timer ran and found the pause left.
    bool previewShown = false, fallback = false, pausedAfterCancel = true;
    TTimer closer(nullptr), rescue(nullptr), closeStayingPreview(nullptr);
    closer.SetEnabled(false);
    closer.SetInterval(20);
    // The step click does not return while the debugger holds the run, so the close has to come
    // from a timer that fires during the pause. It switches itself off first and acts once.
    closer.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      closer.SetEnabled(false);
      TForm* preview = Report->PreviewForm();
      previewShown = preview && preview->Visible();
      if (preview) c.Close(preview);
      // Only the cancelled run leaves its preview standing. A second timer, 20 ms later, notes
      // whether the pause was left and then closes that preview.
      if (c.PreviewStays) closeStayingPreview.SetEnabled(true);
    }));
    closeStayingPreview.SetEnabled(false);
    closeStayingPreview.SetInterval(20);
    closeStayingPreview.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      closeStayingPreview.SetEnabled(false);
      pausedAfterCancel = W->ScriptPaused();
      if (TForm* preview = Report->PreviewForm()) closeBox(preview);
    }));
    // Should the close not end the pause, the test stops the run itself instead of hanging.
    rescue.SetEnabled(false);
    rescue.SetInterval(3000);
    rescue.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      rescue.SetEnabled(false);
      fallback = true;
      W->StopScriptB->Click();
      if (TForm* preview = Report->PreviewForm()) preview->SetModalResult(mrCancel);
    }));
    W->OnPaused = [&] {
      stops.push_back(W->CodeWindow()->DebugLine());
      // The first stop starts both timers and does nothing else, so the run stays paused until the
      // close. Any later stop steps on, which lets the test end and shows up as an extra entry in
      // stops.
      if (stops.size() == 1) {
        closer.SetEnabled(true);
        rescue.SetEnabled(true);
      } else {
        W->StepScriptB->Click();
      }
    };
    TDialogScript person;
    // Answers every box with OK and leaves it in Asked(), so that an unexpected box fails the
    // checks below and does not block the run.
    person.Answer([](TDialogRequest& q) {
      q.Result = IDOK;
      return true;
    });
    W->StepScriptB->Click();
    // Works off what is still queued, so that the check for the preview being gone does not come
    // too early.
    Application->ProcessMessages();
    // The cancel button is the user's cancel, told once as information; closing the window
    // ends the run the debugger held without a word.
    if (c.PreviewStays) {
      ASSERT_EQ(person.Asked().size(), 1u);
      EXPECT_EQ(person.Asked()[0].Caption, "资讯");
      EXPECT_EQ(person.Asked()[0].Text, "报表运行已被用户取消");
    } else {
      EXPECT_TRUE(person.Asked().empty());
    }
    EXPECT_TRUE(previewShown);
    EXPECT_FALSE(fallback);
    if (c.PreviewStays) { EXPECT_FALSE(pausedAfterCancel); }
    EXPECT_EQ(stops, (std::vector<int>{c.FirstStop}));  // no stop after the close
    EXPECT_TRUE(Report->Terminated());
    EXPECT_FALSE(W->ScriptRunning());
    EXPECT_FALSE(W->ScriptPaused());
    EXPECT_EQ(W->CodeWindow()->DebugLine(), -1);
    EXPECT_EQ(Report->PreviewForm(), nullptr);  // the preview is gone once the run is over
    delete W;
    W = nullptr;
  }
}

// Quitting the program while the debugger waits: the run is stopped and the pause left, so the
// window and the report are freed afterwards without a crash. Quitting cannot be undone in a
// process, so the case runs in a child process of its own.
TEST_F(DesignerCommandsTest, QuittingWhilePausedEndsTheRunBeforeAnythingIsFreed) {
  // In this style the child process starts the program again and runs only this test up to the
  // EXPECT_EXIT, instead of going on from a forked copy of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Everything, the window included, is made inside the lambda, so it exists only in the child and
  // the parent quits nothing.
  auto quitWhilePaused = [this] {
    AddPage("Page1");
    Report->ScriptText()->SetText("var a: Integer;\nbegin\n  a := 1;\n  a := 2;\nend.");
    Open();
    W->ChangePage(nullptr);
    std::vector<int> stops;
    bool fallback = false;
    TTimer quit(nullptr), rescue(nullptr);
    quit.SetEnabled(false);
    quit.SetInterval(20);
    quit.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      quit.SetEnabled(false);
      Application->Terminate();
    }));
    rescue.SetEnabled(false);
    rescue.SetInterval(3000);
    rescue.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      rescue.SetEnabled(false);
      fallback = true;
      W->StopScriptB->Click();
    }));
    // Never steps on: the pause must be ended by the quit after 20 ms, or by the rescue after 3000
    // ms, which then counts as a failure through fallback.
    W->OnPaused = [&] {
      stops.push_back(W->CodeWindow()->DebugLine());
      quit.SetEnabled(true);
      rescue.SetEnabled(true);
    };
    W->StepScriptB->Click();
    // The outcome is gathered before anything is freed, as it reads both the window and the
    // report.
    bool ended = stops == std::vector<int>{3} && !fallback && Report->Terminated() && !W->ScriptRunning() &&
                 !W->ScriptPaused() && W->CodeWindow()->DebugLine() == -1;
    // EXPECT_EXIT looks for its text in the child's stderr. This line is extra, so that a failure
    // shows which of the conditions did not hold.
    std::fprintf(stderr, "stops %zu fallback %d terminated %d running %d\n", stops.size(), fallback,
                 Report->Terminated(), W->ScriptRunning());
    delete W;
    W = nullptr;
    // The window is freed first, then the report it works on. The verdict is printed only after
    // both, so a crash while freeing leaves no matching text.
    Report.reset();
    std::fprintf(stderr, ended ? "run ended, all freed\n" : "run went on\n");
    // Ends the child at once without running static destructors or exit handlers, so the code
    // given here is the one the parent sees.
    std::_Exit(ended ? 0 : 1);
  };
  EXPECT_EXIT(quitWhilePaused(), ::testing::ExitedWithCode(0), "run ended, all freed");
}

TEST_F(DesignerCommandsTest, TheInspectorsObjectListFollowsRenamesAndNewObjects) {
  TfrxReportPage* page = AddPage("Page1");
  auto* memo = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  Open();
  W->ChangePage(page);
  ASSERT_NE(W->InspectorForm(), nullptr);
  TStrings* items = W->InspectorForm()->ObjectsCB->Items();
  // Compares only the start of each entry, so whatever an entry shows after the name does not
  // matter.
  auto listed = [&](const String& Text) {
    for (int i = 0; i < items->Count(); ++i)
      if (StartsStr(Text, items->Strings(i))) return true;
    return false;
  };
  Select({memo});
  W->FlagModified(true);
  EXPECT_TRUE(listed("Memo1"));
  // The name is changed on the object itself, which the window does not notice. FlagModified(true)
  // is what makes the inspector fill its list again, and the old name must then be gone.
  memo->SetName("Total");
  W->FlagModified(true);
  EXPECT_TRUE(listed("Total"));
  EXPECT_FALSE(listed("Memo1"));
  W->NewPageCmd->Execute();
  W->ChangePage(page);
  // A band inserted through the menu must appear without a call of FlagModified by the test.
  W->MasterDataMI->Click();
  EXPECT_TRUE(listed("MasterData1"));
}

TEST_F(DesignerCommandsTest, ADoubleClickedFieldGoesIntoTheCodeAtTheCaret) {
  TfrxUserDataSet customers(nullptr);
  customers.SetUserName("Customers");
  customers.Fields()->SetText("Name\nAmount");
  Report->DataSets()->AddDataSet(&customers);
  AddPage("Page1");
  Report->ScriptText()->SetText("begin\n  \nend.");
  Open();
  W->ChangePage(nullptr);
  W->CodeWindow()->MoveCaretTo(3, 2);
  TfrxDataTreeForm* tree = W->DataTreeForm();
  ASSERT_NE(tree, nullptr);
  // Builds the trees from the report's data sets before a node is looked for.
  tree->RefreshTrees();
  tree->Show();
  Application->ProcessMessages();
  TTreeNode* node = nullptr;
  for (int i = 0; i < tree->DataTree->Items()->Count(); ++i)
    if (tree->DataTree->Items()->Item(i)->Text() == "Amount") node = tree->DataTree->Items()->Item(i);
  ASSERT_NE(node, nullptr);
  // The node may lie in a closed branch or outside the view; it needs a place on the screen before
  // its rectangle can be used for mouse events.
  node->MakeVisible();
  TRect r = node->DisplayRect(true);
  TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  Click(tree->DataTree, p);
  // Together with the full click before it, this is a double click as the control receives it: a
  // second press, the double-click event, then the release.
  Press(tree->DataTree, p, Qt::LeftButton, 20);
  SendMouse(tree->DataTree, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
  Release(tree->DataTree, p);
  Application->ProcessMessages();
  TStringList lines;
  lines.Assign(W->CodeWindow()->GetTrimmedLines());
  EXPECT_EQ(lines[1], "  <Customers.\"Amount\">");
  Report->DataSets()->Clear();
}

TEST_F(DesignerCommandsTest, AFieldDraggedOntoTheCodeGoesInAtTheCaret) {
  TfrxUserDataSet customers(nullptr);
  customers.SetUserName("Customers");
  customers.Fields()->SetText("Name\nAmount");
  Report->DataSets()->AddDataSet(&customers);
  // Takes the local data set off the report's list on every way out of the test, also when an
  // assertion returns early.
  TScopeExit unlist([&] { Report->DataSets()->Clear(); });
  AddPage("Page1");
  Report->ScriptText()->SetText("begin\n  x := ;\nend.");
  Open();
  W->ChangePage(nullptr);
  TfrxDataTreeForm* tree = W->DataTreeForm();
  ASSERT_NE(tree, nullptr);
  tree->RefreshTrees();
  tree->Show();
  tree->SetBounds(1010, 0, 200, 400);  // beside the window, so the drop lands on the editor
  Application->ProcessMessages();
  auto nodeOf = [&](const String& Text) -> TTreeNode* {
    for (int i = 0; i < tree->DataTree->Items()->Count(); ++i)
      if (tree->DataTree->Items()->Item(i)->Text() == Text) return tree->DataTree->Items()->Item(i);
    return nullptr;
  };
  TTreeNode* field = nodeOf("Amount");
  TTreeNode* set = nodeOf("Customers");
  ASSERT_TRUE(field && set);
  // A second tree that is not the designer's data tree. In its row a proper field is still
  // selected in the data tree, so only the source can be the reason for the refusal.
  TTreeView foreign(nullptr);

  // What the editor accepts: a field of the data tree, not a data set, nor another tree.
  struct TCase {
    TObject* Source;
    TTreeNode* Selected;
    bool Accepted;
  };
  const TCase cases[] = {
      {tree->DataTree, field, true},
      {tree->DataTree, set, false},
      {&foreign, field, false},
  };
  TfrxSyntaxMemo* code = W->CodeWindow();
  for (const TCase& c : cases) {
    tree->DataTree->SetSelected(c.Selected);
    // Starts from the opposite of what is expected, so the handler must really set the value.
    bool accept = !c.Accepted;
    code->OnDragOver(code, c.Source, 5, 5, dsDragMove, accept);
    EXPECT_EQ(accept, c.Accepted) << c.Selected->Text();
  }

  // A real drag of the field from the tree onto the editor.
  code->MoveCaretTo(8, 2);
  field->MakeVisible();
  TRect r = field->DisplayRect(true);
  TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  Press(tree->DataTree, p, Qt::LeftButton, 1000);
  // A short move within the tree comes first, so that the press turns into a drag before the mouse
  // reaches the editor.
  Move(tree->DataTree, TPoint{p.X + 12, p.Y}, Qt::LeftButton);
  Move(code, TPoint{60, 60}, Qt::LeftButton);
  Release(code, TPoint{60, 60});
  Application->ProcessMessages();
  TStringList lines;
  lines.Assign(code->GetTrimmedLines());
  EXPECT_EQ(lines[1], "  x := <Customers.\"Amount\">;");
  // Still three lines: the field was inserted without a line break.
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_TRUE(code->Focused());
}

TEST_F(DesignerCommandsTest, TheHighlightOfTheFirstMemoIsCopiedToTheOthers) {
  TfrxReportPage* page = AddPage("Page1");
  auto* first = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  auto* second = Add<TfrxMemoView>(page, "Memo2", 10, 40, 100, 20);
  auto* line = Add<TfrxLineView>(page, "Line1", 10, 70, 100, 0);
  Open();
  W->ChangePage(page);
  // The rows that must change nothing come first, since a confirmed highlight would stay on the
  // second memo. With a line in front there is no memo to copy from. In the last row a line is
  // selected as well and must not get in the way.
  struct TCase {
    const char* What;
    std::vector<TfrxComponent*> Selection;
    int Result;
    String SecondCondition;
  } cases[] = {
      {"cancelled", {first, second}, mrCancel, ""},
      {"a line first", {line, second}, mrOk, ""},
      {"confirmed", {first, second, line}, mrOk, "<Value> > 10"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Select(c.Selection);
    TModalStep answer([&](TCustomForm* f) {
      auto* d = dynamic_cast<TfrxHighlightEditorForm*>(f);
      ASSERT_NE(d, nullptr);
      d->ConditionE->SetText("<Value> > 10");
      d->SetModalResult(c.Result);
    });
    W->HighlightB->Click();
    EXPECT_EQ(second->Highlight()->Condition(), c.SecondCondition);
  }
}

TEST_F(DesignerCommandsTest, ARunThatFailsShowsItsErrorAndTheDefinitionComesBack) {
  TfrxReportPage* page = AddPage("Page1");
  page->SetPaperWidth(210);
  page->SetPaperHeight(297);
  auto* band = Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 700, 40);
  Add<TfrxMemoView>(band, "Memo1", 10, 0, 100, 20)->SetText("before");
  // The text is changed before the division by zero, so at the moment of failure the report
  // already differs from its definition and there is something to restore.
  Report->ScriptText()->SetText("var z: Integer;\nbegin\n  Memo1.Text := 'after';\n  z := 0;\n  z := 10 div z;\nend.");
  Open();
  W->ChangePage(page);
  String before = DefinitionOf(Report.get());
  TDialogScript person;
  // The error is shown in one box, answered with OK. The preview, should it show, is closed by the
  // step below.
  person.Button(IDOK);
  TModalStep closePreview([](TCustomForm* f) { f->SetModalResult(mrCancel); });
  W->PreviewCmd->Execute();
  EXPECT_EQ(DefinitionOf(Report.get()), before);
  ASSERT_EQ(person.Asked().size(), 1u);
  EXPECT_FALSE(person.Asked()[0].Text.empty());
}

TEST_F(DesignerCommandsTest, ReportCommandsOpenTheirDialogsAndCancelChangesNothing) {
  TfrxReportPage* page = AddPage("Page1");
  Open();
  W->ChangePage(page);
  // Lowered so that each row's check speaks only of its own dialog.
  W->FlagModified(false);
  struct TCase {
    const char* What;
    std::function<void()> Run;
    std::function<bool(TCustomForm*)> IsDialog;
  } cases[] = {
      {"report data", [&] { W->ReportDataMI->Click(); },
       [](TCustomForm* f) { return dynamic_cast<TfrxReportDataForm*>(f) != nullptr; }},
      {"variables", [&] { W->VariablesCmd->Execute(); },
       [](TCustomForm* f) { return dynamic_cast<TfrxVarEditorForm*>(f) != nullptr; }},
      {"styles", [&] { W->ReportStylesMI->Click(); },
       [](TCustomForm* f) { return dynamic_cast<TfrxStyleEditorForm*>(f) != nullptr; }},
      {"report settings", [&] { W->ReportSettingsMI->Click(); },
       [](TCustomForm* f) { return dynamic_cast<TfrxReportEditorForm*>(f) != nullptr; }},
      {"page settings", [&] { W->PageSettingsCmd->Execute(); },
       [](TCustomForm* f) { return dynamic_cast<TfrxPageEditorForm*>(f) != nullptr; }},
      {"new item", [&] { W->NewItemCmd->Execute(); },
       [](TCustomForm* f) { return dynamic_cast<TfrxNewItemForm*>(f) != nullptr; }},
      {"about", [&] { W->AboutMI->Click(); },
       [](TCustomForm* f) { return dynamic_cast<TfrxAboutForm*>(f) != nullptr; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    bool right = false;
    // right starts as false and is set only by the form that appeared. So a dialog that never
    // opened and a dialog of the wrong class fail in different checks.
    TModalStep cancel([&](TCustomForm* f) {
      right = c.IsDialog(f);
      f->SetModalResult(mrCancel);
    });
    c.Run();
    EXPECT_TRUE(cancel.Done());
    EXPECT_TRUE(right);
    EXPECT_FALSE(W->Modified());
  }
  // After the style dialog was cancelled too, the style box must still begin with the entry for no
  // style.
  EXPECT_EQ(W->StyleCB->Items()->Strings(0), ReportResources()->TextOf("dsNoStyle"));
}
