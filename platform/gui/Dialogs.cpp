// Dialogs: the dialog service with its hook and script, message dialogs, input boxes, the
// folder picker and the common dialogs over Qt's dialogs.
#include "gui/Dialogs.h"

#include "core/UserTexts.h"
#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "gui/Application.h"
#include "gui/MessageBox.h"
#include "gui/QtBridge_p.h"
#include "gui/QtGlue_p.h"
#include "gui/Screen.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Registry.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QIdentityProxyModel>
#include <QtCore/QLocale>
#include <QtCore/QSettings>
#include <QtGui/QFileSystemModel>
#include <QtGui/QScreen>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <cstdio>

// ================================================================ the service

namespace {

// The dialog hook in force, empty when nobody answers dialogs by program. SetDialogHook alone
// replaces it.
TDialogHook gHook;
// True while SetDialogHook has MessageBoxThroughHook installed. Clearing a dialog hook that was
// not set therefore leaves a message box hook put in by other code alone.
bool gBoxHookOurs = false;

// The platform message box asks the dialog hook too, so one script answers both.
int MessageBoxThroughHook(const String& Text, const String& Caption, int Flags) {
  TDialogRequest r;
  r.Kind = dkMessageBox;
  r.Text = Text;
  r.Caption = Caption;
  r.Flags = Flags;
  if (gHook && gHook(r)) return r.Result;
  // Not answered: the real box, without the hook for this one call.
  SetMessageBoxHook(nullptr);
  // With the hook still in place this call would come straight back into this function and
  // recurse.
  int result = MessageBox(0, Text, Caption, Flags);
  SetMessageBoxHook(&MessageBoxThroughHook);
  return result;
}

// The window dialogs belong to: the active form, else the main form.
QWidget* DialogParent() {
  TCustomForm* f = Screen ? Screen->ActiveCustomForm() : nullptr;
  if (!f && Application) f = Application->MainForm();
  // A null parent, as before the first form exists, gives a dialog that stands on its own.
  return f ? gui_glue::TAccess::Widget(f) : nullptr;
}

// Dialogs run their own loop: a control holding the mouse lets go first.
// The toolkit's dialogs keep what they remember (a file dialog's folders, a colour dialog's
// colours) in the toolkit's settings, whose folder the toolkit takes once per process: pointed
// at the folder the registry's store is in now, they do not write into a folder that was
// given up (and make it again).
void FollowSettingsFolder() {
  const String store = ExtractFilePath(TRegistry::StoreFileName(HKEY_CURRENT_USER));  // <base>/kelm/
  if (store.empty()) return;
  // For a store folder "/x/kelm/" the delimiter goes first, leaving "/x/kelm", whose folder "/x"
  // is the base.
  const String base = ExtractFileDir(ExcludeTrailingPathDelimiter(store));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ToQString(base));
}

// Runs before the toolkit dialog object is built, because QSettings::setPath affects only settings
// objects created after it. Requests answered by the hook do not come through here.
void BeforeDialog() {
  gui_glue::CancelCapture();
  FollowSettingsFolder();
}

// The file list's type column: the toolkit names a file's kind by its content, in the
// program's language ("纯文本文档"), but a folder, a drive or an entry of neither kind in
// English alone ("Folder").
QVariant FileKindText(const QFileInfo& Info, const QVariant& ToolkitText) {
  // A root is a directory as well, so it is tested first; the other way round a drive would be
  // called a folder.
  if (Info.isRoot()) return ToQString(SFileKindDrive);
  if (Info.isDir()) return ToQString(SFileKindFolder);
  if (Info.isFile()) return ToolkitText;
  return ToQString(SFileKindUnknown);
}

// The file list's sizes, kinds and dates as the program's language writes them: the toolkit
// words sizes and dates by the system's locale, which need not be Chinese, and some kinds in
// English alone.
class TFileListWords : public QIdentityProxyModel {
public:
  static constexpr int kSize = 1, kKind = 2, kModified = 3;  // the file model's columns

  using QIdentityProxyModel::QIdentityProxyModel;
  // Rewords just the display text of three columns; other roles and columns pass through, as does
  // everything when the source is not a file system model. Index belongs to this proxy and has to
  // be mapped to the source before the file model can look it up.
  QVariant data(const QModelIndex& Index, int Role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    const int column = Index.column();
    if (Role != Qt::DisplayRole || !files || (column != kSize && column != kKind && column != kModified))
      return QIdentityProxyModel::data(Index, Role);
    QFileInfo info = files->fileInfo(mapToSource(Index));
    if (column == kModified) return ModifiedText(info.lastModified());
    if (column == kKind) return FileKindText(info, QIdentityProxyModel::data(Index, Role));
    // A folder keeps the toolkit's text, since the size QFileInfo gives for a directory is not the
    // size of its contents.
    return info.isDir() ? QIdentityProxyModel::data(Index, Role) : QVariant(QLocale().formattedDataSize(info.size()));
  }
  static QString ModifiedText(const QDateTime& When) { return QLocale().toString(When, QLocale::ShortFormat); }
};

