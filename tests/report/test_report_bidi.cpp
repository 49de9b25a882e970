// Text of both directions in reports. A text object printed to PDF is read back with
// pdftotext: its words stand, line by line, in the visual order a second implementation of the
// bidirectional algorithm (python3-bidi) gives the line's logical text, right-to-left words
// with their letters read from the left as drawn; Arabic is drawn joined and still reads as its
// letters; the preview's bitmap breaks and places the lines as the paper does.
#include "TempFolder.h"
#include "../common/BidiReference.h"
#include "../platform/print/PrintTestUtil.h"
#include "ReportTestUtil.h"

#include "core/StrUtils.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/Pictures.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using printtest::Shell;

struct TBidiMemo {
  String Text;
  bool RightToLeft = false;
  double Width = 700;
  TfrxHAlign Align = haLeft;
  int FontSize = 14;
};

// A report of one text object on its own page.
class TBidiReport {
public:
  explicit TBidiReport(const TBidiMemo& M) {
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    page->SetLeftMargin(10);
    page->SetTopMargin(10);
    auto* title = new TfrxReportTitle(page);
    title->SetName("Title1");
    title->SetBounds(0, 0, 718, 400);
    Memo = new TfrxMemoView(title);
    Memo->SetName("Memo1");
    Memo->SetBounds(0, 0, M.Width, 380);
    Memo->Font()->SetName("Arial");
    Memo->Font()->SetSize(M.FontSize);
    Memo->SetRTLReading(M.RightToLeft);
    Memo->SetHAlign(M.Align);
    Memo->SetText(M.Text);
  }
  std::vector<std::vector<TPrintedWord>> Printed(const TempFolder& Dir, const String& Name) {
    EXPECT_TRUE(Report.Prepare());
    const String file = Dir / (Name + ".pdf");
    EXPECT_TRUE(PrintToPdf(Report, file));
    PdfFile = file;
    return PrintedLines(file);
  }
  TfrxReport Report{nullptr};
  TfrxMemoView* Memo = nullptr;
  String PdfFile;
};

}  // namespace

TEST(ReportBidi, LinesOfEitherDirectionPrintInTheAlgorithmsVisualOrder) {
  // A right-to-left paragraph; the same text as a left-to-right paragraph, in which the
  // Hebrew words and the number after them still read right to left; Latin words around a
  // Hebrew phrase; right-aligned and centred right-to-left lines; Hebrew with Chinese.
  const std::vector<TBidiMemo> memos = {
      {"שלום עולם 123 ABC", true},
      {"שלום עולם 123 ABC", false},
      {"Total for שלום עולם is 42 units", false},
      {"חשבון 2024 מס 17 ABC DEF", true, 700, haRight},
      {"חשבון 2024 מס 17 ABC DEF", true, 700, haCenter},
      {"合同 שלום עולם 管理", false},
  };
  TempFolder dir;
  for (std::size_t k = 0; k < memos.size(); ++k) {
    TBidiReport report(memos[k]);
    const auto printed = report.Printed(dir, "memo" + std::to_string(k));
    ASSERT_EQ(printed.size(), 1u) << memos[k].Text;
    const auto expected = ExpectedPrintedLines(memos[k].Text, memos[k].RightToLeft, printed);
    EXPECT_EQ(TextsOf(printed[0]), expected[0]) << memos[k].Text;
  }
}

TEST(ReportBidi, AWrappedRightToLeftParagraphIsOrderedLineByLine) {
  // Narrow enough for four lines or more: each line shows its own words right to left, the
  // numbers and Latin words of each in their places on that line, and the first line holds
  // the paragraph's first words.
  const TBidiMemo memo{"הסכם מספר 2024 בין החברה ABC לבין הלקוח שלום בסך 1500 שקלים לחודש עד סוף השנה", true, 190};
  TempFolder dir;
  TBidiReport report(memo);
  const auto printed = report.Printed(dir, "wrapped");
  ASSERT_GE(printed.size(), 4u);
  const auto expected = ExpectedPrintedLines(memo.Text, true, printed);
  for (std::size_t k = 0; k < printed.size(); ++k) EXPECT_EQ(TextsOf(printed[k]), expected[k]) << "line " << k;
  // Left-aligned lines of a right-to-left paragraph start at the box's left edge; the
  // paragraph's first word ends its first line on the right.
  EXPECT_EQ(printed[0].back().Text, Utf32ToUtf8(std::u32string(U"םכסה")));
}

