// The rich-text object: its record, expansion of bracketed expressions inside formatted text,
// measuring and rendering through the rich edit's range formatting, the height search, the
// split over pages, the newer XML format, and the editor dialog with its tool bar and ruler.
#include "report_legacy/FR_Rich.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_DBRel.h"
#include "report_legacy/FR_Pars.h"
#include "report_legacy/FR_Utils.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/XmlText.h"
#include "data/Fields.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Dialogs.h"
#include "gui/Menus.h"
#include "gui/Pictures.h"
#include "gui/RichEdit.h"
#include "gui/WinGDI.h"
#include "print/Metafile.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>
#include <cmath>

using namespace frstream;

namespace {

// Null until RichForm first runs. The view's destructor tests it to learn whether its editor still
// exists.
TfrRichForm* gRichForm = nullptr;

// The screen's device context for as long as the scope lasts.
class TScreenDC {
public:
  TScreenDC() : FDC(GetDC(0)) {}
  ~TScreenDC() { ReleaseDC(0, FDC); }
  HDC Handle() const { return FDC; }
  int Dpi() const {
    const int p = GetDeviceCaps(FDC, LOGPIXELSY);
    return p > 0 ? p : 96;
  }

private:
  HDC FDC;
};

// Twips of a length in pixels less two gaps, on a device of Dpi pixels per inch.
int Twips(int Pixels, int Gap, int Dpi) {
  // The same as (Pixels - 2 * Gap) * 1440 / Dpi: 100 pixels with a gap of 5 at 96 dpi are 1350
  // twips.
  return static_cast<int>(std::lround((Pixels * 1440.0 - Gap * 2880.0) / Dpi));
}

// Removes the characters [From, To) of an editor.
void DeleteRange(TCustomRichEdit* Edit, int From, int To) {
  // Both ends are forced into the text and To is kept at or after From, so a reversed or outlying
  // range removes nothing.
  From = std::clamp(From, 0, Edit->GetTextLen());
  To = std::clamp(To, From, Edit->GetTextLen());
  if (From == To) return;
  Edit->SetSelStart(From);
  Edit->SetSelLength(To - From);
  Edit->SetSelText("");
}

// Byte offset of character Index in UTF-8 text.
std::size_t ByteOfChar(const String& S, int Index) {
  // The editor counts characters while string searches give bytes. With one two-byte letter in
  // front, character 1 starts at byte 2. An index past the end gives the size of the text.
  std::size_t b = 0;
  for (int i = 0; i < Index && b < S.size(); ++i) DecodeUtf8(S, b);
  return b;
}

int CharOfByte(const String& S, std::size_t Byte) { return Length(std::string_view(S).substr(0, Byte)); }

// While a report measures and cuts text in the measuring editor nothing is kept for undo: the
// text there is a scratch copy, and keeping every cut would copy it each time.
class TMeasuring {
public:
  TMeasuring() { MeasureRichEdit()->SetUndoLimit(0); }
  // The editor dialog uses this same control, so undo has to come back. The limit becomes a fixed
  // 100 and not the earlier value, so an inner scope would switch undo on too early for an outer
  // one.
  ~TMeasuring() { MeasureRichEdit()->SetUndoLimit(100); }
};

// The initialiser does the work: it registers the object type during static initialisation,
// without a call from start-up code.
const bool kRegistered = [] {
  RegisterRichView();
  return true;
}();

}  // namespace

// ================================================================ the hidden form

void RegisterRichView() {
  RegisterAddInObject("TfrRichView", [] { return new TfrRichView; }, nullptr, IntToStr(55223));
}

TfrRichForm* RichForm() {
  if (!gRichForm) {
    // The pointer is set before InitForm, so code that runs during the set-up and calls RichForm
    // gets this form and does not create a second one.
    gRichForm = new TfrRichForm(Application);
    gRichForm->InitForm();
  }
  return gRichForm;
}

// Measuring and the editor dialog share one control. Its text is scratch: whoever needs it copies
// the text in first and must not expect it to last.
TRichEdit* MeasureRichEdit() { return RichForm()->RichEdit1; }

