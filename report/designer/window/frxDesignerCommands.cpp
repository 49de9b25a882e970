// The designer window's command table and the rules that enable its rows.
#include "report/designer/window/frxDesignerCommands.h"

#include "report/model/frxDMPClass.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <cassert>
#include <unordered_map>

namespace {

using W = TfrxEnabledWhen;
using F = TfrxFormatCommand;

// In the layout's order: the tool bars, the code tab's tools, the main menu, the context
// menus, the drop-down menus, the actions.
const TfrxDesignerCommand kCommands[] = {
    {"NewB",              "NewReportCmd",            W::ByAction},
    {"OpenB",             "OpenCmd",                 W::ByAction},
    {"SaveB",             "SaveCmd",                 W::ByAction},
    {"PreviewB",          "PreviewCmd",              W::ByAction},
    {"NewPageB",          "NewPageCmd",              W::ByAction},
    {"NewDialogB",        "NewDialogCmd",            W::ByAction},
    {"DeletePageB",       "DeletePageCmd",           W::ByAction},
    {"PageSettingsB",     "PageSettingsCmd",         W::ByAction},
    {"VariablesB",        "VariablesCmd",            W::ByAction},
    {"CutB",              "CutCmd",                  W::ByAction},
    {"CopyB",             "CopyCmd",                 W::ByAction},
    {"PasteB",            "PasteCmd",                W::ByAction},
    {"SampleFormatB",     "SampleFormatBClick",      W::SampleFormat},
    {"UndoB",             "UndoCmd",                 W::ByAction},
    {"RedoB",             "RedoCmd",                 W::ByAction},
    {"GroupB",            "GroupCmd",                W::ByAction},
    {"UngroupB",          "UngroupCmd",              W::ByAction},
    {"ShowGridB",         "ShowGridBClick",          W::Always},
    {"AlignToGridB",      "AlignToGridBClick",       W::Always},
    {"SetToGridB",        "ToolButtonClick",         W::ObjectsSelected, F::FitToGrid},
    {"ScaleCB",           "ScaleCBClick",            W::OnReportPage},
    {"StyleCB",           "ToolButtonClick",         W::TextLook, F::Style},
    {"FontNameCB",        "ToolButtonClick",         W::FontSelected, F::FontName},
    {"FontSizeCB",        "ToolButtonClick",         W::FontSelected, F::FontSize},
    {"BoldB",             "ToolButtonClick",         W::FontSelected, F::FontStyle, fsBold},
    {"ItalicB",           "ToolButtonClick",         W::FontSelected, F::FontStyle, fsItalic},
    {"UnderlineB",        "ToolButtonClick",         W::FontSelected, F::FontStyle, fsUnderline},
    {"FontB",             "ToolButtonClick",         W::FontButton, F::FontDialog},
    {"FontColorB",        "ColorButtonClick",        W::FontSelected, F::FontColor},
    {"HighlightB",        "HighlightBClick",         W::TextLook},
    {"RotateB",           "",                        W::TextLook},
    {"TextAlignLeftB",    "ToolButtonClick",         W::TextSelected, F::HAlign, haLeft},
    {"TextAlignCenterB",  "ToolButtonClick",         W::TextSelected, F::HAlign, haCenter},
    {"TextAlignRightB",   "ToolButtonClick",         W::TextSelected, F::HAlign, haRight},
    {"TextAlignBlockB",   "ToolButtonClick",         W::TextSelected, F::HAlign, haBlock},
    {"TextAlignTopB",     "ToolButtonClick",         W::TextSelected, F::VAlign, vaTop},
    {"TextAlignMiddleB",  "ToolButtonClick",         W::TextSelected, F::VAlign, vaCenter},
    {"TextAlignBottomB",  "ToolButtonClick",         W::TextSelected, F::VAlign, vaBottom},
    {"FrameTopB",         "ToolButtonClick",         W::FrameLines, F::FrameLine, ftTop},
    {"FrameBottomB",      "ToolButtonClick",         W::FrameLines, F::FrameLine, ftBottom},
    {"FrameLeftB",        "ToolButtonClick",         W::FrameLines, F::FrameLine, ftLeft},
    {"FrameRightB",       "ToolButtonClick",         W::FrameLines, F::FrameLine, ftRight},
    {"FrameAllB",         "ToolButtonClick",         W::FrameLines, F::FrameAll},
    {"FrameNoB",          "ToolButtonClick",         W::FrameLines, F::FrameNone},
    {"ShadowB",           "ToolButtonClick",         W::FrameLines, F::Shadow},
    {"FillColorB",        "ColorButtonClick",        W::Fill, F::FillColor},
    {"FrameColorB",       "ColorButtonClick",        W::FrameLook, F::FrameColor},
    {"FrameStyleB",       "FrameStyleBClick",        W::FrameLook, F::FrameStyle},
    {"FrameWidthCB",      "ToolButtonClick",         W::FrameLook, F::FrameWidth},
    {"AlignLeftsB",       "AlignButtonClick",        W::Always},
    {"AlignHorzCentersB", "AlignButtonClick",        W::Always},
    {"AlignRightsB",      "AlignButtonClick",        W::Always},
    {"AlignTopsB",        "AlignButtonClick",        W::Always},
    {"AlignVertCentersB", "AlignButtonClick",        W::Always},
    {"AlignBottomsB",     "AlignButtonClick",        W::Always},
    {"SpaceHorzB",        "AlignButtonClick",        W::Always},
    {"SpaceVertB",        "AlignButtonClick",        W::Always},
    {"CenterHorzB",       "AlignButtonClick",        W::Always},
    {"CenterVertB",       "AlignButtonClick",        W::Always},
    {"SameWidthB",        "AlignButtonClick",        W::Always},
    {"SameHeightB",       "AlignButtonClick",        W::Always},
    {"LangCB",            "LangCBClick",             W::Always},
    {"OpenScriptB",       "OpenScriptBClick",        W::Always},
    {"SaveScriptB",       "SaveScriptBClick",        W::Always},
    {"RunScriptB",        "RunScriptBClick",         W::Always},
    {"StepScriptB",       "RunScriptBClick",         W::Always},
    {"StopScriptB",       "StopScriptBClick",        W::Always},
    {"EvaluateB",         "EvaluateBClick",          W::Always},
    {"FileMenu",          "",                        W::Always},
    {"NewItemMI",         "NewItemCmd",              W::ByAction},
    {"NewReportMI",       "NewReportCmd",            W::ByAction},
    {"NewPageMI",         "NewPageCmd",              W::ByAction},
    {"NewDialogMI",       "NewDialogCmd",            W::ByAction},
    {"OpenMI",            "OpenCmd",                 W::ByAction},
    {"SaveMI",            "SaveCmd",                 W::ByAction},
    {"SaveAsMI",          "SaveAsCmd",               W::ByAction},
    {"PreviewMI",         "PreviewCmd",              W::ByAction},
    {"PageSettingsMI",    "PageSettingsCmd",         W::ByAction},
    {"ExitMI",            "ExitCmd",                 W::ByAction},
    {"EditMenu",          "",                        W::Always},
    {"UndoMI",            "UndoCmd",                 W::ByAction},
    {"RedoMI",            "RedoCmd",                 W::ByAction},
    {"CutMI",             "CutCmd",                  W::ByAction},
    {"CopyMI",            "CopyCmd",                 W::ByAction},
    {"PasteMI",           "PasteCmd",                W::ByAction},
    {"DeleteMI",          "DeleteCmd",               W::ByAction},
    {"DeletePageMI",      "DeletePageCmd",           W::ByAction},
    {"SelectAllMI",       "SelectAllCmd",            W::ByAction},
    {"GroupMI",           "GroupCmd",                W::ByAction},
    {"UngroupMI",         "UngroupCmd",              W::ByAction},
    {"EditMI",            "EditCmd",                 W::ByAction},
    {"FindMI",            "FindMIClick",             W::Always},
    {"ReplaceMI",         "ReplaceMIClick",          W::Always},
    {"FindNextMI",        "FindNextMIClick",         W::Always},
    {"BringToFrontMI",    "BringToFrontCmd",         W::ByAction},
    {"SendToBackMI",      "SendToBackCmd",           W::ByAction},
    {"ReportMenu",        "",                        W::Always},
    {"ReportDataMI",      "ReportDataMIClick",       W::Restricted, F::None, 0, {drDontEditReportData}},
    {"VariablesMI",       "VariablesCmd",            W::ByAction},
    {"ReportStylesMI",    "ReportStylesMIClick",     W::Restricted, F::None, 0, {drDontChangeReportOptions}},
    {"ReportSettingsMI",  "ReportSettingsMIClick",   W::Restricted, F::None, 0, {drDontChangeReportOptions}},
    {"ViewMenu",          "ToolbarsMIClick",         W::Always},
    {"ToolbarsMI",        "ToolbarsMIClick",         W::Always},
    {"StandardMI",        "ToolbarItemClick",        W::Always},
    {"TextMI",            "ToolbarItemClick",        W::Always},
    {"FrameMI",           "ToolbarItemClick",        W::Always},
    {"AlignmentMI",       "ToolbarItemClick",        W::Always},
    {"ToolsMI",           "ToolbarItemClick",        W::Always},
    {"InspectorMI",       "ToolbarItemClick",        W::Always},
    {"DataTreeMI",        "ToolbarItemClick",        W::Always},
    {"ReportTreeMI",      "ToolbarItemClick",        W::Always},
    {"ShowRulersMI",      "ShowRulersMIClick",       W::Always},
    {"ShowGuidesMI",      "ShowGuidesMIClick",       W::Always},
    {"DeleteGuidesMI",    "DeleteGuidesMIClick",     W::Always},
    {"OptionsMI",         "OptionsMIClick",          W::Always},
    {"ConnectionsMI",     "ConnectionsMIClick",      W::Always},
    {"HelpMenu",          "",                        W::Always},
    {"HelpContentsMI",    "HelpContentsMIClick",     W::Always},
    {"AboutMI",           "AboutMIClick",            W::Always},
    {"EditMI1",           "EditCmd",                 W::ByAction},
    {"CutMI1",            "CutCmd",                  W::ByAction},
    {"CopyMI1",           "CopyCmd",                 W::ByAction},
    {"PasteMI1",          "PasteCmd",                W::ByAction},
    {"DeleteMI1",         "DeleteCmd",               W::ByAction},
    {"SelectAllMI1",      "SelectAllCmd",            W::ByAction},
    {"BringToFrontMI1",   "BringToFrontCmd",         W::ByAction},
    {"SendToBackMI1",     "SendToBackCmd",           W::ByAction},
    {"TabOrderMI",        "TabOrderMIClick",         W::Always},
    {"NewPageMI1",        "NewPageCmd",              W::ByAction},
    {"NewDialogMI1",      "NewDialogCmd",            W::ByAction},
    {"DeletePageMI1",     "DeletePageCmd",           W::ByAction},
    {"PageSettingsMI1",   "PageSettingsCmd",         W::ByAction},
    {"ReportTitleMI",     "BandItemClick",           W::Always},
    {"ReportSummaryMI",   "BandItemClick",           W::Always},
    {"PageHeaderMI",      "BandItemClick",           W::Always},
    {"PageFooterMI",      "BandItemClick",           W::Always},
    {"HeaderMI",          "BandItemClick",           W::Always},
    {"FooterMI",          "BandItemClick",           W::Always},
    {"MasterDataMI",      "BandItemClick",           W::Always},
    {"DetailDataMI",      "BandItemClick",           W::Always},
    {"SubdetailDataMI",   "BandItemClick",           W::Always},
    {"Data4levelMI",      "BandItemClick",           W::Always},
    {"Data5levelMI",      "BandItemClick",           W::Always},
    {"Data6levelMI",      "BandItemClick",           W::Always},
    {"GroupHeaderMI",     "BandItemClick",           W::Always},
    {"GroupFooterMI",     "BandItemClick",           W::Always},
    {"ChildMI",           "BandItemClick",           W::Always},
    {"ColumnHeaderMI",    "BandItemClick",           W::Always},
    {"ColumnFooterMI",    "BandItemClick",           W::Always},
    {"OverlayMI",         "BandItemClick",           W::Always},
    {"VerticalbandsMI",   "",                        W::Always},
    {"HeaderMI1",         "BandItemClick",           W::Always},
    {"FooterMI1",         "BandItemClick",           W::Always},
    {"MasterDataMI1",     "BandItemClick",           W::Always},
    {"DetailDataMI1",     "BandItemClick",           W::Always},
    {"SubdetailDataMI1",  "BandItemClick",           W::Always},
    {"GroupHeaderMI1",    "BandItemClick",           W::Always},
    {"GroupFooterMI1",    "BandItemClick",           W::Always},
    {"ChildMI1",          "BandItemClick",           W::Always},
    {"R0MI",              "ToolButtonClick",         W::Always, F::Rotation},
    {"R45MI",             "ToolButtonClick",         W::Always, F::Rotation},
    {"R90MI",             "ToolButtonClick",         W::Always, F::Rotation},
    {"R180MI",            "ToolButtonClick",         W::Always, F::Rotation},
    {"R270MI",            "ToolButtonClick",         W::Always, F::Rotation},
    {"BoldMI",            "ToolButtonClick",         W::Always, F::DMPStyle, fsxBold},
    {"ItalicMI",          "ToolButtonClick",         W::Always, F::DMPStyle, fsxItalic},
    {"UnderlineMI",       "ToolButtonClick",         W::Always, F::DMPStyle, fsxUnderline},
    {"SuperScriptMI",     "ToolButtonClick",         W::Always, F::DMPStyle, fsxSuperScript},
    {"SubScriptMI",       "ToolButtonClick",         W::Always, F::DMPStyle, fsxSubScript},
    {"CondensedMI",       "ToolButtonClick",         W::Always, F::DMPStyle, fsxCondensed},
    {"WideMI",            "ToolButtonClick",         W::Always, F::DMPStyle, fsxWide},
    {"N12cpiMI",          "ToolButtonClick",         W::Always, F::DMPStyle, fsx12cpi},
    {"N15cpiMI",          "ToolButtonClick",         W::Always, F::DMPStyle, fsx15cpi},
    {"UndoCmd",           "UndoCmdExecute",          W::Undo},
    {"RedoCmd",           "RedoCmdExecute",          W::Redo},
    {"CutCmd",            "CutCmdExecute",           W::CutCopy},
    {"CopyCmd",           "CopyCmdExecute",          W::CutCopy},
    {"PasteCmd",          "PasteCmdExecute",         W::Paste},
    {"GroupCmd",          "GroupCmdExecute",         W::Group},
    {"UngroupCmd",        "UngroupCmdExecute",       W::Group},
    {"DeleteCmd",         "DeleteCmdExecute",        W::ObjectsSelected},
    {"DeletePageCmd",     "DeletePageCmdExecute",    W::DeletePage, F::None, 0, {drDontDeletePage}},
    {"SelectAllCmd",      "SelectAllCmdExecute",     W::SelectAll},
    {"EditCmd",           "EditCmdExecute",          W::OneObject},
    {"BringToFrontCmd",   "BringToFrontCmdExecute",  W::ObjectsSelected},
    {"SendToBackCmd",     "SendToBackCmdExecute",    W::ObjectsSelected},
    {"NewItemCmd",        "NewItemCmdExecute",       W::Restricted, F::None, 0, {drDontCreateReport}},
    {"NewReportCmd",      "NewReportCmdExecute",     W::Restricted, F::None, 0, {drDontCreateReport}},
    {"NewPageCmd",        "NewPageCmdExecute",       W::Restricted, F::None, 0, {drDontCreatePage}},
    {"NewDialogCmd",      "NewDialogCmdExecute",     W::Restricted, F::None, 0, {drDontCreatePage}},
    {"OpenCmd",           "OpenCmdExecute",          W::Restricted, F::None, 0, {drDontLoadReport}},
    {"SaveCmd",           "SaveCmdExecute",          W::Save, F::None, 0, {drDontSaveReport}},
    {"SaveAsCmd",         "SaveAsCmdExecute",        W::Restricted, F::None, 0, {drDontSaveReport}},
    {"VariablesCmd",      "VariablesCmdExecute",     W::Restricted, F::None, 0, {drDontEditVariables}},
    {"PageSettingsCmd",   "PageSettingsCmdExecute",  W::PageSettings, F::None, 0, {drDontChangePageOptions}},
    {"PreviewCmd",        "PreviewCmdExecute",       W::Restricted, F::None, 0, {drDontPreviewReport}},
    {"ExitCmd",           "ExitCmdExecute",          W::Always},
};

}  // namespace

