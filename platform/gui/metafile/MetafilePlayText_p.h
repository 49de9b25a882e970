#pragma once
// Private to the metafile player: its fonts, a text record's run, and 8-bit text read in a
// font's character set (MetafilePlayText.cpp). The faces it realises of its fonts are the ones
// every play of the same font shares on the window's thread (SharedFace).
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

// A font record's numbers (escapement and orientation held within a turn, the weight within
// 0..1000) and its eight bytes from italic to pitch and family (the face name aside).
void SetLogFont(LOGFONT& Lf, int Height, int Width, int Escapement, int Orientation, int Weight,
                const TRecordView& Flags);

// What a text record draws.
struct TPlayTextRun {
  QPointF Reference;       // logical
  QString Text;
  std::vector<double> Dx;  // logical advances, one per UTF-16 unit, or none
  // ETO_PDY: the advances up the font's vertical direction, one per UTF-16 unit, or none.
  std::vector<double> Dy;
  unsigned Options = 0;
  QRectF Box;              // logical; with ETO_OPAQUE / ETO_CLIPPED
  bool HasBox = false;
  bool Advanced = false;   // the record's graphics mode is GM_ADVANCED
};

// 8-bit text in a character set (GBK for the sets that stand for the system's own): for each
// byte, ByteUnits (when given) gets the index of the UTF-16 unit its character starts, -1 for
// the other bytes of a character.
QString DecodeCharset8Bit(std::string_view Bytes, int Charset, std::vector<int>* ByteUnits);
