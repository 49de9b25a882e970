// Running older reports into prepared pages: lists with headers and footers over several pages,
// master and detail with sums, groups, page columns, two passes, splitting tall bands, failed
// expressions, the .frp file and hit tests on prepared pages.
#include "FrTestSupport.h"
#include "TornSaves.h"

#include "report_legacy/FR_ClassPrepared.h"
#include "../platform/print/PrintTestUtil.h"

#include "report_legacy/FR_Utils.h"

#include "core/StrUtils.h"
#include "core/StringList.h"

#include <functional>
#include "core/Streams.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "gui/Edit.h"
#include "gui/Forms.h"
#include "gui/Screen.h"
#include "gui/Shell.h"
#include "gui/Timers.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

using frtest::TEngineTest;

// One emitted object: its lines joined into a single text, and its position on the prepared page
// in pixels.
struct TPrinted {
  String Text;
  int Left, Top;
};

class FrRun : public TEngineTest {
protected:
  // Each test starts with a report of one empty page, made the engine's current report. Page is
  // where the helpers add things, so a test that builds a second page points it there first.
  void SetUp() override {
    TEngineTest::SetUp();
    Owner = std::make_unique<TComponent>(nullptr);
    Report = new TfrReport(Owner.get());
    Report->SetName("frReport");
    Page = Report->Pages()->Add();
    Page->Name = "Page1";
    frState().CurrentReport = Report;
  }

  // The source is kept as the band's FormatText and takes several forms: a number such as "5" for
  // that many records, the name of a data set such as "frMaster", or an expression such as
  // "[OUTER]" for a group. It stays empty for bands that need none.
  TfrBandView* Band(int type, const String& name, int top, int height, const String& source = "") {
    auto* b = new TfrBandView;
    b->Name = name;
    b->SetBandType(type);
    b->SetViewBounds(0, top, 700, height);
    b->FormatText = source;
    Page->AddObject(b);
    return b;
  }

  // The text belongs to the band whose height holds its top, so passing the band's own top puts it
  // there. The default height of 18 fits inside the usual band of 20.
  TfrMemoView* Text(int left, int top, const String& text, int height = 18) {
    auto* m = new TfrMemoView;
    m->Name = "Memo" + IntToStr(++FNames);
    m->SetViewBounds(left, top, 200, height);
    m->Memo.SetText(text);
    Page->AddObject(m);
    return m;
  }

  // A data set of the report's owner whose records exist through their count.
  TzeVodaDataset* Records(const String& name, int count) {
    auto* ds = new TzeVodaDataset(Owner.get());
    ds->SetName(name);
    ds->SetRangeEnd(TRangeEnd::reCount);
    ds->SetRangeEndCount(count);
    return ds;
  }

  // Names answered by the test: each a function of the current records.
  void Values(std::map<String, std::function<Variant()>> values) {
    FValues = std::move(values);
    Report->SetOnGetValue(TDetailEvent::Lambda([this](const String& n, Variant& v) {
      auto it = FValues.find(UpperCase(n));
      if (it != FValues.end()) v = it->second();
    }));
  }

  // The texts of each prepared page in the order they were emitted.
  std::vector<std::vector<TPrinted>> Printed() {
    std::vector<std::vector<TPrinted>> out;
    TfrEMFPages* pages = Report->PreparedPages();
    for (int i = 0; i < pages->Count(); ++i) {
      pages->ObjectsToPage(i);
      std::vector<TPrinted> page;
      for (const auto& v : pages->PageInfo(i).PageObject->Objects) {
        String t;
        for (int k = 0; k < v->Memo.Count(); ++k) {
          String line = v->Memo.Strings(k);
          // A line may end in a byte 1, a mark that is no part of the visible text, so it is cut
          // off. The rest is joined with blanks and empty lines add nothing: "line1" and "line2"
          // give "line1 line2".
          if (!line.empty() && line.back() == '\x01') line.pop_back();
          t += (k && !line.empty() ? " " : "") + line;
        }
        page.push_back({t, v->Left, v->Top});
      }
      out.push_back(page);
    }
    return out;
  }

  static std::vector<String> TextsOf(const std::vector<TPrinted>& page) {
    std::vector<String> r;
    for (const TPrinted& p : page) r.push_back(p.Text);
    return r;
  }

  std::vector<String> AllTexts() {
    std::vector<String> r;
    for (const auto& page : Printed())
      for (const TPrinted& p : page) r.push_back(p.Text);
    return r;
  }

  std::unique_ptr<TComponent> Owner;
  TfrReport* Report = nullptr;
  TfrPage* Page = nullptr;
  std::map<String, std::function<Variant()>> FValues;
  int FNames = 0;
};

TEST_F(FrRun, AListPrintsItsHeaderRowsAndFooterAtTheirPlaces) {
  Band(btPageHeader, "PageHeader1", 10, 20);
  Text(20, 10, "Header");
  Band(btMasterData, "MasterData1", 40, 20, "5");
  Text(20, 40, "[LINE#]");
  Band(btPageFooter, "PageFooter1", 1000, 20);
  Text(20, 1000, "Page [PAGE#]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_EQ(pages.size(), 1u);
  // The order is the order of output: the page header first, then the rows, and the page footer
  // once the page is closed.
  EXPECT_EQ(TextsOf(pages[0]), (std::vector<String>{"Header", "1", "2", "3", "4", "5", "Page 1"}));
  // The run read its pages back: the page is a new object.
  const int top = Report->Pages()->Page(0)->TopMarginPx();
  EXPECT_EQ(pages[0][0].Top, top);
  // The header is 20 high and the rows follow without a gap, so row 3 stands at top + 60. The
  // distances between the bands in the definition, 10 and 40, have no influence on this.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(pages[0][k].Top, top + 20 * k) << k;
  // The footer stands at the bottom limit: the bottom margin less its own height.
  EXPECT_EQ(pages[0][6].Top, Report->Pages()->Page(0)->BottomMarginPx() - 20);
  // The definition is as it was.
  EXPECT_EQ(Report->Pages()->Page(0)->ObjectCount(), 6);
}

TEST_F(FrRun, RowsContinueOnNewPagesWithHeadersAndFootersOnEach) {
  Band(btPageHeader, "PageHeader1", 10, 20);
  Text(20, 10, "Header");
  Band(btMasterData, "MasterData1", 40, 20, "100");
  Text(20, 40, "[LINE#]");
  Band(btPageFooter, "PageFooter1", 1000, 20);
  Text(20, 1000, "Page [PAGE#]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_GT(pages.size(), 2u);
  // The row number runs on across the pages, so a row lost or printed twice at a page break shifts
  // each number after it.
  int row = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& texts = pages[p];
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front().Text, "Header");
    EXPECT_EQ(texts.back().Text, "Page " + IntToStr(int(p) + 1));
    // The first and the last text are the header and the footer, so the rows lie between them. The
    // size check above makes sure that these are two different entries.
    for (std::size_t i = 1; i + 1 < texts.size(); ++i) {
      EXPECT_EQ(texts[i].Text, IntToStr(++row));
      // A row is 20 high, so its lower edge may touch the footer but not enter it.
      EXPECT_LE(texts[i].Top + 20, texts.back().Top);
    }
  }
  EXPECT_EQ(row, 100);
}

// The position checks of the band engine are asserted in every build: a band that passed its
// fit test and yet ends below the page's room stops the process. The test seam moves the band
// there between its output and the check, as a faulty engine would.
TEST_F(FrRun, ABandPastThePagesRoomAfterItsFitTestStopsTheRun) {
  // In this style the child process starts the test program afresh for this one test instead of
  // continuing from a copy of the running process, which matters where threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Band(btPageHeader, "PageHeader1", 10, 20);
  Text(20, 10, "Header");
  Band(btMasterData, "MasterData1", 40, 20, "5");
  Text(20, 40, "[LINE#]");
  Band(btPageFooter, "PageFooter1", 1000, 20);
  // Only the data band is moved, so the header still passes its check and the run dies at the
  // first row.
  frState().BandPlacedSeam = [](TfrBand& B) {
    if (B.Kind == btMasterData) B.BandTop = 100000;
  };
  EXPECT_DEATH(Report->PrepareReport(), "Fitted");
  frState().BandPlacedSeam = nullptr;
  // The death happened in a child process, so this process still has its report untouched. With
  // the seam removed, the same layout runs through and gives the header and five rows; the footer
  // band holds no text.
  EXPECT_TRUE(Report->PrepareReport());
  EXPECT_EQ(AllTexts().size(), 6u);
}

