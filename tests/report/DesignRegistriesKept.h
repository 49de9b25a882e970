#pragma once
// The process-wide palette, component editor and property editor lists, put back when a test
// that adds entries of its own ends: an entry left behind would give every later designer
// window of the program an extra palette button, hand a later test's object to this test's
// editor or hide a property from every later inspector.
#include "core/Scope.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/designtime/frxDsgnIntf.h"

class TDesignRegistriesKept {
public:
  TDesignRegistriesKept()
      : FPalette(LibraryEntries(ObjectRegistry())), FEditors(ComponentEditorRegistry()),
        FProperties(PropertyEditorRegistry()) {}

private:
  // The library's own entries go in before the copy, so putting it back cannot drop them.
  static TfrxObjectCollection& LibraryEntries(TfrxObjectCollection& Palette) {
    RegisterDesignerEditors();
    return Palette;
  }

  TRestore<TfrxObjectCollection> FPalette;
  TRestore<TfrxComponentEditorCollection> FEditors;
  TRestore<TfrxPropertyEditorCollection> FProperties;
};
