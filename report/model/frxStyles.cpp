/*
 * Holds frames and named styles and carries lists of styles between memory, XML and the text
 * objects of a report. The stream and file methods of a list lead to its two XML item methods,
 * where the serializer turns one item at a time into attribute text or back. Reading replaces the
 * list and then applies it to the report's objects by style name, so unique names are what ties
 * the two together. A style sheet owns several such lists, created without a report, and fills
 * them through the same XML reader.
 */
#include "report/model/frxStyles.h"

#include "core/ClassBuilder.h"
#include "core/Lists.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxReport.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"
#include "report/common/frxRes.h"

#include <memory>

KELM_PUBLISH(TfrxFrame) { Published(b); }

void TfrxFrame::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxFrame*>(Source);
  // Null or a source of another class leaves the frame unchanged.
  if (!s) return;
  FColor = s->FColor;
  FDropShadow = s->FDropShadow;
  FShadowColor = s->FShadowColor;
  FShadowWidth = s->FShadowWidth;
  FStyle = s->FStyle;
  FTyp = s->FTyp;
  FWidth = s->FWidth;
}

KELM_PUBLISH(TfrxStyleItem) { Published(b); }

TfrxStyleItem::TfrxStyleItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FFont(std::make_unique<TFont>()), FFrame(std::make_unique<TfrxFrame>()) {
  FFont->SetName("Arial");
  FFont->SetSize(10);
  FFont->SetColor(clBlack);
  FFont->SetCharset(DefaultCharset);
}

TfrxStyleItem::~TfrxStyleItem() = default;

void TfrxStyleItem::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxStyleItem*>(Source);
  if (!s) return;
  // The name goes first because SetName can throw; colour, font and frame are then still
  // untouched. Copying between two items of one collection throws, since the source already has
  // the name.
  SetName(s->FName);
  FColor = s->FColor;
  FFont->Assign(s->FFont.get());
  FFrame->Assign(s->FFrame.get());
}

void TfrxStyleItem::SetName(const String& Value) {
  if (TCollection* c = Collection())
    for (int i = 0; i < c->Count(); ++i) {
      auto* other = static_cast<TfrxStyleItem*>(c->Items(i));
      // The item itself is skipped, so "total" can become "Total". Empty names are compared too: a
      // second item cannot be set to an empty name.
      if (other != this && AnsiSameText(other->FName, Value)) throw Exception(ReportResources()->TextOf("prDupl"));
    }
  FName = Value;
}

// With "Style1" and "style3" present the result is "Style2". The scan has already shown the name
// to be free, so FName is set without SetName. An item outside a collection gets "Style1".
void TfrxStyleItem::AssignNumberedName() {
  TCollection* c = Collection();
  for (int n = 1;; ++n) {
    String candidate = "Style" + IntToStr(n);
    bool used = false;
    for (int i = 0; c && i < c->Count() && !used; ++i)
      used = AnsiSameText(static_cast<TfrxStyleItem*>(c->Items(i))->FName, candidate);
    if (!used) {
      FName = candidate;
      return;
    }
  }
}

KELM_PUBLISH(TfrxStyles) {}

// The class given to the base is what Add creates; the casts in AppendItem and ItemAt rely on it.
TfrxStyles::TfrxStyles(TfrxReport* AReport) : TCollection(TfrxStyleItem::StaticClass()), FReport(AReport) {}

TfrxStyleItem* TfrxStyles::FindByName(const String& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(ItemAt(i)->Name(), AName)) return ItemAt(i);
  return nullptr;
}

void TfrxStyles::ListNames(TStrings* List) const {
  List->Clear();
  for (int i = 0; i < Count(); ++i) List->Add(ItemAt(i)->Name());
}

void TfrxStyles::ApplyToMemos() {
  if (!FReport) return;
  for (TfrxComponent* c : FReport->AllObjects()) {
    if (!c->IsTextObject()) continue;
    // The style is reached by its published name, so no particular text class is needed here;
    // objects without a string property "Style" are passed over.
    const TPropInfo* style = GetPropInfo(c, "Style");
    if (!style || !style->IsString()) continue;
    String name = style->Access->GetStr(c);
    if (name.empty()) continue;
    // Setting the name again applies the style's colour, font and frame; a style that is gone
    // leaves the object as it looks.
    style->Access->SetStr(c, FindByName(name) ? name : String());
  }
}

