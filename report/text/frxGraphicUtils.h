#pragma once
// Text of report objects: simple formatting tags, wrapping (with syllable breaks for Russian
// words), measuring at 600 dpi and writing the laid-out lines glyph by glyph with corrected
// advances, so that a text breaks into the same lines on the screen at any zoom, on a bitmap
// and on paper.
// Declares TfrxHAlign, TfrxVAlign, TfrxHTMLTag, TfrxHTMLTags, TfrxHTMLTagsList, TfrxDrawText.
#include "core/System.h"
#include "core/Types.h"
#include "gui/GdiTypes.h"
#include "gui/GraphicsObjects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TFont;
class TMeasuringCanvas;
class TWideStrings;

KELM_ENUM(TfrxHAlign, haLeft, haRight, haCenter, haBlock)
KELM_ENUM(TfrxVAlign, vaTop, vaBottom, vaCenter)

// Where a wrapped line ends: at a blank (its record stays with the line), at a syllable (a
// hyphen is added), or inside a word that does not fit.
enum class TfrxLineBreak { Blank, Hyphen, InWord };

// The attributes of one character of laid-out text.
struct TfrxHTMLTag {
  int SourcePos = 0;   // 1-based in the object's source text (tags counted, 2 per line break)
  int FontSize = 0;    // points
  int ShiftDown = 0;   // 1 for subscript
  TFontStyles FontStyle;
  TColor FontColor = 0;
  bool SameAsPrevious = false;  // style, colour and size as the character before
  bool Reduced = false;         // FontSize differs from the default size
};

// One record per character of one laid-out line.
class TfrxHTMLTags {
public:
  int Count() const { return int(FItems.size() - FFirst); }
  TfrxHTMLTag& Items(int Index) { return FItems[FFirst + std::size_t(Index)]; }
  const TfrxHTMLTag& Items(int Index) const { return FItems[FFirst + std::size_t(Index)]; }
  void Add(const TfrxHTMLTag& Tag) { FItems.push_back(Tag); }

private:
  friend class TfrxHTMLTagsList;
  std::vector<TfrxHTMLTag> FItems;
  // A paragraph's records are parsed into one line and its wrapped lines are cut off its front:
  // the records before this one have gone to them. Cutting moves only the records cut.
  std::size_t FFirst = 0;
};

// The tag lines of one layout and the state of parsing.
class TfrxHTMLTagsList {
public:
  TfrxHTMLTagsList();
  ~TfrxHTMLTagsList();

  void Clear();
  void SetDefaults(TColor Color, int Size, TFontStyles Style);
  void SetDefaultStyle(TFontStyles Style) { FDefStyle = Style; }
  void NewLine();
  // Removes the tags from Line, adding a record for every plain character left to the last tag
  // line; the source position advances over the whole line.
  void ParseLine(std::u32string& Line);
  void AddCharTag();
  // Moves the records of the last tag line from Count on into a new line (see the .cpp).
  void SplitLastLine(int Count, TfrxLineBreak How);
  void AdvancePosition(int By) { FPosition += By; }

  int Count() const { return int(FLines.size()); }
  TfrxHTMLTags& Items(int Index) { return *FLines[std::size_t(Index)]; }

  bool AllowTags = true;
  TColor DefColor() const { return FDefColor; }
  int DefSize() const { return FDefSize; }
  TFontStyles DefStyle() const { return FDefStyle; }

private:
  // The tag at the "<" at Index (0-based) of Line; its length, 0 when it is none.
  int MatchTag(const std::u32string& Line, std::size_t Index);
  const TfrxHTMLTag* PreviousTag() const;

  std::unique_ptr<TfrxHTMLTags> TakeLine();
  std::vector<std::unique_ptr<TfrxHTMLTags>> FLines;
  std::vector<std::unique_ptr<TfrxHTMLTags>> FSpare;  // lines of earlier layouts, emptied
  TColor FDefColor = 0;
  int FDefSize = 10;
  TFontStyles FDefStyle;
  TColor FColor = 0;
  int FSize = 10;
  TFontStyles FStyle;
  int FShift = 0;
  int FPosition = 1;
};

