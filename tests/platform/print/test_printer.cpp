// TPrinter: the printer list and selection, device caps and modes, the job's states, pages
// reaching the device, and the PDF printer's file.
#include "PdfReader.h"
#include "PrintTestUtil.h"
#include "TempFolder.h"
#include "print/SheetRecorder.h"
#include "core/SysUtils.h"
#include "core/StrUtils.h"
#include "gui/GdiDC.h"
#include "gui/GdiText.h"
#include "gui/MeasuringDC.h"
#include <cmath>

#include <cstring>
#include <fstream>
#include <functional>

using namespace printtest;
namespace fs = std::filesystem;

using PrinterTest = PrinterFixture;

namespace {

// One page of a list: its title and "page n of N" at the top.
void PrintPage(TPrinter* p, const String& Title, int Page, int Pages) {
  TCanvas* c = p->Canvas();
  c->Font()->SetName("宋体");
  c->Font()->SetSize(14);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(472, 300, Title);
  c->Font()->SetSize(9);
  c->TextOut(472, 600, "第" + IntToStr(Page) + "页 共" + IntToStr(Pages) + "页");
  c->Pen()->SetWidth(1);
  c->PolyPolyline({{472, 800}, {4000, 800}, {472, 1000}, {4000, 1000}}, {2, 2});
}

void PrintDocument(TPrinter* p, const String& Title, int Pages) {
  p->SetTitle(Title);
  p->BeginDoc();
  for (int i = 1; i <= Pages; ++i) {
    if (i > 1) p->NewPage();
    EXPECT_EQ(p->PageNumber(), i);
    PrintPage(p, Title, i, Pages);
  }
  p->EndDoc();
}

// The PDF writer's pages are whole points: the paper in 600-dpi pixels.
// The nearest 600-dpi pixel to a length in tenths of a millimetre: an A4 sheet is 4961 pixels
// wide (210.02 mm), not the 4958 (209.89 mm) that whole points would give.
int PdfPixels(int TenthsMm) { return int(std::lround(TenthsMm / 254.0 * 600)); }

String Message(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const EPrinter& e) {
    return e.Message();
  }
  return "<no EPrinter>";
}

}  // namespace

TEST_F(PrinterTest, ListSelectionAndDefault) {
  Use({"Front desk", "Back office"}, true, 1);
  ASSERT_EQ(P()->Printers()->Count(), 3);
  EXPECT_EQ(P()->Printers()->Strings(0), "Front desk");
  EXPECT_EQ(P()->Printers()->Strings(2), "PDF");
  EXPECT_EQ(P()->PrinterIndex(), 1);  // -1 is the default
  P()->SetPrinterIndex(2);
  EXPECT_TRUE(P()->WritesFile());
  P()->SetPrinterIndex(-1);
  EXPECT_EQ(P()->PrinterIndex(), 1);
  EXPECT_EQ(Message([&] { P()->SetPrinterIndex(3); }), "所选打印机无效");
  P()->SetPrinter("back OFFICE", "", "", nullptr);
  EXPECT_EQ(P()->PrinterIndex(), 1);
  EXPECT_EQ(Message([&] { P()->SetPrinter("Nowhere", "", "", nullptr); }), "打印机“Nowhere”没有安装");
}

// Without any printer, every question about the printer is answered by a clear error.
TEST_F(PrinterTest, NoPrinterAtAll) {
  Use({}, false);
  EXPECT_EQ(P()->Printers()->Count(), 0);
  EXPECT_EQ(P()->PrinterIndex(), -1);
  const String none = "当前没有选择默认打印机";
  EXPECT_EQ(Message([&] { P()->BeginDoc(); }), none);
  EXPECT_EQ(Message([&] { P()->Handle(); }), none);
  EXPECT_EQ(Message([&] { P()->DeviceMode(); }), none);
  EXPECT_FALSE(P()->Printing());
}

