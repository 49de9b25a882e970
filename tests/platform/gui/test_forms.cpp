// Forms: loading from layouts, showing, modal loops, closing; data modules.
#include "GuiTestUtil.h"
#include "gui/Timers.h"
#include "gui/ToolBar.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Filer.h"
#include "core/Resources.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <gtest/gtest.h>

using namespace guitest;

// ---------------------------------------------------------------- controls for the layouts

class TFxPanel : public TCustomControl {
  KELM_CLASS(TFxPanel, TCustomControl)
public:
  explicit TFxPanel(TComponent* owner) : TCustomControl(owner) {
    // This style lets the panel be the parent of other controls, which the nested layouts below
    // depend on.
    SetControlStyle(ControlStyle() + csAcceptsControls);
    SetColor(clBtnFace);
  }
  int Resizes = 0;

protected:
  void Resize() override {
    ++Resizes;
    TCustomControl::Resize();
  }
  // Fills the whole client area with the control's own color, so that a test can tell from a
  // single pixel which panel covers a place.
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

// A layout can set only what is published here under the same name. Dropping an entry breaks the
// layouts that use it.
KELM_PUBLISH(TFxPanel) {
  PublishAlign(b);
  PublishAnchors(b);
  PublishCaption(b);
  PublishColor(b);
  // The constructor gives the panel a color of its own, so the default stated here is false. The
  // writer leaves out properties that hold their default.
  PublishParentColor(b).Default(false);
  PublishFont(b);
  PublishParentFont(b);
  PublishTabOrder(b);
  PublishVisible(b);
  PublishOnClick(b);
  PublishOnResize(b);
}

// A push button: a click sets its form's ModalResult when it has one.
class TFxButton : public TCustomControl {
  KELM_CLASS(TFxButton, TCustomControl)
public:
  explicit TFxButton(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  TComponent* Buddy() const { return FBuddy; }
  // Holds a plain pointer and takes no ownership. It serves as a property through which a layout
  // refers to a component, also one under another root.
  void SetBuddy(TComponent* v) { FBuddy = v; }

protected:
  // The result is set before the base class runs OnClick, so a handler finds it already in place
  // and may still change it. With mrNone the form's result is left alone.
  void Click() override {
    if (TCustomForm* f = GetParentForm(this); f && FModalResult != mrNone) f->SetModalResult(FModalResult);
    TCustomControl::Click();
  }

private:
  TModalResult FModalResult = mrNone;
  TComponent* FBuddy = nullptr;
};

KELM_PUBLISH(TFxButton) {
  PublishCaption(b);
  PublishTabOrder(b);
  PublishOnClick(b);
  // Must agree with the constructor, which turns the tab stop on. The default tells the writer
  // which value it can leave out.
  PublishTabStop(b).Default(true);
  b.Prop("ModalResult", &TFxButton::ModalResult, &TFxButton::SetModalResult).Default(0);
  b.Prop("Buddy", &TFxButton::Buddy, &TFxButton::SetBuddy);
}

// ---------------------------------------------------------------- a form with a layout

class TFrmLayout : public TForm {
  KELM_CLASS(TFrmLayout, TForm)
public:
  using TForm::TForm;
  // The loader fills these pointers from the components of the same name. They stay null when the
  // layout has no such component.
  TFxPanel* PanelTop = nullptr;
  TFxPanel* PanelClient = nullptr;
  TFxPanel* PanelLeft = nullptr;
  TFxButton* BtnAdd = nullptr;
  std::vector<std::string> Events;
  // Records the button's caption, or "missing" when the field is still null, so the log shows
  // whether the fields were bound before OnCreate ran.
  void FormCreate(TObject*) { Events.push_back(String("create, button ") + (BtnAdd ? BtnAdd->Caption() : "missing")); }
  // The cast holds because the layout attaches this handler to a TFxButton only.
  void BtnAddClick(TObject* s) { Events.push_back("click " + static_cast<TFxButton*>(s)->Name()); }

protected:
  // The base class finishes its own loading first, and the entry is added afterwards. Its place in
  // Events is what the test compares with OnCreate.
  void Loaded() override {
    TForm::Loaded();
    Events.push_back("loaded");
  }
};

// The strings must match the names in the layout text exactly, since handlers and fields are found
// by name while it is read.
KELM_PUBLISH(TFrmLayout) {
  b.Method("FormCreate", &TFrmLayout::FormCreate);
  b.Method("BtnAddClick", &TFrmLayout::BtnAddClick);
  b.Field("PanelTop", &TFrmLayout::PanelTop);
  b.Field("PanelClient", &TFrmLayout::PanelClient);
  b.Field("PanelLeft", &TFrmLayout::PanelLeft);
  b.Field("BtnAdd", &TFrmLayout::BtnAdd);
}

namespace {

// The sizes fit together: a top panel 41 high and a client panel 259 high fill the 300 of the
// client area. Loading therefore has nothing to move, and the tests can tell later changes from
// the stored places.
const char* const kLayoutText =
    "object FrmLayout: TFrmLayout\n"
    "  Left = 60\n"
    "  Top = 40\n"
    "  BorderStyle = bsSingle\n"
    "  Caption = '合同列表'\n"
    "  ClientHeight = 300\n"
    "  ClientWidth = 400\n"
    "  Color = clBtnFace\n"
    "  Font.Name = 'Tahoma'\n"
    "  KeyPreview = True\n"
    "  OldCreateOrder = False\n"
    "  Position = poDesigned\n"
    "  OnCreate = FormCreate\n"
    "  PixelsPerInch = 96\n"
    "  TextHeight = 13\n"
    "  object PanelTop: TFxPanel\n"
    "    Left = 0\n"
    "    Top = 0\n"
    "    Width = 400\n"
    "    Height = 41\n"
    "    Align = alTop\n"
    "    Color = clRed\n"
    "    object BtnAdd: TFxButton\n"
    "      Left = 8\n"
    "      Top = 8\n"
    "      Width = 75\n"
    "      Height = 25\n"
    "      Caption = '添加'\n"
    "      OnClick = BtnAddClick\n"
    "    end\n"
    "  end\n"
    "  object PanelClient: TFxPanel\n"
    "    Left = 0\n"
    "    Top = 41\n"
    "    Width = 400\n"
    "    Height = 259\n"
    "    Align = alClient\n"
    "    object PanelLeft: TFxPanel\n"
    "      Left = 0\n"
    "      Top = 0\n"
    "      Width = 120\n"
    "      Height = 259\n"
    "      Align = alLeft\n"
    "      Color = clBlue\n"
    "    end\n"
    "  end\n"
    "end\n";

struct FormsFixture : ::testing::Test {
  // The key is "forms/" plus the class name plus ".txt", under which CreateForm finds the layout
  // of a class.
  void SetUp() override { RegisterResource("forms/TFrmLayout.txt", std::string_view(kLayoutText)); }
  void TearDown() override {
    UnregisterResource("forms/TFrmLayout.txt");
    // Runs what the test left in the message queue, so that it does not reach the next test.
    Application->ProcessMessages();
  }
};

}  // namespace

TEST_F(FormsFixture, AFormLoadsItsLayoutWithNestedAlignedPanelsAndHandlersBoundByName) {
  TFrmLayout* ref = nullptr;
  // The second argument receives the new form as well, which is how a global form variable gets
  // its value.
  auto* f = CreateForm<TFrmLayout>(Application, &ref);
  ASSERT_EQ(ref, f);
  ASSERT_NE(f->BtnAdd, nullptr);
  ASSERT_NE(f->PanelLeft, nullptr);
  EXPECT_EQ(f->Events, (std::vector<std::string>{"loaded", "create, button 添加"})) << "OnCreate after Loaded";
  EXPECT_EQ(f->Name(), "FrmLayout");
  EXPECT_EQ(f->Caption(), "合同列表");
  EXPECT_TRUE(f->KeyPreview());
  EXPECT_EQ(f->ClientWidth(), 400);
  EXPECT_EQ(f->ClientHeight(), 300);
  // The layout gives the client size, so the outer size is worked out from it: 400 + 2 * 3 = 406
  // wide and 300 + 3 + 19 + 3 = 325 high.
  EXPECT_EQ(f->Width(), 400 + 2 * 3) << "a single border is 3 pixels a side";
  EXPECT_EQ(f->Height(), 300 + 3 + 19 + 3) << "and a caption of 19";
  EXPECT_EQ(f->BtnAdd->Parent(), f->PanelTop);
  EXPECT_EQ(f->PanelLeft->Parent(), f->PanelClient);
  // Owner and parent differ: the panel is the button's parent, but the root of the layout owns
  // every component read from it.
  EXPECT_EQ(f->BtnAdd->Owner(), f);
  EXPECT_EQ(FindGlobalRoot("FrmLayout"), f);

  f->Show();
  // The client area grows from 400 x 300 to 600 x 400. The top panel keeps its height of 41 and
  // takes the new width, the client panel gets the remaining 359, and the left panel follows that
  // height but keeps its width of 120.
  f->SetClientWidth(600);
  f->SetClientHeight(400);
  EXPECT_EQ(f->PanelTop->BoundsRect(), Rect(0, 0, 600, 41));
  EXPECT_EQ(f->PanelClient->BoundsRect(), Rect(0, 41, 600, 400));
  EXPECT_EQ(f->PanelLeft->BoundsRect(), Rect(0, 0, 120, 359));
  EXPECT_EQ(f->BtnAdd->BoundsRect(), Bounds(8, 8, 75, 25));
  // Goes the whole way from a mouse click to the method that the layout named in OnClick.
  Click(f->BtnAdd, {10, 10});
  EXPECT_EQ(f->Events.back(), "click BtnAdd");

  // Probe pixels of the painted form: the red top panel, the blue left one.
  QImage img = WidgetOf(f)->grab().toImage();
  // The point (300, 20) is inside the top panel's 41 pixels and right of the button, which ends at
  // x = 83. The point (60, 200) is below that panel and within the left panel's width of 120.
  EXPECT_EQ(QColor(img.pixel(300, 20)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(img.pixel(60, 200)), QColor(0, 0, 255));
  QDir().mkpath("screenshots");
  EXPECT_TRUE(GrabToPng(f, "screenshots/form_layout.png"));
  delete f;
  // A destroyed form must leave the list of global roots, or a later lookup by name would return a
  // dangling pointer.
  EXPECT_EQ(FindGlobalRoot("FrmLayout"), nullptr);
}

TEST_F(FormsFixture, ASecondInstanceGetsAName) {
  auto* a = CreateForm<TFrmLayout>(Application);
  auto* b = CreateForm<TFrmLayout>(Application);
  EXPECT_EQ(a->Name(), "FrmLayout");
  // Both forms read the same name from the layout. The second gets a suffix, so that each can
  // still be found by a name of its own.
  EXPECT_EQ(b->Name(), "FrmLayout_1");
  EXPECT_EQ(FindGlobalRoot("FrmLayout_1"), b);
  delete b;
  delete a;
}

TEST(Forms, AFormWithoutLayoutIsEmpty) {
  // No layout is registered for TForm itself. That is not an error: the form simply comes without
  // controls and stays hidden.
  auto* f = CreateForm<TForm>(Application);
  EXPECT_EQ(f->ControlCount(), 0);
  EXPECT_EQ(f->ComponentCount(), 0);
  EXPECT_FALSE(f->Visible());
  delete f;
}

// ---------------------------------------------------------------- inherited layouts

class TFrmBase : public TForm {
  KELM_CLASS(TFrmBase, TForm)
public:
  using TForm::TForm;
  TFxButton* BtnOk = nullptr;
};
// Published on the base class, so the field is also bound when a derived form is loaded.
KELM_PUBLISH(TFrmBase) { b.Field("BtnOk", &TFrmBase::BtnOk); }

class TFrmDerived : public TFrmBase {
  KELM_CLASS(TFrmDerived, TFrmBase)
public:
  using TFrmBase::TFrmBase;
  TFxPanel* Extra = nullptr;
};
KELM_PUBLISH(TFrmDerived) { b.Field("Extra", &TFrmDerived::Extra); }

TEST(Forms, ADerivedLayoutChangesAndExtendsItsBase) {
  // The base layout is read first and the derived one over it, so both must be registered before
  // the form is created.
  RegisterResource("forms/TFrmBase.txt", std::string_view("object FrmBase: TFrmBase\n"
                                                           "  Caption = 'base'\n"
                                                           "  object BtnOk: TFxButton\n"
                                                           "    Left = 10\n"
                                                           "    Caption = 'OK'\n"
                                                           "    ModalResult = 1\n"
                                                           "  end\n"
                                                           "end\n"));
  // "inherited" makes the reader look up the existing component and change it, while "object"
  // makes a new one. Here BtnOk gets a new caption and Extra is added.
  RegisterResource("forms/TFrmDerived.txt", std::string_view("inherited FrmDerived: TFrmDerived\n"
                                                              "  Caption = 'derived'\n"
                                                              "  inherited BtnOk: TFxButton\n"
                                                              "    Caption = '确定'\n"
                                                              "  end\n"
                                                              "  object Extra: TFxPanel\n"
                                                              "    Left = 50\n"
                                                              "  end\n"
                                                              "end\n"));
  auto* f = CreateForm<TFrmDerived>(Application);
  EXPECT_EQ(f->Caption(), "derived");
  ASSERT_NE(f->BtnOk, nullptr);
  EXPECT_EQ(f->BtnOk->Caption(), "确定");
  EXPECT_EQ(f->BtnOk->Left(), 10) << "kept from the base layout";
  // ModalResult = 1 comes from the base layout alone, and 1 is mrOk.
  EXPECT_EQ(f->BtnOk->ModalResult(), mrOk);
  ASSERT_NE(f->Extra, nullptr);
  // The two are BtnOk and Extra. A third would mean that the inherited entry had created a second
  // button.
  EXPECT_EQ(f->ControlCount(), 2) << "the inherited button is not made twice";
  delete f;
  UnregisterResource("forms/TFrmBase.txt");
  UnregisterResource("forms/TFrmDerived.txt");
}

// A form whose layout each case supplies: the controls' places once the layout is in.
class TFrmPlaces : public TForm {
  KELM_CLASS(TFrmPlaces, TForm)
public:
  using TForm::TForm;
};

// Nothing is published here because the test finds the controls with FindComponent and needs no
// fields.
KELM_PUBLISH(TFrmPlaces) {}

// Loading a layout aligns each parent once when the whole layout is in. The places must be the
// ones aligning after every control's loading gave: where two aligned controls start at the same
// place, the one listed first keeps the first place, and nested and tool bar layouts end where
// a full realignment would leave them.
TEST(Forms, ALoadedLayoutAlignsEachParentAsAlignmentAfterEveryControlDid) {
  struct Row {
    // Rows hold bare pointers to text, so the strings built below must stay alive as long as the
    // table is used.
    const char* What;
    const char* Children;  // the form's children, in layout text
    std::vector<std::pair<const char*, TRect>> Places;
  };
  // Builds the text of one panel. Inner text goes in before the closing "end", which makes the
  // controls in it children of this panel.
  auto panel = [](const char* name, const char* align, int left, int top, int width, int height,
                  const char* inner = "") {
    return String("  object ") + name + ": TFxPanel\n    Left = " + std::to_string(left) + "\n    Top = " +
           std::to_string(top) + "\n    Width = " + std::to_string(width) + "\n    Height = " + std::to_string(height) +
           "\n    Align = " + align + "\n" + inner + "  end\n";
  };
  // Both panels claim Top = 0. A is listed first and gets 0 to 20, and B follows from 20 to 50. In
  // the swapped text B gets 0 to 30 and A 30 to 50.
  const String tiesTop = panel("A", "alTop", 0, 0, 300, 20) + panel("B", "alTop", 0, 0, 300, 30);
  const String tiesTopSwapped = panel("B", "alTop", 0, 0, 300, 30) + panel("A", "alTop", 0, 0, 300, 20);
  const String tiesLeft = panel("A", "alLeft", 0, 0, 40, 100) + panel("B", "alLeft", 0, 0, 60, 100);
  // The lower edges are 20 and 30 here, and the expected places give B the edge of the form: B
  // lies from 170 to 200 and A above it from 150 to 170, although A is listed first.
  const String tiesBottom = panel("A", "alBottom", 0, 0, 300, 20) + panel("B", "alBottom", 0, 0, 300, 30);
  // The stored sizes are deliberately not the final ones. Top takes 25 of the 200, Client gets the
  // remaining 175, and in it Side takes the right 50 from x = 250 and Fill the 250 before it.
  const String nested =
      panel("Top", "alTop", 0, 0, 10, 25) +
      panel("Client", "alClient", 0, 0, 10, 10,
            "    object Side: TFxPanel\n      Width = 50\n      Align = alRight\n    end\n"
            "    object Fill: TFxPanel\n      Align = alClient\n    end\n");
  // This row lists no fixed places. The relations between the bar, its buttons and the panel below
  // are checked at the end of the loop instead.
  const String toolbar =
      "  object Bar: TToolBar\n    Height = 29\n    ShowCaptions = True\n"
      "    object B1: TToolButton\n      Left = 0\n      Caption = 'One'\n    end\n"
      "    object S1: TToolButton\n      Left = 23\n      Style = tbsSeparator\n      Width = 8\n    end\n"
      "    object B2: TToolButton\n      Left = 31\n      Caption = 'Two'\n    end\n"
      "  end\n" +
      panel("Rest", "alClient", 0, 0, 10, 10);
  const Row rows[] = {
      {"tied tops", tiesTop.c_str(), {{"A", Rect(0, 0, 300, 20)}, {"B", Rect(0, 20, 300, 50)}}},
      {"tied tops listed the other way", tiesTopSwapped.c_str(), {{"B", Rect(0, 0, 300, 30)}, {"A", Rect(0, 30, 300, 50)}}},
      {"tied lefts", tiesLeft.c_str(), {{"A", Rect(0, 0, 40, 200)}, {"B", Rect(40, 0, 100, 200)}}},
      {"tied bottoms", tiesBottom.c_str(), {{"B", Rect(0, 170, 300, 200)}, {"A", Rect(0, 150, 300, 170)}}},
      {"nested", nested.c_str(),
       {{"Top", Rect(0, 0, 300, 25)}, {"Client", Rect(0, 25, 300, 200)}, {"Side", Rect(250, 0, 300, 175)},
        {"Fill", Rect(0, 0, 250, 175)}}},
      {"tool bar", toolbar.c_str(), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    RegisterResource("forms/TFrmPlaces.txt",
                     std::string_view(String("object FrmPlaces: TFrmPlaces\n  ClientWidth = 300\n  ClientHeight = 200\n") +
                                      r.Children + "end\n"));
    auto* f = CreateForm<TFrmPlaces>(Application);
    // Returns a rectangle no control here can have when the name is missing, so the comparison
    // fails with a message instead of reading through a null pointer.
    auto bounds = [&](const char* name) {
      auto* c = dynamic_cast<TControl*>(f->FindComponent(name));
      return c ? c->BoundsRect() : Rect(-1, -1, -1, -1);
    };
    for (const auto& [name, place] : r.Places) EXPECT_EQ(bounds(name), place) << name;
    // Nothing moves when every parent is aligned again, outermost first.
    std::vector<std::pair<TControl*, TRect>> all;
    // The places are noted before anything is realigned, as they are what the second look is
    // compared with. Components that are not controls have no bounds and are skipped.
    for (int i = 0; i < f->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TControl*>(f->Components(i))) all.emplace_back(c, c->BoundsRect());
    // Without this check a layout that made no controls would pass, because the loops below would
    // have nothing to compare.
    ASSERT_FALSE(all.empty());
    f->Realign();
    // Only windowed controls can hold aligned children, so the others are passed over here but
    // still compared afterwards.
    for (auto& [c, place] : all)
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    for (auto& [c, place] : all) EXPECT_EQ(c->BoundsRect(), place) << c->Name();
    // Applies to the tool bar row only. The bar spans the 300 of the form, the panel begins right
    // below it, and each button begins where the one before it ends.
    if (auto* bar = dynamic_cast<TToolBar*>(f->FindComponent("Bar"))) {
      EXPECT_EQ(bar->BoundsRect().Width(), 300);
      EXPECT_EQ(bounds("Rest").Top, bar->Height());
      EXPECT_EQ(bounds("S1").Left, bounds("B1").Right);
      EXPECT_EQ(bounds("B2").Left, bounds("S1").Right);
      EXPECT_EQ(bounds("B2").Width(), bounds("B1").Width()) << "buttons of a bar are one size";
    }
    delete f;
    // The next row registers its own text under the same key, so this one is taken away first.
    UnregisterResource("forms/TFrmPlaces.txt");
  }
}

// ---------------------------------------------------------------- modal forms

namespace {

// A dialog with an OK (mrOk) and a Cancel (mrCancel) button.
struct TDialog {
  TForm* Form;
  TFxButton* Ok;
  TFxButton* Cancel;
  TDialog() {
    // The form owns both buttons, so deleting it in the destructor frees them too.
    Form = new TForm(Application);
    Form->SetBounds(150, 100, 200, 120);
    Ok = new TFxButton(Form);
    Ok->SetBounds(10, 60, 80, 25);
    // TFxButton passes this value on to the form when clicked, and that ends the modal loop
    // without any OnClick handler.
    Ok->SetModalResult(mrOk);
    Ok->SetParent(Form);
    Cancel = new TFxButton(Form);
    Cancel->SetBounds(100, 60, 80, 25);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetParent(Form);
  }
  ~TDialog() { delete Form; }
};

// Ends a modal loop that would otherwise hang the test run.
struct TWatchdog {
  // The timer has no owner and is a member, so it goes away with the watchdog. Declare the
  // watchdog after the dialog: locals are destroyed in reverse order, and the timer must not
  // outlive the form it points to.
  TTimer T{nullptr};
  explicit TWatchdog(TCustomForm* f) {
    T.SetInterval(5000);
    // After five seconds the loop ends with mrAbort. No test expects that result, so a hang shows
    // up as a failed comparison.
    T.SetOnTimer(TNotifyEvent::Lambda([f](TObject*) { f->SetModalResult(mrAbort); }));
  }
};

}  // namespace

TEST(ModalForms, ShowModalReturnsTheResultOfAButtonClickedFromAPostedMessage) {
  TDialog d;
  TWatchdog dog(d.Form);
  std::vector<std::string> seen;
  d.Form->OnShow = TNotifyEvent::Lambda([&](TObject*) { seen.push_back("show"); });
  d.Form->OnClose = TCloseEvent::Lambda([&](TObject*, TCloseAction& a) {
    seen.push_back("close " + EnumName(a));
  });
  d.Form->OnHide = TNotifyEvent::Lambda([&](TObject*) { seen.push_back("hide"); });
  // This window only receives the posted message. Its handler runs inside the modal loop and
  // clicks the OK button there.
  HWND clicker = AllocateHWnd([&](TMessage& M) {
    if (M.Msg == WM_USER + 1) {
      seen.push_back(d.Form->Visible() ? "clicking in a visible form" : "form hidden");
      Click(d.Ok, {5, 5});
    }
  });
  // Posted before ShowModal, which blocks, so that the message is waiting in the queue when the
  // modal loop starts to take messages.
  PostMessage(clicker, WM_USER + 1, 0, 0);
  int r = d.Form->ShowModal();
  DeallocateHWnd(clicker);
  EXPECT_EQ(r, mrOk);
  // The close action offered is caHide, and OnHide follows OnClose. The second entry proves that
  // the form was already visible when the message was handled.
  EXPECT_EQ(seen, (std::vector<std::string>{"show", "clicking in a visible form", "close caHide", "hide"}));
  EXPECT_FALSE(d.Form->Visible());
  EXPECT_FALSE(d.Form->FormState().Contains(fsModal));
}

TEST(ModalForms, TimersCloseAndCloseQueryDecideTheResult) {
  struct Case {
    const char* what;
    // Takes the dialog as a parameter because each case gets a new one, made after this table.
    std::function<void(TDialog&)> act;  // run from a timer inside the loop
    int vetoes;                         // OnCloseQuery refuses this many times
    int expected;
  };
  const Case cases[] = {
      {"timer sets the result", [](TDialog& d) { d.Form->SetModalResult(mrYes); }, 0, mrYes},
      {"Close is Cancel", [](TDialog& d) { d.Form->Close(); }, 0, mrCancel},
      {"veto then yes", [](TDialog& d) { d.Form->SetModalResult(mrRetry); }, 2, mrRetry},
      {"cancel button", [](TDialog& d) { Click(d.Cancel, {3, 3}); }, 0, mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDialog d;
    TWatchdog dog(d.Form);
    int queries = 0;
    // The count rises before it is compared. With two vetoes the answers are false, false and
    // true, which makes three queries, or vetoes + 1.
    d.Form->OnCloseQuery = TCloseQueryEvent::Lambda([&](TObject*, bool& can) { can = ++queries > c.vetoes; });
    TTimer t(nullptr);
    // The timer repeats, so after a refused close the action can run again and ask once more. A
    // single shot could leave the veto case waiting for the watchdog.
    t.SetInterval(10);
    t.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) { c.act(d); }));
    EXPECT_EQ(d.Form->ShowModal(), c.expected);
    EXPECT_EQ(queries, c.vetoes + 1);
  }
}

TEST(ModalForms, OtherWindowsWaitWhileTheModalFormIsUpAndAVisibleFormCannotBeModal) {
  TForm other(nullptr);
  other.SetBounds(10, 10, 100, 100);
  other.Show();
  TDialog d;
  TWatchdog dog(d.Form);
  // Starts as true, the opposite of what is expected, so the test also fails if the timer handler
  // never runs.
  bool otherEnabledInside = true;
  int level = 0;
  TTimer t(nullptr);
  t.SetInterval(10);
  // The state is read inside the loop, since the other window is disabled and the level raised
  // only while ShowModal runs.
  t.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
    otherEnabledInside = IsWindowEnabled(other.Handle());
    level = Application->ModalLevel();
    d.Form->SetModalResult(mrOk);
  }));
  d.Form->ShowModal();
  // The handler refers to the dialog and would set its result again, so the timer is stopped once
  // the loop is over.
  t.SetEnabled(false);
  EXPECT_FALSE(otherEnabledInside);
  EXPECT_EQ(level, 1);
  // The other window must be enabled again and the level back at zero, or the application would
  // stay locked after the dialog.
  EXPECT_TRUE(IsWindowEnabled(other.Handle()));
  EXPECT_EQ(Application->ModalLevel(), 0);
  try {
    // The other form is still shown, so the call must be refused with an exception before any
    // modal loop starts.
    other.ShowModal();
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "不能把可见的窗口设为模态窗口");
  }
}

