/*
 * Registers a local company with the host's enterprise portal, keeps its records there up to date
 * and removes it again. BaseInfoPerfection asks CompanyExistStatusInEpportal how the portal holds
 * the company and then registers it, leaves it or has ProcessCaseSensitive replace the entry.
 * UpdateCompanyInfo first switches the portal to the company, because the rewrite steps act on the
 * portal's current company. The steps run inside RunGuarded with a fallback result and share
 * FErrorInfo, so a caller sees a plain result and finds the reason in that record. The region code
 * travels from RegisteEpportal to DoRegisteEpportal inside the parameter text.
 */
#include "company/epportal_react.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/epportal_rules.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/platform_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/host/ui_manager_intf.h"
#include "frame/text/dates.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "frame/usage_stats.h"

namespace vv {

namespace {

// Log lines.
constexpr const char* kNoNSGLVOLog = "[TEpportalReact.CompanyExistStatusInEpportal] 纳管中获取当前企业VO失败。";
// Texts holding %s are filled by LogFmt with the error message; those ending in a label are
// prefixes to which the caller appends it.
constexpr const char* kGetCompanyIdFailedLog =
    "TEpportalReact.ProcessCaseSensitive PlatformManager.GetCompanyId执行失败，界面提示：%s";
constexpr const char* kRepairGetClerkFailedLog =
    "TEpportalReact.ProcessCaseSensitive PlatformManager.GetBsyUser执行失败，界面提示：%s";
constexpr const char* kRepairDeleteFailedLog =
    "TEpportalReact.ProcessCaseSensitive PlatformManager.DeleteCompany执行失败，界面提示：%s";
constexpr const char* kNoRegionLog = "TEpportalReact.RegisteEpportal PlatformManager.GetCurrentXZQHDM = ";
constexpr const char* kBadParamsLog = "TEpportalReact.DoRegisteEpportal 参数未满足校验，提示：";
constexpr const char* kAddCompanyFailedLog = "TEpportalReact.DoRegisteEpportal 执行PlatformManager.AddCompany失败，提示：";
constexpr const char* kAddClerkFailedLog = "TEpportalReact.CheckBSYExist 新增办税员信息失败";
// Not logged here directly: CheckBSYExist hands it to AddDefaultClerk.
constexpr const char* kBadClerkMobileLog = "[TEpportalReact.CheckBSYExist] 默认办税员手机号设置不是11位数字，使用默认值。";
constexpr const char* kRegisteSwitchFailedLog =
    "TEpportalReact.RegisteEpportal 执行PlatformManager.SwitchCompanyContext失败，提示：";
constexpr const char* kSwitchFailedLog = "TEpportalReact.UpdateCompanyInfo 执行PlatformManager.SwitchCompanyContext失败，提示：";
constexpr const char* kNoCaptionCompanyLog = "TEpportalReact.RefreshFrameCompanyInfo 传入参数为空。";
constexpr const char* kEmptyTaxNoLog = "TEpportalReact.ChangeKJYWRBM 换证时扣缴义务人编码传入空值，提示：";
constexpr const char* kDeleteGetClerkFailedLog =
    "TEpportalReact.DeleteEpportalCompany PlatformManager.GetBsyUser执行失败，提示：%s";
constexpr const char* kDeleteFailedLog =
    "TEpportalReact.DeleteEpportalCompany PlatformManager.DeleteCompany执行失败，提示：%s";

// The operation-log line and the user's message of a tax-number change.
constexpr const char* kChangeToolOperLog = "调用换证工具：原ID【%d】,税号【%s】变更为ID【%d】，税号【%s】";
// Takes the old number, then the new one, in that order.
constexpr const char* kChangeTaxNoMessage =
    "尊敬的纳税人：\r\n        系统检测到您的纳税人识别号由%s变更为%s，税号的变更不会对您的业务数据（包括：已经输入完成的"
    "纳税人信息、扣缴报告表信息，已完成申报但是未扣款的数据，已完成申报但是未反馈的数据等）产生影响。\r\n"
    "纳税人识别号更换过程中软件将会自动关闭，请完成后重启软件。";

// RegionParams writes under this key and DoRegisteEpportal reads it back, so both must use the
// same one.
constexpr const char* kRegionKey = "XZQHDM";

// The basic-information fields of the portal's company record and the company
// property each takes; QYDJXH follows, only when the company has one.
struct FieldMap {
  const char* field;
  const char* prop;
};
// The two tables name the same property differently on the portal side: LXDZ goes to ZCDZ here but
// to DZ in the local-tax record, and LXDH to QYDHHM here but to DH there.
constexpr FieldMap kJCXXFields[] = {
    {"QYMC", "KJYWRMC"}, {"FDDBRMC", "FRDB"}, {"CWFZR", "CWFZR"}, {"ZCDZ", "LXDZ"},   {"YZBM", "YZBM"},
    {"EMAIL", "DZXX"},   {"QYDHHM", "LXDH"},  {"HYDM", "HYDM"},   {"HYMC", "HYMC"},
};
// The local-tax fields taken straight from company properties, after QYID.
constexpr FieldMap kDSXXFields[] = {
    {"KJYWRMC", "KJYWRMC"}, {"KJYWRBM", "KJYWRBM"}, {"NSRSBH", "SWDJZH"},  {"ZGSWJG", "ZGSWJG"},
    {"ZGSWJGMC", "ZGSWJGMC"}, {"YZBM", "YZBM"},     {"DZ", "LXDZ"},        {"DH", "LXDH"},
    {"DZXX", "DZXX"},       {"CWFZR", "CWFZR"},     {"FRDB", "FRDB"},      {"DJZCLX", "JJLX"},
    {"DJZCLXMC", "JJLXMC"}, {"HY", "HYDM"},         {"HYMC", "HYMC"},
};

ComPtr<IKjywrInfo> Company(IKjywrInfo* info) { return Required(ComPtr<IKjywrInfo>(info), "企业信息"); }

// The company's number as the portal holds it: trimmed, the same for the lookup,
// the switch, the registration and the removal, so that a number stored with
// blanks is found again.
std::string TaxNoOf(IKjywrInfo* info) { return Trim(Company(info)->GetKJYWRBM()); }

// Under tax management the portal's current company is this company only under
// its own number (letter case ignored) or its own registration serial; another
// company's entry is never taken for it.
bool PortalCurrentIsThisCompany(IPlatformManager& platform, IKjywrInfo& info, const std::string& code,
                                const std::string& portalCode) {
  // The code argument comes from TaxNoOf and is already trimmed, so only the portal's number needs
  // trimming before the comparison.
  if (SameText(Trim(portalCode), code)) return true;
  const std::string djxh = info.GetDJXH();
  // Without this test a company with no serial would match a portal record with no serial, since
  // two empty texts compare equal.
  if (djxh.empty()) return false;
  ComPtr<IPlatformRecord> vo = platform.GetCurrentVO();
  // The field read here is the one RewriteJCXX writes, so a company written back earlier can be
  // recognised even after its number has changed.
  return vo && SameText(djxh, vo->GetValue(kPortalDJXHField, 0));
}

// Reads a property as a number without regard to the locale. Text that does not start with a
// number, the empty text included, leaves 0; reading stops at the first character that does not
// fit, so "12.5x" gives 12.5.
double FloatProp(IKjywrInfo* info, const char* name) {
  const std::string text = info->GetPropTextByName(name);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The general form with up to 15 significant digits: 123.4567, 5.
std::string GeneralText(double value) {
  // Fifteen digits with sign, point, leading zeros and exponent stay well below 40 characters, so
  // the text is not cut.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

// A parameter text holding only XZQHDM = area.
std::string RegionParams(const std::string& area) {
  std::string params;
  RequireBaseFuncs()->SetParam(params, kRegionKey, area);
  return params;
}

// Records the statistic key with the milliseconds since start, a failure logged
// under "TEpportalReact." + key.
void RecordStat(const char* key, uint32_t start) {
  // The owner text is a local that lives until the call returns, as RecordElapsed gets only a
  // pointer into it.
  const std::string owner = std::string("TEpportalReact.") + key;
  RecordElapsed(owner.c_str(), key, start);
}

}  // namespace

// Compares whole codes, not a prefix: "3101" is not taken for Shanghai.
bool IsShanghaiRegion(const std::string& region) { return region == "31" || region == "3100"; }

// The one error record is made here and shared by the operations for the life of the object.
TEpportalReact::TEpportalReact() : FErrorInfo(NewErrorInfo()) {}

// --- what the company manager calls ---------------------------------------------------

bool TEpportalReact::BaseInfoPerfection(IKjywrInfo* info) {
  const uint32_t start = GetTickCount();
  const bool result = RunGuarded("TEpportalReact.BaseInfoPerfection", FErrorInfo, false, [&] {
    std::string portalCode;
    // Each status leads to one action. A list that could not be read falls to the default branch
    // and gives false, so an unknown state is never treated as absent and registered.
    switch (CompanyExistStatusInEpportal(info, portalCode)) {
      case kEpportalAbsent:
        return RegisteEpportal(info);
      case kEpportalSameCode:
        return true;
      case kEpportalOtherCase:
        // The repair registers the company under its own number already; a
        // second registration would be refused as a duplicate.
        return ProcessCaseSensitive(info, portalCode);
      default:
        return false;
    }
  });
  // Stands outside the guarded block so that the time is recorded for failures as well as
  // successes.
  RecordStat(kBaseInfoPerfectionStat, start);
  return result;
}

bool TEpportalReact::UpdateCompanyInfo(IKjywrInfo* info) {
  const uint32_t start = GetTickCount();
  const bool result = RunGuarded("TEpportalReact.UpdateCompanyInfo", FErrorInfo, false, [&] {
    // The switch must succeed before anything is written: RewriteJCXX changes the portal's current
    // record, which would otherwise belong to whichever company was current before.
    if (RequirePlatformManager()->SwitchCompanyContext(TaxNoOf(info)) != kResultOk) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactSwitchFailedMsg);
      LogMsg(kSwitchFailedLog + FErrorInfo->GetErrorMsg());
      return false;
    }
    return RewritetoEpportal(info);
  });
  RecordStat(kCallbackStat, start);
  return result;
}

void TEpportalReact::RefreshFrameCompanyInfo(IKjywrInfo* info) {
  RunGuarded("TEpportalReact.RefreshFrameCompanyInfo", FErrorInfo, [&] {
    if (!info) {
      LogMsg(kNoCaptionCompanyLog);
      return;
    }
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string name = info->GetKJYWRMC(), code = info->GetKJYWRBM();
    std::string caption;
    // A branch gives "Name-Branch[code-branchCode]"; any other company gives "Name[code]". The
    // electronic tax account takes the place of the code only for a company that is not a branch,
    // in Shanghai, and only when it is not empty.
    if (info->IsBranch()) {
      caption = name + "-" + info->GetBranchName() + "[" + code + "-" + info->GetBranchCode() + "]";
    } else {
      const std::string region = platform->GetCurrentXZQHDM();
      const std::string account = info->GetPropTextByName("DZBSZH");
      caption = name + "[" + (IsShanghaiRegion(region) && !account.empty() ? account : code) + "]";
    }
    platform->SetFrameCaption(1, caption);
  });
}

void TEpportalReact::ChangeKJYWRBM(IKjywrInfo* oldInfo, IKjywrInfo* newInfo) {
  RunGuarded("TEpportalReact.ChangeKJYWRBM", FErrorInfo, [&] {
    const std::string oldCode = Company(oldInfo)->GetKJYWRBM(), newCode = Company(newInfo)->GetKJYWRBM();
    // Tested before the comparison below, because two empty numbers would compare equal and pass
    // silently as no change.
    if (oldCode.empty() || newCode.empty()) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kChangeTaxNoFailedMsg);
      LogMsg(kEmptyTaxNoLog + FErrorInfo->GetErrorMsg());
      return;
    }
    if (SameText(oldCode, newCode)) return;
    // The log line and the message come before the tool starts, since the message announces that
    // the software closes during the change and asks the user to restart it afterwards.
    GlobalAccess()->WriteOperLog(
        Format(kChangeToolOperLog, {oldInfo->GetKJYWRID(), oldCode, newInfo->GetKJYWRID(), newCode}));
    RequireUIManager()->ShowMessage(Format(kChangeTaxNoMessage, {oldCode, newCode}), 0);
    std::string params = kChangeToolParams;
    RequirePlatformManager()->RunChangeTool(oldCode, newCode, params);
  });
}

