// The rich-text object of the older engine: its record and the .frf file, expressions inside
// formatted text, heights, stretching and splitting over pages in a run, drawing, the newer
// XML format, and the editor dialog driven with real keys and mouse.
#include "FrTestSupport.h"

#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_Rich.h"
#include "report_legacy/FR_Utils.h"

#include "GuiTestUtil.h"

#include "core/StrUtils.h"
#include "core/Streams.h"
#include "gui/Buttons.h"
#include "gui/Canvas.h"
#include "gui/ComboBox.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Pictures.h"
#include "gui/RichEdit.h"
#include "gui/StdCtrls.h"
#include "gui/Timers.h"
#include "gui/Window.h"

#include "../common/TempFolder.h"

#include <QDir>
#include <QInputMethodEvent>

#include <memory>

namespace {

using frtest::TEngineTest;

// The visible text is "plain [1+1] bold". Its first six characters, index 0 to 5, are plain and
// everything from the bracket at index 6 is bold, so the tests below probe index 0 for plain and 6
// or 8 for bold. Changing the wording moves those indexes.
const char* const kBoldRtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain {\\b [1+1] bold}\\par}";

TRichCharFormat FormatAt(TCustomRichEdit* E, int I) {
  TRichDocument d = E->Document();
  return d.Formats[d.CharFormat[static_cast<std::size_t>(I)]];
}

String RtfLines(int From, int To) {
  String s;
  for (int i = From; i <= To; ++i) s += "line " + IntToStr(i) + (i < To ? "\\par " : "");
  return "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + s + "\\par}";
}

class FrRich : public TEngineTest {
protected:
  // The base fixture is set up first, then a report with a single page is built and made the
  // engine's current report. Tests add their bands and objects to that page through the helpers
  // below.
  void SetUp() override {
    TEngineTest::SetUp();
    Owner = std::make_unique<TComponent>(nullptr);
    Report = new TfrReport(Owner.get());
    Report->SetName("frReport");
    Page = Report->Pages()->Add();
    Page->Name = "Page1";
    frState().CurrentReport = Report;
    RegisterRichView();  // other cases empty the add-in registry
  }

  // The object is handed to the page, and the returned pointer is only borrowed. The text goes in
  // as RTF, so a string without the RTF frame would not do here; the empty string serves for a
  // text that is filled in later.
  TfrRichView* Rich(int left, int top, int width, int height, const String& rtf) {
    auto* v = new TfrRichView;
    v->Name = "Rich" + IntToStr(++FNames);
    v->SetViewBounds(left, top, width, height);
    v->RichEdit->SetRtfText(rtf);
    Page->AddObject(v);
    return v;
  }

  // The source says what the band runs over; "1" stands for a single record without any data set.
  // An object belongs to the band whose height holds its top, so top and height here decide which
  // objects the band prints.
  TfrBandView* Band(int type, const String& name, int top, int height, const String& source = "") {
    auto* b = new TfrBandView;
    b->Name = name;
    b->SetBandType(type);
    b->SetViewBounds(0, top, 700, height);
    b->FormatText = source;
    Page->AddObject(b);
    return b;
  }

  // The rich objects of every prepared page, page by page.
  std::vector<std::vector<String>> PreparedTexts() {
    std::vector<std::vector<String>> out;
    TfrEMFPages* pages = Report->PreparedPages();
    for (int i = 0; i < pages->Count(); ++i) {
      // PageObject can be null until the page's stored objects are built, so this call has to come
      // before PageInfo(i).PageObject is used.
      pages->ObjectsToPage(i);
      std::vector<String> texts;
      for (const auto& v : pages->PageInfo(i).PageObject->Objects)
        if (auto* r = dynamic_cast<TfrRichView*>(v.get())) texts.push_back(r->RichEdit->Text());
      // A page without rich objects still adds an empty list, which keeps the index in the result
      // equal to the page number.
      out.push_back(texts);
    }
    return out;
  }

  std::unique_ptr<TComponent> Owner;
  TfrReport* Report = nullptr;
  TfrPage* Page = nullptr;
  // The counter gives each object a name of its own. The height test depends on that, because its
  // script addresses the object by name.
  int FNames = 0;
};

