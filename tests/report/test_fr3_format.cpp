// The .fr3 format: what a report writes, that what it writes reads back the same, how each
// kind of attribute is read, and what a damaged or hostile file does to a report.
#include "ReportTestUtil.h"
#include "MetafileSamples.h"
#include "TempFolder.h"
#include "TestViews.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/SharedBytes.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Jpeg.h"
#include "gui/MessageBox.h"
#include "gui/metafile/ForeignMetafile.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/common/frxRes.h"
#include "report/model/frxVariables.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// A root that writes the components it owns, as a data module does.
class TFr3Holder : public TComponent {
  KELM_CLASS(TFr3Holder, TComponent)
public:
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent()) proc(Components(i));
  }
};

}  // namespace

KELM_PUBLISH(TFr3Holder) {}

namespace {

const char* const kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// A report that reports its load errors silently, so tests read them from Errors.
struct TSilentReport : TfrxReport {
  explicit TSilentReport(TComponent* AOwner = nullptr) : TfrxReport(AOwner) {
    EngineOptions()->SetNewSilentMode(simSilent);
  }
};

String Fr3(const String& ReportAttributes, const String& Children) {
  return String(kHeader) + "<TfrxReport" + ReportAttributes + ">\r\n" + Children + "</TfrxReport>\r\n";
}

// ---------------------------------------------------------------- writing

// The report the element tree writes: the document the save wrote before it wrote its text
// straight from the objects. A report without a password, so its save changes nothing first.
String TreeText(TfrxReport& r, bool SaveDefaultValues) {
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(&r);
  serializer.SetSaveDefaultValues(SaveDefaultValues);
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  serializer.WriteTree(&r, true, doc.Root());
  TMemoryStream s;
  doc.WriteToStream(&s);
  return String(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// A report with a bit of everything a definition holds: pages, bands with and without
// children, text objects whose texts and lists need escaping, sub-objects, references, floats
// whole and not, sets, enumerations, strings, collections and defined properties.
void FillVariedReport(TfrxReport& r, TComponent* Holder, int Memos) {
  auto* ds = new TfrxDBDataset(Holder);
  ds->SetName("frxDBDataset1");
  ds->SetUserName("G");
  r.DataSets()->AddDataSet(ds);
  r.ReportOptions()->SetAuthor("张三 & <Co> \"q\"\r\nx");
  r.ScriptText()->SetText("begin\r\n  ShowMessage('\"<&>\"');\r\nend.");
  r.Variables()->SetVariables("Rate", "1.5");
  TfrxStyleItem* style = r.Styles()->AppendItem();
  style->SetName("Title");
  style->Font()->SetStyle(TFontStyles{fsBold});
  auto* page = new TfrxReportPage(&r);
  page->SetName("Page1");
  page->SetLeftMargin(10.5);
  new TfrxReportPage(&r);  // unnamed, childless
  auto* empty = new TfrxMasterData(page);
  empty->SetName("Empty");
  empty->SetHeight(-0.0);
  auto* band = new TfrxMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 18.89765, 718.1107, 37.7953);
  band->SetDataSet(ds);
  band->Font()->SetName("宋体");
  const String texts[] = {"", "[G.\"Name\"] <b>合计</b>", "one\r\ntwo\r\n", "tab\there\n", "a&b<c>d\"e\rf"};
  for (int i = 0; i < Memos; ++i) {
    auto* memo = new TfrxMemoView(band);
    memo->SetName("Memo" + IntToStr(i + 1));
    memo->SetBounds(i * 1.25L - 3, i % 7 == 0 ? 1e15L : i, 94.48825, 1.0L + 1e-18L);
    memo->SetText(texts[i % 5]);
    memo->SetHAlign(i % 2 ? haRight : haLeft);
    memo->SetRotation(i % 4 * 90);
    memo->SetColor(i % 3 ? clNone : TColor(0x123456));
    memo->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftTop});
    memo->DisplayFormat()->SetFormatStr("%2.2f \"&\"");
    memo->Highlight()->SetCondition("Value > 0");
  }
  auto* view = new TTestView(band);
  view->SetName("View1");
  view->SetDataSet(ds);
  view->Lines()->SetText("一\r\n\r\n\"two\" & <three>\r\n");
  view->SetObjectText(u"x\n");
  view->SetOnBeforePrint("View1OnBeforePrint");
  view->SetRestrictions(TfrxRestrictions{rfDontMove, rfDontSize});
}

// Both texts around where they part, for a failure message shorter than two whole reports.
String AroundFirstDifference(const String& Expected, const String& Actual) {
  std::size_t at = 0;
  while (at < Expected.size() && at < Actual.size() && Expected[at] == Actual[at]) ++at;
  const std::size_t from = at > 200 ? at - 200 : 0;
  return "expected ..." + Expected.substr(from, 400) + "\nactual ..." + Actual.substr(from, 400);
}

// The save writes its text straight from the objects; it must be the element tree's text byte
// for byte, with default values left out or written, and past the size it writes in pieces.
TEST(Fr3Format, TheSavedTextIsTheElementTreesTextByteForByte) {
  const struct {
    int Memos;
    bool SaveDefaultValues;
  } cases[] = {{5, false}, {5, true}, {400, false}, {400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Memos << " memos, defaults " << c.SaveDefaultValues);
    TComponent holder(nullptr);
    auto* r = new TSilentReport(&holder);
    FillVariedReport(*r, &holder, c.Memos);
    const String saved = SaveText(*r, c.SaveDefaultValues);
    if (c.Memos > 100) {
      EXPECT_GT(saved.size(), 64u * 1024u);
    }
    const String tree = TreeText(*r, c.SaveDefaultValues);
    EXPECT_TRUE(saved == tree) << AroundFirstDifference(tree, saved);
    // And it is a definition: it reads back without errors to the same text.
    auto* back = new TSilentReport(&holder);
    LoadText(*back, saved);
    EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text();
    const String again = SaveText(*back, c.SaveDefaultValues);
    EXPECT_TRUE(again == saved) << AroundFirstDifference(saved, again);
  }
}

