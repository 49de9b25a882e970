// The rich edit's formatting model, its attribute objects, undo, search, and range formatting
// over a QTextDocument laid out at the device's resolution.
#include "gui/RichEdit.h"

#include "gui/Forms.h"
#include "gui/GraphicsObjects.h"
#include "gui/QtBridge_p.h"
#include "gui/WinGDI.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <deque>

// ================================================================ the model

namespace {

// A range laid out once: asking again for other heights (a bisection) reads the lines.
struct TLaidOutLine {
  // In device pixels from the top of the laid-out document, not from the area it is drawn in.
  double Top = 0, Bottom = 0;
  int DocStart = 0;  // position in the laid-out document
  QTextBlock Block;
  int LineNumber = 0;
};

// What the line breaks depend on. The height is left out on purpose: the same lines serve every
// height. A change to text or formats must raise Version, or the old layout is used again.
struct TRichLayoutKey {
  std::uint64_t Version = 0;
  int From = 0, To = 0, Width = 0, DpiX = 0, DpiY = 0;
  bool operator==(const TRichLayoutKey&) const = default;
};

// The height is negative because Windows reads a negative lfHeight as the em size and a positive
// one as the cell height.
LOGFONT LogFontOf(const TRichCharFormat& F, int EmPixels) {
  LOGFONT lf;
  lf.lfHeight = -EmPixels;
  lf.lfWeight = F.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = F.Italic;
  lf.lfUnderline = F.Underline;
  lf.lfStrikeOut = F.StrikeOut;
  lf.lfCharSet = static_cast<Byte>(F.Charset);
  lf.lfFaceName = F.Name;
  return lf;
}

// A half point is 1/144 inch: 20 half points (10 point) give 13 pixels at 96 dpi and 83 at 600.
// The result is at least 1, since a height of 0 would ask for the default size.
int EmPixelsOf(const TRichCharFormat& F, int Dpi) { return std::max(1, static_cast<int>(std::lround(F.HalfPoints * Dpi / 144.0))); }

}  // namespace

struct TCustomRichEdit::TModel {
  // A table of formats that characters share by index. It is never left empty, because entry 0
  // stands in for a missing or bad index.
  std::vector<TRichCharFormat> Formats{TRichCharFormat{}};
  // One index into Formats for each character of the text, counted in UTF-32 units.
  std::vector<std::uint16_t> CharFormat;
  // One entry more than the text has '\n' characters, so an empty text still has one paragraph.
  std::vector<TRichParaFormat> Paragraphs{TRichParaFormat{}};
  TRichCharFormat Default;
  // The format the next typed text takes, while the caret stays at TypingAt.
  bool HasTyping = false;
  TRichCharFormat Typing;
  int TypingAt = -1;
  // Undo: the states before the last changes, and the state now.
  std::deque<TRichDocument> UndoStack;
  int UndoLimit = 100;
  // Must equal the present state whenever undo is on, because Remember pushes it as the state
  // before the next change.
  TRichDocument Last;
  // Set while a whole document is put in place: CharsReplaced then leaves the model alone and
  // SetDocument records no undo state.
  bool Restoring = false;
  int SelStart = -1, SelLength = -1;  // as last seen, to tell a moved selection
  // Raised by each change to text or formats, which makes the layout kept below out of date.
  std::uint64_t Version = 1;
  // The last range laid out.
  TRichLayoutKey Key;
  std::unique_ptr<QTextDocument> Doc;
  std::vector<int> MemoOfDoc;  // memo position of each document position (and the end)
  std::vector<TLaidOutLine> Lines;

  // Returns the entry equal to F, adding one if there is none. It may call Compact, which
  // renumbers the table, so an index held outside CharFormat does not survive this call.
  std::uint16_t IndexOf(const TRichCharFormat& F) {
    for (std::size_t i = 0; i < Formats.size(); ++i)
      if (Formats[i] == F) return static_cast<std::uint16_t>(i);
    // A long editing session makes formats nobody uses; a full table starts again from the
    // formats in use.
    if (Formats.size() >= 60000) Compact();
    Formats.push_back(F);
    return static_cast<std::uint16_t>(Formats.size() - 1);
  }

  // Numbers the formats again in the order the text first uses them: characters with indexes 5, 5,
  // 2 become 0, 0, 1. CharFormat is rewritten in the same pass, as its old indexes mean nothing in
  // the new table.
  void Compact() {
    std::vector<TRichCharFormat> used;
    for (std::uint16_t& i : CharFormat) {
      auto it = std::find(used.begin(), used.end(), Formats[i]);
      if (it == used.end()) it = used.insert(used.end(), Formats[i]);
      i = static_cast<std::uint16_t>(it - used.begin());
    }
    Formats = std::move(used);
  }
};

KELM_PUBLISH(TCustomRichEdit) {}

KELM_PUBLISH(TRichEdit) { Published(b); }

KELM_PUBLISH(TTextAttributes) {}

KELM_PUBLISH(TParaAttributes) {}

