// The order of a string list's lines (core/StringLines.h) driven alone against a plain vector of
// the same lines: random operations of every kind the order offers, from fixed seeds, with the
// order's whole check (KELM_CHECK_STRING_LINES, on in this program) after each step and every
// line compared with the model's. The program is built twice (CMakeLists.txt), at the shipped
// sizes and at small ones, where a few hundred lines split, share and empty many chunks and
// groups. The suite's name (KELM_LINES_SUITE) tells the two builds apart.
//
// Heads are what a sorted list keeps beside its lines: here a text's first eight bytes, high
// byte first, so that heads order texts as their bytes do and texts longer than eight bytes tie
// on heads and are told apart by their whole text (the tie rule), as collation heads are.
#include "core/StringLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#ifndef KELM_LINES_SUITE
#error "KELM_LINES_SUITE names the suite of this build of the order"
#endif

namespace {

std::uint64_t HeadOf(const String& Text) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i)
    head = head << 8 | (i < Text.size() ? static_cast<unsigned char>(Text[i]) : 0u);
  return head;
}

// Objects are only carried by the order, never touched: distinct addresses stand for them.
char gObjectPlaces[64];
TObject* ObjectNo(std::size_t N) { return reinterpret_cast<TObject*>(&gObjectPlaces[N % sizeof gObjectPlaces]); }

struct TModelLine {
  String Text;
  TObject* Object;
};

// What the order should hold, and the order itself, with one operation of each kind the order
// offers. A sorted phase (the order has heads) keeps the lines in order of their texts, as a
// sorted list does; an unsorted phase puts lines anywhere.
class TLinesDriver {
public:
  explicit TLinesDriver(unsigned Seed) : FRandom(Seed) {}

  // Steps steps towards Target (inserts outweigh erases below it, erases above it), each
  // followed by the check and a comparison with the model.
  void Run(int Steps, std::size_t Target) {
    for (int step = 0; step < Steps && !::testing::Test::HasFatalFailure(); ++step) Checked(Target, step);
    Compare(Steps);
  }
  // Steps until the count reaches Target from where it is.
  void Reach(std::size_t Target) {
    const bool up = FModel.size() < Target;
    for (int step = 0; (up ? FModel.size() < Target : FModel.size() > Target) && !::testing::Test::HasFatalFailure(); ++step)
      Checked(Target, step);
    Compare(0);
  }

  // Every line and its object gone, the heads kept (a sorted list stays sorted).
  void Clear() {
    FModel.clear();
    FLines.Clear();
    FLines.CheckInvariants();
    Compare(0);
  }

  // Into text order with heads, as a sorted list sorts itself.
  void Sort() { SortBy(true); }

