// Sine and cosine in doubles, decided against the 80-bit answer's rounding.
//
// The argument is reduced by multiples of π/2 held in four pieces (the first two short enough
// that a multiple of them is exact), into a double-double angle y, |y| <= π/4. y's sine and
// cosine come from the nearest 64th of a radian a, whose sine and cosine a table holds as
// double-doubles, and short series in d = y - a, |d| <= 1/128:
//   sin(a + d) = sin a + (sin a (cos d - 1) + cos a sin d),
//   cos(a + d) = cos a + (cos a (cos d - 1) - sin a sin d),
// the main products exact by fused multiply-add, the rest small corrections.
//
// The answer h + l (a double-double) lies within kMargin of the true value relative to it,
// the 80-bit routine's answer within its own error of the true value as well; when both fit in
// the interval of doubles that rounds to h, the 80-bit answer rounded to a double is h. Where
// they may not (h + l too near a midpoint between two doubles, about one answer in a hundred),
// the caller asks the 80-bit routine itself.
#include "script/fs_imath.h"

#include "core/ThreadData.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// π/2 = kPio2[0] + kPio2[1] + kPio2[2] + kPio2[3] to about 2^-176: the first two of 33 bits,
// so that k times either is exact for |k| < 2^20.
constexpr double kPio2[4] = {0x1.921fb54400000p+0, 0x1.0b4611a600000p-34, 0x1.3198a2e037073p-69,
                             0x1.129024e088a68p-123};
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Arguments up to here keep their multiple of π/2 below 2^20.
constexpr double kLargest = 1e6;
// Below this the 80-bit routine answers at once (sin x = x, cos x = 1 to its precision).
constexpr double kSmallest = 0x1p-20;
// The bound on both answers' distance from the true value, relative to it: the doubles' own
// error (the reduction's and the series' roundings, about 2^-65), the table's (each entry
// within an 80-bit unit, 2^-63) and the 80-bit routine's (two of its units, 2^-62), with room.
constexpr double kMargin = 0x1p-60;

struct TDouble2 {
  double Hi, Lo;
};

// The whole number nearest to v, halves to even, for |v| < 2^51: added to and taken from 1.5 *
// 2^52, where doubles have no fraction left (the default rounding does the rest).
inline double Nearest(double v) {
  constexpr double kShifter = 0x1.8p52;
  return (v + kShifter) - kShifter;
}

