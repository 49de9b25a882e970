// The preview's commands on the prepared report: print, save, open, export, find, page
// settings, page editing, adding, deleting and clearing pages, cancelling a preparation.
#include "report/output/frxPreview.h"

#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"
#include "report/model/frxBands.h"
#include "report/model/frxDMPClass.h"
#include "report/store/frxExportFilter.h"
#include "report/model/frxPages.h"
#include "report/output/frxPreviewDialogs.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/model/frxView.h"

#include <memory>

namespace {

String PreparedFilesFilter() { return ReportResources()->TextOf("clFP3files") + " (*.fp3)|*.fp3"; }

// The view unlocks when the command ends, however it ends.
class TViewUnlock {
public:
  // Taking the guard does not lock: commands that change pages call LockView themselves and
  // declare the guard straight after, so an exception thrown by the store still unlocks.
  explicit TViewUnlock(TfrxPreview* Preview) : FPreview(Preview) {}
  ~TViewUnlock() { FPreview->UnlockView(); }
  // A copy would unlock the view a second time, possibly before the command is done.
  TViewUnlock(const TViewUnlock&) = delete;
  TViewUnlock& operator=(const TViewUnlock&) = delete;

private:
  TfrxPreview* FPreview;
};

// A copy of a prepared page whose objects stand directly on it at their printed places: data
// bindings dropped, bands gone.
void FlattenPage(TfrxReportPage* Page) {
  // The list is taken once, before any object moves, because changing parents alters the child
  // lists it is gathered from.
  std::vector<TfrxComponent*> all = Page->AllObjects();
  for (TfrxComponent* object : all) {
    if (auto* view = dynamic_cast<TfrxView*>(object)) {
      view->SetDataField("");
      view->SetDataSet(nullptr);
    }
    if (object->Parent() == Page) continue;
    // Places are measured through the old parents, so they are read before the move. An object at
    // top 5 in a band at top 200 lands at 205 on the page. A container moved earlier keeps its
    // absolute place, so its children still measure right.
    Extended left = object->AbsLeft(), top = object->AbsTop();
    object->SetLeft(left);
    object->SetTop(top);
    // Done before the parent changes, so the object keeps its own font instead of following the
    // page's.
    object->SetParentFont(false);
    object->SetParent(Page);
    // These two alignments refer to the parent's area. Kept on the page, they would pull the
    // object to the page's bottom or stretch it over the page.
    if (auto* view = dynamic_cast<TfrxView*>(object))
      if (view->Align() == baBottom || view->Align() == baClient) view->SetAlign(baNone);
  }
  // Bands go last, when their contents have moved out. Nested bands were moved to the page too, so
  // deleting one cannot free another that is still in the list.
  for (TfrxComponent* object : all)
    if (dynamic_cast<TfrxBand*>(object)) delete object;
}

}  // namespace

void TfrxPreview::Print() {
  if (FPreparing || !Pages() || !Report()) return;
  // A report that is already printing is left to finish: no second job from inside its loop.
  if (Report()->Busy()) return;
  // Declared before the unlock guard, so the view unlocks first and only then does the report stop
  // being busy.
  TRestore<bool> busy(Report()->BusyFlag(), true);
  Pages()->SetCurPreviewPage(FPageNo);
  TViewUnlock unlock(this);
  Pages()->Print();
}

void TfrxPreview::SaveWithDialog() {
  if (FPreparing || !Pages()) return;
  auto dialog = std::make_unique<TSaveDialog>(Application);
  dialog->SetFilter(PreparedFilesFilter());
  if (!dialog->Execute()) return;
  // Whatever extension was typed is replaced: "sales.v2" becomes "sales.fp3".
  String name = ChangeFileExt(dialog->FileName(), ".fp3");
  // The dialog is destroyed first so that the area it covered is redrawn before the save occupies
  // the thread.
  dialog.reset();
  FWorkspace->Repaint();
  SaveToFile(name);
}

void TfrxPreview::SaveToFile(const String& FileName) {
  if (FPreparing || !Pages()) return;
  LockView();
  TViewUnlock unlock(this);
  ShowMessagePanel(ReportResources()->TextOf("clSaving"));
  Pages()->SaveToFile(FileName);
}

void TfrxPreview::LoadWithDialog() {
  if (FPreparing || !Pages()) return;
  auto dialog = std::make_unique<TOpenDialog>(nullptr);
  dialog->SetFilter(PreparedFilesFilter());
  dialog->SetOptions(dialog->Options() + ofHideReadOnly);
  if (!dialog->Execute()) return;
  String name = dialog->FileName();
  dialog.reset();
  FWorkspace->Repaint();
  LoadFromFile(name);
}

void TfrxPreview::LoadFromFile(const String& FileName) {
  if (FPreparing || !Pages()) return;
  LockView();
  // Runs on failure as well, so the outline and layout match whatever the store then holds. The
  // page list is rebuilt before the unlock, and SetPageNo comes last because the unlock alone does
  // not scroll.
  TScopeExit finish([&] {
    FillOutline();
    RebuildPageList();
    UnlockView();
    SetPageNo(1);
  });
  ShowMessagePanel(ReportResources()->TextOf("clLoading"));
  Pages()->LoadFromFile(FileName, false);
  // Reached only when loading did not throw. PageSetup reads the flag to choose between preparing
  // again and changing the stored pages.
  FPagesFromFile = true;
  if (Report()) SetOutlineVisible(Report()->PreviewOptions()->OutlineVisible());
}

void TfrxPreview::Export(TfrxCustomExportFilter* Filter) {
  if (FPreparing || !Pages() || !Filter) return;
  Pages()->SetCurPreviewPage(FPageNo);
  TViewUnlock unlock(this);
  TfrxCustomExportFilter* filter = Filter;
  // A dot-matrix report asked for plain text export goes to the dot-matrix filter if there is one;
  // otherwise the given filter is used.
  if (Report() && Report()->DotMatrixReport() && Filter->ClassName() == "TfrxTextExport")
    if (TfrxCustomExportFilter* dotMatrix = DotMatrixExportFilter()) filter = dotMatrix;
  Pages()->Export(filter);
}

void TfrxPreview::Find() {
  TfrxSearchDialog dialog(Application);
  dialog.InitForm();
  if (dialog.ShowModal() == mrOk) {
    TfrxPreviewSearch& search = PreviewSearch();
    search.SearchText = dialog.TextE->Text();
    search.SearchCaseSensitive = dialog.CaseCB->Checked();
    // Search pages count from 0: on page 3 the search starts at index 2. An empty preview has page
    // number 0, which the lower bound keeps from becoming -1.
    FWorkspace->SetSearchPage(dialog.TopCB->Checked() ? 0 : std::max(0, FPageNo - 1));
    search.LastFoundRecord = -1;
    FWorkspace->FindText();
  }
  FCanFindNext = true;
}

void TfrxPreview::FindNext() {
  // The search page and the last hit stay in the shared state and the workspace, so FindText
  // simply continues from them.
  if (FCanFindNext) FWorkspace->FindText();
}

namespace {

// The paper of Source on Target: orientation and paper through their setters, margins as
// they are.
void TakePaper(TfrxReportPage* Target, TfrxReportPage* Source) {
  // Orientation goes before the sides, so anything its setter does to width or height is
  // overwritten with the source's values.
  Target->SetOrientation(Source->Orientation());
  Target->SetPaperWidth(Source->PaperWidth());
  Target->SetPaperHeight(Source->PaperHeight());
  Target->SetPaperSize(Source->PaperSize());
  Target->SetLeftMargin(Source->LeftMargin());
  Target->SetRightMargin(Source->RightMargin());
  Target->SetTopMargin(Source->TopMargin());
  Target->SetBottomMargin(Source->BottomMargin());
}

}  // namespace

void TfrxPreview::PageSetup() {
  if (FPreparing || !Pages() || !Report() || PageCount() == 0) return;
  TfrxReportPage* page = Pages()->GetPage(FPageNo - 1);
  if (!page) return;
  TfrxPageSettingsForm form(Application);
  form.InitForm();
  form.EditedPage = page;
  form.OwnerReport = Report();
  // The form writes into the page itself as it hides after OK; after Cancel the page is unchanged
  // and nothing needs undoing.
  if (form.ShowModal() != mrOk) return;
  // Pages that came from the report take the paper through its template: each report page gets it
  // and the whole report is prepared anew, which replaces the stored pages.
  if (form.ApplyToAllPages() && !FPagesFromFile) {
    for (int i = 0; i < Report()->CountPages(); ++i)
      if (auto* target = dynamic_cast<TfrxReportPage*>(Report()->PageAt(i))) TakePaper(target, page);
    Report()->Prepare(true);
    return;
  }
  LockView();
  TViewUnlock unlock(this);
  // Storing a page empties the store's page cache: the edited settings are kept apart first.
  TfrxReportPage settings(nullptr);
  TakePaper(&settings, page);
  Pages()->ModifyPage(FPageNo - 1, page);
  if (form.ApplyToAllPages()) {
    // Pages opened from a file have no template to prepare again from: preparing would lose
    // them. They change where they are, each as the current page does.
    for (int i = 0; i < Pages()->Count(); ++i) {
      if (i == FPageNo - 1) continue;
      // Fetched anew on each turn, since the ModifyPage of the turn before emptied the cache and a
      // pointer kept from then would dangle.
      TfrxReportPage* target = Pages()->GetPage(i);
      TakePaper(target, &settings);
      Pages()->ModifyPage(i, target);
    }
  }
  RebuildPageList();
}