// The text layout engine. A client holds it from Acquire to Release and calls AssignFont,
// SetLayoutOptions, SetSpacing, SetRects and LayoutText before any measure or drawing.
class TfrxDrawText {
public:
  static constexpr int ReferenceDpi = 600;
  static constexpr int ScreenDpi = 96;
  static constexpr double RefRatio = 6.25;  // ReferenceDpi / ScreenDpi
  // Larger fonts are measured and drawn at this size.
  static constexpr int MaxFontSize = 1000;

  TfrxDrawText();
  ~TfrxDrawText();
  TfrxDrawText(const TfrxDrawText&) = delete;
  TfrxDrawText& operator=(const TfrxDrawText&) = delete;

  void Acquire();
  void Release() { FBusy = false; }
  bool Busy() const { return FBusy; }

  void AssignFont(TFont* Font);
  void SetLayoutOptions(bool WordWrap, bool AllowTags, int Rotation, bool Clipped, bool WordBreak, bool RightToLeft);
  void SetSpacing(Extended LineSpacing, Extended CharSpacing, Extended ParagraphGap);
  void SetRects(const TRect& LayoutRect, const TRect& ClipRect, Extended ScaleX, Extended ScaleY);
  // With LayoutToFit, LayoutText wraps only as far as the lines the layout rectangle holds and
  // one more (the source text is kept whole): enough for UnusedHeight, SplitOffOverflow,
  // FittingText and OverflowStart, not for the other measures or drawing. The lines given
  // may be the first part of a longer text: TextContinues says more follows them, LastLineCut
  // that the last of them is cut short inside its paragraph. NeedsMoreText then tells whether
  // they were too few to say where the text splits.
  void SetLayoutToFit(bool Value, bool TextContinues = false, bool LastLineCut = false);
  bool NeedsMoreText() const { return FNeedsMoreText; }
  void LayoutText(const TWideStrings* Lines);
  void LayoutText(const std::vector<String>& Lines);

  // ---- measures, report pixels
  Extended LayoutHeight() const;
  Extended LayoutWidth();
  Extended LineStep() const;
  Extended UnusedHeight() const;
  // Drops the lines below the layout rectangle; the text they came from, starting in the state
  // of its first character.
  String SplitOffOverflow();
  String FittingText() const;
  // Where SplitOffOverflow would split, without splitting: the source line (0-based, of the
  // lines laid out) and the character in it (tags counted) where the rest begins, and the tags
  // that start the rest in the look of that character (empty without tags). False when every
  // line fits.
  bool OverflowStart(int& Line, int& Char, String& Prefix) const;

  // ---- output
  void DrawLayout(TCanvas* Canvas, TfrxHAlign HAlign, TfrxVAlign VAlign);

  // ---- the layout, for clients and tests
  int LineCount() const { return int(FLines.size()); }
  String Lines(int Index) const;
  // Bit 1: first line of a paragraph, bit 2: last line of it.
  int LineMarks(int Index) const { return FLines[std::size_t(Index)].Marks; }
  TfrxHTMLTagsList& Tags() { return *FTags; }
  TMeasuringCanvas* MeasuringCanvas() { return FCanvas.get(); }
  int Rotation() const { return FRotation; }
  int Options() const { return FOptions; }
  // The advances of the last line drawn, in target pixels.
  const std::vector<int>& Widths() const { return FWidths; }

