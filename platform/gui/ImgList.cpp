// Image lists: each image kept with its mask as transparency, drawn through the canvas's
// device context.
#include "gui/ImgList.h"
#include "gui/Graphics_p.h"
#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "gui/QtBridge_p.h"
#include "core/UserTexts.h"
#include <QPainter>

// An image and, made when it is first drawn disabled, its disabled look: kept with the image
// so that a change of the image (replaced, deleted, a new size) drops it with it.
struct TImageEntry {
  TImageEntry(QImage AImage) : Image(std::move(AImage)) {}
  QImage Image;  // ARGB32: alpha 0 where the mask is set
  // The image as drawn: premultiplied pixels, which the painter blends without converting
  // every pixel at every draw.
  QImage Drawn;
  QImage DisabledLook;
  QRgb LookLight = 0, LookDark = 0;  // the colours it was made in
};

// Defined here and only declared in the header, so users of the header need no Qt types. The
// list's constructor and destructor must stay in this file, where the type is complete for the
// unique_ptr.
struct TCustomImageList::TImages {
  std::vector<TImageEntry> Items;
};

// ================================================================ TChangeLink

TChangeLink::~TChangeLink() {
  // A link that dies before its list takes itself out of FClients, so Change does not reach a dead
  // link. UnRegisterChanges calls back into SetSender, which still works inside the destructor
  // body.
  if (FSender) FSender->UnRegisterChanges(this);
}

// The event gets the image list as its sender, not the link. A link that is registered nowhere
// stays silent.
void TChangeLink::Change() {
  if (FSender) FOnChange(FSender);
}

// ================================================================ TCustomImageList

KELM_PUBLISH(TCustomImageList) { Published(b); }

KELM_PUBLISH(TImageList) {}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner), FImages(std::make_unique<TImages>()) {}

// When the list dies first, the links outlive it. Clearing their sender keeps their destructors
// from unregistering with a list that is gone.
TCustomImageList::~TCustomImageList() {
  for (TChangeLink* link : FClients) link->SetSender(nullptr);
}

// The list has no owner, so the caller must free it. Sizes below 1 are raised to 1: CreateSize(0,
// 24) gives images of 1 by 24.
TCustomImageList* TCustomImageList::CreateSize(int AWidth, int AHeight) {
  auto* list = new TImageList(nullptr);
  list->FWidth = std::max(1, AWidth);
  list->FHeight = std::max(1, AHeight);
  return list;
}

// Copies the settings and the pixels but not the cached pictures, which are made again when drawn.
// The registered links and the OnChange handler of this list stay as they are. Sources that are
// not image lists go to the base class.
void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* l = dynamic_cast<TCustomImageList*>(Source)) {
    FWidth = l->FWidth;
    FHeight = l->FHeight;
    FAllocBy = l->FAllocBy;
    FBkColor = l->FBkColor;
    FBlendColor = l->FBlendColor;
    FDrawingStyle = l->FDrawingStyle;
    FImageType = l->FImageType;
    FMasked = l->FMasked;
    FImages->Items.clear();
    for (const TImageEntry& e : l->FImages->Items) FImages->Items.emplace_back(e.Image.copy());
    Change();
    return;
  }
  TComponent::Assign(Source);
}

// Between BeginUpdate and EndUpdate a change is only remembered. Otherwise the links hear of it
// first, then the list's own OnChange.
void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  FChanged = false;
  // The loop walks a copy because a handler may register or unregister links, which would
  // invalidate iterators into FClients.
  for (TChangeLink* link : std::vector<TChangeLink*>(FClients)) link->Change();
  FOnChange(this);
}

// Only the outermost call notifies, and only if something changed: after two BeginUpdate calls the
// first EndUpdate takes the count from 2 to 1 in silence, the second sends one Change. A call
// without a matching BeginUpdate does nothing.
void TCustomImageList::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  Value->SetSender(this);
  // A link is entered once however often it registers, so it hears each change once and a single
  // UnRegisterChanges removes it.
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto it = std::find(FClients.begin(), FClients.end(), Value);
  // A link that is not in this list, or null, is left alone, and its sender is not touched.
  if (it == FClients.end()) return;
  FClients.erase(it);
  Value->SetSender(nullptr);
}

void TCustomImageList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation(SImageIndexError);
}

int TCustomImageList::Count() const { return int(FImages->Items.size()); }

