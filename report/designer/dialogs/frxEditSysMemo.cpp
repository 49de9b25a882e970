/*
 * Builds the text of a system-text object in one of three ways, chosen by radio button: a system
 * variable, an aggregate put together from the controls, or free text. FormShow fills the lists
 * and decides which way fits the incoming Text; FormHide composes the new Text on mrOk. A choice
 * works downwards: a data band selects its data set, and a data set fills the field list.
 * AggregateText() serves both the sample line and the result, so the user sees what will be
 * stored, apart from the square brackets.
 */
#include "report/designer/dialogs/frxEditSysMemo.h"

#include "core/ClassBuilder.h"
#include "core/StringList.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxSysMemoEditorForm) {
  b.Method("FormCreate", &TfrxSysMemoEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxSysMemoEditorForm::FormKeyDown);
  b.Method("FormShow", &TfrxSysMemoEditorForm::FormShow);
  b.Method("FormHide", &TfrxSysMemoEditorForm::FormHide);
  b.Method("SampleChange", &TfrxSysMemoEditorForm::SampleChange);
  b.Method("DataBandCBClick", &TfrxSysMemoEditorForm::DataBandCBClick);
  b.Method("DataSetCBClick", &TfrxSysMemoEditorForm::DataSetCBClick);
  b.Method("DataFieldCBClick", &TfrxSysMemoEditorForm::DataFieldCBClick);
  b.Method("ExpressionBClick", &TfrxSysMemoEditorForm::ExpressionBClick);
}

namespace {

// Null when the form's owner is no designer, so the handlers test the result before they use it.
TfrxCustomDesigner* MemoFormDesigner(TComponent* Form) { return dynamic_cast<TfrxCustomDesigner*>(Form->Owner()); }

}  // namespace

void TfrxSysMemoEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(3300));
  DataBandL->SetCaption(ResourceText(3301));
  DataSetL->SetCaption(ResourceText(3302));
  DataFieldL->SetCaption(ResourceText(3303));
  FunctionL->SetCaption(ResourceText(3304));
  ExpressionL->SetCaption(ResourceText(3305));
  OKB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  AggregateRB->SetCaption(ResourceText(3306));
  SysVariableRB->SetCaption(ResourceText(3307));
  CountInvisibleCB->SetCaption(ResourceText(3308));
  TextRB->SetCaption(ResourceText(3309));
  RunningTotalCB->SetCaption(ResourceText(3310));
  // FormShow looks the incoming text up in this list to tell a system variable from free text, so
  // it has to be filled at creation.
  SysVariableCB->Items()->Clear();
  for (int i = 1; i <= 6; ++i) SysVariableCB->Items()->Add(ReportResources()->TextOf("vt" + IntToStr(i)));
  FunctionCB->SetItemIndex(0);
}

void TfrxSysMemoEditorForm::FormShow(TObject*) {
  TfrxCustomDesigner* designer = MemoFormDesigner(this);
  FReport = designer ? designer->Report() : nullptr;
  DataBandCB->Items()->Clear();
  if (designer)
    for (TObject* o : designer->Objects())
      if (auto* band = dynamic_cast<TfrxDataBand*>(o)) DataBandCB->Items()->Add(band->Name());
  DataSetCB->Items()->Clear();
  if (FReport) FReport->ListDataSets(DataSetCB->Items());

  // An object's text ends with the line break of its last line.
  String text = Text;
  // Only one break is cut, so "abc\r\n" becomes "abc" and can match a list entry, while breaks
  // inside the text stay.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  if (AggregateOnly) {
    SetCaption(ReportResources()->TextOf("agAggregate"));
    // The button is hidden just below, but it must be checked because SampleChange and FormHide go
    // by it.
    AggregateRB->SetChecked(true);
    for (TControl* c : std::initializer_list<TControl*>{SysVariableRB, AggregateRB, TextRB, SysVariableCB, TextE,
                                                         GroupBox1, GroupBox2})
      c->SetVisible(false);
    AggregatePanel->SetTop(4);
    // The buttons follow the panel: with a panel 200 high they land at 218, and the client area
    // ends at 251.
    OKB->SetTop(AggregatePanel->Height() + 18);
    CancelB->SetTop(OKB->Top());
    SetClientHeight(CancelB->Top() + 33);
  } else if (!text.empty() && SysVariableCB->Items()->IndexOf(text) < 0) {
    // Whatever is not in the variable list counts as free text. That includes an aggregate made
    // here earlier, which is shown as text and not taken apart into the controls.
    TextRB->SetChecked(true);
    TextE->SetText(text);
    if (TextE->CanFocus()) TextE->SetFocus();
  } else {
    // An empty text comes here too, so a new object starts with the system variables.
    SysVariableRB->SetChecked(true);
    SysVariableCB->SetText(text);
  }
  SampleChange(nullptr);
}

