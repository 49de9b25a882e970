// The multi-level title tree and how it is built from the column captions.
#include "grid/DBGridEhHeadTree.h"

#include "grid/DBGridEh.h"
#include "core/UserTexts.h"

#include <cassert>

namespace {
// A starting height that GroupRange takes off the nodes below the band; CalcTitleBandHeights
// replaces it with measured heights.
constexpr int kGroupBandHeight = 20;
}

// "||A||B|C" gives First "A" and Rest "B|C"; "A|" gives "A" and an empty Rest; "||" gives two
// empty strings. First is written before Rest is cut from Text, so Text must not be the same
// string as First.
void SplitTitleCaption(const String& Text, String& First, String& Rest) {
  // "|" is a single byte that no multi-byte UTF-8 character contains, so it is never the
  // tail of another character.
  size_t start = Text.find_first_not_of('|');
  if (start == String::npos) {
    First.clear();
    Rest.clear();
    return;
  }
  size_t end = Text.find('|', start);
  First = Text.substr(start, end == String::npos ? String::npos : end - start);
  size_t next = end == String::npos ? String::npos : Text.find_first_not_of('|', end);
  Rest = next == String::npos ? String() : Text.substr(next);
}

THeadTreeNode::THeadTreeNode(const String& Text, int Width, int Height)
    : NodeHeight(Height), NodeText(Text), NodeWidth(Width) {}

// FreeChildren deletes nodes whose ParentNode is still set, so their destructors free nothing and
// the recursion there does the work. Deleting a child directly would neither free its subtree nor
// take it out of its ring.
THeadTreeNode::~THeadTreeNode() {
  if (!ParentNode) FreeChildren();
}

void THeadTreeNode::FreeChildren() {
  if (!FirstChild) return;
  // The ring is copied first, because NextInRing cannot be read from a node that has been deleted.
  std::vector<THeadTreeNode*> kids = Children();
  FirstChild = nullptr;
  for (THeadTreeNode* k : kids) {
    k->FreeChildren();
    delete k;
  }
}

std::vector<THeadTreeNode*> THeadTreeNode::Children() const {
  std::vector<THeadTreeNode*> out;
  if (!FirstChild) return out;
  THeadTreeNode* n = FirstChild;
  do {
    out.push_back(n);
    n = n->NextInRing;
  } while (n != FirstChild);
  return out;
}

// Descending into FirstChild covers that child's whole ring, so one call per level is enough. The
// search never goes up: called on the root it covers the tree, on an inner node only its ring and
// what lies below.
bool THeadTreeNode::Contains(const THeadTreeNode* Node) const {
  const THeadTreeNode* n = this;
  do {
    if (n == Node) return true;
    if (n->FirstChild && n->FirstChild->Contains(Node)) return true;
    n = n->NextInRing;
  } while (n != this);
  return false;
}

// 0 for the root, 1 for a column directly below it, and one more for each group above the node.
int THeadTreeNode::AncestorCount() const {
  int count = 0;
  for (const THeadTreeNode* p = ParentNode; p; p = p->ParentNode) ++count;
  return count;
}

void THeadTreeNode::CheckInTree(const THeadTreeNode* Node) const {
  if (!Node || !Contains(Node)) throw Exception(SHeadNodeNotInTreeEh);
}

THeadTreeNode* THeadTreeNode::AddSibling(THeadTreeNode* After, const String& Text, int Width, int Height) {
  CheckInTree(After);
  auto* n = new THeadTreeNode(Text, Width, Height);
  n->ParentNode = After->ParentNode;
  // Inserting after the last child makes the new node the last, since it takes over the link to
  // the first child; FirstChild stays as it is.
  n->NextInRing = After->NextInRing;
  After->NextInRing = n;
  return n;
}

THeadTreeNode* THeadTreeNode::AppendChild(THeadTreeNode* Parent, const String& Text, int Width, int Height) {
  CheckInTree(Parent);
  if (!Parent->FirstChild) {
    auto* n = new THeadTreeNode(Text, Width, Height);
    n->ParentNode = Parent;
    Parent->FirstChild = n;
    return n;
  }
  // The ring has no back links, so the last child is found as the one whose NextInRing is the
  // first.
  THeadTreeNode* last = Parent->FirstChild;
  while (last->NextInRing != Parent->FirstChild) last = last->NextInRing;
  return AddSibling(last, Text, Width, Height);
}

THeadTreeNode* THeadTreeNode::GroupRange(THeadTreeNode* First, THeadTreeNode* Last, int BandHeight,
                                         const String& Text) {
  CheckInTree(First);
  std::vector<THeadTreeNode*> run;
  // The run is gathered and checked before any link changes, so the exception leaves the tree
  // untouched. Last must not come before First, because the walk would pass the end of the ring
  // and gather the wrong nodes.
  for (THeadTreeNode* n = First;;) {
    run.push_back(n);
    if (n == Last) break;
    n = n->NextInRing;
    if (n == First) throw Exception(SHeadNodeNotInLevelEh);
  }
  // First's predecessor must be found before the relinking below; it equals Last when the run is
  // the whole ring.
  THeadTreeNode* prev = First;
  while (prev->NextInRing != First) prev = prev->NextInRing;
  THeadTreeNode* parent = First->ParentNode;
  auto* g = new THeadTreeNode(Text, 0, BandHeight);
  g->ParentNode = parent;
  if (prev == Last) g->NextInRing = g;  // the run is the whole ring
  else {
    g->NextInRing = Last->NextInRing;
    prev->NextInRing = g;
  }
  // Closes the run into a ring of its own. Last's old link leads to the rest of the level, so it
  // has to be handed to the group before this.
  Last->NextInRing = First;
  g->FirstChild = First;
  if (parent && parent->FirstChild == First) parent->FirstChild = g;
  g->LineWidth = Last->LineWidth;
  for (THeadTreeNode* n : run) {
    // The band's height comes off the nodes beneath it, so the total stays the same: 60 becomes a
    // band of 20 over nodes of 40.
    n->NodeHeight -= BandHeight;
    n->ParentNode = g;
    g->NodeWidth += n->NodeWidth + n->LineWidth;
  }
  // The group's last line is its own LineWidth, not part of its width: columns of 50 and 70 with
  // lines of 1 add up to 122, and the group is 121 wide.
  if (g->LineWidth >= 1) g->NodeWidth -= g->LineWidth;
  return g;
}

