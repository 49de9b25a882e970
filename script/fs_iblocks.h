#pragma once
// Memory for the objects a compile makes by the hundred and a discarded program frees again:
// statements, variables, expression nodes, designators and their items. Freed blocks are kept
// per thread, by size, and handed out to the next object of that size, instead of going
// through the heap each time: the heap keeps only a few freed blocks of each size close at
// hand, and a compile frees far more. A bound keeps an idle thread from holding much; the
// blocks are freed when the thread ends. Under the address sanitizer every block goes to the
// heap and back, so that a use after free is still caught.
// Declares fsTakeBlock and fsGiveBlock.
#include <cstddef>

// A block of at least Size bytes, aligned as operator new aligns.
void* fsTakeBlock(std::size_t Size);
// Gives back a block from fsTakeBlock of the same Size.
void fsGiveBlock(void* Block, std::size_t Size) noexcept;
// Blocks this thread keeps for reuse.
std::size_t fsKeptBlocks();
