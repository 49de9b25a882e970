// TStream and the memory, string and file streams.
#include "core/Streams.h"

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/SharedBytes.h"
#include "core/StrUtils.h"
#include "core/SysUtils_p.h"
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

// Moves bytes between a position in a stream and memory, strings or files, through one set of
// virtual calls: Read, Write and Seek. TStream builds the checked transfers, copying, character
// input and output, Position and a default Size on those three. Memory streams keep block, size
// and capacity apart, and growth runs from Write through SetCapacity, Realloc and ResizeMemory
// before any size changes. Handle streams pass calls to a descriptor and report short counts,
// which ReadBuffer and WriteBuffer turn into exceptions. TBufferedFileStream gathers writes for a
// temporary file, and Commit must be its last step, since destruction without it throws the new
// content away.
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
  // The enum constants pick the virtual overload; passing the Word on would call this method
  // again.
  switch (Origin) {
    case soFromBeginning: return Seek(Offset, soBeginning);
    case soFromCurrent: return Seek(Offset, soCurrent);
    case soFromEnd: return Seek(Offset, soEnd);
    default: throw EStreamError(SInvalidStreamOrigin);
  }
}

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  // A transfer that falls short has still moved the position: with 4 bytes left, asking for 10
  // takes the 4 and then raises. A negative count raises too, as Read answers 0 for it.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(SWriteError);
}

void TStream::WritePieces(const TBytePieces& Pieces) {
  // Each piece is checked on its own, so a failure in a later piece leaves the earlier ones
  // written.
  Pieces.ForEach([this](const Byte* Data, std::size_t Count) { WriteBuffer(Data, static_cast<Int64>(Count)); });
}

bool TStream::ReadPieces(Int64, TBytePieces&) { return false; }

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  // An empty source leaves Count at 0, so neither loop below runs and the result is 0.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const Int64 result = Count;
  constexpr Int64 kBufSize = 61440;
  // Copying a memory stream into itself takes the buffered path below, because a write may move
  // the very block being read.
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Source); memory && Source != this) {
    // A stream in memory is written from in place, in the same pieces, with no buffer between:
    // its position moves, and a short source fails, as its reads would have.
    while (Count > 0) {
      const Int64 n = std::min(Count, kBufSize);
      const Int64 at = memory->Position();
      // Seek does not clamp, so the position may lie before the start or past the end; both count
      // as nothing available.
      const Int64 available = at < 0 ? 0 : std::max<Int64>(0, memory->Size() - at);
      if (available < n) {
        // The source ends where a short read would have left it, and the incomplete piece is not
        // written: with 40 bytes left of 100 wanted, the position moves 40 and the target gets
        // none of them.
        if (available > 0) memory->SetPosition(at + available);
        throw EReadError(SReadError);
      }
      // The position moves before the write, as a read would have moved it, so a failing write
      // leaves the source past this piece.
      memory->SetPosition(at + n);
      WriteBuffer(static_cast<const char*>(memory->Memory()) + at, n);
      Count -= n;
    }
    return result;
  }
  // Copying 100000 bytes takes two rounds, 61440 and then 38560, and a smaller copy allocates only
  // its own size.
  std::vector<char> buffer(static_cast<std::size_t>(std::min(Count, kBufSize)));
  while (Count > 0) {
    Int64 n = std::min(Count, kBufSize);
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

// Reads as many bytes as characters are still missing, counts the whole characters among them and
// repeats. For Count 2 over the bytes 61 C3 A9, the first round reads two bytes but completes one
// character; the second reads A9 and completes the other. A Count of zero or less reads nothing
// and comes back as 0.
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
    // A full block means the stream may go on, so an unfinished sequence at its end can wait for
    // the next round; a short block is taken as the end.
    const bool more = bytes.size() == at + want;
    int n = Count - chars;
    // Counting resumes at the first byte not yet taken, and n goes in as the characters wanted and
    // comes back as those found.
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
  // Write is called rather than WriteBuffer, so that a short write becomes a smaller count instead
  // of an exception.
  const Int64 written = Write(bytes.data(), static_cast<Int64>(bytes.size()));
  if (written == static_cast<Int64>(bytes.size())) return CountChars(chars, 0, chars.size());
  // The characters whose bytes all went.
  int n = 0;
  Int64 sent = 0;
  // Each character is converted again because a stray byte's form in the text can differ in length
  // from the byte sent. If 2 of the 3 bytes of "aé" went out, "a" brings sent to 1 and "é" to 3,
  // which is past 2, so the answer is 1.
  for (std::size_t p = 0; p < chars.size(); ++n) {
    const std::size_t length = Utf8CharLen(chars, p);
    sent += static_cast<Int64>(BytesFromText(chars.substr(p, length)).size());
    if (sent > written) break;
    p += length;
  }
  return n;
}

