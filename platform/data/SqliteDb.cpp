// One SQLite file as the data layer uses it: opened without creating, write-ahead log and busy
// time-out so two connections share it, the Jet functions registered, the declared column
// types cached for the translator, and every failure raised as EADOError with the statement.
#include "data/SqliteDb_p.h"
#include "data/SqliteFunctions_p.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/Variant.h"

#include <cstring>
#include <functional>

namespace {

// The failures a user can act on, by SQLite's primary result code.
const TDbFailure kDbFailures[] = {
    {SQLITE_BUSY, SDbInUse, SDbDoCloseOtherPrograms},
    {SQLITE_LOCKED, SDbInUse, SDbDoCloseOtherPrograms},
    {SQLITE_PROTOCOL, SDbInUse, SDbDoCloseOtherPrograms},
    {SQLITE_FULL, SErrNoSpace, SDbDoFreeSpace},
    {SQLITE_READONLY, SDbReadOnly, SDbDoAllowWriting},
    {SQLITE_PERM, SErrAccess, SDbDoAllowWriting},
    {SQLITE_CANTOPEN, SDbCannotOpenOwnFiles, SDbDoAllowWriting},
    {SQLITE_IOERR, SErrIO, SDbDoCheckDisk},
    {SQLITE_CORRUPT, SDbDamaged, SDbDoRestoreBackup},
    {SQLITE_NOTADB, SDbNotADatabase, SDbDoRestoreBackup},
    {SQLITE_NOMEM, SDbNoMemory, SDbDoFreeMemory},
};

// Why a file is no database the program can open, and what to do: "happened。to do".
String FileReason(const char* Happened, const char* ToDo) { return String(Happened) + "。" + ToDo; }

// Why a database file does not open or cannot be made, in the user's words: what SQLite's code
// means, else the system's reason when it gave one (a file that cannot be opened or read),
// SQLite's own words for any other.
String DbFileReason(sqlite3* db, int rc) {
  if (const TDbFailure* f = DbFailureOf(rc); f && f->Code != SQLITE_CANTOPEN) return FileReason(f->Happened, f->ToDo);
  if (int err = db ? sqlite3_system_errno(db) : 0) return UserOSErrorText(err);
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Accept's refusal of a file: why, in the user's words; no database this program opens
// (SQLITE_NOTADB), with SQLite's words when it was SQLite that could not read the file.
struct TFileRefused {
  String Reason;
  int Code = SQLITE_NOTADB;
  String Words;
};

// Opens the file with Flags, lets Accept look at it, then runs Pragmas. Opening and Accept only
// read, so a file refused before the pragmas is left as it was: a pragma such as the journal
// mode rewrites the file's header. Failures raise Message with the file's name and the reason.
std::unique_ptr<TSqliteDb> OpenFile(const String& fileName, const String& path, int flags,
                                    const std::function<void(TSqliteDb&)>& accept,
                                    std::initializer_list<const char*> pragmas, const char* message,
                                    const std::function<TSqliteDb*(sqlite3*)>& make) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const String reason = DbFileReason(db, rc);
    const String words = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw EADOError(Format(message, {fileName, reason}), rc, "", words);
  }
  // SQLite opens a file it may not write for reading alone, and says so only at the first
  // write: a database the program cannot save to is refused at once, the file untouched.
  if ((flags & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(db, "main") == 1) {
    sqlite3_close_v2(db);
    throw EADOError(Format(message, {fileName, DbFileReason(nullptr, SQLITE_READONLY)}), SQLITE_READONLY, "");
  }
  std::unique_ptr<TSqliteDb> result(make(db));
  try {
    if (accept) accept(*result);
    for (const char* p : pragmas) result->ExecRaw(p);
  } catch (const TFileRefused& r) {
    throw EADOError(Format(message, {fileName, r.Reason}), r.Code, "", r.Words);
  } catch (const EADOError& e) {
    throw EADOError(Format(message, {fileName, DbFileReason(result->Handle(), e.ErrorCode())}), e.ErrorCode(),
                    e.Statement(), e.DatabaseMessage());
  }
  return result;
}

// What an existing file must be before anything is written into it: a database this SQLite
// reads (the first statement reads its header and schema), holding at least one table. SQLite
// makes a database without tables of any file it is given, so such a file is one emptied and
// made anew, no database of the program's: every step would fail on it.
void AcceptExisting(TSqliteDb& db) {
  const char* const sql =
      "SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND substr(name, 1, 7) <> 'sqlite_'";
  bool holdsTables;
  try {
    TSqliteStatement s = db.Prepare(sql, sql);
    holdsTables = db.Step(s.Get(), sql) && sqlite3_column_int64(s.Get(), 0) > 0;
  } catch (const EADOError& e) {
    // A file that opened and fails a plain read of its schema with a general error has a
    // header or schema format only a later SQLite reads ("unsupported file format").
    if ((e.ErrorCode() & 0xFF) == SQLITE_ERROR)
      throw TFileRefused{FileReason(SDbNewerFormat, SDbDoRestoreBackup), SQLITE_NOTADB, e.DatabaseMessage()};
    throw;
  }
  if (!holdsTables) throw TFileRefused{SDbNoTables, SQLITE_NOTADB, ""};
}

}  // namespace