// ---------------------------------------------------------------- closing

TEST(Forms, CloseActionsHideFreeMinimizeOrKeepTheForm) {
  struct Case {
    TCloseAction action;
    bool exists, visible;
  };
  // A minimised form still counts as visible, so caMinimize differs from caNone in its window
  // state only.
  const Case cases[] = {{caNone, true, true}, {caHide, true, false}, {caMinimize, true, true}, {caFree, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.action));
    auto* f = new TForm(Application);
    f->SetBounds(30, 30, 200, 100);
    bool destroyed = false;
    // A flag of the test records the end of the form, because with caFree the pointer must not be
    // used to find out.
    f->OnDestroy = TNotifyEvent::Lambda([&](TObject*) { destroyed = true; });
    f->OnClose = TCloseEvent::Lambda([&](TObject*, TCloseAction& a) {
      // The handler is offered the default action, caHide for an ordinary form, and whatever it
      // writes back decides what happens.
      EXPECT_EQ(a, caHide);
      a = c.action;
    });
    f->Show();
    f->Close();
    // Messages run before the check, so that a release still waiting in the queue is carried out.
    Application->ProcessMessages();
    EXPECT_EQ(!destroyed, c.exists);
    // Past this point the form is used only if it should still exist. After caFree it is gone and
    // must not be deleted again.
    if (c.exists) {
      EXPECT_EQ(f->Visible(), c.visible);
      if (c.action == caMinimize) {
        EXPECT_EQ(f->WindowState(), wsMinimized);
      }
      delete f;
    }
  }
}