// Every column of the file list as wide as the widest text it shows, its title's included, so
// nothing is cut to "2026/1…" or "779…节"; a width the user dragged wider stays. The list fills
// from a thread of the toolkit's a moment after the dialog shows, each entry's size and date
// after its name, and again for each folder entered: the columns follow every change of the
// rows, once per turn of the loop however many changes came.
class TFileListFit : public QObject {
public:
  // The view owns this object. It connects to the model the view has now, so a proxy model must be
  // set on the dialog before this is made.
  explicit TFileListFit(QTreeView* View) : QObject(View), FView(View) {
    QAbstractItemModel* m = View->model();
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { Request(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { Request(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { Request(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { Request(); });
    Fit();
  }
  // Called for a new folder too (the list shows another root).
  void Request() {
    // Requests made while one is queued fold into it: a hundred inserted rows signalled one by one
    // lead to one Fit. The queued call is dropped if this object is destroyed first.
    if (FPending) return;
    FPending = true;
    QMetaObject::invokeMethod(this, [this] { Fit(); }, Qt::QueuedConnection);
  }

private:
  // Columns only grow here: one 80 wide that needs 120 becomes 120, one dragged to 150 stays 150.
  // The flag is cleared first, so a change that arrives during the work can queue another pass.
  void Fit() {
    FPending = false;
    QAbstractItemModel* m = FView->model();
    QHeaderView* header = FView->header();
    const QModelIndex root = FView->rootIndex();
    const int rows = m->rowCount(root);
    int total = 0;
    for (int c = 0; c < m->columnCount(root); ++c) {
      if (header->isSectionHidden(c)) continue;
      // Starting from the title's width keeps the header readable in an empty folder. The loop
      // below then asks for the size of each row, so the cost is rows times visible columns.
      int needed = header->sectionSizeHint(c);
      for (int r = 0; r < rows; ++r) needed = std::max(needed, FView->sizeHintForIndex(m->index(r, c, root)).width());
      if (header->sectionSize(c) < needed) header->resizeSection(c, needed);
      // A stretched last column also holds leftover space, which must not count as needed: if it
      // needs 80 and was stretched to 200, it adds 80. Otherwise the total would overstate the
      // shortage.
      total += header->stretchLastSection() && c == header->logicalIndex(header->count() - 1) ? needed : header->sectionSize(c);
    }
    // The dialog grows, as far as the screen lets it, until the list shows every column whole
    // without scrolling.
    const int shortBy = total - FView->viewport()->width();
    QWidget* dialog = FView->window();
    // The pass made by the constructor runs before the dialog is shown, so it sets column widths
    // and stops here; a later request does the growing.
    if (shortBy <= 0 || !dialog->isVisible()) return;
    // If the columns total 900 in a viewport of 700 and the dialog is 1000 wide, it asks for 1200;
    // on a screen 1100 wide it gets 1100. With no known screen the full wish is granted.
    const int room = dialog->screen() ? dialog->screen()->availableGeometry().width() : dialog->width() + shortBy;
    dialog->resize(std::min(dialog->width() + shortBy, room), dialog->height());
  }

  QTreeView* FView;
  bool FPending = false;
};

// How a file dialog is to be shown: its kind, where it starts and what it offers.
struct TFileDialogShape {
  QString Caption;
  QString Folder;
  QFileDialog::FileMode Mode = QFileDialog::AnyFile;
  QFileDialog::AcceptMode Accept = QFileDialog::AcceptOpen;
  QFileDialog::Options Options;
  QStringList Filters;
  int FilterIndex = 0;  // 1-based; 0 for the first
  QString Select;       // the file name proposed
};

// Every file dialog the program shows is made and run here: the toolkit's own dialog (not the
// desktop's), its list worded in the program's language, every column whole. True when the user
// confirmed; Chosen then holds the files picked and Filter the type chosen.
bool RunFileDialog(const TFileDialogShape& Shape, QStringList& Chosen, QString& Filter) {
  // Has to precede the constructor on the next line, which may already read the toolkit's
  // settings.
  BeforeDialog();
  QFileDialog dlg(DialogParent(), Shape.Caption, Shape.Folder);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  // setOptions replaces the whole set, so the current options are merged in to keep
  // DontUseNativeDialog. The proxy model and the search for the tree view below both rely on the
  // toolkit's own dialog.
  dlg.setOptions(dlg.options() | Shape.Options);
  dlg.setProxyModel(new TFileListWords(&dlg));
  dlg.setAcceptMode(Shape.Accept);
  dlg.setFileMode(Shape.Mode);
  if (!Shape.Filters.isEmpty()) {
    dlg.setNameFilters(Shape.Filters);
    // An index outside 1 to the number of filters is ignored and the dialog stays on its first
    // filter.
    if (Shape.FilterIndex >= 1 && Shape.FilterIndex <= Shape.Filters.size())
      dlg.selectNameFilter(Shape.Filters[Shape.FilterIndex - 1]);
  }
  if (!Shape.Folder.isEmpty()) dlg.setDirectory(Shape.Folder);
  if (!Shape.Select.isEmpty()) dlg.selectFile(Shape.Select);
  // Looked up after setProxyModel, so that TFileListFit connects to the proxy the view shows.
  // Without a tree view the dialog still works, with its columns unfitted.
  if (auto* view = dlg.findChild<QTreeView*>()) {
    auto* fit = new TFileListFit(view);
    QObject::connect(&dlg, &QFileDialog::directoryEntered, fit, [fit] { fit->Request(); });
  }
  // On cancel Chosen and Filter are left as the caller passed them.
  if (dlg.exec() != QDialog::Accepted) return false;
  Chosen = dlg.selectedFiles();
  Filter = dlg.selectedNameFilter();
  return true;
}

}  // namespace

// Hands back the previous hook so a caller can restore it later; an empty Hook removes the current
// one. The message box hook follows the transitions only: none to A installs it, A to B leaves it,
// B to none takes it out.
TDialogHook SetDialogHook(TDialogHook Hook) {
  TDialogHook old = std::move(gHook);
  gHook = std::move(Hook);
  if (gHook && !gBoxHookOurs) {
    SetMessageBoxHook(&MessageBoxThroughHook);
    gBoxHookOurs = true;
  } else if (!gHook && gBoxHookOurs) {
    SetMessageBoxHook(nullptr);
    gBoxHookOurs = false;
  }
  return old;
}

bool DialogHooked() { return static_cast<bool>(gHook); }

// False means either that no hook is set or that the hook declined the request; in both cases the
// caller goes on to show a real dialog.
bool AskDialogHook(TDialogRequest& Request) { return gHook && gHook(Request); }

namespace {
// A local static is built on first use, so it does not depend on the order in which other files'
// globals are initialised.
String& LastFolder() {
  static String folder;
  return folder;
}
}  // namespace

String LastDialogFolder() { return LastFolder().empty() ? ProgramFolder() : LastFolder(); }

// A bare file name has no folder part and leaves the remembered folder as it was; "/a/b/c.txt"
// makes it "/a/b/".
void NoteDialogFile(const String& File) {
  String dir = ExtractFilePath(File);
  if (!dir.empty()) LastFolder() = IncludeTrailingPathDelimiter(dir);
}

// The result a dialog gives when it is dismissed without a choice. Request.Flags has two meanings:
// MB_ flags for dkMessageBox, the bits of the button set for dkMessageDlg.
int CancelResultOf(const TDialogRequest& Request) {
  switch (Request.Kind) {
    case dkMessageBox:
      // The mask drops the icon bits, so MB_YESNO | MB_ICONWARNING is judged as MB_YESNO and gives
      // IDNO.
      switch (Request.Flags & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDCANCEL;
      }
    case dkMessageDlg: {
      // The least committing button offered wins: {mbYes, mbNo} gives mrNo, {mbOK} gives mrOk. A
      // set with none of the three gives mrCancel although no such button is shown.
      auto b = TMsgDlgButtons::FromBits(static_cast<std::uint64_t>(Request.Flags));
      if (b.Contains(mbCancel)) return mrCancel;
      if (b.Contains(mbNo)) return mrNo;
      if (b.Contains(mbOK)) return mrOk;
      return mrCancel;
    }
    // The input, file, folder, colour and font dialogs read 0 as cancelled and any other result as
    // confirmed.
    default: return 0;
  }
}

// ================================================================ TDialogScript

TDialogScript::TDialogScript() {
  // The hook captures this, so the script must stay where it is until its destructor takes the
  // hook out.
  FPrevious = SetDialogHook([this](TDialogRequest& r) { return Handle(r); });
}

// Puts back the hook found at construction. Nested scripts must therefore end in the reverse order
// of their creation, or a finished script's hook would be put back.
TDialogScript::~TDialogScript() { SetDialogHook(std::move(FPrevious)); }

// Offers the request to the front answer only. An answer that declines stays queued: with File
// then Button queued, a message box gets its cancel result, is marked unanswered, and File still
// waits for a file dialog. Returning true in both cases keeps real dialogs from appearing and
// blocking the run.
bool TDialogScript::Handle(TDialogRequest& Request) {
  bool answered = false;
  if (!FQueue.empty() && FQueue.front()(Request)) {
    FQueue.pop_front();
    answered = true;
  }
  if (!answered) {
    Request.Unanswered = true;
    Request.Result = CancelResultOf(Request);
  }
  // Recorded after the answer, so the stored copy holds the result and values given as well as the
  // question.
  FAsked.push_back(Request);
  return true;
}

int TDialogScript::Unanswered() const {
  return static_cast<int>(std::count_if(FAsked.begin(), FAsked.end(), [](auto& r) { return r.Unanswered; }));
}

// Answers are used in the order they are added. A function returns false to decline a request of
// the wrong kind and should then leave the request unchanged, because the cancel result is worked
// out from it.
TDialogScript& TDialogScript::Answer(std::function<bool(TDialogRequest&)> Fn) {
  FQueue.push_back(std::move(Fn));
  return *this;
}

// Result is passed on without checking that the box offers such a button. It is an ID code for a
// platform box and an mr code for a message dialog.
TDialogScript& TDialogScript::Button(int Result) {
  return Answer([Result](TDialogRequest& r) {
    if (r.Kind != dkMessageBox && r.Kind != dkMessageDlg) return false;
    r.Result = Result;
    return true;
  });
}

TDialogScript& TDialogScript::Text(const String& Value) {
  return Answer([Value](TDialogRequest& r) {
    if (r.Kind != dkInput) return false;
    r.Value = Value;
    r.Result = 1;
    return true;
  });
}

// A FilterIndex of 0 or less keeps the index the dialog came with; otherwise it counts from 1, as
// the dialog's own does.
TDialogScript& TDialogScript::File(const String& FileName, int FilterIndex) {
  return Answer([FileName, FilterIndex](TDialogRequest& r) {
    if (r.Kind != dkOpenFile && r.Kind != dkSaveFile) return false;
    r.Value = FileName;
    r.Files = {FileName};
    if (FilterIndex > 0) r.FilterIndex = FilterIndex;
    r.Result = 1;
    return true;
  });
}

// Serves open dialogs only. An empty list declines, which also keeps front() valid.
TDialogScript& TDialogScript::Files(const std::vector<String>& FileNames) {
  return Answer([FileNames](TDialogRequest& r) {
    if (r.Kind != dkOpenFile || FileNames.empty()) return false;
    r.Value = FileNames.front();
    r.Files = FileNames;
    r.Result = 1;
    return true;
  });
}

// SelectDirectory treats an empty folder as a cancel even though the result here is 1.
TDialogScript& TDialogScript::Folder(const String& Directory) {
  return Answer([Directory](TDialogRequest& r) {
    if (r.Kind != dkFolder) return false;
    r.Value = Directory;
    r.Result = 1;
    return true;
  });
}

TDialogScript& TDialogScript::Color(TColor Value) {
  return Answer([Value](TDialogRequest& r) {
    if (r.Kind != dkColor) return false;
    r.Color = Value;
    r.Result = 1;
    return true;
  });
}

// Change edits the copy of the font carried by the request. TFontDialog applies its size limits
// afterwards, so the final size may differ from the one set here.
TDialogScript& TDialogScript::Font(std::function<void(TFont*)> Change) {
  return Answer([Change](TDialogRequest& r) {
    if (r.Kind != dkFont || !r.Font) return false;
    Change(r.Font.get());
    r.Result = 1;
    return true;
  });
}

// The arguments are captured by value, since the answer runs long after this call returns. An
// empty PdfFile leaves the request's Value as it came.
TDialogScript& TDialogScript::Print(const String& Printer, int FromPage, int ToPage, const String& PdfFile) {
  return Answer([=](TDialogRequest& r) {
    if (r.Kind != dkPrint) return false;
    r.Printer = Printer;
    r.FromPage = FromPage;
    r.ToPage = ToPage;
    if (!PdfFile.empty()) r.Value = PdfFile;
    r.Result = 1;
    return true;
  });
}

TDialogScript& TDialogScript::PrinterSetup(const String& Printer) {
  return Answer([Printer](TDialogRequest& r) {
    if (r.Kind != dkPrinterSetup) return false;
    r.Printer = Printer;
    r.Result = 1;
    return true;
  });
}

// Accepts a request of whatever kind, so it uses up its place in the queue and does not count as
// unanswered, unlike a request that found no fitting answer.
TDialogScript& TDialogScript::Cancel() {
  return Answer([](TDialogRequest& r) {
    r.Result = CancelResultOf(r);
    return true;
  });
}

// ================================================================ message dialogs

namespace {

struct TMsgButtonDef {
  TMsgDlgBtn Button;
  const char* Caption;  // nullptr: the platform box's caption of the same result
  int Result;
};

// The order of the rows is the order of the buttons on the box. The caption and result lookups
// search the same table, so a new button needs just one row here.
const TMsgButtonDef kButtons[] = {
    {mbYes, nullptr, mrYes},          {mbNo, nullptr, mrNo},
    {mbOK, nullptr, mrOk},            {mbCancel, nullptr, mrCancel},
    {mbAbort, nullptr, mrAbort},      {mbRetry, nullptr, mrRetry},
    {mbIgnore, nullptr, mrIgnore},    {mbAll, SAllButton, mrAll},
    {mbNoToAll, SNoToAllButton, mrNoToAll}, {mbYesToAll, SYesToAllButton, mrYesToAll},
    {mbHelp, SHelpButton, mrNone},
};

// A row without its own caption passes its mr result where a box ID is expected; this relies on
// the two numberings agreeing for those rows.
String CaptionOf(const TMsgButtonDef& d) { return d.Caption ? String(d.Caption) : MessageBoxButtonCaption(d.Result); }

// The platform message box type that offers the same buttons, -1 when there is none.
int BoxTypeOf(TMsgDlgButtons b) {
  struct TMap {
    TMsgDlgButtons Set;
    int Type;
  };
  const TMap maps[] = {{{mbOK}, MB_OK},
                       {{mbOK, mbCancel}, MB_OKCANCEL},
                       {{mbYes, mbNo}, MB_YESNO},
                       {{mbYes, mbNo, mbCancel}, MB_YESNOCANCEL},
                       {{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE},
                       {{mbRetry, mbCancel}, MB_RETRYCANCEL}};
  // Help is removed before comparing, so {mbYes, mbNo, mbHelp} maps to MB_YESNO, while {mbYes,
  // mbYesToAll} has no match and gives -1.
  for (const TMap& m : maps)
    if (m.Set == (b - mbHelp)) return m.Type;
  return -1;
}

int BoxIconOf(TMsgDlgType t) {
  switch (t) {
    case mtWarning: return MB_ICONWARNING;
    case mtError: return MB_ICONERROR;
    case mtInformation: return MB_ICONINFORMATION;
    case mtConfirmation: return MB_ICONQUESTION;
    default: return 0;
  }
}

// Shows the box and returns the mr result of the button clicked. A negative X or Y leaves the
// placing to the toolkit.
int ShowMessageDialog(const TDialogRequest& r, int X, int Y) {
  TMsgDlgButtons buttons = TMsgDlgButtons::FromBits(static_cast<std::uint64_t>(r.Flags));
  QMessageBox box(DialogParent());
  box.setWindowTitle(ToQString(r.Caption));
  box.setText(ToQString(r.Text));
  switch (r.DlgType) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: break;
  }
  std::vector<std::pair<QAbstractButton*, int>> made;
  QAbstractButton* defaultButton = nullptr;
  QAbstractButton* cancelButton = nullptr;
  int cancelResult = CancelResultOf(r);
  // If the set has none of OK, Yes and Retry, no button matches below and the toolkit chooses the
  // default itself.
  TMsgDlgBtn defaultKind = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : mbRetry;
  for (const TMsgButtonDef& d : kButtons) {
    if (!buttons.Contains(d.Button)) continue;
    // Action roles keep the buttons in the set's order.
    QPushButton* b = box.addButton(ToQString(CaptionOf(d)), QMessageBox::ActionRole);
    if (d.Button == mbHelp) b->setEnabled(false);  // there is no help viewer
    made.emplace_back(b, d.Result);
    if (d.Button == defaultKind) defaultButton = b;
    if (d.Result == cancelResult) cancelButton = b;
  }
  // An empty button set still gets one OK button, so there is a result to return.
  if (made.empty()) made.emplace_back(box.addButton(ToQString(MessageBoxButtonCaption(IDOK)), QMessageBox::ActionRole), mrOk);
  if (defaultButton) box.setDefaultButton(static_cast<QPushButton*>(defaultButton));
  // Buttons with the action role tell the toolkit nothing about which one means cancel, so Escape
  // and the close box need it named. For {mbYes, mbNo} they press No.
  if (cancelButton) box.setEscapeButton(cancelButton);
  if (X >= 0 && Y >= 0) box.move(X, Y);
  gui_glue::FitCaption(&box, box.windowTitle());
  box.exec();
  for (auto& [b, result] : made)
    if (b == box.clickedButton()) return result;
  return cancelResult;
}

}  // namespace

// A dialog of another type, such as mtCustom, carries the application's title, or no title before
// Application exists.
String MsgDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return SMsgDlgWarning;
    case mtError: return SMsgDlgError;
    case mtInformation: return SMsgDlgInformation;
    case mtConfirmation: return SMsgDlgConfirm;
    default: return Application ? Application->Title() : String();
  }
}

String MsgDlgButtonCaption(TMsgDlgBtn Button) {
  for (const TMsgButtonDef& d : kButtons)
    if (d.Button == Button) return CaptionOf(d);
  return String();
}

// mrNone is the answer for a button missing from the table and for mbHelp as well.
int MsgDlgButtonResult(TMsgDlgBtn Button) {
  for (const TMsgButtonDef& d : kButtons)
    if (d.Button == Button) return d.Result;
  return mrNone;
}

namespace {

int RunMessageDlg(const String& Caption, const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int X,
                  int Y) {
  TDialogRequest r;
  r.Kind = dkMessageDlg;
  r.Caption = Caption.empty() ? MsgDlgCaption(DlgType) : Caption;
  r.Text = Msg;
  // The button set travels as bits in Flags; CancelResultOf and ShowMessageDialog turn it back
  // with FromBits.
  r.Flags = static_cast<int>(Buttons.Bits());
  r.DlgType = DlgType;
  // The dialog hook comes first, then a message box hook if the buttons fit a platform box, then
  // the real dialog. A dialog hook that declines here can be asked again, as dkMessageBox, through
  // the platform box. X and Y matter only to the real dialog.
  if (AskDialogHook(r)) return r.Result;
  BeforeDialog();
  // A test answering plain message boxes answers this one too, when a box can ask it.
  if (MessageBoxHooked())
    if (int type = BoxTypeOf(Buttons); type >= 0) return MessageBox(0, Msg, r.Caption, type | BoxIconOf(DlgType));
  return ShowMessageDialog(r, X, Y);
}

}  // namespace

int MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y) {
  return RunMessageDlg(String(), Msg, DlgType, Buttons, X, Y);
}

int TitledMessageDlg(const String& Caption, const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                     int HelpCtx) {
  return RunMessageDlg(Caption, Msg, DlgType, Buttons, -1, -1);
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

void ShowMessage(const String& Msg) { MessageDlg(Msg, mtCustom, {mbOK}, 0); }

// ================================================================ input and folders

bool InputQuery(const String& ACaption, const String& APrompt, String& Value) {
  TDialogRequest r;
  r.Kind = dkInput;
  r.Caption = ACaption;
  r.Text = APrompt;
  r.Value = Value;
  bool ok;
  if (AskDialogHook(r)) {
    ok = r.Result != 0;
  } else {
    BeforeDialog();
    QInputDialog dlg(DialogParent());
    dlg.setWindowTitle(ToQString(ACaption));
    dlg.setLabelText(ToQString(APrompt));
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setOkButtonText(ToQString(MessageBoxButtonCaption(IDOK)));
    dlg.setCancelButtonText(ToQString(MessageBoxButtonCaption(IDCANCEL)));
    dlg.setTextValue(ToQString(Value));
    ok = dlg.exec() == QDialog::Accepted;
    r.Value = FromQString(dlg.textValue());
  }
  // Value changes only on confirmation; after a cancel the caller still has its own text.
  if (ok) Value = r.Value;
  return ok;
}

String InputBox(const String& ACaption, const String& APrompt, const String& ADefault) {
  String v = ADefault;
  // A cancel returns the default, so the caller cannot tell it from confirming the default
  // unchanged; InputQuery can.
  return InputQuery(ACaption, APrompt, v) ? v : ADefault;
}

bool SelectDirectory(const String& Caption, const String& Root, String& Directory) {
  TDialogRequest r;
  r.Kind = dkFolder;
  r.Caption = Caption.empty() ? String(SFolderDialogTitle) : Caption;
  // A Directory already chosen is a better start than Root. When both are empty the real dialog
  // starts in the last used folder, while a hook sees an empty Value.
  r.Value = Directory.empty() ? Root : Directory;
  bool ok;
  if (AskDialogHook(r)) {
    ok = r.Result != 0 && !r.Value.empty();
  } else {
    TFileDialogShape shape;
    shape.Caption = ToQString(r.Caption);
    shape.Folder = ToQString(ResolvePath(r.Value.empty() ? LastDialogFolder() : r.Value));
    shape.Mode = QFileDialog::Directory;
    shape.Options = QFileDialog::ShowDirsOnly;
    QStringList chosen;
    QString filter;
    ok = RunFileDialog(shape, chosen, filter) && !chosen.isEmpty();
    r.Value = ok ? FromQString(chosen.front()) : String();
  }
  // The length test keeps the root: "/home/u/" becomes "/home/u", but "/" stays "/" instead of
  // turning empty.
  if (ok) Directory = r.Value.size() > 1 ? ExcludeTrailingPathDelimiter(r.Value) : r.Value;
  return ok;
}

// ================================================================ TCommonDialog

KELM_PUBLISH(TCommonDialog) { Published(b); }

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

// ================================================================ TOpenDialog

KELM_PUBLISH(TOpenDialog) { Published(b); }

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()), FHistoryList(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::SetHistoryList(TStrings* Value) { FHistoryList->Assign(Value); }

// Splits "Text|*.txt;*.log|All|*.*" into ("Text", {"*.txt", "*.log"}) and ("All", {"*.*"}).
// Positions in the result match FilterIndex less one.
std::vector<std::pair<String, std::vector<String>>> TOpenDialog::ParseFilter(const String& Filter) {
  std::vector<String> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = Filter.find('|', start);
    parts.push_back(Filter.substr(start, bar == String::npos ? String::npos : bar - start));
    if (bar == String::npos) break;
    start = bar + 1;
  }
  std::vector<std::pair<String, std::vector<String>>> r;
  // Parts are taken in pairs, so a description without patterns at the end is dropped:
  // "Text|*.txt|" gives one entry, and an empty filter gives none.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<String> patterns;
    String p = parts[i + 1];
    std::size_t s = 0;
    for (;;) {
      std::size_t semi = p.find(';', s);
      String one = Trim(p.substr(s, semi == String::npos ? String::npos : semi - s));
      if (!one.empty()) patterns.push_back(one);
      if (semi == String::npos) break;
      s = semi + 1;
    }
    r.emplace_back(parts[i], patterns);
  }
  return r;
}

