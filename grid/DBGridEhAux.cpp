// The grid's settings objects (scroll bars, the filter row's settings, a column's drop-down
// box and filter), the data service, the property interceptors of stored column layouts, and
// what every grid shares: cursors, keys and the dataset features registry.
#include "grid/DBGridEhAux.h"
#include "grid/DBGridEhFilterExpr.h"
#include "grid/DBLookupGridEh.h"

#include "core/ClassBuilder.h"
#include "core/SysUtils.h"
#include "data/DataLink.h"
#include "gui/Application.h"
#include "gui/Screen.h"
#include "grid/ToolCtrlsEh.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>
#include <climits>
#include <map>

// ================================================================ filter expressions

namespace {

// The filter row's spelling of each operator, by ordinal.
const char* const kOperatorTexts[] = {"",   "=",   "<>",  ">",    "<",    ">=", "<=", "~",
                                      "!~", "In", "!In", "Null", "Null", "AND", "OR", ""};

// Dates and floating or currency numbers are written bare. Every other type, an integer Variant
// included, falls to the default and is quoted, so the text abc becomes 'abc' and an integer 5
// becomes '5'.
String FilterValueText(const Variant& V) {
  switch (VarType(V)) {
    case varDouble:
    case varSingle:
    case varCurrency: return FloatToStr(V.AsDouble());
    case varDate: return DateToStr(V.AsDouble());
    default: return "'" + VarToStr(V) + "'";
  }
}

// The values of an operand: the elements of an array, or the one value.
std::vector<Variant> OperandValues(const Variant& Operand) {
  std::vector<Variant> r;
  if (!VarIsArray(Operand)) {
    r.push_back(Operand);
    return r;
  }
  // Both bounds are inclusive; an array whose high bound lies below its low one, as an empty key
  // list has, gives no values.
  for (int i = VarArrayLowBound(Operand, 1); i <= VarArrayHighBound(Operand, 1); ++i) r.push_back(Operand[i]);
  return r;
}

// Each value is written with a comma after it and the last comma is then dropped: the texts a and
// b give 'a','b'. The emptiness test matters because pop_back on an empty string is undefined, and
// an empty array gets there.
String JoinValues(const Variant& Operand, String (*Write)(const Variant&)) {
  String r;
  for (const Variant& v : OperandValues(Operand)) r += Write(v) + ",";
  if (!r.empty()) r.pop_back();
  return r;
}

// The operator table spells both null tests "Null", so the sign put in front here is what tells
// them apart: "=Null" against "<>Null". A list reads In ('a','b'), and any other operator is
// followed by a space and its single operand.
String ConditionText(TSTFilterOperatorEh Operator, const Variant& Operand) {
  String op = STFilterOperatorText(Operator);
  switch (Operator) {
    case foNull: return "=" + op;
    case foNotNull: return "<>" + op;
    case foIn:
    case foNotIn: return op + " (" + JoinValues(Operand, FilterValueText) + ")";
    default: return op + " " + FilterValueText(Operand);
  }
}

}  // namespace

// The ordinal indexes kOperatorTexts directly, so the enumeration and the table must keep the same
// order and length. An ordinal outside the table gives an empty text, as foNon and foValue do.
String STFilterOperatorText(TSTFilterOperatorEh Operator) {
  int i = static_cast<int>(Operator);
  return i >= 0 && i < static_cast<int>(std::size(kOperatorTexts)) ? kOperatorTexts[i] : "";
}

// Integer and floating fields share one expression type, so a condition does not tell them apart.
// Field groups not named here are compared as fetOther.
TSTFilterExpressionTypeEh STFilterExpressionTypeOf(TFieldType Type) {
  switch (FieldTypeGroup(Type)) {
    case TFieldTypeGroup::Text: return fetText;
    case TFieldTypeGroup::Integer:
    case TFieldTypeGroup::Float: return fetNumber;
    case TFieldTypeGroup::DateTime: return fetDateTime;
    case TFieldTypeGroup::Boolean: return fetBoolean;
    default: return fetOther;
  }
}

