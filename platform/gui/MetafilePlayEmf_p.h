#pragma once
// Private to the metafile player: the EMF records it plays, their check before any is played,
// and each played onto the player (MetafilePlayEmf.cpp).
#include "gui/MetafilePlayRecord_p.h"

#include <cstdint>

class TRecordPlayer;

// Whether the player reads a record of this type (the others are passed over unread).
bool EmfRecordPlayed(std::uint32_t Type);
// The record library's check of a record's fields (the record lies within the file).
bool EmfRecordSafe(const TRecordView& Record, std::uint32_t Type);
// Plays one checked record.
void PlayEmfRecord(TRecordPlayer& Player, std::uint32_t Type, TRecordView Record);
