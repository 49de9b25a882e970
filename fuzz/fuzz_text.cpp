// Every walk over a text's characters, on the input as bytes read as text and as the text read
// from those bytes: the one rule's routines checked against each other, bytes in and out, and
// each walker that once stepped by a second rule (the lead byte alone decided): the editors'
// text layout, a text edit's truncation test and the date formats; the messages' copy of a
// text into a buffer; the date picker's format; the SQL translator and the layout reader,
// which quote the character they stop at; the code editor's colouring and painting; Format's
// widths. A disagreement aborts; a read past a text's end is the sanitizers' finding. The seeds
// are texts ending in every sequence cut short (kelm-fuzz-seeds).
#include "FuzzSupport.h"

#include "core/Format.h"
#include "core/LayoutText.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "data/JetSql.h"
#include "editors/cxCanvas.h"
#include "editors/cxEditTextUtils.h"
#include "editors/cxFormats.h"
#include "editors/cxTextEditViewInfo.h"
#include "gui/Calendar.h"
#include "gui/Canvas.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "gui/Messages.h"
#include "report/designer/code/frxSynMemo.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Disagree(const char* What) {
  std::fprintf(stderr, "walks disagree: %s\n", What);
  std::abort();
}

// The rule's routines against each other: forwards by Utf8CharLen (and its NUL-ended form),
// backwards by Utf8PrevChar, Length, CountChars, Utf8Advance, IsCharStart, the codes.
void CheckRule(const String& T) {
  std::vector<std::size_t> starts;
  for (std::size_t p = 0; p < T.size();) {
    starts.push_back(p);
    const std::size_t len = Utf8CharLen(T, p);
    if (len < 1 || len > 4 || p + len > T.size()) Disagree("length past the end");
    if (Utf8CharLen(T.c_str() + p) != len) Disagree("NUL-ended walk");
    p += len;
  }
  const int n = static_cast<int>(starts.size());
  if (Length(T) != n || CountChars(T, 0, T.size()) != starts.size()) Disagree("count");
  if (Utf8ToUtf32(T).size() != starts.size()) Disagree("codes");
  std::size_t back = T.size();
  for (int k = n - 1; k >= 0; --k) {
    back = Utf8PrevChar(T, back);
    if (back != starts[static_cast<std::size_t>(k)]) Disagree("backwards");
  }
  for (std::size_t k = 0, s = 0; k <= T.size(); ++k) {
    const bool start = k == T.size() || (s < starts.size() && starts[s] == k);
    if (IsCharStart(T, k) != start) Disagree("start");
    if (s < starts.size() && starts[s] == k) ++s;
  }
  if (Utf8Advance(T, 0, n) != T.size() || (n > 1 && Utf8Advance(T, 0, 1) != starts[1])) Disagree("advance");
  // A text's characters through Copy come together as the text.
  String joined;
  for (int i = 1; i <= n && i <= 64; ++i) joined += Copy(T, i, 1);
  if (n <= 64 && joined != T) Disagree("copies");
}

// Whether a UTF-16 file's units are all characters or stray bytes' lone surrogates (what comes
// back byte for byte): no half unit at the end, no other lone surrogate, each of which reads as
// U+FFFD.
bool WholeUtf16(const String& Bytes, bool LittleEndian) {
  if (Bytes.size() % 2 != 0) return false;
  std::u16string units;
  for (std::size_t i = 2; i + 1 < Bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(Bytes[i]), b1 = static_cast<unsigned char>(Bytes[i + 1]);
    units += static_cast<char16_t>(LittleEndian ? b1 << 8 | b0 : b0 << 8 | b1);
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000) return false;
      ++i;
    } else if (u >= 0xDC00 && u < 0xE000 && !IsStrayCode(u)) {
      return false;
    }
  }
  return true;
}

void CheckBytes(const String& Bytes) {
  const String text = TextFromBytes(Bytes);
  if (BytesFromText(text) != Bytes) Disagree("bytes back");
  if (HasRawStrayBytes(text) || HeldText(text) != text) Disagree("held");
  TTextFileEncoding encoding;
  const String read = TextFileToUtf8(Bytes, &encoding);
  const bool utf16 = encoding == tfUtf16LE || encoding == tfUtf16BE;
  if ((!utf16 || WholeUtf16(Bytes, encoding == tfUtf16LE)) && Utf8ToTextFile(read, encoding) != Bytes)
    Disagree("file back");
}

void Walkers(const String& T, TCanvas* Canvas, TfrxSyntaxMemo* Memo) {
  char buffer[16];
  for (int size : {1, 2, 3, 4, 5, 9, 16}) CopyTextToBuffer(T, buffer, size);
  (void)Format("%8s|%-3s", {T, T});
  TcxDateTimeFormatInfo info;
  TcxFormatController::ParseFormat(T, info);
  TcxCanvas canvas(Canvas);
  TcxCustomTextEditViewInfo view;
  view.Text = T;
  view.TextRect = {0, 0, 60, 40};
  view.LayoutFlags = tofWordBreak;
  view.IsTextTruncated(&canvas);
  view.LayoutFlags = tofEndEllipsis;
  view.IsTextTruncated(&canvas);
  TcxTextOutData data;
  PrepareTextOutData(Canvas, data, T, {0, 0, 50, 30}, tofWordBreak | tofCharBreak);
  try {
    TranslateJetSql("SELECT " + T + " FROM t", nullptr);
  } catch (const Exception&) {
  }
  try {
    TStringStream in("object A: TComponent\n  Tag = " + T + "\nend\n"), out;
    ObjectTextToBinary(&in, &out);
  } catch (const Exception&) {
  }
  // The code editor colours and paints the text (each character in its cells).
  if (Memo) {
    TStringList lines;
    lines.SetText(T);
    Memo->SetLines(&lines);
    Memo->PaintOn(Canvas);
  }
}

}  // namespace

KELM_FUZZ_TARGET({
  static TForm* form = [] {
    auto* f = new TForm(nullptr);
    f->SetBounds(0, 0, 300, 200);
    return f;
  }();
  static TfrxSyntaxMemo* memo = [] {
    auto* m = new TfrxSyntaxMemo(form);
    m->SetParent(form);
    m->SetBounds(0, 0, 280, 180);
    return m;
  }();
  static TDateTimePicker* picker = [] {
    auto* p = new TDateTimePicker(form);
    p->SetParent(form);
    return p;
  }();
  static std::unique_ptr<TBitmap> page = fuzz::PageBitmap(120, 80);
  const String bytes = fuzz::TextOf(Data, Size);
  CheckBytes(bytes);
  for (const String& t : {bytes, TextFromBytes(bytes)}) {
    CheckRule(t);
    Walkers(t, page->Canvas(), memo);
    picker->SetFormat(t);
    (void)picker->DisplayText();
  }
  return 0;
})
