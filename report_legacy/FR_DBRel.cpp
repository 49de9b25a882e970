/*
 * Connects reports with the program's data: it resolves dotted names to components and fields,
 * lists the names on offer, and reads field values and blobs. Names without a container are looked
 * up in the owner of the current report, others among the forms and data modules known to Screen.
 * ParseFieldReference splits a reference, finds the component through those look-ups and checks
 * the field against CollectFieldNames. Most look-ups answer null or an empty string when nothing
 * fits; FindDataset also throws for a component of the wrong type.
 */
#include "report_legacy/FR_DBRel.h"

#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_Utils.h"

#include "core/Component.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "data/Fields.h"
#include "gui/DataModule.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"
#include "gui/Screen.h"
#include "core/UserTexts.h"
#include "core/Format.h"

bool IsBlobFieldType(TField* Field) { return Field && Field->IsBlob(); }

// The class of Target selects the form of the copy; a target that is no stream, string list or
// picture is left untouched.
void AssignBlobField(TField* Field, TObject* Target) {
  if (!Field || !Target) return;
  if (auto* stream = dynamic_cast<TStream*>(Target)) {
    if (auto* blob = dynamic_cast<TBlobField*>(Field)) {
      blob->SaveToStream(stream);
    } else {
      String s = Field->AsString();
      // Writes the bare characters, with no length in front and no terminator.
      stream->WriteBuffer(s.data(), static_cast<Int64>(s.size()));
    }
    // Rewinds so the reader starts at the beginning; the picture branch below depends on it when
    // it loads from its memory stream.
    stream->SetPosition(0);
    return;
  }
  if (auto* list = dynamic_cast<TStrings*>(Target)) {
    list->SetText(Field->AsString());
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(Target)) {
    TMemoryStream bytes;
    AssignBlobField(Field, &bytes);
    // An empty field clears the picture, so the image of the previous record does not stay.
    if (bytes.Size() > 0) picture->LoadFromStream(&bytes);
    else picture->SetGraphic(nullptr);
  }
}

void CollectFieldNames(TComponent* Component, TStrings* List) {
  List->Clear();
  try {
    if (auto* ds = dynamic_cast<TDataSet*>(Component)) ds->GetFieldNames(List);
  } catch (const Exception&) {
    // A data set that fails halfway leaves an empty list, not a partial one, and the error goes no
    // further.
    List->Clear();
  }
}

TDataSet::TBookmark DataSetMark(TDataSet* DataSet) { return DataSet->GetBookmark(); }
void DataSetGotoMark(TDataSet* DataSet, const TDataSet::TBookmark& Mark) { DataSet->GotoBookmark(Mark); }
void DataSetFreeMark(TDataSet* DataSet, TDataSet::TBookmark& Mark) { DataSet->FreeBookmark(Mark); }
bool DataSetMarksEqual(TDataSet* DataSet, const TDataSet::TBookmark& A, const TDataSet::TBookmark& B) {
  return DataSet->CompareBookmarks(A, B) == 0;
}

// ================================================================ look-ups

namespace {

TComponent* ReportOwner() {
  TfrReport* r = frState().CurrentReport;
  return r ? r->Owner() : nullptr;
}

// A form or data module of the program by name.
TComponent* GlobalContainer(const String& Name) {
  if (!Screen) return nullptr;
  // Forms are searched before data modules, so a form wins when both bear the name. Case is
  // ignored.
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (SameText(Screen->CustomForms(i)->Name(), Name)) return Screen->CustomForms(i);
  for (int i = 0; i < Screen->DataModuleCount(); ++i)
    if (SameText(Screen->DataModules(i)->Name(), Name)) return Screen->DataModules(i);
  return nullptr;
}

TComponent* ChildNamed(TComponent* Owner, const String& Name) {
  return Owner ? Owner->FindComponent(Name) : nullptr;
}

}  // namespace

