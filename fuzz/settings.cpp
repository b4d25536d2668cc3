// The settings values the library reads from the host's stores, written there by
// hand or by another version: piece 1 the system page size, piece 2 the user's
// (the grid's page size answers a number whatever they hold, the user's own when
// it is a plain number other than 0); piece 3 the agent's list of enabled reports
// ("|" between codes; the fill-mode manager reads every code of it, and no empty
// one; without a list it keeps its own).
#include "frame/text/text.h"
#include "config/report_fill_mode_impl.h"
#include "config/report_fill_mode_items.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/settings_store.h"
#include "withholding/dkdj_mgr_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvhost::Home& home = vvfuzz::FuzzHome();
  const std::vector<std::string> p = vvfuzz::Pieces(vvfuzz::AsText(data, size), 3);
  // Made once: it reads the fill-mode configuration, then the list, which each
  // input reloads.
  static vv::TReportFillModeManager* fillModes = [] {
    vv::ComPtr<vv::TReportFillModeManager> m = vv::Make<vv::TReportFillModeManager>();
    if (m->Section().empty()) vvfuzz::Fail("the fill-mode manager has no agent");
    return m.Detach();  // lives to the end of the process
  }();
  vvhost::SettingsStores& stores = *home.Settings();
  if (!stores.System().WriteString("SysConfig", "PageSize", p[0]) ||
      !stores.User().WriteString("SysConfig", "PageSize", p[1]) ||
      !stores.User().WriteString(fillModes->Section(), vv::kEnabledSDXMIdent, p[2]))
    return 0;  // a value the store refuses never reaches the library

  vv::ComPtr<vv::TDKDJManager> manager = vv::Make<vv::TDKDJManager>();
  const int pageSize = manager->GetPageSize();
  const bool plainUser = vv::IsDigits(p[1]) && p[1].size() <= 9 && p[1].find_first_not_of('0') != std::string::npos;
  const bool plainSystem = vv::IsDigits(p[0]) && p[0].size() <= 9;
  if (plainUser && plainSystem && pageSize != std::stoi(p[1])) vvfuzz::Fail("the user's page size was not answered");

  fillModes->LoadModeFromINI();
  // Without a list stored ("" or "NULL") the manager keeps the one it holds.
  if (p[2].empty() || p[2] == "NULL") {
    vvfuzz::ResetHost();
    return 0;
  }
  size_t listed = 0;
  for (const std::string& code : fillModes->EnabledList()) {
    if (code.empty() || code.find('|') != std::string::npos) vvfuzz::Fail("an enabled report code is empty or joined");
    listed += code.size() + 1;
  }
  if (listed > p[2].size() + 1) vvfuzz::Fail("the enabled list holds more than the text");

  vvfuzz::ResetHost();
  return 0;
}
