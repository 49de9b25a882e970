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
  // SCannotOpenFile and SCannotCreateFile end in the name, "”。" and the reason.
  static const String tail = "”。";
  const String& m = E.Message();
  const std::size_t at = m.rfind(tail);
  return at == String::npos ? String() : m.substr(at + tail.size());
}
