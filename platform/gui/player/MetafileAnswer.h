#pragma once
// What the metafile player process answers the program, and how the program reads it: one
// line, then the drawing.
//   "KMP1 OK <width> <height> <length>\n" followed by <length> bytes of SVG, or
//   "KMP1 ERR <why>\n".
// The program trusts nothing it reads: anything else, a length that is not the rest, a size
// out of range, is no answer.
#include <charconv>
#include <string>
#include <string_view>

struct TMetafileSvg {
  std::string Error;  // why the records cannot be played ("its records are damaged"); '' when they played
  std::string Svg;
  int Width = 0, Height = 0;  // the drawing's own size in pixels at 96 dpi; 0 when the SVG's says it
};

// The largest side a drawing may claim, in pixels.
constexpr int kMetafileMaxSide = 100000;

inline std::string FormatMetafileAnswer(const TMetafileSvg& Played) {
  if (!Played.Error.empty()) {
    std::string why = Played.Error;
    for (char& c : why)
      if (c == '\n' || c == '\r') c = ' ';
    return "KMP1 ERR " + why + "\n";
  }
  return "KMP1 OK " + std::to_string(Played.Width) + " " + std::to_string(Played.Height) + " " +
         std::to_string(Played.Svg.size()) + "\n" + Played.Svg;
}

// Fills Played from an answer; false when the answer is not one.
inline bool ParseMetafileAnswer(std::string_view Answer, TMetafileSvg& Played) {
  const std::size_t eol = Answer.find('\n');
  if (eol == std::string_view::npos) return false;
  std::string_view line = Answer.substr(0, eol);
  const std::string_view rest = Answer.substr(eol + 1);
  constexpr std::string_view err = "KMP1 ERR ", ok = "KMP1 OK ";
  if (line.substr(0, err.size()) == err) {
    if (!rest.empty() || line.size() == err.size()) return false;
    Played = TMetafileSvg{std::string(line.substr(err.size())), {}, 0, 0};
    return true;
  }
  if (line.substr(0, ok.size()) != ok) return false;
  line.remove_prefix(ok.size());
  // Three decimal numbers separated by single blanks, nothing else.
  unsigned long long values[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (line.empty() || line.front() != ' ') return false;
      line.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), values[i]);
    if (ec != std::errc() || end == line.data()) return false;
    line.remove_prefix(std::size_t(end - line.data()));
  }
  if (!line.empty()) return false;
  if (values[0] > kMetafileMaxSide || values[1] > kMetafileMaxSide) return false;
  if (values[2] != rest.size() || rest.empty()) return false;
  Played = TMetafileSvg{{}, std::string(rest), int(values[0]), int(values[1])};
  return true;
}
