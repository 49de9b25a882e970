/*
 * Gives reports their rows: keeps the process-wide register of data sets, walks a record range by
 * count, bookmark or program events, and looks field values up by alias. A run starts with
 * BeginUseAll, which hands the report to the listed data sets and calls BeginUse. Opening is put
 * off until the first access of a database-backed set, which reads the field names into a hash
 * index and, for ranges bound to the current record, takes a bookmark. First, Next and Eof then
 * drive the walk while GetValue and DisplayText read from that index. EndUseAll puts the position
 * and the borrowed events back. List entries and bound fields hold a data set together with its
 * name, so that a name can outlive or precede the object.
 */
#include "report/model/frxDBSet.h"

#include "report/model/frxExpressionCache.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUnicodeUtils.h"
#include "core/ClassBuilder.h"
#include "core/Format.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/Fields.h"

#include <mutex>
#include <vector>

namespace {

// Every report data set of the process in creation order; reports find theirs by user name.
// Never freed: a data set kept in a static of the host goes after main, when a list destroyed
// with the library's statics would already be gone under its destructor.
struct TGlobalDataSets {
  // Guards List; the constructor, the destructor and both lookups take it. It is not recursive, so
  // code running under it must not create or free a data set.
  std::mutex Lock;
  std::vector<TfrxDataSet*> List;
};
// Made on first use, so a data set constructed as a static of another unit can register whatever
// the order of static initialization.
TGlobalDataSets& Globals() {
  static auto* g = new TGlobalDataSets;
  return *g;
}

}  // namespace

KELM_PUBLISH(TfrxDataSet) { Published(b); }

TfrxDataSet::TfrxDataSet(TComponent* AOwner) : TfrxDialogComponent(AOwner) {
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  g.List.push_back(this);
}

TfrxDataSet::~TfrxDataSet() {
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  g.List.erase(std::remove(g.List.begin(), g.List.end(), this), g.List.end());
}

// A value of blanks only is refused and the old name stays. The trimmed text serves the test
// alone: " Orders " is kept with its blanks.
void TfrxDataSet::SetUserName(const String& Value) {
  if (Trim(Value).empty()) throw EPropertyError(ReportResources()->TextOf("prInvProp"));
  FUserName = Value;
}

// The user name follows the component name as long as the two agree. With both "Ds1", renaming to
// "Ds2" changes both; with the user name "Customers" only the component name changes. An empty
// value leaves the user name alone.
void TfrxDataSet::SetName(const String& Value) {
  String old = Name();
  // Decided before the inherited call, after which Name() is already the new one. FUserName is set
  // only after that call, so a refused name leaves it as it was.
  bool follow = !Value.empty() && (FUserName.empty() || FUserName == old);
  TfrxDialogComponent::SetName(Value);
  if (follow) FUserName = Value;
}

void TfrxDataSet::GetFieldList(TStrings* List) { List->Clear(); }

Variant TfrxDataSet::GetValue(const String&) { return Null(); }

void TfrxDataSet::First() {
  FRecNo = 0;
  if (FOnFirst) FOnFirst(this);
}

// With a counted range of 3, First stands at 0 and Next goes to 1 and 2 with the event, then to 3
// without it; from there Eof holds and further calls do nothing.
void TfrxDataSet::Next() {
  if (FRangeEnd == reCount && FRecNo >= FRangeEndCount) return;  // the counted range is done
  ++FRecNo;
  // The step onto the end of a counted range is not a record of its own.
  if (FOnNext && !(FRangeEnd == reCount && FRecNo >= FRangeEndCount)) FOnNext(this);
}

void TfrxDataSet::Prior() {
  --FRecNo;
  if (FOnPrior) FOnPrior(this);
}

// Without a counted range and without a handler the answer stays false, so a loop over such a
// plain data set would not end by itself.
bool TfrxDataSet::Eof() {
  bool eof = FRangeEnd == reCount && FRecNo >= FRangeEndCount;
  if (FOnCheckEOF) FOnCheckEOF(this, eof);
  return eof;
}

