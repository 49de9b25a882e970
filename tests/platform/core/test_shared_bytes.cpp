// Bytes kept once and shared: a stream of pieces keeps a shared block written into it by
// reference and hands it back out the same, while reading, seeking and writing as a stream in
// memory does; a binary property written and read through such streams keeps its block.
#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/PiecesStream.h"
#include "core/Streams.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// A block of Count bytes that are not all alike.
TSharedBytes Block(std::size_t Count, unsigned Seed) {
  auto b = std::make_shared<TBytes>(Count);
  for (std::size_t i = 0; i < Count; ++i) (*b)[i] = static_cast<Byte>((i * 131 + Seed) >> 3);
  return b;
}

TBytes AllOf(TStream& S) {
  TBytes out(static_cast<std::size_t>(S.Size()));
  S.SetPosition(0);
  // In uneven steps, so that reads cross the pieces' edges.
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t n = std::min<std::size_t>(7777, out.size() - at);
    EXPECT_EQ(S.Read(out.data() + at, static_cast<Int64>(n)), static_cast<Int64>(n));
    at += n;
  }
  return out;
}

// Runs of pieces are equal when their bytes are, however blocks and pieces hold them: the same
// stretch of one block, the same bytes in another block, split at other places.
TEST(SharedBytes, RunsOfPiecesAreEqualByTheirBytes) {
  const TSharedBytes block = Block(1000, 3);
  auto copy = std::make_shared<TBytes>(*block);
  auto changed = std::make_shared<TBytes>(*block);
  (*changed)[999] ^= 1;
  auto run = [](std::initializer_list<std::tuple<TSharedBytes, std::size_t, std::size_t>> Pieces) {
    TBytePieces r;
    for (const auto& [b, at, n] : Pieces) r.Append(b, at, n);
    return r;
  };
  const TBytePieces whole = run({{block, 0, 1000}});
  struct Case {
    const char* what;
    TBytePieces other;
    bool equal;
  };
  const Case cases[] = {
      {"the same block", run({{block, 0, 1000}}), true},
      {"the same block in two pieces", run({{block, 0, 300}, {block, 300, 700}}), true},
      {"a copy of its bytes", run({{copy, 0, 1000}}), true},
      {"the block, then the copy", run({{block, 0, 500}, {copy, 500, 500}}), true},
      {"its last byte changed", run({{block, 0, 500}, {changed, 500, 500}}), false},
      {"the same block one byte on", run({{block, 1, 999}, {block, 0, 1}}), false},
      {"one byte short", run({{block, 0, 999}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(whole == c.other, c.equal);
    EXPECT_EQ(c.other == whole, c.equal);
  }
}

TEST(SharedBytes, AStreamOfPiecesKeepsSharedBlocksAndReadsAsAMemoryStreamReads) {
  const TSharedBytes big = Block(100000, 1), small = Block(100, 2);
  TPiecesStream pieces;
  TMemoryStream memory;
  for (TStream* s : {static_cast<TStream*>(&pieces), static_cast<TStream*>(&memory)}) {
    s->WriteBuffer("head", 4);
    WriteSharedBytes(s, big);
    WriteSharedBytes(s, small);
    s->WriteBuffer("tail", 4);
  }
  EXPECT_EQ(AllOf(pieces), AllOf(memory));
  // The large block is held as it is; the small one was copied in with the bytes around it.
  const TBytePieces& held = pieces.Pieces();
  ASSERT_EQ(held.Pieces().size(), 3u);
  EXPECT_EQ(held.Pieces()[1].Block, big);
  EXPECT_EQ(held.Size(), 4 + big->size() + small->size() + 4);

  // Read back out: the large block whole is the same block; any other run is a copy of its bytes.
  pieces.SetPosition(4);
  EXPECT_EQ(ReadSharedBytes(&pieces, Int64(big->size())), big);
  EXPECT_EQ(pieces.Position(), Int64(4 + big->size()));
  pieces.SetPosition(2);
  const TSharedBytes part = ReadSharedBytes(&pieces, 10);
  EXPECT_EQ(*part, TBytes({'a', 'd', (*big)[0], (*big)[1], (*big)[2], (*big)[3], (*big)[4], (*big)[5], (*big)[6], (*big)[7]}));
  TBytePieces slice;
  pieces.SetPosition(0);
  EXPECT_FALSE(pieces.ReadPieces(pieces.Size() + 1, slice));  // more than there is: nothing read
  EXPECT_EQ(pieces.Position(), 0);

  // A write before the end changes the bytes as in memory, and never the shared block.
  const TBytes before = *big;
  for (TStream* s : {static_cast<TStream*>(&pieces), static_cast<TStream*>(&memory)}) {
    s->SetPosition(10);
    s->WriteBuffer("XYZ", 3);
    s->Seek(-2, soEnd);
    s->WriteBuffer("longer", 6);
  }
  EXPECT_EQ(AllOf(pieces), AllOf(memory));
  EXPECT_EQ(*big, before);
}

// A value with a binary property: its bytes are a shared block, as a picture keeps its data.
class TSharedValue : public TPersistent {
  KELM_CLASS(TSharedValue, TPersistent)
public:
  TSharedBytes Data;
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream* s) { Data = ReadSharedBytes(s); }, [this](TStream* s) { WriteSharedBytes(s, Data); },
        Data != nullptr);
  }
};

