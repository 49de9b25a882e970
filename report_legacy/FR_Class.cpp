// The report component, its pages and the .frf stream.
#include "report_legacy/FR_Class.h"

#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_Pars.h"
#include "report_legacy/FR_Prntr.h"
#include "report_legacy/FR_Utils.h"
#include "report_legacy/FR_passw.h"

#include "core/ClassBuilder.h"
#include "core/Coord.h"
#include "core/DateUtils.h"
#include "core/Filer.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Colors.h"
#include "gui/MessageBox.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <cassert>
#include <cmath>

using namespace frstream;

// ================================================================ pages

TfrPage::TfrPage(int ASize, int AWidth, int AHeight, int ABin, int AOrientation)
    : Color(clBtnFace), PageScript(std::make_unique<TStringList>()) {
  // The paper fields are not set from the arguments directly; ChangePaper fills them with what the
  // printer reports, so making a page already needs GlobalPrinter.
  ChangePaper(ASize, AWidth, AHeight, ABin, AOrientation);
}

namespace {
// The room of the largest list of objects a page of this thread gave up, for the next page
// read: a report read again takes its lists' room back instead of asking for kilobytes while
// the allocator holds the last report's objects freed (a large request sends it through all of
// them).
// None once the thread's own objects are being destroyed (a report of static storage goes
// after them).
using TViewList = std::vector<std::unique_ptr<TfrView>>;
// A plain bool has no destructor, so it can still be read after ~TSpareRoom has run on this
// thread; the flag could not live inside the room itself.
thread_local bool tSpareGone = false;
struct TSpareRoom {
  TViewList Room;
  ~TSpareRoom() { tSpareGone = true; }
};
TViewList* SpareObjectRoom() {
  if (tSpareGone) return nullptr;
  thread_local TSpareRoom spare;
  return &spare.Room;
}
}  // namespace

TfrPage::~TfrPage() {
  FreeBands();
  Objects.clear();
  // Objects is empty by now, so only its capacity changes hands. The larger allocation is kept: a
  // page with room for 300 replaces a spare of 200, while a page with room for 100 just frees its
  // own.
  if (TViewList* spare = SpareObjectRoom(); spare && Objects.capacity() > spare->capacity()) Objects.swap(*spare);
}

void TfrPage::ChangePaper(int ASize, int AWidth, int AHeight, int ABin, int AOrientation) {
  TfrPrinter* prn = GlobalPrinter();
  // A refused paper is asked for again as a custom size of the same width and height, with bin -1.
  // If that fails too, the exception leaves the method and the page keeps its former fields.
  try {
    prn->SetPaper(ASize, AWidth, AHeight, ABin, AOrientation);
  } catch (const Exception&) {
    prn->SetPaper(frCustomPaper, AWidth, AHeight, -1, AOrientation);
  }
  prn->GetPageInfo(PrinterInfo);
  // Read back rather than copied from the arguments, since the printer may settle on something
  // else. TfrPages::Add depends on this: it passes width and height 0 and takes the size reported
  // here.
  Size = prn->PaperSize;
  Width = prn->PaperWidth;
  Height = prn->PaperHeight;
  Orientation = prn->Orientation;
  // Only the low word is tested, so -1 and 0xFFFF are both stored as 0xFFFF, not as the bin the
  // printer currently has.
  PaperBin = (ABin & 0xFFFF) == 0xFFFF ? 0xFFFF : prn->Bin;
}

void TfrPage::Clear() { Objects.clear(); }

void TfrPage::Delete(int Index) {
  // An index out of range is ignored. Erasing destroys the object, as the list owns it, and shifts
  // the indexes of those after it.
  if (Index >= 0 && Index < ObjectCount()) Objects.erase(Objects.begin() + Index);
}

// Letter case is ignored. With duplicate names the object earliest in the list wins.
TfrView* TfrPage::FindObject(const String& AName) const {
  for (const auto& v : Objects)
    if (SameText(v->Name, AName)) return v.get();
  return nullptr;
}

// The page takes ownership of the raw pointer, so View must come from new and belong to no other
// page.
void TfrPage::AddObject(TfrView* View) {
  View->OwnerPage = this;
  Objects.emplace_back(View);
}

