#include "gui/MetafilePlayer_p.h"

#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// A rendered picture larger than this many pixels is rendered smaller and stretched.
constexpr qint64 kMaxPixels = qint64(4096) * 4096;

const char* WmfErrorText(wmf_error_t e) {
  switch (e) {
    case wmf_E_InsMem: return "not enough memory to play it";
    case wmf_E_BadFormat: return "its records are damaged";
    case wmf_E_EOF: return "its records end before the metafile does";
    default: return "its records cannot be played";
  }
}

// The library sizes its buffer for one record by the header's largest record (in 16-bit
// words) before it reads any: a header that claims a record longer than the whole file is
// damaged, and must not make the library ask for gigabytes. The header follows the placeable
// header when there is one.
bool WmfHeaderFits(const std::vector<unsigned char>& Data) {
  auto le32 = [&](std::size_t at) {
    return std::uint32_t(Data[at]) | std::uint32_t(Data[at + 1]) << 8 | std::uint32_t(Data[at + 2]) << 16 |
           std::uint32_t(Data[at + 3]) << 24;
  };
  const std::size_t start = Data.size() >= 4 && le32(0) == 0x9AC6CDD7u ? 22 : 0;
  if (Data.size() < start + 18) return false;
  const std::uint64_t maxRecordBytes = std::uint64_t(le32(start + 12)) * 2;
  return maxRecordBytes <= Data.size() - start;
}

// The library's handle, released on every path.
struct TWmfApi {
  wmfAPI* Api = nullptr;
  bool Open = false;
  ~TWmfApi() {
    if (Open) wmf_mem_close(Api);
    if (Api) wmf_api_destroy(Api);
  }
};

}  // namespace

TMetafilePlayer::TMetafilePlayer(const TBytes& Data, bool Enhanced) {
  if (Enhanced) PlayEmf(Data);
  else PlayWmf(Data);
  if (FError.empty()) Parse();
}

TMetafilePlayer::~TMetafilePlayer() = default;

void TMetafilePlayer::PlayWmf(const TBytes& Data) {
  if (!WmfHeaderFits(Data)) {
    FError = String("Metafile cannot be played: ") + WmfErrorText(wmf_E_BadFormat);
    return;
  }
  TWmfApi w;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmf_error_t e = wmf_api_create(&w.Api, flags, &options);
  if (e != wmf_E_None) {
    FError = String("Metafile cannot be played: ") + WmfErrorText(e);
    return;
  }
  // The library reads the bytes in place and never writes them.
  e = wmf_mem_open(w.Api, const_cast<unsigned char*>(Data.data()), long(Data.size()));
  w.Open = e == wmf_E_None;
  wmfD_Rect box{};
  if (e == wmf_E_None) e = wmf_scan(w.Api, 0, &box);
  unsigned int width = 0, height = 0;
  if (e == wmf_E_None) e = wmf_display_size(w.Api, &width, &height, 96, 96);
  if (e == wmf_E_None && (width == 0 || height == 0 || width > 100000 || height > 100000)) e = wmf_E_BadFormat;
  if (e != wmf_E_None) {
    FError = String("Metafile cannot be played: ") + WmfErrorText(e);
    return;
  }
  wmf_svg_t* device = WMF_SVG_GetData(w.Api);
  device->out = wmf_stream_create(w.Api, nullptr);
  device->Description = const_cast<char*>("");
  device->bbox = box;
  device->width = width;
  device->height = height;
  e = wmf_play(w.Api, 0, &box);
  char* svg = nullptr;
  unsigned long length = 0;
  wmf_stream_destroy(w.Api, device->out, &svg, &length);
  if (svg) {
    FSvg = QByteArray(svg, qsizetype(length));
    wmf_free(w.Api, svg);
  }
  if (e != wmf_E_None) FError = String("Metafile cannot be played: ") + WmfErrorText(e);
  FNatural = QSize(int(width), int(height));
}

void TMetafilePlayer::PlayEmf(const TBytes& Data) {
  generatorOptions options{};
  options.nameSpace = const_cast<char*>("");
  options.svgDelimiter = true;
  char* svg = nullptr;
  size_t length = 0;
  // The converter does not write the bytes it reads.
  const int ok = emf2svg(reinterpret_cast<char*>(const_cast<Byte*>(Data.data())), Data.size(), &svg, &length, &options);
  if (svg) FSvg = QByteArray(svg, qsizetype(length));
  std::free(svg);
  if (ok != 1 || FSvg.isEmpty()) FError = "Enhanced metafile cannot be played: its records are damaged";
}

void TMetafilePlayer::Parse() {
  FRenderer = std::make_unique<QSvgRenderer>(FSvg);
  if (!FRenderer->isValid()) {
    FError = "Metafile cannot be played: its drawing cannot be rendered";
    FRenderer.reset();
    return;
  }
  if (FNatural.isEmpty()) FNatural = FRenderer->defaultSize();
}

const QImage& TMetafilePlayer::Image(QSize Size) {
  if (!FRenderer || Size.isEmpty()) {
    FImage = QImage();
    return FImage;
  }
  const qint64 pixels = qint64(Size.width()) * Size.height();
  if (pixels > kMaxPixels) {
    const double k = std::sqrt(double(kMaxPixels) / double(pixels));
    Size = QSize(std::max(1, int(Size.width() * k)), std::max(1, int(Size.height() * k)));
  }
  if (FImage.size() == Size) return FImage;
  FImage = QImage(Size, QImage::Format_ARGB32_Premultiplied);
  FImage.fill(Qt::transparent);
  QPainter p(&FImage);
  p.setRenderHint(QPainter::Antialiasing);
  FRenderer->render(&p, QRectF(0, 0, Size.width(), Size.height()));
  return FImage;
}
