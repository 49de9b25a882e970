// Drive, folder, file and filter lists.
#include "gui/FileCtrl.h"

#include "core/UserTexts.h"
#include "core/ClassBuilder.h"
#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/WinGDI.h"

#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace ctrl_utils;

namespace {

// Holds the replaceable source of drives, shared by AvailableDrives and SetDriveSource. As a
// static inside the function it is created on first use, so it is ready even when another file's
// static initialiser calls in. An empty function means that the system's own list is used.
std::function<std::vector<String>()>& DriveSource() {
  static std::function<std::vector<String>()> f;
  return f;
}

// /proc/mounts writes blanks and other bytes of a mount point as octal escapes.
String UnescapeMountPath(const String& s) {
  String out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Checks the bounds as well as the digit, so a backslash near the end of the string is copied
    // as plain text instead of reading past it.
    auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && digit(i + 1) && digit(i + 2) && digit(i + 3)) {
      // Three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
      int v = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
      out += static_cast<char>(v);
      // Skips the three digits; the loop's own step then passes the backslash.
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Lists the root first, then the home folder, then removable and mounted media in name order.
std::vector<String> SystemDrives() {
  std::vector<String> drives{"/"};
  // A home folder of "/" is left out because the root is already in the list; an unset, empty or
  // missing one is skipped too.
  if (const char* home = std::getenv("HOME"); home && *home && String(home) != "/" && DirectoryExists(home))
    drives.push_back(ExcludeTrailingPathDelimiter(home));
  std::vector<String> media;
  std::ifstream mounts("/proc/mounts");
  std::string line;
  // If the mount table cannot be opened, the first read fails and the list keeps just the root and
  // perhaps the home folder.
  while (std::getline(mounts, line)) {
    std::istringstream in(line);
    std::string dev, dir;
    in >> dev >> dir;
    // Decoding comes after the line is split at blanks. Done earlier, an escaped blank in a mount
    // point would cut the path short.
    String path = UnescapeMountPath(dir);
    // The closing slash matters: /mnt/usb counts as a drive, /mnt itself does not.
    if (StartsStr("/media/", path) || StartsStr("/mnt/", path) || StartsStr("/run/media/", path)) media.push_back(path);
  }
  // Sorts the media on their own, so that root and home keep their places at the front.
  std::sort(media.begin(), media.end(), [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
  // Skips paths already listed, such as a mount point that appears twice in the table or is also
  // the home folder.
  for (const String& m : media)
    if (std::find(drives.begin(), drives.end(), m) == drives.end()) drives.push_back(m);
  return drives;
}

String NormalDir(const String& Path) {
  String p = ExpandFileName(Path);
  // Removes a closing delimiter so that equal folders compare equal as strings. The length test
  // keeps "/" from becoming an empty path.
  if (p.size() > 1) p = ExcludeTrailingPathDelimiter(p);
  return p;
}

// The root already ends in a slash, so it is handled apart: "/" and "etc" give "/etc", not
// "//etc".
String JoinPath(const String& Dir, const String& Name) { return Dir == "/" ? "/" + Name : Dir + "/" + Name; }

String CurrentFolder() { return NormalDir("."); }

// The pieces of S between the Separator characters (one piece more than separators).
std::vector<String> SplitAt(const String& S, char Separator) {
  std::vector<String> parts;
  String cur;
  for (char c : S) {
    if (c == Separator) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last piece is added even when empty: "a;b;" gives "a", "b" and "", and an empty S gives
  // one empty piece.
  parts.push_back(cur);
  return parts;
}

void FrameIn(HDC DC, const TRect& R, COLORREF Color) {
  HBRUSH b = CreateSolidBrush(Color);
  FrameRect(DC, R, b);
  // The brush is a GDI object made for this one call and has to be released here, or each frame
  // drawn would leak one.
  DeleteObject(b);
}

// The small pictures of the lists: a folder (open or shut), a file, a drive.
void DrawFolderGlyph(HDC DC, int X, int Y, bool Open) {
  // The picture takes 16 by 14 pixels from X, Y. Faces are filled before the edges are drawn, so
  // the edges stay on top.
  COLORREF edge = RGB(128, 128, 0), face = Open ? RGB(255, 255, 160) : RGB(255, 255, 0);
  Fill(DC, {X + 1, Y + 3, X + 15, Y + 13}, face);
  Fill(DC, {X + 1, Y + 1, X + 7, Y + 3}, face);
  FrameIn(DC, {X, Y + 2, X + 16, Y + 14}, edge);
  FrameIn(DC, {X, Y, X + 8, Y + 3}, edge);
  if (Open) Line(DC, X + 3, Y + 6, X + 15, Y + 6, edge);
}

void DrawFileGlyph(HDC DC, int X, int Y) {
  Fill(DC, {X + 3, Y + 1, X + 13, Y + 15}, RGB(255, 255, 255));
  FrameIn(DC, {X + 3, Y + 1, X + 13, Y + 15}, RGB(0, 0, 0));
  // Draws text lines at Y + 4, 7, 10 and 13, inside the frame that ends at Y + 15.
  for (int i = 0; i < 4; ++i) Line(DC, X + 5, Y + 4 + i * 3, X + 11, Y + 4 + i * 3, RGB(128, 128, 128));
}

void DrawDriveGlyph(HDC DC, int X, int Y) {
  Fill(DC, {X + 1, Y + 5, X + 15, Y + 12}, RGB(192, 192, 192));
  FrameIn(DC, {X + 1, Y + 5, X + 15, Y + 12}, RGB(0, 0, 0));
  Fill(DC, {X + 11, Y + 9, X + 13, Y + 10}, RGB(0, 255, 0));
}

}  // namespace

// Asks afresh on each call, so newly mounted media show up, but a call without a source reads the
// mount table again.
std::vector<String> AvailableDrives() { return DriveSource() ? DriveSource()() : SystemDrives(); }

// Passing an empty function brings back the system's list. Combo boxes already filled keep their
// items until they build their list again.
void SetDriveSource(std::function<std::vector<String>()> Source) { DriveSource() = std::move(Source); }

String DriveOfPath(const String& Path) {
  String best = "/";
  // The longest matching drive wins. The added slash stops partial names: with /mnt/usb in the
  // list, /mnt/usb/a belongs to it but /mnt/usb2 does not and falls back to "/".
  for (const String& d : AvailableDrives())
    if (d.size() > best.size() && (Path == d || StartsStr(d + "/", Path))) best = d;
  return best;
}

// ================================================================ TDriveComboBox

KELM_PUBLISH(TDriveComboBox) { Published(b); }

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(csOwnerDrawFixed);
  SetItemHeight(16);
  // The list has to exist before SetDrive, which looks the drive up among the items.
  BuildList();
  SetDrive(DriveOfPath(CurrentFolder()));
}

// Destroying runs while the members of this class still exist; by the time a base destructor runs
// they are gone.
TDriveComboBox::~TDriveComboBox() { Destroying(); }

void TDriveComboBox::BuildList() {
  Items()->BeginUpdate();
  Items()->Clear();
  for (const String& d : AvailableDrives()) Items()->Add(d);
  Items()->EndUpdate();
  // Refilling the list loses the selection, so it is found again by name. If the drive has gone,
  // FDrive keeps its value and no item is chosen here.
  int i = Items()->IndexOf(FDrive);
  if (i >= 0) SetItemIndex(i);
}

void TDriveComboBox::SetDrive(const String& Value) {
  int i = Items()->IndexOf(Value);
  if (i < 0) {
    // A path on some drive picks that drive.
    i = Items()->IndexOf(DriveOfPath(Value));
    if (i < 0) return;
  }
  // From here on the drive's own entry is used, not the path that was passed in.
  String d = Items()->Strings(i);
  SetItemIndex(i);
  // The folder list goes to the drive whenever it is elsewhere, also when the list was only
  // positioned on a stored drive before.
  if (FDirList && FDirList->Drive() != d) FDirList->SetDrive(d);
  // The item and the folder list have been brought into step by now; Change is reserved for a
  // drive that really differs.
  if (d == FDrive) return;
  FDrive = d;
  Change();
}

void TDriveComboBox::Click() {
  TCustomComboBox::Click();
  // Reads the choice back from the list and goes through SetDrive, so a click and a call from code
  // have the same effect.
  if (ItemIndex() >= 0) SetDrive(Items()->Strings(ItemIndex()));
}

void TDriveComboBox::SetDirList(TDirectoryListBox* Value) {
  if (FDirList == Value) return;
  // Ends the watch on the old list before the pointer is replaced. The new list is watched so that
  // Notification can clear FDirList when it is freed. The new list is not moved to the current
  // drive here.
  if (FDirList) FDirList->RemoveFreeNotification(this);
  FDirList = Value;
  if (Value) Value->FreeNotification(this);
}

void TDriveComboBox::SetTextCase(TTextCase Value) {
  // Affects drawing only. The items keep their real spelling, because SetDrive uses them as paths.
  FTextCase = Value;
  Invalidate();
}

void TDriveComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomComboBox::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDirList) FDirList = nullptr;
}

void TDriveComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    TCustomComboBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  // The background is filled before this test, so a call without a valid item still leaves a
  // cleared area.
  if (Index < 0 || Index >= Items()->Count()) return;
  DrawDriveGlyph(c->Handle(), Rect.Left + 2, Rect.Top + (Rect.Height() - 16) / 2);
  String t = Items()->Strings(Index);
  if (FTextCase == tcUpperCase) t = AnsiUpperCase(t);
  TRect r = Rect;
  // Leaves 2 pixels of margin, 16 for the picture and 4 of space before the text.
  r.Left += 22;
  // DT_NOPREFIX shows an ampersand in a path as it is, instead of underlining the next character.
  DrawText(c->Handle(), t, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// ================================================================ TDirectoryListBox

KELM_PUBLISH(TDirectoryListBox) { Published(b); }

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  SetStyle(lbOwnerDrawFixed);
  SetItemHeight(16);
  SetAutoComplete(false);
  // Sets the field directly instead of calling SetDirectory, so Change is not run during
  // construction.
  FDirectory = CurrentFolder();
  ReadDirectories();
}

TDirectoryListBox::~TDirectoryListBox() { Destroying(); }

String TDirectoryListBox::Drive() const { return DriveOfPath(FDirectory); }

void TDirectoryListBox::SetDrive(const String& Value) {
  // A folder already on that drive is kept: with the list at /mnt/usb/photos, asking for /mnt/usb
  // does not move it up.
  if (DriveOfPath(FDirectory) == Value) return;
  SetDirectory(Value);
}

void TDirectoryListBox::SetDirectory(const String& Value) {
  if (Value.empty()) return;  // nothing stored yet: the list stays where it is
  // Bringing the path into its normal form first makes the comparison with FDirectory below
  // reliable, as that field is stored in the same form.
  String d = NormalDir(ResolvePath(Value));
  // Thrown before anything is changed, so the old folder, the list and the linked controls stay as
  // they were.
  if (!DirectoryExists(d)) throw EInOutError(Format(SDirectoryNotFound, {Value}));
  // Choosing the current folder again neither reads the disk nor runs Change; Update is the way to
  // read it again.
  if (d == FDirectory && !FEntries.empty()) return;
  FDirectory = d;
  ReadDirectories();
  Change();
}

// Rebuilds FEntries and Items with the same order and length. Other methods use a list index
// directly in FEntries, so the two must not be reordered separately.
void TDirectoryListBox::ReadDirectories() {
  FEntries.clear();
  // The path from the root down, then the folders of the current one.
  std::vector<String> parts;
  String rest = FDirectory;
  // Cuts one name off the end per pass and inserts in front. For /home/docs this yields
  // /home/docs, then /home, and "/" is added after the loop, giving levels 2, 1 and 0. The path
  // must be absolute, since each pass needs a slash to cut at.
  while (rest.size() > 1) {
    parts.insert(parts.begin(), rest);
    std::size_t slash = rest.rfind('/');
    rest = slash == 0 ? "/" : rest.substr(0, slash);
  }
  parts.insert(parts.begin(), "/");
  for (std::size_t i = 0; i < parts.size(); ++i) FEntries.push_back({parts[i], static_cast<int>(i), true});
  std::vector<String> subs;
  TSearchRec sr;
  if (FindFirst(JoinPath(FDirectory, "*"), faDirectory, sr) == 0) {
    do {
      // The attribute is tested on each result, so a plain file returned by the search is left
      // out, as are the entries for the folder itself and its parent.
      if ((sr.Attr & faDirectory) && sr.Name != "." && sr.Name != "..") subs.push_back(sr.Name);
    } while (FindNext(sr) == 0);
    FindClose(sr);
  }
  std::sort(subs.begin(), subs.end(), [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
  // One level deeper than the current folder, whose level is parts.size() - 1.
  int level = static_cast<int>(parts.size());
  for (const String& s : subs) FEntries.push_back({JoinPath(FDirectory, s), level, false});
  Items()->BeginUpdate();
  Items()->Clear();
  // The root has no last name to extract, so it is shown as "/".
  for (const TEntry& e : FEntries) Items()->Add(e.Path == "/" ? String("/") : ExtractFileName(e.Path));
  Items()->EndUpdate();
  // Selects the current folder, the last of the opened entries: index 2 for /home/docs.
  SetItemIndex(static_cast<int>(parts.size()) - 1);
}

void TDirectoryListBox::Update() {
  // Reads the disk again besides refreshing the control, and passes this on to the linked file
  // list. Change is not called, as the folder is the same.
  ReadDirectories();
  if (FFileList) FFileList->Update();
  TCustomListBox::Update();
}

String TDirectoryListBox::GetItemPath(int Index) const {
  // An index outside the list, including -1 for no selection, gives an empty path.
  if (Index < 0 || Index >= static_cast<int>(FEntries.size())) return String();
  return FEntries[static_cast<std::size_t>(Index)].Path;
}

void TDirectoryListBox::OpenCurrent() {
  int i = ItemIndex();
  // Works in both directions: an entry above the current folder goes up, one below goes down.
  // SetDirectory throws if the folder has vanished since the list was read.
  if (i >= 0) SetDirectory(GetItemPath(i));
}

void TDirectoryListBox::Change() {
  // The linked controls are updated before OnChange, so a handler finds them already showing the
  // new folder.
  if (FFileList) FFileList->SetDirectory(FDirectory);
  if (FDirLabel) FDirLabel->SetCaption(FDirectory);
  OnChange(this);
}

void TDirectoryListBox::DblClick() {
  // The folder is opened before the inherited handling, which therefore runs with the new folder
  // in place.
  OpenCurrent();
  TCustomListBox::DblClick();
}

void TDirectoryListBox::KeyPress(Char& Key) {
  // The inherited handling comes first and takes Key by reference, so if it changes the key, Enter
  // does not open the folder.
  TCustomListBox::KeyPress(Key);
  if (Key == '\r') {
    OpenCurrent();
    // Zero marks the key as used up.
    Key = 0;
  }
}

void TDirectoryListBox::SetFileList(TFileListBox* Value) {
  if (FFileList == Value) return;
  if (FFileList) FFileList->RemoveFreeNotification(this);
  FFileList = Value;
  if (Value) {
    Value->FreeNotification(this);
    // A newly linked file list is moved to the current folder at once, without waiting for the
    // next change.
    Value->SetDirectory(FDirectory);
  }
}

void TDirectoryListBox::SetDirLabel(TCustomLabel* Value) {
  if (FDirLabel == Value) return;
  if (FDirLabel) FDirLabel->RemoveFreeNotification(this);
  FDirLabel = Value;
  if (Value) {
    Value->FreeNotification(this);
    // The label shows the path as soon as it is linked. As with the file list, passing null just
    // removes the link.
    Value->SetCaption(FDirectory);
  }
}

void TDirectoryListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListBox::Notification(AComponent, Operation);
  // The watched controls can be freed before this list, so their pointers are cleared here and
  // Change will not use them afterwards.
  if (Operation != opRemove) return;
  if (AComponent == FFileList) FFileList = nullptr;
  if (AComponent == FDirLabel) FDirLabel = nullptr;
}

void TDirectoryListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    TCustomListBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  // Checked against FEntries and not Items, because the level and the open state are read from
  // there.
  if (Index < 0 || Index >= static_cast<int>(FEntries.size())) return;
  const TEntry& e = FEntries[static_cast<std::size_t>(Index)];
  // Indents 10 pixels per level: level 2 starts 22 pixels from the left edge.
  int x = Rect.Left + 2 + e.Level * 10;
  DrawFolderGlyph(c->Handle(), x, Rect.Top + (Rect.Height() - 14) / 2, e.Opened);
  // Measures a fixed text with a tall and a descending letter, so the baseline does not vary with
  // the letters in a name.
  c->TextOut(x + 20, Rect.Top + (Rect.Height() - c->TextHeight("Wg")) / 2, Items()->Strings(Index));
}

// ================================================================ TFileListBox

KELM_PUBLISH(TFileListBox) { Published(b); }

TFileListBox::TFileListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  // ReadFileNames sorts by itself and puts files before folders; a sorted list box would mix the
  // two.
  SetSorted(false);
  FDirectory = CurrentFolder();
  ReadFileNames();
}

