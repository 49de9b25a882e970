// The reference languages' helpers: each operation and library function as the engine's rules
// define it, written once in Free Pascal and once in JavaScript. A refused conversion says what
// the platform says, in the program's language.
#include "DiffProgram.h"

namespace kdiff {

namespace {

// ILt .. INe, FLt .. FNe, SLt .. SNe: the six comparisons on each kind of operand.
std::string Comparisons() {
  // One row per operand kind: the prefix that starts the function names, the parameter list, and
  // the two sides put around the operator. Four rows by six operators give 24 one-line functions.
  // The S row with Lt becomes: function SLt(const a, b: AnsiString): Boolean; begin Result :=
  // CompareStr(a, b) < 0; end; Booleans have no row, since they need equality only;
  // FreePascalPrelude adds BEq and BNe by hand after this text.
  struct TKind {
    const char* Prefix;
    const char* Params;
    // CompareStr answers a negative number, zero or a positive number by the byte values, without
    // a locale, so setting it against 0 with the same operator gives the ordering of a and b. The
    // other rows leave the comparison to Pascal's own operators.
    const char* Left;   // the comparison's left side; 0 on the right for the texts
    const char* Right;
  } kinds[] = {{"I", "a, b: Int64", "a", "b"},
               {"F", "a, b: Double", "a", "b"},
               {"S", "const a, b: AnsiString", "CompareStr(a, b)", "0"},
               {"W", "const a, b: UnicodeString", "a", "b"}};
  // The first text ends the function's name, the second is the Pascal operator, so equality is =
  // and inequality <>. DuktapePrelude defines the same names for I, F and S by hand, so a suffix
  // changed here must change there too.
  const char* ops[][2] = {{"Lt", "<"}, {"Le", "<="}, {"Gt", ">"}, {"Ge", ">="}, {"Eq", "="}, {"Ne", "<>"}};
  std::string out;
  for (const TKind& k : kinds)
    for (auto& o : ops)
      out += std::string("function ") + k.Prefix + o[0] + "(" + k.Params + "): Boolean; begin Result := " + k.Left + " " + o[1] +
             " " + k.Right + "; end;\n";
  return out;
}

}  // namespace

// The helpers that read and edit texts, for one string type: L... on AnsiStrings, W... on the
// UnicodeStrings of a program with Chinese texts, which count characters (of the basic plane).
std::string TextHelpers(const std::string& Prefix, const std::string& Type) {
  // Positions count from 1. Copy moves a start below 1 up to 1 and leaves the count as it is, so
  // Copy('abc', -1, 2) gives 'ab'; Delete with such a start changes nothing; Insert clamps it to 1
  // and appends when the position lies past the end. These differences are the rules the
  // JavaScript and Lua versions repeat. SetChar takes any integer: for length 5 and k = -1, k mod
  // n is -1, adding 5 gives 4, and index 5, the last character, is written. The second mod brings
  // a k that was not negative back into range.
  std::string t = R"PAS(function @Add(const a, b: #): #; begin Result := a + b; end;
function @Length(const s: #): Int64; begin Result := Length(s); end;
function @Copy(const s: #; from, count: Int64): #;
begin
  if from < 1 then from := 1;
  if (from > Length(s)) or (count < 1) then Exit('');
  Result := Copy(s, from, count);
end;
function @Pos(const sub, s: #): Int64;
begin
  if (sub = '') or (s = '') then Result := 0 else Result := Pos(sub, s);
end;
procedure @Delete(var s: #; from, count: Int64);
begin
  if (from < 1) or (from > Length(s)) or (count < 1) then Exit;
  Delete(s, from, count);
end;
procedure @Insert(const s: #; var s2: #; p: Int64);
begin
  if s = '' then Exit;
  if p < 1 then p := 1;
  if p > Length(s2) then s2 := s2 + s else Insert(s, s2, p);
end;
{ s[k] := c of a text that is not empty, the position taken modulo its length. }
procedure @SetChar(var s: #; k: Int64; const c: #);
var n: Int64;
begin
  n := Length(s);
  if n = 0 then Exit;
  s[((k mod n) + n) mod n + 1] := c[1];
end;
)PAS";
  std::string out;
  // The template is copied character by character: @ becomes the prefix and # the type, so
  // @Add(const a, b: #): # turns into LAdd(const a, b: AnsiString): AnsiString. Neither sign can
  // therefore be used in the template for its Pascal meaning, an address or a character code.
  // Helpers that need them, such as LFloatToStr with @buf[0] or CollationOrder with #9, stand in
  // FreePascalPrelude's own text, which is not substituted.
  for (char c : t) out += c == '@' ? Prefix : c == '#' ? Type : std::string(1, c);
  // The result holds declarations only and relies on the switches at the head of
  // FreePascalPrelude: Result and Exit with a value need the objfpc mode.
  return out;
}

// The pieces are joined in the order Pascal needs, each routine declared before its first use:
// Utf8Of comes before EmitW and LChr, the L conversions before the W ones that call them. {$Q-}
// and {$R-} switch off overflow and range checks, so that the I32 helpers can wrap:
// I32Add(2147483647, 1) adds as Int64 to 2147483648 and the Longint cast makes it -2147483648.
// VAdd has no such cast and returns 2147483648. VAnd and VOr evaluate both sides despite {$B-},
// because the operands are arguments and are computed before the call.
std::string FreePascalPrelude() {
  // Each Emit routine writes one line. EmitF writes the bits of the Double, so 1.0 is
  // f:3FF0000000000000 and two values that differ only in the last bit stay apart. Esc writes the
  // backslash itself as \x5C, which keeps escapes unambiguous, and control characters cannot break
  // a line. LStrToInt lets the digits reach 4294967295 before the base decides: $FFFFFFFF is cast
  // to -1, while the same number in decimal raises. The sign is applied before the range check, so
  // -2147483648 is accepted. A blank after the digits counts as digit 99 and raises.
  return R"PAS({$mode objfpc}{$H+}{$Q-}{$R-}{$B-}
program DiffBatch;
uses SysUtils, Math;

function Esc(const s: RawByteString): AnsiString;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if (Ord(s[i]) < 32) or (Ord(s[i]) >= 127) or (s[i] = '\') then Result := Result + '\x' + IntToHex(Ord(s[i]), 2)
    else Result := Result + s[i];
end;
function Sel(v: Int64): Int64; begin Result := v; end;
function SelS(const v: AnsiString): AnsiString; begin Result := v; end;
function SelW(const v: UnicodeString): UnicodeString; begin Result := v; end;
procedure EmitI(v: Int64); begin WriteLn('i:', v); end;
procedure EmitF(v: Double); begin WriteLn('f:', IntToHex(PInt64(@v)^, 16)); end;
procedure EmitS(const v: AnsiString); begin WriteLn('s:', Esc(v)); end;
{ A UnicodeString's UTF-8, a lone surrogate U+DC80 .. U+DCFF (a stray byte of the engine's
  texts) as that byte. }
function Utf8Of(const v: UnicodeString): RawByteString;
var i: Integer; c: Cardinal;
begin
  Result := '';
  i := 1;
  while i <= Length(v) do begin
    c := Ord(v[i]);
    if (c >= $DC80) and (c <= $DCFF) then Result := Result + AnsiChar(c - $DC00)
    else if (c >= $D800) and (c <= $DBFF) and (i < Length(v)) then begin
      Result := Result + UTF8Encode(Copy(v, i, 2));
      Inc(i);
    end else Result := Result + UTF8Encode(v[i]);
    Inc(i);
  end;
end;
procedure EmitW(const v: UnicodeString); begin WriteLn('s:', Esc(Utf8Of(v))); end;
procedure EmitB(v: Boolean); begin if v then WriteLn('b:True') else WriteLn('b:False'); end;

{ The engine's 32-bit path: both operands typed integer, the result wraps. }
function I32Add(a, b: Longint): Longint; begin Result := Longint(Int64(a) + Int64(b)); end;
function I32Sub(a, b: Longint): Longint; begin Result := Longint(Int64(a) - Int64(b)); end;
function I32Mul(a, b: Longint): Longint; begin Result := Longint(Int64(a) * Int64(b)); end;
function I32Div(a, b: Longint): Longint; begin Result := a div b; end;
function I32Mod(a, b: Longint): Longint; begin Result := a mod b; end;
{ Variant integers widen instead. }
function VAdd(a, b: Int64): Int64; begin Result := a + b; end;
function VSub(a, b: Int64): Int64; begin Result := a - b; end;
function VMul(a, b: Int64): Int64; begin Result := a * b; end;
function VDiv(a, b: Int64): Int64; begin Result := a div b; end;
function VMod(a, b: Int64): Int64; begin Result := a mod b; end;
{ div and mod of floats round both operands to integers, halves to even. }
function RDiv(a, b: Double): Int64; begin Result := Round(a) div Round(b); end;
function RMod(a, b: Double): Int64; begin Result := Round(a) mod Round(b); end;
function FAdd(a, b: Double): Double; begin Result := a + b; end;
function FSub(a, b: Double): Double; begin Result := a - b; end;
function FMul(a, b: Double): Double; begin Result := a * b; end;
function FDiv(a, b: Double): Double; begin Result := a / b; end;
function INeg(a: Int64): Int64; begin Result := -a; end;
function FNeg(a: Double): Double; begin Result := -a; end;
function BNot(a: Boolean): Boolean; begin Result := not a; end;
function BXor(a, b: Boolean): Boolean; begin Result := a xor b; end;
{ and / or over Variants evaluate both sides. }
function VAnd(a, b: Boolean): Boolean; begin Result := a and b; end;
function VOr(a, b: Boolean): Boolean; begin Result := a or b; end;
)PAS" + Comparisons() + R"PAS(function BEq(a, b: Boolean): Boolean; begin Result := a = b; end;
function BNe(a, b: Boolean): Boolean; begin Result := a <> b; end;

{ The system library. }
)PAS" + TextHelpers("L", "AnsiString") + TextHelpers("W", "UnicodeString") + R"PAS(
function LUppercase(const s: AnsiString): AnsiString; begin Result := UpperCase(s); end;
function LLowercase(const s: AnsiString): AnsiString; begin Result := LowerCase(s); end;
function LTrim(const s: AnsiString): AnsiString; begin Result := Trim(s); end;
function LIntToStr(v: Int64): AnsiString; begin Result := IntToStr(v); end;
function c_snprintf(buf: PChar; n: PtrUInt; fmt: PChar): LongInt; cdecl; varargs; external 'c' name 'snprintf';
{ The platform's general text: the value to 18 significant digits (exactly, by the C library),
  then half away from zero to 15; fixed notation for decimal exponents from -4 to 14, else
  scientific; trailing zeros dropped. Free Pascal's own FloatToStr rounds from fewer digits
  and turns scientific at another place. }
function LFloatToStr(v: Double): AnsiString;
var buf: array[0..63] of Char; s, d, m: AnsiString; p, e, i: Integer; neg: Boolean;
begin
  if v = 0 then Exit('0');
  neg := v < 0;
  c_snprintf(@buf[0], 64, '%.17e', Abs(v));
  s := StrPas(@buf[0]);
  p := Pos('e', s);
  d := Copy(s, 1, 1) + Copy(s, 3, p - 3);
  e := StrToInt(Copy(s, p + 1, 10));
  d := Copy(d, 1, 16);
  if d[16] >= '5' then begin
    i := 15;
    while (i >= 1) and (d[i] = '9') do begin d[i] := '0'; Dec(i); end;
    if i = 0 then begin d := '1' + d; Inc(e); end else d[i] := Chr(Ord(d[i]) + 1);
  end;
  d := Copy(d, 1, 15);
  while (Length(d) > 1) and (d[Length(d)] = '0') do Delete(d, Length(d), 1);
  if (e < -4) or (e > 14) then begin
    m := d[1];
    if Length(d) > 1 then m := m + '.' + Copy(d, 2, 99);
    Result := m + 'E' + IntToStr(e);
  end else if e < 0 then
    Result := '0.' + StringOfChar('0', -e - 1) + d
  else if Length(d) <= e + 1 then
    Result := d + StringOfChar('0', e + 1 - Length(d))
  else
    Result := Copy(d, 1, e + 1) + '.' + Copy(d, e + 2, 99);
  if neg then Result := '-' + Result;
end;
function LStrToInt(const s: AnsiString): Int64;
var i, n, d, base: Integer; neg: Boolean; v: Int64;
  procedure Bad; begin raise EConvertError.Create('''' + s + ''' 不是有效的整数值'); end;
begin
  i := 1; n := Length(s);
  while (i <= n) and (s[i] = ' ') do Inc(i);
  neg := False;
  if (i <= n) and ((s[i] = '+') or (s[i] = '-')) then begin neg := s[i] = '-'; Inc(i); end;
  base := 10;
  if (i <= n) and (s[i] = '$') then begin base := 16; Inc(i); end
  else if (i <= n) and ((s[i] = 'x') or (s[i] = 'X')) then begin base := 16; Inc(i); end
  else if (i < n) and (s[i] = '0') and ((s[i + 1] = 'x') or (s[i + 1] = 'X')) then begin base := 16; Inc(i, 2); end;
  if i > n then Bad;
  v := 0;
  while i <= n do begin
    case s[i] of
      '0'..'9': d := Ord(s[i]) - 48;
      'a'..'f': d := Ord(s[i]) - 87;
      'A'..'F': d := Ord(s[i]) - 55;
    else d := 99;
    end;
    if d >= base then Bad;
    v := v * base + d;
    if v > 4294967295 then Bad;
    Inc(i);
  end;
  if neg then v := -v;
  if base = 16 then v := Longint(v)
  else if (v < -2147483648) or (v > 2147483647) then Bad;
  Result := v;
end;
function LStrToFloat(const s: AnsiString): Double;
var fs: TFormatSettings;
begin
  fs := DefaultFormatSettings;
  fs.DecimalSeparator := '.';
  if not TryStrToFloat(s, Result, fs) then
    raise EConvertError.Create('''' + s + ''' 不是有效的数值');
end;
function LChr(i: Int64): AnsiString; begin if i < 128 then Result := Chr(i) else Result := Utf8Of(WideChar(i)); end;
function LOrd(const s: AnsiString): Int64; begin Result := Ord(s[1]); end;
{ CompareText orders by the program's collation. For the texts of the programs (tab and the
  printable ASCII characters) it comes to this: each character weighs by its place in
  CollationOrder, letters without regard to case (the order the collation gives these
  characters one by one); texts of equal weights order by their upper case. }
const CollationOrder = #9#10#11#12#13' _-,;:!?.''"()[]{}@*/\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz';
function CollationWeights(const s: AnsiString): AnsiString;
var i, w: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do begin
    w := Pos(LowerCase(s[i]), CollationOrder);
    if w > 0 then Result := Result + Chr(w);
  end;
end;
function LCompareText(const a, b: AnsiString): Int64;
var wa, wb: AnsiString;
begin
  if SameText(a, b) then Exit(0);
  wa := CollationWeights(a); wb := CollationWeights(b);
  if wa <> wb then begin if wa < wb then Exit(-1) else Exit(1); end;
  Result := Sign(CompareStr(UpperCase(a), UpperCase(b)));
end;
function LRound(d: Double): Int64; begin Result := Round(d); end;
function LTrunc(d: Double): Int64; begin Result := Trunc(d); end;
function LAbs(d: Double): Double; begin Result := Abs(d); end;

{ The rest of the W... helpers: case and blanks of the UnicodeStrings' ASCII letters, and the
  conversions and numbers of ASCII texts as above. }
function WUppercase(const s: UnicodeString): UnicodeString;
var i: Integer;
begin
  Result := s;
  for i := 1 to Length(Result) do
    if (Result[i] >= 'a') and (Result[i] <= 'z') then Result[i] := WideChar(Ord(Result[i]) - 32);
end;
function WLowercase(const s: UnicodeString): UnicodeString;
var i: Integer;
begin
  Result := s;
  for i := 1 to Length(Result) do
    if (Result[i] >= 'A') and (Result[i] <= 'Z') then Result[i] := WideChar(Ord(Result[i]) + 32);
end;
function WTrim(const s: UnicodeString): UnicodeString;
var i, j: Integer;
begin
  i := 1; j := Length(s);
  while (i <= j) and (Ord(s[i]) <= 32) do Inc(i);
  while (j >= i) and (Ord(s[j]) <= 32) do Dec(j);
  Result := Copy(s, i, j - i + 1);
end;
function WIntToStr(v: Int64): UnicodeString; begin Result := UnicodeString(LIntToStr(v)); end;
function WFloatToStr(v: Double): UnicodeString; begin Result := UnicodeString(LFloatToStr(v)); end;
function WStrToInt(const s: UnicodeString): Int64; begin Result := LStrToInt(AnsiString(s)); end;
function WStrToFloat(const s: UnicodeString): Double; begin Result := LStrToFloat(AnsiString(s)); end;
function WChr(i: Int64): UnicodeString; begin Result := WideChar(i); end;
function WOrd(const s: UnicodeString): Int64; begin Result := Ord(s[1]); end;
function WCompareText(const a, b: UnicodeString): Int64; begin Result := LCompareText(AnsiString(a), AnsiString(b)); end;
function WRound(d: Double): Int64; begin Result := LRound(d); end;
function WTrunc(d: Double): Int64; begin Result := LTrunc(d); end;
function WAbs(d: Double): Double; begin Result := LAbs(d); end;

)PAS";
}

std::string DuktapePrelude() {
  // Strings cannot be changed in place, so LDelete, LInsert and LSetChar return the new text and
  // the caller has to assign it, where the Pascal versions edit a var parameter. In LFloatToStr an
  // Array of n joined by "0" gives n - 1 zeros, hence the lengths -e and e + 2 - d.length: 0.001
  // has e = -3 and gets two zeros before its 1. LStrToFloat tests the whole text first, since
  // parseFloat would read 1x as 1. LIntToStr tests for zero, which also covers the -0 that % can
  // leave, as in VMod(-4, 2).
  return R"JS(
function I32Add(a, b) { return (a + b) | 0; }
function I32Sub(a, b) { return (a - b) | 0; }
function I32Mul(a, b) {
  var al = a & 0xffff, ah = (a >>> 16) & 0xffff, bl = b & 0xffff, bh = (b >>> 16) & 0xffff;
  return ((al * bl) + ((((ah * bl + al * bh) & 0xffff) << 16) >>> 0)) | 0;
}
function I32Div(a, b) { return (a / b) | 0; }
function I32Mod(a, b) { return a % b; }
function VAdd(a, b) { return a + b; }
function VSub(a, b) { return a - b; }
function VMul(a, b) { return a * b; }
function VDiv(a, b) { var r = a % b; return (a - r) / b; }
function VMod(a, b) { return a % b; }
function RoundEven(d) {
  var f = Math.floor(d), diff = d - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return f % 2 === 0 ? f : f + 1;
}
function RDiv(a, b) { return VDiv(RoundEven(a), RoundEven(b)); }
function RMod(a, b) { return VMod(RoundEven(a), RoundEven(b)); }
function FAdd(a, b) { return a + b; }
function FSub(a, b) { return a - b; }
function FMul(a, b) { return a * b; }
function FDiv(a, b) { return a / b; }
function INeg(a) { return -a; }
function FNeg(a) { return -a; }
function BNot(a) { return !a; }
function BXor(a, b) { return a !== b; }
function VAnd(a, b) { return a && b; }
function VOr(a, b) { return a || b; }
function ILt(a, b) { return a < b; }
function ILe(a, b) { return a <= b; }
function IGt(a, b) { return a > b; }
function IGe(a, b) { return a >= b; }
function IEq(a, b) { return a === b; }
function INe(a, b) { return a !== b; }
var FLt = ILt, FLe = ILe, FGt = IGt, FGe = IGe, FEq = IEq, FNe = INe;
var SLt = ILt, SLe = ILe, SGt = IGt, SGe = IGe, SEq = IEq, SNe = INe, BEq = IEq, BNe = INe;
function SAdd(a, b) { return a + b; }
function LLength(s) { return s.length; }
function LCopy(s, from, count) {
  if (from < 1) from = 1;
  if (from > s.length || count < 1) return "";
  return s.substr(from - 1, count);
}
function LPos(sub, s) { if (sub === "" || s === "") return 0; return s.indexOf(sub) + 1; }
function LUppercase(s) { return s.toUpperCase(); }
function LLowercase(s) { return s.toLowerCase(); }
function LTrim(s) {
  var i = 0, j = s.length;
  while (i < j && s.charCodeAt(i) <= 32) i++;
  while (j > i && s.charCodeAt(j - 1) <= 32) j--;
  return s.substring(i, j);
}
function LIntToStr(v) { return v === 0 ? "0" : String(v); }
/* The platform's general text: 18 significant digits (exact), then half away from zero to 15;
   fixed notation for decimal exponents from -4 to 14, else scientific; trailing zeros and a
   trailing point dropped. */
function LFloatToStr(v) {
  if (v === 0) return "0";
  var neg = v < 0, t = Math.abs(v).toExponential(17);
  var m = t.split("e"), e = parseInt(m[1], 10), d = m[0].replace(".", "").substring(0, 16);
  var a = d.substring(0, 15).split("");
  if (d.charCodeAt(15) >= 53) {
    var i = 14;
    while (i >= 0 && a[i] === "9") { a[i] = "0"; i--; }
    if (i < 0) { a.unshift("1"); e++; } else a[i] = String.fromCharCode(a[i].charCodeAt(0) + 1);
  }
  d = a.join("").substring(0, 15).replace(/0+$/, "");
  if (d === "") d = "0";
  var s;
  if (e < -4 || e > 14) {
    s = d.charAt(0) + (d.length > 1 ? "." + d.substring(1) : "") + "E" + e;
  } else if (e < 0) {
    s = "0." + new Array(-e).join("0") + d;
  } else if (d.length <= e + 1) {
    s = d + new Array(e + 2 - d.length).join("0");
  } else {
    s = d.substring(0, e + 1) + "." + d.substring(e + 1);
  }
  return neg ? "-" + s : s;
}
function LStrToInt(s) {
  function bad() { throw new Error("'" + s + "' 不是有效的整数值"); }
  var i = 0, n = s.length, neg = false, base = 10, v = 0;
  while (i < n && s.charAt(i) === " ") i++;
  if (i < n && (s.charAt(i) === "+" || s.charAt(i) === "-")) { neg = s.charAt(i) === "-"; i++; }
  if (i < n && s.charAt(i) === "$") { base = 16; i++; }
  else if (i < n && (s.charAt(i) === "x" || s.charAt(i) === "X")) { base = 16; i++; }
  else if (i + 1 < n && s.charAt(i) === "0" && (s.charAt(i + 1) === "x" || s.charAt(i + 1) === "X")) { base = 16; i += 2; }
  if (i >= n) bad();
  for (; i < n; i++) {
    var d = parseInt(s.charAt(i), 16);
    if (isNaN(d) || d >= base) bad();
    v = v * base + d;
    if (v > 4294967295) bad();
  }
  if (neg) v = -v;
  if (base === 16) v = v | 0;
  else if (v < -2147483648 || v > 2147483647) bad();
  return v;
}
function LStrToFloat(s) {
  if (!/^ *[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)? *$/.test(s))
    throw new Error("'" + s + "' 不是有效的数值");
  return parseFloat(s);
}
function LChr(i) { return String.fromCharCode(i); }
function LOrd(s) { return s.charCodeAt(0); }
var CollationOrder = "\t\n\u000b\f\r _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";
function CollationWeights(s) {
  var r = "";
  for (var i = 0; i < s.length; i++) {
    var w = CollationOrder.indexOf(s.charAt(i).toLowerCase());
    if (w >= 0) r += String.fromCharCode(w + 1);
  }
  return r;
}
function LCompareText(a, b) {
  var ua = a.toUpperCase(), ub = b.toUpperCase();
  if (ua === ub) return 0;
  var wa = CollationWeights(a), wb = CollationWeights(b);
  if (wa !== wb) return wa < wb ? -1 : 1;
  return ua < ub ? -1 : 1;
}
function LRound(d) { return RoundEven(d); }
function LTrunc(d) { return d < 0 ? Math.ceil(d) : Math.floor(d); }
function LAbs(d) { return Math.abs(d); }
function LDelete(s, from, count) {
  if (from < 1 || from > s.length || count < 1) return s;
  return s.substring(0, from - 1) + s.substring(from - 1 + count);
}
function LInsert(s, s2, p) {
  if (s === "") return s2;
  if (p < 1) p = 1;
  if (p > s2.length) return s2 + s;
  return s2.substring(0, p - 1) + s + s2.substring(p - 1);
}
function LSetChar(s, k, c) {
  var n = s.length;
  if (n === 0) return s;
  k = ((k % n) + n) % n;
  return s.substring(0, k) + c + s.substring(k + 1);
}
)JS";
}


// The text has to come first in the same chunk as the program, because its helpers are locals and
// a local is seen only by the code after it. The line local emit = emit reads the global each time
// the chunk runs, so the host must have set it by then. idiv corrects the floor of //: -7 // 2 is
// -4, and as -4 * 2 is not -7, q goes up to -3; an exact -8 // 2 stays -4. LStrToFloat adds 0.0 so
// that a text such as 3 yields a float and not an integer. Errors use level 0, which keeps Lua's
// position prefix out of the message.
std::string LuaPrelude() {
  // In LFloatToStr 999999999999999.875 has 8 as its 16th digit; the carry runs through all fifteen
  // nines, a 1 goes in front, e rises from 14 to 15 and the result is 1E15. The collation table is
  // first filled with empty texts for all 256 bytes, because gsub keeps a character whose table
  // entry is missing. The W helpers turn character positions into byte positions: in a text of
  // one, three and one bytes, WCopy(s, 2, 1) takes bytes 2 to 4. They need valid UTF-8, as
  // utf8.len gives no count otherwise. WSetChar takes k as a position from 1 to the length,
  // without a modulo.
  return R"LUA(
local floor, ceil, abs, fmod = math.floor, math.ceil, math.abs, math.fmod
local sub, find, upper, lower, byte, char, format, rep = string.sub, string.find, string.upper, string.lower, string.byte, string.char, string.format, string.rep
local unpack = table.unpack
local emit = emit
-- Integer division truncates, as the engine's does (// floors).
local function idiv(a, b)
  local q = a // b
  if q < 0 and q * b ~= a then q = q + 1 end
  return q
end
local function LCopy(s, from, count)
  if from < 1 then from = 1 end
  if count < 1 then return "" end
  return sub(s, from, from + count - 1)
end
local function LPos(p, s)
  if p == "" then return 0 end
  return find(s, p, 1, true) or 0
end
local function LTrim(s)
  local i, j = 1, #s
  while i <= j and byte(s, i) <= 32 do i = i + 1 end
  while j >= i and byte(s, j) <= 32 do j = j - 1 end
  return sub(s, i, j)
end
-- The platform's general text: 18 significant digits (exact), then half away from zero to 15;
-- fixed notation for decimal exponents from -4 to 14, else scientific; trailing zeros and a
-- trailing point dropped.
local function LFloatToStr(v)
  if v == 0 then return "0" end
  local neg = v < 0
  if neg then v = -v end
  local mant, ex = format("%.17e", v):match("^(%d%.%d+)e([-+]%d+)$")
  local e = tonumber(ex)
  local d = mant:gsub("%.", "")
  local digits = {byte(d, 1, 15)}
  if byte(d, 16) >= 53 then
    local i = 15
    while i >= 1 and digits[i] == 57 do digits[i] = 48; i = i - 1 end
    if i < 1 then table.insert(digits, 1, 49); e = e + 1 else digits[i] = digits[i] + 1 end
  end
  d = char(unpack(digits, 1, 15)):gsub("0+$", "")
  if d == "" then d = "0" end
  local s
  if e < -4 or e > 14 then
    s = sub(d, 1, 1) .. (#d > 1 and ("." .. sub(d, 2)) or "") .. "E" .. e
  elseif e < 0 then
    s = "0." .. rep("0", -e - 1) .. d
  elseif #d <= e + 1 then
    s = d .. rep("0", e + 1 - #d)
  else
    s = sub(d, 1, e + 1) .. "." .. sub(d, e + 2)
  end
  if neg then s = "-" .. s end
  return s
end
local function LStrToInt(s)
  local function bad() error("'" .. s .. "' 不是有效的整数值", 0) end
  local i, n, neg, base, v = 1, #s, false, 10, 0
  while i <= n and sub(s, i, i) == " " do i = i + 1 end
  local c = sub(s, i, i)
  if c == "+" or c == "-" then neg = c == "-"; i = i + 1 end
  c = sub(s, i, i)
  local c2 = sub(s, i + 1, i + 1)
  if c == "$" or c == "x" or c == "X" then base = 16; i = i + 1
  elseif c == "0" and (c2 == "x" or c2 == "X") then base = 16; i = i + 2 end
  if i > n then bad() end
  for k = i, n do
    local d = tonumber(sub(s, k, k), 16)
    if d == nil or d >= base then bad() end
    v = v * base + d
    if v > 4294967295 then bad() end
  end
  if neg then v = -v end
  if base == 16 then v = ((v + 2147483648) & 0xFFFFFFFF) - 2147483648
  elseif v < -2147483648 or v > 2147483647 then bad() end
  return v
end
local function LStrToFloat(s)
  local body = s:match("^ *(.-) *$")
  local m, ex = body:match("^[+-]?([%d%.]+)(.*)$")
  if not (m and (m:match("^%d+%.?%d*$") or m:match("^%.%d+$")) and (ex == "" or ex:match("^[eE][+-]?%d+$"))) then
    error("'" .. s .. "' 不是有效的数值", 0)
  end
  return tonumber(body) + 0.0
end
-- CompareText orders by the program's collation: for the programs' texts (tab and printable
-- ASCII) each character weighs by its place in this order, letters without regard to case,
-- other characters not at all; texts of equal weights order by their upper case.
local collation = {}
do
  local order = "\t\n\v\f\r _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz"
  for c = 0, 255 do collation[char(c)] = "" end
  for i = 1, #order do
    local c = sub(order, i, i)
    collation[c] = char(i)
    collation[upper(c)] = char(i)
  end
end
local gsub = string.gsub
local function LCompareText(a, b)
  local ua, ub = upper(a), upper(b)
  if ua == ub then return 0 end
  local wa, wb = gsub(a, ".", collation), gsub(b, ".", collation)
  if wa ~= wb then return wa < wb and -1 or 1 end
  return ua < ub and -1 or 1
end
-- Half to even.
local function LRound(d)
  local f = floor(d)
  local diff = d - f
  if diff > 0.5 or (diff == 0.5 and f % 2 ~= 0) then f = f + 1 end
  return f
end
local function LTrunc(d)
  if d < 0 then return ceil(d) end
  return floor(d)
end
local function LDelete(s, from, count)
  if from < 1 or from > #s or count < 1 then return s end
  return sub(s, 1, from - 1) .. sub(s, from + count)
end
local function LInsert(t, s, p)
  if t == "" then return s end
  if p < 1 then p = 1 end
  if p > #s then return s .. t end
  return sub(s, 1, p - 1) .. t .. sub(s, p)
end
-- The same counting characters (utf8), for the programs whose texts hold Chinese.
local len, offset = utf8.len, utf8.offset
local function WCopy(s, from, count)
  if from < 1 then from = 1 end
  local n = len(s)
  if from > n or count < 1 then return "" end
  local last = from + count - 1
  if last > n then last = n end
  return sub(s, offset(s, from), offset(s, last + 1) - 1)
end
local function WPos(p, s)
  if p == "" then return 0 end
  local at = find(s, p, 1, true)
  if not at then return 0 end
  return len(s, 1, at - 1) + 1
end
local function WDelete(s, from, count)
  local n = len(s)
  if from < 1 or from > n or count < 1 then return s end
  local last = from + count - 1
  if last > n then last = n end
  return sub(s, 1, offset(s, from) - 1) .. sub(s, offset(s, last + 1))
end
local function WInsert(t, s, p)
  if t == "" then return s end
  if p < 1 then p = 1 end
  if p > len(s) then return s .. t end
  local at = offset(s, p)
  return sub(s, 1, at - 1) .. t .. sub(s, at)
end
local function WSetChar(s, k, c)
  return sub(s, 1, offset(s, k) - 1) .. c .. sub(s, offset(s, k + 1))
end
-- and / or with both sides evaluated, as the engine's logic over Variants evaluates them: a
-- call's arguments are all evaluated, Lua's operators stop after a deciding left side.
local function both_and(a, b) return a and b end
local function both_or(a, b) return a or b end
)LUA";
}

}  // namespace kdiff
