// Prepared pages keep their bytes: varied reports (every view class, hidden objects, values left
// at their defaults, fonts, frames, highlights, texts that need escaping, a double pass, a
// dot-matrix page, objects the run made) are run and their .fp3 compared with files recorded
// under fixtures/prepared. Each recorded file also loads and saves to the same bytes. And every
// property a view class names as drawn, changed while printing, comes back from the page so:
// what a report script changes before an object prints is what the page built from the
// prepared pages holds, what it draws (on the screen and in a PDF) and what a saved .fp3 loads.
//
// KELM_RECORD_PREPARED=<folder> writes the files there instead of comparing: only for a change
// that is meant to change what prepared pages store.
#include "ReportTestUtil.h"
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"
#include "core/StringList.h"
#include "core/StrUtils.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/TypInfo.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxDMPClass.h"
#include "report/serialize/frxDrawnProperties.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxShapes.h"

#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>

namespace prepared_bytes {

const char* const kFolder = KELM_REPORT_FIXTURES_DIR "/prepared/";

// A 2 x 2 bitmap of 24-bit pixels, written out byte by byte so that it never depends on an
// encoder.
String TinyBitmap() {
  const unsigned char bytes[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                                  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,        // info header
      0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                       //
      255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};                      // rows
  return String(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// One report of the set: its objects, and what the program changes on them while it prints
// (Row is the 1-based record of the data set).
class PreparedReport {
public:
  explicit PreparedReport(int RowCount) {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("N");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(RowCount);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Row()); });
    Report.DataSets()->AddDataSet(&Rows);
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([this](TfrxReportComponent* Sender) {
      if (Change) Change(Sender, Row());
    });
  }

  template <class P = TfrxReportPage> P* AddPage(const String& Name) {
    auto* page = new P(&Report);
    page->SetName(Name);
    page->SetPaperSize(9);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetTopMargin(10);
    page->SetBottomMargin(10);
    return page;
  }
  template <class T> T* Add(TfrxComponent* Parent, const String& Name, Extended Left, Extended Top, Extended Width,
                            Extended Height) {
    auto* o = new T(Parent);
    o->SetName(Name);
    o->SetBounds(Left, Top, Width, Height);
    return o;
  }

  String Prepared() {
    EXPECT_TRUE(Report.Prepare()) << Report.Errors()->Text();
    TMemoryStream out;
    static_cast<TfrxPreviewPages*>(Report.PreviewPages())->SaveToStream(&out);
    return StreamText(out);
  }

  int Row() const { return Rows.RecNo() + 1; }
  TfrxReport Report{nullptr};
  TfrxUserDataSet Rows{nullptr};
  std::function<void(TfrxReportComponent*, int)> Change;
};

