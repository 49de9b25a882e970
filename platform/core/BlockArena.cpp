#include "core/BlockArena.h"

#include "core/BlockPool.h"
#include "core/Sanitizer.h"

#include <cassert>
#include <new>

namespace {

// Each chunk starts with its head, one cache line long so that the blocks after it start on a
// line of their own.
struct TChunkHead {
  TChunkHead* Next;
  std::size_t Bytes;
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
    *head = {static_cast<TChunkHead*>(FChunks), kHead + Bytes};
    FChunks = head;
    ++FChunkCount;
    return reinterpret_cast<char*>(head) + kHead;
  }
  const std::size_t shift = FChunkCount < 30 ? FChunkCount : 30;
  std::size_t bytes = FFirstChunk << shift;
  if (bytes > FLastChunk || bytes < FFirstChunk) bytes = FLastChunk;
  assert(kHead + Bytes <= bytes);
  auto* head = static_cast<TChunkHead*>(blockpool::TakeChunk(bytes));
  *head = {static_cast<TChunkHead*>(FChunks), bytes};
  FChunks = head;
  ++FChunkCount;
  FNext = reinterpret_cast<char*>(head) + kHead;
  FEnd = reinterpret_cast<char*>(head) + bytes;
  void* block = FNext;
  FNext += Bytes;
  return block;
}

void TBlockArena::Release() noexcept {
  auto* chunk = static_cast<TChunkHead*>(FChunks);
  FChunks = nullptr;
  FChunkCount = 0;
  FNext = FEnd = nullptr;
  while (chunk) {
    TChunkHead* next = chunk->Next;
    if (kChunked) blockpool::GiveChunk(chunk, chunk->Bytes);
    else ::operator delete(chunk);
    chunk = next;
  }
}
