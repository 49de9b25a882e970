/*
 * Works on report scripts as text: it lists the procedures that fit an event, finds one by name
 * and inserts empty handlers. Language words and event signatures come from the shared text table,
 * where RegisterScriptTemplates puts them; a lookup without an entry gives an empty string. To
 * find the place for a handler, the script and the template words go through one lexer, so that
 * words in comments and strings do not count as blocks. LoadGrammarLexer sets that lexer up from
 * the language's XML grammar, whose parsed settings are cached.
 */
#include "report/designer/code/frxCodeUtils.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "report/common/frxRes.h"
#include "report/serialize/frxXML.h"
#include "script/fs_iparser.h"
#include "script/fs_itools.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Text holds name="value" pairs parted by single spaces. An empty lastend marks a language without
// a main block.
struct TTemplate {
  const char* Language;
  const char* Text;
};
constexpr TTemplate kTemplates[] = {
    {"PascalScript", "proc=\"procedure\" begin=\"begin\" end=\"end;\" lastend=\"end.\""},
    {"C++Script", "proc=\"void\" begin=\"{\" end=\"}\" lastend=\"}\""},
    {"BasicScript", "proc=\"sub\" begin=\"\" end=\"end sub\" lastend=\"\""},
    {"JScript", "proc=\"function\" begin=\"{\" end=\"}\" lastend=\"\""},
};

// ListCompatibleProcedures compares these signatures whole, so even a changed space keeps existing
// handlers from being listed.
struct TEventParams {
  const char* EventType;
  const char* Pascal;
  const char* Cpp;
  const char* Basic;
  const char* JS;
};
constexpr TEventParams kEventParams[] = {
    {"TfrxNotifyEvent", "(Sender: TfrxComponent);", "(TfrxComponent Sender)", "(Sender)", "(Sender)"},
    {"TfrxCloseQueryEvent", "(Sender: TfrxComponent; var CanClose: Boolean);",
     "(TfrxComponent Sender, bool &CanClose)", "(Sender, byref CanClose)", "(Sender, &CanClose)"},
    {"TfrxKeyEvent", "(Sender: TfrxComponent; var Key: Word; Shift: Integer);",
     "(TfrxComponent Sender, word &Key, int Shift)", "(Sender, byref Key, Shift)", "(Sender, &Key, Shift)"},
    {"TfrxKeyPressEvent", "(Sender: TfrxComponent; var Key: Char);", "(TfrxComponent Sender, char &Key)",
     "(Sender, byref Key)", "(Sender, &Key)"},
    {"TfrxMouseEvent", "(Sender: TfrxComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer);",
     "(TfrxComponent Sender, TMouseButton Button, int Shift, int X, int Y)", "(Sender, Button, Shift, X, Y)",
     "(Sender, Button, Shift, X, Y)"},
    {"TfrxMouseMoveEvent", "(Sender: TfrxComponent; Shift: Integer; X, Y: Integer);",
     "(TfrxComponent Sender, int Shift, int X, int Y)", "(Sender, Shift, X, Y)", "(Sender, Shift, X, Y)"},
    {"TfrxPreviewClickEvent", "(Sender: TfrxView; Button: TMouseButton; Shift: Integer; var Modified: Boolean);",
     "(TfrxView Sender, TMouseButton Button, int Shift, bool &Modified)", "(Sender, Button, Shift, byref Modified)",
     "(Sender, Button, Shift, &Modified)"},
    {"TfrxRunDialogsEvent", "(var Result: Boolean);", "(bool &Result)", "(byref Result)", "(&Result)"},
};

// The template text of a key; '' when the table does not hold the key.
String TableText(const String& Key) {
  // A missing key comes back as the key itself, so a text equal to its key also counts as missing.
  String text = ReportResources()->TextOf(Key);
  return text == Key ? String() : text;
}

// A script read by the language's lexer: its tokens (words upper-cased, strings as one token
// that matches nothing), each with its line.
struct TToken {
  String Text;
  // Counted from zero, to match the index in the line list.
  int Line;
};

