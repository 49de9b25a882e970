// Class information, the registry, components, collections and events.
#include "core/ClassBuilder.h"
#include "core/Component.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/TypInfo.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cctype>

// Two small component classes publish their properties and methods by name, and the tests reach
// the same objects both ways: written through name-based calls such as SetOrdProp and read through
// the typed accessors, or the reverse. The KELM_PUBLISH blocks tie the names to accessors and
// state the defaults, which must agree with the field initialisers. Events are bound to handlers
// directly or by published name, and both ways must compare equal. The later tests follow
// ownership: names within an owner, references cleared when a component ends, and collections that
// gather their updates between BeginUpdate and EndUpdate.
KELM_ENUM(TShapeKind, skCircle, skSquare, skTriangle)
KELM_ENUM(TSide, sdLeft, sdTop, sdRight, sdBottom)
KELM_SET(TSides, TSide)
KELM_EVENT(TShapeEvent, void(TObject* Sender, int& Value));

class TShapeBase : public TComponent {
  KELM_CLASS(TShapeBase, TComponent)
public:
  using TComponent::TComponent;
  int Width() const { return FWidth; }
  void SetWidth(int v) { FWidth = v; ++WidthWrites; }
  String Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  int WidthWrites = 0;

private:
  // Must equal the Default(10) published for Width, or a fresh object would fail the test of
  // defaults.
  int FWidth = 10;
  String FCaption;
};

