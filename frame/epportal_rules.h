// The portal's rules that the withholding and the company registrations share:
// how a local company is found among the portal's companies, the default tax
// clerk added to a portal company that has none, and the short code cut from a
// taxpayer number. Taxpayer numbers are compared with SameText and trimmed with
// Trim (frame/text/text.h).
#pragma once

#include <string>
#include <vector>

#include "frame/host/kjywr_intf.h"
#include "frame/host/platform_intf.h"

namespace vv {

// The key of a portal company entry that holds its taxpayer number, and the field
// of the portal's company record that holds its registration serial.
inline constexpr const char* kPortalTaxNoKey = "QYSBH";
inline constexpr const char* kPortalDJXHField = "QYDJXH";

// The taxpayer numbers of the portal's companies, in the portal's order (an entry
// without one gives ""). False when the portal cannot list its companies.
// Raises vv::Exception when the host has no base functions.
bool ReadPortalTaxNos(IPlatformManager& platform, std::vector<std::string>& taxNos);

// Under tax management the portal's current company stands for record when its
// registration serial equals record's (letter case ignored), or when it has no
// serial but a taxpayer number. True then, with nsrsbh the portal's current
// taxpayer number. A portal without a current company record logs noRecordLog
// and answers False.
bool PortalCurrentIsCompany(IPlatformManager& platform, IKjywrInfo& record, const char* noRecordLog,
                            std::string& nsrsbh);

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

// The parameter text the default clerk is added with.
inline constexpr const char* kDefaultClerkParams = "SyncType=2";

// Adds the default clerk (ReadDefaultClerk with badMobileLog) to the portal
// company of companyId, named kDefaultClerkName, with the parameters
// kDefaultClerkParams. Answers the platform's AddBsyUser result: 0 with clerkId set
// when the clerk was added. The caller says why it failed. Raises vv::Exception
// when the host has no user settings.
int AddDefaultClerk(IPlatformManager& platform, const std::string& companyId, const char* badMobileLog,
                    std::string& clerkId);

// The last six characters of text as 8-bit (GBK) text, the whole text when it is
// shorter.
std::string LastSixOf(const std::string& text);

}  // namespace vv