TEST_F(FrRich, TheRecordHoldsTheTextBetweenItsFlagAndItsEndPosition) {
  // An empty text: the flag 0 and an end five bytes on, nothing between.
  TfrRichView empty;
  TMemoryStream s;
  empty.WriteToStream(&s);
  const Int64 size = s.Size();
  // The last five bytes of the record are the flag byte and a four-byte end position. For an empty
  // text that position is the size of the whole stream, since the record starts at 0 and nothing
  // follows it.
  s.SetPosition(size - 5);
  EXPECT_EQ(frstream::ReadByte(&s), 0);
  EXPECT_EQ(frstream::ReadInt(&s), size);

  // A bold text and a second record behind it: each reads back whole.
  TfrRichView a, b;
  a.RichEdit->SetRtfText(kBoldRtf);
  a.Flags |= frmemo::TextOnly;
  b.RichEdit->SetRtfText(RtfLines(1, 2));
  TMemoryStream two;
  a.WriteToStream(&two);
  b.WriteToStream(&two);
  two.SetPosition(0);
  TfrRichView ra, rb;
  // The second read starts wherever the first one stopped. Were the first end position wrong, rb
  // would start inside a's text or beyond its own start, and the check that the stream is used up
  // to its last byte would fail.
  ra.ReadFromStream(&two);
  rb.ReadFromStream(&two);
  EXPECT_EQ(two.Position(), two.Size());
  EXPECT_EQ(ra.RichEdit->Text(), "plain [1+1] bold");
  EXPECT_FALSE(FormatAt(ra.RichEdit, 0).Bold);
  EXPECT_TRUE(FormatAt(ra.RichEdit, 6).Bold);
  EXPECT_EQ(FormatAt(ra.RichEdit, 0).Name, "Arial");
  EXPECT_TRUE(ra.Flags & frmemo::TextOnly);
  EXPECT_EQ(rb.RichEdit->Text(), "line 1\r\nline 2");

  // An end position outside the stream is refused instead of read from.
  TMemoryStream bad;
  TfrRichView c;
  c.WriteToStream(&bad);
  bad.SetPosition(bad.Size() - 4);
  // The last four bytes of the record are the end position. They are overwritten with 1048576, far
  // beyond this short stream, and the reader has to throw instead of seeking there.
  frstream::WriteInt(&bad, 1 << 20);
  bad.SetPosition(0);
  TfrRichView rc;
  EXPECT_THROW(rc.ReadFromStream(&bad), EReadError);
}

TEST_F(FrRich, AReportFileKeepsTheRichObjectAndItsFormatting) {
  TempFolder dir;
  Band(btMasterData, "MasterData1", 40, 40, "1");
  TfrRichView* v = Rich(20, 40, 300, 30, kBoldRtf);
  v->GapX = 3;
  Report->SaveToFile(dir.Path() + "rich.frf");
  // The file is loaded into a second report, so nothing checked below can come from objects still
  // in memory from the first one.
  TfrReport back(Owner.get());
  back.LoadFromFile(dir.Path() + "rich.frf");
  TfrPage* p = back.Pages()->Page(0);
  // The page holds the band as well as the rich object, so the object is searched for by its class
  // and not by its index.
  TfrRichView* r = nullptr;
  for (int i = 0; i < p->ObjectCount(); ++i)
    if (auto* x = dynamic_cast<TfrRichView*>(p->Object(i))) r = x;
  ASSERT_NE(r, nullptr);
  // The class name must survive the file, because an add-in object is created again from its
  // registered name.
  EXPECT_EQ(r->AddInClassName, "TfrRichView");
  EXPECT_EQ(r->GapX, 3);
  EXPECT_EQ(r->RichEdit->Text(), "plain [1+1] bold");
  EXPECT_TRUE(FormatAt(r->RichEdit, 8).Bold);
  // The add-in is registered under its name with the hint naming its locale text.
  bool listed = false;
  for (const TfrAddInObjectInfo& a : AddInObjects()) listed = listed || (a.ClassName == "TfrRichView" && a.ButtonHint == "55223");
  EXPECT_TRUE(listed);
}

