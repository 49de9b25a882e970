#pragma once
// The memory a dataset's rows are carved from, kept between results.
//
// A result's rows lie in a few large pieces (see TDataSet). When its rows go (closed, cleared,
// fetched again) the pieces are kept, up to 64 MiB for the whole process, and the next result
// asking for pieces of the same sizes takes them again: its rows are written into memory the
// process already has, not into fresh pages the system must fault in and zero one by one,
// however the allocator would have handed freed memory back. SpareRowMemory is what is kept
// now; FreeSpareRowMemory gives it back.
//
// The large pieces are mapped from the system rather than taken from the allocator (see
// RowMemory.cpp): MappedRowMemory is what they take, in use or spare, which the allocator's own
// figures leave out.
#include "core/System.h"

#include <cstddef>

std::size_t SpareRowMemory();
void FreeSpareRowMemory();
std::size_t MappedRowMemory();
// A piece of Size bytes for a result's rows: a spare one of that size, or a new one.
Byte* TakeRowPiece(std::size_t Size);
// A piece whose rows went: kept while the spare pieces stay within their bound, else deleted.
void GiveRowPiece(Byte* Piece, std::size_t Size);
