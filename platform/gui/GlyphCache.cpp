// Glyph lists, the process's glyph cache, cached state images and the glyph-and-caption layout.
#include "gui/GlyphCache.h"

#include "core/ClassBuilder.h"
#include "gui/Colors.h"

#include <algorithm>
#include <cassert>

namespace {

// Null until NeedCache makes it and again after FreeCacheWhenEmpty, so code that does not itself
// need a list must test it first.
TGlyphCache* gGlyphCache = nullptr;

TGlyphCache* NeedCache() {
  if (!gGlyphCache) gGlyphCache = new TGlyphCache;
  return gGlyphCache;
}

// Called from the glyph's destructor and not from ReleaseImages, so a glyph that merely rebuilds
// its images does not tear the cache down.
void FreeCacheWhenEmpty() {
  if (gGlyphCache && gGlyphCache->IsEmpty()) {
    delete gGlyphCache;
    gGlyphCache = nullptr;
  }
}

}  // namespace

// ================================================================ TGlyphList

KELM_PUBLISH(TGlyphList) {}

TGlyphList::TGlyphList(int AWidth, int AHeight) : TImageList(nullptr) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

int TGlyphList::AllocateIndex() {
  int index = FUsed.OpenBit();
  // Named with its class because TGlyphList::Count hides it: this one counts the images held, the
  // other the slots taken. An index at or past it has no image yet, so a blank one is appended for
  // Replace to work on.
  if (index >= TImageList::Count()) {
    TBitmap blank;
    blank.SetSize(Width(), Height());
    index = TImageList::Add(&blank, nullptr);
  }
  FUsed.SetBits(index, true);
  return index;
}

int TGlyphList::AddImage(TBitmap* Image, TBitmap* Mask) {
  const int index = AllocateIndex();
  Replace(index, Image, Mask);
  // AllocateIndex marks the slot but does not count it. ReturnList frees the list when this count
  // is back at 0.
  ++FCount;
  return index;
}

int TGlyphList::AddMasked(TBitmap* Image, TColor MaskColor) {
  const int index = AllocateIndex();
  ReplaceMasked(index, Image, MaskColor);
  ++FCount;
  return index;
}

void TGlyphList::ReleaseIndex(int Index) {
  // Releasing a free or unknown slot does nothing, so FCount drops once per taken slot.
  if (Index < 0 || Index >= FUsed.Size() || !FUsed[Index]) return;
  FUsed.SetBits(Index, false);
  --FCount;
}

// ================================================================ TGlyphCache

TGlyphCache::~TGlyphCache() {
  for (TGlyphList* l : FLists) delete l;
}

TGlyphList* TGlyphCache::ListFor(int AWidth, int AHeight) {
  for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
    if ((*it)->Width() == AWidth && (*it)->Height() == AHeight) return *it;
  FLists.push_back(new TGlyphList(AWidth, AHeight));
  return FLists.back();
}

void TGlyphCache::ReturnList(TGlyphList* List) {
  // A list where another glyph still holds a slot stays; only the last glyph to give up its slots
  // frees it.
  if (!List || List->Count() != 0) return;
  FLists.erase(std::remove(FLists.begin(), FLists.end(), List), FLists.end());
  delete List;
}

TGlyphCache* GlyphCache() { return gGlyphCache; }

COLORREF GrayOfColor(COLORREF Color, COLORREF Transparent) {
  if (Color == Transparent || Color == ColorToRGB(clBtnFace)) return Color;
  // The weights add up to 256, so white stays 255; pure red gives 77 * 255 >> 8 = 76.
  const int g = (77 * GetRValue(Color) + 150 * GetGValue(Color) + 29 * GetBValue(Color)) >> 8;
  return RGB(g, g, g);
}

// ================================================================ TCachedGlyph

TCachedGlyph::TCachedGlyph(int MaxImages, TColor Transparent)
    : FOriginal(std::make_unique<TBitmap>()), FTransparentColor(Transparent), FMaxImages(MaxImages) {
  // FIndexes has StateCount slots, one for each image a strip may hold.
  assert(MaxImages >= 1 && MaxImages <= StateCount);
  // Catches changes made directly to the bitmap from Glyph() as well as those through SetGlyph.
  FOriginal->SetOnChange(TNotifyEvent(this, &TCachedGlyph::PictureChanged));
}

TCachedGlyph::~TCachedGlyph() {
  // Detached first: FOriginal is destroyed after this body, when a notice would reach
  // PictureChanged without the family's TakeTransparentColor.
  FOriginal->SetOnChange(TNotifyEvent());
  ReleaseImages();
  FreeCacheWhenEmpty();
}

void TCachedGlyph::SetGlyph(TBitmap* Value) {
  ReleaseImages();
  FOriginal->Assign(Value);  // PictureChanged follows
}

void TCachedGlyph::PictureChanged(TObject*) {
  ReleaseImages();
  const int w = FOriginal->Width(), h = FOriginal->Height();
  if (h > 0) {
    FTransparentColor = TakeTransparentColor(FOriginal.get());
    // With FMaxImages 4, a 64 x 16 strip gives 4 images and a 96 x 16 one, 6 by division, counts
    // as 1. A width that is no multiple, such as 40 x 16, leaves the previous number.
    if (w % h == 0) {
      const int n = w / h;
      if (n > 0) FNumGlyphs = n <= FMaxImages ? n : 1;
    }
  }
  Changed();
}

