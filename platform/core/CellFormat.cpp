// Format codes are read into sections of tokens once per call; a section then renders a
// value as a decimal number, a fraction, a date and time, or its literals alone.
#include "core/CellFormat.h"

#include "core/DateUtils.h"
#include "core/FloatFormat.h"
#include "core/FormatSettings.h"
#include "core/StrUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

enum class TTok : Byte {
  Literal, Digit, Point, Comma, Percent, Exp, Slash, General, Text,
  Year, Month, Minute, Day, Hour, Second, SubSecond, AmPm, Elapsed, Weekday
};

struct TToken {
  TTok Kind;
  String Text;    // literal text; the placeholder ('0', '#', '?'); the AM/PM pair; the exponent's sign; the elapsed unit
  int Count = 0;  // letters of a date or time part, digits of a fraction of a second
};

enum class TCond : Byte { None, Lt, Le, Gt, Ge, Eq, Ne };

struct TSection {
  std::vector<TToken> Tokens;
  TCond Cond = TCond::None;
  double Bound = 0;
  bool Chinese = false;  // month and day names

  bool Has(TTok Kind) const {
    return std::any_of(Tokens.begin(), Tokens.end(), [Kind](const TToken& t) { return t.Kind == Kind; });
  }
  bool HasDate() const {
    return std::any_of(Tokens.begin(), Tokens.end(), [](const TToken& t) { return t.Kind >= TTok::Year; });
  }
  bool Holds(double V) const {
    switch (Cond) {
      case TCond::Lt: return V < Bound;
      case TCond::Le: return V <= Bound;
      case TCond::Gt: return V > Bound;
      case TCond::Ge: return V >= Bound;
      case TCond::Eq: return V == Bound;
      case TCond::Ne: return V != Bound;
      case TCond::None: break;
    }
    return true;
  }
};

// ---------------------------------------------------------------- reading a code

std::size_t CharLength(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

bool AtNoCase(std::string_view s, std::size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  return true;
}

std::vector<std::string_view> SplitSections(std::string_view code) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quoted) quoted = c != '"';
    else if (c == '"') quoted = true;
    else if (c == '\\' || c == '_' || c == '*') ++i;
    else if (c == '[') {
      std::size_t end = code.find(']', i);
      i = end == std::string_view::npos ? code.size() : end;
    } else if (c == ';') {
      out.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(code.substr(std::min(start, code.size())));
  return out;
}

void AddLiteral(TSection& s, std::string_view text) {
  if (!s.Tokens.empty() && s.Tokens.back().Kind == TTok::Literal) s.Tokens.back().Text += text;
  else s.Tokens.push_back({TTok::Literal, String(text)});
}

// "[...]": a currency or locale, an elapsed time part, a condition, or a colour (ignored).
void ReadBracket(TSection& s, std::string_view inside) {
  String lower = LowerCase(String(inside));
  if (!inside.empty() && inside[0] == '$') {
    std::size_t dash = inside.find('-');
    AddLiteral(s, inside.substr(1, dash == std::string_view::npos ? String::npos : dash - 1));
    if (dash != std::string_view::npos) {
      String locale = LowerCase(String(inside.substr(dash + 1)));
      s.Chinese = locale == "804" || locale == "404" || locale.rfind("zh", 0) == 0 || EndsStr("0804", locale);
    }
    return;
  }
  if (!lower.empty() && lower.find_first_not_of(lower[0]) == String::npos && (lower[0] == 'h' || lower[0] == 'm' || lower[0] == 's')) {
    s.Tokens.push_back({TTok::Elapsed, String(1, lower[0]), int(lower.size())});
    return;
  }
  static const struct { const char* Op; TCond Cond; } ops[] = {
      {"<=", TCond::Le}, {">=", TCond::Ge}, {"<>", TCond::Ne}, {"<", TCond::Lt}, {">", TCond::Gt}, {"=", TCond::Eq}};
  for (const auto& op : ops)
    if (lower.rfind(op.Op, 0) == 0) {
      s.Cond = op.Cond;
      s.Bound = std::strtod(lower.c_str() + std::strlen(op.Op), nullptr);
      return;
    }
}

TTok DateKind(char lower) {
  switch (lower) {
    case 'y': return TTok::Year;
    case 'm': return TTok::Month;
    case 'd': return TTok::Day;
    case 'h': return TTok::Hour;
    default: return TTok::Second;
  }
}

