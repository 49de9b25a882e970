// The code editor's text model driven through real keys and mouse: undo, Tab, Enter with
// indent and bookmarks, Backspace with unindent, Del, block indent, selection, clipboard,
// find, moves, whole characters and long lines.
#include "CodeEditorFixture.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Caret.h"
#include "gui/Clipbrd.h"
#include "gui/Edit.h"

#include <string>

using Lines = std::vector<String>;

// ---------------------------------------------------------------- undo

TEST_F(CodeEditorTest, TypedRunAfterACaretMoveUndoesAsOneStep) {
  SetText({"x", "yz"});
  Key(Qt::Key_Down);
  Key(Qt::Key_End);
  Type("abc");
  EXPECT_EQ(Text(), (Lines{"x", "yzabc"}));
  EXPECT_TRUE(Memo->Modified());
  Ctrl(Qt::Key_Z);
  EXPECT_EQ(Text(), (Lines{"x", "yz"}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 2})) << "the caret returns to where the run began";
  Ctrl(Qt::Key_Z);
  EXPECT_EQ(Text(), (Lines{"x", "yz"})) << "an empty undo list does nothing";
}

// The undo list holds at most 32 steps and drops the oldest one when another arrives, so the text
// can no longer be brought back to its very start.
TEST_F(CodeEditorTest, OnlyTheLast32StepsCanBeUndone) {
  SetText({""});
  for (int i = 0; i < 33; ++i) Key(Qt::Key_Return);
  ASSERT_EQ(Memo->LineCount(), 34);
  EXPECT_EQ(Memo->UndoCount(), 32);
  // 33 Enters make 34 lines, and the 32 steps kept take back 32 of them: 34 - 32 = 2. The last 8
  // presses meet an empty list and change nothing.
  for (int i = 0; i < 40; ++i) Ctrl(Qt::Key_Z);
  EXPECT_EQ(Memo->LineCount(), 2) << "the first step is lost";
}

TEST_F(CodeEditorTest, SetLinesResetsCaretViewSelectionAndUndo) {
  SetText({"abc", "def"});
  // The typed run and the selection give SetText something to reset: an undo step, a caret away
  // from (1, 1) and a marked character.
  Type("zz");
  Key(Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(Memo->HasSelection());
  SetText({"one", "two", "three"});
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 1}));
  EXPECT_FALSE(Memo->HasSelection());
  EXPECT_EQ(Memo->UndoCount(), 0);
  // If an old step survived the new text, this key would apply it to lines it was not recorded
  // for.
  Ctrl(Qt::Key_Z);
  EXPECT_EQ(Text(), (Lines{"one", "two", "three"}));
}

// ---------------------------------------------------------------- Tab, Enter, Backspace, Del

TEST_F(CodeEditorTest, TabFillsToTheNextStopFromTheCaretOrTheReplacedSelection) {
  // Column is where the caret stands or, with SelectWord, the cell double-clicked; CaretColumn is
  // the caret's column after the Tab. Columns count from 1.
  struct Case {
    const char* Name;
    const char* Line;
    int Column;
    bool SelectWord;
    const char* Expect;
    int CaretColumn;
  };
  // The stops met here are columns 8 and 16. From column 1 Tab inserts 7 blanks, and from column
  // 8, already a stop, it inserts 8. With "abc" selected the word goes first, so 7 blanks are put
  // before " def". At column 5 of "ab" two blanks fill the gap and three more reach column 8.
  const Case cases[] = {
      {"column 1", "x", 1, false, "       x", 8},
      {"column 8", "abcdefgx", 8, false, "abcdefg        x", 16},
      {"selected word", "abc def", 2, true, "        def", 8},
      {"beyond the line end", "ab", 5, false, "ab     ", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetText({c.Line});
    if (c.SelectWord) DoubleClickCell(c.Column, 1);
    else Memo->MoveCaretTo(c.Column, 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Memo->Line(0), c.Expect);
    EXPECT_EQ(Memo->CaretPos().X, c.CaretColumn);
    EXPECT_FALSE(Memo->HasSelection());
  }
}

// Focus arriving in the editor (a tab switched to the code, a click from another control)
// edits nothing: only the Enter key breaks a line.
TEST_F(CodeEditorTest, TakingTheFocusLeavesTheTextAndTheModifiedFlagAlone) {
  SetText({"begin", "end."});
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(0, 370, 100, 21);
  // The focus has to be elsewhere first, or the SetFocus on the editor below would be no change
  // and the test would prove nothing.
  other->SetFocus();
  // Cleared after the text is set and the focus has left, so a flag found set at the end can come
  // only from the focus arriving.
  Memo->SetModified(false);
  Memo->SetFocus();
  // Messages still queued by the focus change are handled before the text is read, so a late edit
  // would be seen too.
  Application->ProcessMessages();
  EXPECT_EQ(Text(), (Lines{"begin", "end."}));
  EXPECT_FALSE(Memo->Modified());
}

// Where Enter is pressed decides what happens to a bookmark: at column 1 the whole line moves down
// and takes it along, while further right the line's start, and the bookmark with it, stays.
TEST_F(CodeEditorTest, EnterIndentsLikeTheLineAndMovesBookmarksWithTheirLines) {
  SetText({"  begin", "end."});
  Key(Qt::Key_End);
  Key(Qt::Key_Return);
  EXPECT_EQ(Text(), (Lines{"  begin", "  ", "end."}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 2}));

  SetText({"a", "b", "c"});
  Memo->MoveCaretTo(1, 2);
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(Memo->Bookmark(3), 1);
  Key(Qt::Key_Return);
  EXPECT_EQ(Text(), (Lines{"a", "", "b", "c"}));
  EXPECT_EQ(Memo->Bookmark(3), 2) << "the bookmark stays on \"b\"";

  Memo->MoveCaretTo(2, 3);  // Enter right of column 1 leaves the bookmark where it is
  Key(Qt::Key_Return);
  EXPECT_EQ(Text(), (Lines{"a", "", "b", "", "c"}));
  EXPECT_EQ(Memo->Bookmark(3), 2);
}

