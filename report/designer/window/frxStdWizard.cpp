/*
 * Replaces a report with a blank page or with a layout built from choices made in a tabbed window,
 * and registers the wizards that do so. In the window, fields travel from FieldsLB to
 * SelectedFieldsLB, are copied to AvailableFieldsLB and may move on to GroupsLB; BuildReport makes
 * columns from what is left in AvailableFieldsLB and group bands from GroupsLB. A change to the
 * selected fields starts the grouping afresh. Two private sample reports feed the layout and style
 * previews, so the pictures are drawn without touching the user's report. Setup must hand over the
 * report before the window shows, since FormShow searches it for data sets.
 */
#include "report/designer/window/frxStdWizard.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "gui/Canvas.h"
#include "gui/ComCtrls.h"
#include "gui/ComboBox.h"
#include "gui/ExtCtrls.h"
#include "gui/GraphicsObjects.h"
#include "gui/ListCtrls.h"
#include "gui/MessageBox.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxDMPClass.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxFormUtils.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

#include <algorithm>
#include "core/Resources.h"

KELM_PUBLISH(TfrxStdWizard) {}
KELM_PUBLISH(TfrxDotMatrixWizard) {}
KELM_PUBLISH(TfrxStdEmptyWizard) {}
KELM_PUBLISH(TfrxDMPEmptyWizard) {}

KELM_PUBLISH(TfrxStdWizardForm) {
  b.Method("FormCreate", &TfrxStdWizardForm::FormCreate);
  b.Method("FormShow", &TfrxStdWizardForm::FormShow);
  b.Method("FormKeyDown", &TfrxStdWizardForm::FormKeyDown);
  b.Method("DatasetsCBClick", &TfrxStdWizardForm::DatasetsCBClick);
  b.Method("NewTableBClick", &TfrxStdWizardForm::NewTableBClick);
  b.Method("NewQueryBClick", &TfrxStdWizardForm::NewQueryBClick);
  b.Method("AddFieldBClick", &TfrxStdWizardForm::AddFieldBClick);
  b.Method("AddAllFieldsBClick", &TfrxStdWizardForm::AddAllFieldsBClick);
  b.Method("RemoveFieldBClick", &TfrxStdWizardForm::RemoveFieldBClick);
  b.Method("RemoveAllFieldsBClick", &TfrxStdWizardForm::RemoveAllFieldsBClick);
  b.Method("FieldUpBClick", &TfrxStdWizardForm::FieldUpBClick);
  b.Method("FieldDownBClick", &TfrxStdWizardForm::FieldDownBClick);
  b.Method("GroupsTabShow", &TfrxStdWizardForm::GroupsTabShow);
  b.Method("AddGroupBClick", &TfrxStdWizardForm::AddGroupBClick);
  b.Method("RemoveGroupBClick", &TfrxStdWizardForm::RemoveGroupBClick);
  b.Method("GroupUpBClick", &TfrxStdWizardForm::GroupUpBClick);
  b.Method("GroupDownBClick", &TfrxStdWizardForm::GroupDownBClick);
  b.Method("PortraitRBClick", &TfrxStdWizardForm::PortraitRBClick);
  b.Method("TabularRBClick", &TfrxStdWizardForm::TabularRBClick);
  b.Method("StyleLBClick", &TfrxStdWizardForm::StyleLBClick);
  b.Method("LayoutPBPaint", &TfrxStdWizardForm::LayoutPBPaint);
  b.Method("StylePBPaint", &TfrxStdWizardForm::StylePBPaint);
  b.Method("BackBClick", &TfrxStdWizardForm::BackBClick);
  b.Method("NextBClick", &TfrxStdWizardForm::NextBClick);
  b.Method("FinishBClick", &TfrxStdWizardForm::FinishBClick);
}

const char* WizardResourceBlock() {
  // The static string owns the characters, so the returned pointer stays valid until the program's
  // statics are destroyed.
  static const String text = LoadResourceString("texts/designer-wizard.txt");
  return text.c_str();
}