void CopyRichText(TCustomRichEdit* Target, TCustomRichEdit* Source) {
  Source->SelectAll();
  // Protected text would resist the later cuts and replacements in the copy. The source changes
  // too: it loses its protection and is left with everything selected.
  Source->SelAttributes()->SetProtected(false);
  Target->SetDocument(Source->Document());
}

// ================================================================ TfrRichView

TfrRichView::TfrRichView() {
  NamePrefix = "Rich";
  TypeCode = 10;
  AddInClassName = "TfrRichView";
  // The editor has no owner, so the view deletes it itself. Its parent is the hidden form, which
  // the first view thereby creates.
  RichEdit = new TRichEdit(nullptr);
  RichEdit->SetVisible(false);
  RichEdit->SetUndoLimit(0);
  RichEdit->SetParent(RichForm());
}

TfrRichView::~TfrRichView() {
  // Once the form is gone it has freed its child controls, this editor among them.
  if (gRichForm) delete RichEdit;
}

Word TfrRichView::FlagBit(const String& n) const {
  if (n == "TEXTONLY") return frmemo::TextOnly;
  return TfrView::FlagBit(n);
}

void TfrRichView::RegisterScriptProps() {
  TfrView::RegisterScriptProps();
  AddScriptProp("GapX", frkind::Whole);
  AddScriptProp("GapY", frkind::Whole);
  AddScriptProp("Lines", frkind::Text | frkind::Editor, [this] { OpenEditor(); }, this);
  AddScriptProp("Stretched", frkind::Boolean);
  AddScriptProp("TextOnly", frkind::Boolean);
  // The data-field editor belongs to a designer of this format, which the system has none of.
  AddScriptProp("DataField", frkind::Text | frkind::Editor);
}

void TfrRichView::LoadFromBlobField(TField* Field) {
  // Without a field the present text stays.
  if (!Field) return;
  RichEdit->SetRtfText(Field->AsString());
}

// ---- record

void TfrRichView::WriteToStream(TStream* S) {
  TfrView::WriteToStream(S);
  // EmitPrepared sets WriteMeasured so that the expanded and cut text is saved in place of the
  // template's own.
  TCustomRichEdit* source = WriteMeasured ? static_cast<TCustomRichEdit*>(MeasureRichEdit()) : RichEdit;
  const bool any = source->Lines()->Count() > 0;
  WriteByte(S, any ? 1 : 0);
  const Int64 at = S->Position();
  // Room for the end position, filled in once the text is written. With this field at 120 and 300
  // bytes of text, the text starts at 124 and 424 is stored. The number is a position in the whole
  // stream, so a record copied to another offset no longer reads correctly.
  WriteInt(S, 0);
  if (any) source->Lines()->SaveToStream(S);
  const Int64 end = S->Position();
  S->SetPosition(at);
  WriteInt(S, static_cast<std::int32_t>(end));
  S->SetPosition(end);
}

void TfrRichView::ReadFromStream(TStream* S) {
  TfrView::ReadFromStream(S);
  const Byte any = ReadByte(S);
  const Int64 at = S->Position();
  const Int64 end = ReadInt(S);
  // An end before the record or past the stream would read someone else's bytes.
  if (end < at + 4 || end > S->Size()) throw EReadError(Format(SFrRichTextEnd, {int(end)}));
  if (any) {
    // The end position was just read, so what remains up to it is exactly the text.
    String data(static_cast<std::size_t>(end - S->Position()), '\0');
    if (!data.empty()) S->ReadBuffer(data.data(), static_cast<Int64>(data.size()));
    RichEdit->SetRtfText(data);
  } else {
    RichEdit->Clear();
  }
  // Also steps over bytes that a record marked as empty may still hold.
  S->SetPosition(end);
}

// ---- expansion, formatting, heights

