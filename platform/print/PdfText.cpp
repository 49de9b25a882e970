/*
 * Copies a ToUnicode map block by block, replacing destinations that hold joined forms and leaving
 * source codes alone. ToUnicodeAsLetters finds the blocks and hands each body to Ranges or Chars,
 * which split it with Tokens and put it together again. Changed is shared by all of them: the
 * helpers only ever set it, so one rewritten destination in any block is enough to report a
 * change.
 */
#include "print/PdfText_p.h"

#include "core/Bidi.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

std::u16string Decode(const std::string& Hex) {
  std::u16string out;
  // Four digits make one UTF-16 unit, and a shorter remainder is ignored: "0041" gives one unit,
  // "41" gives none. Text that is not hexadecimal makes stoul throw.
  for (std::size_t k = 0; k + 4 <= Hex.size(); k += 4) out.push_back(char16_t(std::stoul(Hex.substr(k, 4), nullptr, 16)));
  return out;
}

std::string Encode(const std::u16string& Units) {
  std::string out = "<";
  // Four digits and the terminating null.
  char buf[5];
  for (char16_t u : Units) {
    std::snprintf(buf, sizeof buf, "%04X", unsigned(u));
    out += buf;
  }
  return out + ">";
}

bool HoldsJoinedForms(const std::u16string& Units) {
  for (char16_t u : Units)
    if (IsJoinedForm(u)) return true;
  return false;
}

// The tokens of a map's body: hex strings, brackets, and everything else as it stands.
struct TToken {
  enum { Hex, Open, Close, Other } Kind;
  std::string Text;
};

// Hex tokens lose their angle brackets, so callers must add them again. Spaces and line breaks
// survive as Other tokens.
std::vector<TToken> Tokens(const std::string& Body) {
  std::vector<TToken> out;
  for (std::size_t k = 0; k < Body.size();) {
    const char c = Body[k];
    if (c == '<') {
      const std::size_t end = Body.find('>', k);
      if (end == std::string::npos) break;
      out.push_back({TToken::Hex, Body.substr(k + 1, end - k - 1)});
      k = end + 1;
    } else if (c == '[' || c == ']') {
      out.push_back({c == '[' ? TToken::Open : TToken::Close, std::string(1, c)});
      ++k;
    } else {
      std::size_t end = k;
      while (end < Body.size() && Body[end] != '<' && Body[end] != '[' && Body[end] != ']') ++end;
      out.push_back({TToken::Other, Body.substr(k, end - k)});
      k = end;
    }
  }
  return out;
}

// A destination that stands for letters; Changed when it was a joined form.
std::string Letters(const std::string& Hex, bool& Changed) {
  const std::u16string units = Decode(Hex);
  // The source text is returned rather than encoded again, so its digit case and any digits Decode
  // ignored are kept.
  if (!HoldsJoinedForms(units)) return "<" + Hex + ">";
  Changed = true;
  return Encode(LettersOfJoinedForms(units));
}

// One bfrange block's entries: "<from> <to> <first>" (consecutive characters) or
// "<from> <to> [<d1> <d2> ...]". A consecutive range that reaches joined forms is written out
// as a list.
std::string Ranges(const std::string& Body, bool& Changed) {
  const std::vector<TToken> t = Tokens(Body);
  std::string out;
  std::vector<std::string> hex;  // the entry's codes so far
  for (std::size_t k = 0; k < t.size(); ++k) {
    const TToken& tok = t[k];
    if (tok.Kind == TToken::Other) {
      out += tok.Text;
      continue;
    }
    if (tok.Kind == TToken::Open) {
      out += "[";
      for (++k; k < t.size() && t[k].Kind != TToken::Close; ++k)
        out += t[k].Kind == TToken::Hex ? Letters(t[k].Text, Changed) : t[k].Text;
      out += "]";
      // The list completes the entry, so the next hex string is a new entry's first code.
      hex.clear();
      continue;
    }
    if (tok.Kind != TToken::Hex) continue;
    if (hex.size() < 2) {
      hex.push_back(tok.Text);
      out += "<" + tok.Text + ">";
      continue;
    }
    // The first destination of a consecutive range.
    const unsigned from = unsigned(std::stoul(hex[0], nullptr, 16)), to = unsigned(std::stoul(hex[1], nullptr, 16));
    std::u16string first = Decode(tok.Text);
    hex.clear();
    bool reaches = false;
    // The guards keep back() off an empty string and stop to - from from wrapping when the range
    // is reversed. The rewrite below relies on both, since reaches stays false otherwise.
    for (unsigned n = 0; !first.empty() && n <= to - from && to >= from; ++n)
      if (IsJoinedForm(char32_t(first.back() + n))) reaches = true;
    if (!reaches) {
      out += "<" + tok.Text + ">";
      continue;
    }
    Changed = true;
    // The letters of neighbouring forms need not be consecutive, so one first destination can't
    // describe them. Codes 0003 to 0005 starting at FE8F become a list of three, made from FE8F,
    // FE90 and FE91.
    out += "[";
    for (unsigned n = 0; n <= to - from; ++n) {
      std::u16string d = first;
      d.back() = char16_t(d.back() + n);
      out += (n ? " " : "") + Encode(LettersOfJoinedForms(d));
    }
    out += "]";
  }
  return out;
}

// One bfchar block's entries: "<code> <destination>".
std::string Chars(const std::string& Body, bool& Changed) {
  std::string out;
  bool destination = false;
  for (const TToken& tok : Tokens(Body)) {
    if (tok.Kind != TToken::Hex) {
      out += tok.Text;
      continue;
    }
    // Hex strings alternate between code and destination. A code whose value happens to equal a
    // joined form must stay, as it selects the glyph.
    out += destination ? Letters(tok.Text, Changed) : "<" + tok.Text + ">";
    destination = !destination;
  }
  return out;
}

}  // namespace

std::string ToUnicodeAsLetters(const std::string& Map, bool& Changed) {
  Changed = false;
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t range = Map.find("beginbfrange", at), chars = Map.find("beginbfchar", at);
    // The nearer block goes first, so text is copied in its original order.
    const bool isRange = range != std::string::npos && (chars == std::string::npos || range < chars);
    const std::size_t begin = isRange ? range : chars;
    if (begin == std::string::npos) break;
    const std::string open = isRange ? "beginbfrange" : "beginbfchar", close = isRange ? "endbfrange" : "endbfchar";
    const std::size_t body = begin + open.size(), end = Map.find(close, body);
    // With no closing keyword, at has not moved, so the tail from there is copied as it stands.
    if (end == std::string::npos) break;
    out += Map.substr(at, body - at);
    const std::string entries = Map.substr(body, end - body);
    out += isRange ? Ranges(entries, Changed) : Chars(entries, Changed);
    // Stopping before the closing keyword leaves it for the next copy.
    at = end;
  }
  out += Map.substr(at);
  return out;
}