bool IsSecondPart(const TToken& t) { return t.Kind == TTok::Second || (t.Kind == TTok::Elapsed && t.Text == "s"); }
bool IsHourPart(const TToken& t) { return t.Kind == TTok::Hour || (t.Kind == TTok::Elapsed && t.Text == "h"); }

// An m or mm right after an hour, or right before a second, counts minutes.
void ResolveMinutes(TSection& s) {
  auto isTime = [](const TToken& t) { return t.Kind >= TTok::Year && t.Kind != TTok::AmPm && t.Kind != TTok::Weekday; };
  for (std::size_t i = 0; i < s.Tokens.size(); ++i) {
    TToken& t = s.Tokens[i];
    if (t.Kind != TTok::Month || t.Count > 2) continue;
    bool afterHour = false, beforeSecond = false;
    for (std::size_t k = i; k-- > 0;)
      if (isTime(s.Tokens[k])) {
        afterHour = IsHourPart(s.Tokens[k]);
        break;
      }
    for (std::size_t k = i + 1; k < s.Tokens.size(); ++k)
      if (isTime(s.Tokens[k])) {
        beforeSecond = IsSecondPart(s.Tokens[k]);
        break;
      }
    if (afterHour || beforeSecond) t.Kind = TTok::Minute;
  }
}

// A slash divides a fraction only between digit placeholders of a section without dates.
void ResolveSlashes(TSection& s) {
  bool date = s.HasDate();
  bool digitBefore = false;
  for (std::size_t i = 0; i < s.Tokens.size(); ++i) {
    TToken& t = s.Tokens[i];
    if (t.Kind == TTok::Digit) digitBefore = true;
    if (t.Kind != TTok::Slash) continue;
    bool after = i + 1 < s.Tokens.size() &&
                 (s.Tokens[i + 1].Kind == TTok::Digit ||
                  (s.Tokens[i + 1].Kind == TTok::Literal && std::isdigit(static_cast<unsigned char>(s.Tokens[i + 1].Text[0]))));
    if (date || !digitBefore || !after) t = {TTok::Literal, "/"};
  }
}

