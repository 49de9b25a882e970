// The script XML tree: element operations, reading, writing and attribute escaping.
#include "TornSaves.h"
#include "script/fs_xml.h"
#include "core/BlockPool.h"
#include "core/ObjectHandles.h"
#include "core/Sanitizer.h"
#include "core/Streams.h"
#include "core/FileUtils.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Loads a document from text; the message of the error it raises, or "".
String Load(TfsXMLDocument& Doc, const String& Text) {
  TStringStream s(Text);
  try {
    Doc.LoadFromStream(&s);
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

String Save(TfsXMLDocument& Doc) {
  TStringStream s;
  Doc.SaveToStream(&s);
  return s.DataString();
}

}  // namespace

TEST(ScriptXml, ElementsOwnTheirChildrenAndLeaveTheirParent) {
  TfsXMLItem root;
  TfsXMLItem* a = root.Add();
  a->SetName("a");
  TfsXMLItem* b = root.Add();
  b->SetName("B");
  a->Add()->SetName("a1");
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(a->Root(), &root);
  EXPECT_EQ(a->Items(0)->Root(), &root);
  EXPECT_EQ(root.Find("b"), 1);  // ignoring case
  EXPECT_EQ(root.Find("c"), -1);

  // FindItem grows the tree once, then finds what it added.
  TfsXMLItem* c = root.FindItem("c");
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(root.FindItem("C"), c);

  // A child freed on its own leaves its parent's list.
  delete b;
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root.Items(1), c);

  // AddItem moves an element from another parent; an own child moves to the end.
  TfsXMLItem other;
  other.AddItem(a);
  EXPECT_EQ(root.Count(), 1);
  EXPECT_EQ(a->Parent(), &other);
  root.AddItem(a);
  root.InsertItem(0, a);
  EXPECT_EQ(root.Items(0), a);
  EXPECT_EQ(root.Items(1), c);
  EXPECT_EQ(other.Count(), 0);

  EXPECT_THROW(root.InsertItem(3, other.Add()), EListError);
  EXPECT_EQ(root.Count(), 2);  // nothing moved
  EXPECT_EQ(other.Count(), 1);
  other.Clear();
  try {
    root.Items(2);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "列表索引越界 (2)");
  }

  // Clear keeps the element's own values.
  root.SetName("r");
  root.SetData(7);
  root.Clear();
  EXPECT_EQ(root.Count(), 0);
  EXPECT_EQ(root.Name(), "r");
  EXPECT_EQ(root.Data(), 7);
}

TEST(ScriptXml, ArenaElementsLiveAndDieLikeOthers) {
  // More elements than the thread keeps freed, so most come from the arena's own chunks. Each
  // holds a name too long to sit inside the String: two elements sharing memory, or one
  // destroyed twice, show as a wrong name or a crash.
  const int n = 40000;
  TfsXMLArena arena;
  TfsXMLItem root;
  for (int i = 0; i < n; ++i) {
    TfsXMLItem* e = arena.NewItem();
    EXPECT_EQ(e->Count(), 0);
    EXPECT_EQ(e->Parent(), nullptr);
    e->SetName("element number " + IntToStr(i));
    root.AddItem(e);
    // Heap elements inside arena ones, and arena ones inside those.
    if (i % 1000 == 0) e->Add()->AddItem(arena.NewItem());
  }
  EXPECT_EQ(arena.ItemCount(), n + n / 1000);
  ASSERT_EQ(root.Count(), n);
  for (int i = 0; i < n; i += 7) ASSERT_EQ(root.Items(i)->Name(), "element number " + IntToStr(i));

  // Freed on its own, through the base class too, an arena element leaves its parent and takes
  // its children along; its memory stays the arena's and is never handed out again. (The
  // first elements may have come from the free list; the last ones are the arena's own.)
  TfsXMLItem* last = root.Items(n - 1);
  TObject* before = root.Items(n - 2);
  const void* places[] = {last, before};
  delete before;
  delete last;
  delete root.Items(0);
  EXPECT_EQ(root.Count(), n - 3);
  EXPECT_EQ(root.Items(0)->Name(), "element number 1");
  EXPECT_EQ(root.Items(n - 4)->Name(), "element number " + IntToStr(n - 3));
  std::vector<std::unique_ptr<TfsXMLItem>> fresh;
  for (int i = 0; i < 4; ++i) {
    fresh.push_back(std::make_unique<TfsXMLItem>());
    for (const void* p : places) EXPECT_NE(fresh.back().get(), p);
  }
  // A heap element freed through the base class is destroyed once.
  TObject* heap = root.Add();
  static_cast<TfsXMLItem*>(heap)->SetName("a heap element with a long name");
  delete heap;
  EXPECT_EQ(root.Count(), n - 3);

  root.Clear();
  EXPECT_EQ(root.Count(), 0);
}

