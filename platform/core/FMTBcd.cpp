// Decimals as digit strings: every operation unpacks the nibbles into a sign, integer digits
// and fraction digits, works on the text and packs the result again, so nothing passes
// through binary floating point unless a double is asked for.
#include "core/FMTBcd.h"

#include "core/FormatSettings.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// A decimal in its normal form: no leading zeros in Int, no trailing zeros in Frac, and zero
// is never negative.
struct TBcdDigits {
  bool Negative = false;
  String Int, Frac;
  bool IsZero() const { return Int.empty() && Frac.empty(); }
};

// "007.50" becomes Int "7" and Frac "5"; "-0.00" leaves both strings empty and loses its sign.
// BcdCompare relies on this form.
void Normalize(TBcdDigits& d) {
  std::size_t lead = d.Int.find_first_not_of('0');
  d.Int.erase(0, lead == String::npos ? d.Int.size() : lead);
  std::size_t trail = d.Frac.find_last_not_of('0');
  d.Frac.erase(trail == String::npos ? 0 : trail + 1);
  if (d.IsZero()) d.Negative = false;
}

// The number of places shares a byte with the sign bit and has six bits, hence the limit of 63.
bool Fits(const TBcdDigits& d) {
  return d.Int.size() + d.Frac.size() <= std::size_t(MaxFMTBcdDigits) && d.Frac.size() <= 63;
}

// "[-+]digits[.digits][e[-+]digits]" with blanks around it; the point is the given separator.
bool Parse(std::string_view s, char Point, TBcdDigits& out) {
  std::size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  TBcdDigits d;
  if (i < n && (s[i] == '-' || s[i] == '+')) d.Negative = s[i++] == '-';
  bool any = false;
  for (; i < n && IsAsciiDigit(s[i]); ++i, any = true) d.Int += s[i];
  if (i < n && s[i] == Point)
    for (++i; i < n && IsAsciiDigit(s[i]); ++i, any = true) d.Frac += s[i];
  // One digit on either side of the point is enough: "5." and ".5" pass, a lone "." does not.
  if (!any) return false;
  long exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool minus = i < n && s[i] == '-';
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    if (i == n) return false;
    for (; i < n && IsAsciiDigit(s[i]); ++i) {
      exponent = exponent * 10 + (s[i] - '0');
      // The cap keeps the exponent from overflowing and bounds the zeros added below.
      if (exponent > 1000) return false;
    }
    if (minus) exponent = -exponent;
  }
  if (i != n) return false;
  // The exponent moves the point.
  String all = d.Int + d.Frac;
  // For "12.5e-3" the digits are "125" and the point lands at 2 - 3 = -1, so one zero goes in
  // front and Frac becomes "0125". For "1.5e3" the point lands at 4 and "15" is padded to "1500".
  long point = long(d.Int.size()) + exponent;
  if (point < 0) {
    all.insert(0, std::size_t(-point), '0');
    point = 0;
  }
  if (point > long(all.size())) all.append(std::size_t(point - long(all.size())), '0');
  d.Int = all.substr(0, std::size_t(point));
  d.Frac = all.substr(std::size_t(point));
  Normalize(d);
  // Too many digits is a failure, not a reason to round; out keeps its old value.
  if (!Fits(d)) return false;
  out = d;
  return true;
}

TBcdDigits Unpack(const TBcd& b) {
  int precision = std::min<int>(b.Precision, MaxFMTBcdDigits);
  int places = b.SignSpecialPlaces & 0x3F;
  String digits;
  for (int i = 0; i < precision; ++i) {
    Byte pair = b.Fraction[i / 2];
    // Two digits a byte, the earlier one in the high nibble.
    int nibble = (i % 2 == 0 ? pair >> 4 : pair & 0x0F);
    // A nibble above 9 reads as 9, so the text holds digits only.
    digits += char('0' + std::min(nibble, 9));
  }
  // One digit 5 with three places means 0.005: the text is widened to "005", otherwise the substr
  // lengths below would wrap around.
  if (places > precision) digits.insert(0, std::size_t(places - precision), '0');
  TBcdDigits d;
  d.Negative = (b.SignSpecialPlaces & 0x80) != 0;
  d.Int = digits.substr(0, digits.size() - std::size_t(places));
  d.Frac = digits.substr(digits.size() - std::size_t(places));
  Normalize(d);
  return d;
}

