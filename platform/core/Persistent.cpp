// TPersistent: assignment between objects and their name path.
#include "core/Persistent.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/UserTexts.h"

// Assignment falls from the target's Assign to the source's AssignTo, which raises EConvertError
// unless a class overrides one of the two.
KELM_PUBLISH(TPersistent) {}

void TPersistent::Assign(TPersistent* Source) {
  if (!Source) throw EConvertError(Format(SAssignError, {"nil", ClassName()}));
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  String src = ClassName();
  String dst = Dest ? Dest->ClassName() : String("nil");
  throw EConvertError(Format(SAssignError, {src, dst}));
}

String TPersistent::GetNamePath() const {
  TPersistent* owner = GetOwner();
  String own = owner ? owner->GetNamePath() : String();
  // The owner's path is returned as it is, with nothing of this object added; an empty one gives
  // the class name.
  return own.empty() ? ClassName() : own;
}
