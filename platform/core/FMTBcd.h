#pragma once
// Binary-coded decimals: up to 64 decimal digits held exactly, as database decimal fields and
// the editors' decimal value type keep them, and the FMTBcd variant type that carries them in
// variants (texts, conversions and comparison through the variant functions). Texts use the
// process's decimal separator; a text that is no decimal number, or has more than 64
// significant digits, raises EBcdException SInvalidBcd.
// Declares TBcd and EBcdException.
#include "core/Currency.h"
#include "core/FloatFormat.h"
#include "core/Variant.h"

KELM_EXCEPTION(EBcdException, Exception);

// Precision digits, Places of them after the point, two per byte of Fraction with the high
// nibble first; SignSpecialPlaces holds the sign (0x80, negative) and the places (low 6 bits).
struct TBcd {
  Byte Precision = 1;
  Byte SignSpecialPlaces = 0;
  Byte Fraction[32] = {};
};
static_assert(sizeof(TBcd) == 34);

constexpr int MaxFMTBcdDigits = 64;

bool TryStrToBcd(const String& S, TBcd& Bcd);
TBcd StrToBcd(const String& S);
// The shortest exact text: no leading zeros, no trailing zeros after the point.
String BcdToStr(const TBcd& Bcd);
// ffGeneral (the shortest exact text; Precision and Digits 0 leave it whole), ffFixed and
// ffNumber (Digits places, rounded half away from zero; ffNumber with thousands separators).
String BcdToStrF(const TBcd& Bcd, TFloatFormat Format, int Precision, int Digits);
// Negative, 0 or positive, by value (1.50 equals 1.5).
int BcdCompare(const TBcd& A, const TBcd& B);
double BcdToDouble(const TBcd& Bcd);
// The double's shortest round-trip decimal digits; EBcdException for infinities and NaN.
TBcd DoubleToBcd(double Value);
TBcd IntegerToBcd(Int64 Value);
TBcd CurrToBcd(Currency Value);
// Rounded half to even to four places; EBcdException beyond the currency range.
Currency BcdToCurr(const TBcd& Bcd);
bool BcdIsNegative(const TBcd& Bcd);
int BcdScale(const TBcd& Bcd);  // the places

// The FMTBcd variant type ("FMTBcd"). Variants of it act as Double in arithmetic; compared
// with any other value, that value is made a decimal first.
TVarType VarFMTBcd();
Variant VarFMTBcdCreate(const TBcd& Bcd);
bool VarIsFMTBcd(const Variant& V);
// The decimal of any variant that converts to one; EVariantTypeCastError otherwise.
TBcd VarToBcd(const Variant& V);
