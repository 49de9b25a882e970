// Metafiles to PDF (and to a bitmap) against bare drawing: QPainter drawing the same shapes,
// with the same pens, brushes and text, from the generator's own list — the drawing a program
// that knew the shapes would do.
// - A report of 200 distinct EMFs (10 A4 pages of 20 pictures; each picture a panel, an
//   ellipse, a triangle, a chart line and two texts, distinct by its colours and its line)
//   saved as a report file. The whole run: the file read, the report prepared and printed to
//   the PDF printer (goal 1.5 x); printing alone: the report read and prepared before the
//   clock starts, its pictures' readings forgotten, printed (goal 1.2 x). The peer draws each
//   picture's shapes at the same place of the same page onto a PDF writer of the same
//   resolution, into a file, reading nothing but its list.
// - An EMF of 1,000,000 rectangles (24 MB) read and played into a square on an A4 page of a
//   PDF writer at 600 dpi, and onto a bitmap of 1000 × 1000 pixels; the peer draws the same
//   rectangles with the same pen and brush onto the same device (goal 1.3 x each).
// - An EMF of 200,000 mixed primitives (27 MB: half polylines of 16 points with a one-pixel
//   pen, the rest filled rectangles, filled polygons and short texts, in a chart's dozen
//   colours) read and played into the same square, and onto a bitmap of its own size; the peer
//   draws the same shapes (goal 1.3 x each).
// - Mix modes on paper: 1,000 rectangles mixed by XOR and NOTXOR, and 500 of a hatch mixed by
//   XOR, each followed by a line, and the 1,000 rectangles one after another without the lines,
//   played into the same square of a 600-dpi PDF, against the same pictures of plain fills
//   (goal 10 x); the mixed PDFs read back by pdftoppm show the pixels the pictures played onto a
//   bitmap show.
// Before timing, the program checks what both sides wrote: both PDFs of the report hold the 400
// texts (pdftotext) and no image (pdfimages), both PDFs of the rectangles draw every rectangle
// (qpdf), both PDFs of the mixed primitives (at 600 dpi and at 96) hold every text and no
// image, their sizes printed, both bitmaps of the rectangles are the same pixels, and both of the
// mixed primitives cover the bitmap alike (three in four of the peer's pixels the same: 200,000
// shapes over each other, their edges rounded apart). Both sides of each pair run on this thread;
// the time is the thread's processor time (the machine is shared).
#include "BenchPdf.h"
#include "BenchUtil.h"
#include "MetafileWriter.h"

#include "gui/Application.h"
#include "gui/Graphics_p.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "print/Printers.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/store/frxPreviewPages.h"
#include "core/Streams.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using metafile_writer::Rgb;
using metafile_writer::TPoint16;

// ---------------------------------------------------------------- the generator

// A shape of a picture, in its logical units (pixels at 96 dpi). Rectangles and ellipses span
// From to To, their right and bottom edges outside; a text stands with its cell's top-left at
// From. A pen of width 0 or 1 is one device pixel wide; Pen false: no outline; Brush false:
// no fill.
struct TShape {
  enum TKind { Rectangle, Ellipse, Polygon, Polyline, Label } Kind;
  std::vector<TPoint16> Points{};
  bool Pen = true;
  int PenWidth = 1;
  std::uint32_t PenColour = 0;
  bool Brush = false;
  std::uint32_t BrushColour = 0;
  std::u16string Text{};
  int FontHeight = 0, Weight = 400;  // the em, in logical units
  std::u16string Face{};
  std::uint32_t TextColour = 0;
};

constexpr int kPictureWidth = 200, kPictureHeight = 100;

// The N-th picture's shapes: a panel, an ellipse, a triangle, a chart line through 12 points
// and two texts, its colours and its line its own.
std::vector<TShape> PictureShapes(int N) {
  std::vector<TShape> s;
  s.push_back({.Kind = TShape::Rectangle, .Points = {{0, 0}, {200, 100}}, .PenColour = 0, .Brush = true,
               .BrushColour = Rgb(255, 250, N % 256)});
  s.push_back({.Kind = TShape::Ellipse, .Points = {{130, 8}, {192, 58}}, .Pen = false, .Brush = true,
               .BrushColour = Rgb(0, N % 256, 255)});
  s.push_back({.Kind = TShape::Polygon, .Points = {{10, 94}, {50, 62}, {90, 94}}, .PenColour = Rgb(N % 256, 0, 0),
               .Brush = true, .BrushColour = Rgb(255, (N * 7) % 256, 0)});
  TShape line{.Kind = TShape::Polyline, .PenWidth = 2, .PenColour = Rgb(0, 100, N % 256)};
  for (int i = 0; i < 12; ++i) line.Points.push_back({100 + i * 8, 90 - (N * 13 + i * 29) % 30});
  s.push_back(line);
  const std::string title = "Picture " + std::to_string(N), total = "Total " + std::to_string(N * 37);
  s.push_back({.Kind = TShape::Label, .Points = {{10, 8}}, .Text = std::u16string(title.begin(), title.end()),
               .FontHeight = 20, .Face = u"Arial"});
  s.push_back({.Kind = TShape::Label, .Points = {{10, 36}}, .Text = std::u16string(total.begin(), total.end()),
               .FontHeight = 14, .Weight = 700, .Face = u"Arial", .TextColour = Rgb(128, 0, 0)});
  return s;
}

QColor ColourOf(std::uint32_t C) { return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)); }

QFont FontOf(const TShape& S) {
  QFont f(QString::fromStdU16String(S.Face));
  f.setPixelSize(S.FontHeight);
  f.setWeight(QFont::Weight(S.Weight));
  return f;
}