void TfrRichView::ExpandRichBrackets() {
  // With this flag set, square brackets are ordinary text and are left as written.
  if (Flags & frmemo::TextOnly) return;
  TfrReport* r = frState().CurrentReport;
  if (!r) return;
  TRichEdit* m = MeasureRichEdit();
  String s = m->Text();
  std::size_t from = 0;
  while (from < s.size()) {
    const std::size_t open = s.find('[', from);
    if (open == String::npos) break;
    std::size_t start = open, finish = 0;
    const String inner = ReadBracketed(s, start, finish);
    // A bracket without a proper partner ends the expansion; the rest of the text stays as it is.
    if (start < open || finish >= s.size() || s[start] != '[') break;
    String value;
    r->GetValueText(inner, value);
    // The search works in bytes and the selection in characters. The + 1 takes in the closing
    // bracket.
    const int a = CharOfByte(s, start), b = CharOfByte(s, finish + 1);
    const int before = m->GetTextLen();
    m->SetSelStart(a);
    m->SetSelLength(b - a);
    m->SetSelText(value);
    // The inserted length is worked out from the change of the whole text, since the editor may
    // store a value with a different number of characters. If replacing 7 characters takes the
    // text from 20 to 18, then 18 - 20 + 7 = 5 were inserted.
    const int inserted = m->GetTextLen() - before + (b - a);
    m->SetSelStart(a);
    m->SetSelLength(inserted);
    m->SelAttributes()->SetCharset(static_cast<TFontCharset>(frState().DefaultCharset));
    s = m->Text();
    // The search goes on behind the inserted value, so brackets inside a value are not expanded
    // again and the loop cannot repeat itself.
    from = ByteOfChar(s, a + inserted);
  }
}

// Without Render this lays out the measuring editor from StartPos and sets NextPos to the first
// character that does not fit. With Render it draws the view's own editor and leaves NextPos
// alone.
void TfrRichView::FormatRich(bool Render) {
  TScreenDC screen;
  const int p = screen.Dpi();
  if (!Render) {
    TRichEdit* m = MeasureRichEdit();
    m->SetColor(FillColor == clNone ? clWhite : FillColor);
    TFormatRange fr;
    fr.hdc = fr.hdcTarget = screen.Handle();
    fr.rc = fr.rcPage = {0, 0, Twips(Width, GapX, p), Twips(Height, GapY, p)};
    fr.cpMin = StartPos;
    NextPos = m->FormatRange(fr, false);
    return;
  }
  RichEdit->SetColor(FillColor == clNone ? clWhite : FillColor);
  // The text is laid out at the stored size and then stretched to PaintRect, so the line breaks do
  // not change with the scale of the drawing.
  const TfrSavedGeometry& g = SavedGeometry;
  TMetafile mf;
  // Gaps wider than the object would give a size of zero or less; one pixel is the least.
  mf.SetWidth(std::max(1, g.Width - 2 * g.GapX));
  mf.SetHeight(std::max(1, g.Height - 2 * g.GapY));
  {
    // The canvas hands its recording to the metafile when it is destroyed, so this block has to
    // close before the metafile is drawn.
    TMetafileCanvas mc(&mf, screen.Handle());
    mc.Brush()->SetStyle(bsClear);
    const int saved = SetMapMode(mc.Handle(), MM_TEXT);
    TFormatRange fr;
    fr.hdc = fr.hdcTarget = mc.Handle();
    fr.rc = fr.rcPage = {0, 0, Twips(g.Width, g.GapX, p), Twips(g.Height, g.GapY, p)};
    fr.cpMin = StartPos;
    RichEdit->FormatRange(fr, true);
    SetMapMode(mc.Handle(), saved);
  }
  if (frState().EngineMode == 1) {
    DrawCanvas->StretchDraw(PaintRect, &mf);
    return;
  }
  // The bitmap is filled with the background first, because the metafile was recorded with a clear
  // brush. The extra pixel keeps the bitmap from being empty when PaintRect has no width or
  // height.
  TBitmap bmp;
  bmp.SetSize(PaintRect.Width() + 1, PaintRect.Height() + 1);
  bmp.Canvas()->Brush()->SetColor(FillColor == clNone ? clWhite : FillColor);
  bmp.Canvas()->FillRect({0, 0, bmp.Width(), bmp.Height()});
  bmp.Canvas()->StretchDraw({0, 0, bmp.Width(), bmp.Height()}, &mf);
  DrawCanvas->Draw(PaintRect.Left, PaintRect.Top, &bmp);
}

