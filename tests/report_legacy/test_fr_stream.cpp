// The older engine's report stream: the string and line forms, object records, the .frf
// container by version, the dictionary, the password, and streams that are not to be trusted.
#include "FrTestSupport.h"

#include "report_legacy/FR_Pars.h"
#include "report_legacy/FR_Utils.h"

#include "core/Coord.h"
#include "core/FileUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Dialogs.h"
#include "gui/GraphicsObjects.h"
#include "gui/Pictures.h"

#include <cstring>
#include <functional>

namespace {

using frtest::TEngineTest;

// Bytes of a hand-made stream, little-endian.
struct TBytesBuilder {
  String B;
  TBytesBuilder& Byte1(int v) {
    B += static_cast<char>(v & 0xFF);
    return *this;
  }
  TBytesBuilder& Word2(int v) { return Byte1(v).Byte1(v >> 8); }
  TBytesBuilder& Int4(std::int32_t v) { return Word2(v & 0xFFFF).Word2((v >> 16) & 0xFFFF); }
  TBytesBuilder& Raw(const String& s) {
    B += s;
    return *this;
  }
  // Texts go in as the stream holds them: GBK.
  TBytesBuilder& Z(const String& s) { return Raw(frstream::ToStreamText(s)).Byte1(0); }
  TBytesBuilder& Counted(const String& s) {
    const String g = frstream::ToStreamText(s);
    return Word2(static_cast<int>(g.size())).Raw(g).Byte1(0);
  }
};

String Bytes(TMemoryStream& m) { return String(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size())); }

TMemoryStream* StreamOf(const String& bytes) {
  auto* m = new TMemoryStream;
  if (!bytes.empty()) m->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  m->SetPosition(0);
  return m;
}

// A stream that lends no memory (a file, a pipe): readers go through Read and Seek.
class TPlainStream : public TStream {
public:
  explicit TPlainStream(String Bytes) : FBytes(std::move(Bytes)) {}
  Int64 Read(void* Buffer, Int64 Count) override {
    const Int64 n = std::max<Int64>(0, std::min<Int64>(Count, Int64(FBytes.size()) - FPos));
    if (n > 0) std::memcpy(Buffer, FBytes.data() + FPos, std::size_t(n));
    FPos += n;
    return n;
  }
  Int64 Write(const void*, Int64) override { return 0; }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    FPos = Origin == soBeginning ? Offset : Origin == soCurrent ? FPos + Offset : Int64(FBytes.size()) + Offset;
    return FPos;
  }
  Int64 Size() const override { return Int64(FBytes.size()); }

private:
  String FBytes;
  Int64 FPos = 0;
};

class FrStreamForms : public TEngineTest {};

TEST_F(FrStreamForms, CountedLinesAndStringsHaveTheirLayout) {
  TMemoryStream m;
  TStringList lines;
  frstream::WriteCountedLines(&m, &lines);
  EXPECT_EQ(Bytes(m), String("\0\0\0", 3));
  m.Clear();
  lines.Add("ab");
  lines.Add("");
  lines.Add("c");
  frstream::WriteCountedLines(&m, &lines);
  EXPECT_EQ(Bytes(m), String("\3\0\2\0ab\r\0\0\r\1\0c\0", 14));
  m.SetPosition(0);
  TStringList back;
  frstream::ReadCountedLines(&m, &back);
  EXPECT_EQ(back.Count(), 3);
  EXPECT_EQ(back[2], "c");

  // Texts are GB18030 in the stream: GBK's two bytes for its characters, four for the others;
  // every character reads back.
  m.Clear();
  frstream::WriteCountedString(&m, "合同€😀ğ");
  EXPECT_EQ(m.Size(), 2 + 6 + 4 + 4 + 1);  // two GBK characters and the euro sign in two bytes each
  m.SetPosition(0);
  EXPECT_EQ(frstream::ReadCountedString(&m), "合同€😀ğ");

  // The older forms: zero-terminated, lines separated by 13 (an empty one too).
  std::unique_ptr<TMemoryStream> old(StreamOf(String("a\rb\r\rc\0", 7)));
  frstream::ReadZLines(old.get(), &back);
  EXPECT_EQ(back.CommaText(), "a,b,,c");
  EXPECT_EQ(HexToStr(StrToHex("p\xFF")), "p\xFF");
  EXPECT_EQ(StrToHex("p\xFF"), "70FF");
  EXPECT_EQ(HexToStr("70ff"), "p\xFF");
}

// A text holding stray bytes (read from a damaged file) is saved with each stray byte as the
// byte, and reads back holding the same stray bytes.
TEST_F(FrStreamForms, AStrayByteInATextReadsBackAsTheStrayByteItWas) {
  const String text = TextFromBytes(String("\x80") + "合" + "\xFF");  // stray 80, 合, stray FF
  ASSERT_EQ(Length(text), 3);
  TMemoryStream m;
  frstream::WriteCountedString(&m, text);
  EXPECT_EQ(Bytes(m), String("\x04\x00\x80\xBA\xCF\xFF\x00", 7));
  m.SetPosition(0);
  EXPECT_EQ(frstream::ReadCountedString(&m), text);
  EXPECT_EQ(frstream::FromStreamText(frstream::ToStreamText(text)), text);
  // The replacement character was what a stray byte became before: it is not one.
  EXPECT_EQ(frstream::FromStreamText(String("\xFF", 1)).find("\xEF\xBF\xBD"), String::npos);
}

