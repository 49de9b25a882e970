// The designer's code editor on a 5,000-line PascalScript of about 200 KB:
// (a) Rehighlight against a plain std::string build of the CR LF text plus one hand-written
//     pass classifying comments, strings, numbers and words (aim <= 8 x);
// (b) one character typed at line 2,500 (ReplaceSelection, Rehighlight and the paint of the
//     view) against the same baseline (aim <= 10 x);
// (c) painting a view of 60 lines by 120 columns against bare QPainter drawing the same runs
//     in the same fonts (aim <= 2 x); again for the script with Chinese comments and strings,
//     whose characters the editor draws one by one in their two cells, where the bare runs
//     draw each run in one call.
#include "BenchText.h"
#include "BenchUtil.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"
#include "report/designer/code/frxSynMemo.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 5000;
constexpr int kViewLines = 60;
constexpr int kViewColumns = 120;

// A deterministic script: procedures with statements, comments, strings and numbers.
const std::vector<std::string>& Script() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> r;
    unsigned seed = 12345;
    // A fixed seed and wrapping unsigned arithmetic give the same script on every run. The comma
    // expression first advances the seed, then yields its bits 16 to 30, a value from 0 to 32767.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    // Twelve values of i make one procedure of 14 lines: two for the header, eleven statements and
    // an "end;". The size is tested only between rounds, and the last round adds two lines, so the
    // loop goes from 4996 to 4998 lines and the closing three bring the script to 5001.
    for (int i = 0; r.size() < static_cast<std::size_t>(kLines) - 3; ++i) {
      if (i % 12 == 0) {
        r.push_back("procedure Memo" + std::to_string(i) + "OnBeforePrint(Sender: TfrxComponent);");
        r.push_back("begin");
        continue;
      }
      switch (next() % 5) {
        case 0: r.push_back("  // total of the group " + std::to_string(next()) + ", kept for the footer"); break;
        case 1: r.push_back("  Memo1.Text := 'Amount: ' + FormatFloat('#,##0.00', " + std::to_string(next()) + ");"); break;
        case 2: r.push_back("  if Value > $" + std::to_string(next() % 9000 + 1000) + " then Total := Total + 1.5;"); break;
        case 3: r.push_back("  { a block comment about line " + std::to_string(i) + " }  Count := Count + 1;"); break;
        default: r.push_back("  for I := 0 to " + std::to_string(next() % 100) + " do Sum := Sum + I * 2;"); break;
      }
      if (i % 12 == 11) r.push_back("end;");
    }
    r.push_back("begin");
    r.push_back("  ShowMessage('done');");
    r.push_back("end.");
    return r;
  }();
  return lines;
}

// The same script with its comments and strings in Chinese, as the program's users write them.
const std::vector<std::string>& ChineseScript() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> r;
    // Replaces the first match only and returns the line unchanged when there is none, so every
    // phrase can be tried on every line. The phrases must repeat the wording in Script() exactly,
    // or the line stays English.
    auto replaced = [](std::string l, const std::string& from, const std::string& to) {
      if (std::size_t at = l.find(from); at != std::string::npos) l.replace(at, from.size(), to);
      return l;
    };
    for (std::string l : Script()) {
      l = replaced(l, "total of the group", "本组合计，");
      l = replaced(l, "kept for the footer", "留给页脚显示");
      l = replaced(l, "'Amount: '", "'金额：'");
      l = replaced(l, "a block comment about line", "关于这一行的块注释");
      r.push_back(l);
    }
    return r;
  }();
  return lines;
}

bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

const std::vector<std::string>& Keywords() {
  // binary_search in PlainClassify needs this order, and the words must be lower case because each
  // word is lowered before the lookup. The sort keeps the order right wherever a new word is
  // added.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w{"and",   "array", "begin", "break", "case",      "const", "continue", "div",
                               "do",    "downto", "else", "end",   "except",    "exit",  "finally",  "for",
                               "function", "goto", "if",  "in",    "is",        "label", "mod",      "not",
                               "of",    "or",    "procedure", "program", "repeat", "shl", "shr",     "then",
                               "to",    "try",   "until", "uses",  "var",       "while", "with",     "xor"};
    std::sort(w.begin(), w.end());
    return w;
  }();
  return words;
}

