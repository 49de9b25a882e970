/*
 * Provides independent helpers that cut and scan texts, convert hexadecimal and numbers, turn
 * bitmap strips into image lists, draw stretched pictures, read page ranges and pace the message
 * loop. The three bracket scanners share the template Scan and differ in the character type, and
 * so in what a position counts. Strip cells pass through CopyCell and AddCell, with WhiteToGrey in
 * between for the second list. Only MessageTurnDue remembers anything between calls, separately
 * for each thread.
 */
#include "report/common/frxUtils.h"

#include "core/FileUtils.h"
#include "core/FloatFormat.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "core/XmlText.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/ExtCtrls.h"
#include "gui/GdiDraw.h"
#include "gui/GdiDC.h"
#include "gui/Graphics.h"
#include "gui/ImgList.h"
#include "gui/Pictures.h"

#include <cassert>
#include <chrono>
#include <cmath>

TfrxRect MakeFloatRect(Extended Left, Extended Top, Extended Right, Extended Bottom) {
  return {Left, Top, Right, Bottom};
}

TfrxPoint MakeFloatPoint(Extended X, Extended Y) { return {X, Y}; }

// ---------------------------------------------------------------- pieces

void SplitToStrings(const String& Text, TStrings* List, char Separator) {
  // With ";" as separator, "a;;b;" gives "a", "" and "b": after "b" the position is 6, past the 5
  // characters, and the loop ends. An empty text gives an empty list.
  List->Clear();
  int pos = 1;
  while (pos <= static_cast<int>(Text.size())) List->Add(NextSeparatedPiece(Text, pos, Separator));
}

// Pos must lie in 1 .. size + 1 on entry.
String NextSeparatedPiece(const String& Text, int& Pos, char Separator) {
  std::size_t from = static_cast<std::size_t>(Pos - 1);
  std::size_t sep = Text.find(Separator, from);
  if (sep == String::npos) sep = Text.size();
  // One of the 2 turns the index into a 1-based position, the other steps over the separator.
  // Without a separator Pos becomes size + 2, which ends a caller's loop.
  Pos = static_cast<int>(sep) + 2;
  return Text.substr(from, sep - from);
}

// ---------------------------------------------------------------- hexadecimal

