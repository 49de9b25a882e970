// The platform message box, or the hook tests put in its place.
#include "gui/MessageBox.h"

#include "core/UserTexts.h"

#include "gui/QtBridge_p.h"
#include "gui/QtGlue_p.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <vector>

namespace {
// While this is empty the real box is shown. ShowMessageBox tests it on each call, so a change
// takes effect from the next box on.
TMessageBoxHook gMessageBoxHook;

// The standard buttons as the system shows them, in the program's language.
struct TButtonCaption {
  int Id;
  const char* Caption;
};
const TButtonCaption kButtonCaptions[] = {
    {IDOK, SOKButton},         {IDCANCEL, SCancelButton}, {IDABORT, SAbortButton}, {IDRETRY, SRetryButton},
    {IDIGNORE, SIgnoreButton}, {IDYES, SYesButton},       {IDNO, SNoButton},
};
}  // namespace

String MessageBoxButtonCaption(int Id) {
  // Compares the whole ID, so pass a single ID such as IDYES, not a set of MB_ flags.
  for (const TButtonCaption& b : kButtonCaptions)
    if (b.Id == Id) return b.Caption;
  return String();
}

String BoxTitleOf(int Flags) {
  // The mask drops the button and default bits first: MB_YESNO | MB_ICONQUESTION is matched as
  // MB_ICONQUESTION and gives SMsgDlgConfirm.
  switch (Flags & MB_ICONMASK) {
    case MB_ICONERROR: return SMsgDlgError;
    case MB_ICONQUESTION: return SMsgDlgConfirm;
    case MB_ICONWARNING: return SMsgDlgWarning;
    default: return SMsgDlgInformation;
  }
}

void SetMessageBoxHook(TMessageBoxHook Hook) { gMessageBoxHook = std::move(Hook); }
bool MessageBoxHooked() { return static_cast<bool>(gMessageBoxHook); }

// The owner window is not used. An empty caption is replaced here, before the hook is asked, so a
// hook sees the title; a direct caller of ShowMessageBox gets its caption unchanged.
int MessageBox(HWND, const String& Text, const String& Caption, int Flags) {
  return gui_glue::ShowMessageBox(Text, Caption.empty() ? BoxTitleOf(Flags) : Caption, Flags);
}

namespace gui_glue {

// Measures in both fonts and keeps the wider result: 180 and 200 pixels give 200 plus
// kCaptionFrameAllowance.
int CaptionWidth(const QString& Caption) {
  // The title in the window manager's caption font, beside the frame's icon and its buttons.
  QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  QFontMetrics text(QApplication::font());
  return std::max(title.horizontalAdvance(Caption), text.horizontalAdvance(Caption)) + kCaptionFrameAllowance;
}

void FitCaption(QDialog* Box, const QString& Caption) {
  // A box made as wide as its text would cut its caption: the layout is given a row as wide
  // as the caption needs.
  auto* grid = qobject_cast<QGridLayout*>(Box->layout());
  // The cast also yields nullptr for a box without a layout; the minimum width then does the
  // spacer's work.
  if (!grid) {
    Box->setMinimumWidth(CaptionWidth(Caption));
    return;
  }
  // A spacer of zero height in a new last row, spanning every column, widens the box without
  // making it taller. The layout takes ownership of it.
  grid->addItem(new QSpacerItem(CaptionWidth(Caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                1, grid->columnCount());
}

int ShowMessageBox(const String& Text, const String& Caption, int Flags) {
  // Comes before the hook test, so a hooked call cancels the capture too.
  CancelCapture();
  if (gMessageBoxHook) return gMessageBoxHook(Text, Caption, Flags);
  QMessageBox box;
  box.setWindowTitle(ToQString(Caption));
  box.setText(ToQString(Text));
  switch (Flags & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct TButtonDef {
    QMessageBox::StandardButton Button;
    int Id;
  };
  // The order matters: the MB_DEFBUTTON flags pick the default by position in this list.
  std::vector<TButtonDef> buttons;
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    // Covers MB_OK and any type not listed, so the list is never empty and front() below is valid.
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (auto& b : buttons) set |= b.Button;
  box.setStandardButtons(set);
  // Must follow setStandardButtons, which creates the buttons; before it, button() returns
  // nullptr.
  for (auto& b : buttons) box.button(b.Button)->setText(ToQString(MessageBoxButtonCaption(b.Id)));
  // A zero-based position: MB_YESNOCANCEL with MB_DEFBUTTON3 gives 2, Cancel. MB_OK with
  // MB_DEFBUTTON2 gives 1, past the end of a one-button list, so the choice is left to Qt.
  std::size_t def = (Flags & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (Flags & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
  if (def < buttons.size()) box.setDefaultButton(buttons[def].Button);
  FitCaption(&box, box.windowTitle());
  int r = box.exec();
  // exec answers with Qt's StandardButton value, which has to be turned back into the ID callers
  // expect.
  for (auto& b : buttons)
    if (b.Button == r) return b.Id;
  return buttons.size() > 1 && (Flags & MB_TYPEMASK) != MB_YESNO ? IDCANCEL : buttons.front().Id;
}

}  // namespace gui_glue