// The baseline: the CR LF text and a kind per byte from one pass over it.
std::string PlainClassify(const std::vector<std::string>& Lines) {
  std::string text;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += Lines[i];
  }
  std::string kinds(text.size(), static_cast<char>(ckText));
  const std::size_t n = text.size();
  std::string word;
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    // Starting one past i guarantees progress: a character that no branch claims, such as ';',
    // becomes a token of one byte with kind ckText.
    std::size_t j = i + 1;
    char kind = ckText;
    if (c == ' ' || c == '\r' || c == '\n') {
      kind = ckComment;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (j < n && text[j] != '\r') ++j;
      // The scan stops before the '\r', so the line break is classified by the blank branch on the
      // next turns.
      kind = ckComment;
    } else if (c == '{') {
      while (j < n && text[j] != '}') ++j;
      // j rests on the closing brace, and one more takes it into the comment. When the brace is
      // missing j is already n, and min keeps the fill inside the buffer.
      j = std::min(n, j + 1);
      kind = ckComment;
    } else if (c == '\'') {
      while (j < n && text[j] != '\'') ++j;
      // A doubled quote inside a string ends one token and starts the next; both are ckString, so
      // the kinds come out the same as for a single token.
      j = std::min(n, j + 1);
      kind = ckString;
    } else if ((c >= '0' && c <= '9') || c == '$') {
      while (j < n && (IsWordChar(text[j]) || text[j] == '.')) ++j;
      // Letters and dots are taken along, so hexadecimal digits after '$' and fractions stay
      // whole: "1.5;" gives three bytes of ckNumber, and the ';' is left for the next turn.
      kind = ckNumber;
    } else if (IsWordStart(c)) {
      while (j < n && IsWordChar(text[j])) ++j;
      word.assign(text, i, j - i);
      // The cast to unsigned char is required because tolower is undefined for negative values
      // other than EOF.
      for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      kind = std::binary_search(Keywords().begin(), Keywords().end(), word) ? ckKeyword : ckText;
    }
    std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(i), kinds.begin() + static_cast<std::ptrdiff_t>(j), kind);
    i = j;
  }
  return kinds;
}

// The editor in a shown form, sized to a view of 60 lines by 120 columns, holding the script.
struct TEditor {
  TForm* Form;
  TfrxSyntaxMemo* Memo;
  explicit TEditor(const std::vector<std::string>& Lines) {
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1400, 1100);
    Memo = new TfrxSyntaxMemo(Form);
    Memo->SetParent(Form);
    Memo->SetBounds(0, 0, 1200, 1000);
    Form->Show();
    Application->ProcessMessages();
    Memo->SetLanguageName("PascalScript");
    TStringList list;
    for (const std::string& l : Lines) list.Add(l);
    Memo->SetLines(&list);
    // The bars come and go with the size, so the view is fitted in a few steps.
    for (int i = 0; i < 4; ++i) {
      // Each round adds the missing columns and lines in pixels, or takes off the surplus: at 110
      // visible columns and 8 pixels a character, the width grows by 80. Once the view fits, the
      // differences are zero and further rounds change nothing. Messages are processed so that the
      // next round measures the new layout.
      Memo->SetBounds(0, 0, Memo->Width() + (kViewColumns - Memo->VisibleColumns()) * Memo->CharWidth(),
                      Memo->Height() + (kViewLines - Memo->VisibleLines()) * Memo->LineHeight());
      Application->ProcessMessages();
    }
  }
  ~TEditor() { delete Form; }
};

