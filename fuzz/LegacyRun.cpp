/*
 * Runs a legacy report within limits and paints one prepared page onto a bitmap. RunAndDrawLegacy
 * puts the script guard into the shared globals, drops pages of type 1 and hooks the page and band
 * limits to the report's events, all before preparing it. If preparation succeeds, page 0 goes to
 * DrawLegacyPage, which draws nothing when there is no such page.
 */
#include "LegacyRun.h"
#include "FuzzSupport.h"

#include "report_legacy/FR_ClassPrepared.h"

#include "core/StringList.h"
#include "gui/Graphics.h"

#include <algorithm>

namespace fuzz {

namespace {

class TStraightInterpretator : public TInterpretator {
public:
  void RunScript(TStrings* Compiled) override {
    for (int i = 0; i < Compiled->Count(); ++i) {
      const String& line = Compiled->Strings(i);
      if (line.size() >= 3 && (line[0] == frline::IfFalseJump || line[0] == frline::Jump)) {
        // Low byte first: bytes 44 and 1 give 44 + 256 = 300. The casts keep bytes above 127 from
        // turning negative where char is signed.
        const int target = static_cast<unsigned char>(line[1]) | static_cast<unsigned char>(line[2]) << 8;
        // A jump to its own line counts as backward too; the whole script is then skipped without
        // an error.
        if (target <= i) return;
      }
    }
    TInterpretator::RunScript(Compiled);
  }
};

constexpr int kMaxPages = 30;
constexpr int kMaxBands = 20000;

}  // namespace

void PrepareLegacyEngine() {
  TfrGlobals* g = TfrGlobals::Instance();
  // Repeated calls keep the interpreter already installed.
  if (!dynamic_cast<TStraightInterpretator*>(g->Interpretator.get()))
    g->Interpretator = std::make_unique<TStraightInterpretator>();
}

void DrawLegacyPage(TfrReport& Report, int Index) {
  TfrEMFPages* pages = Report.PreparedPages();
  if (Index >= pages->Count()) return;
  TfrPageInfo& p = pages->PageInfo(Index);
  p.PageVisible = true;
  // Half the page width, held to 1..1000: 2100 gives 1000, 0 gives 1.
  const int w = std::max(1, std::min(p.PageInfo.PageWidth / 2, 1000));
  const int h = std::max(1, std::min(p.PageInfo.PageHeight / 2, 1400));
  auto bmp = PageBitmap(w + 20, h + 20);
  pages->Draw(Index, bmp->Canvas(), TRect{10, 10, 10 + w, 10 + h});
  p.PageVisible = false;
  pages->Draw(Index, bmp->Canvas(), TRect{});
  // The pointer over the page, as the preview asks what lies under it (scaled by the margins).
  String link;
  int cursor = 0;
  for (const TPoint point : {TPoint{0, 0}, TPoint{w / 2, h / 2}, TPoint{w, h}})
    pages->ObjectAtPoint(Index, point, link, cursor, false);
}

void RunAndDrawLegacy(TfrReport& Report) {
  PrepareLegacyEngine();
  TfrPages* pages = Report.Pages();
  // From the end, so that a deletion does not shift pages still to be checked.
  for (int i = pages->Count() - 1; i >= 0; --i)
    if (pages->Page(i)->Type == 1) pages->Delete(i);
  int bands = 0;
  Report.SetOnProgress(TProgressEvent::Lambda([&Report](int n) {
    if (n > kMaxPages) Report.Terminated = true;
  }));
  Report.SetOnBeginBand(TBeginBandEvent::Lambda([&Report, &bands](TfrBand*) {
    if (++bands > kMaxBands) Report.Terminated = true;
  }));
  if (!Report.PrepareReport()) return;
  DrawLegacyPage(Report, 0);
}

}  // namespace fuzz