KELM_PUBLISH(TSharedValue) {}

TEST(SharedBytes, ABinaryPropertyThroughStreamsOfPiecesKeepsItsBlock) {
  TSharedValue written;
  written.Data = Block(50000, 3);
  auto write = [&](TStream& S) {
    TWriter w(&S);
    written.DefineProperties(&w);
  };
  auto read = [](TStream& S) {
    TSharedValue v;
    S.SetPosition(0);
    TReader r(&S);
    r.ReadProperty(&v);
    return v.Data;
  };
  TPiecesStream pieces;
  write(pieces);
  TMemoryStream memory;
  write(memory);
  // The record as the binary stream format has it: the name, 0x0A, the length in four bytes.
  const TBytes bytes = AllOf(pieces);
  EXPECT_EQ(bytes, AllOf(memory));
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 10), TBytes({4, 'D', 'a', 't', 'a', 0x0A, 0x50, 0xC3, 0x00, 0x00}));
  EXPECT_EQ(bytes.size(), 10 + written.Data->size());
  // Read back from pieces, the value is the very block written; from memory, equal bytes.
  EXPECT_EQ(read(pieces), written.Data);
  const TSharedBytes copied = read(memory);
  EXPECT_NE(copied, written.Data);
  EXPECT_EQ(*copied, *written.Data);
}

// A value longer than its four-byte length can say could never be read back: the writer refuses
// it with the reason before any of its bytes reach the stream. The value is one block of a
// mebibyte written 4,097 times over (the pieces share it), so the test needs no 4 GiB.
TEST(SharedBytes, ABinaryValueTooLongForItsLengthIsRefusedBeforeItIsWritten) {
  const TSharedBytes block = std::make_shared<const TBytes>(1 << 20, Byte(7));
  for (const std::size_t count : {4095u, 4097u}) {
    SCOPED_TRACE(count);
    TPiecesStream out;
    String message;
    try {
      TWriter w(&out);
      w.DefineBinaryProperty(
          "Data", [](TStream*) {},
          [&](TStream* S) {
            TBytePieces pieces;
            for (std::size_t i = 0; i < count; ++i) pieces.Append(block, 0, block->size());
            S->WritePieces(pieces);
          },
          true);
    } catch (const Exception& e) {
      message = e.Message();
    }
    if (count == 4095u) {
      // The name, its type and length, then the blocks themselves, shared.
      EXPECT_EQ(message, "");
      EXPECT_EQ(out.Size(), Int64(10) + Int64(count << 20));
      continue;
    }
    EXPECT_EQ(message, "二进制数据过大（4296015872 字节），超过了可保存的上限 4294967295 字节");
    EXPECT_LT(out.Size(), 16);
  }
}

}  // namespace
