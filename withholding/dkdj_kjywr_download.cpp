// The enterprise-information road of the withholding-agent manager: the agent's
// registration data asked of the tax bureau with transaction 6002 (or taken from
// the unpacked media file), read into a company record, checked against the
// current agent, stored, and the portal kept on the same company; and the
// bureau's identity check, transaction 6046.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/net_intf.h"
#include "frame/host/required_services.h"
#include "frame/message_loop.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"
#include "support/xml.h"
#include "withholding/dkdj_mgr_impl.h"
#include "withholding/kjywr_answer_files.h"
#include "withholding/rule_update_list.h"

namespace vv {

namespace {

constexpr const char* kEnterpriseTransaction = "6002";
constexpr const char* kIdentityTransaction = "6046";
// The 6046 answers that fail besides the bureau's common failures.
constexpr int kIdentityRefused = 1;

constexpr const char* kRequestFileType = "25";
constexpr const char* kRelatedInfoParams = "QYXGXX=Y";

// The update time of the enterprise information's rule file, which the
// registration road sends.
constexpr const char* kEnterpriseRuleTimeSQL = "SELECT gxsj FROM pzb WHERE kjywrId = %d AND lxid = %q";
constexpr const char* kRuleTimeFormat = "yyyymmddhhnnss";

constexpr int kErrCodeMismatch = 2001011;
constexpr const char* kCodeMismatchMsg =
    "处理扣缴义务人信息出错。原因：扣缴义务人编码不一致，请确认企业信息是否属于当前企业。";
constexpr int kErrSerialMismatch = 2001012;
constexpr const char* kSerialMismatchMsg =
    "处理扣缴义务人信息出错。原因：登记序号不一致，请确认企业信息是否属于当前企业。";
constexpr int kErrNoEnterpriseAnswer = 2001015;
constexpr const char* kNoEnterpriseAnswerMsg = "没有可处理的企业税务局信息。";
constexpr const char* kRuleTableReadMsg = "取配置表信息出错！";
constexpr const char* kPortalSwitchFailedLog = "%s 门户存在企业【%s】，但切换失败。";
constexpr const char* kPortalSwitchFailedMsg = "切换企业信息失败，可能原因数据库异常，请联系服务提供商。";
constexpr const char* kPortalTaxNoEmptyLog = "%s 门户企业切换后 获取的纳税人识别号为空。";
constexpr const char* kPortalTaxNoEmptyMsg = "切换企业信息后纳税人识别号为空，可能原因数据库异常，请联系服务提供商。";
constexpr const char* kRecordSaveWarningLog = "TDKDJManager.DoSaveKjywrInfos 保存当前扣缴义务人信息失败：";
constexpr const char* kNoShowFrmEditWSBSLog = "[TDKDJManager.ThreeLicenseToOne] FShowFrmEditWSBS is nil";

void Step(IProgressView& view, const char* caption, int position) {
  view.SetCaption(caption);
  view.SetPosition(position);
  ProcessMessages();
}

// The 6002 request for the agent fields given, GBK bytes without line breaks.
std::string EnterpriseRequest(const std::string& kjywrbm, const std::string& kjywrmc, const std::string& swdjzh,
                              const std::string& qqrq) {
  const std::string header = RequestHeaderElement(
      {kjywrbm, kjywrmc, swdjzh, RequireSBInfo()->GetFFYF(), qqrq, kRequestFileType, RequireSubAppInfo()->GetVersion()});
  return ToGbk(std::string(kRequestDeclaration) + "<DZSBB><QQKJYWRXX>" + header + "</QQKJYWRXX></DZSBB>").bytes;
}

// The head of a 6002 or 6046 transaction filled from record, in the head's order.
void FillHead(INetTransHead& head, IKjywrInfo& record, bool relatedInfo) {
  head.SetKJYWRBM(record.GetKJYWRBM());
  const std::string flag = record.GetDJXHFlag();
  head.SetDJXHFlag(flag.empty() ? "N" : flag);
  head.SetDJXH(record.GetDJXH());
  head.SetZGSWJG(record.GetPropTextByName("ZGSWJG"));
  head.SetDZBSZH(record.GetPropTextByName("DZBSZH"));
  if (relatedInfo) head.SetExtParams(kRelatedInfoParams);
  head.SetDJXHGHBZ(IntPropOf(&record, "DJXHGHBZ"));
}

// A part of a file name made of outside text (an agent code a user typed): every
// character but letters, digits, "_" and "-" becomes "_", so that it can neither
// name a folder nor climb out of one.
std::string FileNamePart(const std::string& text) {
  std::string part = text;
  for (char& c : part)
    if (!IsPlainNameChar(c)) c = '_';
  return part;
}

// The one-record request file in the work folder: "6002_<code>_<unique>.xml".
std::string OneRecordRequestFile(const std::string& kjywrbm) {
  std::filesystem::path folder = std::filesystem::path(RequireSubAppInfo()->GetWorkDir()).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  const std::string name = std::string(kEnterpriseTransaction) + "_" + FileNamePart(kjywrbm) + "_" +
                           FileNamePart(RequireBaseFuncs()->NewGuidName()) + kRequestFileExt;
  const std::filesystem::path path = (folder / name).lexically_normal();
  if (path.parent_path() != folder) throw Exception("请求文件不在工作目录中：" + path.string());
  return path.string();
}

// The lines of a file-list text, blank ones left out, each trimmed.
std::vector<std::string> ListLines(const std::string& text) {
  std::vector<std::string> lines = NonBlankLines(text);
  for (std::string& line : lines) line = Trim(line);
  return lines;
}

}  // namespace

// --- operations of the interface ------------------------------------------------------

int TDKDJManager::VerifyCurrentIdentity(const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.VerifyCurrentIdentity", FErrorInfo, kResultFail,
                    [&] { return IdentityVerify(RequireCurrentKjywrInfo().get(), params, progress); });
}

