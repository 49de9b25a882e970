// The operations of the prepared-pages store that turn its pages into output or change them
// afterwards: drawing a page on any canvas, printing, export through a filter, the mouse over
// a page (cursor, links, clicks that edit the page) and editing the list of pages. They live
// apart from the store's building and file code, which the engine drives.
#include "report/store/frxPreviewPages.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/GdiDC.h"
#include "gui/Graphics.h"
#include "gui/Pictures.h"
#include "gui/metafile/ForeignMetafile.h"
#include "gui/Shell.h"
#include "print/Metafile.h"
#include "report/model/frxBands.h"
#include "report/store/frxExportFilter.h"
#include "report/model/frxFormUtils.h"
#include "report/text/frxGraphicUtils.h"
#include "report/common/frxKind.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/output/frxPrintDialog.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"
#include "report/common/frxUtils.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"
#include "core/UserTexts.h"

#include <cmath>
#include <tuple>

KELM_PUBLISH(TfrxCustomExportFilter) {}

// Returns a reference, so the filter is registered by assigning to the call's result. It is null
// until then, and callers test for that.
TfrxCustomExportFilter*& DotMatrixExportFilter() {
  static TfrxCustomExportFilter* filter = nullptr;
  return filter;
}

namespace {

// The report's progress of printing or exporting, from the scope's start to its end.
class TProgress {
public:
  // With Active false the object stays silent from start to end, which lets an export without
  // progress use the same code.
  TProgress(TfrxReport* Report, TfrxProgressType Kind, bool Active) : FReport(Report), FKind(Kind), FActive(Active) {
    if (FActive) FReport->ProgressBegin(FKind);
  }
  // In the destructor, so that a begun progress is ended even when printing or exporting throws.
  ~TProgress() {
    if (FActive) FReport->ProgressEnd(FKind);
  }
  void Step(int Progress) {
    if (FActive) FReport->ProgressStep(FKind, Progress);
  }

private:
  TfrxReport* FReport;
  TfrxProgressType FKind;
  bool FActive;
};

// PageNo counts from 1, and an empty list means every page. With "1" and "3" in the list, page 2
// is refused.
bool Lists(TStrings* PageList, int PageNo) {
  return PageList->Count() == 0 || PageList->IndexOf(IntToStr(PageNo)) >= 0;
}

// Margins traded for the even pages of a mirrored page, for as long as the scope lasts.
class TMirroredMargins {
public:
  // Index counts from 0, so an odd Index is an even page: Index 1 is page 2. With margins of 20
  // left and 10 right that page is drawn with 10 and 20.
  TMirroredMargins(TfrxReportPage* Page, int Index) : FPage(Page), FSwap(Page->MirrorMargins() && Index % 2 == 1) {
    if (FSwap) Swap();
  }
  // The page object may be used again, so the swap is undone by swapping a second time; otherwise
  // its margins would alternate from one paint to the next.
  ~TMirroredMargins() {
    if (FSwap) Swap();
  }

private:
  void Swap() {
    Extended l = FPage->LeftMargin();
    FPage->SetLeftMargin(FPage->RightMargin());
    FPage->SetRightMargin(l);
  }
  TfrxReportPage* FPage;
  bool FSwap;
};

// The canvas's clip region, narrowed for as long as the scope lasts.
class TClipHold {
public:
  TClipHold(TCanvas* Canvas, const TRect& Rect) : FDC(Canvas->Handle()), FSaved(CreateRectRgn(0, 0, 0, 0)) {
    // GetClipRgn needs an existing region to fill and returns 1 only if the canvas had a clip.
    // That answer decides how the destructor restores it.
    FHad = GetClipRgn(FDC, FSaved) == 1;
    IntersectClipRect(FDC, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  }
  ~TClipHold() {
    // A null region removes clipping altogether, which is the former state of a canvas that had
    // none.
    SelectClipRgn(FDC, FHad ? FSaved : nullptr);
    // Windows keeps its own copy of a selected region, so this handle can be deleted right after
    // the selection.
    DeleteObject(FSaved);
  }

private:
  HDC FDC;
  HRGN FSaved;
  bool FHad = false;
};

}  // namespace

// ---------------------------------------------------------------- drawing

void TfrxPreviewPages::DrawPage(int Index, TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                Extended OffsetY) {
  if (Index < 0 || Index >= Count()) return;
  TfrxReportPage* page = GetPage(Index);
  if (!page) return;
  const bool printer = IsPrinterCanvas(Canvas);
  // Recording differs from painting on screen: the visibility test below is left out for it.
  const bool metafile = dynamic_cast<TMetafileCanvas*>(Canvas) != nullptr;
  // Must come before the offsets are worked out, because they read the left margin.
  TMirroredMargins margins(page, Index);
  // On screen and in recordings nothing may spill over the sheet's edge onto its surroundings; a
  // printer's sheet needs no such limit.
  std::unique_ptr<TClipHold> clip;
  if (!printer)
    clip = std::make_unique<TClipHold>(
        Canvas, TRect{int(std::lround(OffsetX)), int(std::lround(OffsetY)),
                      int(std::lround(page->PaperWidth() * fr01cm * ScaleX + OffsetX)) - 1,
                      int(std::lround(page->PaperHeight() * fr01cm * ScaleY + OffsetY)) - 1});
  // Painted with the untouched offsets, so it starts at the sheet's corner; only afterwards do the
  // offsets move on to the margins, where the objects are placed.
  page->PaintBackPicture(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  OffsetX += page->LeftMargin() * fr01cm * ScaleX;
  OffsetY += page->TopMargin() * fr01cm * ScaleY;
  const int total = Count();
  bool showsCount = false;
  for (TfrxComponent* c : page->AllObjects()) {
    // Every text counts, drawn or clipped away: what the page shows, not what this paint reached.
    if (auto* memo = KindOf<TfrxCustomMemoView>(c); memo && !showsCount) showsCount = memo->ShowsTotalPages();
    auto* view = KindOf<TfrxView>(c);
    // Objects marked as not printable are left out on a printer only and still show in the
    // preview.
    if (!view || (printer && !view->Printable())) continue;
    // Views just off the visible part still draw: frames and shadows reach beyond their bounds.
    TRect r{int(std::lround(view->AbsLeft() * ScaleX + OffsetX)) - 20,
            int(std::lround(view->AbsTop() * ScaleY + OffsetY)) - 20,
            int(std::lround((view->AbsLeft() + view->Width()) * ScaleX + OffsetX)) + 20,
            int(std::lround((view->AbsTop() + view->Height()) * ScaleY + OffsetY)) + 20};
    // A recording takes in every object, since it may be played later with a different part in
    // view.
    if (!metafile && !RectVisible(Canvas->Handle(), &r)) continue;
    // Set up before the flag is raised, so the flag is cleared even if drawing throws.
    TScopeExit printing([view] { view->SetIsPrinting(false); });
    view->SetIsPrinting(printer);
    // Handed over at each drawing because the total changes when pages are added or deleted.
    if (auto* memo = KindOf<TfrxCustomMemoView>(view)) memo->SetTotalPagesValue(total);
    view->DrawOnCanvas(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  }
  if (std::size_t(Index) >= FCountFreeAt.size()) FCountFreeAt.resize(std::size_t(Index) + 1, 0);
  // Zero marks a page whose look depends on the page total. Otherwise the revision plus one is
  // kept, so that revision 0 differs from the mark: revision 4 is stored as 5 and stops matching
  // once the page changes.
  FCountFreeAt[std::size_t(Index)] = showsCount ? 0 : PageRevision(Index) + 1;
}

// ---------------------------------------------------------------- printing

// One print job: the choices it runs with and what it has printed so far.
class TfrxPreviewPages::TPrintRun {
public:
  TPrintRun(TfrxPreviewPages* Store, const TfrxPrintSettings& Settings)
      : FStore(Store), FReport(Store->Report()), FSettings(Settings), FPageList(std::make_unique<TStringList>()) {
    // A count of zero or less prints one copy. FSettings is the job's own copy, so the caller's
    // settings stay as they were.
    FSettings.Copies = std::max(1, FSettings.Copies);
    ParsePageRanges(FSettings.PageNumbers, FPageList.get(), FStore->Count());
  }

  // True when the job ran to its end.
  bool Run() {
    // Runs the whole job: picks the printer, prints the copies, then closes or cancels the job.
    // Having no printer throws to the caller, while errors during printing are reported here and
    // give false.
    TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
    if (!printer) throw EPrinter(SInvalidPrinter);
    FPrinter = printer;
    // Clears a stop left by an earlier run, which would otherwise cancel this job at its first
    // page.
    FReport->SetTerminated(false);
    TProgress progress(FReport, ptPrinting, true);
    // A handler given each page before it prints may change its objects: those pages are
    // built anew each time.
    if (!FReport->OnPrintPage.Assigned()) FStore->SetReusePages(true);
    TScopeExit reuse([this] { FStore->SetReusePages(false); });
    String title = FReport->ReportOptions()->Name();
    printer->DocumentTitle = title.empty() ? FReport->FileName() : title;
    try {
      // Collated copies are printed as whole sets, one after the other: two copies of pages 1 and
      // 2 come out as 1 2 1 2. Otherwise the pages go out once and the printer is told to repeat
      // each.
      if (FSettings.Collate) {
        for (int copy = 1; copy <= FSettings.Copies && !FCancelled; ++copy) {
          FPrintedThisCopy = 0;
          PrintAll(copy, progress);
          if (FCancelled) break;
          // An odd copy on a duplex printer would leave the next copy on a back side.
          if (FPrintedThisCopy % 2 == 1 && (FLastDuplex == dmVertical || FLastDuplex == dmHorizontal)) {
            // After three printed pages an empty fourth side is sent, so the next copy starts on a
            // fresh sheet. The test runs after each completed copy, including the last.
            printer->StartSheet();
            printer->FinishSheet();
          }
          if (FReport->Terminated()) break;
        }
      } else {
        PrintAll(1, progress);
      }
      // When the page choice matched nothing no sheet was started, so there is no job to finish.
      if (FPrinted > 0 && printer->JobRunning) printer->FinishJob();
    } catch (const Exception& e) {
      if (printer->JobRunning) printer->CancelJob();
      Fail(e.Message());
      return false;
    }
    // This printer can also hold an error without throwing it, so it is asked once more after the
    // job has ended.
    if (auto* p = dynamic_cast<TfrxPrinter*>(printer); p && !p->JobError().empty()) {
      Fail(p->JobError());
      return false;
    }
    return !FCancelled && !FReport->Terminated();
  }

private:
  // The message shown contains all errors the report has collected, not just this one.
  void Fail(const String& Message) {
    FReport->Errors()->Add(Message);
    ReportErrorByMode(FReport, ReportResources()->TextOf("clErrors") + "\r\n" + FReport->Errors()->Text());
  }

  void PrintAll(int CopyNo, TProgress& Progress) {
    int n = FStore->Count();
    if (FSettings.Reverse) {
      // Each PrintPage call returns true for a page it merely skips; only a cancelled job returns
      // false and ends the loop.
      for (int i = n - 1; i >= 0; --i)
        if (!PrintPage(i, CopyNo, Progress)) return;
    } else {
      for (int i = 0; i < n; ++i)
        if (!PrintPage(i, CopyNo, Progress)) return;
    }
  }

  // Whether the page shows a metafile picture (or one as its background).
  static bool DrawsMetafiles(TfrxReportPage& Page) {
    // Also copes with a missing picture. The answer sets SheetKeepsDrawings for the sheet about to
    // be printed.
    auto metafile = [](TPicture* p) { return p && dynamic_cast<TForeignMetafile*>(p->Graphic()); };
    if (metafile(Page.BackPicture())) return true;
    for (TfrxComponent* c : Page.AllObjects())
      if (auto* v = dynamic_cast<TfrxPictureView*>(c); v && metafile(v->Picture())) return true;
    return false;
  }

  using TSheetSettings = std::tuple<int, long, long, int, TPrinterOrientation, TfrxDuplexMode>;

  // Prints one page if it belongs to the job. The order is fixed: sheet settings, job start, sheet
  // start, drawing, sheet end.
  bool PrintPage(int Index, int CopyNo, TProgress& Progress) {
    const int n = Index + 1;
    // The count is read again because messages are handled between sheets and the store may have
    // changed meanwhile.
    if (Index >= FStore->Count() || !Lists(FPageList.get(), n)) return true;
    // n is the page number counted from 1, so page 1 is odd whichever page is printed first.
    if ((FSettings.PrintPages == ppOdd && n % 2 == 0) || (FSettings.PrintPages == ppEven && n % 2 == 1)) return true;
    if (FReport->Terminated()) {
      FPrinter->CancelJob();
      FCancelled = true;
      return false;
    }
    TfrxReportPage* page = FStore->GetPage(Index);
    // Comes before the settings are read, so a handler that changes the paper or the orientation
    // still affects this sheet. Without collating there is one pass, and the copy number is always
    // 1.
    if (FReport->OnPrintPage.Assigned()) FReport->OnPrintPage(page, FSettings.Collate ? CopyNo : 1);
    // The first-page bin belongs to the report's first page, not to the first one printed: a job
    // of page 3 alone uses BinOtherPages.
    int bin = Index == 0 ? page->Bin() : page->BinOtherPages();
    TSheetSettings settings{page->PaperSize(),    std::lround(page->PaperWidth()), std::lround(page->PaperHeight()),
                            bin,                  page->Orientation(),             page->Duplex()};
    // The printer is set up again only if paper, bin, orientation or duplex differ from the
    // previous sheet. Sizes are compared in whole millimetres. The added 1 is there because
    // Windows numbers its duplex modes from 1.
    if (!FStarted || settings != FLast)
      FPrinter->ApplyPrintSettings(page->PaperSize(), page->Orientation(), page->PaperWidth(), page->PaperHeight(), bin,
                                   int(page->Duplex()) + 1, FSettings.Collate ? 1 : FSettings.Copies);
    if (!FStarted) FPrinter->StartJob();
    FStarted = true;
    FPrinter->SheetKeepsDrawings = DrawsMetafiles(*page);
    FPrinter->StartSheet();
    const TPoint dpi = FPrinter->Resolution;
    // Page units are 96 to the inch, so 600 dpi gives a scale of 6.25. The device's origin is the
    // corner of its printable area: 5 mm unprintable at 600 dpi moves the drawing by about -118
    // pixels.
    FStore->DrawPage(Index, FPrinter->Canvas(), dpi.X / 96.0L, dpi.Y / 96.0L,
                     -FPrinter->UnprintableLeft * dpi.X / 25.4L, -FPrinter->UnprintableTop * dpi.Y / 25.4L);
    Progress.Step(n);
    FPrinter->FinishSheet();
    // Reset only after the sheet is finished, so the setting holds for the whole sheet and does
    // not carry over to the next one.
    FPrinter->SheetKeepsDrawings = false;
    // Gives the user a chance to stop the job; the stop is noticed at the next page to be printed.
    ProcessMessagesWhenDue();
    ++FPrinted;
    ++FPrintedThisCopy;
    FLast = settings;
    FLastDuplex = page->Duplex();
    // Comes last because the page object must not be used afterwards; what the next sheet has to
    // compare was copied above.
    FStore->ClearCache();
    return true;
  }

  TfrxPreviewPages* FStore;
  TfrxReport* FReport;
  TfrxPrintSettings FSettings;
  std::unique_ptr<TStringList> FPageList;
  TfrxCustomPrinter* FPrinter = nullptr;
  bool FStarted = false, FCancelled = false;
  // The first counts the whole job and tells whether there is one to finish; the second starts
  // again with each collated copy and decides about the empty back side.
  int FPrinted = 0, FPrintedThisCopy = 0;
  TSheetSettings FLast{};
  TfrxDuplexMode FLastDuplex = dmNone;
};

bool TfrxPreviewPages::Print() {
  TfrxReport* report = Report();
  TfrxPrintOptions* options = report->PrintOptions();
  // A dot-matrix report is printed by its export filter if one is registered. Export then fires
  // the print events, so they are not fired here.
  if (report->DotMatrixReport() && DotMatrixExportFilter()) {
    report->ApplyPrinterOption();
    DotMatrixExportFilter()->ShowDialog = options->ShowDialog();
    return Export(DotMatrixExportFilter());
  }
  // The dialog changes this local set; nothing here writes the choices back into the report's
  // options.
  TfrxPrintSettings settings;
  settings.Copies = options->Copies();
  settings.Collate = options->Collate();
  settings.PageNumbers = options->PageNumbers();
  settings.PrintPages = options->PrintPages();
  settings.Reverse = options->Reverse();
  // The report's name, else its file's without folder and extension.
  settings.DocumentName = report->ReportOptions()->Name();
  // A file name such as "C:\Reports\Sales.fp3" gives the document name "Sales".
  if (settings.DocumentName.empty()) settings.DocumentName = ChangeFileExt(ExtractFileName(report->FileName()), "");
  report->ApplyPrinterOption();
  // Cancelling the dialog leaves before OnPrintReport, so neither the before nor the after event
  // fires.
  if (options->ShowDialog() && !ExecuteReportPrintDialog(settings, FCurPreviewPage, Count())) return false;
  if (report->OnPrintReport.Assigned()) report->OnPrintReport(report);
  if (report->Preview()) report->Preview()->LockView();
  // Set up once the job is certain to be tried, so the after event also fires when printing fails
  // or throws.
  TScopeExit after([report] {
    if (report->OnAfterPrintReport.Assigned()) report->OnAfterPrintReport(report);
  });
  TPrintRun run(this, settings);
  return run.Run();
}

// ---------------------------------------------------------------- export

bool TfrxPreviewPages::Export(TfrxCustomExportFilter* Filter) {
  if (!Filter) return false;
  TfrxReport* report = Report();
  Filter->Report = report;
  if (Filter->ShowDialog && Filter->ShowModal() != mrOk) return false;
  // The choice of the current page overrides the page text. Without a preview there is no current
  // page, and page 1 stands in.
  if (Filter->CurPage) Filter->PageNumbers = report->Preview() ? IntToStr(FCurPreviewPage) : String("1");
  bool result = true;
  report->SetTerminated(false);
  TStringList pageList;
  ParsePageRanges(Filter->PageNumbers, &pageList, Count());
  // For this filter the export is really a print, hence the report's print events around it.
  const bool dotMatrix = Filter == DotMatrixExportFilter();
  if (dotMatrix && report->OnPrintReport.Assigned()) report->OnPrintReport(report);
  try {
    ExportPages(Filter, &pageList);
  } catch (const Exception& e) {
    result = false;
    report->Errors()->Add(e.Message());
    ReportErrorByMode(report, ReportResources()->TextOf("clErrors") + "\r\n" + report->Errors()->Text());
  }
  if (dotMatrix && report->OnAfterPrintReport.Assigned()) report->OnAfterPrintReport(report);
  return result;
}

void TfrxPreviewPages::ExportPages(TfrxCustomExportFilter* Filter, TStrings* PageList) {
  // A filter that declines to start ends the export quietly; Finish is not called for it.
  if (!Filter->Start()) return;
  TfrxReport* report = Report();
  TfrxCustomPreview* preview = report->Preview();
  if (preview) {
    preview->Refresh();
    preview->LockView();
  }
  // Declared before the progress object and so run after it: the progress ends first, then the
  // message panel goes and the filter finishes. This holds for exceptions too.
  TScopeExit finish([&] {
    if (preview) {
      preview->HideMessagePanel();
      preview->Refresh();
    }
    Filter->Finish();
  });
  TProgress progress(report, ptExporting, Filter->ShowProgress);
  // Both conditions are read anew on each turn, because the messages handled at the end of the
  // loop can stop the export or change the store.
  for (int i = 0; i < Count() && !report->Terminated(); ++i) {
    if (i < Count() && Lists(PageList, i + 1)) {
      progress.Step(i + 1);
      ExportPage(Filter, PageList, i);
    }
    ProcessMessagesWhenDue();
  }
}

void TfrxPreviewPages::ExportPage(TfrxCustomExportFilter* Filter, TStrings*, int Index) {
  TfrxReportPage* page = GetPage(Index);
  if (!page) return;
  TfrxReport* report = Report();
  Filter->StartPage(page, Index);
  {
    // Pairs each StartPage with a FinishPage even if an object fails to export.
    TScopeExit finishPage([&] { Filter->FinishPage(page, Index); });
    bool mirror = page->MirrorMargins() && Index % 2 == 1;
    // Moves the page by its margins, so that the objects' absolute positions count from the
    // sheet's corner. DrawPage adds the margins itself, which is why the position is reset at the
    // end.
    page->SetLeft((mirror ? page->RightMargin() : page->LeftMargin()) * fr01cm);
    page->SetTop(page->TopMargin() * fr01cm);

    // The page's background goes first, as a picture over the printable area.
    {
      // Lives only until the end of this block, so a filter has to take what it needs from it
      // during ExportObject.
      TfrxPictureView background(nullptr);
      background.SetName("_pagebackground");
      background.SetColor(page->Color());
      background.SetFrame(page->Frame());
      background.Picture()->Assign(page->BackPicture());
      background.SetStretched(true);
      background.SetKeepAspectRatio(false);
      background.SetBounds(page->Left(), page->Top(),
                           page->Width() - (page->LeftMargin() + page->RightMargin()) * fr01cm,
                           page->Height() - (page->TopMargin() + page->BottomMargin()) * fr01cm);
      Filter->ExportObject(&background);
    }

    const int total = Count();
    const bool last = Index == total - 1;
    for (int b = 0; b < page->ObjectCount(); ++b) {
      TfrxComponent* band = page->Objects(b);
      // Keeps one header and one footer for the whole document: of three pages, page 1 keeps its
      // header and page 3 its footer. Position in the store counts, so exporting pages 1 and 2
      // alone gives no footer.
      if (Filter->SuppressPageHeadersFooters) {
        if (Index != 0 && dynamic_cast<TfrxPageHeader*>(band)) continue;
        if (!last && dynamic_cast<TfrxPageFooter*>(band)) continue;
      }
      auto exportOne = [&](TfrxComponent* c) {
        if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(c)) {
          // A filter that reads the memo's own font then gets the highlighted one.
          if (memo->Highlight()->Active()) memo->Font()->Assign(memo->Highlight()->Font());
          memo->SetTotalPagesValue(total);
          // Needs the total set on the line before, since it puts that number into the text.
          memo->ReplaceTotalPages();
          if (memo->AutoWidth()) {
            // Drawing at scale 1 on a one-pixel bitmap lets the memo settle its automatic width
            // before the filter reads its bounds; the picture itself is thrown away.
            TBitmap scratch;
            scratch.SetWidth(1);
            scratch.SetHeight(1);
            memo->DrawOnCanvas(scratch.Canvas(), 1, 1, 0, 0);
          }
        }
        Filter->ExportObject(c);
      };
      // The band goes ahead of its children, so its background ends up beneath them.
      exportOne(band);
      for (TfrxComponent* child : band->AllObjects()) exportOne(child);
    }
  }
  // With a preview the page object may be shown again and must return to position 0, or its
  // margins would count twice. Without one the cache is simply dropped.
  if (report->Preview()) {
    page->SetLeft(0);
    page->SetTop(0);
  } else {
    ClearCache();
  }
}

// ---------------------------------------------------------------- the mouse over a page

void TfrxPreviewPages::ObjectOver(int Index, int X, int Y, int Button, int Shift, Extended Scale, Extended OffsetX,
                                  Extended OffsetY, bool Click, SmallInt& Cursor) {
  // Ignored while the engine runs, because the pages are still being built.
  if (Index < 0 || Index >= Count() || (Engine() && Engine()->Running())) return;
  TfrxReportPage* page = GetPage(Index);
  if (!page) return;
  TfrxReport* report = Report();
  // Works out the same mirrored margin that DrawPage uses, so the mouse hits objects where they
  // were painted.
  bool mirror = page->MirrorMargins() && Index % 2 == 1;
  OffsetX += Scale * (mirror ? page->RightMargin() : page->LeftMargin()) * fr01cm;
  OffsetY += page->TopMargin() * fr01cm * Scale;
  // The topmost view under the mouse.
  TfrxView* view = nullptr;
  const std::vector<TfrxComponent*>& all = page->AllObjects();
  // Later objects are painted over earlier ones, so the search goes backwards and stops at the
  // first hit. A miss sets view back to null and the loop goes on.
  for (auto it = all.rbegin(); it != all.rend() && !view; ++it) {
    view = dynamic_cast<TfrxView*>(*it);
    if (!view) continue;
    Extended left = view->AbsLeft() * Scale + OffsetX, top = view->AbsTop() * Scale + OffsetY;
    if (X < left || X > left + view->Width() * Scale || Y < top || Y > top + view->Height() * Scale) view = nullptr;
  }
  const String url = view ? view->URL() : String();
  // The target of the link under the mouse shows in the report's status while the mouse is
  // over it, and goes when the mouse leaves it (a target left behind would name the wrong
  // object). Shown once per link entered: showing lets the windows take their input, which
  // every move over the same link has no need of.
  if (url != FLinkShown) {
    FLinkShown = url;
    report->ShowProgressMessage(url);
  }
  // Placed after the link text has been updated, so moving onto an empty spot still clears the old
  // target.
  if (!view) return;
  // A cursor chosen for the object wins; the hand appears only for a link that has the default
  // cursor.
  if (view->Cursor() != crDefault) Cursor = view->Cursor();
  if (!url.empty() && view->Cursor() == crDefault) Cursor = crHandPoint;
  if (!Click) {
    if (report->OnMouseOverObject.Assigned()) report->OnMouseOverObject(view);
    return;
  }
  if (!url.empty()) {
    TfrxCustomPreview* preview = report->Preview();
    // "@5" goes to page 5 of the preview; text that is no number gives 0.
    if (url[0] == '@') {
      if (preview) preview->SetPageNo(StrToIntDef(url.substr(1, 255), 0));
    } else if (url[0] == '#') {
      // The anchor stores its page counted from 0, so a page value of 2 scrolls to page 3, at the
      // stored offset from the top. An unknown anchor does nothing.
      TfrxXMLItem* anchor = FindAnchor(url.substr(1));
      if (anchor && preview)
        preview->ScrollToPageOffset(StrToIntDef(anchor->AttrValue("page"), 0) + 1,
                                    StrToIntDef(anchor->AttrValue("top"), 0));
    } else if (IsSafeLinkUrl(url)) {
      // Links come from report data: only web and mail addresses reach the desktop.
      ShellExecute(0, "open", url, "", "", SW_SHOWNORMAL);
    }
  }
  bool modified = false;
  // Fires for every clicked object, with or without a link, after the link has been followed.
  report->FirePreviewClick(view, Button, Shift, modified);
  if (modified) {
    // The handler changed only the page object in memory; writing it back into the store keeps the
    // change once the cache is emptied.
    ModifyPage(Index, page);
    if (report->Preview()) report->Preview()->Invalidate();
  }
}

// ---------------------------------------------------------------- editing the pages

void TfrxPreviewPages::AddEmptyPage(int Index) {
  if (Count() == 0 || Index < 0 || Index >= Count()) return;
  auto* item = new TfrxXMLItem();
  // The new item takes the name of the page now at Index and is inserted in front of it, but gets
  // none of its contents. An empty store has no page to take a name from and stays empty.
  item->SetName(PageItem(Index)->Name());
  PagesItem()->InsertChild(Index, item);
  ClearCache();
}

void TfrxPreviewPages::DeletePage(int Index) {
  // The last remaining page cannot be deleted.
  if (Count() < 2 || Index < 0 || Index >= Count()) return;
  // Deleting the item is what takes the page off the list; the cache is emptied because the pages
  // behind it move up by one.
  delete PageItem(Index);
  ClearCache();
}

void TfrxPreviewPages::StorePageWhole(TfrxXMLItem* Item, TfrxReportPage* Page) {
  TfrxXMLSerializer serializer(nullptr);
  // Writes the page with all its objects into the item, which is then named after the page's class
  // instead of a page of the report.
  serializer.WriteTree(Page, true, Item);
  Item->SetName(Page->ClassName());
  Item->SetUnloadable(false);
}

void TfrxPreviewPages::ModifyPage(int Index, TfrxReportPage* Page) {
  if (Index < 0 || Index >= Count()) return;
  TfrxXMLItem* item = PageItem(Index);
  // The old contents are loaded before being cleared, so that a later load cannot bring them back
  // over the new ones.
  EnsureLoaded(item);
  item->FreeChildren();
  item->SetText(String());
  StorePageWhole(item, Page);
  // This may drop the very page that was passed in, so callers must not use it afterwards.
  ClearCache();
}

void TfrxPreviewPages::AddFrom(TfrxReport* AReport) {
  auto* other = dynamic_cast<TfrxPreviewPages*>(AReport->PreviewPages());
  // Adding a store to itself is refused: the loop reads Count() each time, and it would grow with
  // every page added.
  if (!other || other == this) return;
  for (int i = 0; i < other->Count(); ++i) {
    TfrxReportPage* page = other->GetPage(i);
    if (!page) continue;
    // Stored whole, because this store cannot count on the other report's page definitions.
    StorePageWhole(PagesItem()->AddChild(), page);
  }
  ClearCache();
}
