// TStringList's changes decide, then act: a refused change leaves the lines, their objects, their
// order and the list's file settings as they were, in every kind of list; a list that owns its
// objects frees an object once no line holds it, never while one does; and lines added one by
// one or moved about in a long list (its lines lie in chunks) stand where a plain model puts
// them.
#include "core/Classes.h"
#include "core/Collation.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "CoreTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<String>;

// An object that knows whether it is alive: the registry holds every one not yet freed.
struct TTracked : TObject {
  explicit TTracked(std::set<const TObject*>& Alive) : FAlive(Alive) { FAlive.insert(this); }
  ~TTracked() override { FAlive.erase(this); }
  std::set<const TObject*>& FAlive;
};

struct TKind {
  bool Sorted;
  TDuplicates Duplicates;
  bool CaseSensitive;
  bool Owning;
  String Name() const {
    static const char* dup[] = {"dupIgnore", "dupAccept", "dupError"};
    return String(Sorted ? "sorted" : "unsorted") + ", " + dup[Duplicates] + (CaseSensitive ? ", case-sensitive" : "") +
           (Owning ? ", owning" : "");
  }
};

// What a list holds that a change may touch.
struct TSnapshot {
  std::vector<std::pair<String, TObject*>> Lines;
  TTextFileEncoding Encoding;
  String Saved;  // the bytes SaveToStream writes: encoding and line ends
  bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snap(TStringList& l) {
  TSnapshot s;
  for (int i = 0; i < l.Count(); ++i) s.Lines.emplace_back(l[i], l.Objects(i));
  s.Encoding = l.Encoding();
  TStringStream out;
  l.SaveToStream(&out);
  s.Saved = out.DataString();
  return s;
}

const String kDuplicate = "EStringListError: 字符串列表不允许有重复项";
const String kSorted = "EStringListError: 不能对已排序的列表进行这个操作";
const String kIndex99 = "EStringListError: 列表索引越界 (99)";

enum TOutcome { oChanged, oIgnored, oRefused };

struct TChange {
  const char* What;
  std::function<void(TStringList&)> Apply;
  // The outcome in a list of that kind, and the error of a refusal.
  std::function<TOutcome(const TKind&, String&)> Expect;
};

TOutcome Refused(String& Error, const String& Text) {
  Error = Text;
  return oRefused;
}

// A duplicate: refused where the list refuses them, ignored where it ignores them.
TOutcome DuplicateIn(const TKind& k, String& Error) {
  if (k.Duplicates == dupError) return Refused(Error, kDuplicate);
  return k.Duplicates == dupIgnore ? oIgnored : oChanged;
}

}  // namespace

