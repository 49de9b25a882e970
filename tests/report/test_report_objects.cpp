// The objects of a report page: pages with their paper, bands, frames, lines, shapes and
// pictures drawn onto bitmaps and probed by pixel, data sets walking records, and the
// virtual printer with its paper table.
#include "gui/metafile/ForeignMetafile.h"
#include "ReportTestUtil.h"
#include "BandKindNames.h"
#include "MetafileSamples.h"
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"
#include "core/Scope.h"

#include "core/Format.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/MemDataSet.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxPages.h"
#include "report/common/frxPrinter.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"
#include "report/common/frxUnicodeUtils.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A white 24-bit bitmap to draw on; Ink tells whether a pixel was drawn.
struct TSheet {
  TBitmap Bitmap;
  // The white fill is what Ink compares with, so it has to cover the whole bitmap before a view is
  // drawn.
  explicit TSheet(int W = 200, int H = 200) {
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(W, H);
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(TRect{0, 0, W, H});
  }
  TCanvas* Canvas() { return Bitmap.Canvas(); }
  // Counts as drawn any colour other than pure white, so a view that paints white leaves no ink.
  // ColorToRGB first turns system colours into plain RGB values.
  bool Ink(int X, int Y) { return ColorToRGB(Bitmap.Canvas()->Pixels(X, Y)) != 0xFFFFFF; }
  // Whether any pixel of the column X between Y1 and Y2 was drawn (dashed lines have gaps).
  bool InkInColumn(int X, int Y1, int Y2) {
    // Both ends are included, so a probe from 55 to 145 looks at 91 pixels and one drawn pixel is
    // enough.
    for (int y = Y1; y <= Y2; ++y)
      if (Ink(X, y)) return true;
    return false;
  }
};

// ---------------------------------------------------------------- pages

TEST(ReportPages, PaperSizesOrientationMarginsAndColumns) {
  TfrxReport r(nullptr);
  auto* page = new TfrxReportPage(&r);
  EXPECT_EQ(page->PaperSize(), 9);
  EXPECT_EQ(page->PaperWidth(), 210);
  EXPECT_EQ(page->PaperHeight(), 297);
  // Width and height are in pixels at 96 dpi while the paper is in millimetres: 210 / 25.4 * 96 =
  // 793.7, rounded to 794, and 297 gives 1122.5, rounded to 1123.
  EXPECT_EQ(page->Width(), 794);
  EXPECT_EQ(page->Height(), 1123);
  EXPECT_EQ(page->BaseName(), "Page");

  page->SetLeftMargin(10);
  page->SetTopMargin(15);
  page->SetRightMargin(20);
  page->SetBottomMargin(25);
  // Turning the page turns the margins with the paper. The old top 15 becomes the left, the right
  // 20 the top, the bottom 25 the right and the left 10 the bottom. The four margins differ so
  // that a wrong turn shows up.
  page->SetOrientation(poLandscape);
  EXPECT_EQ(page->PaperWidth(), 297);
  EXPECT_EQ(page->PaperHeight(), 210);
  EXPECT_EQ((std::vector<Extended>{page->LeftMargin(), page->TopMargin(), page->RightMargin(), page->BottomMargin()}),
            (std::vector<Extended>{15, 20, 25, 10}));
  EXPECT_EQ(page->Width(), 1123);

  page->SetPaperSize(9);  // in landscape: the table's measures turned
  EXPECT_EQ(page->PaperWidth(), 297);
  // An unknown number is still stored as the paper size; just the width and height keep their
  // former values.
  page->SetPaperSize(48);  // not in the table: the measures stay
  EXPECT_EQ(page->PaperWidth(), 297);
  EXPECT_EQ(page->PaperSize(), 48);
  // A width set by hand no longer belongs to a numbered paper, so the size number switches to 256,
  // the custom one.
  page->SetPaperWidth(100);
  EXPECT_EQ(page->PaperSize(), 256);

  auto* cols = new TfrxReportPage(&r);
  cols->SetLeftMargin(10);
  cols->SetRightMargin(10);
  // The columns share the width between the margins: (210 - 10 - 10) / 3 = 63.3333. Their
  // positions count from the left margin, so the third starts at 2 * 63.3333 = 126.6667.
  cols->SetColumns(3);
  EXPECT_NEAR(static_cast<double>(cols->ColumnWidth()), 63.3333, 0.0001);
  ASSERT_EQ(cols->ColumnPositions()->Count(), 3);
  EXPECT_EQ(cols->ColumnPositions()->Strings(0), "0");
  // Positions are kept as text, so they are parsed back and compared with a tolerance.
  EXPECT_NEAR(static_cast<double>(StrToFloat(cols->ColumnPositions()->Strings(2))), 126.6667, 0.0001);
  // A refused column count must leave the former one in force, which the next line checks.
  EXPECT_THROW(cols->SetColumns(100000), EPropertyError);
  EXPECT_EQ(cols->Columns(), 3);
}