// The reader behind the record forms fills its buffer in large reads; whatever it took,
// the stream stands just behind it once the reader is gone, also after a failed read.
TEST_F(FrStreamForms, TheBufferedReaderGivesBackWhatItReadAhead) {
  const String tail(600, 't');
  const String longText(1000, 'L');
  struct Case {
    const char* what;
    String bytes;
    Int64 start;
    std::function<String(frstream::TBufferedReader&)> read;
    String value;  // what the reads gave, or the error
    Int64 after;   // the stream's position once the reader is gone
  } cases[] = {
      {"two fields of a long stream", TBytesBuilder().Word2(7).Int4(-2).Raw(tail).B, 0,
       [](frstream::TBufferedReader& r) {
         const int w = r.Word2();
         return IntToStr(w) + " " + IntToStr(r.Int4());
       },
       "7 -2", 6},
      {"from the middle of a stream", TBytesBuilder().Raw("skip!").Byte1(9).Raw(tail).B, 5,
       [](frstream::TBufferedReader& r) { return IntToStr(r.Byte1()); }, "9", 6},
      {"a text longer than the buffer", TBytesBuilder().Counted(longText).Word2(3).Raw(tail).B, 0,
       [](frstream::TBufferedReader& r) {
         const String t = r.CountedString();
         return t + IntToStr(r.Word2());
       },
       longText + "3",
       2 + 1000 + 1 + 2},
      {"a field across a refill", TBytesBuilder().Raw(String(510, 'f')).Int4(0x01020304).Raw(tail).B, 0,
       [](frstream::TBufferedReader& r) {
         const std::size_t n = r.Bytes(510).size();
         return IntToStr(int(n)) + " " + IntToStr(r.Int4());
       },
       "510 16909060", 514},
      {"an old text longer than the buffer", TBytesBuilder().Z(String(700, 'z')).Byte1(5).B, 0,
       [](frstream::TBufferedReader& r) {
         const std::size_t n = r.ZString().size();
         return IntToStr(int(n)) + " " + IntToStr(r.Byte1());
       },
       "700 5", 702},
      {"lines then a field", TBytesBuilder().Word2(2).Word2(1).Raw("a").Byte1(13).Word2(0).Byte1(0).Word2(4).B, 0,
       [](frstream::TBufferedReader& r) {
         TStringList l;
         r.CountedLines(&l);
         const int w = r.Word2();
         return l.CommaText() + " " + IntToStr(w);
       },
       "a, 4", 11},
      // Lines read whole before the list takes them: a record cut short leaves it as it was.
      {"lines cut short by the stream's end", TBytesBuilder().Word2(2).Word2(1).Raw("a").Byte1(13).Word2(5).Raw("bc").B, 0,
       [](frstream::TBufferedReader& r) {
         TStringList l;
         l.Add("old");
         try {
           r.CountedLines(&l);
         } catch (const EReadError&) {
           return "EReadError " + l.CommaText();
         }
         return l.CommaText();
       },
       "EReadError old", 8},
      {"the stream ends inside a field", TBytesBuilder().Word2(1).Raw("abc").B, 0,
       [](frstream::TBufferedReader& r) {
         r.Word2();
         return IntToStr(r.Int4());
       },
       "EReadError", 2},
      {"a length beyond the stream", TBytesBuilder().Word2(0xFFFF).Raw(String(10, 'x')).B, 0,
       [](frstream::TBufferedReader& r) { return r.CountedString(); }, "EReadError", 2},
  };
  // A stream in memory is read in place, any other through the buffer: both alike.
  for (const auto& c : cases)
    for (bool inMemory : {true, false}) {
      std::unique_ptr<TStream> m(inMemory ? static_cast<TStream*>(StreamOf(c.bytes)) : new TPlainStream(c.bytes));
      m->SetPosition(c.start);
      String got;
      try {
        frstream::TBufferedReader r(m.get());
        got = c.read(r);
      } catch (const EReadError&) {
        got = "EReadError";
      }
      EXPECT_EQ(got, c.value) << c.what << (inMemory ? " (in memory)" : " (plain stream)");
      EXPECT_EQ(m->Position(), c.after) << c.what << (inMemory ? " (in memory)" : " (plain stream)");
    }
}

