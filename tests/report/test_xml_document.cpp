// The report library's element tree: reading tags, attribute values, writing, partial loading
// and swapping subtrees to a file. Escaping and character references are tested with the tree
// itself (tests/platform/core/test_xml_text.cpp).
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/Streams.h"
#include "core/Variant.h"
#include "TempFolder.h"
#include "report/serialize/frxXML.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const String kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// A document read from text; the stream stays the caller's unless partially loaded.
std::unique_ptr<TfrxXMLDocument> Read(const String& Text, bool Partial = false) {
  auto doc = std::make_unique<TfrxXMLDocument>();
  auto* stream = new TStringStream(Text);
  std::unique_ptr<TStringStream> owned(Partial ? nullptr : stream);
  doc->ReadFromStream(stream, Partial);
  return doc;
}

String Write(TfrxXMLDocument& Doc) {
  TStringStream out;
  Doc.WriteToStream(&out);
  return out.DataString();
}

// The tree as "name[text](children)" for comparing shapes.
String Shape(const TfrxXMLItem* Item) {
  String s = Item->Name() + "[" + Item->Text() + "]";
  if (Item->ChildCount() == 0) return s;
  s += "(";
  for (int i = 0; i < Item->ChildCount(); ++i) s += (i ? "," : "") + Shape(Item->ChildAt(i));
  return s + ")";
}

void ExpectInvalid(const String& Text) {
  try {
    Read(Text);
    ADD_FAILURE() << "read: " << Text.substr(0, 80);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "文件格式无效") << Text.substr(0, 80);
  }
}

// ---------------------------------------------------------------- reading tags

TEST(ReportXml, TagsCommentsAndTextBetweenTags) {
  struct Case { String body; String shape; };
  const Case cases[] = {
      {"<r><a/><a x=\"1\"/><a x=\"1\" /></r>", "r[](a[],a[x=\"1\"],a[x=\"1\" ])"},
      {"<r>text <!-- < > --> more<a/></r>", "r[](a[])"},
      {"<r><!--> <b/> --><a/></r>", "r[](a[])"},               // <!--> does not end the comment
      {"<r><!-- x ---> <b/> --><a/></r>", "r[](a[])"},         // nor does --->
      {"<r><a\tx=\"1\"/></r>", "r[](a\tx=\"1\"[])"},             // only a blank splits the name
      {"<r><a y=\"2\" ></a></r>", "r[](a[y=\"2\"])"},            // one trailing blank dropped
      {"<R><A></a></r>", "R[](A[])"},                           // closing tags ignore case
  };
  for (const Case& c : cases) {
    auto doc = Read(kXmlDeclaration + c.body);
    EXPECT_EQ(Shape(doc->Root()), c.shape) << c.body;
  }
}

TEST(ReportXml, BadStreamsRaiseInvalidFileFormat) {
  ExpectInvalid("<r/>");                                       // no header
  ExpectInvalid(kXmlDeclaration + "<r><a <b/></r>");                   // '<' inside a tag
  ExpectInvalid(kXmlDeclaration + "<r><a x=\"1\"");                    // ends inside a tag
  ExpectInvalid(kXmlDeclaration + "<r><a></b></r>");                   // wrong closing tag
  String deep;
  for (int i = 0; i < 100000; ++i) deep += "<e>";
  ExpectInvalid(kXmlDeclaration + deep);                               // no stack exhaustion
}

TEST(ReportXml, AStreamEndingInsideOpenElementsLoadsAndABomIsSkipped) {
  auto doc = Read("\xEF\xBB\xBF" + kXmlDeclaration + "<r><a><b x=\"1\"/>");
  EXPECT_EQ(Shape(doc->Root()), "r[](a[](b[x=\"1\"]))");
}

TEST(ReportXml, ReadingLeavesTheStreamAfterTheLastByteConsumed) {
  String text = kXmlDeclaration + "<r><a/></r>" + String(10000, ' ') + "tail";
  TStringStream stream(text);
  TfrxXMLDocument doc;
  doc.ReadFromStream(&stream, false);
  EXPECT_EQ(stream.Position(), static_cast<Int64>(kXmlDeclaration.size() + 11));
}