int TDKDJManager::DownLoadKjywrInfo(IKjywrInfo* info, const std::string& /*params*/, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DownLoadKjywrInfo", FErrorInfo, kResultFail, [&] {
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    FErrorInfo->Clear();
    if (!info) throw Exception("企业信息对象为空。");
    view->Start("正在获取企业信息", 100, "进度");
    ProgressGuard finish(view);
    ProcessMessages();
    view->SetPosition(20);
    // The request file is named after the record's code, which may be what a user typed.
    const std::string fileName = OneRecordRequestFile(info->GetKJYWRBM());
    SaveStringToFile(EnterpriseRequest(info->GetKJYWRBM(), info->GetKJYWRMC(), info->GetSWDJZH(), ""), fileName);
    ComPtr<INetManager> net = RequireNetManager();
    ComPtr<INetTransaction> transaction = net->NewTransaction(kEnterpriseTransaction);
    FillHead(*transaction->GetHead(), *info, true);
    AttachRequestFile(*transaction, fileName);
    view->SetPosition(40);
    if (!ExecuteTransaction(*net, *transaction, *FErrorInfo)) return kResultFail;
    // A complete answer has its head file and something besides.
    bool hasHead = false;
    const std::vector<std::string> files = AnswerFilesWithoutHead(*transaction, &hasHead);
    if (!hasHead || files.empty()) {
      FErrorInfo->SetError(kErrBusiness, kDownloadFailedMsg);
      return kResultFail;
    }
    return GetKjywrInfoByFiles(files, info);
  });
}

int TDKDJManager::IdentityVerify(IKjywrInfo* info, const std::string& /*params*/, IProgressView* progress) {
  // An exception is the log's only: the error record keeps what it held.
  return RunGuarded("TDKDJManager.IdentityVerify", static_cast<IErrorInfo*>(nullptr), kResultFail, [&] {
    ComPtr<IProgressView> view = ProgressOrDefault(progress);  // not driven further
    // The current agent decides whether there is anything to verify; the head
    // is info's.
    if (IntPropOf(RequireCurrentKjywrInfo().get(), "SBMS") == 0) return kResultOk;
    if (!info) throw Exception("企业信息对象为空。");
    ComPtr<INetManager> net = RequireTaxNetManager();
    ComPtr<INetTransaction> transaction = net->NewTransaction(kIdentityTransaction);
    FillHead(*transaction->GetHead(), *info, false);
    // Only the listed answers refuse; every other answer passes.
    const int answer = net->Execute(transaction.get());
    const bool failed = answer == kIdentityRefused || std::find(std::begin(kBureauFailureResults),
                                                                std::end(kBureauFailureResults),
                                                                answer) != std::end(kBureauFailureResults);
    if (!failed) return kResultOk;
    FErrorInfo->Assign(net->GetLastError().get());
    return kResultFail;
  });
}