// The stored images have the old size, and WriteData reads FWidth by FHeight pixels from each one,
// so a new size has to empty the list. Values below 1 and the current width are ignored and keep
// the images.
void TCustomImageList::SetWidth(int v) {
  if (v == FWidth || v < 1) return;
  FWidth = v;
  FImages->Items.clear();
  Change();
}

void TCustomImageList::SetHeight(int v) {
  if (v == FHeight || v < 1) return;
  FHeight = v;
  FImages->Items.clear();
  Change();
}

void TCustomImageList::SetBkColor(TColor v) {
  if (v == FBkColor) return;
  FBkColor = v;
  Change();
}

void TCustomImageList::SetBlendColor(TColor v) {
  if (v == FBlendColor) return;
  FBlendColor = v;
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle v) {
  if (v == FDrawingStyle) return;
  FDrawingStyle = v;
  Change();
}

void TCustomImageList::SetImageType(TImageType v) {
  if (v == FImageType) return;
  FImageType = v;
  Change();
}

// Images already in the list keep their transparency. The flag acts when bitmaps are inserted, and
// it decides whether WriteData stores a mask.
void TCustomImageList::SetMasked(bool v) {
  if (v == FMasked) return;
  FMasked = v;
  Change();
}

// ---------------------------------------------------------------- adding images

int TCustomImageList::InsertImages(int Index, TBitmap* Image, TBitmap* Mask, bool UseColour, TColor MaskColour) {
  // With nothing to add, the caller gets -1 and no change is announced.
  if (!Image || Image->Empty()) return -1;
  const QImage& src = ImageOf(*Image);
  QImage mask = Mask && !Mask->Empty() ? ImageOf(*Mask) : QImage();
  QRgb key = 0;
  // The key is compared with alpha included, and the source pixels are made opaque before the
  // comparison, so the key has to be opaque too.
  if (UseColour) key = ToQRgb(ColorToRGB(MaskColour == clDefault ? TColor(FromQRgb(src.pixel(0, src.height() - 1))) : MaskColour));
  // With a width of 16, a bitmap 40 pixels wide gives two images and its last 8 columns are
  // dropped. One only 10 wide still gives one image, with 6 clear columns at the right.
  int n = std::max(1, src.width() / FWidth);
  std::vector<QImage> added;
  for (int i = 0; i < n; ++i) {
    QImage img(FWidth, FHeight, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing it leaves transparent whatever a smaller
    // source does not cover.
    img.fill(0);
    for (int y = 0; y < std::min(FHeight, src.height()); ++y)
      for (int x = 0; x < FWidth && i * FWidth + x < src.width(); ++x) {
        int sx = i * FWidth + x;
        // Alpha in the source is ignored: only the key colour or the mask makes a pixel
        // transparent.
        QRgb p = src.pixel(sx, y) | 0xFF000000u;
        // In a mask any colour but black counts as transparent. Pixels beyond the edge of a
        // smaller mask, or without a mask at all, stay opaque.
        bool clear = UseColour ? p == key
                               : (!mask.isNull() && sx < mask.width() && y < mask.height() && (mask.pixel(sx, y) & 0xFFFFFF));
        img.setPixel(x, y, clear && FMasked ? 0 : p);
      }
    added.push_back(img);
  }
  Index = std::clamp(Index, 0, Count());
  // The images go in together and in order, each as a fresh entry without cached pictures, and are
  // announced by one Change.
  FImages->Items.insert(FImages->Items.begin() + Index, added.begin(), added.end());
  Change();
  return Index;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) { return InsertImages(Count(), Image, Mask, false, clNone); }

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  return InsertImages(Count(), Image, nullptr, true, MaskColor);
}

int TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->Empty()) return -1;
  // The icon is stretched to the list's size whatever its proportions, and keeps its own alpha,
  // including partial values; Masked plays no part. The conversion is needed because the drawing
  // code reads scan lines as 32-bit QRgb values.
  FImages->Items.push_back(ImageOf(*Image).scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32));
  Change();
  return Count() - 1;
}

void TCustomImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask) {
  // Unlike CheckIndex this lets Index equal Count(), which appends.
  if (Index < 0 || Index > Count()) throw EInvalidOperation(SImageIndexError);
  InsertImages(Index, Image, Mask, false, clNone);
}

