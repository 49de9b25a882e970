/*
 * Gives each distinct list of states a number and remembers where a character led from it, so
 * repeated input is answered by lookup. The number indexes three stores that grow together in
 * Intern: the lists, the accepting flags and a block of 128 table steps. Steps on characters from
 * 128 up share one hash keyed by position and character. ForgetSteps clears the steps and leaves
 * the numbers valid, while KeepOnly rebuilds every store and renumbers, so a number not passed to
 * it goes stale.
 */
#include "editors/cxRegExprPositions.h"

#include "editors/cxRegExprStates.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

// The order of the addresses counts, so the same states listed in another order form another
// position.
struct TListHash {
  std::size_t operator()(const std::vector<TcxRegExprState*>& States) const {
    std::uint64_t H = 1469598103934665603ull;
    for (TcxRegExprState* State : States) {
      H ^= reinterpret_cast<std::uintptr_t>(State);
      H *= 1099511628211ull;
    }
    return std::size_t(H ^ (H >> 29));
  }
};

std::vector<TcxRegExprState*> ListOf(const TcxRegExprStates& States) {
  std::vector<TcxRegExprState*> Result(std::size_t(States.Count()));
  for (int I = 0; I < States.Count(); ++I) Result[std::size_t(I)] = States.Items(I);
  return Result;
}

// Position 3 with U+0416 gives 0x0000000300000416, so two different pairs never share a key.
std::uint64_t WideKey(int Position, char32_t Ch) { return (std::uint64_t(unsigned(Position)) << 32) | Ch; }

}  // namespace

// The steps on characters past the table, by key (WideKey), in open addressing: a typed
// character is looked up without a division or a node to follow. Never more than half full.
class TcxRegExprPositions::TWideSteps {
public:
  const TStep* Find(std::uint64_t Key) const {
    if (FSlots.empty()) return nullptr;
    // Stops at an empty slot at the latest, since Put leaves at least half of them empty.
    for (std::size_t I = Home(Key);; I = (I + 1) & FMask) {
      const TSlot& Slot = FSlots[I];
      if (Slot.Key == Key) return &Slot.Step;
      if (Slot.Key == Empty) return nullptr;
    }
  }
  void Put(std::uint64_t Key, TStep Step) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    std::size_t I = Home(Key);
    while (FSlots[I].Key != Key && FSlots[I].Key != Empty) I = (I + 1) & FMask;
    if (FSlots[I].Key == Empty) ++FCount;
    FSlots[I] = TSlot{Key, Step};
  }
  void Clear() {
    std::fill(FSlots.begin(), FSlots.end(), TSlot{});
    FCount = 0;
  }

private:
  // No position reaches 2^32 - 1, so no key is all ones.
  static constexpr std::uint64_t Empty = ~std::uint64_t(0);
  struct TSlot {
    std::uint64_t Key = Empty;
    TStep Step;
  };
  // Takes the top bits of the product: 64 slots give a shift of 58 and homes 0 to 63. The initial
  // shift of 64 is not valid for a 64-bit value, so Grow must have run first.
  std::size_t Home(std::uint64_t Key) const { return std::size_t((Key * 0x9E3779B97F4A7C15ull) >> FShift); }
  void Grow() {
    const std::size_t Size = FSlots.empty() ? 64 : 2 * FSlots.size();
    std::vector<TSlot> Old = std::exchange(FSlots, std::vector<TSlot>(Size));
    FMask = FSlots.size() - 1;
    FShift = 64 - std::countr_zero(FSlots.size());
    FCount = 0;
    // Homes depend on the table size, so the keys are placed anew rather than copied slot by slot.
    for (const TSlot& Slot : Old)
      if (Slot.Key != Empty) Put(Slot.Key, Slot.Step);
  }

  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
  int FShift = 64;
  std::size_t FCount = 0;
};

struct TcxRegExprPositions::TImpl {
  std::vector<std::unique_ptr<TcxRegExprStates>> Lists;
  std::unordered_map<std::vector<TcxRegExprState*>, int, TListHash> Index;
  TWideSteps Wide;
};

TcxRegExprPositions::TcxRegExprPositions() : FImpl(std::make_unique<TImpl>()) {}
TcxRegExprPositions::~TcxRegExprPositions() = default;

void TcxRegExprPositions::ForgetSteps(char32_t DateSeparator, char32_t TimeSeparator, bool CaseInsensitive) {
  std::fill(FAscii.begin(), FAscii.end(), TStep{});
  FImpl->Wide.Clear();
  FDateSeparator = DateSeparator;
  FTimeSeparator = TimeSeparator;
  FCaseInsensitive = CaseInsensitive;
}

int TcxRegExprPositions::Intern(const TcxRegExprStates& States) {
  TImpl& I = *FImpl;
  std::vector<TcxRegExprState*> Key = ListOf(States);
  auto Found = I.Index.find(Key);
  if (Found != I.Index.end()) return Found->second;
  const int Position = Count();
  auto List = std::make_unique<TcxRegExprStates>();
  for (TcxRegExprState* State : Key) List->Add(State);
  FAccepting.push_back(List->HasAccepting());
  I.Lists.push_back(std::move(List));
  // The added entries start as Unknown, so no step from the new position counts as taken.
  FAscii.resize(FAscii.size() + AsciiCount);
  I.Index.emplace(std::move(Key), Position);
  return Position;
}

int TcxRegExprPositions::Count() const { return int(FImpl->Lists.size()); }

const TcxRegExprStates& TcxRegExprPositions::States(int Position) const { return *FImpl->Lists[std::size_t(Position)]; }

bool TcxRegExprPositions::FindWideStep(int Position, char32_t& Ch, int& Next) const {
  const TStep* Found = FImpl->Wide.Find(WideKey(Position, Ch));
  if (!Found) return false;
  Next = Found->Next;
  Ch = Found->Out;
  return true;
}

void TcxRegExprPositions::AddStep(int Position, char32_t In, char32_t Out, int Next) {
  if (In < AsciiCount) FAscii[std::size_t(Position) * AsciiCount + In] = TStep{Next, Out};
  else FImpl->Wide.Put(WideKey(Position, In), TStep{Next, Out});
}

void TcxRegExprPositions::KeepOnly(std::vector<int>& Numbers) {
  // The old lists must outlive the loop that interns them again. Duplicates share a number: {7, 3,
  // 7} becomes {0, 1, 0}.
  std::unique_ptr<TImpl> Old = std::exchange(FImpl, std::make_unique<TImpl>());
  FAscii.clear();
  FAccepting.clear();
  for (int& Number : Numbers) Number = Intern(*Old->Lists[std::size_t(Number)]);
  // Keeping 300 positions leaves the bound at 1024, keeping 800 raises it to 1600.
  FLimit = std::max(int(MaxPositions), 2 * Count());
}