TSection ReadSection(std::string_view c) {
  TSection s;
  for (std::size_t i = 0; i < c.size();) {
    const char ch = c[i];
    const char lower = char(std::tolower(static_cast<unsigned char>(ch)));
    if (ch == '"') {
      std::size_t end = c.find('"', i + 1);
      if (end == std::string_view::npos) end = c.size();
      AddLiteral(s, c.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (ch == '\\' && i + 1 < c.size()) {
      AddLiteral(s, c.substr(i + 1, CharLength(c, i + 1)));
      i += 1 + CharLength(c, i + 1);
    } else if (ch == '_' || ch == '*') {
      if (ch == '_') AddLiteral(s, " ");  // the width of the next character: a blank in text
      i += 1 + (i + 1 < c.size() ? CharLength(c, i + 1) : 0);
    } else if (ch == '[') {
      std::size_t end = c.find(']', i);
      if (end == std::string_view::npos) end = c.size();
      ReadBracket(s, c.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (AtNoCase(c, i, "general")) {
      s.Tokens.push_back({TTok::General, ""});
      i += 7;
    } else if (AtNoCase(c, i, "am/pm") || AtNoCase(c, i, "a/p")) {
      const std::size_t n = AtNoCase(c, i, "am/pm") ? 5 : 3;
      s.Tokens.push_back({TTok::AmPm, String(c.substr(i, n))});
      i += n;
    } else if (c.substr(i).rfind("上午/下午", 0) == 0) {
      s.Tokens.push_back({TTok::AmPm, "上午/下午"});
      i += std::string_view("上午/下午").size();
    } else if (ch == '0' || ch == '#' || ch == '?') {
      s.Tokens.push_back({TTok::Digit, String(1, ch)});
      ++i;
    } else if (ch == '.' && !s.Tokens.empty() && IsSecondPart(s.Tokens.back()) && i + 1 < c.size() && c[i + 1] == '0') {
      std::size_t n = 0;
      while (i + 1 + n < c.size() && c[i + 1 + n] == '0') ++n;
      s.Tokens.push_back({TTok::SubSecond, "", int(std::min<std::size_t>(n, 3))});
      i += 1 + n;
    } else if (ch == '.') {
      s.Tokens.push_back({TTok::Point, ""});
      ++i;
    } else if (ch == ',') {
      s.Tokens.push_back({TTok::Comma, ""});
      ++i;
    } else if (ch == '%') {
      s.Tokens.push_back({TTok::Percent, ""});
      ++i;
    } else if (lower == 'e' && i + 1 < c.size() && (c[i + 1] == '+' || c[i + 1] == '-') && !s.HasDate()) {
      s.Tokens.push_back({TTok::Exp, String(1, c[i + 1]) + ch});
      i += 2;
    } else if (ch == '/') {
      s.Tokens.push_back({TTok::Slash, ""});
      ++i;
    } else if (ch == '@') {
      s.Tokens.push_back({TTok::Text, ""});
      ++i;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      std::size_t n = 1;
      while (i + n < c.size() && std::tolower(static_cast<unsigned char>(c[i + n])) == lower) ++n;
      s.Tokens.push_back({DateKind(lower), "", int(n)});
      i += n;
    } else if (lower == 'a' && AtNoCase(c, i, "aaa")) {
      std::size_t n = 3;
      while (i + n < c.size() && std::tolower(static_cast<unsigned char>(c[i + n])) == 'a') ++n;
      s.Tokens.push_back({TTok::Weekday, "", int(n)});
      i += n;
    } else {
      std::size_t n = CharLength(c, i);
      AddLiteral(s, c.substr(i, n));
      i += n;
    }
  }
  ResolveMinutes(s);
  ResolveSlashes(s);
  return s;
}

std::vector<TSection> ReadCode(const String& Code) {
  std::vector<TSection> out;
  for (std::string_view part : SplitSections(Code)) out.push_back(ReadSection(part));
  return out;
}

// ---------------------------------------------------------------- numbers

// The value's digits rounded to Places decimals: first to the 15 significant digits a
// spreadsheet keeps, then half away from zero on those decimal digits (so 1.005 shows 1.01
// although its double lies below). Int has no leading zeros; Frac has exactly Places digits.
void DecimalDigits(double V, int Places, String& Int, String& Frac) {
  Places = std::clamp(Places, 0, 30);
  TFloatRec rec;
  FloatToDecimal(rec, V, 15, 9999);
  String digits = rec.Digits;
  int point = rec.Exponent;  // digits before the point
  if (digits.empty()) point = 1;
  // All digits as integer and fraction parts, the fraction long enough to round.
  String all = digits;
  if (point < 0) {
    all.insert(0, std::size_t(-point), '0');
    point = 0;
  }
  if (int(all.size()) < point + Places + 1) all.resize(std::size_t(point + Places + 1), '0');
  String kept = all.substr(0, std::size_t(point + Places));
  if (all[std::size_t(point + Places)] >= '5') {
    int i = int(kept.size()) - 1;
    for (; i >= 0 && kept[std::size_t(i)] == '9'; --i) kept[std::size_t(i)] = '0';
    if (i >= 0) ++kept[std::size_t(i)];
    else {
      kept.insert(0, "1");
      ++point;
    }
  }
  Int = kept.substr(0, std::size_t(point));
  Frac = kept.substr(std::size_t(point));
  std::size_t lead = Int.find_first_not_of('0');
  Int.erase(0, lead == String::npos ? Int.size() : lead);
}

String GroupThousands(const String& Digits) {
  const char sep = FormatSettings().ThousandSeparator;
  std::size_t first = Digits.find_first_not_of(' ');
  if (first == String::npos) return Digits;
  String lead = Digits.substr(0, first), run = Digits.substr(first), out;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (i > 0 && (run.size() - i) % 3 == 0) out += sep;
    out += run[i];
  }
  return lead + out;
}

String Pad(char Placeholder) { return Placeholder == '0' ? "0" : Placeholder == '?' ? " " : ""; }

String GeneralText(double V) {
  if (V == 0) return "0";
  return FloatToStr(V);
}

struct TLayout {
  std::vector<std::size_t> IntDigits, FracDigits, ExpDigits;
  std::size_t Point = String::npos, Exp = String::npos;
  bool Grouped = false;
  int Scale = 0;     // thousands divided away
  int Percent = 0;
  std::vector<bool> LiteralComma;  // per token: a comma shown as it is
};

TLayout LayoutOf(const TSection& s) {
  TLayout l;
  const auto& t = s.Tokens;
  l.LiteralComma.assign(t.size(), false);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].Kind == TTok::Point && l.Point == String::npos && l.Exp == String::npos) l.Point = i;
    if (t[i].Kind == TTok::Exp && l.Exp == String::npos) l.Exp = i;
    if (t[i].Kind == TTok::Percent) ++l.Percent;
    if (t[i].Kind != TTok::Digit) continue;
    if (l.Exp != String::npos) l.ExpDigits.push_back(i);
    else if (l.Point != String::npos) l.FracDigits.push_back(i);
    else l.IntDigits.push_back(i);
  }
  // A comma between integer placeholders groups thousands; commas after the last placeholder
  // of the number divide it by a thousand each; any other comma is shown.
  std::size_t lastDigit = String::npos;
  for (std::size_t i = 0; i < (l.Exp == String::npos ? t.size() : l.Exp); ++i)
    if (t[i].Kind == TTok::Digit) lastDigit = i;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].Kind != TTok::Comma) continue;
    bool digitBefore = !l.IntDigits.empty() && l.IntDigits.front() < i;
    bool intAfter = !l.IntDigits.empty() && l.IntDigits.back() > i;
    if (digitBefore && intAfter) l.Grouped = true;
    else if (lastDigit != String::npos && i > lastDigit && (l.Exp == String::npos || i < l.Exp)) ++l.Scale;
    else l.LiteralComma[i] = true;
  }
  return l;
}