int TfrRichView::FitHeight() {
  TRichEdit* m = MeasureRichEdit();
  TScreenDC screen;
  const int p = screen.Dpi();
  const int len = m->GetTextLen();
  TFormatRange fr;
  fr.hdc = fr.hdcTarget = screen.Handle();
  fr.cpMin = StartPos;
  // low is a height that is too small and high one taken to be enough. They close in until they
  // are neighbours: text that needs 37 pixels ends with low 36 and high 37, and 37 is the answer.
  int low = 0, high = 1000000;
  // Every step halves the range: at most twenty layouts' worth of questions, and the rich
  // edit answers repeated questions about one range from the lines it laid out once.
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    fr.rc = fr.rcPage = {0, 0, Twips(Width, GapX, p), static_cast<int>(std::lround(mid * 1440.0 / p))};
    const int next = m->FormatRange(fr, false);
    // A range that holds no line answers its own start: that is no fit, also at the start.
    if (next >= len || next == -1) high = mid;
    else low = mid;
  }
  // If even one pixel is enough there is no text left to lay out, and 8 is used. The search ran
  // without the vertical gaps, so they are added after it: with GapY 3 an empty text gives 14.
  const int result = high < 2 ? 8 : high;
  return result + 2 * GapY;
}

int TfrRichView::CalcHeight() {
  // A new layout starts here, so the positions left from splitting an earlier record must go.
  NextPos = 0;
  PrintedPos = 0;
  FJustEmitted = false;
  BeginDraw(TfrGlobals::Instance()->WorkCanvas());
  // The script runs before the visibility test and the copying, so what it changes in the object
  // still counts.
  RunEventScript(this);
  if (!IsVisible()) return 0;
  ExpandedMemo.Assign(&Memo);
  if (TfrReport* r = frState().CurrentReport) r->BeforePrint(&ExpandedMemo, this);
  TMeasuring measuring;
  // Expressions are expanded in a copy; the template keeps its brackets for the next record.
  CopyRichText(MeasureRichEdit(), RichEdit);
  ExpandRichBrackets();
  StartPos = 0;
  return FitHeight();
}

int TfrRichView::LeftoverHeight() {
  // The part of the page this object fills: the one just emitted, or the one about to be.
  const bool after = FJustEmitted;
  FJustEmitted = false;
  const int start = after ? FLastStart : PrintedPos;
  // The layout below works through the object's own fields. These guards put them back on return,
  // so asking for the height does not disturb the split in progress.
  TRestore<int> height(Height, after ? FLastHeight : Height);
  TRestore<int> next(NextPos), printed(PrintedPos), from(StartPos, 0);
  TMeasuring measuring;
  TRichEdit* m = MeasureRichEdit();
  CopyRichText(m, RichEdit);
  // start and NextPos count characters of the expanded text, so expansion has to come before the
  // cuts.
  ExpandRichBrackets();
  DeleteRange(m, 0, start);
  FormatRich(false);
  DeleteRange(m, NextPos, m->GetTextLen());
  // The room the part leaves unused below its last line goes to the next page, where the
  // part there needs its own gaps and frame.
  const int h = FitHeight();
  // With Height 100 and a part that needs 80, 20 are left over, to which both gaps and the rounded
  // frame are added. A part that needs more than Height counts as 0.
  return std::max(0, Height - h) + 2 * GapY + frNear(2 * FrameWidth);
}

// ---- drawing and output

void TfrRichView::DrawOnCanvas(TCanvas* Canvas) {
  BeginDraw(Canvas);
  // FormatRich reads the size stored here. RestoreGeometry at the end undoes the scaling, so the
  // two calls belong together.
  StoreGeometry();
  PaintBackground();
  PaintRect = {PaintRect.Left + GapX, PaintRect.Top + GapY, PaintRect.Right - GapX, PaintRect.Bottom - GapY};
  StartPos = 0;
  if (Width > 0 && Height > 0) FormatRich(true);
  // The frame comes last, since the bitmap with the text would otherwise paint over its inner
  // edge.
  PaintFrame();
  RestoreGeometry();
}

