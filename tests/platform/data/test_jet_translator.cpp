// The Jet dialect translator on its own and with the functions it registers: what it refuses,
// what it must leave alone, how expressions evaluate, the DDL it writes and which selects it
// reports as updatable.
#include "NormalStack.h"
#include "TempFolder.h"
#include "data/JetSql.h"
#include "data/SqliteDb_p.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// Stands in for a database's schema, so the translator can be asked about tables and views without
// a file. A table that is in neither container is simply unknown to it.
class TFakeSchema : public TJetSchema {
public:
  // Keys keep the spelling of the schema. Columns hands out pointers into these vectors, which
  // stay valid while the entry remains, since adding other keys to a std::map doesn't move it.
  std::map<String, std::vector<TJetColumn>> Tables;
  // Names must be put in here in upper case, because IsView folds the name it is asked about
  // before looking it up. An entry "s_pactzj" would not be found.
  std::set<String> Views;
  // Walks the map instead of calling find, since the map orders its keys with regard to case: a
  // query for "t_custom" has to reach the entry "T_Custom". An unknown table gives null, not an
  // empty list.
  const std::vector<TJetColumn>* Columns(const String& t) override {
    for (auto& [name, cols] : Tables)
      if (SameText(name, t)) return &cols;
    return nullptr;
  }
  bool IsView(const String& n) override { return Views.count(UpperCase(n)) > 0; }
};

// A scratch database file whose statements go through the translator.
class JetDb : public ::testing::Test {
protected:
  void SetUp() override { Db = TSqliteDb::Create(Folder / "jet.db"); }
  // The format settings are shared by the whole process, so a test that changed the short-date
  // format would otherwise alter how later tests read dates.
  void TearDown() override { ResetFormatSettings(); }

  void Exec(const String& jet) { Db->Execute(jet); }

  // The first column of the first row as text; "<null>" for NULL, "<none>" without rows.
  String Scalar(const String& jet) {
    // The shared_ptr is held for the rest of the method, so the translation's text stays alive for
    // Prepare whatever happens to the copy Db keeps.
    std::shared_ptr<const TJetTranslation> t = Db->Translate(jet);
    TSqliteStatement s = Db->Prepare(t->Sql, jet);
    // False means that there is no row. Failures come out as exceptions, which is what lets other
    // tests expect EADOError from this method.
    if (!Db->Step(s.Get(), jet)) return "<none>";
    // The type is asked for before the text: sqlite3_column_text gives a null pointer for NULL,
    // from which no String may be built, and reading a value as text can convert it, after which
    // its type is no longer reliable.
    if (sqlite3_column_type(s.Get(), 0) == SQLITE_NULL) return "<null>";
    // SQLite writes a REAL with a decimal point and an INTEGER without one, so expectations such
    // as "45352.0" and "1" check the type of the result along with its value.
    return reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
  }

  std::vector<String> Column(const String& jet) {
    std::shared_ptr<const TJetTranslation> t = Db->Translate(jet);
    TSqliteStatement s = Db->Prepare(t->Sql, jet);
    std::vector<String> out;
    while (Db->Step(s.Get(), jet)) {
      // The pointer belongs to the statement and holds until the next Step, so the text is copied
      // into the list before the loop goes on.
      const unsigned char* v = sqlite3_column_text(s.Get(), 0);
      out.push_back(v ? reinterpret_cast<const char*>(v) : "<null>");
    }
    return out;
  }

  // Declared before Db so that it is destroyed after it: members go in reverse order, and the
  // database is closed before the folder holding its file goes.
  TempFolder Folder;
  std::unique_ptr<TSqliteDb> Db;
};

// The String constructor can repeat a single character only; the nested CASE statements need a
// longer piece repeated. A count of zero gives an empty string.
String Repeat(const String& s, int times) {
  String out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

}  // namespace

