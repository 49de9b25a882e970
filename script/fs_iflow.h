#pragma once
// The run flags of a script as bits: break, continue and exit in one word, which a block tests
// with one read right after a statement set one of them (a flag written as a byte would hold
// that read up until the byte had gone through); the stop request in a word of its own
// (TfsScript::StopWord), which another thread may write.
// Declares TfsFlowBit.
#include <cstdint>

enum TfsFlowBit : std::uint32_t { fbBreak = 1, fbContinue = 2, fbExit = 4, fbStop = 8 };
