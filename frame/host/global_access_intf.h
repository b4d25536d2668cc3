// The host's global-access service: the process-wide context of the client (the
// database, the platform, the current company, the settings, the tax bureau's
// channels), and the getters through which the library reaches each part of it.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/ca_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/platform_intf.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/host/ui_manager_intf.h"

namespace vv {

struct IGlobalAccess : IInterface {
  static constexpr Guid kIID = "{5C139B2E-E55D-406F-918F-31B4A9740291}"_guid;
  using Parent = IInterface;

  // The reason of the host's last failure (of InitEnv above all).
  virtual ComPtr<IErrorInfo> GetLastError() = 0;
  // "0" while the client runs normally; the library compares it with "0" only.
  virtual std::string GetRunFlag() = 0;
  // The local database.
  virtual ComPtr<IDBMechanism> GetDBMechanism() = 0;
  // Messages, confirmations and new progress views.
  virtual ComPtr<IUIManager> GetUIManager() = 0;
  virtual ComPtr<IBaseFuncs> GetBaseFuncs() = 0;
  virtual ComPtr<IBusinFuncs> GetBusinFuncs() = 0;
  // The client platform (the portal's companies, menus, product).
  virtual ComPtr<IPlatformManager> GetPlatformManager() = 0;
  // The current company, or none; may raise when the host cannot tell.
  virtual ComPtr<IKjywrInfo> GetCurrentKjywrInfo() = 0;
  virtual ComPtr<ISubAppInfo> GetSubAppInfo() = 0;
  virtual ComPtr<ISysConfig> GetSysConfig() = 0;
  virtual ComPtr<IUserConfig> GetUserConfig() = 0;
  virtual ComPtr<ISBInfo> GetSBInfo() = 0;
  // The manager of the file transactions 6021 and 6002.
  virtual ComPtr<INetManager> GetNetManager() = 0;
  // The manager of the transactions 6046 and 6028.
  virtual ComPtr<INetManager> GetTaxNetManager() = 0;
  virtual ComPtr<ICAManager> GetCAManager() = 0;
  // Makes info the current company (none: no company is current).
  virtual void SetCurrentKjywrInfo(IKjywrInfo* info) = 0;
  // Sets up the host's environment from the start parameters: -1 failure, 3 stop
  // (both with the reason in GetLastError), any other value success.
  virtual int InitEnv(const std::string& params) = 0;
  // The host's registration answer for key, which the library hands on unchanged.
  virtual int IsRegistered(int key) = 0;
  // Appends one line to the operation log.
  virtual void WriteOperLog(const std::string& text) = 0;
  // A new, empty company record.
  virtual ComPtr<IKjywrInfo> NewKjywrInfo() = 0;
  // The key the host's decryption of media and script files needs. Never traced.
  virtual std::string GetFileKey() = 0;
  // "1" when another program started the client.
  virtual std::string GetLoginKind() = 0;
  // The tax bureau's JSON services.
  virtual ComPtr<IJsonService> GetJsonService() = 0;
};

// The host's global-access service; raises vv::Exception "创建全局访问接口失败！"
// when the host cannot make it, and the frame's exception without a host.
ComPtr<IGlobalAccess> GlobalAccess();

// GlobalAccess(), then its operation of the same name; failures of GlobalAccess()
// and of the operation pass to the caller. Nothing is cached beyond the accessor.
ComPtr<IDBMechanism> GetDBMechanism();
ComPtr<IUIManager> GetUIManager();
ComPtr<IBaseFuncs> GetBaseFuncs();
ComPtr<IBusinFuncs> GetBusinFuncs();
ComPtr<IPlatformManager> GetPlatformManager();
ComPtr<ISubAppInfo> GetSubAppInfo();
ComPtr<ISysConfig> GetSysConfig();
ComPtr<IUserConfig> GetUserConfig();
ComPtr<ISBInfo> GetSBInfo();
ComPtr<INetManager> GetNetManager();
ComPtr<ICAManager> GetCAManager();
ComPtr<IJsonService> GetJsonService();
// The current company, or none: an exception of the host's operation is swallowed
// into none. Only a failing GlobalAccess() raises.
ComPtr<IKjywrInfo> GetCurrentKjywrInfo();

}  // namespace vv