String RenderDecimal(const TSection& s, double V) {
  const TLayout l = LayoutOf(s);
  const auto& t = s.Tokens;
  V *= std::pow(100.0, l.Percent);
  V /= std::pow(1000.0, l.Scale);
  if (!std::isfinite(V)) return "#NUM!";  // a percent beyond the largest number
  int exponent = 0;
  if (l.Exp != String::npos && V != 0) {
    int ints = std::max<int>(1, int(l.IntDigits.size()));
    bool engineering = ints > 1 && std::any_of(l.IntDigits.begin(), l.IntDigits.end(), [&](std::size_t i) { return t[i].Text == "#"; });
    int e = int(std::floor(std::log10(V)));
    exponent = engineering ? int(std::floor(double(e) / ints)) * ints : e - (ints - 1);
    // Rounding may carry the mantissa into one more digit.
    String in, fr;
    DecimalDigits(V / std::pow(10.0, exponent), int(l.FracDigits.size()), in, fr);
    if (int(in.size()) > (engineering ? ints : ints)) exponent += engineering ? ints : 1;
    V /= std::pow(10.0, exponent);
  }
  String in, fr;
  DecimalDigits(V, int(l.FracDigits.size()), in, fr);

  // The integer placeholders take the digits from the right; the first takes the rest.
  const std::size_t p = l.IntDigits.size();
  std::vector<String> intOut(p);
  for (std::size_t k = 0; k < p; ++k) {
    std::size_t slot = p - 1 - k;
    intOut[slot] = k < in.size() ? String(1, in[in.size() - 1 - k]) : Pad(t[l.IntDigits[slot]].Text[0]);
  }
  if (p > 0 && in.size() > p) intOut[0] = in.substr(0, in.size() - p) + intOut[0];
  if (l.Grouped && p > 0) {
    String all;
    for (const String& d : intOut) all += d;
    intOut.assign(p, String());
    intOut[0] = GroupThousands(all);
  }
  std::size_t lastNonZero = fr.find_last_not_of('0');
  String out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TToken& tok = t[i];
    switch (tok.Kind) {
      case TTok::Literal: out += tok.Text; break;
      case TTok::Comma:
        if (l.LiteralComma[i]) out += ',';
        break;
      case TTok::Percent: out += '%'; break;
      case TTok::Point:
        if (i == l.Point) {
          if (p == 0) out += in;  // digits with no placeholder of their own still show
          // Optional decimals that all fall away take the point with them.
          const bool noDecimals = !l.FracDigits.empty() && lastNonZero == String::npos &&
                                  std::all_of(l.FracDigits.begin(), l.FracDigits.end(), [&](std::size_t k) { return t[k].Text == "#"; });
          if (!noDecimals) out += FormatSettings().DecimalSeparator;
        } else {
          out += '.';
        }
        break;
      case TTok::Digit: {
        auto at = std::find(l.IntDigits.begin(), l.IntDigits.end(), i);
        if (at != l.IntDigits.end()) {
          out += intOut[std::size_t(at - l.IntDigits.begin())];
          break;
        }
        auto fat = std::find(l.FracDigits.begin(), l.FracDigits.end(), i);
        if (fat != l.FracDigits.end()) {
          std::size_t j = std::size_t(fat - l.FracDigits.begin());
          bool trailing = lastNonZero == String::npos || j > lastNonZero;
          out += trailing ? Pad(tok.Text[0]) : String(1, fr[j]);
          break;
        }
        break;  // exponent digits are written with the exponent
      }
      case TTok::Exp: {
        String digits = std::to_string(std::abs(exponent));
        if (digits.size() < l.ExpDigits.size()) digits.insert(0, l.ExpDigits.size() - digits.size(), '0');
        out += tok.Text[1];
        out += exponent < 0 ? "-" : tok.Text[0] == '+' ? "+" : "";
        out += digits;
        break;
      }
      case TTok::General:
      case TTok::Text: out += GeneralText(V); break;
      default: break;
    }
  }
  // A number without placeholders of its own shows where the point would be, or nowhere.
  if (p == 0 && l.Point == String::npos && !l.FracDigits.empty()) out = in + out;
  return out;
}

