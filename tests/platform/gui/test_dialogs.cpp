// Dialogs answered without a person: message dialogs and boxes, input boxes, file dialogs
// (filters, default extension, refused names asked again), the folder picker, colour and font
// dialogs, and what a script records.
#include "EnglishWords.h"
#include "FileDialogProbe.h"
#include "MenuTestUtil.h"
#include "TempFolder.h"

#include "gui/Dialogs.h"
#include "gui/MessageBox.h"
#include "core/FileUtils.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <sys/time.h>

using namespace guitest;

TEST(MessageDialogs, TheScriptsButtonIsTheResultAndTheRequestShowsTypeAndButtons) {
  // A custom dialog has no title of its own kind and falls back to the application's title, which
  // the last case expects.
  mnutest::TTitleScope title("合同管理");
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int Answer;
    const char* Caption;
  };
  const Case cases[] = {
      {mtConfirmation, {mbYes, mbNo}, mrYes, "确认"},
      {mtConfirmation, {mbYes, mbNo}, mrNo, "确认"},
      {mtWarning, mbYesNoCancel, mrCancel, "警告"},
      {mtError, mbAbortRetryIgnore, mrRetry, "错误"},
      {mtInformation, {mbOK}, mrOk, "信息"},
      {mtCustom, mbYesAllNoAllCancel, mrNoToAll, "合同管理"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    // A fresh script for each case makes Asked()[0] that case's own request.
    TDialogScript script;
    script.Button(c.Answer);
    EXPECT_EQ(MessageDlg("保存修改吗？", c.Type, c.Buttons, 0), c.Answer);
    ASSERT_EQ(script.Asked().size(), 1u);
    const TDialogRequest& r = script.Asked()[0];
    EXPECT_EQ(r.Kind, dkMessageDlg);
    EXPECT_EQ(r.Caption, c.Caption);
    EXPECT_EQ(r.Text, "保存修改吗？");
    EXPECT_EQ(r.DlgType, c.Type);
    // For a message dialog Flags carries the button set as bits, so it is turned back into a set
    // for the comparison.
    EXPECT_EQ(TMsgDlgButtons::FromBits(static_cast<std::uint64_t>(r.Flags)), c.Buttons);
    EXPECT_EQ(script.Unanswered(), 0);
  }
  // The set values scripts see.
  EXPECT_EQ((TMsgDlgButtons{mbYes, mbNo}).Bits(), 3u);
  // 12 is 4 + 8, the bits of the third and fourth buttons, just as mbYes and mbNo give 1 + 2 = 3.
  EXPECT_EQ(mbOKCancel.Bits(), 12u);
  EXPECT_EQ(MsgDlgButtonCaption(mbNoToAll), "全部否(&O)");
  EXPECT_EQ(MsgDlgButtonResult(mbYesToAll), 10);
}

TEST(MessageDialogs, ADialogWithoutAnAnswerIsClosedAsItsCancelButtonWould) {
  struct Case {
    TMsgDlgButtons Buttons;
    int Expected;
  };
  // Cancel wins when it is there, then No, and a lone OK answers OK. Abort, Retry and Ignore hold
  // none of these, and the result is mrCancel although no such button is shown.
  const Case cases[] = {
      {{mbYes, mbNo, mbCancel}, mrCancel},
      {{mbYes, mbNo}, mrNo},
      {{mbOK}, mrOk},
      {{mbAbort, mbRetry, mbIgnore}, mrCancel},
  };
  for (const Case& c : cases) {
    // The script is left empty, so the dialog finds no answer and is counted as unanswered.
    TDialogScript script;
    EXPECT_EQ(MessageDlg("x", mtWarning, c.Buttons, 0), c.Expected);
    EXPECT_EQ(script.Unanswered(), 1);
  }
  // An answer of the wrong kind does not fit and stays for a later dialog.
  TDialogScript script;
  script.Text("abc");
  EXPECT_EQ(MessageDlg("x", mtWarning, {mbYes, mbNo}, 0), mrNo);
  // The text is still queued after the message dialog passed it over, and the InputQuery below
  // takes it.
  EXPECT_EQ(script.Pending(), 1);
  String v;
  EXPECT_TRUE(InputQuery("T", "P", v));
  EXPECT_EQ(v, "abc");
}

TEST(MessageDialogs, OneScriptAnswersThePlatformBoxAndShowMessageToo) {
  mnutest::TTitleScope title("合同管理");
  TDialogScript script;
  // Answers are used up in the order they were added: the platform box takes IDYES and ShowMessage
  // takes IDOK.
  script.Button(IDYES).Button(IDOK);
  EXPECT_EQ(Application->MessageBox("文件已建立，是否打开文件？", "提示", MB_YESNO | MB_ICONWARNING), IDYES);
  ShowMessage("操作失败！");
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[0].Kind, dkMessageBox);
  EXPECT_EQ(script.Asked()[0].Caption, "提示");
  // For a platform box Flags holds the MB_ values themselves, while for a message dialog it holds
  // the bits of the button set, as checked further down.
  EXPECT_EQ(script.Asked()[0].Flags, MB_YESNO | MB_ICONWARNING);
  EXPECT_EQ(script.Asked()[1].Kind, dkMessageDlg);
  EXPECT_EQ(script.Asked()[1].Caption, "合同管理") << "ShowMessage is captioned with the title";
  EXPECT_EQ(script.Asked()[1].Text, "操作失败！");
  EXPECT_EQ(TMsgDlgButtons::FromBits(static_cast<std::uint64_t>(script.Asked()[1].Flags)), TMsgDlgButtons{mbOK});
}

