#pragma once
// Glyphs whose state images are built once and shared: a speed button's glyph strip holds up to
// five images side by side (up, disabled, down while held, down in its group, inactive); the
// image a button draws for a state is made from the strip on first use and kept in an image
// list shared by every glyph of the same size (TGlyphList in the one TGlyphCache of the
// process), so forty buttons with four glyph sizes hold four lists. The cache is made by the
// first glyph that needs a list and goes with the last glyph once it holds no list.
//
// How a state's image is made (embossed, grayed, taken from the strip) is the glyph family's
// own: TCachedGlyph keeps the strip, the slots and the lists; a family says how to build.
// Also here: where a glyph and a caption go inside a button (PlaceGlyphAndText), and the gray
// of a colour that inactive glyphs are drawn in.
// Declares TGlyphList, TGlyphCache, TCachedGlyph, TGlyphPlacement.
#include "core/Lists.h"
#include "gui/ImgList.h"

#include <array>
#include <memory>
#include <vector>

KELM_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)

// An image list whose slots are handed out and given back; a freed slot keeps its image until
// it is reused.
class TGlyphList : public TImageList {
  KELM_CLASS(TGlyphList, TImageList)
public:
  TGlyphList(int AWidth, int AHeight);
  // The first free slot, a blank image appended when none is free.
  int AllocateIndex();
  // Image with its mask (none: opaque) in a slot of its own.
  int AddImage(TBitmap* Image, TBitmap* Mask);
  // Image with MaskColor transparent in a slot of its own.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void ReleaseIndex(int Index);
  // The slots taken (not the images held).
  int Count() const { return FCount; }

private:
  TBits FUsed;
  int FCount = 0;
};

// At most one list per glyph size.
class TGlyphCache : public TObject {
public:
  TGlyphCache() = default;
  ~TGlyphCache() override;
  // The list of that size, made when there is none.
  TGlyphList* ListFor(int AWidth, int AHeight);
  // Frees a list no glyph uses any more.
  void ReturnList(TGlyphList* List);
  bool IsEmpty() const { return FLists.empty(); }
  int ListCount() const { return static_cast<int>(FLists.size()); }

private:
  std::vector<TGlyphList*> FLists;
};

// The process's glyph cache, or nullptr while no glyph has needed one.
TGlyphCache* GlyphCache();

// The gray of a colour, (77 R + 150 G + 29 B) / 256 in all three channels; the transparent
// colour and the button face stay as they are.
COLORREF GrayOfColor(COLORREF Color, COLORREF Transparent);

// A glyph strip and its state images in the shared lists. States are numbered as the strip's
// images: 0 up, 1 disabled, 2 down while held, 3 down in a group, 4 inactive.
class TCachedGlyph : public TObject {
public:
  static constexpr int StateCount = 5;

  // MaxImages: how many images a strip may hold (a wider multiple of its height is one
  // picture); Transparent: the colour left out until a bitmap gives its own.
  TCachedGlyph(int MaxImages, TColor Transparent);
  ~TCachedGlyph() override;

  TBitmap* Glyph() const { return FOriginal.get(); }
  // Drops the built images and copies the picture; a strip whose width is a whole multiple n of
  // its height gives n images (1 when n is above MaxImages).
  void SetGlyph(TBitmap* Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // Above MaxImages is taken as MaxImages; 0 or less is ignored.
  void SetNumGlyphs(int Value);
  TColor TransparentColor() const { return FTransparentColor; }
  TGlyphList* GlyphList() const { return FGlyphList; }
  // The size of one image, (0, 0) without a picture.
  TPoint ImageSize() const;

  // The slot of a state's image in the glyph list, built on first use; -1 without a picture.
  // A held-down image asked of a strip of fewer than three images is the up image.
  int StateImage(int State);
  // Draws the state's image at (X, Y); its size, (0, 0) when there is none.
  TPoint DrawState(TCanvas* Canvas, int X, int Y, int State);
  // Frees the slots and gives the list back (a change of the picture, of the system colours).
  void ReleaseImages();

  TNotifyEvent OnChange;

protected:
  // The picture's own transparent colour as this family takes it.
  virtual TColor TakeTransparentColor(TBitmap* Picture) const = 0;
  // Adds the image of State to List and returns its slot; image Part of the strip (W x H) is
  // the state's own part (the up part when the strip has fewer images).
  virtual int BuildStateImage(int State, int Part, int W, int H, TGlyphList* List) = 0;
  // The list of W x H images, taken from the cache when this glyph has none; the slot of
  // State, for a family that builds its images from elsewhere (an image list).
  TGlyphList* NeedList(int W, int H);
  int& Slot(int State) { return FIndexes[static_cast<std::size_t>(State)]; }
  void Changed() { OnChange(this); }

private:
  void PictureChanged(TObject* Sender);

  std::unique_ptr<TBitmap> FOriginal;
  TGlyphList* FGlyphList = nullptr;
  std::array<int, StateCount> FIndexes{-1, -1, -1, -1, -1};
  TColor FTransparentColor;
  int FMaxImages;
  int FNumGlyphs = 1;
};

// Where a glyph and a caption go in a button's Client rectangle (moved by Offset): the layout
// names the glyph's side; across that axis both parts are centred; along it Margin is the
// room before the first part and Spacing the room between them, either -1 for "computed":
// with both -1 the free room is split in three; without a glyph or a caption there is no
// spacing. Halved centring (size / 2 - part / 2, the date edit's buttons) and rounded
// centring ((size - part + 1) / 2, the platform's and the older report engine's buttons)
// differ by a pixel where sizes are odd.
enum class TGlyphCentring { Rounded, Halved };
struct TGlyphPlacement {
  TPoint GlyphPos;
  TRect TextBounds;
};
TGlyphPlacement PlaceGlyphAndText(const TRect& Client, TPoint Offset, TPoint GlyphSize, TPoint TextSize,
                                  TButtonLayout Layout, int Margin, int Spacing, TGlyphCentring Centring);
