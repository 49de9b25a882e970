#pragma once
// Half-written programs in the four languages: each template has an operator (two or more of
// one level, or one) with nothing after it where '@' stands, in a statement, a condition, an
// argument or an index. Without '@' the text is refused where the operand is missing: the
// first token after the operator, worked out from the text (a line end is a token in
// BasicScript). With Operand in place of '@' it is a whole program that runs and emits
// Emitted. The script tests check both in the engine; the differential tests run the whole
// Pascal and JScript programs in Free Pascal and Duktape too.
#include <string>

struct THalfWritten {
  const char* Language;
  const char* Template;
  const char* Operand;
  // The error: the grammars' own where the operand after the operator carries one, else the
  // parser's for a repetition that stops half-way.
  const char* Error;
  const char* Pos;
  const char* Emitted;
};

inline constexpr const char* kHalfSyntax = "语法错误";
inline constexpr const char* kHalfExpressionExpected = "Expression expected";

// The template with '@' replaced by Text.
inline std::string HalfWrittenText(const THalfWritten& Row, const std::string& Text) {
  std::string s = Row.Template;
  return s.replace(s.find('@'), 1, Text);
}

// clang-format off
inline constexpr THalfWritten kHalfWritten[] = {
      {"PascalScript", "var v: Variant; begin v := 1 + 2 + @; Emit(v) end.", "3", kHalfSyntax, "1:36", "6"},
      {"PascalScript", "var v: Variant; begin v := 2 * 3 * @; Emit(v) end.", "4", kHalfSyntax, "1:36", "24"},
      {"PascalScript", "var b: Boolean; begin b := 1 < 9 = @; Emit(b) end.", "True", kHalfSyntax, "1:36", "True"},
      {"PascalScript", "var v: Variant; begin v := 1 - 2 or @; Emit(v) end.", "8", kHalfSyntax, "1:37", "-1"},
      {"PascalScript", "begin Emit(7 div 2 mod @) end.", "2", kHalfSyntax, "1:24", "1"},
      {"PascalScript", "begin Emit(1 shl 2 shl @) end.", "1", kHalfSyntax, "1:24", "8"},
      {"PascalScript", "var v: Variant; begin v := 1 + @; Emit(v) end.", "3", kHalfSyntax, "1:32", "4"},
      {"PascalScript", "var a, b: Integer; begin a := 1; b := 2; if (a > 0) and (b > 0) and @then Emit(1) else Emit(0) end.", "(a < b) ", kHalfSyntax, "1:69", "1"},
      {"PascalScript", "var i: Integer; begin i := 0; while (i < 3) or (i = 10) or @do i := i + 1; Emit(i) end.", "False ", kHalfSyntax, "1:60", "3"},
      {"PascalScript", "var i: Integer; begin i := 0; repeat i := i + 1 until i = 3 = @; Emit(i) end.", "True", kHalfSyntax, "1:63", "3"},
      {"PascalScript", "begin case 2 * 3 - @of 5: Emit(5) end end.", "1 ", kHalfSyntax, "1:20", "5"},
      {"PascalScript", "var i, s: Integer; begin s := 0; for i := 1 to 2 + @do s := s + i; Emit(s) end.", "1 ", kHalfSyntax, "1:52", "6"},
      {"PascalScript", "begin Emit(1 + 2 + @) end.", "3", kHalfSyntax, "1:20", "6"},
      {"PascalScript", "function F(a, b: Integer): Integer; begin Result := a * b end; begin Emit(F(1 + 2 + @, 4)) end.", "3", kHalfSyntax, "1:85", "24"},
      {"PascalScript", "begin Emit(3 in [1, 2 + @]) end.", "1", kHalfSyntax, "1:25", "True"},
      {"PascalScript", "var a: array[0..9] of Integer; begin a[1 + 2 + @] := 5; Emit(a[6]) end.", "3", kHalfSyntax, "1:48", "5"},
      {"PascalScript", "var a: array[0..9] of Integer; begin a[6] := 5; Emit(a[2 * 3 * @]) end.", "1", kHalfSyntax, "1:64", "5"},
      {"PascalScript", "var b: Boolean; begin b := not not @; Emit(b) end.", "True", kHalfExpressionExpected, "1:36", "True"},
      {"C++Script", "int v; { v = 1 + 2 + @; Emit(v); }", "3", kHalfSyntax, "1:22", "6"},
      {"C++Script", "bool b; { b = 1 < 9 == @; Emit(b); }", "(2 > 1)", kHalfSyntax, "1:24", "True"},
      {"C++Script", "{ Emit(17 % 5 * @); }", "3", kHalfSyntax, "1:17", "6"},
      {"C++Script", "{ Emit(1 << 2 << @); }", "1", kHalfSyntax, "1:18", "8"},
      {"C++Script", "int a, b; { a = 1; b = 2; if ((a > 0) && (b > 0) && @) Emit(1); else Emit(0); }", "(a < b)", kHalfExpressionExpected, "1:53", "1"},
      {"C++Script", "int i; { i = 0; while ((i < 3) || (i == 10) || @) i++; Emit(i); }", "(i == 20)", kHalfExpressionExpected, "1:48", "3"},
      {"C++Script", "int i, s; { s = 0; for (i = 1; i <= 2 + @; i++) s = s + i; Emit(s); }", "1", kHalfSyntax, "1:41", "6"},
      {"C++Script", "{ Emit(1 + 2 + @); }", "3", kHalfSyntax, "1:16", "6"},
      {"C++Script", "int a[10]; { a[1 + 2 + @] = 5; Emit(a[6]); }", "3", kHalfSyntax, "1:24", "5"},
      {"BasicScript", "v = 1 + 2 + @\r\nEmit(v)", "3", kHalfSyntax, "1:13", "6"},
      {"BasicScript", "b = 1 < 9 = @\r\nEmit(b)", "True", kHalfSyntax, "1:13", "True"},
      {"BasicScript", "Emit(\"a\" & \"b\" & @)", "\"c\"", kHalfSyntax, "1:18", "abc"},
      {"BasicScript", "Emit(17 Mod 5 * @)", "3", kHalfSyntax, "1:17", "6"},
      {"BasicScript", "a = 1\r\nb = 2\r\nIf (a > 0) And (b > 0) And @Then\r\nEmit(1)\r\nElse\r\nEmit(0)\r\nEnd If", "(a < b) ", kHalfExpressionExpected, "3:28", "1"},
      {"BasicScript", "i = 0\r\nWhile (i < 3) Or (i = 10) Or @\r\ni = i + 1\r\nWend\r\nEmit(i)", "(i = 20)", kHalfExpressionExpected, "2:30", "3"},
      {"BasicScript", "Emit(1 + 2 + @)", "3", kHalfSyntax, "1:14", "6"},
      {"BasicScript", "Dim a[10]\r\na[1 + 2 + @] = 5\r\nEmit(a[6])", "3", kHalfSyntax, "2:11", "5"},
      {"JScript", "var v = 1 + 2 + @; Emit(v);", "3", kHalfSyntax, "1:17", "6"},
      {"JScript", "v = 2 * 3 * @; Emit(v);", "4", kHalfSyntax, "1:13", "24"},
      {"JScript", "var b = 1 < 9 == @; Emit(b);", "(2 > 1)", kHalfSyntax, "1:18", "True"},
      {"JScript", "Emit(17 % 5 * @);", "3", kHalfSyntax, "1:15", "6"},
      {"JScript", "var a = 1, b = 2; if ((a > 0) && (b > 0) && @) Emit(1); else Emit(0);", "(a < b)", kHalfExpressionExpected, "1:45", "1"},
      {"JScript", "var i = 0; while ((i < 3) || (i == 10) || @) i++; Emit(i);", "(i == 20)", kHalfExpressionExpected, "1:43", "3"},
      {"JScript", "var s = 0; for (var i = 1; i <= 2 + @; i++) s = s + i; Emit(s);", "1", kHalfSyntax, "1:37", "6"},
      {"JScript", "Emit(1 + 2 + @);", "3", kHalfSyntax, "1:14", "6"},
      {"JScript", "function F(a, b) { return a * b; } Emit(F(1 + 2 + @, 4));", "3", kHalfSyntax, "1:51", "24"},
      {"JScript", "var a = [10, 20, 30, 40, 50, 60, 70]; Emit(a[1 + 2 + @]);", "3", kHalfSyntax, "1:54", "70"},
};
// clang-format on
