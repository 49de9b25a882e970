// The script component: its item list and lookups, registration, class members on objects,
// helpers, procedures, running and stopping, code lines, cleaning and modules.
#include "ScriptTestUtil.h"
#include "script/fs_iexpression.h"
#include "core/ObjectHandles.h"
#include "core/StackSpace.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"

#include <atomic>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

TfsCallMethod Answer(int Value) {
  return [Value](TObject*, TClass, const String&, TfsMethodHelper*) { return Variant(Value); };
}

// A script procedure with Variant parameters whose body is the given statements.
TfsProcVariable* AddProc(TfsScript* S, const String& Name, bool IsFunction, std::vector<String> ParamNames = {}) {
  auto* p = new TfsProcVariable(Name, tcVariant, IsFunction ? "Variant" : "", S, IsFunction);
  for (const String& n : ParamNames) {
    auto* item = new TfsParamItem(n, tcVariant, "Variant", false, false);
    p->AddProcParam(item);
  }
  S->PutItem(Name, p);
  return p;
}

void AddBody(TfsProcVariable* P, std::function<void()> Action, const String& Pos = "2:3") {
  P->LocalProgram()->MainStatement()->AddStatement(new TTestStmt(P->LocalProgram(), Pos, std::move(Action)));
}

// The member of a class, ready to be used on an object.
template <class H = TfsCustomHelper> H* Member(TfsScript* S, const String& Cls, const String& Name, TObject* Obj) {
  TfsClassVariable* c = S->LookupClass(Cls);
  EXPECT_NE(c, nullptr) << Cls;
  auto* m = dynamic_cast<H*>(c->FindMember(Name));
  EXPECT_NE(m, nullptr) << Cls << "." << Name;
  m->SetPrecedingItem(c);
  m->SetPrecedingValue(Obj ? Variant(HandleOf(Obj)) : Null());
  return m;
}

}  // namespace

// ---------------------------------------------------------------- items and lookups

TEST(ScriptItems, TheNewestOfANameIsFoundThroughTheParents) {
  TfsScript parent(nullptr), child(nullptr);
  child.SetParentScript(&parent);
  TfsMethodHelper* older = parent.RegisterFunction("function F: Integer", Answer(1));
  TfsMethodHelper* newer = parent.RegisterFunction("function f: Integer", Answer(2));
  EXPECT_NE(older, newer);
  EXPECT_EQ(child.LookupName("F"), newer);
  EXPECT_EQ(child.LookupLocalName("F"), nullptr);
  EXPECT_EQ(newer->Description(), "f");

  parent.RegisterConst("Limit", "Integer", Variant(1));
  child.RegisterConst("LIMIT", "Integer", Variant(2));  // exists in the parent: nothing added
  EXPECT_EQ(child.LookupLocalName("limit"), nullptr);
  EXPECT_EQ(child.LookupName("limit")->FetchValue().AsInteger(), 1);

  // Names fold by the user's locale, not only ASCII.
  parent.RegisterVariable("Äpfel", "Integer", Variant(3));
  ASSERT_NE(child.LookupName("äPFEL"), nullptr);
  EXPECT_EQ(child.LookupName("äPFEL")->Name(), "Äpfel");

  // The list is sorted by folded name.
  for (int i = 1; i < parent.ItemCount(); ++i)
    EXPECT_LE(AnsiUpperCase(parent.ItemName(i - 1)), AnsiUpperCase(parent.ItemName(i)));

  // Taken out, not freed.
  parent.RemoveItem(newer);
  EXPECT_EQ(child.LookupName("F"), older);
  delete newer;

  // A local of a procedure hides a global of the same name; other names come from the parent.
  TfsProcVariable* proc = AddProc(&parent, "P", false, {"Limit"});
  EXPECT_EQ(proc->LocalProgram()->LookupName("limit"), proc->Params(0));
  EXPECT_EQ(proc->LocalProgram()->LookupName("Äpfel"), parent.LookupName("Äpfel"));
}

// Names stay found through many registrations and removals: a host's names hide the
// modules' until the host takes its own away, and every older entry comes back then.
TEST(ScriptItems, RemovingNamesUncoversTheOlderOnes) {
  auto s = NewTestScript();
  TfsCustomVariable* moduleCopy = s->LookupName("Copy");
  ASSERT_NE(moduleCopy, nullptr);
  s->SetOwnerTag(7);
  s->RegisterFunction("function Copy(s: String): String", Answer(1));
  std::vector<String> names;
  for (int i = 0; i < 500; ++i) {
    names.push_back("HostName" + IntToStr(i));
    s->RegisterVariable(names.back(), "Integer", Variant(i));
  }
  s->SetOwnerTag(0);
  s->RegisterVariable("Kept", "Integer", Variant(-1));
  EXPECT_NE(s->LookupName("copy"), moduleCopy);
  for (int i = 0; i < 500; i += 37) EXPECT_EQ(s->LookupName(names[i])->FetchValue().AsInteger(), i) << names[i];

  s->RemoveOwnerItems(7);
  EXPECT_EQ(s->LookupName("COPY"), moduleCopy);
  for (const String& name : names) EXPECT_EQ(s->LookupName(name), nullptr) << name;
  EXPECT_EQ(s->LookupName("kept")->FetchValue().AsInteger(), -1);
  EXPECT_NE(s->LookupName("IntToStr"), nullptr);

  // Discarding the program leaves the modules' names and drops the rest.
  s->DiscardProgram();
  EXPECT_EQ(s->LookupName("Kept"), nullptr);
  EXPECT_EQ(s->LookupName("Copy"), moduleCopy);
  s->UninstallModules();
  EXPECT_EQ(s->LookupName("Copy"), nullptr);
  s->InstallModules();
  ASSERT_NE(s->LookupName("Copy"), nullptr);
}

