// The report engine: a list report over a user data set prepared into stored pages, page
// numbers in one and two passes, the wiring of bands and its errors, stretching and shifting,
// the page flow (title, headers, footers, summary, overlay, new pages, split bands, columns),
// sub-reports, anchors and outline, the file cache, and the report's Prepare around a run.
#include "ReportTestUtil.h"
#include "ContractText.h"
#include "../platform/print/PrintTestUtil.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "MetafileSamples.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/DateUtils.h"
#include "core/SysUtils.h"
#include "gui/MessageBox.h"
#include "gui/metafile/ForeignMetafile.h"
#include "gui/StdCtrls.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/engine/frxEngine.h"
#include "report/engine/frxEngine_p.h"
#include "report/model/frxExpressionCache.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxShapes.h"
#include "report/model/frxVariables.h"
#include "report/serialize/frxXML.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// A stretchable object whose content needs a height the test sets.
class TTestGrower : public TfrxStretcheable {
  KELM_CLASS(TTestGrower, TfrxStretcheable)
  template <class B> static void Published(B& b) {
    b.Prop("Left", &TTestGrower::Left, &TTestGrower::SetLeft);
    b.Prop("Top", &TTestGrower::Top, &TTestGrower::SetTop);
    b.Prop("Width", &TTestGrower::Width, &TTestGrower::SetWidth);
    b.Prop("Height", &TTestGrower::Height, &TTestGrower::SetHeight);
    b.Prop("ShiftMode", &TTestGrower::ShiftMode, &TTestGrower::SetShiftMode).Default(smAlways);
    b.Prop("StretchMode", &TTestGrower::StretchMode, &TTestGrower::SetStretchMode).Default(smDontStretch);
  }
public:
  explicit TTestGrower(TComponent* AOwner) : TfrxStretcheable(AOwner) {}
  Extended Need = 0;
  Extended CalcHeight() override { return Need; }
};
KELM_PUBLISH(TTestGrower) { Published(b); }

// Counts the components freed that it watches.
class TFreeWatch : public TComponent {
  KELM_CLASS(TFreeWatch, TComponent)
public:
  using TComponent::TComponent;
  int Freed = 0;
  void Notification(TComponent* Component, TOperation Operation) override {
    TComponent::Notification(Component, Operation);
    if (Operation == opRemove) ++Freed;
  }
};
KELM_PUBLISH(TFreeWatch) {}

namespace {

const Extended kPrintable = (297 - 20) * fr01cm;  // A4 with 10 mm margins: 1046.93

// A report over a user data set "Rows" of N records with one field "N" (1-based).
class ReportFixture {
public:
  explicit ReportFixture(int N = 0) {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("N");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(N);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Rows.RecNo() + 1); });
    Report.DataSets()->AddDataSet(&Rows);
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Page = AddPage("Page1");
  }

  TfrxReportPage* AddPage(const String& Name) {
    auto* page = new TfrxReportPage(&Report);
    page->SetName(Name);
    page->SetPaperSize(9);
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetTopMargin(10);
    page->SetBottomMargin(10);
    return page;
  }

  template <class T>
  T* AddBand(const String& Name, Extended Top, Extended Height, TfrxComponent* Parent = nullptr) {
    auto* band = new T(Parent ? Parent : Page);
    band->SetName(Name);
    band->SetTop(Top);
    band->SetHeight(Height);
    return band;
  }

  TfrxMemoView* AddMemo(TfrxComponent* Band, const String& Name, const String& Text, Extended Top = 0,
                        Extended Height = 20, Extended Left = 0, Extended Width = 200) {
    auto* memo = new TfrxMemoView(Band);
    memo->SetName(Name);
    memo->SetText(Text);
    memo->SetBounds(Left, Top, Width, Height);
    return memo;
  }

  // The list: page header 40, master band 20 over Rows, page footer 40.
  void BuildList() {
    Header = AddBand<TfrxPageHeader>("PageHeader1", 0, 40);
    AddMemo(Header, "HeaderMemo", "Header");
    Master = AddBand<TfrxMasterData>("MasterData1", 60, 20);
    Master->SetDataSet(&Rows);
    RowMemo = AddMemo(Master, "RowMemo", "[Rows.\"N\"]");
    Footer = AddBand<TfrxPageFooter>("PageFooter1", 200, 40);
    FooterMemo = AddMemo(Footer, "FooterMemo", "[Page#] / [TotalPages#]");
  }

  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }
  TfrxEngine& Engine() { return *static_cast<TfrxEngine*>(Report.Engine()); }

  // The stored bands of a page: (name of the design band, top, first memo text).
  struct TOut {
    String Band;
    Extended Top, Height;
    String Text;
  };
  std::vector<TOut> Out(int PageIndex) {
    std::vector<TOut> result;
    TfrxReportPage* page = Store().GetPage(PageIndex);
    for (int i = 0; i < page->ObjectCount(); ++i) {
      TfrxComponent* band = page->Objects(i);
      String text;
      for (int k = 0; k < band->ObjectCount() && text.empty(); ++k)
        if (auto* memo = dynamic_cast<TfrxMemoView*>(band->Objects(k))) text = memo->Text();
      result.push_back(TOut{band->Name(), band->Top(), band->Height(), text});
    }
    return result;
  }
  int CountOf(int PageIndex, const String& BandName) {
    int n = 0;
    for (const TOut& o : Out(PageIndex)) n += o.Band == BandName;
    return n;
  }
  String TextOf(int PageIndex, const String& BandName) {
    for (const TOut& o : Out(PageIndex))
      if (o.Band == BandName) return o.Text;
    return "<none>";
  }
  String Errors() { return Report.Errors()->Text(); }

  TfrxReport Report{nullptr};
  TfrxUserDataSet Rows{nullptr};
  TfrxReportPage* Page = nullptr;
  TfrxPageHeader* Header = nullptr;
  TfrxMasterData* Master = nullptr;
  TfrxPageFooter* Footer = nullptr;
  TfrxMemoView* RowMemo = nullptr;
  TfrxMemoView* FooterMemo = nullptr;
};

// ---------------------------------------------------------------- the list

TEST(ReportEngineList, AThousandRowsFillTwentyOnePagesOfFortyEightRowsWithHeaderAndFooterOnEach) {
  ReportFixture f(1000);
  f.BuildList();
  ASSERT_NEAR(f.Page->PaperHeight(), 297, 1e-9);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 21);
  EXPECT_NEAR(f.Engine().PageHeight(), kPrintable, 0.01);
  for (int p = 0; p < 21; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(f.CountOf(p, "MasterData1"), p < 20 ? 48 : 40);
    EXPECT_EQ(f.CountOf(p, "PageHeader1"), 1);
    EXPECT_EQ(f.CountOf(p, "PageFooter1"), 1);
  }
  // Page 2 begins with row 49, right below the page header; the footer sits on the bottom.
  std::vector<ReportFixture::TOut> second = f.Out(1);
  ASSERT_GE(second.size(), 3u);
  EXPECT_EQ(second[0].Band, "PageHeader1");
  EXPECT_EQ(second[0].Top, 0);
  EXPECT_EQ(second[1].Band, "MasterData1");
  EXPECT_EQ(second[1].Text, "49");
  EXPECT_NEAR(second[1].Top, 40, 1e-9);
  EXPECT_NEAR(second.back().Top, kPrintable - 40, 0.01);
  EXPECT_EQ(f.TextOf(20, "PageFooter1"), "21 / [TotalPages#]");
  EXPECT_FALSE(f.Engine().Running());
}

// The page's own objects may stand before its bands, and a kind of band may stand twice: the
// first band of the kind in page order is the one printed, and the page totals it shows are
// gathered for it.
TEST(ReportEngineList, TheFirstPageFooterAmongThePagesOwnObjectsPrintsThePageTotals) {
  ReportFixture f(100);
  for (int i = 1; i <= 3; ++i) f.AddMemo(f.Page, "Loose" + IntToStr(i), "loose", 300 + i, 18, 0, 100);
  f.BuildList();
  f.FooterMemo->SetText("[SUM(<Rows.\"N\">, MasterData1)]");
  auto* second = f.AddBand<TfrxPageFooter>("PageFooter2", 260, 40);
  f.AddMemo(second, "SecondMemo", "second");
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 3);
  const char* totals[] = {"1176", "3480", "394"};  // rows 1-48, 49-96, 97-100
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(f.CountOf(p, "PageFooter1"), 1);
    EXPECT_EQ(f.CountOf(p, "PageFooter2"), 0);
    EXPECT_EQ(f.TextOf(p, "PageFooter1"), totals[p]);
  }
}

