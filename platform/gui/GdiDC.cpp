// Device contexts: their state, saving and restoring it, drawing objects, mapping modes,
// regions and clipping.
#include "gui/GdiDC.h"

#include "gui/QtBridge_p.h"

#include "core/Coord.h"
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainterPath>
#include <QScreen>
#include <array>
#include <cassert>
#include <cmath>

// ================================================================ the context itself

QPainter* HDC__::P() {
  // A painter already at hand is reused, be it lent from outside or begun by an earlier call.
  // Otherwise one is begun on Image, so callers must be ready for nullptr when there is no usable
  // image.
  if (Painter) return Painter;
  if (!Image || Image->isNull()) return nullptr;
  if (!OwnPainter) OwnPainter = std::make_unique<QPainter>();
  if (!OwnPainter->begin(Image)) return nullptr;
  Painter = OwnPainter.get();
  Painter->setRenderHint(QPainter::TextAntialiasing, true);
  // A freshly begun painter has neither our clip nor our font, so both marks are reset and the
  // next ApplyClip sets the clip again.
  ClipApplied = false;
  PainterFont = 0;
  // The white fill of a new surface is put off until something first needs a painter. The flag is
  // shared through a pointer and cleared here, so the fill happens once.
  if (PendingWhite && *PendingWhite) {
    *PendingWhite = false;
    Painter->setCompositionMode(QPainter::CompositionMode_Source);
    Painter->fillRect(Image->rect(), Qt::white);
  }
  return Painter;
}

// Drops the pending white fill when the coming fill would hide all of it. This helps only if
// called before P(), which does the white fill itself. The brush must be solid and opaque, no clip
// may be set, and r must hold the whole image: on a 100 x 50 image, a fill 99 wide keeps the
// white.
void HDC__::CoversFreshSurface(const QRect& r, const QBrush& b) {
  if (!PendingWhite || !*PendingWhite || !Image || Clipped()) return;
  if (b.style() != Qt::SolidPattern || b.color().alpha() != 255 || !r.contains(Image->rect())) return;
  *PendingWhite = false;
}

// Ends painting so that the image can be swapped or released; the next P() begins again. A
// dkPainter context keeps its painter, which belongs to whoever lent it.
void HDC__::EndPainter() {
  if (Kind == dkPainter) return;
  if (OwnPainter && OwnPainter->isActive()) OwnPainter->end();
  Painter = nullptr;
  ClipApplied = false;
  PainterFont = 0;
}

// The sources are tried in order: the image, the measured size of a lent painter, another
// painter's device, then the screen. An empty result means the size is unknown, which Reach takes
// as unbounded.
QRect HDC__::DeviceBounds() const {
  if (Image) return Image->rect();
  if (Painter && Painter == GivenPainter) return GivenBounds;
  if (Painter && Painter->device()) return QRect(0, 0, Painter->device()->width(), Painter->device()->height());
  if (Kind == dkScreen) return QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return QRect();
}

// Must run after each change to S.WinExt or S.VpExt, because the conversions read only the cached
// Scaled, Sx and Sy. Window extents must not be 0, as they are divisors here. A window extent of
// 200 over a viewport extent of 100 gives a factor of 0.5.
void HDC__::UpdateMapping() {
  Scaled = S.WinExt != S.VpExt;
  Sx = double(S.VpExt.cx) / S.WinExt.cx;
  Sy = double(S.VpExt.cy) / S.WinExt.cy;
}

namespace {

// One coordinate through the mapping (v - from, scaled, + to), in 64 bits, held within the
// drawing range.
int MapCoord(int v, int from, bool scaled, double scaledDelta, int to) {
  // Without scaling the sum stays in whole numbers, and 64 bits hold it for any int arguments.
  if (!scaled) return ClampCoord<Int64>(Int64(v) - from + to);
  // The product is clamped before rounding, since llround has no defined result for a double
  // outside its range. The sum with the origin is then clamped again.
  return ClampCoord<Int64>(std::llround(ClampCoord(scaledDelta)) + to);
}

}  // namespace

// Takes off the window origin, scales, then adds the viewport origin. With WinOrg.X 10, Sx 0.5 and
// VpOrg.X 20, x = 110 becomes 100 * 0.5 + 20 = 70.
QPoint HDC__::ToDevice(int x, int y) const {
  return QPoint(MapCoord(x, S.WinOrg.X, Scaled, (double(x) - S.WinOrg.X) * Sx, S.VpOrg.X),
                MapCoord(y, S.WinOrg.Y, Scaled, (double(y) - S.WinOrg.Y) * Sy, S.VpOrg.Y));
}

// The inverse of ToDevice: the origins change places and the factor divides, so 70 in that example
// goes back to 50 / 0.5 + 10 = 110. Rounding can make a round trip inexact.
TPoint HDC__::ToLogical(QPoint p) const {
  return {MapCoord(p.x(), S.VpOrg.X, Scaled, (double(p.x()) - S.VpOrg.X) / Sx, S.WinOrg.X),
          MapCoord(p.y(), S.VpOrg.Y, Scaled, (double(p.y()) - S.VpOrg.Y) / Sy, S.WinOrg.Y)};
}

// Maps both corners and rebuilds the rectangle from them. A rectangle whose logical edges are
// reversed counts as empty and keeps only its mapped first corner.
QRect HDC__::ToDevice(const TRect& r) const {
  QPoint a = ToDevice(r.Left, r.Top), b = ToDevice(r.Right, r.Bottom);
  if (r.Right < r.Left || r.Bottom < r.Top) return QRect(a, QSize(0, 0));
  // A negative factor swaps the edges, so they are put in order again. With Sy = -1 and origins at
  // 0, Top 10 and Bottom 30 map to -10 and -30, giving t = -30 and a height of 20.
  int l = std::min(a.x(), b.x()), rt = std::max(a.x(), b.x());
  int t = std::min(a.y(), b.y()), bt = std::max(a.y(), b.y());
  return QRect(l, t, rt - l, bt - t);
}

