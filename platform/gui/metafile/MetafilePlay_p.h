#pragma once
// Private to platform/gui/metafile (and its tests): metafiles from outside (WMF, placeable WMF, EMF) played from their
// own records onto a painter, in the process and on the thread that draws.
//
// Reading checks every record once against the bytes that hold it (its size within the file,
// then the record library's own check of its fields) before any field is used; a file with a
// record that fails, or without its end record, is kept with the reason and draws nothing. Playing walks the checked records with a
// device context as GDI keeps it (mapping, world transform, saved states, pens, brushes,
// fonts, background, fill mode, clipping, paths, text, bitmaps) and draws each record with the
// painter; it takes no lock, starts nothing and waits for nothing, and what it does is bounded
// by the records (every loop by a count the record's size bounds, bitmaps by their pixels
// before any memory is taken, coordinates held where the painter can draw them). What the
// records ask of the painter together is bounded too, by one decision every device keeps: a
// charge pass plays the records at the picture's own size (96 dpi, on pixels, drawing nothing)
// and charges every drawing its estimated work before it would be done; the first record that
// would pass the picture's bound (50 ms and 2 MB for each kilobyte of the file,
// MetafilePlayCost.cpp) is where the picture is cut. Every play, on whatever device and at
// whatever size, plays the records before it and none after, and the picture is named with
// that record. A play still counts what its drawings take of its own device: one that would
// pass its device's memory is stopped there and named, never let run out of memory; and one
// whose real work (its thread's processor time) passes its device's time bound is stopped at
// that step and named. Nothing else stops it: a picture whole at its own size is whole on every
// device where neither happens, whatever its drawings were estimated to take there.
//
// On a raster painter the records draw with GDI's pixel rules (rectangles and ellipses leave
// out their right and bottom pixels, lines their end points, a null pen shrinks a filled shape
// by a pixel, hatches are 8 × 8 device pixels); on printers, PDF files and recordings they draw
// as vectors of the same geometry (hatches 8 × 8 pixels of a 96-dpi screen), text as text,
// bitmaps without lossy compression. An EMF that carries EMF+ records beside its EMF ones (a
// dual file) plays its EMF records; the EMF+ ones are passed over. Text given as glyph numbers
// draws those glyphs of the face that stands here for the font selected; a number beyond its
// glyphs draws nothing.
#include "core/System.h"
#include "gui/KeptDrawing_p.h"

#include <QtCore/QSize>

#include <atomic>
#include <memory>

class QPainter;
class QRectF;

// Whether and where the plays of some records were drawn only in part, shared with whoever asks
// after the play (a page kept for a PDF plays its pictures at the job's end), records alive or
// not. Records are counted as the messages count them (an EMF's header the first); 0: none.
struct TMetafileBoundFlag {
  // The record the picture is cut at, decided once at its own size: every play stops there.
  std::atomic<std::int64_t> CutAt{0};
  // The record a play stopped at because its device's memory or time would have passed its
  // bound (the first such play's).
  std::atomic<std::int64_t> DeviceStopAt{0};
  // SMetafileOverBound or SMetafileDeviceBound with the record, '' when neither is known.
  String Why() const;
};

// A metafile read and checked once; played onto any painter (immutable after Read but for the
// cut the first play decides, kept atomically: plays deciding it at once decide the same, so
// any number of threads may play it at once).
class TMetafileRecords : public TKeptDrawing {
public:
  // Reads and checks every record of Data (bounded by its bytes); never throws for bad data.
  // The same bytes read again while a read of them is alive give that read (so a picture shown
  // by many pictures is one drawing, known to a device by one SharedKey).
  static std::shared_ptr<const TMetafileRecords> Read(const TBytes& Data);
  // The same, sharing the bytes instead of copying them.
  static std::shared_ptr<const TMetafileRecords> Read(std::shared_ptr<const TBytes> Data);

  // An EMF (else a WMF, placeable or not).
  bool Enhanced() const { return FEnhanced; }
  // Width and height at 96 dpi from the header (an EMF's frame, a placeable WMF's box and
  // units), else from the drawing's extent (the window its records draw in); empty when
  // unreadable.
  QSize NaturalSize() const { return FNatural; }
  // Why the records cannot be played ('' when they can): damaged, truncated, beyond the bounds.
  const String& Error() const { return FError; }
  // What of the picture its records draw and cannot be drawn here ('' when all can): the first
  // record that draws with what no device here has (a flood fill, OpenGL, EMF+ records alone)
  // or of a type no table knows, named.
  String NotDrawn() const;
  // The bytes read.
  const TBytes& Data() const { return *FData; }