TEST(ReportEngineList, PageNumbersInOneAndTwoPasses) {
  struct Case {
    const char* text;
    bool doublePass;
    const char* last;
  } cases[] = {
      {"[Page#] / [TotalPages#]", false, "21 / [TotalPages#]"},
      {"[Page] / [TotalPages]", false, "21 / 0"},
      {"[Page] / [TotalPages]", true, "21 / 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.text) + (c.doublePass ? " double" : " single"));
    ReportFixture f(1000);
    f.BuildList();
    f.FooterMemo->SetText(c.text);
    f.Report.EngineOptions()->SetDoublePass(c.doublePass);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    ASSERT_EQ(f.Store().Count(), 21);
    EXPECT_EQ(f.TextOf(20, "PageFooter1"), c.last);
    EXPECT_EQ(f.TextOf(0, "PageFooter1").substr(0, 2), "1 ");
  }
}

// A file whose band and data-set entry name a data set component that nothing reachable holds,
// beside the user name of a data set that is registered: the name binds them, the reference
// stays unassigned without a word, and the report loads and prints in every error mode.
TEST(ReportEngineList, ABandBoundByTheUserNameAloneLoadsWithoutErrorsAndPrintsItsRows) {
  String text;
  {
    ReportFixture f(3);
    f.Rows.SetName("Rows");  // written as the references' name; held by no report or form
    f.BuildList();
    TStringStream s;
    f.Report.SaveToStream(&s, true, false);
    text = s.DataString();
  }
  ASSERT_NE(text.find("DataSet=\"Rows\" DataSetName=\"Rows\""), String::npos) << text;
  int boxes = 0;
  SetMessageBoxHook([&](const String&, const String&, int) {
    ++boxes;
    return IDOK;
  });
  TScopeExit unhook([] { SetMessageBoxHook(nullptr); });
  for (TfrxSilentMode mode : {simMessageBoxes, simReThrow, simSilent}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ReportFixture g(3);
    g.Rows.SetName("UserRows");
    g.Report.EngineOptions()->SetNewSilentMode(mode);
    TStringStream in(text);
    ASSERT_NO_THROW(g.Report.LoadFromStream(&in));
    EXPECT_EQ(g.Errors(), "");
    auto* master = dynamic_cast<TfrxMasterData*>(g.Report.FindObject("MasterData1"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->DataSet(), &g.Rows);
    ASSERT_EQ(g.Report.DataSets()->Count(), 1);
    EXPECT_EQ(g.Report.DataSets()->Items(0)->DataSet(), &g.Rows);
    ASSERT_TRUE(g.Report.Prepare()) << g.Errors();
    ASSERT_EQ(g.Store().Count(), 1);
    std::vector<String> rows;
    for (const ReportFixture::TOut& o : g.Out(0))
      if (o.Band == "MasterData1") rows.push_back(o.Text);
    EXPECT_EQ(rows, (std::vector<String>{"1", "2", "3"}));
  }
  EXPECT_EQ(boxes, 0);
}


// ---------------------------------------------------------------- wiring

TEST(ReportEngineWiring, BandsThatCannotBeWiredStopTheRunWithALineEach) {
  struct Case {
    const char* what;
    std::function<void(ReportFixture&)> build;
    const char* error;
  } cases[] = {
      {"lone header",
       [](ReportFixture& f) { f.AddBand<TfrxHeader>("Header1", 0, 20); },
       "未连接的表头 Header1"},
      {"group footer without header",
       [](ReportFixture& f) {
         f.AddBand<TfrxMasterData>("MasterData1", 0, 20)->SetDataSet(&f.Rows);
         f.AddBand<TfrxGroupFooter>("GroupFooter1", 40, 20);
       },
       "群组尾 GroupFooter1 没有对应的群组头"},
      {"group header without data band",
       [](ReportFixture& f) { f.AddBand<TfrxGroupHeader>("GroupHeader1", 0, 20); },
       "群组 GroupHeader1 没有数据区"},
      {"detail without master",
       [](ReportFixture& f) { f.AddBand<TfrxDetailData>("DetailData1", 0, 20)->SetDataSet(&f.Rows); },
       "区段 DetailData1 的位置不正确"},
      {"subdetail right below a master",
       [](ReportFixture& f) {
         f.AddBand<TfrxMasterData>("MasterData1", 0, 20)->SetDataSet(&f.Rows);
         f.AddBand<TfrxSubdetailData>("SubdetailData1", 40, 20)->SetDataSet(&f.Rows);
       },
       "区段 SubdetailData1 的位置不正确"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportFixture f(3);
    c.build(f);
    EXPECT_FALSE(f.Report.Prepare());
    ASSERT_EQ(f.Report.Errors()->Count(), 1) << f.Errors();
    EXPECT_EQ((*f.Report.Errors())[0], c.error);
    EXPECT_EQ(f.Store().Count(), 0);
    EXPECT_FALSE(f.Engine().Running());
  }
}

TEST(ReportEngineWiring, HeadersFootersGroupsAndDetailsAreLinkedByPosition) {
  ReportFixture f(3);
  TfrxDataSet* rows = &f.Rows;
  // Positions below zero order by value: -10 comes before -5.
  auto* header = f.AddBand<TfrxHeader>("Header1", -10, 20);
  auto* g1 = f.AddBand<TfrxGroupHeader>("GroupHeader1", 20, 20);
  auto* g2 = f.AddBand<TfrxGroupHeader>("GroupHeader2", 30, 20);
  auto* master = f.AddBand<TfrxMasterData>("MasterData1", -5, 20);
  auto* detail = f.AddBand<TfrxDetailData>("DetailData1", 100, 20);
  auto* gf2 = f.AddBand<TfrxGroupFooter>("GroupFooter2", 140, 20);
  auto* gf1 = f.AddBand<TfrxGroupFooter>("GroupFooter1", 160, 20);
  auto* footer = f.AddBand<TfrxFooter>("Footer1", 120, 20);
  // Two masters at one position are both wired, in child order.
  auto* second = f.AddBand<TfrxMasterData>("MasterData2", 300, 20);
  auto* third = f.AddBand<TfrxMasterData>("MasterData3", 300.001, 20);
  master->SetDataSet(rows);
  detail->SetDataSet(rows);
  second->SetDataSet(rows);
  third->SetDataSet(rows);
  // The groups sit above the master: move the master below them.
  master->SetTop(60);
  header->SetTop(0);
  ASSERT_TRUE(TfrxEngineSeam::PrepareRun(f.Engine())) << f.Errors();
  TfrxEngineSeam::FinishRun(f.Engine());

  EXPECT_EQ(master->LinkedHeader, header);  // the header above the groups
  EXPECT_EQ(master->LinkedGroup, g1);
  ASSERT_EQ(g1->SubBands().size(), 2u);
  EXPECT_EQ(g1->SubBands()[1], g2);
  EXPECT_EQ(g2->LinkedFooter, gf2);  // innermost first
  EXPECT_EQ(g1->LinkedFooter, gf1);
  EXPECT_EQ(detail->LinkedFooter, footer);
  ASSERT_EQ(master->SubBands().size(), 1u);
  EXPECT_EQ(master->SubBands()[0], detail);
  std::vector<TfrxComponent*> expected{master, second, third};
  EXPECT_EQ(f.Page->MasterBands(), expected);

  // Below zero: the header at -10 belongs to the master at -5.
  ReportFixture g(1);
  auto* h = g.AddBand<TfrxHeader>("Header1", -10, 20);
  auto* m = g.AddBand<TfrxMasterData>("MasterData1", -5, 20);
  m->SetDataSet(&g.Rows);
  ASSERT_TRUE(TfrxEngineSeam::PrepareRun(g.Engine())) << g.Errors();
  TfrxEngineSeam::FinishRun(g.Engine());
  EXPECT_EQ(m->LinkedHeader, h);
}

TEST(ReportEngineWiring, DataSetConflictsAndEmptyReports) {
  {
    ReportFixture f(3);
    f.BuildList();
    f.Report.SetDataSet(&f.Rows);
    EXPECT_FALSE(f.Report.Prepare());
    EXPECT_NE(f.Errors().find("Report.DataSet 和 Band.DataSet 不能是同一个数据集"), String::npos);
    EXPECT_EQ(f.Store().Count(), 0);
  }
  {
    ReportFixture f(3);
    f.BuildList();
    f.Page->SetDataSet(&f.Rows);
    EXPECT_FALSE(f.Report.Prepare());
    EXPECT_NE(f.Errors().find("Page.DataSet 和 Band.DataSet 不能是同一个数据集"), String::npos);
  }
  {
    ReportFixture f(3);
    delete f.Page;
    EXPECT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.Store().Count(), 0);
  }
  {
    ReportFixture f(3);
    f.BuildList();
    f.Page->SetVisible(false);
    EXPECT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.Store().Count(), 0);
  }
  {
    // Without PrintIfEmpty a page whose masters have no records gives no page at all.
    ReportFixture f(0);
    f.BuildList();
    f.Report.EngineOptions()->SetPrintIfEmpty(false);
    EXPECT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.Store().Count(), 0);
    f.Report.EngineOptions()->SetPrintIfEmpty(true);
    EXPECT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.Store().Count(), 1);
    EXPECT_EQ(f.CountOf(0, "MasterData1"), 0);
  }
}

// ---------------------------------------------------------------- stretch and shift

TTestGrower* AddGrower(TfrxComponent* Band, const String& Name, Extended L, Extended T, Extended W, Extended H,
                       TfrxShiftMode Shift = smAlways, Extended Need = 0) {
  auto* g = new TTestGrower(Band);
  g->SetName(Name);
  g->SetBounds(L, T, W, H);
  g->SetShiftMode(Shift);
  if (Need > 0) {
    g->Need = Need;
    g->SetStretchMode(smActualHeight);
  }
  return g;
}

TEST(ReportEngineStretch, AGrownObjectPushesTheObjectsBelowItByTheirShiftMode) {
  ReportFixture f;
  auto* band = f.AddBand<TfrxMasterData>("MasterData1", 0, 100);
  band->SetWidth(400);
  AddGrower(band, "Grower", 0, 0, 300, 20, smAlways, 40);  // +20
  auto* always = AddGrower(band, "Always", 0, 25, 90, 10, smAlways);
  auto* overlapped = AddGrower(band, "Overlapped", 100, 25, 90, 10, smWhenOverlapped);
  auto* dont = AddGrower(band, "Dont", 200, 25, 90, 10, smDontShift);
  auto* belowDont = AddGrower(band, "BelowDont", 200, 50, 90, 10, smAlways);
  auto* clear = AddGrower(band, "Clear", 100, 60, 90, 10, smWhenOverlapped);
  TfrxEngineSeam::PrepareBand(f.Engine(), band);
  EXPECT_EQ(always->Top(), 45);
  EXPECT_EQ(overlapped->Top(), 40);  // just clears the grown bottom
  EXPECT_EQ(dont->Top(), 25);
  EXPECT_EQ(belowDont->Top(), 70);  // its parent stayed, but passed the growth on
  EXPECT_EQ(clear->Top(), 60);      // already clear of the object above it
  TfrxEngineSeam::FinishBand(f.Engine(), band);
  EXPECT_EQ(always->Top(), 25);  // design state back

  // Two growers side by side push the object below both down by both amounts.
  ReportFixture g;
  auto* b2 = g.AddBand<TfrxMasterData>("MasterData1", 0, 100);
  b2->SetWidth(400);
  AddGrower(b2, "G1", 0, 0, 100, 20, smAlways, 30);   // +10
  AddGrower(b2, "G2", 100, 0, 100, 20, smAlways, 40);  // +20
  auto* below = AddGrower(b2, "Below", 0, 50, 200, 10, smAlways);
  TfrxEngineSeam::PrepareBand(g.Engine(), b2);
  EXPECT_EQ(below->Top(), 80);
  TfrxEngineSeam::FinishBand(g.Engine(), b2);
}

TEST(ReportEngineStretch, AStretchedBandTakesItsLowestObjectsBottom) {
  ReportFixture f;
  auto* band = f.AddBand<TfrxMasterData>("MasterData1", 0, 100);
  band->SetStretched(true);
  AddGrower(band, "Short", 0, 10, 100, 20);
  auto* empty = f.AddBand<TfrxMasterData>("MasterData2", 200, 50);
  empty->SetStretched(true);
  auto* grow = f.AddBand<TfrxMasterData>("MasterData3", 300, 50);
  grow->SetStretched(true);
  AddGrower(grow, "Tall", 0, 0, 100, 20, smAlways, 70);
  auto* maxed = AddGrower(grow, "Maxed", 100, 0, 100, 20);
  maxed->SetStretchMode(smMaxHeight);
  TfrxEngineSeam::PrepareBand(f.Engine(), band);
  EXPECT_EQ(band->Height(), 30);
  TfrxEngineSeam::PrepareBand(f.Engine(), empty);
  EXPECT_EQ(empty->Height(), 0);
  TfrxEngineSeam::PrepareBand(f.Engine(), grow);
  EXPECT_EQ(grow->Height(), 70);
  EXPECT_EQ(maxed->Height(), 70);
}

// ---------------------------------------------------------------- page flow

TEST(ReportEnginePageFlow, StartNewPageBreaksBeforeEveryRowButTheFirst) {
  ReportFixture f(3);
  f.BuildList();
  f.Master->SetStartNewPage(true);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(f.CountOf(p, "MasterData1"), 1);
    EXPECT_EQ(f.TextOf(p, "MasterData1"), IntToStr(p + 1));
    EXPECT_EQ(f.CountOf(p, "PageFooter1"), 1);
  }
}

