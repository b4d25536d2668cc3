// Company registration, entering and switching: a withholding agent registered on
// this machine (a new one, or its unregistered record again, each in one transaction),
// made the client's current company with its rule files refreshed, the main
// frame's caption, and the current agent switched by taxpayer number.
#include <string>

#include "frame/clock.h"
#include "frame/db_transaction.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/required_services.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "withholding/dkdj_mgr_impl.h"
#include "withholding/revenue_info.h"

namespace vv {

namespace {

constexpr const char* kNoTaxNoLog = "TDKDJManager.DoRegisteCompany 传入纳税人识别号为空。";
constexpr const char* kNoTaxNoMsg = "注册时未传入纳税人识别号。";
constexpr const char* kRunTypeLog = "传入的注册时机为：";
constexpr const char* kNoConnectionLog = "TDKDJManager.DoRegisteCompany 网络注册 测试网络连接异常。";
constexpr const char* kNoConnectionMsg =
    "连接税局网络失败，请确认本地网络连接通畅后重新操作。若您采用了代理服务请通过[网络设置]进行配置。";
constexpr const char* kNewCompanyLogFmt = "新增企业：税号[%s]，扣缴义务人ID[%d]";
constexpr const char* kReRegisteredLogFmt = "新增企业：原税号[%s]，扣缴义务人ID[%d]";
constexpr const char* kAlreadyRegisteredLog = "TDKDJManager.DoRegisteCompany 企业已注册。";
constexpr const char* kAlreadyRegisteredFmt = "纳税人识别号【%s】已在本机注册过，不允许重复注册。";
constexpr const char* kSaveFailedLog = "[TDKDJManager.DoRegisteCompany 保存扣缴义务人信息失败]";
constexpr const char* kSaveFailedMsg = "保存扣缴义务人信息失败";
constexpr const char* kBeforeUpdateLogFmt = "*********Before Update CompanyInfo = ID【%d】,税号【%s】,名称【%s】*********";
constexpr const char* kEndUpdateLogFmt = "*********End Update CompanyInfo = ID【%d】,税号【%s】,名称【%s】*********";
constexpr const char* kDepartmentSection = "SEC_DEPARTMENT_SETTING;";
constexpr const char* kDepartmentIdentSuffix = "_CanShowDepartmentSet";
constexpr const char* kEnterTimingSection = "XNCJ";
constexpr const char* kEnterTimingIdent = "EnterCompany";
constexpr const char* kAreaWithAccountCaption = "31";

const char* RunTypeName(TRunType runType) { return runType == rtRun ? "rtRun" : "rtLogIn"; }

// The media registration file the host ships.
std::string MediaFile() { return RequireSubAppInfo()->GetAppDir() + RequireSysConfig()->GetMediaFileName(); }

// An agent that declares by department may show its department settings. The
// agent code is data to the store, never part of a statement.
void AllowDepartmentSettings(IKjywrInfo& agent) {
  if (IntPropOf(&agent, "FBMSBBABZ") == 1)
    RequireUserConfig()->WriteString(kDepartmentSection, agent.GetKJYWRBM() + kDepartmentIdentSuffix, "1");
}

// A copy of the current company, to put back.
ComPtr<IKjywrInfo> CopyOf(IKjywrInfo& record) {
  ComPtr<IKjywrInfo> copy = GlobalAccess()->NewKjywrInfo();
  if (!copy) throw Exception("宿主程序未能创建企业信息。");
  copy->AssignProps(&record);
  return copy;
}

}  // namespace

std::string TDKDJManager::FormatAreaCode(const std::string& code) {
  return code.empty() ? code : RequireBaseFuncs()->FormatAreaCode(code, 4, 1);
}

int TDKDJManager::ReverseFlag(int mode) { return mode == kMediaRegMode ? 0 : 1; }

// --- registration -------------------------------------------------------------------------

bool TDKDJManager::RegisteCompany(IDKDJRegInfo* regInfo, IProgressView* progress, TRunType runType) {
  // The registration information is reachable deep inside the road (the
  // declaration-password check) for this one call.
  FCurrentRegInfo = regInfo;
  ScopeExit clear("TDKDJManager.RegisteCompany", [&] { FCurrentRegInfo = nullptr; });
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  return DoRegisteCompany(regInfo, runType, view.get());
}

bool TDKDJManager::DoRegisteCompany(IDKDJRegInfo* regInfo, TRunType runType, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoRegisteCompany", FErrorInfo, false, [&] {
    if (!regInfo) throw Exception("注册信息为空。");
    const std::string taxNo = regInfo->GetText2();
    if (!PrepareRegistration(*regInfo, runType)) return false;
    // The number's registrations on this machine decide between a new agent and
    // one registered again.
    ComPtr<IKjywrInfoManager> companies = RequireKjywrInfoManager();
    ComPtr<IKjywrInfos> records = companies->NewKjywrInfos();
    if (companies->FindByTaxNo(records, taxNo, 0) != 0) throw Exception("查找本机企业失败。");
    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    ComPtr<IGlobalAccess> access = GlobalAccess();
    std::string registeredCode;
    if (!records || records->GetCount() == 0) {
      int registeredId = -1;
      if (!DoRegisterDKDJ(regInfo, progress, runType, registeredCode, registeredId)) return false;
      access->WriteOperLog(Format(kNewCompanyLogFmt, {registeredCode, registeredId}));
    } else {
      if (RefuseValidRegistration(*records)) return false;
      if (!DoReRegisteCompany(*records->Get(0), *current, *regInfo, runType, progress, *access, registeredCode))
        return false;
    }
    // The registered company's code, taken before rtRun put the previous one back.
    if (!SameText(registeredCode, taxNo)) {
      std::string message;
      RequirePlatformManager()->TaxNoChanged(taxNo, registeredCode, message);
    }
    return true;
  });
}