TEST(Forms, CloseQueryCanVetoAndTheWindowsCloseBoxAsksTheForm) {
  TForm f(nullptr);
  f.SetBounds(30, 30, 200, 100);
  bool allow = false;
  int asks = 0;
  f.OnCloseQuery = TCloseQueryEvent::Lambda([&](TObject*, bool& can) {
    ++asks;
    can = allow;
  });
  f.Show();
  // Closing the widget directly takes the path from the window system to the form, not the form's
  // own Close(). The query must be asked there as well, and a refusal must keep the window open.
  WidgetOf(&f)->close();  // what the close box does
  EXPECT_EQ(asks, 1);
  EXPECT_TRUE(f.Visible());
  allow = true;
  WidgetOf(&f)->close();
  EXPECT_FALSE(f.Visible());
}

class TFrmVis : public TForm {
  KELM_CLASS(TFrmVis, TForm)
public:
  using TForm::TForm;
  // Stays -1 if FormCreate never runs, which tells that failure apart from 0, a form that was not
  // visible at that time.
  int VisibleInCreate = -1;
  void FormCreate(TObject*) { VisibleInCreate = Visible() ? 1 : 0; }
};
KELM_PUBLISH(TFrmVis) { b.Method("FormCreate", &TFrmVis::FormCreate); }