TEST(MessageDialogs, AMessageBoxRecorderAlsoAnswersMessageDialogsThatABoxCanAsk) {
  // The recorder works at the level of platform boxes, so a message dialog reaches it translated:
  // its button set and type become MB_ flags, and the box's answer becomes the dialog's result.
  guitest::TBoxRecorder boxes;
  boxes.Answer = IDNO;
  EXPECT_EQ(MessageDlg("删除吗？", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_EQ(boxes.Calls[0].Caption, "确认");
  // Yes and No become MB_YESNO, and the confirmation type becomes the question icon.
  EXPECT_EQ(boxes.Calls[0].Flags, MB_YESNO | MB_ICONQUESTION);
  boxes.Answer = IDCANCEL;
  EXPECT_EQ(MessageDlg("继续？", mtWarning, {mbOK, mbCancel}, 0), mrCancel);
  EXPECT_EQ(boxes.Calls[1].Flags, MB_OKCANCEL | MB_ICONWARNING);
}

// A box takes the title of its kind unless its caller gives one: a message dialog by its type,
// the platform box by its icon.
TEST(MessageDialogs, EachKindOfBoxHasItsChineseTitleUnlessTheCallerGivesOne) {
  struct Case {
    int Flags;
    const char* Caption;
    const char* Shown;
  };
  // A box without an icon is titled as information. In the last row the caller's title wins over
  // that of the error icon.
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, "", "错误"},        {MB_YESNO | MB_ICONQUESTION, "", "确认"},
      {MB_OKCANCEL | MB_ICONWARNING, "", "警告"}, {MB_OK | MB_ICONINFORMATION, "", "信息"},
      {MB_OK, "", "信息"},                        {MB_OK | MB_ICONERROR, "提示", "提示"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags);
    TDialogScript script;
    // The box's result is not looked at, so the same answer is queued for each button set.
    script.Button(IDOK);
    MessageBox(0, "数据库已压缩", c.Caption, c.Flags);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Caption, c.Shown);
  }
  const std::pair<TMsgDlgType, const char*> types[] = {
      {mtWarning, "警告"}, {mtError, "错误"}, {mtInformation, "信息"}, {mtConfirmation, "确认"}};
  for (auto [type, title] : types) {
    TDialogScript script;
    script.Button(mrOk);
    MessageDlg("数据库已压缩", type, {mbOK}, 0);
    EXPECT_EQ(script.Asked().at(0).Caption, title);
    // The title function must agree with what the dialog really showed.
    EXPECT_EQ(MsgDlgCaption(type), title);
  }
  TDialogScript script;
  script.Button(mrYes).Button(mrYes);
  TitledMessageDlg("Confirm", "Save?", mtConfirmation, {mbYes, mbNo}, 0);
  // An empty title counts as none given, so the type's own title is used.
  TitledMessageDlg("", "Save?", mtConfirmation, {mbYes, mbNo}, 0);
  EXPECT_EQ(script.Asked().at(0).Caption, "Confirm") << "the caller's own title";
  EXPECT_EQ(script.Asked().at(1).Caption, "确认");
}

TEST(InputDialogs, ConfirmedTextReplacesTheValueAndCancelKeepsIt) {
  TDialogScript script;
  // Four answers for four calls: two for InputQuery, then two for InputBox.
  script.Text("新名称").Cancel().Text("输入").Cancel();
  String v = "旧名称";
  EXPECT_TRUE(InputQuery("改名", "名称：", v));
  EXPECT_EQ(v, "新名称");
  EXPECT_EQ(script.Asked()[0].Kind, dkInput);
  EXPECT_EQ(script.Asked()[0].Caption, "改名");
  EXPECT_EQ(script.Asked()[0].Text, "名称：");
  // After a confirmed dialog the request's Value is the text entered, not the old name it started
  // from. A cancelled one keeps its preset, as the last check of this test shows.
  EXPECT_EQ(script.Asked()[0].Value, "新名称");
  String kept = "a";
  // On Cancel the variable passed by reference must not be written.
  EXPECT_FALSE(InputQuery("T", "P", kept));
  EXPECT_EQ(kept, "a");
  EXPECT_EQ(InputBox("T", "P", "x"), "输入");
  EXPECT_EQ(InputBox("T", "P", "x"), "x") << "the default when cancelled";
  EXPECT_EQ(script.Asked()[3].Value, "x") << "the box was preset to the default";
}

// ================================================================ file dialogs

