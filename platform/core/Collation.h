#pragma once
// The orders of text. Two live here: the collation, by which the program sorts what it shows
// (sorted lists and boxes, the dataset's Sort, ORDER BY, the script's CompareText), and the code
// page's order, by which strings compare in scripts and variants (CompareCodePageStr, below).
//
// Chinese is ordered by its pinyin reading, as a Chinese dictionary orders it: 李 before 刘
// before 王 before 张. That order is the program's whatever the machine's locale, since the
// program was made for Chinese users on Chinese systems and its lists, reports and sorted
// records must read the same on every machine. The common characters (GB2312's first level)
// lie in GB2312's code order, as those systems sorted them: under the readings a Chinese user
// expects of names (长沙 as chang, 曾 as zeng); every other character where ICU's pinyin order
// puts it (core/collation/CollationRules.h). Digits come before letters and letters before
// Chinese, as on those systems; other scripts keep the common order between them.
//
// Two strengths: with regard to case (AnsiCompareStr: a lower-case letter before its capital,
// when nothing else differs) and without (AnsiCompareText). Where the collation finds two
// different texts equal, their bytes decide (without regard to case: their characters' upper
// and lower cases, malformed bytes as they are), so only identical texts are equal with regard
// to case, and only texts equal but for case (AnsiSameText: ı is no i, ſ no s, each malformed
// byte only itself) without: sorting is a total order, and a sorted list's Find agrees with
// equality.
//
// Sort keys: CollationKey gives bytes whose order (String's own <) is the comparison's
// order, so a sort computes one key per item and then compares bytes. TCollationHeads makes each
// text's eight-byte head, which orders two texts wherever their heads differ, without the whole key.
//
// Cost: most comparisons are settled by a table of the characters' ranks that the build makes
// with the collator, so a process's first comparison reads that table and opens nothing; the
// collator is opened on the first comparison the table does not settle.
//
// Threads: the collator is opened once; each thread collates with a copy of its own, since
// one collator must not be used by two threads at a time.
//
// What does not order by it: equality (AnsiSameText folds case and nothing else), Locate and
// incremental search, which match by their own rules, and the comparison operators on strings
// in scripts and variants, which order as the 8-bit strings of the program's code page did
// (CompareCodePageStr).
#include "core/System.h"

#include <cstdint>
#include <string_view>

enum class TCollationCase : unsigned char { Sensitive, Insensitive };

// <0, 0 or >0 as a sorts before, with or after b.
int CollateCompare(std::string_view a, std::string_view b, TCollationCase c);
// The sort key of s: CollateCompare(a, b) has the sign of CollationKey(a).compare(CollationKey(b)).
String CollationKey(std::string_view s, TCollationCase c);
// CollationKey(s, c) added to the end of out.
void AppendCollationKey(String& out, std::string_view s, TCollationCase c);
// A cheaper key without regard to case, for texts made only of characters the collation weighs
// one by one (ASCII and the common ideographs, but for the few it treats otherwise): their
// ranks in the collation, two bytes each. Such keys order among themselves as
// CollationKey(s, TCollationCase::Insensitive) does, but not with those: a sort whose texts do
// not all have one keys them all by CollationKey. False (out unchanged) for any other text.
bool AppendQuickCollationKey(String& out, std::string_view s);

// The head of a sort key: its first eight bytes as a number, high byte first, zeros after a
// shorter key. Heads that differ order as their keys do; equal heads leave the order to
// CollateCompare, which agrees with the keys. So a sort or a search keeps eight bytes a text
// and collates two texts only where their heads tie.
std::uint64_t CollationKeyHead(std::string_view Key);
// The head of s's quick key, without making the key; false when s has none.
bool QuickCollationHead(std::string_view s, std::uint64_t& Head);

// Heads for texts that are to be ordered together, all of one kind: quick heads (for the order
// without regard to case) while every text has one, the collation's own once one has not.
struct TCollationHeads {
  explicit TCollationHeads(TCollationCase c) : Case(c), Quick(c == TCollationCase::Insensitive) {}
  // The head of s. False when s has no quick head while the heads are quick: they are the
  // collation's own from now on, and the heads made so far must be made again.
  bool Make(std::string_view s, std::uint64_t& Head);
  TCollationCase Case;
  bool Quick;
private:
  String FKey;  // room for a key of the collation's own
};

// The name under which the data layer registers the collation (without regard to case) with
// its database connections. CollateSqlText compares two texts as CollateCompare does without
// regard to case (it throws nothing); CollateStoredText, which the data layer registers,
// compares two texts as a database file stores them, its bytes (core/StrUtils.h,
// TextFromBytes: a byte of no character a stray byte), in the order of the texts they are.
inline constexpr const char* kCollationSqlName = "CHINESE";
int CollateSqlText(int lengthA, const void* a, int lengthB, const void* b) noexcept;
int CollateStoredText(int lengthA, const void* a, int lengthB, const void* b) noexcept;

// The order of the program's 8-bit strings: the bytes of code page 936 (GB18030, which holds
// every character). A string compares as its GB18030 bytes would, though it is held as UTF-8:
// the first differing character decides by its GB18030 code, so '李' < '张' and ASCII keeps its
// byte order. Texts are equal only when their bytes are.
int CompareCodePageStr(std::string_view a, std::string_view b);
// CompareCodePageStr(a, b) == 0 without the order: texts are equal exactly when their bytes are,
// so equality asks no more than that (their lengths first).
inline bool SameCodePageStr(std::string_view a, std::string_view b) { return a == b; }