// The far corner is left + width, not QRect::right(), which is one less: TRect edges on the right
// and bottom lie outside the rectangle.
TRect HDC__::ToLogical(const QRect& r) const {
  TPoint a = ToLogical(r.topLeft()), b = ToLogical(QPoint(r.left() + r.width(), r.top() + r.height()));
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Scales a length, so origins play no part. A scaled result is made positive even when the axis is
// flipped; an unscaled one keeps its sign.
int HDC__::ScaleX(int w) const {
  return Scaled ? int(std::llround(ClampCoord(std::abs(w * Sx)))) : ClampCoord(w);
}

// Gives the area that drawing can reach, widened by Margin, so that callers can cut down far-off
// shapes. The device bounds go back through Base, because coordinates handed to a lent painter
// still pass through that transform.
QRect HDC__::Reach(int Margin) const {
  const QRect everywhere(-MaxCoord, -MaxCoord, 2 * MaxCoord, 2 * MaxCoord);
  QRect area = DeviceBounds();
  if (area.isEmpty()) area = everywhere;
  else if (!Base.isIdentity() && Base.isInvertible()) area = Base.inverted().mapRect(area);
  // A clip narrows the area. If nothing is left the result is a null rectangle, without the
  // margin.
  if (Clipped()) area &= EffectiveClip().boundingRect();
  if (area.isEmpty()) return QRect();
  // A negative margin counts as 0, and a huge one is held to half the drawing range before it is
  // added to the edges.
  const int m = std::clamp(Margin, 0, MaxCoord / 2);
  return QRect(QPoint(ClampCoord(area.left() - m), ClampCoord(area.top() - m)),
               QPoint(ClampCoord(area.right() + m), ClampCoord(area.bottom() + m)));
}

// Hands the clip to the painter only when it is out of date. It does nothing without a painter, so
// P() has to come first.
void HDC__::ApplyClip() {
  if (ClipApplied || !Painter) return;
  // When no clip is left, clipping is switched off explicitly, or the painter would go on using
  // the region set earlier.
  if (Clipped()) Painter->setClipRegion(EffectiveClip());
  else Painter->setClipping(false);
  ClipApplied = true;
}

namespace {

TGdiPen* StockPen(int i);
TGdiBrush* StockBrush(int i);
TGdiFont* StockFont(int i);

// The 1 x 1 bitmap that a memory context holds until another is selected. All contexts share it,
// and DeleteObject leaves it alone because of GdiStock. As it is Mono, CreateCompatibleBitmap on a
// fresh memory context yields a monochrome bitmap.
TGdiBitmap* StockBitmap() {
  static TGdiBitmap* b = [] {
    auto* s = new TGdiBitmap;
    s->GdiStock = true;
    s->Mono = true;
    s->Image = QImage(1, 1, QImage::Format_RGB32);
    s->Image.fill(0xFFFFFFFF);
    return s;
  }();
  return b;
}

// Starts a context with stock objects, so the pen, brush and font slots are filled before anything
// is selected.
HDC NewDC(HDC__::TKind kind) {
  auto* dc = new HDC__;
  dc->Kind = kind;
  dc->S.Pen = StockPen(BLACK_PEN);
  dc->S.Brush = StockBrush(WHITE_BRUSH);
  dc->S.Font = StockFont(SYSTEM_FONT);
  return dc;
}

int RegionType(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TGdiRegion* AsRegion(HRGN r) { return static_cast<TGdiRegion*>(r); }

// Covers the modes that need two regions. RGN_COPY is dealt with by the callers and would fall to
// the default here, which returns a unchanged.
QRegion Combine(const QRegion& a, const QRegion& b, int mode) {
  switch (mode) {
    case RGN_AND: return a.intersected(b);
    case RGN_OR: return a.united(b);
    case RGN_XOR: return a.xored(b);
    case RGN_DIFF: return a.subtracted(b);
    default: return a;
  }
}

// The clip region as it stands, or the whole surface when there is none.
QRegion CurrentClip(HDC dc) { return dc->S.HasClip ? dc->S.Clip : QRegion(dc->DeviceBounds()); }

// Stores a clip given in device coordinates. ClipChanged has to follow, so that what was worked
// out from the former clip is not used again. An empty region is still a clip: it hides
// everything.
int SetClip(HDC dc, const QRegion& r) {
  dc->S.HasClip = true;
  dc->S.Clip = r;
  dc->ClipChanged();
  return RegionType(r);
}

}  // namespace

// The image is borrowed: it must outlive the context or be replaced through SetDCImage first.
HDC CreateImageDC(QImage* Image) {
  HDC dc = NewDC(HDC__::dkImage);
  dc->Image = Image;
  return dc;
}

namespace {

// A painter's device keeps its size while it is painted: it is asked once (a printer or PDF
// writer works it out from its page layout at every asking, and texts and lines ask often).
void TakePainter(HDC DC, QPainter* Painter) {
  // GivenPainter is kept beside Painter so that DeviceBounds can tell whether GivenBounds belongs
  // to the painter in use.
  DC->Painter = DC->GivenPainter = Painter;
  QPaintDevice* device = Painter ? Painter->device() : nullptr;
  DC->GivenBounds = device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

}  // namespace

HDC CreatePainterDC(QPainter* Painter) {
  HDC dc = NewDC(HDC__::dkPainter);
  TakePainter(dc, Painter);
  // Painter must not be null here, whereas SetDCPainter accepts null to detach. The transform
  // found now is remembered as the base beneath our own mapping.
  dc->Base = Painter->transform();
  // Pixels are read back only when painter and image share their coordinates.
  if (Painter->device() && Painter->device()->devType() == QInternal::Image && dc->Base.isIdentity())
    dc->Image = static_cast<QImage*>(Painter->device());
  return dc;
}

// The painter is ended first, as it must not stay active on an image that is being exchanged.
void SetDCImage(HDC DC, QImage* Image) {
  if (!DC) return;
  DC->EndPainter();
  DC->Image = Image;
}

// Moves the context to another painter, or to none with null, while keeping its attributes in S.
// Image is cleared, and the clip and font marks are reset because they described the former
// painter.
void SetDCPainter(HDC DC, QPainter* Painter) {
  if (!DC) return;
  assert(DC->Kind == HDC__::dkPainter);
  TakePainter(DC, Painter);
  DC->Base = Painter ? Painter->transform() : QTransform();
  DC->Image = nullptr;
  DC->ClipApplied = false;
  DC->PainterFont = 0;
}

// One context, made at the first call and shared by all callers, so attributes set on it stay for
// the next user. DeleteDC refuses to delete it.
HDC GetScreenDC() {
  static HDC dc = NewDC(HDC__::dkScreen);
  return dc;
}

// The measuring context of gui/MeasuringDC.h: a screen-like context at another resolution.
HDC NewMeasuringContext(int Dpi) {
  // This is a context of its own, not the shared screen one, so DeleteDC does free it.
  HDC dc = NewDC(HDC__::dkScreen);
  dc->Dpi = Dpi;
  return dc;
}

// Only the resolution is taken over from DC; pens, fonts, colours and mapping start at their
// defaults. A larger bitmap has to be selected before there is room to draw.
HDC CreateCompatibleDC(HDC DC) {
  HDC dc = NewDC(HDC__::dkMemory);
  if (DC) dc->Dpi = DC->Dpi;
  dc->Bitmap = StockBitmap();
  // Image points into the bitmap object, so the two must change together, as SelectObject does.
  dc->Image = &StockBitmap()->Image;
  return dc;
}

BOOL DeleteDC(HDC DC) {
  if (!DC || DC == GetScreenDC()) return 0;
  // The painter ends while the bitmap it paints on is still held. Clearing SelectedIn then lets
  // another context select that bitmap.
  DC->EndPainter();
  if (DC->Bitmap && DC->Bitmap->SelectedIn == DC) DC->Bitmap->SelectedIn = nullptr;
  delete DC;
  return 1;
}

// Pushes a copy of S and returns the new depth, 1 for the first, which RestoreDC accepts. The
// selected bitmap, the image and Base are not part of S and stay as they are.
int SaveDC(HDC DC) {
  if (!DC) return 0;
  DC->Saved.push_back(DC->S);
  return int(DC->Saved.size());
}

BOOL RestoreDC(HDC DC, int SavedDC) {
  if (!DC || SavedDC == 0) return 0;
  int n = int(DC->Saved.size());
  // Positive numbers count from the oldest state, negative ones back from the newest. With three
  // saved, 2 gives index 1 and -1 gives index 2.
  int index = SavedDC < 0 ? n + SavedDC : SavedDC - 1;
  if (index < 0 || index >= n) return 0;
  DC->S = DC->Saved[std::size_t(index)];
  // The restored state and all saved after it are dropped: restoring number 2 of three leaves one.
  DC->Saved.resize(std::size_t(index));
  // The scale factors and the clip are derived from S, so both must be refreshed once it is
  // replaced.
  DC->UpdateMapping();
  DC->ClipChanged();
  return 1;
}

int GetDeviceCaps(HDC DC, int Index) {
  if (!DC) return 0;
  if (Index == LOGPIXELSX || Index == LOGPIXELSY) return DC->Dpi;
  QRect b = DC->DeviceBounds();
  switch (Index) {
    case HORZRES: return b.width();
    case VERTRES: return b.height();
    // An empty Physical means that no separate paper size was set, and the drawing area stands in
    // for it.
    case PHYSICALWIDTH: return DC->Physical.isEmpty() ? b.width() : DC->Physical.width();
    case PHYSICALHEIGHT: return DC->Physical.isEmpty() ? b.height() : DC->Physical.height();
    case PHYSICALOFFSETX: return DC->PhysicalOffset.x();
    case PHYSICALOFFSETY: return DC->PhysicalOffset.y();
    // Pixels to millimetres, at 25.4 to the inch: 960 pixels at 96 dpi are 254 mm.
    case HORZSIZE: return int(std::lround(b.width() * 25.4 / DC->Dpi));
    case VERTSIZE: return int(std::lround(b.height() * 25.4 / DC->Dpi));
    // A monochrome bitmap reports one bit although its QImage stores 32 for each pixel.
    case BITSPIXEL: return DC->Bitmap && DC->Bitmap->Mono ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0080 | 0x0800;  // blits, big bitmaps, DIBs, stretching
    default: return 0;
  }
}

// ================================================================ drawing objects

namespace {

// The array follows the order white, black, null and is indexed from WHITE_PEN, so i must be one
// of those three constants. The objects are made once and not freed, which keeps their handles
// valid.
TGdiPen* StockPen(int i) {
  static std::array<TGdiPen*, 3> pens = [] {
    std::array<TGdiPen*, 3> a{};
    const COLORREF colours[] = {0xFFFFFF, 0, 0};
    for (int k = 0; k < 3; ++k) {
      a[std::size_t(k)] = new TGdiPen;
      a[std::size_t(k)]->GdiStock = true;
      a[std::size_t(k)]->Color = colours[k];
      a[std::size_t(k)]->Style = k == 2 ? PS_NULL : PS_SOLID;
    }
    return a;
  }();
  return pens[std::size_t(i - WHITE_PEN)];
}

// Indexed directly by the stock constant, so the colours must stay in the order of those constants
// and i must lie within 0 to 5. GetStockObject lets only known constants through.
TGdiBrush* StockBrush(int i) {
  static std::array<TGdiBrush*, 6> brushes = [] {
    std::array<TGdiBrush*, 6> a{};
    const COLORREF colours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0, 0};
    for (int k = 0; k < 6; ++k) {
      a[std::size_t(k)] = new TGdiBrush;
      a[std::size_t(k)]->GdiStock = true;
      a[std::size_t(k)]->Color = colours[k];
      a[std::size_t(k)]->Style = k == NULL_BRUSH ? BS_NULL : BS_SOLID;
    }
    return a;
  }();
  return brushes[std::size_t(i)];
}

TGdiFont* StockFont(int i) {
  // The fixed fonts share one object, the proportional ones another: the message font.
  static TGdiFont* proportional = [] {
    auto* f = new TGdiFont;
    f->GdiStock = true;
    // In a LOGFONT a negative height asks for the size of the characters themselves, without the
    // internal leading.
    f->Lf.lfHeight = -12;
    f->Lf.lfCharSet = GB2312_CHARSET;
    f->Lf.lfFaceName = "宋体";
    return f;
  }();
  static TGdiFont* fixed = [] {
    auto* f = new TGdiFont;
    f->GdiStock = true;
    f->Lf.lfHeight = -13;
    f->Lf.lfPitchAndFamily = FIXED_PITCH;
    f->Lf.lfFaceName = "Courier New";
    return f;
  }();
  return i == OEM_FIXED_FONT || i == ANSI_FIXED_FONT || i == SYSTEM_FIXED_FONT ? fixed : proportional;
}

// Each kind of handle has one class of object behind it.
template <class T> constexpr HGDIOBJ__::TGdiKind KindOf();
template <> constexpr HGDIOBJ__::TGdiKind KindOf<TGdiPen>() { return HGDIOBJ__::gkPen; }
template <> constexpr HGDIOBJ__::TGdiKind KindOf<TGdiBrush>() { return HGDIOBJ__::gkBrush; }
template <> constexpr HGDIOBJ__::TGdiKind KindOf<TGdiFont>() { return HGDIOBJ__::gkFont; }
template <> constexpr HGDIOBJ__::TGdiKind KindOf<TGdiRegion>() { return HGDIOBJ__::gkRegion; }
template <> constexpr HGDIOBJ__::TGdiKind KindOf<TGdiBitmap>() { return HGDIOBJ__::gkBitmap; }
// A checked cast: null, or an object of another kind, gives nullptr. SelectObject and DeleteObject
// rely on this to tell handles apart.
template <class T> T* As(HGDIOBJ o) { return o && o->GdiKind == KindOf<T>() ? static_cast<T*>(o) : nullptr; }

// Puts an object into a slot of the context and returns the one it held, or nullptr when
// that one was deleted meanwhile and goes away now (so no freed object is handed out).
template <class T> HGDIOBJ Swap(TGdiRef<T>& slot, T* object) {
  T* old = slot.get();
  // Decided before the assignment, because that may free old. A deleted object with one reference
  // left lives only through this slot; selecting the same object again keeps it alive.
  bool dies = old && old->GdiDeleted && old->GdiRefs == 1 && old != object;
  slot = object;
  return dies ? nullptr : old;
}

}  // namespace

// Also serves as the range check for StockPen and StockBrush, which index their arrays without
// testing.
HGDIOBJ GetStockObject(int Object) {
  switch (Object) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: case NULL_BRUSH:
      return StockBrush(Object);
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN: return StockPen(Object);
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT:
      return StockFont(Object);
    default: return nullptr;
  }
}

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object) {
  if (!DC || !Object) return nullptr;
  if (auto* p = As<TGdiPen>(Object)) return Swap(DC->S.Pen, p);
  if (auto* b = As<TGdiBrush>(Object)) return Swap(DC->S.Brush, b);
  if (auto* f = As<TGdiFont>(Object)) return Swap(DC->S.Font, f);
  if (auto* bmp = As<TGdiBitmap>(Object)) {
    // Only memory contexts take bitmaps, and a bitmap sits in one context at a time.
    if (DC->Kind != HDC__::dkMemory) return nullptr;
    // The stock bitmap is exempt, since many memory contexts hold it at the same time.
    if (bmp->SelectedIn && bmp->SelectedIn != DC && !bmp->GdiStock) return nullptr;
    // The painter must finish on the old image before Image moves to the new one.
    DC->EndPainter();
    // Done before Swap, which may free the old bitmap.
    if (DC->Bitmap && DC->Bitmap->SelectedIn == DC) DC->Bitmap->SelectedIn = nullptr;
    HGDIOBJ old = Swap(DC->Bitmap, bmp);
    // Set after the old mark is cleared, so that selecting the bitmap already held leaves it
    // marked as selected.
    if (!bmp->GdiStock) bmp->SelectedIn = DC;
    DC->Image = &bmp->Image;
    return old;
  }
  // For a region the result is a region type cast to a handle, not an object, so it must not be
  // selected back or deleted. The clip is a copy, and Object stays with the caller.
  if (auto* r = As<TGdiRegion>(Object)) return reinterpret_cast<HGDIOBJ>(std::intptr_t(SelectClipRgn(DC, r)));
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC DC, UINT Type) {
  if (!DC) return nullptr;
  switch (Type) {
    case OBJ_PEN: return DC->S.Pen.get();
    case OBJ_BRUSH: return DC->S.Brush.get();
    case OBJ_FONT: return DC->S.Font.get();
    case OBJ_BITMAP: return DC->Bitmap.get();
    default: return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ Object) {
  // An object already marked as deleted but still held by a context is refused the second time.
  if (!Object || Object->GdiDeleted) return 0;
  // Stock objects are shared, so deleting one reports success and does nothing.
  if (Object->GdiStock) return 1;
  // Painting on the bitmap is finished first, as the image may be about to go.
  if (auto* bmp = As<TGdiBitmap>(Object); bmp && bmp->SelectedIn) bmp->SelectedIn->EndPainter();
  // While a context still holds the object it is only marked, and it goes away when the last
  // reference is dropped.
  if (Object->GdiRefs > 0) Object->GdiDeleted = true;
  else delete Object;
  return 1;
}

UINT GetObjectType(HGDIOBJ Object) {
  if (As<TGdiPen>(Object)) return OBJ_PEN;
  if (As<TGdiBrush>(Object)) return OBJ_BRUSH;
  if (As<TGdiFont>(Object)) return OBJ_FONT;
  if (As<TGdiBitmap>(Object)) return OBJ_BITMAP;
  if (As<TGdiRegion>(Object)) return OBJ_REGION;
  return 0;
}

int GetObject(HFONT Font, LOGFONT* Out) {
  auto* f = static_cast<TGdiFont*>(Font);
  if (!f) return 0;
  // A null Out merely asks for the size, as in the other GetObject overloads.
  if (Out) *Out = f->Lf;
  return int(sizeof(LOGFONT));
}

int GetObject(HPEN Pen, LOGPEN* Out) {
  auto* p = static_cast<TGdiPen*>(Pen);
  if (!p) return 0;
  if (Out) *Out = {UINT(p->Style), {p->Width, 0}, p->Color};
  return int(sizeof(LOGPEN));
}

int GetObject(HBRUSH Brush, LOGBRUSH* Out) {
  TGdiBrush* b = ResolveBrush(Brush);
  if (!b) return 0;
  if (Out) *Out = {UINT(b->Style), b->Color, b->Hatch};
  return int(sizeof(LOGBRUSH));
}

int GetObject(HBITMAP Bitmap, BITMAP* Out) {
  auto* b = static_cast<TGdiBitmap*>(Bitmap);
  if (!b) return 0;
  if (Out) {
    Out->bmWidth = b->Image.width();
    Out->bmHeight = b->Image.height();
    Out->bmBitsPixel = b->Mono ? 1 : 32;
    // Monochrome rows are padded to 16-bit words: a width of 17 takes 2 words, or 4 bytes. Colour
    // rows take 4 bytes a pixel.
    Out->bmWidthBytes = b->Mono ? ((b->Image.width() + 15) / 16) * 2 : b->Image.width() * 4;
    Out->bmPlanes = 1;
    Out->bmBits = nullptr;
  }
  return int(sizeof(BITMAP));
}

HPEN CreatePen(int Style, int Width, COLORREF Color) {
  auto* p = new TGdiPen;
  // Keeps the line style alone and drops the other flags. A style beyond PS_INSIDEFRAME becomes a
  // solid line, and a negative width becomes 0.
  p->Style = Style & PS_STYLE_MASK;
  if (p->Style > PS_INSIDEFRAME) p->Style = PS_SOLID;
  p->Width = std::max(0, Width);
  p->Color = Color;
  return p;
}

HPEN CreatePenIndirect(const LOGPEN& Pen) { return CreatePen(int(Pen.lopnStyle), Pen.lopnWidth.X, Pen.lopnColor); }

HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH& Brush) {
  auto* p = static_cast<TGdiPen*>(CreatePen(int(Style), int(Width), Brush.lbColor));
  // Read from the full Style, because CreatePen has masked this flag away. Of Brush only the
  // colour is used.
  p->Geometric = (Style & PS_GEOMETRIC) != 0;
  return p;
}

