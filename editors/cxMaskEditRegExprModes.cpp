// The expression modes: the text split at the caret into Head, fed into the expression, and
// Tail; the extended mode also types the literals the expression forces and moves over them.
#include "editors/cxMaskEditModes.h"

#include "core/StrUtils.h"
#include "core/UserTexts.h"
#include "editors/cxClasses.h"
#include "editors/cxEditRepository.h"
#include "editors/cxRegExpr.h"
#include "gui/WinUser.h"

// ================================================================ expression mode

TcxMaskEditRegExprMode::TcxMaskEditRegExprMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditCustomMode(AEdit, AProperties), FExpression(std::make_unique<TcxRegExpr>()) {
  FExpression->SetCaseInsensitive(ModeProperties()->CaseInsensitive());
}

TcxMaskEditRegExprMode::~TcxMaskEditRegExprMode() = default;

// Never returns: it always throws EcxMaskEditError. The parser's errors follow the headline, each
// on its own line; when E carries no error list, the headline stands alone.
void TcxMaskEditRegExprMode::RaiseMaskError(const EcxRegExprError& E) {
  String message = TranslateLibraryString(SEditRegExprError);
  if (const TcxRegExprErrors* errors = E.Errors())
    for (int i = 0; i < errors->Count(); ++i) message += "\r\n" + errors->Items(i)->FullText();
  throw EcxMaskEditError(message);
}

void TcxMaskEditRegExprMode::ApplyMask(const String& AMask) {
  Mask = AMask;
  FHead.clear();
  FTail.clear();
  // A blank mask leaves nothing compiled. The key handlers then return true at once, so keys reach
  // the inner edit unfiltered.
  if (IsBlankMask(AMask)) {
    FExpression->Discard();
    return;
  }
  try {
    FExpression->Compile(AMask);
  } catch (const EcxRegExprError& e) {
    RaiseMaskError(e);
  }
}

// Refused characters are skipped, not fatal: an expression that takes digits only turns "1a2" into
// "12". FExpression is left standing after the last accepted character, so its old position is
// lost.
String TcxMaskEditRegExprMode::FormatText(const String& Text, bool) {
  if (!FExpression->Compiled()) return String();
  FExpression->Restart();
  std::u32string result;
  for (char32_t c : Utf8ToUtf32(Text))
    if (FExpression->Accept(c)) result.push_back(c);
  return Utf32ToUtf8(result);
}

// Head and Tail are rebuilt from the editor when the mouse or an outside change moved the
// caret, and also whenever they no longer spell the text or end at the caret.
void TcxMaskEditRegExprMode::Sync() {
  if (!Edit || !FExpression->Compiled()) return;
  // For the text "1234" with the caret at 2, the rebuild ends with Head "12", Tail "34" and the
  // expression fed with two characters.
  const std::u32string text = Utf8ToUtf32(Text());
  const int caret = Edit->CaretCharIndex();
  const bool stale = FHead + FTail != text || static_cast<int>(FHead.size()) != caret;
  if (!((FHead.empty() && FTail.empty() && !text.empty()) || MouseAction || stale)) return;
  MouseAction = false;
  FExpression->Restart();
  FTail = text;
  FHead.clear();
  for (int i = 0; i < caret && i < static_cast<int>(text.size()); ++i) {
    char32_t c = text[i];
    FExpression->Accept(c);
    FHead.push_back(FTail.front());
    FTail.erase(0, 1);
  }
}

// A trial run: what was accepted is stepped back again, so the expression ends where it began, at
// the end of Head. With Tail "45x" the x is refused, two steps go back and the answer is false. An
// empty Tail fits.
bool TcxMaskEditRegExprMode::TailFits() {
  int accepted = 0;
  bool fits = true;
  for (char32_t c : FTail) {
    if (!FExpression->Accept(c)) {
      fits = false;
      break;
    }
    ++accepted;
  }
  for (int i = 0; i < accepted; ++i) FExpression->StepBack();
  return fits;
}

