// The Jet translator's tokens and tree: reading the statement into tokens (literals whole,
// never looked into), grouping them by parentheses, and writing a tree back out.
#include "data/JetTokens_p.h"

#include "core/StrUtils.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace jet {

namespace {
// The characters that are a token by themselves.
bool IsPunctuation(int c, K& kind) {
  static constexpr std::pair<char, K> kPunctuation[] = {
      {'(', K::LParen}, {')', K::RParen}, {',', K::Comma}, {';', K::Semi}, {'.', K::Dot}};
  for (const auto& [ch, k] : kPunctuation)
    if (c == ch) {
      kind = k;
      return true;
    }
  return false;
}
}  // namespace

[[noreturn]] void Fail(std::string_view stmt, const String& why) { throw EJetSqlError(why, String(stmt)); }

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80 || c == '$'; }

static String SingleQuoted(std::string_view value) { return QuotedStr(value); }
static String DoubleQuotedName(std::string_view name) { return AnsiQuotedStr(name, '"'); }

namespace {

// The end of a literal opened at i and closed by `close`; a doubled closing character stands
// for itself when `doubling` is set.
std::size_t EndOfDelimited(std::string_view s, std::size_t i, char close, bool doubling, const char* what) {
  std::size_t j = i + 1;
  for (;;) {
    j = s.find(close, j);
    if (j == std::string_view::npos) Fail(s, Format(SJetUnterminated, {String(what)}));
    if (doubling && j + 1 < s.size() && s[j + 1] == close) {
      j += 2;
      continue;
    }
    return j + 1;
  }
}

// Finds where the token at i ends and what kind it is, and refuses what no token may be. The
// token's texts are made apart from this (MakeToken), so counting the tokens of a statement
// costs no strings.
std::size_t ScanToken(std::string_view s, std::size_t i, bool scriptComments, K& kind) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t j = i + 1;
  if (scriptComments && c == '-' && j < s.size() && s[j] == '-') {
    while (j < s.size() && s[j] != '\n') ++j;
    kind = K::Blank;
  } else if (c <= ' ') {
    while (j < s.size() && static_cast<unsigned char>(s[j]) <= ' ') ++j;
    kind = K::Blank;
  } else if (c == '\'' || c == '"') {
    // Jet reads text between double quotes as a literal, as it does between single ones.
    j = EndOfDelimited(s, i, static_cast<char>(c), true, SJetTextLiteral);
    kind = K::Str;
  } else if (c == '[' || c == '`') {
    j = EndOfDelimited(s, i, c == '[' ? ']' : '`', false, SJetBracketedName);
    if (j == i + 2) Fail(s, SJetEmptyBracketedName);
    kind = K::Quoted;
  } else if (c == '#') {
    j = EndOfDelimited(s, i, '#', false, SJetDateLiteral);
    kind = K::Date;
  } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
    while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
      if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
        j = k;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      }
    }
    if (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j])))
      Fail(s, Format(SJetMalformedNumber, {String(s.substr(i, j - i + 1))}));
    kind = K::Number;
  } else if (IsIdentStart(c)) {
    while (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j]))) ++j;
    kind = K::Ident;
  } else if ((c == ':' || c == '@') && j < s.size() && IsIdentStart(static_cast<unsigned char>(s[j]))) {
    while (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j]))) ++j;
    kind = K::Param;
  } else if (c == '?') {
    kind = K::Param;
  } else if (K punct; IsPunctuation(c, punct)) {
    kind = punct;
  } else {
    // The operators: <> <= >= != == and the single < > = + - * / & %.
    kind = K::Op;
    const char next = j < s.size() ? s[j] : '\0';
    switch (c) {
      case '<': return next == '>' || next == '=' ? j + 1 : j;
      case '>': case '=': return next == '=' ? j + 1 : j;
      case '!': if (next == '=') return j + 1; break;
      case '+': case '-': case '*': case '/': case '&': case '%': return j;
      default: break;
    }
    if (c == '\\') Fail(s, SJetIntDivision);
    if (c == '^') Fail(s, SJetPower);
    Fail(s, Format(SJetUnexpectedChar, {String(s.substr(i, Utf8CharLen(s, i)))}));
  }
  return j;
}

