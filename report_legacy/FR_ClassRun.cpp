// Running a report into prepared pages, in one or two passes; exporting and storing them.
#include "report_legacy/FR_ClassPrepared.h"

#include "report_legacy/FR_Utils.h"

#include "report_legacy/FR_Prntr.h"
#include "report_legacy/FR_progr.h"

#include "core/DateUtils.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/MessageBox.h"
#include "print/Printers.h"

#include <cassert>
#include <algorithm>
#include <cmath>

namespace {

// A run, export or print started while another is going on is ignored.
bool& Busy() {
  // One flag for the whole program, not one per report, so a run in one report also blocks
  // printing or exporting in another.
  static bool busy = false;
  return busy;
}

}  // namespace

bool TfrReport::PrepareReport() {
  if (Busy()) return false;
  // Put back on every way out, exceptions included; otherwise one failed run would block all later
  // ones.
  TRestore<bool> busy(Busy(), true);
  TfrEngineState& s = frState();
  SetPrinterTo(PrinterName);
  s.EngineMode = 1;
  s.RunDateTime = Now();
  s.CurrentReport = this;
  s.RootReport = this;
  // Objects aligned to their neighbours take their places once.
  for (int p = 0; p < FPages->Count(); ++p) {
    TfrPage* page = FPages->Page(p);
    s.CurrentPage = page;
    for (const auto& v : page->Objects)
      if (v->BandAlign != 0 && !dynamic_cast<TfrBandView*>(v.get())) v->DrawOnCanvas(TfrGlobals::Instance()->WorkCanvas());
  }
  s.CurrentPage = nullptr;
  s.CurrentBand = nullptr;
  s.CurrentView = nullptr;
  SavedTwoPass = TwoPass != 0;
  // Everything the run changes in objects and pages is undone by reading the definition back.
  TMemoryStream definition;
  {
    // The copy is saved with SaveInNewFormat off, and the inner block gives the setting back its
    // value before the run starts.
    TRestore<bool> binary(SaveInNewFormat, false);
    SaveToStream(&definition);
  }
  // Called after the definition was saved, so changes the handler makes to objects last for this
  // run and are then undone.
  if (FOnBeginDoc) FOnBeginDoc();
  Terminated = false;
  s.AppendToPrevious = false;
  s.CalcOnlyPass = false;
  s.ErrorFlag = false;
  s.ErrorText.clear();
  FinalPass = true;
  s.PageIndex = 0;
  FPreparedPages->Clear();
  const bool shown = RunWithProgress(LocaleText(TwoPass ? 55204 : 55205), [this, &s] {
    // A failure of the run (a data set that cannot be found or opened) ends it with its
    // message, as an expression's failure does; nothing escapes into the progress window.
    try {
      BuildPasses();
    } catch (const Exception& e) {
      s.ErrorFlag = true;
      s.ErrorText = e.Message();
      Terminated = true;
      // The exception skipped the FinishRun calls at the end of DoBuildReport, so they are made
      // here.
      for (int p = 0; p < FPages->Count(); ++p) FPages->Page(p)->FinishRun();
    }
  });
  // A closed progress window and a stopped run both count as failure. Unlike an error or a
  // cancelled dialog, a stop does not clear the pages here, so those finished in a single pass
  // remain.
  bool result = shown && !Terminated;
  if (FOnEndDoc) FOnEndDoc();
  const bool failed = s.ErrorFlag;
  const String error = s.ErrorText;
  definition.SetPosition(0);
  // Reading the definition back restores the design objects, so pointers to pages or views taken
  // during the run must not be used after this.
  LoadFromStream(&definition);
  s.EngineMode = 1;
  s.CurrentReport = this;
  FinalPass = false;
  // A cancelled dialog gives false and no pages, but shows no message, since it was the user's
  // choice.
  if (s.DialogCancelled) result = false;
  if (failed) {
    MessageBox(0, error, LocaleText(55206), MB_OK | MB_ICONERROR);
    FPreparedPages->Clear();
    result = false;
  } else if (s.DialogCancelled) {
    FPreparedPages->Clear();
  }
  s.CalcOnlyPass = false;
  s.CurrentBand = nullptr;
  s.ErrorFlag = false;
  return result;
}