void TfrRichView::EmitPrepared(TStream* Stream) {
  // Taken before the script runs. The guard clears the field on every way out, also when the
  // object is invisible or an exception is raised.
  const int pass = LayoutPass;
  TScopeExit reset([this] { LayoutPass = 0; });
  BeginDraw(DrawCanvas);
  ExpandedMemo.Assign(&Memo);
  TfrReport* r = frState().CurrentReport;
  if (r) r->BeforePrint(&ExpandedMemo, this);
  RunEventScript(this);
  if (!IsVisible()) return;
  // Tag is expanded in place for the record and gets its brackets back on return, ready for the
  // next one.
  TRestore<String> tag(Tag);
  if (Tag.find('[') != String::npos) Tag = ExpandBrackets(Tag);
  TMeasuring measuring;
  TRichEdit* m = MeasureRichEdit();
  CopyRichText(m, RichEdit);
  ExpandRichBrackets();
  if (pass == 2) {
    // The part that fits this page: from where the last page stopped to the first character
    // that does not fit.
    StartPos = NextPos;
    FormatRich(false);
    // The tail goes first, as cutting the head would shift NextPos. With PrintedPos 200, NextPos
    // 350 and 500 characters in all, 350 to 500 and then 0 to 200 are removed, which leaves 150.
    DeleteRange(m, NextPos, m->GetTextLen());
    DeleteRange(m, 0, PrintedPos);
    // LeftoverHeight needs the start and height of this part, because PrintedPos moves on below.
    FLastStart = PrintedPos;
    FLastHeight = Height;
    FJustEmitted = true;
    PrintedPos = NextPos;
  }
  WriteByte(Stream, TypeCode);
  WriteCountedString(Stream, AddInClassName);
  // Both flags hold just for this write, and WriteMeasured selects the text cut above.
  TRestore<bool> prepared(PreparedForm, true), measured(WriteMeasured, true);
  WriteToStream(Stream);
}

void TfrRichView::WriteNewFormatXml(TStream* S) {
  WriteViewXml(S, "TfrxRichView");
  // The text as the newer format stores a binary property: its name, the binary value type,
  // the length and the bytes.
  TMemoryStream ps;
  const String name = "RichEdit";
  const auto len = static_cast<unsigned char>(name.size());
  ps.WriteBuffer(&len, 1);
  ps.WriteBuffer(name.data(), len);
  WriteByte(&ps, 10);
  const String rtf = RichEdit->RtfText();
  WriteInt(&ps, static_cast<std::int32_t>(rtf.size()));
  ps.WriteBuffer(rtf.data(), static_cast<Int64>(rtf.size()));
  WriteXmlAttr(S, "Propdata", StreamToHex(&ps));
  if (Flags & frmemo::Stretched) WriteXmlAttr(S, "StretchMode", "smMaxHeight");
  if (Flags & frmemo::TextOnly) WriteXmlAttr(S, "AllowExpressions", "False");
  if (Memo.Count() > 0) {
    TComponent* c = nullptr;
    String field;
    // The first memo line may name a data field; the attributes are written only if both a
    // component and a field are found.
    ParseFieldReference(Memo.Strings(0), c, field);
    if (c && !field.empty()) {
      WriteXmlAttr(S, "DataSet", XmlEscapeText((c->Owner() ? c->Owner()->Name() + "." : String()) + c->Name()));
      WriteXmlAttr(S, "DataField", XmlEscapeText(field));
    }
  }
}

void TfrRichView::FillPopupMenu(TPopupMenu* Menu) {
  TfrView::FillPopupMenu(Menu);
  auto* item = new TMenuItem(Menu);
  item->SetCaption(LocaleText(55433));
  item->SetChecked(Flags & frmemo::TextOnly);
  // The handler keeps pointers to this view and to the item, so both must outlive the open menu.
  item->OnClick = TNotifyEvent::Lambda([this, item](TObject*) {
    item->SetChecked(!item->Checked());
    ToggleFlagOnSelection(frmemo::TextOnly, true);
  });
  Menu->Items()->Add(item);
}

void TfrRichView::OpenEditor() {
  TfrRichForm* f = RichForm();
  CopyRichText(f->RichEdit1, RichEdit);
  // Otherwise undo in the dialog could go back past the text just loaded.
  f->RichEdit1->ClearUndo();
  // A result other than OK leaves the object's text as it was, apart from the protection that the
  // first copy removed.
  if (f->ShowModal() == mrOk) CopyRichText(RichEdit, f->RichEdit1);
  f->RichEdit1->Clear();
}