// Objects registered on demand: none until a name misses the script's own entries, then the
// one named, as RegisterObject registers it: the first listed of a name wins, a parent's name
// and an object its host no longer holds answer first, and all go with their tag.
TEST(ScriptItems, ObjectsOnDemandAreRegisteredWhenFirstNamed) {
  TfsScript parent(nullptr);
  parent.RegisterVariable("Shared", "Integer", Variant(5));
  auto s = NewTestScript();
  s->SetParentScript(&parent);
  TComponent alpha(nullptr), alphaAgain(nullptr), shared(nullptr), apfel(nullptr), gone(nullptr);
  alpha.SetName("Alpha");
  alphaAgain.SetName("ALPHA");
  shared.SetName("Shared");
  apfel.SetName("Apfel");  // listed as "Äpfel": the script knows an object by the name listed
  gone.SetName("Gone");
  int lists = 0;
  TfsObjectsOnDemand objects;
  objects.Tag = 77;
  objects.List = [&] {
    ++lists;
    std::vector<std::pair<String, TObject*>> list;
    for (TComponent* c : {&alpha, &alphaAgain, &shared, &apfel, &gone})
      list.emplace_back(c == &apfel ? String("Äpfel") : c->Name(), c);
    return list;
  };
  objects.Alive = [&](const String&, TObject* Object) { return Object != &gone; };
  const int items = s->ItemTotal(), handles = ObjectHandleCount();
  s->RegisterObjectsOnDemand(objects);
  // Names the script has are answered without a look at the objects.
  ASSERT_NE(s->LookupName("IntToStr"), nullptr);
  EXPECT_EQ(lists, 0);
  EXPECT_EQ(s->ItemTotal(), items);
  EXPECT_EQ(ObjectHandleCount(), handles);

  // Each object answers to its name in any case, its value its handle, its type its class.
  EXPECT_EQ(RunScript(*s, "begin Emit(alpha.Name); Emit(ALPHA.Name); Emit(Shared); end."), "Alpha|Alpha|5");
  EXPECT_EQ(lists, 1);
  ASSERT_NE(s->LookupName("äPFEL"), nullptr);
  EXPECT_EQ(ObjectOf(s->LookupName("äPFEL")->FetchValue().AsInteger()), &apfel);
  TfsCustomVariable* a = s->LookupLocalName("Alpha");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ObjectOf(a->FetchValue().AsInteger()), &alpha);
  EXPECT_EQ(a->TypeName(), "TComponent");
  EXPECT_EQ(a->OwnerTag(), 77);
  EXPECT_EQ(s->LookupLocalName("Shared"), nullptr);
  EXPECT_EQ(s->LookupName("Gone"), nullptr);
  EXPECT_EQ(s->LookupName("Nobody"), nullptr);
  EXPECT_EQ(s->ItemTotal(), items + 2);

  s->DropOwnerItems(77);
  EXPECT_EQ(s->ItemTotal(), items);
  EXPECT_EQ(s->LookupName("Alpha"), nullptr);
  // A program may not declare a name an object has, as when every object was registered.
  s->RegisterObjectsOnDemand(objects);
  EXPECT_EQ(RunScript(*s, "var Alpha: Integer; begin end."), "error: Identifier redeclared: 'Alpha' at 1:10");
  EXPECT_EQ(lists, 2);
  s->DiscardProgram();
  EXPECT_EQ(s->LookupName("Alpha"), nullptr);
  EXPECT_EQ(s->ItemTotal(), items);
  EXPECT_EQ(lists, 2);
}

// A program's names go and every module's name stays, whether the modules' entries stand
// apart (as installed into an empty script) or others were sorted in among them, or one of
// theirs was taken out.
TEST(ScriptItems, DroppingAProgramsNamesLeavesTheModulesNames) {
  auto names = [](const TfsScript& S) {
    std::vector<String> list;
    for (int i = 0; i < S.ItemCount(); ++i) list.push_back(S.ItemName(i));
    return list;
  };
  auto s = NewTestScript();
  std::vector<String> modules = names(*s);
  ASSERT_GT(modules.size(), 100u);
  auto addProgram = [&] {
    s->SetOwnerTag(5);
    for (int i = 0; i < 40; ++i) s->RegisterVariable("Own" + IntToStr(i), "Integer", Variant(i));
    s->SetOwnerTag(0);
    s->RegisterFunction("function Untagged: Integer", Answer(3));
  };
  addProgram();
  s->DropOwnerItems(5);
  EXPECT_NE(s->LookupName("Untagged"), nullptr);
  s->DiscardProgram();
  EXPECT_EQ(names(*s), modules);
  // Sorted in among the modules' entries (ItemCount merges the recent ones).
  addProgram();
  EXPECT_EQ(s->ItemCount(), static_cast<int>(modules.size()) + 41);
  s->DropOwnerItems(5);
  EXPECT_EQ(s->LookupName("Own3"), nullptr);
  EXPECT_NE(s->LookupName("Untagged"), nullptr);
  s->DiscardProgram();
  EXPECT_EQ(names(*s), modules);
  // One of the modules' entries taken out stays out; the rest stay.
  TfsCustomVariable* copy = s->LookupName("Copy");
  ASSERT_NE(copy, nullptr);
  s->RemoveItem(copy);
  delete copy;
  addProgram();
  s->DiscardProgram();
  std::vector<String> left = modules;
  left.erase(std::find(left.begin(), left.end(), String("Copy")));
  EXPECT_EQ(names(*s), left);
}

TEST(ScriptItems, TypesConstantsVariablesObjectsAndEnumerations) {
  auto s = NewTestScript();
  s->RegisterType("Integer", tcString);  // exists: ignored
  EXPECT_EQ(s->LookupName("Integer")->TypeCode(), tcInteger);

  s->RegisterConst("Max", "Integer", Variant(10));
  TfsCustomVariable* max = s->LookupName("Max");
  max->StoreValue(Variant(11));  // a constant: ignored, no error
  EXPECT_EQ(max->FetchValue().AsInteger(), 10);
  EXPECT_EQ(max->TypeCode(), tcInteger);
  s->RegisterVariable("V", "String", Variant("a"));
  s->LookupName("V")->StoreValue(Variant("b"));
  EXPECT_EQ(VarToStr(s->LookupName("v")->FetchValue()), "b");

  TTestObj obj(nullptr);
  s->RegisterObject("Obj", &obj);
  TfsCustomVariable* o = s->LookupName("Obj");
  EXPECT_EQ(o->TypeName(), "TTestObj");
  EXPECT_EQ(o->TypeCode(), tcClass);
  EXPECT_EQ(ObjectOf(o->FetchValue().AsInteger()), &obj);

  // A string variable keeps text of its own, converting whatever is stored.
  TfsStringVariable str("S", tcString, "String");
  str.SetReadOnly(true);  // never refused
  str.StoreValue(Variant(12));
  EXPECT_EQ(VarType(str.FetchValue()), varString);
  EXPECT_EQ(str.Str(), "12");
  str.SetInitialValue(Variant("init"));
  str.StoreValue(Null());
  EXPECT_EQ(str.Str(), "");
  str.Reset();
  EXPECT_EQ(str.Str(), "init");

  s->RegisterEnum("TFoo", "fA, fB");
  s->RegisterEnumSet("TFooSet", "sA,sB, sC");
  struct Case {
    const char* Name;
    int Value;
  } cases[] = {{"fA", 0}, {"fB", 1}, {"sA", 1}, {"sB", 2}, {"sC", 4}};
  for (const Case& c : cases) {
    TfsCustomVariable* v = s->LookupName(c.Name);
    ASSERT_NE(v, nullptr) << c.Name;
    EXPECT_EQ(v->FetchValue().AsInteger(), c.Value) << c.Name;
    EXPECT_TRUE(v->ReadOnly()) << c.Name;
    EXPECT_EQ(v->TypeCode(), tcEnum) << c.Name;
  }
  EXPECT_EQ(s->LookupName("fB")->TypeName(), "TFoo");
  EXPECT_EQ(s->LookupName("TFoo")->TypeCode(), tcEnum);
  EXPECT_EQ(s->LookupName("TFoo")->TypeName(), "TFoo");
}