// Every view class on a list of eight rows, with bands around it; the program gives the
// objects other looks on some rows and their design looks on the others.
String ViewsReport() {
  PreparedReport r(8);
  auto* page = r.AddPage("Page1");
  auto* title = r.Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 718, 30);
  auto* titleMemo = r.Add<TfrxMemoView>(title, "Title", 0, 0, 400, 24);
  titleMemo->SetText("Quotes \" amps & angles <b> and\r\na second line\twith a tab, 合同 [Rows.\"N\"]");
  titleMemo->SetParentFont(false);
  titleMemo->Font()->SetName("Times New Roman");
  titleMemo->Font()->SetSize(16);
  titleMemo->Font()->SetStyle(TFontStyles{fsBold});
  titleMemo->Frame()->SetTyp(TfrxFrameTypes{ftTop, ftBottom});
  titleMemo->Frame()->SetWidth(2);
  r.Add<TfrxPageHeader>(page, "PageHeader1", 0, 40, 718, 20);
  auto* master = r.Add<TfrxMasterData>(page, "MasterData1", 0, 80, 718, 40);
  master->SetDataSet(&r.Rows);
  auto* memo = r.Add<TfrxMemoView>(master, "Memo1", 10, 2, 200, 18);
  memo->SetText("Row [Rows.\"N\"]");
  memo->Highlight()->SetCondition("<Rows.\"N\"> = 5");
  memo->Highlight()->SetColor(clYellow);
  auto* defaults = r.Add<TfrxMemoView>(master, "Defaults", 220, 2, 100, 18);
  defaults->SetText("");
  auto* hidden = r.Add<TfrxMemoView>(master, "Hidden", 330, 2, 100, 18);
  hidden->SetText("hidden unless row 3");
  hidden->SetVisible(false);
  auto* aligned = r.Add<TfrxMemoView>(master, "Aligned", 0, 20, 60, 18);
  aligned->SetAlign(baRight);
  aligned->SetText("[Rows.\"N\"]");
  auto* line = r.Add<TfrxLineView>(master, "Line1", 440, 10, 100, 0);
  line->SetDiagonal(true);
  auto* shape = r.Add<TfrxShapeView>(master, "Shape1", 550, 2, 30, 30);
  shape->SetShape(skRoundRectangle);
  shape->SetCurve(2);
  auto* picture = r.Add<TfrxPictureView>(master, "Picture1", 590, 2, 30, 30);
  picture->SetCenter(true);
  auto* view = r.Add<TfrxView>(master, "View1", 630, 2, 30, 30);
  view->SetColor(clSilver);
  auto* footer = r.Add<TfrxPageFooter>(page, "PageFooter1", 0, 200, 718, 20);
  r.Add<TfrxSysMemoView>(footer, "PageNumber", 0, 0, 100, 18)->SetText("[Page#]");

  const String bitmap = TinyBitmap();
  r.Change = [&](TfrxReportComponent* o, int row) {
    const String name = o->Name();
    if (name == "Memo1") {
      memo->SetColor(row % 3 == 0 ? clRed : clNone);
      memo->SetBrushStyle(row == 2 ? bsBDiagonal : bsSolid);
      memo->Frame()->SetTyp(row % 2 == 0 ? TfrxFrameTypes{ftLeft, ftBottom} : TfrxFrameTypes{});
      memo->Frame()->SetColor(row == 4 ? clBlue : clBlack);
      memo->Frame()->SetStyle(row == 4 ? fsDashDot : fsSolid);
      memo->Frame()->SetWidth(row == 4 ? 2.5 : 1.00001);  // row 4 differs, the others within the tolerance
      memo->Frame()->SetDropShadow(row == 6);
      memo->Frame()->SetShadowColor(row == 6 ? clGray : clBlack);
      memo->Frame()->SetShadowWidth(row == 6 ? 3 : 4);
      memo->SetParentFont(row != 3 && row != 7);
      if (row == 3 || row == 7) {
        memo->Font()->SetName(row == 3 ? "Courier New" : "Arial");
        memo->Font()->SetSize(row == 3 ? 12 : 10);
        memo->Font()->SetColor(row == 3 ? clGreen : clBlack);
        memo->Font()->SetStyle(row == 3 ? TFontStyles{fsItalic, fsUnderline} : TFontStyles{fsStrikeOut});
        memo->Font()->SetCharset(row == 3 ? 134 : 1);
      }
      memo->SetTagStr(row == 5 ? "tag \"5\" & <five>" : "");
      memo->SetURL(row == 5 ? "#Totals" : row == 6 ? "@2" : "");
      memo->SetCursor(row == 5 ? -21 : 0);
      memo->SetPrintable(row != 8);
      memo->SetTag(row == 2 ? 42 : 0);
      memo->SetLeft(row == 4 ? 12.75 : 10);
      memo->SetWidth(row == 4 ? 150 : 200);
      memo->SetHeight(row == 8 ? 19.5 : 18);
      memo->SetAutoWidth(row == 7);
      memo->SetCharSpacing(row == 2 ? 1.5 : 0);
      memo->SetGapX(row == 3 ? 4 : 2);
      memo->SetGapY(row == 3 ? 3 : 1);
      memo->SetHAlign(row == 4 ? haCenter : row == 5 ? haBlock : haLeft);
      memo->SetLineSpacing(row == 6 ? 5 : 2);
      memo->SetParagraphGap(row == 6 ? 2.25 : 0);
      memo->SetRotation(row == 7 ? 90 : 0);
      memo->SetRTLReading(row == 8);
      memo->SetUnderlines(row == 2);
      memo->SetVAlign(row == 4 ? vaCenter : vaTop);
      memo->SetWordWrap(row != 5);
    } else if (name == "Hidden") {
      hidden->SetVisible(row == 3);
    } else if (name == "Aligned") {
      aligned->SetLeft(row * 3);  // aligned: its left is not stored
    } else if (name == "Shape1") {
      shape->SetShape(row % 2 == 0 ? skEllipse : skRoundRectangle);
      shape->SetColor(row == 5 ? clAqua : clNone);
    } else if (name == "Picture1") {
      if (row == 4) {
        TStringStream s(bitmap);
        s.SetPosition(0);
        picture->LoadPictureFromStream(&s);
      }
    } else if (name == "View1") {
      view->SetColor(row % 2 == 0 ? clMaroon : clSilver);
      view->SetVisible(row != 7);
    } else if (name == "Line1") {
      line->SetTop(row == 2 ? 12 : 10);
      line->Frame()->SetColor(row == 3 ? clRed : clBlack);
    } else if (name == "MasterData1") {
      master->SetHeight(row == 6 ? 44 : 40);
    }
  };
  return r.Prepared();
}

