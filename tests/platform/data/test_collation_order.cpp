// Text ordered by the program's collation in the data layer: ORDER BY through the translation
// and the dataset's Sort put Chinese names in pinyin order, while the files the program writes
// keep no trace of the collation and open and sort in a stock sqlite3.
#include "AdoTestDb.h"
#include "ChineseNames.h"
#include "RunCommand.h"
#include "data/JetSql.h"
#include "core/Collation.h"
#include "core/StrUtils.h"

#include <algorithm>
#include <random>

namespace {

class CollationOrder : public AdoFixture {
protected:
  void SetUp() override {
    AdoFixture::SetUp();
    Conn->Execute("create table names (name TEXT(50), n LONG)");
    std::vector<String> names = ChineseNames();
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    auto q = Query("insert into names (name, n) values (:name, :n)");
    for (std::size_t i = 0; i < names.size(); ++i) {
      q->Parameters()->ParamByName("name")->SetValue(Variant(names[i]));
      q->Parameters()->ParamByName("n")->SetValue(Variant(static_cast<int>(names.size() - i)));
      q->ExecSQL();
    }
  }
  std::vector<String> FirstColumn(const String& Sql) {
    auto q = Query(Sql);
    q->Open();
    std::vector<String> out;
    for (q->First(); !q->Eof(); q->Next()) out.push_back(q->Fields()->Fields(0)->AsString());
    return out;
  }
  static std::vector<String> Reversed(std::vector<String> v) {
    std::reverse(v.begin(), v.end());
    return v;
  }
};

}  // namespace

TEST_F(CollationOrder, OrderByPutsNamesInPinyinOrderWhereverTheOrderStands) {
  const std::vector<String>& expected = ChineseNamesInPinyinOrder();
  struct Case { const char* Sql; bool Descending; };
  const Case cases[] = {
      {"select name from names order by name", false},
      {"select name from names order by name desc", true},
      {"select name from names order by [name] ASC, n", false},
      {"select distinct name, n from names order by 1", false},
      {"select name as who from names order by who desc", true},
      {"select x.name from (select name from names) x order by x.name", false},
      {"select top 100 name from names order by name", false},
      {"select name from names where n > 0 union select name from names where n < 0 order by name", false},
      {"select name from (select name from names order by name desc limit 1000) order by name", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sql);
    EXPECT_EQ(FirstColumn(c.Sql), c.Descending ? Reversed(expected) : expected);
  }
  // Numbers are no text: they sort by value still.
  std::vector<String> numbers = Select("select n from names order by n desc");
  ASSERT_EQ(numbers.size(), expected.size());
  EXPECT_EQ(numbers.front(), IntToStr(static_cast<int>(expected.size())));
  EXPECT_EQ(numbers.back(), "1");
  // Equality still folds case, as NOCASE does.
  EXPECT_EQ(Select("select name from names where name = 'ZHANG' order by name"), (std::vector<String>{"Zhang"}));
}

TEST_F(CollationOrder, TheDatasetSortPutsNamesInPinyinOrderAndBack) {
  const std::vector<String>& expected = ChineseNamesInPinyinOrder();
  auto q = Query("select * from names");
  q->Open();
  q->SetSort("name");
  EXPECT_EQ(RowsOf(*q, "name"), expected);
  q->SetSort(" name DESC , n");
  EXPECT_EQ(RowsOf(*q, "name"), Reversed(expected));
}

// Texts with characters the quick keys do not cover (a letter with an accent, a full-width
// letter, a rarer ideograph, ideographs read otherwise in a word) sort among the others as the
// collator's own keys order them; without them the quick keys give that order too.
TEST_F(CollationOrder, TheDatasetSortOrdersAsTheCollatorsKeysWithOrWithoutUncommonCharacters) {
  for (bool uncommon : {false, true}) {
    SCOPED_TRACE(uncommon);
    if (uncommon)
      for (const char* extra : {"\xC3\x89mile", "\xEF\xBD\x9A\xE5\x85\xA8", "\xE3\x90\x80\xE5\xB1\xB1", "emile", "重庆", "沈阳", "重量"})
        Conn->Execute(String("insert into names (name, n) values ('") + extra + "', 0)");
    std::vector<String> expected = FirstColumn("select name from names");
    std::stable_sort(expected.begin(), expected.end(), [](const String& a, const String& b) {
      return CollationKey(a, TCollationCase::Insensitive) < CollationKey(b, TCollationCase::Insensitive);
    });
    auto q = Query("select * from names");
    q->Open();
    q->SetSort("name");
    EXPECT_EQ(RowsOf(*q, "name"), expected);
  }
}