// ---------------------------------------------------------------- classes and members

TEST(ScriptClasses, RegistrationInheritanceAndMemberLookup) {
  auto s = NewTestScript();
  EXPECT_EQ(s->RegisterScriptClass(TTestObj::StaticClass(), "TComponent"), nullptr);  // twice: nil

  TfsClassVariable* obj = s->LookupClass("TTestObj");
  TfsClassVariable* child = s->LookupClass("ttestchild");
  ASSERT_TRUE(obj && child);
  EXPECT_EQ(child->TypeCode(), tcClass);
  EXPECT_EQ(child->TypeName(), "TTestChild");
  // The default property is taken over from the registered ancestor.
  ASSERT_NE(obj->DefaultProperty(), nullptr);
  EXPECT_EQ(child->DefaultProperty(), obj->DefaultProperty());
  // Members are found in the ancestors, ignoring case.
  EXPECT_EQ(child->FindMember("twice"), obj->FindMember("Twice"));
  EXPECT_NE(child->FindMember("Create"), nullptr);
  EXPECT_EQ(child->FindMember("NoSuch"), nullptr);
  // The published Flag hides the Flag a module registered afterwards.
  auto* flag = dynamic_cast<TfsPropertyHelper*>(obj->FindMember("flag"));
  ASSERT_NE(flag, nullptr);
  EXPECT_TRUE(flag->Published());
  EXPECT_EQ(flag->TypeCode(), tcBoolean);
  // The descendant's own published property comes first; events are not imported.
  EXPECT_EQ(child->Members(0)->Name(), "Caption");
  EXPECT_NE(child->FindMember("Extra"), nullptr);
  EXPECT_EQ(s->LookupClass("Integer"), nullptr);
}

TEST(ScriptClasses, PublishedPropertiesReadAndWriteByKind) {
  auto s = NewTestScript();
  TTestChild obj(nullptr);
  obj.SetName("Obj1");
  obj.SetTag(5);
  obj.SetFlag(true);
  auto* caption = Member(s.get(), "TTestChild", "Caption", &obj);
  caption->StoreValue(Variant("hello"));
  EXPECT_EQ(obj.Caption(), "hello");
  EXPECT_EQ(VarToStr(caption->FetchValue()), "hello");

  Variant flag = Member(s.get(), "TTestChild", "Flag", &obj)->FetchValue();
  EXPECT_EQ(VarType(flag), varBoolean);  // a Boolean, not 0 or 1
  EXPECT_TRUE(flag.AsBoolean());
  Member(s.get(), "TTestChild", "Flag", &obj)->StoreValue(Variant(false));
  EXPECT_FALSE(obj.Flag());
  EXPECT_EQ(Member(s.get(), "TTestChild", "Tag", &obj)->FetchValue().AsInteger(), 5);
  Member(s.get(), "TTestChild", "Extra", &obj)->StoreValue(Variant("42"));  // converted
  EXPECT_EQ(obj.Extra(), 42);
  EXPECT_EQ(VarToStr(Member(s.get(), "TTestChild", "Name", &obj)->FetchValue()), "Obj1");
}

TEST(ScriptClasses, RegisteredPropertiesCallTheirGetterAndSetter) {
  auto s = NewTestScript();
  TfsClassVariable* cls = s->LookupClass("TTestChild");
  std::vector<String> calls;
  int stored = 0;
  cls->RegisterProperty(
      "Computed", "Integer",
      [&](TObject* Instance, TClass Cls, const String& Name) {
        calls.push_back(Cls->Name() + "." + Name);
        return Variant(static_cast<TTestChild*>(Instance)->Extra() + 1);
      },
      [&](TObject*, TClass, const String& Name, const Variant& V) {
        calls.push_back(Name + "=" + VarToStr(V));
        stored = V.AsInteger();
      });
  cls->RegisterProperty("Lit", "Boolean", [](TObject*, TClass, const String&) { return Variant(5); });
  TTestChild obj(nullptr);
  obj.SetExtra(41);
  EXPECT_EQ(Member(s.get(), "TTestChild", "computed", &obj)->FetchValue().AsInteger(), 42);
  Member(s.get(), "TTestChild", "Computed", &obj)->StoreValue(Variant(7));
  EXPECT_EQ(stored, 7);
  EXPECT_EQ(calls, (std::vector<String>{"TTestChild.COMPUTED", "COMPUTED=7"}));

  auto* lit = Member(s.get(), "TTestChild", "Lit", &obj);
  EXPECT_TRUE(lit->ReadOnly());  // no setter
  lit->StoreValue(Variant(false));
  Variant v = lit->FetchValue();
  EXPECT_EQ(VarType(v), varBoolean);  // 5 read through a Boolean property is True
  EXPECT_TRUE(v.AsBoolean());
  EXPECT_EQ(ErrorText([&] { Member(s.get(), "TTestChild", "Computed", nullptr)->FetchValue(); }),
            "无效的指针操作");
  EXPECT_EQ(calls.size(), 2u);
}

