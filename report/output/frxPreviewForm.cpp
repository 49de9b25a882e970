/*
 * Runs the preview window around one TfrxPreview control: the command handlers mostly forward to
 * that control, while the window itself keeps the full-screen state, the zoom box text and the
 * quick export filters. FormCreate has to run first, because it builds the control that the later
 * calls use without checking it. ApplyPreviewOptions then sets zoom, buttons and menus from the
 * report and attaches the report to the control. Page changes come back through OnPageChanged into
 * the status bar and the page box. The control's Preparing() state decides whether the window may
 * close, what cancel does and which buttons are enabled.
 */
#include "report/output/frxPreviewForm.h"

#include "core/ClassBuilder.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/Menus.h"
#include "gui/Messages.h"
#include "gui/ToolBar.h"
#include "gui/Window.h"
#include "report/designtime/frxCtrls.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/store/frxExportFilter.h"
#include "report/model/frxFormUtils.h"
#include "report/output/frxPreview.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

// The strings are the names the layout uses for its handlers, so a renamed method must keep its
// string here. ShowPageStatus is absent because FormCreate connects it in code.
KELM_PUBLISH(TfrxPreviewForm) {
  b.Method("FormCreate", &TfrxPreviewForm::FormCreate);
  b.Method("FormClose", &TfrxPreviewForm::FormClose);
  b.Method("FormShow", &TfrxPreviewForm::FormShow);
  b.Method("FormCloseQuery", &TfrxPreviewForm::FormCloseQuery);
  b.Method("FormKeyDown", &TfrxPreviewForm::FormKeyDown);
  b.Method("FormMouseWheel", &TfrxPreviewForm::FormMouseWheel);
  b.Method("PrintBClick", &TfrxPreviewForm::PrintBClick);
  b.Method("OpenBClick", &TfrxPreviewForm::OpenBClick);
  b.Method("SaveBClick", &TfrxPreviewForm::SaveBClick);
  b.Method("ExportMIClick", &TfrxPreviewForm::ExportMIClick);
  b.Method("PdfBClick", &TfrxPreviewForm::PdfBClick);
  b.Method("EmailBClick", &TfrxPreviewForm::EmailBClick);
  b.Method("FindBClick", &TfrxPreviewForm::FindBClick);
  b.Method("ZoomWholePageBClick", &TfrxPreviewForm::ZoomWholePageBClick);
  b.Method("ZoomPageWidthBClick", &TfrxPreviewForm::ZoomPageWidthBClick);
  b.Method("Zoom100BClick", &TfrxPreviewForm::Zoom100BClick);
  b.Method("Zoom50BClick", &TfrxPreviewForm::Zoom50BClick);
  b.Method("ZoomCBClick", &TfrxPreviewForm::ZoomCBClick);
  b.Method("ZoomCBKeyPress", &TfrxPreviewForm::ZoomCBKeyPress);
  b.Method("FullScreenBtnClick", &TfrxPreviewForm::FullScreenBtnClick);
  b.Method("PageSettingsBClick", &TfrxPreviewForm::PageSettingsBClick);
  b.Method("OutlineBClick", &TfrxPreviewForm::OutlineBClick);
  b.Method("SelectToolBClick", &TfrxPreviewForm::SelectToolBClick);
  b.Method("NewPageBClick", &TfrxPreviewForm::NewPageBClick);
  b.Method("DelPageBClick", &TfrxPreviewForm::DelPageBClick);
  b.Method("DesignerBClick", &TfrxPreviewForm::DesignerBClick);
  b.Method("DesignerBMouseUp", &TfrxPreviewForm::DesignerBMouseUp);
  b.Method("Showtemplate1Click", &TfrxPreviewForm::Showtemplate1Click);
  b.Method("FirstBClick", &TfrxPreviewForm::FirstBClick);
  b.Method("PriorBClick", &TfrxPreviewForm::PriorBClick);
  b.Method("NextBClick", &TfrxPreviewForm::NextBClick);
  b.Method("LastBClick", &TfrxPreviewForm::LastBClick);
  b.Method("PageEClick", &TfrxPreviewForm::PageEClick);
  b.Method("PageEKeyPress", &TfrxPreviewForm::PageEKeyPress);
  b.Method("CancelBClick", &TfrxPreviewForm::CancelBClick);
}

