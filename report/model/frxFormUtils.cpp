/*
 * Links the report library to the application's windows: it shows message boxes, finds components
 * by dotted path and names them in the same form. QualifiedComponentName writes the names that
 * FindComponentByPath reads, and CollectComponentsOfClass uses it to label its list. The two
 * ByMode functions choose between showing, ignoring and raising according to the report's silent
 * mode.
 */
#include "report/model/frxFormUtils.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/Application.h"
#include "gui/DataModule.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
#include "gui/Screen.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "core/Format.h"

#include <functional>

void ShowErrorBox(const String& Message) {
  Application->MessageBox(Message, ReportResources()->TextOf("mbError"), MB_ICONERROR);
}

void ShowInfoBox(const String& Message) {
  Application->MessageBox(Message, ReportResources()->TextOf("mbInfo"), MB_ICONINFORMATION);
}

int AskConfirmation(const String& Message, int Buttons) {
  // Buttons is merged with the icon flag, so it should carry button flags only.
  return Application->MessageBox(Message, ReportResources()->TextOf("mbConfirm"), MB_ICONQUESTION | Buttons);
}

namespace {

bool IsFormOrDataModule(const TComponent* C) { return C && (C->Is<TCustomForm>() || C->Is<TDataModule>()); }

// The application's form or data module of that name.
TComponent* GlobalComponent(const String& Name) {
  // Without a Screen there is nothing to search. Names match in any letter case, and a form wins
  // over a data module of the same name.
  if (!Screen) return nullptr;
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (SameText(Screen->CustomForms(i)->Name(), Name)) return Screen->CustomForms(i);
  for (int i = 0; i < Screen->DataModuleCount(); ++i)
    if (SameText(Screen->DataModules(i)->Name(), Name)) return Screen->DataModules(i);
  return nullptr;
}

TComponent* Search(TComponent* Owner, const String& Path) {
  std::size_t dot = Path.find('.');
  if (dot == String::npos) {
    if (!Owner) return nullptr;
    TComponent* c = Owner->FindComponent(Path);
    // A bare name is tried in the report first and then in the report's owner; other forms are not
    // searched for it.
    if (!c && Owner->Is<TfrxReport>() && Owner->Owner()) c = Owner->Owner()->FindComponent(Path);
    return c;
  }
  TComponent* form = GlobalComponent(Path.substr(0, dot));
  if (!form) return nullptr;
  String rest = Path.substr(dot + 1);
  std::size_t dot2 = rest.find('.');
  if (dot2 == String::npos) return form->FindComponent(rest);
  TComponent* sub = form->FindComponent(rest.substr(0, dot2));
  // "Form1.Panel1.Query1" looks for Query1 in Panel1 of Form1. Anything after the second dot is
  // passed on whole as one name.
  return sub ? sub->FindComponent(rest.substr(dot2 + 1)) : nullptr;
}

}  // namespace

TComponent* FindComponentByPath(TComponent* Owner, const String& Path) {
  try {
    return Search(Owner, Path);
  } catch (const Exception&) {
    // A plain miss returns nullptr and does not come here; the text of the caught exception is
    // replaced by the path.
    throw EClassNotFound(Format(ReportResources()->TextOf("exMissing"), {Path}));
  }
}

String QualifiedComponentName(TfrxReport* Report, TComponent* Component) {
  if (!Component) return String();
  TComponent* owner = Component->Owner();
  // These are the owners in which a bare name can be found again through the report.
  if (!owner || owner == Report || (Report && owner == Report->Owner())) return Component->Name();
  if (IsFormOrDataModule(owner)) return owner->Name() + "." + Component->Name();
  return String();
}

void CollectComponentsOfClass(TfrxReport* Report, TClass Class, TStrings* List, TComponent* Skip) {
  List->Clear();
  // Takes only the holder's direct components, storing each component beside its name.
  auto collect = [&](TComponent* Holder) {
    for (int i = 0; i < Holder->ComponentCount(); ++i) {
      TComponent* c = Holder->Components(i);
      if (c != Skip && c->InheritsFrom(Class)) List->AddObject(QualifiedComponentName(Report, c), c);
    }
  };
  if (Report) collect(Report);
  // The report's own components are already in the list at this point, so they are returned even
  // without a Screen.
  if (!Screen) return;
  for (int i = 0; i < Screen->CustomFormCount(); ++i) collect(Screen->CustomForms(i));
  for (int i = 0; i < Screen->DataModuleCount(); ++i) collect(Screen->DataModules(i));
  for (int i = 0; i < Screen->CustomFormCount(); ++i) {
    TCustomForm* form = Screen->CustomForms(i);
    // The form class is compared by its name, and only the data modules such a form owns are
    // searched, not the form again.
    if (form->ClassName() != "TDataModuleForm") continue;
    for (int k = 0; k < form->ComponentCount(); ++k)
      if (form->Components(k)->Is<TDataModule>()) collect(form->Components(k));
  }
}

void ReportErrorByMode(TfrxReport* Report, const String& Message) {
  switch (Report->EngineOptions()->NewSilentMode()) {
    case simMessageBoxes: ShowErrorBox(Message); break;
    case simSilent: break;
    // Control does not return to the caller in this mode, so any clean-up there must survive an
    // exception.
    case simReThrow: throw Exception(Message);
  }
}

void ReportInfoByMode(TfrxReport* Report, const String& Message) {
  if (Report->EngineOptions()->NewSilentMode() == simMessageBoxes) ShowInfoBox(Message);
}