// Every change of the table on every kind of list: the outcomes are worked out by hand from the
// list's rules (a sorted list keeps its order and refuses positions; duplicates as its rule
// says, equal meaning equal but for case unless case counts; indexes and capacity checked).
// Each list holds "a=1", "A=2", "b=1", "重庆=" and "重庆=x", each line with an object of its own.
TEST(TStringListChanges, ARefusedChangeLeavesLinesObjectsAndOrderAsTheyWere) {
  auto sortedOnly = [](const String& Text) {
    return [Text](const TKind& k, String& e) { return k.Sorted ? Refused(e, Text) : oChanged; };
  };
  auto always = [](const String& Text) { return [Text](const TKind&, String& e) { return Refused(e, Text); }; };
  const TChange changes[] = {
      // 重庆= becomes 重庆=x, which the list holds.
      {"Values['重庆'] := 'x'", [](TStringList& l) { l.SetValues("重庆", "x"); },
       [](const TKind& k, String& e) { return k.Sorted ? DuplicateIn(k, e) : oChanged; }},
      {"ValueFromIndex of 重庆= := 'x'", [](TStringList& l) { l.SetValueFromIndex(l.IndexOf("重庆="), "x"); },
       [](const TKind& k, String& e) { return k.Sorted ? DuplicateIn(k, e) : oChanged; }},
      // a=1 becomes a=2, which equals A=2 but for case.
      {"Values['a'] := '2'", [](TStringList& l) { l.SetValues("a", "2"); },
       [](const TKind& k, String& e) { return k.Sorted && !k.CaseSensitive ? DuplicateIn(k, e) : oChanged; }},
      {"Add('B=1')", [](TStringList& l) { l.Add("B=1"); },
       [](const TKind& k, String& e) { return k.Sorted && !k.CaseSensitive ? DuplicateIn(k, e) : oChanged; }},
      {"AddObject('b=1', nil)", [](TStringList& l) { l.AddObject("b=1", nullptr); },
       [](const TKind& k, String& e) { return k.Sorted ? DuplicateIn(k, e) : oChanged; }},
      {"Insert(0, 'z')", [](TStringList& l) { l.Insert(0, "z"); }, sortedOnly(kSorted)},
      {"Strings[0] := 'z'", [](TStringList& l) { l.SetStrings(0, "z"); }, sortedOnly(kSorted)},
      {"Move(0, 2)", [](TStringList& l) { l.Move(0, 2); }, sortedOnly(kSorted)},
      {"Exchange(0, 1)", [](TStringList& l) { l.Exchange(0, 1); }, sortedOnly(kSorted)},
      {"Delete(99)", [](TStringList& l) { l.Delete(99); }, always(kIndex99)},
      {"Insert(99, 'z')", [](TStringList& l) { l.Insert(99, "z"); },
       [](const TKind& k, String& e) { return Refused(e, k.Sorted ? kSorted : kIndex99); }},
      {"Strings[99] := 'z'", [](TStringList& l) { l.SetStrings(99, "z"); },
       [](const TKind& k, String& e) { return Refused(e, k.Sorted ? kSorted : kIndex99); }},
      {"Move(0, 99)", [](TStringList& l) { l.Move(0, 99); },
       [](const TKind& k, String& e) { return Refused(e, k.Sorted ? kSorted : kIndex99); }},
      {"Exchange(0, 99)", [](TStringList& l) { l.Exchange(0, 99); }, always(kIndex99)},
      {"Objects[99] := nil", [](TStringList& l) { l.SetObjects(99, nullptr); }, always(kIndex99)},
      {"Capacity := 0", [](TStringList& l) { l.SetCapacity(0); }, always("EStringListError: 列表容量越界 (0)")},
      // Whole texts whose lines repeat: refused before the list is emptied.
      {"Text := 'p q p'", [](TStringList& l) { l.SetText("p\r\nq\r\np\r\n"); },
       [](const TKind& k, String& e) { return k.Sorted && k.Duplicates == dupError ? Refused(e, kDuplicate) : oChanged; }},
      {"CommaText := 'p,q,P'", [](TStringList& l) { l.SetCommaText("p,q,P"); },
       [](const TKind& k, String& e) {
         return k.Sorted && k.Duplicates == dupError && !k.CaseSensitive ? Refused(e, kDuplicate) : oChanged;
       }},
      {"LoadFromStream of 'p p' in UTF-8 with its mark", [](TStringList& l) {
         TStringStream in("\xEF\xBB\xBFp\np");
         l.LoadFromStream(&in);
       },
       [](const TKind& k, String& e) { return k.Sorted && k.Duplicates == dupError ? Refused(e, kDuplicate) : oChanged; }},
      // Lines made aside in the list's own form (as a stream reader makes them): an unsorted list
      // takes them whole, a sorted one adds them by its rules.
      {"AssignLines of p, p made aside", [](TStringList& l) {
         TStringLines lines;
         lines.AppendLine() = "p";
         lines.AppendLine() = "p";
         l.AssignLines(std::move(lines));
       },
       [](const TKind& k, String& e) { return k.Sorted && k.Duplicates == dupError ? Refused(e, kDuplicate) : oChanged; }},
      {"Assign of p, p", [](TStringList& l) {
         TStringList source;
         source.Add("p");
         source.Add("p");
         l.Assign(&source);
       },
       [](const TKind& k, String& e) { return k.Sorted && k.Duplicates == dupError ? Refused(e, kDuplicate) : oChanged; }},
      // The second line repeats one the list holds.
      {"AddStrings of x, B=1", [](TStringList& l) {
         TStringList source;
         source.Add("x");
         source.Add("B=1");
         l.AddStrings(&source);
       },
       [](const TKind& k, String& e) {
         return k.Sorted && k.Duplicates == dupError && !k.CaseSensitive ? Refused(e, kDuplicate) : oChanged;
       }},
  };
  std::set<const TObject*> alive;
  int refusals = 0, ignored = 0, changed = 0;
  for (bool sorted : {false, true})
    for (TDuplicates dup : {dupIgnore, dupAccept, dupError})
      for (bool caseSensitive : {false, true})
        for (bool owning : {false, true}) {
          const TKind kind{sorted, dup, caseSensitive, owning};
          for (const TChange& change : changes) {
            SCOPED_TRACE(kind.Name() + ": " + change.What);
            std::vector<std::unique_ptr<TObject>> mine;  // the objects of a list that does not own them
            {
              TStringList l(owning);
              l.SetCaseSensitive(caseSensitive);
              l.SetSorted(sorted);
              l.SetDuplicates(dup);
              for (const char* s : {"a=1", "A=2", "b=1", "重庆=", "重庆=x"}) {
                auto* o = new TTracked(alive);
                if (!owning) mine.emplace_back(o);
                ASSERT_GE(l.AddObject(s, o), 0);
              }
              ASSERT_EQ(l.Count(), 5);
              const TSnapshot before = Snap(l);
              String error;
              const TOutcome expected = change.Expect(kind, error);
              EXPECT_EQ(ErrorOf([&] { change.Apply(l); }), expected == oRefused ? error : String("no error"));
              const TSnapshot after = Snap(l);
              if (expected == oChanged) {
                EXPECT_NE(after.Lines, before.Lines);
                ++changed;
              } else {
                EXPECT_EQ(after, before);
                expected == oRefused ? ++refusals : ++ignored;
              }
              // Every object a line holds is alive; a sorted list is in order.
              for (const auto& [text, object] : after.Lines) {
                if (object) {
                  EXPECT_TRUE(alive.count(object)) << text << ": its object was freed";
                }
              }
              for (int i = 1; sorted && i < l.Count(); ++i) {
                EXPECT_LE(CollateCompare(l[i - 1], l[i], caseSensitive ? TCollationCase::Sensitive : TCollationCase::Insensitive), 0);
              }
              if (HasFailure()) return;
            }
            // An owning list freed each of its objects once; the others are the test's.
            if (owning) {
              EXPECT_TRUE(alive.empty());
            }
            mine.clear();
            EXPECT_TRUE(alive.empty());
          }
        }
  // The table reaches every outcome.
  EXPECT_GT(refusals, 0);
  EXPECT_GT(ignored, 0);
  EXPECT_GT(changed, 0);
}

