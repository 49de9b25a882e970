// The text form of the component stream: window layouts under resources/.
//
//   object Frm_Main: TFrm_Main
//     Caption = '合同管理'
//     Font.Name = 'Tahoma'
//     Items.Strings = (
//       'a'
//       'b')
//     Columns = <
//       item
//         Title = 'x'
//       end>
//     object Btn_OK: TButton
//       OnClick = Btn_OKClick
//     end
//   end
#include "core/LayoutText.h"

#include "core/Filer.h"
#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/SysUtils_p.h"
#include "core/Format.h"
#include "core/UserTexts.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Bounds the recursion of both the parser and the emitter, so that deeply nested input raises an
// error instead of exhausting the stack. Objects and values share one count, and level 200 itself
// still passes.
constexpr int kMaxTextNesting = 200;
constexpr int kStringUnitsPerLine = 64;
constexpr int kBinaryBytesPerLine = 32;

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
using sysutils_impl::HexValue;

// Reads from the stream's current position, not from its start; a stream already at its end gives
// an empty string.
String ReadAll(TStream* in) {
  Int64 n = in->Size() - in->Position();
  String s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) in->ReadBuffer(s.data(), n);
  return s;
}

// ---------------------------------------------------------------- text -> binary

class TTextParser {
public:
  TTextParser(std::string_view text, const String& source, TWriter& w, TTextSourceMap* map)
      : S(text), Source(source), W(w), Map(map) {}

  // One pass with no tree in between: each construct is written as soon as it is read. When an
  // error is raised, the output already holds the part converted so far.
  void Run() {
    if (S.substr(0, 3) == "\xEF\xBB\xBF") P = 3;
    W.WriteSignature();
    SkipBlanks();
    ParseObject(0);
    SkipBlanks();
    if (P < S.size()) Error(STextAfterObject);
  }

private:
  std::string_view S;
  std::size_t P = 0;
  int Line = 1;
  const String& Source;
  TWriter& W;
  TTextSourceMap* Map;

  // A line of 0 stands for the current one. Errors about something left open pass the line where
  // it began, since by then the current line is the end of the text.
  [[noreturn]] void Error(const String& msg, int line = 0) {
    const int at = line ? line : Line;
    throw EParserError(Source.empty() ? Format(SLayoutSyntax, {msg, at}) : Format(SLayoutSyntaxIn, {msg, Source, at}));
  }

  // Gives NUL at the end, so a test for one character needs no bounds check. Loops that must
  // notice the end compare P with the size instead, as a NUL byte in the text looks the same here.
  char Peek() const { return P < S.size() ? S[P] : '\0'; }

  // Line advances only here, which works because no token may contain a line break. Any code that
  // steps over a newline by itself would make later error lines wrong.
  void SkipBlanks() {
    while (P < S.size()) {
      char c = S[P];
      if (c == '\n') ++Line;
      else if (c != ' ' && c != '\t' && c != '\r' && c != '\f') break;
      ++P;
    }
  }

  // Looks without moving P, so the caller can tell a keyword from a property name and leave the
  // name for ParseProperty to read.
  String PeekWord() const {
    std::size_t q = P;
    if (q >= S.size() || !IsIdentStart(S[q])) return {};
    while (q < S.size() && IsIdentChar(S[q])) ++q;
    return String(S.substr(P, q - P));
  }

  String ReadIdent(const char* what) {
    String w = PeekWord();
    if (w.empty()) Error(Format(SExpected, {String(what)}) + Found());
    P += w.size();
    return w;
  }

  String Found() const {
    if (P >= S.size()) return SFoundEnd;
    const std::size_t n = Utf8CharLen(S, P);
    return Format(SFoundText, {String(S.substr(P, n))});
  }

  // Font.Name, Items.Strings
  String ReadDottedName(const char* what) {
    String name = ReadIdent(what);
    // The dot is taken only when a name follows it. Otherwise it stays in place, and the caller's
    // next check rejects it.
    while (Peek() == '.' && P + 1 < S.size() && IsIdentStart(S[P + 1])) {
      ++P;
      name += "." + ReadIdent(what);
    }
    return name;
  }

