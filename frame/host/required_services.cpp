/*
 * Gives the library one checked way to reach each host service: an accessor is asked for the
 * object, and the answer goes through Required together with the name that identifies it. Nothing
 * is kept here, so each call asks the accessor again and sees the state of that moment. Services
 * reached through another one are checked step by step, the outer before the inner.
 */
#include "frame/host/required_services.h"

#include "frame/accessors.h"
#include "frame/exceptions.h"
#include "frame/service_frame.h"

namespace vv {

ComPtr<IDBMechanism> RequireDBMechanism() { return Required(GetDBMechanism(), kDBMechanismName); }
ComPtr<IUIManager> RequireUIManager() { return Required(GetUIManager(), kUIManagerName); }
ComPtr<IBaseFuncs> RequireBaseFuncs() { return Required(GetBaseFuncs(), kBaseFuncsName); }
ComPtr<IBusinFuncs> RequireBusinFuncs() { return Required(GetBusinFuncs(), kBusinFuncsName); }
ComPtr<IPlatformManager> RequirePlatformManager() { return Required(GetPlatformManager(), kPlatformManagerName); }
ComPtr<ISubAppInfo> RequireSubAppInfo() { return Required(GetSubAppInfo(), kSubAppInfoName); }
ComPtr<ISysConfig> RequireSysConfig() { return Required(GetSysConfig(), kSysConfigName); }
ComPtr<IUserConfig> RequireUserConfig() { return Required(GetUserConfig(), kUserConfigName); }
ComPtr<ISBInfo> RequireSBInfo() { return Required(GetSBInfo(), kSBInfoName); }
ComPtr<INetManager> RequireNetManager() { return Required(GetNetManager(), kNetManagerName); }
// Has the same interface type as RequireNetManager, so the compiler cannot catch a mix-up of the
// two; only the accessor and the name differ.
ComPtr<INetManager> RequireTaxNetManager() {
  return Required(GlobalAccess()->GetTaxNetManager(), kTaxNetManagerName);
}
ComPtr<ICAManager> RequireCAManager() { return Required(GetCAManager(), kCAManagerName); }
ComPtr<IJsonService> RequireJsonService() { return Required(GetJsonService(), kJsonServiceName); }
ComPtr<IKjywrInfo> RequireCurrentKjywrInfo() { return Required(GetCurrentKjywrInfo(), kCurrentKjywrInfoName); }
ComPtr<IKjywrInfoManager> RequireKjywrInfoManager() {
  return Required(KjywrInfoManager(), kKjywrInfoManagerName);
}
ComPtr<ITaxNsrManager> RequireTaxNsrManager() { return Required(TaxNsrManager(), kTaxNsrManagerName); }
ComPtr<ICodeDictService> RequireCodeDictService() { return Required(CodeDictService(), kCodeDictServiceName); }
ComPtr<ICodeDict> RequireHYDict() { return Required(GetHYDict(), kHYDictName); }
ComPtr<IListService> RequireListService() { return Required(GetListService(), kListServiceName); }
// The accessor may itself raise when the report services cannot be made; that exception passes
// through before Required is reached.
ComPtr<ITaxItemManagers> RequireSB0603TaxItemList() {
  return Required(GetSB0603TaxItemList(), kSB0603TaxItemListName);
}
ComPtr<ITaxItemManager> RequireSB0603TaxItemManager() {
  return Required(GetSB0603TaxItemManager(), kSB0603TaxItemManagerName);
}
ComPtr<ITaxItemManager> RequireSB0611TaxItemManager() {
  return Required(GetSB0611TaxItemManager(), kSB0611TaxItemManagerName);
}
ComPtr<ITaxItemManager> RequireSB0636TaxItemManager() {
  return Required(GetSB0636TaxItemManager(), kSB0636TaxItemManagerName);
}
// The key is a text, not an interface, so emptiness takes the place of the null check and raises
// vv::Exception here.
std::string RequireFileKey() {
  std::string key = GlobalAccess()->GetFileKey();
  if (key.empty()) throw Exception(std::string("宿主程序未提供") + kFileKeyName + "。");
  return key;
}
ComPtr<ICodeDictOption> RequireCodeDictOption() {
  return Required(RequireCodeDictService()->GetCodeDictOption(), kCodeDictOptionName);
}

// Keeps list order and duplicates; an empty list gives an empty vector.
std::vector<ComPtr<ITaxItemManager>> RequireSB0603ListManagers() {
  std::vector<ComPtr<ITaxItemManager>> managers;
  ComPtr<ITaxItemManagers> list = RequireSB0603TaxItemList();
  for (int i = 0; i < list->GetCount(); ++i) {
    ComPtr<IInterface> item = list->GetItem(i);
    ComPtr<ITaxItemManager> manager;
    // The query's result code is not looked at: an empty entry or one without the interface leaves
    // manager null, and Required on the next line gets that null instead of the entry being
    // skipped.
    if (item) item->QueryInterface(ITaxItemManager::kIID, manager.PutVoid());
    managers.push_back(Required(manager, kSB0603TaxItemManagerName));
  }
  return managers;
}

ComPtr<ICZYManager> RequireCZYManager() { return Required(CZYManager(), kCZYManagerName); }
ComPtr<IDKDJCompanyManager> RequireDKDJCompanyManager() {
  return Required(DKDJCompanyManager(), kDKDJCompanyManagerName);
}
// The factory is checked first because GetSharedValues is called on it.
ComPtr<INamedValueList> RequireSharedValues() {
  return Required(Required(GetServiceFactory(), kServiceFactoryName)->GetSharedValues(), kSharedValuesName);
}

}  // namespace vv