namespace {

// Caption key and hint key of each button, by the layout's names.
struct TButtonTexts {
  // Looked up with FindComponent in FormCreate; an entry whose name finds no control is skipped
  // without an error.
  const char* Name;
  int Caption;  // 0: none
  int Hint;
};
// Caption 0 leaves the caption alone and sets the hint only, as for PdfB with hint 151. The hints
// matter beyond the tooltip: BuildRightMenu uses them as menu captions and leaves out buttons that
// have none.
constexpr TButtonTexts kButtonTexts[] = {
    {"PrintB", 101, 102},         {"OpenB", 103, 104},          {"SaveB", 105, 106},
    {"ExportB", 107, 108},        {"PdfB", 0, 151},             {"EmailB", 0, 152},
    {"FindB", 109, 110},          {"ZoomWholePageB", 111, 112}, {"ZoomPageWidthB", 113, 114},
    {"Zoom100B", 115, 116},       {"Zoom50B", 117, 118},        {"Sep3", 0, 119},
    {"FullScreenBtn", 0, 150},    {"PageSettingsB", 120, 121},  {"OutlineB", 122, 123},
    {"HandToolB", 124, 125},      {"ZoomToolB", 126, 127},      {"NewPageB", 128, 129},
    {"DelPageB", 130, 131},       {"DesignerB", 132, 133},      {"FirstB", 134, 135},
    {"PriorB", 136, 137},         {"Sep4", 0, 142},             {"NextB", 138, 139},
    {"LastB", 140, 141},
};

}  // namespace

TfrxPreviewForm::TfrxPreviewForm(TComponent* AOwner) : inherited(AOwner) {}

TfrxPreviewForm::~TfrxPreviewForm() = default;

// Texts go in before the control is built, and the control is there before any report can be
// applied to it.
void TfrxPreviewForm::FormCreate(TObject*) {
  SetCaption(ResourceText(100));
  for (const TButtonTexts& t : kButtonTexts) {
    auto* control = dynamic_cast<TControl*>(FindComponent(t.Name));
    if (!control) continue;
    // Only tool buttons take a caption, while the hint below goes to whatever control was found.
    if (t.Caption)
      if (auto* button = dynamic_cast<TToolButton*>(control)) button->SetCaption(ResourceText(t.Caption));
    control->SetHint(ResourceText(t.Hint));
  }
  CancelB->SetCaption(ResourceText(2));
  TStrings* zooms = ZoomCB->Items();
  zooms->Clear();
  // The order is fixed: these six entries take indexes 0 to 5, so page width becomes 6 and whole
  // page 7, the numbers ZoomCBClick tests for. A zoom step added here moves both.
  for (const char* z : {"25%", "50%", "75%", "100%", "150%", "200%"}) zooms->Add(z);
  zooms->Add(ReportResources()->TextOf("zmPageWidth"));
  zooms->Add(ReportResources()->TextOf("zmWholePage"));
  ToolBar->SetImages(ReportResources()->PreviewImages());
  // The form is passed as the owner; the destructor does nothing about the control by hand.
  FPreview = new TfrxPreview(this);
  FPreview->SetParent(this);
  FPreview->SetAlign(alClient);
  // Keeps the status bar and page box in step however the page changes, by button, key or
  // scrolling, as long as the control raises the event.
  FPreview->OnPageChanged = MakeEvent(this, &TfrxPreviewForm::ShowPageStatus);
  // ES_NUMBER limits typing in the page box to digits, since PageEClick turns its text into a
  // number.
  PageE->SetWindowStyles(PageE->WindowStyle() | ES_NUMBER, PageE->WindowExStyle());
}