// The length is known only for a range that runs from the first record to a count; 0 stands for
// the others.
int TfrxDataSet::RecordCount() { return FRangeBegin == rbFirst && FRangeEnd == reCount ? FRangeEndCount : 0; }

int TfrxDataSet::FieldsCount() {
  TStringList names;
  GetFieldList(&names);
  return names.Count();
}

bool TfrxDataSet::HasField(const String& FieldName) {
  TStringList names;
  GetFieldList(&names);
  return names.IndexOf(FieldName) >= 0;
}

// A data set owned by a report is found by that report alone; one with another owner or none is
// open to all reports. The earliest created match wins. An empty name gives nullptr, not Default,
// and with AReport null only data sets outside reports are considered.
TfrxDataSet* TfrxDataSet::FindByUserName(TfrxDataSet* Default, const String& AName, TfrxReport* AReport) {
  if (AName.empty()) return nullptr;
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  for (TfrxDataSet* ds : g.List) {
    auto* owner = dynamic_cast<TfrxReport*>(ds->Owner());
    if (owner && owner != AReport) continue;
    if (SameText(ds->UserName(), AName)) return ds;
  }
  return Default;
}

// Returns a copy, so the caller can walk it without holding the lock.
std::vector<TfrxDataSet*> TfrxDataSet::GlobalDataSets() {
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  return g.List;
}

// ================================================================ TfrxCustomDBDataSet

KELM_PUBLISH(TfrxCustomDBDataSet) { Published(b); }

TfrxCustomDBDataSet::TfrxCustomDBDataSet(TComponent* AOwner)
    : TfrxDataSet(AOwner), FFieldAliases(std::make_unique<TStringList>()), FFieldCache(std::make_unique<TStringList>()) {
  // Ignoring duplicates works on sorted lists only. Names that differ only in case thus make one
  // entry.
  FFieldCache->SetSorted(true);
  FFieldCache->SetDuplicates(dupIgnore);
  FFieldCache->SetCaseSensitive(false);
}

int TfrxCustomDBDataSet::FieldsCount() {
  TStringList names;
  GetFieldList(&names);
  return names.Count();
}

void TfrxCustomDBDataSet::Open() {
  if (FOnOpen) FOnOpen(this);
}

void TfrxCustomDBDataSet::Close() {
  if (FOnClose) FOnClose(this);
}

TfrxCustomDBDataSet::~TfrxCustomDBDataSet() = default;

// An alias line reads field=alias: with "CUST_NO=Customer", asking for "customer" gives "CUST_NO".
// A name that is no alias is taken to be the field name itself.
String TfrxCustomDBDataSet::RealFieldName(const String& Alias) const {
  for (int i = 0; i < FFieldAliases->Count(); ++i)
    if (SameText(FFieldAliases->ValueFromIndex(i), Alias)) return FFieldAliases->Names(i);
  return Alias;
}

// Once there are aliases they alone decide what is offered, and the source is not asked. A line
// whose field part starts with "-" is hidden: "NO=Number" and "-PIN=Pin" offer just "Number".
void TfrxCustomDBDataSet::GetFieldList(TStrings* List) {
  List->Clear();
  if (FFieldAliases->Count() > 0) {
    for (int i = 0; i < FFieldAliases->Count(); ++i)
      if (!StartsStr("-", FFieldAliases->Names(i))) List->Add(FFieldAliases->ValueFromIndex(i));
    return;
  }
  try {
    if (TDataSet* ds = SourceDataSet()) ds->GetFieldNames(List);
  } catch (const Exception&) {
    // A dataset that cannot tell its fields offers none.
  }
}

// ================================================================ TfrxDBDataset

KELM_PUBLISH(TfrxDBDataset) { Published(b); }

TfrxDBDataset::~TfrxDBDataset() = default;