const TDbFailure* DbFailureOf(int ResultCode) {
  for (const TDbFailure& f : kDbFailures)
    if (f.Code == (ResultCode & 0xFF)) return &f;
  return nullptr;
}

EADOError SqliteError(int ResultCode, const String& SqliteMessage, const String& Statement) {
  const TDbFailure* f = DbFailureOf(ResultCode);
  String message = f ? Format(SDbOperationFailed, {f->Happened, f->ToDo}) : Format(SDbStatementFailed, {SqliteMessage});
  return EADOError(message, ResultCode, Statement, SqliteMessage);
}

std::unique_ptr<TSqliteDb> TSqliteDb::Open(const String& fileName, int busyTimeoutMs) {
  String path = ResolvePath(fileName);
  if (!FileExists(path)) throw EADOError(Format(SDbFileMissing, {path}), SQLITE_CANTOPEN, "");
  // SQLite takes an empty file for a new database and writes one into it: a file emptied by
  // accident would become a database without tables, and the program would fail at every step.
  if (FileSize(path) == 0)
    throw EADOError(Format(SDbCannotOpen, {path, FileReason(SDbEmptyFile, SDbDoRestoreBackup)}), SQLITE_NOTADB, "");
  // Messages name the file as the system finds it ("DataBase\kelm.mdb" is ".../DataBase/kelm.mdb").
  return OpenFile(path, path, SQLITE_OPEN_READWRITE, AcceptExisting,
                  {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}, SDbCannotOpen, [&](sqlite3* db) {
                    auto* made = new TSqliteDb(db, path);
                    made->SetBusyTimeout(busyTimeoutMs);
                    return made;
                  });
}

std::unique_ptr<TSqliteDb> TSqliteDb::Create(const String& fileName) {
  String path = ResolvePath(fileName);
  if (FileExists(path)) throw EADOError(Format(SDbFileExists, {fileName}), SQLITE_CANTOPEN, "");
  return OpenFile(fileName, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, {"PRAGMA journal_mode=WAL"},
                  SDbCannotCreate,
                  [&](sqlite3* db) { return new TSqliteDb(db, path); });
}

TSqliteDb::TSqliteDb(sqlite3* db, String fileName) : FDb(db), FFileName(std::move(fileName)) {
  sqlite3_extended_result_codes(FDb, 1);
  // The translator writes text between single quotes only; a double-quoted word is a name.
  // Without this a name that does not exist would be taken as text and compared with values
  // instead of failing.
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  RegisterJetFunctions(FDb);
}

TSqliteDb::~TSqliteDb() { sqlite3_close_v2(FDb); }

void TSqliteDb::Fail(int rc, const String& statement) const {
  String msg = sqlite3_errmsg(FDb);
  if (msg.empty() || rc != sqlite3_extended_errcode(FDb)) msg = sqlite3_errstr(rc);
  throw SqliteError(rc, msg, statement);
}

