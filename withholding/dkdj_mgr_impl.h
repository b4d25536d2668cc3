// The withholding-agent manager: the business manager of the withholding-tax
// sub-application, registered under IDKDJManager's identifier. The host creates
// the one instance through the class registry; the library reaches it only
// through DKDJManager().
//
// The income month and the declaration record being edited live in the host's
// declaration service; the manager keeps only whether the sub-application is
// prepared, and the host's callbacks for the registration road.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/app_manager.h"
#include "frame/class_ref.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/global_access_intf.h"
#include "withholding/dkdj_reg_info.h"
#include "withholding/vel_qt_interface.h"

namespace vv {

// The codes of the sub-applications that belong to this product; they are left
// out when the installed sub-applications are counted.
inline constexpr const char* kDKDJSubAppCodes[] = {"07400100010000", "03350100030000", "01015800010000",
                                                   "07620100010000", "22190100010000"};

// The sub-application code handed to the host's factory.
inline constexpr const char* kDKDJSubAppCode = "ZIZUR";

// A list or registration whose RegMode is neither kNetworkRegMode nor kMediaRegMode.
inline constexpr int kErrUnsupportedRegMode = 2001002;
inline constexpr const char* kUnsupportedRegModeFmt = "不支持的注册方式[%d]。";
// The enterprise information could not be had from the bureau.
inline constexpr const char* kDownloadFailedMsg = "获取企业信息失败。";

class TDKDJManager final : public TAppManagerImpl<IDKDJManager> {
 public:
  static constexpr PropTable<0> kPublished{"TDKDJManager", {}};
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

  TDKDJManager() = default;

  int InitSubApp(const std::string& params, IProgressView* progress) override;
  // Shows nothing; 0.
  int ShowFrmView(int index, IInterface* arg) override;
  // Marks the sub-application unprepared; 0.
  int FreeDLLProc() override;

  int SetSDYF(const std::string& sdyf, const std::string& formCode, const std::string& unused,
              IProgressView* progress) override;
  int DelDeclareDatas(IDeclareInfo* record, const std::string& unused, IProgressView* progress) override;
  int DKDJRegistered(int key) override;
  ComPtr<IDKDJRegInfo> CreateRegInfo(const std::string& params) override;
  // Worked in withholding/dkdj_rule_files.cpp.
  int RegisterDKDJ(IDKDJRegInfo* regInfo, IProgressView* progress) override;
  ComPtr<IRevenueInfos> CreateRevenueInfos(const std::string& params) override;
  // Worked in withholding/dkdj_rule_files.cpp.
  int LoadRevenueInfos(ComPtr<IRevenueInfos>& list, bool clearFirst, const std::string& params) override;
  int FetchRevenueInfos(IRevenueInfos* list, const std::string& params, IProgressView* progress) override;
  int InitQVMTAdpter(int& kjywrid) override;
  int InitDKDJBaseInfo(std::string& params, IProgressView* progress) override;
  int InitDKDJBusinessInfo(std::string& params, IProgressView* progress) override;
  // Worked in withholding/dkdj_kjywr_download.cpp.
  int VerifyCurrentIdentity(const std::string& params, IProgressView* progress) override;
  // Worked in withholding/dkdj_rule_files.cpp.
  int RegisterDKDJWithSelector(IDKDJRegInfo* regInfo, IProgressView* progress, TSelectCompanyEvent selector) override;
  void ReSetDatabaseParams() override;
  // Worked in withholding/dkdj_kjywr_download.cpp.
  int DownLoadKjywrInfo(IKjywrInfo* info, const std::string& params, IProgressView* progress) override;
  int IdentityVerify(IKjywrInfo* info, const std::string& params, IProgressView* progress) override;
  // Worked in withholding/dkdj_rule_files.cpp.
  int GetRevenueInfos(IRevenueInfos* list, TShowFrmEditWSBS showFrmEditWSBS, const std::string& params,
                      IProgressView* progress) override;
  void SetShowFrmEditWSBS(TShowFrmEditWSBS fn) override;
  // Worked by TDKDJDBUpgrade (withholding/db_upgrade.h), which runs the guarded template.
  bool ExecuteDBUpgrade() override;
  // Worked in withholding/dkdj_kjywr_download.cpp.
  int DownLoadKjywrInfoEx(IKjywrInfo* info, const std::string& params, IProgressView* progress,
                          TSelectCompanyEvent onSelect) override;
  // Worked in withholding/dkdj_company_reg.cpp.
  bool RegisteCompany(IDKDJRegInfo* regInfo, IProgressView* progress, TRunType runType) override;
  bool EnterCompany(IKjywrInfo* info, bool restore, IProgressView* progress,
                    TSelectCompanyEvent onSelectCompany) override;
  ComPtr<ISecurityInfo> CreateSecurityInfo() override;
  ComPtr<ISwitchInfo> CreateSwitchInfo() override;
  // Worked in withholding/dkdj_company_reg.cpp.
  void RefreshFrameCompanyInfo() override;
  // Worked in withholding/dkdj_rule_files.cpp.
  int GetRevenueInfosEx(IRevenueInfos* list, const std::string& params, TSelectCompanyEvent selector,
                        IProgressView* progress) override;
  // Worked in withholding/dkdj_company_reg.cpp.
  int ChangeCompany(const std::string& taxNo) override;
  // Worked in withholding/epportal_reg.cpp.
  bool IsExistCompanyInEpportal(IKjywrInfo* record, std::string& taxNo) override;
  bool RegisteEpportalCompany(IKjywrInfo* record) override;
  bool CanShowVQTShade(bool checkSelection) override;
  void SetVQTFuncParams(std::string& params) override;
  void ExecuteRIZoVeZavudEri(bool start) override;