  void Expect(char c) {
    SkipBlanks();
    if (Peek() != c) Error(Format(SExpected, {"'" + String(1, c) + "'"}) + Found());
    ++P;
  }

  Int64 ReadPlainInteger() {
    SkipBlanks();
    std::size_t start = P;
    if (Peek() == '-') ++P;
    while (IsAsciiDigit(Peek())) ++P;
    Int64 v = 0;
    auto r = std::from_chars(S.data() + start, S.data() + P, v);
    // Catches a lone minus, a missing number and a value beyond 64 bits, since from_chars reports
    // an error for each of them.
    if (r.ec != std::errc() || r.ptr != S.data() + P) Error(Format(SExpected, {String(SKindInteger)}));
    return v;
  }

  // Writes the prefix, class, name, property list and child list, in that order. Each list has its
  // own end mark, and both marks are needed even when the lists are empty, because the emitter
  // reads two of them for each object.
  void ParseObject(int depth) {
    if (depth > kMaxTextNesting) Error(SObjectsNested);
    int line = Line;
    String kw = ReadIdent("'object'");
    TFilerFlags flags;
    if (SameText(kw, "inherited")) flags.Include(ffInherited);
    else if (SameText(kw, "inline")) flags.Include(ffInline);
    else if (!SameText(kw, "object")) Error(Format(SExpected, {String("'object'")}) + Format(SFoundText, {kw}));
    SkipBlanks();
    String first = ReadIdent(SLayoutNameOrClass);
    // A single identifier is the class of an unnamed object. Only a colon turns it into the name:
    // "Btn_OK: TButton" gives the name Btn_OK and the class TButton, while "TButton" alone gives
    // an empty name.
    String name, cls = first;
    SkipBlanks();
    if (Peek() == ':') {
      ++P;
      SkipBlanks();
      name = first;
      cls = ReadIdent(SLayoutClassName);
      SkipBlanks();
    }
    int childPos = 0;
    if (Peek() == '[') {
      ++P;
      childPos = static_cast<int>(ReadPlainInteger());
      Expect(']');
      flags.Include(ffChildPos);
    }
    // The position is taken before the prefix is written, so the entry marks where the object
    // begins in the binary stream.
    if (Map) Map->Add(W.Position(), line);
    W.WritePrefix(flags, childPos);
    W.WriteStr(cls);
    W.WriteStr(name);
    String label = name.empty() ? cls : name;
    bool children = false;
    for (;;) {
      SkipBlanks();
      if (P >= S.size()) Error(Format(SObjectNotClosed, {label}), line);
      String w = PeekWord();
      if (w.empty()) Error(Format(SExpected, {String(SLayoutPropOrEnd)}) + Found());
      if (SameText(w, "end")) {
        P += w.size();
        // Without children the property list is still open here, so two end marks are written.
        // With children, the first child has already closed it and only the child list remains.
        if (!children) W.WriteListEnd();
        W.WriteListEnd();
        return;
      }
      if (SameText(w, "object") || SameText(w, "inherited") || SameText(w, "inline")) {
        if (!children) W.WriteListEnd();
        children = true;
        ParseObject(depth + 1);
        continue;
      }
      // The property list was closed when the first child began, so a later property would have no
      // place in the stream.
      if (children) Error(Format(SPropAfterChildren, {w, label}));
      ParseProperty(depth);
    }
  }

  void ParseProperty(int depth) {
    int line = Line;
    String name = ReadDottedName(SLayoutPropName);
    // Counts the whole dotted path, such as Font.Name, and not each part of it.
    if (name.size() > 255) Error(SPropNameTooLong);
    Expect('=');
    if (Map) Map->Add(W.Position(), line);
    W.WritePropName(name);
    ParseValue(depth + 1);
  }

  // The first character alone decides the kind of value. Names such as True or an enumeration's
  // element go out as identifiers, without a check that they exist.
  void ParseValue(int depth) {
    if (depth > kMaxTextNesting) Error(SValuesNested);
    SkipBlanks();
    char c = Peek();
    if (c == '\'' || c == '#') ParseString();
    else if (IsAsciiDigit(c) || c == '-' || c == '+' || c == '$') ParseNumber();
    else if (c == '[') ParseSet();
    else if (c == '(') ParseList(depth);
    else if (c == '<') ParseCollection(depth);
    else if (c == '{') ParseBinary();
    else if (IsIdentStart(c)) W.WriteIdent(ReadDottedName(SKindIdent));
    else Error(Format(SExpected, {String(SLayoutPropValue)}) + Found());
  }

