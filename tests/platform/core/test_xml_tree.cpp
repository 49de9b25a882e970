// The element tree both engines keep their XML in: elements of a kind make children of their
// kind, and a failed move leaves both trees as they were. Reading, writing and the engines'
// own names are tested with each engine (tests/script/test_xml.cpp,
// tests/report/test_xml_document.cpp).
#include "core/Exceptions.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/XmlTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A kind of its own, as each engine has one.
class TTaggedItem final : public TXmlItem {
protected:
  TXmlItem* NewItem() const override { return new TTaggedItem; }
};

bool Tagged(const TXmlItem* Item) { return dynamic_cast<const TTaggedItem*>(Item) != nullptr; }

}  // namespace

TEST(XmlTree, ChildrenAreOfTheirParentsKind) {
  TTaggedItem root;
  EXPECT_TRUE(Tagged(root.AddChild()));
  EXPECT_TRUE(Tagged(root.ChildByName("new")));

  TStringStream s("<?xml version=\"1.0\"?><r><a><b/></a><c x=\"1\"/></r>");
  TXmlReader reader(&s);
  TTaggedItem read;
  reader.ReadHeader();
  reader.ReadTree(&read);
  ASSERT_EQ(read.ChildCount(), 2);
  EXPECT_EQ(read.ChildAt(0)->ChildAt(0)->Name(), "b");
  EXPECT_TRUE(Tagged(read.ChildAt(0)));
  EXPECT_TRUE(Tagged(read.ChildAt(0)->ChildAt(0)));
  EXPECT_TRUE(Tagged(read.ChildAt(1)));
}

TEST(XmlTree, AMoveToABadIndexLeavesBothTreesAsTheyWere) {
  TXmlItem root, other;
  TXmlItem* a = root.AddChild();
  TXmlItem* b = other.AddChild();
  try {
    root.InsertChild(2, b);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "列表索引越界 (2)");
  }
  EXPECT_EQ(b->Parent(), &other);
  EXPECT_EQ(other.ChildCount(), 1);
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_THROW(root.InsertChild(-1, b), EListError);
  // An own child may go to any place up to the last.
  root.InsertChild(1, b);
  root.InsertChild(1, a);
  EXPECT_EQ(root.ChildAt(0), b);
  EXPECT_EQ(root.ChildAt(1), a);
  EXPECT_THROW(root.InsertChild(2, a), EListError);
  EXPECT_EQ(root.IndexOfChild(a), 1);
}

namespace {

// Elements that count how many of them live.
class TCountedItem final : public TXmlItem {
public:
  TCountedItem() { ++Alive; }
  ~TCountedItem() override { --Alive; }
  static inline int Alive = 0;

protected:
  TXmlItem* NewItem() const override { return new TCountedItem; }
};

// A writer that records the elements it enters and leaves, and can fail on entering one.
class TTracingWriter final : public TXmlWriter {
public:
  using TXmlWriter::TXmlWriter;
  String Trace;
  String FailAt;

protected:
  std::string_view EnterItem(TXmlItem* Item) override {
    Trace += "+" + Item->Name();
    if (Item->Name() == FailAt) throw Exception("failed at " + FailAt);
    return Item->Name() == "b" ? "m=\"1\"" : "";
  }
  void LeaveItem(TXmlItem* Item) noexcept override { Trace += "-" + Item->Name(); }
};

}  // namespace