// The set of properties follows Type as it is at the call: a dialog page (1) gets form properties,
// any other value gets paper and margin properties.
void TfrPage::RegisterScriptProps() {
  AddEnumScriptProp("Type", "ptReport;ptDialog", VarArrayOf({Variant(0), Variant(1)}));
  AddScriptProp("Visible", frkind::Boolean);
  if (Type == 1) {
    // The values are in the order of the names: bsDialog is 3 and bsSizeable is 2. WriteRecord and
    // ReadRecord translate the same two numbers.
    AddEnumScriptProp("BorderStyle", "bsDialog;bsSizeable", VarArrayOf({Variant(3), Variant(2)}));
    AddScriptProp("Caption", frkind::Text);
    AddScriptProp("Color", frkind::Color);
    AddScriptProp("Left", frkind::Geometry);
    AddScriptProp("Top", frkind::Geometry);
    AddScriptProp("Width", frkind::Whole);
    AddScriptProp("Height", frkind::Whole);
    AddEnumScriptProp("Position", "poDesigned;poScreenCenter", VarArrayOf({Variant(0), Variant(4)}));
    AddScriptProp("OnActivate", frkind::Editor | frkind::Named);
  } else {
    TfrPrinter* prn = GlobalPrinter();
    String names;
    std::vector<Variant> codes;
    for (int i = 0; i < prn->PaperNameList->Count(); ++i) {
      if (i) names += ";";
      names += prn->PaperNameList->Strings(i);
      // A paper name without a code gets 0, so names and codes stay equally long and the n-th name
      // keeps the n-th code.
      codes.emplace_back(i < static_cast<int>(prn->PaperCodes.size()) ? prn->PaperCodes[static_cast<std::size_t>(i)] : 0);
    }
    if (names.empty()) names = "No data";
    AddEnumScriptProp("Size", names, VarArrayOf(codes));
    for (const char* n : {"Width", "Height", "LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
      AddScriptProp(n, frkind::Geometry);
    AddEnumScriptProp("Orientation", "poPortrait;poLandscape", VarArrayOf({Variant(0), Variant(1)}));
    AddScriptProp("PrintToPrevPage", frkind::Boolean);
    AddScriptProp("StretchToPrintable", frkind::Boolean);
    AddScriptProp("Columns", frkind::Whole);
    AddScriptProp("ColumnWidth", 0);
    AddScriptProp("ColumnGap", frkind::Geometry);
    AddScriptProp("OnBeforePrint", frkind::Editor | frkind::Named);
  }
}

namespace {
// Accepts a real Boolean or a number, where anything but 0 counts as true, -1 included.
bool Truthy(const Variant& v) {
  if (VarType(v) == varBoolean) return v.AsBoolean();
  return v.AsInteger() != 0;
}
// Paper size in tenths of a millimetre and the pixels scripts see.
int TenthsToPixels(int v) { return static_cast<int>(std::nearbyint(ClampCoord(v / 10.0 * 18 / 5))); }
// The inverse of TenthsToPixels, up to rounding. A width of 2100 tenths gives 210 × 3.6 = 756
// pixels and comes back as 2100, but 2970 gives 1069 pixels and comes back as 2969.
int PixelsToTenths(int v) { return static_cast<int>(std::nearbyint(ClampCoord(v * 10.0 * 5 / 18))); }
}  // namespace

// Only stores the fields: a new Size or Orientation does not go through ChangePaper, so the
// printer is not asked. Width and Height go to the form size or the paper size according to Type,
// so a script that changes Type must do so before setting them. Unknown names are ignored.
void TfrPage::SetScriptProp(const String& AName, const Variant& Value) {
  const String n = UpperCase(AName);
  if (n == "LEFT") Left = ClampCoord(Value.AsInteger());
  else if (n == "TOP") Top = ClampCoord(Value.AsInteger());
  else if (n == "TYPE") Type = Value.AsInteger();
  else if (n == "BORDERSTYLE") BorderStyle = Value.AsInteger();
  else if (n == "CAPTION") Caption = VarToStr(Value);
  else if (n == "NAME") Name = VarToStr(Value);
  else if (n == "COLOR") Color = Value.AsInteger();
  else if (n == "POSITION") Position = Value.AsInteger();
  else if (n == "SIZE") Size = Value.AsInteger();
  else if (n == "ORIENTATION") Orientation = Value.AsInteger();
  else if (n == "COLUMNS") Columns = ClampCoord(Value.AsInteger());
  else if (n == "COLUMNGAP") ColumnGap = ClampCoord(Value.AsInteger());
  else if (n == "COLUMNWIDTH") ColumnWidth = ClampCoord(Value.AsInteger());
  else if (n == "VISIBLE") Visible = Truthy(Value);
  else if (n == "PRINTTOPREVPAGE") PrintToPrevPage = Truthy(Value) ? 0xFFFF : 0;
  else if (n == "STRETCHTOPRINTABLE") MarginsOn = Truthy(Value) ? 0 : 0xFFFF;
  else if (n == "WIDTH") (Type == 1 ? FormWidth : Width) = Type == 1 ? ClampCoord(Value.AsInteger()) : PixelsToTenths(Value.AsInteger());
  else if (n == "HEIGHT") (Type == 1 ? FormHeight : Height) = Type == 1 ? ClampCoord(Value.AsInteger()) : PixelsToTenths(Value.AsInteger());
  else if (n == "LEFTMARGIN") LeftMargin = ClampCoord(Value.AsInteger());
  else if (n == "TOPMARGIN") TopMargin = ClampCoord(Value.AsInteger());
  else if (n == "RIGHTMARGIN") RightMargin = ClampCoord(Value.AsInteger());
  else if (n == "BOTTOMMARGIN") BottomMargin = ClampCoord(Value.AsInteger());
}

// Gives values in the units SetScriptProp takes, so Width and Height again depend on Type. An
// unknown name yields an empty Variant.
Variant TfrPage::GetScriptProp(const String& AName) {
  const String n = UpperCase(AName);
  if (n == "LEFT") return Variant(Left);
  if (n == "TOP") return Variant(Top);
  if (n == "TYPE") return Variant(Type);
  if (n == "BORDERSTYLE") return Variant(BorderStyle);
  if (n == "CAPTION") return Variant(Caption);
  if (n == "NAME") return Variant(Name);
  if (n == "COLOR") return Variant(Color);
  if (n == "POSITION") return Variant(Position);
  if (n == "SIZE") return Variant(Size);
  if (n == "ORIENTATION") return Variant(Orientation);
  if (n == "COLUMNS") return Variant(Columns);
  if (n == "COLUMNGAP") return Variant(ColumnGap);
  if (n == "VISIBLE") return Variant(Visible);
  if (n == "PRINTTOPREVPAGE") return Variant(PrintToPrevPage != 0);
  // MarginsOn has the opposite sense of the script property: 0 reads as True, and setting True
  // stores 0.
  if (n == "STRETCHTOPRINTABLE") return Variant(MarginsOn == 0);
  if (n == "WIDTH") return Variant(Type == 1 ? FormWidth : TenthsToPixels(Width));
  if (n == "HEIGHT") return Variant(Type == 1 ? FormHeight : TenthsToPixels(Height));
  // The margins in effect while a report runs belong to page formation; here the stored ones.
  if (n == "LEFTMARGIN") return Variant(LeftMargin);
  if (n == "TOPMARGIN") return Variant(TopMargin);
  if (n == "RIGHTMARGIN") return Variant(RightMargin);
  if (n == "BOTTOMMARGIN") return Variant(BottomMargin);
  return Variant();
}

// ---- the page record

void TfrPage::WriteRecord(TStream* S) {
  // The leading -1 tells ReadRecord that the size code follows as a separate number and that
  // script lines close the record. Without it the first number is taken as the size code itself.
  // The order and width of the fields below must match ReadRecord exactly.
  WriteInt(S, -1);
  WriteInt(S, Size);
  WriteInt(S, Width);
  WriteInt(S, Height);
  WriteInt(S, LeftMargin);
  WriteInt(S, TopMargin);
  WriteInt(S, RightMargin);
  WriteInt(S, BottomMargin);
  WriteByte(S, static_cast<Byte>(Orientation));
  WriteInt(S, PaperBin);
  WriteWord(S, PrintToPrevPage);
  WriteWord(S, MarginsOn);
  WriteInt(S, Columns);
  WriteInt(S, ColumnGap);
  WriteByte(S, static_cast<Byte>(Type));
  WriteCountedString(S, Name);
  // The stream holds 0 for style 3 and 1 for style 2; other values are written as they are, cut to
  // a byte.
  WriteByte(S, BorderStyle == 3 ? 0 : BorderStyle == 2 ? 1 : static_cast<Byte>(BorderStyle));
  WriteCountedString(S, Caption);
  WriteInt(S, Color);
  WriteInt(S, Left);
  WriteInt(S, Top);
  WriteInt(S, FormWidth);
  WriteInt(S, FormHeight);
  // Only a flag is stored: 4 comes back as 4, and every other position comes back as 0.
  WriteByte(S, Position == 4 ? 1 : 0);
  WriteCountedLines(S, PageScript.get());
}

void TfrPage::ReadRecord(TStream* S, int Version) {
  std::int32_t first = ReadInt(S);
  const bool marked = first == -1;
  // Paper values are held in locals until the end, because the bin that ChangePaper also needs
  // comes only after the margins and orientation.
  int size = marked ? ReadInt(S) : first;
  int width = ClampCoord(ReadInt(S));
  int height = ClampCoord(ReadInt(S));
  LeftMargin = ClampCoord(ReadInt(S));
  TopMargin = ClampCoord(ReadInt(S));
  RightMargin = ClampCoord(ReadInt(S));
  BottomMargin = ClampCoord(ReadInt(S));
  int orientation = CheckedKind(ReadByte(S), 0, 1, SFrKindOrientation);
  // Streams before version 23 have six more bytes here. Left unread, they would shift every later
  // field of the record.
  if (Version < 23) {
    Byte skipped[6];
    S->ReadBuffer(skipped, 6);
  }
  int bin = Version >= 24 ? ReadInt(S) : -1;
  PrintToPrevPage = ReadWord(S);
  MarginsOn = ReadWord(S);
  Columns = ClampCoord(ReadInt(S));
  ColumnGap = ClampCoord(ReadInt(S));
  // Older records end with ColumnGap, so the type, name, caption and form fields keep the values
  // of a new page, and ReadPageSection supplies the name.
  if (Version >= 24) {
    Type = CheckedKind(ReadByte(S), 0, 1, SFrKindPageType);
    Name = ReadCountedString(S);
    Byte border = ReadByte(S);
    BorderStyle = border == 0 ? 3 : border == 1 ? 2 : border;
    Caption = ReadCountedString(S);
    Color = ReadInt(S);
    Left = ClampCoord(ReadInt(S));
    Top = ClampCoord(ReadInt(S));
    FormWidth = ClampCoord(ReadInt(S));
    FormHeight = ClampCoord(ReadInt(S));
    Position = ReadByte(S) != 0 ? 4 : 0;
    if (marked) ReadCountedLines(S, PageScript.get());
  }
  // Overwrites Size, Width, Height, Orientation and PaperBin with what the printer accepts, so a
  // report can open with other paper values than its stream holds.
  ChangePaper(size, width, height, bin, orientation);
}

// ---- the page list

TfrPages::~TfrPages() = default;

// The list owns the page. The returned pointer stays valid while further pages are added, since
// the vector holds pointers, and ends with Delete or Clear.
TfrPage* TfrPages::Add() {
  FPages.push_back(std::make_unique<TfrPage>(DefaultPaperSize(), 0, 0, -1, 0));
  return FPages.back().get();
}

void TfrPages::Clear() { FPages.clear(); }

void TfrPages::Delete(int Index) {
  if (Index >= 0 && Index < Count()) FPages.erase(FPages.begin() + Index);
}

// ================================================================ the report

KELM_PUBLISH(TfrReport) { Published(b); }

TfrReport::TfrReport(TComponent* AOwner)
    : TComponent(AOwner), FPages(std::make_unique<TfrPages>(this)), FPreparedPages(std::make_unique<TfrEMFPages>(this)),
      FDictionary(std::make_unique<TfrDataDictionary>()) {
  TfrGlobals::Instance();
  FileName = LocaleText(55209);
  ResetInfo();
}

TfrReport::~TfrReport() {
  // The engine state is shared and outlives the report, so pointers to this one are cleared before
  // it goes; those to another report are left.
  TfrEngineState& s = frState();
  if (s.CurrentReport == this) s.CurrentReport = nullptr;
  if (s.RootReport == this) s.RootReport = nullptr;
}

TfrPreviewButtons TfrReport::DefaultPreviewButtons() {
  return {TfrPreviewButton::pbZoom, TfrPreviewButton::pbLoad, TfrPreviewButton::pbSave, TfrPreviewButton::pbPrint,
          TfrPreviewButton::pbFind, TfrPreviewButton::pbHelp, TfrPreviewButton::pbExit};
}

void TfrReport::SetDataset(TfrDataset* Value) {
  // Setting the same dataset again must not cancel its notification. Through that notification
  // Notification learns that the dataset is being destroyed and drops the pointer.
  if (FDataset && FDataset != Value) FDataset->RemoveFreeNotification(this);
  FDataset = Value;
  if (FDataset) FDataset->FreeNotification(this);
}

void TfrReport::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataset) FDataset = nullptr;
}

