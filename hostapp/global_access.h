// The host's global-access service: the client's process-wide context, and the
// home of the host services the library reaches through the factory (company
// information, taxpayers, code dictionary, report services, database upgrade,
// usage statistics, certificate checks). Tests set the state each part answers
// and read the calls it got.
#pragma once

#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "hostapp/base_funcs.h"
#include "hostapp/busin_funcs.h"
#include "hostapp/db_upgrade_service.h"
#include "hostapp/error_info.h"
#include "hostapp/json_bureau.h"
#include "hostapp/kjywr_info.h"
#include "hostapp/platform_manager.h"
#include "hostapp/service_factory.h"
#include "hostapp/stand_ins.h"

namespace vvhost {

class GlobalAccess final : public StandIn<vv::IGlobalAccess> {
 public:
  GlobalAccess();

  ComPtr<vv::IErrorInfo> GetLastError() override;
  std::string GetRunFlag() override;
  ComPtr<vv::IDBMechanism> GetDBMechanism() override;
  ComPtr<vv::IUIManager> GetUIManager() override;
  ComPtr<vv::IBaseFuncs> GetBaseFuncs() override;
  ComPtr<vv::IBusinFuncs> GetBusinFuncs() override;
  ComPtr<vv::IPlatformManager> GetPlatformManager() override;
  // Raises vv::Exception while currentRaises is set, as a host that cannot tell.
  ComPtr<vv::IKjywrInfo> GetCurrentKjywrInfo() override;
  ComPtr<vv::ISubAppInfo> GetSubAppInfo() override;
  ComPtr<vv::ISysConfig> GetSysConfig() override;
  ComPtr<vv::IUserConfig> GetUserConfig() override;
  ComPtr<vv::ISBInfo> GetSBInfo() override;
  ComPtr<vv::INetManager> GetNetManager() override;
  ComPtr<vv::INetManager> GetTaxNetManager() override;
  ComPtr<vv::ICAManager> GetCAManager() override;
  void SetCurrentKjywrInfo(vv::IKjywrInfo* info) override;
  // Answers initEnvResult; on -1 and 3 the last error takes initEnvError's code
  // and message first.
  int InitEnv(const std::string& params) override;
  int IsRegistered(int key) override;
  void WriteOperLog(const std::string& text) override;
  // A new record from the company-information manager.
  ComPtr<vv::IKjywrInfo> NewKjywrInfo() override;
  // Recorded without the key, which is never written anywhere by the host.
  std::string GetFileKey() override;
  std::string GetLoginKind() override;
  ComPtr<vv::IJsonService> GetJsonService() override;

  // --- the host's side -------------------------------------------------------
  // Makes this service and each service held below creatable under its service
  // name, so that the factory's CreateService (and, once added, GetService) finds
  // them. Each creation answers the object held at that moment.
  void RegisterServices(ServiceFactory& factory);
  // Makes the switches and the user store live in stores (a settings file).
  void UseSettings(std::shared_ptr<SettingsStores> stores);
  // The database and current company as the declaration stand-ins read them.
  DeclareContext Context();
  // A tax-item manager of formCode and itemCode on this host's context, writing to taxItemJournal.
  ComPtr<TaxItemManager> NewTaxItemManager(const std::string& formCode, const std::string& itemCode);
  // Fills the report services with the declaration forms' tax-item managers:
  // SB0603 items "0101" and "0102" in the list, "0400" the further one, SB0611
  // "1100" and SB0636 "0800"; each with a display name and found by
  // GetTaxItemManager under a fixed identifier of the sample host.
  void InstallTaxItemManagers();

  // What the context answers. The database is none until one is opened and put
  // here; the settings live in memory until UseSettings names a file.
  std::shared_ptr<SettingsStores> settings;
  ComPtr<ErrorInfo> lastError = vv::Make<ErrorInfo>();
  std::string runFlag = "0";
  ComPtr<vv::IDBMechanism> db;
  ComPtr<PlatformManager> platform = vv::Make<PlatformManager>();
  ComPtr<UIManager> ui;
  ComPtr<BaseFuncs> baseFuncs;
  ComPtr<BusinFuncs> businFuncs;
  ComPtr<SubAppInfo> subAppInfo;
  ComPtr<SysConfig> sysConfig;
  ComPtr<UserConfig> userConfig;
  ComPtr<SBInfo> sbInfo;
  ComPtr<NetManager> netManager;
  ComPtr<NetManager> taxNetManager;
  ComPtr<CAManager> caManager;
  ComPtr<JsonService> jsonService;
  ComPtr<vv::IKjywrInfo> current;
  bool currentRaises = false;
  int initEnvResult = 0;
  struct {
    int code = 1;
    std::string msg = "宿主程序环境初始化失败。";
  } initEnvError;
  int isRegisteredResult = 0;
  std::vector<std::string> operLog;
  std::string fileKey;
  std::string loginKind = "0";

  // Every Save and Refresh of the tax-item managers made by NewTaxItemManager.
  std::shared_ptr<std::vector<std::string>> taxItemJournal = std::make_shared<std::vector<std::string>>();

  // The services the library reaches through the factory.
  ComPtr<KjywrInfoManager> kjywrManager;
  ComPtr<TaxNsrManager> taxNsrManager;
  ComPtr<CodeDictService> codeDict;
  ComPtr<ReportManageService> reports;
  ComPtr<DBUpgradeService> dbUpgrade;
  ComPtr<RDCJManager> rdcj;
  ComPtr<SHCAManager> shca;
};

inline constexpr const char* kCurrentCompanyUnknownMessage = "宿主程序无法取得当前扣缴义务人。";

}  // namespace vvhost
