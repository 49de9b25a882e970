#include "core/Currency.h"
#include "core/Exceptions.h"
#include "core/UserTexts.h"

#include <cmath>

namespace {
using Int128 = __int128;

// Rounds the quotient n / d (d > 0) half to even.
Int128 DivHalfEven(Int128 n, Int128 d) {
  Int128 q = n / d, r = n % d;
  if (r < 0) { r += d; --q; }  // floor division, 0 <= r < d
  Int128 twice = 2 * r;
  if (twice > d || (twice == d && (q & 1) != 0)) ++q;
  return q;
}

Int64 Narrow(Int128 v) {
  if (v > INT64_MAX || v < INT64_MIN) throw EOverflow(SFloatOverflow);
  return static_cast<Int64>(v);
}

// Half to even for a value whose fraction is exact (|v| < 2^63).
Extended RoundHalfEven(Extended v) {
  Extended f = std::floor(v);
  Extended d = v - f;
  if (d > 0.5L || (d == 0.5L && std::fmod(f, 2.0L) != 0)) f += 1;
  return f;
}
}  // namespace

void Currency::OverflowError() { throw EOverflow(SFloatOverflow); }

Int64 Currency::CheckedAdd(Int64 a, Int64 b) {
  Int64 r;
  if (__builtin_add_overflow(a, b, &r)) OverflowError();
  return r;
}

Int64 Currency::CheckedSub(Int64 a, Int64 b) {
  Int64 r;
  if (__builtin_sub_overflow(a, b, &r)) OverflowError();
  return r;
}

Int64 Currency::Multiply(Int64 a, Int64 b) {
  return Narrow(DivHalfEven(static_cast<Int128>(a) * b, kScale));
}

Int64 Currency::Divide(Int64 a, Int64 b) {
  if (b == 0) throw EZeroDivide(SFloatZeroDivide);
  Int128 n = static_cast<Int128>(a) * kScale;
  if (b < 0) { n = -n; b = -b; }
  return Narrow(DivHalfEven(n, b));
}

Currency Currency::FromExtended(Extended v) {
  // A double times the scale needs at most 63 significant bits, so the product is exact in the
  // 64-bit mantissa and the tie test below sees the true value.
  Extended scaled = v * kScale;
  if (!(std::fabs(scaled) < 0x1p63L)) OverflowError();
  Extended r = RoundHalfEven(scaled);
  if (!(std::fabs(r) < 0x1p63L)) OverflowError();
  return FromRaw(static_cast<Int64>(r));
}

namespace {
// The rounding error of v * Scale, exactly: Scale has few significant bits, so v is split in two
// halves (Veltkamp) whose products are exact. Without the fused instruction the library's fma
// is a call that stalls this path more than the split costs, and without it no compiler can
// fuse the split's products (which would spoil it).
double ProductError(double v, double scale, double product) {
#if defined(__FMA__)
  return std::fma(v, scale, -product);
#else
  const double split = v * 134217729.0;  // 2^27 + 1
  const double high = split - (split - v), low = v - high;
  const double a = high * scale, b = low * scale;  // exact, |a| >= |b|, a + b the true product
  return b - (product - a);
#endif
}
}  // namespace

Currency Currency::FromDouble(double v) {
  // Amounts a fetch reads come here one per row: most take this path in doubles, which gives
  // what the 64-bit mantissa gives. The product's rounding error is known exactly, so a
  // fraction that lands on one half in the double is told from one just above or below it.
  const double scaled = v * static_cast<double>(kScale);
  if (std::fabs(scaled) < 0x1p52) {
    // Rounded as a magnitude: below 2^52 its fraction is exact after the floor, and the error
    // is less than one step of it, so the error only decides a fraction of exactly one half.
    const bool negative = scaled < 0;
    const double error = ProductError(v, static_cast<double>(kScale), scaled);
    const double size = std::fabs(scaled), whole = std::floor(size), fraction = size - whole;
    const double above = negative ? -error : error;  // how far the exact magnitude lies above
    auto units = static_cast<Int64>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (above > 0 || (above == 0 && (units & 1) != 0)))) ++units;
    return FromRaw(negative ? -units : units);
  }
  return FromExtended(static_cast<Extended>(v));
}
