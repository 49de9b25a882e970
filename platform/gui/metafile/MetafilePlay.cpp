// Reading a metafile: its header, then every record checked against the bytes before anything
// is played. A file either reads whole (every record within the file and within itself, an end
// record, a size to draw at) or keeps the reason it cannot be played.
#include "gui/metafile/MetafilePlay_p.h"

#include "core/Format.h"
#include "core/UserTexts.h"
#include "gui/GdiDC.h"
#include "gui/WindowPaint.h"

#include "gui/metafile/MetafilePlayDc_p.h"
#include "gui/metafile/MetafilePlayEmf_p.h"
#include "gui/metafile/MetafilePlayWmf_p.h"

#include <uemf.h>
#include <uwmf.h>

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// A picture no display could show is refused: its sides in pixels at 96 dpi.
constexpr double kMaxPlaySide = 1 << 20;

std::uint32_t FileU32(const TBytes& d, std::size_t At) { return TRecordView{d.data(), d.size()}.U32(At); }

// Records are counted from 1, an EMF's header being its first.
String RecordWhy(std::size_t Index, const char* What) { return Format(What, {Int64(Index)}); }

// The first record that draws what cannot be drawn here (What, the user's words for it).
void NoteLost(TMetafileRecords::TLayout& L, std::size_t Index, const char* What) {
  if (What && L.Lost.empty()) L.Lost = Format(SMetaLostAt, {Int64(Index), String(What)});
}

// ---------------------------------------------------------------- EMF

String ReadEmf(const TBytes& D, TMetafileRecords::TLayout& L, QSize& Natural) {
  const TRecordView file{D.data(), D.size()};
  const std::size_t headerSize = file.U32(4);
  if (file.U32(0) != U_EMR_HEADER || headerSize < U_SIZE_EMRHEADER_MIN || headerSize % 4 != 0 || headerSize > D.size())
    return SMetaHeaderDamaged;
  if (!EmfRecordSafe(file.Sub(0, headerSize), U_EMR_HEADER)) return SMetaHeaderDamaged;
  const TRecordView h = file.Sub(0, headerSize);
  // The reference device: its size in pixels and in millimetres (micrometres when given).
  const double devW = h.I32(offsetof(U_EMRHEADER, szlDevice)), devH = h.I32(offsetof(U_EMRHEADER, szlDevice) + 4);
  double mmW = h.I32(offsetof(U_EMRHEADER, szlMillimeters)), mmH = h.I32(offsetof(U_EMRHEADER, szlMillimeters) + 4);
  if (headerSize >= U_SIZE_EMRHEADER && h.I32(offsetof(U_EMRHEADER, szlMicrometers)) > 0 &&
      h.I32(offsetof(U_EMRHEADER, szlMicrometers) + 4) > 0) {
    mmW = h.I32(offsetof(U_EMRHEADER, szlMicrometers)) / 1000.0;
    mmH = h.I32(offsetof(U_EMRHEADER, szlMicrometers) + 4) / 1000.0;
  }
  // A device that says nothing sensible of itself is taken at 96 dpi.
  auto density = [](double px, double mm) {
    const double d = px / mm;
    return px > 0 && mm > 0 && d >= 0.01 && d <= 1e5 ? d : 96 / 25.4;
  };
  L.PixelsPerMmX = density(devW, mmW);
  L.PixelsPerMmY = density(devH, mmH);
  // The frame, in hundredths of a millimetre, inclusive; a frame of no size gives way to the
  // bounds (device pixels, inclusive).
  const std::size_t frameAt = offsetof(U_EMRHEADER, rclFrame), boundsAt = offsetof(U_EMRHEADER, rclBounds);
  const double fl = h.I32(frameAt), ft = h.I32(frameAt + 4), fr = h.I32(frameAt + 8), fb = h.I32(frameAt + 12);
  const double bl = h.I32(boundsAt), bt = h.I32(boundsAt + 4), br = h.I32(boundsAt + 8), bb = h.I32(boundsAt + 12);
  if (fr > fl && fb > ft) {
    L.Frame = QRectF(QPointF(fl / 100 * L.PixelsPerMmX, ft / 100 * L.PixelsPerMmY),
                     QPointF(fr / 100 * L.PixelsPerMmX, fb / 100 * L.PixelsPerMmY));
    Natural = QSize(int(std::lround((fr - fl) * 96 / 2540)), int(std::lround((fb - ft) * 96 / 2540)));
  } else if (br >= bl && bb >= bt) {
    L.Frame = QRectF(QPointF(bl, bt), QPointF(br + 1, bb + 1));
    Natural = QSize(int(std::lround((br - bl + 1) / L.PixelsPerMmX * 96 / 25.4)),
                    int(std::lround((bb - bt + 1) / L.PixelsPerMmY * 96 / 25.4)));
  } else {
    return SMetaNoSize;
  }
  if (Natural.width() < 1 || Natural.height() < 1 || Natural.width() > kMaxPlaySide || Natural.height() > kMaxPlaySide) {
    Natural = QSize();
    return SMetaSizeTooLarge;
  }
  L.Handles = h.U16(offsetof(U_EMRHEADER, nHandles));
  L.First = headerSize;
  for (std::size_t at = headerSize, index = 2;; ++index) {
    if (at == D.size()) return SMetaNoEndRecord;
    if (D.size() - at < 8) return RecordWhy(index, SMetaRecordCut);
    const std::uint32_t type = file.U32(at), size = file.U32(at + 4);
    if (size < 8 || size % 4 != 0) return RecordWhy(index, SMetaRecordSize);
    if (size > D.size() - at) return RecordWhy(index, SMetaRecordPastEnd);
    if (type == U_EMR_HEADER) return RecordWhy(index, SMetaRecordHeader);
    const TRecordView record = file.Sub(at, size);
    const TEmfRead read = EmfReadRecord(record, type);
    if (!read.Safe) return RecordWhy(index, SMetaRecordDamaged);
    NoteLost(L, index, read.Lost);
    at += size;
    if (type == U_EMR_EOF) {
      L.End = at;
      L.Count = index - 1;
      return String();
    }
  }
}