class TShape : public TShapeBase {
  KELM_CLASS(TShape, TShapeBase)
public:
  using TShapeBase::TShapeBase;
  // The count lives outside the object, so a test can read it after the object has gone. A null
  // pointer means nobody counts.
  ~TShape() override { if (Destroyed) ++*Destroyed; }
  TShapeKind Kind() const { return FKind; }
  void SetKind(TShapeKind v) { FKind = v; }
  TSides Sides() const { return FSides; }
  void SetSides(TSides v) { FSides = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  Int64 Big() const { return FBig; }
  void SetBig(Int64 v) { FBig = v; }
  Variant Data() const { return FData; }
  void SetData(const Variant& v) { FData = v; }
  TShape* Buddy() const { return FBuddy; }
  // The old buddy is released while FBuddy still points at it, then the new one is asked to report
  // its end. Without that request Notification would not hear of the end and FBuddy would dangle.
  // Null just clears the reference.
  void SetBuddy(TShape* v) {
    if (FBuddy) FBuddy->RemoveFreeNotification(this);
    FBuddy = v;
    if (v) v->FreeNotification(this);
  }
  TShapeEvent OnMeasure;
  TNotifyEvent OnClick;

  // Changes the caller's variable through the reference, so a test sees the result of the event in
  // its own int: 21 becomes 42.
  void HandleMeasure(TObject*, int& v) { v *= 2; }
  void HandleClick(TObject*) { ++Clicks; }
  int Clicks = 0;
  int* Destroyed = nullptr;

protected:
  // The other half of SetBuddy: when the buddy ends, the reference is dropped. Just the pointers
  // are compared, so nothing of the ending component is read here.
  void Notification(TComponent* c, TOperation op) override {
    TShapeBase::Notification(c, op);
    if (op == opRemove && c == FBuddy) FBuddy = nullptr;
  }

private:
  TShapeKind FKind = skCircle;
  // Sides, like Kind, Visible and Big, starts at the value given to Default in the publish block
  // below; change both together.
  TSides FSides = {sdLeft, sdTop};
  double FRatio = 0;
  bool FVisible = true;
  Int64 FBig = 0;
  Variant FData;
  TShape* FBuddy = nullptr;
};

// The order of the Prop calls is the order the properties are listed in, which the first test
// checks by index.
KELM_PUBLISH(TShapeBase) {
  b.Prop("Width", &TShapeBase::Width, &TShapeBase::SetWidth).Default(10);
  b.Prop("Caption", &TShapeBase::Caption, &TShapeBase::SetCaption);
}

KELM_PUBLISH(TShape) {
  b.Prop("Kind", &TShape::Kind, &TShape::SetKind).Default(skCircle);
  b.Prop("Sides", &TShape::Sides, &TShape::SetSides).Default(TSides{sdLeft, sdTop});
  b.Prop("Ratio", &TShape::Ratio, &TShape::SetRatio);
  b.Prop("Visible", &TShape::Visible, &TShape::SetVisible).Default(true);
  b.Prop("Big", &TShape::Big, &TShape::SetBig).Default(0);
  b.Prop("Data", &TShape::Data, &TShape::SetData);
  b.Prop("Buddy", &TShape::Buddy, &TShape::SetBuddy);
  // An event is a plain public member, so the same member pointer serves for reading and for
  // writing where the other properties name a getter and a setter.
  b.Prop("OnMeasure", &TShape::OnMeasure, &TShape::OnMeasure);
  b.Prop("OnClick", &TShape::OnClick, &TShape::OnClick);
  // Published so that MethodAddress can find the handler by name and MethodName can give the name
  // back.
  b.Method("HandleMeasure", &TShape::HandleMeasure);
  b.Method("HandleClick", &TShape::HandleClick);
}

TEST(Reflection, PropertiesBaseFirstInDeclarationOrderWithKindsAndTypeNames) {
  struct Row { const char* name; TTypeKind kind; const char* type; };
  // Name and Tag are inherited, the next two come from TShapeBase and the last nine from TShape: 2
  // + 2 + 9 = 13 rows. A property added to either class needs a row at its place here.
  const Row rows[] = {
      {"Name", tkLString, "String"},  {"Tag", tkInt64, "Int64"},         {"Width", tkInteger, "Integer"},
      {"Caption", tkLString, "String"}, {"Kind", tkEnumeration, "TShapeKind"}, {"Sides", tkSet, "TSides"},
      {"Ratio", tkFloat, "Double"},   {"Visible", tkEnumeration, "Boolean"}, {"Big", tkInt64, "Int64"},
      {"Data", tkVariant, "Variant"}, {"Buddy", tkClass, "TShape"},      {"OnMeasure", tkMethod, "TShapeEvent"},
      {"OnClick", tkMethod, "TNotifyEvent"},
  };
  const auto& props = TShape::StaticClass()->Properties();
  // Stops the test on a difference in size, since the loop uses the same index for both lists.
  ASSERT_EQ(props.size(), std::size(rows));
  for (std::size_t i = 0; i < props.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(props[i]->Name, rows[i].name);
    EXPECT_EQ(props[i]->Kind, rows[i].kind);
    EXPECT_EQ(props[i]->TypeName, rows[i].type);
    // The index runs on through the inherited properties and doesn't start again for a derived
    // class: Width has 2, Kind has 4.
    EXPECT_EQ(props[i]->Index, static_cast<int>(i));
  }
  EXPECT_EQ(TShape::StaticClass()->Parent(), TShapeBase::StaticClass());
  EXPECT_TRUE(TShape::StaticClass()->InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TShapeBase::StaticClass()->InheritsFrom(TShape::StaticClass()));
  // The class itself and every class above it, nothing beside or below it.
  EXPECT_TRUE(TShape::StaticClass()->InheritsFrom(TShape::StaticClass()));
  EXPECT_TRUE(TShape::StaticClass()->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(TShapeBase::StaticClass()));
  EXPECT_FALSE(TShape::StaticClass()->InheritsFrom(TCollectionItem::StaticClass()));
  EXPECT_FALSE(TShape::StaticClass()->InheritsFrom(nullptr));
  // Ordinals count from 0, so 2 is the third name of TShapeKind. The property is asked for in
  // lower case.
  EXPECT_EQ(GetPropInfo(TShape::StaticClass(), "kind")->Enum->NameOf(2), "skTriangle");
}

TEST(Reflection, GetAndSetByNameOfEveryKind) {
  TShape s(nullptr);
  SetOrdProp(&s, "Width", 42);
  SetEnumProp(&s, "Kind", "skSquare");
  SetSetProp(&s, "Sides", "[sdRight, sdBottom]");
  SetFloatProp(&s, "Ratio", 1.5);
  SetStrProp(&s, "Caption", "合同");
  SetPropValue(&s, "Visible", Variant(false));
  // Too large for 32 bits, so a narrowing anywhere on the way through the Variant would show.
  SetPropValue(&s, "Big", Variant(Int64(1) << 40));
  SetVariantProp(&s, "Data", Variant("x"));
  EXPECT_EQ(s.Width(), 42);
  EXPECT_EQ(s.Kind(), skSquare);
  EXPECT_EQ(s.Sides(), (TSides{sdRight, sdBottom}));
  // Brackets and the space after the comma are accepted when setting, but the text read back has
  // neither.
  EXPECT_EQ(GetSetProp(&s, "Sides"), "sdRight,sdBottom");
  // As a number a set has one bit for each member, by ordinal: sdRight is 2 and sdBottom is 3, so
  // 4 + 8 = 12.
  EXPECT_EQ(GetOrdProp(&s, "Sides"), 12);
  EXPECT_DOUBLE_EQ(s.Ratio(), 1.5);
  EXPECT_EQ(GetStrProp(&s, "caption"), "合同");
  EXPECT_FALSE(s.Visible());
  EXPECT_EQ(s.Big(), Int64(1) << 40);
  // Read as a Variant, an enumeration gives its name and not its ordinal.
  EXPECT_EQ(VarToStr(GetPropValue(&s, "Kind")), "skSquare");
  EXPECT_EQ(VarToStr(s.Data()), "x");
}

TEST(Reflection, LookupByNameFindsEveryPropertyInAnyCaseAndNothingElse) {
  TClass cls = TShape::StaticClass();
  for (const TPropInfo* p : cls->Properties()) {
    SCOPED_TRACE(p->Name);
    EXPECT_EQ(GetPropInfo(cls, p->Name), p);
    EXPECT_EQ(GetPropInfo(cls, UpperCase(p->Name)), p);
    EXPECT_EQ(GetPropInfo(cls, LowerCase(p->Name)), p);
    // Only a letter inside the name in the other case: a search compares names word by word.
    String inner = p->Name;
    // Skips the first and the last character, then flips the first letter found between them:
    // "Width" becomes "WIdth".
    for (std::size_t i = 1; i + 1 < inner.size(); ++i)
      if (std::isalpha(static_cast<unsigned char>(inner[i]))) {
        inner[i] ^= 0x20;
        break;
      }
    EXPECT_EQ(GetPropInfo(cls, inner), p);
    // Near misses: one character more or less, or a character that differs in bit 0x20 but
    // is no letter.
    EXPECT_EQ(GetPropInfo(cls, p->Name + "x"), nullptr);
    EXPECT_EQ(GetPropInfo(cls, p->Name.substr(0, p->Name.size() - 1)), nullptr);
    EXPECT_EQ(GetPropInfo(cls, "@" + p->Name.substr(1)), nullptr);
    EXPECT_EQ(GetPropInfo(cls, "`" + p->Name.substr(1)), nullptr);
  }
  EXPECT_EQ(GetPropInfo(cls, ""), nullptr);
  EXPECT_EQ(GetPropInfo(TObject::StaticClass(), "Name"), nullptr);  // publishes nothing
}

TEST(Reflection, BadAccessRaisesNamedErrors) {
  TShape s(nullptr);
  TShapeBase other(nullptr);
  EXPECT_THROW(GetOrdProp(&s, "NoSuch"), EPropertyError);
  // The property exists but holds an integer, so text is refused instead of being converted.
  EXPECT_THROW(SetStrProp(&s, "Width", "x"), EPropertyError);
  EXPECT_THROW(SetEnumProp(&s, "Kind", "skHexagon"), EPropertyConvertError);
  EXPECT_THROW(SetObjectProp(&s, "Buddy", &other), EPropertyError);  // not a TShape
  // Looks at the message alone. The try block would pass quietly if nothing were thrown; the
  // EXPECT_THROW for the same call above covers that.
  try {
    GetOrdProp(&s, "NoSuch");
  } catch (const EPropertyError& e) {
    EXPECT_NE(e.Message().find("NoSuch"), String::npos);
  }
  EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
  try {
    FindClass("TNoSuchClass");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "找不到类 TNoSuchClass");
  }
}