bool TDKDJManager::PrepareRegistration(IDKDJRegInfo& regInfo, TRunType runType) {
  if (regInfo.GetText2().empty()) {
    LogMsg(kNoTaxNoLog);
    FErrorInfo->SetError(kErrBusiness, kNoTaxNoMsg);
    return false;
  }
  LogMsg(std::string(kRunTypeLog) + RunTypeName(runType));
  const int mode = regInfo.GetRegMode();
  if (mode == kNetworkRegMode && RequireNetManager()->TestConnection() != 0) {
    LogMsg(kNoConnectionLog);
    FErrorInfo->SetError(kErrBusiness, kNoConnectionMsg);
    return false;
  }
  if (mode == kMediaRegMode) regInfo.SetRegFile(MediaFile());
  return true;
}

bool TDKDJManager::RefuseValidRegistration(IKjywrInfos& records) {
  for (int i = 0; i < records.GetCount(); ++i) {
    if (!records.Get(i)->IsValid()) continue;
    LogMsg(kAlreadyRegisteredLog);
    FErrorInfo->SetErrorFmt(kErrBusiness, kAlreadyRegisteredFmt, {records.Get(0)->GetKJYWRBM()});
    return true;
  }
  return false;
}

bool TDKDJManager::DoReRegisteCompany(IKjywrInfo& unregistered, IKjywrInfo& current, IDKDJRegInfo& regInfo,
                                      TRunType runType, IProgressView* progress, IGlobalAccess& access,
                                      std::string& registeredCode) {
  // Its record and its rule files in one transaction, or nothing. The work is
  // done on a copy, so that the host's own record changes only through a save
  // that stands.
  const int mode = regInfo.GetRegMode();
  ComPtr<IKjywrInfo> record = CopyOf(unregistered);
  TransactionScope transaction(RequireDBMechanism(), TransactionMode::kOwn);
  if (!SaveReRegisteredRecord(*record, regInfo, mode, progress)) return false;
  // The road runs on the re-registered company; with rtRun the company current
  // before comes back, the portal with it.
  ComPtr<IKjywrInfo> saved = runType == rtRun ? CopyOf(current) : nullptr;
  ScopeExit putBack("TDKDJManager.DoRegisteCompany", [&] {
    if (!saved) return;
    current.AssignProps(saved.get());
    RequirePlatformManager()->SwitchCompanyContext(saved->GetKJYWRBM());
  });
  current.AssignProps(record.get());
  if (mode == kNetworkRegMode) {
    ComPtr<IRevenueInfos> list = CreateRevenueInfos("");
    if (!list) throw Exception("无法创建规则文件列表。");
    list->SetRegMode(kNetworkRegMode);
    if (FetchRevenueInfos(list.get(), "", progress) != 0) {
      RequireUIManager()->ShowMessage(kDownloadFailedMsg, 0);
      return false;
    }
  }
  AllowDepartmentSettings(current);
  registeredCode = current.GetKJYWRBM();
  transaction.Commit();
  // Logged once the registration stands.
  access.WriteOperLog(Format(kReRegisteredLogFmt, {record->GetKJYWRBM(), record->GetKJYWRID()}));
  return true;
}

