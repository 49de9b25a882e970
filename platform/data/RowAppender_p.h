#pragma once
// Private to platform/data: rows of a fetch written a value at a time straight into their
// dataset's row memory, in the block layout of RowLayout_p.h. Each value is copied once, from
// the store's buffer to its place in the row; no row is assembled elsewhere first.
#include "data/DB.h"

#include <cassert>
#include <cstdint>
#include <cstring>

class TRowAppender {
public:
  // For a dataset whose rows have Columns values each (the first rows fix the count).
  TRowAppender(TDataSet& Data, int Columns);
  // Gives the rows added their flags and places in the dataset (see AddFetchedRow).
  ~TRowAppender();
  TRowAppender(const TRowAppender&) = delete;
  TRowAppender& operator=(const TRowAppender&) = delete;

  // A new row, every value Null until set; each column is set at most once per row.
  void BeginRow();
  void SetNull(int Col) { SetFixed(Col, TCellKind::Null, 0); }
  void SetInteger(int Col, Int64 Value) { SetFixed(Col, TCellKind::Integer, Value); }
  void SetFloat(int Col, double Value) {
    Int64 bits;
    std::memcpy(&bits, &Value, sizeof bits);
    SetFixed(Col, TCellKind::Float, bits);
  }
  void SetCurrency(int Col, Int64 TenThousandths) { SetFixed(Col, TCellKind::Currency, TenThousandths); }
  void SetText(int Col, const char* Data, std::size_t Size) { SetBytes(Col, TCellKind::Text, Data, Size); }
  void SetBlob(int Col, const void* Data, std::size_t Size) {
    SetBytes(Col, TCellKind::Blob, static_cast<const char*>(Data), Size);
  }
  // Adds the row to the dataset; answers its id. The rows added become the dataset's rows in
  // full (flags, natural order) when the appender goes.
  int EndRow();

private:
  // The setters are inline: a fetch calls them for every value it reads.
  void SetFixed(int Col, TCellKind Kind, Int64 Payload) {
    assert(FRow && Col >= 0 && Col < FColumns);
    FRow[Col] = static_cast<Byte>(Kind);
    std::memcpy(FRow + FPayloadOffset + 8 * static_cast<std::size_t>(Col), &Payload, sizeof Payload);
  }
  void SetBytes(int Col, TCellKind Kind, const char* Data, std::size_t Size) {
    // Offsets and lengths take 32 bits each in the payload (RowLayout_p.h).
    if (FEnd + Size > FRoom) Grow(Size);
    Byte* to = FRow + FEnd;
    // Most values are short: copied without a call, as pieces that may overlap.
    if (Size <= 16) {
      if (Size >= 8) CopyEnds<std::uint64_t>(to, Data, Size);
      else if (Size >= 4) CopyEnds<std::uint32_t>(to, Data, Size);
      else if (Size) {
        to[0] = static_cast<Byte>(Data[0]);
        to[Size / 2] = static_cast<Byte>(Data[Size / 2]);
        to[Size - 1] = static_cast<Byte>(Data[Size - 1]);
      }
    } else if (Size <= 64) {
      for (std::size_t at = 0; at + 16 < Size; at += 16) std::memcpy(to + at, Data + at, 16);
      std::memcpy(to + Size - 16, Data + Size - 16, 16);
    } else {
      std::memcpy(to, Data, Size);
    }
    SetFixed(Col, Kind, static_cast<Int64>((static_cast<std::uint64_t>(FEnd) << 32) | Size));
    FEnd += Size;
  }
  // Copies Size bytes (from sizeof(T) to twice that) as the first and the last T of them.
  template <class T>
  static void CopyEnds(Byte* To, const char* From, std::size_t Size) {
    T head, tail;
    std::memcpy(&head, From, sizeof(T));
    std::memcpy(&tail, From + Size - sizeof(T), sizeof(T));
    std::memcpy(To, &head, sizeof(T));
    std::memcpy(To + Size - sizeof(T), &tail, sizeof(T));
  }
  // Moves the row begun to room for Size more bytes (checking the row stays within what its
  // payloads can address).
  void Grow(std::size_t Size);

  TDataSet& FData;
  int FColumns;
  std::size_t FPayloadOffset, FHeader;
  Byte* FRow = nullptr;       // the row being written, in the dataset's last row piece
  std::size_t FEnd = 0;       // bytes of it written: the header and the texts so far
  std::size_t FRoom = 0;      // bytes the piece has from FRow on
};
