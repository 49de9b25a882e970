// Memory, string, bytes and file streams.
#include "core/Classes.h"
#include "core/StrUtils.h"
#include "CoreTestUtil.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Grows in its own steps, as a descendant with a coarser growth does.
class TStepStream : public TMemoryStream {
public:
  explicit TStepStream(Int64 step) : FStep(step) {}
  // The capacities asked for, as they came and before rounding, so that a test can see both how
  // often the stream grew and by how much.
  std::vector<Int64> Requests;

protected:
  // NewCapacity goes both ways: the base class passes what it needs, and the rounded value left in
  // it becomes Capacity(). With a step of 100 a request for 151 gives (151 + 99) / 100 * 100 =
  // 200.
  void* Realloc(Int64& NewCapacity) override {
    Requests.push_back(NewCapacity);
    // A request equal to Size() is left unrounded, so a stream can be trimmed to exactly what it
    // holds.
    if (NewCapacity > 0 && NewCapacity != Size()) NewCapacity = (NewCapacity + FStep - 1) / FStep * FStep;
    return ResizeMemory(NewCapacity);
  }

private:
  // Must be above zero, since Realloc divides by it.
  Int64 FStep;
};

}  // namespace

TEST(TMemoryStream, WriteSeekReadAndTheThreeOrigins) {
  TMemoryStream m;
  m.WriteBuffer("hello world", 11);
  EXPECT_EQ(m.Position(), 11);
  EXPECT_EQ(m.Size(), 11);
  struct Case {
    Int64 offset;
    Word origin;
    // The cases run in order on one stream, so a case may depend on the one before: -2 from the
    // current position is 6 - 2 = 4, and -5 from the end is 11 - 5 = 6.
    Int64 expected;
  } cases[] = {{6, soFromBeginning, 6}, {-2, soFromCurrent, 4}, {-5, soFromEnd, 6}, {0, soFromEnd, 11}};
  for (const auto& c : cases) EXPECT_EQ(m.Seek(c.offset, c.origin), c.expected);
  // The last case left the position at the end; back at 6 there are five bytes to read.
  m.Seek(6, soBeginning);
  // Zeroed, so the five bytes read end in a terminator and compare as a C string.
  char buf[16] = {};
  EXPECT_EQ(m.Read(buf, 100), 5) << "a read stops at the end";
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(m.Read(buf, 1), 0);
}

TEST(TMemoryStream, ShortTransfersThroughTheBufferCallsRaise) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  m.SetPosition(1);
  char buf[8];
  // From position 1 two bytes are left against three wanted. Read would return the shorter count;
  // ReadBuffer turns it into an exception.
  EXPECT_EQ(ErrorOf([&] { m.ReadBuffer(buf, 3); }), "EReadError: 读取流时出错");
  m.SetPosition(0);
  EXPECT_NO_THROW(m.ReadBuffer(buf, 3));
  EXPECT_NO_THROW(m.ReadBuffer(buf, 0)) << "nothing asked, nothing missing";
}

TEST(TMemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream m;
  m.WriteBuffer("ab", 2);
  // Four bytes past the end, which is allowed. The write then makes the size 6 + 1 = 7, and bytes
  // 2 to 5 must be zero, not whatever the memory held.
  m.SetPosition(6);
  m.WriteBuffer("z", 1);
  ASSERT_EQ(m.Size(), 7);
  // The lengths are given because the text has zeros inside, where a plain C string would end.
  EXPECT_EQ(String(static_cast<char*>(m.Memory()), 7), String("ab\0\0\0\0z", 7));
}

TEST(TMemoryStream, SetSizeZeroesNewBytesAndPullsThePositionBack) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  // The position was 6, beyond the new end, so it comes back to 3.
  m.SetSize(3);
  EXPECT_EQ(m.Position(), 3);
  // Growing again must not bring back the old "de", which may still lie in the buffer.
  m.SetSize(5);
  EXPECT_EQ(String(static_cast<char*>(m.Memory()), 5), String("abc\0\0", 5));
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

TEST(TMemoryStream, CapacityGrowsInSteps) {
  TMemoryStream m;
  m.WriteBuffer("x", 1);
  EXPECT_EQ(m.Capacity(), 8192);
  std::vector<char> block(8192, 'y');
  // 1 + 8192 bytes is one more than the capacity, which takes it to the next multiple of 8192.
  m.WriteBuffer(block.data(), 8192);
  EXPECT_EQ(m.Capacity(), 16384);
  TStepStream s(100);
  s.WriteBuffer("x", 1);
  EXPECT_EQ(s.Capacity(), 100);
  s.WriteBuffer(block.data(), 150);
  EXPECT_EQ(s.Capacity(), 200);
  // The second request is the 151 bytes needed, as half again of the capacity of 100 would be 150,
  // too few. Checked before SetSize below, which asks for memory once more.
  EXPECT_EQ(s.Requests, (std::vector<Int64>{1, 151}));
  s.SetSize(151);
  EXPECT_EQ(s.Capacity(), 151) << "a request equal to the size is taken exactly";
}