TFileListBox::~TFileListBox() { Destroying(); }

void TFileListBox::Loaded() {
  TCustomListBox::Loaded();
  // Needed because ReadFileNames does nothing while the component is loading.
  ReadFileNames();
}

void TFileListBox::SetDirectory(const String& Value) {
  String d = NormalDir(ResolvePath(Value));
  // Unlike the folder list, this setter does not test whether the folder exists; if the search
  // finds nothing, the list is simply empty.
  if (d == FDirectory) return;
  FDirectory = d;
  ReadFileNames();
  Change();
}

void TFileListBox::SetMask(const String& Value) {
  // An empty mask stands for "*.*", so FMask is not left empty by this setter.
  String m = Value.empty() ? String("*.*") : Value;
  if (m == FMask) return;
  FMask = m;
  ReadFileNames();
  Change();
}

void TFileListBox::SetFileType(TFileType Value) {
  if (FFileType == Value) return;
  FFileType = Value;
  ReadFileNames();
}

void TFileListBox::SetShowGlyphs(bool Value) {
  if (FShowGlyphs == Value) return;
  FShowGlyphs = Value;
  // The pictures need owner drawing, because DrawItem paints them; without them the list goes back
  // to the standard style.
  SetStyle(Value ? lbOwnerDrawFixed : lbStandard);
  // Raises the row to at least the 16 pixels of a picture but keeps a taller row.
  if (Value) SetItemHeight(std::max(16, ItemHeight()));
  Invalidate();
}

