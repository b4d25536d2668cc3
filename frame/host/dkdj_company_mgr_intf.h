// The company manager, the library's own service, as the rest of the library and
// the host's company views reach it through the host's factory; the registration
// information the host and the manager's workers fill; and the host's views of the
// company subsystem, each with its one operation Execute.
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

// What a registration starts from (RegisteMode of IDKDJRegisteInfo).
inline constexpr uint8_t kRegisteByNsrsbh = 0;       // the taxpayer number
inline constexpr uint8_t kRegisteByTicket = 1;       // the start parameter, a ticket
inline constexpr uint8_t kRegisteByUserAccount = 2;  // a network-tax user name and its password
inline constexpr uint8_t kRegisteBySBMM = 3;         // the taxpayer number and the declaration password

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

// The choice among the downloaded companies a registration offers: sets company to
// one of companies, or leaves it none.
struct IDKDJCompanyPicker : IInterface {
  static constexpr Guid kIID = "{2A7C1F0E-6B3D-4E58-9F21-7D4C8A0B5E13}"_guid;
  using Parent = IInterface;
  virtual void Execute(IKjywrInfos* companies, ComPtr<IKjywrInfo>& company) = 0;
};

// The choice among the registered branches of one company: sets company to one of
// companies, or leaves it none.
struct IDKDJBranchSelector : IInterface {
  static constexpr Guid kIID = "{5E3B9D27-0C4A-4F16-8B7E-2A9F6C1D3B48}"_guid;
  using Parent = IInterface;
  virtual void Execute(IKjywrInfos* companies, ComPtr<IKjywrInfo>& company) = 0;
};

// The host's branch settings; stored and handed back, never called by the library.
struct IDKDJBranchSetter : IInterface {
  static constexpr Guid kIID = "{9B1E4C63-7D2F-4A05-A8C9-3F6E0D2B7A91}"_guid;
  using Parent = IInterface;
  virtual void Execute() = 0;
};

// Collects the operator of a start by another program; text receives what it
// collected. Neither its result nor the text is used.
struct IDKDJOperatorCollector : IInterface {
  static constexpr Guid kIID = "{C4D86A1B-3E95-4B72-9D0F-6A2B8E5C1F37}"_guid;
  using Parent = IInterface;
  virtual bool Execute(std::string& text) = 0;
};

// The host's procedure run after a login; the manager passes an empty text and
// ignores what the procedure leaves in it.
using TAfterLoginProc = void (*)(std::string& text);

// Derives from IInterface directly, not from IBusinessObject. Operations in the
// order of the manager's slots.
struct IDKDJCompanyManager : IInterface {
  static constexpr Guid kIID = "{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}"_guid;
  using Parent = IInterface;

  // The manager's error record: the reason of its last failure. Never none.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // The views the host set; none while it set none.
  virtual ComPtr<IDKDJMutilSelector> GetMutilSelector() = 0;
  virtual ComPtr<IDKDJCompanyPicker> GetCompanyPicker() = 0;
  virtual ComPtr<IDKDJBranchSetter> GetBranchSetter() = 0;
  virtual ComPtr<IDKDJRegisteView> GetRegisteView() = 0;
  virtual ComPtr<IDKDJLoginView> GetLoginView() = 0;
  virtual ComPtr<IDKDJBranchSelector> GetBranchSelector() = 0;
  virtual ComPtr<IDKDJOperatorCollector> GetOperatorCollector() = 0;
  // Every local company (the manager's cached list itself, loaded on first use);
  // none without a record store, with the reason in the error record.
  virtual ComPtr<IKjywrInfos> GetAllCompanies() = 0;
  // The registered, not unregistered local companies (the manager's objects, in a
  // new list); none when the manager failed, with the reason in its error record.
  virtual ComPtr<IKjywrInfos> GetValidCompanies() = 0;
  virtual TAfterLoginProc GetAfterLoginProc() = 0;
  // Each setter stores the view (none clears it).
  virtual void SetMutilSelector(IDKDJMutilSelector* view) = 0;
  virtual void SetCompanyPicker(IDKDJCompanyPicker* view) = 0;
  virtual void SetBranchSetter(IDKDJBranchSetter* view) = 0;
  virtual void SetRegisteView(IDKDJRegisteView* view) = 0;
  virtual void SetLoginView(IDKDJLoginView* view) = 0;
  virtual void SetBranchSelector(IDKDJBranchSelector* view) = 0;
  virtual void SetOperatorCollector(IDKDJOperatorCollector* view) = 0;
  virtual void SetAfterLoginProc(TAfterLoginProc proc) = 0;
  // The start-up login: a company picked or registered by the way the client was
  // started, then logged into. False with the reason in the error record.
  virtual bool SystemLogin(IProgressView* progress) = 0;
  // Registers a company from info; company receives it, none on failure with the
  // reason in the error record.
  virtual void RegisteCompany(IDKDJRegisteInfo* info, IProgressView* progress, ComPtr<IKjywrInfo>& company) = 0;
  // Makes company (one of the valid companies' objects) the process-wide current
  // company. False with the reason in the error record.
  virtual bool Login(IKjywrInfo* company, IProgressView* progress) = 0;
  // Marks company (one of the valid companies' objects) not valid and saves it.
  virtual bool UnRegisteCompany(IKjywrInfo* company) = 0;
  // The company brought up to date from the bureau's approved information (once a
  // day; from the media file under the key "MediaFile" of params when given):
  // 0 updated, 1 the bureau gave it a new taxpayer number, -1 failed.
  virtual int UpdateCompanyInfo(IKjywrInfo* company, const std::string& params, IProgressView* progress) = 0;
  // The main frame's caption shows company.
  virtual void RefreshCustomedFrameInfo(IKjywrInfo* company) = 0;
  // A new registration information with its defaults, for the host to fill.
  virtual ComPtr<IDKDJRegisteInfo> NewRegisteInfo() = 0;
  // Saves company with the changes of changes ("NAME=VALUE;..."): 0, or -1 with
  // the reason in the error record.
  virtual int SaveCompany(IKjywrInfo* company, const std::string& changes) = 0;
  virtual ComPtr<IDKDJWelcomeView> GetWelcomeView() = 0;
  virtual void SetWelcomeView(IDKDJWelcomeView* view) = 0;
};

// The company manager; none after one log line when the factory cannot make it.
ComPtr<IDKDJCompanyManager> DKDJCompanyManager();

}  // namespace vv