// A report saved onto a FIFO (or anything else that is no regular file) is refused with the
// name in the message; the FIFO stays a FIFO and nothing is left beside it.
TEST(Fr3Format, ASaveOntoAFifoIsRefusedAndLeavesItAFifo) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "report.fr3").c_str(), 0666), 0);
  TfrxReport r(nullptr);
  String message;
  try {
    r.SaveToFile(dir / "report.fr3");
  } catch (const Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "无法创建文件“" + dir / "report.fr3" + "”。这不是普通文件");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "report.fr3").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

TEST(Fr3Format, ANewReportIsOneElementWithItsStatedOptionsAndThreeEmptyCollections) {
  TfrxReport r(nullptr);
  String expected = String(kHeader) +
                    "<TfrxReport Version=\"3.23.7\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Zude Vizerav\"" +
                    " PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"预设\"" +
                    " ReportOptions.CreateDate=\"" + FloatToStr(r.ReportOptions()->CreateDate()) + "\"" +
                    " ReportOptions.Description.Text=\"\"" + " ReportOptions.LastChange=\"" +
                    FloatToStr(r.ReportOptions()->LastChange()) + "\"" +
                    " ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"" +
                    " PropData=\"0844617461736574730100095661726961626C65730100055374796C650100\"/>\r\n";
  EXPECT_EQ(SaveText(r), expected);
}

TEST(Fr3Format, FloatsUseAPointWhateverTheLocaleAndReadEitherSeparator) {
  TfrxReport r(nullptr);
  auto* v = new TTestView(&r);
  v->SetName("View1");
  v->SetLeft(1.5);
  FormatSettings().DecimalSeparator = ',';
  TScopeExit reset([] { ResetFormatSettings(); });
  String text = SaveText(r);
  EXPECT_NE(text.find(" Left=\"1.5\""), String::npos) << text;

  TSilentReport back;
  LoadText(back, text);
  ASSERT_EQ(back.ObjectCount(), 1);
  EXPECT_EQ(back.Objects(0)->Left(), 1.5);
}

// Whole numbers take a shorter way to their text than other floats; every value must still
// come out as the general float text writes it.
TEST(Fr3Format, FloatsAreWrittenAsTheGeneralFloatTextWhetherWholeOrNot) {
  const long double values[] = {0.0L, -0.0L, 1, -1, 14, -14, 250.5L, 1e-5L, 0.1L, 123456789012345.0L,
                                -999999999999999.0L, 1e15L, -1e15L, 1e16L, 9007199254740993.0L, 3e300L, 1e-300L,
                                // whole as doubles, not as long doubles
                                1.0L + 1e-18L, 4096.0L - 1e-16L, -7.0L - 1e-17L};
  for (long double value : values) {
    TfrxReport r(nullptr);
    auto* v = new TTestView(&r);
    v->SetName("View1");
    v->SetLeft(value);
    TfrxXMLSerializer s(nullptr);
    s.SetOwner(&r);
    String text = s.PropsToAttributes(v, String());
    TFormatSettings point;
    point.DecimalSeparator = '.';
    const String expected = " Left=\"" + FloatToStr(value, point) + "\"";
    EXPECT_NE(text.find(expected), String::npos) << text << " / " << expected;
    EXPECT_EQ(FloatToXMLText(value), FloatToStr(value, point));  // the clipboard's positions
  }
}

// A text object hands the serializer its UTF-8 lines without the round trip through UTF-16;
// the file must get the text that round trip gives, for bytes that are no UTF-8 too.
TEST(Fr3Format, ATextObjectsFileTextIsItsTextThroughUtf16) {
  const String texts[] = {"", "abc", "\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80", "one\r\ntwo\r\n", "a&b<\"c\">",
                          "\xB2\xE2\xCA\xD4", "\x80tail", "cut \xE4\xB8"};
  for (const String& text : texts) {
    TfrxReport r(nullptr);
    auto* memo = new TfrxMemoView(&r);
    memo->SetName("Memo1");
    memo->Memo()->SetText(text);
    EXPECT_EQ(memo->ObjectTextUtf8(), Utf16ToUtf8(memo->ObjectText())) << text;
    TfrxXMLSerializer s(nullptr);
    s.SetOwner(&r);
    String written = s.PropsToAttributes(memo, String());
    String through = Utf16ToUtf8(memo->ObjectText());
    if (through.size() >= 2 && through.compare(through.size() - 2, 2, "\r\n") == 0) through.resize(through.size() - 2);
    EXPECT_NE(written.find(" Text=\"" + XMLEscapeText(through) + "\""), String::npos) << written;
  }
}

TEST(Fr3Format, ADataSetItemIsAnAttributeTextInTheListFormAndLoadsBack) {
  TComponent holder(nullptr);
  auto* ds = new TfrxDBDataset(&holder);
  ds->SetName("Customers1");
  ds->SetUserName("Customers");
  auto* r = new TfrxReport(&holder);
  r->DataSets()->AddDataSet(ds);
  String text = SaveText(*r);

  // The list form: list, item list, long string of the attribute text, two ends.
  String attrs = " DataSet=\"Customers1\" DataSetName=\"Customers\"";
  String hex = "084461746173657473" "0101" "0C" + IntToHex(static_cast<int>(attrs.size()), 2) + "000000";
  String item;
  for (unsigned char c : attrs) item += IntToHex(c, 2);
  EXPECT_NE(text.find(hex + item + "0000"), String::npos) << text;

  auto* back = new TSilentReport(&holder);
  LoadText(*back, text);
  ASSERT_EQ(back->DataSets()->Count(), 1);
  EXPECT_EQ(back->DataSets()->Items(0)->DataSet(), ds);
  EXPECT_EQ(back->DataSets()->Items(0)->DataSetName(), "Customers");
  EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text();
}

