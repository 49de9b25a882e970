// Metafiles from outside as pictures: their bytes kept, their size from the header or the
// drawing, their records read once for every picture of the same bytes (and kept read a while
// after, for pages built again for each drawing) and played onto the canvas, kept whole on a
// recorded page, shared once in a PDF.
#include "gui/metafile/ForeignMetafile.h"

#include "gui/metafile/MetafilePlay_p.h"
#include "gui/metafile/MetafileWindowImages_p.h"

#include "core/ClassBuilder.h"
#include "core/Coord.h"
#include "core/KeptByBudget.h"
#include "core/PiecesStream.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "gui/Graphics_p.h"
#include "gui/KeptDrawing_p.h"
#include "gui/QtBridge_p.h"

#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::uint16_t HeadU16(const Byte* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t HeadU32(const Byte* p) { return std::uint32_t(HeadU16(p)) | (std::uint32_t(HeadU16(p + 2)) << 16); }

}  // namespace


// A metafile's records as read once, played onto the painters its pictures are drawn on. A
// recorded page keeps it whole (TKeptDrawing) and plays it onto the device the page is replayed
// on; a PDF that shares its drawings holds it once, played the first time it is drawn.
class TPlayedMetafile final : public TKeptDrawing {
public:
  explicit TPlayedMetafile(std::shared_ptr<const TMetafileRecords> Records) : FRecords(std::move(Records)) {}
  bool Playable() const { return FRecords->Error().empty(); }
  const TMetafileRecords& Records() const { return *FRecords; }

  void Render(QPainter& Painter, const QRectF& Target) const override {
    if (!Playable() || Target.isEmpty()) return;
    // A window's paint never plays it: it shows the image a worker draws.
    if (DrawMetafileForWindow(Painter, Target, FRecords)) return;
    // The drawing stays in its rectangle whatever its records reach: the play clips itself, in
    // the one state it saves (on paper every restore writes the page's whole state out again).
    auto play = [this](QPainter& On, const QRectF& Into) { FRecords->RenderCosted(On, Into, true); };
    const bool pdf = Painter.paintEngine() && Painter.paintEngine()->type() == QPaintEngine::Pdf;
    TDrawingSharer* sharer = pdf ? TDrawingSharer::Of(Painter.device()) : nullptr;
    if (!sharer || !InItsProportions(Painter.transform().mapRect(Target))) {
      play(Painter, Target);
      return;
    }
    // A drawing shared is placed over what lies below, as a play draws it.
    const bool over = Painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!over) {
      Painter.save();
      Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    sharer->Draw(Painter, Target, FRecords, QSizeF(FRecords->NaturalSize()), play);
    if (!over) Painter.restore();
  }
  std::vector<TKeptText> Texts(const QRectF& Target) const override {
    return Playable() ? FRecords->Texts(Target) : std::vector<TKeptText>();
  }
  // What the sharer knows it by: the records, which every picture of the same bytes shares.
  const void* SharedKey() const override { return Playable() ? FRecords.get() : nullptr; }
  void Prepare() const override { FRecords->Prepare(); }

private:
  // Whether a rectangle on the device has the drawing's own proportions. A drawing is shared
  // in its own proportions only: stretched otherwise, its text keeps its upright letters and
  // only its advances stretch, as the drawing system plays it, so the drawing shared would not
  // be the drawing drawn there.
  bool InItsProportions(const QRectF& Device) const {
    const QSize natural = FRecords->NaturalSize();
    if (natural.isEmpty() || Device.isEmpty()) return false;
    const double ratio = (Device.width() / Device.height()) / (double(natural.width()) / natural.height());
    return std::abs(std::log(ratio)) < kSameProportions;
  }
  // Two per cent: what rounding a picture's box to whole pixels leaves of its proportions.
  static constexpr double kSameProportions = 0.02;
  std::shared_ptr<const TMetafileRecords> FRecords;
};

namespace {

// The metafiles read last, kept read after their pictures are gone: the pages of a report
// that are built again for each drawing (prepared pages loaded from a file) read their
// pictures' bytes once. Every reading of the same bytes while one is alive is that one
// (TMetafileRecords::Read); the least recently used go first once the bytes of those kept
// pass the budget.
using TMetafilesKept = TKeptByBudget<const TMetafileRecords*, std::shared_ptr<const TMetafileRecords>>;

TMetafilesKept& MetafilesKept() {
  static TMetafilesKept kept(std::size_t(64) << 20, 4096);
  return kept;
}

}  // namespace

void ForgetReadMetafiles() { MetafilesKept().Clear(); }

KELM_PUBLISH(TForeignMetafile) {}

namespace {

// Metafiles are pictures by their extensions, and by their content (TPicture knows their marks
// and asks for the class registered for their extension): registered here, so that the
// picture code stands below this folder and knows no metafile class.
const bool kMetafileFormatsRegistered = [] {
  TPicture::RegisterFileFormat("wmf", "Metafiles", TForeignMetafile::StaticClass(), [] { return new TForeignMetafile; });
  TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", TForeignMetafile::StaticClass(),
                               [] { return new TForeignMetafile; });
  return true;
}();

}  // namespace

