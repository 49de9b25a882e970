#pragma once
// The visual order of lines as an implementation of the Unicode bidirectional algorithm other
// than the program's works it out: python3-bidi (in tools/deps.txt), run by /usr/bin/python3.
// Each line is a paragraph of its own with the given direction; the result reads left to
// right, right-to-left runs reversed and their mirrored characters mirrored. It implements the
// algorithm without bracket pairs, so the lines given hold no brackets.
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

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