// A tree with everything the format carries: nested objects, fonts that inherit and fonts of
// their own, lists, enumerations, sets, a frame, texts with markup characters and Chinese, a
// reference to a data set of the data module, variables and styles.
TEST(Fr3Format, ATreeSavedLoadedAndSavedAgainIsTheSameTextWithItsReferencesResolved) {
  TComponent holder(nullptr);
  auto* ds = new TfrxDBDataset(&holder);
  ds->SetName("frxDBDataset5");
  ds->SetUserName("G");
  auto* r = new TSilentReport(&holder);
  r->DataSets()->AddDataSet(ds);
  r->SetDataSet(ds);
  r->ReportOptions()->SetAuthor("张三 & <Co>");
  r->ScriptText()->SetText("begin\r\n  ShowMessage('\"hi\"');\r\nend.");
  r->Variables()->SetVariables(" 分类", Null());
  r->Variables()->SetVariables("Rate", "1.5");
  TfrxStyleItem* style = r->Styles()->AppendItem();
  style->SetName("Title");
  style->Font()->SetStyle(TFontStyles{fsBold});
  style->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftTop});

  auto* band = new TTestView(r);
  band->SetName("Band1");
  band->SetBounds(0, 18.89765, 718.1107, 37.7953);
  band->Font()->SetName("宋体");
  auto* memo = new TTestView(band);
  memo->SetName("Memo1");
  memo->SetBounds(10, 0, 94.48825, 18.9);
  memo->SetAlign(baWidth);
  memo->SetDataSet(ds);
  memo->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  memo->Lines()->SetText("一\r\n\"two\"\r\n");
  memo->SetObjectText(u"[G.\"GoodsName\"] <b>合计</b>\r\n");
  memo->SetOnBeforePrint("Memo1OnBeforePrint");
  memo->SetRestrictions(TfrxRestrictions{rfDontMove, rfDontSize});
  memo->SetTag(7);
  auto* plain = new TTestView(band);
  plain->SetName("Memo2");
  plain->SetStyle("Title");

  String first = SaveText(*r);
  EXPECT_NE(first.find("Frame.Typ=\"15\""), String::npos);  // sets as bit masks
  EXPECT_NE(first.find("Align=\"baWidth\""), String::npos);
  EXPECT_NE(first.find("Font.Name=\"宋体\""), String::npos);
  EXPECT_EQ(first.find("<TfrxReport Name"), String::npos);  // the root has no name

  auto* back = new TSilentReport(&holder);
  LoadText(*back, first);
  EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text();
  EXPECT_EQ(SaveText(*back), first);

  auto* memo2 = dynamic_cast<TTestView*>(back->FindObject("memo1"));
  ASSERT_NE(memo2, nullptr);
  EXPECT_EQ(memo2->Parent(), back->FindObject("Band1"));
  EXPECT_EQ(memo2->DataSet(), ds);
  EXPECT_EQ(memo2->ObjectText(), u"[G.\"GoodsName\"] <b>合计</b>");  // one line end dropped
  EXPECT_EQ(memo2->Lines()->CommaText(), "一,\"\"\"two\"\"\"");
  EXPECT_EQ(memo2->Font()->Name(), "宋体");  // inherited from the band again
  EXPECT_TRUE(memo2->ParentFont());
  EXPECT_EQ(memo2->Tag(), 7);
  EXPECT_EQ(back->DataSet(), ds);
  EXPECT_EQ(back->ReportOptions()->Author(), "张三 & <Co>");
  EXPECT_EQ(back->Variables()->GetVariables("rate").AsString(), "1.5");
  ASSERT_EQ(back->Styles()->Count(), 1);
  EXPECT_EQ(back->Styles()->ItemAt(0)->Frame()->Typ(), (TfrxFrameTypes{ftLeft, ftTop}));
}

TEST(Fr3Format, CollectionsInThePlatformsFormReadWithTheirHighBytesDecoded) {
  // Variables as a form's stream once held them: the platform's collection value, the name's
  // GBK bytes stored as byte 1 and the byte less 128.
  String hex = "095661726961626C6573" "0E" "01" "044E616D65" "06" "04" "01370156" "00" "00";
  TSilentReport r;
  LoadText(r, Fr3(" PropData=\"" + hex + "\"", ""));
  ASSERT_EQ(r.Variables()->Count(), 1);
  EXPECT_EQ(r.Variables()->ItemAt(0)->Name(), "分");
  EXPECT_EQ(DecodeItemString("a\x01"), "a\x01");  // a 1 at the very end stays
}

// ---------------------------------------------------------------- reading attributes

struct TAttributeCase {
  const char* Attributes;
  const char* Expect;   // what the view holds afterwards, as "Left|Top|Tag|DataSet|Lines"
  bool ErrorLine;       // whether Errors names Memo1
};

String Describe(TTestView* v) {
  return FloatToStr(v->Left()) + "|" + FloatToStr(v->Top()) + "|" + IntToStr(v->Tag()) + "|" +
         (v->DataSet() ? v->DataSet()->Name() : String("-")) + "|" + v->Lines()->CommaText();
}