TEST_F(FrRich, ExpressionsInsideTheTextTakeTheirValuesAndKeepTheirFormat) {
  TfrRichView* v = Rich(0, 0, 300, 40, kBoldRtf);
  struct Case {
    bool textOnly;
    const char* text;
  };
  for (const Case c : {Case{false, "plain 2 bold"}, Case{true, "plain [1+1] bold"}}) {
    // The same object serves both rounds, so the flag is set or removed explicitly. With TextOnly
    // the brackets stay as written; without it "[1+1]" becomes "2".
    v->Flags = c.textOnly ? (v->Flags | frmemo::TextOnly) : (v->Flags & ~frmemo::TextOnly);
    TMemoryStream s;
    v->EmitPrepared(&s);
    s.SetPosition(0);
    // A prepared add-in object starts with the type byte 10 and its class name, which tell a
    // reader what to create. Both are consumed here, so that the object's own record comes next in
    // the stream.
    EXPECT_EQ(frstream::ReadByte(&s), 10);
    EXPECT_EQ(frstream::ReadCountedString(&s), "TfrRichView");
    TfrRichView out;
    // This has to be set before the read, so that the object expects the record in the form
    // EmitPrepared wrote. Index 6 then falls on the "2" of the first case and on the "[" of the
    // second.
    out.PreparedForm = true;
    out.ReadFromStream(&s);
    EXPECT_EQ(out.RichEdit->Text(), c.text);
    EXPECT_TRUE(FormatAt(out.RichEdit, 6).Bold) << "the value takes the bracket's format";
    // The object's own text is never changed by a run.
    EXPECT_EQ(v->RichEdit->Text(), "plain [1+1] bold");
  }
}

TEST_F(FrRich, HeightsGrowWithTheTextAndEndForAnyText) {
  struct Case {
    String rtf;
    int gapY;
  };
  TfrRichView* v = Rich(0, 0, 300, 40, "");
  // An empty text needs the least height there is: 8 and the gaps.
  for (int gap : {0, 1, 5}) {
    v->GapY = gap;
    v->RichEdit->Clear();
    // The gap counts above and below the text, so a gap of 5 gives 8 + 10 = 18.
    EXPECT_EQ(v->CalcHeight(), 8 + 2 * gap);
  }
  v->GapY = 1;
  int previous = 0;
  for (int lines : {1, 2, 5, 20}) {
    v->RichEdit->SetRtfText(RtfLines(1, lines));
    const int h = v->CalcHeight();
    EXPECT_GT(h, previous) << lines;
    previous = h;
  }
  // Twenty lines of 10-point text are between 12 and 20 pixels each.
  EXPECT_GT(previous, 20 * 12);
  // The upper bound is 400 for the lines plus 2 for the two gaps of 1 set above. The bounds are
  // loose because the exact line height depends on the font the machine provides.
  EXPECT_LT(previous, 20 * 20 + 2);
  // A text taller than the search's limit and a single unbreakable word wider than the object
  // both end.
  v->RichEdit->SetRtfText("{\\rtf1\\fs20 " + String(3000, 'W') + "\\par}");
  EXPECT_GT(v->CalcHeight(), 10);
  // An invisible object needs nothing.
  v->EventScript.SetText(v->Name + ".Visible := False");
  EXPECT_EQ(v->CalcHeight(), 0);
}

TEST_F(FrRich, AStretchedTextSplitOverPagesPrintsEveryLineOnce) {
  TfrBandView* band = Band(btMasterData, "MasterData1", 40, 20, "1");
  // Both flags are needed: the object's lets it take the height of its text, and the band's lets
  // the band grow with it. At more than 12 pixels a line, 150 lines need over 1800 pixels, which
  // is more than one page.
  band->Flags |= frband::Stretched;
  TfrRichView* v = Rich(20, 40, 400, 20, RtfLines(1, 150));
  v->Flags |= frmemo::Stretched;
  ASSERT_TRUE(Report->PrepareReport()) << frState().ErrorText;
  auto pages = PreparedTexts();
  ASSERT_GE(pages.size(), 2u);
  // Each part ends with its last paragraph's break, so the parts joined give the text.
  String all;
  for (const auto& page : pages)
    for (const String& t : page) all += t;
  String expected;
  // The parentheses around "line " and the number matter: they build a String first, as two plain
  // literals cannot be added. The break comes before each line except the first, so the expected
  // text ends without one.
  for (int i = 1; i <= 150; ++i) expected += (i > 1 ? "\r\n" : "") + ("line " + IntToStr(i));
  EXPECT_EQ(all, expected);
  // Each page holds a part: the first ends where the second starts.
  EXPECT_EQ(pages[0].size(), 1u);
  EXPECT_EQ(pages[0][0].rfind("line 1\r\n", 0), 0u);
  EXPECT_EQ(pages[1][0].find("line 1\r\n"), String::npos);
}