TEST(ScriptClasses, MethodsAndIndexProperties) {
  auto s = NewTestScript();
  TTestChild obj(nullptr);
  ScriptTestCalls().clear();
  auto* twice = Member<TfsMethodHelper>(s.get(), "TTestChild", "Twice", &obj);
  twice->Params(0)->StoreValue(Variant(21));
  EXPECT_EQ(twice->FetchValue().AsInteger(), 42);
  EXPECT_EQ(ScriptTestCalls().back(), "TTestObj.TWICE");

  auto* items = static_cast<TfsMethodHelper*>(s->LookupClass("TTestChild")->DefaultProperty());
  items->SetPrecedingValue(Variant(HandleOf(&obj)));
  items->Params(0)->StoreValue(Variant(3));
  items->StoreValue(Variant("three"));  // ".SET": ParamValue(1) is the assigned value
  EXPECT_EQ(obj.Items[3], "three");
  EXPECT_EQ(ScriptTestCalls().back(), "TTestObj.ITEMS.SET");
  EXPECT_TRUE(VarIsNull(items->AssignedValue()));
  EXPECT_EQ(VarToStr(items->FetchValue()), "three");
  EXPECT_EQ(ScriptTestCalls().back(), "TTestObj.ITEMS.GET");

  // A method is no index property: storing does nothing.
  twice->StoreValue(Variant(1));
  EXPECT_EQ(ScriptTestCalls().back(), "TTestObj.ITEMS.GET");
}

TEST(ScriptClasses, NilAndFreedInstances) {
  auto s = NewTestScript();
  ScriptTestCalls().clear();
  auto* twice = Member<TfsMethodHelper>(s.get(), "TTestObj", "Twice", nullptr);
  EXPECT_EQ(ErrorText([&] { twice->FetchValue(); }), "无效的指针操作");
  EXPECT_TRUE(ScriptTestCalls().empty());  // before the call-back

  // A freed object's handle leads nowhere: the same error, no access to freed memory.
  auto* obj = new TTestObj(nullptr);
  Integer h = HandleOf(obj);
  delete obj;
  EXPECT_EQ(ObjectOf(h), nullptr);
  twice->SetPrecedingValue(Variant(h));
  EXPECT_EQ(ErrorText([&] { twice->FetchValue(); }), "无效的指针操作");

  EXPECT_TRUE(VarIsNull(Member(s.get(), "TTestObj", "Caption", nullptr)->FetchValue()));  // published read
  EXPECT_EQ(ErrorText([&] { Member(s.get(), "TTestObj", "Caption", nullptr)->StoreValue(Variant("x")); }),
            "无效的指针操作");
  EXPECT_EQ(ErrorText([&] { Member(s.get(), "TTestObj", "Items", nullptr)->FetchValue(); }),
            "无效的指针操作");
  // Free on nil does nothing.
  EXPECT_TRUE(VarIsNull(Member(s.get(), "TTestObj", "Free", nullptr)->FetchValue()));
  EXPECT_TRUE(ScriptTestCalls().empty());
}

TEST(ScriptClasses, ClassesAsValuesAndConstructors) {
  auto s = NewTestScript();
  TfsClassVariable* child = s->LookupClass("TTestChild");
  int before = ObjectHandleCount();
  EXPECT_EQ(child->FetchValue().AsInteger(), 0);  // nil, nothing allocated
  EXPECT_EQ(ObjectHandleCount(), before);
  // A typecast answers its argument unchanged, once.
  child->CastParam()->StoreValue(Variant(1234));
  EXPECT_EQ(child->FetchValue().AsInteger(), 1234);
  EXPECT_EQ(child->FetchValue().AsInteger(), 0);

  // TTestChild.Create: the constructor registered on TObject creates the class named.
  ScriptTestCalls().clear();
  auto* create = dynamic_cast<TfsMethodHelper*>(child->FindMember("Create"));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->TypeCode(), tcConstructor);
  TComponent owner(nullptr);
  create->SetPrecedingItem(child);
  create->SetPrecedingValue(child->FetchValue());
  create->Params(0)->StoreValue(Variant(HandleOf(&owner)));
  Integer h = create->FetchValue().AsInteger();
  auto* made = ObjectOf<TTestChild>(h);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_EQ(ScriptTestCalls(), (std::vector<String>{"TTestChild.CREATE"}));
  // Free through the script frees it.
  Member(s.get(), "TTestChild", "Free", made)->FetchValue();
  EXPECT_EQ(ObjectOf(h), nullptr);
}

// ---------------------------------------------------------------- helpers

TEST(ScriptHelpers, StringHelperReadsAndWritesCharacters) {
  auto s = NewTestScript();
  TTestObj obj(nullptr);
  obj.SetCaption("a中c");
  auto* caption = Member(s.get(), "TTestObj", "Caption", &obj);
  TfsStringHelper h;
  h.SetPrecedingItem(caption);
  h.SetPrecedingValue(caption->FetchValue());
  h.Params(0)->StoreValue(Variant(2));
  EXPECT_EQ(VarToStr(h.FetchValue()), "中");
  h.StoreValue(Variant("XY"));  // the first character replaces the second
  EXPECT_EQ(obj.Caption(), "aXc");  // the whole string written back
  for (int bad : {0, 4, -1}) {
    h.Params(0)->StoreValue(Variant(bad));
    EXPECT_EQ(ErrorText([&] { h.FetchValue(); }), "范围检查错误") << bad;
    EXPECT_EQ(ErrorText([&] { h.StoreValue(Variant("z")); }), "范围检查错误") << bad;
  }
  // A byte that starts no sequence is a character of its own, and so is each byte of a
  // sequence cut short at the end of the text.
  obj.SetCaption("a\xFF" "b\xE4\xB8");
  h.SetPrecedingValue(caption->FetchValue());
  const std::pair<int, const char*> chars[] = {{1, "a"}, {2, "\xFF"}, {3, "b"}, {4, "\xE4"}, {5, "\xB8"}};
  for (const auto& [index, expect] : chars) {
    h.Params(0)->StoreValue(Variant(index));
    EXPECT_EQ(VarToStr(h.FetchValue()), expect) << index;
  }
  h.Params(0)->StoreValue(Variant(6));
  EXPECT_EQ(ErrorText([&] { h.FetchValue(); }), "范围检查错误");
}