bool TfrReport::RunWithProgress(const String& Prefix, const std::function<void()>& Work) {
  FProgressPrefix = Prefix;
  // With a handler, or with progress switched off, no window opens. The result is then true even
  // for a stopped run, so callers must look at Terminated themselves.
  if (FOnProgress || !FShowProgress) {
    Work();
    return true;
  }
  TfrProgressForm form(nullptr);
  form.InitForm();
  form.SetCaption(LocaleText(55203) + (FTitle.empty() ? String() : " - " + FTitle));
  form.Label1->SetCaption(Prefix);
  // The work runs inside the modal window, started by its own event. Setting the modal result at
  // the end is what closes the window and lets RunModal return.
  form.OnStart = TNotifyEvent::Lambda([this, &form, &Work](TObject*) {
    Work();
    form.SetModalResult(Terminated ? mrCancel : mrOk);
  });
  // Progress finds the window through this pointer. Declared after the form, it is put back before
  // the form is destroyed and so does not outlive it.
  TRestore<TfrProgressForm*> current(FProgressForm, &form);
  return form.RunModal(this) != mrCancel;
}

// Both passes of a two-pass run, or the one pass.
void TfrReport::BuildPasses() {
  TfrEngineState& s = frState();
  if (!TwoPass) {
    // A single pass cannot know how many pages there will be, so the total stays 0.
    s.PageTotal = 0;
    DoBuildReport();
    return;
  }
  // The first pass is run to count pages, so that the second can print a total.
  s.CalcOnlyPass = true;
  FinalPass = false;
  DoBuildReport();
  s.PageTotal = FPreparedPages->Count();
  // Stopped while counting: what was built is not the final result and is thrown away.
  if (Terminated) {
    FPreparedPages->Clear();
    return;
  }
  FProgressPrefix = LocaleText(55205);
  s.CalcOnlyPass = false;
  FinalPass = true;
  s.PageIndex = 0;
  s.AppendToPrevious = false;
  // The pages of the first pass have served their purpose once counted. Left in place, they would
  // come before those of the second.
  FPreparedPages->Clear();
  DoBuildReport();
}

void TfrReport::DoBuildReport() {
  TfrEngineState& s = frState();
  RebuildAllowed = true;
  s.EngineMode = 1;
  s.CurrentReport = this;
  // Values kept from an earlier pass must not be taken for this one's.
  FDictionary->ClearCache();
  const bool multiple = FDataset && FReportType == TfrReportType::rtMultiple;
  if (multiple) {
    FDataset->BeginRun();
    FDataset->GoFirst();
  }
  // The second pass keeps the notification list, the sub-page marks and the dialog outcome of the
  // first, so only the first or sole pass resets them.
  const bool finalOfTwo = TwoPass && FinalPass;
  if (!finalOfTwo) {
    TfrGlobals::Instance()->NotificationList.clear();
    for (int p = 0; p < FPages->Count(); ++p) FPages->Page(p)->IsSubPage = false;
    s.DialogCancelled = false;
  }
  // Dialog pages first, until one is cancelled.
  for (int p = 0; p < FPages->Count() && !s.DialogCancelled; ++p)
    if (FPages->Page(p)->Type == 1) {
      s.CurrentPage = FPages->Page(p);
      FPages->Page(p)->PrepareRun();
    }
  if (!s.DialogCancelled) {
    // Every report page is prepared before PrepareObjects is called on the first of them.
    for (int p = 0; p < FPages->Count(); ++p)
      if (FPages->Page(p)->Type == 0) {
        s.CurrentPage = FPages->Page(p);
        FPages->Page(p)->PrepareRun();
      }
    for (int p = 0; p < FPages->Count() && !Terminated; ++p) {
      s.CurrentPage = FPages->Page(p);
      FPages->Page(p)->PrepareObjects();
    }
  }
  // One round for each record of a multiple report, otherwise a single round. The end is tested
  // after the round, so an empty data set still gets one.
  while (!Terminated && !s.DialogCancelled) {
    Progress(s.PageIndex + 1);
    for (int p = 0; p < FPages->Count(); ++p) {
      TfrPage* page = FPages->Page(p);
      CurrentPage = p + 1;
      s.CurrentPage = page;
      if (!page->Visible) {
        // A hidden page prints nothing, but its script still runs.
        if (page->PageScript->Count() > 0) TfrGlobals::Instance()->Interpretator->RunSource(page->PageScript.get());
      } else if (page->Type == 0 && !page->IsSubPage) {
        // A sub-page is passed over here.
        page->FormPage();
        s.AppendToPrevious = false;
        if (p + 1 < FPages->Count() && FPages->Page(p + 1)->PrintToPrevPage) {
          // The next page is to continue on the sheet just filled, so the index steps back by one
          // and the flag tells FormPage not to start a new sheet. The flag is cleared after each
          // page, so it reaches only the direct successor.
          --s.PageIndex;
          s.AppendToPrevious = true;
        } else {
          s.PageIndex = FPreparedPages->Count();
          Progress(s.PageIndex);
        }
      }
      if (Terminated) break;
    }
    Progress(s.PageIndex);
    if (!multiple) break;
    FDataset->GoNext();
    if (FDataset->AtEnd()) break;
  }
  // Reached after a stop as well, so each page is finished whether or not the run was completed.
  for (int p = 0; p < FPages->Count(); ++p) FPages->Page(p)->FinishRun();
  if (multiple) FDataset->EndRun();
}

