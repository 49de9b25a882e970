// A stream's text a piece at a time, by the rule text files are read and written by: the
// stream's one encoding, kept from piece to piece while nothing else touches the stream.
#include "core/TextStreams.h"

#include "core/Streams.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

// The stream's bytes from its start, in place for a stream in memory (Room holds them for any
// other).
std::string_view WholeBytes(TStream* Stream, String& Room) {
  const Int64 size = std::max<Int64>(Stream->Size(), 0);
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream))
    return std::string_view(static_cast<const char*>(memory->Memory()), static_cast<std::size_t>(size));
  const Int64 at = Stream->Position();
  Room.assign(static_cast<std::size_t>(size), '\0');
  Stream->Seek(0, soBeginning);
  Room.resize(static_cast<std::size_t>(std::max<Int64>(Stream->Read(Room.data(), size), 0)));
  Stream->Seek(at, soBeginning);
  return Room;
}

// Whether bytes that no bytes written after them can make UTF-8 as a whole: those before the
// last character start are no UTF-8 already.
bool NoUtf8WhateverFollows(std::string_view Bytes) {
  std::size_t cut = Bytes.size();
  for (int back = 0; back < 4 && cut > 0; ++back) {
    --cut;
    if ((static_cast<unsigned char>(Bytes[cut]) & 0xC0) != 0x80) return !IsValidUtf8(Bytes.substr(0, cut));
  }
  return !IsValidUtf8(Bytes);  // four continuation bytes at the end: no UTF-8 in any case
}

// The last decision of this thread, so that a stream read or written a piece at a time is
// looked over whole once, not at each piece (a megabyte read a hundred characters at a time
// was looked over ten thousand times). It holds for the next piece while nothing else has
// touched the stream: the same stream, its bytes in the same block of memory, of the same size,
// the piece starting where the last one ended, and the eight bytes before that place as they
// were then. (Bytes rewritten further back by another door between two pieces, the size kept,
// are not seen: a count of each stream's changes would see them.)
struct TTextDecision {
  const TStream* Stream = nullptr;
  const void* Memory = nullptr;
  Int64 Size = -1;
  Int64 End = -1;
  std::uint64_t Before = 0;
  TTextFileEncoding Encoding = tfCodePage;
  bool Settled = false;  // code page bytes that nothing written after them makes UTF-8
};
thread_local TTextDecision lastDecision;

const void* MemoryOf(TStream* Stream) {
  auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream);
  return memory ? memory->Memory() : nullptr;
}

// The up to eight bytes before At, and how many, as one number.
std::uint64_t BytesBefore(TStream* Stream, Int64 At) {
  const Int64 from = std::max<Int64>(0, At - 8);
  unsigned char bytes[8] = {};
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream)) {
    std::memcpy(bytes, static_cast<const char*>(memory->Memory()) + from, static_cast<std::size_t>(At - from));
  } else {
    const Int64 at = Stream->Position();
    Stream->Seek(from, soBeginning);
    Stream->Read(bytes, At - from);
    Stream->Seek(at, soBeginning);
  }
  std::uint64_t value = static_cast<std::uint64_t>(At - from);
  for (unsigned char b : bytes) value = value * 257 + b;
  return value;
}

// The decision for a piece starting at the stream's position: the last one when it holds.
TTextDecision Decide(TStream* Stream) {
  const Int64 at = Stream->Position();
  const Int64 size = Stream->Size();
  const TTextDecision& last = lastDecision;
  if (last.Stream == Stream && last.End > 0 && last.End == at && last.Size == size && last.Memory == MemoryOf(Stream) &&
      last.Before == BytesBefore(Stream, at))
    return last;
  String room;
  const std::string_view bytes = WholeBytes(Stream, room);
  TTextDecision made;
  made.Stream = Stream;
  made.Encoding = TextFileEncodingOf(bytes);
  made.Settled = made.Encoding == tfCodePage && NoUtf8WhateverFollows(bytes);
  return made;
}

// The decision kept for the piece after the one just read or written, which ended at the
// stream's position.
void Keep(TStream* Stream, TTextDecision Decision) {
  const Int64 at = Stream->Position();
  Decision.Memory = MemoryOf(Stream);
  Decision.Size = Stream->Size();
  Decision.End = at;
  Decision.Before = BytesBefore(Stream, at);
  lastDecision = Decision;
}

void Forget() { lastDecision = TTextDecision(); }

}  // namespace

TTextFileEncoding StreamTextEncoding(TStream* Stream) {
  String room;
  return TextFileEncodingOf(WholeBytes(Stream, room));
}

