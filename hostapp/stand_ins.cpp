#include "hostapp/stand_ins.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "frame/host/kjywr_intf.h"
#include "frame/items.h"

namespace vvhost {

void CallLog::Note(const std::string& name, const std::vector<std::string>& args) {
  std::string call = name + "(";
  for (size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
  calls_.push_back(call + ")");
}

int CallLog::Count(const std::string& name) const {
  const std::string prefix = name + "(";
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    return c.compare(0, prefix.size(), prefix) == 0;
  }));
}

SubAppInfo::SubAppInfo() {
  SetHome((std::filesystem::temp_directory_path() / ("vvhost-" + std::to_string(getpid()))).string());
}

void SubAppInfo::SetHome(const std::string& home) {
  std::string h = home;
  if (!h.empty() && h.back() != '/') h += '/';
  appDir = h + "App/";
  workDir = h + "Work/";
  upgradeDir = h + "Upgrade/";
}

std::string SubAppInfo::Folder(const char* call, const std::string& dir) {
  Note(call);
  std::string d = dir;
  if (!d.empty() && d.back() != '/') d += '/';
  std::error_code ec;
  if (!d.empty()) std::filesystem::create_directories(d, ec);
  return d;
}

std::string SubAppInfo::GetAppDir() { return Folder("GetAppDir", appDir); }
std::string SubAppInfo::GetWorkDir() { return Folder("GetWorkDir", workDir); }
std::string SubAppInfo::GetUpgradeDir() { return Folder("GetUpgradeDir", upgradeDir); }
std::string SubAppInfo::GetVersion() {
  Note("GetVersion");
  return version;
}
std::string SubAppInfo::GetCode() {
  Note("GetCode");
  return code;
}
std::string SubAppInfo::GetName() {
  Note("GetName");
  return name;
}

bool SysConfig::Switch(const char* call, const char* switchName) {
  Note(call);
  return stores && stores->Switches().ReadBool("Switches", switchName, false);
}

void SysConfig::Set(const std::string& switchName, bool on) {
  if (stores) stores->Switches().WriteBool("Switches", switchName, on);
}

std::string UserConfig::ReadString(const std::string& section, const std::string& ident, const std::string& def) {
  Note("ReadString", {section, ident, def});
  return stores ? stores->User().ReadString(section, ident, def) : def;
}

void UserConfig::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  Note("WriteString", {section, ident, value});
  if (stores) stores->User().WriteString(section, ident, value);
}

std::string CodeDict::GetName(const std::string& code) {
  Note("GetName", {code});
  auto it = names.find(code);
  return it == names.end() ? "" : it->second;
}

CodeDictService::CodeDictService()
    : jjlx(vv::Make<CodeDict>()), hy(vv::Make<CodeDict>()), option(vv::Make<CodeDictOption>()) {}

ComPtr<vv::ICodeDict> CodeDictService::GetJJLXDict() {
  Note("GetJJLXDict");
  return jjlx;
}
ComPtr<vv::ICodeDict> CodeDictService::GetHYDict() {
  Note("GetHYDict");
  return hy;
}
ComPtr<vv::ICodeDictOption> CodeDictService::GetCodeDictOption() {
  Note("GetCodeDictOption");
  return option;
}

int CodeDictService::Reload(int flag) {
  Note("Reload", {std::to_string(flag)});
  return reloadResult;
}

void RDCJManager::Record(const std::string& key, const std::string& value) {
  Note("Record", {key, value});
  records.emplace_back(key, value);
}

TaxNsrManager::TaxNsrManager() : nsrList(vv::Make<vv::TItems>()) {}

int TaxNsrManager::Reload(const std::string& month) {
  Note("Reload", {month});
  sdyf = month;
  return reloadResult;
}

int TaxNsrManager::Load(std::string& params, vv::IProgressView* progress) {
  Note("Load", {params, progress ? "view" : "none"});
  return loadResult;
}

void TaxNsrManager::Init() { Note("Init"); }

int TaxNsrManager::SetSDYF(const std::string& month) {
  Note("SetSDYF", {month});
  if (setSDYFResult == 0) sdyf = month;
  return setSDYFResult;
}

ComPtr<vv::ITaxItemManager> ReportManageService::Slot(const char* name,
                                                      const ComPtr<vv::ITaxItemManager>& slot) {
  Note(name);
  return slot;
}

ComPtr<vv::ITaxItemManagers> ReportManageService::GetSB0603TaxItemList() {
  Note("GetSB0603TaxItemList");
  return sb0603List;
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSB0603TaxItemManager() {
  return Slot("GetSB0603TaxItemManager", sb0603);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetRegionalTaxItemManager() {
  return Slot("GetRegionalTaxItemManager", regional);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSB0611TaxItemManager() {
  return Slot("GetSB0611TaxItemManager", sb0611);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSB0636TaxItemManager() {
  return Slot("GetSB0636TaxItemManager", sb0636);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetAgentOptionTaxItemManager() {
  return Slot("GetAgentOptionTaxItemManager", agentOption);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSwitchedTaxItemManager() {
  return Slot("GetSwitchedTaxItemManager", switched);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetMenuSwitchedTaxItemManager() {
  return Slot("GetMenuSwitchedTaxItemManager", menuSwitched);
}

ComPtr<vv::ITaxItemManager> ReportManageService::GetTaxItemManager(const vv::Guid& id) {
  std::string key = id.ToString();
  Note("GetTaxItemManager", {key});
  auto it = byId.find(key);
  return it == byId.end() ? nullptr : it->second;
}

int SHCAManager::SecurityCheck(vv::IKjywrInfo* company, vv::IProgressView* view) {
  Note("SecurityCheck", {company ? company->GetKJYWRBM() : "", view ? "view" : "none"});
  return checkResult;
}

}  // namespace vvhost