TEST(ReportEnginePageFlow, TitleHeaderAndFooterOptions) {
  ReportFixture f(60);
  f.BuildList();
  auto* title = f.AddBand<TfrxReportTitle>("ReportTitle1", 300, 30);
  f.AddMemo(title, "TitleMemo", "Title");
  f.Page->SetTitleBeforeHeader(false);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  auto first = f.Out(0);
  EXPECT_EQ(first[0].Band, "PageHeader1");
  EXPECT_EQ(first[1].Band, "ReportTitle1");
  EXPECT_EQ(first[1].Top, 40);
  EXPECT_EQ(first[2].Top, 70);  // the first row below both
  EXPECT_EQ(f.CountOf(1, "ReportTitle1"), 0);

  // No page header on the first page; no page footer on the last.
  f.Page->SetTitleBeforeHeader(true);
  f.Header->SetPrintOnFirstPage(false);
  f.Footer->SetPrintOnLastPage(false);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  EXPECT_EQ(f.CountOf(0, "PageHeader1"), 0);
  EXPECT_EQ(f.Out(0)[0].Band, "ReportTitle1");
  EXPECT_EQ(f.CountOf(1, "PageHeader1"), 1);
  EXPECT_EQ(f.CountOf(0, "PageFooter1"), 1);
  EXPECT_EQ(f.CountOf(1, "PageFooter1"), 0);
}

TEST(ReportEnginePageFlow, ASummaryThatDoesNotFitGetsAPageWithHeaderAndFooter) {
  ReportFixture f(48);  // exactly fills the first page
  f.BuildList();
  auto* summary = f.AddBand<TfrxReportSummary>("ReportSummary1", 400, 20);
  f.AddMemo(summary, "SummaryMemo", "Total");
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  EXPECT_EQ(f.CountOf(0, "ReportSummary1"), 0);
  auto second = f.Out(1);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].Band, "PageHeader1");
  EXPECT_EQ(second[1].Band, "ReportSummary1");
  EXPECT_EQ(second[1].Top, 40);
  EXPECT_EQ(second[2].Band, "PageFooter1");
  EXPECT_EQ(f.CountOf(0, "PageFooter1"), 1);
}

TEST(ReportEnginePageFlow, ABandTallerThanAPageIsOutputOnceOnANewPage) {
  ReportFixture f(1);
  f.BuildList();
  f.Master->SetHeight(1100);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 0);
  EXPECT_EQ(f.CountOf(1, "MasterData1"), 1);
  EXPECT_EQ(f.Out(1)[1].Top, 40);
}

TEST(ReportEnginePageFlow, APageHeaderTallerThanThePageOverflowsEachPageOnce) {
  ReportFixture f(3);
  f.BuildList();
  f.Header->SetHeight(1100);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  // Every row finds no room below the header and starts a page of its own.
  ASSERT_EQ(f.Store().Count(), 4);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(f.CountOf(p, "PageHeader1"), 1);
    EXPECT_EQ(f.CountOf(p, "PageFooter1"), 1);
  }
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 0);
  for (int p = 1; p < 4; ++p) EXPECT_EQ(f.TextOf(p, "MasterData1"), IntToStr(p));
}

TEST(ReportEnginePageFlow, PrintOnPreviousPageContinuesBelowTheLastBand) {
  ReportFixture f(3);
  f.BuildList();
  TfrxReportPage* second = f.AddPage("Page2");
  second->SetPrintOnPreviousPage(true);
  auto* title = f.AddBand<TfrxReportTitle>("ReportTitle2", 0, 30, second);
  f.AddMemo(title, "Title2Memo", "Second");
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 1);
  EXPECT_EQ(f.CountOf(0, "ReportTitle2"), 1);
  for (const auto& o : f.Out(0))
    if (o.Band == "ReportTitle2") {
      EXPECT_EQ(o.Top, 100);  // 40 + 3 rows of 20
    }
}

TEST(ReportEnginePageFlow, AnOverlayPrintsUnderOrOverEverythingElse) {
  for (bool onTop : {false, true}) {
    SCOPED_TRACE(onTop);
    ReportFixture f(60);
    f.BuildList();
    auto* overlay = f.AddBand<TfrxOverlay>("Overlay1", 500, 100);
    overlay->SetPrintOnTop(onTop);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    ASSERT_EQ(f.Store().Count(), 2);
    for (int p = 0; p < 2; ++p) {
      auto out = f.Out(p);
      EXPECT_EQ(f.CountOf(p, "Overlay1"), 1);
      EXPECT_EQ((onTop ? out.back() : out.front()).Band, "Overlay1");
      EXPECT_EQ((onTop ? out.back() : out.front()).Top, 0);
    }
  }
}

TEST(ReportEnginePageFlow, ASplittableBandRunsOverThreePagesWithItsTextOnce) {
  ReportFixture f(1);
  f.BuildList();
  f.Master->SetAllowSplit(true);
  f.Master->SetStretched(true);
  String text;
  for (int i = 1; i <= 200; ++i) text += "line " + IntToStr(i) + "\r\n";
  f.RowMemo->SetText(text);
  f.RowMemo->SetStretchMode(smActualHeight);
  ASSERT_GT(f.RowMemo->CalcHeight(), 2 * (kPrintable - 80));
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_GE(f.Store().Count(), 3);
  String printed;
  for (int p = 0; p < f.Store().Count(); ++p) {
    EXPECT_EQ(f.CountOf(p, "PageHeader1"), 1);
    EXPECT_EQ(f.CountOf(p, "PageFooter1"), 1);
    for (const auto& o : f.Out(p))
      if (o.Band == "MasterData1") {
        EXPECT_LE(o.Top + o.Height, kPrintable - 40 + 0.01);
        printed += o.Text;
        if (!printed.empty() && printed.back() != '\n') printed += "\r\n";
      }
  }
  std::unique_ptr<TStringList> want(new TStringList), got(new TStringList);
  want->SetText(text);
  got->SetText(printed);
  EXPECT_EQ(got->Text(), want->Text());
}

// Texts a narrow text object that stretches splits over pages, as paragraphs and as one.
struct TLongText {
  const char* What;
  String Text;
  bool Tags = false, WordBreak = false, Pdf = false;
};

// Words of the narrowest letters: a line holds more of them than any other text.
String NarrowText(int Chars) {
  String t;
  for (unsigned k = 0; int(t.size()) < Chars; ++k) t += (k % 7 == 0 ? "ill.il " : k % 3 ? "lil " : "i.l ");
  t.resize(std::size_t(Chars));
  while (t.back() == ' ') t.back() = 'l';
  return t;
}

// Russian words, some longer than a line, broken at their syllables.
String RussianText(int Chars) {
  static const char* const words[] = {"ПРОГРАММИРОВАНИЕ", "информационные", "технологии", "договор",
                                      "ДОКУМЕНТООБОРОТПРЕДПРИЯТИЯМЕЖДУНАРОДНОГОСОТРУДНИЧЕСТВА", "стороны", "оплата"};
  String t;
  for (unsigned k = 0; Length(t) < Chars; ++k) t += String(words[(k * 5 + k / 3) % 7]) + (k % 11 == 10 ? "\r\n" : " ");
  return Trim(t);
}

// The contract with bold, italic and coloured words: the look a part begins in goes with it.
String TaggedText(int Chars) {
  const String plain = contract_text::Make(Chars, false);
  String t;
  int words = 0;
  for (std::size_t at = 0; at < plain.size();) {
    std::size_t blank = plain.find(' ', at);
    if (blank == String::npos) blank = plain.size();
    const String word = plain.substr(at, blank - at);
    switch (words++ % 9) {
      case 2: t += "<b>" + word + "</b>"; break;
      case 5: t += "<font color=red>" + word + "</font>"; break;
      case 7: t += "<i>" + word; break;
      case 8: t += word + "</i>"; break;
      default: t += word;
    }
    if (blank < plain.size()) t += ' ';
    at = blank + 1;
  }
  return t;
}

// Each text in a 300-pixel-wide text object that stretches, in a band that may split. The
// parts on the pages, each as much as its page holds, are the text once and in order (only the
// blank a line broke at between two pages is printed on neither), and so is the text the PDF
// shows. Laid out part by part, the lines are those of the whole text laid out at once (a
// word broken at a syllable at the foot of a page ends there without its hyphen), and each
// part but the last has as many as a page holds.
TEST(ReportEnginePageFlow, ALongTextSplitsIntoPagesThatHoldItOnceInOrder) {
  const TLongText texts[] = {
      {"a contract as paragraphs", contract_text::Make(30000, true), false, false, true},
      {"a contract as one paragraph", contract_text::Make(30000, false), false, false, true},
      {"narrow letters", NarrowText(20000)},
      {"Russian broken at syllables", RussianText(15000), false, true},
      {"tagged", TaggedText(20000), true},
  };
  for (const TLongText& c : texts) {
    SCOPED_TRACE(c.What);
    ReportFixture f(1);
    f.Master = f.AddBand<TfrxMasterData>("MasterData1", 0, 40);
    f.Master->SetDataSet(&f.Rows);
    f.Master->SetAllowSplit(true);
    f.Master->SetStretched(true);
    TfrxMemoView* memo = f.AddMemo(f.Master, "Long", c.Text, 0, 40, 0, 300);
    memo->SetStretchMode(smActualHeight);
    memo->SetAllowExpressions(false);
    memo->SetAllowHTMLTags(c.Tags);
    memo->SetWordBreak(c.WordBreak);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    ASSERT_GE(f.Store().Count(), 4);
    // The parts, one a page, in page order.
    std::vector<String> parts;
    for (int p = 0; p < f.Store().Count(); ++p)
      for (const auto& o : f.Out(p)) {
        ASSERT_EQ(o.Band, "MasterData1");
        parts.push_back(o.Text);
      }
    ASSERT_EQ(int(parts.size()), f.Store().Count());
    if (!c.Tags) {
      std::size_t at = 0;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("part " + IntToStr(int(i)));
        ASSERT_FALSE(parts[i].empty());
        ASSERT_EQ(c.Text.compare(at, parts[i].size(), parts[i]), 0)
            << c.Text.substr(at, 40) << " / " << parts[i].substr(0, 40);
        at += parts[i].size();
        if (i + 1 == parts.size()) break;
        // Between two parts: the line break or the blank a line broke at.
        if (c.Text.compare(at, 2, "\r\n") == 0) at += 2;
        else if (c.Text[at] == ' ') at += 1;
      }
      EXPECT_EQ(at, c.Text.size());
    }

    // Laid out in the object's font, options and text area (its box 300 wide, as high as a
    // page).
    TfrxDrawText& d = f.Report.DrawTextEngine();
    TfrxMemoView probe(nullptr);
    probe.SetBounds(0, 0, 300, kPrintable);
    probe.PrepareDrawing(nullptr, 1, 1, 0, 0);
    const TRect area = probe.TextRect();
    auto linesOf = [&](const String& Text) {
      TWideStrings lines;
      lines.SetText(Text);
      d.AssignFont(memo->Font());
      d.SetLayoutOptions(true, c.Tags, 0, true, c.WordBreak, false);
      d.SetSpacing(2, 0, 0);
      d.SetRects(area, area, 1, 1);
      d.LayoutText(&lines);
      std::vector<String> out;
      for (int i = 0; i < d.LineCount(); ++i) out.push_back(d.Lines(i));
      return out;
    };
    const std::size_t holds = std::size_t(std::trunc((area.Bottom - area.Top + 1) / double(d.LineStep())));
    std::vector<String> whole = linesOf(c.Text), pieced;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::vector<String> lines = linesOf(parts[i]);
      if (i + 1 < parts.size()) { EXPECT_EQ(lines.size(), holds) << i; }
      for (String& l : lines) pieced.push_back(std::move(l));
      const std::size_t last = pieced.size() - 1;
      if (c.WordBreak && i + 1 < parts.size() && last < whole.size() && whole[last] == pieced[last] + "-")
        pieced[last] += "-";
    }
    ASSERT_EQ(pieced.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(pieced[i], whole[i]) << "line " << i;
    if (!c.Pdf) continue;

    // The PDF's text is the text: every character but the blanks and line breaks, in order.
    TempFolder dir;
    const String pdf = dir / "long.pdf";
    ASSERT_TRUE(PrintToPdf(f.Report, pdf));
    auto visible = [](const std::string& s) {
      std::u32string out;
      for (char32_t ch : Utf8ToUtf32(s))
        if (ch != U' ' && ch != U'\r' && ch != U'\n' && ch != U'\f' && ch != U'\t') out += ch;
      return out;
    };
    const std::u32string printed = visible(printtest::PdfText(std::string(pdf))), want = visible(c.Text);
    EXPECT_EQ(printed.size(), want.size());
    EXPECT_TRUE(printed == want);
  }
}

