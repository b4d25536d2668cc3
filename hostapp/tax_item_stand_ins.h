// The host's stand-ins for the tax items: the tax-item managers of the declaration
// forms, their list, the taxpayer manager and the report services that hand them out.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/business_object.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/tax_nsr_intf.h"
#include "frame/items.h"
#include "hostapp/declare_stand_ins.h"
#include "hostapp/error_info.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// The manager of one form's tax items of one item code (SDXM). Saving with
// "SAVETYPE=CANCELFFYF;" removes the item's SBCB row of the month "DELSDYF" in the
// host's database, so that a cancelled month can be seen and rolled back.
class TaxItemManager final : public vv::BusinessObjectImpl<vv::ITaxItemManager>, public CallLog {
 public:
  TaxItemManager(DeclareContext context, std::string formCode, std::string itemCode)
      : formCode(std::move(formCode)), itemCode(std::move(itemCode)), context_(std::move(context)) {}

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  void Refresh() override;
  // Recorded as "Save(kind, params)".
  int Save(int kind, const std::string& params, vv::IProgressView* progress) override;
  std::string GetName() override { return name; }
  std::string GetSDXM() override { return itemCode; }

  std::string formCode, itemCode;
  std::string name;  // the report's display name
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  // Non-zero: Save answers it with saveError in the error record, touching nothing.
  int saveResult = 0;
  std::string saveError = "税目保存失败。";
  // Every Save and Refresh of every tax-item manager of one host, in order.
  std::shared_ptr<std::vector<std::string>> journal;

 private:
  DeclareContext context_;
};

class TaxNsrManager final : public StandIn<vv::ITaxNsrManager> {
 public:
  TaxNsrManager();

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  ComPtr<vv::IItems> GetNsrList() override { return nsrList; }
  int Reload(const std::string& sdyf) override;
  int Load(std::string& params, vv::IProgressView* progress) override;
  void Init() override;
  int SetSDYF(const std::string& sdyf) override;

  // Fills the list with count taxpayers.
  void FillNsrList(int count);

  ComPtr<vv::IItems> nsrList;
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  std::string sdyf;                  // the month of the last SetSDYF or Reload
  // How many taxpayers a successful Load or Reload finds for a month (none: 0).
  std::map<std::string, int> taxpayersByMonth;
  int reloadResult = 0;
  int loadResult = 0;
  int setSDYFResult = 0;
};

// A list of tax-item managers.
class TaxItemManagers final : public vv::TItemsImpl<vv::ITaxItemManagers> {
 public:
  // Counted in updates.
  void Update() override { ++updates; }

  int updates = 0;
};

// Report services: each getter answers what the test put in its slot (none at first).
class ReportManageService final : public StandIn<vv::IReportManageService> {
 public:
  ComPtr<vv::ITaxItemManagers> GetSB0603TaxItemList() override;
  ComPtr<vv::ITaxItemManager> GetSB0603TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetRegionalTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSB0611TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSB0636TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetAgentOptionTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSwitchedTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetMenuSwitchedTaxItemManager() override;
  // The manager put under id's text form in byId, or none.
  ComPtr<vv::ITaxItemManager> GetTaxItemManager(const vv::Guid& id) override;

  ComPtr<vv::ITaxItemManagers> sb0603List;
  ComPtr<vv::ITaxItemManager> sb0603, regional, sb0611, sb0636, agentOption, switched, menuSwitched;
  std::map<std::string, ComPtr<vv::ITaxItemManager>> byId;

 private:
  ComPtr<vv::ITaxItemManager> Slot(const char* name, const ComPtr<vv::ITaxItemManager>& slot);
};

}  // namespace vvhost
