#pragma once
// Cold runs of the benchmarks that paint the same texts again and again. The layer keeps what
// drawing and measuring a text cost (its width, its shaped line, a picture of its glyphs), so
// every iteration after the first is served from what the first kept, while a peer drawing
// with bare QPainter shapes and draws anew each time. A cold run forgets all of it before each
// iteration, outside the timing, and is printed as a second ratio beside the warm one.
#include <benchmark/benchmark.h>

#include "gui/KeptText.h"

namespace bench {

inline void ForgetKeptTextIf(bool Cold, benchmark::State& State) {
  if (!Cold) return;
  State.PauseTiming();
  ForgetKeptText();
  State.ResumeTiming();
}

}  // namespace bench
