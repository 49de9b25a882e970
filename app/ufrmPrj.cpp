/*
 * Runs searches over the project table and keeps the document grid and the note in step with the
 * current row. A search is gathered from the controls, turned into SQL by the main window and run
 * on the data module's qryPrj. A change of edtPrjCode leads to LoadCurrentProject, which reopens
 * qryPrjDoc for that project. State changes edit the current row and end in RefreshView, as does a
 * save in the project dialog. That dialog works on the same qryPrj, so its current row is shared
 * state.
 */
#include "app/ufrmPrj.h"

#include "app/AttachmentFiles.h"
#include "app/ListDocuments.h"
#include "app/ListRow.h"
#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_FieldShow.h"
#include "app/U_Main.h"
#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "grid/DBGridEh.h"

#include <cassert>

TfrmPrj* frmPrj = nullptr;

const char* const TfrmPrj::WindowCaption = "项目信息";
const char* const TfrmPrj::AllProjectsSQL = "select * from dict_prj";

KELM_PUBLISH(TfrmPrj) {
  b.Method("FormCreate", &TfrmPrj::FormCreate);
  b.Method("FormClose", &TfrmPrj::FormClose);
  b.Method("TB_ExitClick", &TfrmPrj::TB_ExitClick);
  b.Method("Btn_SearchClick", &TfrmPrj::Btn_SearchClick);
  b.Method("RadioButton1Click", &TfrmPrj::RadioButton1Click);
  b.Method("edtPrjCodeChange", &TfrmPrj::edtPrjCodeChange);
  b.Method("dgPrjDblClick", &TfrmPrj::dgPrjDblClick);
  b.Method("N13Click", &TfrmPrj::N13Click);
  b.Method("N15Click", &TfrmPrj::N15Click);
  b.Method("N16Click", &TfrmPrj::N16Click);
  b.Method("N1Click", &TfrmPrj::N1Click);
  b.Method("N2Click", &TfrmPrj::N2Click);
  b.Method("N5Click", &TfrmPrj::N5Click);
  b.Method("N6Click", &TfrmPrj::N6Click);
  b.Method("N4Click", &TfrmPrj::N4Click);
}

namespace {

using TPrjWindow = TfrmPrjComponents;

// The T_FieldShow lists of the window's grids.
const char* const kProjectList = "dict_prj";
// The project dialog's grid shows the same table under its own list name, dict_prj_detail_add, so
// the columns of the two grids are kept apart.
const char* const kDocumentList = "dict_prj_detail";

// The project states the popup's items write.
struct TPrjStateItem {
  TMenuItem* TPrjWindow::*Item;
  const char* State;
};
// The texts go into f_check as they stand, and CurrentSearch compares the same column with a radio
// button's caption, so captions and texts must match exactly.
const TPrjStateItem kPrjStateItems[] = {
    {&TPrjWindow::N13, "执行中"},
    {&TPrjWindow::N15, "已终止"},
    {&TPrjWindow::N16, "已结束"},
};

const char* StateOf(TMenuItem* TPrjWindow::*Item) {
  for (const TPrjStateItem& s : kPrjStateItems)
    if (s.Item == Item) return s.State;
  // Reached only when a handler passes an item that has no row in kPrjStateItems; with NDEBUG
  // defined the assert is gone and the state comes back empty.
  assert(!"a state item");
  return "";
}

}  // namespace

TfrmPrj::~TfrmPrj() {
  // The project dialog tests frmPrj before it refreshes the list, so the pointer must not outlive
  // the window. The comparison keeps one window's end from clearing the pointer to another.
  if (frmPrj == this) frmPrj = nullptr;
}

// There is no showing step: the list is ready when it has been made, every project listed.
void TfrmPrj::FormCreate(TObject*) {
  mmPrjNote->SetText("");
  SetCaption(WindowCaption);
  // Runs the plain statement, not CurrentSearch, so the dates set below don't narrow the first
  // list; they count from the first search on.
  Frm_Main->ShowListSearch(Frm_Data->qryPrj, AllProjectsSQL, dgPrj, kProjectList, nullptr, nullptr);
  // Every column of the list may be searched, dates included.
  Frm_Main->FillSearchFields(cmbField, kProjectList, true);
  edtKey->SetText("");
  TDateTime today = Date();
  // Opened on 17 May, the range runs from 1 May to 17 May.
  dtBeginDate->SetDate(StartOfTheMonth(today));
  dtEndDate->SetDate(today);
}

void TfrmPrj::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmPrj::TB_ExitClick(TObject*) { Close(); }