// Whether a stream is UTF-8 is decided over all its bytes from its position on, however it is
// read in pieces: characters of two, three and four bytes, a broken one and a stray byte stand
// at every offset around 64 and 128 KiB, behind a head that is not UTF-8 and is not looked at.
// The position stays where it was.
TEST(ReportXml, AStreamIsUtf8OverAllItsBytesWhereverACharacterStands) {
  const String head = "\xFF\xFE";
  struct TCase {
    const char* What;
    String Bytes;
    bool Utf8;
  };
  const TCase kinds[] = {
      {"two bytes", "\xC3\xA9", true},
      {"three bytes", "\xE5\x90\x88", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"a lead without its last byte", "\xE5\x90" "A", false},
      {"a stray byte", "\x80", false},
      {"an overlong form", "\xC0\xAF", false},
  };
  for (const std::size_t around : {std::size_t(64 * 1024), std::size_t(128 * 1024)})
    for (std::size_t before = around - 4; before <= around + 1; ++before)
      for (const TCase& kind : kinds)
        for (const bool atEnd : {false, true}) {
          SCOPED_TRACE(testing::Message() << kind.What << " after " << before << (atEnd ? " bytes, last" : " bytes"));
          const String text = head + String(before, 'a') + kind.Bytes + (atEnd ? "" : String(100, 'z'));
          TStringStream stream(text);
          stream.SetPosition(static_cast<Int64>(head.size()));
          EXPECT_EQ(StreamIsUtf8(&stream), kind.Utf8);
          EXPECT_EQ(stream.Position(), static_cast<Int64>(head.size()));
        }
  // A character cut off by the stream's end.
  for (const std::size_t length : {std::size_t(0), std::size_t(64 * 1024 - 1), std::size_t(64 * 1024)}) {
    TStringStream cut(String(length, 'a') + "\xE5\x90");
    EXPECT_FALSE(StreamIsUtf8(&cut)) << length;
    TStringStream whole(String(length, 'a'));
    EXPECT_TRUE(StreamIsUtf8(&whole)) << length;
  }
}

// A stream of a class of its own, whose bytes the reader does not take in place: it reads
// them through its buffer, a piece at a time.
class TOtherStream : public TMemoryStream {};