TEST_F(FrRich, DrawingPutsTheFormattedTextIntoTheObject) {
  TfrRichView* v = Rich(10, 10, 200, 60, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs40\\b WWWW\\par}");
  v->FrameTyp = 0;
  TBitmap bmp;
  bmp.SetSize(240, 100);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, 240, 100});
  for (int mode : {0, 1}) {
    frState().EngineMode = mode;
    // The bitmap is made white again for each mode. Otherwise the ink of the first drawing would
    // be counted in the second round and could hide a drawing that puts out nothing.
    bmp.Canvas()->FillRect({0, 0, 240, 100});
    v->DrawOnCanvas(bmp.Canvas());
    int dark = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 240; ++x) {
        // A pixel counts as ink when its low colour byte is below 0x60, so the pale edges of
        // smoothed letters are left out of both counts. The inner area is half-open: x from 10 to
        // 209 and y from 10 to 69, as the object's bounds say.
        const bool d = (bmp.Canvas()->Pixels(x, y) & 0xFF) < 0x60;
        if (!d) continue;
        if (x >= 10 && x < 210 && y >= 10 && y < 70) ++dark;
        else ++outside;
      }
    EXPECT_GT(dark, 100) << "mode " << mode;
    // The designer's own frame may mark the object's edge; a run draws nothing outside it.
    if (mode == 1) { EXPECT_EQ(outside, 0); }
  }
  QDir().mkpath("screenshots");
  bmp.SaveToPngFile("screenshots/legacy_rich_view.png");
}