// 12.5 packs as Precision 3, one place and the bytes 0x12 0x50. The nibbles are OR-ed in, which
// relies on a new TBcd starting with a zeroed Fraction.
TBcd Pack(const TBcdDigits& d) {
  assert(Fits(d));
  TBcd b;
  String digits = d.Int + d.Frac;
  // Zero has no digits in normal form but is stored as one, so Precision is at least 1.
  if (digits.empty()) digits = "0";
  b.Precision = Byte(digits.size());
  b.SignSpecialPlaces = Byte(d.Frac.size()) | (d.Negative ? 0x80 : 0);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    Byte nibble = Byte(digits[i] - '0');
    b.Fraction[i / 2] |= i % 2 == 0 ? Byte(nibble << 4) : nibble;
  }
  return b;
}

[[noreturn]] void InvalidText(const String& S) { throw EBcdException(Format(SInvalidBcd, {S})); }

// Rounded to Places fraction digits, half away from zero.
TBcdDigits Rounded(TBcdDigits d, int Places) {
  if (int(d.Frac.size()) <= Places) return d;
  // Only the first dropped digit decides: 2.449 to one place gives 2.4.
  bool up = d.Frac[std::size_t(Places)] >= '5';
  String all = d.Int + d.Frac.substr(0, std::size_t(Places));
  if (up) {
    int i = int(all.size()) - 1;
    // The carry runs left through the nines. 9.96 to one place starts as "99", turns to "00" and
    // gains a leading 1, which makes 10.0.
    for (; i >= 0 && all[std::size_t(i)] == '9'; --i) all[std::size_t(i)] = '0';
    if (i >= 0) ++all[std::size_t(i)];
    else all.insert(0, "1");
  }
  // Split from the right, because the carry may have lengthened the integer part.
  d.Int = all.substr(0, all.size() - std::size_t(Places));
  d.Frac = all.substr(all.size() - std::size_t(Places));
  Normalize(d);
  return d;
}

String PlainText(const TBcdDigits& d, char Point) {
  String s = d.Negative ? "-" : "";
  s += d.Int.empty() ? "0" : d.Int;
  if (!d.Frac.empty()) s += Point + d.Frac;
  return s;
}

String Grouped(const String& Int, char Separator) {
  String out;
  for (std::size_t i = 0; i < Int.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: "1234567" gets one before
    // the 2 and one before the 5. A zero separator turns grouping off.
    if (i > 0 && (Int.size() - i) % 3 == 0 && Separator) out += Separator;
    out += Int[i];
  }
  return out;
}

}  // namespace

bool TryStrToBcd(const String& S, TBcd& Bcd) {
  TBcdDigits d;
  if (!Parse(S, FormatSettings().DecimalSeparator, d)) return false;
  Bcd = Pack(d);
  return true;
}

TBcd StrToBcd(const String& S) {
  TBcd b;
  if (!TryStrToBcd(S, b)) InvalidText(S);
  return b;
}

String BcdToStr(const TBcd& Bcd) { return PlainText(Unpack(Bcd), FormatSettings().DecimalSeparator); }

String BcdToStrF(const TBcd& Bcd, TFloatFormat Format, int Precision, int Digits) {
  const TFormatSettings& fs = FormatSettings();
  TBcdDigits d = Unpack(Bcd);
  switch (Format) {
    // Shows every digit; Precision and Digits are ignored.
    case ffGeneral: return PlainText(d, fs.DecimalSeparator);
    case ffFixed:
    case ffNumber: {
      int places = std::clamp(Digits, 0, 63);
      d = Rounded(d, places);
      String s = d.Negative ? "-" : "";
      String in = d.Int.empty() ? "0" : d.Int;
      s += Format == ffNumber ? Grouped(in, fs.ThousandSeparator) : in;
      // Rounded strips trailing zeros, so they are put back here: 2.5 with two places prints as
      // 2.50.
      if (places > 0) s += fs.DecimalSeparator + d.Frac + String(std::size_t(places) - d.Frac.size(), '0');
      return s;
    }
    // The remaining formats go through a double and lose digits it cannot hold.
    default: return FloatToStrF(BcdToDouble(Bcd), Format, Precision, Digits);
  }
}

