// Running values of footers: slots registered on data bands, accumulated per record, read by
// the footer that shows them and reset after it prints.
//
// A slot starts unset (Null): the first accumulated value is MIN's and MAX's first candidate,
// and a slot that took in nothing reads 0. Each slot counts the records it took in, so AVG
// divides by the records actually summed (hidden records without the flag are neither summed
// nor counted).
#include "report_legacy/FR_Class.h"

#include "report_legacy/FR_Pars.h"
#include "report_legacy/FR_Utils.h"

#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"

#include <vector>

// ================================================================ the band

TfrBand::TfrBand(int AKind, TfrPage* APage)
    : OwnerPage(APage), AggregateValues(std::make_unique<TfrVariables>()), SlotCounts(std::make_unique<TfrVariables>()),
      Kind(AKind), BandMemo(std::make_unique<TStringList>()), BandScript(std::make_unique<TStringList>()) {}

TfrBand::~TfrBand() {
  // The chain is freed iteratively: a long chain would otherwise recurse once per band.
  TfrBand* next = NextOfKind;
  // Unlinking the chain here, and each band before its delete, leaves every deleted band's own
  // destructor nothing to follow, so a band is freed once and by this loop.
  NextOfKind = nullptr;
  while (next) {
    TfrBand* after = next->NextOfKind;
    next->NextOfKind = nullptr;
    delete next;
    next = after;
  }
}

// Null comes back as null. In a chain A, B, C where A alone has a Source, C answers with A, so the
// three share A's counters.
TfrBand* LineBand(TfrBand* Band) {
  if (!Band || Band->Source) return Band;
  TfrBand* first = Band;
  while (first->PrevOfKind) first = first->PrevOfKind;
  return first;
}

// ================================================================ keys

namespace {

// A slot key taken apart. Code stays 0 for text with too few fields; 0 lies below Sum, so
// Accumulate passes such a slot over.
struct TSlotKey {
  String Column;  // empty for plain slots
  String BandName;
  int Code = 0;
  String Expression;
  String Flag;
};

// A field counts once its separator is found, and text behind the last separator is dropped.
std::vector<String> KeyFields(const String& Key) {
  std::vector<String> f;
  std::size_t p = 0;
  for (std::size_t e; (e = Key.find(fragg::Sep, p)) != String::npos; p = e + 1) f.push_back(Key.substr(p, e - p));
  return f;
}

TSlotKey ParseKey(const String& Key) {
  std::vector<String> f = KeyFields(Key);
  TSlotKey k;
  std::size_t i = 0;
  // MakeKey writes four fields, so a fifth can only be the column in front. With | for the
  // separator, 3|Foot|code|x|1| gives Column 3, while Foot|code|x|1| leaves Column empty.
  if (f.size() >= 5) k.Column = f[i++];
  if (f.size() < i + 4) return k;
  k.BandName = f[i];
  k.Code = f[i + 1].empty() ? 0 : static_cast<unsigned char>(f[i + 1][0]);
  k.Expression = f[i + 2];
  k.Flag = f[i + 3];
  return k;
}

// The closing separator makes an empty flag still count as the fourth field. Slots are found by
// this text, so registering and reading must pass the same band name, code, expression and flag.
String MakeKey(const String& BandName, int Code, const String& Expression, const String& Flag) {
  return BandName + fragg::Sep + static_cast<char>(Code) + fragg::Sep + Expression + fragg::Sep + Flag + fragg::Sep;
}

// Cross-tab loops number columns from 1, so 0 means no column and doubles as the template's column
// field.
int CurrentColumn() { return frState().CurrentPage ? frState().CurrentPage->CrossColumnNo : 0; }

// The data kind whose records a footer kind shows when the call names no band.
int ImpliedDataKind(int FooterKind) {
  switch (FooterKind) {
    case btReportSummary: case btPageFooter: case btMasterFooter: case btGroupFooter: return btMasterData;
    case btDetailFooter: return btDetailData;
    case btSubDetailFooter: return btSubDetailData;
    case btCrossFooter: return btCrossData;
    default: return -1;
  }
}

// Null, empty and unconvertible values count as 0, so a text value adds nothing to a sum instead
// of stopping the run.
double Number(const Variant& v) {
  if (VarIsNull(v) || VarIsEmpty(v)) return 0;
  try {
    return v.AsDouble();
  } catch (const Exception&) {
    return 0;
  }
}

}  // namespace