// ================================================================ dataset features

namespace {

// Registered features in registration order, each with the name of the class it serves.
struct TFeaturesEntry {
  // Matching goes by class name without regard to case, not by class pointer.
  String ClassName;
  // The entry owns its features: erasing it from the registry destroys them.
  std::unique_ptr<TDatasetFeaturesEh> Features;
};

// The registry is built on the first call, so a static initialiser elsewhere can register features
// whatever order the units start in. The exit procedure frees it together with the features still
// in it.
std::vector<TFeaturesEntry>& FeaturesRegistry() {
  static auto* registry = [] {
    auto* r = new std::vector<TFeaturesEntry>();
    AddExitProc([r] { delete r; });
    return r;
  }();
  return *registry;
}

}  // namespace

void RegisterDatasetFeaturesEh(TClass DataSetClass, TDatasetFeaturesEh* Features) {
  // Ownership is taken before the duplicate check, so that the throw below also frees the features
  // offered.
  std::unique_ptr<TDatasetFeaturesEh> owned(Features);
  auto& registry = FeaturesRegistry();
  for (const TFeaturesEntry& e : registry)
    if (SameText(e.ClassName, DataSetClass->Name())) throw EStringListError(SDuplicateString);
  registry.push_back({DataSetClass->Name(), std::move(owned)});
}

void UnregisterDatasetFeaturesEh(TClass DataSetClass) {
  auto& registry = FeaturesRegistry();
  // Erasing destroys the features, so a pointer got earlier from DatasetFeaturesForClass must not
  // be used after this. A class that was never registered changes nothing.
  std::erase_if(registry, [&](const TFeaturesEntry& e) { return SameText(e.ClassName, DataSetClass->Name()); });
}

// Walks up the parent chain counting steps: 0 for the class itself, 1 for its direct parent, 2 for
// the one above. A null class runs no step and gives INT_MAX.
int DatasetClassDistanceEh(TClass DataSetClass, const String& AncestorName) {
  int steps = 0;
  for (TClass c = DataSetClass; c; c = c->Parent(), ++steps)
    if (SameText(c->Name(), AncestorName)) return steps;
  return INT_MAX;
}

// Takes the entry with the fewest parent steps. With features registered for a class and for its
// grandparent, the distances are 0 and 2 and the class's own win. An unrelated entry measures
// INT_MAX, which is not below the starting value, so it is never chosen.
TDatasetFeaturesEh* DatasetFeaturesForClass(TClass DataSetClass) {
  TDatasetFeaturesEh* best = nullptr;
  int bestDistance = INT_MAX;
  for (const TFeaturesEntry& e : FeaturesRegistry()) {
    int d = DatasetClassDistanceEh(DataSetClass, e.ClassName);
    if (d < bestDistance) {  // the first registered wins a tie
      bestDistance = d;
      best = e.Features.get();
    }
  }
  return best;
}

TDatasetFeaturesEh* DatasetFeaturesFor(TDataSet* DataSet) {
  return DataSet ? DatasetFeaturesForClass(DataSet->ClassType()) : nullptr;
}

// ================================================================ the data service

KELM_PUBLISH(TDBGridEhDataService) {}

TDBGridEhDataService* GridDataService() {
  static TDBGridEhDataService* service = [] {
    auto* s = new TDBGridEhDataService();
    AddExitProc([s] { delete s; });
    return s;
  }();
  return service;
}

// Unlike filtering and sorting, moving records has no event to ask first; a different behaviour
// takes an override of this virtual method.
bool TDBGridEhDataService::RequestMoveRecords(TCustomDBGridEh* Grid, TBookmarkListEh* BookmarkList, int& ToRecNo,
                                              int& TreeLevel, bool CheckOnly) {
  return DefaultMoveRecords(Grid, BookmarkList, ToRecNo, TreeLevel, CheckOnly);
}

