// The withholding-agent manager, the library's own service, as the host and the
// rest of the library reach it through the host's factory.
#pragma once

#include <functional>
#include <string>

#include "frame/app_manager_intf.h"
#include "frame/com.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/progress_view_intf.h"
#include "frame/host/revenue_info_intf.h"
#include "frame/host/sb_info_intf.h"

namespace vv {

// The host's view that lets the user correct a company record whose agent code
// changed; its answer is the view's result.
using TShowFrmEditWSBS = std::function<int(IKjywrInfo* record)>;

// When a company is registered: during the login (it stays current) or while the
// client runs (the company current before stays current).
enum TRunType { rtLogIn = 0, rtRun = 1 };

// Every operation that answers an Integer answers 0 on success and -1 on failure,
// with the reason in GetErrorInfo, unless it says otherwise; none raises. A missing
// progress view stands for one that shows nothing.
struct IDKDJManager : IAppManager {
  static constexpr Guid kIID = "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}"_guid;
  using Parent = IAppManager;

  // (From IAppManager: InitSubApp prepares the sub-application once until
  // FreeDLLProc; it answers 3 when the host's environment set-up says stop, and
  // the preparation starts again at the next call.)

  // Makes sdyf the income month being edited, with its declaration record of form
  // formCode current. Without such a record answers 2002043 and leaves the month
  // and the record that were current.
  virtual int SetSDYF(const std::string& sdyf, const std::string& formCode, const std::string& unused,
                      IProgressView* progress) = 0;
  // Cancels the tax items of record's month and deletes the record (in the KORT
  // edition all three forms of the month), in one transaction of its own unless
  // the caller has one open; the income month being edited is put back.
  virtual int DelDeclareDatas(IDeclareInfo* record, const std::string& unused, IProgressView* progress) = 0;
  // The host's registration answer for key, unchanged.
  virtual int DKDJRegistered(int key) = 0;
  // A new, empty registration information (mode 0); params is not read.
  virtual ComPtr<IDKDJRegInfo> CreateRegInfo(const std::string& params) = 0;
  // FetchRevenueInfos of regInfo's own list, with no parameters.
  virtual int RegisterDKDJ(IDKDJRegInfo* regInfo, IProgressView* progress) = 0;
  // A new, empty rule-file list (mode 0); params is not read.
  virtual ComPtr<IRevenueInfos> CreateRevenueInfos(const std::string& params) = 0;
  // Fills list (cleared first when clearFirst) with the newest stored rule file of
  // each type of the agent "KJYWRID" of params (a whole number), else of the
  // current agent. A list of none fails.
  virtual int LoadRevenueInfos(ComPtr<IRevenueInfos>& list, bool clearFirst, const std::string& params) = 0;
  // Registers or refreshes the current agent with the enterprise information and
  // rule files the tax bureau (list's RegMode kNetworkRegMode) or a media file
  // (kMediaRegMode) holds for it, filling list; params as the host's parameter text.
  virtual int FetchRevenueInfos(IRevenueInfos* list, const std::string& params, IProgressView* progress) = 0;
  // Sets up the companion product: the sub-application code, the database
  // connection, and the current agent as the portal's current company; kjywrid
  // receives the agent's id when the portal's company is a local one. Failures
  // are only logged.
  virtual int InitQVMTAdpter(int& kjywrid) = 0;
  // The first half of InitSubApp (date settings and the host's environment): 0, -1
  // or 3 as InitSubApp. Failures are only logged.
  virtual int InitDKDJBaseInfo(std::string& params, IProgressView* progress) = 0;
  // The second half of InitSubApp: declarations, taxpayers, code dictionary, the
  // income month's SB0603 record (made when missing) and the tax items.
  virtual int InitDKDJBusinessInfo(std::string& params, IProgressView* progress) = 0;
  // IdentityVerify for the current agent.
  virtual int VerifyCurrentIdentity(const std::string& params, IProgressView* progress) = 0;
  // RegisterDKDJ with selector choosing among several enterprises for this one
  // call; the previous selection event is put back however the call ends.
  virtual int RegisterDKDJWithSelector(IDKDJRegInfo* regInfo, IProgressView* progress,
                                       TSelectCompanyEvent selector) = 0;
  // Applies the host's database tuning file when the store asks for it or the
  // company has many taxpayers; reports to the log only.
  virtual void ReSetDatabaseParams() = 0;
  // Asks the bureau for info's enterprise information (transaction 6002) and reads
  // the answer into info; params is handed on unread.
  virtual int DownLoadKjywrInfo(IKjywrInfo* info, const std::string& params, IProgressView* progress) = 0;
  // The bureau's identity check of info (transaction 6046); 0 at once when the
  // current agent's declaration mode is 0. Failures are logged, an exception
  // leaves the error record as it was.
  virtual int IdentityVerify(IKjywrInfo* info, const std::string& params, IProgressView* progress) = 0;
  // The registration road: the media file opened (list's RegMode kMediaRegMode),
  // then the enterprise information and the rule files stored, the rule files in
  // one transaction. showFrmEditWSBS is kept for the enterprise step. On success the
  // error record holds code 1 "信息获取成功。" and the unpacked files are gone.
  virtual int GetRevenueInfos(IRevenueInfos* list, TShowFrmEditWSBS showFrmEditWSBS, const std::string& params,
                              IProgressView* progress) = 0;
  // Keeps fn (none allowed) for the enterprise-information step.
  virtual void SetShowFrmEditWSBS(TShowFrmEditWSBS fn) = 0;
  // Brings the local database up to the sub-application's version (the upgrade
  // scripts, the one-time repair, a monthly ANALYZE). True when every script that
  // was due ran and its version was recorded; False with the reason in GetErrorInfo.
  virtual bool ExecuteDBUpgrade() = 0;
  // DownLoadKjywrInfo with onSelect choosing among several enterprises for this one
  // call; the previous selection event is put back however the call ends.
  virtual int DownLoadKjywrInfoEx(IKjywrInfo* info, const std::string& params, IProgressView* progress,
                                  TSelectCompanyEvent onSelect) = 0;
  // Registers the agent of regInfo's taxpayer number on this machine (a new one,
  // or its unregistered record again) from the bureau or the media file. True when
  // registered; runType decides which company is current afterwards.
  virtual bool RegisteCompany(IDKDJRegInfo* regInfo, IProgressView* progress, TRunType runType) = 0;
  // Makes info the current company and refreshes its rule files (registering it
  // in the portal when that refresh fails). With restore the previous company
  // comes back when it cannot be entered.
  virtual bool EnterCompany(IKjywrInfo* info, bool restore, IProgressView* progress,
                            TSelectCompanyEvent onSelectCompany) = 0;
  // New holders of values that the host fills and reads back.
  virtual ComPtr<ISecurityInfo> CreateSecurityInfo() = 0;
  virtual ComPtr<ISwitchInfo> CreateSwitchInfo() = 0;
  // Writes the current company into the main frame's caption.
  virtual void RefreshFrameCompanyInfo() = 0;
  // FetchRevenueInfos with selector choosing among several enterprises for this
  // one call; the previous selection event is put back however the call ends.
  virtual int GetRevenueInfosEx(IRevenueInfos* list, const std::string& params, TSelectCompanyEvent selector,
                                IProgressView* progress) = 0;
  // Makes the local agent of taxNo current and prepares the sub-application for
  // it: InitSubApp's answer; -1 when no local record holds the number.
  virtual int ChangeCompany(const std::string& taxNo) = 0;