int TDKDJManager::DownLoadKjywrInfoEx(IKjywrInfo* info, const std::string& params, IProgressView* progress,
                                      TSelectCompanyEvent onSelect) {
  return RunGuarded("TDKDJManager.DownLoadKjywrInfoEx", FErrorInfo, kResultFail, [&] {
    TSelectCompanyEvent kept = FOnSelectCompany;
    ScopeExit putBack("TDKDJManager.DownLoadKjywrInfoEx", [&] { FOnSelectCompany = kept; });
    FOnSelectCompany = std::move(onSelect);
    return DownLoadKjywrInfo(info, params, progress);
  });
}

// --- the enterprise-information step of the registration road ---------------------------

int TDKDJManager::DoKjywrFile(IRevenueInfos* revenueInfos, const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoKjywrFile", FErrorInfo, kResultFail, [&] {
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    std::vector<std::string> fileList;
    Step(*view, "正在获取扣缴义务人信息", 0);
    const int got = DoGetKjywrFile(revenueInfos, fileList, params, view.get());
    if (got == kResultFail) return kResultFail;
    if (got == 1) return kResultOk;  // nothing to save
    Step(*view, "正在保存扣缴义务人信息", 50);
    const int saved = DoSaveKjywrInfos(revenueInfos, fileList, params, view.get());
    if (saved != kResultOk) return saved;
    Step(*view, "成功保存扣缴义务人信息", 100);
    return kResultOk;
  });
}

int TDKDJManager::DoGetKjywrFile(IRevenueInfos* revenueInfos, std::vector<std::string>& fileList,
                                 const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoGetKjywrFile", FErrorInfo, kResultFail, [&] {
    if (!revenueInfos) throw Exception("规则文件列表为空。");
    const int mode = revenueInfos->GetRegMode();
    if (mode == kNetworkRegMode) return DoGetKjywrFile_Net(revenueInfos, fileList, params, progress);
    if (mode == kMediaRegMode) return DoGetKjywrFile_Media(revenueInfos, fileList, params, progress);
    FErrorInfo->SetErrorFmt(kErrUnsupportedRegMode, kUnsupportedRegModeFmt, {mode});
    return kResultFail;
  });
}

int TDKDJManager::DoGetKjywrFile_Net(IRevenueInfos* revenueInfos, std::vector<std::string>& fileList,
                                     const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoGetKjywrFile_Net", FErrorInfo, kResultFail,
                    [&] { return DoGetRevenueInfos_Net_HQQYJBXX(fileList, revenueInfos, params, progress); });
}

int TDKDJManager::DoGetKjywrFile_Media(IRevenueInfos* revenueInfos, std::vector<std::string>& fileList,
                                       const std::string& /*params*/, IProgressView* /*progress*/) {
  return RunGuarded("TDKDJManager.DoGetKjywrFile_Media", FErrorInfo, kResultFail, [&] {
    if (!revenueInfos) throw Exception("规则文件列表为空。");
    fileList.clear();
    const char* listText = revenueInfos->GetFileList();
    // The archive and the related-information file go by name; every other
    // file must be XML, and holds the enterprise when it has SB_KJYWRJBXX. The
    // archive is unpacked into an enterprise file; the related-information file
    // only carries filing flags for one, so alone it is no enterprise information.
    bool found = false;
    for (const std::string& path : ListLines(listText ? listText : "")) {
      if (IsFileNamed(path, kRelatedInfoFileName)) {
        fileList.push_back(path);
        continue;
      }
      if (IsFileNamed(path, kEnterpriseArchiveName)) {
        fileList.push_back(path);
        found = true;
        continue;
      }
      XmlDocument document;
      try {
        document = ReadXmlFile(path);
      } catch (const std::exception&) {
        throw Exception(kErrEnterpriseFileBadMsg);
      }
      if (FirstChildElement(XmlRootElement(document), "SB_KJYWRJBXX")) {
        fileList.push_back(path);
        found = true;
      }
    }
    // Whether a media file must hold the enterprise is the host's switch.
    if (!found) {
      if (!RequireSysConfig()->IsKjywrFileRequired()) return 1;
      FErrorInfo->SetError(kErrNoEnterpriseInfo, kErrNoEnterpriseInfoMsg);
      return kResultFail;
    }
    return kResultOk;
  });
}