// An owning list frees an object when the last line holding it goes, once: never a line's
// object it moves, replaces the text of, or shares with another line.
TEST(TStringListChanges, AnOwningListFreesAnObjectOnlyWhenNoLineHoldsIt) {
  std::set<const TObject*> alive;
  struct TStep {
    const char* What;
    std::function<void(TStringList&, TObject* Shared)> Apply;
    int AliveAfter;  // of the four objects (a, b, c and the one shared by two lines)
  };
  const TStep steps[] = {
      {"a sorted list's value written keeps the line's object", [](TStringList& l, TObject*) {
         l.SetSorted(true);
         l.SetValues("a", "9");
       }, 4},
      {"a line moved", [](TStringList& l, TObject*) { l.Move(0, 3); }, 4},
      {"a line exchanged", [](TStringList& l, TObject*) { l.Exchange(0, 3); }, 4},
      {"a line's text replaced", [](TStringList& l, TObject*) { l.SetStrings(1, "new"); }, 4},
      {"one of two lines that share an object deleted", [](TStringList& l, TObject* shared) {
         l.Delete(l.IndexOfObject(shared));
       }, 4},
      {"both lines that share an object deleted", [](TStringList& l, TObject* shared) {
         l.Delete(l.IndexOfObject(shared));
         l.Delete(l.IndexOfObject(shared));
       }, 3},
      {"a line's value emptied: the line goes with its object", [](TStringList& l, TObject*) { l.SetValues("b", ""); }, 3},
      {"cleared: each object once", [](TStringList& l, TObject*) { l.Clear(); }, 0},
      // The lines replaced whole: what a line of the new lines holds stays, the rest goes.
      {"a copy edited and assigned back", [](TStringList& l, TObject*) {
         TStringList copy;
         copy.Assign(&l);
         copy.Delete(0);  // a=1 and its object
         copy.SetStrings(0, "b=changed");
         l.Assign(&copy);
       }, 3},
      {"assigned from a list holding one of its objects under another text", [](TStringList& l, TObject*) {
         TStringList other;
         other.AddObject("x", l.Objects(1));
         l.Assign(&other);
       }, 1},
      {"assigned from a list holding the shared object on one line", [](TStringList& l, TObject* shared) {
         TStringList other;
         other.AddObject("only", shared);
         l.Assign(&other);
       }, 1},
      {"assigned from a list holding none of its objects", [](TStringList& l, TObject*) {
         TStringList other;
         other.Add("x");
         l.Assign(&other);
       }, 0},
      {"its own lines added to it", [](TStringList& l, TObject*) { l.AddStrings(&l); }, 4},
      {"a copy's lines added to it", [](TStringList& l, TObject*) {
         TStringList copy;
         copy.Assign(&l);
         l.AddStrings(&copy);
       }, 4},
      {"Text replaced", [](TStringList& l, TObject*) { l.SetText("p\r\nq\r\n"); }, 0},
      {"CommaText replaced", [](TStringList& l, TObject*) { l.SetCommaText("p,q"); }, 0},
      {"read from a stream", [](TStringList& l, TObject*) {
         TStringStream in("p\nq");
         l.LoadFromStream(&in);
       }, 0},
      {"cleared and two objects added back in one update", [](TStringList& l, TObject* shared) {
         TObject* c = l.Objects(2);
         l.BeginUpdate();
         l.Clear();
         l.AddObject("c again", c);
         l.AddObject("shared again", shared);
         l.EndUpdate();
       }, 2},
      {"a line deleted and its object put on another line in one update", [](TStringList& l, TObject*) {
         TObject* a = l.Objects(0);
         TObject* b = l.Objects(1);
         l.BeginUpdate();
         l.Delete(0);
         l.SetObjects(0, a);  // b=2's object goes back to the caller
         l.EndUpdate();
         delete b;
       }, 3},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    {
      TStringList l(true);
      for (const char* s : {"a=1", "b=2", "c=3"}) l.AddObject(s, new TTracked(alive));
      auto* shared = new TTracked(alive);
      l.AddObject("d=4", shared);
      l.AddObject("e=5", shared);
      step.Apply(l, shared);
      EXPECT_EQ(alive.size(), static_cast<std::size_t>(step.AliveAfter));
      for (int i = 0; i < l.Count(); ++i)
        if (l.Objects(i)) {
          EXPECT_TRUE(alive.count(l.Objects(i))) << l[i];
        }
    }
    EXPECT_TRUE(alive.empty()) << "freeing the list frees what its lines held, once";
  }
  // An object put in a line's place goes back to the caller, as it came: the list never frees
  // it. So does one a sorted list ignores or refuses.
  {
    TStringList l(true);
    l.SetSorted(true);
    l.AddObject("a", new TTracked(alive));
    TTracked replaced(alive), ignored(alive), refused(alive);
    TObject* first = l.Objects(0);
    l.SetObjects(0, &replaced);
    delete first;  // the caller's again
    l.SetObjects(0, new TTracked(alive));
    l.AddObject("A", &ignored);
    l.SetDuplicates(dupError);
    EXPECT_EQ(ErrorOf([&] { l.AddObject("a", &refused); }), kDuplicate);
    EXPECT_EQ(l.Count(), 1);
  }
  EXPECT_TRUE(alive.empty());
}

