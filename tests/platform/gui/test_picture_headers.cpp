// Picture headers read against the bytes that hold them: icons and cursors of every depth
// decode as the toolkit's own reader decodes them; damaged icon, cursor and bitmap headers are
// refused with the reason, also in the streamed form, which keeps the bytes it refused; JPEG
// pictures far larger than any page decode at the size they are drawn, in bounded time and
// memory.
#include "CanvasProbe.h"
#include "IconSamples.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/DibLayout_p.h"

#include <QtGui/QImage>

#include <cstring>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using icon_samples::IconFile;
using icon_samples::IconImage;
using icon_samples::InfoHeader;
using icon_samples::Le16;
using icon_samples::Le32;
using icon_samples::TInfoHeader;

// A BMP file around a bitmap: file header, info header, the colour table, the rows.
String BmpFile(const TInfoHeader& h, std::size_t TableEntries, std::size_t RowBytes) {
  String body = InfoHeader(h) + String(TableEntries * 4, '\x40') + String(RowBytes, '\x11');
  String f = "BM";
  Le32(f, std::uint32_t(14 + body.size()));
  Le32(f, 0);
  Le32(f, std::uint32_t(14 + 40 + TableEntries * 4));
  return f + body;
}

String ReadFileBytes(const String& Path) {
  std::ifstream in(Path, std::ios::binary);
  return String(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<TMemoryStream> StreamOf(const String& Bytes) {
  auto m = std::make_unique<TMemoryStream>();
  m->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
  m->SetPosition(0);
  return m;
}

TEST(PictureHeaders, IconsAndCursorsOfEveryDepthDecodeAsTheToolkitsReaderDoes) {
  for (bool cursor : {false, true})
    for (int bits : {1, 4, 8, 24, 32}) {
      SCOPED_TRACE(std::to_string(bits) + (cursor ? " bits, cursor" : " bits, icon"));
      const int w = 16, h = 12;
      const String file = IconFile(IconImage(w, h, bits), w, h, cursor);
      TIconFileImage ours;
      ASSERT_EQ(DecodeIconFile(reinterpret_cast<const Byte*>(file.data()), file.size(), ours), "");
      EXPECT_EQ(ours.Cursor, cursor);
      EXPECT_EQ(ours.HotX, cursor ? 5 : 0);
      EXPECT_EQ(ours.HotY, cursor ? 3 : 0);
      const QImage theirs = QImage::fromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), cursor ? "CUR" : "ICO")
                                .convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(theirs.isNull());
      ASSERT_EQ(ours.Image.size(), theirs.size());
      // Colours as the toolkit reads them (which goes through premultiplied colours for 32
      // bits: compared so); transparency from the mask as written, a checker of clear pixels
      // (the toolkit's reader leaves 24-bit icons opaque), or for 32 bits the alpha.
      int differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const QRgb a = ours.Image.pixel(x, y), b = theirs.pixel(x, y);
          const int storedRow = h - 1 - y;
          const bool clear = ((storedRow % 2 ? 0xF0 : 0x0F) >> (7 - x % 8)) & 1;
          bool same;
          if (bits == 32) {
            const QRgb pa = qPremultiply(a), pb = qPremultiply(b);
            auto near = [](int p, int q) { return std::abs(p - q) <= 1; };
            same = qAlpha(a) == qAlpha(b) && near(qRed(pa), qRed(pb)) && near(qGreen(pa), qGreen(pb)) && near(qBlue(pa), qBlue(pb));
          } else {
            same = clear ? qAlpha(a) == 0 : a == (b | 0xFF000000u);
          }
          if (!same && differing++ < 3) ADD_FAILURE() << x << "," << y << ": " << std::hex << a << " against " << b;
        }
      EXPECT_EQ(differing, 0);
      // Through the icon class (and for an icon, the picture, by its first bytes).
      TIcon icon;
      icon.LoadFromStream(StreamOf(file).get());
      EXPECT_EQ(icon.Width(), w);
      EXPECT_EQ(icon.Height(), h);
      if (cursor) continue;
      TPicture pic;
      pic.LoadFromStream(StreamOf(file).get());
      ASSERT_NE(dynamic_cast<TIcon*>(pic.Graphic()), nullptr);
      EXPECT_EQ(pic.Width(), w);
    }
}

struct TDamaged {
  const char* What;
  String Bytes;
  const char* Why;
};

