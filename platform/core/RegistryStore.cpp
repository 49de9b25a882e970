// The settings store: key trees, their text form, and one shared store per root's file.
#include "core/RegistryStore_p.h"

#include "core/UserTexts.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace regstore {

// ---------------------------------------------------------------- the tree

TRegKey* FindKey(TRegKey& root, const TKeyPath& path) {
  // An empty path gives the root itself. The pointer is good only while the store's lock is held
  // and the tree unchanged, since a delete or a reload frees keys.
  TRegKey* k = &root;
  for (const auto& part : path)
    if (!(k = k->Child(part))) return nullptr;
  return k;
}

TRegKey* MakeKey(TRegKey& root, const TKeyPath& path) {
  TRegKey* k = &root;
  for (const auto& part : path) {
    TRegKey* c = k->Child(part);
    k = c ? c : k->AddChild(part);
  }
  return k;
}


// Runs once when a change is made and again in Reload for each pending change, perhaps on a tree
// another process has altered. So a change whose target is gone returns false and leaves the tree
// as it is.
bool Apply(TRegKey& root, const TRegChange& c) {
  switch (c.Kind) {
    case TRegChange::ckCreateKey: MakeKey(root, c.Path); return true;
    case TRegChange::ckDeleteKey: {
      if (c.Path.empty()) return false;
      // A key is removed from its parent's list, and its subkeys go with it: for
      // Software\Maker\Program the parent is Software\Maker. The empty path was turned away first,
      // as it has no last part.
      TRegKey* parent = FindKey(root, TKeyPath(c.Path.begin(), c.Path.end() - 1));
      if (!parent) return false;
      auto it = std::find_if(parent->Keys.begin(), parent->Keys.end(),
                             [&](const auto& k) { return AnsiSameText(k->Name, c.Path.back()); });
      if (it == parent->Keys.end()) return false;
      parent->Keys.erase(it);
      return true;
    }
    case TRegChange::ckSetValue: {
      TRegKey* k = FindKey(root, c.Path);
      if (!k) return false;
      // An existing value keeps its place and the spelling of its name; a new one goes to the end,
      // which keeps values in the order of creation.
      if (TRegValue* v = k->Value(c.Value.Name)) {
        v->Type = c.Value.Type;
        v->Data = c.Value.Data;
      } else {
        k->Values.push_back(c.Value);
      }
      return true;
    }
    case TRegChange::ckDeleteValue: {
      TRegKey* k = FindKey(root, c.Path);
      if (!k) return false;
      auto it = std::find_if(k->Values.begin(), k->Values.end(), [&](const auto& v) { return AnsiSameText(v.Name, c.Value.Name); });
      if (it == k->Values.end()) return false;
      k->Values.erase(it);
      return true;
    }
    case TRegChange::ckRenameValue: {
      TRegKey* k = FindKey(root, c.Path);
      TRegValue* v = k ? k->Value(c.Value.Name) : nullptr;
      // The new name may be found as v itself, because names match without regard to case: left
      // may become Left, but not the name of another value.
      if (!v || (k->Value(c.NewName) && k->Value(c.NewName) != v)) return false;
      v->Name = c.NewName;
      return true;
    }
  }
  return false;
}

TKeyPath SplitKey(const String& key) {
  TKeyPath path;
  std::size_t s = 0;
  while (s <= key.size()) {
    std::size_t bs = key.find('\\', s);
    if (bs == String::npos) bs = key.size();
    if (bs > s) path.push_back(key.substr(s, bs - s));
    s = bs + 1;
  }
  return path;
}

String JoinKey(const TKeyPath& path) {
  String r;
  for (const auto& p : path) r += (r.empty() ? "" : "\\") + p;
  return r;
}

Integer IntegerOf(const String& data) {
  std::uint32_t u = 0;
  // The lowest byte comes first on any machine: 78 00 00 00 in hex is 120, FF FF FF FF is -1.
  // Missing bytes count as zero and bytes after the fourth are ignored.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(i < static_cast<int>(data.size()) ? data[i] : 0);
  return static_cast<Integer>(u);
}

String IntegerData(Integer v) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  String d(4, '\0');
  for (int i = 0; i < 4; ++i) d[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return d;
}