TEST_F(CodeEditorTest, EnterInsideAVeryLongLineKeepsBothPartsWhole) {
  const std::string longLine(3000, 'q');
  SetText({longLine.c_str()});
  // The break at column 10 leaves 9 characters above and 3000 - 9 = 2991 below, so End on the
  // second line must reach column 2992.
  Memo->MoveCaretTo(10, 1);
  Key(Qt::Key_Return);
  ASSERT_EQ(Memo->LineCount(), 2);
  EXPECT_EQ(Memo->Line(0), std::string(9, 'q'));
  EXPECT_EQ(Memo->Line(1), std::string(2991, 'q'));
  Key(Qt::Key_End);
  EXPECT_EQ(Memo->CaretPos().X, 2992) << "the end of a line beyond 1024 characters is reachable";
}

TEST_F(CodeEditorTest, BackspaceDeletesJoinsAndUnindents) {
  // Start and Caret set the scene, Expect and CaretAfter are read after a single Backspace. Both
  // points are column, then line, counted from 1.
  struct Case {
    const char* Name;
    std::vector<const char*> Start;
    TPoint Caret;
    Lines Expect;
    TPoint CaretAfter;
  };
  // Only blanks before the caret count as indent to remove. With the caret at column 5 after four
  // blanks and an indent of 2 above, two blanks go and the caret lands at column 3. On the line of
  // six blanks the caret at column 5 has four before it; the line above starts at column 1, so
  // those four go and two remain.
  const Case cases[] = {
      {"a character", {"abc"}, {3, 1}, {"ac"}, {2, 1}},
      {"beyond the line end only moves", {"ab"}, {5, 1}, {"ab"}, {4, 1}},
      {"unindent to the indent above", {"  y", "    x"}, {5, 2}, {"  y", "  x"}, {3, 2}},
      {"no smaller indent above: one blank", {"    y", "  x"}, {3, 2}, {"    y", " x"}, {2, 2}},
      {"first line: one blank", {"   x"}, {4, 1}, {"  x"}, {3, 1}},
      {"a blank line unindents", {"x", "      "}, {5, 2}, {"x", "  "}, {1, 2}},
      {"column 1 joins, trailing blanks of the line above go", {"ab   ", "cd"}, {1, 2}, {"abcd"}, {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringList list;
    for (const char* l : c.Start) list.Add(l);
    Memo->SetLines(&list);
    Memo->MoveCaretTo(c.Caret.X, c.Caret.Y);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), c.Expect);
    EXPECT_EQ(Memo->CaretPos(), c.CaretAfter);
  }
}

TEST_F(CodeEditorTest, DelDeletesOrPullsUpTheNextLineAndMovesBookmarks) {
  SetText({"ab", "  cd  ", "ef"});
  // The bookmark is put on "ef", index 2, a line below the two being joined. It must move up to
  // index 1 when the join removes a line.
  Memo->SetBookmark(5, 2);
  // Column 5 lies two columns beyond the end of "ab". Two blanks fill that gap, then "  cd"
  // follows with its own two, which makes the four in the result; the blanks after "cd" are
  // dropped.
  Memo->MoveCaretTo(5, 1);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Text(), (Lines{"ab    cd", "ef"})) << "filled with blanks up to the caret";
  EXPECT_EQ(Memo->Bookmark(5), 1);
  Memo->MoveCaretTo(1, 1);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Memo->Line(0), "b    cd");
}

TEST_F(CodeEditorTest, SelectAllThenDelLeavesOneEmptyLine) {
  SetText({"procedure A;", "begin", "end;"});
  Ctrl(Qt::Key_A);
  // Line breaks in the selected text are CR LF and stand only between lines, with none after the
  // last.
  EXPECT_EQ(Memo->SelectedText(), "procedure A;\r\nbegin\r\nend;");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{5, 3}));
  Key(Qt::Key_Delete);
  // Even an emptied text keeps one line, so the caret still has a line to stand on at (1, 1).
  EXPECT_EQ(Text(), (Lines{""}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 1}));
}