namespace {

// The lines of a rich edit: the memo's lines, read and written as rich text by the streams.
class TRichEditLines : public TStrings {
public:
  // FInner is null until SetInner is called, and the methods below use it without a test.
  explicit TRichEditLines(TCustomRichEdit* Edit) : FEdit(Edit) {}
  // The memo's own lines, which do the work on the text.
  void SetInner(std::unique_ptr<TStrings> Inner) { FInner = std::move(Inner); }
  void Clear() override { FInner->Clear(); }
  void Delete(int Index) override { FInner->Delete(Index); }
  void Insert(int Index, const String& S) override { FInner->Insert(Index, S); }
  void LoadFromStream(TStream* Stream) override {
    // Reads from the stream's present position to its end; when nothing is left, data stays empty
    // and the edit gets an empty text.
    String data(static_cast<std::size_t>(std::max<Int64>(0, Stream->Size() - Stream->Position())), '\0');
    if (!data.empty()) Stream->ReadBuffer(data.data(), static_cast<Int64>(data.size()));
    if (FEdit->PlainText()) FEdit->SetText(data);
    else FEdit->SetRtfText(data);
  }
  void SaveToStream(TStream* Stream) override {
    String data = FEdit->PlainText() ? FEdit->Text() : FEdit->RtfText();
    Stream->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  }

protected:
  String Get(int Index) const override { return FInner->Strings(Index); }
  int GetCount() const override { return FInner->Count(); }
  void Put(int Index, const String& S) override { FInner->SetStrings(Index, S); }
  void SetTextStr(const String& Value) override { FInner->SetText(Value); }

private:
  TCustomRichEdit* FEdit;
  std::unique_ptr<TStrings> FInner;
};

TRichCharFormat FormatOfFont(TFont* F) {
  TRichCharFormat r;
  r.Name = F->Name();
  r.HalfPoints = std::max(1, F->Size()) * 2;
  TColor c = F->Color();
  // -1 marks the automatic colour, which is looked up when drawing and so follows the control's
  // font; other colours are fixed as RGB here.
  r.Color = c == clWindowText || c == clDefault || c == clNone ? -1 : static_cast<int>(ColorToRGB(c));
  r.Bold = F->Style().Contains(fsBold);
  r.Italic = F->Style().Contains(fsItalic);
  r.Underline = F->Style().Contains(fsUnderline);
  r.StrikeOut = F->Style().Contains(fsStrikeOut);
  r.Charset = F->Charset();
  return r;
}

}  // namespace

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomMemo(AOwner), FModel(std::make_unique<TModel>()),
      FSelAttributes(std::make_unique<TTextAttributes>(this, false)),
      FDefAttributes(std::make_unique<TTextAttributes>(this, true)),
      FParagraph(std::make_unique<TParaAttributes>(this)) {
  auto* lines = new TRichEditLines(this);
  // ReplaceLines installs the new lines and hands back the list they forward to, so both steps
  // belong together.
  lines->SetInner(ReplaceLines(lines));
  FModel->Default = FormatOfFont(Font());
  // Entry 0 must be the default format before the first snapshot is taken, since characters
  // without an index of their own fall back to it.
  FModel->Formats[0] = FModel->Default;
  FModel->Last = Document();
}

TCustomRichEdit::~TCustomRichEdit() = default;

// Counts characters, not the bytes of the UTF-8 text.
int TCustomRichEdit::GetTextLen() const { return static_cast<int>(EditChars().size()); }

// The text changed in [Start, End): the formats of the removed characters go, the inserted ones
// take the typing format or their left neighbour's; the paragraphs follow the breaks.
void TCustomRichEdit::CharsReplaced(int Start, int End, int Inserted) {
  TModel& m = *FModel;
  // SetDocument fills in the formats itself after setting the text, so nothing may be derived or
  // recorded here.
  if (m.Restoring) return;
  ++m.Version;
  // The text is already the new one, while CharFormat and Paragraphs still describe the old one.
  // Start and Inserted are places in the new text, and End is a place in the old.
  const std::u32string& t = EditChars();
  auto& cf = m.CharFormat;
  // Makes the range up to End exist, so that the erase below stays inside the vector.
  cf.resize(std::max<std::size_t>(cf.size(), static_cast<std::size_t>(End)));
  // The first rule that applies wins: the pending typing format, the first replaced character, the
  // left neighbour on the same line, the character after, the left neighbour even if it is a
  // break, the default. Typing at 3 in "ab\ncd" finds a break on its left and so takes the format
  // of 'c'.
  std::uint16_t fmt;
  if (m.HasTyping && m.TypingAt == Start) fmt = m.IndexOf(m.Typing);
  else if (End > Start && Start < static_cast<int>(cf.size())) fmt = cf[static_cast<std::size_t>(Start)];  // a replaced selection's first character
  else if (Start > 0 && Start <= static_cast<int>(cf.size()) && t[static_cast<std::size_t>(Start - 1)] != U'\n') fmt = cf[static_cast<std::size_t>(Start - 1)];
  else if (End < static_cast<int>(cf.size())) fmt = cf[static_cast<std::size_t>(End)];
  else if (Start > 0 && Start <= static_cast<int>(cf.size())) fmt = cf[static_cast<std::size_t>(Start - 1)];
  else fmt = m.IndexOf(m.Default);
  cf.erase(cf.begin() + Start, cf.begin() + End);
  cf.insert(cf.begin() + Start, static_cast<std::size_t>(Inserted), fmt);
  cf.resize(t.size(), fmt);
  // Paragraphs: the one holding Start loses the breaks removed and lends its format to new ones.
  int before = 0, added = 0, total = 1;
  // Sorts the breaks of the new text: those before Start give the number of the paragraph changed,
  // those inside the insertion are new, and the rest only count towards the total.
  for (int i = 0; i < static_cast<int>(t.size()); ++i)
    if (t[static_cast<std::size_t>(i)] == U'\n') {
      ++total;
      if (i < Start) ++before;
      else if (i < Start + Inserted) ++added;
    }
  auto& ps = m.Paragraphs;
  // total - added is the number of old paragraphs that survive. Replacing "\nb\n" in "a\nb\nc" by
  // "\n" leaves "a\nc": 3 old paragraphs, total 2, added 1, so 3 - (2 - 1) = 2 are removed and one
  // is put back.
  const int removed = std::max(0, static_cast<int>(ps.size()) - (total - added));
  const std::size_t p = std::min<std::size_t>(static_cast<std::size_t>(before), ps.size() - 1);
  const TRichParaFormat keep = ps[p];
  ps.erase(ps.begin() + static_cast<std::ptrdiff_t>(p + 1),
           ps.begin() + static_cast<std::ptrdiff_t>(std::min(ps.size(), p + 1 + static_cast<std::size_t>(removed))));
  ps.insert(ps.begin() + static_cast<std::ptrdiff_t>(p + 1), static_cast<std::size_t>(added), keep);
  // Holds the rule of one paragraph per break plus one, even if the counts above did not match the
  // old list.
  ps.resize(static_cast<std::size_t>(total), keep);
  // End > 0 keeps typing into an empty edit out of this case, so a pending typing format is not
  // lost there. Deleting the whole text does come here and resets the one paragraph left.
  if (Start == 0 && End > 0 && Inserted == static_cast<int>(t.size())) {
    // A whole new text: plain text in the default formats.
    std::fill(cf.begin(), cf.end(), m.IndexOf(m.Default));
    std::fill(ps.begin(), ps.end(), TRichParaFormat{});
  }
  // The pending format is used up; text typed next takes the same format from its left neighbour.
  m.HasTyping = false;
  Remember();
}