// The tail that no longer fits leaves the text; it is the text's end.
void TcxMaskEditRegExprMode::DropTail() {
  // Cuts by length alone, so Tail must be the end of the editor's text at this moment: "12345"
  // with Tail "45" becomes "123". The size test keeps the unsigned subtraction from wrapping when
  // the text is shorter than Tail.
  std::u32string text = Utf8ToUtf32(Text());
  text.resize(text.size() >= FTail.size() ? text.size() - FTail.size() : 0);
  Edit->DataBinding()->PutEditorDisplayValue(Utf32ToUtf8(text));
  Edit->SetSelStartInternal(static_cast<int>(text.size()));
  FTail.clear();
}

void TcxMaskEditRegExprMode::MoveLeft() {
  if (FHead.empty()) return;
  // Expression, Head and Tail move by one character together; changing one without the others
  // would make later steps count from the wrong place.
  FExpression->StepBack();
  FTail.insert(FTail.begin(), FHead.back());
  FHead.pop_back();
}

void TcxMaskEditRegExprMode::MoveRight() {
  if (FTail.empty()) return;
  char32_t c = FTail.front();
  FExpression->Accept(c);
  FHead.push_back(c);
  FTail.erase(0, 1);
}

void TcxMaskEditRegExprMode::EnterAll() {
  if (!FExpression->Compiled()) return;
  // Sync comes first so that the expression already stands at the end of Head; only Tail is left
  // to feed.
  Sync();
  for (char32_t c : FTail) FExpression->Accept(c);
  FHead += FTail;
  FTail.clear();
}

bool TcxMaskEditRegExprMode::CaretAtLast() { return SelStart() == Length(Text()); }

// Checks on an expression of its own, so the position of FExpression at the caret is not
// disturbed. Empty text is valid even without a mask. If three digits are required, "12" passes
// only with IgnoreMaskBlank, while "1x" fails either way.
bool TcxMaskEditRegExprMode::IsTextValid(const String& Text) {
  if (Text.empty()) return true;
  if (!FExpression->Compiled()) return false;
  TcxRegExpr e;
  e.SetCaseInsensitive(ModeProperties()->CaseInsensitive());
  e.Compile(FExpression->Source());
  for (char32_t c : Utf8ToUtf32(Text))
    if (!e.Accept(c)) return false;
  return ModeProperties()->IgnoreMaskBlank() || e.IsComplete();
}

void TcxMaskEditRegExprMode::CutSelection() {
  const int start = SelStart(), length = SelLength();
  // The caret may stand at either end of the selection, and Head ends at the caret. Take "abcde"
  // with "bc" selected. With the caret at 1 the expression has not seen "bc", which is taken from
  // Tail. With the caret at 3 it has, so "bc" leaves Head with two steps back. Both ways end with
  // Head "a" and Tail "de"; the editor's text is not touched.
  if (start == static_cast<int>(FHead.size())) {
    Selection = FTail.substr(0, length);
    FTail.erase(0, Selection.size());
    AtHeadOfTail = true;
  } else if (start + length == static_cast<int>(FHead.size())) {
    Selection = FHead.substr(start);
    FHead.resize(start);
    for (std::size_t i = 0; i < Selection.size(); ++i) FExpression->StepBack();
    AtHeadOfTail = false;
  }
}

void TcxMaskEditRegExprMode::UndoCut() {
  // Puts Selection back on the side CutSelection took it from. With an empty Selection neither
  // branch changes anything, so CharTyped may call this without having cut.
  if (AtHeadOfTail) {
    FTail = Selection + FTail;
    return;
  }
  for (char32_t c : Selection) {
    FExpression->Accept(c);
    FHead.push_back(c);
  }
}

// A replacement performed for the user (the deleted selection, the typed character) is no
// error: only a refusal beeps.
bool TcxMaskEditRegExprMode::BackspacePressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  bool result = false, refused = false;
  if (SelLength() > 0) {
    CutSelection();
    if (!TailFits()) {
      // The selection must be gone from the editor before DropTail cuts the end off. As the
      // deletion is done here, the result stays false and the inner edit does not delete a second
      // time.
      Edit->SendChar(8);
      DropTail();
    } else {
      result = true;
    }
  } else if (!FHead.empty()) {
    FExpression->StepBack();
    FHead.pop_back();
    // The character itself is still in the text here. For "12345" with the caret at 3, Head is now
    // "12"; if "45" no longer fits, DropTail leaves "123" with the caret at its end, and the inner
    // edit's Backspace makes it "12".
    if (!TailFits()) DropTail();
    result = true;
  } else {
    refused = true;
  }
  Selection.clear();
  if (refused) SignalError();
  return result;
}