// A rule standing exactly at the bottom of the room a split band has left fits there; the text
// cut above it (it grew past the rule, which does not shift) does not push it on into the page
// footer.
TEST(ReportEnginePageFlow, ARuleAtTheBottomOfASplitPartStaysAboveTheFooter) {
  ReportFixture f(1);
  f.BuildList();
  f.Master->SetAllowSplit(true);
  f.Master->SetStretched(true);
  delete f.RowMemo;
  const Extended room = kPrintable - 40 - 40;  // below the page header, above the footer
  auto* rule = new TfrxLineView(f.Master);
  rule->SetName("Rule");
  rule->SetBounds(0, room, 200, 0);
  rule->SetShiftMode(smDontShift);  // it stays where it was drawn while the text grows
  String text;
  for (int i = 1; i <= 100; ++i) text += "line " + IntToStr(i) + "\r\n";
  TfrxMemoView* memo = f.AddMemo(f.Master, "Long", text, 0, 20);
  memo->SetStretchMode(smActualHeight);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_GE(f.Store().Count(), 2);
  int rules = 0;
  for (TfrxComponent* c : f.Store().GetPage(0)->AllObjects())
    if (c->Name() == "Rule") {
      ++rules;
      EXPECT_NEAR(c->AbsTop(), kPrintable - 40, 0.01);
    }
  EXPECT_EQ(rules, 1);
}

TEST(ReportEnginePageFlow, AnObjectTallerThanAPageInASplitBandGoesOutOnceWhole) {
  ReportFixture f(1);
  f.BuildList();
  f.Master->SetAllowSplit(true);
  f.Master->SetHeight(1520);
  delete f.RowMemo;
  for (auto [name, top, height] : {std::tuple<const char*, int, int>{"Tall", 0, 1500}, {"Small", 1500, 20}}) {
    auto* shape = new TfrxShapeView(f.Master);
    shape->SetName(name);
    shape->SetBounds(0, top, 100, height);
  }
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  int tall = 0, small = 0;
  for (int p = 0; p < f.Store().Count(); ++p) {
    TfrxReportPage* page = f.Store().GetPage(p);
    for (TfrxComponent* c : page->AllObjects()) {
      if (c->Name() == "Tall") {
        ++tall;
        EXPECT_EQ(c->Height(), 1500);
        EXPECT_EQ(c->AbsTop(), 40);  // at the top of a fresh page, overflowing it
      }
      small += c->Name() == "Small";
    }
  }
  EXPECT_EQ(tall, 1);
  EXPECT_EQ(small, 1);
  EXPECT_EQ(f.Store().Count(), 3);
}

TEST(ReportEnginePageFlow, TheSecondColumnStartsAtTheColumnTopWithTheColumnHeader) {
  ReportFixture f(60);
  f.BuildList();
  f.Page->SetColumns(2);
  auto* columnHeader = f.AddBand<TfrxColumnHeader>("ColumnHeader1", 30, 20);
  f.AddMemo(columnHeader, "ColumnMemo", "Col");
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 1);
  TfrxReportPage* page = f.Store().GetPage(0);
  std::vector<Extended> columnLefts;
  for (int i = 0; i < page->ObjectCount(); ++i)
    if (page->Objects(i)->Name() == "ColumnHeader1") {
      EXPECT_EQ(page->Objects(i)->Top(), 40);
      columnLefts.push_back(page->Objects(i)->Left());
    }
  ASSERT_EQ(columnLefts.size(), 2u);
  EXPECT_EQ(columnLefts[0], 0);
  EXPECT_NEAR(columnLefts[1], StrToFloat((*f.Page->ColumnPositions())[1]) * fr01cm, 0.01);
  EXPECT_EQ(f.CountOf(0, "PageHeader1"), 1);
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 60);
  // Rows of the second column start below its column header.
  int inSecond = 0;
  for (int i = 0; i < page->ObjectCount(); ++i) {
    TfrxComponent* b = page->Objects(i);
    if (b->Name() == "MasterData1" && b->Left() > 0) {
      if (inSecond++ == 0) {
        EXPECT_EQ(b->Top(), 60);
      }
    }
  }
  EXPECT_EQ(inSecond, 60 - 47);

  // On a page opened by a new page the columns start below the page header as printed, and the
  // page header keeps its height.
  f.Rows.SetRangeEndCount(150);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  auto second = f.Out(1);
  EXPECT_EQ(second[0].Band, "PageHeader1");
  EXPECT_EQ(second[0].Height, 40);
  int columnHeaders = 0;
  for (const auto& o : second)
    if (o.Band == "ColumnHeader1") {
      ++columnHeaders;
      EXPECT_EQ(o.Top, 40);
    }
  EXPECT_EQ(columnHeaders, 2);
  EXPECT_EQ(f.CountOf(1, "MasterData1"), 150 - 94);
}

// ---------------------------------------------------------------- sub-reports

TEST(ReportEngineSubreports, OutputGoesOnBelowTheLongestOfTwoSideBySide) {
  ReportFixture f(120);
  TfrxUserDataSet few(nullptr);
  few.SetUserName("Few");
  few.SetRangeEnd(reCount);
  few.SetRangeEndCount(10);
  f.Report.DataSets()->AddDataSet(&few);

  auto* holder = f.AddBand<TfrxMasterData>("MasterData1", 0, 30);
  holder->SetRowCount(1);
  auto* footer = f.AddBand<TfrxPageFooter>("PageFooter1", 300, 6);
  auto* summary = f.AddBand<TfrxReportSummary>("ReportSummary1", 100, 20);
  f.AddMemo(summary, "SummaryMemo", "End");

  TfrxReportPage* long_ = f.AddPage("Long");
  auto* longRows = f.AddBand<TfrxMasterData>("LongRows", 0, 20, long_);
  longRows->SetDataSet(&f.Rows);
  TfrxReportPage* short_ = f.AddPage("Short");
  auto* shortRows = f.AddBand<TfrxMasterData>("ShortRows", 0, 20, short_);
  shortRows->SetDataSet(&few);

  auto* a = new TfrxSubreport(holder);
  a->SetName("Subreport1");
  a->SetBounds(0, 5, 300, 20);
  a->SetPage(long_);
  auto* b = new TfrxSubreport(holder);
  b->SetName("Subreport2");
  b->SetBounds(350, 5, 300, 20);
  b->SetPage(short_);

  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  // The rows stop above the footer of the page that shows them (1040.93): 51 below the
  // sub-report's top at 5, 52 on the next page, 17 on the third; every page has that footer.
  EXPECT_EQ(footer->Height(), 6);
  ASSERT_EQ(f.Store().Count(), 3);
  EXPECT_EQ(f.CountOf(0, "LongRows"), 51);
  EXPECT_EQ(f.CountOf(0, "ShortRows"), 10);
  EXPECT_EQ(f.CountOf(2, "LongRows"), 17);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(f.CountOf(p, "PageFooter1"), 1);
  for (const auto& o : f.Out(0))
    if (o.Band == "ShortRows") {
      EXPECT_EQ(o.Top, 5);
      break;
    }
  EXPECT_EQ(f.CountOf(2, "ReportSummary1"), 1);
  for (const auto& o : f.Out(2))
    if (o.Band == "ReportSummary1") {
      EXPECT_EQ(o.Top, 340);
    }
}

// ---------------------------------------------------------------- anchors and outline

TEST(ReportEngineAnchors, ASecondPassReadsAnAnchorSetFurtherOnAndTheOutlineFollowsTheRows) {
  ReportFixture f(1000);
  f.BuildList();
  auto* summary = f.AddBand<TfrxReportSummary>("ReportSummary1", 400, 20);
  f.Master->SetOutlineText("Line#");
  f.Report.EngineOptions()->SetDoublePass(true);
  std::vector<int> seen;
  f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
    if (Sender == summary) f.Store().AddAnchor("end");
    if (Sender == f.RowMemo && f.Rows.RecNo() == 0) seen.push_back(f.Store().GetAnchorPage("end"));
  });
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 21);
  // The first pass does not know it yet; the second reads the page of the first pass.
  std::vector<int> expected{1, 21};
  EXPECT_EQ(seen, expected);
  TfrxOutline* outline = f.Store().OutlineObj();
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 1000);
  String text;
  int page = -1, top = -1;
  outline->GetItem(48, text, page, top);
  EXPECT_EQ(text, "49");
  EXPECT_EQ(page, 1);
  EXPECT_EQ(top, 40);
}

// ---------------------------------------------------------------- file cache

