// The editor library's canvas wrapper.
#include "editors/cxCanvas.h"

#include "core/Scope.h"
#include "gui/Pictures.h"
#include "gui/Window.h"
#include "gui/WinGDI.h"

#include <cassert>

namespace {

// Floor division, so tiles anchored at the origin also cover negative coordinates.
int FloorDiv(int A, int B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0)) ? 1 : 0); }

// Where the pixel of row r, column c goes, for a bitmap W wide and H high.
struct TTurnTarget {
  int Row, Col;
};
// Maps a source pixel to its place in the turned picture, rows counted from the top. Flip mirrors
// the turned result top to bottom, so each Flip variant is the plain one with its row reversed.
// For a bitmap 3 wide and 2 high, btRight90 sends the top left pixel to row 0, column 1, the top
// right corner of the 2 by 3 result.
TTurnTarget TurnTarget(TcxBitmapTurn Turn, bool Flip, int r, int c, int W, int H) {
  switch (Turn) {
    case TcxBitmapTurn::btNone: return {H - 1 - r, c};  // only with Flip
    case btLeft90: return Flip ? TTurnTarget{c, r} : TTurnTarget{W - 1 - c, r};
    case btRight90: return Flip ? TTurnTarget{W - 1 - c, H - 1 - r} : TTurnTarget{c, H - 1 - r};
    case btHalf: return Flip ? TTurnTarget{r, W - 1 - c} : TTurnTarget{H - 1 - r, W - 1 - c};
  }
  return {r, c};
}

}  // namespace

// Gives the device position of logical point (0, 0), assuming one logical unit per pixel. Brush
// origins and clip regions are in device coordinates, so TilePattern and the clip methods use it
// to convert.
TPoint TcxCanvas::DeviceOrigin() const {
  TPoint viewport, window;
  GetViewportOrgEx(Handle(), &viewport);
  GetWindowOrgEx(Handle(), &window);
  return TPoint{viewport.X - window.X, viewport.Y - window.Y};
}

void TcxCanvas::UseBrushColor(TColor Color) {
  if (Brush()->Color() != Color) Brush()->SetColor(Color);
}

// ---------------------------------------------------------------- fills and frames

void TcxCanvas::FillArea(const TRect& R, TBitmap* Bitmap, bool Exclude) {
  // An empty rectangle leaves the clip region alone too, even with Exclude set.
  if (IsRectEmpty(R)) return;
  if (!Bitmap || Bitmap->Empty()) {
    FCanvas->FillRect(R);
  } else if (FCanvas->CopyMode() == cmSrcCopy && !Bitmap->Monochrome()) {
    // A pattern brush ignores the canvas's copy mode, and one made from a monochrome bitmap takes
    // its colours from the device context. Both cases therefore go through the cell loop below.
    TilePattern(R, Bitmap);
  } else {
    const int W = Bitmap->Width(), H = Bitmap->Height();
    TCanvas* source = Bitmap->Canvas();
    // Right and Bottom are exclusive, hence the - 1. With W = 8 and R running from -3 to 10, the
    // columns go from FloorDiv(-3, 8) = -1 to FloorDiv(9, 8) = 1; plain division would start at 0
    // and leave -3 to -1 unpainted.
    const int lastCol = FloorDiv(R.Right - 1, W), lastRow = FloorDiv(R.Bottom - 1, H);
    for (int row = FloorDiv(R.Top, H); row <= lastRow; ++row)
      for (int col = FloorDiv(R.Left, W); col <= lastCol; ++col) {
        const TRect cell{col * W, row * H, col * W + W, row * H + H};
        TRect dest;
        if (!IntersectRect(dest, cell, R)) continue;
        // The visible part of the cell, relative to the cell's corner, is the part of the bitmap
        // to copy. In column -1 above, dest runs from -3 to 0 and the cell starts at -8, so bitmap
        // columns 5 to 8 are copied.
        TRect src = dest;
        OffsetRect(src, -cell.Left, -cell.Top);
        FCanvas->CopyRect(dest, source, src);
      }
  }
  // Takes R out of the clip region so that later painting leaves it untouched. The new region is
  // handed over with DestroyRegion set, so it must not be used or deleted here.
  if (Exclude) ApplyClipRegion(new TcxRegion(R), rcmDifference, true, true);
}