TEST_F(CodeEditorTest, CtrlYDeletesTheCaretLineAndOnlyEmptiesTheLast) {
  SetText({"a", "b", "c"});
  Memo->MoveCaretTo(1, 2);
  Ctrl(Qt::Key_Y);
  EXPECT_EQ(Text(), (Lines{"a", "c"}));
  // On the last line Ctrl+Y keeps the line and clears its text, and the caret goes from column 2
  // back to column 1.
  Memo->MoveCaretTo(2, 2);
  Ctrl(Qt::Key_Y);
  EXPECT_EQ(Text(), (Lines{"a", ""}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 2}));
}

// ---------------------------------------------------------------- block indent, selection

TEST_F(CodeEditorTest, DraggedBlockIndentsAndUnindentsExactlyItsLines) {
  SetText({"a", "b", "c"});
  Drag({1, 1}, {1, 3});
  EXPECT_EQ(Memo->SelStart(), (TPoint{1, 1}));
  EXPECT_EQ(Memo->SelEnd(), (TPoint{1, 3}));
  Ctrl(Qt::Key_I);
  EXPECT_EQ(Text(), (Lines{"  a", "  b", "c"}));
  EXPECT_TRUE(Memo->HasSelection()) << "the selection stays";
  Ctrl(Qt::Key_U);
  EXPECT_EQ(Text(), (Lines{"a", "b", "c"}));

  // The indents are 3 and 1, and the empty line does not count as 0. The smallest, 1, is taken
  // from both lines, so the block keeps its shape.
  SetText({"   x", "", " y"});
  Ctrl(Qt::Key_A);
  Ctrl(Qt::Key_U);
  EXPECT_EQ(Text(), (Lines{"  x", "", "y"})) << "the smallest indent of the non-blank lines, at most 2";
}

TEST_F(CodeEditorTest, ShiftMovesExtendFromTheAnchorAndPlainMovesClear) {
  SetText({"hello world", "second"});
  // Column 3 becomes the anchor. Two steps right and one down move only the other end, to (5, 2),
  // so the selection runs from the first "l" of "hello" to the "o" of "second".
  Memo->MoveCaretTo(3, 1);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Memo->SelStart(), (TPoint{3, 1}));
  EXPECT_EQ(Memo->SelEnd(), (TPoint{5, 2}));
  EXPECT_EQ(Memo->SelectedText(), "llo world\r\nseco");
  Key(Qt::Key_Left);
  EXPECT_FALSE(Memo->HasSelection());
}

TEST_F(CodeEditorTest, TypingReplacesTheSelectionAndSelectedTextClipsAtLineEnds) {
  SetText({"ab", "cd"});
  Memo->MoveCaretTo(7, 1);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Memo->SelectedText(), "cd") << "from beyond the end of line 1: the next line's start";
  SetText({"abcdef"});
  DoubleClickCell(3, 1);
  EXPECT_EQ(Memo->SelectedText(), "abcdef");
  Type("X");
  EXPECT_EQ(Text(), (Lines{"X"}));
}

TEST_F(CodeEditorTest, ClipboardKeys) {
  SetText({"alpha beta"});
  DoubleClickCell(2, 1);
  // Ctrl+Insert copies, Shift+Insert pastes and Shift+Delete cuts; these keys work beside Ctrl+V
  // and Ctrl+X used further down.
  Key(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(Clipboard()->AsText(), "alpha");
  Key(Qt::Key_End);
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Memo->Line(0), "alpha betaalpha");
  // Two kinds of line break are mixed on purpose: CR LF and a lone LF must each start a new line,
  // so three pieces land on three lines.
  Clipboard()->SetAsText("x\r\ny\nz");
  Ctrl(Qt::Key_V);
  EXPECT_EQ(Text(), (Lines{"alpha betaalphax", "y", "z"}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 3})) << "after the pasted text, whatever its line breaks";
  Memo->MoveCaretTo(1, 2);
  Key(Qt::Key_End, Qt::ShiftModifier);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Clipboard()->AsText(), "y");
  EXPECT_EQ(Text(), (Lines{"alpha betaalphax", "", "z"}));
  Ctrl(Qt::Key_X);  // no selection: nothing
  EXPECT_EQ(Clipboard()->AsText(), "y");
}

TEST_F(CodeEditorTest, PastingLinesAtColumn1TakesTheBookmarkDownWithItsLine) {
  SetText({"a", "b"});
  Memo->SetBookmark(0, 1);
  Memo->SetCodeLineMark(2, true);
  Memo->MoveCaretTo(1, 2);
  Memo->ReplaceSelection("p\r\nq\r\n");
  EXPECT_EQ(Text(), (Lines{"a", "p", "q", "b"}));
  EXPECT_EQ(Memo->Bookmark(0), 3);
  EXPECT_TRUE(Memo->HasCodeLineMark(4));
  EXPECT_FALSE(Memo->HasCodeLineMark(2));
}