std::shared_ptr<const TJetTranslation> TSqliteDb::Translate(const String& jet) {
  if (auto kept = FTranslations.find(jet); kept != FTranslations.end()) return kept->second;
  FMissingLookedUp = false;
  std::shared_ptr<const TJetTranslation> t;
  try {
    t = std::make_shared<const TJetTranslation>(TranslateJetSql(jet, this));
  } catch (const EJetSqlError& e) {
    // The user reads the translator's reason; the details keep it with the statement.
    throw EADOError(Format(SDbStatementFailed, {e.Reason()}), 0, jet, e.Reason());
  }
  if (!t->ChangesSchema && !t->ReadsDateText && !FMissingLookedUp) {
    if (FTranslations.size() >= kKeptTranslations) FTranslations.clear();
    FTranslations.emplace(jet, t);
  }
  return t;
}

std::string_view StoredText(std::string_view Bytes, String& Room) {
  if (IsValidUtf8(Bytes)) return Bytes;
  Room = TextFromBytes(Bytes);
  return Room;
}

std::string_view StoredBytes(std::string_view Text, String& Room) {
  // Every held stray byte begins with ED.
  if (Text.find('\xED') == std::string_view::npos) return Text;
  Room = BytesFromText(Text);
  return Room;
}

TSqliteStatement TSqliteDb::Prepare(const String& given, const String& shown) {
  String room;
  const std::string_view sql = StoredBytes(given, room);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(FDb, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) Fail(rc, shown);
  TSqliteStatement result(stmt);
  if (!stmt) throw EADOError(SEmptyStatement, SQLITE_MISUSE, shown);
  return result;
}

namespace {

// What the delete-only rule saw while a statement was prepared.
struct TDeleteOnlyCheck {
  bool Refused = false;
  bool Deletes = false;
};

// Deleting rows of the main database's own tables, reading and calling functions pass; every
// other action is refused (SQLite then fails the prepare).
int DeleteOnlyAuthorizer(void* state, int action, const char* a1, const char*, const char* db, const char*) {
  auto* check = static_cast<TDeleteOnlyCheck*>(state);
  switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_DELETE:
      if (a1 && sqlite3_strnicmp(a1, "sqlite_", 7) != 0 && db && std::strcmp(db, "main") == 0) {
        check->Deletes = true;
        return SQLITE_OK;
      }
      break;
    default: break;
  }
  check->Refused = true;
  return SQLITE_DENY;
}

}  // namespace

TSqliteStatement TSqliteDb::PrepareRun(const String& given, const String& shown) {
  if (!FDeleteOnly) return Prepare(given, shown);
  String room;
  const std::string_view sql = StoredBytes(given, room);
  TDeleteOnlyCheck check;
  sqlite3_set_authorizer(FDb, DeleteOnlyAuthorizer, &check);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(FDb, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  sqlite3_set_authorizer(FDb, nullptr, nullptr);
  TSqliteStatement result(stmt);
  if (check.Refused || (rc == SQLITE_OK && stmt && !check.Deletes))
    throw EStatementRefused(SDeleteOnly, SQLITE_AUTH, shown);
  if (rc != SQLITE_OK) Fail(rc, shown);
  if (!stmt) throw EADOError(SEmptyStatement, SQLITE_MISUSE, shown);
  return result;
}

bool TSqliteDb::Step(sqlite3_stmt* stmt, const String& shown) {
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // sqlite3_step leaves the detailed message on the handle; reset keeps the code.
  String msg = sqlite3_errmsg(FDb);
  sqlite3_reset(stmt);
  throw SqliteError(rc, msg, shown);
}

void TSqliteDb::Bind(sqlite3_stmt* stmt, int index, const Variant& v, const String& shown) {
  int rc;
  switch (VarType(v) & varTypeMask) {
    case varEmpty:
    case varNull: rc = sqlite3_bind_null(stmt, index); break;
    case varBoolean: rc = sqlite3_bind_int(stmt, index, v.AsBoolean() ? 1 : 0); break;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      rc = sqlite3_bind_int64(stmt, index, v.AsInt64());
      break;
    case varSingle: case varDouble: case varCurrency: case varDate:
      rc = sqlite3_bind_double(stmt, index, v.AsDouble());
      break;
    default: {
      if (VarIsArray(v)) {
        TBytes bytes;
        for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
          bytes.push_back(static_cast<Byte>(v.GetElement({i}).AsInteger()));
        rc = sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
      }
      const char* name = sqlite3_bind_parameter_name(stmt, index);
      BindText(stmt, index, v.AsString(), SParamHasNul, name ? String(name + 1) : "?" + IntToStr(index), shown);
      return;
    }
  }
  if (rc != SQLITE_OK) Fail(rc, shown);
}

void TSqliteDb::BindText(sqlite3_stmt* stmt, int index, std::string_view text, const char* nulMessage,
                         std::string_view name, const String& shown) {
  if (text.find('\0') != std::string_view::npos) throw EADOError(Format(nulMessage, {name}), SQLITE_MISMATCH, shown);
  String room;
  const std::string_view bytes = StoredBytes(text, room);
  int rc = sqlite3_bind_text64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) Fail(rc, shown);
}