TEST(ReportPages, APageOfTheDataModuleLoadsAndSavesBackTheSame) {
  TfrxReport r(nullptr);
  r.EngineOptions()->SetNewSilentMode(simSilent);
  auto* page = new TfrxReportPage(&r);
  page->SetName("Page1");
  // Size 256 has no measures of its own, so the width and height are passed along with it and have
  // to be saved too.
  page->AssignPaper(256, 210, 120);
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetTopMargin(10);
  page->SetBottomMargin(10);
  TClass kinds[] = {TfrxReportTitle::StaticClass(), TfrxHeader::StaticClass(), TfrxMasterData::StaticClass(),
                    TfrxFooter::StaticClass(), TfrxPageFooter::StaticClass()};
  int n = 0;
  for (TClass k : kinds) {
    auto* band = static_cast<TfrxBand*>(k->Create(page));
    band->AssignNumberedName();
    // The tops run 20, 40, 60 and so on, as n grows before it is used. The width is 190 mm, the
    // paper less both margins, and the height 5 mm, at about 3.77953 pixels per millimetre; such
    // fractions must survive the trip through text.
    band->SetBounds(0, 20.0L * ++n, 718.1107L, 18.89765L);
  }
  // The line is a child of the second band, not of the page. That tests a nested object and keeps
  // the page's own object count at five.
  auto* line = new TfrxLineView(page->Objects(1));
  line->SetName("Line1");
  line->SetBounds(0, 0, 100, 0);
  String text = SaveText(r);
  EXPECT_NE(text.find("PaperSize=\"256\""), String::npos) << text;
  EXPECT_NE(text.find("PaperHeight=\"120\""), String::npos);

  TfrxReport back(nullptr);
  back.EngineOptions()->SetNewSilentMode(simSilent);
  LoadText(back, text);
  EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
  ASSERT_EQ(back.CountPages(), 1);
  auto* p = dynamic_cast<TfrxReportPage*>(back.PageAt(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PaperSize(), 256);
  EXPECT_EQ(p->PaperHeight(), 120);
  EXPECT_EQ(p->ObjectCount(), 5);
  // Saving the loaded report again and comparing the whole text catches a property lost or altered
  // on the way that the single checks above do not name.
  EXPECT_EQ(SaveText(back), text);
}

// ---------------------------------------------------------------- frames

TEST(ReportViews, FramesDashedDoubleAndShadow) {
  TfrxReport r(nullptr);
  auto* v = new TfrxView(&r);
  v->SetBounds(50, 50, 100, 100);
  // With the left side alone switched on, ink near x = 50 can come from no other side of the
  // frame.
  v->Frame()->SetTyp(TfrxFrameTypes{ftLeft});

  // Dashed: one-pixel lines at -1, 0 for width 2; -1, 0, 1 for width 3.
  struct TDash {
    // Drawn and Clear hold column offsets from the object's left edge at x = 50, so -1 means
    // column 49. Clear lists the neighbours on both sides, which pins the exact thickness of the
    // line.
    int Width;
    std::vector<int> Drawn, Clear;
  };
  for (const TDash& c : {TDash{2, {-1, 0}, {-2, 1}}, TDash{3, {-1, 0, 1}, {-2, 2}}}) {
    SCOPED_TRACE(c.Width);
    v->Frame()->SetStyle(fsDash);
    v->Frame()->SetWidth(c.Width);
    // Each width gets a fresh sheet, otherwise ink of the narrower line would remain under the
    // next one.
    TSheet s;
    // Scale 1 and offset 0 make object coordinates equal to bitmap pixels, which the probes in
    // these tests rely on.
    v->DrawOnCanvas(s.Canvas(), 1, 1, 0, 0);
    for (int dx : c.Drawn) EXPECT_TRUE(s.InkInColumn(50 + dx, 55, 145)) << dx;
    for (int dx : c.Clear) EXPECT_FALSE(s.InkInColumn(50 + dx, 55, 145)) << dx;
  }

  // Double, all sides: rectangles w outside and w inside, the edge itself left to the
  // background.
  v->Frame()->SetStyle(fsDouble);
  // With width 2 and the left edge at x = 50, the outer line falls on column 48 and the inner one
  // on column 52.
  v->Frame()->SetWidth(2);
  v->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  {
    TSheet s;
    v->DrawOnCanvas(s.Canvas(), 1, 1, 0, 0);
    EXPECT_TRUE(s.Ink(48, 100));    // outside the left edge
    EXPECT_TRUE(s.Ink(52, 100));    // inside it
    EXPECT_FALSE(s.Ink(50, 100));   // the edge: background (none)
    EXPECT_TRUE(s.Ink(48, 48));     // the outer lines meet at the corner
    EXPECT_FALSE(s.Ink(100, 100));  // the middle stays empty
  }
  // Left and top only: the outer lines meet at top-left and end flush elsewhere.
  v->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftTop});
  {
    TSheet s;
    v->DrawOnCanvas(s.Canvas(), 1, 1, 0, 0);
    EXPECT_TRUE(s.Ink(48, 48));
    EXPECT_FALSE(s.Ink(48, 153));  // no extension below the bottom end
  }

  // Width 0 with a shadow: the shadow only, inside the object's bounds.
  v->Frame()->SetWidth(0);
  v->Frame()->SetStyle(fsSolid);
  v->Frame()->SetDropShadow(true);
  {
    TSheet s;
    v->DrawOnCanvas(s.Canvas(), 1, 1, 0, 0);
    // The shadow takes its room from the object: the bounds end at 50 + 100 = 150 and the body
    // stops at 146, so the shadow fills the last four pixels and column 148 lies within it.
    EXPECT_EQ(v->PixelRight(), 146);
    EXPECT_TRUE(s.Ink(148, 100));   // the shadow at the right
    EXPECT_FALSE(s.Ink(50, 100));   // no frame
    EXPECT_FALSE(s.Ink(151, 100));  // nothing beyond the bounds
  }
}

TEST(ReportViews, BackgroundHatchAndClearBrush) {
  TfrxReport r(nullptr);
  auto* v = new TfrxView(&r);
  v->SetBounds(10, 10, 50, 50);
  v->SetColor(clRed);
  v->SetBrushStyle(bsClear);  // no hatch over the fill
  TSheet s;
  v->DrawOnCanvas(s.Canvas(), 1, 1, 0, 0);
  EXPECT_EQ(ColorToRGB(s.Canvas()->Pixels(30, 30)), ColorToRGB(clRed));
  v->SetBrushStyle(bsHorizontal);
  // Without a fill colour, any ink inside the box has to come from the hatch.
  v->SetColor(clNone);
  TSheet h;
  v->DrawOnCanvas(h.Canvas(), 1, 1, 0, 0);
  bool any = false;
  // Hatch lines have gaps between them, so one pixel could miss them all. The scan takes a whole
  // column and stays two pixels inside the box, clear of its edges.
  for (int y = 12; y < 58; ++y) any = any || h.Ink(30, y);
  EXPECT_TRUE(any);
}

