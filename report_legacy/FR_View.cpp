/*
 * Shows a report's prepared pages in a scrolling, zooming window and lets the user find text,
 * load, save, export and print. TfrPreviewForm takes the page list out of the report, lays the
 * pages out in unscrolled pixels and keeps the scroll offsets apart; painting and hit tests add
 * them. TfrPBox is the area itself and hands its paints and mouse input to the form. Before the
 * report saves, exports or prints, the form must give the pages back, and it takes them again
 * afterwards. TfrPreview puts the form's panels into another window.
 */
#include "report_legacy/FR_View.h"

#include "report_legacy/FR_ClassObjects.h"
#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_Ctrls.h"
#include "report_legacy/FR_PrDlg.h"
#include "report_legacy/FR_Prntr.h"
#include "report_legacy/FR_Utils.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Resources.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/metafile/ForeignMetafile.h"
#include "gui/Menus.h"
#include "gui/MessageBox.h"
#include "gui/Pictures.h"
#include "gui/Screen.h"
#include "gui/Window.h"
#include "gui/WinUser.h"
#include "print/Metafile.h"
#include "print/PageImages.h"
#include "print/PrintDialogs.h"
#include "print/Printers.h"

#include <algorithm>
#include <cmath>

// A factor, 1.0 being 100 percent. SetZoomTag stores it and ShowPages reads it, so the next
// preview opens as the last one was left.
double LastZoom = 1.0;
// 0 uses the factor above; 1 fits the page's width, 2 the height of one page, 3 two pages side by
// side. The same numbers are the tags of the fitting items in the zoom menu.
int LastZoomMode = 0;

namespace {

// The gray around the pages.
const TColor kAreaGray = TColor(RGB(128, 128, 128));
// Hidden pages whose top lies further down are not drawn, whatever the clip says.
constexpr int kVisibleLimit = 2000;
// The help file the window names while it is active.
const char* const kHelpFile = "ZEvoda.hlp";

// Halves go away from zero: 2.5 gives 3.
int Round(double V) { return int(std::lround(V)); }

bool SystemHasPrinters() { return Printer() && Printer()->Printers()->Count() > 0; }

// A tool-bar glyph from the program's pictures, on olive (the transparent colour). The
// picture's soft edges and shadows are mixed with the button face, not with the olive, which
// would show as a dark yellow fringe; what the picture leaves (almost) clear is olive.
void LoadGlyph(TfrSpeedButton* Button, const char* Picture) {
  const String name = String("images/32/") + Picture + ".png";
  // Without the picture the button keeps the glyph it has.
  if (!ResourceExists(name)) return;
  TIcon icon;
  TResourceStream data(name);
  icon.LoadFromStream(&data);
  auto drawnOn = [&](TColor Back, TBitmap& B) {
    B.SetSize(32, 32);
    B.Canvas()->Brush()->SetColor(Back);
    B.Canvas()->FillRect(Rect(0, 0, 32, 32));
    B.Canvas()->Draw(0, 0, &icon);
  };
  TBitmap onFace, onOlive;
  drawnOn(clBtnFace, onFace);
  drawnOn(clOlive, onOlive);
  const COLORREF face = ColorToRGB(clBtnFace), olive = ColorToRGB(clOlive);
  // The glyph is drawn on two backgrounds, and how far the results differ tells how clear a pixel
  // is: a fully clear one differs by the whole spread, a solid one by 0. With a face of (240, 240,
  // 240) and an olive of (128, 128, 0) the spread is 112 + 112 + 240 = 464, and pixels that differ
  // by 372 or more become olive.
  const int spread = std::abs(GetRValue(face) - GetRValue(olive)) + std::abs(GetGValue(face) - GetGValue(olive)) +
                     std::abs(GetBValue(face) - GetBValue(olive));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const COLORREF a = ColorToRGB(onFace.Canvas()->Pixels(x, y)), b = ColorToRGB(onOlive.Canvas()->Pixels(x, y));
      const int apart = std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                        std::abs(GetBValue(a) - GetBValue(b));
      // Covered by less than a fifth: left out.
      if (apart * 5 > spread * 4) onFace.Canvas()->SetPixels(x, y, clOlive);
    }
  onFace.SetTransparentColor(clOlive);
  Button->SetGlyph(&onFace);
}

// An arrow of the page buttons: black on olive, pointing up or down.
void ArrowGlyph(TfrSpeedButton* Button, bool Up) {
  TBitmap b;
  b.SetSize(8, 5);
  b.Canvas()->Brush()->SetColor(clOlive);
  b.Canvas()->FillRect(Rect(0, 0, 8, 5));
  // The rows are 7, 5, 3 and 1 pixels wide. Pointing up, the widest lies at y = 3 and the tip at
  // 0; pointing down, the widest lies at y = 1 and the tip at 4.
  for (int row = 0; row < 4; ++row) {
    const int y = Up ? 3 - row : row + 1;
    for (int x = row; x < 7 - row; ++x) b.Canvas()->SetPixels(x, y, clBlack);
  }
  b.SetTransparentColor(clOlive);
  Button->SetGlyph(&b);
}

}  // namespace

// ================================================================ export filters

std::vector<TfrExportFilterInfo>& frFilters() {
  // Built at the first call, so a filter can register itself during static initialisation,
  // whatever order the units are started in.
  static std::vector<TfrExportFilterInfo> filters;
  return filters;
}

void frRegisterExportFilter(TfrExportFilter* Filter, const String& FilterDesc, const String& FilterExt, bool Default) {
  // Registering a filter twice replaces its entry and moves it to the end. The order counts, as
  // SaveBtnClick turns the dialog's filter index into a position in this list.
  frUnRegisterExportFilter(Filter);
  frFilters().push_back({Filter, FilterDesc, FilterExt, Default});
}

// The entry goes but the filter is not deleted: the list does not own it, so a filter has to be
// taken out before it is destroyed.
void frUnRegisterExportFilter(TfrExportFilter* Filter) {
  auto& f = frFilters();
  f.erase(std::remove_if(f.begin(), f.end(), [&](const TfrExportFilterInfo& i) { return i.Filter == Filter; }), f.end());
}

// ================================================================ TfrPBox

KELM_PUBLISH(TfrPBox) {}

TfrPBox::TfrPBox(TComponent* AOwner) : TCustomControl(AOwner) {
  // With csCaptureMouse the moves and the release still arrive when a drag leaves the box; without
  // it FDown and FDragging could stay set.
  SetControlStyle(ControlStyle() + csOpaque + csDoubleClicks + csCaptureMouse);
  SetColor(kAreaGray);
  SetTabStop(true);
}

void TfrPBox::Dispatch(TMessage& M) {
  // The window paints every pixel itself.
  if (M.Msg == WM_ERASEBKGND) {
    // A result of 1 tells the system that the background is done, so no grey flashes up before the
    // pages.
    M.Result = 1;
    return;
  }
  // The window reads the keys; arrows and tabs are not for moving the focus here.
  if (M.Msg == WM_GETDLGCODE) {
    M.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    return;
  }
  TCustomControl::Dispatch(M);
}

void TfrPBox::Paint() {
  if (Preview) Preview->PaintPages(Canvas(), Canvas()->ClipRect());
}

// The pages scroll by the window's own bar beside the area, so a wheel turned over the area
// comes to it (and its wheel handlers) wherever the focus is, once the pages reach beyond it.
bool TfrPBox::CanScrollByWheel() {
  // DoLayout sets the bar's range, so this turns true once the pages are taller than the area. The
  // handle is tested first because without a window there is nothing to scroll.
  return Preview && HandleAllocated() && Visible() && Preview->VScrollBar->Enabled() && Preview->VScrollBar->Max() > 0;
}

void TfrPBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!Preview) return;
  // DblClick sets the flag, and the next left press is swallowed whole: it neither follows a link
  // nor starts a drag.
  if (FSkipNextPress && Button == mbLeft) {
    FSkipNextPress = false;
    return;
  }
  FLast = {X, Y};
  // A press on an object ends there; elsewhere on the area it starts dragging.
  const bool hit = Preview->MouseOnPage(Button, Shift, X, Y);
  // MouseOnPage has to be asked first, since it acts on the press itself: it may open the menu or
  // jump to another page. Dragging is left for a left press that hit no object.
  FDragging = Button == mbLeft && !hit && Preview->HasPages();
  FDown = Button == mbLeft;
}

