// Each view's element in the newer engine's XML format: the attributes every view has, then
// those of its class. An element is written without its closing mark; the document writer
// closes it.
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_DBRel.h"
#include "report_legacy/FR_Utils.h"

#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/XmlText.h"
#include "core/PiecesStream.h"
#include "core/XmlTree.h"
#include "gui/GraphicsObjects.h"
#include "gui/Pictures.h"

namespace {


// Font styles as the newer format numbers them: bold 1, italic 2, underline 4, strike-out 8.
int NewStyle(TFontStyles s) {
  return (s.Contains(fsBold) ? 1 : 0) | (s.Contains(fsItalic) ? 2 : 0) | (s.Contains(fsUnderline) ? 4 : 0) |
         (s.Contains(fsStrikeOut) ? 8 : 0);
}
// The same from the stream's style bits (1 italic, 2 bold, 4 underline, 8 strike-out).
int NewStyleFromStream(Word bits) {
  // Only the two low bits trade places; underline and strike-out already have the same values on
  // both sides. A stream value of 6, bold and underline, gives 1 | 4 = 5.
  return ((bits & 2) ? 1 : 0) | ((bits & 1) ? 2 : 0) | (bits & 4) | (bits & 8);
}

// The break goes between lines and not after the last, so a list of one line comes out as that
// line alone and an empty list as an empty string.
String JoinLines(const TStringList& l) {
  String r;
  for (int i = 0; i < l.Count(); ++i) {
    if (i) r += "\r\n";
    r += l.Strings(i);
  }
  return r;
}


}  // namespace

// Opens the element and leaves it open, so this has to run before a class adds attributes of its
// own: whatever is written next lands inside the same tag.
void TfrView::WriteViewXml(TStream* S, const String& ClassName) {
  WriteXmlText(S, "<" + ClassName + " Name=\"" + Name + "\"");
  WriteXmlAttr(S, "Left", Str(Left));
  WriteXmlAttr(S, "Top", Str(Top));
  WriteXmlAttr(S, "Width", Str(Width));
  WriteXmlAttr(S, "Height", Str(Height));
  WriteXmlAttr(S, "Color", Str(FillColor));
  if (!IsVisible()) WriteXmlAttr(S, "Visible", "False");
  // The frame sides have other bits in the newer format: 4 becomes 1, 1 becomes 2, 8 becomes 4 and
  // 2 becomes 8. A FrameTyp of 5 gives 1 | 2 = 3, while all four sides are 15 in both.
  const int typ = ((FrameTyp & 4) ? 1 : 0) | ((FrameTyp & 1) ? 2 : 0) | ((FrameTyp & 8) ? 4 : 0) | ((FrameTyp & 2) ? 8 : 0);
  WriteXmlAttr(S, "Frame.Typ", Str(typ));
  WriteXmlAttr(S, "Frame.Width", XmlFloat(FrameWidth));
  WriteXmlAttr(S, "Frame.Color", Str(FrameColor));
  WriteXmlAttr(S, "Frame.Style", Str(FrameStyle));
  WriteXmlAttr(S, "GapX", Str(GapX));
  WriteXmlAttr(S, "GapY", Str(GapY));
  WriteXmlAttr(S, "TagStr", XmlEscapeText(Tag));
  WriteXmlAttr(S, "Memo.text", XmlEscapeText(JoinLines(Memo)));
  // Two alignments are renumbered, 7 to 4 and 6 to 0; other values pass through as they are.
  WriteXmlAttr(S, "Align", Str(BandAlign == 7 ? 4 : BandAlign == 6 ? 0 : BandAlign));
  if (EventScript.Count() > 0)
    for (const char* e : {"OnBeforePrint", "OnClick", "OnActivate"}) WriteXmlAttr(S, e, Name + "OnBeforePrint");
  // The four lowest bits fold into one, so any of them sets 1, and the next three move down to 2,
  // 4 and 8. A value of 19 (16 + 2 + 1) gives 1 | 2 = 3.
  const int r = ((Restrictions & 15) ? 1 : 0) | ((Restrictions & 16) ? 2 : 0) | ((Restrictions & 32) ? 4 : 0) |
                ((Restrictions & 64) ? 8 : 0);
  WriteXmlAttr(S, "Restrictions", Str(r));
}