// Device caps of the printer's context: resolution, printable area from the printable
// top-left, the sheet and the offset of the printable area on it.
TEST_F(PrinterTest, DeviceCapsOfPrinters) {
  Use({"Recorder"});
  struct Row {
    int Index;
    TPrinterOrientation Orientation;
    int Dpi, HorzRes, VertRes, PhysW, PhysH, OffX, OffY, HorzSize;
  };
  const Row rows[] = {
      {0, poPortrait, 300, 2380, 3388, 2480, 3508, 50, 60, 202},
      {0, poLandscape, 300, 3388, 2380, 3508, 2480, 60, 50, 287},
      {1, poPortrait, 600, PdfPixels(2100), PdfPixels(2970), PdfPixels(2100), PdfPixels(2970), 0, 0, 210},
      {1, poLandscape, 600, PdfPixels(2970), PdfPixels(2100), PdfPixels(2970), PdfPixels(2100), 0, 0, 297},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Index * 10 + int(r.Orientation));
    P()->SetPrinterIndex(r.Index);
    P()->SetOrientation(r.Orientation);
    HDC dc = P()->Handle();
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), r.Dpi);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), r.Dpi);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), r.HorzRes);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), r.VertRes);
    EXPECT_EQ(P()->PageWidth(), r.HorzRes);
    EXPECT_EQ(P()->PageHeight(), r.VertRes);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), r.PhysW);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), r.PhysH);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), r.OffX);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), r.OffY);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), r.HorzSize);
    // The canvas measures with the printer's resolution.
    P()->Canvas()->Font()->SetSize(10);
    EXPECT_EQ(P()->Canvas()->Font()->Height(), -MulDiv(10, r.Dpi, 72));
    P()->SetOrientation(poPortrait);
  }
}

// The device mode: paper, orientation and copies as a job will use them; paper numbers
// and sizes agree with the paper table.
TEST_F(PrinterTest, DeviceModeAndPaperTable) {
  Use({"Recorder"});
  String device, driver, port;
  DEVMODE* mode = nullptr;
  P()->SetPrinterIndex(1);
  P()->GetPrinter(device, driver, port, mode);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(device, "PDF");
  EXPECT_EQ(mode->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(mode->dmDefaultSource, DMBIN_AUTO);
  EXPECT_EQ(mode->dmDuplex, DMDUP_SIMPLEX);
  DEVMODE a5 = *mode;
  a5.dmPaperSize = DMPAPER_A5;
  a5.dmCopies = 3;
  P()->SetPrinter("PDF", "", "", &a5);
  EXPECT_EQ(GetDeviceCaps(P()->Handle(), HORZRES), PdfPixels(1480));
  EXPECT_EQ(P()->Copies(), 3);
  // A paper size of its own.
  DEVMODE custom = a5;
  custom.dmPaperSize = DMPAPER_USER;
  custom.dmPaperWidth = 1000;
  custom.dmPaperLength = 2000;
  P()->SetPrinter("PDF", "", "", &custom);
  EXPECT_EQ(GetDeviceCaps(P()->Handle(), HORZRES), PdfPixels(1000));
  EXPECT_EQ(GetDeviceCaps(P()->Handle(), VERTRES), PdfPixels(2000));

  struct Row {
    short Number;
    short Width, Length;
  };
  const Row papers[] = {{DMPAPER_LETTER, 2159, 2794}, {DMPAPER_A3, 2970, 4200}, {DMPAPER_A4, 2100, 2970},
                        {DMPAPER_A5, 1480, 2100}, {DMPAPER_B5, 1820, 2570}};
  for (const Row& r : papers) {
    const TPaperInfo* p = FindPaper(r.Number);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width, r.Width);
    EXPECT_EQ(p->Length, r.Length);
    EXPECT_EQ(FindPaperBySize(r.Width + 5, r.Length - 5), p);
  }
  EXPECT_EQ(FindPaper(DMPAPER_USER), nullptr);
  EXPECT_EQ(FindPaperBySize(1000, 1000), nullptr);
  std::vector<short> offered = P()->PaperNumbers();
  EXPECT_NE(std::find(offered.begin(), offered.end(), DMPAPER_A4), offered.end());
}

