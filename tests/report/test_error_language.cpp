// The errors a report author and a user meet through the platform, each by the path that raises
// it (a report's script, a picture or document a script loads, the database the program opens,
// a report file that does not read), in the program's one language: each expected text is the
// message in full as the user reads it.
#include "TempFolder.h"
#include "core/Exceptions.h"
#include "data/ADOConnection.h"
#include "report/model/frxReport.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The message of what Run raised; "(nothing raised)" when it ran through.
String RaisedBy(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

class ErrorLanguage : public ::testing::Test {
protected:
  TfrxReport Report{nullptr};
  TempFolder Dir;

  void SetUp() override { Report.EngineOptions()->SetNewSilentMode(simSilent); }

  // Runs Program as the report's script; a compile error fails the test.
  std::function<void()> Script(const String& Program) {
    return [this, Program] {
      Report.SetScriptLanguage("PascalScript");
      Report.ScriptText()->SetText(Program);
      ASSERT_TRUE(Report.CompileReportScript()) << Report.Errors()->Text() << "\n" << Program;
      Report.Script()->RunProgram();
    };
  }
  // Opens the database file Name of the test's folder as the program opens its own.
  std::function<void()> OpenDatabase(const String& Name) {
    return [this, Name] {
      TADOConnection connection(nullptr);
      connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Dir / Name);
      connection.Open();
    };
  }
};

TEST_F(ErrorLanguage, WhatTheScriptsDataAndFilesRaiseIsChinese) {
  // A bitmap file whose header ends where its picture's header should begin; a text that is no
  // document of any kind.
  Dir.Write("short.bmp", String("BM") + String(12, '\0'));
  Dir.Write("notes.txt", "这不是 XML");
  Dir.Write("notes.mdb", "这不是数据库");
  Dir.Write("damaged.fr3", "<?xml version=\"1.0\"?><TfrxReport <Page1>");
  struct TCase {
    const char* What;
    std::function<void()> Run;
    String Expected;
  };
  const TCase cases[] = {
      {"a day that does not exist", Script("begin EncodeDate(2020, 13, 1) end."), "日期编码参数无效"},
      {"a time that does not exist", Script("begin EncodeTime(25, 0, 0, 0) end."), "时间编码参数无效"},
      {"an automation class nobody registered", Script("begin CreateOleObject('No.Such') end."), "无效的类字符串"},
      {"a string list read past its end",
       Script("var l: TStringList; begin l := TStringList.Create; l.Add('a'); ShowMessage(l[5]) end."),
       "列表索引越界 (5)"},
      {"an object assigned what it cannot take",
       Script("var l: TStringList; f: TFont; begin l := TStringList.Create; f := TFont.Create; l.Assign(f) end."),
       "无法把 TFont 赋值给 TStringList"},
      {"a number that is none", Script("begin StrToInt('12a') end."), "'12a' 不是有效的整数值"},
      {"the root of a negative number", Script("begin Sqrt(-1) end."), "无效的浮点运算"},
      {"a format that does not fit its argument", Script("begin Format('%d', ['x']) end."),
       "格式 '%d' 无效或与参数不匹配"},
      {"a picture of an unknown kind",
       Script("var p: TPicture; begin p := TPicture.Create; p.LoadFromFile('" + Dir / "plan.xyz" + "') end."),
       "未知的图片文件扩展名 (.xyz)"},
      {"a bitmap whose header is cut short",
       Script("var b: TBitmap; begin b := TBitmap.Create; b.LoadFromFile('" + Dir / "short.bmp" + "') end."),
       "位图图像无效：文件头不完整"},
      {"a document that is no XML",
       Script("var d: TfsXMLDocument; begin d := TfsXMLDocument.Create; d.LoadFromFile('" + Dir / "notes.txt" +
              "') end."),
       "文件格式无效"},
      {"a missing database", OpenDatabase("missing.mdb"), "数据库文件“" + Dir / "missing.mdb" + "”不存在"},
      {"a file that is no database", OpenDatabase("notes.mdb"),
       "无法打开数据库文件“" + Dir / "notes.mdb" + "”。这不是数据库文件。请用备份恢复数据库。"},
      {"a damaged report file", [this] { Report.LoadFromFile(Dir / "damaged.fr3"); },
       Dir / "damaged.fr3" + ": 文件格式无效"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(RaisedBy(c.Run), c.Expected);
  }
}

}  // namespace