// ================================================================ slots

void TfrBand::SetAggregate(const String& Key, const Variant& Value) {
  // Both lists are written under one key, so each slot has its divisor. Setting an existing slot
  // again also restarts its count at 0.
  AggregateValues->SetVariable(Key, Value);
  SlotCounts->SetVariable(Key, Variant(0));
}

Variant TfrBand::GetAggregate(const String& Key) const {
  const int i = AggregateValues->IndexOf(Key);
  if (i < 0) return Variant(0);
  const Variant v = AggregateValues->Value(i);
  if (VarIsNull(v) || VarIsEmpty(v)) return Variant(0);
  // An AVG slot holds the running sum and is divided only when read: a sum of 30 over 4 records
  // gives 7.5.
  if (ParseKey(Key).Code == fragg::Avg) {
    const int count = SlotCounts->Variable(Key).AsInteger();
    return count ? Variant(Number(v) / count) : Variant(0);
  }
  return v;
}

// Takes one record into the slots. Output calls it once a data band has printed, Show calls it for
// a hidden one, and EmitCross calls it per column while CrossColumnNo still names that column.
void TfrBand::Accumulate() {
  TfrVariables& slots = *AggregateValues;
  const String column = IntToStr(CurrentColumn());
  if (HasCross) {
    // Each per-column template gets its copy for the current column once.
    for (int i = 0; i < slots.Count(); ++i) {
      // The list grows while it is walked. An added copy starts with its own column number, so it
      // is not taken for a template in turn.
      const String key = slots.Name(i);
      if (!StartsStr(String("0") + fragg::Sep, key)) continue;
      const String copy = column + key.substr(1);
      if (slots.IndexOf(copy) < 0) SetAggregate(copy, Null());
    }
  }
  TfrParser* parser = TfrGlobals::Instance()->Parser.get();
  String lastExpression;
  Variant lastValue;
  bool haveLast = false;
  for (int i = 0; i < slots.Count(); ++i) {
    const String key = slots.Name(i);
    const TSlotKey k = ParseKey(key);
    // On a band with cross cells, plain slots, templates and the copies of other columns stay
    // untouched by this record.
    if (HasCross && (k.Column.empty() || k.Column == "0" || k.Column != column)) continue;
    if (k.Code < fragg::Sum || k.Code > fragg::Count) continue;
    Variant value = Variant(0);
    if (k.Code != fragg::Count) {
      // Neighbouring slots with the same expression, such as SUM and AVG of one field, share a
      // single evaluation per record.
      if (!haveLast || k.Expression != lastExpression) {
        lastValue = parser->Evaluate(k.Expression);
        lastExpression = k.Expression;
        haveLast = true;
      }
      // A Null result goes in as 0 and is counted: 10, Null and 20 average to 10, and MIN gives 0.
      value = VarIsNull(lastValue) || VarIsEmpty(lastValue) ? Variant(0) : lastValue;
    }
    // The test comes after the evaluation, so a hidden record still evaluates the expression even
    // if no slot takes the value in.
    if (!Shown && Trim(k.Flag) != "1") continue;
    const Variant current = slots.Value(i);
    // Unset must differ from 0: with a start value of 0, MIN over 5 and 8 would stay 0 instead of
    // giving 5.
    const bool unset = VarIsNull(current) || VarIsEmpty(current);
    Variant next;
    switch (k.Code) {
      case fragg::Min: next = unset || value < current ? value : current; break;
      case fragg::Max: next = unset || value > current ? value : current; break;
      case fragg::Count: next = Variant((unset ? 0 : current.AsInteger()) + 1); break;
      default: next = Variant((unset ? 0.0 : Number(current)) + Number(value)); break;
    }
    slots.SetValue(i, next);
    SlotCounts->SetVariable(key, Variant(SlotCounts->Variable(key).AsInteger() + 1));
  }
  ++AggregateCount;
}

void TfrBand::ResetValues() {
  if (Kind == btGroupHeader) {
    // A group begins: the conditions of this and the following group headers are taken now.
    TfrParser* parser = TfrGlobals::Instance()->Parser.get();
    for (TfrBand* b = this; b; b = b->NextOfKind)
      if (!b->GroupExpr.empty()) b->GroupValue = parser->EvalPostfix(b->GroupExpr);
    return;
  }
  if (!AggregateSource) return;
  TfrBand* src = AggregateSource;
  for (int i = 0; i < src->AggregateValues->Count(); ++i) {
    const String key = src->AggregateValues->Name(i);
    // Several footers can keep slots on one data band. Clearing just those that name this band
    // lets a report total run on while a group total starts afresh.
    if (!SameText(ParseKey(key).BandName, BandName)) continue;
    src->AggregateValues->SetValue(i, Null());
    src->SlotCounts->SetVariable(key, Variant(0));
  }
  src->AggregateCount = 0;
}