void TfrReport::ResetInfo() {
  InfoComment.clear();
  InfoName.clear();
  InfoAuthor.clear();
  InfoVersionMajor.clear();
  InfoVersionMinor.clear();
  InfoVersionRelease.clear();
  InfoVersionBuild.clear();
  InfoCreateDate = InfoLastChange = Now();
  PasswordProtected = false;
  ReportPassword.clear();
  GeneratorVersion = 88;
}

// FileName and the printer settings are left alone. ReadReport calls this before reading, so
// whatever a stream does not hold starts from these defaults.
void TfrReport::Clear() {
  FPages->Clear();
  FDictionary->Clear();
  TwoPass = 0;
  ResetInfo();
}

TfrView* TfrReport::FindObject(const String& AName) const {
  for (int i = 0; i < FPages->Count(); ++i)
    if (TfrView* v = FPages->Page(i)->FindObject(AName)) return v;
  return nullptr;
}

// A name not among the installed printers leaves the current printer selected but is still
// remembered in PrinterName, so saving writes it back. UseDefaultPrinter must be set before the
// call, as it decides whether the printer is switched at all.
void TfrReport::SetPrinterTo(const String& PrnName) {
  if (!UseDefaultPrinter) {
    TfrPrinter* prn = GlobalPrinter();
    int i = prn->PrinterNames->IndexOf(PrnName);
    if (i >= 0) prn->SetPrinterNumber(i);
  }
  PrinterName = PrnName;
}