// ---------------------------------------------------------------- WMF

// The mapping the records set before they first draw: the frame of a WMF without a placeable
// header, as an application playing it would have seen it.
struct TWmfStart {
  int MapMode = MM_ANISOTROPIC;
  QPointF Org;
  QSizeF Ext;
  bool HasExt = false;
};

void SeeWmfMapping(TRecordView R, std::uint16_t Function, TWmfStart& S) {
  U_POINT16 p{};
  switch (Function) {
    case U_WMR_SETWINDOWORG:
      if (U_WMRSETWINDOWORG_get(reinterpret_cast<const char*>(R.P), &p)) S.Org = QPointF(p.x, p.y);
      break;
    case U_WMR_SETWINDOWEXT:
      if (U_WMRSETWINDOWEXT_get(reinterpret_cast<const char*>(R.P), &p)) {
        S.Ext = QSizeF(p.x, p.y);
        S.HasExt = true;
      }
      break;
    case U_WMR_SETMAPMODE: {
      std::uint16_t mode = 0;
      if (U_WMRSETMAPMODE_get(reinterpret_cast<const char*>(R.P), &mode)) S.MapMode = mode;
      break;
    }
    default: break;
  }
}

// Logical units per inch of a map mode: a fixed mode's, else a pixel's at 96 dpi.
double WmfUnitsPerInch(int MapMode) {
  const int perInch = MapModeUnitsPerInch(MapMode);
  return perInch ? perInch : 96;
}

// The frame's size at 96 dpi, Natural, and whether it is one that can be drawn; why not.
String WmfFrameSize(double Width, double Height, QSize& Natural) {
  Natural = QSize(int(std::lround(Width)), int(std::lround(Height)));
  if (Natural.width() >= 1 && Natural.height() >= 1 && Width <= kMaxPlaySide && Height <= kMaxPlaySide) return String();
  Natural = QSize();
  return SMetaSizeTooLarge;
}

