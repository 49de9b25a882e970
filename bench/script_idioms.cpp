// What a report script's writer writes about objects, lists and numbers, in each of the four
// script languages against Lua 5.4 doing the same work on its own fast path, warm:
//   Find in a sorted string list of Chinese names (half of the probes absent); Lua: a sorted
//     table and a binary search with its own string comparison (bytes, as `<` compares them),
//     returning the index as Find does;
//   Values[...] of a list of name=value lines with Chinese names, read and written back; Lua: a
//     table keyed by the names;
//   a published property of an object read and written (o.Tag := o.Tag + ...); Lua: a field of
//     a table;
//   a procedure swapping its two var parameters; Lua: a function returning both swapped;
//   Sin and Cos summed; Lua: math.sin and math.cos taken into locals;
//   an array of records held in Variants (a Variant array of rows), one field read and another
//     written per round; Lua: a table of tables with named fields;
//   bubble sort of a declared array of Integers; Lua: the same loops over a table;
//   Chinese names compared with < (the code page's order); Lua: the same names in the code
//     page's bytes (GB18030) compared with its own <, so both sides order them alike;
//   Copy(s, i, 1) over a Chinese text, each character taken as a text of its own and compared;
//     Lua: utf8.codes and utf8.char, a one-character string per character;
//   IndexOf on an unsorted list of Chinese names (half of the probes absent); Lua: a linear
//     scan of a table with ==.
// A string case and a call with five parameters of mixed kinds are measured by
// bench_script_programs.
// Compiling stays outside the timing; each language's runs are paired with Lua's in every
// iteration (bench::MeasurePair), both timed in the processor time the run took. Every run's
// result must be the expected one, worked out here in plain C++ from the data. Aim: each
// within 2 x of Lua in every language.
#include "BenchUtil.h"
#include "ScriptSides.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/StrUtils.h"