// Two passes over groups that run over pages, with the total page count in the footer.
String DoublePassReport() {
  PreparedReport r(40);
  r.Report.EngineOptions()->SetDoublePass(true);
  auto* page = r.AddPage("Page1");
  auto* group = r.Add<TfrxGroupHeader>(page, "GroupHeader1", 0, 0, 718, 24);
  group->SetCondition("<Rows.\"N\"> div 10");
  r.Add<TfrxMemoView>(group, "GroupMemo", 0, 2, 300, 20)->SetText("Group of [Rows.\"N\"]");
  auto* master = r.Add<TfrxMasterData>(page, "MasterData1", 0, 40, 718, 30);
  master->SetDataSet(&r.Rows);
  auto* memo = r.Add<TfrxMemoView>(master, "Memo1", 0, 2, 300, 26);
  memo->SetText("[Rows.\"N\"] of [TotalPages#]");
  auto* groupFooter = r.Add<TfrxGroupFooter>(page, "GroupFooter1", 0, 80, 718, 20);
  r.Add<TfrxMemoView>(groupFooter, "FooterMemo", 0, 0, 300, 18)->SetText("end of group");
  auto* footer = r.Add<TfrxPageFooter>(page, "PageFooter1", 0, 200, 718, 20);
  r.Add<TfrxMemoView>(footer, "Pages", 0, 0, 300, 18)->SetText("[Page#] / [TotalPages#]");
  r.Change = [&](TfrxReportComponent* o, int row) {
    if (o == memo) {
      memo->SetColor(row % 7 == 0 ? clLime : clNone);
      memo->SetParentFont(row % 5 != 0);
      if (row % 5 == 0) memo->Font()->SetStyle(TFontStyles{fsBold});
    }
  };
  return r.Prepared();
}

// A dot-matrix page: text, lines and printer commands in character cells.
String DotMatrixReport() {
  PreparedReport r(5);
  r.Report.SetDotMatrixReport(true);
  auto* page = r.AddPage<TfrxDMPPage>("Page1");
  auto* master = r.Add<TfrxMasterData>(page, "MasterData1", 0, 0, 718, 38);
  master->SetDataSet(&r.Rows);
  auto* memo = r.Add<TfrxDMPMemoView>(master, "DMPMemo1", 0, 0, 200, 19);
  memo->SetText("cell [Rows.\"N\"] & <more>");
  auto* line = r.Add<TfrxDMPLineView>(master, "DMPLine1", 0, 19, 200, 0);
  auto* command = r.Add<TfrxDMPCommand>(master, "DMPCommand1", 210, 0, 20, 19);
  command->SetCommand("#27 \"E\"");
  r.Change = [&](TfrxReportComponent* o, int row) {
    if (o == memo) memo->SetFontStyle(row == 2 ? TfrxDMPFontStyles{fsxBold, fsxWide} : TfrxDMPFontStyles{});
    if (o == line) line->SetFontStyle(row == 3 ? TfrxDMPFontStyles{fsxUnderline} : TfrxDMPFontStyles{});
    if (o == command) command->SetCommand(row == 4 ? "#27 \"F\" <&>" : "#27 \"E\"");
  };
  return r.Prepared();
}

// Pages stored by hand: an object made after its page was copied has no source copy and keeps
// its whole text; an object's band at its design place keeps only its top.
String StoredByHand() {
  TfrxReport report(nullptr);
  TfrxPreviewPages store(&report);
  auto* page = new TfrxReportPage(&report);
  page->SetName("Page1");
  page->SetPaperSize(9);
  page->SetPaperWidth(210);
  page->SetPaperHeight(297);
  auto* band = new TfrxMasterData(page);
  band->SetName("MasterData1");
  band->SetHeight(20);
  auto* memo = new TfrxMemoView(band);
  memo->SetName("Memo1");
  memo->SetBounds(0, 0, 100, 20);
  store.AddSourcePage(page);
  auto* late = new TfrxMemoView(band);
  late->SetName("Late1");
  late->SetBounds(110, 0, 50, 20);
  late->SetText("made \"late\"");
  late->Frame()->SetTyp(TfrxFrameTypes{ftLeft});
  store.BeginPass();
  store.AddPage(page);
  for (int i = 0; i < 3; ++i) {
    band->SetTop(i * 20);
    memo->SetText("line " + IntToStr(i + 1));
    late->SetVisible(i != 1);
    store.AddObject(band);
  }
  TMemoryStream out;
  store.SaveToStream(&out);
  return StreamText(out);
}