std::vector<TDamaged> DamagedPictures() {
  const String good = IconImage(8, 8, 8);
  auto icon = [](const TInfoHeader& h, const String& Rest) { return IconFile(InfoHeader(h) + Rest, 8, 8); };
  TInfoHeader huge;
  huge.Size = 0x80000000u;  // the header "ends" two gigabytes on
  huge.Height = 2;
  huge.Width = 1;
  huge.Used = 0x20000000u;  // times four wraps back to the start in 32 bits
  TInfoHeader manyColours;
  manyColours.Height = 16;
  manyColours.Used = 0x3FFFFFF0u;  // a table of four gigabytes, less 64 bytes
  TInfoHeader wide;
  wide.Width = -8;
  wide.Height = 16;
  TInfoHeader tall;
  tall.Height = 0x7FFFFFFE;
  TInfoHeader deep;
  deep.Height = 16;
  deep.Bits = 7;
  TInfoHeader packed;
  packed.Height = 16;
  packed.Compression = 1;
  String cutDirectory = IconFile(good, 8, 8);
  cutDirectory[18] = '\x7F';  // the image's offset past the end
  TInfoHeader bmpColours;
  bmpColours.Used = 0x40000000u;
  TInfoHeader bmpUnknown;
  bmpUnknown.Size = 41;
  TInfoHeader bmpLarge;
  bmpLarge.Width = 100000;
  bmpLarge.Height = 100000;
  bmpLarge.Bits = 24;
  return {
      {"an icon whose header claims two gigabytes", icon(huge, String(18, '\0')), "文件头的大小无法识别"},
      {"an icon whose colour count wraps", icon(manyColours, String(200, '\0')), "颜色表超出了数据的末尾"},
      {"an icon of negative width", icon(wide, String(400, '\0')), "图片的尺寸无效"},
      {"an icon taller than any", icon(tall, String(400, '\0')), "图片太大，超出了绘图所需的尺寸"},
      {"an icon of 7 bits", icon(deep, String(400, '\0')), "颜色深度无法识别"},
      {"an icon compressed", icon(packed, String(400, '\0')), "压缩方式无法识别"},
      {"an icon cut in its rows", IconFile(good.substr(0, 40 + 1024 + 30), 8, 8), "像素超出了数据的末尾"},
      {"an icon without its mask", IconFile(IconImage(8, 8, 8, false), 8, 8), "透明掩码超出了数据的末尾"},
      {"an icon whose image lies past the end", cutDirectory, "图像超出了数据的末尾"},
      {"a cursor whose colour count wraps", IconFile(InfoHeader(manyColours) + String(200, '\0'), 8, 8, true),
       "颜色表超出了数据的末尾"},
      {"a bitmap whose colour count is a billion", BmpFile(bmpColours, 4, 64), "颜色表超出了数据的末尾"},
      {"a bitmap with a header of 41 bytes", BmpFile(bmpUnknown, 256, 64), "文件头的大小无法识别"},
      {"a bitmap of ten billion pixels", BmpFile(bmpLarge, 0, 64), "图片太大，超出了绘图所需的尺寸"},
  };
}

TEST(PictureHeaders, DamagedHeadersAreRefusedWithTheReason) {
  for (const TDamaged& d : DamagedPictures()) {
    SCOPED_TRACE(d.What);
    // A picture tells icons, not cursors, by their first bytes: a cursor goes to the icon class.
    const bool cursor = d.Bytes.rfind(String("\0\0\2\0", 4), 0) == 0;
    TPicture pic;
    TIcon icon;
    try {
      if (cursor) icon.LoadFromStream(StreamOf(d.Bytes).get());
      else pic.LoadFromStream(StreamOf(d.Bytes).get());
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find(d.Why), String::npos) << e.Message();
    }
    EXPECT_EQ(pic.Graphic(), nullptr);
    EXPECT_TRUE(icon.Empty());
    // The streamed form refuses it too, and keeps the bytes to write them back as they were.
    const String cls = d.Bytes.rfind("BM", 0) == 0 ? "TBitmap" : "TIcon";
    String streamed = String(1, char(cls.size())) + cls;
    if (cls == "TBitmap") Le32(streamed, std::uint32_t(d.Bytes.size()));
    streamed += d.Bytes;
    TPicture kept;
    EXPECT_THROW(kept.ReadData(StreamOf(streamed).get()), EInvalidGraphic);
    EXPECT_EQ(kept.Graphic(), nullptr);
    EXPECT_NE(kept.ReadError().find(d.Why), String::npos) << kept.ReadError();
    TMemoryStream back;
    kept.WriteData(&back);
    EXPECT_EQ(String(static_cast<const char*>(back.Memory()), std::size_t(back.Size())), streamed);
    TPicture copy;
    copy.Assign(&kept);
    EXPECT_EQ(copy.ReadError(), kept.ReadError());
    // A picture set afterwards forgets the refusal.
    TIcon later;
    later.SetWidth(4);
    kept.SetGraphic(&later);
    EXPECT_EQ(kept.ReadError(), "");
  }
}