// A job's pages reach the device one by one as recorded pages with their text; calls in the
// wrong state are refused with a clear message.
TEST_F(PrinterTest, JobPagesReachTheDevice) {
  Use({"Recorder"});
  EXPECT_EQ(Message([&] { P()->NewPage(); }), "打印机当前没有在打印");
  EXPECT_EQ(Message([&] { P()->EndDoc(); }), "打印机当前没有在打印");
  P()->SetTitle("项目合同打印");
  P()->BeginDoc();
  EXPECT_TRUE(P()->Printing());
  EXPECT_EQ(Message([&] { P()->BeginDoc(); }), "正在打印");
  EXPECT_EQ(Message([&] { P()->SetPrinterIndex(1); }), "正在打印");
  EXPECT_EQ(Message([&] { P()->SetCopies(2); }), "正在打印");
  PrintPage(P(), "项目合同打印", 1, 2);
  EXPECT_EQ(Log->Events, (std::vector<String>{"begin 项目合同打印"}));
  P()->NewPage();
  EXPECT_EQ(Log->Events.back(), "page");
  PrintPage(P(), "项目合同打印", 2, 2);
  P()->EndDoc();
  EXPECT_FALSE(P()->Printing());
  EXPECT_EQ(Log->Events, (std::vector<String>{"begin 项目合同打印", "page", "page", "end"}));
  ASSERT_EQ(Log->Pages.size(), 2u);
  EXPECT_EQ(Log->Pages[1]->Text(), "项目合同打印\n第2页 共2页");
  EXPECT_EQ(Log->Pages[0]->Width(), 2380);
  EXPECT_EQ(Log->Pages[0]->Dpi(), 300);
  std::vector<TMetaRecordKind> kinds = Log->Pages[0]->RecordKinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), mrLines), 1);
  ASSERT_EQ(Log->Jobs.size(), 1u);
  EXPECT_EQ(Log->Jobs[0].Mode.dmDeviceName, "Recorder");
  // The canvas measures again outside the job.
  EXPECT_GT(P()->Canvas()->TextWidth("x"), 0);
}

// Drawing outside a job measures but prints nothing; a refreshed list keeps the selected
// printer by name.
TEST_F(PrinterTest, MeasuringOutsideAJobAndRefresh) {
  Use({"Front desk", "Back office"});
  P()->Canvas()->TextOut(10, 10, "before the job");
  EXPECT_GT(P()->Canvas()->TextWidth("before"), 0);
  P()->BeginDoc();
  P()->Canvas()->TextOut(10, 10, "on the page");
  P()->EndDoc();
  ASSERT_EQ(Log->Pages.size(), 1u);
  EXPECT_EQ(Log->Pages[0]->Text(), "on the page");

  P()->SetPrinterIndex(1);
  P()->Refresh();
  EXPECT_EQ(P()->PrinterIndex(), 1);
  EXPECT_EQ(P()->Printers()->Strings(1), "Back office");
}

// Abort ends the job at once: the device hears of it and the rest is not printed; a device
// that fails on a page ends the job too.
TEST_F(PrinterTest, AbortAndDeviceFailureEndTheJob) {
  Use({"Recorder"});
  P()->BeginDoc();
  PrintPage(P(), "A", 1, 2);
  P()->Abort();
  EXPECT_FALSE(P()->Printing());
  EXPECT_TRUE(P()->Aborted());
  EXPECT_EQ(Log->Events, (std::vector<String>{"begin ", "abort"}));
  EXPECT_EQ(Message([&] { P()->Abort(); }), "打印机当前没有在打印");

  Log->FailOnPage = 2;
  P()->BeginDoc();
  EXPECT_FALSE(P()->Aborted());
  P()->NewPage();
  EXPECT_EQ(Message([&] { P()->NewPage(); }), "The printer is out of paper");
  EXPECT_FALSE(P()->Printing());
  EXPECT_TRUE(P()->Aborted());
  EXPECT_EQ(Log->Events.back(), "abort");
}

// The process-wide printer can be swapped; the previous one goes back to the caller.
TEST(PrinterGlobal, SetPrinterSwapsTheProcessPrinter) {
  TPrinter* first = Printer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Printer(), first);
  TPrinter mine;
  TPrinter* old = SetPrinter(&mine);
  EXPECT_EQ(old, first);
  EXPECT_EQ(Printer(), &mine);
  EXPECT_EQ(SetPrinter(old), &mine);
  EXPECT_EQ(Printer(), first);
}

// ================================================================ the PDF printer

using PdfPrinter = PrinterFixture;

