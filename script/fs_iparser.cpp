// The lexer: configuration, blanks and comments, words, positions. Literals (numbers, strings,
// bracketed references) are read in fs_iparserliterals.cpp.
#include "script/fs_iparser.h"
#include "script/fs_icharclass_p.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/StringList.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

TfsParser::TfsParser() { RestoreDefaults(); }

TfsParser::TfsParser(const TfsParser& Settings, std::nullptr_t) { CopySettings(Settings); }

TfsParser::~TfsParser() = default;

// ---------------------------------------------------------------- configuration

TStringList* TfsParser::KeywordList() const {
  if (!FKeywords) {
    FKeywords = std::make_unique<TStringList>();
    FKeywords->SetSorted(true);
    FKeywords->SetDuplicates(dupIgnore);
  }
  return FKeywords.get();
}

void TfsParser::RestoreDefaults() {
  if (FKeywords) FKeywords->Clear();
  FSharedKeywords.reset();
  // The default blocks as DefineCommentBlock1/2 would split them, without a list per split.
  // Made once, as every compile starts from them.
  static const std::shared_ptr<TfsLexerTexts> kDefaultTexts = std::make_shared<TfsLexerTexts>(
      TfsLexerTexts{{"{,}", "{", "}"}, {"(*,*)", "(*", "*)"}, "//", String(), "$", String(), "'"});
  FTexts = kDefaultTexts;
  UpdateCommentStarts();
  // Every compile starts from the defaults: the set is made once.
  static const TfsCharSet kDefaultIdentChars = [] {
    TfsCharSet set;
    for (char c : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"))
      set.Include(static_cast<unsigned char>(c));
    return set;
  }();
  FIdentChars = kDefaultIdentChars;
  FSkipEOL = true;
  FSkipBlanks = true;
  FCaseSensitive = false;
}

void TfsParser::CopySettings(const TfsParser& From) {
  if (this == &From) return;
  if (FKeywords) FKeywords->Clear();
  if (From.FKeywords)
    for (int i = 0; i < From.FKeywords->Count(); ++i) KeywordList()->Add((*From.FKeywords)[i]);
  FSharedKeywords = From.FSharedKeywords;
  FTexts = From.FTexts;
  std::copy(std::begin(From.FCommentStarts), std::end(From.FCommentStarts), std::begin(FCommentStarts));
  FIdentChars = From.FIdentChars;
  FSkipEOL = From.FSkipEOL;
  FSkipBlanks = From.FSkipBlanks;
  FCaseSensitive = From.FCaseSensitive;
}

TfsLexerTexts& TfsParser::OwnTexts() {
  // Alone with them, no other lexer can come to share them meanwhile: only an owner copies.
  if (FTexts.use_count() > 1) FTexts = std::make_shared<TfsLexerTexts>(*FTexts);
  return *FTexts;
}

void TfsParser::SetText(String TfsLexerTexts::*Field, const String& Value) {
  String value = Value;  // taken before the texts are copied: it may be one of them
  OwnTexts().*Field = std::move(value);
}

void TfsParser::DefineBlock(TfsCommentBlock TfsLexerTexts::*Field, const String& Definition) {
  const String definition = Definition;  // taken before the texts are copied: it may be one of them
  TfsCommentBlock& block = OwnTexts().*Field;
  block.Definition = definition;
  // Two plain delimiters and one comma, as every grammar writes them: split in place. Anything
  // else (blanks, quotes, more items) goes through the comma-text rules.
  const std::size_t comma = definition.find(',');
  if (comma != String::npos && comma > 0 && comma + 1 < definition.size() && definition.find(',', comma + 1) == String::npos &&
      std::none_of(definition.begin(), definition.end(), [](char c) { return c == '"' || static_cast<unsigned char>(c) <= 32; })) {
    block.Open = definition.substr(0, comma);
    block.Close = definition.substr(comma + 1);
    UpdateCommentStarts();
    return;
  }
  TStringList items;
  items.SetCommaText(definition);
  block.Open = items.Count() > 0 ? items[0] : String();
  block.Close = items.Count() > 1 ? items[1] : String();
  UpdateCommentStarts();
}

void TfsParser::SetHexSequence(const String& Value) {
  // An empty prefix would make every integer hexadecimal.
  assert(!Value.empty());
  SetText(&TfsLexerTexts::HexSequence, Value);
}

void TfsParser::DefineIdentChars(const String& Chars) {
  FIdentChars.Clear();
  for (char c : Chars) FIdentChars.Include(static_cast<unsigned char>(c));
}

// ---------------------------------------------------------------- text and position

void TfsParser::LoadSource(const String& Given) {
  // A byte of the source that is no part of a character reads as the stray byte it is, held as
  // texts hold one: a literal's stray bytes never join another's. An ASCII text has none, and
  // a held byte is no ASCII: most sources are looked through once.
  const bool ascii = IsAscii(Given);
  const String held = !ascii && HasRawStrayBytes(Given) ? HeldText(Given) : String();
  const String& Source = held.empty() ? Given : held;
  // Room for the closing zero from the start, so the text is copied once.
  FText.clear();
  FText.reserve(Source.size() + 1);
  FText.append(Source);
  FText += '\0';
  FSize = static_cast<int>(Source.size());
  FPosition = FTokenStart = 1;
  FBadCode = TBadCode();
  FLineStarts.assign(1, 0);
  const char* const begin = Source.data();
  const char* const end = begin + Source.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p)
    FLineStarts.push_back(static_cast<int>(p - begin) + 1);
  FAsciiText = ascii;
  // A text with a few lines beyond ASCII (a literal's Chinese words) counts columns by bytes
  // on all the others.
  FLineAscii.clear();
  if (!ascii) {
    const std::size_t lines = FLineStarts.size();
    FLineAscii.resize(lines);
    for (std::size_t i = 0; i < lines; ++i) {
      const auto from = static_cast<std::size_t>(FLineStarts[i]);
      const std::size_t to = i + 1 < lines ? static_cast<std::size_t>(FLineStarts[i + 1]) : Source.size();
      FLineAscii[i] = IsAscii(std::string_view(Source).substr(from, to - from));
    }
  }
}

