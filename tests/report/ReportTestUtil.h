#pragma once
// Shorthands the report tests share: a report saved to and loaded from its text, a stream's
// bytes as text, and a tree node found by its text.
#include "core/System.h"

class TfrxReport;
class TMemoryStream;
class TTreeNode;
class TTreeView;

// The report's definition as it saves it (the defaults left out unless asked for).
String SaveText(TfrxReport& r, bool SaveDefaultValues = false);
// Loads the report from a definition's text.
void LoadText(TfrxReport& r, const String& Text);
// What the stream holds, from its start.
String StreamText(TMemoryStream& S);
// The first node of the tree that shows the text; nullptr when none does.
TTreeNode* FindNode(TTreeView* Tree, const String& Text);