// The form for views without an override of their own. A non-empty AddInClassName wins over the
// C++ class's name, and a leading "Tfr" is replaced by "Tfrx", so TfrShapeView would be written as
// TfrxShapeView. Names with another prefix stay unchanged.
void TfrView::WriteNewFormatXml(TStream* S) {
  String cls = AddInClassName.empty() ? ClassName() : AddInClassName;
  if (StartsStr("Tfr", cls)) cls = "Tfrx" + cls.substr(3);
  WriteViewXml(S, cls);
}

void TfrMemoView::WriteNewFormatXml(TStream* S) {
  WriteViewXml(S, "TfrxMemoView");
  // The flags are written only where they differ from what a missing attribute stands for.
  // WordWrap is therefore the reverse of its neighbours: it is written when the flag is off.
  if (Flags & frmemo::Stretched) WriteXmlAttr(S, "StretchMode", "smMaxHeight");
  if (!(Flags & frmemo::WordWrap)) WriteXmlAttr(S, "WordWrap", "False");
  if (Flags & frmemo::AutoWidth) WriteXmlAttr(S, "AutoWidth", "True");
  if (Flags & frmemo::TextOnly) WriteXmlAttr(S, "AllowExpressions", "False");
  if (Flags & frmemo::Suppress) WriteXmlAttr(S, "SuppressRepeated", "True");
  if (Flags & frmemo::HideZeros) WriteXmlAttr(S, "HideZeros", "True");
  if (Flags & frmemo::Underlines) WriteXmlAttr(S, "Underlines", "True");
  if (Flags & frmemo::RTLReading) WriteXmlAttr(S, "RTLReading", "True");
  WriteXmlAttr(S, "Font.Name", XmlEscapeText(Font->Name()));
  WriteXmlAttr(S, "Font.Height", Str(Font->Height()));
  WriteXmlAttr(S, "Font.Color", Str(Font->Color()));
  WriteXmlAttr(S, "Font.Style", Str(NewStyle(Font->Style())));
  WriteXmlAttr(S, "LineSpacing", Str(LineSpacing));
  WriteXmlAttr(S, "CharSpacing", Str(CharSpacing));
  // The highlight attributes go out as a group or not at all. Their font style is held as stream
  // bits, not as a TFontStyles set, so it needs the other conversion.
  if (!HighlightCondition.empty()) {
    WriteXmlAttr(S, "Highlight.Condition", XmlEscapeText(HighlightCondition));
    WriteXmlAttr(S, "Highlight.Font.Style", Str(NewStyleFromStream(HighlightFontStyle)));
    WriteXmlAttr(S, "Highlight.Font.Color", Str(HighlightFontColor));
    WriteXmlAttr(S, "Highlight.Color", Str(HighlightFillColor));
  }
  // Alignment packs three things: the low two bits are horizontal, 4 is rotation, and 8 and 16 are
  // vertical, with 8 winning if both are set. A value of 18 (16 + 2) gives HAlign 2 and VAlign 1.
  WriteXmlAttr(S, "HAlign", Str(Alignment & 3));
  WriteXmlAttr(S, "VAlign", Str((Alignment & 8) ? 2 : (Alignment & 16) ? 1 : 0));
  if (Alignment & 4) WriteXmlAttr(S, "Rotation", "90");
  // FormatCode holds the category in bits 24 to 27, the index of the format within it in bits 16
  // to 23, and the decimal separator's character code in the low byte. 0x0102002C is category 1,
  // index 2, separator ',', and so is written as "%2.2n".
  const int category = (FormatCode >> 24) & 0x0F, e = (FormatCode >> 16) & 0xFF;
  TfrGlobals* g = TfrGlobals::Instance();
  switch (category) {
    case 1: {
      static const char* const kNumbers[] = {"%g", "%2.2f", "%2.2n", "%2.2m"};
      WriteXmlAttr(S, "DisplayFormat.Kind", "fkNumeric");
      WriteXmlAttr(S, "DisplayFormat.DecimalSeparator", XmlEscapeText(String(1, static_cast<char>(FormatCode & 0xFF))));
      // Indexes past the table mean a custom format, whose text is in FormatText.
      WriteXmlAttr(S, "DisplayFormat.FormatStr", e >= 0 && e < 4 ? String(kNumbers[e]) : XmlEscapeText(FormatText));
      break;
    }
    case 2:
      WriteXmlAttr(S, "DisplayFormat.Kind", "fkDateTime");
      // Index 3 has a fixed long form and index 4 is the custom text; the others are looked up in
      // the global list of date formats.
      WriteXmlAttr(S, "DisplayFormat.FormatStr",
                   e == 3 ? String("dd mmmm yyyy") : e == 4 ? XmlEscapeText(FormatText) : XmlEscapeText(PickFormat(g->DateFormats, e)));
      break;
    case 3:
      // Times share the date kind, so only the format string tells them apart.
      WriteXmlAttr(S, "DisplayFormat.Kind", "fkDateTime");
      WriteXmlAttr(S, "DisplayFormat.FormatStr", XmlEscapeText(e == 4 ? FormatText : PickFormat(g->TimeFormats, e)));
      break;
    case 4:
      WriteXmlAttr(S, "DisplayFormat.Kind", "fkBoolean");
      WriteXmlAttr(S, "DisplayFormat.FormatStr", XmlEscapeText(e == 4 ? FormatText : PickFormat(g->BooleanFormats, e)));
      break;
    // With any other category no DisplayFormat attribute is written.
    default: break;
  }
}