void TCachedGlyph::SetNumGlyphs(int Value) {
  Value = std::min(Value, FMaxImages);
  if (Value <= 0 || Value == FNumGlyphs) return;
  // Before the number changes, because the list was chosen for the old image size: a strip 64 wide
  // has images of 16 with 4 glyphs but 32 with 2.
  ReleaseImages();
  FNumGlyphs = Value;
  Changed();
}

TPoint TCachedGlyph::ImageSize() const {
  if (FOriginal->Width() == 0 || FOriginal->Height() == 0) return {0, 0};
  return {FOriginal->Width() / FNumGlyphs, FOriginal->Height()};
}

void TCachedGlyph::ReleaseImages() {
  for (int& i : FIndexes)
    if (i != -1) {
      FGlyphList->ReleaseIndex(i);
      i = -1;
    }
  // After the loop, since ReturnList keeps a list that still has taken slots.
  if (gGlyphCache) gGlyphCache->ReturnList(FGlyphList);
  FGlyphList = nullptr;
}

TGlyphList* TCachedGlyph::NeedList(int W, int H) {
  // W and H count only while no list is held, so ReleaseImages has to come before any change of
  // the image size.
  if (!FGlyphList) FGlyphList = NeedCache()->ListFor(W, H);
  return FGlyphList;
}

int TCachedGlyph::StateImage(int State) {
  assert(State >= 0 && State < StateCount);
  // Redirected before the slot is looked up, so states 0 and 2 share one image.
  if (State == 2 && FNumGlyphs < 3) State = 0;
  int& slot = Slot(State);
  if (slot != -1) return slot;
  const TPoint size = ImageSize();
  // The slot stays -1, so a picture set later is still built.
  if (size.X == 0) return -1;
  slot = BuildStateImage(State, State < FNumGlyphs ? State : 0, size.X, size.Y, NeedList(size.X, size.Y));
  return slot;
}

TPoint TCachedGlyph::DrawState(TCanvas* Canvas, int X, int Y, int State) {
  const int index = StateImage(State);
  if (index < 0 || !FGlyphList) return {0, 0};
  FGlyphList->Draw(Canvas, X, Y, index);
  return {FGlyphList->Width(), FGlyphList->Height()};
}

// ================================================================ layout

TGlyphPlacement PlaceGlyphAndText(const TRect& Client, TPoint Offset, TPoint GlyphSize, TPoint TextSize,
                                  TButtonLayout Layout, int Margin, int Spacing, TGlyphCentring Centring) {
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  const bool halved = Centring == TGlyphCentring::Halved;
  // For a size of 21 and a part of 10, Halved gives 10 - 5 = 5 and Rounded 12 / 2 = 6.
  auto centre = [&](int Size, int Part) { return halved ? Size / 2 - Part / 2 : (Size - Part + 1) / 2; };
  const TPoint client{Client.Width(), Client.Height()};
  TPoint glyphPos{0, 0}, textPos{0, 0};
  // Across the axis each part is centred.
  if (horizontal) {
    glyphPos.Y = centre(client.Y, GlyphSize.Y);
    textPos.Y = centre(client.Y, TextSize.Y);
  } else {
    glyphPos.X = centre(client.X, GlyphSize.X);
    textPos.X = centre(client.X, TextSize.X);
  }
  const int size = horizontal ? client.X : client.Y;
  const int g = horizontal ? GlyphSize.X : GlyphSize.Y, t = horizontal ? TextSize.X : TextSize.Y;
  // Also clears a Spacing of -1, so a lone glyph or caption with Margin -1 is centred below
  // instead of being placed by thirds.
  if (t == 0 || g == 0) Spacing = 0;
  if (Margin == -1 && Spacing == -1) {
    // Size 100 with a glyph of 16 and a text of 40 leaves 44, so both become 14; the remainder of
    // 2 stays at the far end.
    Spacing = Margin = (size - g - t) / 3;
  } else if (Margin == -1) {
    Margin = centre(size, Spacing + g + t);
  } else if (Spacing == -1) {
    // Centres the text in the room left beyond the glyph; the margin is fixed here.
    Spacing = halved ? (size - Margin - g) / 2 - t / 2 : (size - Margin - g - t) / 2;
  }
  int glyphAt, textAt;
  if (Layout == blGlyphLeft || Layout == blGlyphTop) {
    glyphAt = Margin;
    textAt = Margin + g + Spacing;
  } else {
    // Measured from the far edge: with the numbers above the glyph starts at 100 - 14 - 16 = 70
    // and the text at 70 - 14 - 40 = 16.
    glyphAt = size - Margin - g;
    textAt = glyphAt - Spacing - t;
  }
  if (horizontal) {
    glyphPos.X = glyphAt;
    textPos.X = textAt;
  } else {
    glyphPos.Y = glyphAt;
    textPos.Y = textAt;
  }
  // Offset enters only here, so it moves glyph and text together without affecting the centring.
  const TPoint origin{Client.Left + Offset.X, Client.Top + Offset.Y};
  return {{glyphPos.X + origin.X, glyphPos.Y + origin.Y},
          Bounds(textPos.X + origin.X, textPos.Y + origin.Y, TextSize.X, TextSize.Y)};
}
