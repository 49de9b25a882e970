// The process-wide format settings.
#include "core/FormatSettings.h"
#include "core/SysUtils_p.h"

namespace {
// Built on first use, so static initialisers elsewhere can call it; ResetFormatSettings assigns in
// place, so references held earlier stay valid.
TFormatSettings& SettingsInstance() {
  static TFormatSettings settings;
  return settings;
}
}  // namespace

TFormatSettings& FormatSettings() { return SettingsInstance(); }
TFormatSettings& sysutils_impl::Settings() { return SettingsInstance(); }
void ResetFormatSettings() { SettingsInstance() = TFormatSettings(); }