TEST(Fr3Format, AttributesOfEachKindAndTheirFailures) {
  const TAttributeCase cases[] = {
      {" l=\"10\"", "10|0|0|-|", false},
      {" Left=\"1,5\" Top=\"2.25\"", "1.5|2.25|0|-|", false},
      {" Left=\"1\"Top=\"2\"", "1|2|0|-|", false},  // no blank between them
      {" Left=\"1\"  Top=\"2\"", "1|2|0|-|", false},
      {" Tag=\"x\"", "0|0|0|-|", true},
      {" Tag=\"3\" Left=\"nan\" Top=\"4\"", "0|4|3|-|", true},  // the rest goes on
      {" Left=\"inf\"", "0|0|0|-|", true},
      {" DataSet=\"Customers1\"", "0|0|0|Customers1|", false},
      // A name nothing answers to leaves the reference unassigned, unreported.
      {" DataSet=\"Nobody\"", "0|0|0|-|", false},
      {" DataSet.UserName=\"x\"", "0|0|0|-|", false},  // a reference is not a sub-object
      {" DataSet=\"Customers1\" DataSet.UserName=\"x\"", "0|0|0|Customers1|", false},
      {" DataSetName=\"NoSuchData\"", "0|0|0|-|", false},
      {" Lines.Text=\"a&#13;&#10;b\"", "0|0|0|-|a,b", false},
      {" Align=\"4\"", "0|0|0|-|", false},
      {" Align=\"baSideways\"", "0|0|0|-|", true},
      {" Frame.Typ=\"banana\"", "0|0|0|-|", true},
      {" NoSuchProperty=\"1\" Font.NoSuch.Deeper=\"1\"", "0|0|0|-|", false},
  };
  TComponent holder(nullptr);
  auto* ds = new TfrxDBDataset(&holder);
  ds->SetName("Customers1");
  ds->SetUserName("Customers");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attributes);
    auto* r = new TSilentReport(&holder);
    LoadText(*r, Fr3("", String("  <TTestView Name=\"Memo1\"") + c.Attributes + "/>\r\n"));
    auto* v = dynamic_cast<TTestView*>(r->FindObject("Memo1"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Describe(v), c.Expect);
    bool named = r->Errors()->Count() > 0 && StartsStr("Memo1.", r->Errors()->Strings(0));
    EXPECT_EQ(named, c.ErrorLine) << r->Errors()->Text();
    delete r;
  }
  // The enumeration that a name or a number gives.
  auto* r = new TSilentReport(&holder);
  LoadText(*r, Fr3("", "  <TTestView Name=\"A\" Align=\"baClient\"/>\r\n  <TTestView Name=\"B\" Align=\"3\"/>\r\n"));
  EXPECT_EQ(dynamic_cast<TTestView*>(r->FindObject("A"))->Align(), baClient);
  EXPECT_EQ(dynamic_cast<TTestView*>(r->FindObject("B"))->Align(), baCenter);
}

// A number or a name is converted where it stands in the text unless an entity must be decoded
// first: every form must come out as the decoded text says, in either way (the values worked
// out from the texts by hand; a zero's sign as the text gives it).
TEST(Fr3Format, NumbersAndNamesReadAsTheirDecodedTextsSay) {
  struct TCase {
    const char* Attributes;
    long double Left, Top;
    bool LeftNegative, TopNegative;
    Int64 Tag;
    TfrxAlign Align;
  };
  const TCase cases[] = {
      {" Left=\"160\" Top=\"-12\" Tag=\"7\" Align=\"baClient\"", 160, -12, false, true, 7, baClient},
      {" Left=\"-0\" Top=\"007\" Tag=\"-5\" Align=\"3\"", 0, 7, true, false, -5, baCenter},
      {" Left=\"0\" Top=\"999999999999999\"", 0, 999999999999999.0L, false, false, 0, baNone},
      {" Left=\"1234567890123456\" Top=\"-9007199254740992\"", 1234567890123456.0L, -9007199254740992.0L, false,
       true, 0, baNone},
      {" Left=\"1,5\" Top=\" 12 \" Tag=\" 42 \" Align=\" baWidth \"", 1.5L, 12, false, false, 42, baWidth},
      {" Left=\"&#49;2\" Top=\"-&#48;\" Tag=\"&#52;2\" Align=\"&#98;aLeft\"", 12, 0, false, true, 42, baLeft},
      {" l=\"-0\" t=\"&#50;5\"", 0, 25, true, false, 0, baNone},
      {" l=\"-3\" t=\"0.25\" Tag=\"06\"", -3, 0.25L, true, false, 6, baNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attributes);
    TSilentReport r;
    LoadText(r, Fr3("", String("  <TTestView Name=\"Memo1\"") + c.Attributes + "/>\r\n"));
    auto* v = dynamic_cast<TTestView*>(r.FindObject("Memo1"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Left(), c.Left);
    EXPECT_EQ(std::signbit(v->Left()), c.LeftNegative);
    EXPECT_EQ(v->Top(), c.Top);
    EXPECT_EQ(std::signbit(v->Top()), c.TopNegative);
    EXPECT_EQ(v->Tag(), c.Tag);
    EXPECT_EQ(v->Align(), c.Align);
    EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
  }
}

// A source text read once and applied to many objects must build what reading
// "source attributes" as one text builds: the same properties, text and error lines.
struct TParsedCase {
  const char* Source;
  const char* Element;
};

TEST(Fr3Format, ASourceTextReadOnceBuildsWhatReadingItAsTextBuilds) {
  const TParsedCase cases[] = {
      {"TTestView Left=\"1\" Top=\"2\" Width=\"30\" Height=\"4\" Align=\"baWidth\"", ""},
      {"TTestView Left=\"1\" Top=\"2\" Width=\"30\"", "l=\"7\" t=\"8\" w=\"9\" h=\"10\""},
      {"TTestView Left=\"1\" Top=\"2\"", "Left=\"5\""},  // the element wins
      {"TTestView ParentFont=\"False\" Font.Name=\"Courier New\" Font.Height=\"-16\" Font.Style=\"1\"", ""},
      {"TTestView Frame.Typ=\"15\" Frame.Color=\"255\" Frame.Style=\"fsDash\" Frame.Width=\"2.5\"", "Frame.Color=\"0\""},
      {"TTestView Lines.Text=\"a&#13;&#10;b\" Style=\"Header\"", ""},
      {"TTestView DataSet=\"Customers1\" DataSetName=\"Customers\"", ""},
      {"TTestView DataSetName=\"NoSuchData\"", ""},
      {"TTestView DataSet=\"Nobody\"", ""},
      {"TTestView DataSet.UserName=\"x\" NoSuchProperty=\"1\" Font.NoSuch.Deeper=\"1\"", ""},
      {"TTestView Tag=\"x\" Left=\"nan\" Top=\"4\" Width=\"inf\"", ""},
      {"TTestView Align=\"baSideways\" Frame.Typ=\"banana\" Visible=\"False\"", ""},
      {"TTestView Restrictions=\"3\" OnBeforePrint=\"Memo1OnBeforePrint\"", ""},
      // Numbers and names in every form: plain, blank around them, an entity inside, a zero's sign.
      {"TTestView Left=\"-0\" Top=\" 12 \" Width=\"&#49;5\" Height=\"1,5\" Tag=\"&#52;2\" Align=\" baClient \"", ""},
      {"TTestView Left=\"160\" Top=\"-&#48;\" Tag=\" -7 \" Align=\"&#98;aLeft\" Restrictions=\"&#51;\"", ""},
      // The text of a text object: from the source, replaced by the element's in any form.
      {"TTestView Text=\"[Rows.&#34;N&#34;] 合计\"", ""},
      {"TTestView Text=\"[Rows.&#34;N&#34;]\"", "u=\"&#60;12&#62;\""},
      {"TTestView Text=\"[Rows.&#34;N&#34;]\"", "x=\"abc\""},
      {"TTestView Text=\"[Rows.&#34;N&#34;]\"", "Text=\"d\" Left=\"3\""},
      {"TTestView Text=\"keep\"", "Style=\"u\" Left=\"1\"Top=\"2\""},  // a value is no name
      {"TfrxMemoView Left=\"10\" Width=\"220\" Height=\"21\" Frame.Style=\"fsSolid\" Text=\"HT[Rows.&#34;N&#34;]\"", "u=\"HT1\""},
      {"TfrxMemoView Text=\"a&#13;&#10;b\" HAlign=\"haRight\" DisplayFormat.FormatStr=\"%2.2f\"", ""},
      {"TfrxMasterData Height=\"21\" Width=\"718.1107\" ColumnWidth=\"0\" DataSetName=\"Customers\"", "t=\"42\""},
      {"TTestView", "Left=\"3\""},
  };
  TComponent holder(nullptr);
  auto* ds = new TfrxDBDataset(&holder);
  ds->SetName("Customers1");
  ds->SetUserName("Customers");
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.Source) + " + " + c.Element);
    TSilentReport r(&holder);
    TfrxXMLSerializer byText(nullptr), byParsed(nullptr);
    TfrxComponent* expected = byText.ObjectFromText(&r, String(c.Source) + " " + c.Element);
    std::unique_ptr<TfrxParsedAttributes> parsed = TfrxParsedAttributes::Parse(c.Source);
    ASSERT_NE(parsed, nullptr);
    // Applied twice: what the first object was given must not change what the second gets.
    for (int round = 0; round < 2; ++round) {
      TfrxComponent* built =
          byParsed.ObjectFromParsed(&r, *parsed, c.Element, AttributesSetObjectText(c.Element));
      ASSERT_NE(built, nullptr);
      EXPECT_EQ(built->ClassType(), expected->ClassType());
      EXPECT_EQ(byParsed.ObjectToText(built), byText.ObjectToText(expected));
      EXPECT_EQ(built->ObjectText(), expected->ObjectText());
      EXPECT_EQ(built->Font()->Name(), expected->Font()->Name());
      EXPECT_FALSE(built->IsLoading());
    }
    EXPECT_EQ(byParsed.Errors()->Text(), byText.Errors()->Text());
  }
  // Classes that cannot be made are left to the text path, which raises.
  EXPECT_EQ(TfrxParsedAttributes::Parse("TfrxNoSuchView Left=\"1\""), nullptr);
  EXPECT_EQ(TfrxParsedAttributes::Parse("TADOConnection"), nullptr);
}

