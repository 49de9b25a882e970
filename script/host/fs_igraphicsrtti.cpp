// The graphics module's registration: colours, enumerations, then the classes with their members.
#include "script/host/fs_igraphicsrtti.h"

#include "script/fs_ibinding_p.h"
#include "script/fs_iclassvariable.h"
#include "script/fs_iownership.h"
#include "core/ObjectHandles.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/GraphicsObjects.h"
#include "gui/Pictures.h"
#include "print/Metafile.h"
#include "core/UserTexts.h"
#include "core/Format.h"

namespace fs_igraphicsrtti {

namespace {

using namespace fs_ibinding;

// Objects travel through script values as integer handles. The handle at position i is turned back
// into an object and cast, so an object of another class comes out as nullptr, just as a null one
// does.
template <class T> T* ObjArg(TCall C, int i) { return dynamic_cast<T*>(ObjectOf(C->ParamValue(i).AsInteger())); }

// Ignores the class it is called with and always builds a T, so each class needs its own
// instantiation. AdoptScriptObject records the result as made by the script, which is what
// FreeScriptObject later depends on.
template <class T> Variant MakeOwn(TObject*, TClass, const String&, TfsMethodHelper*) {
  return AdoptScriptObject(new T());
}

// One script type: Set chooses between RegisterEnumSet and RegisterEnum, and Members is the
// comma-separated list of its identifiers.
struct TTypeNames {
  const char* Name;
  bool Set;
  const char* Members;
};

const TTypeNames kTypes[] = {
    {"TFontStyles", true, "fsBold, fsItalic, fsUnderline, fsStrikeout"},
    {"TFontPitch", false, "fpDefault, fpVariable, fpFixed"},
    {"TPenStyle", false, "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"},
    {"TPenMode", false,
     "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, "
     "pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"},
    {"TBrushStyle", false, "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross"},
};

// The variable c is reused for each class, so a member goes to the class registered last above it.
// Moving a line past the next RegisterScriptClass would attach it to the wrong class.
void RegisterDrawingObjects(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TFont::StaticClass(), "TPersistent");
  c->RegisterConstructor("constructor Create", MakeOwn<TFont>);
  c->RegisterMethod("procedure Free", FreeScriptObject);
  c = S->RegisterScriptClass(TPen::StaticClass(), "TPersistent");
  c->RegisterConstructor("constructor Create", MakeOwn<TPen>);
  c->RegisterMethod("procedure Free", FreeScriptObject);
  c = S->RegisterScriptClass(TBrush::StaticClass(), "TPersistent");
  c->RegisterConstructor("constructor Create", MakeOwn<TBrush>);
  c->RegisterMethod("procedure Free", FreeScriptObject);
}

// Each declaration string and its lambda must stay in step: the lambda reads arguments by
// zero-based position, in the order the string declares them. In Draw, X is 0, Y is 1 and Graphic
// is 2.
void RegisterCanvas(TfsScript* S) {
  using K = TCanvas;
  TfsClassVariable* c = S->RegisterScriptClass(K::StaticClass(), "TPersistent");
  c->RegisterConstructor("constructor Create", MakeOwn<TCanvas>);
  c->RegisterMethod("procedure Free", FreeScriptObject);
  c->RegisterMethod("procedure Draw(X, Y: Integer; Graphic: TGraphic)",
                    Method<K>([](K* O, TCall C) { O->Draw(Int(C, 0), Int(C, 1), ObjArg<TGraphic>(C, 2)); }));
  c->RegisterMethod("procedure Ellipse(X1, Y1, X2, Y2: Integer)",
                    Method<K>([](K* O, TCall C) { O->Ellipse(Int(C, 0), Int(C, 1), Int(C, 2), Int(C, 3)); }));
  c->RegisterMethod("procedure LineTo(X, Y: Integer)", Method<K>([](K* O, TCall C) { O->LineTo(Int(C, 0), Int(C, 1)); }));
  c->RegisterMethod("procedure MoveTo(X, Y: Integer)", Method<K>([](K* O, TCall C) { O->MoveTo(Int(C, 0), Int(C, 1)); }));
  c->RegisterMethod("procedure Rectangle(X1, Y1, X2, Y2: Integer)",
                    Method<K>([](K* O, TCall C) { O->Rectangle(Int(C, 0), Int(C, 1), Int(C, 2), Int(C, 3)); }));
  c->RegisterMethod("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", Method<K>([](K* O, TCall C) {
                      O->RoundRect(Int(C, 0), Int(C, 1), Int(C, 2), Int(C, 3), Int(C, 4), Int(C, 5));
                    }));
  // The four coordinates are packed into one TRect in declared order, which leaves the graphic as
  // the fifth argument, at position 4.
  c->RegisterMethod("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)", Method<K>([](K* O, TCall C) {
                      O->StretchDraw(TRect{Int(C, 0), Int(C, 1), Int(C, 2), Int(C, 3)}, ObjArg<TGraphic>(C, 4));
                    }));
  c->RegisterMethod("function TextHeight(const Text: string): Integer",
                    Method<K>([](K* O, TCall C) { return Variant(O->TextHeight(Str(C, 0))); }));
  c->RegisterMethod("procedure TextOut(X, Y: Integer; const Text: string)",
                    Method<K>([](K* O, TCall C) { O->TextOut(Int(C, 0), Int(C, 1), Str(C, 2)); }));
  c->RegisterMethod("function TextWidth(const Text: string): Integer",
                    Method<K>([](K* O, TCall C) { return Variant(O->TextWidth(Str(C, 0))); }));
  // One handler serves both reading and writing. It tells them apart by the name it is called
  // with, where a write ends in ".SET".
  c->RegisterIndexProperty("Pixels", "Integer, Integer", "TColor",
                           [](TObject* Instance, TClass, const String& Name, TfsMethodHelper* C) -> Variant {
                             K* O = Self<K>(Instance);
                             // The length test comes first so that Name.size() - 4 cannot drop
                             // below zero on a short name. For a ten-character name the comparison
                             // starts at position 6.
                             if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".SET") == 0) {
                               // On a write the new value follows the two indices: Pixels[3, 5] :=
                               // c arrives as 3, 5, c, so the colour is at position 2.
                               O->SetPixels(Int(C, 0), Int(C, 1), static_cast<TColor>(Int(C, 2)));
                               return Variant(0);
                             }
                             return Variant(static_cast<int>(O->Pixels(Int(C, 0), Int(C, 1))));
                           });
}

