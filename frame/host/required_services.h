// The host services an operation cannot do without, each reached through one
// raising accessor with one display name: the service, never none. When the host
// answers none the accessor raises vv::Exception("宿主程序未提供" + name + "。"),
// so that the operation takes its exception path (code 1000001 through the guarded
// template) rather than calling through none.
//
// Operations that can go on without a service (a missing statistics service is
// skipped) use the Get… getters of global_access_intf.h and test for none.
#pragma once

#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/ca_intf.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/czy_mgr_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/platform_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/service_factory_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/host/tax_nsr_intf.h"
#include "frame/host/ui_manager_intf.h"

namespace vv {

// The one display name of each service, as the messages show it.
inline constexpr const char* kDBMechanismName = "数据库接口";
inline constexpr const char* kUIManagerName = "用户界面接口";
inline constexpr const char* kBaseFuncsName = "基础函数接口";
inline constexpr const char* kBusinFuncsName = "业务函数接口";
inline constexpr const char* kPlatformManagerName = "平台管理接口";
inline constexpr const char* kSubAppInfoName = "子应用信息接口";
inline constexpr const char* kSysConfigName = "系统配置接口";
inline constexpr const char* kUserConfigName = "用户配置接口";
inline constexpr const char* kSBInfoName = "申报信息接口";
inline constexpr const char* kNetManagerName = "网络管理接口";
inline constexpr const char* kTaxNetManagerName = "税务网络接口";
inline constexpr const char* kCAManagerName = "证书管理接口";
inline constexpr const char* kJsonServiceName = "JSON服务接口";
inline constexpr const char* kCurrentKjywrInfoName = "当前扣缴义务人";
inline constexpr const char* kKjywrInfoManagerName = "扣缴义务人信息管理接口";
inline constexpr const char* kTaxNsrManagerName = "纳税人管理接口";
inline constexpr const char* kCodeDictServiceName = "编码字典接口";
inline constexpr const char* kHYDictName = "行业代码字典";
inline constexpr const char* kListServiceName = "列表服务接口";
inline constexpr const char* kSB0603TaxItemListName = "SB0603税目管理列表";
inline constexpr const char* kSB0603TaxItemManagerName = "SB0603税目管理接口";
inline constexpr const char* kSB0611TaxItemManagerName = "SB0611税目管理接口";
inline constexpr const char* kSB0636TaxItemManagerName = "SB0636税目管理接口";
inline constexpr const char* kFileKeyName = "文件密钥";
inline constexpr const char* kCZYManagerName = "操作员信息管理接口";
inline constexpr const char* kDKDJCompanyManagerName = "企业管理接口";
inline constexpr const char* kServiceFactoryName = "服务工厂";
inline constexpr const char* kSharedValuesName = "共享变量表";
inline constexpr const char* kCodeDictOptionName = "编码字典选项";

ComPtr<IDBMechanism> RequireDBMechanism();
ComPtr<IUIManager> RequireUIManager();
ComPtr<IBaseFuncs> RequireBaseFuncs();
ComPtr<IBusinFuncs> RequireBusinFuncs();
ComPtr<IPlatformManager> RequirePlatformManager();
ComPtr<ISubAppInfo> RequireSubAppInfo();
ComPtr<ISysConfig> RequireSysConfig();
ComPtr<IUserConfig> RequireUserConfig();
ComPtr<ISBInfo> RequireSBInfo();
ComPtr<INetManager> RequireNetManager();
ComPtr<INetManager> RequireTaxNetManager();
ComPtr<ICAManager> RequireCAManager();
ComPtr<IJsonService> RequireJsonService();
// The current company; none raises "宿主程序未提供当前扣缴义务人。".
ComPtr<IKjywrInfo> RequireCurrentKjywrInfo();
ComPtr<IKjywrInfoManager> RequireKjywrInfoManager();
ComPtr<ITaxNsrManager> RequireTaxNsrManager();
ComPtr<ICodeDictService> RequireCodeDictService();
ComPtr<ICodeDict> RequireHYDict();
ComPtr<IListService> RequireListService();
ComPtr<ITaxItemManagers> RequireSB0603TaxItemList();
ComPtr<ITaxItemManager> RequireSB0603TaxItemManager();
ComPtr<ITaxItemManager> RequireSB0611TaxItemManager();
ComPtr<ITaxItemManager> RequireSB0636TaxItemManager();
// The key of the host's file decryption (IGlobalAccess::GetFileKey); an empty key
// raises "宿主程序未提供文件密钥。" before anything is deciphered with it.
std::string RequireFileKey();
// The code dictionary's option, reached through RequireCodeDictService.
ComPtr<ICodeDictOption> RequireCodeDictOption();

// The tax-item managers of form SB0603's list, in list order; a missing list or
// an entry that is no tax-item manager raises as the accessors above do.
std::vector<ComPtr<ITaxItemManager>> RequireSB0603ListManagers();

ComPtr<ICZYManager> RequireCZYManager();
ComPtr<IDKDJCompanyManager> RequireDKDJCompanyManager();
// The factory's process-wide named values; no factory or no list raises.
ComPtr<INamedValueList> RequireSharedValues();

}  // namespace vv
