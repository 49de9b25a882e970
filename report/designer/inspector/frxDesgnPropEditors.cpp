// The designer's property editors that open dialogs, draw samples or create event handlers,
// and the component editors of text objects and dialog controls.
#include "core/ClassBuilder.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/Canvas.h"
#include "gui/GraphicsObjects.h"
#include "gui/ListCtrls.h"
#include "gui/Pictures.h"
#include "report/designer/code/frxCodeUtils.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/designer/dialogs/frxEditFormat.h"
#include "report/designer/dialogs/frxEditMemo.h"
#include "report/designer/dialogs/frxEditPicture.h"
#include "report/designer/dialogs/frxEditStrings.h"
#include "report/designer/dialogs/frxEditSysMemo.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxMemoView.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUnicodeUtils.h"

// The dialog editors cast the edited object or its sub-object to the type they need, return false
// if it is something else, and otherwise run a dialog and report its outcome. Double clicks on
// dialog controls and on event properties both end in CreateOrShowHandler, which edits the lines
// CodeLinesOf picks and then moves the caret through ShowCodeAt; those two share DesignerCodeHooks
// and have a fallback for an unset hook. The drawing editors turn an item's text or the property's
// ordinal into a value and hand it to a sample helper. The helpers draw on the caller's canvas, so
// pen and brush settings they don't put back outlast the call.
KELM_PUBLISH(TfrxMemoProperty) {}
KELM_PUBLISH(TfrxPictureProperty) {}
KELM_PUBLISH(TfrxBitmapProperty) {}
KELM_PUBLISH(TfrxStringsProperty) {}
KELM_PUBLISH(TfrxEventProperty) {}
KELM_PUBLISH(TfrxBrushProperty) {}
KELM_PUBLISH(TfrxFrameStyleProperty) {}
KELM_PUBLISH(TfrxBooleanProperty) {}
KELM_PUBLISH(TfrxDisplayFormatProperty) {}
KELM_PUBLISH(TfrxPrinterProperty) {}

// Both pointers start null, so each use tests its own pointer first.
TfrxCodeHooks DesignerCodeHooks;

// ---------------------------------------------------------------- text objects

bool TfrxMemoEditor::OpenEditor() {
  auto* memo = dynamic_cast<TfrxCustomMemoView*>(Component());
  if (!memo) return false;
  TfrxMemoEditorForm form(Designer());
  form.InitForm();
  form.MemoView = memo;
  if (form.ShowModal() != mrOk) return false;
  // The dialog holds UTF-16 and the object takes UTF-8. Cancel has already returned, so neither
  // the text nor the data field changes then.
  memo->SetText(Utf16ToUtf8(form.Text));
  memo->SetDataField(String());
  return true;
}

bool TfrxSysMemoEditor::OpenEditor() {
  auto* memo = dynamic_cast<TfrxCustomMemoView*>(Component());
  if (!memo) return false;
  TfrxSysMemoEditorForm form(Designer());
  form.InitForm();
  form.Text = memo->Memo()->Text();
  if (form.ShowModal() != mrOk) return false;
  memo->SetText(form.Text);
  return true;
}

// ---------------------------------------------------------------- handlers

namespace {

// The lines handlers go into: the designer's code page, else the report's own script.
TStrings* CodeLinesOf(TfrxCustomDesigner* Designer, TfrxReport* Report) {
  // A hook that answers null, as for a designer that is not the code window, falls through to the
  // report's script.
  if (DesignerCodeHooks.CodeLines && Designer)
    if (TStrings* lines = DesignerCodeHooks.CodeLines(Designer)) return lines;
  return Report ? Report->ScriptText() : nullptr;
}

void ShowCodeAt(TfrxCustomDesigner* Designer, int Column, int Line) {
  if (!Designer) return;
  if (DesignerCodeHooks.ShowCode) DesignerCodeHooks.ShowCode(Designer, Column, Line);
  else Designer->ChangePage(nullptr);
}

}  // namespace

// The first object decides everything: its current handler name, its report and its script
// language. If its handler already exists, the other objects are left untouched; otherwise they
// all receive the same name, replacing whatever they had.
bool CreateOrShowHandler(TfrxCustomDesigner* Designer, const std::vector<TObject*>& Objects,
                         const String& PropertyName, const String& EventType) {
  auto* first = Objects.empty() ? nullptr : dynamic_cast<TfrxComponent*>(Objects.front());
  if (!first) return false;
  TfrxReport* report = first->FindParentReport();
  TStrings* lines = CodeLinesOf(Designer, report);
  if (!lines) return false;
  const String language = report ? report->ScriptLanguage() : String("PascalScript");
  const String current = GetStrProp(first, PropertyName);
  if (!current.empty()) {
    int at = FindProcedureLine(lines, language, current);
    if (at >= 0) {
      ShowCodeAt(Designer, 1, at + 3);
      return false;
    }
    // A named handler missing from the script gets its stub below, under its own name.
  }
  // An unset event gets a name built from the object, so Button1 with OnClick gives
  // Button1OnClick.
  const String name = current.empty() ? first->Name() + PropertyName : current;
  // This second search matters when the name was just built: the script may already hold a
  // procedure called that, which is then bound without inserting another stub.
  int at = FindProcedureLine(lines, language, name);
  // The stub comes first: without a main block this raises and the property keeps its value.
  int line = at >= 0 ? at + 3 : InsertHandlerStub(lines, language, EventType, name);
  // Selected objects of other classes may lack this event, so each one is checked before the
  // write.
  for (TObject* o : Objects)
    if (GetPropInfo(o, PropertyName)) SetStrProp(o, PropertyName, name);
  ShowCodeAt(Designer, 3, line);
  return true;
}

