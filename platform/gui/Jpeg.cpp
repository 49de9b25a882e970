// TJPEGImage over libjpeg: the compressed bytes are kept as read, decoded into a bitmap when
// drawn, and a bitmap assigned to it is compressed with the quality when the bytes are needed.
#include "gui/Jpeg.h"

#include "core/ClassBuilder.h"
#include "core/PiecesStream.h"
#include "gui/Graphics_p.h"
#include "gui/DibLayout_p.h"
#include "gui/QtBridge_p.h"
#include "core/UserTexts.h"
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the call that set up the handler. No C++ object with a destructor lives between the jump
// and its target in the functions below. Its own English message is not kept: the user reads
// the table's (the picture is damaged, too large, or cannot be compressed).
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

extern "C" void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

extern "C" void JpegSilent(j_common_ptr) {}

// What one decode may take: libjpeg's own memory (a file of several scans keeps every
// coefficient of the picture until its last scan) and its scans (each one a pass over the
// picture); a file asking for more is refused rather than decoded at any cost.
constexpr long kMaxJpegMemory = 256L << 20;
constexpr int kMaxJpegScans = 500;
constexpr std::int64_t kMaxJpegPixels = 8 * kMaxPicturePixels;
// FDrawnDenominator of a picture whose bytes could not be decoded for drawing.
constexpr int kUndecodable = -1;

extern "C" void JpegCountScans(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number <= kMaxJpegScans) return;
  std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

struct TJpegDecode {
  int Denominator = 1;     // 1, 2, 4 or 8: libjpeg scales the picture down while decoding
  bool Grayscale = false;
  bool HeaderOnly = false;
};