TEST(ReportEngineFileCache, ThreeHundredPagesSwapOutAndReadBackWhole) {
  const int rows = 300 * 48;
  ReportFixture f(rows);
  f.BuildList();
  f.Report.EngineOptions()->SetUseFileCache(true);
  f.Report.EngineOptions()->SetMaxMemSize(1);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  TfrxPreviewPages& store = f.Store();
  ASSERT_EQ(store.Count(), 300);
  EXPECT_TRUE(store.PageItem(0)->Loaded());
  EXPECT_TRUE(store.PageItem(1)->Loaded());
  EXPECT_TRUE(store.PageItem(299)->Loaded());
  int out = 0;
  for (int p = 2; p < 299; ++p) out += !store.PageItem(p)->Loaded();
  EXPECT_GT(out, 100);

  // Writing over a swapped-out page brings it in first: nothing of it is lost.
  ASSERT_FALSE(store.PageItem(5)->Loaded());
  store.SetCurPage(4);
  store.SetAddPageMode(apWriteOver);
  store.AddPage(f.Page);
  EXPECT_EQ(store.CurPage(), 5);
  EXPECT_EQ(store.LastBandBottom(), 40 + 48 * 20);
  store.AddObject(f.Header);
  EXPECT_EQ(f.CountOf(5, "PageHeader1"), 2);
  EXPECT_EQ(f.CountOf(5, "MasterData1"), 48);
  EXPECT_EQ(f.TextOf(5, "MasterData1"), IntToStr(5 * 48 + 1));
  // So does adding to a swapped-out page the engine went back to.
  ASSERT_FALSE(store.PageItem(7)->Loaded());
  store.SetCurPage(7);
  store.AddObject(f.Footer);
  EXPECT_EQ(f.CountOf(7, "PageFooter1"), 2);
  EXPECT_EQ(f.CountOf(7, "MasterData1"), 48);
  auto seventh = f.Out(7);
  EXPECT_EQ(seventh.front().Band, "PageHeader1");
  EXPECT_EQ(seventh[1].Text, IntToStr(7 * 48 + 1));
  EXPECT_EQ(seventh.back().Band, "PageFooter1");
  EXPECT_EQ(seventh[seventh.size() - 2].Band, "PageFooter1");
  int total = 0;
  for (int p = 0; p < 300; ++p) total += f.CountOf(p, "MasterData1");
  EXPECT_EQ(total, rows);
}

// The engine's temporary folder is taken whole, however long its name: cut short, it named a
// folder that is not there, and a report too long to keep in memory could not be prepared.
TEST(ReportEngineFileCache, ALongTemporaryFolderHoldsTheSwapFile) {
  TempFolder dir;
  const String folder = dir.Path() + "报表临时文件/" + String(80, 'a') + "/" + String(80, 'b') + "/";
  ASSERT_TRUE(ForceDirectories(folder));
  ReportFixture f(300 * 48);
  f.BuildList();
  f.Report.EngineOptions()->SetUseFileCache(true);
  f.Report.EngineOptions()->SetMaxMemSize(1);
  f.Report.EngineOptions()->SetTempDir(folder);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  TfrxPreviewPages& store = f.Store();
  ASSERT_EQ(store.Count(), 300);
  EXPECT_EQ(ExtractFilePath(store.Document()->SwapFileName()), folder);
  ASSERT_FALSE(store.PageItem(5)->Loaded());
  EXPECT_EQ(f.TextOf(5, "MasterData1"), IntToStr(5 * 48 + 1));
}

// ---------------------------------------------------------------- the store's helpers

TEST(ReportEngineStore, BandExistsLastBandBottomAndSourceCopiesOfRunTimeObjects) {
  ReportFixture f(3);
  f.BuildList();
  f.AddBand<TfrxOverlay>("Overlay1", 500, 900);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  TfrxPreviewPages& store = f.Store();
  store.SetCurPage(0);
  EXPECT_TRUE(store.BandExists(f.Master));
  EXPECT_TRUE(store.BandExists(f.Footer));
  TfrxPageFooter other(nullptr);
  EXPECT_TRUE(store.BandExists(&other));  // any page footer counts
  TfrxColumnFooter column(nullptr);
  EXPECT_FALSE(store.BandExists(&column));
  // The overlay (900 high) and the page footer do not count: the last row does.
  EXPECT_EQ(store.LastBandBottom(), 100);
  // A store read from a file knows its footers by the names its dictionary gives them; the
  // design's own bands are not its sources.
  {
    TMemoryStream saved;
    store.SaveToStream(&saved);
    saved.SetPosition(0);
    TfrxReport reader(nullptr);
    TfrxPreviewPages loaded(&reader);
    loaded.LoadFromStream(&saved);
    loaded.SetCurPage(0);
    EXPECT_TRUE(loaded.BandExists(&other));
    EXPECT_FALSE(loaded.BandExists(&column));
    EXPECT_FALSE(loaded.BandExists(f.Master));
  }

  // A memo made during a run gets a source copy and is stored as a difference.
  auto* made = new TfrxMemoView(f.Master);
  made->SetName("Made");
  made->SetText("made at run time");
  made->SetBounds(300, 0, 100, 20);
  store.AddToSourcePage(made);
  ASSERT_NE(store.SourceCopy(made), nullptr);
  EXPECT_EQ(store.SourceCopy(made)->Name(), "Memo1");
  store.SetCurPage(0);
  store.AddObject(made);
  TfrxXMLItem* page = store.PageItem(0);
  TfrxXMLItem* last = page->ChildAt(page->ChildCount() - 1);
  EXPECT_EQ(store.Dictionary().SourceName(last->Name()), "Page0.Memo1");
  auto* rebuilt = dynamic_cast<TfrxMemoView*>(store.GetPage(0)->FindObject("Memo1"));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->Text(), "made at run time");
  EXPECT_EQ(rebuilt->Left(), 300);
}

// ---------------------------------------------------------------- Prepare

TEST(ReportEnginePrepare, AMissingDataSetStopsBeforeTheRun) {
  ReportFixture f(3);
  f.BuildList();
  auto* item = static_cast<TfrxDataSetItem*>(f.Report.DataSets()->Add());
  item->SetDataSetName("X");
  bool began = false;
  f.Report.OnBeginDoc = TNotifyEvent::Lambda([&](TObject*) { began = true; });
  EXPECT_FALSE(f.Report.Prepare());
  EXPECT_EQ((*f.Report.Errors())[0], "数据库 \"X\" 不存在");
  EXPECT_FALSE(began);
  EXPECT_EQ(f.Store().Count(), 0);
}

