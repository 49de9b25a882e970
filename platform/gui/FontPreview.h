#pragma once
// What the font-name boxes of the report libraries share: the small window beside an open font
// list that shows the selected font in its own face (TFontPreview), the installed families
// the list offers, and the five fonts chosen last, kept in the registry and shown at the top
// of the list.
//
// The recent fonts live under a registry key as the values Font0 .. Font4 (face names, the
// most recent first) and FontType0 .. FontType4 (each face's font type); a slot whose face is
// no longer installed is emptied when the list is filled. In the list they are the rows 0 ..
// Last, above the families, each row carrying its font type as its object.
// Declares TFontPreview.
#include "gui/Controls.h"

class TPanel;
class TStrings;
class TStringList;

// 200 x 50, a borderless tool window above the others, holding one panel in 18-point type.
class TFontPreview : public TWinControl {
  KELM_CLASS(TFontPreview, TWinControl)
public:
  explicit TFontPreview(TComponent* AOwner);
  TPanel* Panel() const { return FPanel; }
  // The panel shows Name in the face of that name.
  void ShowFont(const String& Name);
  // Shown beside Box: from its lower right corner, or ending left of it when that leaves the
  // screen, and above it when its list opens upwards.
  void ShowBeside(TControl* Box, bool Above);

protected:
  void CreateParams(TCreateParams& Params) override;

private:
  TPanel* FPanel = nullptr;
};

constexpr int RecentFontCount = 5;

// The installed families by face name (at most 32 characters), sorted, each once, with its
// font type as the object. Printers draw with the screen's fonts here: one list serves both.
void ListFontFamilies(TStringList* Families);
// Puts the recent fonts kept under Key above the rows of Items (already holding Families):
// the index of the last recent row, -1 without any.
int InsertRecentFonts(TStrings* Items, const TStringList& Families, const String& Key);
// Makes row Index the most recent one: a face not yet among the rows 0 .. Last is added at
// the top (the sixth recent one goes), a recent one moves there. The new Last.
int PromoteRecentFont(TStrings* Items, int Index, int Last);
// Writes the rows 0 .. Last under Key, the other slots empty.
void WriteRecentFonts(const TStrings* Items, int Last, const String& Key);
