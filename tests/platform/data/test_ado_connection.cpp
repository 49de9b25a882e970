// TADOConnection: the connection string, opening without creating, errors, transactions, two
// connections on one file, and making a database from a script.
#include "AdoTestDb.h"
#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/SysUtils.h"

#include <sqlite3.h>

#include <chrono>

using Rows = std::vector<String>;

// Blanks around a key or value are dropped but inner ones stay: " /tmp/a b.db " gives "/tmp/a
// b.db". Inside quotes a semicolon is part of the value and a doubled quote stands for one. An
// absent key gives an empty string.
TEST(AdoConnectionString, KeysIgnoreCaseAndValuesMayBeQuoted) {
  struct Case { const char* Text; const char* Key; const char* Value; };
  const Case cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=C:\\kelm\\DataBase\\kelm.mdb;Persist Security Info=False",
       "Data Source", "C:\\kelm\\DataBase\\kelm.mdb"},
      {"provider=x; DATA SOURCE = /tmp/a b.db ;", "data source", "/tmp/a b.db"},
      {"Data Source=\"/tmp/a;b.db\";Mode=Share Deny None", "Data Source", "/tmp/a;b.db"},
      {"Data Source='it''s.db'", "Data Source", "it's.db"},
      {"User ID=admin;Jet OLEDB:Database Password=8306472QKW", "Jet OLEDB:Database Password", "8306472QKW"},
      {"User ID=admin", "Data Source", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ConnectionStringValue(c.Text, c.Key), c.Value);
  }
}

TEST(AdoConnection, AMissingFileFailsToOpenAndIsNotCreated) {
  TempFolder folder;
  // The DataBase folder does not exist either, so neither the folder nor the file is there to
  // open.
  String file = folder / "DataBase/kelm.mdb";
  TADOConnection conn(nullptr);
  conn.SetConnectionString(ConnectionStringFor(file));
  try {
    conn.Open();
    ADD_FAILURE() << "opened";
  } catch (const EADOError& e) {
    EXPECT_NE(e.Message().find(file), String::npos) << e.Message();
  }
  EXPECT_FALSE(conn.Connected());
  EXPECT_FALSE(FileExists(file));
  // A file that is no database fails as well.
  String junk = folder / "junk.mdb";
  // A file of zero bytes would count as an empty SQLite database, so the junk needs content that
  // lacks the SQLite header. SQLite itself reads the file only on first use, so Open must touch
  // the content for this to fail there.
  WriteFileAtomic(junk, String(4096, 'x'));
  conn.SetConnectionString(ConnectionStringFor(junk));
  EXPECT_THROW(conn.Open(), EADOError);
  EXPECT_FALSE(conn.Connected());
}