// A stream in memory is read where its bytes are; any other stream through the reader's
// buffer. Both must give the same tree and leave the stream at the same place, for tags and
// comments across the buffer's edges, and fail alike.
TEST(ReportXml, AStreamInMemoryReadsAsAnyOtherStreamReads) {
  // Sized by the reader's buffer, so that tags, comments and the header meet its edges.
  constexpr std::size_t edge = TXmlReader::kBufferSize;
  String manyTags = "<r>";
  for (std::size_t i = 0; manyTags.size() < 2 * edge + 100; ++i)
    manyTags += "<a i=\"" + std::to_string(i) + "\"/>" + (i % 50 ? "" : "<!-- <x/> -->");
  manyTags += "</r>";
  const String longTag = "<r><a v=\"" + String(2 * edge + 1000, 'v') + "\"/><b/></r>";
  const struct {
    String Text;
    bool Valid;
  } cases[] = {
      {kXmlDeclaration + manyTags + "tail", true},
      {kXmlDeclaration + longTag, true},
      {String(edge - 6, ' ') + kXmlDeclaration + "<r><a x=\"1\"/></r>", true},  // the header across the edge
      {kXmlDeclaration + "<r><a/>", true},                                   // ends inside open elements
      {kXmlDeclaration + "<r><a x=\"" + String(edge + 1000, '1'), false},    // ends inside a tag
      {kXmlDeclaration + "<r><a></b></r>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 60));
    TStringStream inMemory(c.Text);
    TOtherStream other;
    other.WriteBuffer(c.Text.data(), static_cast<Int64>(c.Text.size()));
    other.SetPosition(0);
    String shapes[2];
    Int64 positions[2] = {-1, -1};
    TStream* streams[2] = {&inMemory, &other};
    for (int k = 0; k < 2; ++k) {
      TfrxXMLDocument doc;
      try {
        doc.ReadFromStream(streams[k], false);
        shapes[k] = Shape(doc.Root());
      } catch (const Exception& e) {
        shapes[k] = "error: " + e.Message();
      }
      positions[k] = streams[k]->Position();
    }
    EXPECT_EQ(shapes[0], shapes[1]);
    EXPECT_EQ(positions[0], positions[1]);
    EXPECT_EQ(shapes[0].compare(0, 6, "error:") != 0, c.Valid) << shapes[0].substr(0, 200);
  }
}

// ---------------------------------------------------------------- items

TEST(ReportXml, ChildrenAdoptInsertAndFindByName) {
  TfrxXMLItem root;
  TfrxXMLItem* a = root.AddChild();
  a->SetName("a");
  TfrxXMLItem* b = root.ChildByName("B");
  EXPECT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(root.ChildByName("b"), b);
  EXPECT_EQ(root.IndexOfChildName("A"), 0);
  root.AdoptChild(a);  // its own child moves to the end
  EXPECT_EQ(root.IndexOfChild(a), 1);
  TfrxXMLItem other;
  other.AdoptChild(b);
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(b->Parent(), &other);
  root.InsertChild(0, b);
  EXPECT_EQ(root.ChildAt(0), b);
  EXPECT_EQ(other.ChildCount(), 0);
  EXPECT_THROW(root.ChildAt(2), EListError);
  delete a;  // leaves its parent's list
  EXPECT_EQ(root.ChildCount(), 1);
  root.SetOffset(MaxXMLOffset);
  EXPECT_EQ(root.Offset(), MaxXMLOffset);
}

TEST(ReportXml, AttributeValuesAreFoundAndSetIgnoringCase) {
  struct Get { String text, name, value; };
  const Get gets[] = {
      {"Name=\"a&#34;b\" x=\"1\"", "name", "a\"b"},
      {"xname=\"1\"", "name", ""},
      {"a=\"1\" name=\"2\"", "NAME", "2"},
      {"Name=\"open", "Name", ""},
      {"Name=\"&#20013;&amp;\"", "Name", "中&"},
  };
  for (const Get& g : gets) {
    TfrxXMLItem item;
    item.SetText(g.text);
    EXPECT_EQ(item.AttrValue(g.name), g.value) << g.text;
  }
  struct Set { String text, name, value, result; };
  const Set sets[] = {
      {"Top=\"1\" left=\"2\" Width=\"3\"", "Left", "5", "Top=\"1\" Left=\"5\" Width=\"3\""},
      {"", "Left", "5", "Left=\"5\""},
      {"Top=\"1\"", "Left", "a<b", "Top=\"1\" Left=\"a&#60;b\""},
      {"Top=\"1\" ", "Left", "5", "Top=\"1\" Left=\"5\""},
  };
  for (const Set& s : sets) {
    TfrxXMLItem item;
    item.SetText(s.text);
    item.SetAttrValue(s.name, s.value);
    EXPECT_EQ(item.Text(), s.result) << s.text;
  }
}

TEST(ReportXml, VariantsAsAttributeText) {
  EXPECT_EQ(VariantToXMLText(Variant(42)), "42");
  EXPECT_EQ(VariantToXMLText(Variant(short(-3))), "-3");
  EXPECT_EQ(VariantToXMLText(Variant(2.5)), "2.5");
  EXPECT_EQ(VariantToXMLText(Variant(true)), "1");
  EXPECT_EQ(VariantToXMLText(Variant(false)), "0");
  EXPECT_EQ(VariantToXMLText(Variant("a\"b")), "a&#34;b");
  EXPECT_EQ(VariantToXMLText(Variant::FromDate(45000.75)), "2023-03-15");
  EXPECT_EQ(VariantToXMLText(Variant()), "");
  EXPECT_EQ(VariantToXMLText(Variant(Int64(5))), "");
}

// ---------------------------------------------------------------- writing

TEST(ReportXml, WritingWithAndWithoutIndent) {
  TfrxXMLDocument doc;
  doc.Root()->SetName("r");
  TfrxXMLItem* a = doc.Root()->AddChild();
  a->SetName("a");
  a->SetText("x=\"1\"");
  a->AddChild()->SetName("b");
  EXPECT_EQ(Write(doc), kXmlDeclaration + "<r><a x=\"1\"><b/></a></r>");
  doc.SetAutoIndent(true);
  EXPECT_EQ(Write(doc), kXmlDeclaration + "\r\n<r>\r\n  <a x=\"1\">\r\n    <b/>\r\n  </a>\r\n</r>\r\n");
}

// A document with page0 (unloadable, empty text) and page1 (unloadable, text a="1").
std::unique_ptr<TfrxXMLDocument> Pages() {
  auto doc = std::make_unique<TfrxXMLDocument>();
  doc->Root()->SetName("pages");
  for (int p = 0; p < 2; ++p) {
    TfrxXMLItem* page = doc->Root()->AddChild();
    page->SetName("page" + std::to_string(p));
    page->SetUnloadable(true);
    if (p == 1) page->SetText("a=\"1\" ");
    for (int c = 0; c < 2; ++c) page->AddChild()->SetName("m" + std::to_string(c));
  }
  return doc;
}

TEST(ReportXml, UnloadableElementsAndPartialLoading) {
  auto doc = Pages();
  String text = Write(*doc);
  EXPECT_NE(text.find("<page0 ld=\"0\">"), String::npos);
  EXPECT_NE(text.find("<page1 a=\"1\" ld=\"0\">"), String::npos);

  auto whole = Read(text);
  EXPECT_EQ(Shape(whole->Root()), "pages[](page0[ld=\"0\"](m0[],m1[]),page1[a=\"1\"](m0[],m1[]))");

  auto partial = Read(text, true);
  TfrxXMLItem* p0 = partial->Root()->ChildAt(0);
  TfrxXMLItem* p1 = partial->Root()->ChildAt(1);
  EXPECT_EQ(p0->ChildCount(), 2);  // the marker without a blank is not recognised
  EXPECT_EQ(p1->ChildCount(), 0);
  EXPECT_EQ(p1->Text(), "a=\"1\"");
  EXPECT_FALSE(p1->Loaded());
  EXPECT_TRUE(p1->Unloadable());
  EXPECT_EQ(p1->Offset(), static_cast<Int64>(text.find("<page1")));
  partial->SwapIn(p1);
  EXPECT_EQ(Shape(p1), "page1[a=\"1\"](m0[],m1[])");

  // Reading again from the stream the document owns.
  auto* owned = new TStringStream(text);
  TfrxXMLDocument again;
  again.ReadFromStream(owned, true);
  owned->SetPosition(0);
  again.ReadFromStream(owned, true);
  again.SwapIn(again.Root()->ChildAt(1));
  EXPECT_EQ(again.Root()->ChildAt(1)->ChildCount(), 2);
}

TEST(ReportXml, SwapOutAndInKeepChildrenAndText) {
  TempFolder dir;
  auto doc = Pages();
  doc->SetTempDir(dir.Path());
  TfrxXMLItem* p0 = doc->Root()->ChildAt(0);
  String before = Shape(doc->Root());
  String written = Write(*doc);
  doc->SwapOut(p0);
  EXPECT_EQ(p0->ChildCount(), 0);
  EXPECT_FALSE(p0->Loaded());
  String swapFile = doc->SwapFileName();
  EXPECT_EQ(ExtractFilePath(swapFile), dir.Path());
  EXPECT_EQ(ExtractFileName(swapFile).substr(0, 2), "fr");
  EXPECT_EQ(Write(*doc), written);  // brought back for writing only
  EXPECT_EQ(p0->ChildCount(), 0);
  doc->SwapIn(p0);
  EXPECT_TRUE(p0->Loaded());
  EXPECT_EQ(Shape(doc->Root()), before);
  doc->SwapOut(p0);
  doc->SwapIn(p0);  // appended again, read from the new place
  EXPECT_EQ(Shape(doc->Root()), before);
  doc->Clear();
  EXPECT_FALSE(FileExists(swapFile));
}

TEST(ReportXml, ASwapAfterAPartialReadReadsBothStreams) {
  TempFolder dir;
  String text = Write(*Pages());
  // page1 stays on the source stream; page0 was loaded and goes to the swap file.
  auto doc = Read(text, true);
  doc->SetTempDir(dir.Path());
  TfrxXMLItem* p0 = doc->Root()->ChildAt(0);
  TfrxXMLItem* p1 = doc->Root()->ChildAt(1);
  p0->SetUnloadable(true);
  doc->SwapOut(p0);
  auto back = Read(Write(*doc));
  EXPECT_EQ(back->Root()->ChildAt(0)->ChildCount(), 2);
  EXPECT_EQ(back->Root()->ChildAt(1)->ChildCount(), 2);
  doc->SwapIn(p0);
  doc->SwapIn(p1);
  EXPECT_EQ(Shape(doc->Root()), "pages[](page0[ld=\"0\"](m0[],m1[]),page1[a=\"1\"](m0[],m1[]))");
  String swapFile = doc->SwapFileName();
  doc.reset();
  EXPECT_FALSE(FileExists(swapFile));
}

// Elements whose text or marks XML text would not carry back: each comes back from the swap file
// as it went out, and the document writes what it wrote before.
TEST(ReportXml, SwappedChildrenComeBackExactly) {
  TempFolder dir;
  auto doc = Pages();
  doc->SetTempDir(dir.Path());
  TfrxXMLItem* p0 = doc->Root()->ChildAt(0);
  const String texts[] = {" a=\"1\"", "a=\"1\" ", "a=\"1\" ld=\"0\"", "x<y>", "", String(70000, 'w')};
  for (const String& text : texts) {
    TfrxXMLItem* c = p0->AddChild();
    c->SetName("m");
    c->SetText(text);
  }
  TfrxXMLItem* nested = p0->ChildAt(0);
  nested->SetUnloadable(true);
  nested->AddChild()->SetName("n b");
  nested->ChildAt(0)->SetText("deep=\"1\" ld=\"0\"");
  const String before = Shape(doc->Root());
  const String written = Write(*doc);
  for (int round = 0; round < 2; ++round) {
    doc->SwapOut(p0);
    ASSERT_EQ(p0->ChildCount(), 0);
    EXPECT_EQ(Write(*doc), written);
    doc->SwapIn(p0);
    EXPECT_EQ(Shape(doc->Root()), before) << round;
    EXPECT_TRUE(p0->ChildAt(0)->Unloadable());
    EXPECT_TRUE(p0->ChildAt(0)->Loaded());
    EXPECT_FALSE(p0->ChildAt(1)->Unloadable());
  }
}

// A swap file damaged behind the document's back: SwapIn raises "文件格式无效" and the
// page stays out, empty, rather than coming back in part.
TEST(ReportXml, ADamagedSwapFileIsAFormatError) {
  struct Case { const char* what; Int64 keep; char fill; };
  const Case cases[] = {{"cut short", 20, 0}, {"children counted beyond the record", -1, '\x7f'},
                        {"record longer than the file", -1, '\xff'}};
  for (const Case& c : cases) {
    TempFolder dir;
    auto doc = Pages();
    doc->SetTempDir(dir.Path());
    TfrxXMLItem* p1 = doc->Root()->ChildAt(1);
    doc->SwapOut(p1);
    {
      TFileStream f(doc->SwapFileName(), fmOpenReadWrite);
      if (c.keep >= 0) {
        f.SetSize(c.keep);
      } else {
        // The sixth byte of the length for the last case, the child count for the other.
        f.SetPosition(c.fill == '\xff' ? 5 : 8);
        f.WriteBuffer(&c.fill, 1);
      }
    }
    try {
      doc->SwapIn(p1);
      ADD_FAILURE() << c.what;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "文件格式无效") << c.what;
    }
    EXPECT_EQ(p1->ChildCount(), 0) << c.what;
    EXPECT_FALSE(p1->Loaded()) << c.what;
  }
}