String ReadFile(const String& Name) {
  std::ifstream in(Name, std::ios::binary);
  return String(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

String Resaved(const String& Bytes) {
  TfrxReport other(nullptr);
  TfrxPreviewPages loaded(&other);
  TStringStream in(Bytes);
  in.SetPosition(0);
  loaded.LoadFromStream(&in);
  TMemoryStream out;
  loaded.SaveToStream(&out);
  return StreamText(out);
}

TEST(PreparedBytes, PreparedPagesAreTheBytesRecordedAndReadBackToThem) {
  struct TCase {
    const char* File;
    String (*Make)();
  };
  const TCase cases[] = {{"views.fp3", ViewsReport},
                         {"double-pass.fp3", DoublePassReport},
                         {"dot-matrix.fp3", DotMatrixReport},
                         {"stored-by-hand.fp3", StoredByHand}};
  const char* record = std::getenv("KELM_RECORD_PREPARED");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const String bytes = c.Make();
    if (record) {
      std::ofstream(String(record) + "/" + c.File, std::ios::binary) << bytes;
      continue;
    }
    const String recorded = ReadFile(String(kFolder) + c.File);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(bytes, recorded);
    EXPECT_EQ(Resaved(recorded), recorded);
  }
}

// The object that holds an entry's value (the object, or the sub-object its path leads
// through) and the value's property; nullptr when the object's class does not publish it.
const TPropInfo* Resolve(TfrxComponent* Object, const TfrxDrawnProperties::TEntry& E, TObject*& Holder) {
  Holder = Object;
  TClass cls = Object->ClassType();
  std::size_t from = 0;
  for (;;) {
    const std::size_t dot = E.Path.find('.', from);
    const TPropInfo* p = cls->FindProperty(E.Path.substr(from, dot - from));
    if (!p || dot == String::npos) return p;
    Holder = p->Access->GetObj(Holder);
    cls = p->PropClass();
    from = dot + 1;
  }
}

// The published properties of a class, those of its owned sub-objects dotted after theirs.
std::vector<String> PublishedPaths(TClass Class, const String& Prefix = String()) {
  std::vector<String> paths;
  for (const TPropInfo* p : Class->Properties()) {
    if (p->Kind == tkMethod) continue;
    const TClass sub = p->Kind == tkClass && !p->IsReference() ? p->PropClass() : nullptr;
    if (sub && !sub->InheritsFrom(TStrings::StaticClass()) && !sub->InheritsFrom(TPicture::StaticClass())) {
      for (const String& path : PublishedPaths(sub, Prefix + p->Name + ".")) paths.push_back(path);
    } else {
      paths.push_back(Prefix + p->Name);
    }
  }
  return paths;
}

// Published properties of views that a prepared page does not keep beside the source copy: a
// run that changes one prints the design value, which is right only for what does not show.
// What does not show: data binding, script events, the designer's; what the text of the page
// already holds (the memo lines, the expressions and format that made them, the style they
// came from, the condition whose outcome Highlight.Active keeps); a font's height, which is
// its size, kept by that name; a font's orientation and pitch, which the text layout does not
// take (Rotation turns text). And the picture, which goes whole when the run loads one.
bool NotKept(const String& Path) {
  static const std::set<String> paths = {
      "Name", "Tag", "Description", "DataField", "DataSet", "DataSetName", "GroupIndex", "Restrictions", "ShiftMode",
      "StretchMode", "OnAfterData", "OnAfterPrint", "OnBeforePrint", "OnPreviewClick", "Memo", "Lines", "Style",
      "AllowExpressions", "AllowHTMLTags", "ExpressionDelimiters", "DisplayFormat.DecimalSeparator",
      "DisplayFormat.FormatStr", "DisplayFormat.Kind", "HideZeros", "SuppressRepeated", "FlowTo",
      "Highlight.Condition", "Picture",
      "Font.Height", "Highlight.Font.Height", "Font.Orientation", "Highlight.Font.Orientation", "Font.Pitch",
      "Highlight.Font.Pitch"};
  return paths.count(Path) > 0;
}

// A value other than the current one that the setter keeps; false when none sticks.
bool ChangeValue(TObject* Holder, const TPropInfo* P) {
  const TPropAccessor& a = *P->Access;
  if (P->IsOrdinal()) {
    const Int64 was = a.GetOrd(Holder);
    for (Int64 v : {was ^ 1, was + 2, Int64(90), Int64(3)}) {
      a.SetOrd(Holder, v);
      if (a.GetOrd(Holder) != was) return true;
    }
  } else if (P->Kind == tkFloat) {
    const Extended was = a.GetFloat(Holder);
    for (Extended v : {was + 2.5L, was + 19.2L, was + 17.0L}) {
      a.SetFloat(Holder, v);
      if (a.GetFloat(Holder) != was) return true;
    }
  } else if (P->IsString()) {
    a.SetStr(Holder, a.GetStr(Holder) + "x \"&<\" 合");
    return true;
  }
  return false;
}

// Every concrete view class on a band of a stored page: each property it draws is changed on
// the printed object, and the object rebuilt from the page reads the changed value, not its
// design value.
TEST(PreparedBytes, EveryDrawnPropertyChangedWhilePrintingComesBackFromThePage) {
  int classes = 0;
  for (TClass cls : RegisteredClasses()) {
    // The library's view classes (the tests register stand-ins of their own).
    if (cls->IsAbstract() || !cls->InheritsFrom(TfrxView::StaticClass()) ||
        cls->InheritsFrom(TfrxSubreport::StaticClass()) || !StartsStr("Tfrx", cls->Name()))
      continue;
    SCOPED_TRACE(cls->Name());
    TfrxReport report(nullptr);
    TfrxPreviewPages store(&report);
    auto* page = new TfrxReportPage(&report);
    page->SetName("Page1");
    auto* band = new TfrxMasterData(page);
    band->SetName("MasterData1");
    band->SetHeight(100);
    auto* view = static_cast<TfrxView*>(cls->Create(band));
    view->SetName("View1");
    view->SetBounds(19.2, 17, 96, 34);
    store.AddSourcePage(page);
    store.BeginPass();
    store.AddPage(page);

    TfrxDrawnProperties list;
    view->DrawnProperties(list);
    view->SetParentFont(false);  // so that the font is drawn
    struct TChanged {
      String Attribute;
      const TfrxDrawnProperties::TEntry* Entry;
      const TPropInfo* Prop;
    };
    std::vector<TChanged> changed;
    for (const TfrxDrawnProperties::TEntry& e : list.Entries()) {
      if (e.Lead || e.Path.empty() || e.Path == "Visible" || e.Path == "ParentFont") continue;
      TObject* holder = nullptr;
      const TPropInfo* p = Resolve(view, e, holder);
      if (p && holder && ChangeValue(holder, p)) changed.push_back({e.Attribute, &e, p});
    }
    ASSERT_FALSE(changed.empty());
    for (const String& path : PublishedPaths(cls)) {
      const bool drawn = std::any_of(list.Entries().begin(), list.Entries().end(),
                                     [&](const TfrxDrawnProperties::TEntry& e) { return e.Path == path; });
      EXPECT_TRUE(drawn || NotKept(path)) << path << " is published but neither drawn nor known as not kept";
    }
    const bool textObject = view->IsTextObject();
    if (textObject) view->SetObjectTextUtf8("printed \"text\" & <x>\r\nline 2 合同");
    auto* picture = dynamic_cast<TfrxPictureView*>(view);
    if (picture) {
      TStringStream s(TinyBitmap());
      s.SetPosition(0);
      picture->LoadPictureFromStream(&s);
    }
    store.AddObject(band);

    TfrxReportPage* built = store.GetPage(0);
    ASSERT_NE(built, nullptr);
    auto* rebuilt = dynamic_cast<TfrxView*>(built->FindObject("View1"));
    ASSERT_NE(rebuilt, nullptr);
    for (const TChanged& c : changed) {
      SCOPED_TRACE(c.Attribute);
      // Left out by design while another value says so: the parent places an aligned view,
      // a text object sizes itself.
      if (!c.Entry->Unless.empty()) {
        const TPropInfo* unless = cls->FindProperty(c.Entry->Unless);
        if (unless && unless->Access->GetOrd(view) != 0) continue;
      }
      TObject *mine = nullptr, *theirs = nullptr;
      Resolve(view, *c.Entry, mine);
      Resolve(rebuilt, *c.Entry, theirs);
      const TPropAccessor& a = *c.Prop->Access;
      if (c.Prop->IsOrdinal()) { EXPECT_EQ(a.GetOrd(theirs), a.GetOrd(mine)); }
      else if (c.Prop->Kind == tkFloat) { EXPECT_NEAR(double(a.GetFloat(theirs)), double(a.GetFloat(mine)), 1e-4); }
      else EXPECT_EQ(a.GetStr(theirs), a.GetStr(mine));
    }
    if (textObject) { EXPECT_EQ(rebuilt->ObjectTextUtf8(), view->ObjectTextUtf8()); }
    if (picture) { EXPECT_EQ(static_cast<TfrxPictureView*>(rebuilt)->Picture()->Width(), 2); }
    ++classes;
  }
  EXPECT_GE(classes, 8);  // memo, system text, line, shape, picture, the view and the dot-matrix three
}

// ---------------------------------------------------------------- looks a script changes

// A report title with a line, a rounded shape, a picture that is not stretched, a text with a
// highlight its condition switches on, one whose condition keeps it off and one wider than its
// box, and a report script whose procedure Change the objects run before they print. The
// objects keep their design looks unless Statement (a line of the script) or the program's own
// Change, called for each object before it prints, changes them.
class LooksReport {
public:
  explicit LooksReport(const String& Statement, void (*Change)(LooksReport&, TfrxReportComponent*) = nullptr) {
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    for (auto margin : {&TfrxReportPage::SetLeftMargin, &TfrxReportPage::SetRightMargin,
                        &TfrxReportPage::SetTopMargin, &TfrxReportPage::SetBottomMargin})
      (page->*margin)(10);
    auto* title = new TfrxReportTitle(page);
    title->SetName("ReportTitle1");
    title->SetBounds(0, 0, 718, 100);
    Line = Add<TfrxLineView>(title, "Line1", 10, 10, 100, 60);
    Shape = Add<TfrxShapeView>(title, "Shape1", 130, 10, 80, 60);
    Shape->SetShape(skRoundRectangle);
    Picture = Add<TfrxPictureView>(title, "Picture1", 230, 10, 60, 60);
    Picture->SetStretched(false);
    TStringStream bitmap(TinyBitmap());
    bitmap.SetPosition(0);
    Picture->LoadPictureFromStream(&bitmap);
    Memo = Add<TfrxMemoView>(title, "Memo1", 310, 10, 150, 20);
    Memo->SetText("Highlighted");
    Memo->Highlight()->SetCondition("1 = 1");
    Off = Add<TfrxMemoView>(title, "Memo2", 310, 40, 150, 20);
    Off->SetText("Not highlighted");
    Off->Highlight()->SetCondition("1 = 2");
    Long = Add<TfrxMemoView>(title, "Memo3", 480, 10, 60, 20);
    Long->SetText("A line far wider than its box");
    Long->SetWordWrap(false);
    if (Change)
      Report.OnBeforePrint =
          TfrxBeforePrintEvent::Lambda([this, Change](TfrxReportComponent* Sender) { Change(*this, Sender); });
    if (Statement.empty()) return;
    Report.ScriptText()->SetText("procedure Change(Sender: TfrxComponent);\nbegin\n  " + Statement +
                                 "\nend;\n\nbegin\nend.");
    for (TfrxView* v : std::initializer_list<TfrxView*>{Line, Shape, Picture, Memo, Off, Long})
      v->SetOnBeforePrint("Change");
  }
  template <class T> T* Add(TfrxComponent* Parent, const String& Name, Extended Left, Extended Top, Extended Width,
                            Extended Height) {
    auto* o = new T(Parent);
    o->SetName(Name);
    o->SetBounds(Left, Top, Width, Height);
    return o;
  }
  TfrxPreviewPages& Pages() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }
  // The .fp3 of the run.
  String Prepared() {
    EXPECT_TRUE(Report.Prepare()) << Report.Errors()->Text();
    TMemoryStream out;
    Pages().SaveToStream(&out);
    return StreamText(out);
  }

  TfrxReport Report{nullptr};
  TfrxLineView* Line;
  TfrxShapeView* Shape;
  TfrxPictureView* Picture;
  TfrxMemoView *Memo, *Off, *Long;
};