bool TDBGridEhDataService::DefaultMoveRecords(TCustomDBGridEh* Grid, TBookmarkListEh* BookmarkList, int& ToRecNo,
                                              int& TreeLevel, bool CheckOnly) {
  TDatasetFeaturesEh* f = DatasetFeaturesFor(Grid->DataSet());
  // False means either that no features serve the dataset or that they refused the move. ToRecNo
  // and TreeLevel go on by reference, so the features may change the caller's values.
  return f && f->MoveRecords(Grid, BookmarkList, ToRecNo, TreeLevel, CheckOnly);
}

// An assigned handler replaces the default altogether. One that only wants to add to it has to
// call DefaultFilter itself.
void TDBGridEhDataService::RequestFilter(TCustomDBGridEh* Grid) {
  if (OnFilterRequest) OnFilterRequest(Grid);
  else DefaultFilter(Grid);
}

// Follows the same rule as RequestFilter: the handler runs instead of DefaultSorting, not before
// it.
void TDBGridEhDataService::RequestSorting(TCustomDBGridEh* Grid) {
  if (OnSortingRequest) OnSortingRequest(Grid);
  else DefaultSorting(Grid);
}

void TDBGridEhDataService::DefaultFilter(TCustomDBGridEh* Grid) {
  // A grid without a dataset, or with one whose class has no registered features, is left
  // unfiltered without an error.
  if (TDatasetFeaturesEh* f = DatasetFeaturesFor(Grid->DataSet())) f->ApplyFilter(Grid, Grid->DataSet(), true);
}

void TDBGridEhDataService::DefaultSorting(TCustomDBGridEh* Grid) {
  if (TDatasetFeaturesEh* f = DatasetFeaturesFor(Grid->DataSet())) f->ApplySorting(Grid, Grid->DataSet(), true);
}

// ================================================================ scroll bars

KELM_PUBLISH(TDBGridEhScrollBar) { Published(b); }

KELM_PUBLISH(TVertDBGridEhScrollBar) { Published(b); }

// The procedure put into an external bar captures this object, so it has to be taken out before
// the object goes; otherwise the bar's next message would call into freed memory.
TDBGridEhScrollBar::~TDBGridEhScrollBar() { Detach(); }

void TDBGridEhScrollBar::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TDBGridEhScrollBar*>(Source)) {
    SetVisible(s->Visible());
    FTracking = s->FTracking;
    SetExtScrollBar(s->FExtScrollBar);
    return;
  }
  TPersistent::Assign(Source);
}

void TDBGridEhScrollBar::SetVisibleMode(TScrollBarVisibleModeEh Value) {
  if (Value == FVisibleMode) return;
  FVisibleMode = Value;
  // An attached bar is a control of its own, so it has to be told of the new visibility separately
  // from the grid's layout.
  if (auto* bar = dynamic_cast<TScrollBar*>(FExtScrollBar)) bar->SetVisible(Visible());
  if (FKind == SB_VERT) FGrid->RefreshVertScrollBar();
  FGrid->RebuildLayout();
}

void TDBGridEhScrollBar::SetExtScrollBar(TComponent* Value) {
  if (Value == FExtScrollBar) return;
  auto* bar = dynamic_cast<TScrollBar*>(Value);
  bool design = FGrid->Designing();
  // Another object's procedure in front of the bar's own means another control drives it.
  if (bar && !design && !bar->WindowProcIsOwn())
    throw Exception(Format(SScrollBarAttachedEh, {bar->Name()}));
  // The old bar is let go only after the check above has passed, so a refused bar leaves the
  // previous one attached and working.
  Detach();
  FExtScrollBar = Value;
  // The pointer is not an owning one: the notification lets the grid hear that the bar is being
  // freed.
  if (Value) Value->FreeNotification(FGrid);
  if (bar && !design) {
    // The bar's own procedure is kept for two uses: ExtBarMessage passes each message on to it,
    // and Detach puts it back. At design time nothing is hooked and FExtOwnProc stays empty.
    FExtOwnProc = bar->WindowProc;
    bar->WindowProc = [this](TMessage& M) { ExtBarMessage(M); };
  }
  if (bar) bar->SetVisible(Visible());
  // A grid that is being destroyed or has no window yet has no layout to bring up to date.
  if (FGrid->ComponentState().Contains(csDestroying) || !FGrid->HandleAllocated()) return;
  if (FKind == SB_VERT) FGrid->RefreshVertScrollBar();
  FGrid->RebuildLayout();
}

