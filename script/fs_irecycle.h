#pragma once
// A script with the modules installed, handed on from one owner to the next on a thread:
// installing the modules builds some eight hundred entries, and a program that makes report
// after report built them and freed them again for each. TfsScript::WithModules gives the one
// last given back on the thread, renewed, or a new one; the deleter gives it back.
// Declares TfsScriptRecycler and TfsReusableScript.
#include <memory>

class TfsScript;

struct TfsScriptRecycler {
  void operator()(TfsScript* Script) const noexcept;
};

using TfsReusableScript = std::unique_ptr<TfsScript, TfsScriptRecycler>;