TEST(ScriptHelpers, ArrayHelperIndexesTheVariablesArrayInPlace) {
  TfsVariable grid("Grid", tcArray, "Array");
  grid.SetInitialValue(VarArrayCreate({0, 2, 1, 3}, varVariant));
  TfsArrayHelper h("__ArrayHelper", 3, 1, tcVariant, "Variant");
  h.SetPrecedingItem(&grid);
  h.Params(0)->StoreValue(Variant(2));
  h.Params(1)->StoreValue(Variant(3));
  h.StoreValue(Variant("x"));
  EXPECT_EQ(VarToStr(grid.RawValue().GetElement({2, 3})), "x");
  EXPECT_EQ(VarToStr(h.FetchValue()), "x");
  h.Params(0)->StoreValue(Variant(3));
  EXPECT_THROW(h.FetchValue(), EVariantBadIndexError);
  EXPECT_THROW(h.StoreValue(Variant(1)), EVariantBadIndexError);

  TfsVariable scalar("S", tcVariant, "Variant");
  scalar.SetInitialValue(Variant(5));
  h.SetPrecedingItem(&scalar);
  EXPECT_TRUE(VarIsNull(h.FetchValue()));
  h.StoreValue(Variant(1));  // nothing written
  EXPECT_EQ(scalar.FetchValue().AsInteger(), 5);
}

// The builder, the designators and the statements ask whether an item is of a class itself,
// not of one derived from it, by its kind bits (fsIsExactly): every class asked for so must be
// told apart from each class derived from it, and from the others, as its typeid tells it.
TEST(ScriptItems, KindBitsTellAClassFromThoseDerivedFromIt) {
  TfsScript s(nullptr);
  s.RegisterType("Integer", tcInteger);
  TfsVariable variable("V", tcInteger, "Integer");
  TfsStringVariable text("T", tcString, "String");
  TfsParamItem param("P", tcInteger, "Integer", false, false);
  TfsOperandNode constant(Variant(1));
  TfsDesignatorNode named(&variable);
  TfsSetNode set(nullptr);
  TfsMethodHelper method("function F(a: Integer): Integer", &s);
  TfsPropertyHelper property("Caption", tcString, "String", nullptr);
  TfsStringHelper chars;
  TfsArrayHelper elements("__ArrayHelper", 1, 1, tcVariant, "Variant");
  TfsEventHelper event("OnClick", nullptr, nullptr);
  TfsOLEHelper late("Late");
  TfsProcVariable* proc = AddProc(&s, "Proc", false);
  const TfsCustomVariable* items[] = {&variable, &text,     &param,      &constant, &named, &set,  &method,
                                      &property, &chars,    &elements,   &event,    &late,  proc};
  for (const TfsCustomVariable* item : items) {
    const std::type_info& t = typeid(*item);
    EXPECT_EQ(fsIsExactly<TfsVariable>(item), t == typeid(TfsVariable)) << t.name();
    EXPECT_EQ(fsIsExactly<TfsStringVariable>(item), t == typeid(TfsStringVariable)) << t.name();
    EXPECT_EQ(fsIsExactly<TfsParamItem>(item), t == typeid(TfsParamItem)) << t.name();
    EXPECT_EQ(fsIsExactly<TfsOperandNode>(item), t == typeid(TfsOperandNode)) << t.name();
    EXPECT_EQ(fsIsExactly<TfsMethodHelper>(item), t == typeid(TfsMethodHelper)) << t.name();
    EXPECT_EQ(fsIsExactly<TfsPropertyHelper>(item), t == typeid(TfsPropertyHelper)) << t.name();
    EXPECT_EQ(fsIsExactly<TfsStringHelper>(item), t == typeid(TfsStringHelper)) << t.name();
    EXPECT_EQ(fsIsExactly<TfsArrayHelper>(item), t == typeid(TfsArrayHelper)) << t.name();
    EXPECT_EQ((fsIsExactly<TfsVariable, TfsParamItem>(item)), t == typeid(TfsVariable) || t == typeid(TfsParamItem))
        << t.name();
  }
}

TEST(ScriptHelpers, FunctionCallBacksAndVarParameters) {
  TfsScript s(nullptr);
  s.RegisterType("Integer", tcInteger);
  // Array style: var parameters are written back from the array.
  TfsMethodHelper* swap = s.RegisterFunctionVarArray(
      "procedure Swap(var a, b: Integer)", [](TObject* Instance, TClass Cls, const String& Name, Variant& P) {
        EXPECT_EQ(Instance, nullptr);
        EXPECT_EQ(Cls, nullptr);
        EXPECT_EQ(Name, "SWAP");
        Variant t = P.GetElement({0});
        P.PutElement({0}, P.GetElement({1}));
        P.PutElement({1}, t);
        return Null();
      });
  swap->Params(0)->StoreValue(Variant(1));
  swap->Params(1)->StoreValue(Variant(2));
  swap->FetchValue();
  EXPECT_EQ(swap->Params(0)->FetchValue().AsInteger(), 2);
  EXPECT_EQ(swap->Params(1)->FetchValue().AsInteger(), 1);
  // Method style: SetParamValue.
  TfsMethodHelper* inc = s.RegisterFunction(
      "procedure Inc(var i: Integer; incr: Integer = 1)", [](TObject*, TClass, const String&, TfsMethodHelper* C) {
        C->SetParamValue(0, Variant(C->ParamValue(0).AsInteger() + C->ParamValue(1).AsInteger()));
        return Null();
      });
  inc->Params(0)->StoreValue(Variant(5));
  inc->Params(1)->StoreValue(inc->Params(1)->DefaultValue());
  inc->FetchValue();
  EXPECT_EQ(inc->Params(0)->FetchValue().AsInteger(), 6);
  // Array style without parameters gets an empty array.
  TfsMethodHelper* noArgs = s.RegisterFunctionVarArray("function NoArgs: Integer",
                                                       [](TObject*, TClass, const String&, Variant& P) {
                                                         return Variant(VarArrayHighBound(P, 1) + 1);
                                                       });
  EXPECT_EQ(noArgs->FetchValue().AsInteger(), 0);
  // No call-back: 0. Functions are read-only.
  TfsMethodHelper* none = s.RegisterFunction("function None: Integer", nullptr);
  EXPECT_EQ(none->FetchValue().AsInteger(), 0);
  EXPECT_TRUE(none->ReadOnly());
}