// A data set linked directly goes before the one behind the data source.
TDataSet* TfrxDBDataset::EffectiveDataSet() const {
  if (TDataSet* ds = DataSet()) return ds;
  return DataSource() ? DataSource()->DataSet() : nullptr;
}

bool TfrxDBDataset::IsActive() const {
  TDataSet* ds = EffectiveDataSet();
  return ds && ds->Active();
}

bool TfrxDBDataset::LinksStored() const { return !dynamic_cast<TfrxReport*>(Owner()); }

// Opens nothing: it checks that there is a source, hooks its events and resets the state, so the
// next access opens and indexes afresh.
void TfrxDBDataset::BeginUse() {
  TDataSet* ds = EffectiveDataSet();
  if (!ds) {
    String text = ReportResources()->TextOf("dbNotConn");
    throw Exception(text.find("%s") != String::npos ? Format(text, {Name()}) : text + " " + Name());
  }
  // Hooks a data set once. A second BeginUse on the same one would otherwise save this object's
  // own handlers as the program's, and DataSetAfterOpen would call itself without end.
  if (FUsed != ds) {
    FUsed = ds;
    FSavedAfterOpen = ds->AfterOpen();
    FSavedBeforeClose = ds->BeforeClose();
    ds->SetAfterOpen(MakeEvent(this, &TfrxDBDataset::DataSetAfterOpen));
    ds->SetBeforeClose(MakeEvent(this, &TfrxDBDataset::DataSetBeforeClose));
  }
  FRangeEof = false;
  FInitialized = false;
}

// The order matters: going back to the bookmark comes before Close, which drops it, and the
// program's handlers are returned last, so closing still passes through the hooks.
void TfrxDBDataset::EndUse() {
  TDataSet* ds = EffectiveDataSet();
  if (!ds) return;
  if (FHasRangeBookmark) {
    // A record deleted meanwhile cannot be gone back to; the rest of the cleanup still runs.
    if (ds->Active() && ds->BookmarkValid(FRangeBookmark)) ds->GotoBookmark(FRangeBookmark);
    FRangeBookmark.clear();
    FHasRangeBookmark = false;
  }
  if (CloseDataSource()) Close();
  if (FUsed) {
    FUsed->SetAfterOpen(FSavedAfterOpen);
    FUsed->SetBeforeClose(FSavedBeforeClose);
    FUsed = nullptr;
  }
  FInitialized = false;
}

// The index is rebuilt first, so the program's handler already finds the fields of the newly
// opened data set.
void TfrxDBDataset::DataSetAfterOpen(TDataSet* DataSet) {
  RefreshFieldCache();
  if (FSavedAfterOpen) FSavedAfterOpen(DataSet);
}

// The program's handler runs while the index and bookmark are still there; they are dropped
// afterwards, before the data set closes.
void TfrxDBDataset::DataSetBeforeClose(TDataSet* DataSet) {
  if (FSavedBeforeClose) FSavedBeforeClose(DataSet);
  ReleaseOnClose();
}

// The slots point at fields that may not survive the closing, and the bookmark belongs to the open
// data set. With FInitialized cleared, the next access that needs the data opens the data set
// again.
void TfrxDBDataset::ReleaseOnClose() {
  FFieldSlots.clear();
  FRangeBookmark.clear();
  FHasRangeBookmark = false;
  FInitialized = false;
}

// Fills the sorted list and the hash index from the same names. A name without a field is kept
// with nullptr, which lets CachedField tell it from an unknown name.
void TfrxDBDataset::RefreshFieldCache() {
  FieldCache()->Clear();
  FFieldSlots.clear();
  TDataSet* ds = EffectiveDataSet();
  TStringList names;
  GetFieldList(&names);
  std::vector<TField*> fields;
  fields.reserve(static_cast<std::size_t>(names.Count()));
  for (int i = 0; i < names.Count(); ++i) {
    TField* f = ds ? ds->FindField(RealFieldName(names.Strings(i))) : nullptr;
    FieldCache()->AddObject(names.Strings(i), f);
    fields.push_back(f);
  }
  IndexFields(names, fields);
}

