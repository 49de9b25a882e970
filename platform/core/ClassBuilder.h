#pragma once
// The builder behind KELM_PUBLISH: turns getters, setters and handler methods into class
// information. Include it only in the .cpp file that publishes a class. What a property's
// type tells (its kind, type name, enumeration, class or handler signature) is worked out once
// per type as a TPropType and added by a call into the library; each property keeps only a
// small accessor, one class per way of access (ordinal, float, string, object, handler,
// variant), keyed on the classes that declare its getter and setter, so the classes of a file
// that publish the same inherited property share one accessor type.
#include "core/Component.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/TypInfo.h"
#include "core/Variant.h"
#include <functional>
#include <type_traits>

namespace typinfo_detail {

template <class T> struct IsSetType : std::false_type {};
template <class E> struct IsSetType<TSet<E>> : std::true_type { using Element = E; };

template <class T> constexpr TTypeKind KindOf() {
  if constexpr (std::is_same_v<T, bool>) return tkEnumeration;
  else if constexpr (IsEnumType<T>::value) return tkEnumeration;
  else if constexpr (IsSetType<T>::value) return tkSet;
  else if constexpr (std::is_same_v<T, char>) return tkChar;
  else if constexpr (std::is_same_v<T, char16_t>) return tkWChar;
  else if constexpr (std::is_integral_v<T>) return sizeof(T) > 4 ? tkInt64 : tkInteger;
  else if constexpr (std::is_floating_point_v<T>) return tkFloat;
  else if constexpr (std::is_same_v<T, String>) return tkLString;
  else if constexpr (std::is_same_v<T, WideString>) return tkWString;
  else if constexpr (std::is_same_v<T, Variant>) return tkVariant;
  else if constexpr (std::is_base_of_v<TEventBase, T>) return tkMethod;
  else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>) return tkClass;
  else return tkUnknown;
}

template <class T> String DefaultTypeName() {
  if constexpr (std::is_same_v<T, bool>) return "Boolean";
  else if constexpr (IsEnumType<T>::value) return EnumInfo<T>().Name();
  else if constexpr (IsSetType<T>::value) {
    static_assert(HasSetTypeName<T>::value, "a published set type is declared with KELM_SET, which names it");
    return SetTypeNameOf(static_cast<T*>(nullptr));
  }
  else if constexpr (std::is_same_v<T, char>) return "Char";
  else if constexpr (std::is_same_v<T, char16_t>) return "WideChar";
  else if constexpr (std::is_same_v<T, Int64>) return "Int64";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "Cardinal";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "Word";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "Byte";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "SmallInt";
  else if constexpr (std::is_integral_v<T>) return "Integer";
  else if constexpr (std::is_same_v<T, float>) return "Single";
  else if constexpr (std::is_same_v<T, double>) return "Double";
  else if constexpr (std::is_same_v<T, long double>) return "Extended";
  else if constexpr (std::is_same_v<T, String>) return "String";
  else if constexpr (std::is_same_v<T, WideString>) return "WideString";
  else if constexpr (std::is_same_v<T, Variant>) return "Variant";
  else if constexpr (std::is_base_of_v<TEventBase, T>) {
    if constexpr (requires { T::TypeName(); }) return T::TypeName();
    else return "TMethod";
  } else if constexpr (std::is_pointer_v<T>) return std::remove_const_t<std::remove_pointer_t<T>>::StaticClassName();
  else return "";
}

// What a property's type tells of it, worked out once per type.
struct TPropType {
  TTypeKind Kind = tkUnknown;
  String TypeName;
  const TEnumInfo* Enum = nullptr;
  TClass (*ClassFn)() = nullptr;
  const std::type_info* MethodSig = nullptr;
};
template <class T> const TPropType& PropTypeOf() {
  static const TPropType type = [] {
    TPropType t;
    t.Kind = KindOf<T>();
    t.TypeName = DefaultTypeName<T>();
    if constexpr (std::is_same_v<T, bool>) t.Enum = &EnumInfoOf(static_cast<bool*>(nullptr));
    else if constexpr (IsEnumType<T>::value) t.Enum = &EnumInfo<T>();
    else if constexpr (IsSetType<T>::value) t.Enum = &EnumInfo<typename IsSetType<T>::Element>();
    else if constexpr (KindOf<T>() == tkClass) t.ClassFn = &std::remove_const_t<std::remove_pointer_t<T>>::StaticClass;
    else if constexpr (KindOf<T>() == tkMethod) t.MethodSig = &typeid(typename T::Signature);
    return t;
  }();
  return type;
}

[[noreturn]] void ThrowReadOnly(const TObject* obj);
[[noreturn]] void ThrowBadClass(const TObject* value, TClass expected);
[[noreturn]] void ThrowBadMethod(const TMethod& m);

// The class a getter or setter that is a member pointer belongs to; C for a callable (which
// takes a C) and for no setter.
template <class M, class C> struct OwnerOf { using type = C; };
template <class R, class B, class C> struct OwnerOf<R B::*, C> { using type = B; };
template <class C> struct OwnerOf<std::nullptr_t, C> { using type = TObject; };