// ---------------------------------------------------------------- fractions

// Denominators as the office suites bound them: up to eight placeholder digits, or a written
// denominator up to the largest 32-bit integer. A code asking for more is one they refuse,
// and its numbers show as General; beyond the bound the denominator would no longer fit the
// integers the fraction is worked out in.
constexpr std::size_t kMaxDenominatorDigits = 8;
constexpr long long kMaxFixedDenominator = 2147483647;

struct TFraction {
  std::size_t Slash = 0;
  std::vector<std::size_t> IntDigits, NumDigits, DenDigits;
  long long FixedDenominator = 0;
  bool Refused = false;     // a denominator past the bound
  std::size_t DenEnd = 0;   // first token after the denominator
  std::size_t DenSkip = 0;  // characters of that token the denominator's digits took
};

TFraction FractionOf(const TSection& s) {
  TFraction f;
  const auto& t = s.Tokens;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].Kind == TTok::Slash) {
      f.Slash = i;
      break;
    }
  std::size_t i = f.Slash;
  while (i > 0 && t[i - 1].Kind == TTok::Digit) f.NumDigits.insert(f.NumDigits.begin(), --i);
  for (std::size_t k = 0; k < i; ++k)
    if (t[k].Kind == TTok::Digit) f.IntDigits.push_back(k);
  String fixed;
  for (i = f.Slash + 1; i < t.size(); ++i) {
    if (t[i].Kind == TTok::Digit) {
      f.DenDigits.push_back(i);
      fixed += t[i].Text[0] == '0' ? "0" : "";
    } else if (t[i].Kind == TTok::Literal && std::isdigit(static_cast<unsigned char>(t[i].Text[0]))) {
      std::size_t n = 0;
      while (n < t[i].Text.size() && std::isdigit(static_cast<unsigned char>(t[i].Text[n]))) ++n;
      fixed += t[i].Text.substr(0, n);
      if (n < t[i].Text.size()) {
        f.DenSkip = n;  // the rest of the literal follows the denominator
        break;
      }
    } else {
      break;
    }
  }
  f.DenEnd = i;
  const std::size_t first = fixed.find_first_not_of('0');
  if (first != String::npos) {
    // Read digit by digit: a written denominator may be longer than any integer.
    for (std::size_t k = first; k < fixed.size() && !f.Refused; ++k) {
      f.FixedDenominator = f.FixedDenominator * 10 + (fixed[k] - '0');
      f.Refused = f.FixedDenominator > kMaxFixedDenominator;
    }
  } else {
    f.Refused = f.DenDigits.size() > kMaxDenominatorDigits;
  }
  return f;
}

// Whether the code holds a fraction the office suites refuse (see kMaxDenominatorDigits).
bool RefusedFraction(const std::vector<TSection>& Sections) {
  return std::any_of(Sections.begin(), Sections.end(),
                     [](const TSection& s) { return !s.HasDate() && s.Has(TTok::Slash) && FractionOf(s).Refused; });
}

