#pragma once
// Which objects of a band move down when another grows. The boxes come in the band's shift
// order (by Top) with a stand-in for the band first; B shifts with A when B comes after A,
// starts at or below A's bottom, overlaps A horizontally, and no object between them in the
// order lies wholly between the two and overlaps B. Edges closer than 0.0001 count as touching.
//
// The test "is there an object between" makes the children of one object a sweep down the
// order; a tree over the horizontal coordinates answers it in log time, so one object's
// children cost n log n at most, and far less below a row of objects that covers it.
#include "core/System.h"

#include <vector>

struct TfrxShiftBox {
  Extended Left = 0, Top = 0, Width = 0, Height = 0;
};

class TfrxShiftTree {
public:
  explicit TfrxShiftTree(std::vector<TfrxShiftBox> Boxes);
  int Count() const { return static_cast<int>(FBoxes.size()); }
  // The indexes of the boxes that shift with box A, ascending.
  std::vector<int> Children(int A);

private:
  struct TBox {
    Extended Lo, Hi;  // the horizontal extent [Lo, Hi) that overlap tests compare
    Extended Top, Bottom, End, Reach;
    bool Flat;  // no extent (zero width, or not a number): tested one by one
    int SlotLo, SlotHi;
  };
  bool Overlap(const TBox& A, const TBox& B) const { return !(A.Lo >= B.Hi) && !(B.Lo >= A.Hi); }
  bool Blocked(int B) const;
  void Activate(int C);

  // Per slot between neighbouring coordinates: the lowest End of the active boxes over it.
  // Nodes left from an earlier sweep count as empty (Stamp), so a sweep starts in O(1).
  struct TNode {
    unsigned long long Stamp = 0;
    Extended Tag, Min, Max;
  };
  TNode& Node(int I) const;
  void Lower(int I, int L, int R, int From, int To, Extended Value);
  Extended MinOver(int I, int L, int R, int From, int To) const;
  Extended MaxOver(int I, int L, int R, int From, int To) const;

  std::vector<TBox> FBoxes;
  std::vector<Extended> FFloorReach;  // the lowest Reach from each box on; -inf past a flat one
  int FSlots = 0;
  mutable std::vector<TNode> FNodes;
  unsigned long long FStamp = 0;
  std::vector<int> FActive, FActiveFlat;
};
