#pragma once
// Private to platform/gui: runs the metafile player (kelm-metafile-player, laid out beside the
// program) on one metafile, bounded in time and memory, and reads its answer. Whatever the
// player does — answers, fails, loops, dies, answers garbage — the program gets a drawing or
// the reason there is none.
#include "core/System.h"
#include "gui/player/MetafileAnswer.h"

#include <vector>

// How the player is run. Tests and the fuzz target put other programs in its place.
struct TMetafilePlayerProcess {
  std::vector<String> Command;  // empty: the player beside the program; the kind ("wmf"/"emf") is added
  int CpuSeconds = 1;           // of processor time
  int WallMilliseconds = 3000;  // of the clock, for a player that waits instead of working
  Int64 MemoryBytes = Int64(1) << 30;
  Int64 AnswerBytes = Int64(256) << 20;
};
TMetafilePlayerProcess& MetafilePlayerProcess();

// The player's program: beside the program, else in the bin/ folder beside the folder of
// this library (tests and tools of a build run from other folders).
String MetafilePlayerProgram();

// The drawing of the bytes, or in Error why there is none (without the "cannot be played"
// lead-in).
TMetafileSvg PlayMetafileApart(const TBytes& Data, bool Enhanced);