void TEpportalReact::DeleteEpportalCompany(IKjywrInfo* info) {
  RunGuarded("TEpportalReact.DeleteEpportalCompany", FErrorInfo, [&] {
    std::string portalCode;
    const int status = CompanyExistStatusInEpportal(info, portalCode);
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    std::string companyId;
    // The id is looked up under the spelling the portal holds: the company's own number for an
    // exact match, portalCode otherwise. Absent and unreadable both leave companyId empty, and the
    // method ends below without touching the portal.
    if (status == kEpportalSameCode)
      companyId = platform->GetCompanyId(TaxNoOf(info));
    else if (status == kEpportalOtherCase)
      companyId = platform->GetCompanyId(portalCode);
    if (companyId.empty()) return;

    std::string clerkId, text1, text2, text3, params;
    // DeleteCompany needs the clerk's id, so a portal that gives no clerk stops the removal before
    // anything is deleted.
    if (platform->GetBsyUser(clerkId, text1, text2, text3, params) != kResultOk) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactRelinkFailedMsg);
      LogFmt(kDeleteGetClerkFailedLog, {FErrorInfo->GetErrorMsg()});
      return;
    }
    if (platform->DeleteCompany(companyId, "", clerkId, params) != kResultOk) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactRelinkFailedMsg);
      LogFmt(kDeleteFailedLog, {FErrorInfo->GetErrorMsg()});
    }
  });
}