TEST(XmlTree, AChainDeeperThanTheStackIsFreedAndWritten) {
  constexpr int kDepth = 300000;
  {
    TCountedItem root;
    TXmlItem* at = &root;
    for (int i = 0; i < kDepth; ++i) at = at->AddChild();
    EXPECT_EQ(TCountedItem::Alive, kDepth + 1);
    TStringStream out("");
    TXmlWriter writer(&out);
    writer.WriteTree(&root);
    // kDepth + 1 empty names: "<>" opening each but the last, "</>" closing them, "</>" last.
    const String& text = out.DataString();
    EXPECT_EQ(text.size(), static_cast<std::size_t>(kDepth) * 5 + 3);
    EXPECT_EQ(text.substr(0, 4), "<><>");
    EXPECT_EQ(text.substr(text.size() - 9), "</></></>");
    root.FreeChildren();
    EXPECT_EQ(TCountedItem::Alive, 1);
    EXPECT_EQ(root.ChildCount(), 0);
  }
  EXPECT_EQ(TCountedItem::Alive, 0);
  // A deep chain freed with its top element, and one freed from its middle.
  auto* top = new TCountedItem;
  TXmlItem* at = top;
  TXmlItem* middle = nullptr;
  for (int i = 0; i < kDepth; ++i) {
    at = at->AddChild();
    if (i == kDepth / 2) middle = at;
  }
  TXmlItem* above = middle->Parent();
  delete middle;
  EXPECT_EQ(TCountedItem::Alive, kDepth / 2 + 1);
  EXPECT_EQ(above->ChildCount(), 0);
  delete top;
  EXPECT_EQ(TCountedItem::Alive, 0);
}

TEST(XmlTree, AWriterLeavesEveryElementItEnteredAlsoWhenItFails) {
  TXmlItem root;
  root.SetName("r");
  TXmlItem* a = root.AddChild();
  a->SetName("a");
  TXmlItem* b = a->AddChild();
  b->SetName("b");
  b->SetText("x=\"2\"");
  b->AddChild()->SetName("c");
  root.AddChild()->SetName("d");
  {
    TStringStream out("");
    TTracingWriter writer(&out);
    writer.SetAutoIndent(true);
    writer.WriteTree(&root);
    EXPECT_EQ(writer.Trace, "+r+a+b+c-c-b-a+d-d-r");
    EXPECT_EQ(out.DataString(),
              "<r>\r\n  <a>\r\n    <b x=\"2\"m=\"1\">\r\n      <c/>\r\n    </b>\r\n  </a>\r\n  <d/>\r\n</r>\r\n");
  }
  TStringStream out("");
  TTracingWriter writer(&out);
  writer.FailAt = "c";
  EXPECT_THROW(writer.WriteTree(&root), Exception);
  EXPECT_EQ(writer.Trace, "+r+a+b+c-c-b-a-r");
}

TEST(XmlTree, AnElementIsNotPutUnderItselfOrItsDescendants) {
  TXmlItem root;
  TXmlItem* a = root.AddChild();
  TXmlItem* b = a->AddChild();
  TXmlItem* c = b->AddChild();
  EXPECT_THROW(c->AdoptChild(a), EInvalidOperation);
  EXPECT_THROW(b->AdoptChild(b), EInvalidOperation);
  EXPECT_THROW(c->InsertChild(0, &root), EInvalidOperation);
  EXPECT_EQ(a->Parent(), &root);
  EXPECT_EQ(b->Parent(), a);
  EXPECT_EQ(c->ChildCount(), 0);
  // Down the tree or across it is a plain move.
  root.AdoptChild(c);
  EXPECT_EQ(c->Parent(), &root);
  EXPECT_EQ(b->ChildCount(), 0);
  c->AdoptChild(a);
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(a->Parent(), c);
}

// A kind that frees its children itself takes the last one out first: it has no parent then,
// so freeing it leaves the list alone, and the rest of the tree is as it was.
TEST(XmlTree, AReleasedLastChildIsOutOfTheListWithItsSubtree) {
  struct TFreeingItem : TXmlItem {
    using TXmlItem::ReleaseLastChild;
  };
  TFreeingItem root;
  EXPECT_EQ(root.ReleaseLastChild(), nullptr);
  root.AddChild()->SetName("a");
  root.AddChild()->SetName("b");
  TXmlItem* c = root.AddChild();
  c->SetName("c");
  c->AddChild()->SetName("d");
  TXmlItem* released = root.ReleaseLastChild();
  ASSERT_EQ(released, c);
  EXPECT_EQ(c->Parent(), nullptr);
  ASSERT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(root.ChildAt(1)->Name(), "b");
  EXPECT_EQ(c->ChildCount(), 1);
  EXPECT_EQ(c->ChildAt(0)->Parent(), c);
  delete c;
  EXPECT_EQ(root.ChildCount(), 2);
  std::unique_ptr<TXmlItem> b(root.ReleaseLastChild());
  EXPECT_EQ(b->Name(), "b");
  EXPECT_EQ(root.ChildCount(), 1);
}