int TfsParser::LineOf(int APosition) const {
  // Entries below the position: the last of them starts its line.
  auto it = std::lower_bound(FLineStarts.begin(), FLineStarts.end(), APosition);
  return static_cast<int>(it - FLineStarts.begin()) - 1;
}

String TfsParser::PositionToLineCol(int APosition) const {
  int line = std::max(LineOf(APosition), 0);
  int start = FLineStarts[line];  // 0-based offset of the line's first byte
  int column = 1;
  int end = std::min(APosition - 1, FSize + 1);
  for (int i = start; i < end; ++i)
    if (!IsContinuationByte(static_cast<unsigned char>(FText[i]))) ++column;
  return IntToStr(line + 1) + ":" + IntToStr(column);
}

int TfsParser::LineColToPosition(int X, int Y) const {
  if (Y < 1 || Y > static_cast<int>(FLineStarts.size())) return -1;
  int p = FLineStarts[Y - 1];  // 0-based offset of column 1
  // One byte per column.
  // So on an ASCII line, up to its end.
  const int columns = std::max(X - 1, 0);
  if (FAsciiText || (FLineAscii[static_cast<std::size_t>(Y - 1)] &&
                     (Y == static_cast<int>(FLineStarts.size()) || p + columns < FLineStarts[static_cast<std::size_t>(Y)])))
    return std::min(p + columns, std::max(p, FSize)) + 1;
  for (int col = 1; col < X && p < FSize; ++col) {
    ++p;
    while (p < FSize && IsContinuationByte(static_cast<unsigned char>(FText[p]))) ++p;
  }
  return p + 1;
}

// ---------------------------------------------------------------- blanks and comments