void TfrReport::Progress(int n) {
  // A handler replaces the window's text altogether.
  if (FOnProgress) {
    FOnProgress(n);
    return;
  }
  if (!FProgressForm) return;
  String line = FProgressPrefix + " " + IntToStr(n);
  if (frState().CalcOnlyPass || CurrentFilter) line += " " + LocaleText(55199) + " " + IntToStr(frState().PageTotal);
  FProgressForm->Label1->SetCaption(line);
  // The work holds the main thread, so without this the window would neither repaint nor take
  // clicks.
  Application->ProcessMessages();
}

void TfrReport::ExportTo(TfrExportFilter* Filter, const String& FName) {
  if (Busy() || !Filter) return;
  TRestore<bool> busy(Busy(), true);
  TfrEngineState& s = frState();
  s.EngineMode = 1;
  // The views reach the filter through this field while ExportData goes over them, and it is put
  // back when the export ends or fails.
  TRestore<TfrExportFilter*> current(CurrentFilter, Filter);
  TRestore<TfrReport*> running(s.CurrentReport, this), root(s.RootReport, this);
  Filter->FileName = FName;
  // The filter writes (and may move about) in memory; the file, refused before any work when
  // it cannot be written, takes the whole at the end.
  TBufferedFileStream out(FName);
  TMemoryStream file;
  Filter->Stream = &file;
  // The filter outlives this call but the stream does not. Declared after the stream, this clears
  // the pointer before the stream is destroyed, on an exception too.
  TScopeExit detach([Filter] { Filter->Stream = nullptr; });
  s.PageTotal = FPreparedPages->Count();
  Terminated = false;
  Filter->OnBeginDoc();
  RunWithProgress(LocaleText(55205), [&] {
    // Stopping ends the loop only: the filter still closes its document, and the file receives the
    // pages done so far.
    for (int i = 0; i < FPreparedPages->Count() && !Terminated; ++i) {
      Filter->OnBeginPage();
      FPreparedPages->ExportData(i);
      Progress(i + 1);
      Filter->OnEndPage();
    }
  });
  Filter->OnEndDoc();
  file.SaveToStream(&out);
  // An exception at any earlier step leaves this call out.
  out.Commit();
}

void TfrReport::LoadPreparedReport(const String& FName) {
  ResetInfo();
  TMemoryStream f;
  frstream::ReadWholeFile(FName, f);
  FPreparedPages->LoadFromStream(&f);
  // Pages read from a file were not built from the loaded definition, so they are not to be
  // rebuilt from it. DoBuildReport sets the flag again.
  RebuildAllowed = false;
}