TEST(Reflection, DefaultsDecideWhatIsStored) {
  TShape s(nullptr);
  // Holds s by reference, so each call judges the value the object has at that moment.
  auto isDefault = [&](const char* n) { return GetPropInfo(&s, n)->IsDefault(&s); };
  EXPECT_TRUE(isDefault("Width"));
  EXPECT_TRUE(isDefault("Kind"));
  EXPECT_TRUE(isDefault("Sides"));
  EXPECT_TRUE(isDefault("Visible"));
  // Ratio, Caption and OnClick were published without a Default; for them zero, empty and
  // unassigned count as the default.
  EXPECT_TRUE(isDefault("Ratio"));
  EXPECT_TRUE(isDefault("Caption"));
  EXPECT_TRUE(isDefault("OnClick"));
  s.SetWidth(11);
  s.SetSides({});
  s.SetCaption("a");
  s.SetRatio(0.5);
  s.OnClick = TNotifyEvent(&s, &TShape::HandleClick);
  EXPECT_FALSE(isDefault("Width"));
  EXPECT_FALSE(isDefault("Sides"));
  EXPECT_FALSE(isDefault("Caption"));
  EXPECT_FALSE(isDefault("Ratio"));
  EXPECT_FALSE(isDefault("OnClick"));
  EXPECT_FALSE(GetPropInfo(&s, "Name")->IsStored(&s));
}

