// The base mode and the standard mode: a fixed-width text with a one-character caret block.
#include "editors/cxMaskEditModes.h"

#include "core/StrUtils.h"
#include "editors/cxEditRepository.h"
#include "editors/cxStandardMask.h"
#include "gui/Messages.h"
#include "gui/WinUser.h"

// Supplies the behaviour shared by the modes and the rules of the standard mask, where character i
// of the text is checked against item i of the compiled mask. ApplyMask has to compile the mask
// first, since formatting, validation and the key handlers all consult its items. Deletion writes
// blanks over characters and typing replaces one, so neither changes the text's length; both store
// the result through PutText, and the arrow handlers carry the caret over literals. A paste is
// bracketed by PastePrepare and PasteDone, which share SavedSelStart and ClipboardTextLength.
bool IsBlankMask(const String& Mask) {
  for (char c : Mask)
    if (c != ' ' && c != '\0' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
  return true;
}

// ================================================================ base

TcxMaskEditCustomMode::TcxMaskEditCustomMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : Edit(AEdit), Properties(AProperties) {}

TcxMaskEditCustomMode::~TcxMaskEditCustomMode() = default;

void TcxMaskEditCustomMode::SignalError() {
  if (ModeProperties()->BeepOnError()) Beep();
}

bool TcxMaskEditCustomMode::HasLiveEditor() {
  return Edit && !Edit->ComponentState().Contains(csDestroying) && Edit->InnerTextEdit();
}

// The editor's active properties win over the ones given to the constructor, which serve only a
// mode without an editor.
TcxCustomMaskEditProperties* TcxMaskEditCustomMode::ModeProperties() {
  return Edit ? Edit->MaskProperties() : Properties;
}

int TcxMaskEditCustomMode::SelStart() { return Edit ? Edit->SelStart() : 0; }
int TcxMaskEditCustomMode::SelLength() { return Edit ? Edit->SelLength() : 0; }
String TcxMaskEditCustomMode::Text() { return Edit ? Edit->CurrentText() : String(); }
void TcxMaskEditCustomMode::MoveCaret(int Position) {
  if (Edit) Edit->SetSelStart(Position);
}

void TcxMaskEditCustomMode::RefreshDisplay() {
  if (!HasLiveEditor()) return;
  Variant display;
  // Text changed since entry is not in the edit value yet, so it is reformatted as it stands;
  // rebuilding from EditValue here would lose the user's typing.
  if (Edit->ChangedSinceEnter()) display = FormatText(Edit->CurrentText(), true);
  else ModeProperties()->PrepareDisplayValue(Edit->EditValue(), display, Edit->Focused());
  Edit->DataBinding()->PutEditorDisplayValue(display);
}

// ================================================================ standard mode

TcxMaskEditStandardMode::TcxMaskEditStandardMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditCustomMode(AEdit, AProperties), FStandardMask(std::make_unique<TcxStandardMask>()) {}

// Defined here because the header only forward-declares TcxStandardMask, and unique_ptr needs the
// complete type to delete it.
TcxMaskEditStandardMode::~TcxMaskEditStandardMode() = default;

Char TcxMaskEditStandardMode::BlankChar() { return FStandardMask->Blank(); }

// Positions outside the mask answer false, which is what ends the counting loops below at either
// end of the text.
bool TcxMaskEditStandardMode::IsLiteralAt(int Position) const {
  return Position >= 0 && Position < FStandardMask->ItemCount() &&
         dynamic_cast<TcxStandardMaskLiteralItem*>(FStandardMask->ItemAt(Position)) != nullptr;
}

int TcxMaskEditStandardMode::LiteralsBefore(int Position) const {
  int n = 0;
  while (IsLiteralAt(Position - 1 - n)) ++n;
  return n;
}

int TcxMaskEditStandardMode::LiteralsFrom(int Position) const {
  int n = 0;
  while (IsLiteralAt(Position + n)) ++n;
  return n;
}

void TcxMaskEditStandardMode::PutText(const String& Text, int Caret) {
  Edit->DataBinding()->PutEditorDisplayValue(Text);
  MoveCaret(Caret);
}

void TcxMaskEditStandardMode::ApplyMask(const String& AMask) {
  Mask = AMask;
  // A blank mask leaves no items: texts pass unchanged.
  FStandardMask->Compile(IsBlankMask(AMask) ? String() : AMask);
  // Without a usable inner edit the empty text can't be shown yet; the flag lets InitialEditValue
  // supply it later.
  EditValuePending = !HasLiveEditor();
}

String TcxMaskEditStandardMode::EmptyText() { return FStandardMask->EmptyValueText(); }

String TcxMaskEditStandardMode::FormatText(const String& Text, bool WithLiterals) {
  String t = Text;
  FStandardMask->FitText(t, true, WithLiterals);
  return t;
}

String TcxMaskEditStandardMode::DisplayTextOf(const String& Text, bool WithLiterals) {
  if (FStandardMask->ItemCount() == 0) return Text;
  String t = Text;
  FStandardMask->FitText(t, ModeProperties()->CharCase() == ecNormal, WithLiterals);
  FStandardMask->ValueText(t);
  return t;
}

bool TcxMaskEditStandardMode::CaretAtFirst() {
  const int first = LiteralsFrom(0);
  const int length = SelLength();
  // Any place up to the first editable position counts as first: with one leading literal, both 0
  // and 1 do. For a selection of two or more characters the caret must also stand at its left end.
  return first >= SelStart() && (length < 2 || Edit->CaretCharIndex() == SelStart());
}

bool TcxMaskEditStandardMode::CaretAtLast() { return SelStart() == Length(Text()); }

bool TcxMaskEditStandardMode::IsTextValid(const String& Text) {
  String t = Text;
  if (FStandardMask->IsComplete(t)) return true;
  // An untouched mask, equal to the formatting of an empty string, passes only when
  // IgnoreMaskBlank is set.
  return ModeProperties()->IgnoreMaskBlank() && Text == FormatText(String(), true);
}

void TcxMaskEditStandardMode::MouseSelected() {
  if (!Edit || !Edit->HandleAllocated() || !Edit->IsMasked() || SelLength() != 0) return;
  // Widens a bare caret to the one-character block, using the internal setter so that the
  // selection-change handling isn't entered again.
  Edit->SetSelLengthInternal(1);
}

void TcxMaskEditStandardMode::PastePrepare() {
  if (!Edit) return;
  SavedSelStart = SelStart();
  Edit->SetSelStartInternal(SavedSelStart);
  // Selects as many characters as will be pasted, so the paste overwrites them instead of pushing
  // the fixed-width text along.
  Edit->SetSelLengthInternal(ClipboardTextLength);
}

void TcxMaskEditStandardMode::PasteDone() {
  if (!Edit) return;
  const int length = Length(Text());
  // Kept on the last character at most, and at 0 for an empty text: start 2 with 3 pasted
  // characters in a text of 7 gives 5.
  const int at = std::max(0, std::min(SavedSelStart + ClipboardTextLength, length - 1));
  MoveCaret(at);
  if (IsLiteralAt(at)) {
    // RightPressed doesn't move the caret while ShiftOn is set, so it is cleared before stepping
    // off the literal.
    Edit->ShiftOn = false;
    RightPressed();
  }
}

bool TcxMaskEditStandardMode::BackspacePressed() {
  // A single block first moves to the previous editable character, which DeletePressed then
  // blanks; a longer selection is blanked where it is.
  if (SelLength() <= 1) LeftPressed();
  DeletePressed();
  return false;
}

bool TcxMaskEditStandardMode::DeletePressed() {
  const Char blank = BlankChar();
  const int start = SelStart();
  // One element per character, so that indexes agree with mask positions even for multi-byte
  // characters.
  std::u32string t = Utf8ToUtf32(Text());
  const int end = std::min<int>(start + SelLength(), static_cast<int>(t.size()));
  bool changed = false;
  for (int i = start; i < end; ++i)
    if (!IsLiteralAt(i) && blank != 0 && t[i] != blank) {
      t[i] = blank;
      changed = true;
    }
  if (changed) PutText(Utf32ToUtf8(t), start);
  return false;
}

bool TcxMaskEditStandardMode::EndPressed() {
  if (Edit->ShiftOn) return true;
  MoveCaret(Length(Text()));
  return false;
}

bool TcxMaskEditStandardMode::HomePressed() {
  if (Edit->ShiftOn) return true;
  MoveCaret(0);
  if (IsLiteralAt(0)) RightPressed();
  return false;
}

bool TcxMaskEditStandardMode::LeftPressed() {
  // Take the mask "(00) 00": from 5 the two literals at 3 and 4 are skipped and the caret lands on
  // 2. From 1 only a literal lies to the left, so it stays. A longer selection collapses to its
  // first editable character.
  const int start = SelStart(), length = SelLength();
  if (Edit->ShiftOn) {
    if (length != 1) return true;
    // The block becomes a caret after it; the key then selects it and the character before.
    Edit->SetSelStartInternal(start + 1);
    Edit->SetSelLengthInternal(0);
    Edit->SendKey(VK_LEFT);
    return true;
  }
  if (length >= 2) {
    int i = start;
    while (i < start + length && IsLiteralAt(i)) ++i;
    if (i < start + length) MoveCaret(i);
    else if (start + length >= Length(Text())) MoveCaret(start + length);
    else MoveCaret(start);
    return false;
  }
  if (start > 0) {
    const int literals = LiteralsBefore(start);
    if (literals < start) MoveCaret(start - (literals + 1));
  }
  return false;
}

bool TcxMaskEditStandardMode::RightPressed() {
  const int start = SelStart(), length = SelLength();
  const int textLength = Length(Text());
  if (Edit->ShiftOn) {
    // With the caret at the block's left end, the block is dropped so that the inner edit, which
    // handles the key next, extends the selection from there.
    if (length == 1 && start == Edit->CaretCharIndex()) Edit->SetSelLengthInternal(0);
    return true;
  }
  if (length < 2) {
    const int literals = LiteralsFrom(start + 1);
    // The end of the text is a permitted target, one past the last character; anything beyond
    // leaves the caret in place.
    MoveCaret(start + literals + 1 <= textLength ? start + literals + 1 : start);
    return false;
  }
  int a = start + length;
  if (a < textLength) {
    int trailing = 0;
    while (trailing < length && IsLiteralAt(a - 1 - trailing)) ++trailing;
    // Lands on the last editable character selected: in "(00) 00", selecting 1 to 4 gives a = 5
    // with two trailing literals, hence 2. If only literals are selected, it lands on the last of
    // them.
    a -= trailing == length ? 1 : 1 + trailing;
  }
  MoveCaret(0);
  MoveCaret(a);
  return false;
}

bool TcxMaskEditStandardMode::CharTyped(Char& Ch) {
  const std::u32string text = Utf8ToUtf32(Text());
  const int start = SelStart();
  if (text.empty() || start >= static_cast<int>(text.size()) || start >= FStandardMask->ItemCount()) return false;
  if (IsLiteralAt(start)) {
    Edit->ShiftOn = false;
    if (SelLength() > 1) DeletePressed();
    RightPressed();
    // The character is retried at the next editable position; the comparison stops the recursion
    // when the caret couldn't move.
    if (SelStart() != start) CharTyped(Ch);
    return false;
  }
  char32_t c = Ch;
  // AcceptsCharAt receives a position counted from 1, unlike the mask items.
  if (FStandardMask->ItemAt(start)->Matches(c) && Edit->AcceptsCharAt(static_cast<Char>(c), start + 1)) {
    if (c == 0) {
      SignalError();
      return false;
    }
    if (SelLength() > 1) DeletePressed();
    // Read again because DeletePressed may just have blanked part of the text.
    std::u32string t = Utf8ToUtf32(Text());
    if (start < static_cast<int>(t.size())) t[start] = c;
    PutText(Utf32ToUtf8(t), start);
    Edit->ShiftOn = false;
    RightPressed();
  }
  return false;
}

void TcxMaskEditStandardMode::RefreshDisplay() {
  TcxMaskEditCustomMode::RefreshDisplay();
  // Putting the text back can leave a caret without a selection, so the block is restored
  // afterwards.
  MouseSelected();
}

// Only a Null value takes the mask's empty text: a value already there is never replaced.
void TcxMaskEditStandardMode::InitialEditValue() {
  if (!EditValuePending || !Edit || !VarIsNull(Edit->EditValue())) return;
  Edit->ChangeEditValue(EmptyText());
  EditValuePending = false;
}