// Pages printed to "PDF" are text in the file: every page's title and page line.
TEST_F(PdfPrinter, WritesTextThatPdftotextFinds) {
  Use({"Recorder"});
  fs::path dir = PrintTempFolder("pdf");
  fs::path file = dir / "合同列表.pdf";
  P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
  P()->SetFileName(file.string());
  PrintDocument(P(), "项目合同打印", 3);
  ASSERT_TRUE(fs::exists(file));
  std::vector<std::string> pages = PdfPages(file);
  ASSERT_EQ(pages.size(), 3u);
  // pdftotext and the test's own reader of the file's text both find every page's lines.
  std::vector<std::string> own = pdftest::TPdfReader(file.string()).Pages();
  ASSERT_EQ(own.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (const std::string& page : {pages[std::size_t(i)], own[std::size_t(i)]}) {
      EXPECT_NE(page.find("项目合同打印"), std::string::npos) << page;
      EXPECT_NE(page.find("第" + std::to_string(i + 1) + "页 共3页"), std::string::npos) << page;
    }
  }
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

// A file that cannot be created is an error at BeginDoc, and no file appears; an aborted job
// and a job without a file leave none either.
TEST_F(PdfPrinter, UnwritablePathAbortAndMissingNameLeaveNoFile) {
  Use({});
  fs::path dir = PrintTempFolder("pdfbad");
  std::ofstream(dir / "plain.txt") << "x";
  const std::pair<fs::path, String> bad[] = {{dir / "missing" / "out.pdf", "文件或文件夹不存在"},
                                             {dir / "plain.txt" / "out.pdf", "路径中有一项不是文件夹"},
                                             {dir, "这是一个文件夹"}};
  for (const auto& [f, why] : bad) {
    SCOPED_TRACE(f.string());
    P()->SetFileName(f.string());
    EXPECT_EQ(Message([&] { P()->BeginDoc(); }), "无法创建文件“" + f.string() + "”。" + why);
    EXPECT_FALSE(P()->Printing());
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));

  fs::path file = dir / "aborted.pdf";
  P()->SetFileName(file.string());
  P()->BeginDoc();
  PrintPage(P(), "项目合同打印", 1, 2);
  P()->NewPage();
  P()->Abort();
  EXPECT_FALSE(fs::exists(file));

  P()->SetFileName("");
  EXPECT_EQ(Message([&] { P()->BeginDoc(); }), "没有为 PDF 打印机选择输出文件");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // plain.txt
  fs::remove_all(dir);
}

// Text laid out on a measuring context of 600 dpi breaks as it will be printed: the PDF
// printer's context at 600 dpi reports the same cumulative extents, inside a job and outside.
TEST_F(PdfPrinter, MeasuresAsTheMeasuringContextOfItsResolution) {
  Use({"Recorder"});
  TempFolder folder;
  fs::path file = fs::path(folder.Path()) / "measure.pdf";
  P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
  P()->SetFileName(file.string());
  const String text = "合同编号 Contract No. 2026-045, AVATAR ff 金额￥1,234.50";
  auto extents = [&](HDC dc, const String& face, int height) {
    HFONT font = CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<int> e(std::size_t(Length(text)));
    GetTextExtentExPoint(dc, text, -1, 0, nullptr, e.data(), nullptr);
    SelectObject(dc, old);
    DeleteObject(font);
    return e;
  };
  HDC measuring = CreateMeasuringDC(600);
  ASSERT_EQ(GetDeviceCaps(P()->Handle(), LOGPIXELSY), 600);
  for (const char* face : {"Arial", "宋体", "Courier New"}) {
    std::vector<int> reference = extents(measuring, face, -83);
    EXPECT_EQ(extents(P()->Handle(), face, -83), reference) << face;
    P()->BeginDoc();
    EXPECT_EQ(extents(P()->Handle(), face, -83), reference) << face << " in a job";
    P()->Abort();
  }
  DeleteDC(measuring);
}

// ================================================================ sheets with modes of their own

namespace {

// "Page size: W x H pts" of every page, as pdfinfo reads the file.
std::vector<std::string> PdfPageSizes(const fs::path& File, int Pages) {
  std::string cmd = "pdfinfo -f 1 -l " + std::to_string(Pages) + " '" + File.string() + "' 2>&1";
  std::FILE* f = ::popen(cmd.c_str(), "r");
  std::vector<std::string> sizes;
  if (!f) return sizes;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    std::size_t at = s.find(" size: ");
    if (s.rfind("Page", 0) == 0 && at != std::string::npos) {
      std::size_t end = s.find(" pts");
      sizes.push_back(s.substr(at + 7, end - at - 7));
    }
  }
  EXPECT_EQ(::pclose(f), 0);
  return sizes;
}

}  // namespace