TEST(Fr3Format, TextsAreUtf8AndOlderGbkValuesStillRead) {
  String gbkName = Utf8ToGbk("宋体");
  TSilentReport r;
  LoadText(r, Fr3(" ReportOptions.Author=\"" + Utf8ToGbk("李四") + "\"",
                  "  <TTestView Name=\"M\" ParentFont=\"False\" Font.Name=\"" + gbkName +
                      "\" u=\"&#60;合计&#62;\"/>\r\n"));
  EXPECT_EQ(r.ReportOptions()->Author(), "李四");
  auto* v = dynamic_cast<TTestView*>(r.FindObject("M"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Font()->Name(), "宋体");
  EXPECT_EQ(v->ObjectText(), u"<合计>");
}

TEST(Fr3Format, OnlyReportObjectsAreMadeFromAFile) {
  const char* const cases[] = {"TfrxFoo", "TADOConnection", "TfrxReport", "TStringList"};
  for (const char* cls : cases) {
    SCOPED_TRACE(cls);
    TSilentReport r;
    LoadText(r, Fr3("", String("  <TTestView Name=\"A\"/>\r\n  <") + cls +
                            " Name=\"X\">\r\n    <TTestView Name=\"Inside\"/>\r\n  </" + cls +
                            ">\r\n  <TTestView Name=\"B\"/>\r\n"));
    ASSERT_EQ(r.Errors()->Count(), 1);
    EXPECT_EQ(r.Errors()->Strings(0), String("不明的类别 ") + cls);
    EXPECT_NE(r.FindObject("A"), nullptr);
    EXPECT_NE(r.FindObject("B"), nullptr);
    EXPECT_EQ(r.FindObject("X"), nullptr);
    EXPECT_EQ(r.FindObject("Inside"), nullptr);  // the subtree goes with it
    EXPECT_EQ(r.ComponentCount(), 2);
  }
  // A paste of anything but a report object is refused as an unknown class.
  TfrxReport r(nullptr);
  TfrxXMLSerializer s(nullptr);
  EXPECT_THROW(s.ObjectFromText(&r, "TADOConnection Name=\"X\""), EClassNotFound);
  EXPECT_EQ(s.ObjectFromText(&r, "  "), nullptr);
  TfrxComponent* pasted = s.ObjectFromText(&r, "TTestView Name=\"P1\" Left=\"3\"");
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Parent(), &r);
  EXPECT_EQ(pasted->Left(), 3);
  EXPECT_FALSE(pasted->IsLoading());
}

