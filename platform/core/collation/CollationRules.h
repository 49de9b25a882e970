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
// (kelm-collation, beside this file) and the program opens what the build made; a program
// run on another ICU than the one it was built with builds it at start from these rules.
// Only ICU and the standard library are used, so the build's tool needs nothing of the program.
#include <string>
#include <string_view>

struct UCollator;

// The tailoring rules that put the characters of LevelOne (GB2312's first level, one UTF-16
// unit each, in code order) in that order within Pinyin's order of the Han characters it
// tailors; "" when Pinyin cannot be read.
std::u16string LevelOneRules(const UCollator* Pinyin, std::u16string_view LevelOne);

// Pinyin's rules followed by LevelOneRules: the rules of the program's collation. Pinyin's
// few words read otherwise than their characters (重庆 as chong, 沈阳, 藏文) are left out, so
// that a word of first-level characters sorts by its characters' codes, as GB2312 sorts it.
std::u16string ProgramCollationRules(const UCollator* Pinyin, std::u16string_view LevelOne);

// The file the build writes and the program opens: its ICU version ("72.1"), a zero byte, the
// first level's characters in code order (UTF-16, with their count before them as four bytes,
// low first), then the collator as ICU saves it (ucol_cloneBinary).
struct TBuiltCollation {
  std::string IcuVersion;
  std::u16string LevelOne;
  std::string_view Binary;
};
std::string WriteBuiltCollation(std::string_view IcuVersion, std::u16string_view LevelOne, std::string_view Binary);
// False when Data is not such a file.
bool ReadBuiltCollation(std::string_view Data, TBuiltCollation& Out);