// Undoes SetExtScrollBar. The procedure is put back only if one was saved, which is not the case
// for a bar attached at design time. The layout is not rebuilt here; that is left to the caller,
// since the destructor comes this way too.
void TDBGridEhScrollBar::Detach() {
  if (!FExtScrollBar) return;
  if (auto* bar = dynamic_cast<TScrollBar*>(FExtScrollBar); bar && FExtOwnProc) bar->WindowProc = FExtOwnProc;
  FExtOwnProc = nullptr;
  FExtScrollBar->RemoveFreeNotification(FGrid);
  FExtScrollBar = nullptr;
}

// For a bar that is itself being freed: the pointers are just forgotten. Going through Detach
// instead would write to a control already on its way out.
void TDBGridEhScrollBar::ExtScrollBarGone() {
  FExtOwnProc = nullptr;
  FExtScrollBar = nullptr;
  if (FGrid->ComponentState().Contains(csDestroying)) return;
  if (FKind == SB_VERT) FGrid->RefreshVertScrollBar();
  FGrid->RebuildLayout();
}

// The external bar's scrolling scrolls the grid; the bar then goes on as usual and is put
// back in step with the grid, which knows where it stands.
void TDBGridEhScrollBar::ExtBarMessage(TMessage& M) {
  // Works on a copy because handling the message can lead to Detach, which clears FExtOwnProc
  // while the call is still running.
  TWndMethod own = FExtOwnProc;
  bool scroll = M.Msg == CN_HSCROLL || M.Msg == CN_VSCROLL;
  // The message sent on follows FKind, the grid's side of the pairing, and not the orientation of
  // the bar that was scrolled.
  if (scroll && FGrid->HandleAllocated()) FGrid->Perform(FKind == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, M.WParam, M.LParam);
  own(M);
  // FExtOwnProc is tested again because the bar may have been detached during the call above;
  // there is then nothing left to bring into step.
  if (!scroll || !FGrid->HandleAllocated() || FExtOwnProc == nullptr) return;
  if (FKind == SB_VERT) FGrid->RefreshVertScrollBar();
  else FGrid->UpdateExtHorzScrollBar();
}

// Visible() is only the setting, whereas this tells what is on screen. An external bar answers for
// itself; for the grid's own bar the window style bit decides, so a grid without a window shows
// none.
bool TDBGridEhScrollBar::IsShownNow() const {
  if (auto* bar = dynamic_cast<TScrollBar*>(FExtScrollBar)) return bar->Visible();
  if (!Visible() || !FGrid->HandleAllocated()) return false;
  DWORD flag = FKind == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  return (static_cast<DWORD>(GetWindowLong(FGrid->Handle(), GWL_STYLE)) & flag) != 0;
}

// The caller fills in cbSize and fMask beforehand, as GetScrollInfo requires. An external bar is a
// control and is read with SB_CTL; the grid's own bar is read by its kind. False means that
// nothing was read.
bool TDBGridEhScrollBar::ReadScrollInfo(SCROLLINFO& Info) const {
  if (auto* bar = dynamic_cast<TScrollBar*>(FExtScrollBar))
    return GetScrollInfo(bar->Handle(), SB_CTL, &Info);
  return FGrid->HandleAllocated() && GetScrollInfo(FGrid->Handle(), FKind, &Info);
}