void TCustomRichEdit::SetWindowTextDirect(const String& v) { TCustomMemo::SetWindowTextDirect(v); }

// Called after a change. Last still holds the state before it, which goes on the stack, and then
// Last is taken anew. Every undo step is a whole copy of the document.
void TCustomRichEdit::Remember() {
  TModel& m = *FModel;
  if (m.UndoLimit <= 0) return;
  m.UndoStack.push_back(std::move(m.Last));
  while (static_cast<int>(m.UndoStack.size()) > m.UndoLimit) m.UndoStack.pop_front();
  m.Last = Document();
}

// The format table is copied whole, because the character indexes mean something only together
// with it.
TRichDocument TCustomRichEdit::Document() const {
  TRichDocument d;
  d.Text = EditChars();
  d.Formats = FModel->Formats;
  d.CharFormat = FModel->CharFormat;
  d.CharFormat.resize(d.Text.size(), 0);
  d.Paragraphs = FModel->Paragraphs;
  return d;
}

void TCustomRichEdit::SetDocument(const TRichDocument& Doc) {
  TModel& m = *FModel;
  {
    // Without this, SetText would reach CharsReplaced, which would derive formats of its own and
    // record a half-made state for undo.
    TRestore<bool> quiet(m.Restoring, true);
    SetText(Utf32ToUtf8(Doc.Text));
  }
  // Lengths are taken from the text the edit now holds rather than from Doc, so the model fits the
  // edit even if the two differ.
  const std::size_t n = EditChars().size();
  m.Formats = Doc.Formats.empty() ? std::vector<TRichCharFormat>{m.Default} : Doc.Formats;
  m.CharFormat = Doc.CharFormat;
  m.CharFormat.resize(n, 0);
  // An index outside the table falls back to entry 0, so that later lookups need no test.
  for (std::uint16_t& i : m.CharFormat)
    if (i >= m.Formats.size()) i = 0;
  int paras = 1;
  for (char32_t c : EditChars()) paras += c == U'\n';
  m.Paragraphs = Doc.Paragraphs;
  // Missing paragraphs take the format of the last one given, and surplus ones are dropped.
  m.Paragraphs.resize(static_cast<std::size_t>(paras), m.Paragraphs.empty() ? TRichParaFormat{} : m.Paragraphs.back());
  m.HasTyping = false;
  ++m.Version;
  // When Undo is the caller, Restoring is still set here, so going back is not recorded as a new
  // change.
  if (!m.Restoring) Remember();
  Invalidate();
}

String TCustomRichEdit::RtfText() const { return DocumentToRtf(Document()); }

// Input that RtfToDocument does not accept is shown as plain text instead of being refused.
void TCustomRichEdit::SetRtfText(const String& Rtf) {
  TRichDocument doc;
  if (RtfToDocument(Rtf, doc, FModel->Default)) SetDocument(doc);
  else SetText(Rtf);
}

// ================================================================ undo and search

void TCustomRichEdit::Undo() {
  TModel& m = *FModel;
  if (m.UndoStack.empty()) return;
  // Taken off the stack before it is applied, so each call goes back one step further; the state
  // left behind is not kept, and there is no redo.
  TRichDocument d = std::move(m.UndoStack.back());
  m.UndoStack.pop_back();
  {
    TRestore<bool> quiet(m.Restoring, true);
    SetDocument(d);
  }
  // The restored state is now the present one, ready to be pushed by the next change.
  m.Last = std::move(d);
}

bool TCustomRichEdit::CanUndo() const { return !FModel->UndoStack.empty(); }

void TCustomRichEdit::ClearUndo() {
  FModel->UndoStack.clear();
  // Last must be taken again too, or the next change would push a state from before the clearing.
  // With undo off it is emptied, which frees the copy.
  FModel->Last = FModel->UndoLimit > 0 ? Document() : TRichDocument{};
}

void TCustomRichEdit::SetUndoLimit(int Limit) {
  FModel->UndoLimit = std::max(0, Limit);
  while (static_cast<int>(FModel->UndoStack.size()) > FModel->UndoLimit) FModel->UndoStack.pop_front();
  // Any change of the limit forgets the states kept so far. It also takes the snapshot that is
  // missing when undo was off before. A limit of zero or less turns undo off.
  ClearUndo();
}

