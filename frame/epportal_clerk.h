// The portal's rules that the withholding and the company registrations share:
// the default tax clerk added to a portal company that has none, and the short
// code cut from a taxpayer number. Taxpayer numbers are compared with SameText and
// trimmed with Trim (frame/text/text.h).
#pragma once

#include <string>

namespace vv {

// The default tax clerk. Its mobile number and login code are settings (user
// settings, section SysConfig); the defaults stand without them. A mobile setting
// that is not eleven digits is not used: the default stands and a log line says so.
inline constexpr const char* kDefaultClerkSection = "SysConfig";
inline constexpr const char* kDefaultClerkMobileIdent = "DefaultBsyMobile";
inline constexpr const char* kDefaultClerkMobile = "13000000000";
inline constexpr const char* kDefaultClerkCodeIdent = "DefaultBsyCode";
inline constexpr const char* kDefaultClerkCode = "admin";
inline constexpr const char* kDefaultClerkName = "超级管理员";

struct DefaultClerk {
  std::string mobile;
  std::string code;
};

// The default clerk's mobile number and code from the user settings. A mobile
// setting that is not eleven digits gives the default number and logs
// badMobileLog. Raises vv::Exception when the host has no user settings.
DefaultClerk ReadDefaultClerk(const char* badMobileLog);

// The last six characters of text as 8-bit (GBK) text, the whole text when it is
// shorter.
std::string LastSixOf(const std::string& text);

}  // namespace vv