void TfrxStyles::WriteToXMLItem(TfrxXMLItem* Item) {
  Item->SetName("style");
  // The attribute is put together by hand, so the name has to be escaped to stay within its
  // quotes.
  Item->SetText("Name=\"" + XMLEscapeText(FName) + "\"");
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Count(); ++i) {
    TfrxXMLItem* child = Item->AddChild();
    child->SetName("item");
    child->SetText(TrimLeft(serializer.PropsToAttributes(ItemAt(i), String())));
  }
}

void TfrxStyles::ReadFromXMLItem(TfrxXMLItem* Item) {
  Clear();
  FName = Item->AttrValue("Name");
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Item->ChildCount(); ++i) {
    TfrxXMLItem* child = Item->ChildAt(i);
    if (!SameText(child->Name(), "item")) continue;
    // The item joins the list before its attributes are read, so SetName can compare its name with
    // those already there.
    serializer.ReadAttributes(child->Text(), AppendItem());
  }
  // Only after the last item: a style not yet in the list would count as gone, and its objects
  // would lose their style name.
  ApplyToMemos();
}

void TfrxStyles::WriteToStream(TStream* Stream) {
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  WriteToXMLItem(doc.Root());
  doc.WriteToStream(Stream);
}

void TfrxStyles::ReadFromStream(TStream* Stream) {
  Clear();
  TfrxXMLDocument doc;
  doc.ReadFromStream(Stream, false);
  // With another root element the list stays empty and ApplyToMemos does not run, so objects keep
  // their style names.
  if (SameText(doc.Root()->Name(), "style")) ReadFromXMLItem(doc.Root());
}

void TfrxStyles::WriteToFile(const String& FileName) {
  // The text is built in memory first; an exception while building it leaves an existing file as
  // it was.
  TMemoryStream f;
  WriteToStream(&f);
  f.SaveToFile(FileName);
}

void TfrxStyles::ReadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  ReadFromStream(&f);
}

TfrxStyleSheet::TfrxStyleSheet() = default;
TfrxStyleSheet::~TfrxStyleSheet() = default;

void TfrxStyleSheet::RemoveAll() { FItems.clear(); }

void TfrxStyleSheet::RemoveAt(int Index) {
  if (Index < 0 || Index >= StylesCount()) ListIndexError(Index);
  // Destroys the list with its styles, so pointers obtained from ItemAt or FindByName for it end
  // here.
  FItems.erase(FItems.begin() + Index);
}

TfrxStyles* TfrxStyleSheet::AppendStyles() {
  // The sheet keeps ownership. The returned pointer survives later appends, because the vector
  // moves only the owning pointers.
  FItems.push_back(std::make_unique<TfrxStyles>(nullptr));
  return FItems.back().get();
}

TfrxStyles* TfrxStyleSheet::ItemAt(int Index) const {
  if (Index < 0 || Index >= StylesCount()) ListIndexError(Index);
  return FItems[static_cast<std::size_t>(Index)].get();
}

TfrxStyles* TfrxStyleSheet::FindByName(const String& AName) const {
  for (const auto& s : FItems)
    if (AnsiSameText(s->Name(), AName)) return s.get();
  return nullptr;
}

void TfrxStyleSheet::ListNames(TStrings* List) const {
  List->Clear();
  for (const auto& s : FItems) List->Add(s->Name());
}

void TfrxStyleSheet::ReadFromStream(TStream* Stream) {
  RemoveAll();
  TfrxXMLDocument doc;
  doc.ReadFromStream(Stream, false);
  // The old lists are already removed, so another root element leaves the sheet empty.
  if (!SameText(doc.Root()->Name(), "stylesheet")) return;
  for (int i = 0; i < doc.Root()->ChildCount(); ++i)
    if (SameText(doc.Root()->ChildAt(i)->Name(), "style")) AppendStyles()->ReadFromXMLItem(doc.Root()->ChildAt(i));
}

void TfrxStyleSheet::ReadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  ReadFromStream(&f);
}

// ================================================================ TfrxReport