// An element holds memory of its own for a name or text too long to sit inside the String and
// for a child list grown out of the element, and none for a list in slots lent to it: only
// then may a kind that keeps the element's memory let it go unwalked.
TEST(XmlTree, AnElementOwnsMemoryOnlyForLongValuesAndItsOwnList) {
  struct TOwningItem : TXmlItem {
    using TXmlItem::LendChildSlots;
    using TXmlItem::OwnsNoMemory;
  };
  const String longValue(100, 'x');
  struct TCase {
    const char* What;
    void (*Make)(TOwningItem&, const String&);
    bool OwnsNone;
  };
  const TCase cases[] = {
      {"fresh", [](TOwningItem&, const String&) {}, true},
      {"short name and text", [](TOwningItem& e, const String&) { e.SetName("expr"); e.SetText("text=\"x\""); }, true},
      {"long name", [](TOwningItem& e, const String& v) { e.SetName(v); }, false},
      {"long shared name", [](TOwningItem& e, const String& v) { e.SetName(XmlSharedName(v)); }, true},
      {"long name after a shared one", [](TOwningItem& e, const String& v) { e.SetName(XmlSharedName("a")); e.SetName(v); }, false},
      {"long text", [](TOwningItem& e, const String& v) { e.SetText(v); }, false},
      {"long text replaced by a short one", [](TOwningItem& e, const String& v) { e.SetText(v); e.SetText("a"); }, false},
      {"two children inside", [](TOwningItem& e, const String&) { e.AddChild(); e.AddChild(); }, true},
      {"three children", [](TOwningItem& e, const String&) { for (int i = 0; i < 3; ++i) e.AddChild(); }, false},
      {"three children freed", [](TOwningItem& e, const String&) { for (int i = 0; i < 3; ++i) e.AddChild(); e.FreeChildren(); }, true},
  };
  for (const TCase& c : cases) {
    TOwningItem e;
    c.Make(e, longValue);
    EXPECT_EQ(e.OwnsNoMemory(), c.OwnsNone) << c.What;
  }
  // Lent slots stay the lender's; a child beyond them moves the list to a block of its own.
  TXmlItem* slots[4];
  TOwningItem lent;
  lent.LendChildSlots(slots, 4);
  for (int i = 0; i < 4; ++i) lent.AddChild();
  EXPECT_TRUE(lent.OwnsNoMemory());
  lent.AddChild();
  EXPECT_FALSE(lent.OwnsNoMemory());
}

// An element without a parent takes a loose one without looking up its ancestors: every way
// of handing it an element, loose or placed, still ends as a tree, or is refused.
TEST(XmlTree, AnElementWithoutParentAdoptsEveryKindOfElement) {
  enum TGiven { Itself, OwnChild, LooseWithChildren, OfAnotherTree };
  struct TCase {
    TGiven Given;
    bool Refused;
  } cases[] = {{Itself, true}, {OwnChild, false}, {LooseWithChildren, false}, {OfAnotherTree, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Given));
    TXmlItem receiver;
    TXmlItem* first = receiver.AddChild();
    first->SetName("first");
    receiver.AddChild()->SetName("second");
    TXmlItem other;
    TXmlItem* placed = other.AddChild();
    auto loose = std::make_unique<TXmlItem>();
    loose->AddChild()->AddChild();
    TXmlItem* given = c.Given == Itself ? &receiver : c.Given == OwnChild ? first : c.Given == OfAnotherTree ? placed : loose.get();
    if (c.Refused) {
      EXPECT_THROW(receiver.AdoptChild(given), EInvalidOperation);
      EXPECT_EQ(receiver.Parent(), nullptr);
      EXPECT_EQ(receiver.ChildCount(), 2);
      continue;
    }
    receiver.AdoptChild(c.Given == LooseWithChildren ? loose.release() : given);
    EXPECT_EQ(given->Parent(), &receiver);
    EXPECT_EQ(receiver.ChildAt(receiver.ChildCount() - 1), given);
    // Its own child moves to the end; another tree loses the element.
    EXPECT_EQ(receiver.ChildCount(), c.Given == OwnChild ? 2 : 3);
    EXPECT_EQ(receiver.ChildAt(0)->Name(), c.Given == OwnChild ? "second" : "first");
    EXPECT_EQ(other.ChildCount(), c.Given == OfAnotherTree ? 0 : 1);
  }
}