// ---- the stream

namespace {
const char* const kPluggedText = SFrPluggedText;
const char* const kPluggedHint = SFrPluggedHint;
}  // namespace

// The state after a load that was refused: the objects and dictionary read so far are dropped, and
// one page remains because a report is expected to have one.
void TfrReport::LeaveOneEmptyPage() {
  FPages->Clear();
  FDictionary->Clear();
  FPages->Add();
}

namespace {
// An add-in object hears its name once it is read, through its own script property; the
// engine's own objects take the name as read, so nothing is said to them.
void AnnounceName(TfrView* View) {
  if (View->TypeCode == 10) View->SetScriptProp("Name", Variant(View->Name));
}

// Each page's count of the object records from Bytes[At] on, hopping from record to record by
// their stored ends (streams of version 24 on): a page's list of objects then grows once while
// the report is read, not once for every doubling (a list of hundreds freed and made again
// sends the allocator through all the memory the last report's objects gave back). Only a
// hint: the count stops at the first record that does not hold together, and the records are
// read and checked as ever.
std::vector<int> CountObjectRecords(const unsigned char* Bytes, Int64 Size, Int64 At, int Pages) {
  std::vector<int> counts(static_cast<std::size_t>(Pages));
  // Tags up to 10 are object records; the count ends at any other tag, such as the 254 before the
  // dictionary.
  while (At < Size && Bytes[At] <= 10) {
    Int64 p = At + 1;
    if (Bytes[At] == 10) {  // an add-in's class name, counted
      if (p + 2 > Size) break;
      // Skips two count bytes, the characters and one more byte: a name of 4 characters moves p on
      // by 7, to the page index.
      p += 3 + (Bytes[p] | Bytes[p + 1] << 8);
    }
    if (p + 5 > Size || Bytes[p] >= Pages) break;
    // The low byte comes first: 16, 2, 0, 0 give 16 + 2 × 256 = 528, a position from the start of
    // the stream.
    const Int64 end = Bytes[p + 1] | Bytes[p + 2] << 8 | Bytes[p + 3] << 16 | Int64(Bytes[p + 4]) << 24;
    // An end must lie beyond the five header bytes and within the data. At therefore grows with
    // every round and the loop cannot run forever.
    if (end <= p + 5 || end > Size) break;
    ++counts[Bytes[p]];
    At = end;
  }
  return counts;
}
}  // namespace

