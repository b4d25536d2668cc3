// The company manager (TDKDJCompanyManager): see frame/host/dkdj_company_mgr_intf.h.
//
// It keeps one cached list of all local companies, whose objects every list it
// hands out shares; a company object is known to it when it is in that list or is
// the process-wide current company object. It owns its workers: the record store,
// the company-list and approved-information downloaders and the portal
// synchronisation.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "company/dkdj_company_download_impl.h"
#include "company/dkdj_company_mgr_unit.h"
#include "company/dkdj_hdxx_download_impl.h"
#include "company/dkdj_manage_helper.h"
#include "company/dkdj_pre_login.h"
#include "company/epportal_react.h"
#include "frame/business_object.h"
#include "frame/class_ref.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/prop_info.h"

namespace vv {

// Error texts, each with code 1.
inline constexpr const char* kMgrNoStoreMsg = "系统错误，请联系服务提供商。";
inline constexpr const char* kUpdateNoCompanyMsg = "更新企业信息时未指定扣缴义务人信息。";
inline constexpr const char* kUnknownCompanyMsg = "指定纳税人信息不存在。";
inline constexpr const char* kUpdateFailedMsg = "更新企业信息失败。";
inline constexpr const char* kUpdateNoDJXHMsg = "更新核定信息失败，企业登记序号为空。";
inline constexpr const char* kUpdateNoLoginCompanyMsg = "系统错误，更新扣缴义务人信息时内存变量无记录。";
inline constexpr const char* kHDXXQueryFailedMsg = "执行数据库操作失败，请联系服务商。";
inline constexpr const char* kHDXXNoTableMsg = "数据库异常。";
inline constexpr const char* kSaveNoStoreMsg = "系统异常，保存扣缴义务人失败。";
inline constexpr const char* kSaveUnknownCompanyMsg = "无效的扣缴义务人，保存失败。";
inline constexpr const char* kSaveNoLoginCompanyMsg = "系统错误，保存扣缴义务人信息时异常。";
// A change text may not move a company onto another's rows.
inline constexpr const char* kSaveIdChangedMsg = "扣缴义务人ID不允许修改，保存失败。";
inline constexpr const char* kSaveCodeTakenFmt = "纳税人识别号【%s】已属于其他企业，保存失败。";
inline constexpr const char* kSaveDJXHTakenFmt = "登记序号【%s】已属于其他企业，保存失败。";
// The reason left by an update that found a new taxpayer number (result 1).
inline constexpr const char* kUpdateTaxNoChangedFmt = "纳税人识别号已由【%s】变更为【%s】，请完成税号变更后重新登录。";
inline constexpr const char* kUnRegisteFailedMsg = "注销扣缴义务人失败。";
inline constexpr const char* kUnRegisteInvalidMsg = "无效的扣缴义务人信息。";
inline constexpr const char* kRefreshFrameFailedMsg = "刷新企业信息失败。";
inline constexpr const char* kNoPreLoginMsg = "系统错误，请联系软件提供商。";
inline constexpr const char* kLoginNoCompanyMsg = "登录时未指定扣缴义务人信息。";
inline constexpr const char* kBusinessInfoFailedMsg = "系统异常，请联系服务商。";
inline constexpr const char* kRegNoInfoMsg = "参数IDKDJRegisteInfo不能为空。";
inline constexpr const char* kRegNoCodeMsg = "注册时扣缴义务人编码未指定。";
inline constexpr const char* kRegDuplicateFmt = "纳税人识别号【%s】已存在，请勿重复注册。";
inline constexpr const char* kRegNoDownloaderMsg = "注册失败，请联系服务提供商。";
inline constexpr const char* kRegUnexpectedMsg = "下载企业信息产生不可预期错误。";
inline constexpr const char* kRegCancelledMsg = "用户取消操作。";
inline constexpr const char* kRegBadParamsMsg = "参数异常。";
// The reasons of choices that name none: the branch selector and the password check.
inline constexpr const char* kRegNoBranchChosenMsg = "未选择要登录的分部门企业。";
inline constexpr const char* kRegNoCurrentCompanyMsg = "申报密码校验时未取得当前企业。";

// The parameter-text key naming a media file of approved information, and the
// data folder's file used for a company declaring from media without a DJXH.
inline constexpr const char* kMediaFileKey = "MediaFile";
inline constexpr const char* kRevenueMediaFile = "RevenueFile/RevenueFile.dat";

// The progress display's caption, and its text while a company is processed.
inline constexpr const char* kProgressCaption = "进度";
inline constexpr const char* kProcessingCaption = "正在处理企业信息，请稍候...";

// UpdateCompanyInfo's results.
inline constexpr int kUpdateDone = 0;
inline constexpr int kUpdateTaxNoChanged = 1;

class TDKDJCompanyManager final : public BusinessObjectImpl<IDKDJCompanyManager> {
 public:
  TDKDJCompanyManager();

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  ComPtr<IDKDJMutilSelector> GetMutilSelector() override { return FMutilSelector; }
  ComPtr<IDKDJCompanyPicker> GetCompanyPicker() override { return FCompanyPicker; }
  ComPtr<IDKDJBranchSetter> GetBranchSetter() override { return FBranchSetter; }
  ComPtr<IDKDJRegisteView> GetRegisteView() override { return FRegisteView; }
  ComPtr<IDKDJLoginView> GetLoginView() override { return FLoginView; }
  ComPtr<IDKDJBranchSelector> GetBranchSelector() override { return FBranchSelector; }
  ComPtr<IDKDJOperatorCollector> GetOperatorCollector() override { return FOperatorCollector; }
  ComPtr<IKjywrInfos> GetAllCompanies() override;
  ComPtr<IKjywrInfos> GetValidCompanies() override;
  TAfterLoginProc GetAfterLoginProc() override { return FAfterLoginProc; }
  void SetMutilSelector(IDKDJMutilSelector* view) override;
  void SetCompanyPicker(IDKDJCompanyPicker* view) override;
  void SetBranchSetter(IDKDJBranchSetter* view) override;
  void SetRegisteView(IDKDJRegisteView* view) override;
  void SetLoginView(IDKDJLoginView* view) override;
  void SetBranchSelector(IDKDJBranchSelector* view) override;
  void SetOperatorCollector(IDKDJOperatorCollector* view) override;
  void SetAfterLoginProc(TAfterLoginProc proc) override { FAfterLoginProc = proc; }
  bool SystemLogin(IProgressView* progress) override;
  void RegisteCompany(IDKDJRegisteInfo* info, IProgressView* progress, ComPtr<IKjywrInfo>& company) override;
  bool Login(IKjywrInfo* company, IProgressView* progress) override;
  bool UnRegisteCompany(IKjywrInfo* company) override;
  int UpdateCompanyInfo(IKjywrInfo* company, const std::string& params, IProgressView* progress) override;
  void RefreshCustomedFrameInfo(IKjywrInfo* company) override;
  ComPtr<IDKDJRegisteInfo> NewRegisteInfo() override;
  int SaveCompany(IKjywrInfo* company, const std::string& changes) override;
  ComPtr<IDKDJWelcomeView> GetWelcomeView() override { return FWelcomeView; }
  void SetWelcomeView(IDKDJWelcomeView* view) override { FWelcomeView = view; }