TEST(Forms, VisibleInTheLayoutShowsTheFormAfterOnCreate) {
  RegisterResource("forms/TFrmVis.txt", std::string_view("object FrmVis: TFrmVis\n"
                                                         "  Visible = True\n"
                                                         "  OnCreate = FormCreate\n"
                                                         "end\n"));
  auto* f = CreateForm<TFrmVis>(Application);
  // Visible = True is read before OnCreate but takes effect after it, so the handler can still set
  // up the form unseen.
  EXPECT_EQ(f->VisibleInCreate, 0);
  EXPECT_TRUE(f->Visible());
  EXPECT_TRUE(WidgetOf(f)->isVisible());
  delete f;
  UnregisterResource("forms/TFrmVis.txt");
}

// ---------------------------------------------------------------- positions

TEST(Forms, PositionPlacesTheFormWhenItFirstShows) {
  TRect work = Screen->PrimaryMonitor()->WorkareaRect();
  TForm owner(nullptr);
  // Without a border the bounds are the same as the client area, so no frame sizes enter the sums
  // below.
  owner.SetBorderStyle(bsNone);
  owner.SetBounds(40, 30, 300, 200);
  owner.Show();
  struct Case {
    TPosition pos;
    TPoint expected;
  };
  // Centering takes half of the space left over. Over the owner at (40, 30), sized 300 x 200, a
  // form of 100 x 60 lands at (40 + 100, 30 + 70) = (140, 100). The designed position leaves (7,
  // 9) as it was set.
  const Case cases[] = {
      {poDesigned, {7, 9}},
      {poScreenCenter, {work.Left + (work.Width() - 100) / 2, work.Top + (work.Height() - 60) / 2}},
      {poOwnerFormCenter, {40 + (300 - 100) / 2, 30 + (200 - 60) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.pos));
    // The owner passed here is the form that poOwnerFormCenter centers on.
    TForm f(&owner);
    f.SetBorderStyle(bsNone);
    f.SetBounds(7, 9, 100, 60);
    f.SetPosition(c.pos);
    f.Show();
    EXPECT_EQ((TPoint{f.Left(), f.Top()}), c.expected);
  }
}