  std::size_t Count() const { return FModel.size(); }

private:
  int Below(std::size_t N) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, N - 1)(FRandom)); }
  bool Chance(int PerThousand) { return Below(1000) < PerThousand; }

  // Texts over three letters, up to twelve long: many share their first eight bytes (a head)
  // and some are equal.
  String NewText() {
    String s(static_cast<std::size_t>(Below(13)), 'a');
    for (char& c : s) c = static_cast<char>('a' + Below(3));
    return s;
  }
  TObject* NewObject() { return ObjectNo(FObjects++); }

  // An insert or an erase (inserts outweigh erases below Target, erases above it, so that the
  // count swings round Target once it is there), or one of
  // the other operations by its weight; each has its form for the sorted phase and the unsorted.
  // One step, the order's check, and the lines compared: every step while the list is short,
  // every few steps in a long one (a comparison reads every line, as the check does).
  void Checked(std::size_t Target, int Number) {
    Step(Target);
    FLines.CheckInvariants();
    if (Number % (1 + static_cast<int>(FModel.size() / 512)) == 0) Compare(Number);
  }

  void Step(std::size_t Target) {
    const bool growing = FModel.size() < Target;
    const int roll = Below(1000), inserts = growing ? 600 : 150, erases = growing ? 120 : 450;
    if (FModel.empty() || roll < inserts) return growing && Below(20) == 0 ? InsertRun() : FSorted ? AddSorted() : InsertAnywhere();
    if (roll < inserts + erases) return !growing && Below(20) == 0 ? EraseRun() : Erase();
    // Per thousand of the other steps. The operations that change the phase or build the order
    // anew (a sort, a shuffle, heads made or dropped) come seldom: the chunks and groups that
    // inserts and erases leave behind must live long enough to split, share and empty.
    struct TOperation {
      int Weight;
      void (TLinesDriver::*Run)();
    };
    static constexpr TOperation kSorted[] = {
        {302, &TLinesDriver::ReplaceSorted}, {300, &TLinesDriver::Find},    {200, &TLinesDriver::Put},
        {100, &TLinesDriver::FindIndex},     {60, &TLinesDriver::ExchangeEqual}, {25, &TLinesDriver::Reserve},
        {3, &TLinesDriver::DropHeads},       {2, &TLinesDriver::Shuffle},
    };
    static constexpr TOperation kUnsorted[] = {
        {250, &TLinesDriver::Move},      {200, &TLinesDriver::Exchange},  {100, &TLinesDriver::ExchangeAdjacent},
        {260, &TLinesDriver::Put},       {150, &TLinesDriver::FindIndex}, {25, &TLinesDriver::Reserve},
        {2, &TLinesDriver::Sort},        {2, &TLinesDriver::FillHeads},   {1, &TLinesDriver::Shuffle},
        {10, &TLinesDriver::Append},
    };
    int pick = Below(1000);
    for (const TOperation& o : FSorted ? std::span<const TOperation>(kSorted) : std::span<const TOperation>(kUnsorted)) {
      if (pick < o.Weight) return (this->*o.Run)();
      pick -= o.Weight;
    }
  }

  // A run of lines put at one place, as a block of lines is inserted (in a sorted list, texts
  // that share their first letters): up to three chunks' worth, so that a chunk's neighbours
  // fill, chunks split, and their group fills and splits.
  void InsertRun() {
    int run = 1 + Below(3 * TStringChunks::kChunkLines);
    const int at = Below(FModel.size() + 1);
    const String prefix = NewText().substr(0, 6);
    for (int i = 0; i < run && !::testing::Test::HasFatalFailure(); ++i) {
      if (FSorted) AddSorted(prefix + NewText());
      else InsertAt(at, prefix + NewText());
      FLines.CheckInvariants();
    }
  }

  // ---- the sorted phase: each line's place found among the heads and texts
  void AddSorted() { AddSorted(NewText()); }
  void AddSorted(String text) {
    const std::uint64_t head = HeadOf(text);
    const TStringLines::TFound found = FLines.LowerBound(head, [&](const TStringLine& l) { return l.Text < text; });
    const auto at = std::lower_bound(FModel.begin(), FModel.end(), text,
                                     [](const TModelLine& l, const String& t) { return l.Text < t; });
    ASSERT_EQ(found.Index, at - FModel.begin()) << "place of " << text;
    TObject* object = NewObject();
    FModel.insert(at, {text, object});
    FLines.Insert(found.Index, TStringLine{std::move(text), object}, head);
  }

  // A line's text changes and it moves to the place of its new text (a sorted list's Put).
  void ReplaceSorted() {
    const int from = Below(FModel.size());
    String text = NewText();
    const std::uint64_t head = HeadOf(text);
    const TStringLines::TFound found = FLines.LowerBound(head, [&](const TStringLine& l) { return l.Text < text; });
    const int to = found.Index > from ? found.Index - 1 : found.Index;
    TModelLine moved = FModel[static_cast<std::size_t>(from)];
    FModel.erase(FModel.begin() + from);
    moved.Text = text;
    const auto at = std::lower_bound(FModel.begin(), FModel.end(), text,
                                     [](const TModelLine& l, const String& t) { return l.Text < t; });
    ASSERT_EQ(to, at - FModel.begin()) << "place of " << text << " for line " << from;
    FModel.insert(at, moved);
    FLines.Relocate(from, to, head);
    FLines[to].Text = std::move(text);
  }

  void Find() {
    const String text = Chance(500) ? FModel[static_cast<std::size_t>(Below(FModel.size()))].Text : NewText();
    const TStringLines::TFound found = FLines.LowerBound(HeadOf(text), [&](const TStringLine& l) { return l.Text < text; });
    const auto at = std::lower_bound(FModel.begin(), FModel.end(), text,
                                     [](const TModelLine& l, const String& t) { return l.Text < t; });
    ASSERT_EQ(found.Index, at - FModel.begin()) << "place of " << text;
    ASSERT_EQ(found.End, at == FModel.end());
    if (!found.End) {
      EXPECT_EQ(found.Head, HeadOf(at->Text));
    }
  }

  // Lines of the same text trade places: the order stays sorted.
  void ExchangeEqual() {
    const std::size_t i = static_cast<std::size_t>(Below(FModel.size()));
    std::size_t j = i;
    while (j + 1 < FModel.size() && FModel[j + 1].Text == FModel[i].Text) ++j;
    if (j == i) return;
    std::swap(FModel[i], FModel[j]);
    FLines.Swap(static_cast<int>(i), static_cast<int>(j));
  }

  void DropHeads() {
    FLines.DropHeads();
    FSorted = false;
  }

  // ---- the unsorted phase
  // Anywhere, and at the end one time in four (a list filled by adding).
  void InsertAnywhere() { InsertAt(Below(4) == 0 ? static_cast<int>(FModel.size()) : Below(FModel.size() + 1), NewText()); }
  void InsertAt(int at, const String& Text) {
    TModelLine line{Text, NewObject()};
    FModel.insert(FModel.begin() + at, line);
    FLines.Insert(at, TStringLine{line.Text, line.Object});
  }

  void Move() {
    const int from = Below(FModel.size()), to = Below(FModel.size());
    const TModelLine moved = FModel[static_cast<std::size_t>(from)];
    FModel.erase(FModel.begin() + from);
    FModel.insert(FModel.begin() + to, moved);
    FLines.Relocate(from, to);
  }

  void Exchange() { Swap(Below(FModel.size()), Below(FModel.size())); }
  void ExchangeAdjacent() {
    if (FModel.size() < 2) return;
    const int i = Below(FModel.size() - 1);
    Swap(i, i + 1);
  }
  void Swap(int I, int J) {
    std::swap(FModel[static_cast<std::size_t>(I)], FModel[static_cast<std::size_t>(J)]);
    FLines.Swap(I, J);
  }

  // Into text order, as a sorted list orders itself (equal texts keep their order), with the
  // heads or without.
  void SortBy(bool WithHeads) {
    std::vector<int> order(FModel.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return FModel[static_cast<std::size_t>(a)].Text < FModel[static_cast<std::size_t>(b)].Text;
    });
    std::vector<TModelLine> sorted;
    std::vector<std::uint64_t> heads;
    for (int k : order) {
      sorted.push_back(FModel[static_cast<std::size_t>(k)]);
      heads.push_back(HeadOf(sorted.back().Text));
    }
    FModel.swap(sorted);
    FLines.Reorder(order, WithHeads ? &heads : nullptr);
    FSorted = WithHeads;
  }

  // A new order without heads.
  void Shuffle() {
    std::vector<int> order(FModel.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), FRandom);
    std::vector<TModelLine> moved;
    for (int k : order) moved.push_back(FModel[static_cast<std::size_t>(k)]);
    FModel.swap(moved);
    FLines.Reorder(order);
    FSorted = false;
  }

  // The lines put in order without heads, then given theirs; a head that cannot be made (one
  // time in four, at a line chosen at random) leaves the lines without any.
  void FillHeads() {
    SortBy(false);
    const int failAt = Chance(250) ? Below(FModel.size()) : -1;
    int made = 0;
    const bool filled = FLines.FillHeads([&](const TStringLine& l, std::uint64_t& head) {
      if (made++ == failAt) return false;
      head = HeadOf(l.Text);
      return true;
    });
    ASSERT_EQ(filled, failAt < 0);
    ASSERT_EQ(FLines.HasHeads(), filled);
    FSorted = filled;
  }

  // A line put at the end with its text written where it lies, as a list made aside is read.
  void Append() {
    const TModelLine line{NewText(), nullptr};
    FLines.AppendLine() = line.Text;
    FModel.push_back(line);
  }

  // ---- either phase
  void Erase() { Erase(Below(FModel.size())); }
  void Erase(int at) {
    const TStringLine taken = FLines.Erase(at);
    EXPECT_EQ(taken.Text, FModel[static_cast<std::size_t>(at)].Text);
    EXPECT_EQ(taken.Object, FModel[static_cast<std::size_t>(at)].Object);
    FModel.erase(FModel.begin() + at);
  }

  // A run of lines erased one by one from the same place, as a block of lines is deleted: up to
  // three chunks' worth, so that chunks and whole groups empty and go.
  void EraseRun() {
    const int at = Below(FModel.size());
    int run = 1 + Below(3 * TStringChunks::kChunkLines);
    for (; run > 0 && at < static_cast<int>(FModel.size()) && !::testing::Test::HasFatalFailure(); --run) {
      Erase(at);
      FLines.CheckInvariants();
    }
  }

  // A line's object, and in an unsorted list its text, written in place.
  void Put() {
    const int at = Below(FModel.size());
    TModelLine& line = FModel[static_cast<std::size_t>(at)];
    line.Object = NewObject();
    FLines[at].Object = line.Object;
    if (FSorted) return;
    line.Text = NewText();
    FLines[at].Text = line.Text;
  }

  void FindIndex() {
    const String text = Chance(700) ? FModel[static_cast<std::size_t>(Below(FModel.size()))].Text : NewText();
    const auto at = std::find_if(FModel.begin(), FModel.end(), [&](const TModelLine& l) { return l.Text == text; });
    EXPECT_EQ(FLines.FindIndex([&](const TStringLine& l) { return l.Text == text; }),
              at == FModel.end() ? -1 : static_cast<int>(at - FModel.begin()));
  }

  void Reserve() {
    const std::size_t lines = FModel.size() + static_cast<std::size_t>(Below(4 * TStringChunks::kChunkLines));
    FLines.Reserve(lines);
    EXPECT_GE(FLines.Capacity(), lines);
  }

  // Every line against the model's, through the visit and by index (the short way for the
  // first chunk, the walk down the groups after it), and each head in a sorted phase. Plain
  // comparisons, one failure at the first line that differs: this runs over every line often.
  void Compare(int Step) {
    ASSERT_EQ(FLines.Count(), static_cast<int>(FModel.size())) << "after step " << Step;
    ASSERT_EQ(FLines.HasHeads(), FSorted) << "after step " << Step;
    ASSERT_GE(FLines.Capacity(), FModel.size());
    std::size_t i = 0, visited = 0;
    bool same = true;
    FLines.ForEach([&](const TStringLine& l) {
      if (same && (visited >= FModel.size() || l.Text != FModel[visited].Text || l.Object != FModel[visited].Object)) {
        same = false;
        i = visited;
      }
      ++visited;
    });
    ASSERT_TRUE(same && visited == FModel.size()) << "visit differs at line " << i << " after step " << Step;
    for (std::size_t k = 0; k < FModel.size(); ++k) {
      const TStringLine& l = FLines[static_cast<int>(k)];
      ASSERT_TRUE(l.Text == FModel[k].Text && l.Object == FModel[k].Object)
          << "line " << k << " is " << l.Text << ", not " << FModel[k].Text << ", after step " << Step;
      if (FSorted && FLines.Head(static_cast<int>(k)) != HeadOf(FModel[k].Text))
        FAIL() << "head of line " << k << " after step " << Step;
    }
  }

  std::mt19937 FRandom;
  std::vector<TModelLine> FModel;
  TStringLines FLines;
  std::size_t FObjects = 0;
  bool FSorted = false;
};

