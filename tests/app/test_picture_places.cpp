// Every place of the program that draws a picture, each with a picture whose drawing passes its
// bound (an EMF of 120 KB of text in fonts far larger than the picture, every glyph filled as
// its outline; one such picture once held the designer's window for minutes): each place draws
// it as far as the bound lets it and names it "图元文件只绘制了一部分…" where it is shown (the
// report's errors for a run, over the picture on the designer's surface, in the picture editor's
// status bar), and a window's paint never plays it on the window's own thread (a worker draws
// the image the window shows, and its answer repaints the window). The verdict is the
// structure, not a time: the count of plays run inside a window's paint stays where it was.
//
// A new place must enter the table: the last test finds every source file of the libraries
// that hands a graphic to a canvas, and each must be the source of a row here (or one of the
// few that draw only images they made themselves).
#include "CostlyMetafiles.h"
#include "MetafileSamples.h"
#include "GuiTestUtil.h"
#include "PixelAreas.h"
#include "ReportTitlePage.h"
#include "TempFolder.h"

#include "app/StoredReports.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "gui/Colors.h"
#include "gui/ComCtrls.h"
#include "gui/Background.h"
#include "gui/ExtCtrls.h"
#include "gui/Graphics_p.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"
#include "gui/WindowPaint.h"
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
#include "report/model/frxMemoView.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassObjects.h"
#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_View.h"
#include "grid/PrViewEh.h"
#include "grid/PrViewFormEh.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The pictures past their bound: each place shows each one (the table's second side). Each is
// cut where its own size cuts it, and so named by every place, paper as well as pixels.
struct TOverBound {
  const char* Name;
  String Bytes;
};

const std::vector<TOverBound>& OverBound() {
  static const std::vector<TOverBound> pictures = [] {
    std::vector<TOverBound> out;
    // Hatches cost the pixels they fill, at the picture's own size.
    for (const costly_metafiles::TCutPicture& c : costly_metafiles::CutPictures())
      if (String(c.Name) == "700 hatched rectangles over 3,200 x 3,200 pixels") out.push_back({c.Name, c.Bytes});
    for (const costly_metafiles::TCostly& c : costly_metafiles::Pictures())
      if (String(c.Name).find("clip path of a polyline") != String::npos) out.push_back({c.Name, c.Bytes});
    return out;
  }();
  return pictures;
}

// Whether Message names a picture a device stopped drawing (its time or memory past the
// device's bound, or the play's processor time past its guard), with the record.
bool NamesDeviceStop(const String& Message) {
  const String text = SMetafileDeviceBound;
  const std::size_t hole = text.find("%d");
  const String head = text.substr(0, hole), tail = text.substr(hole + 2);
  const std::size_t at = Message.find(head);
  if (at == String::npos) return false;
  std::size_t end = at + head.size();
  while (end < Message.size() && std::isdigit(static_cast<unsigned char>(Message[end]))) ++end;
  return end > at + head.size() && Message.compare(end, tail.size(), tail) == 0;
}

// Named as drawn in part, either way.
bool NamesInPart(const String& Message) { return costly_metafiles::NamesCut(Message) || NamesDeviceStop(Message); }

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

// How much of a window's picture shows the colour of a named picture's caption (the designer
// names a picture drawn in part over its top, in the colours of a hint).
int CaptionPixels(TWinControl* Window) {
  const QImage shown = guitest::WidgetOf(Window)->grab().toImage();
  const COLORREF back = ColorToRGB(clInfoBk);
  return pixel_areas::AreaOf(shown, qRgb(GetRValue(back), GetGValue(back), GetBValue(back)), 0).Count;
}

