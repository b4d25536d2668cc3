/*
 * Reads the default clerk's mobile number and code from the user configuration, and offers two
 * text helpers that trim blanks and cut a text to its last six GBK bytes.
 */
#include "support/epportal_shared.h"

#include <algorithm>
#include <cctype>

#include "frame/accessors.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/trace.h"
#include "support/gbk.h"

namespace vv {

namespace {

bool IsElevenDigits(const std::string& text) {
  return text.size() == 11 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

DefaultClerk ReadDefaultClerk(const char* badMobileLog) {
  ComPtr<IUserConfig> settings = Required(GetUserConfig(), "用户配置接口");
  DefaultClerk clerk;
  clerk.mobile = settings->ReadString(kDefaultClerkSection, kDefaultClerkMobileIdent, kDefaultClerkMobile);
  if (!IsElevenDigits(clerk.mobile)) {
    // The caller supplies the log text. The fallback number goes only into the returned record;
    // the stored setting stays as it is.
    LogMsg(badMobileLog);
    clerk.mobile = kDefaultClerkMobile;
  }
  clerk.code = settings->ReadString(kDefaultClerkSection, kDefaultClerkCodeIdent, kDefaultClerkCode);
  return clerk;
}

std::string TrimBlanks(const std::string& text) {
  // Without the cast, bytes of UTF-8 characters would be negative where char is signed and would
  // be trimmed as blanks.
  auto outside = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && outside(text[begin])) ++begin;
  while (end > begin && outside(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string LastSixOf(const std::string& text) {
  std::string bytes = ToGbk(text).bytes;
  // Counts bytes, not characters: four Chinese characters take 8 bytes in GBK, so the last three
  // remain.
  if (bytes.size() > 6) bytes.erase(0, bytes.size() - 6);
  return FromGbk(bytes);
}

}  // namespace vv
