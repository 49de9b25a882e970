// The element tree both engines keep their XML in: elements of a kind make children of their
// kind, and a failed move leaves both trees as they were. Reading, writing and the engines'
// own names are tested with each engine (tests/script/test_xml.cpp,
// tests/report/test_xml_document.cpp).
#include "core/Exceptions.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/XmlTree.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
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
