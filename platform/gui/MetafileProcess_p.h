#pragma once
// Private to platform/gui: runs the metafile player (kelm-metafile-player, laid out beside the
// program) and reads its answers. A player serves one picture after another and is kept for
// the next (one process for many pictures); each picture has its own bounds of processor time,
// waiting and answer size, and a player that breaks one is stopped and another started for the
// next. Whatever a player does — answers, fails, loops, waits, dies, answers garbage — the
// program gets a drawing or the reason there is none.
#include "core/System.h"
#include "gui/player/MetafileAnswer.h"

#include <functional>
#include <vector>

// How the player is run. Tests and the fuzz target put other programs in its place.
struct TMetafilePlayerProcess {
  std::vector<String> Command;  // empty: the player beside the program; "serve" is added
  // Processor time for one picture: CpuSeconds, and CpuMillisecondsPerMegabyte more for each
  // megabyte of the file (a photo or a scan inside costs the player in proportion to its
  // bytes), so a bound separates a loop from work however large the picture.
  int CpuSeconds = 1;
  int CpuMillisecondsPerMegabyte = 4000;
  // How long a player may go without using the processor (it waits instead of working).
  int WallMilliseconds = 3000;
  Int64 MemoryBytes = Int64(1) << 30;
  Int64 AnswerBytes = Int64(256) << 20;
};
TMetafilePlayerProcess& MetafilePlayerProcess();

// The player's program: beside the program, else in the bin/ folder beside the folder of
// this library (tests and tools of a build run from other folders).
String MetafilePlayerProgram();

// The processor time, in milliseconds, one picture of Bytes bytes may take.
Int64 MetafileCpuAllowance(const TMetafilePlayerProcess& How, std::size_t Bytes);

// The drawing of the bytes, or in Error why there is none (without the "cannot be played"
// lead-in). Callable from any thread; each call has a player of its own meanwhile. Wanted,
// when given, is asked while the player works: once it answers false the player is stopped
// and the call returns at once.
TMetafileSvg PlayMetafileApart(const TBytes& Data, bool Enhanced, const std::function<bool()>& Wanted = {});

// Ends the players kept for later pictures and waits for them (tests; the program's end).
void StopMetafilePlayers();
// The players kept running for later pictures.
std::vector<int> RunningMetafilePlayers();