// ---------------------------------------------------------------- find

TEST_F(CodeEditorTest, SearchTextSelectsSuccessiveMatches) {
  // The searches of one case run in a chain, each starting where the one before left the offset.
  // Once Starts is used up, one more search must fail.
  struct Case {
    const char* Name;
    std::vector<const char*> Text;
    const char* Needle;
    bool CaseSensitive;
    std::vector<TPoint> Starts;  // each successful search: column, line of the match
  };
  // Matches do not overlap. In "aaaa" the first "aa" is at offset 1 and leaves the offset at 3, so
  // the next is found at column 3, not 2.
  const Case cases[] = {
      {"two lines", {"aaaa", "b"}, "aa", false, {{1, 1}, {3, 1}}},
      {"one line", {"aaaa"}, "aa", false, {{1, 1}, {3, 1}}},
      {"ignoring case, second line", {"x", "Begin BEGIN"}, "begin", false, {{1, 2}, {7, 2}}},
      {"case-sensitive", {"Begin begin"}, "begin", true, {{7, 1}}},
      {"Chinese", {"打印", "报表打印"}, "打印", false, {{1, 1}, {3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringList list;
    for (const char* l : c.Text) list.Add(l);
    Memo->SetLines(&list);
    int offset = 0;
    // The length is added to a column and to an offset below, so it has to count characters as
    // they do: 2 for the Chinese needle.
    const int length = Length(c.Needle);
    for (const TPoint& at : c.Starts) {
      // The offset is both input and output: 0 starts from the beginning, and a match sets it just
      // past its last character. The caret, however, goes to the start of the match.
      ASSERT_TRUE(Memo->SearchText(c.Needle, c.CaseSensitive, offset));
      EXPECT_EQ(Memo->SelStart(), at);
      EXPECT_EQ(Memo->SelEnd(), (TPoint{at.X + length, at.Y}));
      EXPECT_EQ(Memo->CaretPos(), at);
      // The comparison ignores case because "begin" also finds "Begin" and "BEGIN", and the
      // selection keeps the text's own spelling.
      EXPECT_TRUE(AnsiSameText(Memo->SelectedText(), c.Needle));
      EXPECT_EQ(offset, Memo->PointToOffset(at) + length);
    }
    const int before = offset;
    EXPECT_FALSE(Memo->SearchText(c.Needle, c.CaseSensitive, offset));
    EXPECT_EQ(offset, before) << "a failed search changes nothing";
  }
}

// ---------------------------------------------------------------- moves

TEST_F(CodeEditorTest, ClickInTheGutterPutsTheCaretInColumn1) {
  SetText({"first", "second", "third"});
  guitest::Click(Memo, {5, CellPoint(1, 3).Y});
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 3}));
  ClickCell(4, 2);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{4, 2}));
  ClickCell(40, 1);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{40, 1})) << "the caret is free beyond the line end";
}

TEST_F(CodeEditorTest, HomeEndAndWordMoves) {
  struct Case {
    const char* Name;
    int QtKey;
    Qt::KeyboardModifiers Mods;
    TPoint From;
    TPoint To;
  };
  const Case cases[] = {
      {"End after the last non-blank", Qt::Key_End, Qt::NoModifier, {1, 1}, {14, 1}},
      {"Home", Qt::Key_Home, Qt::NoModifier, {9, 2}, {1, 2}},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, {1, 1}, {6, 3}},
      {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, {3, 3}, {1, 1}},
      {"Ctrl+Left to the word start", Qt::Key_Left, Qt::ControlModifier, {11, 1}, {8, 1}},
      {"Ctrl+Left over punctuation", Qt::Key_Left, Qt::ControlModifier, {7, 1}, {1, 1}},
      {"Ctrl+Left from beyond the end", Qt::Key_Left, Qt::ControlModifier, {30, 1}, {8, 1}},
      {"Ctrl+Left at column 1", Qt::Key_Left, Qt::ControlModifier, {1, 2}, {16, 1}},
      {"Ctrl+Right to the next word", Qt::Key_Right, Qt::ControlModifier, {1, 1}, {8, 1}},
      {"Ctrl+Right on trailing blanks", Qt::Key_Right, Qt::ControlModifier, {14, 1}, {16, 1}},
      {"Ctrl+Right at the end", Qt::Key_Right, Qt::ControlModifier, {16, 1}, {5, 2}},
      {"Left stops at 1", Qt::Key_Left, Qt::NoModifier, {1, 2}, {1, 2}},
      {"Up keeps the column", Qt::Key_Up, Qt::NoModifier, {20, 3}, {20, 2}},
      {"Down stops at the last line", Qt::Key_Down, Qt::NoModifier, {2, 3}, {2, 3}},
  };
  // One text serves all cases, since moves edit nothing; each case places the caret itself.
  SetText({"alpha, beta_2  ", "    gamma", "delta"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Memo->MoveCaretTo(c.From.X, c.From.Y);
    Key(c.QtKey, c.Mods);
    EXPECT_EQ(Memo->CaretPos(), c.To);
  }
}