// ================================================================ the filter row's settings

KELM_PUBLISH(TSTDBGridEhFilter) { Published(b); }

void TSTDBGridEhFilter::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSTDBGridEhFilter*>(Source)) {
    SetVisible(s->FVisible);
    FLocal = s->FLocal;
    return;
  }
  TPersistent::Assign(Source);
}

void TSTDBGridEhFilter::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (!Value) FGrid->LeaveFilterRow();  // a hidden row is not edited
  FGrid->RebuildLayout();
  // The rebuilt layout can move the cell under an open editor, so the editor is refreshed as well.
  if (FGrid->InplaceEditorVisible()) FGrid->InvalidateEditor();
}

// ================================================================ a column's drop-down box

KELM_PUBLISH(TColumnDropDownBoxEh) { Published(b); }

TColumnDropDownBoxEh::TColumnDropDownBoxEh(TColumnEh* AColumn) : FColumn(AColumn) {
  FSpecRow = std::make_unique<TSpecRowEh>(this);
}

TColumnDropDownBoxEh::~TColumnDropDownBoxEh() = default;

TPersistent* TColumnDropDownBoxEh::GetOwner() const { return FColumn; }

void TColumnDropDownBoxEh::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TColumnDropDownBoxEh*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  FAlign = s->FAlign;
  FAutoDrop = s->FAutoDrop;
  FAutoFitColWidths = s->FAutoFitColWidths;
  // Column defaults, columns and options are not fields of this object: these setters write
  // through to the column's drop-down list, while the lines around them copy plain fields.
  SetColumnDefValues(s->ColumnDefValues());
  SetColumns(s->Columns());
  SetOptions(s->Options());
  FRows = s->FRows;
  FWidth = s->FWidth;
  FSizable = s->FSizable;
  FShowTitles = s->FShowTitles;
  FUseMultiTitle = s->FUseMultiTitle;
  SetListSource(s->FListSource);
}

// The lookup grid that would take these is made by a later part of the column.
namespace {

// The conversion to the base interface keeps a null pointer null, which is why each caller tests
// the host before using it.
IColumnDropDownHost* HostOf(TColumnEh* Column) { return Column; }

}  // namespace

TColumnDefValuesEh* TColumnDropDownBoxEh::ColumnDefValues() const {
  IColumnDropDownHost* h = HostOf(FColumn);
  return h ? h->DropDownList()->ColumnDefValues() : nullptr;
}

void TColumnDropDownBoxEh::SetColumnDefValues(TColumnDefValuesEh* Value) {
  if (IColumnDropDownHost* h = HostOf(FColumn)) h->DropDownList()->SetColumnDefValues(Value);
}

TDBGridColumnsEh* TColumnDropDownBoxEh::Columns() const {
  IColumnDropDownHost* h = HostOf(FColumn);
  return h ? h->DropDownList()->Columns() : nullptr;
}

void TColumnDropDownBoxEh::SetColumns(TDBGridColumnsEh* Value) {
  if (IColumnDropDownHost* h = HostOf(FColumn)) h->DropDownList()->SetColumns(Value);
}

bool TColumnDropDownBoxEh::ColumnsStored() const {
  // HasDropDownList is asked first because DropDownList makes the list on demand; without that
  // test, merely asking what to store would create one for the column.
  return FColumn && FColumn->HasDropDownList() && FColumn->DropDownList()->Columns()->IsCustomized();
}

TDBLookupGridEhOptions TColumnDropDownBoxEh::Options() const {
  IColumnDropDownHost* h = HostOf(FColumn);
  return h ? h->DropDownOptions() : TDBLookupGridEhOptions();
}

void TColumnDropDownBoxEh::SetOptions(TDBLookupGridEhOptions Value) {
  if (IColumnDropDownHost* h = HostOf(FColumn)) h->SetDropDownOptions(Value);
}