void TfrPBox::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!Preview) return;
  if (FDown && FDragging) {
    // The pages follow the mouse: moving from 100 to 105 gives -5, so the bar goes back by 5 and
    // the pages move right. FLast is renewed on each move, otherwise the same distance would count
    // again.
    Preview->ScrollBy(FLast.X - X, FLast.Y - Y);
    FLast = {X, Y};
    return;
  }
  Preview->HoverOnPage(X, Y);
}

void TfrPBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FDown = false;
  FDragging = false;
}

void TfrPBox::DblClick() {
  TCustomControl::DblClick();
  FDown = false;
  FDragging = false;
  FSkipNextPress = true;
  if (!Preview || !Preview->HasPages()) return;
  TPoint cursor;
  // A double click brings no coordinates, so the cursor is asked for its place and converted to
  // the box's own.
  GetCursorPos(&cursor);
  const TPoint p = ScreenToClient(cursor);
  const int page = Preview->PageAt(p);
  if (page >= 0) {
    // CurrentPage counts from 1, while PageAt and the page list count from 0.
    Preview->CurrentPage = page + 1;
    Preview->UpdatePageInfo();
  }
  if (Preview->N5->Visible()) Preview->EditBtnClick(this);
}

// ================================================================ TfrPreviewSearchForm

KELM_PUBLISH(TfrPreviewSearchForm) { b.Method("FormActivate", &TfrPreviewSearchForm::FormActivate); }

TfrPreviewSearchForm::TfrPreviewSearchForm(TComponent* AOwner) : inherited(AOwner) {}

void TfrPreviewSearchForm::Loaded() {
  // The stored form is read first, so the texts of the chosen language replace the captions it
  // came with.
  inherited::Loaded();
  SetCaption(LocaleText(53000));
  Label1->SetCaption(LocaleText(53001));
  GroupBox1->SetCaption(LocaleText(53002));
  CB1->SetCaption(LocaleText(53003));
  GroupBox2->SetCaption(LocaleText(53004));
  RB1->SetCaption(LocaleText(53005));
  RB2->SetCaption(LocaleText(53006));
  Button1->SetCaption(LocaleText(55000));
  Button2->SetCaption(LocaleText(55001));
}

void TfrPreviewSearchForm::FormActivate(TObject*) {
  Edit1->SetFocus();
  // The last search text is selected, so typing replaces it.
  Edit1->SelectAll();
}

// ================================================================ TfrPreviewForm

KELM_PUBLISH(TfrPreviewForm) {
  b.Method("FormCreate", &TfrPreviewForm::FormCreate);
  b.Method("FormDestroy", &TfrPreviewForm::FormDestroy);
  b.Method("FormClose", &TfrPreviewForm::FormClose);
  b.Method("FormShow", &TfrPreviewForm::FormShow);
  b.Method("FormActivate", &TfrPreviewForm::FormActivate);
  b.Method("FormDeactivate", &TfrPreviewForm::FormDeactivate);
  b.Method("FormResize", &TfrPreviewForm::FormResize);
  b.Method("FormKeyDown", &TfrPreviewForm::FormKeyDown);
  b.Method("FormMouseDown", &TfrPreviewForm::FormMouseDown);
  b.Method("VScrollBarChange", &TfrPreviewForm::VScrollBarChange);
  b.Method("HScrollBarChange", &TfrPreviewForm::HScrollBarChange);
  b.Method("HScrollBarEnter", &TfrPreviewForm::HScrollBarEnter);
  b.Method("PgUpClick", &TfrPreviewForm::PgUpClick);
  b.Method("PgDownClick", &TfrPreviewForm::PgDownClick);
  b.Method("ZoomBtnClick", &TfrPreviewForm::ZoomBtnClick);
  b.Method("N3Click", &TfrPreviewForm::N3Click);
  b.Method("LoadBtnClick", &TfrPreviewForm::LoadBtnClick);
  b.Method("SaveBtnClick", &TfrPreviewForm::SaveBtnClick);
  b.Method("PrintBtnClick", &TfrPreviewForm::PrintBtnClick);
  b.Method("FindBtnClick", &TfrPreviewForm::FindBtnClick);
  b.Method("EditBtnClick", &TfrPreviewForm::EditBtnClick);
  b.Method("NewPageBtnClick", &TfrPreviewForm::NewPageBtnClick);
  b.Method("DelPageBtnClick", &TfrPreviewForm::DelPageBtnClick);
  b.Method("PageSetupBtnClick", &TfrPreviewForm::PageSetupBtnClick);
  b.Method("HelpBtnClick", &TfrPreviewForm::HelpBtnClick);
  b.Method("ExitBtnClick", &TfrPreviewForm::ExitBtnClick);
}

TfrPreviewForm::TfrPreviewForm(TComponent* AOwner)
    : inherited(AOwner),
      FImages(std::make_unique<TPageImages>(TPageImages::TOptions{}, [this](int Index) { PageImageDrawn(Index); })) {}

// OnDestroy must run while the pages still exist.
TfrPreviewForm::~TfrPreviewForm() { BeforeDestruction(); }

// A true result also promises that Report is set, so code behind this test uses both pointers
// without further checks. PageCount copes with missing pages by itself.
bool TfrPreviewForm::HasPages() const { return Report && Pages && Pages->Count() > 0; }
int TfrPreviewForm::PageCount() const { return Pages ? Pages->Count() : 0; }
// While this is false the menu items N4 to N7 stay hidden and the page editing methods return at
// once.
bool TfrPreviewForm::PageEditingAllowed() const { return false; }

void TfrPreviewForm::FormCreate(TObject*) {
  PBox = new TfrPBox(this);
  // The box reaches its pages through this pointer, so it is set before the box gets a parent and
  // with it a window.
  PBox->Preview = this;
  PBox->SetParent(ScrollBox1);
  PBox->SetAlign(alClient);
  PBox->SetHelpContext(207);
  ScrollBox1->OnMouseWheelUp = TMouseWheelUpDownEvent(this, &TfrPreviewForm::WheelUp);
  ScrollBox1->OnMouseWheelDown = TMouseWheelUpDownEvent(this, &TfrPreviewForm::WheelDown);
  // The area gets the scroll box's own handlers, so the wheel acts the same over either.
  PBox->OnMouseWheelUp = ScrollBox1->OnMouseWheelUp;
  PBox->OnMouseWheelDown = ScrollBox1->OnMouseWheelDown;
  // One step per notch in the form's own window; TfrPreview::Connect raises it to 3.
  WheelFactor = 1;
  LoadGlyph(LoadBtn, "folder-open");
  LoadGlyph(SaveBtn, "save");
  LoadGlyph(PrintBtn, "print");
  LoadGlyph(FindBtn, "find");
  LoadGlyph(HelpBtn, "help");
  LoadGlyph(ExitBtn, "quit");
  LoadGlyph(PageSetupBtn, "page-setup");
  ArrowGlyph(PgUp, true);
  ArrowGlyph(PgDown, false);
  // Help has no viewer: the button keeps its place but never works.
  HelpBtn->SetEnabled(false);
  N4->SetVisible(false);
  N5->SetVisible(false);
  N6->SetVisible(false);
  N7->SetVisible(false);
  ApplyLocale();
}

void TfrPreviewForm::ApplyLocale() {
  SetCaption(LocaleText(55207));
  N1->SetCaption(LocaleText(53020));
  N2->SetCaption(LocaleText(53021));
  N3->SetCaption(LocaleText(53022));
  N5->SetCaption(LocaleText(53029));
  N6->SetCaption(LocaleText(53030));
  N7->SetCaption(LocaleText(53031));
  ZoomBtn->SetHint(LocaleText(53024));
  LoadBtn->SetHint(LocaleText(53025));
  SaveBtn->SetHint(LocaleText(53026));
  PrintBtn->SetHint(LocaleText(53027));
  FindBtn->SetHint(LocaleText(53028));
  HelpBtn->SetHint(LocaleText(53032));
  ExitBtn->SetHint(LocaleText(53023));
}

void TfrPreviewForm::FormDestroy(TObject*) {
  // The images go before the pages they were made from.
  FImages->Clear();
  Pages.reset();
  // Messages still waiting are handled while the form is whole. A page image reported now finds no
  // pages, and PageImageDrawn returns.
  Application->ProcessMessages();
}

void TfrPreviewForm::FormShow(TObject*) {
  // The texts are set again at each showing, so a language changed since creation takes effect.
  ApplyLocale();
  // A child window of an MDI frame starts at normal size, as FormClose stores no placement for it
  // either; the two tests belong together.
  if (FormStyle() == fsMDIChild) SetWindowState(wsNormal);
  else RestoreFormPlacement(this);
}