// Parser positions count from one, hence the from - 1 wherever Text is cut. Words are tried first,
// then numbers, then strings; what remains becomes a token of one character.
std::vector<TToken> Tokens(TfsParser& Parser, const String& Text) {
  std::vector<TToken> out;
  Parser.LoadSource(Text);
  const std::vector<int>& starts = Parser.LineStarts();
  for (;;) {
    Parser.SkipBlanksAndComments();
    const int from = Parser.Position();
    if (from > Parser.Size()) break;
    // Finds the last line start at or before the token. With starts 0 and 6, position 7 is offset
    // 6, two starts are not beyond it, and the line is 1.
    const int line = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), from - 1) - starts.begin()) - 1;
    String word = Parser.ReadWordToken();
    if (!word.empty()) {
      out.push_back({AnsiUpperCase(word), line});
      continue;
    }
    Parser.ReadNumberLiteral();
    if (Parser.Position() > from) {
      out.push_back({Text.substr(from - 1, Parser.Position() - from), line});
      continue;
    }
    try {
      Parser.ReadStringLiteral();
    } catch (const EConvertError&) {
      // A literal that cannot be read is given up: its first character becomes a token of its own
      // and reading goes on behind it.
      Parser.MoveTo(from);
    }
    if (Parser.Position() > from) {
      // Still takes a place in the sequence, so the tokens on either side of a string are not
      // matched as neighbours.
      out.push_back({String(1, '\0'), line});  // no template holds a NUL
      continue;
    }
    Parser.MoveTo(from + 1);
    out.push_back({Text.substr(from - 1, 1), line});
  }
  return out;
}

// How often the token sequence Pattern occurs within the tokens of one line.
int Occurrences(const std::vector<TToken>& Script, std::size_t LineFirst, std::size_t LineEnd,
                const std::vector<TToken>& Pattern) {
  // BasicScript's begin is empty; without this test an empty pattern would match at every
  // position.
  if (Pattern.empty()) return 0;
  int n = 0;
  for (std::size_t i = LineFirst; i + Pattern.size() <= LineEnd; ++i) {
    bool match = true;
    for (std::size_t k = 0; k < Pattern.size() && match; ++k) match = Script[i + k].Text == Pattern[k].Text;
    if (match) {
      ++n;
      // Together with the loop's own step this moves past the match, so matches do not overlap.
      i += Pattern.size() - 1;
    }
  }
  return n;
}

String CantFindProcMessage() {
  // The designer's text block holds the message; the routines also serve without it.
  String text = ReportResources()->TextOf("dsCantFindProc");
  return text == "dsCantFindProc" ? String("找不到主过程") : text;
}

}  // namespace

void RegisterScriptTemplates() {
  TfrxResources* r = ReportResources();
  for (const TTemplate& t : kTemplates) r->PutText(t.Language, t.Text);
  // One name=value line per language, the form from which EventParameters picks its line by name.
  for (const TEventParams& e : kEventParams)
    r->PutText(e.EventType, String("PascalScript=") + e.Pascal + "\r\nC++Script=" + e.Cpp + "\r\nBasicScript=" +
                                e.Basic + "\r\nJScript=" + e.JS);
}

String TemplateValue(const String& Language, const String& Attribute) {
  const String text = TableText(Language);
  if (text.empty()) return String();
  const String upper = AnsiUpperCase(text);
  // Only the first hit is looked at, and it must follow a space or open the text. So end has to
  // stand before lastend in a template: otherwise a search for end would hit inside lastend and
  // give an empty string.
  const std::size_t p = upper.find(AnsiUpperCase(Attribute) + "=\"");
  if (p == String::npos || (p > 0 && upper[p - 1] != ' ')) return String();
  const std::size_t from = p + Attribute.size() + 2;
  const std::size_t to = text.find('"', from);
  // Cut from the original text, not the upper-cased one, so the value keeps its case.
  return text.substr(from, to == String::npos ? String::npos : to - from);
}

String EventParameters(const String& EventType, const String& Language) {
  const String text = TableText(EventType);
  if (text.empty()) return String();
  TStringList lines;
  lines.SetText(text);
  return lines.Values(Language);
}