void TCustomImageList::InsertMasked(int Index, TBitmap* Image, TColor MaskColor) {
  if (Index < 0 || Index > Count()) throw EInvalidOperation(SImageIndexError);
  InsertImages(Index, Image, nullptr, true, MaskColor);
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  // Checked before Delete, which would take -1 as an order to empty the list.
  CheckIndex(Index);
  // The deletion and the insertion reach the links as one change. A bitmap several widths wide
  // puts several images in the place of the one.
  BeginUpdate();
  Delete(Index);
  InsertImages(Index, Image, Mask, false, clNone);
  EndUpdate();
}

void TCustomImageList::ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor) {
  CheckIndex(Index);
  BeginUpdate();
  Delete(Index);
  InsertImages(Index, NewImage, nullptr, true, MaskColor);
  EndUpdate();
}

void TCustomImageList::Delete(int Index) {
  if (Index == -1) {
    Clear();
    return;
  }
  CheckIndex(Index);
  FImages->Items.erase(FImages->Items.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  FImages->Items.clear();
  Change();
}

// NewIndex is the place in the finished list, since the image is taken out first: with A, B, C, D,
// Move(0, 2) leaves B, C, D and then gives B, C, A, D. The cached pictures move along with the
// image.
void TCustomImageList::Move(int CurIndex, int NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (CurIndex == NewIndex) return;
  TImageEntry entry = FImages->Items[std::size_t(CurIndex)];
  FImages->Items.erase(FImages->Items.begin() + CurIndex);
  FImages->Items.insert(FImages->Items.begin() + NewIndex, std::move(entry));
  Change();
}

// ---------------------------------------------------------------- drawing

namespace {

// Only pure white is left out; a white one step darker in a single channel counts as ink.
bool Inked(QRgb p) { return qAlpha(p) && (p & 0xFFFFFF) != 0xFFFFFF; }

// The image's pixels in one colour where it is opaque and not white: the shape the
// disabled look embosses.
QImage Silhouette(const QImage& img, QRgb colour) {
  QImage out(img.size(), QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] = Inked(in[x]) ? colour : 0;
  }
  return out;
}

// The whole disabled look as one picture one pixel wider and higher than the image: the
// shadow silhouette over the highlight one moved a pixel down and right. Both are opaque or
// clear pixel by pixel, so drawing this once shows what drawing the two in turn shows.
QImage DisabledLookOf(const QImage& img, QRgb light, QRgb dark) {
  const int w = img.width(), h = img.height();
  // Its pixels are opaque or clear, the same premultiplied or not.
  QImage out(w + 1, h + 1, QImage::Format_ARGB32_Premultiplied);
  out.fill(0);
  // Both loops run one past the image to make room for the moved highlight. The shadow is tested
  // first and so wins where the two overlap: a lone inked pixel at (0, 0) gives dark at (0, 0) and
  // light at (1, 1), but if (1, 1) is inked as well, it turns dark.
  for (int y = 0; y <= h; ++y) {
    const auto* above = y > 0 ? reinterpret_cast<const QRgb*>(img.constScanLine(y - 1)) : nullptr;
    const auto* row = y < h ? reinterpret_cast<const QRgb*>(img.constScanLine(y)) : nullptr;
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x <= w; ++x) {
      if (row && x < w && Inked(row[x])) line[x] = dark;
      else if (above && x > 0 && Inked(above[x - 1])) line[x] = light;
    }
  }
  return out;
}

// Works on a copy, so the stored image stays unblended. A channel of 200 mixed with 100 gives 150
// at 50 percent and 175 at 25. Clear pixels are skipped, and all others come out fully opaque.
QImage Blended(const QImage& img, QRgb with, int percent) {
  QImage out = img.copy();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      QRgb p = line[x];
      if (!qAlpha(p)) continue;
      auto mix = [&](int a, int b) { return (a * (100 - percent) + b * percent) / 100; };
      line[x] = qRgba(mix(qRed(p), qRed(with)), mix(qGreen(p), qGreen(with)), mix(qBlue(p), qBlue(with)), 255);
    }
  }
  return out;
}

}  // namespace

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  // A bad index, such as -1, draws nothing instead of throwing. DoDraw indexes the vector without
  // a check and depends on this one.
  if (!Canvas || Index < 0 || Index >= Count()) return;
  DoDraw(Index, Canvas, X, Y, ADrawingStyle, AImageType, Enabled);
}

void TCustomImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, TDrawingStyle Style, TImageType Type,
                              bool Enabled) {
  TImageEntry& entry = FImages->Items[std::size_t(Index)];
  const QImage& img = entry.Image;
  HDC dc = Canvas->Handle();
  TRect at = Bounds(X, Y, FWidth, FHeight);
  // Tested before type and style, so a disabled image looks the same whatever those are, and the
  // background colour is not filled in.
  if (!Enabled) {
    // The system colours are read at every draw, so that a cached look made in other colours is
    // noticed and made again.
    const QRgb light = ToQRgb(GetSysColor(COLOR_BTNHIGHLIGHT)), dark = ToQRgb(GetSysColor(COLOR_BTNSHADOW));
    if (dc && dc->Scaled) {
      // Scaled, each copy is stretched on its own: the two overlap as their own sizes say.
      DrawQImage(dc, Bounds(X + 1, Y + 1, FWidth, FHeight), Silhouette(img, light));
      DrawQImage(dc, at, Silhouette(img, dark));
      return;
    }
    // Toolbars draw the same disabled images at every paint: the look is made once.
    if (entry.DisabledLook.isNull() || entry.LookLight != light || entry.LookDark != dark) {
      entry.DisabledLook = DisabledLookOf(img, light, dark);
      entry.LookLight = light;
      entry.LookDark = dark;
    }
    // The rectangle has the size of the cached picture, one pixel more each way than the image, so
    // nothing is stretched.
    DrawQImage(dc, Bounds(X, Y, img.width() + 1, img.height() + 1), entry.DisabledLook);
    return;
  }
  // The mask is drawn as an opaque black and white picture: black where the image has any alpha,
  // white where it is clear.
  if (Type == itMask) {
    QImage mask(img.size(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
      for (int x = 0; x < img.width(); ++x) line[x] = qAlpha(in[x]) ? 0xFF000000 : 0xFFFFFFFF;
    }
    DrawQImage(dc, at, mask);
    return;
  }
  // Without a background colour, or with dsTransparent, the canvas shows through the clear pixels.
  // The selected and focused styles are drawn over this fill too.
  if (FBkColor != clNone && Style != dsTransparent) {
    HBRUSH bk = CreateSolidBrush(ColorToRGB(FBkColor));
    ::FillRect(dc, at, bk);
    DeleteObject(bk);
  }
  if (Style == dsSelected || Style == dsFocus) {
    TColor blend = FBlendColor == clNone || FBlendColor == clDefault ? clHighlight : FBlendColor;
    DrawQImage(dc, at, Blended(img, ToQRgb(ColorToRGB(blend)), Style == dsSelected ? 50 : 25));
    return;
  }
  // Converted once per entry. The cache cannot go stale because an entry's Image is not altered in
  // place; new pixels come with a new entry.
  if (entry.Drawn.isNull()) entry.Drawn = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  DrawQImage(dc, at, entry.Drawn);
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= Count()) return false;
  Image->SetSize(0, 0);
  Image->SetSize(FWidth, FHeight);
  if (FBkColor != clNone) {
    Image->Canvas()->Brush()->SetColor(FBkColor);
    Image->Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
  }
  // The style and type are fixed, so the list's own DrawingStyle and ImageType have no effect on
  // the bitmap.
  DoDraw(Index, Image->Canvas(), 0, 0, dsNormal, itImage, true);
  Image->ImageChanged();
  return true;
}

void TCustomImageList::GetIcon(int Index, TIcon* Image) {
  if (!Image || Index < 0 || Index >= Count()) return;
  // The icon gets its own copy of the pixels with their alpha, without the list's background
  // colour.
  ImageOf(*Image) = FImages->Items[std::size_t(Index)].Image.copy();
  Image->SetModified(true);
}

// ---------------------------------------------------------------- streaming

namespace {

constexpr Word kMagic = 0x4C49;  // "IL"
constexpr Word kVersion = 0x0101;
// Bits of head[9]. kMaskFlag tells ReadData that a second bitmap, the mask, follows the first.
constexpr Word kMaskFlag = 0x0001, kColour24 = 0x0018;
// The writer and the reader both place images by this number: image 5 sits in column 1 of row 1,
// counted from 0.
constexpr int kColumns = 4;

}  // namespace

void TCustomImageList::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // An empty list has nothing to store, so the last argument leaves the property out.
  Filer->DefineBinaryProperty(
      "Bitmap", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, Count() > 0);
}

