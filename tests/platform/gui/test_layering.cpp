// Qt is a private dependency of the platform's GUI and print libraries: their public headers
// name no Qt class (only the private headers, *_p.h, see it), no source of a library above the
// platform includes a Qt header, and the build gives those libraries no Qt include folder, so
// such an include would not compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Join(const std::vector<std::string>& Lines) {
  std::string out;
  for (const auto& l : Lines) out += l + "\n";
  return out;
}

// The libraries above the platform layer, as folders of the source tree.
const char* const kUpperLibraries[] = {"app", "grid", "controls", "editors", "script", "report", "report_legacy", "tools"};

}  // namespace

TEST(Layering, PublicHeadersNameNoQtClass) {
  const std::regex qt(R"(\bQ[A-Z][A-Za-z]+\b|#\s*include\s*<Q)");
  const std::regex comment(R"(//[^\n]*)");
  std::vector<std::string> offenders;
  int scanned = 0;
  for (const char* layer : {"gui", "print", "core", "data"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(KELM_SOURCE_DIR) / "platform" / layer)) {
      std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".h" || name.ends_with("_p.h")) continue;
      std::string code = std::regex_replace(ReadFile(entry.path()), comment, "");
      std::smatch m;
      if (std::regex_search(code, m, qt)) offenders.push_back(std::string(layer) + "/" + name + ": " + m.str());
      ++scanned;
    }
  }
  EXPECT_GT(scanned, 80) << "the headers were found";
  EXPECT_TRUE(offenders.empty()) << Join(offenders);
}

TEST(Layering, NoLibraryAboveThePlatformIncludesQt) {
  const std::regex include(R"(#\s*include\s*<Q)");
  std::vector<std::string> offenders;
  int scanned = 0;
  for (const char* library : kUpperLibraries) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELM_SOURCE_DIR) / library)) {
      auto ext = entry.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      if (std::regex_search(ReadFile(entry.path()), include)) offenders.push_back(entry.path().string());
      ++scanned;
    }
  }
  EXPECT_GT(scanned, 50) << "the sources were found";
  EXPECT_TRUE(offenders.empty()) << Join(offenders);
}

// The compile commands the build wrote: a source of a library above the platform compiles
// without any Qt include folder, so an include of a Qt header there fails to build. A library
// compiled in batches (cmake/Kelm.cmake) is listed by its batch files, which lie in the build
// folder under <library folder>/CMakeFiles/.
TEST(Layering, LibrariesAboveThePlatformCompileWithoutQtIncludeFolders) {
  const std::string commands = ReadFile(fs::path(KELM_BINARY_DIR) / "compile_commands.json");
  ASSERT_FALSE(commands.empty()) << "the build exports its compile commands";
  const std::string root = fs::path(KELM_SOURCE_DIR).lexically_normal().string() + "/";
  const std::string binary = fs::path(KELM_BINARY_DIR).lexically_normal().string() + "/";
  std::vector<std::string> offenders;
  std::set<std::string> upper;
  int platformWithQt = 0;
  // Each entry names its "command" before its "file"; the values are JSON strings.
  auto value = [&](std::size_t& at, const std::string& key) {
    at = commands.find("\"" + key + "\": \"", at);
    if (at == std::string::npos) return std::string();
    std::size_t b = at + key.size() + 5, e = b;
    while (e < commands.size() && commands[e] != '"') e += commands[e] == '\\' ? 2 : 1;
    at = e;
    return commands.substr(b, e - b);
  };
  for (std::size_t at = 0;;) {
    std::string command = value(at, "command");
    std::string file = value(at, "file");
    if (at == std::string::npos) break;
    std::string relative;
    if (std::size_t batches = file.find("/CMakeFiles/"); file.rfind(binary, 0) == 0 && batches != std::string::npos)
      relative = file.substr(binary.size(), batches + 1 - binary.size()) + fs::path(file).filename().string();
    else if (file.rfind(root, 0) == 0)
      relative = file.substr(root.size());
    else
      continue;
    bool qtFolder = command.find("qt6") != std::string::npos || command.find("Qt6") != std::string::npos;
    if (relative.rfind("platform/gui/", 0) == 0 && qtFolder) ++platformWithQt;
    for (const char* library : kUpperLibraries)
      if (relative.rfind(std::string(library) + "/", 0) == 0) {
        upper.insert(library);
        if (qtFolder) offenders.push_back(relative);
      }
  }
  EXPECT_EQ(upper.size(), std::size(kUpperLibraries)) << "every upper library's sources were found";
  EXPECT_GT(platformWithQt, 0) << "the check recognises a Qt include folder where there is one";
  EXPECT_TRUE(offenders.empty()) << Join(offenders);
}