HBRUSH CreateSolidBrush(COLORREF Color) {
  auto* b = new TGdiBrush;
  b->Color = Color;
  return b;
}

HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
  auto* b = new TGdiBrush;
  b->Style = BS_HATCHED;
  // An index out of range is moved to the nearest hatch instead of failing.
  b->Hatch = std::clamp(Hatch, 0, int(HS_DIAGCROSS));
  b->Color = Color;
  return b;
}

HBRUSH CreatePatternBrush(HBITMAP Bitmap) {
  auto* src = static_cast<TGdiBitmap*>(Bitmap);
  if (!src || src->Image.isNull()) return nullptr;
  auto* b = new TGdiBrush;
  b->Style = BS_PATTERN;
  // A copy of its own, so later drawing on the bitmap, or deleting it, does not touch the brush.
  b->Pattern = src->Image.copy();
  b->MonoPattern = src->Mono;
  return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush) {
  switch (Brush.lbStyle) {
    case BS_NULL: {
      auto* b = new TGdiBrush;
      b->Style = BS_NULL;
      return b;
    }
    case BS_HATCHED: return CreateHatchBrush(int(Brush.lbHatch), Brush.lbColor);
    // For a pattern lbHatch carries the bitmap handle; a null one makes the call return nullptr.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(Brush.lbHatch));
    default: return CreateSolidBrush(Brush.lbColor);
  }
}