namespace {

void MergeWizardTexts() {
  // A static initialiser runs once, so opening the window again does not merge the texts a second
  // time. The comma expression merely gives the call a value to store.
  static const bool merged = (ReportResources()->MergeLines(WizardResourceBlock()), true);
  (void)merged;
}

constexpr Extended kMM = fr01cm;  // pixels in a millimetre at 96 per inch
constexpr TColor kNoColor = clNone;

// Empties the report, names it nowhere and gives it one blank page "Page1" with the printer's
// defaults.
TfrxReportPage* ClearToBlankPage(TfrxReport* Report, bool DotMatrix) {
  // The old content goes first, so that "Page1" can't clash with an existing page. The new page is
  // created with the report as its parent; callers get a pointer to use, not to delete.
  Report->Clear();
  Report->SetFileName("");
  Report->SetDotMatrixReport(DotMatrix);
  TfrxReportPage* page = DotMatrix ? new TfrxDMPPage(Report) : new TfrxReportPage(Report);
  page->SetName("Page1");
  page->TakePrinterDefaults();
  return page;
}

// The designer drops its selection first and reloads the report whatever happens.
void EmptyReport(TfrxCustomDesigner* Designer, TfrxReport* Report, bool DotMatrix) {
  TScopeExit reload([&] {
    if (Designer) Designer->RefreshFromReport();
  });
  // The selection points at objects that the clearing below frees, so it has to go first.
  if (Designer) Designer->DropSelection();
  ClearToBlankPage(Report, DotMatrix);
}

// A wizard replaces the report, so unsaved changes are offered for saving first. Cancel, or
// Yes with the save not done, leaves the report alone and runs nothing. Only the designer
// window can save; another designer's Yes saves nothing and so runs nothing either.
bool MayReplaceReport(TfrxCustomWizard* Wizard) {
  TfrxCustomDesigner* designer = Wizard->Designer();
  // With no designer or no unsaved changes there is nothing to ask about.
  if (!designer || !designer->Modified()) return true;
  auto* window = dynamic_cast<TfrxDesignerForm*>(designer);
  int answer = IDCANCEL;
  if (window) {
    answer = window->AskSaveChanges();
  } else {
    const String file = Wizard->Report()->FileName();
    answer = AskConfirmation(ReportResources()->TextOf("dsSaveChangesTo") + " " +
                                 DesignerReportTitle(file) + "?",
                             MB_YESNOCANCEL);
  }
  if (answer == IDNO) return true;
  if (answer == IDYES) return window && window->SaveReport(false, true);
  return false;
}

// Setup comes before ShowModal because FormShow already uses the report and the dot-matrix flag.
// The save question is asked before the window is made, so refusing it shows no wizard at all.
bool RunWizardWindow(TfrxCustomWizard* Wizard, bool DotMatrix) {
  if (!MayReplaceReport(Wizard)) return false;
  TfrxStdWizardForm form(Wizard->Designer());
  form.InitForm();
  form.Setup(Wizard->Designer(), Wizard->Report(), DotMatrix);
  return form.ShowModal() == mrOk;
}

// One row of a style table. A negative Height such as -16 is a character height in pixels, the
// usual font convention, and kNoColor gives the object no background.
struct TStyleSpec {
  const char* Name;
  TColor Color;
  TColor FontColor;
  int Height;  // 0: the item's default size
  bool Bold;
  TfrxFrameTypes Frame;
  Extended FrameWidth;
};

// The array type fixes a set at six items. BuildReport and the samples refer to styles by these
// names, so a renamed item would leave the objects that name it without its look.
void AddStyles(TfrxStyleSheet* Sheet, const char* Name, const TStyleSpec (&Items)[6]) {
  TfrxStyles* styles = Sheet->AppendStyles();
  styles->SetName(Name);
  for (const TStyleSpec& s : Items) {
    TfrxStyleItem* item = styles->AppendItem();
    item->SetName(s.Name);
    item->SetColor(s.Color);
    item->Font()->SetColor(s.FontColor);
    if (s.Height) item->Font()->SetHeight(s.Height);
    // Set in both cases, so a new item's default font style can't show through where Bold is
    // false.
    item->Font()->SetStyle(s.Bold ? TFontStyles{fsBold} : TFontStyles{});
    item->Frame()->SetTyp(s.Frame);
    item->Frame()->SetWidth(s.FrameWidth);
  }
}

// Text objects of the report's pages, each drawn as it lies on its band, offset 10 pixels.
void PaintSample(TPaintBox* Box, TfrxReport* Sample) {
  TCanvas* canvas = Box->Canvas();
  canvas->Pen()->SetColor(clBlack);
  canvas->Brush()->SetColor(clWindow);
  canvas->Rectangle(0, 0, Box->Width(), Box->Height());
  if (!Sample) return;
  for (TfrxComponent* c : Sample->AllObjects())
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(c)) memo->DrawOnCanvas(canvas, 1, 1, 10, 10);
}

// The memo is created under Band, which keeps it. SetStyle stores a style name; the look arrives
// when AssignStyles runs on the sample report. The fixed height of 18 matches the row step the
// samples use, so rows stack without gaps.
TfrxMemoView* SampleMemo(TfrxComponent* Band, Extended Left, Extended Top, Extended Width, const String& Text,
                         const String& Style) {
  auto* memo = new TfrxMemoView(Band);
  memo->SetBounds(Left, Top, Width, 18);
  memo->SetText(Text);
  memo->SetStyle(Style);
  return memo;
}

template <class TBandClass> TBandClass* SampleBand(TfrxComponent* Page, Extended Top, Extended Height) {
  auto* band = new TBandClass(Page);
  band->SetBounds(0, Top, 400, Height);
  return band;
}

// The preview report of a layout: a title and sample rows, tabular or columnar.
void BuildLayoutSample(TfrxReport* Sample, bool Tabular) {
  // The same sample object is refilled at each change of layout, so what it held before is removed
  // first.
  Sample->Clear();
  auto* page = new TfrxReportPage(Sample);
  auto* title = SampleBand<TfrxReportTitle>(page, 0, 26);
  SampleMemo(title, 0, 0, 230, "Report", "Title")->SetHAlign(haCenter);
  static const char* const rows[][4] = {{"Kestrel Trading", "12 Harbour Road", "555-0100", "555-0101"},
                                        {"Linden Works", "4 Mill Lane", "555-0200", "555-0201"},
                                        {"Orchard Supply", "88 Station Street", "555-0300", "555-0301"},
                                        {"Pine & Co", "7 Bridge Row", "555-0400", "555-0401"},
                                        {"Quarry Tools", "31 Hill Avenue", "555-0500", "555-0501"},
                                        {"Riverside Goods", "2 Quay Side", "555-0600", "555-0601"}};
  if (Tabular) {
    auto* header = SampleBand<TfrxPageHeader>(page, 30, 20);
    SampleMemo(header, 0, 0, 100, "Company", "Header");
    SampleMemo(header, 100, 0, 130, "Address", "Header");
    // Six rows of 18 give a band 108 high, starting at 54, below the header that covers 30 to 50.
    auto* data = SampleBand<TfrxMasterData>(page, 54, 6 * 18);
    for (int r = 0; r < 6; ++r) {
      SampleMemo(data, 0, r * 18, 100, rows[r][0], "Data");
      SampleMemo(data, 100, r * 18, 130, rows[r][1], "Data");
    }
  } else {
    static const char* const labels[] = {"Company", "Address", "Phone", "FAX"};
    auto* data = SampleBand<TfrxMasterData>(page, 30, 2 * 4 * 18 + 10);
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 4; ++k) {
        // A record takes four lines of 18 and a gap of 10, so 82 in all. The third line (k = 2) of
        // the second record (r = 1) lies at 82 + 36 = 118, and two records with one gap between
        // them fill the band's 154.
        const Extended top = r * (4 * 18 + 10) + k * 18;
        SampleMemo(data, 0, top, 70, labels[k], "Header");
        SampleMemo(data, 75, top, 140, rows[r][k], "Data");
      }
  }
}

