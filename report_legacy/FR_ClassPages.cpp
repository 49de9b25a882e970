// Page formation: a report page's band views and objects become linked run-time bands; the
// page walks its data bands over their data sets with groups, headers and footers, and starts
// new pages and page columns.
#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_DBRel.h"
#include "report_legacy/FR_Pars.h"
#include "report_legacy/FR_Utils.h"

#include "core/Coord.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/Forms.h"
#include "report_legacy/FR_progr.h"

#include <algorithm>
#include <cassert>

namespace {

// Indexed by level minus one: DataLoop(1) walks kDataKinds[0], the master data bands, and each
// deeper level the next entry.
constexpr int kDataKinds[] = {btMasterData, btDetailData, btSubDetailData};

// Repeated values of the band's text objects print again.
void ForgetPrinted(TfrBand* b) {
  if (!b) return;
  for (TfrView* v : b->Items)
    if (auto* m = dynamic_cast<TfrMemoView*>(v)) m->LastPrintedText.clear();
}

// The table holds one head for each kind and further bands hang on NextOfKind, so both loops are
// needed to reach them all. A slot without a band view is visited too; callers test BandObject.
template <class F> void ForEachBand(const std::vector<TfrBand*>& table, F f) {
  for (TfrBand* first : table)
    for (TfrBand* b = first; b; b = b->NextOfKind) f(b);
}

}  // namespace

// ================================================================ preparing

void TfrPage::FreeBands() {
  for (TfrBand* first : BandTable) {
    // Sources are released along the whole chain before its head is deleted, because the walk
    // needs the links.
    for (TfrBand* b = first; b; b = b->NextOfKind) b->ReleaseSources();
    delete first;
  }
  BandTable.clear();
  // These point into the bands just deleted, as does OwnerBand in the objects, which outlive the
  // bands.
  LastShown = PendingBand = PrintingBand = nullptr;
  for (const auto& v : Objects) v->OwnerBand = nullptr;
}

// Takes one of three ways: a dialog page is shown at once, the final pass of a two-pass run
// rewinds the existing bands, and any other run rebuilds the bands from the page's objects.
void TfrPage::PrepareRun() {
  TfrReport* r = Running();
  if (Type == 1) {
    ShowDialog();
    Prepared = true;
    return;
  }
  if (r && r->TwoPass && r->FinalPass && !BandTable.empty()) {
    // The final pass of a two-pass run goes over the bands of the first pass again.
    for (const auto& v : Objects)
      if (auto* m = dynamic_cast<TfrMemoView*>(v.get())) m->LastPrintedText.clear();
    // Only the head of each kind is rewound here; DataLoop calls GoFirst for each data band it
    // walks.
    for (TfrBand* b : BandTable)
      if (b->Source) b->Source->GoFirst();
    return;
  }
  FreeBands();
  // The index in BandTable is the band kind, so a slot exists for every kind up to btNone. A kind
  // the page does not use has a band whose BandObject is null, which is what later code tests.
  for (int k = 0; k <= btNone; ++k) BandTable.push_back(new TfrBand(k, this));
  LinkBands();
  LineNo = 1;
  CrossColumnNo = 1;
  Prepared = true;
}

// A dialog page becomes a form with its controls; its script runs once, and unless it decided
// the form's result already the form is shown modally. Cancel cancels the report.
void TfrPage::ShowDialog() {
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  // The form is kept in the page after the dialog closes; FinishRun detaches the hosted controls
  // and destroys it.
  PageForm = std::make_unique<TForm>(nullptr);
  TForm* form = PageForm.get();
  for (const auto& v : Objects) {
    v->OwnerPage = this;
    if (auto* c = dynamic_cast<TfrControl*>(v.get())) c->PlaceOnForm(form);
    v->SetScriptProp("Visible", Variant(v->IsVisible()));
  }
  // Without objects, or when the page is hidden, only the script runs: no form is shown and
  // DialogCancelled stays as it was.
  if (Objects.empty() || !Visible) {
    RunScript(PageScript.get());
    return;
  }
  // A visible progress window is hidden while the dialog is up and shown again at the end; one
  // that was already hidden stays hidden.
  TfrProgressForm* progress = r ? r->ProgressForm() : nullptr;
  const bool progressShown = progress && progress->Visible();
  if (progressShown) progress->Hide();
  form->SetBorderStyle(static_cast<TFormBorderStyle>(BorderStyle));
  form->SetCaption(Caption);
  form->SetColor(Color);
  form->SetBounds(Left, Top, FormWidth, FormHeight);
  form->SetPosition(static_cast<TPosition>(Position));
  RunScript(PageScript.get());
  // A result set by the script replaces the modal call and writes DialogCancelled either way,
  // while a form shown modally can only set it to true.
  if (form->ModalResult() != mrNone) s.DialogCancelled = form->ModalResult() == mrCancel;
  else if (form->ShowModal() == mrCancel) s.DialogCancelled = true;
  if (progressShown) progress->Show();
}