  // The process-wide date and time settings of the sub-application: "-", ":",
  // no morning and afternoon markers, "yyyy-MM-dd" and "hh:nn:ss". 0.
  int Init_DateFmt();
  // Has the declaration service read its records; 0, or -1 on an exception.
  int Init_SBInfo(const std::string& params);

  bool Initialized() const { return initialised_; }

  // The declaration-password check with the bureau (transaction 6028), with
  // record made the current company for the length of the request and the
  // previous company's properties put back whatever happens. True at once while
  // the host's switch IsSBMMCheckOn is off; False with the reason in the error
  // record when the bureau refuses or cannot be reached. The password is never
  // traced or logged.
  bool DoSBMMCheckWhileReg(IKjywrInfo* record, const std::string& password, IProgressView* progress);
  // Adds the company of taxNo to the portal with its tax clerk (a default one
  // when it has none) and, for declaration mode 0, its declaration account;
  // companyId and clerkId receive the portal's ids. False with the reason in
  // the error record.
  bool DoReisteEpportal(std::string& companyId, std::string& clerkId, int sbms, const std::string& taxNo);
  // Fills info from the enterprise-information answer files, worked by
  // TKjywrAnswerFiles (withholding/kjywr_answer_files.h) into the manager's error
  // record with the manager's company-selection event. 0 or -1.
  int GetKjywrInfoByFiles(const std::vector<std::string>& fileList, IKjywrInfo* info);

  // --- the enterprise-information step of the registration road ---
  // (withholding/dkdj_kjywr_download.cpp). Each traces under its own name and
  // answers -1 with the reason in the error record.
  // Gets the current agent's enterprise information (network or media file, by
  // the list's registration mode) and saves it into the agent's record. 0 also
  // when the answer held nothing to save.
  int DoKjywrFile(IRevenueInfos* revenueInfos, const std::string& params, IProgressView* progress);
  // Fills fileList with the answer files to read: 0, 1 when there is nothing to
  // save, or -1.
  int DoGetKjywrFile(IRevenueInfos* revenueInfos, std::vector<std::string>& fileList, const std::string& params,
                     IProgressView* progress);
  int DoGetKjywrFile_Net(IRevenueInfos* revenueInfos, std::vector<std::string>& fileList,
                         const std::string& params, IProgressView* progress);
  // The enterprise files among the unpacked media files.
  int DoGetKjywrFile_Media(IRevenueInfos* revenueInfos, std::vector<std::string>& fileList,
                           const std::string& params, IProgressView* progress);
  // Transaction 6002 for the current agent; the answer files but the head file
  // go into fileList. 0, 1 (the head file alone) or -1.
  int DoGetRevenueInfos_Net_HQQYJBXX(std::vector<std::string>& fileList, IRevenueInfos* revenueInfos,
                                     const std::string& params, IProgressView* progress);
  // Writes the 6002 request of the current agent (GBK) to fileName, replacing it.
  int DoBuildRequest_HQQYJBXX(const std::string& fileName, IRevenueInfos* revenueInfos, const std::string& params,
                              IProgressView* progress);
  // The update time of the current agent's stored rule file "1000" as 14 digits
  // "yyyyMMddhhmmss", empty when there is none. False with the reason in the
  // error record when the table cannot be read; exceptions pass to the caller.
  bool GetKjywrInfoGXSJ(std::string& gxsj);
  // Reads the answer files into a copy of the current agent, checks that it is
  // the same agent, stores it, and keeps the portal on it.
  int DoSaveKjywrInfos(IRevenueInfos* revenueInfos, const std::vector<std::string>& fileList,
                       const std::string& params, IProgressView* progress);
  // Merges the three licence numbers into info's agent code (its DZBSZH), or lets
  // the host's form adjust a branch's account.
  void ThreeLicenseToOne(IKjywrInfo* info);