TEST(ReportViews, TagStrExpandsWhileFilledAndComesBack) {
  TfrxReport r(nullptr);
  auto* v = new TfrxView(&r);
  v->SetTagStr("Order [1+2] 订单");
  v->SetURL("no brackets");
  // The state has to be saved before FetchData, because FetchData overwrites the tag with its
  // expanded text and the restore needs the original expression for the next record.
  v->SaveStateForPrint();
  v->FetchData();
  EXPECT_EQ(v->TagStr(), "Order 3 订单");
  v->RestoreStateAfterPrint();
  EXPECT_EQ(v->TagStr(), "Order [1+2] 订单");
  // An unclosed bracket keeps the rest of the text instead of swallowing it.
  v->SetTagStr("[1+1] and [2+");
  // The first bracket pair is complete and becomes 2, while the text from the second opening
  // bracket on is copied unchanged.
  v->FetchData();
  EXPECT_EQ(v->TagStr(), "2 and [2+");
}

// ---------------------------------------------------------------- lines and shapes

TEST(ReportViews, LinesAndShapes) {
  TfrxReport r(nullptr);
  auto* line = new TfrxLineView(&r);
  // A line that is not diagonal can run along one axis only. Given 100 by 100 it comes out
  // vertical, with its width set to 0 and the left frame side as its stroke, so the size is
  // checked after drawing.
  line->SetBounds(10, 10, 100, 100);
  TSheet s;
  line->DrawOnCanvas(s.Canvas(), 1, 1, 0, 0);
  EXPECT_EQ(line->Width(), 0);
  EXPECT_EQ(line->Frame()->Typ(), TfrxFrameTypes{ftLeft});
  EXPECT_TRUE(s.Ink(10, 60));

  auto* diagonal = new TfrxLineView(&r);
  diagonal->SetDiagonal(true);
  // The negative width makes the line run from (150, 10) to (110, 50). Its middle is (130, 30),
  // while at row 12 the line is still near x = 148, so (130, 12) stays empty.
  diagonal->SetBounds(150, 10, -40, 40);  // from top-right down to the left
  TSheet d;
  diagonal->DrawOnCanvas(d.Canvas(), 1, 1, 0, 0);
  EXPECT_TRUE(d.Ink(130, 30));
  EXPECT_FALSE(d.Ink(130, 12));

  auto* round = new TfrxShapeView(&r);
  round->SetShape(skRoundRectangle);
  round->SetBounds(10, 10, 40, 100);
  TSheet rr;
  round->DrawOnCanvas(rr.Canvas(), 1, 1, 0, 0);
  EXPECT_FALSE(rr.Ink(10, 10));  // the corner is rounded off
  EXPECT_TRUE(rr.Ink(10, 60));   // the straight side
  // A corner 10 pixels across bends over its first 5, so from x = 10 the straight top begins at
  // about 15 and the probe at 16 is already on it.
  EXPECT_TRUE(rr.Ink(16, 10));   // the top just after the 10-pixel corner

  auto* doubled = new TfrxShapeView(&r);
  doubled->SetBounds(10, 10, 40, 40);
  doubled->Frame()->SetStyle(fsDouble);
  TSheet dd;
  doubled->DrawOnCanvas(dd.Canvas(), 1, 1, 0, 0);
  EXPECT_FALSE(dd.Ink(10, 30));  // a double frame draws no outline on a shape
}

// ---------------------------------------------------------------- pictures

String Bytes(std::initializer_list<int> b) {
  String s;
  // Appending byte by byte keeps zero bytes, which would end a string built from a plain literal.
  // The cast lets values above 127 through as raw bytes.
  for (int c : b) s += static_cast<char>(c);
  return s;
}

String BitmapBytes(int W, int H) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(W, H);
  // The fill is blue so that the picture shows as ink on a white sheet.
  bmp.Canvas()->Brush()->SetColor(clBlue);
  bmp.Canvas()->FillRect(TRect{0, 0, W, H});
  TStringStream s;
  bmp.SaveToStream(&s);
  return s.DataString();
}

// The bitmap is not painted, because its users look at the kind of the data and not at the image.
String JpegBytes() {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(8, 8);
  TJPEGImage jpeg;
  jpeg.Assign(&bmp);
  TStringStream s;
  jpeg.SaveToStream(&s);
  return s.DataString();
}

