// The prepared-pages store: pages as differences against source copies, the .fp3 round trip,
// a damaged file, the page cache, the outline, the anchors and the dictionary.
#include "ReportTestUtil.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/serialize/frxXML.h"
#include "script/fs_iscript.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <map>

#include <cstdint>
#include <string>

namespace {


class PreviewPagesTest : public ::testing::Test {
protected:
  PreviewPagesTest() : Store(&Report) {
    Page = new TfrxReportPage(&Report);
    Page->SetName("Page1");
    Band = new TfrxMasterData(&Report);
    Band->SetParent(Page);
    Band->SetName("MasterData1");
    Band->SetHeight(20);
    Memo = new TfrxMemoView(&Report);
    Memo->SetParent(Band);
    Memo->SetName("Memo1");
    Memo->SetText("[Row]");
    Memo->SetBounds(0, 0, 100, 20);
    Hidden = new TfrxMemoView(&Report);
    Hidden->SetParent(Band);
    Hidden->SetName("Memo2");
    Hidden->SetVisible(false);
  }

  // Pages of the master band at 20 px steps, the memo printed with its row number.
  void Prepare(int Pages, int RowsPerPage) {
    Store.AddSourcePage(Page);
    Store.BeginPass();
    for (int p = 0; p < Pages; ++p) {
      Store.AddPage(Page);
      for (int r = 0; r < RowsPerPage; ++r) {
        Band->SetTop(r * 20);
        Memo->SetText(IntToStr(p * RowsPerPage + r + 1));
        Store.AddObject(Band);
      }
    }
    Memo->SetText("[Row]");
    Band->SetTop(0);
  }