// The preview report of a style: every style of a collection at work.
void BuildStyleSample(TfrxReport* Sample) {
  Sample->Clear();
  auto* page = new TfrxReportPage(Sample);
  auto* title = SampleBand<TfrxReportTitle>(page, 0, 26);
  SampleMemo(title, 0, 0, 230, "Customers", "Title")->SetHAlign(haCenter);
  auto* header = SampleBand<TfrxPageHeader>(page, 30, 22);
  // Created before the column names and at the same place, so it lies behind them. It is 20 high
  // against their 18, which puts a bottom frame just under the names.
  SampleMemo(header, 0, 0, 230, "", "Header line")->SetHeight(20);
  SampleMemo(header, 0, 0, 100, "Company", "Header");
  SampleMemo(header, 100, 0, 130, "Address", "Header");
  auto* group = SampleBand<TfrxGroupHeader>(page, 56, 20);
  SampleMemo(group, 0, 0, 230, "K", "Group header");
  auto* data = SampleBand<TfrxMasterData>(page, 80, 54);
  static const char* const rows[][2] = {
      {"Kestrel Trading", "12 Harbour Road"}, {"Kingfisher Ltd", "9 Marsh Way"}, {"Knoll Farm", "1 Upper Field"}};
  for (int r = 0; r < 3; ++r) {
    SampleMemo(data, 0, r * 18, 100, rows[r][0], "Data");
    SampleMemo(data, 100, r * 18, 130, rows[r][1], "Data");
  }
  auto* footer = SampleBand<TfrxGroupFooter>(page, 138, 20);
  SampleMemo(footer, 0, 0, 230, "Count: 3", "Group footer");
}

// Moves the selected entries of From to the end of To, then selects where the first one was.
void MoveSelected(TListBox* From, TListBox* To) {
  // No current entry means nothing to move, as in an empty list.
  if (From->ItemIndex() < 0) return;
  int first = -1;
  // The index advances only past entries that stay: after a delete the next entry has slid into
  // place i and must be tested too.
  for (int i = 0; i < From->Items()->Count();) {
    if (From->Selected(i)) {
      if (first < 0) first = i;
      To->Items()->Add(From->Items()->Strings(i));
      From->Items()->Delete(i);
    } else {
      ++i;
    }
  }
  if (first < 0) return;
  // With entries 1 and 3 of five selected, first is 1 and three entries remain, so entry 1 becomes
  // current. With 3 and 4 selected, first is 3, which is past the three that remain, so it drops
  // to 2. An emptied list ends at -1, meaning no current entry.
  if (first >= From->Items()->Count()) --first;
  // Marking an entry as selected applies to multi-select lists; a single-select list follows its
  // item index.
  if (first >= 0 && From->MultiSelect()) From->SetSelected(first, true);
  From->SetItemIndex(first);
}

// Step is -1 for up and 1 for down. At either end, or with no current entry, the list stays as it
// is.
void ExchangeCurrent(TListBox* List, int Step) {
  const int at = List->ItemIndex();
  const int to = at + Step;
  if (at < 0 || to < 0 || to >= List->Items()->Count()) return;
  List->Items()->Exchange(at, to);
  // A multi-select list keeps its marks apart from the current index. Marking just the moved entry
  // lets repeated clicks carry the same one along.
  if (List->MultiSelect())
    for (int i = 0; i < List->Items()->Count(); ++i) List->SetSelected(i, i == to);
  List->SetItemIndex(to);
}

}  // namespace

// ================================================================ the wizards

String TfrxStdWizard::Description() const { return ReportResources()->TextOf("wzStd"); }
// The ordinary and dot-matrix wizards share one window and differ in this flag, which picks the
// page and memo classes and leaves out the styles.
bool TfrxStdWizard::Execute() { return RunWizardWindow(this, false); }

String TfrxDotMatrixWizard::Description() const { return ReportResources()->TextOf("wzDMP"); }
bool TfrxDotMatrixWizard::Execute() { return RunWizardWindow(this, true); }

String TfrxStdEmptyWizard::Description() const { return ReportResources()->TextOf("wzStdEmpty"); }
// Needs no window: once the save question is settled the report is emptied at once.
bool TfrxStdEmptyWizard::Execute() {
  if (!MayReplaceReport(this)) return false;
  EmptyReport(Designer(), Report(), false);
  return true;
}

String TfrxDMPEmptyWizard::Description() const { return ReportResources()->TextOf("wzDMPEmpty"); }
bool TfrxDMPEmptyWizard::Execute() {
  if (!MayReplaceReport(this)) return false;
  EmptyReport(Designer(), Report(), true);
  return true;
}

