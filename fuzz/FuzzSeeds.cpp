// Writes the seeds no test keeps as a file: an older report (.frf) and its prepared pages
// (.frp), built as the older engine's tests build theirs, and the prepared pages (.fp3) of
// each report definition named on the command line that runs without data; a newer report
// definition (.fr3) and its prepared pages (.fp3) built the same way; pictures of every kind;
// the metafiles the tests write record by record; the script tests' half-written programs, each
// broken and whole, in its language.
//   kelm-fuzz-seeds <corpus folder> [definition.fr3 ...]
// Each seed goes to <corpus folder>/<target>/.
#include "FuzzSupport.h"
#include "LegacyRun.h"

#include "report_legacy/FR_ClassPrepared.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Graphics.h"
#include "gui/Jpeg.h"
#include "gui/Pictures.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxShapes.h"
#include "tests/common/CutSequences.h"
#include "tests/common/IconSamples.h"
#include "tests/common/MetafileSamples.h"
#include "tests/common/MetafileWriter.h"
#include "tests/script/HalfWrittenPrograms.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

TfrBandView* Band(TfrPage* page, int type, const String& name, int top, int height, const String& source = "") {
  auto* b = new TfrBandView;
  b->Name = name;
  b->SetBandType(type);
  b->SetViewBounds(0, top, 700, height);
  b->FormatText = source;
  page->AddObject(b);
  return b;
}

TfrMemoView* Text(TfrPage* page, const String& name, int left, int top, const String& text) {
  auto* m = new TfrMemoView;
  m->Name = name;
  m->SetViewBounds(left, top, 200, 18);
  m->Memo.SetText(text);
  m->FrameTyp = 15;
  m->FrameStyle = 1;
  page->AddObject(m);
  return m;
}

// A list: a title, a page header, three records with a running number and a sum, a page
// footer with its number; a dashed line, a small picture and a dictionary variable.
void BuildLegacyReport(TfrReport& r) {
  TfrPage* page = r.Pages()->Add();
  page->Name = "Page1";
  Band(page, btReportTitle, "ReportTitle1", 10, 30);
  Text(page, "Memo1", 20, 12, "合同清单 [DATE]");
  Band(page, btPageHeader, "PageHeader1", 50, 20);
  Text(page, "Memo2", 20, 52, "编号");
  Band(page, btMasterData, "MasterData1", 80, 20, "3");
  Text(page, "Memo3", 20, 82, "[LINE#] [Total]");
  auto* line = new TfrLineView;
  line->Name = "Line1";
  line->SetViewBounds(300, 80, 200, 0);
  line->FrameTyp = 8;
  line->FrameStyle = 2;
  page->AddObject(line);
  Band(page, btPageFooter, "PageFooter1", 200, 20);
  Text(page, "Memo4", 500, 202, "第 [PAGE#] 页");
  auto* picture = new TfrPictureView;
  picture->Name = "Picture1";
  picture->SetViewBounds(20, 120, 16, 16);
  TBitmap bmp;
  bmp.SetWidth(4);
  bmp.SetHeight(4);
  picture->Picture->SetGraphic(&bmp);
  page->AddObject(picture);
  r.Dictionary()->Variables->SetVariable(" Total", Variant("[LINE#] * 2"));
}

