// Report files that attacked the readers, the run and the drawing, kept as files under
// hostile/: each one is refused as a damaged file (its name starts with "damaged-"), loads and
// its run stops with the error shown (a definition whose name starts with "fails-"), or it
// loads, runs and draws its first page to the end (its name starts with "runs-"; the page
// shows something unless its name says "off-the-page", and shows the same when drawn again).
//   .frf  a report definition, loaded as the program loads one;
//   .frp  prepared pages, opened as the preview opens them.
#include "StreamOfFile.h"
#include "FrTestSupport.h"

#include "report_legacy/FR_ClassPrepared.h"

#include "core/Coord.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Graphics.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using frtest::TEngineTest;
namespace fs = std::filesystem;

struct THostileFile {
  fs::path File;
  bool Damaged, Fails;
};

std::vector<THostileFile> HostileFiles(const char* Extension) {
  std::vector<THostileFile> cases;
  const fs::path folder = KELM_FR_HOSTILE_DIR;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != Extension) continue;
    const String name = e.path().filename().string();
    cases.push_back({e.path(), name.rfind("damaged-", 0) == 0, name.rfind("fails-", 0) == 0});
    EXPECT_TRUE(cases.back().Damaged || cases.back().Fails || name.rfind("runs-", 0) == 0) << name;
    EXPECT_LT(fs::file_size(e.path()), 64u * 1024) << name;
  }
  std::sort(cases.begin(), cases.end(), [](const THostileFile& a, const THostileFile& b) { return a.File < b.File; });
  return cases;
}

// Draws the first prepared page on a bitmap as the preview does; the ink it left.
int DrawFirstPreparedPage(TfrReport& Report) {
  TfrEMFPages* pages = Report.PreparedPages();
  if (pages->Count() == 0) return 0;
  TfrPageInfo& p = pages->PageInfo(0);
  p.PageVisible = true;
  TBitmap b;
  b.SetSize(400, 560);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect({0, 0, 400, 560});
  pages->Draw(0, b.Canvas(), {0, 0, 400, 560});
  int ink = 0;
  for (int y = 0; y < 560; y += 2)
    for (int x = 0; x < 400; x += 2) ink += b.Canvas()->Pixels(x, y) != clWhite;
  return ink;
}

class FrHostileFiles : public TEngineTest {};

TEST_F(FrHostileFiles, ReportDefinitionsAreRefusedOrRunToTheEnd) {
  const std::vector<THostileFile> cases = HostileFiles(".frf");
  ASSERT_FALSE(cases.empty());
  for (const THostileFile& c : cases) {
    SCOPED_TRACE(c.File.filename().string());
    Boxes.clear();
    TfrReport r(nullptr);
    r.SetShowProgress(false);
    auto s = StreamOfFile(c.File);
    r.LoadFromStream(s.get());
    if (c.Damaged) {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, "不支持的FRF格式");
      ASSERT_EQ(r.Pages()->Count(), 1);
      EXPECT_EQ(r.Pages()->Page(0)->ObjectCount(), 0);
      continue;
    }
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
    const bool ran = r.PrepareReport();
    if (c.Fails) {
      // The run stops with its error shown, naming the expression.
      EXPECT_FALSE(ran);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_NE(Boxes[0].Text.find("Memo1"), String::npos) << Boxes[0].Text;
      continue;
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text;
    EXPECT_GE(r.PreparedPages()->Count(), 1);
    DrawFirstPreparedPage(r);
  }
}

TEST_F(FrHostileFiles, PreparedReportsAreRefusedOrDrawn) {
  const std::vector<THostileFile> cases = HostileFiles(".frp");
  ASSERT_FALSE(cases.empty());
  for (const THostileFile& c : cases) {
    SCOPED_TRACE(c.File.filename().string());
    TfrReport r(nullptr);
    auto s = StreamOfFile(c.File);
    if (c.Damaged) {
      EXPECT_THROW(r.PreparedPages()->LoadFromStream(s.get()), EReadError);
      EXPECT_EQ(r.PreparedPages()->Count(), 0);
      continue;
    }
    r.PreparedPages()->LoadFromStream(s.get());
    ASSERT_GE(r.PreparedPages()->Count(), 1);
    const int ink = DrawFirstPreparedPage(r);
    if (c.File.filename().string().find("off-the-page") == std::string::npos) { EXPECT_GT(ink, 0); }
    // A preview paints a page again and again: each paint shows the same page.
    EXPECT_EQ(DrawFirstPreparedPage(r), ink);
  }
}

// Prepared pages whose margins lie at the ends of the 32-bit range (left and right the
// largest, top and bottom the smallest): the object search under the pointer scales the page
// into the paper less its margins, which once overflowed. Margins wider than any paper leave
// no room on it, so nothing is found anywhere, however large the objects are.
TEST_F(FrHostileFiles, MarginsWiderThanAnyPaperLeaveNothingUnderThePointer) {
  TfrReport r(nullptr);
  auto s = StreamOfFile(fs::path(KELM_FR_HOSTILE_DIR) / "runs-margins-wider-than-any-paper.frp");
  r.PreparedPages()->LoadFromStream(s.get());
  ASSERT_EQ(r.PreparedPages()->Count(), 1);
  const TfrPageInfo& p = r.PreparedPages()->PageInfo(0);
  EXPECT_FALSE(p.MarginsFlag);
  EXPECT_EQ(p.Margins.Left, MaxCoord);  // held in the drawing range as read
  EXPECT_EQ(p.Margins.Top, -MaxCoord);
  // The objects the pointer finds, as the preview's hover hears of them.
  int found = 0;
  r.SetOnMouseOverObject(TMouseOverObjectEvent::Lambda([&found](TfrView*, int&) { ++found; }));
  String link;
  int cursor = 0;
  for (const TPoint point : {TPoint{0, 0}, TPoint{100, 100}, TPoint{p.PageInfo.PrnWidth / 2, p.PageInfo.PrnHeight / 2},
                             TPoint{-1000, -1000}})
    EXPECT_FALSE(r.PreparedPages()->ObjectAtPoint(0, point, link, cursor, false)) << point.X << ", " << point.Y;
  EXPECT_EQ(found, 0);
  // The same page with its margins switched off finds its objects where they lie.
  TfrPageInfo& page = r.PreparedPages()->PageInfo(0);
  page.MarginsFlag = true;
  ASSERT_TRUE(page.PageObject);
  ASSERT_FALSE(page.PageObject->Objects.empty());
  const TfrView* last = page.PageObject->Objects.back().get();
  found = 0;
  EXPECT_TRUE(r.PreparedPages()->ObjectAtPoint(0, {last->Left + 1, last->Top + 1}, link, cursor, false));
  EXPECT_EQ(found, 1);
}

}  // namespace
