// Pictures: the graphic base, bitmaps (BMP files, pixel rows, transparent drawing), icons, the
// crossed frame of a picture that cannot be drawn, and TPicture choosing the class by extension
// or content (metafiles from outside: metafile/).
#include "gui/Pictures.h"
#include "gui/DibLayout_p.h"

#include "core/ClassBuilder.h"
#include "core/Coord.h"
#include "gui/Graphics_p.h"
#include "core/FileUtils.h"
#include "core/Filer.h"
#include "gui/QtBridge_p.h"
#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/Format.h"
#include "core/KeptByBudget.h"
#include <QBuffer>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <string_view>

// ================================================================ helpers

void DrawQImage(HDC DC, const TRect& Dest, const QImage& Image, bool Smooth) {
  // A missing context, painter or image, or an empty target, draws nothing and raises no error.
  if (!DC || Image.isNull()) return;
  QPainter* p = DC->P();
  if (!p) return;
  DC->ApplyClip();
  QRect d = DC->ToDevice(Dest);
  if (d.isEmpty()) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // A printed page scales its pictures smoothly: it is printed at any size but its own.
  p->setRenderHint(QPainter::SmoothPixmapTransform, Smooth || DC->Vector);
  // At equal size the image is placed by its corner, so no scaling touches its pixels.
  if (d.size() == Image.size()) p->drawImage(d.topLeft(), Image);
  else p->drawImage(d, Image);
  // The painter stays with the context, so the hint goes back to the context's own setting for
  // whatever is drawn next.
  p->setRenderHint(QPainter::SmoothPixmapTransform, DC->Vector);
}

namespace {

// Reads from the current position to the end of the stream. At or past the end n is zero or
// negative; the max keeps it from turning into a huge unsigned size, and the result is empty.
TBytes ReadRest(TStream* s) {
  Int64 n = s->Size() - s->Position();
  TBytes data(std::size_t(std::max<Int64>(0, n)));
  if (n > 0) s->ReadBuffer(data.data(), n);
  return data;
}

// The four helpers below work byte by byte, lowest byte first, whatever the machine's own order:
// bytes 34 12 read as 0x1234. They check no bounds; the caller does.
std::uint16_t U16(const Byte* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const Byte* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24); }
void Put16(TBytes& b, std::size_t at, std::uint32_t v) { b[at] = Byte(v); b[at + 1] = Byte(v >> 8); }
void Put32(TBytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = Byte(v >> (8 * i));
}

// Gives a white image with 4 bytes a pixel, the row layout that ToMono, SetSize and SaveToStream
// count on. A zero side gives a null image.
QImage NewImage(int w, int h) {
  QImage img(std::max(0, w), std::max(0, h), QImage::Format_RGB32);
  img.setDotsPerMeterX(3780);  // 96 DPI
  img.setDotsPerMeterY(3780);
  img.fill(0xFFFFFFFF);
  return img;
}

// Works in place on 32-bit rows. A grey of 128 or more turns white and the rest black: pure green
// weighs 255 * 16 / 32 = 127 in qGray, so it turns black.
void ToMono(QImage& img) {
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) row[x] = qGray(row[x]) >= 128 ? 0xFFFFFFFF : 0xFF000000;
  }
}

}  // namespace

// ================================================================ TGraphic

KELM_PUBLISH(TGraphic) {}

void TGraphic::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  Changed(this);
}

// Setting it goes through Changed and so notifies as well; clearing it is silent.
void TGraphic::SetModified(bool v) {
  if (v) Changed(this);
  else FModified = false;
}

// The flag is set before the event, so a handler already finds the graphic modified.
void TGraphic::Changed(TObject*) {
  FModified = true;
  FOnChange(this);
}

void TGraphic::LoadFromFile(const String& FileName) {
  TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&s);
}

// The graphic is encoded in memory first, so an encoding that throws leaves a file already there
// as it was.
void TGraphic::SaveToFile(const String& FileName) {
  TMemoryStream s;
  SaveToStream(&s);
  s.SaveToFile(FileName);
}

void TGraphic::ReadData(TStream* Stream) { LoadFromStream(Stream); }

// The last argument keeps an empty graphic from storing any data.
void TGraphic::DefineProperties(TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, !Empty());
}
void TGraphic::WriteData(TStream* Stream) { SaveToStream(Stream); }

// ================================================================ TBitmap

// The bitmap's own canvas: a memory context holding the bitmap, made when first drawn on.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* b) : FBitmap(b) {}
  ~TBitmapCanvas() override { FreeHandle(); }
  void FreeContext() { FreeHandle(); }

protected:
  // Selecting the bitmap into the context makes the canvas draw straight on the bitmap's pixels.
  // It stays selected until the context is freed.
  void CreateHandle() override {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, FBitmap->FHandle);
    OwnHandle(dc);
  }

private:
  TBitmap* FBitmap;
};

KELM_PUBLISH(TBitmap) {}

namespace {
TGdiBitmap* Pixels(HBITMAP h) { return static_cast<TGdiBitmap*>(h); }
}  // namespace

