#pragma once
// Object handles: scripts and the values they pass around hold objects as 32-bit integers,
// never as addresses, so that a value outliving its object cannot reach freed memory.
//
//   Integer h = HandleOf(obj);   // stable for the object's life; 0 for nullptr
//   TObject* o = ObjectOf(h);    // nullptr for 0, for an unknown id and once obj is freed
//
// An object receives its handle on first request and keeps it until it is destroyed; ids are
// never given out twice. ~TObject drops the entry; an object never given a handle usually pays
// one counter test when destroyed (its address shares no bucket with a handled object).
// HandleOf of an object that has its handle already takes no lock (the table's entries are read
// as a sequence lock reads them, ObjectHandles.cpp); one that has none yet takes it.
// ObjectOf remembers its thread's last lookups (a TLookup each) and answers from them, inline,
// without the lock, while no object has lost its handle since. A place that looks one handle up
// over and over (a script's designator of an object) keeps a TRememberedObject of its own.
#include "core/System.h"
#include "core/ThreadData.h"

#include <cstddef>
#include <cstdint>

Integer HandleOf(const TObject* Obj);
inline TObject* ObjectOf(Integer Handle);
// Cast with a class check: nullptr when the handle is stale or the object of another class.
template <class T> T* ObjectOf(Integer Handle) { return dynamic_cast<T*>(ObjectOf(Handle)); }
// Number of live handles (objects that were given one and still exist).
int ObjectHandleCount();
// Whether the object may have been given a handle; false only when it certainly has none, so
// that its end has nothing to tell the table (~TObject asks the same). An owner that lets
// objects go with their memory, without their destructors (an arena's elements that own
// nothing else), asks first.
bool MayHoldHandle(const TObject* Obj);

namespace object_handles_detail {

// The last lookups of this thread, by the low bits of their handles: a script reads the same
// few objects over and over (o.Tag := o.Tag + 1 looks o up twice), and each lookup would
// otherwise take the table's lock. An entry answers only while no entry of the table has gone
// since it was made (Forgotten, a count of entries gone, still the same).
struct TLookup {
  Integer Handle = 0;
  TObject* Obj = nullptr;
  std::uint64_t Forgotten = 0;
};
constexpr std::size_t kLookups = 16;
// Defined here, its initial value seen by every caller: an extern one would be reached through
// a check for an initializer on every lookup.
inline KELM_FIXED_TLS thread_local TLookup Lookups[kLookups];
// Read and counted atomically (released as each entry goes).
extern std::uint64_t Forgotten;
// The lookup in the table, under its lock; remembered in Last.
TObject* LookUp(Integer Handle, TLookup& Last);

}  // namespace object_handles_detail

// The remembered answer is read in the caller, without a call.
[[gnu::always_inline]] inline TObject* ObjectOf(Integer Handle) {
  using namespace object_handles_detail;
  if (Handle == 0) return nullptr;
  TLookup& last = Lookups[static_cast<std::size_t>(Handle) % kLookups];
  if (last.Handle == Handle && last.Forgotten == __atomic_load_n(&Forgotten, __ATOMIC_ACQUIRE)) return last.Obj;
  return LookUp(Handle, last);
}

// The object of the handle a place looked up last, kept at that place: answered while no object
// has lost its handle since, without the thread's table of lookups. Not shared between threads.
// Only a live object is kept (a handle not given out yet may name one later).
struct TRememberedObject {
  Integer Handle = 0;
  TObject* Obj = nullptr;
  std::uint64_t Forgotten = ~std::uint64_t(0);

  TObject* Of(Integer H) {
    if (H == Handle && Forgotten == __atomic_load_n(&object_handles_detail::Forgotten, __ATOMIC_ACQUIRE)) return Obj;
    return LookUp(H);
  }
  // Of for a handle the place knows is not the one it keeps: looked up and kept, without a call
  // where the thread's lookups answer.
  [[gnu::always_inline]] TObject* OfAnother(Integer H) {
    // The count read first: an object losing its handle after it shows at the next Of.
    const std::uint64_t forgotten = __atomic_load_n(&object_handles_detail::Forgotten, __ATOMIC_ACQUIRE);
    TObject* o = ObjectOf(H);
    if (o) *this = TRememberedObject{H, o, forgotten};
    return o;
  }

private:
  [[gnu::noinline]] TObject* LookUp(Integer H) { return OfAnother(H); }
};
