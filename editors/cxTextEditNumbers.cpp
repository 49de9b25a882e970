/*
 * Regroups the integer digits of a number text in place and tests whether a text reads as a float,
 * both after dropping the old separators through one shared helper.
 */
#include "editors/cxTextEditNumbers.h"

#include "core/FormatSettings.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <cctype>

namespace {

bool IsNumberBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

String WithoutSeparators(const String& Text, char Separator) {
  String s;
  for (char c : Text)
    if (c != Separator) s += c;
  return s;
}

}  // namespace

void InsertThousandSeparators(String& Text) {
  const char sep = FormatSettings().ThousandSeparator;
  const char dec = FormatSettings().DecimalSeparator;
  std::size_t b = 0, e = Text.size();
  while (b < e && IsNumberBlank(Text[b])) ++b;
  while (e > b && IsNumberBlank(Text[e - 1])) --e;
  const String lead = Text.substr(0, b), trail = Text.substr(e);
  String body = Text.substr(b, e - b);
  String exponent;
  // The exponent is set aside first; without a decimal point, the digits of 1E1000 would otherwise
  // be grouped as if they were the integer part.
  const std::size_t ex = body.find_first_of("Ee");
  if (ex != String::npos) {
    exponent = body.substr(ex);
    body.erase(ex);
  }
  if (sep) body = WithoutSeparators(body, sep);
  std::size_t p = body.find(dec);
  if (p == String::npos) p = body.size();
  int digits = 0;
  while (p > 0 && IsAsciiDigit(body[p - 1])) {
    --p;
    // Works leftwards from the decimal point: 1234567 becomes 1234,567 and then 1,234,567.
    // Requiring another digit on the left keeps 123 and -123 free of a leading separator.
    if (++digits % 3 == 0 && p > 0 && IsAsciiDigit(body[p - 1]) && sep) body.insert(p, 1, sep);
  }
  Text = lead + body + exponent + trail;
}

bool IsFloatText(const String& Text) {
  const String s = WithoutSeparators(Text, FormatSettings().ThousandSeparator);
  Extended v;
  return !s.empty() && TryStrToFloat(s, v);
}