// Each sheet of one job is laid out by the mode it comes with; a recorder of sheets measures
// like the device and keeps what each sheet drew.
TEST(PdfSheets, EachSheetTakesThePaperAndOrientationOfItsMode) {
  fs::path dir = PrintTempFolder("sheets");
  std::unique_ptr<TPrintDevice> pdf = CreatePdfPrintDevice();
  DEVMODE portrait = pdf->DefaultMode(), landscape = portrait, a5 = portrait;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  a5.dmPaperSize = DMPAPER_A5;
  pdf->BeginJob(TPrintJob{"sheets", portrait, (dir / "s.pdf").string(), pdf->Caps(portrait)});
  const DEVMODE* modes[] = {&portrait, &landscape, &a5};
  for (const DEVMODE* m : modes) {
    TSheetRecorder rec(pdf->Caps(*m));
    EXPECT_EQ(GetDeviceCaps(rec.DC(), LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(rec.DC(), PHYSICALWIDTH), pdf->Caps(*m).Paper.cx);
    rec.BeginSheet();
    TextOut(rec.DC(), 100, 100, "sheet");
    std::unique_ptr<TMetafile> sheet = rec.EndSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->Text().find("sheet"), String::npos);
    EXPECT_EQ(rec.EndSheet(), nullptr);
    pdf->AddSheet(*sheet, *m);
  }
  pdf->EndJob();
  std::vector<std::string> sizes = PdfPageSizes(dir / "s.pdf", 3);
  ASSERT_EQ(sizes.size(), 3u);
  auto width = [&](int i) { return std::stod(sizes[std::size_t(i)]); };
  EXPECT_NEAR(width(0), 595.3, 1) << sizes[0];  // A4 portrait, 595 x 842 points
  EXPECT_NEAR(width(1), 841.9, 1) << sizes[1];  // turned
  EXPECT_NEAR(width(2), 419.5, 1) << sizes[2];  // A5
  fs::remove_all(dir);
}

// ================================================================ sheets drawn straight onto the device