TEST(ScriptXml, ClearFromEndFreesTheSubtreesAndKeepsTheElement) {
  // Arena and heap elements mixed on every level, as the front end's output with its `types`
  // copy; each name too long to sit inside the String, so a child freed twice or left behind
  // shows as a crash or a wrong name.
  TfsXMLArena arena;
  TfsXMLItem root;
  root.SetName("root");
  root.SetData(3);
  for (int i = 0; i < 300; ++i) {
    TfsXMLItem* e = arena.NewItem();
    e->SetName("routine element " + IntToStr(i));
    root.AddItem(e);
    for (int k = 0; k < i % 5; ++k) {
      TfsXMLItem* c = k % 2 ? e->Add() : arena.NewItem();
      if (!c->Parent()) e->AddItem(c);
      c->SetName("statement element " + IntToStr(k));
      c->AddItem(arena.NewItem());
      c->Add()->SetName("a heap element with a long name");
    }
  }
  // A subtree cleared on its own stays in its parent's list.
  TfsXMLItem* middle = root.Items(154);
  ASSERT_EQ(middle->Count(), 4);
  middle->ClearFromEnd();
  EXPECT_EQ(middle->Count(), 0);
  EXPECT_EQ(root.Count(), 300);
  EXPECT_EQ(root.Items(154), middle);
  EXPECT_EQ(root.Items(153)->Items(2)->Name(), "statement element 2");

  root.ClearFromEnd();
  EXPECT_EQ(root.Count(), 0);
  EXPECT_EQ(root.Name(), "root");
  EXPECT_EQ(root.Data(), 3);
  root.Add()->SetName("again");
  EXPECT_EQ(root.Items(0)->Name(), "again");
}

TEST(ScriptXml, ClearFromEndEndsEveryElementThatHoldsAHandle) {
  // Arena elements that own nothing else are left to the arena without their destructors; one
  // given a handle must still end, or the handle would lead to memory the arena is done with.
  // More elements than the thread keeps freed, so the later ones are the arena's own; names
  // short and long (owning their memory), handles on leaves and on parents.
  const int n = 20000;
  TfsXMLArena arena;
  TfsXMLItem root;
  std::vector<Integer> handles;
  for (int i = 0; i < n; ++i) {
    TfsXMLItem* e = arena.NewItem();
    e->SetName("e");
    root.AddItem(e);
    TfsXMLItem* leaf = arena.NewItem();
    leaf->SetName(i % 3 ? String("leaf") : "a name too long to sit inside the String");
    e->AddItem(leaf);
    if (i % 97 == 0) handles.push_back(HandleOf(i % 2 ? leaf : e));
  }
  for (Integer h : handles) ASSERT_NE(ObjectOf(h), nullptr);
  root.ClearFromEnd();
  EXPECT_EQ(root.Count(), 0);
  for (Integer h : handles) EXPECT_EQ(ObjectOf(h), nullptr);
}

