/*
 * Reads the fallback clerk from the user settings, checking the mobile number but not the code,
 * and cuts short codes by GBK bytes; neither function keeps state between calls.
 */
#include "frame/epportal_clerk.h"

#include "frame/host/required_services.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"

namespace vv {

namespace {
constexpr size_t kMobileDigits = 11;
}  // namespace

DefaultClerk ReadDefaultClerk(const char* badMobileLog) {
  ComPtr<IUserConfig> settings = RequireUserConfig();
  DefaultClerk clerk;
  clerk.mobile = settings->ReadString(kDefaultClerkSection, kDefaultClerkMobileIdent, kDefaultClerkMobile);
  if (clerk.mobile.size() != kMobileDigits || !IsDigits(clerk.mobile)) {
    LogMsg(badMobileLog);
    clerk.mobile = kDefaultClerkMobile;
  }
  clerk.code = settings->ReadString(kDefaultClerkSection, kDefaultClerkCodeIdent, kDefaultClerkCode);
  return clerk;
}

std::string LastSixOf(const std::string& text) {
  std::string bytes = ToGbk(text).bytes;
  // A 15-digit number loses its first 9 bytes, so "310101123456789" gives "456789"; six bytes or
  // fewer pass unchanged.
  if (bytes.size() > 6) bytes.erase(0, bytes.size() - 6);
  return FromGbk(bytes);
}

}  // namespace vv
