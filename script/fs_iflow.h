#pragma once
// The run flags of a script as bits: break, continue, exit and a raised error in one word,
// which a block tests with one read right after a statement set one of them (a flag written as
// a byte would hold that read up until the byte had gone through); the stop request in a word
// of its own (TfsScript::StopWord), which another thread may write.
//
// fbRaise: an error raised by a raise statement that a try/except of the same routine catches
// (TfsRaiseStmt) travels out to it as break and exit travel, instead of as a C++ exception,
// whose throw costs a thousand times a flag's write.
// Declares TfsFlowBit.
#include <cstdint>

enum TfsFlowBit : std::uint32_t { fbBreak = 1, fbContinue = 2, fbExit = 4, fbStop = 8, fbRaise = 16 };
