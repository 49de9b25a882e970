// Units named in a uses clause: their text, their parse by a parser of their own, and their
// `uses` element in the caller's output.
#include "script/fs_iilparser.h"

#include "script/fs_iilconst.h"
#include "script/fs_iilmatch_p.h"
#include "script/fs_iscript.h"
#include "script/fs_xml.h"
#include "core/FileUtils.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/StringList.h"

void TfsILParser::InlineUnit(const String& UnitName, TfsILOutput& Output, TfsILErrorState& Error, int Nesting, int ILDepth) {
  // Once per compile: the list travels along the chain of unit parsers.
  if (UsedUnits()->IndexOf(UnitName) >= 0) return;
  UsedUnits()->Add(UnitName);
  auto uses = std::make_unique<TfsXMLItem>();
  uses->SetName(String(fsil::Uses));
  uses->SetText(String(fsil::AttrUnit) + "=\"" + EscapeAttrText(UnitName) + "\"");
  const String text = ReadUnitText(UnitName);
  if (!text.empty()) {
    TfsILParser unit(FScript);
    unit.FCurrentUnit = UnitName;
    unit.FNestingBase = Nesting;
    // The unit's program stands under the `uses` element, its rows under that.
    unit.FILDepthBase = ILDepth + 2;
    unit.FArena = &Arena();
    unit.LoadGrammar(FLanguageName);
    unit.UsedUnits()->Assign(UsedUnits());
    auto program = std::make_unique<TfsXMLItem>();
    TParseResult result = unit.Parse(text, program.get());
    if (result.Ok) {
      UsedUnits()->Assign(unit.UsedUnits());
      uses->AddItem(program.release());
    } else if (!Error.Pending()) {
      Error.Record(result.Message, result.Pos, false);
      // A unit further in that failed first is the one named.
      if (FScript->CompileErrorUnit().empty())
        FScript->SetCompileError(FScript->CompileError(), FScript->CompileErrorPos(), UnitName);
    }
  }
  Output.Add(std::move(uses));
}

String TfsILParser::ReadUnitText(const String& UnitName) {
  if (FScript->OnGetUnit().Assigned()) {
    String text;
    FScript->OnGetUnit()(FScript, UnitName, text);
    return text;
  }
  // Raises the file error when the file cannot be opened. A text file as a string list reads
  // one: in its encoding, a byte it does not read a stray byte.
  TFileStream file(ResolvePath(UnitName), fmOpenRead | fmShareDenyWrite);
  String bytes(static_cast<std::size_t>(file.Size()), '\0');
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), file.Size());
  return TextFileToUtf8(bytes);
}