// A class is found by its file: every public header of the platform pairs with the source of
// the same name, unless it only gathers other headers or holds inline code alone, and names
// in its opening comment every class it declares; every source has its header (public or
// private).
TEST(SourceLayout, PlatformHeadersPairWithTheirSourcesAndNameTheirClasses) {
  const std::vector<std::string> headerOnly = {
      "core/ClassBuilder.h", "core/Classes.h", "core/Coord.h", "core/Events.h",  "core/FilerBase.h", "core/KeptByBudget.h", "core/LayoutComponents.h", "core/Sanitizer.h", "core/Scope.h", "core/ThreadData.h",
      "core/System.h",       "core/Types.h",   "data/ADODB.h",   "gui/Controls.h", "gui/GdiTypes.h",
      "gui/Graphics.h",      "gui/WinGDI.h"};
  const std::regex declared(R"(\n(?:class|struct) (T\w+)\b[^;{]*\{)");
  std::vector<std::string> offenders;
  int headers = 0;
  for (const char* layer : {"core", "data", "gui", "print"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(KELM_SOURCE_DIR) / "platform" / layer)) {
      const fs::path& p = entry.path();
      std::string name = std::string(layer) + "/" + p.filename().string();
      std::string stem = p.stem().string();
      if (p.extension() == ".cpp") {
        fs::path own = p.parent_path() / (stem + ".h"), priv = p.parent_path() / (stem + "_p.h");
        if (!fs::exists(own) && !fs::exists(priv)) offenders.push_back(name + ": no header of its own");
        continue;
      }
      if (p.extension() != ".h" || stem.ends_with("_p")) continue;
      ++headers;
      bool listed = std::find(headerOnly.begin(), headerOnly.end(), name) != headerOnly.end();
      if (!listed && !fs::exists(p.parent_path() / (stem + ".cpp"))) offenders.push_back(name + ": no source of its own");
      std::string text = ReadFile(p);
      std::string opening;
      std::istringstream lines(text);
      std::string line;
      std::getline(lines, line);  // #pragma once
      while (std::getline(lines, line) && line.rfind("//", 0) == 0) opening += line + "\n";
      for (auto it = std::sregex_iterator(text.begin(), text.end(), declared); it != std::sregex_iterator(); ++it)
        if (!std::regex_search(opening, std::regex("\\b" + (*it)[1].str() + "\\b")))
          offenders.push_back(name + ": its opening comment does not name " + (*it)[1].str());
    }
  }
  EXPECT_GT(headers, 80);
  EXPECT_TRUE(offenders.empty()) << Join(offenders);
}

// Every file dialog the program shows is made by one function of the platform's dialogs
// (RunFileDialog in gui/Dialogs.cpp, behind TOpenDialog, TSaveDialog and SelectDirectory): no other
// source makes one, and none asks the toolkit for one of its ready-made file dialogs, which would
// be worded in the system's language with their columns cut. (Only the platform sees the toolkit,
// so the libraries above reach file dialogs through those classes alone.) A toolkit dialog that
// opens a file dialog of its own (the print dialog's "...") is given the program's instead; its
// test is with the print dialogs.
TEST(Layering, EveryFileDialogIsMadeByTheOneFunction) {
  const std::regex made(R"(\bQFileDialog\b)");
  const std::regex ready(R"(\bget(Open|Save)FileNames?(Url)?\b|\bgetExistingDirectory(Url)?\b)");
  const std::regex comment(R"(//[^\n]*)");
  std::vector<std::string> offenders;
  int scanned = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELM_SOURCE_DIR) / "platform")) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string rel = fs::relative(entry.path(), KELM_SOURCE_DIR).string();
    std::string code = ReadFile(entry.path());
    ++scanned;
    // The expressions only where their words are.
    if (code.find("QFileDialog") == std::string::npos && code.find("getOpenFile") == std::string::npos &&
        code.find("getSaveFile") == std::string::npos && code.find("getExistingDirectory") == std::string::npos)
      continue;
    code = std::regex_replace(code, comment, "");
    if (std::regex_search(code, ready)) offenders.push_back(rel + ": a ready-made file dialog of the toolkit's");
    if (rel != "platform/gui/Dialogs.cpp" && std::regex_search(code, made)) offenders.push_back(rel + ": makes a file dialog");
  }
  EXPECT_GT(scanned, 200) << "the sources were found";
  EXPECT_TRUE(offenders.empty()) << Join(offenders);
  // In the one file, one place makes them, however it is made: on the heap (`new`, a smart
  // pointer's make function), as a variable (with arguments, braces or none), as a temporary, or
  // as the base of a class of its own.
  const std::string dialogs = std::regex_replace(ReadFile(fs::path(KELM_SOURCE_DIR) / "platform/gui/Dialogs.cpp"), comment, "");
  const std::regex construct(
      R"(\bnew\s*(\(\s*\w+\s*\)\s*)?(::)?(\w+::)*QFileDialog\b)"
      R"(|\bmake_\w+\s*<\s*(::)?(\w+::)*QFileDialog\s*>)"
      R"(|\bQFileDialog\s+\w+\s*(\[[^\]]*\]\s*)?[({;=,])"
      R"(|\bQFileDialog\s*[({])"
      R"(|[:,]\s*(public|protected|private)?\s*(virtual\s+)?(::)?(\w+::)*QFileDialog\s*[{,])");
  EXPECT_EQ(std::distance(std::sregex_iterator(dialogs.begin(), dialogs.end(), construct), std::sregex_iterator()), 1);
}