// --- the steps ------------------------------------------------------------------------

int TEpportalReact::CompanyExistStatusInEpportal(IKjywrInfo* info, std::string& portalCode) {
  // A status that could not be told is a failure: nothing is registered on it.
  return RunGuarded("TEpportalReact.CompanyExistStatusInEpportal", FErrorInfo, int{kEpportalListFailed}, [&] {
    // Cleared first so that a number left from an earlier call cannot be taken for this company's
    // when the list fails.
    portalCode.clear();
    const std::string code = TaxNoOf(info);
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    std::vector<std::string> portalTaxNos;
    // An unreadable list has its own status, apart from absent, because callers register on
    // absent.
    if (!ReadPortalTaxNos(*platform, portalTaxNos)) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactNoCompanyListMsg);
      return int{kEpportalListFailed};
    }
    // The first entry equal apart from letter case decides. With the company's number "91ab" an
    // entry "91ab" gives kEpportalSameCode, while "91AB" gives kEpportalOtherCase and returns
    // "91AB" in portalCode.
    for (const std::string& portalTaxNo : portalTaxNos) {
      if (!SameText(portalTaxNo, code)) continue;
      portalCode = portalTaxNo;
      // The int{} keeps one return type throughout the lambda, which a mix of int and enumerator
      // returns would break.
      return int{portalTaxNo == code ? kEpportalSameCode : kEpportalOtherCase};
    }

    // The portal's current company is consulted only under tax management or in the portal
    // environment; elsewhere the list alone decides.
    if (!RequireSubAppInfo()->IsNSGL() && !RequireSysConfig()->IsEpportalEnv()) return int{kEpportalAbsent};
    if (!PortalCurrentIsCompany(*platform, *info, kNoNSGLVOLog, portalCode)) return int{kEpportalAbsent};
    // The current company may be a different one. Its number is then cleared, so that no caller
    // goes on to delete that entry through portalCode.
    if (!PortalCurrentIsThisCompany(*platform, *info, code, portalCode)) {
      portalCode.clear();
      return int{kEpportalAbsent};
    }
    // A company recognised by its serial can have a quite different number in the portal. It also
    // counts as kEpportalOtherCase, so BaseInfoPerfection replaces that entry too.
    return int{portalCode == code ? kEpportalSameCode : kEpportalOtherCase};
  });
}