String StreamToHex(TMemoryStream* Stream) {
  String out;
  AppendXmlHex(out, Stream->Memory(), static_cast<std::size_t>(Stream->Size()));
  // The bytes came from Memory, whatever the position was; the stream is left at its start.
  Stream->SetPosition(0);
  return out;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void HexToStream(const String& Text, TStream* Stream) {
  String bytes;
  // An odd digit at the end is ignored: "4A4" yields the single byte 4A.
  for (std::size_t i = 0; i + 1 < Text.size(); i += 2) {
    int hi = HexDigit(Text[i]), lo = HexDigit(Text[i + 1]);
    // The bytes decoded up to here are still written.
    if (hi < 0 || lo < 0) break;
    bytes += static_cast<char>(hi << 4 | lo);
  }
  Stream->SetPosition(0);
  Stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

// ---------------------------------------------------------------- numbers

Extended StrToFloatAnySep(const String& Text) {
  // StrToFloat expects the separator of the current settings, so both signs are mapped to it. A
  // thousands separator is not recognised: "1,234" reads as 1.234.
  const char sep = FormatSettings().DecimalSeparator;
  String s;
  s.reserve(Text.size());
  for (char c : Text) {
    if (c == ' ') continue;
    s += c == ',' || c == '.' ? sep : c;
  }
  return StrToFloat(s);
}

String FloatToTextTwoDecimals(Extended Value) {
  // Infinity equals its own floor, so the finite test keeps it out of the whole-number branch.
  if (std::isfinite(static_cast<double>(Value)) && std::floor(Value) == Value) return FloatToStr(Value);
  return Format("%2.2f", {Value});
}

// ---------------------------------------------------------------- bracketed expressions

namespace {
// The scan on any string of characters; positions 1-based.
template <class S> void Scan(const S& Text, const S& Open, const S& Close, int& Start, int& End, S& Expr) {
  Expr.clear();
  // Set before the range check, so an empty text or a Start outside it returns an empty expression
  // with End equal to Start.
  End = Start;
  const int n = static_cast<int>(Text.size());
  if (n == 0 || n < Start || Start < 1) return;
  // Tags are mostly one character: compared as such, without a string comparison per position.
  auto at = [&](int p, const S& tag) {
    if (tag.size() == 1) return Text[static_cast<std::size_t>(p - 1)] == tag[0];
    return Text.compare(static_cast<std::size_t>(p - 1), tag.size(), tag) == 0;
  };
  bool outDouble = true, outSingle = true;
  int depth = 0;
  int p = Start;
  for (;;) {
    // Tags count only outside both kinds of quotes, so in ["]"] the inner bracket does not close
    // the expression.
    if (outDouble && outSingle) {
      if (at(p, Open)) {
        if (depth == 0) Start = p;
        ++depth;
      } else if (at(p, Close)) {
        --depth;
      }
    }
    // A quote sign inside a string of the other kind is plain text and toggles nothing.
    if (Text[static_cast<std::size_t>(p - 1)] == '"' && outSingle) outDouble = !outDouble;
    else if (Text[static_cast<std::size_t>(p - 1)] == '\'' && outDouble) outSingle = !outSingle;
    // When Start holds neither tag, depth is still 0 on the first pass and the scan ends there
    // with an empty expression.
    if (depth == 0 || p >= n) break;
    ++p;
  }
  End = p;
  const int open = static_cast<int>(Open.size());
  if (depth != 0) {
    // Unclosed: the expression is the rest of the text and ends with it.
    Expr = Text.substr(static_cast<std::size_t>(Start - 1 + open));
    End = n;
    return;
  }
  // p stands on the first character of the closing tag. For "[a+[b]]" from 1, End is 7 and the
  // length 7 - 1 - 1 = 5, which gives "a+[b]".
  int len = End - Start - open;
  if (len > 0) Expr = Text.substr(static_cast<std::size_t>(Start - 1 + open), static_cast<std::size_t>(len));
  // Moves End to the last character of a longer closing tag: in "<%x%>" it goes from 4 to 5.
  if (End != Start) End = std::min(n, End + static_cast<int>(Close.size()) - 1);
}
}  // namespace

void ScanBracketedExpression(const String& Text, const String& OpenTag, const String& CloseTag, int& Start,
                             int& End, String& Expression) {
  // By character, so that no byte of a multi-byte character is taken for a tag or a quote.
  std::u32string expr;
  // Start and End count whole characters here, and the full text is converted on each call; the
  // ASCII variant spares that.
  Scan(Utf8ToUtf32(Text), Utf8ToUtf32(OpenTag), Utf8ToUtf32(CloseTag), Start, End, expr);
  Expression = Utf32ToUtf8(expr);
}

void ScanBracketedExpressionAscii(const String& Text, const String& OpenTag, const String& CloseTag, int& Start,
                                  int& End, String& Expression) {
  Scan(Text, OpenTag, CloseTag, Start, End, Expression);
}

void ScanBracketedExpressionW(const WideString& Text, const WideString& OpenTag, const WideString& CloseTag,
                              int& Start, int& End, WideString& Expression) {
  Scan(Text, OpenTag, CloseTag, Start, End, Expression);
}

// ---------------------------------------------------------------- pictures

namespace {
// The cell at (X, Y) of the strip as a bitmap of its own.
void CopyCell(TBitmap* Strip, int X, int Y, int W, int H, TBitmap* Cell) {
  Cell->SetPixelFormat(pf32bit);
  Cell->SetSize(W, H);
  // Rows are read as four bytes per pixel, so the strip must be a 32-bit bitmap. The bounds keep
  // the reads inside a strip whose size is not a multiple of the cell.
  for (int row = 0; row < H && Y + row < Strip->Height(); ++row) {
    const Byte* from = Strip->ScanLine(Y + row);
    Byte* to = Cell->ScanLine(row);
    for (int col = 0; col < W && X + col < Strip->Width(); ++col)
      for (int k = 0; k < 4; ++k) to[col * 4 + k] = from[(X + col) * 4 + k];
  }
  Cell->ImageChanged();
}

void WhiteToGrey(TBitmap* Cell) {
  for (int row = 0; row < Cell->Height(); ++row) {
    Byte* p = Cell->ScanLine(row);
    for (int col = 0; col < Cell->Width(); ++col, p += 4)
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) p[0] = p[1] = p[2] = 224;
  }
  Cell->ImageChanged();
}

void AddCell(TCustomImageList* List, TBitmap* Cell) {
  List->AddMasked(Cell, Cell->Canvas()->Pixels(0, Cell->Height() - 1));
}
}  // namespace

void AddStripToImageList(TBitmap* Strip, int W, int H, TCustomImageList* Main, TCustomImageList* Second) {
  // A step of zero would never reach the end of the strip.
  assert(W > 0 && H > 0);
  TBitmap cell;
  for (int y = 0; y < Strip->Height(); y += H) {
    for (int x = 0; x < Strip->Width(); x += W) {
      CopyCell(Strip, x, y, W, H, &cell);
      AddCell(Main, &cell);
      if (Second) {
        // The inner step plus the loop's own makes pairs: with W = 16, x = 0 goes to Main, 16 to
        // Second, and the next pair starts at 32.
        x += W;
        CopyCell(Strip, x, y, W, H, &cell);
        // Must run before AddCell, which takes the mask colour from the cell: a white background
        // is then 224 grey in both the corner pixel and the area to be masked.
        WhiteToGrey(&cell);
        AddCell(Second, &cell);
      }
    }
  }
}

void ShowLibraryPicture(TImage* Image, const String& Name) {
  TBitmap* bitmap = Image->Picture()->Bitmap();
  bitmap->LoadFromResourceName(Name);
  bitmap->SetTransparent(true);
  Image->SetTransparent(true);
  Image->SetCenter(true);
}

void DrawGlyphTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) return;
  // The transparent colour may be a system colour, while TransparentBlt needs an actual RGB value.
  TransparentBlt(Canvas->Handle(), X, Y, Bitmap->Width(), Bitmap->Height(), Bitmap->Canvas()->Handle(), 0, 0,
                 Bitmap->Width(), Bitmap->Height(), ColorToRGB(Bitmap->TransparentColor()));
}