HFONT CreateFontIndirect(const LOGFONT& Font) {
  auto* f = new TGdiFont;
  f->Lf = Font;
  return f;
}

HFONT CreateFont(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                 DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                 DWORD Quality, DWORD PitchAndFamily, const String& FaceName) {
  LOGFONT lf;
  lf.lfHeight = Height;
  lf.lfWidth = Width;
  lf.lfEscapement = Escapement;
  lf.lfOrientation = Orientation;
  lf.lfWeight = Weight;
  // Compared with 0 before narrowing: a plain cast to Byte would turn 256 into 0 and lose the
  // flag.
  lf.lfItalic = Byte(Italic != 0);
  lf.lfUnderline = Byte(Underline != 0);
  lf.lfStrikeOut = Byte(StrikeOut != 0);
  lf.lfCharSet = Byte(CharSet);
  lf.lfOutPrecision = Byte(OutPrecision);
  lf.lfClipPrecision = Byte(ClipPrecision);
  lf.lfQuality = Byte(Quality);
  lf.lfPitchAndFamily = Byte(PitchAndFamily);
  lf.lfFaceName = FaceName;
  return CreateFontIndirect(lf);
}

HBITMAP CreateCompatibleBitmap(HDC DC, int Width, int Height) {
  auto* b = new TGdiBitmap;
  // Negative sizes count as 0. A bitmap without area has a null QImage, for which P() gives no
  // painter.
  b->Image = QImage(std::max(0, Width), std::max(0, Height), QImage::Format_RGB32);
  b->Image.fill(0xFFFFFFFF);
  // The result is monochrome only if DC is a memory context holding a monochrome bitmap, as a new
  // one does. Select a colour bitmap there first, or pass another kind of context, to get colour.
  b->Mono = DC && DC->Bitmap && DC->Bitmap->Mono && DC->Kind == HDC__::dkMemory;
  return b;
}