void TCustomImageList::WriteData(TStream* Stream) {
  // Rows are rounded up: 4 images take one row, 5 take two. An empty list still gets one row, so
  // that the bitmaps have a size.
  int n = Count(), rows = std::max(1, (n + kColumns - 1) / kColumns);
  TBitmap image, mask;
  image.SetPixelFormat(pf24bit);
  image.SetSize(FWidth * kColumns, FHeight * rows);
  mask.SetPixelFormat(pf1bit);
  mask.SetSize(FWidth * kColumns, FHeight * rows);
  {
    // The painters live in this block so that they have finished with both images before these are
    // saved.
    QPainter pi(&ImageOf(image)), pm(&ImageOf(mask));
    pi.fillRect(ImageOf(image).rect(), Qt::black);
    // The mask starts out transparent, and black is set only under opaque pixels, so unused cells
    // in the last row stay transparent.
    pm.fillRect(ImageOf(mask).rect(), Qt::white);
    for (int i = 0; i < n; ++i) {
      const QImage& img = FImages->Items[std::size_t(i)].Image;
      int ox = (i % kColumns) * FWidth, oy = (i / kColumns) * FHeight;
      for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
          QRgb p = img.pixel(x, y);
          // The stream knows only opaque or clear: partial alpha is stored as opaque, and the
          // colour of clear pixels becomes black.
          bool opaque = qAlpha(p) != 0;
          pi.fillRect(ox + x, oy + y, 1, 1, QColor::fromRgb(opaque ? p | 0xFF000000u : 0xFF000000u));
          if (opaque) pm.fillRect(ox + x, oy + y, 1, 1, Qt::black);
        }
    }
  }
  Word head[14] = {kMagic, kVersion, Word(n), Word(std::max(n, 1)), Word(FAllocBy), Word(FWidth), Word(FHeight)};
  // The colour is split into two words, the low one first: 0x00123456 is stored as 0x3456 and
  // 0x0012. No colour is stored as CLR_NONE.
  std::uint32_t bk = FBkColor == clNone ? CLR_NONE : ColorToRGB(FBkColor);
  head[7] = Word(bk & 0xFFFF);
  head[8] = Word(bk >> 16);
  head[9] = Word(kColour24 | (FMasked ? kMaskFlag : 0));
  for (int i = 10; i < 14; ++i) head[i] = 0xFFFF;  // no overlay images
  Stream->WriteBuffer(head, sizeof head);
  image.SaveToStream(Stream);
  if (FMasked) mask.SaveToStream(Stream);
}

void TCustomImageList::ReadData(TStream* Stream) {
  Word head[14] = {};
  Stream->ReadBuffer(head, sizeof head);
  // The header is checked and both bitmaps are loaded before any field changes, so an exception up
  // to that point leaves the list as it was.
  if (head[0] != kMagic) throw EReadError(SImageListRead);
  int n = head[2];
  bool masked = head[9] & kMaskFlag;
  TBitmap image, mask;
  image.LoadFromStream(Stream);
  if (masked) mask.LoadFromStream(Stream);
  BeginUpdate();
  // The fields are set directly, since the setters would each clear the list and report a change.
  // A stored size of 0 becomes 1.
  FWidth = std::max<int>(1, head[5]);
  FHeight = std::max<int>(1, head[6]);
  FAllocBy = head[4];
  std::uint32_t bk = std::uint32_t(head[7]) | (std::uint32_t(head[8]) << 16);
  FBkColor = bk == CLR_NONE ? clNone : TColor(bk & 0xFFFFFF);
  FMasked = masked;
  FImages->Items.clear();
  const QImage& src = ImageOf(image);
  const QImage* m = masked ? &ImageOf(mask) : nullptr;
  for (int i = 0; i < n; ++i) {
    int ox = (i % kColumns) * FWidth, oy = (i / kColumns) * FHeight;
    QImage img(FWidth, FHeight, QImage::Format_ARGB32);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        // Cells that reach beyond the stored bitmap are filled with opaque black.
        bool inside = ox + x < src.width() && oy + y < src.height();
        QRgb p = inside ? src.pixel(ox + x, oy + y) | 0xFF000000u : 0xFF000000u;
        bool clear = m && inside && (m->pixel(ox + x, oy + y) & 0xFFFFFF);
        img.setPixel(x, y, clear ? 0 : p);
      }
    FImages->Items.push_back(img);
  }
  // The entries were changed without a call to Change, so the mark is set by hand. EndUpdate then
  // sends one notification, or leaves it to an outer update.
  FChanged = true;
  EndUpdate();
}