TEST(AdoConnection, PublishedPropertiesKeepTheirDefaultsForLayouts) {
  TADOConnection conn(nullptr);
  // Values are set by property name, the way a stored layout sets them, then read through the
  // ordinary getters.
  SetPropValue(&conn, "CommandTimeout", 8);
  SetPropValue(&conn, "ConnectionTimeout", 8);
  SetEnumProp(&conn, "Mode", "cmShareDenyNone");
  SetPropValue(&conn, "KeepConnection", false);
  SetPropValue(&conn, "LoginPrompt", false);
  SetStrProp(&conn, "ConnectionString", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb");
  EXPECT_EQ(conn.CommandTimeout(), 8);
  EXPECT_EQ(conn.Mode(), cmShareDenyNone);
  EXPECT_FALSE(conn.KeepConnection());
  // Provider and FileName come out of the connection string alone; nothing is opened, so x.mdb
  // need not exist.
  EXPECT_EQ(conn.Provider(), "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(conn.FileName(), "x.mdb");
  // Untouched properties must still count as default, while Mode, set above, must not.
  EXPECT_TRUE(GetPropInfo(&conn, "IsolationLevel")->IsDefault(&conn));
  EXPECT_TRUE(GetPropInfo(&conn, "CursorLocation")->IsDefault(&conn));
  EXPECT_FALSE(GetPropInfo(&conn, "Mode")->IsDefault(&conn));
}

class AdoConnectionTest : public AdoFixture {};

TEST_F(AdoConnectionTest, AMalformedStatementRaisesSqlitesMessage) {
  const String sql = "select * frm t_pact";
  try {
    Conn->Execute(sql);
    ADD_FAILURE() << "ran";
  } catch (const EADOError& e) {
    EXPECT_EQ(e.DatabaseMessage(), "near \"frm\": syntax error");
    EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
    EXPECT_EQ(e.Statement(), sql);
    // The user reads the database's words; the statement goes to the details only.
    EXPECT_EQ(e.Message(), "数据库操作失败：near \"frm\": syntax error");
    EXPECT_FALSE(e.UserCanAct());
    EXPECT_EQ(e.Details(), "数据库结果代码 1：near \"frm\": syntax error（SQL 语句：select * frm t_pact）");
  }
  // The same through a query, and a constraint failure carries its own code.
  auto q = Query("select nosuchcolumn from t_pact");
  try {
    q->Open();
    ADD_FAILURE() << "opened";
  } catch (const EADOError& e) {
    EXPECT_EQ(e.DatabaseMessage(), "no such column: nosuchcolumn");
  }
  // The key column compares without case here: 'A' is refused as a duplicate of 'a'.
  Conn->Execute("create table u (code TEXT(10) NOT NULL, constraint pk primary key (code))");
  Conn->Execute("insert into u values ('a')");
  try {
    Conn->Execute("insert into u values ('A')");
    ADD_FAILURE() << "duplicate accepted";
  } catch (const EADOError& e) {
    // SQLite's extended codes keep the primary code in the low byte: a primary key violation,
    // 1555, masks to 19, SQLITE_CONSTRAINT.
    EXPECT_EQ(e.ErrorCode() & 0xff, SQLITE_CONSTRAINT);
  }
}

TEST_F(AdoConnectionTest, ExecuteAnswersTheRowsChanged) {
  // LIKE ignores ASCII case, so both 'beta' (HT002) and 'Beta' (HT003) match.
  EXPECT_EQ(Conn->Execute("update t_pact set f_check='已终止' where CustName like '%beta%'"), 2);
  EXPECT_EQ(Conn->Execute("delete from t_pact_zj where PactCode='HT001'"), 3);
  EXPECT_EQ(Conn->Execute("delete from t_pact_zj where PactCode='nothing'"), 0);
  // Starts at -1 so that the 1 below can only have been written by Execute.
  int n = -1;
  Conn->Execute("insert into tUser (UserName) values ('x')", n);
  EXPECT_EQ(n, 1);
  // SQLite's own change counter keeps the previous insert's 1 across a CREATE TABLE, so the answer
  // 0 has to be worked out separately.
  EXPECT_EQ(Conn->Execute("create table z (a TEXT(5))"), 0);
}

// A fetch copies each text into its row by its length (short ones without a call, in pieces
// that overlap): every length from none to past the longest such piece reads back as it was
// stored, beside other texts of the same row and after a row that outgrew its space.
TEST_F(AdoConnectionTest, TableNamesListTablesAndViewsByNameAndSqlitesOwnOnlyWhenAsked) {
  TStringList names;
  // In byte order upper-case T comes before the lower-case names, and tUser before t_pact because
  // 'U' (0x55) is less than '_' (0x5F).
  Conn->GetTableNames(&names);
  // The sample's five tables and its stored query, in the order of their names' bytes.
  EXPECT_EQ(names.CommaText(), "T_FieldShow,dict_cate,s_pactzj,tUser,t_pact,t_pact_zj");
  Conn->GetTableNames(&names, true);
  EXPECT_GE(names.IndexOf("sqlite_sequence"), 0);  // the autonumbers' table
  // The six names above plus sqlite_sequence.
  EXPECT_EQ(names.Count(), 7);
}

TEST_F(AdoConnectionTest, TextsOfEveryLengthReadBackAsStored) {
  Conn->Execute("create table lens (n LONG, a TEXT(255), b MEMO, c TEXT(10))");
  // Builds printable text from '!' to 'z'. Steps of 7 modulo 90 repeat no character within 90
  // places, so a piece copied to the wrong offset shows; text(3, 1) is the characters 34, 41 and
  // 48. Single quotes occur among them, hence QuotedStr on insert.
  auto text = [](int n, int seed) {
    String t;
    for (int i = 0; i < n; ++i) t += static_cast<char>('!' + (i * 7 + seed) % 90);
    return t;
  };
  // While a grows from 0 to 80 characters, b's generated part shrinks from 80 to 0 and c cycles
  // through 0 to 8, so long and short texts meet in one row.
  for (int n = 0; n <= 80; ++n) {
    Conn->Execute("insert into lens values (" + IntToStr(n) + ", " + QuotedStr(text(n, 1)) + ", " +
                  QuotedStr(text(80 - n, 2) + "合同") + ", " + QuotedStr(text(n % 9, 3)) + ")");
  }
  Conn->Execute("insert into lens values (81, " + QuotedStr(text(200, 4)) + ", " + QuotedStr(String(5000, 'x')) +
                ", 'end')");
  auto q = Query("select * from lens order by n");
  q->Open();
  // Lengths 0 to 80 make 81 rows, and the oversized row 81 is one more.
  ASSERT_EQ(q->RecordCount(), 82);
  // Collects the failing lengths, so one message gives their number and the first instead of one
  // failure per row.
  std::vector<int> wrong;
  for (q->First(); !q->Eof(); q->Next()) {
    const int n = q->FieldByName("n")->AsInteger();
    const bool last = n == 81;
    const String a = last ? text(200, 4) : text(n, 1);
    const String b = last ? String(5000, 'x') : text(80 - n, 2) + "合同";
    const String c = last ? String("end") : text(n % 9, 3);
    if (q->FieldByName("a")->AsString() != a || q->FieldByName("b")->AsString() != b ||
        q->FieldByName("c")->AsString() != c)
      wrong.push_back(n);
  }
  // gtest evaluates the streamed message only on failure, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " rows read back otherwise, the first of length " << wrong.front();
}

TEST_F(AdoConnectionTest, AValueWithQuotesRoundTripsThroughQuotedStr) {
  const String values[] = {"O'Brien", "it''s", "'", "say \"hi\"", "合同'甲'", "50% off_", "a;b"};
  for (const String& v : values) {
    SCOPED_TRACE(v);
    // Userids 1 and 2 are Admin and guest; removing the rest means each pass finds only its own
    // value.
    Conn->Execute("delete from tUser where userid > 2");
    Conn->Execute("insert into tUser (UserName) values (" + QuotedStr(v) + ")");
    // The quoted value is used in both the insert and the comparison. "it''s" holds two real
    // quotes, sent as four and read back as two.
    EXPECT_EQ(Select("select UserName from tUser where UserName=" + QuotedStr(v)), Rows{v});
  }
}

TEST_F(AdoConnectionTest, TransactionsDoNotNestAndNeedBegin) {
  EXPECT_THROW(Conn->CommitTrans(), EADOError);
  EXPECT_THROW(Conn->RollbackTrans(), EADOError);
  // The answer is the nesting level, which is 1 as transactions do not nest.
  EXPECT_EQ(Conn->BeginTrans(), 1);
  EXPECT_TRUE(Conn->InTransaction());
  // The refused second begin must leave the first transaction usable: the delete and commit below
  // still belong to it.
  EXPECT_THROW(Conn->BeginTrans(), EADOError);
  Conn->Execute("delete from tUser");
  Conn->CommitTrans();
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_EQ(Scalar("select count(*) from tUser"), "0");
}

TEST_F(AdoConnectionTest, AFailedStepInsideATransactionRolledBackLeavesTheFileAsBefore) {
  // Closing folds the log into the main file, so the bytes read next are the whole database and
  // can be compared at the end.
  Conn->Close();
  const String before = Folder.Read("kelm.db");
  Conn->Open();
  // Opened before the transaction, so the dataset holds rows that the rollback must take back.
  auto pacts = Query("select * from t_pact order by PactCode");
  pacts->Open();
  Conn->BeginTrans();
  try {
    Conn->Execute("delete from t_pact_zj where pactcode='HT001'");
    pacts->Edit();
    pacts->FieldByName("PactName")->SetAsString("changed");
    pacts->Post();
    pacts->Append();
    pacts->FieldByName("PactCode")->SetAsString("HT100");
    pacts->Post();
    // SQLite undoes only the failing statement; the delete, the edit and the appended HT100 remain
    // pending until RollbackTrans.
    Conn->Execute("insert into t_pact (PactName) values ('without a code')");  // NOT NULL: fails
    Conn->CommitTrans();
    ADD_FAILURE() << "committed";
  } catch (const EADOError&) {
    // Nothing reopens pacts afterwards, so RollbackTrans itself has to bring its rows back to the
    // file's state.
    Conn->RollbackTrans();
  }
  // The dataset shows what the file holds again.
  EXPECT_EQ(RowsOf(*pacts, "PactCode,PactName"), (Rows{"HT001|办公楼", "HT002|Road", "HT003|Bridge", "HT004|Tunnel"}));
  EXPECT_EQ(Scalar("select count(*) from t_pact_zj"), "5");
  Conn->Close();
  EXPECT_FALSE(pacts->Active());
  // Comparing bytes is stricter than comparing rows: neither the rolled-back work nor the closing
  // may leave a trace in the file.
  EXPECT_EQ(Folder.Read("kelm.db"), before);
}

TEST_F(AdoConnectionTest, CloseFoldsTheLogIntoTheFileSoACopyIsComplete) {
  Conn->Execute("insert into tUser (UserName) values ('late')");
  // Left open so that Close has a dataset to close along with the connection.
  auto users = Query("select * from tUser");
  users->Open();
  ASSERT_EQ(Conn->DataSetCount(), 1);
  EXPECT_EQ(Conn->DataSets(0), users.get());
  Conn->Close();
  EXPECT_FALSE(users->Active());
  EXPECT_LE(FileSize(File + "-wal"), 0);
  String copy = Folder / "copy.db";
  // Only the main file is copied, so a row still in the log, such as 'late', would be absent from
  // the copy.
  ASSERT_TRUE(CopyFile(File, copy, true));
  TADOConnection other(nullptr);
  other.SetConnectionString(ConnectionStringFor(copy));
  other.Open();
  TADOQuery q(nullptr);
  q.SetConnection(&other);
  q.SQL()->SetText("select UserName from tUser order by userid");
  q.Open();
  EXPECT_EQ(RowsOf(q), (Rows{"Admin", "guest", "late"}));
}

TEST_F(AdoConnectionTest, TwoConnectionsShareTheFile) {
  TADOConnection second(nullptr);
  second.SetConnectionString(ConnectionStringFor(File));
  second.SetCommandTimeout(1);
  second.Open();
  TADOQuery seen(nullptr);
  seen.SetConnection(&second);
  seen.SQL()->SetText("select count(*) from tUser");

  Conn->BeginTrans();
  Conn->Execute("insert into tUser (UserName) values ('new')");
  // The second connection reads the last committed state while the first writes...
  seen.Open();
  // Two are Admin and guest; the uncommitted 'new' does not show.
  EXPECT_EQ(seen.Fields()->Fields(0)->AsInteger(), 2);
  // Closing ends this read, so the next Open runs the query again and can see the commit.
  seen.Close();
  // ...and its own write waits for the lock, then fails instead of hanging.
  auto start = std::chrono::steady_clock::now();
  try {
    second.Execute("insert into tUser (UserName) values ('blocked')");
    ADD_FAILURE() << "wrote during the other's transaction";
  } catch (const EADOError& e) {
    EXPECT_EQ(e.ErrorCode() & 0xff, SQLITE_BUSY);
  }
  // The timeout is one second; 900 ms leaves some slack while still proving that the write waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  Conn->CommitTrans();
  seen.Open();
  EXPECT_EQ(seen.Fields()->Fields(0)->AsInteger(), 3);
  EXPECT_EQ(second.Execute("insert into tUser (UserName) values ('after')"), 1);
  // Admin, guest, 'new' and 'after' make four, so the blocked insert left no row behind.
  EXPECT_EQ(Scalar("select count(*) from tUser"), "4");
}

TEST_F(AdoConnectionTest, ScriptsMakeNewFilesOnlyAndLeaveNothingOnFailure) {
  // File already holds the sample database, and an existing file is refused even though the script
  // is valid.
  EXPECT_THROW(CreateDatabaseFromScript(File, "create table x (a text(1))"), EADOError);
  String bad = Folder / "bad.db";
  try {
    // The first two statements succeed and the third fails, so the script has already made a table
    // and a row that must vanish with the file.
    CreateDatabaseFromScript(bad, "create table a (x TEXT(5));\ninsert into a values ('ok');\ninsert into nosuch values (1)");
    ADD_FAILURE() << "made";
  } catch (const EADOError& e) {
    EXPECT_NE(e.Message().find("nosuch"), String::npos);
  }
  EXPECT_FALSE(FileExists(bad));
  EXPECT_FALSE(FileExists(bad + "-wal"));
}

TEST_F(AdoConnectionTest, ConnectionEventsAndReconnect) {
  std::vector<String> log;
  Conn->SetBeforeDisconnect(TNotifyEvent::Lambda([&](TObject*) { log.push_back("before-disconnect"); }));
  Conn->SetAfterConnect(TNotifyEvent::Lambda([&](TObject*) { log.push_back("after-connect"); }));
  Conn->SetConnected(false);
  Conn->SetConnected(true);
  EXPECT_EQ(log, (Rows{"before-disconnect", "after-connect"}));
  // The handlers refer to the local log, while the connection lives until TearDown. Left set,
  // before-disconnect would write to a destroyed vector.
  Conn->SetBeforeDisconnect(nullptr);
  Conn->SetAfterConnect(nullptr);
  // A query on a closed connection connects it.
  Conn->Close();
  // Select never connects by itself; opening its query does.
  EXPECT_EQ(Select("select count(*) from t_pact"), Rows{"4"});
  EXPECT_TRUE(Conn->Connected());
}
