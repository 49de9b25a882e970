#pragma once
// Private to the metafile player: palettes, device-independent bitmaps read within their
// record, and the corners of gradients (MetafilePlayBitmaps.cpp).
#include "gui/metafile/MetafilePlayRecord_p.h"

#include <QtGui/QImage>
#include <QtGui/QPolygonF>
#include <QtCore/QPointF>

#include <cstdint>
#include <vector>

// A logical palette. Its entries change in place (SETPALETTEENTRIES, RESIZEPALETTE): to GDI it
// is one object, and every state that selected it sees the change. At most kMaxPaletteEntries.
struct TPlayPalette {
  mutable std::vector<QRgb> Entries;
  // Values from entry Start on, as far as the palette goes.
  void Set(std::size_t Start, const std::vector<QRgb>& Values) const;
  // Count entries, new ones black.
  void Resize(std::size_t Count) const;
};
constexpr std::size_t kMaxPaletteEntries = 1024;
// Count palette entries of a record from At, as many as it holds (at most kMaxPaletteEntries):
// red, green, blue and flags each, as both formats keep them.
std::vector<QRgb> PaletteEntries(const TRecordView& R, std::size_t At, std::size_t Count);

// A corner of a gradient: where it is (logical) and its colour.
struct TPlayVertex {
  QPointF At;
  QRgb Colour;
};

// A device-independent bitmap: its header (BITMAPINFO) and its bits, each within the record;
// a null image (and Why) when it cannot be read or is beyond the bounds. Usage DIB_PAL_COLORS
// reads its colour table as indices into Palette. The fourth byte of a 32-bit BI_RGB pixel is
// its alpha with KeepAlpha only (a blend of the source's alpha); otherwise the pixel is opaque.
QImage DecodeDib(TRecordView Info, TRecordView Bits, std::uint32_t Usage, const TPlayPalette* Palette,
                 bool KeepAlpha = false, String* Why = nullptr);

// The pixels of a raster patch as runs along its rows: row Y's runs are Runs[RowStart[Y]] up to
// Runs[RowStart[Y + 1]], sorted by X, apart; a run's Label (1 to 31) names its colour.
struct TPatchRuns {
  struct TRun {
    int X0, X1;  // [X0, X1)
    std::uint8_t Label;
  };
  std::vector<TRun> Runs;
  std::vector<int> RowStart;  // one more than the rows
  int Rows() const { return int(RowStart.size()) - 1; }
};

// The outline of the pixels of the runs whose label is in Labels (bit L for label L), as closed
// polygons in the pixels' corners' grid: filled by the even-odd rule they cover those pixels.
// Straight edges are one edge; stairs of single pixels within Tolerance of a straight edge are
// that edge (0 keeps every corner). Returns how many corners the polygons have.
std::size_t OutlineOfRuns(const TPatchRuns& Runs, std::uint32_t Labels, double Tolerance, std::vector<QPolygonF>& Out);