TEST_F(CodeEditorTest, PageKeysMoveViewAndCaretTogether) {
  TStringList list;
  for (int i = 1; i <= 100; ++i) list.Add("line " + IntToStr(i));
  Memo->SetLines(&list);
  // The number of lines in view depends on the font and the editor's height, so the expectations
  // are worked out from it.
  const int v = Memo->VisibleLines();
  ASSERT_GT(v, 5);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(Memo->TopOffset(), v - 1);
  EXPECT_EQ(Memo->CaretPos().Y, v);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(Memo->TopOffset(), 0);
  EXPECT_EQ(Memo->CaretPos().Y, 1);
  Ctrl(Qt::Key_End);
  EXPECT_EQ(Memo->CaretPos().Y, 100);
  EXPECT_EQ(Memo->TopOffset(), 100 - v);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(Memo->TopOffset(), 99) << "the last line at the top of the view";
  EXPECT_EQ(Memo->CaretPos().Y, 100);
}

TEST_F(CodeEditorTest, TheScrollBarsShowTheViewAndMoveIt) {
  TStringList list;
  for (int i = 1; i <= 100; ++i) list.Add("x");
  Memo->SetLines(&list);
  EXPECT_EQ(Memo->VertRange(), 100);
  EXPECT_EQ(Memo->VertPage(), Memo->VisibleLines());
  EXPECT_EQ(Memo->LargeStep(), Memo->VisibleLines());
  EXPECT_EQ(Memo->HorzRange(), 1024);
  EXPECT_EQ(Memo->HorzPage(), Memo->VisibleColumns());
  SendMessage(Memo->Handle(), WM_VSCROLL, MakeWParam(SB_PAGEDOWN, 0), 0);
  // The scroll bar's page is the full view, one line more than the PageDown key moves.
  EXPECT_EQ(Memo->TopOffset(), Memo->VisibleLines());
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 1})) << "scrolling leaves the caret where it is";
  SendMessage(Memo->Handle(), WM_HSCROLL, MakeWParam(SB_LINERIGHT, 0), 0);
  EXPECT_EQ(Memo->LeftOffset(), 1);
  // The caret is already in column 1, yet the key still scrolls the view back to it in both
  // directions.
  Key(Qt::Key_Home);
  EXPECT_EQ(Memo->LeftOffset(), 0);
  EXPECT_EQ(Memo->TopOffset(), 0) << "a caret move brings the caret into view";
}

TEST_F(CodeEditorTest, TheSystemCaretStandsInTheCaretsCell) {
  SetText({"abc", "def"});
  Memo->MoveCaretTo(3, 2);
  TPoint p;
  // GetCaretPos does not say whose caret it reads, so the test first makes sure that it is the
  // editor's.
  ASSERT_EQ(CaretWindow(), Memo->Handle());
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p, (TPoint{Memo->GutterWidth() + 2 * Memo->CharWidth(), Memo->LineHeight()}));
  // Three steps make the left offset 3, which puts the caret's cell 2 outside the view.
  SendMessage(Memo->Handle(), WM_HSCROLL, MakeWParam(SB_LINERIGHT, 0), 0);
  SendMessage(Memo->Handle(), WM_HSCROLL, MakeWParam(SB_LINERIGHT, 0), 0);
  SendMessage(Memo->Handle(), WM_HSCROLL, MakeWParam(SB_LINERIGHT, 0), 0);
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p, (TPoint{-100, -100})) << "scrolled out of view to the left";
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(0, 380, 100, 21);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_NE(CaretWindow(), Memo->Handle()) << "the caret goes with the focus";
}

TEST_F(CodeEditorTest, WheelScrollsOneLinePerNotch) {
  TStringList list;
  for (int i = 1; i <= 100; ++i) list.Add("x");
  Memo->SetLines(&list);
  const TPoint p = Memo->ClientToScreen({100, 50});
  auto wheel = [&](int delta) {
    // Qt reports a wheel notch as an angle of 120, and a negative one turns towards the user,
    // which scrolls down. The event carries the same point twice, in the widget's and in the
    // screen's coordinates.
    QWheelEvent e(QPointF(100, 50), QPointF(p.X, p.Y), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(guitest::WidgetOf(Memo), &e);
    Application->ProcessMessages();
  };
  wheel(-120);
  wheel(-120);
  EXPECT_EQ(Memo->TopOffset(), 2);
  wheel(120);
  EXPECT_EQ(Memo->TopOffset(), 1);
  EXPECT_EQ(Memo->VertPosition(), 1) << "the scroll bar follows";
}

// ---------------------------------------------------------------- bookmarks

TEST_F(CodeEditorTest, BookmarkKeysSetRemoveAndJump) {
  SetText({"a", "b", "c", "d"});
  Memo->MoveCaretTo(1, 3);
  Key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo->Bookmark(2), 2);
  Key(Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo->Bookmark(4), -1) << "a line with another bookmark takes no second";
  // The caret leaves for another line and column so that the jump shows: it must come back to (1,
  // 3), not to column 3.
  Memo->MoveCaretTo(3, 1);
  Ctrl(Qt::Key_2);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 3}));
  Key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo->Bookmark(2), -1) << "the same number on its line removes it";
  EXPECT_EQ(Text(), (Lines{"a", "b", "c", "d"})) << "bookmark keys type nothing";
  // A number for which there is no bookmark is ignored and reads back as unset.
  Memo->SetBookmark(11, 0);
  EXPECT_EQ(Memo->Bookmark(11), -1);
}