TBitmap::TBitmap() : FHandle(CreateCompatibleBitmap(nullptr, 0, 0)) {}

TBitmap::~TBitmap() {
  // The canvas goes first: its context may still have the bitmap selected, and it refers to this
  // object.
  FCanvas.reset();
  DeleteObject(FHandle);
}

// Ends the painter of the context the bitmap is selected in, if there is one, so that the image is
// not read or replaced while a painter is open on it.
void TBitmap::BeforeImageAccess() const {
  if (HDC dc = Pixels(FHandle)->SelectedIn) dc->EndPainter();
}

// The way to the pixels for the ImageOf functions. For a bitmap it ends open painting first, which
// reading Pixels(FHandle)->Image directly does not do.
struct TBitmapAccess {
  static QImage& Image(const TBitmap& B) {
    B.BeforeImageAccess();
    return Pixels(B.FHandle)->Image;
  }
  static QImage& Image(TIcon& I) { return *I.FImage; }
};

QImage& ImageOf(TBitmap& Bitmap) { return TBitmapAccess::Image(Bitmap); }
const QImage& ImageOf(const TBitmap& Bitmap) { return TBitmapAccess::Image(Bitmap); }
QImage& ImageOf(TIcon& Icon) { return TBitmapAccess::Image(Icon); }

// Changing pixels through ImageOf or ScanLine raises no event by itself; this call raises it.
void TBitmap::ImageChanged() { Changed(this); }

// An image with a zero side is null and cannot hold the other side, so the sizes come from
// EmptyWidth and EmptyHeight then: a bitmap of 100 by 0 still reports a width of 100.
int TBitmap::Width() const {
  const TGdiBitmap* b = Pixels(FHandle);
  return b->Image.isNull() ? b->EmptyWidth : b->Image.width();
}
int TBitmap::Height() const {
  const TGdiBitmap* b = Pixels(FHandle);
  return b->Image.isNull() ? b->EmptyHeight : b->Image.height();
}
bool TBitmap::Empty() const { return Width() == 0 || Height() == 0; }
void TBitmap::SetWidth(int v) { SetSize(v, Height()); }
void TBitmap::SetHeight(int v) { SetSize(Width(), v); }

// Keeps the pixels of the top left corner that both sizes share; added space is white. Negative
// sizes count as 0.
void TBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (AWidth == Width() && AHeight == Height()) return;
  QImage& img = ImageOf(*this);
  QImage sized = NewImage(AWidth, AHeight);
  int w = std::min(AWidth, img.width()), h = std::min(AHeight, img.height());
  if (w > 0)  // an empty image has no rows to copy into
    for (int y = 0; y < h; ++y) std::memcpy(sized.scanLine(y), img.constScanLine(y), std::size_t(w) * 4);
  img = sized;
  // Remembering the sides lets a size be set in two steps. From 0 by 0, SetWidth(100) leaves a
  // null image with EmptyWidth 100; SetHeight(50) then asks for 100 by 50 and gets a real image,
  // and both remembered sides return to 0.
  Pixels(FHandle)->EmptyWidth = sized.isNull() ? AWidth : 0;
  Pixels(FHandle)->EmptyHeight = sized.isNull() ? AHeight : 0;
  Changed(this);
}

// Pixels stay 32-bit in memory for every format; the format decides how they are saved. Just
// pf1bit alters them, and leaving it does not bring the lost colours back.
void TBitmap::SetPixelFormat(TPixelFormat v) {
  if (v == FPixelFormat) return;
  FPixelFormat = v;
  Pixels(FHandle)->Mono = v == pf1bit;
  if (v == pf1bit) ToMono(ImageOf(*this));
  Changed(this);
}

// Switching it off gives pfDevice, not the format the bitmap had before it became monochrome.
void TBitmap::SetMonochrome(bool v) {
  if (v != Monochrome()) SetPixelFormat(v ? pf1bit : pfDevice);
}

// A fixed colour wins; otherwise it is the colour of the bottom left pixel, read anew at each
// call, so drawing over that pixel changes what is transparent. An empty bitmap has no such pixel
// and gives clDefault.
TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (Empty()) return clDefault;
  return TColor(FromQRgb(ImageOf(*this).pixel(0, Height() - 1)));
}

// Colour and mode move together: clDefault means automatic, and another colour makes the mode
// fixed.
void TBitmap::SetTransparentColor(TColor v) {
  if (v == FTransparentColor) return;
  FTransparentColor = v;
  FTransparentMode = v == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

// Both modes are reached through the colour. Going to tmFixed takes the colour found at this
// moment and holds it, whatever is later drawn on the bottom left pixel.
void TBitmap::SetTransparentMode(TTransparentMode v) {
  if (v == FTransparentMode) return;
  if (v == tmAuto) SetTransparentColor(clDefault);
  else SetTransparentColor(TransparentColor());
}

// Made once and kept. Its change event leads to Changed, so drawing on the canvas marks the bitmap
// modified and notifies its owner.
TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TBitmapCanvas>(this);
    FCanvas->SetOnChange(TNotifyEvent(this, &TBitmap::Changed));
  }
  return FCanvas.get();
}