// The built-in style sets, used when no style file is found. Their order shows: the first is
// preselected in the style list and is the one the layout preview wears.
void FillWizardStyleSheet(TfrxStyleSheet* Sheet) {
  const TfrxFrameTypes none{}, bottom{ftBottom}, top{ftTop};
  const TColor white = 16777215;
  AddStyles(Sheet, "Vizerav Report",
            {{"Title", 8388608, white, -16, true, none, 1},
             {"Header", kNoColor, 128, 0, true, none, 1},
             {"Group header", 15790320, clBlack, 0, true, none, 1},
             {"Data", kNoColor, clBlack, 0, false, none, 1},
             {"Group footer", kNoColor, clBlack, 0, true, none, 1},
             {"Header line", kNoColor, clBlack, 0, false, bottom, 2}});
  AddStyles(Sheet, "Standard",
            {{"Title", kNoColor, clBlack, -16, true, none, 1},
             {"Header", kNoColor, clBlack, 0, true, none, 1},
             {"Group header", kNoColor, clBlack, 0, false, bottom, 1},
             {"Data", kNoColor, clBlack, 0, false, none, 1},
             {"Group footer", kNoColor, clBlack, 0, false, top, 1},
             {"Header line", kNoColor, clBlack, 0, false, bottom, 2}});
  AddStyles(Sheet, "Soft gray",
            {{"Title", 14211288, clBlack, -16, true, none, 1},
             {"Header", 15790320, clBlack, 0, true, none, 1},
             {"Group header", 15790320, clBlack, 0, true, none, 1},
             {"Data", kNoColor, clBlack, 0, false, none, 1},
             {"Group footer", kNoColor, clBlack, 0, false, top, 1},
             {"Header line", kNoColor, clBlack, 0, false, none, 2}});
  AddStyles(Sheet, "Corporate",
            {{"Title", 0, white, -16, true, none, 1},
             {"Header", 0, white, 0, true, none, 1},
             {"Group header", 52479, clBlack, 0, true, none, 1},
             {"Data", kNoColor, clBlack, 0, false, none, 1},
             {"Group footer", kNoColor, clBlack, 0, true, none, 1},
             {"Header line", kNoColor, clBlack, 0, false, none, 2}});
}

// ================================================================ the wizard window

TfrxStdWizardForm::TfrxStdWizardForm(TComponent* AOwner)
    : inherited(AOwner),
      FStyleSheet(std::make_unique<TfrxStyleSheet>()),
      FLayoutSample(std::make_unique<TfrxReport>(nullptr)),
      FStyleSample(std::make_unique<TfrxReport>(nullptr)) {}

// The unique_ptr members delete the style sheet and both samples here, where their full types are
// known.
TfrxStdWizardForm::~TfrxStdWizardForm() = default;

// The pointers are borrowed, not owned. Designer may be null, and the methods that use it test for
// that.
void TfrxStdWizardForm::Setup(TfrxCustomDesigner* Designer, TfrxReport* Report, bool DotMatrix) {
  FDesigner = Designer;
  FReport = Report;
  FDotMatrix = DotMatrix;
}

void TfrxStdWizardForm::FormCreate(TObject*) {
  // The captions below come from the texts merged here, so this goes first.
  MergeWizardTexts();
  auto text = [](int Id) { return ResourceText(Id); };
  SetCaption(text(5600));
  DataTab->SetCaption(text(5601));
  FieldsTab->SetCaption(text(5602));
  GroupsTab->SetCaption(text(5603));
  LayoutTab->SetCaption(text(5604));
  StyleTab->SetCaption(text(5605));
  Step1L->SetCaption(text(5606));
  Step2L->SetCaption(text(5607));
  Step3L->SetCaption(text(5608));
  Step4L->SetCaption(text(5609));
  Step5L->SetCaption(text(5610));
  AddFieldB->SetCaption(text(5611));
  AddAllFieldsB->SetCaption(text(5612));
  RemoveFieldB->SetCaption(text(5613));
  RemoveAllFieldsB->SetCaption(text(5614));
  AddGroupB->SetCaption(text(5615));
  RemoveGroupB->SetCaption(text(5616));
  SelectedFieldsL->SetCaption(text(5617));
  AvailableFieldsL->SetCaption(text(5618));
  // Shares its text with the label above: one heads the data set's fields, the other the fields
  // that can still become groups.
  AvailableFieldsL1->SetCaption(text(5618));
  GroupsL->SetCaption(text(5619));
  OrientationL->SetCaption(text(5620));
  LayoutL->SetCaption(text(5621));
  PortraitRB->SetCaption(text(5622));
  LandscapeRB->SetCaption(text(5623));
  TabularRB->SetCaption(text(5624));
  ColumnarRB->SetCaption(text(5625));
  FitWidthCB->SetCaption(text(5626));
  BackB->SetCaption(text(5627));
  NextB->SetCaption(text(5628));
  FinishB->SetCaption(text(5629));
  NewTableB->SetCaption(text(5630));
  NewQueryB->SetCaption(text(5631));
  ShowLibraryPicture(PortraitImg, "frxWIZPORTRAIT");
  ShowLibraryPicture(LandscapeImg, "frxWIZLANDSCAPE");

  // A style file beside the program stands in for the built-in sets; the two are not combined.
  const String sheetFile = ProgramFolder() + "wizstyle.xml";
  if (FileExists(sheetFile))
    FStyleSheet->ReadFromFile(sheetFile);
  else
    FillWizardStyleSheet(FStyleSheet.get());
  // Built once, since its content stays the same; choosing a style only assigns another set to it.
  // The layout sample, in contrast, is rebuilt by TabularRBClick.
  BuildStyleSample(FStyleSample.get());
}

