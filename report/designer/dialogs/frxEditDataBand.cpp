/*
 * Lets the user bind a data band to a data set or give it a plain row count. FormShow loads the
 * band's state into the controls, OkBClick checks the count and keeps it in FRecords, and FormHide
 * writes both values to the band after OK. Row 0 of the list stands for no data set, so the
 * handlers treat an index above 0 as a real one.
 */
#include "report/designer/dialogs/frxEditDataBand.h"

#include "core/ClassBuilder.h"
#include "core/Format.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/ComCtrlsBasic.h"
#include "gui/Edit.h"
#include "gui/ListCtrls.h"
#include "gui/Pictures.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

KELM_PUBLISH(TfrxDataBandEditorForm) {
  b.Method("FormCreate", &TfrxDataBandEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxDataBandEditorForm::FormKeyDown);
  b.Method("FormShow", &TfrxDataBandEditorForm::FormShow);
  b.Method("FormHide", &TfrxDataBandEditorForm::FormHide);
  b.Method("DatasetsLBClick", &TfrxDataBandEditorForm::DatasetsLBClick);
  b.Method("DatasetsLBDblClick", &TfrxDataBandEditorForm::DatasetsLBDblClick);
  b.Method("DatasetsLBDrawItem", &TfrxDataBandEditorForm::DatasetsLBDrawItem);
  b.Method("OkBClick", &TfrxDataBandEditorForm::OkBClick);
}

void TfrxDataBandEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(3100));
  RecordsL->SetCaption(ResourceText(3101));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  ShowLibraryPicture(Image1, "frxDATASET");
}

void TfrxDataBandEditorForm::FormShow(TObject*) {
  TStrings* items = DatasetsLB->Items();
  items->Clear();
  if (TfrxReport* report = DataBand ? DataBand->FindParentReport() : nullptr) {
    TStringList names;
    report->ListDataSets(&names);
    names.SetSorted(true);
    for (int i = 0; i < names.Count(); ++i) items->AddObject(names.Strings(i), names.Objects(i));
  }
  // Inserted after the names were sorted, so this entry stays first whatever the data sets are
  // called.
  items->InsertObject(0, ReportResources()->TextOf("dbNotAssigned"), nullptr);
  int selected = DataBand ? items->IndexOfObject(DataBand->DataSet()) : -1;
  // A band without a data set, or with one that is not in the list, selects row 0.
  DatasetsLB->SetItemIndex(DataBand && DataBand->DataSet() && selected > 0 ? selected : 0);
  const int rows = DataBand ? DataBand->RowCount() : 0;
  // A count above the up-down's maximum is not given to it, which also keeps the cast in range.
  // The edit is set afterwards and shows the true count in either case.
  if (rows <= RecordsUD->Max()) RecordsUD->SetPosition(static_cast<SmallInt>(rows));
  RecordsE->SetText(IntToStr(rows));
}

void TfrxDataBandEditorForm::DatasetsLBClick(TObject*) {
  // Choosing a data set resets the row count to 0, while choosing row 0 leaves the typed count
  // alone.
  if (DatasetsLB->ItemIndex() > 0) {
    RecordsUD->SetPosition(0);
    RecordsE->SetText("0");
  }
}

void TfrxDataBandEditorForm::DatasetsLBDblClick(TObject* Sender) { OkBClick(Sender); }

void TfrxDataBandEditorForm::DatasetsLBDrawItem(TWinControl*, int Index, const TRect& ARect, TOwnerDrawState) {
  TCanvas* c = DatasetsLB->Canvas();
  c->FillRect(ARect);
  if (Index > 0 && Image1->Picture()->Graphic()) {
    TBitmap* icon = Image1->Picture()->Bitmap();
    icon->SetTransparent(true);
    c->Draw(ARect.Left + 2, ARect.Top, icon);
  }
  // The text is indented by 20 on every row, so row 0 lines up with the others though it has no
  // icon.
  c->TextOut(ARect.Left + 20, ARect.Top + 1, DatasetsLB->Items()->Strings(Index));
}

void TfrxDataBandEditorForm::OkBClick(TObject*) {
  int rows = 0;
  const String text = Trim(RecordsE->Text());
  // Blanks around the number are accepted, but empty, non-numeric or negative input throws before
  // the modal result is set, so the dialog stays open with the focus on the field.
  if (!TryStrToInt(text, rows) || rows < 0) {
    if (RecordsE->CanFocus()) RecordsE->SetFocus();
    throw EConvertError(Format(SInvalidInteger, {text}));
  }
  FRecords = rows;
  SetModalResult(mrOk);
}

void TfrxDataBandEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk || !DataBand) return;
  int index = DatasetsLB->ItemIndex();
  // The list keeps each data set as its row's object, so the choice does not depend on the
  // displayed name.
  DataBand->SetDataSet(index > 0 ? static_cast<TfrxDataSet*>(DatasetsLB->Items()->Objects(index)) : nullptr);
  DataBand->SetRowCount(FRecords);
}

void TfrxDataBandEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }
