// The WMF records, each played onto the player's device context.
#include "gui/MetafilePlayDc_p.h"

#include <uwmf.h>

bool WmfRecordDraws(std::uint16_t Function) {
  (void)Function;
  return false;
}

void PlayWmfRecord(TRecordPlayer& Player, std::uint16_t Function, TRecordView Record) {
  (void)Player;
  (void)Function;
  (void)Record;
}