bool TEpportalReact::RegisteEpportal(IKjywrInfo* info) {
  return RunGuarded("TEpportalReact.RegisteEpportal", FErrorInfo, false, [&] {
    const std::string code = TaxNoOf(info);
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string area = platform->GetCurrentXZQHDM();
    // Checked before any portal change, as DoRegisteEpportal refuses parameters without a region.
    if (area.empty()) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactNoRegionMsg);
      LogMsg(kNoRegionLog + area + "，提示：" + FErrorInfo->GetErrorMsg());
      return false;
    }
    std::string params = RegionParams(area);
    std::string companyId;
    // The two kinds of portal need opposite orders: with several companies the clerk must be known
    // when the company is added, with a single one the clerk is attached to the company just
    // added.
    if (platform->IsMultiCompany()) {
      if (!DoRegisteMutilVersion(info, params, companyId)) return false;
    } else {
      if (!DoRegisteSingleVersion(info, params, companyId)) return false;
      // Can only follow the registration, as the portal must hold the number before it can be made
      // current.
      if (platform->SwitchCompanyContext(code) != kResultOk) {
        FErrorInfo->SetError(kEpportalReactErrorCode, kReactSwitchFailedMsg);
        LogMsg(kRegisteSwitchFailedLog + FErrorInfo->GetErrorMsg());
        return false;
      }
    }
    // Runs last because it needs the companyId filled in by the registration. No result is taken
    // from the account call, so the method returns true once this point is reached.
    if (IntPropOf(info, "SBMS") == 1) {
      std::string accountParams = RegionParams(platform->GetCurrentXZQHDM());
      platform->RegisterDeclareAccount(companyId, code, LastSixOf(code), accountParams, 0);
    }
    return true;
  });
}