// The span covers the constant table itself, so a row's address stays valid for the whole program.
// CommandControls in the designer window relies on this when it keeps pointers to rows. Rows come
// in table order, which follows the layout.
std::span<const TfrxDesignerCommand> DesignerCommands() { return kCommands; }

// Looks a control up by its layout name without regard to case. The index is built on the first
// call and reused afterwards. A name that has no row gives nullptr, so callers have to test the
// result.
const TfrxDesignerCommand* FindDesignerCommand(const String& Control) {
  // A function-local static is initialised once, when control first gets here, and the language
  // makes other threads wait for that. The map holds pointers into kCommands rather than copies,
  // so they cannot go stale when the map rehashes.
  static const std::unordered_map<String, const TfrxDesignerCommand*> byName = [] {
    std::unordered_map<String, const TfrxDesignerCommand*> m;
    // The loop variable has to be a reference: its address is what the map stores, and the address
    // of a copy would dangle after the iteration.
    for (const TfrxDesignerCommand& c : kCommands) {
      // Keys are folded to upper case, so two names that differ only in case count as the same
      // control. EditMI and EditMI1 remain two keys, EDITMI and EDITMI1. On a clash emplace
      // changes nothing and reports false in second.
      const bool added = m.emplace(UpperCase(c.Control), &c).second;
      // A duplicate row stops a build with assertions on. Without them the first row stays in the
      // index and the later one cannot be found by name, though DesignerCommands still lists both.
      assert(added && "a control has one row");
      (void)added;
    }
    return m;
  }();
  // The lookup has to fold the name exactly as the index did. With that, "boldb" and "BoldB" both
  // become BOLDB and reach the same row, whose Format is FontStyle and whose Arg is fsBold.
  auto it = byName.find(UpperCase(Control));
  // The iterator's second is the pointer to the table row, so repeated lookups of one control
  // return the same address.
  return it == byName.end() ? nullptr : it->second;
}