// The published value at a dotted path of an object, as text: ordinals (sets as their bits)
// as numbers.
String ValueAt(TObject* Object, const String& Path) {
  TObject* holder = Object;
  std::size_t from = 0;
  for (;;) {
    const std::size_t dot = Path.find('.', from);
    const TPropInfo* p = holder->ClassType()->FindProperty(Path.substr(from, dot - from));
    if (!p) return "<no " + Path + ">";
    if (dot == String::npos) {
      if (p->IsOrdinal()) return IntToStr(p->Access->GetOrd(holder));
      if (p->Kind == tkFloat) return FloatToStr(p->Access->GetFloat(holder));
      return p->Access->GetStr(holder);
    }
    holder = p->Access->GetObj(holder);
    from = dot + 1;
  }
}

// The object of the first page as the pages build it.
TfrxComponent* Printed(TfrxPreviewPages& Pages, const String& Name) {
  TfrxReportPage* page = Pages.GetPage(0);
  return page ? page->FindObject(Name) : nullptr;
}

// The page's output elements: what the run stored beside the source copies.
String OutputPart(const String& Fp3) {
  const std::size_t from = Fp3.find("<previewpages>"), to = Fp3.find("</previewpages>");
  return from == String::npos || to == String::npos ? String() : Fp3.substr(from, to - from);
}