// ================================================================ the functions

Variant AggregateFunction(int Code, const String& p1, const String& p2, const String& p3) {
  // Works in two phases. While calls are collected, the data band in preparation gets a slot keyed
  // by the band that shows it; at run time the same key is rebuilt and read through
  // AggregateSource.
  TfrEngineState& s = frState();
  const String expression = Code == fragg::Count ? String() : p1;
  const String bandName = Trim(Code == fragg::Count ? p1 : p2);
  const String flag = Trim(Code == fragg::Count ? p2 : p3);
  TfrBand* active = s.CurrentBand;
  if (!active) return Variant("0");
  if (s.CollectingAggregates) {
    TfrBand* prep = s.PreparingBand;
    if (!prep) return Variant("0");
    if (bandName.empty() ? prep->Kind != ImpliedDataKind(active->Kind) : !SameText(bandName, prep->BandName))
      return Variant("0");
    String key = MakeKey(active->BandName, Code, expression, flag);
    // A footer row with cross cells needs one value per column, so it registers a template, which
    // Accumulate copies for each column it meets.
    if (active->Kind != btCrossFooter && active->HasCross) key = String("0") + fragg::Sep + key;
    prep->SetAggregate(key, Null());
    // Reading and ResetValues both depend on this link; a band without it reads "0" and resets no
    // slots.
    active->AggregateSource = prep;
    return Variant("0");
  }
  if (!active->AggregateSource) return Variant("0");
  // A cross cell takes two steps: EmitCells has pointed its AggregateSource at the row being
  // printed, and that row's own AggregateSource holds the slots. The key therefore carries the
  // row's name and the current column.
  if (active->Kind == btCrossData) {
    TfrBand* row = active->AggregateSource;
    if (!row->AggregateSource) return Variant("0");
    const String key = IntToStr(CurrentColumn()) + fragg::Sep + MakeKey(row->BandName, Code, expression, flag);
    return row->AggregateSource->GetAggregate(key);
  }
  return active->AggregateSource->GetAggregate(MakeKey(active->BandName, Code, expression, flag));
}

// ================================================================ finding the calls

TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(TStrings* Found)
    : FMatch(std::make_unique<TStringList>()), FFound(Found) {
  for (const char* n : {"AVG", "COUNT", "MAX", "MIN", "SUM"}) FMatch->Add(n);
  TfrReport* r = frState().CurrentReport;
  // The splitter gets a bare pointer to FMatch, which is declared before FSplitter in the class
  // and so is destroyed after it.
  FSplitter = std::make_unique<TfrFunctionSplitter>(FMatch.get(), Found, r ? r->Dictionary()->Variables.get() : nullptr);
}

// Defined here because unique_ptr needs the complete TfrFunctionSplitter to delete it, and the
// header only declares the name.
TAggregateFunctionsSplitter::~TAggregateFunctionsSplitter() = default;

void TAggregateFunctionsSplitter::SplitMemo(TStrings* Lines) {
  for (int i = 0; i < Lines->Count(); ++i) {
    const String line = Lines->Strings(i);
    std::size_t start = 0, finish = 0;
    while (start < line.size()) {
      const String inner = ReadBracketed(line, start, finish);
      // Leaves the line when no further bracketed part lies within it; otherwise the search goes
      // on behind the closing bracket, so several expressions in one line are found.
      if (start >= line.size() || finish >= line.size()) break;
      FSplitter->Split("[" + inner + "]");
      start = finish + 1;
    }
  }
}

void TAggregateFunctionsSplitter::SplitScript(TStrings* Lines) {
  if (Lines->Count() == 0) return;
  TfrInterpretator interpretator;
  TStringList compiled, errors;
  // The call search works on the compiled form, so the script is compiled into a local list first.
  interpretator.CompileScript(Lines, &compiled, &errors);
  TfrReport* r = frState().CurrentReport;
  interpretator.FindFunctionCalls(&compiled, FMatch.get(), r ? r->Dictionary()->Variables.get() : nullptr, FFound);
}
