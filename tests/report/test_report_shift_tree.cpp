// The shift tree of a band: which objects each object pushes down when it grows. The engine's
// lists are checked against the rule worked out the plain way, pair by pair with every object
// in between, over a table of layouts and a few hundred random bands.
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/engine/frxEngine.h"
#include "report/engine/frxEngine_p.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/engine/frxShiftTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

using TShiftLists = std::map<TfrxComponent*, std::vector<TfrxReportComponent*>>;

// The rule as it reads, pair by pair with every box in between, in cubic time.
std::vector<std::vector<int>> PlainShiftRule(const std::vector<TfrxShiftBox>& Boxes) {
  auto overlaps = [](const TfrxShiftBox& A, const TfrxShiftBox& B) {
    return !(A.Left >= B.Left + B.Width - 0.0001) && !(B.Left >= A.Left + A.Width - 0.0001);
  };
  std::vector<std::vector<int>> lists(Boxes.size());
  for (std::size_t a = 0; a < Boxes.size(); ++a) {
    const TfrxShiftBox& A = Boxes[a];
    Extended bottom = A.Top + A.Height - 0.0001;
    for (std::size_t b = a + 1; b < Boxes.size(); ++b) {
      const TfrxShiftBox& B = Boxes[b];
      if (B.Top < bottom || !overlaps(A, B)) continue;
      bool between = false;
      for (std::size_t c = a + 1; c < b && !between; ++c) {
        const TfrxShiftBox& C = Boxes[c];
        between = C.Top > bottom && B.Top + 0.0001 > C.Top + C.Height && overlaps(C, B);
      }
      if (!between) lists[a].push_back(static_cast<int>(b));
    }
  }
  return lists;
}

// The band's objects in order of Top to two decimals after a stand-in above all as wide as the
// band, and the rule over them: the band's list under the key nullptr.
TShiftLists PlainShiftLists(TfrxBand* Band) {
  std::vector<TfrxReportComponent*> objects{nullptr};
  for (int i = 0; i < Band->ObjectCount(); ++i)
    if (auto* o = dynamic_cast<TfrxReportComponent*>(Band->Objects(i))) objects.push_back(o);
  std::stable_sort(objects.begin() + 1, objects.end(), [](TfrxReportComponent* A, TfrxReportComponent* B) {
    return std::llround(A->Top() * 100) < std::llround(B->Top() * 100);
  });
  std::vector<TfrxShiftBox> boxes{{0, -2, Band->Width(), 1}};
  for (std::size_t i = 1; i < objects.size(); ++i)
    boxes.push_back({objects[i]->Left(), objects[i]->Top(), objects[i]->Width(), objects[i]->Height()});
  std::vector<std::vector<int>> rule = PlainShiftRule(boxes);
  TShiftLists lists;
  for (std::size_t a = 0; a < objects.size(); ++a)
    for (int b : rule[a]) lists[objects[a]].push_back(objects[b]);
  for (TfrxReportComponent* o : objects) lists[o];  // an empty list is a list too
  return lists;
}

struct TShiftBand {
  TShiftBand() {
    Page = new TfrxReportPage(&Report);
    Band = new TfrxMasterData(Page);
    Band->SetBounds(0, 0, 400, 100);
  }
  TfrxMemoView* Add(Extended L, Extended T, Extended W, Extended H, TfrxBand* In = nullptr) {
    auto* memo = new TfrxMemoView(In ? In : Band);
    memo->SetBounds(L, T, W, H);
    Objects.push_back(memo);
    return memo;
  }
  TfrxEngine& Engine() { return *static_cast<TfrxEngine*>(Report.Engine()); }
  // The engine's lists, the band's under nullptr; objects' lists are asked for in reverse to
  // show that the order of asking does not matter.
  TShiftLists EngineLists(TfrxBand* Of) {
    TShiftLists lists;
    TfrxEngineSeam::BuildShiftTree(Engine(), Of);
    lists[nullptr] = Of->ShiftList();
    for (int i = Of->ObjectCount(); i-- > 0;)
      if (auto* o = dynamic_cast<TfrxReportComponent*>(Of->Objects(i)))
        lists[o] = TfrxEngineSeam::ShiftChildren(Engine(), o);
    return lists;
  }