void TfsParser::UpdateCommentStarts() {
  // Most stops are at a word or an operator: one byte against each opener's first rules them out.
  // A word opener may be written in any case.
  for (std::uint64_t& bits : FCommentStarts) bits = 0;
  auto include = [this](unsigned char c) { FCommentStarts[c >> 6] |= std::uint64_t{1} << (c & 63); };
  const TfsLexerTexts& texts = *FTexts;
  for (const String* opener : {&texts.CommentLine1, &texts.CommentLine2, &texts.CommentBlock1.Open, &texts.CommentBlock2.Open}) {
    if (opener->empty()) continue;
    const unsigned char o = static_cast<unsigned char>((*opener)[0]);
    include(o);
    if (o >= 'A' && o <= 'Z') include(static_cast<unsigned char>(o | 0x20));
    if (o >= 'a' && o <= 'z') include(static_cast<unsigned char>(o & ~0x20));
  }
  if (!texts.SkipChar.empty()) include(static_cast<unsigned char>(texts.SkipChar[0]));
}

bool TfsParser::LineCommentAt(int P, const String& Opener) const {
  if (Opener.empty()) return false;
  // "rem" is a comment, "remainder" a word; "REM" is the same word as "rem" unless keywords
  // compare exactly.
  if (FIdentChars.Contains(static_cast<unsigned char>(Opener.back()))) {
    const int n = static_cast<int>(Opener.size());
    if (P < 1 || P + n - 1 > FSize) return false;
    const String word = FText.substr(static_cast<std::size_t>(P - 1), static_cast<std::size_t>(n));
    if (FCaseSensitive ? word != Opener : !SameText(word, Opener)) return false;
    return !FIdentChars.Contains(At(P + n));
  }
  return StartsWithAt(P, Opener);
}

bool TfsParser::ContinuationAt(int P) const {
  const String& skipChar = FTexts->SkipChar;
  if (skipChar.empty() || P > FSize || At(P) != static_cast<unsigned char>(skipChar[0])) return false;
  // Only blanks may follow on its line; otherwise it is an ordinary character (`_x`).
  for (int q = P + 1; q <= FSize; ++q) {
    unsigned char c = At(q);
    if (IsLineEnd(c)) return true;
    if (c > 32) return false;
  }
  return true;
}

void TfsParser::SkipComments() {
  for (;;) {
    while (FPosition <= FSize && IsBlank(At(FPosition))) ++FPosition;
    // Most languages have no continuation character: no call for them.
    if (!FTexts->SkipChar.empty() && ContinuationAt(FPosition)) {
      ++FPosition;
      ReadLineEnd();
      continue;
    }
    // A comment opener on the very last character is none.
    if (FPosition < FSize && MayOpenComment(At(FPosition))) {
      const TfsLexerTexts& texts = *FTexts;
      if (LineCommentAt(FPosition, texts.CommentLine1) || LineCommentAt(FPosition, texts.CommentLine2)) {
        // The line end stays, so ReadLineEnd still sees it when line ends matter.
        while (FPosition <= FSize && !IsLineEnd(At(FPosition))) ++FPosition;
        continue;
      }
      const TfsCommentBlock* block = nullptr;
      if (StartsWithAt(FPosition, texts.CommentBlock1.Open)) block = &texts.CommentBlock1;
      else if (StartsWithAt(FPosition, texts.CommentBlock2.Open)) block = &texts.CommentBlock2;
      if (block) {
        FPosition += static_cast<int>(block->Open.size());
        while (FPosition <= FSize && !StartsWithAt(FPosition, block->Close)) ++FPosition;
        if (FPosition <= FSize) FPosition += static_cast<int>(block->Close.size());
        continue;
      }
    }
    break;
  }
  FTokenStart = FPosition;
}

