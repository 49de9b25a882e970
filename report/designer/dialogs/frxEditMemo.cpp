/*
 * Edits the text of a text object in a Unicode memo, with tool buttons that insert expressions,
 * aggregates and format suffixes. FormShow makes the memo on first use, restores the layout and
 * word wrap from the report's settings store and loads the text; FormHide saves the settings and
 * leaves the edited text in Text. MemoView is only read here, and Text is filled after Cancel too,
 * so the modal result tells whether to use it. DelimitedExpression and FormatSuffix build the
 * strings that the insert methods put in place of the memo's selection.
 */
#include "report/designer/dialogs/frxEditMemo.h"

#include "core/ClassBuilder.h"
#include "core/FormatSettings.h"
#include "core/IniFiles.h"
#include "core/StrUtils.h"
#include "gui/GraphicsObjects.h"
#include "gui/Messages.h"
#include "gui/ToolBar.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/dialogs/frxEditFormat.h"
#include "report/designer/dialogs/frxEditSysMemo.h"
#include "report/designer/base/frxUnicodeCtrls.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

#include <algorithm>

KELM_PUBLISH(TfrxMemoEditorForm) {
  b.Method("FormCreate", &TfrxMemoEditorForm::FormCreate);
  b.Method("FormShow", &TfrxMemoEditorForm::FormShow);
  b.Method("FormHide", &TfrxMemoEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxMemoEditorForm::FormKeyDown);
  b.Method("ExprBClick", &TfrxMemoEditorForm::ExprBClick);
  b.Method("AggregateBClick", &TfrxMemoEditorForm::AggregateBClick);
  b.Method("LocalFormatBClick", &TfrxMemoEditorForm::LocalFormatBClick);
  b.Method("WordWrapBClick", &TfrxMemoEditorForm::WordWrapBClick);
  b.Method("OkBClick", &TfrxMemoEditorForm::OkBClick);
  b.Method("CancelBClick", &TfrxMemoEditorForm::CancelBClick);
  b.Method("MemoKeyDown", &TfrxMemoEditorForm::MemoKeyDown);
}

namespace {

constexpr const char* kSection = "Form.TfrxMemoEditorForm";

TfrxCustomDesigner* DesignerOf(const TComponent* Form) { return dynamic_cast<TfrxCustomDesigner*>(Form->Owner()); }

std::unique_ptr<TCustomIniFile> StoreOf(const TComponent* Form) {
  TfrxCustomDesigner* d = DesignerOf(Form);
  // Gives null without a designer or a report; the dialog then opens in its default layout with
  // word wrap off, and saves nothing.
  return d && d->Report() ? d->Report()->OpenSettingsStore() : nullptr;
}

}  // namespace

String DelimitedExpression(const String& Delimiters, const String& Expression) {
  // The opening and closing marks are separated by the first comma: "[,]" gives "[" and "]".
  // Without a comma the whole string is the opening mark and the closing one is empty.
  std::size_t comma = Delimiters.find(',');
  const String open = Delimiters.substr(0, comma);
  const String close = comma == String::npos ? String() : Delimiters.substr(comma + 1);
  String e = Expression;
  // Strips the angle brackets of a single item, so <Total> becomes [Total]. The count guards cases
  // such as <A>+<B>, where the first and last brackets belong to different items and stripping
  // them would break both.
  if (e.size() >= 2 && e.front() == '<' && e.back() == '>' && std::count(e.begin(), e.end(), '<') == 1)
    e = e.substr(1, e.size() - 2);
  return open + e + close;
}

String FormatSuffix(const TfrxFormat* Format) {
  // The kind becomes a letter after the hash sign, and the leading space parts the suffix from the
  // expression. Other kinds give an empty string, which InsertFormat takes as nothing to insert.
  switch (Format->Kind()) {
    case fkNumeric: {
      String sep = Format->DecimalSeparator();
      // The separator is written into the format string itself, in place of each comma, hyphen or
      // full stop: "%2.2f" with a comma as separator gives " #n%2,2f". An empty separator falls
      // back to the current format settings.
      const char c = sep.empty() ? FormatSettings().DecimalSeparator : sep[0];
      String f = Format->FormatStr();
      for (char& ch : f)
        if (ch == ',' || ch == '-' || ch == '.') ch = c;
      return " #n" + f;
    }
    case fkDateTime: return " #d" + Format->FormatStr();
    case fkBoolean: return " #b" + Format->FormatStr();
    default: return String();
  }
}

void TfrxMemoEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(3900));
  const std::pair<TToolButton*, int> hints[] = {{ExprB, 3901}, {AggregateB, 3902}, {LocalFormatB, 3903},
                                                {WordWrapB, 3904}, {CancelB, 2}, {OkB, 1}};
  for (auto [button, key] : hints) {
    button->SetHint(ResourceText(key));
    button->SetShowHint(true);
  }
}