namespace {

// Each test gets a folder of its own, which QTemporaryDir deletes with its contents when the
// fixture goes.
struct FileDialogFixture : ::testing::Test {
  QTemporaryDir Dir;
  // Gives the full path of a name in the test's folder. The names are UTF-8 literals, many of them
  // Chinese, so they are converted explicitly on the way into Qt.
  String Path(const char* name) { return FromQStr(Dir.filePath(QString::fromUtf8(name))); }
  static String FromQStr(const QString& s) { return s.toStdString(); }
  // The temporary stream closes at the end of the statement, so the file is on disk when the
  // dialog looks for it.
  void Touch(const String& name) { std::ofstream(name) << "x"; }
};

}  // namespace

TEST(FileDialogFilters, DescriptionsAndPatternsComeInPairs) {
  // The bars split this into seven pieces. The last, "dangling", has no pattern to go with it and
  // is dropped, leaving three pairs. Semicolons separate the patterns of one type, and their case
  // is kept.
  auto f = TOpenDialog::ParseFilter("文本文件(*.txt)|*.txt|Excel文件|*.xls;*.XLSX|所有文件|*.*|dangling");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].first, "文本文件(*.txt)");
  EXPECT_EQ(f[0].second, std::vector<String>{"*.txt"});
  EXPECT_EQ(f[1].second, (std::vector<String>{"*.xls", "*.XLSX"}));
  EXPECT_EQ(f[2].first, "所有文件");
  EXPECT_TRUE(TOpenDialog::ParseFilter("").empty());
}

TEST_F(FileDialogFixture, CancelLeavesTheFileNameAndAChoiceSetsNameFilesAndFilter) {
  TOpenDialog dlg(nullptr);
  dlg.SetFilter("Access数据库|*.MDB|所有文件|*.*");
  dlg.SetFileName("before.mdb");
  dlg.SetTitle("打开");
  TDialogScript script;
  // The first Execute meets Cancel and the second the file, which also switches the filter to 2;
  // filter numbers count from 1.
  script.Cancel().File(Path("数据.mdb"), 2);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), "before.mdb");
  EXPECT_EQ(script.Asked()[0].Kind, dkOpenFile);
  EXPECT_EQ(script.Asked()[0].Dialog, &dlg);
  EXPECT_EQ(script.Asked()[0].Caption, "打开");
  EXPECT_EQ(script.Asked()[0].Value, "before.mdb") << "the dialog starts from the file name";
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), Path("数据.mdb"));
  // A single choice also fills the list, so callers may read either Files or FileName.
  ASSERT_EQ(dlg.Files()->Count(), 1);
  EXPECT_EQ(dlg.Files()->Strings(0), Path("数据.mdb"));
  EXPECT_EQ(dlg.FilterIndex(), 2);
}

TEST_F(FileDialogFixture, ANameWithoutExtensionGetsTheDefaultOrTheChosenTypes) {
  struct Case {
    const char* DefaultExt;
    const char* Filter;
    int FilterIndex;
    const char* Typed;
    const char* Expected;
  };
  // A typed extension is kept, and a default with or without its dot works. The chosen type's
  // extension goes before the default: "chart" under filter 2 becomes chart.png, not chart.bmp. A
  // *.* type offers none, so the default is used, and with an empty default nothing is added even
  // if the type has an extension.
  const Case cases[] = {
      {"xls", "EXCEL文件(*.xls)|*.xls", 1, "合同", "合同.xls"},
      {"xls", "EXCEL文件(*.xls)|*.xls", 1, "合同.bak", "合同.bak"},
      {".fd3", "", 1, "report", "report.fd3"},
      {"bmp", "位图文件(*.bmp)|*.bmp|PNG|*.png", 2, "chart", "chart.png"},
      {"txt", "所有文件|*.*", 1, "notes", "notes.txt"},
      {"", "EXCEL文件(*.xls)|*.xls", 1, "合同", "合同"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    TSaveDialog dlg(nullptr);
    dlg.SetDefaultExt(c.DefaultExt);
    dlg.SetFilter(c.Filter);
    TDialogScript script;
    script.File(Path(c.Typed), c.FilterIndex);
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), Path(c.Expected));
  }
}