// The order of steps matters. Cross bands claim their cells first, then bands of the other kinds
// take objects by Top, and what remains goes to btNone. Only then are the chains by kind complete,
// which the pairing of headers and footers, the lookup by name and the group lists rely on.
// Positions of claimed objects are rewritten relative to their bands.
void TfrPage::LinkBands() {
  TfrReport* r = Running();
  std::vector<TObject*>& notified = TfrGlobals::Instance()->NotificationList;
  for (const auto& v : Objects) {
    v->OwnerBand = nullptr;
    v->IsSelected = v->TypeCode != 2;  // not yet placed in a band
    // The notification list is global and may already hold this object from an earlier run, hence
    // the search before adding.
    if ((v->Flags & TfrView::AddInNotifyFlag) && std::find(notified.begin(), notified.end(), v.get()) == notified.end())
      notified.push_back(v.get());
    // A page marked here ignores FormNewPage and Breaked on its bands. Those flags are read when
    // that page links its own bands, so the mark has to be set before that.
    if (auto* sub = dynamic_cast<TfrSubReportView*>(v.get()); sub && r && sub->TargetPage < r->Pages()->Count())
      r->Pages()->Page(sub->TargetPage)->IsSubPage = true;
  }
  // Cross bands: the columns of a cross-tab; objects standing in their width are its cells.
  bool anyCross = false;
  for (const auto& o : Objects) {
    auto* view = dynamic_cast<TfrBandView*>(o.get());
    if (!view || view->BandType() < btCrossHeader || view->BandType() > btCrossFooter) continue;
    TfrBand* b = BandTable[static_cast<std::size_t>(view->BandType())];
    if (b->BandObject) continue;  // one band of each cross kind
    anyCross = true;
    b->BandObject = view;
    view->OwnerBand = b;
    b->BandMemo->Assign(&view->Memo);
    b->BandScript->Assign(view->EventScript.Count() > 0 ? &view->EventScript : &view->Memo);
    b->BandLeft = view->Left;
    b->BandWidth = view->Width;
    b->BandFlags = view->Flags;
    b->Shown = view->IsVisible();
    b->BandName = view->Name;
    b->BindSource(view->FormatText);
  }
  if (anyCross)
    for (const auto& po : Objects) {
      TfrView* v = po.get();
      if (!v->IsSelected || v->OwnerBand) continue;
      for (int kind : {btCrossHeader, btCrossData, btCrossFooter}) {
        TfrBand* b = BandTable[static_cast<std::size_t>(kind)];
        // The object must lie wholly within the band's width. With a band at 100 and 80 wide, an
        // object at 120 and 50 wide ends at 170, inside 180, and its Left becomes 20. IsSelected
        // stays true, so a row band can still take the same object below.
        if (!b->BandObject || v->Left < b->BandLeft || v->Left + v->Width > b->BandLeft + b->BandWidth) continue;
        v->Left -= b->BandLeft;
        v->OwnerBand = b;
        b->Items.push_back(v);
        break;
      }
    }
  // Bands of each kind, in page order; objects join the band whose height holds their Top.
  for (int kind = 0; kind <= btChild; ++kind) {
    if (kind >= btCrossHeader && kind <= btCrossFooter) continue;
    std::vector<TfrBand*> bands;
    for (const auto& o : Objects) {
      auto* view = dynamic_cast<TfrBandView*>(o.get());
      if (!view || view->BandType() != kind) continue;
      // The first view of a kind uses the band already in the table; each further one gets a band
      // of its own, chained after sorting.
      TfrBand* b = bands.empty() ? BandTable[static_cast<std::size_t>(kind)] : new TfrBand(kind, this);
      bands.push_back(b);
      b->BandObject = view;
      view->OwnerBand = b;
      b->BandMemo->Assign(&view->Memo);
      // A band's printing script is its OnBeforePrint text, kept in its Memo.
      b->BandScript->Assign(view->EventScript.Count() > 0 ? &view->EventScript : &view->Memo);
      b->BandTop = view->Top;
      b->BandHeight = view->Height;
      b->BandLeft = view->Left;
      b->BandWidth = view->Width;
      b->BandName = view->Name;
      b->BandFlags = view->Flags;
      b->Shown = view->IsVisible();
      b->ColumnIndex = 1;
      b->Stretched = view->Flags & frband::Stretched;
      b->PrintIfSubsetEmpty = view->Flags & frband::PrintIfSubsetEmpty;
      b->PrintChildIfInvisible = view->Flags & frband::PrintChildIfInvisible;
      b->FormNewPage = !IsSubPage && (view->Flags & frband::FormNewPage);
      b->Breaked = !IsSubPage && (view->Flags & frband::Breaked);
      b->BindSource(view->FormatText);
      // Ordinary objects, then cross cells (they keep their cross band), then sub-reports.
      for (int round = 0; round < 3; ++round)
        for (const auto& po : Objects) {
          TfrView* v = po.get();
          const bool sub = v->TypeCode == 3;
          const bool cell = v->OwnerBand != nullptr;
          if (!v->IsSelected || v->TypeCode == 2) continue;
          // The rounds fix the order in Items, and so do not depend on the order of the page's
          // objects: round 0 skips sub-reports and cells, round 1 takes cells only, round 2 takes
          // the remaining sub-reports.
          if ((round == 0 && (sub || cell)) || (round == 1 && !cell) || (round == 2 && (!sub || cell))) continue;
          // Both ends count: for a band at 100 and 20 high, a Top of 120 still belongs. Where two
          // bands touch, the one linked first gets the object.
          if (v->Top < b->BandTop || v->Top > b->BandTop + b->BandHeight) continue;
          // A cell ends up in the Items of two bands: its cross band stays the owner, and the row
          // band only notes HasCross.
          if (!cell) v->OwnerBand = b;
          else b->HasCross = true;
          v->Top -= b->BandTop;
          // Marks the object as placed, so no later band takes it and its Top is not shifted
          // twice.
          v->IsSelected = false;
          b->Items.push_back(v);
        }
    }
    if (bands.empty()) continue;
    // NextOfKind must run from top to bottom, since the pairing of headers, footers and groups
    // goes by it. Bands with equal tops keep their order among the page's objects.
    std::stable_sort(bands.begin(), bands.end(), [](TfrBand* a, TfrBand* b) { return a->BandTop < b->BandTop; });
    for (std::size_t i = 0; i < bands.size(); ++i) {
      bands[i]->PrevOfKind = i ? bands[i - 1] : nullptr;
      bands[i]->NextOfKind = i + 1 < bands.size() ? bands[i + 1] : nullptr;
    }
    // The topmost band becomes the head, which need not be the one that was in the table before.
    // KindLast is set on the head only.
    BandTable[static_cast<std::size_t>(kind)] = bands.front();
    bands.front()->KindLast = bands.back();
  }
  // Objects outside every band.
  TfrBand* none = BandTable[btNone];
  // These keep their page coordinates. Cells are passed over even if no row band took them,
  // because they have a cross band as owner.
  for (const auto& po : Objects)
    if (po->IsSelected && !po->OwnerBand && po->TypeCode != 2) {
      po->OwnerBand = none;
      po->IsSelected = false;
      none->Items.push_back(po.get());
    }
  LinkDataLevels();
  // A cross data band's list of "band=data set;" pairs gives rows their own columns.
  TfrBand* crossData = Band(btCrossData);
  // An example is "Band1=SetA;Band2=SetB". Parts without an equals sign are skipped, and the first
  // pair that names a band wins. OwnsCrossSource records whether FindDataset created the data set
  // for this band.
  if (crossData->BandObject && crossData->BandObject->FormatText.find(';') != String::npos) {
    for (const String& pair : SplitList(crossData->BandObject->FormatText)) {
      const std::size_t eq = pair.find('=');
      if (eq == String::npos) continue;
      const String bandName = Trim(pair.substr(0, eq)), dataSet = Trim(pair.substr(eq + 1));
      for (int k = btMasterHeader; k <= btChild; ++k)
        for (TfrBand* b = Band(k); b; b = b->NextOfKind)
          if (b->BandObject && SameText(b->BandName, bandName) && !b->CrossSource) {
            bool created = false;
            b->CrossSource = FindDataset(dataSet, created);
            b->OwnsCrossSource = created;
          }
    }
  }
  // Child bands and groups by name; a name that names nothing links nothing.
  auto byName = [this](const String& name) -> TfrBand* {
    if (name.empty()) return nullptr;
    // Searches by kind and then from top to bottom, so of several bands with one name the first in
    // that order is found.
    for (int k = 0; k <= btChild; ++k)
      for (TfrBand* b = BandTable[static_cast<std::size_t>(k)]; b; b = b->NextOfKind)
        if (b->BandObject && SameText(b->BandName, name)) return b;
    return nullptr;
  };
  ForEachBand(BandTable, [&](TfrBand* b) {
    if (b->BandObject && !b->BandObject->ChildBand.empty()) b->ChildLink = byName(b->BandObject->ChildBand);
  });
  // A chain of child bands that leads back into itself would print for ever: the link that
  // closes the circle links nothing.
  ForEachBand(BandTable, [](TfrBand* b) {
    std::vector<TfrBand*> chain{b};
    // With A to B to C and back to A, the walk from A collects A, B and C, then clears C's link. A
    // band that names itself loses its link at once. PrepareObjects also follows ChildLink to its
    // end and needs this.
    for (TfrBand* c = b; c->ChildLink; c = c->ChildLink) {
      if (std::find(chain.begin(), chain.end(), c->ChildLink) != chain.end()) {
        c->ChildLink = nullptr;
        break;
      }
      chain.push_back(c->ChildLink);
    }
  });
  if (Band(btMasterData)->BandObject) {
    for (TfrBand* g = Band(btGroupHeader); g && g->BandObject; g = g->NextOfKind) {
      TfrBand* data = byName(g->BandObject->Master);
      // A group whose Master names no data band belongs to the first master data band.
      if (!data || !IsDataKind(data->Kind)) data = Band(btMasterData);
      // Groups are appended in page order, so GroupFirst is the outermost group of the data band
      // and GroupLast the innermost. DataLoop depends on this order for headers and footers.
      g->GroupPrev = data->GroupLast;
      if (data->GroupLast) data->GroupLast->GroupNext = g;
      else data->GroupFirst = g;
      data->GroupLast = g;
    }
  }
  // At least one column keeps the division below from dividing by zero.
  if (Columns < 1) Columns = 1;
  // The gaps between columns are taken off before dividing: margins at 40 and 760 with three
  // columns and a gap of 15 give (720 - 30) / 3 = 230. The sum is done in 64 bits and then clamped
  // to a coordinate.
  ColumnWidth = ClampCoord((Int64(RightMarginPx()) - LeftMarginPx() - Int64(Columns - 1) * ColumnGap) / Columns);
}

