// Dot-matrix reports: objects and pages snap to the character grid, the fixed font with its
// styles, the page's style passed to its objects, the frame through the neighbouring cells,
// and the difference text prepared pages keep.
#include "../platform/print/PrintTestUtil.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Graphics.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDMPClass.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/common/frxPrinter.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"

#include <gtest/gtest.h>

namespace {

// Checks dot-matrix pages and objects against hand-worked numbers for a character cell 9.6 wide
// and 17 high. Every test starts from a fresh report holding one page with one master band.
// Objects placed on that band show how setters round and how a page's style travels down through
// the band. Others, made without an owner, are compared in pairs for the text that prepared pages
// store. The remaining tests draw into a bitmap and look classes up in the global registry.
struct DMPTest : ::testing::Test {
  TfrxReport Report{nullptr};
  TfrxDMPPage* Page = new TfrxDMPPage(&Report);
  // The initializer reads Report and Page, so this member has to stay declared after both.
  TfrxMasterData* Band = [this] {
    auto* b = new TfrxMasterData(&Report);
    b->SetParent(Page);
    return b;
  }();
};

TEST_F(DMPTest, ObjectsSnapToTheCharacterGrid) {
  enum Prop { Left, Top, Width, Height };
  struct Case {
    const char* Kind;
    TfrxAlign Align;
    Prop What;
    Extended Value, Expected;
  };
  // Text left 105 is 10.94 cells: it rounds to 11 (105.6), but baRight cuts it down to 10 (96).
  // Lines lie in the middle of a cell, so left 100 gives 10 * 9.6 + 4.8 = 100.8, left -5 falls in
  // cell -1 and gives -9.6 + 4.8 = -4.8, and top 40 gives 2 * 17 + 8.5 = 42.5. Widths stay whole
  // cells even for lines, and baWidth cuts them down: 105 becomes 96.
  const Case cases[] = {
      {"text", baNone, Left, 100, 96},       {"text", baRight, Left, 100, 96},
      {"text", baNone, Left, 105, 105.6L},   {"text", baRight, Left, 105, 96},
      {"text", baNone, Top, 25.5L, 34},      // a half goes to the even cell: 1.5 to 2
      {"text", baNone, Top, 42.5L, 34},      // 2.5 to 2
      {"text", baNone, Top, 40, 34},         {"text", baNone, Height, 40, 34},
      {"text", baNone, Height, 43, 51},      {"text", baNone, Width, 100, 96},
      {"line", baNone, Left, 100, 100.8L},   {"line", baNone, Left, -5, -4.8L},
      {"line", baRight, Left, 105, 100.8L},  {"line", baNone, Top, 40, 42.5L},
      {"line", baNone, Width, 105, 105.6L},  {"line", baWidth, Width, 105, 96},
      {"command", baNone, Left, 105, 105.6L}, {"command", baNone, Top, 40, 34},
      {"command", baNone, Height, 43, 43},   // its size keeps what it is given
  };
  for (const Case& c : cases) {
    // The casts give the branches one common pointer type, which the conditional operator needs.
    TfrxView* v = String(c.Kind) == "text"   ? static_cast<TfrxView*>(new TfrxDMPMemoView(&Report))
                  : String(c.Kind) == "line" ? static_cast<TfrxView*>(new TfrxDMPLineView(&Report))
                                             : static_cast<TfrxView*>(new TfrxDMPCommand(&Report));
    v->SetParent(Band);
    // Alignment decides between rounding and cutting down, so it is set before the value.
    v->SetAlign(c.Align);
    switch (c.What) {
      case Left: v->SetLeft(c.Value); break;
      case Top: v->SetTop(c.Value); break;
      case Width: v->SetWidth(c.Value); break;
      case Height: v->SetHeight(c.Value); break;
    }
    Extended got = c.What == Left ? v->Left() : c.What == Top ? v->Top() : c.What == Width ? v->Width() : v->Height();
    // 9.6 has no exact binary form, hence a tolerance instead of equality.
    EXPECT_NEAR(double(got), double(c.Expected), 1e-9) << c.Kind << " " << int(c.What) << " " << double(c.Value);
    delete v;
  }
}

TEST_F(DMPTest, APrinterPageBecomesWholeCellsWithMarginsOfOneCell) {
  // No printers at all: the virtual printer offers A4 portrait.
  auto log = std::make_shared<printtest::TJobLog>();
  std::unique_ptr<TPrinterSource> old =
      SetPrinterSource(std::make_unique<printtest::TTestSource>(std::vector<String>{}, log, false));
  ResetReportPrinters();
  // Restores the global printers even when an ASSERT leaves the test early. The source goes back
  // before the reset, so that the printer list is not rebuilt from the test source.
  TScopeExit back([&] {
    SetPrinterSource(std::move(old));
    ResetReportPrinters();
  });
  TfrxCustomPrinter* p = ReportPrinters()->CurrentPrinter();
  ASSERT_NE(p, nullptr);
  ASSERT_NEAR(double(p->DefaultPaperWidth), 210, 0.5);
  Page->TakePrinterDefaults();
  // A4 is 210 * 3.77953 / 9.6 = 82.68 cells wide, cut down to 82 here. The height, 66.03 cells,
  // becomes 66, or 296.86 mm.
  EXPECT_NEAR(double(Page->PaperWidth()), 82 * 9.6 / 3.77953, 1e-6);  // 208.28 mm
  EXPECT_NEAR(double(Page->PaperWidth()), 208.28, 0.01);
  EXPECT_NEAR(double(Page->PaperHeight()), 296.86, 0.01);
  EXPECT_NEAR(double(Page->LeftMargin()), 2.54, 0.001);
  EXPECT_NEAR(double(Page->TopMargin()), 4.498, 0.001);
  // The setters round instead of cutting down.
  Page->SetPaperWidth(210);
  // The same 82.68 cells now round up to 83.
  EXPECT_NEAR(double(Page->PaperWidth() * 3.77953 / 9.6), 83, 1e-6);
  Page->SetPaperHeight(100);
  // 100 mm is 22.23 rows, which rounds to 22.
  EXPECT_NEAR(double(Page->PaperHeight() * 3.77953 / 17), 22, 1e-6);
  Page->SetPaperSize(9);
  EXPECT_EQ(Page->PaperSize(), 9);
  EXPECT_NEAR(double(Page->PaperWidth() * 3.77953 / 9.6), 83, 1e-6);
}

TEST_F(DMPTest, TheFontIsFixedAndThePagesStyleReachesTheObjectsThatInheritIt) {
  auto* inherits = new TfrxDMPMemoView(&Report);
  inherits->SetParent(Band);
  auto* own = new TfrxDMPMemoView(&Report);
  own->SetParent(Band);
  // Setting a style on the object itself also switches ParentFont off, which shields it from the
  // page's style below.
  own->SetFontStyle({fsxItalic, fsxCondensed});
  auto* line = new TfrxDMPLineView(&Report);
  line->SetParent(Band);
  EXPECT_EQ(inherits->Font()->Name(), "Courier New");
  EXPECT_EQ(inherits->Font()->Size(), 12);
  EXPECT_EQ(inherits->CharSpacing(), 0);
  EXPECT_EQ(inherits->GapX(), 0);
  EXPECT_FALSE(own->ParentFont());
  EXPECT_EQ(own->Font()->Style(), TFontStyles{fsItalic});  // condensed does not show on screen

  // The objects are children of the band, not of the page, so the style has to pass through the
  // band to reach them.
  Page->SetFontStyle({fsxBold, fsxWide});
  EXPECT_EQ(inherits->FontStyle(), (TfrxDMPFontStyles{fsxBold, fsxWide}));
  // Wide, like condensed, has no counterpart in the screen font, so only bold appears.
  EXPECT_EQ(inherits->Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(inherits->Font()->Name(), "Courier New");
  EXPECT_TRUE(inherits->ParentFont());
  EXPECT_EQ(line->FontStyle(), (TfrxDMPFontStyles{fsxBold, fsxWide}));
  EXPECT_EQ(own->FontStyle(), (TfrxDMPFontStyles{fsxItalic, fsxCondensed}));
  EXPECT_EQ(Page->Font()->Style(), TFontStyles{fsBold});

  // Only an object's own style is stored with it.
  TfrxXMLSerializer s(nullptr);
  EXPECT_EQ(s.ObjectToText(inherits).find("FontStyle"), String::npos);
  EXPECT_NE(s.ObjectToText(own).find("FontStyle=\"34\""), String::npos) << s.ObjectToText(own);  // italic 2 + condensed 32
}

TEST_F(DMPTest, PreparedPagesKeepOnlyAStyleOrCommandThatDiffers) {
  auto* memo = new TfrxDMPMemoView(&Report);
  memo->SetParent(Band);
  TfrxDMPMemoView refMemo(nullptr);
  EXPECT_EQ(memo->DiffAttributes(&refMemo).find("FontStyle"), String::npos);
  memo->SetFontStyle({fsxBold, fsx15cpi});
  // The set is stored as a sum of bits: bold 1 + 15 cpi 256 = 257.
  EXPECT_NE(memo->DiffAttributes(&refMemo).find(" FontStyle=\"257\""), String::npos);

  TfrxDMPCommand cmd(nullptr), refCmd(nullptr);
  // The quotes, angle brackets and ampersand are there to exercise XML escaping.
  cmd.SetCommand("#27 \"<&>\"");
  refCmd.SetCommand("#27 \"<&>\"");
  EXPECT_EQ(cmd.DiffAttributes(&refCmd).find("Command"), String::npos);
  cmd.SetCommand("#27 \"<&>\" #64");
  String diff = cmd.DiffAttributes(&refCmd);
  EXPECT_NE(diff.find(" Command=\"" + XMLEscapeText("#27 \"<&>\" #64") + "\""), String::npos) << diff;
  // A raw angle bracket inside an attribute value would make the stored XML malformed.
  EXPECT_EQ(diff.find('<'), String::npos) << diff;

  TfrxDMPLineView line(nullptr), refLine(nullptr);
  line.SetFontStyle({fsxUnderline});
  EXPECT_NE(line.DiffAttributes(&refLine).find(" FontStyle=\"4\""), String::npos);
}

TEST_F(DMPTest, TheFrameRunsThroughTheMiddleOfTheNeighbouringCells) {
  auto* memo = new TfrxDMPMemoView(&Report);
  memo->SetParent(Band);
  // Ten cells by two, starting on a cell boundary, so the setters leave these bounds unchanged.
  memo->SetBounds(96, 34, 96, 34);
  memo->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  memo->Frame()->SetColor(clBlack);
  TBitmap bmp;
  bmp.SetWidth(300);
  bmp.SetHeight(120);
  // A known white background lets the pixel checks tell frame from untouched canvas.
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, 300, 120});
  // With scale 1 and no offset, bitmap pixels match the object's own coordinates.
  memo->DrawOnCanvas(bmp.Canvas(), 1, 1, 0, 0);
  // Left edge at 96 - 4.8, top at 34 - 8.5: the frame is half a cell outside the object.
  EXPECT_EQ(bmp.Canvas()->Pixels(91, 60), clBlack);
  // The object's own edge stays blank; only the line half a cell further out is drawn.
  EXPECT_EQ(bmp.Canvas()->Pixels(96, 60), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(150, 26), clBlack);
  EXPECT_EQ(bmp.Canvas()->Pixels(150, 34), clWhite);
}

TEST_F(DMPTest, TheObjectsAreOnThePaletteAndThePageCanBeReadByName) {
  const std::pair<TClass, int> expected[] = {{TfrxDMPMemoView::StaticClass(), 2},
                                             {TfrxDMPLineView::StaticClass(), 5},
                                             {TfrxDMPCommand::StaticClass(), 53}};
  for (auto [cls, image] : expected) {
    int found = 0;
    for (int i = 0; i < ObjectRegistry().Count(); ++i)
      if (ObjectRegistry().ItemAt(i).ObjectClass == cls) {
        // Counting through the whole registry, rather than stopping at the first match, also
        // catches a class registered twice.
        ++found;
        EXPECT_EQ(ObjectRegistry().ItemAt(i).ImageIndex, image) << cls->Name();
      }
    EXPECT_EQ(found, 1) << cls->Name();
    EXPECT_EQ(FindClass(cls->Name()), cls);
  }
  // The page is looked up by class name only; its place in the object registry is not checked.
  EXPECT_EQ(FindClass("TfrxDMPPage"), TfrxDMPPage::StaticClass());
  EXPECT_EQ(Page->Font()->Name(), "Courier New");
}

}  // namespace