// ---------------------------------------------------------------- procedures

TEST(ScriptProcedures, EveryCallStartsFromTheInitialValues) {
  TfsScript s(nullptr);
  TfsProcVariable* f = AddProc(&s, "F", true, {"x"});
  auto* local = new TfsVariable("L", tcVariant, "Variant");
  f->LocalProgram()->PutItem("L", local);
  std::vector<String> seen;
  AddBody(f, [&] {
    TfsScript* lp = f->LocalProgram();
    seen.push_back(VarToStr(lp->LookupName("Result")->FetchValue()) + "/" + VarToStr(lp->LookupName("L")->FetchValue()));
    lp->LookupName("L")->StoreValue(Variant("set"));
    if (f->Params(0)->FetchValue().AsInteger() > 0) lp->LookupName("Result")->StoreValue(Variant("r"));
    EXPECT_TRUE(f->Executing());
  });
  f->Params(0)->StoreValue(Variant(1));
  EXPECT_EQ(VarToStr(f->FetchValue()), "r");
  f->Params(0)->StoreValue(Variant(0));
  EXPECT_TRUE(VarIsNull(f->FetchValue()));  // Result not assigned: not the last call's
  EXPECT_EQ(seen, (std::vector<String>{"/", "/"}));
  EXPECT_FALSE(f->Executing());
}

TEST(ScriptProcedures, TheActiveLocalProgramIsRestoredOnEveryWayOut) {
  TfsScript s(nullptr);
  TfsProcVariable* inner = AddProc(&s, "Inner", false);
  TfsProcVariable* outer = AddProc(&s, "Outer", false);
  TfsScript* seenInInner = nullptr;
  AddBody(inner, [&] {
    seenInInner = s.ActiveLocalProgram();
    throw Exception("boom");
  });
  AddBody(outer, [&] {
    EXPECT_EQ(s.ActiveLocalProgram(), outer->LocalProgram());
    EXPECT_EQ(ErrorText([&] { inner->FetchValue(); }), "boom");
    EXPECT_EQ(s.ActiveLocalProgram(), outer->LocalProgram());  // back after the error
  });
  s.MainStatement()->AddStatement(new TTestStmt(&s, "1:1", [&] { outer->FetchValue(); }));
  s.RunProgram();
  EXPECT_EQ(seenInInner, inner->LocalProgram());
  EXPECT_EQ(s.ActiveLocalProgram(), nullptr);
  EXPECT_FALSE(inner->LocalProgram()->Running());
}

// A call counts its depth on the outermost script up its parents and names itself to the
// first one that runs a program; both follow the scripts as their parents and run flags change
// between calls.
TEST(ScriptProcedures, CallsFollowTheScriptsAboveThemAsTheyChange) {
  TfsScript s(nullptr);
  TfsScript parent(nullptr);
  TfsProcVariable* p = AddProc(&s, "P", false);
  TfsScript* active = nullptr;
  TfsScript* activeAbove = nullptr;
  int depth = 0, depthAbove = 0;
  AddBody(p, [&] {
    active = s.ActiveLocalProgram();
    activeAbove = parent.ActiveLocalProgram();
    depth = s.CallDepth();
    depthAbove = parent.CallDepth();
  });
  const struct {
    const char* What;
    TfsScript* Parent;
    bool RunRoot, ParentRunRoot;
    TfsScript* Active;
    TfsScript* ActiveAbove;
    int Depth, DepthAbove;
  } steps[] = {
      {"no run root", nullptr, false, false, nullptr, nullptr, 1, 0},
      {"the script runs", nullptr, true, false, p->LocalProgram(), nullptr, 1, 0},
      {"under a running parent", &parent, false, true, nullptr, p->LocalProgram(), 0, 1},
      {"both run", &parent, true, true, p->LocalProgram(), nullptr, 0, 1},
      {"parent gone again", nullptr, false, true, nullptr, nullptr, 1, 0},
  };
  for (const auto& step : steps) {
    s.SetParentScript(step.Parent);
    s.SetRunRoot(step.RunRoot);
    parent.SetRunRoot(step.ParentRunRoot);
    p->FetchValue();
    EXPECT_EQ(active, step.Active) << step.What;
    EXPECT_EQ(activeAbove, step.ActiveAbove) << step.What;
    EXPECT_EQ(depth, step.Depth) << step.What;
    EXPECT_EQ(depthAbove, step.DepthAbove) << step.What;
    EXPECT_EQ(s.ActiveLocalProgram(), nullptr) << step.What;
    EXPECT_EQ(parent.ActiveLocalProgram(), nullptr) << step.What;
  }
  s.SetParentScript(nullptr);
}

TEST(ScriptProcedures, RunawayRecursionEndsAsStackOverflow) {
  TfsScript s(nullptr);
  TfsProcVariable* p = AddProc(&s, "P", false);
  AddBody(p, [&] { p->FetchValue(); });
  EXPECT_EQ(ErrorText([&] { p->FetchValue(); }), "堆栈溢出");
  EXPECT_FALSE(p->Executing());
}

TEST(ScriptProcedures, InvokeFunctionByName) {
  TfsScript parent(nullptr);
  TfsScript s(nullptr);
  s.SetParentScript(&parent);
  AddProc(&parent, "InParent", true);
  s.RegisterFunction("function Registered: Integer", Answer(9));
  TfsProcVariable* f = AddProc(&s, "F", true, {"a", "b"});
  f->Params(1)->SetDefaultValue(Variant(10));
  std::vector<String> calls;
  AddBody(f, [&] {
    calls.push_back(VarToStr(f->Params(0)->FetchValue()) + "," + VarToStr(f->Params(1)->FetchValue()));
    f->Params(0)->StoreValue(Variant("out"));
    f->ResultVariable()->StoreValue(Variant(7));
  });

  EXPECT_EQ(s.InvokeFunction("f", VarArrayOf({Variant(1), Variant(2), Variant(3)})).AsInteger(), 7);  // surplus dropped
  s.InvokeFunction("F", VarArrayOf({Variant(4)}));  // b takes its default
  s.InvokeFunction("F", Variant(5));                // no array: a is Null, not the last value
  EXPECT_EQ(calls, (std::vector<String>{"1,2", "4,10", ",10"}));

  Variant args = VarArrayOf({Variant("in"), Variant(0)});
  s.InvokeFunctionVarParams("F", args);
  EXPECT_EQ(VarToStr(args.GetElement({0})), "out");
  EXPECT_EQ(args.GetElement({1}).AsInteger(), 0);

  EXPECT_TRUE(VarIsNull(s.InvokeFunction("Registered", Null())));  // no script procedure
  EXPECT_TRUE(VarIsNull(s.InvokeFunction("InParent", Null())));    // not of this script
  EXPECT_TRUE(VarIsNull(s.InvokeFunction("Missing", Null())));
}