  // 'text', #13, 'a'#13#10'b', and operands joined by + across lines.
  void ParseString() {
    // Adjoining pieces form one string: 'a'#13#10'b' gives four bytes. A blank between pieces ends
    // the string unless a + follows, so 'a' 'b' inside a list are two values.
    String s;
    for (;;) {
      bool any = false;
      while (Peek() == '\'' || Peek() == '#') {
        any = true;
        if (S[P] == '\'') {
          int line = Line;
          ++P;
          for (;;) {
            if (P >= S.size() || S[P] == '\n' || S[P] == '\r') Error(SUnterminatedString, line);
            if (S[P] == '\'') {
              // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A single
              // one closes the piece.
              if (P + 1 < S.size() && S[P + 1] == '\'') {
                s += '\'';
                P += 2;
                continue;
              }
              ++P;
              break;
            }
            s += S[P++];
          }
        } else {
          ++P;
          // The digit loops below stop once the code passes 0x10FFFF, so a long run of digits
          // cannot overflow 32 bits and wrap round to a valid code.
          std::uint32_t code = 0;
          std::size_t start = P;
          if (Peek() == '$') {
            ++P;
            start = P;
            while (HexValue(Peek()) >= 0 && code <= 0x10FFFF) code = code * 16 + HexValue(S[P++]);
          } else {
            while (IsAsciiDigit(Peek()) && code <= 0x10FFFF) code = code * 10 + (S[P++] - '0');
          }
          if (P == start || code > 0x10FFFF) Error(SInvalidCharCode);
          AppendUtf8(s, code);
        }
      }
      // Also reached after a + with no string behind it, so a dangling + is an error.
      if (!any) Error(Format(SExpected, {String(SKindString)}) + Found());
      // Looks beyond blanks and line breaks for a +. If there is none, P and Line go back
      // together; restoring P alone would count the same line breaks twice.
      std::size_t save = P;
      int saveLine = Line;
      SkipBlanks();
      if (Peek() == '+') {
        ++P;
        SkipBlanks();
        continue;
      }
      P = save;
      Line = saveLine;
      break;
    }
    W.WriteString(s);
  }