// Adds an extension to a name that has none. With FDefaultExt "txt", "report" becomes "report.csv"
// when the chosen filter starts with "*.csv", and "report.txt" when it starts with "*.*". With an
// empty FDefaultExt nothing is added, whatever the filter.
String TOpenDialog::WithDefaultExt(const String& Name) const {
  if (Name.empty() || !ExtractFileExt(ExtractFileName(Name)).empty()) return Name;
  String ext = FDefaultExt;
  // A filter of one concrete type gives its own extension, as the type the user picked.
  auto filters = ParseFilter(FFilter);
  if (!ext.empty() && FFilterIndex >= 1 && FFilterIndex <= static_cast<int>(filters.size())) {
    const auto& pats = filters[static_cast<std::size_t>(FFilterIndex - 1)].second;
    // The search for wildcards starts at 2 to skip the leading "*."; "*.tx?" still counts as a
    // wildcard and leaves the default extension in force.
    if (!pats.empty() && StartsStr("*.", pats.front()) && pats.front().find_first_of("*?", 2) == String::npos)
      ext = pats.front().substr(2);
  }
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return ext.empty() ? Name : Name + "." + ext;
}

String TOpenDialog::TitleShown() const {
  return !FTitle.empty() ? FTitle : String(IsSave() ? SSaveDialogTitle : SOpenDialogTitle);
}