  TfrxReport Report{nullptr};
  TfrxReportPage* Page = nullptr;
  TfrxMasterData* Band = nullptr;
  std::vector<TfrxMemoView*> Objects;
};

// Where the lists differ, by the objects' places in the band.
std::string ShiftDiff(TfrxBand* Band, const TShiftLists& Got, const TShiftLists& Want) {
  auto name = [Band](TfrxComponent* C) {
    if (!C) return std::string("band");
    for (int i = 0; i < Band->ObjectCount(); ++i)
      if (Band->Objects(i) == C) return "#" + std::to_string(i);
    return std::string("?");
  };
  std::string out;
  for (const auto& [owner, want] : Want) {
    auto it = Got.find(owner);
    std::vector<TfrxReportComponent*> got = it == Got.end() ? std::vector<TfrxReportComponent*>() : it->second;
    if (got == want) continue;
    out += name(owner) + ": got";
    for (auto* c : got) out += " " + name(c);
    out += ", want";
    for (auto* c : want) out += " " + name(c);
    out += "\n";
  }
  return out;
}

struct TShiftLayout {
  const char* Name;
  Extended BandWidth;
  std::vector<TfrxShiftBox> Boxes;  // in the band's object order
};

constexpr Extended kShiftNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kShiftInf = std::numeric_limits<Extended>::infinity();

const std::vector<TShiftLayout> kShiftLayouts = {
    {"stacked", 400, {{0, 0, 100, 20}, {0, 20, 100, 20}, {0, 40, 100, 20}, {0, 80, 100, 10}}},
    {"stacked out of order", 400, {{0, 40, 100, 20}, {0, 0, 100, 20}, {0, 80, 100, 10}, {0, 20, 100, 20}}},
    {"side by side", 400, {{0, 0, 100, 20}, {100, 0, 100, 20}, {200, 0, 100, 20}, {0, 30, 300, 20}}},
    {"overlapping", 400, {{0, 0, 100, 30}, {50, 10, 100, 30}, {20, 20, 100, 30}, {0, 45, 200, 10}, {90, 60, 20, 5}}},
    {"touching edges",
     400,
     {{0, 0, 100, 20},
      {0, 19.99995, 50, 10},     // starts within 0.0001 of the bottom above: below it
      {50, 19.9998, 50, 10},     // starts 0.0002 above that bottom: not below it
      {99.99995, 40, 50, 10},    // starts within 0.0001 of the right edge: no overlap
      {-49.9998, 40, 50, 10},    // ends 0.0002 past the left edge: overlaps
      {-49.99995, 60, 50, 10}}}, // ends within 0.0001 of the left edge: no overlap
    {"touching between",
     400,
     {{0, 0, 100, 10},
      {0, 10.00005, 100, 10},   // starts past the first's bottom less the tolerance
      {0, 20.00015, 100, 10},   // the second ends more than 0.0001 above it: between
      {0, 30.00005, 100, 10}}}, // the third ends less than 0.0001 above it: not between
    {"objects between",
     400,
     {{0, 0, 300, 20}, {0, 30, 50, 10}, {250, 30, 50, 10}, {40, 50, 220, 10}, {100, 70, 100, 10}, {0, 70, 30, 10}}},
    {"equal tops",
     400,
     {{0, 10, 100, 20}, {50, 10, 100, 40}, {100, 10, 100, 0}, {0, 30, 200, 10}, {0, 50, 200, 10}, {0, 50, 50, 5}}},
    {"tops that share a key, in reverse",
     400,
     {{0, 10.004, 100, 10}, {0, 10.002, 100, 10}, {0, 10, 100, 0.001}, {0, 20.003, 100, 5}, {0, 20.001, 100, 5}}},
    {"zero height",
     400,
     {{0, 0, 200, 0}, {0, 0, 200, 0}, {0, 0.00005, 200, 0}, {0, 10, 200, 0}, {50, 10, 50, 10}, {0, 20, 200, 0}}},
    {"zero and tiny width",
     400,
     {{50, 0, 0, 40}, {0, 0, 100, 10}, {0, 20, 100, 10}, {50, 20, 0.00005, 40}, {0, 50, 100, 10}, {100, 60, 0, 10}}},
    {"wide across columns",
     400,
     {{0, 0, 100, 20},
      {100, 0, 100, 20},
      {200, 0, 100, 20},
      {50, 25, 200, 10},
      {0, 40, 100, 20},
      {100, 40, 100, 20},
      {200, 40, 100, 20},
      {0, 70, 300, 10}}},
    {"outside the band",
     100,
     {{0, -5, 100, 2}, {-50, -1.5, 40, 10}, {150, 0, 50, 10}, {50, 0, 100, 10}, {90, 20, 100, 10}, {0, 1e9, 1, 1}}},
    {"negative sizes", 400, {{0, 0, 100, -10}, {0, -10, 100, 10}, {100, 20, -50, 10}, {0, 30, 100, 10}}},
    {"not a number and infinite",
     400,
     {{0, 0, 100, 10},
      {kShiftNaN, 10, 50, 10},
      {0, kShiftNaN, 50, 10},
      {0, 20, kShiftInf, 10},
      {-kShiftInf, 30, kShiftInf, 10},
      {0, 40, 100, kShiftInf},
      {0, 50, 100, 10}}},
    {"zero-width band", 0, {{0, 0, 100, 10}, {0, 10, 0, 10}, {-10, 20, 20, 10}}},
};