TEST_F(FrRun, MastersWithoutDetailsPrintOnlyWithPrintIfSubsetEmpty) {
  TzeVodaDataset* master = Records("frMaster", 3);
  TzeVodaDataset* detail = Records("frDetail", 0);
  const int details[] = {2, 0, 3};
  // This replaces the end by count chosen in Records. The handler below then decides where each
  // master's details end: after 2, 0 and 3 records.
  detail->SetRangeEnd(TRangeEnd::reLast);
  detail->SetOnCheckEOF(TCheckEOFEvent::Lambda([master, detail, &details](TObject*, bool& eof) {
    eof = detail->RecordIndex() >= details[master->RecordIndex()];
  }));
  Values({{"M", [master] { return Variant(master->RecordIndex() + 1); }},
          {"AMT", [master, detail] { return Variant((master->RecordIndex() + 1) * 10 + detail->RecordIndex() + 1); }}});
  for (bool printEmpty : {false, true}) {
    // Clearing deletes the pages, so Page has to be set to a new one before the helpers are used
    // again.
    Report->Pages()->Clear();
    Page = Report->Pages()->Add();
    TfrBandView* m = Band(btMasterData, "MasterData1", 40, 20, "frMaster");
    if (printEmpty) m->Flags |= frband::PrintIfSubsetEmpty;
    Text(20, 40, "M[M]");
    Band(btDetailData, "DetailData1", 70, 20, "frDetail");
    Text(20, 70, "D[AMT]");
    Band(btDetailFooter, "DetailFooter1", 100, 20);
    Text(20, 100, "S[SUM(AMT)]");
    Band(btMasterFooter, "MasterFooter1", 130, 20);
    Text(20, 130, "C[COUNT(MasterData1)]");
    ASSERT_TRUE(Report->PrepareReport());
    std::vector<String> expected = {"M1", "D11", "D12", "S23"};
    // Master 2 has no details. With the flag it prints its own row, but neither a detail nor a
    // detail footer.
    if (printEmpty) expected.push_back("M2");
    for (const char* t : {"M3", "D31", "D32", "D33", "S96"}) expected.push_back(t);
    // The count covers the masters that were printed, not the records that were read: 3 with the
    // flag and 2 without it.
    expected.push_back(printEmpty ? "C3" : "C2");
    EXPECT_EQ(AllTexts(), expected) << printEmpty;
  }
}

TEST_F(FrRun, GroupsPrintFootersInsideOutAndHeadersAgainWhenTheOuterChanges) {
  TzeVodaDataset* data = Records("frData", 6);
  const char* outer[] = {"A", "A", "A", "B", "B", "B"};
  const int inner[] = {1, 1, 2, 1, 2, 2};
  // The index is held at 5, so a group condition evaluated after the last record reads the last
  // entry and not past the end of the arrays.
  auto at = [data] { return std::min(data->RecordIndex(), 5); };
  Values({{"OUTER", [&outer, at] { return Variant(outer[at()]); }},
          {"INNER", [&inner, at] { return Variant(inner[at()]); }},
          {"REC", [data] { return Variant(data->RecordIndex() + 1); }}});
  // Bands apart: an object belongs to the band whose height holds its Top, ends included.
  Band(btGroupHeader, "GroupHeader1", 40, 20, "[OUTER]");
  Text(20, 40, "O[OUTER]");
  Band(btGroupHeader, "GroupHeader2", 70, 20, "[INNER]");
  Text(20, 70, "I[INNER]");
  Band(btMasterData, "MasterData1", 100, 20, "frData");
  Text(20, 100, "R[REC]");
  Band(btGroupFooter, "GroupFooter2", 130, 20);
  Text(20, 130, "i");
  Band(btGroupFooter, "GroupFooter1", 160, 20);
  Text(20, 160, "o");
  ASSERT_TRUE(Report->PrepareReport());
  // Between R3 and R4 the inner value goes from 2 to 1 and the outer one from A to B. The inner
  // footer closes first, then the outer, and the headers open in the opposite order. Between R2
  // and R3 only the inner group closes and opens again.
  EXPECT_EQ(AllTexts(), (std::vector<String>{"OA", "I1", "R1", "R2", "i", "I2", "R3", "i", "o", "OB", "I1", "R4", "i",
                                             "I2", "R5", "R6", "i", "o"}));
}

TEST_F(FrRun, ChildBandsFollowTheirParentAlsoWhenItIsHidden) {
  TfrBandView* title = Band(btReportTitle, "ReportTitle1", 10, 20);
  title->ChildBand = "Child1";
  Text(20, 10, "Title");
  Band(btChild, "Child1", 40, 20);
  Text(20, 40, "Child");
  ASSERT_TRUE(Report->PrepareReport());
  EXPECT_EQ(AllTexts(), (std::vector<String>{"Title", "Child"}));
  title = static_cast<TfrBandView*>(Report->FindObject("ReportTitle1"));
  title->Visible = 0;
  // With this flag the child still prints although its parent is hidden, so the link is followed
  // even when the band itself gives no output.
  title->Flags |= frband::PrintChildIfInvisible;
  ASSERT_TRUE(Report->PrepareReport());
  EXPECT_EQ(AllTexts(), (std::vector<String>{"Child"}));
  // A child named nowhere links nothing (the run read its definition back: objects are new).
  title = static_cast<TfrBandView*>(Report->FindObject("ReportTitle1"));
  // The title is still hidden, as Visible was kept through the last run. With the link leading
  // nowhere, the child band has no parent that could print it, and so the whole report is empty.
  title->ChildBand = "Nothing";
  ASSERT_TRUE(Report->PrepareReport());
  EXPECT_TRUE(AllTexts().empty());
}

TEST_F(FrRun, PageFootersFollowTheirFirstAndLastPageFlags) {
  Band(btMasterData, "MasterData1", 40, 20, "200");
  Text(20, 40, "[LINE#]");
  TfrBandView* footer = Band(btPageFooter, "PageFooter1", 1000, 20);
  // The flags are assigned and not added, so whatever was set before is gone and only the last
  // page is named. Pages in the middle are governed by neither flag and keep their footer.
  footer->Flags = frband::OnLastPage;  // not on the first page
  Text(20, 1000, "F[PAGE#]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_GT(pages.size(), 2u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // The rows are plain numbers and the footer is emitted last, so an F at the start of the
    // page's last text means that the footer was printed.
    const bool hasFooter = !pages[p].empty() && pages[p].back().Text[0] == 'F';
    EXPECT_EQ(hasFooter, p != 0) << "page " << p + 1;
  }
  footer = static_cast<TfrBandView*>(Report->FindObject("PageFooter1"));
  footer->Flags = frband::OnFirstPage;  // not on the last page
  ASSERT_TRUE(Report->PrepareReport());
  pages = Printed();
  EXPECT_EQ(pages.front().back().Text, "F1");
  EXPECT_NE(pages.back().back().Text[0], 'F');
}