// The customer list report as the program ships it, the picture put low on its page. The
// designer's surface names it over the picture.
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
  // Before the picture is drawn nothing on the surface has the caption's colour: the workers
  // are held while the surface is first read, so its drawing cannot have come back yet.
  int before = 0;
  {
    TBackgroundHold hold;
    window->Show();
    before = CaptionPixels(window->Workspace());
  }
  // The worker's image repaints the surface, whose paint names the picture then.
  const bool named = guitest::WaitFor([&] { return NamesInPart(report.Errors()->Text()); });
  const int after = CaptionPixels(window->Workspace());
  delete window;
  if (!named) return "";
  if (before != 0 || after < 200) return "the surface does not name it (" + IntToStr(before) + ", " + IntToStr(after) + ")";
  return report.Errors()->Text();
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

// The older engine's report: a page with a title band, views put on it.
class TLegacyReport {
public:
  // The picture the place being tried shows.
  void AddHuge() { Load(AddPicture("Huge", 20, 40, 600, 330)->Picture.get(), Picture()); }
  // A view on the title band's page.
  template <class V> V* Add(V* View, const String& Name, int Left, int Top, int Width, int Height) {
    View->Name = Name;
    View->SetViewBounds(Left, Top, Width, Height);
    FPage->AddObject(View);
    return View;
  }
  TfrPictureView* AddPicture(const String& Name, int Left, int Top, int Width, int Height) {
    return Add(new TfrPictureView, Name, Left, Top, Width, Height);
  }
  TfrReport Report{nullptr};

private:
  TfrPage* FPage = [this] {
    Report.SetShowProgress(false);
    TfrPage* page = Report.Pages()->Add();
    auto* title = new TfrBandView;
    title->Name = "ReportTitle1";
    title->SetBandType(btReportTitle);
    title->SetViewBounds(0, 20, 700, 400);
    page->AddObject(title);
    return page;
  }();
};

// The older engine's preview names the picture in its status line once the worker's image of
// its page, which played it, is finished.
String LegacyPreview(TempFolder&) {
  TLegacyReport made;
  made.AddHuge();
  if (!made.Report.PrepareReport()) return "not prepared";
  auto* window = new TfrPreviewForm(nullptr);
  window->InitForm();
  window->TakePages(&made.Report);
  window->ApplyReportOptions();
  window->Show();
  Application->ProcessMessages();
  window->ShowPages(true);
  guitest::WidgetOf(window)->grab();
  const bool drawn = guitest::WaitFor([&] { return window->PagesDrawn() && !window->PictureProblems().empty(); });
  const bool idle = WorkersIdle();
  String named;
  for (const String& line : window->PictureProblems()) named += line + "\n";
  const bool shown = drawn && window->Label2->Caption() == window->PictureProblems().back();
  delete window;
  Application->ProcessMessages();
  if (!drawn || !idle) return "";
  if (!shown) return "the status line does not name it: " + named;
  if (named.rfind("Huge: ", 0) != 0) return "not named by the picture's name: " + named;
  return named;
}

// A page of the grid's print preview that holds the picture (drawn on the previewer's canvas
// as a printed page draws it).
String GridPreview(TempFolder&) {
  TPrinterPreview* previewer = GetSharedPrinterPreview();
  TPicture picture;
  Load(&picture, Picture());
  previewer->StartDocument();
  previewer->GetCanvas()->TextOut(200, 200, "第一页");
  previewer->GetCanvas()->StretchDraw(Rect(200, 400, 3800, 2400), picture.Graphic());
  previewer->FinishDocument();
  TPreviewFormEh* window = SharedPreviewForm();
  if (!window) return "no window";
  window->Show();
  TDrawPanel* page = window->PreviewEh1->PagePanel();
  guitest::WidgetOf(page)->grab();
  const bool drawn = guitest::WaitFor([&] { return page->PageDrawn(); });
  const bool idle = WorkersIdle();
  window->Hide();
  Application->ProcessMessages();
  return drawn && idle ? PlayErrorOf(Picture()) : "";
}

String LegacyPrint(TempFolder& Dir) {
  TLegacyReport made;
  made.AddHuge();
  if (!made.Report.PrepareReport()) return "not prepared";
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF"));
  Printer()->SetFileName(Dir / "legacy.pdf");
  made.Report.PrintPreparedReport("", 1, 0, true);
  return PlayErrorOf(Picture());
}

