// The company manager's company lists and the company update: the cached list
// of all local companies and the valid ones, the approved information fetched
// (the bureau, a media file, or the data folder's file), and the update saved in
// one transaction with the portal, or not at all.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "company/dkdj_company_mgr_impl.h"
#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/company_fields.h"
#include "frame/db_transaction.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kDescribeCompaniesSQL = "SELECT * FROM KJYWRXXB";
constexpr const char* kDescribeCompaniesHead = "当前数据库企业信息列表：";
constexpr const char* kDescribeBadIdLog = "TDKDJCompanyManager.DescribeDBCompanyList 企业【%s】的扣缴义务人ID【%s】不是整数。";
constexpr const char* kHDXXCountSQL =
    "SELECT SUM(HDXX) AS HDXXCOUNT FROM (SELECT COUNT(1) AS HDXX FROM PZB_NEW WHERE KJYWRID = %d UNION SELECT "
    "COUNT(1) AS HDXX FROM PZB WHERE KJYWRID = %d)";

constexpr const char* kUpdateProgressText = "正在更新企业信息，请稍候...";
constexpr const char* kCheckingCaption = "正在校验授权信息，请稍候...";
constexpr const char* kDownloadingCaption = "正在下载核定信息，请稍候...";

bool SameDay(TDateTime a, TDateTime b) { return std::floor(a) == std::floor(b); }

}  // namespace

// --- the company lists --------------------------------------------------------------------

ComPtr<IKjywrInfos> TDKDJCompanyManager::GetAllCompanies() {
  if (!FManagHelper) {
    Fail("TDKDJCompanyManager.GetAllCompanies FManagHelper = ni，提示：", kMgrNoStoreMsg);
    return nullptr;
  }
  if (!FCompanyList || FCompanyList->GetCount() == 0) {
    // The store answers no list on failure; the manager keeps its own (empty) one.
    ComPtr<IKjywrInfos> loaded = FCompanyList;
    if (FManagHelper->LoadCompanies(loaded))
      FCompanyList = loaded;
    else
      TakeError(FManagHelper->GetErrorInfo().get());
    if (!FCompanyList) FCompanyList = RequireKjywrInfoManager()->NewKjywrInfos();
  }
  if (!FDBListLogged) {
    const std::string text = DescribeDBCompanyList();
    LogMsg(text);
    FDBListLogged = !text.empty();
  }
  return FCompanyList;
}

std::string TDKDJCompanyManager::DescribeDBCompanyList() {
  auto failed = [&](const std::string& log) {
    FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
    LogMsg(log);
    return std::string();
  };
  // GetAllCompanies has no guard: nothing stored may raise out of here.
  try {
    ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
    if (!query || !query->OpenSQL(kDescribeCompaniesSQL))
      return failed(std::string("SQL ERROR: ") + kDescribeCompaniesSQL);
    // Only the two columns the line names are read, each found once.
    ComPtr<IDBFields> fields = query->GetFields();
    ComPtr<IDBValue> code = fields->FieldByName("KJYWRBM"), id = fields->FieldByName("KJYWRID");
    std::string text = kDescribeCompaniesHead;
    for (; !query->Eof(); query->Next()) {
      const std::string codeText = code->AsString(), idText = id->IsNull() ? "0" : id->AsString();
      const std::optional<int64_t> idNumber = BareIntegerOf(kBareValue, idText);
      if (!idNumber || *idNumber < std::numeric_limits<int32_t>::min() ||
          *idNumber > std::numeric_limits<int32_t>::max())
        return failed(Format(kDescribeBadIdLog, {codeText, idText}));
      text += codeText + "_" + std::to_string(*idNumber) + "|";
    }
    return text;
  } catch (const std::exception& e) {
    return failed(std::string("TDKDJCompanyManager.DescribeDBCompanyList ") + e.what());
  }
}

ComPtr<IKjywrInfos> TDKDJCompanyManager::GetValidCompanies() {
  return RunGuarded("TDKDJCompanyManager.GetValidCompanies", FErrorInfo, ComPtr<IKjywrInfos>(), [&] {
    ComPtr<IKjywrInfos> all = GetAllCompanies();
    if (!all) return ComPtr<IKjywrInfos>();
    ComPtr<IKjywrInfos> valid = Required(RequireKjywrInfoManager()->NewKjywrInfos(), "扣缴义务人列表");
    for (int i = 0; i < all->GetCount(); ++i)
      if (ComPtr<IKjywrInfo> company = all->Get(i); company && company->IsValid()) valid->Add(company.get());
    return valid;
  });
}

bool TDKDJCompanyManager::IsKnownCompany(IKjywrInfo* company) {
  if (!company) return false;
  if (FCompanyList && FCompanyList->IndexOf(company) >= 0) return true;
  ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
  return current && current.get() == company;
}

// --- the update -------------------------------------------------------------------------------

