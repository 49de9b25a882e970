#include "UserTextWalker.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace user_text_walker {

namespace fs = std::filesystem;

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The source with its comments blanked (newlines kept, so offsets and lines stay), literals
// and everything else as written.
std::string BlankComments(const std::string& S) {
  std::string r = S;
  std::size_t i = 0;
  const std::size_t n = S.size();
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k)
      if (r[k] != '\n') r[k] = ' ';
  };
  while (i < n) {
    const char c = S[i];
    if (c == '/' && i + 1 < n && S[i + 1] == '/') {
      std::size_t e = S.find('\n', i);
      if (e == std::string::npos) e = n;
      blank(i, e);
      i = e;
    } else if (c == '/' && i + 1 < n && S[i + 1] == '*') {
      std::size_t e = S.find("*/", i + 2);
      e = e == std::string::npos ? n : e + 2;
      blank(i, e);
      i = e;
    } else if (c == '"' || c == '\'') {
      std::size_t k = i + 1;
      while (k < n && S[k] != c && S[k] != '\n') k += S[k] == '\\' ? 2 : 1;
      i = k + 1;
    } else {
      ++i;
    }
  }
  return r;
}

// A string literal of the code: its text as written and where it starts.
struct TLiteral {
  std::size_t Begin = 0;  // the opening quote
  std::size_t End = 0;    // past the closing quote of the last adjacent piece
  std::string Text;       // the pieces joined, escapes as written
};

// The literals in [From, To), adjacent pieces ("a" "b") joined into one.
std::vector<TLiteral> LiteralsIn(const std::string& Code, std::size_t From, std::size_t To) {
  std::vector<TLiteral> out;
  std::size_t i = From;
  while (i < To) {
    const char c = Code[i];
    if (c == '\'') {  // a character literal, '"' among them
      std::size_t k = i + 1;
      while (k < To && Code[k] != '\'' && Code[k] != '\n') k += Code[k] == '\\' ? 2 : 1;
      i = k + 1;
      continue;
    }
    if (c != '"') {
      ++i;
      continue;
    }
    std::size_t k = i + 1;
    std::string text;
    while (k < To && Code[k] != '"' && Code[k] != '\n') {
      if (Code[k] == '\\' && k + 1 < To) {
        text += Code.substr(k, 2);
        k += 2;
      } else {
        text += Code[k++];
      }
    }
    const std::size_t end = k + 1;
    if (!out.empty() && out.back().End != 0 && out.back().End <= i &&
        Code.find_first_not_of(" \t\r\n", out.back().End) == i) {
      out.back().Text += text;
      out.back().End = end;
    } else {
      out.push_back({i, end, text});
    }
    i = end;
  }
  return out;
}

// The identifier that ends just before Pos (skipping blanks), and where it starts.
std::string IdentifierBefore(const std::string& Code, std::size_t Pos, std::size_t* Start = nullptr) {
  std::size_t e = Pos;
  while (e > 0 && std::isspace(static_cast<unsigned char>(Code[e - 1]))) --e;
  std::size_t b = e;
  while (b > 0 && IsIdentChar(Code[b - 1])) --b;
  if (Start) *Start = b;
  return Code.substr(b, e - b);
}

// Lookups whose literal argument is a key, not a text.
const std::set<std::string> kLookups = {"TextOf", "ResourceText", "LocaleText", "Res", "fsMessage", "Prop",
                                        "FieldByName", "LoadResourceString", "FindField"};

bool IsKey(const std::string& Code, const TLiteral& L) {
  std::size_t b = L.Begin;
  while (b > 0 && std::isspace(static_cast<unsigned char>(Code[b - 1]))) --b;
  if (b == 0 || Code[b - 1] != '(') return false;
  return kLookups.count(IdentifierBefore(Code, b - 1)) > 0;
}

bool Contains(const std::string& S, const char* Part) { return S.find(Part) != std::string::npos; }