void TfrPage::LinkDataLevels() {
  for (int level = 0; level < 3; ++level) {
    // Relies on header, data and footer kinds standing next to each other in the enumeration,
    // level after level.
    const int header = btMasterHeader + 3 * level, data = header + 1, footer = header + 2;
    for (TfrBand* h = Band(header); h && h->BandObject; h = h->NextOfKind)
      for (TfrBand* d = Band(data); d && d->BandObject; d = d->NextOfKind)
        if (h->BandTop + h->BandHeight < d->BandTop) {
          // A header looks only at the first data band that starts below its bottom edge. If that
          // band already has a header, this one stays unpaired instead of moving on to the next.
          if (!d->OwnHeader) {
            d->OwnHeader = h;
            h->OwnerData = d;
          }
          break;
        }
    for (TfrBand* f = Band(footer); f && f->BandObject; f = f->NextOfKind) {
      TfrBand* found = nullptr;
      // The last match wins, so a footer goes to the nearest data band ending at or above it. A
      // second footer for the same band stays unpaired.
      for (TfrBand* d = Band(data); d && d->BandObject; d = d->NextOfKind)
        if (d->BandTop + d->BandHeight <= f->BandTop) found = d;
      if (found && !found->OwnFooter) {
        found->OwnFooter = f;
        f->OwnerData = found;
      }
    }
  }
  // Group footers pair with group headers from the inside out.
  std::vector<TfrBand*> headers, footers;
  for (TfrBand* g = Band(btGroupHeader); g && g->BandObject; g = g->NextOfKind) headers.push_back(g);
  for (TfrBand* f = Band(btGroupFooter); f && f->BandObject; f = f->NextOfKind) footers.push_back(f);
  // With headers G1, G2, G3 and footers F1, F2, the pairs are G3 with F1 and G2 with F2, and G1
  // has no footer.
  for (std::size_t i = 0; i < headers.size() && i < footers.size(); ++i)
    headers[headers.size() - 1 - i]->OwnFooter = footers[i];
}