// The advances of a text in its font, whole logical units, as a program's recording writes them.
std::vector<int> Advances(const TShape& S) {
  const QFontMetricsF metrics(FontOf(S));
  std::vector<int> dx;
  for (char16_t c : S.Text) dx.push_back(int(std::lround(metrics.horizontalAdvance(QChar(c)))));
  return dx;
}

// The shapes as an EMF of Width × Height, as a program drawing them on a metafile's device
// context records them: each shape's pen and brush (or font) made, selected, used and deleted;
// or, Shared, each pen, brush and font made once, when first used, and selected for each shape
// (a program that keeps its chart's pens).
String EmfOf(const std::vector<TShape>& Shapes, int Width = kPictureWidth, int Height = kPictureHeight, bool Shared = false) {
  metafile_writer::TEmfWriter w;
  constexpr int kNullPen = 8, kNullBrush = 5, kBlackPen = 7, kWhiteBrush = 0;
  constexpr std::uint32_t kStock = 0x80000000u;
  std::map<std::pair<int, std::uint32_t>, int> pens;
  std::map<std::uint32_t, int> brushes;
  std::map<std::pair<int, int>, int> fonts;
  auto pen = [&](const TShape& S) {
    if (!Shared) return w.Pen(0, S.PenWidth, S.PenColour);
    auto [it, made] = pens.try_emplace({S.PenWidth, S.PenColour}, 0);
    if (made) it->second = w.Pen(0, S.PenWidth, S.PenColour);
    return it->second;
  };
  auto brush = [&](const TShape& S) {
    if (!Shared) return w.Brush(0, S.BrushColour);
    auto [it, made] = brushes.try_emplace(S.BrushColour, 0);
    if (made) it->second = w.Brush(0, S.BrushColour);
    return it->second;
  };
  w.BkMode(1);
  for (const TShape& s : Shapes) {
    if (s.Kind == TShape::Label) {
      int font = 0;
      if (!Shared) {
        font = w.Font(-s.FontHeight, 0, s.Weight, s.Face);
      } else {
        auto [it, made] = fonts.try_emplace({s.FontHeight, s.Weight}, 0);
        if (made) it->second = w.Font(-s.FontHeight, 0, s.Weight, s.Face);
        font = it->second;
      }
      w.Select(font);
      w.TextColour(s.TextColour);
      String chars;
      for (char16_t c : s.Text) metafile_writer::Put16(chars, c);
      w.TextRecord(84, s.Points[0].X, s.Points[0].Y, chars, int(s.Text.size()), Advances(s));
      if (Shared) continue;
      w.Select(int(kStock | 13));  // SYSTEM_FONT
      w.Record(40, {font});       // DELETEOBJECT
      continue;
    }
    const int p = s.Pen ? pen(s) : 0;
    const int b = s.Brush ? brush(s) : 0;
    w.Select(s.Pen ? p : int(kStock | kNullPen));
    w.Select(s.Brush ? b : int(kStock | kNullBrush));
    const TPoint16 a = s.Points[0];
    switch (s.Kind) {
      case TShape::Rectangle: w.Rectangle(a.X, a.Y, s.Points[1].X, s.Points[1].Y); break;
      case TShape::Ellipse: w.Ellipse(a.X, a.Y, s.Points[1].X, s.Points[1].Y); break;
      case TShape::Polygon: w.Polygon(s.Points); break;
      case TShape::Polyline: {
        String r;
        for (int v : {0, 0, -1, -1}) metafile_writer::Put32(r, v);
        metafile_writer::Put32(r, std::int64_t(s.Points.size()));
        for (const TPoint16& pt : s.Points) {
          metafile_writer::Put32(r, pt.X);
          metafile_writer::Put32(r, pt.Y);
        }
        w.Record(4, r);  // POLYLINE
        break;
      }
      case TShape::Label: break;
    }
    if (Shared) continue;
    w.Select(int(kStock | kBlackPen));
    w.Select(int(kStock | kWhiteBrush));
    if (s.Pen) w.Record(40, {p});
    if (s.Brush) w.Record(40, {b});
  }
  return w.Bytes(Width, Height);
}