void TfrxPreview::EditPage() {
  if (FPreparing || !Pages() || PageCount() == 0) return;
  TfrxReportPage* source = Pages()->GetPage(FPageNo - 1);
  if (!source) return;
  auto report = std::make_unique<TfrxReport>(nullptr);
  // The copy keeps the page's kind, so a dot-matrix page is edited and stored as one.
  TfrxReportPage* page = dynamic_cast<TfrxDMPPage*>(source) ? new TfrxDMPPage(nullptr) : new TfrxReportPage(nullptr);
  page->AssignAll(source);
  FlattenPage(page);
  page->SetParent(report.get());
  // The designer works on a copy in a temporary report. The stored page is replaced only when this
  // returns true, and the new page is taken from the report, not from the pointer made above.
  if (report->RunDesignerModified()) {
    LockView();
    TViewUnlock unlock(this);
    Pages()->ModifyPage(FPageNo - 1, dynamic_cast<TfrxReportPage*>(report->PageAt(0)));
    RebuildPageList();
  }
}

void TfrxPreview::EditTemplate() {
  if (!Pages()) return;
  auto report = std::make_unique<TfrxReport>(nullptr);
  std::vector<TfrxComponent*> pages;
  for (int i = 0; i < Pages()->SourcePageCount(); ++i) pages.push_back(Pages()->SourcePage(i));
  // The source pages stay the store's: the report only lists them while the designer is open.
  report->ListObjects(pages);
  // Declared after the report, so it runs before the report is destroyed, which must not take the
  // store's pages with it.
  TScopeExit unlist([&] { report->UnlistObjects(); });
  report->RunDesigner();
}

void TfrxPreview::AddPage() {
  if (FPreparing || !Pages() || PageCount() == 0) return;
  Pages()->AddEmptyPage(FPageNo - 1);
  RebuildPageList();
  ApplyZoomMode();
  // The number is the same, but the layout under it has changed, so it is applied again after the
  // rebuild and the zoom.
  SetPageNo(FPageNo);
}

void TfrxPreview::DeletePage() {
  if (FPreparing || !Pages() || PageCount() == 0) return;
  Pages()->DeletePage(FPageNo - 1);
  // PageCount is already the lower count here. Deleting page 5 of 5 leaves 4 and moves to page 4.
  // With page 2 of 2 the next line does it, giving 1, and deleting the only page gives 0.
  if (FPageNo >= PageCount() && PageCount() > 1) FPageNo = FPageNo - 1;
  if (FPageNo > PageCount()) FPageNo = PageCount();
  RebuildPageList();
  NotifyPageChanged();
  ApplyZoomMode();
}

void TfrxPreview::Clear() {
  if (FPreparing) return;
  LockView();
  {
    // The inner block makes the unlock happen before SetPageNo(0) below; at the end of the method
    // it would put the number back to 1.
    TViewUnlock unlock(this);
    if (Pages()) Pages()->Clear();
    FPagesFromFile = false;
    RebuildPageList();
  }
  FillOutline();
  SetPageNo(0);
  FWorkspace->ChangeHorzRange(0);
  FWorkspace->ChangeVertRange(0);
}

void TfrxPreview::CancelPrepare() {
  if (Report()) Report()->CancelRun();
}

void TfrxPreview::CancelIfPreparing() {
  if (FPreparing) CancelPrepare();
}

void TfrxPreview::ShowMessagePanel(const String& Text) {
  // Centred across, with a third of the free height above: in a 1000 by 675 preview the panel
  // stands at 370, 200.
  FMessagePanel->SetBounds((Width() - 260) / 2, (Height() - 75) / 3, 260, 75);
  FMessageLabel->SetCaption(Text);
  FMessagePanel->Show();
  FMessagePanel->BringToFront();
  // Painted at once, because the store call that follows keeps the message loop from doing it.
  FMessagePanel->Repaint();
}

void TfrxPreview::HideMessagePanel() { FMessagePanel->Hide(); }