// A shared name is one string for every element given it, from any thread; an element that has
// one answers, finds, writes and copies it as its own, and a later name, a text set or a tag
// read replace it without touching the shared string.
TEST(XmlTree, ASharedNameIsPointedAtAndReplacedLikeAnOwnName) {
  const TXmlSharedName shared = XmlSharedName("caseselector");
  const String* elsewhere = nullptr;
  std::thread([&elsewhere] { elsewhere = &XmlSharedName("caseselector").Text(); }).join();
  EXPECT_EQ(elsewhere, &shared.Text());
  EXPECT_NE(&XmlSharedName("caseSelector").Text(), &shared.Text());
  EXPECT_EQ(TXmlSharedName().Text(), "");

  TXmlItem root;
  root.SetName("r");
  TXmlItem* a = root.AddChild();
  a->SetName(shared);
  a->SetText("k=\"1\"");
  TXmlItem* b = root.AddChild();
  b->SetName(shared);
  b->SetName("own");
  b->SetAttrValue("v", "2");
  EXPECT_EQ(&a->Name(), &shared.Text());
  EXPECT_EQ(b->Name(), "own");
  EXPECT_EQ(root.IndexOfChildName("CASESELECTOR"), 0);
  EXPECT_EQ(root.ChildByName("caseselector"), a);
  TStringStream out("");
  TXmlWriter writer(&out);
  writer.WriteTree(&root);
  writer.Flush();
  EXPECT_EQ(out.DataString(), "<r><caseselector k=\"1\"/><own v=\"2\"/></r>");

  // A tag read into the element replaces the shared name with the one read.
  TStringStream in("<?xml version=\"1.0\"?><read/>");
  TXmlReader reader(&in);
  reader.ReadHeader();
  reader.ReadTree(a);
  EXPECT_EQ(a->Name(), "read");
  EXPECT_EQ(shared.Text(), "caseselector");
  EXPECT_EQ(XmlSharedName("caseselector").Text(), "caseselector");
}

namespace {

// The names of the element's subtree, each child's parent link checked on the way.
String Outline(const TXmlItem* Item) {
  String s = Item->Name();
  if (Item->ChildCount() == 0) return s;
  s += '(';
  for (int i = 0; i < Item->ChildCount(); ++i) {
    if (i > 0) s += ' ';
    s += Item->ChildAt(i)->Parent() == Item ? Outline(Item->ChildAt(i)) : String("!unlinked");
  }
  return s + ')';
}

}  // namespace

