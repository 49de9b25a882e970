// The masked edit.
#include "gui/MaskEdit.h"

#include "gui/Clipbrd.h"

#include "gui/Forms.h"

#include "core/ClassBuilder.h"
#include "core/StrUtils.h"
#include "core/Scope.h"


#include <algorithm>

// Publishes nothing, so a descendant of the custom class can choose its own set of properties.
KELM_PUBLISH(TCustomMaskEdit) {}

KELM_PUBLISH(TMaskEdit) { Published(b); }

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

// Names the base's GetText explicitly. Going through Text() would reach the override below, which
// strips the text down to the value.
String TCustomMaskEdit::EditText() const { return TCustomEdit::GetText(); }

String TCustomMaskEdit::GetText() const {
  if (!IsMasked()) return TCustomEdit::GetText();
  return FMask.FromEditText(EditText());
}

// WM_SETTEXT comes back through Dispatch, which formats plain values with the mask. The flag marks
// this text as already formatted, so it passes unchanged.
void TCustomMaskEdit::SetEditText(const String& v) {
  TRestore setting(FSettingEditText, true);
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

void TCustomMaskEdit::SetEditMask(const String& v) {
  if (v == FEditMask) return;
  // The value must be read before the mask changes, because GetText interprets the shown text by
  // the current mask.
  String value = Text();
  FEditMask = v;
  FMask = TEditMask(v);
  ReformatText(value);
}

void TCustomMaskEdit::ReformatText(const String& Value) {
  SetEditText(IsMasked() ? FMask.ToEditText(Value) : Value);
  if (Focused()) SetCursor(0);
}

void TCustomMaskEdit::Loaded() {
  TCustomEdit::Loaded();
  if (IsMasked()) {
    String t = EditText();
    // A loaded text whose length differs from the mask's cannot be a complete edit text, so it is
    // taken apart and built anew.
    if (static_cast<int>(::Length(t)) != FMask.Length()) SetEditText(FMask.ToEditText(FMask.FromEditText(t)));
  }
}

// A negative position from the mask means that it found nothing to refuse; otherwise Pos is the
// place to put the cursor.
bool TCustomMaskEdit::Validate(const String& Value, int& Pos) const {
  Pos = FMask.Validate(Value);
  return Pos < 0;
}

void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked() || !Modified()) return;
  int pos;
  if (Validate(EditText(), pos)) return;
  // The focus comes back here; entering again keeps the value Escape restores.
  FReEnter = true;
  // The flag and the cursor are set first because ValidateError throws, and nothing after it would
  // run.
  SetCursor(pos);
  ValidateError();
}

void TCustomMaskEdit::ValidateError() {
  MessageBeep(0);
  throw EDBEditError(SMaskEditErr);
}

void TCustomMaskEdit::Reset() {
  if (!Modified()) return;
  SetEditText(FOldValue);
  // Clears the modified flag, so that leaving the edit after Escape does not validate the restored
  // text.
  Perform(EM_SETMODIFY, 0, 0);
  SetCursor(0);
}

int TCustomMaskEdit::SelStartNow() const { return SelStart(); }
int TCustomMaskEdit::SelStopNow() const { return SelStart() + SelLength(); }

void TCustomMaskEdit::SetCursor(int Pos) {
  int len = ::Length(EditText());
  Pos = std::clamp(Pos, 0, len);
  // At the end there is no character to select, so the cursor becomes a plain caret. Elsewhere
  // position 2 gives EM_SETSEL with 3 and 2, which selects one character.
  if (!IsMasked() || Pos >= len || Pos >= FMask.Length()) {
    Perform(EM_SETSEL, static_cast<WPARAM>(Pos), Pos);
    return;
  }
  // The masked cursor is the character it stands on, selected, with the caret before it.
  Perform(EM_SETSEL, static_cast<WPARAM>(Pos + 1), Pos);
}

// Turns a bare caret back into the one-character cursor; a longer selection made by the user is
// left alone.
void TCustomMaskEdit::CheckCursor() {
  if (IsMasked() && SelLength() == 0) SetCursor(SelStart());
}