int BcdCompare(const TBcd& A, const TBcd& B) {
  TBcdDigits a = Unpack(A), b = Unpack(B);
  // Zero is never negative in normal form, so differing signs settle the order.
  if (a.Negative != b.Negative) return a.Negative ? -1 : 1;
  int sign = a.Negative ? -1 : 1;
  // Without leading zeros the longer integer part has the larger magnitude; sign reverses that for
  // negatives, so -12 sorts before -5.
  if (a.Int.size() != b.Int.size()) return a.Int.size() < b.Int.size() ? -sign : sign;
  int c = a.Int.compare(b.Int);
  if (c == 0) c = a.Frac.compare(b.Frac);  // normal forms: a shorter fraction is a prefix and smaller
  return c == 0 ? 0 : (c < 0 ? -sign : sign);
}

double BcdToDouble(const TBcd& Bcd) {
  String text = PlainText(Unpack(Bcd), '.');
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

TBcd DoubleToBcd(double Value) {
  if (!std::isfinite(Value)) throw EBcdException(SBcdNotFinite);
  // The shortest digits that read back as the same double.
  char buf[64];
  // 17 significant digits bring back any finite double, while 15 often suffice and keep 0.1 from
  // becoming 0.10000000000000001.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, Value);
    if (std::strtod(buf, nullptr) == Value) break;
  }
  TBcdDigits d;
  // Parse also refuses tiny values: 1e-100 needs more than 63 fraction places.
  if (!Parse(buf, '.', d)) throw EBcdException(Format(SBcdTooLarge, {String(buf)}));
  return Pack(d);
}

TBcd IntegerToBcd(Int64 Value) {
  TBcdDigits d;
  d.Negative = Value < 0;
  // Subtracting in unsigned arithmetic also gives the right magnitude for the lowest Int64, whose
  // plain negation would overflow.
  std::uint64_t magnitude = d.Negative ? 0 - std::uint64_t(Value) : std::uint64_t(Value);
  d.Int = std::to_string(magnitude);
  Normalize(d);
  return Pack(d);
}

TBcd CurrToBcd(Currency Value) {
  TBcdDigits d;
  d.Negative = Value.Value < 0;
  std::uint64_t magnitude = d.Negative ? 0 - std::uint64_t(Value.Value) : std::uint64_t(Value.Value);
  String all = std::to_string(magnitude);
  // The raw value counts ten-thousandths. Padding to five digits leaves one for the integer part:
  // 5 becomes "00005", that is 0.0005.
  if (all.size() < 5) all.insert(0, 5 - all.size(), '0');
  d.Int = all.substr(0, all.size() - 4);
  d.Frac = all.substr(all.size() - 4);
  Normalize(d);
  return Pack(d);
}

Currency BcdToCurr(const TBcd& Bcd) {
  TBcdDigits d = Unpack(Bcd);
  String frac = d.Frac;
  // Half to even on the fifth place and beyond.
  String kept = frac.substr(0, std::min<std::size_t>(4, frac.size()));
  kept.append(4 - kept.size(), '0');
  String rest = frac.size() > 4 ? frac.substr(4) : String();
  String all = d.Int + kept;
  // Checked before the loop so that the sum stays well within __int128.
  if (all.size() > 19) throw EBcdException(SBcdOverflow);
  __int128 units = 0;
  for (char c : all) units = units * 10 + (c - '0');
  if (!rest.empty()) {
    // True only for an exact half. 1.00005 stays at 10000 units, which is even; 1.00015 goes from
    // 10001 to 10002; 1.000051 is above half and rounds up to 10001.
    bool half = rest[0] == '5' && rest.find_first_not_of('0', 1) == String::npos;
    if (rest[0] > '5' || (rest[0] == '5' && !half) || (half && units % 2 != 0)) ++units;
  }
  if (d.Negative) units = -units;
  // Tested after rounding, which can itself push the value past the limit.
  if (units > Currency::kMaxUnits * __int128(Currency::kScale) || units < -Currency::kMaxUnits * __int128(Currency::kScale))
    throw EBcdException(SBcdOverflow);
  return Currency::FromRaw(Int64(units));
}

