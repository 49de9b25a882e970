/*
 * Keeps variables in one flat list and works out the categories from the order of the items at
 * each call, so there is no second structure to keep in step. The category methods find a heading,
 * then the end of its run, and list, delete or insert within that range. Lookups by name scan from
 * the front. Saving and loading go through the XML item methods, which keep the order and with it
 * the categories.
 */
#include "report/model/frxVariables.h"

#include "core/ClassBuilder.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"

KELM_PUBLISH(TfrxVariable) { Published(b); }

// Null is also what GetVariables returns for an unknown name, so through it an unset variable
// looks the same as an absent one.
TfrxVariable::TfrxVariable(TCollection* ACollection) : TCollectionItem(ACollection), FValue(Null()) {}

void TfrxVariable::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxVariable*>(Source);
  if (!s) return;
  FName = s->FName;
  FValue = s->FValue;
}

KELM_PUBLISH(TfrxVariables) {}

TfrxVariables::TfrxVariables() : TCollection(TfrxVariable::StaticClass()) {}

// " Sales" is a heading, "Sales" and an empty name are not.
bool TfrxVariables::IsHeading(int Index) const { return StartsStr(" ", ItemAt(Index)->Name()); }

int TfrxVariables::FindIndex(const String& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(ItemAt(i)->Name(), AName)) return i;
  return -1;
}

Variant TfrxVariables::GetVariables(const String& AName) const {
  int i = FindIndex(AName);
  return i < 0 ? Null() : ItemAt(i)->Value();
}

void TfrxVariables::SetVariables(const String& AName, const Variant& AValue) {
  int i = FindIndex(AName);
  TfrxVariable* v = i < 0 ? AppendItem() : ItemAt(i);
  // An existing item keeps its place and spelling and takes only the value. A new name that starts
  // with a blank creates a heading.
  if (i < 0) v->SetName(AName);
  v->SetValue(AValue);
}

int TfrxVariables::HeadingIndex(const String& Category) const {
  // The caller gives the category without its blank: "sales" finds the item " Sales".
  for (int i = 0; i < Count(); ++i)
    if (IsHeading(i) && AnsiSameText(ItemAt(i)->Name().substr(1), Category)) return i;
  return -1;
}

// With the items "A", " Sales", "B", "C", " Tax" the heading at 1 gives 4. A Heading of -1 starts
// at item 0 and gives 1, the end of the items before the first heading.
int TfrxVariables::CategoryEnd(int Heading) const {
  int i = Heading + 1;
  while (i < Count() && !IsHeading(i) && !ItemAt(i)->Name().empty()) ++i;
  return i;
}

void TfrxVariables::ListCategories(TStrings* List, bool ClearFirst) const {
  if (ClearFirst) List->Clear();
  for (int i = 0; i < Count(); ++i)
    if (IsHeading(i)) List->Add(ItemAt(i)->Name().substr(1));
}

void TfrxVariables::ListCategoryVariables(const String& Category, TStrings* List) const {
  List->Clear();
  int first, end;
  if (Category.empty()) {
    first = 0;
    end = CategoryEnd(-1);
  } else {
    int heading = HeadingIndex(Category);
    // The target was cleared above, so an unknown category gives an empty list.
    if (heading < 0) return;
    first = heading + 1;
    end = CategoryEnd(heading);
  }
  for (int i = first; i < end; ++i) List->Add(ItemAt(i)->Name());
}

void TfrxVariables::RemoveCategory(const String& Category) {
  int heading = HeadingIndex(Category);
  if (heading < 0) return;
  // Runs backwards so that a deletion does not shift the items still to go. In the example of
  // CategoryEnd it deletes 3, 2 and then the heading at 1.
  for (int i = CategoryEnd(heading) - 1; i >= heading; --i) Delete(i);
}

// Given a heading's full name, this deletes the heading alone; its variables then fall to the
// category before it.
void TfrxVariables::RemoveVariable(const String& AName) {
  int i = FindIndex(AName);
  if (i >= 0) Delete(i);
}

void TfrxVariables::AddToCategory(const String& Category, const String& AName, const Variant& AValue) {
  int heading = HeadingIndex(Category);
  if (heading < 0) return;
  // The item lands before the next heading, which moves up by one. The name is not looked up
  // first, so it can occur twice, and FindIndex then returns the earlier item.
  TfrxVariable* v = InsertItemAt(CategoryEnd(heading));
  v->SetName(AName);
  v->SetValue(AValue);
}

// Adds the children only; naming the parent item is left to the caller, as WriteToStream does.
void TfrxVariables::WriteToXMLItem(TfrxXMLItem* Item) {
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Count(); ++i) {
    TfrxXMLItem* child = Item->AddChild();
    child->SetName("item");
    child->SetText(serializer.PropsToAttributes(ItemAt(i), String()));
  }
}

void TfrxVariables::ReadFromXMLItem(TfrxXMLItem* Item) {
  Clear();
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Item->ChildCount(); ++i) {
    TfrxXMLItem* child = Item->ChildAt(i);
    if (SameText(child->Name(), "item")) serializer.ReadAttributes(child->Text(), AppendItem());
  }
}

void TfrxVariables::WriteToStream(TStream* Stream) {
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  doc.Root()->SetName("variables");
  WriteToXMLItem(doc.Root());
  doc.WriteToStream(Stream);
}

void TfrxVariables::ReadFromStream(TStream* Stream) {
  Clear();
  TfrxXMLDocument doc;
  doc.ReadFromStream(Stream, false);
  // Any other root element leaves the list empty, since it was cleared before parsing.
  if (SameText(doc.Root()->Name(), "variables")) ReadFromXMLItem(doc.Root());
}

void TfrxVariables::WriteToFile(const String& FileName) {
  TMemoryStream f;
  WriteToStream(&f);
  f.SaveToFile(FileName);
}

void TfrxVariables::ReadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  ReadFromStream(&f);
}