// The fraction nearest F (0 <= F < 1) whose denominator is at most MaxDen, worked out on the
// exact value of the double: the last convergent of its continued fraction within the
// bound, or the best fraction between it and the next convergent when that lies nearer
// (the nearer of the two; the convergent on a tie).
void BestFraction(double F, long long MaxDen, long long& Num, long long& Den) {
  Num = 0;
  Den = 1;
  // Below 2^-60 the nearest fraction is 0/1 for any bound that fits the denominators; above
  // it F is m / 2^e with e at most 113, which 128 bits hold.
  if (F <= std::ldexp(1.0, -60)) return;
  int exponent = 0;
  const double mantissa = std::frexp(F, &exponent);  // F = mantissa * 2^exponent, mantissa in [0.5, 1)
  using TWide = __int128;
  TWide n = TWide(std::ldexp(mantissa, 53)), d = TWide(1) << (53 - exponent);
  while ((n & 1) == 0 && d > 1) n >>= 1, d >>= 1;
  if (d <= MaxDen) {
    Num = static_cast<long long>(n);
    Den = static_cast<long long>(d);
    return;
  }
  const TWide whole = d;
  TWide p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  while (d != 0) {
    const TWide a = n / d, q2 = q0 + a * q1;
    if (q2 > MaxDen) break;
    const TWide p2 = p0 + a * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const TWide r = n - a * d;
    n = d;
    d = r;
  }
  const TWide k = (MaxDen - q0) / q1;
  // The convergent p1/q1 against the fraction (p0 + k p1) / (q0 + k q1) on the other side of F:
  // the convergent is as near or nearer when 2 d (q0 + k q1) <= the exact denominator.
  if (d == 0 || 2 * d * (q0 + k * q1) <= whole) {
    Num = static_cast<long long>(p1);
    Den = static_cast<long long>(q1);
  } else {
    Num = static_cast<long long>(p0 + k * p1);
    Den = static_cast<long long>(q0 + k * q1);
  }
}

// Digits in their placeholders: a numerator or whole part fills from the right, so its
// padding goes before it; a denominator fills from the left, blanks of '?' after it, but the
// zeros of '0' before it, so that the number it shows stays the denominator.
String Placed(const String& Digits, const std::vector<std::size_t>& Slots, const TSection& s, bool Left) {
  String before, after;
  for (std::size_t i = Digits.size(); i < Slots.size(); ++i) {
    const char placeholder = s.Tokens[Slots[i]].Text[0];
    (Left && placeholder != '0' ? after : before) += Pad(placeholder);
  }
  return before + Digits + after;
}

String RenderFraction(const TSection& s, double V) {
  const TFraction f = FractionOf(s);
  const auto& t = s.Tokens;
  const bool whole = !f.IntDigits.empty();
  double ip = std::floor(V);
  const double frac = V - ip;
  long long num = 0, den = 1;
  if (f.FixedDenominator) {
    den = f.FixedDenominator;
    num = std::llround(frac * double(den));
  } else {
    long long maxDen = 1;
    for (std::size_t k = 0; k < std::max<std::size_t>(1, f.DenDigits.size()); ++k) maxDen *= 10;
    BestFraction(frac, maxDen - 1, num, den);
  }
  if (whole && num == den) {
    ip += 1;
    num = 0;
  }
  if (!whole) {
    // The whole part goes into the numerator; one that no 64-bit numerator holds shows as
    // General, the value itself rather than a fraction of something else.
    if (ip > double((std::numeric_limits<long long>::max() - num) / den)) return GeneralText(V);
    num += static_cast<long long>(ip) * den;
    ip = 0;
  }
  const String intText = ip != 0 ? FloatToStrF(ip, ffFixed, 18, 0) : String(num == 0 ? "0" : "");
  const String numText = std::to_string(num);
  const String denText = f.FixedDenominator ? std::to_string(den) : Placed(std::to_string(den), f.DenDigits, s, true);
  // A whole number shows blanks where its fraction would be.
  const bool blank = whole && num == 0;
  auto blanked = [blank](const String& text) { return blank ? String(text.size(), ' ') : text; };
  String out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TToken& tok = t[i];
    if (whole && i == f.IntDigits.front()) out += Placed(intText, f.IntDigits, s, false);
    else if (!f.NumDigits.empty() && i == f.NumDigits.front()) out += blanked(Placed(numText, f.NumDigits, s, false));
    else if (i == f.Slash) out += blanked("/" + denText);
    else if (i == f.DenEnd && f.DenSkip) out += tok.Text.substr(f.DenSkip);
    else if (i > f.Slash && i < f.DenEnd) continue;
    else if (tok.Kind == TTok::Literal) out += tok.Text;
    else if (tok.Kind == TTok::Percent) out += '%';
  }
  return out;
}

// ---------------------------------------------------------------- dates

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