namespace {

// ---------------------------------------------------------------- the text form
//
//   # comment
//   Name=type:data          a value of the root
//   [Software\Maker\Key]    a key; the values below belong to it
//   Left=integer:120
//   Caption=string:text
//   Data=binary:0a1b2c
//
// '%' followed by two hex digits stands for a byte that would break the line: '%' itself,
// control characters, '=' in names, '\' and ']' in key names, a leading '[' or '#' in names;
// and for a stray byte (core/StrUtils.h), so the file is UTF-8 that any editor reads and a text
// comes back as it went. The file is read as any text from outside is (TextFromBytes): a byte
// an editor left that is no UTF-8 is a stray byte.

String Escape(const String& s, const char* special, bool guardStart) {
  String r;
  const auto escaped = [&r](unsigned char c) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    r += buf;
  };
  for (std::size_t i = 0; i < s.size();) {
    // Whole characters of more than one byte are copied as they are, except a stray code, which is
    // turned back into the byte it stands for and written as %XX. Unescape makes the same stray
    // code of it again.
    const std::size_t length = Utf8CharLen(s, i);
    const std::size_t start = i;
    i += length;
    if (length > 1) {
      std::size_t at = start;
      const char32_t code = CharCodeAt(s, at);
      if (IsStrayCode(code)) escaped(static_cast<unsigned char>(code - kStrayByteCode));
      else r.append(s, start, length);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[start]);
    // A value name #a=b becomes %23a%3Db: the start is guarded so that ParseStore does not take
    // the line for a comment, and '=' so that ParseValue does not cut the name short.
    const bool esc = c < 0x20 || c == 0x7F || c == '%' || c >= 0x80 || (c != 0 && std::strchr(special, c)) ||
                     (guardStart && start == 0 && (c == '[' || c == '#'));
    if (esc) escaped(c);
    else r += static_cast<char>(c);
  }
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

String Unescape(const String& s) {
  String r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    if (s[i] == '%' && i + 2 < s.size() && (hi = HexDigit(s[i + 1])) >= 0 && (lo = HexDigit(s[i + 2])) >= 0) {
      const int byte = hi * 16 + lo;
      if (byte < 0x80) r += static_cast<char>(byte);
      else AppendCharCode(r, kStrayByteCode + byte);
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

const char* TypeName(TRegDataType t) {
  switch (t) {
    case rdString: return "string";
    case rdExpandString: return "expand";
    case rdInteger: return "integer";
    case rdBinary: return "binary";
    default: return "binary";
  }
}



String DataText(const TRegValue& v) {
  switch (v.Type) {
    case rdString:
    case rdExpandString: return Escape(v.Data, "", false);
    case rdInteger: return IntToStr(IntegerOf(v.Data));
    default: {
      static const char* hex = "0123456789abcdef";
      String r;
      for (unsigned char c : v.Data) {
        r += hex[c >> 4];
        r += hex[c & 15];
      }
      return r;
    }
  }
}

bool ParseValue(const String& line, TRegValue& v) {
  // The first '=' ends the name, since Escape hides any in the name, and the first ':' after it
  // ends the type; later ones belong to the data. Time=string:12:30 gives the type string and the
  // text 12:30.
  std::size_t eq = line.find('=');
  if (eq == String::npos) return false;
  std::size_t colon = line.find(':', eq + 1);
  if (colon == String::npos) return false;
  v.Name = Unescape(line.substr(0, eq));
  String type = line.substr(eq + 1, colon - eq - 1);
  String data = line.substr(colon + 1);
  if (type == "string" || type == "expand") {
    v.Type = type == "string" ? rdString : rdExpandString;
    v.Data = Unescape(data);
  } else if (type == "integer") {
    int n;
    if (!TryStrToInt(data, n)) return false;
    v.Type = rdInteger;
    v.Data = IntegerData(n);
  } else if (type == "binary") {
    // An odd count of digits is refused, which also keeps data[i + 1] within the text below.
    if (data.size() % 2) return false;
    v.Type = rdBinary;
    v.Data.clear();
    for (std::size_t i = 0; i < data.size(); i += 2) {
      int hi = HexDigit(data[i]), lo = HexDigit(data[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v.Data += static_cast<char>(hi * 16 + lo);
    }
  } else {
    return false;
  }
  return true;
}

// Lines that cannot be read are skipped: a damaged file loses those lines, not the store.
void ParseStore(const String& text, TRegKey& root) {
  TRegKey* cur = &root;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t end = text.find('\n', p);
    if (end == String::npos) end = text.size();
    String line = text.substr(p, end - p);
    p = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[' && line.back() == ']') {
      TKeyPath path;
      String inner = line.substr(1, line.size() - 2);
      std::size_t s = 0;
      // The parts are cut before they are unescaped, so a backslash kept as %5C stays inside its
      // name.
      while (s <= inner.size()) {
        std::size_t bs = inner.find('\\', s);
        if (bs == String::npos) bs = inner.size();
        String part = Unescape(inner.substr(s, bs - s));
        if (!part.empty()) path.push_back(part);
        s = bs + 1;
      }
      cur = MakeKey(root, path);
      continue;
    }
    TRegValue v;
    if (!ParseValue(line, v)) continue;
    if (TRegValue* existing = cur->Value(v.Name)) *existing = v;
    else cur->Values.push_back(v);
  }
}

void RenderKey(const TRegKey& key, const String& path, String& out) {
  // The heading is written for a key without values too, or an empty key would be lost on the next
  // load. Values must come before the subkeys, whose headings would otherwise claim them.
  if (!path.empty()) out += "\n[" + path + "]\n";
  for (const auto& v : key.Values) out += Escape(v.Name, "=", true) + "=" + TypeName(v.Type) + ":" + DataText(v) + "\n";
  for (const auto& k : key.Keys)
    RenderKey(*k, path.empty() ? Escape(k->Name, "\\]", false) : path + "\\" + Escape(k->Name, "\\]", false), out);
}

TFileSig SigOf(const String& path) {
  TFileSig s;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MTime = st.st_mtim;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- one root's file

TRegStore::TRegStore(String path, String title) : FPath(std::move(path)), FTitle(std::move(title)) { Reload(); }

TRegKey& TRegStore::Root() {
  // The caller must hold Lock. Each call checks the file, and a reload frees the old keys, so
  // pointers from an earlier FindKey must not be used after it.
  if (!(SigOf(FPath) == FSig)) Reload();
  return FRoot;
}

bool TRegStore::Change(const TRegChange& c) {
  // Only a change that took effect is queued, and the order is kept, as Reload replays the list
  // from the front.
  if (!Apply(Root(), c)) return false;
  FPending.push_back(c);
  return true;
}

void TRegStore::Flush() {
  if (FPending.empty()) return;
  Root();  // takes in what another process saved, with our changes applied again
  String text = "# kelm settings store: " + FTitle + "\n";
  RenderKey(FRoot, String(), text);
  ForceDirectories(ExtractFilePath(FPath));
  try {
    WriteFileAtomic(FPath, text);
  } catch (const EFCreateError& e) {
    // The changes stay pending and are tried again on the next save.
    throw ERegistryException(Format(SSettingsSaveError, {Format(SCannotCreateFile, {FPath, FileErrorReason(e)})}));
  }
  // The signature of the file just written keeps the next Root from reading it back; the pending
  // list is emptied only after the write succeeded.
  FSig = SigOf(FPath);
  FPending.clear();
}

void TRegStore::Reload() {
  FRoot = TRegKey();
  // Taken before the reading: if the file is replaced meanwhile, the signature is the older one
  // and the next Root loads again.
  FSig = SigOf(FPath);
  String text;
  if (FSig.Exists && ReadFileToString(FPath, text)) ParseStore(TextFromBytes(text), FRoot);
  // Changes not yet saved go on top of what the file holds, so ours win over another process's for
  // the same value.
  for (const auto& c : FPending) Apply(FRoot, c);
}

const char* RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    default: return nullptr;
  }
}

TStores& Stores() {
  static TStores stores;
  return stores;
}

std::shared_ptr<TRegStore> StoreFor(HKEY root) {
  String file = TRegistry::StoreFileName(root);
  if (file.empty()) return nullptr;
  TStores& all = Stores();
  // The lock covers finding and creating, so two threads asking for the same file get one store,
  // and with it one tree and one pending list.
  std::lock_guard<std::mutex> g(all.Lock);
  auto& slot = all.ByFile[file];
  if (!slot) slot = std::make_shared<TRegStore>(file, RootName(root));
  return slot;
}

}  // namespace regstore
