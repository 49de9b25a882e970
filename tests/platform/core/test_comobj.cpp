/*
 * Registers factories under class identifiers and checks what CreateOleObject makes of them: a
 * live object held by a Variant, or an EOleSysError. CreateError turns that exception into its
 * text, so failing cases compare as plain strings. Registrations outlast the scope that made them,
 * so both registering tests put nullptr under their names before they end.
 */
#include "core/ComObj.h"

#include "core/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// Counts the stand-ins alive, so a test sees when the last Variant lets one go.
class TCountedServer : public IDispatchObject {
public:
  TCountedServer() { ++Alive; }
  ~TCountedServer() override { --Alive; }
  static inline int Alive = 0;
};

String CreateError(const String& ProgId) {
  try {
    // Other exception types pass through and fail the test, so a factory's own Exception has to
    // arrive here already turned into an EOleSysError.
    CreateOleObject(ProgId);
  } catch (const EOleSysError& e) {
    return e.Message();
  }
  return "no error";
}

}  // namespace

TEST(ComObj, CreatesRegisteredStandInsFreedWithTheirLastVariant) {
  RegisterAutomationClass("Test.Counted", [] { return std::make_shared<TCountedServer>(); });
  {
    Variant a = CreateOleObject("test.COUNTED");  // identifiers ignore case
    EXPECT_EQ(VarType(a), varDispatch);
    EXPECT_NE(dynamic_cast<TCountedServer*>(a.AsDispatch().get()), nullptr);
    EXPECT_EQ(TCountedServer::Alive, 1);
    Variant b = a;
    a = Null();
    EXPECT_EQ(TCountedServer::Alive, 1);  // b still holds it
    Variant c = CreateOleObject("Test.Counted");
    EXPECT_EQ(TCountedServer::Alive, 2);  // each call makes its own object
  }
  EXPECT_EQ(TCountedServer::Alive, 0);
  // A null factory withdraws the name, so the next create fails with the same text as an
  // identifier that was never registered.
  RegisterAutomationClass("Test.Counted", nullptr);
  EXPECT_EQ(CreateError("Test.Counted"), "无效的类字符串");
}

TEST(ComObj, RefusesUnknownIdentifiersAndFailingFactories) {
  RegisterAutomationClass("Test.Throws", []() -> std::shared_ptr<IDispatchObject> { throw Exception("server down"); });
  RegisterAutomationClass("Test.Empty", [] { return std::shared_ptr<IDispatchObject>(); });
  for (const char* progId : {"No.Such", "", "Test.Throws", "Test.Empty"})
    EXPECT_EQ(CreateError(progId), "无效的类字符串") << progId;
  RegisterAutomationClass("Test.Throws", nullptr);
  RegisterAutomationClass("Test.Empty", nullptr);
}

TEST(ComObj, SystemTextsOfDispatchErrors) {
  struct TCase {
    HRESULT Code;
    const char* Text;
  } cases[] = {
      {DISP_E_UNKNOWNNAME, "未知名称。"},
      {DISP_E_MEMBERNOTFOUND, "找不到成员。"},
      {DISP_E_BADPARAMCOUNT, "无效的参数数目。"},
      {DISP_E_EXCEPTION, "发生意外。"},
      {HRESULT(0x80001234u), ""},  // the system has no text for it
  };
  for (const TCase& c : cases) EXPECT_EQ(OleSysErrorMessage(c.Code), c.Text) << IntToHex(static_cast<Cardinal>(c.Code), 8);
}
