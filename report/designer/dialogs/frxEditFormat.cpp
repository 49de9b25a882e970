/*
 * Edits a display format held by the form itself, so the caller's object changes only after OK.
 * FormShow fills the category list, then the samples of the current kind, and marks the sample
 * that equals the stored format string. Picking a sample only copies its string into the edit box,
 * and that box is what FormHide reads back. A static initialiser at the end puts EditDisplayFormat
 * into a hook, through which other code can open the dialog.
 */
#include "report/designer/dialogs/frxEditFormat.h"

#include "core/ClassBuilder.h"
#include "core/FormatSettings.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Edit.h"
#include "gui/ListCtrls.h"
#include "gui/Messages.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxCustomEditors.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/common/frxRes.h"
#include "report/model/frxView.h"

KELM_PUBLISH(TfrxFormatEditorForm) {
  b.Method("FormCreate", &TfrxFormatEditorForm::FormCreate);
  b.Method("FormShow", &TfrxFormatEditorForm::FormShow);
  b.Method("FormHide", &TfrxFormatEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxFormatEditorForm::FormKeyDown);
  b.Method("CategoryLBClick", &TfrxFormatEditorForm::CategoryLBClick);
  b.Method("FormatLBClick", &TfrxFormatEditorForm::FormatLBClick);
  b.Method("FormatLBDrawItem", &TfrxFormatEditorForm::FormatLBDrawItem);
}

namespace {

// The catalogue's category keys, by TfrxFormatKind.
constexpr const char* kCategoryKeys[] = {"fkText", "fkNumber", "fkDateTime", "fkBoolean"};

// A catalogue entry is "sample;format string".
String SampleOf(const String& Entry) {
  // The first semicolon divides the entry: "1,234.50;%2.2n" shows as "1,234.50". An entry without
  // one is all sample.
  std::size_t at = Entry.find(';');
  return at == String::npos ? Entry : Entry.substr(0, at);
}
String FormatOf(const String& Entry) {
  // Later semicolons stay in the format, so "a;b;c" gives "b;c", and at most 255 characters are
  // taken. Without a semicolon the format is empty.
  std::size_t at = Entry.find(';');
  return at == String::npos ? String() : Entry.substr(at + 1, 255);
}

}  // namespace

TfrxFormatEditorForm::TfrxFormatEditorForm(TComponent* AOwner) : inherited(AOwner), FFormat(std::make_unique<TfrxFormat>()) {}
// Defined here because the header only forward-declares TfrxFormat, and unique_ptr needs the
// complete type to delete it.
TfrxFormatEditorForm::~TfrxFormatEditorForm() = default;

void TfrxFormatEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(4500));
  CategoryL->SetCaption(ResourceText(4501));
  FormatL->SetCaption(ResourceText(4502));
  FormatStrL->SetCaption(ResourceText(4503));
  SeparatorL->SetCaption(ResourceText(4504));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
}

void TfrxFormatEditorForm::FormShow(TObject*) {
  CategoryLB->Items()->Clear();
  for (const char* key : kCategoryKeys) CategoryLB->Items()->Add(ReportResources()->TextOf(key));
  // The enum value serves as the list index, and FormHide casts the index back, so kCategoryKeys
  // and TfrxFormatKind must keep the same order.
  CategoryLB->SetItemIndex(static_cast<int>(FFormat->Kind()));
  // Called by hand so that the samples and the separator's enabled state fit the kind before the
  // search below.
  CategoryLBClick(nullptr);
  FormatLB->SetItemIndex(-1);
  for (int i = 0; i < FormatLB->Items()->Count(); ++i)
    if (FormatOf(FormatLB->Items()->Strings(i)) == FFormat->FormatStr()) {
      FormatLB->SetItemIndex(i);
      break;
    }
  FormatE->SetText(FFormat->FormatStr());
  SeparatorE->SetText(FFormat->DecimalSeparator());
}

void TfrxFormatEditorForm::CategoryLBClick(TObject*) {
  FormatLB->Items()->Clear();
  const int kind = CategoryLB->ItemIndex();
  // Index 1 is the number category, the only one that uses the separator box.
  SeparatorE->SetEnabled(kind == 1);
  SeparatorL->SetEnabled(kind == 1);
  // The text category (0) has no samples, and -1 means that nothing is selected.
  if (kind < 1 || kind > 3) return;
  // Numbers 1 to 10 are all tried, "fkNumber1" to "fkNumber10", so a gap in the catalogue does not
  // end the list.
  for (int i = 1; i <= 10; ++i) {
    // An unknown key answers with itself, so texts holding "fk" are no entries.
    String text = ReportResources()->TextOf(String(kCategoryKeys[kind]) + IntToStr(i));
    if (text.find("fk") == String::npos) FormatLB->Items()->Add(text);
  }
}

void TfrxFormatEditorForm::FormatLBClick(TObject*) {
  int i = FormatLB->ItemIndex();
  if (i >= 0) FormatE->SetText(FormatOf(FormatLB->Items()->Strings(i)));
}

void TfrxFormatEditorForm::FormatLBDrawItem(TWinControl*, int Index, const TRect& ARect, TOwnerDrawState) {
  TCanvas* c = FormatLB->Canvas();
  c->FillRect(ARect);
  // Items hold the whole entry because FormatLBClick needs the format part; only the sample part
  // is painted.
  c->TextOut(ARect.Left + 2, ARect.Top + 1, SampleOf(FormatLB->Items()->Strings(Index)));
}

void TfrxFormatEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

void TfrxFormatEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk) return;
  // No selection (-1) is stored as kind 0, text.
  FFormat->SetKind(static_cast<TfrxFormatKind>(std::max(0, CategoryLB->ItemIndex())));
  FFormat->SetFormatStr(FormatE->Text());
  const String typed = SeparatorE->Text();
  // Only the first character counts, so ".," is stored as "."; an empty box takes the separator of
  // the current format settings.
  FFormat->SetDecimalSeparator(typed.empty() ? String(1, FormatSettings().DecimalSeparator) : typed.substr(0, 1));
}

bool EditDisplayFormat(TComponent* Owner, TfrxFormat* Format) {
  TfrxFormatEditorForm form(Owner);
  form.InitForm();
  // The copy goes in before ShowModal, because FormShow fills the controls from it.
  form.Format()->Assign(Format);
  if (form.ShowModal() != mrOk) return false;
  Format->Assign(form.Format());
  return true;
}

namespace {
// The text objects' "Display Format..." entry opens this dialog.
[[maybe_unused]] const bool kHooked = (EditDisplayFormatHook = &EditDisplayFormat, true);
}  // namespace