TEST(ScriptXml, ChildListsInArenaMemoryGrowMoveAndGo) {
  // An element's list put in its arena's memory holds the children given, takes more by moving
  // to a block of its own, and keeps its order through a child put first, one taken out, and a
  // clear; an element already holding children, and a list longer than the arena hands out,
  // take heap blocks as before. Names too long to sit inside the String: a child lost, freed
  // twice or overwritten shows as a crash or a wrong name.
  TfsXMLArena arena;
  auto name = [](int I) { return "child element number " + IntToStr(I); };
  auto names = [](const TfsXMLItem* E) {
    String s;
    for (int i = 0; i < E->Count(); ++i) s += IntToStr(E->Items(i)->Data()) + (E->Items(i)->Parent() == E ? " " : "! ");
    return s;
  };
  std::unique_ptr<TfsXMLItem> node(arena.NewItem());
  node->ReserveItems(3, arena);
  for (int i = 1; i <= 5; ++i) {
    TfsXMLItem* c = arena.NewItem();
    c->SetName(name(i));
    c->SetData(i);
    node->AddItem(c);
  }
  EXPECT_EQ(names(node.get()), "1 2 3 4 5 ");
  auto* first = new TfsXMLItem();
  first->SetData(0);
  node->InsertItem(0, first);
  EXPECT_EQ(names(node.get()), "0 1 2 3 4 5 ");
  delete node->Items(2);
  EXPECT_EQ(names(node.get()), "0 1 3 4 5 ");
  EXPECT_EQ(node->Items(3)->Name(), name(4));

  // The exact room, filled, then one taken out and put back at the end.
  std::unique_ptr<TfsXMLItem> exact(arena.NewItem());
  exact->ReserveItems(4, arena);
  for (int i = 1; i <= 4; ++i) exact->Add()->SetData(i);
  exact->AddItem(exact->Items(1));
  EXPECT_EQ(names(exact.get()), "1 3 4 2 ");
  exact->Clear();
  EXPECT_EQ(exact->Count(), 0);
  // Cleared, the list lends again.
  exact->ReserveItems(3, arena);
  for (int i = 7; i <= 9; ++i) exact->Add()->SetData(i);
  EXPECT_EQ(names(exact.get()), "7 8 9 ");

  // An element with children keeps them where they are.
  std::unique_ptr<TfsXMLItem> holding(arena.NewItem());
  holding->Add()->SetData(1);
  holding->ReserveItems(6, arena);
  for (int i = 2; i <= 6; ++i) holding->Add()->SetData(i);
  EXPECT_EQ(names(holding.get()), "1 2 3 4 5 6 ");

  // More children than the arena hands a list.
  const int many = TfsXMLArena::MaxChildSlots + 10;
  std::unique_ptr<TfsXMLItem> wide(arena.NewItem());
  wide->ReserveItems(many, arena);
  for (int i = 0; i < many; ++i) wide->Add()->SetData(i);
  ASSERT_EQ(wide->Count(), many);
  EXPECT_EQ(wide->Items(many - 1)->Data(), many - 1);
  wide->ClearFromEnd();
  EXPECT_EQ(wide->Count(), 0);
}

TEST(ScriptXml, EndedArenasLeaveTheirChunksToTheNext) {
#ifdef KELM_ADDRESS_SANITIZER
  GTEST_SKIP() << "chunks go straight to the heap under the address sanitizer";
#endif
  // Bytes of chunks an arena of Count elements leaves to the thread, and whether every element
  // kept its own name while all were alive (elements made over a kept chunk's bookkeeping or
  // twice in one place show as a wrong name).
  struct TRound {
    std::size_t Kept;
    bool NamesKept;
  };
  const auto round = [](int Count) {
    TRound r{0, true};
    {
      TfsXMLArena arena;
      TfsXMLItem root;
      for (int i = 0; i < Count; ++i) root.AddItem(arena.NewItem());
      for (int i = 0; i < Count; ++i) root.Items(i)->SetName("element number " + IntToStr(i));
      for (int i = 0; i < Count; ++i)
        if (root.Items(i)->Name() != "element number " + IntToStr(i)) r.NamesKept = false;
    }
    r.Kept = blockpool::KeptChunkBytes();
    return r;
  };

  // Run on a thread of its own, so the places it sees kept are this test's alone.
  std::vector<TRound> rounds;
  std::thread([&] {
    rounds.push_back(round(60000));   // more than the freed elements the thread keeps
    rounds.push_back(round(60000));   // made in the chunks the first left
    rounds.push_back(round(100));     // takes a chunk, gives it back
    // Far more than a thread keeps: the rest goes back to the heap. Also more chunks than the
    // doubling of their sizes has bits for.
    rounds.push_back(round(300000));
    rounds.push_back(round(60000));
  }).join();
  ASSERT_EQ(rounds.size(), 5u);
  for (const TRound& r : rounds) EXPECT_TRUE(r.NamesKept);
  // The first arena leaves places behind; the second reuses them rather than asking for more,
  // and leaves the same back; so does a small one.
  EXPECT_GT(rounds[0].Kept, 0u);
  EXPECT_EQ(rounds[1].Kept, rounds[0].Kept);
  EXPECT_EQ(rounds[2].Kept, rounds[0].Kept);
  // What a huge arena leaves is bounded, and serves the next as the first arena's did.
  EXPECT_GE(rounds[3].Kept, rounds[0].Kept);
  EXPECT_LE(rounds[3].Kept, blockpool::kKeptChunkBytes);
  EXPECT_EQ(rounds[4].Kept, rounds[3].Kept);
}