// Positions and Length count characters. A negative Length searches to the end of the text; the
// result is the start of the match, or -1.
int TCustomRichEdit::FindText(const String& SearchStr, int StartPos, int Length, TSearchTypes Options) const {
  const bool matchCase = Options.Contains(stMatchCase);
  auto fold = [&](const std::u32string& s) { return matchCase ? s : Utf8ToUtf32(AnsiLowerCase(Utf32ToUtf8(s))); };
  const std::u32string text = fold(EditChars());
  const std::u32string what = fold(Utf8ToUtf32(SearchStr));
  const int n = static_cast<int>(text.size());
  StartPos = std::clamp(StartPos, 0, n);
  // A match must end by this position, not just start before it: from 4 with length 6, it must end
  // by 10.
  const int stop = Length < 0 ? n : std::min(n, StartPos + Length);
  if (what.empty()) return -1;
  // Every character beyond ASCII counts as part of a word. The test for c < 0x80 comes before
  // isalnum, which is undefined for values outside the range of a byte.
  auto wordChar = [&](int i) {
    char32_t c = text[static_cast<std::size_t>(i)];
    return c == U'_' || (c < 0x80 && std::isalnum(static_cast<int>(c))) || c >= 0x80;
  };
  // Moves on by one character after a rejected match, so overlapping ones are tried. As a whole
  // word, "cat" in "concat cat" is rejected at 3, after the 'n', and found at 7.
  for (std::size_t at = text.find(what, static_cast<std::size_t>(StartPos)); at != std::u32string::npos;
       at = text.find(what, at + 1)) {
    const int a = static_cast<int>(at), e = a + static_cast<int>(what.size());
    // Later matches end later still, so none of them can fit.
    if (e > stop) break;
    // The neighbours are read from the whole text, even outside the range searched, so a range
    // that cuts a word does not make it look whole.
    if (Options.Contains(stWholeWord) && ((a > 0 && wordChar(a - 1)) || (e < n && wordChar(e)))) continue;
    return a;
  }
  return -1;
}

// ================================================================ messages

void TCustomRichEdit::Dispatch(TMessage& Message) {
  // The undo messages are answered here and never reach the memo, whose own undo would know
  // nothing of formats.
  if (Message.Msg == EM_UNDO) {
    Undo();
    Message.Result = 1;
    return;
  }
  if (Message.Msg == EM_CANUNDO) {
    Message.Result = CanUndo();
    return;
  }
  // The memo goes first, so the font and the selection read below are those left by the message.
  TCustomMemo::Dispatch(Message);
  TModel& m = *FModel;
  if (Message.Msg == CM_FONTCHANGED) {
    // Text in the old default format takes the new one.
    const TRichCharFormat old = m.Default;
    m.Default = FormatOfFont(Font());
    // Changing the table entry changes all characters that use it, with no pass over the text.
    // Characters in other formats keep theirs.
    for (TRichCharFormat& f : m.Formats)
      if (f == old) f = m.Default;
    ++m.Version;
  }
  // There is no single message for a moved selection, so it is compared after every message passed
  // to the memo.
  const int s = SelFrom(), l = SelCount();
  if (s != m.SelStart || l != m.SelLength) {
    // Stored before the handler runs, so that messages sent from inside the handler do not report
    // the same move again.
    m.SelStart = s;
    m.SelLength = l;
    // Moving the caret away from where the typing format was set drops that format.
    if (m.TypingAt != s + l && m.TypingAt != s) m.HasTyping = false;
    if (OnSelectionChange) OnSelectionChange(this);
  }
}

// ================================================================ formats

TRichCharFormat TCustomRichEdit::CharFormatAt(int Index) const {
  const TModel& m = *FModel;
  // Outside the text, as in an empty edit, the default format answers.
  if (Index < 0 || Index >= static_cast<int>(m.CharFormat.size())) return m.Default;
  return m.Formats[m.CharFormat[static_cast<std::size_t>(Index)]];
}

TRichParaFormat TCustomRichEdit::ParaFormatAt(int Index) const {
  int p = 0;
  const std::u32string& t = EditChars();
  // A break belongs to the paragraph it ends: in "a\nb", index 1 is in paragraph 0 and index 2 in
  // paragraph 1. An index past the end gives the last paragraph.
  for (int i = 0; i < Index && i < static_cast<int>(t.size()); ++i) p += t[static_cast<std::size_t>(i)] == U'\n';
  const auto& ps = FModel->Paragraphs;
  return ps[std::min<std::size_t>(static_cast<std::size_t>(p), ps.size() - 1)];
}

void TCustomRichEdit::ChangeCharFormat(bool Defaults, const std::function<void(TRichCharFormat&)>& Fn) {
  TModel& m = *FModel;
  const int s = SelFrom(), l = SelCount();
  // No character changes here, so nothing is recorded for undo; the new format waits for the next
  // typing.
  if (Defaults || l == 0) {
    // Starting from a format already pending lets changes add up: bold and then italic, with no
    // typing between, gives both.
    TRichCharFormat f = m.HasTyping ? m.Typing : (Defaults ? m.Default : CharFormatAt(s > 0 ? s - 1 : 0));
    // Fn runs on the default and again on the typing format, so it must give the same change each
    // time. Text already there keeps its format.
    if (Defaults) Fn(m.Default);
    Fn(f);
    m.Typing = f;
    m.HasTyping = true;
    m.TypingAt = s;
    ++m.Version;
    return;
  }
  for (int i = s; i < s + l && i < static_cast<int>(m.CharFormat.size()); ++i) {
    // A copy, because the table entry is shared with characters outside the selection and IndexOf
    // may move the table.
    TRichCharFormat f = m.Formats[m.CharFormat[static_cast<std::size_t>(i)]];
    Fn(f);
    m.CharFormat[static_cast<std::size_t>(i)] = m.IndexOf(f);
  }
  ++m.Version;
  // Recorded once after the loop, so the whole selection is one undo step.
  Remember();
  Invalidate();
}

