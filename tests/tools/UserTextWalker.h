#pragma once
// Walks C++ sources for texts a user or a script would meet that are written in place rather
// than taken from the program's tables: a literal with English words in a raise (a throw, an
// exception built by name, a routine that raises: ...Error, ...Fail, Raise..., Damaged...), in
// a message box (MessageBox, MessageDlg, ShowMessage, the program's AskYesNo, WarnBox, Tell ...),
// in a list of errors a user is shown (Errors()->Add), in a caption, title or hint set on a
// control, or held by a message constant (S..., ...Text, ...Message, ...Question ...).
//
// What passes: a literal in the user's language (it holds Chinese); a text the one table holds
// word for word; the key of a table lookup (TextOf("prDupl"), ResourceText(5000),
// LocaleText(55345), fsMessage(...)); a name filled into a table's text (one word beside a
// table constant or lookup: Format(SAssignError, {"nil", ...})); a literal without words
// (punctuation, format marks, identifiers such as "TfrxReport" or "Config.ini"). In the
// libraries a Chinese literal does not pass either: they speak through the tables alone.
//
// A name handed to a raise or a box is followed to what was put into it: in the same function,
// or a constant of text of the file (`throw Exception(kOutOfBounds)`).
#include <filesystem>
#include <set>
#include <string>
#include <vector>

struct TTextFinding {
  std::string File;  // relative to the walked root, with '/'
  int Line = 0;
  std::string Text;  // the literal as written, without its quotes
  std::string Where;  // "throw", "call Fail", "constant SFoo"

  std::string Describe() const;  // file:line: where: "text"
};

// A literal allowed in place, with the reason it stays.
struct TAllowedText {
  const char* File;  // path relative to the root
  const char* Text;  // the literal as written
  const char* Reason;
};

struct TTextWalk {
  std::vector<std::string> Folders;            // relative to the root, walked recursively
  std::vector<std::string> SkippedFolders;     // relative to the root: build-time programs
  std::vector<std::string> TableOnlyFolders;   // where a Chinese literal does not pass either
  std::set<std::string> TableTexts;            // the one table's texts, word for word
  std::set<std::string> TableNames;            // the one table's constants ("SListIndexError")
  std::vector<TAllowedText> Allowed;
};

// Every literal that breaks the rules, in file and line order. Allowed entries that match
// nothing are returned in Unused (an allow-list outliving its reason is a fault too).
std::vector<TTextFinding> WalkUserTexts(const std::filesystem::path& Root, const TTextWalk& Walk,
                                        std::vector<std::string>* Unused = nullptr);

// One file's text, for the rules alone (tests of the scanner).
std::vector<TTextFinding> ScanUserTexts(const std::string& FileName, const std::string& Source, const TTextWalk& Walk);

// True when a literal reads as words of a text rather than a name: two words or more, or one
// word that is an ordinary English word ("Error", "nil"), not an identifier ("TfrxReport").
bool LiteralHasWords(const std::string& Literal);
// The words of a literal: its blank-separated pieces with two letters in a row, without format
// marks and escapes ("Delete record?" -> "Delete", "record").
std::vector<std::string> LiteralWords(const std::string& Literal);
// True when a literal holds a character of the Chinese ranges.
bool LiteralHasChinese(const std::string& Literal);