void RegisterGraphics(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TGraphic::StaticClass(), "TPersistent");
  // Creates the class passed in ClassType rather than a fixed one as MakeOwn does, so this one
  // constructor can serve the descendants registered below without a Create of their own.
  c->RegisterConstructor("constructor Create", [](TObject*, TClass ClassType, const String&, TfsMethodHelper*) {
    // TGraphic itself may be abstract, and only a concrete class can be instantiated. The null
    // test must come first, since both IsAbstract and Name are called through the pointer.
    if (!ClassType || ClassType->IsAbstract())
      throw EInvalidOperation(Format(SAbstractClass, {ClassType ? ClassType->Name() : String(SUnknownClassName)}));
    return AdoptScriptObject(ClassType->Create(nullptr));
  });
  c->RegisterMethod("procedure LoadFromFile(const Filename: string)",
                    Method<TGraphic>([](TGraphic* O, TCall C) { O->LoadFromFile(Str(C, 0)); }));
  c->RegisterMethod("procedure SaveToFile(const Filename: string)",
                    Method<TGraphic>([](TGraphic* O, TCall C) { O->SaveToFile(Str(C, 0)); }));
  c->RegisterProperty(
      "Height", "Integer", [](TObject* I, TClass, const String&) { return Variant(Self<TGraphic>(I)->Height()); },
      [](TObject* I, TClass, const String&, const Variant& V) { Self<TGraphic>(I)->SetHeight(V.AsInteger()); });
  c->RegisterProperty(
      "Width", "Integer", [](TObject* I, TClass, const String&) { return Variant(Self<TGraphic>(I)->Width()); },
      [](TObject* I, TClass, const String&, const Variant& V) { Self<TGraphic>(I)->SetWidth(V.AsInteger()); });

  c = S->RegisterScriptClass(TPicture::StaticClass(), "TPersistent");
  c->RegisterMethod("procedure LoadFromFile(const Filename: string)",
                    Method<TPicture>([](TPicture* O, TCall C) { O->LoadFromFile(Str(C, 0)); }));
  c->RegisterMethod("procedure SaveToFile(const Filename: string)",
                    Method<TPicture>([](TPicture* O, TCall C) { O->SaveToFile(Str(C, 0)); }));
  // A picture that holds nothing has no graphic, so its size reads as 0 instead of going through a
  // null pointer. No setter is given, unlike the Height and Width of TGraphic.
  c->RegisterProperty("Height", "Integer", [](TObject* I, TClass, const String&) {
    TGraphic* g = Self<TPicture>(I)->Graphic();
    return Variant(g ? g->Height() : 0);
  });
  c->RegisterProperty("Width", "Integer", [](TObject* I, TClass, const String&) {
    TGraphic* g = Self<TPicture>(I)->Graphic();
    return Variant(g ? g->Width() : 0);
  });

  S->RegisterScriptClass(TMetafile::StaticClass(), "TGraphic");
  // The parent is named by string. TCanvas is already registered by then, because the module's
  // constructor runs RegisterCanvas before RegisterGraphics.
  c = S->RegisterScriptClass(TMetafileCanvas::StaticClass(), "TCanvas");
  c->RegisterConstructor("constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)",
                         [](TObject*, TClass, const String&, TfsMethodHelper* C) {
                           // Recordings are made at the screen's resolution; no other device is known.
                           if (Int(C, 1) != 0) throw EInvalidOperation(SScriptReferenceDevice);
                           // A handle to some other kind of object, such as a bitmap, also gives
                           // nullptr here, so the check below refuses wrong classes as well as
                           // null.
                           auto* metafile = ObjArg<TMetafile>(C, 0);
                           if (!metafile) throw EInvalidPointer(SInvalidPointer);
                           return AdoptScriptObject(new TMetafileCanvas(metafile, nullptr));
                         });
  c = S->RegisterScriptClass(TBitmap::StaticClass(), "TGraphic");
  // Hands out a handle to the bitmap's own canvas without adopting it, so the canvas stays the
  // bitmap's and the script's Free does not apply to it.
  c->RegisterProperty("Canvas", "TCanvas",
                      [](TObject* I, TClass, const String&) { return Variant(HandleOf(Self<TBitmap>(I)->Canvas())); });
}

}  // namespace