// Needs the bands that PrepareRun linked. The final pass of a two-pass run skips it, because field
// bindings and aggregate slots remain from the first pass.
void TfrPage::PrepareObjects() {
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  if (!r || Type == 1 || (r->TwoPass && r->FinalPass)) return;
  // Objects that show one field: the field is known before the first record.
  for (const auto& v : Objects) {
    String text = v->Memo.Text();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    auto* m = dynamic_cast<TfrMemoView*>(v.get());
    if (text.size() <= 2 || text[0] != '[' || (m && (m->Flags & frmemo::TextOnly))) continue;
    const std::size_t close = text.rfind(']');
    if (close == String::npos || close < 1) continue;
    // For "[Orders.Total]" the closing bracket is at index 13, so the 12 characters from index 1
    // give "Orders.Total".
    const String name = text.substr(1, close - 1);
    v->BoundDataSet = nullptr;
    v->BoundFieldName.clear();
    s.CurrentBand = v->OwnerBand;
    // A variable takes its data set and field from the dictionary's cache; one without a cache
    // entry stays unbound. Either way it is not tried as a field reference.
    if (r->Dictionary()->IsVariable(name)) {
      for (const auto& c : r->Dictionary()->Cache)
        if (SameText(c.Name, name)) {
          v->BoundDataSet = c.DataSet;
          v->BoundFieldName = c.FieldName;
        }
      continue;
    }
    TComponent* component = r->UseDefaultDataSetName() ? CurrentBandDataSet() : nullptr;
    String field;
    ParseFieldReference(name, component, field);
    if (!field.empty()) {
      // The reference may lead to a report data set that wraps the real one, or to a data set
      // itself; BoundDataSet gets the inner one.
      if (auto* db = dynamic_cast<TfrDBDataSet*>(component)) v->BoundDataSet = db->SourceDataSet();
      else v->BoundDataSet = dynamic_cast<TDataSet*>(component);
      v->BoundFieldName = field;
    }
  }
  // Aggregate calls become slots of the data bands they count.
  static const std::vector<int> kShowing[] = {{3, 15, 6, 17, 1}, {3, 15, 6, 9, 17, 1}, {3, 15, 6, 9, 12, 17, 1}};
  TRestore<bool> collecting(s.CollectingAggregates, true);
  TRestore<TfrBand*> preparing(s.PreparingBand, nullptr);
  TRestore<TfrBand*> active(s.CurrentBand, nullptr);
  auto search = [&](TfrBand* band) {
    TStringList found;
    TAggregateFunctionsSplitter splitter(&found);
    // Aggregate calls are gathered from the band's script, the texts of its text objects and the
    // scripts of all its objects.
    splitter.SplitScript(band->BandScript.get());
    for (TfrView* v : band->Items) {
      if (dynamic_cast<TfrMemoView*>(v)) splitter.SplitMemo(&v->Memo);
      splitter.SplitScript(&v->EventScript);
    }
    s.CurrentBand = band;
    // Evaluated for its effect while CollectingAggregates is set; the value is dropped.
    // PreparingBand names the data band being counted and CurrentBand the band that holds the
    // call.
    for (int i = 0; i < found.Count(); ++i) TfrGlobals::Instance()->Parser->Evaluate(found.Strings(i));
  };
  try {
    for (int level = 0; level < 3; ++level)
      for (TfrBand* d = Band(kDataKinds[level]); d; d = d->NextOfKind) {
        // The first data band of a level is searched even without a source; further ones only if
        // they have one.
        if (d != Band(kDataKinds[level]) && !d->Source) continue;
        s.PreparingBand = d;
        for (int kind : kShowing[level]) {
          // The first band of a kind is searched with its chain of child bands, and the others of
          // that kind without theirs.
          for (TfrBand* b = Band(kind); b; b = b->ChildLink) search(b);
          for (TfrBand* b = Band(kind)->NextOfKind; b; b = b->NextOfKind) search(b);
        }
      }
  } catch (const Exception& e) {
    // The handler stands outside the loops, so the first failing expression ends the collection
    // for the remaining bands too.
    r->BuildExpressionError(e);
  }
}

