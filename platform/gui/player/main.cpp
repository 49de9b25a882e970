// kelm-metafile-player: plays one metafile for the program in a process of its own, so that
// the libraries that play metafiles can neither freeze the program nor end it: the program
// bounds this process's time and memory and takes the drawing it answers, or nothing.
//
//   kelm-metafile-player wmf|emf < metafile > answer   (the answer: gui/player/MetafileAnswer.h)
#include "gui/player/MetafileConvert.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const bool wmf = argc == 2 && std::strcmp(argv[1], "wmf") == 0;
  const bool emf = argc == 2 && std::strcmp(argv[1], "emf") == 0;
  if (!wmf && !emf) {
    std::fputs("usage: kelm-metafile-player wmf|emf < metafile > answer\n", stderr);
    return 2;
  }
  std::string data;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) data.append(buf, n);
  const std::string answer = FormatMetafileAnswer(wmf ? ConvertWmf(data) : ConvertEmf(data));
  if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0) return 1;
  return 0;
}