void TcxCanvas::TilePattern(const TRect& R, TBitmap* Bitmap) {
  // The same picture as copying cell by cell, in one fill: a pattern brush of the bitmap
  // whose origin is the canvas origin.
  FCanvas->RequiredState({csHandleValid});
  const TPoint origin = DeviceOrigin();
  TPoint oldOrigin;
  // Brush origins are device coordinates. Without this the tiles would not line up with the cells
  // of FillArea whenever the canvas origin is shifted, and neighbouring fills would show a seam.
  SetBrushOrgEx(Handle(), origin.X, origin.Y, &oldOrigin);
  HBRUSH pattern = CreatePatternBrush(Bitmap->Handle());
  ::FillRect(Handle(), R, pattern);
  DeleteObject(pattern);
  SetBrushOrgEx(Handle(), oldOrigin.X, oldOrigin.Y, nullptr);
}

// Strips are clamped to R, so a Width larger than the rectangle cannot paint outside it. clDefault
// keeps the brush colour already set. With Exclude, the left and right strips are clipped out
// first and keep the corners; top and bottom then fill only what lies between them.
void TcxCanvas::DrawBorderStrips(const TRect& R, TColor Color, int Width, TcxBorders Borders, bool Exclude) {
  if (IsRectEmpty(R)) return;
  if (Color != clDefault) Brush()->SetColor(Color);
  if (Borders.Contains(bLeft)) FillArea({R.Left, R.Top, std::min(R.Left + Width, R.Right), R.Bottom}, nullptr, Exclude);
  if (Borders.Contains(bRight)) FillArea({std::max(R.Right - Width, R.Left), R.Top, R.Right, R.Bottom}, nullptr, Exclude);
  if (Borders.Contains(bTop)) FillArea({R.Left, R.Top, R.Right, std::min(R.Top + Width, R.Bottom)}, nullptr, Exclude);
  if (Borders.Contains(bBottom)) FillArea({R.Left, std::max(R.Bottom - Width, R.Top), R.Right, R.Bottom}, nullptr, Exclude);
}

void TcxCanvas::FillAreaWithBorders(const TRect& R, const TcxViewParams& Params, TcxBorders Borders,
                                    TColor FrameColor, int Width, bool Exclude) {
  DrawBorderStrips(R, FrameColor, Width, Borders, Exclude);
  TRect inner = R;
  if (Borders.Contains(bLeft)) inner.Left += Width;
  if (Borders.Contains(bTop)) inner.Top += Width;
  if (Borders.Contains(bRight)) inner.Right -= Width;
  if (Borders.Contains(bBottom)) inner.Bottom -= Width;
  // The border strips may have changed the brush, so the interior colour is set after them. If the
  // borders use up the whole rectangle, inner is empty and FillArea does nothing.
  UseBrushColor(Params.Color);
  FillArea(inner, Params.Bitmap, Exclude);
}

// Order decides the shared corners: right and bottom are painted last, so the top right and bottom
// left corners take RightBottomColor. Unlike DrawBorderStrips, Width is not clamped to R.
void TcxCanvas::DrawShadedFrame(const TRect& R, TColor LeftTopColor, TColor RightBottomColor, TcxBorders Borders,
                                int Width) {
  if (Borders.Contains(bLeft)) {
    UseBrushColor(LeftTopColor);
    FillArea({R.Left, R.Top, R.Left + Width, R.Bottom});
  }
  if (Borders.Contains(bTop)) {
    UseBrushColor(LeftTopColor);
    FillArea({R.Left, R.Top, R.Right, R.Top + Width});
  }
  if (Borders.Contains(bRight)) {
    UseBrushColor(RightBottomColor);
    FillArea({R.Right - Width, R.Top, R.Right, R.Bottom});
  }
  if (Borders.Contains(bBottom)) {
    UseBrushColor(RightBottomColor);
    FillArea({R.Left, R.Bottom - Width, R.Right, R.Bottom});
  }
}

