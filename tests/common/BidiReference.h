#pragma once
// The visual order of lines as an implementation of the Unicode bidirectional algorithm other
// than the program's works it out: python3-bidi (in tools/deps.txt), run by /usr/bin/python3.
// Each line is a paragraph of its own with the given direction; the result reads left to
// right, right-to-left runs reversed and their mirrored characters mirrored. It implements the
// algorithm without bracket pairs, so the lines given hold no brackets.
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

struct TBidiLine {
  String Text;
  bool RightToLeft;
};

inline std::vector<String> BidiReferenceDisplay(const std::vector<TBidiLine>& Lines) {
  TempFolder dir;
  String text;
  for (const TBidiLine& l : Lines) text += String(l.RightToLeft ? "R" : "L") + "\t" + l.Text + "\n";
  dir.Write("lines.txt", text);
  dir.Write("display.py",
            "import sys\n"
            "from bidi.algorithm import get_display\n"
            "out = []\n"
            "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
            "    d, t = line.split('\\t', 1)\n"
            "    out.append(get_display(t, base_dir=d))\n"
            "open(sys.argv[2], 'w', encoding='utf-8', newline='').write(''.join(s + '\\n' for s in out))\n");
  TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "display.py") + " " + Quoted(dir / "lines.txt") + " " +
                               Quoted(dir / "display.txt"));
  EXPECT_EQ(run.ExitCode, 0) << "the reference bidi failed (python3-bidi is in tools/deps.txt):\n" << run.Output;
  std::vector<String> out;
  String all = dir.Read("display.txt");
  for (std::size_t from = 0; from < all.size();) {
    std::size_t end = all.find('\n', from);
    if (end == String::npos) break;
    out.push_back(all.substr(from, end - from));
    from = end + 1;
  }
  EXPECT_EQ(out.size(), Lines.size());
  out.resize(Lines.size());
  return out;
}

// The words of a visual line from left to right (split at blanks).
inline std::vector<String> VisualWords(const String& Visual) {
  std::vector<String> words;
  std::size_t from = 0;
  while (from < Visual.size()) {
    std::size_t end = Visual.find(' ', from);
    if (end == String::npos) end = Visual.size();
    if (end > from) words.push_back(Visual.substr(from, end - from));
    from = end + 1;
  }
  return words;
}

// A word of a printed page as pdftotext reads it: its text (a right-to-left word's letters as
// they stand from the left) and its box in points.
struct TPrintedWord {
  String Text;
  double Left, Right, Top, Bottom;
  double Middle() const { return (Left + Right) / 2; }
};

// The printed lines of a PDF file's first page, top to bottom, each its words from left to
// right, as pdftotext -bbox finds them.
inline std::vector<std::vector<TPrintedWord>> PrintedLines(const String& PdfFile) {
  const String boxes = PdfFile + ".boxes.html";
  TCommandRun run = RunCommand("pdftotext -f 1 -l 1 -bbox " + Quoted(PdfFile) + " " + Quoted(boxes));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::ifstream in(boxes, std::ios::binary);
  const String xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto unescape = [](String s) {
    for (auto [from, to] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
      for (std::size_t at; (at = s.find(from)) != String::npos;) s.replace(at, std::strlen(from), to);
    return s;
  };
  static const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<TPrintedWord> words;
  for (std::sregex_iterator it(xml.begin(), xml.end(), word), end; it != end; ++it)
    words.push_back({unescape((*it)[5]), std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2]), std::stod((*it)[4])});
  std::sort(words.begin(), words.end(), [](const TPrintedWord& a, const TPrintedWord& b) { return a.Top < b.Top; });
  std::vector<std::vector<TPrintedWord>> lines;
  for (const TPrintedWord& w : words) {
    if (lines.empty() || w.Top > lines.back().front().Bottom - 2) lines.emplace_back();
    lines.back().push_back(w);
  }
  for (auto& l : lines)
    std::sort(l.begin(), l.end(), [](const TPrintedWord& a, const TPrintedWord& b) { return a.Left < b.Left; });
  return lines;
}

inline std::vector<String> TextsOf(const std::vector<TPrintedWord>& Line) {
  std::vector<String> out;
  for (const TPrintedWord& w : Line) out.push_back(w.Text);
  return out;
}

// The words each printed line should show from left to right: the paragraph's words in
// logical order are shared out among the lines in order, as many to each as it shows, and
// each line's share is read by the reference as a paragraph of its own. (For the paragraphs
// tested a line reads alone as it reads within its paragraph: no number or neutral mark at a
// break takes its direction from across it.)
inline std::vector<std::vector<String>> ExpectedPrintedLines(const String& Paragraph, bool RightToLeft,
                                                             const std::vector<std::vector<TPrintedWord>>& Printed) {
  const std::vector<String> logical = VisualWords(Paragraph);  // split at blanks, in logical order
  std::vector<TBidiLine> lines;
  std::size_t next = 0;
  for (const auto& l : Printed) {
    String text;
    for (std::size_t k = 0; k < l.size() && next < logical.size(); ++k) text += (k ? " " : "") + logical[next++];
    lines.push_back({text, RightToLeft});
  }
  EXPECT_EQ(next, logical.size()) << "the printed lines hold another number of words than the paragraph";
  std::vector<std::vector<String>> out;
  for (const String& v : BidiReferenceDisplay(lines)) out.push_back(VisualWords(v));
  return out;
}