// Offscreen no window manager acts on a request to maximise: the layer places the window.
TEST(Forms, AMaximizedWindowLiesOnTheWorkAreaAndRestoresToItsBounds) {
  TRect work = Screen->PrimaryMonitor()->WorkareaRect();
  // Both orders must give the same result: a state set before the window exists has to be kept and
  // applied when it is shown.
  for (bool beforeShowing : {true, false}) {
    SCOPED_TRACE(beforeShowing ? "maximised, then shown" : "shown, then maximised");
    TForm f(nullptr);
    f.SetBounds(30, 40, 320, 240);
    if (beforeShowing) f.SetWindowState(wsMaximized);
    f.Show();
    if (!beforeShowing) f.SetWindowState(wsMaximized);
    EXPECT_EQ(f.BoundsRect(), work);
    EXPECT_EQ(f.WindowState(), wsMaximized);
    f.SetWindowState(wsNormal);
    // The bounds from before maximising must be remembered, also when the form was never shown at
    // its normal size.
    EXPECT_EQ(f.BoundsRect(), Bounds(30, 40, 320, 240));
    EXPECT_EQ(f.WindowState(), wsNormal);
  }
}

// ---------------------------------------------------------------- data modules

class TDmTest : public TDataModule {
  KELM_CLASS(TDmTest, TDataModule)
public:
  using TDataModule::TDataModule;
  TTimer* Timer1 = nullptr;
  int Created = 0;
  void DataModuleCreate(TObject*) { ++Created; }
  // Does nothing. It exists so that the layout has a method to bind OnTimer to, and the binding
  // can be checked by its name.
  void Timer1Timer(TObject*) {}
};