// Draws one ring, one pixel wide. A full two-pixel edge takes two calls: Outer true on R, then
// Outer false on R shrunk by one pixel.
void TcxCanvas::DrawEdge3D(const TRect& R, bool Sunken, bool Outer, TcxBorders Borders) {
  // [Sunken][Outer]: left/top and right/bottom colours of the ring.
  static const TColor kColors[2][2][2] = {
      {{clBtnHighlight, clBtnShadow}, {cl3DLight, cl3DDkShadow}},
      {{cl3DDkShadow, cl3DLight}, {clBtnShadow, clBtnHighlight}},
  };
  const TColor* c = kColors[Sunken][Outer];
  DrawShadedFrame(R, c[0], c[1], Borders, 1);
}

// The focus rectangle is drawn by XOR, so a second call with the same rectangle removes it. The
// brush and font colours set here stay changed afterwards.
void TcxCanvas::DrawFocusMarker(const TRect& R) {
  Brush()->SetColor(TColor(0xFFFFFF));
  Font()->SetColor(clBlack);
  FCanvas->RequiredState({csHandleValid, csFontValid});
  FCanvas->DrawFocusRect(R);
}

void TcxCanvas::InvertArea(const TRect& R) {
  // cmDstInvert uses only the destination pixels, so the canvas can serve as its own source. The
  // copy mode is cmSrcCopy afterwards, whatever it was before.
  FCanvas->SetCopyMode(cmDstInvert);
  FCanvas->CopyRect(R, FCanvas, R);
  FCanvas->SetCopyMode(cmSrcCopy);
}

// ---------------------------------------------------------------- text

void TcxCanvas::DrawTextOnce(const String& Text, TRect R, TcxTextFlags Flags, bool ByDrawText) {
  FCanvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
  if (ByDrawText)
    DrawText(Handle(), Text, -1, &R, TextFlagsToDrawTextFlags(Flags));
  else
    ExtTextOut(Handle(), R.Left, R.Top, (Flags & txNoClip) ? 0u : UINT(ETO_CLIPPED), &R, Text);
}

// Plain single-line text is positioned here and drawn by ExtTextOut; multi-line text, prefixes and
// ellipses need DrawText. Disabled text is drawn twice, a highlight one pixel down and right and
// then the shadow colour over it.
void TcxCanvas::OutputText(const String& Text, const TRect& R, TcxTextFlags Flags, bool Enabled) {
  if (Text.empty()) return;
  TRect r = R;
  const bool byDrawText =
      !(Flags & txSingleLine) || (Flags & (txShowPrefix | txEndEllipsis | txPathEllipsis)) != 0;
  const TSize size = MeasureText(Text);
  if (r.Width() >= size.cx && r.Height() >= size.cy) Flags |= txNoClip;
  if (byDrawText) {
    // DrawText honours vertical alignment only for single lines, so the top of a multi-line block
    // is worked out by measuring it first.
    if (!(Flags & txSingleLine) && (Flags & (txAlignBottom | txAlignVCenter)))
      PlaceTextVertically(r, Text, (Flags & txAlignBottom) ? vpBottom : vpCenter, Flags & txWordBreak,
                          Flags & txShowPrefix, Enabled, Flags & txNoCharBreak);
  } else {
    // Keeps one pixel free for the highlight of disabled text. With R from 0 to 100 and text 40
    // wide, right-aligned disabled text starts at 59; its highlight covers 60 to 100 and ends
    // exactly at the edge.
    const int k = Enabled ? 0 : 1;
    // Text wider than the rectangle keeps its left edge whatever the alignment, so its beginning
    // stays visible and the end is clipped.
    if (size.cx < r.Width()) {
      if (Flags & txAlignRight)
        r.Left = r.Right - size.cx - k;
      else if (Flags & txAlignHCenter)
        r.Left = (r.Left + r.Right - size.cx) / 2;
    }
    if (size.cy < r.Height()) {
      if (Flags & txAlignBottom)
        r.Top = r.Bottom - size.cy - k;
      else if (Flags & txAlignVCenter)
        r.Top = (r.Top + r.Bottom - size.cy) / 2;
    }
  }
  const TBrushStyle brushStyle = Brush()->Style();
  const TColor fontColor = Font()->Color();
  TScopeExit restore([&] {
    if (Brush()->Style() != brushStyle) Brush()->SetStyle(brushStyle);
    Font()->SetColor(fontColor);
  });
  if (!Enabled) {
    ++r.Left;
    ++r.Top;
    // With an opaque background the second pass would wipe out the highlight drawn by the first.
    Brush()->SetStyle(bsClear);
    Font()->SetColor(clBtnHighlight);
    DrawTextOnce(Text, r, Flags, byDrawText);
    OffsetRect(r, -1, -1);
    Font()->SetColor(clBtnShadow);
  }
  DrawTextOnce(Text, r, Flags, byDrawText);
}