void THeadTreeNode::ForEachNode(THeadTreeNode* Node, const std::function<void(THeadTreeNode*)>& Callback) {
  // Children returns a copy, so Callback may relink siblings during the walk, but it must not
  // delete nodes still to be visited. Node itself is not passed to it.
  for (THeadTreeNode* k : Node->Children()) {
    Callback(k);
    ForEachNode(k, Callback);
  }
}

void THeadTreeNode::BuildFromColumns(TCustomDBGridEh* Grid, std::vector<THeadTreeNode*>& Leaves) {
  // Frees all nodes below the root, so pointers kept from an earlier build, those in Leaves
  // included, are no longer valid.
  FreeChildren();
  Leaves.clear();
  TDBGridColumnsEh* cols = Grid->Columns();
  bool colLines = Grid->Options().Contains(dgColLines);
  int titleHeight = Grid->RowCount() > 0 ? Grid->RowHeights(0) : 0;
  for (int i = 0; i < cols->Count(); ++i) {
    TColumnEh* c = cols->Items(i);
    // With column lines a hidden column gets -1, which cancels its line of 1 when GroupRange adds
    // up the widths.
    int width = c->Visible() ? c->Width() : (colLines ? -1 : 0);
    THeadTreeNode* leaf = AppendChild(this, c->Title()->Caption(), width, titleHeight);
    leaf->LeafColumn = c;
    leaf->MarkerIndent = c->Title()->SortMarker() != smNoneEh ? 16 : 0;
    leaf->LineWidth = colLines ? 1 : 0;
    Leaves.push_back(leaf);
  }
  // Passes until nothing groups any more; a pass that groups starts over from the first column.
  for (bool changed = true; changed;) {
    // For "A|B|x", "A|B|y", "A|z" the first pass puts all three under A, leaving "B|x", "B|y",
    // "z"; the second puts x and y under B; the third finds nothing. Each grouping strips a part
    // from the captions, so the passes come to an end.
    changed = false;
    for (size_t i = 0; i < Leaves.size() && !changed; ++i) {
      String first, rest;
      SplitTitleCaption(Leaves[i]->NodeText, first, rest);
      if (rest.empty()) continue;
      size_t last = i;
      for (size_t k = i + 1; k < Leaves.size(); ++k) {
        String f, r;
        SplitTitleCaption(Leaves[k]->NodeText, f, r);
        // Only the first part is compared, so a plain "A" following "A|x" joins the group and is
        // left with an empty caption.
        if (f != first) break;
        last = k;
      }
      for (size_t k = i; k <= last; ++k) {
        String f, r;
        SplitTitleCaption(Leaves[k]->NodeText, f, r);
        Leaves[k]->NodeText = r;
      }
      // "A|P|x" and "P|y" lead here: once A is grouped, both captions start with P, but the leaves
      // sit at depths 2 and 1. No band is made, and x and y remain.
      THeadTreeNode* a = Leaves[i];
      THeadTreeNode* b = Leaves[last];
      // Leaves at one depth under different parents cannot share a band: the part is dropped.
      if (a->AncestorCount() != b->AncestorCount() || a->ParentNode != b->ParentNode) continue;
      GroupRange(a, b, kGroupBandHeight, first);
      changed = true;
    }
  }
}

// Works from the bottom up and gives spare height to the group's band. Beside a leaf measuring 50,
// a group of 20 over a leaf of 16 needs only 36; the total is 50, so the group gets 34 and its
// leaf keeps 16.
int THeadTreeNode::CalcTitleBandHeights(THeadTreeNode* Node, const std::function<int(THeadTreeNode*)>& Measure) {
  if (!Node->FirstChild) return 0;
  std::vector<THeadTreeNode*> kids = Node->Children();
  std::vector<int> subs(kids.size());
  int total = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    subs[i] = kids[i]->FirstChild ? CalcTitleBandHeights(kids[i], Measure) : 0;
    // Nodes without width, such as hidden columns, are not measured and cannot make the title
    // taller.
    int measured = kids[i]->NodeWidth <= 0 ? 0 : Measure(kids[i]);
    total = std::max(total, subs[i] + measured);
  }
  for (size_t i = 0; i < kids.size(); ++i) kids[i]->NodeHeight = kids[i]->FirstChild ? total - subs[i] : total;
  // Lasts only for the node the outermost call was given; for a nested group the caller's loop
  // then sets the height of its band.
  Node->NodeHeight = total;
  return total;
}