// The canvas object itself stays, and selects the bitmap again through CreateHandle when its
// handle is next needed.
HBITMAP TBitmap::Handle() {
  // The pixels leave the canvas's context, so another context may select them.
  if (FCanvas) FCanvas->FreeContext();
  return FHandle;
}

// Rows count from the top and hold 4 bytes a pixel whatever the pixel format says. This form first
// gives the bitmap its own pixels if they are shared, as after a load; the const form below leaves
// them shared. The pointer ends with the image, so fetch it again after a resize, load or Assign.
Byte* TBitmap::ScanLine(int Row) {
  if (Row < 0 || Row >= Height()) throw EInvalidGraphicOperation(SScanLineIndex);
  return ImageOf(*this).scanLine(Row);
}

const Byte* TBitmap::ScanLine(int Row) const {
  if (Row < 0 || Row >= Height()) throw EInvalidGraphicOperation(SScanLineIndex);
  return ImageOf(*this).constScanLine(Row);
}

void TBitmap::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    // A deep copy, so that the two bitmaps share no pixels that a context or a row pointer could
    // write to.
    QImage copy = ImageOf(*b).copy();
    ImageOf(*this) = copy;
    Pixels(FHandle)->EmptyWidth = Pixels(b->FHandle)->EmptyWidth;
    Pixels(FHandle)->EmptyHeight = Pixels(b->FHandle)->EmptyHeight;
    FPixelFormat = b->FPixelFormat;
    Pixels(FHandle)->Mono = b->Monochrome();
    FTransparentColor = b->FTransparentColor;
    FTransparentMode = b->FTransparentMode;
    TGraphic::SetTransparent(b->TGraphic::Transparent());
    Changed(this);
    return;
  }
  // Null empties the bitmap but leaves its pixel format and transparency as they were.
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* Canvas, const TRect& Rect) {
  if (Empty() || !Canvas) return;
  HDC dst = Canvas->Handle();
  HDC src = this->Canvas()->Handle();
  // A transparent bitmap leaves out the pixels of its transparent colour, and the canvas's
  // CopyMode plays no part.
  if (Transparent()) {
    TransparentBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, Width(), Height(),
                   ColorToRGB(TransparentColor()));
    return;
  }
  // The copy mode may combine the canvas's brush with the pixels, so the brush has to be selected
  // before the copy.
  Canvas->RequiredState({csHandleValid, csBrushValid});
  COLORREF text = 0, bk = 0;
  if (Monochrome()) {
    // A monochrome bitmap shows black and white whatever the canvas's colours.
    text = SetTextColor(dst, 0);
    bk = SetBkColor(dst, 0xFFFFFF);
  }
  StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, Width(), Height(),
             DWORD(Canvas->CopyMode()));
  // The target's colours are put back, as the canvas goes on drawing with them.
  if (Monochrome()) {
    SetTextColor(dst, text);
    SetBkColor(dst, bk);
  }
}

// ---------------------------------------------------------------- BMP files

namespace {

// Picture files decoded, by their bytes and how they were decoded: a picture stored once and
// read again (each page of a prepared report that holds it is built from its bytes when shown)
// is decoded once, its pixels shared (a bitmap drawn on copies them first). The files decoded
// longest ago go once the pixels kept pass a budget; a file too large for a quarter of it is
// not kept.
struct TDecodedKey {
  // Holds its own copy of the file's bytes. Variant keeps apart different decodings of the same
  // bytes; bitmaps use 0.
  TBytes Data;
  int Variant;
};
// Looks a file up by the bytes read, without copying them into a key.
struct TDecodedProbe {
  const TBytes& Data;
  int Variant;
};
// Being transparent, it accepts a key or a probe. Both go through Of, so a probe hashes like the
// key it should match; a change to one of them alone would make lookups miss.
struct TDecodedKeyHash {
  using is_transparent = void;
  static std::size_t Of(const TBytes& Data, int Variant) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data.data()), Data.size());
    return std::hash<std::string_view>{}(bytes) ^ std::size_t(Variant);
  }
  std::size_t operator()(const TDecodedKey& K) const { return Of(K.Data, K.Variant); }
  std::size_t operator()(const TDecodedProbe& K) const { return Of(K.Data, K.Variant); }
};
// Compares the bytes in full, so two files whose hashes collide are never taken for each other.
// Variant comes first, being the cheap test.
struct TDecodedKeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& X, const B& Y) const { return X.Variant == Y.Variant && X.Data == Y.Data; }
};
// 64 MiB in all, so a single entry may take up to 16 MiB, a quarter of it.
constexpr std::size_t kDecodedBytes = std::size_t(64) << 20;
using TDecodedPictures = TKeptByBudget<TDecodedKey, TDecodedPicture, TDecodedKeyHash, TDecodedKeyEqual>;

TDecodedPictures& DecodedPictures() {
  // never freed: pictures load until the end
  static auto* kept = new TDecodedPictures(kDecodedBytes, std::numeric_limits<std::size_t>::max(), kDecodedBytes / 4);
  return *kept;
}