HBITMAP CreateBitmap(int Width, int Height, UINT, UINT BitsPerPixel, const void* Bits) {
  auto* b = new TGdiBitmap;
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  b->Image = QImage(Width, Height, QImage::Format_RGB32);
  // Without Bits a monochrome bitmap starts black, another one white.
  b->Image.fill(BitsPerPixel == 1 ? 0xFF000000 : 0xFFFFFFFF);
  b->Mono = BitsPerPixel == 1;
  if (Bits) {
    auto* src = static_cast<const Byte*>(Bits);
    if (b->Mono) {
      // Source rows are padded to 16-bit words, so a width of 10 takes 2 bytes a row.
      int stride = ((Width + 15) / 16) * 2;
      for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(b->Image.scanLine(y));
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. A set bit
        // becomes white, a clear one black.
        for (int x = 0; x < Width; ++x)
          row[x] = (src[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000;
      }
    } else {
      for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(b->Image.scanLine(y));
        // Rows are read as 32 bits a pixel without padding, so Bits must hold Width * Height * 4
        // bytes.
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * std::size_t(Width) * 4);
        // Format_RGB32 expects its top byte to be 0xFF, so whatever the source has there is
        // overwritten.
        for (int x = 0; x < Width; ++x) row[x] = 0xFF000000u | s[x];
      }
    }
  }
  return b;
}

