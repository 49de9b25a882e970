// TADOConnection: the connection string, opening the SQLite file, transactions and direct
// statements; the data layer's error class; making a database from a script.
#include "data/ADOConnection.h"

#include "data/ADOQuery.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "data/DbAcceptance_p.h"
#include "data/SqliteDb_p.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <algorithm>

// Keeps one SQLite handle, FDb, whose presence is what Connected means, and lets Db open it on
// first use. Statements, transactions and table listings all reach the file through Db. Datasets
// register as clients, and those that join a transaction hear once how it ended. Closing runs in a
// fixed order: clients first, then a rollback of any open transaction, then the checkpoint. Around
// this stand the connection string parser, the error's details, the delete-only scope and the
// making of a database from a script.
EADOError::EADOError(const String& message, int errorCode, const String& statement, const String& databaseMessage)
    : EDatabaseError(message), FErrorCode(errorCode), FStatement(statement),
      FDatabaseMessage(databaseMessage.empty() ? message : databaseMessage) {}

bool EADOError::UserCanAct() const { return DbFailureOf(FErrorCode) != nullptr; }

String EADOError::Details() const {
  // Nothing the message does not say already.
  if (FStatement.empty() && (FErrorCode == 0 || FDatabaseMessage == Message())) return String();
  String words = FStatement.empty() ? FDatabaseMessage : Format(SInSqlStatement, {FDatabaseMessage, FStatement});
  return FErrorCode == 0 ? words : Format(SDbDetails, {FErrorCode, words});
}

TDeleteOnlyScope::TDeleteOnlyScope(TADOConnection& Connection) : FConnection(Connection) {
  FConnection.Db().SetDeleteOnly(true);
}

TDeleteOnlyScope::~TDeleteOnlyScope() {
  // Db opens a closed connection, so without this test leaving the scope would reopen a database
  // that was closed meanwhile.
  if (FConnection.Connected()) FConnection.Db().SetDeleteOnly(false);
}

// Walks the pairs from the left and returns the first match. For "Provider=X;Data Source='a;b.db'"
// and the key "data source" the answer is a;b.db.
String ConnectionStringValue(const String& connectionString, const String& key) {
  const String& s = connectionString;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t eq = s.find('=', i);
    if (eq == String::npos) break;
    String name = Trim(s.substr(i, eq - i));
    std::size_t v = eq + 1;
    while (v < s.size() && s[v] == ' ') ++v;
    String value;
    std::size_t next;
    if (v < s.size() && (s[v] == '"' || s[v] == '\'')) {
      // A quoted value may hold ';'; a doubled quote stands for itself.
      char q = s[v];
      std::size_t j = v + 1;
      while (j < s.size()) {
        if (s[j] == q) {
          if (j + 1 < s.size() && s[j + 1] == q) {
            value += q;
            j += 2;
            continue;
          }
          break;
        }
        value += s[j++];
      }
      // j stands on the closing quote, or at the end when there is none, so a ';' inside the
      // quotes is not taken for the separator.
      next = s.find(';', j);
    } else {
      next = s.find(';', v);
      value = Trim(s.substr(v, next == String::npos ? String::npos : next - v));
    }
    if (SameText(name, key)) return value;
    if (next == String::npos) break;
    i = next + 1;
  }
  return String();
}

void CreateDatabaseFromScript(const String& fileName, const String& script) {
  std::vector<String> statements;
  try {
    // Split before the file is made, so a script that cannot be split leaves nothing on disk.
    statements = SplitJetScript(script);
  } catch (const EJetSqlError& e) {
    throw EADOError(e.Message());
  }
  // Stays outside the try: when Create refuses an existing file, the cleanup below must not delete
  // that file.
  std::unique_ptr<TSqliteDb> db = TSqliteDb::Create(fileName);
  String path = db->FileName();
  try {
    db->Begin();
    for (const String& s : statements) db->Execute(s);
    db->Commit();
    db->Checkpoint();
  } catch (...) {
    // The handle goes before the files, since Windows does not delete a file that SQLite still
    // holds open.
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) DeleteFile(path + suffix);
    throw;
  }
}

// ------------------------------------------------------------------------------ TADOConnection

KELM_PUBLISH(TADOConnection) { Published(b); }

TADOConnection::TADOConnection(TComponent* AOwner) : TComponent(AOwner) {}

TADOConnection::~TADOConnection() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the file stays consistent through SQLite's own journal.
  }
  FDb.reset();
}

void TADOConnection::SetConnectionString(const String& value) {
  if (value == FConnectionString) return;
  if (Connected()) Close();
  FConnectionString = value;
}

String TADOConnection::Provider() const { return ConnectionStringValue(FConnectionString, "Provider"); }

// Rebuilds the string with the provider in front: setting B on "Provider=A;Data Source=x.db" gives
// "Provider=B;Data Source=x.db;". An empty value drops the key. Any difference in the text, even
// the added last ';', closes an open connection through SetConnectionString.
void TADOConnection::SetProvider(const String& value) {
  String rest;
  std::size_t i = 0;
  while (i < FConnectionString.size()) {
    std::size_t j = FConnectionString.find(';', i);
    String part = FConnectionString.substr(i, j == String::npos ? String::npos : j - i);
    if (!Trim(part).empty() && !SameText(Trim(part.substr(0, part.find('='))), "Provider")) rest += part + ";";
    if (j == String::npos) break;
    i = j + 1;
  }
  SetConnectionString(value.empty() ? rest : "Provider=" + value + ";" + rest);
}