void ListCompatibleProcedures(TStrings* Lines, const String& Language, const String& EventType, TStrings* Result) {
  Result->Clear();
  const String params = EventParameters(EventType, Language);
  const String keyword = AnsiUpperCase(TemplateValue(Language, "proc"));
  if (keyword.empty() || params.empty()) return;  // unknown language or event: nothing fits
  for (int i = 0; i < Lines->Count(); ++i) {
    const String& line = Lines->Strings(i);
    // The keyword has to open the line; an indented declaration is passed over.
    if (!StartsStr(keyword, AnsiUpperCase(line))) continue;
    const String s = line.substr(keyword.size());
    // For "procedure P1(Sender: TfrxComponent);" the name is "P1" and the rest "(Sender:
    // TfrxComponent);". The rest has to equal the event's signature apart from letter case; of a
    // longer rest only 255 characters are compared.
    const int open = Pos("(", s);
    const String name = open > 0 ? Trim(Copy(s, 1, open - 1)) : String();
    const String rest = Trim(Copy(s, open > 0 ? open : 1, 255));
    if (AnsiSameText(rest, params)) Result->Add(name);
  }
}

int FindProcedureLine(TStrings* Lines, const String& Language, const String& Name) {
  // Expects exactly one space before the name and the bracket right after it, which is how
  // InsertHandlerStub writes a header with parameters.
  const String prefix = AnsiUpperCase(TemplateValue(Language, "proc") + " " + Name + "(");
  for (int i = 0; i < Lines->Count(); ++i)
    if (StartsStr(prefix, AnsiUpperCase(Lines->Strings(i)))) return i;
  return -1;
}

// Returns the index at which a new procedure can be inserted, or -1 when a language with a main
// block has no end of one below the first line.
int FindInsertionLine(TStrings* Lines, const String& Language) {
  const String beginText = TemplateValue(Language, "begin");
  const String endText = TemplateValue(Language, "end");
  const String lastEnd = TemplateValue(Language, "lastend");
  const int count = Lines->Count();
  if (lastEnd.empty()) {
    // No main block: before the last line, but after a last line that closes a procedure, so
    // the stub never lands inside one.
    if (count == 0) return 0;
    // In BasicScript, five lines ending in "end sub" give 5; with another last line they give 4.
    if (!endText.empty() && AnsiSameText(Trim(Lines->Strings(count - 1)), endText)) return count;
    return count - 1;
  }
  TfsParser parser;
  LoadGrammarLexer(&parser, Language);
  String text;
  for (int i = 0; i < count; ++i) {
    // One break between entries keeps the lexer's line numbers equal to the indexes in Lines.
    if (i > 0) text += "\n";
    text += Lines->Strings(i);
  }
  const std::vector<TToken> script = Tokens(parser, text);
  const std::vector<TToken> beginTokens = Tokens(parser, beginText);
  const std::vector<TToken> endTokens = Tokens(parser, endText);
  const std::vector<TToken> lastTokens = Tokens(parser, lastEnd);
  // Token ranges per line.
  std::vector<std::size_t> first(count + 1, script.size());
  // Runs backwards so that the first token of a line is the one that stays. The extra element at
  // count closes the last line's range.
  for (std::size_t t = script.size(); t-- > 0;) first[script[t].Line] = t;
  for (int line = count - 1; line >= 0; --line) first[line] = std::min(first[line], first[line + 1]);
  auto occurrences = [&](int line, const std::vector<TToken>& pattern) {
    return Occurrences(script, first[line], first[line + 1], pattern);
  };

  int last = count - 1;
  while (last >= 0 && occurrences(last, lastTokens) == 0) --last;
  if (last <= 0) return -1;
  // Starts at 1 for the closing word just found. Going up, an end adds one and a begin takes one
  // away; the line that brings it to 0 opens the main block. For the lines begin, begin, end; and
  // end. the depth runs 2, 1, 0 and the result is 0.
  int depth = 1;
  for (int line = last - 1; line >= 0; --line) {
    depth += occurrences(line, endTokens);
    depth -= occurrences(line, beginTokens);
    if (depth <= 0) return line;
  }
  // No matching begin was found, so the procedure goes to the top.
  return 0;
}