// Built on first use, which must come after InitApplication because the constructor shows a form.
// It is never deleted, and the benchmarks share it, so characters typed by BM_TypeCharacter are
// still in the script for those that run later.
TEditor& Editor() {
  static TEditor* e = new TEditor(Script());
  return *e;
}
TEditor& ChineseEditor() {
  static TEditor* e = new TEditor(ChineseScript());
  return *e;
}

void BM_Rehighlight(benchmark::State& state) {
  TfrxSyntaxMemo* memo = Editor().Memo;
  for (auto _ : state) memo->Rehighlight();
  benchmark::DoNotOptimize(memo->AttrLine(2500));
  std::size_t bytes = 0;
  // Two bytes per line stand for CR LF, the last line included, so the count is two higher than
  // the length of the text PlainClassify builds.
  for (const std::string& l : Script()) bytes += l.size() + 2;
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Rehighlight)->Unit(benchmark::kMillisecond);

void BM_PlainClassify(benchmark::State& state) {
  const std::vector<std::string>& lines = Script();
  for (auto _ : state) benchmark::DoNotOptimize(PlainClassify(lines));
}
BENCHMARK(BM_PlainClassify)->Unit(benchmark::kMillisecond);

void BM_TypeCharacter(benchmark::State& state) {
  TfrxSyntaxMemo* memo = Editor().Memo;
  TBitmap view;
  view.SetSize(memo->ClientWidth(), memo->ClientHeight());
  // Set once, outside the timed loop; every iteration then types at the place where the previous
  // one left the caret, so the line grows with the number of iterations.
  memo->MoveCaretTo(5, 2500);
  for (auto _ : state) {
    memo->ReplaceSelection("x");
    memo->PaintOn(view.Canvas());
  }
  // Line counts from zero while the caret's line counts from one, so this is the line typed into.
  benchmark::DoNotOptimize(memo->Line(2499));
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMillisecond);

// The parameter hides the function of the same name even inside its own default argument, hence
// the :: before Editor().
void BM_PaintViewWith(benchmark::State& state, bool Cold, TEditor& Editor = ::Editor()) {
  TfrxSyntaxMemo* memo = Editor.Memo;
  // QPainterRunsOf makes the same move, so that both sides of the ratio draw the same part of the
  // script.
  memo->MoveCaretTo(1, 2500 + kViewLines);
  TBitmap view;
  view.SetSize(memo->ClientWidth(), memo->ClientHeight());
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    memo->PaintOn(view.Canvas());
  }
  // The fitting in TEditor stops after four rounds without checking its result; these counters
  // show the view that was really painted.
  state.counters["lines"] = memo->VisibleLines();
  state.counters["columns"] = memo->VisibleColumns();
}
void BM_PaintView(benchmark::State& state) { BM_PaintViewWith(state, false); }
void BM_PaintViewCold(benchmark::State& state) { BM_PaintViewWith(state, true); }
void BM_PaintChineseView(benchmark::State& state) { BM_PaintViewWith(state, false, ChineseEditor()); }
BENCHMARK(BM_PaintView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintViewCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintChineseView)->Unit(benchmark::kMillisecond);

