#pragma once
// Private to the metafile player: each WMF record played onto the player (MetafilePlayWmf.cpp).
#include "gui/MetafilePlayRecord_p.h"

#include <cstdint>

class TRecordPlayer;

// Plays one record (reading found it within the file).
void PlayWmfRecord(TRecordPlayer& Player, std::uint16_t Function, TRecordView Record);
// Whether a record draws (reading takes a WMF's frame from the mapping set before the first).
bool WmfRecordDraws(std::uint16_t Function);
