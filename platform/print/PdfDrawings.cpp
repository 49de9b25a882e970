// The library's pointers are the standard shared pointers here.
#define POINTERHOLDER_TRANSITION 4
#include "print/PdfDrawings_p.h"
#include "print/PdfText_p.h"
#include "core/UserTexts.h"

#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// A marker is 61 by 3 one-bit pixels: a fixed row, the drawing's number and its complement.
// No picture of a report looks like it, and the PDF writer keeps one-bit images exactly.
constexpr int kMarkerWidth = 61, kMarkerHeight = 3;
constexpr std::uint64_t kMarkerBits = (std::uint64_t(1) << kMarkerWidth) - 1;
constexpr std::uint64_t kMarkerMagic = 0x0B5E7A1DC3F096E5ull & kMarkerBits;

// The drawings' pages: their longer side this many points, at this resolution (ten device
// pixels a point, so the page is a whole number of pixels).
constexpr int kDrawingPoints = 720;
constexpr int kDrawingDpi = 720;

std::uint64_t MarkerRow(const unsigned char* Row) {
  std::uint64_t v = 0;
  for (int x = 0; x < kMarkerWidth; ++x)
    if (Row[x / 8] & (0x80 >> (x % 8))) v |= std::uint64_t(1) << x;
  return v;
}

// Page as a form XObject. The writer puts a page's drawing in one content stream: that
// stream becomes the form, its bytes as they are (compressed once, by the writer); a page of
// another making is drawn by a form made of its contents.
QPDFObjectHandle FormOf(QPDFPageObjectHelper& Page) {
  std::vector<QPDFObjectHandle> contents = Page.getPageContents();
  if (contents.size() != 1 || !contents[0].isStream()) return Page.getFormXObjectForPage();
  QPDFObjectHandle dict = contents[0].getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(Page.getMediaBox().getArrayAsRectangle()));
  dict.replaceKey("/Resources", Page.getAttribute("/Resources", false));
  return contents[0];
}

// The finished document's bytes handed on as they are written, gathered into blocks (the
// writer writes a token at a time).
class TWritePipeline : public Pipeline {
public:
  explicit TWritePipeline(const std::function<void(const char*, std::size_t)>& Write)
      : Pipeline("document", nullptr), FWrite(Write) {
    FBlock.reserve(kBlock);
  }
  void write(unsigned char const* Data, std::size_t Length) override {
    if (FBlock.size() + Length > kBlock) Flush();
    if (Length >= kBlock) FWrite(reinterpret_cast<const char*>(Data), Length);
    else FBlock.append(reinterpret_cast<const char*>(Data), Length);
  }
  void finish() override { Flush(); }

private:
  static constexpr std::size_t kBlock = 256 * 1024;
  void Flush() {
    if (!FBlock.empty()) FWrite(FBlock.data(), FBlock.size());
    FBlock.clear();
  }
  const std::function<void(const char*, std::size_t)>& FWrite;
  std::string FBlock;
};

}  // namespace

TPdfDrawings::TPdfDrawings() = default;

TPdfDrawings::~TPdfDrawings() {
  if (FPainter.isActive()) FPainter.end();
}

QImage TPdfDrawings::Marker(std::size_t Id) {
  QImage image(kMarkerWidth, kMarkerHeight, QImage::Format_Mono);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  const std::uint64_t rows[kMarkerHeight] = {kMarkerMagic, Id & kMarkerBits, ~Id & kMarkerBits};
  for (int y = 0; y < kMarkerHeight; ++y)
    for (int x = 0; x < kMarkerWidth; ++x) image.setPixel(x, y, uint((rows[y] >> x) & 1));
  return image;
}

long long TPdfDrawings::MarkerId(int Width, int Height, const unsigned char* Bits, std::size_t Size) {
  constexpr std::size_t row = (kMarkerWidth + 7) / 8;
  if (Width != kMarkerWidth || Height != kMarkerHeight || Size != row * kMarkerHeight) return -1;
  std::uint64_t rows[kMarkerHeight];
  for (int y = 0; y < kMarkerHeight; ++y) rows[y] = MarkerRow(Bits + row * std::size_t(y));
  // The writer may keep white as 0 instead, turning every bit.
  if (rows[0] == (~kMarkerMagic & kMarkerBits))
    for (std::uint64_t& r : rows) r = ~r & kMarkerBits;
  if (rows[0] != kMarkerMagic || rows[2] != (~rows[1] & kMarkerBits)) return -1;
  return (long long)rows[1];
}

void TPdfDrawings::Draw(QPainter& Painter, const QRectF& Target, const std::shared_ptr<const void>& Key,
                        const QSizeF& Size, const std::function<void(QPainter&, const QRectF&)>& Render) {
  if (FStraight.count(Key.get())) {
    Render(Painter, Target);
    return;
  }
  auto it = FIds.find(Key.get());
  if (it == FIds.end()) {
    // Its page has the drawing's proportions (a point at least each way).
    const double longer = std::max(Size.width(), Size.height());
    const double k = longer > 0 ? kDrawingPoints / longer : 1;
    const QSizeF points(std::clamp(std::round(Size.width() * k), 1.0, double(kDrawingPoints)),
                        std::clamp(std::round(Size.height() * k), 1.0, double(kDrawingPoints)));
    const QPageLayout layout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                             QMarginsF());
    if (!FWriter) {
      FPages.open(QIODevice::WriteOnly);
      FWriter = std::make_unique<QPdfWriter>(&FPages);
      FWriter->setResolution(kDrawingDpi);
      FWriter->setPageLayout(layout);
      if (!FPainter.begin(FWriter.get())) throw std::runtime_error(SPdfDrawingsUnwritable);
    } else {
      FWriter->setPageLayout(layout);
      FWriter->newPage();
    }
    FPainter.save();
    const double pixels = double(kDrawingDpi) / 72;
    Render(FPainter, QRectF(0, 0, points.width() * pixels, points.height() * pixels));
    FPainter.restore();
    it = FIds.emplace(Key.get(), FKept.size()).first;
    FKept.push_back({Key, Marker(FKept.size())});
  }
  Painter.drawImage(Target, FKept[it->second].Marker);
}