void TCustomRichEdit::ChangeParaFormat(const std::function<void(TRichParaFormat&)>& Fn) {
  TModel& m = *FModel;
  const std::u32string& t = EditChars();
  const int s = SelFrom(), e = s + SelCount();
  // The paragraphs from the one holding the selection's start to the one holding its end.
  int first = 0, last = 0;
  // With no selection, first and last are both the caret's paragraph. Selecting "a\n" in "a\nb"
  // ends at 2, the start of the second paragraph, so both paragraphs change.
  for (int i = 0; i < static_cast<int>(t.size()); ++i)
    if (t[static_cast<std::size_t>(i)] == U'\n') {
      if (i < s) ++first;
      if (i < e) ++last;
    }
  for (int k = first; k <= last && k < static_cast<int>(m.Paragraphs.size()); ++k) Fn(m.Paragraphs[static_cast<std::size_t>(k)]);
  ++m.Version;
  Remember();
  Invalidate();
}

// ---------------------------------------------------------------- TTextAttributes

TRichCharFormat TTextAttributes::Get() const {
  TCustomRichEdit::TModel& m = *FEdit->FModel;
  if (FDefaults) return m.Default;
  const int s = FEdit->SelFrom();
  // A selection of mixed formats answers with its first character's.
  if (FEdit->SelCount() > 0) return FEdit->CharFormatAt(s);
  if (m.HasTyping && m.TypingAt == s) return m.Typing;
  // Without a pending format, the caret shows the character on its left; at the start of the text
  // it shows the first one.
  return FEdit->CharFormatAt(s > 0 ? s - 1 : 0);
}

// The setters below all pass through here, so selection, typing format, undo and repainting are
// handled in ChangeCharFormat alone.
template <class F> void TTextAttributes::Change(F Fn) { FEdit->ChangeCharFormat(FDefaults, Fn); }

String TTextAttributes::Name() const { return Get().Name; }
void TTextAttributes::SetName(const String& v) {
  Change([&](TRichCharFormat& f) { f.Name = v; });
}
// An odd number of half points loses its half: 21 reads as 10.
int TTextAttributes::Size() const { return Get().HalfPoints / 2; }
void TTextAttributes::SetSize(int v) {
  Change([&](TRichCharFormat& f) { f.HalfPoints = std::clamp(v, 1, 1638) * 2; });
}
// Counted at 96 dpi whatever the device, and negative as for an em height: 10 point gives -13, and
// SetHeight(-13) gives 10 point again, as MulDiv rounds.
int TTextAttributes::Height() const { return -MulDiv(Size(), 96, 72); }
void TTextAttributes::SetHeight(int v) { SetSize(MulDiv(std::abs(v), 72, 96)); }
TColor TTextAttributes::Color() const {
  int c = Get().Color;
  return c < 0 ? clWindowText : static_cast<TColor>(c);
}
void TTextAttributes::SetColor(TColor v) {
  Change([&](TRichCharFormat& f) {
    f.Color = v == clWindowText || v == clDefault || v == clNone ? -1 : static_cast<int>(ColorToRGB(v));
  });
}
TFontStyles TTextAttributes::Style() const {
  TRichCharFormat f = Get();
  TFontStyles s;
  if (f.Bold) s.Include(fsBold);
  if (f.Italic) s.Include(fsItalic);
  if (f.Underline) s.Include(fsUnderline);
  if (f.StrikeOut) s.Include(fsStrikeOut);
  return s;
}
void TTextAttributes::SetStyle(TFontStyles v) {
  Change([&](TRichCharFormat& f) {
    f.Bold = v.Contains(fsBold);
    f.Italic = v.Contains(fsItalic);
    f.Underline = v.Contains(fsUnderline);
    f.StrikeOut = v.Contains(fsStrikeOut);
  });
}
TFontCharset TTextAttributes::Charset() const { return static_cast<TFontCharset>(Get().Charset); }
void TTextAttributes::SetCharset(TFontCharset v) {
  Change([&](TRichCharFormat& f) { f.Charset = v; });
}
bool TTextAttributes::Protected() const { return Get().Protected; }
void TTextAttributes::SetProtected(bool v) {
  Change([&](TRichCharFormat& f) { f.Protected = v; });
}

void TTextAttributes::Assign(TPersistent* Source) {
  TRichCharFormat from;
  if (auto* font = dynamic_cast<TFont*>(Source)) from = FormatOfFont(font);
  else if (auto* a = dynamic_cast<TTextAttributes*>(Source)) from = a->Get();
  else return TPersistent::Assign(Source);
  Change([&](TRichCharFormat& f) {
    // A font says nothing of protection, so the text keeps its own; attributes copied from other
    // attributes bring theirs along.
    const bool prot = f.Protected;
    f = from;
    if (!dynamic_cast<TTextAttributes*>(Source)) f.Protected = prot;
  });
}

void TTextAttributes::AssignTo(TPersistent* Dest) {
  auto* font = dynamic_cast<TFont*>(Dest);
  if (!font) return TPersistent::AssignTo(Dest);
  TRichCharFormat f = Get();
  font->SetName(f.Name);
  font->SetSize(f.HalfPoints / 2);
  // Color() turns the automatic -1 into clWindowText, which a font can hold.
  font->SetColor(Color());
  font->SetStyle(Style());
  font->SetCharset(static_cast<TFontCharset>(f.Charset));
}