TEST_F(FrStreamForms, FrameWidthsKeepTheirValue) {
  struct Case {
    float Width;
    std::int32_t Stored;
    float Read;
  };
  const Case cases[] = {{0.5f, 500, 0.5f}, {3, 3, 3}, {12, 12000, 12}, {0, 0, 0}, {2.25f, 2250, 2.25f},
                        {0.005f, 11, 0.011f}};
  for (const Case& c : cases) {
    TfrLineView line;
    line.FrameWidth = c.Width;
    TMemoryStream m;
    line.WriteToStream(&m);
    std::int32_t stored;
    // Name (3 bytes), the record version (2), the rectangle (16), Flags and FrameTyp (4).
    std::memcpy(&stored, static_cast<const char*>(m.Memory()) + 25, 4);
    EXPECT_EQ(stored, c.Stored) << c.Width;
    m.SetPosition(0);
    TfrLineView back;
    back.ReadFromStream(&m);
    EXPECT_FLOAT_EQ(back.FrameWidth, c.Read) << c.Width;
  }
}

TEST_F(FrStreamForms, APictureWithoutGraphicEndsRightAfterItsEndField) {
  TfrPictureView p;
  p.BlobType = 1;
  TMemoryStream m;
  p.WriteToStream(&m);
  const String b = Bytes(m);
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(b[b.size() - 6], 0);  // no graphic
  EXPECT_EQ(b[b.size() - 5], 1);  // the blob type
  std::int32_t end;
  std::memcpy(&end, b.data() + b.size() - 4, 4);
  EXPECT_EQ(end, static_cast<std::int32_t>(b.size()));

  // A bitmap goes out as one and comes back.
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(3, 2);
  p.Picture->SetGraphic(bmp.get());
  m.Clear();
  p.WriteToStream(&m);
  m.SetPosition(0);
  frState().StreamVersion = 25;
  TfrPictureView back;
  back.ReadFromStream(&m);
  ASSERT_NE(back.Picture->Graphic(), nullptr);
  EXPECT_EQ(back.Picture->Graphic()->Width(), 3);
  EXPECT_EQ(m.Position(), m.Size());
}

TEST_F(FrStreamForms, APreparedMemoStoresItsExpandedTextOnly) {
  TfrMemoView memo;
  memo.Memo.SetText("[Price]");
  memo.ExpandedMemo.SetText("12.50");
  memo.HighlightCondition = "Value > 1";
  memo.PreparedForm = true;
  TMemoryStream m;
  memo.WriteToStream(&m);
  const String b = Bytes(m);
  EXPECT_NE(b.find("12.50"), String::npos);
  EXPECT_EQ(b.find("[Price]"), String::npos);
  EXPECT_EQ(b.find("Value > 1"), String::npos);
  m.SetPosition(0);
  TfrMemoView back;
  back.PreparedForm = true;
  back.ReadFromStream(&m);
  EXPECT_EQ(back.Memo.Strings(0), "12.50");
  EXPECT_EQ(m.Position(), m.Size());
}

// ================================================================ the report stream

class FrReportStream : public TEngineTest {
protected:
  // A report with every kind of object, band types, both page types, a dictionary, the
  // information and a password.
  void Fill(TfrReport& r) {
    TfrPage* page = r.Pages()->Add();
    page->Name = "Page1";
    page->LeftMargin = 37;
    page->PageScript->SetText("begin x := 1 end");
    page->ChangePaper(256, 1500, 2000, -1, 1);
    TfrPage* dialog = r.Pages()->Add();
    dialog->Name = "Dialog";
    dialog->Type = 1;
    dialog->Caption = "选择";
    for (int t = 0; t <= 22; t += 5) {
      auto* band = new TfrBandView;
      band->Name = "Band" + IntToStr(t);
      band->SetBandType(t);
      band->FormatText = t == 5 ? "frDS_Project" : "";
      band->Master = "MasterData1";
      band->ChildBand = "Child1";
      band->Columns = 2;
      page->AddObject(band);
    }
    auto* memo = new TfrMemoView;
    memo->Name = "Memo1";
    memo->SetViewBounds(10, 20, 300, 18);
    memo->Memo.SetText("合同号: [Qry.\"Code\"]\n\n[Sum]");
    memo->EventScript.SetText("if [Sum] > 0 then Memo1.Visible := true");
    memo->Font->SetName("宋体");
    memo->Font->SetSize(12);
    StyleFromStream(memo->Font.get(), 2 | 4);
    memo->Alignment = 2 | 8;
    memo->HighlightCondition = "[Sum] < 0";
    memo->FrameWidth = 0.5f;
    memo->Tag = "tag";
    memo->GapX = 4;
    memo->BandAlign = 3;
    memo->Restrictions = 8;
    memo->FormatCode = (1 << 24) | (2 << 8) | ',';
    page->AddObject(memo);
    auto* picture = new TfrPictureView;
    picture->Name = "Picture1";
    picture->BlobType = 1;
    page->AddObject(picture);
    auto* line = new TfrLineView;
    line->Name = "Line1";
    line->FrameTyp = 8;
    page->AddObject(line);
    auto* sub = new TfrSubReportView;
    sub->Name = "SubReport1";
    sub->TargetPage = 1;
    page->AddObject(sub);
    r.Dictionary()->Variables->SetVariable("合计", Variant(""));
    r.Dictionary()->Variables->SetVariable(" Total", Variant("[Qry.\"Amount\"] * 2"));
    r.Dictionary()->FieldAliases->SetVariable("Qry", Variant("Projects"));
    r.Dictionary()->BandSourceList->SetVariable("MasterData1", Variant("Qry"));
    r.InfoName = "项目表";
    r.InfoAuthor = "kelm";
    r.InfoVersionBuild = "7";
    r.ReportPassword = "密码1";
    r.PasswordProtected = true;
    r.InfoCreateDate = 45000.5;
    r.TwoPass = 0xFFFF;
  }