void TfrxStdWizardForm::FormShow(TObject*) {
  // The report is left alone until Finish, so a cancelled wizard changes nothing.
  TStringList found;
  // Runs again after a data wizard has made a new data set, so it must be able to refill
  // everything from the start. That also brings the window back to its first tab.
  CollectComponentsOfClass(FReport, TfrxDataSet::StaticClass(), &found, nullptr);
  DatasetsCB->Items()->Clear();
  for (int i = 0; i < found.Count(); ++i) {
    auto* ds = static_cast<TfrxDataSet*>(found.Objects(i));
    // The report's own data sets go with its pages when Finish empties it.
    if (ds->FindParentReport() == FReport || ds->Owner() == FReport) continue;
    DatasetsCB->Items()->AddObject(ds->UserName(), ds);
  }
  // The combo box holds each data set as its item's object, which ChosenDataSet casts back.
  // Setting the index in code fires no click, so the fields are filled by a direct call.
  if (DatasetsCB->Items()->Count() > 0) DatasetsCB->SetItemIndex(0);
  FillFields();

  // Names are listed in the sheet's order, because the list index is later used to pick the set
  // from the sheet.
  FStyleSheet->ListNames(StyleLB->Items());
  if (StyleLB->Items()->Count() > 0) StyleLB->SetItemIndex(0);
  StyleLBClick(nullptr);
  TabularRBClick(nullptr);
  // Dot-matrix reports get no styles, so the layout tab becomes the last step; UpdateButtons makes
  // the same distinction.
  if (FDotMatrix) StyleTab->SetTabVisible(false);
  Pages->SetActivePage(DataTab);
  UpdateButtons();
}

void TfrxStdWizardForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

// Null when no data set is listed or chosen, which callers must expect. The window does not own
// the result.
TfrxDataSet* TfrxStdWizardForm::ChosenDataSet() const {
  const int at = DatasetsCB->ItemIndex();
  return at < 0 ? nullptr : static_cast<TfrxDataSet*>(DatasetsCB->Items()->Objects(at));
}

// Puts the lists back to their starting state for the chosen data set: its fields available in
// their own order, none selected, no groups. That is why removing all fields simply calls this.
void TfrxStdWizardForm::FillFields() {
  FieldsLB->Items()->Clear();
  SelectedFieldsLB->Items()->Clear();
  if (TfrxDataSet* ds = ChosenDataSet()) ds->GetFieldList(FieldsLB->Items());
  if (FieldsLB->Items()->Count() > 0) {
    FieldsLB->SetItemIndex(0);
    // MoveSelected looks at the selection marks, so a current index alone would leave the first
    // click on Add without effect.
    FieldsLB->SetSelected(0, true);
  }
  ResetGroups();
}

// Keeps the grouping lists in step with the selected fields. A selected field then sits either in
// AvailableFieldsLB or in GroupsLB, and a reordering reaches the report because columns follow
// AvailableFieldsLB. The price is that groups chosen earlier are dropped whenever the field
// selection or its order is edited.
void TfrxStdWizardForm::ResetGroups() {
  AvailableFieldsLB->Items()->Assign(SelectedFieldsLB->Items());
  GroupsLB->Items()->Clear();
}

void TfrxStdWizardForm::DatasetsCBClick(TObject*) { FillFields(); }

void TfrxStdWizardForm::RunDataWizard(const String& ClassName) {
  // Data wizards are looked up by class name in the registry, so this window needs no link to
  // them. If none has that name, the button does nothing.
  TfrxWizardCollection& wizards = WizardRegistry();
  for (int i = 0; i < wizards.Count(); ++i) {
    if (wizards.ItemAt(i).WizardClass->Name() != ClassName) continue;
    // The instance belongs to this scope and is freed on each way out, including an exception in
    // Execute.
    std::unique_ptr<TObject> object(wizards.ItemAt(i).WizardClass->Create(FDesigner));
    auto* wizard = dynamic_cast<TfrxCustomWizard*>(object.get());
    if (!wizard) return;
    FReport->DataSets()->Clear();
    if (wizard->Execute()) {
      TfrxDataSet* made = FReport->DataSets()->Count() > 0 ? FReport->DataSets()->Items(0)->DataSet() : nullptr;
      // Lists the data sets again so the new one can be found. It selects the first entry, so the
      // new one is chosen afterwards; if it isn't in the list, IndexOfObject gives -1 and the
      // first stays.
      FormShow(nullptr);
      const int at = DatasetsCB->Items()->IndexOfObject(made);
      if (at >= 0) DatasetsCB->SetItemIndex(at);
      // Needed again because changing the index in code does not run DatasetsCBClick, and the
      // lists would still show the first data set's fields.
      FillFields();
      FReport->DataSets()->Clear();
      if (FDesigner) FDesigner->RefreshFromReport();
    }
    return;
  }
}

void TfrxStdWizardForm::NewTableBClick(TObject*) { RunDataWizard("TfrxDBTableWizard"); }
void TfrxStdWizardForm::NewQueryBClick(TObject*) { RunDataWizard("TfrxDBQueryWizard"); }

void TfrxStdWizardForm::AddFieldBClick(TObject*) {
  MoveSelected(FieldsLB, SelectedFieldsLB);
  ResetGroups();
}

void TfrxStdWizardForm::AddAllFieldsBClick(TObject*) {
  // With nothing left to add, the user's own order of the selected fields is kept. Otherwise the
  // list is refilled in the data set's order, which replaces that order.
  if (FieldsLB->Items()->Count() == 0) return;
  SelectedFieldsLB->Items()->Clear();
  if (TfrxDataSet* ds = ChosenDataSet()) ds->GetFieldList(SelectedFieldsLB->Items());
  FieldsLB->Items()->Clear();
  ResetGroups();
}

void TfrxStdWizardForm::RemoveFieldBClick(TObject*) {
  MoveSelected(SelectedFieldsLB, FieldsLB);
  ResetGroups();
}

void TfrxStdWizardForm::RemoveAllFieldsBClick(TObject*) { FillFields(); }

void TfrxStdWizardForm::FieldUpBClick(TObject*) {
  ExchangeCurrent(SelectedFieldsLB, -1);
  ResetGroups();
}

void TfrxStdWizardForm::FieldDownBClick(TObject*) {
  ExchangeCurrent(SelectedFieldsLB, 1);
  ResetGroups();
}