// ---------------------------------------------------------------- TParaAttributes

TRichParaFormat TParaAttributes::Get() const { return FEdit->ParaFormatAt(FEdit->SelFrom()); }
template <class F> void TParaAttributes::Change(F Fn) { FEdit->ChangeParaFormat(Fn); }

TAlignment TParaAttributes::Alignment() const {
  switch (Get().Alignment) {
    case 1: return taRightJustify;
    case 2: return taCenter;
    // Justified text, stored as 3, has no value of its own here and reads as left.
    default: return taLeftJustify;
  }
}
void TParaAttributes::SetAlignment(TAlignment v) {
  Change([&](TRichParaFormat& p) { p.Alignment = v == taRightJustify ? 1 : v == taCenter ? 2 : 0; });
}
int TParaAttributes::FirstIndent() const {
  TRichParaFormat p = Get();
  // The model holds twips, 20 to a point, with FirstTw relative to LeftTw. LeftTw 720 and FirstTw
  // -360 put the first line at 18 points.
  return (p.LeftTw + p.FirstTw) / 20;
}
void TParaAttributes::SetFirstIndent(int v) {
  Change([&](TRichParaFormat& p) {
    // The distance of the later lines from the first is kept, so the whole paragraph moves. With
    // 720 and -360, setting 10 gives offset 18, LeftTw 560 and FirstTw still -360.
    const int offset = -p.FirstTw / 20;
    p.LeftTw = (v + offset) * 20;
    p.FirstTw = -offset * 20;
  });
}
// Measured from the first line, not from the margin: positive when the later lines hang further
// in.
int TParaAttributes::LeftIndent() const { return -Get().FirstTw / 20; }
void TParaAttributes::SetLeftIndent(int v) {
  Change([&](TRichParaFormat& p) {
    // The first line stays where it is and the others move. With 720 and -360, setting 30 keeps
    // the first line at 18 points and gives LeftTw 960 and FirstTw -600.
    const int first = (p.LeftTw + p.FirstTw) / 20;
    p.LeftTw = (first + v) * 20;
    p.FirstTw = -v * 20;
  });
}
int TParaAttributes::RightIndent() const { return Get().RightTw / 20; }
void TParaAttributes::SetRightIndent(int v) {
  Change([&](TRichParaFormat& p) { p.RightTw = v * 20; });
}
TNumberingStyle TParaAttributes::Numbering() const { return Get().Bullet ? nsBullet : nsNone; }
void TParaAttributes::SetNumbering(TNumberingStyle v) {
  Change([&](TRichParaFormat& p) { p.Bullet = v == nsBullet; });
}
void TParaAttributes::Assign(TPersistent* Source) {
  auto* a = dynamic_cast<TParaAttributes*>(Source);
  if (!a) return TPersistent::Assign(Source);
  // Copied before the change, so the source may belong to the same edit.
  const TRichParaFormat from = a->Get();
  Change([&](TRichParaFormat& p) { p = from; });
}

// ================================================================ range formatting