// Lines added one by one to a sorted list, among deletions, searches and value writes: each
// Add answers the index a sorted model gives (the count of lines before the text by the
// collation), and the list is the model whenever it is looked at. Long enough to spread over
// many chunks, and over many of the groups they are counted in; texts without quick heads
// arrive midway, so the heads change kind.
// A list that adds itself adds the lines it held, each with its object, once: a sorted list
// puts each where its order says (李 before 张 in the code page's order), worked out by hand.
TEST(TStringListChanges, AListThatAddsItselfAddsTheLinesItHeldOnce) {
  struct TCase {
    TKind Kind;
    Lines Expected;
  };
  const TCase cases[] = {
      {{false, dupAccept, false, false}, {"李四", "张三", "李四", "张三"}},
      {{true, dupAccept, false, false}, {"李四", "李四", "张三", "张三"}},
      {{true, dupIgnore, false, false}, {"李四", "张三"}},
      {{true, dupAccept, false, true}, {"李四", "李四", "张三", "张三"}},
      {{true, dupAccept, true, false}, {"李四", "李四", "张三", "张三"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind.Name());
    std::set<const TObject*> alive;
    {
      TStringList l(c.Kind.Owning);
      l.SetDuplicates(c.Kind.Duplicates);
      l.SetCaseSensitive(c.Kind.CaseSensitive);
      l.SetSorted(c.Kind.Sorted);
      TObject* li = new TTracked(alive);
      TObject* zhang = new TTracked(alive);
      l.AddObject("张三", zhang);
      l.AddObject("李四", li);
      if (!c.Kind.Sorted) l.Exchange(0, 1);
      l.AddStrings(&l);
      Lines got;
      for (int i = 0; i < l.Count(); ++i) {
        got.push_back(l[i]);
        EXPECT_EQ(l.Objects(i), l[i] == "李四" ? li : zhang) << "the object of line " << i;
      }
      EXPECT_EQ(got, c.Expected);
      if (!c.Kind.Owning) {
        delete li;
        delete zhang;
      }
    }
    EXPECT_TRUE(alive.empty()) << "an owning list frees each object once";
  }
}

TEST(TStringListChanges, ASortedListBuiltLineByLineStandsWhereASortedModelPutsItsLines) {
  std::mt19937 rng(134);
  auto name = [&rng] {
    String gb;
    const int length = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < length; ++c) {
      gb += static_cast<char>(0xB0 + rng() % 8);  // few surnames: many texts share their heads
      gb += static_cast<char>(0xA1 + rng() % 94);
    }
    String s = Gb18030ToText(gb);
    if (rng() % 4 == 0) s += static_cast<char>((rng() % 2 ? 'A' : 'a') + rng() % 3);
    return s;
  };
  for (TDuplicates dup : {dupIgnore, dupAccept}) {
    SCOPED_TRACE(dup == dupIgnore ? "dupIgnore" : "dupAccept");
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(dup);
    // The model holds numbers of texts (cheap to move about); texts, the texts themselves.
    std::vector<String> texts;
    std::vector<int> model;
    auto text = [&](int t) -> const String& { return texts[static_cast<std::size_t>(t)]; };
    auto lines = [&] {
      Lines shown;
      for (int t : model) shown.push_back(text(t));
      return shown;
    };
    auto before = [&](int a, const String& b) { return CollateCompare(text(a), b, TCollationCase::Insensitive) < 0; };
    for (int step = 0; step < 12000; ++step) {
      String s = name();
      if (step == 6000) s = "Café";  // no quick head: the lines turn to the collation's own
      const auto at = std::lower_bound(model.begin(), model.end(), s, before);
      const int expected = static_cast<int>(at - model.begin());
      const bool present = at != model.end() && AnsiSameText(text(*at), s);
      ASSERT_EQ(l.Add(s), expected) << step << " " << s;
      if (!present || dup == dupAccept) {
        texts.push_back(s);
        model.insert(at, static_cast<int>(texts.size()) - 1);
      }
      if (step % 7 == 0) {
        const int gone = static_cast<int>(rng() % model.size());
        l.Delete(gone);
        model.erase(model.begin() + gone);
      }
      if (step % 2000 == 1999) {
        ASSERT_EQ(Of(l), lines()) << step;
      }
    }
    // Every line is found where it stands, the first of equal ones.
    for (std::size_t i = 0; i < model.size(); ++i) {
      const String& s = text(model[i]);
      int index = -1;
      ASSERT_TRUE(l.Find(s, index));
      ASSERT_TRUE(AnsiSameText(text(model[static_cast<std::size_t>(index)]), s));
      ASSERT_TRUE(index == 0 || !AnsiSameText(text(model[static_cast<std::size_t>(index) - 1]), s));
    }
  }
}