TDecodedPicture DecodeBmp(const TBytes& data, const TDibParts& layout);

}  // namespace

// Reads one BMP file from the stream's position. The bitmap is changed after all checks and the
// decoding have passed, so a file that is refused leaves the old picture in place.
void TBitmap::LoadFromStream(TStream* Stream) {
  Byte head[14];
  if (Stream->Read(head, 14) != 14 || head[0] != 'B' || head[1] != 'M')
    throw EInvalidGraphic(SInvalidBitmap);
  std::uint32_t fileSize = U32(head + 2);
  TBytes data(head, head + 14);
  // The header's own size says where the file ends, which lets other data follow it in the stream.
  // A size of 14 or less says nothing useful, and the rest of the stream is taken.
  Int64 rest = fileSize > 14 ? Int64(fileSize) - 14 : Stream->Size() - Stream->Position();
  // A header that claims more than the stream holds is cut to what is there, so the claim alone
  // cannot cause a large allocation.
  rest = std::min(rest, Stream->Size() - Stream->Position());
  data.resize(14 + std::size_t(std::max<Int64>(0, rest)));
  if (rest > 0) Stream->ReadBuffer(data.data() + 14, rest);
  TDibParts layout;
  // The layout is checked before decoding, as DecodeBmp finds the colour table by the offset it
  // gives.
  const String why = ReadBmpLayout(data.data(), data.size(), layout);
  if (!why.empty()) throw EInvalidGraphic(Format(SInvalidBitmapWhy, {why}));
  TDecodedPicture decoded;
  // The whole file is the key. A file that fails to decode throws before it is kept, so failures
  // are tried again each time.
  if (!FindDecodedPicture(data, 0, decoded)) {
    decoded = DecodeBmp(data, layout);
    KeepDecodedPicture(data, 0, decoded);
  }
  // The pixels are shared with the kept picture; QImage copies them at the first write, so drawing
  // here does not alter what the next load gets.
  ImageOf(*this) = decoded.Image;
  FPixelFormat = TPixelFormat(decoded.Format);
  Pixels(FHandle)->EmptyWidth = Pixels(FHandle)->EmptyHeight = 0;
  Pixels(FHandle)->Mono = FPixelFormat == pf1bit;
  Changed(this);
}

namespace {

std::atomic<long> gBmpFilesDecoded{0};

TDecodedPicture DecodeBmp(const TBytes& data, const TDibParts& layout) {
  // Counts real decodings; a file found among the kept ones does not pass here.
  gBmpFilesDecoded.fetch_add(1, std::memory_order_relaxed);
  QImage img;
  if (!img.loadFromData(data.data(), int(data.size()), "BMP")) throw EInvalidGraphic(SInvalidBitmap);
  const int bits = layout.Bits;
  // A 1-bit file is monochrome when its two colours are black and white.
  const Byte* table = data.data() + 14 + layout.ColoursAt;
  // Each table entry is blue, green, red and a spare byte, which the mask drops. Entry 0 must be
  // black and entry 1 white, the order SaveToStream writes. Another pair, such as red and white,
  // is treated as pf4bit so that its colours survive: pf1bit would save them as black and white.
  const bool blackAndWhite = bits == 1 && layout.ColourSize == 4 && layout.Colours >= 2 &&
                             (U32(table) & 0xFFFFFF) == 0 && (U32(table + 4) & 0xFFFFFF) == 0xFFFFFF;
  TDecodedPicture out;
  // Whatever the file's depth, the pixels become 32-bit rows, as the row loops in this class
  // expect, with the same 96 DPI as NewImage.
  out.Image = img.convertToFormat(QImage::Format_RGB32);
  out.Image.setDotsPerMeterX(3780);
  out.Image.setDotsPerMeterY(3780);
  switch (bits) {
    case 1: out.Format = int(blackAndWhite ? pf1bit : pf4bit); break;
    case 4: out.Format = int(pf4bit); break;
    case 8: out.Format = int(pf8bit); break;
    // Compression 3 means the file carries its own bit masks, taken here as pf16bit; without them
    // 16-bit pixels hold 5 bits a colour.
    case 16: out.Format = int(layout.Compression == 3 ? pf16bit : pf15bit); break;
    case 24: out.Format = int(pf24bit); break;
    case 32: out.Format = int(pf32bit); break;
    default: out.Format = int(pfDevice); break;
  }
  return out;
}

}  // namespace

long BmpFilesDecoded() { return gBmpFilesDecoded.load(std::memory_order_relaxed); }

// Out is left as it was when nothing is found. The probe merely refers to Data, so a lookup copies
// no file.
bool FindDecodedPicture(const TBytes& Data, int Variant, TDecodedPicture& Out) {
  std::optional<TDecodedPicture> kept = DecodedPictures().Find(TDecodedProbe{Data, Variant});
  if (kept) Out = std::move(*kept);
  return bool(kept);
}

