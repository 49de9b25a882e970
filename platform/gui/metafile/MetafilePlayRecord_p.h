#pragma once
// Private to the metafile player: a record's bytes, its fields read only within them, and how
// the player takes a record of a type.
#include "core/System.h"

#include <cstdint>
#include <cstring>

// A record's bytes. Fields are read through it only: an offset beyond the record reads 0 (the
// record's checks make that never happen for the fields a record has; the reader holds it
// anyway).
struct TRecordView {
  const Byte* P = nullptr;
  std::size_t Size = 0;

  bool Has(std::size_t At, std::size_t Bytes) const { return At <= Size && Bytes <= Size - At; }
  std::uint32_t U32(std::size_t At) const {
    if (!Has(At, 4)) return 0;
    std::uint32_t v;
    std::memcpy(&v, P + At, 4);
    return v;
  }
  std::int32_t I32(std::size_t At) const { return std::int32_t(U32(At)); }
  std::uint16_t U16(std::size_t At) const {
    if (!Has(At, 2)) return 0;
    return std::uint16_t(P[At] | (P[At + 1] << 8));
  }
  std::int16_t I16(std::size_t At) const { return std::int16_t(U16(At)); }
  float F32(std::size_t At) const {
    const std::uint32_t u = U32(At);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  Byte U8(std::size_t At) const { return At < Size ? P[At] : 0; }
  // Bytes [At, At + Bytes) when the record holds them, else an empty view.
  TRecordView Sub(std::size_t At, std::size_t Bytes) const {
    return Has(At, Bytes) ? TRecordView{P + At, Bytes} : TRecordView{};
  }
};

// How the player takes the records of a type (MetafilePlayEmf.cpp, MetafilePlayWmf.cpp): each
// type its format's table lists is played, or passed over on purpose, either because nothing
// drawn here depends on it (Unused says why) or because it draws what cannot be drawn here
// (Lost, the user's words for what is missing: a picture holding one is named). A type the
// table does not list is not Known: passed over, and named as a record it does not know.
struct TRecordTake {
  bool Known = false;
  bool Played = false;
  const char* Unused = nullptr;
  const char* Lost = nullptr;
};

// Why records of some types change nothing drawn here, in both formats' tables.
inline constexpr const char* kRecordsEnd = "the end of the records: reading and playing stop there";
inline constexpr const char* kFontMatching = "how a device's fonts are matched: faces are found here by their names";
inline constexpr const char* kPaletteRealised = "a palette realised on a device of few colours: colours here are true colours";
inline constexpr const char* kDriverData = "a printer driver's own data (or a comment), for that driver alone";