TEST_F(FileDialogFixture, RefusedNamesAreAskedForAgain) {
  String existing = Path("已有.xls");
  // The overwrite question is asked about a file that exists, so it is made beforehand.
  Touch(existing);
  {
    TSaveDialog dlg(nullptr);
    dlg.SetOptions(dlg.Options() + ofOverwritePrompt);
    TDialogScript script;
    // File, No, the same file again, Yes: two file requests and two boxes, which makes the four
    // requests counted below.
    script.File(existing).Button(IDNO).File(existing).Button(IDYES);
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), existing);
    ASSERT_EQ(script.Asked().size(), 4u);
    EXPECT_EQ(script.Asked()[1].Kind, dkMessageBox);
    EXPECT_EQ(script.Asked()[1].Text, existing + " 已存在。\n要替换它吗？");
    EXPECT_EQ(script.Asked()[1].Caption, "另存为") << "the dialog's own title, as it has none set";
    EXPECT_EQ(script.Asked()[2].Value, existing) << "asked again from the refused name";
  }
  {
    TOpenDialog dlg(nullptr);
    dlg.SetOptions(dlg.Options() + ofFileMustExist);
    TDialogScript script;
    // The missing file brings up a notice that is answered with OK, and then the dialog asks again
    // and accepts the existing file.
    script.File(Path("没有.mdb")).Button(IDOK).File(existing);
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), existing);
    EXPECT_EQ(script.Asked()[1].Text, Path("没有.mdb") + "\n找不到文件。\n请检查文件名是否正确，然后重试。");
    EXPECT_EQ(script.Asked()[1].Caption, "打开");
  }
  {
    TSaveDialog dlg(nullptr);
    dlg.SetOptions(dlg.Options() + ofPathMustExist);
    TDialogScript script;
    // The folder in this path was not made, so the name is refused. The notice and the repeated
    // file dialog then find an empty queue, and the dialog's cancel makes Execute return false.
    script.File(Path("缺少/a.xls"));  // then nothing: cancelled
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(script.Asked()[1].Text, Path("缺少/a.xls") + "\n路径不存在。\n请检查路径是否正确，然后重试。");
  }
  {
    // OnCanClose may refuse too.
    TSaveDialog dlg(nullptr);
    int asked = 0;
    dlg.OnCanClose = TCloseQueryEvent::Lambda([&](TObject* s, bool& can) {
      ++asked;
      // While the event runs, FileName already returns the candidate, so a handler can judge it
      // before the dialog accepts it.
      can = static_cast<TSaveDialog*>(s)->FileName() != Path("bad.xls");
    });
    TDialogScript script;
    script.File(Path("bad.xls")).File(Path("good.xls"));
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), Path("good.xls"));
    // The event ran once for each name offered, the refused one and the accepted one.
    EXPECT_EQ(asked, 2);
  }
}

// A file dialog opens in its InitialDir, else in the folder of its file name, else where the
// last file was chosen in this run.
TEST_F(FileDialogFixture, ADialogOpensWhereItsCallerSaysElseInTheFolderOfTheLastFileChosen) {
  {
    TSaveDialog first(nullptr);
    TDialogScript script;
    // The answer alone sets the remembered folder; the file itself is not created.
    script.File(Path("导出.xls"));
    ASSERT_TRUE(first.Execute());
  }
  // The remembered folder ends in a path delimiter, so one is added to the expected value.
  const String last = IncludeTrailingPathDelimiter(Dir.path().toStdString());
  EXPECT_EQ(LastDialogFolder(), last);
  QTemporaryDir other;
  const String elsewhere = other.path().toStdString();
  struct Case {
    String InitialDir, FileName, Folder;
  };
  // With neither folder given, the last one is used, and a bare file name counts as giving none.
  // InitialDir is used when the file name is bare, and otherwise the folder part of the file name.
  const Case cases[] = {
      {"", "", last},
      {"", "合同.xls", last},
      {elsewhere, "合同.xls", elsewhere},
      {"", elsewhere + "/合同.xls", elsewhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.InitialDir + " " + c.FileName);
    TOpenDialog dlg(nullptr);
    dlg.SetInitialDir(c.InitialDir);
    dlg.SetFileName(c.FileName);
    TDialogScript script;
    // Cancelling keeps each case from changing the remembered folder that the other cases depend
    // on.
    script.Cancel();
    EXPECT_FALSE(dlg.Execute());
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Folder, c.Folder);
  }
  EXPECT_EQ(LastDialogFolder(), last) << "a cancelled dialog chose nothing";
}

TEST_F(FileDialogFixture, SeveralFilesWhenMultiSelectIsAllowed) {
  TOpenDialog dlg(nullptr);
  dlg.SetOptions(dlg.Options() + ofAllowMultiSelect);
  TDialogScript script;
  // FileName returns the first of several chosen files, and Files holds them all in the order
  // given.
  script.Files({Path("a.txt"), Path("b.txt")});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.Files()->Count(), 2);
  EXPECT_EQ(dlg.FileName(), Path("a.txt"));
  EXPECT_EQ(dlg.Files()->Strings(1), Path("b.txt"));
}