// ================================================================ attributes

COLORREF SetTextColor(HDC DC, COLORREF Color) {
  if (!DC) return CLR_INVALID;
  // The former value is returned, so a caller can put it back later; the other attribute setters
  // work the same way.
  return std::exchange(DC->S.TextColor, Color);
}
COLORREF GetTextColor(HDC DC) { return DC ? DC->S.TextColor : CLR_INVALID; }
COLORREF SetBkColor(HDC DC, COLORREF Color) {
  if (!DC) return CLR_INVALID;
  return std::exchange(DC->S.BkColor, Color);
}
COLORREF GetBkColor(HDC DC) { return DC ? DC->S.BkColor : CLR_INVALID; }
int SetBkMode(HDC DC, int Mode) {
  // An unknown mode leaves the setting alone and returns 0, which is also the answer for a null
  // DC.
  if (!DC || (Mode != OPAQUE && Mode != TRANSPARENT)) return 0;
  return std::exchange(DC->S.BkMode, Mode);
}
int GetBkMode(HDC DC) { return DC ? DC->S.BkMode : 0; }
UINT SetTextAlign(HDC DC, UINT Align) {
  if (!DC) return 0xFFFFFFFF;
  return std::exchange(DC->S.TextAlign, Align);
}
UINT GetTextAlign(HDC DC) { return DC ? DC->S.TextAlign : 0xFFFFFFFF; }
int SetTextCharacterExtra(HDC DC, int Extra) {
  if (!DC) return int(0x80000000);
  return std::exchange(DC->S.CharExtra, Extra);
}
int GetTextCharacterExtra(HDC DC) { return DC ? DC->S.CharExtra : int(0x80000000); }
BOOL SetTextJustification(HDC DC, int Extra, int Breaks) {
  if (!DC) return 0;
  // Without breaks there is nothing to spread the extra over, so both values become 0: (30, 0)
  // switches justification off.
  DC->S.JustExtra = Breaks > 0 ? Extra : 0;
  DC->S.JustBreaks = Breaks > 0 ? Breaks : 0;
  return 1;
}
int SetROP2(HDC DC, int Mode) {
  if (!DC || Mode < R2_BLACK || Mode > R2_WHITE) return 0;
  return std::exchange(DC->S.Rop2, Mode);
}
int GetROP2(HDC DC) { return DC ? DC->S.Rop2 : 0; }
int SetPolyFillMode(HDC DC, int Mode) {
  if (!DC || (Mode != ALTERNATE && Mode != WINDING)) return 0;
  return std::exchange(DC->S.PolyFill, Mode);
}
int GetPolyFillMode(HDC DC) { return DC ? DC->S.PolyFill : 0; }
int SetStretchBltMode(HDC DC, int Mode) {
  if (!DC || Mode < BLACKONWHITE || Mode > HALFTONE) return 0;
  return std::exchange(DC->S.StretchMode, Mode);
}
int GetStretchBltMode(HDC DC) { return DC ? DC->S.StretchMode : 0; }
BOOL SetBrushOrgEx(HDC DC, int X, int Y, TPoint* Old) {
  if (!DC) return 0;
  if (Old) *Old = DC->S.BrushOrg;
  DC->S.BrushOrg = {X, Y};
  return 1;
}
BOOL GetBrushOrgEx(HDC DC, TPoint* Org) {
  if (!DC || !Org) return 0;
  *Org = DC->S.BrushOrg;
  return 1;
}

// ================================================================ mapping

namespace {

// Only in these two modes may the caller choose the extents; the other modes fix them.
bool FreeExtents(HDC dc) { return dc->S.MapMode == MM_ISOTROPIC || dc->S.MapMode == MM_ANISOTROPIC; }

// Isotropic mapping keeps logical units square: the viewport extent is cut down to the
// smaller scale, each axis keeping its sign.
void AdjustIsotropic(HDC dc) {
  if (dc->S.MapMode != MM_ISOTROPIC) return;
  TSize& vp = dc->S.VpExt;
  const TSize& w = dc->S.WinExt;
  // Both window extents must be nonzero. For a 100 x 100 window and a 200 x 50 viewport the scales
  // are 2 and 0.5, so the viewport becomes 50 x 50.
  double xs = std::abs(double(vp.cx) / w.cx), ys = std::abs(double(vp.cy) / w.cy);
  if (xs > ys) vp.cx = (vp.cx < 0 ? -1 : 1) * int(std::lround(std::abs(w.cx) * ys));
  else if (ys > xs) vp.cy = (vp.cy < 0 ? -1 : 1) * int(std::lround(std::abs(w.cy) * xs));
}

}  // namespace

