#pragma once
// Private to the metafile player: the WMF record types and how it takes each, in one table that
// reading and playing both read (MetafilePlayWmf.cpp).
#include "gui/metafile/MetafilePlayRecord_p.h"

#include <cstdint>

class TRecordPlayer;

// Plays one record onto the player.
using TWmfPlay = void (*)(TRecordPlayer& Player, const TRecordView& Record);
// How a record of this function plays; null for one passed over (escapes, flood fills, a
// WMF's viewport, which is the target the player maps it onto).
TWmfPlay WmfPlayOf(std::uint16_t Function);
// How the player takes a record of this function (played, or passed over and why).
TRecordTake WmfRecordTake(std::uint16_t Function);
// Whether the arrays a record's counts announce lie within it (the record library's readers
// of those records take the counts as they are); the record lies within the file. Reading
// asks it of every record before anything plays.
bool WmfRecordSafe(const TRecordView& Record, std::uint16_t Function);
// Whether a record draws (reading takes a WMF's frame from the mapping set before the first).
bool WmfRecordDraws(std::uint16_t Function);