// Lines enough for many chunks in several groups: at the small sizes a few dozen groups, at the
// shipped sizes three or four (a group splits past 2 * kGroupChunks chunks).
constexpr std::size_t kManyChunks = 28;
// Walks from as many seeds: each check reads every line, and a walk at the shipped sizes holds
// some thirty times the lines of one at the small sizes.
constexpr unsigned kSeeds = TStringChunks::kChunkLines > 64 ? 1 : 6;

}  // namespace

// Sorted and unsorted phases alternating while the list grows to many groups, churns there,
// drains to nothing line by line and grows again; every seed a different walk.
TEST(KELM_LINES_SUITE, EveryOperationKeepsTheOrderAndItsIndexesAgainstAModel) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TLinesDriver driver(seed);
    const std::size_t many = kManyChunks * TStringChunks::kChunkLines;
    driver.Reach(many);
    // Sorted whole, in full chunks and groups: the inserts after it split them.
    driver.Sort();
    driver.Run(static_cast<int>(many / 2), many);
    driver.Reach(0);
    driver.Reach(many / 3);
    driver.Clear();
    driver.Reach(many / 5);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Short lists, where the only chunk grows by doubling and lines come and go around zero.
TEST(KELM_LINES_SUITE, AShortListGrowsItsOnlyChunkAndEmptiesAgainstAModel) {
  for (unsigned seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TLinesDriver driver(seed);
    for (std::size_t target : {std::size_t{2}, std::size_t{9}, TStringChunks::kChunkLines, std::size_t{1}, TStringChunks::kChunkLines * 3}) {
      driver.Run(static_cast<int>(4 * target + 40), target);
      if (target == 9) driver.Clear();
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}