// The caller owns the returned pages and must pass a real object, since other methods use
// FPreparedPages without a null test. The assert guards this in debug builds alone.
std::unique_ptr<TfrEMFPages> TfrReport::ExchangePreparedPages(std::unique_ptr<TfrEMFPages> Pages) {
  assert(Pages);
  std::swap(FPreparedPages, Pages);
  return Pages;
}

void TfrReport::SavePreparedReport(const String& FName) {
  // Written in memory first, so a failure while storing the pages comes before the file is
  // touched.
  TMemoryStream f;
  FPreparedPages->SaveToStream(&f);
  f.SaveToFile(FName);
}

// ================================================================ printing

namespace {

// "1,3,5-" of 6 pages: 1, 3, 5, 6. Blanks are ignored; a trailing "-" runs to the last page.
std::vector<int> ParsePageList(String List, int PageCount) {
  std::erase(List, ' ');
  std::vector<int> pages;
  // An empty result means no restriction, and DoPrintReport then takes every page.
  if (List.empty()) return pages;
  if (List.back() == '-') List += IntToStr(PageCount);
  for (const String& item : SplitList(List, ',')) {
    const std::size_t dash = item.find('-');
    if (dash == String::npos) {
      int n;
      // An item that is not a number is left out without an error.
      if (TryStrToInt(item, n)) pages.push_back(n);
      continue;
    }
    int a, b;
    // The end is cut to the page count, so "4-999" of 6 pages gives 4, 5, 6 without a long loop.
    // "5-2" gives nothing, and "-3" is ignored because it has no start.
    if (TryStrToInt(item.substr(0, dash), a) && TryStrToInt(item.substr(dash + 1), b))
      for (int n = a; n <= b && n <= PageCount; ++n) pages.push_back(n);
  }
  return pages;
}

}  // namespace

void TfrReport::PrintPreparedReport(const String& PageList, int ACopies, int APrintPages, bool ACollate) {
  if (Busy()) return;
  TRestore<bool> busy(Busy(), true);
  TfrEngineState& s = frState();
  TRestore<TfrReport*> running(s.CurrentReport, this), root(s.RootReport, this);
  Terminated = false;
  this->PageList = PageList;
  Copies = ACopies;
  PrintPages = APrintPages;
  Collate = ACollate;
  // While printing, hovering over the preview's objects means nothing.
  TRestore<TMouseOverObjectEvent> noHover(FOnMouseOverObject, TMouseOverObjectEvent());
  RunWithProgress(LocaleText(55208), [&] { DoPrintReport(PageList, ACopies, APrintPages, ACollate); });
}