// The picture editor names it in its status bar, beside the picture's size.
String PictureEditor(TempFolder&) {
  auto* window = new TfrxPictureEditorForm(nullptr);
  window->InitForm();
  Load(window->Image->Picture(), Picture());
  window->UpdateImage();
  window->Show();
  guitest::WidgetOf(window)->grab();
  auto shown = [&] { return window->StatusBar->Panels()->Items(window->StatusBar->Panels()->Count() - 1)->Text(); };
  guitest::WaitFor([&] { return NamesInPart(shown()); });
  const bool idle = WorkersIdle();
  const String named = shown();
  delete window;
  return idle ? named : "";
}

struct TPlace {
  const char* Name;
  // The source files whose drawing of a picture the row drives.
  std::vector<const char*> Sources;
  String (*Show)(TempFolder& Dir);
};

const std::vector<TPlace>& Places() {
  static const std::vector<TPlace> places = {
      {"the designer's surface", {"report/designer/surface/frxDesgnWorkspacePaint.cpp", "report/model/frxShapes.cpp",
                                  "report/common/frxUtils.cpp"}, Designer},
      {"the report's preview", {"report/output/frxPreview.cpp", "report/output/frxPreviewPageImages.cpp"}, Preview},
      {"the report printed (to the PDF printer)", {"report/output/frxPreviewPagesOutput.cpp"}, Print},
      {"the older engine's preview", {"report_legacy/FR_View.cpp", "report_legacy/FR_ClassDraw.cpp"}, LegacyPreview},
      {"the older engine printed (to the PDF printer)", {"report_legacy/FR_ClassPrepared.cpp"}, LegacyPrint},
      {"the grid's print preview", {"grid/PrViewEhBox.cpp", "grid/PrViewEh.cpp"}, GridPreview},
      {"the picture editor (a picture box on a window)", {"report/designer/dialogs/frxEditPicture.cpp"}, PictureEditor},
  };
  return places;
}

// Each place draws each picture as far as the record its own size cuts it at and names it, on
// paper as on pixels; a window's paint never played it.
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
      EXPECT_TRUE(costly_metafiles::NamesCut(named)) << named;
      EXPECT_EQ(MetafilePlaysInWindowPaints(), plays) << "a window's paint played the picture itself";
      EXPECT_TRUE(WorkersIdle());
    }
  gPicture = nullptr;
}

// A picture whole at its own size whose play at a place passes its guard (the processor time a
// play may spend, set here at nothing: every play passes it at its first drawing, whatever its
// drawings were charged): each place stops the play there and names the picture as drawn in
// part on that device, the older engine's preview as the others; a window's paint never
// played it.
TEST(PicturePlaces, EveryPlaceStopsAPlayPastItsGuardAndNamesIt) {
  const String whole = costly_metafiles::HugeTextEmf(20, 2000);
  gPicture = &whole;
  SetMetafileGuardForTests(0);
  for (const TPlace& place : Places()) {
    SCOPED_TRACE(place.Name);
    ForgetReadMetafiles();
    ForgetMetafileWindowImages();
    TempFolder dir;
    const long plays = MetafilePlaysInWindowPaints();
    const String named = place.Show(dir);
    EXPECT_TRUE(NamesDeviceStop(named)) << named;
    EXPECT_FALSE(costly_metafiles::NamesCut(named)) << "whole at its own size: " << named;
    EXPECT_EQ(MetafilePlaysInWindowPaints(), plays) << "a window's paint played the picture itself";
    EXPECT_TRUE(WorkersIdle());
  }
  SetMetafileGuardForTests(-1);
  gPicture = nullptr;
}

// ---------------------------------------------------------------- the previews' page areas

