#include "core/XmlText.h"

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

bool NeedsReference(char c) { return c == '\n' || c == '\r' || c == '"' || c == '&' || c == '<' || c == '>'; }

void AppendCodePoint(String& Out, Int64 Code) {
  const bool valid = Code > 0 && Code <= 0x10FFFF && !(Code >= 0xD800 && Code <= 0xDFFF);
  AppendUtf8(Out, valid ? static_cast<char32_t>(Code) : char32_t{0xFFFD});
}

struct TNamedEntity {
  std::string_view Name;  // after the '&', with its ';'
  char Char;
  bool Always;  // decoded with xneQuotOnly too
};
constexpr TNamedEntity kNamed[] = {
    {"quot;", '"', true}, {"amp;", '&', false}, {"lt;", '<', false}, {"gt;", '>', false}, {"apos;", '\'', false}};

// The entity at Value[At] ('&') decoded onto Out; the bytes it took, 0 when it stays text.
std::size_t DecodeEntity(std::string_view Value, std::size_t At, TXmlNamedEntities Named, String& Out) {
  const std::string_view rest = Value.substr(At + 1);
  if (!rest.empty() && rest[0] == '#') {
    const std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos) return 0;
    // Decimal, or hexadecimal after 'x' (which the integer conversion reads as such).
    const std::string_view digits = rest.substr(1, semi - 1);
    int code = 0;
    if (!TryStrToInt(digits, code)) throw EConvertError(Format(SInvalidInteger, {String(digits)}));
    AppendCodePoint(Out, code);
    return semi + 2;
  }
  for (const TNamedEntity& e : kNamed)
    if ((e.Always || Named == xneAll) && rest.substr(0, e.Name.size()) == e.Name) {
      Out += e.Char;
      return e.Name.size() + 1;
    }
  return 0;
}

}  // namespace

String XmlEscapeText(std::string_view Value) {
  std::size_t n = 0;
  for (char c : Value) n += NeedsReference(c);
  if (n == 0) return String(Value);
  String out;
  out.reserve(Value.size() + n * 5);
  for (char c : Value) {
    if (!NeedsReference(c)) {
      out += c;
      continue;
    }
    out += "&#";
    out += std::to_string(static_cast<int>(c));
    out += ';';
  }
  return out;
}

String XmlUnescapeText(std::string_view Value, TXmlNamedEntities Named) {
  std::size_t amp = Value.find('&');
  if (amp == std::string_view::npos) return String(Value);
  String out(Value.substr(0, amp));
  out.reserve(Value.size());
  for (std::size_t i = amp; i < Value.size();) {
    if (Value[i] == '&')
      if (std::size_t used = DecodeEntity(Value, i, Named, out)) {
        i += used;
        continue;
      }
    out += Value[i++];
  }
  return out;
}

void AppendXmlHex(String& Out, const void* Data, std::size_t Count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t at = Out.size();
  Out.resize(at + 2 * Count);
  char* o = Out.data() + at;
  const auto* p = static_cast<const unsigned char*>(Data);
  for (std::size_t i = 0; i < Count; ++i) {
    *o++ = kDigits[p[i] >> 4];
    *o++ = kDigits[p[i] & 15];
  }
}