void TfrReport::ReserveObjects(TStream* S) {
  auto* m = dynamic_cast<TCustomMemoryStream*>(S);
  // The count needs direct access to the bytes and stored ends, so other streams and older
  // versions go without it. A position below 1 would leave no tag byte to step back to.
  if (frState().StreamVersion < 24 || !m || !m->Memory() || S->Position() < 1) return;
  // ReadPageSection has already read the first object's tag, so counting starts one byte back, on
  // that tag.
  const auto counts = CountObjectRecords(static_cast<const unsigned char*>(m->Memory()), m->Size(),
                                         m->Position() - 1, FPages->Count());
  for (int p = 0; p < FPages->Count(); ++p) {
    auto& objects = FPages->Page(p)->Objects;
    const std::size_t room = objects.size() + static_cast<std::size_t>(counts[static_cast<std::size_t>(p)]);
    TViewList* spare = SpareObjectRoom();
    // The spare list is taken only if it holds the whole count; otherwise it stays for another
    // page and reserve below allocates the room.
    if (objects.empty() && spare && spare->capacity() >= room) objects.swap(*spare);
    objects.reserve(room);
  }
}

void TfrReport::ReadObjectRecord(TStream* S, int Tag) {
  const int version = frState().StreamVersion;
  int typeCode = Tag;
  String className;
  bool framedMemo = false;
  if (typeCode == 10) {
    className = ReadCountedString(S);
    const String upper = UpperCase(className);
    if (upper == "TFRBDELOOKUPCONTROL" || upper == "TFRIBXLOOKUPCONTROL") {
      className = "TfrDBLookupControl";
    } else if (upper == "TFRFRAMEDMEMOVIEW") {
      typeCode = 0;
      framedMemo = true;
    }
  }
  TBlockReader preamble(S, version >= 24 ? 5 : 1);
  // The index counts the pages read so far, so a page's record must come before the records of its
  // objects.
  const int pageIndex = preamble.Byte1();
  if (pageIndex >= FPages->Count()) throw EReadError(SFrObjectPageMissing);
  Int64 end = 0;
  if (version >= 24) {
    // The end is read as unsigned, which keeps positions from 2 GB up positive. An end of 0 counts
    // as not stored and turns off the checks and jumps that use it.
    end = static_cast<std::uint32_t>(preamble.Int4());
    if (end != 0 && (end < S->Position() || end > S->Size())) throw EReadError(SFrObjectPastStream);
  }
  // Codes 5 to 9 and above 10 name no object: the bytes after them cannot be read.
  if ((typeCode >= 5 && typeCode <= 9) || typeCode > 10) throw EReadError(SFrUnknownObjectType);
  TfrView* view = nullptr;
  try {
    view = CreateViewByType(typeCode, className);
  } catch (const EClassNotFound&) {
    // An object of an unknown class can be passed over only when its end is known. Otherwise the
    // next tag cannot be found and the exception goes on to ReadReport.
    if (version < 24 || end == 0) throw;
    S->SetPosition(end);
    return;
  }
  assert(view);
  TfrPage* page = FPages->Page(pageIndex);
  // The page owns the object before it is read, so an exception does not leak it. An object passed
  // over below therefore stays on the page with whatever it had read.
  page->AddObject(view);
  // A record that reads past the stream, past its own end or a value out of its range is
  // damage: the file is refused. An object that fails otherwise (an add-in's own data) is
  // passed over, as far as the stored end says.
  try {
    view->ReadFromStream(S);
    // The framed memo is read as an ordinary memo (type 0); its record has eight more bytes,
    // skipped here so that the next tag is found also in streams without stored ends.
    if (framedMemo) S->Seek(8, soCurrent);
    if (end != 0 && S->Position() > end) throw EfrStreamDamaged(SFrObjectTooLong);
  } catch (const EReadError&) {
    throw;
  } catch (const Exception&) {
    AnnounceName(view);
    if (version < 24 || end == 0) throw;
    S->SetPosition(end);
    return;
  }
  AnnounceName(view);
  // An object may read less than its record holds; the jump skips the remainder, so the next tag
  // is read from the right place.
  if (end != 0) S->SetPosition(end);
}