TEST(ReportShiftTree, TheListsAreTheRuleWorkedOutPairByPairForEveryLayout) {
  for (const TShiftLayout& layout : kShiftLayouts) {
    TShiftBand f;
    f.Band->SetWidth(layout.BandWidth);
    for (const TfrxShiftBox& b : layout.Boxes) f.Add(b.Left, b.Top, b.Width, b.Height);
    TShiftLists want = PlainShiftLists(f.Band);
    EXPECT_EQ(ShiftDiff(f.Band, f.EngineLists(f.Band), want), "") << layout.Name;
  }
  // A pile of equal objects a pixel apart: each one lists the eighteen rows of objects below it.
  {
    TShiftBand f;
    for (int i = 1; i <= 400; ++i) f.Add(0, 300 + i % 50, 100, 18);
    TShiftLists want = PlainShiftLists(f.Band);
    EXPECT_EQ(want[f.Objects[0]].size(), 18u * 8);
    EXPECT_EQ(ShiftDiff(f.Band, f.EngineLists(f.Band), want), "") << "pile";
  }
  // The rule gives something to compare: a plain stack is a chain.
  TShiftBand f;
  auto* a = f.Add(0, 0, 100, 20);
  auto* b = f.Add(0, 20, 100, 20);
  auto* c = f.Add(0, 40, 100, 20);
  TShiftLists got = f.EngineLists(f.Band);
  EXPECT_EQ(got[nullptr], std::vector<TfrxReportComponent*>{a});
  EXPECT_EQ(got[a], std::vector<TfrxReportComponent*>{b});
  EXPECT_EQ(got[b], std::vector<TfrxReportComponent*>{c});
  EXPECT_TRUE(got[c].empty());
}

TEST(ReportShiftTree, RandomBandsGiveTheListsOfTheRule) {
  // Places on a coarse grid, nudged now and then by less or more than the tolerance, so that
  // edges touch, tops share a key and objects lie between others.
  const Extended nudges[] = {0, 0, 0, 0, 0.00005, -0.00005, 0.0001, -0.0001, 0.0002, -0.0002, 0.003, -0.003};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
    auto nudge = [&] { return nudges[pick(std::size(nudges))]; };
    TShiftBand f;
    f.Band->SetWidth(pick(4) == 0 ? 50 : 200);
    int count = pick(30);
    for (int i = 0; i < count; ++i) {
      Extended left = 10 * pick(20) - 20 + nudge(), top = 5 * pick(16) + nudge();
      Extended width = pick(8) == 0 ? nudge() : 10 * (1 + pick(pick(3) == 0 ? 20 : 5)) + nudge();
      Extended height = pick(6) == 0 ? 0 : 5 * (1 + pick(4)) + nudge();
      f.Add(left, top, width, height);
    }
    TShiftLists want = PlainShiftLists(f.Band);
    ASSERT_EQ(ShiftDiff(f.Band, f.EngineLists(f.Band), want), "") << "seed " << seed;
  }
}

