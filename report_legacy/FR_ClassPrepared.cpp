// Prepared pages: records with a stream of emitted objects, rebuilt into page objects to be
// drawn, exported or hit-tested, and the .frp file.
#include "report_legacy/FR_ClassPrepared.h"

#include "report_legacy/FR_Prntr.h"
#include "report_legacy/FR_Utils.h"

#include "core/Coord.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/GdiDC.h"
#include "gui/Pictures.h"
#include "gui/Shell.h"
#include "print/Metafile.h"
#include "print/Printers.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <cmath>

using namespace frstream;

// The stream is made with the record, so a version byte can be written to it at once. PageObject
// stays null until ObjectsToPage fills it.
TfrPageInfo::TfrPageInfo() : PageStream(std::make_unique<TMemoryStream>()) {}
// Defined here because the header only forward-declares TMemoryStream, and its owning pointer
// needs the complete type to destroy it.
TfrPageInfo::~TfrPageInfo() = default;

TfrEMFPages::TfrEMFPages(TfrReport* AParent) : FParent(AParent) {}
TfrEMFPages::~TfrEMFPages() = default;

void TfrEMFPages::Clear() { FPages.clear(); }

// Copies the paper, margins and printer geometry out of the page, so the record does not depend on
// the page's lifetime.
void TfrEMFPages::Insert(int Index, TfrPage* Page) {
  auto p = std::make_unique<TfrPageInfo>();
  // The version byte must come first: ObjectsToPage reads it before any object and decodes the
  // whole page by it.
  WriteByte(p->PageStream.get(), frCurrentVersion);
  p->PaperSize = Page->Size;
  p->PaperWidth = Page->Width;
  p->PaperHeight = Page->Height;
  p->PaperOrientation = Page->Orientation;
  p->PaperSource = Page->PaperBin;
  p->MarginsFlag = Page->MarginsOn != 0;
  p->Margins = {Page->LeftMargin, Page->TopMargin, Page->RightMargin, Page->BottomMargin};
  p->PageInfo = Page->PrinterInfo;
  // An index outside the existing pages, negative ones included, appends. Add relies on this when
  // it passes Count().
  if (Index < 0 || Index >= Count()) FPages.push_back(std::move(p));
  else FPages.insert(FPages.begin() + Index, std::move(p));
}

void TfrEMFPages::Add(TfrPage* Page) {
  Insert(Count(), Page);
  TfrEngineState& s = frState();
  // While no report is running, the owner of these pages stands in for it.
  TfrReport* running = s.CurrentReport ? s.CurrentReport : FParent;
  if (running->OnBeginPage()) running->OnBeginPage()(s.PageIndex);
  // The root report is told too, but only when it is another report than the running one, so a
  // single report does not get the event twice for one page.
  if (s.RootReport && s.RootReport != running && s.RootReport->OnBeginPage()) s.RootReport->OnBeginPage()(s.PageIndex);
}

void TfrEMFPages::Delete(int Index) {
  if (Index >= 0 && Index < Count()) FPages.erase(FPages.begin() + Index);
}

// A wrong index gives null here, whereas PageInfo throws for it.
TMemoryStream* TfrEMFPages::PageStream(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FPages[static_cast<std::size_t>(Index)]->PageStream.get();
}

// ================================================================ page objects

