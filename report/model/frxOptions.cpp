/*
 * Copies and resets the four option objects and carries out the two operations with outside
 * effects: looking up a named connection and asking for a password. Each Assign works on the
 * fields directly and ignores a source of another class. The resets differ in reach: two touch a
 * few settings, while the print and report ones restore new-object values. The password prompt is
 * one function shared by the whole process, so it is set apart from any report.
 */
#include "report/model/frxOptions.h"

#include "core/ClassBuilder.h"
#include "core/Registry.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Pictures.h"
#include "report/model/frxReport.h"

#include <memory>

KELM_PUBLISH(TfrxEngineOptions) { Published(b); }

void TfrxEngineOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxEngineOptions*>(Source);
  if (!s) return;  // only the same kind of object is taken
  FConvertNulls = s->FConvertNulls;
  FDoublePass = s->FDoublePass;
  FMaxMemSize = s->FMaxMemSize;
  FPrintIfEmpty = s->FPrintIfEmpty;
  FNewSilentMode = s->FNewSilentMode;
  FTempDir = s->FTempDir;
  FUseFileCache = s->FUseFileCache;
}

void TfrxEngineOptions::Clear() {
  FConvertNulls = true;
  FDoublePass = false;
}

KELM_PUBLISH(TfrxPreviewOptions) { Published(b); }

// Relies on the enum's order: pbPrint to pbExportQuick are values 0 to 11, so the set gets twelve
// buttons and pbNoClose (12) stays out.
TfrxPreviewButtons TfrxPreviewOptions::AllButtons() {
  TfrxPreviewButtons all;
  for (int b = pbPrint; b <= pbExportQuick; ++b) all.Include(static_cast<TfrxPreviewButton>(b));
  return all;
}

void TfrxPreviewOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxPreviewOptions*>(Source);
  if (!s) return;
  FAllowEdit = s->FAllowEdit;
  FButtons = s->FButtons;
  FDoubleBuffered = s->FDoubleBuffered;
  FMaximized = s->FMaximized;
  FMDIChild = s->FMDIChild;
  FModal = s->FModal;
  FOutlineExpand = s->FOutlineExpand;
  FOutlineVisible = s->FOutlineVisible;
  FOutlineWidth = s->FOutlineWidth;
  FShowCaptions = s->FShowCaptions;
  FZoom = s->FZoom;
  FZoomMode = s->FZoomMode;
}

void TfrxPreviewOptions::Clear() {
  FOutlineExpand = true;
  FOutlineVisible = false;
  FOutlineWidth = 120;
}

// A pointer to a literal is set before any code runs, so even an option object built during static
// initialisation gets its FPrinter text.
const char* const TfrxPrintOptions::DefaultPrinterName = "预设";

KELM_PUBLISH(TfrxPrintOptions) { Published(b); }

void TfrxPrintOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxPrintOptions*>(Source);
  if (!s) return;
  FCopies = s->FCopies;
  FCollate = s->FCollate;
  FPageNumbers = s->FPageNumbers;
  FPrinter = s->FPrinter;
  FPrintPages = s->FPrintPages;
  FReverse = s->FReverse;
  FShowDialog = s->FShowDialog;
}

// Copying from a new object keeps the defaults in one place, the field initialisers. A field added
// later is reset here only if Assign copies it.
void TfrxPrintOptions::Clear() {
  TfrxPrintOptions fresh;
  Assign(&fresh);
}

KELM_PUBLISH(TfrxReportOptions) { Published(b); }

const char* const frxConnectionsKey = "\\Software\\Zude Vizerav\\Connections";

void TfrxReportOptions::SetConnectionName(const String& Value) {
  FConnectionName = Value;
  if (Value.empty() || !FReport || !FReport->OnConnectionStringEdit) return;
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  String connection;
  // When the key can't be opened, connection stays empty and the handler is still called with it.
  if (registry.OpenKeyReadOnly(frxConnectionsKey)) connection = registry.ReadString(Value);
  FReport->OnConnectionStringEdit(connection);
}

TfrxReportOptions::TfrxReportOptions(TfrxReport* AReport)
    : FReport(AReport), FDescription(std::make_unique<TStringList>()), FPicture(std::make_unique<TPicture>()) {
  // Clear dereferences FDescription and FPicture, so both must exist by now. It also sets the two
  // dates.
  Clear();
}

// Defined here because destroying the unique_ptr to TPicture needs the complete class, which the
// header only forward-declares.
TfrxReportOptions::~TfrxReportOptions() = default;

void TfrxReportOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxReportOptions*>(Source);
  if (!s) return;
  FAuthor = s->FAuthor;
  FCompressed = s->FCompressed;
  // Written to the field, not through SetConnectionName, so copying options reads no registry and
  // calls no handler.
  FConnectionName = s->FConnectionName;
  FCreateDate = s->FCreateDate;
  FDescription->Assign(s->FDescription.get());
  FInitString = s->FInitString;
  FName = s->FName;
  FLastChange = s->FLastChange;
  FPassword = s->FPassword;
  FPicture->Assign(s->FPicture.get());
  FVersionBuild = s->FVersionBuild;
  FVersionMajor = s->FVersionMajor;
  FVersionMinor = s->FVersionMinor;
  FVersionRelease = s->FVersionRelease;
}

void TfrxReportOptions::Clear() {
  FAuthor.clear();
  FCompressed = false;
  FConnectionName.clear();
  FCreateDate = Now();
  FDescription->Clear();
  FInitString.clear();
  FName.clear();
  // Taken from FCreateDate rather than a second Now(), so the two dates are exactly equal.
  FLastChange = FCreateDate;
  FPassword.clear();
  FPicture->Assign(nullptr);
  FVersionBuild.clear();
  FVersionMajor.clear();
  FVersionMinor.clear();
  FVersionRelease.clear();
  // If kept, it would let a later report with the same password open unasked.
  FPrevPassword.clear();
}

namespace {
TfrxPasswordPrompt& PasswordPrompt() {
  static TfrxPasswordPrompt prompt;  // the password window sets itself (output/frxPreviewDialogs.cpp)
  return prompt;
}
}  // namespace

void SetPasswordPrompt(TfrxPasswordPrompt Prompt) { PasswordPrompt() = std::move(Prompt); }

void TfrxReportOptions::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

bool TfrxReportOptions::CheckPassword() {
  if (FPassword.empty() || FPassword == FPrevPassword) return true;
  String typed;
  // Without a prompt the question counts as cancelled: a protected report stays closed.
  if (!PasswordPrompt() || !PasswordPrompt()(typed) || typed != FPassword) return false;
  FPrevPassword = FPassword;
  return true;
}

// ================================================================ data-set list