// ================================================================ forming the page

void TfrPage::ShowBand(TfrBand* B) {
  // Null is accepted, so callers can pass optional links such as OwnFooter without a test.
  if (!B) return;
  // In RecordMode nothing prints; the band is queued with action 0. DataLoop adds action 1 for the
  // start of a data set and 2 for a step to the next record, and ReplayRecords carries them out
  // later.
  if (RecordMode) Records.emplace_back(B, 0);
  else B->Show();
}

// Returns true when output has to stop and false once the records are used up. PlayIndex moves on
// only after a record is finished, so the next call resumes with the one that was interrupted.
bool TfrPage::ReplayRecords() {
  while (PlayIndex < static_cast<int>(Records.size())) {
    auto [band, action] = Records[static_cast<std::size_t>(PlayIndex)];
    if (action == 1) {
      if (band->Source) band->Source->GoFirst();
      band->LocalLine = 1;
      ForgetPrinted(band);
    } else if (action == 2) {
      if (band->Source) band->Source->GoNext();
      ++LineNo;
      ++band->LocalLine;
      ++band->GlobalLine;
    } else if (PendingBand) {
      // While a band is pending only its sub-reports are continued; the band itself is not shown
      // again. Here false means unfinished, whereas for Show true means stop.
      if (!PendingBand->RunSubReports(true)) return true;
    } else if (band->Show()) {
      return true;
    }
    ++PlayIndex;
  }
  return false;
}

void TfrPage::ShowBandByName(const String& AName) {
  if (BandTable.empty()) return;  // the page is not running
  for (int k = 0; k <= btNone; ++k)
    for (TfrBand* b = Band(k); b; b = b->NextOfKind)
      if (b->BandObject && SameText(b->BandName, AName)) {
        b->Show();
        return;
      }
}