// The first page drawn at scale 1 over the title's objects, white where nothing is drawn.
std::unique_ptr<TBitmap> Drawn(TfrxPreviewPages& Pages) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetWidth(760);
  bmp->SetHeight(140);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect({0, 0, 760, 140});
  Pages.DrawPage(0, bmp->Canvas(), 1, 1, 0, 0);
  return bmp;
}

int DifferentPixels(const TBitmap& A, const TBitmap& B) {
  int count = 0;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width() * 4; x += 4) {
      const Byte *a = A.ScanLine(y) + x, *b = B.ScanLine(y) + x;
      count += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  return count;
}

String Lime() { return IntToStr(static_cast<int>(clLime)); }
String Blue() { return IntToStr(static_cast<int>(clBlue)); }

// What a report script changes before an object prints is what its printed page shows: the
// page built from the prepared pages, the same pages saved as .fp3 and loaded again, and the
// page drawn, which is the page drawn when the report had that value at design time. A run
// that leaves the value alone stores nothing for it.
TEST(PreparedLooks, WhatTheScriptChangesBeforePrintingIsWhatThePageShows) {
  struct TCase {
    const char* Object;
    const char* Path;
    String Statement;
    String Printed;                          // the value the page shows
    void (*Design)(LooksReport&) = nullptr;  // the same value set at design, for the drawing
    bool Kept = true;  // false: the page shows the design value and stores nothing
    // The program's change instead of the script's: a script cannot name a font's style yet
    // (its set type is not the script's TFontStyles).
    void (*Change)(LooksReport&, TfrxReportComponent*) = nullptr;
  };
  const TCase cases[] = {
      {"Line1", "Diagonal", "Line1.Diagonal := True;", "1", [](LooksReport& r) { r.Line->SetDiagonal(true); }},
      {"Shape1", "Curve", "Shape1.Curve := 3;", "3", [](LooksReport& r) { r.Shape->SetCurve(3); }},
      {"Picture1", "Center", "Picture1.Center := True;", "1", [](LooksReport& r) { r.Picture->SetCenter(true); }},
      {"Picture1", "Stretched", "Picture1.Stretched := True;", "1",
       [](LooksReport& r) { r.Picture->SetStretched(true); }},
      {"Picture1", "KeepAspectRatio", "Picture1.KeepAspectRatio := False;", "0"},
      {"Picture1", "AutoSize", "Picture1.AutoSize := True;", "1"},
      {"Memo3", "Clipped", "Memo3.Clipped := False;", "0", [](LooksReport& r) { r.Long->SetClipped(false); }},
      {"Memo1", "WordBreak", "Memo1.WordBreak := True;", "1"},
      {"Memo1", "Highlight.Color", "Memo1.Highlight.Color := " + Lime() + ";", Lime(),
       [](LooksReport& r) { r.Memo->Highlight()->SetColor(clLime); }},
      {"Memo1", "Highlight.Font.Name", "Memo1.Highlight.Font.Name := 'Courier New';", "Courier New"},
      {"Memo1", "Highlight.Font.Size", "Memo1.Highlight.Font.Size := 16;", "16",
       [](LooksReport& r) { r.Memo->Highlight()->Font()->SetSize(16); }},
      {"Memo1", "Highlight.Font.Color", "Memo1.Highlight.Font.Color := " + Blue() + ";", Blue()},
      {"Memo1", "Highlight.Font.Style", "", "3", [](LooksReport& r) { r.Memo->Highlight()->Font()->SetStyle({fsBold, fsItalic}); },
       true, [](LooksReport& r, TfrxReportComponent* o) {
         if (o == r.Memo) r.Memo->Highlight()->Font()->SetStyle({fsBold, fsItalic});
       }},
      {"Memo1", "Highlight.Font.Charset", "Memo1.Highlight.Font.Charset := 204;", "204"},
      // A highlight the run did not switch on does not show.
      {"Memo2", "Highlight.Color", "Memo2.Highlight.Color := " + Lime() + ";", IntToStr(int(clNone)), nullptr, false},
  };
  LooksReport plain("");
  const String plainFp3 = plain.Prepared();
  const std::unique_ptr<TBitmap> plainDrawn = Drawn(plain.Pages());
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Object) + "." + c.Path);
    LooksReport run(c.Statement, c.Change);
    const String fp3 = run.Prepared();
    TfrxComponent* printed = Printed(run.Pages(), c.Object);
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(ValueAt(printed, c.Path), c.Printed);
    const String attribute = " " + String(c.Path) + "=\"";
    EXPECT_EQ(OutputPart(fp3).find(attribute) != String::npos, c.Kept) << OutputPart(fp3);
    EXPECT_EQ(OutputPart(plainFp3).find(attribute), String::npos);
    if (!c.Kept) { EXPECT_EQ(ValueAt(printed, c.Path), ValueAt(Printed(plain.Pages(), c.Object), c.Path)); }

    // Saved and loaded again.
    TfrxReport other(nullptr);
    TfrxPreviewPages loaded(&other);
    TStringStream in(fp3);
    in.SetPosition(0);
    loaded.LoadFromStream(&in);
    TfrxComponent* reloaded = Printed(loaded, c.Object);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(ValueAt(reloaded, c.Path), c.Printed);

    if (!c.Design) continue;
    LooksReport designed("");
    c.Design(designed);
    designed.Prepared();
    const std::unique_ptr<TBitmap> drawn = Drawn(run.Pages()), wanted = Drawn(designed.Pages());
    std::filesystem::create_directories("screens");
    drawn->SaveToPngFile("screens/prepared_looks_" + String(c.Object) + "_" + c.Path + ".png");
    EXPECT_GT(DifferentPixels(*wanted, *plainDrawn), 0) << "the value does not show";
    EXPECT_EQ(DifferentPixels(*drawn, *wanted), 0);
    EXPECT_EQ(DifferentPixels(*Drawn(loaded), *wanted), 0);
  }
}

