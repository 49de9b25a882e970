// Report files that attacked the readers and the drawing, kept under fixtures/hostile/: each
// one is refused as a damaged file (its name starts with "damaged-"), or it loads, runs and
// draws its first page to the end (its name starts with "runs-").
//   .fr3  a report definition, loaded as the program loads one, run and drawn;
//   .fp3  prepared pages, opened as the preview opens them and drawn.
#include "StreamOfFile.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/Graphics.h"
#include "report/frxClass.h"
#include "report/frxPreviewPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct TCase {
  fs::path File;
  bool Damaged;
};

std::vector<TCase> Files(const char* Extension) {
  std::vector<TCase> cases;
  for (const auto& e : fs::directory_iterator(fs::path(KELM_REPORT_FIXTURES_DIR) / "hostile")) {
    if (e.path().extension() != Extension) continue;
    const std::string name = e.path().filename().string();
    cases.push_back({e.path(), name.rfind("damaged-", 0) == 0});
    EXPECT_TRUE(cases.back().Damaged || name.rfind("runs-", 0) == 0) << name;
    EXPECT_LT(fs::file_size(e.path()), 64u * 1024) << name;
  }
  std::sort(cases.begin(), cases.end(), [](const TCase& a, const TCase& b) { return a.File < b.File; });
  return cases;
}

// The first page drawn at half size on a white bitmap, as the preview draws it; the pixels
// that are not white, every other one counted.
int DrawFirstPage(TfrxPreviewPages& Pages) {
  TBitmap bmp;
  bmp.SetWidth(420);
  bmp.SetHeight(600);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, 420, 600});
  Pages.DrawPage(0, bmp.Canvas(), 0.5, 0.5, 0, 0);
  int ink = 0;
  for (int y = 0; y < 600; y += 2)
    for (int x = 0; x < 420; x += 2) ink += bmp.Canvas()->Pixels(x, y) != clWhite;
  return ink;
}

TEST(ReportHostileFiles, DefinitionsAreRefusedOrRunAndDraw) {
  const std::vector<TCase> cases = Files(".fr3");
  ASSERT_FALSE(cases.empty());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.filename().string());
    TfrxReport r(nullptr);
    r.EngineOptions()->SetNewSilentMode(simSilent);
    auto s = StreamOfFile(c.File);
    if (c.Damaged) {
      EXPECT_THROW(r.LoadFromStream(s.get()), Exception);
      EXPECT_EQ(r.CountPages(), 0);
      continue;
    }
    r.LoadFromStream(s.get());
    EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
    ASSERT_TRUE(r.Prepare()) << r.Errors()->Text();
    auto* pages = static_cast<TfrxPreviewPages*>(r.PreviewPages());
    ASSERT_GE(pages->Count(), 1);
    EXPECT_GT(DrawFirstPage(*pages), 0);
  }
}

TEST(ReportHostileFiles, PreparedPagesAreRefusedOrDrawn) {
  const std::vector<TCase> cases = Files(".fp3");
  ASSERT_FALSE(cases.empty());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.filename().string());
    TfrxReport r(nullptr);
    auto* pages = static_cast<TfrxPreviewPages*>(r.PreviewPages());
    auto s = StreamOfFile(c.File);
    if (c.Damaged) {
      EXPECT_THROW(pages->LoadFromStream(s.get()), Exception);
      EXPECT_EQ(pages->Count(), 0);
      continue;
    }
    pages->LoadFromStream(s.get());
    ASSERT_GE(pages->Count(), 1);
    EXPECT_GT(DrawFirstPage(*pages), 0);
  }
}

}  // namespace