// A stream written in small pieces grows by half again at least: a megabyte in 10-byte writes
// asks for new memory a few dozen times, not once per step, and keeps every byte.
TEST(TMemoryStream, ManySmallWritesGrowTheCapacityGeometrically) {
  TStepStream s(100);
  for (int i = 0; i < 100000; ++i) {
    char piece[11];
    // Ten digits and the terminator fill the 11 bytes; the terminator is not written to the
    // stream.
    std::snprintf(piece, sizeof piece, "%010d", i);
    s.WriteBuffer(piece, 10);
  }
  EXPECT_EQ(s.Size(), 1000000);
  // Growth by the step alone would take 10,000 requests for a million bytes; by half again from
  // 100, about 23 are enough.
  EXPECT_LT(s.Requests.size(), 40u);
  // A sample of eleven pieces spread from the first to number 99730, each holding its own number,
  // so a piece lost or shifted shows.
  for (int i = 0; i < 100000; i += 9973) {
    char piece[11];
    std::snprintf(piece, sizeof piece, "%010d", i);
    EXPECT_EQ(String(static_cast<char*>(s.Memory()) + i * 10, 10), String(piece, 10));
  }
}

TEST(TMemoryStream, CopyFromZeroCopiesAllFromTheStart) {
  TStringStream src("0123456789");
  // Away from the start, to show that a count of zero goes back to it; a count above zero, as
  // below, copies from where the source stands.
  src.SetPosition(7);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(&src, 0), 10);
  EXPECT_EQ(String(static_cast<char*>(dst.Memory()), 10), "0123456789");
  src.SetPosition(2);
  TStringStream part;
  EXPECT_EQ(part.CopyFrom(&src, 3), 3);
  EXPECT_EQ(part.DataString(), "234");
  src.SetPosition(8);
  EXPECT_THROW(part.CopyFrom(&src, 5), EReadError);
}

// A copy from a stream in memory, longer than one piece of the copy, from the middle of the
// source; a source too short takes the whole pieces it has and then fails, its position moved
// as far as its reads would have moved it.
TEST(TMemoryStream, CopyFromAStreamInMemoryKeepsPositionsAndErrors) {
  TMemoryStream src;
  String bytes;
  // The pattern repeats every 23 bytes, which does not divide the 61,440 of a piece, so a piece
  // taken from the wrong place in the source would differ.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + i % 23);
  src.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  src.SetPosition(1000);
  TStringStream dst;
  dst.WriteString("head");
  EXPECT_EQ(dst.CopyFrom(&src, 150000), 150000);
  EXPECT_EQ(src.Position(), 151000);
  EXPECT_EQ(dst.Position(), 150004);
  EXPECT_EQ(dst.DataString(), "head" + bytes.substr(1000, 150000));

  // 49,000 bytes left against 61,440 + 38,560 wanted: the first piece already fails.
  TMemoryStream shortDst;
  EXPECT_THROW(shortDst.CopyFrom(&src, 100000), EReadError);
  // The failed read still used up the 49,000 bytes there were, but the incomplete piece is not
  // passed on: the target stays empty.
  EXPECT_EQ(src.Position(), 200000);
  EXPECT_EQ(shortDst.Size(), 0);
  // 70,000 left against 100,000 wanted: one whole piece goes across before the failure.
  src.SetPosition(130000);
  EXPECT_THROW(shortDst.CopyFrom(&src, 100000), EReadError);
  EXPECT_EQ(src.Position(), 200000);
  // After the first piece 8,560 bytes are left against 38,560 wanted, so the second fails. The
  // target was still empty from the failure above, hence exactly one piece.
  EXPECT_EQ(shortDst.Size(), 61440);
  EXPECT_EQ(String(static_cast<char*>(shortDst.Memory()), 61440), bytes.substr(130000, 61440));
  // A stream copied from itself, short of what is wanted, fails the same way.
  TStringStream self("0123456789");
  self.SetPosition(2);
  EXPECT_THROW(self.CopyFrom(&self, 20), EReadError);
}

