// Prepared pages keep their bytes: varied reports (every view class, hidden objects, values left
// at their defaults, fonts, frames, highlights, texts that need escaping, a double pass, a
// dot-matrix page, objects the run made) are run and their .fp3 compared with files recorded
// under fixtures/prepared. Each recorded file also loads and saves to the same bytes. And every
// property a view class names as drawn, changed while printing, comes back from the page so.
//
// KELM_RECORD_PREPARED=<folder> writes the files there instead of comparing: only for a change
// that is meant to change what prepared pages store.
#include "ReportTestUtil.h"
#include "core/StringList.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/TypInfo.h"
#include "gui/Pictures.h"
#include "report/frxBands.h"
#include "report/frxClass.h"
#include "report/frxDBSet.h"
#include "report/frxDMPClass.h"
#include "report/frxDrawnProperties.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPreviewPages.h"
#include "report/frxShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
// run that changes one prints the design value. What does not show (data binding, script
// events, the designer's), what the text of the page already holds (the memo lines, the
// expressions and format that made them, the style they came from), and the picture, which
// goes whole when the run loads one. The rest are drawn, yet the format's difference text
// leaves them out.
bool NotKept(const String& Path) {
  static const std::set<String> paths = {
      // not drawn
      "Name", "Tag", "Description", "DataField", "DataSet", "DataSetName", "GroupIndex", "Restrictions", "ShiftMode",
      "StretchMode", "OnAfterData", "OnAfterPrint", "OnBeforePrint", "OnPreviewClick", "Memo", "Lines", "Style",
      "AllowExpressions", "AllowHTMLTags", "ExpressionDelimiters", "DisplayFormat.DecimalSeparator",
      "DisplayFormat.FormatStr", "DisplayFormat.Kind", "HideZeros", "SuppressRepeated", "FlowTo",
      "Highlight.Condition", "Picture",
      // drawn, but left out of the difference text
      "Diagonal", "Curve", "AutoSize", "Center", "KeepAspectRatio", "Stretched", "Clipped", "WordBreak",
      "Highlight.Color", "Highlight.Font.Charset", "Highlight.Font.Color", "Highlight.Font.Height",
      "Highlight.Font.Name", "Highlight.Font.Orientation", "Highlight.Font.Pitch", "Highlight.Font.Size",
      "Highlight.Font.Style", "Font.Height", "Font.Orientation", "Font.Pitch"};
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
      if (c.Prop->IsOrdinal()) EXPECT_EQ(a.GetOrd(theirs), a.GetOrd(mine));
      else if (c.Prop->Kind == tkFloat) EXPECT_NEAR(double(a.GetFloat(theirs)), double(a.GetFloat(mine)), 1e-4);
      else EXPECT_EQ(a.GetStr(theirs), a.GetStr(mine));
    }
    if (textObject) EXPECT_EQ(rebuilt->ObjectTextUtf8(), view->ObjectTextUtf8());
    if (picture) EXPECT_EQ(static_cast<TfrxPictureView*>(rebuilt)->Picture()->Width(), 2);
    ++classes;
  }
  EXPECT_GE(classes, 8);  // memo, system text, line, shape, picture, the view and the dot-matrix three
}

}  // namespace prepared_bytes
