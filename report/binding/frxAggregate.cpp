// Accumulators for the aggregate calls of footer texts: finding the calls, taking the values of
// printed rows, answering the text that shows them, and starting again after it printed.
#include "report/binding/frxAggregate.h"
#include "report/common/frxKind.h"

#include <algorithm>

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxExpressionCache.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxUtils.h"
#include "report/model/frxVariables.h"

namespace {

// A report variable whose value names another variable could lead the scan round in circles.
constexpr int kMaxScanDepth = 32;

// ScanText steps over these one character at a time. The digits make a number disappear digit by
// digit: a digit starts no name, though it may continue one, as in Sum1. The opening parenthesis
// is left out because ScanText handles it in a branch of its own.
bool IsOperatorChar(unsigned char C) {
  if (C <= 32) return true;
  switch (C) {
    case '!': case '#': case '$': case '%': case '&': case '*': case '+': case ',': case '-':
    case '.': case '/': case '=': case '[': case ']': case '^': case '|':
      return true;
    default:
      return C >= '0' && C <= '9';
  }
}

// Characters above 127 belong to names.
bool IsNameDelimiter(unsigned char C) {
  // Each character listed here must also be an operator character or have its own branch in
  // ScanText, as '(' does. Otherwise the name loop there would take zero characters and the scan
  // would stand still.
  if (C <= 32) return true;
  switch (C) {
    case '!': case '#': case '$': case '%': case '&': case '(': case '*': case '+': case ',':
    case '-': case '.': case '/': case '=': case '[': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// The index of the character that closes the Open at From (quotes skipped, nesting counted);
// the text's size when it is never closed.
std::size_t MatchingClose(const String& S, std::size_t From, char Open, char Close) {
  // From points at the opening character itself, so the first step raises the level to 1. In
  // "(a(b)c)" the level goes 1, 2, 1, 0 and the answer is index 6. A quote that is never closed
  // also gives the size.
  int level = 0;
  for (std::size_t i = From; i < S.size(); ++i) {
    char c = S[i];
    if (c == '\'' || c == '"') {
      std::size_t q = S.find(c, i + 1);
      if (q == String::npos) return S.size();
      i = q;
    } else if (c == Open) {
      ++level;
    } else if (c == Close && --level == 0) {
      return i;
    }
  }
  return S.size();
}

// The arguments of a call, split at commas outside quotes and nested parentheses, trimmed.
std::vector<String> SplitArguments(const String& Inner) {
  // The result has at least one element: an empty Inner gives one empty string, and a trailing
  // comma adds an empty last argument. Quotes and parentheses stay in the pieces, so an argument
  // can be used as an expression again.
  std::vector<String> result;
  String current;
  int level = 0;
  char quote = 0;
  for (char c : Inner) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++level;
    } else if (c == ')') {
      --level;
    } else if (c == ',' && level == 0) {
      result.push_back(Trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  result.push_back(Trim(current));
  return result;
}


// Acc combined with V by the function: Null takes V, a Null V changes nothing, SUM and AVG add,
// MIN and MAX keep the smaller or larger, COUNT keeps what it has.
void Combine(int Function, Variant& Acc, const Variant& V) {
  if (VarIsNull(Acc)) {
    Acc = V;
    return;
  }
  if (VarIsNull(V)) return;
  switch (Function) {
    case 0:
    // AVG keeps the plain sum here; GetValue divides it by the count when the text is shown.
    case 1: Acc = Acc + V; break;
    case 2:
      if (V < Acc) Acc = V;
      break;
    case 3:
      if (V > Acc) Acc = V;
      break;
    default: break;
  }
}

// The field reference of an expression that is nothing else: Alias."Field" or <Alias."Field">.
String PlainFieldReference(const String& Expression) {
  String e = Trim(Expression);
  if (e.size() > 2 && e.front() == '<' && e.back() == '>') e = Trim(e.substr(1, e.size() - 2));
  std::size_t dot = e.find(".\"");
  // The length test refuses a text such as A." whose last quote is the very one that opens the
  // field name.
  if (dot == String::npos || dot == 0 || e.back() != '"' || e.size() < dot + 3) return String();
  // Anything but a name before the dot, or a quote inside the field name, makes it an
  // expression of its own.
  for (std::size_t i = 0; i < dot; ++i)
    if (IsNameDelimiter(static_cast<unsigned char>(e[i])) || e[i] == '<' || e[i] == '>' || e[i] == '\'' ||
        e[i] == '"' || e[i] == '(' || e[i] == ')')
      return String();
  // The search starts behind the opening quote, so the first quote found has to be the last
  // character. In A."x" + A."y" it finds the one after x, and the text is left to the script.
  if (e.find('"', dot + 2) != e.size() - 1) return String();
  return e;
}

}  // namespace

// COUNT and an unknown name both give 4, which is why ScanText asks IsAggregateName before it
// makes an item.
int AggregateFunctionOf(const String& Name) {
  String n = UpperCase(Trim(Name));
  if (n == "SUM") return 0;
  if (n == "AVG") return 1;
  if (n == "MIN") return 2;
  if (n == "MAX") return 3;
  return 4;
}

// ---------------------------------------------------------------- one accumulator

void TfrxAggregateItem::Reset(bool Force) {
  // ResetBand comes here without Force after a band printed, while ResetAll and AddCall force it.
  // Keeping and the kept values are not touched on either path: rows held back at a page end join
  // the new totals in EndKeeping.
  if (!Force && RunningTotal && RowCount > 0) return;
  RowCount = 0;
  Value = Null();
  // A value taken back before the reset still counts again after it (on the next page).
  FCanUndo = false;
  // With the vectors empty, GetValue answers from Value and RowCount again until a per-column
  // value arrives.
  ColumnValues.clear();
  ColumnCounts.clear();
}

// FFieldResolved is separate from FField because an empty FField is an answer too: the expression
// is not a plain field. When the lookup of a plain field fails, the row falls through to the
// script with the full expression.
Variant TfrxAggregateItem::Evaluate() {
  if (!FFieldResolved) {
    FFieldResolved = true;
    FField = PlainFieldReference(Expression);
  }
  // The texts are bound once per compile; each row only evaluates them.
  Variant v;
  if (!FField.empty() && Report->LookupValue(Bound(FFieldBinding, FField), v)) return v;
  return Report->Calc(Bound(FExpressionBinding, Expression));
}

// Returns the binding made earlier as long as the cache's generation is the same, and binds anew
// once it has changed, so a pointer from an older generation is not used. The null test covers the
// first call, when the initial generation 0 could equal the cache's.
TfrxBoundExpression& TfrxAggregateItem::Bound(TBinding& Binding, const String& Text) {
  const unsigned generation = Report->ExpressionCache()->Generation();
  if (!Binding.Bound || Binding.Generation != generation) {
    Binding.Bound = &Report->BindExpression(Text);
    Binding.Generation = generation;
  }
  return *Binding.Bound;
}

// Takes one row into exactly one of three places: the slot of the current column, the kept totals,
// or the running totals. Column and Keeping must therefore be set before the call; AddValues sets
// the column.
void TfrxAggregateItem::AddValue() {
  Report->SetCurrentObjectName(TextObjectName);
  Variant v = Null();
  // COUNT evaluates nothing: v stays Null, so Combine leaves its value Null and the row count
  // alone carries the result.
  if (AggFunction != 4) {
    v = Evaluate();
    // A condition counts the rows where it holds: True is 1, and False is 0 so that a total
    // of rows where it never held is the number 0 rather than the word False.
    if (VarType(v) == varBoolean) v = Variant(v.AsBoolean() ? 1 : 0);
  }
  // AVG leaves Null rows out of its divisor: 10, Null and 20 give 30 / 2 = 15. The other functions
  // count each row they are given.
  bool counts = AggFunction != 1 || !VarIsNull(v);
  // The column number is the index itself, so slot 0 stays unused: column 3 grows both vectors to
  // four elements. They grow together and keep the same length.
  if (Column >= 1) {
    std::size_t need = static_cast<std::size_t>(Column) + 1;
    if (ColumnValues.size() < need) {
      ColumnValues.resize(need, Null());
      ColumnCounts.resize(need, 0);
    }
    if (counts) ++ColumnCounts[static_cast<std::size_t>(Column)];
    Combine(AggFunction, ColumnValues[static_cast<std::size_t>(Column)], v);
  } else if (Keeping) {
    if (counts) ++KeepCount;
    Combine(AggFunction, KeepValue, v);
  } else {
    // The totals are saved before the row goes in, which is what UndoLastValue puts back. A new
    // row also clears FUndone, so a value taken out earlier can no longer be added again.
    UndoCount = RowCount;
    UndoValue = Value;
    FLastTaken = v;
    FLastCounted = counts;
    FCanUndo = true;
    FUndone = false;
    if (counts) ++RowCount;
    Combine(AggFunction, Value, v);
  }
}

// Once a per-column value has arrived, the vectors answer for whatever column is asked, and a
// column outside them reads as Null with count 0. AVG can't divide by zero: a sum that isn't Null
// has had at least one counted row.
Variant TfrxAggregateItem::GetValue() const {
  Variant result = Null();
  if (ColumnValues.empty()) {
    if (AggFunction == 1)
      result = VarIsNull(Value) ? Null() : Value / Variant(RowCount);
    else if (AggFunction == 4)
      result = Variant(RowCount);
    else
      result = Value;
  } else {
    std::size_t c = static_cast<std::size_t>(Column);
    const Variant value = c < ColumnValues.size() ? ColumnValues[c] : Null();
    int count = c < ColumnCounts.size() ? ColumnCounts[c] : 0;
    if (AggFunction == 1)
      result = VarIsNull(value) ? Null() : value / Variant(count);
    else if (AggFunction == 4)
      result = Variant(count);
    else
      result = value;
  }
  // An accumulator without values shows 0. AggregateLookup can thus use Null to say that no
  // accumulator matched.
  return VarIsNull(result) ? Variant(0) : result;
}

// From here AddValue gathers rows apart from the page's totals, so a page footer printed meanwhile
// leaves them out. A second call while keeping is ignored; it would wipe the rows gathered so far.
void TfrxAggregateItem::StartKeeping() {
  if (!InPageFooter || Keeping) return;
  Keeping = true;
  KeepCount = 0;
  KeepValue = Null();
}

// Merges the kept rows into the totals. A sum of 100 over 3 rows and a kept 40 over 2 become 140
// over 5, which also gives AVG the right weighting, as it holds a sum and a count rather than a
// mean.
void TfrxAggregateItem::EndKeeping() {
  if (!InPageFooter || !Keeping) return;
  Keeping = false;
  RowCount += KeepCount;
  if (VarIsNull(Value)) {
    Value = KeepValue;
  } else if (!VarIsNull(KeepValue)) {
    if (AggFunction == 2) {
      if (KeepValue < Value) Value = KeepValue;
    } else if (AggFunction == 3) {
      if (KeepValue > Value) Value = KeepValue;
    } else {
      Value = Value + KeepValue;
    }
  }
  KeepCount = 0;
  KeepValue = Null();
}

// Goes back one row only: a second call finds FCanUndo false and does nothing. FLastTaken and
// FLastCounted stay for RedoLastValue.
void TfrxAggregateItem::UndoLastValue() {
  if (!FCanUndo) return;
  RowCount = UndoCount;
  Value = UndoValue;
  FCanUndo = false;
  FUndone = true;
}

void TfrxAggregateItem::RedoLastValue() {
  if (!FUndone) return;
  FUndone = false;
  // The snapshot is taken again from the totals as they are now, since a reset may have emptied
  // them after the undo. If 30 was taken out of 130 and the totals were then reset, the new total
  // starts at 30, and undoing it once more leads back to empty.
  UndoCount = RowCount;
  UndoValue = Value;
  if (FLastCounted) ++RowCount;
  Combine(AggFunction, Value, FLastTaken);
  FCanUndo = true;
}

// ---------------------------------------------------------------- the list

TfrxAggregateList::TfrxAggregateList(TfrxReport* AReport) : FReport(AReport) {}

TfrxAggregateList::~TfrxAggregateList() = default;

void TfrxAggregateList::Clear() { FItems.clear(); }

// Walks from each master data band to its footer, its group footers and its sub data bands. Each
// call found gets the data band it was reached from as its default band.
void TfrxAggregateList::AddPageAggregates(TfrxReportPage* Page) {
  auto scanData = [this](auto& self, TfrxDataBand* D) -> void {
    ScanBand(D->LinkedFooter, D);
    if (D->LinkedGroup)
      for (TfrxBand* g : D->LinkedGroup->SubBands()) ScanBand(g->LinkedFooter, D);
    // The texts of a vertical band itself are scanned too, not only those of its footer.
    if (D->Vertical())
      for (int i = 0; i < D->ObjectCount(); ++i)
        if (auto* memo = KindOf<TfrxCustomMemoView>(D->Objects(i))) AddMemoAggregates(memo, D);
    for (TfrxBand* sub : D->SubBands())
      if (auto* d = KindOf<TfrxDataBand>(sub)) self(self, d);
  };
  // Page footer, column footer and summary belong to no data band, so their calls default to the
  // first horizontal master band. Vertical bands don't qualify: without a horizontal one, those
  // three are not scanned.
  TfrxDataBand* firstMaster = nullptr;
  for (TfrxComponent* c : Page->MasterBands())
    if (auto* d = KindOf<TfrxDataBand>(c)) {
      if (!firstMaster) firstMaster = d;
      scanData(scanData, d);
    }
  for (TfrxComponent* c : Page->VMasterBands())
    if (auto* d = KindOf<TfrxDataBand>(c)) scanData(scanData, d);
  if (!firstMaster) return;
  // The first band of each kind, found in one pass over the page's objects.
  const TClass kinds[] = {TfrxPageFooter::StaticClass(), TfrxColumnFooter::StaticClass(),
                          TfrxReportSummary::StaticClass()};
  TfrxBand* first[3] = {nullptr, nullptr, nullptr};
  int missing = 3;
  for (int i = 0; i < Page->ObjectCount() && missing > 0; ++i) {
    auto* band = KindOf<TfrxBand>(Page->Objects(i));
    if (!band) continue;
    for (int k = 0; k < 3; ++k)
      if (!first[k] && band->InheritsFrom(kinds[k])) {
        first[k] = band;
        --missing;
      }
  }
  for (TfrxBand* band : first) ScanBand(band, firstMaster);
}

// A null Band scans nothing, so callers pass a missing footer without a test. Child bands are
// scanned with the same default band.
void TfrxAggregateList::ScanBand(TfrxBand* Band, TfrxDataBand* DefaultBand) {
  for (TfrxBand* b = Band; b; b = b->Child()) {
    for (TfrxComponent* o : b->AllObjects())
      if (auto* memo = KindOf<TfrxCustomMemoView>(o)) AddMemoAggregates(memo, DefaultBand);
    // A chain that came back would never end; the child setter refuses one, the loop checks.
    if (b->Child() == Band) break;
  }
}

void TfrxAggregateList::AddMemoAggregates(TfrxCustomMemoView* Memo, TfrxDataBand* DefaultBand) {
  if (!Memo->AllowExpressions()) return;
  const String& delimiters = Memo->ExpressionDelimiters();
  // Delimiters such as "[,]" are split at the comma into "[" and "]". Without a comma there is no
  // closing part, and the text gets no accumulators.
  std::size_t comma = delimiters.find(',');
  String open = comma == String::npos ? delimiters : delimiters.substr(0, comma);
  String close = comma == String::npos ? String() : Copy(delimiters.substr(comma + 1), 1, 255);
  if (open.empty() || close.empty()) return;
  // AddCall reads both fields, so they are set before the scan begins.
  FMemo = Memo;
  FDefaultBand = DefaultBand;
  // Positions count UTF-16 units, as the text object counts them when it expands the text.
  WideString text = Utf8ToUtf16(Memo->Text()), openW = Utf8ToUtf16(open), closeW = Utf8ToUtf16(close);
  std::size_t i = 0;
  while ((i = text.find(openW, i)) != WideString::npos) {
    int start = static_cast<int>(i) + 1, end = 0;
    WideString inner;
    ScanBracketedExpressionW(text, openW, closeW, start, end, inner);
    if (!inner.empty()) ScanText(Utf16ToUtf8(inner), 0);
    // Going at least past the opening delimiter keeps the loop moving even when the scanner finds
    // no closing one.
    i = std::max(static_cast<std::size_t>(end), i + openW.size());
  }
  FMemo = nullptr;
}

void TfrxAggregateList::ScanText(const String& Text, int Depth) {
  if (Depth > kMaxScanDepth) return;
  String whole = Trim(Text);
  TfrxVariables* variables = FReport->Variables();
  int index = variables->FindIndex(whole);
  // A text that is just a variable's name is replaced by the variable's value, so a SUM call kept
  // in a variable is found as well.
  if (!whole.empty() && index >= 0) {
    ScanText(VarToStr(variables->ItemAt(index)->Value()), Depth + 1);
    return;
  }
  // A plain dataset field holds no call, and its name must not be taken for a variable.
  TfrxDataSet* ds = nullptr;
  String field;
  FReport->SplitDataSetField(whole, ds, field);
  if (ds && !field.empty()) return;

  const String& s = Text;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsOperatorChar(c)) {
      ++i;
    } else if (c == '\'' || c == '"') {
      std::size_t q = s.find(static_cast<char>(c), i + 1);
      i = q == String::npos ? s.size() : q + 1;
    } else if (c == '(' || c == '<') {
      // Without a closing character the inner part is the rest of the text. It is still scanned,
      // and i then lies past the end and stops the loop.
      std::size_t close = MatchingClose(s, i, static_cast<char>(c), c == '(' ? ')' : '>');
      ScanText(s.substr(i + 1, close - i - 1), Depth + 1);
      i = close + 1;
    } else {
      std::size_t j = i;
      while (j < s.size() && !IsNameDelimiter(static_cast<unsigned char>(s[j]))) ++j;
      String name = s.substr(i, j - i);
      // The parenthesis must follow the name directly. The arguments aren't scanned themselves, so
      // a call inside a call gets no accumulator of its own.
      if (j < s.size() && s[j] == '(' && IsAggregateName(name)) {
        std::size_t close = MatchingClose(s, j, '(', ')');
        AddCall(s.substr(i, std::min(close, s.size() - 1) - i + 1));
        i = close + 1;
      } else {
        int v = variables->FindIndex(name);
        if (v >= 0) ScanText(VarToStr(variables->ItemAt(v)->Value()), Depth + 1);
        i = j;
      }
    }
  }
}

void TfrxAggregateList::AddCall(const String& Call) {
  auto item = std::make_unique<TfrxAggregateItem>();
  std::size_t paren = Call.find('(');
  item->AggFunction = AggregateFunctionOf(Call.substr(0, paren));
  std::size_t last = Call.rfind(')');
  String inner = last != String::npos && last > paren ? Call.substr(paren + 1, last - paren - 1) : Call.substr(paren + 1);
  std::vector<String> args = SplitArguments(inner);
  auto arg = [&args](std::size_t i) { return i < args.size() ? args[i] : String(); };
  // COUNT has no expression and its arguments move up by one. In SUM(<A."x">, Band1, 2) the
  // expression is <A."x">, the band Band1 and the flags 2, which makes a running total;
  // COUNT(Band1, 2) means the same band and flags.
  std::size_t bandArg = item->AggFunction == 4 ? 0 : 1;
  if (item->AggFunction != 4) item->Expression = arg(0);

  item->DataBand = FDefaultBand;
  // A name that is missing, unknown or not that of a data band leaves the default band in place.
  String bandName = arg(bandArg);
  if (!bandName.empty())
    if (auto* d = KindOf<TfrxDataBand>(FReport->FindObject(bandName))) item->DataBand = d;
  String flagsText = arg(bandArg + 1);
  int flags = flagsText.empty() ? 0 : StrToInt(flagsText);
  item->CountInvisible = (flags & 1) != 0;
  item->RunningTotal = (flags & 2) != 0;

  TfrxBand* parent = KindOf<TfrxBand>(FMemo->Parent());
  // A footer or summary recorded as the text's original band goes before its present parent.
  // AggregateLookup and ResetBand compare this pointer, so it has to be the band that later shows
  // the call.
  if (TfrxComponent* original = FMemo->OriginalBand)
    if (KindOf<TfrxReportSummary>(original) || KindOf<TfrxPageFooter>(original) || KindOf<TfrxFooter>(original) ||
        KindOf<TfrxGroupFooter>(original))
      parent = static_cast<TfrxBand*>(original);
  item->ParentBand = parent;
  item->InPageFooter = KindOf<TfrxPageFooter>(parent) != nullptr;
  item->Report = FReport;
  item->TextObjectName = FMemo->Name();
  item->CallText = Trim(Call);
  item->Reset(true);
  FItems.push_back(std::move(item));
}

void TfrxAggregateList::AddValues(TfrxDataBand* DataBand, int Column) {
  for (auto& item : FItems) {
    if (item->DataBand != DataBand) continue;
    // The column is stored even when the row is then skipped because its band is invisible and the
    // call lacks flag 1.
    item->Column = Column;
    if (!DataBand->Visible() && !item->CountInvisible) continue;
    item->AddValue();
  }
}

void TfrxAggregateList::UndoLastValue(TfrxDataBand* DataBand) {
  for (auto& item : FItems)
    if (item->DataBand == DataBand) item->UndoLastValue();
}

void TfrxAggregateList::RedoLastValue(TfrxDataBand* DataBand) {
  for (auto& item : FItems)
    if (item->DataBand == DataBand) item->RedoLastValue();
}

// The first accumulator that agrees in everything answers. The expression must be written as in
// the call, apart from case and outer blanks, and is empty for COUNT. The flags have to match as
// well, while a null DataBand accepts whichever band the call names.
Variant TfrxAggregateList::AggregateLookup(TfrxBand* ParentBand, int Column, int Flags, TfrxDataBand* DataBand,
                                           const String& Expression, const String& FunctionName) {
  int function = AggregateFunctionOf(FunctionName);
  String expression = Trim(Expression);
  for (auto& item : FItems) {
    if (item->ParentBand != ParentBand || item->AggFunction != function) continue;
    if (!SameText(item->Expression, expression)) continue;
    if (DataBand && item->DataBand != DataBand) continue;
    if (item->CountInvisible != ((Flags & 1) != 0) || item->RunningTotal != ((Flags & 2) != 0)) continue;
    item->Column = Column;
    return item->GetValue();
  }
  return Null();
}

void TfrxAggregateList::ResetBand(TfrxBand* Band) {
  for (auto& item : FItems)
    if (item->ParentBand == Band) item->Reset();
}

void TfrxAggregateList::ResetAll() {
  for (auto& item : FItems) item->Reset(true);
}

void TfrxAggregateList::StartKeeping() {
  for (auto& item : FItems) item->StartKeeping();
}

void TfrxAggregateList::EndKeeping() {
  for (auto& item : FItems) item->EndKeeping();
}

// Must name the same functions as AggregateFunctionOf: a name accepted here but unknown there
// would be treated as COUNT.
bool IsAggregateName(const String& Name) {
  const String n = UpperCase(Name);
  return n == "SUM" || n == "MIN" || n == "MAX" || n == "AVG" || n == "COUNT";
}