// a + b exactly, as Hi + Lo.
inline TDouble2 TwoSum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}
// The same for |a| >= |b|.
inline TDouble2 FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
// a * b exactly, as Hi + Lo.
inline TDouble2 TwoProd(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

// sin(j / 64) and cos(j / 64) for j = 0 .. 51 (51 / 64 > π/4 + 1/128), each a double-double
// from the 80-bit routine's value.
struct TTable {
  std::array<TDouble2, 52> Sin, Cos;
  TTable() {
    for (int j = 0; j < 52; ++j) {
      const long double a = j / 64.0L;
      const long double s = std::sin(a), c = std::cos(a);
      Sin[j] = {static_cast<double>(s), static_cast<double>(s - static_cast<double>(s))};
      Cos[j] = {static_cast<double>(c), static_cast<double>(c - static_cast<double>(c))};
    }
  }
};
const TTable& Table() {
  static const TTable table;
  return table;
}

// x reduced: x = k π/2 + y, |y| <= π/4 (a little more at the rounding of k), as Hi + Lo; the
// quadrant k mod 4.
struct TReduced {
  TDouble2 Y;
  int Quadrant;
};
inline TReduced Reduce(double x) {
  const double k = Nearest(x * kTwoOverPi);
  // k times the first piece is exact, and so is its difference from x (the two lie within a
  // factor of two of each other, or k is 0).
  const double t1 = x - k * kPio2[0];
  const TDouble2 s = TwoSum(t1, -(k * kPio2[1]));  // k times the second piece exact too
  const TDouble2 p = TwoProd(k, kPio2[2]);
  const TDouble2 y = TwoSum(s.Hi, -p.Hi);
  const double lo = y.Lo + (s.Lo - p.Lo - k * kPio2[3]);
  return {TwoSum(y.Hi, lo), static_cast<int>(static_cast<long long>(k) & 3)};
}

// sin y and cos y, each as a double-double.
struct TSinCos {
  TDouble2 Sin, Cos;
};
inline TSinCos SinCosReduced(TDouble2 y) {
  const TTable& t = Table();
  const double j = Nearest(y.Hi * 64);
  const int index = static_cast<int>(std::fabs(j));
  const bool negative = j < 0;
  // d = y - j/64: the high part's difference is exact (the two lie within a factor of two).
  const double dh = y.Hi - j / 64, dl = y.Lo;
  const double d2 = dh * dh;
  // sin d = d + d (-d²/6 + d⁴/120 - d⁶/5040 + d⁸/362880), cos d - 1 = -d²/2 + ... - d¹⁰/3628800.
  const double sinPoly = d2 * (-1.0 / 6 + d2 * (1.0 / 120 + d2 * (-1.0 / 5040 + d2 * (1.0 / 362880))));
  const TDouble2 sd = FastTwoSum(dh, dl + dh * sinPoly);
  const double q = (d2 + 2 * dh * dl) *
                   (-0.5 + d2 * (1.0 / 24 + d2 * (-1.0 / 720 + d2 * (1.0 / 40320 + d2 * (-1.0 / 3628800)))));
  // sin a and cos a: the table's, sin(-a) = -sin a.
  TDouble2 sa = t.Sin[index];
  if (negative) sa = {-sa.Hi, -sa.Lo};
  const TDouble2 ca = t.Cos[index];
  TSinCos r{};
  {
    const TDouble2 p = TwoProd(ca.Hi, sd.Hi);
    const TDouble2 h = TwoSum(sa.Hi, p.Hi);
    const double lo = h.Lo + p.Lo + sa.Lo + sa.Hi * q + ca.Hi * sd.Lo + ca.Lo * sd.Hi;
    r.Sin = FastTwoSum(h.Hi, lo);
  }
  {
    const TDouble2 p = TwoProd(sa.Hi, sd.Hi);
    const TDouble2 h = TwoSum(ca.Hi, -p.Hi);
    const double lo = h.Lo - p.Lo + ca.Lo + ca.Hi * q - sa.Hi * sd.Lo - sa.Lo * sd.Hi;
    r.Cos = FastTwoSum(h.Hi, lo);
  }
  return r;
}

// The double r.Hi rounds to, when every value within the margin of r rounds to it as well.
inline bool Decided(TDouble2 r, double* Result) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(r.Hi);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  // Subnormal, or a power of two (a closer neighbour on one side): left to the 80-bit routine.
  if (exponent == 0 || exponent == 0x7FF || (bits & ((std::uint64_t(1) << 52) - 1)) == 0) return false;
  // Half a unit in the last place: 2^(exponent - 1023 - 53), built as a double (an exponent
  // this small has no answer here, a tiny one went to the 80-bit routine).
  if (exponent <= 54) return false;
  const double half = std::bit_cast<double>(static_cast<std::uint64_t>(exponent - 53) << 52);
  if (std::fabs(r.Lo) + kMargin * std::fabs(r.Hi) >= half) return false;
  *Result = r.Hi;
  return true;
}

inline TDouble2 Negated(TDouble2 r) { return {-r.Hi, -r.Lo}; }

bool Taken(double x) {
  const double a = std::fabs(x);
  return a >= kSmallest && a <= kLargest;
}

}  // namespace

namespace {

// The last angle's sine and cosine, worked out together and kept: code that wants one of an
// angle mostly wants the other (a rotation, a point on a circle), and the second then costs a
// few operations beside the first instead of a reduction and series of its own.
struct TLastAngle {
  std::uint64_t Bits = 0;  // the angle's; +0 is never taken here
  bool SinDecided = false, CosDecided = false;
  double Sin = 0, Cos = 0;
};
KELM_FIXED_TLS thread_local TLastAngle gLastAngle;

const TLastAngle& SinAndCos(double X) {
  TLastAngle& last = gLastAngle;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(X);
  if (last.Bits == bits) return last;
  const TReduced r = Reduce(X);
  const TSinCos sc = SinCosReduced(r.Y);
  // By quadrant: sin x = sin y, cos y, -sin y, -cos y; cos x = cos y, -sin y, -cos y, sin y.
  const bool odd = (r.Quadrant & 1) != 0;
  const TDouble2 sine = odd ? sc.Cos : sc.Sin, cosine = odd ? sc.Sin : sc.Cos;
  last.SinDecided = Decided(r.Quadrant >= 2 ? Negated(sine) : sine, &last.Sin);
  last.CosDecided = Decided(r.Quadrant == 1 || r.Quadrant == 2 ? Negated(cosine) : cosine, &last.Cos);
  last.Bits = bits;
  return last;
}

}  // namespace

bool fsSinOfDouble(double X, double* Result) {
  if (!Taken(X)) return false;
  const TLastAngle& a = SinAndCos(X);
  if (!a.SinDecided) return false;
  *Result = a.Sin;
  return true;
}

bool fsCosOfDouble(double X, double* Result) {
  if (!Taken(X)) return false;
  const TLastAngle& a = SinAndCos(X);
  if (!a.CosDecided) return false;
  *Result = a.Cos;
  return true;
}