bool TfrxDialogControlEditor::OpenEditor() {
  // A control that publishes no OnClick ignores the double click.
  if (!GetPropInfo(Component(), "OnClick")) return false;
  return CreateOrShowHandler(Designer(), {Component()}, "OnClick", "TfrxNotifyEvent");
}

void TfrxEventProperty::FillValueList() {
  TfrxPropertyEditor::FillValueList();
  TfrxComponent* first = FirstReportComponent();
  TfrxReport* report = first ? first->FindParentReport() : nullptr;
  TStrings* lines = CodeLinesOf(Designer(), report);
  // The event's type name selects which procedures fit. Without a report there is no script
  // language to parse by, so nothing is added.
  if (lines && report) ListCompatibleProcedures(lines, report->ScriptLanguage(), FirstPropInfo()->TypeName, Values());
}

bool TfrxEventProperty::RunEdit() {
  return CreateOrShowHandler(Designer(), Instances(), FirstPropInfo()->Name, FirstPropInfo()->TypeName);
}

// ---------------------------------------------------------------- dialogs on sub-objects

bool TfrxMemoProperty::RunEdit() {
  auto* memo = dynamic_cast<TfrxCustomMemoView*>(FirstInstance());
  if (!memo) return false;
  TfrxMemoEditorForm form(Designer());
  form.InitForm();
  form.MemoView = memo;
  if (form.ShowModal() != mrOk) return false;
  memo->SetText(Utf16ToUtf8(form.Text));
  return true;
}

String TfrxPictureProperty::ValueText() const {
  auto* p = dynamic_cast<TPicture*>(ReadObject());
  return ReportResources()->TextOf(p && p->Graphic() ? "prPict" : "prNotAssigned");
}

bool TfrxPictureProperty::RunEdit() {
  auto* p = dynamic_cast<TPicture*>(ReadObject());
  return p && EditPicture(Designer(), p);
}

String TfrxBitmapProperty::ValueText() const { return ReportResources()->TextOf("prPict"); }

bool TfrxBitmapProperty::RunEdit() {
  auto* bitmap = dynamic_cast<TBitmap*>(ReadObject());
  if (!bitmap) return false;
  // EditPicture works on a TPicture, so the bitmap travels in a temporary one and is written back
  // only once the dialog succeeds.
  TPicture picture;
  picture.SetBitmap(bitmap);
  if (!EditPicture(Designer(), &picture)) return false;
  // A picture of another kind leaves an empty bitmap.
  bitmap->Assign(picture.Bitmap());
  return true;
}

bool TfrxStringsProperty::RunEdit() {
  auto* lines = dynamic_cast<TStrings*>(ReadObject());
  return lines && EditStrings(Designer(), lines);
}

bool TfrxDisplayFormatProperty::RunEdit() {
  auto* first = dynamic_cast<TfrxCustomMemoView*>(FirstInstance());
  if (!first) return false;
  TfrxFormat format;
  // The dialog starts from the first object's format, whatever formats the others have.
  format.Assign(first->DisplayFormat());
  if (!EditDisplayFormat(Designer(), &format)) return false;
  std::vector<TObject*> targets = Instances();
  // With a designer present, its whole selection replaces the inspector's instances; the loop then
  // skips restricted objects and those that are not text objects.
  if (Designer()) targets.assign(Designer()->SelectedObjects().begin(), Designer()->SelectedObjects().end());
  for (TObject* o : targets)
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(o); memo && !IsRestricted(o)) memo->SetDisplayFormat(&format);
  return true;
}

void TfrxPrinterProperty::FillValueList() {
  TfrxPropertyEditor::FillValueList();
  AddValue(ReportResources()->TextOf("prDefault"));
  TStringList* names = ReportPrinters()->PrinterNames();
  for (int i = 0; i < names->Count(); ++i) AddValue(names->Strings(i));
}

// ---------------------------------------------------------------- samples

namespace {

void BrushSquare(TCanvas* C, const TRect& R, TBrushStyle Style) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clBlack);
  C->Brush()->SetStyle(Style);
  C->Rectangle(R);
  // The canvas is shared with later drawing, which would otherwise be filled with this pattern.
  C->Brush()->SetStyle(bsSolid);
}

