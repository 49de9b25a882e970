// TStream and the memory, string and file streams.
#include "core/Streams.h"

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/SharedBytes.h"
#include "core/StrUtils.h"
#include "core/SysUtils_p.h"
#include "core/TextStreams.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KELM_PUBLISH(TStream) {}
KELM_PUBLISH(TCustomMemoryStream) {}
KELM_PUBLISH(TMemoryStream) {}
KELM_PUBLISH(TStringStream) {}
KELM_PUBLISH(TBytesStream) {}
KELM_PUBLISH(THandleStream) {}
KELM_PUBLISH(TFileStream) {}
KELM_PUBLISH(TBufferedFileStream) {}

// ---------------------------------------------------------------- TStream

Int64 TStream::Seek(Int64 Offset, Word Origin) {
  switch (Origin) {
    case soFromBeginning: return Seek(Offset, soBeginning);
    case soFromCurrent: return Seek(Offset, soCurrent);
    case soFromEnd: return Seek(Offset, soEnd);
    default: throw EStreamError(SInvalidStreamOrigin);
  }
}

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(SWriteError);
}

void TStream::WritePieces(const TBytePieces& Pieces) {
  Pieces.ForEach([this](const Byte* Data, std::size_t Count) { WriteBuffer(Data, static_cast<Int64>(Count)); });
}

bool TStream::ReadPieces(Int64, TBytePieces&) { return false; }

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const Int64 result = Count;
  constexpr Int64 kBufSize = 61440;
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Source); memory && Source != this) {
    // A stream in memory is written from in place, in the same pieces, with no buffer between:
    // its position moves, and a short source fails, as its reads would have.
    while (Count > 0) {
      const Int64 n = std::min(Count, kBufSize);
      const Int64 at = memory->Position();
      const Int64 available = at < 0 ? 0 : std::max<Int64>(0, memory->Size() - at);
      if (available < n) {
        if (available > 0) memory->SetPosition(at + available);
        throw EReadError(SReadError);
      }
      memory->SetPosition(at + n);
      WriteBuffer(static_cast<const char*>(memory->Memory()) + at, n);
      Count -= n;
    }
    return result;
  }
  std::vector<char> buffer(static_cast<std::size_t>(std::min(Count, kBufSize)));
  while (Count > 0) {
    Int64 n = std::min(Count, kBufSize);
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

String TStream::ReadChars(int& Count) {
  String bytes;
  std::size_t taken = 0;
  int chars = 0;
  while (chars < Count) {
    // Each character is a byte at least; a count far past the stream's end takes no room for
    // it, the bytes are read a block at a time.
    const std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(Count - chars), 1 << 20);
    const std::size_t at = bytes.size();
    bytes.resize(at + want);
    const Int64 got = Read(bytes.data() + at, static_cast<Int64>(want));
    bytes.resize(at + static_cast<std::size_t>(std::max<Int64>(got, 0)));
    const bool more = bytes.size() == at + want;
    int n = Count - chars;
    taken += BytesOfChars(std::string_view(bytes).substr(taken), n, more);
    chars += n;
    if (!more) break;
  }
  // Bytes read to end the last character that belong to the next.
  if (bytes.size() > taken) Seek(-static_cast<Int64>(bytes.size() - taken), soCurrent);
  bytes.resize(taken);
  Count = chars;
  return TextFromBytes(bytes);
}

int TStream::WriteChars(std::string_view Text, int Count) {
  const std::size_t end = Count <= 0 ? 0 : Utf8Advance(Text, 0, Count);
  const std::string_view chars = Text.substr(0, end);
  const String bytes = BytesFromText(chars);
  const Int64 written = Write(bytes.data(), static_cast<Int64>(bytes.size()));
  if (written == static_cast<Int64>(bytes.size())) return CountChars(chars, 0, chars.size());
  // The characters whose bytes all went.
  int n = 0;
  Int64 sent = 0;
  for (std::size_t p = 0; p < chars.size(); ++n) {
    const std::size_t length = Utf8CharLen(chars, p);
    sent += static_cast<Int64>(BytesFromText(chars.substr(p, length)).size());
    if (sent > written) break;
    p += length;
  }
  return n;
}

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
    // The text as a list never read writes it, so that its bytes read back as it.
    Forget();
    const String bytes = Utf8ToTextFile(chars, tfCodePage);
    const std::size_t mark = TextFileEncodingOf(bytes) == tfUtf8Bom ? 3 : 0;
    const Int64 written = Stream->Write(bytes.data(), static_cast<Int64>(bytes.size()));
    if (written == static_cast<Int64>(bytes.size())) return CountChars(chars, 0, chars.size());
    // The characters whose bytes all went.
    const TTextFileEncoding encoding = mark != 0 ? tfUtf8Bom : tfCodePage;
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

Int64 TStream::Position() const { return const_cast<TStream*>(this)->Seek(0, soCurrent); }

Int64 TStream::Size() const {
  auto* self = const_cast<TStream*>(this);
  Int64 pos = self->Seek(0, soCurrent);
  Int64 result = self->Seek(0, soEnd);
  self->Seek(pos, soBeginning);
  return result;
}