// ---------------------------------------------------------------- characters

TEST_F(CodeEditorTest, ChineseCharactersAreNeverSplit) {
  SetText({"中文ab"});
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 1}));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Memo->Line(0), "中ab");
  Key(Qt::Key_Delete);
  EXPECT_EQ(Memo->Line(0), "中b");
  // The line is now "中b". Ctrl+Left from its end passes both letters in one move, which it would
  // not do if 中 ended the word.
  Key(Qt::Key_End);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 1})) << "a Chinese letter belongs to the word";
  // Commit delivers text as an input method does, both characters at once, and the caret moves two
  // columns.
  Commit("脚本");
  EXPECT_EQ(Memo->Line(0), "脚本中b");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 1}));
  Ctrl(Qt::Key_Z);
  EXPECT_EQ(Memo->Line(0), "中b") << "the committed text is one typed run";
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Memo->SelectedText(), "中");
}

TEST_F(CodeEditorTest, OffsetsCountCharactersOverCrLf) {
  SetText({"ab", "中c", ""});
  struct Case {
    TPoint P;
    int Offset;
  };
  // Offsets start at 1 and a line break counts as two. "ab" takes 1 and 2 and its break 3 and 4,
  // so 中 is at 5 and c at 6; the next break takes 7 and 8, and the empty third line begins at 9.
  // Each pair is checked in both directions.
  const Case cases[] = {{{1, 1}, 1}, {{2, 1}, 2}, {{1, 2}, 5}, {{2, 2}, 6}, {{1, 3}, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(Memo->PointToOffset(c.P), c.Offset);
    EXPECT_EQ(Memo->OffsetToPoint(c.Offset), c.P);
  }
  Memo->MoveCaretTo(2, 2);
  EXPECT_EQ(Memo->CaretOffset(), 6);
}

// ---------------------------------------------------------------- text in and out, events

TEST_F(CodeEditorTest, TrimmedLinesAndChangesOfTheAnsweredList) {
  SetText({"a  ", "b", "  "});
  Memo->MoveCaretTo(2, 2);
  // The answered list stays tied to the editor: a change made to it becomes the editor's text.
  // Reading leaves the editor's state alone.
  TStrings* out = Memo->GetTrimmedLines();
  EXPECT_EQ(out->Text(), "a\r\nb\r\n\r\n");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 2})) << "reading does not reset the editor";
  out->Add("c");
  // The blanks trimmed in the list are gone from the editor's text too once the list is changed.
  EXPECT_EQ(Text(), (Lines{"a", "b", "", "c"}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 1})) << "an outside change resets it";
}

TEST_F(CodeEditorTest, EventsAndModified) {
  SetText({"x"});
  int changed = 0, moved = 0;
  bool modifiedSeen = false;
  Memo->OnTextChanged = TNotifyEvent::Lambda([&](TObject* s) {
    EXPECT_EQ(s, Memo);
    // Read inside the handler, because after the key is handled the flag would be set whichever
    // came first.
    modifiedSeen = Memo->Modified();
    ++changed;
  });
  Memo->OnCaretMoved = TNotifyEvent::Lambda([&](TObject*) { ++moved; });
  Key(Qt::Key_End);
  EXPECT_EQ(changed, 0);
  // Only a lower bound is checked for caret events, while text changes are counted exactly.
  EXPECT_GE(moved, 1);
  Type("y");
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(modifiedSeen) << "Modified is set before the event";
  Key(Qt::Key_Return);
  Key(Qt::Key_Backspace);
  Ctrl(Qt::Key_Z);
  // Each of the four edits fires once: the typed y, Enter, Backspace and the undo.
  EXPECT_EQ(changed, 4);
  // The handlers hold references to this test's local counters, so they are taken off before those
  // go out of scope.
  Memo->OnTextChanged = TNotifyEvent();
  Memo->OnCaretMoved = TNotifyEvent();
}

