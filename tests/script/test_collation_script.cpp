// Scripts ordering Chinese names: CompareText by the program's collation (pinyin), the
// comparison operators by the code page's bytes, each against an order Python computes.
#include "ScriptTestUtil.h"
#include "ChineseNames.h"

#include <algorithm>
#include <random>

namespace {

// A PascalScript program that insertion-sorts the names, keeping a[j] before t while
// `Before` (an expression of a[j] and t) holds, then emits them in order.
String SortingProgram(const std::vector<String>& Names, const String& Before) {
  String src = "var a: array[0.." + IntToStr(static_cast<int>(Names.size()) - 1) + "] of String;\n"
               "  i, j: Integer; t: String;\nbegin\n";
  for (std::size_t i = 0; i < Names.size(); ++i) src += "  a[" + IntToStr(static_cast<int>(i)) + "] := '" + Names[i] + "';\n";
  src += "  for i := 1 to " + IntToStr(static_cast<int>(Names.size()) - 1) + " do begin\n"
         "    t := a[i]; j := i - 1;\n"
         "    while j >= 0 do begin\n"
         "      if " + Before + " then Break;\n"
         "      a[j + 1] := a[j]; j := j - 1;\n"
         "    end;\n"
         "    a[j + 1] := t;\n"
         "  end;\n"
         "  for i := 0 to " + IntToStr(static_cast<int>(Names.size()) - 1) + " do Emit(a[i]);\n"
         "end.";
  return src;
}

String JoinedNames(const std::vector<String>& Names) {
  String s;
  for (const String& n : Names) s += (s.empty() ? "" : "|") + n;
  return s;
}

std::vector<String> ShuffledChineseNames() {
  std::vector<String> names = ChineseNames();
  std::shuffle(names.begin(), names.end(), std::mt19937(11));
  return names;
}

}  // namespace

TEST(ScriptCollation, CompareTextSortsNamesInPinyinOrder) {
  EXPECT_EQ(RunScript(SortingProgram(ShuffledChineseNames(), "CompareText(a[j], t) <= 0")),
            JoinedNames(ChineseNamesInPinyinOrder()));
}

TEST(ScriptCollation, ComparisonOperatorsOrderNamesByTheirCodePageBytes) {
  // Case counts, and GB2312 code order within Chinese is pinyin order again.
  const String expected = JoinedNames(OrderedByPython(ChineseNames(), "s.encode('gb18030')"));
  EXPECT_EQ(RunScript(SortingProgram(ShuffledChineseNames(), "a[j] <= t")), expected);
  EXPECT_EQ(RunScript(SortingProgram(ShuffledChineseNames(), "not (a[j] > t)")), expected);
  RunTable({
      {"begin Emit('李' < '张'); Emit('张' >= '李'); Emit('a' < '张'); Emit('Z' < 'a'); Emit('王' < '王五') end.",
       "True|True|True|True|True"},
      // Equality is the bytes' equality still.
      {"begin Emit('张' = '张'); Emit('张' <> '李'); Emit('abc' = 'ABC') end.", "True|True|False"},
  });
}