// The peer: the shapes of a picture of Width × Height drawn into Target (in the painter's
// coordinates) by a program that knows them, with the same pens, brushes and text.
void DrawShapes(QPainter& P, const std::vector<TShape>& Shapes, const QRectF& Target, int Width = kPictureWidth,
                int Height = kPictureHeight) {
  P.save();
  P.translate(Target.topLeft());
  P.scale(Target.width() / Width, Target.height() / Height);
  for (const TShape& s : Shapes) {
    const QPointF a(s.Points[0].X, s.Points[0].Y);
    if (s.Kind == TShape::Label) {
      const QFont font = FontOf(s);
      P.setFont(font);
      P.setPen(ColourOf(s.TextColour));
      P.drawText(a + QPointF(0, QFontMetricsF(font).ascent()), QString::fromStdU16String(s.Text));
      continue;
    }
    QPen pen(Qt::NoPen);
    if (s.Pen) {
      pen = QPen(ColourOf(s.PenColour), s.PenWidth > 1 ? s.PenWidth : 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
    P.setPen(pen);
    P.setBrush(s.Brush ? QBrush(ColourOf(s.BrushColour)) : QBrush(Qt::NoBrush));
    QPolygonF points;
    for (const TPoint16& p : s.Points) points << QPointF(p.X, p.Y);
    switch (s.Kind) {
      case TShape::Rectangle: P.drawRect(QRectF(points[0], points[1])); break;
      case TShape::Ellipse: P.drawEllipse(QRectF(points[0], points[1])); break;
      case TShape::Polygon: P.drawPolygon(points); break;
      case TShape::Polyline: P.drawPolyline(points); break;
      case TShape::Label: break;
    }
  }
  P.restore();
}

// ---------------------------------------------------------------- the report of 200 pictures

constexpr int kPages = 10, kPerPage = 20, kColumns = 4, kPictures = kPages * kPerPage;
constexpr double kBoxWidth = 160, kBoxHeight = 80, kGap = 20;  // a picture's box, report pixels (96 dpi)

struct TPictures {
  std::vector<std::vector<TShape>> Shapes;  // the peer's list
  std::vector<String> Emf;                  // the same drawn as EMFs
};

const TPictures& Pictures() {
  static const TPictures pictures = [] {
    TPictures p;
    for (int i = 1; i <= kPictures; ++i) {
      p.Shapes.push_back(PictureShapes(i));
      p.Emf.push_back(EmfOf(p.Shapes.back()));
    }
    return p;
  }();
  return pictures;
}

QRectF Box(int I) {
  const int at = I % kPerPage;
  return {(at % kColumns) * (kBoxWidth + kGap), (at / kColumns) * (kBoxHeight + kGap), kBoxWidth, kBoxHeight};
}

std::string Temp(const std::string& Name) { return bench::ProcessTempFile(Name); }

// A file written once for the run, removed when the program ends.
struct TRunFile {
  std::string Name;
  ~TRunFile() {
    std::error_code ec;
    std::filesystem::remove(Name, ec);
  }
};

// The report file: 10 A4 pages without margins, each a title band of 20 picture objects.
std::string ReportFile() {
  static const TRunFile file{[] {
    const std::string f = Temp("metafiles.fr3");
    TfrxReport report{nullptr};
    report.EngineOptions()->SetNewSilentMode(simSilent);
    report.PrintOptions()->SetShowDialog(false);
    for (int page = 0; page < kPages; ++page) {
      auto* p = new TfrxReportPage(&report);
      p->SetName("Page" + std::to_string(page + 1));
      p->SetPaperSize(9);
      for (auto set : {&TfrxReportPage::SetLeftMargin, &TfrxReportPage::SetRightMargin, &TfrxReportPage::SetTopMargin,
                       &TfrxReportPage::SetBottomMargin})
        (p->*set)(0);
      auto* title = new TfrxReportTitle(p);
      title->SetName("Title" + std::to_string(page + 1));
      title->SetBounds(0, 0, 718, 500);
      for (int i = page * kPerPage; i < (page + 1) * kPerPage; ++i) {
        auto* v = new TfrxPictureView(title);
        v->SetName("Picture" + std::to_string(i + 1));
        const QRectF box = Box(i);
        v->SetBounds(box.x(), box.y(), box.width(), box.height());
        TStringStream bytes(Pictures().Emf[std::size_t(i)]);
        bytes.SetPosition(0);
        v->LoadPictureFromStream(&bytes);
      }
    }
    report.SaveToFile(f);
    ForgetReadMetafiles();
    return f;
  }()};
  return file.Name;
}

// Ours, the whole run: the report read from its file, prepared and printed to File.
bool LoadReport(TfrxReport& Report) {
  Report.EngineOptions()->SetNewSilentMode(simSilent);
  if (!Report.LoadFromFile(ReportFile())) return false;
  Report.PrintOptions()->SetShowDialog(false);
  return Report.Prepare();
}

bool PrintPrepared(TfrxReport& Report, const std::string& File) {
  ReportPrinters()->CurrentPrinter()->OutputFileName = File;
  return static_cast<TfrxPreviewPages*>(Report.PreviewPages())->Print();
}

bool WholeRun(const std::string& File) {
  ForgetReadMetafiles();
  TfrxReport report{nullptr};
  return LoadReport(report) && PrintPrepared(report, File);
}

constexpr double kScale = 600.0 / 96;  // report pixels to the PDF writer's at 600 dpi

// An A4 page without margins at Dpi (the PDF printer's 600 unless said).
void SetA4(QPdfWriter& Writer, int Dpi = 600) {
  Writer.setResolution(Dpi);
  Writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

// The peer: every picture's shapes drawn at its place on its page.
bool DrawPeer(const std::string& File) {
  QPdfWriter writer(QString::fromStdString(File));
  SetA4(writer);
  QPainter painter(&writer);
  for (int i = 0; i < kPictures; ++i) {
    if (i > 0 && i % kPerPage == 0) writer.newPage();
    const QRectF box = Box(i);
    DrawShapes(painter, Pictures().Shapes[std::size_t(i)],
               QRectF(box.x() * kScale, box.y() * kScale, box.width() * kScale, box.height() * kScale));
  }
  return painter.end();
}

// ---------------------------------------------------------------- 1,000,000 rectangles

constexpr int kRectangles = 1000000, kSide = 1000;

// The i-th rectangle: rows of 4-pixel cells over the picture, again and again (right and
// bottom outside it).
QRect Cell(int I) {
  const int x = (I % 250) * 4, y = (I / 250) % 250 * 4;
  return QRect(QPoint(x, y), QPoint(x + 3, y + 3));
}

// The EMF, written straight into its bytes: a green brush selected, the rectangles, the end.
const std::shared_ptr<const TBytes>& RectanglesEmf() {
  static const std::shared_ptr<const TBytes> file = [] {
    constexpr std::size_t header = 108, brush = 24, select = 12, rect = 24, eof = 20;
    auto bytes = std::make_shared<TBytes>(header + brush + select + rect * kRectangles + eof);
    TBytes& b = *bytes;
    std::size_t at = 0;
    auto put = [&](std::uint32_t v) {
      std::memcpy(b.data() + at, &v, 4);
      at += 4;
    };
    for (std::uint32_t v : {1u, std::uint32_t(header), 0u, 0u, std::uint32_t(kSide - 1), std::uint32_t(kSide - 1), 0u,
                            0u, std::uint32_t(kSide * 2540 / 96), std::uint32_t(kSide * 2540 / 96), 0x464D4520u,
                            0x10000u, std::uint32_t(b.size()), std::uint32_t(kRectangles + 4), 2u, 0u, 0u, 0u, 1920u,
                            1080u, 508u, 286u, 0u, 0u, 0u, 508000u, 285750u})
      put(v);
    for (std::uint32_t v : {39u, 24u, 1u, 0u, 0x008000u, 0u, 37u, 12u, 1u}) put(v);
    for (int i = 0; i < kRectangles; ++i) {
      const QRect r = Cell(i);
      for (std::uint32_t v : {43u, 24u, std::uint32_t(r.left()), std::uint32_t(r.top()), std::uint32_t(r.right() + 1),
                              std::uint32_t(r.bottom() + 1)})
        put(v);
    }
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) put(v);
    return std::shared_ptr<const TBytes>(std::move(bytes));
  }();
  return file;
}

// Where a picture goes on the A4 page at Dpi: a square of 718 report pixels inside a margin of
// 10 mm.
QRectF PageSquare(int Dpi = 600) {
  const double margin = 10 * Dpi / 25.4, side = 718.0 * Dpi / 96;
  return {margin, margin, side, side};
}

// An EMF read and played into the square of a page at Dpi, whole (neither cut by its bound nor
// stopped by its device).
bool PlayOntoPdf(const std::string& File, const std::shared_ptr<const TBytes>& Emf, int Dpi = 600) {
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(Emf);
  if (!records->Error().empty()) return false;
  QPdfWriter writer(QString::fromStdString(File));
  SetA4(writer, Dpi);
  QPainter painter(&writer);
  const TMetafileRecords::TPlayCost cost = records->RenderCosted(painter, PageSquare(Dpi));
  return painter.end() && cost.Whole();
}

const std::vector<QRect>& Cells() {
  static const std::vector<QRect> cells = [] {
    std::vector<QRect> out;
    out.reserve(kRectangles);
    for (int i = 0; i < kRectangles; ++i) out.push_back(Cell(i));
    return out;
  }();
  return cells;
}

// The peer on paper: the rectangles in the picture's units, mapped onto the square by the
// program itself (QPainter's fast path: with a scaling transform the PDF engine writes each
// rectangle as a path of five points instead of one "re").
bool DrawRectanglesPdf(const std::string& File) {
  QPdfWriter writer(QString::fromStdString(File));
  SetA4(writer);
  QPainter painter(&writer);
  const QRectF square = PageSquare();
  const double scale = square.width() / kSide;
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(QColor(0, 128, 0));
  for (const QRect& r : Cells())
    painter.drawRect(QRectF(square.left() + r.left() * scale, square.top() + r.top() * scale, r.width() * scale,
                            r.height() * scale));
  return painter.end();
}

QImage& Bitmap() {
  static QImage image(kSide, kSide, QImage::Format_RGB32);
  return image;
}

bool PlayOntoBitmap() {
  Bitmap().fill(Qt::white);
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(RectanglesEmf());
  if (!records->Error().empty()) return false;
  QPainter painter(&Bitmap());
  records->Render(painter, QRectF(0, 0, kSide, kSide));
  return true;
}

// The peer on pixels: each rectangle's outline through its pixels from left to right - 1, as
// GDI draws it.
bool DrawRectanglesBitmap() {
  Bitmap().fill(Qt::white);
  QPainter painter(&Bitmap());
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(QColor(0, 128, 0));
  for (const QRect& r : Cells()) painter.drawRect(r.adjusted(0, 0, -1, -1));
  return true;
}

// ---------------------------------------------------------------- mixed primitives

// An EMF of mixed primitives (24 MB), as a drawing of many charts records them: half are
// polylines of 16 points with a one-pixel pen, the rest filled rectangles, filled polygons and
// short texts in turn, in a chart's dozen colours, spread over a picture of 1000 × 1000.
constexpr int kMixedSide = 1000, kMixedShapes = 200000;

struct TMixed {
  std::vector<TShape> Shapes;                 // the peer's list
  std::shared_ptr<const TBytes> Emf;          // the same drawn as an EMF
  int Texts = 0;
};

const TMixed& Mixed() {
  static const TMixed mixed = [] {
    TMixed m;
    std::uint32_t seed = 12345;
    auto next = [&seed](int Below) {
      seed = seed * 1664525u + 1013904223u;
      return int((seed >> 8) % std::uint32_t(Below));
    };
    // A chart's colours: a dozen, each pen, brush and font made once.
    const std::uint32_t palette[] = {Rgb(0x1F, 0x77, 0xB4), Rgb(0xFF, 0x7F, 0x0E), Rgb(0x2C, 0xA0, 0x2C), Rgb(0xD6, 0x27, 0x28),
                                     Rgb(0x94, 0x67, 0xBD), Rgb(0x8C, 0x56, 0x4B), Rgb(0xE3, 0x77, 0xC2), Rgb(0x7F, 0x7F, 0x7F),
                                     Rgb(0xBC, 0xBD, 0x22), Rgb(0x17, 0xBE, 0xCF), Rgb(0, 0, 0), Rgb(0x40, 0x40, 0x80)};
    auto colour = [&next, &palette] { return palette[next(int(std::size(palette)))]; };
    m.Shapes.reserve(kMixedShapes);
    for (int i = 0; i < kMixedShapes; ++i) {
      const int x = next(kMixedSide - 48), y = next(kMixedSide - 48);
      if (i % 2 == 0) {
        TShape line{.Kind = TShape::Polyline, .PenColour = colour()};
        for (int j = 0; j < 16; ++j) line.Points.push_back({x + 3 * j, y + next(40)});
        m.Shapes.push_back(line);
      } else if (i % 6 == 1) {
        m.Shapes.push_back({.Kind = TShape::Rectangle, .Points = {{x, y}, {x + 8 + next(32), y + 8 + next(32)}},
                            .PenColour = colour(), .Brush = true, .BrushColour = colour()});
      } else if (i % 6 == 3) {
        m.Shapes.push_back({.Kind = TShape::Polygon,
                            .Points = {{x + 20, y}, {x + 40, y + 14}, {x + 32, y + 40}, {x + 8, y + 40}, {x, y + 14}},
                            .PenColour = colour(), .Brush = true, .BrushColour = colour()});
      } else {
        const std::string text = "T" + std::to_string(i);
        m.Shapes.push_back({.Kind = TShape::Label, .Points = {{x, y}}, .Text = std::u16string(text.begin(), text.end()),
                            .FontHeight = 12, .Face = u"Arial", .TextColour = colour()});
        ++m.Texts;
      }
    }
    const String emf = EmfOf(m.Shapes, kMixedSide, kMixedSide, true);
    m.Emf = std::make_shared<const TBytes>(emf.begin(), emf.end());
    return m;
  }();
  return mixed;
}

bool DrawMixedPdf(const std::string& File, int Dpi = 600) {
  QPdfWriter writer(QString::fromStdString(File));
  SetA4(writer, Dpi);
  QPainter painter(&writer);
  DrawShapes(painter, Mixed().Shapes, PageSquare(Dpi), kMixedSide, kMixedSide);
  return painter.end();
}

// The same onto a bitmap of the picture's size: played whole (not cut by its bound), and drawn
// by the peer.
bool PlayMixedBitmap() {
  Bitmap().fill(Qt::white);
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(Mixed().Emf);
  if (!records->Error().empty()) return false;
  QPainter painter(&Bitmap());
  return records->RenderCosted(painter, QRectF(0, 0, kMixedSide, kMixedSide)).Whole();
}

bool DrawMixedBitmap() {
  Bitmap().fill(Qt::white);
  QPainter painter(&Bitmap());
  DrawShapes(painter, Mixed().Shapes, QRectF(0, 0, kMixedSide, kMixedSide), kMixedSide, kMixedSide);
  return true;
}

// ---------------------------------------------------------------- mix modes among vectors

constexpr int kMixRectangles = 1000, kHatchedMixRectangles = 500, kMixSide = 1000;

// Count rectangles mixed by XOR and NOTXOR in turn (Hatched: of a crossed hatch over an opaque
// background, all by XOR) over a 1,000-unit picture, each followed by a line of the copy mode
// from its corner (four records each): on paper every rectangle is a patch of pixels between
// vectors (without Lines, the same rectangles one after another). Its twin (Mixed false) draws
// the same rectangles in the copy mode, plain fills.
std::shared_ptr<const TBytes> MixModesEmf(bool Mixed, bool Hatched, int Count, bool Lines = true) {
  metafile_writer::TEmfWriter w;
  w.Select(w.Pen(0, 1, Rgb(0, 0, 0)));
  w.Select(Hatched ? w.Brush(2, Rgb(0xF0, 0x5A, 0x96), 5) : w.Brush(0, Rgb(40, 160, 220)));  // HS_DIAGCROSS
  std::uint32_t seed = 12345;
  auto next = [&](int N) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(N));
  };
  for (int i = 0; i < Count; ++i) {
    const int x = next(kMixSide - 80), y = next(kMixSide - 80), wd = 16 + next(64), ht = 16 + next(64);
    w.Rop2(!Mixed ? 13 : Hatched || i % 2 == 0 ? 7 : 10);  // R2_COPYPEN; R2_XORPEN, R2_NOTXORPEN
    w.Rectangle(x, y, x + wd, y + ht);
    w.Rop2(13);
    const int toX = x + wd + next(40), toY = y + ht + next(40);
    if (Lines) w.LineTo(toX, toY);
  }
  const String bytes = w.Bytes(kMixSide, kMixSide);
  return std::make_shared<const TBytes>(bytes.begin(), bytes.end());
}

