#pragma once
// TJPEGImage: a JPEG picture, its compressed bytes kept as read (shared with its copies) and
// decoded into a bitmap when drawn.
#include "core/SharedBytes.h"
#include "gui/Pictures.h"

KELM_ENUM(TJPEGPerformance, jpBestQuality, jpBestSpeed)
KELM_ENUM(TJPEGScale, jsFullSize, jsHalf, jsQuarter, jsEighth)
KELM_ENUM(TJPEGPixelFormat, jf24Bit, jf8Bit)

// A JPEG picture: the compressed bytes and, once drawn or assigned, the decoded bitmap.
class TJPEGImage : public TGraphic {
  KELM_CLASS(TJPEGImage, TGraphic)
public:
  TJPEGImage();
  ~TJPEGImage() override;
  void Assign(TPersistent* Source) override;  // a TBitmap is compressed on demand
  int Width() const override;
  void SetWidth(int) override {}
  int Height() const override;
  void SetHeight(int) override {}
  bool Empty() const override;
  void Draw(TCanvas* Canvas, const TRect& Rect) override;
  // EInvalidGraphic for data libjpeg cannot read.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void ReadData(TStream* Stream) override;  // Integer size, then the JPEG bytes
  void WriteData(TStream* Stream) override;

  int CompressionQuality() const { return FQuality; }  // 1..100
  void SetCompressionQuality(int v);
  bool Grayscale() const { return FGrayscale; }
  void SetGrayscale(bool v);
  bool ProgressiveEncoding() const { return FProgressive; }
  void SetProgressiveEncoding(bool v) { FProgressive = v; }
  TJPEGPerformance Performance() const { return FPerformance; }
  void SetPerformance(TJPEGPerformance v) { FPerformance = v; }
  TJPEGScale Scale() const { return FScale; }
  void SetScale(TJPEGScale v);
  TJPEGPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat v) { FPixelFormat = v; }

  void Compress();    // bitmap -> bytes with the quality
  void DIBNeeded();   // bytes -> bitmap, at the scale Scale asks for
  void JPEGNeeded();  // compresses when only the bitmap exists
  TBitmap* Bitmap();  // the decoded picture (decoding when needed)
  // The compressed bytes (empty while only a bitmap is held).
  const TBytes& Data() const;

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  bool NoData() const { return !FData || FData->empty(); }
  TSharedBytes FData;  // shared by copies of the picture and with the stream it was read from
  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TBitmap> FDrawn;  // the finest decode drawn so far (FBitmap aside)
  int FDrawnDenominator = 0;
  int FWidth = 0, FHeight = 0;
  int FQuality = 90;
  bool FGrayscale = false, FProgressive = false;
  TJPEGPerformance FPerformance = jpBestQuality;
  TJPEGScale FScale = jsFullSize;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
};

// A metafile from outside (WMF or EMF) kept byte for byte: it is saved back unchanged and