void TColumnDropDownBoxEh::SetListSource(TDataSource* Value) {
  if (Value == FListSource) return;
  FListSource = Value;
  // Only a bare pointer is kept, so the column is asked to watch the source; ListSourceGone is
  // there to clear the pointer when the source is freed.
  if (IColumnDropDownHost* h = HostOf(FColumn)) h->FreeNotifyFor(Value);
}

// ================================================================ a column's filter

KELM_PUBLISH(TSTColumnFilterEh) { Published(b); }

TSTColumnFilterEh::TSTColumnFilterEh(TColumnEh* AColumn) : FColumn(AColumn) {
  FListLink = std::make_unique<TFieldDataLink>();
}

TSTColumnFilterEh::~TSTColumnFilterEh() { FValueList.reset(); }

TPersistent* TSTColumnFilterEh::GetOwner() const { return FColumn; }

// Copies the settings only. The condition, its typed text and the keys found for it stay those of
// this column.
void TSTColumnFilterEh::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TSTColumnFilterEh*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  FDataField = s->FDataField;
  SetVisible(s->FVisible);
  FKeyField = s->FKeyField;
  FListField = s->FListField;
  SetListSource(s->ListSource());
}

TDataSource* TSTColumnFilterEh::ListSource() const { return FListLink->DataSource(); }

void TSTColumnFilterEh::SetListSource(TDataSource* Value) { FListLink->SetDataSource(Value); }

void TSTColumnFilterEh::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FColumn) FColumn->Changed(false);
}

bool TSTColumnFilterEh::GridLinkActive() const {
  TCustomDBGridEh* g = FColumn ? FColumn->Grid() : nullptr;
  return g && g->DataLink()->Active();
}

// Gives the column's field only while the grid's data link is active and the field is a lookup
// field. The name and dataset getters below fall back on it, so their answers can change when the
// grid's dataset opens or closes.
TField* TSTColumnFilterEh::LookupField() const {
  TField* f = FColumn && GridLinkActive() ? FColumn->Field() : nullptr;
  return f && f->FieldKind() == fkLookup ? f : nullptr;
}

// A KeyField set explicitly wins over the lookup field's. An empty answer means that the column is
// filtered by its own values, which is what FirstOperand and ApplyText test for.
String TSTColumnFilterEh::KeyFieldName() const {
  if (!FKeyField.empty()) return FKeyField;
  TField* f = LookupField();
  return f ? f->LookupKeyFields() : String();
}

String TSTColumnFilterEh::ListFieldName() const {
  if (!FListField.empty()) return FListField;
  TField* f = LookupField();
  return f ? f->LookupResultField() : String();
}

TDataSet* TSTColumnFilterEh::ListDataSet() const {
  if (TDataSource* s = ListSource(); s && s->DataSet()) return s->DataSet();
  TField* f = LookupField();
  return f ? f->LookupDataSet() : nullptr;
}

// Names the field of the grid's dataset that the condition applies to. For a lookup column showing
// a customer's name through the key field CustomerId, that is CustomerId, unless DataField names
// another.
String TSTColumnFilterEh::TargetFieldName() const {
  if (!FDataField.empty()) return FDataField;
  if (TField* f = LookupField()) return f->KeyFields();
  return FColumn ? FColumn->FieldName() : String();
}

// With a key field the operand is the key found, not the text typed. After a null test it is Null,
// as ApplyText looks up no key then.
Variant TSTColumnFilterEh::FirstOperand() const {
  return KeyFieldName().empty() ? FExpression.Operand1 : FKeyValues;
}

Variant TSTColumnFilterEh::SecondOperand() const { return FExpression.Operand2; }

bool TSTColumnFilterEh::ShowsDropDownButton() const {
  TCustomDBGridEh* g = FColumn ? FColumn->Grid() : nullptr;
  return ListSource() != nullptr || (g && g->MemTableSupport());
}