// Handing an element several at once ends as handing them one by one with AdoptChild does:
// loose ones (past the list kept inside the element), its own child, one of another tree, the
// same one twice, itself, and a receiver that stands in a tree of its own, above or below.
TEST(XmlTree, ElementsAdoptedTogetherEndAsAdoptedOneByOne) {
  // What each entry of the list handed over is.
  enum TGiven { Loose, OwnChild, OfAnotherTree, Again, Itself, ReceiversParent };
  struct TCase {
    const char* Label;
    bool ReceiverPlaced;
    std::vector<TGiven> Given;
  } cases[] = {
      {"none", false, {}},
      {"one loose", false, {Loose}},
      {"loose past the inline list", false, {Loose, Loose, Loose, Loose, Loose}},
      {"own child between loose ones", false, {Loose, OwnChild, Loose, Loose}},
      {"another tree's", false, {Loose, OfAnotherTree, Loose}},
      {"the same twice", false, {Loose, Loose, Again, Loose}},
      {"itself after loose ones", false, {Loose, Loose, Itself, Loose}},
      {"placed receiver", true, {Loose, Loose, Loose}},
      {"placed receiver, its parent", true, {Loose, ReceiversParent, Loose}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Two worlds alike: one adopts the list at once, the other one by one.
    struct TWorld {
      TXmlItem top, other;
      TXmlItem* receiver = nullptr;
      std::vector<std::unique_ptr<TXmlItem>> loose;
      String Describe() const { return Outline(&top) + " " + Outline(&other); }
    } worlds[2];
    std::vector<TXmlItem*> lists[2];
    for (TWorld& w : worlds) {
      w.top.SetName("top");
      w.other.SetName("other");
      w.other.AddChild()->SetName("o1");
      w.receiver = c.ReceiverPlaced ? w.top.AddChild() : &w.top;
      if (c.ReceiverPlaced) w.receiver->SetName("receiver");
      w.receiver->AddChild()->SetName("r1");
      w.receiver->AddChild()->SetName("r2");
    }
    for (int k = 0; k < 2; ++k) {
      TWorld& w = worlds[k];
      int n = 0;
      for (TGiven g : c.Given) {
        TXmlItem* item = nullptr;
        switch (g) {
          case Loose:
            w.loose.push_back(std::make_unique<TXmlItem>());
            item = w.loose.back().get();
            item->SetName("n" + std::to_string(++n));
            item->AddChild()->SetName("leaf");
            break;
          case OwnChild: item = w.receiver->ChildAt(0); break;
          case OfAnotherTree: item = w.other.ChildAt(0); break;
          case Again: item = lists[k].back(); break;
          case Itself: item = w.receiver; break;
          case ReceiversParent: item = &w.top; break;
        }
        lists[k].push_back(item);
      }
    }
    bool thrown[2] = {false, false};
    try {
      worlds[0].receiver->AdoptChildren(lists[0].data(), static_cast<int>(lists[0].size()));
    } catch (const EInvalidOperation&) {
      thrown[0] = true;
    }
    try {
      for (TXmlItem* item : lists[1]) worlds[1].receiver->AdoptChild(item);
    } catch (const EInvalidOperation&) {
      thrown[1] = true;
    }
    EXPECT_EQ(thrown[0], thrown[1]);
    // The loose ones adopted now belong to the tree.
    for (TWorld& w : worlds)
      for (auto& l : w.loose)
        if (l->Parent()) l.release();
    EXPECT_EQ(worlds[0].Describe(), worlds[1].Describe());
  }
}

// A kind's own mark about the values it keeps goes with them: a text set, an attribute set or
// the kind's flags set again clear it; the name and a copy's flags are another matter.
TEST(XmlTree, AKindsMarkGoesWithTheValuesItKeeps) {
  struct TMarkedItem : TXmlItem {
    void Keep(bool Marked) { SetTextFlags(static_cast<std::uint8_t>(kValuesKept | (Marked ? kKindMark : 0))); }
    bool Marked() const { return FFlags & kKindMark; }
    using TXmlItem::SetTextFlags;
  };
  enum TStep { SetText, SetAttr, KeepAgain, Rename, ShareName };
  struct TCase {
    TStep Step;
    bool Stays;
  } cases[] = {{SetText, false}, {SetAttr, false}, {KeepAgain, false}, {Rename, true}, {ShareName, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Step));
    TMarkedItem item;
    item.Keep(true);
    ASSERT_TRUE(item.Marked());
    switch (c.Step) {
      case SetText: item.SetText("a=\"1\""); break;
      case SetAttr: item.SetAttrValue("a", "1"); break;
      case KeepAgain: item.Keep(false); break;
      case Rename: item.SetName("n"); break;
      case ShareName: item.SetName(XmlSharedName("n")); break;
    }
    EXPECT_EQ(item.Marked(), c.Stays);
  }
}
