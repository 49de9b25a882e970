#include "gui/player/MetafileConvert.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/svg.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include <iconv.h>

namespace {

// ---------------------------------------------------------------- text

struct TCharsetCodePage {
  int Charset;
  const char* Encoding;
};

// Windows character sets and the code pages their text is written in. The ANSI and default
// sets, and any set not listed, stand for the code page of the system the file was made on,
// which for this program's users is GBK.
constexpr TCharsetCodePage kCharsetCodePages[] = {
    {2, "ISO-8859-1"},  // SYMBOL: the bytes are the symbol font's own codes
    {77, "MACINTOSH"},  {128, "CP932"},  {129, "CP949"},  {130, "JOHAB"},  {134, "GBK"},
    {136, "CP950"},     {161, "CP1253"}, {162, "CP1254"}, {163, "CP1258"}, {177, "CP1255"},
    {178, "CP1256"},    {186, "CP1257"}, {204, "CP1251"}, {222, "CP874"},  {238, "CP1250"},
    {255, "CP437"},
};

// Bytes in a code page as UTF-8; a byte the code page cannot read becomes U+FFFD. (The player
// links none of the program's libraries, so that it starts at once.)
std::string ToUtf8(std::string_view Bytes, const char* Encoding) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", Encoding);
  if (cd == iconv_t(-1)) return out;
  char* in = const_cast<char*>(Bytes.data());
  std::size_t inLeft = Bytes.size();
  char buf[256];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    const bool stuck = iconv(cd, &in, &inLeft, &o, &oLeft) == std::size_t(-1) && errno != E2BIG;
    out.append(buf, std::size_t(o - buf));
    if (stuck) {
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

const char* EncodingOf(int Charset) {
  for (const auto& c : kCharsetCodePages)
    if (c.Charset == Charset) return c.Encoding;
  return "GBK";
}

std::string DecodeCharset(std::string_view Bytes, int Charset) { return ToUtf8(Bytes, EncodingOf(Charset)); }

// One character of 8-bit text read as UTF-16: its code units and how many bytes it took.
struct TWideChar {
  char16_t Units[2];
  int UnitCount;
  int Bytes;
};

// Bytes in a font's character set as UTF-16, character by character (so that what was given
// for each byte, such as its advance, can be given for the character it is part of). A byte
// the code page cannot read becomes U+FFFD.
std::vector<TWideChar> DecodeCharsetUtf16(std::string_view Bytes, int Charset) {
  std::vector<TWideChar> out;
  iconv_t cd = iconv_open("UTF-16LE", EncodingOf(Charset));
  for (std::size_t at = 0; at < Bytes.size();) {
    TWideChar c{{0xFFFD, 0}, 1, 1};
    // The shortest run of bytes that reads as a character.
    for (std::size_t take = 1; cd != iconv_t(-1) && take <= 4 && at + take <= Bytes.size(); ++take) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char* in = const_cast<char*>(Bytes.data() + at);
      std::size_t inLeft = take;
      char buf[8];
      char* o = buf;
      std::size_t oLeft = sizeof buf;
      if (iconv(cd, &in, &inLeft, &o, &oLeft) != std::size_t(-1) && inLeft == 0) {
        const std::size_t units = (sizeof buf - oLeft) / 2;
        if (units >= 1 && units <= 2) {
          c.UnitCount = int(units);
          for (std::size_t u = 0; u < units; ++u)
            c.Units[u] = char16_t(std::uint8_t(buf[2 * u]) | std::uint8_t(buf[2 * u + 1]) << 8);
          c.Bytes = int(take);
        }
        break;
      }
      if (errno != EINVAL) break;  // not the start of a character: U+FFFD for its first byte
    }
    out.push_back(c);
    at += std::size_t(c.Bytes);
  }
  if (cd != iconv_t(-1)) iconv_close(cd);
  return out;
}

// ---------------------------------------------------------------- WMF

const char* WmfErrorText(wmf_error_t e) {
  switch (e) {
    case wmf_E_InsMem: return "not enough memory to play it";
    case wmf_E_BadFormat: return "its records are damaged";
    case wmf_E_EOF: return "its records end before the metafile does";
    default: return "its records cannot be played";
  }
}

std::uint32_t Le32(std::string_view d, std::size_t at) {
  return std::uint32_t(std::uint8_t(d[at])) | std::uint32_t(std::uint8_t(d[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(d[at + 2])) << 16 | std::uint32_t(std::uint8_t(d[at + 3])) << 24;
}
void Put32At(std::string& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The library sizes its buffer for one record by the header's largest record (in 16-bit
// words) before it reads any: a header that claims a record longer than the whole file is
// damaged, and must not make the library ask for gigabytes. The header follows the placeable
// header when there is one.
bool WmfHeaderFits(std::string_view Data) {
  const std::size_t start = Data.size() >= 4 && Le32(Data, 0) == 0x9AC6CDD7u ? 22 : 0;
  if (Data.size() < start + 18) return false;
  const std::uint64_t maxRecordBytes = std::uint64_t(Le32(Data, start + 12)) * 2;
  return maxRecordBytes <= Data.size() - start;
}

// The library's handle on the bytes, released on every path.
struct TWmfApi {
  wmfAPI* Api = nullptr;
  bool Open = false;
  wmfD_Rect Box{};  // what the scan found drawn
  ~TWmfApi() {
    if (Open) wmf_mem_close(Api);
    if (Api) wmf_api_destroy(Api);
  }
  // Opens the bytes for a device (the function that sets up its functions) and scans them.
  wmf_error_t Scan(std::string_view Data, void (*Device)(wmfAPI*), void* UserData) {
    wmfAPI_Options options{};
    options.function = Device;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmf_error_t e = wmf_api_create(&Api, flags, &options);
    if (e != wmf_E_None) return e;
    Api->user_data = UserData;
    // The library reads the bytes in place and never writes them.
    e = wmf_mem_open(Api, reinterpret_cast<unsigned char*>(const_cast<char*>(Data.data())), long(Data.size()));
    Open = e == wmf_E_None;
    if (e == wmf_E_None) e = wmf_scan(Api, 0, &Box);
    return e;
  }
};

// The picture's frame is the window its records draw in (the window origin and extent as the
// first drawing record finds them), not the box around what they draw: a drawing that leaves
// a margin keeps it, and the window's origin is the frame's corner. The library's device
// coordinates are (logical - window origin) × its pixel size.
struct TWmfWindow {
  bool Seen = false;
  double Width = 0, Height = 0;  // in the library's device units
};

template <class T>
void SeeWindow(wmfAPI* API, T* Draw) {
  auto* window = static_cast<TWmfWindow*>(API->user_data);
  if (window->Seen || !Draw || !Draw->dc) return;
  window->Seen = true;
  window->Width = Draw->dc->Window.width * Draw->dc->pixel_width;
  window->Height = Draw->dc->Window.height * Draw->dc->pixel_height;
}
void IgnoreDevice(wmfAPI*) {}
template <class T>
void Ignore(wmfAPI*, T*) {}

// A device that draws nothing and notes the window.
void WindowProbe(wmfAPI* API) {
  auto* f = static_cast<wmfFunctionReference*>(wmf_calloc(API, 1, sizeof(wmfFunctionReference)));
  if (!f) {
    API->err = wmf_E_InsMem;
    return;
  }
  f->device_open = f->device_close = f->device_begin = f->device_end = IgnoreDevice;
  f->flood_interior = f->flood_exterior = SeeWindow<wmfFlood_t>;
  f->draw_pixel = SeeWindow<wmfDrawPixel_t>;
  f->draw_pie = f->draw_chord = f->draw_arc = f->draw_ellipse = SeeWindow<wmfDrawArc_t>;
  f->draw_line = SeeWindow<wmfDrawLine_t>;
  f->poly_line = f->draw_polygon = SeeWindow<wmfPolyLine_t>;
  f->draw_polypolygon = SeeWindow<wmfPolyPoly_t>;
  f->draw_rectangle = SeeWindow<wmfDrawRectangle_t>;
  f->rop_draw = SeeWindow<wmfROP_Draw_t>;
  f->bmp_draw = SeeWindow<wmfBMP_Draw_t>;
  f->bmp_read = Ignore<wmfBMP_Read_t>;
  f->bmp_free = Ignore<wmfBMP>;
  f->draw_text = SeeWindow<wmfDrawText_t>;
  f->udata_init = f->udata_copy = f->udata_set = f->udata_free = Ignore<wmfUserData_t>;
  f->region_frame = f->region_paint = SeeWindow<wmfPolyRectangle_t>;
  f->region_clip = Ignore<wmfPolyRectangle_t>;
  API->function_reference = f;
}

// The frame in device units: the window, else what the records draw.
bool WmfFrame(std::string_view Data, wmfD_Rect& Frame, wmf_error_t& Error) {
  TWmfWindow window;
  TWmfApi probe;
  Error = probe.Scan(Data, WindowProbe, &window);
  if (Error == wmf_E_None) Error = wmf_play(probe.Api, 0, &probe.Box);
  if (Error != wmf_E_None) return false;
  if (window.Seen && window.Width != 0 && window.Height != 0 && std::isfinite(window.Width) &&
      std::isfinite(window.Height)) {
    Frame.TL = {float(std::min(0.0, window.Width)), float(std::min(0.0, window.Height))};
    Frame.BR = {float(std::max(0.0, window.Width)), float(std::max(0.0, window.Height))};
  } else {
    Frame = probe.Box;
  }
  return true;
}

// The converter's drawing functions, wrapped: what each writes is collected, and its colours set
// right. The converter writes a colour as the name of the nearest of the SVG's named colours
// (#00A000 comes out "green", #007F00), an outline as a <polyline> without a fill (which SVG
// then fills black); the records' own colours are in the state each function is given. And it
// writes text records' bytes as they are: they are decoded on their way.
struct TSvgPlay {
  wmfFunctionReference Svg{};  // the converter's own functions
  std::string Out;             // what they have written
};

int PutSvg(char* Text, void* Context) {
  static_cast<std::string*>(Context)->append(Text);
  return 0;
}
int ResetSvg(void* Context) {
  static_cast<std::string*>(Context)->clear();
  return 0;
}

std::string HexColour(const wmfRGB& c) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "#";
  for (unsigned char v : {c.r, c.g, c.b}) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

// What a function fills with: the brush, a colour of its own (a pixel, a flood), the text's
// colour (its background for what it draws behind the text), or nothing (outlines).
enum class TFill { Brush, Own, Text, None };

// The colours in a style attribute's declarations set to those given; an outline's style
// without a fill gets "fill:none".
std::string Recoloured(std::string_view Style, const std::string& Stroke, const std::string& Fill, bool Outline) {
  std::string out;
  bool filled = false;
  for (bool first = true; !Style.empty(); first = false) {
    const std::size_t end = std::min(Style.find(';'), Style.size());
    const std::string_view declaration = Style.substr(0, end);
    Style.remove_prefix(std::min(end + 1, Style.size()));
    const std::size_t colon = declaration.find(':');
    std::string_view name = declaration.substr(0, colon), value;
    if (colon != std::string_view::npos) value = declaration.substr(colon + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (!first) out += ";";
    if (name == "fill") filled = true;
    if (name == "stroke" && value != "none" && !Stroke.empty()) out += " stroke:" + Stroke;
    else if (name == "fill" && value != "none" && !Fill.empty()) out += " fill:" + Fill;
    else out += declaration;
  }
  if (Outline && !filled) out = "fill:none;" + out;
  return out;
}

// The elements written from Start on, recoloured.
void Recolour(std::string& Out, std::size_t Start, const std::string& Stroke, const std::string& Fill,
              const std::string& TextFill, bool Outline) {
  std::size_t at = Start;
  while ((at = Out.find('<', at)) != std::string::npos) {
    const std::size_t close = Out.find('>', at);
    if (close == std::string::npos) break;
    const bool text = Out.compare(at, 5, "<text") == 0;
    const std::size_t style = Out.find("style=\"", at);
    if (style != std::string::npos && style < close) {
      const std::size_t from = style + 7, to = Out.find('"', from);
      if (to == std::string::npos || to > close) break;
      const std::string value =
          Recoloured(std::string_view(Out).substr(from, to - from), Stroke, text ? TextFill : Fill, Outline && !text);
      Out.replace(from, to - from, value);
      at = from + value.size();
    } else {
      at = close;
    }
  }
}

template <class T>
using TDraw = void (*)(wmfAPI*, T*);

template <class T, TDraw<T> wmfFunctionReference::*Slot, TFill Fill>
void DrawRecoloured(wmfAPI* API, T* Draw) {
  auto* play = static_cast<TSvgPlay*>(API->user_data);
  const std::size_t start = play->Out.size();
  if constexpr (std::is_same_v<T, wmfDrawText_t>) {
    const int charset = Draw->dc && Draw->dc->font ? Draw->dc->font->lfCharSet : 1;
    std::string svg = WmfTextToSvg(Draw->str ? std::string_view(Draw->str) : std::string_view(), charset);
    char* raw = Draw->str;
    Draw->str = svg.data();
    (play->Svg.*Slot)(API, Draw);
    Draw->str = raw;
  } else {
    (play->Svg.*Slot)(API, Draw);
  }
  const wmfDC* dc = Draw->dc;
  if (!dc) return;
  std::string stroke = dc->pen ? HexColour(dc->pen->lopnColor) : std::string(), fill, textFill;
  if constexpr (Fill == TFill::Own) {
    fill = HexColour(Draw->color);
  } else if constexpr (Fill == TFill::Text) {
    fill = HexColour(dc->bgcolor);
    textFill = HexColour(dc->textcolor);
  } else if constexpr (Fill == TFill::Brush) {
    if (dc->brush) fill = HexColour(dc->brush->lbColor);
  }
  Recolour(play->Out, start, stroke, fill, textFill, Fill == TFill::None);
}

// The converter's functions for the bytes' API, wrapped.
void WrapSvgFunctions(wmfAPI* API, TSvgPlay& Play) {
  auto* f = static_cast<wmfFunctionReference*>(API->function_reference);
  Play.Svg = *f;
  using R = wmfFunctionReference;
  f->flood_interior = DrawRecoloured<wmfFlood_t, &R::flood_interior, TFill::Own>;
  f->flood_exterior = DrawRecoloured<wmfFlood_t, &R::flood_exterior, TFill::Own>;
  f->draw_pixel = DrawRecoloured<wmfDrawPixel_t, &R::draw_pixel, TFill::Own>;
  f->draw_pie = DrawRecoloured<wmfDrawArc_t, &R::draw_pie, TFill::Brush>;
  f->draw_chord = DrawRecoloured<wmfDrawArc_t, &R::draw_chord, TFill::Brush>;
  f->draw_arc = DrawRecoloured<wmfDrawArc_t, &R::draw_arc, TFill::None>;
  f->draw_ellipse = DrawRecoloured<wmfDrawArc_t, &R::draw_ellipse, TFill::Brush>;
  f->draw_line = DrawRecoloured<wmfDrawLine_t, &R::draw_line, TFill::None>;
  f->poly_line = DrawRecoloured<wmfPolyLine_t, &R::poly_line, TFill::None>;
  f->draw_polygon = DrawRecoloured<wmfPolyLine_t, &R::draw_polygon, TFill::Brush>;
  f->draw_polypolygon = DrawRecoloured<wmfPolyPoly_t, &R::draw_polypolygon, TFill::Brush>;
  f->draw_rectangle = DrawRecoloured<wmfDrawRectangle_t, &R::draw_rectangle, TFill::Brush>;
  f->region_frame = DrawRecoloured<wmfPolyRectangle_t, &R::region_frame, TFill::Brush>;
  f->region_paint = DrawRecoloured<wmfPolyRectangle_t, &R::region_paint, TFill::Brush>;
  f->draw_text = DrawRecoloured<wmfDrawText_t, &R::draw_text, TFill::Text>;
}

}  // namespace

// The library's SAVEDC starts the new state with its defaults for the text alignment, the
// polygon fill mode and the text and background colours, where Windows keeps them: text
// aligned on its baseline drops by its height, text turns black, holes fill. So the records
// are played with those four set again after every SAVEDC, to the values in force (RESTOREDC
// brings back the state saved, which the library keeps right).
std::string WithStateAfterSaveDc(std::string_view Data) {
  constexpr int kSaveDc = 0x001E, kRestoreDc = 0x0127;
  constexpr int kKept[] = {0x012E /* text align */, 0x0106 /* fill mode */, 0x0209 /* text colour */,
                           0x0201 /* background colour */};
  using TState = std::array<std::string_view, 4>;  // the last record of each, '' when none
  const std::size_t start = Data.size() >= 4 && Le32(Data, 0) == 0x9AC6CDD7u ? 22 : 0;
  if (Data.size() < start + 18) return std::string(Data);
  const std::size_t headerWords = std::uint16_t(std::uint8_t(Data[start + 2]) | std::uint8_t(Data[start + 3]) << 8);
  std::size_t at = start + headerWords * 2;
  if (headerWords < 9 || at > Data.size()) return std::string(Data);
  std::string out(Data.substr(0, at));
  std::vector<TState> saved;
  TState state{};
  while (at + 6 <= Data.size()) {
    const std::uint64_t words = Le32(Data, at);
    const int function = std::uint8_t(Data[at + 4]) | std::uint8_t(Data[at + 5]) << 8;
    if (words < 3 || at + words * 2 > Data.size()) break;
    const std::string_view record = Data.substr(at, std::size_t(words * 2));
    out += record;
    at += record.size();
    for (std::size_t k = 0; k < 4; ++k)
      if (function == kKept[k]) state[k] = record;
    if (function == kSaveDc) {
      saved.push_back(state);
      for (std::string_view again : state) out += again;
    } else if (function == kRestoreDc && words >= 4) {
      // A negative count goes back that many states, a positive one to that saved state.
      const int n = std::int16_t(std::uint8_t(Data[at - record.size() + 6]) | std::uint8_t(Data[at - record.size() + 7]) << 8);
      const std::size_t keep = n < 0 ? (saved.size() >= std::size_t(-n) ? saved.size() - std::size_t(-n) : saved.size())
                                     : (n >= 1 && std::size_t(n) <= saved.size() ? std::size_t(n) - 1 : saved.size());
      if (keep < saved.size()) {
        state = saved[keep];
        saved.resize(keep);
      }
    }
    if (function == 0) break;
  }
  out += Data.substr(std::min(at, Data.size()));
  // The header's size in words follows the records (the records added repeat ones it holds, so
  // its largest record stays).
  const std::uint64_t total = (out.size() - start) / 2;
  Put32At(out, start + 6, std::uint32_t(total));
  return out;
}

std::string WmfTextToSvg(std::string_view Bytes, int Charset) {
  const std::string text = DecodeCharset(Bytes, Charset);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters other than the tab are not allowed in XML.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

TMetafileSvg ConvertWmf(std::string_view File) {
  TMetafileSvg r;
  if (!WmfHeaderFits(File)) {
    r.Error = WmfErrorText(wmf_E_BadFormat);
    return r;
  }
  const std::string repaired = WithStateAfterSaveDc(File);
  const std::string_view Data = repaired;
  wmfD_Rect frame{};
  wmf_error_t e = wmf_E_None;
  if (!WmfFrame(Data, frame, e)) {
    r.Error = WmfErrorText(e);
    return r;
  }
  // Device units are points: the frame at 96 pixels per inch.
  const double width = std::round((frame.BR.x - frame.TL.x) * 96.0 / 72.0);
  const double height = std::round((frame.BR.y - frame.TL.y) * 96.0 / 72.0);
  if (!(width >= 1 && height >= 1 && width <= kMetafileMaxSide && height <= kMetafileMaxSide)) {
    r.Error = WmfErrorText(wmf_E_BadFormat);
    return r;
  }
  TSvgPlay play;
  TWmfApi w;
  e = w.Scan(Data, wmf_svg_function, &play);
  if (e != wmf_E_None) {
    r.Error = WmfErrorText(e);
    return r;
  }
  WrapSvgFunctions(w.Api, play);
  wmfStream out{&play.Out, PutSvg, ResetSvg};
  wmf_svg_t* device = WMF_SVG_GetData(w.Api);
  device->out = &out;
  device->Description = const_cast<char*>("");
  // Bitmaps go into the drawing as data: the converter would otherwise leave them out.
  device->flags |= WMF_SVG_INLINE_IMAGES;
  device->bbox = frame;
  device->width = unsigned(width);
  device->height = unsigned(height);
  e = wmf_play(w.Api, 0, &w.Box);
  r.Svg = std::move(play.Out);
  if (e != wmf_E_None) r.Error = WmfErrorText(e);
  else if (r.Svg.empty()) r.Error = WmfErrorText(wmf_E_BadFormat);
  r.Width = int(width);
  r.Height = int(height);
  return r;
}

// ---------------------------------------------------------------- EMF

namespace {

// The EMF converter copies a text record's characters into <![CDATA[ ... ]]> and a font's face
// name into font-family="..." as they are: a "]]>" in the text, a quote, "&" or "<" in the face
// name, a character XML forbids, would end them early (and whatever follows would be taken for
// the drawing's own elements). So the records it reads hold, in those places, noncharacters
// that no text draws, each standing for what is written in its place once it has converted.
enum : std::uint16_t {
  kDropped = 0xFDD0,     // a character XML forbids: left out
  kCdataGt = 0xFDD1,     // the ">" of a "]]>" in text
  kAmpersand = 0xFDD2,   // in a face name
  kQuote = 0xFDD3,       // in a face name
  kLessThan = 0xFDD4,    // in a face name
};
constexpr std::pair<std::uint16_t, std::string_view> kMarkWritten[] = {
    {kDropped, ""}, {kCdataGt, "]]>&gt;<![CDATA["}, {kAmpersand, "&amp;"}, {kQuote, "&quot;"}, {kLessThan, "&lt;"}};

std::uint16_t Le16(std::string_view d, std::size_t at) {
  return std::uint16_t(std::uint8_t(d[at]) | std::uint8_t(d[at + 1]) << 8);
}
void Put16At(std::string& d, std::size_t at, std::uint16_t v) {
  d[at] = char(v & 0xFF);
  d[at + 1] = char(v >> 8);
}

// The UTF-16 characters at At (Count of them), marked. In text a "]]>" loses its ">", in a
// face name the characters an attribute reserves are marked; in both, what XML forbids, and
// the marks themselves, are dropped, and half a surrogate pair becomes U+FFFD.
void MarkUtf16(std::string& d, std::size_t At, std::size_t Count, bool FaceName) {
  std::uint16_t before[2] = {0, 0};
  for (std::size_t i = 0; i < Count; ++i) {
    const std::size_t at = At + 2 * i;
    const std::uint16_t c = Le16(d, at);
    std::uint16_t m = c;
    const bool high = c >= 0xD800 && c < 0xDC00, low = c >= 0xDC00 && c < 0xE000;
    const bool pairedHigh = high && i + 1 < Count && Le16(d, at + 2) >= 0xDC00 && Le16(d, at + 2) < 0xE000;
    const bool pairedLow = low && i > 0 && before[1] >= 0xD800 && before[1] < 0xDC00;
    if ((high && !pairedHigh) || (low && !pairedLow)) m = 0xFFFD;
    else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF || (c >= 0xFDD0 && c <= 0xFDEF))
      m = kDropped;
    else if (FaceName && (c == '&' || c == '"' || c == '<' || c == '\t' || c == '\n' || c == '\r'))
      m = c == '&' ? kAmpersand : c == '"' ? kQuote : c == '<' ? kLessThan : kDropped;
    else if (!FaceName && c == '>' && before[0] == ']' && before[1] == ']')
      m = kCdataGt;
    Put16At(d, at, m);
    before[0] = before[1];
    before[1] = c;
    // A "]]]>" still holds one "]]>": the brackets before the ">" are what counts.
  }
}

// The records with their text and face names marked; the bytes as they are when they hold no
// records the converter could read. Text records of 8-bit characters become records of UTF-16
// ones, read in the character set of the font selected (the converter would draw a byte that
// is no ASCII character as a blank), so that one marking serves both. Winding is set when the
// records fill by the winding rule anywhere.
std::string MarkEmfText(std::string_view Data, bool& Winding) {
  constexpr std::uint32_t kExtCreateFontIndirectW = 82, kExtTextOutA = 83, kExtTextOutW = 84, kEof = 14,
                          kSelectObject = 37, kDeleteObject = 40, kSaveDc = 33, kRestoreDc = 34,
                          kSetPolyFillMode = 19;
  Winding = false;
  constexpr std::uint32_t kPdy = 0x2000;  // the advances are pairs, across and down
  std::string d;
  d.reserve(Data.size());
  // The character set of each font made, and of the font selected (a stock font's: the default
  // set), kept across SaveDC and RestoreDC.
  std::map<std::uint32_t, int> fontCharsets;
  int charset = 1;
  std::vector<int> saved;
  std::size_t at = 0;
  while (at + 8 <= Data.size()) {
    const std::uint32_t type = Le32(Data, at), size = Le32(Data, at + 4);
    if (size < 8 || size % 4 != 0 || size > Data.size() - at) break;
    const std::size_t start = d.size();
    d += Data.substr(at, size);
    at += size;
    if (type == kSetPolyFillMode && size >= 12) {
      Winding = Winding || Le32(d, start + 8) == 2;
    } else if (type == kSelectObject && size >= 12) {
      const std::uint32_t object = Le32(d, start + 8);
      if (object & 0x80000000u) {
        // Stock objects 10 to 17 are fonts, all in the default set.
        if ((object & 0x7FFFFFFFu) >= 10 && (object & 0x7FFFFFFFu) <= 17) charset = 1;
      } else if (auto f = fontCharsets.find(object); f != fontCharsets.end()) {
        charset = f->second;
      }
    } else if (type == kDeleteObject && size >= 12) {
      fontCharsets.erase(Le32(d, start + 8));
    } else if (type == kSaveDc) {
      if (saved.size() < 4096) saved.push_back(charset);
    } else if (type == kRestoreDc && size >= 12) {
      // A negative count goes back that many saves; any other restores nothing.
      const auto back = std::int32_t(Le32(d, start + 8));
      if (back < 0 && std::size_t(-std::int64_t(back)) <= saved.size()) {
        saved.resize(saved.size() - std::size_t(-std::int64_t(back)) + 1);
        charset = saved.back();
        saved.pop_back();
      }
    }
    if ((type == kExtTextOutW || type == kExtTextOutA) && size >= 76) {
      const std::uint32_t count = Le32(d, start + 44), offset = Le32(d, start + 48);
      const std::uint32_t unit = type == kExtTextOutW ? 2 : 1;
      if (offset > size || count > (size - offset) / unit) continue;
      if (type == kExtTextOutA) {
        // The characters after the record, then their advances (each the sum of its bytes'),
        // the record longer by them (kept to whole words).
        const std::vector<TWideChar> chars = DecodeCharsetUtf16(d.substr(start + offset, count), charset);
        std::uint32_t units = 0;
        for (const TWideChar& c : chars) {
          for (int u = 0; u < c.UnitCount; ++u) {
            d.append(2, '\0');
            Put16At(d, d.size() - 2, c.Units[u]);
          }
          units += std::uint32_t(c.UnitCount);
        }
        d.append((4 - (d.size() - start) % 4) % 4, '\0');
        const std::uint32_t options = Le32(d, start + 52), advances = Le32(d, start + 72);
        const std::uint32_t perByte = options & kPdy ? 2 : 1;
        std::uint32_t newAdvances = 0;
        if (advances >= 76 && advances <= size && count <= (size - advances) / (4 * perByte)) {
          newAdvances = std::uint32_t(d.size() - start);
          std::size_t byte = 0;
          for (const TWideChar& c : chars) {
            for (int u = 0; u < c.UnitCount; ++u)
              for (std::uint32_t k = 0; k < perByte; ++k) {
                std::uint32_t sum = 0;
                if (u == 0)
                  for (int b = 0; b < c.Bytes; ++b) sum += Le32(d, start + advances + 4 * ((byte + std::size_t(b)) * perByte + k));
                d.append(4, '\0');
                Put32At(d, d.size() - 4, sum);
              }
            byte += std::size_t(c.Bytes);
          }
        }
        Put32At(d, start, kExtTextOutW);
        Put32At(d, start + 4, std::uint32_t(d.size() - start));
        Put32At(d, start + 44, units);
        Put32At(d, start + 48, size);
        Put32At(d, start + 72, newAdvances);
        MarkUtf16(d, start + size, units, false);
      } else {
        MarkUtf16(d, start + offset, count, false);
      }
    } else if (type == kExtCreateFontIndirectW && size >= 104) {
      fontCharsets[Le32(d, start + 8)] = std::uint8_t(d[start + 12 + 23]);
      // The face name: 32 characters at the end of the LOGFONT, to its first NUL.
      std::size_t n = 0;
      while (n < 32 && Le16(d, start + 40 + 2 * n) != 0) ++n;
      MarkUtf16(d, start + 40, n, true);
    }
    if (type == kEof) break;
  }
  d += Data.substr(at);
  // The header's size of the whole follows the records grown.
  if (d.size() >= 56 && d.size() != Data.size())
    Put32At(d, 48, std::uint32_t(d.size()));
  return d;
}

// The converter's drawing with each mark written as what it stands for.
std::string WriteMarks(std::string Svg) {
  std::string out;
  out.reserve(Svg.size());
  for (std::size_t i = 0; i < Svg.size(); ++i) {
    // The marks are U+FDD0..U+FDD4: EF B7 90..94 in UTF-8.
    if (std::uint8_t(Svg[i]) == 0xEF && i + 2 < Svg.size() && std::uint8_t(Svg[i + 1]) == 0xB7) {
      const std::uint16_t c = std::uint16_t(0xFDC0 + (std::uint8_t(Svg[i + 2]) & 0x3F));
      bool written = false;
      for (const auto& [mark, text] : kMarkWritten)
        if (c == mark && std::uint8_t(Svg[i + 2]) >= 0x80 && std::uint8_t(Svg[i + 2]) < 0xC0) {
          out += text;
          written = true;
        }
      if (written) {
        i += 2;
        continue;
      }
    }
    out += Svg[i];
  }
  return out;
}

}  // namespace

TMetafileSvg ConvertEmf(std::string_view File) {
  TMetafileSvg r;
  bool winding = false;
  std::string marked = MarkEmfText(File, winding);
  generatorOptions options{};
  options.nameSpace = const_cast<char*>("");
  options.svgDelimiter = true;
  char* svg = nullptr;
  size_t length = 0;
  const int ok = emf2svg(marked.data(), marked.size(), &svg, &length, &options);
  if (svg) r.Svg = WriteMarks(std::string(svg, length));
  std::free(svg);
  // An EMF fills shapes of more than one outline (and paths) by the alternate rule unless its
  // records choose the winding one, but the converter writes no rule and a drawing's own is the
  // winding one: the hole in a ring, a letter's counter, would be filled. The rule is the
  // alternate one for the whole drawing when the records never choose the other. (A file that
  // does keeps the converter's rule throughout.)
  if (!winding)
    if (const std::size_t root = r.Svg.find("<svg "); root != std::string::npos)
      r.Svg.insert(root + 5, "fill-rule=\"evenodd\" ");
  if (ok != 1 || r.Svg.empty()) r.Error = "its records are damaged";
  return r;
}
