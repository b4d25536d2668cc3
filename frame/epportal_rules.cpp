#include "frame/epportal_rules.h"

#include "frame/host/required_services.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"

namespace vv {

namespace {
constexpr size_t kMobileDigits = 11;
}  // namespace

bool ReadPortalTaxNos(IPlatformManager& platform, std::vector<std::string>& taxNos) {
  std::vector<std::string> list;
  if (!platform.GetCompanyList(list)) return false;
  ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
  // Clearing waits until the list and the base functions are at hand, so a failure of either
  // leaves the caller's taxNos as it was.
  taxNos.clear();
  for (const std::string& entry : list) taxNos.push_back(funcs->GetParam(entry, kPortalTaxNoKey));
  return true;
}

bool PortalCurrentIsCompany(IPlatformManager& platform, IKjywrInfo& record, const char* noRecordLog,
                            std::string& nsrsbh) {
  ComPtr<IPlatformRecord> vo = platform.GetCurrentVO();
  if (!vo) {
    LogMsg(noRecordLog);
    return false;
  }
  const std::string portalDJXH = vo->GetValue(kPortalDJXHField, 0);
  const std::string djxh = record.GetDJXH();
  const std::string current = platform.GetCurrentNSRSBH();
  // Two empty serials do not match by the first test. "A1" against "a1" does; when portalDJXH is
  // empty, a current taxpayer number is enough, whatever djxh holds.
  const bool same = (!djxh.empty() && SameText(djxh, portalDJXH)) || (portalDJXH.empty() && !current.empty());
  if (!same) return false;
  nsrsbh = current;
  return true;
}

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

int AddDefaultClerk(IPlatformManager& platform, const std::string& companyId, const char* badMobileLog,
                    std::string& clerkId) {
  const DefaultClerk clerk = ReadDefaultClerk(badMobileLog);
  std::string params = kDefaultClerkParams;
  return platform.AddBsyUser(clerk.mobile, "", kDefaultClerkName, clerk.code, "", companyId, clerkId, params);
}

std::string LastSixOf(const std::string& text) {
  std::string bytes = ToGbk(text).bytes;
  if (bytes.size() > 6) bytes.erase(0, bytes.size() - 6);
  return FromGbk(bytes);
}

}  // namespace vv
