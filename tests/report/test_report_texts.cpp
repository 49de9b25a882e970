// The report library's text table: lookups by key, the line format of blocks and language
// files, the built-in blocks and the script messages, image lists and help topics.
#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/ImgList.h"
#include "gui/Pictures.h"
#include "TempFolder.h"
#include "report/common/frxChm.h"
#include "report/common/frxRes.h"
#include "report/common/frxrcClass.h"
#include "report/common/frxrcExports.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/window/frxStdWizard.h"
#include "report/designer/base/frxrcDesgn.h"
#include "report/designer/base/frxrcDesgnEditors.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "script/fs_iconst.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// A window class named as the designer's, in other letter case.
class TFRXDESIGNERFORM : public TObject {
  KELM_CLASS(TFRXDESIGNERFORM, TObject)
};
KELM_PUBLISH(TFRXDESIGNERFORM) {}

namespace {

// The key=text entries of a block in their order (section lines left out).
std::vector<std::pair<String, String>> EntriesOf(const String& Block) {
  // A section line such as "======== TfrxPrintDialog ========" needs no test of its own: its first
  // '=' stands at 0, so the condition below drops it with the keyless lines.
  std::vector<std::pair<String, String>> entries;
  TStringList lines;
  lines.SetText(Block);
  for (int i = 0; i < lines.Count(); ++i) {
    String line = lines[i];
    std::size_t eq = line.find('=');
    // The first '=' splits the line, so "a=b=c" gives the key "a" and the text "b=c". A line with
    // nothing after the sign is left out too, as MergeLines is expected to do.
    if (eq != String::npos && eq > 0 && eq + 1 < line.size()) entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return entries;
}

// Order and repeated keys are kept, so a caller can compare the whole sequence or find a key given
// twice.
std::vector<String> KeysOf(const String& Block) {
  std::vector<String> keys;
  for (const auto& entry : EntriesOf(Block)) keys.push_back(entry.first);
  return keys;
}

// Both ends are included: Range(1, 9) gives nine keys, "1" to "9". With From above To the result
// is empty.
std::vector<String> Range(int From, int To) {
  std::vector<String> keys;
  for (int i = From; i <= To; ++i) keys.push_back(std::to_string(i));
  return keys;
}

TEST(ReportTexts, LookupsIgnoreCaseAndMissingKeysAnswerThemselves) {
  TfrxResources r;
  EXPECT_EQ(r.TextOf("prInvProp"), "prInvProp");
  r.PutText("mbError", "错误");
  // The same key in other case replaces the text instead of adding an entry, hence the count of 1
  // below.
  r.PutText("MBERROR", "Error");
  EXPECT_EQ(r.Count(), 1);
  EXPECT_EQ(r.TextOf("mberror"), "Error");
}

TEST(ReportTexts, LinesOfABlock) {
  TfrxResources r;
  // The text mixes CR LF with bare LF, and holds a line without a key, one without a text, one
  // without '=', a section line and a repeated key. Three entries must come out of it.
  r.MergeLines("a=b=c\r\n k = v\n=x\rk=\nnone\r\n======== TfrxPrintDialog ========\r\nrep=1\r\nrep=2");
  EXPECT_EQ(r.TextOf("a"), "b=c");
  // Blanks around the key and the text are kept, so "k" is a different key from " k " and, with
  // "k=" skipped, answers with itself.
  EXPECT_EQ(r.TextOf(" k "), " v");
  EXPECT_EQ(r.TextOf("k"), "k");
  EXPECT_EQ(r.TextOf("rep"), "2");
  EXPECT_EQ(r.Count(), 3);  // a, " k ", rep
}

TEST(ReportTexts, BuiltInBlocksHoldTheirKeysInOrder) {
  std::vector<String> expected = Range(1, 9);
  auto add = [&](std::vector<String> more) { expected.insert(expected.end(), more.begin(), more.end()); };
  add(Range(100, 142));
  add({"150", "151", "152", "zmPageWidth", "zmWholePage"});
  add(Range(200, 211));
  add({"ppAll", "ppOdd", "ppEven"});
  add(Range(300, 305));
  add(Range(400, 414));
  add(Range(500, 510));
  add({"mbConfirm", "mbError", "mbInfo", "xrCantFindClass", "prVirtual", "prDefault", "prCustom", "enUnconnHeader",
       "enUnconnGroup", "enUnconnGFooter", "enBandPos", "dbNotConn", "dbFldNotFound", "clDSNotIncl", "clUnknownVar",
       "clScrError", "clDSNotExist", "clErrors", "clExprError", "clFP3files", "clSaving", "clCancel", "clClose",
       "clPrinting", "clLoading", "clPageOf", "clFirstPass", "clNoPrinters", "clDecompressError", "prRunningFirst",
       "prRunning", "prPrinting", "prExporting", "uCm", "uInch", "uPix", "uChar", "crFillMx", "crBuildMx"});
  // The script messages close the block in the order of the TfsMessage values, so a new message
  // has to be added to both at the same place.
  for (int m = 0; m < fsMessageCount; ++m) expected.push_back(fsMessageKey(static_cast<TfsMessage>(m)));
  EXPECT_EQ(KeysOf(ReportResourceBlock()), expected);
  // The keys listed above come to 143, which leaves 17 for the script messages. The fixed total
  // also notices a message that was added to the enumeration and the block alike.
  EXPECT_EQ(expected.size(), 160u);
  // The progress section has no entries and the next section line follows at once. The comparison
  // of keys can't see this, as EntriesOf drops section lines.
  EXPECT_NE(String(ReportResourceBlock()).find("======== TfrxProgress ========\r\n========"), String::npos);

  std::vector<String> exports = KeysOf(ExportResourceBlock());
  EXPECT_EQ(exports.size(), 158u);
  std::set<String> distinct(exports.begin(), exports.end());
  // A set holds a repeated key once, so equal sizes mean that no key occurs twice in the block.
  EXPECT_EQ(distinct.size(), exports.size());
}

// Blocks that share a key give it the same text, so what a window shows does not depend on
// which of them was merged last; the designer's cross-tab progress texts are the one
// replacement meant.
TEST(ReportTexts, BlocksThatShareAKeyGiveItTheSameText) {
  const std::pair<const char*, const char*> blocks[] = {
      {"report", ReportResourceBlock()},         {"export", ExportResourceBlock()},
      {"designer", DesignerResourceBlock()},      {"designer editors", DesignerEditorsResourceBlock()},
      {"report dialogs", ReportDialogsResourceBlock()}, {"inspector", InspectorResourceBlock()},
      {"data tree", DataTreeResourceBlock()},     {"wizard", WizardResourceBlock()},
  };
  // Keys are upper-cased because the table ignores case: two spellings of one key would overwrite
  // each other there and must meet here.
  std::map<String, std::pair<String, String>> first;  // upper-cased key: block, text
  int shared = 0;
  for (const auto& [block, lines] : blocks)
    for (const auto& [key, text] : EntriesOf(lines)) {
      // When the key is already present, emplace changes nothing and returns the existing entry,
      // so each later block is compared with the first one that gave the key.
      auto [at, added] = first.emplace(UpperCase(key), std::make_pair(String(block), text));
      if (added) continue;
      ++shared;
      if (SameText(key, "crFillMx") || SameText(key, "crBuildMx")) continue;
      EXPECT_EQ(text, at->second.second) << key << " in the " << block << " block and the " << at->second.first
                                         << " block";
    }
  // Without a shared key the loop would compare nothing and still pass.
  EXPECT_GT(shared, 0);
  EXPECT_EQ(ReportResources()->TextOf("2100"), "数据树");
  EXPECT_EQ(ReportResources()->TextOf("fkNumber"), "数字");
}

// No merge is called here: the shared table must already hold the blocks when it is first asked
// for. Text 8302 begins with a blank, which must survive the merge.
TEST(ReportTexts, StartUpMergesTheBlocksAndRefreshesTheScriptMessages) {
  TfrxResources* r = ReportResources();
  struct Case { const char* key; const char* text; };
  const Case cases[] = {
      {"1", "确定"}, {"5", "页:"}, {"9", "输入页数/文件范围，并以逗号分隔(例如:1,3,5-12)"}, {"101", "打印"},
      {"102", "打印"}, {"150", "全屏"}, {"303", "替换为"}, {"500", "打印t"}, {"mbConfirm", "确认"},
      {"mbInfo", "资讯"}, {"xrCantFindClass", "不明的类别"}, {"dbNotConn", "数据库 %s 未连接至数据库"},
      {"clScrError", "Script 错误在 %s: %s"}, {"clPageOf", "页 %d / %d"}, {"prRunning", "正在准备第 %d 页"},
      {"uChar", "chr"}, {"8302", " 导出属性"}, {"clErrors", "发生下列的错误:"}, {"5000", "密码"}, {"5001", "输入密码:"},
  };
  for (const Case& c : cases) EXPECT_EQ(r->TextOf(c.key), c.text) << c.key;
  EXPECT_EQ(ResourceText(2), "取消");
  // fsMessage reads the script library's own messages, so a Chinese text here shows that the
  // table's entries were passed on to it. The %s stays in place.
  EXPECT_EQ(fsMessage(fsLangNotFound), "找不到 '%s' 语言");
  EXPECT_EQ(fsMessage(fsClassError), "类(Class) %s 没有预设的属性");
}

TEST(ReportTexts, ALanguageStreamReplacesTheTable) {
  // Loading a language into the local table also changes the script messages, which are shared by
  // the whole program. The guard sets them again from the shared table, so that later tests find
  // the built-in texts.
  TScopeExit restore([] { ReportResources()->RefreshScriptMessages(); });
  TfrxResources r;
  r.PutText("old", "x");
  // Without a byte order mark the stream is read as GBK; the second stream below starts with the
  // UTF-8 mark and is read as UTF-8.
  String gbk = Utf8ToGbk("mbError=错误\r\n");
  TStringStream gbkStream(gbk);
  r.LoadLanguageStream(&gbkStream);
  EXPECT_EQ(r.TextOf("mbError"), "错误");
  // The load replaces the entries instead of adding to them, so "old" is gone and answers with
  // itself.
  EXPECT_EQ(r.TextOf("old"), "old");
  // The loaded language has no script messages, so each of them falls back to its key and none
  // keeps the text it had before.
  for (int m = 0; m < fsMessageCount; ++m) {
    auto key = static_cast<TfsMessage>(m);
    EXPECT_EQ(fsMessage(key), fsMessageKey(key));
  }
  // The escape \xBF ends before 'S' only because 'S' is no hexadecimal digit; a key beginning with
  // A to F would need the literal split there.
  TStringStream utf8("\xEF\xBB\xBFSForError=循环变量\r\n");
  r.LoadLanguageStream(&utf8);
  EXPECT_EQ(fsMessage(fsForError), "循环变量");
  // A file that does not exist raises nothing and leaves the loaded entries as they were.
  r.LoadLanguageFile("/no/such/file.frc");
  EXPECT_EQ(r.TextOf("SForError"), "循环变量");
}

TEST(ReportTexts, LanguagesAreTheFrcFilesBesideTheProgram) {
  TempFolder dir;
  // The extension counts in either case and only the last one is cut off, so "a.frc.frc" becomes
  // "A.frc". Names come back with a capital first and small letters after it.
  for (const char* name : {"CHINESE.FRC", "a.frc.frc", "english.frc", "notes.txt"}) dir.Write(name, "");
  SetProgramPath(dir / "kelm");
  // Declared after the folder, the guard runs before it goes, so the program path does not outlive
  // the folder it points to.
  TScopeExit restore([] { SetProgramPath(""); });
  TfrxResources r;
  EXPECT_EQ(r.Languages()->CommaText(), "A.frc,Chinese,English");
}

// A strip of W x 16 whose cells are filled with the given colours on a teal background.
void FillStrip(TBitmap& Strip, std::initializer_list<TColor> Colours) {
  Strip.SetPixelFormat(pf24bit);
  Strip.SetSize(16 * static_cast<int>(Colours.size()), 16);
  int x = 0;
  for (TColor c : Colours) {
    Strip.Canvas()->Brush()->SetColor(TColor(0x808000));
    Strip.Canvas()->FillRect(TRect{x, 0, x + 16, 16});
    Strip.Canvas()->Brush()->SetColor(c);
    // FillRect leaves out the right and bottom edges, so the square covers pixels 2 to 13 of its
    // cell, with a teal border of two pixels on each side.
    Strip.Canvas()->FillRect(TRect{x + 2, 2, x + 14, 14});
    x += 16;
  }
}

TColor PictureCentre(TCustomImageList* List, int Index) {
  TBitmap b;
  EXPECT_TRUE(List->GetBitmap(Index, &b));
  // Pixel (8, 8) lies well inside the square that FillStrip draws, so it gives the cell's own
  // colour and not the background.
  return b.Canvas()->Pixels(8, 8);
}

TEST(ReportTexts, ImageListsComeFromTheStripsAndToolPicturesPair) {
  TfrxResources r;
  EXPECT_EQ(r.ToolImages()->Count(), 100);
  EXPECT_EQ(r.DisabledToolImages()->Count(), 100);
  EXPECT_EQ(r.PaletteImages()->Count(), 60);
  EXPECT_EQ(r.PaletteImages()->Width(), 22);
  EXPECT_EQ(r.PreviewImages()->Count(), 25);

  TBitmap pair;
  FillStrip(pair, {clRed, clWhite});
  // With false the pair is added behind the 100 pictures already there: the red cell becomes
  // number 100 of the normal list, the white one number 100 of the disabled list.
  r.LoadToolImages(&pair, false);
  ASSERT_EQ(r.ToolImages()->Count(), 101);
  ASSERT_EQ(r.DisabledToolImages()->Count(), 101);
  EXPECT_EQ(PictureCentre(r.ToolImages(), 100), clRed);
  EXPECT_EQ(PictureCentre(r.DisabledToolImages(), 100), TColor(0xE0E0E0));  // white turns grey
  // With true both lists' old pictures make way first, so one picture is left instead of 102.
  r.LoadToolImages(&pair, true);
  EXPECT_EQ(r.ToolImages()->Count(), 1);
}

TEST(ReportTexts, HelpTopicsByWindowClass) {
  TfrxResources r;
  TFRXDESIGNERFORM designer;
  // The class name is matched without regard to case; a null component or a class without a topic
  // gets the help file alone.
  EXPECT_EQ(r.HelpPathFor(&designer), "ZEVoda.chm::/Designer/Designer.htm");
  EXPECT_EQ(r.HelpPathFor(nullptr), "ZEVoda.chm");
  TStringList unknown;
  EXPECT_EQ(r.HelpPathFor(&unknown), "ZEVoda.chm");

  EXPECT_FALSE(HtmlHelpAvailable());
  r.ShowHelpFor(nullptr);  // no entry point: nothing happens
  String seen;
  int command = 0;
  SetHtmlHelpEntry([&](std::uintptr_t, const String& Path, int Command, std::intptr_t) {
    seen = Path;
    command = Command;
  });
  // The entry holds references to seen and command, so it must be removed before they go out of
  // scope; the guard, declared after them, runs first.
  TScopeExit reset([] { SetHtmlHelpEntry(nullptr); });
  r.ShowHelpFor(&unknown);
  EXPECT_EQ(seen, "ZEVoda.chm");
  EXPECT_EQ(command, 1);
  r.ShowHelpFor(&designer);
  EXPECT_EQ(seen, "ZEVoda.chm::/Designer/Designer.htm");
}

}  // namespace