// The same list in the newer engine: three rows of a data band without a data set, with a
// dashed line, a dotted ellipse and framed texts.
void BuildReport(TfrxReport& r) {
  auto* page = new TfrxReportPage(&r);
  page->SetName("Page1");
  page->SetPaperSize(9);
  auto* header = new TfrxPageHeader(page);
  header->SetName("PageHeader1");
  header->SetHeight(30);
  auto* title = new TfrxMemoView(header);
  title->SetName("Title");
  title->SetText("合同清单 [Date]");
  title->SetBounds(0, 0, 300, 20);
  auto* master = new TfrxMasterData(page);
  master->SetName("MasterData1");
  master->SetTop(60);
  master->SetHeight(24);
  master->SetRowCount(3);
  auto* row = new TfrxMemoView(master);
  row->SetName("Row");
  row->SetText("[Line#] <b>[Line#]</b> [Date]");
  row->SetAllowHTMLTags(true);
  row->SetBounds(0, 0, 200, 20);
  row->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  row->Frame()->SetStyle(fsDash);
  auto* line = new TfrxLineView(master);
  line->SetName("Line1");
  line->SetBounds(220, 10, 200, 0);
  line->Frame()->SetStyle(fsDot);
  auto* shape = new TfrxShapeView(master);
  shape->SetName("Shape1");
  shape->SetShape(skEllipse);
  shape->SetBounds(440, 0, 60, 20);
  shape->Frame()->SetStyle(fsDashDot);
  auto* footer = new TfrxPageFooter(page);
  footer->SetName("PageFooter1");
  footer->SetTop(200);
  footer->SetHeight(30);
  auto* number = new TfrxMemoView(footer);
  number->SetName("PageNo");
  number->SetText("第 [Page#] 页");
  number->SetBounds(500, 0, 100, 20);
}

// The grid's interchange format: three columns, a record of an integer, a text and a null,
// and the end tag.
String InterchangeRecords() {
  const int columns = 3;
  String data = String("VCLDBIF\x01", 8) + String(reinterpret_cast<const char*>(&columns), 4);
  for (const char* name : {"Code", "Amount", "Qty"}) data += String(1, char(std::strlen(name))) + name + '\0';
  data += String("\x05\x02\x00\x00\x00" "R7", 7) + String("\x03\x07\x00\x00\x00", 5) + String("\x02", 1);
  data.push_back('\0');
  return data;
}

void Write(const std::filesystem::path& file, TMemoryStream& m) {
  std::filesystem::create_directories(file.parent_path());
  TFileStream f(file.string(), fmCreate);
  if (m.Size() > 0) f.WriteBuffer(m.Memory(), m.Size());
  std::cout << file.string() << "\n";
}

String Icon(int W, int H, int Bits, bool Cursor) {
  return icon_samples::IconFile(icon_samples::IconImage(W, H, Bits), W, H, Cursor);
}

void WriteBytes(const std::filesystem::path& File, const String& Bytes) {
  TMemoryStream m;
  if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  Write(File, m);
}

// The script tests' programs with an operator short of its operand (at every level, in
// statements, conditions, arguments and indexes), and the same programs whole: the mutations
// of one lead to the other and to the places between.
void WriteScripts(const std::filesystem::path& Root) {
  const std::pair<std::string_view, const char*> targets[] = {
      {"PascalScript", "fuzz_script_pascal"}, {"C++Script", "fuzz_script_cpp"},
      {"BasicScript", "fuzz_script_basic"},   {"JScript", "fuzz_script_js"}};
  int n = 0;
  for (const THalfWritten& row : kHalfWritten) {
    const char* target = nullptr;
    for (const auto& [language, name] : targets)
      if (language == row.Language) target = name;
    const std::string number = std::to_string(n++);
    WriteBytes(Root / target / ("half-written-" + number), HalfWrittenText(row, ""));
    WriteBytes(Root / target / ("whole-" + number), HalfWrittenText(row, row.Operand));
  }
}

