#pragma once
// Private to platform/data: the Jet translator's tokens, the tree of parenthesised groups they
// form, writing a tree back out, and the helpers that read a level of it.
#include "data/JetSql.h"

#include "core/StrUtils.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace jet {

enum class K : std::uint8_t { Blank, Str, Ident, Quoted, Number, Date, Param, Op, LParen, RParen, Comma, Semi, Dot };

// The small members share one word with the position: a long statement has a token every
// few characters, and its tree is walked several times, so a node is kept to 96 bytes.
struct Tok {
  String Text;   // written out as is
  String Value;  // the unquoted content of literals and names, the operator of Op
  std::size_t Pos : 48 = 0;
  K Kind = K::Blank;
  bool DateValue : 1 = false;  // a parameter compared with or set into a date
  bool Nocase : 1 = false;     // COLLATE NOCASE appended to Text
  bool Keyword : 1 = false;    // an Ident that is an SQL keyword, decided once
  bool Group : 1 = false;      // of a node: a parenthesised group, its contents in Kids
};

struct Node {
  Tok T;
  std::vector<Node> Kids;  // the contents of a parenthesised group
};
static_assert(sizeof(Tok) == 72 && sizeof(Node) == 96);
using Level = std::vector<Node>;

// Raises EJetSqlError quoting the statement.
[[noreturn]] void Fail(std::string_view stmt, const String& why);

bool IsIdentStart(unsigned char c);
bool IsIdentChar(unsigned char c);
bool IsKeywordText(std::string_view word);

// Scripts may carry `--` comments up to the end of the line; single statements may not,
// because there `1--1` is arithmetic. A comment becomes a blank with Value "--".
std::vector<Tok> Tokenize(std::string_view s, bool scriptComments = false);
// SQLite refuses expressions nested deeper than this; refusing them earlier keeps the
// translator's recursion (rewrites, output) within a bounded stack.
constexpr std::size_t kMaxNesting = 1000;
// The statement read straight into its tree of groups, without a list of tokens between.
Level ParseTree(std::string_view stmt);
void Emit(const Level& level, String& out);
// A token's text after what is written. Jet has no comments: "- -" and "/ *" are kept from
// becoming one in SQLite.
inline void AppendToken(const String& text, String& out) {
  if (!out.empty() && !text.empty()) {
    const char last = out.back(), first = text.front();
    if ((last == '-' && first == '-') || (last == '/' && first == '*') || (last == '*' && first == '/')) out += ' ';
  }
  out += text;
}
// Nodes [first, last) of a level, as Emit writes them.
void EmitRange(const Level& level, std::size_t first, std::size_t last, String& out);

Node Raw(String text, K kind = K::Ident);
Node Blank();
Node MakeGroup(Level kids);

// ---- reading a level

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Inline, as the few below: every rewrite walks each level with them.
inline bool IsKw(const Node& n, std::string_view kw) {
  return !n.T.Group && n.T.Kind == K::Ident && SameText(n.T.Value, kw);
}
inline bool IsKeyword(const Node& n) { return !n.T.Group && n.T.Kind == K::Ident && n.T.Keyword; }
// The next significant (non-blank) node from i on, the previous one before i; npos when none.
inline std::size_t NextSig(const Level& l, std::size_t i) {
  while (i < l.size() && !l[i].T.Group && l[i].T.Kind == K::Blank) ++i;
  return i < l.size() ? i : npos;
}
inline std::size_t PrevSig(const Level& l, std::size_t i) {
  while (i > 0) {
    --i;
    if (l[i].T.Group || l[i].T.Kind != K::Blank) return i;
  }
  return npos;
}
bool At(const Level& l, std::size_t i, std::string_view kw);
bool IsName(const Node& n);
inline bool IsOp(const Node& n, std::string_view op) { return !n.T.Group && n.T.Kind == K::Op && n.T.Value == op; }
bool IsComparison(const Node& n);
bool IsStr(const Level& l, std::size_t i);
// Number of arguments in a call's group: commas at its own level, none for an empty group.
int ArgCount(const Node& g);

// A column reference "name", "qualifier.name" or "db.qualifier.name".
struct Path {
  std::size_t First = npos, Last = npos;
  String Qualifier, Column;
};
std::optional<Path> PathEndingAt(const Level& l, std::size_t end);
// Not a call: a name followed by a group answers nullopt.
std::optional<Path> PathStartingAt(const Level& l, std::size_t start);

}  // namespace jet