void TfrxDBDataset::Open() {
  if (FInitialized) return;
  // Set before the data set opens: handlers that run during the opening may call methods that go
  // through EnsureOpen, which must not start a second opening.
  FInitialized = true;
  TDataSet* ds = EffectiveDataSet();
  if (!ds) return;
  ds->Open();
  // Needed even with the AfterOpen hook, which does not run when the data set was open already or
  // when BeginUse was not called.
  RefreshFieldCache();
  // The bookmark marks the record the data set stands on at this moment. It serves as the start or
  // the end of the range and as the place EndUse returns to.
  FHasRangeBookmark = RangeBegin() == rbCurrent || RangeEnd() == reCurrent;
  FRangeBookmark = FHasRangeBookmark ? ds->GetBookmark() : String();
  TfrxCustomDBDataSet::Open();
}

void TfrxDBDataset::EnsureOpen() {
  if (!FInitialized) Open();
}

// The event comes first, while the data can still be read. The release is done here as well as in
// the BeforeClose hook, since the hook is in place only between BeginUse and EndUse.
void TfrxDBDataset::Close() {
  TfrxCustomDBDataSet::Close();
  ReleaseOnClose();
  if (TDataSet* ds = EffectiveDataSet()) ds->Close();
}

void TfrxDBDataset::First() {
  EnsureOpen();
  TDataSet* ds = EffectiveDataSet();
  if (ds) {
    // If the bookmarked record is gone, the walk starts at the first record instead.
    if (RangeBegin() == rbCurrent && FHasRangeBookmark && ds->BookmarkValid(FRangeBookmark)) ds->GotoBookmark(FRangeBookmark);
    else ds->First();
  }
  FRangeEof = false;
  TfrxCustomDBDataSet::First();
}

void TfrxDBDataset::Next() {
  EnsureOpen();
  FRangeEof = false;
  TDataSet* ds = EffectiveDataSet();
  // The bookmarked record is the last of the range. Standing on it, Next only raises FRangeEof and
  // leaves the data set and the record number where they are. With the bookmark on the third
  // record, the third Next after First ends the walk.
  if (ds && RangeEnd() == reCurrent && FHasRangeBookmark &&
      ds->CompareBookmarks(ds->GetBookmark(), FRangeBookmark) == 0) {
    FRangeEof = true;
    return;
  }
  if (ds) ds->Next();
  TfrxCustomDBDataSet::Next();
}

void TfrxDBDataset::Prior() {
  EnsureOpen();
  if (TDataSet* ds = EffectiveDataSet()) ds->Prior();
  TfrxCustomDBDataSet::Prior();
}

bool TfrxDBDataset::Eof() {
  EnsureOpen();
  TDataSet* ds = EffectiveDataSet();
  // The range may end by count or event, by the data running out, or at the bookmark; whichever
  // comes first counts.
  return TfrxCustomDBDataSet::Eof() || (ds && ds->Eof()) || FRangeEof;
}

void TfrxDBDataset::IndexFields(const TStringList& Names, const std::vector<TField*>& Fields) {
  // An open-addressing table whose size is a power of two, so that "& (size - 1)" wraps an index.
  // It is at least twice the number of fields: 4 fields give 8 slots, 5 give 16. At least half the
  // slots stay free, which is what ends the probing here and in CachedField.
  std::size_t size = 8;
  while (size < 2 * Fields.size()) size *= 2;
  FFieldSlots.assign(size, TFieldSlot());
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const String& name = Names.Strings(static_cast<int>(i));
    // The first of names that differ only in case is the one found.
    for (std::size_t at = TextHash(name) & (size - 1);; at = (at + 1) & (size - 1)) {
      TFieldSlot& slot = FFieldSlots[at];
      if (!slot.Used) {
        slot.Name = name;
        slot.Field = Fields[i];
        slot.Used = true;
        break;
      }
      if (SameText(slot.Name, name)) break;
    }
  }
}

