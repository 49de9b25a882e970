// Fetched rows written in place: the header is laid out where the row will stay and each text
// is copied straight behind it; a row that outgrows the space left in its piece moves once to
// a fresh piece with what it has so far.
#include "data/RowAppender_p.h"

#include "data/RowLayout_p.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cstring>

namespace {
// Room asked for a row beyond its header before it begins: most rows fit, so few move.
constexpr std::size_t kRowSlack = 256;
// A row's room never counts beyond what its payloads can address, so the setters' one test of
// the room also keeps every row within it (see Grow).
constexpr std::size_t kMaxRow = 0xFFFFFFF0u;
}  // namespace

TRowAppender::TRowAppender(TDataSet& data, int columns)
    : FData(data), FColumns(columns), FPayloadOffset(rowlayout::PayloadOffset(columns)),
      FHeader(rowlayout::HeaderSize(columns)) {
  if (FData.FColumnCount == 0) FData.FColumnCount = columns;
  else if (columns != FData.FColumnCount)
    DatabaseErrorFmt(SRowColumnCount, {columns, FData.FColumnCount}, &FData);
}

void TRowAppender::BeginRow() {
  FRow = FData.RowSpace(FHeader + kRowSlack, FRoom);
  FRoom = std::min(FRoom, kMaxRow);
  std::memset(FRow, static_cast<int>(TCellKind::Null), FPayloadOffset);
  FEnd = FHeader;
}

void TRowAppender::Grow(std::size_t size) {
  if (size > kMaxRow || FEnd + size > kMaxRow) throw EDatabaseError(SValueTooLarge);
  if (FEnd + size <= FRoom) return;
  // The row's offsets count from its own start, so its bytes move as they are.
  std::size_t room = 0;
  Byte* to = FData.RowSpace(FEnd + size + kRowSlack, room);
  std::memcpy(to, FRow, FEnd);
  FRow = to;
  FRoom = std::min(room, kMaxRow);
}

int TRowAppender::EndRow() {
  assert(FRow);
  FData.TakeRowSpace(FEnd);
  Byte* row = FRow;
  FRow = nullptr;
  return FData.AddFetchedRow(row);
}

TRowAppender::~TRowAppender() {
  try {
    FData.FinishFetchedRows();
  } catch (...) {
    // Without room for their flags the rows added go again: every row keeps its flags.
    FData.FRows.resize(FData.FStatus.size());
  }
}