// ---------------------------------------------------------------- binary values

// Count bytes, not all alike, and their digits as every writer of the format writes them: two
// upper-case hexadecimal digits per byte.
struct TDigits {
  TBytes Bytes;
  String Digits;
};
TDigits Digits(std::size_t Count, unsigned Seed) {
  TDigits d;
  for (std::size_t i = 0; i < Count; ++i) {
    const Byte b = static_cast<Byte>((i * 37 + Seed) ^ (i >> 7));
    d.Bytes.push_back(b);
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", b);
    d.Digits += pair;
  }
  return d;
}

TBytes BytesOf(const TBytePieces& Pieces) {
  TBytes out;
  Pieces.ForEach([&](const Byte* Data, std::size_t Count) { out.insert(out.end(), Data, Data + Count); });
  return out;
}

// Long values of digits are kept as their bytes, from a stream in memory and through the
// reader's buffer alike; the element's text is still the text read, and the document writes
// back what it read. Values that are not exactly such digits after `="` stay text.
TEST(ReportXml, LongValuesOfDigitsAreKeptAsTheirBytesAndWrittenBackAsTheyWere) {
  const TDigits a = Digits(20000, 1), b = Digits(30000, 2), shortOne = Digits(100, 3);
  String lower = a.Digits;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const struct {
    const char* What;
    String Text;  // p's attribute text
    std::vector<const TDigits*> Kept;
  } cases[] = {
      {"one value", "d=\"" + a.Digits + "\" x=\"1\"", {&a}},
      {"two values and text between", "d=\"" + a.Digits + "\" t=\"a&#34;b\" e=\"" + b.Digits + "\"", {&a, &b}},
      {"a value last", "x=\"1\" d=\"" + b.Digits + "\"", {&b}},
      {"lower-case digits", "d=\"" + lower + "\"", {}},
      {"an odd count of digits", "d=\"" + a.Digits + "A\"", {}},
      {"digits running into a letter", "d=\"" + a.Digits + "G\"", {}},
      {"a blank before the quote", "d= \"" + a.Digits + "\"", {}},
      {"digits outside a value", "x=\"y=\"" + a.Digits + "\" z=\"1\"", {}},
      {"a short value", "d=\"" + shortOne.Digits + "\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const String text = kXmlDeclaration + "<r><p " + c.Text + "/><q/></r>";
    TStringStream inMemory(text);
    TOtherStream other;
    other.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    for (TStream* stream : {static_cast<TStream*>(&inMemory), static_cast<TStream*>(&other)}) {
      stream->SetPosition(0);
      TfrxXMLDocument doc;
      doc.ReadFromStream(stream, false);
      EXPECT_EQ(stream->Position(), static_cast<Int64>(text.size()));
      TfrxXMLItem* p = doc.Root()->ChildAt(0);
      const TXmlBinaries* kept = p->Binaries();
      ASSERT_EQ(kept ? kept->size() : 0u, c.Kept.size());
      for (std::size_t i = 0; i < c.Kept.size(); ++i) {
        EXPECT_EQ(BytesOf((*kept)[i].Bytes), c.Kept[i]->Bytes);
        EXPECT_EQ(p->RawText()[(*kept)[i].At], '"');  // where the value's digits go
      }
      if (!c.Kept.empty()) {
        EXPECT_EQ(p->AttrValue("d"), c.Kept[0] == &a ? a.Digits : b.Digits);
      }
      EXPECT_EQ(Write(doc), text);
      EXPECT_EQ(p->Text(), c.Text);
    }
  }
}

// Binary values of an element whose marker ld="0" follows them, read whole and partially;
// and the text around them changed.
TEST(ReportXml, BinaryValuesBesideTheUnloadableMarkerAndChangedAttributes) {
  const TDigits a = Digits(20000, 4);
  const String text = kXmlDeclaration + "<r><p d=\"" + a.Digits + "\" ld=\"0\"><c/></p><q a=\"1\" ld=\"0\"><c/></q></r>";
  auto whole = Read(text);
  TfrxXMLItem* p = whole->Root()->ChildAt(0);
  ASSERT_NE(p->Binaries(), nullptr);
  EXPECT_EQ(p->Text(), "d=\"" + a.Digits + "\"");
  EXPECT_EQ(p->ChildCount(), 1);
  auto partial = Read(text, true);
  TfrxXMLItem* q = partial->Root()->ChildAt(1);
  EXPECT_FALSE(q->Loaded());
  p = partial->Root()->ChildAt(0);
  ASSERT_NE(p->Binaries(), nullptr);
  EXPECT_EQ(BytesOf(p->Binaries()->front().Bytes), a.Bytes);
  EXPECT_EQ(p->ChildCount(), 0);
  partial->SwapIn(p);  // the children from the source stream, the value kept as it was
  EXPECT_EQ(p->ChildCount(), 1);
  ASSERT_NE(p->Binaries(), nullptr);
  EXPECT_EQ(p->Text(), "d=\"" + a.Digits + "\"");
  // Setting an attribute writes the digits into the text, which stays whole.
  TfrxXMLItem* w = whole->Root()->ChildAt(0);
  w->SetAttrValue("x", "2");
  EXPECT_EQ(w->Binaries(), nullptr);
  EXPECT_EQ(w->Text(), "d=\"" + a.Digits + "\" x=\"2\"");
}

// A tag may be as long as its file: a value of 17 MiB of text and one of 18 MiB of digits read
// back from a file whole.
TEST(ReportXml, ATagOfAnySizeItsFileHoldsIsRead) {
  TempFolder dir;
  const TDigits big = Digits(9 << 20, 5);
  const String plain(17 << 20, 'w');
  dir.Write("big.xml", kXmlDeclaration + "<r><a t=\"" + plain + "\" d=\"" + big.Digits + "\"/></r>");
  TFileStream file(dir / "big.xml", fmOpenRead);
  TfrxXMLDocument doc;
  doc.ReadFromStream(&file, false);
  TfrxXMLItem* a = doc.Root()->ChildAt(0);
  EXPECT_EQ(a->AttrValue("t"), plain);
  ASSERT_NE(a->Binaries(), nullptr);
  ASSERT_EQ(a->Binaries()->size(), 1u);
  EXPECT_EQ(BytesOf(a->Binaries()->front().Bytes), big.Bytes);
}

// A swapped-out element keeps its binary values as bytes in the swap file (not as digits) and
// gets them back, written as before.
TEST(ReportXml, BinaryValuesAreSwappedOutAsBytesAndComeBack) {
  TempFolder dir;
  auto doc = Pages();
  doc->SetTempDir(dir.Path());
  TfrxXMLItem* p0 = doc->Root()->ChildAt(0);
  const TDigits a = Digits(40000, 6);
  TfrxXMLItem* c = p0->ChildAt(0);
  c->SetText("d=\"\" x=\"1\"", TXmlBinaries{{3, TBytePieces(std::make_shared<const TBytes>(a.Bytes))}});
  const String written = Write(*doc);
  EXPECT_NE(written.find("<m0 d=\"" + a.Digits + "\" x=\"1\"/>"), String::npos);
  doc->SwapOut(p0);
  EXPECT_LT(TFileStream(doc->SwapFileName(), fmOpenRead).Size(), static_cast<Int64>(a.Digits.size()));
  EXPECT_EQ(Write(*doc), written);
  doc->SwapIn(p0);
  c = p0->ChildAt(0);
  ASSERT_NE(c->Binaries(), nullptr);
  EXPECT_EQ(BytesOf(c->Binaries()->front().Bytes), a.Bytes);
  EXPECT_EQ(Write(*doc), written);
}

// The swap folder is taken whole, however long its name: cut short it named a folder that is
// not there, and a report too large to keep in memory could not be prepared.
TEST(ReportXml, TheSwapFileGoesIntoItsFolderHoweverLongItsName) {
  TempFolder dir;
  const String folder = dir.Path() + String(90, 'a') + "/" + String(90, 'b') + "/";
  ASSERT_TRUE(ForceDirectories(folder));
  auto doc = Pages();
  doc->SetTempDir(folder);
  TfrxXMLItem* p0 = doc->Root()->ChildAt(0);
  const String before = Shape(doc->Root());
  doc->SwapOut(p0);
  EXPECT_EQ(ExtractFilePath(doc->SwapFileName()), folder);
  doc->SwapIn(p0);
  EXPECT_EQ(Shape(doc->Root()), before);
}

// A document is written only as deep as the reader reads it: one element deeper is refused,
// with the reason, before its tag is written.
TEST(ReportXml, ADocumentIsWrittenOnlyAsDeepAsItIsRead) {
  for (const int depth : {MaxXmlDepth, MaxXmlDepth + 1}) {
    SCOPED_TRACE(depth);
    TfrxXMLDocument doc;
    doc.Root()->SetName("r");
    TfrxXMLItem* at = doc.Root();
    for (int i = 0; i < depth; ++i) {
      at = at->AddChild();
      at->SetName("e");
    }
    TStringStream out("");
    String message;
    try {
      doc.WriteToStream(&out);
    } catch (const Exception& e) {
      message = e.Message();
    }
    if (depth > MaxXmlDepth) {
      EXPECT_EQ(message, "对象嵌套超过 4096 层，保存后将无法再读取");
      continue;
    }
    EXPECT_EQ(message, "");
    auto back = Read(out.DataString());
    int read = 0;
    for (TfrxXMLItem* e = back->Root(); e->ChildCount() > 0; e = e->ChildAt(0)) ++read;
    EXPECT_EQ(read, depth);
  }
}

TEST(ReportXml, AnOffsetOutsideItsStreamIsAFormatError) {
  auto doc = Read(Write(*Pages()), true);
  TfrxXMLItem* p1 = doc->Root()->ChildAt(1);
  p1->SetOffset(1 << 20);
  EXPECT_THROW(doc->SwapIn(p1), Exception);
}

}  // namespace
