#pragma once
// Private to the metafile player: the EMF records it plays, in one table that reading and
// playing both read (MetafilePlayEmf.cpp).
#include "gui/metafile/MetafilePlayRecord_p.h"

#include <cstdint>

class TRecordPlayer;

// Plays one record of a type onto the player.
using TEmfPlay = void (*)(TRecordPlayer& Player, const TRecordView& Record);
// How a record of this type plays; null for a type the player passes over unread. Reading
// checks every record of a type that has one (EmfRecordSafe) before anything plays.
TEmfPlay EmfPlayOf(std::uint32_t Type);
// The record library's check of a record's fields (the record lies within the file).
bool EmfRecordSafe(const TRecordView& Record, std::uint32_t Type);
