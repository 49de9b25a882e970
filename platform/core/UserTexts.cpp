// The platform layer's texts for a user: the constants and the list that walks them, both made
// from the one table.
#include "core/UserTexts.h"
#include "core/FileUtils.h"

#include <cerrno>

#define KELM_USER_TEXT(Name, Text) const char* const Name = Text;
#include "core/UserTexts.inc"
#undef KELM_USER_TEXT

const TUserText* UserTexts(int& Count) {
  static const TUserText kTexts[] = {
#define KELM_USER_TEXT(Name, Text) {#Name, Name},
#include "core/UserTexts.inc"
#undef KELM_USER_TEXT
  };
  Count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
  return kTexts;
}

namespace {

struct TErrorText {
  int Err;
  const char* Text;
};

const TErrorText kErrorTexts[] = {
    {ENOENT, SErrNoEntry},     {EACCES, SErrAccess},         {EPERM, SErrNotPermitted},  {ENOSPC, SErrNoSpace},
    {EDQUOT, SErrQuota},       {EROFS, SErrReadOnly},        {EISDIR, SErrIsFolder},     {ENOTDIR, SErrNotFolder},
    {EEXIST, SErrExists},      {ENAMETOOLONG, SErrNameTooLong}, {EFBIG, SErrTooBig},     {EBUSY, SErrBusy},
    {ETXTBSY, SErrBusy},       {EMFILE, SErrTooManyOpen},    {ENFILE, SErrTooManyOpen},  {ELOOP, SErrLinkLoop},
    {EIO, SErrIO},
};

}  // namespace

String UserOSErrorText(int Err) {
  for (const TErrorText& e : kErrorTexts)
    if (e.Err == Err) return e.Text;
  return OSErrorText(Err);
}

String FileErrorReason(const EStreamError& E) {
  const String& m = E.Message();
  const std::size_t at = m.rfind("\". ");
  if (at == String::npos) return String();
  // The stream words the reason as the system does (OSErrorText): it is found again by that.
  const String reason = m.substr(at + 3);
  for (const TErrorText& e : kErrorTexts)
    if (OSErrorText(e.Err) == reason) return e.Text;
  return reason;
}