// A long sorted list emptied down from anywhere, in runs of lines and one by one, then filled
// again in one narrow stretch of the order: its chunks, and the groups they are counted in, go
// and come back wherever the lines do, and the list stays its model. Each Add answers the
// model's index, and every line is found where the model has it.
TEST(TStringListChanges, ALongSortedListEmptiedAndFilledAgainStaysItsModel) {
  std::mt19937 rng(1340);
  // The model holds numbers of texts (cheap to move about); texts, the texts themselves.
  std::vector<String> texts;
  auto name = [&](unsigned Rows) {
    String gb;
    for (int c = 0; c < 3; ++c) {
      gb += static_cast<char>(0xB0 + rng() % Rows);
      gb += static_cast<char>(0xA1 + rng() % 94);
    }
    texts.push_back(Gb18030ToText(gb));
    return static_cast<int>(texts.size()) - 1;
  };
  auto before = [&](int a, int b) {
    return CollateCompare(texts[static_cast<std::size_t>(a)], texts[static_cast<std::size_t>(b)], TCollationCase::Insensitive) < 0;
  };
  TStringList l;
  l.SetSorted(true);
  l.SetDuplicates(dupAccept);
  std::vector<int> model;
  auto add = [&](int t) {
    const String& s = texts[static_cast<std::size_t>(t)];
    const int index = l.Add(s);
    // Equal texts stand together: the new one anywhere among them.
    ASSERT_GE(index, static_cast<int>(std::lower_bound(model.begin(), model.end(), t, before) - model.begin())) << s;
    ASSERT_LE(index, static_cast<int>(std::upper_bound(model.begin(), model.end(), t, before) - model.begin())) << s;
    model.insert(model.begin() + index, t);
  };
  auto same = [&] {
    ASSERT_EQ(l.Count(), static_cast<int>(model.size()));
    for (int i = 0; i < l.Count(); ++i) ASSERT_EQ(l[i], texts[static_cast<std::size_t>(model[static_cast<std::size_t>(i)])]) << i;
  };
  auto found = [&](std::size_t At) {
    const String& s = texts[static_cast<std::size_t>(model[At])];
    int index = -1;
    ASSERT_TRUE(l.Find(s, index)) << s;
    ASSERT_EQ(l[index], s);
    ASSERT_TRUE(index == 0 || l[index - 1] != s);
  };
  for (int i = 0; i < 40000; ++i) ASSERT_NO_FATAL_FAILURE(add(name(39)));
  ASSERT_NO_FATAL_FAILURE(same());
  // Runs of neighbouring lines, then single lines, until a few hundred are left.
  while (model.size() > 300) {
    if (model.size() > 6000 && rng() % 2 == 0) {
      const int run = 3000 + static_cast<int>(rng() % 2000);
      const int from = static_cast<int>(rng() % (model.size() - static_cast<std::size_t>(run)));
      for (int k = 0; k < run; ++k) l.Delete(from);
      model.erase(model.begin() + from, model.begin() + from + run);
    } else {
      const int gone = static_cast<int>(rng() % model.size());
      l.Delete(gone);
      model.erase(model.begin() + gone);
    }
    ASSERT_NO_FATAL_FAILURE(found(rng() % model.size()));
  }
  ASSERT_NO_FATAL_FAILURE(same());
  // Filled again where few lines are: every text under the first row of surnames.
  for (int i = 0; i < 30000; ++i) ASSERT_NO_FATAL_FAILURE(add(name(1)));
  ASSERT_NO_FATAL_FAILURE(same());
  for (std::size_t i = 0; i < model.size(); i += 7) ASSERT_NO_FATAL_FAILURE(found(i));
}

