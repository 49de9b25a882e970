#include "report/engine/frxShiftTree.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
}

// Each test below is the same expression, in the same precision, as the rule states it: a
// sum rounded another way would put an edge 0.0001 apart on the other side.
TfrxShiftTree::TfrxShiftTree(std::vector<TfrxShiftBox> Boxes) {
  std::vector<Extended> coords;
  FBoxes.reserve(Boxes.size());
  for (const TfrxShiftBox& b : Boxes) {
    TBox t{};
    t.Lo = b.Left;
    t.Hi = b.Left + b.Width - 0.0001;
    t.Top = b.Top;
    t.Bottom = b.Top + b.Height - 0.0001;
    t.End = b.Top + b.Height;
    t.Reach = b.Top + 0.0001;
    t.Flat = !(t.Lo < t.Hi);
    if (!t.Flat) {
      coords.push_back(t.Lo);
      coords.push_back(t.Hi);
    }
    FBoxes.push_back(t);
  }
  std::sort(coords.begin(), coords.end());
  coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
  FSlots = std::max(0, static_cast<int>(coords.size()) - 1);
  auto slot = [&coords](Extended X) {
    return static_cast<int>(std::lower_bound(coords.begin(), coords.end(), X) - coords.begin());
  };
  for (TBox& t : FBoxes)
    if (!t.Flat) {
      t.SlotLo = slot(t.Lo);
      t.SlotHi = slot(t.Hi);
      assert(t.SlotLo < t.SlotHi && t.SlotHi <= FSlots);
    }
  FFloorReach.assign(FBoxes.size() + 1, kInf);
  for (std::size_t i = FBoxes.size(); i-- > 0;) {
    const TBox& t = FBoxes[i];
    FFloorReach[i] = std::min(FFloorReach[i + 1], t.Flat || std::isnan(t.Reach) ? -kInf : t.Reach);
  }
  FNodes.resize(4 * static_cast<std::size_t>(std::max(FSlots, 1)));
}

std::vector<int> TfrxShiftTree::Children(int A) {
  assert(A >= 0 && A < Count());
  ++FStamp;
  FActive.clear();
  FActiveFlat.clear();
  const TBox& a = FBoxes[A];
  std::vector<int> children;
  for (int b = A + 1; b < Count(); ++b) {
    const TBox& B = FBoxes[b];
    if (!(B.Top < a.Bottom) && Overlap(a, B) && !Blocked(b)) children.push_back(b);
    // Only what starts below A's bottom can lie between A and a later box.
    if (B.Top > a.Bottom) Activate(b);
    // Every later box that overlaps A overlaps an active one ending above its own top: none
    // of them can follow A any more.
    if (!a.Flat && MaxOver(1, 0, FSlots, a.SlotLo, a.SlotHi) < FFloorReach[b + 1]) break;
  }
  return children;
}

bool TfrxShiftTree::Blocked(int B) const {
  const TBox& b = FBoxes[B];
  auto between = [&](int C) { return b.Reach > FBoxes[C].End && Overlap(FBoxes[C], b); };
  if (b.Flat) return std::any_of(FActive.begin(), FActive.end(), between);
  return MinOver(1, 0, FSlots, b.SlotLo, b.SlotHi) < b.Reach ||
         std::any_of(FActiveFlat.begin(), FActiveFlat.end(), between);
}

void TfrxShiftTree::Activate(int C) {
  const TBox& c = FBoxes[C];
  FActive.push_back(C);
  if (c.Flat)
    FActiveFlat.push_back(C);
  else if (!std::isnan(c.End))  // ends nowhere, so it is never above anything
    Lower(1, 0, FSlots, c.SlotLo, c.SlotHi, c.End);
}

TfrxShiftTree::TNode& TfrxShiftTree::Node(int I) const {
  TNode& n = FNodes[static_cast<std::size_t>(I)];
  if (n.Stamp != FStamp) n = TNode{FStamp, kInf, kInf, kInf};
  return n;
}

// Tag is the lowest End over the whole node; Min and Max are the lowest and the highest value
// of a slot in the node, counting the tags of the node and below.
void TfrxShiftTree::Lower(int I, int L, int R, int From, int To, Extended Value) {
  if (To <= L || R <= From) return;
  TNode& n = Node(I);
  if (From <= L && R <= To) {
    n.Tag = std::min(n.Tag, Value);
    n.Min = std::min(n.Min, Value);
    n.Max = std::min(n.Max, Value);
    return;
  }
  int M = (L + R) / 2;
  Lower(2 * I, L, M, From, To, Value);
  Lower(2 * I + 1, M, R, From, To, Value);
  n.Min = std::min(n.Tag, std::min(Node(2 * I).Min, Node(2 * I + 1).Min));
  n.Max = std::min(n.Tag, std::max(Node(2 * I).Max, Node(2 * I + 1).Max));
}

Extended TfrxShiftTree::MinOver(int I, int L, int R, int From, int To) const {
  if (To <= L || R <= From) return kInf;
  const TNode& n = Node(I);
  if (From <= L && R <= To) return n.Min;
  int M = (L + R) / 2;
  return std::min(n.Tag, std::min(MinOver(2 * I, L, M, From, To), MinOver(2 * I + 1, M, R, From, To)));
}

Extended TfrxShiftTree::MaxOver(int I, int L, int R, int From, int To) const {
  if (To <= L || R <= From) return -kInf;
  const TNode& n = Node(I);
  if (From <= L && R <= To) return n.Max;
  int M = (L + R) / 2;
  return std::min(n.Tag, std::max(MaxOver(2 * I, L, M, From, To), MaxOver(2 * I + 1, M, R, From, To)));
}
