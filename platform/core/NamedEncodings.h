#pragma once
// Texts in an encoding that a file names for itself (the encoding of an XML declaration, a
// charset): the file's bytes decoded by the one rule of core/StrUtils.h, each byte the encoding
// does not read held as the stray byte it is, and a text written back the same way, each stray
// byte the byte it is. So a file read in its encoding and written back in it gives its bytes
// again.
// UTF-8's names go through TextFromBytes and BytesFromText; the GBK family (GBK, GB2312, CP936,
// GB18030 and their aliases) is the code page, GB18030, which holds every character and reads
// GBK's files as GBK (Gb18030ToText, Utf8ToGb18030); any other name iconv knows goes through
// iconv.
#include "core/System.h"

#include <string_view>

// Whether the name is one of UTF-8's ("UTF-8", "utf8", any letter case).
bool IsUtf8EncodingName(std::string_view Name);
// Whether the encoding is known and gives each ASCII character its own one byte and no other
// character such a byte, so that markup read byte by byte (quotes, '<', '&') stands in the
// bytes where it stands in the text.
bool IsAsciiCompatibleEncoding(std::string_view Name);
// The bytes as text; false, Text unchanged, for a name that no converter knows.
bool TryTextFromEncodedBytes(std::string_view Bytes, std::string_view Encoding, String& Text);
// What a character the encoding lacks is written as: appended to Out ('?' when none is given).
using TUnencodable = void (*)(String& Out, char32_t Code);
// The text as bytes in the encoding, appended to Bytes: a stray byte the byte it is, a
// character the encoding lacks Unencodable's. false, Bytes unchanged, for a name that no
// converter knows.
bool TryEncodedBytesFromText(std::string_view Text, std::string_view Encoding, String& Bytes,
                             TUnencodable Unencodable = nullptr);
