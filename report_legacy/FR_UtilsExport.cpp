// A report handed over to the newer engine: the whole definition written as its XML
// document (UTF-8, as its header says), with the scripts rewritten as event procedures and
// the data sets and variables as the report's property data. Also the two control helpers of
// the engine's dialogs.
#include "report_legacy/FR_Utils.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_DBRel.h"
#include "report_legacy/FR_DBSet.h"

#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/XmlText.h"
#include "gui/Controls.h"
#include "gui/StdCtrls.h"
#include "gui/WinControl.h"

#include <cmath>

namespace {

const char* const kCrLf = "\r\n";


// Lengths of page geometry: pixels to millimetres.
int Millimetres(int Pixels) { return static_cast<int>(std::nearbyint(Pixels / 3.77953 * 1.0477419354838709677)); }

// ---- the script text

void AddProcedure(TStringList& out, const String& Name, TStrings* Lines) {
  // An empty script gives no procedure at all. WritePageElement names the page's procedure in an
  // event attribute under the same test, Count() > 0, so the two must stay in step or the XML
  // would name a procedure that the script lacks.
  const int n = Lines->Count();
  if (n == 0) return;
  out.Add("procedure " + Name + "OnBeforePrint(Sender: TfrxComponent);");
  out.Add("begin");
  out.Add("  with " + Name + ", Engine do");
  out.Add("  begin");
  // A script whose first line is exactly "begin" brings its own frame: that line is dropped and
  // its last line closes the procedure. The three lines begin, x := 1; and end come out as x := 1;
  // then the end of the with block, then end;. Another first line, even "Begin", means bare
  // statements, which are copied whole.
  if (Lines->Strings(0) != "begin") {
    for (int i = 0; i < n; ++i) out.Add(Lines->Strings(i));
    out.Add("  end");
    out.Add("end;");
  } else {
    for (int i = 1; i < n - 1; ++i) out.Add(Lines->Strings(i));
    out.Add("  end");
    out.Add((n > 1 ? Lines->Strings(n - 1) : String()) + ";");
  }
  out.Add("");
}

// A band's script is its Memo; every other view's is its event script.
TStrings* ScriptOf(TfrView* v) { return dynamic_cast<TfrBandView*>(v) ? &v->Memo : &v->EventScript; }

// The page's procedure comes first, then those of its objects, page after page. The empty main
// block closes the program even when no object has a script. The result is raw text, so the caller
// must escape it for the attribute.
String ScriptText(TfrReport* r) {
  TStringList out;
  for (int p = 0; p < r->Pages()->Count(); ++p) {
    TfrPage* page = r->Pages()->Page(p);
    AddProcedure(out, page->Name, page->PageScript.get());
    for (const auto& v : page->Objects) AddProcedure(out, v->Name, ScriptOf(v.get()));
  }
  out.Add("begin");
  out.Add("");
  out.Add("end.");
  String text;
  for (int i = 0; i < out.Count(); ++i) {
    // The break goes between lines, so the text does not end with one.
    if (i) text += kCrLf;
    text += out.Strings(i);
  }
  return text;
}

// ---- the property data, in the platform's component-streaming form

void PutByte(TMemoryStream& m, int b) {
  const auto v = static_cast<unsigned char>(b);
  m.WriteBuffer(&v, 1);
}

void PutName(TMemoryStream& m, const String& Name) {
  // The length is stored in one byte, so a longer name is cut to 255 bytes to keep the count and
  // the bytes written in agreement.
  const String n = Name.substr(0, 255);
  PutByte(m, static_cast<int>(n.size()));
  m.WriteBuffer(n.data(), static_cast<Int64>(n.size()));
}

void PutInt32(TMemoryStream& m, std::int32_t v) {
  // Lowest byte first, whatever the machine's own order: 300 is written as 2C 01 00 00.
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  m.WriteBuffer(b, 4);
}

void PutString(TMemoryStream& m, const String& S) {
  // The length counts bytes, not characters. The lead byte tells the reader how wide the length
  // is: 6 is followed by one byte, 12 and 20 by four. A plain text of 300 letters thus starts with
  // 12, 2C 01 00 00.
  const auto len = static_cast<std::int32_t>(S.size());
  if (!IsAscii(S)) {
    PutByte(m, 20);  // UTF-8 text
    PutInt32(m, len);
  } else if (S.size() <= 255) {
    PutByte(m, 6);
    PutByte(m, len);
  } else {
    PutByte(m, 12);
    PutInt32(m, len);
  }
  if (len) m.WriteBuffer(S.data(), len);
}

// Both collections have the same frame: name, byte 14, items, closing 0. An item opens with 1,
// holds name and value pairs and ends with its own 0, so a missing 0 would make a reader take the
// next item for a property. The bytes are returned as hex digits, which need no escaping in the
// attribute.
String PropData(TfrReport* r) {
  TMemoryStream m;
  TStringList sets;
  CollectComponents(TfrDataset::StaticClass(), &sets, nullptr);
  PutName(m, "Datasets");
  PutByte(m, 14);
  for (int i = 0; i < sets.Count(); ++i) {
    auto* ds = static_cast<TComponent*>(sets.Objects(i));
    PutByte(m, 1);
    PutName(m, "DataSet");
    PutByte(m, 13);
    PutName(m, "DataSetName");
    PutString(m, ds->Name());
    PutByte(m, 0);
  }
  PutByte(m, 0);
  PutName(m, "Variables");
  PutByte(m, 14);
  TfrVariables* vars = r->Dictionary()->Variables.get();
  for (int i = 0; i < vars->Count(); ++i) {
    String value = VarToStr(vars->Value(i));
    TComponent* c = nullptr;
    String field;
    ParseFieldReference(value, c, field);
    // Both stay empty when the value is no field reference, and the value then goes out as its
    // plain text. It also stays as it was when none of the collected data sets has that component
    // as its source.
    if (c && !field.empty()) {
      // A field of a data set the report binds becomes the newer format's field reference.
      for (int k = 0; k < sets.Count(); ++k)
        if (auto* db = dynamic_cast<TfrDBDataSet*>(static_cast<TObject*>(sets.Objects(k))); db && db->SourceDataSet() == c) {
          // For a data set named DB1 and the field City the value becomes <DB1."City">.
          value = "<" + db->Name() + ".\"" + field + "\">";
          break;
        }
    }
    PutByte(m, 1);
    PutName(m, "Name");
    PutString(m, vars->Name(i));
    PutName(m, "Value");
    PutString(m, value);
    PutByte(m, 0);
  }
  PutByte(m, 0);
  return StreamToHex(&m);
}

// ---- elements

void WriteReportElement(TMemoryStream* S, TfrReport* r) {
  // The start tag stays open here: the attributes are appended one by one and the last write of
  // this method closes it. Free text is escaped on the way; the hex of PropData and the numbers go
  // in as they are.
  WriteXmlText(S, "<TfrxReport ScriptLanguage=\"PascalScript\"");
  WriteXmlAttr(S, "ScriptText.text", XmlEscapeText(ScriptText(r)));
  WriteXmlAttr(S, "Propdata", PropData(r));
  WriteXmlAttr(S, "ReportOptions.Name", XmlEscapeText(r->InfoName));
  WriteXmlAttr(S, "ReportOptions.Author", XmlEscapeText(r->InfoAuthor));
  WriteXmlAttr(S, "ReportOptions.Description.text", XmlEscapeText(r->InfoComment));
  WriteXmlAttr(S, "ReportOptions.CreateDate", XmlFloat(r->InfoCreateDate));
  WriteXmlAttr(S, "ReportOptions.LastChange", XmlFloat(r->InfoLastChange));
  WriteXmlAttr(S, "ReportOptions.VersionMajor", XmlEscapeText(r->InfoVersionMajor));
  WriteXmlAttr(S, "ReportOptions.VersionMinor", XmlEscapeText(r->InfoVersionMinor));
  WriteXmlAttr(S, "ReportOptions.VersionRelease", XmlEscapeText(r->InfoVersionRelease));
  WriteXmlAttr(S, "ReportOptions.VersionBuild", XmlEscapeText(r->InfoVersionBuild));
  WriteXmlAttr(S, "ReportOptions.Password", XmlEscapeText(UnshiftPassword(r->ReportPassword)));
  WriteXmlText(S, String(">") + kCrLf);
}

// The page's element start; gives the horizontal offset of its objects.
int WritePageElement(TMemoryStream* S, TfrPage* page) {
  // The tag is left without its closing bracket, because the caller has to choose between "/>" and
  // ">" by whether the page has objects.
  const bool script = page->PageScript->Count() > 0;
  if (page->Type == 1) {
    WriteXmlText(S, "<TfrxDialogPage Name=\"" + page->Name + "\"");
    WriteXmlAttr(S, "Height", Str(page->FormHeight));
    WriteXmlAttr(S, "Left", Str(page->Left));
    WriteXmlAttr(S, "Top", Str(page->Top));
    WriteXmlAttr(S, "Width", Str(page->FormWidth));
    WriteXmlAttr(S, "BorderStyle", Str(page->BorderStyle));
    WriteXmlAttr(S, "Caption", XmlEscapeText(page->Caption));
    WriteXmlAttr(S, "Color", Str(page->Color));
    WriteXmlAttr(S, "Position", Str(page->Position));
    if (script) WriteXmlAttr(S, "OnActivate", page->Name + "OnBeforePrint");
    return 0;
  }
  const TPrnPageInfo& info = page->PrinterInfo;
  WriteXmlText(S, "<TfrxReportPage Name=\"" + page->Name + "\"");
  WriteXmlAttr(S, "Orientation", page->Orientation == 1 ? "poLandscape" : "poPortrait");
  // 100 pixels give 28: 100 / 3.77953 is 26.46, times 1.04774 is 27.72, rounded.
  WriteXmlAttr(S, "PaperWidth", Str(Millimetres(info.PageWidth)));
  WriteXmlAttr(S, "PaperHeight", Str(Millimetres(info.PageHeight)));
  WriteXmlAttr(S, "PaperSize", Str(page->Size));
  WriteXmlAttr(S, "LeftMargin", Str(Millimetres(page->LeftMarginPx())));
  // The right and bottom values are positions measured from the left and top edges, so the margin
  // is what remains of the page. With a width of 800 and a right position of 760, 40 pixels
  // remain, written as 11.
  WriteXmlAttr(S, "RightMargin", Str(Millimetres(info.PageWidth - page->RightMarginPx())));
  WriteXmlAttr(S, "TopMargin", Str(Millimetres(page->TopMarginPx())));
  WriteXmlAttr(S, "BottomMargin", Str(Millimetres(info.PageHeight - page->BottomMarginPx())));
  WriteXmlAttr(S, "Columns", Str(page->Columns));
  WriteXmlAttr(S, "ColumnWidth", Str(page->ColumnWidth));
  if (page->PrintToPrevPage) WriteXmlAttr(S, "PrintOnPreviousPage", "True");
  if (script) WriteXmlAttr(S, "OnBeforePrint", page->Name + "OnBeforePrint");
  // Objects are written relative to the left margin: with a margin of 40, an object at 50 is
  // written at 10. Dialog pages return 0 and keep their positions.
  return -page->LeftMarginPx();
}

}  // namespace

