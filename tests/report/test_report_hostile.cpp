// Report files that attacked the readers and the drawing, kept under fixtures/hostile/: each
// one is refused as a damaged file (its name starts with "damaged-"), or it loads, runs and
// draws its first page to the end (its name starts with "runs-"), or it holds a damaged
// picture, which its own test follows (its name starts with "crossed-").
//   .fr3  a report definition, loaded as the program loads one, run and drawn;
//   .fp3  prepared pages, opened as the preview opens them and drawn.
#include "StreamOfFile.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/Graphics.h"
#include "report/model/frxClass.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxShapes.h"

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

bool HasPrefix(const fs::path& File, const char* Prefix) { return File.filename().string().rfind(Prefix, 0) == 0; }

std::vector<TCase> Files(const char* Extension) {
  std::vector<TCase> cases;
  for (const auto& e : fs::directory_iterator(fs::path(KELM_REPORT_FIXTURES_DIR) / "hostile")) {
    if (e.path().extension() != Extension) continue;
    const std::string name = e.path().filename().string();
    EXPECT_LT(fs::file_size(e.path()), 64u * 1024) << name;
    if (HasPrefix(e.path(), "crossed-")) continue;
    cases.push_back({e.path(), HasPrefix(e.path(), "damaged-")});
    EXPECT_TRUE(cases.back().Damaged || HasPrefix(e.path(), "runs-")) << name;
  }
  std::sort(cases.begin(), cases.end(), [](const TCase& a, const TCase& b) { return a.File < b.File; });
  return cases;
}

// The first page drawn at half size on a white bitmap, as the preview draws it.
void DrawFirstPageOn(TfrxPreviewPages& Pages, TBitmap& Bmp) {
  Bmp.SetWidth(420);
  Bmp.SetHeight(600);
  Bmp.Canvas()->Brush()->SetColor(clWhite);
  Bmp.Canvas()->FillRect({0, 0, 420, 600});
  Pages.DrawPage(0, Bmp.Canvas(), 0.5, 0.5, 0, 0);
}

// The pixels of a box of the bitmap that are not white.
int InkIn(TBitmap& Bmp, const TRect& Box, int Step = 1) {
  int ink = 0;
  for (int y = Box.Top; y < Box.Bottom; y += Step)
    for (int x = Box.Left; x < Box.Right; x += Step) ink += Bmp.Canvas()->Pixels(x, y) != clWhite;
  return ink;
}

// The first page drawn; the pixels that are not white, every other one counted.
int DrawFirstPage(TfrxPreviewPages& Pages) {
  TBitmap bmp;
  DrawFirstPageOn(Pages, bmp);
  return InkIn(bmp, {0, 0, 420, 600}, 2);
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

// A report holding the 80-byte icon that took the program down (its header claims two
// gigabytes, its colour count wraps back into the data) beside a text and a red square: it
// loads with the reason in its errors, runs, and its page shows the text and the square with
// the picture's frame crossed; its prepared pages and the definition saved again keep the
// picture's bytes as they were, so the page shows the same after a round trip.
TEST(ReportHostileFiles, AReportHoldingADamagedIconPrintsItsOtherObjects) {
  const fs::path file = fs::path(KELM_REPORT_FIXTURES_DIR) / "hostile" / "crossed-icon-header-two-gigabytes-long.fr3";
  TfrxReport r(nullptr);
  r.EngineOptions()->SetNewSilentMode(simSilent);
  auto s = StreamOfFile(file);
  r.LoadFromStream(s.get());
  const String errors = r.Errors()->Text();
  EXPECT_NE(errors.find("图标无效：文件头的大小无法识别"), String::npos) << errors;
  auto* picture = dynamic_cast<TfrxPictureView*>(r.FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Picture()->Graphic(), nullptr);
  EXPECT_EQ(picture->Picture()->ReadError(), "图标无效：文件头的大小无法识别");
  ASSERT_TRUE(r.Prepare()) << r.Errors()->Text();
  auto* pages = static_cast<TfrxPreviewPages*>(r.PreviewPages());
  ASSERT_EQ(pages->Count(), 1);
  // At half size, the band at the page's top: the picture 0,0-100,50, the square 125,0-175,50,
  // the text from y 75.
  auto check = [](TfrxPreviewPages& Pages) {
    TBitmap bmp;
    DrawFirstPageOn(Pages, bmp);
    // The frame's two diagonals cross at the box's middle; inside, away from them, it is white.
    EXPECT_GT(InkIn(bmp, {47, 22, 53, 28}), 0);
    EXPECT_GT(InkIn(bmp, {0, 5, 2, 45}), 30);  // its left side
    EXPECT_EQ(InkIn(bmp, {40, 3, 60, 9}), 0);
    EXPECT_EQ(bmp.Canvas()->Pixels(150, 25), clRed);
    EXPECT_GT(InkIn(bmp, {0, 70, 150, 95}), 20);  // the text
  };
  check(*pages);

  TMemoryStream fp3;
  pages->SaveToStream(&fp3);
  fp3.SetPosition(0);
  TfrxReport viewer(nullptr);
  viewer.EngineOptions()->SetNewSilentMode(simSilent);
  auto* reopened = static_cast<TfrxPreviewPages*>(viewer.PreviewPages());
  reopened->LoadFromStream(&fp3);
  ASSERT_EQ(reopened->Count(), 1);
  check(*reopened);

  TMemoryStream fr3;
  r.SaveToStream(&fr3);
  const String saved(static_cast<const char*>(fr3.Memory()), std::size_t(fr3.Size()));
  std::ifstream in(file, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string attribute = "Picture.PropData=\"";
  const std::size_t at = original.find(attribute);
  ASSERT_NE(at, std::string::npos);
  const std::string data = original.substr(at, original.find('"', at + attribute.size()) + 1 - at);
  EXPECT_NE(saved.find(data), String::npos);
}

}  // namespace