TEST_F(FrRun, AMultiColumnBandPrintsRecordsSideBySide) {
  TfrBandView* band = Band(btMasterData, "MasterData1", 40, 20, "4");
  band->Columns = 3;
  band->ColumnWidth = 150;
  band->ColumnGap = 10;
  // The text starts at the left margin, so the first column begins inside the printable width and
  // the others are measured from it.
  Text(Page->LeftMarginPx(), 40, "[LINE#]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 4u);
  const auto& p = pages[0];
  EXPECT_EQ(p[0].Top, p[1].Top);
  EXPECT_EQ(p[1].Top, p[2].Top);
  // One column takes its width and the gap, 150 + 10 = 160, so the third starts at 320. The fourth
  // record begins a new line of columns: the same left edge as the first, and 20 lower.
  EXPECT_EQ(p[1].Left - p[0].Left, 160);
  EXPECT_EQ(p[2].Left - p[0].Left, 320);
  EXPECT_EQ(p[3].Left, p[0].Left);
  EXPECT_EQ(p[3].Top, p[0].Top + 20);
}

// Objects flagged for the add-in notification hear of every text emitted on their page,
// once per emitted text and only while pages are formed (not in a first pass of two). The
// run reads the definition back afterwards, so the objects report into the test's log.
struct THeard {
  int Count = 0;
  bool ListedAlone = true;  // each time: the notification list held this object only
};

// A line object that writes each notification into a log outside itself. The log belongs to the
// test and has to outlive the run, while the object itself is deleted when the definition is read
// back.
class TListeningLine : public TfrLineView {
public:
  explicit TListeningLine(THeard* Log) : FLog(Log) {}
  void SpareHookA() override {
    ++FLog->Count;
    const auto& listed = TfrGlobals::Instance()->NotificationList;
    // Once one call finds another list, the result stays false for the rest of the run. Comparing
    // with this also shows that the object was listed, not merely called.
    FLog->ListedAlone = FLog->ListedAlone && listed.size() == 1 && listed[0] == this;
  }

private:
  THeard* FLog;
};

TEST_F(FrRun, FlaggedObjectsHearOfEveryTextEmittedOnTheirPage) {
  for (Word twoPass : {Word(0), Word(0xFFFF)}) {
    SCOPED_TRACE(twoPass ? "two passes" : "one pass");
    // Each round uses a new report, so the flagged object of the first round cannot be listed in
    // the second.
    Report = new TfrReport(Owner.get());
    Page = Report->Pages()->Add();
    frState().CurrentReport = Report;
    Report->TwoPass = twoPass;
    Band(btPageHeader, "PageHeader1", 10, 20);
    Text(20, 10, "Header");
    Band(btMasterData, "MasterData1", 40, 20, "60");
    Text(20, 40, "[LINE#]");
    THeard flagged, plain;
    for (THeard* log : {&flagged, &plain}) {
      auto* l = new TListeningLine(log);
      l->SetViewBounds(300, 40, 100, 1);
      // Only this object gets the flag. The other is the control: it stands on the same page at
      // the same place and must not be called at all.
      if (log == &flagged) l->Flags |= TfrView::AddInNotifyFlag;
      Page->AddObject(l);
    }
    ASSERT_TRUE(Report->PrepareReport());
    int texts = 0;
    TfrEMFPages* pages = Report->PreparedPages();
    for (int i = 0; i < pages->Count(); ++i) {
      pages->ObjectsToPage(i);
      // The comparison yields 0 or 1, so this counts the text objects and leaves out the line
      // objects that were emitted as well.
      for (const auto& v : pages->PageInfo(i).PageObject->Objects) texts += dynamic_cast<TfrMemoView*>(v.get()) != nullptr;
    }
    ASSERT_GT(pages->Count(), 1);
    // With two passes the rows are worked out twice but emitted once. If the first pass notified
    // too, the count would come out at twice the number of texts.
    EXPECT_EQ(flagged.Count, texts);
    EXPECT_TRUE(flagged.ListedAlone) << "listed once, whatever the passes; the unflagged one never";
    EXPECT_EQ(plain.Count, 0);
  }
}

TEST_F(FrRun, TwoPassesKnowTheTotalPages) {
  // The total is not known while the first page is being formed. The first pass counts the pages,
  // and the second can then print "1/" followed by the total on page 1.
  Report->TwoPass = 0xFFFF;
  Band(btMasterData, "MasterData1", 40, 20, "200");
  Text(20, 40, "[LINE#]");
  Band(btPageFooter, "PageFooter1", 1000, 20);
  Text(20, 1000, "[PAGE#]/[TOTALPAGES]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_GT(pages.size(), 2u);
  const String total = IntToStr(int(pages.size()));
  EXPECT_EQ(pages[0].back().Text, "1/" + total);
  EXPECT_EQ(pages.back().back().Text, total + "/" + total);
}

TEST_F(FrRun, ABandHigherThanAPageIsSplitAndAFittingOneMoves) {
  String text;
  for (int i = 1; i <= 150; ++i) text += "line" + IntToStr(i) + "\r\n";
  TfrBandView* band = Band(btMasterData, "MasterData1", 40, 20, "1");
  // The flag lets the band grow to the height of its text, which here is more than a page. Such a
  // band fits on no page, so moving it to a new one would not help and it has to be split.
  band->Flags |= frband::Stretched;
  Text(20, 40, text, 18);
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_GE(pages.size(), 2u);
  // Every line once, in order, over the pages.
  std::vector<String> lines;
  for (const auto& page : pages)
    for (const TPrinted& p : page) {
      TStringList l;
      l.SetText(p.Text);
      std::size_t s = 0;
      // Printed joins the lines of a part with blanks, and no line of this text contains one, so
      // cutting at the blanks gives the lines back. What follows the last blank is added after the
      // loop.
      for (std::size_t e; (e = p.Text.find(' ', s)) != String::npos; s = e + 1) lines.push_back(p.Text.substr(s, e - s));
      if (s < p.Text.size()) lines.push_back(p.Text.substr(s));
    }
  ASSERT_EQ(lines.size(), 150u);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(lines[i], "line" + IntToStr(i + 1));
}

TEST_F(FrRun, AFixedObjectTallerThanAPageIsClippedOnceAndTheRunEnds) {
  Band(btMasterData, "MasterData1", 40, 3000, "1");
  auto* pic = new TfrPictureView;
  pic->Name = "Picture1";
  pic->SetViewBounds(20, 40, 100, 3000);
  Page->AddObject(pic);
  ASSERT_TRUE(Report->PrepareReport());
  TfrEMFPages* pages = Report->PreparedPages();
  ASSERT_GE(pages->Count(), 1);
  // The picture fits on no page and cannot be divided like text. A run that kept looking for a
  // page with enough room would open one after another, so the number of pages is limited here.
  ASSERT_LE(pages->Count(), 2);
  int pictures = 0;
  for (int i = 0; i < pages->Count(); ++i) {
    pages->ObjectsToPage(i);
    for (const auto& v : pages->PageInfo(i).PageObject->Objects) {
      ++pictures;
      // The emitted picture is shortened to the printable area; its own height of 3000 would go
      // far beyond the bottom margin.
      EXPECT_LE(v->Top + v->Height, Report->Pages()->Page(0)->BottomMarginPx());
    }
  }
  EXPECT_EQ(pictures, 1);
}

TEST_F(FrRun, AFailedExpressionIsShownOnceAndLeavesNoPages) {
  Band(btMasterData, "MasterData1", 40, 20, "3");
  // A letter where COPY needs a start position makes the evaluation fail at the first row, after
  // the run has already begun a page.
  Text(20, 40, "[COPY('a', 'x', 1)]");
  EXPECT_FALSE(Report->PrepareReport());
  ASSERT_EQ(Boxes.size(), 1u);
  // The message begins with seven Chinese characters of three bytes each in UTF-8, hence 21 bytes.
  // The rest of the text is left out here and compared with the second run instead.
  EXPECT_EQ(Boxes[0].Text.substr(0, 21), "计算时发生错误");
  EXPECT_EQ(Report->PreparedPages()->Count(), 0);
  // The definition is intact: a second run fails the same way.
  EXPECT_FALSE(Report->PrepareReport());
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].Text, Boxes[0].Text);
  EXPECT_EQ(Report->FindObject("Memo1")->Memo.Strings(0), "[COPY('a', 'x', 1)]");
}

// ---------------------------------------------------------------- the .frp file

class FrPrepared : public FrRun {
protected:
  // Sixty rows of 20 pixels take 1200, so there are at least two pages, and tests may use page
  // index 1 without checking.
  void SetUp() override {
    FrRun::SetUp();
    Band(btMasterData, "MasterData1", 40, 20, "60");
    Text(20, 40, "[LINE#]");
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_GE(Report->PreparedPages()->Count(), 2);
  }
  String Saved() {
    TMemoryStream m;
    Report->PreparedPages()->SaveToStream(&m);
    return String(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
  }
  // An empty text skips the write and gives an empty stream, which the damage test uses as its
  // shortest file. The stream is set back to its start, since writing leaves it at the end.
  void Load(const String& bytes) {
    TMemoryStream m;
    if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    m.SetPosition(0);
    Report->PreparedPages()->LoadFromStream(&m);
  }
};

TEST_F(FrPrepared, WritingReadingAndWritingAgainGivesTheSameFile) {
  const String first = Saved();
  // The first byte is the version of the file, and the second tells whether the pages are
  // compressed; here they are not.
  EXPECT_EQ(Byte(first[0]), 25);
  EXPECT_EQ(Byte(first[1]), 0);
  const auto before = Printed();
  Load(first);
  // Comparing the bytes is stricter than comparing the texts below: a field that is read but not
  // written back, or written in another form, shows here.
  EXPECT_EQ(Saved(), first);
  const auto after = Printed();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t p = 0; p < after.size(); ++p) EXPECT_EQ(TextsOf(after[p]), TextsOf(before[p]));
}

