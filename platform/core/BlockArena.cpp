#include "core/BlockArena.h"

#include "core/BlockPool.h"
#include "core/Sanitizer.h"

#include <cassert>
#include <new>

namespace {

// Each chunk starts with its head, one cache line long so that the blocks after it start on a
// line of their own.
struct TChunkHead {
  TChunkHead* Next;   // the chunk taken before
  TChunkHead* Newer;  // the chunk taken after; nullptr for the newest
  std::size_t Bytes;
  // Read in the newest chunk only: the oldest one held, and the chunks made since the last
  // Release (the next one's size).
  TChunkHead* Oldest;
  std::size_t Made;
};
constexpr std::size_t kHead = blockpool::kChunkAlignment;
static_assert(sizeof(TChunkHead) <= kHead && kHead % TBlockArena::kGrain == 0);

#ifdef KELM_ADDRESS_SANITIZER
constexpr bool kChunked = false;
#else
constexpr bool kChunked = true;
#endif

}  // namespace

void* TBlockArena::TakeInNewChunk(std::size_t Bytes) {
  assert(Bytes % kGrain == 0);
  if (!kChunked) {
    // A block of its own behind a head, linked as a chunk is: the sanitizer sees each.
    auto* head = static_cast<TChunkHead*>(::operator new(kHead + Bytes));
    Link(head, kHead + Bytes);
    return reinterpret_cast<char*>(head) + kHead;
  }
  const std::size_t made = FChunks ? static_cast<TChunkHead*>(FChunks)->Made : 0;
  const std::size_t shift = made < 30 ? made : 30;
  std::size_t bytes = FFirstChunk << shift;
  if (bytes > FLastChunk || bytes < FFirstChunk) bytes = FLastChunk;
  assert(kHead + Bytes <= bytes);
  auto* head = static_cast<TChunkHead*>(blockpool::TakeChunk(bytes));
  Link(head, bytes);
  FNext = reinterpret_cast<char*>(head) + kHead;
  FEnd = reinterpret_cast<char*>(head) + bytes;
  void* block = FNext;
  FNext += Bytes;
  return block;
}

void TBlockArena::Link(void* Head, std::size_t Bytes) noexcept {
  auto* head = static_cast<TChunkHead*>(Head);
  auto* newest = static_cast<TChunkHead*>(FChunks);
  *head = {newest, nullptr, Bytes, newest ? newest->Oldest : head, newest ? newest->Made + 1 : 1};
  if (newest) newest->Newer = head;
  FChunks = head;
  ++FChunkCount;
}

namespace {

void GiveBack(TChunkHead* Chunk) noexcept {
  if (kChunked) blockpool::GiveChunk(Chunk, Chunk->Bytes);
  else ::operator delete(Chunk);
}

}  // namespace

void TBlockArena::Release() noexcept {
  auto* chunk = static_cast<TChunkHead*>(FChunks);
  FChunks = nullptr;
  FChunkCount = 0;
  FNext = FEnd = nullptr;
  while (chunk) {
    TChunkHead* next = chunk->Next;
    GiveBack(chunk);
    chunk = next;
  }
}

void TBlockArena::ReleaseBefore(const void* Block) noexcept {
  const char* block = static_cast<const char*>(Block);
  // Looked for from the oldest: a caller done with its objects in turn finds it there or
  // one chunk on.
  auto* newest = static_cast<TChunkHead*>(FChunks);
  if (!newest) return;
  TChunkHead* holder = newest->Oldest;
  std::size_t older = 0;
  for (; holder; holder = holder->Newer, ++older) {
    const char* from = reinterpret_cast<const char*>(holder) + kHead;
    if (block >= from && block < reinterpret_cast<const char*>(holder) + holder->Bytes) break;
  }
  if (!holder || older == 0) return;
  TChunkHead* chunk = holder->Next;
  holder->Next = nullptr;
  newest->Oldest = holder;
  FChunkCount -= older;
  while (chunk) {
    TChunkHead* next = chunk->Next;
    GiveBack(chunk);
    chunk = next;
  }
}