void TfrPreviewForm::FormClose(TObject*, TCloseAction& Action) {
  if (FormStyle() != fsMDIChild) SaveFormPlacement(this);
  // The window frees itself once closed, so whoever opened it must not use its pointer afterwards.
  Action = caFree;
}

void TfrPreviewForm::FormActivate(TObject*) {
  // Activated again without a deactivation in between, it keeps the name it saw first.
  if (Application->HelpFile() != kHelpFile) OldHelpFile = Application->HelpFile();
  Application->SetHelpFile(kHelpFile);
  if (PBox && PBox->CanFocus()) PBox->SetFocus();
}

void TfrPreviewForm::FormDeactivate(TObject*) { Application->SetHelpFile(OldHelpFile); }

// ---- pages

void TfrPreviewForm::TakePages(TfrReport* AReport) {
  // Cached images and texts are tied to the old page list by index, so they are dropped before the
  // list changes.
  DropFindCache();
  Report = AReport;
  Pages.reset();
  // An exchange, not a copy: the form becomes the owner of the prepared pages and the report is
  // left with a new, empty list. A null report leaves the form without pages.
  if (Report) Pages = Report->ExchangePreparedPages(std::make_unique<TfrEMFPages>(Report));
}

void TfrPreviewForm::ReturnPages() {
  // From here until TakePages the form has no pages, so paints in between show the plain button
  // face. A second call in a row does nothing.
  if (!Report || !Pages) return;
  Report->ExchangePreparedPages(std::move(Pages));
}

void TfrPreviewForm::ApplyReportOptions() {
  if (!Report || Report->ComponentState().Contains(csDesigning)) return;
  const TfrPreviewButtons buttons = Report->PreviewButtons();
  // False once TfrPreview has moved the tool bar onto itself. Help and exit are then hidden
  // whatever the report asks for.
  const bool ownBar = ToolPanel->Parent() == this;
  ZoomBtn->SetVisible(buttons.Contains(TfrPreviewButton::pbZoom));
  LoadBtn->SetVisible(buttons.Contains(TfrPreviewButton::pbLoad));
  SaveBtn->SetVisible(buttons.Contains(TfrPreviewButton::pbSave));
  PrintBtn->SetVisible(buttons.Contains(TfrPreviewButton::pbPrint));
  FindBtn->SetVisible(buttons.Contains(TfrPreviewButton::pbFind));
  PageSetupBtn->SetVisible(buttons.Contains(TfrPreviewButton::pbPageSetup));
  HelpBtn->SetVisible(ownBar && buttons.Contains(TfrPreviewButton::pbHelp));
  ExitBtn->SetVisible(ownBar && buttons.Contains(TfrPreviewButton::pbExit));
  frTBSeparator1->SetVisible(ZoomBtn->Visible());
  frTBSeparator3->SetVisible(FindBtn->Visible() || HelpBtn->Visible());
  // Ctrl+P looks at this enabled state too, so without printers the key does nothing either.
  PrintBtn->SetEnabled(SystemHasPrinters());
  PageSetupBtn->SetEnabled(PrintBtn->Enabled());
  const bool editing = PageEditingAllowed() && Report->ModifyPrepared();
  for (TMenuItem* item : {N4, N5, N6, N7}) item->SetVisible(editing);
  // Any other value keeps the zoom of the last preview. ShowPages reads LastZoomMode, so this
  // method has to run before it.
  switch (Report->InitialZoom()) {
    case TfrPreviewZoom::pzPageWidth: LastZoomMode = 1; break;
    case TfrPreviewZoom::pzOnePage: LastZoomMode = 2; break;
    case TfrPreviewZoom::pzTwoPages: LastZoomMode = 3; break;
    default: break;
  }
  for (TfrSpeedButton* b : {ZoomBtn, LoadBtn, SaveBtn, PrintBtn, FindBtn, HelpBtn, ExitBtn, PageSetupBtn})
    b->SetGrayedInactive(Report->GrayedButtons());
}

TMenuItem* TfrPreviewForm::ZoomItems(int Index) const {
  TMenuItem* items[] = {N2001, N1501, N1001, N751, N501, N251, N101, N1, N2, N3};
  return Index >= 0 && Index < 10 ? items[Index] : nullptr;
}

void TfrPreviewForm::CheckZoomItem() {
  // A factor of 0.75 looks for the tag 75, the mode 2 for the tag 2. A percentage that no item
  // carries leaves the check mark where it was.
  const int tag = ZoomMode == 0 ? Round(Zoom * 100) : ZoomMode;
  for (int i = 0; i < 10; ++i)
    if (ZoomItems(i)->Tag() == tag) ZoomItems(i)->SetChecked(true);
}

// Reset goes back to the first page; without it the current page stays and DoLayout scrolls to its
// top. Call it after the page list has been replaced, since it drops the caches and lays out anew.
void TfrPreviewForm::ShowPages(bool Reset) {
  DropFindCache();
  Zoom = LastZoom;
  ZoomMode = LastZoomMode;
  CheckZoomItem();
  if (Reset) {
    CurrentPage = 1;
    // The old positions are cleared together with the bars, so the change handlers find no
    // distance to scroll.
    OfsX = OfsY = OldV = OldH = 0;
    TRestore<bool> quiet(PaintAllowed, false);
    HScrollBar->SetPosition(0);
    VScrollBar->SetPosition(0);
  }
  UpdatePageInfo();
  DoLayout();
  if (Pages) {
    TBitmap scratch;
    scratch.SetSize(1, 1);
    for (int i = 0; i < Pages->Count(); ++i) {
      // Drawing a page that is marked as not visible makes it let its objects go. Nothing reaches
      // the canvas, so one pixel is enough for it.
      Pages->PageInfo(i).PageVisible = false;
      Pages->Draw(i, scratch.Canvas(), TRect{});
    }
  }
  N7->SetEnabled(PageCount() > 1);
  if (PBox) PBox->Invalidate();
}

void TfrPreviewForm::UpdatePageInfo() {
  // The embedding panel is passed as the sender and is null when the form stands alone.
  if (OnPageChanged) OnPageChanged(Embedder, CurrentPage);
  Label1->SetCaption(LocaleText(55004) + " " + IntToStr(CurrentPage) + "/" + IntToStr(PageCount()));
}

void TfrPreviewForm::FormResize(TObject*) { DoLayout(); }