// Pictures of every kind the readers tell apart, each as a file and in the streamed form (the
// graphic's class name, then its data): bitmaps of each written depth, JPEG pictures (baseline,
// progressive, grey), icons and cursors of each depth, a placeable WMF and an EMF.
void WritePictures(const std::filesystem::path& Folder) {
  TBitmap bmp;
  bmp.SetSize(12, 9);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, 12, 9});
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect({2, 2, 7, 6});
  std::vector<std::pair<std::unique_ptr<TGraphic>, String>> graphics;
  for (auto [format, name] : {std::pair<TPixelFormat, const char*>{pf24bit, "small.bmp"}, {pf1bit, "mono.bmp"}, {pf32bit, "deep.bmp"}}) {
    auto b = std::make_unique<TBitmap>();
    b->Assign(&bmp);
    b->SetPixelFormat(format);
    graphics.emplace_back(std::move(b), name);
  }
  for (int kind = 0; kind < 3; ++kind) {
    auto j = std::make_unique<TJPEGImage>();
    j->SetProgressiveEncoding(kind == 1);
    j->SetGrayscale(kind == 2);
    j->Assign(&bmp);
    j->JPEGNeeded();
    graphics.emplace_back(std::move(j), kind == 0 ? "photo.jpg" : kind == 1 ? "progressive.jpg" : "grey.jpg");
  }
  for (auto& [graphic, name] : graphics) {
    TMemoryStream file, streamed;
    graphic->SaveToStream(&file);
    Write(Folder / name, file);
    TPicture picture;
    picture.SetGraphic(graphic.get());
    picture.WriteData(&streamed);
    Write(Folder / (name + ".data"), streamed);
  }
  // Files whose readers keep the bytes: each in the streamed form under its class's name.
  const std::pair<String, String> files[] = {
      {"icon1.ico", Icon(16, 16, 1, false)},   {"icon4.ico", Icon(16, 16, 4, false)},
      {"icon8.ico", Icon(8, 8, 8, false)},     {"icon24.ico", Icon(8, 8, 24, false)},
      {"icon32.ico", Icon(8, 8, 32, false)},   {"cursor4.cur", Icon(16, 16, 4, true)},
      {"cursor32.cur", Icon(16, 16, 32, true)}, {"drawing.wmf", metafile_samples::Wmf()},
      {"drawing.emf", metafile_samples::Emf()}};
  for (const auto& [name, bytes] : files) {
    WriteBytes(Folder / name, bytes);
    const String cls = EndsText(".wmf", name) || EndsText(".emf", name) ? "TForeignMetafile" : "TIcon";
    WriteBytes(Folder / (name + ".data"), String(1, char(cls.size())) + cls + bytes);
  }
}

// The metafiles the tests write record by record: drawings, text in both encodings and faces,
// bitmaps of each depth, a JPEG and a PNG held in a bitmap record, many shapes.
// Rectangles mixed by XOR and NOTXOR, outlined and not, with lines of the copy mode between
// them: on paper a run of vectors the lines join.
String XorAmongLines() {
  metafile_writer::TEmfWriter w;
  for (int i = 0; i < 6; ++i) {
    w.Select(i % 3 == 0 ? w.Pen(5, 0, 0) : w.Pen(0, 0, metafile_writer::Rgb(0, 40 * i, 0)));
    w.Select(w.Brush(0, metafile_writer::Rgb(40 * i, 160, 220)));
    w.Rop2(i % 2 == 0 ? 7 : 10);
    w.Rectangle(4 + 7 * i, 3 + 5 * i, 30 + 5 * i, 24 + 3 * i);
    w.Rop2(13);
    w.LineTo(60 - 9 * i, 6 + 7 * i);
  }
  return w.Bytes(64, 48);
}

