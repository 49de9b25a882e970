#pragma once
// A metafile from outside (WMF, placeable WMF, EMF) as a picture: its bytes kept as they are,
// its records read once and played onto whatever it is drawn on (metafile/README.md).
#include "core/System.h"
#include "gui/Pictures.h"

#include <memory>

class TPlayedMetafile;            // private to platform/gui/metafile
struct TMetafileBoundFlag;        // the same

// What is known of a picture's drawings past its cost bound after they were played, without
// the picture or its reading: a page kept for a PDF plays its pictures at the job's end, when
// the report's pages that held them may be gone.
class TMetafileBoundWatch {
public:
  // Why the picture was drawn only in part once that is known (SMetafileOverBound, cut where
  // its drawing at its own size passes its bound; SMetafileDeviceBound, a device's bounds
  // passed), else ''.
  String PlayError() const;
  // What the watch is known by: the same for every picture of the same reading; null when it
  // watches nothing (an empty picture, one that cannot be played).
  const void* Key() const { return FFlag.get(); }

private:
  friend class TForeignMetafile;
  std::shared_ptr<const TMetafileBoundFlag> FFlag;
};

// A WMF or EMF from outside, kept as its bytes (so it streams back unchanged). Its size comes
// from its header (the frame of an EMF, the box and units of a placeable WMF), else from its
// drawing. Its records are read once, when first drawn or asked (every picture of the same
// bytes shares the reading), and played onto whatever it is drawn on, stretched into the
// rectangle: a screen or a bitmap gets their pixels, paper and PDF their paths and text. A
// metafile whose records cannot be played draws its frame crossed from corner to corner, and
// PlayError says why.
class TForeignMetafile : public TGraphic {
  KELM_CLASS(TForeignMetafile, TGraphic)
public:
  TForeignMetafile() = default;
  void Assign(TPersistent* Source) override;
  int Width() const override { return FWidth; }
  void SetWidth(int v) override {
    FWidth = v;
    FSizeSet = true;
  }
  int Height() const override { return FHeight; }
  void SetHeight(int v) override {
    FHeight = v;
    FSizeSet = true;
  }
  bool Empty() const override { return !FData; }
  bool Enhanced() const { return FEnhanced; }
  const TBytes& Data() const;
  void Draw(TCanvas* Canvas, const TRect& Rect) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // Its data is its bytes alone: a size set by hand, or transparency, would not come back.
  bool AssignsAsWritten() const override { return FData && !FSizeSet && !Transparent(); }
  const TBytes* WrittenBlock() const override { return AssignsAsWritten() ? FData.get() : nullptr; }
  // Why the records cannot be played, or were played only in part (records that draw what
  // cannot be drawn here, a drawing past the picture's cost bound); '' when they play whole
  // (and for an empty metafile).
  String PlayError() const;
  String DrawError() const override { return PlayError(); }
  // A watch on the drawings of this picture past its cost bound, for drawings played later
  // than they were drawn (TMetafileBoundWatch).
  TMetafileBoundWatch BoundWatch() const;

private:
  const TPlayedMetafile& Played() const;
  std::shared_ptr<const TBytes> FData;  // null when empty; shared by copies and by the reading
  bool FEnhanced = false;
  int FWidth = 0, FHeight = 0;
  bool FSizeSet = false;  // the size set by hand, not the one the bytes give
  mutable std::shared_ptr<const TPlayedMetafile> FPlayed;  // shared by every picture of the same bytes
};