TEST_F(FrPrepared, PagesSavedAfterOtherBytesKeepThemAndReadBackFromThere) {
  const String alone = Saved();
  // Bytes before the pages, and room already taken beyond them, in a memory stream.
  const struct { std::size_t Prefix; Int64 Capacity; } cases[] = {{5, 0}, {70000, 0}, {5, 1 << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Prefix);
    TMemoryStream m;
    const String prefix(c.Prefix, 'x');
    m.WriteBuffer(prefix.data(), static_cast<Int64>(prefix.size()));
    if (c.Capacity) m.SetCapacity(c.Capacity);
    Report->PreparedPages()->SaveToStream(&m);
    EXPECT_EQ(m.Position(), m.Size());
    ASSERT_EQ(m.Size(), static_cast<Int64>(prefix.size() + alone.size()));
    EXPECT_TRUE(String(static_cast<const char*>(m.Memory()), prefix.size()) == prefix);
    m.SetPosition(static_cast<Int64>(prefix.size()));
    Report->PreparedPages()->LoadFromStream(&m);
    EXPECT_TRUE(Saved() == alone) << "the pages read back differ";
  }
}

TEST_F(FrPrepared, APageStoredWithoutDataReadsBackEmpty) {
  Report->PreparedPages()->PageStream(1)->Clear();
  const String first = Saved();
  Load(first);
  ASSERT_GE(Report->PreparedPages()->Count(), 2);
  // An empty page is kept as a page with an empty stream. It may not be dropped, and it may not
  // take over the data of its neighbour on page 0.
  EXPECT_EQ(Report->PreparedPages()->PageStream(1)->Size(), 0);
  EXPECT_GT(Report->PreparedPages()->PageStream(0)->Size(), 0);
  EXPECT_TRUE(Saved() == first) << "the file written again differs";
}

TEST_F(FrPrepared, EndPositionsChainToTheTrailer) {
  const String f = Saved();
  TMemoryStream m;
  m.WriteBuffer(f.data(), static_cast<Int64>(f.size()));
  // The version and the compression byte are skipped. The printer name and the number of pages
  // follow, and then the first page record.
  m.SetPosition(2);
  const String printer = frstream::ReadCountedString(&m);
  const int count = frstream::ReadInt(&m);
  EXPECT_EQ(count, Report->PreparedPages()->Count());
  Int64 pos = m.Position();
  for (int i = 0; i < count; ++i) {
    m.SetPosition(pos);
    // Each page record starts with the position at which it ends, which is where the next one
    // starts. Following these numbers from record to record needs no knowledge of what the pages
    // contain.
    pos = frstream::ReadInt(&m);
  }
  EXPECT_EQ(pos, static_cast<Int64>(f.size()) - 1);  // the generator byte follows
  (void)printer;
}

TEST_F(FrPrepared, DamagedFilesAreRefusedAndLeaveNoPages) {
  const String f = Saved();
  // Every shorter length is tried, from the empty file up to the whole less one byte, so the cut
  // falls once inside each field. Each load must also drop the pages that were there before.
  for (std::size_t cut = 0; cut < f.size(); ++cut) {
    EXPECT_THROW(Load(f.substr(0, cut)), Exception) << "cut at " << cut;
    EXPECT_EQ(Report->PreparedPages()->Count(), 0) << "cut at " << cut;
  }
  // A compressed file without a compressor is refused, not read as blank pages.
  String compressed = f;
  // The second byte is the compression mark. The pages behind it are still plain, but the reader
  // must already refuse on the mark.
  compressed[1] = 1;
  EXPECT_THROW(Load(compressed), EReadError);
  EXPECT_EQ(Report->PreparedPages()->Count(), 0);
}

TEST_F(FrPrepared, HoverAndClickOnUrlObjects) {
  TfrEMFPages* pages = Report->PreparedPages();
  pages->ObjectsToPage(0);
  TfrPage* p = pages->PageInfo(0).PageObject.get();
  TfrView* first = p->Object(0);
  // The name decides whether an object acts as a link and the tag says where it leads. The three
  // objects cover a page of the report, a web address and a file path.
  first->Name = "URL1";
  first->Tag = "@2";
  TfrView* second = p->Object(1);
  second->Name = "URLweb";
  second->Tag = "http://x";
  TfrView* third = p->Object(2);
  third->Name = "URLfile";
  third->Tag = "file:///bin/sh";
  pages->PageInfo(0).MarginsFlag = true;
  std::vector<String> opened;
  // The handler takes the place of the system's way of opening an address and only notes what it
  // is given, so nothing is started during the test. The earlier handler is kept for the end.
  TShellHandler old = SetShellHandler([&opened](const String& url) {
    opened.push_back(url);
    return true;
  });
  String link;
  int cursor = 0;
  // The last argument separates pointing from clicking. Pointing returns the link and changes the
  // cursor; clicking, in the calls below, acts on the link at once.
  EXPECT_TRUE(pages->ObjectAtPoint(0, {first->Left + 2, first->Top + 2}, link, cursor, false));
  EXPECT_EQ(cursor, 65515);
  EXPECT_EQ(link, "@2");
  EXPECT_TRUE(pages->ObjectAtPoint(0, {second->Left + 2, second->Top + 2}, link, cursor, true));
  EXPECT_TRUE(link.empty());
  // The object is found, so the result is true, yet the file path may not reach the handler. The
  // check that exactly one address was opened depends on this.
  EXPECT_TRUE(pages->ObjectAtPoint(0, {third->Left + 2, third->Top + 2}, link, cursor, true));
  // The old handler comes back before the assertion that can end the test, because the new one
  // refers to a local list.
  SetShellHandler(old);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://x");
  EXPECT_FALSE(pages->ObjectAtPoint(0, {5000, 5000}, link, cursor, false));
}

TEST_F(FrPrepared, DrawingAHiddenPageReleasesItsObjects) {
  TfrEMFPages* pages = Report->PreparedPages();
  TBitmap b;
  b.SetSize(400, 560);
  TfrPageInfo& info = pages->PageInfo(0);
  info.PageVisible = true;
  pages->Draw(0, b.Canvas(), {0, 0, 400, 560});
  EXPECT_NE(info.PageObject, nullptr);
  info.PageVisible = false;
  // Drawing a page that is not visible gives its objects back, though its stored stream stays.
  // That is why the next drawing with the page visible can build them again.
  pages->Draw(0, b.Canvas(), {0, 0, 400, 560});
  EXPECT_EQ(info.PageObject, nullptr);
  info.PageVisible = true;
  pages->Draw(0, b.Canvas(), {0, 0, 400, 560});
  ASSERT_NE(info.PageObject, nullptr);
  EXPECT_GT(info.PageObject->ObjectCount(), 10);
}

}  // namespace

// ---------------------------------------------------------------- printing

