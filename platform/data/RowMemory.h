#pragma once
// The memory a dataset's rows are carved from, kept between results.
//
// A result's rows lie in a few large pieces (see TDataSet). When its rows go (closed, cleared,
// fetched again) the pieces are kept, up to 64 MiB for the whole process, and the next result
// asking for pieces of the same sizes takes them again: its rows are written into memory the
// process already has, not into fresh pages the system must fault in and zero one by one,
// however the allocator would have handed freed memory back. SpareRowMemory is what is kept
// now; FreeSpareRowMemory gives it back.
#include <cstddef>

std::size_t SpareRowMemory();
void FreeSpareRowMemory();