// Moves only R.Top and keeps Bottom. The text is measured at the width it will be drawn with, less
// the highlight pixel when disabled, because word wrapping makes the height depend on the width.
void TcxCanvas::PlaceTextVertically(TRect& R, const String& Text, TVerticalPlacement Placement, bool WordBreak,
                                    bool Prefix, bool Enabled, bool NoCharBreak) {
  if (Placement == vpNone) return;
  const int k = Enabled ? 0 : 1;
  TRect measure{0, 0, R.Right - R.Left - k, 0};
  TcxTextFlags flags = txAlignLeft | txAlignTop;
  if (WordBreak) flags |= txWordBreak;
  if (Prefix) flags |= txShowPrefix;
  if (NoCharBreak) flags |= txNoCharBreak;
  MeasureTextRect(Text, measure, flags);
  const int h = measure.Height();
  if (Placement == vpBottom)
    R.Top = R.Bottom - (h + k);
  else
    R.Top = (R.Top + R.Bottom - h) / 2;
}

TSize TcxCanvas::MeasureText(const String& Text) {
  FCanvas->RequiredState({csHandleValid, csFontValid});
  TSize size{0, 0};
  GetTextExtentPoint32(Handle(), Text, -1, &size);
  return size;
}

// AFont stays set on the canvas after the call.
int TcxCanvas::FontLineHeight(TFont* AFont) {
  SetFont(AFont);
  return TextHeightOf("Qq");
}

// Turns R into the rectangle the text occupies, aligned within the R passed in. In a width of 100,
// centred text 40 wide leaves dw = 60 and moves right by 30; text 140 wide gives dw = -40 and
// moves left by 20, past the original edge.
void TcxCanvas::MeasureTextRect(const String& Text, TRect& R, TcxTextFlags Flags) {
  const int width = R.Width(), height = R.Height();
  const UINT format = TextFlagsToDrawTextFlags(Flags);
  if (width <= 0 && !Text.empty()) R.Right = R.Left + 1;
  FCanvas->RequiredState({csHandleValid, csFontValid});
  DrawText(Handle(), Text, -1, &R, (format & ~UINT(DT_VCENTER)) | DT_CALCRECT);
  const int dw = width - R.Width(), dh = height - R.Height();
  int dx = 0, dy = 0;
  if (format & DT_CENTER)
    dx = dw / 2;
  else if (format & DT_RIGHT)
    dx = dw;
  if (format & DT_VCENTER)
    dy = dh / 2;
  else if (format & DT_BOTTOM)
    dy = dh;
  OffsetRect(R, dx, dy);
}

// ---------------------------------------------------------------- clipping

void TcxCanvas::ExcludeClipArea(const TRect& R) { ExcludeClipRect(Handle(), R.Left, R.Top, R.Right, R.Bottom); }

void TcxCanvas::IntersectClipArea(const TRect& R) { IntersectClipRect(Handle(), R.Left, R.Top, R.Right, R.Bottom); }