namespace {

void AddPreparedPage(TfrPage* page) { Root()->PreparedPages()->Add(page); }

void FireEndPage(int index) {
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  if (r && r->OnEndPage()) r->OnEndPage()(index);
  // The root report's handler is called as well when another report is running; the comparison
  // prevents a second call when both are the same.
  if (s.RootReport && s.RootReport != r && s.RootReport->OnEndPage()) s.RootReport->OnEndPage()(index);
}

}  // namespace

// Page footers of every prepared page from the one being filled to the last (a cross-tab row
// may have added several).
void TfrPage::ShowFooters() {
  TfrEngineState& s = frState();
  TfrBand* footer = Band(btPageFooter);
  const int count = Root()->PreparedPages()->Count();
  // On page 0 without OnFirstPage the loop is skipped, so neither footers nor end-of-page events
  // come from here, but PageIndex still moves on.
  if (s.PageIndex != 0 || (footer->BandFlags & frband::OnFirstPage)) {
    for (; s.PageIndex < count; ++s.PageIndex) {
      if (s.AppendToPrevious && s.FooterPending) continue;
      FireEndPage(s.PageIndex);
      ShowBand(footer);
    }
  }
  // PageIndex now equals the index that the next added page gets, which the assertion in OpenPage
  // checks. With three pages and PageIndex at 1, footers go to pages 1 and 2 and PageIndex becomes
  // 3.
  s.PageIndex = count;
}

// The bands a new page or column prints itself (footers, overlay, page and column headers,
// repeated headers) print where they fall: one that does not fit, or asks for a page of its
// own, would open another page that prints it again, for ever.
void TfrPage::NewPage() {
  if (OpeningPage) return;
  TRestore<bool> opening(OpeningPage, true);
  OpenPage();
}

void TfrPage::OpenPage() {
  TfrEngineState& s = frState();
  if (TfrReport* r = Running()) r->Progress(s.PageIndex + 1);
  // Must come before the column is reset, so that the footer prints in the column being left.
  // FormPage sets RepeatHeadersOff during the summary, when this footer is already out.
  if (!RepeatHeadersOff) ShowBand(Band(btColumnFooter));
  ColumnNo = 0;
  ShiftX = LeftMarginPx();
  ShowFooters();
  BottomY = BottomMarginPx();
  const int pageBefore = s.PageIndex;
  AddPreparedPage(this);
  // A page break fills a new prepared page: the last one, after every page filled before.
  assert(s.PageIndex == Root()->PreparedPages()->Count() - 1 && s.PageIndex >= pageBefore);
  (void)pageBefore;
  // From here on the output is on a page of its own and no longer continues the previous one.
  s.AppendToPrevious = false;
  ShowBand(Band(btOverlay));
  PosY = TopMarginPx();
  ShowBand(Band(btPageHeader));
  ShowBand(Band(btColumnHeader));
}

void TfrPage::NewColumn(TfrBand* B) {
  if (OpeningPage) return;
  TRestore<bool> opening(OpeningPage, true);
  if (ColumnNo < Columns - 1) {
    ShowBand(Band(btColumnFooter));
    ++ColumnNo;
    // The next column is one of the page's columns.
    assert(ColumnNo >= 1 && ColumnNo < Columns);
    ShiftX += ColumnWidth + ColumnGap;
    PosY = ColumnTopY;
    ShowBand(Band(btColumnHeader));
  } else {
    // Calls OpenPage directly, because NewPage would return at once while OpeningPage is set.
    OpenPage();
  }
  // Stops at B when B is itself a group header, so only the groups outside it repeat: with G1 and
  // G2, a break at G2 repeats G1, while a break at a data band repeats both where flagged.
  for (TfrBand* g = Band(btGroupHeader); g && g != B; g = g->NextOfKind)
    if (g->BandObject && (g->BandFlags & frband::RepeatHeader) && !RepeatHeadersOff) {
      TRestore<bool> keep(g->ResetSuspended, true);
      ShowBand(g);
    }
  if (B && IsDataKind(B->Kind) && B->OwnHeader && (B->OwnHeader->BandFlags & frband::RepeatHeader)) {
    TRestore<bool> keep(B->OwnHeader->ResetSuspended, true);
    ShowBand(B->OwnHeader);
  }
}

void TfrPage::ShowStack() {
  std::vector<TfrBand*> bands;
  // The stack is emptied before anything prints, so code reached from a band sees none of these as
  // still waiting. They print in the order pushed, outer bands first.
  bands.swap(FStack);
  for (TfrBand* b : bands)
    if (b->Exists()) ShowBand(b);
}

