// The forms and controls module through compiled PascalScript programs: constants, controls,
// modal forms driven by queued clicks, close queries, list boxes, the application object and
// the dictionary's events.
#include "ScriptTestUtil.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/ObjectHandles.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"
#include "gui/Messages.h"
#include "gui/StdCtrls.h"

#include <algorithm>

namespace {

// A window that clicks the button whose handle a message carries, once the modal loop that
// is running takes the message from the queue.
class TClicker {
public:
  // The message's WParam holds a button's handle, which ObjectOf turns back into the object. If it
  // gives null, the message is passed over without a click.
  TClicker()
      : FWnd(AllocateHWnd([](TMessage& M) {
          // This number has to match the one ClickLater posts in RunFormScript, or no button is
          // ever clicked.
          if (M.Msg == WM_USER + 1)
            if (auto* b = ObjectOf<TButton>(static_cast<Integer>(M.WParam))) b->Click();
        })) {}
  ~TClicker() { DeallocateHWnd(FWnd); }
  HWND Wnd() const { return FWnd; }

private:
  HWND FWnd;
};

// RunScript in a script that also has `ClickLater(b)`, which clicks b from the message queue.
String RunFormScript(const String& Source) {
  // Declared before the script so that it is destroyed after it: the lambda registered below keeps
  // a reference to this object.
  TClicker clicker;
  auto s = NewTestScript();
  s->RegisterFunction("procedure ClickLater(b: TButton)", [&clicker](TObject*, TClass, const String&, TfsMethodHelper* C) {
    // Posting returns at once, so a script can call ClickLater before ShowModal. The click then
    // happens inside the modal loop, which would otherwise block the script with nothing to end
    // it.
    PostMessage(clicker.Wnd(), WM_USER + 1, static_cast<WPARAM>(C->ParamValue(0).AsInteger()), 0);
    return Variant(0);
  });
  // The result is the emitted values joined by '|'. A script that fails gives "raised: " and the
  // message, followed by " after " and the values when some were emitted before the error.
  return RunScript(*s, Source);
}

// Each case runs in a new script with its own clicker window, so no case sees the variables or
// forms of another. A mismatch prints the source of the case.
void RunFormTable(std::initializer_list<TCase> Cases) {
  for (const TCase& c : Cases) EXPECT_EQ(RunFormScript(c.Source), c.Expect) << c.Source;
}

}  // namespace

TEST(ScriptForms, ConstantsAndEnumerations) {
  // The shift states and anchors add up as bits, not as positions in their enumeration: ssShift +
  // ssCtrl is 1 + 4 = 5, and akLeft + akTop is 1 + 2 = 3. Alignments stay plain positions, so
  // alClient is 5.
  RunFormTable({
      {"begin Emit(mrYes); Emit(crHandPoint); Emit(crSize); Emit(bsDialog); Emit(VK_RETURN); Emit(VK_F2); Emit(VK_F12);"
       " Emit(VK_NUMPAD9); Emit(taCenter) end.",
       "6|-21|-22|3|13|113|123|105|2"},
      {"begin Emit(ssShift + ssCtrl); Emit(akLeft + akTop); Emit(alClient); Emit(poScreenCenter); Emit(caFree);"
       " Emit(biMaximize) end.",
       "5|3|5|4|2|4"},
  });
}

TEST(ScriptForms, ModalFormsEndWithTheirResult) {
  // A click ends the modal loop either through the button's own ModalResult (mrOk, 1) or through a
  // handler that sets the form's (mrCancel, 2). In the third case the refused Close leaves the
  // form visible until the handler is set to nil. In the last one the finally part frees the form
  // before the error leaves the script.
  RunFormTable({
      {"var f: TForm; b: TButton; begin f := TForm.Create(nil); f.Caption := 'Pick'; b := TButton.Create(f);"
       " b.Parent := f; b.ModalResult := mrOk; ClickLater(b); Emit(f.ShowModal); Emit(f.Visible); f.Free end.",
       "1|False"},
      {"var f: TForm; b: TButton;"
       " procedure C(Sender: TObject); begin Emit(Sender = b); f.ModalResult := mrCancel end;"
       " begin f := TForm.Create(nil); b := TButton.Create(f); b.Parent := f; b.OnClick := 'C'; ClickLater(b);"
       " Emit(f.ShowModal); f.Free end.",
       "True|2"},
      {"var f: TForm; procedure Q(Sender: TObject; var CanClose: Boolean); begin CanClose := False end;"
       " begin f := TForm.Create(nil); f.OnCloseQuery := 'Q'; f.Show; f.Close; Emit(f.Visible); f.OnCloseQuery := nil;"
       " f.Close; Emit(f.Visible); f.Free end.",
       "True|False"},
      {"var f: TForm; begin f := TForm.Create(nil); f.Show; try f.ShowModal finally f.Free end end.",
       "raised: 不能把可见的窗口设为模态窗口"},
  });
}