// SQLite is the data layer's own (a private dependency of its library): every open of a database
// file goes through the layer's acceptance before anything reads or writes it. So no source of
// the program outside platform/data includes SQLite's header, no public header of the layer does
// (its users would get SQLite with it), and only the acceptance and the connection's open call
// SQLite's open: a new open anywhere else would go round the acceptance. Tests and benchmarks,
// which read files as another program would, are outside the program and not swept.
TEST(Layering, OnlyTheDataLayersAcceptanceAndOpenReachSQLite) {
  const std::regex include(R"(#\s*include\s*[<"]sqlite3(ext)?\.h[>"])");
  const std::regex open(R"(\bsqlite3_open\w*\s*\()");
  const std::regex comment(R"(//[^\n]*|/\*[\s\S]*?\*/)");
  const std::set<std::string> openers = {"platform/data/DbAcceptance.cpp", "platform/data/SqliteDb.cpp"};
  std::vector<std::string> offenders;
  std::set<std::string> opening;
  int scanned = 0;
  for (const char* folder : {"platform", "app", "grid", "controls", "editors", "script", "report", "report_legacy", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELM_SOURCE_DIR) / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".hpp" && ext != ".inc") continue;
      const std::string rel = fs::relative(entry.path(), KELM_SOURCE_DIR).generic_string();
      std::string code = ReadFile(entry.path());
      ++scanned;
      if (code.find("sqlite3") == std::string::npos) continue;
      code = std::regex_replace(code, comment, "");
      const bool inLayer = rel.rfind("platform/data/", 0) == 0;
      const bool publicHeader = ext == ".h" && !entry.path().stem().string().ends_with("_p");
      if (std::regex_search(code, include) && (!inLayer || publicHeader))
        offenders.push_back(rel + (inLayer ? ": a public header of the data layer includes SQLite's header"
                                           : ": includes SQLite's header outside the data layer"));
      if (std::regex_search(code, open)) {
        opening.insert(rel);
        if (!openers.count(rel)) offenders.push_back(rel + ": opens a database without the acceptance");
      }
    }
  }
  EXPECT_GT(scanned, 500) << "the sources were found";
  EXPECT_TRUE(offenders.empty()) << Join(offenders);
  // The sweep finds the opens that are there.
  EXPECT_EQ(opening, openers);
}