  TfrxReport Report{nullptr};
  TfrxPreviewPages Store;
  TfrxReportPage* Page;
  TfrxMasterData* Band;
  TfrxMemoView* Memo;
  TfrxMemoView* Hidden;
};

TEST_F(PreviewPagesTest, PagesAreStoredAsDifferencesAndSaveLoadSaveGivesTheSameBytes) {
  Prepare(3, 2);
  ASSERT_EQ(Store.Count(), 3);
  TfrxXMLItem* first = Store.PageItem(0);
  EXPECT_EQ(first->Name(), "page0");
  EXPECT_FALSE(Store.PageItem(1)->Unloadable());
  EXPECT_TRUE(Store.PageItem(2)->Unloadable());
  // The band at its design top writes only its top; the hidden memo leaves nothing.
  ASSERT_EQ(first->ChildCount(), 2);
  EXPECT_EQ(first->ChildAt(0)->Name(), "b1");
  EXPECT_EQ(first->ChildAt(0)->Text(), "t=\"0\"");
  ASSERT_EQ(first->ChildAt(0)->ChildCount(), 1);
  EXPECT_NE(first->ChildAt(0)->ChildAt(0)->Text().find("\"1\""), String::npos);

  TMemoryStream a;
  Store.SaveToStream(&a);
  String text = StreamText(a);
  // Every page is named by its source page; the third on carries the unload marker.
  std::size_t third = text.find("<page0 ld=\"0\">");
  ASSERT_NE(third, String::npos);
  EXPECT_EQ(text.find("<page0 ld="), third);
  EXPECT_LT(text.find("<page0>"), third);
  EXPECT_LT(text.find("<page0>", text.find("<page0>") + 1), third);
  EXPECT_NE(text.find("<m1 name=\"Page0.Memo1\"/>"), String::npos);
  EXPECT_NE(text.find("<sourcepages><TfrxReportPage "), String::npos);
  EXPECT_EQ(text.find("Name=\"Page1\""), String::npos);  // the first source page is unnamed
  EXPECT_NE(text.find("DotMatrixReport=\"0\""), String::npos);

  TfrxReport other(nullptr);
  TfrxPreviewPages loaded(&other);
  a.SetPosition(0);
  loaded.LoadFromStream(&a);
  ASSERT_EQ(loaded.Count(), 3);
  TMemoryStream b;
  loaded.SaveToStream(&b);
  EXPECT_EQ(StreamText(b), text);

  // Rebuilt from the loaded file: the memo of page 3's second row carries row 6.
  TfrxReportPage* built = loaded.GetPage(2);
  ASSERT_NE(built, nullptr);
  auto* memo = dynamic_cast<TfrxMemoView*>(built->FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(built->FindObject("Memo2"), nullptr);
  auto* band = built->Objects(1);
  EXPECT_EQ(band->Top(), 20);
  EXPECT_EQ(dynamic_cast<TfrxMemoView*>(band->Objects(0))->Text(), "6");
}

TEST_F(PreviewPagesTest, ADamagedFileRaisesAndLeavesTheStoreEmpty) {
  Prepare(2, 1);
  TMemoryStream good;
  Store.SaveToStream(&good);
  String text = StreamText(good);
  struct Case {
    const char* what;
    String bytes;
  };
  String noDictionaryTarget = text;
  noDictionaryTarget.replace(noDictionaryTarget.find("Page0.Memo1"), 11, "Page7.Memo1");
  String badPage = text;
  badPage.replace(badPage.find("<page0>"), 7, "<page9>");
  const Case cases[] = {
      {"not XML", "garbage"},
      {"cut short", text.substr(0, text.size() / 2)},
      {"dictionary names a missing source page", noDictionaryTarget},
      {"page names a missing source page", badPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrxPreviewPages target(&Report);
    TMemoryStream s;
    s.Write(c.bytes.data(), c.bytes.size());
    s.SetPosition(0);
    EXPECT_THROW(target.LoadFromStream(&s), Exception);
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(target.SourcePageCount(), 0);
    EXPECT_EQ(target.Dictionary().Count(), 0);
    EXPECT_EQ(target.CurPage(), -1);
  }
}

TEST_F(PreviewPagesTest, GetPageCachesFiftyPagesMostRecentFirst) {
  Prepare(52, 1);
  TfrxReportPage* p0 = Store.GetPage(0);
  EXPECT_EQ(Store.GetPage(0), p0);
  for (int i = 1; i <= 50; ++i) Store.GetPage(i);  // page 0 is now the least recently used
  TfrxReportPage* again = Store.GetPage(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(dynamic_cast<TfrxMemoView*>(again->FindObject("Memo1"))->Text(), "1");
  EXPECT_EQ(Store.GetPage(50), Store.GetPage(50));
}

// A built page stays until its page changes; each source copy's text is read once for all the
// pages built from it, and a store loaded anew reads the new file's copies, not the old ones.
TEST_F(PreviewPagesTest, BuiltPagesFollowEditsAndALoadedFileShowsItsOwnSourceCopies) {
  auto memoOf = [](TfrxReportPage* P, int Band) {
    return dynamic_cast<TfrxMemoView*>(P->Objects(Band)->Objects(0));
  };
  Memo->SetParentFont(false);
  Memo->Font()->SetName("Courier New");
  Prepare(2, 3);
  TfrxReportPage* built = Store.GetPage(0);
  ASSERT_EQ(built->ObjectCount(), 3);
  EXPECT_EQ(memoOf(built, 2)->Text(), "3");
  EXPECT_EQ(memoOf(built, 2)->Font()->Name(), "Courier New");
  EXPECT_EQ(memoOf(Store.GetPage(1), 0)->Font()->Name(), "Courier New");
  const std::uint64_t revision = Store.PageRevision(0);

  // The engine writes to the page again: the next build shows the added row.
  Store.SetCurPage(0);
  Band->SetTop(60);
  Memo->SetText("added");
  Store.AddObject(Band);
  EXPECT_NE(Store.PageRevision(0), revision);
  built = Store.GetPage(0);
  ASSERT_EQ(built->ObjectCount(), 4);
  EXPECT_EQ(memoOf(built, 3)->Text(), "added");
  EXPECT_EQ(built->Objects(3)->Top(), 60);
  EXPECT_EQ(memoOf(Store.GetPage(1), 2)->Text(), "6");  // the other page is untouched

  // An edited page is stored whole and shown as edited.
  memoOf(built, 0)->SetText("edited");
  Store.ModifyPage(0, built);
  EXPECT_EQ(memoOf(Store.GetPage(0), 0)->Text(), "edited");

  TMemoryStream courier;
  Store.SaveToStream(&courier);
  // Another run with another font on the copies, saved as a second file.
  Memo->Font()->SetName("Times New Roman");
  Memo->SetText("[Row]");
  Band->SetTop(0);
  Store.Clear();
  Prepare(1, 2);
  EXPECT_EQ(memoOf(Store.GetPage(0), 1)->Font()->Name(), "Times New Roman");
  TMemoryStream times;
  Store.SaveToStream(&times);

  TfrxReport other(nullptr);
  TfrxPreviewPages loaded(&other);
  courier.SetPosition(0);
  loaded.LoadFromStream(&courier);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(memoOf(loaded.GetPage(0), 0)->Text(), "edited");
  EXPECT_EQ(memoOf(loaded.GetPage(1), 1)->Text(), "5");
  EXPECT_EQ(memoOf(loaded.GetPage(1), 1)->Font()->Name(), "Courier New");
  times.SetPosition(0);
  loaded.LoadFromStream(&times);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(memoOf(loaded.GetPage(0), 1)->Text(), "2");
  EXPECT_EQ(memoOf(loaded.GetPage(0), 1)->Font()->Name(), "Times New Roman");
}

TEST_F(PreviewPagesTest, CutAndPasteKeepsDistancesAndAnEmptyStoreHasNoPage) {
  EXPECT_EQ(Store.GetPage(0), nullptr);
  Prepare(2, 3);
  Store.SetCurPage(0);
  Store.CutObjects(1);
  EXPECT_EQ(Store.CurPosition(), 1);
  Store.SetCurPage(1);
  Store.PasteObjects(0, 500);
  TfrxXMLItem* page = Store.PageItem(1);
  ASSERT_EQ(page->ChildCount(), 5);
  EXPECT_EQ(page->ChildAt(3)->AttrValue("t"), "500");
  EXPECT_EQ(page->ChildAt(4)->AttrValue("t"), "520");
  EXPECT_EQ(Store.Document()->Root()->IndexOfChildName("cutted"), -1);
}

TEST_F(PreviewPagesTest, FileCacheSwapsOldPagesOutAndReadsThemBack) {
  Report.EngineOptions()->SetUseFileCache(true);
  Report.EngineOptions()->SetMaxMemSize(1);
  Memo->SetText(String(2000, 'x'));
  Store.AddSourcePage(Page);
  for (int p = 0; p < 300; ++p) {
    Store.AddPage(Page);
    for (int r = 0; r < 10; ++r) {
      Memo->SetText(IntToStr(p) + String(2000, 'x'));
      Store.AddObject(Band);
    }
  }
  EXPECT_TRUE(Store.PageItem(0)->Loaded());
  EXPECT_TRUE(Store.PageItem(1)->Loaded());
  EXPECT_TRUE(Store.PageItem(299)->Loaded());
  int swapped = 0;
  for (int i = 2; i < 299; ++i) swapped += Store.PageItem(i)->Loaded() ? 0 : 1;
  EXPECT_GT(swapped, 100);
  // Writing over an early page brings it back first: nothing of it is lost.
  Store.SetCurPage(4);
  EXPECT_EQ(Store.CurPosition(), 10);
  TfrxReportPage* p5 = Store.GetPage(5);
  EXPECT_EQ(p5->ObjectCount(), 10);
  EXPECT_EQ(dynamic_cast<TfrxMemoView*>(p5->FindObject("Memo1"))->Text().substr(0, 2), "5x");
}

TEST_F(PreviewPagesTest, OutlineTreeAndAnchorsLatestFirst) {
  Prepare(6, 1);
  TfrxOutline* outline = Store.OutlineObj();
  outline->LevelRoot();
  outline->LevelUp();  // at the root it stays
  Store.SetCurPage(0);
  outline->AddItem("A <1>", 10);
  outline->AddItem("A.1", 20);
  outline->LevelUp();
  outline->AddItem("A.2", 30);
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 1);
  String text;
  int page = -1, top = -1;
  outline->GetItem(0, text, page, top);
  EXPECT_EQ(text, "A <1>");
  EXPECT_EQ(top, 10);
  outline->LevelDown(0);
  ASSERT_EQ(outline->Count(), 2);  // A.1 and, after LevelUp, A.2 beside it
  outline->GetItem(1, text, page, top);
  EXPECT_EQ(text, "A.2");
  EXPECT_EQ(top, 30);

  Store.SetCurPage(1);
  Store.AddAnchor("Total");
  Store.SetCurPage(4);
  Store.AddAnchor("total");
  EXPECT_EQ(Store.GetAnchorPage("TOTAL"), 5);  // the later one, page index 4, 1-based
  EXPECT_EQ(Store.GetAnchorPage("nowhere"), 1);

  // The store was empty before the pass: a second pass starts without pages or outline,
  // and the first pass's anchors stay so forward references resolve.
  outline->LevelDown(0);
  Store.ClearFirstPass();
  EXPECT_EQ(Store.Count(), 0);
  EXPECT_EQ(outline->Count(), 0);
  EXPECT_EQ(Store.GetAnchorPage("total"), 5);
  outline->AddItem("B", 1);
  outline->LevelRoot();
  EXPECT_EQ(outline->Count(), 1);
}

TEST(PreviewDictionary, UniqueNamesFollowTheFilledRange) {
  TfrxDictionary d;
  struct Case {
    std::vector<const char*> names;
    const char* next;
  };
  const Case cases[] = {
      {{}, "m1"}, {{"m1", "m2", "m3"}, "m4"}, {{"m2"}, "m3"}, {{"M1"}, "m2"}, {{"b1"}, "m1"},
  };
  for (const Case& c : cases) {
    d.Clear();
    for (const char* n : c.names) d.Add(n, String("Page0.") + n, nullptr);
    EXPECT_EQ(d.CreateUniqueName("m"), c.next);
  }
  d.Clear();
  String name;
  d.AddUnique("m", "Page0.Memo1", name, nullptr);
  EXPECT_EQ(name, "m1");
  EXPECT_EQ(d.SourceName("M1"), "Page0.Memo1");
  EXPECT_EQ(d.SourceName("m9"), "");
}

// A prepared report lists its short names in name order, without regard to case, however they
// came in; a name in another case is the same name.
TEST(PreviewDictionary, NamesAreWrittenInNameOrderAndFoundInAnyCase) {
  TfrxDictionary d;
  for (const char* n : {"m9", "B2", "m10", "b10", "a1"}) d.Add(n, String("Page0.") + n, nullptr);
  d.Add("M9", "Page1.Memo9", nullptr);
  EXPECT_EQ(d.Count(), 5);
  EXPECT_EQ(d.SourceName("m9"), "Page1.Memo9");
  EXPECT_EQ(d.SourceName("b2"), "Page0.B2");
  EXPECT_FALSE(d.Contains("m1"));
  TfrxXMLItem root;
  d.Write(&root);
  std::vector<String> written;
  for (int i = 0; i < root.ChildCount(); ++i) written.push_back(root.ChildAt(i)->Name() + " " + root.ChildAt(i)->Text());
  const std::vector<String> expected = {"a1 name=\"Page0.a1\"", "b10 name=\"Page0.b10\"", "B2 name=\"Page0.B2\"",
                                        "m10 name=\"Page0.m10\"", "m9 name=\"Page1.Memo9\""};
  EXPECT_EQ(written, expected);
}

// The names a dictionary hands out are those of the rule itself (halve from 10,000 while the
// name is free, then the first free number upward), whatever came before: names of several
// prefixes in any case, explicit names in and beyond the halving points, gaps, and Clear.
TEST(PreviewDictionary, UniqueNamesAreThoseOfTheHalvingRuleOverALongRun) {
  // The names taken, as the dictionary compares them (without regard to case): the numbers
  // taken after each run of letters. The rule asks "is <prefix><n> taken" thousands of times a
  // name; looking up a number keeps the test to a second where building and hashing each
  // name's text took a minute. Only names of letters and a number without leading zeros can
  // be <prefix><n>: the others are none the rule asks about.
  std::map<std::string, std::vector<char>> numbers;
  auto lower = [](String s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto take = [&](const String& Name) {
    const String name = lower(Name);
    const std::size_t digits = name.find_first_of("0123456789");
    if (digits == String::npos || digits == 0 || name[digits] == '0' || name.size() - digits > 6 ||
        name.find_first_not_of("0123456789", digits) != String::npos ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != digits)
      return;
    std::vector<char>& taken = numbers[name.substr(0, digits)];
    const std::size_t n = std::stoul(name.substr(digits));
    if (taken.size() <= n) taken.resize(n + 1);
    taken[n] = 1;
  };
  // Prefix: letters only, so <prefix><n> is a numbered name.
  auto rule = [&](const String& Prefix) {
    const std::vector<char>& taken = numbers[lower(Prefix)];
    auto has = [&](int N) { return static_cast<std::size_t>(N) < taken.size() && taken[static_cast<std::size_t>(N)] != 0; };
    int n = 10000;
    while (n > 1 && !has(n)) n /= 2;
    while (has(n)) ++n;
    return Prefix + IntToStr(n);
  };
  TfrxDictionary d;
  int checked = 0;
  std::vector<String> differ;
  auto unique = [&](const String& Prefix) {
    const String expected = rule(Prefix);
    String got;
    d.AddUnique(Prefix, "Page0.X", got, nullptr);
    take(got);
    ++checked;
    if (got != expected && differ.size() < 5) differ.push_back(got + " for " + expected);
  };
  auto add = [&](const String& Name) {
    d.Add(Name, "Page0." + Name, nullptr);
    take(Name);
  };
  for (int round = 0; round < 2; ++round) {
    // Past the first halving points, two prefixes taking turns, one of them in both cases.
    for (int i = 0; i < 700; ++i) unique(i % 3 == 2 ? "b" : i % 3 ? "M" : "m");
    add("m2500");  // ahead of the filled range: the next names follow it
    for (int i = 0; i < 50; ++i) unique("m");
    add("B10000");
    add("b10002");
    for (int i = 0; i < 5; ++i) unique("b");
    add("x7");  // no prefix of its own run
    for (int i = 0; i < 3; ++i) unique("x");
    // Filled up to and past 10,000 from below.
    for (int i = 0; i < 10200; ++i) unique("m");
    add("m10300");
    for (int i = 0; i < 120; ++i) unique("m");
    d.Clear();
    numbers.clear();
    unique("m");
  }
  EXPECT_EQ(checked, 2 * (700 + 50 + 5 + 3 + 10200 + 120 + 1));
  EXPECT_TRUE(differ.empty()) << differ.front();
  EXPECT_EQ(d.Count(), 1);
}

}  // namespace

namespace {

TEST(ReportPreviewPages, EveryReportOwnsAStoreWhoseOutlineScriptsReach) {
  TfrxReport report(nullptr);
  auto* store = dynamic_cast<TfrxPreviewPages*>(report.PreviewPages());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Report(), &report);
  EXPECT_EQ(store->Count(), 0);
  auto* page = new TfrxReportPage(&report);
  page->SetName("Page1");
  report.ScriptText()->SetText("begin Outline.AddItem('第一章'); end.");
  ASSERT_TRUE(report.CompileReportScript());
  report.Script()->RunProgram();
  store->OutlineObj()->LevelRoot();
  ASSERT_EQ(store->OutlineObj()->Count(), 1);
  String text;
  int p = 0, top = 0;
  store->OutlineObj()->GetItem(0, text, p, top);
  EXPECT_EQ(text, "第一章");
}

}  // namespace