TEST(Fr3Format, ADuplicateNameIsAnErrorLineAndTheObjectStaysUnnamed) {
  TSilentReport r;
  LoadText(r, Fr3("", "  <TTestView Name=\"Memo1\"/>\r\n  <TTestView Name=\"MEMO1\" Left=\"5\"/>\r\n"));
  ASSERT_EQ(r.ObjectCount(), 2);
  EXPECT_EQ(r.Objects(1)->Name(), "");
  EXPECT_EQ(r.Objects(1)->Left(), 5);
  ASSERT_EQ(r.Errors()->Count(), 1);
  EXPECT_EQ(r.Errors()->Strings(0), "TTestView.Name: 名称重复");
}

// ---------------------------------------------------------------- what a file may change

TEST(Fr3Format, AFileChangesTheContentAndOnlyFiveOptions) {
  TSilentReport r;
  r.SetIniFile("C:\\mine.ini");
  r.EngineOptions()->SetMaxMemSize(33);
  r.PreviewOptions()->SetZoom(2);
  LoadText(r, Fr3(" Version=\"2.0\" ShowProgress=\"False\" OldStyleProgress=\"True\" IniFile=\"other.ini\""
                  " EngineOptions.DoublePass=\"True\" EngineOptions.MaxMemSize=\"99\""
                  " PreviewOptions.OutlineVisible=\"True\" PreviewOptions.OutlineWidth=\"200\""
                  " PreviewOptions.Zoom=\"3\" ScriptLanguage=\"JScript\"",
                  ""));
  EXPECT_EQ(r.Version(), "3.23.7");
  EXPECT_TRUE(r.ShowProgress());
  EXPECT_FALSE(r.OldStyleProgress());
  EXPECT_EQ(r.IniFile(), "C:\\mine.ini");
  EXPECT_TRUE(r.EngineOptions()->DoublePass());
  EXPECT_EQ(r.EngineOptions()->MaxMemSize(), 33);
  EXPECT_TRUE(r.PreviewOptions()->OutlineVisible());
  EXPECT_EQ(r.PreviewOptions()->OutlineWidth(), 200);
  EXPECT_EQ(r.PreviewOptions()->Zoom(), 2.0);
  EXPECT_EQ(r.ScriptLanguage(), "JScript");
  EXPECT_EQ(r.EngineOptions()->NewSilentMode(), simSilent);  // the report's own, kept
}

TEST(Fr3Format, APasswordIsStoredTransformedAndARefusedOneEmptiesTheReport) {
  TfrxReport r(nullptr);
  r.ReportOptions()->SetPassword("abc");
  new TTestView(&r);
  String text = SaveText(r);
  EXPECT_NE(text.find("ReportOptions.Password=\"WXY\""), String::npos) << text;
  EXPECT_EQ(r.ReportOptions()->Password(), "abc");  // kept in plain afterwards

  struct TCase {
    bool Answer;
    const char* Typed;
    int Objects;
  };
  for (TCase c : {TCase{false, "", 0}, TCase{true, "abd", 0}, TCase{true, "abc", 1}}) {
    SCOPED_TRACE(c.Typed);
    int asked = 0;
    SetPasswordPrompt([&](String& typed) {
      ++asked;
      typed = c.Typed;
      return c.Answer;
    });
    TSilentReport back;
    LoadText(back, text);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(back.ObjectCount(), c.Objects);
    EXPECT_EQ(back.ReportOptions()->Password(), c.Objects ? "abc" : "");
    if (c.Objects) {
      // Accepted once, it is not asked again until the report is cleared.
      EXPECT_TRUE(back.ReportOptions()->CheckPassword());
      EXPECT_EQ(asked, 1);
    }
  }
  SetPasswordPrompt(nullptr);
  TSilentReport back;  // no password dialog in the program yet: the question is cancelled
  LoadText(back, text);
  EXPECT_EQ(back.ObjectCount(), 0);
}

// ---------------------------------------------------------------- files that cannot be read