TEST(ReportShiftTree, AnObjectsListIsTheBandAsTheTreeWasBuiltEvenWhenAskedLater) {
  // Asked for after the objects moved and grew (as a stretching band does before it shifts),
  // the lists are those of the band when its tree was built.
  TShiftBand f;
  auto* grower = f.Add(0, 0, 300, 20);
  auto* left = f.Add(0, 25, 100, 10);
  auto* right = f.Add(200, 25, 100, 10);
  auto* below = f.Add(0, 50, 300, 10);
  TShiftLists want = PlainShiftLists(f.Band);
  TfrxEngineSeam::BuildShiftTree(f.Engine(), f.Band);
  grower->SetHeight(40);
  right->SetLeft(0);
  below->SetTop(0);
  EXPECT_EQ(TfrxEngineSeam::ShiftChildren(f.Engine(), grower), (std::vector<TfrxReportComponent*>{left, right}));
  EXPECT_EQ(TfrxEngineSeam::ShiftChildren(f.Engine(), right), want[right]);
  EXPECT_EQ(TfrxEngineSeam::ShiftChildren(f.Engine(), below), want[below]);
  EXPECT_EQ(f.Band->ShiftList(), want[nullptr]);

  // Built once: a second build of the band keeps its lists.
  TfrxEngineSeam::BuildShiftTree(f.Engine(), f.Band);
  EXPECT_EQ(TfrxEngineSeam::ShiftChildren(f.Engine(), left), want[left]);

  // An object that another band takes into its tree gets that band's list, as the last tree
  // built decides; the first band's objects still list it.
  TShiftBand g;
  auto* top = g.Add(0, 0, 200, 20);
  auto* moved = g.Add(0, 30, 100, 20);
  auto* under = g.Add(0, 60, 100, 20);
  TShiftLists first = PlainShiftLists(g.Band);
  TfrxEngineSeam::BuildShiftTree(g.Engine(), g.Band);
  auto* other = new TfrxMasterData(g.Page);
  other->SetBounds(0, 200, 400, 100);
  moved->SetParent(other);
  moved->SetTop(0);
  auto* otherBelow = g.Add(0, 20, 100, 10, other);
  TShiftLists second = PlainShiftLists(other);
  TfrxEngineSeam::BuildShiftTree(g.Engine(), other);
  EXPECT_EQ(TfrxEngineSeam::ShiftChildren(g.Engine(), top), first[top]);
  EXPECT_EQ(first[top], std::vector<TfrxReportComponent*>{moved});
  EXPECT_EQ(TfrxEngineSeam::ShiftChildren(g.Engine(), moved), second[moved]);
  EXPECT_EQ(second[moved], std::vector<TfrxReportComponent*>{otherBelow});
  EXPECT_EQ(TfrxEngineSeam::ShiftChildren(g.Engine(), under), first[under]);
}

TEST(ReportShiftTree, TheTreeTakesBoxesInAnyOrder) {
  // The engine hands boxes over by Top; the tree keeps to the rule in any order, with boxes that
  // start nowhere or reach to infinity among the others.
  const Extended odd[] = {kShiftNaN, kShiftInf, -kShiftInf, 0};
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
    auto value = [&](int Grid, int Steps) { return pick(15) == 0 ? odd[pick(4)] : Extended(Grid * pick(Steps)); };
    std::vector<TfrxShiftBox> boxes(static_cast<std::size_t>(pick(25)));
    for (TfrxShiftBox& b : boxes) b = {value(10, 10), value(5, 12), value(10, 6), value(5, 4)};
    TfrxShiftTree tree(boxes);
    std::vector<std::vector<int>> want = PlainShiftRule(boxes);
    for (int a = 0; a < tree.Count(); ++a) ASSERT_EQ(tree.Children(a), want[a]) << "seed " << seed << ", box " << a;
  }
}

}  // namespace
