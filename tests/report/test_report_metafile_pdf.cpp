// A report printed to PDF writes a metafile picture shown on one page only onto that page as
// it is, and one shown again once for all its places: a page with metafile pictures is
// recorded for the PDF printer, which learns by the job's end which pictures are drawn once.
// A report and its prepared pages stored by an earlier version, when metafiles were played
// another way, load with the same bytes and print their pictures.
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"
#include "MetafileSamples.h"
#include "ReportTestUtil.h"

#include "core/Streams.h"
#include "core/StringList.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/store/frxPreviewPages.h"
#include "gui/Pictures.h"
#include "gui/metafile/ForeignMetafile.h"
#include "PixelAreas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using printtest::Shell;

// Three pages: Alpha and Beta on the first, Alpha on the second, Gamma and a text on the third.
// The file holds one form (Alpha's), no image, and each text as often as it is shown.
TEST(ReportMetafilePdf, APictureShownOnOnePageOnlyIsWrittenOnItAndOneShownAgainOnceForAll) {
  TempFolder dir;
  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  const std::vector<std::vector<std::u16string>> pages = {{u"Alpha 甲", u"Beta 乙"}, {u"Alpha 甲"}, {u"Gamma 丙"}};
  for (std::size_t n = 0; n < pages.size(); ++n) {
    auto* page = new TfrxReportPage(&report);
    page->SetName("Page" + std::to_string(n + 1));
    page->SetPaperSize(9);
    auto* title = new TfrxReportTitle(page);
    title->SetName("Title" + std::to_string(n + 1));
    title->SetBounds(0, 0, 718, 300);
    for (std::size_t i = 0; i < pages[n].size(); ++i) {
      auto* p = new TfrxPictureView(title);
      p->SetName("Picture" + std::to_string(n + 1) + "_" + std::to_string(i + 1));
      p->SetBounds(220 * double(i), 40, 200, 100);
      TStringStream in(metafile_samples::EmfWithText(pages[n][i]));
      in.SetPosition(0);
      ASSERT_EQ(p->LoadPictureFromStream(&in), 0);
    }
    if (n == 2) {
      auto* memo = new TfrxMemoView(title);
      memo->SetName("Memo1");
      memo->SetBounds(0, 200, 400, 20);
      memo->SetText("The last page's text");
    }
  }
  ASSERT_TRUE(report.Prepare());
  const String file = dir / "pictures.pdf";
  ASSERT_TRUE(PrintToPdf(report, file));
  EXPECT_EQ(report.Errors()->Text(), "");
  EXPECT_EQ(Shell("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
  EXPECT_EQ(Shell("qpdf --show-npages '" + file + "'"), "3\n");
  const String open = dir / "open.pdf";
  Shell("qpdf --qdf --object-streams=disable '" + file + "' '" + open + "'");
  const String objects = Shell("cat '" + open + "'");
  EXPECT_EQ(printtest::Count(objects, "/Subtype /Form"), 1);
  EXPECT_EQ(printtest::Count(objects, "/Subtype /Image"), 0);
  const String text = Shell("pdftotext '" + file + "' -");
  EXPECT_EQ(printtest::Count(text, "Alpha 甲"), 2);
  EXPECT_EQ(printtest::Count(text, "Beta 乙"), 1);
  EXPECT_EQ(printtest::Count(text, "Gamma 丙"), 1);
  EXPECT_EQ(printtest::Count(text, "The last page's text"), 1);
}

const String kStoredBefore = String(KELM_REPORT_FIXTURES_DIR) + "/metafiles/stored-before";

String StoredText(const String& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The printed page of a report holding the sample WMF at (0, 40) and an EMF with the text
// "Stored 存档" at (220, 40), each 200 × 100, on a page without margins: both drawn.
void ExpectTheStoredPictures(TfrxReport& Report, const TempFolder& Dir, const String& Name) {
  const String file = Dir / (Name + ".pdf");
  ASSERT_TRUE(PrintToPdf(Report, file));
  EXPECT_EQ(Report.Errors()->Text(), "");
  const String text = printtest::PdfText(std::string(file));
  EXPECT_NE(text.find("Stored before"), String::npos);
  EXPECT_NE(text.find("Stored 存档"), String::npos);
  const QImage page(QString::fromStdString(printtest::PdfFirstPagePng(std::string(file))));
  ASSERT_FALSE(page.isNull());
  for (const auto& [colour, left] : {std::pair{qRgb(255, 0, 0), 0}, std::pair{qRgb(0, 0, 255), 0},
                                     std::pair{qRgb(255, 0, 0), 220}, std::pair{qRgb(0, 0, 255), 220}})
    EXPECT_GT(pixel_areas::AreaOf(page, colour, 40, QRect(left, 40, 200, 100)).Count, 3000) << left;
}

TEST(ReportMetafilePdf, AReportAndItsPagesStoredBeforeLoadTheirMetafilesUnchangedAndPrintThem) {
  TempFolder dir;
  const String definition = StoredText(kStoredBefore + ".fr3");
  ASSERT_FALSE(definition.empty());
  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  report.LoadFromFile(kStoredBefore + ".fr3");
  EXPECT_EQ(report.Errors()->Text(), "");
  auto* wmf = dynamic_cast<TfrxPictureView*>(report.FindObject("Picture1"));
  auto* emf = dynamic_cast<TfrxPictureView*>(report.FindObject("Picture2"));
  ASSERT_TRUE(wmf && emf);
  for (const auto& [view, bytes] : {std::pair{wmf, metafile_samples::Wmf()},
                                    std::pair{emf, metafile_samples::EmfWithText(u"Stored 存档")}}) {
    auto* m = dynamic_cast<TForeignMetafile*>(view->Picture()->Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Data(), TBytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(m->PlayError(), "");
  }
  // Saved again, the pictures' data is what the earlier version wrote.
  auto pictureData = [](const String& File) {
    std::vector<String> data;
    const String key = "Picture.PropData=\"";
    for (std::size_t at = 0; (at = File.find(key, at)) != String::npos; at += key.size())
      data.push_back(File.substr(at, File.find('"', at + key.size()) - at));
    return data;
  };
  EXPECT_EQ(pictureData(definition).size(), 2u);
  EXPECT_EQ(pictureData(SaveText(report)), pictureData(definition));
  ASSERT_TRUE(report.Prepare());
  // The pages prepared from it and saved hold the pictures as the earlier version saved them.
  const String prepared = dir / "prepared.fp3";
  dynamic_cast<TfrxPreviewPages*>(report.PreviewPages())->SaveToFile(prepared);
  EXPECT_EQ(pictureData(StoredText(prepared)), pictureData(StoredText(kStoredBefore + ".fp3")));
  ExpectTheStoredPictures(report, dir, "definition");
  TfrxReport pages{nullptr};
  pages.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(dynamic_cast<TfrxPreviewPages*>(pages.PreviewPages())->LoadFromFile(kStoredBefore + ".fp3"));
  ExpectTheStoredPictures(pages, dir, "pages");
}

}  // namespace