bool TEpportalReact::ProcessCaseSensitive(IKjywrInfo* info, const std::string& portalCode) {
  return RunGuarded("TEpportalReact.ProcessCaseSensitive", FErrorInfo, false, [&] {
    if (!info || portalCode.empty()) return false;
    // An exact comparison on purpose: "91ab" and "91AB" differ here and go on to the repair,
    // though SameText would call them equal.
    if (TaxNoOf(info) == portalCode) return true;
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    // Uses the portal's spelling, since this is the entry to be removed, not the one to be
    // created.
    const std::string companyId = platform->GetCompanyId(portalCode);
    if (companyId.empty()) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactNoCompanyIdMsg);
      LogFmt(kGetCompanyIdFailedLog, {FErrorInfo->GetErrorMsg()});
      return false;
    }
    std::string clerkId, text1, text2, text3, params;
    if (platform->GetBsyUser(clerkId, text1, text2, text3, params) != kResultOk) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactRelinkFailedMsg);
      LogFmt(kRepairGetClerkFailedLog, {FErrorInfo->GetErrorMsg()});
      return false;
    }
    // The old entry goes before the new one is made, and a failed removal ends the method with the
    // old entry left in place. After a successful removal the result is that of RegisteEpportal.
    if (platform->DeleteCompany(companyId, "", clerkId, params) != kResultOk) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactRelinkFailedMsg);
      LogFmt(kRepairDeleteFailedLog, {FErrorInfo->GetErrorMsg()});
      return false;
    }
    return RegisteEpportal(info);
  });
}

bool TEpportalReact::DoRegisteMutilVersion(IKjywrInfo* info, std::string& params, std::string& companyId) {
  return RunGuarded("TEpportalReact.DoRegisteMutilVersion", FErrorInfo, false, [&] {
    std::string clerkId;
    companyId.clear();
    // The && keeps the order: without a clerk no company is added. companyId is still empty during
    // the clerk check and is filled by AddCompany afterwards.
    return CheckBSYExist(clerkId, companyId) && DoRegisteEpportal(info, clerkId, companyId, params);
  });
}

bool TEpportalReact::DoRegisteSingleVersion(IKjywrInfo* info, std::string& params, std::string& companyId) {
  return RunGuarded("TEpportalReact.DoRegisteSingleVersion", FErrorInfo, false, [&] {
    // Stays empty for AddCompany, so the company is added without a clerk; CheckBSYExist then uses
    // the new companyId. When the clerk step fails the result is false although the company has
    // been added.
    std::string clerkId;
    companyId.clear();
    return DoRegisteEpportal(info, clerkId, companyId, params) && CheckBSYExist(clerkId, companyId);
  });
}

bool TEpportalReact::DoRegisteEpportal(IKjywrInfo* info, const std::string& clerkId, std::string& companyId,
                                       std::string& params) {
  return RunGuarded("TEpportalReact.DoRegisteEpportal", FErrorInfo, false, [&] {
    // Called for its check alone, before info is used below.
    Company(info);
    if (RequireBaseFuncs()->GetParam(params, kRegionKey).empty()) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactBadParamsMsg);
      LogMsg(kBadParamsLog + FErrorInfo->GetErrorMsg());
      return false;
    }
    const std::string trimmed = TaxNoOf(info);
    if (RequirePlatformManager()->AddCompany("", clerkId, trimmed, info->GetKJYWRMC(), LastSixOf(trimmed), companyId,
                                             params) != kResultOk) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactAddCompanyFailedMsg);
      LogMsg(kAddCompanyFailedLog + FErrorInfo->GetErrorMsg());
      return false;
    }
    return true;
  });
}