  // ---- parts of the layout (public for tests)
  // Break positions after letter k (1-based) of an upper-case word.
  static std::vector<int> SyllableBreakPositions(const std::u32string& Word);
  // The first part of the word at W (1-based) that fits before the overflow at I, up to a
  // syllable break; empty when there is none.
  static std::u32string BreakWordAtSyllable(const std::u32string& Text, int W, int I, int E);
  // Widths of the characters of Text (the tag line Index gives their styles) on Canvas, each
  // with Extra added; running totals when Cumulative. The sum.
  int MeasureLineWidths(int Index, const std::u32string& Text, bool Cumulative, int Extra, TCanvas* Canvas);

private:
  struct TLine {
    std::u32string Text;
    int Marks = 0;
    // The levels the bidirectional algorithm gave its characters in their paragraph; empty
    // for a line that reads left to right as it is held.
    std::vector<std::uint8_t> Levels;
    // The widths of its characters on the reference canvas, kept when its paragraph was
    // measured whole in one look and fitted: drawing the line needs them again. Kept for the
    // font style, height and name they were measured in.
    std::vector<int> RefWidths;
    TFontStyles RefStyle;
    int RefHeight = 0, RefExtra = 0;
    String RefFont;
  };
  bool TakeKeptWidths(int Index, const std::u32string& Text, int Extra, int& Sum);
  template <class F> void LayoutLines(int Count, F Line);
  // Enough: the lines the layout needs (the rest of the paragraph goes on one line once it has
  // them); Cut: the paragraph is cut short, its text goes on beyond what is given.
  void WrapParagraph(std::u32string Text, int MaxWidth, int CharSpacing, int FirstWidth, std::size_t Enough,
                     bool Cut);
  // The index in the source text where the first line the layout rectangle does not hold
  // begins, and that line's first record; -1 when every line fits. Fit: the lines it holds.
  int OverflowPosition(TfrxHTMLTag& First, int& Fit) const;
  // Adds a line of the paragraph being wrapped that starts at its character Start (0-based).
  void AddLine(std::u32string Text, int Start);
  // Draws a line that holds text of both directions: its pieces of one direction and one look
  // from left to right, each where the widths of the pieces left of it end.
  void OutputVisualLine(TCanvas* Canvas, const TLine& Line, int X, int Y, int Index);
  void OutputLine(TCanvas* Canvas, const std::u32string& Text, int X, int Y, int Length, int Index,
                  TfrxHAlign Align);
  // Whether the target canvas measures a line as the reference canvas does (a printer at the
  // reference resolution, the same font and character extra, upright text).
  bool MeasuresAsReference(TCanvas* Canvas, int Extra);
  void SetCanvasFontHeight(TCanvas* Canvas, int Size);
  void SelectRotatedFont(TCanvas* Canvas);
  void DeselectRotatedFont(TCanvas* Canvas);
  int LineHeightRef() const { return FFontHeightRef; }

  std::unique_ptr<TMeasuringCanvas> FCanvas;
  std::unique_ptr<TfrxHTMLTagsList> FTags;
  std::vector<int> FWidths;
  // Kept between texts for their storage: every text of every page passes through them.
  std::vector<int> FExtents, FCumulative;
  // What the last MeasureLineWidths measured in: one style throughout, and which.
  bool FMeasuredOneLook = false;
  TFontStyles FMeasuredStyle;
  String FPart;
  std::vector<TLine> FLines;
  // The paragraph being wrapped and its levels, while it holds text of both directions.
  std::u32string FParagraph;
  std::vector<std::uint8_t> FParagraphLevels;
  std::u32string FSourceText;
  // Where each source line laid out begins in FSourceText.
  std::vector<int> FSourceLineStarts;
  int FFontSize = 10;
  int FFontHeightRef = 0;  // the measuring font's height, reference pixels (positive)
  Extended FCharSpacing = 0, FLineSpacing = 0, FParagraphGap = 0;
  int FOptions = 0;
  TRect FLayoutRect, FClipRect;
  Extended FScaleX = 1, FScaleY = 1;
  int FRotation = 0;
  bool FRightToLeft = false, FWordBreak = false, FWordWrap = true;
  bool FBusy = false;
  bool FLayoutToFit = false, FTextContinues = false, FLastLineCut = false, FNeedsMoreText = false;
  // During output.
  bool FPrinter = false;
  int FDpiX = 96, FDpiY = 96;
  HFONT FRotatedFont = nullptr;
  HGDIOBJ FReplacedFont = nullptr;
};

// True when Canvas is the printer layer's canvas, which sizes text by its own resolution.
bool IsPrinterCanvas(TCanvas* Canvas);
// Spreads N increments of Increment over Items[First..Last], evenly, by halving.
void DistributeIncrements(std::vector<int>& Items, int First, int Last, int Increment, int N);
// A copy of Font with escapement and orientation Rotation × 10; the caller deletes it.
HFONT CreateRotatedFont(TFont* Font, int Rotation);

// The process-wide engine, for text objects that belong to no report.
TfrxDrawText& SharedDrawText();

// Rotation in degrees, 0 to 359.
inline int NormalizeRotation(int Degrees) { return ((Degrees % 360) + 360) % 360; }