  // 12, -5, $FF, 1.5, 2.5e-3, 1.5s (single), 12.34c (currency), 45000.5d (date).
  void ParseNumber() {
    bool neg = false;
    if (Peek() == '-' || Peek() == '+') {
      neg = S[P] == '-';
      ++P;
    }
    if (Peek() == '$') {
      ++P;
      std::size_t start = P;
      std::uint64_t v = 0;
      while (HexValue(Peek()) >= 0) {
        // Sixteen digits fill 64 bits, so a seventeenth is refused before it could shift the first
        // one out. The bits are then taken as signed: $FFFFFFFFFFFFFFFF is -1.
        if (P - start >= 16) Error(SIntegerRange);
        v = v * 16 + static_cast<std::uint64_t>(HexValue(S[P++]));
      }
      if (P == start) Error(Format(SExpected, {String(SLayoutHexDigits)}));
      if (IsIdentChar(Peek())) Error(SInvalidNumber);
      Int64 i = static_cast<Int64>(v);
      W.WriteInteger(neg ? -i : i);
      return;
    }
    std::size_t start = P;
    while (IsAsciiDigit(Peek())) ++P;
    if (P == start) Error(Format(SExpected, {String(SKindNumber)}) + Found());
    bool isFloat = false;
    // A point counts only with a digit after it. In "5." it stays unread and the check after the
    // suffix rejects it.
    if (Peek() == '.' && P + 1 < S.size() && IsAsciiDigit(S[P + 1])) {
      isFloat = true;
      ++P;
      while (IsAsciiDigit(Peek())) ++P;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      // The exponent is looked at through q and taken only when it has digits. For "2e" P stays on
      // the e, which then makes the number invalid.
      std::size_t q = P + 1;
      if (q < S.size() && (S[q] == '+' || S[q] == '-')) ++q;
      if (q < S.size() && IsAsciiDigit(S[q])) {
        isFloat = true;
        P = q;
        while (IsAsciiDigit(Peek())) ++P;
      }
    }
    std::string_view num = S.substr(start, P - start);
    char suffix = 0;
    char c = Peek();
    // A letter is a suffix only when the word ends with it, so "1.5sx" is an error and not a
    // single followed by a name.
    if ((c == 's' || c == 'S' || c == 'c' || c == 'C' || c == 'd' || c == 'D') &&
        !(P + 1 < S.size() && IsIdentChar(S[P + 1]))) {
      suffix = static_cast<char>(c | 0x20);
      ++P;
    }
    if (IsIdentChar(Peek()) || Peek() == '.') Error(SInvalidNumber);
    const char* b = num.data();
    const char* e = num.data() + num.size();
    // The suffix sets the type whether or not there is a fraction: 2s is a single and 45000d a
    // date. Without one, a point or an exponent makes a float and anything else an integer.
    switch (suffix) {
      case 's': {
        float f = 0;
        if (std::from_chars(b, e, f).ec != std::errc()) Error(SInvalidSingle);
        W.WriteSingle(neg ? -f : f);
        return;
      }
      case 'd': {
        double d = 0;
        if (std::from_chars(b, e, d).ec != std::errc()) Error(SInvalidDateValue);
        W.WriteDate(neg ? -d : d);
        return;
      }
      case 'c': WriteCurrencyLiteral(num, neg); return;
      default: break;
    }
    if (!isFloat) {
      std::uint64_t mag = 0;
      auto r = std::from_chars(b, e, mag);
      // The negative side reaches one further, so -9223372036854775808 is accepted while the same
      // digits without the sign are out of range. Negating the unsigned magnitude avoids signed
      // overflow for that value.
      std::uint64_t limit = neg ? (std::uint64_t(1) << 63) : (std::uint64_t(1) << 63) - 1;
      if (r.ec != std::errc() || mag > limit) Error(SIntegerRange);
      W.WriteInteger(neg ? static_cast<Int64>(0 - mag) : static_cast<Int64>(mag));
      return;
    }
    // Up to 17 significant digits name a double (what the writer prints for values that are
    // doubles); more digits keep the full extended precision.
    int digits = 0;
    // Zeros before the first other digit carry no precision and are not counted: 0.00123 has three
    // digits. Zeros after it do count, so 1.50 also has three.
    bool leading = true;
    for (char ch : num) {
      if (ch == 'e' || ch == 'E') break;
      if (!IsAsciiDigit(ch)) continue;
      if (leading && ch == '0') continue;
      leading = false;
      ++digits;
    }
    Extended v;
    if (digits <= 17) {
      double d = 0;
      if (std::from_chars(b, e, d).ec != std::errc()) Error(SInvalidFloatValue);
      v = d;
    } else {
      long double x = 0;
      if (std::from_chars(b, e, x).ec != std::errc()) Error(SInvalidFloatValue);
      v = x;
    }
    W.WriteFloat(neg ? -v : v);
  }