bool TEpportalReact::CheckBSYExist(std::string& clerkId, std::string& companyId) {
  return RunGuarded("TEpportalReact.CheckBSYExist", FErrorInfo, false, [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    std::string text1, text2, text3, params;
    // An existing clerk is enough and clerkId is then set by the call; the default clerk is added
    // only when this lookup fails.
    if (platform->GetBsyUser(clerkId, text1, text2, text3, params) == kResultOk) return true;
    if (AddDefaultClerk(*platform, companyId, kBadClerkMobileLog, clerkId) != kResultOk) {
      FErrorInfo->SetError(kEpportalReactErrorCode, kReactAddClerkFailedMsg);
      LogMsg(kAddClerkFailedLog);
      return false;
    }
    return true;
  });
}

bool TEpportalReact::RewritetoEpportal(IKjywrInfo* info) {
  return RunGuarded("TEpportalReact.RewritetoEpportal", FErrorInfo, false, [&] {
    // The companion product keeps its portal records itself.
    if (SameText(RequirePlatformManager()->GetProductCode(), kVQT2ProductCode)) return true;
    // The local-tax record is written only after the basic one succeeded. If the second write
    // fails, the first stays in the portal and the result is still false.
    return RewriteJCXX(info) && RewriteDSXX(info);
  });
}

bool TEpportalReact::RewriteJCXX(IKjywrInfo* info) {
  return RunGuarded("TEpportalReact.RewriteJCXX", FErrorInfo, false, [&] {
    Company(info);
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    // Key and record both belong to the portal's current company, so the caller must have switched
    // to the right one.
    const std::string key = platform->GetCompanyKey();
    ComPtr<IPlatformRecord> vo = Required(platform->GetCurrentVO(), "门户当前企业信息");
    // Empty properties are written too and blank the portal's field.
    for (const FieldMap& f : kJCXXFields) vo->SetValue(f.field, info->GetPropTextByName(f.prop));
    // The serial is the exception: an empty one is skipped, so a serial already in the portal's
    // record is kept.
    if (const std::string djxh = info->GetDJXH(); !djxh.empty()) vo->SetValue(kPortalDJXHField, djxh);
    if (platform->WriteVO(key, vo.get())) return true;
    FErrorInfo->SetError(kErrWriteCompany, kErrWriteCompanyMsg);
    return false;
  });
}

bool TEpportalReact::RewriteDSXX(IKjywrInfo* info) {
  return RunGuarded("TEpportalReact.RewriteDSXX", FErrorInfo, false, [&] {
    Company(info);
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string key = platform->GetCompanyKey();
    // Starts from a new record instead of the current one, so it carries only the fields set
    // below.
    ComPtr<IPlatformRecord> rec = Required(platform->NewRecord(), "门户记录");
    rec->SetValue("QYID", std::to_string(info->GetKJYWRID()));
    for (const FieldMap& f : kDSXXFields) rec->SetValue(f.field, info->GetPropTextByName(f.prop));
    rec->SetValue("SBYF", RequireSBInfo()->GetFFYF());
    // Divided by 10000 before it is written: 1234567 becomes "123.4567", and a missing or
    // unreadable amount becomes "0".
    rec->SetValue("GSGBZE", GeneralText(FloatProp(info, "GSGBZE") / 10000));
    rec->SetValue("GXSJ", FormatDateTime(kStoredDateTimeFormat, info->GetHDXXTime()));
    rec->SetValue("GXBZ", "0");
    rec->SetValue("SFSS", platform->GetSFSSSwitch() ? "0" : "1");
    if (platform->WriteRecord(key, rec.get())) return true;
    // Both record writes report their own error codes in place of kEpportalReactErrorCode, which
    // tells a failed local-tax write from a failed basic one.
    FErrorInfo->SetError(kErrWriteLocalTax, kErrWriteLocalTaxMsg);
    return false;
  });
}

}  // namespace vv