// ---------------------------------------------------------------- TCustomMemoryStream

void TCustomMemoryStream::SetPointer(void* Ptr, Int64 Size) {
  FMemory = Ptr;
  FSize = Size;
}

Int64 TCustomMemoryStream::Read(void* Buffer, Int64 Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  Int64 n = std::min(Count, FSize - FPosition);
  if (n <= 0) return 0;
  std::memcpy(Buffer, static_cast<char*>(FMemory) + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = FSize + Offset; break;
  }
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (FSize != 0) Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const String& FileName) {
  TBufferedFileStream stream(FileName);
  SaveToStream(&stream);
  stream.Commit();
}

// ---------------------------------------------------------------- TMemoryStream

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  SetCapacity(0);
  SetPointer(Memory(), 0);
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  Int64 count = Stream->Size();
  SetSize(count);
  if (count != 0) Stream->ReadBuffer(Memory(), count);
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  void* block = Realloc(NewCapacity);
  SetPointer(block, std::min(Size(), NewCapacity));
  FCapacity = NewCapacity;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError(SInvalidStreamSize);
  Int64 oldPosition = FPosition;
  Int64 oldSize = Size();
  SetCapacity(NewSize);
  if (NewSize > oldSize) std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<std::size_t>(NewSize - oldSize));
  SetPointer(Memory(), NewSize);
  if (oldPosition > NewSize) Seek(0, soEnd);
}

// Writing past the end fills the gap with zeros.
Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  Int64 pos = FPosition + Count;
  Int64 oldSize = Size();
  if (pos > oldSize) {
    if (pos > FCapacity) SetCapacity(WriteGrowth(pos));
    if (FPosition > oldSize)
      std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<std::size_t>(FPosition - oldSize));
    SetPointer(Memory(), pos);
  }
  std::memcpy(static_cast<char*>(Memory()) + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = pos;
  return Count;
}

Int64 TMemoryStream::WriteGrowth(Int64 Needed) const { return std::max(Needed, FCapacity + FCapacity / 2); }