void TfrxMemoEditorForm::FormShow(TObject*) {
  // Made on the first show and reused on later ones. Until then FMemo is null, which
  // WordWrapBClick checks for.
  if (!FMemo) {
    FMemo = new TUnicodeMemo(this);
    FMemo->SetParent(this);
    FMemo->SetAlign(alClient);
    FMemo->SetScrollBars(ssBoth);
    FMemo->SetTabOrder(1);
    FMemo->OnKeyDown = TKeyEvent(this, &TfrxMemoEditorForm::MemoKeyDown);
  }
  ToolBar->SetImages(ReportResources()->ToolImages());
  bool wrap = false;
  if (std::unique_ptr<TCustomIniFile> store = StoreOf(this)) {
    RestoreDialogLayout(store.get(), this);
    wrap = store->ReadBool(kSection, "WordWrap", false);
  }
  WordWrapB->SetDown(wrap);
  // Called by hand to bring the memo's wrapping and scroll bars in line with the button before the
  // text is loaded.
  WordWrapBClick(nullptr);
  if (MemoView) {
    FMemo->Font()->Assign(MemoView->Font());
    // The colour is changed on the memo's own copy of the font, so the text object keeps its
    // colour.
    FMemo->Font()->SetColor(clBlack);
    // The text object holds UTF-8 and the memo takes UTF-16.
    FMemo->SetWideText(Utf8ToUtf16(MemoView->Text()));
  }
  FMemo->SetSelStart(0);
  if (FMemo->CanFocus()) FMemo->SetFocus();
}

void TfrxMemoEditorForm::FormHide(TObject*) {
  if (std::unique_ptr<TCustomIniFile> store = StoreOf(this)) {
    SaveDialogLayout(store.get(), this);
    store->WriteBool(kSection, "WordWrap", FMemo->WordWrap());
  }
  Text = FMemo->WideText();
}

void TfrxMemoEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

void TfrxMemoEditorForm::WordWrapBClick(TObject*) {
  if (!FMemo) return;
  // The text is kept over the switch and put back afterwards, so changing the wrapping and scroll
  // bars cannot alter it. The caret position is not restored.
  const WideString text = FMemo->WideText();
  FMemo->SetWordWrap(WordWrapB->Down());
  FMemo->SetScrollBars(WordWrapB->Down() ? ssVertical : ssBoth);
  FMemo->SetWideText(text);
}

void TfrxMemoEditorForm::InsertExpression(const String& Expression) {
  if (Expression.empty()) return;
  // Without a text object the usual square brackets are used.
  const String delimiters = MemoView ? MemoView->ExpressionDelimiters() : String("[,]");
  FMemo->SetSelText(DelimitedExpression(delimiters, Expression));
}

void TfrxMemoEditorForm::ExprBClick(TObject*) {
  TfrxCustomDesigner* designer = DesignerOf(this);
  // Starts empty, so the expression dialog opens blank; a confirmed but empty answer is dropped by
  // InsertExpression.
  String expression;
  if (designer && designer->AskExpression(expression)) InsertExpression(expression);
}

void TfrxMemoEditorForm::AggregateBClick(TObject*) {
  TfrxSysMemoEditorForm form(Owner());
  form.InitForm();
  form.AggregateOnly = true;
  if (form.ShowModal() == mrOk) FMemo->SetSelText(form.Text);
}

void TfrxMemoEditorForm::InsertFormat(const TfrxFormat* Format) {
  const String suffix = FormatSuffix(Format);
  if (suffix.empty()) return;
  // Right after a closing bracket the suffix goes inside it.
  const std::u32string text = Utf8ToUtf32(FMemo->Text());
  // The caret is used as an index of characters, so the text is converted to UTF-32 first; in
  // UTF-8 the index would be off after the first character outside ASCII.
  const int at = FMemo->SelStart();
  // With [Total] and the caret at 7, the character before it is the bracket, so the caret moves to
  // 6 and the result reads like [Total #n%2,2f]. If there is a selection, the suffix replaces it
  // instead.
  if (FMemo->SelLength() == 0 && at > 0 && at <= int(text.size()) && text[std::size_t(at - 1)] == U']')
    FMemo->SetSelStart(at - 1);
  FMemo->SetSelText(suffix);
}

void TfrxMemoEditorForm::LocalFormatBClick(TObject*) {
  // A fresh format, so the dialog starts from the defaults and not from the text object's own
  // display format.
  TfrxFormat format;
  if (EditDisplayFormat(Owner(), &format)) InsertFormat(&format);
}

void TfrxMemoEditorForm::OkBClick(TObject*) { SetModalResult(mrOk); }
void TfrxMemoEditorForm::CancelBClick(TObject*) { SetModalResult(mrCancel); }

void TfrxMemoEditorForm::MemoKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Plain Enter matches no branch and stays a line break in the memo. Ctrl+Enter is accepted with
  // further modifiers held, while Ctrl+A needs Ctrl alone, because there the whole shift state is
  // compared.
  if (Key == VK_RETURN && Shift.Contains(ssCtrl)) SetModalResult(mrOk);
  else if (Key == VK_ESCAPE) SetModalResult(mrCancel);
  else if (Key == 'A' && Shift == TShiftState{ssCtrl}) FMemo->SelectAll();
}