void TFileListBox::ReadFileNames() {
  // While loading, the folder, mask and file types may be set one after another. Loaded then reads
  // the disk once with the final values.
  if (ComponentState().Contains(csLoading)) return;
  std::vector<String> masks;
  // "*.cpp; *.h" gives the masks "*.cpp" and "*.h": blanks are trimmed and empty pieces dropped.
  // With no mask left, no files are listed.
  for (const String& part : SplitAt(FMask, ';'))
    if (String m = Trim(part); !m.empty()) masks.push_back(m);
  std::vector<String> dirs, files;
  int attr = faReadOnly | faArchive;
  if (FFileType.Contains(ftHidden)) attr |= faHidden;
  if (FFileType.Contains(ftSystem)) attr |= faSysFile;
  if (FFileType.Contains(ftDirectory)) attr |= faDirectory;
  TSearchRec sr;
  if (FindFirst(JoinPath(FDirectory, "*"), attr, sr) == 0) {
    do {
      if (sr.Name == "." || sr.Name == "..") continue;
      if (sr.Attr & faDirectory) {
        // Folders go in brackets and skip the masks, so "*.txt" does not hide them. FileName and
        // DrawItem rely on the brackets.
        if (FFileType.Contains(ftDirectory)) dirs.push_back("[" + sr.Name + "]");
        continue;
      }
      // The archive attribute is not tested, so a file that has just that one counts as normal.
      bool normal = (sr.Attr & (faReadOnly | faHidden | faSysFile)) == 0;
      // One wanted attribute is enough here: a file that is read-only and also a system file
      // passes if either type is chosen.
      bool wanted = (normal && FFileType.Contains(ftNormal)) || ((sr.Attr & faReadOnly) && FFileType.Contains(ftReadOnly)) ||
                    ((sr.Attr & faHidden) && FFileType.Contains(ftHidden)) || ((sr.Attr & faSysFile) && FFileType.Contains(ftSystem));
      if (!wanted) continue;
      for (const String& m : masks)
        if (MatchesFileMask(sr.Name, m)) {
          files.push_back(sr.Name);
          // Stops at the first match, so a file that fits two masks is listed once.
          break;
        }
    } while (FindNext(sr) == 0);
    FindClose(sr);
  }
  auto byName = [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; };
  std::sort(files.begin(), files.end(), byName);
  std::sort(dirs.begin(), dirs.end(), byName);
  Items()->BeginUpdate();
  Items()->Clear();
  // Files come first and folders after them, each group in its own name order.
  for (const String& f : files) Items()->Add(f);
  for (const String& d : dirs) Items()->Add(d);
  Items()->EndUpdate();
}