void KeepDecodedPicture(const TBytes& Data, int Variant, const TDecodedPicture& Decoded) {
  // The key holds a copy of the file, so both count against the budget: a 32-bit picture of 100 by
  // 100 costs 40000 bytes plus the size of its file.
  const std::size_t bytes = std::size_t(Decoded.Image.sizeInBytes()) + Data.size();
  DecodedPictures().Keep(TDecodedKey{Data, Variant}, Decoded, bytes);
}

// Builds the whole file in memory, zeroed, so fields and padding not set below are 0, and writes
// it in one call.
void TBitmap::SaveToStream(TStream* Stream) {
  const QImage& img = ImageOf(*this);
  int w = img.width(), h = img.height();
  // Formats other than pf1bit and pf32bit are saved with 24 bits, so a bitmap loaded with a
  // palette comes out without one.
  int bits = FPixelFormat == pf1bit ? 1 : FPixelFormat == pf32bit ? 32 : 24;
  // Rows are padded to 4 bytes. Five pixels at 24 bits are 120 bits: (120 + 31) / 32 = 4 units, so
  // 16 bytes for 15 of pixels.
  std::size_t stride = ((std::size_t(w) * std::size_t(bits) + 31) / 32) * 4;
  std::size_t palette = bits == 1 ? 8 : 0;
  // File header, info header and colours: the pixels start at 54, or at 62 with the two-colour
  // table.
  std::size_t offset = 14 + 40 + palette;
  TBytes out(offset + stride * std::size_t(h), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, std::uint32_t(out.size()));
  Put32(out, 10, std::uint32_t(offset));
  Put32(out, 14, 40);
  Put32(out, 18, std::uint32_t(w));
  Put32(out, 22, std::uint32_t(h));
  Put16(out, 26, 1);
  Put16(out, 28, std::uint32_t(bits));
  Put32(out, 34, std::uint32_t(stride * std::size_t(h)));
  Put32(out, 38, 3780);
  Put32(out, 42, 3780);
  if (bits == 1) {
    Put32(out, 46, 2);
    Put32(out, 58, 0x00FFFFFF);  // entry 0 black, entry 1 white
  }
  for (int y = 0; y < h; ++y) {
    Byte* row = out.data() + offset + std::size_t(h - 1 - y) * stride;  // bottom row first
    const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb p = px[x];
      if (bits == 1) {
        // The leftmost pixel is the highest bit: x = 10 falls in byte 1 with 0x80 >> 2 = 0x20.
        // Pixels that are not pure black count as white, though ToMono has normally left nothing
        // in between.
        if (p & 0xFFFFFF) row[x / 8] |= Byte(0x80 >> (x % 8));
      } else {
        Byte* d = row + std::size_t(x) * std::size_t(bits / 8);
        d[0] = Byte(qBlue(p));
        d[1] = Byte(qGreen(p));
        d[2] = Byte(qRed(p));
        if (bits == 32) d[3] = Byte(qAlpha(p));
      }
    }
  }
  Stream->WriteBuffer(out.data(), Int64(out.size()));
}

// In a form's data the BMP file follows its size in 4 bytes, as WriteData puts it. The end is
// worked out beforehand, so reading goes on after the block even when the file's header gives a
// smaller size.
void TBitmap::ReadData(TStream* Stream) {
  Integer size = 0;
  Stream->ReadBuffer(&size, 4);
  Int64 end = Stream->Position() + size;
  LoadFromStream(Stream);
  Stream->SetPosition(end);
}

// The size stands before the file, so the file is built in memory to learn it.
void TBitmap::WriteData(TStream* Stream) {
  TMemoryStream m;
  SaveToStream(&m);
  Integer size = Integer(m.Size());
  Stream->WriteBuffer(&size, 4);
  Stream->WriteBuffer(m.Memory(), m.Size());
}

// Tries the exact name, then the name with .bmp, then the first .bmp resource whose name without
// folder and extension matches in any case: "Logo" finds "images/logo.bmp".
void TBitmap::LoadFromResourceName(const String& Name) {
  const TResourceView* found = FindResourceData(Name);
  if (!found) found = FindResourceData(Name + ".bmp");
  if (!found)
    for (const String& n : ResourceNames())
      if (SameText(ChangeFileExt(ExtractFileName(n), ""), Name) && SameText(ExtractFileExt(n), ".bmp")) {
        found = FindResourceData(n);
        break;
      }
  if (!found) throw EResNotFound(Format(SResNotFound, {Name}));
  TResourceStream s(found->Name);
  LoadFromStream(&s);
}

// Encoded in memory first, so a picture that cannot be encoded never touches the file.
void SavePngFile(const QImage& Image, const String& FileName) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !Image.save(&buffer, "PNG"))
    throw EFCreateError(Format(SCannotCreateFile, {FileName, SUnknownPictureFormat}));
  WriteFileAtomic(FileName, String(png.constData(), static_cast<std::size_t>(png.size())));
}

void TBitmap::SaveToPngFile(const String& FileName) { SavePngFile(ImageOf(*this), FileName); }

// ================================================================ TIcon

KELM_PUBLISH(TIcon) {}