// Every preview shows a page of text, a red bitmap and a metafile picture (green ellipses)
// zoomed in and out. The page area's paint draws none of them onto the window: it copies the
// images the workers draw (counted by the platform: a text, bitmap or recorded page drawn
// straight onto a window's pixels in its paint). While the workers are held the older engine's
// and the grid's previews show the sheet white inside its frame (the report's preview its text
// without the picture); once they ran, each page shows its text and both pictures.
struct TPaged {
  long Drawn = -1;        // drawings onto the window in the page area's paints
  bool Finished = false;  // the page showed its finished image of itself
  QImage Held, Done;      // the page area while the workers were held, and after
};

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 160, 0);

void RedBitmap(TBitmap& B) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(64, 48);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(Rect(0, 0, 64, 48));
}

const String& Ellipses() {
  static const String bytes = metafile_samples::ManyEllipsesEmf(400);
  return bytes;
}

// Shows, steps through Zooms (each followed by a paint of the page area) while the workers are
// held, then lets them run until Drawn answers.
template <class Zoom, class Grab, class IsDrawn>
TPaged Page(TWinControl* Area, const std::vector<int>& Zooms, Zoom SetZoom, Grab Shot, IsDrawn Drawn) {
  TPaged out;
  const long before = DrawingsInWindowPaints(Area->Handle());
  {
    TBackgroundHold hold;
    for (int z : Zooms) {
      SetZoom(z);
      out.Held = Shot();
    }
  }
  out.Finished = guitest::WaitFor([&] {
    Shot();
    return Drawn();
  });
  out.Done = Shot();
  out.Drawn = DrawingsInWindowPaints(Area->Handle()) - before;
  return out;
}

TPaged ReportPreviewPaged() {
  TfrxReport report(nullptr);
  auto* title = new TfrxReportTitle(AddPreviewedPage(report));
  title->SetName("ReportTitle1");
  title->SetBounds(0, 0, 718, 400);
  auto* memo = new TfrxMemoView(title);
  memo->SetName("Memo1");
  memo->SetBounds(0, 0, 400, 30);
  memo->SetText("第一页 the first page");
  auto* bitmap = new TfrxPictureView(title);
  bitmap->SetName("Photo");
  bitmap->SetBounds(0, 40, 64, 48);
  TBitmap red;
  RedBitmap(red);
  bitmap->Picture()->SetGraphic(&red);
  auto* picture = new TfrxPictureView(title);
  picture->SetName("Drawing");
  picture->SetBounds(100, 40, 400, 220);
  Load(picture->Picture(), Ellipses());
  report.ShowReport();
  auto window = [&] { return dynamic_cast<TfrxPreviewForm*>(report.PreviewForm()); };
  if (!guitest::WaitFor([&] { return window() && !window()->Preview()->Preparing() && window()->Preview()->PageCount() == 1; }))
    return {};
  TfrxPreview* preview = window()->Preview();
  TPaged out = Page(
      preview->Workspace(), {100, 200, 75}, [&](int Z) { preview->SetZoom(Z / 100.0); },
      [&] { return guitest::WidgetOf(preview->Workspace())->grab().toImage(); },
      [&] { return preview->Workspace()->PagesDrawn(); });
  window()->Close();
  guitest::WaitFor([&] { return window() == nullptr; });
  return out;
}

TPaged LegacyPreviewPaged() {
  TLegacyReport made;
  TfrReport& report = made.Report;
  made.Add(new TfrMemoView, "Memo1", 20, 30, 400, 30)->Memo.SetText("第一页 the first page");
  TBitmap red;
  RedBitmap(red);
  made.AddPicture("Photo", 20, 70, 64, 48)->Picture->SetGraphic(&red);
  Load(made.AddPicture("Drawing", 120, 70, 400, 220)->Picture.get(), Ellipses());
  if (!report.PrepareReport()) return {};
  auto* window = new TfrPreviewForm(nullptr);
  window->InitForm();
  window->TakePages(&report);
  window->ApplyReportOptions();
  window->Show();
  Application->ProcessMessages();
  window->ShowPages(true);
  TPaged out = Page(
      window->PBox, {100, 200, 75}, [&](int Z) { window->SetZoomTag(Z); },
      [&] { return guitest::WidgetOf(window->PBox)->grab().toImage(); }, [&] { return window->PagesDrawn(); });
  delete window;
  Application->ProcessMessages();
  return out;
}