// The same runs drawn with QPainter: per line, a background fill and the text of each run of
// one kind in its font and colour.
void QPainterRunsOf(benchmark::State& state, TEditor& Editor) {
  TfrxSyntaxMemo* memo = Editor.Memo;
  memo->MoveCaretTo(1, 2500 + kViewLines);
  struct TRun {
    int X, Y, Kind;
    QString Text;
  };
  // The runs are collected before the timed loop, so reading lines, converting them and splitting
  // them by kind cost the baseline nothing.
  std::vector<TRun> runs;
  const int cw = memo->CharWidth(), lh = memo->LineHeight(), g = memo->GutterWidth();
  for (int line = memo->TopOffset(); line < memo->TopOffset() + memo->VisibleLines(); ++line) {
    // Decoded to code points so that one index c serves both the text and the kinds; with UTF-8
    // bytes a Chinese character would take three positions.
    const std::u32string text = Utf8ToUtf32(memo->Line(line));
    const std::string kinds = memo->AttrLine(line);
    // Cuts the line at the right edge of the view. For a line that ends left of LeftOffset, last
    // is not above the starting c and no run is added.
    const int last = std::min<int>(static_cast<int>(text.size()), memo->LeftOffset() + memo->VisibleColumns());
    for (int c = memo->LeftOffset(); c < last;) {
      // Extends the run while the kind stays the same. With no horizontal scroll, five characters
      // of one kind and three of another give runs at X = g and X = g + 5 * cw.
      int e = c + 1;
      while (e < last && kinds[e] == kinds[c]) ++e;
      runs.push_back({g + (c - memo->LeftOffset()) * cw, (line - memo->TopOffset()) * lh, kinds[c],
                      QString::fromStdU32String(text.substr(c, e - c))});
      c = e;
    }
  }
  // Both arrays are indexed directly by the kind, so every value from AttrLine must lie between 0
  // and 6; a new kind needs a larger size here and in the loop.
  QFont fonts[7];
  QColor colors[7];
  for (int k = 0; k < 7; ++k) {
    fonts[k].setFamily("Liberation Mono");
    fonts[k].setPixelSize(13);
    fonts[k].setBold(k == ckKeyword);
    fonts[k].setItalic(k == ckComment);
    fonts[k].setKerning(false);
    colors[k] = k == ckComment || k == ckString ? QColor(0, 0, 128) : k == ckNumber ? QColor(0, 128, 0) : Qt::black;
  }
  // drawText with a point takes the baseline, not the top, so the ascent is added to each row's Y.
  // One value for all kinds keeps the runs of a line on a common baseline.
  const int ascent = QFontMetrics(fonts[ckKeyword]).ascent();
  // The new image's pixels are uninitialised; the white fill at the start of each iteration covers
  // them all.
  QImage image(memo->ClientWidth(), memo->ClientHeight(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.fillRect(QRect(0, 0, g - 2, image.height()), QColor(0xD4, 0xD0, 0xC8));
    for (const TRun& r : runs) {
      p.fillRect(QRect(r.X, r.Y, static_cast<int>(r.Text.size()) * cw, lh), Qt::white);
      p.setFont(fonts[r.Kind]);
      p.setPen(colors[r.Kind]);
      p.drawText(QPoint(r.X, r.Y + ascent), r.Text);
    }
  }
  state.counters["runs"] = static_cast<double>(runs.size());
}
void BM_QPainterRuns(benchmark::State& state) { QPainterRunsOf(state, Editor()); }
void BM_QPainterChineseRuns(benchmark::State& state) { QPainterRunsOf(state, ChineseEditor()); }
BENCHMARK(BM_QPainterRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterChineseRuns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before InitApplication, since Qt chooses its platform when the application object is
  // created. The final 0 keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    // Each row gives a label, the measured benchmark, its baseline and the ratio aimed at. The
    // benchmarks are named by strings, so renaming a function means changing its rows here too.
    bench::PrintRatioRows(times, {
        {"Rehighlight of 5,000 lines against a plain build and classifying pass", "BM_Rehighlight",
         "BM_PlainClassify", 8.0},
        {"one character typed at line 2,500 (replace, rehighlight, paint) against the same pass",
         "BM_TypeCharacter", "BM_PlainClassify", 10.0},
        {"painting a 60 x 120 view against bare QPainter runs", "BM_PaintView", "BM_QPainterRuns", 2.0},
        {"painting a 60 x 120 view against bare QPainter runs, no text kept between iterations", "BM_PaintViewCold",
         "BM_QPainterRuns", 2.0},
        {"painting a 60 x 120 view of Chinese comments and strings against bare QPainter runs",
         "BM_PaintChineseView", "BM_QPainterChineseRuns", 2.0},
    });
  });
}