// The 80-byte icon that took the program down: its header claims to be two gigabytes long and
// its colour count wraps back into the data, so the colour table would lie two gigabytes on.
TEST(PictureHeaders, TheEightyByteIconIsRefused) {
  const String file = ReadFileBytes(String(KELM_SOURCE_DIR) + "/tests/platform/gui/hostile/refused-icon-header-two-gigabytes-long.ico");
  ASSERT_EQ(file.size(), 80u);
  TPicture pic;
  try {
    pic.LoadFromStream(StreamOf(file).get());
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("文件头的大小无法识别"), String::npos) << e.Message();
  }
  TIcon icon;
  EXPECT_THROW(icon.LoadFromStream(StreamOf(file).get()), EInvalidGraphic);
  EXPECT_TRUE(icon.Empty());
}

// A greyscale baseline JPEG of W x H whose every block is flat (grey 128): two bits a block,
// one Huffman code of one bit for the DC difference 0 and one for the end of block, so the
// scan is all zero bytes. DataBytes, when given, cuts the scan there (the rest reads as zeros).
String FlatJpeg(int W, int H, std::size_t DataBytes = std::size_t(-1)) {
  // Lengths in JPEG are big-endian.
  String j = "\xFF\xD8\xFF\xDB";
  j += String("\x00\x43\x00", 3) + String(64, '\x01');
  j += String("\xFF\xC0\x00\x0B\x08", 5);
  j += char(H >> 8);
  j += char(H & 0xFF);
  j += char(W >> 8);
  j += char(W & 0xFF);
  j += String("\x01\x01\x11\x00", 4);
  for (const char* table : {"\x00", "\x10"}) {
    j += String("\xFF\xC4\x00\x14", 4);
    j += String(table, 1);
    j += '\x01';
    j += String(15, '\0');
    j += '\0';  // the one symbol: DC category 0, or the AC end of block
  }
  j += String("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  const std::size_t blocks = std::size_t((W + 7) / 8) * std::size_t((H + 7) / 8);
  j += String(std::min(DataBytes, (blocks * 2 + 7) / 8), '\0');
  j += "\xFF\xD9";
  return j;
}

// The peak memory of the process since the last reset, and the reset (Linux's own counters).
std::int64_t StatusKb(const char* Field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Field, 0) == 0) return std::stoll(line.substr(std::strlen(Field)));
  return -1;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct TCost {
  std::int64_t PeakGrowthMb;
};

template <class F> TCost Measure(F&& Work) {
  ResetPeakMemory();
  const std::int64_t before = StatusKb("VmRSS:");
  Work();
  return {(StatusKb("VmHWM:") - before) / 1024};
}

TEST(PictureHeaders, LargeJpegPicturesDecodeAtTheSizeTheyAreDrawn) {
  // 20000 x 20000 (400 million pixels, 1.6 GB decoded whole): drawn 300 x 300, decoded at an
  // eighth (2500 x 2500, 25 MB). The bounds are far above that, far below a whole decode.
  const String big = FlatJpeg(20000, 20000);
  TJPEGImage jpeg;
  jpeg.LoadFromStream(StreamOf(big).get());
  EXPECT_EQ(jpeg.Width(), 20000);
  EXPECT_EQ(jpeg.Height(), 20000);
  TBitmap page;
  page.SetSize(320, 320);
  page.Canvas()->Brush()->SetColor(clWhite);
  page.Canvas()->FillRect(Rect(0, 0, 320, 320));
  const TCost cost = Measure([&] { page.Canvas()->StretchDraw(Rect(10, 10, 310, 310), &jpeg); });
  EXPECT_LT(cost.PeakGrowthMb, 300);
  EXPECT_EQ(page.Canvas()->Pixels(150, 150), TColor(0x808080));
  EXPECT_EQ(page.Canvas()->Pixels(5, 5), clWhite);
  // Its size stays the picture's own after drawing.
  EXPECT_EQ(jpeg.Width(), 20000);

  // A 14 KB file claiming 60000 x 60000 (10.8 GB decoded whole, and every one of its 56
  // million blocks walked at any scale): refused as it loads, as a bitmap that size is.
  const String claim = FlatJpeg(60000, 60000, 14000);
  TJPEGImage huge;
  const TCost hugeCost = Measure([&] {
    try {
      huge.LoadFromStream(StreamOf(claim).get());
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), "JPEG 图像太大，超出了绘图所需的尺寸");
    }
  });
  EXPECT_LT(hugeCost.PeakGrowthMb, 50);
  EXPECT_TRUE(huge.Empty());
}

