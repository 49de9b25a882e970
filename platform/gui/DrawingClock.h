#pragma once
// The processor time a drawing spends.
//
// The painter hands the rows of a large fill that is not one plain colour (a hatch, a pattern,
// a gradient, a bitmap blended), and the rows of a large bitmap scaled or converted, to helper
// threads of the toolkit's own and waits for them. The drawing thread's own clock then misses
// most of such a drawing's work: a bound read on it let a picture of large hatched fills draw
// on for as long as it liked. DrawingCpuNs is the calling thread's processor time plus all the
// helpers have spent since the program started, whoever they worked for: a bound read on it
// holds for the work done on the drawing's behalf, and takes another thread's share with it,
// which only errs towards stopping sooner.
//
// The helpers are kept to one thread, which stays: a drawing costs the same processor time on
// a busy machine as on an idle one (on every core the painter's threads woke for each fill and
// spent several times the work between them), one drawing never takes every core from the
// user's other work, and the clock knows its helper from the first reading.

// At most this many threads spend a drawing's processor time at once (its own, and the
// helper): the clock read advances at most this many times as fast as the wall clock.
constexpr double kDrawingThreads = 2;

// Nanoseconds. Sets the helpers up when first called.
double DrawingCpuNs();

// Keeps the toolkit's helpers to one thread that stays, and the allocator's memory for large
// blocks as it settles (below). Once for the process (the program's start calls it, before
// anything is drawn; the clock calls it too).
void SetUpDrawingHelpers();

// A drawing's large blocks (a bitmap made from a record and its copy of 32 bits, a band of a
// fill) come from memory the allocator keeps, not from pages the kernel hands out anew: by
// default the allocator moves its thresholds as blocks come and go, so the same drawing either
// reused the pages of the one before or had each of its pages faulted in and cleared again (a
// bitmap of 3 million pixels shrunk to one: 3 ms one way, 20-50 ms the other, by what the
// device had freed before). The thresholds are fixed where the allocator would move them to at
// the most: blocks up to 32 MB from its heap, up to 64 MB of free memory kept at the heap's top
// (what is freed beyond that goes back to the system; a block larger than 32 MB is always
// fresh pages, and is charged so). Part of SetUpDrawingHelpers.
constexpr double kKeptBlockBytes = 32 << 20;
void SetUpDrawingMemory();
