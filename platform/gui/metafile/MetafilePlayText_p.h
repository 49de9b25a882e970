#pragma once
// Private to the metafile player: its fonts, the faces it realises of them, a text record's
// run, and 8-bit text read in a font's character set (MetafilePlayText.cpp).
#include "gui/metafile/MetafilePlayRecord_p.h"
#include "gui/QtBridge_p.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QRawFont>

#include <memory>
#include <string_view>
#include <vector>

struct TPlayFont {
  LOGFONT Lf;
  mutable double CellToEm = 0;  // em per pixel of cell height, measured when first needed
};

// A font realised at one size in out pixels, kept for the play; its face is the one every play
// of the same font shares on the window's thread (SharedFace).
struct TPlayFace {
  TPlayFace(std::shared_ptr<const TPlayFont> Of_, std::shared_ptr<const TFontFace> Made_)
      : Of(std::move(Of_)), Made(std::move(Made_)), Font(Made->Font), Metrics(Font), Ascent(Metrics.ascent()),
        Descent(Metrics.descent()) {}
  std::shared_ptr<const TPlayFont> Of;  // held, as the key to its face
  std::shared_ptr<const TFontFace> Made;
  QFont Font;
  QFontMetricsF Metrics;
  // Asked once: each text places its cell by them several times, and each ask finds the
  // font's engine again.
  double Ascent, Descent;
  mutable QRawFont Raw;  // taken when a text first needs it
  mutable int GlyphCount = 0;  // the glyphs Raw's face holds
  mutable bool RawMade = false;
};

// A font record's numbers (escapement and orientation held within a turn, the weight within
// 0..1000) and its eight bytes from italic to pitch and family (the face name aside).
void SetLogFont(LOGFONT& Lf, int Height, int Width, int Escapement, int Orientation, int Weight,
                const TRecordView& Flags);

// What a text record draws.
struct TPlayTextRun {
  QPointF Reference;       // logical
  QString Text;
  std::vector<double> Dx;  // logical advances, one per UTF-16 unit, or none
  unsigned Options = 0;
  QRectF Box;              // logical; with ETO_OPAQUE / ETO_CLIPPED
  bool HasBox = false;
  bool Advanced = false;   // the record's graphics mode is GM_ADVANCED
};

// 8-bit text in a character set (GBK for the sets that stand for the system's own): for each
// byte, ByteUnits (when given) gets the index of the UTF-16 unit its character starts, -1 for
// the other bytes of a character.
QString DecodeCharset8Bit(std::string_view Bytes, int Charset, std::vector<int>* ByteUnits);