// Called by the control with its current page; it also writes the number into the page box,
// replacing what was typed there.
void TfrxPreviewForm::ShowPageStatus(TfrxPreview*, int PageNo) {
  TfrxPreviewPages* pages = FPreview->Pages();
  TfrxCustomEngine* engine = pages ? pages->Engine() : nullptr;
  String text;
  // During the first of two passes the total is not final yet, so the text gives only the pages
  // made so far, for example the first-pass label followed by 12, and no "page of" text.
  if (engine && engine->DoublePass() && !engine->FinalPass() && FPreview->Preparing())
    text = ReportResources()->TextOf("clFirstPass") + " " + IntToStr(FPreview->PageCount());
  else
    text = Format(ReportResources()->TextOf("clPageOf"), {PageNo, FPreview->PageCount()});
  StatusBar->Panels()->Items(0)->SetText(text);
  PageE->SetText(IntToStr(PageNo));
}

void TfrxPreviewForm::RemoveSeparator(TToolButton*& Separator) {
  // A removed separator does not come back: it is freed.
  delete Separator;
}

// Does nothing without a report. The order inside matters: buttons are shown or hidden first, then
// the export menu is built, then the right-click menu that copies both, and the enabled states
// come last.
void TfrxPreviewForm::ApplyPreviewOptions() {
  TfrxReport* report = FPreview->Report();
  if (!report) return;
  TfrxPreviewOptions* o = report->PreviewOptions();
  if (o->Maximized()) SetWindowState(wsMaximized);
  if (o->MDIChild()) SetFormStyle(fsMDIChild);
  FPreview->SetOutlineVisible(o->OutlineVisible());
  FPreview->SetOutlineWidth(o->OutlineWidth());
  FPreview->SetZoom(o->Zoom());
  // The mode is set after the plain factor, so the mode has the last word on the first zoom.
  FPreview->SetZoomMode(o->ZoomMode());
  // AllowEdit governs whether the edit buttons can be used, pbEdit further down whether they are
  // seen; the two are independent.
  NewPageB->SetEnabled(o->AllowEdit());
  DelPageB->SetEnabled(o->AllowEdit());
  DesignerB->SetEnabled(o->AllowEdit());

  TfrxPreviewButtons b = o->Buttons();
  PrintB->SetVisible(b.Contains(pbPrint));
  OpenB->SetVisible(b.Contains(pbLoad));
  SaveB->SetVisible(b.Contains(pbSave));
  ExportB->SetVisible(b.Contains(pbExport));
  FindB->SetVisible(b.Contains(pbFind));
  // Both quick export buttons start hidden; BuildExportMenu shows them again once it has found the
  // matching filter and pbExportQuick is set.
  PdfB->SetVisible(false);
  EmailB->SetVisible(false);
  bool zoom = b.Contains(pbZoom);
  for (TControl* c : std::initializer_list<TControl*>{ZoomWholePageB, ZoomPageWidthB, Zoom100B, Zoom50B, Sep3, FullScreenBtn})
    c->SetVisible(zoom);
  // Sep3 is only hidden along with the zoom buttons, whereas Sep1 is freed.
  if (!zoom) RemoveSeparator(Sep1);
  OutlineB->SetVisible(b.Contains(pbOutline));
  OutlineB->SetDown(o->OutlineVisible());
  PageSettingsB->SetVisible(b.Contains(pbPageSetup));
  // This separator serves two buttons with separate options, so it goes only when both are hidden.
  if (!OutlineB->Visible() && !PageSettingsB->Visible()) RemoveSeparator(Sep2);
  HandToolB->SetVisible(b.Contains(pbTools));
  ZoomToolB->SetVisible(b.Contains(pbTools));
  if (!b.Contains(pbTools)) RemoveSeparator(Sep5);
  NewPageB->SetVisible(b.Contains(pbEdit));
  DelPageB->SetVisible(b.Contains(pbEdit));
  // Editing needs a designer as well: with no DesignerClass set the button stays hidden even when
  // pbEdit is given.
  DesignerB->SetVisible(b.Contains(pbEdit) && DesignerClass != nullptr);
  if (!b.Contains(pbEdit)) RemoveSeparator(Sep7);
  bool navigator = b.Contains(pbNavigator);
  for (TControl* c : std::initializer_list<TControl*>{FirstB, PriorB, NextB, LastB, Sep4}) c->SetVisible(navigator);
  if (!navigator) RemoveSeparator(Sep6);
  // The one option with reversed sense: its presence hides the button.
  CancelB->SetVisible(!b.Contains(pbNoClose));
  ToolBar->SetShowCaptions(o->ShowCaptions());
  BuildExportMenu();
  // A named report replaces the general caption from FormCreate; an empty name leaves that caption
  // standing.
  if (!report->ReportOptions()->Name().empty()) SetCaption(report->ReportOptions()->Name());
  FPreview->AttachReport(report);
  // Must follow the visibility changes and BuildExportMenu, because hidden buttons are skipped and
  // drop-down items are copied as they are at this moment.
  BuildRightMenu();
  UpdateControls();
}