// The size in the header (HeaderOnly), or the picture decoded into Image (RGB32) at
// 1/Denominator of its size; false with a message when libjpeg cannot read it or the decoded
// picture would be larger than any drawing needs.
bool DecodeJpeg(const unsigned char* data, std::size_t size, const TJpegDecode& how, int* width, int* height,
                QImage* image, char* message) {
  jpeg_decompress_struct info;
  TJpegError error;
  jpeg_progress_mgr progress;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegErrorExit;
  error.Manager.output_message = JpegSilent;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    std::strcpy(message, SInvalidJpeg);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxJpegMemory;
  progress.progress_monitor = JpegCountScans;
  info.progress = &progress;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  *width = int(info.image_width);
  *height = int(info.image_height);
  if (how.HeaderOnly) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  info.scale_num = 1;
  info.scale_denom = unsigned(how.Denominator);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : how.Grayscale ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  if (std::int64_t(info.output_width) * info.output_height > kMaxPicturePixels) {
    jpeg_destroy_decompress(&info);
    std::strcpy(message, SJpegTooLarge);
    return false;
  }
  jpeg_start_decompress(&info);
  const int w = int(info.output_width), h = int(info.output_height), components = info.output_components;
  // One row at a time, in a buffer of libjpeg's own (freed with it, also after a failure),
  // straight into the image: the decode takes no more than the picture it makes.
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             JDIMENSION(w * components), 1);
  *image = QImage(w, h, QImage::Format_RGB32);
  if (image->isNull()) {
    jpeg_destroy_decompress(&info);
    std::strcpy(message, SOutOfMemory);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    auto* out = reinterpret_cast<QRgb*>(image->scanLine(int(info.output_scanline)));
    jpeg_read_scanlines(&info, row, 1);
    const unsigned char* s = row[0];
    for (int x = 0; x < w; ++x, s += components) {
      if (cmyk) {
        // Adobe writes CMYK inverted: each ink value is already 255 - ink.
        const int k = s[3];
        out[x] = qRgb(s[0] * k / 255, s[1] * k / 255, s[2] * k / 255);
      } else if (components == 1) {
        out[x] = qRgb(s[0], s[0], s[0]);
      } else {
        out[x] = qRgb(s[0], s[1], s[2]);
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// The smallest size libjpeg decodes a W x H picture at that still fills Target (or the
// largest the readers accept, when the target is larger): the denominator, at least From.
int DenominatorFor(int W, int H, QSize Target, int From) {
  int d = From;
  auto side = [](int n, int denom) { return (std::int64_t(n) + denom - 1) / denom; };
  while (d < 8 && side(W, d * 2) >= Target.width() && side(H, d * 2) >= Target.height()) d *= 2;
  while (d < 8 && side(W, d) * side(H, d) > kMaxPicturePixels) d *= 2;
  return d;
}

// The compressed bytes land in a buffer libjpeg allocates; the caller frees it, also after
// a failure.
bool EncodeJpeg(const unsigned char* rows, int width, int height, int components, int quality, bool progressive,
                unsigned char** buffer, unsigned long* length, char* message) {
  jpeg_compress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegErrorExit;
  error.Manager.output_message = JpegSilent;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::strcpy(message, SJpegCannotCompress);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, length);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::size_t stride = std::size_t(width) * std::size_t(components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(rows) + stride * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// The bytes decoded at 1/Denominator of the picture's size; EInvalidGraphic when they cannot be.
// A file decoded before at the same scale (a stored photo on each page of a prepared report) is
// not decoded again: its pixels are shared.
QImage DecodedJpeg(const TBytes& Data, int Denominator, bool Grayscale) {
  const int variant = Denominator * 2 + (Grayscale ? 1 : 0);
  TDecodedPicture kept;
  if (FindDecodedPicture(Data, variant, kept)) return kept.Image;
  TJpegDecode how;
  how.Denominator = Denominator;
  how.Grayscale = Grayscale;
  QImage image;
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX] = {};
  if (!DecodeJpeg(Data.data(), Data.size(), how, &w, &h, &image, message))
    throw EInvalidGraphic(message);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  KeepDecodedPicture(Data, variant, TDecodedPicture{image, 0});
  return image;
}

}  // namespace

KELM_PUBLISH(TJPEGImage) {}

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return FBitmap ? FBitmap->Width() : FWidth; }
int TJPEGImage::Height() const { return FBitmap ? FBitmap->Height() : FHeight; }
bool TJPEGImage::Empty() const { return NoData() && (!FBitmap || FBitmap->Empty()); }

const TBytes& TJPEGImage::Data() const {
  static const TBytes none;
  return FData ? *FData : none;
}

void TJPEGImage::SetCompressionQuality(int v) {
  v = std::clamp(v, 1, 100);
  if (v == FQuality) return;
  FQuality = v;
}

void TJPEGImage::SetGrayscale(bool v) {
  if (v == FGrayscale) return;
  FGrayscale = v;
  FDrawn.reset();
  FDrawnDenominator = 0;
  if (!NoData()) FBitmap.reset();
  Changed(this);
}

void TJPEGImage::SetScale(TJPEGScale v) {
  if (v == FScale) return;
  FScale = v;
  FDrawn.reset();
  FDrawnDenominator = 0;
  if (!NoData()) FBitmap.reset();
  Changed(this);
}

void TJPEGImage::Assign(TPersistent* Source) {
  if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
    if (j == this) return;
    FData = j->FData;
    FWidth = j->FWidth;
    FHeight = j->FHeight;
    FQuality = j->FQuality;
    FGrayscale = j->FGrayscale;
    FScale = j->FScale;
    FBitmap.reset();
    FDrawn.reset();
    FDrawnDenominator = 0;
    if (j->FBitmap && j->NoData()) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(j->FBitmap.get());
    }
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    FData.reset();
    FDrawn.reset();
    FDrawnDenominator = 0;
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(b);
    FBitmap->SetTransparent(false);
    FWidth = b->Width();
    FHeight = b->Height();
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(Bitmap());
    return;
  }
  TGraphic::AssignTo(Dest);
}

// Bytes a stream holds as a shared block (a report's stored picture) are kept as they are.
void TJPEGImage::LoadFromStream(TStream* Stream) {
  TSharedBytes shared = ReadSharedBytes(Stream);
  const TBytes& data = *shared;
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX] = {};
  TJpegDecode header;
  header.HeaderOnly = true;
  if (data.empty() || !DecodeJpeg(data.data(), data.size(), header, &w, &h, nullptr, message))
    throw EInvalidGraphic(SInvalidJpeg);
  // Refused as a bitmap is when larger than any drawing needs: decoding walks every block of
  // the picture whatever size it is decoded at, so the limit is on its own size, eight times
  // the bitmap readers' (about 23000 x 23000), which keeps a decode at an eighth near a second.
  if (std::int64_t(w) * h > kMaxJpegPixels)
    throw EInvalidGraphic(SJpegTooLarge);
  FData = std::move(shared);
  FWidth = w;
  FHeight = h;
  FBitmap.reset();
  FDrawn.reset();
  FDrawnDenominator = 0;
  Changed(this);
}