void TfrPage::FormPage() {
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  TfrBand* master = Band(btMasterData);
  if (!r->PrintIfEmpty()) {
    bool empty = true;
    if (master->Source) {
      // A data set that fails to open counts as empty, and so does a page without a master source;
      // the page is then left out.
      try {
        master->Source->GoFirst();
        empty = master->Source->AtEnd();
      } catch (const Exception&) {
        empty = true;
      }
    }
    if (empty) {
      if (s.AppendToPrevious) ++s.PageIndex;
      return;
    }
  }
  RepeatHeadersOff = false;
  TfrEMFPages* pages = Root()->PreparedPages();
  if (!RecordMode) {
    RunScript(PageScript.get());
    // The previous page was filled to its bottom, so there is nothing to append to and a fresh
    // page is started.
    if (s.AppendToPrevious && s.SavedPosY == s.SavedBottomY) {
      s.AppendToPrevious = false;
      s.FooterPending = false;
      s.PageIndex = pages->Count();
    }
    BottomY = s.AppendToPrevious && s.FooterPending ? s.SavedBottomY : BottomMarginPx();
    ColumnNo = 0;
    ShiftX = LeftMarginPx();
    if (s.AppendToPrevious) {
      PosY = s.SavedPosY;
    } else {
      AddPreparedPage(this);
      PosY = TopMarginPx();
      ShowBand(Band(btOverlay));
      ShowBand(Band(btNone));
    }
  }
  const bool manual = static_cast<bool>(r->OnManualBuild());
  bool titleBroke = false;
  if (!manual) {
    const int before = s.PageIndex;
    ShowBand(Band(btReportTitle));
    // If the title moved to another page, OpenPage has already printed the page and column
    // headers, and they must not print twice.
    titleBroke = s.PageIndex != before;
  }
  if (!titleBroke) {
    if (Band(btPageHeader)->BandFlags & frband::OnFirstPage) ShowBand(Band(btPageHeader));
    ShowBand(Band(btColumnHeader));
  }
  if (!manual) {
    FStack.clear();
    DeepestLevel = 0;
    for (int level = 0; level < 3; ++level)
      if (Band(kDataKinds[level])->BandObject) DeepestLevel = level + 1;
    if (DeepestLevel > 0) DataLoop(1);
  }
  if (RecordMode) {
    LastShown = nullptr;
    return;
  }
  const int index = s.PageIndex;
  if (manual) {
    r->OnManualBuild()(this);
  } else {
    // Keeps a page break during the summary from printing the column footer again and from
    // repeating group headers. The footer's height is also taken as 0 until the summary is done.
    RepeatHeadersOff = true;
    ShowBand(Band(btColumnFooter));
    TfrBand* cf = Band(btColumnFooter);
    {
      TRestore<int> noColumnFooter(cf->BandHeight, 0);
      ShowBand(Band(btReportSummary));
    }
    RepeatHeadersOff = false;
  }
  // With several columns the position in the last one says nothing about the room left, so the
  // page is noted as full to the margin.
  s.SavedPosY = Columns > 1 ? BottomMarginPx() : PosY;
  s.SavedBottomY = BottomY;
  ColumnNo = 0;
  ShiftX = LeftMarginPx();
  if (!manual) {
    TfrBand* footer = Band(btPageFooter);
    if ((footer->BandFlags & frband::OnLastPage) || (s.PageIndex == 0 && (footer->BandFlags & frband::OnFirstPage))) {
      // ShowFooters passes over page 0 unless OnFirstPage is set, so the flag is lent for this
      // call to let a single page get its last-page footer.
      TRestore<Word> first(footer->BandFlags, Word(footer->BandFlags | frband::OnFirstPage));
      ShowFooters();
      // Set only after ShowFooters, which reads the old value to decide about an appended page.
      s.FooterPending = footer->Exists();
    }
  }
  FireEndPage(s.PageIndex < pages->Count() ? s.PageIndex : pages->Count() - 1);
  s.PageIndex = index + 1;
  LastShown = nullptr;
}