  // Plays the records with the picture's frame stretched into Target, in the painter's
  // coordinates and within its clip; draws nothing when Error() is set. The painter's state is
  // as it was afterwards.
  void Render(QPainter& Painter, const QRectF& Target) const override;
  // The same, saying what it cost: the work charged to the device (estimated nanoseconds, which
  // may pass the bound: it stops nothing) and the device's time bound, the records played, the
  // record the picture is cut at (0: none), whether the device stopped it (its memory, or the
  // guard), and whether it stopped because the job it drew for
  // on a worker was cancelled (BackgroundJobCancelled; not a fault of the picture).
  // ClipToTarget: nothing is drawn outside Target either (the painter's clip narrowed to it for
  // the play, in the play's own saved state). And the work it really took: the processor time
  // the playing thread spent on it (nanoseconds), against the guard it may spend (the device's
  // time bound), and whether the guard stopped it (DeviceBound then too: it is named).
  struct TPlayCost {
    double Work = 0, Bound = 0;
    std::size_t Played = 0;
    std::int64_t CutAt = 0;
    bool OverBound = false;  // cut at CutAt: drawn only in part on every device
    bool DeviceBound = false;
    bool Abandoned = false;
    double Cpu = 0, Guard = 0;
    bool Guarded = false;
    // Drawn whole: neither cut where every device cuts it, nor stopped on this one (its guard,
    // its memory, its job abandoned).
    bool Whole() const { return !OverBound && !DeviceBound && !Abandoned; }
  };
  TPlayCost RenderCosted(QPainter& Painter, const QRectF& Target, bool ClipToTarget = false) const;

  // Where every play of the records stops: decided once, by the charge pass at the picture's
  // own size, the first time a play or a walk asks (Decided says whether it was). Records:
  // how many records after the header are played; At: the record cut at, as messages count
  // them (0: the picture is whole).
  struct TCut {
    std::size_t Records = 0;
    std::int64_t At = 0;
    double Work = 0;  // what the records played cost at the picture's own size (the pass that decided)
    // The pixels, at the picture's own size, of the drawings among them that read the page (a
    // mix mode, a raster operation): on paper each is a raster patch; and of those paper writes
    // as a raster all the same (gradient triangles, each pixel weighed as many patch pixels as
    // writing it with its alpha takes).
    double PatchArea = 0;
  };
  // Decides it when it is not decided yet; false, nothing decided, when the job the charge pass
  // ran for was cancelled.
  bool Cut(TCut& Out) const;
  bool Decided() const { return FCutRecords.load(std::memory_order_acquire) != kUndecided; }
  // The charge pass alone, with a bound of one's own (tests): decides nothing.
  TCut CutWithin(double Bound) const;
  // The same play with the cut CutWithin gives for Bound (tests: a bound of nothing draws
  // nothing and says so).
  TPlayCost RenderWithin(QPainter& Painter, const QRectF& Target, double Bound) const;
  // Whether the picture is cut (decided and drawn only in part on every device).
  bool OverBound() const { return FOverBound->CutAt.load(std::memory_order_relaxed) > 0; }
  // Why the plays so far drew it only in part ('' when they drew it whole, or none was decided).
  String PlayedInPart() const { return FOverBound->Why(); }
  // The same, to be asked later: the flag outlives the records.
  std::shared_ptr<const TMetafileBoundFlag> BoundFlag() const { return FOverBound; }
  // Its texts in drawing order, where they land when stretched into Target (preview search).
  std::vector<TKeptText> Texts(const QRectF& Target) const override;
  // This object: every read of the same bytes while one is alive is this object; null when it
  // cannot be played.
  const void* SharedKey() const override { return FError.empty() ? this : nullptr; }
  // Decides where every play stops (Cut), when it is not decided yet.
  void Prepare() const override;

  ~TMetafileRecords() override;
  TMetafileRecords(const TMetafileRecords&) = delete;
  TMetafileRecords& operator=(const TMetafileRecords&) = delete;

  // Where the records lie and what their header says, for the player (MetafilePlay*.cpp).
  struct TLayout;
  const TLayout& Layout() const { return *FLayout; }

protected:
  // Made by Read alone (in one block with its count, as a class of its own there).
  explicit TMetafileRecords(std::shared_ptr<const TBytes> Data);

private:
  TPlayCost Play(QPainter& Painter, const QRectF& Target, bool ClipToTarget, const TCut& Cut) const;
  static constexpr std::size_t kUndecided = ~std::size_t(0);

  std::shared_ptr<const TBytes> FData;
  bool FEnhanced = false;
  QSize FNatural;
  String FError;
  std::unique_ptr<TLayout> FLayout;
  const std::shared_ptr<TMetafileBoundFlag> FOverBound = std::make_shared<TMetafileBoundFlag>();
  // The records every play plays, kUndecided until the charge pass has run (set once; a pass
  // run twice at once by two threads sets the same).
  mutable std::atomic<std::size_t> FCutRecords{kUndecided};
  // What those records cost at the picture's own size (set before FCutRecords is).
  mutable std::atomic<double> FCutWork{0}, FCutPatchArea{0};
};

// How many plays ran inside a window's paint (on the user-interface thread) since the program
// started: none should, a window shows images its pictures were drawn into by workers
// (MetafileWindowImages.cpp). For tests.
long MetafilePlaysInWindowPaints();
// For tests: called on the playing thread at every step of a long drawing inside one record
// that asks whether the play goes on (a glyph's outline, rows of a bitmap, a gradient, a patch,
// a region; TRecordPlayer::Going), while it still does, before the answer; null: none. A test
// catches a play inside a record there, and sees where it stops.
void SetMetafileStepProbe(void (*Probe)());
// For tests: every play's guard (the processor time it may spend) this many nanoseconds
// instead of its device's time bound; negative: the bound again.
void SetMetafileGuardForTests(double Nanoseconds);
// For tests: the processor time (nanoseconds) every play's guard reads, instead of the playing
// thread's own; null: the thread's again. A clock that stands still lets every play go on
// whatever it takes; one that leaps passes any guard at its next reading.
void SetMetafileCpuClockForTests(double (*Clock)());