int TDKDJCompanyManager::UpdateCompanyInfo(IKjywrInfo* company, const std::string& params,
                                           IProgressView* progress) {
  return RunGuarded("TDKDJCompanyManager.UpdateCompanyInfo", FErrorInfo, kResultFail, [&] {
    if (!company) {
      Fail("TDKDJCompanyManager.UpdateCompanyInfo AKJYWR = nil，详情：", kUpdateNoCompanyMsg);
      return kResultFail;
    }
    if (!IsKnownCompany(company)) {
      FErrorInfo->SetError(kErrBusiness, kUnknownCompanyMsg);
      ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
      LogMsg("TDKDJCompanyManager.UpdateCompanyInfo 更新企业信息时传入的扣缴义务人实例异常：" +
             Format("FCompanyList.IndexOf(AKJYWR) = %d，AKJYWR <> KjywrInfo = %s，提示：%s",
                    {FCompanyList ? FCompanyList->IndexOf(company) : -1,
                     current.get() != company ? "True" : "False", kUnknownCompanyMsg}));
      return kResultFail;
    }
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    return DoUpdateCompanyInfo(company, params, view.get());
  });
}

int TDKDJCompanyManager::DoUpdateCompanyInfo(IKjywrInfo* company, const std::string& params,
                                             IProgressView* progress) {
  ComPtr<IProgressView> view = ProgressOrDefault(progress);
  view->Start(kUpdateProgressText, 100, kProgressCaption);
  ProgressGuard finish(view.get());
  return RunGuarded("TDKDJCompanyManager.DoUpdateCompanyInfo", FErrorInfo, kResultFail, [&] {
    if (!company) {
      Fail("TDKDJCompanyManager.DoUpdateCompanyInfo AKJYWR = nil，详情：", kUpdateFailedMsg);
      return kResultFail;
    }
    if (!FHDXXDownloader) {
      Fail("TDKDJCompanyManager.DoUpdateCompanyInfo FHDXXDownloader = nil，详情：", kUpdateFailedMsg);
      return kResultFail;
    }
    view->SetPosition(RandomBelow(10));
    view->SetCaption(kCheckingCaption);
    if (!FEpportalReact->BaseInfoPerfection(company)) {
      TakeError(FEpportalReact->FErrorInfo.get());
      return kResultFail;
    }

    ComPtr<IKjywrInfo> copy = CopyOf(company);
    int fetched = kResultFail;
    if (!FetchApprovedInfo(company, copy.get(), params, view.get(), fetched)) return kResultFail;
    const int position = view->GetPosition();
    view->SetPosition(position + RandomBelow(100 - position));
    view->SetCaption(kProcessingCaption);
    if (!TakeFetchedInfo(company, copy.get(), params, fetched)) return kResultFail;
    return SaveUpdatedCompany(company, copy.get(), fetched);
  });
}

bool TDKDJCompanyManager::FetchApprovedInfo(IKjywrInfo* company, IKjywrInfo* copy, const std::string& params,
                                            IProgressView* progress, int& fetched) {
  if (SameDay(company->GetHDXXTime(), Now())) {
    fetched = kResultOk;
    LogMsg(Format("TDKDJCompanyManager.DoUpdateCompanyInfo 登记序号【%s】，税号【%s】，名称【%s】当日已更新过核定信息，"
                  "本次不再更新。",
                  {company->GetDJXH(), company->GetKJYWRBM(), company->GetKJYWRMC()}));
    return true;
  }
  const std::string mediaFile = RequireBaseFuncs()->GetParam(params, kMediaFileKey);
  progress->SetPosition(RandomBelow(40));
  progress->SetCaption(kDownloadingCaption);
  if (!mediaFile.empty()) {
    fetched = FHDXXDownloader->DoImportMedia(copy, mediaFile, nullptr);
  } else if (!copy->GetDJXH().empty()) {
    fetched = FHDXXDownloader->DoDownLoad(copy, nullptr);
  } else if (IntPropOf(copy, "SBMS") == 0) {
    std::string dataDir = RequireSubAppInfo()->GetDataDir();
    if (!dataDir.empty() && dataDir.back() != '/') dataDir += '/';
    fetched = FHDXXDownloader->DoImportMedia(copy, dataDir + kRevenueMediaFile, nullptr);
  } else {
    FErrorInfo->SetError(kErrBusiness, kUpdateNoDJXHMsg);
    LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 网络申报模式更新企业信息时登记序号为空。");
    return false;
  }
  return true;
}

bool TDKDJCompanyManager::TakeFetchedInfo(IKjywrInfo* company, IKjywrInfo* copy, const std::string& params,
                                          int fetched) {
  if (fetched == kResultOk) {
    copy->SetHDXXTime(Now());
    return true;
  }
  TakeError(FHDXXDownloader->GetErrorInfo().get());
  LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 更新核定信息失败，提示：" + FErrorInfo->GetErrorMsg());
  // Approved information stored earlier lets the company go on with it; a
  // media file asked for explicitly must have been read.
  if (!IsCompanyHasHDXX(company) || params.find(kMediaFileKey) != std::string::npos) return false;
  // The company goes on with its local data: nothing of a failed answer is kept.
  copy->AssignProps(company);
  return true;
}