// ---------------------------------------------------------------- running

TEST(ScriptRun, RunLinesGoToTheFirstHandlerUpTheChain) {
  TfsScript parent(nullptr);
  TfsScript s(nullptr);
  s.SetParentScript(&parent);
  std::vector<String> lines;
  TfsScript* sender = nullptr;
  parent.SetOnRunLine(TfsRunLineEvent::Lambda([&](TfsScript* Sender, const String& Unit, const String& Pos) {
    sender = Sender;
    lines.push_back(Unit + "@" + Pos);
  }));
  TfsProcVariable* p = AddProc(&s, "P", false);
  AddBody(p, [] {}, "5:3");
  s.MainStatement()->AddStatement(new TTestStmt(&s, "1:1", [&] { p->FetchValue(); }));
  s.RunProgram();
  EXPECT_EQ(lines, (std::vector<String>{"@1:1", "@5:3"}));
  EXPECT_EQ(sender, p->LocalProgram());  // the script the statement belongs to
  EXPECT_TRUE(s.RunRoot());
  EXPECT_FALSE(s.Running());
}

TEST(ScriptRun, StopFromTheRunLineHookEndsTheRunNormally) {
  TfsScript s(nullptr);
  TfsProcVariable* p = AddProc(&s, "P", false);
  std::vector<String> acted;
  AddBody(p, [&] { acted.push_back("p1"); }, "10:1");
  AddBody(p, [&] { acted.push_back("p2"); }, "11:1");
  s.MainStatement()->AddStatement(new TTestStmt(&s, "1:1", [&] { acted.push_back("m1"); }));
  s.MainStatement()->AddStatement(new TTestStmt(&s, "2:1", [&] { p->FetchValue(); acted.push_back("m2"); }));
  s.MainStatement()->AddStatement(new TTestStmt(&s, "3:1", [&] { acted.push_back("m3"); }));
  s.SetOnRunLine(TfsRunLineEvent::Lambda([&](TfsScript*, const String&, const String& Pos) {
    if (Pos == "10:1") s.StopRun();
  }));
  s.RunProgram();
  // The statement that reported 10:1 did not act, nor anything after it.
  EXPECT_EQ(acted, (std::vector<String>{"m1", "m2"}));
  EXPECT_FALSE(s.StopRequested());
  EXPECT_FALSE(s.ExitRequested());

  // A new run runs again; a procedure entered later clears its own flags.
  acted.clear();
  s.SetOnRunLine(nullptr);
  s.RunProgram();
  EXPECT_EQ(acted, (std::vector<String>{"m1", "p1", "p2", "m2", "m3"}));
}

TEST(ScriptRun, AnErrorLeavesRunProgramWithTheFlagsCleared) {
  TfsScript s(nullptr);
  s.MainStatement()->AddStatement(new TTestStmt(&s, "1:1", [] { throw EConvertError("bad"); }));
  EXPECT_THROW(s.RunProgram(), EConvertError);
  EXPECT_FALSE(s.Running());
  EXPECT_FALSE(s.ExitRequested());
  EXPECT_TRUE(s.RunRoot());
}

TEST(ScriptRun, CodeLines) {
  TfsScript s(nullptr);
  TStringList src;
  src.Add("begin");
  s.SetLines(&src);
  EXPECT_EQ(s.Lines()->Count(), 1);
  s.SetLines(nullptr);
  EXPECT_EQ(s.Lines()->Count(), 0);
  EXPECT_EQ(s.SyntaxType(), "PascalScript");
  s.MarkCodeLine("", "3:5");
  s.MarkCodeLine("", "3:9");
  s.MarkCodeLine("", "13:1");
  s.MarkCodeLine("Lib", "1:1");
  EXPECT_EQ(s.CodeLines()->Count(), 2);
  EXPECT_EQ((*s.CodeLines())[0], "=3,13,");
  EXPECT_TRUE(s.IsCodeLine("", 3));
  EXPECT_TRUE(s.IsCodeLine("", 13));
  EXPECT_FALSE(s.IsCodeLine("", 1));   // 1 is no entry, though "13" holds the digit
  EXPECT_TRUE(s.IsCodeLine("lib", 1));
  EXPECT_FALSE(s.IsCodeLine("Other", 3));
  // Marks after the list was read go on in the same entries, each line once.
  s.MarkCodeLine("", "13:2");
  s.MarkCodeLine("LIB", "7:2");
  s.MarkCodeLine("", "20:1");
  s.MarkCodeLine("", "20:4");
  EXPECT_TRUE(s.IsCodeLine("", 20));
  EXPECT_EQ(s.CodeLines()->CommaText(), "\"=3,13,20,\",\"Lib=1,7,\"");
  s.CodeLines()->SetStrings(0, "=5,");
  s.MarkCodeLine("", "5:1");
  s.MarkCodeLine("", "6:1");
  EXPECT_EQ((*s.CodeLines())[0], "=5,6,");
  // A unit first marked after the list was read gets its entry after the others.
  s.MarkCodeLine("Other", "2:1");
  s.MarkCodeLine("", "8:1");
  EXPECT_EQ(s.CodeLines()->CommaText(), "\"=5,6,8,\",\"Lib=1,7,\",\"Other=2,\"");
  EXPECT_TRUE(s.IsCodeLine("other", 2));
}

// ---------------------------------------------------------------- cleaning and modules

