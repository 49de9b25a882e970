/*
 * Throws EComponentError for a mismatched component; kept outside the binding template, it needs
 * non-null Root and Found.
 */
#include "core/LayoutComponents.h"
#include "core/Format.h"
#include "core/UserTexts.h"

void RaiseLayoutComponentClass(const TComponent* Root, const char* Name, const TComponent* Found,
                               const String& Expected) {
  throw EComponentError(Format(SComponentWrongClass, {Root->ClassName(), String(Name), Found->ClassName(), Expected}));
}