// Clears the condition without telling the grid, unlike SetExpressionText, so a caller that needs
// the cell repainted has to see to it.
void TSTColumnFilterEh::ResetFilter() {
  FKeyValues = Null();
  ApplyText(String());
}

void TSTColumnFilterEh::SetExpressionText(const String& Text) {
  ApplyText(Text);
  if (TCustomDBGridEh* g = FColumn ? FColumn->Grid() : nullptr) g->FilterExpressionChanged(FColumn);
}

void TSTColumnFilterEh::ParseInto(const String& Text, TSTFilterExpressionEh& Expression) const {
  Expression.Clear();
  TField* f = FColumn ? FColumn->Field() : nullptr;
  // The type is set before parsing so that the parser can read the text as a value of the field's
  // type. Without a field it stays fetOther.
  if (f) Expression.ExpressionType = STFilterExpressionTypeOf(f->DataType());
  ParseSTFilterExpressionEh(Text, Expression);
}

void TSTColumnFilterEh::ApplyText(const String& Text) {
  // A text that fails to parse leaves no condition (not half of one); the typed text stays.
  FTypedText = Text;
  FExpression.Clear();
  FKeyValues = Null();
  // Parsing goes into a local, and FExpression, already cleared above, is assigned only once the
  // parser has returned; an exception therefore leaves no partial condition behind.
  TSTFilterExpressionEh parsed;
  ParseInto(Text, parsed);
  FExpression = parsed;
  // In a keyed column the parsed condition is replaced by one on keys. If Smith is typed and the
  // list holds it under key 7, Operator1 becomes foIn, Operand1 keeps "Smith" for ExpressionText
  // to show, and FKeyValues holds 7 for FirstOperand. The null tests need no lookup and stay as
  // parsed.
  if (!KeyFieldName().empty() && FExpression.Operator1 != foNull && FExpression.Operator1 != foNotNull) {
    TDataSet* list = ListDataSet();
    FKeyValues = Null();
    // The text is searched for as typed, not as the parser read it. Lookup gives Null when no row
    // of the list matches, and the branch below relies on that.
    if (!Text.empty() && list) FKeyValues = list->Lookup(ListFieldName(), Variant(Text), KeyFieldName());
    ParseInto(String(), FExpression);
    FExpression.ExpressionType = fetText;
    if (!Text.empty()) {
      // A text the list does not hold names no key: the condition is an empty key list,
      // which no record matches (a test for empty keys would show records of no key).
      FExpression.Operator1 = foIn;
      FExpression.Operand1 = Variant(Text);
      if (VarIsNull(FKeyValues)) FKeyValues = VarArrayOf(std::vector<Variant>{});
    }
  }
}

String TSTColumnFilterEh::ExpressionText() const {
  if (FExpression.Operator1 == foNon) return FTypedText;
  // The null tests have no operand to list: written as values they would read back as a test
  // for an empty text.
  const bool nullTest = FExpression.Operator1 == foNull || FExpression.Operator1 == foNotNull;
  if (ListSource() && !nullTest) return JoinValues(FExpression.Operand1, [](const Variant& V) -> String {
      return "'" + VarToStr(V) + "'";
    });
  // Two conditions are joined by their relation: with the numeric operands 5 and 10 this gives ">=
  // 5 AND <= 10". Without a relation the second condition is not written.
  String r = ConditionText(FExpression.Operator1, FExpression.Operand1);
  if (FExpression.Relation != foNon)
    r += " " + STFilterOperatorText(FExpression.Relation) + " " + ConditionText(FExpression.Operator2, FExpression.Operand2);
  return r;
}