// The texts of the token [i, j) of the kind ScanToken found.
void MakeToken(std::string_view s, std::size_t i, std::size_t j, K kind, Tok& t) {
  t.Kind = kind;
  t.Pos = i;
  std::string_view whole = s.substr(i, j - i);
  switch (kind) {
    case K::Blank:
      if (whole.front() == '-') {  // a comment of a script
        t.Text = " ";
        t.Value = "--";
      } else {
        t.Text = String(whole);
      }
      break;
    case K::Str: {
      const char close = whole.front();
      std::string_view inner = whole.substr(1, whole.size() - 2);
      t.Value.reserve(inner.size());
      for (std::size_t k = 0; k < inner.size(); ++k) {
        t.Value += inner[k];
        if (inner[k] == close) ++k;  // a doubled closing character stands for one
      }
      t.Text = SingleQuoted(t.Value);
      break;
    }
    case K::Quoted:
      t.Value = String(whole.substr(1, whole.size() - 2));
      t.Text = DoubleQuotedName(t.Value);
      break;
    case K::Date:
      t.Value = String(whole.substr(1, whole.size() - 2));
      t.Text = String(whole);
      break;
    case K::Ident:
      t.Text = t.Value = String(whole);
      t.Keyword = IsKeywordText(t.Value);
      break;
    case K::Param:
      if (whole.front() == '?') {
        t.Text = "?";
      } else {
        t.Value = String(whole.substr(1));
        t.Text = ":" + t.Value;
      }
      break;
    case K::Number:
    case K::Op:
      t.Text = t.Value = String(whole);
      break;
    default:  // punctuation
      t.Text = String(whole);
      break;
  }
}

// SQLite reads a statement only up to a NUL: the rest would be dropped without a word.
void RefuseNul(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) Fail(s, SJetNulInStatement);
}

[[noreturn]] void FailNesting(std::string_view stmt) {
  Fail(stmt, Format(SJetNestedTooDeep, {static_cast<int>(kMaxNesting)}));
}

}  // namespace

std::vector<Tok> Tokenize(std::string_view s, bool scriptComments) {
  RefuseNul(s);
  std::vector<Tok> out;
  for (std::size_t i = 0; i < s.size();) {
    K kind;
    std::size_t j = ScanToken(s, i, scriptComments, kind);
    MakeToken(s, i, j, kind, out.emplace_back());
    i = j;
  }
  return out;
}

Level ParseTree(std::string_view stmt) {
  RefuseNul(stmt);
  // A first pass only counts the tokens (and refuses malformed ones): the top level takes its
  // room at once, rather than growing and moving its nodes, and no list of tokens is kept
  // beside the tree.
  std::size_t count = 0;
  for (std::size_t i = 0; i < stmt.size(); ++count) {
    K kind;
    i = ScanToken(stmt, i, false, kind);
  }
  std::vector<Level> stack(1);
  stack[0].reserve(count);
  std::vector<Tok> opens;
  std::size_t cases = 0;  // CASEs open: the date rewrites recurse into them as into groups
  for (std::size_t i = 0; i < stmt.size();) {
    K kind;
    std::size_t j = ScanToken(stmt, i, false, kind);
    if (kind == K::LParen) {
      if (opens.size() + cases >= kMaxNesting) FailNesting(stmt);
      stack.emplace_back();
      MakeToken(stmt, i, j, kind, opens.emplace_back());
    } else if (kind == K::RParen) {
      if (stack.size() == 1) Fail(stmt, SJetUnbalancedClose);
      Node g;
      g.T = std::move(opens.back());
      g.T.Group = true;
      g.Kids = std::move(stack.back());
      stack.pop_back();
      opens.pop_back();
      stack.back().push_back(std::move(g));
    } else {
      Node& n = stack.back().emplace_back();
      MakeToken(stmt, i, j, kind, n.T);
      if (n.T.Kind == K::Ident && n.T.Keyword) {
        if (SameText(n.T.Value, "case") && opens.size() + ++cases > kMaxNesting) FailNesting(stmt);
        if (SameText(n.T.Value, "end") && cases > 0) --cases;
      }
    }
    i = j;
  }
  if (stack.size() != 1) Fail(stmt, SJetUnbalancedOpen);
  return std::move(stack[0]);
}

void Emit(const Level& level, String& out) { EmitRange(level, 0, level.size(), out); }

void EmitRange(const Level& level, std::size_t first, std::size_t last, String& out) {
  for (std::size_t i = first; i < last; ++i) {
    const Node& n = level[i];
    if (n.T.Group) {
      out += '(';
      Emit(n.Kids, out);
      out += ')';
      continue;
    }
    AppendToken(n.T.Text, out);
  }
}

Node Raw(String text, K kind) {
  Node n;
  n.T.Kind = kind;
  n.T.Text = text;
  n.T.Value = std::move(text);
  n.T.Keyword = kind == K::Ident && IsKeywordText(n.T.Value);
  return n;
}
Node Blank() { return Raw(" ", K::Blank); }
Node MakeGroup(Level kids) {
  Node g;
  g.T.Group = true;
  g.T.Kind = K::LParen;
  g.T.Text = "(";
  g.Kids = std::move(kids);
  return g;
}