void WriteMetafiles(const std::filesystem::path& Folder) {
  using namespace metafile_samples;
  TBitmap blue;
  blue.SetSize(6, 4);
  blue.Canvas()->Brush()->SetColor(clBlue);
  blue.Canvas()->FillRect({0, 0, 6, 4});
  TJPEGImage jpeg;
  jpeg.Assign(&blue);
  TMemoryStream jpegBytes;
  jpeg.SaveToStream(&jpegBytes);
  const std::filesystem::path png = Folder / "blue.png.tmp";
  std::filesystem::create_directories(Folder);
  blue.SaveToPngFile(png.string());
  String pngBytes;
  ReadFileToString(png.string(), pngBytes);
  std::filesystem::remove(png);
  const std::pair<String, String> files[] = {
      {"drawing.wmf", Wmf()},
      {"drawing.emf", Emf()},
      {"coloured.wmf", ColouredWmf()},
      {"text.emf", EmfWithText(u"Picture text 合同")},
      {"text-wide.emf", EmfText(u"No.合同 7", u"Sans")},
      {"text-gbk.emf", EmfText(u"\xD6\xD0\xCE\xC4", u"SimSun", 0, true, 134)},
      {"bitmap1.emf", EmfWithBitmap(16, 8, 1)},
      {"bitmap24.emf", EmfWithBitmap(5, 3, 24)},
      {"jpeg.emf", EmfWithImage(4, String(static_cast<const char*>(jpegBytes.Memory()), std::size_t(jpegBytes.Size())), 6, 4)},
      {"png.emf", EmfWithImage(5, pngBytes, 6, 4)},
      {"rectangles.emf", EmfWithRectangles(300)},
      {"xor-lines.emf", XorAmongLines()},
  };
  for (const auto& [name, bytes] : files) WriteBytes(Folder / name, bytes);
}

// Texts that end in every sequence cut short (each lead byte with each of its shorter lengths,
// the start of a held stray byte among them), after ASCII and after Chinese, and a text of
// whole characters of every length with held stray bytes.
void WriteTexts(const std::filesystem::path& Folder) {
  int n = 0;
  for (const String& seq : CutShortSequences())
    for (const char* before : {"ab", "中文"}) WriteBytes(Folder / ("cut" + std::to_string(n++) + ".txt"), before + seq);
  WriteBytes(Folder / "whole.txt", "a\xC3\xA9中\xF0\xA0\x80\x80\xED\xB3\xA4\xED\xB2\xB8'x'\r\n\xE4");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: kelm-fuzz-seeds <corpus folder> [definition.fr3 ...]\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  fuzz::Init(&argc, &argv);
  {
    TfrReport r(nullptr);
    r.SetShowProgress(false);
    BuildLegacyReport(r);
    TMemoryStream frf;
    r.SaveToStream(&frf);
    Write(root / "fuzz_frf" / "list.frf", frf);
    fuzz::PrepareLegacyEngine();
    if (!r.PrepareReport()) {
      std::cerr << "the older report did not run\n";
      return 1;
    }
    TMemoryStream frp;
    r.PreparedPages()->SaveToStream(&frp);
    Write(root / "fuzz_frp" / "list.frp", frp);
  }
  {
    TfrxReport r(nullptr);
    BuildReport(r);
    TMemoryStream fr3;
    r.SaveToStream(&fr3);
    Write(root / "fuzz_fr3" / "list.fr3", fr3);
    if (!r.Prepare()) {
      std::cerr << "the report did not run: " << r.Errors()->Text() << "\n";
      return 1;
    }
    TMemoryStream fp3;
    static_cast<TfrxPreviewPages*>(r.PreviewPages())->SaveToStream(&fp3);
    Write(root / "fuzz_fp3" / "list.fp3", fp3);
  }
  {
    const String bytes = InterchangeRecords();
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    Write(root / "fuzz_grid_import" / "records.dbif", m);
  }
  WritePictures(root / "fuzz_picture");
  WriteMetafiles(root / "fuzz_metafile");
  WriteScripts(root);
  WriteTexts(root / "fuzz_text");
  for (int i = 2; i < argc; ++i) {
    TfrxReport r(nullptr);
    r.EngineOptions()->SetNewSilentMode(simSilent);
    r.LoadFromFile(argv[i]);
    if (!r.Prepare()) {
      std::cerr << argv[i] << ": " << r.Errors()->Text() << "\n";
      continue;
    }
    TMemoryStream fp3;
    static_cast<TfrxPreviewPages*>(r.PreviewPages())->SaveToStream(&fp3);
    Write(root / "fuzz_fp3" / (std::filesystem::path(argv[i]).stem().string() + ".fp3"), fp3);
  }
  return 0;
}
