// The stream record of every view, in design and prepared form, by stream version.
#include "report_legacy/FR_Class.h"

#include "report_legacy/FR_Utils.h"

#include "core/Coord.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/GraphicsObjects.h"
#include "gui/Jpeg.h"
#include "gui/Pictures.h"
#include "core/UserTexts.h"
#include "gui/metafile/ForeignMetafile.h"

#include <cmath>

using namespace frstream;

namespace {

// Views do not know which version they are read from; whoever opens the stream must set
// StreamVersion first, as ObjectsToPage does.
int Version() { return frState().StreamVersion; }

// A whole width up to 10 is written as is, any other in thousandths. A fraction so small that
// its thousandths would be 10 or less is written as 11, the least that reads back as
// thousandths.
std::int32_t FrameWidthToStream(float w) {
  // So 2 is stored as 2, 1.5 as 1500, 12 as 12000, and 0.005, whose thousandths would be 5, as 11.
  if (w == std::trunc(w) && w <= 10) return static_cast<std::int32_t>(w);
  auto v = static_cast<std::int32_t>(std::lround(double(w) * 1000));
  return v <= 10 ? 11 : v;
}

float FrameWidthFromStream(std::int32_t v) {
  // The split at 10 mirrors the writer: 2 reads as 2, 1500 as 1.5 and 11 as 0.011.
  double d = v <= 10 ? double(v) * 1000 : double(v);
  return static_cast<float>(d / 1000);
}

// Major 2 and minor 1 make 21, so the readers can test both parts with one comparison.
int ObjectVersion(const TfrView* v) { return v->RecordVersionMajor * 10 + v->RecordVersionMinor; }

// A position or size as the stream holds it: any 32-bit number is one, but nothing beyond the
// drawing range can be placed or seen, and within it sums of two stay in range.
int Coord(std::int32_t v) { return ClampCoord(v); }

}  // namespace

// ================================================================ the view record

void TfrView::WriteToStream(TStream* S) {
  WriteCountedString(S, Name);
  // The major is written as 2 whatever the object was read with, since the BandAlign byte at the
  // end is read back only for a major above 1.
  WriteByte(S, 2);
  WriteByte(S, RecordVersionMinor);
  WriteInt(S, Left);
  WriteInt(S, Top);
  WriteInt(S, Width);
  WriteInt(S, Height);
  WriteWord(S, Flags);
  WriteWord(S, FrameTyp);
  WriteInt(S, FrameWidthToStream(FrameWidth));
  WriteInt(S, FrameColor);
  WriteWord(S, FrameStyle);
  WriteInt(S, FillColor);
  // A prepared object has been evaluated already, so it leaves out format, script and visibility
  // and stores the resulting text in place of the source text.
  if (!PreparedForm) {
    WriteInt(S, FormatCode);
    WriteCountedString(S, FormatText);
    WriteCountedLines(S, &Memo);
    WriteCountedLines(S, &EventScript);
    WriteWord(S, Visible);
  } else {
    WriteCountedLines(S, &ExpandedMemo);
  }
  WriteWord(S, Restrictions);
  WriteCountedString(S, Tag);
  WriteInt(S, GapX);
  WriteInt(S, GapY);
  WriteByte(S, BandAlign);
}

void TfrView::ReadFromStream(TStream* S) {
  // Subclasses that call this go on reading from S directly, so they depend on S standing just
  // after the last field when the reader is gone.
  TBufferedReader r(S);
  ReadViewFields(r);
}