TEST(ReportPictures, BlobsAreRecognisedByTheirFirstBytes) {
  String bmp = BitmapBytes(4, 3);
  String header = Bytes({1, 0, 0, 1});
  // Writes the number with its lowest byte first, so 0x9AC6CDD7 becomes D7 CD C6 9A. The last
  // shift needs no mask, since just eight bits are left.
  auto u32 = [](std::uint32_t v) { return Bytes({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}); };
  String emf(100, '\0');
  // An enhanced metafile carries its signature at offset 40 of the header, so this block is
  // recognised as one although the rest of it is zeros.
  emf.replace(40, 4, " EMF");
  struct TCase {
    const char* Name;
    String Data;
    const char* Class;  // "" for an empty picture
    bool ErrorLine;
  };
  // The cases separate three outcomes. Data of an unknown kind leaves the picture empty without a
  // message, a known kind that cannot be decoded leaves it empty with an error, and a metafile
  // that cannot be played is kept and also reports an error.
  const TCase cases[] = {
      {"header + BM", header + u32(static_cast<std::uint32_t>(bmp.size())) + bmp, "TBitmap", false},
      {"BM", bmp, "TBitmap", false},
      {"JPEG", JpegBytes(), "TJPEGImage", false},
      // Metafiles whose records cannot be played load, and the errors say why.
      {"placeable metafile", u32(0x9AC6CDD7u) + String(40, '\0'), "TForeignMetafile", true},
      {"EMF at 40", emf, "TForeignMetafile", true},
      {"a WMF drawing", metafile_samples::Wmf(), "TForeignMetafile", false},
      {"an EMF drawing", metafile_samples::Emf(), "TForeignMetafile", false},
      {"five bytes", "abcde", "", false},
      {"empty", "", "", false},
      {"icon-like zeros", String(6, '\0'), "", false},
      {"corrupt BM", "BM" + String(20, '\x7f'), "", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new report for each case starts with an empty error list, so the count below belongs to
    // this case alone.
    TfrxReport r(nullptr);
    auto* p = new TfrxPictureView(&r);
    p->SetName("Picture1");
    TStringStream s(c.Data);
    s.SetPosition(0);
    int result = p->LoadPictureFromStream(&s);
    TGraphic* g = p->Picture()->Graphic();
    // An empty picture has no graphic at all, so null is mapped to an empty name before the
    // comparison.
    EXPECT_EQ(g ? String(g->ClassName()) : String(), c.Class);
    // The result is 0 exactly when a graphic was loaded; both unknown and corrupt data give
    // another value.
    EXPECT_EQ(result == 0, String(c.Class) != "");
    EXPECT_EQ(r.Errors()->Count() == 1, c.ErrorLine) << r.Errors()->Text();
    // Searching backwards from position 0 can match at the start only, so this tests that the
    // message begins with the view's name.
    if (c.ErrorLine) { EXPECT_EQ(r.Errors()->Strings(0).rfind("Picture1: ", 0), 0u) << r.Errors()->Text(); }
  }
}

TEST(ReportPictures, MetafilesArePlayedIntoTheirBoxAndDamagedOnesSayWhy) {
  TfrxReport r(nullptr);
  auto* p = new TfrxPictureView(&r);
  p->SetName("Logo");
  p->SetBounds(0, 0, 100, 100);
  p->SetCenter(true);
  // Frame and fill are switched off so that any ink on the sheet comes from the picture itself.
  p->Frame()->SetTyp(TfrxFrameTypes{});
  p->SetColor(clNone);
  TStringStream good(metafile_samples::Wmf());
  good.SetPosition(0);
  ASSERT_EQ(p->LoadPictureFromStream(&good), 0);
  {
    TSheet sheet;
    p->DrawOnCanvas(sheet.Canvas(), 1, 1, 0, 0);
    // 200 x 100 kept in proportion: 100 x 50, 25 pixels down; red left, blue right.
    EXPECT_EQ(ColorToRGB(sheet.Canvas()->Pixels(25, 50)), TColor(RGB(255, 0, 0)));
    EXPECT_EQ(ColorToRGB(sheet.Canvas()->Pixels(75, 50)), TColor(RGB(0, 0, 255)));
    EXPECT_FALSE(sheet.Ink(50, 20));
    EXPECT_FALSE(sheet.Ink(50, 80));
  }
  EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();

  // 150 bytes reach past the signature at offset 40, so the data is still recognised as a
  // metafile, but its drawing is cut short.
  String damaged = metafile_samples::Emf().substr(0, 150);
  TStringStream bad(damaged);
  bad.SetPosition(0);
  ASSERT_EQ(p->LoadPictureFromStream(&bad), 0);  // kept, so it is saved back as it came
  TSheet sheet;
  p->DrawOnCanvas(sheet.Canvas(), 1, 1, 0, 0);
  EXPECT_TRUE(sheet.Ink(50, 50));  // the crossed frame
  // Counted after both the load and the drawing, so the damage must be reported once over the two
  // steps and not once in each.
  ASSERT_EQ(r.Errors()->Count(), 1);
  EXPECT_EQ(r.Errors()->Strings(0).rfind("Logo: ", 0), 0u) << r.Errors()->Text();
}

TEST(ReportPictures, StretchedWithAspectAndNotStretchedCentred) {
  TfrxReport r(nullptr);
  auto* p = new TfrxPictureView(&r);
  String bmp = BitmapBytes(200, 100);
  TStringStream s(bmp);
  s.SetPosition(0);
  ASSERT_EQ(p->LoadPictureFromStream(&s), 0);
  // Loading marks the picture as changed.
  EXPECT_TRUE(p->PictureChanged());
  p->SetBounds(0, 0, 100, 100);
  p->SetCenter(true);
  p->Frame()->SetTyp(TfrxFrameTypes{});
  p->SetColor(clNone);
  {
    TSheet sheet;
    p->DrawOnCanvas(sheet.Canvas(), 1, 1, 0, 0);
    EXPECT_FALSE(sheet.Ink(50, 20));  // 100 x 50, 25 pixels down
    EXPECT_TRUE(sheet.Ink(50, 30));
    EXPECT_TRUE(sheet.Ink(50, 70));
    EXPECT_FALSE(sheet.Ink(50, 80));
  }
  // Unstretched, the 200 by 100 bitmap is centred in the box at (100 - 200) / 2 = -50, so it
  // covers the full width of the box and 50 pixels are cut off on each side.
  p->SetStretched(false);
  {
    TSheet sheet;
    p->DrawOnCanvas(sheet.Canvas(), 1, 1, 0, 0);
    EXPECT_TRUE(sheet.Ink(0, 30));     // wider than the box: centred and clipped
    EXPECT_TRUE(sheet.Ink(99, 30));
    EXPECT_FALSE(sheet.Ink(101, 30));  // nothing outside the box
    EXPECT_FALSE(sheet.Ink(50, 105));
  }
}

// ---------------------------------------------------------------- bands

TEST(ReportBands, ChildChainsKindsAndTheCharacterGrid) {
  TfrxReport r(nullptr);
  auto* page = new TfrxReportPage(&r);
  auto* a = new TfrxChild(page);
  auto* b = new TfrxChild(page);
  auto* c = new TfrxChild(page);
  a->SetChild(b);
  b->SetChild(c);
  // Linking the last child back to the first would close a ring, and a walk along the chain would
  // not end. The refused call must also leave the link as it was.
  EXPECT_THROW(c->SetChild(a), Exception);
  EXPECT_EQ(c->Child(), nullptr);
  EXPECT_THROW(a->SetChild(a), Exception);
  EXPECT_EQ(a->Child(), b);
  // The page owns the band as well, so deleting it early has to clear the link from its
  // predecessor, or that would point at freed memory.
  delete b;  // a freed child leaves the chain
  EXPECT_EQ(a->Child(), nullptr);

  struct TKind {
    TClass Class;
    int Index;
    const char* Name;
  };
  // The kind name is the class name without its Tfrx prefix and without the word Band, so
  // TfrxDataBand4 gives Data4. Data and Null both have index 0, so an index of 0 alone does not
  // tell the kind.
  for (const TKind& k : {TKind{TfrxDataBand::StaticClass(), 0, "Data"}, TKind{TfrxNullBand::StaticClass(), 0, "Null"},
                         TKind{TfrxOverlay::StaticClass(), 17, "Overlay"},
                         TKind{TfrxDataBand4::StaticClass(), 9, "Data4"},
                         TKind{TfrxMasterData::StaticClass(), 6, "MasterData"}}) {
    // Created without an owner, so the test has to free the band itself.
    std::unique_ptr<TfrxBand> band(static_cast<TfrxBand*>(k.Class->Create(nullptr)));
    EXPECT_EQ(band->KindIndex(), k.Index) << k.Name;
    EXPECT_EQ(band->KindName(), k.Name);
  }

  auto* dmp = new TfrxDMPPage(&r);
  auto* band = new TfrxMasterData(dmp);
  band->SetTop(20);
  band->SetHeight(30);
  band->SetLeft(20);
  // On this page bands snap to a character grid of 17 pixels by 9.6. Top 20 / 17 = 1.18 rounds to
  // one row, 17; height 30 / 17 = 1.76 rounds to two rows, 34; left 20 / 9.6 = 2.08 rounds to two
  // columns, 19.2.
  EXPECT_EQ(band->Top(), 17);
  EXPECT_EQ(band->Height(), 34);
  EXPECT_NEAR(static_cast<double>(band->Left()), 19.2, 1e-9);

  band->SetRowCount(5);  // without a data set: five rows
  EXPECT_EQ(band->RowCounterDataSet()->RecordCount(), 5);
}

// The band-kind table holds every kind, in its order; a report holding a band of every kind
// (and a vertical one of each) saves and loads with each band of its class and kind.
TEST(ReportBands, EveryKindIsInTheTableAndABandOfEachSavesAndLoads) {
  // The count constant, the table itself and the list of expected names must agree, so a new band
  // kind has to be added to each of them.
  ASSERT_EQ(kBandKindCount, band_kinds::kCount);
  ASSERT_EQ(int(BandKinds().size()), band_kinds::kCount);
  for (int i = 0; i < band_kinds::kCount; ++i) {
    ASSERT_NE(BandKindClass(i), nullptr) << i;
    EXPECT_EQ(BandKindClass(i)->Name(), band_kinds::kNames[i]) << i;
  }
  // An index just outside either end gives null and not a neighbouring entry.
  EXPECT_EQ(BandKindClass(-1), nullptr);
  EXPECT_EQ(BandKindClass(band_kinds::kCount), nullptr);

  TfrxReport saved(nullptr);
  auto* page = new TfrxReportPage(&saved);
  page->SetName("Page1");
  for (int i = 0; i < band_kinds::kCount; ++i)
    for (bool vertical : {false, true}) {
      auto* band = dynamic_cast<TfrxBand*>(BandKindClass(i)->Create(page));
      ASSERT_NE(band, nullptr) << band_kinds::kNames[i];
      // Names such as H3 and V3 carry the orientation and the kind index, so after loading each
      // band is found by name, whatever its place in the page's list.
      band->SetName((vertical ? "V" : "H") + IntToStr(i));
      band->SetVertical(vertical);
      band->SetTop(30 * i);
      band->SetHeight(20);
    }
  const String text = SaveText(saved);
  TfrxReport loaded(nullptr);
  LoadText(loaded, text);
  EXPECT_EQ(loaded.Errors()->Text(), "");
  ASSERT_EQ(loaded.CountPages(), 1);
  TfrxPage* back = loaded.PageAt(0);
  // Each kind appears twice, once horizontal and once vertical.
  EXPECT_EQ(back->ObjectCount(), 2 * band_kinds::kCount);
  for (int i = 0; i < band_kinds::kCount; ++i)
    for (bool vertical : {false, true}) {
      SCOPED_TRACE(band_kinds::kNames[i]);
      auto* band = dynamic_cast<TfrxBand*>(loaded.FindObject((vertical ? "V" : "H") + IntToStr(i)));
      ASSERT_NE(band, nullptr);
      EXPECT_EQ(band->ClassName(), band_kinds::kNames[i]);
      EXPECT_EQ(band->KindIndex(), i);
      EXPECT_EQ(band->Vertical(), vertical);
      EXPECT_EQ(band->Parent(), back);
    }
}

// ---------------------------------------------------------------- data sets

TEST(ReportDataSetProtocol, AUserDataSetCountsItsRange) {
  TfrxUserDataSet ds(nullptr);
  ds.SetRangeEnd(reCount);
  ds.SetRangeEndCount(3);
  int nexts = 0;
  ds.SetOnNext(TNotifyEvent::Lambda([&](TObject*) { ++nexts; }));
  ds.First();
  int steps = 0;
  while (!ds.Eof()) {
    ds.Next();
    ++steps;
  }
  // Three records take three steps, but the last step only moves past the end and does not call
  // the handler, which leaves two calls.
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(nexts, 2);
  EXPECT_EQ(ds.RecordCount(), 3);
  // Each line of the text is one field name.
  ds.Fields()->SetText("A\nB");
  ds.OnGetValue = TfrxGetValueEvent::Lambda([](const String& name, Variant& v) { v = name + "!"; });
  EXPECT_EQ(ds.GetValue("A").AsString(), "A!");
  EXPECT_EQ(ds.FieldsCount(), 2);
}

// Four customers in an opened memory data set. The fields are defined before the rows are added,
// and the rows are in place before it opens.
struct TCustomerRows {
  TMemDataSet Data{nullptr};
  TCustomerRows() {
    Data.FieldDefs()->Add("CustName", ftWideString, 50);
    Data.FieldDefs()->Add("Cost", ftFloat, 0);
    for (const char* n : {"甲", "乙", "丙", "丁"}) Data.AddRow({Variant(String(n)), Variant(1.5)});
    Data.Open();
  }
};

TEST(ReportDataSetProtocol, AliasesHiddenFieldsAndUnknownFields) {
  TCustomerRows c;
  TfrxReport r(nullptr);
  TfrxDBDataset ds(nullptr);
  ds.SetUserName("Customers");
  ds.SetDataSet(&c.Data);
  r.DataSets()->AddDataSet(&ds);
  // Each line maps a field to its alias, and a leading minus hides the field, so the list offers
  // Customer alone.
  ds.FieldAliases()->SetText("CustName=Customer\n-Cost=Hidden");
  TStringList names;
  ds.GetFieldList(&names);
  EXPECT_EQ(names.CommaText(), "Customer");
  r.DataSets()->BeginUseAll();
  ds.First();
  // The value is asked for by alias, and letter case does not matter.
  EXPECT_EQ(ds.GetValue("customer").AsString(), "甲");
  // The name set here is put in front of the message, so the user can see which object asked for
  // the missing field. The lookup itself gives Null and does not throw.
  r.SetCurrentObjectName("Memo1");
  EXPECT_TRUE(VarIsNull(ds.GetValue("Nobody")));
  ASSERT_EQ(r.Errors()->Count(), 1);
  EXPECT_EQ(r.Errors()->Strings(0), "Memo1: 字段不存在: Customers.\"Nobody\"");
  r.DataSets()->EndUseAll();
}

TEST(ReportDataSetProtocol, RangesOfTheCurrentRecordAndTheHandlersPutBack) {
  TCustomerRows c;
  TfrxDBDataset ds(nullptr);
  ds.SetUserName("Customers");
  ds.SetDataSet(&c.Data);
  int opened = 0;
  // The handler is set after the data was opened, so the count starts at zero and shows later
  // openings alone.
  c.Data.SetAfterOpen(TDataSetNotifyEvent::Lambda([&](TDataSet*) { ++opened; }));
  c.Data.First();
  c.Data.Next();
  c.Data.Next();  // 丙 is current

  // Sets the range before BeginUse and joins the names met into one string, so a missing, repeated
  // or misplaced record shows at once.
  auto walk = [&](TfrxRangeBegin b, TfrxRangeEnd e) {
    ds.SetRangeBegin(b);
    ds.SetRangeEnd(e);
    ds.BeginUse();
    String seen;
    for (ds.First(); !ds.Eof(); ds.Next()) seen += ds.GetValue("CustName").AsString();
    ds.EndUse();
    return seen;
  };
  EXPECT_EQ(walk(rbCurrent, reCurrent), "丙");
  EXPECT_EQ(c.Data.FieldByName("CustName")->AsString(), "丙");  // back on it afterwards
  // This range ends at the current record, so it gives the right names only if the walk before it
  // put the cursor back on the third row.
  EXPECT_EQ(walk(rbFirst, reCurrent), "甲乙丙");
  EXPECT_EQ(walk(rbFirst, reLast), "甲乙丙丁");
  // Our handlers are gone again: the program's own runs, once.
  c.Data.Close();
  c.Data.Open();
  // One call for one reopening also shows that none of the walks above set off the program's
  // handler.
  EXPECT_EQ(opened, 1);

  TfrxDBDataset loose(nullptr);
  loose.SetUserName("Customers");
  EXPECT_THROW(loose.BeginUse(), Exception);  // no dataset: "dbNotConn"
  TMemDataSet closed(nullptr);
  loose.SetDataSet(&closed);
  // The display text is built from the user name and the field name, so it needs no open data. It
  // is UTF-16 and is converted for the comparison.
  EXPECT_EQ(Utf16ToUtf8(loose.DisplayText("Name")), "Customers.\"Name\"");
}

// ---------------------------------------------------------------- printers

TEST(ReportPrinters, WithoutSystemPrintersTheVirtualOneIsSelected) {
  auto log = std::make_shared<printtest::TJobLog>();
  std::unique_ptr<TPrinterSource> old =
      SetPrinterSource(std::make_unique<printtest::TTestSource>(std::vector<String>{}, log, false));
  // The printer list has to be rebuilt after the source is exchanged, or it would still hold the
  // printers of the former source.
  ResetReportPrinters();
  // A failed ASSERT leaves the test at once, so the old source is put back by a scope guard. It
  // takes old by reference, which is why old is declared before it.
  TScopeExit back([&] {
    SetPrinterSource(std::move(old));
    ResetReportPrinters();
  });
  TfrxPrinters* list = ReportPrinters();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_FALSE(list->HasSystemPrinters());
  TfrxCustomPrinter* p = list->CurrentPrinter();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DeviceName(), ReportResources()->TextOf("prVirtual"));
  EXPECT_EQ(p->Resolution.X, 600);
  EXPECT_EQ(p->DefaultPaperSize, 9);
  EXPECT_EQ(p->DefaultOrientation, poPortrait);
  ASSERT_EQ(p->PaperList()->Count(), 67);
  EXPECT_EQ(p->PaperList()->Strings(0), ReportResources()->TextOf("prCustom"));
  EXPECT_EQ(p->PaperNumberOf(""), 1);
  // An unknown paper name gives the custom number 256, while an empty name gives 1.
  EXPECT_EQ(p->PaperNumberOf("no such paper"), 256);
  EXPECT_EQ(p->BinNumberOf("x"), 7);

  // Paper 9 is in the table, so the zero width and height are not used and its 210 by 297 is
  // turned for landscape.
  p->ApplyViewSettings(9, poLandscape, 0, 0);
  EXPECT_EQ(p->ActivePaperWidth, 297);
  EXPECT_EQ(p->ActivePaperHeight, 210);
  EXPECT_EQ(p->UnprintableLeft, 5);
  // Paper 48 is not in the table, so the width and height passed in are taken and the active paper
  // becomes the custom 256.
  p->ApplyViewSettings(48, poPortrait, 100, 150);
  EXPECT_EQ(p->ActivePaper, 256);
  EXPECT_EQ(p->ActivePaperWidth, 100);
  EXPECT_EQ(p->ActivePaperHeight, 150);

  // The -1 marks show that a failed lookup leaves its output arguments untouched.
  Extended w = -1, h = -1;
  EXPECT_FALSE(LookupPaperSize(48, w, h));
  EXPECT_EQ(w, -1);
  EXPECT_TRUE(LookupPaperSize(68, w, h));
  EXPECT_EQ(w, 322);

  TfrxReport r(nullptr);
  r.PrintOptions()->SetPrinter("no such printer");
  r.ApplyPrinterOption();  // unknown: the selection stays
  EXPECT_EQ(list->SelectedIndex(), 0);
  r.PrintOptions()->SetPrinter(p->DeviceName());
  r.ApplyPrinterOption();
  EXPECT_EQ(list->SelectedIndex(), 0);
  auto* page = new TfrxReportPage(&r);
  page->TakePrinterDefaults();
  EXPECT_EQ(page->LeftMargin(), 10);
  EXPECT_EQ(page->PaperWidth(), 210);
}