// A picture the script gives AutoSize and then a size of its own prints at that size, and its
// page, read again, does not size it to the graphic a second time.
TEST(PreparedLooks, APictureKeepsTheSizeItPrintedAtAfterAutoSize) {
  LooksReport run("Picture1.AutoSize := True;\n  Picture1.Width := 50;\n  Picture1.Height := 40;");
  const String fp3 = run.Prepared();
  auto* printed = dynamic_cast<TfrxPictureView*>(Printed(run.Pages(), "Picture1"));
  ASSERT_NE(printed, nullptr);
  EXPECT_TRUE(printed->AutoSize());
  EXPECT_EQ(printed->Width(), 50);
  EXPECT_EQ(printed->Height(), 40);
  // Without the script the same picture takes the graphic's 2 x 2 pixels once AutoSize is on.
  LooksReport plain("Picture1.AutoSize := True;");
  plain.Prepared();
  auto* sized = dynamic_cast<TfrxPictureView*>(Printed(plain.Pages(), "Picture1"));
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->Width(), 2);
  EXPECT_EQ(sized->Height(), 2);
}

// What a prepared page leaves out of a text's font does not show: its orientation and pitch
// draw the same page as without them (text turns by Rotation, which does show).
TEST(PreparedLooks, AFontsOrientationAndPitchDoNotShowWhereRotationDoes) {
  struct TCase {
    const char* What;
    void (*Design)(TfrxMemoView*);
    bool Shows;
  };
  const TCase cases[] = {
      {"Font.Orientation", [](TfrxMemoView* m) { m->Font()->SetOrientation(900); }, false},
      {"Font.Pitch", [](TfrxMemoView* m) { m->Font()->SetPitch(fpFixed); }, false},
      {"Highlight.Font.Orientation", [](TfrxMemoView* m) { m->Highlight()->Font()->SetOrientation(900); }, false},
      {"Highlight.Font.Pitch", [](TfrxMemoView* m) { m->Highlight()->Font()->SetPitch(fpFixed); }, false},
      {"Rotation", [](TfrxMemoView* m) { m->SetRotation(90); }, true},
  };
  LooksReport plain("");
  plain.Memo->SetParentFont(false);
  plain.Off->SetParentFont(false);
  plain.Prepared();
  const std::unique_ptr<TBitmap> plainDrawn = Drawn(plain.Pages());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    LooksReport designed("");
    for (TfrxMemoView* m : {designed.Memo, designed.Off}) {
      m->SetParentFont(false);
      c.Design(m);
    }
    designed.Prepared();
    EXPECT_EQ(DifferentPixels(*Drawn(designed.Pages()), *plainDrawn) > 0, c.Shows);
  }
}

