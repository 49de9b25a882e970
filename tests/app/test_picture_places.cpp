// Every place of the program that draws a picture, each with a picture whose drawing passes its
// bound (an EMF of 120 KB of text in fonts far larger than the picture, every glyph filled as
// its outline; one such picture once held the designer's window for minutes): each place draws
// it as far as the bound lets it and names it "图元文件只绘制了一部分…", and a window's paint
// never plays it on the window's own thread (a worker draws the image the window shows, and its
// answer repaints the window). The verdict is the structure, not a time: the count of plays run
// inside a window's paint stays where it was.
//
// A new place must enter the table: the last test finds every source file of the libraries
// that hands a graphic to a canvas, and each must be the source of a row here (or one of the
// few that draw only images they made themselves).
#include "CostlyMetafiles.h"
#include "GuiTestUtil.h"
#include "ReportTitlePage.h"
#include "TempFolder.h"

#include "app/StoredReports.h"
#include "core/Streams.h"
#include "core/UserTexts.h"
#include "gui/Background.h"
#include "gui/ExtCtrls.h"
#include "gui/Graphics_p.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"
#include "gui/metafile/ForeignMetafile.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "gui/metafile/MetafileWindowImages_p.h"
#include "print/Printers.h"
#include "report/common/frxPrinter.h"
#include "report/designer/dialogs/frxEditPicture.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassObjects.h"
#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_View.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

// The pictures past their bound: each place shows each one (the table's second side).
struct TOverBound {
  const char* Name;
  String Bytes;
  // Whether it passes its bound on paper too (a printer, a PDF file), not only on pixels.
  bool OnPaper;
};

const std::vector<TOverBound>& OverBound() {
  static const std::vector<TOverBound> pictures = [] {
    std::vector<TOverBound> out;
    // Glyph outlines cost the rows and pixels they fill on pixels; on paper each is a few
    // elements written, whatever its size.
    out.push_back({"text in huge fonts (40 KB)", costly_metafiles::HugeTextEmf(40), false});
    for (const costly_metafiles::TCostly& c : costly_metafiles::Pictures())
      if (String(c.Name).find("clip path of a polyline") != String::npos) out.push_back({c.Name, c.Bytes, true});
    return out;
  }();
  return pictures;
}

// The picture the place being tried shows.
const String* gPicture = nullptr;
const String& Picture() { return *gPicture; }

TForeignMetafile* MetafileOf(TPicture* P) { return dynamic_cast<TForeignMetafile*>(P->Graphic()); }

// What the picture's reading says of the drawings played of it (every picture of the same bytes
// shares the reading, while one is alive or kept): the reason a place without a list of errors
// of its own shows.
String PlayErrorOf(const String& Bytes) {
  TPicture probe;
  TStringStream in(Bytes);
  in.SetPosition(0);
  probe.LoadFromStream(&in);
  auto* metafile = MetafileOf(&probe);
  return metafile ? metafile->PlayError() : "not a metafile";
}

void Load(TPicture* P, const String& Bytes) {
  TStringStream in(Bytes);
  in.SetPosition(0);
  P->LoadFromStream(&in);
}

bool WorkersIdle() {
  return guitest::WaitFor([] { return BackgroundJobsBusy() == 0; });
}

// ---------------------------------------------------------------- the places

// Each place shows the picture its way, waits until what it shows is finished, and answers
// what it names: the report's errors for the report engine's places, the picture's own
// reason elsewhere. Its window is gone when it returns.

// The customer list report as the program ships it, the picture put low on its page.
String Designer(TempFolder& Dir) {
  WriteStoredReports(Dir.Path());
  TfrxReport report(nullptr);
  report.LoadFromFile(Dir / "Reports/frx_cust.fr3");
  auto* page = dynamic_cast<TfrxReportPage*>(report.FindObject("Page1"));
  if (!page) return "no page";
  auto* picture = new TfrxPictureView(page);
  picture->SetName("Huge");
  picture->SetBounds(20, 1020, 300, 200);
  Load(picture->Picture(), Picture());
  auto* window = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, &report, false));
  window->Show();
  // The worker's image repaints the surface, whose paint names the picture then.
  const bool named = guitest::WaitFor([&] { return report.Errors()->Text().find(SMetafileOverBound) != String::npos; });
  delete window;
  return named ? report.Errors()->Text() : "";
}

