#pragma once
// Private to platform/gui: metafiles from outside played once into a drawing the toolkit
// renders. The records are played apart from the program, by the metafile player
// (MetafileProcess_p.h), into SVG; what played is kept for the process (by the bytes), so the
// same metafile is played once however many pictures hold it. The toolkit's SVG renderer
// parses the result, and the picture is rendered from it at the size each draw asks for (the
// last size is kept). A file whose records cannot be played keeps the reason.
#include "core/System.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <memory>

class QSvgRenderer;
struct TMetafileSvg;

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

  // Forgets what played (tests that change the player).
  static void ForgetPlayed();

private:
  void Parse();

  std::shared_ptr<const TMetafileSvg> FPlayed;
  String FError;
  QByteArray FSvg;  // over FPlayed's text
  QSize FNatural;
  std::unique_ptr<QSvgRenderer> FRenderer;
  QImage FImage;  // the last size drawn
};