int TDKDJManager::DoGetRevenueInfos_Net_HQQYJBXX(std::vector<std::string>& fileList, IRevenueInfos* revenueInfos,
                                                 const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoGetRevenueInfos_Net_HQQYJBXX", FErrorInfo, kResultFail, [&] {
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->SetPosition(30);
    const std::string fileName = RequireBusinFuncs()->NewRequestFile(kEnterpriseTransaction, kRequestFileExt);
    if (DoBuildRequest_HQQYJBXX(fileName, revenueInfos, params, view.get()) != kResultOk) return kResultFail;
    // The registration road asks for the related information only.
    ComPtr<INetManager> net = RequireNetManager();
    ComPtr<INetTransaction> transaction = net->NewTransaction(kEnterpriseTransaction);
    transaction->GetHead()->SetExtParams(kRelatedInfoParams);
    AttachRequestFile(*transaction, fileName);
    view->SetPosition(40);
    if (!ExecuteTransaction(*net, *transaction, *FErrorInfo)) return kResultFail;
    // The head file alone means the bureau has nothing new.
    bool hasHead = false;
    fileList = AnswerFilesWithoutHead(*transaction, &hasHead);
    if (!hasHead) {
      FErrorInfo->SetError(kErrNoEnterpriseAnswer, kNoEnterpriseAnswerMsg);
      return kResultFail;
    }
    return fileList.empty() ? 1 : kResultOk;
  });
}

int TDKDJManager::DoBuildRequest_HQQYJBXX(const std::string& fileName, IRevenueInfos* /*revenueInfos*/,
                                          const std::string& /*params*/, IProgressView* /*progress*/) {
  return RunGuarded("TDKDJManager.DoBuildRequest_HQQYJBXX", FErrorInfo, kResultFail, [&] {
    std::string gxsj;
    if (!GetKjywrInfoGXSJ(gxsj)) return kResultFail;
    ComPtr<IKjywrInfo> agent = RequireCurrentKjywrInfo();
    SaveStringToFile(EnterpriseRequest(agent->GetKJYWRBM(), agent->GetKJYWRMC(), agent->GetSWDJZH(), gxsj),
                     fileName);
    return kResultOk;
  });
}

bool TDKDJManager::GetKjywrInfoGXSJ(std::string& gxsj) {
  const std::string sql =
      FormatSQL(kEnterpriseRuleTimeSQL, {RequireCurrentKjywrInfo()->GetKJYWRID(), kEnterpriseRuleType});
  TraceSQL(sql);
  ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
  if (!query->OpenSQL(sql)) {
    FErrorInfo->SetError(kErrBusiness, kRuleTableReadMsg);
    return false;
  }
  gxsj = query->Eof() ? std::string()
                      : FormatDateTime(kRuleTimeFormat, query->GetFields()->Get(0)->AsDateTime(),
                                       ModuleFormatSettings());
  return true;
}