namespace {

// Of eight bytes read from the text in the order they stand (the first the lowest): the top bit
// of each byte IsBlank refuses (above 32, or a CR where line ends are not skipped). Exact up to
// the first such byte, the one looked for: no byte below it carries or borrows into it.
std::uint64_t NonBlankBytes(std::uint64_t Bytes, bool SkipEOL) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
  // 33 and above reach the top bit when 95 is added; 128 and above have it already (the carry
  // such a byte may pass to the one above it comes after the byte looked for).
  std::uint64_t stops = ((Bytes + 0x5F * kOnes) | Bytes) & kTops;
  if (!SkipEOL) {
    const std::uint64_t cr = Bytes ^ ('\r' * kOnes);
    stops |= (cr - kOnes) & ~cr & kTops;  // a zero byte, a CR: borrows only into those above it
  }
  return stops;
}

}  // namespace

int TfsParser::BlanksEnd(int APosition) const {
  const char* const text = FText.data();
  const int size = FSize;
  const bool skipEol = FSkipEOL;
  int p = APosition;
  if constexpr (std::endian::native == std::endian::little) {
    while (p + 7 <= size) {
      std::uint64_t bytes;
      std::memcpy(&bytes, text + (p - 1), sizeof bytes);
      if (const std::uint64_t stops = NonBlankBytes(bytes, skipEol)) return p + (std::countr_zero(stops) >> 3);
      p += 8;
    }
  }
  while (p <= size && IsBlank(static_cast<unsigned char>(text[p - 1]), skipEol)) ++p;
  return p;
}

int TfsParser::CommentsEnd(int APosition) {
  const int position = FPosition, tokenStart = FTokenStart;
  FPosition = APosition;
  SkipComments();
  const int end = FPosition;
  FPosition = position;
  FTokenStart = tokenStart;
  return end;
}

bool TfsParser::ReadLineEnd() {
  SkipBlanksAndComments();
  if (FPosition > FSize || !IsLineEnd(At(FPosition))) return false;
  while (FPosition <= FSize && IsLineEnd(At(FPosition))) ++FPosition;
  return true;
}

// ---------------------------------------------------------------- words and punctuation

std::string_view TfsParser::WordAt(int APosition) const {
  if (APosition < 1 || APosition > FSize) return std::string_view();
  const unsigned char c = At(APosition);
  if (!FIdentChars.Contains(c) || IsDigit(c)) return std::string_view();
  int end = APosition;
  while (end <= FSize && FIdentChars.Contains(At(end))) ++end;
  return std::string_view(FText).substr(static_cast<std::size_t>(APosition - 1), static_cast<std::size_t>(end - APosition));
}

String TfsParser::ScanWord() {
  if (FSkipBlanks) SkipBlanksAndComments();
  const std::string_view word = WordAt(FPosition);
  FPosition += static_cast<int>(word.size());
  return String(word);
}

String TfsParser::ReadIdentToken() {
  // Looked up before a copy is made: most words read here are names, many of them keywords.
  if (FSkipBlanks) SkipBlanksAndComments();
  const std::string_view word = WordAt(FPosition);
  FPosition += static_cast<int>(word.size());
  if (word.empty() || KeywordListed(word)) return String();
  return String(word);
}