TEST(ScriptXml, CopyFromIsDeepAndKeepsData) {
  TfsXMLItem src;
  src.SetName("s");
  src.SetText("x=\"1\"");
  src.SetData(5);
  src.Add()->Add()->SetName("deep");
  TfsXMLItem dst;
  dst.Add();
  dst.Add();
  dst.CopyFrom(&src);
  EXPECT_EQ(dst.Name(), "s");
  EXPECT_EQ(dst.Text(), "x=\"1\"");
  EXPECT_EQ(dst.Data(), 5);
  ASSERT_EQ(dst.Count(), 1);
  EXPECT_NE(dst.Items(0), src.Items(0));
  EXPECT_EQ(dst.Items(0)->Items(0)->Name(), "deep");
  EXPECT_EQ(dst.Items(0)->Parent(), &dst);
}

namespace {

// What a reader of an element asks, its subtree's too, written out: name, `text` and `pos`,
// data, the typed values and positions, and that each child's parent is the element.
String Described(const TfsXMLItem* E) {
  // Not Text: writing the text out puts the typed values into it.
  String s = E->Name() + "[" + E->TextProp() + "|" + E->PosProp() + "|" + std::to_string(E->Data());
  int line = 0, col = 0;
  if (E->ILPosition1(line, col)) s += "|" + std::to_string(line) + ":" + std::to_string(col);
  s += E->ILBare() ? "|bare" : "";
  s += E->ILLiteral() ? "|lit" : "";
  if (const String* kept = E->KeptText()) s += "|kept " + *kept;
  for (int i = 0; i < E->Count(); ++i) {
    s += E->Items(i)->Parent() == E ? " " : " !parent ";
    s += Described(E->Items(i));
  }
  return s + "]";
}

}  // namespace

TEST(ScriptXml, APackedCopyHoldsWhatItCopied) {
  // One tree of every kind of element the builder keeps: typed values of its own, shared and
  // literal; positions with and without pos1; a bare mark; texts and names too long to sit in
  // a String; a list longer than an element holds inside itself, and deep ones.
  TfsXMLItem src;
  src.SetName("designator");
  src.SetILPositions(3, 4, 3, 9);
  src.SetData(77);
  TfsXMLItem* node = src.Add();
  node->SetName("node");
  node->SetILAttrs("g1", true, 3, 4);
  TfsXMLItem* expr = src.Add();
  expr->SetName("expr");
  expr->SetILPositions(3, 7);
  expr->SetILBare();
  for (int i = 0; i < 5; ++i) {
    TfsXMLItem* lit = expr->Add();
    lit->SetILAttrs(std::to_string(i * 1000003), true, 3, 8 + i);
    ASSERT_TRUE(lit->WrapILLiteralInPlace(XmlSharedName("number"), 3, 8 + i, 3, 8 + i));
  }
  TfsXMLItem* op = expr->Add();
  op->SetName("op");
  op->SetILAttrs(XmlSharedName("+"), 3, 20);
  TfsXMLItem* deep = src.Add()->Add()->Add();
  deep->SetName("an element name too long to sit inside the String");
  deep->SetText("text=\"a value far too long to sit inside a String's own room\" pos=\"9:1\"");
  src.Add()->SetName("last");
  const String expected = Described(&src);
  const String firstChild = Described(src.Items(0));
  ASSERT_NE(expected.find("kept 2000006"), String::npos) << expected;

  TfsXMLPackedCopy packed(&src);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed.Root()->Parent(), nullptr);
  EXPECT_EQ(Described(packed.Root()), expected);
  // The copy stands on its own: the source goes, and a copy of the copy is the same again.
  src.Clear();
  EXPECT_EQ(Described(packed.Root()), expected);
  TfsXMLItem again;
  again.CopyFrom(packed.Root());
  EXPECT_EQ(Described(&again), expected);

  // Moved, the tree goes with it; an element given a handle loses it when the copy ends.
  TfsXMLPackedCopy moved(std::move(packed));
  EXPECT_FALSE(packed);
  EXPECT_EQ(Described(moved.Root()), expected);
  const Integer handle = HandleOf(moved.Root()->Items(1)->Items(2));
  ASSERT_NE(ObjectOf(handle), nullptr);
  moved = TfsXMLPackedCopy(moved.Root()->Items(0));
  EXPECT_EQ(ObjectOf(handle), nullptr);
  EXPECT_EQ(Described(moved.Root()), firstChild);
  EXPECT_FALSE(TfsXMLPackedCopy(nullptr));
}