  static String Save(TfrReport& r) {
    TMemoryStream m;
    r.SaveToStream(&m);
    return Bytes(m);
  }

  static void Load(TfrReport& r, const String& bytes) {
    std::unique_ptr<TMemoryStream> m(StreamOf(bytes));
    r.LoadFromStream(m.get());
  }
};

TEST_F(FrReportStream, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  TfrReport first(nullptr);
  Fill(first);
  const String a = Save(first);
  EXPECT_EQ(a[0], 25);
  TfrReport second(nullptr);
  Load(second, a);
  EXPECT_TRUE(Boxes.empty());
  const String b = Save(second);
  // The last eight bytes are the time of the last change.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.substr(0, a.size() - 8), b.substr(0, b.size() - 8));

  ASSERT_EQ(second.Pages()->Count(), 2);
  TfrPage* page = second.Pages()->Page(0);
  EXPECT_EQ(page->Size, 256);
  EXPECT_EQ(page->Width, 1500);  // a custom size is kept as given
  EXPECT_EQ(page->Orientation, 1);
  EXPECT_EQ(page->LeftMargin, 37);
  EXPECT_EQ(page->PageScript->Strings(0), "begin x := 1 end");
  EXPECT_EQ(second.Pages()->Page(1)->Caption, "选择");
  EXPECT_EQ(second.Pages()->Page(1)->Type, 1);
  auto* memo = dynamic_cast<TfrMemoView*>(second.FindObject("memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->OwnerPage, page);
  EXPECT_EQ(memo->Memo.Count(), 3);
  EXPECT_EQ(memo->Memo.Strings(0), "合同号: [Qry.\"Code\"]");
  EXPECT_EQ(memo->Font->Name(), "宋体");
  EXPECT_EQ(StyleToStream(memo->Font.get()), 6);
  EXPECT_FLOAT_EQ(memo->FrameWidth, 0.5f);
  EXPECT_EQ(memo->BandAlign, 3);
  EXPECT_EQ(memo->RecordVersionMajor, 2);
  auto* band = dynamic_cast<TfrBandView*>(second.FindObject("Band5"));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->BandType(), 5);
  EXPECT_EQ(band->Master, "MasterData1");
  EXPECT_EQ(band->RecordVersionMinor, 1);
  EXPECT_EQ(dynamic_cast<TfrSubReportView*>(second.FindObject("SubReport1"))->TargetPage, 1);
  EXPECT_EQ(second.Dictionary()->Variables->Count(), 2);
  EXPECT_TRUE(second.Dictionary()->IsVariable("Total"));
  EXPECT_EQ(second.InfoName, "项目表");
  EXPECT_EQ(second.ReportPassword, "密码1");  // read from memory: no question asked
  EXPECT_TRUE(second.PasswordProtected);
  EXPECT_DOUBLE_EQ(second.InfoCreateDate, 45000.5);
  EXPECT_EQ(second.TwoPass, 0xFFFF);

  // Version 24 streams have the same layout.
  TfrReport third(nullptr);
  Load(third, String(1, '\x18') + a.substr(1));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Save(third).substr(1, a.size() - 9), a.substr(1, a.size() - 9));
}

