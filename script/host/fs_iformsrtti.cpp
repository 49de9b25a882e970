// The forms module's registration: constants, type names, enumerations, the classes with their
// members and events, then the application object.
#include "script/host/fs_iformsrtti.h"

#include "script/fs_ibinding_p.h"
#include "script/fs_iclassvariable.h"
#include "script/host/fs_ievents_host.h"
#include "core/ObjectHandles.h"
#include "gui/Application.h"
#include "gui/ComboBox.h"
#include "gui/DataModule.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/ListCtrls.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"
#include "core/UserTexts.h"

namespace fs_iformsrtti {

namespace {

using namespace fs_ibinding;

// Objects go to scripts as handles; ObjectOf, used by the setter of Parent, is the way back.
Variant Ref(const TObject* O) { return Variant(HandleOf(O)); }

// A name with its integer value, used for both the general constants and the alignments.
struct TConstant {
  const char* Name;
  int Value;
};

// Modal results, cursors, form border styles and virtual key codes, in registration order.
const TConstant kConstants[] = {
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5}, {"mrYes", 6},
    {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9}, {"mrYesToAll", 10},
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSize", -22},
    {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
    {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
    {"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5},
    {"VK_RBUTTON", 2}, {"VK_CANCEL", 3}, {"VK_MBUTTON", 4}, {"VK_BACK", 8}, {"VK_TAB", 9}, {"VK_RETURN", 13},
    {"VK_SHIFT", 16}, {"VK_CONTROL", 17}, {"VK_MENU", 18}, {"VK_PAUSE", 19}, {"VK_CAPITAL", 20},
    {"VK_ESCAPE", 27}, {"VK_SPACE", 32}, {"VK_PRIOR", 33}, {"VK_NEXT", 34}, {"VK_END", 35}, {"VK_HOME", 36},
    {"VK_LEFT", 37}, {"VK_UP", 38}, {"VK_RIGHT", 39}, {"VK_DOWN", 40}, {"VK_INSERT", 45}, {"VK_DELETE", 46},
    {"VK_HELP", 47}, {"VK_LWIN", 91}, {"VK_RWIN", 92}, {"VK_APPS", 93},
    {"VK_NUMPAD0", 96}, {"VK_NUMPAD1", 97}, {"VK_NUMPAD2", 98}, {"VK_NUMPAD3", 99}, {"VK_NUMPAD4", 100},
    {"VK_NUMPAD5", 101}, {"VK_NUMPAD6", 102}, {"VK_NUMPAD7", 103}, {"VK_NUMPAD8", 104}, {"VK_NUMPAD9", 105},
    {"VK_MULTIPLY", 106}, {"VK_ADD", 107}, {"VK_SEPARATOR", 108}, {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110},
    {"VK_DIVIDE", 111}, {"VK_F1", 112}, {"VK_F2", 113}, {"VK_F3", 114}, {"VK_F4", 115}, {"VK_F5", 116},
    {"VK_F6", 117}, {"VK_F7", 118}, {"VK_F8", 119}, {"VK_F9", 120}, {"VK_F10", 121}, {"VK_F11", 122},
    {"VK_F12", 123}, {"VK_NUMLOCK", 144}, {"VK_SCROLL", 145},
};

// Scripts know these types as plain integers. Values for them come from constants instead of
// enumeration members, such as bsNone to bsSizeToolWin and the alignments below.
const char* const kIntegerTypes[] = {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"};

// The numbers do not run from left to right: taRightJustify is 1 and taCenter is 2.
const TConstant kAlignments[] = {{"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}};

// Set chooses between RegisterEnumSet and RegisterEnum; Members lists the names in one string.
struct TTypeNames {
  const char* Name;
  bool Set;
  const char* Members;
};

// The event bridges pass TShiftState as its bits and TMouseButton and TCloseAction as plain
// numbers. The numbers a script gets for these names must therefore agree with the C++
// enumerations, so an entry may not be reordered on its own.
const TTypeNames kTypes[] = {
    {"TShiftState", true, "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"},
    {"TAlign", false, "alNone, alTop, alBottom, alLeft, alRight, alClient"},
    {"TMouseButton", false, "mbLeft, mbRight, mbMiddle"},
    {"TAnchors", true, "akLeft, akTop, akRight, akBottom"},
    {"TBevelCut", false, "bvNone, bvLowered, bvRaised, bvSpace"},
    {"TTextLayout", false, "tlTop, tlCenter, tlBottom"},
    {"TEditCharCase", false, "ecNormal, ecUpperCase, ecLowerCase"},
    {"TScrollStyle", false, "ssNone, ssHorizontal, ssVertical, ssBoth"},
    {"TComboBoxStyle", false, "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"},
    {"TCheckBoxState", false, "cbUnchecked, cbChecked, cbGrayed"},
    {"TListBoxStyle", false, "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"},
    {"TWindowState", false, "wsNormal, wsMinimized, wsMaximized"},
    {"TFormStyle", false, "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"},
    {"TBorderIcons", true, "biSystemMenu, biMinimize, biMaximize, biHelp"},
    {"TPosition", false, "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter"},
    {"TCloseAction", false, "caNone, caHide, caFree, caMinimize"},
};

// Classes are registered from the ancestor down, each naming its ancestor by a string. The
// variable c is reused, so a property, method or event belongs to the class last assigned to it; a
// line moved past the next assignment lands on another class.
void RegisterControls(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TControl::StaticClass(), "TComponent");
  c->RegisterProperty("Parent", "TWinControl", Getter<TControl>([](TControl* O) { return Ref(O->Parent()); }),
                      Setter<TControl>([](TControl* O, const Variant& V) {
                        // The script's value is a handle, turned back into an object first.
                        // Anything that is not a TWinControl becomes nullptr in the cast, and
                        // SetParent then receives nullptr.
                        O->SetParent(dynamic_cast<TWinControl*>(ObjectOf(V.AsInteger())));
                      }));
  c->RegisterMethod("procedure Hide", Method<TControl>([](TControl* O, TCall) { O->Hide(); }));
  c->RegisterMethod("procedure Show", Method<TControl>([](TControl* O, TCall) { O->Show(); }));
  // The indexes 0 to 3 follow the order of the parameters in the declaration.
  c->RegisterMethod("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", Method<TControl>([](TControl* O, TCall C) {
                      O->SetBounds(Int(C, 0), Int(C, 1), Int(C, 2), Int(C, 3));
                    }));
  // The bridge class has to fit the signature of the control's event. This one carries the new
  // width, height and the permission back from the script, while OnResize below only reports the
  // sender.
  c->RegisterEvent("OnCanResize", TfsCanResizeEvent::StaticClass());
  c->RegisterEvent("OnClick", TfsNotifyEvent::StaticClass());
  c->RegisterEvent("OnDblClick", TfsNotifyEvent::StaticClass());
  c->RegisterEvent("OnMouseDown", TfsMouseEvent::StaticClass());
  c->RegisterEvent("OnMouseMove", TfsMouseMoveEvent::StaticClass());
  c->RegisterEvent("OnMouseUp", TfsMouseEvent::StaticClass());
  c->RegisterEvent("OnResize", TfsNotifyEvent::StaticClass());

  // Focus and keyboard events start at this level. A class registered directly under TControl,
  // such as TLabel, does not get them in scripts.
  c = S->RegisterScriptClass(TWinControl::StaticClass(), "TControl");
  c->RegisterMethod("procedure SetFocus", Method<TWinControl>([](TWinControl* O, TCall) { O->SetFocus(); }));
  c->RegisterEvent("OnEnter", TfsNotifyEvent::StaticClass());
  c->RegisterEvent("OnExit", TfsNotifyEvent::StaticClass());
  c->RegisterEvent("OnKeyDown", TfsKeyEvent::StaticClass());
  c->RegisterEvent("OnKeyPress", TfsKeyPressEvent::StaticClass());
  c->RegisterEvent("OnKeyUp", TfsKeyEvent::StaticClass());

  // No members are added by hand for this group, so the pointer returned is not kept.
  S->RegisterScriptClass(TCustomControl::StaticClass(), "TWinControl");
  S->RegisterScriptClass(TGraphicControl::StaticClass(), "TControl");
  S->RegisterScriptClass(TGroupBox::StaticClass(), "TWinControl");
  S->RegisterScriptClass(TLabel::StaticClass(), "TControl");
  S->RegisterScriptClass(TEdit::StaticClass(), "TWinControl");
  S->RegisterScriptClass(TMemo::StaticClass(), "TWinControl");

  using CB = TCustomComboBox;
  // The members are put on the custom class, so that TComboBox, registered below with it as
  // ancestor, can take them over.
  c = S->RegisterScriptClass(CB::StaticClass(), "TWinControl");
  c->RegisterProperty("DroppedDown", "Boolean", Getter<CB>([](CB* O) { return Variant(O->DroppedDown()); }),
                      Setter<CB>([](CB* O, const Variant& V) { O->SetDroppedDown(V.AsBoolean()); }));
  c->RegisterProperty("ItemIndex", "Integer", Getter<CB>([](CB* O) { return Variant(O->ItemIndex()); }),
                      Setter<CB>([](CB* O, const Variant& V) { O->SetItemIndex(V.AsInteger()); }));
  c->RegisterEvent("OnChange", TfsNotifyEvent::StaticClass());
  c->RegisterEvent("OnDropDown", TfsNotifyEvent::StaticClass());
  c->RegisterEvent("OnCloseUp", TfsNotifyEvent::StaticClass());
  S->RegisterScriptClass(TComboBox::StaticClass(), "TCustomComboBox");

  S->RegisterScriptClass(TButton::StaticClass(), "TWinControl");
  S->RegisterScriptClass(TCheckBox::StaticClass(), "TWinControl");
  S->RegisterScriptClass(TRadioButton::StaticClass(), "TWinControl");

  using LB = TCustomListBox;
  c = S->RegisterScriptClass(LB::StaticClass(), "TWinControl");
  c->RegisterProperty("ItemIndex", "Integer", Getter<LB>([](LB* O) { return Variant(O->ItemIndex()); }),
                      Setter<LB>([](LB* O, const Variant& V) { O->SetItemIndex(V.AsInteger()); }));
  // Only a getter is given, so a script can read the count but has no way here to set it.
  c->RegisterProperty("SelCount", "Integer", Getter<LB>([](LB* O) { return Variant(O->SelCount()); }));
  // One callback serves both directions of the indexed property: parameter 0 is the index, and
  // when writing, parameter 1 is the new value.
  c->RegisterIndexProperty("Selected", "Integer", "Boolean",
                           [](TObject* Instance, TClass, const String& Name, TfsMethodHelper* C) -> Variant {
                             LB* O = Self<LB>(Instance);
                             // A write is told from a read by the ending ".SET" of the name. For
                             // "Selected.SET", 12 characters long, the comparison starts at
                             // position 8. The length test comes first because the size is
                             // unsigned, and subtracting 4 from a shorter name would wrap around.
                             if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".SET") == 0) {
                               O->SetSelected(Int(C, 0), C->ParamValue(1).AsBoolean());
                               // The callback must return a Variant on this path too; a write has
                               // no result of its own.
                               return Variant(0);
                             }
                             return Variant(O->Selected(Int(C, 0)));
                           });
  S->RegisterScriptClass(TListBox::StaticClass(), "TCustomListBox");
}

// Must run after RegisterControls, which registers the TWinControl named here as ancestor. The
// scrolling classes come before the form for the same reason.
void RegisterForms(TfsScript* S) {
  S->RegisterScriptClass(TControlScrollBar::StaticClass(), "TPersistent");
  S->RegisterScriptClass(TScrollingWinControl::StaticClass(), "TWinControl");
  S->RegisterScriptClass(TScrollBox::StaticClass(), "TScrollingWinControl");

  using F = TCustomForm;
  TfsClassVariable* c = S->RegisterScriptClass(F::StaticClass(), "TScrollingWinControl");
  c->RegisterMethod("procedure Close", Method<F>([](F* O, TCall) { O->Close(); }));
  // Hide and Show are registered again although TControl has them: called on a TCustomForm
  // pointer, the name is looked up in the form class first, so a version declared there is the one
  // used.
  c->RegisterMethod("procedure Hide", Method<F>([](F* O, TCall) { O->Hide(); }));
  c->RegisterMethod("procedure Show", Method<F>([](F* O, TCall) { O->Show(); }));
  // A function's lambda returns its result as a Variant, where those of the procedures return
  // nothing.
  c->RegisterMethod("function ShowModal: Integer", Method<F>([](F* O, TCall) { return Variant(O->ShowModal()); }));
  c->RegisterEvent("OnActivate", TfsNotifyEvent::StaticClass());
  // Closing uses two bridges that write back: OnCloseQuery returns whether the form may close,
  // OnClose which action follows.
  c->RegisterEvent("OnClose", TfsCloseEvent::StaticClass());
  c->RegisterEvent("OnCloseQuery", TfsCloseQueryEvent::StaticClass());
  // These six events pass nothing but the sender, so one bridge class serves them all.
  for (const char* e : {"OnCreate", "OnDestroy", "OnDeactivate", "OnHide", "OnPaint", "OnShow"})
    c->RegisterEvent(e, TfsNotifyEvent::StaticClass());
  // The canvas is handed out as a handle and cannot be replaced, as there is no setter.
  c->RegisterProperty("Canvas", "TCanvas", Getter<F>([](F* O) { return Ref(O->Canvas()); }));
  // The type is a plain Integer, which fits the mr constants: setting mrOk stores 1.
  c->RegisterProperty("ModalResult", "Integer", Getter<F>([](F* O) { return Variant(O->ModalResult()); }),
                      Setter<F>([](F* O, const Variant& V) { O->SetModalResult(V.AsInteger()); }));
  S->RegisterScriptClass(TForm::StaticClass(), "TCustomForm");
  S->RegisterScriptClass(TDataModule::StaticClass(), "TComponent");

  using A = TApplication;
  // From here on c is the application class, registered under TComponent and not among the
  // controls.
  c = S->RegisterScriptClass(A::StaticClass(), "TComponent");
  c->RegisterMethod("procedure Minimize", Method<A>([](A* O, TCall) { O->Minimize(); }));
  c->RegisterMethod("procedure ProcessMessages", Method<A>([](A* O, TCall) { O->ProcessMessages(); }));
  c->RegisterMethod("procedure Restore", Method<A>([](A* O, TCall) { O->Restore(); }));
  // The application lives as long as the program: no script frees it.
  c->RegisterMethod("procedure Free", [](TObject*, TClass, const String&, TfsMethodHelper*) -> Variant {
    // The lambda states its return type because a body that only throws would be deduced as void,
    // which does not fit a callback returning Variant.
    throw EInvalidOperation(SScriptFreeApplication);
  });
  // Read only: there is a getter and no setter.
  c->RegisterProperty("ExeName", "String", Getter<A>([](A* O) { return Variant(O->ExeName()); }));
}

}  // namespace

// Constants and types come first, then the classes whose members use them, and the application
// object last, once its class is registered.
TFunctions::TFunctions(TfsScript* AScript) : TfsRTTIModule(AScript) {
  TfsScript* s = AScript;
  // Different names may share a value: crSize and crSizeAll are both -22, and mrNone, crDefault
  // and bsNone are all 0.
  for (const TConstant& c : kConstants) s->RegisterConst(c.Name, "Integer", Variant(c.Value));
  for (const char* t : kIntegerTypes) s->RegisterType(t, tcInteger);
  // Registered as Integer like the constants above, matching TAlignment, which the line before
  // made an integer type.
  for (const TConstant& c : kAlignments) s->RegisterConst(c.Name, "Integer", Variant(c.Value));
  for (const TTypeNames& t : kTypes) {
    if (t.Set) s->RegisterEnumSet(t.Name, t.Members);
    else s->RegisterEnum(t.Name, t.Members);
  }
  RegisterControls(s);
  RegisterForms(s);
  // The pointer is tested once, while the module is built for a script. If there is no application
  // object at that moment, the script gets the class TApplication but no Application variable from
  // this constructor.
  if (Application) s->RegisterObject("Application", Application);
}

namespace {

// The initialiser runs the registration during static initialisation. TFunctions is built later,
// once for each call of the lambda with a script, and its constructor does the whole work for that
// script.
const bool kRegistered = [] {
  RegisterScriptModule("fs_iformsrtti", fmrForms, [](TfsScript* s) { return new TFunctions(s); });
  return true;
}();

}  // namespace

}  // namespace fs_iformsrtti