KELM_PUBLISH(TDmTest) {
  b.Field("Timer1", &TDmTest::Timer1);
  b.Method("DataModuleCreate", &TDmTest::DataModuleCreate);
  b.Method("Timer1Timer", &TDmTest::Timer1Timer);
}

class TFrmUsesDm : public TForm {
  KELM_CLASS(TFrmUsesDm, TForm)
public:
  using TForm::TForm;
  TFxButton* Btn = nullptr;
};
KELM_PUBLISH(TFrmUsesDm) { b.Field("Btn", &TFrmUsesDm::Btn); }

TEST(DataModules, LoadedWithTheirComponentsAndFoundByOtherForms) {
  RegisterResource("forms/TDmTest.txt", std::string_view("object DmTest: TDmTest\n"
                                                         "  OldCreateOrder = False\n"
                                                         "  OnCreate = DataModuleCreate\n"
                                                         "  Left = 192\n"
                                                         "  Top = 107\n"
                                                         "  Height = 150\n"
                                                         "  Width = 215\n"
                                                         "  object Timer1: TTimer\n"
                                                         "    Enabled = False\n"
                                                         "    Interval = 250\n"
                                                         "    OnTimer = Timer1Timer\n"
                                                         "  end\n"
                                                         "end\n"));
  // The reference names the root first and then the component in it, so it can be resolved only
  // when a root called DmTest exists.
  RegisterResource("forms/TFrmUsesDm.txt", std::string_view("object FrmUsesDm: TFrmUsesDm\n"
                                                            "  object Btn: TFxButton\n"
                                                            "    Buddy = DmTest.Timer1\n"
                                                            "  end\n"
                                                            "end\n"));
  // The form is made first; its reference into the data module is set once that exists.
  auto* f = CreateForm<TFrmUsesDm>(Application);
  // A reference to a root not yet loaded is no error. It stays null and is kept until that root
  // appears.
  EXPECT_EQ(f->Btn->Buddy(), nullptr);
  TDmTest* dm = nullptr;
  Application->CreateForm<TDmTest>(&dm);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->Created, 1);
  ASSERT_NE(dm->Timer1, nullptr);
  EXPECT_EQ(dm->Timer1->Interval(), 250u);
  EXPECT_FALSE(dm->Timer1->Enabled());
  // Goes back from the bound method to its published name, which shows that the handler was
  // attached and not just skipped.
  EXPECT_EQ(MethodName(dm->Timer1->OnTimer().Method()), "Timer1Timer");
  // Loading the data module has completed the waiting reference in the form that was made earlier.
  EXPECT_EQ(f->Btn->Buddy(), dm->Timer1);
  EXPECT_EQ(Screen->DataModuleCount(), 1);
  EXPECT_EQ(Screen->DataModules(0), dm);
  bool destroyed = false;
  dm->OnDestroy = TNotifyEvent::Lambda([&](TObject*) { destroyed = true; });
  // The module goes before the form here. It must fire OnDestroy and take itself off the list that
  // Screen keeps.
  delete dm;
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Screen->DataModuleCount(), 0);
  delete f;
  UnregisterResource("forms/TDmTest.txt");
  UnregisterResource("forms/TFrmUsesDm.txt");
}