// Pages of streams before version 24 carry no name: "Page" and the first free number.
void TfrReport::NamePage(TfrPage* Page) {
  // The page is already in the list, still unnamed, so it does not collide with itself. Beside
  // "Page1" and "page2" it becomes "Page3", as case is ignored. If all 10000 numbers are taken,
  // the name stays empty.
  for (int i = 1; i <= 10000; ++i) {
    const String candidate = "Page" + IntToStr(i);
    bool used = false;
    for (int p = 0; p < FPages->Count() && !used; ++p) used = SameText(FPages->Page(p)->Name, candidate);
    if (!used) {
      Page->Name = candidate;
      return;
    }
  }
}

void TfrReport::ReadPageSection(TStream* S) {
  UseDefaultPrinter = ReadWord(S);
  TwoPass = ReadWord(S);
  String prn = ReadCountedString(S);
  // The single character 1 is what WritePageSection stores for a virtual printer, whose name is
  // looked up again in the current language instead of being kept in the file.
  SetPrinterTo(prn == "\x01" ? LocaleText(55007) : prn);
  bool objectsMet = false;
  while (S->Position() < S->Size()) {
    const Byte tag = ReadByte(S);
    if (tag == 255) {
      TfrPage* page = FPages->Add();
      page->ReadRecord(S, frState().StreamVersion);
      if (frState().StreamVersion < 24) NamePage(page);
    } else if (tag <= 10) {
      // Done once, at the first object: WritePageSection puts all page records before the objects,
      // so the pages to reserve for exist by now.
      if (!objectsMet) ReserveObjects(S);
      objectsMet = true;
      ReadObjectRecord(S, tag);
    } else if (tag == 254) {
      FDictionary->LoadFromStream(S);
    } else if (tag == 253) {
      ReadByte(S);
      break;
    } else if (tag == 252) {
      break;
    } else {
      throw EReadError(Format(SFrUnknownTag, {int(tag)}));
    }
  }
  // A report always has a page, also when its stream ended before the first one.
  if (FPages->Count() == 0) FPages->Add();
  // An error noted during reading is raised only after the whole section is read. ReadReport
  // catches this type and keeps the pages, but the info block is then not read and stays at its
  // defaults.
  if (frState().ErrorFlag) throw EClassNotFound(frState().ErrorText);
  for (int p = 0; p < FPages->Count(); ++p)
    for (const auto& v : FPages->Page(p)->Objects) v->SpareHookB();
}