TIcon::TIcon() : FImage(std::make_unique<TIconImage>()) {}
TIcon::~TIcon() = default;

int TIcon::Width() const { return FImage->width(); }
int TIcon::Height() const { return FImage->height(); }
bool TIcon::Empty() const { return FImage->isNull(); }

namespace {
// An icon's new size: a transparent square at first, the picture scaled afterwards.
QImage ResizedIcon(const QImage& img, int w, int h) {
  // A side of zero or less gives a null image, which empties the icon in both directions; unlike a
  // bitmap, it does not remember the other side.
  if (w <= 0 || h <= 0) return QImage();
  if (!img.isNull()) return img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage blank(w, h, QImage::Format_ARGB32);
  blank.fill(0);
  return blank;
}
}  // namespace

// On an empty icon a first SetWidth(32) gives a blank 32 by 32; SetHeight(16) then scales that to
// 32 by 16. SetHeight works the same way round.
void TIcon::SetWidth(int v) {
  if (v == Width()) return;
  *FImage = ResizedIcon(*FImage, v, FImage->isNull() ? v : Height());
  Changed(this);
}

void TIcon::SetHeight(int v) {
  if (v == Height()) return;
  *FImage = ResizedIcon(*FImage, FImage->isNull() ? v : Width(), v);
  Changed(this);
}

void TIcon::Assign(TPersistent* Source) {
  if (auto* i = dynamic_cast<TIcon*>(Source)) {
    *FImage = i->FImage->copy();
    Changed(this);
    return;
  }
  // The bitmap's pixels carry no transparency, so the icon is opaque all over; the bitmap's
  // transparent colour is not applied.
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    *FImage = ImageOf(*b).convertToFormat(QImage::Format_ARGB32);
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::Draw(TCanvas* Canvas, const TRect& Rect) {
  if (!Canvas || Empty()) return;
  DrawQImage(Canvas->Handle(), Rect, *FImage, true);
}

void TIcon::LoadFromStream(TStream* Stream) {
  TBytes data = ReadRest(Stream);
  const Byte* p = data.data();
  // An icon file starts with a zero word and then type 1, or 2 for a cursor. Data that starts
  // otherwise is offered to Qt as a picture of whatever kind it can read.
  if (data.size() < 6 || U16(p) != 0 || (U16(p + 2) != 1 && U16(p + 2) != 2)) {
    QImage any;
    if (!any.loadFromData(data.data(), int(data.size()))) throw EInvalidGraphic(SInvalidIcon);
    *FImage = any.convertToFormat(QImage::Format_ARGB32);
    Changed(this);
    return;
  }
  TIconFileImage image;
  // Decoded into a local image, so a refused file leaves the icon as it was.
  const String why = DecodeIconFile(p, data.size(), image);
  if (!why.empty()) throw EInvalidGraphic(Format(SInvalidIconWhy, {why}));
  *FImage = image.Image;
  Changed(this);
}

// Writes a file with one 32-bit picture: a 6-byte header, a 16-byte entry, then the 40-byte info
// header, the colours and the mask.
void TIcon::SaveToStream(TStream* Stream) {
  const QImage& img = *FImage;
  int w = img.width(), h = img.height();
  // The mask has one bit a pixel in rows padded to 4 bytes. For 32 by 32 the picture takes 40 +
  // 4096 + 128 = 4264 bytes.
  std::size_t andStride = ((std::size_t(w) + 31) / 32) * 4;
  std::size_t dib = 40 + std::size_t(w) * std::size_t(h) * 4 + andStride * std::size_t(h);
  TBytes out(6 + 16 + dib, 0);
  Put16(out, 2, 1);
  Put16(out, 4, 1);
  // The entry has one byte for each side, and the format reads 0 as 256.
  out[6] = Byte(w >= 256 ? 0 : w);
  out[7] = Byte(h >= 256 ? 0 : h);
  Put16(out, 10, 1);
  Put16(out, 12, 32);
  Put32(out, 14, std::uint32_t(dib));
  // The picture starts at 22, right after the header and its single entry.
  Put32(out, 18, 22);
  Put32(out, 22, 40);
  Put32(out, 26, std::uint32_t(w));
  // The height counts the colour rows and the mask rows together, so an icon 32 high says 64.
  Put32(out, 30, std::uint32_t(h * 2));
  Put16(out, 34, 1);
  Put16(out, 36, 32);
  Byte* pixels = out.data() + 22 + 40;
  Byte* mask = pixels + std::size_t(w) * std::size_t(h) * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      QRgb c = img.pixel(x, y);
      Byte* d = pixels + (std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)) * 4;
      d[0] = Byte(qBlue(c));
      d[1] = Byte(qGreen(c));
      d[2] = Byte(qRed(c));
      d[3] = Byte(qAlpha(c));
      // The mask marks fully transparent pixels; partly transparent ones rely on the alpha byte.
      // Both parts are stored bottom row first.
      if (qAlpha(c) == 0) mask[std::size_t(h - 1 - y) * andStride + std::size_t(x / 8)] |= Byte(0x80 >> (x % 8));
    }
  Stream->WriteBuffer(out.data(), Int64(out.size()));
}

