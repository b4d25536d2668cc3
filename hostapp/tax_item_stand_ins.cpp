#include "hostapp/tax_item_stand_ins.h"

#include "frame/error_codes.h"
#include "frame/text/params.h"

namespace vvhost {

TaxNsrManager::TaxNsrManager() : nsrList(vv::Make<vv::TItems>()) {}

void TaxNsrManager::FillNsrList(int count) {
  nsrList->Clear();
  for (int i = 0; i < count; ++i) nsrList->Add(vv::Make<vv::TItems>().get());
}

namespace {
int TaxpayersOf(const std::map<std::string, int>& byMonth, const std::string& month) {
  auto it = byMonth.find(month);
  return it == byMonth.end() ? 0 : it->second;
}
}  // namespace

int TaxNsrManager::Reload(const std::string& month) {
  Note("Reload", {month});
  sdyf = month;
  if (reloadResult != 0) return reloadResult;
  FillNsrList(TaxpayersOf(taxpayersByMonth, sdyf));
  return 0;
}

int TaxNsrManager::Load(std::string& params, vv::IProgressView* progress) {
  Note("Load", {params, progress ? "view" : "none"});
  if (loadResult != 0) return loadResult;
  FillNsrList(TaxpayersOf(taxpayersByMonth, sdyf));
  return 0;
}

void TaxNsrManager::Init() {
  Note("Init");
  nsrList->Clear();
}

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

void TaxItemManager::Refresh() {
  Note("Refresh");
  if (journal) journal->push_back(formCode + "/" + itemCode + " Refresh");
}

int TaxItemManager::Save(int kind, const std::string& params, vv::IProgressView* progress) {
  (void)progress;
  Note("Save", {std::to_string(kind), params});
  if (journal) journal->push_back(formCode + "/" + itemCode + " Save");
  errorInfo->Clear();
  if (saveResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, saveError);
    return saveResult;
  }
  if (vv::GetParamValue(params, "SAVETYPE") != "CANCELFFYF") return 0;
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return 0;
  ComPtr<vv::IDBCommand> cmd = db->NewCommand(nullptr);
  ComPtr<vv::IDBParams> p = cmd->GetParams();
  p->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(context_.companyId ? context_.companyId() : 0));
  p->Add("SDYF", vv::kDBTypeText, vv::GetParamValue(params, "DELSDYF"));
  p->Add("BBLB", vv::kDBTypeText, formCode);
  p->Add("SDXM", vv::kDBTypeText, itemCode);
  if (cmd->ExecSQL("DELETE FROM SBCB WHERE KJYWRID=:ID AND SDYF=:SDYF AND BBLB=:BBLB AND SDXM=:SDXM")) return 0;
  errorInfo->SetError(vv::kErrDatabase, cmd->GetLastError());
  return -1;
}

}  // namespace vvhost