void ExportAsNewFormat(TfrReport* Report, TMemoryStream* Stream) {
  TRestore<TfrReport*> current(frState().CurrentReport, Report);
  WriteXmlText(Stream, String("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kCrLf);
  WriteReportElement(Stream, Report);
  for (int p = 0; p < Report->Pages()->Count(); ++p) {
    TfrPage* page = Report->Pages()->Page(p);
    const int offset = WritePageElement(Stream, page);
    // An empty page closes its own start tag, so the end tag further down must be skipped for it.
    if (page->Objects.empty()) {
      WriteXmlText(Stream, String("/>") + kCrLf);
      continue;
    }
    WriteXmlText(Stream, String(">") + kCrLf);
    for (const auto& v : page->Objects) {
      auto* band = dynamic_cast<TfrBandView*>(v.get());
      // Such a band is missing from the elements, but its script is still in the script text,
      // which goes through all objects.
      if (band && !BandHasXmlElement(band->BandType())) continue;
      const int left = v->Left;
      // The shift is made on the object itself for the time of the write and then undone, so the
      // report keeps its layout.
      v->Left += offset;
      v->WriteNewFormatXml(Stream);
      v->Left = left;
      WriteXmlText(Stream, String("/>") + kCrLf);
    }
    WriteXmlText(Stream, (page->Type == 1 ? String("</TfrxDialogPage>") : String("</TfrxReportPage>")) + kCrLf);
  }
  WriteXmlText(Stream, String("</TfrxReport>") + kCrLf);
}

// ================================================================ control helpers

void EnableControls(const std::vector<TControl*>& Controls, bool Enabled) {
  for (TControl* c : Controls) {
    // Entries must not be null. Labels show the state by their text colour, window controls by
    // their background; other controls get just the flag.
    c->SetEnabled(Enabled);
    if (auto* l = dynamic_cast<TLabel*>(c)) l->Font()->SetColor(Enabled ? clWindowText : clGrayText);
    else if (dynamic_cast<TWinControl*>(c)) c->SetColor(Enabled ? clWindow : clBtnFace);
  }
}

TControl* ControlAtPos(TWinControl* Parent, const TPoint& P) {
  // Later children lie above earlier ones, so the search runs backwards to find the topmost. P is
  // in the parent's client coordinates, and disabled controls are found too.
  for (int i = Parent->ControlCount() - 1; i >= 0; --i) {
    TControl* c = Parent->Controls(i);
    if (!c->Visible()) continue;
    const TRect r = c->BoundsRect();
    if (P.X < r.Left || P.X >= r.Right || P.Y < r.Top || P.Y >= r.Bottom) continue;
    auto* w = dynamic_cast<TWinControl*>(c);
    // A container that has children is not itself a result: either one of them is hit or the
    // search goes on with the siblings behind it. The point is moved into the container's
    // coordinates: (50, 40) in a panel at (30, 10) becomes (20, 30). An empty container is
    // returned like a plain control.
    if (w && w->ControlStyle().Contains(csAcceptsControls) && w->ControlCount() > 0) {
      if (TControl* inner = ControlAtPos(w, {P.X - r.Left, P.Y - r.Top})) return inner;
      continue;
    }
    return c;
  }
  return nullptr;
}