// Nothing in the record marks where a field begins, so the order here must be that of
// WriteToStream, and each version test must skip exactly what that version did not store.
void TfrView::ReadViewFields(TBufferedReader& r) {
  const int v = Version();
  // Prepared records of version 23 and all records before it hold no name, so one is made up.
  if (v > 23 || (v == 23 && !PreparedForm)) r.VersionedString(Name, v);
  else MakeUniqueName();
  // For older streams both numbers keep what the object already had, and the later tests on them
  // use those values.
  if (v > 23) {
    RecordVersionMajor = r.Byte1();
    RecordVersionMinor = r.Byte1();
  }
  Left = Coord(r.Int4());
  Top = Coord(r.Int4());
  Width = Coord(r.Int4());
  Height = Coord(r.Int4());
  Flags = r.Word2();
  FrameTyp = r.Word2();
  const std::int32_t frameWidth = r.Int4();
  FrameColor = r.Int4();
  // Held to the kinds from 0 to 5, as the value comes straight from the stream.
  FrameStyle = static_cast<Word>(CheckedKind(r.Word2(), 0, 5, SFrKindFrameStyle));
  FillColor = r.Int4();
  if (!PreparedForm) {
    FormatCode = r.Int4();
    r.VersionedString(FormatText, v);
  }
  // Both forms read their text into Memo, although a prepared record was written from
  // ExpandedMemo.
  r.VersionedLines(&Memo, v);
  if (v >= 23 && !PreparedForm) {
    r.VersionedLines(&EventScript, v);
    Visible = r.Word2();
  }
  if (v >= 24) {
    Restrictions = r.Word2();
    r.VersionedString(Tag, v);
    GapX = Coord(r.Int4());
    GapY = Coord(r.Int4());
    if (RecordVersionMajor > 1) BandAlign = static_cast<Byte>(CheckedKind(r.Byte1(), 0, 7, SFrKindBandAlign));
  } else if (RecordVersionMajor > 1) {
    BandAlign = static_cast<Byte>(CheckedKind(r.Byte1(), 0, 7, SFrKindBandAlign));
  }
  FrameWidth = FrameWidthFromStream(frameWidth);
}

// ================================================================ text

void TfrMemoView::WriteToStream(TStream* S) {
  TfrView::WriteToStream(S);
  WriteCountedString(S, Font->Name());
  WriteInt(S, Font->Size());
  WriteWord(S, StyleToStream(Font.get()));
  WriteInt(S, Font->Color());
  WriteInt(S, Alignment);
  WriteWord(S, static_cast<Word>(Font->Charset()));
  // Highlighting is decided during the run, so a prepared record carries no condition or colours
  // for it. The reader leaves them out under the same flag.
  if (!PreparedForm) {
    WriteWord(S, HighlightFontStyle);
    WriteInt(S, HighlightFontColor);
    WriteInt(S, HighlightFillColor);
    WriteCountedString(S, HighlightCondition);
  }
  WriteInt(S, LineSpacing);
  WriteInt(S, CharSpacing);
}

void TfrMemoView::ReadFromStream(TStream* S) {
  // One reader serves both the base fields and those of the text, which is why this calls
  // ReadViewFields and not the base ReadFromStream.
  TBufferedReader r(S);
  ReadViewFields(r);
  const int v = Version();
  {
    String name;  // a face's name fits the string's own room: nothing allocated
    r.VersionedString(name, v);
    Font->SetName(name);
  }
  Font->SetSize(Coord(r.Int4()));
  StyleFromStream(Font.get(), r.Word2());
  Font->SetColor(r.Int4());
  Alignment = r.Int4();
  const Word charset = r.Word2();
  // The word is consumed in every version to keep the position right, but before version 23 its
  // value is passed over for the default. Later only its low byte counts.
  Font->SetCharset(static_cast<TFontCharset>(v < 23 ? frState().DefaultCharset : (charset & 0xFF)));
  if (!PreparedForm) {
    HighlightFontStyle = r.Word2();
    HighlightFontColor = r.Int4();
    HighlightFillColor = r.Int4();
    r.VersionedString(HighlightCondition, v);
  }
  if (v > 23) {
    LineSpacing = Coord(r.Int4());
    CharSpacing = Coord(r.Int4());
  }
  // Added after the stored flags were read, so all text from version 21 wraps whatever its flags
  // say.
  if (v == 21) Flags |= frmemo::WordWrap;
}

// ================================================================ band

void TfrBandView::WriteToStream(TStream* S) {
  // Must be set before the base writes the version bytes. The object version then reads back as
  // 21, above the 20 that ReadFromStream asks for before it reads Master.
  RecordVersionMinor = 1;
  TfrView::WriteToStream(S);
  WriteCountedString(S, ChildBand);
  WriteInt(S, Columns);
  WriteInt(S, ColumnWidth);
  WriteInt(S, ColumnGap);
  WriteInt(S, NewColumnAfter);
  WriteCountedString(S, Master);
}

void TfrBandView::ReadFromStream(TStream* S) {
  TfrView::ReadFromStream(S);
  // Called for the check alone; the result is not needed.
  CheckedKind(BandType(), 0, btNone, SFrKindBand);
  if (Version() >= 24) {
    ChildBand = ReadCountedString(S);
    Columns = Coord(ReadInt(S));
    ColumnWidth = Coord(ReadInt(S));
    ColumnGap = Coord(ReadInt(S));
    NewColumnAfter = Coord(ReadInt(S));
  }
  if (ObjectVersion(this) > 20) Master = ReadCountedString(S);
}