TEST(Fr3Format, MissingDamagedAndHostileFiles) {
  TempFolder dir;
  String nested = String(kHeader) + "<TfrxReport>";
  for (int i = 0; i < 100000; ++i) nested += "<TTestView>";
  struct TCase {
    const char* Name;
    String Content;
  };
  const TCase bad[] = {
      {"lt.fr3", String(kHeader) + "<TfrxReport Name=\"a<b\"/>"},
      {"cut.fr3", String(kHeader) + "<TfrxReport>\r\n  <TTestView Name=\"M\" Left=\"1"},
      {"noheader.fr3", "<TfrxReport/>"},
      {"nested.fr3", nested},
  };
  for (const TCase& c : bad) {
    SCOPED_TRACE(c.Name);
    dir.Write(c.Name, c.Content);
    TSilentReport r;
    new TTestView(&r);
    r.DataSets()->Add();
    r.PrintOptions()->SetCopies(3);
    try {
      r.LoadFromFile(dir / c.Name);
      ADD_FAILURE() << "a damaged file must not load silently";
    } catch (const EfrxFormatError& e) {
      EXPECT_NE(e.Message().find(c.Name), String::npos) << e.Message();
      EXPECT_NE(e.Message().find("文件格式无效"), String::npos) << e.Message();
    }
    EXPECT_EQ(r.FileName(), "");
    EXPECT_EQ(r.ObjectCount(), 0);
    EXPECT_EQ(r.DataSets()->Count(), 0);
    EXPECT_EQ(r.PrintOptions()->Copies(), 1);
    ASSERT_EQ(r.Errors()->Count(), 1);
    EXPECT_NE(r.Errors()->Strings(0).find(c.Name), String::npos);
  }

  // Bad PropData: reported, and what came before it stays.
  const char* const propData[] = {
      "0844617461736574730101",            // a list that ends early
      "08446174617365747301010CFFFFFF7F",  // a length far beyond the data
      "ZZ",                                // not hexadecimal
      "08446174617365747301G1",            // a letter that is no digit in the second place of a pair
      "084461746",                         // a digit short of a whole byte
  };
  // Each character just outside the digits' and letters' ranges, and one that is no ASCII (two
  // bytes in place of two digits), amid a long run of sound digits: told as no digits.
  std::vector<String> cases(std::begin(propData), std::end(propData));
  const std::size_t firstOdd = cases.size();
  for (const char* odd : {"/3", ":3", "@3", "G3", "`3", "g3", " 3", "\xC3\xA9"})
    cases.push_back(String("0844617461736574") + odd + "01010000084461746173657473");
  // The same deep in a long value, where a picture's own bytes stand.
  for (std::size_t at : {800, 806, 815})
    for (const char* odd : {"/3", ":3", "@3", "G3", "`3", "g3", "\xC3\xA9"})
      cases.push_back(String(at, '0') + odd + String(at % 2 ? 41 : 40, '0'));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const String& hex = cases[i];
    SCOPED_TRACE(hex);
    TSilentReport r;
    LoadText(r, Fr3(String(" ScriptLanguage=\"JScript\" PropData=\"") + hex + "\"", "  <TTestView Name=\"M\"/>\r\n"));
    EXPECT_EQ(r.ScriptLanguage(), "JScript");
    EXPECT_EQ(r.ObjectCount(), 1);
    ASSERT_EQ(r.Errors()->Count(), 1);
    EXPECT_TRUE(StartsStr("TfrxReport.PropData: ", r.Errors()->Strings(0))) << r.Errors()->Strings(0);
    if (i >= firstOdd) {
      EXPECT_EQ(r.Errors()->Strings(0), "TfrxReport.PropData: 不是十六进制数据");
    }
  }

  // Digits of either case are read: the three empty collections a new report writes.
  {
    TSilentReport r;
    LoadText(r, Fr3(" PropData=\"0844617461736574730100095661726961626c65730100055374796c650100\"", ""));
    EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
  }

  // A missing file: False, an empty report, nothing said.
  TSilentReport r;
  new TTestView(&r);
  EXPECT_FALSE(r.LoadFromFile(dir / "none.fr3"));
  EXPECT_EQ(r.ObjectCount(), 0);
  EXPECT_EQ(r.Errors()->Count(), 0);
}

// A picture's value read from its digits: the graphic holds the very bytes written, below and
// above the length from which the reader keeps a value as bytes, in either case of digits.
TEST(Fr3Format, APicturesDigitsReadBackAsItsBytes) {
  auto digits = [](const String& Bytes, bool Lower) {
    const char* const set = Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    String out;
    for (char c : Bytes) {
      out += set[static_cast<Byte>(c) >> 4];
      out += set[static_cast<Byte>(c) & 15];
    }
    return out;
  };
  auto le32 = [](std::size_t V) {
    return String{char(V & 0xFF), char((V >> 8) & 0xFF), char((V >> 16) & 0xFF), char((V >> 24) & 0xFF)};
  };
  // The stored form: the property Data, a binary value of the class name and the graphic's
  // data (a JPEG picture's after its own length).
  auto stored = [&](const String& Class, const String& Data) {
    const String value = char(Class.size()) + Class + Data;
    return String("\x04" "Data" "\x0A") + le32(value.size()) + value;
  };
  String jpeg;
  {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(40, 30);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < 3 * b.Width(); ++x) b.ScanLine(y)[x] = Byte(x * 7 + y * 13);
    b.ImageChanged();
    TJPEGImage j;
    j.Assign(&b);
    j.JPEGNeeded();
    jpeg.assign(j.Data().begin(), j.Data().end());
  }
  struct TCase {
    const char* Name;
    String Class, Bytes, Data;
    bool Lower;
  };
  const String small = metafile_samples::Emf(), middle = metafile_samples::EmfWithRectangles(300),
               large = metafile_samples::EmfWithRectangles(800);
  ASSERT_LT(2 * middle.size(), MinXmlBinaryDigits);
  ASSERT_GT(2 * large.size(), MinXmlBinaryDigits);
  const TCase cases[] = {
      {"a small metafile", "TForeignMetafile", small, small, false},
      {"a metafile of 7 KB, lower case", "TForeignMetafile", middle, middle, true},
      {"a metafile over 16 KB", "TForeignMetafile", large, large, false},
      {"a JPEG picture", "TJPEGImage", jpeg, le32(jpeg.size()) + jpeg, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSilentReport r;
    LoadText(r, Fr3("", "  <TfrxReportPage Name=\"Page1\">\r\n    <TfrxPictureView Name=\"Picture1\" Picture.PropData=\"" +
                            digits(stored(c.Class, c.Data), c.Lower) + "\"/>\r\n  </TfrxReportPage>\r\n"));
    EXPECT_EQ(r.Errors()->Text(), "");
    auto* view = dynamic_cast<TfrxPictureView*>(r.FindObject("Picture1"));
    ASSERT_NE(view, nullptr);
    const TGraphic* g = view->Picture()->Graphic();
    const TBytes* bytes = nullptr;
    if (auto* m = dynamic_cast<const TForeignMetafile*>(g)) bytes = &m->Data();
    if (auto* j = dynamic_cast<const TJPEGImage*>(g)) bytes = &j->Data();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(String(bytes->begin(), bytes->end()), c.Bytes);
  }
}

TEST(Fr3Format, LoadErrorsAreReportedOnceByTheSilentMode) {
  String text = Fr3("", "  <TfrxFoo/>\r\n  <TfrxBar/>\r\n");
  std::vector<String> shown;
  SetMessageBoxHook([&](const String& t, const String&, int) {
    shown.push_back(t);
    return IDOK;
  });
  TScopeExit unhook([] { SetMessageBoxHook(nullptr); });
  TfrxReport boxes(nullptr);
  LoadText(boxes, text);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "发生下列的错误:\r\n不明的类别 TfrxBar\r\n不明的类别 TfrxFoo\r\n");

  TfrxReport rethrow(nullptr);
  rethrow.EngineOptions()->SetNewSilentMode(simReThrow);
  EXPECT_THROW(LoadText(rethrow, text), Exception);
  TSilentReport silent;
  LoadText(silent, text);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(silent.Errors()->Count(), 2);
}

