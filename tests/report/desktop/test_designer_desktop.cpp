// A dialog page designed on a real desktop, driven by the mouse through the X server (the
// window manager sees every click): the page's form is owned by the designer and stays above
// it whatever is clicked in the designer, goes with its page, and a control chosen on the
// palette lands where it is clicked or dropped on the form, and is saved there.
#include "DesignerDesktopFixture.h"
#include "TempFolder.h"

#include <regex>

using namespace designer_desktop;

namespace {

// The left and top a saved .fr3 gives the object of that name ("" when it is not there).
std::pair<String, String> SavedPlace(const String& Fr3, const String& Name) {
  std::smatch m;
  std::regex element("<[A-Za-z]+ [^>]*Name=\"" + Name + "\"[^>]*>");
  if (!std::regex_search(Fr3, m, element)) return {};
  String tag = m.str();
  auto attribute = [&](const char* A) {
    std::smatch v;
    return std::regex_search(tag, v, std::regex(String(" ") + A + "=\"([^\"]*)\"")) ? v.str(1) : String();
  };
  return {attribute("Left"), attribute("Top")};
}

}  // namespace

// The form belongs to the designer (the manager is told so), so clicks on the palette and on
// the designer's grey page area leave it above the maximised designer; it goes with its page
// and comes back with it, above again.
TEST_F(DesignerDesktopTest, TheDialogFormIsOwnedByTheDesignerAndStaysAboveIt) {
  TCustomForm* form = NewDialog();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(xdesktop::Property32(XOf(form), "WM_TRANSIENT_FOR"), (std::vector<std::uint32_t>{XOf(W)}));
  EXPECT_TRUE(FormAboveDesigner(form));
  TToolButton* button = PaletteButtonOf("TfrxButtonControl");
  ASSERT_NE(button, nullptr);
  for (TPoint p : {Centre(button), BesideTheForm(form), Centre(W->SelectToolB), BesideTheForm(form)}) {
    ClickAt(p);
    EXPECT_TRUE(FormAboveDesigner(form)) << "after a click at " << p.X << "," << p.Y;
  }
  xdesktop::SaveScreenshot("designer_dialog_form_above");
  // Page1's tab: the form goes; the dialog's tab: it is back, above.
  ClickAt(TabCentre(1));
  EXPECT_EQ(W->DesignedDialogForm(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return StackIndex(XOf(form)) < 0; })) << "the form is hidden with its page";
  ClickAt(TabCentre(2));
  ASSERT_EQ(W->DesignedDialogForm(), form);
  ASSERT_TRUE(Managed(form));
  Settle();
  EXPECT_EQ(xdesktop::Property32(XOf(form), "WM_TRANSIENT_FOR"), (std::vector<std::uint32_t>{XOf(W)}));
  EXPECT_TRUE(FormAboveDesigner(form));
}

// A button chosen on the palette and clicked onto the form, and another dragged from the
// palette and dropped on it, stand where they were put (points on the dialog grid, so the
// grid leaves them there) and the saved report has them there.
TEST_F(DesignerDesktopTest, ControlsClickedOrDroppedOnTheFormLandWhereTheyWerePutAndAreSaved) {
  TCustomForm* form = NewDialog();
  ASSERT_NE(form, nullptr);
  TControl* surface = W->Workspace();
  ASSERT_EQ(surface->Parent(), form);
  TToolButton* button = PaletteButtonOf("TfrxButtonControl");
  ASSERT_NE(button, nullptr);

  ClickAt(Centre(button));
  ClickAt(surface->ClientToScreen({40, 48}));
  auto* clicked = dynamic_cast<TfrxButtonControl*>(Report->FindObject("Button1"));
  ASSERT_NE(clicked, nullptr) << "a click on the form puts the chosen button there";
  EXPECT_DOUBLE_EQ(clicked->Left(), 40);
  EXPECT_DOUBLE_EQ(clicked->Top(), 48);
  EXPECT_TRUE(FormAboveDesigner(form));

  DragTo(Centre(button), surface->ClientToScreen({120, 100}));
  auto* dropped = dynamic_cast<TfrxButtonControl*>(Report->FindObject("Button2"));
  ASSERT_NE(dropped, nullptr) << "a button dragged from the palette is dropped on the form";
  EXPECT_DOUBLE_EQ(dropped->Left(), 120);
  EXPECT_DOUBLE_EQ(dropped->Top(), 100);
  EXPECT_TRUE(W->SelectToolB->Down()) << "the select tool is back after each";
  EXPECT_TRUE(FormAboveDesigner(form));
  xdesktop::SaveScreenshot("designer_dialog_controls_placed");

  TempFolder dir;
  Report->SaveToFile(dir / "dialog.fr3");
  const String fr3 = dir.Read("dialog.fr3");
  EXPECT_EQ(SavedPlace(fr3, "Button1"), (std::pair<String, String>{"40", "48"})) << fr3;
  EXPECT_EQ(SavedPlace(fr3, "Button2"), (std::pair<String, String>{"120", "100"}));
}