  // --- the steps they are made of ------------------------------------------------
  // The host's environment from the start parameters, the process-wide date and
  // time formats first.
  void InitDKDJBaseInfo(const std::string& params);
  // The pre-login strategy of the way the client was started, in FPreLogin.
  void InitPreLoginInfo();
  // A start by another program: the operator collected; nothing of it stops a login.
  void OperatorCollect();
  // The login of a valid company; progress is never none.
  bool DoLogin(IKjywrInfo* company, IProgressView* progress);
  // The certificate check where the region asks for one: 0 none or passed, -1
  // failed (the login stops), other values the check's own (the login goes on).
  int SecurityCheck(IKjywrInfo* company, IProgressView* progress);
  // The current company's business information: taxpayers, dictionary, the
  // income month's SB0603 record and the tax items.
  bool InitDKDJBusinessInfo(std::string& params, IProgressView* progress);
  // More than one counted sub-application is installed.
  bool IsMutilSubAppExist();
  // The candidates of info from the bureau into companies; an offline record when
  // no answer came and info allows it. False with the reason.
  bool DoDownloadCompany(IDKDJRegisteInfo* info, ComPtr<IKjywrInfos>& companies, IProgressView* progress);
  // The local companies matching a downloaded one (by code, or by a non-empty
  // DJXH), letter case ignored: the valid ones into valid, the others into invalid.
  void MatchList(IKjywrInfos* downloaded, IKjywrInfos* local, ComPtr<IKjywrInfos>& valid,
                 ComPtr<IKjywrInfos>& invalid);
  // The id for a new company: one above the largest stored, 0 for none, -1 (error
  // 1000002) when it cannot be read.
  int MaxValidKJYWRID();
  // The choice among the downloaded companies, its id, the portal, the password
  // check and the save; company none on failure.
  void DoRegisteCompany(IDKDJRegisteInfo* info, IKjywrInfos* downloaded, IProgressView* progress,
                        ComPtr<IKjywrInfo>& company);
  // Of the valid local companies the download matched, the one logged in to: the
  // branch selector's choice among several, else the first. False, company none,
  // when the selector chose none.
  bool ChooseRegisteredCompany(IKjywrInfos* valid, IProgressView* progress, ComPtr<IKjywrInfo>& company);
  // True, with the reason, when registered (a valid local company the download
  // matched) bars another registration: only a company filing by departments
  // (FBMSBBABZ 1) outside the 93 product registers a further one.
  bool RefuseRegisteredCompany(IKjywrInfo* registered);
  // The downloaded company to register: the only one, or the company picker's
  // choice among several; none, with the reason, when there is no picker or it
  // chose none.
  ComPtr<IKjywrInfo> ChooseDownloadedCompany(IKjywrInfos* downloaded, IProgressView* progress);
  // True, with the reason, when chosen's DJXH is one of the valid companies'.
  bool RefuseRegisteredDJXH(IKjywrInfos* valid, IKjywrInfo* chosen);
  // chosen saved as a registration: the id of earlier (the company's unregistered
  // record) or the next free one, the portal, the password check, the electronic
  // tax account in Shanghai. False with the reason; no row of the company is
  // written then.
  bool SaveRegistration(IDKDJRegisteInfo* info, IKjywrInfo* chosen, IKjywrInfo* earlier, IProgressView* progress);
  // The saved registration in the cached list (earlier's object taking chosen's
  // properties), the host's list read again, the operation log and the shared
  // company file; a failure of these is only logged. The registered company.
  ComPtr<IKjywrInfo> TakeUpRegistration(IKjywrInfo* chosen, IKjywrInfo* earlier);
  // The declaration password of info checked with company made current meanwhile.
  bool DeclarePasswordCheck(IDKDJRegisteInfo* info, IKjywrInfo* company, IProgressView* progress);
  // The check's steps, which may raise: DeclarePasswordCheck guards them.
  bool DoDeclarePasswordCheck(IDKDJRegisteInfo* info, IKjywrInfo* company, IProgressView* progress);
  // The update of a known company; progress is never none.
  int DoUpdateCompanyInfo(IKjywrInfo* company, const std::string& params, IProgressView* progress);
  // The approved information of the update's copy fetched into it: nothing when
  // company was updated today (fetched 0), else from the media file params
  // names, from the bureau by the DJXH, or, for a company declaring from media
  // (SBMS 0), from the data folder's media file. fetched receives the
  // downloader's result. False, with the reason, when a company declaring over
  // the network has no DJXH: the update cannot go on.
  bool FetchApprovedInfo(IKjywrInfo* company, IKjywrInfo* copy, const std::string& params, IProgressView* progress,
                         int& fetched);
  // What the update goes on with: copy stamped with the time when fetched is 0;
  // after a failed fetch (its reason kept) company's own data, when approved
  // information of it is stored and params named no media file. False when the
  // update fails.
  bool TakeFetchedInfo(IKjywrInfo* company, IKjywrInfo* copy, const std::string& params, int fetched);
  // The update's copy saved and handed on: the rows, the portal and the objects in
  // memory all take it, or (-1, the reason in the error record) none of them does.
  // downloaded is the approved information's result; 1 for a new taxpayer number.
  int SaveUpdatedCompany(IKjywrInfo* company, IKjywrInfo* copy, int downloaded);
  // The cached registrations coded from take the code to (and their SWDJZH, where
  // it was the code): what the rows did when a save respelled the code.
  void RenameRegistrations(const std::string& from, const std::string& to);
  // Empty when the change text may be saved as copy shows it, else the reason: a
  // new KJYWRID, or a code or DJXH that is another company's.
  std::string RefusedChange(IKjywrInfo* company, IKjywrInfo* copy);
  // True when approved information of company is stored (PZB_NEW or PZB).
  bool IsCompanyHasHDXX(IKjywrInfo* company);
  // "当前数据库企业信息列表：" and code_id| of each stored company; "" with a log
  // line when the table cannot be read or a stored id is no whole number (error
  // 1000002). Never raises.
  std::string DescribeDBCompanyList();
  // Whether company is one of the manager's objects: in the cached list or the
  // process-wide current company object.
  bool IsKnownCompany(IKjywrInfo* company);

