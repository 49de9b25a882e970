#include "core/NamedEncodings.h"

#include "core/StrUtils.h"

#include <cerrno>
#include <iconv.h>
#include <utility>
#include <vector>

namespace {

// The names of the code page's family: read and written as GB18030, which reads GBK's bytes as
// GBK does and holds every character besides.
bool IsCodePageName(std::string_view Name) {
  for (std::string_view n : {"GBK", "GB2312", "GB18030", "CP936", "MS936", "WINDOWS-936", "X-GBK", "EUC-CN", "CSGB2312"})
    if (SameText(Name, n)) return true;
  return false;
}

// iconv's converter between an encoding and UTF-8 (one way), opened once per thread and kept;
// nullptr when iconv knows no such encoding.
iconv_t Converter(std::string_view Encoding, bool ToText) {
  struct TCache {
    std::vector<std::pair<String, iconv_t>> Items;
    ~TCache() {
      for (auto& [key, cd] : Items)
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local TCache cache;
  const String key = (ToText ? "<" : ">") + UpperCase(Encoding);
  for (auto& [k, cd] : cache.Items)
    if (k == key) return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
  const String name(Encoding);
  iconv_t cd = ToText ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
  cache.Items.emplace_back(key, cd);
  return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

// Runs Bytes through the converter into Out. At a byte (or character) the converter does not
// take, Refused(Out, Rest) appends what stands for it and answers how many bytes it stands for.
template <class F>
void Convert(iconv_t Cd, std::string_view Bytes, String& Out, F&& Refused) {
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state
  char* src = const_cast<char*>(Bytes.data());
  std::size_t left = Bytes.size();
  std::size_t used = Out.size();
  const auto room = [&](std::size_t Need) {
    if (Out.size() - used < Need) Out.resize(used + Need);
  };
  for (;;) {
    room(left * 4 + 16);
    char* dst = Out.data() + used;
    std::size_t free = Out.size() - used;
    const std::size_t rc = iconv(Cd, &src, &left, &dst, &free);
    used = Out.size() - free;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      Out.resize(Out.size() * 2 + 16);
      continue;
    }
    // EILSEQ or EINVAL: what the converter does not take.
    Out.resize(used);
    const std::size_t n = std::min(left, Refused(Out, std::string_view(src, left)));
    used = Out.size();
    src += n;
    left -= n;
  }
  // The closing bytes of an encoding that keeps a state.
  room(16);
  char* dst = Out.data() + used;
  std::size_t free = Out.size() - used;
  iconv(Cd, nullptr, nullptr, &dst, &free);
  Out.resize(Out.size() - free);
}

// Bytes as text through iconv: a byte it does not read is a stray byte.
void DecodeBytes(iconv_t Cd, std::string_view Bytes, String& Text) {
  Convert(Cd, Bytes, Text, [](String& Out, std::string_view Rest) {
    AppendCharCode(Out, kStrayByteCode + static_cast<unsigned char>(Rest[0]));
    return std::size_t(1);
  });
}

void QuestionMark(String& Out, char32_t) { Out += '?'; }

// A text as bytes through iconv: runs of characters converted, a stray byte the byte.
void EncodeText(iconv_t Cd, std::string_view Text, String& Bytes, TUnencodable Unencodable) {
  if (!Unencodable) Unencodable = QuestionMark;
  std::size_t run = 0, pos = 0;
  const auto flush = [&](std::size_t End) {
    if (End == run) return;
    Convert(Cd, Text.substr(run, End - run), Bytes, [Unencodable](String& Out, std::string_view Rest) {
      std::size_t p = 0;
      Unencodable(Out, CharCodeAt(Rest, p));
      return p;
    });
  };
  while (pos < Text.size()) {
    const std::size_t at = pos;
    const char32_t code = CharCodeAt(Text, pos);
    if (!IsStrayCode(code)) continue;
    flush(at);
    Bytes += static_cast<char>(code - kStrayByteCode);
    run = pos;
  }
  flush(Text.size());
}

}  // namespace

bool IsUtf8EncodingName(std::string_view Name) { return SameText(Name, "UTF-8") || SameText(Name, "UTF8"); }

bool IsAsciiCompatibleEncoding(std::string_view Name) {
  if (IsUtf8EncodingName(Name) || IsCodePageName(Name)) return true;
  String ascii;
  for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
  String bytes, text;
  return TryEncodedBytesFromText(ascii, Name, bytes) && bytes == ascii && TryTextFromEncodedBytes(ascii, Name, text) &&
         text == ascii;
}

bool TryTextFromEncodedBytes(std::string_view Bytes, std::string_view Encoding, String& Text) {
  if (IsUtf8EncodingName(Encoding)) {
    Text = TextFromBytes(Bytes);
    return true;
  }
  if (IsCodePageName(Encoding)) {
    Text = Gb18030ToText(Bytes);
    return true;
  }
  iconv_t cd = Converter(Encoding, true);
  if (!cd) return false;
  String text;
  DecodeBytes(cd, Bytes, text);
  Text = std::move(text);
  return true;
}

bool TryEncodedBytesFromText(std::string_view Text, std::string_view Encoding, String& Bytes,
                             TUnencodable Unencodable) {
  if (IsUtf8EncodingName(Encoding)) {
    AppendBytesFromText(Bytes, Text);
    return true;
  }
  if (IsCodePageName(Encoding)) {
    AppendUtf8AsGb18030(Bytes, Text);
    return true;
  }
  iconv_t cd = Converter(Encoding, false);
  if (!cd) return false;
  EncodeText(cd, Text, Bytes, Unencodable);
  return true;
}
