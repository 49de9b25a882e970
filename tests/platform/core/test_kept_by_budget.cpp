// Values kept for reading again within a byte budget (decoded pictures, metafiles read): the
// value used longest ago goes first, a value found or kept again is the newest, one too large
// for an entry is not kept, and the newest stays even alone past the budget.
#include "core/KeptByBudget.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace keptbybudget {

// One step on a cache of budget 100 bytes, at most 3 values, at most 60 bytes a value:
// keep a key with its bytes, or find one.
struct TStep {
  char Op;  // 'k' keep, 'f' find
  char Key;
  std::size_t Bytes;
};

struct TCase {
  const char* Name;
  std::vector<TStep> Steps;
  std::string Kept;  // the keys kept at the end, in alphabetical order
  std::size_t Bytes;
};

TEST(KeptByBudget, TheValueUsedLongestAgoGoesFirst) {
  // The expected sets are worked out by hand from the bounds: 100 bytes, 3 values, 60 a value.
  const TCase cases[] = {
      {"within the budget", {{'k', 'a', 30}, {'k', 'b', 30}, {'k', 'c', 30}}, "abc", 90},
      {"past the budget, the oldest goes", {{'k', 'a', 40}, {'k', 'b', 40}, {'k', 'c', 40}}, "bc", 80},
      {"a value found is the newest", {{'k', 'a', 40}, {'k', 'b', 40}, {'f', 'a', 0}, {'k', 'c', 40}}, "ac", 80},
      {"a value kept again is the newest and counted once",
       {{'k', 'a', 40}, {'k', 'b', 40}, {'k', 'a', 40}, {'k', 'c', 40}},
       "ac",
       80},
      {"past the count, the oldest goes", {{'k', 'a', 1}, {'k', 'b', 1}, {'k', 'c', 1}, {'k', 'd', 1}}, "bcd", 3},
      {"several go for one large value", {{'k', 'a', 30}, {'k', 'b', 30}, {'k', 'c', 30}, {'k', 'd', 60}}, "cd", 90},
      {"a value over the entry bound is not kept", {{'k', 'a', 30}, {'k', 'b', 61}}, "a", 30},
      {"a miss changes nothing", {{'k', 'a', 40}, {'k', 'b', 40}, {'f', 'z', 0}, {'k', 'c', 40}}, "bc", 80},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKeptByBudget<char, std::string> kept(100, 3, 60);
    for (const TStep& s : c.Steps) {
      if (s.Op == 'k')
        kept.Keep(s.Key, std::string(1, s.Key), s.Bytes);
      else
        kept.Find(s.Key);
    }
    std::string present;
    for (char k = 'a'; k <= 'z'; ++k)
      if (auto v = kept.Find(k)) {
        EXPECT_EQ(*v, std::string(1, k));
        present += k;
      }
    EXPECT_EQ(present, c.Kept);
    EXPECT_EQ(kept.Count(), c.Kept.size());
    EXPECT_EQ(kept.Bytes(), c.Bytes);
  }
}

TEST(KeptByBudget, TheNewestStaysAlonePastTheBudgetAndClearEmpties) {
  TKeptByBudget<int, int> kept(100);
  kept.Keep(1, 10, 50);
  kept.Keep(2, 20, 150);
  EXPECT_FALSE(kept.Find(1));
  ASSERT_TRUE(kept.Find(2));
  EXPECT_EQ(*kept.Find(2), 20);
  EXPECT_EQ(kept.Bytes(), 150u);
  kept.Keep(3, 30, 10);  // the large one is now the oldest and goes
  EXPECT_FALSE(kept.Find(2));
  EXPECT_EQ(kept.Bytes(), 10u);
  kept.Clear();
  EXPECT_EQ(kept.Count(), 0u);
  EXPECT_EQ(kept.Bytes(), 0u);
  EXPECT_FALSE(kept.Find(3));
}

// Looks a text up by a view of it, as the picture cache looks a file up by its bytes read.
struct TTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view S) const { return std::hash<std::string_view>{}(S); }
};

TEST(KeptByBudget, AProbeFindsWithoutMakingAKey) {
  TKeptByBudget<std::string, int, TTextHash, std::equal_to<>> kept(1000);
  kept.Keep("合同", 1, 6);
  kept.Keep("发票", 2, 6);
  const char bytes[] = "合同";
  ASSERT_TRUE(kept.Find(std::string_view(bytes)));
  EXPECT_EQ(*kept.Find(std::string_view(bytes)), 1);
  EXPECT_FALSE(kept.Find(std::string_view("合")));
}

}  // namespace keptbybudget
