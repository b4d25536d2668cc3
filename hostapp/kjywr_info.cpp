#include "hostapp/kjywr_info.h"

#include <algorithm>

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

KjywrInfoManager::KjywrInfoManager() : all(vv::Make<TKjywrInfos>()) {}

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
  return vv::Make<TKjywrInfo>();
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
  ComPtr<vv::IKjywrInfo> info = vv::Make<TKjywrInfo>();
  info->SetKJYWRID(id);
  info->SetKJYWRBM(code);
  info->SetSWDJZH(code);
  info->SetKJYWRMC(name);
  info->SetValid(true);
  all->Add(info.get());
  return info;
}

}  // namespace vvhost
