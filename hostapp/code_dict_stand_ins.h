// The host's stand-ins for the code dictionaries: the economic-type and industry
// code tables, the dictionary option and the dictionary service that reloads them.
#pragma once

#include <map>
#include <string>

#include "frame/host/code_dict_intf.h"
#include "hostapp/error_info.h"
#include "hostapp/stand_in.h"

namespace vvhost {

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

}  // namespace vvhost
