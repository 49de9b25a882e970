// The report library's wide string list: lines and objects, text breaks, plain text streams
// and the component-stream form.
#include "core/Exceptions.h"
#include "core/Filer.h"
#include "core/Reader.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/Writer.h"
#include "TempFolder.h"
#include "report/common/frxUnicodeUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks TWideStrings by rendering its lines as one string, each in brackets, so a single
// comparison covers count, order and content: no lines gives "", one empty line gives "[]".
// Objects do not show in that string, so the tests compare them separately, as addresses of local
// lists. Every test builds its own lists; the last one passes them through StreamInto, which
// writes a source's properties to memory and reads them into a target.
String Bracketed(const TWideStrings& L) {
  String s;
  for (int i = 0; i < L.Count(); ++i) s += "[" + L.Strings(i) + "]";
  return s;
}

TEST(WideStrings, LinesByIndex) {
  TWideStrings l;
  TStringList marker;
  l.Add("a");
  l.AddObject("b", &marker);
  l.SetStrings(l.Count(), "c");  // index Count appends
  EXPECT_EQ(Bracketed(l), "[a][b][c]");
  try {
    l.SetStrings(l.Count() + 1, "x");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "宽字符串索引越界");
  }
  l.SetStrings(1, "B");  // replaces, keeps the object
  EXPECT_EQ(l.Objects(1), &marker);
  l.Insert(0, "x");  // inserts
  EXPECT_EQ(Bracketed(l), "[x][a][B][c]");
  EXPECT_THROW(l.Insert(-1, "y"), Exception);
  // Reading outside the four lines gives an empty string or null, while Insert, Delete and
  // SetStrings raise.
  EXPECT_EQ(l.Strings(9), "");
  EXPECT_EQ(l.Objects(-1), nullptr);
  l.SetObjects(9, &marker);  // ignored
  EXPECT_EQ(l.IndexOf("B"), 2);
  EXPECT_EQ(l.IndexOf("b"), -1);
  // With four lines, index 4 is the first that Delete refuses.
  EXPECT_THROW(l.Delete(4), EListError);
  l.Delete(0);
  EXPECT_EQ(Bracketed(l), "[a][B][c]");
}

// One list taken through growing past one line and shrinking back to one and to none, by
// every operation, keeping order and objects across each step.
TEST(WideStrings, GrowingAndShrinkingAroundOneLine) {
  TWideStrings l;
  TStringList m1, m2;
  struct Step {
    const char* What;
    std::function<void()> Do;
    String Lines;
  };
  // The steps share one list and run in order, so each expected value builds on the step before:
  // "append itself" gives [q][q] only because the list held [q]. Adding or moving a step changes
  // what later ones must expect.
  const Step steps[] = {
      {"first line", [&] { l.AddObject("a", &m1); }, "[a]"},
      {"insert before the only line", [&] { l.Insert(0, "z"); }, "[z][a]"},
      {"delete back to one", [&] { l.Delete(0); }, "[a]"},
      {"insert at the end", [&] { l.Insert(1, "b"); }, "[a][b]"},
      {"delete the last", [&] { l.Delete(1); }, "[a]"},
      {"delete the only line", [&] { l.Delete(0); }, ""},
      {"text of three", [&] { l.SetText("x\r\ny\r\nz"); }, "[x][y][z]"},
      {"text of one over three", [&] { l.SetText("q"); }, "[q]"},
      {"object on the one line", [&] { l.SetObjects(0, &m2); }, "[q]"},
      {"append itself", [&] { l.AppendAll(&l); }, "[q][q]"},
      {"text of none", [&] { l.SetText(""); }, ""},
      {"add after clearing", [&] { l.Clear(); l.Add("n"); }, "[n]"},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(Bracketed(l), s.Lines) << s.What;
  }
  EXPECT_EQ(l.Objects(0), nullptr);  // a line added anew has no object
  l.AddObject("o", &m1);
  // The list goes from [n][o] to [p][n][o], so the object of "o" moves from index 1 to 2; the two
  // deletions then bring it to 0.
  l.Insert(0, "p");
  EXPECT_EQ(l.Objects(2), &m1);
  l.Delete(0);
  l.Delete(0);
  EXPECT_EQ(l.Objects(0), &m1);  // the line left keeps its object
  EXPECT_EQ(l.Text(), "o\r\n");
  TWideStrings copy;
  copy.Add("old");
  copy.Assign(&l);
  EXPECT_EQ(Bracketed(copy), "[o]");
  EXPECT_EQ(copy.Objects(0), &m1);
}