void TfrPreviewForm::DoLayout() {
  if (!HasPages() || !PBox) return;
  // Setting the bars below runs their change handlers, which would shift pixels of the old layout.
  // The flag holds them back, and its former value returns at the end.
  TRestore<bool> suspended(PaintAllowed, false);
  const int W = PBox->ClientWidth(), H = PBox->ClientHeight();
  const int cur = std::clamp(CurrentPage, 1, PageCount()) - 1;
  const TPrnPageInfo& info = Pages->PageInfo(cur).PageInfo;
  // At least 1, because the fitting modes divide by these.
  const int pw = std::max(1, info.PageWidth), ph = std::max(1, info.PageHeight);
  // The subtracted pixels are the 10 pixel gaps: two beside one page, three around two. With W =
  // 820 and pages 800 wide, mode 1 gives (820 - 20) / 800 = 1.0 and mode 3 gives (820 - 30) / 1600
  // = 0.49.
  switch (ZoomMode) {
    case 1: Zoom = double(W - 20) / pw; break;
    case 2: Zoom = double(H - 20) / ph; break;
    case 3: Zoom = double(W - 30) / (2.0 * pw); break;
    default: CheckZoomItem(); break;
  }
  ZoomBtn->SetCaption(IntToStr(Round(Zoom * 100)) + "%");
  // Columns: as many pages as fit side by side, the widest row counting.
  int columns = 0, count = 0, x = 10;
  for (int i = 0; i < PageCount(); ++i) {
    // With W = 1000 and three pages 400 wide, the first ends at 420 and the second at 830, each
    // with its gap; the third would reach 1240, so the row holds two.
    const int r = Round(Pages->PageInfo(i).PageInfo.PageWidth * Zoom) + x + 10;
    if (r > W) {
      columns = std::max(columns, count);
      x = 10;
      count = 0;
    } else {
      x = r;
      ++count;
    }
  }
  // At least one column, even when a page is wider than the area.
  columns = std::max({columns, count, 1});
  // The fitting modes settle the number themselves: one page per row, or two even where more would
  // fit.
  if (ZoomMode == 2) columns = 1;
  if (ZoomMode == 3) columns = 2;
  // Rows of that many pages, each as tall as its tallest page.
  int y = 10, rowHeight = 0, col = 0;
  x = 10;
  int right = 0, bottom = 0;
  for (int i = 0; i < PageCount(); ++i) {
    TfrPageInfo& p = Pages->PageInfo(i);
    const int w = Round(p.PageInfo.PageWidth * Zoom), h = Round(p.PageInfo.PageHeight * Zoom);
    // A single column is centred while it is narrower than the area: 400 in 1000 starts at 300.
    // Otherwise the rows start at 10.
    const int left = columns == 1 && w < W ? (W - w) / 2 : x;
    // The rectangle knows nothing of scrolling; users of it add OfsX and OfsY.
    p.PageRect = {left, y, left + w, y + h};
    right = std::max(right, p.PageRect.Right);
    bottom = std::max(bottom, p.PageRect.Bottom);
    rowHeight = std::max(rowHeight, h);
    x += w + 10;
    // The next row starts below the tallest page of this one, so pages of unequal height do not
    // overlap.
    if (++col == columns) {
      col = 0;
      x = 10;
      y += rowHeight + 10;
      rowHeight = 0;
    }
  }
  // The page buttons at the foot of the right panel, the bar above them.
  PgDown->SetBounds(0, RPanel->ClientHeight() - 16, 16, 16);
  PgUp->SetBounds(0, RPanel->ClientHeight() - 32, 16, 16);
  VScrollBar->SetBounds(0, 0, 16, std::max(0, RPanel->ClientHeight() - 32));
  const int hLeft = HScrollBar->Left();
  HScrollBar->SetBounds(hLeft, 0, std::max(0, BPanel->ClientWidth() - hLeft - (RPanel->Visible() ? VScrollBar->Width() : 0)),
                        HScrollBar->Height());
  // The range is what lies beyond the view plus a 10 pixel gap: a bottom of 1510 in a view of 600
  // gives 920. At 0 everything fits, and the bar is disabled.
  const int hRange = std::max(0, right - W + 10), vRange = std::max(0, bottom - H + 10);
  HScrollBar->SetParams(std::min(HScrollBar->Position(), hRange), 0, hRange);
  VScrollBar->SetParams(std::min(VScrollBar->Position(), vRange), 0, vRange);
  HScrollBar->SetEnabled(hRange > 0);
  VScrollBar->SetEnabled(vRange > 0);
  // The offsets are read back from the bars, because a shrunken range may have pulled a position
  // in.
  OfsX = -HScrollBar->Position();
  OfsY = -VScrollBar->Position();
  OldH = HScrollBar->Position();
  OldV = VScrollBar->Position();
  if (Visible() && PBox->CanFocus()) PBox->SetFocus();
  // This still runs with PaintAllowed off, so the jump moves no pixels; SetZoomTag and ShowPages
  // invalidate the area afterwards.
  ScrollToCurrentPage();
}

// P is in the area's client coordinates. A point in the gaps between pages gives -1.
int TfrPreviewForm::PageAt(TPoint P) const {
  for (int i = 0; i < PageCount(); ++i) {
    TRect r = Pages->PageInfo(i).PageRect;
    OffsetRect(r, OfsX, OfsY);
    if (PtInRect(r, P)) return i;
  }
  return -1;
}

TRect TfrPreviewForm::PageFrame(int Index) const {
  TRect r = Pages->PageInfo(Index).PageRect;
  OffsetRect(r, OfsX, OfsY);
  return r;
}

TRect TfrPreviewForm::PageContent(int Index) const {
  const TfrPageInfo& p = Pages->PageInfo(Index);
  const TRect frame = p.PageRect;
  TRect r{0, 0, frame.Right - frame.Left, frame.Bottom - frame.Top};
  // With the flag set the drawing fills the whole frame; otherwise it is kept to the printable
  // part inside the margins. Both are measured from the frame's own corner: an offset of 20 and a
  // margin of 30 at zoom 0.5 put the left edge at 25.
  if (!p.MarginsFlag) {
    const TPrnPageInfo& info = p.PageInfo;
    const int left = Round((info.OffsetX + p.Margins.Left) * Zoom), top = Round((info.OffsetY + p.Margins.Top) * Zoom);
    const int w = Round((info.PrnWidth - p.Margins.Left - p.Margins.Right) * Zoom);
    const int h = Round((info.PrnHeight - p.Margins.Top - p.Margins.Bottom) * Zoom);
    r = Bounds(left, top, w, h);
  }
  return r;
}