TEST(Fr3Format, SaveToFileAndLoadFromFileRoundTrip) {
  TempFolder dir;
  TfrxReport r(nullptr);
  auto* v = new TTestView(&r);
  v->SetName("Memo1");
  v->SetObjectText(u"第 [Page#] 页");
  r.SaveToFile(dir / "a.fr3");
  TSilentReport back;
  EXPECT_TRUE(back.LoadFromFile(dir / "a.fr3"));
  EXPECT_EQ(back.FileName(), dir / "a.fr3");
  auto* m = dynamic_cast<TTestView*>(back.FindObject("Memo1"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ObjectText(), u"第 [Page#] 页");
}

// A view whose binary value is one block of a mebibyte written Count times over: a value as
// long as a picture can be, without the memory of one (the pieces share the block).
class THugeValueView : public TTestView {
  KELM_CLASS(THugeValueView, TTestView)
public:
  using TTestView::TTestView;
  std::size_t Count = 0;
  void DefineProperties(TFiler* Filer) override {
    TTestView::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Huge", [](TStream*) {},
        [this](TStream* S) {
          static const TSharedBytes block = std::make_shared<const TBytes>(1 << 20, Byte(0x5A));
          TBytePieces pieces;
          for (std::size_t i = 0; i < Count; ++i) pieces.Append(block, 0, block->size());
          S->WritePieces(pieces);
        },
        Count > 0);
  }
};

KELM_PUBLISH(THugeValueView) {}

// What the reader would refuse is refused when the report is saved, with the reason, and the
// file it would replace stays as it was: a report nested deeper than the reader reads, and a
// binary value longer than its four-byte length can say (4 GiB and one mebibyte). One level less
// is saved and reads back whole.
TEST(Fr3Format, AReportItsReaderWouldRefuseIsRefusedWhenSavedAndTheOldFileStays) {
  TempFolder dir;
  const struct {
    const char* What;
    std::function<void(TfrxReport&)> Make;
    String Message;
  } cases[] = {
      {"nested too deep",
       [](TfrxReport& R) {
         TfrxComponent* at = &R;
         for (int depth = 1; depth <= MaxXmlDepth + 1; ++depth) {
           at = new TTestView(at);
           at->SetName("View" + IntToStr(depth));
         }
       },
       "对象嵌套超过 4096 层，保存后将无法再读取"},
      {"a binary value too long",
       [](TfrxReport& R) {
         auto* v = new THugeValueView(&R);
         v->SetName("Huge1");
         v->Count = 4097;
       },
       "二进制数据过大（4296015872 字节），超过了可保存的上限 4294967295 字节"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    dir.Write("refused.fr3", "the report saved before");
    TfrxReport r(nullptr);
    c.Make(r);
    String message;
    try {
      r.SaveToFile(dir / "refused.fr3");
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Message);
    EXPECT_EQ(dir.Read("refused.fr3"), "the report saved before");
  }
  TfrxReport r(nullptr);
  cases[0].Make(r);
  delete r.FindObject("View" + IntToStr(MaxXmlDepth + 1));
  r.SaveToFile(dir / "deep.fr3");
  TSilentReport back;
  ASSERT_TRUE(back.LoadFromFile(dir / "deep.fr3"));
  EXPECT_EQ(back.Errors()->Text(), "");
  EXPECT_NE(back.FindObject("View" + IntToStr(MaxXmlDepth)), nullptr);
}

// ---------------------------------------------------------------- the layout's carrier

TEST(Fr3Format, StoredPagesBecomePagesWhenEveryClassIsKnownAndWriteBackAsText) {
  const char* const kLayout =
      "object Holder: TFr3Holder\n"
      "  object frxDBDataset5: TfrxDBDataset\n"
      "    UserName = 'G'\n"
      "  end\n"
      "  object frx_a: TfrxReport\n"
      "    StoredPages = (\n"
      "      '<TTestView Name=\"Page1\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"50\">'\n"
      "      '  <TTestView Name=\"Memo1\" Left=\"1\" Top=\"2\" Width=\"3\" Height=\"4\" DataSet=\"frxDBDataset5\" "
      "DataSetName=\"G\" Text=\"货品\"/>'\n"
      "      '</TTestView>')\n"
      "  end\n"
      "  object frx_b: TfrxReport\n"
      "    StoredPages = (\n"
      "      '<TfrxReportPageNotYet Name=\"Page1\">'\n"
      "      '</TfrxReportPageNotYet>')\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TComponent> root(ReadComponentFromText(nullptr, kLayout, "holder.txt"));
  auto* a = dynamic_cast<TfrxReport*>(root->FindComponent("frx_a"));
  auto* b = dynamic_cast<TfrxReport*>(root->FindComponent("frx_b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Known classes: read into objects, references resolved against the holder.
  EXPECT_EQ(a->StoredPages()->Count(), 0);
  auto* memo = dynamic_cast<TTestView*>(a->FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->DataSet(), root->FindComponent("frxDBDataset5"));
  EXPECT_EQ(memo->ObjectText(), u"货品");
  EXPECT_EQ(a->Errors()->Count(), 0) << a->Errors()->Text();
  // A class not yet in the program: the text stays whole.
  EXPECT_EQ(b->ObjectCount(), 0);
  EXPECT_EQ(b->StoredPages()->Count(), 2);

  String text = WriteComponentToText(root.get());
  EXPECT_NE(text.find("'<TTestView Name=\"Page1\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"50\"' +"), String::npos)
      << text;
  EXPECT_NE(text.find("Text=\"货品\"/>'"), String::npos);
  EXPECT_NE(text.find("'<TfrxReportPageNotYet Name=\"Page1\">'"), String::npos);
  std::unique_ptr<TComponent> again(ReadComponentFromText(nullptr, text, "again.txt"));
  EXPECT_EQ(WriteComponentToText(again.get()), text);
}

}  // namespace