TEST(ScriptXml, PropFindsOneAttributeByName) {
  struct Case {
    const char* Text;
    const char* Name;
    const char* Expect;
  } cases[] = {
      {"text=\"a&#34;b\" pos=\"1:2\"", "text", "a\"b"},
      {"text=\"a&#34;b\" pos=\"1:2\"", "POS", "1:2"},
      {"xtext=\"1\"", "text", ""},               // no blank before the name
      {"TEXT=\"v\"", "text", "v"},               // case ignored
      {"a=\"1\"\tb=\"2\"", "b", ""},             // a tab is no blank
      {"a='y b=\"in\"' b=\"out\"", "b", "in"},  // first match wins, even inside a value
      {"a=\"unterminated", "a", ""},
      {"x=\"0\" ÄRGER=\"2\"", "ärger", "2"},    // case ignored beyond ASCII too
      {"a=\"&amp;&quot;\"", "a", "&amp;\""},     // named entities stay, quot; decodes
  };
  for (const Case& c : cases) {
    TfsXMLItem item;
    item.SetText(c.Text);
    EXPECT_EQ(item.Prop(c.Name), c.Expect) << c.Text << " / " << c.Name;
  }
}

TEST(ScriptXml, TypedAttributesReadAndWriteAsTheirText) {
  // Each typed element against the same attributes given as text: the written text, every
  // lookup (names ignore case, others are absent) and a copy must agree.
  struct Case {
    const char* Value;
    bool HasValue;
    int Line, Col, Line1, Col1;
    const char* Text;
  };
  const Case cases[] = {
      {"x", true, 1, 5, 0, 0, "text=\"x\" pos=\"1:5\""},
      {"", true, 12, 1, 0, 0, "text=\"\" pos=\"12:1\""},
      {"a\"b&c<d>\r\n", true, 3, 40, 0, 0, "text=\"a&#34;b&#38;c&#60;d&#62;&#13;&#10;\" pos=\"3:40\""},
      {"'&quot;'", true, 2, 2, 0, 0, "text=\"'&#38;quot;'\" pos=\"2:2\""},
      {"", false, 7, 9, 0, 0, "pos=\"7:9\""},
      {"", false, 7, 9, 8, 1, "pos=\"7:9\" pos1=\"8:1\""},
      {"Get", true, 100000, 2147483647, 0, 0, "text=\"Get\" pos=\"100000:2147483647\""},
      {"", false, 0, 0, 0, 0, ""},
  };
  const char* names[] = {"text", "TEXT", "tExT", "pos", "Pos", "pos1", "POS1", "pos2", "pos\x11", "po", "os", "text1", "name", ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TfsXMLItem typed, plain;
    typed.SetILAttrs(c.Value, c.HasValue, c.Line, c.Col, c.Line1, c.Col1);
    plain.SetText(c.Text);
    for (const char* name : names) EXPECT_EQ(typed.Prop(name), plain.Prop(name)) << name;
    EXPECT_EQ(typed.Text(), c.Text);
    // Lookups after the text was written out still answer the same.
    for (const char* name : names) EXPECT_EQ(typed.Prop(name), plain.Prop(name)) << name;
    TfsXMLItem copy;
    copy.CopyFrom(&typed);
    EXPECT_EQ(copy.Text(), c.Text);
    EXPECT_EQ(copy.Prop("text"), plain.Prop("text"));
    if (!c.HasValue || c.Line1 != 0) continue;
    // A value kept once for the process, pointed at, answers as the element's own does.
    const TXmlSharedName value = XmlSharedName(c.Value);
    TfsXMLItem shared;
    shared.SetILAttrs(value, c.Line, c.Col);
    EXPECT_EQ(shared.KeptText(), &value.Text());
    EXPECT_EQ(shared.TextProp(), c.Value);
    int line = -1, col = -1;
    ASSERT_TRUE(shared.ILPosition1(line, col));
    EXPECT_EQ(line, 0);
    for (const char* name : names) EXPECT_EQ(shared.Prop(name), plain.Prop(name)) << name;
    TfsXMLItem sharedCopy;
    sharedCopy.CopyFrom(&shared);
    EXPECT_EQ(sharedCopy.TextProp(), c.Value);
    EXPECT_EQ(shared.Text(), c.Text);
    EXPECT_EQ(sharedCopy.Text(), c.Text);
    for (const char* name : names) EXPECT_EQ(shared.Prop(name), plain.Prop(name)) << name;
    EXPECT_EQ(value.Text(), c.Value);
  }

  // Text set later replaces the typed values everywhere; a document writes the composed text.
  TfsXMLDocument doc;
  TfsXMLItem* e = doc.Root()->Add();
  e->SetName("string");
  e->SetILAttrs("'a\"'", true, 4, 2);
  doc.Root()->SetName("program");
  doc.Root()->SetILAttrs("", false, 1, 1);
  const String saved = Save(doc);
  EXPECT_NE(saved.find("<program pos=\"1:1\">"), String::npos) << saved;
  EXPECT_NE(saved.find("<string text=\"'a&#34;'\" pos=\"4:2\"/>"), String::npos) << saved;
  TfsXMLDocument back;
  ASSERT_EQ(Load(back, saved), "");
  EXPECT_EQ(back.Root()->Items(0)->Prop("text"), "'a\"'");
  e->SetText("pos=\"9:9\"");
  EXPECT_EQ(e->Text(), "pos=\"9:9\"");
  EXPECT_EQ(e->Prop("text"), "");
  EXPECT_EQ(e->Prop("pos"), "9:9");
}