bool TDKDJManager::SaveReRegisteredRecord(IKjywrInfo& record, IDKDJRegInfo& regInfo, int mode,
                                          IProgressView* progress) {
  // Over the network the record is brought up to date from the bureau under the
  // number entered, its old serial forgotten.
  if (mode == kNetworkRegMode) {
    const std::string taxNo = regInfo.GetText2();
    if (record.GetKJYWRBM() != taxNo) record.SetKJYWRBM(taxNo);
    record.SetDJXH("");
    if (DownLoadKjywrInfoEx(&record, "", progress, regInfo.GetData()) != 0) {
      if (FErrorInfo->GetErrorMsg().empty()) FErrorInfo->SetError(kErrBusiness, kDownloadFailedMsg);
      return false;
    }
  }
  record.SetPropTextByName("DZBSZH", regInfo.GetExtText());
  record.SetPropTextByName("ReRegMark", "0");
  record.SetValid(true);
  record.SetOnlineFlag(ReverseFlag(mode) == 1);
  record.SetPropTextByName("EnterMark", "0");
  if (mode == kNetworkRegMode && !DoSBMMCheckWhileReg(&record, regInfo.GetText5(), progress)) return false;
  if (record.Save(0) != 0) {
    LogMsg(kSaveFailedLog);
    FErrorInfo->SetError(kErrBusiness, kSaveFailedMsg);
    return false;
  }
  return true;
}

bool TDKDJManager::DoRegisterDKDJ(IDKDJRegInfo* regInfo, IProgressView* progress, TRunType runType,
                                  std::string& code, int& id) {
  return RunGuarded("TDKDJManager.DoRegisterDKDJ", FErrorInfo, false, [&] {
    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    // With rtRun the company current before comes back, whatever happened.
    ComPtr<IKjywrInfo> saved = runType == rtRun ? CopyOf(*current) : nullptr;
    ScopeExit putBack("TDKDJManager.DoRegisterDKDJ", [&] {
      if (!saved) return;
      RequirePlatformManager()->SwitchCompanyContext(saved->GetKJYWRBM());
      current->AssignProps(saved.get());
    });
    // One transaction: the new agent and its rule files, or nothing.
    TransactionScope transaction(RequireDBMechanism(), TransactionMode::kOwn);
    current->ResetRecord();
    current->SetKJYWRID(RequireKjywrInfoManager()->GetMaxKJYWRID() + 1);
    current->SetRegionCode(FormatAreaCode(RequirePlatformManager()->GetCurrentXZQHDM()));
    current->SetKJYWRBM(regInfo->GetText2());
    current->SetSWDJZH(regInfo->GetText2());
    current->SetDJXH("");
    current->SetPropTextByName("DZBSZH", regInfo->GetExtText());
    current->SetKJYWRMC(regInfo->GetText3());
    current->SetOnlineFlag(ReverseFlag(regInfo->GetRegMode()) == 1);
    current->SetValid(true);
    if (IntPropOf(current.get(), "SBMS") == 0) regInfo->SetRegFile(MediaFile());
    if (RegisterDKDJWithSelector(regInfo, progress, regInfo->GetData()) != 0) {
      transaction.Rollback();
      return false;
    }
    current->SetPropTextByName("EnterMark", "0");
    AllowDepartmentSettings(*current);
    transaction.Commit();
    // For the caller's log line, before the previous company comes back.
    code = current->GetKJYWRBM();
    id = current->GetKJYWRID();
    return true;
  });
}

// --- entering and switching ---------------------------------------------------------------