TEST_F(CollationOrder, TheTranslationCollatesEachTermOfAnOrderButNeverInTheSchema) {
  struct Case { const char* Jet; const char* Sqlite; };
  const Case cases[] = {
      {"select * from t order by a", "select * from t order by a COLLATE CHINESE"},
      {"select * from t order by a desc, t.b, 2 asc", "select * from t order by a COLLATE CHINESE desc, t.b COLLATE CHINESE, 2 COLLATE CHINESE asc"},
      {"select * from t order by a collate binary, b", "select * from t order by a collate binary, b COLLATE CHINESE"},
      {"select * from t order by len(a) desc;", "select * from t order by len(a) COLLATE CHINESE desc;"},
      {"select * from (select a from t order by a) order by a",
       "select * from (select a from t order by a COLLATE CHINESE) order by a COLLATE CHINESE"},
      {"select top 2 * from t order by a", "select  * from t order by a COLLATE CHINESE limit 2"},
      {"select 'order by x' from t", "select 'order by x' from t"},
      {"create view v as select a from t order by a", "CREATE VIEW v as select a from t order by a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Jet);
    String sql = TranslateJetSql(c.Jet, nullptr).Sql;
    if (StartsText("create", c.Jet)) EXPECT_EQ(sql.find("CHINESE"), String::npos) << sql;
    else EXPECT_EQ(sql, c.Sqlite);
  }
}

TEST_F(CollationOrder, AFileTheProgramWroteOpensAndSortsInAStockSqlite) {
  // A view with an order, written through the program, and the table above; the program's
  // own statements order the view's rows by the collation.
  Conn->Execute("create view sorted_names as select name from names order by name");
  EXPECT_EQ(Select("select name from sorted_names order by name", "name"), ChineseNamesInPinyinOrder());
  Conn->Close();
  TCommandRun schema = RunCommand("sqlite3 " + Quoted(File) + " 'select sql from sqlite_master'");
  ASSERT_EQ(schema.ExitCode, 0) << schema.Output;
  EXPECT_EQ(schema.Output.find("CHINESE"), String::npos) << schema.Output;
  EXPECT_NE(schema.Output.find("sorted_names"), String::npos) << schema.Output;
  // Stock sqlite3 sorts by the columns' NOCASE: ASCII letters folded, then the bytes.
  std::vector<String> byNocase = ChineseNames();
  auto folded = [](String s) {
    for (char& ch : s)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
  };
  std::sort(byNocase.begin(), byNocase.end(), [&](const String& a, const String& b) { return folded(a) < folded(b); });
  String expected;
  for (const String& n : byNocase) expected += n + "\n";
  for (const char* sql : {"select name from names order by name", "select name from sorted_names order by 1"}) {
    SCOPED_TRACE(sql);
    TCommandRun run = RunCommand("sqlite3 " + Quoted(File) + " " + Quoted(sql));
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output, expected);
  }
  TCommandRun check = RunCommand("sqlite3 " + Quoted(File) + " 'pragma integrity_check'");
  EXPECT_EQ(check.Output, "ok\n");
}

// Texts the collation once found equal (malformed bytes, letters whose upper cases meet) and
// others beside them: ORDER BY, the dataset's Sort and the collation's keys put them in one
// order; '碧\xC0\x80' after '碧鲁' on every path.
TEST_F(CollationOrder, OrderByAndTheDatasetSortAgreeWithTheKeysOnMalformedBytesAndSpecialLetters) {
  Conn->Execute("create table odd (name TEXT(50))");
  std::vector<String> texts = {"碧\xC0\x80", "碧鲁", "i", "\xC4\xB1", "ia", "\xFF", "\xFE", "\xC5\xBF", "s", "SS",
                               "\xE2\x84\xAA", "k", "群\xC0\x80", "群", "长沙", "张三", "\xE4\xB8", "\xE4\xB8x", "\xC3\xA9", "e\xCC\x81"};
  const char* pieces[] = {"a", "B", "\xC4\xB1", "\xC5\xBF", "\xFF", "\xC0\x80", "碧", "鲁", "长", "\xE4\xB8", "1"};
  // Texts as the program holds them (a malformed byte a stray byte, held apart).
  for (String& t : texts) t = HeldText(t);
  std::mt19937 rng(23);
  while (texts.size() < 300) {
    String t;
    for (unsigned n = 1 + rng() % 4; n > 0; --n) t += HeldText(pieces[rng() % std::size(pieces)]);
    // One text of each class of texts equal but for case, so that the order is one order.
    if (std::none_of(texts.begin(), texts.end(), [&](const String& o) { return AnsiSameText(o, t); })) texts.push_back(t);
  }
  auto q = Query("insert into odd (name) values (:name)");
  for (const String& t : texts) {
    q->Parameters()->ParamByName("name")->SetValue(Variant(t));
    q->ExecSQL();
  }
  std::vector<String> expected = texts;
  std::sort(expected.begin(), expected.end(), [](const String& a, const String& b) {
    return CollationKey(a, TCollationCase::Insensitive) < CollationKey(b, TCollationCase::Insensitive);
  });
  const auto at = [&](const String& t) { return std::find(expected.begin(), expected.end(), t) - expected.begin(); };
  EXPECT_LT(at("碧鲁"), at(HeldText("碧\xC0\x80")));
  EXPECT_EQ(FirstColumn("select name from odd order by name"), expected);
  auto sorted = Query("select * from odd");
  sorted->Open();
  sorted->SetSort("name");
  EXPECT_EQ(RowsOf(*sorted, "name"), expected);
}