std::shared_ptr<TDatasetFieldValueListEh> TSTColumnFilterEh::ValueList() {
  TDataSource* s = ListSource();
  TDataSet* ds = s ? s->DataSet() : nullptr;
  if (!GridLinkActive() || !ds || !ds->Active()) return nullptr;
  if (!FValueList) FValueList = std::make_shared<TDatasetFieldValueListEh>();
  // The list object is made once, but its dataset and field are set again on each call, since
  // ListSource and ListField may have changed in between.
  FValueList->SetSourceDataSet(ds);
  FValueList->SetSourceField(!FListField.empty() ? FListField : FColumn->FieldName());
  return FValueList;
}

// ================================================================ property interceptors

KELM_PUBLISH(TColumnEhPropertyInterceptor) { Published(b); }

int TColumnEhPropertyInterceptor::Width() const { return Column() ? Column()->Width() : 0; }

void TColumnEhPropertyInterceptor::SetWidth(int Value) {
  TColumnEh* c = Column();
  if (!c) return;
  TCustomDBGridEh* g = c->Grid();
  if (g && g->AutoFitColWidths()) c->SetInitialWidth(Value);
  else c->SetWidth(Value);
}

KELM_PUBLISH(TColumnsEhPropertyInterceptor) { Published(b); }

// Columns Id and Name give "Id","Name", quotes included. Without a target collection the loop does
// not run and the text is empty.
String TColumnsEhPropertyInterceptor::ColumnsIndex() const {
  TDBGridColumnsEh* cols = Columns();
  String r;
  for (int i = 0; cols && i < cols->Count(); ++i) r += "\"" + cols->Items(i)->FieldName() + "\",";
  if (!r.empty()) r.pop_back();
  return r;
}

void TColumnsEhPropertyInterceptor::SetColumnsIndex(const String& Value) {
  TDBGridColumnsEh* cols = Columns();
  if (!cols) return;
  TStringList names;
  names.SetCommaText(Value);
  // Places are filled from the left, so a column moved to its place shifts only those after it and
  // leaves the ones already placed alone. With columns A, B, C and the names C, A, the first step
  // gives C, A, B and the second finds A already in place; the unnamed B ends up behind.
  WithinUpdate(*cols, [&] {
    for (int pos = 0; pos < names.Count(); ++pos) {
      for (int i = 0; i < cols->Count(); ++i) {
        if (cols->Items(i)->FieldName() != names.Strings(pos)) continue;
        // The list may hold more names than there are columns, and an unknown name still uses up
        // its position, so the target is capped at the last valid index.
        cols->Items(i)->SetIndex(std::min(pos, cols->Count() - 1));
        break;
      }
    }
  });
}

// ================================================================ unit start

namespace {

struct TGridCursors {
  TCursor ColumnSelect, RowSelect, RowSelectRtl;
};

// Registered on the first call and not at program start. The braces evaluate left to right, so the
// cursors are registered in this order. If one fails with an exception the static stays
// uninitialised, and the next call tries again.
const TGridCursors& GridCursors() {
  static const TGridCursors cursors{RegisterResourceCursor("DOWNCUREH"), RegisterResourceCursor("RIGHTCUREH"),
                                    RegisterResourceCursor("LEFTCUREH")};
  return cursors;
}

// Stored column layouts are read back through the interceptors from the start.
[[maybe_unused]] const bool kColumnInterceptorsRegistered =
    (RegisterReadPropertyInterceptor<TColumnEhPropertyInterceptor>(TColumnEh::StaticClass()),
     RegisterReadPropertyInterceptor<TColumnsEhPropertyInterceptor>(TDBGridColumnsEh::StaticClass()), true);

}  // namespace

// Asking for any one of the cursors registers all three.
TCursor GridColumnSelectCursor() { return GridCursors().ColumnSelect; }
TCursor GridRowSelectCursor() { return GridCursors().RowSelect; }
TCursor GridRowSelectCursorRtl() { return GridCursors().RowSelectRtl; }

// Called for its side effect alone: a missing cursor resource shows up when a grid is made and not
// later, when the mouse first needs the cursor. The interceptors are registered by the static
// initialiser above, not by this call.
void InitDBGridEhUnit() { GridCursors(); }