TEST(TMemoryStream, LoadFromStreamTakesTheWholeSource) {
  TStringStream src("abcdef");
  src.SetPosition(4);
  TMemoryStream m;
  // Loading from the source's own position, 4, would have given two bytes.
  m.LoadFromStream(&src);
  EXPECT_EQ(m.Size(), 6);
  TStringStream out;
  m.SaveToStream(&out);
  EXPECT_EQ(out.DataString(), "abcdef");
}

TEST(TStringStream, DataStringReadStringWriteString) {
  TStringStream s("合同");
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 6);
  // The count is in bytes: each of the two characters takes three in UTF-8.
  EXPECT_EQ(s.ReadString(3), "合");
  // Written at position 3 over the first two of the three bytes of 同, which leaves its last byte,
  // 8C, as the next to be read.
  s.WriteString("!!");
  EXPECT_EQ(s.DataString(), "合!!\x8C") << "writes overwrite in place";
  EXPECT_EQ(s.ReadString(100), "\x8C");
  TBytesStream b(TBytes{1, 2, 3});
  EXPECT_EQ(b.Size(), 3);
  // At the end the write appends and the array grows; elsewhere it would overwrite.
  b.Seek(0, soEnd);
  Byte four = 4;
  b.WriteBuffer(&four, 1);
  EXPECT_EQ(b.Bytes(), (TBytes{1, 2, 3, 4}));
}

// ---------------------------------------------------------------- files