// Fills the export popup from the filter registry and remembers the PDF and mail filters for their
// own buttons.
void TfrxPreviewForm::BuildExportMenu() {
  TfrxExportFilterCollection& registry = ExportFilterRegistry();
  TfrxCustomExportFilter* dotMatrix = DotMatrixExportFilter();
  bool any = false;
  TfrxPreviewButtons buttons = FPreview->Report()->PreviewOptions()->Buttons();
  for (int i = 0; i < registry.Count(); ++i) {
    TfrxCustomExportFilter* filter = registry.ItemAt(i).Filter;
    // The dot-matrix filter serves printing, through TfrxPreviewPages::Print, and is therefore not
    // offered as an export.
    if (!filter || filter == dotMatrix) continue;
    any = true;
    auto* item = new TMenuItem(ExportPopup);
    item->SetCaption(filter->GetDescription() + "...");
    // The tag is the index in the registry, not the position in the menu. If registry entry 1 is
    // skipped, entry 2 becomes the second menu item but still carries tag 2, which ExportMIClick
    // uses.
    item->SetTag(i);
    item->OnClick = MakeEvent(this, &TfrxPreviewForm::ExportMIClick);
    ExportPopup->Items()->Add(item);
    // Recognised by class name. Should several filters answer to the same name, the last one
    // registered is kept.
    if (filter->ClassName() == "TfrxPDFExport") {
      FPDFExport = filter;
      PdfB->SetVisible(buttons.Contains(pbExportQuick));
    } else if (filter->ClassName() == "TfrxMailExport") {
      FEmailExport = filter;
      EmailB->SetVisible(buttons.Contains(pbExportQuick));
    }
  }
  // With nothing to export to, the button disappears even if pbExport asked for it.
  if (!any) ExportB->SetVisible(false);
}

// Builds the right-click menu from the tool bar's leading buttons, so that both offer the same
// commands.
void TfrxPreviewForm::BuildRightMenu() {
  RightMenu->SetImages(ToolBar->Images());
  RightMenu->Items()->Clear();
  int separators = 0;
  for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
    TToolButton* button = ToolBar->Buttons(i);
    if (button->IsSeparator()) {
      // The first separator becomes a menu line and the second ends the menu. Separators are
      // counted without regard to visibility, but freed ones no longer count, so the menu can then
      // reach further along the bar.
      if (++separators == 2) break;
      auto* line = new TMenuItem(RightMenu);
      line->SetCaption("-");
      RightMenu->Items()->Add(line);
      continue;
    }
    if (button->Style() == tbsCheck || !button->Visible() || button->Hint().empty()) continue;
    auto* item = new TMenuItem(RightMenu);
    // The hint serves as the caption because some buttons, such as PdfB, get no caption from the
    // table.
    item->SetCaption(button->Hint());
    // The handler now receives a menu item as Sender instead of the button, so handlers reachable
    // from here must not rely on Sender being a button.
    item->OnClick = button->OnClick;
    item->SetImageIndex(button->ImageIndex());
    if (TPopupMenu* menu = button->DropdownMenu())
      for (int k = 0; k < menu->Items()->Count(); ++k) {
        TMenuItem* source = menu->Items()->Items(k);
        auto* sub = new TMenuItem(RightMenu);
        sub->SetCaption(source->Caption());
        // Without the tag a copied export item could not tell ExportMIClick which filter to use.
        sub->SetTag(source->Tag());
        sub->OnClick = source->OnClick;
        item->Add(sub);
      }
    RightMenu->Items()->Add(item);
  }
  SetPopupMenu(RightMenu);
}