// Blanks the editable positions and keeps literals, so the length stays the same. With "12/34",
// blank "_" and the range 1 to 4, the part "2/3" becomes "_/_" and the text "1_/_4".
void TCustomMaskEdit::BlankRange(int From, int To) {
  std::u32string t = EditChars();
  To = std::min(To, static_cast<int>(t.size()));
  if (From >= To) return;
  std::u32string part = t.substr(static_cast<std::size_t>(From), static_cast<std::size_t>(To - From));
  for (int i = From; i < To && i < FMask.Length(); ++i)
    if (!FMask.IsLiteral(i)) part[static_cast<std::size_t>(i - From)] = FMask.Blank();
  ReplaceChars(From, To, part, true);
}

bool TCustomMaskEdit::InputChar(char32_t Ch, int Pos) {
  int len = FMask.Length();
  int stop = SelStopNow();
  // A selection of one character is just the cursor; only a longer one counts as a range to clear
  // before typing.
  if (stop - Pos > 1) BlankRange(Pos, stop);
  if (Pos >= len) {
    MessageBeep(0);
    return false;
  }
  // Typing a literal moves past it, also from the field before it ("12/" in a date).
  for (int j = Pos; j < len; ++j) {
    if (!FMask.IsLiteral(j)) {
      // Looks past one editable position at most. In "99/99" a "/" typed at position 1 finds the
      // literal at 2, but from position 0 the scan ends at 1.
      if (j > Pos) break;
      continue;
    }
    if (FMask.Item(j).Ch == Ch) {
      bool fieldBefore = j > Pos;
      char32_t probe = Ch;
      // If the field itself accepts the character, it is entered as data instead of skipping
      // ahead. The probe is a copy because AcceptChar takes its argument by reference.
      if (!fieldBefore || !FMask.AcceptChar(Pos, probe)) {
        SetCursor(FMask.NextEditable(j + 1));
        return true;
      }
      break;
    }
    if (j == Pos) break;
  }
  if (Pos < len && FMask.IsLiteral(Pos)) Pos = FMask.NextEditable(Pos);
  if (Pos >= len) {
    MessageBeep(0);
    return false;
  }
  char32_t c = Ch;
  if (!FMask.AcceptChar(Pos, c)) {
    // A literal typed inside a field jumps to the field after it.
    for (int j = Pos + 1; j < len; ++j) {
      // Only the first literal after Pos counts. In "99/99" a "/" refused at position 0 matches at
      // 2, and the cursor goes to 3.
      if (!FMask.IsLiteral(j)) continue;
      if (FMask.Item(j).Ch == Ch) {
        SetCursor(FMask.NextEditable(j + 1));
        return true;
      }
      break;
    }
    MessageBeep(0);
    return false;
  }
  // Writes c, not Ch, since the mask may have altered the character while accepting it.
  ReplaceChars(Pos, Pos + 1, std::u32string(1, c), true);
  SetCursor(FMask.NextEditable(Pos + 1));
  return true;
}

void TCustomMaskEdit::DeleteKeys(Word Key) {
  int start = SelStartNow(), stop = SelStopNow();
  if (stop - start > 1) {
    BlankRange(start, stop);
    SetCursor(start);
    return;
  }
  if (Key == VK_BACK) {
    // Steps over literals to the left: in "12/34" with the cursor at 3, position 1 is blanked and
    // becomes the new cursor.
    int p = FMask.PrevEditable(start - 1);
    if (p < 0) return;
    BlankRange(p, p + 1);
    SetCursor(p);
    return;
  }
  if (start < FMask.Length() && !FMask.IsLiteral(start)) BlankRange(start, start + 1);
  SetCursor(start);
}

void TCustomMaskEdit::ArrowKeys(Word Key, TShiftState Shift) {
  // With Ctrl or Shift the key is left to the native edit, for which KeyDown keeps Key set.
  if (Shift.Contains(ssCtrl) || Shift.Contains(ssShift)) return;
  int start = SelStartNow();
  if (Key == VK_LEFT) {
    int p = FMask.PrevEditable(start - 1);
    SetCursor(p >= 0 ? p : start);
  } else {
    int stop = SelStopNow();
    // An empty selection means the caret is already at the end, so it stays there.
    SetCursor(stop == start ? start : FMask.NextEditable(start + 1));
  }
}