TEST(ReportBidi, ArabicPrintsJoinedAndReadsAsItsLetters) {
  TempFolder dir;
  const TBidiMemo joinedMemo{"مرحبا بالعالم 2024", true};
  TBidiReport joined(joinedMemo);
  const auto printed = joined.Printed(dir, "arabic");
  ASSERT_EQ(printed.size(), 1u);
  // Each word as the reference reads it: the letters themselves, not their joined forms.
  EXPECT_EQ(TextsOf(printed[0]), ExpectedPrintedLines(joinedMemo.Text, true, printed)[0]);
  // The page's text, read as a reader reads it (pdftotext puts the runs in logical order and
  // marks their direction), is the paragraph: a search finds it.
  String text = Shell("pdftotext -f 1 -l 1 '" + joined.PdfFile + "' -");
  for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\n", "\f"})
    for (std::size_t at; (at = text.find(mark)) != String::npos;) text.erase(at, std::strlen(mark));
  EXPECT_NE(text.find("مرحبا بالعالم 2024"), String::npos) << text;
  // Joined, the letters of a word are narrower than the same letters standing alone: the
  // initial hah and the medial beh lose their tails.
  TBidiReport alone(TBidiMemo{"م ر ح ب ا", true});
  const auto single = alone.Printed(dir, "letters");
  ASSERT_EQ(single.size(), 1u);
  ASSERT_EQ(single[0].size(), 5u);
  double separate = 0;
  for (const TPrintedWord& w : single[0]) separate += w.Right - w.Left;
  const TPrintedWord& word = printed[0].back();
  ASSERT_EQ(word.Text, "ابحرم");
  EXPECT_LT(word.Right - word.Left, 0.85 * separate) << "joined " << word.Right - word.Left << ", alone " << separate;
}

TEST(ReportBidi, ThePreviewBreaksAndPlacesLinesAsThePaperDoes) {
  // The preview draws the text object on a bitmap at 150 %: its lines hold the words the
  // printed lines hold, each word where the paper has it, in proportion to the box.
  const TBidiMemo memo{"הסכם מספר 2024 בין החברה ABC לבין הלקוח בסך 1500 שקלים", true, 200, haLeft, 18};
  TempFolder dir;
  TBidiReport report(memo);
  const auto printed = report.Printed(dir, "paper");
  ASSERT_GE(printed.size(), 3u);
  const double zoom = 1.5;
  TBitmap bitmap;
  bitmap.SetWidth(int(memo.Width * zoom) + 20);
  bitmap.SetHeight(int(380 * zoom) + 20);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
  report.Memo->SetBounds(0, 0, memo.Width, 380);
  report.Memo->DrawOnCanvas(bitmap.Canvas(), zoom, zoom, 0, 0);
  auto ink = [&](int x, int y) {
    const Byte* p = bitmap.ScanLine(y) + 4 * x;
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
  };
  // Rows with ink make lines; within a line, columns with ink separated by more than a sixth
  // of the font's size (a blank is a quarter of it, letters stand closer) make words.
  std::vector<std::pair<int, int>> rows;
  for (int y = 0; y < bitmap.Height(); ++y) {
    bool any = false;
    for (int x = 0; x < bitmap.Width() && !any; ++x) any = ink(x, y);
    if (any && (rows.empty() || rows.back().second < y - 1)) rows.push_back({y, y});
    else if (any) rows.back().second = y;
  }
  ASSERT_EQ(rows.size(), printed.size());
  const int gap = int(memo.FontSize * zoom * 96 / 72 / 6);
  // The printed box's left edge on paper: the page's left margin (the memo stands at 0).
  const double paperLeft = 10 / 25.4 * 72, paperScale = 72.0 / 96;
  for (std::size_t l = 0; l < rows.size(); ++l) {
    std::vector<std::pair<int, int>> words;
    int blank = gap + 1;
    for (int x = 0; x < bitmap.Width(); ++x) {
      bool any = false;
      for (int y = rows[l].first; y <= rows[l].second && !any; ++y) any = ink(x, y);
      if (!any) {
        ++blank;
        continue;
      }
      if (blank > gap) words.push_back({x, x});
      words.back().second = x;
      blank = 0;
    }
    ASSERT_EQ(words.size(), printed[l].size()) << "line " << l;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const double screen = (words[w].first + words[w].second + 1) / 2.0 / zoom;
      const double paper = (printed[l][w].Middle() - paperLeft) / paperScale;
      EXPECT_NEAR(screen, paper, 3.0) << "line " << l << ", word " << printed[l][w].Text;
    }
  }
}