String Two(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

String RenderDate(const TSection& s, double V) {
  const auto& t = s.Tokens;
  int places = 0;
  bool ampm = false;
  for (const TToken& tok : t) {
    if (tok.Kind == TTok::SubSecond) places = std::max(places, tok.Count);
    if (tok.Kind == TTok::AmPm) ampm = true;
  }
  // Rounded to what is shown (whole seconds, or the fraction of a second shown) from the
  // value's milliseconds, so a time stored a hair below a shown digit rounds as written.
  const double unit = std::pow(10.0, places);
  const double ms = std::round(V * 86400000.0);
  const double ticks = std::round(ms * unit / 1000.0);
  const double days = std::floor(ticks / (86400.0 * unit));
  const double dayTicks = ticks - days * 86400.0 * unit;
  const long long secs = (long long)std::floor(dayTicks / unit);
  const long long sub = (long long)(dayTicks - double(secs) * unit);
  Word y = 1899, mo = 12, d = 30;
  DecodeDate(days, y, mo, d);
  const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);
  const TFormatSettings& fs = FormatSettings();
  const int dow = DayOfWeek(days) - 1;
  String out;
  bool elapsedBefore = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TToken& tok = t[i];
    switch (tok.Kind) {
      case TTok::Literal: out += tok.Text; break;
      case TTok::Point: out += '.'; break;
      case TTok::Comma: out += ','; break;
      case TTok::Percent: out += '%'; break;
      case TTok::Digit: out += tok.Text; break;
      case TTok::Year: out += tok.Count <= 2 ? Two(y % 100) : std::to_string(y); break;
      case TTok::Month:
        if (tok.Count == 1) out += std::to_string(mo);
        else if (tok.Count == 2) out += Two(mo);
        else if (s.Chinese) out += tok.Count == 3 ? fs.ShortMonthNames[mo - 1] : fs.LongMonthNames[mo - 1];
        else if (tok.Count == 5) out += kMonths[mo - 1][0];
        else out += tok.Count == 3 ? String(kMonths[mo - 1]).substr(0, 3) : String(kMonths[mo - 1]);
        break;
      case TTok::Day:
        if (tok.Count == 1) out += std::to_string(d);
        else if (tok.Count == 2) out += Two(d);
        else if (s.Chinese) out += tok.Count == 3 ? fs.ShortDayNames[std::size_t(dow)] : fs.LongDayNames[std::size_t(dow)];
        else out += tok.Count == 3 ? String(kDays[dow]).substr(0, 3) : String(kDays[dow]);
        break;
      case TTok::Weekday: {
        const String& name = fs.LongDayNames[std::size_t(dow)];  // 星期一
        out += tok.Count == 3 ? name.substr(name.size() - std::min<std::size_t>(3, name.size())) : name;
        break;
      }
      case TTok::Hour: {
        int h = hour;
        if (ampm) h = h % 12 == 0 ? 12 : h % 12;
        out += tok.Count >= 2 ? Two(h) : std::to_string(h);
        break;
      }
      case TTok::Minute: out += tok.Count >= 2 ? Two(minute) : std::to_string(minute); break;
      case TTok::Second: out += tok.Count >= 2 ? Two(second) : std::to_string(second); break;
      case TTok::SubSecond: {
        String digits = std::to_string(sub);
        digits.insert(0, std::size_t(std::max(0, places - int(digits.size()))), '0');
        out += FormatSettings().DecimalSeparator + digits.substr(0, std::size_t(tok.Count));
        break;
      }
      case TTok::Elapsed: {
        long long total = (long long)days * 86400 + secs;
        long long value = tok.Text == "h" ? total / 3600 : tok.Text == "m" ? total / 60 : total;
        if (elapsedBefore) value %= tok.Text == "h" ? 24 : 60;
        String text = std::to_string(value);
        if (int(text.size()) < tok.Count) text.insert(0, std::size_t(tok.Count) - text.size(), '0');
        out += text;
        elapsedBefore = true;
        break;
      }
      case TTok::AmPm: {
        std::size_t slash = tok.Text.find('/');
        out += hour < 12 ? tok.Text.substr(0, slash) : tok.Text.substr(slash + 1);
        break;
      }
      case TTok::General:
      case TTok::Text: out += GeneralText(V); break;
      default: break;
    }
  }
  return out;
}

// ---------------------------------------------------------------- sections

// A date or time shown for a day before the first or after the last the spreadsheet counts
// (9999-12-31) is a row of hashes, as the spreadsheet shows it.
constexpr double kLastDaySerial = 2958466;
const char* const kNoDateText = "########";