TPaged GridPreviewPaged() {
  TPrinterPreview* previewer = GetSharedPrinterPreview();
  TBitmap red;
  RedBitmap(red);
  TPicture picture;
  Load(&picture, Ellipses());
  previewer->StartDocument();
  TCanvas* c = previewer->GetCanvas();
  c->Font()->SetSize(12);
  c->TextOut(200, 200, "第一页 the first page");
  c->StretchDraw(Rect(200, 400, 200 + 640, 400 + 480), &red);
  c->StretchDraw(Rect(1000, 400, 1000 + 2400, 400 + 1320), picture.Graphic());
  previewer->FinishDocument();
  TPreviewFormEh* window = SharedPreviewForm();
  if (!window) return {};
  window->Show();
  TPreviewBox* box = window->PreviewEh1;
  TPaged out = Page(
      box->PagePanel(), {pvm100, pvm200, pvm75}, [&](int Mode) { box->SetViewMode(Mode); },
      [&] { return guitest::WidgetOf(box->PagePanel())->grab().toImage(); },
      [&] { return box->PagePanel()->PageDrawn(); });
  window->Hide();
  Application->ProcessMessages();
  return out;
}

// Every preview of the system, with the files that draw its pages (its page area, its pages'
// images, the store it draws a page from). A new preview must enter the table: the sweep below
// finds every file that draws a page recording.
struct TPreviewPlace {
  const char* Name;
  TPaged (*Show)();
  bool BlankWhileHeld;
  std::vector<const char*> Sources;
};

const TPreviewPlace kPreviews[] = {
    {"the report's preview", ReportPreviewPaged, false, {"report/output/frxPreview.cpp", "report/output/frxPreviewPageImages.cpp"}},
    {"the older engine's preview", LegacyPreviewPaged, true, {"report_legacy/FR_View.cpp"}},
    {"the grid's print preview", GridPreviewPaged, true, {"grid/PrViewEhBox.cpp", "grid/PrViewEh.cpp"}},
};