String ReadWmf(const TBytes& D, TMetafileRecords::TLayout& L, QSize& Natural) {
  const char* start = reinterpret_cast<const char*>(D.data());
  const char* limit = start + D.size();
  const TRecordView file{D.data(), D.size()};
  L.Placeable = file.U32(0) == kPlaceableKey;
  // The header's type (in memory, on disk), its size in words, the version.
  const std::size_t h = L.Placeable ? 22 : 0;
  if ((file.U16(h) != 1 && file.U16(h) != 2) || file.U16(h + 2) != 9 || (file.U16(h + 4) != 0x100 && file.U16(h + 4) != 0x300))
    return SMetaNotMetafile;
  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  const int headerBytes = D.size() >= h + 18 ? wmfheader_get(start, limit, &placeable, &header) : 0;
  if (headerBytes <= 0 || std::size_t(headerBytes) > D.size()) return SMetaHeaderDamaged;
  // The frame: a placeable header's box (its size known even when a record is damaged), else
  // the window the records start drawing in.
  if (L.Placeable) {
    const double left = placeable.Dst.left, top = placeable.Dst.top, right = placeable.Dst.right,
                 bottom = placeable.Dst.bottom;
    L.Frame = QRectF(QPointF(left, top), QPointF(right, bottom));
    const int inch = placeable.Inch;
    if (L.Frame.width() == 0 || L.Frame.height() == 0 || inch <= 0) return SMetaNoDrawSize;
    const String why = WmfFrameSize(std::abs(right - left) * 96.0 / inch, std::abs(bottom - top) * 96.0 / inch, Natural);
    if (!why.empty()) return why;
  }
  L.Handles = header.nObjects;
  L.First = std::size_t(headerBytes);
  TWmfStart seen;
  bool drawn = false;
  for (std::size_t at = L.First, index = 1;; ++index) {
    if (at == D.size()) return SMetaNoEndRecord;
    if (D.size() - at < 6) return RecordWhy(index, SMetaRecordCut);
    const std::uint64_t words = file.U32(at);
    if (words < 3) return RecordWhy(index, SMetaRecordSize);
    if (words * 2 > D.size() - at) return RecordWhy(index, SMetaRecordPastEnd);
    const std::size_t size = U_WMRRECSAFE_get(start + at, limit);
    if (size != words * 2) return RecordWhy(index, SMetaRecordDamaged);
    const std::uint16_t function = file.U16(at + 4);
    const TRecordView record = file.Sub(at, size);
    if (!WmfRecordSafe(record, function)) return RecordWhy(index, SMetaRecordDamaged);
    NoteLost(L, index, WmfRecordTake(function).Lost);
    if (!drawn) {
      if (WmfRecordDraws(function)) drawn = true;
      else SeeWmfMapping(record, function, seen);
    }
    at += size;
    if ((function & 0xFF) == 0) {
      L.End = at;
      L.Count = index;
      break;
    }
  }
  if (L.Placeable) return String();
  if (!seen.HasExt && seen.MapMode == MM_ANISOTROPIC) return SMetaNoDrawSize;
  const QSizeF ext = seen.HasExt ? seen.Ext : QSizeF(1, 1);
  L.Frame = QRectF(seen.Org, ext);
  if (L.Frame.width() == 0 || L.Frame.height() == 0) return SMetaNoDrawSize;
  const double inch = WmfUnitsPerInch(seen.MapMode);
  return WmfFrameSize(std::abs(ext.width()) * 96 / inch, std::abs(ext.height()) * 96 / inch, Natural);
}

// ---------------------------------------------------------------- reads of the same bytes

// Reads alive, by a hash of their bytes: the same picture read for many pictures (a report's
// pages, copies) is one drawing. Entries whose read is gone are dropped as they are met. A
// read is also found by the block of bytes it was made from, without hashing them: the
// copies of a picture and the pages built for printing share that block.
// Hashed, not ordered: every picture of a report is looked up at each copy of its object,
// and a walk down a tree of a thousand entries misses the cache at every step.
struct TPlayReads {
  std::mutex Mutex;
  std::unordered_multimap<std::uint64_t, std::weak_ptr<const TMetafileRecords>> ByHash;
  // A block found by its address is that block while it lives: the entry holds it weakly, so
  // an address given to a new block after the old one died is not taken for it. A copy of
  // a picture's bytes found by hashing is entered here too, with the read it found.
  struct TBlockRead {
    std::weak_ptr<const TBytes> Block;
    std::weak_ptr<const TMetafileRecords> Read;
  };
  std::unordered_map<const TBytes*, TBlockRead> ByBlock;
  std::size_t SweepAt = 1024;  // entries past which those of reads or blocks gone are swept out
  // Under the mutex.
  void SweepIfDue() {
    if (ByHash.size() + ByBlock.size() <= SweepAt) return;
    std::erase_if(ByHash, [](const auto& Entry) { return Entry.second.expired(); });
    std::erase_if(ByBlock, [](const auto& Entry) { return Entry.second.Read.expired() || Entry.second.Block.expired(); });
    SweepAt = std::max<std::size_t>(1024, 2 * (ByHash.size() + ByBlock.size()));
  }
};