void TADOConnection::SetConnected(bool value) {
  // While the component loads, the connection string may not have been read yet, so the wish to
  // connect is kept for Loaded.
  if (ComponentState().Contains(csLoading)) {
    FStreamedConnected = value;
    return;
  }
  if (value) Open();
  else Close();
}

void TADOConnection::Loaded() {
  TComponent::Loaded();
  if (FStreamedConnected) Open();
}

void TADOConnection::SetCommandTimeout(int value) {
  FCommandTimeout = value;
  if (FDb) FDb->SetBusyTimeout(BusyTimeoutMs(value));
}

// Zero would mean waiting for ever; a lock held elsewhere must end in an error, not a hang.
int TADOConnection::BusyTimeoutMs(int seconds) const { return seconds > 0 ? seconds * 1000 : 30000; }

int TADOConnection::OpenWaitMs() const { return std::min(BusyTimeoutMs(FConnectionTimeout), kDbOpenWaitMs); }

String TADOConnection::FileName() const { return ConnectionStringValue(FConnectionString, "Data Source"); }

void TADOConnection::Open() {
  if (Connected()) return;
  FBeforeConnect(this);
  DoConnect();
  FAfterConnect(this);
}

void TADOConnection::DoConnect() {
  String file = FileName();
  if (file.empty()) throw EADOError(SNoDataSource);
  // Opening waits only the short OpenWaitMs; the next line then sets the wait for statements,
  // 30000 ms for the default of 30 seconds.
  FDb = TSqliteDb::Open(file, OpenWaitMs());
  FDb->SetBusyTimeout(BusyTimeoutMs(FCommandTimeout));
}

void TADOConnection::Close() {
  if (!Connected()) return;
  FBeforeDisconnect(this);
  DoDisconnect();
  FAfterDisconnect(this);
}

void TADOConnection::DoDisconnect() {
  // Works on a copy because a client may leave FClients while it closes; the look-up skips those
  // that have left, whose pointers may be dead.
  std::vector<TADOConnectionClient*> clients = FClients;
  for (TADOConnectionClient* c : clients)
    if (std::find(FClients.begin(), FClients.end(), c) != FClients.end()) c->ConnectionClosing();
  // Comes after the clients have closed: a query still open on rows read in the transaction would
  // otherwise answer the rollback by fetching them again.
  if (InTransaction()) RollbackTrans();
  FInTransactionFlag = false;
  // Moved out first, so Connected is already false and the handle is released even if the
  // checkpoint throws.
  std::unique_ptr<TSqliteDb> db = std::move(FDb);
  db->Checkpoint();
}

TSqliteDb& TADOConnection::Db() {
  if (!FDb) Open();
  return *FDb;
}

void TADOConnection::AddClient(TADOConnectionClient* client) {
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TADOConnection::RemoveClient(TADOConnectionClient* client) {
  std::erase(FClients, client);
  // A client left in this list would be called through a dead pointer when the transaction ends.
  std::erase(FInTransaction, client);
}

void TADOConnection::JoinTransaction(TADOConnectionClient* client) {
  if (InTransaction() && std::find(FInTransaction.begin(), FInTransaction.end(), client) == FInTransaction.end())
    FInTransaction.push_back(client);
}

TDataSet* TADOConnection::DataSets(int index) const {
  if (index < 0 || index >= DataSetCount()) ListIndexError(index);
  return dynamic_cast<TDataSet*>(FClients[static_cast<std::size_t>(index)]);
}

bool TADOConnection::InTransaction() const { return FDb && FInTransactionFlag; }

int TADOConnection::BeginTrans() {
  TSqliteDb& db = Db();
  if (FInTransactionFlag) throw EADOError(SInTransaction);
  db.Begin();
  // Set only after Begin succeeds, so a failed start leaves no transaction to commit or roll back.
  FInTransactionFlag = true;
  FInTransaction.clear();
  return 1;
}

void TADOConnection::CommitTrans() {
  if (!InTransaction()) throw EADOError(SNoTransaction);
  FDb->Commit();  // a failure leaves the transaction open for RollbackTrans
  FInTransactionFlag = false;
  std::vector<TADOConnectionClient*> joined;
  // Emptied before the calls, because a client may change FInTransaction while it is being told.
  joined.swap(FInTransaction);
  for (TADOConnectionClient* c : joined) c->TransactionEnded(true);
}

void TADOConnection::RollbackTrans() {
  if (!InTransaction()) throw EADOError(SNoTransaction);
  // Cleared before the rollback, unlike in CommitTrans, so InTransaction is false even if Rollback
  // throws, and clients that read again do not rejoin the ended transaction.
  FInTransactionFlag = false;
  std::vector<TADOConnectionClient*> joined;
  joined.swap(FInTransaction);
  // SQLite may have ended the transaction itself after an error; the datasets still undo.
  FDb->Rollback();
  for (TADOConnectionClient* c : joined) c->TransactionEnded(false);
}

int TADOConnection::Execute(const String& commandText) { return Db().Execute(commandText); }

void TADOConnection::GetTableNames(TStrings* List, bool SystemTables) {
  TSqliteDb& db = Db();
  // Compares the first seven characters exactly; in a LIKE pattern the underscore of sqlite_ would
  // match any character.
  const String sql = String("SELECT name FROM sqlite_master WHERE type IN ('table','view')") +
                     (SystemTables ? "" : " AND substr(name, 1, 7) <> 'sqlite_'") + " ORDER BY name";
  TSqliteStatement s = db.Prepare(sql, sql);
  List->BeginUpdate();
  List->Clear();
  while (db.Step(s.Get(), sql)) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
    List->Add(name ? name : "");
  }
  List->EndUpdate();
}