namespace {

constexpr const auto& kLanguages = bench::kScriptLanguages;
constexpr int kLanguageCount = bench::kScriptLanguageCount;
constexpr int kRepetitions = 5;
constexpr double kGoal = 2.0;

struct TIdiom {
  const char* Name;
  const char* Text[kLanguageCount];  // by kLanguages
  const char* Lua;                    // a chunk returning the result
  std::string (*Expected)();
  const char* ResultVar = "n";
  bool LuaInCodePage = false;  // the Lua chunk is loaded in GB18030 bytes, its strings with it
};

// The names the Find idiom makes: a surname and two given-name characters, 1000 of them.
std::vector<String> ThreeCharacterNames() {
  static const char* const s[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
  static const char* const g[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋"};
  std::vector<String> keys;
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b)
      for (int c = 0; c < 10; ++c) keys.push_back(String(s[a]) + g[b] + g[c]);
  return keys;
}
// keys[i mod 1000] < keys[i * 7 mod 1000] for i up to 200,000, ordered by their GB18030 bytes
// (GB2312 characters all: two bytes each, no code the start of another).
std::string LessCount() {
  std::vector<String> keys = ThreeCharacterNames();
  for (String& k : keys) k = Utf8ToGb18030(k);
  long long n = 0;
  for (long long i = 1; i <= 200000; ++i) n += keys[i % 1000] < keys[i * 7 % 1000];
  return std::to_string(n);
}
// The text: 中文合同编号张李项目金额日期客户 (16 characters, 中 once) 20 times, scanned 500 times.
std::string CopyCount() { return std::to_string(500LL * 20); }
// 500 of the 1000 names listed (every other one); 2000 probes, each listed one found at its
// index k twice, adding k + 1; the absent add 0.
std::string IndexOfSum() { return std::to_string(2LL * (500 * 501 / 2)); }

// 1000 names of three characters, every other one in the list: each of the 500 listed is found
// 200 times at its index k (0 to 499, whatever the order), adding k + 1.
std::string FoundIndexes() { return std::to_string(200LL * (500 * 501 / 2)); }
// Sixteen values 0, 10, ..., 150 read in turn 200,000 times.
std::string ValueSums() { return std::to_string(200000LL / 16 * (10 * (15 * 16 / 2))); }
// i mod 3 added for i up to 1,000,000: 333,333 times 1 + 2, and 1 for the last.
std::string TagSum() { return "1000000"; }
// After an odd number of swaps a holds 2, after an even number 1.
std::string SwappedSum() { return std::to_string(500000LL * 2 + 500000LL * 1); }
std::string SinCosSum() {
  double x = 0;
  for (int i = 1; i <= 1000000; ++i) x += std::sin(i * 0.001) * std::cos(i * 0.001);
  return std::to_string(std::llround(std::floor(x * 1000 + 0.5)));
}
// The quantities 0..99 read 10,000 times each, and the amounts: 0.5 each to begin with and 1.5
// added a million times.
std::string RecordSums() {
  long long n = 10000LL * (99 * 100 / 2);
  return std::to_string(n + std::llround(100 * 0.5 + 1000000 * 1.5));
}
// Ten arrays of 300 numbers from a small congruential generator, each sorted; its first,
// middle and last elements added.
std::string SortedSums() {
  long long n = 0;
  for (int r = 1; r <= 10; ++r) {
    int a[300], seed = r;
    for (int& e : a) {
      seed = (seed * 75 + 74) % 65537;
      e = seed % 1000;
    }
    std::sort(a, a + 300);
    n += a[0] + a[150] + a[299];
  }
  return std::to_string(n);
}

const TIdiom kIdioms[] = {
    {"Find in a sorted list of Chinese names",
     {"var sl: TStringList; keys: array[0..999] of String; s, g: String; n, k, i, a, b, c: Integer;\r\nbegin\r\n"
      "  s := '张王李赵刘陈杨黄周吴';\r\n  g := '伟芳娜敏静丽强磊军洋';\r\n"
      "  for a := 0 to 9 do\r\n    for b := 0 to 9 do\r\n      for c := 0 to 9 do\r\n"
      "        keys[a * 100 + b * 10 + c] := Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "  sl := TStringList.Create;\r\n  sl.Sorted := True;\r\n  for i := 0 to 499 do sl.Add(keys[i * 2]);\r\n"
      "  n := 0;\r\n  for i := 1 to 200000 do\r\n    if sl.Find(keys[i mod 1000], k) then n := n + k + 1;\r\n"
      "  sl.Free\r\nend.",
      "TStringList sl; string keys[1000]; string s, g; int n, k, i, a, b, c;\r\n{\r\n"
      "  s = \"张王李赵刘陈杨黄周吴\";\r\n  g = \"伟芳娜敏静丽强磊军洋\";\r\n"
      "  for (a = 0; a < 10; a++)\r\n    for (b = 0; b < 10; b++)\r\n      for (c = 0; c < 10; c++)\r\n"
      "        keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "  sl = new TStringList;\r\n  sl.Sorted = true;\r\n  for (i = 0; i < 500; i++) sl.Add(keys[i * 2]);\r\n"
      "  n = 0;\r\n  for (i = 1; i <= 200000; i++)\r\n    if (sl.Find(keys[i % 1000], k)) n = n + k + 1;\r\n"
      "  sl.Free;\r\n}",
      "Dim sl As TStringList\r\nDim keys[1000] As String\r\nDim s As String\r\nDim g As String\r\n"
      "Dim n As Integer\r\nDim k As Integer\r\nDim i As Integer\r\nDim a As Integer\r\nDim b As Integer\r\n"
      "Dim c As Integer\r\ns = \"张王李赵刘陈杨黄周吴\"\r\ng = \"伟芳娜敏静丽强磊军洋\"\r\n"
      "For a = 0 To 9\r\n  For b = 0 To 9\r\n    For c = 0 To 9\r\n"
      "      keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) & Copy(g, b + 1, 1) & Copy(g, c + 1, 1)\r\n"
      "    Next\r\n  Next\r\nNext\r\n"
      "sl = New TStringList\r\nsl.Sorted = True\r\nFor i = 0 To 499\r\n  sl.Add(keys[i * 2])\r\nNext\r\n"
      "n = 0\r\nFor i = 1 To 200000\r\n  If sl.Find(keys[i Mod 1000], k) Then n = n + k + 1\r\nNext\r\nsl.Free",
      "var sl, keys[1000], s = \"张王李赵刘陈杨黄周吴\", g = \"伟芳娜敏静丽强磊军洋\", n = 0, k = 0, i, a, b, c;\r\n"
      "for (a = 0; a < 10; a++)\r\n  for (b = 0; b < 10; b++)\r\n    for (c = 0; c < 10; c++)\r\n"
      "      keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "sl = new TStringList();\r\nsl.Sorted = true;\r\nfor (i = 0; i < 500; i++) sl.Add(keys[i * 2]);\r\n"
      "for (i = 1; i <= 200000; i++)\r\n  if (sl.Find(keys[i % 1000], k)) n = n + k + 1;\r\nsl.Free;"},
     "local s = {'张', '王', '李', '赵', '刘', '陈', '杨', '黄', '周', '吴'} "
     "local g = {'伟', '芳', '娜', '敏', '静', '丽', '强', '磊', '军', '洋'} "
     "local keys = {} for a = 0, 9 do for b = 0, 9 do for c = 0, 9 do "
     "keys[a * 100 + b * 10 + c] = s[a + 1] .. g[b + 1] .. g[c + 1] end end end "
     "local list = {} for i = 0, 499 do list[#list + 1] = keys[i * 2] end table.sort(list) "
     "local function find(key) local l, h = 1, #list while l <= h do local m = (l + h) // 2 local v = list[m] "
     "if v < key then l = m + 1 elseif v == key then return true, m - 1 else h = m - 1 end end return false, l - 1 end "
     "local n = 0 for i = 1, 200000 do local found, k = find(keys[i % 1000]) if found then n = n + k + 1 end end "
     "return n",
     FoundIndexes},
    {"Values of a list of name=value lines",
     {"var sl, t: TStringList; names: array[0..15] of String; v: String; n, i: Integer;\r\nbegin\r\n"
      "  t := TStringList.Create;\r\n"
      "  t.CommaText := '合同编号,合同名称,客户名称,签订日期,合同金额,已收金额,未收金额,项目名称,负责人,部门,开始日期,"
      "结束日期,备注,状态,类型,付款方式';\r\n"
      "  sl := TStringList.Create;\r\n  for i := 0 to 15 do\r\n  begin\r\n    names[i] := t[i];\r\n"
      "    sl.Add(names[i] + '=' + IntToStr(i * 10))\r\n  end;\r\n  t.Free;\r\n  n := 0;\r\n"
      "  for i := 1 to 200000 do\r\n  begin\r\n    v := sl.Values[names[i mod 16]];\r\n"
      "    sl.Values[names[i mod 16]] := v;\r\n    n := n + StrToInt(v)\r\n  end;\r\n  sl.Free\r\nend.",
      "TStringList sl, t; string names[16]; string v; int n, i;\r\n{\r\n  t = new TStringList;\r\n"
      "  t.CommaText = \"合同编号,合同名称,客户名称,签订日期,合同金额,已收金额,未收金额,项目名称,负责人,部门,开始日期,"
      "结束日期,备注,状态,类型,付款方式\";\r\n"
      "  sl = new TStringList;\r\n  for (i = 0; i < 16; i++) {\r\n    names[i] = t[i];\r\n"
      "    sl.Add(names[i] + \"=\" + IntToStr(i * 10));\r\n  }\r\n  t.Free;\r\n  n = 0;\r\n"
      "  for (i = 1; i <= 200000; i++) {\r\n    v = sl.Values[names[i % 16]];\r\n    sl.Values[names[i % 16]] = v;\r\n"
      "    n = n + StrToInt(v);\r\n  }\r\n  sl.Free;\r\n}",
      "Dim sl As TStringList\r\nDim t As TStringList\r\nDim names[16] As String\r\nDim v As String\r\n"
      "Dim n As Integer\r\nDim i As Integer\r\nt = New TStringList\r\n"
      "t.CommaText = \"合同编号,合同名称,客户名称,签订日期,合同金额,已收金额,未收金额,项目名称,负责人,部门,开始日期,"
      "结束日期,备注,状态,类型,付款方式\"\r\n"
      "sl = New TStringList\r\nFor i = 0 To 15\r\n  names[i] = t[i]\r\n  sl.Add(names[i] & \"=\" & IntToStr(i * 10))\r\n"
      "Next\r\nt.Free\r\nn = 0\r\nFor i = 1 To 200000\r\n  v = sl.Values[names[i Mod 16]]\r\n"
      "  sl.Values[names[i Mod 16]] = v\r\n  n = n + StrToInt(v)\r\nNext\r\nsl.Free",
      "var sl, t, names[16], v, n = 0, i;\r\nt = new TStringList();\r\n"
      "t.CommaText = \"合同编号,合同名称,客户名称,签订日期,合同金额,已收金额,未收金额,项目名称,负责人,部门,开始日期,"
      "结束日期,备注,状态,类型,付款方式\";\r\n"
      "sl = new TStringList();\r\nfor (i = 0; i < 16; i++) {\r\n  names[i] = t[i];\r\n"
      "  sl.Add(names[i] + \"=\" + IntToStr(i * 10));\r\n}\r\nt.Free;\r\n"
      "for (i = 1; i <= 200000; i++) {\r\n  v = sl.Values[names[i % 16]];\r\n  sl.Values[names[i % 16]] = v;\r\n"
      "  n = n + StrToInt(v);\r\n}\r\nsl.Free;"},
     "local names = {'合同编号', '合同名称', '客户名称', '签订日期', '合同金额', '已收金额', '未收金额', '项目名称', "
     "'负责人', '部门', '开始日期', '结束日期', '备注', '状态', '类型', '付款方式'} "
     "local t = {} for i = 0, 15 do t[names[i + 1]] = tostring(i * 10) end "
     "local n = 0 for i = 1, 200000 do local k = names[i % 16 + 1] local v = t[k] t[k] = v n = n + tonumber(v) end "
     "return n",
     ValueSums},
    {"a property of an object read and written",
     {"var o: TComponent; n, i: Integer;\r\nbegin\r\n  o := TComponent.Create(nil);\r\n"
      "  for i := 1 to 1000000 do o.Tag := o.Tag + i mod 3;\r\n  n := o.Tag;\r\n  o.Free\r\nend.",
      "TComponent o; int n, i;\r\n{\r\n  o = new TComponent(nil);\r\n"
      "  for (i = 1; i <= 1000000; i++) o.Tag = o.Tag + i % 3;\r\n  n = o.Tag;\r\n  o.Free;\r\n}",
      "Dim o As TComponent\r\nDim n As Integer\r\nDim i As Integer\r\no = New TComponent(nil)\r\n"
      "For i = 1 To 1000000\r\n  o.Tag = o.Tag + i Mod 3\r\nNext\r\nn = o.Tag\r\no.Free",
      "var o = new TComponent(nil), n, i;\r\nfor (i = 1; i <= 1000000; i++) o.Tag = o.Tag + i % 3;\r\n"
      "n = o.Tag;\r\no.Free;"},
     "local o = {Tag = 0} for i = 1, 1000000 do o.Tag = o.Tag + i % 3 end return o.Tag", TagSum},
    {"a swap through var parameters",
     {"var a, b, n, i: Integer;\r\nprocedure Swap(var x, y: Integer);\r\nvar t: Integer;\r\nbegin\r\n"
      "  t := x;\r\n  x := y;\r\n  y := t\r\nend;\r\nbegin\r\n  a := 1;\r\n  b := 2;\r\n  n := 0;\r\n"
      "  for i := 1 to 1000000 do\r\n  begin\r\n    Swap(a, b);\r\n    n := n + a\r\n  end\r\nend.",
      "int a, b, n, i;\r\nvoid Swap(int &x, int &y) {\r\n  int t;\r\n  t = x;\r\n  x = y;\r\n  y = t;\r\n}\r\n{\r\n"
      "  a = 1;\r\n  b = 2;\r\n  n = 0;\r\n  for (i = 1; i <= 1000000; i++) {\r\n    Swap(a, b);\r\n    n = n + a;\r\n"
      "  }\r\n}",
      "Dim a As Integer\r\nDim b As Integer\r\nDim n As Integer\r\nDim i As Integer\r\n"
      "Sub Swap(ByRef x As Integer, ByRef y As Integer)\r\n  Dim t As Integer\r\n  t = x\r\n  x = y\r\n  y = t\r\n"
      "End Sub\r\na = 1\r\nb = 2\r\nn = 0\r\nFor i = 1 To 1000000\r\n  Swap(a, b)\r\n  n = n + a\r\nNext",
      "var a = 1, b = 2, n = 0, i;\r\nfunction Swap(&x, &y) {\r\n  var t = x;\r\n  x = y;\r\n  y = t;\r\n}\r\n"
      "for (i = 1; i <= 1000000; i++) {\r\n  Swap(a, b);\r\n  n = n + a;\r\n}"},
     "local function swap(x, y) return y, x end local a, b, n = 1, 2, 0 "
     "for i = 1, 1000000 do a, b = swap(a, b) n = n + a end return n",
     SwappedSum},
    {"Sin and Cos summed",
     {"var x: Double; n, i: Integer;\r\nbegin\r\n  x := 0;\r\n"
      "  for i := 1 to 1000000 do x := x + Sin(i * 0.001) * Cos(i * 0.001);\r\n  n := Round(x * 1000)\r\nend.",
      "float x; int n, i;\r\n{\r\n  x = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) x = x + Sin(i * 0.001) * Cos(i * 0.001);\r\n  n = Round(x * 1000);\r\n}",
      "Dim x As Double\r\nDim n As Integer\r\nDim i As Integer\r\nx = 0\r\n"
      "For i = 1 To 1000000\r\n  x = x + Sin(i * 0.001) * Cos(i * 0.001)\r\nNext\r\nn = Round(x * 1000)",
      "var x = 0, n, i;\r\nfor (i = 1; i <= 1000000; i++) x = x + Sin(i * 0.001) * Cos(i * 0.001);\r\n"
      "n = Round(x * 1000);"},
     "local sin, cos = math.sin, math.cos local x = 0 "
     "for i = 1, 1000000 do x = x + sin(i * 0.001) * cos(i * 0.001) end return math.floor(x * 1000 + 0.5)",
     SinCosSum},
    {"a Variant array of records",
     {"var recs, r: Variant; n, i, k: Integer; total: Double;\r\nbegin\r\n"
      "  recs := VarArrayCreate([0, 99], varVariant);\r\n  for i := 0 to 99 do\r\n  begin\r\n"
      "    r := VarArrayCreate([0, 2], varVariant);\r\n    r[0] := 'item' + IntToStr(i);\r\n    r[1] := i;\r\n"
      "    r[2] := 0.5;\r\n    recs[i] := r\r\n  end;\r\n  n := 0;\r\n  for i := 1 to 1000000 do\r\n  begin\r\n"
      "    k := i mod 100;\r\n    n := n + recs[k][1];\r\n    recs[k][2] := recs[k][2] + 1.5\r\n  end;\r\n"
      "  total := 0;\r\n  for k := 0 to 99 do total := total + recs[k][2];\r\n  n := n + Round(total)\r\nend.",
      "Variant recs, r; int n, i, k; float total;\r\n{\r\n  recs = VarArrayCreate([0, 99], varVariant);\r\n"
      "  for (i = 0; i < 100; i++) {\r\n    r = VarArrayCreate([0, 2], varVariant);\r\n"
      "    r[0] = \"item\" + IntToStr(i);\r\n    r[1] = i;\r\n    r[2] = 0.5;\r\n    recs[i] = r;\r\n  }\r\n  n = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) {\r\n    k = i % 100;\r\n    n = n + recs[k][1];\r\n"
      "    recs[k][2] = recs[k][2] + 1.5;\r\n  }\r\n  total = 0;\r\n"
      "  for (k = 0; k < 100; k++) total = total + recs[k][2];\r\n  n = n + Round(total);\r\n}",
      "Dim recs\r\nDim r\r\nDim n As Integer\r\nDim i As Integer\r\nDim k As Integer\r\nDim total As Double\r\n"
      "recs = VarArrayCreate([0, 99], varVariant)\r\nFor i = 0 To 99\r\n  r = VarArrayCreate([0, 2], varVariant)\r\n"
      "  r[0] = \"item\" & IntToStr(i)\r\n  r[1] = i\r\n  r[2] = 0.5\r\n  recs[i] = r\r\nNext\r\nn = 0\r\n"
      "For i = 1 To 1000000\r\n  k = i Mod 100\r\n  n = n + recs[k][1]\r\n  recs[k][2] = recs[k][2] + 1.5\r\nNext\r\n"
      "total = 0\r\nFor k = 0 To 99\r\n  total = total + recs[k][2]\r\nNext\r\nn = n + Round(total)",
      "var recs = VarArrayCreate([0, 99], varVariant), r, n = 0, i, k, total = 0;\r\n"
      "for (i = 0; i < 100; i++) {\r\n  r = VarArrayCreate([0, 2], varVariant);\r\n  r[0] = \"item\" + IntToStr(i);\r\n"
      "  r[1] = i;\r\n  r[2] = 0.5;\r\n  recs[i] = r;\r\n}\r\n"
      "for (i = 1; i <= 1000000; i++) {\r\n  k = i % 100;\r\n  n = n + recs[k][1];\r\n"
      "  recs[k][2] = recs[k][2] + 1.5;\r\n}\r\n"
      "for (k = 0; k < 100; k++) total = total + recs[k][2];\r\nn = n + Round(total);"},
     "local recs = {} for i = 0, 99 do recs[i] = {name = 'item' .. i, qty = i, amount = 0.5} end "
     "local n = 0 for i = 1, 1000000 do local k = i % 100 local r = recs[k] n = n + r.qty "
     "r.amount = r.amount + 1.5 end "
     "local total = 0 for k = 0, 99 do total = total + recs[k].amount end return n + math.floor(total + 0.5)",
     RecordSums},
    {"bubble sort of a declared array",
     {"var a: array[0..299] of Integer; i, j, t, r, seed, n: Integer;\r\nbegin\r\n  n := 0;\r\n"
      "  for r := 1 to 10 do\r\n  begin\r\n    seed := r;\r\n    for i := 0 to 299 do\r\n    begin\r\n"
      "      seed := (seed * 75 + 74) mod 65537;\r\n      a[i] := seed mod 1000\r\n    end;\r\n"
      "    for i := 0 to 298 do\r\n      for j := 0 to 298 - i do\r\n        if a[j] > a[j + 1] then\r\n"
      "        begin\r\n          t := a[j];\r\n          a[j] := a[j + 1];\r\n          a[j + 1] := t\r\n        end;\r\n"
      "    n := n + a[0] + a[150] + a[299]\r\n  end\r\nend.",
      "int a[300], i, j, t, r, seed, n;\r\n{\r\n  n = 0;\r\n  for (r = 1; r <= 10; r++) {\r\n    seed = r;\r\n"
      "    for (i = 0; i < 300; i++) {\r\n      seed = (seed * 75 + 74) % 65537;\r\n      a[i] = seed % 1000;\r\n    }\r\n"
      "    for (i = 0; i < 299; i++)\r\n      for (j = 0; j < 299 - i; j++)\r\n        if (a[j] > a[j + 1]) {\r\n"
      "          t = a[j];\r\n          a[j] = a[j + 1];\r\n          a[j + 1] = t;\r\n        }\r\n"
      "    n = n + a[0] + a[150] + a[299];\r\n  }\r\n}",
      "Dim a[300] As Integer\r\nDim i As Integer\r\nDim j As Integer\r\nDim t As Integer\r\nDim r As Integer\r\n"
      "Dim seed As Integer\r\nDim n As Integer\r\nn = 0\r\nFor r = 1 To 10\r\n  seed = r\r\n  For i = 0 To 299\r\n"
      "    seed = (seed * 75 + 74) Mod 65537\r\n    a[i] = seed Mod 1000\r\n  Next\r\n  For i = 0 To 298\r\n"
      "    For j = 0 To 298 - i\r\n      If a[j] > a[j + 1] Then\r\n        t = a[j]\r\n        a[j] = a[j + 1]\r\n"
      "        a[j + 1] = t\r\n      End If\r\n    Next\r\n  Next\r\n  n = n + a[0] + a[150] + a[299]\r\nNext",
      "var a[300], i, j, t, r, seed, n = 0;\r\nfor (r = 1; r <= 10; r++) {\r\n  seed = r;\r\n"
      "  for (i = 0; i < 300; i++) {\r\n    seed = (seed * 75 + 74) % 65537;\r\n    a[i] = seed % 1000;\r\n  }\r\n"
      "  for (i = 0; i < 299; i++)\r\n    for (j = 0; j < 299 - i; j++)\r\n      if (a[j] > a[j + 1]) {\r\n"
      "        t = a[j];\r\n        a[j] = a[j + 1];\r\n        a[j + 1] = t;\r\n      }\r\n"
      "  n = n + a[0] + a[150] + a[299];\r\n}"},
     "local a, n = {}, 0 for r = 1, 10 do local seed = r for i = 0, 299 do seed = (seed * 75 + 74) % 65537 "
     "a[i] = seed % 1000 end for i = 0, 298 do for j = 0, 298 - i do if a[j] > a[j + 1] then "
     "a[j], a[j + 1] = a[j + 1], a[j] end end end n = n + a[0] + a[150] + a[299] end return n",
     SortedSums},
    {"Chinese names compared with <",
     {"var keys: array[0..999] of String; s, g: String; n, i, a, b, c: Integer;\r\nbegin\r\n"
      "  s := '张王李赵刘陈杨黄周吴';\r\n  g := '伟芳娜敏静丽强磊军洋';\r\n"
      "  for a := 0 to 9 do\r\n    for b := 0 to 9 do\r\n      for c := 0 to 9 do\r\n"
      "        keys[a * 100 + b * 10 + c] := Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "  n := 0;\r\n  for i := 1 to 200000 do\r\n    if keys[i mod 1000] < keys[i * 7 mod 1000] then n := n + 1\r\nend.",
      "string keys[1000]; string s, g; int n, i, a, b, c;\r\n{\r\n"
      "  s = \"张王李赵刘陈杨黄周吴\";\r\n  g = \"伟芳娜敏静丽强磊军洋\";\r\n"
      "  for (a = 0; a < 10; a++)\r\n    for (b = 0; b < 10; b++)\r\n      for (c = 0; c < 10; c++)\r\n"
      "        keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "  n = 0;\r\n  for (i = 1; i <= 200000; i++)\r\n    if (keys[i % 1000] < keys[i * 7 % 1000]) n = n + 1;\r\n}",
      "Dim keys[1000] As String\r\nDim s As String\r\nDim g As String\r\nDim n As Integer\r\nDim i As Integer\r\n"
      "Dim a As Integer\r\nDim b As Integer\r\nDim c As Integer\r\ns = \"张王李赵刘陈杨黄周吴\"\r\ng = \"伟芳娜敏静丽强磊军洋\"\r\n"
      "For a = 0 To 9\r\n  For b = 0 To 9\r\n    For c = 0 To 9\r\n"
      "      keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) & Copy(g, b + 1, 1) & Copy(g, c + 1, 1)\r\n"
      "    Next\r\n  Next\r\nNext\r\n"
      "n = 0\r\nFor i = 1 To 200000\r\n  If keys[i Mod 1000] < keys[i * 7 Mod 1000] Then n = n + 1\r\nNext",
      "var keys[1000], s = \"张王李赵刘陈杨黄周吴\", g = \"伟芳娜敏静丽强磊军洋\", n = 0, i, a, b, c;\r\n"
      "for (a = 0; a < 10; a++)\r\n  for (b = 0; b < 10; b++)\r\n    for (c = 0; c < 10; c++)\r\n"
      "      keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "for (i = 1; i <= 200000; i++)\r\n  if (keys[i % 1000] < keys[i * 7 % 1000]) n = n + 1;"},
     "local s = {'张', '王', '李', '赵', '刘', '陈', '杨', '黄', '周', '吴'} "
     "local g = {'伟', '芳', '娜', '敏', '静', '丽', '强', '磊', '军', '洋'} "
     "local keys = {} for a = 0, 9 do for b = 0, 9 do for c = 0, 9 do "
     "keys[a * 100 + b * 10 + c] = s[a + 1] .. g[b + 1] .. g[c + 1] end end end "
     "local n = 0 for i = 1, 200000 do if keys[i % 1000] < keys[i * 7 % 1000] then n = n + 1 end end return n",
     LessCount, "n", true},
    {"Copy(s, i, 1) over a Chinese text",
     {"var s: String; n, r, i: Integer;\r\nbegin\r\n  s := '';\r\n"
      "  for i := 1 to 20 do s := s + '中文合同编号张李项目金额日期客户';\r\n  n := 0;\r\n"
      "  for r := 1 to 500 do\r\n    for i := 1 to Length(s) do\r\n      if Copy(s, i, 1) = '中' then n := n + 1\r\nend.",
      "string s; int n, r, i;\r\n{\r\n  s = \"\";\r\n"
      "  for (i = 1; i <= 20; i++) s = s + \"中文合同编号张李项目金额日期客户\";\r\n  n = 0;\r\n"
      "  for (r = 1; r <= 500; r++)\r\n    for (i = 1; i <= Length(s); i++)\r\n"
      "      if (Copy(s, i, 1) == \"中\") n = n + 1;\r\n}",
      "Dim s As String\r\nDim n As Integer\r\nDim r As Integer\r\nDim i As Integer\r\ns = \"\"\r\n"
      "For i = 1 To 20\r\n  s = s & \"中文合同编号张李项目金额日期客户\"\r\nNext\r\nn = 0\r\n"
      "For r = 1 To 500\r\n  For i = 1 To Length(s)\r\n    If Copy(s, i, 1) = \"中\" Then n = n + 1\r\n  Next\r\nNext",
      "var s = \"\", n = 0, r, i;\r\nfor (i = 1; i <= 20; i++) s = s + \"中文合同编号张李项目金额日期客户\";\r\n"
      "for (r = 1; r <= 500; r++)\r\n  for (i = 1; i <= Length(s); i++)\r\n"
      "    if (Copy(s, i, 1) == \"中\") n = n + 1;"},
     "local s = string.rep('中文合同编号张李项目金额日期客户', 20) local char, codes = utf8.char, utf8.codes "
     "local n = 0 for r = 1, 500 do for _, c in codes(s) do if char(c) == '中' then n = n + 1 end end end return n",
     CopyCount},
    {"IndexOf on an unsorted list of Chinese names",
     {"var sl: TStringList; keys: array[0..999] of String; s, g: String; n, i, a, b, c: Integer;\r\nbegin\r\n"
      "  s := '张王李赵刘陈杨黄周吴';\r\n  g := '伟芳娜敏静丽强磊军洋';\r\n"
      "  for a := 0 to 9 do\r\n    for b := 0 to 9 do\r\n      for c := 0 to 9 do\r\n"
      "        keys[a * 100 + b * 10 + c] := Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "  sl := TStringList.Create;\r\n  for i := 0 to 499 do sl.Add(keys[i * 2]);\r\n"
      "  n := 0;\r\n  for i := 1 to 2000 do n := n + sl.IndexOf(keys[i mod 1000]) + 1;\r\n"
      "  sl.Free\r\nend.",
      "TStringList sl; string keys[1000]; string s, g; int n, i, a, b, c;\r\n{\r\n"
      "  s = \"张王李赵刘陈杨黄周吴\";\r\n  g = \"伟芳娜敏静丽强磊军洋\";\r\n"
      "  for (a = 0; a < 10; a++)\r\n    for (b = 0; b < 10; b++)\r\n      for (c = 0; c < 10; c++)\r\n"
      "        keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "  sl = new TStringList;\r\n  for (i = 0; i < 500; i++) sl.Add(keys[i * 2]);\r\n"
      "  n = 0;\r\n  for (i = 1; i <= 2000; i++) n = n + sl.IndexOf(keys[i % 1000]) + 1;\r\n"
      "  sl.Free;\r\n}",
      "Dim sl As TStringList\r\nDim keys[1000] As String\r\nDim s As String\r\nDim g As String\r\n"
      "Dim n As Integer\r\nDim i As Integer\r\nDim a As Integer\r\nDim b As Integer\r\n"
      "Dim c As Integer\r\ns = \"张王李赵刘陈杨黄周吴\"\r\ng = \"伟芳娜敏静丽强磊军洋\"\r\n"
      "For a = 0 To 9\r\n  For b = 0 To 9\r\n    For c = 0 To 9\r\n"
      "      keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) & Copy(g, b + 1, 1) & Copy(g, c + 1, 1)\r\n"
      "    Next\r\n  Next\r\nNext\r\n"
      "sl = New TStringList\r\nFor i = 0 To 499\r\n  sl.Add(keys[i * 2])\r\nNext\r\n"
      "n = 0\r\nFor i = 1 To 2000\r\n  n = n + sl.IndexOf(keys[i Mod 1000]) + 1\r\nNext\r\nsl.Free",
      "var sl, keys[1000], s = \"张王李赵刘陈杨黄周吴\", g = \"伟芳娜敏静丽强磊军洋\", n = 0, i, a, b, c;\r\n"
      "for (a = 0; a < 10; a++)\r\n  for (b = 0; b < 10; b++)\r\n    for (c = 0; c < 10; c++)\r\n"
      "      keys[a * 100 + b * 10 + c] = Copy(s, a + 1, 1) + Copy(g, b + 1, 1) + Copy(g, c + 1, 1);\r\n"
      "sl = new TStringList();\r\nfor (i = 0; i < 500; i++) sl.Add(keys[i * 2]);\r\n"
      "for (i = 1; i <= 2000; i++) n = n + sl.IndexOf(keys[i % 1000]) + 1;\r\nsl.Free;"},
     "local s = {'张', '王', '李', '赵', '刘', '陈', '杨', '黄', '周', '吴'} "
     "local g = {'伟', '芳', '娜', '敏', '静', '丽', '强', '磊', '军', '洋'} "
     "local keys = {} for a = 0, 9 do for b = 0, 9 do for c = 0, 9 do "
     "keys[a * 100 + b * 10 + c] = s[a + 1] .. g[b + 1] .. g[c + 1] end end end "
     "local list = {} for i = 0, 499 do list[#list + 1] = keys[i * 2] end "
     "local function indexOf(key) for j = 1, #list do if list[j] == key then return j - 1 end end return -1 end "
     "local n = 0 for i = 1, 2000 do n = n + indexOf(keys[i % 1000]) + 1 end return n",
     IndexOfSum},
};
constexpr int kIdiomCount = sizeof kIdioms / sizeof kIdioms[0];

// ---- the two sides: compile (untimed), run, read the result

using bench::TLuaSide;
using bench::TScriptSide;

String LuaChunk(const TIdiom& I) { return I.LuaInCodePage ? Utf8ToGb18030(I.Lua) : String(I.Lua); }

// range(0): the idiom; range(1): the language.
void BM_Idiom(benchmark::State& state) {
  const int idiom = static_cast<int>(state.range(0)), language = static_cast<int>(state.range(1));
  state.SetLabel(String(kIdioms[idiom].Name) + " " + kLanguages[language]);
  const std::string expected = kIdioms[idiom].Expected();
  TScriptSide ours(kIdioms[idiom].Text[language], kLanguages[language], kIdioms[idiom].ResultVar);
  TLuaSide lua(LuaChunk(kIdioms[idiom]).c_str());
  bench::MeasureCheckedSides(state, ours, lua, expected);
}

void EveryIdiom(benchmark::internal::Benchmark* B) {
  for (int i = 0; i < kIdiomCount; ++i)
    for (int l = 0; l < kLanguageCount; ++l) B->Args({i, l});
}

BENCHMARK(BM_Idiom)
    ->Apply(EveryIdiom)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// bench_script_idioms --idiom=I --language=L --runs=R runs idiom I in language L (0
// PascalScript .. 3 JScript; 4 its Lua text) R times and nothing else, for a profiler.
int RunForProfiler(int Idiom, int Language, int Runs) {
  if (Idiom < 0 || Idiom >= kIdiomCount || Language < 0 || Language > kLanguageCount) return 2;
  const std::string expected = kIdioms[Idiom].Expected();
  String fault;
  auto runs = [&](auto& Side) {
    for (int r = 0; r < Runs && fault.empty(); ++r)
      if (!Side.Run() || !(fault = bench::SideFault(Side, expected)).empty()) fault = bench::SideFault(Side, expected);
  };
  if (Language == kLanguageCount) {
    TLuaSide lua(LuaChunk(kIdioms[Idiom]).c_str());
    runs(lua);
  } else {
    TScriptSide ours(kIdioms[Idiom].Text[Language], kLanguages[Language], kIdioms[Idiom].ResultVar);
    if (ours.Error().empty()) runs(ours);
    else fault = ours.Error();
  }
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s\n", fault.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strncmp(argv[1], "--idiom=", 8) == 0 && std::strncmp(argv[2], "--language=", 11) == 0 &&
      std::strncmp(argv[3], "--runs=", 7) == 0)
    return RunForProfiler(std::atoi(argv[1] + 8), std::atoi(argv[2] + 11), std::atoi(argv[3] + 7));
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    const std::string suffix = "/min_time:0.300/repeats:" + std::to_string(kRepetitions) + "/manual_time";
    for (int i = 0; i < kIdiomCount; ++i)
      for (int l = 0; l < kLanguageCount; ++l)
        bench::PrintRatio(std::string(kIdioms[i].Name) + " " + kLanguages[l],
                          times.Counter("BM_Idiom/" + std::to_string(i) + "/" + std::to_string(l) + suffix, "time_ratio"),
                          kGoal);
  });
}