namespace {

bool IsUtf8Encoding(TTextFileEncoding Encoding) { return Encoding == tfUtf8 || Encoding == tfUtf8Bom; }

// Bytes of the code page or of UTF-16 (without its mark) as TextFileToUtf8 reads them.
String DecodeText(std::string_view Bytes, TTextFileEncoding Encoding) {
  if (Encoding == tfCodePage) return Gb18030ToText(Bytes);
  String marked = Encoding == tfUtf16LE ? "\xFF\xFE" : "\xFE\xFF";
  marked.append(Bytes);
  return TextFileToUtf8(marked);
}

// A text in the encoding, without a mark: the bytes DecodeText reads it from.
String EncodeText(std::string_view Text, TTextFileEncoding Encoding) {
  if (IsUtf8Encoding(Encoding)) return BytesFromText(Text);
  if (Encoding == tfCodePage) return Utf8ToGb18030(Text);
  return Utf8ToTextFile(Text, Encoding).substr(2);
}

// Where a stream's text starts: past its byte order mark.
std::size_t MarkSize(TTextFileEncoding Encoding) {
  return Encoding == tfUtf8Bom ? 3 : Encoding == tfUtf16LE || Encoding == tfUtf16BE ? 2 : 0;
}

// The code page or UTF-16, a piece at a time: a character takes four bytes at most, and which
// bytes make the character at a place depends on those four alone, so the first N characters
// that 4 N bytes read as are the ones the whole stream reads as there. Written again, they are
// the bytes they were read from.
String ReadEncodedChars(TStream* Stream, TTextFileEncoding Encoding, int& Count) {
  String text;
  int chars = 0;
  while (chars < Count) {
    const std::size_t wanted = std::min<std::size_t>(4 * static_cast<std::size_t>(Count - chars), 4 << 20);
    String bytes(wanted, '\0');
    bytes.resize(static_cast<std::size_t>(std::max<Int64>(Stream->Read(bytes.data(), static_cast<Int64>(wanted)), 0)));
    const bool more = bytes.size() == wanted;
    String piece = DecodeText(bytes, Encoding);
    const int most = more ? std::min(Count - chars, static_cast<int>(wanted / 4)) : Count - chars;
    const std::size_t end = Utf8Advance(piece, 0, most);
    const int n = CountChars(piece, 0, end);
    piece.resize(end);
    // Half a UTF-16 unit at the stream's end reads as a character of its own.
    const std::size_t used = std::min(EncodeText(piece, Encoding).size(), bytes.size());
    if (bytes.size() > used) Stream->Seek(-static_cast<Int64>(bytes.size() - used), soCurrent);
    text += piece;
    chars += n;
    if (!more || n == 0) break;
  }
  Count = chars;
  return text;
}

}  // namespace

String ReadStreamText(TStream* Stream, int& Count) {
  TTextDecision decision = Decide(Stream);
  const TTextFileEncoding encoding = decision.Encoding;
  if (Stream->Position() == 0 && MarkSize(encoding) != 0)
    Stream->Seek(static_cast<Int64>(MarkSize(encoding)), soBeginning);
  String text = IsUtf8Encoding(encoding) ? Stream->ReadChars(Count) : ReadEncodedChars(Stream, encoding, Count);
  Keep(Stream, decision);
  return text;
}

int WriteStreamText(TStream* Stream, std::string_view Text, int Count) {
  const std::size_t end = Count <= 0 ? 0 : Utf8Advance(Text, 0, Count);
  const std::string_view chars = Text.substr(0, end);
  if (chars.empty()) return 0;
  const Int64 size = Stream->Size();
  if (size == 0) {
    // The text as the program holds it, UTF-8 (with its mark where those bytes would read as
    // another text), so that its bytes read back as it and a file copied through a script
    // keeps the bytes it was read from.
    Forget();
    const String bytes = Utf8ToTextFile(chars, tfUtf8);
    const std::size_t mark = TextFileEncodingOf(bytes) == tfUtf8Bom ? 3 : 0;
    const Int64 written = Stream->Write(bytes.data(), static_cast<Int64>(bytes.size()));
    if (written == static_cast<Int64>(bytes.size())) return CountChars(chars, 0, chars.size());
    // The characters whose bytes all went.
    const TTextFileEncoding encoding = mark != 0 ? tfUtf8Bom : tfUtf8;
    int n = 0;
    Int64 sent = static_cast<Int64>(mark);
    for (std::size_t p = 0; p < chars.size(); ++n) {
      const std::size_t length = Utf8CharLen(chars, p);
      sent += static_cast<Int64>(EncodeText(chars.substr(p, length), encoding).size());
      if (sent > written) break;
      p += length;
    }
    return n;
  }
  TTextDecision decision = Decide(Stream);
  const bool atEnd = Stream->Position() == size;
  const String bytes = EncodeText(chars, decision.Encoding);
  // Written at the end, the bytes keep the decision where they cannot change it: a mark's
  // encoding stays; ASCII after any bytes leaves them UTF-8 or not as they were; UTF-8 stays
  // UTF-8 with UTF-8 after it; code page bytes that nothing makes UTF-8 stay so. So a stream
  // written a line at a time is looked over once.
  const bool kept = atEnd && size >= 3 &&
                    (MarkSize(decision.Encoding) != 0 || IsAscii(chars) ||
                     (decision.Encoding == tfUtf8 && IsValidUtf8(bytes)) ||
                     (decision.Encoding == tfCodePage && decision.Settled));
  const Int64 written = Stream->Write(bytes.data(), static_cast<Int64>(bytes.size()));
  if (kept && written == static_cast<Int64>(bytes.size())) Keep(Stream, decision);
  else Forget();
  if (written == static_cast<Int64>(bytes.size())) return CountChars(chars, 0, chars.size());
  int n = 0;
  Int64 sent = 0;
  for (std::size_t p = 0; p < chars.size(); ++n) {
    const std::size_t length = Utf8CharLen(chars, p);
    sent += static_cast<Int64>(EncodeText(chars.substr(p, length), decision.Encoding).size());
    if (sent > written) break;
    p += length;
  }
  return n;
}