TEST(PicturePlaces, ThePreviewsPageAreasCopyTheWorkersImagesAndDrawNothingThemselves) {
  const auto& previews = kPreviews;
  QDir().mkpath("screens");
  for (const TPreviewPlace& place : previews) {
    SCOPED_TRACE(place.Name);
    ForgetReadMetafiles();
    ForgetMetafileWindowImages();
    const long plays = MetafilePlaysInWindowPaints();
    const TPaged paged = place.Show();
    ASSERT_TRUE(paged.Finished);
    EXPECT_EQ(paged.Drawn, 0) << "the page area's paint drew onto the window itself";
    EXPECT_EQ(MetafilePlaysInWindowPaints(), plays);
    EXPECT_EQ(pixel_areas::AreaOf(paged.Held, kGreen, 30).Count, 0) << "the picture drawn while the workers were held";
    if (place.BlankWhileHeld) {
      EXPECT_EQ(pixel_areas::AreaOf(paged.Held, kRed, 30).Count, 0) << "the bitmap drawn while the workers were held";
      // Within the frame nothing but white: only the frame and the area around it are dark.
      const pixel_areas::TPixelArea white = pixel_areas::AreaOf(paged.Held, qRgb(255, 255, 255), 0);
      const QRect inner(QPoint(white.Left + 2, white.Top + 2), QPoint(white.Right - 2, white.Bottom - 2));
      ASSERT_GT(white.Count, 10000);
      EXPECT_EQ(pixel_areas::InkOf(paged.Held, inner).Count, 0) << "text drawn while the workers were held";
    }
    EXPECT_GT(pixel_areas::AreaOf(paged.Done, kGreen, 30).Count, 500);
    // The bitmap at 75 %, its edges blended.
    EXPECT_GT(pixel_areas::AreaOf(paged.Done, kRed, 30).Count, 64 * 48 / 4);
    EXPECT_GT(pixel_areas::InkOf(paged.Done).Count, 100);
    paged.Done.save(QString("screens/picture_places_") + QString::number(&place - previews) + ".png");
    EXPECT_TRUE(WorkersIdle());
  }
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

// A file of the libraries above the platform that draws a page recording (a recorded page of a
// report or a print) is one of the previews of their table, which shows it draws its pages from
// images drawn off the window's thread, or draws pages elsewhere than in a window. It draws a
// page when it makes pages' images (a TPageImages, or a class of its own on it), asks a page
// store to draw a page (DrawPage, or a store of pages' Draw), or draws a metafile it names
// itself (a variable, a pointer or a made one of the recording's class).
TEST(PicturePlaces, EveryFileThatDrawsAPageRecordingIsAPreviewOfTheTable) {
  const std::filesystem::path root = KELM_SOURCE_DIR;
  // Files that draw pages outside any window, with where they draw them.
  const std::map<String, const char*> elsewhere = {
      {"report/output/frxPreviewPagesOutput.cpp", "the report's store of pages: a page onto the canvas given (its images', a printer's, an export's)"},
      {"report_legacy/FR_Rich.cpp", "its own recording of a rich text, into the page being made"},
  };
  std::set<String> inTable;
  for (const TPreviewPlace& p : kPreviews)
    for (const char* s : p.Sources) inTable.insert(s);
  const std::regex comment(R"(//[^\n]*|/\*[\s\S]*?\*/)");
  const std::regex include(R"(#\s*include[^\n]*)");
  const std::regex images(R"(\b\w*PageImages\b)");
  const std::regex pageDraw(R"(\bDrawPage\s*\(|\b\w*Pages\w*\s*(->|\.)\s*Draw\s*\()");
  const std::regex metafileName(
      R"(\bTMetafile\s*[*&]?\s*(\w+)\s*[=;(){,]|<TMetafile>\s*[*&]?\s*(\w+)|\bauto\s*[*&]?\s*(\w+)\s*=\s*std::make_\w+<TMetafile>)");
  auto drawsAMetafile = [&](const String& Code) {
    for (auto it = std::sregex_iterator(Code.begin(), Code.end(), metafileName); it != std::sregex_iterator(); ++it)
      for (std::size_t g = 1; g < it->size(); ++g) {
        if (!(*it)[g].matched) continue;
        const String name = (*it)[g].str();
        if (std::regex_search(Code, std::regex("\\b" + name + R"(\s*(->|\.)\s*Draw\s*\()")) ||
            std::regex_search(Code, std::regex(R"(Draw\s*\([^;]*?[,(]\s*[&*]?)" + name + R"((\.get\(\))?\s*\))")))
          return true;
      }
    return false;
  };
  std::set<String> found;
  for (const char* library : {"app", "grid", "controls", "editors", "script", "report", "report_legacy"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / library)) {
      if (e.path().extension() != ".cpp") continue;
      String code = SourceText(e.path());
      // The expressions only where their words are.
      if (code.find("PageImages") == String::npos && code.find("DrawPage") == String::npos &&
          code.find("TMetafile") == String::npos && (code.find("Pages") == String::npos || code.find("Draw") == String::npos))
        continue;
      code = std::regex_replace(std::regex_replace(code, comment, ""), include, "");
      if (std::regex_search(code, images) || std::regex_search(code, pageDraw) || drawsAMetafile(code))
        found.insert(std::filesystem::relative(e.path(), root).generic_string());
    }
  for (const String& f : found)
    EXPECT_TRUE(inTable.count(f) || elsewhere.count(f)) << f << " draws a page recording: give its preview a row of the table";
  // The sweep finds every file of the table and of the list: none is left there after it
  // stopped drawing pages.
  for (const String& f : inTable) EXPECT_TRUE(found.count(f)) << f;
  for (const auto& [f, why] : elsewhere) EXPECT_TRUE(found.count(f)) << f;
}

}  // namespace