namespace {

// Lays the memo characters [From, To) out as a document: one block per paragraph, runs in
// their fonts at the device's resolution.
void BuildDocument(QTextDocument& Doc, std::vector<int>& MemoOfDoc, const std::u32string& T,
                   const std::vector<TRichCharFormat>& Formats, const std::vector<std::uint16_t>& CharFormat,
                   const std::vector<TRichParaFormat>& Paragraphs, int From, int To, int DpiX, int DpiY) {
  // With no margin, line positions start at 0 and can be compared with the area's height directly.
  Doc.setDocumentMargin(0);
  Doc.setUndoRedoEnabled(false);
  QTextCursor cur(&Doc);
  int para = 0;
  for (int i = 0; i < From; ++i) para += T[static_cast<std::size_t>(i)] == U'\n';
  // A range that starts inside a paragraph, as a later page often does, continues it: no
  // first-line indent and no second bullet.
  const bool midParagraph = From > 0 && T[static_cast<std::size_t>(From - 1)] != U'\n';
  auto fmtOf = [&](int i) -> const TRichCharFormat& {
    std::uint16_t k = i < static_cast<int>(CharFormat.size()) ? CharFormat[static_cast<std::size_t>(i)] : 0;
    return Formats[k < Formats.size() ? k : 0];
  };
  auto blockFormat = [&](int p, bool continued, const TRichCharFormat& lead) {
    const TRichParaFormat& pf = Paragraphs[std::min<std::size_t>(static_cast<std::size_t>(p), Paragraphs.size() - 1)];
    QTextBlockFormat bf;
    static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    // AlignAbsolute keeps left as left in right-to-left text too.
    bf.setAlignment(kAlign[std::clamp(pf.Alignment, 0, 3)] | Qt::AlignAbsolute);
    // A twip is 1/1440 inch, so 720 twips are 300 pixels at 600 dpi.
    bf.setLeftMargin(std::max(0.0, pf.LeftTw * DpiX / 1440.0));
    bf.setRightMargin(std::max(0.0, pf.RightTw * DpiX / 1440.0));
    double indent = continued ? 0 : pf.FirstTw * DpiX / 1440.0;
    if (pf.Bullet && !continued) {
      // The bullet is not put into the document, where it would shift the positions; the text is
      // only moved right by its width. DrawLines measures the same string in the same way and
      // draws it in that gap.
      QFontMetricsF fm(MakeQFont(LogFontOf(lead, EmPixelsOf(lead, DpiY)), EmPixelsOf(lead, DpiY)));
      indent += fm.horizontalAdvance(QString(QChar(0x2022)) + QStringLiteral("  "));
    }
    bf.setTextIndent(indent);
    // Tells DrawLines that this block starts with a bullet.
    bf.setProperty(QTextFormat::UserProperty, pf.Bullet && !continued);
    return bf;
  };
  // A new document already has one block, which is given its format here rather than inserted.
  cur.setBlockFormat(blockFormat(para, midParagraph, fmtOf(From)));
  MemoOfDoc.clear();
  int i = From;
  while (i < To) {
    char32_t c = T[static_cast<std::size_t>(i)];
    if (c == U'\r' || c == U'\n') {
      int next = i + 1;
      // "\r\n" is one break. A '\r' alone starts a new block but stays in the same paragraph, as
      // the model counts '\n' only.
      if (c == U'\r' && next < To && T[static_cast<std::size_t>(next)] == U'\n') ++next;
      if (T[static_cast<std::size_t>(next - 1)] == U'\n') ++para;
      if (next >= To) {  // the range ends with the break: no empty block after it
        MemoOfDoc.push_back(i);
        i = next;
        break;
      }
      // The break between two blocks takes one document position, even when it was two characters
      // in the memo.
      MemoOfDoc.push_back(i);
      cur.insertBlock(blockFormat(para, false, fmtOf(next)));
      i = next;
      continue;
    }
    const std::uint16_t k = i < static_cast<int>(CharFormat.size()) ? CharFormat[static_cast<std::size_t>(i)] : 0;
    int j = i;
    while (j < To && T[static_cast<std::size_t>(j)] != U'\r' && T[static_cast<std::size_t>(j)] != U'\n' &&
           (j < static_cast<int>(CharFormat.size()) ? CharFormat[static_cast<std::size_t>(j)] : 0) == k)
      ++j;
    const TRichCharFormat& f = fmtOf(i);
    QTextCharFormat cf;
    const int em = EmPixelsOf(f, DpiY);
    cf.setFont(MakeQFont(LogFontOf(f, em), em), QTextCharFormat::FontPropertiesAll);
    // Carries the format's index to DrawLines, which takes the colour and the font from the table.
    // It holds as long as the table does, and the layout is rebuilt when Version changes.
    cf.setProperty(QTextFormat::UserProperty, static_cast<int>(k));
    QString run;
    for (int x = i; x < j; ++x) {
      const char32_t ch = T[static_cast<std::size_t>(x)];
      const QString piece = QString::fromUcs4(&ch, 1);
      // A character above U+FFFF takes two document positions, and both lead back to it: for 'a',
      // U+1F600, 'b' the list is 0, 1, 1, 2, and then 3 for the end.
      for (qsizetype u = 0; u < piece.size(); ++u) MemoOfDoc.push_back(x);
      run += piece;
    }
    cur.insertText(run, cf);
    i = j;
  }
  // One more entry for the position after the last character.
  MemoOfDoc.push_back(i);
}

}  // namespace

int TCustomRichEdit::FormatRange(const TFormatRange& Range, bool Render) {
  HDC dc = Range.hdc;
  int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  // A device that reports no resolution is treated as a 96 dpi screen.
  if (dpiX <= 0) dpiX = 96;
  if (dpiY <= 0) dpiY = 96;
  const TRect& r = Range.rc;
  // The range's rectangle comes in twips: 8640 across at 600 dpi is 3600 pixels.
  TRect area{MulDiv(r.Left, dpiX, 1440), MulDiv(r.Top, dpiY, 1440), MulDiv(r.Right, dpiX, 1440),
             MulDiv(r.Bottom, dpiY, 1440)};
  const int n = GetTextLen();
  // A negative or too large cpMax means to the end of the text.
  const int to = Range.cpMax < 0 || Range.cpMax > n ? n : Range.cpMax;
  int bottom = 0;
  return LayoutRange(dc, area, Range.cpMin, to, Render, &bottom);
}

int TCustomRichEdit::FormatRange(HDC DC, const TRect& Area, int FirstChar, bool Measure, int* Bottom) {
  int bottom = 0;
  // Takes the area in device units, unlike the version above; measuring runs the same layout and
  // leaves out the drawing.
  int r = LayoutRange(DC, Area, FirstChar, GetTextLen(), !Measure, &bottom);
  if (Bottom) *Bottom = bottom;
  return r;
}

