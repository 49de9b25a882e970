#pragma once
// What every fuzz target shares: the process is set up once as the program would be, but
// headless and quiet (the offscreen platform, a settings folder of its own, no printers but
// the PDF one, every message box and dialog answered with its cancel button), and the input
// bytes become a stream, a file or a text.
#include "core/System.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TCanvas;
class TBitmap;
class TMemoryStream;

namespace fuzz {

// The function that takes one input.
using TTarget = int (*)(const std::uint8_t* Data, std::size_t Size);

// Once per process, from LLVMFuzzerInitialize; the target, when given, takes an empty input
// once, so that what the libraries set up for the whole process exists before the first one.
void Init(int* argc, char*** argv, TTarget Target = nullptr);

// Message boxes shown (and answered) so far.
int BoxesShown();

std::unique_ptr<TMemoryStream> StreamOf(const std::uint8_t* Data, std::size_t Size);
String TextOf(const std::uint8_t* Data, std::size_t Size);
// The bytes as a file of the process's own folder, with that extension; the same path each
// time (one input at a time).
String FileOf(const std::uint8_t* Data, std::size_t Size, const char* Extension);

// A white bitmap as a preview page would be drawn on.
std::unique_ptr<TBitmap> PageBitmap(int Width, int Height);

}  // namespace fuzz

// Each target defines its inputs' handling; the initialisation is the same for all.
#define KELM_FUZZ_TARGET(...)                                                            \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);      \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                          \
    fuzz::Init(argc, argv, LLVMFuzzerTestOneInput);                                       \
    return 0;                                                                             \
  }                                                                                       \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) __VA_ARGS__
