// One SQLite file as the data layer uses it: opened without creating, write-ahead log and busy
// time-out so two connections share it, the Jet functions registered, the declared column
// types cached for the translator, and every failure raised as EADOError with the statement.
#include "data/SqliteDb_p.h"
#include "data/SqliteFunctions_p.h"
#include "data/DbAcceptance_p.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/Variant.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Runs a pragma of the open, again while another connection holds the lock it needs, until
// Deadline (when given). SQLite answers at once, without waiting, where waiting could deadlock
// (the change of the journal mode wants the write lock another connection holds): the pragma
// then waits here, its statement done and its read lock let go between tries.
void RunOpenPragma(TSqliteDb& db, const char* pragma, const TDbDeadline* deadline) {
  for (int pause = 1;; pause = std::min(pause * 2, 50)) {
    try {
      db.ExecRaw(pragma);
      return;
    } catch (const EADOError& e) {
      if ((e.ErrorCode() & 0xFF) != SQLITE_BUSY || !deadline || deadline->Passed()) throw;
    }
    sqlite3_sleep(std::min(pause, std::max(deadline->LeftMs(), 1)));
  }
}

// Opens the file with Flags, then runs Pragmas, waiting for another connection's lock until
// Deadline (when given); failures raise Message with the file's name and the reason. A file that
// fails here had been accepted (AcceptDatabaseFile) and was not written before the pragmas (a
// pragma such as the journal mode rewrites the file's header); what the open made beside it and
// left empty goes with the failure.
// Accept, when given, is heard right after the open, on the handle then kept: a refusal raises
// Message with its reason, the handle closed.
using TOpenCheck = std::function<std::optional<TDbRefusal>(sqlite3*)>;
std::unique_ptr<TSqliteDb> OpenFile(const String& fileName, const String& path, int flags,
                                    std::initializer_list<const char*> pragmas, const char* message,
                                    const TDbDeadline* deadline, const std::function<TSqliteDb*(sqlite3*)>& make,
                                    const TOpenCheck& accept = nullptr) {
  const TDbSideFilesNote sideFiles(path);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const String reason = DbFileReason(db, rc);
    const String words = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    sideFiles.Sweep();
    throw EADOError(Format(message, {fileName, reason}), rc, "", words);
  }
  if (accept) {
    if (std::optional<TDbRefusal> refused = accept(db)) {
      sqlite3_close_v2(db);
      sideFiles.Sweep();
      throw EADOError(Format(message, {fileName, refused->Reason}), refused->Code, "", refused->Words);
    }
  }
  // SQLite opens a file it may not write for reading alone, and says so only at the first
  // write: a database the program cannot save to is refused at once, the file untouched.
  if ((flags & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(db, "main") == 1) {
    sqlite3_close_v2(db);
    throw EADOError(Format(message, {fileName, DbFileReason(nullptr, SQLITE_READONLY)}), SQLITE_READONLY, "");
  }
  std::unique_ptr<TSqliteDb> result(make(db));
  if (deadline) deadline->Bind(db);
  try {
    for (const char* p : pragmas) RunOpenPragma(*result, p, deadline);
  } catch (const EADOError& e) {
    const String reason = DbFileReason(result->Handle(), e.ErrorCode());
    result.reset();
    sideFiles.Sweep();
    throw EADOError(Format(message, {fileName, reason}), e.ErrorCode(), e.Statement(), e.DatabaseMessage());
  }
  return result;
}

}  // namespace

EADOError SqliteError(int ResultCode, const String& SqliteMessage, const String& Statement) {
  const TDbFailure* f = DbFailureOf(ResultCode);
  String message = f ? Format(SDbOperationFailed, {f->Happened, f->ToDo}) : Format(SDbStatementFailed, {SqliteMessage});
  return EADOError(message, ResultCode, Statement, SqliteMessage);
}

std::unique_ptr<TSqliteDb> TSqliteDb::Open(const String& fileName, int busyTimeoutMs) {
  // The file SQLite really opens, where a link leads: its journal and log lie beside that.
  String path = DbRealPath(fileName);
  if (!FileExists(path)) throw EADOError(Format(SDbFileMissing, {path}), SQLITE_CANTOPEN, "");
  // The one acceptance every open of a database goes through, before anything is written, made
  // on the handle the program then keeps: what was checked is what is used.
  // Messages name the file as the system finds it ("DataBase\kelm.mdb" is ".../DataBase/kelm.mdb").
  // The open answers within busyTimeoutMs whatever it waits for: the acceptance, then the
  // pragmas (the journal mode's takes the file's write lock), wait until one deadline. The
  // first read maps the log's shared memory, which a disk with too little room fails.
  TDbAcceptRequest request;
  request.Path = path;
  request.Deadline = TDbDeadline(busyTimeoutMs);
  request.KeepId = DbFileIdOf(path);
  std::unique_ptr<TSqliteDb> opened = OpenFile(
      path, path, SQLITE_OPEN_READWRITE,
      {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "SELECT count(*) FROM sqlite_master"}, SDbCannotOpen,
      &request.Deadline, [&](sqlite3* db) { return new TSqliteDb(db, path); },
      [&](sqlite3* db) -> std::optional<TDbRefusal> {
        // A file the program cannot save to is refused before it is read: read through a handle
        // that may only read, a file with the log would get side files it cannot remove.
        if (sqlite3_db_readonly(db, "main") == 1) return TDbRefusal{DbFileReason(nullptr, SQLITE_READONLY), SQLITE_READONLY, ""};
        if (!(DbFileIdOf(path) == request.KeepId)) request.KeepId = TDbFileId();
        request.Keep = db;
        return AcceptDatabaseFile(request);
      });
  // The name still finds the file the kept handle has: one renamed over it meanwhile would leave
  // the program working on a file no other program sees.
  if (!(DbFileIdOf(path) == request.KeepId)) {
    opened.reset();
    throw EADOError(Format(SDbCannotOpen, {path, DbReasonText(SDbFileExchanged, SDbDoCloseOtherPrograms)}), SQLITE_BUSY, "");
  }
  opened->SetBusyTimeout(busyTimeoutMs);
  return opened;
}

std::unique_ptr<TSqliteDb> TSqliteDb::Create(const String& fileName) {
  String path = ResolvePath(fileName);
  if (FileExists(path)) throw EADOError(Format(SDbFileExists, {fileName}), SQLITE_CANTOPEN, "");
  return OpenFile(fileName, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, {"PRAGMA journal_mode=WAL"},
                  SDbCannotCreate, nullptr,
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