void TfrReport::WritePageSection(TStream* S) {
  WriteWord(S, UseDefaultPrinter);
  WriteWord(S, TwoPass);
  TfrPrinter* prn = GlobalPrinter();
  WriteCountedString(S, prn->IsVirtual() ? String("\x01") : PrinterName);
  for (int p = 0; p < FPages->Count(); ++p) {
    WriteByte(S, 255);
    FPages->Page(p)->WriteRecord(S);
  }
  // Objects follow only after all pages, because each names its page by index and the reader
  // refuses an index it has no page for.
  for (int p = 0; p < FPages->Count(); ++p) {
    for (const auto& v : FPages->Page(p)->Objects) {
      WriteByte(S, v->TypeCode);
      if (v->TypeCode == 10) WriteCountedString(S, v->AddInClassName);
      WriteByte(S, static_cast<Byte>(p));
      // The end is unknown until the object is written, so a 0 holds its place and is overwritten
      // afterwards. The stream must allow seeking back, and the stored end counts from the start
      // of the stream, not of the record.
      const Int64 endField = S->Position();
      WriteInt(S, 0);
      v->WriteToStream(S);
      const Int64 end = S->Position();
      S->SetPosition(endField);
      WriteInt(S, static_cast<std::int32_t>(end));
      S->SetPosition(end);
    }
  }
  WriteByte(S, 254);
  FDictionary->SaveToStream(S);
}

void TfrReport::ReadInfo(TStream* S) {
  // A stream may end right after the page section; the report then gets default info instead of a
  // read error.
  if (S->Position() >= S->Size()) {
    ResetInfo();
    return;
  }
  InfoComment = FromStreamText(ReadShortCounted(S));
  InfoName = FromStreamText(ReadShortCounted(S));
  InfoAuthor = FromStreamText(ReadShortCounted(S));
  InfoVersionMajor = FromStreamText(ReadShortCounted(S));
  InfoVersionMinor = FromStreamText(ReadShortCounted(S));
  InfoVersionRelease = FromStreamText(ReadShortCounted(S));
  InfoVersionBuild = FromStreamText(ReadShortCounted(S));
  // Undoes WriteInfo in reverse order: the hex digits first, then the stream's text encoding.
  ReportPassword = FromStreamText(HexToStr(ReadShortCounted(S)));
  GeneratorVersion = ReadByte(S);
  PasswordProtected = ReadByte(S) != 0;
  InfoCreateDate = ReadDouble(S);
  InfoLastChange = ReadDouble(S);
}

void TfrReport::WriteInfo(TStream* S) {
  for (const String* s : {&InfoComment, &InfoName, &InfoAuthor, &InfoVersionMajor, &InfoVersionMinor,
                          &InfoVersionRelease, &InfoVersionBuild})
    WriteShortCounted(S, ToStreamText(*s));
  WriteShortCounted(S, StrToHex(ToStreamText(ReportPassword)));
  WriteByte(S, 88);
  WriteByte(S, PasswordProtected ? 1 : 0);
  WriteDouble(S, InfoCreateDate);
  // Saving also changes the field in the report, so the object and the stream show the same time
  // of last change.
  InfoLastChange = Now();
  WriteDouble(S, InfoLastChange);
}

// A report already in memory, such as the form property in Loaded, is read without asking for the
// password. LoadFromFile uses memory too and therefore calls ReadReport itself.
void TfrReport::LoadFromStream(TStream* Stream) { ReadReport(Stream, !dynamic_cast<TCustomMemoryStream*>(Stream)); }