void* TMemoryStream::Realloc(Int64& NewCapacity) {
  constexpr Int64 kMemoryDelta = 0x2000;
  if (NewCapacity > 0 && NewCapacity != Size())
    NewCapacity = (NewCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  return ResizeMemory(NewCapacity);
}

void* TMemoryStream::ResizeMemory(Int64 NewCapacity) {
  void* block = Memory();
  if (NewCapacity == FCapacity) return block;
  if (NewCapacity == 0) {
    std::free(block);
    return nullptr;
  }
  void* grown = NewCapacity > 0 ? std::realloc(block, static_cast<std::size_t>(NewCapacity)) : nullptr;
  if (!grown) throw EStreamError(SMemoryStreamError);
  return grown;
}

// ---------------------------------------------------------------- TStringStream, TBytesStream

TStringStream::TStringStream(const String& AString) {
  WriteString(AString);
  SetPosition(0);
}

String TStringStream::DataString() const {
  return String(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
}

String TStringStream::ReadString(Int64 Count) {
  Int64 n = std::max<Int64>(0, std::min(Count, Size() - Position()));
  String s(static_cast<std::size_t>(n), '\0');
  s.resize(static_cast<std::size_t>(Read(s.data(), n)));
  return s;
}

void TStringStream::WriteString(const String& AString) {
  WriteBuffer(AString.data(), static_cast<Int64>(AString.size()));
}

TBytesStream::TBytesStream(const TBytes& ABytes) {
  WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  SetPosition(0);
}

TBytes TBytesStream::Bytes() const {
  const Byte* p = static_cast<const Byte*>(Memory());
  return TBytes(p, p + Size());
}

// ---------------------------------------------------------------- THandleStream, TFileStream

Int64 THandleStream::Read(void* Buffer, Int64 Count) {
  Int64 total = 0;
  char* p = static_cast<char*>(Buffer);
  while (total < Count) {
    ssize_t n = ::read(FHandle, p + total, static_cast<std::size_t>(Count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  return total;
}

Int64 THandleStream::Write(const void* Buffer, Int64 Count) {
  Int64 total = 0;
  const char* p = static_cast<const char*>(Buffer);
  while (total < Count) {
    ssize_t n = ::write(FHandle, p + total, static_cast<std::size_t>(Count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  return total;
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  int whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
  return static_cast<Int64>(::lseek(FHandle, static_cast<off_t>(Offset), whence));
}

Int64 THandleStream::Size() const {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) return -1;
  return static_cast<Int64>(st.st_size);
}

void THandleStream::SetSize(Int64 NewSize) {
  Seek(NewSize, soBeginning);
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EStreamError(Format(SWriteErrorReason, {UserOSErrorText(errno)}));
}

TFileStream::TFileStream(const String& AFileName, Word Mode) : THandleStream(-1), FFileName(AFileName) {
  String path = ResolvePath(AFileName);
  if ((Mode & 0xFF00) == 0xFF00) {
    FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) throw EFCreateError(Format(SCannotCreateFile, {AFileName, UserOSErrorText(errno)}));
    return;
  }
  int access = Mode & 3;
  int flags = access == fmOpenWrite ? O_WRONLY : (access == fmOpenReadWrite ? O_RDWR : O_RDONLY);
  FHandle = ::open(path.c_str(), flags | O_CLOEXEC);
  int err = errno;
  if (FHandle >= 0) {
    // A folder opens for reading here but is no file to read.
    struct stat st;
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      FHandle = -1;
      err = EISDIR;
    }
  }
  if (FHandle < 0) throw EFOpenError(Format(SCannotOpenFile, {AFileName, UserOSErrorText(err)}));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// ================================================================ TBufferedFileStream

TBufferedFileStream::TBufferedFileStream(const String& AFileName, int BufferSize)
    : FFileName(AFileName), FTarget(ResolvePath(AFileName)) {
  assert(BufferSize > 0);
  // A symbolic link is written through: the file it leads to is replaced, or made when missing.
  String target;
  if (int err = SaveTargetOf(FTarget, target)) {
    if (err != ENOENT) Fail(err);
    throw EFCreateError(Format(SCannotCreateFile, {FFileName, Format(SErrLinkIntoMissingFolder, {ExtractFilePath(target)})}));
  }
  FTarget = target;
  struct stat st;
  FExisted = ::stat(FTarget.c_str(), &st) == 0;
  if (FExisted && S_ISDIR(st.st_mode)) Fail(EISDIR);
  // A FIFO, a device or a socket is no content to replace: renaming a file over it would turn
  // it into a plain file (a device under /dev gone), and writing into it may block forever.
  if (FExisted && !S_ISREG(st.st_mode))
    throw EFCreateError(Format(SCannotCreateFile, {FFileName, SErrNotRegularFile}));
  // A file marked read-only (no write permission for anyone) or one the user may not write is
  // refused, though its folder would take the new one; the mark binds the superuser too.
  if (FExisted && (st.st_mode & 0222) == 0) Fail(EACCES);
  if (FExisted && ::access(FTarget.c_str(), W_OK) != 0) Fail(errno);
  FMode = FExisted ? (st.st_mode & 07777) : 0;
  // A name of its own beside the target, short whatever the target's length.
  FHandle = sysutils_impl::OpenTempFileIn(ExtractFilePath(FTarget), FTempName, TempFilePrefix);
  if (FHandle < 0) {
    FTempName.clear();
    Fail(errno);
  }
  FBuffer.resize(static_cast<std::size_t>(BufferSize));
}

TBufferedFileStream::~TBufferedFileStream() { Discard(); }

void TBufferedFileStream::Fail(int Err) {
  throw EFCreateError(Format(SCannotCreateFile, {FFileName, UserOSErrorText(Err)}));
}

void TBufferedFileStream::Discard() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  if (!FTempName.empty()) ::unlink(FTempName.c_str());
  FTempName.clear();
}

Int64 TBufferedFileStream::Read(void*, Int64) { return 0; }

void TBufferedFileStream::Flush() {
  for (std::size_t done = 0; done < FUsed;) {
    ssize_t n = ::write(FHandle, FBuffer.data() + done, FUsed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      Discard();
      Fail(err);
    }
    done += static_cast<std::size_t>(n);
  }
  FUsed = 0;
}

Int64 TBufferedFileStream::Write(const void* Buffer, Int64 Count) {
  // Closed (committed or failed): nothing more is taken.
  if (Count <= 0 || FHandle < 0) return 0;
  const char* p = static_cast<const char*>(Buffer);
  std::size_t left = static_cast<std::size_t>(Count);
  while (left > 0) {
    if (FUsed == FBuffer.size()) Flush();
    std::size_t n = std::min(left, FBuffer.size() - FUsed);
    std::memcpy(FBuffer.data() + FUsed, p, n);
    FUsed += n;
    p += n;
    left -= n;
  }
  FSize += Count;
  return Count;
}

Int64 TBufferedFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  bool stays = (Origin == soCurrent && Offset == 0) || (Origin == soEnd && Offset == 0) ||
               (Origin == soBeginning && Offset == FSize);
  if (!stays) throw EStreamError(SSeekError);
  return FSize;
}

void TBufferedFileStream::Commit() {
  assert(!FCommitted);
  if (FHandle < 0) throw EStreamError(SWriteError);
  Flush();
  int err = 0;
  if (FExisted) ::fchmod(FHandle, FMode);
  if (::fsync(FHandle) != 0) err = errno;
  if (::close(FHandle) != 0 && !err) err = errno;
  FHandle = -1;
  if (!err && ::rename(FTempName.c_str(), FTarget.c_str()) != 0) err = errno;
  if (err) {
    Discard();
    Fail(err);
  }
  FTempName.clear();
  FCommitted = true;
  // The rename itself is made durable by flushing the folder.
  String dir = ExtractFilePath(FTarget);
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}