TEST(ScriptModules, CleaningByOwnerTagKeepsTheModules) {
  auto s = NewTestScript();
  const TfsOwnerTag report = 4242;
  s->SetOwnerTag(report);
  s->RegisterVariable("ReportVar", "Integer", Variant(1));
  s->SetOwnerTag(0);
  s->RegisterVariable("ScriptVar", "Integer", Variant(2));
  s->MainStatement()->AddStatement(new TTestStmt(s.get(), "1:1", [] {}));
  s->MarkCodeLine("", "1:1");
  s->SetCompileError("err", "1:1", "");

  s->DropOwnerItems(report);
  EXPECT_EQ(s->LookupName("ReportVar"), nullptr);
  EXPECT_NE(s->LookupName("ScriptVar"), nullptr);
  EXPECT_NE(s->LookupName("Emit"), nullptr);
  EXPECT_EQ(s->MainStatement()->StatementCount(), 0);
  EXPECT_EQ(s->CodeLines()->Count(), 0);
  EXPECT_EQ(s->CompileError(), "err");

  s->DiscardProgram();
  EXPECT_EQ(s->LookupName("ScriptVar"), nullptr);
  EXPECT_NE(s->LookupName("Emit"), nullptr);
  EXPECT_NE(s->LookupClass("TTestObj"), nullptr);
  EXPECT_EQ(s->CompileError(), "");
  EXPECT_EQ(s->LookupName("Emit")->OwnerTag(), fsModuleOwnerTag);

  s->UninstallModules();
  EXPECT_EQ(s->LookupName("Emit"), nullptr);
  EXPECT_EQ(s->ItemCount(), 0);
  EXPECT_FALSE(s->ModulesInstalled());
}

namespace {

std::vector<String> gOrder;

class TOrderModule : public TfsRTTIModule {
public:
  TOrderModule(TfsScript* S, const String& Name) : TfsRTTIModule(S) {
    gOrder.push_back(Name);
    S->RegisterVariable("Shared", "Integer", Variant(Name));  // the first module's value stays
  }
};

}  // namespace

TEST(ScriptModules, ModulesInstallOnceInRankOrder) {
  auto module = [](const char* Name) {
    return [Name](TfsScript* S) { return new TOrderModule(S, Name); };
  };
  RegisterScriptModule("OrderForms", fmrForms, module("forms"));
  RegisterScriptModule("OrderSystem", fmrSystem, module("system"));
  RegisterScriptModule("OrderClasses", fmrClasses, module("classes"));
  RegisterScriptModule("OrderSystem", fmrSystem, module("system2"));  // replaced in place
  gOrder.clear();
  {
    TfsScript s(nullptr);
    s.InstallModules();
    s.InstallModules();
    EXPECT_EQ(VarToStr(s.LookupName("Shared")->FetchValue()), "system2");
    EXPECT_TRUE(s.ModulesInstalled());
    EXPECT_EQ(s.OwnerTag(), 0);
  }
  UnregisterScriptModule("OrderForms");
  UnregisterScriptModule("OrderSystem");
  UnregisterScriptModule("OrderClasses");
  EXPECT_EQ(gOrder, (std::vector<String>{"system2", "classes", "forms"}));
}

// A host may register or take out a module while scripts on other threads install theirs:
// each install runs the list as it stood when it began, whole, each module once. The racing
// module ranks with the system library, so that every later module moves up or down a place
// as it comes and goes; a witness among the later ones marks the script it installs into and
// notes finding its mark there already. The racing module counts its calls and marks its
// script too, so every script that holds that mark was made by exactly one call.
TEST(ScriptModules, RegisteringWhileOtherThreadsInstallLeavesEachInstallWhole) {
  constexpr int kInstallers = 3;
  constexpr int kRounds = 400;
  std::atomic<int> made{0};
  std::atomic<int> twice{0};
  std::atomic<bool> done{false};
  auto racer = [&made](TfsScript* S) {
    made.fetch_add(1, std::memory_order_relaxed);
    S->RegisterConst("RaceMark", "Integer", Variant(7));
    return new TfsRTTIModule(S);
  };
  RegisterScriptModule("RaceWitness", fmrOther, [&twice](TfsScript* S) {
    if (S->LookupName("RaceWitnessMark")) twice.fetch_add(1, std::memory_order_relaxed);
    S->RegisterConst("RaceWitnessMark", "Integer", Variant(1));
    return new TfsRTTIModule(S);
  });
  std::thread registrar([&] {
    // Registered, replaced in place and taken out again, until the installers are through.
    for (int round = 0; !done.load(); ++round) {
      RegisterScriptModule("RaceModule", fmrSystem, racer);
      if (round % 2) RegisterScriptModule("RaceModule", fmrSystem, racer);
      UnregisterScriptModule("RaceModule");
    }
  });
  std::atomic<int> marked{0};
  std::vector<String> faults(kInstallers);
  std::vector<std::thread> installers;
  for (int k = 0; k < kInstallers; ++k)
    installers.emplace_back([&, k] {
      for (int round = 0; round < kRounds && faults[k].empty(); ++round) {
        TfsScript s(nullptr);
        s.InstallModules();
        if (!s.LookupName("IntToStr")) faults[k] = "the system library is missing";
        if (!s.LookupName("RaceWitnessMark")) faults[k] = "the witness is missing";
        if (TfsCustomVariable* mark = s.LookupName("RaceMark")) {
          if (VarToStr(mark->FetchValue()) != "7") faults[k] = "the mark reads " + VarToStr(mark->FetchValue());
          marked.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  for (std::thread& t : installers) t.join();
  done = true;
  registrar.join();
  UnregisterScriptModule("RaceWitness");
  for (const String& fault : faults) EXPECT_EQ(fault, "");
  EXPECT_EQ(twice.load(), 0);
  EXPECT_EQ(made.load(), marked.load());
  ASSERT_FALSE(ScriptModuleClasses()->empty());
  for (const TfsModuleClass& m : *ScriptModuleClasses()) EXPECT_TRUE(m.Name != "RaceModule" && m.Name != "RaceWitness") << m.Name;
}

TEST(ScriptModules, TheTestModuleServesEmit) {
  auto s = NewTestScript();
  ScriptTestEmitted().clear();
  auto* emitter = dynamic_cast<TfsMethodHelper*>(s->LookupName("emit"));
  ASSERT_NE(emitter, nullptr);
  emitter->Params(0)->StoreValue(Variant("hi"));
  emitter->FetchValue();
  ASSERT_EQ(ScriptTestEmitted().size(), 1u);
  EXPECT_EQ(VarToStr(ScriptTestEmitted()[0]), "hi");
  EXPECT_EQ(emitter->Category(), "ctOther");
}