TPlayReads& PlayReads() {
  static TPlayReads reads;
  return reads;
}

std::uint64_t PlayHashOf(const TBytes& D) {
  // Sixteen bytes folded by one multiplication of twice the word's width, three such lanes side
  // by side: each picture read is hashed whole. (Lanes of word-wide multiplications were spread
  // by the compiler over vector registers, which have no such multiplication, and cost far more
  // than the reading.) A collision costs a comparison of the bytes, never a wrong reading.
  auto fold = [](std::uint64_t A, std::uint64_t B) {
    const unsigned __int128 p = static_cast<unsigned __int128>(A) * B;
    return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
  };
  auto word = [](const Byte* At) {
    std::uint64_t w;
    std::memcpy(&w, At, 8);
    return w;
  };
  constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull,
                          k3 = 0x589965cc75374cc3ull;
  const Byte* p = D.data();
  const std::size_t n = D.size();
  std::uint64_t s0 = k0 ^ n, s1 = k1, s2 = k2;
  std::size_t i = 0;
  for (; i + 48 <= n; i += 48) {
    s0 = fold(word(p + i) ^ k1, word(p + i + 8) ^ s0);
    s1 = fold(word(p + i + 16) ^ k2, word(p + i + 24) ^ s1);
    s2 = fold(word(p + i + 32) ^ k3, word(p + i + 40) ^ s2);
  }
  std::uint64_t h = s0 ^ s1 ^ s2;
  for (; i + 16 <= n; i += 16) h = fold(word(p + i) ^ k1, word(p + i + 8) ^ h);
  std::uint64_t tail[2] = {0, 0};
  if (n > i) std::memcpy(tail, p + i, n - i);
  h = fold(tail[0] ^ k1 ^ (n - i), tail[1] ^ h);
  return fold(h ^ k3, n ^ k0);
}

}  // namespace

TMetafileRecords::TMetafileRecords(std::shared_ptr<const TBytes> Data)
    : FData(std::move(Data)), FLayout(std::make_unique<TLayout>()) {
  const TBytes& d = *FData;
  FEnhanced = d.size() >= 44 && FileU32(d, 40) == U_ENHMETA_SIGNATURE;
  if (FEnhanced) FError = ReadEmf(d, *FLayout, FNatural);
  else if (d.size() >= 18) FError = ReadWmf(d, *FLayout, FNatural);
  else FError = SMetaNotMetafile;
  if (!FError.empty()) FError = Format(SMetafileCannotPlay, {FError});
}

TMetafileRecords::~TMetafileRecords() = default;

std::shared_ptr<const TMetafileRecords> TMetafileRecords::Read(const TBytes& Data) {
  return Read(std::make_shared<const TBytes>(Data));
}

std::shared_ptr<const TMetafileRecords> TMetafileRecords::Read(std::shared_ptr<const TBytes> Data) {
  if (!Data) Data = std::make_shared<const TBytes>();
  TPlayReads& reads = PlayReads();
  {
    std::lock_guard lock(reads.Mutex);
    if (auto it = reads.ByBlock.find(Data.get()); it != reads.ByBlock.end()) {
      if (it->second.Block.lock() == Data)
        if (std::shared_ptr<const TMetafileRecords> alive = it->second.Read.lock()) return alive;
      reads.ByBlock.erase(it);
    }
  }
  const std::uint64_t hash = PlayHashOf(*Data);
  {
    std::lock_guard lock(reads.Mutex);
    auto [from, to] = reads.ByHash.equal_range(hash);
    for (auto it = from; it != to;) {
      std::shared_ptr<const TMetafileRecords> alive = it->second.lock();
      if (!alive) {
        it = reads.ByHash.erase(it);
        continue;
      }
      if (alive->Data() == *Data) {
        // The next read of this copy (a picture loaded again, the pages built from it) finds
        // it by its block.
        reads.ByBlock[Data.get()] = {Data, alive};
        reads.SweepIfDue();
        return alive;
      }
      ++it;
    }
  }
  const std::weak_ptr<const TBytes> block = Data;
  // The read and its count in one block: every picture loaded makes one and frees it.
  struct TMade final : TMetafileRecords {
    explicit TMade(std::shared_ptr<const TBytes> Bytes) : TMetafileRecords(std::move(Bytes)) {}
  };
  std::shared_ptr<const TMetafileRecords> read = std::make_shared<const TMade>(std::move(Data));
  std::lock_guard lock(reads.Mutex);
  reads.ByHash.emplace(hash, read);
  reads.ByBlock[&read->Data()] = {block, read};
  reads.SweepIfDue();
  return read;
}