bool TcxMaskEditRegExprMode::DeletePressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  bool result = false, refused = false;
  if (SelLength() > 0) {
    CutSelection();
    if (!TailFits()) {
      Edit->SendKey(VK_DELETE);
      DropTail();
    } else {
      result = true;
    }
  } else if (!FTail.empty()) {
    Selection = FTail.substr(0, 1);
    FTail.erase(0, 1);
    if (!TailFits()) {
      // The rest leaves the text; the inner edit's Delete then removes the character itself.
      DropTail();
      // DropTail put the caret behind the character to be deleted, but Delete removes the one
      // after the caret. With Head "12" and the text now "123", the caret goes from 3 back to 2.
      Edit->SetSelStartInternal(static_cast<int>(FHead.size()));
    }
    result = true;
  } else {
    refused = true;
  }
  Selection.clear();
  if (refused) SignalError();
  return result;
}

bool TcxMaskEditRegExprMode::EndPressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  for (char32_t c : FTail) FExpression->Accept(c);
  FHead += FTail;
  FTail.clear();
  return true;
}

bool TcxMaskEditRegExprMode::HomePressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  if (!FHead.empty()) {
    // Everything moves to Tail, so one Restart replaces a step back for each character of Head.
    FTail = FHead + FTail;
    FHead.clear();
    FExpression->Restart();
  }
  return true;
}

bool TcxMaskEditRegExprMode::LeftPressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  if (FHead.empty()) return true;
  const int start = SelStart(), length = SelLength(), caret = Edit->CaretCharIndex();
  if (length > 0) {
    // Without Shift, Left collapses the selection to its start. With positions 2 to 5 selected and
    // the caret at 5, three characters move to Tail; with the caret already at 2 the split is
    // right and nothing moves. With Shift the caret moves by one character.
    if (start + length == caret && !Edit->ShiftOn) {
      for (int i = 0; i < length; ++i) MoveLeft();
    } else if (caret == start && !Edit->ShiftOn) {
    } else {
      MoveLeft();
    }
  } else {
    MoveLeft();
  }
  return true;
}

bool TcxMaskEditRegExprMode::RightPressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  if (FTail.empty()) return true;
  const int start = SelStart(), length = SelLength(), caret = Edit->CaretCharIndex();
  if (length > 0) {
    // The mirror of LeftPressed: the selection collapses to its end, so characters move only when
    // the caret stands at its start.
    if (caret == start && !Edit->ShiftOn) {
      for (int i = 0; i < length; ++i) MoveRight();
    } else if (caret == start + length && !Edit->ShiftOn) {
    } else {
      MoveRight();
    }
  } else {
    MoveRight();
  }
  return true;
}

bool TcxMaskEditRegExprMode::CharTyped(Char& Ch) {
  if (!FExpression->Compiled()) return true;
  Sync();
  const bool selected = SelLength() > 0;
  if (selected) CutSelection();
  bool result = false, refused = false;
  char32_t c = Ch;
  if (FExpression->Accept(c)) {
    // Ch is written back from c, so the inner edit receives the character as it stands after
    // Accept.
    Ch = static_cast<Char>(c);
    FHead.push_back(c);
    result = true;
    if (!TailFits()) {
      // With a selection the replacement is carried out here: delete it, type the character, then
      // cut the end. The false result keeps the inner edit from typing the character again.
      // Without a selection, DropTail leaves the caret at the end of Head's old text and the inner
      // edit types there.
      if (selected) {
        Edit->SendKey(VK_DELETE);
        Edit->SendChar(Ch);
        result = false;
      }
      DropTail();
    }
  } else {
    // The editor still shows the selection, so the split and the expression must hold it again
    // too.
    UndoCut();
    refused = true;
  }
  Selection.clear();
  if (refused) SignalError();
  return result;
}