void TPdfDrawings::DrawStraight(const void* Key) {
  if (!Shares(Key)) FStraight.insert(Key);
}

void TPdfDrawings::Finish(const QByteArray& Pdf, bool JoinedForms, const std::function<void(const char*, std::size_t)>& Write) {
  if (FKept.empty() && !JoinedForms) {
    Write(Pdf.constData(), std::size_t(Pdf.size()));
    return;
  }
  QPDF doc;
  doc.setSuppressWarnings(true);
  doc.processMemoryFile("document", Pdf.constData(), std::size_t(Pdf.size()));
  if (JoinedForms) ReadJoinedFormsAsLetters(doc);
  if (!FKept.empty()) PlaceDrawings(doc);
  // A drawing whose every draw fell outside its clip has no marker left: it is not written.
  QPDFWriter writer(doc);
  // Written straight through, not gathered in memory first.
  TWritePipeline out(Write);
  writer.setOutputPipeline(&out);
  // The writer's streams go as they are, compressed once.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setDeterministicID(true);
  writer.write();
  out.finish();  // the rest, should the writer not have finished its output
}

void TPdfDrawings::PlaceDrawings(QPDF& doc) {
  FPainter.end();
  FWriter.reset();
  const QByteArray pages = FPages.data();
  QPDF drawings;
  drawings.setSuppressWarnings(true);
  drawings.processMemoryFile("drawings", pages.constData(), std::size_t(pages.size()));
  std::vector<QPDFPageObjectHelper> drawingPages = QPDFPageDocumentHelper(drawings).getAllPages();
  if (drawingPages.size() != FKept.size()) throw std::runtime_error(SPdfDrawingsLackPages);

  std::vector<QPDFObjectHandle> forms(FKept.size());
  // Drawing Id as a form XObject of the document, its page's box mapped onto the unit square
  // the marker image filled.
  auto form = [&](std::size_t Id) {
    if (!forms[Id].isInitialized()) {
      QPDFObjectHandle f = doc.copyForeignObject(FormOf(drawingPages[Id]));
      const QPDFObjectHandle::Rectangle box = f.getDict().getKey("/BBox").getArrayAsRectangle();
      const double w = box.urx - box.llx, h = box.ury - box.lly;
      if (!(w > 0 && h > 0)) throw std::runtime_error(SPdfDrawingEmpty);
      f.getDict().replaceKey("/Matrix", QPDFObjectHandle::newArray(QPDFMatrix(1 / w, 0, 0, 1 / h, -box.llx / w, -box.lly / h)));
      forms[Id] = f;
    }
    return forms[Id];
  };
  std::map<QPDFObjGen, long long> seen;  // image XObjects looked at: the drawing each stands for, or -1
  auto markerOf = [&](QPDFObjectHandle Object) -> long long {
    if (!Object.isStream()) return -1;
    auto [at, added] = seen.emplace(Object.getObjGen(), -1);
    if (!added) return at->second;
    QPDFObjectHandle dict = Object.getDict();
    if (!dict.getKey("/Subtype").isNameAndEquals("/Image") || !dict.getKey("/Width").isInteger() ||
        !dict.getKey("/Height").isInteger() || dict.getKey("/BitsPerComponent").getIntValueAsInt() != 1)
      return -1;
    const int width = dict.getKey("/Width").getIntValueAsInt(), height = dict.getKey("/Height").getIntValueAsInt();
    if (width != kMarkerWidth || height != kMarkerHeight) return -1;
    std::shared_ptr<Buffer> bits;
    try {
      bits = Object.getStreamData(qpdf_dl_generalized);
    } catch (const std::exception&) {
      return -1;  // not the writer's own lossless encoding: a picture, not a marker
    }
    const long long id = MarkerId(width, height, bits->getBuffer(), bits->getSize());
    return at->second = (id >= 0 && std::size_t(id) < FKept.size()) ? id : -1;
  };
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
    QPDFObjectHandle xobjects = page.getAttribute("/Resources", false).getKey("/XObject");
    if (!xobjects.isDictionary()) continue;
    for (const std::string& name : xobjects.getKeys()) {
      const long long id = markerOf(xobjects.getKey(name));
      if (id < 0) continue;
      xobjects.replaceKey(name, form(std::size_t(id)));
    }
  }
}

void TPdfDrawings::ReadJoinedFormsAsLetters(QPDF& doc) {
  for (QPDFObjectHandle object : doc.getAllObjects()) {
    if (!object.isDictionary() || !object.hasKey("/ToUnicode")) continue;
    QPDFObjectHandle map = object.getKey("/ToUnicode");
    if (!map.isStream()) continue;
    std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
    bool changed = false;
    const std::string text =
        ToUnicodeAsLetters(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), changed);
    if (changed) map.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
}
