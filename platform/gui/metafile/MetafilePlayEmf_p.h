#pragma once
// Private to the metafile player: the EMF record types and how it takes each, in one table
// that reading and playing both read (MetafilePlayEmf.cpp).
#include "gui/metafile/MetafilePlayRecord_p.h"

#include <cstdint>

class TRecordPlayer;

// Plays one record of a type onto the player.
using TEmfPlay = void (*)(TRecordPlayer& Player, const TRecordView& Record);
// How a record of this type plays; null for a type the player passes over unread. Reading
// checks every record of a type that has one (EmfRecordSafe) before anything plays.
TEmfPlay EmfPlayOf(std::uint32_t Type);
// How the player takes a record of this type (played, or passed over and why).
TRecordTake EmfRecordTake(std::uint32_t Type);
// The check of a played record's fields: the record library's, or the player's own where that
// one is wrong or missing (the record lies within the file).
bool EmfRecordSafe(const TRecordView& Record, std::uint32_t Type);
// Whether a record is the comment that starts the EMF+ records of a file drawn by them alone
// (its EMF records, if any, draw only part of it).
bool EmfPlusOnly(const TRecordView& Record);
// What reading takes of a record, its type looked up once: whether it may be played (a played
// type's fields checked, EmfRecordSafe; one passed over always may), and what of the picture it
// draws that cannot be drawn here (EmfRecordTake's Lost, or the EMF+ records alone, EmfPlusOnly;
// null: nothing).
struct TEmfRead {
  bool Safe = true;
  const char* Lost = nullptr;
};
TEmfRead EmfReadRecord(const TRecordView& Record, std::uint32_t Type);