void TcxMaskEditRegExprMode::TextAssigned(const String& Text) {
  if (!FExpression->Compiled()) return;
  FExpression->Restart();
  const std::u32string text = Utf8ToUtf32(Text);
  // Without a pasted piece the split starts with the caret at 0 and the whole text in Tail. After
  // a paste, Head reaches to SelStart() plus the pasted length, but not past the text: 2 plus 3 in
  // a text of 10 gives five characters on each side.
  if (ClipboardTextLength < 1 || text.empty()) {
    FHead.clear();
    FTail = text;
    return;
  }
  const std::size_t n = std::min<std::size_t>(text.size(), SelStart() + ClipboardTextLength);
  FHead = text.substr(0, n);
  FTail = text.substr(n);
  for (char32_t c : FHead) FExpression->Accept(c);
  ClipboardTextLength = 0;
}

void TcxMaskEditRegExprMode::RefreshDisplay() {
  TcxMaskEditCustomMode::RefreshDisplay();
  if (!HasLiveEditor() || !FExpression->Compiled()) return;
  const String text = Text();
  // The caret goes to the end of the text, so Head must take all of it and the expression is fed
  // from the start.
  MoveCaret(Length(text));
  FHead = Utf8ToUtf32(text);
  FTail.clear();
  FExpression->Restart();
  FExpression->FeedText(text);
}

// ================================================================ extended mode

TcxMaskEditRegExprExMode::TcxMaskEditRegExprExMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditRegExprMode(AEdit, AProperties) {
  // These two events tell how far one call really moved. Accept covers one character plus those in
  // FFilled, StepBack one plus FRemoved. The counts add up until ClearFilled, so it has to run
  // before a step that is to be measured.
  FExpression->OnLiteralAdded = TcxLiteralAddedEvent::Lambda([this](char32_t c) { FFilled.push_back(c); });
  FExpression->OnLiteralRemoved = TcxLiteralRemovedEvent::Lambda([this] { ++FRemoved; });
  FExpression->SetAutoFill(true);
  ClearFilled();
}

void TcxMaskEditRegExprExMode::ClearFilled() {
  FFilled.clear();
  FRemoved = 0;
}

void TcxMaskEditRegExprExMode::SetAutoFill(bool Value) { FExpression->SetAutoFill(Value); }

// Switching AutoFill off and on makes the expression fill in what is forced at its present
// position. True means literals were added and the expression now stands behind them, so the
// caller has to bring Head or the position into line.
bool TcxMaskEditRegExprExMode::Refill() {
  const std::size_t before = FFilled.size();
  SetAutoFill(false);
  SetAutoFill(true);
  return FFilled.size() > before;
}

void TcxMaskEditRegExprExMode::ApplyMask(const String& AMask) {
  // Cleared before compiling, so that literals of the previous mask cannot end up in the value
  // InitialEditValue takes from FFilled.
  ClearFilled();
  TcxMaskEditRegExprMode::ApplyMask(AMask);
  EditValuePending = !HasLiveEditor();
}

// Works on a fresh expression, so neither the caret's position nor FFilled changes. If the text
// must begin with "(", switching AutoFill on at the start reports "(" and that is the result. Keep
// is set only on success, and the expression handed over already stands behind these literals.
String TcxMaskEditRegExprExMode::LeadingLiterals(std::unique_ptr<TcxRegExpr>* Keep) {
  auto e = std::make_unique<TcxRegExpr>();
  if (!FExpression->Compiled()) return String();
  e->SetCaseInsensitive(ModeProperties()->CaseInsensitive());
  e->OnLiteralAdded = TcxLiteralAddedEvent::Lambda([this](char32_t c) { FCollected.push_back(c); });
  try {
    e->Compile(FExpression->Source());
  } catch (const EcxRegExprError&) {
    return String();
  }
  FCollected.clear();
  e->SetAutoFill(true);
  const String result = Utf32ToUtf8(FCollected);
  if (Keep) {
    // The handler captures this and appends to FCollected; the expression given away must not go
    // on calling it.
    e->OnLiteralAdded = nullptr;
    *Keep = std::move(e);
  }
  return result;
}

