// File names, files, folders, the program's own path and folder searches.
#include "core/FileUtils.h"
#include "core/UserTexts.h"
#include "core/Classes.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils_p.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <mutex>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

inline bool IsSep(char c) { return c == '/' || c == '\\'; }

// Gives npos when the text holds neither separator; the callers test for that before cutting.
std::size_t LastSep(const String& s) {
  std::size_t p = s.find_last_of("/\\");
  return p;
}

String Slashed(const String& s) {
  String r = s;
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

// Looks at the entry itself through lstat, so a link that leads nowhere still counts as existing
// and ResolvePath keeps its name as written.
bool Exists(const String& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of a folder whose name equals Name without regard to case; '' when none.
String FindEntryNoCase(const String& Dir, const String& Name) {
  // An empty Dir means the current folder. A folder that cannot be opened gives '' just as one
  // without a match does.
  DIR* d = ::opendir(Dir.empty() ? "." : Dir.c_str());
  if (!d) return String();
  String best;
  while (dirent* e = ::readdir(d)) {
    String n = e->d_name;
    if (n == "." || n == "..") continue;
    // Several spellings may match; the smallest is taken so the choice does not depend on
    // the order the folder lists them in.
    if (SameFileName(n, Name) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

// --- packed date and time of day, local time
// Days since 1899-12-30 plus the fraction of the day.
TDateTime ToDateTime(int y, int mo, int d, int h, int mi, int s, int ms) {
  // The time of day is summed in milliseconds and divided by those of a day: 6:00 is 21600000 /
  // 86400000, a fraction of 0.25.
  auto days = static_cast<double>(sysutils_impl::DaysFromCivil(y, mo, d));
  return days + (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

// Packs local time as year - 1980 from bit 25, month from 21, day from 16, hour from 11, minute
// from 5 and half the seconds below. Odd seconds are lost: 14:30:21 is stored with 10 and comes
// back from FileDateToDateTime as 14:30:20.
int PackFileDate(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // Month 1 at bit 21 and day 1 at bit 16, everything else zero: midnight of 1 January 1980. A
  // negative year offset would spoil the packed fields.
  if (tm.tm_year < 80) return 0x00210000;  // before 1980: the earliest packed date
  return ((tm.tm_year - 80) << 25) | ((tm.tm_mon + 1) << 21) | (tm.tm_mday << 16) | (tm.tm_hour << 11) |
         (tm.tm_min << 5) | (tm.tm_sec / 2);
}

// A static inside the function exists from its first use on, whatever order other statics are set
// up in. While it is empty, ParamStr(0) asks the system instead.
String& ProgramPathOverride() {
  static String path;
  return path;
}

int AttrOf(const String& path, const String& name, const struct stat& st) {
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  else attr |= faArchive;
  // The entries "." and ".." start with a dot too but are not hidden names, so a search for
  // folders still lists them.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
  // Only a refusal for lack of rights marks the entry read-only; access failing for another reason
  // leaves the flag off. errno has to be read before any further call changes it.
  if (::access(path.c_str(), W_OK) != 0 && errno == EACCES) attr |= faReadOnly;
  return attr;
}

// The whole result of one search, gathered by FindFirst and kept alive by the search record's
// FindHandle. FindNext only moves an index over it, so files made or deleted later do not change a
// running search.
struct TFindState {
  struct Entry {
    String Name;
    int Attr;
    Int64 Size;
    std::time_t MTime;
    long MTimeNs;
  };
  std::vector<Entry> Entries;
};

// Both times come from the same modification time: Time is packed in two-second steps, TimeStamp
// keeps the milliseconds.
void FillSearchRec(TSearchRec& F, const TFindState::Entry& e) {
  F.Name = e.Name;
  F.Attr = e.Attr;
  F.Size = e.Size;
  F.Time = PackFileDate(e.MTime);
  std::tm tm{};
  ::localtime_r(&e.MTime, &tm);
  F.TimeStamp = ToDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                           static_cast<int>(e.MTimeNs / 1000000));
}

// Both texts must already be folded to one case, and ni and mi are where matching starts. With
// name AAB and mask *AB, the star first takes nothing, A matches and the second A fails against B;
// the star then takes one A and the rest, AB, fits.
bool MatchFolded(const std::u32string& name, std::size_t ni, const std::u32string& mask, std::size_t mi) {
  // Iterative glob with backtracking to the last '*'.
  std::size_t starM = std::u32string::npos, starN = 0;
  while (ni < name.size()) {
    if (mi < mask.size() && (mask[mi] == U'?' || mask[mi] == name[ni])) {
      ++ni;
      ++mi;
    } else if (mi < mask.size() && mask[mi] == U'*') {
      // The star is first tried as matching nothing; its place in the mask and in the name are
      // kept for a retry.
      starM = mi++;
      starN = ni;
    } else if (starM != std::u32string::npos) {
      // A mismatch after a star: the star swallows one more character and the mask resumes just
      // behind it. starN only grows, so the loop ends.
      mi = starM + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (mi < mask.size() && mask[mi] == U'*') ++mi;
  // The name is used up, so whatever remains of the mask beyond trailing stars makes it a
  // mismatch.
  return mi == mask.size();
}

}  // namespace

// ---------------------------------------------------------------- resolving

bool SameFileName(const String& A, const String& B) { return AnsiSameText(A, B); }

// Finds the spelling on disk for a path written with backslashes or in other case; the exact
// spelling wins. With a folder data/logs on disk, Data\Logs\New.txt becomes data/logs/New.txt even
// if that file is not there yet, so callers can use the result to create it. An empty path stays
// empty.
String ResolvePath(const String& Path) {
  if (Path.empty() || Exists(Path)) return Path;
  String p = Slashed(Path);
  if (Exists(p)) return p;
  String cur;
  std::size_t i = 0;
  if (p[0] == '/') {
    cur = "/";
    i = 1;
  }
  while (i < p.size()) {
    std::size_t next = p.find('/', i);
    if (next == String::npos) next = p.size();
    String part = p.substr(i, next - i);
    if (!part.empty()) {
      String joined = cur.empty() || cur.back() == '/' ? cur + part : cur + "/" + part;
      // "." and ".." are taken over as they stand, since FindEntryNoCase skips them. They are not
      // folded away, so the system still applies ".." to where a link leads.
      if (part == "." || part == ".." || Exists(joined)) {
        cur = joined;
      } else {
        String found = FindEntryNoCase(cur, part);
        if (found.empty()) {
          // Nothing further can match; the rest stays as written.
          String rest = p.substr(i);
          return cur.empty() || cur.back() == '/' ? cur + rest : cur + "/" + rest;
        }
        cur = cur.empty() || cur.back() == '/' ? cur + found : cur + "/" + found;
      }
    }
    i = next + 1;
  }
  // The loop drops empty parts, and with them a trailing separator; it is put back here.
  if (p.back() == '/' && (cur.empty() || cur.back() != '/')) cur += '/';
  return cur;
}

// ---------------------------------------------------------------- names

String ExtractFilePath(const String& FileName) {
  std::size_t p = LastSep(FileName);
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

String ExtractFileDir(const String& FileName) {
  std::size_t p = LastSep(FileName);
  if (p == String::npos) return String();
  // Keep a root separator ("/a" -> "/") and doubled separators ("a//b" -> "a//").
  if (p > 0 && !IsSep(FileName[p - 1])) return FileName.substr(0, p);
  return FileName.substr(0, p + 1);
}

String ExtractFileName(const String& FileName) {
  std::size_t p = LastSep(FileName);
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

// Splits at '/' only, as a backslash is an ordinary character in a name here: for dir/a\b.txt this
// gives a\b.txt, where ExtractFileName gives b.txt.
String ExtractNativeFileName(const String& FileName) {
  std::size_t p = FileName.rfind('/');
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

String ExtractFileExt(const String& FileName) {
  // Searching for the dot and the separators together keeps a dot in a folder's name from
  // counting: a.b/c has no extension. The dot is part of the result.
  std::size_t p = FileName.find_last_of("./\\");
  return p != String::npos && FileName[p] == '.' ? FileName.substr(p) : String();
}

// Extension has to bring its own dot, and an empty one removes the old extension. As in
// ExtractFileExt, a.b/c has none, so .txt is appended and gives a.b/c.txt.
String ChangeFileExt(const String& FileName, const String& Extension) {
  std::size_t p = FileName.find_last_of("./\\");
  if (p == String::npos || FileName[p] != '.') return FileName + Extension;
  return FileName.substr(0, p) + Extension;
}

String IncludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && IsSep(S.back())) return S;
  // The added separator follows the text's own style: a backslash only if it has backslashes and
  // no slash. An empty text becomes "/", the root, so callers that mean the current folder by ''
  // must not pass it on.
  bool backslashes = S.find('\\') != String::npos && S.find('/') == String::npos;
  return S + (backslashes ? '\\' : '/');
}

String SystemPathText(const String& Path) { return Slashed(Path); }

// Removes a single separator, even from a root: "/" becomes '', which ForceDirectories relies on.
String ExcludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && IsSep(S.back())) return S.substr(0, S.size() - 1);
  return S;
}

// Index counts from 1; the range is tested first so that CharAt is only asked for a character that
// exists.
bool IsPathDelimiter(const String& S, int Index) {
  return Index >= 1 && Index <= Length(S) && IsSep(CharAt(S, Index)[0]);
}

// Works on the text alone, apart from asking for the current folder: /a/b/../c/ becomes /a/c/
// whether or not b exists or is a link. Neither case nor spelling is looked up, unlike
// ResolvePath.
String ExpandFileName(const String& FileName) {
  String p = Slashed(FileName);
  if (p.empty() || p[0] != '/') {
    char buf[PATH_MAX];
    String cwd = ::getcwd(buf, sizeof buf) ? String(buf) : String("/");
    p = cwd + "/" + p;
  }
  std::vector<String> parts;
  std::size_t i = 0;
  while (i <= p.size()) {
    std::size_t next = p.find('/', i);
    if (next == String::npos) next = p.size();
    String part = p.substr(i, next - i);
    if (part == "..") {
      // A ".." above the root is dropped, so the result cannot climb out of "/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = next + 1;
  }
  String r;
  for (auto& part : parts) r += "/" + part;
  if (r.empty()) r = "/";
  // A trailing separator in the given name is kept. The 'x' stands in for an empty name, whose
  // back() must not be called.
  if (IsSep(FileName.empty() ? 'x' : FileName.back()) && r.back() != '/') r += '/';
  return r;
}

// ---------------------------------------------------------------- files and folders

bool FileExists(const String& FileName) {
  // stat follows links, so a link that leads nowhere does not count. Whatever is not a folder
  // does, devices and pipes included.
  struct stat st;
  return !FileName.empty() && ::stat(ResolvePath(FileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& Directory) {
  struct stat st;
  return !Directory.empty() && ::stat(ResolvePath(Directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works upward until it meets a folder that exists, then creates on the way back: for a/b/c with
// only a present, the inner call makes a/b and the outer one a/b/c. If a step fails, the folders
// already made stay.
bool ForceDirectories(const String& Dir) {
  if (Dir.empty()) throw EInOutError(SCannotCreateDir);
  String path = ExcludeTrailingPathDelimiter(ResolvePath(Dir));
  // The path is empty here when Dir was the root, which lost its only separator in the line above.
  if (path.empty() || DirectoryExists(path)) return true;
  String parent = ExtractFileDir(path);
  // A name without a folder has no parent, and ExtractFileDir can return a text with doubled
  // separators unchanged; in both cases there is nothing further up to make.
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  // Another process may create the folder between the test and mkdir. EEXIST is then a success,
  // provided the entry really is a folder.
  return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(path));
}

bool CreateDir(const String& Dir) { return !Dir.empty() && ::mkdir(ResolvePath(Dir).c_str(), 0777) == 0; }

bool RemoveDir(const String& Dir) { return !Dir.empty() && ::rmdir(ResolvePath(Dir).c_str()) == 0; }

namespace {

// Copies src over dst (both as the system takes them) through a file of our naming beside dst.
bool CopyResolved(const String& src, const String& named, bool FailIfExists) {
  // A link as the target is written through, to where it leads.
  String dst;
  if (SaveTargetOf(named, dst) != 0) return false;
  struct stat sst, dstSt;
  // Only regular files: a FIFO as the source blocks the open, and one as the target (or a
  // device) would be replaced by a plain file.
  if (::stat(src.c_str(), &sst) != 0 || !S_ISREG(sst.st_mode)) return false;
  if (::stat(dst.c_str(), &dstSt) == 0) {
    if (FailIfExists || !S_ISREG(dstSt.st_mode)) return false;
    // The same device and inode mean one file, also under another spelling or through a hard link.
    if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) return false;  // onto itself
  }
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  String name;
  // The working file must be in the target's folder because rename cannot cross file systems.
  // Until that rename the old target stays untouched, and afterwards it is complete.
  int out = sysutils_impl::OpenTempFileIn(ExtractFilePath(dst), name, TempFilePrefix);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    // write may take fewer bytes than offered, so the rest of the block is offered again from
    // where it stopped.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) { ok = false; break; }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // Mode and times are set before the rename, so the target appears under its name with them in
  // place. Failing to set them does not fail the copy; a failed fsync does.
  if (ok) {
    ::fchmod(out, sst.st_mode & 07777);
    struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    ::futimens(out, times);
    // The contents must be on disk before the name points to them, or a crash after the rename
    // could leave an empty or partial target.
    ok = ::fsync(out) == 0;
  }
  // close stands first so that it runs even when ok is already false; it can also report a late
  // write error.
  ok = ::close(out) == 0 && ok;
  if (ok) ok = ::rename(name.c_str(), dst.c_str()) == 0;
  if (!ok) ::unlink(name.c_str());
  return ok;
}

// The folder's entry reaches the disk with a rename, not at some later write-back.
void FlushFolder(const String& folder) {
  // Failure is ignored: the rename has already taken effect, and only its durability is at stake.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool CopyFile(const String& ExistingFileName, const String& NewFileName, bool FailIfExists) {
  return CopyResolved(ResolvePath(ExistingFileName), ResolvePath(NewFileName), FailIfExists);
}

bool DeleteFile(const String& FileName) {
  if (FileName.empty()) return false;
  String path = ResolvePath(FileName);
  struct stat st;
  // lstat makes a link count as itself, so the link is removed and the file it leads to stays.
  // Folders are refused.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

// Refuses to replace another file, under the exact new name or under one differing only in case.
// RenameFileReplacing is the variant that replaces.
bool RenameFile(const String& OldName, const String& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  String src = ResolvePath(OldName);
  struct stat sst;
  if (::lstat(src.c_str(), &sst) != 0) return false;
  // The new name keeps its own spelling; only its folder is looked up.
  String slashed = Slashed(NewName);
  String dir = ExtractFilePath(slashed);
  String dst = (dir.empty() ? String() : ResolvePath(dir)) + ExtractFileName(slashed);
  struct stat dstSt;
  // The same device and inode mean the new name already finds the file being renamed, as when only
  // the case changes on a file system that ignores it. That must go through.
  if (::lstat(dst.c_str(), &dstSt) == 0 && !(dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino))
    return false;
  String existing = ResolvePath(dst);
  struct stat exSt;
  if (existing != dst && ::lstat(existing.c_str(), &exSt) == 0 &&
      !(exSt.st_dev == sst.st_dev && exSt.st_ino == sst.st_ino))
    return false;  // another file answers to that name
  return ::rename(src.c_str(), dst.c_str()) == 0;
}

// Takes files only, and replaces the target in one step through rename. The folder is flushed
// afterwards, so the new entry does not wait for a later write-back.
bool RenameFileReplacing(const String& OldName, const String& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  String src = ResolvePath(OldName);
  struct stat sst;
  if (::lstat(src.c_str(), &sst) != 0 || S_ISDIR(sst.st_mode)) return false;
  String slashed = Slashed(NewName);
  String dir = ExtractFilePath(slashed);
  String dst = (dir.empty() ? String() : ResolvePath(dir)) + ExtractFileName(slashed);
  // The file the name finds is the one replaced, so no second spelling of it is left beside.
  if (!Exists(dst)) dst = ResolvePath(dst);
  struct stat dstSt;
  // stat follows links here, so a link to a folder is refused as a target as well.
  if (::stat(dst.c_str(), &dstSt) == 0 && S_ISDIR(dstSt.st_mode)) return false;
  if (::rename(src.c_str(), dst.c_str()) != 0) return false;
  FlushFolder(ExtractFilePath(dst));
  return true;
}

// ---------------------------------------------------------------- files named by data

bool IsPlainFileName(const String& Name) {
  // The length 3 is needed to include the zero character in the set; without it the literal would
  // end there. A name holding a zero would be cut short when handed to the system.
  return !Name.empty() && Name != "." && Name != ".." && Name.find_first_of(String("/\\\0", 3)) == String::npos;
}

namespace {

// Folder as every name is found, with a trailing '/' ('' is the current folder).
String DataFolder(const String& Folder) {
  // An empty folder must stay empty: with a '/' added, folder + name would point into the root.
  if (Folder.empty()) return String();
  String f = ResolvePath(Folder);
  return f.back() == '/' ? f : f + '/';
}

// Whether the folder lists exactly Name: a file system that ignores case answers to every
// spelling of an entry, its listing holds the one it has.
bool ListsExactly(const String& folder, const String& name) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d))
    if (name == e->d_name) {
      found = true;
      break;
    }
  ::closedir(d);
  return found;
}

// What a data name finds in its folder.
enum TDataEntry { deNone, deFile, deOther };  // deOther: a folder, or another spelling

// If the folder holds Photo.jpg and the file system ignores case, photo.jpg passes lstat but is
// not in the listing and gives deOther. The same happens when the folder cannot be listed. A link
// counts as a file by itself, wherever it leads.
TDataEntry DataEntry(const String& folder, const String& name) {
  struct stat st;
  if (::lstat((folder + name).c_str(), &st) != 0) return deNone;
  return !S_ISDIR(st.st_mode) && ListsExactly(folder, name) ? deFile : deOther;
}

}  // namespace

bool FolderFileExists(const String& Folder, const String& Name) {
  // Only the folder goes through ResolvePath. The name must match byte for byte, since data that
  // names one spelling must not reach a different file.
  return IsPlainFileName(Name) && DataEntry(DataFolder(Folder), Name) == deFile;
}

// Replaces a file of exactly that name, but refuses a folder or another spelling in its place,
// which would otherwise be overwritten under a name the data did not give.
bool CopyFileToFolder(const String& Source, const String& Folder, const String& Name) {
  if (!IsPlainFileName(Name)) return false;
  String folder = DataFolder(Folder);
  if (DataEntry(folder, Name) == deOther) return false;
  return CopyResolved(ResolvePath(Source), folder + Name, false);
}

bool DeleteFolderFile(const String& Folder, const String& Name) {
  if (!IsPlainFileName(Name)) return false;
  String folder = DataFolder(Folder);
  return DataEntry(folder, Name) == deFile && ::unlink((folder + Name).c_str()) == 0;
}

// Replaces a file of the same name in ToFolder. As rename does the work, folders on different file
// systems give false and the source stays where it is.
bool MoveFolderFile(const String& FromFolder, const String& ToFolder, const String& Name) {
  if (!IsPlainFileName(Name)) return false;
  String from = DataFolder(FromFolder), to = DataFolder(ToFolder);
  if (DataEntry(from, Name) != deFile || DataEntry(to, Name) == deOther) return false;
  if (::rename((from + Name).c_str(), (to + Name).c_str()) != 0) return false;
  FlushFolder(to);
  return true;
}

// Gives -1 for a missing file and for a folder, otherwise the packed date, which is exact to two
// seconds.
int FileAge(const String& FileName) {
  struct stat st;
  if (::stat(ResolvePath(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return PackFileDate(st.st_mtime);
}

// Keeps milliseconds, unlike the packed form. FileDateTime is left unchanged when the result is
// false.
bool FileAge(const String& FileName, TDateTime& FileDateTime) {
  struct stat st;
  if (FileName.empty() || ::stat(ResolvePath(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::tm tm{};
  ::localtime_r(&st.st_mtime, &tm);
  FileDateTime = ToDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                            static_cast<int>(st.st_mtim.tv_nsec / 1000000));
  return true;
}

// Undoes PackFileDate. For 2024-03-05 14:30:20 the upper half is 22629: 22629 >> 9 is 44, so 2024,
// then month 3 and day 5. The lower half is 29642: hour 14, minute 30, and 10 * 2 seconds. The
// fields are not checked, so sort out the -1 of FileAge first.
TDateTime FileDateToDateTime(int FileDate) {
  int date = (FileDate >> 16) & 0xFFFF, time = FileDate & 0xFFFF;
  return ToDateTime((date >> 9) + 1980, (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63,
                    (time & 31) * 2, 0);
}

// Gives -1 for a missing file or a folder, so 0 means an existing empty file.
Int64 FileSize(const String& FileName) {
  struct stat st;
  if (FileName.empty() || ::stat(ResolvePath(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<Int64>(st.st_size);
}

// Data is changed only by the swap at the end; on each failure it keeps what it held.
bool ReadFileToString(const String& FileName, String& Data) {
  int fd = ::open(ResolvePath(FileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // A regular file is read straight into a string of its size: one block, no regrowths that
  // leave freed blocks of every size behind. A file that grows meanwhile (or a pipe, which
  // reports no size) is read on in pieces until its end.
  String all;
  std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  all.resize(size);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, all.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    // The file became shorter after fstat; the resize below cuts the text to what was read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  all.resize(got);
  // Reading on makes sense only if the expected size was reached; otherwise the end has been seen
  // already. With a size of 0, as for a pipe, everything comes in through this loop.
  if (got == size) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      all.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  Data.swap(all);
  return true;
}

// Follows links by hand to the place a save should write to, which need not exist yet, and returns
// 0 or an error number. The limit of 40 steps turns a circle of links into ELOOP. Target is
// already set when a missing folder gives ENOENT.
int SaveTargetOf(const String& Path, String& Target) {
  String at = Path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      Target = at;
      // A link into a folder that is not there: nothing to make the file in.
      const String folder = ExtractFilePath(at);
      if (hops > 0 && !folder.empty() && !DirectoryExists(folder)) return ENOENT;
      return 0;
    }
    char to[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), to, sizeof to);
    // readlink does not tell when it cuts a text short, so a completely filled buffer is treated
    // as too long.
    if (n < 0 || n == static_cast<ssize_t>(sizeof to)) return n < 0 ? errno : ENAMETOOLONG;
    String next(to, static_cast<std::size_t>(n));
    // A relative link counts from the folder that holds it: a/link leading to ../b/f becomes
    // a/../b/f.
    at = next.front() == '/' ? next : ExtractFilePath(at) + next;
  }
  return ELOOP;
}

void WriteFileAtomic(const String& FileName, const String& Data) {
  TBufferedFileStream file(FileName);
  file.WriteBuffer(Data.data(), static_cast<Int64>(Data.size()));
  file.Commit();
}

namespace {

// Endings that may follow a working file's serial. TempFileOwner strips one of them, so such
// companion files are traced to the same process and cleared with the rest.
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

bool AllDigits(const String& t) {
  // Fewer than 12 digits keeps std::stol in TempFileOwner within a 64-bit long.
  return !t.empty() && t.size() < 12 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a process of that number runs; this process counts as running, so its own working
// files are never taken for leftovers.
bool ProcessRuns(int pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// A new file Folder + Stem + ".tmp" + this process + "_" + a serial of this process.
int OpenWorkingFile(const String& Folder, const String& Stem, String& Name) {
  // Shared by all threads, so each call draws its own serial; the process number in the name keeps
  // processes apart.
  static std::atomic<unsigned> serial{0};
  const String head = Folder + Stem + ".tmp" + std::to_string(::getpid()) + "_";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The remainder has at most nine digits, which AllDigits accepts when the name is read back.
    String name = head + std::to_string(serial++ % 1000000000u);
    // O_EXCL makes testing and creating one step: an existing file or link of that name is not
    // opened but answered with EEXIST.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      Name = name;
      return fd;
    }
    // Taken: a leftover of an earlier process of the same number, kept as it may be in use.
    if (errno != EEXIST) return -1;
  }
  // Callers build their message from errno, so it is set to match the reason for giving up.
  errno = EEXIST;
  return -1;
}

}  // namespace

// Reads the process number back from a name made by OpenWorkingFile; 0 means it is no such name.
// For .abc.tmp4711_3-wal the stem is .abc and the tail 4711_3-wal; without its ending that is
// 4711_3, so the owner is 4711.
int TempFileOwner(const String& Name) {
  std::size_t at = Name.rfind(".tmp");
  if (at == String::npos) return 0;
  String stem = Name.substr(0, at), tail = Name.substr(at + 4);
  // The stem must be ~CP or a dot with something after it. A name like report.tmp12_3 therefore
  // has no owner and is not cleaned up.
  if (stem != "~CP" && (stem.size() < 2 || stem[0] != '.')) return 0;
  for (const char* s : kSideFiles)
    if (EndsStr(s, tail)) {
      tail.resize(tail.size() - std::strlen(s));
      break;
    }
  std::size_t bar = tail.find('_');
  if (bar == String::npos || !AllDigits(tail.substr(0, bar)) || !AllDigits(tail.substr(bar + 1))) return 0;
  long pid = std::stol(tail.substr(0, bar));
  return pid > 0 && pid <= INT_MAX ? static_cast<int>(pid) : 0;
}

bool IsTempFileName(const String& Name) { return TempFileOwner(Name) != 0; }

// Deletes working files whose process has ended and returns how many went. The names are collected
// before deleting, because changing a folder while readdir walks it can affect what is still
// listed.
int RemoveTempFileLeftovers(const String& Folder, const String& Prefix) {
  String folder = Folder.empty() ? String() : IncludeTrailingPathDelimiter(ResolvePath(Folder));
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<String> names;
  while (dirent* e = ::readdir(dir))
    if (StartsStr(Prefix, e->d_name)) names.push_back(e->d_name);
  ::closedir(dir);
  int removed = 0;
  for (const String& name : names) {
    int owner = TempFileOwner(name);
    // The probe with signal 0 only asks whether the process exists, and EPERM means it does under
    // another user. If the number has been given to a new process, the leftover stays until that
    // one ends.
    if (owner <= 0 || ProcessRuns(owner)) continue;
    struct stat st;
    // Only files: a folder of that name is no working file of ours.
    if (::lstat((folder + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlink((folder + name).c_str()) == 0) ++removed;
  }
  return removed;
}

// Folder must be empty or end in a separator, as the name is simply appended. The caller owns the
// returned descriptor and the file; -1 leaves the reason in errno.
int sysutils_impl::OpenTempFileIn(const String& Folder, String& Name, const String& Stem) {
  // What killed writers left here goes before another is written.
  RemoveTempFileLeftovers(Folder, Stem);
  return OpenWorkingFile(Folder, Stem, Name);
}

String CreateTempFileBeside(const String& Target) {
  return CreateTempFileIn(ExtractFilePath(ResolvePath(Target)), TempFilePrefix);
}

// Only the empty file remains, its descriptor closed; the caller has to rename or delete it. If
// this process dies first, a later OpenTempFileIn with the same folder and stem clears it away.
String CreateTempFileIn(const String& Folder, const String& Stem) {
  String folder = Folder.empty() ? String() : IncludeTrailingPathDelimiter(Folder), name;
  int fd = sysutils_impl::OpenTempFileIn(folder, name, Stem);
  if (fd < 0)
    throw EInOutError(Format(SCannotCreateFileIn, {folder.empty() ? String(".") : folder, UserOSErrorText(errno)}));
  ::close(fd);
  return name;
}

String GetTempDir() {
  const char* env = std::getenv("TMPDIR");
  struct stat st;
  // TMPDIR counts only if it names an existing folder. Either way the result ends in a separator,
  // which CreateTempFileName relies on.
  if (env && *env && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) return IncludeTrailingPathDelimiter(env);
  return "/tmp/";
}

String CreateTempFileName(const String& Prefix) { return CreateTempFileName(Prefix, String()); }

// These names have nothing after .tmp, so TempFileOwner finds no owner and no clean-up here
// removes them; deleting the file is up to the caller.
String CreateTempFileName(const String& Prefix, const String& Folder) {
  String dir = Folder.empty() ? GetTempDir() : IncludeTrailingPathDelimiter(ResolvePath(Folder));
  String tmpl = dir + Slashed(Prefix) + "XXXXXX.tmp";
  // mkostemps writes the chosen characters over the six X in place, so it needs a writable,
  // zero-terminated copy.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // The 4 is the length of ".tmp" behind the X's and must change with that ending.
  int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) throw EInOutError(Format(SCannotCreateTempFileIn, {dir, UserOSErrorText(errno)}));
  ::close(fd);
  return String(name.data());
}

// ---------------------------------------------------------------- the program

void SetProgramPath(const String& ExePath) { ProgramPathOverride() = ExePath; }

namespace {
// The arguments the program was started with, the program itself first.
std::vector<String> CommandLine() {
  std::vector<String> args;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return args;
  String all;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  // Each argument ends in a zero character. Empty arguments are kept, so the positions stay right:
  // prog, '' and x give three entries.
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t end = all.find('\0', pos);
    if (end == String::npos) end = all.size();
    args.push_back(all.substr(pos, end - pos));
    pos = end + 1;
  }
  return args;
}
}  // namespace

String ParamStr(int Index) {
  if (Index == 0) {
    // A path set through SetProgramPath comes before the one the system reports, and so also
    // decides ProgramFolder.
    if (!ProgramPathOverride().empty()) return ProgramPathOverride();
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? String(buf, static_cast<std::size_t>(n)) : String();
  }
  std::vector<String> args = CommandLine();
  // An index outside the arguments, negative ones included, gives ''.
  return Index > 0 && Index < static_cast<int>(args.size()) ? args[Index] : String();
}

// The program itself is not counted; the lower bound of 0 covers a command line that could not be
// read.
int ParamCount() { return std::max(0, static_cast<int>(CommandLine().size()) - 1); }

String ProgramFolder() { return IncludeTrailingPathDelimiter(ExtractFilePath(ParamStr(0))); }

String OSErrorText(int ErrorCode) {
  // The C locale keeps the texts the same whatever language the process is set to. It is created
  // once and kept; if that fails, strerror answers in the current language.
  static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c ? String(::strerror_l(ErrorCode, c)) : String(std::strerror(ErrorCode));
}

// ---------------------------------------------------------------- searching

bool MatchesFileMask(const String& FileName, const String& Mask) {
  // Folding both texts makes the match ignore case, and UTF-32 makes '?' stand for one code point,
  // not one byte of it.
  std::u32string name = Utf8ToUtf32(AnsiUpperCase(FileName));
  std::u32string mask = Utf8ToUtf32(AnsiUpperCase(Mask));
  // README fails against *.* here because it has no dot; the step below cuts the mask to * and
  // accepts it.
  if (MatchFolded(name, 0, mask, 0)) return true;
  // "x.*" also takes a name without any extension, "*." only such names.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, U".*") == 0)
    return MatchFolded(name, 0, mask.substr(0, mask.size() - 2), 0);
  // For "*." the dot is cut off and the rest matched, but only if the name has no dot: README
  // passes, a.txt does not.
  if (!mask.empty() && mask.back() == U'.' && name.find(U'.') == std::u32string::npos)
    return MatchFolded(name, 0, mask.substr(0, mask.size() - 1), 0);
  return false;
}

// Reads the whole folder at once and puts the first match in F. Returns 0 when something was
// found, 2 for an empty mask or no match, and 3 when the folder cannot be opened.
int FindFirst(const String& Path, int Attr, TSearchRec& F) {
  // Drops an earlier search held in F, so after a failure here FindNext finds no list and reports
  // the end.
  FindClose(F);
  String slashed = Slashed(Path);
  String dir = ExtractFilePath(slashed);
  String mask = ExtractFileName(slashed);
  if (mask.empty()) return 2;
  String folder = dir.empty() ? String(".") : ResolvePath(dir);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 3;
  // Attr adds special kinds to the ordinary files. With faDirectory folders are listed, but hidden
  // ones still are not, as faHidden remains excluded. Read-only is not among the excluding flags.
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  auto state = std::make_shared<TFindState>();
  String base = IncludeTrailingPathDelimiter(folder);
  while (dirent* e = ::readdir(d)) {
    String name = e->d_name;
    if (!MatchesFileMask(name, mask)) continue;
    String full = base + name;
    struct stat st;
    // A link is described by what it leads to; one that leads nowhere falls back to its own data
    // and is still listed.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    int attr = AttrOf(full, name, st);
    if (attr & F.ExcludeAttr) continue;
    state->Entries.push_back({name, attr, S_ISDIR(st.st_mode) ? 0 : static_cast<Int64>(st.st_size), st.st_mtime,
                              st.st_mtim.tv_nsec});
  }
  ::closedir(d);
  // A stable order: "." and ".." first, then by name without regard to case.
  auto rank = [](const String& n) { return n == "." ? 0 : (n == ".." ? 1 : 2); };
  std::sort(state->Entries.begin(), state->Entries.end(), [&](const auto& a, const auto& b) {
    if (rank(a.Name) != rank(b.Name)) return rank(a.Name) < rank(b.Name);
    int c = AnsiCompareText(a.Name, b.Name);
    // Names that differ only in case are ordered by their bytes, so the result does not depend on
    // the folder's own order.
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  if (state->Entries.empty()) return 2;
  F.FindHandle = state;
  F.FindIndex = 0;
  FillSearchRec(F, state->Entries[0]);
  return 0;
}

int FindNext(TSearchRec& F) {
  // The handle carries no type, so it must hold only what FindFirst put there.
  auto* state = static_cast<TFindState*>(F.FindHandle.get());
  // At the end F keeps the last entry and its index, and further calls give the same answer.
  if (!state || F.FindIndex + 1 >= static_cast<int>(state->Entries.size())) return 18;
  ++F.FindIndex;
  FillSearchRec(F, state->Entries[F.FindIndex]);
  return 0;
}

// Releases F's hold on the list; the name, size and times last filled in stay readable. Calling it
// twice changes nothing more.
void FindClose(TSearchRec& F) {
  F.FindHandle.reset();
  F.FindIndex = 0;
}