// False means the name is unknown; true with Field null means the name is offered but has no field
// behind it. Field is set on every path, so callers may pass an uninitialized pointer.
bool TfrxDBDataset::CachedField(const String& Name, TField*& Field) const {
  Field = nullptr;
  // Before the first opening and after a close there is no table; the mask below would then be all
  // ones and index nothing valid.
  if (FFieldSlots.empty()) return false;
  const std::size_t mask = FFieldSlots.size() - 1;
  // Must probe just as IndexFields does. With 16 slots a hash of 37 starts at slot 5, and after
  // slot 15 comes slot 0. A free slot proves that the name was not stored.
  for (std::size_t at = TextHash(Name) & mask;; at = (at + 1) & mask) {
    const TFieldSlot& slot = FFieldSlots[at];
    if (!slot.Used) return false;
    if (SameText(slot.Name, Name)) {
      Field = slot.Field;
      return true;
    }
  }
}

// Prefix carries the whole message. The report set by BeginUseAll goes before the one above this
// object; with neither, the message is dropped.
void TfrxDBDataset::FieldNotFound(const String& Field, const String& Prefix) {
  TfrxReport* report = ReportRef() ? ReportRef() : FindParentReport();
  if (report) report->Errors()->Add(report->CurrentObjectName() + ": " + Prefix);
}

namespace {
// Customers and Name give Customers."Name", put in place of %s or, when the resource text has
// none, after a blank at its end.
String NotFoundText(const String& UserName, const String& Field) {
  String text = ReportResources()->TextOf("dbFldNotFound");
  String where = UserName + ".\"" + Field + "\"";
  return text.find("%s") != String::npos ? Format(text, {where}) : text + " " + where;
}
}  // namespace

Variant TfrxDBDataset::GetValue(const String& Field) {
  EnsureOpen();
  TField* f;
  // An unknown name is logged in the report's errors; a known name without a field gives Null
  // silently.
  if (!CachedField(Field, f)) {
    FieldNotFound(Field, NotFoundText(UserName(), Field));
    return Null();
  }
  if (!f) return Null();
  // Turned into a double, which holds about 15 significant digits. Null is tested first so that an
  // empty field stays Null.
  if (f->DataType() == ftFMTBcd) return f->IsNull() ? Null() : Variant(static_cast<double>(f->AsVariant().AsDouble()));
  if (f->DataType() == ftLargeint) return f->IsNull() ? Null() : Variant(f->AsVariant().AsInt64());
  return f->Value();
}

WideString TfrxDBDataset::DisplayText(const String& Field) {
  // A closed data set is not opened for display; the reference itself, such as Customers."Name",
  // is shown.
  if (!IsActive()) return Utf8ToUtf16(UserName() + ".\"" + Field + "\"");
  EnsureOpen();
  TDataSet* ds = EffectiveDataSet();
  // With no names cached, the data set is asked directly, without alias translation.
  if (FieldCache()->Count() == 0) {
    TField* f = ds->FindField(Field);
    return f ? Utf8ToUtf16(f->DisplayText()) : WideString();
  }
  TField* f;
  if (!CachedField(Field, f)) {
    // The message goes both to the report's errors and into the returned text, so it shows where
    // the value would have stood.
    String text = NotFoundText(UserName(), Field);
    FieldNotFound(Field, text);
    return Utf8ToUtf16(text);
  }
  return f ? Utf8ToUtf16(f->DisplayText()) : WideString();
}