  // Exact: ten-thousandths from the decimal digits, never through a binary float.
  void WriteCurrencyLiteral(std::string_view num, bool neg) {
    // For 12.34c the whole part is 12 and the fraction "34" is padded to 3400, giving 123400
    // ten-thousandths. A fifth decimal is an error and is not rounded away.
    if (num.find_first_of("eE") != std::string_view::npos) Error(SInvalidCurrencyValue);
    std::size_t dot = num.find('.');
    std::string_view whole = num.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : num.substr(dot + 1);
    if (frac.size() > 4) Error(SCurrencyDecimals);
    std::uint64_t w = 0;
    if (std::from_chars(whole.data(), whole.data() + whole.size(), w).ec != std::errc() ||
        w > static_cast<std::uint64_t>(Currency::kMaxUnits))
      Error(SCurrencyRange);
    std::uint64_t f = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Currency::kDecimals); ++i) f = f * 10 + (i < frac.size() ? static_cast<std::uint64_t>(frac[i] - '0') : 0);
    std::uint64_t raw = w * Currency::kScale + f;
    // The whole part was checked before the multiplication, but adding the fraction can still
    // carry the sum past the largest Int64.
    if (raw > static_cast<std::uint64_t>(INT64_MAX)) Error(SCurrencyRange);
    Int64 r = static_cast<Int64>(raw);
    W.WriteCurrency(Currency::FromRaw(neg ? -r : r));
  }

  // Elements are written as strings and an empty string ends the set, so [] writes just that end.
  // A comma must be followed by another element: [a,] is an error.
  void ParseSet() {
    ++P;
    W.WriteValue(vaSet);
    SkipBlanks();
    if (Peek() == ']') {
      ++P;
      W.WriteStr(String());
      return;
    }
    for (;;) {
      SkipBlanks();
      W.WriteStr(ReadIdent(SLayoutSetElement));
      SkipBlanks();
      if (Peek() == ',') {
        ++P;
        continue;
      }
      if (Peek() == ']') {
        ++P;
        break;
      }
      Error(Format(SExpectedEither, {String("','"), String("']'")}) + Found());
    }
    W.WriteStr(String());
  }

  // Values are separated by blanks alone and may be of different kinds, including further lists.
  void ParseList(int depth) {
    int line = Line;
    ++P;
    W.WriteListBegin();
    for (;;) {
      SkipBlanks();
      if (P >= S.size()) Error(SListNotClosed, line);
      if (Peek() == ')') {
        ++P;
        break;
      }
      ParseValue(depth + 1);
    }
    W.WriteListEnd();
  }

  // Each item is a property list, preceded by an integer when the text gives an index in brackets.
  // The emitter tells the two cases apart by the type of the next value.
  void ParseCollection(int depth) {
    int line = Line;
    ++P;
    W.WriteValue(vaCollection);
    for (;;) {
      SkipBlanks();
      if (P >= S.size()) Error(SCollectionNotClosed, line);
      if (Peek() == '>') {
        ++P;
        break;
      }
      int itemLine = Line;
      String kw = ReadIdent("'item'");
      if (!SameText(kw, "item")) Error(Format(SExpected, {String("'item'")}) + Format(SFoundText, {kw}));
      SkipBlanks();
      if (Peek() == '[') {
        ++P;
        W.WriteInteger(ReadPlainInteger());
        Expect(']');
      }
      W.WriteListBegin();
      for (;;) {
        SkipBlanks();
        if (P >= S.size()) Error(SItemNotClosed, itemLine);
        if (SameText(PeekWord(), "end")) {
          P += 3;
          break;
        }
        // The item passes on the collection's own depth and ParseProperty adds one for the value,
        // so collections nested within items still run into the limit.
        ParseProperty(depth);
      }
      W.WriteListEnd();
    }
    W.WriteListEnd();
  }

  void ParseBinary() {
    int line = Line;
    ++P;
    TBytes bytes;
    // Holds the first digit of a pair, or -1 between pairs. Blanks may fall anywhere, even inside
    // a pair: {0A F F} gives the bytes 10 and 255.
    int hi = -1;
    for (;;) {
      SkipBlanks();
      if (P >= S.size()) Error(SBinaryNotClosed, line);
      if (S[P] == '}') {
        ++P;
        break;
      }
      int v = HexValue(S[P]);
      if (v < 0) Error(SInvalidBinaryData + Found());
      ++P;
      if (hi < 0) {
        hi = v;
      } else {
        bytes.push_back(static_cast<Byte>(hi * 16 + v));
        hi = -1;
      }
    }
    if (hi >= 0) Error(SBinaryOddDigits, line);
    W.WriteBinary(bytes.data(), static_cast<Int64>(bytes.size()));
  }
};

// ---------------------------------------------------------------- binary -> text

String Indent(int level) { return String(static_cast<std::size_t>(2 * level), ' '); }

// The shortest text that reads back as the same value; always with a point or an exponent so
// it stays a float.
String DoubleText(double d) {
  // The text form has no literal for infinity or NaN, so such a value stops the writing here.
  if (!std::isfinite(d)) throw EWriteError(SNonFiniteFloat);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  String s(buf, r.ptr);
  // Without this, 100 would be read back as an integer. It is written as 100.0, while 1e+30
  // already shows that it is a float.
  if (s.find_first_of(".e") == String::npos) s += ".0";
  return s;
}

