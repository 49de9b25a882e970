// A report of the older engine saved in the newer engine's XML format: the document frame,
// escaping, page offsets, scripts rewritten as procedures, property data, each view's element,
// and the document read back by the newer engine's XML reader.
#include "FrTestSupport.h"
#include "MetafileSamples.h"

#include "report_legacy/FR_Utils.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/serialize/frxXML.h"

#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/GraphicsObjects.h"
#include "gui/Pictures.h"
#include "gui/metafile/ForeignMetafile.h"

namespace {

using frtest::TEngineTest;

// Every test starts from a report with one empty page. A test puts objects on it, exports it, and
// checks either the raw text or the document that the newer engine's reader makes of it.
class FrExport : public TEngineTest {
protected:
  void SetUp() override {
    TEngineTest::SetUp();
    Report = std::make_unique<TfrReport>(nullptr);
    Page = Report->Pages()->Add();
    Page->Name = "Page1";
    // The shared engine state holds a bare pointer while the fixture owns the report, so each test
    // must set it anew to its own report.
    frState().CurrentReport = Report.get();
  }

  // The text is taken with the stream's size, not up to a terminating zero, so the whole output is
  // compared.
  String Export() {
    TMemoryStream m;
    ExportAsNewFormat(Report.get(), &m);
    return String(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
  }

  // The document as the newer engine's reader takes it.
  std::unique_ptr<TfrxXMLDocument> Read(const String& text) {
    // The stream over the text ends with this function, so the document has to be read completely
    // before it is returned.
    auto doc = std::make_unique<TfrxXMLDocument>();
    TStringStream s(text);
    doc->ReadFromStream(&s, false);
    return doc;
  }

  // Only name, left edge and text vary; top 30 and size 120 × 20 are the same for each memo. The
  // test never deletes the object, which belongs to the page from here on. The returned pointer
  // lets a test set further fields before it exports.
  TfrMemoView* AddMemo(const String& name, int left, const String& text) {
    auto* m = new TfrMemoView;
    m->Name = name;
    m->SetViewBounds(left, 30, 120, 20);
    m->Memo.SetText(text);
    Page->AddObject(m);
    return m;
  }

  std::unique_ptr<TfrReport> Report;
  // Borrowed from the report's page list and valid as long as Report is.
  TfrPage* Page = nullptr;
};

// Cuts at each CR LF pair and drops the pair. A text that ends in a line break gives no empty last
// piece: "a\r\nb\r\n" leaves p at 6, the text's size, and the result is "a" and "b".
std::vector<String> Lines(const String& text) {
  std::vector<String> r;
  std::size_t p = 0;
  for (std::size_t e; (e = text.find("\r\n", p)) != String::npos; p = e + 2) r.push_back(text.substr(p, e - p));
  if (p < text.size()) r.push_back(text.substr(p));
  return r;
}

TEST_F(FrExport, AnEmptyReportIsTheFrameWithOneEmptyPageElementPerPage) {
  TfrPage* second = Report->Pages()->Add();
  second->Name = "Page2";
  const std::vector<String> lines = Lines(Export());
  // The declaration, the root's opening tag, two pages and the root's closing tag. A raw line
  // break inside an attribute would raise the count.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  // Only the start of the tag is compared, because the script and the property data that follow
  // have tests of their own.
  EXPECT_EQ(lines[1].substr(0, 45), "<TfrxReport ScriptLanguage=\"PascalScript\" Scr");
  EXPECT_EQ(lines[1].back(), '>');
  EXPECT_EQ(lines[2].substr(0, 30), "<TfrxReportPage Name=\"Page1\" O");
  // A page without objects closes itself; there is no separate end tag.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 2), "/>");
  EXPECT_EQ(lines[3].substr(0, 28), "<TfrxReportPage Name=\"Page2\"");
  EXPECT_EQ(lines[4], "</TfrxReport>");
  auto doc = Read(Export());
  TfrxXMLItem* root = doc->Root();
  ASSERT_EQ(root->ChildCount(), 2);
  EXPECT_EQ(root->ChildAt(0)->Name(), "TfrxReportPage");
  EXPECT_EQ(root->ChildAt(0)->AttrValue("Orientation"), "poPortrait");
  EXPECT_EQ(root->ChildAt(0)->AttrValue("PaperSize"), IntToStr(Page->Size));
}

TEST_F(FrExport, TextsAreEscapedAndReadBackAsTheyWere) {
  TfrMemoView* m = AddMemo("Memo1", 40, "Smith & Sons\r\n<合同> \"A\"");
  // The two engines number the frame's sides differently: 4 and 8 here become 1 and 4 in the
  // export, so 12 goes out as 5.
  m->FrameTyp = 4 | 8;  // left and top
  m->FrameWidth = 1.5f;
  // The raw text is checked as well as the document read from it, since a mistake shared by writer
  // and reader would cancel out in the round trip.
  const String text = Export();
  // The ampersand as a character reference: the newer engine's reader keeps "&amp;" as it stands.
  EXPECT_NE(text.find("Memo.text=\"Smith &#38; Sons&#13;&#10;&#60;合同&#62; &#34;A&#34;\""), String::npos);
  EXPECT_NE(text.find("Frame.Typ=\"5\""), String::npos);  // left 1 + top 4
  EXPECT_NE(text.find("Frame.Width=\"1.5\""), String::npos);
  auto doc = Read(text);
  TfrxXMLItem* page = doc->Root()->ChildAt(0);
  ASSERT_EQ(page->ChildCount(), 1);
  TfrxXMLItem* memo = page->ChildAt(0);
  EXPECT_EQ(memo->Name(), "TfrxMemoView");
  EXPECT_EQ(memo->AttrValue("Name"), "Memo1");
  // The references &#13;&#10; must come back as a real line break, and the Chinese text unchanged.
  EXPECT_EQ(memo->AttrValue("Memo.text"), "Smith & Sons\r\n<合同> \"A\"");
  EXPECT_EQ(memo->AttrValue("Font.Name"), "Arial");
  EXPECT_EQ(memo->AttrValue("Font.Height"), "-13");
}

TEST_F(FrExport, ObjectsMoveByTheLeftMarginAndCrossBandsAreLeftOut) {
  // The margin has two effects. Objects are shifted by its pixel value, 100 - 38 = 62, while the
  // page's own attribute is written in another unit, in which 38 becomes 11.
  Page->LeftMargin = 38;
  AddMemo("Memo1", 100, "x");
  auto* title = new TfrBandView;
  title->Name = "ReportTitle1";
  title->SetBandType(btReportTitle);
  title->SetViewBounds(0, 10, 700, 40);
  // The last-page flag is left off on purpose, so PrintOnLastPage has to come out as "False".
  title->Flags = frband::OnFirstPage;
  Page->AddObject(title);
  auto* cross = new TfrBandView;
  cross->Name = "CrossData1";
  cross->SetBandType(btCrossData);
  Page->AddObject(cross);
  auto* group = new TfrBandView;
  group->Name = "GroupHeader1";
  group->SetBandType(btGroupHeader);
  // A group header keeps its condition in FormatText; the export writes it, brackets included, as
  // Condition.
  group->FormatText = "[Qry.\"Kind\"]";
  group->Flags = 1 | 16;
  Page->AddObject(group);
  auto doc = Read(Export());
  TfrxXMLItem* page = doc->Root()->ChildAt(0);
  EXPECT_EQ(page->AttrValue("LeftMargin"), "11");  // 38 pixels
  // Four objects were added, but the cross band gives no element. The group, the fourth object, is
  // therefore child 2.
  ASSERT_EQ(page->ChildCount(), 3);
  EXPECT_EQ(page->ChildAt(0)->AttrValue("Left"), "62");
  EXPECT_EQ(page->ChildAt(1)->Name(), "TfrxReportTitle");
  EXPECT_EQ(page->ChildAt(1)->AttrValue("PrintOnLastPage"), "False");
  EXPECT_EQ(page->ChildAt(2)->Name(), "TfrxGroupHeader");
  EXPECT_EQ(page->ChildAt(2)->AttrValue("Condition"), "[Qry.\"Kind\"]");
  EXPECT_EQ(page->ChildAt(2)->AttrValue("Stretched"), "True");
  // The object's own Left is as it was.
  EXPECT_EQ(Page->Object(0)->Left, 100);
}

TEST_F(FrExport, ScriptsBecomeProceduresOfTheirObjects) {
  TfrMemoView* plain = AddMemo("Memo1", 10, "a");
  // One script is a bare statement and the other a begin/end block, because the export has to turn
  // both into a procedure body.
  plain->EventScript.SetText("Memo1.Visible := False");
  TfrMemoView* block = AddMemo("Memo2", 10, "b");
  block->EventScript.SetText("begin\r\n    a := 1;\r\n    b := 2;\r\nend");
  auto doc = Read(Export());
  const String script = doc->Root()->AttrValue("ScriptText.text");
  // Each script is wrapped in "with <object>, Engine do", so that its names resolve against the
  // object first. The outer begin and end of the block are dropped and the wrapper's own pair
  // takes their place. Script lines are copied with the indentation they had, which is why the
  // bare statement stands at the left edge. The empty main block at the end closes the script as a
  // Pascal program.
  const String expected =
      "procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\n"
      "begin\r\n"
      "  with Memo1, Engine do\r\n"
      "  begin\r\n"
      "Memo1.Visible := False\r\n"
      "  end\r\n"
      "end;\r\n"
      "\r\n"
      "procedure Memo2OnBeforePrint(Sender: TfrxComponent);\r\n"
      "begin\r\n"
      "  with Memo2, Engine do\r\n"
      "  begin\r\n"
      "    a := 1;\r\n"
      "    b := 2;\r\n"
      "  end\r\n"
      "end;\r\n"
      "\r\n"
      "begin\r\n"
      "\r\n"
      "end.";
  EXPECT_EQ(script, expected);
  TfrxXMLItem* memo = doc->Root()->ChildAt(0)->ChildAt(0);
  // The element is tied to its procedure by name alone, so this value must match the procedure
  // heading in the script exactly.
  EXPECT_EQ(memo->AttrValue("OnBeforePrint"), "Memo1OnBeforePrint");
}

// One memo with many settings at once; the table below holds what each becomes in the newer
// engine's names and numbers.
TEST_F(FrExport, TextObjectAttributesFollowTheirFlagsHighlightAndFormat) {
  TfrMemoView* m = AddMemo("Memo1", 10, "[Sum]");
  m->Flags = frmemo::Stretched | frmemo::Suppress;  // no word wrap
  // One number packs three settings: 2 is the horizontal centring, and the other two bits give the
  // vertical alignment and the rotation by 90 degrees.
  m->Alignment = 2 | 8 | 4;
  m->HighlightCondition = "Value > 100";
  m->HighlightFontStyle = 2;  // bold, in the stream's numbering
  m->HighlightFontColor = clRed;
  // The lowest byte is the decimal separator and the next one the number of decimals: ',' is 0x2C
  // and 2 * 256 is 0x200, which makes 0x0101022C. The export takes them apart into "," and
  // "%2.2f", and the upper bytes make the kind numeric.
  m->FormatCode = 0x01010000 + ',' + 2 * 256;
  m->BandAlign = 7;
  // Restrictions are a bit set that is renumbered bit by bit: 2 and 32 come out as 1 and 4,
  // together 5.
  m->Restrictions = 2 | 32;
  auto doc = Read(Export());
  TfrxXMLItem* x = doc->Root()->ChildAt(0)->ChildAt(0);
  struct Attr {
    const char* Name;
    const char* Value;
  };
  // Bold is 2 in the older numbering and 1 in the newer one. Colours are written as decimal
  // numbers: clRed is 255, and 536870911 is 0x1FFFFFFF, the value of clNone, for a memo whose
  // colour was never set.
  const Attr attrs[] = {
      {"StretchMode", "smMaxHeight"}, {"WordWrap", "False"},         {"SuppressRepeated", "True"},
      {"HAlign", "2"},                {"VAlign", "2"},               {"Rotation", "90"},
      {"Highlight.Condition", "Value > 100"},                         {"Highlight.Font.Style", "1"},
      {"Highlight.Font.Color", "255"}, {"DisplayFormat.Kind", "fkNumeric"},
      {"DisplayFormat.DecimalSeparator", ","},                        {"DisplayFormat.FormatStr", "%2.2f"},
      {"Align", "4"},                 {"Restrictions", "5"},         {"Color", "536870911"},
  };
  for (const Attr& a : attrs) EXPECT_EQ(x->AttrValue(a.Name), a.Value) << a.Name;
  // Empty and not "False": a setting that is off is not always spelt out, as WordWrap is above.
  EXPECT_EQ(x->AttrValue("AutoWidth"), "");
}

TEST_F(FrExport, PropertyDataListsVariablesInTheComponentStreamForm) {
  // The leading space is part of the variable's name and has to survive the export.
  Report->Dictionary()->Variables->SetVariable(" Total", Variant("2+3"));
  auto doc = Read(Export());
  const String hex = doc->Root()->AttrValue("Propdata");
  const String bytes = HexToStr(hex);
  // Names and strings carry a length byte in front. 0x0E opens a collection, 0x01 an item, 0x06
  // marks a string value, and a zero ends an item or a collection, so the empty Datasets is 0x0E
  // 0x00. The lengths are passed explicitly because the zero bytes would end a plain literal
  // early. The literals are split because a hex escape would swallow a following hex digit, such
  // as the D of Datasets or the 2 of "2+3".
  const String expected = String("\x08" "Datasets\x0E\x00", 11) + String("\x09" "Variables\x0E", 11) +
                          String("\x01\x04" "Name\x06\x06 Total\x05" "Value\x06\x03" "2+3\x00", 26) +
                          String("\x00", 1);
  EXPECT_EQ(bytes, expected);
}

TEST_F(FrExport, SavingInTheNewFormatWritesTheXmlDocumentAlone) {
  AddMemo("Memo1", 10, "x");
  Report->SaveInNewFormat = true;
  TMemoryStream m;
  Report->SaveToStream(&m);
  const String text(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
  EXPECT_EQ(text.substr(0, 5), "<?xml");
  // The closing tag has 13 characters and the line break 2, hence 15.
  EXPECT_EQ(text.substr(text.size() - 15), "</TfrxReport>\r\n");
  // Saving with the flag set gives exactly the export's bytes, with no binary header before them
  // or data after them.
  EXPECT_EQ(text, Export());
  Report->SaveInNewFormat = false;
  TMemoryStream binary;
  Report->SaveToStream(&binary);
  // With the flag off again the same report is stored in the binary form, whose first byte is the
  // version.
  EXPECT_EQ(static_cast<const Byte*>(binary.Memory())[0], frCurrentVersion);
}

// Values are escaped as the newer engine's own files escape them (tests/platform/core/test_xml_text.cpp).
TEST(FrExportUtils, HexAndPasswords) {
  TMemoryStream m;
  const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  m.WriteBuffer(bytes, 4);
  // The stream stands at its end after the write and is not rewound, so the conversion has to
  // cover the whole stream by itself. Each byte gives two digits, leading zeros included: 0x0F is
  // "0F".
  EXPECT_EQ(StreamToHex(&m), "000FA5FF");
  // Each character moves down by 10: 'K' (75) becomes 'A' (65).
  EXPECT_EQ(UnshiftPassword("KLM"), "ABC");
}

}  // namespace

namespace {

TEST_F(FrExport, SubReportsPicturesLinesAndDialogPagesHaveTheirElements) {
  auto* sub = new TfrSubReportView;
  sub->Name = "SubReport1";
  // A page index counted from zero; the page it points to is added further down, before the
  // export. That page is called Dialog1, yet the element says "Page2": the export builds the name
  // from the index, 1 + 1, and does not look at the page's own name.
  sub->TargetPage = 1;
  Page->AddObject(sub);
  auto* pic = new TfrPictureView;
  pic->Name = "Picture1";
  pic->Flags = 2;  // centred, not stretched, no aspect
  TBitmap bmp;
  bmp.SetSize(2, 2);
  pic->Picture->SetGraphic(&bmp);
  Page->AddObject(pic);
  auto* line = new TfrLineView;
  line->Name = "Line1";
  line->Flags = 0;
  Page->AddObject(line);
  TfrPage* dialog = Report->Pages()->Add();
  dialog->Name = "Dialog1";
  dialog->Type = 1;
  dialog->Caption = "选择 & 确认";
  // A dialog page's script becomes a procedure with the usual OnBeforePrint ending, but it is
  // attached to the page's OnActivate event.
  dialog->PageScript->SetText("begin end");
  auto doc = Read(Export());
  TfrxXMLItem* page = doc->Root()->ChildAt(0);
  ASSERT_EQ(page->ChildCount(), 3);
  EXPECT_EQ(page->ChildAt(0)->Name(), "TfrxSubreport");
  EXPECT_EQ(page->ChildAt(0)->AttrValue("Page"), "Page2");
  TfrxXMLItem* p = page->ChildAt(1);
  EXPECT_EQ(p->Name(), "TfrxPictureView");
  EXPECT_EQ(p->AttrValue("Stretched"), "False");
  EXPECT_EQ(p->AttrValue("Center"), "True");
  EXPECT_EQ(p->AttrValue("KeepAspectRatio"), "False");
  const String data = HexToStr(p->AttrValue("Picture.Propdata"));
  // The class name with its length byte takes 8 bytes (7 and "TBitmap"); the bitmap file follows
  // directly, starting with its "BM" signature.
  EXPECT_EQ(data.substr(0, 8), String("\x07TBitmap"));
  EXPECT_EQ(data.substr(8, 2), "BM");
  EXPECT_EQ(page->ChildAt(2)->Name(), "TfrxLineView");
  EXPECT_EQ(page->ChildAt(2)->AttrValue("Stretched"), "False");
  TfrxXMLItem* d = doc->Root()->ChildAt(1);
  EXPECT_EQ(d->Name(), "TfrxDialogPage");
  EXPECT_EQ(d->AttrValue("Caption"), "选择 & 确认");
  EXPECT_EQ(d->AttrValue("Width"), "380");
  EXPECT_EQ(d->AttrValue("OnActivate"), "Dialog1OnBeforePrint");
}

}  // namespace

// ---------------------------------------------------------------- read by the newer engine

namespace {

// Pictures as the export writes them (the graphic's class name, then its file) load in the
// newer engine as they were, a bitmap as a metafile of 30 MB, whose digits once were longer
// than the newer engine's reader took in one tag.
TEST_F(FrExport, TheNewerEngineLoadsTheExportedPicturesWhateverTheirSize) {
  // A rectangle record of an EMF takes 24 bytes, so 1,250,000 of them make 30 million bytes, and
  // in hex 60 million digits inside one attribute.
  const String emf = metafile_samples::EmfWithRectangles(1250000);
  auto* metafile = new TfrPictureView;
  metafile->Name = "Picture1";
  metafile->SetViewBounds(100, 30, 200, 200);
  TStringStream in(emf);
  in.SetPosition(0);
  metafile->Picture->LoadFromStream(&in);
  Page->AddObject(metafile);
  auto* bitmap = new TfrPictureView;
  bitmap->Name = "Picture2";
  bitmap->SetViewBounds(100, 240, 20, 20);
  TBitmap bmp;
  bmp.SetSize(2, 2);
  // A single red pixel off the corner shows up any mirroring, shifting or swapping of colour
  // channels.
  bmp.Canvas()->SetPixels(1, 0, clRed);
  bitmap->Picture->SetGraphic(&bmp);
  Page->AddObject(bitmap);

  TMemoryStream m;
  ExportAsNewFormat(Report.get(), &m);
  // Writing leaves the position at the end; without the rewind the newer engine would find nothing
  // to read.
  m.SetPosition(0);
  TfrxReport back(nullptr);
  // Loading problems are to be collected in Errors(), which is checked below, without a message
  // box holding up the test.
  back.EngineOptions()->SetNewSilentMode(simSilent);
  back.LoadFromStream(&m);
  EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
  // The cast gives null both for a missing object and for one of the wrong class, so the assertion
  // after it covers both.
  auto* p1 = dynamic_cast<TfrxPictureView*>(back.FindObject("Picture1"));
  ASSERT_NE(p1, nullptr);
  auto* read = dynamic_cast<TForeignMetafile*>(p1->Picture()->Graphic());
  ASSERT_NE(read, nullptr);
  // The metafile must come back byte for byte, not merely as a picture that looks the same.
  EXPECT_EQ(read->Data(), TBytes(emf.begin(), emf.end()));
  auto* p2 = dynamic_cast<TfrxPictureView*>(back.FindObject("Picture2"));
  ASSERT_NE(p2, nullptr);
  auto* pixels = dynamic_cast<TBitmap*>(p2->Picture()->Graphic());
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->Width(), 2);
  EXPECT_EQ(pixels->Canvas()->Pixels(1, 0), clRed);
  EXPECT_EQ(pixels->Canvas()->Pixels(0, 0), bmp.Canvas()->Pixels(0, 0));
}

}  // namespace

namespace {

// A whole report goes through the export and is loaded by the newer engine itself, so the checks
// are on live objects and not on attribute texts.
TEST_F(FrExport, TheNewerEngineLoadsTheExportWithItsObjectsAndTexts) {
  Report->InfoName = "合同清单";
  Report->InfoAuthor = "王工";
  Page->LeftMargin = 38;
  auto* title = new TfrBandView;
  title->Name = "ReportTitle1";
  title->SetBandType(btReportTitle);
  title->SetViewBounds(0, 20, 700, 40);
  title->Flags = frband::Stretched | frband::OnFirstPage | frband::OnLastPage;
  // A band's script stands in its Memo, where a text object has its text; the check of the script
  // text below looks for the procedure made from it.
  title->Memo.SetText("ReportTitle1.Visible := True");
  Page->AddObject(title);
  auto* group = new TfrBandView;
  group->Name = "GroupHeader1";
  group->SetBandType(btGroupHeader);
  group->SetViewBounds(0, 80, 700, 20);
  group->FormatText = "[Kind]";
  group->Flags = frband::OnFirstPage | frband::OnLastPage;
  Page->AddObject(group);
  auto* line = new TfrLineView;
  line->Name = "Line1";
  line->SetViewBounds(100, 30, 300, 0);
  line->FrameTyp = 8;
  Page->AddObject(line);
  auto* pic = new TfrPictureView;
  pic->Name = "Picture1";
  pic->SetViewBounds(438, 30, 60, 20);
  pic->Flags = 1 | 2;  // stretched, centred, aspect not kept
  Page->AddObject(pic);
  auto* sub = new TfrSubReportView;
  sub->Name = "SubReport1";
  sub->SetViewBounds(138, 82, 200, 16);
  sub->TargetPage = 1;
  Page->AddObject(sub);
  auto* memo = new TfrMemoView;
  memo->Name = "Memo1";
  memo->SetViewBounds(138, 30, 200, 36);
  memo->Memo.SetText("合同 & 金额\r\n[Qry.\"Amount\"]");
  memo->Alignment = 2;
  Page->AddObject(memo);
  TfrPage* second = Report->Pages()->Add();
  // The subreport is exported with a reference to "Page2", built from its page index, so the
  // second page needs this very name for the reference to be resolved.
  second->Name = "Page2";

  TMemoryStream m;
  ExportAsNewFormat(Report.get(), &m);
  m.SetPosition(0);
  TfrxReport back(nullptr);
  back.EngineOptions()->SetNewSilentMode(simSilent);
  back.LoadFromStream(&m);
  EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
  ASSERT_EQ(back.CountPages(), 2);
  EXPECT_EQ(back.ReportOptions()->Name(), "合同清单");
  EXPECT_EQ(back.ReportOptions()->Author(), "王工");
  EXPECT_NE(back.ScriptText()->Text().find("procedure ReportTitle1OnBeforePrint(Sender: TfrxComponent);"),
            String::npos);

  auto* t = dynamic_cast<TfrxReportTitle*>(back.FindObject("ReportTitle1"));
  ASSERT_NE(t, nullptr);
  // Only the horizontal position is shifted by the margin; the top stays at 20.
  EXPECT_EQ(t->Top(), 20);
  EXPECT_EQ(t->Height(), 40);
  EXPECT_TRUE(t->Stretched());
  auto* g = dynamic_cast<TfrxGroupHeader*>(back.FindObject("GroupHeader1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Condition(), "[Kind]");
  auto* l = dynamic_cast<TfrxLineView*>(back.FindObject("Line1"));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Left(), 100 - 38);  // objects move by the page's left margin
  EXPECT_EQ(l->Width(), 300);
  auto* p = dynamic_cast<TfrxPictureView*>(back.FindObject("Picture1"));
  ASSERT_NE(p, nullptr);
  // 438 - 38, the same shift as for the line above.
  EXPECT_EQ(p->Left(), 400);
  EXPECT_TRUE(p->Stretched());
  EXPECT_TRUE(p->Center());
  EXPECT_FALSE(p->KeepAspectRatio());
  auto* text = dynamic_cast<TfrxMemoView*>(back.FindObject("Memo1"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Left(), 100);
  EXPECT_EQ(text->Text(), "合同 & 金额\r\n[Qry.\"Amount\"]");
  EXPECT_EQ(text->HAlign(), haCenter);
  auto* s = dynamic_cast<TfrxSubreport*>(back.FindObject("SubReport1"));
  ASSERT_NE(s, nullptr);
  // The subreport is stored before the page it refers to, so this also shows that a reference to a
  // later page is resolved.
  ASSERT_NE(s->Page(), nullptr);
  EXPECT_EQ(s->Page()->Name(), "Page2");
}

}  // namespace