TEST(OtherDialogs, FolderColourAndFontAnswers) {
  TDialogScript script;
  // The queue is shared by all the dialogs below. The two folder calls take Folder and Cancel. The
  // third finds the colour, which does not fit, and goes unanswered, so the colour waits for the
  // colour dialog and the font for the font dialog.
  script.Folder("/tmp/备份/").Cancel().Color(clNavy).Font([](TFont* f) {
    f->SetName("宋体");
    f->SetSize(40);
    f->SetStyle({fsBold});
  });
  String dir = "/home";
  EXPECT_TRUE(SelectDirectory("选择备份目录", "", dir));
  EXPECT_EQ(dir, "/tmp/备份") << "without the trailing separator";
  EXPECT_FALSE(SelectDirectory("选择备份目录", "", dir));
  EXPECT_EQ(dir, "/tmp/备份");
  EXPECT_EQ(script.Asked()[1].Value, "/tmp/备份") << "the picker starts at the current folder";
  // With no current folder the picker falls back to the root it was given.
  String none;
  EXPECT_FALSE(SelectDirectory("选择备份目录", "/srv", none)) << "the colour answer does not fit a folder";
  EXPECT_EQ(script.Asked()[2].Value, "/srv") << "else at the root";
  EXPECT_EQ(script.Unanswered(), 1);

  TColorDialog colour(nullptr);
  colour.SetColor(clRed);
  EXPECT_TRUE(colour.Execute());
  EXPECT_EQ(colour.Color(), clNavy);
  // The three folder requests come first, so this is request 3. It carries the chosen navy, not
  // the red the dialog was opened with.
  EXPECT_EQ(script.Asked()[3].Color, clNavy);

  TFontDialog font(nullptr);
  font.Font()->SetName("Arial");
  // The limit applies through this option: the scripted size of 40 comes back as 24.
  font.SetOptions(font.Options() + fdLimitSize);
  font.SetMaxFontSize(24);
  EXPECT_TRUE(font.Execute());
  EXPECT_EQ(font.Font()->Name(), "宋体");
  EXPECT_EQ(font.Font()->Size(), 24) << "kept within the limit";
  EXPECT_EQ(font.Font()->Style(), TFontStyles{fsBold});
  // A cancelled font dialog leaves the font alone.
  TDialogScript cancel;
  // This script is created while the earlier one is still alive and takes over from it, so the
  // dialog meets Cancel.
  cancel.Cancel();
  EXPECT_FALSE(font.Execute());
  EXPECT_EQ(font.Font()->Size(), 24);
}

TEST(OtherDialogs, ScriptsNestAndRestoreTheOuterOne) {
  TDialogScript outer;
  outer.Button(IDYES);
  {
    // The inner script answers while it exists. Its end brings back the outer one, whose IDYES has
    // not been used up.
    TDialogScript inner;
    inner.Button(IDNO);
    EXPECT_EQ(Application->MessageBox("a", "b", MB_YESNO), IDNO);
  }
  EXPECT_EQ(Application->MessageBox("a", "b", MB_YESNO), IDYES);
  // The outer script is still in place here, so dialogs remain hooked after the inner one has
  // gone.
  EXPECT_TRUE(DialogHooked());
}

// ================================================================ the real dialogs


TEST(RealDialogs, WithoutAHookTheMessageDialogShowsItsButtonsInOrderAndReturnsTheChosenOne) {
  // A script or recorder still in place would answer instead of the real dialog, and the callback
  // below would have nothing to act on.
  ASSERT_FALSE(DialogHooked());
  QStringList buttons;
  QString title;
  // The callback is set up before the call because MessageDlg does not return until its dialog is
  // closed, and the callback is what closes it.
  WhenDialogUp<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    // As the user sees them, left to right.
    std::vector<std::pair<int, QString>> placed;
    // Positions are mapped to the box, so they compare correctly whatever widget holds the button.
    // Sorting the pairs orders them by x, which gives the order on the screen and not that of
    // buttons().
    for (QAbstractButton* b : box->buttons()) placed.emplace_back(b->mapTo(box, QPoint(0, 0)).x(), b->text());
    std::sort(placed.begin(), placed.end());
    for (auto& p : placed) buttons << p.second;
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8("否(&N)")) b->click();
  });
  EXPECT_EQ(MessageDlg("保存修改吗？", mtConfirmation, mbYesNoCancel, 0), mrNo);
  EXPECT_EQ(title, QString::fromUtf8("确认"));
  EXPECT_EQ(buttons, (QStringList{QString::fromUtf8("是(&Y)"), QString::fromUtf8("否(&N)"), QString::fromUtf8("取消")}));

  // The box is closed without pressing a button; a set without Cancel then answers as No.
  WhenDialogUp<QMessageBox>([](QMessageBox* box) { box->reject(); });
  EXPECT_EQ(MessageDlg("x", mtWarning, {mbYes, mbNo}, 0), mrNo) << "closed: the No button's result";
}