void TfrPreviewForm::PaintPages(TCanvas* C, const TRect& Clip) {
  HDC dc = C->Handle();
  if (!HasPages()) {
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(PBox->ClientRect());
    return;
  }
  // Nothing is drawn in the middle of a layout, when rectangles and offsets do not yet match.
  if (!PaintAllowed) return;
  // The insides of the visible pages are cut out of the clip, so the grey fill does not flash over
  // them. The one pixel border stays in, as the frame is drawn over it.
  const int saved = SaveDC(dc);
  for (int i = 0; i < PageCount(); ++i) {
    TfrPageInfo& p = Pages->PageInfo(i);
    const TRect r = PageFrame(i);
    TRect overlap;
    p.PageVisible = r.Top <= kVisibleLimit && r.Bottom >= 0 && IntersectRect(overlap, r, Clip);
    if (p.PageVisible) ExcludeClipRect(dc, r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(kAreaGray);
  C->FillRect(PBox->ClientRect());
  // The cut-out must be undone here, or the pages would be clipped away themselves. Pen and brush
  // are set after it because restoring also brings back the old drawing tools.
  RestoreDC(dc, saved);
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetWidth(1);
  C->Brush()->SetColor(clWhite);
  std::vector<int> inView;
  for (int i = 0; i < PageCount(); ++i) {
    TfrPageInfo& p = Pages->PageInfo(i);
    if (!p.PageVisible) {
      // A page out of view lets its objects go.
      Pages->Draw(i, C, TRect{});
      continue;
    }
    const TRect r = PageFrame(i);
    C->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    // The shadow one pixel outside the bottom and right edges.
    C->MoveTo(r.Left + 1, r.Bottom);
    C->LineTo(r.Right + 1, r.Bottom);
    C->MoveTo(r.Right, r.Top + 1);
    C->LineTo(r.Right, r.Bottom + 1);
    // The page itself is drawn by a worker from its recording; the paint copies its image.
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The page is recorded with its own corner as origin, so the same image serves at any scroll
    // position. The locals are captured by reference, so this must not be called after the current
    // pass of the loop.
    auto record = [&]() -> TPageRecording {
      // The canvas lives in an inner block because the metafile is complete only when its canvas
      // is gone.
      auto recording = std::make_shared<TMetafile>();
      recording->SetWidth(std::max(1, w));
      recording->SetHeight(std::max(1, h));
      {
        HDC screen = GetDC(0);
        TMetafileCanvas canvas(recording.get(), screen);
        Pages->Draw(i, &canvas, PageContent(i));
        ReleaseDC(0, screen);
      }
      return {std::move(recording), TRect{0, 0, w, h}};
    };
    // List, generation and zoom together say which drawing an image belongs to. The generation is
    // needed since a new page list may get the address of the old one. The inner rectangle leaves
    // the black frame uncovered.
    FImages->Paint(C, i, TPageState{Pages.get(), FPagesGeneration, Zoom, 0}, r, TRect{1, 1, w - 1, h - 1}, record);
  }
  // The drawings in flight of the pages in view stay, whether this paint reached them or not
  // (a paint of one page's part leaves the others' drawings to repaint them).
  const TRect client = PBox->ClientRect();
  for (int i = 0; i < PageCount(); ++i) {
    TRect shown;
    if (IntersectRect(shown, PageFrame(i), client)) inView.push_back(i);
  }
  FImages->Trim(inView);
  // The mark comes last, as it inverts what is already drawn.
  PaintFoundMark(C, Clip);
}

bool TfrPreviewForm::PagesDrawn() const {
  if (!HasPages() || !PBox) return false;
  const TRect client = PBox->ClientRect();
  for (int i = 0; i < PageCount(); ++i) {
    TRect shown;
    // Just the pages that show in the area count; those scrolled out may still be undrawn.
    if (IntersectRect(shown, PageFrame(i), client) && !FImages->Finished(i)) return false;
  }
  return true;
}

void TfrPreviewForm::PageImageDrawn(int Index) {
  // A drawing may be finished after the pages were given back or became fewer, so the index is
  // tested against the present list.
  if (!HasPages() || Index < 0 || Index >= PageCount()) return;
  // A picture whose drawing the worker cut, or could not play, is named once it was played.
  if (const auto& page = Pages->PageInfo(Index).PageObject)
    for (const auto& v : page->Objects)
      if (auto* picture = dynamic_cast<TfrPictureView*>(v.get()))
        if (const String why = PictureProblem(picture->Picture.get()); !why.empty()) {
          const String line = NamedPictureProblem(picture->Name, why);
          // A problem already listed is passed over, so a page drawn again does not add it twice.
          // HoverOnPage shows the latest one whenever the mouse is over no link.
          if (std::find(FPictureProblems.begin(), FPictureProblems.end(), line) != FPictureProblems.end()) continue;
          FPictureProblems.push_back(line);
          Label2->SetCaption(line);
          Label2->SetHint(line);
          Label2->SetShowHint(true);
        }
  if (!PBox || !PBox->HandleAllocated()) return;
  const TRect r = PageFrame(Index);
  // Just this page's frame is repainted; the paint then finds the finished image.
  PBox->InvalidateRect(&r);
}

// ---- scrolling

void TfrPreviewForm::SetVPosition(int Value) { VScrollBar->SetPosition(std::clamp(Value, 0, VScrollBar->Max())); }
// Setting the bar runs its change handler, which moves the offset and the pixels, so callers have
// nothing else to do. Values out of range are cut to 0 and Max.
void TfrPreviewForm::SetHPosition(int Value) { HScrollBar->SetPosition(std::clamp(Value, 0, HScrollBar->Max())); }

void TfrPreviewForm::ScrollBy(int DX, int DY) {
  if (DX) SetHPosition(HScrollBar->Position() + DX);
  if (DY) SetVPosition(VScrollBar->Position() + DY);
}

void TfrPreviewForm::VScrollBarChange(TObject*) {
  const int pos = VScrollBar->Position();
  const int dy = OldV - pos;
  OldV = pos;
  OfsY = -pos;
  if (!PBox || !HasPages()) return;
  // Going from 100 to 140 gives -40: the shown pixels move up by 40 and just the uncovered strip
  // is painted. OfsY is set before this, so that paint already uses the new offset.
  if (dy != 0 && PaintAllowed) ScrollWindow(PBox->Handle(), 0, dy, nullptr, nullptr);
  // The page under the line just below the view's top becomes current.
  const int line = pos + 11;
  for (int i = 0; i < PageCount(); ++i) {
    const TRect& r = Pages->PageInfo(i).PageRect;
    if (r.Top < line && r.Bottom > line) {
      if (CurrentPage != i + 1) {
        CurrentPage = i + 1;
        UpdatePageInfo();
      }
      break;
    }
  }
}

void TfrPreviewForm::HScrollBarChange(TObject*) {
  const int pos = HScrollBar->Position();
  const int dx = OldH - pos;
  OldH = pos;
  OfsX = -pos;
  // As with the vertical bar, the pixels are moved rather than repainted; the current page does
  // not depend on this direction.
  if (PBox && dx != 0 && PaintAllowed) ScrollWindow(PBox->Handle(), dx, 0, nullptr, nullptr);
}

void TfrPreviewForm::HScrollBarEnter(TObject*) {
  if (PBox && PBox->CanFocus()) PBox->SetFocus();
}

void TfrPreviewForm::ScrollToCurrentPage() {
  if (!HasPages()) return;
  const int cur = std::clamp(CurrentPage, 1, PageCount()) - 1;
  // The 10 pixels keep the gap above the page in view. For the last pages the range may end
  // sooner, and the position is cut to it.
  SetVPosition(Pages->PageInfo(cur).PageRect.Top - 10);
}

void TfrPreviewForm::PgUpClick(TObject*) {
  if (!HasPages() || CurrentPage <= 1) return;
  --CurrentPage;
  UpdatePageInfo();
  ScrollToCurrentPage();
}

void TfrPreviewForm::PgDownClick(TObject*) {
  if (!HasPages() || CurrentPage >= PageCount()) return;
  ++CurrentPage;
  UpdatePageInfo();
  ScrollToCurrentPage();
}

void TfrPreviewForm::WheelUp(TObject*, TShiftState, TPoint, bool& Handled) {
  SetVPosition(VScrollBar->Position() - VScrollBar->SmallChange() * WheelFactor);
  // Marked as handled, so the same notch is not passed on and used a second time.
  Handled = true;
}

void TfrPreviewForm::WheelDown(TObject*, TShiftState, TPoint, bool& Handled) {
  SetVPosition(VScrollBar->Position() + VScrollBar->SmallChange() * WheelFactor);
  Handled = true;
}

// ---- mouse

bool TfrPreviewForm::MouseOnPage(TMouseButton Button, TShiftState, int X, int Y) {
  // True means the press is used up and TfrPBox starts no drag; false leaves it free for dragging.
  if (!HasPages()) return false;
  if (Button == mbRight) {
    // The items are set again before each showing, because ShowZoomMenu hides them in this same
    // menu.
    const bool editing = PageEditingAllowed() && Report->ModifyPrepared();
    for (TMenuItem* item : {N4, N5, N6, N7}) item->SetVisible(editing);
    const TPoint s = PBox->ClientToScreen({X, Y});
    // A menu given to the embedding panel goes before the form's own.
    TPopupMenu* menu = Embedder && Embedder->PopupMenu() ? Embedder->PopupMenu() : ProcMenu;
    menu->SetPopupComponent(PBox);
    menu->Popup(s.X, s.Y);
    return true;
  }
  if (Button != mbLeft) return false;
  for (int i = 0; i < PageCount(); ++i) {
    TRect r = Pages->PageInfo(i).PageRect;
    OffsetRect(r, OfsX, OfsY);
    if (!PtInRect(r, {X, Y})) continue;
    String link;
    int cursor = 0;
    // Screen pixels go back to unzoomed page units: 250 pixels from the page's left edge at zoom
    // 0.5 are 500.
    const TPoint inPage{Round((X - r.Left) / Zoom), Round((Y - r.Top) / Zoom)};
    if (!Pages->ObjectAtPoint(i, inPage, link, cursor, true)) continue;
    const std::size_t at = link.find('@');
    if (at != String::npos && at + 1 < link.size()) {
      // The number after the @ is a page: "@5" jumps to page 5. Text that is no number, or a
      // number below 1, gives page 1. A page beyond the end is ignored, yet the press still counts
      // as a hit.
      const int n = std::max(1, StrToIntDef(Trim(link.substr(at + 1)), 1));
      if (n <= PageCount()) {
        CurrentPage = n;
        UpdatePageInfo();
        ScrollToCurrentPage();
      }
    }
    return true;
  }
  // A press beside the objects makes its page current without scrolling to it.
  const int page = PageAt({X, Y});
  if (page >= 0 && CurrentPage != page + 1) {
    CurrentPage = page + 1;
    UpdatePageInfo();
  }
  return false;
}

void TfrPreviewForm::HoverOnPage(int X, int Y) {
  if (!HasPages()) return;
  const int i = PageAt({X, Y});
  String link;
  int cursor = crDefault;
  if (i >= 0) {
    TRect r = Pages->PageInfo(i).PageRect;
    OffsetRect(r, OfsX, OfsY);
    const TPoint inPage{Round((X - r.Left) / Zoom), Round((Y - r.Top) / Zoom)};
    // Over no object the cursor must go back to the default, or it would keep the shape of the
    // last link.
    if (!Pages->ObjectAtPoint(i, inPage, link, cursor, false)) cursor = crDefault;
  }
  PBox->SetCursor(TCursor(cursor));
  const std::size_t at = link.find('@');
  // A link that starts with @ is shown as the word for page and the number; other links are shown
  // as they are.
  if (at == 0 && link.size() > 1) Label2->SetCaption(LocaleText(55004) + " " + link.substr(1));
  else if (link.empty() && !FPictureProblems.empty()) Label2->SetCaption(FPictureProblems.back());
  else Label2->SetCaption(link);
}

// ---- keyboard

void TfrPreviewForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Without pages the key is left as it came, for the focused control.
  if (!HasPages()) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  const Word key = Key;
  Key = 0;  // cleared unless the table below leaves it
  switch (key) {
    case VK_UP: SetVPosition(VScrollBar->Position() - VScrollBar->SmallChange()); return;
    case VK_DOWN: SetVPosition(VScrollBar->Position() + VScrollBar->SmallChange()); return;
    case VK_LEFT: SetHPosition(HScrollBar->Position() - HScrollBar->SmallChange()); return;
    case VK_RIGHT: SetHPosition(HScrollBar->Position() + HScrollBar->SmallChange()); return;
    case VK_PRIOR:
      if (ctrl) PgUpClick(nullptr);
      else SetVPosition(VScrollBar->Position() - VScrollBar->LargeChange());
      return;
    case VK_NEXT:
      if (ctrl) PgDownClick(nullptr);
      else SetVPosition(VScrollBar->Position() + VScrollBar->LargeChange());
      return;
    case VK_SPACE: ZoomBtnClick(nullptr); return;
    case VK_ESCAPE: ExitBtnClick(nullptr); return;
    default: break;
  }
  if (ctrl) {
    switch (key) {
      case VK_HOME: SetVPosition(0); break;
      case VK_END:
        CurrentPage = PageCount();
        UpdatePageInfo();
        ScrollToCurrentPage();
        break;
      case 'O': LoadBtnClick(nullptr); break;
      case 'S': SaveBtnClick(nullptr); break;
      case 'P':
        // The button's state stands for the presence of a printer, so the key follows the same
        // rule as a click.
        if (PrintBtn->Enabled()) PrintBtnClick(nullptr);
        break;
      case 'F': FindBtnClick(nullptr); break;
      case 'E':
        if (N5->Visible()) EditBtnClick(nullptr);
        break;
      default: break;
    }
    return;  // every key with Ctrl is taken
  }
  if (key == VK_F3) {
    if (!FindStr.empty()) {
      // When the user has gone to another page since the last hit, the search starts at the top of
      // the page now shown; otherwise it goes on behind the hit. LastFoundPage counts from 0 and
      // CurrentPage from 1, hence the + 1.
      if (CurrentPage != LastFoundPage + 1) {
        LastFoundPage = CurrentPage - 1;
        LastFoundObject = 0;
      }
      FindNext();
    }
    return;
  }
  Key = key;  // not the window's: left for the focused control
}

// ---- zoom

void TfrPreviewForm::ShowZoomMenu() {
  // The zoom list and the page menu are one menu, so its editing items are hidden for this use.
  for (TMenuItem* item : {N4, N5, N6, N7}) item->SetVisible(false);
  const TPoint p = ZoomBtn->ClientToScreen({0, ZoomBtn->Height()});
  ProcMenu->SetPopupComponent(ZoomBtn);
  ProcMenu->Popup(p.X, p.Y);
}

void TfrPreviewForm::ZoomBtnClick(TObject*) {
  if (HasPages()) ShowZoomMenu();
}

void TfrPreviewForm::SetZoomTag(int Tag) {
  if (!HasPages()) return;
  OfsX = 0;
  // Tags 1 to 3 choose a fitting mode, others are percentages: 150 gives the factor 1.5.
  if (Tag >= 1 && Tag <= 3) {
    ZoomMode = Tag;
  } else {
    ZoomMode = 0;
    Zoom = Tag / 100.0;
  }
  CheckZoomItem();
  {
    // The bar goes back to the left without moving pixels, since the whole area is repainted at
    // the end.
    TRestore<bool> quiet(PaintAllowed, false);
    HScrollBar->SetPosition(0);
  }
  OldH = 0;
  DoLayout();
  // Stored after the layout, because in the fitting modes DoLayout is what works out the factor.
  LastZoom = Zoom;
  LastZoomMode = ZoomMode;
  PBox->Invalidate();
}

void TfrPreviewForm::N3Click(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) SetZoomTag(item->Tag());
}