String TcxMaskEditRegExprExMode::EmptyText() { return LeadingLiterals(); }

String TcxMaskEditRegExprExMode::FormatText(const String& Text, bool WithLiterals) {
  if (!FExpression->Compiled()) return String();
  // Text may already hold its literals, so it is fed with AutoFill off, or they would be added
  // twice. Switching it on afterwards yields those forced at the end: with three digits and then
  // "-" required, "123" becomes "123-".
  SetAutoFill(false);
  ClearFilled();
  const String result = TcxMaskEditRegExprMode::FormatText(Text, WithLiterals);
  SetAutoFill(true);
  return result + Utf32ToUtf8(FFilled);
}

void TcxMaskEditRegExprExMode::EnterAll() {
  SetAutoFill(false);
  TcxMaskEditRegExprMode::EnterAll();
  SetAutoFill(true);
}

bool TcxMaskEditRegExprExMode::IsTextValid(const String& Text) {
  std::unique_ptr<TcxRegExpr> e;
  const String leading = LeadingLiterals(&e);
  // Text made of the leading literals alone counts as empty, and so as valid. Without a compiled
  // expression, leading is empty and only empty text passes.
  if (Text == leading) return true;
  if (!e) return false;
  // The kept expression stands behind the leading literals, but Text spells them out itself, so
  // checking starts over without filling.
  e->SetAutoFill(false);
  e->Restart();
  for (char32_t c : Utf8ToUtf32(Text))
    if (!e->Accept(c)) return false;
  return ModeProperties()->IgnoreMaskBlank() || e->IsComplete();
}

void TcxMaskEditRegExprExMode::InitialEditValue() {
  // Runs once, and only while the edit value is Null, so a value already present is not
  // overwritten. When it returns here, EditValuePending stays set for a later call.
  if (!EditValuePending || !Edit || !VarIsNull(Edit->EditValue())) return;
  Edit->ChangeEditValue(Utf32ToUtf8(FFilled));
  EditValuePending = false;
}

void TcxMaskEditRegExprExMode::CutSelection() {
  // With AutoFill off each character of Selection, literal or typed, answers to exactly one step
  // of the expression.
  SetAutoFill(false);
  TcxMaskEditRegExprMode::CutSelection();
  const std::size_t before = FFilled.size();
  SetAutoFill(true);
  if (FFilled.size() > before) {
    FExpression->StepBack();
    ClearFilled();
  }
}

void TcxMaskEditRegExprExMode::UndoCut() {
  // Selection already contains its literals; feeding it with AutoFill on would add them a second
  // time.
  SetAutoFill(false);
  TcxMaskEditRegExprMode::UndoCut();
  const std::size_t before = FFilled.size();
  SetAutoFill(true);
  if (FFilled.size() > before) {
    FExpression->StepBack();
    ClearFilled();
  }
}

// Steps over one group: a typed character with the literals filled in after it.
void TcxMaskEditRegExprExMode::StepRight() {
  if (FTail.empty()) return;
  ClearFilled();
  char32_t c = FTail.front();
  FExpression->Accept(c);
  // With Tail "3-45", accepting "3" fills in "-", so n is 2 and Head gains "3-". The limit covers
  // a text that ends before its literals do.
  const std::size_t n = std::min(FTail.size(), FFilled.size() + 1);
  FHead += FTail.substr(0, n);
  FTail.erase(0, n);
}

void TcxMaskEditRegExprExMode::StepLeft() {
  if (FHead.empty()) return;
  ClearFilled();
  FExpression->StepBack();
  const std::size_t n = std::min(FHead.size(), static_cast<std::size_t>(FRemoved + 1));
  FTail = FHead.substr(FHead.size() - n) + FTail;
  // Once the expression is back at its start, Head must be empty, so whatever is left of it, such
  // as leading literals, goes to Tail as well.
  if (FExpression->AtStart()) {
    FTail = FHead.substr(0, FHead.size() - n) + FTail;
    FHead.clear();
  } else {
    FHead.resize(FHead.size() - n);
  }
}

