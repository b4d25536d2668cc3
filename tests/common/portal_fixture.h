// What the portal tests share: companies put into the recording portal, and the
// one call of a name read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapp/platform_manager.h"

namespace vvtest {

// A portal company with id, taxpayer number, registration serial and clerk; its
// name is made from the id.
inline void AddPortal(vvhost::PlatformManager& platform, const std::string& id, const std::string& nsrsbh,
                      const std::string& djxh = "", const std::string& clerk = "") {
  vvhost::PortalCompany c;
  c.companyId = id;
  c.nsrsbh = nsrsbh;
  c.qymc = "门户企业" + id;
  c.djxh = djxh;
  c.clerkId = clerk;
  platform.AddPortalCompany(c);
}

// The text of the one call of name; a failure when there was not exactly one.
inline std::string OnlyCall(vvhost::PlatformManager& platform, const std::string& name) {
  std::vector<vvhost::PlatformCall> calls = platform.CallsOf(name);
  EXPECT_EQ(calls.size(), 1u) << name;
  return calls.empty() ? std::string() : calls.front().Text();
}

}  // namespace vvtest