// The caller owns the returned region. GetClipRgn returns 1 only when a clip region is set;
// otherwise a large rectangle from the device origin is used, so that there is something to
// combine with. ConsiderOrigin converts the result to logical coordinates.
TcxRegion* TcxCanvas::ReadClipRegion(bool ConsiderOrigin) {
  auto* region = new TcxRegion;
  if (GetClipRgn(Handle(), region->Handle()) != 1) SetRectRgn(region->Handle(), 0, 0, 30000, 30000);
  if (ConsiderOrigin) {
    const TPoint origin = DeviceOrigin();
    region->MoveBy(-origin.X, -origin.Y);
  }
  return region;
}

void TcxCanvas::ApplyClipRegion(TcxRegion* ARegion, TcxRegionCombineMode Mode, bool DestroyRegion,
                                bool ConsiderOrigin) {
  // The other modes combine with the current clip region, then come back here once with
  // rcmReplace. That second call deletes the temporary region.
  if (Mode != rcmReplace) {
    TcxRegion* clip = ReadClipRegion(ConsiderOrigin);
    clip->CombineWith(ARegion, Mode, DestroyRegion);
    ApplyClipRegion(clip, rcmReplace, true, ConsiderOrigin);
    return;
  }
  TPoint origin{0, 0};
  if (ConsiderOrigin) {
    origin = DeviceOrigin();
    ARegion->MoveBy(origin.X, origin.Y);
  }
  // SelectClipRgn works on a copy, so ARegion can be deleted right away. A region the caller keeps
  // is moved back to its logical position instead.
  SelectClipRgn(Handle(), ARegion->Handle());
  if (DestroyRegion)
    delete ARegion;
  else if (ConsiderOrigin)
    ARegion->MoveBy(-origin.X, -origin.Y);
}

// ---------------------------------------------------------------- bitmaps

void TcxCanvas::TurnBitmap(TBitmap* Bitmap, TcxBitmapTurn Turn, bool Flip) {
  if (Turn == TcxBitmapTurn::btNone && !Flip) return;
  const int W = Bitmap->Width(), H = Bitmap->Height();
  BITMAPINFO info;
  info.bmiHeader.biWidth = W;
  // A negative height asks for rows from the top down, matching the row numbers of TurnTarget. At
  // 32 bits a row needs no padding, so a pixel's index is simply row times width plus column.
  info.bmiHeader.biHeight = -H;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> source(std::size_t(W) * std::size_t(H)), turned(source.size());
  GetDIBits(Handle(), Bitmap->Handle(), 0, UINT(H), source.data(), &info, DIB_RGB_COLORS);
  const bool quarter = Turn == btLeft90 || Turn == btRight90;
  const int newWidth = quarter ? H : W;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const TTurnTarget t = TurnTarget(Turn, Flip, r, c, W, H);
      turned[std::size_t(t.Row) * std::size_t(newWidth) + std::size_t(t.Col)] = source[std::size_t(r) * std::size_t(W) + std::size_t(c)];
    }
  // A quarter turn swaps the sides, so both the bitmap and the header must take the new size
  // before the pixels are written back.
  if (quarter) {
    Bitmap->SetSize(H, W);
    info.bmiHeader.biWidth = H;
    info.bmiHeader.biHeight = -W;
  }
  SetDIBits(Handle(), Bitmap->Handle(), 0, UINT(Bitmap->Height()), turned.data(), &info, DIB_RGB_COLORS);
}

// ---------------------------------------------------------------- screen canvases

void TScreenCanvas::CreateHandle() {
  FDC = GetDC(0);
  SetHandle(FDC);
}

TScreenCanvas::~TScreenCanvas() {
  if (FDC) {
    // Detaches the canvas from the device context before it is released, so the canvas no longer
    // refers to it.
    SetHandle(nullptr);
    ReleaseDC(0, FDC);
  }
}

TcxScreenCanvas::TcxScreenCanvas() : TcxCanvas(new TScreenCanvas) {}

// The canvas created in the constructor belongs to this object; deleting it also releases the
// screen device context if one was obtained.
TcxScreenCanvas::~TcxScreenCanvas() { delete Canvas(); }
