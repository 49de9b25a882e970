#pragma once
// Private to platform/data: what SQLite's result codes mean to the user when a failure lies with
// the file or the machine. It stands below every user of SQLite here, the acceptance of a file
// and the connection's statements alike, so each says the same words for the same failure.
#include "core/System.h"

#include <sqlite3.h>

// What a SQLite result code (primary or extended) means when the failure lies with the file or
// the machine: what happened and what the user can do about it (user texts). nullptr for any
// other code: the statement failed, and SQLite's words say why.
struct TDbFailure {
  int Code;  // an extended result code (above 0xFF) or a primary one
  const char* Happened;
  const char* ToDo;
};
const TDbFailure* DbFailureOf(int ResultCode);
// A reason a file is refused, in the user's words: "what happened。what to do".
String DbReasonText(const char* Happened, const char* ToDo);
// Why a database file does not open or cannot be made, in the user's words: what SQLite's code
// means, else the system's reason when it gave one (a file that cannot be opened or read),
// SQLite's own words for any other. Db may be null.
String DbFileReason(sqlite3* Db, int ResultCode);