void TfrEMFPages::ObjectsToPage(int Index) {
  TfrPageInfo& p = PageInfo(Index);
  p.PageObject.reset();
  auto page = std::make_unique<TfrPage>(p.PaperSize, p.PaperWidth, p.PaperHeight, p.PaperSource, p.PaperOrientation);
  page->LeftMargin = p.Margins.Left;
  page->TopMargin = p.Margins.Top;
  page->RightMargin = p.Margins.Right;
  page->BottomMargin = p.Margins.Bottom;
  // The flag becomes a word with all bits set; Insert takes any nonzero value back as true.
  page->MarginsOn = p.MarginsFlag ? 0xFFFF : 0;
  TfrEngineState& s = frState();
  // The raw pointer stays good when the page is moved into PageObject below, since only the
  // ownership changes hands.
  s.CurrentPage = page.get();
  TMemoryStream* st = p.PageStream.get();
  st->SetPosition(0);
  // The views decode themselves by the global StreamVersion, so it holds this page's version while
  // the loop runs and is put back afterwards, on an exception too.
  TRestore<int> version(s.StreamVersion, ReadByte(st));
  while (st->Position() < st->Size()) {
    const Byte type = ReadByte(st);
    // Only type 10 carries a class name, between its type byte and its record. It has to be
    // consumed here or the view's fields would be read from the wrong place.
    const String cls = type == 10 ? ReadVersionedString(st, s.StreamVersion) : String();
    std::unique_ptr<TfrView> v(CreateViewByType(type, cls));
    // Records have no length of their own, so one of an unknown type cannot be skipped and the
    // page is refused.
    if (!v) throw EReadError(Format(SFrPreparedObjectType, {int(type)}));
    // The prepared record is shorter than the design one. The flag must match the one set while
    // writing, or the fields shift.
    v->PreparedForm = true;
    v->ReadFromStream(st);
    v->PreparedForm = false;
    if (auto* m = dynamic_cast<TfrMemoView*>(v.get()); m && (m->Flags & frmemo::AutoWidth)) {
      // Drawn once so that it takes the width its text needs.
      TRestore<int> mode(s.EngineMode, 1);
      m->DrawOnCanvas(TfrGlobals::Instance()->WorkCanvas());
    }
    page->AddObject(v.release());
  }
  // Stored only once the whole stream has been read: a failure above leaves PageObject null, not
  // half filled.
  p.PageObject = std::move(page);
}

// Writes the rebuilt objects back over the page's stream, the reverse of ObjectsToPage. Changes
// made to a page object are lost on the next rebuild unless this runs first.
void TfrEMFPages::PageToObjects(int Index) {
  TfrPageInfo& p = PageInfo(Index);
  // Without a page object nothing can have been changed, and clearing the stream would lose the
  // page.
  if (!p.PageObject) return;
  TMemoryStream* st = p.PageStream.get();
  st->Clear();
  frState().StreamVersion = frCurrentVersion;
  WriteByte(st, frCurrentVersion);
  for (const auto& v : p.PageObject->Objects) {
    v->PreparedForm = true;
    WriteByte(st, v->TypeCode);
    if (v->TypeCode == 10) WriteCountedString(st, v->AddInClassName);
    // A prepared record is written from ExpandedMemo but read into Memo, so the text must be
    // copied across or the stream would not get it.
    v->ExpandedMemo.Assign(&v->Memo);
    v->WriteToStream(st);
    v->PreparedForm = false;
  }
}

void TfrEMFPages::Draw(int Index, TCanvas* Canvas, const TRect& Rect) {
  TfrPageInfo& p = PageInfo(Index);
  TPrinter* prn = Printer();
  // The canvas counts as paper only while a job is running and it is that job's own canvas.
  const bool toPrinter = prn && prn->Printing() && Canvas == prn->Canvas();
  TfrEngineState& s = frState();
  s.EngineMode = 1;
  // Drawing a page marked not visible frees its objects instead. DoPrintReport uses this to
  // release each page once it is printed.
  if (!p.PageVisible) {
    p.PageObject.reset();
    return;
  }
  if (!p.PageObject) ObjectsToPage(Index);
  s.CurrentPage = p.PageObject.get();
  // A Rect 500 wide for a PageWidth of 1000 gives a scale of 0.5. A width of zero gives 1, which
  // avoids the division.
  const double kx = p.PageInfo.PageWidth ? double(Rect.Right - Rect.Left) / p.PageInfo.PageWidth : 1;
  const double ky = p.PageInfo.PageHeight ? double(Rect.Bottom - Rect.Top) / p.PageInfo.PageHeight : 1;
  // The visibility test below serves the screen only; paper and metafiles receive every object.
  const bool screen = !toPrinter && !dynamic_cast<TMetafileCanvas*>(Canvas);
  for (const auto& v : p.PageObject->Objects) {
    if (screen) {
      // Clamped before the cast, because converting a double beyond the range of int is undefined.
      auto at = [](double v) { return static_cast<int>(ClampCoord(std::round(v))); };
      // The box is widened by 10 pixels on each side so that an object at the edge is not dropped.
      // At scale 0.5 with Rect.Left 20, an object at Left 100 and 200 wide is tested from 60 to
      // 180. The sums are made in double so that they cannot overflow.
      const TRect r{at(v->Left * kx) + Rect.Left - 10, at(v->Top * ky) + Rect.Top - 10,
                    at(kx * (double(v->Left) + v->Width)) + Rect.Left + 10,
                    at(ky * (double(v->Top) + v->Height)) + Rect.Top + 10};
      if (!RectVisible(Canvas->Handle(), &r)) continue;
    }
    // DrawOnCanvas receives nothing but the canvas, so scale, offset and target are handed over
    // through the view's fields before each call.
    v->OutputScaleX = kx;
    v->OutputScaleY = ky;
    v->OutputOffsetX = Rect.Left;
    v->OutputOffsetY = Rect.Top;
    v->ToPrinter = toPrinter;
    v->DrawOnCanvas(Canvas);
  }
}

