#pragma once
// TfsXMLArena, apart from the element tree so that a class can hold one by value without the
// tree's header. Its functions are defined with the tree (fs_xml.cpp).
#include <cstddef>
#include <vector>

class TfsXMLItem;

// Memory for elements that go together: the front end makes the hundreds of thousands of
// elements of a long intermediate program one after another and frees them all with its
// parser. Elements made here lie side by side in the order they were made, and none is given
// back to the heap on its own; elements freed lately (the thread's free list, still in the
// cache) are used first, so a short program's elements come from there as before. An element
// from the arena is destroyed like any other (delete, Clear, its parent's end); its memory
// stays with the arena until the arena ends, so the arena must outlive every element made in
// it. An ended arena's chunks are kept, per thread and up to a bound, for the next one.
class TfsXMLArena {
public:
  TfsXMLArena() = default;
  ~TfsXMLArena();
  TfsXMLArena(const TfsXMLArena&) = delete;
  TfsXMLArena& operator=(const TfsXMLArena&) = delete;

  // A new element without name, attributes or children.
  TfsXMLItem* NewItem();
  // Elements made so far.
  int ItemCount() const { return FCount; }
  // Places for elements in the chunks this thread keeps from arenas that have ended.
  static std::size_t KeptItems();

private:
  void Grow();

  std::vector<void*> FChunks;
  std::vector<std::size_t> FChunkItems;  // elements each chunk holds
  char* FNext = nullptr;
  char* FEnd = nullptr;
  int FCount = 0;
};