// A line sample 32 pixels long from X at the vertical middle of R.
void LineSample(TCanvas* C, const TRect& R, int X, int Style) {
  const int y = (R.Top + R.Bottom) / 2;
  C->Pen()->SetColor(clBlack);
  // A double line is no pen style, so it is drawn as two thin lines with a one-pixel gap: around y
  // = 9 they lie at 8 and 10. Other styles are cast straight to TPenStyle, so their ordinals must
  // match it.
  if (Style == fsDouble) {
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    for (int dy : {-1, 1}) {
      C->MoveTo(X, y + dy);
      C->LineTo(X + 32, y + dy);
    }
    return;
  }
  C->Pen()->SetStyle(static_cast<TPenStyle>(Style));
  C->Pen()->SetWidth(2);
  C->MoveTo(X, y);
  C->LineTo(X + 32, y);
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(psSolid);
}

// A check box, checked with a mark of three parallel two-segment lines from (X, Y).
void CheckBox(TCanvas* C, const TRect& Box, bool Checked, int X, int Y) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(Box);
  if (!Checked) return;
  // Each pass draws the same tick one pixel lower, making it three pixels thick. From (5, 6) the
  // first goes down to (7, 8) and up to (12, 3).
  for (int i = 0; i < 3; ++i) {
    C->MoveTo(X, Y + i);
    C->LineTo(X + 2, Y + 2 + i);
    C->LineTo(X + 7, Y - 3 + i);
  }
}

}  // namespace

void TfrxBrushProperty::DrawListItem(TCustomListBox* List, int Index, const TRect& R) {
  TfrxPropertyEditor::DrawListItem(List, Index, R);
  const int h = ItemHeight();
  // The style is looked up by the item's text, so the order of the list doesn't matter. The square
  // follows the inherited drawing so that it ends up on top.
  BrushSquare(List->Canvas(), {R.Left + 2, R.Top + 2, R.Left + h - 2, R.Bottom - 2},
              static_cast<TBrushStyle>(FirstPropInfo()->Enum->ValueOf(List->Items()->Strings(Index))));
}

void TfrxBrushProperty::DrawValueCell(TCanvas* Canvas, const TRect& R) {
  TfrxPropertyEditor::DrawValueCell(Canvas, R);
  const int side = ItemHeight() - 5;
  BrushSquare(Canvas, {R.Left, R.Top + 1, R.Left + side, R.Top + 1 + side}, static_cast<TBrushStyle>(ReadOrdinal()));
}

void TfrxFrameStyleProperty::DrawListItem(TCustomListBox* List, int Index, const TRect& R) {
  TCanvas* c = List->Canvas();
  // The inherited drawing is not used here, because the text must start at 40 to clear the sample
  // box. Fill and text come before the brush turns white for that box.
  c->FillRect(R);
  const String name = List->Items()->Strings(Index);
  c->TextOut(R.Left + 40, R.Top + 1, name);
  c->Pen()->SetColor(0x808080);
  c->Brush()->SetColor(clWhite);
  c->Rectangle(R.Left + 2, R.Top + 2, R.Left + 36, R.Bottom - 2);
  // The box spans 2 to 36, so a 32-pixel line from 3 stays inside its border.
  LineSample(c, R, R.Left + 3, FirstPropInfo()->Enum->ValueOf(name));
}

void TfrxFrameStyleProperty::DrawValueCell(TCanvas* Canvas, const TRect& R) {
  Canvas->TextOut(R.Left + 38, R.Top, ValueText());
  Canvas->Pen()->SetColor(0x808080);
  Canvas->Brush()->SetColor(clWhite);
  Canvas->Rectangle(R.Left, R.Top + 1, R.Left + 34, R.Bottom - 4);
  // The box is passed instead of the cell because it sits above the cell's middle: in a cell from
  // 0 to 20 it spans 1 to 16, and the line runs at 8, not 10.
  LineSample(Canvas, {R.Left, R.Top + 1, R.Left + 34, R.Bottom - 4}, R.Left + 1, static_cast<int>(ReadOrdinal()));
}

void TfrxBooleanProperty::DrawListItem(TCustomListBox* List, int Index, const TRect& R) {
  TfrxPropertyEditor::DrawListItem(List, Index, R);
  const int h = ItemHeight();
  CheckBox(List->Canvas(), {R.Left + 2, R.Top + 2, R.Left + h - 2, R.Bottom - 2},
           SameText(List->Items()->Strings(Index), "True"), R.Left + 5, R.Top + 6);
}

void TfrxBooleanProperty::DrawValueCell(TCanvas* Canvas, const TRect& R) {
  TfrxPropertyEditor::DrawValueCell(Canvas, R);
  // Any nonzero ordinal counts as checked, while the list compares the item's text with "True",
  // ignoring case.
  CheckBox(Canvas, {R.Left, R.Top + 1, R.Left + ItemHeight() - 5, R.Bottom - 4}, ReadOrdinal() != 0, R.Left + 2,
           R.Top + 5);
}
