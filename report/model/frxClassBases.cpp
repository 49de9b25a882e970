/*
 * Holds the hooks through which the designer, engine and page store plug in, the little behaviour
 * their abstract bases share, and the library's start-up state. The bases keep a plain pointer to
 * their report and pass requests on to it. Class registration runs by itself during static
 * initialisation, whereas the cursors wait for a call to InstallReportCursors.
 */
#include "report/model/frxClassBases.h"

#include "core/ClassBuilder.h"
#include "gui/Screen.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/model/frxShapes.h"
#include "report/model/frxVariables.h"

// These three start as constant nulls, set before any dynamic initialiser runs, so a factory
// assigned by another unit at start-up is not overwritten here.
TfrxDesignerClass DesignerClass = nullptr;
TfrxEngineFactory EngineFactory = nullptr;
TfrxPreviewPagesFactory PreviewPagesFactory = nullptr;

// ---------------------------------------------------------------- designer

KELM_PUBLISH(TfrxCustomDesigner) {}

TfrxCustomDesigner::TfrxCustomDesigner(TComponent* AOwner, TfrxReport* AReport, bool AIsPreviewDesigner)
    : TForm(AOwner), FReport(AReport), FIsPreviewDesigner(AIsPreviewDesigner) {}

TfrxCustomDesigner::~TfrxCustomDesigner() = default;

void TfrxCustomDesigner::FlagModified(bool Value) {
  FModified = Value;
  // Goes one way: clearing the designer's flag leaves the report's own flag alone.
  if (Value && FReport) FReport->SetModified(true);
}

// ---------------------------------------------------------------- engine, pages, preview

KELM_PUBLISH(TfrxCustomEngine) { Published(b); }

TfrxCustomEngine::TfrxCustomEngine(TfrxReport* AReport) : FReport(AReport) {}
TfrxCustomEngine::~TfrxCustomEngine() = default;

// Read from the report's options on each call, so a change there shows at once. The report must
// not be null.
bool TfrxCustomEngine::DoublePass() const { return FReport->EngineOptions()->DoublePass(); }

// Merely raises the report's flag and returns.
void TfrxCustomEngine::StopReport() { FReport->SetTerminated(true); }

KELM_PUBLISH(TfrxCustomOutline) {}

KELM_PUBLISH(TfrxCustomPreviewPages) {}

TfrxCustomPreviewPages::TfrxCustomPreviewPages(TfrxReport* AReport) : FReport(AReport) {}
TfrxCustomPreviewPages::~TfrxCustomPreviewPages() = default;

KELM_PUBLISH(TfrxCustomPreview) {}

KELM_PUBLISH(TfrxCustomWizard) {}

TfrxCustomWizard::TfrxCustomWizard(TComponent* AOwner)
    : TComponent(AOwner),
      FDesigner(dynamic_cast<TfrxCustomDesigner*>(AOwner)),
      FReport(FDesigner ? FDesigner->Report() : nullptr) {}

// ---------------------------------------------------------------- library state

std::recursive_mutex& ReportLock() {
  // Created on first use. Being recursive, it lets a thread that holds it lock it again.
  static std::recursive_mutex lock;
  return lock;
}

void InstallReportCursors() {
  static bool installed = false;
  // A call made before the screen exists returns without setting the flag, so a later call can
  // still load the cursors.
  if (installed || !Screen) return;
  installed = true;
  Screen->SetCursors(frx::crHand, LoadCursorFromResource("frxHAND"));
  Screen->SetCursors(frx::crZoom, LoadCursorFromResource("frxZOOM"));
  Screen->SetCursors(frx::crFormat, LoadCursorFromResource("frxFORMAT"));
}

namespace {

// The report classes a definition may name. Each part of the library registers its own as it
// comes; the designer registers its palette objects.
const bool kReportClassesRegistered = [] {
  // Every kind of band, from the band-kind table.
  for (TClass band : BandKinds()) RegisterClass(band);
  // TfrxNullBand is named here because the band-kind table does not contain it.
  RegisterClasses({TfrxDialogPage::StaticClass(), TfrxFrame::StaticClass(), TfrxHighlight::StaticClass(),
                   TfrxLineView::StaticClass(), TfrxPictureView::StaticClass(), TfrxReport::StaticClass(),
                   TfrxReportPage::StaticClass(), TfrxShapeView::StaticClass(), TfrxSubreport::StaticClass(),
                   TfrxStyleItem::StaticClass(), TfrxNullBand::StaticClass(), TfrxCustomLineView::StaticClass(),
                   TfrxVariable::StaticClass(), TfrxUserDataSet::StaticClass(), TfrxCustomMemoView::StaticClass(),
                   TfrxMemoView::StaticClass(), TfrxSysMemoView::StaticClass()});
  // The value exists only so that initialising the constant runs the registration.
  return true;
}();

}  // namespace