String RenderSection(const TSection& s, double V) {
  if (s.HasDate()) return V < 0 || V >= kLastDaySerial ? String(kNoDateText) : RenderDate(s, V);
  if (s.Has(TTok::Slash)) return RenderFraction(s, V);
  return RenderDecimal(s, V);
}

}  // namespace

String FormatCellNumber(const String& Code, double Value) {
  // No cell holds an infinite or undefined number; the bytes of a damaged file may.
  if (!std::isfinite(Value)) return "#NUM!";
  if (Code.empty() || SameText(Code, "General")) return GeneralText(Value);
  std::vector<TSection> sections = ReadCode(Code);
  if (RefusedFraction(sections)) return GeneralText(Value);
  const std::size_t numeric = std::min<std::size_t>(sections.size(), 3);
  const bool conditional = std::any_of(sections.begin(), sections.begin() + long(numeric),
                                       [](const TSection& s) { return s.Cond != TCond::None; });
  std::size_t chosen = 0;
  bool minus = Value < 0;
  if (conditional) {
    chosen = numeric - 1;
    for (std::size_t i = 0; i < numeric; ++i)
      if (sections[i].Cond != TCond::None ? sections[i].Holds(Value) : true) {
        chosen = i;
        break;
      }
    const TSection& s = sections[chosen];
    // A section for negative values alone shows them as its own literals say.
    if ((s.Cond == TCond::Lt || s.Cond == TCond::Le) && s.Bound <= 0) minus = false;
  } else if (Value < 0 && numeric >= 2) {
    chosen = 1;
    minus = false;
  } else if (Value == 0 && numeric >= 3) {
    chosen = 2;
  }
  const TSection& s = sections[chosen];
  if (s.Tokens.empty()) return String();
  if (!s.HasDate() && !s.Has(TTok::Digit) && s.Has(TTok::Text) && !s.Has(TTok::General)) {
    // A text section shows a number as General.
    String g = GeneralText(std::fabs(Value));
    String out;
    for (const TToken& t : s.Tokens) out += t.Kind == TTok::Text ? g : t.Kind == TTok::Literal ? t.Text : String();
    return (minus ? "-" : "") + out;
  }
  if (s.HasDate()) return RenderSection(s, Value);  // dates carry no sign of their own
  String text = RenderSection(s, std::fabs(Value));
  // A number that rounds to zero shows no sign.
  const bool shownZero = text.find_first_of("123456789") == String::npos;
  return minus && !shownZero ? "-" + text : text;
}

String FormatCellText(const String& Code, const String& Text) {
  std::vector<TSection> sections = ReadCode(Code);
  if (RefusedFraction(sections)) return Text;
  const TSection* s = nullptr;
  if (sections.size() >= 4) s = &sections[3];
  else if (sections[0].Has(TTok::Text)) s = &sections[0];
  if (!s) return Text;
  String out;
  for (const TToken& t : s->Tokens) {
    if (t.Kind == TTok::Text) out += Text;
    else if (t.Kind == TTok::Literal) out += t.Text;
  }
  return out;
}

bool IsDateFormatCode(const String& Code) {
  if (Code.empty()) return false;
  return ReadCode(Code)[0].HasDate();
}

String BuiltinFormatCode(int Id) {
  switch (Id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "\"¥\"#,##0;\"¥\"\\-#,##0";
    case 6: return "\"¥\"#,##0;[Red]\"¥\"\\-#,##0";
    case 7: return "\"¥\"#,##0.00;\"¥\"\\-#,##0.00";
    case 8: return "\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    case 14: return FormatSettings().ShortDateFormat;
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return FormatSettings().ShortDateFormat + " h:mm";
    case 27: case 36: case 50: case 57: return "yyyy\"年\"m\"月\"";
    case 28: case 29: case 51: case 54: case 56: case 58: return "m\"月\"d\"日\"";
    case 30: return "m-d-yy";
    case 31: case 52: case 53: return "yyyy\"年\"m\"月\"d\"日\"";
    case 32: case 55: return "h\"时\"mm\"分\"";
    case 33: return "h\"时\"mm\"分\"ss\"秒\"";
    case 34: return "上午/下午h\"时\"mm\"分\"";
    case 35: return "上午/下午h\"时\"mm\"分\"ss\"秒\"";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 41: return "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ";
    case 42: return "_ \"¥\"* #,##0_ ;_ \"¥\"* \\-#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ ";
    case 43: return "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"?\?_ ;_ @_ ";
    case 44: return "_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"?\?_ ;_ @_ ";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return String();
  }
}