TEST(DataModules, AModuleAndAFrameWriteTheComponentsTheyOwnBeforeTheirControls) {
  // Made with new and not with CreateForm, so no layout is read and the module holds just what is
  // added here.
  auto* dm = new TDmTest(Application);
  dm->SetName("DmTest");
  auto* t1 = new TTimer(dm);
  t1->SetName("Timer1");
  t1->SetInterval(250);
  auto* t2 = new TTimer(dm);
  t2->SetName("Timer2");
  String text = WriteComponentToText(dm);
  auto first = text.find("object Timer1: TTimer"), second = text.find("object Timer2: TTimer");
  // A text that is not found gives npos, the largest value. The first comparison therefore fails
  // if Timer1 is missing, and the second test covers Timer2.
  EXPECT_TRUE(first < second && second != String::npos) << "in creation order\n" << text;
  EXPECT_NE(text.find("Interval = 250"), String::npos) << text;
  delete dm;
  auto* again = new TDmTest(Application);
  ReadComponentFromText(again, text);
  // Timer1 has a published field and is bound to it while reading. Timer2 has none, so it can only
  // be found by its name.
  ASSERT_NE(again->Timer1, nullptr);
  EXPECT_EQ(again->Timer1->Interval(), 250u);
  EXPECT_NE(again->FindComponent("Timer2"), nullptr);
  delete again;

  // A frame as the root of its layout.
  auto* frame = new TFrame(Application);
  static_cast<TComponent*>(frame)->SetName("Frame1");
  auto* btn = new TFxButton(frame);
  static_cast<TComponent*>(btn)->SetName("Btn");
  btn->SetParent(frame);
  // Created after the button but expected before it in the text: the components a root merely owns
  // are written ahead of its child controls.
  auto* timer = new TTimer(frame);
  timer->SetName("FrameTimer");
  String ft = WriteComponentToText(frame);
  auto tpos = ft.find("object FrameTimer: TTimer"), bpos = ft.find("object Btn: TFxButton");
  // As above, npos is the largest value, so a missing timer fails the first comparison and a
  // missing button the second.
  EXPECT_TRUE(tpos < bpos && bpos != String::npos) << ft;
  delete frame;
}