// ---- find

void TfrPreviewForm::FindBtnClick(TObject*) {
  if (!HasPages()) return;
  TfrPreviewSearchForm dlg(nullptr);
  // The form's controls exist after this call, so it comes before their values are set.
  dlg.InitForm();
  dlg.Edit1->SetText(FindStr);
  dlg.CB1->SetChecked(CaseSensitive);
  if (dlg.ShowModal() != mrOk) return;
  CaseSensitive = dlg.CB1->Checked();
  // Without regard to case the text is kept in capitals and compared with capital copies of the
  // page's text. It also comes up in capitals when the dialog is opened again.
  FindStr = CaseSensitive ? dlg.Edit1->Text() : AnsiUpperCase(dlg.Edit1->Text());
  if (FindStr.empty()) return;
  // From the start, or else by the rule F3 uses: behind the last hit while its page is still
  // current, otherwise from the top of the current page.
  if (dlg.RB1->Checked()) {
    LastFoundPage = 0;
    LastFoundObject = 0;
  } else if (CurrentPage != LastFoundPage + 1) {
    LastFoundPage = CurrentPage - 1;
    LastFoundObject = 0;
  }
  FindNext();
}

void TfrPreviewForm::DropFindCache() {
  // The pages changed: their images go with the find's texts.
  FImages->Clear();
  // Images asked for from now on carry a new number and cannot be taken for those of the former
  // pages.
  ++FPagesGeneration;
  FPageTexts.clear();
  // Without this PageRuns would return the old texts when asked for the same page number.
  FRecordedPage = -1;
  FRecordedRuns.clear();
}

// A cheap test before a page is recorded: false means the text cannot be there, true means that
// PageRuns has to decide. The texts are gathered once per page and kept until the pages change.
bool TfrPreviewForm::PageMayHold(int Index) {
  if (FPageTexts.size() != std::size_t(PageCount())) FPageTexts.assign(std::size_t(PageCount()), {});
  TPageTexts& t = FPageTexts[std::size_t(Index)];
  if (!t.Known) {
    TfrPageInfo& p = Pages->PageInfo(Index);
    // Objects loaded just for this test are released below; those that were already there belong
    // to a page in use and stay.
    const bool loaded = p.PageObject != nullptr;
    if (!loaded) Pages->ObjectsToPage(Index);
    bool plain = true;
    // The line break added behind each memo keeps the end of one object and the start of the next
    // from reading as one word.
    for (const auto& v : p.PageObject->Objects) {
      // Text objects draw their lines; pictures, bands, subreports and lines draw no text.
      // Anything else may draw text of its own.
      if (v->TypeCode == 0) t.Text += v->Memo.Text() + "\n";
      else if (v->TypeCode > 4) plain = false;
    }
    if (!loaded) p.PageObject.reset();
    t.Known = true;
    t.Opaque = !plain;
    t.Upper = AnsiUpperCase(t.Text);
  }
  // An object of a kind that may draw its own text makes the page undecidable from here, so it is
  // recorded.
  if (t.Opaque) return true;
  return (CaseSensitive ? t.Text : t.Upper).find(FindStr) != String::npos;
}

const std::vector<TfrPreviewForm::TRun>& TfrPreviewForm::PageRuns(int Index) {
  // One page is kept at a time, which makes repeated searches on it quick. The reference returned
  // holds good until another page is asked for or the caches are dropped.
  if (FRecordedPage == Index) return FRecordedRuns;
  TfrPageInfo& p = Pages->PageInfo(Index);
  TMetafile mf;
  // Recorded at the page's own size without zoom, so the bounds of the texts are in page units;
  // FindNext and FoundMark multiply them by the zoom of the moment.
  mf.SetDpi(96);
  mf.SetWidth(std::max(1, p.PageInfo.PageWidth));
  mf.SetHeight(std::max(1, p.PageInfo.PageHeight));
  // A page marked as out of view would drop its objects instead of drawing them.
  p.PageVisible = true;
  {
    TMetafileCanvas canvas(&mf, nullptr);
    Pages->Draw(Index, &canvas, Rect(0, 0, p.PageInfo.PageWidth, p.PageInfo.PageHeight));
  }
  FRecordedRuns.clear();
  mf.WalkText([&](const TMetaTextRun& Run) { FRecordedRuns.push_back({Run.Text, AnsiUpperCase(Run.Text), Run.Bounds}); });
  FRecordedPage = Index;
  return FRecordedRuns;
}