TEST(TFileStream, CreateWriteReopenRead) {
  TempFolder dir;
  {
    TFileStream f(dir / "data.bin", fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
    // The position stood at 10 and follows the end back to 4, as in a memory stream.
    f.SetSize(4);
    EXPECT_EQ(f.Position(), 4);
  }
  TFileStream f(dir / "data.bin", fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(f.Size(), 4);
  char buf[8] = {};
  f.ReadBuffer(buf, 4);
  EXPECT_STREQ(buf, "0123");
  EXPECT_EQ(ErrorOf([&] { f.ReadBuffer(buf, 1); }), "EReadError: 读取流时出错");
  EXPECT_EQ(ErrorOf([&] { f.WriteBuffer("x", 1); }), "EWriteError: 写入流时出错")
      << "a file opened for reading takes no writes";
  {
    TFileStream again(dir / "data.bin", fmCreate);
  }
  EXPECT_EQ(dir.Read("data.bin"), "") << "fmCreate truncates";
}

TEST(TFileStream, ErrorsNameTheFileAndTheReason) {
  TempFolder dir;
  ::mkdir((dir / "folder").c_str(), 0777);
  struct Case {
    String name;
    Word mode;
    String expected;
  } cases[] = {
      {dir / "missing.txt", fmOpenRead, "EFOpenError: 无法打开文件“" + dir / "missing.txt" + "”。文件或文件夹不存在"},
      {dir / "no/such/dir/x.txt", fmCreate,
       "EFCreateError: 无法创建文件“" + dir / "no/such/dir/x.txt" + "”。文件或文件夹不存在"},
      {dir / "folder", fmOpenRead, "EFOpenError: 无法打开文件“" + dir / "folder" + "”。这是一个文件夹"},
      {dir / "folder", fmCreate, "EFCreateError: 无法创建文件“" + dir / "folder" + "”。这是一个文件夹"},
  };
  // The stream is made inside the lambda because it is the constructor that raises. The class of
  // the error follows the mode, the reason follows the path.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { TFileStream f(c.name, c.mode); }), c.expected);
}

TEST(TFileStream, BackslashesAndCaseInsensitiveNames) {
  TempFolder dir;
  dir.Write("DataBase/KELM.MDB", "db");
  // Neither the separators nor the case match the names on disk, yet the existing file is opened.
  TFileStream f(dir.Path() + "database\\kelm.mdb", fmOpenReadWrite);
  char buf[3] = {};
  f.ReadBuffer(buf, 2);
  EXPECT_STREQ(buf, "db");
  EXPECT_EQ(f.FileName(), dir.Path() + "database\\kelm.mdb") << "the name as given";
  {
    // The file does not exist yet, so only the folder part can be matched to a name on disk.
    TFileStream created(dir.Path() + "DATABASE\\new.txt", fmCreate);
    created.WriteBuffer("n", 1);
  }
  EXPECT_EQ(dir.Read("DataBase/new.txt"), "n") << "a new file goes into the folder that exists";
}

TEST(TFileStream, PositionsBeyondFourGigabytes) {
  TempFolder dir;
  // Past what 32 bits hold. The 5 is widened before the shift, which would overflow an int.
  const Int64 far = (Int64(5) << 30) + 3;
  {
    TFileStream f(dir / "sparse.bin", fmCreate);
    // Seeking past the end is allowed; on a file system with holes the five gigabytes before the
    // one byte written take almost no room.
    EXPECT_EQ(f.Seek(far, soBeginning), far);
    f.WriteBuffer("!", 1);
    EXPECT_EQ(f.Size(), far + 1);
    EXPECT_EQ(f.Position(), far + 1);
  }
  TFileStream f(dir / "sparse.bin", fmOpenRead);
  f.Seek(-1, soFromEnd);
  char c = 0;
  f.ReadBuffer(&c, 1);
  EXPECT_EQ(c, '!');
}

TEST(TMemoryStream, SaveToFileAndLoadFromFile) {
  TempFolder dir;
  TStringStream s("payload");
  s.SaveToFile(dir / "p.bin");
  TMemoryStream m;
  m.LoadFromFile(dir.Path() + "P.BIN");
  EXPECT_EQ(String(static_cast<char*>(m.Memory()), static_cast<std::size_t>(m.Size())), "payload");
}

// ---------------------------------------------------------------- TBufferedFileStream

namespace {
// The names in the folder, sorted.
std::vector<String> Entries(const TempFolder& dir) {
  std::vector<String> r;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) r.push_back(e.path().filename().string());
  // The directory iterator gives names in no set order, so they are sorted before being compared.
  std::sort(r.begin(), r.end());
  return r;
}
}  // namespace

TEST(TBufferedFileStream, CommitReplacesTheFileWholeAndKeepsItsPermissions) {
  TempFolder dir;
  dir.Write("list.xls", "old content");
  ::chmod((dir / "list.xls").c_str(), 0640);
  {
    TBufferedFileStream f(dir / "list.xls", 4);  // a tiny buffer: several flushes
    f.WriteBuffer("new ", 4);
    f.WriteBuffer("content!", 8);
    EXPECT_EQ(f.Position(), 12);
    EXPECT_EQ(dir.Read("list.xls"), "old content") << "nothing reaches the file before the commit";
    EXPECT_EQ(Entries(dir).size(), 2u) << "the new content is written beside the file";
    f.Commit();
    EXPECT_TRUE(f.Committed());
    EXPECT_EQ(ErrorOf([&] { f.WriteBuffer("x", 1); }), "EWriteError: 写入流时出错");
  }
  EXPECT_EQ(dir.Read("list.xls"), "new content!");
  EXPECT_EQ(Entries(dir), std::vector<String>{"list.xls"}) << "no temporary file left";
  struct stat st;
  ASSERT_EQ(::stat((dir / "list.xls").c_str(), &st), 0);
  // The mask drops the file type bits. The new content was written to another file, so the mode of
  // 0640 has to be carried over to it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(TBufferedFileStream, WithoutCommitTheOldFileStaysAndTheTemporaryGoes) {
  TempFolder dir;
  dir.Write("list.xls", "old");
  try {
    TBufferedFileStream f(dir / "list.xls", 8);
    f.WriteBuffer(String(100, 'x').data(), 100);  // flushed to the temporary file already
    // Leaving the block by an exception destroys the stream uncommitted, and that is what removes
    // the temporary file.
    throw Exception("a field failed mid-walk");
  } catch (const Exception&) {
  }
  EXPECT_EQ(dir.Read("list.xls"), "old");
  EXPECT_EQ(Entries(dir), std::vector<String>{"list.xls"});
}

TEST(TBufferedFileStream, RefusesBeforeWriting) {
  TempFolder dir;
  ::mkdir((dir / "folder").c_str(), 0777);
  dir.Write("ro.xls", "kept");
  ::chmod((dir / "ro.xls").c_str(), 0444);
  ::mkdir((dir / "locked").c_str(), 0555);
  // The superuser can write into a folder with mode 0555, so the case of the locked folder would
  // not fail for it.
  bool root = ::geteuid() == 0;
  struct Case {
    String name, expected;
  } cases[] = {
      {dir / "folder", "EFCreateError: 无法创建文件“" + dir / "folder" + "”。这是一个文件夹"},
      {dir / "no/such/x.xls", "EFCreateError: 无法创建文件“" + dir / "no/such/x.xls" + "”。文件或文件夹不存在"},
      {dir / "ro.xls", "EFCreateError: 无法创建文件“" + dir / "ro.xls" + "”。没有访问权限"},
      {dir / "locked/x.xls", "EFCreateError: 无法创建文件“" + dir / "locked/x.xls" + "”。没有访问权限"},
  };
  for (const auto& c : cases) {
    // A folder's permissions do not bind the superuser; a read-only file's mark does.
    if (root && c.name.find("locked") != String::npos) continue;
    // No write is made: the constructor itself must refuse. For the read-only file this takes a
    // check of its own, since replacing a file by renaming needs write permission on the folder,
    // not on the file.
    EXPECT_EQ(ErrorOf([&] { TBufferedFileStream f(c.name); }), c.expected);
  }
  EXPECT_EQ(dir.Read("ro.xls"), "kept");
  EXPECT_EQ(Entries(dir), (std::vector<String>{"folder", "locked", "ro.xls"}));
}

TEST(TBufferedFileStream, FollowsASymbolicLinkAndOnlyTellsItsPosition) {
  TempFolder dir;
  dir.Write("real.txt", "old");
  ::symlink((dir / "real.txt").c_str(), (dir / "link.txt").c_str());
  TBufferedFileStream f(dir / "link.txt");
  f.WriteBuffer("abc", 3);
  EXPECT_EQ(f.Seek(0, soCurrent), 3);
  EXPECT_EQ(f.Seek(0, soEnd), 3);
  // The two seeks above ask for the place where the stream already stands, 3; this one would move
  // it back over written bytes and is refused.
  EXPECT_EQ(ErrorOf([&] { f.Seek(0, soBeginning); }), "EStreamError: 流定位出错");
  // The commit has to replace the file the link points to; a rename onto the link's own name would
  // leave a plain file there.
  f.Commit();
  EXPECT_EQ(dir.Read("real.txt"), "abc");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt")) << "the link itself stays";
}

// A text read and written by characters: pieces of any count read a stream's characters (the
// position left after the last character taken, whatever was looked at to end it), and the
// pieces written back give its bytes again. The bytes are worked out by hand: 中 E4 B8 AD, é C3
// A9, a stray byte the byte it is.
TEST(TStreamChars, PiecesOfAnyCountReadWholeCharactersAndWriteTheBytesBack) {
  // The literal is split before the b because a hex escape takes in every hex digit that follows,
  // and b is one.
  const String bytes = "a\xE4\xB8\xAD\xE4\xB8" "b\xC3\xA9\xED\xB3\xA9\xF0\x9F\x98\x80\xFF";
  // a 中 E4 B8 b é ED B3 A9 😀 FF: eleven characters
  const int total = 11;
  for (int count : {1, 2, 3, 5, 100}) {
    SCOPED_TRACE(count);
    TStringStream in(bytes);
    TMemoryStream out;
    String text;
    int chars = 0;
    for (;;) {
      // Goes in as the count wanted and comes back as the count taken; zero means the end of the
      // stream.
      int n = count;
      const Int64 before = in.Position();
      String piece = in.ReadChars(n);
      if (n == 0) break;
      EXPECT_LE(n, count);
      EXPECT_EQ(Length(piece), n);
      // Finding that a character is incomplete means looking at bytes after it; these must be left
      // for the next piece, whatever the count.
      EXPECT_EQ(in.Position() - before, static_cast<Int64>(BytesFromText(piece).size())) << "no byte of the next";
      EXPECT_EQ(out.WriteChars(piece, Length(piece)), n);
      text += piece;
      chars += n;
    }
    EXPECT_EQ(chars, total);
    EXPECT_EQ(Copy(text, 2, 1), "中");
    // A byte that is part of no character is held as DC00 plus its value, so E4 becomes DCE4 and
    // can be written back as the same byte.
    EXPECT_EQ(Ord(Copy(text, 3, 1)), 0xDCE4);
    EXPECT_EQ(Ord(Copy(text, 7, 1)), 0xDCED) << "ED B3 A9 from outside is three stray bytes";
    EXPECT_EQ(Copy(text, 10, 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(String(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())), bytes);
  }
  // Writing counts characters: a count past the text writes the text, none writes nothing.
  TMemoryStream out;
  const String text = "中文" + Chr(0xDCE9) + "abc";
  // The first four characters are 中, 文, the stray byte and a, which make 3 + 3 + 1 + 1 = 8 bytes.
  EXPECT_EQ(out.WriteChars(text, 4), 4);
  EXPECT_EQ(out.WriteChars(text, 99), 6);
  EXPECT_EQ(out.WriteChars(text, 0), 0);
  EXPECT_EQ(out.WriteChars(text, -1), 0);
  EXPECT_EQ(String(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())),
            "中文\xE9" "a中文\xE9" "abc");
}