// A page given the defaults of a printer whose sheet measures a little off the paper's own size
// (whole device pixels: 300-dpi A4 is 209.97 mm wide) still saves and loads unchanged, so the
// designer's first undo snapshot is the page as shown. Standard papers take the paper's size.
TEST(ReportPrinters, APageWithPrinterDefaultsComesBackUnchangedFromSaveAndLoad) {
  auto log = std::make_shared<printtest::TJobLog>();
  std::unique_ptr<TPrinterSource> old =
      SetPrinterSource(std::make_unique<printtest::TTestSource>(std::vector<String>{"Recorder"}, log, true));
  ResetReportPrinters();
  TScopeExit back([&] {
    SetPrinterSource(std::move(old));
    ResetReportPrinters();
  });
  TfrxPrinters* list = ReportPrinters();
  ASSERT_EQ(list->Count(), 2);
  for (int i = 0; i < list->Count(); ++i) {
    SCOPED_TRACE(list->PrinterNames()->Strings(i));
    // The same check runs for the system printer and for the virtual one, since both must give a
    // page that saves unchanged.
    list->SelectPrinter(i);
    TfrxCustomPrinter* p = list->CurrentPrinter();
    ASSERT_EQ(p->DefaultPaperSize, 9);
    EXPECT_NEAR(p->DefaultPaperWidth, 210, 0.05);  // the device's own measure, to a pixel
    EXPECT_NEAR(p->DefaultPaperHeight, 297, 0.05);
    TfrxReport r(nullptr);
    auto* page = new TfrxReportPage(&r);
    page->SetParent(&r);
    page->SetName("Page1");
    page->TakePrinterDefaults();
    EXPECT_EQ(page->PaperSize(), 9);
    // Exact equality is meant here: the page must hold the paper's 210 and not the device's
    // measure, which may differ by up to 0.05 mm.
    EXPECT_EQ(page->PaperWidth(), 210);
    EXPECT_EQ(page->PaperHeight(), 297);
    EXPECT_EQ(page->LeftMargin(), 10);
    String saved = SaveText(r);
    TfrxReport loaded(nullptr);
    LoadText(loaded, saved);
    EXPECT_EQ(SaveText(loaded), saved);
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- dialog pages and sub-reports

TEST(ReportDialogPages, TheFormFollowsThePageAndRefusesToCloseUntilThePageTakesItsEvents) {
  TfrxReport r(nullptr);
  auto* page = new TfrxDialogPage(&r);
  page->SetBounds(10.4, 20, 300.6, 200);
  page->SetCaption("查询条件");
  TfrxDialogForm* form = page->Form();
  // The rectangle serves as a group of four numbers, with width and height in the places of right
  // and bottom. Fractions round to whole pixels: 10.4 to 10 and 300.6 to 301.
  EXPECT_EQ((TRect{form->Left(), form->Top(), form->Width(), form->Height()}), (TRect{10, 20, 301, 200}));
  EXPECT_EQ(form->Caption(), "查询条件");
  EXPECT_EQ(form->Font()->Name(), "Tahoma");
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_EQ(page->Color(), clBtnFace);
  EXPECT_EQ(page->DialogForm(), form);

  bool canClose = true;
  form->OnCloseQuery(form, canClose);
  EXPECT_FALSE(canClose);  // the form's own handler
  // SetupForm replaces the form's refusing handler with one that passes the question to the page.
  page->SetupForm();
  // The flag still holds false from the first call, so it is set again, or the second answer could
  // not be told from the first.
  canClose = true;
  form->OnCloseQuery(form, canClose);
  EXPECT_TRUE(canClose);   // the page's bridge

  // Its objects' controls live on the form and go with the page.
  page->Font()->SetName("宋体");
  EXPECT_EQ(form->Font()->Name(), "宋体");
  delete page;
}

TEST(ReportSubreports, APageKnowsTheObjectThatShowsItUntilTheObjectGoes) {
  TfrxReport r(nullptr);
  auto* main = new TfrxReportPage(&r);
  auto* inner = new TfrxReportPage(&r);
  auto* sub = new TfrxSubreport(main);
  sub->SetName("Subreport1");
  sub->SetBounds(10, 10, 120, 40);
  sub->SetPage(inner);
  // The link works both ways: giving the object a page also tells the page that it is shown by an
  // object, and deleting the object must undo that.
  EXPECT_TRUE(inner->IsSubreportPage());
  EXPECT_EQ(sub->Color(), clSilver);
  TSheet s;
  sub->DrawOnCanvas(s.Canvas(), 1, 1, 0, 0);
  // The point (100, 40) lies inside the object, which covers 10 to 130 across and 10 to 50 down.
  EXPECT_EQ(ColorToRGB(s.Canvas()->Pixels(100, 40)), ColorToRGB(clSilver));
  delete sub;
  EXPECT_FALSE(inner->IsSubreportPage());
  delete inner;  // and a page that goes first leaves no dangling link
}

TEST(ReportPictures, AnEmptyPictureShowsItsPlaceholderOnlyWhileDesigning) {
  TfrxReport r(nullptr);
  // Made in design mode, which is the state in which an empty picture draws its sign.
  auto* p = static_cast<TfrxPictureView*>(TfrxComponent::CreateForDesign(TfrxPictureView::StaticClass(), &r));
  p->SetBounds(0, 0, 100, 40);
  // Without a frame of its own, the ink near the corner can only come from the placeholder.
  p->Frame()->SetTyp(TfrxFrameTypes{});
  TSheet designing;
  p->DrawOnCanvas(designing.Canvas(), 1, 1, 0, 0);
  EXPECT_TRUE(designing.Ink(1, 2));  // the empty-picture sign's frame
  p->SetIsDesigning(false);
  TSheet running;
  p->DrawOnCanvas(running.Canvas(), 1, 1, 0, 0);
  EXPECT_FALSE(running.Ink(1, 2));
}

}  // namespace

namespace {

TEST(ReportViews, DifferenceTextsForPreparedPages) {
  TfrxReport r(nullptr);
  auto* ref = new TfrxView(&r);
  auto* v = new TfrxView(&r);
  EXPECT_EQ(v->DiffAttributes(ref), "");
  v->SetColor(clRed);
  v->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftBottom});
  v->Frame()->SetWidth(1.00001);  // within the tolerance of the reference 1
  v->SetTagStr("a<b");
  // Only properties that differ are written. Red is 255 as a number, the frame sides are bits with
  // left 1 and bottom 8, giving 9, and the less-than sign is written as a character code so that
  // the text stays valid XML.
  EXPECT_EQ(v->DiffAttributes(ref), " Color=\"255\" Frame.Typ=\"9\" TagStr=\"a&#60;b\"");

  auto* pic = new TfrxPictureView(&r);
  auto* picRef = new TfrxPictureView(&r);
  // A picture without changes gives a single space and not an empty text, unlike a plain view.
  EXPECT_EQ(pic->DiffAttributes(picRef), " ");
  String bmp = BitmapBytes(3, 2);
  TStringStream s(bmp);
  s.SetPosition(0);
  pic->LoadPictureFromStream(&s);
  EXPECT_TRUE(StartsStr("Picture.PropData=\"", pic->DiffAttributes(picRef)));

  // The view then takes the bitmap's 3 by 2 pixels in place of its former size.
  pic->SetAutoSize(true);  // takes the graphic's own size
  EXPECT_EQ(pic->Width(), 3);
  EXPECT_EQ(pic->Height(), 2);
}

