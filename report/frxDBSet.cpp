/*
 * Serves field values of a user data set from an event, and binds report components to data sets
 * either by pointer or by a user name that may not resolve yet.
 */
#include "report/frxDBSet.h"

#include "core/ClassBuilder.h"
#include "core/StringList.h"

KELM_PUBLISH(TfrxUserDataSet) { Published(b); }

TfrxUserDataSet::TfrxUserDataSet(TComponent* AOwner)
    : TfrxDataSet(AOwner), FFields(std::make_unique<TStringList>()) {}

TfrxUserDataSet::~TfrxUserDataSet() = default;

void TfrxUserDataSet::SetFields(TStrings* Value) { FFields->Assign(Value); }

void TfrxUserDataSet::GetFieldList(TStrings* List) { List->Assign(FFields.get()); }

int TfrxUserDataSet::FieldsCount() { return FFields->Count(); }

Variant TfrxUserDataSet::GetValue(const String& Field) {
  // Starting from Null gives a defined result when no handler is assigned or the handler leaves v
  // alone.
  Variant v = Null();
  if (OnGetValue) OnGetValue(Field, v);
  return v;
}

WideString TfrxUserDataSet::DisplayText(const String& Field) { return Utf8ToUtf16(VarToStr(GetValue(Field))); }

KELM_PUBLISH(TfrxCustomDatabase) {}

void ListGlobalDataSets(TStrings* List) {
  List->Clear();
  for (TfrxDataSet* ds : TfrxDataSet::GlobalDataSets())
    if (ds->Enabled() && !ds->UserName().empty()) List->AddObject(ds->UserName(), ds);
}

void BindDataSet(TfrxComponent* Holder, TfrxDataSet*& Field, String& Name, TfrxDataSet* Value) {
  AssignReference<TfrxDataSet>(Holder, Field, Value);
  Name = Value ? Value->UserName() : String();
}

// The name is stored before the lookup, so it survives when Holder has no parent report or no data
// set matches; an empty name drops the reference.
void BindDataSetName(TfrxComponent* Holder, TfrxDataSet*& Field, String& Name, const String& Value) {
  Name = Value;
  if (Value.empty()) {
    AssignReference<TfrxDataSet>(Holder, Field, nullptr);
    return;
  }
  TfrxReport* report = Holder->FindParentReport();
  if (!report) return;
  if (TfrxDataSet* ds = TfrxDataSet::FindByUserName(nullptr, Value, report))
    AssignReference<TfrxDataSet>(Holder, Field, ds);
}

// A bound data set's current user name wins, so a rename shows here; the stored name answers only
// while Field is null.
String BoundDataSetName(const TfrxDataSet* Field, const String& Name) { return Field ? Field->UserName() : Name; }