// ================================================================ TfrRichForm

KELM_PUBLISH(TfrRichForm) {
  b.Method("FormCreate", &TfrRichForm::FormCreate);
  b.Method("FormShow", &TfrRichForm::FormShow);
  b.Method("FormActivate", &TfrRichForm::FormActivate);
  b.Method("FormPaint", &TfrRichForm::FormPaint);
  b.Method("FormResize", &TfrRichForm::FormResize);
  b.Method("FormMouseDown", &TfrRichForm::FormMouseDown);
  b.Method("SelectionChange", &TfrRichForm::SelectionChange);
  b.Method("BoldButtonClick", &TfrRichForm::BoldButtonClick);
  b.Method("AlignButtonClick", &TfrRichForm::AlignButtonClick);
  b.Method("BulletsButtonClick", &TfrRichForm::BulletsButtonClick);
  b.Method("FontNameChange", &TfrRichForm::FontNameChange);
  b.Method("FontSizeChange", &TfrRichForm::FontSizeChange);
  b.Method("SelectFont", &TfrRichForm::SelectFont);
  b.Method("EditUndo", &TfrRichForm::EditUndo);
  b.Method("FileOpen", &TfrRichForm::FileOpen);
  b.Method("FileSaveAs", &TfrRichForm::FileSaveAs);
  b.Method("OkBtnClick", &TfrRichForm::OkBtnClick);
  b.Method("CancBtnClick", &TfrRichForm::CancBtnClick);
  b.Method("RulerItemMouseDown", &TfrRichForm::RulerItemMouseDown);
  b.Method("RulerItemMouseMove", &TfrRichForm::RulerItemMouseMove);
  b.Method("FirstIndMouseUp", &TfrRichForm::FirstIndMouseUp);
  b.Method("LeftIndMouseUp", &TfrRichForm::LeftIndMouseUp);
  b.Method("RightIndMouseUp", &TfrRichForm::RightIndMouseUp);
}

TTextAttributes* TfrRichForm::CurrText() const {
  // With nothing selected, changes go to the default attributes.
  return RichEdit1->SelLength() > 0 ? RichEdit1->SelAttributes() : RichEdit1->DefAttributes();
}

void TfrRichForm::FormCreate(TObject*) {
  const String folder = ProgramFolder();
  OpenDialog->SetInitialDir(folder);
  SaveDialog->SetInitialDir(folder);
  String scale;
  for (int i = 0; i < 100; ++i) scale += "\t|";
  Ruler->SetCaption(scale);
  // Each button shows what it does; the pictures' lower-left pixel is their transparent colour.
  const std::pair<TfrSpeedButton*, const char*> glyphs[] = {
      {OpenButton, "frRichOpen"},    {SaveButton, "frRichSave"},     {UndoButton, "frRichUndo"},
      {SpeedButton1, "frRichFont"},  {SpeedButton2, "frRichExpr"},   {BoldButton, "frRichBold"},
      {ItalicButton, "frRichItalic"}, {UnderlineButton, "frRichUnderline"}, {LeftAlign, "frRichLeft"},
      {CenterAlign, "frRichCenter"}, {RightAlign, "frRichRight"},    {BulletsButton, "frRichBullets"},
      {CancBtn, "frRichCancel"},     {OkBtn, "frRichOk"}};
  for (const auto& [button, name] : glyphs) {
    TBitmap glyph;
    glyph.LoadFromResourceName(name);
    button->SetGlyph(&glyph);
  }
  Synchronise();
}

void TfrRichForm::FormShow(TObject*) {
  SetCaption(LocaleText(53560));
  TControl* const hinted[] = {OpenButton, SaveButton, UndoButton, SpeedButton1, SpeedButton2, FontName, FontSize,
                              BoldButton, ItalicButton, UnderlineButton, LeftAlign, CenterAlign, RightAlign};
  // The texts are numbered in the order of the array, 53561 to 53573, so a control added in the
  // middle shifts those behind it.
  int id = 53561;
  for (TControl* c : hinted) c->SetHint(LocaleText(id++));
  const std::pair<TControl*, int> more[] = {{BulletsButton, 53575}, {CancBtn, 53576}, {OkBtn, 53577}, {HelpBtn, 53032}};
  for (const auto& [c, text] : more) c->SetHint(LocaleText(text));
}