void TFileListBox::Update() {
  String selected = ItemIndex() >= 0 ? Items()->Strings(ItemIndex()) : String();
  ReadFileNames();
  // Finds the selection again by name, since its index may have moved. If the entry has gone,
  // IndexOf gives -1 and nothing is selected.
  if (!selected.empty()) SetItemIndex(Items()->IndexOf(selected));
  TCustomListBox::Update();
}

String TFileListBox::FileName() const {
  int i = ItemIndex();
  // With multiple selection the current item may be one that is not selected, so it is checked
  // separately.
  if (i < 0 || (MultiSelect() && !Selected(i))) return String();
  String name = Items()->Strings(i);
  // Removes the brackets that ReadFileNames puts round folders: "[src]" becomes "src".
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  return JoinPath(FDirectory, name);
}

void TFileListBox::SetFileName(const String& Value) {
  String path = ResolvePath(Value);
  String dir = ExtractFilePath(path);
  // The folder has to be changed first, because that refills the list in which the name is looked
  // up next. A bare name keeps the current folder.
  if (!dir.empty()) SetDirectory(dir);
  String name = ExtractFileName(path);
  int i = Items()->IndexOf(name);
  // A name that is not listed gives -1, which clears the selection; Change then compares the
  // result with the last one reported.
  SetItemIndex(i);
  Change();
}