TEST(ScriptXml, ReadingTagsAndElements) {
  struct Case {
    const char* Text;
    const char* Saved;  // the document written back
  } cases[] = {
      {"<?xml version=\"1.0\"?><a x=\"1\" />", "<?xml version=\"1.0\"?><a x=\"1\" />"},
      {"<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?><a/>"},
      {"<?xml version=\"1.0\"?><a x=\"1\"/>", "<?xml version=\"1.0\"?><a x=\"1\"/>"},
      {"<?xml?>text<a>between<b/>tags</a>", "<?xml version=\"1.0\"?><a><b/></a>"},
      {"<?xml?><!-- <c> x > --><a><!-- c --></a>", "<?xml version=\"1.0\"?><a/>"},
      {"<?xml?><a><!---><b/>--></a>", "<?xml version=\"1.0\"?><a/>"},  // `<!--->` does not end itself
      {"<?xml?><a><!-- x -----><b/></a>", "<?xml version=\"1.0\"?><a><b/></a>"},  // the last two dashes end it
      {"<?xml?><a\tx=\"1\"/>", "<?xml version=\"1.0\"?><a\tx=\"1\"/>"},
      {"<?xml?><a><b></b></A>", "<?xml version=\"1.0\"?><a><b/></a>"},
      {"<?xml?><a><b/>", "<?xml version=\"1.0\"?><a><b/></a>"},  // closing tag missing at the end
  };
  for (const Case& c : cases) {
    TfsXMLDocument doc;
    EXPECT_EQ(Load(doc, c.Text), "") << c.Text;
    EXPECT_EQ(Save(doc), c.Saved) << c.Text;
  }
  TfsXMLDocument doc;
  Load(doc, "<?xml version=\"1.0\"?><a x=\"1\" />");
  EXPECT_EQ(doc.Root()->Name(), "a");
  EXPECT_EQ(doc.Root()->Text(), "x=\"1\" ");
  Load(doc, "<?xml?><a\tx=\"1\"/>");
  EXPECT_EQ(doc.Root()->Name(), "a\tx=\"1\"");
}