// A large report (500 text objects of every sort of content, bands, pictures and lines among
// them) reads back into the very bytes it was written from, whether the stream is in memory
// or read through a buffer.
TEST_F(FrReportStream, AFiveHundredObjectReportSavesBackByteForByte) {
  TfrReport first(nullptr);
  TfrPage* page = first.Pages()->Add();
  const String texts[] = {"Contract [Qry.\"Code\"] of [Qry.\"Customer\"]\nSigned [Qry.\"SignDate\"]",
                               "合同金额: [Qry.\"Amount\"] 元",
                               "",
                               "[Page#] / [TotalPages]\n\nA long line " + String(300, 'x'),
                               "第[Line#]行\r\n付款计划"};
  for (int i = 0; i < 500; ++i) {
    TfrView* v;
    switch (i % 25) {
      case 7: {
        auto* band = new TfrBandView;
        band->SetBandType(i % 2 ? btMasterData : btPageHeader);
        band->FormatText = "Qry";
        v = band;
        break;
      }
      case 13: v = new TfrLineView; break;
      case 19: {
        auto* picture = new TfrPictureView;
        picture->BlobType = 1;
        v = picture;
        break;
      }
      default: {
        auto* memo = new TfrMemoView;
        memo->Memo.SetText(texts[i % 5]);
        if (i % 3 == 0) memo->EventScript.SetText("if [Sum] > " + IntToStr(i) + " then Memo1.Visible := true");
        memo->Font->SetName(i % 2 ? "Arial" : "宋体");
        memo->Font->SetSize(8 + i % 7);
        StyleFromStream(memo->Font.get(), Word(i % 8));
        memo->Alignment = i % 4;
        if (i % 11 == 0) memo->HighlightCondition = "[Value] < 0";
        memo->FormatText = i % 6 == 0 ? "#,##0.00" : "";
        v = memo;
      }
    }
    v->Name = (v->TypeCode == 0 ? "Memo" : v->TypeCode == 2 ? "Band" : "View") + IntToStr(i + 1);
    v->SetViewBounds(10 + i % 40, 20 * i, 100 + i % 200, 18);
    v->Tag = i % 9 == 0 ? "标记" + IntToStr(i) : "";
    if (v->TypeCode != 2) v->FrameTyp = Word(i % 16);  // a band's FrameTyp is its kind
    v->FrameWidth = 0.5f + float(i % 4);
    v->FillColor = i % 5 == 0 ? clNone : TColor(i * 7919 % 0xFFFFFF);
    page->AddObject(v);
  }
  const String a = Save(first);
  ASSERT_GT(a.size(), 500u * 60);
  for (bool inMemory : {true, false}) {
    TfrReport second(nullptr);
    std::unique_ptr<TStream> m(inMemory ? static_cast<TStream*>(StreamOf(a)) : new TPlainStream(a));
    second.LoadFromStream(m.get());
    EXPECT_TRUE(Boxes.empty());
    ASSERT_EQ(second.Pages()->Page(0)->ObjectCount(), 500);
    const String b = Save(second);
    // The last eight bytes are the time of the last change.
    ASSERT_EQ(a.size(), b.size()) << (inMemory ? "in memory" : "plain stream");
    EXPECT_TRUE(a.compare(0, a.size() - 8, b, 0, b.size() - 8) == 0) << (inMemory ? "in memory" : "plain stream");
    auto* memo = dynamic_cast<TfrMemoView*>(second.FindObject("Memo2"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Memo.Strings(0), "合同金额: [Qry.\"Amount\"] 元");
    EXPECT_EQ(memo->Font->Name(), "Arial");
  }
}

// Each page's list gets its room from a count of the records ahead and, when the same report
// (or another on the thread) is read again, from the room the last lists gave up: the objects
// of three pages still land on their own pages in their order, read once or again, from memory
// or through a buffer, also after a report with more objects was read.
TEST_F(FrReportStream, EachPagesObjectsLandOnItInOrderReadAgainAndAgain) {
  const auto report = [](int Objects) {
    TfrReport r(nullptr);
    for (int p = 0; p < 3; ++p) r.Pages()->Add();
    // Page 0 takes objects 1, 4, 7, ...; page 1 takes 2, 5, 8, ...; page 2 takes 3, 6, 9, ...
    for (int i = 1; i <= Objects; ++i) {
      auto* memo = new TfrMemoView;
      memo->Name = "Memo" + IntToStr(i);
      memo->Memo.SetText("line " + IntToStr(i));
      r.Pages()->Page((i - 1) % 3)->AddObject(memo);
    }
    return Save(r);
  };
  const String large = report(600), small = report(7);
  const struct {
    const String* Bytes;
    std::vector<String> Names[3];
  } cases[] = {
      {&small, {{"Memo1", "Memo4", "Memo7"}, {"Memo2", "Memo5"}, {"Memo3", "Memo6"}}},
      {&large, {}},
      {&small, {{"Memo1", "Memo4", "Memo7"}, {"Memo2", "Memo5"}, {"Memo3", "Memo6"}}},
  };
  for (bool inMemory : {true, false}) {
    TfrReport r(nullptr);
    for (const auto& c : cases) {
      std::unique_ptr<TStream> m(inMemory ? static_cast<TStream*>(StreamOf(*c.Bytes)) : new TPlainStream(*c.Bytes));
      r.LoadFromStream(m.get());
      ASSERT_EQ(r.Pages()->Count(), 3);
      EXPECT_TRUE(Boxes.empty());
      for (int p = 0; p < 3; ++p) {
        TfrPage* page = r.Pages()->Page(p);
        if (c.Bytes == &large) {
          // 600 objects: 200 a page, the last of page p being 598 + p.
          ASSERT_EQ(page->ObjectCount(), 200);
          EXPECT_EQ(page->Object(199)->Name, "Memo" + IntToStr(598 + p));
          continue;
        }
        std::vector<String> names;
        for (int i = 0; i < page->ObjectCount(); ++i) names.push_back(page->Object(i)->Name);
        EXPECT_EQ(names, c.Names[p]) << "page " << p << (inMemory ? " in memory" : " buffered");
      }
    }
  }
}

TEST_F(FrReportStream, AProtectedFileAsksForItsPassword) {
  TfrReport r(nullptr);
  Fill(r);
  const String file = GetTempDir() + "kelm_fr_protected.frf";
  r.SaveToFile(file);
  auto answer = [](const String& typed, int result) {
    return SetDialogHook([typed, result](TDialogRequest& q) {
      q.Value = typed;
      q.Result = result;
      return true;
    });
  };
  {
    TDialogHook old = answer("密码1", 1);
    TfrReport ok(nullptr);
    ok.LoadFromFile(file);
    EXPECT_EQ(ok.Pages()->Count(), 2);
    SetDialogHook(old);
  }
  for (auto [typed, result] : {std::pair<String, int>{"wrong", 1}, {"密码1", 0}}) {
    TDialogHook old = answer(typed, result);
    TfrReport refused(nullptr);
    refused.LoadFromFile(file);
    EXPECT_EQ(refused.Pages()->Count(), 1);
    EXPECT_EQ(refused.Pages()->Page(0)->ObjectCount(), 0);
    EXPECT_TRUE(refused.InfoName.empty());
    EXPECT_FALSE(refused.PasswordProtected);
    SetDialogHook(old);
  }
  DeleteFile(file);
}

// The bytes of one memo record in an older stream (no name, no record version).
TBytesBuilder& OldMemo(TBytesBuilder& b, int version, const String& text) {
  if (version == 23) b.Counted("Text1");  // names from version 23 in design form
  b.Int4(8).Int4(16).Int4(100).Int4(20).Word2(1).Word2(15).Int4(2).Int4(0).Word2(1).Int4(0x1FFFFFFF);
  b.Int4(0x20000 | '.');  // FormatCode
  if (version >= 23) {
    b.Counted("");  // FormatText
    b.Word2(1).Counted(text);  // one line: length, bytes, then 0 ends the list
    b.Word2(1).Word2(7).Raw("x := 1;").Byte1(0);  // the event script
    b.Word2(0);  // Visible: off
    b.Counted("Arial");
  } else {
    b.Z("");
    b.Z(text);
    b.Z("Arial");
  }
  b.Int4(9).Word2(2).Int4(0xFF).Int4(1).Word2(134);
  b.Word2(2).Int4(0).Int4(0xFFFFFF);
  if (version >= 23) b.Counted("");
  else b.Z("");
  return b;
}

TEST_F(FrReportStream, OlderVersionsReadWhatTheyHold) {
  for (int version : {21, 22, 23}) {
    TBytesBuilder b;
    if (version > 21) b.Byte1(version);  // version 21 streams start with the page section
    b.Word2(0).Word2(0).Counted("\x01");
    b.Byte1(255).Int4(-1).Int4(9).Int4(0).Int4(0).Int4(0).Int4(0).Int4(0).Int4(0).Byte1(0);
    if (version < 23) b.Raw(String(6, '\x7F'));
    b.Word2(0).Word2(0xFFFF).Int4(1).Int4(0);
    for (int i = 0; i < 2; ++i) {
      b.Byte1(0).Byte1(0);
      OldMemo(b, version, "行" + IntToStr(i));
    }
    b.Byte1(252);
    TfrReport r(nullptr);
    Load(r, b.B);
    ASSERT_TRUE(Boxes.empty()) << version << ": " << Boxes[0].Text;
    ASSERT_EQ(r.Pages()->Count(), 1) << version;
    TfrPage* page = r.Pages()->Page(0);
    EXPECT_EQ(page->Name, "Page1");
    EXPECT_EQ(page->PaperBin, 0xFFFF);  // the default source
    EXPECT_EQ(page->Width, 2100);
    ASSERT_EQ(page->ObjectCount(), 2) << version;
    auto* memo = dynamic_cast<TfrMemoView*>(page->Object(1));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Memo.Strings(0), "行1");
    EXPECT_EQ(memo->Left, 8);
    EXPECT_EQ(memo->Height, 20);
    EXPECT_FLOAT_EQ(memo->FrameWidth, 2);
    EXPECT_EQ(memo->Font->Size(), 9);
    EXPECT_EQ(memo->Tag, "");
    EXPECT_EQ(memo->GapX, 2);
    EXPECT_EQ(memo->BandAlign, 0);
    EXPECT_EQ(memo->LineSpacing, 2);
    if (version < 23) {
      EXPECT_EQ(memo->Name, "Memo2");
      EXPECT_EQ(memo->EventScript.Count(), 0);
      EXPECT_TRUE(memo->IsVisible());
      EXPECT_EQ(memo->Font->Charset(), 1);  // the default, whatever the stream said
    } else {
      EXPECT_EQ(memo->Name, "Text1");
      EXPECT_EQ(memo->EventScript.Strings(0), "x := 1;");
      EXPECT_FALSE(memo->IsVisible());
      EXPECT_EQ(memo->Font->Charset(), 134);
    }
    // Text objects of version 21 also wrap their words.
    EXPECT_EQ(memo->Flags, version == 21 ? 3 : 1) << version;
  }
}

