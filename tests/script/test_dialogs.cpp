// The dialogs module through compiled PascalScript programs, answered by a TDialogScript.
#include "ScriptTestUtil.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Dialogs.h"
#include "gui/MessageBox.h"
#include "ShownBox.h"

#include <algorithm>

// Runs one-line programs through RunScript and compares the text their Emit calls produce, joined
// with "|", with literal expected strings. Most of the dialog tests first queue answers on a local
// TDialogScript, run the program, then read Asked() to see which requests the dialogs made. The
// queue is used up in order, so the calls that fill it must match the order in which the program
// opens its dialogs. One test leaves the queue out and inspects a real message box through
// BoxShownBy.
TEST(ScriptDialogs, SetAndEnumerationValues) {
  EXPECT_EQ(RunScript("begin Emit(mtConfirmation); Emit(mbYes + mbNo); Emit(mbOK + mbCancel); Emit(ofFileMustExist);"
                      " Emit(ofEnableSizing); Emit(cdFullOpen); Emit(poPageNums); Emit(prPageNums); Emit(fdApplyButton);"
                      " Emit(fdBoth) end."),
            "3|3|12|512|524288|1|2|2|32768|2");
}

TEST(ScriptDialogs, MessageDlgAnswersThePressedButton) {
  // Two different answers show that the result follows the button pressed and is not a constant.
  for (int button : {mrYes, mrNo}) {
    // Created anew on each pass, so Asked() holds one request and not those of the pass before.
    TDialogScript dialogs;
    dialogs.Button(button);
    EXPECT_EQ(RunScript("begin Emit(MessageDlg('Save?', mtConfirmation, mbYes + mbNo, 0)) end."), IntToStr(button));
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    const TDialogRequest& r = dialogs.Asked()[0];
    EXPECT_EQ(r.Text, "Save?");
    EXPECT_EQ(r.Caption, "确认");
    EXPECT_EQ(r.DlgType, mtConfirmation);
    // Flags carries the button set as plain bits, so it is turned back into a set before
    // comparing.
    EXPECT_EQ(TMsgDlgButtons::FromBits(static_cast<std::uint64_t>(r.Flags)), (TMsgDlgButtons{mbYes, mbNo}));
  }
}

// A script's message box as it is up on the screen: the title for the kind of message and the
// buttons speak the user's language, the same as the text the script gives.
TEST(ScriptDialogs, AShownMessageDlgSpeaksOneLanguage) {
  // The test needs the box itself on the screen, so it stops here if message boxes are still
  // hooked.
  ASSERT_FALSE(MessageBoxHooked());
  struct {
    const char* Call;
    const char* Text;
    const char* Title;
    // Captions are compared with their "&" accelerator marks, as in "是(&Y)".
    std::vector<String> Buttons;
  } const cases[] = {
      {"MessageDlg('合同已保存', mtInformation, [mbOK], 0)", "合同已保存", "信息", {"确定"}},
      {"MessageDlg('金额不能为负', mtError, [mbOK, mbCancel], 0)", "金额不能为负", "错误", {"确定", "取消"}},
      {"MessageDlg('没有付款计划', mtWarning, [mbYes, mbNo], 0)", "没有付款计划", "警告", {"是(&Y)", "否(&N)"}},
      {"MessageDlg('删除这份合同吗？', mtConfirmation, [mbYes, mbNo, mbCancel], 0)", "删除这份合同吗？", "确认", {"是(&Y)", "否(&N)", "取消"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Call);
    String ran;
    const TShownBox box = BoxShownBy([&] { ran = RunScript(String("begin ") + c.Call + " end."); });
    EXPECT_EQ(ran, "");
    EXPECT_EQ(box.Text, c.Text);
    EXPECT_EQ(box.Title, c.Title);
    // Both lists are sorted as copies, so button order does not matter, but a missing, extra or
    // repeated button still fails.
    std::vector<String> shown = box.Buttons, expected = c.Buttons;
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
  }
}

TEST(ScriptDialogs, InputBoxAndInputQuery) {
  {
    TDialogScript dialogs;
    // The first InputBox is cancelled and gives back its preset "x"; the second returns "typed".
    dialogs.Cancel().Text("typed");
    EXPECT_EQ(RunScript("begin Emit(InputBox('T', 'P', 'x')); Emit(InputBox('T', 'P', 'x')) end."), "x|typed");
    ASSERT_EQ(dialogs.Asked().size(), 2u);
    EXPECT_EQ(dialogs.Asked()[0].Caption, "T");
    EXPECT_EQ(dialogs.Asked()[0].Text, "P");
    EXPECT_EQ(dialogs.Asked()[0].Value, "x");  // the preset
  }
  {
    TDialogScript dialogs;
    dialogs.Cancel().Text("b");
    // s is passed by reference: the cancelled query returns False and leaves 'a', the accepted one
    // returns True and stores 'b'.
    EXPECT_EQ(RunScript("var s: String; begin s := 'a'; Emit(InputQuery('T', 'P', s)); Emit(s);"
                        " Emit(InputQuery('T', 'P', s)); Emit(s) end."),
              "False|a|True|b");
  }
}

TEST(ScriptDialogs, ExecuteShowsTheDialogWithTheScriptsSettings) {
  TDialogScript dialogs;
  dialogs.Cancel().File("/tmp/chosen.txt");
  // The same object is executed twice: cancelling keeps 'old.txt', and the accepted run replaces
  // it with the chosen path.
  EXPECT_EQ(RunScript("var d: TOpenDialog; begin d := TOpenDialog.Create(nil); d.Filter := 'Text|*.txt';"
                      " d.FileName := 'old.txt'; Emit(d.Execute); Emit(d.FileName); Emit(d.Execute); Emit(d.FileName);"
                      " Emit(d.ClassName); d.Free end."),
            "False|old.txt|True|/tmp/chosen.txt|TOpenDialog");
  // The cancelled Execute counts as a request too, hence two.
  ASSERT_EQ(dialogs.Asked().size(), 2u);
  EXPECT_EQ(dialogs.Asked()[0].Kind, dkOpenFile);
}