String FloatText(Extended v) {
  if (!std::isfinite(v)) throw EWriteError(SNonFiniteFloat);
  double d = static_cast<double>(v);
  // A value that fits a double exactly gets the short text. Any other is printed with 21
  // significant digits, more than the 17 up to which the parser goes through a double, so it is
  // read back at extended precision.
  if (static_cast<Extended>(d) == v) return DoubleText(d);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long double>(v), std::chars_format::scientific, 20);
  return String(buf, r.ptr);
}

String SingleText(float f) {
  if (!std::isfinite(f)) throw EWriteError(SNonFiniteFloat);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  // No point is added for whole numbers, as the suffix already gives the type: 2s.
  return String(buf, r.ptr) + "s";
}

String CurrencyText(Currency c) {
  // Negating as unsigned keeps the lowest value from overflowing.
  std::uint64_t mag = c.Value < 0 ? 0 - static_cast<std::uint64_t>(c.Value) : static_cast<std::uint64_t>(c.Value);
  String s = (c.Value < 0 ? "-" : "") + std::to_string(mag / Currency::kScale);
  std::uint64_t frac = mag % Currency::kScale;
  if (frac) {
    String f = std::to_string(frac);
    // Leading zeros are restored before trailing ones are cut: a remainder of 500 becomes "0500"
    // and then "05", so 0.05 is written as 0.05c and not 0.5c.
    f = String(static_cast<std::size_t>(Currency::kDecimals) - f.size(), '0') + f;
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s + "c";
}

// Printable characters stay literal (Chinese included); control characters and bytes that
// are not UTF-8 become #codes. Long strings continue on the next line after a +.
String StringText(const String& s, int indent) {
  if (s.empty()) return "''";
  String out;
  bool quoted = false;
  int units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    // Tested only while characters remain, so a string of exactly 64 stays on one line and no + is
    // left without an operand. A unit is a code point or a stray byte, not a column.
    if (units == kStringUnitsPerLine) {
      if (quoted) out += '\'';
      quoted = false;
      out += " +\n" + Indent(indent);
      units = 0;
    }
    unsigned char lead = static_cast<unsigned char>(s[i]);
    std::size_t pos = i;
    char32_t cp = DecodeUtf8(s, pos);
    std::size_t len = pos - i;
    // Valid only when the bytes are the one shortest encoding of a scalar value.
    String again;
    // Encoding the code point again and comparing the bytes exposes overlong or broken sequences.
    // Surrogates and values past 0x10FFFF are not encoded, so the comparison fails for them.
    if (cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF)) AppendUtf8(again, cp);
    bool valid = again.size() == len && s.compare(i, len, again) == 0;
    if (valid && cp >= 32 && cp != 127) {
      if (!quoted) out += '\'';
      quoted = true;
      if (cp == '\'') out += "''";
      else out.append(s, i, len);
      i += len;
    } else {
      // A code stands outside the quotes, so an open piece is closed first: a tab between a and b
      // gives 'a'#9'b'.
      if (quoted) out += '\'';
      quoted = false;
      out += "#" + std::to_string(valid ? static_cast<unsigned>(cp) : lead);
      i += valid ? len : 1;
    }
    ++units;
  }
  if (quoted) out += '\'';
  return out;
}

String HexText(const TBytes& b, int indent) {
  static const char digits[] = "0123456789ABCDEF";
  String out = "{";
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Each row of 32 bytes starts on a new line, the first one included; empty data gives {}.
    if (i % kBinaryBytesPerLine == 0) out += "\n" + Indent(indent);
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out + "}";
}

// The reverse of TTextParser: it pulls values from the reader in stream order and appends their
// text to Out. Each loop consumes the end mark of its list, or the next read would start at the
// wrong place.
class TTextEmitter {
public:
  explicit TTextEmitter(TReader& r) : R(r) {}
  String Out;