void TfrxStdWizardForm::GroupsTabShow(TObject*) {
  // Gives the Add button an entry to work on. An existing choice is kept, so it does no harm that
  // NextBClick calls this as well.
  if (AvailableFieldsLB->Items()->Count() > 0 && AvailableFieldsLB->ItemIndex() < 0) AvailableFieldsLB->SetItemIndex(0);
}

void TfrxStdWizardForm::AddGroupBClick(TObject*) {
  const int at = AvailableFieldsLB->ItemIndex();
  if (at < 0) return;
  // The field is moved, not copied: BuildReport makes columns from AvailableFieldsLB, so a grouped
  // field appears in its group header and no longer in the data rows.
  GroupsLB->Items()->Add(AvailableFieldsLB->Items()->Strings(at));
  AvailableFieldsLB->Items()->Delete(at);
  // Keeps the cursor in place, or on the new last entry. Taking entry 2 of three gives min(2, 1) =
  // 1; taking the last remaining one gives min(0, -1) = -1, and the next click then returns at
  // once.
  AvailableFieldsLB->SetItemIndex(std::min(at, AvailableFieldsLB->Items()->Count() - 1));
}

void TfrxStdWizardForm::RemoveGroupBClick(TObject*) {
  const int at = GroupsLB->ItemIndex();
  if (at < 0) return;
  // The field returns at the end of the list, so it becomes the last column whatever its place was
  // before.
  AvailableFieldsLB->Items()->Add(GroupsLB->Items()->Strings(at));
  GroupsLB->Items()->Delete(at);
  GroupsLB->SetItemIndex(std::min(at, GroupsLB->Items()->Count() - 1));
}

void TfrxStdWizardForm::GroupUpBClick(TObject*) { ExchangeCurrent(GroupsLB, -1); }
void TfrxStdWizardForm::GroupDownBClick(TObject*) { ExchangeCurrent(GroupsLB, 1); }

void TfrxStdWizardForm::PortraitRBClick(TObject*) {
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(!PortraitRB->Checked());
}

void TfrxStdWizardForm::TabularRBClick(TObject*) {
  BuildLayoutSample(FLayoutSample.get(), TabularRB->Checked());
  // The fresh sample's objects carry style names but no look yet, so styles go on after the build.
  // The first set is used here, independent of the one chosen on the style tab.
  if (FStyleSheet->StylesCount() > 0) FLayoutSample->AssignStyles(FStyleSheet->ItemAt(0));
  LayoutPB->Invalidate();
}

void TfrxStdWizardForm::StyleLBClick(TObject*) {
  const int at = StyleLB->ItemIndex();
  // The index is tested against the sheet too, since the list and the sheet are separate objects.
  if (at >= 0 && at < FStyleSheet->StylesCount()) FStyleSample->AssignStyles(FStyleSheet->ItemAt(at));
  StylePB->Invalidate();
}

void TfrxStdWizardForm::LayoutPBPaint(TObject*) { PaintSample(LayoutPB, FLayoutSample.get()); }
void TfrxStdWizardForm::StylePBPaint(TObject*) { PaintSample(StylePB, FStyleSample.get()); }

void TfrxStdWizardForm::UpdateButtons() {
  TTabSheet* last = FDotMatrix ? LayoutTab : StyleTab;
  NextB->SetEnabled(Pages->ActivePage() != last);
  BackB->SetEnabled(Pages->ActivePage() != DataTab);
}

void TfrxStdWizardForm::BackBClick(TObject*) {
  Pages->SelectNextPage(false);
  UpdateButtons();
}

void TfrxStdWizardForm::NextBClick(TObject*) {
  Pages->SelectNextPage(true);
  // The page was changed by code, so the tab's preparation is called here directly.
  if (Pages->ActivePage() == GroupsTab) GroupsTabShow(nullptr);
  UpdateButtons();
}

void TfrxStdWizardForm::FinishBClick(TObject*) { BuildReport(); }

