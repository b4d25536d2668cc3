// The company manager's registration road: the companies the bureau answers for
// the registration information (an offline record where allowed), matched with
// the local ones, the choice among them, the portal, the declaration-password
// check, the save, and what tells of the registration once it stands.
#include <cstdint>

#include "company/company_ini.h"
#include "company/dkdj_company_mgr_impl.h"
#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/ca_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "frame/usage_stats.h"

namespace vv {

namespace {

// RegisteCompany's duplicate test and RefuseRegisteredCompany let a company with FBMSBBABZ set be
// registered again. Both ask for the product code first, so under product 93 that exception does
// not apply.
bool InShanghai() { return IsShanghaiRegion(RequirePlatformManager()->GetCurrentXZQHDM()); }
bool IsExternalLoginEnv() { return GlobalAccess()->GetLoginKind() == "1" || RequireSysConfig()->IsEpportalEnv(); }
bool IsNot93Product() { return RequirePlatformManager()->GetProductCode() != "93"; }

// A registration's id, code, name, declaration mode (SBMS), DJXH and validity,
// as the operation log's line of a registration taken up again shows them.
FormatArgs RegistrationFacts(IKjywrInfo* company) {
  // The order must follow the placeholders of TakeUpRegistration's update line, which takes this
  // group of six twice. Validity goes in as text because its placeholder there is %s.
  return {company->GetKJYWRID(), company->GetKJYWRBM(), company->GetKJYWRMC(), IntPropOf(company, "SBMS"),
          company->GetDJXH(), company->IsValid() ? "True" : "False"};
}

// A view shown with the progress display hidden, and the display shown again
// afterwards, also when the view raises.
template <class Show>
void WithProgressHidden(IProgressView* progress, Show show) {
  // The state is read before Finish, so a display that was already hidden is not brought up
  // afterwards.
  const bool shown = progress->IsShown();
  if (shown) progress->Finish();
  ScopeExit again("TDKDJCompanyManager.DoRegisteCompany", [&] {
    if (shown) progress->ShowAgain();
  });
  show();
}

}  // namespace

// The outcome travels through company and FErrorInfo, as nothing is returned. The local checks
// come first so that a code already registered is refused before the downloader is called.
void TDKDJCompanyManager::RegisteCompany(IDKDJRegisteInfo* info, IProgressView* progress,
                                         ComPtr<IKjywrInfo>& company) {
  company = nullptr;
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  RunGuarded("TDKDJCompanyManager.RegisteCompany", FErrorInfo, [&] {
    FErrorInfo->Clear();
    view->Start("正在注册企业，请稍候...", 100, kProgressCaption);
    ProgressGuard finish(view);
    if (!info) {
      FErrorInfo->SetError(kErrBusiness, kRegNoInfoMsg);
      LogMsg("TDKDJCompanyManager.RegisteCompany 参数ARegister为空。");
      return;
    }
    std::string message;
    if (!info->Verify(message)) {
      FErrorInfo->SetError(kErrBusiness, message);
      return;
    }
    // Registration by ticket or by user account skips this check and needs no code here. A
    // duplicate in those modes is found after the download, when DoRegisteCompany matches the
    // answer against the local list.
    if (info->GetRegisteMode() != kRegisteByTicket && info->GetRegisteMode() != kRegisteByUserAccount) {
      const std::string code = info->GetKJYWRBM();
      if (code.empty()) throw Exception(kRegNoCodeMsg);
      ComPtr<IKjywrInfos> valid = GetValidCompanies();
      if (!valid) return;
      if (const int index = valid->IndexOfCode(code); index >= 0) {
        // A registered code does not always end the attempt: outside product 93, a nonzero
        // FBMSBBABZ lets it go on to the download, and DoRegisteCompany then decides on the
        // company actually chosen.
        const bool branches = IsNot93Product() && IntPropOf(valid->Get(index).get(), "FBMSBBABZ") != 0;
        if (!branches) {
          FErrorInfo->SetErrorFmt(kErrBusiness, kRegDuplicateFmt, {code});
          return;
        }
      }
    }
    view->SetCaption("正在下载企业信息，请稍候...");
    view->SetPosition(RandomBelow(10));
    ComPtr<IKjywrInfos> downloaded;
    // On false the reason already stands in FErrorInfo, so nothing is added here.
    if (!DoDownloadCompany(info, downloaded, view.get())) return;
    // Both successful ways out of DoDownloadCompany leave at least one company in the list. This
    // check holds that promise for the code below, which takes the first entry without asking.
    if (!downloaded || downloaded->GetCount() == 0) throw Exception(kRegUnexpectedMsg);
    view->SetPosition(view->GetPosition() + RandomBelow(50));
    view->SetCaption(kProcessingCaption);
    DoRegisteCompany(info, downloaded.get(), view.get(), company);
  });
}

// True means companies holds at least one entry, from the downloader or built from what the user
// entered. The progress view is not used: the downloader is handed none.
bool TDKDJCompanyManager::DoDownloadCompany(IDKDJRegisteInfo* info, ComPtr<IKjywrInfos>& companies,
                                            IProgressView*) {
  // Taken outside the guarded block, as is the recording at the end, so failed downloads are timed
  // too.
  const uint32_t start = GetTickCount();
  const bool result = RunGuarded("TDKDJCompanyManager.DoDownloadCompany", FErrorInfo, false, [&] {
    if (!FCompanyDownLoader) {
      Fail("TDKDJCompanyManager.RegisteCompany FCompanyDownLoader = nil，详情：", kRegNoDownloaderMsg);
      return false;
    }
    // A list passed in by the caller is emptied first, so its old entries cannot pass for part of
    // this answer.
    if (companies) companies->Clear();
    const int answer = FCompanyDownLoader->DoDownLoad(info, companies, nullptr);
    // An answer of "found" with a missing or empty list is no success and falls through to the
    // error below.
    if (answer == kDownloadFound && companies && companies->GetCount() > 0) return true;
    // The offline record is built only when the registration is not online and the downloader got
    // no answer. With another failing answer, an offline registration fails like an online one.
    if (!info->GetOnlineRegiste() && answer == kDownloadNoAnswer) {
      ComPtr<IKjywrInfo> offline = Required(GlobalAccess()->NewKjywrInfo(), "扣缴义务人信息");
      offline->SetKJYWRBM(info->GetKJYWRBM());
      offline->SetSWDJZH(info->GetKJYWRBM());
      offline->SetKJYWRMC(info->GetKJYWRMC());
      offline->SetOnlineFlag(false);
      if (InShanghai()) offline->SetPropTextByName("DZBSZH", info->GetParam());
      // The downloader may have left the list null, as RegisteCompany passes it in that way.
      if (!companies) companies = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
      companies->Add(offline.get());
      return true;
    }
    TakeError(FCompanyDownLoader->GetErrorInfo().get());
    return false;
  });
  RecordElapsed("TDKDJCompanyManager.DoDownloadCompany", "fetchCompanyList", start);
  return result;
}

// The two results hold the local list's own objects, not the downloaded ones. TakeUpRegistration
// relies on this when it updates a record in place.
void TDKDJCompanyManager::MatchList(IKjywrInfos* downloaded, IKjywrInfos* local, ComPtr<IKjywrInfos>& valid,
                                    ComPtr<IKjywrInfos>& invalid) {
  RunGuarded("TDKDJCompanyManager.MatchList", FErrorInfo, [&] {
    if (!downloaded || !local) throw Exception(kRegBadParamsMsg);
    valid = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
    if (invalid)
      invalid->Clear();
    else
      invalid = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
    for (int i = 0; i < downloaded->GetCount(); ++i) {
      ComPtr<IKjywrInfo> candidate = downloaded->Get(i);
      // An entry without a code is passed over even when it has a DJXH.
      if (!candidate || candidate->GetKJYWRBM().empty()) continue;
      for (int j = 0; j < local->GetCount(); ++j) {
        ComPtr<IKjywrInfo> stored = local->Get(j);
        if (!stored) continue;
        // The code or the DJXH is enough, letter case ignored. An empty DJXH must not count, or it
        // would match every local company that has none: a candidate with code "a1" and no DJXH
        // matches the stored "A1", but not "B2" whose DJXH is empty too.
        const bool match = SameText(stored->GetKJYWRBM(), candidate->GetKJYWRBM()) ||
                           (!candidate->GetDJXH().empty() && SameText(candidate->GetDJXH(), stored->GetDJXH()));
        if (!match) continue;
        IKjywrInfos* into = stored->IsValid() ? valid.get() : invalid.get();
        // Two downloaded entries can match the same local company, which is still listed once.
        if (into->IndexOf(stored.get()) < 0) into->Add(stored.get());
      }
    }
  });
}

// Gives the next id to use rather than the highest one in use: with 7 as the maximum it answers 8.
// For an empty table MAX yields NULL and the answer is 0, so 0 is a proper id and callers must
// test for kResultFail.
int TDKDJCompanyManager::MaxValidKJYWRID() {
  return RunGuarded("TDKDJCompanyManager.MaxValidKJYWRID", FErrorInfo, kResultFail, [&] {
    constexpr const char* kSQL = "SELECT MAX(KJYWRID) FROM KJYWRXXBMFB";
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBQuery> query = db->NewQuery(nullptr);
    if (!query || !query->OpenSQL(kSQL)) {
      LogMsg(Format("TDKDJCompanyManager.MaxValidKJYWRID 执行SQL：【%s】失败，错误原因：%s",
                    {kSQL, query ? query->GetLastError() : db->GetLastError()}));
      FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
      return kResultFail;
    }
    if (query->Eof()) return 0;
    ComPtr<IDBValue> value = query->GetFields()->Get(0);
    return value->IsNull() ? 0 : value->AsInteger() + 1;
  });
}

// Matches the download with the local companies, settles which one is meant, saves it, and only
// then changes the objects in memory. Each step that refuses leaves its reason in FErrorInfo.
void TDKDJCompanyManager::DoRegisteCompany(IDKDJRegisteInfo* info, IKjywrInfos* downloaded,
                                           IProgressView* progress, ComPtr<IKjywrInfo>& company) {
  company = nullptr;
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  // The out company is none after every failure, an exception's too.
  const bool done = RunGuarded("TDKDJCompanyManager.DoRegisteCompany", FErrorInfo, false, [&] {
    ComPtr<IKjywrInfos> all = GetAllCompanies();
    if (!all) return false;
    ComPtr<IKjywrInfos> valid, invalid;
    MatchList(downloaded, all.get(), valid, invalid);
    // MatchList guards its own exceptions, so its failure shows here only as a missing valid list.
    if (!valid || !downloaded || downloaded->GetCount() == 0) throw Exception("not predicted situation");

    if (valid->GetCount() > 0) {
      // Started from outside, the client logs in to a company registered already.
      if (IsExternalLoginEnv()) return ChooseRegisteredCompany(valid.get(), view.get(), company);
      if (RefuseRegisteredCompany(valid->Get(0).get())) return false;
    }
    ComPtr<IKjywrInfo> chosen = ChooseDownloadedCompany(downloaded, view.get());
    // Reached with valid matches only when RefuseRegisteredCompany let the first one pass. The
    // company picked may then share the code of a registered one, but not its DJXH.
    if (!chosen || RefuseRegisteredDJXH(valid.get(), chosen.get())) return false;
    // An unregistered record of the company is registered again under its id.
    ComPtr<IKjywrInfo> earlier = invalid && invalid->GetCount() > 0 ? invalid->Get(0) : nullptr;
    if (!SaveRegistration(info, chosen.get(), earlier.get(), view.get())) return false;
    company = TakeUpRegistration(chosen.get(), earlier.get());
    return true;
  });
  if (!done) company = nullptr;
}

// The selector is asked only when there is a real choice. With one valid company, or with no
// selector set, the first is taken.
bool TDKDJCompanyManager::ChooseRegisteredCompany(IKjywrInfos* valid, IProgressView* progress,
                                                  ComPtr<IKjywrInfo>& company) {
  if (valid->GetCount() > 1 && FBranchSelector) {
    ComPtr<IKjywrInfo> chosen;
    WithProgressHidden(progress, [&] { FBranchSelector->Execute(valid, chosen); });
    if (!chosen) FErrorInfo->SetError(kErrBusiness, kRegNoBranchChosenMsg);
    company = chosen;
  } else {
    company = valid->Get(0);
  }
  return company != nullptr;
}

// True means refused, with the error set. Only an FBMSBBABZ of exactly 1 lets a second
// registration through, and not under product 93.
bool TDKDJCompanyManager::RefuseRegisteredCompany(IKjywrInfo* registered) {
  if (IntPropOf(registered, "FBMSBBABZ") == 1 && IsNot93Product()) return false;
  FErrorInfo->SetErrorFmt(kErrBusiness, kRegDuplicateFmt, {registered->GetKJYWRBM()});
  return true;
}

// A single company is taken without asking. Null means that no picker is set or that the user
// chose nothing, and the error is then already stored.
ComPtr<IKjywrInfo> TDKDJCompanyManager::ChooseDownloadedCompany(IKjywrInfos* downloaded, IProgressView* progress) {
  if (downloaded->GetCount() <= 1) return downloaded->Get(0);
  if (!FCompanyPicker) {
    Fail("TDKDJCompanyManager.DoRegisteCompany FCompanyPicker = nil，详情：", kMgrNoStoreMsg);
    return nullptr;
  }
  ComPtr<IKjywrInfo> chosen;
  WithProgressHidden(progress, [&] { FCompanyPicker->Execute(downloaded, chosen); });
  if (!chosen) Fail("TDKDJCompanyManager.DoRegisteCompany LKJYWR = nil，详情：", kRegCancelledMsg);
  return chosen;
}

bool TDKDJCompanyManager::RefuseRegisteredDJXH(IKjywrInfos* valid, IKjywrInfo* chosen) {
  for (int i = 0; i < valid->GetCount(); ++i) {
    ComPtr<IKjywrInfo> registered = valid->Get(i);
    // Unlike in MatchList, two empty values count as equal here: a chosen company without a DJXH
    // is refused if a matched valid one has none either.
    if (SameText(registered->GetDJXH(), chosen->GetDJXH())) {
      FErrorInfo->SetErrorFmt(kErrBusiness, kRegDuplicateFmt, {registered->GetKJYWRBM()});
      return true;
    }
  }
  return false;
}

// The store is written last, after the portal and the password check have agreed, so a refusal by
// either leaves the local tables as they were.
bool TDKDJCompanyManager::SaveRegistration(IDKDJRegisteInfo* info, IKjywrInfo* chosen, IKjywrInfo* earlier,
                                           IProgressView* progress) {
  if (earlier) {
    // The store looks for a company's rows by id first, so keeping the old id makes this an update
    // instead of a second registration.
    chosen->SetKJYWRID(earlier->GetKJYWRID());
  } else {
    const int id = MaxValidKJYWRID();
    // Without a free id nothing is written anywhere.
    if (id == kResultFail) return false;
    chosen->SetKJYWRID(id);
  }
  const int position = progress->GetPosition();
  // The step stays within what is left of the 100: from position 58 it adds less than 42.
  progress->SetPosition(position + RandomBelow(100 - position));
  progress->SetCaption("正在处理企业信息，请稍候....");
  if (!FEpportalReact->BaseInfoPerfection(chosen)) {
    TakeError(FEpportalReact->FErrorInfo.get());
    return false;
  }
  if (!DeclarePasswordCheck(info, chosen, progress)) return false;
  // Set before the save so that it is stored. A downloaded company has not been given the entered
  // value yet, while an offline record already has it.
  if (InShanghai()) chosen->SetPropTextByName("DZBSZH", info->GetParam());
  // A registration is stored registered.
  chosen->SetValid(true);
  if (!FManagHelper->SaveCompany(chosen)) {
    TakeError(FManagHelper->GetErrorInfo().get());
    if (FErrorInfo->GetErrorMsg().empty())
      LogMsg("TDKDJCompanyManager.DoRegisteCompany 保存企业出错，但辅助类无日志记录。");
    return false;
  }
  return true;
}

ComPtr<IKjywrInfo> TDKDJCompanyManager::TakeUpRegistration(IKjywrInfo* chosen, IKjywrInfo* earlier) {
  // Stored: the registration stands from here on. What follows only tells of
  // it, and a failure of that is logged, never taken for a failed registration.
  ComPtr<IKjywrInfo> company;
  std::string operLine;
  if (!earlier) {
    operLine = Format("新增企业：ID【%d】，税号【%s】，名称【%s】，注册方式【%d】，登记序号【%s】",
                      {chosen->GetKJYWRID(), chosen->GetKJYWRBM(), chosen->GetKJYWRMC(), IntPropOf(chosen, "SBMS"),
                       chosen->GetDJXH()});
    // GetAllCompanies loads from the store only while its list is empty, so the new company has to
    // be added by hand to be seen.
    FCompanyList->Add(chosen);
    company = chosen;
  } else {
    // The record as it was, then as it is registered again.
    FormatArgs args = RegistrationFacts(earlier);
    // Both groups are collected before AssignProps below overwrites the earlier record. Afterwards
    // the old values would be gone and the line would show the new ones twice.
    for (const auto& fact : RegistrationFacts(chosen)) args.push_back(fact);
    operLine = Format("更新企业：原ID【%d】，原税号【%s】，原名称【%s】，原注册方式【%d】，原登记序号【%s】，"
                      "原有效性【%s】；ID【%d】，税号【%s】，名称【%s】，注册方式【%d】，登记序号【%s】，"
                      "有效性【%s】。",
                      args);
    // The object in the cached list stays the same.
    earlier->AssignProps(chosen);
    // The cached object is handed back, not chosen, because IsKnownCompany and UnRegisteCompany
    // look companies up by object and would not find chosen in the list.
    company = earlier;
  }
  // The host's company list is its own until read again: it follows the tables
  // the save wrote.
  RunUntraced("TDKDJCompanyManager.DoRegisteCompany", nullptr, [&] {
    if (RequireKjywrInfoManager()->Reload() != 0)
      LogMsg("TDKDJCompanyManager.DoRegisteCompany 重新读取宿主企业列表失败。");
  });
  // Guarded apart from the reload, so that a failed reload does not cost the operation log its
  // line.
  RunUntraced("TDKDJCompanyManager.DoRegisteCompany", nullptr, [&] { GlobalAccess()->WriteOperLog(operLine); });
  WriteQYXXToCommonFile(company.get());
  return company;
}

bool TDKDJCompanyManager::DeclarePasswordCheck(IDKDJRegisteInfo* info, IKjywrInfo* company, IProgressView* progress) {
  // Traced and logged under its own name; its failure is stored under the
  // manager's, as every other operation's is.
  return RunGuarded({"DeclarePasswordCheck", "TDKDJCompanyManager.DeclarePasswordCheck"}, FErrorInfo, false,
                    [&] { return DoDeclarePasswordCheck(info, company, progress); });
}

// CheckSBMM is given a password but no company, so the candidate's properties are lent to the
// current company for the length of the check and taken back afterwards.
bool TDKDJCompanyManager::DoDeclarePasswordCheck(IDKDJRegisteInfo* info, IKjywrInfo* company,
                                                 IProgressView* progress) {
  // A skipped check counts as passed. It is skipped for offline registrations and when the system
  // configuration has it switched off.
  if (!info->GetOnlineRegiste() || !RequireSysConfig()->IsSBMMCheckOn()) {
    if (!info->GetOnlineRegiste()) LogMsg("DeclarePasswordCheck 非在线注册，跳过申报密码校验。");
    return true;
  }
  const uint32_t start = GetTickCount();
  ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
  if (!current) {
    FErrorInfo->SetError(kErrBusiness, kRegNoCurrentCompanyMsg);
    return false;
  }
  ComPtr<IKjywrInfo> kept = CopyOf(current.get());
  // Set up before the candidate's properties go in, so the current company gets its own back after
  // a pass, a refusal or an exception. The copy above must be made before that as well.
  ScopeExit putBack("DeclarePasswordCheck", [&] {
    current->AssignProps(kept.get());
    RecordElapsed("DeclarePasswordCheck", "securitySBMMConsume", start);
  });
  const int position = progress->GetPosition();
  progress->SetPosition(position + RandomBelow(100 - position));
  progress->SetCaption("正在进行申报密码校验，请稍候...");
  current->AssignProps(company);
  ComPtr<ICAManager> ca = RequireCAManager();
  std::string message;
  const bool passed = ca->CheckSBMM(info->GetPassword(), message) == kResultOk;
  // The check is ended after a refusal as well as after a pass, before the result is looked at.
  ca->EndSBMMCheck(true);
  if (!passed) FErrorInfo->SetError(kErrBusiness, message);
  return passed;
}

}  // namespace vv