TEST_F(CodeEditorTest, CodeLineMarksTravelWithTheirLines) {
  SetText({"a", "b", "c"});
  Memo->SetCodeLineMark(3, true);
  Memo->MoveCaretTo(1, 1);
  Ctrl(Qt::Key_Y);
  EXPECT_TRUE(Memo->HasCodeLineMark(2));
  Memo->MoveCaretTo(1, 2);
  Key(Qt::Key_Return);
  EXPECT_TRUE(Memo->HasCodeLineMark(3));
  EXPECT_FALSE(Memo->HasCodeLineMark(2));
  Ctrl(Qt::Key_Z);  // Ctrl+Y and the Enter after it are one undo step
  EXPECT_EQ(Text(), (Lines{"a", "b", "c"}));
  EXPECT_TRUE(Memo->HasCodeLineMark(3)) << "undo restores the marks with the text";
  EXPECT_FALSE(Memo->HasCodeLineMark(2));
}

TEST_F(CodeEditorTest, ACaretMoveClearsTheErrorBar) {
  SetText({"x", "y"});
  Memo->SetErrorBarText("Undeclared identifier");
  Key(Qt::Key_Down);
  EXPECT_EQ(Memo->ErrorBarText(), "");
}

// ---------------------------------------------------------------- wide characters
// A Chinese character, full-width punctuation and an emoji take two cells of the view, a tab
// reaches the Tab key's next stop (cells 7, 15, ...); the places below are worked out by hand
// from that.

namespace {

// The client point in the middle of cell Cell (from 0) of line Line (from 1), as a user
// points at what is drawn there.
TPoint MiddleOfCell(TfrxSyntaxMemo* Memo, int Cell, int Line) {
  return {Memo->GutterWidth() + (Cell - Memo->LeftOffset()) * Memo->CharWidth() + Memo->CharWidth() / 2,
          (Line - 1 - Memo->TopOffset()) * Memo->LineHeight() + Memo->LineHeight() / 2};
}

// Where the system caret stands, as a cell of the view.
int CaretCell(TfrxSyntaxMemo* Memo) {
  TPoint p;
  // With no caret to read, the answer is a number no test expects as a cell, so the comparison
  // fails.
  if (!GetCaretPos(&p)) return -1000;
  // This reverses the sum in MiddleOfCell without the half character, as the caret stands on a
  // cell's left edge. Adding LeftOffset makes the result a cell of the line, whatever the
  // scrolling.
  return (p.X - Memo->GutterWidth()) / Memo->CharWidth() + Memo->LeftOffset();
}

}  // namespace

TEST_F(CodeEditorTest, AClickPutsTheCaretAtTheEdgeOfWhatIsDrawnThere) {
  struct Case {
    const char* Line;
    int Cell;    // clicked
    int Column;  // the caret's
    int CaretAt; // the cell the caret is drawn before
  };
  // In "a中b" the cells are a 0, 中 1 and 2, b 3. In the emoji line the two Chinese characters take
  // cells 0 to 3, the blank 4, the emoji 5 and 6, and x 7. A click in the emoji's right half, cell
  // 6, gives column 5, drawn before cell 7. The leading tab fills cells 0 to 6, so cell 2 is in
  // its left half and cell 4 in its right.
  const Case cases[] = {
      {"a中b", 0, 1, 0},  {"a中b", 1, 2, 1},  // 中's left half: before it
      {"a中b", 2, 3, 3},                       // its right half: after it
      {"a中b", 3, 3, 3},  {"a中b", 4, 4, 4},  {"a中b", 6, 6, 6},  // beyond the end: one cell a column
      {"结束 😀x", 5, 4, 5}, {"结束 😀x", 6, 5, 7}, {"结束 😀x", 7, 5, 7}, {"结束 😀x", 8, 6, 8},
      {"\tx", 2, 1, 0},   {"\tx", 4, 2, 7},  {"\tx", 7, 2, 7},  // a tab's halves, then x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.Line) + " cell " + IntToStr(c.Cell));
    SetText({c.Line});
    guitest::Click(Memo, MiddleOfCell(Memo, c.Cell, 1));
    EXPECT_EQ(Memo->CaretPos(), (TPoint{c.Column, 1}));
    EXPECT_EQ(CaretCell(Memo), c.CaretAt);
  }
}