TEST(ReportEnginePrepare, TheDefinitionComesBackAfterTheRunChangedIt) {
  ReportFixture f(3);
  f.BuildList();
  f.Report.EngineOptions()->SetReloadAfterRun(true);
  f.Report.ScriptText()->SetText("begin RowMemo.Text := 'changed'; end.");
  std::vector<int> progress;
  int started = 0, stopped = 0;
  f.Report.OnProgressStart = TfrxProgressEvent::Lambda([&](TfrxReport*, TfrxProgressType, int) { ++started; });
  f.Report.OnProgress =
      TfrxProgressEvent::Lambda([&](TfrxReport*, TfrxProgressType, int p) { progress.push_back(p); });
  f.Report.OnProgressStop = TfrxProgressEvent::Lambda([&](TfrxReport*, TfrxProgressType, int) { ++stopped; });
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  EXPECT_EQ(f.TextOf(0, "MasterData1"), "changed");
  auto* memo = dynamic_cast<TfrxMemoView*>(f.Report.FindObject("RowMemo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text(), "[Rows.\"N\"]");
  EXPECT_EQ(started, 1);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(progress, std::vector<int>{1});
}

// A bitmap of W x 1 pixels of 24 bits, written out byte by byte.
String RowBitmap(int W) {
  const int row = (3 * W + 3) / 4 * 4, size = 54 + row;
  auto le = [](int v, int n) {
    String b;
    for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 255);
    return b;
  };
  return "BM" + le(size, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(W, 4) + le(1, 4) + le(1, 2) + le(24, 2) +
         le(0, 4) + le(row, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + String(std::size_t(row), '\x7F');
}

// The definition as its file holds it.
String DefinitionText(TfrxReport& Report) {
  TStringStream s;
  Report.SaveToStream(&s, true, false);
  return s.DataString();
}

// What a run changes on the definition comes back, each case with what it changes and what it
// must find afterwards; the definition saved after the run is the text saved before it. Changes
// of values take their values back on the objects themselves; a value back at its default (left
// out of the saved definition) and a new object make the definition be read anew.
TEST(ReportEnginePrepare, WhatARunChangesComesBackInPlaceOrReadAgain) {
  struct TCase {
    const char* What;
    const char* Script;
    std::function<void(ReportFixture&, TfrxPictureView*)> Change;  // while RowMemo prints
    bool InPlace;
  };
  const TCase cases[] = {
      {"a text and a fraction", "begin RowMemo.Text := 'changed'; RowMemo.Left := 12.5; end.", nullptr, true},
      {"a band's height", "begin MasterData1.Height := 40.25; end.", nullptr, true},
      {"a band and a picture moved by the program", "",
       [](ReportFixture& f, TfrxPictureView* p) {
         f.Master->SetTop(f.Master->Top() + 7);
         p->SetBounds(310.5, 2, 41, 19);
       },
       true},
      {"a picture's bytes", "",
       [](ReportFixture&, TfrxPictureView* p) {
         TStringStream bytes(RowBitmap(5));
         p->LoadPictureFromStream(&bytes);
       },
       true},
      {"a picture cleared", "", [](ReportFixture&, TfrxPictureView* p) { p->Picture()->SetGraphic(nullptr); }, true},
      {"a value back at its default", "begin RowMemo.Visible := False; end.", nullptr, false},
      {"a variable of the report set", "",
       [](ReportFixture& f, TfrxPictureView*) { f.Report.Variables()->SetVariables("Added", Variant(1)); }, false},
      {"an object made", "",
       [](ReportFixture& f, TfrxPictureView*) {
         if (f.Master->ObjectCount() == 2) new TfrxMemoView(f.Master);
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ReportFixture f(2);
    f.BuildList();
    f.Report.EngineOptions()->SetReloadAfterRun(true);
    auto* picture = new TfrxPictureView(f.Master);
    picture->SetName("Picture1");
    picture->SetBounds(300, 0, 40, 20);
    TStringStream bytes(RowBitmap(2));
    ASSERT_EQ(picture->LoadPictureFromStream(&bytes), 0);
    f.Report.ScriptText()->SetText(c.Script[0] ? c.Script : "begin end.");
    if (c.Change)
      f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
        if (Sender == f.RowMemo) c.Change(f, picture);
      });
    TFreeWatch watch(nullptr);
    f.RowMemo->FreeNotification(&watch);
    picture->FreeNotification(&watch);
    const String before = DefinitionText(f.Report);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(watch.Freed, c.InPlace ? 0 : 2);
    EXPECT_EQ(DefinitionText(f.Report), before);
    auto* memo = dynamic_cast<TfrxMemoView*>(f.Report.FindObject("RowMemo"));
    auto* master = dynamic_cast<TfrxBand*>(f.Report.FindObject("MasterData1"));
    auto* shown = dynamic_cast<TfrxPictureView*>(f.Report.FindObject("Picture1"));
    ASSERT_TRUE(memo && master && shown);
    EXPECT_EQ(memo->Text(), "[Rows.\"N\"]");
    EXPECT_EQ(memo->Left(), 0);
    EXPECT_TRUE(memo->Visible());
    EXPECT_EQ(master->ObjectCount(), 2);
    // The engine spreads a band over the page's width while it runs: the band had none.
    EXPECT_EQ(master->Width(), 0);
    ASSERT_NE(shown->Picture()->Graphic(), nullptr);
    EXPECT_EQ(shown->Picture()->Graphic()->Width(), 2);
  }
}

namespace {
// A metafile that counts the times its data is written.
class TCountedMetafile : public TForeignMetafile {
  KELM_CLASS(TCountedMetafile, TForeignMetafile)
public:
  static inline int Writes = 0;
  void WriteData(TStream* Stream) override {
    ++Writes;
    TForeignMetafile::WriteData(Stream);
  }
};
}  // namespace
KELM_PUBLISH(TCountedMetafile) {}

// A picture the run leaves alone is taken as saved without being written again: the same
// graphic, the same bytes. One the run changes, in its bytes or in what they do not show (a
// size set by hand, transparency), is put back as saved: the report written afterwards holds
// the stored form spelt here by hand.
TEST(ReportEnginePrepare, APictureTheRunLeavesIsNotWrittenAgainAndOneItChangesComesBackAsSaved) {
  const String emf = metafile_samples::Emf(), other = metafile_samples::EmfWithRectangles(3);
  ASSERT_NE(emf, other);
  auto digits = [](const String& Bytes) {
    String out;
    for (char c : Bytes) {
      out += "0123456789ABCDEF"[static_cast<Byte>(c) >> 4];
      out += "0123456789ABCDEF"[static_cast<Byte>(c) & 15];
    }
    return out;
  };
  // The property Data, a binary value of its length, the class name and the metafile's bytes.
  auto stored = [&](const String& Class, const String& Data) {
    const String value = char(Class.size()) + Class + Data;
    const std::size_t n = value.size();
    return digits(String("\x04" "Data" "\x0A") + char(n & 0xFF) + char((n >> 8) & 0xFF) + char((n >> 16) & 0xFF) +
                  char(n >> 24) + value);
  };
  auto metafileOf = [](const String& Bytes) {
    auto m = std::make_unique<TForeignMetafile>();
    TStringStream s(Bytes);
    m->LoadFromStream(&s);
    return m;
  };
  const auto plain = metafileOf(emf);
  ASSERT_NE(plain->Width(), 100);
  struct TCase {
    const char* What;
    std::function<void(TPicture*)> Change;  // nullptr: left alone
  };
  const TCase cases[] = {
      {"left alone", nullptr},
      {"a new graphic", [&](TPicture* p) { p->SetGraphic(metafileOf(other).get()); }},
      {"bytes loaded",
       [&](TPicture* p) {
         TStringStream s(other);
         p->Graphic()->LoadFromStream(&s);
       }},
      {"its size set by hand", [](TPicture* p) { p->Graphic()->SetWidth(100); }},
      {"made transparent", [](TPicture* p) { p->Graphic()->SetTransparent(true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    ReportFixture f(2);
    f.BuildList();
    f.Report.EngineOptions()->SetReloadAfterRun(true);
    auto* view = new TfrxPictureView(f.Master);
    view->SetName("Picture1");
    view->SetBounds(300, 0, 40, 20);
    TCountedMetafile counted;
    {
      TStringStream s(emf);
      counted.LoadFromStream(&s);
    }
    if (c.Change) view->Picture()->SetGraphic(plain.get());
    else view->Picture()->SetGraphic(&counted);
    TGraphic* graphic = view->Picture()->Graphic();
    const TBytes* block = static_cast<TForeignMetafile*>(graphic)->WrittenBlock();
    ASSERT_NE(block, nullptr);
    bool changed = false;
    f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
      if (Sender == f.RowMemo && c.Change && !changed) {
        changed = true;
        c.Change(view->Picture());
      }
    });
    TCountedMetafile::Writes = 0;
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    auto* shown = dynamic_cast<TfrxPictureView*>(f.Report.FindObject("Picture1"));
    ASSERT_NE(shown, nullptr);
    auto* now = dynamic_cast<TForeignMetafile*>(shown->Picture()->Graphic());
    ASSERT_NE(now, nullptr);
    if (!c.Change) {
      // Written once, for the save before the run.
      EXPECT_EQ(TCountedMetafile::Writes, 1);
      EXPECT_EQ(now, graphic);
      EXPECT_EQ(&now->Data(), block);
    } else {
      EXPECT_TRUE(changed);
      EXPECT_EQ(now->Width(), plain->Width());
      EXPECT_EQ(now->Height(), plain->Height());
      EXPECT_FALSE(now->Transparent());
    }
    f.Report.SaveToFile(dir / "saved.fr3");
    String text;
    ASSERT_TRUE(ReadFileToString(dir / "saved.fr3", text));
    const String head = "Picture.PropData=\"";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, String::npos);
    const std::size_t end = text.find('"', at + head.size());
    EXPECT_EQ(text.substr(at + head.size(), end - at - head.size()),
              stored(c.Change ? "TForeignMetafile" : "TCountedMetafile", emf));
  }
}

// A data set that counts its uses.
class TCountingDataSet : public TfrxUserDataSet {
public:
  using TfrxUserDataSet::TfrxUserDataSet;
  int Uses = 0;
  void BeginUse() override { ++Uses; }
  void EndUse() override { --Uses; }
};

TEST(ReportEnginePrepare, AnEventThatRaisesEndsTheRunCleanly) {
  ReportFixture f;
  TCountingDataSet rows(nullptr);
  rows.SetUserName("Counted");
  rows.SetRangeEnd(reCount);
  rows.SetRangeEndCount(20);
  f.Report.DataSets()->AddDataSet(&rows);
  f.BuildList();
  f.Master->SetDataSet(&rows);
  f.Report.ScriptText()->SetText("procedure Stopped(Sender: TfrxComponent); begin Set('Stopped', 1); end; begin end.");
  f.Report.SetOnStopReport("Stopped");
  f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
    if (Sender == f.RowMemo && rows.RecNo() == 2) throw Exception("boom");
  });
  EXPECT_FALSE(f.Report.Prepare());
  EXPECT_NE(f.Errors().find("boom"), String::npos);
  EXPECT_EQ(rows.Uses, 0);
  // A run the wiring stops never began using its data sets, and does not end using them.
  f.AddBand<TfrxHeader>("Lone", 900, 10);
  EXPECT_FALSE(f.Report.Prepare());
  EXPECT_EQ(rows.Uses, 0);
  EXPECT_FALSE(f.Engine().Running());
  EXPECT_EQ(f.Report.Variables()->GetVariables("Stopped"), Variant(1));
  EXPECT_EQ(f.RowMemo->Text(), "[Rows.\"N\"]");  // the band that raised was finished
}

TEST(ReportEnginePrepare, StopReportEndsTheRecordsButFinishesThePage) {
  ReportFixture f(100);
  f.BuildList();
  f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
    if (Sender == f.RowMemo && f.Rows.RecNo() == 9) f.Engine().StopReport();
  });
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 1);
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 10);
  EXPECT_EQ(f.CountOf(0, "PageFooter1"), 1);
}

TEST(ReportEnginePrepare, OnBeforePrintChangesTheOutputOfOneRowOnly) {
  ReportFixture f(3);
  f.BuildList();
  f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
    if (Sender == f.RowMemo && f.Rows.RecNo() == 1) f.RowMemo->SetText("two");
    if (Sender == f.Master && f.Rows.RecNo() == 2) f.Master->SetHeight(50);
  });
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  auto out = f.Out(0);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[1].Text, "1");
  EXPECT_EQ(out[2].Text, "two");
  EXPECT_EQ(out[3].Text, "3");
  EXPECT_EQ(out[3].Height, 50);
  EXPECT_EQ(out[3].Top, 80);
  EXPECT_EQ(f.RowMemo->Text(), "[Rows.\"N\"]");
  EXPECT_EQ(f.Master->Height(), 20);
}


// ---------------------------------------------------------------- data bands around the rows

TEST(ReportEngineDataBands, HeadersFootersAndDetailData) {
  ReportFixture f(60);
  f.BuildList();
  auto* header = f.AddBand<TfrxHeader>("Header1", 50, 20);
  f.AddMemo(header, "DataHeaderMemo", "Head");
  auto* footer = f.AddBand<TfrxFooter>("Footer1", 90, 20);
  f.AddMemo(footer, "DataFooterMemo", "Foot");
  header->SetReprintOnNewPage(true);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  auto first = f.Out(0), second = f.Out(1);
  EXPECT_EQ(first[1].Band, "Header1");
  EXPECT_EQ(first[2].Text, "1");
  // The header is printed again below the page header of the next page; the footer follows
  // the last row.
  EXPECT_EQ(second[1].Band, "Header1");
  EXPECT_EQ(second[1].Top, 40);
  EXPECT_EQ(f.CountOf(0, "Footer1"), 0);
  EXPECT_EQ(f.CountOf(1, "Footer1"), 1);
  EXPECT_EQ(f.CountOf(0, "MasterData1") + f.CountOf(1, "MasterData1"), 60);

  // FooterAfterEach: a footer after every row.
  f.Master->SetFooterAfterEach(true);
  f.Rows.SetRangeEndCount(3);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  EXPECT_EQ(f.CountOf(0, "Footer1"), 3);
}

TEST(ReportEngineDataBands, AMasterRowWithoutDetailRowsPrintsOnlyWhenAsked) {
  struct Case {
    int details;
    bool printIfDetailEmpty;
    int masters;
  } cases[] = {{0, false, 0}, {0, true, 3}, {2, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(IntToStr(c.details) + (c.printIfDetailEmpty ? " forced" : ""));
    ReportFixture f(3);
    f.BuildList();
    TfrxUserDataSet details(nullptr);
    details.SetUserName("Details");
    details.SetRangeEnd(reCount);
    details.SetRangeEndCount(c.details);
    f.Report.DataSets()->AddDataSet(&details);
    auto* detail = f.AddBand<TfrxDetailData>("DetailData1", 100, 10);
    detail->SetDataSet(&details);
    f.Master->SetPrintIfDetailEmpty(c.printIfDetailEmpty);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.CountOf(0, "MasterData1"), c.masters);
    EXPECT_EQ(f.CountOf(0, "DetailData1"), c.masters * c.details);
  }
}

TEST(ReportEngineDataBands, AKeptBlockMovesToTheNextPageWithItsOutlineEntry) {
  ReportFixture f(6);
  f.BuildList();
  TfrxUserDataSet details(nullptr);
  details.SetUserName("Details");
  details.SetRangeEnd(reCount);
  details.SetRangeEndCount(10);
  f.Report.DataSets()->AddDataSet(&details);
  auto* detail = f.AddBand<TfrxDetailData>("DetailData1", 100, 20);
  detail->SetDataSet(&details);
  f.Master->SetKeepTogether(true);
  f.Master->SetOutlineText("Line#");
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  // A record with its ten details is 220 high: four fit below the page header (40 + 880).
  ASSERT_EQ(f.Store().Count(), 2);
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 4);
  EXPECT_EQ(f.CountOf(0, "DetailData1"), 40);
  auto second = f.Out(1);
  EXPECT_EQ(second[1].Band, "MasterData1");
  EXPECT_EQ(second[1].Text, "5");
  EXPECT_EQ(second[1].Top, 40);
  EXPECT_EQ(second[2].Band, "DetailData1");
  EXPECT_EQ(second[2].Top, 60);
  EXPECT_EQ(f.CountOf(1, "DetailData1"), 20);
  EXPECT_EQ(f.CountOf(1, "PageFooter1"), 1);
  TfrxOutline* outline = f.Store().OutlineObj();
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 6);
  String text;
  int page = -1, top = -1;
  outline->GetItem(4, text, page, top);
  EXPECT_EQ(text, "5");
  EXPECT_EQ(page, 1);
  EXPECT_EQ(top, 40);
}

