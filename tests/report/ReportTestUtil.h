#pragma once
// Shorthands the report tests share: a report saved to and loaded from its text, a stream's
// bytes as text, a tree node found by its text, and a report printed to a PDF file.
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
// Prints the report's prepared pages to File through the PDF printer, with no other printer
// present and without the print dialog; the printers are put back afterwards. What the
// printing answered.
bool PrintToPdf(TfrxReport& r, const String& File);
