#pragma once
// SQL time stamps: a date and a time of day held field by field, as database time-stamp
// columns and the editors' time-stamp value type keep them, and the SQL time-stamp variant
// type that carries them in variants. Fractions are milliseconds.
// Declares TSQLTimeStamp.
#include "core/Variant.h"

struct TSQLTimeStamp {
  SmallInt Year = 0;
  Word Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  LongWord Fractions = 0;
};
static_assert(sizeof(TSQLTimeStamp) == 16);

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime DateTime);
// DateEncodeError / TimeEncodeError (core/DateUtils.h) for a stamp that is no
// date of years 1 to 9999 or no time of day; the all-zero stamp is day 0 (1899-12-30).
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& TimeStamp);
bool TrySQLTimeStampToDateTime(const TSQLTimeStamp& TimeStamp, TDateTime& DateTime);
// The date-time text of FormatDateTime with Format ('' is the short date and the long time,
// the time left out at midnight).
String SQLTimeStampToStr(const String& Format, const TSQLTimeStamp& TimeStamp);
// Year, month, day, hour, minute, second and then fractions: the first difference decides.
int CompareSQLTimeStamps(const TSQLTimeStamp& A, const TSQLTimeStamp& B);

// The SQL time-stamp variant type ("SQLTimeStamp"). Variants of it act as dates in arithmetic
// and convert to text as SQLTimeStampToStr(''); compared with any other value, that value is
// made a time stamp first.
TVarType VarSQLTimeStamp();
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& TimeStamp);
bool VarIsSQLTimeStamp(const Variant& V);
// The time stamp of any variant that converts to a date; EVariantTypeCastError otherwise.
TSQLTimeStamp VarToSQLTimeStamp(const Variant& V);
