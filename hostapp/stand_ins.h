// The host's stand-ins for the services the library reaches through the global
// access and the factory. Each holds state a test can set and records the calls it
// got ("Name(arg, ...)"), so that a test can script the host and assert on what the
// library asked. Services whose operations the library does not call yet are empty;
// they grow as the library comes to call them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/com.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/ca_intf.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/rdcj_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/host/tax_nsr_intf.h"
#include "frame/host/ui_manager_intf.h"
#include "hostapp/error_info.h"

namespace vvhost {

using vv::ComPtr;

// The calls a stand-in got, in order, each written "Name(arg, ...)".
class CallLog {
 public:
  void Note(const std::string& name, const std::vector<std::string>& args = {});
  const std::vector<std::string>& Calls() const { return calls_; }
  // How many calls of name (any arguments) were recorded.
  int Count(const std::string& name) const;
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};

template <class I>
class StandIn : public vv::Implements<vv::RefCountedObject, I>, public CallLog {};

class UIManager final : public StandIn<vv::IUIManager> {};
class BaseFuncs final : public StandIn<vv::IBaseFuncs> {};
class SubAppInfo final : public StandIn<vv::ISubAppInfo> {};
class SysConfig final : public StandIn<vv::ISysConfig> {};
class UserConfig final : public StandIn<vv::IUserConfig> {};
class SBInfo final : public StandIn<vv::ISBInfo> {};
class NetManager final : public StandIn<vv::INetManager> {};
class JsonService final : public StandIn<vv::IJsonService> {};
class CAManager final : public StandIn<vv::ICAManager> {};

// A code table: names by code.
class CodeDict final : public StandIn<vv::ICodeDict> {
 public:
  std::string GetName(const std::string& code) override;

  std::map<std::string, std::string> names;
};

class CodeDictOption final : public StandIn<vv::ICodeDictOption> {
 public:
  bool GetOptionValue() override { return value; }

  bool value = false;
};

class CodeDictService final : public StandIn<vv::ICodeDictService> {
 public:
  CodeDictService();

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  ComPtr<vv::ICodeDict> GetJJLXDict() override;
  ComPtr<vv::ICodeDict> GetHYDict() override;
  ComPtr<vv::ICodeDictOption> GetCodeDictOption() override;
  int Reload(int flag) override;

  ComPtr<CodeDict> jjlx;
  ComPtr<CodeDict> hy;
  ComPtr<CodeDictOption> option;
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  int reloadResult = 0;
};

// Usage statistics: every record kept as key and value.
class RDCJManager final : public StandIn<vv::IRDCJManager> {
 public:
  void Record(const std::string& key, const std::string& value) override;

  std::vector<std::pair<std::string, std::string>> records;
};

class TaxNsrManager final : public StandIn<vv::ITaxNsrManager> {
 public:
  TaxNsrManager();

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  ComPtr<vv::IItems> GetNsrList() override { return nsrList; }
  int Reload(const std::string& sdyf) override;
  int Load(std::string& params, vv::IProgressView* progress) override;
  void Init() override;
  int SetSDYF(const std::string& sdyf) override;

  ComPtr<vv::IItems> nsrList;
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  std::string sdyf;                  // the month of the last SetSDYF or Reload
  int reloadResult = 0;
  int loadResult = 0;
  int setSDYFResult = 0;
};

// Report services: each getter answers what the test put in its slot (none at first).
class ReportManageService final : public StandIn<vv::IReportManageService> {
 public:
  ComPtr<vv::ITaxItemManagers> GetSB0603TaxItemList() override;
  ComPtr<vv::ITaxItemManager> GetSB0603TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetRegionalTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSB0611TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSB0636TaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetAgentOptionTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetSwitchedTaxItemManager() override;
  ComPtr<vv::ITaxItemManager> GetMenuSwitchedTaxItemManager() override;
  // The manager put under id's text form in byId, or none.
  ComPtr<vv::ITaxItemManager> GetTaxItemManager(const vv::Guid& id) override;

  ComPtr<vv::ITaxItemManagers> sb0603List;
  ComPtr<vv::ITaxItemManager> sb0603, regional, sb0611, sb0636, agentOption, switched, menuSwitched;
  std::map<std::string, ComPtr<vv::ITaxItemManager>> byId;

 private:
  ComPtr<vv::ITaxItemManager> Slot(const char* name, const ComPtr<vv::ITaxItemManager>& slot);
};

class SHCAManager final : public StandIn<vv::ISHCAManager> {
 public:
  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  // Records the company's KJYWRBM (empty without one) and answers checkResult.
  int SecurityCheck(vv::IKjywrInfo* company, vv::IProgressView* view) override;

  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  int checkResult = 0;
};

}  // namespace vvhost