namespace {

class FrPrint : public FrRun {
protected:
  void SetUp() override {
    FrRun::SetUp();
    Log = std::make_shared<printtest::TJobLog>();
    // The test's source replaces the real printers and the old one is kept for TearDown. The
    // global printer is freed afterwards, since it would otherwise go on using the source it was
    // made from.
    FOld = SetPrinterSource(std::make_unique<printtest::TTestSource>(std::vector<String>{"Recorder"}, Log, false));
    FreeGlobalPrinter();
    Printer()->Refresh();
    // Six pages, one record each.
    TfrBandView* band = Band(btMasterData, "MasterData1", 40, 20, "6");
    // Each record starts a page of its own, so record and page number are the same and the printed
    // text "P3" tells that page 3 was printed.
    band->Flags |= frband::FormNewPage;
    Text(20, 40, "P[LINE#]");
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->PreparedPages()->Count(), 6);
  }
  void TearDown() override {
    // The old source goes back before the global printer is freed, so the next printer that is
    // made comes from the old source again.
    SetPrinterSource(std::move(FOld));
    FreeGlobalPrinter();
    FrRun::TearDown();
  }
  // The page numbers the printer received, read from the printed text.
  std::vector<int> PrintedPages() {
    std::vector<int> r;
    for (const auto& page : Log->Pages) {
      const String t = page->Text();
      const std::size_t p = t.find('P');
      // In "P3" the digits run to the end of the text and the search for a non-digit finds
      // nothing. The length then becomes very large, and substr cuts it off at the end. A page
      // without a P is listed as 0.
      r.push_back(p == String::npos ? 0 : StrToIntDef(t.substr(p + 1, t.find_first_not_of("0123456789", p + 1) - p - 1), 0));
    }
    return r;
  }

  std::shared_ptr<printtest::TJobLog> Log;

private:
  std::unique_ptr<TPrinterSource> FOld;
};

TEST_F(FrPrint, PageListsAndOddOrEvenPagesChooseWhatPrints) {
  struct Case {
    // The arguments are the list, the number of copies, the choice of pages and whether to
    // collate. "5-" runs to the last page, blanks in a list are ignored, and an empty list means
    // all pages. A choice of 1 keeps the odd pages and 2 the even ones, so "1-4" with 2 prints 2
    // and 4.
    const char* List;
    int PrintPages;
    std::vector<int> Pages;
  };
  const Case cases[] = {
      {"1,3,5-", 0, {1, 3, 5, 6}},
      {" 2 - 4 ", 0, {2, 3, 4}},
      {"", 0, {1, 2, 3, 4, 5, 6}},
      {"1-4", 2, {2, 4}},
      {"", 1, {1, 3, 5}},
  };
  for (const Case& c : cases) {
    Log->Pages.clear();
    Log->Events.clear();
    Report->PrintPreparedReport(c.List, 1, c.PrintPages, true);
    EXPECT_EQ(PrintedPages(), c.Pages) << "'" << c.List << "' " << c.PrintPages;
    EXPECT_EQ(Log->Events.back(), "end");
  }
}