TEST(Reflection, VirtualConstructorByClassName) {
  TComponent owner(nullptr);
  // The class is found in any case, and the argument becomes the owner, which frees the new object
  // at the end of the test.
  TObject* o = FindClass("tshape")->Create(&owner);
  auto* s = dynamic_cast<TShape*>(o);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Owner(), &owner);
  EXPECT_EQ(s->ClassName(), "TShape");
  EXPECT_TRUE(s->InheritsFrom(TShapeBase::StaticClass()));
}

TEST(Events, DelegatesCompareByTargetAndMethodAndBindByName) {
  TShape a(nullptr), b(nullptr);
  TNotifyEvent none;
  // ca and cb name the same method on different objects, so they must differ; ca and ca2 agree in
  // both parts.
  TNotifyEvent ca(&a, &TShape::HandleClick), ca2(&a, &TShape::HandleClick), cb(&b, &TShape::HandleClick);
  EXPECT_EQ(ca, ca2);
  EXPECT_FALSE(ca == cb);
  EXPECT_FALSE(ca == none);
  EXPECT_TRUE(none == TNotifyEvent());
  // A lambda event equals its own copies. Another one made from the same text is a different
  // event.
  auto l1 = TNotifyEvent::Lambda([](TObject*) {});
  auto l1copy = l1;
  EXPECT_EQ(l1, l1copy);
  EXPECT_FALSE(l1 == TNotifyEvent::Lambda([](TObject*) {}));

  // Bound by published name, stored back by name, and of the right signature only.
  SetMethodProp(&a, "OnMeasure", MethodAddress(&a, "handlemeasure"));
  int v = 21;
  a.OnMeasure(&a, v);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(MethodName(GetMethodProp(&a, "OnMeasure")), "HandleMeasure");
  // HandleMeasure takes an int& besides the sender, so it doesn't fit TNotifyEvent and the binding
  // is refused.
  EXPECT_THROW(SetMethodProp(&a, "OnClick", MethodAddress(&a, "HandleMeasure")), EPropertyError);
  EXPECT_FALSE(MethodAddress(&a, "NoSuchHandler").Assigned());
  // The event of one object may call a handler of another: a fires it, b counts the click, and the
  // result equals cb, which was built without names.
  SetMethodProp(&a, "OnClick", MethodAddress(&b, "HandleClick"));
  a.OnClick(&a);
  EXPECT_EQ(b.Clicks, 1);
  EXPECT_EQ(a.OnClick, cb);
}

TEST(Events, AHandlerThatFreesTheObjectHoldingItRunsToItsEnd) {
  // The handler's captures live in the event it is called from: freeing the holder must not
  // free them under the running handler.
  auto* shape = new TShape(nullptr);
  // Both results live outside the shape and are captured by reference, so they can be written and
  // checked after the shape is deleted.
  int calls = 0;
  String seen;
  const String text(64, 'x');  // on the heap: a freed capture would be read
  shape->OnClick = TNotifyEvent::Lambda([shape, &calls, &seen, text](TObject*) {
    delete shape;
    ++calls;
    seen = text;
  });
  shape->OnClick(shape);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, text);
}