TEST(ReportEngineSubreports, OneOnItsParentGrowsTheBandThatHoldsIt) {
  ReportFixture f(3);
  auto* holder = f.AddBand<TfrxMasterData>("MasterData1", 0, 30);
  holder->SetRowCount(1);
  holder->SetStretched(true);
  TfrxReportPage* inner = f.AddPage("Inner");
  auto* rows = f.AddBand<TfrxMasterData>("InnerRows", 0, 20, inner);
  rows->SetDataSet(&f.Rows);
  f.AddMemo(rows, "InnerMemo", "[Rows.\"N\"]", 0, 20, 5, 100);
  auto* sub = new TfrxSubreport(holder);
  sub->SetName("Subreport1");
  sub->SetBounds(50, 10, 300, 20);
  sub->SetPrintOnParent(true);
  sub->SetPage(inner);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 1);
  EXPECT_EQ(f.CountOf(0, "InnerRows"), 0);  // nothing of the inner page goes out by itself
  TfrxReportPage* page = f.Store().GetPage(0);
  ASSERT_EQ(page->ObjectCount(), 1);
  TfrxComponent* band = page->Objects(0);
  EXPECT_EQ(band->Height(), 70);  // three rows from 10
  std::vector<String> texts;
  std::vector<Extended> tops, lefts;
  for (int i = 0; i < band->ObjectCount(); ++i)
    if (auto* memo = dynamic_cast<TfrxMemoView*>(band->Objects(i))) {
      texts.push_back(memo->Text());
      tops.push_back(memo->Top());
      lefts.push_back(memo->Left());
    }
  EXPECT_EQ(texts, (std::vector<String>{"1", "2", "3"}));
  EXPECT_EQ(tops, (std::vector<Extended>{10, 30, 50}));
  EXPECT_EQ(lefts, (std::vector<Extended>{55, 55, 55}));
  // The captured objects went with the output.
  EXPECT_EQ(holder->ObjectCount(), 1);
  EXPECT_EQ(holder->Height(), 30);
}

// ---------------------------------------------------------------- dialogs, scripts, clock

TEST(ReportEngineRun, ACancelledDialogStopsTheRunAfterStartReport) {
  ReportFixture f(3);
  f.BuildList();
  auto* dialog = new TfrxDialogPage(&f.Report);
  dialog->SetName("Dialog1");
  auto* button = new TButton(dialog->Form());
  button->SetParent(dialog->Form());
  f.Report.ScriptText()->SetText(
      "procedure Started(Sender: TfrxComponent); begin Set('Started', 1); end;\n"
      "procedure Stopped(Sender: TfrxComponent); begin Set('Stopped', 1); end;\nbegin end.");
  f.Report.SetOnStartReport("Started");
  f.Report.SetOnStopReport("Stopped");
  for (TModalResult result : {mrCancel, mrOk}) {
    SCOPED_TRACE(result);
    int shown = 0;
    f.Engine().OnRunDialogPage = [&](TfrxPage* Page) {
      ++shown;
      static_cast<TfrxDialogPage*>(Page)->SetModalResult(result);
    };
    f.Report.Variables()->SetVariables("Stopped", Variant(0));
    bool ok = f.Report.Prepare();
    EXPECT_EQ(ok, result == mrOk) << f.Errors();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.Store().Count(), result == mrOk ? 1 : 0);
    EXPECT_EQ(f.Report.Variables()->GetVariables("Started"), Variant(1));
    EXPECT_EQ(f.Report.Variables()->GetVariables("Stopped"), Variant(1));
  }
  // OnRunDialogs decides instead of the dialog pages.
  f.Report.ScriptText()->SetText("procedure Dialogs(var Ok: Boolean); begin Ok := False; end;\nbegin end.");
  f.Report.SetOnStartReport("");
  f.Report.SetOnStopReport("");
  f.Report.SetOnRunDialogs("Dialogs");
  int shown = 0;
  f.Engine().OnRunDialogPage = [&](TfrxPage*) { ++shown; };
  EXPECT_FALSE(f.Report.Prepare());
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(f.Store().Count(), 0);
}

TEST(ReportEngineRun, ScriptsDriveTheEngineAndTheRunTakesTheClock) {
  ReportFixture f(3);
  f.BuildList();
  f.Report.ScriptText()->SetText(
      "procedure Row(Sender: TfrxComponent);\n"
      "begin\n"
      "  Set('Free', Engine.FreeSpace);\n"
      "  if Engine.CurY > 50 then Engine.NewPage;\n"
      "end;\nbegin end.");
  f.Master->SetOnBeforePrint("Row");
  TClockOverride clock(TDateTime(46000.75));
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(f.TextOf(p, "MasterData1"), IntToStr(p + 1));
    EXPECT_EQ(f.Out(p)[1].Top, 40);
  }
  // The last row asked before its new page: CurY 60 below the page header and one row, and
  // the page footer's 40.
  EXPECT_NEAR(f.Report.Variables()->GetVariables("Free").AsDouble(), kPrintable - 100, 0.01);
  EXPECT_EQ(f.Engine().StartDate(), 46000);
  EXPECT_NEAR(f.Engine().StartTime(), 0.75, 1e-9);
}

TEST(ReportEngineWiring, ViewsWithinAVerticalBandBecomeItsCells) {
  ReportFixture f(1);
  auto* master = f.AddBand<TfrxMasterData>("MasterData1", 0, 20);
  master->SetDataSet(&f.Rows);
  auto* inside = f.AddMemo(master, "Inside", "x", 0, 20, 100, 50);
  auto* outside = f.AddMemo(master, "Outside", "y", 0, 20, 170, 50);
  auto* column = f.AddBand<TfrxMasterData>("Column1", 0, 500);
  column->SetVertical(true);
  column->SetLeft(90);
  column->SetWidth(100);
  column->SetDataSet(&f.Rows);
  ASSERT_TRUE(TfrxEngineSeam::PrepareRun(f.Engine())) << f.Errors();
  TfrxEngineSeam::FinishRun(f.Engine());
  EXPECT_EQ(inside->Parent(), column);
  EXPECT_EQ(inside->OriginalBand, master);
  EXPECT_EQ(inside->Left(), 10);
  EXPECT_EQ(outside->Parent(), master);
  EXPECT_TRUE(master->HasVCells);
  EXPECT_EQ(f.Page->VMasterBands(), std::vector<TfrxComponent*>{column});
}

// The cursor's checks are asserted in every build: a band placed past the page's free space
// after it passed the free-space test stops the process, and so does one that failed the test
// but went out without a new column or page. The check is driven inside a run with the cursor
// where a faulty engine would leave it; a cursor within the free space, or a break taken,
// passes.
TEST(ReportEngineInvariants, ACursorPastTheFreeSpaceAfterABandThatFitStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ReportFixture f(3);
  f.BuildList();
  TfrxEngine& e = f.Engine();
  ASSERT_TRUE(TfrxEngineSeam::PrepareRun(e)) << f.Errors();
  const Extended limit = 500;
  const int breaks = TfrxEngineSeam::State(e).Breaks;
  e.SetCurY(limit - 20);
  TfrxEngineSeam::CheckBandPlaced(e, 20, limit, true, false, breaks);
  EXPECT_DEATH(TfrxEngineSeam::CheckBandPlaced(e, 21, limit, true, false, breaks), "Fitted");
  e.SetCurY(limit + 1);
  EXPECT_DEATH(TfrxEngineSeam::CheckBandPlaced(e, 0, limit, true, false, breaks), "Fitted");
  EXPECT_DEATH(TfrxEngineSeam::CheckBandPlaced(e, 0, limit, false, true, breaks), "Broke");
  TfrxEngineSeam::State(e).Breaks = breaks + 1;
  TfrxEngineSeam::CheckBandPlaced(e, 0, limit, false, true, breaks);
  TfrxEngineSeam::FinishRun(e);
  // A whole run of the report goes through every check.
  EXPECT_TRUE(f.Report.Prepare()) << f.Errors();
}

TEST(ReportEngineWiring, TheHeaderListRemovesTheFirstItemOfABand) {
  TfrxHeader a(nullptr), b(nullptr);
  TfrxHeaderList list;
  list.Add(&a, false, 0);
  list.Add(nullptr, false, 0);
  list.Add(&b, true, 10);
  list.Add(&a, false, 20);
  list.RemoveBand(&a);
  list.RemoveBand(nullptr);
  list.RemoveBand(&a);
  list.RemoveBand(&a);  // none left: nothing happens
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Band, &b);
  EXPECT_TRUE(list.Items(0).AddedWhileKeeping);
  EXPECT_EQ(list.Items(0).Left, 10);
}


// ---------------------------------------------------------------- expressions bound once

namespace {

// A list over Rows with one text object per kind of expression in the master band, a group
// header every ten rows and a footer total; Run prepares it and answers the texts each object
// printed, by object name, in order.
struct TKindsReport : ReportFixture {
  struct TKind {
    const char* Name;
    const char* Text;
    String (*Want)(int Row);
  };
  static const std::vector<TKind>& Kinds() {
    static const std::vector<TKind> kinds = {
        {"Field", "[Rows.\"N\"]", [](int n) { return IntToStr(n); }},
        {"SystemVariable", "[Line#]", [](int n) { return IntToStr(n); }},
        {"ReportVariable", "[Rate]", [](int n) { return IntToStr(n + 100); }},
        {"ScriptFunction", "[Twice(<Rows.\"N\">)]", [](int n) { return IntToStr(2 * n); }},
        {"Iif", "[IIF(<Rows.\"N\"> mod 2 = 0, 'even', 'odd')]", [](int n) { return String(n % 2 ? "odd" : "even"); }},
        {"Mixed", "No. [Rows.\"N\"] of [Line#]: [<Rows.\"N\"> * 10 #N%2.1f] []",
         [](int n) { return "No. " + IntToStr(n) + " of " + IntToStr(n) + ": " + IntToStr(10 * n) + ".0 []"; }},
    };
    return kinds;
  }