const std::shared_ptr<const TBytes>& MixModes(bool Mixed) {
  static const std::shared_ptr<const TBytes> mixed = MixModesEmf(true, false, kMixRectangles),
                                             plain = MixModesEmf(false, false, kMixRectangles);
  return Mixed ? mixed : plain;
}

const std::shared_ptr<const TBytes>& MixModeRuns(bool Mixed) {
  static const std::shared_ptr<const TBytes> mixed = MixModesEmf(true, false, kMixRectangles, false),
                                             plain = MixModesEmf(false, false, kMixRectangles, false);
  return Mixed ? mixed : plain;
}

const std::shared_ptr<const TBytes>& HatchedMixModes(bool Mixed) {
  static const std::shared_ptr<const TBytes> mixed = MixModesEmf(true, true, kHatchedMixRectangles),
                                             plain = MixModesEmf(false, true, kHatchedMixRectangles);
  return Mixed ? mixed : plain;
}

// ---------------------------------------------------------------- what the files hold

// The report's PDF: its pages, its texts found by pdftotext and its images by pdfimages.
bool CheckReportPdf(const char* Who, const std::string& File) {
  const std::string text = bench::CommandOutput("pdftotext '" + File + "' - 2>/dev/null");
  int found = 0;
  for (int i = 1; i <= kPictures; ++i)
    found += (text.find("Picture " + std::to_string(i) + "\n") != std::string::npos) +
             (text.find("Total " + std::to_string(i * 37) + "\n") != std::string::npos);
  const std::string images = bench::CommandOutput("pdfimages -list '" + File + "' 2>/dev/null");
  const int imageLines = std::max(0, int(std::count(images.begin(), images.end(), '\n')) - 2);
  const int pages = bench::PdfPages(File);
  std::printf("%s: %d page(s), %d of %d texts found by pdftotext, %d images, %lld bytes\n", Who, pages, found,
              2 * kPictures, imageLines, (long long)std::filesystem::file_size(File));
  return pages == kPages && found == 2 * kPictures && imageLines == 0;
}