int TSqliteDb::Execute(const String& jet) {
  std::shared_ptr<const TJetTranslation> t = Translate(jet);
  if (!t->ParamNames.empty()) throw EADOError(SParamsNotGiven, SQLITE_RANGE, jet);
  TSqliteStatement stmt = PrepareRun(t->Sql, jet);
  while (Step(stmt.Get(), jet)) {
  }
  if (t->ChangesSchema) InvalidateSchema();
  return t->Kind == TJetStatementKind::Insert || t->Kind == TJetStatementKind::Update ||
                 t->Kind == TJetStatementKind::Delete
             ? sqlite3_changes(FDb)
             : 0;
}

void TSqliteDb::ExecRaw(const String& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    String msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw SqliteError(rc, msg, sql);
  }
}

void TSqliteDb::Begin() { ExecRaw("BEGIN IMMEDIATE"); }
void TSqliteDb::Commit() { ExecRaw("COMMIT"); }
void TSqliteDb::Rollback() {
  // SQLite may have rolled back already (after some errors); that is no failure here.
  if (InTransaction()) ExecRaw("ROLLBACK");
  // A table made, changed or dropped in the transaction is as it was before.
  InvalidateSchema();
}

void TSqliteDb::Checkpoint() {
  int rc = sqlite3_wal_checkpoint_v2(FDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  // Another connection reading keeps part of the log; the next close completes it.
  if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) Fail(rc, "PRAGMA wal_checkpoint(TRUNCATE)");
}

const TSqliteDb::TTableInfo& TSqliteDb::Info(const String& name) {
  String key = UpperCase(name);
  auto it = FSchema.find(key);
  if (it != FSchema.end()) return it->second;
  TTableInfo info;
  {
    TSqliteStatement s = Prepare("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table','view')", name);
    sqlite3_bind_text(s.Get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (Step(s.Get(), name)) {
      info.Exists = true;
      info.View = String(reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0))) == "view";
    }
  }
  if (info.Exists) {
    TSqliteStatement s = Prepare("SELECT name, type FROM pragma_table_info(?1)", name);
    sqlite3_bind_text(s.Get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    while (Step(s.Get(), name)) {
      const char* n = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 1));
      info.Cols.push_back({n ? n : "", t ? t : ""});
    }
  }
  // A missing table is not remembered: another connection may create it.
  if (!info.Exists) {
    FMissingLookedUp = true;
    FMissing = std::move(info);
    return FMissing;
  }
  return FSchema.emplace(key, std::move(info)).first->second;
}

const std::vector<TJetColumn>* TSqliteDb::Columns(const String& table) {
  const TTableInfo& i = Info(table);
  return i.Exists ? &i.Cols : nullptr;
}

bool TSqliteDb::IsView(const String& name) { return Info(name).View; }