namespace {

String AsciiUpper(String S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}

char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the upper-cased bytes.
std::uint32_t UpperHash(std::string_view S) {
  std::uint32_t h = 2166136261u;
  for (char c : S) h = (h ^ static_cast<unsigned char>(AsciiUpperChar(c))) * 16777619u;
  return h;
}

// FNV-1a over the bytes as they are.
std::uint32_t ExactHash(std::string_view S) {
  std::uint32_t h = 2166136261u;
  for (char c : S) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

std::shared_ptr<const TfsKeywordSet> TfsKeywordSet::Make(const std::vector<String>& Words) {
  auto set = std::make_shared<TfsKeywordSet>();
  set->Words = Words;
  for (const String& w : Words) {
    if (!IsAscii(w)) set->Ascii = false;
    if (std::any_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) set->Lower = false;
    set->Upper.push_back(AsciiUpper(w));
  }
  std::sort(set->Upper.begin(), set->Upper.end());
  set->Upper.erase(std::unique(set->Upper.begin(), set->Upper.end()), set->Upper.end());
  std::size_t size = 8;
  while (size < std::max(set->Upper.size(), Words.size()) * 2) size *= 2;
  set->FSlots.assign(size, -1);
  for (std::size_t i = 0; i < set->Upper.size(); ++i) {
    const String& w = set->Upper[i];
    set->FMaxLength = std::max(set->FMaxLength, w.size());
    std::size_t slot = UpperHash(w) & (size - 1);
    while (set->FSlots[slot] >= 0) slot = (slot + 1) & (size - 1);
    set->FSlots[slot] = static_cast<int>(i);
  }
  set->FExactSlots.assign(size, -1);
  for (std::size_t i = 0; i < Words.size(); ++i) {
    std::size_t slot = ExactHash(Words[i]) & (size - 1);
    while (set->FExactSlots[slot] >= 0) slot = (slot + 1) & (size - 1);
    set->FExactSlots[slot] = static_cast<int>(i);
  }
  return set;
}

bool TfsKeywordSet::ContainsExact(std::string_view Word) const {
  if (Word.size() > FMaxLength || FExactSlots.empty()) return false;
  const std::size_t mask = FExactSlots.size() - 1;
  for (std::size_t slot = ExactHash(Word) & mask; FExactSlots[slot] >= 0; slot = (slot + 1) & mask)
    if (Words[static_cast<std::size_t>(FExactSlots[slot])] == Word) return true;
  return false;
}

bool TfsKeywordSet::ContainsAscii(std::string_view Word) const {
  if (Word.size() > FMaxLength || FSlots.empty()) return false;
  const std::size_t mask = FSlots.size() - 1;
  for (std::size_t slot = UpperHash(Word) & mask; FSlots[slot] >= 0; slot = (slot + 1) & mask) {
    const String& w = Upper[static_cast<std::size_t>(FSlots[slot])];
    if (w.size() != Word.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < w.size() && same; ++k) same = w[k] == AsciiUpperChar(Word[k]);
    if (same) return true;
  }
  return false;
}

void TfsParser::SetSharedKeywords(std::shared_ptr<const TfsKeywordSet> Value) {
  if (!Value) return;
  if ((FKeywords && FKeywords->Count() > 0) || FSharedKeywords) {
    // Words listed already: the list takes the new ones too.
    TakeSharedKeywords();
    for (const String& w : Value->Words) KeywordList()->Add(w);
    return;
  }
  FSharedKeywords = std::move(Value);
}

void TfsParser::TakeSharedKeywords() const {
  std::shared_ptr<const TfsKeywordSet> shared = std::move(FSharedKeywords);
  FSharedKeywords.reset();
  if (shared)
    for (const String& w : shared->Words) KeywordList()->Add(w);
}

bool TfsParser::KeywordListed(std::string_view Word) const {
  // An ASCII word against ASCII words: case folding by the locale cannot tell more apart.
  if (FSharedKeywords && !FCaseSensitive && FSharedKeywords->Ascii && IsAscii(Word))
    return FSharedKeywords->ContainsAscii(Word);
  // A case-sensitive language's words as they are (the list below would compare each).
  if (FSharedKeywords && FCaseSensitive) return FSharedKeywords->ContainsExact(Word);
  if (FSharedKeywords) TakeSharedKeywords();
  if (!FKeywords) return false;
  if (!FCaseSensitive) {
    int index = 0;
    return FKeywords->Find(String(Word), index);
  }
  for (int i = 0; i < FKeywords->Count(); ++i)
    if ((*FKeywords)[i] == Word) return true;
  return false;
}

String TfsParser::ReadPunctuation() {
  if (FPosition > FSize) return String();
  unsigned char c = At(FPosition);
  if (!IsPunct(c)) return String();
  ++FPosition;
  return String(1, static_cast<char>(c));
}
