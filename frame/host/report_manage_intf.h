// The host's declaration report services: the tax-item managers of the declaration
// forms, which the fill modes and the login refresh.
#pragma once

#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/progress_view_intf.h"
#include "frame/items.h"

namespace vv {

// The manager of one declaration report's tax items: a business object of the host.
struct ITaxItemManager : IBusinessObject {
  static constexpr Guid kIID = "{5139314F-F82C-40A9-B9B2-07001AD3D3E6}"_guid;
  using Parent = IBusinessObject;

  // The reason of the last failed Save.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Reads the tax items of the current company and income month again.
  virtual void Refresh() = 0;
  // Saves the tax items as params asks ("SAVETYPE=CANCELFFYF;DELSDYF=<month>;"
  // cancels the month's items); the library passes 0 as kind, progress may be
  // none. 0 on success, else the reason is in GetErrorInfo.
  virtual int Save(int kind, const std::string& params, IProgressView* progress) = 0;
  // The report's display name; the fill modes compare managers by it, exactly.
  virtual std::string GetName() = 0;
  // The tax-item code (SDXM) under which the report's rows lie in SBCB.
  virtual std::string GetSDXM() = 0;
};

// A list of tax-item managers (ITaxItemManager entries).
struct ITaxItemManagers : IItems {
  static constexpr Guid kIID = "{E45DD442-81A0-42E2-A1F5-42479792A586}"_guid;
  using Parent = IItems;

  // Brings the list up to date after an agent's rule files changed.
  virtual void Update() = 0;
};

struct IReportManageService : IInterface {
  static constexpr Guid kIID = "{C1810D96-E286-489C-8E01-EF12C6D8859E}"_guid;
  using Parent = IInterface;

  // The tax-item managers of form SB0603.
  virtual ComPtr<ITaxItemManagers> GetSB0603TaxItemList() = 0;
  // The further single tax-item manager of form SB0603.
  virtual ComPtr<ITaxItemManager> GetSB0603TaxItemManager() = 0;
  // The one the fill modes leave out for certain regions.
  virtual ComPtr<ITaxItemManager> GetRegionalTaxItemManager() = 0;
  virtual ComPtr<ITaxItemManager> GetSB0611TaxItemManager() = 0;
  virtual ComPtr<ITaxItemManager> GetSB0636TaxItemManager() = 0;
  // The one that depends on an option of the current agent.
  virtual ComPtr<ITaxItemManager> GetAgentOptionTaxItemManager() = 0;
  // The ones shown only under a system switch (the report switch, the menu switch).
  virtual ComPtr<ITaxItemManager> GetSwitchedTaxItemManager() = 0;
  virtual ComPtr<ITaxItemManager> GetMenuSwitchedTaxItemManager() = 0;
  // The tax-item manager identified by id, or none when the host has none of it.
  virtual ComPtr<ITaxItemManager> GetTaxItemManager(const Guid& id) = 0;
};

// The host's report services; raises vv::Exception "创建报表管理服务接口失败！" when
// the host cannot make them.
ComPtr<IReportManageService> ReportManageService();

// ReportManageService(), then its operation of the same name; failures of the
// accessor pass to the caller.
ComPtr<ITaxItemManagers> GetSB0603TaxItemList();
ComPtr<ITaxItemManager> GetSB0603TaxItemManager();
ComPtr<ITaxItemManager> GetRegionalTaxItemManager();
ComPtr<ITaxItemManager> GetSB0611TaxItemManager();
ComPtr<ITaxItemManager> GetSB0636TaxItemManager();
ComPtr<ITaxItemManager> GetAgentOptionTaxItemManager();
ComPtr<ITaxItemManager> GetSwitchedTaxItemManager();
ComPtr<ITaxItemManager> GetMenuSwitchedTaxItemManager();

}  // namespace vv
