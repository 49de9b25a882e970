#pragma once
// The tailoring that gives the program's collation GB2312's order of its first level.
//
// The Chinese systems the program was made for sorted Chinese by GB2312 codes: its first
// level, the 3,755 common characters, lies in pinyin order under the readings a Chinese user
// expects (长 as chang in 长沙, 曾 as the surname Zeng, 还 as huan). ICU's pinyin collation puts
// some of these characters under another reading (长 as zhang) and orders the characters of
// one syllable by its own rule. So the collation is ICU's pinyin, tailored: the first level in
// GB2312's code order, and every other character where ICU puts it.
//
// How the first level is laid into ICU's order. Most of its characters already stand in ICU's
// order as GB2312 has them; those that stand so in every longest run of them that the two
// orders share keep their place (no choice of run moves them). Each other one is placed as near
// its own place in ICU's order as GB2312's order lets it: after the first-level character
// before it in GB2312, before the next one that kept its place. So 长, read zhang by ICU, goes
// to the end of chang, and a character one syllable ahead of its neighbours in GB2312 goes to the
// start of its syllable; the other characters of a syllable stay among its first-level ones.
//
// The result is ICU tailoring rules ("&常<长"), added to the pinyin collation's own. Building
// a collator from rules takes about a tenth of a second, so the build makes it once
// (kelm-collation, beside this file), with the rank table of its quick comparisons, and the
// program opens what the build made; a program run on another ICU than the one it was built
// with builds both on first use from these rules.
// Only ICU and the standard library are used, so the build's tool needs nothing of the program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

// The tailoring rules that put the characters of LevelOne (GB2312's first level, one UTF-16
// unit each, in code order) in that order within Pinyin's order of the Han characters it
// tailors; "" when Pinyin cannot be read.
std::u16string LevelOneRules(const UCollator* Pinyin, std::u16string_view LevelOne);

// Pinyin's rules followed by LevelOneRules: the rules of the program's collation. Pinyin's
// few words read otherwise than their characters (重庆 as chong, 沈阳, 藏文) are left out, so
// that a word of first-level characters sorts by its characters' codes, as GB2312 sorts it.
std::u16string ProgramCollationRules(const UCollator* Pinyin, std::u16string_view LevelOne);

// The rank table of the program's collation: the characters it weighs one by one, ASCII and the
// common ideographs (U+4E00 to U+9FFF), each ranked by its primary weight, so that most
// comparisons are settled by two look-ups instead of the collator. A character that is part of
// a contraction (or of a prefix context) made of table characters only, or expands to more than
// one weight, has no rank (0), nor has one the collation ignores; any other character maps to
// exactly one weight wherever it stands among table characters. Beside its rank (the low 15
// bits), a character whose secondary weight is the common one is marked plain (the high bit):
// texts made only of plain characters that are equal at the primary level are equal without
// regard to case. Slot: the code point for ASCII, kRankAsciiSlots + (code point - U+4E00) for
// the ideographs.
inline constexpr char32_t kRankFirstIdeograph = 0x4E00, kRankLastIdeograph = 0x9FFF;
inline constexpr std::size_t kRankAsciiSlots = 0x80;
inline constexpr std::size_t kRankSlots = kRankAsciiSlots + (kRankLastIdeograph - kRankFirstIdeograph + 1);
inline constexpr std::uint16_t kRankPlain = 0x8000, kRankBits = 0x7FFF;
// The table of Program, the program's collator as it compares (its script order set). Working it
// out takes tens of milliseconds, so the build does it once beside the collator; all zeros
// (every text goes to the collator) when Program cannot be read.
std::vector<std::uint16_t> CollationRanks(const UCollator* Program);

// The file the build writes and the program opens: its ICU version ("72.1"), a zero byte, the
// first level's characters in code order (UTF-16, with their count before them as four bytes,
// low first), the rank table (its count as four bytes, then each entry as two, low first),
// then the collator as ICU saves it (ucol_cloneBinary).
struct TBuiltCollation {
  std::string IcuVersion;
  std::u16string LevelOne;
  std::string_view Ranks;  // kRankSlots entries of two bytes, low first
  std::string_view Binary;
};
std::string WriteBuiltCollation(std::string_view IcuVersion, std::u16string_view LevelOne,
                                const std::vector<std::uint16_t>& Ranks, std::string_view Binary);
// False when Data is not such a file (a rank table of another size included).
bool ReadBuiltCollation(std::string_view Data, TBuiltCollation& Out);
// The entry of Built's rank table at Slot.
inline std::uint16_t BuiltRank(const TBuiltCollation& Built, std::size_t Slot) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(Built.Ranks[2 * Slot]) |
                                    static_cast<unsigned char>(Built.Ranks[2 * Slot + 1]) << 8);
}
