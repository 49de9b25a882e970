// The Jet translator on long statements: a search over thousands of terms must cost in
// proportion to its length. Prints the cost per term of the longest statement over that of
// one a quarter as long, both translated in every iteration (aim <= 1.5: linear).
#include "BenchUtil.h"
#include "core/StrUtils.h"
#include "data/JetSql.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>

namespace {

class TBenchSchema : public TJetSchema {
public:
  const std::vector<TJetColumn>* Columns(const String& t) override {
    return SameText(t, "tUser") ? &FCols : nullptr;
  }
  bool IsView(const String&) override { return false; }

private:
  std::vector<TJetColumn> FCols = {{"userid", "INTEGER"}, {"UserName", "TEXT(50)"}, {"LastLogin", "DATETIME REAL"}};
};

String Statement(int terms, const char* term) {
  String sql = "select * from tUser where ";
  for (int i = 0; i < terms; ++i) sql += String(i ? " or " : "") + term;
  return sql;
}

// The statement of Long terms against the one of Short terms, both translated in every
// iteration (bench::MeasurePair), so the two sizes are timed under one load.
void Translate(benchmark::State& state, const char* term, int Long, int Short) {
  TBenchSchema schema;
  const String longSql = Statement(Long, term), shortSql = Statement(Short, term);
  auto translate = [&schema](const String& Sql) {
    TJetTranslation t = TranslateJetSql(Sql, &schema);
    benchmark::DoNotOptimize(t.Sql.data());
    return true;
  };
  bench::MeasurePair(state, [&] { return translate(longSql); }, [&] { return translate(shortSql); });
  const double ms = state.counters["kelm_ms"];
  state.counters["ns_per_term"] = ms * 1e6 / Long;
}

void BM_JetTextTerms(benchmark::State& state) { Translate(state, "UserName='x'", 10000, 2500); }
BENCHMARK(BM_JetTextTerms)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JetNumberTerms(benchmark::State& state) { Translate(state, "userid=1", 40000, 10000); }
BENCHMARK(BM_JetNumberTerms)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JetDateTerms(benchmark::State& state) { Translate(state, "(LastLogin)>='2024-03-01'", 10000, 2500); }
BENCHMARK(BM_JetDateTerms)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JetDeepestNesting(benchmark::State& state) {
  TBenchSchema schema;
  String sql = "select * from tUser where " + String(1000, '(') + "UserName='x'" + String(1000, ')');
  for (auto _ : state) {
    TJetTranslation t = TranslateJetSql(sql, &schema);
    benchmark::DoNotOptimize(t.Sql.data());
  }
}
BENCHMARK(BM_JetDeepestNesting)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_JetTextTerms/manual_time", "cost per term, 10,000 text terms against 2,500"},
        {"BM_JetNumberTerms/manual_time", "cost per term, 40,000 number terms against 10,000"},
        {"BM_JetDateTerms/manual_time", "cost per term, 10,000 date terms against 2,500"},
    };
    // Each long statement has four times the terms of its short one.
    for (const auto& [name, what] : pairs) bench::PrintRatio(what, times.Counter(name, "time_ratio") / 4, 1.5);
  });
}
