#pragma once
// The designer options dialog: grid steps and units, the code and text editors' fonts, the
// workspace and tool-window colours and the designer's behaviour switches, read from the
// designer window and written back on OK. Every number is checked before anything is
// written: a bad one shows the conversion error, focuses its field and keeps the dialog open,
// and a grid step must be above zero. The defaults button reloads the built-in layout and
// closes; the values the dialog showed are then not written over it.
#include "report/designer/forms/TfrxOptionsEditor.h"
#include "gui/Forms.h"

class TfrxDesignerForm;

class TfrxOptionsEditor : public TfrxOptionsEditorLayout<TForm> {
  KELM_CLASS(TfrxOptionsEditor, TfrxOptionsEditorLayout<TForm>)
public:
  explicit TfrxOptionsEditor(TComponent* AOwner) : inherited(AOwner) {}

  // The two colours as chosen so far, drawn in the paint boxes.
  TColor WorkspaceColor() const { return FWorkspaceColor; }
  TColor ToolsColor() const { return FToolsColor; }
  // True when the unit radios and their grid edits may be used (not on a dialog page or a
  // dot-matrix report).
  bool UnitsEditable() const;

  // ---- handlers named by the layout
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ColorPBPaint(TObject* Sender);
  void WorkspaceBClick(TObject* Sender);
  void ToolBClick(TObject* Sender);
  void OkBClick(TObject* Sender);
  void RestoreDefaultsBClick(TObject* Sender);

private:
  // The numbers OK checked, written by the hide step.
  struct TNumbers {
    Extended GridCm = 0, GridInch = 0, GridPixels = 0, GridDialog = 0;
    int ScriptFontSize = 0, MemoFontSize = 0, BandsGap = 0;
  };
  void PickColor(TColor& Color, TControl* Box);
  void WriteSettings();

  TfrxDesignerForm* FDesigner = nullptr;
  TColor FWorkspaceColor = clWindow, FToolsColor = clWindow;
  TNumbers FNumbers;
  bool FDefaultsRestored = false;
};

// The options command's dialog: true when OK (or the defaults button) changed the settings.
bool EditDesignerOptions(TfrxDesignerForm* Designer);