bool BcdIsNegative(const TBcd& Bcd) { return Unpack(Bcd).Negative; }
// Counts the places as stored, trailing zeros included, whereas BcdIsNegative looks at the normal
// form.
int BcdScale(const TBcd& Bcd) { return Bcd.SignSpecialPlaces & 0x3F; }

// ---------------------------------------------------------------- the variant type

namespace {

constexpr TVarType kFMTBcdCode = 0x0110;

// Lets a Variant carry a decimal. Conversions to and from text and Currency work on the digits;
// other targets are left to the base class.
class TFMTBcdVariantType : public TCustomVariantType {
public:
  TFMTBcdVariantType() : TCustomVariantType(kFMTBcdCode, "FMTBcd") {}

  Variant Create(const TBcd& Bcd) const { return Make(std::make_shared<const TBcd>(Bcd)); }
  // The cast is unchecked: V must already hold this type, as ToBcd tests before calling.
  const TBcd& Value(const Variant& V) const { return *static_cast<const TBcd*>(DataOf(V)); }

  TVarType PlainType() const override { return varDouble; }
  Variant ToPlain(const Variant& Source) const override { return Variant(BcdToDouble(Value(Source))); }

  Variant CastTo(const Variant& Source, TVarType Target) const override {
    switch (Target) {
      case varString: return Variant(BcdToStr(Value(Source)));
      case varOleStr: return Variant::FromOleStr(BcdToStr(Value(Source)));
      case varCurrency:
        // Callers of a variant cast get the variant overflow error instead of the decimal one.
        try {
          return Variant(BcdToCurr(Value(Source)));
        } catch (const EBcdException&) {
          throw EVariantOverflowError(Format(SVarOverflow, {"FMTBcd", VarTypeAsText(varCurrency)}));
        }
      default: return TCustomVariantType::CastTo(Source, Target);
    }
  }

  Variant CastFrom(const Variant& Source) const override { return Create(ToBcd(Source)); }

  // Turns any supported variant into a decimal; CastFrom, Compare and VarToBcd all rely on it. An
  // empty variant counts as zero, and text is read with the current decimal separator.
  TBcd ToBcd(const Variant& V) const {
    if (V.VType() == kFMTBcdCode) return Value(V);
    try {
      switch (V.VType()) {
        case varEmpty: return IntegerToBcd(0);
        case varString:
        case varOleStr: {
          TBcd b;
          if (!TryStrToBcd(V.AsString(), b)) VarCastError(::VarType(V), kFMTBcdCode);
          return b;
        }
        case varCurrency: return CurrToBcd(V.AsCurrency());
        case varSingle:
        case varDouble:
        case varDate: return DoubleToBcd(V.AsDouble());
        default:
          if (VarIsOrdinal(V)) return IntegerToBcd(V.AsInt64());
          // Other custom types arrive by way of double, with its precision.
          if (FindCustomVariantType(V.VType())) return DoubleToBcd(V.AsDouble());
          VarCastError(::VarType(V), kFMTBcdCode);
      }
    } catch (const EBcdException&) {
      // Values such as NaN, or ones with too many digits, surface as a cast error.
      VarCastError(::VarType(V), kFMTBcdCode);
    }
  }

  TVariantRelationship Compare(const Variant& A, const Variant& B) const override {
    if (VarIsEmpty(A) && VarIsEmpty(B)) return vrEqual;
    // Either side may be of another type. Text that is not a number raises the cast error rather
    // than comparing as unequal.
    int c = BcdCompare(ToBcd(A), ToBcd(B));
    return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual;
  }
};

// The single instance is built on first use; the four functions below all reach it through here.
const TFMTBcdVariantType& FMTBcdType() {
  static const TFMTBcdVariantType type;
  return type;
}

}  // namespace

TVarType VarFMTBcd() { return FMTBcdType().VarType(); }
Variant VarFMTBcdCreate(const TBcd& Bcd) { return FMTBcdType().Create(Bcd); }
bool VarIsFMTBcd(const Variant& V) { return VarType(V) == VarFMTBcd(); }
TBcd VarToBcd(const Variant& V) { return FMTBcdType().ToBcd(V); }