String TfrxSysMemoEditorForm::AggregateText() const {
  // The options add up as bits: 1 for counting invisible bands, 2 for a running total, 3 for both.
  int flags = 0;
  if (CountInvisibleCB->Checked()) flags += 1;
  if (RunningTotalCB->Checked()) flags += 2;
  const String function = FunctionCB->Text();
  const String band = DataBandCB->Text();
  // COUNT takes no expression, so the band is its first argument, as in COUNT(MasterData1,3).
  if (function == "COUNT") return function + "(" + band + (flags ? "," + IntToStr(flags) : String()) + ")";
  String r = function + "(";
  // A typed expression wins over the chosen field, which is why choosing a data set or field
  // empties it.
  r += !ExpressionE->Text().empty() ? ExpressionE->Text()
                                    : "<" + DataSetCB->Text() + ".\"" + DataFieldCB->Text() + "\">";
  // The flags are the third argument and can only follow a band, as in
  // SUM(<Customers."Amount">,MasterData1,2). Without a band they are left out.
  if (!band.empty()) {
    r += "," + band;
    if (flags) r += "," + IntToStr(flags);
  }
  return r + ")";
}

void TfrxSysMemoEditorForm::SampleChange(TObject*) {
  SampleL->SetCaption(AggregateRB->Checked() ? AggregateText() : String());
}

void TfrxSysMemoEditorForm::DataBandCBClick(TObject*) {
  TfrxCustomDesigner* designer = MemoFormDesigner(this);
  TfrxComponent* found = designer && designer->Page() ? designer->Page()->FindObject(DataBandCB->Text()) : nullptr;
  auto* band = dynamic_cast<TfrxDataBand*>(found);
  // A band without a data set, or with a user data set, leaves the current data set choice as it
  // is.
  if (band && band->DataSet() && !dynamic_cast<TfrxUserDataSet*>(band->DataSet()) && FReport) {
    // The data set is looked up by alias. If the list does not have it, IndexOf gives -1 and the
    // box ends with no choice.
    DataSetCB->SetItemIndex(DataSetCB->Items()->IndexOf(FReport->AliasOfDataSet(band->DataSet())));
    DataSetCBClick(nullptr);
  }
  SampleChange(nullptr);
}

void TfrxSysMemoEditorForm::DataSetCBClick(TObject*) {
  DataFieldCB->Items()->Clear();
  TfrxDataSet* ds = FReport ? FReport->GetDataset(DataSetCB->Text()) : nullptr;
  if (ds) ds->GetFieldList(DataFieldCB->Items());
  ExpressionE->SetText("");
  SampleChange(nullptr);
}

void TfrxSysMemoEditorForm::DataFieldCBClick(TObject*) {
  ExpressionE->SetText("");
  SampleChange(nullptr);
}

void TfrxSysMemoEditorForm::ExpressionBClick(TObject*) {
  TfrxCustomDesigner* designer = MemoFormDesigner(this);
  if (!designer) return;
  // A local copy is edited, so a cancelled or emptied answer keeps the old expression.
  String expression = ExpressionE->Text();
  if (designer->AskExpression(expression) && !expression.empty()) ExpressionE->SetText(expression);
}

void TfrxSysMemoEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk) return;
  // Only an aggregate gets square brackets here; a variable or free text is stored just as it
  // stands in its control.
  if (SysVariableRB->Checked()) Text = SysVariableCB->Text();
  else if (AggregateRB->Checked()) Text = "[" + AggregateText() + "]";
  else Text = TextE->Text();
}

void TfrxSysMemoEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }
