// The settings values the library reads from the host's stores, written there by
// hand or by another version: piece 1 the system page size, piece 2 the user's.
// The grid's page size answers a number whatever they hold, the user's own when
// it is a plain number other than 0.
#include "frame/text/text.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/settings_store.h"
#include "withholding/dkdj_mgr_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvhost::Home& home = vvfuzz::FuzzHome();
  const std::vector<std::string> p = vvfuzz::Pieces(vvfuzz::AsText(data, size), 2);
  vvhost::SettingsStores& stores = *home.Settings();
  if (!stores.System().WriteString("SysConfig", "PageSize", p[0]) ||
      !stores.User().WriteString("SysConfig", "PageSize", p[1]))
    return 0;  // a value the store refuses never reaches the library

  vv::ComPtr<vv::TDKDJManager> manager = vv::Make<vv::TDKDJManager>();
  const int pageSize = manager->GetPageSize();
  const bool plainUser = vv::IsDigits(p[1]) && p[1].size() <= 9 && p[1].find_first_not_of('0') != std::string::npos;
  const bool plainSystem = vv::IsDigits(p[0]) && p[0].size() <= 9;
  if (plainUser && plainSystem && pageSize != std::stoi(p[1])) vvfuzz::Fail("the user's page size was not answered");

  vvfuzz::ResetHost();
  return 0;
}