TEST(JetTranslator, RefusesWhatItCannotTranslateFaithfullyQuotingTheStatement) {
  // The elements are String, not char pointers, because the last two hold a NUL: they are built
  // with an explicit length, as a plain literal would be cut at the NUL and the translator would
  // see a shorter, different statement.
  const String statements[] = {
      "select * from t where a='open",
      "select * from [t where a=1",
      "select * from t where d=#2024-03-01",
      "select * from t where d=#2024-13-45#",
      "select top 10 percent * from t",
      "select top n * from t",
      "select top 3 a from t union select b from u",
      "select a \\ 2 from t",
      "select 2 ^ 3 from t",
      "select * into t2 from t",
      "transform sum(a) select b from t group by b pivot c",
      "select isnull(a, 0) from t",
      "select date(d) from t",
      "select now(1) from t",
      "select 'x' & from t",
      "select (a from t",
      "select a) from t",
      "select 1; select 2",
      "select 1;;",
      "select 1 ; (2)",
      "create table t (a FOOTYPE)",
      "create table t (a counter, b counter)",
      "alter table t add column id counter",
      "alter table t alter column a text(10)",
      "select distinctrow a from t",
      "",
      // deeper than SQLite's limit, far deeper than a stack would take
      "select " + String(1001, '(') + "1" + String(1001, ')'),
      "select * from t where " + String(30000, '(') + "a=1" + String(30000, ')'),
      "select * from t where d = " + Repeat("case when 1=1 then ", 30000) + "1" + Repeat(" end", 30000),
      "select " + Repeat("(case when 1=1 then ", 501) + "1" + Repeat(" end)", 501),
      // SQLite would stop reading at the NUL and run the rest of the statement unseen
      String("update t set a='x'\0, b=1", 25),
      String("select 'a\0b'", 12),
  };
  // The nesting a normal build's main thread takes is what is meant, in the sanitizer build too.
  OnANormalBuildsStack([&] {
    for (const String& sql : statements) {
      // The trace is cut to 80 characters because some statements nest 30000 levels deep and would
      // flood the output.
      SCOPED_TRACE(sql.substr(0, 80));
      try {
        // Without a schema the translator has no column types to go by, so these refusals must
        // come from the text of the statement alone.
        TranslateJetSql(sql, nullptr);
        ADD_FAILURE() << "translated";
      } catch (const EJetSqlError& e) {
        // The message shows a NUL as the two characters \0, so the expected text needs the same
        // replacement before it is searched for. The other statements pass through unchanged.
        String shown = StringReplace(sql, String(1, '\0'), "\\0", {rfReplaceAll});
        // The whole statement must appear in the message, even the very long ones; the cut to 200
        // characters concerns just what a failing test prints.
        EXPECT_NE(e.Message().find("（SQL 语句：" + shown + "）"), String::npos) << e.Message().substr(0, 200);
      }
    }
    // SQLite's own limit of nesting still translates, and the refusal says why.
    String deepest = "select " + String(1000, '(') + "1" + String(1000, ')');
    // The statement must come back unchanged, so 1000 levels is the last accepted depth and 1001
    // the first refused one.
    EXPECT_EQ(TranslateJetSql(deepest, nullptr).Sql, deepest);
    String deepestCase = "select " + Repeat("case when 1=1 then ", 1000) + "1" + Repeat(" end", 1000);
    EXPECT_EQ(TranslateJetSql(deepestCase, nullptr).Sql, deepestCase);
    try {
      TranslateJetSql("select " + String(1001, '(') + "1" + String(1001, ')'), nullptr);
      ADD_FAILURE() << "1001 levels translated";
    } catch (const EJetSqlError& e) {
      // A position of 0 means the message opens with this reason. Brackets and CASE share one
      // count: the statement above with 501 pairs of "(case" reaches 1002 levels and is refused,
      // though neither kind alone passes 1000.
      EXPECT_EQ(e.Message().find("括号和 CASE 的嵌套超过了 1000 层"), 0u) << e.Message().substr(0, 200);
    }
  });
}