namespace {

// The buttons of the dialog that is up, left to right, and its answer to one key.
struct TBoxSeen {
  QStringList Buttons;
};
// Must be called before the dialog is opened. Seen is held by reference and filled while the
// dialog is up, so it has to outlive the dialog.
void PressWhenUp(TBoxSeen& Seen, int QtKey) {
  WhenDialogUp<QMessageBox>([&Seen, QtKey](QMessageBox* box) {
    std::vector<std::pair<int, QString>> placed;
    for (QAbstractButton* b : box->buttons()) placed.emplace_back(b->mapTo(box, QPoint(0, 0)).x(), b->text());
    std::sort(placed.begin(), placed.end());
    for (auto& p : placed) Seen.Buttons << p.second;
    // The key goes straight to the box, so the test does not depend on which window has the
    // keyboard focus. The captions are read first because the key may close the box.
    QKeyEvent press(QEvent::KeyPress, QtKey, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
  });
}

QStringList Captions(std::initializer_list<const char*> Texts) {
  QStringList l;
  for (const char* t : Texts) l << QString::fromUtf8(t);
  return l;
}

}  // namespace

// A Chinese program's boxes show the system's Chinese buttons; the answers, the default
// button (Enter) and the cancel button (Escape) are those of the button sets.
TEST(RealDialogs, MessageBoxButtonsSpeakChineseAndEnterAndEscapeAnswerAsBefore) {
  ASSERT_FALSE(MessageBoxHooked());
  struct Case {
    int Flags;
    QStringList Buttons;
    int Enter, Escape;
  };
  // MB_DEFBUTTON2 moves Enter to the second button, so it answers No. Escape means Cancel where
  // there is one, No for a yes/no box, Abort for abort/retry/ignore and OK for a lone OK.
  const Case cases[] = {
      {MB_OK, Captions({"确定"}), IDOK, IDOK},
      {MB_OKCANCEL, Captions({"确定", "取消"}), IDOK, IDCANCEL},
      {MB_YESNO | MB_ICONWARNING, Captions({"是(&Y)", "否(&N)"}), IDYES, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, Captions({"是(&Y)", "否(&N)"}), IDNO, IDNO},
      {MB_YESNOCANCEL, Captions({"是(&Y)", "否(&N)", "取消"}), IDYES, IDCANCEL},
      {MB_ABORTRETRYIGNORE, Captions({"中止(&A)", "重试(&R)", "忽略(&I)"}), IDABORT, IDABORT},
      {MB_RETRYCANCEL, Captions({"重试(&R)", "取消"}), IDRETRY, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags);
    // A key closes the box, so each case is opened twice, once for Enter and once for Escape.
    for (auto [key, expected] : {std::pair{Qt::Key_Return, c.Enter}, std::pair{Qt::Key_Escape, c.Escape}}) {
      TBoxSeen seen;
      PressWhenUp(seen, key);
      EXPECT_EQ(Application->MessageBox("点击确定继续操作！", "提示", c.Flags), expected) << "key " << key;
      // Both lists are sorted, so this checks which buttons appear but not their places; the
      // message dialog test below compares the order too.
      std::sort(seen.Buttons.begin(), seen.Buttons.end());
      QStringList want = c.Buttons;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(seen.Buttons, want);
    }
  }
}

TEST(RealDialogs, MessageDialogButtonsSpeakChineseAndEnterAndEscapeAnswerAsBefore) {
  ASSERT_FALSE(DialogHooked());
  struct Case {
    TMsgDlgButtons Buttons;
    QStringList Captions;
    int Enter, Escape;
  };
  // The order on the screen comes from the set and not from how it was written: in the last case
  // Cancel is listed last but appears third, ahead of the three "all" buttons.
  const Case cases[] = {
      {{mbOK}, Captions({"确定"}), mrOk, mrOk},
      {mbOKCancel, Captions({"确定", "取消"}), mrOk, mrCancel},
      {{mbYes, mbNo}, Captions({"是(&Y)", "否(&N)"}), mrYes, mrNo},
      {mbYesNoCancel, Captions({"是(&Y)", "否(&N)", "取消"}), mrYes, mrCancel},
      {{mbYes, mbNo, mbAll, mbNoToAll, mbYesToAll, mbCancel},
       Captions({"是(&Y)", "否(&N)", "取消", "全部(&A)", "全部否(&O)", "全部是(&A)"}), mrYes, mrCancel},
  };
  for (const Case& c : cases) {
    for (auto [key, expected] : {std::pair{Qt::Key_Return, c.Enter}, std::pair{Qt::Key_Escape, c.Escape}}) {
      TBoxSeen seen;
      PressWhenUp(seen, key);
      EXPECT_EQ(MessageDlg("点击确定继续操作！", mtConfirmation, c.Buttons, 0), expected) << "key " << key;
      // The captions were gathered from left to right and are compared unsorted, so a change of
      // layout fails here.
      EXPECT_EQ(seen.Buttons, c.Captions) << "in the set's order";
    }
  }
}

TEST(RealDialogs, WithoutAHookInputAndFileDialogsShowAndReturnWhatWasChosen) {
  // The old value must already be in the field when the dialog appears; the callback then replaces
  // it and accepts.
  WhenDialogUp<QInputDialog>([](QInputDialog* d) {
    EXPECT_EQ(d->textValue(), QString::fromUtf8("旧值"));
    EXPECT_EQ(d->okButtonText(), QString::fromUtf8("确定"));
    EXPECT_EQ(d->cancelButtonText(), QString::fromUtf8("取消"));
    d->setTextValue(QString::fromUtf8("新值"));
    d->accept();
  });
  String v = "旧值";
  EXPECT_TRUE(InputQuery("改名", "名称：", v));
  EXPECT_EQ(v, "新值");

  QTemporaryDir dir;
  TSaveDialog save(nullptr);
  save.SetFilter("EXCEL文件(*.xls)|*.xls|所有文件|*.*");
  save.SetDefaultExt("xls");
  save.SetInitialDir(dir.path().toStdString());
  QStringList filters;
  WhenDialogUp<QFileDialog>([&](QFileDialog* d) {
    filters = d->nameFilters();
    d->selectFile(QString::fromUtf8("合同"));
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(d, "accept");
  });
  ASSERT_TRUE(save.Execute());
  // The name was chosen without an extension, and the real dialog's answer gets .xls just as a
  // scripted one does.
  EXPECT_EQ(save.FileName(), dir.filePath(QString::fromUtf8("合同.xls")).toStdString());
  ASSERT_EQ(filters.size(), 2);
  // The pattern is spelled out letter by letter, so a file ending in .XLS is listed too where file
  // names are case-sensitive.
  EXPECT_TRUE(filters[0].contains("*.[xX][lL][sS]")) << filters[0].toStdString() << ": any case matches";

  // The same dialog object is run again and cancelled; the name from the first run must survive.
  WhenDialogUp<QFileDialog>([](QFileDialog* d) { d->reject(); });
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName(), dir.filePath(QString::fromUtf8("合同.xls")).toStdString());
}