bool IsExceptionClass(const std::string& Name) {
  if (Name == "Exception") return true;
  return Name.size() > 2 && Name[0] == 'E' && std::isupper(static_cast<unsigned char>(Name[1])) &&
         std::any_of(Name.begin() + 1, Name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

bool IsRaiser(const std::string& Name) {
  return IsExceptionClass(Name) || Contains(Name, "Error") || Contains(Name, "Fail") || Contains(Name, "Raise") ||
         Contains(Name, "Abort") || Contains(Name, "Damaged") || Contains(Name, "Refuse");
}

const std::set<std::string> kBoxes = {"MessageBox",   "MessageDlg",   "MessageDlgPos", "TitledMessageDlg",
                                      "ShowMessage",  "ShowMessageFmt", "frxErrorMsg",  "frxInfoMsg",
                                      "frxConfirmMsg", "InputBox",     "InputQuery"};
const std::set<std::string> kCaptions = {"SetCaption", "SetTitle", "SetHint"};

// The program's own helpers that put a box up: AskYesNo, WarnBox, Tell, ConfirmDelete ...
bool IsBoxHelper(const std::string& Name) {
  for (const char* head : {"Ask", "Warn", "Tell", "Confirm", "Inform"})
    if (Name.compare(0, std::strlen(head), head) == 0 &&
        (Name.size() == std::strlen(head) || std::isupper(static_cast<unsigned char>(Name[std::strlen(head)]))))
      return true;
  return false;
}

// The end of a statement from Pos: the ';' at depth 0, or the bracket that closes an enclosing
// one (a throw inside a lambda's braces or a conditional's parentheses).
std::size_t StatementEnd(const std::string& Code, std::size_t Pos) {
  int depth = 0;
  for (std::size_t i = Pos; i < Code.size(); ++i) {
    const char c = Code[i];
    if (c == '"' || c == '\'') {
      std::size_t k = i + 1;
      while (k < Code.size() && Code[k] != c && Code[k] != '\n') k += Code[k] == '\\' ? 2 : 1;
      i = k;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth < 0) return i;
    } else if (c == ';' && depth == 0) {
      return i;
    }
  }
  return Code.size();
}

int LineOf(const std::string& Code, std::size_t Pos) {
  return 1 + static_cast<int>(std::count(Code.begin(), Code.begin() + static_cast<std::ptrdiff_t>(Pos), '\n'));
}

bool InFolder(const std::string& File, const std::vector<std::string>& Folders) {
  return std::any_of(Folders.begin(), Folders.end(), [&](const std::string& f) {
    return File.compare(0, f.size(), f) == 0 && (File.size() == f.size() || File[f.size()] == '/');
  });
}

// The script engine's messages by their ids (fsIdUndeclared ...), which the report library's
// table gives in the user's language.
bool IsScriptMessageId(const std::string& Word) {
  return Word.size() > 2 && Word[0] == 'f' && Word[1] == 's' && std::isupper(static_cast<unsigned char>(Word[2]));
}

// Whether a range of code draws on a table: a constant of the one table or a lookup.
bool DrawsOnTable(const std::string& Code, std::size_t From, std::size_t To, const TTextWalk& Walk) {
  std::size_t i = From;
  while (i < To) {
    if (Code[i] == '"') {
      std::size_t k = i + 1;
      while (k < To && Code[k] != '"' && Code[k] != '\n') k += Code[k] == '\\' ? 2 : 1;
      i = k + 1;
      continue;
    }
    if (!IsIdentChar(Code[i]) || (i > From && IsIdentChar(Code[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < To && IsIdentChar(Code[e])) ++e;
    const std::string word = Code.substr(i, e - i);
    if (Walk.TableNames.count(word) || kLookups.count(word) || IsScriptMessageId(word)) return true;
    i = e;
  }
  return false;
}

// A word token of a literal: letters with what may surround them, trimmed.
std::vector<std::string> WordTokens(const std::string& Literal) {
  std::string s;
  for (std::size_t i = 0; i < Literal.size(); ++i) {
    const char c = Literal[i];
    if (c == '\\' && i + 1 < Literal.size()) {  // an escape separates like a blank
      s += ' ';
      ++i;
    } else if (c == '%') {  // a format mark: %s, %d, %-10.2f ...
      std::size_t k = i + 1;
      while (k < Literal.size() && std::strchr("-+ 0#.123456789", Literal[k])) ++k;
      if (k < Literal.size() && std::strchr("sdfxXugeEcmnp", Literal[k])) {
        s += ' ';
        i = k;
      } else {
        s += c;
      }
    } else {
      s += c;
    }
  }
  std::vector<std::string> tokens;
  std::istringstream in(s);
  for (std::string t; in >> t;) {
    int run = 0, best = 0;
    for (char c : t) {
      run = std::isalpha(static_cast<unsigned char>(c)) ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best < 2) continue;
    const auto keep = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::size_t b = 0, e = t.size();
    while (b < e && !keep(t[b])) ++b;
    while (e > b && !keep(t[e - 1])) --e;
    tokens.push_back(t.substr(b, e - b));
  }
  return tokens;
}

// The type names of the language the system is written after stand for types, not words.
const std::set<std::string> kTypeNames = {"String", "Integer", "Float", "Boolean", "Variant", "Currency",
                                          "Double", "Extended", "Char", "Byte", "Word", "Cardinal"};

bool AllOf(const std::string& T, std::size_t From, int (*Test)(int)) {
  return std::all_of(T.begin() + static_cast<std::ptrdiff_t>(From), T.end(),
                     [Test](char c) { return Test(static_cast<unsigned char>(c)) != 0; });
}

// One word of a language: "Error", "nil", "OK"; not "TfrxReport" nor "Edit_HTName", and not a
// keyword or abbreviation in capitals ("FILTER", "BMP"), "OK" aside.
bool IsPlainWord(const std::string& T) {
  if (T == "OK") return true;
  if (T.size() < 2 || kTypeNames.count(T) || !std::isalpha(static_cast<unsigned char>(T[0]))) return false;
  return AllOf(T, 1, std::islower);
}

// A statement handed on as the place of an error, or run to learn what to ask, is code, not
// words: it begins with a verb of SQL, in capitals, or in small letters with a clause of SQL
// after it ("select * from t where ..."), which "Delete record?" lacks.
bool IsSqlStatement(const std::string& Literal) {
  static const char* const kVerbs[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "PRAGMA", "CREATE",
                                       "DROP",   "ALTER",  "BEGIN",  "COMMIT", "ROLLBACK", "VACUUM"};
  const std::size_t b = Literal.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  std::string lower = Literal;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool clause = lower.find(" from ") != std::string::npos || lower.find(" into ") != std::string::npos ||
                      lower.find(" set ") != std::string::npos || lower.find(" where ") != std::string::npos;
  for (const char* verb : kVerbs) {
    const std::size_t n = std::strlen(verb);
    if (Literal.size() < b + n || (b + n < Literal.size() && IsIdentChar(Literal[b + n]))) continue;
    if (Literal.compare(b, n, verb) == 0) return true;
    bool same = true;
    for (std::size_t k = 0; k < n && same; ++k)
      same = std::toupper(static_cast<unsigned char>(Literal[b + k])) == verb[k];
    if (same && clause) return true;
  }
  return false;
}

// The message constants of a file: name and the literal that gives its value.
struct TConstant {
  std::string Name;
  std::size_t ValueFrom = 0, ValueTo = 0;
};

bool EndsWith(const std::string& S, const char* Tail) {
  const std::size_t n = std::strlen(Tail);
  return S.size() >= n && S.compare(S.size() - n, n, Tail) == 0;
}

bool IsMessageConstantName(const std::string& Name) {
  std::string n = Name.size() > 1 && Name[0] == 'k' && std::isupper(static_cast<unsigned char>(Name[1])) ? Name.substr(1)
                                                                                                        : Name;
  if (n.size() > 1 && n[0] == 'S' && std::isupper(static_cast<unsigned char>(n[1]))) return true;
  for (const char* tail : {"Text", "Message", "Question", "Caption", "Title", "Hint", "Error", "Prompt"})
    if (EndsWith(n, tail)) return true;
  return false;
}

// Constants of text: `const char* const Name = "`, `constexpr const char* Name = "`,
// `const String Name = "`, `const char Name[] = "`; with Messages, only those a message's name
// names (S..., ...Text, ...Message ...).
std::vector<TConstant> TextConstants(const std::string& Code, bool Messages) {
  std::vector<TConstant> out;
  for (std::size_t at = Code.find('='); at != std::string::npos; at = Code.find('=', at + 1)) {
    std::size_t q = at + 1;
    while (q < Code.size() && (Code[q] == ' ' || Code[q] == '\t')) ++q;
    if (q >= Code.size() || Code[q] != '"' || (at > 0 && std::strchr("=!<>+-*/|&", Code[at - 1]))) continue;
    std::size_t e = at;
    while (e > 0 && Code[e - 1] == ' ') --e;
    if (e >= 2 && Code[e - 1] == ']' && Code[e - 2] == '[') e -= 2;
    std::size_t b;
    const std::string name = IdentifierBefore(Code, e, &b);
    if (name.empty() || (Messages && !IsMessageConstantName(name))) continue;
    std::size_t lineStart = Code.rfind('\n', b);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    const std::string head = Code.substr(lineStart, b - lineStart);
    const bool textType = head.find("char") != std::string::npos || head.find("String") != std::string::npos ||
                          head.find("std::string") != std::string::npos;
    if (!textType || head.find("const") == std::string::npos) continue;
    out.push_back({name, q, StatementEnd(Code, q)});
  }
  return out;
}

struct TScan {
  const std::string& File;
  const std::string& Code;
  const TTextWalk& Walk;
  bool Platform;
  std::set<std::size_t> Seen;
  std::vector<TTextFinding> Found;
  // Every constant of text in the file, whatever its name: one handed to a raise or a box
  // from outside the function (`throw Exception(kOutOfBounds)`) is judged as the call's own.
  std::vector<TConstant> Constants = TextConstants(Code, false);

  // Judges every literal of [From, To) once. Beside a table's constant or lookup a single word
  // is a name filled into its text; a constant's single lower-case word is a key ("text").
  void Judge(std::size_t From, std::size_t To, const std::string& Where, bool Constant = false,
             bool Lenient = false) {
    const bool lenient = Lenient || DrawsOnTable(Code, From, To, Walk);
    for (const TLiteral& l : LiteralsIn(Code, From, To)) {
      if (!Seen.insert(l.Begin).second) continue;
      if (IsKey(Code, l) || Walk.TableTexts.count(l.Text)) continue;
      if (LiteralHasChinese(l.Text)) {
        if (Platform) Found.push_back({File, LineOf(Code, l.Begin), l.Text, Where});
        continue;
      }
      if (IsSqlStatement(l.Text)) continue;
      const std::vector<std::string> words = WordTokens(l.Text);
      const bool key = Constant && words.size() == 1 && std::islower(static_cast<unsigned char>(words[0][0]));
      const bool text = words.size() >= 2 || (words.size() == 1 && IsPlainWord(words[0]) && !lenient && !key);
      if (text) Found.push_back({File, LineOf(Code, l.Begin), l.Text, Where});
    }
  }

  // A local name handed to a raise or a box carries what was put into it before, in the same
  // function: `const char* question = many ? "Delete all selected records?" : ...;
  // MessageBox(question, ...)`. Each `name = ...` and `name += ...` between the function's start
  // (the last brace closing at the start of a line) and the call is judged as the call's own.
  void JudgeNamesIn(std::size_t From, std::size_t To, const std::string& Where) {
    std::size_t start = Code.rfind("\n}", From);
    start = start == std::string::npos ? 0 : start + 2;
    std::size_t i = From;
    while (i < To) {
      const char c = Code[i];
      if (c == '"' || c == '\'') {
        std::size_t k = i + 1;
        while (k < To && Code[k] != c && Code[k] != '\n') k += Code[k] == '\\' ? 2 : 1;
        i = k + 1;
        continue;
      }
      if (!IsIdentChar(c) || (i > From && IsIdentChar(Code[i - 1])) || std::isdigit(static_cast<unsigned char>(c))) {
        ++i;
        continue;
      }
      std::size_t e = i;
      while (e < To && IsIdentChar(Code[e])) ++e;
      const std::string name = Code.substr(i, e - i);
      const bool member = i > 0 && (Code[i - 1] == '.' || Code[i - 1] == '>' || Code[i - 1] == ':');
      std::size_t next = e;
      while (next < To && std::isspace(static_cast<unsigned char>(Code[next]))) ++next;
      const bool called = next < To && Code[next] == '(';
      if (!member && !called && !Walk.TableNames.count(name)) {
        const bool lenient = DrawsOnTable(Code, From, To, Walk);
        JudgeAssignments(name, start, From, Where + " via " + name, lenient);
        for (const TConstant& c : Constants)
          if (c.Name == name && c.ValueFrom < start) Judge(c.ValueFrom, c.ValueTo, Where + " via " + name, false, lenient);
      }
      i = e;
    }
  }

  // Beside a table's text in the call, a single word put into the name is a word filled in.
  void JudgeAssignments(const std::string& Name, std::size_t From, std::size_t To, const std::string& Where,
                        bool Lenient) {
    for (std::size_t at = Code.find(Name, From); at != std::string::npos && at < To; at = Code.find(Name, at + 1)) {
      if ((at > 0 && IsIdentChar(Code[at - 1])) || (at + Name.size() < Code.size() && IsIdentChar(Code[at + Name.size()])))
        continue;
      if (at > 0 && (Code[at - 1] == '.' || Code[at - 1] == '>' || Code[at - 1] == ':')) continue;
      std::size_t q = at + Name.size();
      while (q < To && (Code[q] == ' ' || Code[q] == '\t')) ++q;
      if (q + 1 < To && Code[q] == '+' && Code[q + 1] == '=') ++q;
      if (q + 1 >= To || Code[q] != '=' || Code[q + 1] == '=') continue;
      Judge(q + 1, StatementEnd(Code, q + 1), Where, false, Lenient);
    }
  }

  // An Add on a list of errors shown to the user (report->Errors()->Add, errors->Add).
  bool AddsToErrors(std::size_t At) const {
    if (Code.compare(At, 3, "Add") != 0 || !(At + 3 < Code.size() && !IsIdentChar(Code[At + 3]))) return false;
    std::size_t b = At;
    while (b > 0 && std::isspace(static_cast<unsigned char>(Code[b - 1]))) --b;
    if (b < 2 || !((Code[b - 2] == '-' && Code[b - 1] == '>') || Code[b - 1] == '.')) return false;
    std::size_t e = Code[b - 1] == '.' ? b - 1 : b - 2;
    if (e >= 2 && Code[e - 1] == ')' && Code[e - 2] == '(') e -= 2;
    const std::string receiver = IdentifierBefore(Code, e);
    return receiver.find("rrors") != std::string::npos;
  }

  void Run() {
    for (const TConstant& c : TextConstants(Code, true)) Judge(c.ValueFrom, c.ValueTo, "constant " + c.Name, true);
    std::size_t i = 0;
    while (i < Code.size()) {
      const char c = Code[i];
      if (c == '"' || c == '\'') {
        std::size_t k = i + 1;
        while (k < Code.size() && Code[k] != c && Code[k] != '\n') k += Code[k] == '\\' ? 2 : 1;
        i = k + 1;
        continue;
      }
      if (!IsIdentChar(c) || (i > 0 && IsIdentChar(Code[i - 1]))) {
        ++i;
        continue;
      }
      std::size_t e = i;
      while (e < Code.size() && IsIdentChar(Code[e])) ++e;
      const std::string word = Code.substr(i, e - i);
      std::size_t after = e;
      while (after < Code.size() && std::isspace(static_cast<unsigned char>(Code[after]))) ++after;
      if (word == "throw") {
        if (after < Code.size() && Code[after] != ';') {
          const std::size_t end = StatementEnd(Code, after);
          Judge(after, end, "throw");
          JudgeNamesIn(after, end, "throw");
        }
      } else if (after < Code.size() && Code[after] == '(' &&
                 (IsRaiser(word) || kBoxes.count(word) || IsBoxHelper(word) || kCaptions.count(word) || AddsToErrors(i))) {
        const std::size_t end = StatementEnd(Code, after + 1);
        Judge(after + 1, end, "call " + word);
        JudgeNamesIn(after + 1, end, "call " + word);
      }
      i = e;
    }
  }
};

}  // namespace user_text_walker

using namespace user_text_walker;

std::string TTextFinding::Describe() const {
  return File + ":" + std::to_string(Line) + ": " + Where + ": \"" + Text + "\"";
}

bool LiteralHasChinese(const std::string& Literal) {
  // UTF-8 lead bytes of U+3000..U+9FFF (CJK punctuation, kana, ideographs) and U+FF00..U+FFEF
  // (full-width forms).
  for (std::size_t i = 0; i + 2 < Literal.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(Literal[i]);
    const auto b1 = static_cast<unsigned char>(Literal[i + 1]);
    if (b0 >= 0xE3 && b0 <= 0xE9) return true;
    if (b0 == 0xEF && b1 >= 0xBC && b1 <= 0xBF) return true;
  }
  return false;
}

std::vector<std::string> LiteralWords(const std::string& Literal) { return WordTokens(Literal); }

bool LiteralHasWords(const std::string& Literal) {
  if (LiteralHasChinese(Literal) || IsSqlStatement(Literal)) return false;
  const std::vector<std::string> words = WordTokens(Literal);
  return words.size() >= 2 || (words.size() == 1 && IsPlainWord(words[0]));
}

std::vector<TTextFinding> ScanUserTexts(const std::string& FileName, const std::string& Source, const TTextWalk& Walk) {
  const std::string code = BlankComments(Source);
  TScan scan{FileName, code, Walk, InFolder(FileName, Walk.TableOnlyFolders), {}, {}};
  scan.Run();
  std::sort(scan.Found.begin(), scan.Found.end(),
            [](const TTextFinding& a, const TTextFinding& b) { return a.Line < b.Line; });
  return scan.Found;
}

std::vector<TTextFinding> WalkUserTexts(const fs::path& Root, const TTextWalk& Walk, std::vector<std::string>* Unused) {
  std::vector<std::string> files;
  for (const std::string& folder : Walk.Folders) {
    for (const auto& entry : fs::recursive_directory_iterator(Root / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string rel = fs::relative(entry.path(), Root).generic_string();
      if (!InFolder(rel, Walk.SkippedFolders)) files.push_back(rel);
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<bool> used(Walk.Allowed.size(), false);
  std::vector<TTextFinding> out;
  for (const std::string& rel : files) {
    std::ifstream in(Root / rel, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    for (TTextFinding& f : ScanUserTexts(rel, text.str(), Walk)) {
      bool allowed = false;
      for (std::size_t a = 0; a < Walk.Allowed.size(); ++a)
        if (rel == Walk.Allowed[a].File && f.Text == Walk.Allowed[a].Text) used[a] = allowed = true;
      if (!allowed) out.push_back(std::move(f));
    }
  }
  if (Unused)
    for (std::size_t a = 0; a < Walk.Allowed.size(); ++a)
      if (!used[a]) Unused->push_back(std::string(Walk.Allowed[a].File) + ": \"" + Walk.Allowed[a].Text + "\"");
  return out;
}