void TfrPreviewForm::FindNext() {
  if (!HasPages() || FindStr.empty()) return;
  Found = false;
  {
    TRestore<bool> suspended(PaintAllowed, false);
    TBitmap scratch;
    scratch.SetSize(1, 1);
    for (int i = LastFoundPage; i < PageCount() && !Found; ++i) {
      if (PageMayHold(i)) {
        const std::vector<TRun>& runs = PageRuns(i);
        // LastFoundObject is the number of the next text to try: after a hit in text 4 it is 5.
        // Two hits within one text therefore count as one.
        for (int record = std::max(0, LastFoundObject); record < int(runs.size()); ++record) {
          const TRun& run = runs[std::size_t(record)];
          if ((CaseSensitive ? run.Text : run.Upper).find(FindStr) == String::npos) continue;
          Found = true;
          FoundRect = run.Bounds;
          LastFoundObject = record + 1;
          break;
        }
      }
      // Left before the release below, so the page with the hit keeps its objects for the coming
      // paint.
      if (Found) {
        LastFoundPage = i;
        break;
      }
      // Not here: the page's objects go again.
      TfrPageInfo& p = Pages->PageInfo(i);
      if (p.PageObject) {
        p.PageVisible = false;
        Pages->Draw(i, scratch.Canvas(), TRect{});
      }
      // The starting text applied to the first page searched; the pages after it are read from
      // their beginning.
      LastFoundObject = 0;
    }
  }
  if (!Found) {
    // One past the end, a value no current page can match, so the next F3 starts over from the
    // page shown.
    LastFoundPage = PageCount();
    return;
  }
  CurrentPage = LastFoundPage + 1;
  UpdatePageInfo();
  const TRect page = Pages->PageInfo(LastFoundPage).PageRect;
  const int W = PBox->ClientWidth(), H = PBox->ClientHeight();
  const int h = Round((FoundRect.Bottom - FoundRect.Top) * Zoom);
  const int y = Round(FoundRect.Top * Zoom) + 10;
  // When the hit lies too low with the page at the top, it is brought to the lower edge. For a
  // page top of 10, a hit at 900 that is 20 high and H = 600, y + h is 930 and the position 10 +
  // 930 - 600 - 10 = 330; the hit then ends exactly at 600.
  if (y + h > H) SetVPosition(page.Top + y + h - H - 10);
  else SetVPosition(page.Top - 10);
  const int w = Round((FoundRect.Right - FoundRect.Left) * Zoom);
  const int x = Round(FoundRect.Left * Zoom) + 10;
  if (x + w > W) SetHPosition(page.Left + x + w - W - 10);
  else SetHPosition(0);
  // The paints that the scrolling asked for are done first, so MarkFound can see whether the mark
  // is already on the screen. It tests the pages again, as messages may have changed them.
  Application->ProcessMessages();
  MarkFound();
}

TRect TfrPreviewForm::FoundMark() const {
  // An empty rectangle means there is no mark, also when the page of the hit is beyond the present
  // list. The result is unscrolled, like the page rectangles.
  if (!Found || !HasPages() || LastFoundPage < 0 || LastFoundPage >= PageCount()) return TRect{};
  const TRect page = Pages->PageInfo(LastFoundPage).PageRect;
  // h + 1 lines of length w from the hit's corner.
  return Bounds(page.Left + Round(FoundRect.Left * Zoom), page.Top + Round(FoundRect.Top * Zoom),
                Round((FoundRect.Right - FoundRect.Left) * Zoom), Round((FoundRect.Bottom - FoundRect.Top) * Zoom) + 1);
}

void TfrPreviewForm::MarkFound() {
  if (!Found || !HasPages()) return;
  // The page area was scrolled with its pixels: a mark moved with them, so both marks are
  // where the offsets put them now. Painting draws the mark; a mark that stayed where it
  // was is already on the screen.
  const TRect mark = FoundMark();
  if (!FMarkShown || mark != FShownMark) {
    // Both places are kept unscrolled and get the present offsets here. The old one is repainted
    // to remove its mark, the new one to draw it.
    for (TRect r : {FMarkShown ? FShownMark : TRect{}, mark}) {
      if (IsRectEmpty(r)) continue;
      OffsetRect(r, OfsX, OfsY);
      PBox->InvalidateRect(&r);
    }
  }
  FMarkShown = true;
  FShownMark = mark;
  // Paints at once instead of waiting for the message loop.
  PBox->Update();
}

void TfrPreviewForm::PaintFoundMark(TCanvas* C, const TRect& Clip) {
  TRect mark = FoundMark();
  if (IsRectEmpty(mark)) return;
  // Kept without the offsets, so that MarkFound can compare marks even after scrolling.
  const TRect unscrolled = mark;
  OffsetRect(mark, OfsX, OfsY);
  TRect shown;
  if (!IntersectRect(shown, mark, Clip)) return;
  FMarkShown = true;
  FShownMark = unscrolled;
  // White in XOR mode inverts the pixels, so drawing the same place twice would wipe the mark out.
  // That is why it is limited to the clip, where the page has just been drawn afresh.
  C->Pen()->SetMode(pmXor);
  C->Pen()->SetColor(clWhite);
  C->Pen()->SetWidth(1);
  for (int y = shown.Top; y < shown.Bottom; ++y) {
    C->MoveTo(shown.Left, y);
    C->LineTo(shown.Right, y);
  }
  // Page frames are drawn with this same pen in the next paint and would come out inverted if the
  // mode stayed.
  C->Pen()->SetMode(pmCopy);
}

// ---- load, save, export

void TfrPreviewForm::LoadFromFile(const String& FileName) {
  if (!Report) return;
  Pages.reset();
  {
    std::unique_ptr<TfrEMFPages> empty = std::make_unique<TfrEMFPages>(Report);
    Report->ExchangePreparedPages(std::move(empty));
  }
  // A damaged file raises after the report has dropped what it read; the window shows nothing.
  {
    // Runs on a normal return and on an exception alike, so the form does not stay without a page
    // list after a failed load.
    TScopeExit retake([&] { TakePages(Report); });
    Report->LoadPreparedReport(FileName);
  }
  // Set before the layout, which scrolls to the current page.
  CurrentPage = 1;
  DoLayout();
  ScrollToCurrentPage();
  UpdatePageInfo();
  PBox->Invalidate();
}

void TfrPreviewForm::SaveToFile(const String& FileName) {
  if (!HasPages()) return;
  // The report saves the list it holds itself, and while the form shows the pages that list is an
  // empty one.
  ReturnPages();
  TScopeExit retake([&] { TakePages(Report); });
  // The extension is replaced whatever was typed: a.txt is saved as a.frp.
  Report->SavePreparedReport(ChangeFileExt(FileName, ".frp"));
}

void TfrPreviewForm::LoadBtnClick(TObject*) {
  if (!Report) return;
  OpenDialog->SetFilter(LocaleText(55211) + " (*.frp)|*.frp");
  if (!OpenDialog->Execute()) return;
  LoadFromFile(OpenDialog->FileName());
}

void TfrPreviewForm::SaveBtnClick(TObject*) {
  if (!HasPages()) return;
  String filter = LocaleText(55211) + " (*.frp)|*.frp";
  int preselect = 1;
  const auto& filters = frFilters();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    filter += "|" + filters[i].FilterDesc + "|" + filters[i].FilterExt;
    // The dialog counts from 1 and its first entry is the report's own format, so filter 0 is
    // entry 2. The first filter marked as default wins, because the test fails once the value has
    // moved.
    if (filters[i].Default && preselect == 1) preselect = int(i) + 2;
  }
  SaveDialog->SetFilter(filter);
  SaveDialog->SetFilterIndex(preselect);
  if (!SaveDialog->Execute()) return;
  const int index = SaveDialog->FilterIndex();
  // The own format also serves when the dialog's index points to no registered filter.
  if (index <= 1 || index - 2 >= int(filters.size())) {
    SaveToFile(SaveDialog->FileName());
    return;
  }
  // A reference into the shared list, so filters must not be registered or removed until the
  // export is done.
  const TfrExportFilterInfo& info = filters[std::size_t(index - 2)];
  ReturnPages();
  {
    // The pages come back and are laid out anew even when the export raises.
    TScopeExit retake([&] {
      TakePages(Report);
      ShowPages(false);
    });
    // "*.txt": the extension from the mask's second character on.
    Report->ExportTo(info.Filter, ChangeFileExt(SaveDialog->FileName(), info.FilterExt.substr(1)));
  }
}

// ---- print and page setup