void TcxMaskEditRegExprExMode::Sync() {
  if (!HasLiveEditor() || !Edit->HandleAllocated() || !FExpression->Compiled()) return;
  const std::u32string text = Utf8ToUtf32(Text());
  // When the two parts no longer spell the text, the split goes back to the start. MouseAction is
  // then set so that the code below walks to the caret even though no mouse was used.
  if ((FHead.empty() && FTail.empty() && !text.empty()) || FHead + FTail != text) {
    FHead.clear();
    FTail = text;
    SetAutoFill(false);
    FExpression->Restart();
    SetAutoFill(true);
    ClearFilled();
    MouseAction = true;
  }
  if (!MouseAction) return;
  MouseAction = false;
  const int a = SelStart(), e = SelStart() + SelLength();
  bool stopped = false;
  // Walks in whole groups, so the caret never rests between a character and its literals. For
  // "123-45" and a caret at 3, the third step takes "3-" and reaches 4; it is taken back and the
  // caret is set to 2.
  while (static_cast<int>(FHead.size()) < a && !FTail.empty()) {
    StepRight();
    if (static_cast<int>(FHead.size()) > a) {
      StepLeft();
      Edit->SetSelStartInternal(static_cast<int>(FHead.size()));
      stopped = true;
      break;
    }
  }
  while (!stopped && static_cast<int>(FHead.size()) > a) {
    StepLeft();
    if (static_cast<int>(FHead.size()) < a) {
      Edit->SetSelStartInternal(static_cast<int>(FHead.size()));
      break;
    }
  }
  // The end of the selection is widened to a whole group: 0 to 3 in "123-45" becomes 0 to 4. Head
  // then ends at the selection's end, the second case in CutSelection.
  if (a < e) {
    while (static_cast<int>(FHead.size()) < e && !FTail.empty()) StepRight();
    Edit->SetSelLengthInternal(static_cast<int>(FHead.size()) - SelStart());
  }
}

// Expects AutoFill off and the editor's caret at the end of Head, and leaves both that way. The
// caret walks to the end of Tail, the literals forced there are typed and added to Tail, and then
// caret and expression walk back. The way back counts Tail with its new literals, because the
// expression has passed those too.
void TcxMaskEditRegExprExMode::RefillTail() {
  ClearFilled();
  for (char32_t c : FTail) {
    FExpression->Accept(c);
    Edit->SetSelStartInternal(SelStart() + 1);
  }
  SetAutoFill(true);
  const std::u32string filled = FFilled;
  for (char32_t f : filled) {
    FTail.push_back(f);
    Edit->SendChar(static_cast<Char>(f));
  }
  SetAutoFill(false);
  for (std::size_t i = 0; i < FTail.size(); ++i) {
    FExpression->StepBack();
    Edit->SetSelStartInternal(std::max(0, SelStart() - 1));
  }
}

// After a change inside the text: the rest is checked again with AutoFill off.
void TcxMaskEditRegExprExMode::RefillOrDrop() {
  // Callers bring Head and the editor's text up to date first: RefillTail walks the caret from
  // where they left it, and DropTail needs Tail to be the text's end. AutoFill must be off so that
  // the steps back in TailFits match the characters it accepted.
  SetAutoFill(false);
  if (TailFits()) RefillTail();
  else DropTail();
  const std::size_t before = FFilled.size();
  SetAutoFill(true);
  // Switching back on must not move the position past what the text holds.
  if (FFilled.size() > before && !FTail.empty()) {
    SetAutoFill(false);
    for (std::size_t i = before; i < FFilled.size(); ++i) FExpression->StepBack();
    FFilled.resize(before);
    FExpression->SetAutoFill(false);
    FExpression->SetAutoFill(true);
  }
  ClearFilled();
}

