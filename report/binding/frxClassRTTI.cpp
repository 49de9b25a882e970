/*
 * Opens the report classes to scripts. The TFunctions constructor registers constants,
 * enumerations, classes and functions, and hands the script three callbacks that lead to
 * CallMethod, GetProp and SetProp. These pick a branch by the class a member was registered on and
 * then by its upper-case name, so a new member needs both a registration and a branch. Objects
 * travel as integer handles inside Variants. The lists behind Objects and AllObjects belong to the
 * TFunctions object, which has to outlive the callbacks. A static initializer at the end enters
 * the module in the script registry.
 */
#include "report/binding/frxClassRTTI.h"

#include "core/DateUtils.h"
#include "core/Lists.h"
#include "core/ObjectHandles.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/WinControl.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/model/frxShapes.h"
#include "report/common/frxUnicodeUtils.h"
#include "report/model/frxVariables.h"
#include "report/model/frxView.h"
#include "script/fs_iinterpreter.h"

#include <cmath>
#include <map>

namespace frxClassRTTI {

// One list per component and property, kept so that the handle given to a script still leads to a
// list after the read. Two maps are needed because a script may use Objects and AllObjects of one
// component side by side. Entries stay until the module is destroyed.
struct TFunctions::TLists {
  std::map<const TObject*, std::unique_ptr<TList>> Objects, AllObjects;
};

namespace {

using TCall = TfsMethodHelper*;

// ---- arguments and results
String Str(TCall C, int i) { return VarToStr(C->ParamValue(i)); }
// Arguments are counted from 0 in the order of the registered signature, so changing a signature
// means changing the indexes used in CallMethod.
int Int(TCall C, int i) { return C->ParamValue(i).AsInteger(); }
Extended Float(TCall C, int i) { return C->ParamValue(i).AsDouble(); }
// Null and an unset Variant both mean no object and give nullptr; anything else is read as a
// handle.
template <class T> T* ObjArg(TCall C, int i) {
  const Variant v = C->ParamValue(i);
  return VarIsNull(v) || VarIsEmpty(v) ? nullptr : ObjectOf<T>(v.AsInteger());
}
// The counterpart of ObjArg: what Ref puts into a Variant, ObjArg turns back into a pointer.
Variant Ref(const TObject* O) { return Variant(HandleOf(O)); }

struct TConstant {
  const char* Name;
  const char* Type;
  Variant Value;
};

// One enumeration as the script learns it. Names carries no numbers, so the order of the names is
// all that tells their values; a name inserted in the middle would shift those behind it.
struct TEnum {
  const char* Type;
  // Chooses RegisterEnumSet instead of RegisterEnum, for types whose members are combined, such as
  // the frame sides.
  bool Set;
  const char* Names;
};

// Each mirrors the report library's type of the same name with the same values.
const TEnum kEnums[] = {
    {"TfrxStretchMode", false, "smDontStretch, smActualHeight, smMaxHeight"},
    {"TfrxShiftMode", false, "smDontShift, smAlways, smWhenOverlapped"},
    {"TfrxDuplexMode", false, "dmNone, dmVertical, dmHorizontal, dmSimplex"},
    // baClient is a value the Align property takes; scripts need it as well.
    {"TfrxAlign", false, "baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient"},
    {"TfrxFrameStyle", false, "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble"},
    {"TfrxFrameTypes", true, "ftLeft, ftRight, ftTop, ftBottom"},
    {"TfrxHAlign", false, "haLeft, haRight, haCenter, haBlock"},
    {"TfrxVAlign", false, "vaTop, vaBottom, vaCenter"},
    {"TfrxRestrictions", true, "rfDontModify, rfDontSize, rfDontMove, rfDontDelete"},
    {"TfrxShapeKind", false, "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2"},
    // The members of the preview options' Buttons set in its own order, so that a script
    // switches the buttons it names.
    {"TfrxPreviewButtons", true,
     "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit, pbNavigator, "
     "pbExportQuick, pbNoClose"},
    {"TfrxZoomMode", false, "zmDefault, zmWholePage, zmPageWidth, zmManyPages"},
    {"TfrxPrintPages", false, "ppAll, ppOdd, ppEven"},
    {"TfrxDMPFontStyles", true,
     "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, fsx12cpi, fsx15cpi"},
    {"TfrxRangeBegin", false, "rbFirst, rbCurrent"},
    {"TfrxRangeEnd", false, "reLast, reCurrent, reCount"},
    {"TfrxFieldType", false, "fftNumeric, fftString, fftBoolean"},
    {"TfrxFormatKind", false, "fkText, fkNumeric, fkDateTime, fkBoolean"},
};

// Compares for the exact class, without descendants. The order of the branches below therefore
// doesn't matter, and a member inherited by a script class must arrive with the class that
// registered it.
template <class T> bool Is(TClass ClassType) { return ClassType == T::StaticClass(); }

// The list a script reads as Objects or AllObjects, filled afresh at each read.
Variant ListOf(std::map<const TObject*, std::unique_ptr<TList>>& Lists, const TfrxComponent* C, bool All) {
  // The map makes an empty entry at the first read of a component. Later reads refill the same
  // TList, so a list a script still holds changes with them. Adding to or deleting from it doesn't
  // change the component.
  std::unique_ptr<TList>& list = Lists[C];
  if (!list) list = std::make_unique<TList>();
  list->Clear();
  if (All) {
    for (TfrxComponent* o : C->AllObjects()) list->Add(o);
  } else {
    for (int i = 0; i < C->ObjectCount(); ++i) list->Add(C->Objects(i));
  }
  return Ref(list.get());
}

// Runs a method, an indexed property or a report function. A procedure leaves the result at 0, and
// so does a name without a branch: a forgotten branch shows up as a silent 0, not as an error.
Variant CallMethod(TFunctions::TLists& Lists, TObject* Instance, TClass ClassType, const String& Name, TCall C) {
  Variant result(0);
  if (Is<TWideStrings>(ClassType)) {
    // Indexed properties arrive here and not in GetProp or SetProp, with .GET or .SET behind their
    // name. For a write, the index is argument 0 and the new value argument 1.
    auto* o = static_cast<TWideStrings*>(Instance);
    if (Name == "ADD") result = o->Add(Str(C, 0));
    else if (Name == "ADDOBJECT") result = o->AddObject(Str(C, 0), ObjArg<TObject>(C, 1));
    else if (Name == "CLEAR") o->Clear();
    else if (Name == "DELETE") o->Delete(Int(C, 0));
    else if (Name == "INDEXOF") result = o->IndexOf(Str(C, 0));
    else if (Name == "INSERT") o->Insert(Int(C, 0), Str(C, 1));
    else if (Name == "LOADFROMFILE") o->LoadFromFile(Str(C, 0));
    else if (Name == "LOADFROMSTREAM") o->LoadFromStream(ObjArg<TStream>(C, 0));
    else if (Name == "SAVETOFILE") o->SaveToFile(Str(C, 0));
    else if (Name == "SAVETOSTREAM") o->SaveToStream(ObjArg<TStream>(C, 0));
    else if (Name == "OBJECTS.GET") result = Ref(o->Objects(Int(C, 0)));
    else if (Name == "OBJECTS.SET") o->SetObjects(Int(C, 0), ObjArg<TObject>(C, 1));
    else if (Name == "STRINGS.GET") result = o->Strings(Int(C, 0));
    else if (Name == "STRINGS.SET") o->SetStrings(Int(C, 0), Str(C, 1));
  } else if (Is<TfrxDataSet>(ClassType)) {
    auto* o = static_cast<TfrxDataSet*>(Instance);
    // The four indexed properties at the end take a field name as index and have a .GET branch
    // only, matching their read-only registration.
    if (Name == "OPEN") o->Open();
    else if (Name == "CLOSE") o->Close();
    else if (Name == "FIRST") o->First();
    else if (Name == "NEXT") o->Next();
    else if (Name == "PRIOR") o->Prior();
    else if (Name == "EOF") result = o->Eof();
    else if (Name == "FIELDSCOUNT") result = o->FieldsCount();
    else if (Name == "HASFIELD") result = o->HasField(Str(C, 0));
    else if (Name == "ISBLOBFIELD") result = o->IsBlobField(Str(C, 0));
    else if (Name == "RECORDCOUNT") result = o->RecordCount();
    else if (Name == "GETFIELDLIST") o->GetFieldList(ObjArg<TStrings>(C, 0));
    else if (Name == "DISPLAYTEXT.GET") result = Utf16ToUtf8(o->DisplayText(Str(C, 0)));
    else if (Name == "DISPLAYWIDTH.GET") result = o->DisplayWidth(Str(C, 0));
    else if (Name == "FIELDTYPE.GET") result = static_cast<int>(o->GetFieldType(Str(C, 0)));
    else if (Name == "VALUE.GET") result = o->GetValue(Str(C, 0));
  } else if (Is<TfrxComponent>(ClassType)) {
    auto* o = static_cast<TfrxComponent*>(Instance);
    // SaveToStream reads SaveChildren as argument 1, for which the registered signature declares
    // the default True. The last parameter of the C++ method is fixed and not offered to scripts.
    if (Name == "CLEAR") o->Clear();
    else if (Name == "FINDOBJECT") result = Ref(o->FindObject(Str(C, 0)));
    else if (Name == "LOADFROMSTREAM") o->LoadFromStream(ObjArg<TStream>(C, 0));
    else if (Name == "SAVETOSTREAM") o->SaveToStream(ObjArg<TStream>(C, 0), C->ParamValue(1).AsBoolean(), false);
    else if (Name == "SETBOUNDS") o->SetBounds(Float(C, 0), Float(C, 1), Float(C, 2), Float(C, 3));
  } else if (Is<TfrxDialogControl>(ClassType)) {
    auto* o = static_cast<TfrxDialogControl*>(Instance);
    if (Name == "SETFOCUS") {
      // The cast gives null when there is no control or it is not a window control, and the call
      // then does nothing.
      if (auto* w = dynamic_cast<TWinControl*>(o->Control())) w->SetFocus();
    }
  } else if (Is<TfrxStretcheable>(ClassType)) {
    if (Name == "CALCHEIGHT") result = static_cast<TfrxStretcheable*>(Instance)->CalcHeight();
  } else if (Is<TfrxCustomMemoView>(ClassType)) {
    if (Name == "CALCWIDTH") result = static_cast<TfrxCustomMemoView*>(Instance)->CalcWidth();
  } else if (Is<TfrxPictureView>(ClassType)) {
    if (Name == "LOADFROMFILE") static_cast<TfrxPictureView*>(Instance)->LoadFromFile(Str(C, 0));
  } else if (Is<TfrxDialogPage>(ClassType)) {
    if (Name == "SHOWMODAL") result = static_cast<TfrxDialogPage*>(Instance)->ShowModal();
  } else if (Is<TfrxVariables>(ClassType)) {
    auto* o = static_cast<TfrxVariables*>(Instance);
    // The index is the variable's name, and the value is passed on as a Variant, so its type is
    // kept.
    if (Name == "VARIABLES.GET") result = o->GetVariables(Str(C, 0));
    else if (Name == "VARIABLES.SET") o->SetVariables(Str(C, 0), C->ParamValue(1));
  } else if (Is<TfrxReport>(ClassType)) {
    auto* o = static_cast<TfrxReport*>(Instance);
    // The extra arguments of LoadFromFile and ShowReport are fixed here; a script sees the shorter
    // signatures.
    if (Name == "CALC") result = o->Calc(Str(C, 0));
    else if (Name == "GETDATASET") result = Ref(o->GetDataset(Str(C, 0)));
    else if (Name == "LOADFROMFILE") result = o->LoadFromFile(Str(C, 0), false);
    else if (Name == "SAVETOFILE") o->SaveToFile(Str(C, 0));
    else if (Name == "SHOWREPORT") o->ShowReport(true);
  } else if (Is<TfrxCustomEngine>(ClassType)) {
    auto* o = static_cast<TfrxCustomEngine*>(Instance);
    if (Name == "NEWPAGE") o->NewPage();
    else if (Name == "NEWCOLUMN") o->NewColumn();
    else if (Name == "SHOWBAND") o->ShowBand(ObjArg<TfrxBand>(C, 0));
    else if (Name == "STOPREPORT") o->StopReport();
    else if (Name == "FREESPACE") result = static_cast<double>(o->FreeSpace());
    else if (Name == "ADDANCHOR") {
      // Without preview pages the anchor is dropped, and GETANCHORPAGE answers 0.
      if (o->PreviewPages()) o->PreviewPages()->AddAnchor(Str(C, 0));
    } else if (Name == "GETANCHORPAGE") {
      if (o->PreviewPages()) result = o->PreviewPages()->GetAnchorPage(Str(C, 0));
    }
  } else if (Is<TfrxCustomOutline>(ClassType)) {
    auto* o = static_cast<TfrxCustomOutline*>(Instance);
    if (Name == "ADDITEM") {
      // A script gives only the text of an outline item; its position comes from the engine
      // reached through the preview pages, or is 0 when either is missing. At 10.5 the item gets
      // 10, at 11.5 it gets 12.
      TfrxCustomEngine* engine = o->PreviewPages() ? o->PreviewPages()->Engine() : nullptr;
      // The entry points at the engine's position, rounded halves to even.
      o->AddItem(Str(C, 0), engine ? static_cast<int>(std::nearbyint(engine->CurY())) : 0);
    } else if (Name == "LEVELROOT") {
      o->LevelRoot();
    } else if (Name == "LEVELUP") {
      o->LevelUp();
    }
  } else if (!ClassType) {
    // The report functions. IIF and the aggregates stay 0 outside a report's script.
    if (Name == "DAYOF" || Name == "MONTHOF" || Name == "YEAROF") {
      // One DecodeDate call serves all three functions, and the name then picks the part to
      // return. An argument that carries a time of day gives the same answer, since only the date
      // is decoded.
      Word y = 0, m = 0, d = 0;
      DecodeDate(C->ParamValue(0).AsDateTime(), y, m, d);
      result = Name == "DAYOF" ? d : Name == "MONTHOF" ? m : y;
    }
  }
  (void)Lists;
  return result;
}

// Answers the plain properties. An unknown name gives Null here, whereas CallMethod gives 0.
Variant GetProp(TFunctions::TLists& Lists, TObject* Instance, TClass ClassType, const String& Name) {
  if (Is<TWideStrings>(ClassType)) {
    auto* o = static_cast<TWideStrings*>(Instance);
    if (Name == "COUNT") return o->Count();
    if (Name == "TEXT") return o->Text();
  } else if (Is<TfrxDataSet>(ClassType)) {
    if (Name == "RECNO") return static_cast<TfrxDataSet*>(Instance)->RecNo();
  } else if (Is<TfrxComponent>(ClassType)) {
    auto* o = static_cast<TfrxComponent*>(Instance);
    // Each read copies the whole list, so a script loop that names Objects on every pass fills it
    // anew every time.
    if (Name == "OBJECTS") return ListOf(Lists.Objects, o, false);
    if (Name == "ALLOBJECTS") return ListOf(Lists.AllObjects, o, true);
    if (Name == "PARENT") return Ref(o->Parent());
    if (Name == "PAGE") return Ref(o->Page());
    if (Name == "ABSLEFT") return static_cast<double>(o->AbsLeft());
    if (Name == "ABSTOP") return static_cast<double>(o->AbsTop());
  } else if (Is<TfrxView>(ClassType)) {
    if (Name == "TAGSTR") return static_cast<TfrxView*>(Instance)->TagStr();
  } else if (Is<TfrxCustomMemoView>(ClassType)) {
    auto* o = static_cast<TfrxCustomMemoView*>(Instance);
    // TEXT hands out the text as a string, while LINES refers to the memo's own list, so a script
    // that adds a line through it changes the memo itself.
    if (Name == "TEXT") return o->Text();
    if (Name == "LINES") return Ref(o->Memo());
    if (Name == "VALUE") return o->Value();
  } else if (Is<TfrxBand>(ClassType)) {
    if (Name == "OVERFLOW") return static_cast<TfrxBand*>(Instance)->Overflow;
  } else if (Is<TfrxDialogPage>(ClassType)) {
    if (Name == "MODALRESULT") return static_cast<int>(static_cast<TfrxDialogPage*>(Instance)->ModalResult());
  } else if (Is<TfrxReport>(ClassType)) {
    auto* o = static_cast<TfrxReport*>(Instance);
    if (Name == "TERMINATED") return o->Terminated();
    if (Name == "VARIABLES") return Ref(o->Variables());
  }
  return Null();
}

// Handles the properties registered as writable. Another name is ignored without an error, so the
// Writable flag in the constructor and the branches here have to agree.
void SetProp(TObject* Instance, TClass ClassType, const String& Name, const Variant& Value) {
  if (Is<TWideStrings>(ClassType)) {
    if (Name == "TEXT") static_cast<TWideStrings*>(Instance)->SetText(VarToStr(Value));
  } else if (Is<TfrxComponent>(ClassType)) {
    // Null takes the component out of its parent; otherwise the value is the handle of the new
    // one.
    if (Name == "PARENT")
      static_cast<TfrxComponent*>(Instance)->SetParent(
          VarIsNull(Value) ? nullptr : ObjectOf<TfrxComponent>(Value.AsInteger()));
  } else if (Is<TfrxView>(ClassType)) {
    if (Name == "TAGSTR") static_cast<TfrxView*>(Instance)->SetTagStr(VarToStr(Value));
  } else if (Is<TfrxCustomMemoView>(ClassType)) {
    auto* o = static_cast<TfrxCustomMemoView*>(Instance);
    if (Name == "TEXT") {
      o->SetText(VarToStr(Value));
    } else if (Name == "LINES") {
      // The memo keeps its own list: the given one is copied.
      auto* source = VarIsNull(Value) ? nullptr : ObjectOf<TPersistent>(Value.AsInteger());
      // Null empties the memo's lines. The list that LINES returned earlier stays the same object
      // either way, as only its contents are replaced.
      if (source) o->Memo()->Assign(source);
      else o->Memo()->Clear();
    }
  } else if (Is<TfrxDialogPage>(ClassType)) {
    if (Name == "MODALRESULT") static_cast<TfrxDialogPage*>(Instance)->SetModalResult(Value.AsInteger());
  } else if (Is<TfrxReport>(ClassType)) {
    if (Name == "TERMINATED") static_cast<TfrxReport*>(Instance)->SetTerminated(Value.AsBoolean());
  }
}

}  // namespace

// FLists is built before the body runs, because the callbacks made there refer to it.
TFunctions::TFunctions(TfsScript* AScript) : TfsRTTIModule(AScript), FLists(std::make_unique<TLists>()) {
  TfsScript* s = AScript;
  TLists& lists = *FLists;
  // The capture refers to the TLists object itself, not to the local name, so it stays good after
  // the constructor returns and until this module is destroyed.
  TfsCallMethod method = [&lists](TObject* I, TClass T, const String& N, TCall C) {
    return CallMethod(lists, I, T, N, C);
  };
  TfsGetValue get = [&lists](TObject* I, TClass T, const String& N) { return GetProp(lists, I, T, N); };
  // Writing needs no lists, so this callback captures nothing.
  TfsSetValue set = [](TObject* I, TClass T, const String& N, const Variant& V) { SetProp(I, T, N, V); };

  // The lengths depend on each other: 96 / 2.54 is 37.7953, which ties fr1cm to fr1in, and the two
  // 01 values are a tenth of these. Changing one means changing all four.
  const TConstant constants[] = {
      {"fr01cm", "Extended", Variant(3.77953)},   {"fr1cm", "Extended", Variant(37.7953)},
      {"fr01in", "Extended", Variant(9.6)},       {"fr1in", "Extended", Variant(96)},
      {"fr1CharX", "Extended", Variant(9.6)},     {"fr1CharY", "Extended", Variant(17)},
      {"clTransparent", "Integer", Variant(0x1FFFFFFF)}, {"crHand", "Integer", Variant(150)},
      {"crZoom", "Integer", Variant(151)},        {"crFormat", "Integer", Variant(152)},
  };
  for (const TConstant& c : constants) s->RegisterConst(c.Name, c.Type, c.Value);
  for (const TEnum& e : kEnums) e.Set ? s->RegisterEnumSet(e.Type, e.Names) : s->RegisterEnum(e.Type, e.Names);

  // A class registered by name: the dot-matrix objects and the engine proper come from units
  // of their own and may not be part of the program.
  auto cls = [s](const char* Name, const char* Ancestor) -> TfsClassVariable* {
    // A name GetClass doesn't know gives null. The helpers prop and meth accept that and register
    // nothing, so the calls below need no test of their own.
    TClass c = GetClass(Name);
    return c ? s->RegisterScriptClass(c, Ancestor) : nullptr;
  };
  // Without Writable the setter is null, which makes the property read-only for scripts.
  auto prop = [&](TfsClassVariable* c, const char* Name, const char* Type, bool Writable) {
    if (c) c->RegisterProperty(Name, Type, get, Writable ? set : nullptr);
  };
  // The whole declaration is passed as script source. Its name, in upper case, must have a branch
  // in CallMethod under the same class.
  auto meth = [&](TfsClassVariable* c, const char* Signature) {
    if (c) c->RegisterMethod(Signature, method);
  };

  // The variable c is used again for one class after another, so the member lines belong to the
  // nearest assignment above them.
  TfsClassVariable* c = cls("TWideStrings", "TPersistent");
  meth(c, "function Add(const S: string): Integer");
  meth(c, "function AddObject(const S: string; AObject: TObject): Integer");
  meth(c, "procedure Clear");
  meth(c, "procedure Delete(Index: Integer)");
  meth(c, "function IndexOf(const S: string): Integer");
  meth(c, "procedure Insert(Index: Integer; const S: string)");
  meth(c, "procedure LoadFromFile(const FileName: string)");
  meth(c, "procedure LoadFromStream(Stream: TStream)");
  meth(c, "procedure SaveToFile(const FileName: string)");
  meth(c, "procedure SaveToStream(Stream: TStream)");
  prop(c, "Count", "Integer", false);
  // These two calls bypass the helpers and so need the null test themselves. As the default
  // property, Strings lets a script write Lines[0] for Lines.Strings[0].
  if (c) {
    c->RegisterIndexProperty("Objects", "Integer", "TObject", method);
    c->RegisterDefaultProperty("Strings", "Integer", "string", method);
  }
  prop(c, "Text", "string", true);

  c = cls("TfrxDataSet", "TComponent");
  meth(c, "procedure Open");
  meth(c, "procedure Close");
  meth(c, "procedure First");
  meth(c, "procedure Next");
  meth(c, "procedure Prior");
  meth(c, "function Eof: Boolean");
  meth(c, "function FieldsCount: Integer");
  meth(c, "function HasField(const fName: String): Boolean");
  meth(c, "function IsBlobField(const fName: String): Boolean");
  meth(c, "function RecordCount: Integer");
  meth(c, "procedure GetFieldList(List: TStrings)");
  prop(c, "RecNo", "Integer", false);
  if (c) {
    // The final true goes with properties that have no .SET branch in CallMethod; Objects and
    // Strings above are registered without it and have one.
    c->RegisterIndexProperty("DisplayText", "String", "String", method, true);
    c->RegisterIndexProperty("DisplayWidth", "String", "Integer", method, true);
    c->RegisterIndexProperty("FieldType", "String", "TfrxFieldType", method, true);
    c->RegisterIndexProperty("Value", "String", "Variant", method, true);
  }
  // Neither class adds members. Registering them gives scripts their names, with the members of
  // TfrxDataSet inherited.
  cls("TfrxUserDataSet", "TfrxDataSet");
  cls("TfrxCustomDBDataSet", "TfrxDataSet");

  c = cls("TfrxComponent", "TComponent");
  meth(c, "procedure Clear");
  meth(c, "function FindObject(s: String): TfrxComponent");
  meth(c, "procedure LoadFromStream(Stream: TStream)");
  // The default makes the second argument optional, so a plain SaveToStream(Stream) asks for the
  // children too.
  meth(c, "procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)");
  meth(c, "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)");
  prop(c, "Objects", "TList", false);
  prop(c, "AllObjects", "TList", false);
  prop(c, "Parent", "TfrxComponent", true);
  // TfrxPage itself is registered further down: a declaration here names a type before its class
  // is known to the script, while the classes in this constructor follow the ancestor they name.
  prop(c, "Page", "TfrxPage", false);
  prop(c, "AbsLeft", "Extended", false);
  prop(c, "AbsTop", "Extended", false);

  cls("TfrxReportComponent", "TfrxComponent");
  cls("TfrxDialogComponent", "TfrxReportComponent");
  // The result of cls goes straight into meth where a class has a single member. A missing class
  // is passed along as null and skipped.
  meth(cls("TfrxDialogControl", "TfrxReportComponent"), "procedure SetFocus");
  for (const char* d : {"TfrxLabelControl", "TfrxEditControl", "TfrxMemoControl", "TfrxButtonControl",
                        "TfrxCheckBoxControl", "TfrxComboBoxControl"})
    cls(d, "TfrxDialogControl");
  cls("TfrxFrame", "TPersistent");
  prop(cls("TfrxView", "TfrxReportComponent"), "TagStr", "String", true);
  cls("TfrxShapeView", "TfrxView");
  meth(cls("TfrxStretcheable", "TfrxView"), "function CalcHeight: Extended");
  cls("TfrxHighlight", "TPersistent");
  cls("TfrxFormat", "TPersistent");
  // The members sit on the common ancestor, so the memo kinds registered after it share them and
  // CallMethod needs one branch for all.
  c = cls("TfrxCustomMemoView", "TfrxStretcheable");
  meth(c, "function CalcWidth: Extended");
  prop(c, "Text", "String", true);
  // Lines is writable, but an assignment copies the contents, as SetProp shows: a script can't
  // make two memos share one list.
  prop(c, "Lines", "TWideStrings", true);
  prop(c, "Value", "Variant", false);
  cls("TfrxMemoView", "TfrxCustomMemoView");
  cls("TfrxSysMemoView", "TfrxCustomMemoView");
  cls("TfrxDMPMemoView", "TfrxCustomMemoView");
  cls("TfrxCustomLineView", "TfrxStretcheable");
  cls("TfrxLineView", "TfrxCustomLineView");
  cls("TfrxDMPLineView", "TfrxCustomLineView");
  cls("TfrxDMPCommand", "TfrxView");
  meth(cls("TfrxPictureView", "TfrxView"), "procedure LoadFromFile(filename: String)");
  cls("TfrxSubreport", "TfrxView");
  prop(cls("TfrxBand", "TfrxReportComponent"), "Overflow", "Boolean", false);
  // Registered by hand ahead of the loop, so that a band kind descending from it finds its
  // ancestor in place.
  cls("TfrxDataBand", "TfrxBand");
  // Every kind of band, from the band-kind table, under the class it descends from.
  for (TClass band : BandKinds()) cls(band->Name().c_str(), band->Parent()->Name().c_str());
  cls("TfrxPage", "TfrxComponent");
  cls("TfrxReportPage", "TfrxPage");
  c = cls("TfrxDialogPage", "TfrxPage");
  meth(c, "function ShowModal: Integer");
  prop(c, "ModalResult", "Integer", true);
  cls("TfrxDMPPage", "TfrxReportPage");
  for (const char* o : {"TfrxEngineOptions", "TfrxPrintOptions", "TfrxPreviewOptions", "TfrxReportOptions"})
    cls(o, "TPersistent");
  cls("TfrxVariable", "TCollectionItem");
  c = cls("TfrxVariables", "TCollection");
  // Here the default property is indexed by name, so a script writes Variables['Name'] to read or
  // set a value.
  if (c) c->RegisterDefaultProperty("Variables", "String", "Variant", method);

  c = cls("TfrxReport", "TfrxComponent");
  meth(c, "function Calc(const Expr: String): Variant");
  meth(c, "function GetDataset(const Alias: String): TfrxDataset");
  meth(c, "function LoadFromFile(const FileName: String): Boolean");
  meth(c, "procedure SaveToFile(const FileName: String)");
  meth(c, "procedure ShowReport");
  // Writable, so a script can both ask whether the report was terminated and set the flag itself.
  prop(c, "Terminated", "Boolean", true);
  prop(c, "Variables", "TfrxVariables", false);

  // The members are registered on the base class and implemented through it. They work even where
  // the engine class below is not part of the program.
  c = cls("TfrxCustomEngine", "TPersistent");
  meth(c, "procedure AddAnchor(const Text: String)");
  meth(c, "procedure NewPage");
  meth(c, "procedure NewColumn");
  meth(c, "procedure ShowBand(Band: TfrxBand)");
  meth(c, "procedure StopReport");
  meth(c, "function FreeSpace: Extended");
  meth(c, "function GetAnchorPage(const Text: String): Integer");
  cls("TfrxEngine", "TfrxCustomEngine");
  c = cls("TfrxCustomOutline", "TPersistent");
  // There is no position parameter: CallMethod supplies the engine's current one.
  meth(c, "procedure AddItem(const Text: String)");
  meth(c, "procedure LevelRoot");
  meth(c, "procedure LevelUp");
  cls("TfrxOutline", "TfrxCustomOutline");

  // Functions belong to no class, so they reach CallMethod with a null ClassType. The last
  // argument is the category they are registered under.
  s->RegisterFunction("function DayOf(Date: TDateTime): Integer", method, "ctDate");
  s->RegisterFunction("function MonthOf(Date: TDateTime): Integer", method, "ctDate");
  s->RegisterFunction("function YearOf(Date: TDateTime): Integer", method, "ctDate");
  s->RegisterFunction("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", method, "ctOther");
  // The parameter order is the one TfrxAggregateList::AddCall expects when it reads the same call
  // from a text: expression, band, flags. The two must be changed together.
  s->RegisterFunction("function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", method,
                      "ctAggregate");
  s->RegisterFunction("function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", method,
                      "ctAggregate");
  s->RegisterFunction("function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", method,
                      "ctAggregate");
  s->RegisterFunction("function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", method,
                      "ctAggregate");
  // No expression comes first here, which is why AddCall reads the band of a COUNT call from
  // argument 0.
  s->RegisterFunction("function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", method, "ctAggregate");
}

// Defined here because TLists is complete only in this source file, and destroying the unique_ptr
// needs the full type.
TFunctions::~TFunctions() = default;

namespace {

// The variable exists only for its initializer, which runs once during static initialization and
// records a factory. No TFunctions is made at that point; the factory builds one for the script it
// is given.
const bool kRegistered = [] {
  RegisterScriptModule("frxClassRTTI", fmrReport, [](TfsScript* s) { return new TFunctions(s); });
  return true;
}();

}  // namespace

}  // namespace frxClassRTTI
