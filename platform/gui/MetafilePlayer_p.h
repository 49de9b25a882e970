#pragma once
// Private to platform/gui: metafiles from outside played once into a drawing the toolkit
// renders. A WMF is converted to SVG by libwmf, an EMF by libemf2svg; the toolkit's SVG
// renderer parses the result, and the picture is rendered from it at the size each draw asks
// for (the last size is kept). A file whose records cannot be played keeps the reason.
#include "core/System.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <memory>

class QSvgRenderer;

class TMetafilePlayer {
public:
  TMetafilePlayer(const TBytes& Data, bool Enhanced);
  ~TMetafilePlayer();
  TMetafilePlayer(const TMetafilePlayer&) = delete;
  TMetafilePlayer& operator=(const TMetafilePlayer&) = delete;

  bool Playable() const { return FError.empty(); }
  // Why the records cannot be played; '' when they can.
  const String& Error() const { return FError; }
  // The converted drawing.
  const QByteArray& Svg() const { return FSvg; }
  // The drawing's own size in pixels at 96 dpi (what the file says, else the drawing's).
  QSize NaturalSize() const { return FNatural; }
  // The picture stretched to Size, transparent where it draws nothing; a null image when it
  // cannot be played.
  const QImage& Image(QSize Size);

private:
  void PlayWmf(const TBytes& Data);
  void PlayEmf(const TBytes& Data);
  void Parse();

  String FError;
  QByteArray FSvg;
  QSize FNatural;
  std::unique_ptr<QSvgRenderer> FRenderer;
  QImage FImage;  // the last size drawn
};