void TForeignMetafile::Assign(TPersistent* Source) {
  if (auto* m = dynamic_cast<TForeignMetafile*>(Source)) {
    FData = m->FData;
    FEnhanced = m->FEnhanced;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    FSizeSet = m->FSizeSet;
    FPlayed = m->FPlayed;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TForeignMetafile::LoadFromStream(TStream* Stream) {
  // Bytes a stream holds as a shared block (a report's stored picture) are kept as they are.
  TSharedBytes shared = ReadSharedBytes(Stream);
  const TBytes& data = *shared;
  const Byte* p = data.data();
  // Bytes that are no metafile are refused before the picture changes.
  const bool enhanced = data.size() >= 44 && std::memcmp(p + 40, " EMF", 4) == 0;
  int width = 0, height = 0;
  if (enhanced && data.size() >= 40) {
    // The frame in hundredths of a millimetre; its corners may lie anywhere in the 32-bit
    // range, so its sides are measured wide and held in the drawing range.
    auto frame = [&](int i) { return Int64(std::int32_t(HeadU32(p + 24 + 4 * i))); };
    auto side = [&](int from, int to) { return MulDiv(int(ClampCoord(frame(to) - frame(from))), 96, 2540); };
    width = side(0, 2);
    height = side(1, 3);
  } else if (data.size() >= 22 && HeadU32(p) == 0x9AC6CDD7u) {
    // A placeable header: the bounding box and the units per inch.
    auto v = [&](int at) { return int(std::int16_t(HeadU16(p + at))); };
    int inch = HeadU16(p + 14);
    if (inch > 0) {
      width = MulDiv(v(10) - v(6), 96, inch);
      height = MulDiv(v(12) - v(8), 96, inch);
    }
  } else if (data.size() < 18 || (HeadU32(p) != 0x00090001u && HeadU32(p) != 0x00090002u)) {
    throw EInvalidGraphic(SInvalidMetafile);
  }
  FEnhanced = enhanced;
  FWidth = width;
  FHeight = height;
  FSizeSet = false;
  FData = std::move(shared);
  FPlayed.reset();
  if (FWidth <= 0 || FHeight <= 0) {
    // A metafile without a header size takes its drawing's; one that cannot be played has none.
    const QSize natural = Played().Playable() ? Played().Records().NaturalSize() : QSize();
    FWidth = std::max(natural.width(), 0);
    FHeight = std::max(natural.height(), 0);
  }
  Changed(this);
}

const TBytes& TForeignMetafile::Data() const {
  static const TBytes none;
  return FData ? *FData : none;
}

const TPlayedMetafile& TForeignMetafile::Played() const {
  if (!FPlayed) {
    std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(FData);
    MetafilesKept().Keep(records.get(), records, records->Data().size());
    FPlayed = std::make_shared<const TPlayedMetafile>(std::move(records));
  }
  return *FPlayed;
}

String TForeignMetafile::PlayError() const {
  if (!FData) return String();
  const TMetafileRecords& records = Played().Records();
  if (!records.Error().empty()) return records.Error();
  // A picture with records that cannot be drawn here, cut where its drawing at its own size
  // went past its cost bound, or stopped where a device's bounds were passed, was drawn only in
  // part.
  if (String lost = records.NotDrawn(); !lost.empty()) return lost;
  return records.PlayedInPart();
}

TMetafileBoundWatch TForeignMetafile::BoundWatch() const {
  TMetafileBoundWatch watch;
  if (FData && Played().Playable()) watch.FFlag = Played().Records().BoundFlag();
  return watch;
}

String TMetafileBoundWatch::PlayError() const { return FFlag ? FFlag->Why() : String(); }

void TForeignMetafile::SaveToStream(TStream* Stream) { WriteSharedBytes(Stream, FData); }

void TForeignMetafile::Draw(TCanvas* Canvas, const TRect& Rect) {
  if (!Canvas || IsRectEmpty(Rect) || !FData) return;
  if (!Played().Playable()) {
    // Records that cannot be played: the picture's frame crossed from corner to corner.
    DrawCrossedFrame(Canvas, Rect);
    return;
  }
  HDC dc = Canvas->Handle();
  QPainter* p = dc->P();
  if (!p) return;
  dc->ApplyClip();
  const QRectF target(dc->ToDevice(Rect));
  if (target.isEmpty()) return;
  // A recorded page keeps it whole, for the device the page is replayed on (paper and PDF get
  // its paths and its text as text).
  if (auto* keeper = dc->Vector ? dynamic_cast<TDrawingKeeper*>(p->paintEngine()) : nullptr) {
    keeper->KeepDrawing(FPlayed, target, p->transform(), p->hasClipping(),
                        p->hasClipping() ? p->transform().map(p->clipPath()) : QPainterPath());
    return;
  }
  FPlayed->Render(*p, target);
  // The records set the painter's font and clip of their own.
  dc->PainterFont = 0;
  dc->ClipChanged();
}
