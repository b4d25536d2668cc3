// The accessors of the services the library uses, one line each: the interface,
// the kind of failure, its message and, for the logging kind, its log title.
#include "frame/accessors.h"
#include "frame/host/ca_intf.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/czy_mgr_intf.h"
#include "frame/host/db_upgrade_intf.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/rdcj_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/tax_nsr_intf.h"

namespace vv {

// Hands out host services in two layers. The accessors ask for a service by its interface type
// through one of two templates, which differ in how a failure is reported. The getters below them
// call such an accessor and pass on what one method of that service answers. No result is kept in
// this code, so every getter call goes through its accessor again. A separate table at the end
// turns declaration state codes into display texts.
ComPtr<IGlobalAccess> GlobalAccess() {
  return RaisingAccessor<IGlobalAccess>("创建全局访问接口失败！");
}
// The logging kind takes its log title first and the message second, while the raising kind takes
// the message alone; keep that order when adding an accessor.
ComPtr<IKjywrInfoManager> KjywrInfoManager() {
  return LoggingAccessor<IKjywrInfoManager>("[TKjywrInfoManager]", "创建扣缴义务人信息管理接口失败！");
}
ComPtr<IDKDJManager> DKDJManager() {
  return LoggingAccessor<IDKDJManager>("[DKDJManager]", "创建打扣代缴系统管理接口失败！");
}
ComPtr<ICodeDictService> CodeDictService() {
  return RaisingAccessor<ICodeDictService>("创建编码字典访问接口失败！");
}
ComPtr<IDBUpgradeService> DBUpgradeService() {
  return RaisingAccessor<IDBUpgradeService>("创建数据库升级接口失败！");
}
ComPtr<IRDCJManager> RDCJManager() {
  return LoggingAccessor<IRDCJManager>("[RDCJManager]", "创建热点采集管理接口失败！");
}
ComPtr<ITaxNsrManager> TaxNsrManager() {
  return LoggingAccessor<ITaxNsrManager>("[TaxNsrManager]", "创建纳税人管理接口失败！");
}
ComPtr<IReportManageService> ReportManageService() {
  return RaisingAccessor<IReportManageService>("创建报表管理服务接口失败！");
}
ComPtr<ICZYManager> CZYManager() {
  return LoggingAccessor<ICZYManager>("[ICZYManager]", "创建操作员信息管理单元出错。");
}
ComPtr<IDKDJCompanyManager> DKDJCompanyManager() {
  return LoggingAccessor<IDKDJCompanyManager>("[DKDJCompanyManager]", "创建代扣代缴系统管理接口失败！");
}
ComPtr<ISHCAManager> SHCAManager() {
  return LoggingAccessor<ISHCAManager>("[SHCAManager]", "创建上海CA管理接口失败！");
}

// --- getters of the global-access service ------------------------------------

ComPtr<IDBMechanism> GetDBMechanism() { return GlobalAccess()->GetDBMechanism(); }
// The temporary ComPtr that GlobalAccess returns lives until the end of the full expression, so
// the service stays referenced while its method runs. Nothing is caught here: an exception from
// the accessor or from the service reaches the caller.
ComPtr<IUIManager> GetUIManager() { return GlobalAccess()->GetUIManager(); }
ComPtr<IBaseFuncs> GetBaseFuncs() { return GlobalAccess()->GetBaseFuncs(); }
ComPtr<IBusinFuncs> GetBusinFuncs() { return GlobalAccess()->GetBusinFuncs(); }
ComPtr<IPlatformManager> GetPlatformManager() { return GlobalAccess()->GetPlatformManager(); }
ComPtr<ISubAppInfo> GetSubAppInfo() { return GlobalAccess()->GetSubAppInfo(); }
ComPtr<ISysConfig> GetSysConfig() { return GlobalAccess()->GetSysConfig(); }
ComPtr<IUserConfig> GetUserConfig() { return GlobalAccess()->GetUserConfig(); }
ComPtr<ISBInfo> GetSBInfo() { return GlobalAccess()->GetSBInfo(); }
ComPtr<INetManager> GetNetManager() { return GlobalAccess()->GetNetManager(); }
ComPtr<ICAManager> GetCAManager() { return GlobalAccess()->GetCAManager(); }
ComPtr<IJsonService> GetJsonService() { return GlobalAccess()->GetJsonService(); }

// Unlike the getters above, this one answers none when the service raises, so a caller cannot tell
// a missing current company from a failed lookup and has to test the result.
ComPtr<IKjywrInfo> GetCurrentKjywrInfo() {
  // Stands outside the try block, so an exception raised while obtaining the global access service
  // still reaches the caller; only the lookup itself is shielded.
  ComPtr<IGlobalAccess> access = GlobalAccess();
  if (!access) return nullptr;
  try {
    return access->GetCurrentKjywrInfo();
  } catch (...) {
    return nullptr;
  }
}

// --- getters of the report services and the code dictionary ------------------

ComPtr<ITaxItemManagers> GetSB0603TaxItemList() { return ReportManageService()->GetSB0603TaxItemList(); }
// The tax-item getters depend on the report service instead of global access, so a failure to
// obtain it carries the message given in ReportManageService.
ComPtr<ITaxItemManager> GetSB0603TaxItemManager() { return ReportManageService()->GetSB0603TaxItemManager(); }
ComPtr<ITaxItemManager> GetRegionalTaxItemManager() { return ReportManageService()->GetRegionalTaxItemManager(); }
ComPtr<ITaxItemManager> GetSB0611TaxItemManager() { return ReportManageService()->GetSB0611TaxItemManager(); }
ComPtr<ITaxItemManager> GetSB0636TaxItemManager() { return ReportManageService()->GetSB0636TaxItemManager(); }
ComPtr<ITaxItemManager> GetAgentOptionTaxItemManager() { return ReportManageService()->GetAgentOptionTaxItemManager(); }
ComPtr<ITaxItemManager> GetSwitchedTaxItemManager() { return ReportManageService()->GetSwitchedTaxItemManager(); }
ComPtr<ITaxItemManager> GetMenuSwitchedTaxItemManager() { return ReportManageService()->GetMenuSwitchedTaxItemManager(); }

ComPtr<ICodeDict> GetJJLXDict() { return CodeDictService()->GetJJLXDict(); }
ComPtr<ICodeDict> GetHYDict() { return CodeDictService()->GetHYDict(); }
ComPtr<ICodeDictOption> GetCodeDictOption() { return CodeDictService()->GetCodeDictOption(); }

// --- declaration states ---------------------------------------------------------

namespace {

// text points to a string literal, which lives as long as the program, so entries own nothing.
struct StatusText {
  int status;
  const char* text;
};

// The codes have gaps (no 2, and 9 is followed by 99), so a row's position is not its code and
// rows must be found by value. Each code stands once, which makes the row order irrelevant.
constexpr StatusText kDeclareStatusTexts[] = {
    {0, "报表未生成"}, {1, "数据有更新"}, {3, "待申报"},  {4, "已申报未反馈"},
    {5, "未扣款"},     {6, "部分扣款"},   {7, "已扣款"},  {8, "无需扣款"},
    {9, "冻结扣款"},   {99, "已作废"},
};

}  // namespace

std::string DeclareStatusText(int status) {
  // Scans for an equal code: 3 matches the third row and gives "待申报", while 2 passes every row and
  // falls through to the empty text.
  for (const StatusText& entry : kDeclareStatusTexts)
    if (entry.status == status) return entry.text;
  return "";
}

}  // namespace vv