  // --- the rule-file road (withholding/dkdj_rule_files.cpp) ---
  // The function FetchRevenueInfos hands to GetRevenueInfos: a branch's account
  // (the current agent's DZBSZH holds "-") becomes record's code with the
  // current agent's suffix. Always 0.
  static int ApplyBranchSuffix(IKjywrInfo* record);
  // Nothing to fetch in network mode: every answer is fetched by its step. 0.
  int DoGetRevenueInfos_Net(IRevenueInfos* list, IProgressView* progress);
  // Deciphers and unpacks the list's media file into a new folder (unpackFolder
  // receives it, also on a failure) and makes the unpacked files the list's file
  // list. 0 or -1 (2001003, 2001004, 2001005).
  int DoGetRevenueInfos_Media(IRevenueInfos* list, IProgressView* progress, std::string& unpackFolder);
  // The enterprise step, then the rule-file step, each in its half of the range.
  int DoSaveRevenueInfos(IRevenueInfos* list, const std::string& params, IProgressView* progress);
  // Gets, checks and stores the rule files; the storing in one transaction of its
  // own (a savepoint inside the caller's).
  int DoRuleFiles(IRevenueInfos* list, const std::string& params, IProgressView* progress);
  // Fills files with the answer files (network or media) and list's items with
  // the update list's offered types.
  int DoGetRuleFiles(IRevenueInfos* list, std::vector<std::string>& files, const std::string& params,
                     IProgressView* progress);
  // The update list and rule files among the unpacked media files.
  int DoGetRuleFiles_Media(IRevenueInfos* list, std::vector<std::string>& files);
  // Every file must be an update list or a rule file with its type (2001006).
  int DoCheckRuleFiles(const std::vector<std::string>& files);
  // The rule files into list's items and PZB, the code dictionary, the agent's
  // record, the portal and the SB0603 list brought up to date.
  int DoSaveRuleFiles(IRevenueInfos* list, const std::vector<std::string>& files, const std::string& params,
                      IProgressView* progress);

  // --- company registration (withholding/dkdj_company_reg.cpp) ---
  bool DoRegisteCompany(IDKDJRegInfo* regInfo, TRunType runType, IProgressView* progress);
  // The number entered, the run type logged and the way to the files: a bureau
  // that answers (network), or the host's media file named in regInfo (media).
  // False with the reason in the error record.
  bool PrepareRegistration(IDKDJRegInfo& regInfo, TRunType runType);
  // True, with the reason in the error record, when one of records (the number's
  // registrations on this machine) is valid: the number is registered already.
  bool RefuseValidRegistration(IKjywrInfos& records);
  // The unregistered record of the number registered again: its record and its
  // rule files in one transaction of its own, on current (put back with rtRun),
  // and the operation-log line once it stands. registeredCode receives the
  // company's code. False with the reason in the error record; raises what the
  // host's services raise.
  bool DoReRegisteCompany(IKjywrInfo& unregistered, IKjywrInfo& current, IDKDJRegInfo& regInfo, TRunType runType,
                          IProgressView* progress, IGlobalAccess& access, std::string& registeredCode);
  // The copy record of an unregistered company made a valid registration in mode
  // and saved: over the network brought up to date from the bureau and its
  // declaration password checked. False with the reason in the error record.
  bool SaveReRegisteredRecord(IKjywrInfo& record, IDKDJRegInfo& regInfo, int mode, IProgressView* progress);
  // A new agent: the next free id, its fields, and the registration road in one
  // transaction of its own. code and id receive the registered agent's, taken
  // before rtRun puts the previous company back.
  bool DoRegisterDKDJ(IDKDJRegInfo* regInfo, IProgressView* progress, TRunType runType, std::string& code, int& id);
  // The caption of record (none: the current company) in the main frame.
  void DoRefreshFrameCompanyInfo(IKjywrInfo* record);
  // The host's form of a region code (4, 1); the empty code stays empty.
  static std::string FormatAreaCode(const std::string& code);
  // The online flag of a registration in mode: 0 for kMediaRegMode, 1 for every other mode.
  static int ReverseFlag(int mode);