// Decides a row's state from the facts alone, without touching controls, so the same row and facts
// always give the same answer. Inside this function F is the facts parameter and hides the file's
// alias F for TfrxFormatCommand; W still names the rules. For BoldB with one object that has a
// font on an ordinary page the result is (true || false) && true, so it is enabled.
bool CommandEnabled(const TfrxDesignerCommand& C, const TfrxCommandFacts& F) {
  // The product of two sets is their intersection, so one shared restriction is enough to forbid
  // the row, and a row that names none is allowed under any restrictions. The value counts only in
  // the cases below that read it: naming a restriction in a row whose rule ignores it has no
  // effect.
  const bool allowed = (F.Restrictions * C.Restrictions).Empty();
  // With two or more objects selected, many rules stop asking what kind of object it is. The page
  // alone counts as one object, so selecting it does not set this.
  const bool several = F.Count > 1;
  // There is no default label, so a compiler that checks enum switches can point out a rule added
  // to TfrxEnabledWhen but not handled here.
  switch (C.Enabled) {
    // For these two rules the answer carries no decision. An Always row is not meant to be
    // switched at all, and a ByAction row takes its state from its action: CutB and CutMI follow
    // CutCmd, whose own row has the CutCopy rule.
    case W::Always:
    case W::ByAction: return true;
    // Reads nothing but the restrictions, which lets EnableByRestrictions call this with all other
    // facts left at their defaults.
    case W::Restricted: return allowed;
    // Several objects pass even if none has a font, but a dot-matrix page closes the rule whatever
    // is selected.
    case W::FontSelected: return (F.HasFont || several) && F.NotDMPPage;
    // Unlike the font boxes, the font dialog button has no page condition, and a dot-matrix object
    // enables it even when HasFont is false.
    case W::FontButton: return F.HasFont || F.IsDotMatrix || several;
    // The alignment buttons stay available on dot-matrix pages, as no page condition applies. With
    // a mixed selection they are enabled too, and the alignment commands are defined for text
    // objects.
    case W::TextSelected: return F.IsText || several;
    // The same selection test as for alignment, narrowed to pages that are not dot-matrix. It
    // governs the style box, highlighting and rotation.
    case W::TextLook: return (F.IsText || several) && F.NotDMPPage;
    // Single frame lines can be set on a dot-matrix page, while the frame's colour, style and
    // width below cannot. A single line or shape object has no such lines and leaves these buttons
    // off.
    case W::FrameLines: return F.HasFrameLines || several;
    case W::FrameLook: return (F.HasFrame || several) && F.NotDMPPage;
    // The number of objects plays no part here, unlike in the neighbouring rules: HasColor itself
    // has to be set, so a count above one does not enable the fill colour.
    case W::Fill: return F.HasColor && F.NotDMPPage;
    // The two halves cover two uses. One text object gives true through the first. A report page
    // selected alone has Count 1 but IsText false, and passes through the second because
    // ObjectsSelected is false. Two text objects fail both: Count is 2 and ObjectsSelected is
    // true.
    case W::SampleFormat: return (F.IsText && F.Count == 1) || (F.OnReportPage && !F.ObjectsSelected);
    case W::ObjectsSelected: return F.ObjectsSelected;
    case W::OnReportPage: return F.OnReportPage;
    // On the code tab undo is always offered, because UndoCmdExecute then hands the command to the
    // code editor instead of the report's undo steps.
    case W::Undo: return F.Code || F.CanUndo;
    // Redo belongs to pages alone, so the code tab turns it off even when a step undone on a page
    // is still waiting.
    case W::Redo: return !F.Code && F.CanRedo;
    case W::CutCopy: return F.Code || F.ObjectsSelected;
    // TimerTimer in the designer window applies this same rule to PasteCmd between updates. A
    // change here has to be made there as well, or the two will set the action differently in
    // turn.
    case W::Paste: return F.Code || F.CanPaste;
    // Needs all three: with a single page left, the command is off even where deleting is
    // permitted, so a report keeps at least one page by this route.
    case W::DeletePage: return F.SeveralPages && !F.Code && allowed;
    case W::SelectAll: return !F.Code && F.PageHasObjects;
    // Because the page alone counts as one object, editing is also enabled when nothing but the
    // page is selected. The code tab is excluded whatever the count says.
    case W::OneObject: return !F.Code && F.Count == 1;
    // Grouping and ungrouping share this rule, so both actions turn on and off together; it does
    // not tell whether the selected objects already form a group.
    case W::Group: return F.ObjectsSelected && !F.FirstIsReport;
    // FlagModified in the designer window sets SaveCmd by the same two conditions directly,
    // without waiting for the next full update, so the two places have to agree.
    case W::Save: return F.Modified && allowed;
    case W::PageSettings: return F.OnReportPage && allowed;
  }
  // Each enumerator returns inside the switch, so this is reached only with a value outside the
  // enumeration. It also gives every path a return value.
  return true;
}

// Tells whether a command sets by hand something a style would otherwise supply, such as the font,
// frame or fill. Style itself must answer false, since detaching the object afterwards would undo
// the choice just made. Alignment, rotation and fitting to the grid also leave the link to the
// style alone.
bool FormatClearsStyle(TfrxFormatCommand Format) {
  switch (Format) {
    case F::FontName: case F::FontSize: case F::FontStyle: case F::FontColor: case F::FrameLine:
    case F::FrameAll: case F::FrameNone: case F::FillColor: case F::FrameColor: case F::FrameStyle:
    case F::FrameWidth: case F::Shadow:
      return true;
    // A new formatting command lands here until it is listed above, and then leaves text objects
    // attached to their style.
    default:
      return false;
  }
}

// These commands change state that other controls display. After FrameAll, for example, the four
// frame line buttons should all appear pressed though none was clicked, and the font dialog can
// change name, size and style together. A plain FontStyle click needs no such refresh, as the
// clicked button already shows its own state.
bool FormatRefreshesControls(TfrxFormatCommand Format) {
  return Format == F::FrameAll || Format == F::FrameNone || Format == F::DMPStyle || Format == F::FontDialog;
}