  void Object(int indent) {
    if (indent > kMaxTextNesting) throw EReadError(SObjectsNested);
    TFilerFlags flags;
    int childPos;
    R.ReadPrefix(flags, childPos);
    // The stream has the class first and the text has the name first, so both are read before
    // either is written.
    String cls = R.ReadStr();
    String name = R.ReadStr();
    const char* kw = flags.Contains(ffInherited) ? "inherited" : flags.Contains(ffInline) ? "inline" : "object";
    Out += Indent(indent) + kw + " " + (name.empty() ? String() : name + ": ") + cls;
    if (flags.Contains(ffChildPos)) Out += " [" + std::to_string(childPos) + "]";
    Out += "\n";
    while (!R.EndOfList()) Property(indent + 1);
    R.ReadListEnd();
    while (!R.EndOfList()) Object(indent + 1);
    R.ReadListEnd();
    Out += Indent(indent) + "end\n";
  }

private:
  TReader& R;

  void Property(int indent) {
    Out += Indent(indent) + R.ReadStr() + " = ";
    Value(indent);
    Out += "\n";
  }

  void Value(int indent) {
    if (indent > kMaxTextNesting) throw EReadError(SValuesNested);
    // Only looks at the type. Lists, sets and collections then consume the marker with ReadValue,
    // while the typed reads below take marker and value together.
    TValueType t = R.NextValue();
    switch (t) {
      case vaList:
        R.ReadValue();
        Out += "(";
        while (!R.EndOfList()) {
          Out += "\n" + Indent(indent + 1);
          Value(indent + 1);
        }
        R.ReadListEnd();
        Out += ")";
        return;
      // The stored width is not kept in the text; the parser hands the number to WriteInteger
      // again.
      case vaInt8: case vaInt16: case vaInt32: case vaInt64: Out += std::to_string(R.ReadInt64()); return;
      case vaExtended: Out += FloatText(R.ReadFloat()); return;
      case vaSingle: Out += SingleText(R.ReadSingle()); return;
      case vaCurrency: Out += CurrencyText(R.ReadCurrency()); return;
      case vaDate: Out += DoubleText(R.ReadDate()) + "d"; return;
      case vaString: case vaLString: case vaWString: case vaUTF8String:
        Out += StringText(R.ReadString(), indent + 1);
        return;
      case vaIdent: case vaFalse: case vaTrue: case vaNil: case vaNull: Out += R.ReadIdent(); return;
      case vaSet: {
        R.ReadValue();
        Out += "[";
        bool first = true;
        // The empty string that ends the set is consumed by the loop's condition, so no separate
        // read of an end mark follows.
        for (String s; !(s = R.ReadStr()).empty(); first = false) Out += (first ? "" : ", ") + s;
        Out += "]";
        return;
      }
      case vaBinary: Out += HexText(R.ReadBinary(), indent + 1); return;
      case vaCollection:
        R.ReadValue();
        Out += "<";
        while (!R.EndOfList()) {
          Out += "\n" + Indent(indent + 1) + "item";
          TValueType n = R.NextValue();
          if (n == vaInt8 || n == vaInt16 || n == vaInt32 || n == vaInt64) Out += " [" + std::to_string(R.ReadInt64()) + "]";
          Out += "\n";
          R.ReadListBegin();
          while (!R.EndOfList()) Property(indent + 2);
          R.ReadListEnd();
          Out += Indent(indent + 1) + "end";
        }
        R.ReadListEnd();
        Out += ">";
        return;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- conversions

void ObjectTextToBinary(TStream* Input, TStream* Output, const String& SourceName, TTextSourceMap* Map) {
  String text = ReadAll(Input);
  // A name the caller has already set in the map is kept.
  if (Map && Map->SourceName.empty()) Map->SourceName = SourceName;
  TWriter w(Output);
  try {
    TTextParser(text, SourceName, w, Map).Run();
  } catch (const EParserError&) {
    // Passes unchanged, as its message already gives the line. A writer's error has no place in
    // the text, so it is raised again as a parser error, with the source name when there is one.
    throw;
  } catch (const EWriteError& e) {
    throw EParserError(SourceName.empty() ? e.Message() : Format(SInSource, {e.Message(), SourceName}));
  }
}

void ObjectTextToBinary(TStream* Input, TStream* Output) { ObjectTextToBinary(Input, Output, String(), nullptr); }

void ObjectBinaryToText(TStream* Input, TStream* Output) {
  TReader r(Input);
  r.ReadSignature();
  TTextEmitter e(r);
  e.Object(0);
  // The text is written only once it is complete, so a stream that fails to read leaves Output
  // untouched.
  Output->WriteBuffer(e.Out.data(), static_cast<Int64>(e.Out.size()));
}

namespace {

// A layout text is converted to the binary stream once: every window of a class is built from
// the same text each time one opens. Kept by source name and text (a changed text is another
// entry), a few dozen at most; a text that does not convert is not kept and raises each time.
struct TConvertedLayout {
  String Binary;
  // Its positions refer to Binary, so the two must stay together.
  TTextSourceMap Map;
};

constexpr std::size_t kConvertedLayouts = 64;

std::shared_ptr<const TConvertedLayout> ConvertLayout(const String& Text, const String& SourceName) {
  static std::mutex guard;
  static std::unordered_map<String, std::shared_ptr<const TConvertedLayout>> converted;
  String key = SourceName;
  // The separator keeps pairs apart that would otherwise join to the same key, such as "ab" with
  // "c" and "a" with "bc".
  key += '\0';
  key += Text;
  {
    std::lock_guard<std::mutex> lock(guard);
    if (auto it = converted.find(key); it != converted.end()) return it->second;
  }
  // Conversion runs outside the lock, so a long one does not hold up other threads. Two threads
  // may convert the same text at once; emplace keeps the first result and the second thread uses
  // its own equal copy.
  auto layout = std::make_shared<TConvertedLayout>();
  layout->Map.SourceName = SourceName;
  TStringStream input(Text);
  TMemoryStream binary;
  ObjectTextToBinary(&input, &binary, SourceName, &layout->Map);
  layout->Binary.assign(static_cast<const char*>(binary.Memory()), static_cast<std::size_t>(binary.Size()));
  std::lock_guard<std::mutex> lock(guard);
  // A full cache is emptied as a whole, with no order of use kept. Layouts still being read
  // survive, because their readers hold a shared pointer.
  if (converted.size() >= kConvertedLayouts) converted.clear();
  converted.emplace(std::move(key), layout);
  return layout;
}

}  // namespace

TComponent* ReadComponentFromText(TComponent* Root, const String& Text, const String& SourceName) {
  // This pointer must outlive the reader, which is given the address of the map inside it.
  std::shared_ptr<const TConvertedLayout> layout = ConvertLayout(Text, SourceName);
  // The kept layout is shared between threads, so each call reads from its own copy with its own
  // position.
  TMemoryStream binary;
  binary.WriteBuffer(layout->Binary.data(), static_cast<Int64>(layout->Binary.size()));
  binary.SetPosition(0);
  TReader r(&binary);
  r.SetSourceName(SourceName);
  r.SetSourceMap(&layout->Map);
  return r.ReadRootComponent(Root);
}

TComponent* ReadComponentFromBinary(TComponent* Root, TStream* Stream, const String& SourceName) {
  TReader r(Stream);
  r.SetSourceName(SourceName);
  return r.ReadRootComponent(Root);
}

void WriteComponentToBinary(TComponent* Root, TStream* Stream) {
  TWriter w(Stream);
  w.WriteRootComponent(Root);
}

String WriteComponentToText(TComponent* Root) {
  TMemoryStream binary;
  WriteComponentToBinary(Root, &binary);
  // Writing left the position at the end; the conversion has to start from the signature.
  binary.SetPosition(0);
  TStringStream text;
  ObjectBinaryToText(&binary, &text);
  return text.DataString();
}

TComponent* LoadLayoutResource(TComponent* Root, const String& ResourceName) {
  TResourceStream stream(ResourceName);
  // Both forms may be stored as a resource and the first four bytes decide. A valid text starts
  // with an object keyword after any mark or blanks, so it cannot match. The size test keeps the
  // comparison inside a very short resource.
  if (stream.Size() >= 4 && std::memcmp(stream.Memory(), "TPF0", 4) == 0)
    return ReadComponentFromBinary(Root, &stream, ResourceName);
  String text(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
  return ReadComponentFromText(Root, text, ResourceName);
}
