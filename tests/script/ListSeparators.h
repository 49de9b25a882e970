#pragma once
// Lists of every kind in the four languages, whole and broken at a separator. Each row is a
// program with '@' where a list of two items stands; Whole is that list. Broken, the list has
// a separator too many:
// - trailing ("1, 0, "): refused at the first token after the last separator, with the error
//   naming the item a separator promises (ItemError), unless the language lets a separator
//   end that list (TrailingAccepted: JScript's array literal, as ECMAScript 5 does);
// - doubled ("1, , 0"): refused at the second separator, with ItemError (or, where a
//   separator may end the list, "']' expected");
// - leading (", 1, 0"): refused with LeadError, at the separator unless LeadPos says where.
// Whole, it runs and emits Emitted. The script tests check all four in the engine; the
// differential tests hold the Pascal and JScript ones to Free Pascal and Duktape.
#include <string>

struct TListRow {
  const char* Language;
  const char* List;      // what kind of list
  const char* Template;  // the program, '@' where the list stands
  const char* Whole;     // the list of two items; its first separator is the list's
  const char* Emitted;
  const char* ItemError;
  const char* LeadError;
  const char* LeadPos = nullptr;  // "L:C"; nullptr: at the leading separator
  bool TrailingAccepted = false;
  // Whether Duktape runs the whole program to the same values (JScript rows): `case 1, 0:` is
  // one label by the comma operator there, and `i in [...]` asks for a key.
  bool DuktapeRuns = true;
  // The program as the reference language writes it, where it declares differently ('@' as in
  // Template); nullptr: Template.
  const char* Reference = nullptr;
};

enum class TListBreak { Trailing, Doubled, Leading };
inline constexpr TListBreak kListBreaks[] = {TListBreak::Trailing, TListBreak::Doubled, TListBreak::Leading};

inline const char* ListBreakName(TListBreak B) {
  return B == TListBreak::Trailing ? "trailing" : B == TListBreak::Doubled ? "doubled" : "leading";
}

// The separator: the first character of Whole that is neither a letter, a digit, a blank nor
// part of a bracket or quote.
inline std::string ListSeparator(const TListRow& Row) {
  const std::string whole = Row.Whole;
  for (char c : whole)
    if (c == ',' || c == ';') return std::string(1, c);
  return ",";
}

// The program with the list broken as asked, and where the error stands in it (an offset).
struct TBrokenList {
  std::string Text;
  std::size_t ErrorAt = 0;
};

inline TBrokenList BreakList(const TListRow& Row, TListBreak B, const char* Template = nullptr) {
  const std::string tmpl = Template ? Template : Row.Template, whole = Row.Whole, sep = ListSeparator(Row);
  const std::size_t at = tmpl.find('@');
  std::string list;
  std::size_t errorInList = 0;
  switch (B) {
    case TListBreak::Trailing: list = whole + sep + " "; break;
    case TListBreak::Doubled: {
      const std::size_t first = whole.find(sep);
      list = whole.substr(0, first + 1) + " " + sep + whole.substr(first + 1);
      errorInList = first + 2;
      break;
    }
    case TListBreak::Leading: list = sep + " " + whole; break;
  }
  TBrokenList r;
  r.Text = tmpl.substr(0, at) + list + tmpl.substr(at + 1);
  if (B == TListBreak::Trailing) {
    // The first token after the list: blanks skipped, a line end being a token where it ends
    // a statement (it is the position of its CR).
    r.ErrorAt = r.Text.find_first_not_of(' ', at + list.size());
  } else {
    r.ErrorAt = at + errorInList;
  }
  return r;
}

// "L:C" of an offset, lines ended by CR LF, columns counted in bytes (the programs are ASCII).
inline std::string ListLineCol(const std::string& Text, std::size_t Offset) {
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < Offset; ++i)
    if (Text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return std::to_string(line) + ":" + std::to_string(Offset - lineStart + 1);
}

inline std::string WholeList(const TListRow& Row, const char* Template = nullptr) {
  std::string s = Template ? Template : Row.Template;
  return s.replace(s.find('@'), 1, Row.Whole);
}

inline constexpr const char* kExpressionExpected = "Expression expected";
inline constexpr const char* kIdentifierExpected = "Identifier expected";
inline constexpr const char* kSyntaxError = "语法错误";
// Where a separator may end the list, one doubled ends it there: the list's end is wanted.
inline constexpr const char* kBracketExpected = "']' expected";

inline const char* ListError(const TListRow& Row, TListBreak B) {
  if (B == TListBreak::Leading) return Row.LeadError;
  return B == TListBreak::Doubled && Row.TrailingAccepted ? kBracketExpected : Row.ItemError;
}

