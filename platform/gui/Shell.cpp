// The desktop shell over Qt's desktop services, with a replaceable handler and messages that
// say what could not be opened.
#include "gui/Shell.h"

#include "core/UserTexts.h"
#include "core/FileUtils.h"
#include "gui/Application.h"
#include "gui/MessageBox.h"
#include "gui/QtBridge_p.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtGui/QDesktopServices>

namespace {

// Turns a file, folder or address into a URL and passes it to one replaceable handler, by default
// Qt's desktop service. The public calls check the target and build the URL, then go through Open,
// which throws EShellError with a text fitted to the target when the handler returns false.
// ShellExecute wraps the same calls for callers that expect a result code: it catches EShellError,
// shows the message in a box and returns a code.
bool DesktopOpen(const String& Url) { return QDesktopServices::openUrl(QUrl(ToQString(Url), QUrl::TolerantMode)); }

TShellHandler& Handler() {
  static TShellHandler h = DesktopOpen;
  return h;
}

// "scheme:" of at least two characters, so a drive letter ("C:\x") is not a scheme.
String SchemeOf(const String& Target) {
  std::size_t colon = Target.find(':');
  if (colon == String::npos || colon < 2) return String();
  for (std::size_t i = 0; i < colon; ++i) {
    char c = Target[i];
    bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
              (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
    if (!ok) return String();
  }
  // Lower case lets callers compare with plain literals, so "HTTP:" counts as "http".
  return LowerCase(Target.substr(0, colon));
}

// Gives the full path of an existing file or folder, or an empty string, which callers take as not
// found.
String ExistingPath(const String& Target) {
  String p = ResolvePath(Trim(Target));
  return FileExists(p) || DirectoryExists(p) ? ExpandFileName(p) : String();
}

// "mailto:a@b?subject=x" as a user would write the mail by hand: the address, then the
// subject on a line of its own.
String MailText(const String& Url) {
  QUrl url(ToQString(Url), QUrl::TolerantMode);
  String text = FromQString(url.path(QUrl::FullyDecoded));
  QString subject = QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded);
  if (!subject.isEmpty()) text += "\n" + Format(SShellMailSubject, {FromQString(subject)});
  return text;
}

// Why nothing opened the target, in words that say what the desktop lacks and show the
// address or file, so the user can use it by hand.
String NoProgramText(const String& Target, const String& Url) {
  String scheme = SchemeOf(Trim(Target));
  if (scheme == "http" || scheme == "https") return Format(SShellNoBrowser, {Trim(Target)});
  if (scheme == "mailto") return Format(SShellNoMailProgram, {MailText(Url)});
  // A file URL goes on to the path tests below, which can name the folder or the file type.
  if (!scheme.empty() && scheme != "file") return Format(SShellNoProgram, {Target});
  QUrl url(ToQString(Url), QUrl::TolerantMode);
  String path = url.isLocalFile() ? FromQString(url.toLocalFile()) : Target;
  if (DirectoryExists(path)) return Format(SShellNoProgram, {path});
  String ext = ExtractFileExt(path);
  // The type is named when there is one: for "a.xyz" the text gets both the extension and the
  // path.
  return ext.empty() ? Format(SShellNoProgramForFile, {path}) : Format(SShellNoProgramForType, {ext, path});
}

void Open(const String& Target, const String& Url) {
  if (!Handler()(Url)) throw EShellError(NoProgramText(Target, Url));
}

}  // namespace

TShellHandler SetShellHandler(TShellHandler Handler_) {
  TShellHandler old = std::move(Handler());
  // An empty handler brings the default back, so Handler() can be called without a test. The old
  // one was moved out just before and goes to the caller, who can restore it.
  Handler() = Handler_ ? std::move(Handler_) : TShellHandler(DesktopOpen);
  return old;
}

bool IsSafeLinkUrl(const String& Url) {
  String s = SchemeOf(Trim(Url));
  return s == "http" || s == "https" || s == "mailto";
}

String ShellTargetUrl(const String& Target) {
  String t = Trim(Target);
  // A target with a scheme is not checked for existence; only a plain path must exist, otherwise
  // the result is empty.
  if (!SchemeOf(t).empty()) return FromQString(QUrl(ToQString(t), QUrl::TolerantMode).toString(QUrl::FullyEncoded));
  String p = ExistingPath(t);
  return p.empty() ? String() : FromQString(QUrl::fromLocalFile(ToQString(p)).toString(QUrl::FullyEncoded));
}

void ShellOpen(const String& Target) {
  if (Trim(Target).empty()) throw EShellError(SShellNothingToOpen);
  String url = ShellTargetUrl(Target);
  if (url.empty()) throw EShellError(Format(SShellNotFound, {Target}));
  Open(Target, url);
}

void ShellOpenFolderFile(const String& Folder, const String& Name) {
  // Name has to be a bare file name, since it is appended to Folder as it stands. Both checks come
  // before the path is built, and their messages show only Name.
  if (!IsPlainFileName(Name)) throw EShellError(Format(SShellNotAFileName, {Name}));
  if (!FolderFileExists(Folder, Name)) throw EShellError(Format(SShellNotFound, {Name}));
  String folder = IncludeTrailingPathDelimiter(ResolvePath(Folder));
  QString path = QFileInfo(ToQString(folder) + ToQString(Name)).absoluteFilePath();
  Open(Name, FromQString(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)));
}

void ShellShowInFolder(const String& FileName) {
  String p = ExistingPath(FileName);
  if (p.empty()) throw EShellError(Format(SShellCannotShow, {FileName}));
  // A folder is opened itself; for a file its parent folder is opened, without selecting the file.
  String folder = DirectoryExists(p) ? p : ExtractFileDir(p);
  Open(FileName, FromQString(QUrl::fromLocalFile(ToQString(folder)).toString(QUrl::FullyEncoded)));
}

HINSTANCE ShellExecute(HWND Owner, const String& Operation, const String& File, const String& Parameters,
                       const String& Directory, int ShowCmd) {
  String target = File;
  // A relative name is taken from the given folder.
  if (!Directory.empty() && SchemeOf(File).empty() && !File.empty() && File[0] != '/' && File[0] != '\\')
    target = IncludeTrailingPathDelimiter(Directory) + File;
  // By the Windows convention a result above 32 means success.
  HINSTANCE code = 33;
  String message;
  try {
    if (Operation.empty() || SameText(Operation, "open")) ShellOpen(target);
    else if (SameText(Operation, "explore")) ShellShowInFolder(target);
    else {
      code = SE_ERR_NOASSOC;
      message = Format(SShellNoOperation, {File, Operation});
    }
  } catch (const EShellError& e) {
    message = e.Message();
    // Not found is reported only when the target is neither an existing path nor an address with a
    // scheme; otherwise the target was there but nothing opened it.
    code = ExistingPath(target).empty() && SchemeOf(target).empty() ? SE_ERR_FNF : SE_ERR_NOASSOC;
  }
  if (!message.empty())
    MessageBox(Owner, message, Application ? Application->Title() : String(), MB_OK | MB_ICONERROR);
  return code;
}