// The rectangles mixed among lines (What, Emf's true and false): their PDF read back by pdftoppm
// at 600 dpi shows, away from the edges, the pixels the picture played onto a bitmap at that
// resolution shows; the plain solid fills' PDF holds no image.
bool CheckMixModes(const char* What, const std::shared_ptr<const TBytes>& (*Emf)(bool), bool Solid) {
  const std::string mixed = Temp("check-mix.pdf"), plain = Temp("check-plain.pdf");
  bool ok = PlayOntoPdf(mixed, Emf(true)) && PlayOntoPdf(plain, Emf(false));
  const QRectF square = PageSquare();
  const int x0 = int(square.left()), y0 = int(square.top()), side = int(square.width());
  const std::string png = Temp("check-mix");
  bench::CommandOutput("pdftoppm -r 600 -f 1 -l 1 -x " + std::to_string(x0) + " -y " + std::to_string(y0) + " -W " +
                       std::to_string(side) + " -H " + std::to_string(side) + " -png -singlefile '" + mixed + "' '" + png +
                       "' 2>/dev/null");
  const QImage page = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
  QImage own(side, side, QImage::Format_RGB32);
  own.fill(Qt::white);
  {
    QPainter painter(&own);
    TMetafileRecords::Read(Emf(true))->Render(painter, square.translated(-x0, -y0));
  }
  // Every pixel whose 9 x 9 neighbourhood is of one colour on the bitmap: the patches are drawn
  // at their own resolution (about two pixels of the picture's for each of its), their edges
  // and the lines under them that wide.
  constexpr int r = 4;
  long compared = 0, differing = 0;
  if (page.size() == own.size())
    for (int y = r; y + r < side; y += 3)
      for (int x = r; x + r < side; x += 3) {
        const QRgb c = own.pixel(x, y);
        bool flat = true;
        for (int dy = -r; dy <= r && flat; ++dy)
          for (int dx = -r; dx <= r && flat; ++dx) flat = own.pixel(x + dx, y + dy) == c;
        if (!flat) continue;
        ++compared;
        const QRgb p = page.pixel(x, y);
        differing += std::max({std::abs(qRed(p) - qRed(c)), std::abs(qGreen(p) - qGreen(c)), std::abs(qBlue(p) - qBlue(c))}) > 8;
      }
  auto images = [](const std::string& File) {
    const std::string list = bench::CommandOutput("pdfimages -list '" + File + "' 2>/dev/null");
    return std::max(0, int(std::count(list.begin(), list.end(), '\n')) - 2);
  };
  const int mixedImages = images(mixed), plainImages = images(plain);
  std::printf("%s to PDF: %d images, %lld bytes, %ld of %ld pixels away from edges "
              "differ from the bitmap's; as plain fills: %d images, %lld bytes\n",
              What, mixedImages, (long long)std::filesystem::file_size(mixed), differing, compared, plainImages,
              (long long)std::filesystem::file_size(plain));
  ok = ok && compared > 100000 && differing * 100 < compared && (!Solid || plainImages == 0);
  // Kept for a look at what each side wrote when asked (KEEP_PDF_IN=<folder>), named by What.
  if (const char* keep = std::getenv("KEEP_PDF_IN")) {
    std::string name = What;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c); }, '-');
    const std::filesystem::path folder(keep);
    std::filesystem::copy_file(mixed, folder / (name + ".pdf"), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(plain, folder / (name + "-plain.pdf"), std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove(mixed);
  std::filesystem::remove(plain);
  std::filesystem::remove(png + ".png");
  return ok;
}

bool CheckOutputs() {
  bool ok = true;
  {
    const std::string ours = Temp("check.pdf"), peer = Temp("check-peer.pdf");
    ok = WholeRun(ours) && CheckReportPdf("report", ours) && ok;
    ok = DrawPeer(peer) && CheckReportPdf("peer", peer) && ok;
    // Kept for a look at what each side wrote when asked (KEEP_PDF_IN=<folder>).
    if (const char* keep = std::getenv("KEEP_PDF_IN")) {
      const std::filesystem::path folder(keep);
      std::filesystem::copy_file(ours, folder / "report.pdf", std::filesystem::copy_options::overwrite_existing);
      std::filesystem::copy_file(peer, folder / "peer.pdf", std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove(ours);
    std::filesystem::remove(peer);
  }
  {
    const std::string ours = Temp("check-rects.pdf"), peer = Temp("check-rects-peer.pdf");
    const long played = PlayOntoPdf(ours, RectanglesEmf()) ? bench::PdfRectangles(ours) : -1,
               drawn = DrawRectanglesPdf(peer) ? bench::PdfRectangles(peer) : -1;
    std::printf("1,000,000 rectangles to PDF: %ld rectangles by qpdf played, %ld drawn by the peer\n", played, drawn);
    ok = ok && played >= kRectangles && drawn >= kRectangles;
    std::filesystem::remove(ours);
    std::filesystem::remove(peer);
  }
  {
    // Both sides' files of the mixed primitives hold every text and no image, at the printer's
    // resolution and at a screen's.
    std::printf("mixed primitives: an EMF of %lld bytes, %d shapes, %d texts\n", (long long)Mixed().Emf->size(),
                kMixedShapes, Mixed().Texts);
    for (const int dpi : {600, 96}) {
      const std::string ours = Temp("check-mixed.pdf"), peer = Temp("check-mixed-peer.pdf");
      const bool played = PlayOntoPdf(ours, Mixed().Emf, dpi), drawn = DrawMixedPdf(peer, dpi);
      for (const auto& [who, file, made] : {std::tuple{"played", ours, played}, std::tuple{"drawn by the peer", peer, drawn}}) {
        const std::string text = bench::CommandOutput("pdftotext '" + file + "' - 2>/dev/null");
        int found = 0;
        for (std::size_t at = text.find('T'); at != std::string::npos; at = text.find('T', at + 1)) ++found;
        const std::string images = bench::CommandOutput("pdfimages -list '" + file + "' 2>/dev/null");
        const int imageLines = std::max(0, int(std::count(images.begin(), images.end(), '\n')) - 2);
        std::printf("mixed primitives at %d dpi, %s: %d of %d texts found by pdftotext, %d images, %lld bytes\n", dpi, who,
                    found, Mixed().Texts, imageLines, made ? (long long)std::filesystem::file_size(file) : -1LL);
        ok = ok && made && found == Mixed().Texts && imageLines == 0;
      }
      if (const char* keep = std::getenv("KEEP_PDF_IN")) {
        const std::filesystem::path folder(keep);
        const std::string tag = std::to_string(dpi);
        std::filesystem::copy_file(ours, folder / ("mixed-" + tag + ".pdf"), std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(peer, folder / ("mixed-peer-" + tag + ".pdf"), std::filesystem::copy_options::overwrite_existing);
      }
      std::filesystem::remove(ours);
      std::filesystem::remove(peer);
    }
  }
  {
    // Both sides cover the bitmap alike: the shapes' pixels, whatever their edges' rounding.
    const bool played = PlayMixedBitmap();
    const QImage ours = Bitmap().copy();
    DrawMixedBitmap();
    long inked = 0, peerInked = 0, apart = 0;
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb a = ours.pixel(x, y) | 0xFF000000u, b = Bitmap().pixel(x, y) | 0xFF000000u;
        inked += a != 0xFFFFFFFFu;
        peerInked += b != 0xFFFFFFFFu;
        apart += a != b;
      }
    std::printf("mixed primitives onto a bitmap: %s, %ld pixels drawn, %ld by the peer, %ld of them apart\n",
                played ? "played whole" : "cut", inked, peerInked, apart);
    ok = ok && played && inked > ours.width() * ours.height() / 2 && apart * 4 < peerInked;
  }
  ok = CheckMixModes("1,000 rectangles mixed among lines", MixModes, true) && ok;
  ok = CheckMixModes("500 hatched rectangles mixed among lines", HatchedMixModes, false) && ok;
  ok = CheckMixModes("1,000 rectangles mixed one after another", MixModeRuns, true) && ok;
  PlayOntoBitmap();
  const QImage played = Bitmap().copy();
  DrawRectanglesBitmap();
  const bool same = played == Bitmap();
  std::printf("1,000,000 rectangles onto a bitmap: %s\n", same ? "the same pixels" : "the pixels differ");
  return ok && same;
}

// ---------------------------------------------------------------- timing

constexpr bench::TPairOptions kCpu{.CpuTime = true};

template <class F> auto Failing(benchmark::State& State, const char* Why, F Side) {
  return [&State, Why, Side] {
    if (Side()) return true;
    State.SkipWithError(Why);
    return false;
  };
}

// Both sides each writing a PDF file of their own (Name's), timed in pairs; the files go after.
template <class FOurs, class FPeer>
void MeasurePdfPair(benchmark::State& state, const std::string& Name, FOurs Ours, FPeer Peer) {
  const std::string ours = Temp(Name + ".pdf"), peer = Temp(Name + "-peer.pdf");
  bench::MeasurePair(state, Failing(state, "our side failed", [&] { return Ours(ours); }),
                     Failing(state, "the peer failed", [&] { return Peer(peer); }), kCpu);
  std::filesystem::remove(ours);
  std::filesystem::remove(peer);
}

void BM_ReportWholeRun(benchmark::State& state) { MeasurePdfPair(state, "report", WholeRun, DrawPeer); }
BENCHMARK(BM_ReportWholeRun)->UseManualTime()->Unit(benchmark::kMillisecond);

// Printing alone: the report read and prepared, its pictures' readings forgotten, before the
// clock starts.
void BM_ReportPrint(benchmark::State& state) {
  const std::string ours = Temp("ours.pdf"), peer = Temp("peer.pdf");
  auto print = [&]() -> double {
    TfrxReport report{nullptr};
    if (!LoadReport(report)) return -1;
    ForgetReadMetafiles();
    const double start = bench::PairClockSeconds(true);
    if (!PrintPrepared(report, ours)) return -1;
    return bench::PairClockSeconds(true) - start;
  };
  auto checked = [&state, print] {
    const double s = print();
    if (s < 0) state.SkipWithError("the report failed");
    return s;
  };
  bench::MeasurePair(state, checked, Failing(state, "the peer failed", [&] { return DrawPeer(peer); }), kCpu);
  std::filesystem::remove(ours);
  std::filesystem::remove(peer);
}
BENCHMARK(BM_ReportPrint)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RectanglesPdf(benchmark::State& state) {
  MeasurePdfPair(state, "rects", [](const std::string& File) { return PlayOntoPdf(File, RectanglesEmf()); }, DrawRectanglesPdf);
}
BENCHMARK(BM_RectanglesPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MixedPdf(benchmark::State& state) {
  MeasurePdfPair(state, "mixed", [](const std::string& File) { return PlayOntoPdf(File, Mixed().Emf); },
                 [](const std::string& File) { return DrawMixedPdf(File); });
}
BENCHMARK(BM_MixedPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MixedBitmap(benchmark::State& state) {
  bench::MeasurePair(state, Failing(state, "the player failed", PlayMixedBitmap), DrawMixedBitmap, kCpu);
}
BENCHMARK(BM_MixedBitmap)->UseManualTime()->Unit(benchmark::kMillisecond);

// The rectangles mixed by XOR and NOTXOR among lines, and the same as plain fills, each onto a
// page of a PDF at 600 dpi.
void BM_MixModesPdf(benchmark::State& state) {
  MeasurePdfPair(state, "mix-modes", [](const std::string& File) { return PlayOntoPdf(File, MixModes(true)); },
                 [](const std::string& File) { return PlayOntoPdf(File, MixModes(false)); });
}
BENCHMARK(BM_MixModesPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same rectangles mixed by XOR and NOTXOR one after another, no line between them, and the
// same as plain fills, each onto a page of a PDF at 600 dpi.
void BM_MixModeRunsPdf(benchmark::State& state) {
  MeasurePdfPair(state, "mix-mode-runs", [](const std::string& File) { return PlayOntoPdf(File, MixModeRuns(true)); },
                 [](const std::string& File) { return PlayOntoPdf(File, MixModeRuns(false)); });
}
BENCHMARK(BM_MixModeRunsPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

// 500 rectangles of a crossed hatch mixed by XOR among lines, and the same as plain hatched
// fills, each onto a page of a PDF at 600 dpi.
void BM_HatchedMixModesPdf(benchmark::State& state) {
  MeasurePdfPair(state, "hatched-mix-modes", [](const std::string& File) { return PlayOntoPdf(File, HatchedMixModes(true)); },
                 [](const std::string& File) { return PlayOntoPdf(File, HatchedMixModes(false)); });
}
BENCHMARK(BM_HatchedMixModesPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RectanglesBitmap(benchmark::State& state) {
  bench::MeasurePair(state, Failing(state, "the player failed", PlayOntoBitmap), DrawRectanglesBitmap, kCpu);
}
BENCHMARK(BM_RectanglesBitmap)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both sides run with the C library's heap as the program has it: no policy of the bench's
  // own, which the program would not have.
  InitApplication(argc, argv);
  auto old = SetPrinterSource(std::make_unique<bench::TPdfOnly>());
  ResetReportPrinters();
  const bool sound = CheckOutputs();
  int result = 1;
  if (sound) {
    result = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
      bench::PrintTimeRatio(times, "BM_ReportWholeRun",
                            "200 distinct metafiles: the report file read, prepared and printed to PDF / bare QPainter "
                            "drawing their shapes onto QPdfWriter",
                            1.5);
      bench::PrintTimeRatio(times, "BM_ReportPrint",
                            "200 distinct metafiles: the prepared report printed to PDF / bare QPainter drawing their "
                            "shapes onto QPdfWriter",
                            1.2);
      bench::PrintTimeRatio(times, "BM_RectanglesPdf",
                            "an EMF of 1,000,000 rectangles read and played onto a PDF page / bare QPainter drawing "
                            "them onto QPdfWriter",
                            1.3);
      bench::PrintTimeRatio(times, "BM_MixedPdf",
                            "an EMF of mixed primitives (24 MB: polylines, rectangles, polygons, texts) read and "
                            "played onto a PDF page / bare QPainter drawing them onto QPdfWriter",
                            1.3);
      bench::PrintTimeRatio(times, "BM_MixedBitmap",
                            "an EMF of mixed primitives (24 MB: polylines, rectangles, polygons, texts) read and "
                            "played onto a bitmap / bare QPainter drawing them",
                            1.3);
      bench::PrintTimeRatio(times, "BM_MixModesPdf",
                            "mix modes on PDF vs plain fills: 1,000 rectangles mixed by XOR and NOTXOR among lines "
                            "played onto a PDF page at 600 dpi / "
                            "the same rectangles as plain fills",
                            10);
      bench::PrintTimeRatio(times, "BM_MixModeRunsPdf",
                            "mix modes on PDF vs plain fills: 1,000 rectangles mixed by XOR and NOTXOR one after "
                            "another played onto a PDF page at 600 dpi / the same rectangles as plain fills",
                            10);
      bench::PrintTimeRatio(times, "BM_HatchedMixModesPdf",
                            "mix modes on PDF vs plain fills: 500 hatched rectangles mixed by XOR among lines played "
                            "onto a PDF page at 600 dpi / the same rectangles as plain hatched fills",
                            10);
      bench::PrintTimeRatio(times, "BM_RectanglesBitmap",
                            "an EMF of 1,000,000 rectangles read and played onto a bitmap / bare QPainter drawing them",
                            1.3);
    });
  } else {
    std::fprintf(stderr, "the two sides did not write the same drawing: nothing is timed\n");
  }
  SetPrinterSource(std::move(old));
  std::filesystem::remove(ReportFile());
  return result;
}