// Asks the field first, then the field definitions, which may be readable while the data set has
// no fields yet. A string of size 40 gives 40; what cannot be determined gives 10.
int TfrxDBDataset::DisplayWidth(const String& Field) {
  TDataSet* ds = EffectiveDataSet();
  if (!ds) return 10;
  String real = RealFieldName(Field);
  if (TField* f = ds->FindField(real)) return f->DisplayWidth();
  try {
    ds->FieldDefs()->Update();
  } catch (const Exception&) {
    return 10;
  }
  for (int i = 0; i < ds->FieldDefs()->Count(); ++i) {
    TFieldDef* d = ds->FieldDefs()->Items(i);
    if (!SameText(d->Name(), real)) continue;
    switch (d->DataType()) {
      case ftString: case ftWideString: return d->Size();
      case ftDateTime: return 20;
      case ftLargeint: return 15;
      default: return 10;
    }
  }
  return 10;
}

TfrxFieldType TfrxDBDataset::GetFieldType(const String& Field) {
  TDataSet* ds = EffectiveDataSet();
  TField* f = ds ? ds->FindField(RealFieldName(Field)) : nullptr;
  // An unknown field counts as numeric, as do dates and the other types that are neither text nor
  // boolean.
  if (!f) return fftNumeric;
  switch (FieldTypeGroup(f->DataType())) {
    case TFieldTypeGroup::Text: return fftString;
    case TFieldTypeGroup::Boolean: return fftBoolean;
    default: return fftNumeric;
  }
}

bool TfrxDBDataset::IsBlobField(const String& Field) {
  EnsureOpen();
  TField* f;
  return CachedField(Field, f) && f && f->IsBlob();
}

void TfrxDBDataset::CopyBlobTo(const String& Field, TObject* Target) {
  EnsureOpen();
  TField* f;
  // The result can be ignored: a miss leaves f null, the cast then gives null and Target stays
  // untouched.
  CachedField(Field, f);
  auto* blob = dynamic_cast<TBlobField*>(f);
  if (!blob) return;
  if (auto* lines = dynamic_cast<TWideStrings*>(Target)) {
    TMemoryStream data;
    blob->SaveToStream(&data);
    String text(static_cast<std::size_t>(data.Size()), '\0');
    // Writing left the position at the end, so it goes back before the bytes are read.
    data.SetPosition(0);
    if (data.Size() > 0) data.ReadBuffer(text.data(), data.Size());
    // A memo's bytes as the system reads a text file's: its mark, UTF-8, else the code page.
    lines->SetText(TextFileToUtf8(text));
  } else if (auto* stream = dynamic_cast<TStream*>(Target)) {
    blob->SaveToStream(stream);
    // Rewound so that the caller reads from the start.
    stream->SetPosition(0);
  }
}

int TfrxDBDataset::RecordCount() {
  TDataSet* ds = EffectiveDataSet();
  return ds ? ds->RecordCount() : 0;
}

void TfrxDBDataset::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxCustomDBDataSet::Notification(AComponent, Operation);
  FLinks.Notification(AComponent, Operation);
  // The data set is being freed, so EndUse must not hand events back to it.
  if (Operation == opRemove && AComponent == FUsed) FUsed = nullptr;
}

// ================================================================ options

KELM_PUBLISH(TfrxDataSetItem) { Published(b); }

TfrxDataSetItem::TfrxDataSetItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

TfrxReport* TfrxDataSetItem::Report() const {
  auto* list = dynamic_cast<TfrxReportDataSets*>(Collection());
  return list ? list->Report() : nullptr;
}

// The name is copied beside the pointer, so the entry can still tell it without a data set.
// Passing nullptr clears both.
void TfrxDataSetItem::SetDataSet(TfrxDataSet* Value) {
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : String();
  TfrxReport* r = Report();
  // The report drops the entry when the data set is freed.
  if (Value && r) Value->FreeNotification(r);
  // Field references are bound to the data sets of the list.
  if (r && r->ExpressionCache()) r->ExpressionCache()->Retire();
}

// The live user name goes first, so renaming the data set shows here at once.
String TfrxDataSetItem::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxDataSetItem::SetDataSetName(const String& Value) {
  FDataSetName = Value;
  if (Value.empty()) {
    FDataSet = nullptr;
    return;
  }
  // The name was stored above, so it is kept when nothing is found. A match replaces it with the
  // data set's own spelling: "customers" may become "Customers".
  TfrxDataSet* found = TfrxDataSet::FindByUserName(nullptr, Value, Report());
  if (found) SetDataSet(found);
}

