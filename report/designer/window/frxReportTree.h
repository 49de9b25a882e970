#pragma once
// The report tree: a tool window the designer keeps, showing every object of the report
// (report, pages, bands, views) in its parent's order. Clicking a node makes its object the
// designer's selection and tells the designer (OnObjectChosen); the designer asks the tree to
// follow every change and selection (UpdateTree), which rebuilds it only when the objects'
// classes, names or places differ from what it shows: the same objects only get the current one
// selected, and new objects in the same shape (a report read again, an undo) are put behind the
// nodes that show them, the tree left expanded as a rebuild leaves it. Delete in the tree is
// handed to the design surface, which deletes the selection.
#include "report/designer/forms/TfrxReportTreeForm.h"
#include "gui/Forms.h"

#include <vector>

class TfrxComponent;
class TfrxCustomDesigner;
class TfrxDesignerForm;
class TfrxReport;
class TTreeNode;
class TWinControl;

class TfrxReportTreeForm : public TfrxReportTreeFormLayout<TForm> {
  KELM_CLASS(TfrxReportTreeForm, TfrxReportTreeFormLayout<TForm>)
public:
  // The owner is the designer window.
  explicit TfrxReportTreeForm(TComponent* AOwner) : inherited(AOwner) {}

  // Refills the tree from the report, expands it and selects the current object.
  void RebuildTree();
  // Rebuilds the tree if the report's objects no longer match its nodes, else selects the
  // current object. Called after every change and selection: a change of properties other than
  // names keeps the nodes.
  void UpdateTree();
  // Selects the node of the designer's first selected object, as the top item.
  void SelectCurrent();
  void SetTreeColor(TColor Color);
  // The design surface that takes the tree's Delete key; set by the designer.
  TWinControl* Surface = nullptr;
  // Fired when a click made a node's object the designer's selection.
  TNotifyEvent OnObjectChosen;

  // The image of an object's node in the tool images.
  static int ImageOf(const TfrxComponent* Object);

  // ---- handlers named by the layout
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void TreeChange(TObject* Sender, TTreeNode* Node);
  void TreeKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

private:
  // What a node was built from; the pointers are only compared, never followed, so an object
  // freed since the last build is harmless.
  struct TShown {
    TfrxComponent* Object;
    const TfrxComponent* Parent;
    const void* Class;
    String Name;
    int Count;  // children
  };
  void AddObject(TTreeNode* Parent, TfrxComponent* Object);
  bool StillShown(const TfrxComponent* Object, std::size_t& At) const;
  // Puts the objects from Object down behind the nodes from At on, as long as they have the
  // classes, names and children those nodes were built from, whatever their addresses; false at
  // the first that differs (the nodes are then half rebound and must be rebuilt). Collapsed is
  // set when a node with children is not expanded.
  bool Rebind(TfrxComponent* Object, std::size_t& At, bool& Collapsed);

  TfrxCustomDesigner* FDesigner = nullptr;
  TfrxReport* FReport = nullptr;
  // In the tree's order (each object before its children), one for each node.
  std::vector<TShown> FShown;
  std::vector<TfrxComponent*> FObjects;
  std::vector<TTreeNode*> FNodes;
  bool FSelecting = false;
};

// Plugs a report tree into the designer window: made with the window as owner, told of every
// change and selection, choosing objects through the window and deleting through its design
// surface. The window keeps it; the caller shows it where it wants.
TfrxReportTreeForm* AttachReportTree(TfrxDesignerForm* Designer);