TEST(JetTranslator, ReportsTheSingleTableOfAnUpdatableSelect) {
  TFakeSchema schema;
  schema.Tables["T_Custom"] = {{"CustID", "INTEGER"}, {"CustName", "TEXT(50)"}};
  // This table and s_pactzj have the same columns, so the different answers for them can come only
  // from one of them being a view.
  schema.Tables["t_pact_zj"] = {{"PactCode", "TEXT(50)"}, {"jhdate", "DATETIME"}};
  schema.Tables["s_pactzj"] = {{"PactCode", "TEXT(50)"}, {"jhdate", "DATETIME"}};
  // The view is listed in Tables as well, so its columns are known. It is turned down for being a
  // view and not for being an unknown name.
  schema.Views.insert("S_PACTZJ");
  // An empty Table means the select is not updatable. Otherwise it is the name as the statement
  // spells it, without brackets: "t_custom" stays in lower case although the schema says
  // "T_Custom".
  struct Case { const char* Sql; const char* Table; };
  // Commas matter by where they stand: the one in "t_pact_zj z, T_Custom c" adds a second table,
  // while those in "in (1, 2)" and "order by CustName, CustID" leave the single table updatable.
  // TOP, computed columns and an alias do no harm either, since the rows are still rows of the
  // table.
  const Case cases[] = {
      {"select * from T_Custom", "T_Custom"},
      {"select * from  [T_Custom] where CustName like '%a%' order by CustID", "T_Custom"},
      {"Select * from t_custom c where c.CustID=1", "t_custom"},
      {"select top 3 * from t_pact_zj order by jhdate desc", "t_pact_zj"},
      {"select *, jhdate-cdate('2024-01-05') as xcday from t_pact_zj", "t_pact_zj"},
      {"select * from s_pactzj", ""},
      {"select * from t_pact_zj z, T_Custom c", ""},
      {"select * from t_pact_zj z inner join T_Custom c on z.PactCode=c.CustName", ""},
      {"select count(*) from T_Custom", ""},
      {"select sum(pactmoney) as ttmoney, pacttype from (select * from T_Custom) group by pacttype", ""},
      {"select distinct CustName from T_Custom", ""},
      {"select * from no_such_table", ""},
      {"select * from T_Custom order by CustName, CustID", "T_Custom"},
      {"select * from T_Custom c where c.CustID in (1, 2) order by c.CustName desc, 2", "T_Custom"},
      {"select * from T_Custom where CustID=1 union select * from T_Custom", ""},
      {"update T_Custom set CustName='x'", ""},
      // Grouping or a compound after the table, at the top level only, makes the rows no
      // rows of the table.
      {"select CustName from T_Custom group by CustName", ""},
      {"select CustName from T_Custom c where CustID > 1 having count(*) > 1", ""},
      {"select * from T_Custom except select * from T_Custom where CustID = 1", ""},
      {"select * from T_Custom where CustID in (select CustID from T_Custom group by CustID)", "T_Custom"},
      {"select * from T_Custom where CustName = 'x' or CustName = 'y' order by CustID;", "T_Custom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sql);
    EXPECT_EQ(TranslateJetSql(c.Sql, &schema).UpdatableTable, c.Table);
  }
}

// The row id goes last in the select list, so that column numbers in an ORDER BY still count
// the statement's own columns; the rest of the statement is written as it is without it.
TEST(JetTranslator, SelectsTheRowIdLastInTheStatementOfAnUpdatableSelect) {
  TFakeSchema schema;
  schema.Tables["T_Custom"] = {{"CustID", "INTEGER"}, {"CustName", "TEXT(50)"}};
  struct Case { const char* Sql; const char* Expected; const char* RowIdExpected; };
  // The row id is written just before FROM, after the blank that stood there, hence "* , rowid
  // from". "top 2" leaves its surrounding blanks behind and turns into "limit 2" at the end. In
  // "order by 1 desc" the number is resolved to CustName, a text column, and so gets a collation;
  // with the row id placed first, 1 would mean the row id instead.
  const Case cases[] = {
      {"select * from T_Custom", "select * from T_Custom", "select * , rowid from T_Custom"},
      {"  SELECT\t*  from T_Custom;", "  SELECT\t*  from T_Custom;", "  SELECT\t*  , rowid from T_Custom;"},
      {"select-CustID as n from T_Custom", "select-CustID as n from T_Custom", "select-CustID as n , rowid from T_Custom"},
      {"select top 2 CustName from T_Custom where CustName='a'",
       "select  CustName from T_Custom where CustName='a' COLLATE NOCASE limit 2",
       "select  CustName , rowid from T_Custom where CustName='a' COLLATE NOCASE limit 2"},
      {"select CustName, CustID from T_Custom order by 1 desc",
       "select CustName, CustID from T_Custom order by 1 COLLATE CHINESE desc",
       "select CustName, CustID , rowid from T_Custom order by 1 COLLATE CHINESE desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sql);
    TJetTranslation t = TranslateJetSql(c.Sql, &schema);
    EXPECT_EQ(t.UpdatableTable, "T_Custom");
    EXPECT_EQ(t.Sql, c.Expected);
    // Both texts come from one translation, and Sql must stay free of the row id, so a caller that
    // doesn't update rows gets just the columns it asked for.
    EXPECT_EQ(t.RowIdSql, c.RowIdExpected);
  }
}

TEST(JetTranslator, ListsParametersAndSplitsScriptsOutsideLiterals) {
  TJetTranslation t = TranslateJetSql("select * from t where a=:code and b > :Since and c=':not'", nullptr);
  // Names are listed without the colon, in the order and spelling of the statement. The ':not'
  // inside quotes is text, not a parameter.
  EXPECT_EQ(t.ParamNames, (std::vector<String>{"code", "Since"}));

  std::vector<String> parts = SplitJetScript(
      "create table a (x text(5));\r\n insert into a values ('x;y');  ;\n"
      "insert into a values (\"p;q\");\nselect [a;b] from a");
  // The script has five semicolons outside literals and names counted with the one that closes
  // nothing: the blank piece between two of them is dropped. ASSERT is used because the next lines
  // index into the result.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[1], "insert into a values ('x;y')");
  EXPECT_EQ(parts[2], "insert into a values (\"p;q\")");
  // The last statement needs no closing semicolon, and the one inside the brackets belongs to the
  // name.
  EXPECT_EQ(parts[3], "select [a;b] from a");
}

TEST(JetTranslator, ScriptCommentsEndAtTheLineAndNeverReachIntoLiterals) {
  struct Case { const char* Script; std::vector<String> Statements; };
  // A comment is replaced by one blank and its line break stays, so "a -- one\n-- two\nb" becomes
  // "a", two blanks, a break, a blank, a break and "b". Words on both sides thus can't run
  // together. An apostrophe in a comment opens no literal, and a piece holding nothing but a
  // comment yields no statement.
  const Case cases[] = {
      {"-- a note\ncreate table a (x TEXT(5));", {"create table a (x TEXT(5))"}},
      {"create table a (x TEXT(5)); -- trailing note; with a ';'", {"create table a (x TEXT(5))"}},
      {"insert into a values ('x -- y');", {"insert into a values ('x -- y')"}},
      {"insert into a values ('it''s -- kept') -- it's gone", {"insert into a values ('it''s -- kept')"}},
      {"select [a--b] from t -- note", {"select [a--b] from t"}},
      {"select \"a--b\" from t", {"select \"a--b\" from t"}},
      {"-- don't break on this quote\nselect 1", {"select 1"}},
      {"select 1 - -1", {"select 1 - -1"}},
      {"a -- one\n-- two\nb; c", {"a  \n \nb", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Script);
    EXPECT_EQ(SplitJetScript(c.Script), c.Statements);
  }
}

TEST(JetTranslator, ReadsDateTextInTheShortFormatAndTheFixedForms) {
  struct Case { const char* Text; bool Ok; double Value; };
  // Dates are counted in days, with the time as a fraction: 8 March 2024 is 45359, and 18:00 adds
  // 0.75. A time alone is just the fraction. Text left over after a date, as in "3/8/24x", or a
  // day the month doesn't have makes the whole text fail.
  const Case cases[] = {
      {"2024-03-08", true, 45359},        {"2024-03-08 18:00", true, 45359.75}, {"3/8/2024", true, 45359},
      {"2024/3/8", true, 45359},          {"12:00", true, 0.5},                 {"2024-02-30", false, 0},
      {"x", false, 0},                    {"", false, 0},                       {"3/8/24x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TDateTime v = -1;
    EXPECT_EQ(JetTryParseDate(c.Text, v), c.Ok);
    // After a failure the value is not looked at, so nothing is promised here about what v then
    // holds.
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Value);
    }
  }
  // The user's own short-date format comes first.
  FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  FormatSettings().DateSeparator = '/';
  TDateTime v = 0;
  // Day first, the text means 8 March, 45359. Read by the month-first form used above, it would be
  // 3 August, 45507.
  EXPECT_TRUE(JetTryParseDate("08/03/2024", v));
  EXPECT_DOUBLE_EQ(v, 45359);
  // Text that doesn't fit the user's format still falls through to the fixed forms.
  EXPECT_TRUE(JetTryParseDate("2024-03-08", v));
  EXPECT_DOUBLE_EQ(v, 45359);
  // This test has no JetDb fixture and so no TearDown to restore the settings; it has to do so
  // itself.
  ResetFormatSettings();
  // A whole number keeps its ".0" so that SQLite takes it as REAL and not as INTEGER.
  EXPECT_EQ(JetRealLiteral(45359), "45359.0");
  EXPECT_EQ(JetRealLiteral(45359.4375), "45359.4375");
}

TEST_F(JetDb, LeavesTheInsideOfLiteralsAlone) {
  // Packs in things the translator rewrites elsewhere: a date, TRUE, a bracketed name, TOP,
  // functions and a comment mark. QuotedStr doubles the apostrophe in "it's", so the text is a
  // single literal.
  const String tricky = "#2024-01-01# & true [x] top 3 isnull(a) len(b) it's -- /* now() \"q\"";
  EXPECT_EQ(Scalar("select " + QuotedStr(tricky)), tricky);
  // Double quotes enclose text here, not a name as in standard SQL. A doubled quote inside stands
  // for one, and single quotes inside are plain characters.
  EXPECT_EQ(Scalar("select \"double \"\"quoted\"\" 'text'\""), "double \"quoted\" 'text'");
  // A minus before a negative number stays arithmetic, never a comment.
  EXPECT_EQ(Scalar("select 5--3"), "8");
}

TEST_F(JetDb, ExpressionsEvaluateAsJetDid) {
  struct Case { const char* Expr; const char* Value; };
  // Some results are easy to get wrong. "&" treats NULL as empty text unless both sides are NULL,
  // drops the ".0" of 1234.0, and binds looser than "+", so 1 + 2 & 'x' is "3x". clng rounds
  // halves to the even number, 2.5 to 2 and 3.5 to 4, while int goes down, -2.5 to -3. LIKE
  // ignores case for plain Latin letters but not for 'Ä', and compares numbers by their text, so
  // 1234.0 matches '1234'.
  const Case cases[] = {
      {"#2024-03-01#", "45352.0"},
      {"#3/1/2024#", "45352.0"},
      {"#2024-03-01 12:00#", "45352.5"},
      {"#2024-01-10# - cdate('2024-01-05')", "5.0"},
      {"true", "1"},
      {"false", "0"},
      {"'a' & null & 1.5 & 1234.0", "a1.51234"},
      {"null & null", "<null>"},
      {"1 + 2 & 'x'", "3x"},
      {"'x' & 1 + 2", "x3"},
      {"'(' & ('a' & 'b') & ')'", "(ab)"},
      {"iif(isnull(null), 'y', 'n')", "y"},
      {"iif(isnull(0), 'y', 'n')", "n"},
      {"len('合同abc')", "5"},
      {"len(12.5)", "4"},
      {"left('合同abc', 1)", "合"},
      {"right('abc', 2)", "bc"},
      {"mid('abcdef', 2, 3)", "bcd"},
      {"mid('abcdef', 3)", "cdef"},
      {"ucase('abc合')", "ABC合"},
      {"lcase('ABC')", "abc"},
      {"trim('  a  ')", "a"},
      {"'admin' = 'Admin'", "1"},
      {"'admin' <> 'ADMIN'", "0"},
      {"'A' in ('a', 'b')", "1"},
      {"'b' between 'A' and 'C'", "1"},
      {"7 mod 3", "1"},
      {"year(#2024-03-08#)", "2024"},
      {"month(#2024-03-08#)", "3"},
      {"day(#2024-03-08#)", "8"},
      {"cdate('2024-01-05')", "45296.0"},
      {"format(#2024-03-08#, 'yyyy-mm')", "2024-03"},
      {"format(1234.5, '0.00')", "1234.50"},
      {"1234.0 like '1234'", "1"},
      {"12.5 like '%.5'", "1"},
      {"'ABC' like 'a%'", "1"},
      {"'abc' like 'a_c'", "1"},
      {"'abc' like 'a_'", "0"},
      {"'合同甲' like '合%'", "1"},
      {"'Ä' like 'ä'", "0"},
      {"null like '%'", "<null>"},
      {"'x' not like null", "<null>"},
      {"'50%' like '50\\%' escape '\\'", "1"},
      {"'505' like '50\\%' escape '\\'", "0"},
      {"nz(null, 5)", "5"},
      {"cstr(2.5)", "2.5"},
      {"clng(2.5)", "2"},
      {"clng(3.5)", "4"},
      {"int(-2.5)", "-3.0"},
      {"val('12.5 kg')", "12.5"},
      {"instr(3, 'abcabc', 'b')", "5"},
      {"instr('abcabc', 'c')", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expr);
    EXPECT_EQ(Scalar(String("select ") + c.Expr), c.Value);
  }
}

TEST_F(JetDb, ClockFunctionsFollowTheSystemClock) {
  // The override is tied to this object, so it has to live until the last query. 18:00 on 8 March
  // is 45359.75: date() gives the whole part and time() the fraction.
  TClockOverride clock(EncodeDateTime(2024, 3, 8, 18, 0, 0, 0));
  EXPECT_EQ(Scalar("select now()"), "45359.75");
  EXPECT_EQ(Scalar("select date()"), "45359.0");
  EXPECT_EQ(Scalar("select time()"), "0.75");
}

TEST_F(JetDb, FunctionErrorsReachTheCaller) {
  // Positions in mid count from 1, so 0 is an error and not the start of the text. cdate(null) is
  // refused too, although NULL passes quietly through "&" and LIKE.
  const char* const bad[] = {"select cdate('no date')", "select cdate(null)", "select mid('abc', 0)",
                             "select left('abc', -1)", "select cdbl('x')"};
  for (const char* sql : bad) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(Scalar(sql), EADOError);
  }
}

TEST_F(JetDb, DdlMapsJetTypesKeepingTextAffinityAndDeclaredTypes) {
  Exec("CREATE TABLE T_Goods (GoodsID COUNTER, GoodsCode TEXT(4) NOT NULL, Remark MEMO, Num LONG, "
       "Small SHORT, B BYTE, Price DOUBLE, Money CURRENCY, AddDate DATETIME DEFAULT Date(), Flag YESNO DEFAULT TRUE, "
       "Pic LONGBINARY, Ratio SINGLE, Big BIGINT, Code TEXT, CONSTRAINT pk PRIMARY KEY (GoodsCode))");
  struct Case { const char* Column; const char* Decl; TJetColumnKind Kind; int Size; };
  // Listed in the order of the CREATE TABLE, as the loop pairs them by index. SQLite picks a
  // column's affinity from words in its declared type: "LONGTEXT" contains TEXT, so '0101' keeps
  // its zero, and "DATETIME REAL" makes whole days come back as 45359.0, where DATETIME alone
  // would give numeric affinity. TEXT without a length becomes TEXT(255).
  const Case cases[] = {
      {"GoodsID", "INTEGER", TJetColumnKind::Integer, 0},   {"GoodsCode", "TEXT(4)", TJetColumnKind::Text, 4},
      {"Remark", "LONGTEXT", TJetColumnKind::Memo, 0},      {"Num", "INTEGER", TJetColumnKind::Integer, 0},
      {"Small", "SMALLINT", TJetColumnKind::SmallInt, 0},   {"B", "TINYINT", TJetColumnKind::Byte, 0},
      {"Price", "DOUBLE", TJetColumnKind::Float, 0},        {"Money", "CURRENCY", TJetColumnKind::Currency, 0},
      {"AddDate", "DATETIME REAL", TJetColumnKind::DateTime, 0}, {"Flag", "BIT", TJetColumnKind::Boolean, 0},
      {"Pic", "BLOB", TJetColumnKind::Blob, 0},             {"Ratio", "REAL", TJetColumnKind::Float, 0},
      {"Big", "BIGINT", TJetColumnKind::LargeInt, 0},       {"Code", "TEXT(255)", TJetColumnKind::Text, 255},
  };
  const std::vector<TJetColumn>* cols = Db->Columns("t_goods");
  ASSERT_NE(cols, nullptr);
  // Stops the test on a different count, since the loop would otherwise read past the end of
  // cases.
  ASSERT_EQ(cols->size(), std::size(cases));
  for (std::size_t i = 0; i < cols->size(); ++i) {
    SCOPED_TRACE(cases[i].Column);
    EXPECT_EQ((*cols)[i].Name, cases[i].Column);
    EXPECT_EQ((*cols)[i].DeclType, cases[i].Decl);
    // Kind and size are recovered from the declared type alone, so the text written by the DDL
    // must carry both.
    TJetColumnType t = ClassifyDeclaredType((*cols)[i].DeclType);
    EXPECT_EQ(t.Kind, cases[i].Kind);
    EXPECT_EQ(t.Size, cases[i].Size);
  }

  // Set after the table is made and before the inserts: Date() as a default is worked out when a
  // row goes in, so AddDate must show this day.
  TClockOverride clock(EncodeDate(2024, 3, 8));
  Exec("insert into T_Goods (GoodsCode, Remark) values ('0012', '0101')");
  Exec("insert into T_Goods (GoodsCode, Remark) values ('b', 'x')");
  Exec("insert into T_Goods (GoodsCode, Remark) values ('C', 'y')");
  // Codes stay text; the counter counts; defaults apply; text sorts without regard to case.
  EXPECT_EQ(Scalar("select typeof(GoodsCode) & '/' & typeof(Remark) & '/' & Remark from T_Goods where GoodsID=1"),
            "text/text/0101");
  // A comparison by bytes would put "C" before "b"; this order shows that case is ignored.
  EXPECT_EQ(Column("select GoodsCode from T_Goods order by GoodsCode"), (std::vector<String>{"0012", "b", "C"}));
  EXPECT_EQ(Scalar("select AddDate from T_Goods where GoodsCode='0012'"), "45359.0");
  EXPECT_EQ(Scalar("select Flag from T_Goods where GoodsCode='0012'"), "1");
  // Removes the row with the highest number. Counting on from the largest number left, 2, would
  // hand out 3 again; the next insert must get 4.
  Exec("delete from T_Goods where GoodsID=3");
  Exec("insert into T_Goods (GoodsCode) values ('d')");
  EXPECT_EQ(Scalar("select max(GoodsID) from T_Goods"), "4");  // never reused
  // The key other than the counter stays unique, without regard to case.
  EXPECT_THROW(Exec("insert into T_Goods (GoodsCode) values ('B')"), EADOError);
  // The key column is NOT NULL, so a row without a code is refused and not stored with a NULL key.
  EXPECT_THROW(Exec("insert into T_Goods (Remark) values ('no code')"), EADOError);
}

TEST_F(JetDb, AlterAndDropKeepTheSchemaCurrent) {
  Exec("create table t (a text(10))");
  Exec("alter table t add column d datetime");
  Exec("insert into t (a, d) values ('x', '2024-03-08')");
  // The day was inserted as text and is compared with text, yet a number comes back: both were
  // turned into a date because the translator knows d as DATETIME, a column added after the table
  // was made.
  EXPECT_EQ(Scalar("select d from t where d = '2024-03-08'"), "45359.0");
  Exec("alter table t add e memo");
  EXPECT_EQ(Db->Columns("t")->back().DeclType, "LONGTEXT");
  Exec("create index ix on t (a) with ignore null");
  Exec("drop index ix on t");
  Exec("drop table t");
  // Null, not the columns of the dropped table: the schema Db answers from must follow its own
  // DDL.
  EXPECT_EQ(Db->Columns("t"), nullptr);
}

// Translations are kept by their text; each case runs the same statement before and after a
// change that alters what it must mean, and the second run follows the change.
TEST_F(JetDb, AKeptTranslationFollowsSchemaAndDateFormatChanges) {
  // The date can be read two ways: day first it is 1 March, 45352, and month first 3 January,
  // 45294. The number that comes back tells which reading the translation used.
  const String day = "select d from t where d = '01/03/2024'";
  // Holds both days the query's text can mean, so either reading finds exactly one row and a wrong
  // one shows as a wrong number, not as a missing row. The # literals don't depend on the user's
  // format.
  auto datesTable = [&] {
    Exec("create table t (d datetime)");
    Exec("insert into t (d) values (#2024-03-01#)");
    Exec("insert into t (d) values (#2024-01-03#)");
  };
  // Same table and column names as datesTable, so the query's text stays equal while the column's
  // type differs.
  auto textTable = [&] {
    Exec("create table t (d text(20))");
    Exec("insert into t (d) values ('01/03/2024')");
  };
  auto dayFirst = [] {
    FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    FormatSettings().DateSeparator = '/';
  };
  // Before prepares the tables and settings for the first run, Change alters them, and the same
  // Query then runs again. First may be "<refused>"; Second has to be a value.
  struct Case {
    const char* Name;
    std::function<void()> Before, Change;
    String Query, First, Second;
  };
  const Case cases[] = {
      // Compared as text, then, the column now a date, as the day the text names.
      {"the column's type changed by this connection", textTable,
       [&] {
         Exec("drop table t");
         datesTable();
       },
       day, "01/03/2024", "45294.0"},
      {"a transaction that changed it rolled back",
       [&] {
         datesTable();
         dayFirst();
       },
       [&] {
         Db->Begin();
         Exec("drop table t");
         textTable();
         // This run matters beyond its own check: it makes a translation that treats d as text.
         // After the rollback d is a date again, and reusing that translation would compare a day
         // number with text and miss the row.
         EXPECT_EQ(Scalar(day), "01/03/2024") << "inside the transaction the column holds text";
         Db->Rollback();
       },
       day, "45352.0", "45352.0"},
      // The other connection opens a database holding a table: one without any is refused.
      {"the table made by another connection", [&] { textTable(); },
       [&] {
         // The other connection lives only inside this lambda, so it is closed before the second
         // run. Db didn't make the change itself and has to notice it from the file; the earlier
         // refusal must not stick either.
         std::unique_ptr<TSqliteDb> other = TSqliteDb::Open(Folder / "jet.db", 1000);
         other->Execute("create table u (d datetime)");
         other->Execute("insert into u (d) values (#2024-03-01#)");
       },
       "select d from u where d = '2024-03-01'", "<refused>", "45352.0"},
      {"the short-date format changed",
       [&] {
         // No table changes in this case, so the new format alone has to make the kept translation
         // give way.
         datesTable();
         dayFirst();
       },
       [] { FormatSettings().ShortDateFormat = "mm/dd/yyyy"; }, day, "45352.0", "45294.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Must come before c.Before, which may choose the day-first format itself, and undoes what the
    // previous case left.
    ResetFormatSettings();
    // The cases share one database, so tables of the previous case go first. The schema is
    // invalidated after that, lest a case start from what Db remembers about them.
    Db->ExecRaw("drop table if exists t");
    Db->ExecRaw("drop table if exists u");
    Db->InvalidateSchema();
    c.Before();
    String first;
    // The first run alone may be refused. The second stands outside the try, so an exception there
    // fails the test.
    try {
      first = Scalar(c.Query);
    } catch (const EADOError&) {
      first = "<refused>";
    }
    EXPECT_EQ(first, c.First);
    c.Change();
    EXPECT_EQ(Scalar(c.Query), c.Second);
  }
}
