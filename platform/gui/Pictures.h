#pragma once
// Pictures: TGraphic, the base of every picture class, TBitmap (32-bit pixel rows), TIcon,
// and TPicture, which holds a graphic of whatever class its file or stream turns out to be
// (JPEG pictures: Jpeg.h; metafiles from outside: metafile/ForeignMetafile.h).
#include "core/Classes.h"
#include "core/Events.h"
#include "core/Persistent.h"
#include "gui/Canvas.h"

#include <functional>
#include <memory>

class TFiler;
class TIconImage;       // private to platform/gui

class TGraphic : public TPersistent {
  KELM_CLASS(TGraphic, TPersistent)
public:
  TGraphic() = default;
  virtual int Width() const = 0;
  virtual void SetWidth(int v) = 0;
  virtual int Height() const = 0;
  virtual void SetHeight(int v) = 0;
  virtual bool Empty() const = 0;
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool v);
  bool Modified() const { return FModified; }
  void SetModified(bool v);

  virtual void Draw(TCanvas* Canvas, const TRect& Rect) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromFile(const String& FileName);
  virtual void SaveToFile(const String& FileName);
  // Streamed picture data (the platform's binary property layout of each graphic class),
  // written as the binary property "Data" when the graphic is not empty.
  virtual void ReadData(TStream* Stream);
  virtual void WriteData(TStream* Stream);
  void DefineProperties(TFiler* Filer) override;
  // Whether Assign gives a graphic of this class exactly what writing this one's data and
  // reading it back into a new one gives: a copy that need not go through the bytes.
  virtual bool AssignsAsWritten() const { return false; }
  // The block the graphic holds whose bytes are, alone, its whole written data and all it
  // holds, when they are; else null. A graphic of the same class holding the same block writes
  // the same bytes: whoever kept the block alive knows the written data without writing it.
  virtual const TBytes* WrittenBlock() const { return nullptr; }
  // Why the graphic's drawings so far were not whole (it cannot be drawn, or was drawn only in
  // part: a metafile past its cost bound); '' when they were. A window that shows the graphic
  // names it with this once a drawing has told it.
  virtual String DrawError() const { return String(); }

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& v) { FOnChange = v; }

protected:
  virtual void Changed(TObject* Sender);

private:
  bool FTransparent = false;
  bool FModified = false;
  TNotifyEvent FOnChange;
};

KELM_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
KELM_ENUM(TTransparentMode, tmAuto, tmFixed)

class TBitmapCanvas;

// Pixels live as 32-bit rows, top row first, each pixel B, G, R, A in memory whatever the
// PixelFormat; the format decides how the bitmap is saved and whether it is monochrome.
class TBitmap : public TGraphic {
  KELM_CLASS(TBitmap, TGraphic)
public:
  TBitmap();
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;

  int Width() const override;
  void SetWidth(int v) override;
  int Height() const override;
  void SetHeight(int v) override;
  // Keeps the pixels of the overlap; new pixels are white.
  void SetSize(int AWidth, int AHeight);
  bool Empty() const override;
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat v);
  bool Monochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool v);
  // The lower-left pixel in tmAuto mode; setting a colour switches to tmFixed.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor v);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode v);

  TCanvas* Canvas();
  HBITMAP Handle();
  // Row Row of the pixels (B, G, R, A per pixel); valid until the size changes.
  Byte* ScanLine(int Row);
  const Byte* ScanLine(int Row) const;

  void Draw(TCanvas* Canvas, const TRect& Rect) override;
  // BMP files and streams: 1, 4, 8, 16, 24 and 32 bits read; 1, 24 or 32 bits written as the
  // pixel format asks.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // A bitmap among the resources by its name: a resource of that name, or a .bmp file of
  // that name in any folder of the resources ("DEDITBMP" finds "bitmaps/DEDITBMP.bmp").
  // EResNotFound when there is none.
  void LoadFromResourceName(const String& Name);
  void SaveToPngFile(const String& FileName);
  void ReadData(TStream* Stream) override;   // Integer size, then a BMP file
  void WriteData(TStream* Stream) override;
  void Dormant() {}
  void FreeImage() {}

  // Tells the bitmap its pixels were changed behind its back.
  void ImageChanged();