TEST_F(FrReportStream, UnreadableStreamsLeaveOneEmptyPageAndSaySo) {
  TfrReport good(nullptr);
  Fill(good);
  const String valid = Save(good);
  struct Case {
    const char* What;
    String Bytes;
  };
  TBytesBuilder header;
  header.Byte1(25).Word2(0).Word2(0).Counted("\x01");
  TBytesBuilder pageRecord = header;
  pageRecord.Byte1(255).Int4(-1).Int4(9).Int4(0).Int4(0).Int4(0).Int4(0).Int4(0).Int4(0).Byte1(0).Int4(-1);
  pageRecord.Word2(0).Word2(0).Int4(1).Int4(0).Byte1(0).Counted("P").Byte1(0).Counted("").Int4(0);
  pageRecord.Int4(0).Int4(0).Int4(0).Int4(0).Byte1(0).Word2(0).Byte1(0);
  const Case cases[] = {
      {"a newer version", String("\x1A", 1) + valid.substr(1)},
      {"an unknown tag", TBytesBuilder(header).Byte1(100).B},
      {"an object type without class", TBytesBuilder(pageRecord).Byte1(7).Byte1(0).Int4(0).B},
      {"an object of a missing page", TBytesBuilder(pageRecord).Byte1(0).Byte1(9).Int4(0).B},
      {"a text longer than the stream", TBytesBuilder().Byte1(25).Word2(0).Word2(0).Word2(0xFFFF).Raw("0123456789").B},
      {"an end position beyond the stream", TBytesBuilder(pageRecord).Byte1(0).Byte1(0).Int4(1 << 30).B},
      {"a huge dictionary count", TBytesBuilder(header).Byte1(254).Word2(0xFFFE).Int4(0x7FFFFFFF).B},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    TfrReport r(nullptr);
    Fill(r);
    Load(r, c.Bytes);
    ASSERT_EQ(Boxes.size(), 1u) << c.What;
    EXPECT_EQ(Boxes[0].Text, "不支持的FRF格式") << c.What;
    EXPECT_EQ(Boxes[0].Caption, "错误");
    ASSERT_EQ(r.Pages()->Count(), 1) << c.What;
    EXPECT_EQ(r.Pages()->Page(0)->ObjectCount(), 0) << c.What;
    EXPECT_EQ(r.Dictionary()->Variables->Count(), 0) << c.What;
  }
}