void TcxMaskEditRegExprExMode::MoveSelectionToTail(int OldSelLength) {
  const int start = static_cast<int>(FHead.size());
  // The old selection began at 0, so its length is also its end. With "(" in Head and an old
  // length of 3, the selection becomes 1 to 3 and its two characters return to Tail. If it covered
  // only literals, the length is 0.
  const int length = std::max(0, OldSelLength - start);
  const std::u32string text = Utf8ToUtf32(Text());
  Edit->SetSelStartInternal(start);
  Edit->SetSelLengthInternal(length);
  FTail = text.substr(std::min<std::size_t>(start, text.size()), length) + FTail;
  Selection.clear();
}

// Deletes through SendChar and returns false, so the inner edit does not delete again. True comes
// back only when nothing is compiled.
bool TcxMaskEditRegExprExMode::BackspacePressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  ClearFilled();
  if (SelLength() > 0) {
    const int oldLength = SelLength();
    CutSelection();
    if (SelStart() == 0 && Refill()) {
      // The leading literals stay: the selection shrinks to start after them.
      FHead = FFilled;
      ClearFilled();
      MoveSelectionToTail(oldLength);
      // The second pass starts behind at least one literal, so SelStart() is no longer 0 and this
      // branch cannot be taken again.
      return BackspacePressed();
    }
    Edit->SendChar(8);
    RefillOrDrop();
    Selection.clear();
    return false;
  }
  if (FHead.empty()) return false;
  FRemoved = 0;
  FExpression->StepBack();
  // As many literals were removed as there are characters before the caret, so nothing typed
  // stands there to delete. The step is undone by accepting the first character again, and the
  // text stays as it is.
  if (FExpression->AtStart() && SelStart() == FRemoved) {
    char32_t c = FHead.front();
    FExpression->Accept(c);
    ClearFilled();
    SignalError();
    return false;
  }
  // The character goes together with the literals behind it: in "123-" with the caret at the end,
  // FRemoved is 1, two Backspaces are sent and "12" remains.
  const int n = std::min<int>(static_cast<int>(FHead.size()), FRemoved + 1);
  FHead.resize(FHead.size() - n);
  for (int i = 0; i < n; ++i) Edit->SendChar(8);
  RefillOrDrop();
  return false;
}

bool TcxMaskEditRegExprExMode::DeletePressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  ClearFilled();
  if (SelLength() > 0) return BackspacePressed();
  if (FTail.empty()) return false;
  if (SelStart() == 0 && Refill()) {
    // The leading literals cannot be deleted.
    SetAutoFill(false);
    for (std::size_t i = 0; i < FFilled.size(); ++i) FExpression->StepBack();
    SetAutoFill(true);
    FExpression->Restart();
    ClearFilled();
    SignalError();
    return false;
  }
  char32_t c = FTail.front();
  // Accepted only to learn how many literals hang on this character: "3-45" fills in "-", so two
  // Deletes are sent and Tail is "45". The step back below returns the expression to the end of
  // Head.
  FExpression->Accept(c);
  const int n = std::min<int>(static_cast<int>(FTail.size()), static_cast<int>(FFilled.size()) + 1);
  for (int i = 0; i < n; ++i) Edit->SendKey(VK_DELETE);
  FTail.erase(0, n);
  FExpression->StepBack();
  RefillOrDrop();
  return false;
}

bool TcxMaskEditRegExprExMode::EndPressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  ClearFilled();
  // Tail already holds its literals, so the expression must not add its own while Tail is fed.
  SetAutoFill(false);
  const bool result = TcxMaskEditRegExprMode::EndPressed();
  SetAutoFill(true);
  ClearFilled();
  return result;
}

bool TcxMaskEditRegExprExMode::HomePressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  ClearFilled();
  return TcxMaskEditRegExprMode::HomePressed();
}