TEST(ReportDataSetProtocol, BlobsReachTextListsAndStreams) {
  TMemDataSet data(nullptr);
  data.FieldDefs()->Add("Note", ftMemo, 0);
  data.FieldDefs()->Add("Data", ftBlob, 0);
  // The length is passed because the data starts with a zero byte. The literal is split after FF,
  // since the B that follows is a hex digit and would be read as part of the escape.
  const String bytes("\x00\xFF" "BM\x10\r\n", 7);
  data.AddRow({Variant(String("第一行\r\n第二行")), Variant(bytes)});
  data.Open();
  TfrxDBDataset ds(nullptr);
  ds.SetUserName("Notes");
  ds.SetDataSet(&data);
  ds.BeginUse();
  ds.First();
  EXPECT_TRUE(ds.IsBlobField("Note"));
  // Copied into a list, the memo is split at its line break, so two lines are expected.
  TWideStrings lines;
  ds.CopyBlobTo("Note", &lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Strings(1), "第二行");
  // A stream gets the field's bytes as they are, rewound to be read from the start.
  struct TCase {
    const char* Field;
    String Bytes;
  } cases[] = {{"Note", "第一行\r\n第二行"}, {"Data", bytes}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    TMemoryStream stream;
    ds.CopyBlobTo(c.Field, &stream);
    // The position must be 0, because the read below starts wherever the copy left the stream.
    EXPECT_EQ(stream.Position(), 0);
    String got(static_cast<std::size_t>(stream.Size()), '\0');
    if (!got.empty()) stream.ReadBuffer(got.data(), stream.Size());
    EXPECT_EQ(got, c.Bytes);
  }
  ds.EndUse();
}

TEST(ReportPrinters, APrinterCanvasSizesFontsForItsResolution) {
  TfrxCustomPrinter* p = ReportPrinters()->CurrentPrinter();
  ASSERT_NE(p, nullptr);
  TfrxPrinterCanvas* c = p->Canvas();
  c->Font()->SetSize(10);
  // Moves the font to the printer's resolution while its size in points stays the same, so the
  // height in device pixels is worked out anew.
  c->SyncFontResolution();
  EXPECT_EQ(c->Font()->PixelsPerInch(), 600);
  EXPECT_EQ(c->Font()->Size(), 10);
  // 10 * 600 / 72 = 83.3, rounded to 83. The minus sign marks a character height without the
  // leading above it.
  EXPECT_EQ(c->Font()->Height(), -83);  // 10 points at 600 dpi
}

}  // namespace