// Checks one chosen name against the options; false makes Execute ask again. Its messages go
// through MessageBox, so a script that picks an existing file to save over needs a Button answer
// queued after the File.
bool TOpenDialog::AcceptName(const String& Name) {
  String caption = TitleShown();
  String dir = ExtractFileDir(Name);
  if (FOptions.Contains(ofPathMustExist) && !dir.empty() && !DirectoryExists(dir)) {
    MessageBox(0, Format(SPathNotFound, {Name}), caption, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!IsSave() && FOptions.Contains(ofFileMustExist) && !FileExists(Name)) {
    MessageBox(0, Format(SFileNotFound, {Name}), caption, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (IsSave() && FOptions.Contains(ofOverwritePrompt) && FileExists(Name))
    return MessageBox(0, Format(SConfirmReplace, {Name}), caption, MB_YESNO | MB_ICONWARNING) == IDYES;
  return true;
}

namespace {

// A glob pattern that matches letters of either case, for file systems that tell them apart.
QString CaseFreePattern(const String& Pattern) {
  QString r;
  for (QChar c : ToQString(Pattern)) {
    // "*.txt" becomes "*.[tT][xX][tT]". Letters without case, such as Chinese ones, are copied as
    // they are.
    if (c.isLetter() && c.toLower() != c.toUpper()) r += QStringLiteral("[%1%2]").arg(c.toLower()).arg(c.toUpper());
    else r += c;
  }
  return r;
}

}  // namespace

// One round of asking, by hook or by real dialog. True means confirmed, with the choice in r; the
// dialog's own members are not touched here.
bool TOpenDialog::Ask(TDialogRequest& r) {
  if (AskDialogHook(r)) return r.Result != 0;
  TFileDialogShape shape;
  shape.Caption = ToQString(r.Caption);
  // The overwrite question is asked here, so a script can answer it.
  shape.Options = QFileDialog::HideNameFilterDetails | QFileDialog::DontConfirmOverwrite;
  shape.Accept = IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
  if (IsSave()) shape.Mode = QFileDialog::AnyFile;
  else if (FOptions.Contains(ofAllowMultiSelect)) shape.Mode = QFileDialog::ExistingFiles;
  else if (FOptions.Contains(ofFileMustExist)) shape.Mode = QFileDialog::ExistingFile;
  for (auto& [desc, patterns] : ParseFilter(FFilter)) {
    QStringList pats;
    for (const String& p : patterns) pats << CaseFreePattern(p);
    // The toolkit reads the patterns from the parentheses, separated by spaces, as in "Text
    // (*.[tT][xX][tT])".
    shape.Filters << ToQString(desc) + QStringLiteral(" (") + pats.join(' ') + QStringLiteral(")");
  }
  shape.FilterIndex = r.FilterIndex;
  shape.Folder = ToQString(ResolvePath(r.Folder));
  if (!r.Value.empty()) shape.Select = ToQString(ExtractFileName(r.Value));
  QStringList chosen;
  QString filter;
  if (!RunFileDialog(shape, chosen, filter)) return false;
  r.Files.clear();
  for (const QString& f : chosen) r.Files.push_back(FromQString(f));
  r.Value = r.Files.empty() ? String() : r.Files.front();
  // Goes from the toolkit's filter text back to an index counted from 1; a text that is not found
  // gives 0.
  if (!shape.Filters.isEmpty()) r.FilterIndex = static_cast<int>(shape.Filters.indexOf(filter)) + 1;
  return true;
}

// Asks until a name passes both AcceptName and OnCanClose, or the user cancels. FFileName, FFiles
// and FFilterIndex take the new values only after that, so a cancelled dialog leaves them as they
// were.
bool TOpenDialog::Execute() {
  DoShow();
  bool ok = false;
  std::vector<String> chosen;
  int filterIndex = FFilterIndex;
  String preset = FFileName;
  // Refused names ask again; a hook that keeps giving refused names is stopped.
  for (int round = 0; round < 100; ++round) {
    TDialogRequest r;
    r.Kind = IsSave() ? dkSaveFile : dkOpenFile;
    r.Caption = TitleShown();
    r.Dialog = this;
    r.Value = preset;
    r.FilterIndex = FFilterIndex;
    // The start folder is FInitialDir, else the folder of the proposed name, else the last folder
    // used. After a refusal the refused name supplies the folder if FInitialDir is empty.
    r.Folder = !FInitialDir.empty() ? FInitialDir : ExtractFileDir(preset);
    if (r.Folder.empty()) r.Folder = LastDialogFolder();
    if (!Ask(r)) break;
    // A hook may fill in Value alone; chosen then has that one name, so front() below is valid.
    chosen = r.Files.empty() ? std::vector<String>{r.Value} : r.Files;
    // WithDefaultExt reads FFilterIndex, so the index just picked is lent to it and then taken
    // back. The comparison after the loop needs the old value to see whether the type changed.
    int savedIndex = std::exchange(FFilterIndex, r.FilterIndex);
    for (String& n : chosen) n = WithDefaultExt(n);
    FFilterIndex = savedIndex;
    filterIndex = r.FilterIndex;
    bool accepted = std::all_of(chosen.begin(), chosen.end(), [this](const String& n) { return AcceptName(n); });
    if (accepted) {
      // The OnCanClose handler reads the candidate through the dialog's file name, so it is set
      // for the call and put back in case the handler refuses.
      String before = std::exchange(FFileName, chosen.front());
      bool canClose = true;
      OnCanClose(this, canClose);
      FFileName = before;
      if (canClose) {
        ok = true;
        break;
      }
    }
    preset = chosen.front();
  }
  // Runs after a confirmation and after a cancel, and before the new name is stored.
  DoClose();
  if (!ok) return false;
  FFileName = chosen.front();
  NoteDialogFile(FFileName);
  FFiles->Clear();
  for (const String& n : chosen) FFiles->Add(n);
  // Fires after the file name and list are updated, so the handler sees the final choice, and once
  // at most per Execute.
  if (filterIndex != FFilterIndex) {
    FFilterIndex = filterIndex;
    OnTypeChange(this);
  }
  String ext = ExtractFileExt(FFileName);
  // "txt" and ".txt" both become ".txt" to compare with the file's extension: "a.csv" sets
  // ofExtensionDifferent, "a.TXT" clears it. Without a default extension it is cleared.
  String def = FDefaultExt.empty() || FDefaultExt[0] == '.' ? FDefaultExt : "." + FDefaultExt;
  if (!def.empty() && !SameText(ext, def)) FOptions += ofExtensionDifferent;
  else FOptions -= ofExtensionDifferent;
  return true;
}

KELM_PUBLISH(TSaveDialog) {}

// ================================================================ TColorDialog

KELM_PUBLISH(TColorDialog) { Published(b); }

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

void TColorDialog::SetCustomColors(TStrings* Value) { FCustomColors->Assign(Value); }

bool TColorDialog::Execute() {
  DoShow();
  TDialogRequest r;
  r.Kind = dkColor;
  r.Dialog = this;
  r.Color = FColor;
  bool ok;
  if (AskDialogHook(r)) {
    ok = r.Result != 0;
  } else {
    BeforeDialog();
    // The 16 custom slots are stored as lines ColorA to ColorP with a hexadecimal value. A missing
    // or unreadable entry leaves the toolkit's slot as it was.
    for (int i = 0; i < 16; ++i) {
      String v = FCustomColors->Values(String("Color") + static_cast<char>('A' + i));
      unsigned c;
      if (!v.empty() && std::sscanf(v.c_str(), "%x", &c) == 1) QColorDialog::setCustomColor(i, ToQColor(c & 0xFFFFFF));
    }
    // ColorToRGB is needed because FColor may name a system colour. Confirming stores the plain
    // RGB value in its place; cancelling keeps the original.
    QColorDialog dlg(ToQColor(ColorToRGB(FColor)), DialogParent());
    ok = dlg.exec() == QDialog::Accepted;
    r.Color = static_cast<TColor>(FromQRgb(dlg.currentColor().rgb()));
    if (ok)
      for (int i = 0; i < 16; ++i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(FromQRgb(QColorDialog::customColor(i).rgb())));
        FCustomColors->SetValues(String("Color") + static_cast<char>('A' + i), hex);
      }
  }
  DoClose();
  if (ok) FColor = r.Color;
  return ok;
}

// ================================================================ TFontDialog

KELM_PUBLISH(TFontDialog) { Published(b); }

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
  DoShow();
  TDialogRequest r;
  r.Kind = dkFont;
  r.Dialog = this;
  // Work is done on a copy, so a cancel leaves FFont unchanged. Shared ownership keeps the font
  // alive in the copies of the request that a TDialogScript records.
  r.Font = std::make_shared<TFont>();
  r.Font->Assign(FFont.get());
  bool ok;
  if (AskDialogHook(r)) {
    ok = r.Result != 0;
  } else {
    BeforeDialog();
    QFont initial(ToQString(FFont->Name()));
    // The toolkit refuses point sizes of 0 or less, so such a font opens at size 1.
    initial.setPointSize(std::max(1, FFont->Size()));
    TFontStyles st = FFont->Style();
    initial.setBold(st.Contains(fsBold));
    initial.setItalic(st.Contains(fsItalic));
    initial.setUnderline(st.Contains(fsUnderline));
    initial.setStrikeOut(st.Contains(fsStrikeOut));
    QFontDialog dlg(initial, DialogParent());
    ok = dlg.exec() == QDialog::Accepted;
    if (ok) {
      QFont f = dlg.selectedFont();
      r.Font->SetName(FromQString(f.family()));
      r.Font->SetSize(f.pointSize());
      TFontStyles s;
      if (f.bold()) s += fsBold;
      if (f.italic()) s += fsItalic;
      if (f.underline()) s += fsUnderline;
      if (f.strikeOut()) s += fsStrikeOut;
      r.Font->SetStyle(s);
    }
  }
  DoClose();
  if (!ok) return false;
  // The limits are applied after the choice, to a hook's answer as well. With 8 and 72, a size of
  // 100 becomes 72 and 5 becomes 8; a bound of 0 sets no limit.
  if (FOptions.Contains(fdLimitSize)) {
    int size = r.Font->Size();
    if (FMinFontSize > 0) size = std::max(size, FMinFontSize);
    if (FMaxFontSize > 0) size = std::min(size, FMaxFontSize);
    r.Font->SetSize(size);
  }
  FFont->Assign(r.Font.get());
  return true;
}
