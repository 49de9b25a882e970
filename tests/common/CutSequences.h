#pragma once
// Every UTF-8 sequence cut short: each lead byte (C2 to F4) with each length shorter than its
// sequence's, the second byte one the lead takes (so that only the cut makes the sequence no
// character; ED's is B2, the start of a held stray byte). What tests and fuzz seeds put at the
// end of texts, where a walk that trusts a lead byte steps past the end.
#include "core/System.h"

#include <vector>

inline std::vector<String> CutShortSequences() {
  std::vector<String> r;
  for (int lead = 0xC2; lead <= 0xF4; ++lead) {
    const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const char second = lead == 0xE0 ? '\xA0' : lead == 0xF0 ? '\x90' : lead == 0xED ? '\xB2' : '\x80';
    for (int cut = 1; cut < length; ++cut) {
      String seq(1, static_cast<char>(lead));
      if (cut >= 2) seq += second;
      if (cut >= 3) seq += '\x80';
      r.push_back(seq);
    }
  }
  return r;
}