// The records of the data bands of one level, with the levels below inside each record.
void TfrPage::DataLoop(int Level) {
  TfrEngineState& s = frState();
  TfrParser* parser = TfrGlobals::Instance()->Parser.get();
  auto push = [this](TfrBand* b) {
    if (b) FStack.push_back(b);
  };
  for (TfrBand* b = Band(kDataKinds[Level - 1]); b; b = b->NextOfKind) {
    TfrDataset* ds = b->Source;
    if (!ds) continue;
    // What this level pushed and never printed is dropped when its records end, so a band
    // of an outer level waiting on the stack is not taken for this level's.
    const std::size_t entryDepth = FStack.size();
    // RecordMode really steps through the data here as well; the line counters are left to
    // ReplayRecords.
    ds->GoFirst();
    if (RecordMode) {
      Records.emplace_back(b, 1);
    } else {
      b->LocalLine = b->GlobalLine = 1;
      ForgetPrinted(b);
    }
    for (TfrBand* g = b->GroupFirst; g; g = g->GroupNext) {
      // Starts at 0, since the header push below raises it to 1 if there are records.
      g->LocalLine = g->GlobalLine = 0;
      ForgetPrinted(g);
    }
    bool printedAny = false;
    if (!ds->AtEnd()) {
      // Bands are only pushed here. They print with the first record that reaches ShowStack, so
      // headers do not appear over empty details.
      push(b->OwnHeader);
      for (TfrBand* g = b->GroupFirst; g; g = g->GroupNext) {
        ++g->LocalLine;
        ++g->GlobalLine;
        push(g);
      }
      if (b->OwnFooter) b->OwnFooter->ResetValues();
    }
    while (!ds->AtEnd() && !Terminated()) {
      bool printed = true;
      const std::size_t depth = FStack.size();
      push(b);
      if (b->PrintIfSubsetEmpty) ShowStack();
      if (Level < DeepestLevel) {
        DataLoop(Level + 1);
        // Say a header and a group wait, so depth is 2, and this record makes 3. A printed detail
        // empties the stack; an empty one leaves 3, and popping removes just this record while
        // header and group wait for the next.
        if (FStack.size() > depth) {
          if (b->PrintIfSubsetEmpty) {
            ShowStack();
          } else {
            FStack.pop_back();  // the detail printed nothing: the record is left out
            printed = false;
          }
        }
      } else {
        ShowStack();
      }
      printedAny = printedAny || printed;
      ds->GoNext();
      TfrBand* changed = nullptr;
      // Finds the outermost changed group, as the groups inside it close with it. The end of the
      // data closes the outermost of all.
      for (TfrBand* g = b->GroupFirst; g && !changed; g = g->GroupNext) {
        if (ds->AtEnd() || VarIsEmpty(g->GroupValue)) changed = g;
        else if (!g->GroupExpr.empty() && parser->EvalPostfix(g->GroupExpr) != g->GroupValue) changed = g;
      }
      if (changed) {
        bool back = false;
        if (!ds->AtEnd()) {
          try {
            // Steps back so that the footers are printed on the last record of the closing group.
            // If the data set cannot step back, the matching GoNext below is left out.
            ds->GoPrior();
            back = true;
          } catch (const Exception&) {
          }
        }
        // Footers go from the inside out and headers from the outside in: with G1, G2, G3 and a
        // change in G2, footers G3 and G2 print, then headers G2 and G3 are pushed. Inner groups
        // count from 1 again, while G2 goes on counting.
        for (TfrBand* h = b->GroupLast; h && h != changed; h = h->PrevOfKind) {
          push(h->OwnFooter);
          h->LocalLine = 0;
          if (h->OwnFooter) h->OwnFooter->LocalLine = 0;
          ForgetPrinted(h);
        }
        push(changed->OwnFooter);
        ShowStack();
        if (!ds->AtEnd()) {
          if (back) ds->GoNext();
          if (changed->FormNewPage && changed->Shown) NewPage();
          for (TfrBand* g = changed; g; g = g->GroupNext) {
            ++g->LocalLine;
            ++g->GlobalLine;
            push(g);
          }
          // The increment after a printed record makes this 1 for the first record of the new
          // group.
          b->LocalLine = 0;
        }
      }
      if (RecordMode) {
        // Recorded even when the record was left out, so that replay steps through the data set in
        // time with the bands.
        Records.emplace_back(b, 2);
      } else if (printed) {
        ++LineNo;
        ++b->GlobalLine;
        ++b->LocalLine;
        // No break after the last record, which would open a page with no record to follow.
        if (b->Shown && b->FormNewPage && !ds->AtEnd()) NewPage();
      }
    }
    if (!printedAny) {
      if (FStack.size() > entryDepth) FStack.resize(entryDepth);
    } else {
      if (FStack.size() > entryDepth) FStack.resize(entryDepth);
      // The footer prints only if a record did and no band of an outer level is still waiting.
      if (FStack.empty()) ShowBand(b->OwnFooter);
    }
    (void)s;
  }
}

void TfrPage::FinishRun() {
  TfrReport* r = Running();
  // After the first pass bands and objects stay as they are; PrepareRun reuses them for the final
  // pass.
  if (r && r->TwoPass && !r->FinalPass) return;
  FreeBands();
  if (PageForm) {
    // The form does not take its hosted controls with it: their objects own them.
    for (const auto& v : Objects)
      if (auto* c = dynamic_cast<TfrControl*>(v.get()); c && c->HostedControl) c->HostedControl->SetParent(nullptr);
    PageForm.reset();
  }
  Prepared = false;
}
