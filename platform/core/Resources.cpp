/*
 * Looks up named blocks of bytes in two maps behind one lock: blocks built into the program, and
 * blocks added at run time, which are searched first. Every name passes through Key on its way in
 * and on lookup, so different spellings of a path meet in one entry. Entries are held by
 * shared_ptr, so a caller that took one under the lock can go on reading it after the lock is
 * released. The table is made on first use and takes in the embedded blocks then.
 */
#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <map>
#include <memory>
#include <mutex>

// The table the build generates from resources/ (see cmake/EmbedResources.cmake).
struct KelmEmbeddedResource {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};
extern "C" const KelmEmbeddedResource kelm_embedded_resources[];

namespace {

struct Entry {
  // For a registered entry View.Data points into Storage, so Storage must not change once the view
  // is set.
  TResourceView View;
  TBytes Storage;  // registered at run time; embedded data lives in the program image
};

// Lower case, forward slashes, no leading separator or "./".
String Key(const String& name) {
  // Separators are turned before the "./" test, so ".\Icons\A.PNG" also loses its prefix and
  // becomes "icons/a.png".
  String k = AnsiLowerCase(name);
  for (char& c : k)
    if (c == '\\') c = '/';
  while (StartsStr("./", k)) k.erase(0, 2);
  while (!k.empty() && k.front() == '/') k.erase(0, 1);
  return k;
}

struct TResourceTable {
  std::mutex Lock;
  std::map<String, std::shared_ptr<Entry>> Embedded;
  std::map<String, std::shared_ptr<Entry>> Registered;

  TResourceTable() {
    // An entry with a null name ends the table.
    for (const KelmEmbeddedResource* r = kelm_embedded_resources; r->name; ++r) {
      auto e = std::make_shared<Entry>();
      e->View.Name = r->name;
      e->View.Data = r->data;
      e->View.Size = r->size;
      Embedded[Key(r->name)] = e;
    }
  }
  std::shared_ptr<Entry> Find(const String& name) {
    String k = Key(name);
    std::lock_guard<std::mutex> g(Lock);
    auto it = Registered.find(k);
    if (it != Registered.end()) return it->second;
    auto jt = Embedded.find(k);
    return jt == Embedded.end() ? nullptr : jt->second;
  }
};

TResourceTable& Resources() {
  static TResourceTable t;
  return t;
}

std::shared_ptr<Entry> Need(const String& name) {
  auto e = Resources().Find(name);
  if (!e) throw EResNotFound(Format(SResNotFound, {name}));
  return e;
}

}  // namespace

// The result holds no reference: replacing or unregistering a run-time resource frees the view it
// points to.
const TResourceView* FindResourceData(const String& Name) {
  auto e = Resources().Find(Name);
  return e ? &e->View : nullptr;
}

bool ResourceExists(const String& Name) { return Resources().Find(Name) != nullptr; }

String LoadResourceString(const String& Name) { return String(Need(Name)->View.Text()); }

TBytes LoadResourceBytes(const String& Name) {
  // The copy runs without the lock; e keeps the bytes alive meanwhile.
  auto e = Need(Name);
  return TBytes(e->View.Data, e->View.Data + e->View.Size);
}

std::vector<String> ResourceNames() {
  TResourceTable& t = Resources();
  std::lock_guard<std::mutex> g(t.Lock);
  // Registered names go in second, so a hidden embedded resource is listed once, under the
  // registered spelling.
  std::map<String, String> names;
  for (auto& [k, e] : t.Embedded) names[k] = e->View.Name;
  for (auto& [k, e] : t.Registered) names[k] = e->View.Name;
  std::vector<String> r;
  for (auto& [k, n] : names) r.push_back(n);
  return r;
}

void RegisterResource(const String& Name, TBytes Bytes) {
  auto e = std::make_shared<Entry>();
  e->Storage = std::move(Bytes);
  e->View.Name = Name;
  e->View.Data = e->Storage.data();
  e->View.Size = e->Storage.size();
  TResourceTable& t = Resources();
  std::lock_guard<std::mutex> g(t.Lock);
  t.Registered[Key(Name)] = std::move(e);
}

void RegisterResource(const String& Name, std::string_view Text) {
  RegisterResource(Name, TBytes(Text.begin(), Text.end()));
}

void UnregisterResource(const String& Name) {
  TResourceTable& t = Resources();
  std::lock_guard<std::mutex> g(t.Lock);
  t.Registered.erase(Key(Name));
}

// ---------------------------------------------------------------- TResourceStream


TResourceStream::TResourceStream(const String& Name) : FName(Name) {
  auto e = Need(Name);
  FKeep = e;
  SetPointer(const_cast<Byte*>(e->View.Data), static_cast<Int64>(e->View.Size));
}

Int64 TResourceStream::Write(const void*, Int64) { throw EStreamError(SReadOnlyStream); }