void TJPEGImage::SaveToStream(TStream* Stream) {
  JPEGNeeded();
  WriteSharedBytes(Stream, FData);
}

void TJPEGImage::ReadData(TStream* Stream) {
  Integer size = 0;
  Stream->ReadBuffer(&size, 4);
  if (size < 0 || size > Stream->Size() - Stream->Position()) throw EReadError(SReadError);
  TPiecesStream part(TBytePieces(ReadSharedBytes(Stream, size)));
  LoadFromStream(&part);
}

void TJPEGImage::WriteData(TStream* Stream) {
  JPEGNeeded();
  Integer size = Integer(Data().size());
  Stream->WriteBuffer(&size, 4);
  WriteSharedBytes(Stream, FData);
}

void TJPEGImage::Compress() {
  if (!FBitmap || FBitmap->Empty()) return;
  const QImage& img = ImageOf(*FBitmap);
  int w = img.width(), h = img.height(), comps = FGrayscale ? 1 : 3;
  std::vector<unsigned char> rows(std::size_t(w) * std::size_t(h) * std::size_t(comps));
  unsigned char* d = rows.data();
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (comps == 1) {
        *d++ = static_cast<unsigned char>(qGray(src[x]));
      } else {
        *d++ = static_cast<unsigned char>(qRed(src[x]));
        *d++ = static_cast<unsigned char>(qGreen(src[x]));
        *d++ = static_cast<unsigned char>(qBlue(src[x]));
      }
    }
  }
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  char message[JMSG_LENGTH_MAX] = {};
  bool ok = EncodeJpeg(rows.data(), w, h, comps, FQuality, FProgressive, &buffer, &length, message);
  if (ok) FData = std::make_shared<const TBytes>(buffer, buffer + length);
  std::free(buffer);
  if (!ok) throw EInvalidGraphicOperation(message);
  FWidth = w;
  FHeight = h;
}

void TJPEGImage::JPEGNeeded() {
  if (NoData()) Compress();
}

void TJPEGImage::DIBNeeded() {
  if (FBitmap || NoData()) return;
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(FPixelFormat == jf8Bit ? pf8bit : pf24bit);
  ImageOf(*bmp) = DecodedJpeg(*FData, 1 << int(FScale), FGrayscale);
  FBitmap = std::move(bmp);
}

TBitmap* TJPEGImage::Bitmap() {
  DIBNeeded();
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

void TJPEGImage::Draw(TCanvas* Canvas, const TRect& Rect) {
  if (Empty() || !Canvas) return;
  if (FBitmap || NoData()) {
    Canvas->StretchDraw(Rect, Bitmap());
    return;
  }
  if (Rect.Right == Rect.Left || Rect.Bottom == Rect.Top) return;
  // Decoded at the size the rectangle has on the device (libjpeg scales by 1/2, 1/4, 1/8 as it
  // decodes), so a large photo drawn small costs a fraction of its pixels; a finer decode
  // is kept for later drawings of any size it fills.
  HDC dc = Canvas->Handle();
  const QRect device = dc->ToDevice(Rect);
  const int denominator = DenominatorFor(FWidth, FHeight, QSize(std::abs(device.width()), std::abs(device.height())),
                                         1 << int(FScale));
  if (FDrawnDenominator == kUndecodable) {
    DrawCrossedFrame(Canvas, Rect);
    return;
  }
  if (!FDrawn || FDrawnDenominator > denominator) {
    FDrawn.reset();
    auto drawn = std::make_unique<TBitmap>();
    try {
      ImageOf(*drawn) = DecodedJpeg(*FData, denominator, FGrayscale);
    } catch (const EInvalidGraphic&) {
      // Bytes that cannot be decoded (damaged past their header, or asking libjpeg for more
      // memory or scans than one picture may take): the picture's frame crossed, as a
      // metafile that cannot be played is drawn, and not tried again.
      FDrawnDenominator = kUndecodable;
      DrawCrossedFrame(Canvas, Rect);
      return;
    }
    FDrawn = std::move(drawn);
    FDrawnDenominator = denominator;
  }
  // At the picture's own scale it is drawn as its bitmap would be; reduced, it is drawn smooth.
  if (FDrawnDenominator == 1 << int(FScale)) Canvas->StretchDraw(Rect, FDrawn.get());
  else DrawQImage(dc, Rect, ImageOf(*FDrawn), true);
}