int TDKDJManager::DoSaveKjywrInfos(IRevenueInfos* /*revenueInfos*/, const std::vector<std::string>& fileList,
                                   const std::string& /*params*/, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoSaveKjywrInfos", FErrorInfo, kResultFail, [&] {
    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    // The answer read into a copy of the current agent.
    ComPtr<IKjywrInfo> info = GlobalAccess()->NewKjywrInfo();
    if (!info) throw Exception("宿主程序未能创建企业信息。");
    info->AssignProps(current.get());
    if (GetKjywrInfoByFiles(fileList, info.get()) != kResultOk) return kResultFail;
    // A network registration checks the declaration password with the bureau.
    if (FCurrentRegInfo && FCurrentRegInfo->GetRegMode() == kNetworkRegMode &&
        !DoSBMMCheckWhileReg(info.get(), FCurrentRegInfo->GetText5(), progress))
      return kResultFail;
    // The answer must describe the current agent.
    const std::string code = current->GetKJYWRBM();
    const bool codeMatches =
        SameText(code, info->GetPropTextByName("KJYWRBM_OLD")) || SameText(code, info->GetKJYWRBM());
    if (!current->GetDJXH().empty()) {
      const bool passed = SameText(info->GetDJXH(), current->GetDJXH()) ||
                          (IntPropOf(info.get(), "DJXHGHBZ") > IntPropOf(current.get(), "DJXHGHBZ") && codeMatches);
      if (!passed) {
        FErrorInfo->SetError(kErrSerialMismatch, kSerialMismatchMsg);
        return kResultFail;
      }
    } else if (!codeMatches) {
      FErrorInfo->SetError(kErrCodeMismatch, kCodeMismatchMsg);
      return kResultFail;
    }
    // The tax number becomes the agent code, unless there is none to take.
    const std::string swdjzh = info->GetSWDJZH();
    if (!Trim(swdjzh).empty() && info->GetKJYWRBM() != swdjzh) info->SetKJYWRBM(swdjzh);
    // A network agent whose filing account does not hold its code has had its
    // licences merged into one.
    const std::string account = current->GetPropTextByName("DZBSZH");
    if (IntPropOf(info.get(), "SBMS") == 1 && !account.empty() && account.find(info->GetKJYWRBM()) == std::string::npos)
      ThreeLicenseToOne(info.get());
    // Stored, and the current agent read back from the store.
    if (info->Save(0) != 0) {
      FErrorInfo->Assign(info->GetErrorInfo().get());
      return kResultFail;
    }
    if (current->LoadByKJYWRID() != 0) {
      FErrorInfo->Assign(current->GetErrorInfo().get());
      return kResultFail;
    }
    // The portal on the same company; its failures are warnings.
    const std::string portalTaxNo = KeepPortalOn(info.get(), current->GetKJYWRBM(), "TDKDJManager.DoSaveKjywrInfos");
    // The host learns whether the company's tax number changed.
    std::string changeParams;
    RequireBaseFuncs()->SetParam(changeParams, "QYSBH_CHANGE", SameText(portalTaxNo, info->GetSWDJZH()) ? "0" : "1");
    if (current->SaveWithParams(changeParams) != 0) {
      ComPtr<IErrorInfo> reason = current->GetErrorInfo();
      FErrorInfo->Assign(reason.get());
      LogMsg(kRecordSaveWarningLog + (reason ? reason->GetErrorMsg() : std::string()));
    }
    return kResultOk;
  });
}

std::string TDKDJManager::KeepPortalOn(IKjywrInfo* record, const std::string& code, const char* name) {
  std::string taxNo;
  if (!IsExistCompanyInEpportal(record, taxNo)) {
    RegisteEpportalCompany(record);
    taxNo = record->GetKJYWRBM();
  }
  ComPtr<IPlatformManager> platform = RequirePlatformManager();
  if (platform->GetCurrentSWDJZH() != taxNo && platform->SwitchCompanyContext(taxNo) != 0) {
    LogFmt(kPortalSwitchFailedLog, {name, code});
    FErrorInfo->SetError(kErrBusiness, kPortalSwitchFailedMsg);
  }
  std::string portalTaxNo = platform->GetCurrentSWDJZH();
  if (portalTaxNo.empty()) {
    LogFmt(kPortalTaxNoEmptyLog, {name});
    FErrorInfo->SetError(kErrBusiness, kPortalTaxNoEmptyMsg);
  }
  return portalTaxNo;
}

void TDKDJManager::ThreeLicenseToOne(IKjywrInfo* info) {
  RunGuarded("TDKDJManager.ThreeLicenseToOne", FErrorInfo, [&] {
    if (!info) throw Exception("企业信息对象为空。");
    if (RequireCurrentKjywrInfo()->GetPropTextByName("DZBSZH").find('-') == std::string::npos) {
      info->SetPropTextByName("DZBSZH", info->GetKJYWRBM());
    } else if (FShowFrmEditWSBS) {
      FShowFrmEditWSBS(info);  // the form's answer is not used
    } else {
      LogMsg(kNoShowFrmEditWSBSLog);
    }
  });
}

}  // namespace vv