void TfrEMFPages::ExportData(int Index) {
  // Rebuilt even if a page object exists, so the export shows what the stream holds. The objects
  // are freed again below, which keeps one page at a time in memory over a long export.
  ObjectsToPage(Index);
  TfrPageInfo& p = PageInfo(Index);
  for (const auto& v : p.PageObject->Objects) v->SendToExportFilter();
  p.PageObject.reset();
}

bool TfrEMFPages::ObjectAtPoint(int Index, const TPoint& P, String& Link, int& Cursor, bool Click) {
  Link.clear();
  TfrPageInfo& p = PageInfo(Index);
  if (!p.PageObject) ObjectsToPage(Index);
  const TPrnPageInfo& info = p.PageInfo;
  double kx = 1, ky = 1, dx = 0, dy = 0;
  // Without the margins flag the page is shown inside its margins. With PrnWidth and PageWidth
  // both 1000 and side margins of 50, the scale is 0.9, so an object at Left 100 is sought at 140
  // plus OffsetX.
  if (!p.MarginsFlag && info.PageWidth && info.PageHeight) {
    kx = double(info.PrnWidth - p.Margins.Left - p.Margins.Right) / info.PageWidth;
    ky = double(info.PrnHeight - p.Margins.Top - p.Margins.Bottom) / info.PageHeight;
    dx = p.Margins.Left + info.OffsetX;
    dy = p.Margins.Top + info.OffsetY;
  }
  const auto& objects = p.PageObject->Objects;
  // Searched from the last object to the first: later ones are drawn over earlier ones, so the
  // topmost under the point answers, and nothing beneath it is asked.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TfrView* v = it->get();
    // Compared as they are: an object far larger than the page, scaled, lies past any int.
    const double left = std::round(v->Left * kx + dx), top = std::round(v->Top * ky + dy);
    const double right = std::round(dx + kx * (double(v->Left) + v->Width));
    const double bottom = std::round(dy + ky * (double(v->Top) + v->Height));
    // Right and bottom edges are excluded, so two objects that touch do not both claim the shared
    // pixel.
    if (P.X < left || P.X >= right || P.Y < top || P.Y >= bottom) continue;
    const bool url = StartsText("URL", v->Name);
    if (Click) {
      if (FParent->OnObjectClick()) FParent->OnObjectClick()(v);
      // For an object that is no link, the result tells only whether a handler was there to take
      // the click.
      if (!url) return static_cast<bool>(FParent->OnObjectClick());
      // A tag with "@" is handed back in Link for the caller to deal with. This test comes first,
      // so a web address containing "@" takes this path as well.
      if (v->Tag.find('@') != String::npos) {
        Link = v->Tag;
      } else if (IsSafeLinkUrl(v->Tag)) {
        // Tags come from data: only web and mail links reach the desktop.
        ShellExecute(0, "open", v->Tag, "", "", 1);
      }
      return true;
    }
    if (FParent->OnMouseOverObject()) FParent->OnMouseOverObject()(v, Cursor);
    if (!url) return static_cast<bool>(FParent->OnMouseOverObject());
    // Set after the handler has run, so over a link this cursor replaces any other.
    Cursor = 65515;
    Link = v->Tag;
    return true;
  }
  return false;
}

// ================================================================ the .frp file

namespace {
// A page's entry before its stream: the end offset, paper size, width, height, orientation,
// bin, margins flag and the four margins.
constexpr Int64 kPageEntrySize = 4 + 2 + 4 + 4 + 1 + 4 + 1 + 4 * 4;
}  // namespace

