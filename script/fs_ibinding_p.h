// Binding helpers shared by the host modules' .cpp files: a registered member reaches its
// object through a checked cast, and C++ callables become the script's call, get and set slots.
// Included only inside script/, never by other libraries.
#pragma once

#include "script/fs_ihelpers.h"
#include "core/Exceptions.h"
#include "core/ThreadData.h"
#include "core/Variant.h"
#include "core/UserTexts.h"

#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace fs_ibinding {

using TCall = TfsMethodHelper*;

inline int Int(TCall C, int i) { return C->ParamValue(i).AsInteger(); }
inline String Str(TCall C, int i) { return VarToStr(C->ParamValue(i)); }

// The object a member is used on, as the class that registered the member. The checked cast
// walks the classes' type information; a script calls members of one object, or a few of one
// class, over and over, and within objects of one class the member's class lies at one offset:
// found by the cast once per class and thread, then added.
struct TLastClass {
  const std::type_info* Type = nullptr;
  std::ptrdiff_t Offset = 0;
};

template <class T> struct TSelfCache {
  KELM_FIXED_TLS static thread_local TLastClass Last;
};
template <class T> KELM_FIXED_TLS thread_local TLastClass TSelfCache<T>::Last;

// The cast, out of line: the class seen last answers in the caller.
template <class T> [[gnu::noinline]] T* CastSelf(TObject* Instance, const std::type_info* Type) {
  auto* self = dynamic_cast<T*>(Instance);
  if (!self) throw EInvalidCast(SInvalidCast);
  TSelfCache<T>::Last = TLastClass{Type, reinterpret_cast<char*>(self) - reinterpret_cast<char*>(Instance)};
  return self;
}

template <class T> inline T* Self(TObject* Instance) {
  const std::type_info* type = Instance ? &typeid(*Instance) : nullptr;
  const TLastClass& last = TSelfCache<T>::Last;
  if (type && type == last.Type) return reinterpret_cast<T*>(reinterpret_cast<char*>(Instance) + last.Offset);
  return CastSelf<T>(Instance, type);
}

// A method or constructor bound to one operation.
template <class T, class F> TfsCallMethod Method(F Fn) {
  return [Fn](TObject* Instance, TClass, const String&, TfsMethodHelper* Caller) -> Variant {
    if constexpr (std::is_void_v<decltype(Fn(static_cast<T*>(nullptr), Caller))>) {
      Fn(Self<T>(Instance), Caller);
      return Variant(0);
    } else {
      return Fn(Self<T>(Instance), Caller);
    }
  };
}

template <class T, class F> TfsGetValue Getter(F Fn) {
  return [Fn](TObject* Instance, TClass, const String&) -> Variant { return Fn(Self<T>(Instance)); };
}

template <class T, class F> TfsSetValue Setter(F Fn) {
  return [Fn](TObject* Instance, TClass, const String&, const Variant& Value) { Fn(Self<T>(Instance), Value); };
}

// A registered Integer property's own ways (TfsPropertyHelper::SetIntAccess) through T's member
// functions: the same that its getter and setter call.
template <class T, auto Get> Integer IntGet(TObject* Instance) { return (Self<T>(Instance)->*Get)(); }
template <class T, auto Set> void IntSet(TObject* Instance, Integer Value) { (Self<T>(Instance)->*Set)(Value); }

}  // namespace fs_ibinding