// ================================================================ sub-report

void TfrSubReportView::WriteToStream(TStream* S) {
  TfrView::WriteToStream(S);
  WriteInt(S, TargetPage);
}

void TfrSubReportView::ReadFromStream(TStream* S) {
  TfrView::ReadFromStream(S);
  TargetPage = ReadInt(S);
}

// ================================================================ picture

namespace {

// These numbers are stored in files, so they must not change. The reader also relies on the real
// kinds running from 1 to 4 without a gap.
enum : Byte { gkNone = 0, gkBitmap = 1, gkMetafile = 2, gkIcon = 3, gkJpeg = 4 };

// A class not listed here gives gkNone, and the record is then written without picture data.
Byte GraphicKind(TGraphic* g) {
  if (!g) return gkNone;
  if (dynamic_cast<TBitmap*>(g)) return gkBitmap;
  if (dynamic_cast<TIcon*>(g)) return gkIcon;
  if (dynamic_cast<TJPEGImage*>(g)) return gkJpeg;
  if (dynamic_cast<TForeignMetafile*>(g)) return gkMetafile;
  return gkNone;
}

std::unique_ptr<TGraphic> NewGraphic(Byte kind) {
  switch (kind) {
    case gkBitmap: return std::make_unique<TBitmap>();
    case gkIcon: return std::make_unique<TIcon>();
    case gkJpeg: return std::make_unique<TJPEGImage>();
    case gkMetafile: return std::make_unique<TForeignMetafile>();
    default: return nullptr;
  }
}

}  // namespace

void TfrPictureView::WriteToStream(TStream* S) {
  TfrView::WriteToStream(S);
  TGraphic* g = Picture->Graphic();
  // Undecoded bytes are written only while there is no live picture, so one set later takes their
  // place.
  const bool raw = !RawGraphic.empty() && (!g || g->Empty());
  const Byte kind = raw ? RawGraphicKind : (g && !g->Empty() ? GraphicKind(g) : Byte(gkNone));
  WriteByte(S, kind);
  WriteByte(S, BlobType);
  // The end offset is filled in once the data is written, as for the pages. With no picture it
  // points just past itself.
  const Int64 endField = S->Position();
  WriteInt(S, 0);
  if (raw) S->WriteBuffer(RawGraphic.data(), static_cast<Int64>(RawGraphic.size()));
  else if (kind != gkNone) g->SaveToStream(S);
  const Int64 end = S->Position();
  S->SetPosition(endField);
  WriteInt(S, static_cast<std::int32_t>(end));
  S->SetPosition(end);
}

void TfrPictureView::ReadFromStream(TStream* S) {
  TfrView::ReadFromStream(S);
  const Byte kind = ReadByte(S);
  // Records up to object version 10 have no such byte, and reading it would take one from the end
  // offset.
  if (ObjectVersion(this) > 10) BlobType = static_cast<Byte>(CheckedKind(ReadByte(S), 0, 3, SFrKindBlob));
  const Int64 end = ReadInt(S);
  // Checked before the buffer is sized, so a wrong offset cannot ask for more memory than the
  // stream holds.
  if (end < S->Position() || end > S->Size()) throw EReadError(SFrPicturePastStream);
  // The data is taken out whole first. A decoder that fails or stops early then works on a copy
  // and cannot disturb the position of S for the next object.
  String bytes(static_cast<std::size_t>(end - S->Position()), '\0');
  if (!bytes.empty()) S->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  S->SetPosition(end);
  // Whatever the view showed before goes first, so a record without a picture leaves it empty.
  Picture->SetGraphic(nullptr);
  RawGraphic.clear();
  RawGraphicKind = 0;
  if (kind < gkBitmap || kind > gkJpeg) return;
  std::unique_ptr<TGraphic> g = NewGraphic(kind);
  if (g) {
    try {
      TMemoryStream m;
      if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
      m.SetPosition(0);
      g->LoadFromStream(&m);
      Picture->SetGraphic(g.get());
      return;
    } catch (const Exception&) {
    }
  }
  // Not decodable here: kept as read, written back unchanged.
  RawGraphicKind = kind;
  RawGraphic = std::move(bytes);
}