void TfrxStdWizardForm::BuildReport() {
  // Read before the report is cleared. It survives that because FormShow left out the data sets
  // belonging to the report itself.
  TfrxDataSet* ds = ChosenDataSet();
  TfrxStyles* styles = nullptr;
  if (!FDotMatrix && StyleLB->ItemIndex() >= 0 && StyleLB->ItemIndex() < FStyleSheet->StylesCount())
    styles = FStyleSheet->ItemAt(StyleLB->ItemIndex());

  // Declared before anything is changed, so the designer reloads even if building fails halfway
  // and does not go on showing objects that were freed.
  TScopeExit reload([&] {
    if (FDesigner) FDesigner->RefreshFromReport();
  });
  if (FDesigner) FDesigner->DropSelection();
  // The emptying happens here, not when the window opens: Cancel keeps the report whole.
  TfrxReportPage* page = ClearToBlankPage(FReport, FDotMatrix);
  if (ds) FReport->DataSets()->AddDataSet(ds);

  // Goes before the width is read, because turning the page changes its paper width.
  page->SetOrientation(PortraitRB->Checked() ? poPortrait : poLandscape);
  // Millimetres to pixels at 96 per inch: paper 210 wide with margins of 10 on both sides leaves
  // 190, which is about 718 pixels.
  const Extended pageW = (page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * 96 / 25.4;

  // Makes the memo class that fits the kind of report and gives it a name of its own. The parent
  // keeps the memo.
  auto newMemo = [&](TfrxComponent* Parent) -> TfrxCustomMemoView* {
    TfrxCustomMemoView* m = FDotMatrix ? static_cast<TfrxCustomMemoView*>(new TfrxDMPMemoView(Parent))
                                       : static_cast<TfrxCustomMemoView*>(new TfrxMemoView(Parent));
    m->AssignNumberedName();
    return m;
  };
  // Returns the base band type, so callers that need a condition or a data set cast back to the
  // class they just created.
  auto newBand = [&](TfrxBand* Band, Extended Top, Extended Height) {
    Band->SetTop(Top);
    Band->SetHeight(Height);
    Band->AssignNumberedName();
    return Band;
  };

  // Widths: the header's need against the data's need, each measured with its style.
  const int fieldCount = AvailableFieldsLB->Items()->Count();
  // Columns follow the order of AvailableFieldsLB; fields moved to groups are already gone from
  // it.
  std::vector<String> fields;
  for (int i = 0; i < fieldCount; ++i) fields.push_back(AvailableFieldsLB->Items()->Strings(i));
  // For each column, H is the width its heading needs, D the width its data needs and W the width
  // it will get.
  std::vector<Extended> H(fieldCount), D(fieldCount), W(fieldCount);
  {
    // These two memos serve as rulers: they have no parent, so they don't become part of the
    // report and go away with this block.
    std::unique_ptr<TfrxCustomMemoView> headerM, dataM;
    if (FDotMatrix) {
      headerM = std::make_unique<TfrxDMPMemoView>(nullptr);
      dataM = std::make_unique<TfrxDMPMemoView>(nullptr);
    } else {
      headerM = std::make_unique<TfrxMemoView>(nullptr);
      dataM = std::make_unique<TfrxMemoView>(nullptr);
      auto style = [&](TfrxCustomMemoView* M, const char* Name) {
        // A missing set or item leaves the ruler with its default font, and the widths are then
        // measured with that.
        TfrxStyleItem* item = styles ? styles->FindByName(Name) : nullptr;
        if (!item) return;
        M->SetColor(item->Color());
        M->SetFont(item->Font());
        // Without this the memo could take its parent's font instead of the one just set.
        M->SetParentFont(false);
        M->Frame()->Assign(item->Frame());
      };
      style(headerM.get(), "Header");
      style(dataM.get(), "Data");
    }
    for (int i = 0; i < fieldCount; ++i) {
      headerM->SetText(fields[i]);
      H[i] = headerM->CalcWidth();
      // The data itself is not read: a field with display width 10 is measured as ten zeros. The
      // max keeps a negative width from becoming a huge string length.
      dataM->SetText(String(std::max(0, ds ? ds->DisplayWidth(fields[i]) : 0), '0'));
      D[i] = dataM->CalcWidth();
    }
  }
  Extended excess = 0, sumW = 0, sumH = 0, maxH = 0;
  for (int i = 0; i < fieldCount; ++i) {
    // The wider need wins. excess adds up how far data exceeds headings, so sumW equals sumH +
    // excess; the shrinking below depends on that.
    W[i] = D[i] >= H[i] ? D[i] : H[i];
    if (D[i] >= H[i]) excess += D[i] - H[i];
    sumW += W[i];
    sumH += H[i];
    maxH = std::max(maxH, H[i]);
  }
  if (FitWidthCB->Checked() && sumW > pageW) {
    // The headings alone don't fit, so data widths are ignored and headings are scaled down
    // together: needs of 400 and 600 on a page of 718 become 287.2 and 430.8.
    if (sumH > pageW) {
      for (int i = 0; i < fieldCount; ++i) W[i] = H[i] * pageW / sumH;
    } else {
      // Columns give up width in proportion to how far data exceeds heading. With H 60 and 80, D
      // 500 and 400 and a page of 718, excess is 760 and 182 must go: the columns become about
      // 394.6 and 323.4. Since sumW exceeds the page and sumH does not, excess is above zero here,
      // and no column gets narrower than its heading.
      for (int i = 0; i < fieldCount; ++i)
        if (D[i] > H[i]) W[i] -= (D[i] - H[i]) / excess * (sumW - pageW);
    }
  }

  const bool tabular = TabularRB->Checked();
  // Title.
  auto* title = newBand(new TfrxReportTitle(page), 0, 7 * kMM);
  TfrxCustomMemoView* m = newMemo(title);
  m->SetHeight(6 * kMM);
  // Stretches the memo over its band, so no left or width is given.
  m->SetAlign(baWidth);
  m->SetHAlign(haCenter);
  m->SetVAlign(vaCenter);
  m->SetText("Report");
  m->SetStyle("Title");
  // Top of the next band. The title is 7 mm high, about 26.5 pixels, so 30 leaves a small gap.
  Extended curY = 30;

  // Page header with the field names.
  if (tabular) {
    auto* header = newBand(new TfrxPageHeader(page), curY, 7 * kMM);
    // Created before the headings so that it lies behind them.
    TfrxCustomMemoView* line = newMemo(header);
    line->SetBounds(0, 0, pageW, 6 * kMM);
    line->SetStyle("Header line");
    Extended x = 0, y = 0;
    for (int i = 0; i < fieldCount; ++i) {
      // A column that would pass the page edge starts a new line. The one pixel of tolerance
      // absorbs rounding: fitted widths add up to the page width, and a tiny surplus would
      // otherwise push the last column down.
      if (x + W[i] > pageW + 1) {
        x = 0;
        y += 6 * kMM;
      }
      TfrxCustomMemoView* h = newMemo(header);
      h->SetBounds(x, y, W[i], 6 * kMM);
      h->SetText(fields[i]);
      h->SetStyle("Header");
      x += W[i];
    }
    // The height given at creation was provisional; now it covers the lines used. The line memo
    // follows, so a bottom frame lies under the last row of headings.
    header->SetHeight(y + 6 * kMM);
    line->SetHeight(header->Height());
    // Its purpose is the frame its style brings, and styles are not assigned to a dot-matrix
    // report.
    if (FDotMatrix) delete line;
    curY += header->Height();
  }

  // Group headers.
  for (int g = 0; g < GroupsLB->Items()->Count(); ++g) {
    // The first entry becomes the topmost header and so the outermost group. The footers made
    // later run the other way, with tops 1000, 970 and 940 for three groups, so the first group's
    // footer lies lowest and the nesting closes in order.
    const String field = GroupsLB->Items()->Strings(g);
    auto* group = static_cast<TfrxGroupHeader*>(newBand(new TfrxGroupHeader(page), curY, 7 * kMM));
    // Builds an expression of the form Customers."City"; a new group starts when its value
    // changes.
    group->SetCondition((ds ? ds->UserName() : String()) + ".\"" + field + "\"");
    curY += 30;
    TfrxCustomMemoView* gm = newMemo(group);
    gm->SetHeight(6 * kMM);
    gm->SetAlign(baWidth);
    gm->SetVAlign(vaCenter);
    gm->SetDataSet(ds);
    gm->SetDataField(field);
    gm->SetStyle("Group header");
  }

  // Master data.
  auto* master = static_cast<TfrxMasterData*>(newBand(new TfrxMasterData(page), curY, 0));
  // The band repeats for each record of this data set. Its height is 0 until the fields are
  // placed.
  master->SetDataSet(ds);
  curY += 30;
  Extended x = 0, y = 0;
  for (int i = 0; i < fieldCount; ++i) {
    if (!tabular) {
      // Columnar: one field to a line, with labels as wide as the widest heading and values 5 mm
      // further right. With maxH at 80 the values start at about 98.9. They take their data width
      // D, as W serves the tabular layout.
      TfrxCustomMemoView* label = newMemo(master);
      label->SetBounds(0, y, maxH, 5 * kMM);
      label->SetText(fields[i]);
      label->SetStyle("Header");
      TfrxCustomMemoView* value = newMemo(master);
      value->SetBounds(maxH + 5 * kMM, y, D[i], 5 * kMM);
      value->SetDataSet(ds);
      value->SetDataField(fields[i]);
      value->SetStyle("Data");
      y += 5 * kMM;
    } else {
      // The same test on the same widths as in the page header, so a value lands in the column and
      // line of its heading.
      if (x + W[i] > pageW + 1) {
        x = 0;
        y += 5 * kMM;
      }
      TfrxCustomMemoView* value = newMemo(master);
      value->SetBounds(x, y, W[i], 5 * kMM);
      value->SetDataSet(ds);
      value->SetDataField(fields[i]);
      value->SetStyle("Data");
      x += W[i];
    }
  }
  // In the tabular layout y is the top of the last row, so this adds that row's height. In the
  // columnar one y is already below the last field: four fields end at 20 mm, the band gets 25,
  // and the spare 5 mm separates the records.
  master->SetHeight(y + 5 * kMM);
  curY += master->Height();

  // Group footers.
  for (int k = 0; k < GroupsLB->Items()->Count(); ++k) newBand(new TfrxGroupFooter(page), 1000 - 30 * k, 0);

  // Page footer.
  auto* footer = newBand(new TfrxPageFooter(page), 1000, 7 * kMM);
  // An empty memo whose top frame draws a rule over the footer; the date and page number start one
  // pixel lower.
  TfrxCustomMemoView* rule = newMemo(footer);
  rule->SetAlign(baWidth);
  rule->Frame()->SetTyp(TfrxFrameTypes{ftTop});
  rule->Frame()->SetWidth(2);
  TfrxCustomMemoView* date = newMemo(footer);
  date->SetBounds(0, 1, date->Width(), 6 * kMM);
  // The text is made of expressions whose printed length isn't known here, so the memo sizes
  // itself.
  date->SetAutoWidth(true);
  date->SetText("[Date] [Time]");
  TfrxCustomMemoView* pageNo = newMemo(footer);
  // The width is 2 cm in pixels, about 75.6. The left of 100 doesn't last, since the right
  // alignment moves the memo to the band's edge.
  pageNo->SetBounds(100, 1, 2 * 37.7953, 6 * kMM);
  pageNo->SetAlign(baRight);
  pageNo->SetHAlign(haRight);
  pageNo->SetText("Page [Page#]");

  // Comes last because it gives a look to the objects that exist by now, matching the style names
  // set on them above.
  if (!FDotMatrix && styles) FReport->AssignStyles(styles);
}

// ================================================================ start-up

namespace {

// In the registry from start-up until the program ends; the bitmaps live as long.
struct TWizardRegistration {
  // The registry is given pointers to these bitmaps, and two wizards share each picture.
  TBitmap Standard, Empty;
  TWizardRegistration() {
    Standard.LoadFromResourceName("frxSTDWIZARD");
    Empty.LoadFromResourceName("frxSTDWIZARD1");
    TfrxWizardCollection& wizards = WizardRegistry();
    wizards.RegisterWizardClass(TfrxStdWizard::StaticClass(), &Standard, false);
    wizards.RegisterWizardClass(TfrxStdEmptyWizard::StaticClass(), &Empty, false);
    wizards.RegisterWizardClass(TfrxDotMatrixWizard::StaticClass(), &Standard, false);
    wizards.RegisterWizardClass(TfrxDMPEmptyWizard::StaticClass(), &Empty, false);
  }
  // The body runs before the bitmap members are destroyed, so the registry has dropped the wizards
  // before their pictures go.
  ~TWizardRegistration() {
    TfrxWizardCollection& wizards = WizardRegistry();
    wizards.UnregisterWizardClass(TfrxStdWizard::StaticClass());
    wizards.UnregisterWizardClass(TfrxStdEmptyWizard::StaticClass());
    wizards.UnregisterWizardClass(TfrxDotMatrixWizard::StaticClass());
    wizards.UnregisterWizardClass(TfrxDMPEmptyWizard::StaticClass());
  }
};

// Exists for its constructor and destructor; as a namespace-level constant it registers the
// wizards without any call.
const TWizardRegistration kWizardRegistration;

}  // namespace