// What the toolkit's file dialog remembers (its folders) goes into the settings folder of the
// moment: after the folder changed, the one given up is not made again.
TEST(RealDialogs, TheFileDialogRemembersIntoTheSettingsFolderOfTheMoment) {
  const char* was = std::getenv("XDG_CONFIG_HOME");
  // The value is copied before the environment is changed, because setenv may make the pointer
  // from getenv invalid. Afterwards the pointer is used just to tell whether the variable was set.
  const std::string before = was ? was : "";
  // Opening the real dialog and cancelling it is enough to make the toolkit write its settings.
  auto ask = [] {
    WhenDialogUp<QFileDialog>([](QFileDialog* d) { d->reject(); });
    TSaveDialog save(nullptr);
    EXPECT_FALSE(save.Execute());
  };
  // The path is kept outside the block because the folder goes away with the object at the block's
  // end.
  std::string first;
  {
    TempFolder a;
    first = a.Path();
    ::setenv("XDG_CONFIG_HOME", a.Path().c_str(), 1);
    ask();
    EXPECT_TRUE(a.Exists("QtProject.conf"));
  }
  TempFolder b;
  ::setenv("XDG_CONFIG_HOME", b.Path().c_str(), 1);
  // This second dialog would bring the first folder back if the toolkit still wrote to the place
  // it used before.
  ask();
  EXPECT_TRUE(b.Exists("QtProject.conf"));
  EXPECT_FALSE(std::filesystem::exists(first)) << "the folder given up stays gone";
  // A variable that was not set is removed again instead of being left empty, so later tests find
  // the environment as it was.
  if (was) ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

// A box the caller gives no title shows its kind's title on the screen.
TEST(RealDialogs, AnUntitledBoxShowsTheTitleOfItsIcon) {
  ASSERT_FALSE(MessageBoxHooked());
  QString title;
  WhenDialogUp<QMessageBox>([&](QMessageBox* box) {
    // The title is read before the box is rejected; what the call returns does not matter here.
    title = box->windowTitle();
    box->reject();
  });
  MessageBox(0, "无法写入文件", "", MB_OK | MB_ICONERROR);
  EXPECT_EQ(title, QString::fromUtf8("错误"));
}

// The rows of a file dialog's list under its folder, once the toolkit has listed at least
// Rows of them: the listing comes from a thread of the toolkit's a moment after the dialog shows.
// The bound only ends a wait that would never end.
static int ListedRows(QTreeView* View, int Rows) {
  QAbstractItemModel* model = View->model();
  QElapsedTimer wait;
  wait.start();
  // Waiting handles events in slices of up to 20 ms, because the rows arrive through the event
  // loop and a plain sleep would hold them back.
  while (model->rowCount(View->rootIndex()) < Rows && wait.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The count is returned even after the time ran out, so the caller's check fails with a number
  // instead of the test hanging.
  return model->rowCount(View->rootIndex());
}

// The toolkit's own Save dialog speaks the program's language: title, buttons, labels, tool tips
// and column titles are Chinese. It opens in the folder of the last file chosen.
TEST(RealDialogs, TheToolkitsSaveDialogSpeaksChinese) {
  QTemporaryDir dir;
  // This is the one file the list should show, and it gives the size and type columns something to
  // say.
  std::ofstream(dir.filePath(QString::fromUtf8("员工.xls")).toStdString()) << "x";
  {
    // A scripted choice makes this folder the last one used; its file is not created, so the
    // listing stays at one row. The block ends the script, so the next dialog is a real one.
    TSaveDialog earlier(nullptr);
    TDialogScript script;
    script.File(dir.filePath(QString::fromUtf8("客户.xls")).toStdString());
    ASSERT_TRUE(earlier.Execute());
  }
  TSaveDialog save(nullptr);
  save.SetFilter("EXCEL文件(*.xls)|*.xls");
  save.SetFileName("项目合同");
  QString title, folder;
  QStringList buttons, english;
  bool saved = false;
  int listed = 0;
  WhenDialogUp<QFileDialog>([&](QFileDialog* d) {
    title = d->windowTitle();
    folder = d->directory().absolutePath();
    auto check = [&](const QString& text) {
      if (HasLatinWord(text)) english << text;
    };
    // Hidden buttons are left out, as the user does not see their captions.
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->isVisible()) buttons << b->text();
    english << EnglishShown(d);
    // The folder's listing comes a moment later: its file shows its size and type in words too.
    if (auto* view = d->findChild<QTreeView*>(); view && view->model()) {
      // Row 0 is read below, so the listing must have arrived: a missing row would give empty
      // texts, and those would pass as free of English.
      listed = ListedRows(view, 1);
      for (int c = 0; c < view->model()->columnCount(); ++c) {
        check(view->model()->headerData(c, Qt::Horizontal).toString());
        // Column 0 is skipped because it holds the file's name, whose extension is in Latin
        // letters anyway.
        if (c > 0) check(view->model()->index(0, c, view->rootIndex()).data().toString());
      }
    }
    // Saving an image does not create its folder, so the folder is made first.
    QDir().mkpath("screens");
    saved = d->grab().toImage().save("screens/save_dialog.png");
    d->reject();
  });
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(title, QString::fromUtf8("另存为"));
  // The name set above has no folder part and InitialDir is empty, so the dialog has to use the
  // remembered folder.
  EXPECT_EQ(folder, dir.path()) << "where the last file was chosen";
  EXPECT_TRUE(buttons.contains(QString::fromUtf8("保存(&S)"))) << buttons.join(" | ").toStdString();
  EXPECT_TRUE(buttons.contains(QString::fromUtf8("取消"))) << buttons.join(" | ").toStdString();
  EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
  EXPECT_EQ(listed, 1) << "the folder's one spreadsheet";
  EXPECT_TRUE(saved);
}

// The file list of each file dialog the program shows (另存为, 打开, and the print dialog's
// 打印到文件, a save dialog of its own title) names every entry's kind in Chinese (a folder's, which
// the toolkit words in English, and a file's, which it names by its content from the system's
// file types), and every column is wide enough for its whole text: nothing is cut to "2026/1…".
TEST(RealDialogs, TheFileListNamesEveryKindInChineseAndShowsWholeDates) {
  QTemporaryDir dir;
  const QString sub = dir.filePath(QString::fromUtf8("合同扫描件"));
  const QString text = dir.filePath(QString::fromUtf8("说明.txt"));
  ASSERT_TRUE(QDir().mkpath(sub));
  std::ofstream(text.toStdString()) << "合同说明";
  // A date of the widest kind: two-digit month, day and hour.
  const QDateTime when(QDate(2026, 12, 28), QTime(23, 58));
  // Both entries get the same time, so one expected text serves for the folder and the file. It is
  // set after both were made, since creating them stamps the current time.
  for (const QString& path : {sub, text}) {
    // utimes takes the access time first and then the modification time, each in seconds and
    // microseconds.
    struct timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimes(path.toLocal8Bit().constData(), times), 0);
  }
  // The Chinese locale's short date and time: year/month/day, then hours and minutes.
  const std::string wholeDate = "2026/12/28 23:58";
  // Keyed by name, so the order in which the dialog lists folders and files does not matter. Each
  // entry holds the kind and the date.
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {"合同扫描件", {"文件夹", wholeDate}},
      {"说明.txt", {"纯文本文档", wholeDate}},
  };
  TSaveDialog save(nullptr);
  TOpenDialog open(nullptr);
  TSaveDialog printToFile(nullptr);
  printToFile.SetTitle("打印到文件");
  // The save dialogs fit in a table of TOpenDialog pointers because TSaveDialog derives from it,
  // so one loop serves all three.
  const std::pair<TOpenDialog*, const char*> dialogs[] = {{&save, "另存为"}, {&open, "打开"}, {&printToFile, "打印到文件"}};
  int shot = 0;
  for (const auto& [dialog, title] : dialogs) {
    SCOPED_TRACE(title);
    ++shot;
    // The dialog starts a folder above; the user goes to the files.
    dialog->SetInitialDir(QFileInfo(dir.path()).absolutePath().toStdString());
    TFileListShown shown;
    WhenDialogUp<QFileDialog>([&](QFileDialog* d) {
      // The list is read while the dialog is up, and the number gives each dialog its own name,
      // file_list_1 to file_list_3.
      shown = ReadFileList(d, dir.path(), QStringLiteral("file_list_%1").arg(shot));
      d->reject();
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(shown.Title, QString::fromUtf8(title));
    EXPECT_TRUE(shown.English.isEmpty()) << shown.English.join(" | ").toStdString();
    EXPECT_TRUE(shown.Cut.isEmpty()) << shown.Cut.join(" | ").toStdString();
    std::map<std::string, std::pair<std::string, std::string>> rows;
    // Columns 0, 2 and 3 are name, kind and date; column 1 is passed over, so it plays no part in
    // the comparison.
    for (const QStringList& row : shown.Rows) rows[row[0].toStdString()] = {row[2].toStdString(), row[3].toStdString()};
    // Comparing the whole map also catches an extra or a missing row.
    EXPECT_EQ(rows, expected);
  }
}
