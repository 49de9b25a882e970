// The EMF records, each played onto the player's device context.
#include "gui/MetafilePlayDc_p.h"

#include <uemf.h>

void PlayEmfRecord(TRecordPlayer& Player, std::uint32_t Type, TRecordView Record) {
  (void)Player;
  (void)Type;
  (void)Record;
}