String TMetafileRecords::NotDrawn() const {
  return FError.empty() && !FLayout->Lost.empty() ? Format(SMetafileNotAllDrawn, {FLayout->Lost}) : String();
}

String TMetafileBoundFlag::Why() const {
  if (const std::int64_t at = CutAt.load(std::memory_order_relaxed)) return Format(SMetafileOverBound, {Int64(at)});
  if (const std::int64_t at = DeviceStopAt.load(std::memory_order_relaxed)) return Format(SMetafileDeviceBound, {Int64(at)});
  return String();
}

// ---------------------------------------------------------------- where every play stops

TMetafileRecords::TCut TMetafileRecords::CutWithin(double Bound) const {
  TRecordPlayer pass(*this, Bound);
  pass.Play();
  return {pass.Played(), pass.OverBound() ? pass.MessageIndex(pass.Played()) : 0, pass.Work(), pass.PatchArea()};
}

bool TMetafileRecords::Cut(TCut& Out) const {
  if (!FError.empty()) return false;
  std::size_t records = FCutRecords.load(std::memory_order_acquire);
  if (records == kUndecided) {
    TRecordPlayer pass(*this, PlayBound(FData->size()));
    pass.Play();
    // A pass whose job was cancelled decides nothing: the next play passes again.
    if (pass.Abandoned()) return false;
    records = pass.Played();
    if (pass.OverBound()) FOverBound->CutAt.store(pass.MessageIndex(records), std::memory_order_relaxed);
    FCutWork.store(pass.Work(), std::memory_order_relaxed);
    FCutPatchArea.store(pass.PatchArea(), std::memory_order_relaxed);
    std::size_t undecided = kUndecided;
    FCutRecords.compare_exchange_strong(undecided, records, std::memory_order_acq_rel);
  }
  Out.Records = records;
  Out.At = records < FLayout->Count ? FOverBound->CutAt.load(std::memory_order_relaxed) : 0;
  Out.Work = FCutWork.load(std::memory_order_relaxed);
  Out.PatchArea = FCutPatchArea.load(std::memory_order_relaxed);
  return true;
}

void TMetafileRecords::Prepare() const {
  TCut cut;
  if (FError.empty()) Cut(cut);
}

namespace {
std::atomic<long> gPlaysInWindowPaints{0};
}  // namespace

long MetafilePlaysInWindowPaints() { return gPlaysInWindowPaints.load(std::memory_order_relaxed); }

void TMetafileRecords::Render(QPainter& Painter, const QRectF& Target) const { RenderCosted(Painter, Target); }

TMetafileRecords::TPlayCost TMetafileRecords::RenderCosted(QPainter& Painter, const QRectF& Target,
                                                           bool ClipToTarget) const {
  if (!FError.empty() || !Target.isValid() || !Painter.isActive()) return {};
  if (WindowBeingPainted()) gPlaysInWindowPaints.fetch_add(1, std::memory_order_relaxed);
  TCut cut;
  if (!Cut(cut)) return {.Abandoned = true};
  return Play(Painter, Target, ClipToTarget, cut);
}

TMetafileRecords::TPlayCost TMetafileRecords::RenderWithin(QPainter& Painter, const QRectF& Target, double Bound) const {
  if (!FError.empty() || !Target.isValid() || !Painter.isActive()) return {};
  return Play(Painter, Target, false, CutWithin(Bound));
}

