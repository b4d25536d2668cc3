// The pre-login strategies and the registration information.
//
// How the client was started decides how the start-up company is found: a plain
// start from the desktop (TDKDJPreLoginShortCut), a start inside the enterprise
// portal or in tax-management mode (TDKDJPreLoginEpportal), a start by another
// program (TDKDJPreLoginThird). A strategy fills its registration information from
// the platform once (Init), checks it, and runs the system-login helper of that
// way of starting. TDKDJRegisteInfo is also what the host fills for an explicit
// registration and what the company-list download reads.
#pragma once

#include <cstdint>
#include <string>

#include "company/dkdj_company_login_helper.h"
#include "frame/com.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

// Verify's messages, by mode.
inline constexpr const char* kVerifyNoKJYWRBMMsg = "扣缴义务人编码不能为空。";
inline constexpr const char* kVerifyNoParamMsg = "启动参数不能为空。";
inline constexpr const char* kVerifyNoUserNameMsg = "网税系统用户名不能为空。";
inline constexpr const char* kVerifyNoUserPasswordMsg = "网税系统用户密码不能为空。";
inline constexpr const char* kVerifyNoDeclarePasswordMsg = "申报密码不能为空。";
// Raised when a prepared strategy has no helper.
inline constexpr const char* kPreLoginNoHelperMsg = "处理预登录数据异常。";

// The start parameters of a start by another program, and the regions that hand
// over a ticket instead of a taxpayer number (Beijing).
inline constexpr const char* kTicketStartParam = "ticket";
inline constexpr const char* kNsrsbhStartParam = "nsrsbh";
inline constexpr const char* kTicketRegions[] = {"11", "1100"};

class TDKDJRegisteInfo final : public Implements<RefCountedObject, IDKDJRegisteInfo> {
 public:
  std::string GetKJYWRBM() override { return FKJYWRBM; }
  std::string GetKJYWRMC() override { return FKJYWRMC; }
  std::string GetPassword() override { return FPassword; }
  bool GetOnlineRegiste() override { return FOnlineRegiste; }
  uint8_t GetRegisteMode() override { return FRegisteMode; }
  std::string GetParam() override { return FParam; }
  void SetKJYWRBM(const std::string& value) override { FKJYWRBM = value; }
  void SetKJYWRMC(const std::string& value) override { FKJYWRMC = value; }
  void SetPassword(const std::string& value) override { FPassword = value; }
  void SetOnlineRegiste(bool value) override { FOnlineRegiste = value; }
  void SetRegisteMode(uint8_t value) override { FRegisteMode = value; }
  void SetParam(const std::string& value) override { FParam = value; }
  void Clear() override;
  // Traced as "TDKDJRegisteInfo.Verify"; an exception is logged only.
  bool Verify(std::string& message) override;

 private:
  std::string FKJYWRBM;
  std::string FKJYWRMC;
  std::string FPassword;
  bool FOnlineRegiste = true;
  uint8_t FRegisteMode = kRegisteByNsrsbh;
  std::string FParam;
};

struct IDKDJPreLogin : IInterface {
  static constexpr Guid kIID = "{08A871A5-EC62-4137-B26A-2A6CECD378D6}"_guid;
  using Parent = IInterface;

  // The reason of the last PreLoginProcess that answered no company.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  virtual TPreLoginType GetPreLoginType() = 0;
  // The platform's region code when the strategy was made.
  virtual std::string GetRegionCode() = 0;
  // The start-up company in company (prepared, checked, then chosen by the
  // helper); none with the reason in the error record.
  virtual void PreLoginProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) = 0;
};

class TDKDJPreLoginBase : public Implements<RefCountedObject, IDKDJPreLogin> {
 public:
  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  TPreLoginType GetPreLoginType() override { return FPreLoginType; }
  std::string GetRegionCode() override { return FRegionCode; }
  void PreLoginProcess(IProgressView* progress, ComPtr<IKjywrInfo>& company) override;

  // True once the strategy was prepared: each child prepares its registration
  // information and helper at its first Init.
  virtual bool Init();
  // The registration information verified; on failure code 1 with its message.
  virtual bool CheckRegisteInfo();

  // What Init prepared, for whoever looks at the strategy from outside.
  ComPtr<IDKDJRegisteInfo> RegInfo() const { return FRegInfo; }
  ComPtr<ISystemLoginHelper> LoginHelper() const { return FLoginHelper; }

 protected:
  // The error record (the host's NewErrorInfo), a new registration information and
  // the platform's region code; raises when the host lacks either service.
  explicit TDKDJPreLoginBase(TPreLoginType type);
  // The child's Init, traced under name: True at once when prepared already, else
  // prepare() runs and the strategy counts as prepared.
  template <class Prepare>
  bool InitOnce(const char* name, Prepare prepare);

  bool FInited = false;
  ComPtr<IErrorInfo> FErrorInfo;
  TPreLoginType FPreLoginType;
  ComPtr<ISystemLoginHelper> FLoginHelper;
  ComPtr<IDKDJRegisteInfo> FRegInfo;
  std::string FRegionCode;
};

class TDKDJPreLoginShortCut final : public TDKDJPreLoginBase {
 public:
  TDKDJPreLoginShortCut() : TDKDJPreLoginBase(ptShortcut) {}
  bool Init() override;
  // Always True: a plain start has nothing to verify.
  bool CheckRegisteInfo() override;
};

class TDKDJPreLoginEpportal final : public TDKDJPreLoginBase {
 public:
  TDKDJPreLoginEpportal() : TDKDJPreLoginBase(ptEpportal) {}
  bool Init() override;
};

class TDKDJPreLoginThird final : public TDKDJPreLoginBase {
 public:
  TDKDJPreLoginThird() : TDKDJPreLoginBase(ptThird) {}
  bool Init() override;
};

}  // namespace vv
