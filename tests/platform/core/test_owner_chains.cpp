// Components owning components as deep as a script makes them (each the owner of the next):
// a component inserted under the root is heard of by every component of the chain, once;
// freeing the root frees every one, each marked as being destroyed and each telling the
// components that asked to hear of its end; marking the chain as designed reaches its end.
#include "core/Component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A link of a chain: tells by its Tag what it heard and that it ended.
class TChainLink final : public TComponent {
public:
  explicit TChainLink(TComponent* AOwner, std::vector<int>* Heard = nullptr, std::vector<int>* Ended = nullptr)
      : TComponent(AOwner), FHeard(Heard), FEnded(Ended) {}
  ~TChainLink() override {
    // 1 for an end marked as such, 2 for an unmarked one.
    if (FEnded) (*FEnded)[static_cast<std::size_t>(Tag())] += ComponentState().Contains(csDestroying) ? 1 : 2;
  }

  TComponent* Watched = nullptr;  // cleared when the watched component ends
  TComponent* InsertOf = nullptr;  // the component whose insertion is counted in Heard

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opInsert && FHeard && AComponent->Tag() == -1) ++(*FHeard)[static_cast<std::size_t>(Tag())];
    if (Operation == opRemove && AComponent == Watched) Watched = nullptr;
  }

private:
  std::vector<int>* FHeard;
  std::vector<int>* FEnded;
};

// Links 1 .. Depth under a root of tag 0, each owning the next; the last link.
TChainLink* BuildChain(TChainLink* Root, int Depth, std::vector<int>* Heard, std::vector<int>* Ended) {
  TChainLink* link = Root;
  for (int i = 1; i <= Depth; ++i) {
    link = new TChainLink(link, Heard, Ended);
    link->SetTag(i);
  }
  return link;
}

}  // namespace

TEST(OwnerChains, EveryLinkHearsOfAnInsertOnceAndEndsMarkedAndNotifying) {
  // A chain far beyond the levels a walk keeps on the stack, and one just around them.
  for (const int depth : {200000, 70, 3}) {
    std::vector<int> heard(static_cast<std::size_t>(depth) + 1), ended(static_cast<std::size_t>(depth) + 1);
    auto* root = new TChainLink(nullptr, &heard, &ended);
    TChainLink* last = BuildChain(root, depth, &heard, &ended);
    TChainLink outside(nullptr);
    outside.Watched = last;
    last->FreeNotification(&outside);

    auto* inserted = new TComponent(nullptr);
    inserted->SetTag(-1);
    root->InsertComponent(inserted);
    root->InsertComponent(inserted);  // taken out and put back: heard once more by every link
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 2), depth + 1) << depth;

    root->SetDesigning(true);
    EXPECT_TRUE(last->ComponentState().Contains(csDesigning)) << depth;
    root->SetDesigning(false);
    EXPECT_FALSE(last->ComponentState().Contains(csDesigning)) << depth;

    delete root;
    // The links end marked by the root's end, which ran when the root's own part had gone.
    EXPECT_NE(ended[0], 0) << depth;
    EXPECT_EQ(std::count(ended.begin() + 1, ended.end(), 1), depth) << depth;
    EXPECT_EQ(outside.Watched, nullptr) << depth;
  }
}