KELM_PUBLISH(TfrxReportDataSets) {}

// The item class given here is what Add creates, and the static_cast in AddDataSet relies on it.
TfrxReportDataSets::TfrxReportDataSets(TfrxReport* AReport)
    : TCollection(TfrxDataSetItem::StaticClass()), FReport(AReport) {}

TPersistent* TfrxReportDataSets::GetOwner() const { return FReport; }

TfrxDataSetItem* TfrxReportDataSets::AddDataSet(TfrxDataSet* DataSet) {
  auto* item = static_cast<TfrxDataSetItem*>(Add());
  item->SetDataSet(DataSet);
  return item;
}

TfrxDataSetItem* TfrxReportDataSets::FindItemOf(TfrxDataSet* DataSet) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() == DataSet) return Items(i);
  return nullptr;
}

void TfrxReportDataSets::BeginUseAll() {
  for (int i = 0; i < Count(); ++i)
    if (TfrxDataSet* ds = Items(i)->DataSet()) {
      // Set before BeginUse and kept for the run, so that a missing field can be reported to this
      // report even when the data set lives outside it.
      ds->SetReportRef(FReport);
      ds->BeginUse();
    }
}

void TfrxReportDataSets::EndUseAll() {
  for (int i = 0; i < Count(); ++i)
    if (TfrxDataSet* ds = Items(i)->DataSet()) ds->EndUse();
}

// Entries without a data set are passed over, even when their stored name matches.
TfrxDataSetItem* TfrxReportDataSets::FindItemByName(const String& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() && SameText(Items(i)->DataSet()->UserName(), AName)) return Items(i);
  return nullptr;
}

// ================================================================ data sets of the program

KELM_PUBLISH(TfrxUserDataSet) { Published(b); }

TfrxUserDataSet::TfrxUserDataSet(TComponent* AOwner)
    : TfrxDataSet(AOwner), FFields(std::make_unique<TStringList>()) {}

TfrxUserDataSet::~TfrxUserDataSet() = default;

void TfrxUserDataSet::SetFields(TStrings* Value) { FFields->Assign(Value); }

void TfrxUserDataSet::GetFieldList(TStrings* List) { List->Assign(FFields.get()); }

int TfrxUserDataSet::FieldsCount() { return FFields->Count(); }

// Starts as Null, so without a handler, or with one that does not know the name, the result is
// Null. Nothing is cached: each call asks the program again.
Variant TfrxUserDataSet::GetValue(const String& Field) {
  Variant v = Null();
  if (OnGetValue) OnGetValue(Field, v);
  return v;
}

WideString TfrxUserDataSet::DisplayText(const String& Field) { return Utf8ToUtf16(VarToStr(GetValue(Field))); }

KELM_PUBLISH(TfrxCustomDatabase) {}

// Leaves out disabled and unnamed data sets. The list object beside each name is the data set
// itself, not owned by the list.
void ListGlobalDataSets(TStrings* List) {
  List->Clear();
  for (TfrxDataSet* ds : TfrxDataSet::GlobalDataSets())
    if (ds->Enabled() && !ds->UserName().empty()) List->AddObject(ds->UserName(), ds);
}

void BindDataSet(TfrxComponent* Holder, TfrxDataSet*& Field, String& Name, TfrxDataSet* Value) {
  AssignReference<TfrxDataSet>(Holder, Field, Value);
  Name = Value ? Value->UserName() : String();
}

// The name is kept before the lookup, so a holder outside a report, or a data set that does not
// exist yet, does not lose it. BoundDataSetName gives it back while Field is null.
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

// A bound data set answers with its present user name, so a later renaming is followed; the stored
// name is only the fallback.
String BoundDataSetName(const TfrxDataSet* Field, const String& Name) { return Field ? Field->UserName() : Name; }
