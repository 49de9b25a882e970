// The older engine's text objects with text of both directions, prepared and printed to PDF
// and read back with pdftotext: each printed line shows its words where a second
// implementation of the bidirectional algorithm (python3-bidi) puts them, the reading order
// flag setting the paragraph's direction.
#include "FrPdfTest.h"
#include "TempFolder.h"
#include "../common/BidiReference.h"
#include "report_legacy/FR_ClassPrepared.h"
#include "core/StrUtils.h"

#include <gtest/gtest.h>

namespace {

class FrBidi : public frtest::TPdfPrintTest {
protected:
  // The lines of a report of one text object, printed.
  std::vector<std::vector<TPrintedWord>> PrintMemo(const String& Text, bool RightToLeft, int Width, int Align,
                                                   const String& Name) {
    TfrReport report(nullptr);
    TfrPage* page = report.Pages()->Add();
    auto* title = new TfrBandView;
    title->Name = "ReportTitle1";
    title->SetBandType(btReportTitle);
    title->SetViewBounds(0, 20, 700, 300);
    page->AddObject(title);
    auto* memo = new TfrMemoView;
    memo->Name = "Memo1";
    memo->SetViewBounds(20, 30, Width, 260);
    memo->Font->SetName("Arial");
    memo->Font->SetSize(14);
    memo->Flags = Word(frmemo::WordWrap | (RightToLeft ? frmemo::RTLReading : 0));
    memo->Alignment = Align;
    memo->Memo.SetText(Text);
    page->AddObject(memo);
    report.SetShowProgress(false);
    EXPECT_TRUE(report.PrepareReport()) << frState().ErrorText;
    Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF"));
    const String file = Dir / (Name + ".pdf");
    Printer()->SetFileName(file);
    report.PrintPreparedReport("", 1, 0, true);
    return PrintedLines(file);
  }
  TempFolder Dir;
};

}  // namespace

TEST_F(FrBidi, AMemoPrintsItsLinesInTheAlgorithmsVisualOrder) {
  struct TCase {
    String Text;
    bool RightToLeft;
    int Width, Align;  // alignment 0 left, 1 right, 2 centre
  };
  // A right-to-left paragraph, left or right aligned; the same as a left-to-right paragraph;
  // Latin around Hebrew; and a paragraph wrapped into lines, each ordered by itself.
  const std::vector<TCase> cases = {
      {"שלום עולם 123 ABC", true, 600, 0},
      {"שלום עולם 123 ABC", true, 600, 1},
      {"שלום עולם 123 ABC", false, 600, 0},
      {"Total for שלום עולם is 42 units", false, 600, 0},
      {"הסכם מספר 2024 בין החברה ABC לבין הלקוח שלום בסך 1500 שקלים לחודש", true, 200, 0},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const TCase& c = cases[k];
    const auto printed = PrintMemo(c.Text, c.RightToLeft, c.Width, c.Align, "memo" + std::to_string(k));
    ASSERT_FALSE(printed.empty()) << c.Text;
    if (c.Width < 300) EXPECT_GE(printed.size(), 3u) << "the narrow memo wraps";
    else EXPECT_EQ(printed.size(), 1u);
    const auto expected = ExpectedPrintedLines(c.Text, c.RightToLeft, printed);
    for (std::size_t l = 0; l < printed.size(); ++l)
      EXPECT_EQ(TextsOf(printed[l]), expected[l]) << c.Text << ", line " << l;
  }
}

TEST_F(FrBidi, ArabicPrintsJoinedAndReadsAsItsLetters) {
  const auto printed = PrintMemo("مرحبا بالعالم 2024", true, 600, 0, "arabic");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(TextsOf(printed[0]), ExpectedPrintedLines("مرحبا بالعالم 2024", true, printed)[0]);
  // The same letters standing alone take more room than joined.
  const auto alone = PrintMemo("م ر ح ب ا", true, 600, 0, "letters");
  ASSERT_EQ(alone.size(), 1u);
  ASSERT_EQ(alone[0].size(), 5u);
  double separate = 0;
  for (const TPrintedWord& w : alone[0]) separate += w.Right - w.Left;
  ASSERT_EQ(printed[0].back().Text, "ابحرم");
  EXPECT_LT(printed[0].back().Right - printed[0].back().Left, 0.85 * separate);
}