TEST(WideStrings, TextBreaks) {
  struct Case { String text; String lines; };
  // A carriage return and line feed in that order are one break, in reverse order two, hence the
  // empty line. The bytes E2 80 A8 are U+2028, also a break, but add no empty line right after
  // "\r\n". A break at the end starts no further line. The literal is split before "b" because the
  // hex escape would otherwise take it in as a digit.
  const Case cases[] = {
      {"a\r\nb", "[a][b]"},
      {"a\n\rb", "[a][][b]"},
      {"a\xE2\x80\xA8" "b", "[a][b]"},
      {"a\r\n\xE2\x80\xA8" "b", "[a][b]"},
      {"a\r\n", "[a]"},
      {"", ""},
      {"\r\n", "[]"},
      {"中文\rb", "[中文][b]"},
  };
  for (const Case& c : cases) {
    TWideStrings l;
    l.SetText(c.text);
    EXPECT_EQ(Bracketed(l), c.lines) << c.text;
  }
  TWideStrings l;
  l.Add("a");
  l.Add("b");
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
}

TEST(WideStrings, PlainTextStreams) {
  struct Case { String bytes; String lines; };
  // Lengths are given where the bytes hold NULs, since a plain literal would end at the first one.
  const Case cases[] = {
      {String("\xFF\xFE\x68\x00\x69\x00", 6), "[hi]"},
      {String("\x68\x00\x69\x00", 4), String("[h\0i\0]", 6)},  // UTF-16 without its mark: 8-bit text, NULs kept
      {"x", "[x]"},
      {"\xD6\xD0\xCE\xC4", "[中文]"},  // not UTF-8: GBK
      {"中文", "[中文]"},
  };
  for (const Case& c : cases) {
    TWideStrings l;
    TStringStream s(c.bytes);
    l.LoadFromStream(&s);
    EXPECT_EQ(Bracketed(l), c.lines);
  }
  TWideStrings a, b;
  a.SetText("第一行\r\n\r\nthird");
  TStringStream s;
  a.SaveToStream(&s);
  EXPECT_EQ(s.DataString().substr(0, 2), "\xFF\xFE");
  // Saving leaves the position at the end, so loading needs it set back.
  s.SetPosition(0);
  b.LoadFromStream(&s);
  EXPECT_EQ(Bracketed(b), Bracketed(a));

  TempFolder dir;
  a.SaveToFile(dir / "lines.txt");
  TWideStrings c;
  c.LoadFromFile(dir / "lines.txt");
  EXPECT_EQ(Bracketed(c), Bracketed(a));
  EXPECT_THROW(c.LoadFromFile(dir / "missing.txt"), EFOpenError);
}

TEST(WideStrings, AssignWithStringLists) {
  TStringList source;
  TStringList marker;
  source.AddObject("一", &marker);
  source.Add("two");
  TWideStrings w;
  w.Add("old");
  w.Assign(&source);
  EXPECT_EQ(Bracketed(w), "[一][two]");
  EXPECT_EQ(w.Objects(0), &marker);
  TStringList back;
  back.Add("old");
  back.Assign(&w);
  EXPECT_EQ(back.CommaText(), "一,two");
  EXPECT_EQ(back.Objects(0), &marker);
  TWideStrings copy;
  copy.Assign(&w);
  // AppendAll keeps the lines already there, unlike Assign: two and two make four.
  copy.AppendAll(&w);
  EXPECT_EQ(Bracketed(copy), "[一][two][一][two]");
}

}  // namespace

namespace {

// The lines written by the component writer, read back by the reader into Target.
void StreamInto(TPersistent* Source, TPersistent* Target, Int64* Size = nullptr) {
  TMemoryStream m;
  {
    // The inner block destroys the writer before the size is taken and the stream is read.
    TWriter w(&m);
    w.WriteProperties(Source);
  }
  if (Size) *Size = m.Size();
  m.SetPosition(0);
  // Properties are read until the position reaches the stream's size, so an empty stream leaves
  // Target untouched.
  TReader r(&m);
  while (r.Position() < m.Size()) r.ReadProperty(Target);
}

TEST(WideStrings, ComponentStreamForm) {
  TWideStrings source, copy;
  source.Add("中文");
  source.Add("plain");
  copy.Add("stale");
  StreamInto(&source, &copy);
  EXPECT_EQ(Bracketed(copy), "[中文][plain]");

  TWideStrings empty;
  // Starts at -1 so that a 0 can only come from StreamInto.
  Int64 size = -1;
  StreamInto(&empty, &copy, &size);
  EXPECT_EQ(size, 0);  // nothing written: the lines read before stay
  EXPECT_EQ(Bracketed(copy), "[中文][plain]");

  TStringList older;  // the older form, a list property "Strings"
  older.Add("旧");
  StreamInto(&older, &copy);
  EXPECT_EQ(Bracketed(copy), "[旧]");
}

}  // namespace
