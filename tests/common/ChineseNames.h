#pragma once
// Names a Chinese user sorts (single- and multi-character, mixed with Latin letters of both
// cases and digits), and the order a Chinese reader expects of them, worked out outside the
// program: every Chinese character here is a GB2312 level-1 character, which the program's
// collation orders as GB2312's codes do (pinyin order under the readings of names). Python
// sorts them by their GB2312 bytes, ASCII letters folded to lower case (the orders tested do
// not regard case; no two names differ in case alone).
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

inline const std::vector<String>& ChineseNames() {
  static const std::vector<String> names = {
      "张三", "李四",  "王五",  "赵云", "刘备",   "陈",    "杨",     "黄",    "周",  "吴",    "徐",    "孙",
      "马",   "朱",    "胡",    "郭",   "何",     "林",    "罗",     "高",    "郑",  "梁",    "谢",    "宋",
      "唐",   "韩",    "冯",    "邓",   "曹",     "彭",    "王小明", "王",    "李",  "李明",  "张",    "Li",
      "wang", "Zhang", "ABC公司", "abd", "10号楼", "9号楼", "2号",    "张a",   "张B", "刘1",   "X光",
  };
  return names;
}

// Names sorted by Python with the key Key (a Python expression of the name s).
inline std::vector<String> OrderedByPython(const std::vector<String>& Names, const String& Key) {
  TempFolder dir;
  String text;
  for (const String& n : Names) text += n + "\n";
  dir.Write("names.txt", text);
  dir.Write("order.py",
            "import sys\n"
            "names = open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]\n"
            "out = sorted(names, key=lambda s: " + Key + ")\n"
            "open(sys.argv[2], 'w', encoding='utf-8', newline='').write(''.join(n + '\\n' for n in out))\n");
  TCommandRun run =
      RunCommand("/usr/bin/python3 " + Quoted(dir / "order.py") + " " + Quoted(dir / "names.txt") + " " + Quoted(dir / "order.txt"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<String> order;
  String all = dir.Read("order.txt");
  for (std::size_t at = 0, end; (end = all.find('\n', at)) != String::npos; at = end + 1) order.push_back(all.substr(at, end - at));
  return order;
}

// Names in pinyin order, computed by Python from their GB2312 bytes.
inline std::vector<String> PinyinOrderOf(const std::vector<String>& Names) {
  return OrderedByPython(Names, "s.lower().encode('gb2312')");
}

inline const std::vector<String>& ChineseNamesInPinyinOrder() {
  static const std::vector<String> order = PinyinOrderOf(ChineseNames());
  return order;
}