  explicit TKindsReport(int N) : ReportFixture(N) {
    BuildList();
    delete RowMemo;
    RowMemo = nullptr;
    Master->SetHeight(30);
    for (std::size_t i = 0; i < Kinds().size(); ++i)
      AddMemo(Master, Kinds()[i].Name, Kinds()[i].Text, 0, 20, 120.0 * static_cast<Extended>(i), 110);
    auto* group = AddBand<TfrxGroupHeader>("GroupHeader1", 50, 20);
    group->SetCondition("<Rows.\"N\"> div 10");
    AddMemo(group, "Group", "Group [<Rows.\"N\"> div 10]");
    auto* footer = AddBand<TfrxFooter>("Footer1", 100, 20);
    AddMemo(footer, "Total", "Total [SUM(<Rows.\"N\">, MasterData1)]");
    Report.Variables()->SetVariables("Rate", "<Rows.\"N\"> + 100");
    Report.ScriptText()->SetText("function Twice(N: Integer): Integer; begin Result := N * 2; end;\nbegin end.");
  }

  std::map<String, std::vector<String>> Run() {
    EXPECT_TRUE(Report.Prepare()) << Errors();
    std::map<String, std::vector<String>> texts;
    for (int p = 0; p < Store().Count(); ++p)
      for (TfrxComponent* c : Store().GetPage(p)->AllObjects())
        if (auto* memo = dynamic_cast<TfrxMemoView*>(c)) texts[memo->Name()].push_back(memo->Text());
    return texts;
  }
};

TfrxExpressionWork operator-(const TfrxExpressionWork& A, const TfrxExpressionWork& B) {
  return {A.Splits - B.Splits, A.Scans - B.Scans, A.TextLookups - B.TextLookups, A.Compiles - B.Compiles};
}

}  // namespace

// Each kind of bracketed expression is right on every row, and its text is split, scanned,
// looked up and compiled the same number of times for 5 rows as for 60: once per run, never
// per row.
TEST(ReportEngineExpressions, EveryKindIsRightOnEveryRowAndReadFromItsTextOncePerRun) {
  std::vector<TfrxExpressionWork> work;
  for (int rows : {5, 60}) {
    SCOPED_TRACE(rows);
    TKindsReport f(rows);
    const TfrxExpressionWork before = ExpressionWork();
    auto texts = f.Run();
    work.push_back(ExpressionWork() - before);
    for (const auto& kind : TKindsReport::Kinds()) {
      SCOPED_TRACE(kind.Name);
      std::vector<String> want;
      for (int n = 1; n <= rows; ++n) want.push_back(kind.Want(n));
      EXPECT_EQ(texts[kind.Name], want);
    }
    std::vector<String> groups;
    for (int g = 0; g <= rows / 10; ++g) groups.push_back("Group " + IntToStr(g));
    EXPECT_EQ(texts["Group"], groups);
    EXPECT_EQ(texts["Total"], std::vector<String>{"Total " + IntToStr(rows * (rows + 1) / 2)});
  }
  EXPECT_EQ(work[0].Splits, work[1].Splits);
  EXPECT_EQ(work[0].Scans, work[1].Scans);
  EXPECT_EQ(work[0].TextLookups, work[1].TextLookups);
  EXPECT_EQ(work[0].Compiles, work[1].Compiles);
  // The text objects are scanned when the script compiles, not while the rows print.
  EXPECT_EQ(work[1].Scans, static_cast<long>(TKindsReport::Kinds().size()) + 2 + 2);
}

// A data set renamed between two runs: the next run binds its texts again, so a text that
// names it by its new name shows its fields and one that still names the old one fails as an
// unknown name would.
TEST(ReportEngineExpressions, ADataSetRenamedBetweenRunsIsBoundByItsNewName) {
  TKindsReport f(3);
  EXPECT_EQ(f.Run()["Field"], (std::vector<String>{"1", "2", "3"}));
  f.Rows.SetUserName("Lines");
  auto* field = static_cast<TfrxMemoView*>(f.Report.FindObject("Field"));
  field->SetText("[Lines.\"N\"]");
  for (const char* name : {"ScriptFunction", "Iif", "Mixed", "Group", "Total"})
    static_cast<TfrxMemoView*>(f.Report.FindObject(name))->SetText("-");
  f.Report.Variables()->SetVariables("Rate", "<Lines.\"N\"> + 100");
  static_cast<TfrxGroupHeader*>(f.Report.FindObject("GroupHeader1"))->SetCondition("<Lines.\"N\"> div 10");
  auto texts = f.Run();
  EXPECT_EQ(texts["Field"], (std::vector<String>{"1", "2", "3"}));
  EXPECT_EQ(texts["ReportVariable"], (std::vector<String>{"101", "102", "103"}));

  field->SetText("[Rows.\"N\"]");
  EXPECT_FALSE(f.Report.Prepare());
  EXPECT_NE(f.Errors().find("Field: "), String::npos) << f.Errors();
  EXPECT_NE(f.Errors().find("'Rows.\"N\"'"), String::npos) << f.Errors();
}

// ---------------------------------------------------------------- .fp3 of a run


// A packer that turns every byte around, so a packed file is no XML.
class TFlipCompressor : public TfrxCustomCompressor {
public:
  static inline bool FailUnpack = false;
  void Compress(TStream* Source, TStream* Dest) override { Copy(Source, Dest); }
  void Decompress(TStream* Source, TStream* Dest) override {
    if (FailUnpack) throw Exception("bad packing");
    Copy(Source, Dest);
  }

private:
  static void Copy(TStream* Source, TStream* Dest) {
    std::string bytes(static_cast<std::size_t>(Source->Size() - Source->Position()), '\0');
    Source->Read(bytes.data(), static_cast<int>(bytes.size()));
    for (char& c : bytes) c = static_cast<char>(~c);
    Dest->Write(bytes.data(), static_cast<int>(bytes.size()));
  }
};

TEST(ReportEngineFp3, APreparedRunSavesLoadsAndSavesToTheSameBytes) {
  ReportFixture f(200);
  f.BuildList();
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 5);
  TMemoryStream a;
  f.Store().SaveToStream(&a);
  String text = StreamText(a);
  EXPECT_NE(text.find("<page0 ld=\"0\">"), String::npos);
  EXPECT_NE(text.find("name=\"Page0.RowMemo\""), String::npos);

  TfrxReport other(nullptr);
  TfrxPreviewPages loaded(&other);
  a.SetPosition(0);
  loaded.LoadFromStream(&a);
  ASSERT_EQ(loaded.Count(), 5);
  TMemoryStream b;
  loaded.SaveToStream(&b);
  EXPECT_EQ(StreamText(b), text);
  auto* memo = dynamic_cast<TfrxMemoView*>(loaded.GetPage(4)->Objects(1)->Objects(0));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text(), IntToStr(4 * 48 + 1));
}

// A save cut short (a full disk) leaves the earlier file as it was and nothing beside it, for
// the report itself and for its prepared pages.
TEST(ReportEngineFp3, ASaveThatCannotBeWrittenWholeKeepsTheEarlierFile) {
  ReportFixture small(5);
  small.BuildList();
  ASSERT_TRUE(small.Report.Prepare()) << small.Errors();
  ReportFixture big(3000);
  big.BuildList();
  for (int i = 0; i < 400; ++i) big.AddMemo(big.Header, "Filler" + IntToStr(i), String(200, 'x'));
  ASSERT_TRUE(big.Report.Prepare()) << big.Errors();
  struct Case {
    const char* file;
    std::function<void(ReportFixture&, const String&)> save;
  };
  const Case cases[] = {
      {"a.fr3", [](ReportFixture& f, const String& n) { f.Report.SaveToFile(n); }},
      {"a.fp3", [](ReportFixture& f, const String& n) { f.Store().SaveToFile(n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder dir;
    c.save(small, dir / c.file);
    const String before = dir.Read(c.file);
    ASSERT_GT(before.size(), 0u);
    ASSERT_LT(before.size(), 60000u);
    {
      FileSizeLimit full(64 * 1024);
      EXPECT_THROW(c.save(big, dir / c.file), Exception);
    }
    EXPECT_EQ(dir.Read(c.file), before);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, 1);
    // Without the limit the same save lands whole.
    c.save(big, dir / c.file);
    EXPECT_GT(dir.Read(c.file).size(), 64u * 1024u);
  }
}

TEST(ReportEngineFp3, ARegisteredCompressorPacksAndUnpacksAndAFailureLeavesNothing) {
  RegisterPreparedCompressor([]() -> std::unique_ptr<TfrxCustomCompressor> { return std::make_unique<TFlipCompressor>(); });
  struct Unregister {
    ~Unregister() {
      RegisterPreparedCompressor(nullptr);
      TFlipCompressor::FailUnpack = false;
    }
  } unregister;
  ReportFixture f(100);
  f.BuildList();
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  TMemoryStream plain, packed;
  f.Store().SaveToStream(&plain);  // not Compressed: plain XML even with a compressor
  EXPECT_EQ(StreamText(plain).substr(0, 5), "<?xml");
  f.Report.ReportOptions()->SetCompressed(true);
  f.Store().SaveToStream(&packed);
  ASSERT_EQ(packed.Size(), plain.Size());
  EXPECT_NE(StreamText(packed), StreamText(plain));

  TfrxReport other(nullptr);
  other.EngineOptions()->SetNewSilentMode(simSilent);
  TfrxPreviewPages loaded(&other);
  packed.SetPosition(0);
  loaded.LoadFromStream(&packed);
  EXPECT_EQ(loaded.Count(), 3);
  TMemoryStream again;
  loaded.SaveToStream(&again);  // the other report is not Compressed
  EXPECT_EQ(StreamText(again), StreamText(plain));

  TFlipCompressor::FailUnpack = true;
  packed.SetPosition(0);
  loaded.LoadFromStream(&packed);
  EXPECT_EQ(loaded.Count(), 0);
  EXPECT_EQ(loaded.SourcePageCount(), 0);
  EXPECT_NE(other.Errors()->Text().find("解压数据错误"), String::npos);
}


TEST(ReportEngineRun, PageObjectsPrintOnceAndManualBuildReplacesTheBandLoop) {
  ReportFixture f(60);
  f.BuildList();
  auto* stamp = f.AddMemo(f.Page, "Stamp", "Page [Page#]", 500, 20, 300, 100);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  // The object on the page is output with the first page of the page's run only.
  auto stampOn = [&](int PageIndex) {
    TfrxReportPage* page = f.Store().GetPage(PageIndex);
    TfrxComponent* found = page->FindObject("Stamp");
    return found ? dynamic_cast<TfrxMemoView*>(found) : nullptr;
  };
  ASSERT_NE(stampOn(0), nullptr);
  EXPECT_EQ(stampOn(0)->Text(), "Page 1");
  EXPECT_EQ(stampOn(0)->AbsTop(), 500);
  EXPECT_EQ(stampOn(1), nullptr);
  EXPECT_EQ(stamp->Parent(), f.Page);
  EXPECT_EQ(stamp->Text(), "Page [Page#]");

  int built = 0;
  f.Report.OnManualBuild = TfrxManualBuildEvent::Lambda([&](TfrxPage* Page) {
    ++built;
    EXPECT_EQ(Page, f.Page);
    f.Engine().ShowBand(f.Master);
    f.Engine().ShowBand(f.Master);
  });
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  EXPECT_EQ(built, 1);
  ASSERT_EQ(f.Store().Count(), 1);
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 2);
}

}  // namespace