namespace {

// The element class of a band type; empty for the types the newer format has no band for.
String BandElement(int t) {
  // The three header types 4, 7 and 10 share one element class, as do the footers 6, 9 and 12, so
  // the element's name no longer tells which level such a band belonged to.
  switch (t) {
    case 0: return "TfrxReportTitle";
    case 1: return "TfrxReportSummary";
    case 2: return "TfrxPageHeader";
    case 3: return "TfrxPageFooter";
    case 4: case 7: case 10: return "TfrxHeader";
    case 5: return "TfrxMasterData";
    case 6: case 9: case 12: return "TfrxFooter";
    case 8: return "TfrxDetailData";
    case 11: return "TfrxSubDetailData";
    case 13: return "TfrxOverlay";
    case 14: return "TfrxColumnHeader";
    case 15: return "TfrxColumnFooter";
    case 16: return "TfrxGroupHeader";
    case 17: return "TfrxGroupFooter";
    case 21: return "TfrxChild";
    default: return String();
  }
}

}  // namespace

// Asks the same table the writer uses, so the answer always agrees with whether WriteNewFormatXml
// produces an element.
bool BandHasXmlElement(int BandType) { return !BandElement(BandType).empty(); }

// Bands do not go through WriteViewXml: they get no Left, Width, frame or memo attributes, but
// column settings instead.
void TfrBandView::WriteNewFormatXml(TStream* S) {
  const String cls = BandElement(BandType());
  // Nothing has been written yet at this point, so an unsupported band leaves no half-open tag in
  // the stream.
  if (cls.empty()) return;
  WriteXmlText(S, "<" + cls + " Name=\"" + Name + "\"");
  WriteXmlAttr(S, "Top", Str(Top));
  WriteXmlAttr(S, "Height", Str(Height));
  WriteXmlAttr(S, "Columns", Str(Columns));
  WriteXmlAttr(S, "ColumnWidth", Str(ColumnWidth));
  WriteXmlAttr(S, "ColumnGap", Str(ColumnGap));
  if (!IsVisible()) WriteXmlAttr(S, "Visible", "False");
  if (!ChildBand.empty()) WriteXmlAttr(S, "Child", XmlEscapeText(ChildBand));
  if (Flags & frband::Stretched) WriteXmlAttr(S, "Stretched", "True");
  if (Flags & frband::FormNewPage) WriteXmlAttr(S, "StartNewPage", "True");
  if (Flags & frband::PrintIfSubsetEmpty) WriteXmlAttr(S, "PrintIfDetailEmpty", "True");
  if (Flags & frband::Breaked) WriteXmlAttr(S, "AllowSplit", "True");
  // These two are on by default, so it is the missing flag that gets written.
  if (!(Flags & frband::OnFirstPage)) WriteXmlAttr(S, "PrintOnFirstPage", "False");
  if (!(Flags & frband::OnLastPage)) WriteXmlAttr(S, "PrintOnLastPage", "False");
  if (Flags & frband::RepeatHeader) WriteXmlAttr(S, "ReprintOnNewPage", "True");
  if (Flags & frband::PrintChildIfInvisible) WriteXmlAttr(S, "PrintChildIfInvisible", "True");
  if (Memo.Count() > 0) WriteXmlAttr(S, "OnBeforePrint", Name + "OnBeforePrint");
  const int t = BandType();
  // For data bands FormatText holds the name of a dataset, looked up from the report's owner. The
  // attribute is left out when the component found is not a TfrDataset.
  if ((t == 5 || t == 8 || t == 11) && !FormatText.empty()) {
    TfrReport* r = frState().CurrentReport;
    TComponent* owner = r ? r->Owner() : nullptr;
    if (auto* ds = dynamic_cast<TfrDataset*>(FindComponentByName(owner, FormatText)))
      WriteXmlAttr(S, "DataSetName", XmlEscapeText(ds->Name()));
  }
  // A group header uses the same field for its grouping expression, which is why the band type has
  // to be tested before FormatText is read.
  if (t == 16) WriteXmlAttr(S, "Condition", XmlEscapeText(FormatText));
}

