#include "hostapp/kjywr_info.h"

#include <algorithm>

#include "frame/error_codes.h"
#include "hostapp/error_info.h"

namespace vvhost {

template <class Pred>
int TKjywrInfos::FindIndex(Pred pred) {
  for (int i = 0; i < GetCount(); ++i) {
    ComPtr<vv::IKjywrInfo> info = Get(i);
    if (info && pred(*info)) return i;
  }
  return -1;
}

int TKjywrInfos::IndexOfID(int id) {
  return FindIndex([&](vv::IKjywrInfo& info) { return info.GetKJYWRID() == id; });
}

int TKjywrInfos::IndexOfCode(const std::string& code) {
  return FindIndex([&](vv::IKjywrInfo& info) { return info.GetKJYWRBM() == code; });
}

int TKjywrInfos::IndexOf(vv::IKjywrInfo* target) {
  return FindIndex([&](vv::IKjywrInfo& info) { return &info == target; });
}

ComPtr<vv::IKjywrInfo> TKjywrInfos::GetByKey(const std::string& taxNo) {
  int index = IndexOfCode(taxNo);
  if (index < 0) index = FindIndex([&](vv::IKjywrInfo& info) { return info.GetSWDJZH() == taxNo; });
  return Get(index);
}

ComPtr<vv::IErrorInfo> TKjywrInfo::GetErrorInfo() {
  if (!errorInfo_) errorInfo_ = vv::Make<ErrorInfo>();
  return errorInfo_;
}

int TKjywrInfo::LoadByKJYWRID() {
  GetErrorInfo()->Clear();
  std::shared_ptr<CompanyStore> store = store_.lock();
  if (store) store->calls.Note("LoadByKJYWRID", {std::to_string(FKJYWRID)});
  if (store && store->loadResult != 0) {
    errorInfo_->SetError(vv::kErrBusiness, "扣缴义务人信息读取失败。");
    return store->loadResult;
  }
  ComPtr<vv::IKjywrInfo> stored = store ? store->all->Get(store->all->IndexOfID(FKJYWRID)) : nullptr;
  if (!stored) {
    errorInfo_->SetError(vv::kErrBusiness, "未找到扣缴义务人ID为" + std::to_string(FKJYWRID) + "的企业。");
    return -1;
  }
  if (stored.get() != static_cast<vv::IKjywrInfo*>(this)) AssignProps(stored.get());
  return 0;
}

int TKjywrInfo::Save(int) {
  std::shared_ptr<CompanyStore> store = store_.lock();
  if (store) store->calls.Note("Save", {std::to_string(FKJYWRID), FKJYWRBM});
  if (store && store->plainSaveResult != 0) {
    GetErrorInfo()->SetError(vv::kErrBusiness, "扣缴义务人信息保存失败。");
    return store->plainSaveResult;
  }
  return Store(store);
}

void TKjywrInfo::ResetRecord() {
  ClearProps();
  FKJYWRID = -1;
  FOnlineFlag = false;
  FDJXHFlag.clear();
  FBTFDWList.clear();
  FDownloadFlag = 0;
  FRegionCode.clear();
  FNSRZT_MC.clear();
  FHDXXTime = 0;
}

int TKjywrInfo::SaveWithParams(const std::string& params) {
  std::shared_ptr<CompanyStore> store = store_.lock();
  if (store) store->calls.Note("SaveWithParams", {std::to_string(FKJYWRID), FKJYWRBM, params});
  if (store && store->saveResult != 0) {
    GetErrorInfo()->SetError(vv::kErrBusiness, "扣缴义务人信息保存失败。");
    return store->saveResult;
  }
  return Store(store);
}

int TKjywrInfo::Store(const std::shared_ptr<CompanyStore>& store) {
  GetErrorInfo()->Clear();
  if (!store) {
    errorInfo_->SetError(vv::kErrBusiness, "扣缴义务人信息保存失败。");
    return -1;
  }
  ComPtr<vv::IKjywrInfo> stored = store->all->Get(store->all->IndexOfID(FKJYWRID));
  if (!stored) {
    auto copy = vv::Make<TKjywrInfo>();
    copy->AssignProps(static_cast<vv::IKjywrInfo*>(this));
    copy->SetStore(store_);
    store->all->Add(static_cast<vv::IKjywrInfo*>(copy.get()));
  } else if (stored.get() != static_cast<vv::IKjywrInfo*>(this)) {
    stored->AssignProps(static_cast<vv::IKjywrInfo*>(this));
  }
  return 0;
}

KjywrInfoManager::KjywrInfoManager() : all(vv::Make<TKjywrInfos>()) { store->all = all; }

ComPtr<vv::IKjywrInfos> KjywrInfoManager::GetAll() {
  Note("GetAll");
  return all;
}

int KjywrInfoManager::Reload() {
  Note("Reload");
  return reloadResult;
}

ComPtr<vv::IKjywrInfo> KjywrInfoManager::NewKjywrInfo() {
  Note("NewKjywrInfo");
  auto info = vv::Make<TKjywrInfo>();
  info->SetStore(store);
  return info;
}

ComPtr<vv::IKjywrInfos> KjywrInfoManager::NewKjywrInfos() {
  Note("NewKjywrInfos");
  return vv::Make<TKjywrInfos>();
}

int KjywrInfoManager::SaveAll() {
  Note("SaveAll");
  return saveAllResult;
}

int KjywrInfoManager::FindByTaxNo(ComPtr<vv::IKjywrInfos>& list, const std::string& taxNo, int flag) {
  Note("FindByTaxNo", {taxNo, std::to_string(flag)});
  if (findResult != 0) return findResult;
  if (list)
    list->Clear();
  else
    list = vv::Make<TKjywrInfos>();
  for (int i = 0; i < all->GetCount(); ++i) {
    ComPtr<vv::IKjywrInfo> info = all->Get(i);
    if (taxNo.empty() || info->GetSWDJZH() == taxNo || info->GetKJYWRBM() == taxNo)
      list->Add(info.get());
  }
  return 0;
}

int KjywrInfoManager::GetMaxKJYWRID() {
  Note("GetMaxKJYWRID");
  int most = 0;
  for (int i = 0; i < all->GetCount(); ++i) most = std::max(most, all->Get(i)->GetKJYWRID());
  return most;
}

int KjywrInfoManager::CheckEnterCompany(std::string& reason) {
  Note("CheckEnterCompany");
  reason = checkEnterReason;
  return checkEnterResult;
}

ComPtr<vv::IKjywrInfo> KjywrInfoManager::AddCompany(int id, const std::string& code,
                                                    const std::string& name) {
  auto info = vv::Make<TKjywrInfo>();
  info->SetStore(store);
  info->SetKJYWRID(id);
  info->SetKJYWRBM(code);
  info->SetSWDJZH(code);
  info->SetKJYWRMC(name);
  info->SetValid(true);
  all->Add(static_cast<vv::IKjywrInfo*>(info.get()));
  return info;
}

}  // namespace vvhost