// Output commands need finished pages; the edit commands need only a report that allows editing
// and is not being prepared. Call it again whenever one of these conditions changes.
void TfrxPreviewForm::UpdateControls() {
  bool ready = !FPreview->Preparing() && FPreview->PageCount() > 0;
  bool editing = !FPreview->Preparing() && FPreview->Report() && FPreview->Report()->PreviewOptions()->AllowEdit();
  auto enable = [](TToolButton* Button, bool Value) {
    if (!Button) return;
    Button->SetEnabled(Value);
    // A disabled button is also released, so it does not stay pressed while it cannot be clicked.
    if (!Value) Button->SetDown(false);
  };
  for (TToolButton* button : {PrintB, OpenB, SaveB, ExportB, PdfB, EmailB, FindB, PageSettingsB}) enable(button, ready);
  for (TToolButton* button : {NewPageB, DelPageB, DesignerB}) enable(button, editing);
}

// Adding 0.5 before the cast rounds to the nearest percent: a zoom of 1.256 gives 126.1 and shows
// as 126%.
void TfrxPreviewForm::ShowZoomText() { ZoomCB->SetText(IntToStr(static_cast<int>(FPreview->Zoom() * 100 + 0.5)) + "%"); }

void TfrxPreviewForm::ShowStatusHint(const String& Text) {
  StatusBar->Panels()->Items(1)->SetText(Text);
  // Lets the hint appear at once during long work. Other waiting messages are handled too, so user
  // input can run handlers before this call returns.
  Application->ProcessMessages();
}

void TfrxPreviewForm::ShowCloseCaption(bool Finished) {
  CancelB->SetCaption(ReportResources()->TextOf(Finished ? "clClose" : "clCancel"));
  if (Finished) StatusBar->Panels()->Items(1)->SetText("");
}

void TfrxPreviewForm::SwitchFullScreen() {
  if (!FFullScreen) {
    StatusBar->SetVisible(false);
    ToolBar->SetVisible(false);
    // Border and state are saved before they are overwritten; the else branch restores them, and
    // the bars return last.
    FOldBorderStyle = BorderStyle();
    FOldState = WindowState();
    SetBorderStyle(bsNone);
    SetWindowState(wsMaximized);
    FFullScreen = true;
  } else {
    SetWindowState(FOldState);
    SetBorderStyle(FOldBorderStyle);
    ToolBar->SetVisible(true);
    StatusBar->SetVisible(true);
    FFullScreen = false;
  }
}

// The pages have the keys from the start.
void TfrxPreviewForm::FormShow(TObject*) {
  if (FPreview->Workspace()->CanFocus()) SetActiveControl(FPreview->Workspace());
}

// ---- closing

void TfrxPreviewForm::FormCloseQuery(TObject*, bool& CanClose) { CanClose = !FPreview->Preparing(); }

void TfrxPreviewForm::FormClose(TObject*, TCloseAction& Action) {
  // Without the flag the proposed action stays as it is, and whoever created the form remains
  // responsible for freeing it.
  if (FFreeOnClose) Action = caFree;
}

// While the report prepares, the first press only stops it and the window stays open; a press
// after that closes the window.
void TfrxPreviewForm::CancelBClick(TObject*) {
  if (FPreview->Preparing()) FPreview->CancelIfPreparing();
  else Close();
}

// ---- keys and wheel

void TfrxPreviewForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Esc takes the cancel route in full screen too, so it does not return to the normal window; F11
  // does that. Setting Key to 0 marks the key as used.
  if (Key == VK_ESCAPE) {
    CancelBClick(nullptr);
    Key = 0;
  } else if (Key == VK_F11) {
    SwitchFullScreen();
    Key = 0;
  }
  // F1 opens no help here: the program carries no help viewer.
}

// Every wheel the window sees goes to the pages; the outline scrolls itself by a wheel turned
// over it, which never reaches the window.
void TfrxPreviewForm::FormMouseWheel(TObject*, TShiftState Shift, int WheelDelta, TPoint, bool& Handled) {
  // The last argument tells the control whether Ctrl was held during the turn.
  FPreview->WheelScroll(WheelDelta, false, Shift.Contains(ssCtrl));
  Handled = true;
}

void TfrxPreviewForm::ZoomCBKeyPress(TObject*, Char& Key) {
  if (Key != '\r') return;
  // Clearing the key keeps Enter from reaching the edit control, which would beep on it.
  Key = 0;
  ZoomCBClick(nullptr);
}

void TfrxPreviewForm::PageEKeyPress(TObject*, Char& Key) {
  if (Key != '\r') return;
  Key = 0;
  PageEClick(nullptr);
}

void TfrxPreviewForm::PageEClick(TObject*) {
  FPreview->SetPageNo(StrToInt(PageE->Text()));
  // Focus moves on to the preview, so the following keys act on the pages and not on the page box.
  if (FPreview->CanFocus()) FPreview->SetFocus();
}

void TfrxPreviewForm::ZoomCBClick(TObject*) {
  if (FPreview->CanFocus()) FPreview->SetFocus();
  int index = ZoomCB->ItemIndex();
  String text = ZoomCB->Text();
  // A list index can remain from an earlier choice after the user has typed something else. If
  // entry 3 is "100%" and the text reads "120", the index is dropped and the text is used.
  if (index >= 0 && ZoomCB->Items()->Strings(index) != text) index = -1;
  if (index == 6) {
    ZoomPageWidthBClick(nullptr);
  } else if (index == 7) {
    ZoomWholePageBClick(nullptr);
  } else {
    // Listed percentages and typed values share this path: "75%" becomes "75 ", then "75", then
    // the factor 0.75. Empty text leaves the zoom unchanged.
    std::size_t percent = text.find('%');
    if (percent != String::npos) text[percent] = ' ';
    text = StringReplace(text, " ", "", {rfReplaceAll});
    if (!text.empty()) FPreview->SetZoom(StrToFloatAnySep(text) / 100);
  }
  // Posted instead of called directly, so WndProc rewrites the box text only after this click has
  // been dealt with.
  PostMessage(Handle(), WM_USER + 1, 0, 0);
}

void TfrxPreviewForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_USER + 1) {
    ShowZoomText();
    return;
  }
  if (Message.Msg == WM_ACTIVATEAPP && Message.WParam) {
    // The program comes back while minimised (as this window's minimise command left it):
    // the whole program is restored, with this window the active one.
    TForm* main = Application->MainForm();
    // Not needed when this window is itself the main form or the main form is not minimised.
    if (main && main != this && main->WindowState() == wsMinimized) {
      Application->Restore();
      if (Visible() && Enabled()) SetFocus();
    }
  }
  // Windows uses the low four bits of the command internally, so they are masked off: 0xF022 still
  // counts as SC_MINIMIZE, 0xF020. An MDI child keeps the normal behaviour and minimises inside
  // its parent.
  if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == SC_MINIMIZE && FormStyle() != fsMDIChild) {
    // A preview of its own minimises the whole program, as the program's main window would.
    Application->Minimize();
    // Returning here keeps the inherited handler from minimising this window separately.
    return;
  }
  inherited::WndProc(Message);
}

// ---- commands