// Logical units in an inch for the fixed modes, such as 254 for tenths of a millimetre. A 0 means
// that the mode has no fixed physical unit.
int MapModeUnitsPerInch(int Mode) {
  switch (Mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

int SetMapMode(HDC DC, int Mode) {
  if (!DC || Mode < MM_TEXT || Mode > MM_ANISOTROPIC) return 0;
  int old = std::exchange(DC->S.MapMode, Mode);
  const int unitsPerInch = MapModeUnitsPerInch(Mode);
  // Pixel mode goes back to one unit a pixel. Changing to MM_ANISOTROPIC keeps the extents of the
  // mode before it, while MM_ISOTROPIC evens them out.
  if (Mode == MM_TEXT) DC->S.WinExt = DC->S.VpExt = {1, 1};
  else if (Mode == MM_ISOTROPIC) AdjustIsotropic(DC);
  if (unitsPerInch) {
    // Fixed metric and English modes: y grows upwards.
    DC->S.WinExt = {unitsPerInch, unitsPerInch};
    // At 96 dpi in MM_LOMETRIC, 254 units span 96 pixels, and with origins at 0 a logical y of 254
    // maps to -96.
    DC->S.VpExt = {DC->Dpi, -DC->Dpi};
  }
  DC->UpdateMapping();
  return old;
}

int GetMapMode(HDC DC) { return DC ? DC->S.MapMode : 0; }

BOOL SetWindowOrgEx(HDC DC, int X, int Y, TPoint* Old) {
  if (!DC) return 0;
  if (Old) *Old = DC->S.WinOrg;
  // The origins are read afresh in each conversion, so unlike the extents they need no
  // UpdateMapping.
  DC->S.WinOrg = {X, Y};
  return 1;
}
BOOL GetWindowOrgEx(HDC DC, TPoint* Org) {
  if (!DC || !Org) return 0;
  *Org = DC->S.WinOrg;
  return 1;
}
BOOL OffsetWindowOrgEx(HDC DC, int DX, int DY, TPoint* Old) {
  if (!DC) return 0;
  return SetWindowOrgEx(DC, DC->S.WinOrg.X + DX, DC->S.WinOrg.Y + DY, Old);
}
BOOL SetViewportOrgEx(HDC DC, int X, int Y, TPoint* Old) {
  if (!DC) return 0;
  if (Old) *Old = DC->S.VpOrg;
  DC->S.VpOrg = {X, Y};
  return 1;
}
BOOL GetViewportOrgEx(HDC DC, TPoint* Org) {
  if (!DC || !Org) return 0;
  *Org = DC->S.VpOrg;
  return 1;
}
BOOL OffsetViewportOrgEx(HDC DC, int DX, int DY, TPoint* Old) {
  if (!DC) return 0;
  return SetViewportOrgEx(DC, DC->S.VpOrg.X + DX, DC->S.VpOrg.Y + DY, Old);
}

BOOL SetWindowExtEx(HDC DC, int X, int Y, TSize* Old) {
  if (!DC) return 0;
  if (Old) *Old = DC->S.WinExt;
  // In the other modes the call succeeds but changes nothing; Old is filled in all the same.
  if (!FreeExtents(DC)) return 1;
  // A zero extent is refused because the scale is a quotient of the extents.
  if (X == 0 || Y == 0) return 0;
  DC->S.WinExt = {X, Y};
  // In isotropic mode this may cut down the viewport extent already stored, and the cut is not
  // undone later. Set the window extent first and the viewport extent after it.
  AdjustIsotropic(DC);
  DC->UpdateMapping();
  return 1;
}
BOOL GetWindowExtEx(HDC DC, TSize* Ext) {
  if (!DC || !Ext) return 0;
  *Ext = DC->S.WinExt;
  return 1;
}
BOOL SetViewportExtEx(HDC DC, int X, int Y, TSize* Old) {
  if (!DC) return 0;
  if (Old) *Old = DC->S.VpExt;
  if (!FreeExtents(DC)) return 1;
  // A viewport extent of 0 would make the scale 0, by which ToLogical divides.
  if (X == 0 || Y == 0) return 0;
  DC->S.VpExt = {X, Y};
  AdjustIsotropic(DC);
  DC->UpdateMapping();
  return 1;
}
BOOL GetViewportExtEx(HDC DC, TSize* Ext) {
  if (!DC || !Ext) return 0;
  *Ext = DC->S.VpExt;
  return 1;
}

BOOL LPtoDP(HDC DC, TPoint* Points, int Count) {
  // The points are converted in place. A null array is accepted only when there is nothing to
  // convert.
  if (!DC || (!Points && Count > 0)) return 0;
  for (int i = 0; i < Count; ++i) {
    QPoint d = DC->ToDevice(Points[i]);
    Points[i] = {d.x(), d.y()};
  }
  return 1;
}

BOOL DPtoLP(HDC DC, TPoint* Points, int Count) {
  if (!DC || (!Points && Count > 0)) return 0;
  for (int i = 0; i < Count; ++i) Points[i] = DC->ToLogical(QPoint(Points[i].X, Points[i].Y));
  return 1;
}

// ================================================================ regions

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
  // The caller owns the new region and releases it with DeleteObject.
  auto* r = new TGdiRegion;
  SetRectRgn(r, Left, Top, Right, Bottom);
  return r;
}

HRGN CreateRectRgnIndirect(const TRect& Rect) { return CreateRectRgn(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }

HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom) {
  auto* r = new TGdiRegion;
  // QRect built from two points includes both, hence the - 1: edges 0 and 10 give pixels 0 to 9.
  // Equal edges make the box invalid, and the region stays empty.
  QRect box = QRect(QPoint(std::min(Left, Right), std::min(Top, Bottom)),
                    QPoint(std::max(Left, Right) - 1, std::max(Top, Bottom) - 1));
  if (box.isValid()) r->Rgn = QRegion(box, QRegion::Ellipse);
  return r;
}

HRGN CreateEllipticRgnIndirect(const TRect& Rect) {
  return CreateEllipticRgn(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int Width, int Height) {
  auto* r = new TGdiRegion;
  QRectF box(std::min(Left, Right), std::min(Top, Bottom), std::abs(Right - Left), std::abs(Bottom - Top));
  if (!box.isEmpty()) {
    QPainterPath path;
    // Width and Height are the full size of the corner ellipse, while Qt wants radii, so both are
    // halved.
    path.addRoundedRect(box, Width / 2.0, Height / 2.0);
    r->Rgn = QRegion(path.toFillPolygon().toPolygon());
  }
  return r;
}

HRGN CreatePolygonRgn(const TPoint* Points, int Count, int FillMode) {
  auto* r = new TGdiRegion;
  // Fewer than three points enclose no area and give an empty region, not nullptr.
  if (Points && Count > 2) {
    QPolygon poly;
    for (int i = 0; i < Count; ++i) poly << QPoint(Points[i].X, Points[i].Y);
    r->Rgn = QRegion(poly, FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  }
  return r;
}

BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom) {
  if (!Rgn) return 0;
  // The corners may come in any order; a rectangle without width or height empties the region.
  int l = std::min(Left, Right), r = std::max(Left, Right), t = std::min(Top, Bottom), b = std::max(Top, Bottom);
  AsRegion(Rgn)->Rgn = (r > l && b > t) ? QRegion(l, t, r - l, b - t) : QRegion();
  return 1;
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
  // Src2 may be null only for RGN_COPY, which does not read it.
  if (!Dest || !Src1 || Mode < RGN_AND || Mode > RGN_COPY || (Mode != RGN_COPY && !Src2)) return ERROR;
  // The result is complete before Dest is written, so Dest may also be one of the sources.
  QRegion r = Mode == RGN_COPY ? AsRegion(Src1)->Rgn : Combine(AsRegion(Src1)->Rgn, AsRegion(Src2)->Rgn, Mode);
  AsRegion(Dest)->Rgn = r;
  return RegionType(r);
}

int OffsetRgn(HRGN Rgn, int DX, int DY) {
  if (!Rgn) return ERROR;
  AsRegion(Rgn)->Rgn.translate(DX, DY);
  return RegionType(AsRegion(Rgn)->Rgn);
}

// Two null handles do not count as equal.
BOOL EqualRgn(HRGN A, HRGN B) { return A && B && AsRegion(A)->Rgn == AsRegion(B)->Rgn; }
BOOL PtInRegion(HRGN Rgn, int X, int Y) { return Rgn && AsRegion(Rgn)->Rgn.contains(QPoint(X, Y)); }
BOOL RectInRegion(HRGN Rgn, const TRect* Rect) {
  return Rgn && Rect && !IsRectEmpty(*Rect) && AsRegion(Rgn)->Rgn.intersects(ToQRect(*Rect));
}

int GetRgnBox(HRGN Rgn, TRect* Box) {
  if (!Rgn || !Box) return ERROR;
  const QRegion& r = AsRegion(Rgn)->Rgn;
  *Box = r.isEmpty() ? TRect{} : FromQRect(r.boundingRect());
  return RegionType(r);
}

// ================================================================ clipping

int SelectClipRgn(HDC DC, HRGN Rgn) { return ExtSelectClipRgn(DC, Rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC DC, HRGN Rgn, int Mode) {
  if (!DC || Mode < RGN_AND || Mode > RGN_COPY) return ERROR;
  // A null region with RGN_COPY removes the clip, which is not the same as an empty region, under
  // which nothing shows.
  if (!Rgn) {
    if (Mode != RGN_COPY) return ERROR;
    DC->S.HasClip = false;
    DC->S.Clip = QRegion();
    DC->ClipChanged();
    return SIMPLEREGION;
  }
  // The region is taken in device coordinates, without going through the mapping, and is copied.
  if (Mode == RGN_COPY) return SetClip(DC, AsRegion(Rgn)->Rgn);
  return SetClip(DC, Combine(CurrentClip(DC), AsRegion(Rgn)->Rgn, Mode));
}

int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
  if (!DC) return ERROR;
  // The rectangle is logical and is mapped first, unlike the region of ExtSelectClipRgn. Without a
  // clip, the whole surface is the starting point.
  return SetClip(DC, CurrentClip(DC).intersected(DC->ToDevice(TRect{Left, Top, Right, Bottom})));
}

int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
  if (!DC) return ERROR;
  // On an unclipped 100 x 100 surface in pixel mode, excluding 0, 0, 100, 20 leaves one 100 x 80
  // rectangle, so SIMPLEREGION is returned.
  return SetClip(DC, CurrentClip(DC).subtracted(DC->ToDevice(TRect{Left, Top, Right, Bottom})));
}

int OffsetClipRgn(HDC DC, int DX, int DY) {
  if (!DC) return ERROR;
  if (!DC->S.HasClip) return SIMPLEREGION;
  // The difference of two mapped points cancels the origins and leaves the scaled shift: 10 units
  // at a factor of 0.5 move the clip by 5 pixels.
  QPoint d = DC->ToDevice(DX, DY) - DC->ToDevice(0, 0);
  DC->S.Clip.translate(d);
  DC->ClipChanged();
  return RegionType(DC->S.Clip);
}

int GetClipRgn(HDC DC, HRGN Rgn) {
  if (!DC || !Rgn) return -1;
  // With no clip set the answer is 0 and Rgn keeps its contents; -1 means a null argument.
  if (!DC->S.HasClip) return 0;
  AsRegion(Rgn)->Rgn = DC->S.Clip;
  return 1;
}

int GetClipBox(HDC DC, TRect* Rect) {
  if (!DC || !Rect) return ERROR;
  QRegion visible = DC->Clipped() ? DC->EffectiveClip().intersected(DC->DeviceBounds()) : QRegion(DC->DeviceBounds());
  // For a painter without a readable image the clip is reported as it stands, not cut to the
  // device bounds.
  if (DC->Kind == HDC__::dkPainter && !DC->Image && DC->Clipped()) visible = DC->EffectiveClip();
  *Rect = visible.isEmpty() ? TRect{} : DC->ToLogical(visible.boundingRect());
  return RegionType(visible);
}

BOOL RectVisible(HDC DC, const TRect* Rect) {
  if (!DC || !Rect) return 0;
  QRect r = DC->ToDevice(*Rect);
  // An empty rectangle is not visible anywhere, even inside the clip.
  if (r.isEmpty()) return 0;
  return DC->Clipped() ? DC->EffectiveClip().intersects(r) : DC->DeviceBounds().intersects(r);
}

BOOL PtVisible(HDC DC, int X, int Y) {
  if (!DC) return 0;
  QPoint p = DC->ToDevice(X, Y);
  // As in RectVisible, a clip is tested in place of the device bounds, not together with them.
  return DC->Clipped() ? DC->EffectiveClip().contains(p) : DC->DeviceBounds().contains(p);
}