private:
  friend class TBitmapCanvas;
  friend struct TBitmapAccess;  // the pixels, for platform/gui (Graphics_p.h)
  void BeforeImageAccess() const;
  HBITMAP FHandle;  // owns the pixels
  std::unique_ptr<TBitmapCanvas> FCanvas;
  TPixelFormat FPixelFormat = pfDevice;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
};

// An image with an alpha channel, drawn blended (loaded from .ico files, or from any
// picture the toolkit reads).
class TIcon : public TGraphic {
  KELM_CLASS(TIcon, TGraphic)
public:
  TIcon();
  ~TIcon() override;
  void Assign(TPersistent* Source) override;
  int Width() const override;
  void SetWidth(int v) override;
  int Height() const override;
  void SetHeight(int v) override;
  bool Empty() const override;
  bool Transparent() const override { return true; }
  void Draw(TCanvas* Canvas, const TRect& Rect) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;  // an .ico file with one 32-bit image

private:
  friend struct TBitmapAccess;
  std::unique_ptr<TIconImage> FImage;
};

using TGraphicFactory = std::function<TGraphic*()>;

// Holds one graphic of whatever class its file or stream turns out to be.
class TPicture : public TPersistent {
  KELM_CLASS(TPicture, TPersistent)
public:
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* Source) override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(TGraphic* v);  // copies it
  // The picture as a bitmap; a picture of another kind is replaced by an empty bitmap.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* v) { SetGraphic(v); }
  TIcon* Icon();
  int Width() const;
  int Height() const;

  // By extension (.bmp, .jpg, .jpeg, .ico, .wmf, .emf and the registered ones);
  // EInvalidGraphic "Unknown picture file extension (.xyz)" for others.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  // By the data's first bytes: BM, FF D8, D7 CD C6 9A (placeable WMF), 01 00 09 00 / 02 00 09 00
  // (WMF), " EMF" at byte 40, 00 00 01 00 (icon).
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  // Streamed form: the graphic's class name (a length byte and the name), then its data;
  // the binary property "Data" when there is a graphic.
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);
  void DefineProperties(TFiler* Filer) override;
  // Whether Assign gives another picture what writing this one's data and reading it back
  // gives: a graphic that says so of itself.
  bool AssignsAsWritten() const { return FGraphic && FGraphic->AssignsAsWritten(); }
  // Why the streamed data read last is not a picture ('' when it was one, or after a graphic
  // was set). Reading such data raises as before, but the picture keeps the bytes and writes
  // them back unchanged, so a file holding it loses nothing by being saved, and whoever draws
  // the picture can show it is damaged.
  const String& ReadError() const { return FReadError; }

  // Registers a graphic class for an extension (without the dot); a later registration wins.
  static void RegisterFileFormat(const String& Extension, const String& Description, TClass GraphicClass,
                                 const TGraphicFactory& Create);

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& v) { FOnChange = v; }

private:
  void Changed(TObject* Sender);
  void TakeGraphic(TGraphic* g);
  std::unique_ptr<TGraphic> FGraphic;
  TBytes FRefusedData;  // the streamed data ReadError is about
  String FReadError;
  TNotifyEvent FOnChange;
};

// Why a picture is drawn only in part or not at all, '' when it draws whole: its graphic's own
// reason (a metafile played in part, or not at all), else what reading its data found. Every
// place that shows pictures names a picture so, by NamedPictureProblem: "<name>: <why>".
String PictureProblem(const TPicture* Picture);
String NamedPictureProblem(const String& Name, const String& Why);

// A picture that cannot be drawn: its frame crossed from corner to corner.
void DrawCrossedFrame(TCanvas* Canvas, const TRect& Rect);