// Bytes whose header reads but whose picture cannot be decoded (here its only component names
// a quantisation table the file never defines): drawn as the picture's frame crossed, as a
// metafile that cannot be played is, not raised from the drawing.
TEST(PictureHeaders, AJpegThatCannotBeDecodedIsDrawnCrossed) {
  String broken = FlatJpeg(64, 32);
  const std::size_t sof = broken.find("\xFF\xC0");
  ASSERT_NE(sof, String::npos);
  broken[sof + 12] = '\x01';  // the component's table: 1 instead of 0
  TJPEGImage jpeg;
  jpeg.LoadFromStream(StreamOf(broken).get());
  EXPECT_EQ(jpeg.Width(), 64);
  TBitmap page;
  page.SetSize(100, 60);
  page.Canvas()->Brush()->SetColor(clWhite);
  page.Canvas()->FillRect(Rect(0, 0, 100, 60));
  for (int round = 0; round < 2; ++round) {
    EXPECT_NO_THROW(page.Canvas()->StretchDraw(Rect(10, 10, 42, 26), &jpeg));
    EXPECT_NE(page.Canvas()->Pixels(10, 10), clWhite);  // a corner of the frame
    EXPECT_NE(page.Canvas()->Pixels(41, 25), clWhite);  // the other end of its diagonal
    EXPECT_EQ(page.Canvas()->Pixels(25, 23), clWhite);  // inside, off both diagonals
  }
  EXPECT_THROW(jpeg.Bitmap(), EInvalidGraphic);
}

// An 85-byte bitmap file 8 pixels wide and 1.9 million rows tall, its rows stored as they
// are (the fuzzer's, which took seconds to draw): the reader would make up 61 MB of rows the
// file does not hold; it is refused as it loads, at once.
TEST(PictureHeaders, ABitmapMissingItsRowsIsRefused) {
  const String file = ReadFileBytes(String(KELM_SOURCE_DIR) + "/tests/platform/gui/hostile/tall-bitmap-missing-its-rows.bmp");
  ASSERT_EQ(file.size(), 85u);
  TPicture pic;
  const TCost cost = Measure([&] {
    try {
      pic.LoadFromStream(StreamOf(file).get());
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), "位图图像无效：像素超出了数据的末尾");
    }
  });
  EXPECT_LT(cost.PeakGrowthMb, 20);
  EXPECT_EQ(pic.Graphic(), nullptr);
  // Its rows written out, the same picture loads.
  const int stride = 4, rows = 0x1D0006;
  String whole = file.substr(0, 0x3E) + String(std::size_t(stride) * rows, '\x55');
  whole[2] = char(whole.size() & 0xFF);
  whole[3] = char((whole.size() >> 8) & 0xFF);
  whole[4] = char((whole.size() >> 16) & 0xFF);
  whole[5] = char((whole.size() >> 24) & 0xFF);
  pic.LoadFromStream(StreamOf(whole).get());
  EXPECT_EQ(pic.Width(), 8);
  EXPECT_EQ(pic.Height(), rows);
}

TEST(PictureHeaders, JpegPicturesDrawnAtTheirSizeAreDecodedWhole) {
  // A picture drawn at its own size (or larger) is decoded at its size: the same pixels as the
  // whole decode.
  const String small = FlatJpeg(40, 24);
  TJPEGImage jpeg;
  jpeg.LoadFromStream(StreamOf(small).get());
  TBitmap page;
  page.SetSize(100, 60);
  page.Canvas()->Draw(5, 5, &jpeg);
  EXPECT_EQ(page.Canvas()->Pixels(5, 5), TColor(0x808080));
  EXPECT_EQ(page.Canvas()->Pixels(44, 28), TColor(0x808080));
  EXPECT_EQ(jpeg.Bitmap()->Width(), 40);
  EXPECT_EQ(jpeg.Bitmap()->Height(), 24);
}

}  // namespace