// A kind outside the kinds there are (of a band, a frame style, a band alignment, a blob, a
// page, an orientation) is damage: the whole file is refused as a damaged one, not only the
// object that holds it, so that no object of an unknown kind reaches a run.
TEST_F(FrReportStream, KindsOutsideTheirRangeRefuseTheFile) {
  const struct {
    const char* What;
    std::function<void(TfrReport&)> Spoil;
  } cases[] = {
      {"band kind 23", [](TfrReport& r) { static_cast<TfrBandView*>(r.FindObject("Band5"))->SetBandType(23); }},
      {"band kind 65535", [](TfrReport& r) { static_cast<TfrBandView*>(r.FindObject("Band5"))->SetBandType(65535); }},
      {"frame style 6", [](TfrReport& r) { r.FindObject("Memo1")->FrameStyle = 6; }},
      {"band alignment 8", [](TfrReport& r) { r.FindObject("Line1")->BandAlign = 8; }},
      {"blob type 4", [](TfrReport& r) { static_cast<TfrPictureView*>(r.FindObject("Picture1"))->BlobType = 4; }},
      {"page type 2", [](TfrReport& r) { r.Pages()->Page(1)->Type = 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Boxes.clear();
    TfrReport source(nullptr);
    Fill(source);
    c.Spoil(source);
    const String bytes = Save(source);
    TfrReport r(nullptr);
    Load(r, bytes);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "不支持的FRF格式");
    ASSERT_EQ(r.Pages()->Count(), 1);
    EXPECT_EQ(r.Pages()->Page(0)->ObjectCount(), 0);
  }
  // An orientation other than portrait (0) and landscape (1).
  TfrReport source(nullptr);
  Fill(source);
  String bytes = Save(source);
  // The version, two words, the printer name (a length, 1 and a 0), the page tag; in the page
  // record the marker, size, width, height and four margins, then the orientation byte.
  const std::size_t orientation = 1 + 2 + 2 + 4 + 1 + 4 + 3 * 4 + 4 * 4;
  ASSERT_EQ(bytes[orientation], 1);
  bytes[orientation] = 2;
  Boxes.clear();
  TfrReport r(nullptr);
  Load(r, bytes);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(r.Pages()->Page(0)->ObjectCount(), 0);
}

// Positions and sizes are any 32-bit numbers in the file; those beyond the drawing range load
// at its edge, so that sums of two stay in range wherever the engine adds them.
TEST_F(FrReportStream, PositionsBeyondTheDrawingRangeLoadAtItsEdge) {
  TfrReport source(nullptr);
  Fill(source);
  TfrView* memo = source.FindObject("Memo1");
  memo->SetViewBounds(2000000000, -2000000000, 2147483647, 5);
  static_cast<TfrMemoView*>(memo)->LineSpacing = -2147483647 - 1;
  source.Pages()->Page(0)->LeftMargin = 2100000000;
  TfrReport r(nullptr);
  Load(r, Save(source));
  EXPECT_TRUE(Boxes.empty());
  auto* back = static_cast<TfrMemoView*>(r.FindObject("Memo1"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Left, MaxCoord);
  EXPECT_EQ(back->Top, -MaxCoord);
  EXPECT_EQ(back->Width, MaxCoord);
  EXPECT_EQ(back->Height, 5);
  EXPECT_EQ(back->LineSpacing, -MaxCoord);
  EXPECT_EQ(r.Pages()->Page(0)->LeftMargin, MaxCoord);
}

TEST_F(FrReportStream, AStreamCutAnywhereNeverCrashes) {
  TfrReport good(nullptr);
  Fill(good);
  String valid = Save(good);
  for (std::size_t n = 1; n < valid.size(); ++n) {
    Boxes.clear();
    TfrReport r(nullptr);
    Load(r, valid.substr(0, n));
    EXPECT_GE(r.Pages()->Count(), 1) << n;
    // A cut inside the information or a record is refused; a cut between records leaves
    // the records before it.
    if (!Boxes.empty()) { EXPECT_EQ(r.Pages()->Page(0)->ObjectCount(), 0) << n; }
  }
}

TEST_F(FrReportStream, UnknownClassesAreListedAndTheRestIsRead) {
  TfrReport r(nullptr);
  TfrPage* page = r.Pages()->Add();
  auto* memo = new TfrMemoView;
  memo->Name = "After";
  ClearAddInObjects();
  RegisterAddInObject("TfrOleView", [] { return new TfrControl; }, nullptr, "");
  RegisterAddInObject("TfrChartView", [] { return new TfrControl; }, nullptr, "");
  for (const char* cls : {"TfrOleView", "TfrChartView"}) {
    std::unique_ptr<TfrView> v(CreateViewByType(10, cls));
    v->Name = String(cls).substr(3);
    page->AddObject(v.release());
  }
  page->AddObject(memo);
  const String bytes = Save(r);
  ClearAddInObjects();
  TfrReport back(nullptr);
  Load(back, bytes);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text,
            "报表中含有下列没有安装的组件：\rTfrOleView\rTfrChartView\r"
            "请把这些组件加入到项目中。");
  ASSERT_EQ(back.Pages()->Count(), 1);
  EXPECT_NE(back.FindObject("After"), nullptr);
  EXPECT_FALSE(frState().ErrorFlag);
}

TEST_F(FrReportStream, AnEmptyStreamChangesNothing) {
  TfrReport r(nullptr);
  Fill(r);
  Load(r, "");
  EXPECT_EQ(r.Pages()->Count(), 2);
  EXPECT_TRUE(Boxes.empty());
}

// ================================================================ the dictionary

class FrDictionary : public TEngineTest {};

TEST_F(FrDictionary, TheOldestFormBecomesVariablesWithValues) {
  TBytesBuilder b;
  b.Int4(3);
  // kind 1: a field of a data set; kind 2 number 1: a value; kind 2 number 3: special 1 (TIME).
  b.Byte1(1).Int4(0).Byte1(3).Raw("Qry").Byte1(4).Raw("Code").Byte1(4).Raw("Code");
  b.Byte1(2).Int4(1).Byte1(0).Byte1(2).Raw("42").Byte1(3).Raw("Num");
  b.Byte1(2).Int4(3).Byte1(0).Byte1(0).Byte1(3).Raw("Now");
  b.Z("Fields\r Code\r Num\r Now");
  std::unique_ptr<TMemoryStream> m(StreamOf(b.B));
  frState().StreamVersion = 22;
  TfrDataDictionary d;
  d.LoadFromStream(m.get());
  TfrVariables& v = *d.Variables;
  ASSERT_EQ(v.Count(), 4);
  // The first name had no blank, so every name's blank is toggled.
  EXPECT_EQ(VarToStr(v.Variable("Code")), "Qry.\"Code\"");
  EXPECT_EQ(VarToStr(v.Variable("Num")), "42");
  EXPECT_EQ(VarToStr(v.Variable("Now")), "TIME");
  EXPECT_EQ(v.IndexOf(" Fields"), 0);
  EXPECT_EQ(d.FieldAliases->Count(), 0);
  EXPECT_EQ(m->Position(), m->Size());
}

TEST_F(FrDictionary, TheMinusOneFormDropsDeadAliasesAndEmptySources) {
  TBytesBuilder b;
  b.Word2(0xFFFF);
  b.Int4(1).Counted(" V").Counted("1+1");
  b.Int4(2).Counted("Gone").Counted("NoSuchSet.\"X\"").Counted("Blank").Counted("");
  b.Int4(2).Counted("Band1").Counted("").Counted("Band2").Counted("Qry");
  std::unique_ptr<TMemoryStream> m(StreamOf(b.B));
  TfrDataDictionary d;
  d.LoadFromStream(m.get());
  EXPECT_EQ(d.Variables->Count(), 1);
  EXPECT_EQ(d.FieldAliases->Count(), 1);
  EXPECT_EQ(d.FieldAliases->Name(0), "Blank");
  EXPECT_EQ(d.BandSourceList->Count(), 1);
  EXPECT_EQ(d.BandSourceList->Name(0), "Band2");
}

}  // namespace