// All registration happens during construction: colour constants first, then enumerations and
// sets, then the classes, with parents ahead of their descendants.
TFunctions::TFunctions(TfsScript* AScript) : TfsRTTIModule(AScript) {
  TfsScript* s = AScript;
  GetColorValues([s](const String& Name) {
    TColor color;
    // A name that IdentToColor cannot resolve is skipped. The constants are registered as plain
    // Integer values, matching the integer casts used by Pixels.
    if (IdentToColor(Name, color)) s->RegisterConst(Name, "Integer", Variant(static_cast<int>(color)));
  });
  for (const TTypeNames& t : kTypes) {
    if (t.Set) s->RegisterEnumSet(t.Name, t.Members);
    else s->RegisterEnum(t.Name, t.Members);
  }
  RegisterDrawingObjects(s);
  RegisterCanvas(s);
  RegisterGraphics(s);
}

namespace {

// The initialiser runs during static initialisation, and the bool exists only to give that call a
// place to happen. What is registered is a factory, so a separate TFunctions is built for each
// script it is called with.
const bool kRegistered = [] {
  RegisterScriptModule("fs_igraphicsrtti", fmrGraphics, [](TfsScript* s) { return new TFunctions(s); });
  return true;
}();

}  // namespace

}  // namespace fs_igraphicsrtti