namespace {

// A page of a printed list: framed cells whose texts are placed by their advances (one of them
// underlined, one placed by the font), a filled rectangle and a rule.
void DrawListSheet(HDC DC) {
  HPEN framePen = CreatePen(PS_SOLID, 6, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(DC, framePen);
  HFONT plain = CreateFont(-75, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT underlined = CreateFont(-75, 0, 0, 0, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(DC, plain);
  SetBkMode(DC, TRANSPARENT);
  const String cells[] = {"HT2024001", "合同 Shanghai Trading Co.", "1,037.50", "2024-02-11"};
  for (int row = 0; row < 3; ++row) {
    int x = 236, y = 236 + row * 131;
    for (int c = 0; c < 4; ++c) {
      const int w = c == 1 ? 1563 : 750;
      const TPoint frame[] = {{x, y}, {x + w, y}, {x + w, y + 131}, {x, y + 131}, {x, y}};
      Polyline(DC, frame, 5);
      SelectObject(DC, row == 1 && c == 0 ? underlined : plain);
      std::vector<int> advances(std::size_t(Length(cells[c])), 41);
      ExtTextOut(DC, x + 16, y + 12, 0, nullptr, cells[c], advances.data());
      x += w;
    }
  }
  SelectObject(DC, plain);
  TextOut(DC, 236, 700, "Total 3 rows");
  HBRUSH fill = CreateSolidBrush(RGB(200, 200, 255));
  HGDIOBJ oldBrush = SelectObject(DC, fill);
  Rectangle(DC, 236, 800, 1000, 900);
  MoveToEx(DC, 236, 1000, nullptr);
  LineTo(DC, 4000, 1000);
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldFont);
  SelectObject(DC, oldPen);
  DeleteObject(fill);
  DeleteObject(underlined);
  DeleteObject(plain);
  DeleteObject(framePen);
}

// A PDF job of two sheets, each begun on a sheet recorder by Sheet; a recorded sheet it returns
// is handed to the device.
void PrintSheets(const fs::path& File,
                 const std::function<std::unique_ptr<TMetafile>(TSheetRecorder&, TPrintDevice&, const DEVMODE&)>& Sheet) {
  std::unique_ptr<TPrintDevice> pdf = CreatePdfPrintDevice();
  DEVMODE mode = pdf->DefaultMode();
  pdf->BeginJob(TPrintJob{"list", mode, File.string(), pdf->Caps(mode)});
  for (int page = 0; page < 2; ++page) {
    TSheetRecorder rec(pdf->Caps(mode));
    if (std::unique_ptr<TMetafile> recorded = Sheet(rec, *pdf, mode)) pdf->AddSheet(*recorded, mode);
  }
  pdf->EndJob();
}

// Every word pdftotext finds in the file with its box, one a line.
std::string PdfWords(const fs::path& File) {
  std::string cmd = "pdftotext -bbox '" + File.string() + "' - 2>&1";
  std::FILE* f = ::popen(cmd.c_str(), "r");
  std::string words;
  if (!f) return words;
  char line[1024];
  while (std::fgets(line, sizeof line, f))
    if (std::strstr(line, "<word ") || std::strstr(line, "<page ")) words += line;
  EXPECT_EQ(::pclose(f), 0);
  return words;
}

using printtest::Count;

}  // namespace

// The PDF printer takes a sheet as it is drawn: nothing is recorded, and pdftotext reads the
// same words at the same places as on the page a recorded sheet of the same drawing becomes.
// Texts placed by their advances go out as glyphs at those advances, closed frames as
// rectangles, and the texts between frames leave the frames' pen alone.
TEST(PdfSheets, ASheetDrawnStraightOntoThePdfPrinterReadsAsItsRecording) {
  fs::path dir = PrintTempFolder("direct");
  PrintSheets(dir / "direct.pdf", [](TSheetRecorder& Rec, TPrintDevice& Pdf, const DEVMODE& Mode) {
    Rec.BeginSheet(Pdf, Mode);
    EXPECT_TRUE(Rec.SheetDirect());
    DrawListSheet(Rec.DC());
    std::unique_ptr<TMetafile> none = Rec.EndSheet();
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(Rec.SheetOpen());
    return none;
  });
  PrintSheets(dir / "recorded.pdf", [](TSheetRecorder& Rec, TPrintDevice&, const DEVMODE&) {
    Rec.BeginSheet();
    DrawListSheet(Rec.DC());
    std::unique_ptr<TMetafile> sheet = Rec.EndSheet();
    EXPECT_NE(sheet, nullptr);
    return sheet;
  });
  const std::string words = PdfWords(dir / "direct.pdf");
  EXPECT_EQ(words, PdfWords(dir / "recorded.pdf"));
  for (const auto& [word, times] : std::vector<std::pair<std::string, int>>{{"HT2024001", 6}, {"合同", 6}, {"Total", 2}})
    EXPECT_EQ(Count(words, ">" + word + "</word>"), times) << word << "\n" << words;

  std::vector<std::string> contents = pdftest::TPdfReader((dir / "direct.pdf").string()).Contents();
  ASSERT_EQ(contents.size(), 2u);
  const std::string& page = contents[0];
  EXPECT_EQ(Count(page, " re\nS"), 12) << page;  // the cells' frames
  // Twelve frames with texts between them: the pen is stated where it changes (for the
  // underline and back, for the rule), not twice for every text.
  EXPECT_LE(Count(page, " w "), 6) << page;
  // The first cell's characters stand 41 pixels apart, as its advances say.
  EXPECT_NE(page.find("252 -316 Td <0001> Tj\n41 0 Td <0002> Tj"), std::string::npos) << page;
  fs::remove_all(dir);
}

// A device that takes recorded sheets only (a system printer, a test's recorder) gets them so
// from a sheet begun for it.
TEST(PdfSheets, ADeviceWithoutDirectSheetsGetsThemRecorded) {
  auto log = std::make_shared<TJobLog>();
  TRecordingDevice device("Recorder", RecorderCaps(), log);
  DEVMODE mode = device.DefaultMode();
  TSheetRecorder rec(device.Caps(mode));
  rec.BeginSheet(device, mode);
  EXPECT_TRUE(rec.SheetOpen());
  EXPECT_FALSE(rec.SheetDirect());
  TextOut(rec.DC(), 100, 100, "recorded");
  std::unique_ptr<TMetafile> sheet = rec.EndSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->Text(), "recorded");
}
