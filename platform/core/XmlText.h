#pragma once
// Attribute values of the XML texts the system writes and reads (the script engine's element
// tree, the report engine's, the older report engine's export): the characters a
// double-quoted attribute value cannot hold as they are become character references, and
// character references come back as the characters they name. Strings hold UTF-8, so a
// reference to a code above 127 ("&#8364;", "&#x1F600;") comes back as that character's
// UTF-8 bytes, whichever tree reads it.
// Declares XmlEscapeText, XmlUnescapeText, TXmlNamedEntities and the hexadecimal digits of binary
// values (AppendXmlHex, EncodeXmlHex, XmlHexValue, DecodeXmlHex).
#include "core/System.h"

#include <string_view>

// Line feed, carriage return, '"', '&', '<' and '>' become "&#N;"; every other byte stays.
// (A stray byte written as "&#N;" of its code is one again when read.)
String XmlEscapeText(std::string_view Value);

// The named entities a reader decodes besides character references: "&quot;" alone, or also
// "&amp;", "&lt;", "&gt;" and "&apos;".
enum TXmlNamedEntities { xneQuotOnly, xneAll };

// "&#N;" (decimal) and "&#xH;" (hexadecimal) become the character they name, in UTF-8, a
// stray byte's code (U+DC80..U+DCFF, core/StrUtils.h) that stray byte held; a code that names no
// character (0, any other surrogate, beyond U+10FFFF) becomes U+FFFD. The named
// entities of Named become their characters. Any other '&' stays text, as does "&#" that no
// ';' closes. Decoding resumes after what it decoded, so a decoded '&' starts nothing. A
// reference whose code is no number raises EConvertError with SInvalidInteger.
String XmlUnescapeText(std::string_view Value, TXmlNamedEntities Named);

// The encoding an XML declaration names (the attribute text of `<?xml ...?>`, what follows
// "?xml"), '' when it names none.
String XmlDeclaredEncoding(std::string_view DeclarationText);

// Binary values stand in attribute text as upper-case hexadecimal digits, two to a byte: Count
// bytes from Data appended to Out in that form.
void AppendXmlHex(String& Out, const void* Data, std::size_t Count);
// The same digits written at Out, which has room for 2 * Count; gives the end of what it wrote.
char* EncodeXmlHex(const void* Data, std::size_t Count, char* Out);
// The value of one upper-case hexadecimal digit, -1 for any other character (lower-case
// digits included: only what the writer writes is taken for a binary value).
inline int XmlHexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Count bytes decoded from twice as many hexadecimal digits at Digits, of either case (files
// of every version, and values the writer made); false at a pair with a character that is no
// digit, with Out then holding part of the bytes. Long runs are decoded many digits at a time.
bool DecodeXmlHex(const char* Digits, std::size_t Count, Byte* Out);