void TFileListBox::ApplyFilePath(const String& EditText) {
  String dir = ExtractFilePath(EditText);
  String name = ExtractFileName(EditText);
  if (!dir.empty() && DirectoryExists(ResolvePath(dir))) SetDirectory(dir);
  if (name.find_first_of("*?") != String::npos) SetMask(name);
  else if (!name.empty()) SetFileName(JoinPath(FDirectory, name));
}

void TFileListBox::Click() {
  TCustomListBox::Click();
  // With no item chosen the edit shows the mask. It is filled before Change, so an OnChange
  // handler sees the new text.
  if (FFileEdit) FFileEdit->SetText(ItemIndex() >= 0 ? ExtractFileName(FileName()) : FMask);
  Change();
}

void TFileListBox::Change() {
  String now = FileName();
  // Several methods call Change freely; this test lets OnChange through only when the selected
  // path differs from the one last reported.
  if (now == FLastSelected) return;
  // Stored before the event runs, so a handler that leads back here with the same file does not
  // raise it again.
  FLastSelected = now;
  OnChange(this);
}

void TFileListBox::SetFileEdit(TCustomEdit* Value) {
  if (FFileEdit == Value) return;
  if (FFileEdit) FFileEdit->RemoveFreeNotification(this);
  FFileEdit = Value;
  if (Value) {
    Value->FreeNotification(this);
    // Fills a newly linked edit at once, by the same rule as Click.
    Value->SetText(ItemIndex() >= 0 ? ExtractFileName(FileName()) : FMask);
  }
}

void TFileListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListBox::Notification(AComponent, Operation);
  // Clears the link when the edit is freed, as Click would otherwise write to it.
  if (Operation == opRemove && AComponent == FFileEdit) FFileEdit = nullptr;
}

void TFileListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    TCustomListBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  if (Index < 0 || Index >= Items()->Count()) return;
  String name = Items()->Strings(Index);
  int x = Rect.Left + 2;
  if (FShowGlyphs) {
    int y = Rect.Top + (Rect.Height() - 16) / 2;
    // The bracket marks a folder. Its picture is 14 pixels high and the file's is 16, hence one
    // pixel down to centre it.
    if (name.size() > 2 && name.front() == '[') DrawFolderGlyph(c->Handle(), x, y + 1, false);
    else DrawFileGlyph(c->Handle(), x, y);
    // The text moves right only when a picture was drawn.
    x += 20;
  }
  c->TextOut(x, Rect.Top + (Rect.Height() - c->TextHeight("Wg")) / 2, name);
}

// ================================================================ TFilterComboBox

KELM_PUBLISH(TFilterComboBox) { Published(b); }

TFilterComboBox::TFilterComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(csDropDownList);
  BuildList();
}

TFilterComboBox::~TFilterComboBox() { Destroying(); }

void TFilterComboBox::Loaded() {
  TCustomComboBox::Loaded();
  // BuildList does nothing while loading, so the list is made here from the filter that was
  // loaded.
  BuildList();
}