void TfrPreviewForm::PrintBtnClick(TObject*) {
  if (!HasPages() || !SystemHasPrinters()) return;
  TfrPrintForm dlg(nullptr);
  dlg.InitForm();
  dlg.E1->SetText(IntToStr(Report->DefaultCopies()));
  dlg.CollateCB->SetChecked(Report->DefaultCollate());
  // Read before the dialog is shown, as the user may choose another printer there.
  const int oldPrinter = GlobalPrinter()->PrinterNumber();
  // When the report asks for no dialog, the values just put into its controls are used without
  // being shown.
  if (Report->ShowPrintDialog() && dlg.ShowModal() != mrOk) return;
  const int newPrinter = GlobalPrinter()->PrinterNumber();
  // Another printer may mean other page measures, so the report is prepared again where it wants
  // and allows that. If the change of printer fails, nothing is printed.
  if (newPrinter != oldPrinter && Report->RebuildPrinter() && Report->RebuildAllowed) {
    if (!Report->ChangePrinter(oldPrinter, newPrinter)) return;
    Pages.reset();
    Report->PrepareReport();
    TakePages(Report);
  }
  String pageList;
  if (dlg.RB2->Checked()) pageList = IntToStr(CurrentPage);
  else if (dlg.RB3->Checked()) pageList = dlg.E2->Text();
  // Text that is no number, or a number below 1, prints one copy.
  const int copies = std::max(1, StrToIntDef(dlg.E1->Text(), 1));
  ReturnPages();
  TScopeExit retake([&] {
    TakePages(Report);
    ShowPages(false);
  });
  // With nothing selected the box gives -1, which is passed on as 0.
  Report->PrintPreparedReport(pageList, copies, std::max(0, dlg.CB2->ItemIndex()), dlg.CollateCB->Checked());
}

void TfrPreviewForm::PageSetupBtnClick(TObject*) {
  if (!HasPages() || !SystemHasPrinters() || Report->Pages()->Count() == 0) return;
  TPageSetupDialog dlg(nullptr);
  dlg.SetOptions({psdMargins, psdInHundredthsOfMillimeters});
  dlg.SetDeviceMode(*Printer()->DeviceMode());
  TfrPage* first = Report->Pages()->Page(0);
  // 18 units are 500 hundredths of a millimetre: a margin of 36 shows as 1000, which is 10 mm, and
  // the reverse formula below turns 1000 back into 36.
  dlg.SetMargins({first->LeftMargin * 500 / 18, first->TopMargin * 500 / 18, first->RightMargin * 500 / 18,
                  first->BottomMargin * 500 / 18});
  if (!dlg.Execute()) return;
  String device, driver, port;
  DEVMODE* mode = nullptr;
  Printer()->GetPrinter(device, driver, port, mode);
  // The chosen settings go to the printer first; RefreshSettings then reads them into prn, from
  // which the pages take their paper below.
  Printer()->SetPrinter(device, driver, port, &dlg.DeviceMode());
  TfrPrinter* prn = GlobalPrinter();
  prn->RefreshSettings();
  const TRect m = dlg.Margins();
  for (int i = 0; i < Report->Pages()->Count(); ++i) {
    TfrPage* page = Report->Pages()->Page(i);
    // Dialog pages have no paper and are passed over.
    if (page->Type != 0) continue;
    page->LeftMargin = m.Left * 18 / 500;
    page->TopMargin = m.Top * 18 / 500;
    page->RightMargin = m.Right * 18 / 500;
    page->BottomMargin = m.Bottom * 18 / 500;
    page->ChangePaper(prn->PaperSize, prn->PaperWidth, prn->PaperHeight, prn->Bin, prn->Orientation);
  }
  // The prepared pages were made for the old paper, so they are dropped and the report is prepared
  // anew, starting again at page one.
  Pages.reset();
  Report->PrepareReport();
  TakePages(Report);
  ShowPages(true);
}

// ---- page editing (only with a designer for the older format)

void TfrPreviewForm::EditBtnClick(TObject*) {
  // Editing a prepared page opens the designer, which this system does not have.
  if (!HasPages() || !PageEditingAllowed()) return;
}

void TfrPreviewForm::NewPageBtnClick(TObject*) {
  // The report's first page serves as the pattern of the new one, so a report without pages cannot
  // add any.
  if (!HasPages() || !PageEditingAllowed() || Report->Pages()->Count() == 0) return;
  Pages->Insert(CurrentPage - 1, Report->Pages()->Page(0));
  ShowPages(false);
}

void TfrPreviewForm::DelPageBtnClick(TObject*) {
  // The last remaining page cannot be deleted.
  if (!HasPages() || !PageEditingAllowed() || PageCount() <= 1) return;
  if (Application->MessageBox(LocaleText(55005), LocaleText(55006), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  Pages->Delete(CurrentPage - 1);
  // Back to the first page, since the current number may now lie beyond the end.
  ShowPages(true);
}

// ---- help and exit

void TfrPreviewForm::HelpBtnClick(TObject*) {
  // Kept for the button's place: with no help viewer the button stays disabled.
  if (!HelpBtn->Enabled()) return;
  HelpArmed = true;
  Screen->SetCursor(crHelp);
}

void TfrPreviewForm::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  if (!HelpArmed) return;
  // One press anywhere on the form ends the help mode and brings the normal cursor back.
  HelpArmed = false;
  Screen->SetCursor(crDefault);
}

void TfrPreviewForm::ExitBtnClick(TObject*) {
  // A modal window ends by its result, which lets ShowModal return to its caller. Any other window
  // closes through FormClose, which frees it.
  if (Report && Report->ModalPreview() && FormStyle() != fsMDIChild && FormState().Contains(fsModal)) SetModalResult(mrOk);
  else Close();
}

// ================================================================ TfrPreview

KELM_PUBLISH(TfrPreview) { Published(b); }

TfrPreview::TfrPreview(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvLowered);
  // Owned by this panel, which frees it; the destructor therefore has nothing to do.
  PreviewWindow = new TfrPreviewForm(this);
  PreviewWindow->InitForm();
  PreviewWindow->Embedder = this;
  PreviewWindow->OnPageChanged = TfrPageChangedEvent(this, &TfrPreview::DoPageChanged);
  // The form itself stays hidden; Connect borrows its panels.
  PreviewWindow->SetVisible(false);
}

TfrPreview::~TfrPreview() = default;

void TfrPreview::Connect(TfrReport* Report) {
  TfrPreviewForm* w = PreviewWindow;
  w->PreviewPanel->SetParent(this);
  // The bar must move before ApplyReportOptions, which decides by the bar's parent whether help
  // and exit are shown. The options in turn come before ShowPages, which reads the zoom they set.
  if (FShowToolbar) w->ToolPanel->SetParent(this);
  w->PreviewPanel->SetVisible(true);
  w->TakePages(Report);
  w->ApplyReportOptions();
  w->ShowPages(true);
  if (PopupMenu()) w->SetPopupMenu(PopupMenu());
  if (TCustomForm* form = GetParentForm(this)) {
    // The wheel handlers of the surrounding window are replaced, so a wheel turned elsewhere on it
    // scrolls the pages too, at three steps per notch.
    form->OnMouseWheelUp = TMouseWheelUpDownEvent(w, &TfrPreviewForm::WheelUp);
    form->OnMouseWheelDown = TMouseWheelUpDownEvent(w, &TfrPreviewForm::WheelDown);
    w->WheelFactor = 3;
  }
}

// The prepared pages go back to the report; until the next Connect the panel has none to show.
void TfrPreview::Disconnect() { PreviewWindow->ReturnPages(); }

int TfrPreview::Page() const { return PreviewWindow->CurrentPage; }

void TfrPreview::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  // The bars sit on these two panels and are hidden with them, but DoLayout still keeps their
  // ranges, so the pages can be scrolled by keys and wheel.
  PreviewWindow->RPanel->SetVisible(Value == ssBoth || Value == ssVertical);
  PreviewWindow->BPanel->SetVisible(Value == ssBoth || Value == ssHorizontal);
}

void TfrPreview::SetShowToolbar(bool Value) {
  FShowToolbar = Value;
  // Switched off, the bar goes back to the hidden form and so disappears from view.
  PreviewWindow->ToolPanel->SetParent(Value ? static_cast<TWinControl*>(this) : PreviewWindow);
}

void TfrPreview::DoPageChanged(TfrPreview*, int PageNo) {
  // The form's event is passed on with this panel as its sender.
  if (OnPageChanged) OnPageChanged(this, PageNo);
}

void TfrPreview::Dispatch(TMessage& M) {
  // The base class goes first, so the new size is in place when the layout measures the area.
  TPanel::Dispatch(M);
  if (M.Msg == WM_WINDOWPOSCHANGED || M.Msg == WM_SIZE) PreviewWindow->DoLayout();
}