TEST_F(FormsFixture, ALoadedFormWritesBackALayoutThatReadsToTheSameForm) {
  auto* f = CreateForm<TFrmLayout>(Application);
  String text = WriteComponentToText(f);
  // Checks for single lines and not the whole text, so the order of properties and any further
  // ones do not matter.
  for (const char* line : {"object FrmLayout: TFrmLayout", "BorderStyle = bsSingle", "Caption = '合同列表'",
                           "ClientHeight = 300", "ClientWidth = 400", "KeyPreview = True", "OnCreate = FormCreate",
                           "object PanelTop: TFxPanel", "Align = alTop", "Color = clRed", "OnClick = BtnAddClick",
                           "Align = alLeft", "Color = clBlue"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  // Properties at their default must be left out. One of these names in the text would mean that a
  // published default and the real initial value disagree.
  for (const char* absent : {"Visible", "WindowState", "FormStyle", "Anchors", "ParentFont"})
    EXPECT_EQ(text.find(absent), String::npos) << absent << " holds its default\n" << text;
  delete f;
  // Puts the written text in place of the one SetUp registered, so the next form is built from
  // what the first one wrote. TearDown removes it under the same name.
  RegisterResource("forms/TFrmLayout.txt", text);
  auto* again = CreateForm<TFrmLayout>(Application);
  again->Show();
  EXPECT_EQ(again->ClientWidth(), 400);
  EXPECT_EQ(again->PanelTop->BoundsRect(), Rect(0, 0, 400, 41));
  // The height of 259 is what remains of 300 below the top panel's 41, so alignment worked on the
  // written layout too.
  EXPECT_EQ(again->PanelLeft->BoundsRect(), Rect(0, 0, 120, 259));
  EXPECT_EQ(again->BtnAdd->Caption(), "添加");
  EXPECT_EQ(MethodName(again->BtnAdd->OnClick.Method()), "BtnAddClick");
  delete again;
}

TEST(Forms, BorderStyleDecidesTheFrameAndTheKindOfWindow) {
  struct Case {
    TFormBorderStyle style;
    // A fixed border adds 3 pixels a side and a sizeable one 4; the caption adds 19, or 15 for
    // tool windows. So bsSizeable gives 2 * 4 = 8 and 4 + 19 + 4 = 27, and bsToolWindow 6 and 3 +
    // 15 + 3 = 21.
    int extraW, extraH;  // frame around the client area, classic sizes at 96 DPI
    Qt::WindowType kind;
    bool frameless;
  };
  const Case cases[] = {
      {bsNone, 0, 0, Qt::Window, true},          {bsSingle, 6, 25, Qt::Window, false},
      {bsSizeable, 8, 27, Qt::Window, false},    {bsDialog, 6, 25, Qt::Dialog, false},
      {bsToolWindow, 6, 21, Qt::Tool, false},    {bsSizeToolWin, 8, 23, Qt::Tool, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.style));
    TForm f(nullptr);
    f.SetBorderStyle(c.style);
    f.SetClientWidth(300);
    f.SetClientHeight(200);
    EXPECT_EQ(f.Width(), 300 + c.extraW);
    EXPECT_EQ(f.Height(), 200 + c.extraH);
    f.Show();
    EXPECT_EQ(WidgetOf(&f)->size(), QSize(300, 200)) << "the window manager draws the frame around the client";
    Qt::WindowFlags flags = WidgetOf(&f)->windowFlags();
    // The window type shares its flag word with the hints, so the mask takes out the type before
    // it is compared.
    EXPECT_EQ(flags & Qt::WindowType_Mask, c.kind);
    EXPECT_EQ(bool(flags & Qt::FramelessWindowHint), c.frameless);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    // Changed while the window is shown, so the flags are read again from the widget. The copy
    // taken above would still hold the old ones.
    f.SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(WidgetOf(&f)->windowFlags() & Qt::WindowStaysOnTopHint);
  }
}

// A shown window freed while another is shown: the window system's activations of the two
// cross in its queue. They settle on the window shown last, and the loop comes back.
TEST(Forms, ActivationsThatCrossSettleOnTheWindowShownLast) {
  auto* main = new TForm(Application);
  main->SetBounds(0, 0, 300, 200);
  main->Show();
  Application->ProcessMessages();
  for (int round = 0; round < 3; ++round) {
    auto* first = new TForm(Application);
    first->SetBounds(40, 40, 200, 100);
    first->Show();
    Application->ProcessMessages();
    EXPECT_EQ(Screen->ActiveCustomForm(), first);
    // No messages run between this deletion and showing the second form. That is what lets the
    // activation of the main window and that of the second form meet in the queue.
    delete first;
    auto* second = new TForm(Application);
    second->SetBounds(60, 60, 200, 100);
    second->Show();
    int activations = 0;
    // Attached after Show(), so it counts only the activations that arrive while the queue is
    // being worked off.
    second->OnActivate = TNotifyEvent::Lambda([&](TObject*) { ++activations; });
    // Bounded: a ping-pong between the windows would never empty the queue.
    for (int i = 0; i < 50; ++i) {
      Application->ProcessMessages();
      // Gives the window system up to 5 milliseconds to deliver further events, since one pass
      // over the queue might miss activations that arrive late.
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(Screen->ActiveCustomForm(), second);
    // One late activation is acceptable. More would mean that the windows keep taking the
    // activation from each other.
    EXPECT_LE(activations, 1);
    delete second;
  }
  delete main;
}

// A window given a popup parent is kept above that window while it is shown, whatever its
// kind; without one a sizeable window stands on its own; a freed parent is let go.
TEST(Forms, APopupParentKeepsTheWindowAboveItsParent) {
  auto* parent = new TForm(nullptr);
  parent->SetBounds(10, 10, 500, 400);
  parent->Show();
  // Made without an owner, so that deleting the parent below does not delete this form with it.
  auto* form = new TForm(nullptr);
  form->SetBounds(60, 60, 200, 150);
  form->SetBorderStyle(bsSizeable);
  form->SetPopupParent(parent);
  form->Show();
  Application->ProcessMessages();
  // The native window exists only once the form has been shown, hence the check for null before
  // its transient parent is read.
  QWindow* h = WidgetOf(form)->windowHandle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->transientParent(), WidgetOf(parent)->windowHandle());
  // Taking the popup parent away must act on the shown window at once, without hiding and showing
  // it again.
  form->SetPopupParent(nullptr);
  EXPECT_EQ(h->transientParent(), nullptr) << "a sizeable window on its own";
  // Set again so that there is a link to break when the parent is deleted. The form must then
  // report null and not keep a dangling pointer.
  form->SetPopupParent(parent);
  delete parent;
  EXPECT_EQ(form->PopupParent(), nullptr);
  delete form;
}