// ================================================================ the crossed frame

void DrawCrossedFrame(TCanvas* Canvas, const TRect& Rect) {
  if (!Canvas || IsRectEmpty(Rect)) return;
  HDC dc = Canvas->Handle();
  // Keeps the canvas's pen, brush, drawing mode and position, all changed below, for RestoreDC to
  // bring back.
  int saved = SaveDC(dc);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, pen);
  // With no brush the inside of the frame is left as it was.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetROP2(dc, R2_COPYPEN);
  ::Rectangle(dc, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  MoveToEx(dc, Rect.Left, Rect.Top, nullptr);
  ::LineTo(dc, Rect.Right - 1, Rect.Bottom - 1);
  MoveToEx(dc, Rect.Right - 1, Rect.Top, nullptr);
  ::LineTo(dc, Rect.Left, Rect.Bottom - 1);
  // Restoring comes before deleting, as the pen is still selected until then.
  RestoreDC(dc, saved);
  DeleteObject(pen);
}

// ================================================================ TPicture

KELM_PUBLISH(TPicture) {}

namespace {

struct TFileFormat {
  String Extension, Description;
  TClass GraphicClass;
  TGraphicFactory Create;
};

// Built at the first call, so a format can be registered from another file's start-up code
// whatever order those run in.
std::vector<TFileFormat>& FileFormats() {
  static std::vector<TFileFormat> formats = {
      {"bmp", "Bitmaps", TBitmap::StaticClass(), [] { return new TBitmap; }},
      {"jpg", "JPEG Image File", TJPEGImage::StaticClass(), [] { return new TJPEGImage; }},
      {"jpeg", "JPEG Image File", TJPEGImage::StaticClass(), [] { return new TJPEGImage; }},
      {"jpe", "JPEG Image File", TJPEGImage::StaticClass(), [] { return new TJPEGImage; }},
      {"ico", "Icons", TIcon::StaticClass(), [] { return new TIcon; }},
      // wmf and emf: registered by metafile/, which stands on this file.
  };
  return formats;
}

// Searches from the end, so a later registration of an extension replaces an earlier one. The
// pointer is into the list and holds until the next registration, which may move it.
const TFileFormat* FindFormat(const String& ext) {
  auto& formats = FileFormats();
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if (SameText(it->Extension, ext)) return &*it;
  return nullptr;
}

// A new graphic of the class registered for an extension; null when none is.
TGraphic* NewOfFormat(const String& Extension) {
  const TFileFormat* f = FindFormat(Extension);
  return f ? f->Create() : nullptr;
}

// Uses the registered factory of that exact class, the latest first; a class without one is made
// through its class reference.
TGraphic* CreateGraphic(TClass cls) {
  for (auto it = FileFormats().rbegin(); it != FileFormats().rend(); ++it)
    if (it->GraphicClass == cls) return it->Create();
  return dynamic_cast<TGraphic*>(cls->Create(nullptr));
}

}  // namespace

void TPicture::RegisterFileFormat(const String& Extension, const String& Description, TClass GraphicClass,
                                  const TGraphicFactory& Create) {
  FileFormats().push_back({Extension, Description, GraphicClass, Create});
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed(TObject*) { FOnChange(this); }

// Takes ownership of g, which may be null, and drops what a failed read had left, since that no
// longer describes the picture. The graphic's changes are passed on as the picture's own.
void TPicture::TakeGraphic(TGraphic* g) {
  FGraphic.reset(g);
  FRefusedData.clear();
  FReadError.clear();
  if (g) g->SetOnChange(TNotifyEvent(this, &TPicture::Changed));
  Changed(this);
}

// Keeps a copy, so the caller still owns v. A null v empties the picture.
void TPicture::SetGraphic(TGraphic* v) {
  if (v == FGraphic.get()) return;
  if (!v) {
    TakeGraphic(nullptr);
    return;
  }
  // The copy is complete before the old graphic is dropped; if Assign throws, the picture is
  // unchanged and the copy is freed.
  std::unique_ptr<TGraphic> copy(CreateGraphic(v->ClassType()));
  copy->Assign(v);
  TakeGraphic(copy.release());
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) SetGraphic(nullptr);
  else if (auto* p = dynamic_cast<TPicture*>(Source)) {
    if (p->Graphic() || p->FReadError.empty()) {
      SetGraphic(p->Graphic());
      return;
    }
    // A picture that could not be read hands on its bytes and reason. TakeGraphic is not used
    // here, as it would clear both.
    FGraphic.reset();
    FRefusedData = p->FRefusedData;
    FReadError = p->FReadError;
    Changed(this);
  }
  else if (auto* g = dynamic_cast<TGraphic*>(Source)) SetGraphic(g);
  else TPersistent::Assign(Source);
}