void TfrSubReportView::WriteNewFormatXml(TStream* S) {
  WriteViewXml(S, "TfrxSubreport");
  // TargetPage counts from zero and page names from one: 0 is written as "Page1".
  WriteXmlAttr(S, "Page", "Page" + Str(TargetPage + 1));
}

void TfrPictureView::WriteNewFormatXml(TStream* S) {
  WriteViewXml(S, "TfrxPictureView");
  TGraphic* g = Picture->Graphic();
  if (g && !g->Empty()) {
    // The picture's stored form: the graphic's class name as a short string, then its data,
    // whose digits go straight to the stream (the data itself is shared, not copied).
    TPiecesStream m;
    const String cls = g->ClassName();
    // The length prefix is a single byte, so a longer name is cut to 255 characters; the same len
    // governs the copy below, which keeps prefix and text in step.
    const auto len = static_cast<unsigned char>(std::min<std::size_t>(cls.size(), 255));
    m.WriteBuffer(&len, 1);
    m.WriteBuffer(cls.data(), len);
    g->SaveToStream(&m);
    // The attribute is opened and closed by hand because its value is streamed and never exists as
    // one String to hand to WriteXmlAttr.
    WriteXmlText(S, " Picture.Propdata=\"");
    WriteXmlDigits(S, m.Pieces());
    WriteXmlText(S, "\"");
  }
  // The first memo line that resolves to both a component and a field binds the picture; later
  // lines are ignored.
  for (int i = 0; i < Memo.Count(); ++i) {
    TComponent* c = nullptr;
    String field;
    ParseFieldReference(Memo.Strings(i), c, field);
    if (c && !field.empty()) {
      // The owner's name goes in front when there is one, as in "Form1.Table1".
      WriteXmlAttr(S, "DataSet", XmlEscapeText((c->Owner() ? c->Owner()->Name() + "." : String()) + c->Name()));
      WriteXmlAttr(S, "DataField", XmlEscapeText(field));
      break;
    }
  }
  // Stretching and keeping the ratio are the defaults and are written when off; centring is
  // written when on.
  if (!(Flags & 1)) WriteXmlAttr(S, "Stretched", "False");
  if (Flags & 2) WriteXmlAttr(S, "Center", "True");
  if (!(Flags & 4)) WriteXmlAttr(S, "KeepAspectRatio", "False");
}

void TfrLineView::WriteNewFormatXml(TStream* S) {
  WriteViewXml(S, "TfrxLineView");
  if (!(Flags & 1)) WriteXmlAttr(S, "Stretched", "False");
}
