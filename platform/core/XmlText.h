#pragma once
// Attribute values of the XML texts the system writes and reads (the script engine's element
// tree, the report engine's, the older report engine's export): the characters a
// double-quoted attribute value cannot hold as they are become character references, and
// character references come back as the characters they name. Strings hold UTF-8, so a
// reference to a code above 127 ("&#8364;", "&#x1F600;") comes back as that character's
// UTF-8 bytes, whichever tree reads it.
// Declares XmlEscapeText, XmlUnescapeText and TXmlNamedEntities.
#include "core/System.h"

#include <string_view>

// Line feed, carriage return, '"', '&', '<' and '>' become "&#N;"; every other byte stays.
String XmlEscapeText(std::string_view Value);

// The named entities a reader decodes besides character references: "&quot;" alone, or also
// "&amp;", "&lt;", "&gt;" and "&apos;".
enum TXmlNamedEntities { xneQuotOnly, xneAll };

// "&#N;" (decimal) and "&#xH;" (hexadecimal) become the character they name, in UTF-8; a code
// that names no character (0, a surrogate, beyond U+10FFFF) becomes U+FFFD. The named
// entities of Named become their characters. Any other '&' stays text, as does "&#" that no
// ';' closes. Decoding resumes after what it decoded, so a decoded '&' starts nothing. A
// reference whose code is no number raises EConvertError with SInvalidInteger.
String XmlUnescapeText(std::string_view Value, TXmlNamedEntities Named);