TEST(Components, NamesAreValidatedAndUniquePerOwner) {
  TComponent owner(nullptr);
  auto* a = new TShape(&owner);
  auto* b = new TShape(&owner);
  a->SetName("Shape1");
  // Clashes with Shape1, as names under one owner are compared without regard to case. The next
  // two break the form of a name: a leading digit and a space.
  EXPECT_THROW(b->SetName("SHAPE1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  b->SetName("Shape2");
  EXPECT_EQ(owner.FindComponent("shape2"), b);
  EXPECT_EQ(owner.ComponentCount(), 2);
  a->SetName("shape1");  // a case change of its own name is allowed
  EXPECT_EQ(a->Name(), "shape1");
}

TEST(Components, FreeNotificationClearsReferencesAndOwnerFreesOnce) {
  int destroyed = 0;
  auto* owner = new TComponent(nullptr);
  auto* holder = new TShape(owner);
  auto* target = new TShape(owner);
  holder->Destroyed = &destroyed;
  target->Destroyed = &destroyed;
  holder->SetBuddy(target);
  delete target;
  EXPECT_EQ(holder->Buddy(), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 1);
  // Has no owner, so it outlives the deletion of owner below and can show whether it still refers
  // to the freed holder.
  auto* t2 = new TShape(nullptr);
  t2->Destroyed = &destroyed;
  holder->SetBuddy(t2);
  delete owner;  // frees holder; t2 must no longer point back at it
  // One for target, deleted by hand, and one for holder, freed by its owner. A second freeing of
  // target would make it 3 here.
  EXPECT_EQ(destroyed, 2);
  delete t2;
  EXPECT_EQ(destroyed, 3);
}

class TColItem : public TCollectionItem {
  KELM_CLASS(TColItem, TCollectionItem)
public:
  using TCollectionItem::TCollectionItem;
  String Title() const { return FTitle; }
  // False reports a change of this item alone, so outside a batch the collection's Update receives
  // the item and not null.
  void SetTitle(const String& v) { FTitle = v; Changed(false); }
  String DisplayName() const override { return FTitle.empty() ? TCollectionItem::DisplayName() : FTitle; }
  // Goes through SetTitle so that a copied title is reported like any other change. A source of
  // another class, or null, fails the cast and is left to the base.
  void Assign(TPersistent* src) override {
    if (auto* o = dynamic_cast<TColItem*>(src)) SetTitle(o->FTitle);
    else TCollectionItem::Assign(src);
  }
private:
  String FTitle;
};
KELM_PUBLISH(TColItem) { b.Prop("Title", &TColItem::Title, &TColItem::SetTitle); }

class TCountingCollection : public TCollection {
public:
  TCountingCollection() : TCollection(TColItem::StaticClass()) {}
  // What Update was told, in order: the changed item, or null for the collection as a whole.
  std::vector<TCollectionItem*> Updates;
protected:
  void Update(TCollectionItem* item) override { Updates.push_back(item); }
};

TEST(Collections, AddInsertDeleteAndUpdates) {
  TCountingCollection c;
  // The cast holds because the collection was constructed with TColItem's class, from which it
  // makes its items.
  auto* a = static_cast<TColItem*>(c.Add());
  auto* b = static_cast<TColItem*>(c.Add());
  a->SetTitle("A");
  b->SetTitle("B");
  auto* x = static_cast<TColItem*>(c.Insert(0));
  x->SetTitle("X");
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(x->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  // IDs follow the order of creation, not the position: a has 0, b has 1, and x has 2 although it
  // stands first.
  EXPECT_EQ(x->ID(), 2);
  EXPECT_EQ(c.FindItemID(1), b);
  EXPECT_EQ(a->DisplayName(), "A");
  c.Updates.clear();
  c.BeginUpdate();
  a->SetTitle("A2");
  // Removes x, so a and b move to indexes 0 and 1. Together with the change of title this must
  // still give a single update.
  c.Delete(0);
  EXPECT_TRUE(c.Updates.empty());
  c.EndUpdate();
  ASSERT_EQ(c.Updates.size(), 1u);
  EXPECT_EQ(c.Updates[0], nullptr);  // one update for the whole collection
  c.Updates.clear();
  b->SetTitle("B2");
  ASSERT_EQ(c.Updates.size(), 1u);
  EXPECT_EQ(c.Updates[0], b);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_THROW(c.Items(5), EListError);

  TCountingCollection copy;
  copy.Assign(&c);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TColItem*>(copy.Items(1))->Title(), "B2");
}

TEST(Persistent, AssignOfAnUnrelatedClassNamesBoth) {
  TShape s(nullptr);
  TCountingCollection c;
  try {
    c.Assign(&s);
    // Needed because a missing exception would otherwise let the test pass.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // TCountingCollection has no KELM_CLASS of its own, so the message gives the name of its base.
    EXPECT_EQ(e.Message(), "无法把 TShape 赋值给 TCollection");
  }
}

class TFieldForm : public TComponent {
  KELM_CLASS(TFieldForm, TComponent)
public:
  using TComponent::TComponent;
  TShape* Shape1 = nullptr;
};
// Ties the member to a component name: an owned component called Shape1, in any case, is put into
// the field, and renaming or freeing it empties the field again.
KELM_PUBLISH(TFieldForm) { b.Field("Shape1", &TFieldForm::Shape1); }

TEST(Components, PublishedFieldFollowsNameAndClearsWhenFreed) {
  TFieldForm form(nullptr);
  auto* s = new TShape(&form);
  s->SetName("Shape1");
  EXPECT_EQ(form.Shape1, s);
  s->SetName("Other");
  EXPECT_EQ(form.Shape1, nullptr);
  s->SetName("shape1");
  EXPECT_EQ(form.Shape1, s);
  delete s;
  EXPECT_EQ(form.Shape1, nullptr);
}