bool TDKDJManager::EnterCompany(IKjywrInfo* info, bool restore, IProgressView* progress,
                                TSelectCompanyEvent onSelectCompany) {
  return RunGuarded("TDKDJManager.EnterCompany", FErrorInfo, false, [&] {
    if (!info) throw Exception("没有要进入的企业。");
    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    // The company entered, the previous one kept to put back.
    ComPtr<IKjywrInfo> saved = restore ? CopyOf(*current) : nullptr;
    bool entered = false;
    ScopeExit putBack("TDKDJManager.EnterCompany", [&] {
      if (!saved || entered) return;
      current->AssignProps(saved.get());
      platform->SwitchCompanyContext(saved->GetKJYWRBM());
    });
    const std::string code = info->GetKJYWRBM();
    if (!platform->IsMultiCompany()) platform->SwitchCompanyContext(code);
    const int sbms = IntPropOf(info, "SBMS");
    current->AssignProps(info);
    LogFmt(kBeforeUpdateLogFmt, {current->GetKJYWRID(), current->GetKJYWRBM(), current->GetKJYWRMC()});
    // The rule files refreshed; only a failed refresh registers the company in the portal here.
    ComPtr<IRevenueInfos> list = CreateRevenueInfos("");
    if (!list) throw Exception("无法创建规则文件列表。");
    if (sbms == 1) {
      list->SetRegMode(kNetworkRegMode);
    } else {
      list->SetRegMode(kMediaRegMode);
      list->SetRegFile(MediaFile());
    }
    const uint32_t start = GetTickCount();
    if (GetRevenueInfosEx(list.get(), "", onSelectCompany, progress) != 0) {
      std::string taxNo;
      if (!IsExistCompanyInEpportal(info, taxNo)) RegisteEpportalCompany(current.get());
    }
    // The time the refresh took, for the host. Ticks counted unsigned: a wrap of
    // the counter still gives the time spent.
    const uint32_t elapsed = GetTickCount() - start;
    RequireUserConfig()->WriteString(kEnterTimingSection, kEnterTimingIdent, std::to_string(elapsed));
    // The portal and the current record on the company as stored now.
    platform->SwitchCompanyContext(code);
    current->LoadByKJYWRID();
    LogFmt(kEndUpdateLogFmt, {current->GetKJYWRID(), current->GetKJYWRBM(), current->GetKJYWRMC()});
    // The host's own checks, outside the portal's environment.
    if (!RequireSysConfig()->IsEpportalEnv()) {
      std::string reason;
      if (RequireKjywrInfoManager()->CheckEnterCompany(reason) != 0) {
        FErrorInfo->SetError(kErrBusiness, reason);
        LogMsg("TDKDJManager.EnterCompany" + reason);
        return false;
      }
    }
    current->SetPropTextByName("EnterMark", "0");
    entered = true;
    return true;
  });
}

void TDKDJManager::RefreshFrameCompanyInfo() {
  RunGuarded("TDKDJManager.RefreshFrameCompanyInfo", FErrorInfo, [&] { DoRefreshFrameCompanyInfo(nullptr); });
}

void TDKDJManager::DoRefreshFrameCompanyInfo(IKjywrInfo* record) {
  RunGuarded("TDKDJManager.DoRefreshFrameCompanyInfo", FErrorInfo, [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string area = platform->GetCurrentXZQHDM();
    ComPtr<IKjywrInfo> company = record ? ComPtr<IKjywrInfo>(record) : RequireCurrentKjywrInfo();
    // Region "31" shows the filing account, a branch its own name and code.
    std::string caption;
    if (area == kAreaWithAccountCaption) {
      const std::string account = company->GetPropTextByName("DZBSZH");
      if (!Trim(account).empty()) caption = company->GetKJYWRMC() + "[" + account + "]";
    } else {
      caption = company->GetKJYWRMC() + "[" + company->GetKJYWRBM() + "]";
    }
    if (company->IsBranch())
      caption = company->GetKJYWRMC() + "-" + company->GetBranchName() + "[" + company->GetKJYWRBM() + "-" +
                company->GetBranchCode() + "]";
    // An empty caption leaves the frame as it was.
    if (!caption.empty()) platform->SetFrameCaption(1, caption);
  });
}

int TDKDJManager::ChangeCompany(const std::string& taxNo) {
  return RunGuarded("TDKDJManager.ChangeCompany", FErrorInfo, kResultFail, [&] {
    ComPtr<IKjywrInfoManager> companies = RequireKjywrInfoManager();
    ComPtr<IKjywrInfos> records = companies->NewKjywrInfos();
    if (companies->FindByTaxNo(records, taxNo, 1) != 0) return kResultFail;
    ComPtr<IKjywrInfo> record = records ? records->GetByKey(taxNo) : nullptr;
    // A number no record holds leaves the current record as it is.
    if (!record) {
      FErrorInfo->SetErrorFmt(kErrBusiness, "本机未找到纳税人识别号为【%s】的企业。", {taxNo});
      return kResultFail;
    }
    // The current record becomes that stored agent.
    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    const int previousId = current->GetKJYWRID();
    current->SetKJYWRID(record->GetKJYWRID());
    if (current->LoadByKJYWRID() != 0) {
      current->SetKJYWRID(previousId);
      FErrorInfo->Assign(current->GetErrorInfo().get());
      return kResultFail;
    }
    // The sub-application prepared for it.
    return InitSubApp("", nullptr);
  });
}

}  // namespace vv
