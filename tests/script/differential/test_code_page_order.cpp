// The comparison operators on strings holding Chinese against Free Pascal's AnsiString in
// code page 936: the six operators over a table of pairs, in the three typed languages of the
// engine, value by value. (JScript's reference, Duktape, compares UTF-16 units instead, so it
// has none here.)
#include "DiffRun.h"
#include "FreePascalRun.h"

#include <gtest/gtest.h>

namespace {

// Differences in Chinese, between Chinese and ASCII or Latin letters, in length, in a prefix,
// punctuation of the code page and characters of other scripts it holds.
const std::vector<std::pair<std::string, std::string>>& CodePagePairs() {
  static const std::vector<std::pair<std::string, std::string>> pairs = {
      {"李", "张"},       {"张", "李"},       {"张三", "张四"},   {"王", "王五"},     {"abc", "张"},
      {"Zhang", "zhang"}, {"HT001张", "HT001李"}, {"陈", "陈"}, {"", "啊"},         {"齐", "啊"},
      {"中文z", "中文A"}, {"，", "、"},       {"α", "张"},       {"й", "α"},         {"é", "ü"},
      {"１", "9"},        {"丂", "张"},       {"丂", "亍"},       {"一", "乙"},       {"合同a", "合同"},
  };
  return pairs;
}

const char* const kOps[] = {"<", "<=", ">", ">=", "=", "<>"};

std::string EngineProgram(kdiff::Target T) {
  std::string pairs, body;
  for (const char* op : kOps) {
    if (T == kdiff::Target::Pascal) body += std::string("  Emit(a ") + op + " b);\n";
    else if (T == kdiff::Target::Cpp) body += std::string("  Emit(a ") + (std::string(op) == "=" ? "==" : std::string(op) == "<>" ? "!=" : op) + " b);\n";
    else body += std::string("  Emit(a ") + op + " b)\n";
  }
  for (const auto& [a, b] : CodePagePairs()) {
    const std::string call = "Pair(\"" + a + "\", \"" + b + "\")";
    if (T == kdiff::Target::Pascal) pairs += "  Pair('" + a + "', '" + b + "');\n";
    else if (T == kdiff::Target::Cpp) pairs += "  " + call + ";\n";
    else pairs += call + "\n";
  }
  switch (T) {
    case kdiff::Target::Pascal: return "procedure Pair(a, b: String);\nbegin\n" + body + "end;\n\nbegin\n" + pairs + "end.\n";
    case kdiff::Target::Cpp: return "void Pair(String a, String b) {\n" + body + "}\n\n{\n" + pairs + "}\n";
    default: return "Sub Pair(a, b)\n" + body + "End Sub\n\n" + pairs;
  }
}

// The same comparisons in Free Pascal, on AnsiStrings converted to code page 936.
std::vector<std::string> FreePascalValues() {
  std::string src =
      "{$mode objfpc}{$H+}{$codepage utf8}\n"
      "program CodePageOrder;\n"
      "uses cwstring, SysUtils;\n"
      "procedure EmitB(v: Boolean); begin if v then WriteLn('b:True') else WriteLn('b:False'); end;\n"
      "function GB(const s: UTF8String): RawByteString; begin Result := s; SetCodePage(Result, 936, True); end;\n"
      "procedure Pair(const sa, sb: UTF8String);\n"
      "var a, b: RawByteString;\n"
      "begin\n"
      "  a := GB(sa); b := GB(sb);\n";
  for (const char* op : kOps) src += std::string("  EmitB(a ") + op + " b);\n";
  src += "end;\n\nbegin\n";
  for (const auto& [a, b] : CodePagePairs()) src += "  Pair('" + a + "', '" + b + "');\n";
  src += "end.\n";
  return FreePascalLines(src);
}

}  // namespace

TEST(ScriptCodePageOrder, OperatorsOnChineseStringsAgreeWithFreePascalsCodePage936) {
  const std::vector<std::string> reference = FreePascalValues();
  ASSERT_EQ(reference.size(), CodePagePairs().size() * std::size(kOps));
  for (kdiff::Target t : {kdiff::Target::Pascal, kdiff::Target::Cpp, kdiff::Target::Basic}) {
    SCOPED_TRACE(kdiff::TargetName(t));
    kdiff::Outcome o = kdiff::RunEngine(t, EngineProgram(t));
    EXPECT_EQ(o.End, "end");
    ASSERT_EQ(o.Values.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
      const auto& [a, b] = CodePagePairs()[i / std::size(kOps)];
      EXPECT_EQ(o.Values[i], reference[i]) << a << " " << kOps[i % std::size(kOps)] << " " << b;
    }
  }
}