// The PDF a printed report writes shows the highlight colour the script chose.
TEST(PreparedLooks, ThePdfShowsTheHighlightTheScriptChose) {
  TempFolder dir;
  LooksReport run("Memo1.Highlight.Color := " + Lime() + ";");
  run.Prepared();
  ASSERT_TRUE(PrintToPdf(run.Report, dir / "looks.pdf")) << run.Report.Errors()->Text();
  QImage page(printtest::PdfFirstPagePng(std::string(dir / "looks.pdf")).c_str());
  ASSERT_FALSE(page.isNull());
  // At 96 dpi report pixels are the page's: the margin, then the object; right of the text
  // and below its letters.
  const int margin = int(10 * fr01cm);
  const QRgb highlighted = page.pixel(margin + 310 + 140, margin + 10 + 16);
  const QRgb plain = page.pixel(margin + 310 + 140, margin + 40 + 16);  // Memo2: no highlight
  EXPECT_EQ(qRed(highlighted), 0);
  EXPECT_GE(qGreen(highlighted), 250);
  EXPECT_EQ(qBlue(highlighted), 0);
  EXPECT_EQ(page.pixelColor(margin + 310 + 140, margin + 40 + 16), QColor(Qt::white)) << std::hex << plain;
}

}  // namespace prepared_bytes
