#pragma once
// The texts the platform layer shows a user, in the program's language, all in one table
// (UserTexts.inc) so that none is left in another: conversion and arithmetic errors, Variant,
// list and stream errors, box titles, file dialogs, the shell, files, pictures, printing,
// workbooks, databases and the data navigator. Each is a constant named for what it says;
// "%s" and "%d" mark what Format fills in.
//
// A script meets these too: its runtime errors are the platform's (EncodeDate(2020, 13, 1):
// 日期编码参数无效), whatever words a script author knew from elsewhere. The script compiler's
// own messages stay as they are, and so do messages only a developer meets (a layout that does
// not read, a property of the wrong type) and what SQLite and the SQL translator say of a
// statement's text.
// Declares TUserText, the table's constants, UserOSErrorText and FileErrorReason.
#include "core/Exceptions.h"

#define KELM_USER_TEXT(Name, Text) extern const char* const Name;
#include "core/UserTexts.inc"
#undef KELM_USER_TEXT

struct TUserText {
  const char* Name;  // the constant's name, "SShellNoProgram"
  const char* Text;
};
// Every text of the table, in its order; Count receives how many.
const TUserText* UserTexts(int& Count);

// The reason for the system's error number Err in the user's words: the table's text for the
// common ones (ENOENT: 文件或文件夹不存在), the system's own wording for any other.
String UserOSErrorText(int Err);
// The reason a stream's file error gives after the file's name (无法创建文件“<name>”。没有访问权限:
// 没有访问权限); "" when it gives none.
String FileErrorReason(const EStreamError& E);