// Asking for a bitmap while the picture holds another kind, or nothing, drops that and puts an
// empty bitmap in its place. Check Graphic() first when the content matters; Icon below does the
// same.
TBitmap* TPicture::Bitmap() {
  if (!dynamic_cast<TBitmap*>(FGraphic.get())) TakeGraphic(new TBitmap);
  return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::Icon() {
  if (!dynamic_cast<TIcon*>(FGraphic.get())) TakeGraphic(new TIcon);
  return static_cast<TIcon*>(FGraphic.get());
}

int TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }
int TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

// The extension alone chooses the class here, while LoadFromStream looks at the content. The
// present graphic is replaced after the new one has loaded.
void TPicture::LoadFromFile(const String& FileName) {
  String ext = ExtractFileExt(FileName);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  const TFileFormat* f = FindFormat(ext);
  if (!f) throw EInvalidGraphic(Format(SUnknownExtension, {ext}));
  std::unique_ptr<TGraphic> g(f->Create());
  g->LoadFromFile(FileName);
  TakeGraphic(g.release());
}

// An empty picture writes no file and raises no error.
void TPicture::SaveToFile(const String& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

String PictureProblem(const TPicture* Picture) {
  if (!Picture) return String();
  // The graphic's own trouble in drawing comes first, then the reason a read failed; the result is
  // empty when there is neither.
  if (const TGraphic* g = Picture->Graphic())
    if (String why = g->DrawError(); !why.empty()) return why;
  return Picture->ReadError();
}

String NamedPictureProblem(const String& Name, const String& Why) { return Name + ": " + Why; }

void TPicture::LoadFromStream(TStream* Stream) {
  // The longest test needs 44 bytes, as the " EMF" mark stands at 40 to 43. A shorter stream is
  // fine for the other kinds, each test checking how much was read.
  Byte head[44] = {};
  Int64 start = Stream->Position();
  Int64 got = Stream->Read(head, sizeof head);
  // Back to the start, as the chosen class reads its file from the first byte.
  Stream->SetPosition(start);
  TGraphic* g = nullptr;
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') g = new TBitmap;
  else if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) g = new TJPEGImage;
  else if (got >= 4 && U32(head) == 0x9AC6CDD7u) g = NewOfFormat("wmf");
  else if (got >= 4 && (U32(head) == 0x00090001u || U32(head) == 0x00090002u)) g = NewOfFormat("wmf");
  else if (got >= 44 && std::memcmp(head + 40, " EMF", 4) == 0) g = NewOfFormat("emf");
  else if (got >= 4 && U32(head) == 0x00010000u) g = new TIcon;
  // Also reached for a metafile when no class is registered for its extension, as NewOfFormat then
  // gives null.
  if (!g) throw EInvalidGraphic(SUnknownPictureFormat);
  // Owned before loading, so a load that throws frees it and the picture keeps its old graphic.
  std::unique_ptr<TGraphic> owned(g);
  g->LoadFromStream(Stream);
  TakeGraphic(owned.release());
}

void TPicture::SaveToStream(TStream* Stream) {
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

// Reads what WriteData writes: a length byte, the class name, then the graphic's own data. On
// failure the picture is left without a graphic but with the raw bytes, and the exception goes on
// to the caller.
void TPicture::ReadData(TStream* Stream) {
  const Int64 start = Stream->Position();
  try {
    Byte len = 0;
    Stream->ReadBuffer(&len, 1);
    String name(len, '\0');
    if (len) Stream->ReadBuffer(name.data(), len);
    TClass cls = GetClass(name);
    // The name comes from the data, so a class that is unknown or not a graphic is refused before
    // one is created.
    if (!cls || !cls->InheritsFrom(TGraphic::StaticClass())) throw EInvalidGraphic(SUnknownPictureFormat);
    std::unique_ptr<TGraphic> g(CreateGraphic(cls));
    g->ReadData(Stream);
    TakeGraphic(g.release());
  } catch (const Exception& e) {
    // The bytes stay with the picture, as they were, and so does the reason.
    FGraphic.reset();
    // Going back to the length byte keeps the class name within the refused bytes, so WriteData
    // can put them out again unchanged.
    Stream->SetPosition(start);
    FRefusedData = ReadRest(Stream);
    FReadError = e.Message();
    Changed(this);
    throw;
  }
}

// Refused bytes count as data too; otherwise saving a form would lose a picture that could not be
// read.
void TPicture::DefineProperties(TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); },
      FGraphic != nullptr || !FRefusedData.empty());
}

void TPicture::WriteData(TStream* Stream) {
  // The refused bytes already hold the length and class name, so they are written alone, with
  // nothing before them.
  if (!FGraphic && !FRefusedData.empty()) {
    Stream->WriteBuffer(FRefusedData.data(), Int64(FRefusedData.size()));
    return;
  }
  // The class's own name, not a copy of it: a picture is written at every save and compare.
  static const String kNone;
  const String& name = FGraphic ? FGraphic->ClassType()->Name() : kNone;
  // The length has a single byte, so a name of seven letters is written as 7 and then its letters.
  Byte len = Byte(std::min<std::size_t>(name.size(), 255));
  Stream->WriteBuffer(&len, 1);
  if (len) Stream->WriteBuffer(name.data(), len);
  if (FGraphic) FGraphic->WriteData(Stream);
}
