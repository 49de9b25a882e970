#pragma once
// How the program asks a running metafile player for one drawing after another:
//   "KMP1 PLAY wmf|emf <length>\n" followed by <length> bytes of the metafile;
// the player answers each request with one answer (MetafileAnswer.h) and waits for the next,
// so one process plays many pictures. Both sides take a frame only when it is whole.
#include <charconv>
#include <string>
#include <string_view>

// The most bytes one request may carry.
constexpr std::size_t kMetafileMaxRequest = std::size_t(1) << 30;

inline std::string FormatMetafileRequest(bool Enhanced, std::string_view Data) {
  return std::string("KMP1 PLAY ") + (Enhanced ? "emf " : "wmf ") + std::to_string(Data.size()) + "\n" +
         std::string(Data);
}

// Reads a request's line (without its line end); false when it is not one.
inline bool ParseMetafileRequestLine(std::string_view Line, bool& Enhanced, std::size_t& Length) {
  constexpr std::string_view wmf = "KMP1 PLAY wmf ", emf = "KMP1 PLAY emf ";
  if (Line.substr(0, wmf.size()) != wmf && Line.substr(0, emf.size()) != emf) return false;
  Enhanced = Line.substr(0, emf.size()) == emf;
  Line.remove_prefix(wmf.size());
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(Line.data(), Line.data() + Line.size(), n);
  if (ec != std::errc() || end != Line.data() + Line.size() || Line.empty() || n > kMetafileMaxRequest) return false;
  Length = std::size_t(n);
  return true;
}

// How the first answer at the head of what a player has written so far ends.
struct TAnswerFrame {
  enum { Partial, Whole, Broken, TooLong } State = Partial;
  std::size_t Length = 0;  // of the whole answer
};

// Whether Buffered starts with a whole answer, the start of one, the start of one whose drawing
// is longer than Limit, or something that can never be one.
inline TAnswerFrame FindMetafileAnswer(std::string_view Buffered, std::size_t Limit) {
  constexpr std::string_view ok = "KMP1 OK ", err = "KMP1 ERR ";
  const std::size_t eol = Buffered.find('\n');
  const std::string_view head = Buffered.substr(0, eol);
  const bool mayBeOk = head.substr(0, ok.size()) == ok.substr(0, std::min(ok.size(), head.size()));
  const bool mayBeErr = head.substr(0, err.size()) == err.substr(0, std::min(err.size(), head.size()));
  if (!mayBeOk && !mayBeErr) return {TAnswerFrame::Broken, 0};
  if (eol == std::string_view::npos) return {head.size() > 4096 ? TAnswerFrame::Broken : TAnswerFrame::Partial, 0};
  if (head.substr(0, err.size()) == err) return {TAnswerFrame::Whole, eol + 1};
  if (head.substr(0, ok.size()) != ok) return {TAnswerFrame::Broken, 0};
  // The drawing's length is the line's last number; the answer's parser checks the rest.
  const std::size_t blank = head.rfind(' ');
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(head.data() + blank + 1, head.data() + head.size(), n);
  if (ec != std::errc() || end != head.data() + head.size()) return {TAnswerFrame::Broken, 0};
  if (n > Limit) return {TAnswerFrame::TooLong, 0};
  const std::size_t whole = eol + 1 + std::size_t(n);
  if (Buffered.size() < whole) return {TAnswerFrame::Partial, 0};
  return {TAnswerFrame::Whole, whole};
}