void TfrEMFPages::SaveToStream(TStream* Stream) {
  TfrCompressor* compressor = TfrGlobals::Instance()->Compressor.get();
  WriteByte(Stream, frCurrentVersion);
  // Written as 0 or 1; LoadFromStream uses this second byte to tell this form from the older one.
  WriteByte(Stream, compressor->Enabled ? 1 : 0);
  TfrPrinter* prn = GlobalPrinter();
  // With no printer to name, an empty string is stored, and reading it back leaves the printer
  // unchanged.
  WriteCountedString(Stream, prn->PrinterNames && prn->PrinterNumber() < prn->PrinterNames->Count()
                                 ? prn->PrinterNames->Strings(prn->PrinterNumber())
                                 : String());
  WriteInt(Stream, Count());
  if (auto* memory = dynamic_cast<TMemoryStream*>(Stream); memory && !compressor->Enabled) {
    // Stored as they are, the pages take a known room: taken at once, the stream does not
    // grow (and move) step by step while they are written.
    Int64 room = memory->Position() + 1;
    for (const auto& p : FPages) room += kPageEntrySize + p->PageStream->Size();
    if (room > memory->Capacity()) memory->SetCapacity(room);
  }
  for (const auto& p : FPages) {
    // The end is not known until the data is written, so a zero holds its place and is filled in
    // afterwards. It is a position in the whole stream: an uncompressed page of 100 bytes whose
    // entry starts at 50 ends at 186. The pages must therefore be read back from the same position
    // they were written at.
    const Int64 endField = Stream->Position();
    WriteInt(Stream, 0);
    WriteWord(Stream, static_cast<Word>(p->PaperSize));
    WriteInt(Stream, p->PaperWidth);
    WriteInt(Stream, p->PaperHeight);
    WriteByte(Stream, static_cast<Byte>(p->PaperOrientation));
    WriteInt(Stream, p->PaperSource);
    WriteByte(Stream, p->MarginsFlag ? 1 : 0);
    for (int m : {p->Margins.Left, p->Margins.Top, p->Margins.Right, p->Margins.Bottom}) WriteInt(Stream, m);
    // Earlier writing or reading leaves the position anywhere, so it is set to the start before
    // the compressor is given the stream.
    p->PageStream->SetPosition(0);
    if (compressor->Enabled) {
      compressor->Compress(p->PageStream.get(), Stream);
    } else if (p->PageStream->Size() > 0) {
      Stream->WriteBuffer(p->PageStream->Memory(), p->PageStream->Size());
    }
    const Int64 end = Stream->Position();
    Stream->SetPosition(endField);
    WriteInt(Stream, static_cast<std::int32_t>(end));
    Stream->SetPosition(end);
  }
  WriteByte(Stream, FParent->GeneratorVersion);
}

void TfrEMFPages::LoadFromStream(TStream* Stream) {
  Clear();
  if (!Stream) return;
  const Int64 start = Stream->Position();
  int v = ReadByte(Stream);
  // The older form has no version byte, so a first byte outside 23 to 31 means there was none, and
  // reading starts over.
  if (v < 23 || v > 31) {
    v = 0;
    Stream->SetPosition(start);
  }
  try {
    const Byte c = ReadByte(Stream);
    // Both bytes must fit. If the second is none of these values, the first only looked like a
    // version, and the stream is read again from the start as the older form.
    if (v != 0 && (c == 0 || c == 1 || c == 255)) {
      ReadCurrent(Stream, v, c);
    } else {
      Stream->SetPosition(start);
      ReadOlder(Stream);
    }
  } catch (const Exception&) {
    // A damaged file leaves no half-read pages behind.
    Clear();
    throw;
  }
}