TEST_F(FrPrint, CollatedCopiesRepeatTheSetAndUncollatedOnesAskThePrinter) {
  Report->PrintPreparedReport("1-3", 2, 0, true);
  EXPECT_EQ(PrintedPages(), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  ASSERT_EQ(Log->Jobs.size(), 1u);
  // The engine has already sent the pages twice, so the printer is asked for one copy; asking for
  // two would give four. Without collating it is the other way round: the pages are sent once and
  // the printer makes the copies.
  EXPECT_EQ(Log->Jobs[0].Mode.dmCopies, 1);
  Log->Pages.clear();
  Log->Jobs.clear();
  Report->PrintPreparedReport("1-3", 2, 0, false);
  EXPECT_EQ(PrintedPages(), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(Log->Jobs.size(), 1u);
  EXPECT_EQ(Log->Jobs[0].Mode.dmCopies, 2);
}

TEST_F(FrPrint, StoppingAbortsAndAnotherPaperStartsANewDocument) {
  Report->SetOnProgress(TProgressEvent::Lambda([this](int n) {
    // The stop is set when page 2 is announced. Page 1 is then already printed, and page 2 must
    // not follow.
    if (n == 2) Report->Terminated = true;
  }));
  Report->PrintPreparedReport("", 1, 0, true);
  EXPECT_EQ(PrintedPages(), (std::vector<int>{1}));
  EXPECT_EQ(Log->Events.back(), "abort");
  // The handler is removed, or the second job would stop at page 2 as well. Terminated is not set
  // back here, so printing has to reset it when it starts.
  Report->SetOnProgress(TProgressEvent());
  Log->Events.clear();
  Log->Pages.clear();
  // Index 1 is the second page. It alone has another orientation, so the document changes before
  // it and again after it, while pages 3 and 4 share one.
  Report->PreparedPages()->PageInfo(1).PaperOrientation = 1;
  Report->PrintPreparedReport("1-4", 1, 0, true);
  const String begin = "begin " + LocaleText(55209);
  EXPECT_EQ(Log->Events,
            (std::vector<String>{begin, "page", "end", begin, "page", "end", begin, "page", "page", "end"}));
  EXPECT_EQ(PrintedPages(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace

// ---------------------------------------------------------------- export and printers

namespace {

// Records the order of the calls for documents and pages, the number of objects and the lines of
// text, so that a test can compare what an export hands over.
class TLinesFilter : public TfrExportFilter {
public:
  void OnBeginDoc() override { Calls.push_back("doc"); }
  void OnEndDoc() override { Calls.push_back("end doc"); }
  void OnBeginPage() override { Calls.push_back("page"); }
  void OnEndPage() override { Calls.push_back("end page"); }
  void OnData(int, int, TfrView*) override { ++Objects; }
  void OnText(const TRect&, int, int, const String& Text, Word, TfrView*) override { Lines.push_back(Text); }
  std::vector<String> Calls, Lines;
  int Objects = 0;
};

TEST_F(FrRun, ExportFiltersReceiveEveryPageTheirObjectsAndLines) {
  TfrBandView* band = Band(btMasterData, "MasterData1", 40, 20, "2");
  band->Flags |= frband::FormNewPage;
  Text(20, 40, "Row [LINE#]");
  ASSERT_TRUE(Report->PrepareReport());
  ASSERT_EQ(Report->PreparedPages()->Count(), 2);
  TLinesFilter filter;
  // The process number in the name keeps test programs that run side by side from writing the same
  // file.
  const String file = (std::filesystem::temp_directory_path() / ("frexport" + std::to_string(getpid()))).string();
  Report->ExportTo(&filter, file);
  std::filesystem::remove(file);
  EXPECT_EQ(filter.Calls, (std::vector<String>{"doc", "page", "end page", "page", "end page", "end doc"}));
  EXPECT_EQ(filter.Objects, 2);
  EXPECT_EQ(filter.Lines, (std::vector<String>{"Row 1", "Row 2"}));
  EXPECT_EQ(filter.FileName, file);
  // The filter is a local object, so the report may not keep pointing to it once the export has
  // ended.
  EXPECT_EQ(Report->CurrentFilter, nullptr);
}

// Writes each line of text it is given to the export's file.
class TStreamLinesFilter : public TfrExportFilter {
public:
  void OnData(int, int, TfrView*) override {}
  void OnText(const TRect&, int, int, const String& Text, Word, TfrView*) override {
    const String line = Text + "\r\n";
    Stream->WriteBuffer(line.data(), static_cast<Int64>(line.size()));
  }
};

// The report's file, its prepared pages and an export, each cut short by a kill half way or by
// a full disk: the earlier file stays whole.
TEST_F(FrRun, NoSaveOfTheOlderEngineTearsItsFile) {
  Band(btMasterData, "MasterData1", 40, 20, "2");
  Text(20, 40, "第 [LINE#] 行, a row of the older engine's report");
  // A run reads the definition back when it ends, so its pages and objects are new ones after
  // each prepare: they are looked up again rather than held.
  auto prepare = [&](bool big) {
    // The record count makes the report small or large, so an earlier file and the one that
    // replaces it differ in length as well as in content.
    static_cast<TfrBandView*>(Report->FindObject("MasterData1"))->FormatText = big ? "3000" : "2";
    if (!Report->PrepareReport()) throw Exception("the report was not prepared");
  };
  const TTornSaveCase cases[] = {
      {"report.frp",
       [&](const String& p, bool big) {
         prepare(big);
         Report->SavePreparedReport(p);
       }},
      {"export.txt",
       [&](const String& p, bool big) {
         prepare(big);
         TStreamLinesFilter filter;
         Report->ExportTo(&filter, p);
       }},
      // Last: its filler lies below every band, printed by none.
      {"report.frf",
       [&](const String& p, bool big) {
         // The runs of the earlier cases have replaced the pages, so the current one is looked up
         // before objects are added.
         Page = Report->Pages()->Page(0);
         while (Page->ObjectCount() < (big ? 1500 : 2)) Text(20, 600, "固定文字 " + IntToStr(Page->ObjectCount()));
         // This saves the definition without a run. The extra texts alone make it large: the page
         // is filled up to 1500 objects for the big file and needs just its band and its text for
         // the small one.
         Report->SaveToFile(p);
       }},
  };
  for (const TTornSaveCase& c : cases) ExpectSavesNeverTorn(c);
  EXPECT_EQ(Report->CurrentFilter, nullptr);
}

TEST_F(FrPrint, ChangingPrintersReappliesThePapers) {
  TfrPrinter* prn = GlobalPrinter();
  ASSERT_EQ(prn->PrinterNames->Count(), 2);  // the recorder, then the virtual printer
  // The first argument is the printer being left and the second the one to use. The report then
  // carries the new printer's name, and its pages take their paper from the new printer.
  EXPECT_TRUE(Report->ChangePrinter(0, prn->VirtualPrinterNumber()));
  EXPECT_TRUE(prn->IsVirtual());
  EXPECT_EQ(Report->PrinterName, LocaleText(55007));
  EXPECT_EQ(Report->Pages()->Page(0)->Size, 9);
  EXPECT_TRUE(Report->ChangePrinter(prn->VirtualPrinterNumber(), 0));
  EXPECT_EQ(Report->PrinterName, "Recorder");
}

}  // namespace

namespace {

TEST_F(FrRun, SubReportsPrintTheirPageInsideTheBandThatHoldsThem) {
  TzeVodaDataset* master = Records("frMaster", 3);
  TzeVodaDataset* lines = Records("frLines", 2);
  Values({{"M", [master] { return Variant(master->RecordIndex() + 1); }},
          {"L", [lines] { return Variant(lines->RecordIndex() + 1); }}});
  // The band reaches from 40 to 70 and so holds both the text at 40 and the sub-report at 60. The
  // sub-report's own height of 10 does not limit how many lines it prints.
  Band(btMasterData, "MasterData1", 40, 30, "frMaster");
  Text(20, 40, "M[M]");
  auto* sub = new TfrSubReportView;
  sub->Name = "SubReport1";
  sub->SetViewBounds(40, 60, 300, 10);
  // The number counts pages from 0, so this is the second page, which is added further down.
  sub->TargetPage = 1;
  Page->AddObject(sub);
  Band(btPageFooter, "PageFooter1", 1000, 20);
  Text(20, 1000, "F");
  // The sub-report's page: a list of lines.
  TfrPage* second = Report->Pages()->Add();
  // From here on the helpers build on the second page.
  Page = second;
  Band(btMasterData, "MasterData2", 20, 20, "frLines");
  Text(20, 20, "L[L]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_EQ(pages.size(), 1u);  // the target page prints nothing of its own
  EXPECT_EQ(TextsOf(pages[0]), (std::vector<String>{"M1", "L1", "L2", "M2", "L1", "L2", "M3", "L1", "L2", "F"}));
  // Each sub-report's lines stand below its master, and the next master below them.
  for (int m = 0; m < 3; ++m) {
    // Each master gives three texts, its own and two lines, so master 2 starts at index 3 and
    // master 3 at index 6. The last master has no successor, as index 9 is the page footer.
    const int base = m * 3;
    EXPECT_GT(pages[0][base + 1].Top, pages[0][base].Top);
    EXPECT_EQ(pages[0][base + 2].Top, pages[0][base + 1].Top + 20);
    if (m < 2) { EXPECT_GE(pages[0][base + 3].Top, pages[0][base + 2].Top + 20); }
  }
}

}  // namespace

namespace {

TEST_F(FrRun, CrossTabColumnsThatPassTheMarginGoOnTheNextPageWithTheHeaderAgain) {
  Band(btMasterData, "MasterData1", 40, 20, "3");
  TfrBandView* header = Band(btCrossHeader, "CrossHeader1", 0, 0);
  // A cross band is an upright strip: its left edge and width matter, and its height of 2000
  // covers every row. A text is printed where a row band and a cross band meet, so the label at 25
  // belongs to the header and the cell at 125 to the columns.
  header->SetViewBounds(20, 0, 100, 2000);
  header->Flags |= frband::RepeatHeader;
  TfrBandView* data = Band(btCrossData, "CrossData1", 0, 0, "12");
  data->SetViewBounds(120, 0, 120, 2000);
  Text(25, 40, "R[LINE#]")->Width = 90;
  Text(125, 40, "C[COLUMN#]")->Width = 110;
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_GE(pages.size(), 2u);
  // Per row: its label, then its columns in order, some on the first page, the rest on the
  // next pages after the label again.
  const int rm = Report->Pages()->Page(0)->RightMarginPx();
  // The parts of a row stand at the same height on each page, so the top serves as the key. The
  // map is sorted, which gives the rows from top to bottom, and each row's texts stay in the order
  // of the pages.
  std::map<int, std::vector<String>> rows;  // by Top
  int onFirst = 0;
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (const TPrinted& t : pages[p]) {
      rows[t.Top].push_back(t.Text);
      if (p == 0 && t.Text[0] == 'C') ++onFirst;
      EXPECT_LE(t.Left + 110, rm + 1) << t.Text;
    }
  EXPECT_GT(onFirst, 0);
  // There are 3 rows of 12 columns, 36 cells in all. Fewer on the first page proves that some
  // really moved to another.
  EXPECT_LT(onFirst, 36);
  ASSERT_EQ(rows.size(), 3u);
  int r = 0;
  for (const auto& [top, texts] : rows) {
    ++r;
    std::vector<String> columns;
    int labels = 0;
    for (const String& t : texts) {
      if (t[0] == 'R') {
        EXPECT_EQ(t, "R" + IntToStr(r));
        ++labels;
      } else {
        columns.push_back(t);
      }
    }
    // The repeated header prints the label again on each page that continues the row, while the
    // columns run on and may not start over.
    EXPECT_EQ(labels, int(pages.size()));  // once per page the row reaches
    ASSERT_EQ(columns.size(), 12u);
    for (int c = 0; c < 12; ++c) EXPECT_EQ(columns[c], "C" + IntToStr(c + 1));
  }
}

}  // namespace

namespace {

TEST_F(FrRun, APageThatPrintsOnThePreviousOneContinuesItsPreparedPage) {
  Band(btMasterData, "MasterData1", 40, 20, "3");
  Text(20, 40, "A[LINE#]");
  TfrPage* second = Report->Pages()->Add();
  // The page opens no prepared page of its own but goes on below what the previous one printed.
  // Its first row therefore stands 20 below the last A row, whatever its top in the definition is.
  second->PrintToPrevPage = 1;
  Page = second;
  Band(btMasterData, "MasterData2", 40, 20, "2");
  Text(20, 40, "B[LINE#]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(TextsOf(pages[0]), (std::vector<String>{"A1", "A2", "A3", "B1", "B2"}));
  EXPECT_EQ(pages[0][3].Top, pages[0][2].Top + 20);
}

TEST_F(FrPrepared, OlderFilesReadAsTheirVersionSays) {
  // Appends the lowest bytes of a number, lowest first: the value 9 in two bytes gives 9 and 0.
  auto put = [](String& s, std::int64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // Version 23, current form: no bin, no margins.
  String v23 = String("\x17\x00", 2);
  put(v23, 0, 2);  // an empty printer name: 16-bit length, the bytes, a byte 0
  v23 += '\0';
  put(v23, 1, 4);
  // The position where the page ends is not known yet, so its place is remembered and filled with
  // 0, then overwritten once the page is complete.
  const std::size_t endField = v23.size();
  put(v23, 0, 4);
  put(v23, 9, 2);
  put(v23, 2100, 4);
  put(v23, 2970, 4);
  v23 += '\0';       // portrait
  v23 += '\x01';     // margins flag
  v23 += '\x19';     // the page stream: its version byte and no objects
  const std::size_t end = v23.size();
  for (int i = 0; i < 4; ++i) v23[endField + i] = static_cast<char>((end >> (8 * i)) & 0xFF);
  v23 += 'X';        // generator version
  Load(v23);
  TfrEMFPages* pages = Report->PreparedPages();
  ASSERT_EQ(pages->Count(), 1);
  // The file has no field for the paper source, so the reader has to supply -1. Taking the
  // following bytes for it would shift the paper size that is checked next.
  EXPECT_EQ(pages->PageInfo(0).PaperSource, -1);
  EXPECT_EQ(pages->PageInfo(0).PaperWidth, 2100);
  EXPECT_TRUE(pages->PageInfo(0).MarginsFlag);
  EXPECT_EQ(Report->GeneratorVersion, 'X');

  // A first byte 23 followed by another byte than 0, 1 or 255: a picture per page.
  String older = "\x17\x05P";
  older += '\0';
  put(older, 1, 4);
  const std::size_t field = older.size();
  put(older, 0, 4);
  put(older, 9, 2);
  put(older, 2100, 4);
  put(older, 2970, 4);
  older += '\0';
  older += '\0';
  older += "EMF-BYTES";
  const std::size_t stop = older.size();
  for (int i = 0; i < 4; ++i) older[field + i] = static_cast<char>((stop >> (8 * i)) & 0xFF);
  Load(older);
  ASSERT_EQ(pages->Count(), 1);
  pages->ObjectsToPage(0);
  TfrPage* page = pages->PageInfo(0).PageObject.get();
  ASSERT_EQ(page->ObjectCount(), 1);
  auto* pic = dynamic_cast<TfrPictureView*>(page->Object(0));
  ASSERT_NE(pic, nullptr);
  // The picture's bytes are kept as they are, without being read as an image, so any content will
  // do for the test. The page consists of this single picture across its full width.
  EXPECT_EQ(pic->RawGraphic, "EMF-BYTES");
  EXPECT_EQ(pic->Width, pages->PageInfo(0).PageInfo.PageWidth);
}

}  // namespace

// ---------------------------------------------------------------- dialog pages

namespace {

// A dialog control of the kind add-ins bring: it makes its own edit.
class TTestEditControl : public TfrControl {
public:
  TTestEditControl() {
    // The edit already exists here: the initial value of a member is made before the body of the
    // constructor runs, even though it is declared further down.
    HostedControl = FEdit.get();
    AddInClassName = "TTestEditControl";
  }
  TEdit* Edit() const { return FEdit.get(); }

private:
  std::unique_ptr<TEdit> FEdit = std::make_unique<TEdit>(nullptr);
};

class FrDialogPage : public FrRun {
protected:
  void SetUp() override {
    FrRun::SetUp();
    // The registration has to come before the control is created by name. It must also last
    // through a run, because reading the definition back creates the control again from the same
    // name.
    RegisterAddInObject("TTestEditControl", [] { return new TTestEditControl; }, nullptr, "");
    Band(btMasterData, "MasterData1", 40, 20, "2");
    Text(20, 40, "[LINE#]");
    TfrPage* dialog = Report->Pages()->Add();
    // Type 1 makes this a dialog page. It is asked before the report is formed and does not appear
    // among the prepared pages.
    dialog->Type = 1;
    dialog->Name = "Dialog1";
    dialog->Caption = "选择";
    auto* control = static_cast<TTestEditControl*>(CreateViewByType(10, "TTestEditControl"));
    control->Name = "Edit1";
    control->SetViewBounds(10, 10, 120, 21);
    dialog->AddObject(control);
    Report->SetShowProgress(false);
  }
  void TearDown() override {
    ClearAddInObjects();
    FrRun::TearDown();
  }
  // Page and control are looked up at each call and not kept, since each run replaces them with
  // new objects.
  TfrPage* Dialog() const { return Report->Pages()->Page(1); }
  TEdit* Edit() const { return static_cast<TTestEditControl*>(Dialog()->Object(0))->Edit(); }
};

TEST_F(FrDialogPage, TheScriptDecidesTheResultOrTheFormIsShown) {
  // A result set by the script settles the dialog without showing it: 1 lets the report run, and 2
  // ends it with no pages.
  Dialog()->PageScript->SetText("MODALRESULT := 1");
  EXPECT_TRUE(Report->PrepareReport());
  EXPECT_EQ(Report->PreparedPages()->Count(), 1);
  ASSERT_EQ(Report->Pages()->Count(), 2);  // read back with its control
  Dialog()->PageScript->SetText("MODALRESULT := 2");
  EXPECT_FALSE(Report->PrepareReport());
  EXPECT_EQ(Report->PreparedPages()->Count(), 0);
  // Without a result from the script the form shows; the person confirms it.
  Dialog()->PageScript->Clear();
  TTimer timer(nullptr);
  String caption;
  bool onForm = false;
  TCustomForm* seen = nullptr;
  timer.SetInterval(10);
  // PrepareReport waits inside the open dialog, so the timer has to find and close it. While no
  // modal form is visible it does nothing and tries again at the next tick; once it has found one
  // it stops itself.
  timer.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
    for (int i = 0; Screen && i < Screen->CustomFormCount(); ++i) {
      TCustomForm* f = Screen->CustomForms(i);
      if (f->Visible() && f->FormState().Contains(fsModal)) {
        timer.SetEnabled(false);
        seen = f;
        caption = f->Caption();
        TEdit* edit = static_cast<TTestEditControl*>(Report->Pages()->Page(1)->Object(0))->Edit();
        // While the dialog is open, the control's edit must be a child of the form at the place
        // set in the report. This is checked before the form closes.
        onForm = edit->Parent() == f && edit->Left() == 10;
        f->SetModalResult(mrOk);
        return;
      }
    }
  }));
  EXPECT_TRUE(Report->PrepareReport());
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(caption, "选择");
  EXPECT_TRUE(onForm);
  EXPECT_EQ(Report->PreparedPages()->Count(), 1);
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace

namespace {

TEST_F(FrRun, ABandOverAComponentThatIsNoDataSetEndsTheRunWithItsMessage) {
  auto* notData = new TComponent(Owner.get());
  notData->SetName("NotData");
  // The name leads to a component that exists but is no data set, so the lookup succeeds and the
  // failure comes when it is used as one.
  Band(btMasterData, "MasterData1", 40, 20, "NotData");
  Text(20, 40, "x");
  EXPECT_FALSE(Report->PrepareReport());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "无效的类型转换");
  EXPECT_EQ(Report->PreparedPages()->Count(), 0);
  // The report runs again once the band names a data set.
  static_cast<TfrBandView*>(Report->FindObject("MasterData1"))->FormatText = "2";
  EXPECT_TRUE(Report->PrepareReport());
  EXPECT_EQ(AllTexts(), (std::vector<String>{"x", "x"}));
}

}  // namespace

namespace {

TEST_F(FrRun, AStretchedCrossTabRowIsAsTallAsItsTallestColumn) {
  TfrBandView* row = Band(btMasterData, "MasterData1", 40, 20, "2");
  row->Flags |= frband::Stretched;
  TfrBandView* data = Band(btCrossData, "CrossData1", 0, 0, "3");
  data->SetViewBounds(100, 0, 120, 2000);
  Values({{"LONG", [] { return Variant(String("one two three four five six seven")); }}});
  // Column 2 wraps into several lines; the others are one line.
  TfrMemoView* cell = Text(105, 40, "[IF(COLUMN# = 2, LONG, 'x')]");
  // A single cell serves all three columns and its expression gives the long text in column 2
  // alone. At 60 pixels wide this text needs several lines, while "x" needs one.
  cell->Width = 60;
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 6u);
  // The second row starts below the tallest cell of the first.
  const int firstTop = pages[0][0].Top, secondTop = pages[0][3].Top;
  // Index 0 is the first cell of row 1 and index 3 the first of row 2. More than 45 pixels between
  // them shows that the row grew for column 2; its height in the definition is only 20.
  EXPECT_GT(secondTop - firstTop, 3 * 15);
}

}  // namespace

namespace {

TEST_F(FrRun, ABandThatFitsAnEmptyPageMovesThereWhole) {
  Band(btMasterData, "MasterData1", 40, 20, "45");
  Text(20, 40, "[LINE#]");
  TfrBandView* summary = Band(btReportSummary, "ReportSummary1", 100, 400);
  // The flag would allow the band to be split. The 45 rows take 900 pixels and leave too little
  // room for 400, but an empty page has enough, so it moves there undivided.
  summary->Flags |= frband::Stretched;
  Text(20, 100, "Summary", 380);
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].back().Text, "45");
  ASSERT_EQ(pages[1].size(), 1u);
  EXPECT_EQ(pages[1][0].Text, "Summary");
  EXPECT_EQ(pages[1][0].Top, Report->Pages()->Page(0)->TopMarginPx());
}

// A compression step that changes every byte, so a file read without it would be nonsense.
class TFlipCompressor : public TfrCompressor {
public:
  TFlipCompressor() { Enabled = true; }
  void Compress(TStream* Source, TStream* Destination) override { Copy(Source, Destination); }
  void DeCompress(TStream* Source, TStream* Destination) override { Copy(Source, Destination); }

private:
  static void Copy(TStream* Source, TStream* Destination) {
    // Changing a byte twice with the same value restores it: 0x19 becomes 0x43 and then 0x19
    // again. One routine therefore serves both directions. The loop ends when no further byte can
    // be read.
    Byte b;
    while (Source->Read(&b, 1) == 1) {
      b ^= 0x5A;
      Destination->WriteBuffer(&b, 1);
    }
  }
};

TEST_F(FrPrepared, FilesGoThroughTheCompressorAndTheReportsFileRoutines) {
  const auto before = Printed();
  const std::string file = (std::filesystem::temp_directory_path() / ("frfrp" + std::to_string(getpid()) + ".frp")).string();
  // The usual compressor is set aside and put back further down, where the same file is read once
  // more without the test's own.
  std::unique_ptr<TfrCompressor> plain = std::move(Globals->Compressor);
  Globals->Compressor = std::make_unique<TFlipCompressor>();
  Report->SavePreparedReport(file);
  // The pages in memory are removed, so those compared below can only come from the file.
  Report->PreparedPages()->Clear();
  Report->LoadPreparedReport(file);
  EXPECT_FALSE(Report->RebuildAllowed);
  const auto after = Printed();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t p = 0; p < after.size(); ++p) EXPECT_EQ(TextsOf(after[p]), TextsOf(before[p]));
  // Without the compressor the same file is refused.
  Globals->Compressor = std::move(plain);
  EXPECT_THROW(Report->LoadPreparedReport(file), EReadError);
  EXPECT_EQ(Report->PreparedPages()->Count(), 0);
  std::filesystem::remove(file);
}

}  // namespace

namespace {

TEST_F(FrRun, AMultipleReportFormsItsPagesOncePerRecordOfItsDataSet) {
  TzeVodaDataset* customers = Records("frCustomers", 3);
  Report->SetDataset(customers);
  // The report's own data set now drives whole runs of its pages. Each customer starts on a new
  // page with the title, and the line number begins again at 1.
  Report->SetReportType(TfrReportType::rtMultiple);
  Values({{"CUST", [customers] { return Variant(customers->RecordIndex() + 1); }}});
  Band(btReportTitle, "ReportTitle1", 10, 20);
  Text(20, 10, "Customer [CUST]");
  Band(btMasterData, "MasterData1", 40, 20, "2");
  Text(20, 40, "[CUST].[LINE#]");
  ASSERT_TRUE(Report->PrepareReport());
  auto pages = Printed();
  ASSERT_EQ(pages.size(), 3u);
  for (int c = 1; c <= 3; ++c)
    EXPECT_EQ(TextsOf(pages[c - 1]), (std::vector<String>{"Customer " + IntToStr(c), IntToStr(c) + ".1",
                                                          IntToStr(c) + ".2"}));
}

// Layouts in which a band can never be printed where it asks to be (a footer taller than the
// page, a header that wants a page of its own, bands that lead back to themselves, pages that
// are each other's sub-report): each band prints where it falls, and the run ends, at worst
// with a page per record, instead of opening pages inside pages until the stack runs out.
TEST_F(FrRun, BandsThatCanNeverFitOrLeadBackToThemselvesEndTheRun) {
  String tall;
  for (int i = 1; i <= 120; ++i) tall += "line" + IntToStr(i) + "\r\n";
  // Each case adds its bands to a page that already holds a list of 60 records. The builders use
  // Page at the moment they are called, so they work on the page made anew for that case.
  const struct {
    const char* What;
    std::function<void()> Build;
  } cases[] = {
      {"a stretched page footer taller than the page",
       [&] {
         TfrBandView* footer = Band(btPageFooter, "PageFooter1", 1000, 20);
         footer->Flags |= frband::Stretched | frband::OnFirstPage;
         Text(20, 1000, tall);
       }},
      {"a page header taller than the page",
       [&] {
         Band(btPageHeader, "PageHeader1", 10, 20)->Flags |= frband::Stretched;
         Text(20, 10, tall);
       }},
      {"a page header that starts a new page", [&] { Band(btPageHeader, "PageHeader1", 10, 20)->Flags |= frband::FormNewPage; }},
      {"a repeated data header taller than the page",
       [&] {
         TfrBandView* header = Band(btMasterHeader, "MasterHeader1", 10, 20);
         header->Flags |= frband::Stretched | frband::RepeatHeader;
         Text(20, 10, tall);
       }},
      {"a band that is its own child", [&] { Band(btReportTitle, "ReportTitle1", 10, 20)->ChildBand = "ReportTitle1"; }},
      {"two bands that are each other's child",
       [&] {
         Band(btReportTitle, "ReportTitle1", 10, 20)->ChildBand = "Child1";
         Band(btChild, "Child1", 30, 20)->ChildBand = "ReportTitle1";
       }},
      {"a band whose script shows it again", [&] { Band(btReportTitle, "ReportTitle1", 10, 20)->Memo.SetText("SHOWBAND(ReportTitle1)"); }},
      {"two pages that are each other's sub-report",
       [&] {
         Band(btReportTitle, "ReportTitle1", 10, 40);
         // The target counts pages from 0. The first page leads to the second, and the second and
         // third then lead to each other, so the circle is entered from a page outside it.
         auto sub = [&](const String& name, int target) {
           auto* v = new TfrSubReportView;
           v->Name = name;
           v->SetViewBounds(20, 20, 300, 10);
           v->TargetPage = target;
           Page->AddObject(v);
         };
         sub("SubReport1", 1);
         TfrPage* first = Page;
         for (int p = 2; p <= 3; ++p) {
           Page = Report->Pages()->Add();
           Page->Name = "Page" + IntToStr(p);
           Band(btMasterData, "MasterData" + IntToStr(p), 10, 40, "2");
           Text(20, 10, "L[LINE#]");
           sub("SubReport" + IntToStr(p), p == 2 ? 2 : 1);  // page 2 holds page 3, which holds page 2
         }
         // The later pages were built through Page, so it is set back to the first one.
         Page = first;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Report->Clear();
    Page = Report->Pages()->Add();
    Page->Name = "Page1";
    Band(btMasterData, "MasterData1", 200, 20, "60");
    Text(20, 200, "[LINE#]");
    c.Build();
    // The return value is left unchecked on purpose of scope: what counts here is that the call
    // comes back, how many pages there are and that no record is missing.
    Report->PrepareReport();
    const int pages = Report->PreparedPages()->Count();
    EXPECT_GE(pages, 1);
    // One page for each of the 60 records is the worst that is accepted, with two to spare.
    EXPECT_LE(pages, 62);
    // Every record printed once.
    int rows = 0;
    // Only texts made of digits alone are rows of the list. This leaves out the "line1" texts of
    // the tall bands and the "L1" texts of the sub-reports.
    for (const String& t : AllTexts()) rows += !t.empty() && t.find_first_not_of("0123456789") == String::npos;
    EXPECT_EQ(rows, 60);
  }
}

TEST_F(FrRun, ABandScriptCanShowAnotherBandByName) {
  TfrBandView* title = Band(btReportTitle, "ReportTitle1", 10, 20);
  // The script runs before the band's own texts are put out, so the band it shows comes first. No
  // band names Extra as its child, so this call is what prints it.
  title->Memo.SetText("SHOWBAND(Extra)");
  Text(20, 10, "Title");
  TfrBandView* extra = Band(btChild, "Extra", 40, 20);
  Text(20, 40, "Extra");
  (void)extra;
  ASSERT_TRUE(Report->PrepareReport());
  EXPECT_EQ(AllTexts(), (std::vector<String>{"Extra", "Title"}));
}

}  // namespace