void StretchBitmapHalftone(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap) {
  HDC dc = Canvas->Handle();
  int old = SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, Bitmap->Canvas()->Handle(), 0, 0,
             Bitmap->Width(), Bitmap->Height(), SRCCOPY);
  // The device context belongs to the caller's canvas, so its former mode is put back.
  SetStretchBltMode(dc, old);
}

void DrawGraphicStretched(TCanvas* Canvas, const TRect& Rect, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  // Metafiles, recorded or from outside, are played into the rectangle at its resolution.
  if (Graphic->ClassName() == "TMetafile" || Graphic->ClassName() == "TForeignMetafile") {
    Canvas->StretchDraw(Rect, Graphic);
    return;
  }
  // A JPEG picture larger than the rectangle is decoded at the rectangle's size (and drawn
  // smooth), never first at its own, which may be far more than any page holds.
  if (Graphic->ClassName() == "TJPEGImage" &&
      Int64(Rect.Width()) * Rect.Height() < Int64(Graphic->Width()) * Graphic->Height()) {
    // The areas are compared in 64 bits, since 50000 x 50000 pixels already exceed a 32-bit int.
    Canvas->StretchDraw(Rect, Graphic);
    return;
  }
  // StretchBlt needs a device context as its source, so the graphic is first drawn into a bitmap.
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(Graphic->Width(), Graphic->Height());
  bitmap.Canvas()->Draw(0, 0, Graphic);
  StretchBitmapHalftone(Canvas, Rect, &bitmap);
}

// ---------------------------------------------------------------- files and pages

String TempFileNameIn(const String& Folder) { return CreateTempFileName("fr", Folder); }

String ModuleFileName() { return ParamStr(0); }

// With 10 pages, "1, 3-4, 8-" becomes "1,3-4,8-10," and lists 1, 3, 4, 8, 9 and 10. Repeated pages
// stay repeated. When a number fails to convert, the pages added before it remain in List.
void ParsePageRanges(const String& Text, TStrings* List, int PageCount) {
  List->Clear();
  String s;
  for (char c : Text)
    if (c != ' ') s += c;
  if (s.empty()) return;
  if (s.back() == '-') s += IntToStr(PageCount);
  // A number is handled only when a comma follows, so the last one needs this comma too.
  s += ',';
  auto add = [&](int from, int to) {
    // Clamping turns "0-3" into 1 to 3, and a backward range such as "5-3" adds nothing.
    for (int p = std::max(from, 1); p <= std::min(to, PageCount); ++p) List->Add(IntToStr(p));
  };
  String number;
  int rangeStart = 0;
  bool inRange = false;
  for (char c : s) {
    if (c == '-') {
      // An empty number, as in "-3" or "1,,3", fails in StrToInt.
      rangeStart = StrToInt(number);
      inRange = true;
      number.clear();
    } else if (c == ',') {
      int n = StrToInt(number);
      if (inRange) add(rangeStart, n);
      else add(n, n);
      inRange = false;
      number.clear();
    } else {
      number += c;
    }
  }
}

bool MessageTurnDue() {
  using Clock = std::chrono::steady_clock;
  // Each thread that runs a report keeps its own pace.
  thread_local Clock::time_point next{};
  const Clock::time_point now = Clock::now();
  if (now < next) return false;
  // Counted from now and not from the previous due time, so a long pause is not followed by a
  // burst of turns.
  next = now + std::chrono::milliseconds(20);
  return true;
}

void ProcessMessagesWhenDue() {
  // Application is tested first, so that without one no turn is used up.
  if (Application && MessageTurnDue()) Application->ProcessMessages();
}