int TCustomRichEdit::LayoutRange(HDC DC, const TRect& Area, int From, int To, bool Render, int* Bottom) {
  TModel& m = *FModel;
  const std::u32string& t = EditChars();
  const int n = static_cast<int>(t.size());
  From = std::clamp(From, 0, n);
  To = std::clamp(To, From, n);
  int dpiX = GetDeviceCaps(DC, LOGPIXELSX), dpiY = GetDeviceCaps(DC, LOGPIXELSY);
  if (dpiX <= 0) dpiX = 96;
  if (dpiY <= 0) dpiY = 96;
  const int width = std::max(1, Area.Width());
  const TRichLayoutKey key{m.Version, From, To, width, dpiX, dpiY};
  // Measuring a page and then drawing it, or trying several heights, builds the document once.
  if (!m.Doc || !(key == m.Key)) {
    m.Doc = std::make_unique<QTextDocument>();
    BuildDocument(*m.Doc, m.MemoOfDoc, t, m.Formats, m.CharFormat, m.Paragraphs, From, To, dpiX, dpiY);
    m.Doc->setTextWidth(width);
    QAbstractTextDocumentLayout* layout = m.Doc->documentLayout();
    layout->documentSize();  // lays everything out
    m.Lines.clear();
    for (QTextBlock b = m.Doc->begin(); b.isValid(); b = b.next()) {
      const double top = layout->blockBoundingRect(b).top();
      QTextLayout* tl = b.layout();
      for (int k = 0; k < tl->lineCount(); ++k) {
        QTextLine line = tl->lineAt(k);
        // The stored block refers into m.Doc, so the lines are of use only as long as that
        // document lives; both are replaced together.
        m.Lines.push_back({top + line.y(), top + line.y() + line.height(), b.position() + line.textStart(), b, k});
      }
    }
    m.Key = key;
  }
  *Bottom = Area.Top;
  if (From >= To) return To;
  // The lines that fit the height.
  const double room = Area.Height();
  // Only whole lines count. The 0.01 lets a line that fits exactly pass in spite of rounding in
  // the sums.
  std::size_t fit = 0;
  while (fit < m.Lines.size() && m.Lines[fit].Bottom <= room + 0.01) ++fit;
  // Rounded up, so that what the caller puts below does not touch the last line.
  if (fit > 0) *Bottom = Area.Top + static_cast<int>(std::ceil(m.Lines[fit - 1].Bottom));
  if (Render && fit > 0) DrawLines(DC, Area, fit);
  if (fit == m.Lines.size()) return To;
  // The next range starts with the first line left out. If not even the first line fits, the
  // result is From, which a caller printing page by page must take as no progress.
  const int docPos = std::clamp(m.Lines[fit].DocStart, 0, static_cast<int>(m.MemoOfDoc.size()) - 1);
  return std::max(From, m.MemoOfDoc[static_cast<std::size_t>(docPos)]);
}

// Draws the first Count laid-out lines through the device's text calls, run by run.
void TCustomRichEdit::DrawLines(HDC DC, const TRect& Area, std::size_t Count) {
  TModel& m = *FModel;
  // The resolution the lines were laid out at, so the fonts match the line breaks.
  int dpiY = m.Key.DpiY;
  const int saved = SaveDC(DC);
  SetBkMode(DC, TRANSPARENT);
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  const COLORREF autoColor = ColorToRGB(Font()->Color());
  auto draw = [&](const TRichCharFormat& f, double x, double baseline, const QString& s) {
    const int em = EmPixelsOf(f, dpiY);
    LOGFONT lf = LogFontOf(f, em);
    HFONT font = CreateFontIndirect(lf);
    HGDIOBJ old = SelectObject(DC, font);
    TEXTMETRIC tm;
    GetTextMetrics(DC, &tm);
    SetTextColor(DC, f.Color < 0 ? autoColor : static_cast<COLORREF>(f.Color));
    // The text is placed by its top, so the ascent is taken off the baseline; runs of different
    // sizes on one line then stand on the same baseline.
    TextOut(DC, Area.Left + static_cast<int>(std::lround(x)), Area.Top + static_cast<int>(std::lround(baseline)) - tm.tmAscent,
            FromQString(s));
    // The font must be out of the context before it is deleted.
    SelectObject(DC, old);
    DeleteObject(font);
  };
  for (std::size_t li = 0; li < Count; ++li) {
    const TLaidOutLine& L = m.Lines[li];
    QTextLine line = L.Block.layout()->lineAt(L.LineNumber);
    const QPointF origin = L.Block.layout()->position();
    const double baseline = origin.y() + line.y() + line.ascent();
    const int lineStart = L.Block.position() + line.textStart();
    const int lineEnd = lineStart + line.textLength();
    if (L.LineNumber == 0 && L.Block.blockFormat().property(QTextFormat::UserProperty).toBool()) {
      const QTextBlock::iterator it = L.Block.begin();
      // An empty paragraph has no fragment to give the bullet a font, and none is drawn.
      if (!it.atEnd()) {
        const int k = it.fragment().charFormat().property(QTextFormat::UserProperty).toInt();
        const TRichCharFormat& f = m.Formats[static_cast<std::size_t>(k) < m.Formats.size() ? static_cast<std::size_t>(k) : 0];
        QFontMetricsF fm(MakeQFont(LogFontOf(f, EmPixelsOf(f, dpiY)), EmPixelsOf(f, dpiY)));
        const double w = fm.horizontalAdvance(QString(QChar(0x2022)) + QStringLiteral("  "));
        draw(f, origin.x() + line.cursorToX(lineStart - L.Block.position()) - w, baseline, QString(QChar(0x2022)));
      }
    }
    for (QTextBlock::iterator it = L.Block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      // Cuts the run to this line: for a line of 10 to 30 and a run of 5 to 20, characters 10 to
      // 20 are drawn.
      const int a = std::max(lineStart, frag.position()), b = std::min(lineEnd, frag.position() + frag.length());
      if (a >= b) continue;
      QString s = frag.text().mid(a - frag.position(), b - a);
      while (!s.isEmpty() && (s.back() == QChar::LineSeparator || s.back() == QChar::ParagraphSeparator)) s.chop(1);
      if (s.isEmpty()) continue;
      const int k = frag.charFormat().property(QTextFormat::UserProperty).toInt();
      const TRichCharFormat& f = m.Formats[static_cast<std::size_t>(k) < m.Formats.size() ? static_cast<std::size_t>(k) : 0];
      // Each run starts where the layout put it, so a difference between the device's text widths
      // and the layout's does not grow along the line.
      draw(f, origin.x() + line.cursorToX(a - L.Block.position()), baseline, s);
    }
  }
  RestoreDC(DC, saved);
}
