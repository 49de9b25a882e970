// The metafile player on its own: the bytes are read as a metafile (a WMF, placeable or not, or
// an EMF, whichever they are) and, when they can be played, played onto a bitmap's painter at
// two sizes, one of them far from the drawing's proportions, and onto a recording as paper
// draws it (vectors, patches of pixels, runs of rectangles mixed by XOR), and their texts are
// taken where they would be drawn. Whatever the bytes hold, reading and playing end, within memory bounded
// by their size; bytes that cannot be played say why.
#include "FuzzSupport.h"

#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPicture>

#include <cstdlib>

namespace {
volatile qsizetype Letters = 0;  // what the texts hold, so that taking them is not left out
}  // namespace

KELM_FUZZ_TARGET({
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(TBytes(Data, Data + Size));
  if (!records) std::abort();
  if (!records->Error().empty()) return 0;
  for (const QSize size : {QSize(64, 48), QSize(7, 300)}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    const QRectF target(QPointF(1, 2), QSizeF(size.width() - 2, size.height() - 3));
    records->Render(painter, target);
    // Every text is taken with its box, as a page's find walks them.
    for (const TKeptText& t : records->Texts(target)) Letters = Letters + t.Text.size() + qsizetype(t.Bounds.width() > 0);
  }
  QPicture recording;
  {
    QPainter painter(&recording);
    records->Render(painter, QRectF(1, 2, 62, 45));
  }
  Letters = Letters + recording.size();
  return 0;
})