Int64 TStream::Position() const { return const_cast<TStream*>(this)->Seek(0, soCurrent); }

// Measures by seeking to the end and back, so it needs a stream that can seek; descendants that
// know their size override it.
Int64 TStream::Size() const {
  auto* self = const_cast<TStream*>(this);
  Int64 pos = self->Seek(0, soCurrent);
  Int64 result = self->Seek(0, soEnd);
  self->Seek(pos, soBeginning);
  return result;
}

// ---------------------------------------------------------------- TCustomMemoryStream

void TCustomMemoryStream::SetPointer(void* Ptr, Int64 Size) {
  // The former block is not freed and the position is not adjusted; both are left to the caller.
  FMemory = Ptr;
  FSize = Size;
}

Int64 TCustomMemoryStream::Read(void* Buffer, Int64 Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  // With 10 bytes in the stream and the position at 8, a request for 5 copies 2. A position past
  // the end gives a negative n and reads nothing.
  Int64 n = std::min(Count, FSize - FPosition);
  if (n <= 0) return 0;
  std::memcpy(Buffer, static_cast<char*>(FMemory) + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

// Any resulting position is accepted, even one outside the content; Read and Write check it when
// they use it.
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
  // Reached only when every byte was accepted; an exception above skips it, and the stream's
  // destructor removes the temporary file.
  stream.Commit();
}

// ---------------------------------------------------------------- TMemoryStream

TMemoryStream::~TMemoryStream() { Clear(); }

// Also run by the destructor, where the virtual Realloc resolves to TMemoryStream's own version,
// not to a descendant's override.
void TMemoryStream::Clear() {
  SetCapacity(0);
  SetPointer(Memory(), 0);
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  Int64 count = Stream->Size();
  // A source that cannot tell its size answers -1, which SetSize rejects before anything changes.
  // This stream's own position stays where it was unless it lies past the new size.
  SetSize(count);
  if (count != 0) Stream->ReadBuffer(Memory(), count);
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  // Realloc takes the capacity by reference and may round it up, so FCapacity must be stored from
  // NewCapacity afterwards. If it raises, block, size and capacity all keep their old values.
  void* block = Realloc(NewCapacity);
  SetPointer(block, std::min(Size(), NewCapacity));
  FCapacity = NewCapacity;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError(SInvalidStreamSize);
  Int64 oldPosition = FPosition;
  Int64 oldSize = Size();
  SetCapacity(NewSize);
  // The block from realloc holds arbitrary bytes past the old content, hence the clearing before
  // the size takes them in.
  if (NewSize > oldSize) std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<std::size_t>(NewSize - oldSize));
  SetPointer(Memory(), NewSize);
  // A position within the new size is kept; one beyond it moves to the new end.
  if (oldPosition > NewSize) Seek(0, soEnd);
}

// Writing past the end fills the gap with zeros.
Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
  // With 4 bytes in the stream and the position at 10, writing 2 bytes clears bytes 4 to 9, sets
  // the size to 12 and copies to 10 and 11. Memory() is asked again after SetCapacity because the
  // block may have moved.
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

// At a capacity of 8192, a write needing 8200 bytes asks for 12288, which Realloc then rounds to
// 16384.
Int64 TMemoryStream::WriteGrowth(Int64 Needed) const { return std::max(Needed, FCapacity + FCapacity / 2); }

void* TMemoryStream::Realloc(Int64& NewCapacity) {
  constexpr Int64 kMemoryDelta = 0x2000;
  // Asking for exactly the current size is left unrounded, so SetCapacity(Size()) trims the spare
  // room. The mask works because the step is a power of two.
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
  // A failed realloc leaves the old block valid, so raising here loses no content. A negative
  // capacity takes the same way out.
  void* grown = NewCapacity > 0 ? std::realloc(block, static_cast<std::size_t>(NewCapacity)) : nullptr;
  if (!grown) throw EStreamError(SMemoryStreamError);
  return grown;
}

// ---------------------------------------------------------------- TStringStream, TBytesStream

TStringStream::TStringStream(const String& AString) {
  WriteString(AString);
  // Writing left the position at the end; rewinding lets the first read start with the string.
  SetPosition(0);
}