TMetafileRecords::TPlayCost TMetafileRecords::Play(QPainter& Painter, const QRectF& Target, bool ClipToTarget,
                                                   const TCut& Cut) const {
  TRecordPlayer player(*this, &Painter, Target, nullptr, ClipToTarget, Cut);
  player.Play();
  TPlayCost cost{.Work = player.Work(),
                 .Bound = player.Bound(),
                 .Played = player.Played(),
                 .CutAt = Cut.At,
                 .OverBound = Cut.At > 0,
                 // A drawing nobody wants any more is not named, whatever stopped it last.
                 .DeviceBound = player.OverBound() && !player.Abandoned(),
                 .Abandoned = player.Abandoned(),
                 .Cpu = player.CpuSpent(),
                 .Guard = player.Guard(),
                 .Guarded = player.Guarded()};
  if (cost.DeviceBound) {
    std::int64_t none = 0;
    FOverBound->DeviceStopAt.compare_exchange_strong(none, player.MessageIndex(player.Played()), std::memory_order_relaxed);
  }
  return cost;
}

std::vector<TKeptText> TMetafileRecords::Texts(const QRectF& Target) const {
  std::vector<TKeptText> texts;
  TCut cut;
  // The texts of the records every play draws.
  if (!Target.isValid() || !Cut(cut)) return texts;
  TRecordPlayer player(*this, nullptr, Target, &texts, false, cut);
  player.Play();
  return texts;
}

void TRecordPlayer::Play() {
  // Reading found every record within the file and checked each one its format's table plays.
  // A record that stops the play is not counted as played: in the charge pass the picture is
  // cut there.
  // What the platform draws for a record asks this play whether to go on between its steps.
  TDrawingWatchScope watch(FPainter ? this : nullptr);
  std::size_t at = Layout.First;
  for (FPlayed = 0; at < Layout.End && FPlayed < FToPlay;) {
    at = PlayRecord(at);
    if (OverBound() || Abandoned()) break;
    ++FPlayed;
    // A picture of many rectangles one after another: those after the first drawn together.
    if (FRectangleRun) FPlayed += RectangleRun(at, FToPlay - FPlayed);
    if (OverBound() || Abandoned()) break;
  }
  // A drawing nobody wants any more leaves its waiting rectangles and its patches undrawn.
  if (FPainter && !Abandoned()) {
    DrawXorRun();
    DrawPatchRun();
    FlushRects();
  }
}

std::int64_t TRecordPlayer::MessageIndex(std::size_t Record) const {
  // Messages count an EMF's header as its first record, a WMF's records from the first after it.
  return std::int64_t(Record) + (Enhanced ? 2 : 1);
}

std::size_t TRecordPlayer::PlayRecord(std::size_t At) {
  const TBytes& d = Records.Data();
  const TRecordView file{d.data(), d.size()};
  // Every drawing of the record charges its own work before it is drawn (BeginDraw).
  FCharged = false;
  FRectangleRun = false;
  // Rectangles wait to be drawn together while rectangle records follow each other; any other
  // record draws them first.
  std::size_t next;
  if (Enhanced) {
    const std::uint32_t type = file.U32(At), size = file.U32(At + 4);
    if (type != U_EMR_RECTANGLE && !FRects.empty()) FlushRects();
    if (const TEmfPlay play = EmfPlayOf(type)) play(*this, file.Sub(At, size));
    next = At + size;
  } else {
    const std::size_t size = std::size_t(file.U32(At)) * 2;
    const std::uint16_t function = file.U16(At + 4);
    if ((function & U_WMR_MASK) != U_WMR_RECTANGLE && !FRects.empty()) FlushRects();
    if (const TWmfPlay play = WmfPlayOf(function)) play(*this, file.Sub(At, size));
    next = At + size;
  }
  // A record drawn in part with what the device cannot draw as vectors is drawn as a patch.
  if (FPatching) MakePatch(At, next);
  // The charge pass goes through the same records, with the same device context, as every play
  // after it: the play asserts it (about 70 instructions a record, 7% of what the pass spends on
  // a report's pictures).
  if (!FCharging && !OverBound() && !Abandoned()) CheckDc();
  return next;
}
