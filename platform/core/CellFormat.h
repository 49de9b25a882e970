#pragma once
// Spreadsheet number formats: the text a spreadsheet shows for a cell's value under its
// format code. A code has up to four sections separated by ';' (positive; negative; zero;
// text), each optionally with a [condition] or a [colour] (colours are not shown in text).
// Sections hold quoted or escaped literals, digit placeholders (0 # ?), the point, thousands
// separators and scaling commas, percent, exponents (E+ E-), fractions (# ?/?), "General",
// the text placeholder @, spacing (_x: a blank) and fill (*x: nothing), and date and time
// parts (y m d h s, AM/PM A/P 上午/下午, [h] [m] [s] elapsed, .0 fractions of a second,
// aaa aaaa Chinese weekdays; [$-804] or [$-zh-CN] switches month and day names to Chinese).
// Dates are day counts (TDateTime); numbers round half away from zero on their 15
// significant digits, as the spreadsheet rounds them for display.
// Declares nothing but functions.
#include "core/System.h"

// The text of a number; an empty code is "General".
String FormatCellNumber(const String& Code, double Value);
// The text of a text value: through the text section (the fourth, or a first one holding @),
// else the text as it is.
String FormatCellText(const String& Code, const String& Text);
// Whether a number under the code shows a date or a time of day.
bool IsDateFormatCode(const String& Code);
// The code of a built-in format number ('' for General and numbers without one); 14 and 22
// show the process's short date.
String BuiltinFormatCode(int Id);