TfrDataset* FindDataset(const String& Name, bool& Created) {
  Created = false;
  TfrDataset* ds = nullptr;
  // A name starting with 1 to 9 is a row count: "25" makes a data set that ends after 25 rows. "0"
  // does not qualify and is looked up as a component.
  if (!Name.empty() && Name[0] >= '1' && Name[0] <= '9') {
    // Made without an owner, so the caller must delete it when Created is true.
    auto* made = new TzeVodaDataset(nullptr);
    made->SetRangeEnd(TRangeEnd::reCount);
    try {
      made->SetRangeEndCount(StrToInt(Name));
    } catch (...) {
      // Text such as "12abc" passes the first-digit test but fails in StrToInt; the new data set
      // is freed before the error goes on.
      delete made;
      throw;
    }
    ds = made;
    Created = true;
  } else {
    TComponent* c = FindComponentByName(ReportOwner(), Name);
    if (!c) return nullptr;
    ds = dynamic_cast<TfrDataset*>(c);
    if (!ds) throw EInvalidCast(SInvalidCast);
  }
  ds->BeginRun();
  return ds;
}

TComponent* FindComponentByName(TComponent* Owner, const String& Name) {
  try {
    std::vector<String> parts = SplitList(Name, '.');
    // Owner counts only for a name without full stops. "DM1.Query1" is sought in the form or
    // module DM1, a third part goes one owner deeper, and four or more parts give null.
    if (parts.size() == 1) return ChildNamed(Owner, Name);
    if (parts.size() == 2) return ChildNamed(GlobalContainer(parts[0]), parts[1]);
    if (parts.size() == 3) return ChildNamed(ChildNamed(GlobalContainer(parts[0]), parts[1]), parts[2]);
    return nullptr;
  } catch (const Exception&) {
    throw EClassNotFound(Format(SFrMissing, {Name}));
  }
}

namespace {

void AddComponentsOf(TComponent* Container, const String& Prefix, TClass Class, TStrings* List,
                     TComponent* Excluded) {
  for (int i = 0; i < Container->ComponentCount(); ++i) {
    TComponent* c = Container->Components(i);
    if (c != Excluded && c->InheritsFrom(Class)) List->AddObject(Prefix + c->Name(), c);
    // The components of frames placed on the form, under the frame's parent and name.
    if (auto* frame = dynamic_cast<TCustomFrame*>(c)) {
      // The prefix is built afresh and does not extend the one passed in. Query1 on Frame1 placed
      // directly on Form1 is listed as "Form1.Frame1.Query1", which FindComponentByName reads as
      // three parts.
      String parent = frame->Parent() ? frame->Parent()->Name() : String();
      AddComponentsOf(frame, parent + "." + frame->Name() + ".", Class, List, Excluded);
    }
  }
}

}  // namespace

void CollectComponents(TClass Class, TStrings* List, TComponent* Excluded) {
  List->Clear();
  if (!Screen) return;
  TComponent* own = ReportOwner();
  // Components of the report's own owner get no prefix, which matches how FindComponentByName
  // treats a one-part name.
  auto prefixOf = [&](TComponent* container) { return container == own ? String() : container->Name() + "."; };
  for (int i = 0; i < Screen->CustomFormCount(); ++i) {
    TCustomForm* f = Screen->CustomForms(i);
    AddComponentsOf(f, prefixOf(f), Class, List, Excluded);
    // Data modules owned by a form of the class TDataModuleForm.
    if (f->ClassName() == "TDataModuleForm")
      for (int k = 0; k < f->ComponentCount(); ++k)
        if (auto* dm = dynamic_cast<TDataModule*>(f->Components(k))) AddComponentsOf(dm, prefixOf(dm), Class, List, Excluded);
  }
  for (int i = 0; i < Screen->DataModuleCount(); ++i) {
    TDataModule* dm = Screen->DataModules(i);
    AddComponentsOf(dm, prefixOf(dm), Class, List, Excluded);
  }
}