TEST_F(CodeEditorTest, ACharacterOutsideTheBmpIsOneCharacterToEveryKey) {
  SetText({"a😀b"});
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 1})) << "one step over the emoji";
  EXPECT_EQ(CaretCell(Memo), 3) << "after its two cells";
  // UTF-16 stores this emoji as two units, and a step of one unit would select half of it.
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Memo->SelectedText(), "😀");
  // A plain Left with a selection still moves one character, from column 2 to 1, rather than just
  // dropping the selection; that is why Right then ends at column 2.
  Key(Qt::Key_Left);
  Key(Qt::Key_Right);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 1}));
  Key(Qt::Key_Delete);
  EXPECT_EQ(Memo->Line(0), "ab") << "Del takes the whole character";
  Commit("😀");
  EXPECT_EQ(Memo->Line(0), "a😀b") << "an input method's emoji is one character";
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 1}));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Memo->Line(0), "ab") << "Backspace takes the whole character";
  SetText({"结束 😀x"});
  Memo->MoveCaretTo(5, 1);  // as an error position in characters
  EXPECT_EQ(CaretCell(Memo), 7) << "before x, after the emoji's cells";
  Key(Qt::Key_End);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{6, 1}));
  EXPECT_EQ(CaretCell(Memo), 8);
  // Dragging from the emoji's left half to x selects the emoji whole.
  guitest::Press(Memo, MiddleOfCell(Memo, 5, 1), Qt::LeftButton, 1000);
  // The press lands before the emoji at column 4, and the middle of x's cell belongs to its right
  // neighbour or its left edge alike: the selection must end at column 5.
  guitest::Move(Memo, MiddleOfCell(Memo, 7, 1), Qt::LeftButton);
  guitest::Release(Memo, MiddleOfCell(Memo, 7, 1));
  EXPECT_EQ(Memo->SelectedText(), "😀");
  // Shift continues from the anchor the mouse set, so the dragged selection grows by x.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Memo->SelectedText(), "😀x");
}

TEST_F(CodeEditorTest, UpAndDownKeepTheCaretsCellAcrossWideCharacters) {
  SetText({"abcd", "中文", "abcd", "x"});
  Memo->MoveCaretTo(2, 1);  // cell 1
  Key(Qt::Key_Down);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 2})) << "cell 1 is 中's right half: after it";
  EXPECT_EQ(CaretCell(Memo), 2);
  Key(Qt::Key_Down);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 3})) << "back in cell 1, where the moves began";
  // Placing the caret anew replaces the remembered cell: from here on it is 4, which is column 5
  // on a line of narrow characters.
  Memo->MoveCaretTo(3, 2);  // after 文: cell 4
  Key(Qt::Key_Up);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{5, 1}));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{5, 4})) << "beyond the end of x, at cell 4";
  EXPECT_EQ(CaretCell(Memo), 4);
}

TEST_F(CodeEditorTest, TabStopsAndIndentsFollowTheCellsAsDrawn) {
  // Tab after 中 (cells 0-1, caret at column 3 of cells) reaches cell 7, as a tab character
  // does: 5 blanks.
  SetText({"中", "\tx"});
  Key(Qt::Key_End);
  Key(Qt::Key_Tab);
  // The caret after Tab is at cell 7, so x is drawn there and the caret ends at cell 8.
  Type("x");
  EXPECT_EQ(Memo->Line(0), "中     x");
  EXPECT_EQ(CaretCell(Memo), 8);
  // Enter after a tab-indented line indents the new line to the same cell: 7 blanks.
  SetText({"\tbegin"});
  Key(Qt::Key_End);
  Key(Qt::Key_Return);
  EXPECT_EQ(Memo->Line(1), "       ");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{8, 2}));
  // Backspace at the text of a line indented by two tabs (cell 15) goes back to the indent of
  // the line above (cell 2): the tabs give way to two blanks.
  SetText({"  y", "\t\tx"});
  // Each tab is one character, so column 3 is right before x although x is drawn at cell 15.
  Memo->MoveCaretTo(3, 2);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), (Lines{"  y", "  x"}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 2}));
  // Ctrl+U takes two cells from every line: a leading tab (7 cells) leaves 5 blanks.
  SetText({"\tx", "  y", "z"});
  Drag({1, 1}, {1, 3});
  Ctrl(Qt::Key_U);
  EXPECT_EQ(Text(), (Lines{"     x", "y", "z"}));
}

TEST_F(CodeEditorTest, TheViewScrollsByCellsToShowTheCaret) {
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "中";
  SetText({wide.c_str(), "x"});
  Key(Qt::Key_End);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{101, 1}));
  // The view's last cell is LeftOffset + VisibleColumns - 1, which comes to 200: a hundred
  // characters of two cells each lie before the caret.
  EXPECT_EQ(Memo->LeftOffset(), 201 - Memo->VisibleColumns()) << "the caret's cell 200 is the last in view";
  EXPECT_EQ(CaretCell(Memo), 200);
  EXPECT_EQ(Memo->HorzRange(), 1024);
  // A line wider than 1024 cells widens the range to its cells + 1, and the caret goes no
  // further than that.
  std::string wider;
  for (int i = 0; i < 600; ++i) wider += "中";
  SetText({wider.c_str(), "x"});
  Key(Qt::Key_End);
  // 600 characters of two cells make 1200, and the one cell more leaves room for the caret after
  // the last of them.
  EXPECT_EQ(Memo->HorzRange(), 1201);
  // The caret already stands at cell 1200, the last of the range, so Right does nothing.
  Key(Qt::Key_Right);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{601, 1}));
  // Beyond the end of "x" a column is one cell wide, so the same cell 1200 is column 1201 here,
  // against column 601 on the wide line.
  Key(Qt::Key_Down);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1201, 2})) << "cell 1200 on a narrow line";
}