TEST(ScriptForms, QueuedClicksAndFailingHandlers) {
  // The second click arrives while the handler runs: it does not run the handler again.
  EXPECT_EQ(RunFormScript("var f: TForm; b: TButton; procedure C(Sender: TObject); begin Emit(1); Application.ProcessMessages"
                      " end; begin f := TForm.Create(nil); b := TButton.Create(f); b.Parent := f; b.OnClick := 'C';"
                      " ClickLater(b); ClickLater(b); Application.ProcessMessages; Emit(2); f.Free end."),
            "1|2");
  // A handler's error is reported by the application, and the next click runs again.
  TDialogScript dialogs;
  // One answer for each of the two failing clicks, queued before the script runs because the error
  // dialogs come up during ProcessMessages.
  dialogs.Button(IDOK).Button(IDOK);
  EXPECT_EQ(RunFormScript("var f: TForm; b: TButton; procedure C(Sender: TObject); begin Emit(1); RaiseException('bad')"
                      " end; begin f := TForm.Create(nil); b := TButton.Create(f); b.Parent := f; b.OnClick := 'C';"
                      " ClickLater(b); ClickLater(b); Application.ProcessMessages; f.Free end."),
            "1|1");
  // Stops the test here on a wrong count, since the next line reads the first entry.
  ASSERT_EQ(dialogs.Asked().size(), 2u);
  EXPECT_TRUE(StartsStr("bad", dialogs.Asked()[0].Text)) << dialogs.Asked()[0].Text;
}

TEST(ScriptForms, ControlsAndLists) {
  // The form given to Create is the owner only, so Parent is nil until it is assigned. A
  // single-select list reports SelCount as -1. Once MultiSelect is on, selecting item 0 gives 1,
  // so the earlier choice of item 1 no longer counts. SetFocus fails because its form was never
  // shown.
  RunFormTable({
      {"var f: TForm; e: TEdit; begin f := TForm.Create(nil); e := TEdit.Create(f); Emit(e.Parent = nil);"
       " e.Parent := f; Emit(e.Parent = f); e.SetBounds(5, 6, 70, 20); Emit(e.Left); Emit(e.Width); e.Hide;"
       " Emit(e.Visible); e.Show; Emit(e.Visible); e.Parent := nil; Emit(e.Parent = nil); f.Free end.",
       "True|True|5|70|False|True|True"},
      {"var f: TForm; e: TEdit; begin f := TForm.Create(nil); e := TEdit.Create(f); Emit(e.HelpType);"
       " e.HelpType := 0; e.HelpKeyword := 'topic'; Emit(e.HelpType); Emit(e.HelpKeyword); f.Free end.",
       "1|0|topic"},
      {"var f: TForm; e: TEdit; begin f := TForm.Create(nil); e := TEdit.Create(f); e.Parent := f;"
       " try e.SetFocus finally f.Free end end.",
       "raised: 无法让禁用或不可见的窗口获得焦点"},
      {"var f: TForm; l: TListBox; begin f := TForm.Create(nil); l := TListBox.Create(f); l.Parent := f;"
       " l.Items.Add('a'); l.Items.Add('b'); Emit(l.SelCount); l.ItemIndex := 1; Emit(l.ItemIndex); Emit(l.Selected[1]);"
       " l.MultiSelect := True; l.Selected[0] := True; Emit(l.Selected[0]); Emit(l.SelCount); f.Free end.",
       "-1|1|True|True|1"},
      {"var f: TForm; c: TComboBox; begin f := TForm.Create(nil); c := TComboBox.Create(f); c.Parent := f;"
       " c.Items.Add('x'); c.ItemIndex := 0; Emit(c.ItemIndex); Emit(c.Text); f.Free end.",
       "0|x"},
  });
}

TEST(ScriptForms, AControlsItemsAreNotTheScriptsToFree) {
  // The finally part emits the count after the refused Free, so the 1 in the expected text shows
  // that the list still holds its item.
  String out = RunFormScript("var f: TForm; l: TListBox; begin f := TForm.Create(nil); l := TListBox.Create(f);"
                         " l.Parent := f; l.Items.Add('a'); try l.Items.Free finally Emit(l.Items.Count); f.Free end end.");
  EXPECT_EQ(out, "raised: 不能释放属于其他对象的 TStrings after 1");
}

TEST(ScriptForms, TheApplicationObject) {
  String out = RunFormScript("begin Emit(Application.ExeName) end.");
  // Only the end is compared, as the directory depends on where the test was built.
  EXPECT_TRUE(EndsStr("test_script", out)) << out;
  EXPECT_EQ(RunFormScript("begin Application.ProcessMessages; Application.Free end."), "raised: 不能释放应用程序对象");
}

TEST(ScriptForms, DictionaryShowsEvents) {
  auto s = NewTestScript();
  TfsXMLDocument doc;
  FillDictionaryXML(s.get(), doc.Root(), false);
  TfsXMLItem* control = nullptr;
  TfsXMLItem* classes = doc.Root()->FindItem("Classes");
  // The class is found by its whole declaration text, ancestor included, so a change of either
  // leaves control null.
  for (int i = 0; i < classes->Count(); ++i)
    if (classes->Items(i)->Prop("text") == "TControl = class(TComponent)") control = classes->Items(i);
  ASSERT_NE(control, nullptr);
  std::vector<String> members;
  for (int i = 0; i < control->Count(); ++i) members.push_back(control->Items(i)->Prop("text"));
  // Events are listed with the word "event" before the name, beside methods and properties with
  // their full declarations. The order of the members does not matter here.
  for (const char* m : {"event OnClick", "event OnCanResize", "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)",
                        "property Parent: TWinControl"})
    EXPECT_NE(std::find(members.begin(), members.end(), m), members.end()) << m;
}