int TDKDJCompanyManager::SaveUpdatedCompany(IKjywrInfo* company, IKjywrInfo* copy, int downloaded) {
  const std::string stored = company->GetKJYWRBM();
  const std::string delivered = copy->GetKJYWRBM();
  const bool taxNoChanged = !SameText(delivered, stored);
  ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
  const bool isCurrent = current && current.get() == company;
  if (isCurrent && !FLoginKjywr) throw Exception(kUpdateNoLoginCompanyMsg);

  // The saved rows and the objects in memory change together or not at all: the
  // portal's refusal below undoes the save.
  TransactionScope transaction(RequireDBMechanism(), TransactionMode::kOwn);
  // A new taxpayer number waits for the portal's change tool: the rows keep the
  // stored code meanwhile. A spelling that differs only in letter case is the
  // bureau's own: the rows take it now, so that the code in memory still names them.
  if (taxNoChanged) copy->SetKJYWRBM(stored);
  copy->SetSWDJZH(copy->GetKJYWRBM());
  const bool saved = FManagHelper->SaveCompany(copy);
  if (taxNoChanged) copy->SetKJYWRBM(delivered);
  copy->SetSWDJZH(delivered);
  if (!saved) {
    TakeError(FManagHelper->GetErrorInfo().get());
    return kResultFail;
  }

  if (taxNoChanged) {
    transaction.Commit();
    if (isCurrent) {
      LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 根据全局的KjywrInfo更新企业信息");
      // The login's object keeps naming the stored rows until the change is made.
      FLoginKjywr->AssignProps(copy);
      FLoginKjywr->SetKJYWRBM(stored);
    }
    FErrorInfo->SetErrorFmt(kErrBusiness, kUpdateTaxNoChangedFmt, {stored, delivered});
    LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo " + FErrorInfo->GetErrorMsg());
    FEpportalReact->ChangeKJYWRBM(company, copy);
    Sleep(10);
    return kUpdateTaxNoChanged;
  }
  // The portal keeps a company under one spelling: it follows the bureau's too.
  const bool respelled = delivered != stored;
  if ((respelled && !FEpportalReact->BaseInfoPerfection(copy)) || !FEpportalReact->UpdateCompanyInfo(copy)) {
    TakeError(FEpportalReact->FErrorInfo.get());
    return kResultFail;
  }
  transaction.Commit();
  if (isCurrent) {
    LogMsg("TDKDJCompanyManager.DoUpdateCompanyInfo 根据全局的KjywrInfo更新企业信息");
    FLoginKjywr->AssignProps(copy);
  }
  // The other registrations of the company share its main row, and so its code.
  if (respelled) RenameRegistrations(stored, delivered);
  company->AssignProps(copy);
  FEpportalReact->RefreshFrameCompanyInfo(copy);
  // A tolerated download failure leaves the update failed, its reason kept.
  return downloaded == kResultOk ? kUpdateDone : kResultFail;
}

void TDKDJCompanyManager::RenameRegistrations(const std::string& from, const std::string& to) {
  for (int i = 0; FCompanyList && i < FCompanyList->GetCount(); ++i) {
    ComPtr<IKjywrInfo> registration = FCompanyList->Get(i);
    if (!registration || registration->GetKJYWRBM() != from) continue;
    registration->SetKJYWRBM(to);
    if (registration->GetSWDJZH() == from) registration->SetSWDJZH(to);
  }
}

bool TDKDJCompanyManager::IsCompanyHasHDXX(IKjywrInfo* company) {
  return RunGuarded("TDKDJCompanyManager.IsCompanyHasHDXX", FErrorInfo, false, [&] {
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBQuery> query = db->NewQuery(nullptr);
    if (!query) {
      Fail("TDKDJCompanyManager.IsCompanyHasHDXX 创建数据库查询接口失败，提示：", kHDXXQueryFailedMsg);
      return false;
    }
    if (!db->TableExists("PZB_NEW")) {
      Fail("TDKDJCompanyManager.IsCompanyHasHDXX 核定信息配置表不存在，提示：", kHDXXNoTableMsg);
      return false;
    }
    const int id = company ? company->GetKJYWRID() : -1;
    const std::string sql = Format(kHDXXCountSQL, {id, id});
    if (!query->OpenSQL(sql)) {
      FErrorInfo->SetError(kErrBusiness, kHDXXQueryFailedMsg);
      LogMsg(Format("TDKDJCompanyManager.IsCompanyHasHDXX 执行SQL【%s】失败，提示：%s。", {sql, kHDXXQueryFailedMsg}));
      return false;
    }
    if (query->RecordCount() != 1 || query->Eof()) return false;
    ComPtr<IDBValue> count = query->GetFields()->Get(0);
    return !count->IsNull() && count->AsInteger() > 0;
  });
}

}  // namespace vv