void TfrReport::DoPrintReport(const String& APageList, int ACopies, int APrintPages, bool ACollate) {
  TfrEMFPages* pages = FPreparedPages.get();
  if (pages->Count() == 0) return;
  TPrinter* prn = Printer();
  TfrPrinter* gp = GlobalPrinter();
  if (gp->SystemPrinter() != prn) gp->SetSystemPrinter(prn);
  const std::vector<int> list = ParsePageList(APageList, pages->Count());
  const int copies = std::max(1, ACopies);
  TfrPageInfo& first = pages->PageInfo(0);
  // The paper must be set before the document begins, as the job opens with it.
  gp->SetPaper(first.PaperSize, first.PaperWidth, first.PaperHeight, first.PaperSource, first.PaperOrientation, true);
  gp->GetPageInfo(first.PageInfo);
  prn->SetTitle(FTitle.empty() ? LocaleText(55209) : FTitle);
  if (FOnPrintReport) FOnPrintReport();
  // Collated copies are made by repeating the whole run below, so the printer is told 1. For three
  // pages in two copies that gives 1, 2, 3, 1, 2, 3; uncollated, the printer itself repeats the
  // pages.
  prn->SetCopies(ACollate ? 1 : copies);
  prn->BeginDoc();
  bool firstPrinted = true;
  auto printPage = [&](int i) {
    TfrPageInfo& p = pages->PageInfo(i);
    // BeginDoc has already opened a sheet, so NewPage for the first page would leave a blank one.
    if (!firstPrinted) {
      if (gp->SameSettings(p.PaperSize, p.PaperWidth, p.PaperHeight, p.PaperSource, p.PaperOrientation)) {
        prn->NewPage();
      } else {
        // Another paper: a new document with it.
        prn->EndDoc();
        gp->SetPaper(p.PaperSize, p.PaperWidth, p.PaperHeight, p.PaperSource, p.PaperOrientation);
        prn->BeginDoc();
      }
    }
    firstPrinted = false;
    // Taken again for the printer in use, since Draw divides the rectangle by this geometry.
    gp->GetPageInfo(p.PageInfo);
    const TPrnPageInfo& info = p.PageInfo;
    TRect r;
    if (p.MarginsFlag) {
      // The rectangle covers the whole sheet, measured from the corner of the printable area. With
      // an offset of 20 and a physical width of 1000 it runs from -20 to 980.
      r = {-info.PhysOffsetX, -info.PhysOffsetY, info.PhysWidth - info.PhysOffsetX, info.PhysHeight - info.PhysOffsetY};
    } else {
      // Margins are converted to printer dots. With PrnWidth 4800 and PrintableWidth 800 the
      // factor is 6, so a margin of 50 becomes 300 dots.
      const double kx = info.PrintableWidth ? double(info.PrnWidth) / info.PrintableWidth : 1;
      const double ky = info.PrintableHeight ? double(info.PrnHeight) / info.PrintableHeight : 1;
      r = {static_cast<int>(std::lround(p.Margins.Left * kx)), static_cast<int>(std::lround(p.Margins.Top * ky)),
           info.PrnWidth - static_cast<int>(std::lround(p.Margins.Right * kx)),
           info.PrnHeight - static_cast<int>(std::lround(p.Margins.Bottom * ky))};
    }
    p.PageVisible = true;
    pages->Draw(i, prn->Canvas(), r);
    // The second Draw, with the page hidden again, only frees its objects. The empty rectangle is
    // not used.
    p.PageVisible = false;
    pages->Draw(i, prn->Canvas(), {});
    Progress(i + 1);
  };
  const int rounds = ACollate ? copies : 1;
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i < pages->Count(); ++i) {
      const int number = i + 1;
      // The list only selects: pages print in document order and once per round, so "3,1,1" prints
      // 1 and then 3.
      if (!list.empty() && std::find(list.begin(), list.end(), number) == list.end()) continue;
      // A value of 1 prints odd page numbers, 2 even ones, any other both. Numbers count from 1.
      if ((APrintPages == 1 && number % 2 == 0) || (APrintPages == 2 && number % 2 == 1)) continue;
      printPage(i);
      // Checked after each page, once Progress has had the chance to take in a click. Abort ends
      // the job in place of EndDoc.
      if (Terminated) {
        prn->Abort();
        return;
      }
    }
  prn->EndDoc();
}

// ================================================================ printers

bool TfrReport::ChangePrinter(int OldIndex, int NewIndex) {
  TfrPrinter* prn = GlobalPrinter();
  // Used for the change and for undoing it, so both treat the printer, its name and the pages
  // alike.
  auto select = [this, prn](int index) {
    prn->SetPrinterNumber(index);
    PrinterName = index < prn->PrinterNames->Count() ? prn->PrinterNames->Strings(index) : String();
    prn->PaperSize = -1;
    for (int p = 0; p < FPages->Count(); ++p) {
      TfrPage* page = FPages->Page(p);
      // Each page applies its own paper again, now against the newly selected printer.
      page->ChangePaper(page->Size, page->Width, page->Height, page->PaperBin, page->Orientation);
    }
  };
  try {
    select(NewIndex);
    return true;
  } catch (const Exception&) {
    MessageBox(0, LocaleText(55210), LocaleText(55206), MB_OK | MB_ICONERROR);
    // Pages may have been changed before the failure, so the old printer is selected in full
    // again. An exception in this second attempt goes to the caller.
    select(OldIndex);
    return false;
  }
}
