#pragma once
// TfsXMLArena and TfsXMLPackedCopy, apart from the element tree so that a class can hold one by
// value without the tree's header. Their functions are defined with the tree (fs_xml.cpp).
#include "core/BlockArena.h"

#include <utility>

class TfsXMLItem;
class TXmlItem;

// Memory for elements that go together: the front end makes the hundreds of thousands of
// elements of a long intermediate program one after another and frees them all with its
// parser. Elements made here lie side by side in the order they were made, and none is given
// back to the heap on its own; elements freed lately (the thread's blocks, core/BlockPool.h,
// still in the cache) are used first, so a short program's elements come from there as
// before. An element from the arena is destroyed like any other (delete, Clear, its parent's
// end), or, owning nothing else, left to the arena by ClearFromEnd; its memory stays with the
// arena until the arena ends, so the arena must outlive every element made in it. Its chunks are a TBlockArena's (core/BlockArena.h), kept by the thread
// for the next.
class TfsXMLArena {
public:
  TfsXMLArena() = default;
  ~TfsXMLArena();
  TfsXMLArena(const TfsXMLArena&) = delete;
  TfsXMLArena& operator=(const TfsXMLArena&) = delete;

  // A new element without name, attributes or children.
  TfsXMLItem* NewItem();
  // Room for N (at most MaxChildSlots) child pointers, kept until the arena ends
  // (TfsXMLItem::ReserveItems).
  static constexpr int MaxChildSlots = 256;
  TXmlItem** NewChildSlots(int N) {
    const std::size_t bytes = sizeof(TXmlItem*) * static_cast<std::size_t>(N);
    return static_cast<TXmlItem**>(FBlocks.Take((bytes + TBlockArena::kGrain - 1) & ~(TBlockArena::kGrain - 1)));
  }
  // Elements made so far.
  int ItemCount() const { return FCount; }
  // The arena's memory made before Item's chunk goes back to the thread: every element and
  // child list made there must be done with (destroyed, or left to the arena by ClearFromEnd,
  // and out of every list). Nothing goes for an element the arena did not cut.
  void ReleaseBefore(const TfsXMLItem* Item);

private:
  // The first chunk holds a short program's elements, later ones grow to 4096 elements: the
  // size of the compile arena's chunks too (fs_iblocks.cpp), so that the chunks a long
  // program's builder is done with (ReleaseBefore) serve the objects it builds.
  TBlockArena FBlocks{8 * 1024, 512 * 1024};
  int FCount = 0;
};

// A deep copy of an element, as CopyFrom makes it, kept for long and only read: its elements
// and their child lists lie in one block of the heap, taken and given back once, where a copy
// made by CopyFrom takes a block or two for each element. A designator whose shape is known
// only at run time keeps the elements it was written as in one, made while its program builds.
class TfsXMLPackedCopy {
public:
  TfsXMLPackedCopy() = default;
  explicit TfsXMLPackedCopy(const TfsXMLItem* Item);
  ~TfsXMLPackedCopy() { Free(); }
  TfsXMLPackedCopy(TfsXMLPackedCopy&& Other) noexcept : FRoot(std::exchange(Other.FRoot, nullptr)) {}
  TfsXMLPackedCopy& operator=(TfsXMLPackedCopy&& Other) noexcept {
    if (this != &Other) {
      Free();
      FRoot = std::exchange(Other.FRoot, nullptr);
    }
    return *this;
  }

  // The copy's root; nullptr for none.
  const TfsXMLItem* Root() const { return FRoot; }
  explicit operator bool() const { return FRoot != nullptr; }

private:
  void Free() noexcept;
  TfsXMLItem* FRoot = nullptr;  // at the start of the block
};
