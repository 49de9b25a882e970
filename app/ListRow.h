#pragma once
// A list's current row kept across a change that may fail.
#include "core/System.h"

class TDataSet;

// When the scope ends without Keep(), the list's query stands again on the row it stood on
// when the scope began: a failed save cancels the row it appended, which leaves the query on
// its last row, and a refused edit must not move the user either. Keep() once the change has
// stored its row and the list is to stand on it. A list that is closed, empty or has lost that
// row is left where it is.
class TListRowScope {
public:
  explicit TListRowScope(TDataSet* List);
  ~TListRowScope();
  TListRowScope(const TListRowScope&) = delete;
  TListRowScope& operator=(const TListRowScope&) = delete;

  void Keep() { FList = nullptr; }

private:
  TDataSet* FList;
  String FRow;
};

// Runs List's statement again (opening it when a restore closed it), so that after a change it
// holds exactly the rows its search chooses: a record added or edited out of the search goes,
// one edited into it comes. It stands on the record whose KeyField is Key when that is among
// them, else on the first, as a search leaves it.
void RequeryListOn(TDataSet* List, const char* KeyField, const String& Key);
// The record a list is to stand on after RequeryListOn: its current one while it is open, else
// Noted (the one noted before a restore closed it).
String KeyToKeep(TDataSet* List, const char* KeyField, const String& Noted);
// The KeyField of List's current record; '' when it has none.
String CurrentKeyOf(TDataSet* List, const char* KeyField);