// clang-format off
inline const TListRow kListRows[] = {
    // ---- PascalScript
    {"PascalScript", "case labels", "var i: Integer; begin i := 0; case i of @: Emit('a'); 2: Emit('b') end end.",
     "1, 0", "a", kExpressionExpected, kExpressionExpected},
    {"PascalScript", "set", "var i: Integer; begin i := 2; if i in [@] then Emit('in') else Emit('out') end.",
     "1, 2", "in", kExpressionExpected, kExpressionExpected},
    {"PascalScript", "arguments",
     "function F(a: Integer; b: Integer = 5; c: Integer = 7): Integer; begin Result := a * 100 + b * 10 + c end; "
     "begin Emit(F(@)) end.",
     "1, 2", "127", kExpressionExpected, "')' expected"},
    {"PascalScript", "declarations", "var @: Integer; begin x := 1; y := 2; Emit(x + y) end.",
     "x, y", "3", kIdentifierExpected, kIdentifierExpected},
    {"PascalScript", "open array", "begin Emit(Format('%d-%d', [@])) end.",
     "1, 2", "1-2", kExpressionExpected, kExpressionExpected},
    {"PascalScript", "indexes", "var a: array[0..2, 0..2] of Integer; begin a[1, 2] := 5; Emit(a[@]) end.",
     "1, 2", "5", kExpressionExpected, "']' expected"},
    {"PascalScript", "parameters",
     "function F(@): Integer; begin Result := a * 10 + b end; begin Emit(F(1, 2)) end.",
     "a: Integer; b: Integer", "12", kIdentifierExpected, kIdentifierExpected},
    {"PascalScript", "array bounds", "var a: array[@] of Integer; begin a[1, 2] := 5; Emit(a[1, 2]) end.",
     "0..2, 0..2", "5", kExpressionExpected, kExpressionExpected},
    // ---- C++Script
    {"C++Script", "case labels", "int i; { i = 0; switch (i) { case @: Emit(\"a\"); case 2: Emit(\"b\"); } }",
     "1, 0", "a", kExpressionExpected, kExpressionExpected},
    {"C++Script", "set", "int i; { i = 2; if (i in [@]) Emit(\"in\"); else Emit(\"out\"); }",
     "1, 2", "in", kExpressionExpected, kExpressionExpected},
    {"C++Script", "arguments",
     "int F(int a, int b = 5, int c = 7) { return a * 100 + b * 10 + c; } { Emit(F(@)); }",
     "1, 2", "127", kExpressionExpected, "')' expected"},
    // A declaration begins with its type as a statement does with a name: a list that never
    // began is no declaration, and the text is no program there.
    {"C++Script", "declarations", "int @; { x = 1; y = 2; Emit(x + y); }",
     "x, y", "3", kIdentifierExpected, "'{' expected", "1:1"},
    {"C++Script", "open array", "{ Emit(Format(\"%d-%d\", [@])); }",
     "1, 2", "1-2", kExpressionExpected, kExpressionExpected},
    {"C++Script", "indexes", "int a[3, 3]; { a[1, 2] = 5; Emit(a[@]); }",
     "1, 2", "5", kExpressionExpected, kExpressionExpected},
    {"C++Script", "parameters", "int F(@) { return a * 10 + b; } { Emit(F(1, 2)); }",
     "int a, int b", "12", kIdentifierExpected, "')' expected"},
    {"C++Script", "for parts", "int i, j; { for (@; i < 3; i++) j = j + i; Emit(j); }",
     "i = 0, j = 10", "13", "Statement expected", "';' expected"},
    // ---- BasicScript
    {"BasicScript", "case labels", "i = 0\r\nSelect Case i\r\nCase @:\r\nEmit(\"a\")\r\nCase 2:\r\nEmit(\"b\")\r\nEnd Select",
     "1, 0", "a", kExpressionExpected, kSyntaxError},
    {"BasicScript", "set", "i = 2\r\nIf i In [@] Then\r\nEmit(\"in\")\r\nElse\r\nEmit(\"out\")\r\nEnd If",
     "1, 2", "in", kExpressionExpected, kExpressionExpected},
    {"BasicScript", "arguments",
     "Function F(a, b = 5, c = 7)\r\nReturn a * 100 + b * 10 + c\r\nEnd Function\r\nEmit(F(@))",
     "1, 2", "127", kExpressionExpected, "')' expected"},
    {"BasicScript", "declarations", "Dim @\r\nx = 1\r\ny = 2\r\nEmit(x + y)",
     "x, y", "3", kIdentifierExpected, kIdentifierExpected},
    {"BasicScript", "open array", "Emit(Format(\"%d-%d\", [@]))",
     "1, 2", "1-2", kExpressionExpected, kExpressionExpected},
    {"BasicScript", "indexes", "Dim a[3, 3]\r\na[1, 2] = 5\r\nEmit(a[@])",
     "1, 2", "5", kExpressionExpected, kExpressionExpected},
    {"BasicScript", "parameters", "Function F(@)\r\nReturn a * 10 + b\r\nEnd Function\r\nEmit(F(1, 2))",
     "a, b", "12", kIdentifierExpected, kIdentifierExpected},
    // ---- JScript
    {"JScript", "case labels", "var i = 0; switch (i) { case @: Emit(\"a\"); case 2: Emit(\"b\"); }",
     "1, 0", "a", kExpressionExpected, kExpressionExpected, nullptr, false, false},
    {"JScript", "set", "var i = 2; if (i in [@]) Emit(\"in\"); else Emit(\"out\");",
     "1, 2", "in", kExpressionExpected, kExpressionExpected, nullptr, true, false},
    {"JScript", "arguments", "function F(a, b) { return a * 10 + b; } Emit(F(@));",
     "1, 2", "12", kExpressionExpected, "')' expected"},
    {"JScript", "declarations", "var @; x = 1; y = 2; Emit(x + y);",
     "x, y", "3", kIdentifierExpected, kIdentifierExpected},
    {"JScript", "open array", "Emit(Format(\"%d-%d\", [@]));",
     "1, 2", "1-2", kExpressionExpected, kExpressionExpected, nullptr, true, false},
    // Two indexes in the engine, the comma operator's one in the reference: 5 either way.
    {"JScript", "indexes", "var a[3, 3]; a[1, 2] = 5; Emit(a[@]);",
     "1, 2", "5", kExpressionExpected, kExpressionExpected, nullptr, false, true, "var a = []; a[1, 2] = 5; Emit(a[@]);"},
    {"JScript", "parameters", "function F(@) { return a * 10 + b; } Emit(F(1, 2));",
     "a, b", "12", kIdentifierExpected, "')' expected"},
    {"JScript", "array literal", "var a = [@]; Emit(a[0] + a[1]);",
     "1, 2", "3", kExpressionExpected, kExpressionExpected, nullptr, true},
};
// clang-format on