void TfrReport::ReadReport(TStream* Stream, bool AskPassword) {
  PrinterReady();
  TfrEngineState& s = frState();
  s.EngineMode = 0;
  s.CurrentReport = this;
  FDictionary->Clear();
  if (Stream->Position() >= Stream->Size()) return;
  const Int64 start = Stream->Position();
  // A byte up to 20 is no version but the start of the UseDefaultPrinter word, so the position
  // goes back for ReadPageSection to read it whole.
  int version = ReadByte(Stream);
  if (version <= 20) {
    // Streams before the version byte: read from their first byte as version 21.
    Stream->SetPosition(start);
    version = 21;
  }
  s.ErrorFlag = false;
  s.ErrorText.clear();
  if (version > frCurrentVersion) {
    LeaveOneEmptyPage();
    MessageBox(0, LocaleText(55345), LocaleText(55206), MB_OK | MB_ICONERROR);
    return;
  }
  // The readers of pages and objects take the version from the engine state. The former value
  // returns on every way out, exceptions included.
  TRestore<int> streamVersion(s.StreamVersion, version);
  Clear();
  try {
    ReadPageSection(Stream);
    ReadInfo(Stream);
  } catch (const EClassNotFound& e) {
    // A missing class is not treated as damage: what was read stays, and the user is told which
    // class was lacking.
    MessageBox(0, kPluggedText + e.Message() + kPluggedHint, LocaleText(55206), MB_OK | MB_ICONERROR);
    s.ErrorFlag = false;
    s.ErrorText.clear();
    if (FPages->Count() == 0) FPages->Add();
    return;
  } catch (const Exception&) {
    s.ErrorFlag = false;
    s.ErrorText.clear();
    LeaveOneEmptyPage();
    ResetInfo();
    MessageBox(0, LocaleText(55345), LocaleText(55206), MB_OK | MB_ICONERROR);
    return;
  }
  if (PasswordProtected && AskPassword) {
    String typed;
    // The password is stored after the pages, so the question can come only when everything is
    // read; a cancelled or wrong answer has to discard the report again.
    if (!AskReportPassword(typed) || typed != ReportPassword) {
      ResetInfo();
      FileName = LocaleText(55209);
      LeaveOneEmptyPage();
    }
  }
}

void TfrReport::SaveToStream(TStream* Stream) {
  frState().CurrentReport = this;
  if (SaveInNewFormat) {
    // The newer engine reads its XML document alone, not wrapped in this format's frame.
    TMemoryStream xml;
    ExportAsNewFormat(this, &xml);
    if (xml.Size() > 0) Stream->WriteBuffer(xml.Memory(), xml.Size());
    return;
  }
  WriteByte(Stream, frCurrentVersion);
  WritePageSection(Stream);
  // Tag 252 ends the loop in ReadPageSection, so that the info block after it is not taken for
  // further tags.
  WriteByte(Stream, 252);
  WriteInfo(Stream);
}

void TfrReport::LoadFromFile(const String& FName) {
  // Read from the file's bytes in memory, as a file (a protected one asks for its password).
  TMemoryStream f;
  ReadWholeFile(FName, f);
  ReadReport(&f, true);
  FileName = FName;
}

void TfrReport::SaveToFile(const String& FName) {
  // The stream is written out of order: whole in memory, then in the file's place at once.
  TMemoryStream f;
  SaveToStream(&f);
  // FileName changes only once the file is written; if saving throws, the report keeps its former
  // name.
  f.SaveToFile(FName);
  FileName = FName;
}

// ---- the form property

void TfrReport::ReadReportForm(TStream* Stream) {
  ReadInt(Stream);  // the format number; the definition says its own version
  FStoredForm.clear();
  // Without FStoreInDFM the property holds the format number alone, as WriteReportForm writes it,
  // so the flag must have its value before this property is read.
  if (!FStoreInDFM) return;
  std::int32_t size = ReadInt(Stream);
  // Checked before the buffer is sized, so a damaged length neither asks for huge memory nor reads
  // past the stream.
  if (size < 0 || size > Stream->Size() - Stream->Position()) throw EReadError(SFrReportSize);
  FStoredForm.resize(static_cast<std::size_t>(size));
  if (size > 0) Stream->ReadBuffer(FStoredForm.data(), size);
}

void TfrReport::WriteReportForm(TStream* Stream) {
  WriteInt(Stream, FormVersion);
  if (!FStoreInDFM) return;
  TMemoryStream definition;
  // Object ends count from the start of their stream, so the definition is written to one of its
  // own, starting at 0. Loaded reads it back from 0 in the same way, wherever it lay in the form.
  SaveToStream(&definition);
  WriteInt(Stream, static_cast<std::int32_t>(definition.Size()));
  if (definition.Size() > 0) Stream->WriteBuffer(definition.Memory(), definition.Size());
}

void TfrReport::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "ReportForm", [this](TStream* s) { ReadReportForm(s); }, [this](TStream* s) { WriteReportForm(s); }, true);
}

void TfrReport::Loaded() {
  TComponent::Loaded();
  // The bytes are only kept while the form is read and are parsed here, once the component's other
  // properties are set.
  if (FStoreInDFM && !FStoredForm.empty()) {
    TMemoryStream m;
    m.WriteBuffer(FStoredForm.data(), static_cast<Int64>(FStoredForm.size()));
    // Writing leaves the position at the end, where ReadReport would find nothing to read and
    // return.
    m.SetPosition(0);
    LoadFromStream(&m);
  }
  FStoredForm.clear();
}
