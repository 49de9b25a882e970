#pragma once
// The run flags of a script (TfsScript::FlowWord) as bits of one word: a block tests all four
// with one read right after a statement set one of them, where a flag written as a byte would
// hold that read up until the byte had gone through.
// Declares TfsFlowBit.
#include <cstdint>

enum TfsFlowBit : std::uint32_t { fbBreak = 1, fbContinue = 2, fbExit = 4, fbStop = 8 };