// An unsorted list of a few thousand lines (many chunks) changed at random by every positional
// change stays the model, a plain array of lines and objects changed the same way.
TEST(TStringListChanges, ALongUnsortedListChangedAnywhereStaysItsModel) {
  std::mt19937 rng(137);
  TStringList l;
  // A line's number (its text is "行" and the number) and its object.
  std::vector<std::pair<int, TObject*>> model;
  auto text = [](int number) { return "行" + std::to_string(number); };
  std::vector<TObject> objects(64);
  auto object = [&] { return &objects[rng() % objects.size()]; };
  int next = 0;
  for (int step = 0; step < 40000; ++step) {
    const int n = static_cast<int>(model.size());
    const int op = n < 3000 ? static_cast<int>(rng() % 3) : static_cast<int>(rng() % 7);
    const int number = next++;
    switch (op) {
      case 0: {
        TObject* o = object();
        l.AddObject(text(number), o);
        model.emplace_back(number, o);
        break;
      }
      case 1: case 2: {
        const int at = static_cast<int>(rng() % (n + 1));
        TObject* o = object();
        l.InsertObject(at, text(number), o);
        model.insert(model.begin() + at, {number, o});
        break;
      }
      case 3: {
        const int at = static_cast<int>(rng() % n);
        l.Delete(at);
        model.erase(model.begin() + at);
        break;
      }
      case 4: {
        const int from = static_cast<int>(rng() % n), to = static_cast<int>(rng() % n);
        l.Move(from, to);
        auto line = model[static_cast<std::size_t>(from)];
        model.erase(model.begin() + from);
        model.insert(model.begin() + to, line);
        break;
      }
      case 5: {
        const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
        l.Exchange(a, b);
        std::swap(model[static_cast<std::size_t>(a)], model[static_cast<std::size_t>(b)]);
        break;
      }
      case 6: {
        const int at = static_cast<int>(rng() % n);
        l.SetStrings(at, text(number));
        model[static_cast<std::size_t>(at)].first = number;
        break;
      }
    }
    if (step % 4000 == 3999) {
      ASSERT_EQ(l.Count(), static_cast<int>(model.size()));
      for (int i = 0; i < l.Count(); ++i) {
        ASSERT_EQ(l[i], text(model[static_cast<std::size_t>(i)].first)) << step << " " << i;
        ASSERT_EQ(l.Objects(i), model[static_cast<std::size_t>(i)].second) << step << " " << i;
      }
      const int probe = static_cast<int>(rng() % model.size());
      ASSERT_EQ(l.IndexOf(text(model[static_cast<std::size_t>(probe)].first)), probe);
    }
  }
  EXPECT_GT(l.Count(), 5000) << "long enough to lie in many chunks";
}