// The drawing functions mark and count what a window's paint draws (gui/WindowPaint.h); they
// need nothing of the background jobs. The private header every drawing file of the GUI layer
// includes reaches neither Background.h nor anything it pulls in, followed through every
// include of the project's own headers.
TEST(Layering, TheGuiLayersDrawingHeaderDoesNotPullInTheBackgroundJobs) {
  const std::regex include(R"re(#\s*include\s*"([^"]+)")re");
  const fs::path root = KELM_SOURCE_DIR;
  auto locate = [&](const std::string& Name) -> fs::path {
    for (const fs::path& base : {root / "platform", root})
      if (fs::exists(base / Name)) return base / Name;
    return {};
  };
  std::set<std::string> seen;
  std::vector<std::string> todo = {"gui/QtBridge_p.h"};
  while (!todo.empty()) {
    const std::string name = todo.back();
    todo.pop_back();
    if (!seen.insert(name).second) continue;
    const fs::path file = locate(name);
    if (file.empty()) continue;
    const std::string code = ReadFile(file);
    for (auto it = std::sregex_iterator(code.begin(), code.end(), include); it != std::sregex_iterator(); ++it)
      todo.push_back((*it)[1].str());
  }
  EXPECT_TRUE(seen.count("gui/WindowPaint.h")) << "the walk follows the includes";
  EXPECT_FALSE(seen.count("gui/Background.h"));
}

// Bytes become text, and text becomes bytes, only through the platform's text functions
// (core/StrUtils.h: TextFromBytes, Gb18030ToText, TextFileToUtf8 and their way back;
// core/NamedEncodings.h for an encoding a file names; the toolkit's texts through ToQString and
// FromQString): each holds a byte it cannot read as the stray byte it is and gives it back, so a
// text that came in by one door goes out by any other as the same text. A converter called
// anywhere else (iconv, the toolkit's fromUtf8, fromLocal8Bit, fromLatin1, toUtf8 and the like,
// the C library's or ICU's converters) or a UTF-8 sequence taken apart or put together by hand
// would keep a rule of its own: a byte turned into U+FFFD or '?', or dropped. The few places
// that do so are listed, each with its reason, and each still needs its place. (UTF-16 handed
// to the toolkit as it is, fromUtf16 and fromUcs4, turns no bytes into text.)
TEST(Layering, BytesBecomeTextOnlyThroughThePlatformsTextFunctions) {
  struct TAllowed {
    const char* File;
    const char* Why;
  };
  const TAllowed allowed[] = {
      {"platform/core/StrUtils.cpp", "the text functions themselves: UTF-8, UTF-16, the code page, stray bytes"},
      {"platform/core/NamedEncodings.cpp", "a text in the encoding a file names for itself, by the same rule"},
      {"platform/gui/QtBridge_p.h", "the one door between the platform's texts and the toolkit's (a stray byte its lone surrogate)"},
      {"platform/core/Collation.cpp", "orders texts: reads each character's code to rank it and makes no text"},
      {"platform/core/collation/main.cpp", "the build's tool that lists GB2312's characters in code order; no text of the program's"},
      {"platform/core/Spreadsheet.cpp",
       "the zipped workbook's XML reader hands over well-formed texts (XML holds no lone surrogate), which UTF-8 holds "
       "whole; the core library has no door to the toolkit of its own"},
      {"platform/gui/metafile/MetafilePlayText.cpp",
       "a foreign picture's 8-bit text in its font's character set is drawn, never kept: each character's bytes stay "
       "beside it for the record's advances, given per byte"},
  };
  const std::regex converter(
      R"(\biconv(_open)?\s*\(|\b(fromUtf8|fromLocal8Bit|fromLatin1|fromStdString|toUtf8|toLocal8Bit|toLatin1|toStdString)\s*\()"
      R"(|\b(QTextCodec|QStringDecoder|QStringEncoder|QStringConverter|wstring_convert|codecvt_utf8\w*)\b)"
      R"(|\b(mbstowcs|wcstombs|mbrtowc|wcrtomb|mbtowc|wctomb)\s*\(|\bu_str(From|To)UTF8\w*\s*\(|\bucnv_\w+\s*\()"
      R"(|&\s*0x3[fF]\s*\)\s*<<|<<\s*6\s*\||\b0x80\s*\|\s*\()");
  const char* const words[] = {"iconv",  "Utf8",     "8Bit",  "Latin1", "StdString", "Codec", "QString", "codecvt",
                               "convert", "mbs",     "wcs",   "mbr",    "wcr",       "mbtowc", "wctomb", "UTF8",
                               "ucnv_",  "0x3",      "<< 6",  "0x80"};
  std::vector<std::string> offenders;
  std::set<std::string> used;
  int scanned = 0;
  std::vector<std::string> folders = {"platform"};
  for (const char* library : kUpperLibraries) folders.push_back(library);
  for (const std::string& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELM_SOURCE_DIR) / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h" && ext != ".inc") continue;
      const std::string rel = fs::relative(entry.path(), KELM_SOURCE_DIR).string();
      std::string code = ReadFile(entry.path());
      ++scanned;
      // The expression only on the lines that hold one of its words, their comments cut.
      std::string found;
      std::istringstream lines(code);
      for (std::string line; found.empty() && std::getline(lines, line);) {
        if (std::none_of(std::begin(words), std::end(words), [&](const char* w) { return line.find(w) != std::string::npos; }))
          continue;
        if (const std::size_t cut = line.find("//"); cut != std::string::npos) line.resize(cut);
        std::smatch m;
        if (std::regex_search(line, m, converter)) found = m.str();
      }
      if (found.empty()) continue;
      const bool listed = std::any_of(std::begin(allowed), std::end(allowed), [&](const TAllowed& a) { return rel == a.File; });
      if (listed) used.insert(rel);
      else offenders.push_back(rel + ": " + found);
    }
  }
  EXPECT_GT(scanned, 800) << "the sources were found";
  EXPECT_TRUE(offenders.empty()) << "bytes turned into text, or text into bytes, outside the text functions:\n"
                                 << Join(offenders);
  for (const TAllowed& a : allowed)
    EXPECT_TRUE(used.count(a.File)) << a.File << " no longer converts (" << a.Why << "): its place goes from the list";
}
