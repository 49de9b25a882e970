#pragma once
// The texts the platform layer shows a user (conversion errors, box titles, file dialogs, the
// shell, file, picture and print errors, the data navigator), in the program's language, all
// in one table (UserTexts.inc) so that none is left in another language. Each is a constant
// named for what it says; "%s" marks what Format fills in.
//
// The files a stream cannot open or create are told here too (SCannotOpenFile,
// SCannotCreateFile, with the system's reason in the user's words), and so are what a script
// meets of them. Texts that keep the toolkit's English because scripts and reports are written
// against those words (the list errors a script reads, "Bitmap image is not valid", a script's
// message dialog titles) stay beside their code; so do messages only a developer meets (a
// layout that does not read, a property of the wrong type).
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