// What an accessor holds: the getter and setter, called on the classes that declare them.
// Keyed on those classes rather than on the class being published, so every class of a file
// that publishes the same inherited property shares one accessor type.
template <class CG, class CS, class G, class S> class AccessorBase : public TPropAccessor {
public:
  AccessorBase(G g, S s) : FGet(g), FSet(s) {}
  bool Writable() const override { return !std::is_same_v<S, std::nullptr_t>; }

protected:
  decltype(auto) Get(const TObject* o) const { return std::invoke(FGet, static_cast<const CG*>(o)); }
  template <class V> void Set(TObject* o, V&& v) const {
    if constexpr (std::is_same_v<S, std::nullptr_t>) ThrowReadOnly(o);
    else if constexpr (std::is_member_object_pointer_v<S>) static_cast<CS*>(o)->*FSet = std::forward<V>(v);
    else std::invoke(FSet, static_cast<CS*>(o), std::forward<V>(v));
  }

private:
  G FGet;
  S FSet;
};

// The ways a value is read and written: each accessor overrides only its own pair, the base
// refuses the others.
enum class TAccessWay { Ordinal, Float, String, Object, Method, Variant };
template <TTypeKind K> constexpr TAccessWay WayOf() {
  if constexpr (K == tkFloat) return TAccessWay::Float;
  else if constexpr (K == tkLString || K == tkWString) return TAccessWay::String;
  else if constexpr (K == tkClass) return TAccessWay::Object;
  else if constexpr (K == tkMethod) return TAccessWay::Method;
  else if constexpr (K == tkVariant) return TAccessWay::Variant;
  else return TAccessWay::Ordinal;  // enumerations, sets, integers, characters
}

template <class CG, class CS, class T, class G, class S, TAccessWay W = WayOf<KindOf<T>()>()> class Accessor;

template <class CG, class CS, class T, class G, class S>
class Accessor<CG, CS, T, G, S, TAccessWay::Ordinal> final : public AccessorBase<CG, CS, G, S> {
public:
  using AccessorBase<CG, CS, G, S>::AccessorBase;
  static constexpr TTypeKind Kind = KindOf<T>();
  Int64 GetOrd(const TObject* o) const override {
    if constexpr (Kind == tkSet) return static_cast<Int64>(this->Get(o).Bits());
    else return static_cast<Int64>(this->Get(o));
  }
  void SetOrd(TObject* o, Int64 v) const override {
    if constexpr (Kind == tkSet) this->Set(o, T::FromBits(static_cast<std::uint64_t>(v)));
    else if constexpr (std::is_same_v<T, bool>) this->Set(o, v != 0);
    else this->Set(o, static_cast<T>(v));
  }
};

template <class CG, class CS, class T, class G, class S>
class Accessor<CG, CS, T, G, S, TAccessWay::Float> final : public AccessorBase<CG, CS, G, S> {
public:
  using AccessorBase<CG, CS, G, S>::AccessorBase;
  Extended GetFloat(const TObject* o) const override { return static_cast<Extended>(this->Get(o)); }
  void SetFloat(TObject* o, Extended v) const override { this->Set(o, static_cast<T>(v)); }
};

// Strings travel as UTF-8; a WideString property converts at its own boundary.
template <class CG, class CS, class T, class G, class S>
class Accessor<CG, CS, T, G, S, TAccessWay::String> final : public AccessorBase<CG, CS, G, S> {
public:
  using AccessorBase<CG, CS, G, S>::AccessorBase;
  String GetStr(const TObject* o) const override {
    if constexpr (KindOf<T>() == tkWString) return Utf16ToUtf8(this->Get(o));
    else return this->Get(o);
  }
  void SetStr(TObject* o, const String& v) const override {
    if constexpr (KindOf<T>() == tkWString) this->Set(o, Utf8ToUtf16(v));
    else this->Set(o, v);
  }
};

template <class CG, class CS, class T, class G, class S>
class Accessor<CG, CS, T, G, S, TAccessWay::Object> final : public AccessorBase<CG, CS, G, S> {
  using P = std::remove_const_t<std::remove_pointer_t<T>>;

public:
  using AccessorBase<CG, CS, G, S>::AccessorBase;
  TObject* GetObj(const TObject* o) const override { return const_cast<P*>(this->Get(o)); }
  void SetObj(TObject* o, TObject* v) const override {
    P* typed = v ? dynamic_cast<P*>(v) : nullptr;
    if (v && !typed) ThrowBadClass(v, P::StaticClass());
    this->Set(o, typed);
  }
};

template <class CG, class CS, class T, class G, class S>
class Accessor<CG, CS, T, G, S, TAccessWay::Method> final : public AccessorBase<CG, CS, G, S> {
public:
  using AccessorBase<CG, CS, G, S>::AccessorBase;
  TMethod GetMethod(const TObject* o) const override { return this->Get(o).Method(); }
  void SetMethod(TObject* o, const TMethod& m) const override {
    T e;
    if (!e.Assign(m)) ThrowBadMethod(m);
    this->Set(o, e);
  }
};