TEST_F(FrRich, TheNewerFormatCarriesTheTextAsABinaryProperty) {
  TfrRichView* v = Rich(0, 0, 100, 20, kBoldRtf);
  v->Flags |= frmemo::Stretched | frmemo::TextOnly;
  TMemoryStream s;
  v->WriteNewFormatXml(&s);
  String xml(static_cast<std::size_t>(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(xml.data(), s.Size());
  EXPECT_EQ(xml.rfind("<TfrxRichView", 0), 0u) << xml;
  const std::size_t at = xml.find(" Propdata=\"");
  ASSERT_NE(at, String::npos);
  // The searched text " Propdata=\"" is 11 characters long, so the hex digits start 11 further on
  // and run to the next quote.
  const std::size_t from = at + 11, to = xml.find('"', from);
  const String hex = xml.substr(from, to - from);
  String bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  // The header before the RTF takes 14 bytes: a length byte, the eight letters of "RichEdit", a
  // type byte and a four-byte length. The text itself must follow, hence more than 14.
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(bytes.substr(0, 9), String("\x08RichEdit"));
  EXPECT_EQ(bytes[9], 10);
  // The length is stored with its lowest byte first. Each byte is made unsigned before it is
  // shifted, and the top one is widened to 32 bits, because shifting a value of 0x80 or more by 24
  // would overflow an int.
  const std::uint32_t len = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8 |
                            static_cast<unsigned char>(bytes[12]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[13])) << 24;
  EXPECT_EQ(len, bytes.size() - 14);
  TRichDocument doc;
  ASSERT_TRUE(RtfToDocument(bytes.substr(14), doc));
  EXPECT_EQ(Utf32ToUtf8(doc.Text), "plain [1+1] bold");
  EXPECT_NE(xml.find(" StretchMode=\"smMaxHeight\""), String::npos);
  EXPECT_NE(xml.find(" AllowExpressions=\"False\""), String::npos);
  // The order of the attributes is part of what is checked: the text's data has to be written
  // before the properties of the memo.
  EXPECT_LT(xml.find(" Propdata="), xml.find(" StretchMode="));
}

// ---------------------------------------------------------------- the editor

class FrRichForm : public FrRich {
protected:
  void SetUp() override {
    FrRich::SetUp();
    // The form is the one the object's own editor uses as well, so it is shared between tests and
    // is not deleted here. TearDown hides it and empties its text so that the next test finds it
    // unused.
    Form = RichForm();
    Form->SetBounds(100, 100, 600, 400);
    Form->Show();
    // The form has to be shown and its messages handled before the edit can take the focus, and
    // the typed characters of the tests need that focus.
    Application->ProcessMessages();
    Edit = Form->RichEdit1;
    Edit->Clear();
    Edit->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    Form->Hide();
    Edit->Clear();
    FrRich::TearDown();
  }
  // Typed as an input method commits it: one character message per character.
  void Type(const char* text) {
    QInputMethodEvent e;
    e.setCommitString(QString::fromUtf8(text));
    QApplication::sendEvent(guitest::WidgetOf(Edit), &e);
    Application->ProcessMessages();
  }
  void ClickButton(TControl* b) { guitest::Click(b, {b->Width() / 2, b->Height() / 2}); }

  TfrRichForm* Form = nullptr;
  TRichEdit* Edit = nullptr;
};

TEST_F(FrRichForm, ToolButtonsFormatTheSelectionAndFollowIt) {
  Type("hello world");
  ASSERT_EQ(Edit->Text(), "hello world");
  Edit->SetSelStart(6);
  Edit->SetSelLength(5);
  ClickButton(Form->BoldButton);
  EXPECT_TRUE(Form->BoldButton->Down());
  EXPECT_TRUE(FormatAt(Edit, 6).Bold);
  EXPECT_FALSE(FormatAt(Edit, 0).Bold);
  ClickButton(Form->CenterAlign);
  EXPECT_EQ(Edit->Paragraph()->Alignment(), taCenter);
  Form->FontSize->SetText("16");
  // The handler is called by hand, so the test does not depend on whether setting the text raises
  // it. The size is in points and the format in half points: 16 gives 32.
  Form->FontSizeChange(Form->FontSize);
  EXPECT_EQ(FormatAt(Edit, 7).HalfPoints, 32);
  // A face picked in the font box goes to the selection only.
  ASSERT_GT(Form->FontName->Items()->Count(), 1);
  // The search skips empty entries and the face already in use, since picking that one would
  // change nothing. If the list ends without a match, the assertion after the loop stops the test
  // before the index is used.
  int other = 0;
  while (other < Form->FontName->Items()->Count() &&
         (Form->FontName->Items()->Strings(other).empty() || Form->FontName->Items()->Strings(other) == FormatAt(Edit, 0).Name))
    ++other;
  ASSERT_LT(other, Form->FontName->Items()->Count());
  const String face = Form->FontName->Items()->Strings(other);
  Form->FontName->SetItemIndex(other);
  Form->FontNameChange(Form->FontName);
  EXPECT_EQ(FormatAt(Edit, 6).Name, face);
  EXPECT_NE(FormatAt(Edit, 0).Name, face);
  // This takes back the face, the latest change. The size is then the next one on the undo list,
  // which the click on the undo button further down relies on.
  Edit->Undo();
  // Moving into plain text shows plain buttons; back into the word shows bold again.
  Edit->SetSelStart(1);
  // Two letters inside "hello" are selected, which was not made bold. The alignment belongs to the
  // whole paragraph, so the centre button stays down although the selection moved.
  Edit->SetSelLength(2);
  Application->ProcessMessages();
  EXPECT_FALSE(Form->BoldButton->Down());
  EXPECT_TRUE(Form->CenterAlign->Down());
  Edit->SetSelStart(7);
  Edit->SetSelLength(1);
  Application->ProcessMessages();
  EXPECT_TRUE(Form->BoldButton->Down());
  EXPECT_EQ(Form->FontSize->Text(), "16");
  // Undo takes the size back.
  ClickButton(Form->UndoButton);
  EXPECT_EQ(FormatAt(Edit, 7).HalfPoints, FormatAt(Edit, 0).HalfPoints);
  QDir().mkpath("screenshots");
  GrabToPng(Form, "screenshots/legacy_rich_form.png");
}

TEST_F(FrRichForm, DraggingTheRulerMarkersSetsTheIndents) {
  Type("indented paragraph");
  TControl* first = Form->FirstInd;
  const int half = first->Width() / 2;
  guitest::Press(first, {half, 3});
  guitest::Move(first, {half + 40, 3}, Qt::LeftButton);
  const int dropped = first->Left();
  EXPECT_GT(dropped, 30) << "the marker follows the mouse";
  // Mouse positions are relative to the marker, which has already moved. Releasing at its middle
  // therefore means releasing where it now stands, without another step.
  guitest::Release(first, {half, 3});
  Application->ProcessMessages();
  // The ruler shows 4 pixels for 3 points. If dropped + half is 46, the indent is (46 - 6) * 3 / 4
  // = 30 points, and an indent of 30 puts the marker at 30 * 4 / 3 + 2 = 42.
  EXPECT_EQ(Edit->Paragraph()->FirstIndent(), static_cast<int>(std::lround((dropped + half - 6) * 3.0 / 4)));
  // The marker stands where the indent says.
  EXPECT_EQ(first->Left(), static_cast<int>(std::lround(Edit->Paragraph()->FirstIndent() * 4.0 / 3)) + 2);
  TControl* right = Form->RightInd;
  const int before = Edit->Paragraph()->RightIndent();
  guitest::Press(right, {right->Width() / 2, 3});
  guitest::Move(right, {right->Width() / 2 - 60, 3}, Qt::LeftButton);
  guitest::Release(right, {right->Width() / 2 - 60, 3});
  Application->ProcessMessages();
  // A drag of 60 pixels to the left is 45 points at the ruler's scale. The test asks for more than
  // 30, which leaves room for the offset of the marker.
  EXPECT_GT(Edit->Paragraph()->RightIndent(), before + 30);
}

TEST_F(FrRichForm, RichTextFilesOpenAndSaveThroughTheDialogs) {
  TempFolder dir;
  dir.Write("in.rtf", kBoldRtf);
  std::vector<TDialogKind> asked;
  // The hook answers in place of a real dialog: Value is the chosen file, Result 1 confirms it,
  // and returning true says the request was handled. The kind of request decides between the file
  // to read and the file to write.
  SetDialogHook([&](TDialogRequest& r) {
    asked.push_back(r.Kind);
    r.Value = r.Kind == dkOpenFile ? dir.Path() + "in.rtf" : dir.Path() + "out.txt";
    r.Result = 1;
    return true;
  });
  ClickButton(Form->OpenButton);
  EXPECT_EQ(Edit->Text(), "plain [1+1] bold");
  Edit->SetSelStart(8);
  Application->ProcessMessages();
  EXPECT_TRUE(Form->BoldButton->Down());
  ClickButton(Form->SaveButton);
  // The hook refers to local variables, so it is removed before the assertion that could leave the
  // test early.
  SetDialogHook(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  // Saved as rich text whatever the filter.
  const String saved = dir.Read("out.txt");
  EXPECT_EQ(saved.rfind("{\\rtf1", 0), 0u);
  TRichDocument doc;
  ASSERT_TRUE(RtfToDocument(saved, doc));
  EXPECT_TRUE(doc.Formats[doc.CharFormat[8]].Bold);
}

TEST_F(FrRichForm, TheObjectsEditorTakesTheEditedTextOnlyOnOk) {
  TfrRichView* v = Rich(0, 0, 100, 20, kBoldRtf);
  // OpenEditor shows the form itself and waits until it is closed, so the form must not be on
  // screen already.
  Form->Hide();
  for (bool ok : {false, true}) {
    TTimer timer(nullptr);
    timer.SetInterval(10);
    // OpenEditor does not return while the dialog is open, so the timer plays the person's part
    // from inside it. It switches itself off first, because a second tick would edit the text
    // again.
    timer.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      timer.SetEnabled(false);
      EXPECT_EQ(Edit->Text(), v->RichEdit->Text());
      Edit->SetSelStart(0);
      Edit->SetSelLength(5);
      Edit->SetSelText("edited");
      // The cast gives both branches of the choice the same pointer type. Cancel is tried first
      // and must leave the object unchanged, so the round with OK starts from the same text.
      ClickButton(ok ? static_cast<TControl*>(Form->OkBtn) : Form->CancBtn);
    }));
    v->OpenEditor();
    EXPECT_EQ(v->RichEdit->Text(), ok ? "edited [1+1] bold" : "plain [1+1] bold");
    EXPECT_EQ(Edit->Text(), "") << "the dialog's text is cleared";
  }
  // "edited" is one letter longer than "plain", so the plus sign inside the brackets moves from
  // index 8 to 9. It must still be bold: replacing the first word may not touch the formats behind
  // it.
  EXPECT_TRUE(FormatAt(v->RichEdit, 9).Bold);
}

}  // namespace
