// Sub-reports: pages shown inside a band, either running from the band's position (several
// side by side, output going on below the longest) or captured into the band itself.
#include "report/engine/frxEngine.h"
#include "report/engine/frxEngine_p.h"
#include "report/common/frxKind.h"

#include "core/Scope.h"
#include "core/StringList.h"
#include "report/model/frxBands.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxUtils.h"
#include "report/model/frxView.h"

#include <memory>

// Expects CurY to be at the bottom edge of the band already. Sub-reports with PrintOnParent set
// are passed over here and taken by RunSubreportsOnParent.
void TfrxEngine::RunSubreports(TfrxBand* Band) {
  TfrxPreviewPages* store = Store();
  const int page = store->CurPage(), column = CurColumn();
  const Extended x = CurX(), y = CurY(), originX = FRun->ColumnOriginX;
  bool ran = false;
  int bestPage = page, bestColumn = column;
  Extended bestY = y;
  for (int i = 0; i < Band->ObjectCount(); ++i) {
    auto* sub = KindOf<TfrxSubreport>(Band->Objects(i));
    if (!sub || !sub->Visible() || sub->PrintOnParent() || !sub->Page()) continue;
    // The previous sub-report may have ended pages or columns further on, so each one starts again
    // from the saved position.
    store->SetCurPage(page);
    SetCurColumn(column);
    // StartNextColumn and FinishPage set CurX from this origin, so it moves with the sub-report to
    // keep its later columns under its own left edge.
    FRun->ColumnOriginX = originX + sub->Left();
    SetCurX(x + sub->Left());
    // With y at 300, a band 100 high and a sub-report at top 20, output starts at 220.
    SetCurY(y - Band->Height() + sub->Top());
    RunPage(sub->Page());
    int p = store->CurPage(), c = CurColumn();
    // The furthest position wins: a later page, then a later column, then a lower Y.
    if (!ran || p > bestPage || (p == bestPage && (c > bestColumn || (c == bestColumn && CurY() > bestY)))) {
      // An end on page 3 at Y 50 beats one on page 2 at Y 900. The first sub-report to run
      // replaces the starting values unconditionally.
      bestPage = p;
      bestColumn = c;
      bestY = CurY();
    }
    ran = true;
  }
  if (!ran) return;
  store->SetCurPage(bestPage);
  SetCurColumn(bestColumn);
  // The winning column may not be the starting one, so CurX is worked out again from the saved
  // origin plus that column's offset.
  Extended cx = originX;
  TStrings* positions = FRun->RunningPage->ColumnPositions();
  if (bestColumn > 1 && bestColumn - 1 < positions->Count())
    cx += StrToFloatAnySep((*positions)[bestColumn - 1]) * fr01cm;
  SetCurX(cx);
  SetCurY(bestY);
  FRun->ColumnOriginX = originX;
}

// Only the outermost call captures: if a capture band is already set, it returns without running
// anything.
void TfrxEngine::RunSubreportsOnParent(TfrxBand* Band) {
  std::unique_ptr<TfrxNullBand> owned;
  if (!FRun->CaptureBand) {
    Band->OwnObjectCount = Band->ObjectCount();
    owned = std::make_unique<TfrxNullBand>(nullptr);
    FRun->CaptureBand = owned.get();
  }
  // Declared after the owner, so the shared pointer is cleared before the capture band is
  // destroyed, also when an exception leaves the method.
  TScopeExit release([&] {
    if (owned) FRun->CaptureBand = nullptr;
  });
  if (!owned) return;

  {
    const Extended x = CurX(), y = CurY(), originX = FRun->ColumnOriginX;
    TScopeExit restore([&] {
      SetCurX(x);
      SetCurY(y);
      FRun->ColumnOriginX = originX;
    });
    for (int i = 0; i < Band->OwnObjectCount; ++i) {
      auto* sub = KindOf<TfrxSubreport>(Band->Objects(i));
      if (!sub || !sub->Visible() || !sub->PrintOnParent() || !sub->Page()) continue;
      FRun->ColumnOriginX = originX + sub->Left();
      SetCurX(x + sub->Left());
      // Y counts from the top of the band here, not of the page as in RunSubreports.
      SetCurY(sub->Top());
      RunPage(sub->Page());
    }
  }

  // Everything captured moves into the band at its place, and goes again after the output.
  std::vector<TfrxComponent*> views;
  // Gathered before any view is moved, so changing parents cannot disturb the list being walked.
  for (TfrxComponent* c : owned->AllObjects())
    if (KindOf<TfrxView>(c) && !KindOf<TfrxSubreport>(c)) views.push_back(c);
  for (TfrxComponent* v : views) {
    // Read before SetParent, since the absolute position depends on the parent.
    Extended left = v->AbsLeft(), top = v->AbsTop();
    v->SetParent(Band);
    v->SetLeft(left);
    v->SetTop(top);
    if (auto* s = KindOf<TfrxStretcheable>(v)) s->SetStretchMode(smDontStretch);
  }
}
