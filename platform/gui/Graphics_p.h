#pragma once
// Private to platform/gui and its tests: the pixels of bitmaps and icons, and canvases on
// images and painters.
#include "gui/Graphics.h"
#include "gui/QtBridge_p.h"

#include <QtGui/QImage>

// An icon's pixels: Qt's image under a name of the layer's own.
class TIconImage : public QImage {
public:
  using QImage::QImage;
  using QImage::operator=;
  TIconImage(const QImage& Other) : QImage(Other) {}
};

// The pixels of a bitmap as the layer holds them (painting on it ends first).
QImage& ImageOf(TBitmap& Bitmap);
const QImage& ImageOf(const TBitmap& Bitmap);
QImage& ImageOf(TIcon& Icon);

// Forgets the metafiles read so far (Pictures.h: every picture of the same bytes shares one
// reading): pictures made afterwards read their bytes again, those made before keep theirs. For
// measuring a first reading.
void ForgetReadMetafiles();

// How many BMP files were decoded so far (a file read again whose decoding is kept is not
// decoded again), for tests.
long BmpFilesDecoded();

// Picture files decoded, kept by their bytes and Variant (how they were decoded: the scale of
// a JPEG): a file read again, as each page of a prepared report that holds a picture reads it,
// is decoded once. Format is the decoder's own note (a bitmap's pixel format).
struct TDecodedPicture {
  QImage Image;
  int Format = 0;
};
bool FindDecodedPicture(const TBytes& Data, int Variant, TDecodedPicture& Out);
void KeepDecodedPicture(const TBytes& Data, int Variant, const TDecodedPicture& Decoded);