// One A4 page, the picture on its title band.
class TPictureReport {
public:
  TPictureReport() {
    auto* title = new TfrxReportTitle(AddPreviewedPage(Report));
    title->SetName("ReportTitle1");
    title->SetBounds(0, 0, 718, 400);
    auto* picture = new TfrxPictureView(title);
    picture->SetName("Huge");
    picture->SetBounds(0, 40, 600, 330);
    Load(picture->Picture(), Picture());
  }
  TfrxReport Report{nullptr};
};

String Preview(TempFolder&) {
  TPictureReport made;
  made.Report.ShowReport();
  auto window = [&] { return dynamic_cast<TfrxPreviewForm*>(made.Report.PreviewForm()); };
  if (!guitest::WaitFor([&] { return window() && !window()->Preview()->Preparing() && window()->Preview()->PageCount() == 1; }))
    return "not shown";
  const bool drawn = guitest::WaitFor([&] { return window()->Preview()->Workspace()->PagesDrawn(); });
  window()->Close();
  guitest::WaitFor([&] { return window() == nullptr; });
  return drawn ? made.Report.Errors()->Text() : "";
}

String Print(TempFolder& Dir) {
  TPictureReport made;
  if (!made.Report.Prepare()) return "not prepared";
  made.Report.PrintOptions()->SetShowDialog(false);
  ReportPrinters()->SelectPrinter(ReportPrinters()->IndexOfName("PDF"));
  ReportPrinters()->CurrentPrinter()->OutputFileName = Dir / "huge.pdf";
  if (!static_cast<TfrxPreviewPages*>(made.Report.PreviewPages())->Print()) return "not printed";
  return made.Report.Errors()->Text();
}

// The older engine's report: a title band and the picture on it.
class TLegacyReport {
public:
  TLegacyReport() {
    Report.SetShowProgress(false);
    TfrPage* page = Report.Pages()->Add();
    auto* title = new TfrBandView;
    title->Name = "ReportTitle1";
    title->SetBandType(btReportTitle);
    title->SetViewBounds(0, 20, 700, 400);
    page->AddObject(title);
    auto* view = new TfrPictureView;
    view->Name = "Huge";
    view->SetViewBounds(20, 40, 600, 330);
    Load(view->Picture.get(), Picture());
    page->AddObject(view);
  }
  TfrReport Report{nullptr};
};

String LegacyPreview(TempFolder&) {
  TLegacyReport made;
  if (!made.Report.PrepareReport()) return "not prepared";
  auto* window = new TfrPreviewForm(nullptr);
  window->InitForm();
  window->TakePages(&made.Report);
  window->ApplyReportOptions();
  window->Show();
  Application->ProcessMessages();
  window->ShowPages(true);
  guitest::WidgetOf(window)->grab();
  const bool idle = WorkersIdle();
  delete window;
  Application->ProcessMessages();
  return idle ? PlayErrorOf(Picture()) : "";
}

String LegacyPrint(TempFolder& Dir) {
  TLegacyReport made;
  if (!made.Report.PrepareReport()) return "not prepared";
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF"));
  Printer()->SetFileName(Dir / "legacy.pdf");
  made.Report.PrintPreparedReport("", 1, 0, true);
  return PlayErrorOf(Picture());
}

String PictureEditor(TempFolder&) {
  auto* window = new TfrxPictureEditorForm(nullptr);
  window->InitForm();
  Load(window->Image->Picture(), Picture());
  window->UpdateImage();
  window->Show();
  guitest::WidgetOf(window)->grab();
  const bool idle = WorkersIdle();
  const String named = MetafileOf(window->Image->Picture())->PlayError();
  delete window;
  return idle ? named : "";
}

struct TPlace {
  const char* Name;
  // A place on paper (a printer, a PDF file), not on a window's pixels.
  bool Paper;
  // The source files whose drawing of a picture the row drives.
  std::vector<const char*> Sources;
  String (*Show)(TempFolder& Dir);
};

