#pragma once
// Files the program must refuse as a database, each made as a user's would be: by the stock
// sqlite3 command, in its default journal mode (a rollback journal, no write-ahead log). And a
// folder's files byte for byte, to show that a refused file, and the folder around it, stayed as
// they were.
#include "RunCommand.h"

#include "core/FileUtils.h"
#include "core/SysUtils.h"

#include <map>

// Runs Sql on File with the sqlite3 command: '' when it succeeded, else what it said.
inline String StockSqlite(const String& File, const String& Sql) {
  TCommandRun r = RunCommand("sqlite3 " + Quoted(File) + " " + Quoted(Sql));
  return r.ExitCode == 0 ? String() : "sqlite3 " + Sql + ": " + IntToStr(r.ExitCode) + " " + r.Output;
}

// The kinds of file a database open refuses.
enum class TStockFile {
  Empty,        // 0 bytes: what the command leaves of a file it only opened
  NoDatabase,   // a text file under the database's name
  NoTables,     // a database whose only table was dropped again
  NewerFormat,  // a database whose header says a later SQLite wrote its schema (format 5)
};

// Each kind with the reason the program gives a user for refusing it.
struct TStockRefusal {
  TStockFile Kind;
  const char* What;
  const char* Reason;
};
inline constexpr TStockRefusal kStockRefusals[] = {
    {TStockFile::Empty, "an empty file", "文件是空的，不是数据库文件。请用备份恢复数据库。"},
    {TStockFile::NoDatabase, "a text file", "这不是数据库文件。请用备份恢复数据库。"},
    {TStockFile::NoTables, "a database without tables", "数据库中没有任何数据表。请用备份恢复数据库。"},
    {TStockFile::NewerFormat, "a database of a later format",
     "数据库文件由较新版本的数据库软件写成，本程序无法读取。请用备份恢复数据库。"},
};

// Makes File (replaced) of Kind; '' when it was made, else why not.
inline String MakeStockFile(TStockFile Kind, const String& File) {
  for (const char* side : {"", "-journal", "-wal", "-shm"}) DeleteFile(File + side);
  switch (Kind) {
    case TStockFile::Empty: return StockSqlite(File, "select 1");
    case TStockFile::NoDatabase: WriteFileAtomic(File, "合同清单\r\n这不是数据库。\r\n"); return "";
    case TStockFile::NoTables: return StockSqlite(File, "create table t (a); drop table t;");
    case TStockFile::NewerFormat: {
      if (String failed = StockSqlite(File, "create table t (a); insert into t values (1);"); !failed.empty()) return failed;
      // The schema format number, a big-endian word at byte 44 of the header: 1 to 4 are read.
      String bytes;
      if (!ReadFileToString(File, bytes) || bytes.size() < 100) return "not read back";
      bytes[47] = 5;
      WriteFileAtomic(File, bytes);
      return "";
    }
  }
  return "no such kind";
}

// Copies the database Source into File (replaced) as the stock command would keep it: one file
// in the default journal mode. '' when it was made, else why not.
inline String CopyAsStockFile(const String& Source, const String& File) {
  for (const char* side : {"", "-journal", "-wal", "-shm"}) DeleteFile(File + side);
  if (String failed = StockSqlite(Source, ".backup \"" + File + "\""); !failed.empty()) return failed;
  return StockSqlite(File, "PRAGMA journal_mode=DELETE");
}

// Every file of a folder (not its subfolders) with its bytes.
inline std::map<String, String> FolderBytes(const String& Folder) {
  std::map<String, String> files;
  TSearchRec f;
  for (int rc = FindFirst(IncludeTrailingPathDelimiter(Folder) + "*", faAnyFile, f); rc == 0; rc = FindNext(f)) {
    if (f.Attr & faDirectory) continue;
    String bytes;
    ReadFileToString(IncludeTrailingPathDelimiter(Folder) + f.Name, bytes);
    files[f.Name] = bytes;
  }
  FindClose(f);
  return files;
}
