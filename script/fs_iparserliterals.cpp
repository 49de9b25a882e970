// The lexer's literal readers: numbers, strings with their codes and escapes, and bracketed
// references. Each restores the position when it fails.
#include "script/fs_iparser.h"
#include "script/fs_icharclass_p.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/Format.h"

namespace {

bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

// The character with the code, as Chr gives it: every code of a character, a stray byte's
// included. A number beyond the integer range or no character's code is the lexer's bad code
// (the compiler reports it where it stands), the token still read whole so that it ends where
// it does.
void TfsParser::AddCodeChar(String& Value, const String& NumberText, int Position) {
  Integer code = 0;
  if (TryStrToInt(NumberText, code) && AppendCharCode(Value, code)) return;
  AppendUtf8(Value, 0xFFFD);
  if (!FBadCode.Message.empty()) return;
  FBadCode.Position = Position;
  try {
    StrToInt(NumberText);
    RangeCheckError();
  } catch (const Exception& e) {
    FBadCode.Message = e.Message();
  }
}

// ---------------------------------------------------------------- numbers

bool TfsParser::ReadDigits(bool Hex) {
  int start = FPosition;
  while (FPosition <= FSize && (Hex ? IsHexDigit(At(FPosition)) : IsDigit(At(FPosition)))) ++FPosition;
  return FPosition > start;
}

bool TfsParser::ReadInteger() {
  int start = FPosition;
  if (StartsWithAt(FPosition, FTexts->HexSequence)) {
    FPosition += static_cast<int>(FTexts->HexSequence.size());
    if (ReadDigits(true)) return true;
    FPosition = start;
    return false;
  }
  return ReadDigits(false);
}

bool TfsParser::ReadFloat() {
  int start = FPosition;
  if (!ReadInteger()) return false;
  if (At(FPosition) == '.' && FPosition <= FSize) {
    ++FPosition;
    if (!ReadDigits(false)) {
      // `1.` is the integer 1 followed by a dot: the float fails as a whole.
      FPosition = start;
      return false;
    }
  }
  if (FPosition <= FSize && (At(FPosition) == 'E' || At(FPosition) == 'e')) {
    int beforeExp = FPosition;
    ++FPosition;
    if (At(FPosition) == '+' || At(FPosition) == '-') ++FPosition;
    if (!ReadDigits(false)) FPosition = beforeExp;  // an incomplete exponent is not read
  }
  return true;
}

std::string_view TfsParser::ReadPlainNumber() {
  if (FSkipBlanks) SkipBlanksAndComments();
  const int start = FPosition;
  // A run of digits followed by no dot, letter or underscore is no float and, unless the
  // hexadecimal sequence is digits itself, no hexadecimal number (one that begins with a digit,
  // 0x, ends in a letter): ReadNumberLiteral reads the text as it stands.
  if (!IsDigit(At(start))) return {};
  int end = start + 1;
  while (end <= FSize && IsDigit(At(end))) ++end;
  const unsigned char next = At(end);  // the text's terminating NUL after its end
  const String& hex = FTexts->HexSequence;
  if (next == '.' || next == '_' || IsAsciiLetter(next) || (!hex.empty() && IsDigit(static_cast<unsigned char>(hex.back()))))
    return {};
  FPosition = end;
  return std::string_view(FText).substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start));
}

String TfsParser::ReadNumberLiteral() {
  if (const std::string_view plain = ReadPlainNumber(); !plain.empty()) return String(plain);
  // Where the plain reader left it: after the blanks before the token.
  const int start = FPosition;
  if (!ReadFloat() && !ReadInteger()) {
    FPosition = start;
    return String();
  }
  String r = FText.substr(start - 1, FPosition - start);
  // A language whose hexadecimal numbers begin otherwise writes them as Pascal does; its other
  // numbers, nearly all of them, stand as they are.
  if (FTexts->HexSequence != "$" && r.find(FTexts->HexSequence) != String::npos)
    r = StringReplace(r, FTexts->HexSequence, "$", {rfReplaceAll});
  return r;
}

// ---------------------------------------------------------------- strings

bool TfsParser::ReadQuotedPart(String& Value) {
  if (FTexts->StringQuotes.empty() || FPosition > FSize) return false;
  const unsigned char quote = static_cast<unsigned char>(FTexts->StringQuotes[0]);
  if (At(FPosition) != quote) return false;
  const bool cStyle = FTexts->StringQuotes == "\"";
  const int start = FPosition;
  String part;
  ++FPosition;
  for (;;) {
    unsigned char c = At(FPosition);
    // A control character (the NUL after the text too) ends the scan; only tab is text.
    if (c < 32 && c != '\t') {
      FPosition = start;
      return false;
    }
    if (cStyle && c == '\\') {
      unsigned char e = At(FPosition + 1);
      if (FPosition + 1 > FSize) {
        FPosition = start;
        return false;
      }
      FPosition += 2;
      switch (e >= 'A' && e <= 'Z' ? e | 0x20 : e) {
        case 'n': part += '\n'; break;
        case 'r': part += '\r'; break;
        case 'x': {
          int digits = FPosition;
          ReadDigits(true);
          if (FPosition > digits) AddCodeChar(part, "$" + FText.substr(digits - 1, FPosition - digits), digits - 2);
          break;
        }
        default: part += static_cast<char>(e);
      }
      continue;
    }
    if (c == quote) {
      ++FPosition;
      if (!cStyle && At(FPosition) == quote && FPosition <= FSize) {
        part += static_cast<char>(quote);  // a doubled quote
        ++FPosition;
        continue;
      }
      Value += part;
      return true;
    }
    part += static_cast<char>(c);
    ++FPosition;
  }
}

bool TfsParser::ReadCharCode(String& Value) {
  if (FPosition > FSize || At(FPosition) != '#') return false;
  int start = FPosition;
  ++FPosition;
  int number = FPosition;
  if (!ReadInteger()) {
    FPosition = start;
    return false;
  }
  String text = FText.substr(number - 1, FPosition - number);
  if (StartsStr(FTexts->HexSequence, text)) text = "$" + text.substr(FTexts->HexSequence.size());
  AddCodeChar(Value, text, start);
  return true;
}

String TfsParser::ReadStringLiteral() {
  if (FSkipBlanks) SkipBlanksAndComments();
  String value;
  bool any = false;
  while (ReadQuotedPart(value) || ReadCharCode(value)) any = true;
  if (!any) return String();
  return "'" + value + "'";
}

// ---------------------------------------------------------------- bracketed references

String TfsParser::ReadBracketedText() {
  int start = FPosition;
  int depth = 1;
  bool inDouble = false, inSingle = false;
  while (FPosition <= FSize) {
    unsigned char c = At(FPosition);
    if (!inDouble && !inSingle) {
      if (c == '<' || c == '[') ++depth;
      else if (c == '>' || c == ']') --depth;
      if (depth == 0) break;
    }
    if (c == '"' && !inSingle) inDouble = !inDouble;
    else if (c == '\'' && !inDouble) inSingle = !inSingle;
    ++FPosition;
  }
  return FText.substr(start - 1, FPosition - start);
}