const std::vector<TPlace>& Places() {
  static const std::vector<TPlace> places = {
      {"the designer's surface", false, {"report/designer/surface/frxDesgnWorkspacePaint.cpp", "report/model/frxShapes.cpp",
                                  "report/common/frxUtils.cpp"}, Designer},
      {"the report's preview", false, {"report/output/frxPreview.cpp", "report/output/frxPreviewPageImages.cpp"}, Preview},
      {"the report printed (to the PDF printer)", true, {"report/output/frxPreviewPagesOutput.cpp"}, Print},
      {"the older engine's preview", false, {"report_legacy/FR_View.cpp", "report_legacy/FR_ClassDraw.cpp"}, LegacyPreview},
      {"the older engine printed (to the PDF printer)", true, {"report_legacy/FR_ClassPrepared.cpp"}, LegacyPrint},
      {"the picture editor (a picture box on a window)", false, {"report/designer/dialogs/frxEditPicture.cpp"}, PictureEditor},
  };
  return places;
}

// Each place draws each picture as far as its bound lets it there and names it (a picture past
// its bound on pixels only is drawn whole on paper and named nowhere); a window's paint never
// played it.
TEST(PicturePlaces, EveryPlaceDrawsAPicturePastItsBoundInPartNamesItAndLeavesTheWindowsThreadFree) {
  for (const TOverBound& picture : OverBound())
    for (const TPlace& place : Places()) {
      SCOPED_TRACE(String(place.Name) + ", " + picture.Name);
      gPicture = &picture.Bytes;
      ForgetReadMetafiles();
      ForgetMetafileWindowImages();
      TempFolder dir;
      const long plays = MetafilePlaysInWindowPaints();
      const String named = place.Show(dir);
      if (!place.Paper || picture.OnPaper) EXPECT_NE(named.find(SMetafileOverBound), String::npos) << named;
      else EXPECT_EQ(named.find(SMetafileOverBound), String::npos) << named;
      EXPECT_EQ(MetafilePlaysInWindowPaints(), plays) << "a window's paint played the picture itself";
      EXPECT_TRUE(WorkersIdle());
    }
  gPicture = nullptr;
}

// ---------------------------------------------------------------- every place is in the table

String SourceText(const std::filesystem::path& File) {
  std::ifstream in(File);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file of the libraries above the platform that hands a graphic to a canvas to be drawn
// stretched (the way every picture is drawn: a canvas's StretchDraw, the report's drawing of a
// picture into a rectangle) is the source of a row of the table, or draws only what it made
// itself. Into the platform every such drawing enters by one door, the metafile's drawing,
// which alone calls the player or the window's images.
TEST(PicturePlaces, EveryFileThatDrawsAPictureIsAPlaceOfTheTable) {
  const std::filesystem::path root = KELM_SOURCE_DIR;
  // Files that draw only images of their own making, with what they draw.
  const std::map<String, const char*> own = {
      {"grid/PrnDbgehLayout.cpp", "a bitmap of the grid's own cells"},
      {"report_legacy/FR_Rich.cpp", "its own recording of a rich text"},
      {"script/host/fs_igraphicsrtti.cpp", "a script's call on the canvas it was given, drawn as any"},
  };
  std::set<String> inTable;
  for (const TPlace& p : Places())
    for (const char* s : p.Sources) inTable.insert(s);
  auto draws = [](const String& Text) {
    return Text.find("StretchDraw(") != String::npos || Text.find("DrawGraphicStretched(") != String::npos;
  };
  std::set<String> found;
  for (const char* library : {"app", "grid", "controls", "editors", "script", "report", "report_legacy"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / library)) {
      if (e.path().extension() != ".cpp") continue;
      if (draws(SourceText(e.path())))
        found.insert(std::filesystem::relative(e.path(), root).generic_string());
    }
  EXPECT_FALSE(found.empty());
  for (const String& f : found)
    EXPECT_TRUE(inTable.count(f) || own.count(f)) << f << " draws a picture: give it a row of the table";
  // The one door: only these files call the player's play or the window's images.
  auto plays = [](const String& Text) {
    return Text.find("RenderCosted(") != String::npos || Text.find("DrawMetafileForWindow(") != String::npos;
  };
  std::set<String> callers;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root / "platform")) {
    const auto ext = e.path().extension();
    if (ext != ".cpp") continue;
    if (plays(SourceText(e.path())))
      callers.insert(std::filesystem::relative(e.path(), root).generic_string());
  }
  EXPECT_EQ(callers, (std::set<String>{"platform/gui/metafile/ForeignMetafile.cpp", "platform/gui/metafile/MetafilePlay.cpp",
                                       "platform/gui/metafile/MetafileWindowImages.cpp"}));
}

}  // namespace