bool TcxMaskEditRegExprExMode::LeftPressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  ClearFilled();
  const int start = SelStart(), length = SelLength(), caret = Edit->CaretCharIndex();
  if (length > 0 && caret == start + length && !Edit->ShiftOn) {
    // The base steps once for each selected character, literals included, so AutoFill has to be
    // off for the count to match.
    SetAutoFill(false);
    TcxMaskEditRegExprMode::LeftPressed();
    ClearFilled();
    SetAutoFill(true);
    if (!FFilled.empty()) FExpression->StepBack();
    ClearFilled();
    return true;
  }
  if (length > 0 && caret == start && !Edit->ShiftOn) return true;
  FRemoved = 0;
  TcxMaskEditRegExprMode::LeftPressed();
  int removed = FRemoved;
  if (FExpression->AtStart() && removed > 0) {
    // Only leading literals stood before the caret, and the base has already moved one of them.
    // With "(" and the caret at 1, removed goes from 1 to 0 and no extra key is sent.
    if ((start != 0 && start == removed) || (start == 0 && length == removed)) --removed;
  }
  removed = std::min<int>(removed, static_cast<int>(FHead.size()));
  // In "123-45" with the caret at 4, the base moved "-" and this loop moves "3". One VK_LEFT is
  // sent and the inner edit makes the other step itself, so the caret lands at 2. Head is
  // shortened only after the loop, which is why the index counts back from its end.
  for (int i = 0; i < removed; ++i) {
    FTail.insert(FTail.begin(), FHead[FHead.size() - 1 - i]);
    Edit->SendKey(VK_LEFT);
  }
  FHead.resize(FHead.size() - removed);
  ClearFilled();
  return true;
}

bool TcxMaskEditRegExprExMode::RightPressed() {
  if (!FExpression->Compiled()) return true;
  Sync();
  ClearFilled();
  const int start = SelStart(), length = SelLength(), caret = Edit->CaretCharIndex();
  if (length > 0 && caret == start && !Edit->ShiftOn) {
    SetAutoFill(false);
    TcxMaskEditRegExprMode::RightPressed();
    ClearFilled();
    SetAutoFill(true);
    ClearFilled();
    return true;
  }
  if (length > 0 && caret == start + length && !Edit->ShiftOn) return true;
  TcxMaskEditRegExprMode::RightPressed();
  const std::u32string filled = FFilled;
  // In "123-45" with the caret at 2, the base moved "3" and "-" was filled in. One VK_RIGHT covers
  // it and the inner edit's own step the "3", so the caret lands at 4.
  for (std::size_t i = 0; i < filled.size() && !FTail.empty(); ++i) {
    FHead.push_back(FTail.front());
    FTail.erase(0, 1);
    Edit->SendKey(VK_RIGHT);
  }
  ClearFilled();
  return true;
}

bool TcxMaskEditRegExprExMode::CharTyped(Char& Ch) {
  if (!FExpression->Compiled()) return true;
  Sync();
  ClearFilled();
  const bool selected = SelLength() > 0;
  if (selected) {
    const int oldLength = SelLength();
    CutSelection();
    // As in BackspacePressed, leading literals are kept out of the selection and the key is
    // handled again with what remains of it.
    if (SelStart() == 0 && Refill()) {
      FHead = FFilled;
      ClearFilled();
      MoveSelectionToTail(oldLength);
      return CharTyped(Ch);
    }
  }
  char32_t c = Ch;
  if (FExpression->Accept(c)) {
    // When "3" completes "123" and "-" is forced next, both are sent to the editor and join Head.
    // The first SendChar also replaces a selection there, and the false result keeps the inner
    // edit from typing the character again.
    const std::u32string filled = FFilled;
    FHead.push_back(c);
    FHead += filled;
    Edit->SendChar(static_cast<Char>(c));
    for (char32_t f : filled) Edit->SendChar(static_cast<Char>(f));
    RefillOrDrop();
  } else {
    if (selected) UndoCut();
    SignalError();
  }
  Selection.clear();
  return false;
}

void TcxMaskEditRegExprExMode::TextAssigned(const String& Text) {
  if (!FExpression->Compiled()) return;
  SetAutoFill(false);
  FExpression->Restart();
  for (char32_t c : Utf8ToUtf32(Text)) FExpression->Accept(c);
  ClearFilled();
  SetAutoFill(true);
  // Head first takes the whole text with the literals forced at its end. With a live editor,
  // setting MouseAction makes Sync bring the split back to the real caret.
  FHead = Utf8ToUtf32(Text) + FFilled;
  FTail.clear();
  if (HasLiveEditor()) {
    MouseAction = true;
    Sync();
  }
  ClipboardTextLength = 0;
}