void TfrxPreviewForm::PrintBClick(TObject*) {
  if (ReportPrinters()->HasSystemPrinters()) FPreview->Print();
  else ShowErrorBox(ReportResources()->TextOf("clNoPrinters"));
  // Reached after either branch, so the window accepts input again whatever the print left behind.
  SetEnabled(true);
}

void TfrxPreviewForm::OpenBClick(TObject*) { FPreview->LoadWithDialog(); }
void TfrxPreviewForm::SaveBClick(TObject*) { FPreview->SaveWithDialog(); }

void TfrxPreviewForm::ExportMIClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TfrxExportFilterCollection& registry = ExportFilterRegistry();
  // The tag is checked against the registry as it is now, since it was stored when the menu was
  // built. A Sender that is no menu item exports nothing.
  if (item && item->Tag() >= 0 && item->Tag() < registry.Count()) FPreview->Export(registry.ItemAt(item->Tag()).Filter);
  SetEnabled(true);
}

void TfrxPreviewForm::PdfBClick(TObject*) {
  // Stays null until BuildExportMenu has met such a filter; the click then does nothing.
  if (FPDFExport) FPreview->Export(FPDFExport);
}

void TfrxPreviewForm::EmailBClick(TObject*) {
  if (FEmailExport) FPreview->Export(FEmailExport);
}

void TfrxPreviewForm::FindBClick(TObject*) { FPreview->Find(); }

void TfrxPreviewForm::ZoomWholePageBClick(TObject*) {
  FPreview->SetZoomMode(zmWholePage);
  // The mode makes the control work out its own factor, so the box text has to be read back from
  // it.
  ShowZoomText();
}

void TfrxPreviewForm::ZoomPageWidthBClick(TObject*) {
  FPreview->SetZoomMode(zmPageWidth);
  ShowZoomText();
}

void TfrxPreviewForm::Zoom100BClick(TObject*) {
  FPreview->SetZoom(1);
  ShowZoomText();
}

void TfrxPreviewForm::Zoom50BClick(TObject*) {
  // Despite the button's name this chooses the many-pages mode and no fixed factor of 0.5; the box
  // shows whatever zoom results.
  FPreview->SetZoomMode(zmManyPages);
  ShowZoomText();
}

void TfrxPreviewForm::FullScreenBtnClick(TObject*) { SwitchFullScreen(); }
void TfrxPreviewForm::PageSettingsBClick(TObject*) { FPreview->PageSetup(); }

void TfrxPreviewForm::OutlineBClick(TObject*) {
  FPreview->SetOutlineVisible(OutlineB->Down());
  // Showing or hiding the outline changes the room left for the pages, so a zoom that depends on
  // the window size is worked out again.
  FPreview->ApplyZoomMode();
}

void TfrxPreviewForm::SelectToolBClick(TObject*) {
  // Tool 0 is the hand and tool 1 the zoom; with neither button down the current tool stays.
  if (HandToolB->Down()) FPreview->SetTool(0);
  else if (ZoomToolB->Down()) FPreview->SetTool(1);
}

void TfrxPreviewForm::NewPageBClick(TObject*) { FPreview->AddPage(); }
void TfrxPreviewForm::DelPageBClick(TObject*) { FPreview->DeletePage(); }
void TfrxPreviewForm::DesignerBClick(TObject*) { FPreview->EditPage(); }

void TfrxPreviewForm::DesignerBMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbRight) return;
  // The menu opens at the button's top left corner, not at the mouse, and needs screen coordinates
  // for that.
  TPoint p = DesignerB->ClientToScreen(TPoint{0, 0});
  HiddenMenu->Popup(p.X, p.Y);
}

void TfrxPreviewForm::Showtemplate1Click(TObject*) { FPreview->EditTemplate(); }
void TfrxPreviewForm::FirstBClick(TObject*) { FPreview->First(); }
void TfrxPreviewForm::PriorBClick(TObject*) { FPreview->Prior(); }
void TfrxPreviewForm::NextBClick(TObject*) { FPreview->Next(); }
void TfrxPreviewForm::LastBClick(TObject*) { FPreview->Last(); }