TEST(ScriptXml, FormatErrorsKeepWhatWasRead) {
  struct Case {
    String Text;
    int Count;  // children of the root read before the error
  } cases[] = {
      {"<a/>", 0},                       // no header
      {"<?xml?><a><b/><c></a>", 1},      // closing tag of another element
      {"<?xml?><a><b/><c <d></c></a>", 1},  // `<` inside a tag
      {"<?xml?><a><b/><c x=\"1\"", 1},   // the stream ends inside a tag
  };
  for (const Case& c : cases) {
    TfsXMLDocument doc;
    EXPECT_EQ(Load(doc, c.Text), "文件格式无效") << c.Text;
    EXPECT_EQ(doc.Root()->Count(), c.Count) << c.Text;
  }
  // Nesting far beyond any real document fails cleanly instead of exhausting the stack.
  String deep = "<?xml?>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  TfsXMLDocument doc;
  EXPECT_EQ(Load(doc, deep), "文件格式无效");
}

TEST(ScriptXml, TheReaderLeavesTheStreamAfterTheDocument) {
  String text = "<?xml?><a><b/></a>";
  String tail(10000, 'z');
  TStringStream s(text + tail);
  TfsXMLDocument doc;
  doc.LoadFromStream(&s);
  // The reader buffered far beyond the document; the position is just after `</a>`.
  EXPECT_EQ(s.Position(), static_cast<Int64>(text.size()));
}

TEST(ScriptXml, SaveAndReloadKeepNamesTextsAndStructureNotData) {
  TfsXMLDocument doc;
  TfsXMLItem* r = doc.Root();
  r->SetName("program");
  r->SetData(3);
  for (int i = 0; i < 500; ++i) {  // more than one write buffer
    TfsXMLItem* e = r->Add();
    e->SetName("stmt");
    e->SetText("text=\"" + EscapeAttrText("x<" + IntToStr(i) + "> \"&") + "\" pos=\"1:" + IntToStr(i) + "\"");
    e->Add()->SetName("expr");
  }
  String file = "script_xml_roundtrip.xml";
  doc.SaveToFile(file);
  TfsXMLDocument back;
  back.LoadFromFile(file);
  DeleteFile(file);
  EXPECT_EQ(back.Root()->Name(), "program");
  EXPECT_EQ(back.Root()->Data(), 0);
  ASSERT_EQ(back.Root()->Count(), 500);
  EXPECT_EQ(back.Root()->Items(499)->Prop("text"), "x<499> \"&");
  EXPECT_EQ(back.Root()->Items(499)->Prop("pos"), "1:499");
  EXPECT_EQ(back.Root()->Items(0)->Items(0)->Name(), "expr");
  EXPECT_EQ(Save(back), Save(doc));
}

// A document saved to a file, killed half way or on a full disk, leaves the earlier file whole.
TEST(ScriptXml, ASaveCutShortLeavesTheEarlierFileWhole) {
  ExpectSavesNeverTorn({"program.xml", [](const String& p, bool big) {
                          TfsXMLDocument doc;
                          doc.Root()->SetName("program");
                          for (int i = 0; i < (big ? 4000 : 2); ++i) {
                            TfsXMLItem* item = doc.Root()->Add();
                            item->SetName("statement");
                            item->SetText("line=\"" + IntToStr(i) + "\" text=\"a := b + c\"");
                          }
                          doc.SaveToFile(p);
                        }});
}
