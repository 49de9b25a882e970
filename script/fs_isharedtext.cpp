// The texts shared by the objects of compiled programs.
#include "script/fs_isharedtext.h"

#include "core/ThreadData.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// More texts than any set of registered types, classes and units: past it a text is an
// object's own.
constexpr std::size_t kMostKept = 4096;

// Never freed: objects of programs that outlive the static objects still point into it.
struct TKeptTexts {
  std::mutex Lock;
  std::unordered_set<String> Texts;  // its nodes stay where they are as it grows
};
TKeptTexts& Kept() {
  static auto* kept = new TKeptTexts;
  return *kept;
}

// The texts this thread took last, looked at before the lock: a compile asks for the same few
// type names again and again.
constexpr int kRecent = 8;
struct TRecentTexts {
  const String* Text[kRecent];
  unsigned Next;
};
KELM_FIXED_TLS thread_local TRecentTexts recent{};

}  // namespace

std::uintptr_t TfsSharedText::Share(const String& Text) {
  if (Text.empty()) return 0;
  for (const String* t : recent.Text)
    if (t && t->size() == Text.size() && std::memcmp(t->data(), Text.data(), Text.size()) == 0)
      return reinterpret_cast<std::uintptr_t>(t);
  const String* kept = nullptr;
  {
    TKeptTexts& k = Kept();
    std::lock_guard<std::mutex> guard(k.Lock);
    if (auto it = k.Texts.find(Text); it != k.Texts.end()) kept = &*it;
    else if (k.Texts.size() < kMostKept) kept = &*k.Texts.insert(Text).first;
  }
  if (!kept) return reinterpret_cast<std::uintptr_t>(new String(Text)) | kOwned;
  recent.Text[recent.Next++ % kRecent] = kept;
  return reinterpret_cast<std::uintptr_t>(kept);
}

std::uintptr_t TfsSharedText::CopyOwned(std::uintptr_t Bits) {
  return reinterpret_cast<std::uintptr_t>(new String(*reinterpret_cast<const String*>(Bits & ~kOwned))) | kOwned;
}

void TfsSharedText::FreeOwned(std::uintptr_t Bits) { delete reinterpret_cast<String*>(Bits & ~kOwned); }

std::size_t TfsSharedText::KeptTexts() {
  TKeptTexts& k = Kept();
  std::lock_guard<std::mutex> guard(k.Lock);
  return k.Texts.size();
}