  // --- the income month, the grid, the to-do list and the filing period ---
  // Makes sdyf the income month being edited with its record of formCode current,
  // making and storing the record first when the month has none.
  virtual int ChangeSDYF(const std::string& sdyf, const std::string& formCode) = 0;
  // The grid page size: the user's stored value when it is not 0, else the
  // installation's (1000 unless stored). Each stored text that is no number is
  // logged and counts as not stored.
  virtual int GetPageSize() = 0;
  // Stores value as the user's page size. Clears the error record first; a
  // value that could not be stored is logged and leaves code 1000001 with the
  // reason there.
  virtual void SetPageSize(int value) = 0;
  // Whether more than one sub-application that counts is installed; False on a
  // failure, which is logged.
  virtual bool IsMultSubApp() = 0;
  // Whether the client works in the enterprise-portal mode (the multi-company
  // platform, except a start by another program in region 3302); False on a
  // failure, which is logged.
  virtual bool IsEpportalMode() = 0;
  // Writes the platform's to-do file of the portal's current agent for the issue
  // month (product "97" only, and only while the income month is the issue month).
  virtual void BuildToDoListJson() = 0;
  // The filing deadline (sbqx) the tax bureau gives for form formCode in the tax
  // period of period (service J027); empty when either is empty, on a failure
  // and when the bureau names no such form.
  virtual void GetZQXX(const std::string& formCode, const std::string& period, std::string& deadline) = 0;

  // --- the enterprise portal ---
  // Whether the portal holds the agent of record: True with taxNo set to the
  // number the portal knows it under (its KJYWRBM, else its KJYWRBM_OLD, else in
  // tax-management mode the portal's current taxpayer number when the
  // registration serial agrees). A portal copy spelled in other letter case is
  // deleted and the answer is False, so that the caller registers it again.
  virtual bool IsExistCompanyInEpportal(IKjywrInfo* record, std::string& taxNo) = 0;
  // Registers the agent of record in the portal: the company, a default tax
  // clerk when it has none, and (declaration mode 0) its declaration account.
  // True when registered, with one operation-log line.
  virtual bool RegisteEpportalCompany(IKjywrInfo* record) = 0;

  // --- the new-declaration program; these store nothing in the error record ---
  // Whether the platform may show its shade for the new-declaration program: False
  // when checkSelection and product "97" and the user chose "B2", when the
  // platform lacks function group "L3", or when L3001-05 does not answer
  // showShade true. False on a failure, which is logged.
  virtual bool CanShowVQTShade(bool checkSelection) = 0;
  // Sets channelCode, nsrsbh, locationCode and (product "97" only)
  // VelQTParamsCallBack, the callback's address, into params. On a failure, which
  // is logged, params is left as it was.
  virtual void SetVQTFuncParams(std::string& params) = 0;
  // Starts (start True) or stops the service-centre program of product "93" for
  // the local agents; nothing when the program is not installed. Failures are logged.
  virtual void ExecuteRIZoVeZavudEri(bool start) = 0;
};

// The withholding-agent manager; none after one log line when the factory cannot make it.
ComPtr<IDKDJManager> DKDJManager();

}  // namespace vv