TListSearch TfrmPrj::CurrentSearch() const {
  TListSearch s;
  s.Table = "dict_prj";
  s.ListName = kProjectList;
  s.FieldTitle = cmbField->Text();
  s.Key = edtKey->Text();
  s.DateField = "PrjDate";
  s.BeginDate = dtBeginDate->Date();
  s.EndDate = dtEndDate->Date();
  // With no state picked the condition is left out altogether, since comparing with an empty text
  // would find only rows whose state is empty.
  if (!StateFilter.empty()) s.Conditions.push_back("f_check=" + SqlStr(StateFilter));
  return s;
}

void TfrmPrj::Btn_SearchClick(TObject*) {
  Frm_Main->ShowListSearch(Frm_Data->qryPrj, Frm_Main->ListSearchSQL(CurrentSearch()), dgPrj, kProjectList,
                           StatusBar1, Btn_Search);
}

void TfrmPrj::RadioButton1Click(TObject* Sender) {
  // The layout's checked "全部" is no choice of the user's.
  if (ComponentState().Contains(csLoading)) return;
  auto* button = dynamic_cast<TRadioButton*>(Sender);
  // A sender that is no radio button makes the cast null and, like RadioButton1, lifts the state
  // filter.
  StateFilter = !button || button == RadioButton1 ? String() : button->Caption();
  Btn_SearchClick(Sender);
}

// ---------------------------------------------------------------- the current project

void TfrmPrj::edtPrjCodeChange(TObject*) {
  // The edit also changes while the window is being made or goes away, or the data module does.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !Frm_Data || !Frm_Main)
    return;
  LoadCurrentProject();
}

// Must run while qryPrj is still open, because RefreshView falls back on this code once the query
// has been closed.
void TfrmPrj::NoteCurrentRow() { FNotedCode = CurrentKeyOf(Frm_Data->qryPrj, "PrjCode"); }

void TfrmPrj::RefreshView() {
  TADOQuery* prj = Frm_Data->qryPrj;
  RequeryListOn(prj, "PrjCode", KeyToKeep(prj, "PrjCode", FNotedCode));
  Frm_Main->BuildGridColumns(dgPrj, prj, kProjectList);
  TFrm_Main::ShowRecordCount(StatusBar1, prj->RecordCount());
  // Called outright, not left to edtPrjCode: an edit can change the note or the documents while
  // the project code stays the same.
  LoadCurrentProject();
}

void TfrmPrj::LoadCurrentProject() {
  TADOQuery* prj = Frm_Data->qryPrj;
  bool current = TFrm_Main::HasCurrentRow(prj);
  // Without a current project the list shows no documents and no note, rather than those of
  // the project shown before.
  String where = current ? "prjcode=" + SqlStr(prj->FieldByName("PrjCode")->AsString()) : String("1=0");
  // The condition 1=0 yields no rows but still all the columns, so the grid can be built either
  // way.
  TADOQuery* docs = Frm_Data->qryPrjDoc;
  Frm_Data->OpenQuery(docs, "select * from dict_prj_detail where " + where);
  Frm_Main->BuildGridColumns(dgPrjDoc, docs, kDocumentList);
  mmPrjNote->SetText(current ? prj->FieldByName("PrjNote")->AsString() : String());
}

void TfrmPrj::dgPrjDblClick(TObject*) {
  if (Frm_Main->PrjEdit->Enabled()) Frm_Main->PrjEdit->Execute();
}

// ---------------------------------------------------------------- states

void TfrmPrj::SetCurrentState(const String& State) {
  TADOQuery* prj = Frm_Data->qryPrj;
  if (!TFrm_Main::HasCurrentRow(prj)) return;
  // A refused row is shown as it is stored.
  EditRecord(prj, [&] { prj->FieldByName("f_check")->SetAsString(State); });
  // Running the statement again can drop the row: in a list filtered on 执行中, a project set to 已终止
  // no longer matches, and the first remaining one becomes current.
  RefreshView();
}

void TfrmPrj::N13Click(TObject*) { SetCurrentState(StateOf(&TPrjWindow::N13)); }
void TfrmPrj::N15Click(TObject*) { SetCurrentState(StateOf(&TPrjWindow::N15)); }
void TfrmPrj::N16Click(TObject*) { SetCurrentState(StateOf(&TPrjWindow::N16)); }

// ---------------------------------------------------------------- documents and columns

void TfrmPrj::N1Click(TObject*) { OpenCurrentDocument(PrjDocuments, Frm_Data->qryPrjDoc, this); }
void TfrmPrj::N2Click(TObject*) { ShowCurrentDocumentFolder(PrjDocuments, Frm_Data->qryPrjDoc); }

void TfrmPrj::N5Click(TObject*) { ShowFieldChooser(this, kProjectList); }
void TfrmPrj::N6Click(TObject*) { Frm_Main->SaveGridColumns(dgPrj, kProjectList, 1); }
void TfrmPrj::N4Click(TObject*) { Frm_Main->SaveGridColumns(dgPrjDoc, kDocumentList, 1); }