int InsertHandlerStub(TStrings* Lines, const String& Language, const String& EventType, const String& Name) {
  const int at = FindInsertionLine(Lines, Language);
  // Thrown before the first Insert, so a failure leaves the script unchanged.
  if (at == -1) throw Exception(CantFindProcMessage());
  Lines->Insert(at, TemplateValue(Language, "proc") + " " + Name + EventParameters(EventType, Language));
  Lines->Insert(at + 1, TemplateValue(Language, "begin"));
  Lines->Insert(at + 2, "");
  Lines->Insert(at + 3, TemplateValue(Language, "end"));
  Lines->Insert(at + 4, "");
  // The index of the closing line. With at = 0 this is 3, which counted from one is the empty body
  // line.
  return at + 3;
}

void MakeEmptyScript(TStrings* List, const String& Language) {
  List->Clear();
  const String lastEnd = TemplateValue(Language, "lastend");
  // Without a main block the new script stays empty.
  if (lastEnd.empty()) return;
  List->Add(TemplateValue(Language, "begin"));
  List->Add("");
  List->Add(lastEnd);
}

namespace {

// One setting of a grammar's `parser` element, as the highlighter applies it.
struct TLexerStep {
  String Name;  // lower-cased
  String Text;
  // Filled only for the keywords step, from the names of its child elements.
  std::vector<String> Keywords;
};

// The steps of a grammar text, read once: the code window asks again for every report it opens.
std::shared_ptr<const std::vector<TLexerStep>> LexerSteps(const String& GrammarText) {
  static std::mutex lock;
  static std::unordered_map<String, std::shared_ptr<const std::vector<TLexerStep>>> cache;
  // Held while parsing too, so a second caller with the same text waits and then finds the result
  // in the cache.
  std::lock_guard<std::mutex> hold(lock);
  auto it = cache.find(GrammarText);
  if (it != cache.end()) return it->second;
  auto steps = std::make_shared<std::vector<TLexerStep>>();
  TfrxXMLDocument doc;
  TStringStream stream(GrammarText);
  doc.ReadFromStream(&stream, false);
  TfrxXMLItem* parser = doc.Root()->ChildByName("parser");
  for (int i = 0; i < parser->ChildCount(); ++i) {
    TfrxXMLItem* item = parser->ChildAt(i);
    TLexerStep step{LowerCase(item->Name()), item->AttrValue("text"), {}};
    if (step.Name == "keywords")
      for (int k = 0; k < item->ChildCount(); ++k) step.Keywords.push_back(item->ChildAt(k)->Name());
    steps->push_back(std::move(step));
  }
  // Registered grammars are few; a program that keeps registering new texts starts afresh.
  if (cache.size() >= 32) cache.clear();
  // The shared pointer keeps the steps alive for a caller even if a later call empties the cache.
  return cache.emplace(GrammarText, std::move(steps)).first->second;
}

}  // namespace

bool LoadGrammarLexer(TfsParser* Parser, const String& Language) {
  TStringList names;
  ListGrammarNames(&names);
  // An unknown language leaves the parser as it was.
  if (names.IndexOf(Language) < 0) return false;
  const std::shared_ptr<const std::vector<TLexerStep>> steps = LexerSteps(FindGrammarText(Language));
  // Applied in the grammar's own order; settings with other names are ignored.
  for (const TLexerStep& step : *steps) {
    const String& name = step.Name;
    const String& text = step.Text;
    if (name == "keywords") {
      for (const String& k : step.Keywords) Parser->Keywords()->Add(k);
    } else if (name == "identchars") {
      Parser->DefineIdentChars(text);
    } else if (name == "commentline1") {
      Parser->SetCommentLine1(text);
    } else if (name == "commentline2") {
      Parser->SetCommentLine2(text);
    } else if (name == "commentblock1") {
      Parser->DefineCommentBlock1(text);
    } else if (name == "commentblock2") {
      Parser->DefineCommentBlock2(text);
    } else if (name == "stringquotes") {
      Parser->SetStringQuotes(text);
    } else if (name == "hexsequence" && !text.empty()) {
      // An empty text is skipped above, so the parser keeps the sequence it had.
      Parser->SetHexSequence(text);
    }
  }
  return true;
}