void TFilterComboBox::SetFilter(const String& Value) {
  if (FFilter == Value) return;
  FFilter = Value;
  BuildList();
}

void TFilterComboBox::BuildList() {
  if (ComponentState().Contains(csLoading)) return;
  FMasks.clear();
  Items()->BeginUpdate();
  Items()->Clear();
  std::vector<String> parts = SplitAt(FFilter, '|');
  // Takes the pieces in pairs: "Text|*.txt|All|*.*" shows Text and All, with the masks "*.txt" and
  // "*.*" at the same indexes in FMasks. A last piece without a partner is dropped, so an empty
  // filter gives no items.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    Items()->Add(parts[i]);
    FMasks.push_back(parts[i + 1]);
  }
  Items()->EndUpdate();
  // A new filter starts at its first entry. This comes before the mask is passed on, because
  // Mask() depends on the chosen item.
  if (!FMasks.empty()) SetItemIndex(0);
  if (FFileList) FFileList->SetMask(Mask());
}

String TFilterComboBox::Mask() const {
  int i = ItemIndex();
  // Falls back to "*.*" when nothing is chosen or the filter has no pairs, so the file list still
  // receives a usable mask.
  return i >= 0 && i < static_cast<int>(FMasks.size()) ? FMasks[static_cast<std::size_t>(i)] : String("*.*");
}

void TFilterComboBox::Click() {
  TCustomComboBox::Click();
  // The mask is sent on after the inherited click handling; the file list ignores one it already
  // has.
  if (FFileList) FFileList->SetMask(Mask());
}

void TFilterComboBox::SetFileList(TFileListBox* Value) {
  if (FFileList == Value) return;
  if (FFileList) FFileList->RemoveFreeNotification(this);
  FFileList = Value;
  if (Value) {
    Value->FreeNotification(this);
    // The linked list takes over the current mask immediately.
    Value->SetMask(Mask());
  }
}

void TFilterComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomComboBox::Notification(AComponent, Operation);
  // Drops the link once the file list is freed, so later clicks and filter changes skip it.
  if (Operation == opRemove && AComponent == FFileList) FFileList = nullptr;
}
