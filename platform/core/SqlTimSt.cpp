/*
 * Converts between day-count date-times and stamps held field by field, and lets variants carry
 * such stamps. The Try conversion holds the validity rules; the raising conversion, the text form
 * and the variant type's plain form go through it. The variant type is one shared object, reached
 * through StampType, and the free functions at the end forward to it. A comparison brings both
 * sides to stamps and then compares them field by field.
 */
#include "core/SqlTimSt.h"

#include "core/DateUtils.h"
#include "core/SysUtils.h"

#include <cmath>
#include <memory>

namespace {

bool IsZero(const TSQLTimeStamp& t) {
  return t.Year == 0 && t.Month == 0 && t.Day == 0 && t.Hour == 0 && t.Minute == 0 && t.Second == 0 &&
         t.Fractions == 0;
}

}  // namespace

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime DateTime) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(DateTime, y, mo, d, h, mi, s, ms);
  TSQLTimeStamp t;
  t.Year = SmallInt(y);
  t.Month = mo;
  t.Day = d;
  t.Hour = h;
  t.Minute = mi;
  t.Second = s;
  t.Fractions = ms;
  return t;
}

bool TrySQLTimeStampToDateTime(const TSQLTimeStamp& TimeStamp, TDateTime& DateTime) {
  // The all-zero stamp is no calendar date, so it is answered before the year check below would
  // refuse it.
  if (IsZero(TimeStamp)) {
    DateTime = 0;
    return true;
  }
  const TSQLTimeStamp& t = TimeStamp;
  TDateTime date = 0, time = 0;
  // The year is tested while still signed: as a Word, -1 would turn into 65535. DateTime is left
  // untouched on failure.
  if (t.Year < 1 || !TryEncodeDate(Word(t.Year), t.Month, t.Day, date)) return false;
  // The limit is tested before narrowing, since 65541 cut to a Word would pass as 5 milliseconds.
  if (t.Fractions > 999 || !TryEncodeTime(t.Hour, t.Minute, t.Second, Word(t.Fractions), time)) return false;
  DateTime = ComposeDateTime(date, time);
  return true;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& TimeStamp) {
  TDateTime dt = 0;
  if (TrySQLTimeStampToDateTime(TimeStamp, dt)) return dt;
  // The stamp is known to be bad here; encoding its date alone again tells which half to blame. If
  // the date holds, the time must have failed.
  TDateTime probe = 0;
  if (TimeStamp.Year < 1 || !TryEncodeDate(Word(TimeStamp.Year), TimeStamp.Month, TimeStamp.Day, probe))
    DateEncodeError();
  TimeEncodeError();
}

String SQLTimeStampToStr(const String& Format, const TSQLTimeStamp& TimeStamp) {
  return FormatDateTime(Format, SQLTimeStampToDateTime(TimeStamp));
}

int CompareSQLTimeStamps(const TSQLTimeStamp& A, const TSQLTimeStamp& B) {
  // Widening gives the signed year and the unsigned fields one type, so a negative year sorts
  // before year 0.
  const long long a[] = {A.Year, A.Month, A.Day, A.Hour, A.Minute, A.Second, A.Fractions};
  const long long b[] = {B.Year, B.Month, B.Day, B.Hour, B.Minute, B.Second, B.Fractions};
  for (int i = 0; i < 7; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// ---------------------------------------------------------------- the variant type

namespace {

constexpr TVarType kSQLTimeStampCode = 0x010F;

class TSQLTimeStampVariantType : public TCustomVariantType {
public:
  TSQLTimeStampVariantType() : TCustomVariantType(kSQLTimeStampCode, "SQLTimeStamp") {}

  Variant Create(const TSQLTimeStamp& T) const { return Make(std::make_shared<const TSQLTimeStamp>(T)); }
  // The cast is unchecked: V must already carry this type's code, as ToStamp tests before calling.
  const TSQLTimeStamp& Value(const Variant& V) const { return *static_cast<const TSQLTimeStamp*>(DataOf(V)); }

  TVarType PlainType() const override { return varDate; }
  Variant ToPlain(const Variant& Source) const override {
    TDateTime dt = 0;
    if (!TrySQLTimeStampToDateTime(Value(Source), dt))
      VarCastError(kSQLTimeStampCode, varDate);
    return Variant::FromDate(dt);
  }

  Variant CastTo(const Variant& Source, TVarType Target) const override {
    if (Target == varString || Target == varOleStr) {
      String text = FormatDateTime("", ToPlain(Source).AsDateTime());
      return Target == varString ? Variant(text) : Variant::FromOleStr(text);
    }
    return TCustomVariantType::CastTo(Source, Target);
  }

  Variant CastFrom(const Variant& Source) const override { return Create(ToStamp(Source)); }

  TSQLTimeStamp ToStamp(const Variant& V) const {
    if (V.VType() == kSQLTimeStampCode) return Value(V);
    if (VarIsNull(V) || VarIsArray(V)) VarCastError(::VarType(V), kSQLTimeStampCode);
    try {
      return DateTimeToSQLTimeStamp(V.AsDateTime());
    } catch (const EVariantError&) {
      // A failed date conversion is reported as a failed cast to this type, naming the source's
      // type code.
      VarCastError(::VarType(V), kSQLTimeStampCode);
    }
  }

  TVariantRelationship Compare(const Variant& A, const Variant& B) const override {
    // Either side may be the foreign value, so both pass through ToStamp.
    int c = CompareSQLTimeStamps(ToStamp(A), ToStamp(B));
    return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual;
  }
};

const TSQLTimeStampVariantType& StampType() {
  static const TSQLTimeStampVariantType type;
  return type;
}

}  // namespace

TVarType VarSQLTimeStamp() { return StampType().VarType(); }
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& TimeStamp) { return StampType().Create(TimeStamp); }
bool VarIsSQLTimeStamp(const Variant& V) { return VarType(V) == VarSQLTimeStamp(); }
TSQLTimeStamp VarToSQLTimeStamp(const Variant& V) { return StampType().ToStamp(V); }