void TfrRichForm::FormActivate(TObject*) {
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TfrRichForm::SetEditRect() {
  TRect r = RichEdit1->ClientRect();
  // Leaves 6 pixels free on both sides. A resize resets the formatting rectangle, which is why
  // resizing and painting set it again.
  r.Left += 6;
  r.Right -= 6;
  SendMessage(RichEdit1->Handle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
}

void TfrRichForm::FormPaint(TObject*) { SetEditRect(); }

void TfrRichForm::FormResize(TObject*) {
  SetEditRect();
  Synchronise();
}

// No help viewer in this system: a click on the form asks nothing.
void TfrRichForm::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

void TfrRichForm::SelectionChange(TObject*) { Synchronise(); }

void TfrRichForm::Synchronise() {
  // Setting the controls below can fire their change handlers. Those that edit the text return
  // while this flag is set, so showing the attributes does not write them back.
  TRestore<bool> updating(FUpdating, true);
  TParaAttributes* p = RichEdit1->Paragraph();
  // Points to pixels at 96 dpi, plus 2 for the marker: a first indent of 36 points puts it at 50.
  FirstInd->SetLeft(static_cast<int>(std::lround(p->FirstIndent() * 4.0 / 3)) + 2);
  // The left indent is relative to the first line, so both are added: 18 on top of 36 points puts
  // the marker at 74.
  LeftInd->SetLeft(static_cast<int>(std::lround((p->LeftIndent() + p->FirstIndent()) * 4.0 / 3)) + 2);
  RightInd->SetLeft(Ruler->ClientWidth() - static_cast<int>(std::lround((p->RightIndent() + 6) * 4.0 / 3)) - 6);
  TTextAttributes* a = RichEdit1->SelAttributes();
  const TFontStyles st = a->Style();
  BoldButton->SetDown(st.Contains(fsBold));
  ItalicButton->SetDown(st.Contains(fsItalic));
  UnderlineButton->SetDown(st.Contains(fsUnderline));
  BulletsButton->SetDown(p->Numbering() == nsBullet);
  FontSize->SetText(IntToStr(a->Size()));
  FontName->SetItemIndex(FontName->Items()->IndexOf(a->Name()));
  // A font missing from the list is still shown by its name.
  if (FontName->ItemIndex() < 0) FontName->SetText(a->Name());
  switch (p->Alignment()) {
    case taRightJustify: RightAlign->SetDown(true); break;
    case taCenter: CenterAlign->SetDown(true); break;
    default: LeftAlign->SetDown(true); break;
  }
}

void TfrRichForm::BoldButtonClick(TObject*) {
  if (FUpdating) return;
  TFontStyles s;
  // The style is built anew from the three buttons and replaces the old one as a whole.
  if (BoldButton->Down()) s.Include(fsBold);
  if (ItalicButton->Down()) s.Include(fsItalic);
  if (UnderlineButton->Down()) s.Include(fsUnderline);
  CurrText()->SetStyle(s);
}

void TfrRichForm::AlignButtonClick(TObject* Sender) {
  if (FUpdating) return;
  // The button's Tag decides, so the tags in the layout must agree with these numbers; other
  // values align left.
  switch (static_cast<TComponent*>(Sender)->Tag()) {
    case 313: RichEdit1->Paragraph()->SetAlignment(taCenter); break;
    case 314: RichEdit1->Paragraph()->SetAlignment(taRightJustify); break;
    default: RichEdit1->Paragraph()->SetAlignment(taLeftJustify); break;
  }
}

void TfrRichForm::BulletsButtonClick(TObject*) {
  if (FUpdating) return;
  RichEdit1->Paragraph()->SetNumbering(BulletsButton->Down() ? nsBullet : nsNone);
}

void TfrRichForm::FontNameChange(TObject*) {
  if (FUpdating || FontName->Text().empty()) return;
  CurrText()->SetName(FontName->Text());
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TfrRichForm::FontSizeChange(TObject*) {
  if (FUpdating) return;
  const int size = StrToIntDef(FontSize->Text(), 0);
  // Empty or unreadable text gives 0 and changes nothing, so a half-typed size does no harm.
  if (size > 0) CurrText()->SetSize(size);
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TfrRichForm::SelectFont(TObject*) {
  FontDialog1->Font()->Assign(RichEdit1->SelAttributes());
  if (FontDialog1->Execute()) CurrText()->Assign(FontDialog1->Font());
  Synchronise();
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TfrRichForm::EditUndo(TObject*) { RichEdit1->Undo(); }

void TfrRichForm::FileOpen(TObject*) {
  OpenDialog->SetFilter(LocaleText(55218) + " (*.rtf)|*.rtf");
  if (!OpenDialog->Execute()) return;
  RichEdit1->Lines()->LoadFromFile(OpenDialog->FileName());
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
  Synchronise();
}

void TfrRichForm::FileSaveAs(TObject*) {
  SaveDialog->SetFilter(LocaleText(55218) + " (*.rtf)|*.rtf|" + LocaleText(55212) + " (*.txt)|*.txt");
  if (!SaveDialog->Execute()) return;
  // Rich text whichever filter was chosen.
  const bool plain = RichEdit1->PlainText();
  // Puts the editor's mode back even if saving raises an exception.
  TScopeExit back([this, plain] { RichEdit1->SetPlainText(plain); });
  RichEdit1->SetPlainText(false);
  RichEdit1->Lines()->SaveToFile(SaveDialog->FileName());
}

void TfrRichForm::OkBtnClick(TObject*) { SetModalResult(mrOk); }
void TfrRichForm::CancBtnClick(TObject*) { SetModalResult(mrCancel); }

// ---- ruler markers

void TfrRichForm::RulerItemMouseDown(TObject* Sender, TMouseButton, TShiftState, int X, int) {
  auto* c = static_cast<TControl*>(Sender);
  // X counts from the marker's own left edge, so the marker is centred under the pointer: at 50
  // and 8 wide, a press at X = 6 moves it to 52, with its centre at 56.
  FDragOfs = c->Width() / 2;
  c->SetLeft(std::max(0, c->Left() + X - FDragOfs));
  FDragging = true;
}

void TfrRichForm::RulerItemMouseMove(TObject* Sender, TShiftState Shift, int X, int) {
  if (!FDragging || !Shift.Contains(ssLeft)) return;
  auto* c = static_cast<TControl*>(Sender);
  c->SetLeft(std::max(0, c->Left() + X - FDragOfs));
}

void TfrRichForm::FirstIndMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  FDragging = false;
  // The reverse of the sum in Synchronise: a marker at 50 with a half width of 4 gives (50 + 4 -
  // 6) * 3 / 4 = 36 points.
  RichEdit1->Paragraph()->SetFirstIndent(static_cast<int>(std::lround((FirstInd->Left() + FDragOfs - 6) * 3.0 / 4)));
  // The left indent is measured from the first one, which has just changed. Working it out again
  // from the unmoved left marker keeps the other lines where they were.
  LeftIndMouseUp(Sender, Button, Shift, X, Y);
}

void TfrRichForm::LeftIndMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  FDragging = false;
  // A marker at 74 with a half width of 4 stands for 54 points; less a first indent of 36, the
  // left indent is 18.
  RichEdit1->Paragraph()->SetLeftIndent(static_cast<int>(std::lround((LeftInd->Left() + FDragOfs - 6) * 3.0 / 4)) -
                                        RichEdit1->Paragraph()->FirstIndent());
  Synchronise();
}

void TfrRichForm::RightIndMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  FDragging = false;
  // Measured from the right end of the ruler: 400 wide, with the marker at 386 and a half width of
  // 4, gives 16 * 3 / 4 - 12 = 0, the place where Synchronise puts a zero indent.
  RichEdit1->Paragraph()->SetRightIndent(
      static_cast<int>(std::lround((Ruler->ClientWidth() + FDragOfs - RightInd->Left() - 2) * 3.0 / 4)) - 12);
  Synchronise();
}