// ------------------------------------------------------------------------------ level helpers


// Sorted, upper case: a word is looked up by its upper-case spelling in a buffer of its own.
constexpr std::string_view kKeywords[] = {
    "ADD",      "ALL",      "ALTER",   "AND",       "AS",        "ASC",     "BETWEEN", "BY",        "CASE",
    "COLLATE",  "COLUMN",   "CONSTRAINT", "CREATE", "CROSS",     "DEFAULT", "DELETE",  "DESC",      "DISTINCT",
    "DISTINCTROW", "DROP",  "ELSE",    "END",       "ESCAPE",    "EXCEPT",  "EXISTS",  "FOREIGN",   "FROM",
    "FULL",     "GROUP",    "HAVING",  "IN",        "INDEX",     "INNER",   "INSERT",  "INTERSECT", "INTO",
    "IS",       "JOIN",     "KEY",     "LEFT",      "LIKE",      "LIMIT",   "NATURAL", "NOT",       "OFFSET",
    "ON",       "OR",       "ORDER",   "OUTER",     "PERCENT",   "PRIMARY", "REFERENCES", "RIGHT",  "SELECT",
    "SET",      "TABLE",    "THEN",    "TOP",       "UNION",     "UNIQUE",  "UPDATE",  "USING",     "VALUES",
    "VIEW",     "WHEN",     "WHERE",   "WITH",      "XOR"};
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));
constexpr std::size_t kLongestKeyword = 11;  // DISTINCTROW

bool IsKeywordText(std::string_view word) {
  if (word.size() > kLongestKeyword) return false;
  char upper[kLongestKeyword];
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return std::binary_search(std::begin(kKeywords), std::end(kKeywords), std::string_view(upper, word.size()));
}

bool At(const Level& l, std::size_t i, std::string_view kw) { return i != npos && i < l.size() && IsKw(l[i], kw); }
bool IsName(const Node& n) {
  return !n.T.Group && ((n.T.Kind == K::Ident && !IsKeyword(n)) || n.T.Kind == K::Quoted);
}
bool IsComparison(const Node& n) {
  if (n.T.Group || n.T.Kind != K::Op) return false;
  const String& v = n.T.Value;
  return v == "=" || v == "<>" || v == "<" || v == ">" || v == "<=" || v == ">=" || v == "!=" || v == "==";
}
bool IsStr(const Level& l, std::size_t i) { return i != npos && !l[i].T.Group && l[i].T.Kind == K::Str; }

int ArgCount(const Node& g) {
  if (NextSig(g.Kids, 0) == npos) return 0;
  int n = 1;
  for (const Node& k : g.Kids)
    if (!k.T.Group && k.T.Kind == K::Comma) ++n;
  return n;
}

std::optional<Path> PathEndingAt(const Level& l, std::size_t end) {
  if (end == npos || !IsName(l[end])) return std::nullopt;
  Path p;
  p.Last = p.First = end;
  p.Column = l[end].T.Value;
  std::size_t dot = PrevSig(l, end);
  if (dot != npos && !l[dot].T.Group && l[dot].T.Kind == K::Dot) {
    std::size_t q = PrevSig(l, dot);
    if (q == npos || !IsName(l[q])) return std::nullopt;
    p.Qualifier = l[q].T.Value;
    p.First = q;
    std::size_t dot2 = PrevSig(l, q);
    if (dot2 != npos && !l[dot2].T.Group && l[dot2].T.Kind == K::Dot) {
      std::size_t db = PrevSig(l, dot2);
      if (db == npos || !IsName(l[db])) return std::nullopt;
      p.First = db;
    }
  }
  return p;
}

std::optional<Path> PathStartingAt(const Level& l, std::size_t start) {
  if (start == npos || !IsName(l[start])) return std::nullopt;
  std::size_t last = start;
  for (;;) {
    std::size_t dot = NextSig(l, last + 1);
    if (dot == npos || l[dot].T.Group || l[dot].T.Kind != K::Dot) break;
    std::size_t nm = NextSig(l, dot + 1);
    if (nm == npos || !IsName(l[nm])) return std::nullopt;
    last = nm;
  }
  std::size_t after = NextSig(l, last + 1);
  if (after != npos && l[after].T.Group) return std::nullopt;  // a call, not a column
  return PathEndingAt(l, last);
}

}  // namespace jet
