#pragma once
// Private to platform/gui: metafiles from outside played into a drawing the toolkit renders.
// The records are played apart from the program, by the metafile player (MetafileProcess_p.h),
// into SVG, on threads of their own: a picture starts playing when it is made (a report's
// pictures play side by side while it loads) and is waited for when first drawn or asked,
// the program's window answering meanwhile (TPictureWaitLimit bounds the wait of the
// pictures drawn together). What played is kept for the process (by the bytes), so the same
// metafile is played once however many pictures hold it. The toolkit's SVG renderer parses
// the result (once for the players of the same bytes on a thread); the picture is rendered from it at the size each draw asks for (the last size
// is kept), or drawn as the painter's own vectors on a printer, a PDF or a recorded page (with
// its texts as text beneath their outlines on a printer or a PDF). A file whose records cannot
// be played keeps the reason.
#include "core/System.h"
#include "gui/KeptDrawing_p.h"
#include "gui/SvgTextLayer_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <chrono>
#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;
struct TMetafileSvg;
struct TMetafilePlay;

class TMetafilePlayer : public TKeptDrawing {
public:
  TMetafilePlayer(const TBytes& Data, bool Enhanced);
  ~TMetafilePlayer() override;
  TMetafilePlayer(const TMetafilePlayer&) = delete;
  TMetafilePlayer& operator=(const TMetafilePlayer&) = delete;

  // Each of these waits for the play first (within the wait limit in force).
  bool Playable() { return Settle() && FError.empty(); }
  // Why the records cannot be played (or are not played yet, the wait being over); '' when
  // they can.
  const String& Error();
  // The converted drawing.
  const QByteArray& Svg();
  // The drawing's own size in pixels at 96 dpi (what the file says, else the drawing's).
  QSize NaturalSize();
  // The picture stretched to Size, transparent where it draws nothing; a null image when it
  // cannot be played.
  const QImage& Image(QSize Size);
  // Draws the picture stretched into Target in the painter's coordinates as the painter's own
  // paths and text; false when it cannot be played.
  bool Render(QPainter& Painter, const QRectF& Target);
  // The same, once it has played (a page that kept it replayed).
  void Render(QPainter& Painter, const QRectF& Target) const override;
  // The drawing's texts stretched into Target, once it has played; none before.
  std::vector<TKeptText> Texts(const QRectF& Target) const override;
  // The played drawing, which the players of the same bytes share; null before it played.
  const void* SharedKey() const override { return FSettled && FRenderer ? FPlayed.get() : nullptr; }

  // Forgets what played (tests that change the player).
  static void ForgetPlayed();
  // Waits until no picture is playing or waiting to (tests that start the next part clean).
  static void WaitForPlays();

private:
  // Takes the play's outcome once it is over; false while it is still playing.
  bool Settle();
  void Parse();

  std::shared_ptr<TMetafilePlay> FPlay;
  bool FEnhanced = false;
  bool FSettled = false;
  std::shared_ptr<const TMetafileSvg> FPlayed;
  String FError;
  QByteArray FSvg;  // over FPlayed's text
  QSize FNatural;
  // The parsed drawing, shared with the players of the same bytes on this thread.
  std::shared_ptr<QSvgRenderer> FRenderer;
  std::shared_ptr<const std::vector<TSvgText>> FTexts;  // for the text layer on printers and PDF
  QImage FImage;  // the last size drawn
};

// How many pictures play side by side: the processors this process may run on (a player is
// one process working on one of them), at least 2 and at most 8.
int MetafilePlayThreadCount();

// The end of the wait for pictures in force on this thread (TPictureWaitLimit); the latest
// time there is when none is.
std::chrono::steady_clock::time_point PictureWaitUntil();