  // --- the income month, the grid, the to-do list and the filing period ---
  // Worked in withholding/dkdj_todo.cpp.
  int ChangeSDYF(const std::string& sdyf, const std::string& formCode) override;
  int GetPageSize() override;
  void SetPageSize(int value) override;
  bool IsMultSubApp() override;
  bool IsEpportalMode() override;
  void BuildToDoListJson() override;
  void GetZQXX(const std::string& formCode, const std::string& period, std::string& deadline) override;
  // Makes and stores the declaration record of sdyf and formCode (in the KORT
  // edition every form of the month); 0 or -1.
  int CreateSBRecord(const std::string& sdyf, const std::string& formCode, int flag);
  // The to-do JSON text of the current company for the issue month; empty when
  // the declaration could not be read (the user was shown why).
  std::string DoGetToDoListJson();
  // The platform's parameters that jump to the menu of path (and funcCode, when given).
  std::string BuildMenuJumpParams(const std::string& path, const std::string& funcCode);
  // Whether the current company's report bblb of sdyf declares persons; none
  // when the rows could not be read (the user was shown why).
  std::optional<bool> HasDeclaredPersons(const std::string& bblb, const std::string& sdyf);
  // Whether some of the current company's rows of report bblb of sdyf were
  // changed; none as above.
  std::optional<bool> HasUpdatedSBCB(const std::string& sdyf, const std::string& bblb);
  // The to-do status number of a declaration in the states sbbz, sbfkbz and
  // kkfkbz (-1 for states without one); none as above.
  std::optional<int> GetToDoStatus(int sbbz, int sbfkbz, int kkfkbz, const std::string& sdyf,
                                   const std::string& bblb);

 private:
  ~TDKDJManager() override;

  // The link to the new-declaration program, made on first use over the
  // sub-application's folder; it lives as long as the manager.
  TVelQTIntf& VelQTLink();

  // Steps shared by InitSubApp and InitDKDJBaseInfo: the trace line, the date
  // settings and the host's environment. 0, -1 or 3.
  int DoInitBaseInfo(const std::string& params);
  // The current agent and the income month, written to the trace.
  void TraceCompanyInfo();
  // Refresh on the SB0603 list's managers, then SB0611's and SB0636's.
  void RefreshTaxItems();
  int DoDelDeclareDatas(IDeclareInfo* record, IProgressView* progress);
  int DoDelKORTDeclareDatas(IDeclareInfo* record, IProgressView* progress);
  // Switches back to month and form after a deletion. On the failure path the
  // first failure's reason stays in the error record.
  int SwitchBack(const std::string& month, const std::string& formCode, IProgressView* progress, bool failed);
  // The network road of the rule-file update: the 6021 exchange, worked by
  // TRuleUpdateList (withholding/rule_update_list.h) into the manager's error
  // record; appends the answer files' paths to files. 0 or -1.
  int DoGetRuleFiles_Net(IRevenueInfos* list, std::vector<std::string>& files, const std::string& params,
                         IProgressView* progress);
  // Keeps the portal on the company of record (registered there when it is not),
  // as step name ("TDKDJManager.DoSaveKjywrInfos"); a failing switch and an empty
  // tax number afterwards are logged with code, left in the error record and
  // passed over. Answers the portal's current tax number.
  std::string KeepPortalOn(IKjywrInfo* record, const std::string& code, const char* name);

  TSelectCompanyEvent FOnSelectCompany;
  TShowFrmEditWSBS FShowFrmEditWSBS;
  bool initialised_ = false;
  ComPtr<IDKDJRegInfo> FCurrentRegInfo;
  std::unique_ptr<TVelQTIntf> FVelQTLink;
};

// The class reference the registry holds for TDKDJManager.
const ClassRef& DKDJManagerClass();
// The service unit's procedures: enter TDKDJManager under IDKDJManager's
// identifier, and remove it.
void RegisterDKDJManager();
void UnRegisterDKDJManager();

}  // namespace vv
