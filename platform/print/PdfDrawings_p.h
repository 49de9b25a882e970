#pragma once
// Private to platform/print: the drawings of a PDF document held once, however often they are
// drawn (200 pictures of one metafile are one drawing and 200 references to it). The PDF
// writer of the toolkit has no shared drawings: each drawing is rendered once onto a page of a
// document of its own, each draw of it puts a small marker image where it goes, and when the
// document is finished each marker becomes that page as a form XObject, placed by the
// marker's own mapping and within its clip. Nothing but markers is changed.
#include "gui/KeptDrawing_p.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QPdfWriter;
class QPDF;

class TPdfDrawings : public TDrawingSharer {
public:
  TPdfDrawings();
  ~TPdfDrawings() override;
  void Draw(QPainter& Painter, const QRectF& Target, const std::shared_ptr<const void>& Key, const QSizeF& Size,
            const std::function<void(QPainter&, const QRectF&)>& Render) override;

  // How many distinct drawings were drawn.
  std::size_t Count() const { return FKept.size(); }
  // Whether the drawing Key stands for is written once for all its draws.
  bool Shares(const void* Key) const { return FIds.count(Key) > 0; }
  // The drawing Key stands for is drawn where it is drawn from now on, as it would be without
  // a sharer (its device draws it once); not for a drawing shared already.
  void DrawStraight(const void* Key);
  // Writes the finished document through Write: Pdf with each marker made its drawing and,
  // with JoinedForms (text in Arabic joined forms was drawn), its fonts reading those forms as
  // letters; Pdf as it is when there is nothing to do. Throws std::exception (the reason) when
  // the document cannot be read or written.
  void Finish(const QByteArray& Pdf, bool JoinedForms, const std::function<void(const char*, std::size_t)>& Write);

  // The marker image of drawing Id, and the Id a marker's size and 1-bit rows (from the top,
  // each padded to a whole byte, a set bit white) stand for; -1 when they are no marker.
  static QImage Marker(std::size_t Id);
  static long long MarkerId(int Width, int Height, const unsigned char* Bits, std::size_t Size);

private:
  // Each marker of the document made its drawing.
  void PlaceDrawings(QPDF& Doc);
  // Every font's ToUnicode map reading joined forms as letters (PdfText_p.h).
  static void ReadJoinedFormsAsLetters(QPDF& Doc);
  struct TKept {
    std::shared_ptr<const void> Key;
    QImage Marker;
  };
  std::vector<TKept> FKept;
  // Looked up at every draw of a drawing: hashed, not walked down a tree of cold nodes.
  std::unordered_map<const void*, std::size_t> FIds;
  std::unordered_set<const void*> FStraight;
  QBuffer FPages;  // the drawings' own document, a page each
  std::unique_ptr<QPdfWriter> FWriter;
  QPainter FPainter;
};
