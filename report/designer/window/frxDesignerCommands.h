#pragma once
// The designer window's commands as data: one row for every button, box, menu item and action
// of the window's layout, naming what using it runs (the action it is bound to, or the
// handler its click names) and when it is enabled. UpdateControls enables the controls and
// actions by their rows' rules from one set of facts about the selection; EnableByRestrictions
// the rows the designer's restrictions decide once; ToolButtonClick finds its sender's row and
// runs the formatting command the row names on every selected object.
// Declares TfrxCommandFacts, TfrxDesignerCommand and the table.
#include "report/designer/base/frxDesgn.h"

#include <span>

// When a control or action is enabled.
enum class TfrxEnabledWhen : unsigned char {
  Always,           // UpdateControls leaves it alone
  Restricted,       // unless the row's restriction is set, decided when the window opens
  ByAction,         // as the action it is bound to
  FontSelected,     // an object with a font, or several, on any page but a dot-matrix one
  FontButton,       // an object with a font, a dot-matrix object, or several
  TextSelected,     // a text object, or several
  TextLook,         // a text object, or several, on any page but a dot-matrix one
  FrameLines,       // an object whose frame has lines (no line or shape object), or several
  FrameLook,        // an object with a frame, or several, on any page but a dot-matrix one
  Fill,             // an object with a colour on any page but a dot-matrix one
  SampleFormat,     // one text object, or a report page with nothing selected on it
  ObjectsSelected,  // objects other than the page are selected
  OnReportPage,     // a report page is shown
  Undo,             // the code tab, or an undo step to go back to
  Redo,             // a page and a step undone
  CutCopy,          // the code tab, or objects other than the page
  Paste,            // the code tab, or report objects on the clipboard
  DeletePage,       // a page of several, unless restricted
  SelectAll,        // a page with objects
  OneObject,        // one object on a page
  Group,            // objects other than the page, the first not the report
  Save,             // the report changed, unless restricted
  PageSettings,     // a report page, unless restricted
};

// What ToolButtonClick does to each selected object that may be modified.
enum class TfrxFormatCommand : unsigned char {
  None,
  FontName,    // the name in the font box
  FontSize,    // the size in the size box, a whole number
  FontStyle,   // adds Arg (a TFontStyle) while the button is down, removes it while up
  FontColor,   // the colour picked
  HAlign,      // text objects: as the down one of the four alignment buttons says (each Arg a TfrxHAlign)
  VAlign,      // text objects: as the down one of the three alignment buttons says (each Arg a TfrxVAlign)
  FrameLine,   // adds Arg (a TfrxFrameType) while the button is down, removes it while up
  FrameAll,    // all four frame lines
  FrameNone,   // no frame line
  FillColor,   // the colour picked, for views, pages and dialog controls
  FrameColor,  // the colour picked
  FrameStyle,  // the line style picked
  FrameWidth,  // the width in the width box, either decimal separator
  Rotation,    // text objects: the menu item's angle (its help context)
  FitToGrid,   // bounds rounded to the grid steps, never to nothing
  Shadow,      // the frame's shadow as the button is
  Style,       // text objects: the style in the style box, none for its first item
  DMPStyle,    // dot-matrix objects: toggles Arg (a TfrxDMPFontStyle), off while the item is checked
  FontDialog,  // the font chosen in the font dialog, started from the first object's font
};

struct TfrxDesignerCommand {
  const char* Control;  // the component's name in the window's layout
  const char* Runs;     // the action it is bound to, or the handler it names; "" opens a menu
  TfrxEnabledWhen Enabled;
  TfrxFormatCommand Format = TfrxFormatCommand::None;
  int Arg = 0;
  TfrxDesignerRestrictions Restrictions{};  // any of them set disables the row
};

// What the rules read, gathered once per UpdateControls.
struct TfrxCommandFacts {
  bool Code = false;             // the code tab is shown
  int Count = 0;                 // objects selected (the page alone counts as one)
  bool HasFont = false, IsText = false, HasFrame = false, HasFrameLines = false, HasColor = false;
  bool OnReportPage = false, ObjectsSelected = false, IsDotMatrix = false, NotDMPPage = true;
  bool FirstIsReport = false, PageHasObjects = false, SeveralPages = false, Modified = false;
  bool CanUndo = false, CanRedo = false, CanPaste = false;
  TfrxDesignerRestrictions Restrictions;
};

std::span<const TfrxDesignerCommand> DesignerCommands();
// The row of a control or action, nullptr for one without a row.
const TfrxDesignerCommand* FindDesignerCommand(const String& Control);
bool CommandEnabled(const TfrxDesignerCommand& Command, const TfrxCommandFacts& Facts);
// After the command a text object no longer follows its style.
bool FormatClearsStyle(TfrxFormatCommand Format);
// After the command the buttons show the objects' new state at once.
bool FormatRefreshesControls(TfrxFormatCommand Format);