// Lists about the short list's limit (TStringLines::kShortLines lines, kept side by side; more,
// in chunks), grown past it and emptied below it again and again, cleared and given whole texts:
// an unsorted one changed by every positional change, its names looked up after each (the index of names keeps
// the places of lines, which move in a short list: the same name text asked for twice finds its
// place again), and a sorted one built line by line among deletions. Each stays its model, a
// plain array changed the same way.
// A short sorted list that has searched keeps its heads when it is emptied, by Clear or by
// deleting its lines, with no room for them until its next line: filled again, every line
// stands in order and is found, and a text it lacks is placed where it would go.
TEST(TStringListChanges, AShortSortedListEmptiedAndFilledAgainKeepsItsOrder) {
  for (const bool byClear : {true, false}) {
    SCOPED_TRACE(byClear ? "Clear" : "Delete");
    TStringList l;
    l.SetSorted(true);
    l.Add("pear");
    l.Add("apple");
    int index = -1;
    ASSERT_TRUE(l.Find("pear", index));  // the search gives the lines their heads
    EXPECT_EQ(index, 1);
    if (byClear) l.Clear();
    else
      while (l.Count() > 0) l.Delete(l.Count() - 1);
    for (const char* s : {"pear", "fig", "apple", "kiwi", "date"}) l.Add(s);
    EXPECT_EQ(l.Text(), "apple\r\ndate\r\nfig\r\nkiwi\r\npear\r\n");
    const char* const order[] = {"apple", "date", "fig", "kiwi", "pear"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(l.Find(order[i], index)) << order[i];
      EXPECT_EQ(index, i) << order[i];
    }
    EXPECT_FALSE(l.Find("grape", index));
    EXPECT_EQ(index, 3);  // between fig and kiwi
    EXPECT_EQ(l.Add("banana"), 1);
  }
}