String TStringStream::DataString() const {
  return String(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
}

String TStringStream::ReadString(Int64 Count) {
  // The count is cut to what remains before the string is allocated, so a huge Count costs no
  // memory. A position before the start makes Read return 0, and the resize then empties the
  // string.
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
  // The whole content is copied, wherever the position stands.
  return TBytes(p, p + Size());
}

// ---------------------------------------------------------------- THandleStream, TFileStream

Int64 THandleStream::Read(void* Buffer, Int64 Count) {
  Int64 total = 0;
  char* p = static_cast<char*>(Buffer);
  // One read call may deliver less than asked, as pipes do, so it is repeated until Count is met.
  // An interrupted call is retried; end of file or an error stops the loop, and the bytes so far
  // are returned.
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
  // A descriptor that cannot seek, such as a pipe, gives -1 here, with no exception.
  return static_cast<Int64>(::lseek(FHandle, static_cast<off_t>(Offset), whence));
}

Int64 THandleStream::Size() const {
  struct stat st;
  // Asking the system leaves the file position alone, unlike the seeking default in TStream.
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
  // A high byte of 0xFF selects creation whatever the low byte holds; an existing file is emptied
  // at once.
  if ((Mode & 0xFF00) == 0xFF00) {
    FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) throw EFCreateError(Format(SCannotCreateFile, {AFileName, UserOSErrorText(errno)}));
    return;
  }
  // Only the low two bits choose the access: fmOpenRead with fmShareDenyWrite is 0x20, which
  // leaves 0 and opens for reading.
  int access = Mode & 3;
  int flags = access == fmOpenWrite ? O_WRONLY : (access == fmOpenReadWrite ? O_RDWR : O_RDONLY);
  FHandle = ::open(path.c_str(), flags | O_CLOEXEC);
  // Saved at once, since the calls below may change errno.
  int err = errno;
  if (FHandle >= 0) {
    // A folder opens for reading here but is no file to read.
    struct stat st;
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      // The descriptor is closed by hand because the destructor does not run for an object whose
      // constructor throws; -1 then leads to the exception below.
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
  // With an empty buffer, Write would copy nothing in each round and never finish.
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
  // Kept for Commit, which gives the new file the old one's permission bits; it is not used when
  // no file existed.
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

// Can be called repeatedly: each resource is marked as gone once released, so after a successful
// Commit the destructor finds nothing to do.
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
      // A write that returns 0 sets no errno, so EIO stands in. The code is saved before Discard,
      // whose close and unlink may overwrite errno.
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
    // A full buffer is flushed only when more bytes arrive: with the default 65536, writing 100000
    // bytes flushes once and leaves 34464 waiting.
    if (FUsed == FBuffer.size()) Flush();
    std::size_t n = std::min(left, FBuffer.size() - FUsed);
    std::memcpy(FBuffer.data() + FUsed, p, n);
    FUsed += n;
    p += n;
    left -= n;
  }
  // Counts accepted bytes, including those still in the buffer, so it serves as both size and
  // position.
  FSize += Count;
  return Count;
}

Int64 TBufferedFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  // These three forms all name the current end, which is what lets Position work on this stream.
  bool stays = (Origin == soCurrent && Offset == 0) || (Origin == soEnd && Offset == 0) ||
               (Origin == soBeginning && Offset == FSize);
  if (!stays) throw EStreamError(SSeekError);
  return FSize;
}

void TBufferedFileStream::Commit() {
  assert(!FCommitted);
  // A failed Flush has already closed the descriptor and removed the temporary file, so there is
  // nothing left to put in place.
  if (FHandle < 0) throw EStreamError(SWriteError);
  Flush();
  int err = 0;
  // Set before the rename, so the file does not appear under its real name with the temporary
  // file's permissions.
  if (FExisted) ::fchmod(FHandle, FMode);
  // The data must reach the disk before the rename; otherwise a crash could leave the name on
  // incomplete content.
  if (::fsync(FHandle) != 0) err = errno;
  // The first error is the one reported. The handle is dropped even when close fails, so Discard
  // does not close it a second time.
  if (::close(FHandle) != 0 && !err) err = errno;
  FHandle = -1;
  if (!err && ::rename(FTempName.c_str(), FTarget.c_str()) != 0) err = errno;
  if (err) {
    Discard();
    Fail(err);
  }
  // The temporary name no longer exists after the rename; clearing it keeps Discard from unlinking
  // that path later.
  FTempName.clear();
  FCommitted = true;
  // The rename itself is made durable by flushing the folder.
  String dir = ExtractFilePath(FTarget);
  // A target without a folder part lies in the current directory. By now the new content is in
  // place, so a folder that cannot be opened raises nothing.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}
