// kelm-metafile-player: plays metafiles for the program in a process of its own, so that the
// libraries that play metafiles can neither freeze the program nor end it: the program bounds
// this process's time and memory for each picture and takes the drawing it answers, or nothing.
//
//   kelm-metafile-player serve          requests on standard input, answers on standard output,
//                                       one after another (gui/player/MetafileRequest.h)
//   kelm-metafile-player wmf|emf < metafile > answer   one metafile (gui/player/MetafileAnswer.h)
#include "gui/player/MetafileConvert.h"
#include "gui/player/MetafileRequest.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

TMetafileSvg Convert(bool Enhanced, std::string_view Data) { return Enhanced ? ConvertEmf(Data) : ConvertWmf(Data); }

bool Send(const std::string& Answer) {
  return std::fwrite(Answer.data(), 1, Answer.size(), stdout) == Answer.size() && std::fflush(stdout) == 0;
}

// Answers requests until the program closes them; a request that is not one ends the player.
int Serve() {
  std::string line, data;
  for (;;) {
    line.clear();
    for (int c; (c = std::fgetc(stdin)) != '\n';) {
      if (c == EOF) return line.empty() ? 0 : 1;
      if (line.size() > 64) return 1;
      line += char(c);
    }
    bool enhanced = false;
    std::size_t length = 0;
    if (!ParseMetafileRequestLine(line, enhanced, length)) return 1;
    data.resize(length);
    if (std::fread(data.data(), 1, length, stdin) != length) return 1;
    if (!Send(FormatMetafileAnswer(Convert(enhanced, data)))) return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) return Serve();
  const bool wmf = argc == 2 && std::strcmp(argv[1], "wmf") == 0;
  const bool emf = argc == 2 && std::strcmp(argv[1], "emf") == 0;
  if (!wmf && !emf) {
    std::fputs("usage: kelm-metafile-player serve | wmf|emf < metafile > answer\n", stderr);
    return 2;
  }
  std::string data;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) data.append(buf, n);
  return Send(FormatMetafileAnswer(Convert(emf, data))) ? 0 : 1;
}
