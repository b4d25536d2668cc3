// The company manager, the library's own service, as the rest of the library and
// the host's company views reach it through the host's factory; the registration
// information the host and the manager's workers fill; and the host's views of the
// company subsystem, each with its one operation Execute.
//
// Only the operations the library calls are declared here; the manager declares
// the rest of its slots as it comes to offer them.
#pragma once

#include <cstdint>
#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

// How the client was started; the names are written to the log and the usage
// statistics exactly as spelled (PreLoginTypeName).
enum TPreLoginType : int {
  ptShortcut = 0,
  ptEpportal = 1,
  ptThird = 2,
  ptValueAdd = 3,
};

// "ptShortcut", "ptEpportal", "ptThird", "ptValueAdd"; "" for any other value.
inline const char* PreLoginTypeName(TPreLoginType type) {
  constexpr const char* kNames[] = {"ptShortcut", "ptEpportal", "ptThird", "ptValueAdd"};
  return type >= ptShortcut && type <= ptValueAdd ? kNames[type] : "";
}

// What a registration starts from: the taxpayer number, the start parameter (a
// ticket), or a user account and its password. The password is a secret: nothing
// traces, logs or stores it, and the roads that needed it clear it when they end.
struct IDKDJRegisteInfo : IInterface {
  static constexpr Guid kIID = "{D1FD55EB-8BF5-44F3-B4FF-F83A3503398D}"_guid;
  using Parent = IInterface;

  virtual std::string GetKJYWRBM() = 0;
  virtual std::string GetKJYWRMC() = 0;
  // Mode 2: the network-tax user's password; mode 3: the declaration password.
  virtual std::string GetPassword() = 0;
  // False allows an offline record when no answer comes, and skips the password check.
  virtual bool GetOnlineRegiste() = 0;
  // 0 by taxpayer number, 1 by start parameter (ticket), 2 by user name and
  // password, 3 by taxpayer number and declaration password.
  virtual uint8_t GetRegisteMode() = 0;
  // Mode 1: the ticket; mode 2: the network-tax user name.
  virtual std::string GetParam() = 0;
  virtual void SetKJYWRBM(const std::string& value) = 0;
  virtual void SetKJYWRMC(const std::string& value) = 0;
  virtual void SetPassword(const std::string& value) = 0;
  virtual void SetOnlineRegiste(bool value) = 0;
  virtual void SetRegisteMode(uint8_t value) = 0;
  virtual void SetParam(const std::string& value) = 0;
  // The four texts empty, OnlineRegiste True, RegisteMode 0.
  virtual void Clear() = 0;
  // True when what the mode needs is there; else False with the first missing
  // item's message in message. Never raises.
  virtual bool Verify(std::string& message) = 0;
};

// The registration wizard: registers a company from info (which it may fill) and
// answers 0 with the registered company in company; any other result: none.
struct IDKDJRegisteView : IInterface {
  static constexpr Guid kIID = "{4E00D3DB-8891-4BB9-9136-C873C6AAC856}"_guid;
  using Parent = IInterface;
  virtual int Execute(IDKDJRegisteInfo* info, ComPtr<IKjywrInfo>& company) = 0;
};

// The operator's login: True lets the login go on.
struct IDKDJLoginView : IInterface {
  static constexpr Guid kIID = "{3C2F98F3-56FA-4C7E-84B4-3FCDFCC73FA7}"_guid;
  using Parent = IInterface;
  virtual bool Execute() = 0;
};

// The choice among several valid companies: sets company to one of companies, or
// leaves it none.
struct IDKDJMutilSelector : IInterface {
  static constexpr Guid kIID = "{EC2B90DB-F0CE-4224-B2C0-9570C7ECB644}"_guid;
  using Parent = IInterface;
  virtual void Execute(IKjywrInfos* companies, ComPtr<IKjywrInfo>& company) = 0;
};

// Greets the user once a company is chosen; what it answers is not used.
struct IDKDJWelcomeView : IInterface {
  static constexpr Guid kIID = "{B8F5B54F-E122-4F70-A75A-0AC68B504C89}"_guid;
  using Parent = IInterface;
  virtual void Execute() = 0;
};

// Derives from IInterface directly, not from IBusinessObject. Operations in the
// order of the manager's slots.
struct IDKDJCompanyManager : IInterface {
  static constexpr Guid kIID = "{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}"_guid;
  using Parent = IInterface;

  // The manager's error record: the reason of its last failure. Never none.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // The views the host set; none while it set none.
  virtual ComPtr<IDKDJMutilSelector> GetMutilSelector() = 0;
  virtual ComPtr<IDKDJRegisteView> GetRegisteView() = 0;
  virtual ComPtr<IDKDJLoginView> GetLoginView() = 0;
  // The registered, not unregistered local companies (the manager's objects); none
  // when the manager failed, with the reason in its error record.
  virtual ComPtr<IKjywrInfos> GetValidCompanies() = 0;
  // Registers a company from info; company receives it, none on failure with the
  // reason in the error record.
  virtual void RegisteCompany(IDKDJRegisteInfo* info, IProgressView* progress, ComPtr<IKjywrInfo>& company) = 0;
  virtual ComPtr<IDKDJWelcomeView> GetWelcomeView() = 0;
};

// The company manager; none after one log line when the factory cannot make it.
ComPtr<IDKDJCompanyManager> DKDJCompanyManager();

}  // namespace vv