TEST(TStringListChanges, ListsAboutTheShortLimitStayTheirModelsCrossingItBothWays) {
  const int limit = static_cast<int>(TStringLines::kShortLines);
  std::mt19937 rng(2024);
  // An unsorted list of name=value lines with objects; the model holds each line's number.
  TStringList l;
  std::vector<std::pair<int, TObject*>> model;
  std::vector<TObject> objects(16);
  auto line = [](int n) { return "名" + std::to_string(n % 97) + "=" + std::to_string(n); };
  int next = 0;
  const String probe = "名5";  // one text, asked for again and again: the index keeps its place
  for (int step = 0; step < 20000; ++step) {
    const int n = static_cast<int>(model.size());
    // Up past the limit, then down below it, in turns of a few hundred steps.
    const bool growing = (step / 300) % 2 == 0;
    const int op = n == 0 ? 0 : static_cast<int>(rng() % 8);
    switch (op) {
      case 0: case 1: {
        if (!growing && n > 2 && op == 1) {
          const int at = static_cast<int>(rng() % n);
          l.Delete(at);
          model.erase(model.begin() + at);
          break;
        }
        const int at = static_cast<int>(rng() % (n + 1));
        TObject* o = &objects[rng() % objects.size()];
        l.InsertObject(at, line(next), o);
        model.insert(model.begin() + at, {next++, o});
        break;
      }
      case 2: {
        const int at = static_cast<int>(rng() % n);
        l.Delete(at);
        model.erase(model.begin() + at);
        break;
      }
      case 3: {
        const int from = static_cast<int>(rng() % n), to = static_cast<int>(rng() % n);
        l.Move(from, to);
        const auto moved = model[static_cast<std::size_t>(from)];
        model.erase(model.begin() + from);
        model.insert(model.begin() + to, moved);
        break;
      }
      case 4: {
        const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
        l.Exchange(a, b);
        std::swap(model[static_cast<std::size_t>(a)], model[static_cast<std::size_t>(b)]);
        break;
      }
      case 5: {
        const int at = static_cast<int>(rng() % n);
        l.SetStrings(at, line(next));
        model[static_cast<std::size_t>(at)].first = next++;
        break;
      }
      case 6:
        l.SetCapacity(n + static_cast<int>(rng() % (2 * limit)));
        break;
      default:
        if (rng() % 40 == 0) {
          l.Clear();
          model.clear();
        } else if (rng() % 40 == 0) {
          // Whole lines at once, as a text: fewer or more than a short list holds.
          String text;
          model.clear();
          for (int k = static_cast<int>(rng() % (2 * limit)); k > 0; --k) {
            text += line(next) + "\r\n";
            model.emplace_back(next++, nullptr);
          }
          l.SetText(text);
        } else {
          // Ordered by the lines' numbers, equal ones keeping their order, as the model is.
          l.CustomSort([](TStringList* List, int A, int B) {
            const auto number = [List](int I) { return std::stoi(List->Strings(I).substr(List->Strings(I).find('=') + 1)); };
            return number(A) < number(B) ? -1 : number(A) > number(B) ? 1 : 0;
          });
          std::stable_sort(model.begin(), model.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
        }
    }
    ASSERT_EQ(l.Count(), static_cast<int>(model.size())) << step;
    for (int i = 0; i < l.Count(); ++i) {
      ASSERT_EQ(l[i], line(model[static_cast<std::size_t>(i)].first)) << step << " " << i;
      ASSERT_EQ(l.Objects(i), model[static_cast<std::size_t>(i)].second) << step << " " << i;
    }
    // The name asked for by the same text twice, then another: the model's first line of it.
    int first = -1;
    for (std::size_t i = 0; i < model.size() && first < 0; ++i)
      if (model[i].first % 97 == 5) first = static_cast<int>(i);
    for (int k = 0; k < 2; ++k) ASSERT_EQ(l.IndexOfName(probe), first) << step;
    ASSERT_EQ(l.Values(probe), first < 0 ? String() : std::to_string(model[static_cast<std::size_t>(first)].first)) << step;
    const int other = static_cast<int>(rng() % 97);
    int otherFirst = -1;
    for (std::size_t i = 0; i < model.size() && otherFirst < 0; ++i)
      if (model[i].first % 97 == other) otherFirst = static_cast<int>(i);
    ASSERT_EQ(l.IndexOfName("名" + std::to_string(other)), otherFirst) << step;
  }
  // A sorted list, numbers as texts ordered by the collation (digits by their values here:
  // numbers of one length), grown past the limit and emptied below it in turns.
  for (TDuplicates dup : {dupIgnore, dupAccept}) {
    TStringList s;
    s.SetSorted(true);
    s.SetDuplicates(dup);
    std::vector<String> sorted;
    for (int step = 0; step < 6000; ++step) {
      const bool growing = (step / 250) % 2 == 0;
      if (growing || sorted.empty() || rng() % 4 == 0) {
        const String t = std::to_string(1000 + rng() % 300);
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), t);
        const bool present = at != sorted.end() && *at == t;
        ASSERT_EQ(s.Add(t), static_cast<int>(at - sorted.begin())) << step << " " << t;
        if (!present || dup == dupAccept) sorted.insert(at, t);
      } else {
        const int at = static_cast<int>(rng() % sorted.size());
        s.Delete(at);
        sorted.erase(sorted.begin() + at);
      }
      if (step % 50 == 0 || (s.Count() >= limit - 1 && s.Count() <= limit + 1)) {
        ASSERT_EQ(s.Count(), static_cast<int>(sorted.size())) << step;
        for (int i = 0; i < s.Count(); ++i) ASSERT_EQ(s[i], sorted[static_cast<std::size_t>(i)]) << step << " " << i;
        int index = -1;
        if (!sorted.empty()) {
          const String& t = sorted[rng() % sorted.size()];
          ASSERT_TRUE(s.Find(t, index)) << step;
          ASSERT_EQ(index, static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), t) - sorted.begin())) << step;
        }
      }
      if (step % 1500 == 1499) {
        s.Clear();
        sorted.clear();
      }
    }
  }
}
