#pragma once
// Private to the metafile player: each WMF record played onto the player (MetafilePlayWmf.cpp).
#include "gui/MetafilePlayRecord_p.h"

#include <cstdint>

class TRecordPlayer;

// Whether the arrays a record's counts announce lie within it (the record library's readers
// of those records take the counts as they are); the record lies within the file.
bool WmfRecordSafe(const TRecordView& Record, std::uint16_t Function);
// Plays one record (reading found it within the file and checked it).
void PlayWmfRecord(TRecordPlayer& Player, std::uint16_t Function, TRecordView Record);
// Whether a record draws (reading takes a WMF's frame from the mapping set before the first).
bool WmfRecordDraws(std::uint16_t Function);