void TCustomMaskEdit::HomeEndKeys(Word Key, TShiftState Shift) {
  int len = ::Length(EditText());
  if (Shift.Contains(ssShift)) {
    // The first argument is the fixed end and the second the caret, so Home extends leftwards from
    // the selection's end.
    if (Key == VK_HOME) Perform(EM_SETSEL, static_cast<WPARAM>(SelStopNow()), 0);
    else Perform(EM_SETSEL, static_cast<WPARAM>(SelStartNow()), len);
    return;
  }
  SetCursor(Key == VK_HOME ? FMask.NextEditable(0) : len);
}

void TCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomEdit::KeyDown(Key, Shift);
  // The inherited call runs the handlers first; a handler that sets Key to 0 has consumed the key.
  if (!IsMasked() || Key == 0 || Shift.Contains(ssAlt)) return;
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      ArrowKeys(Key, Shift);
      if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl)) Key = 0;
      return;
    case VK_UP:
    case VK_DOWN:
      Key = 0;
      return;
    case VK_HOME:
    case VK_END:
      HomeEndKeys(Key, Shift);
      Key = 0;
      return;
    case VK_DELETE:
    case VK_BACK:
      if (Key == VK_DELETE && Shift.Contains(ssShift)) return;  // cut
      if (EditCanModify()) DeleteKeys(Key);
      Key = 0;
      return;
    default:
      CheckCursor();
      return;
  }
}

void TCustomMaskEdit::KeyPress(Char& Key) {
  TCustomEdit::KeyPress(Key);
  // 3, 22 and 24 are the control characters of Ctrl+C, Ctrl+V and Ctrl+X. They go on to the native
  // edit, whose paste and cut messages return through Dispatch.
  if (!IsMasked() || Key == 0 || Key == 3 || Key == 22 || Key == 24) return;
  Char c = Key;
  // Swallows the character, because the native edit would insert it and shift the positions after
  // it.
  Key = 0;
  if (c == 27) {
    Reset();
    return;
  }
  if (c < 32) return;
  if (!EditCanModify()) {
    MessageBeep(0);
    return;
  }
  InputChar(c, SelStartNow());
}

void TCustomMaskEdit::DoEnter() {
  if (!IsMasked() || ComponentState().Contains(csDesigning)) {
    TCustomEdit::DoEnter();
    return;
  }
  // Coming back after a failed validation keeps the cursor on the bad position and the
  // value Escape restores.
  if (!FReEnter) {
    // Saved before the inherited call, so that a change made by an enter handler can still be
    // undone with Escape.
    FOldValue = EditText();
    TCustomEdit::DoEnter();
  }
  FReEnter = false;
  CheckCursor();
}

void TCustomMaskEdit::PasteMasked() {
  if (!EditCanModify()) return;
  // Pasted characters go in one by one, as if typed, and stop at the first the mask refuses.
  for (char32_t c : Utf8ToUtf32(Clipboard()->AsText()))
    if (!InputChar(c, SelStartNow())) break;
}

void TCustomMaskEdit::Dispatch(TMessage& M) {
  if (IsMasked()) {
    switch (M.Msg) {
      case WM_SETTEXT:
        if (!FSettingEditText) {
          String v = M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String();
          String formatted = FMask.ToEditText(v);
          M.LParam = reinterpret_cast<LPARAM>(formatted.c_str());
          // Dispatches within this block because LParam points into formatted, which is gone once
          // the block ends.
          TCustomEdit::Dispatch(M);
          return;
        }
        break;
      case CM_EXIT:
        if (!ComponentState().Contains(csDesigning)) {
          // Runs before the inherited handling, so an exception from validation stops the exit
          // from being processed.
          ValidateEdit();
          CheckCursor();
        }
        break;
      case WM_LBUTTONUP:
        // The native edit places its caret first; only then can CheckCursor widen it to a
        // character.
        TCustomEdit::Dispatch(M);
        CheckCursor();
        return;
      case WM_PASTE:
        PasteMasked();
        return;
      case WM_CUT:
        if (!EditCanModify() || PasswordChar() != 0) return;
        // The copy must precede the blanking, or the clipboard would receive blanks.
        Perform(WM_COPY);
        BlankRange(SelStartNow(), SelStopNow());
        SetCursor(SelStartNow());
        return;
      case WM_CLEAR:
        if (!EditCanModify()) return;
        BlankRange(SelStartNow(), SelStopNow());
        SetCursor(SelStartNow());
        return;
      default:
        break;
    }
  }
  TCustomEdit::Dispatch(M);
}