void TfrEMFPages::ReadCurrent(TStream* Stream, int Version, Byte c) {
  TfrCompressor* compressor = TfrGlobals::Instance()->Compressor.get();
  // Every value but 0 means compressed pages, which cannot be unpacked while the compressor is
  // off.
  if (c != 0 && !compressor->Enabled) throw EReadError(SFrCompressed);
  const String printer = ReadCountedString(Stream);
  if (!printer.empty()) FParent->SetPrinterTo(printer);
  const std::int32_t count = ReadInt(Stream);
  // Each page entry takes at least 16 bytes (36 from version 24, with bin and margins).
  const int entry = Version > 23 ? 36 : 16;
  // Checked by division, so a huge count cannot overflow a product. With 72 bytes left, a version
  // 24 file can claim two pages at most.
  if (count < 0 || count > (Stream->Size() - Stream->Position()) / entry) throw EReadError(SFrPreparedCount);
  Int64 last = Stream->Position();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t end = ReadInt(Stream);
    // Ends must rise from page to page and stay inside the stream, so the loop cannot be sent back
    // over data already read.
    if (end <= last || end > Stream->Size()) throw EReadError(SFrPreparedEntry);
    auto p = std::make_unique<TfrPageInfo>();
    p->PaperSize = ReadWord(Stream);
    p->PaperWidth = ReadInt(Stream);
    p->PaperHeight = ReadInt(Stream);
    p->PaperOrientation = ReadByte(Stream);
    p->PaperSource = Version > 23 ? ReadInt(Stream) : -1;
    p->MarginsFlag = ReadByte(Stream) != 0;
    if (Version > 23) {
      // Held in the drawing range as a report file's margins are: the preview, the printout
      // and the object search subtract them from the paper's size.
      p->Margins.Left = ClampCoord(ReadInt(Stream));
      p->Margins.Top = ClampCoord(ReadInt(Stream));
      p->Margins.Right = ClampCoord(ReadInt(Stream));
      p->Margins.Bottom = ClampCoord(ReadInt(Stream));
    }
    const Int64 here = Stream->Position();
    // The entry's own fields already reach past its end: an entry at 100 with end 120 is refused,
    // as its fields alone run to 136.
    if (here > end) throw EReadError(SFrPreparedEntry);
    // A page stored with no data stays empty: a copy of length nought would take the whole
    // file from its start into the page.
    if (end > here && c == 0) {
      // Stored as it is: straight into the page.
      p->PageStream->CopyFrom(Stream, end - here);
    } else if (end > here) {
      // The packed bytes are copied out first, so the compressor sees this page's data and cannot
      // run on into the next entry.
      TMemoryStream data;
      data.CopyFrom(Stream, end - here);
      data.SetPosition(0);
      compressor->DeCompress(&data, p->PageStream.get());
    }
    TfrPrinter* prn = GlobalPrinter();
    // The file does not hold the printer geometry. It is worked out anew by giving the paper to
    // the current printer, so the same file can yield other values on another printer.
    prn->SetPaper(p->PaperSize, p->PaperWidth, p->PaperHeight, p->PaperSource, p->PaperOrientation);
    prn->GetPageInfo(p->PageInfo);
    FPages.push_back(std::move(p));
    Stream->SetPosition(end);
    last = end;
  }
  FParent->GeneratorVersion = ReadByte(Stream);
}

void TfrEMFPages::ReadOlder(TStream* Stream) {
  TStringList lines;
  ReadZLines(Stream, &lines);
  // Only the first line is used, as the printer's name.
  if (lines.Count() > 0 && !lines.Strings(0).empty()) FParent->SetPrinterTo(lines.Strings(0));
  const std::int32_t count = ReadInt(Stream);
  // An entry here takes 16 bytes before its picture: the end 4, the size 2, width and height 4
  // each, orientation and margins flag 1 each.
  if (count < 0 || count > (Stream->Size() - Stream->Position()) / 16) throw EReadError(SFrPreparedCount);
  Int64 last = Stream->Position();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t end = ReadInt(Stream);
    if (end <= last || end > Stream->Size()) throw EReadError(SFrPreparedEntry);
    auto p = std::make_unique<TfrPageInfo>();
    p->PaperSize = ReadWord(Stream);
    p->PaperWidth = ReadInt(Stream);
    p->PaperHeight = ReadInt(Stream);
    p->PaperOrientation = ReadByte(Stream);
    p->MarginsFlag = ReadByte(Stream) != 0;
    TfrPrinter* prn = GlobalPrinter();
    // This form stores neither bin nor margins, so -1 is passed for the bin and the margins stay
    // zero.
    prn->SetPaper(p->PaperSize, p->PaperWidth, p->PaperHeight, -1, p->PaperOrientation);
    prn->GetPageInfo(p->PageInfo);
    // The page was a picture: it becomes one picture object of the page's size, whose
    // metafile bytes are kept as they are.
    TfrPictureView pic;
    pic.SetViewBounds(0, 0, p->PageInfo.PageWidth, p->PageInfo.PageHeight);
    const Int64 here = Stream->Position();
    if (here > end) throw EReadError(SFrPreparedEntry);
    String bytes(static_cast<std::size_t>(end - here), '\0');
    if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    pic.RawGraphicKind = 2;  // a metafile
    pic.RawGraphic = bytes;
    // These bytes imitate a page filled by a run: version, type code, then the prepared record.
    // ObjectsToPage can then read the page like any other.
    WriteByte(p->PageStream.get(), frCurrentVersion);
    WriteByte(p->PageStream.get(), 1);
    TRestore<int> version(frState().StreamVersion, frCurrentVersion);
    pic.PreparedForm = true;
    pic.WriteToStream(p->PageStream.get());
    FPages.push_back(std::move(p));
    Stream->SetPosition(end);
    last = end;
  }
}