template <class CG, class CS, class T, class G, class S>
class Accessor<CG, CS, T, G, S, TAccessWay::Variant> final : public AccessorBase<CG, CS, G, S> {
public:
  using AccessorBase<CG, CS, G, S>::AccessorBase;
  Variant GetVariant(const TObject* o) const override { return this->Get(o); }
  void SetVariant(TObject* o, const Variant& v) const override { this->Set(o, v); }
};

}  // namespace typinfo_detail

// Chained settings of a property just published.
template <class C> class TPropRef {
public:
  explicit TPropRef(TPropInfo* p) : P(p) {}
  // The declared default: ordinals, enumerations, sets, floats and strings.
  template <class V> TPropRef& Default(const V& v) {
    P->HasDefault = true;
    if constexpr (typinfo_detail::IsSetType<V>::value) P->OrdDefault = static_cast<Int64>(v.Bits());
    else if constexpr (std::is_floating_point_v<V>) P->FloatDefault = v;
    else if constexpr (std::is_convertible_v<V, String>) P->StrDefault = v;
    else if constexpr (std::is_convertible_v<V, WideString>) P->StrDefault = Utf16ToUtf8(WideString(v));
    else {
      P->OrdDefault = static_cast<Int64>(v);
      P->FloatDefault = static_cast<Extended>(v);
    }
    return *this;
  }
  TPropRef& NoDefault() { P->HasDefault = false; return *this; }
  TPropRef& Type(const char* typeName) { P->TypeName = typeName; return *this; }
  TPropRef& Stored(bool (C::*fn)() const) {
    P->StoredFn = [fn](const TObject* o) { return (static_cast<const C*>(o)->*fn)(); };
    return *this;
  }
  // A value the object may take from elsewhere is stored only while it is its own.
  TPropRef& StoredUnless(bool (C::*fromElsewhere)() const) {
    P->StoredFn = [fromElsewhere](const TObject* o) { return !(static_cast<const C*>(o)->*fromElsewhere)(); };
    return *this;
  }
  TPropRef& Stored(bool stored) {
    P->StoredFn = [stored](const TObject*) { return stored; };
    return *this;
  }
  TPropInfo* Info() const { return P; }

private:
  TPropInfo* P;
};

template <class C> class TClassBuilder {
public:
  using Class = C;  // the class being described, for publishing helpers its bases declare
  static TClass Build(const char* name) {
    auto* info = new TClassInfo(name, ParentClass(), CreateFn());
    TClassBuilder b(info);
    C::DescribeClass(b);
    info->Finish();
    return info;
  }

  // A property with a getter and a setter: member functions, data members or callables
  // taking (const C*) and (C*, value).
  template <class G, class S> TPropRef<C> Prop(const char* name, G getter, S setter) {
    using T = std::remove_cvref_t<std::invoke_result_t<G, const C*>>;
    constexpr TTypeKind kind = typinfo_detail::KindOf<T>();
    static_assert(kind != tkUnknown, "type of a published property is not supported");
    using CG = typename typinfo_detail::OwnerOf<G, C>::type;
    using CS = typename typinfo_detail::OwnerOf<S, C>::type;
    return TPropRef<C>(typinfo_detail::AddProp(FInfo, name, typinfo_detail::PropTypeOf<T>(),
                                               std::make_unique<typinfo_detail::Accessor<CG, CS, T, G, S>>(getter, setter)));
  }
  template <class G> TPropRef<C> Prop(const char* name, G getter) { return Prop(name, getter, nullptr); }

  // A handler method published by name, bound by layouts as `OnClick = Name`.
  template <class M, class R, class... A> void Method(const char* name, R (M::*method)(A...)) {
    TMethodInfo mi;
    mi.Name = name;
    mi.Prototype = TEvent<R(A...)>::template MakeMethod<M>(nullptr, method);
    FInfo->FMethods.push_back(std::move(mi));
  }

  // A component field the layout reader fills with the component of the same name.
  template <class T> void Field(const char* name, T* C::*field) {
    TFieldInfo fi;
    fi.Name = name;
    fi.ClassFn = &T::StaticClass;
    fi.Assign = [field](TObject* owner, TObject* value) {
      T* typed = value ? dynamic_cast<T*>(value) : nullptr;
      if (value && !typed) return false;
      static_cast<C*>(owner)->*field = typed;
      return true;
    };
    FInfo->FFields.push_back(std::move(fi));
  }

private:
  explicit TClassBuilder(TClassInfo* info) : FInfo(info) {}
  static TClass ParentClass() { return C::inherited::StaticClass(); }
  static TObject* (*CreateFn())(TObject*) {
    if constexpr (std::is_abstract_v<C>) return nullptr;
    else if constexpr (std::is_constructible_v<C, TComponent*>)
      return [](TObject* o) -> TObject* { return new C(KindCast<TComponent>(o)); };
    else if constexpr (std::is_constructible_v<C, TCollection*>)
      return [](TObject* o) -> TObject* { return new C(KindCast<TCollection>(o)); };
    else if constexpr (std::is_default_constructible_v<C>)
      return [](TObject*) -> TObject* { return new C(); };
    else return nullptr;
  }
  TClassInfo* FInfo;
};