  // The company of the last login, whose object the update and the save keep in
  // step with the rows.
  ComPtr<IKjywrInfo> LoginKjywr() const { return FLoginKjywr; }

  static constexpr auto kPublished = Publish<TBusinessObject>("TDKDJCompanyManager");
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TDKDJCompanyManager() override = default;

  // A new record with company's properties.
  static ComPtr<IKjywrInfo> CopyOf(IKjywrInfo* company);
  // A random step below bound (0 for a bound of 0 or less).
  int RandomBelow(int bound);
  // Copies source into the error record (when there is one).
  void TakeError(IErrorInfo* source);
  // Sets error code 1 with msg and logs logPrefix followed by msg.
  void Fail(const std::string& logPrefix, const char* msg);

  ComPtr<IErrorInfo> FErrorInfo;
  ComPtr<IKjywrInfos> FCompanyList;
  ComPtr<IDKDJPreLogin> FPreLogin;
  ComPtr<IDKDJCompanyDownLoader> FCompanyDownLoader;
  ComPtr<IDKDJCompanyPicker> FCompanyPicker;
  ComPtr<IDKDJMutilSelector> FMutilSelector;
  ComPtr<IDKDJRegisteView> FRegisteView;
  ComPtr<IDKDJBranchSetter> FBranchSetter;
  ComPtr<IDKDJLoginView> FLoginView;
  ComPtr<IDKDJBranchSelector> FBranchSelector;
  ComPtr<IDKDJOperatorCollector> FOperatorCollector;
  ComPtr<IDKDJManageHelper> FManagHelper;
  std::unique_ptr<TEpportalReact> FEpportalReact;
  ComPtr<IDKDJHdxxDownLoader> FHDXXDownloader;
  bool FDBListLogged = false;
  bool FIsFirstLogin = true;
  TAfterLoginProc FAfterLoginProc = nullptr;
  ComPtr<IKjywrInfo> FLoginKjywr;
  ComPtr<IDKDJWelcomeView> FWelcomeView;
  std::mt19937 FRandom;
};

extern const ClassRef kTDKDJCompanyManagerClass;

}  // namespace vv
