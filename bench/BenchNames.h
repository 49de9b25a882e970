#pragma once
// Chinese names as a customer list holds them, for the benchmarks that sort, search and list
// them: two or three characters of GB2312's first level (its rows B0 to D6 are level 1 whole),
// one in ten with a Latin letter after them, one in ten with a digit.
#include "core/StrUtils.h"

#include <random>
#include <unordered_set>
#include <vector>

namespace bench {

// Count names made from Seed; Distinct: each name once.
inline std::vector<String> ChineseNames(int Count, unsigned Seed, bool Distinct = false) {
  std::mt19937 rng(Seed);
  std::vector<String> names;
  std::unordered_set<String> seen;
  names.reserve(static_cast<std::size_t>(Count));
  while (static_cast<int>(names.size()) < Count) {
    String gb;
    const int length = 2 + static_cast<int>(rng() % 2);
    for (int c = 0; c < length; ++c) {
      gb += static_cast<char>(0xB0 + rng() % 39);
      gb += static_cast<char>(0xA1 + rng() % 94);
    }
    String name = Gb18030ToText(gb);
    if (rng() % 10 == 0) name += static_cast<char>((rng() % 2 ? 'A' : 'a') + rng() % 26);
    if (rng() % 10 == 0) name += static_cast<char>('0' + rng() % 10);
    if (Distinct && !seen.insert(name).second) continue;
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace bench
