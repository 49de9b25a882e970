#pragma once
// Frames and styles: the border of a view or a style (TfrxFrame), the named combinations of
// colour, font and frame that text objects refer to (TfrxStyleItem in TfrxStyles), and the
// ready-made sets of styles of a style sheet.
#include "core/Classes.h"
#include "core/Collection.h"
#include "gui/Graphics.h"

#include <memory>
#include <vector>

class TfrxReport;
class TfrxXMLItem;

KELM_ENUM(TfrxFrameStyle, fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble)
KELM_ENUM(TfrxFrameType, ftLeft, ftRight, ftTop, ftBottom)
KELM_SET(TfrxFrameTypes, TfrxFrameType)

// The border of a view or a style: which sides, line colour, style and width, and a shadow.
class TfrxFrame : public TPersistent {
  KELM_CLASS(TfrxFrame, TPersistent)
  template <class B> static void Published(B& b) {
    b.Prop("Color", &TfrxFrame::Color, &TfrxFrame::SetColor).Type("TColor").NoDefault();
    b.Prop("DropShadow", &TfrxFrame::DropShadow, &TfrxFrame::SetDropShadow).NoDefault();
    b.Prop("ShadowColor", &TfrxFrame::ShadowColor, &TfrxFrame::SetShadowColor).Type("TColor").NoDefault();
    b.Prop("ShadowWidth", &TfrxFrame::ShadowWidth, &TfrxFrame::SetShadowWidth).Stored(&TfrxFrame::ShadowWidthStored);
    b.Prop("Style", &TfrxFrame::Style, &TfrxFrame::SetStyle).NoDefault();
    b.Prop("Typ", &TfrxFrame::Typ, &TfrxFrame::SetTyp).Default(TfrxFrameTypes{});
    b.Prop("Width", &TfrxFrame::Width, &TfrxFrame::SetWidth).Stored(&TfrxFrame::WidthStored);
  }
public:
  TfrxFrame() = default;
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  bool DropShadow() const { return FDropShadow; }
  void SetDropShadow(bool Value) { FDropShadow = Value; }
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value) { FShadowColor = Value; }
  Extended ShadowWidth() const { return FShadowWidth; }
  void SetShadowWidth(Extended Value) { FShadowWidth = Value; }
  TfrxFrameStyle Style() const { return FStyle; }
  void SetStyle(TfrxFrameStyle Value) { FStyle = Value; }
  TfrxFrameTypes Typ() const { return FTyp; }
  void SetTyp(TfrxFrameTypes Value) { FTyp = Value; }
  Extended Width() const { return FWidth; }
  void SetWidth(Extended Value) { FWidth = Value; }

private:
  bool ShadowWidthStored() const { return FShadowWidth != 4; }
  bool WidthStored() const { return FWidth != 1; }
  TColor FColor = clBlack;
  bool FDropShadow = false;
  TColor FShadowColor = clBlack;
  Extended FShadowWidth = 4;
  TfrxFrameStyle FStyle = fsSolid;
  TfrxFrameTypes FTyp;
  Extended FWidth = 1;
};

// A named combination of background colour, font and frame that text objects refer to by
// name. Names are unique within a collection, case ignored.
class TfrxStyleItem : public TCollectionItem {
  KELM_CLASS(TfrxStyleItem, TCollectionItem)
  template <class B> static void Published(B& b) {
    b.Prop("Name", &TfrxStyleItem::Name, &TfrxStyleItem::SetName);
    b.Prop("Color", &TfrxStyleItem::Color, &TfrxStyleItem::SetColor).Type("TColor").NoDefault();
    b.Prop("Font", &TfrxStyleItem::Font, &TfrxStyleItem::SetFont);
    b.Prop("Frame", &TfrxStyleItem::Frame, &TfrxStyleItem::SetFrame);
  }
public:
  explicit TfrxStyleItem(TCollection* ACollection);
  ~TfrxStyleItem() override;
  void Assign(TPersistent* Source) override;

  const String& Name() const { return FName; }
  // The text of prDupl (名称重复) when another item of the collection has the name.
  void SetName(const String& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TfrxFrame* Frame() const { return FFrame.get(); }
  void SetFrame(TfrxFrame* Value) { FFrame->Assign(Value); }
  // "Style" and the smallest number no item of the collection uses.
  void AssignNumberedName();

private:
  String FName;
  TColor FColor = clNone;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TfrxFrame> FFrame;
};

// The styles of a report (or of a style sheet, without report), kept in "style" files.
class TfrxStyles : public TCollection {
  KELM_CLASS(TfrxStyles, TCollection)
public:
  explicit TfrxStyles(TfrxReport* AReport = nullptr);
  TfrxReport* Report() const { return FReport; }
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }

  TfrxStyleItem* AppendItem() { return static_cast<TfrxStyleItem*>(Add()); }
  TfrxStyleItem* ItemAt(int Index) const { return static_cast<TfrxStyleItem*>(Items(Index)); }
  // Case ignored, by the user's locale; nullptr when none.
  TfrxStyleItem* FindByName(const String& AName) const;
  void ListNames(TStrings* List) const;
  // Every text object of the report takes its style again; one whose style is gone loses the
  // name and keeps its look.
  void ApplyToMemos();

  void ReadFromXMLItem(TfrxXMLItem* Item);
  void WriteToXMLItem(TfrxXMLItem* Item);
  void ReadFromStream(TStream* Stream);
  void WriteToStream(TStream* Stream);
  void ReadFromFile(const String& FileName);
  void WriteToFile(const String& FileName);

private:
  TfrxReport* FReport;
  String FName;
};

// Ready-made sets of styles, read from "stylesheet" files; there is no writer.
class TfrxStyleSheet {
public:
  TfrxStyleSheet();
  ~TfrxStyleSheet();
  TfrxStyleSheet(const TfrxStyleSheet&) = delete;
  TfrxStyleSheet& operator=(const TfrxStyleSheet&) = delete;

  void RemoveAll();
  void RemoveAt(int Index);
  TfrxStyles* AppendStyles();
  int StylesCount() const { return static_cast<int>(FItems.size()); }
  TfrxStyles* ItemAt(int Index) const;
  TfrxStyles* FindByName(const String& AName) const;
  void ListNames(TStrings* List) const;
  void ReadFromStream(TStream* Stream);
  void ReadFromFile(const String& FileName);

private:
  std::vector<std::unique_ptr<TfrxStyles>> FItems;
};