// Returns the name as the caller spelled it, not as the data set does, or an empty string when no
// field matches.
String ValidFieldName(TComponent* Component, const String& Name) {
  if (!Component) return String();
  TStringList names;
  CollectFieldNames(Component, &names);
  for (int i = 0; i < names.Count(); ++i)
    if (SameText(names[i], Name)) return Name;
  return String();
}

String UnquoteName(const String& Text) {
  // More than two characters are required, so a bare pair of quotes stays as it is.
  if (Text.size() > 2 && Text.front() == '"' && Text.back() == '"') return Text.substr(1, Text.size() - 2);
  return Text;
}

// Component is both input and output: a one-part reference uses the data set passed in, longer
// ones replace it.
void ParseFieldReference(const String& Text, TComponent*& Component, String& FieldName) {
  FieldName.clear();
  // Parts cut at full stops up to the first double quote; from there the rest is one part.
  std::vector<String> parts;
  // Quoting protects full stops in a field name. DM1.Orders."Unit.Price" has the head DM1.Orders.
  // and yields DM1, Orders and the quoted name, three parts.
  std::size_t quote = Text.find('"');
  String head = quote == String::npos ? Text : Text.substr(0, quote);
  std::size_t p = 0;
  for (std::size_t dot; (dot = head.find('.', p)) != String::npos; p = dot + 1) parts.push_back(head.substr(p, dot - p));
  String last = head.substr(p) + (quote == String::npos ? String() : Text.substr(quote, 255));
  parts.push_back(last);
  auto fail = [&] {
    Component = nullptr;
    FieldName.clear();
  };
  switch (parts.size()) {
    case 1:
      if (Component) FieldName = ValidFieldName(Component, UnquoteName(Text));
      return;
    case 2:
      Component = FindComponentByName(ReportOwner(), parts[0]);
      break;
    case 3:
      Component = ChildNamed(GlobalContainer(parts[0]), parts[1]);
      break;
    case 4:
      Component = ChildNamed(ChildNamed(GlobalContainer(parts[0]), parts[1]), parts[2]);
      break;
    default:
      return fail();
  }
  if (!Component) return fail();
  // An unknown field leaves FieldName empty while Component stays set, unlike fail, which clears
  // both.
  FieldName = ValidFieldName(Component, UnquoteName(parts.back()));
}

Variant FieldValueAsVariant(TField* Field) {
  TDataSet* ds = Field->DataSet();
  // Reading a value opens a closed data set, and it stays open afterwards.
  if (ds && !ds->Active()) ds->Open();
  if (Field->OnGetText() || Field->DataType() == ftLargeint) return Variant(Field->DisplayText());
  Variant v = Field->AsVariant();
  // A null becomes the neutral value of its type group: empty text, false or 0. Callers that must
  // tell a null from a zero need IsFieldNull.
  if (!VarIsNull(v) && !VarIsEmpty(v)) return v;
  switch (FieldTypeGroup(Field->DataType())) {
    case TFieldTypeGroup::Text: return Variant(String());
    case TFieldTypeGroup::Boolean: return Variant(false);
    default: return Variant(0);
  }
}

TDataSet* CurrentBandDataSet() {
  TfrReport* r = frState().CurrentReport;
  if (!r) return nullptr;
  // Until bands run, the data set of a band is the report's own.
  auto* db = dynamic_cast<TfrDBDataSet*>(r->Dataset());
  // Null also when the report runs on a data set that is not database-backed, such as a plain row
  // count.
  return db ? db->SourceDataSet() : nullptr;
}

bool IsFieldNull(const String& Reference) {
  TfrReport* r = frState().CurrentReport;
  TComponent* component = r && r->UseDefaultDataSetName() ? CurrentBandDataSet() : nullptr;
  String field;
  ParseFieldReference(Reference, component, field);
  auto* ds = dynamic_cast<TDataSet*>(component);
  // A reference that leads to no data set counts as null instead of raising an error.
  if (!ds) return true;
  return ds->FieldByName(field)->IsNull();
}
