#include "hostapp/kjywr_info.h"

#include <algorithm>

#include "frame/error_codes.h"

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

int MemoryKjywrStore::Save(TKjywrInfo& record, const std::string& params, std::string& error) {
  Note("Save", {std::to_string(record.GetKJYWRID()), record.GetKJYWRBM(), params});
  const int failing = saveResult != 0 ? saveResult : params.empty() ? 0 : saveWithParamsResult;
  if (failing != 0) {
    error = failMsg;
    return failing;
  }
  // A copy of its own, so that the store holds no record that holds the store.
  ComPtr<TKjywrInfo> copy = vv::Make<TKjywrInfo>();
  copy->AssignProps(static_cast<vv::IKjywrInfo*>(&record));
  rows_[record.GetKJYWRID()] = copy;
  return 0;
}

int MemoryKjywrStore::Load(TKjywrInfo& record, std::string& error) {
  Note("Load", {std::to_string(record.GetKJYWRID())});
  auto it = rows_.find(record.GetKJYWRID());
  if (loadResult != 0 || it == rows_.end()) {
    error = loadResult != 0 ? failMsg : "未找到企业ID为" + std::to_string(record.GetKJYWRID()) + "的企业信息。";
    return loadResult != 0 ? loadResult : -1;
  }
  record.AssignProps(static_cast<vv::IKjywrInfo*>(it->second.get()));
  return 0;
}

ComPtr<TKjywrInfo> MemoryKjywrStore::Stored(int id) const {
  auto it = rows_.find(id);
  return it == rows_.end() ? nullptr : it->second;
}

int TKjywrInfo::Save(int) { return SaveWithParams(""); }

int TKjywrInfo::SaveWithParams(const std::string& params) {
  errorInfo_->Clear();
  std::string error = "宿主程序没有企业信息存储。";
  const int result = store_ ? store_->Save(*this, params, error) : -1;
  if (result != 0) errorInfo_->SetError(vv::kErrBusiness, error);
  return result;
}

int TKjywrInfo::LoadByKJYWRID() {
  errorInfo_->Clear();
  std::string error = "宿主程序没有企业信息存储。";
  const int result = store_ ? store_->Load(*this, error) : -1;
  if (result != 0) errorInfo_->SetError(vv::kErrBusiness, error);
  return result;
}

KjywrInfoManager::KjywrInfoManager() : all(vv::Make<TKjywrInfos>()), store(std::make_shared<MemoryKjywrStore>()) {}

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
  ComPtr<TKjywrInfo> info = vv::Make<TKjywrInfo>();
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
  ComPtr<TKjywrInfo> info = vv::Make<TKjywrInfo>();
  info->SetStore(store);
  info->SetKJYWRID(id);
  info->SetKJYWRBM(code);
  info->SetSWDJZH(code);
  info->SetKJYWRMC(name);
  info->SetValid(true);
  all->Add(static_cast<vv::IKjywrInfo*>(info.get()));
  std::string error;
  store->Save(*info, "", error);  // a local company is a stored one
  return info;
}

}  // namespace vvhost
