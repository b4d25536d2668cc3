// The host's code dictionary: the tables of registration types and industries and
// the dictionary's options.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

namespace vv {

// One code table.
struct ICodeDict : IInterface {
  static constexpr Guid kIID = "{A52681E0-D3FB-44AB-A134-809E2A250AFA}"_guid;
  using Parent = IInterface;

  // The name of code, or the empty text when the table has no such code.
  virtual std::string GetName(const std::string& code) = 0;
};

// An option of the dictionary that switches a menu rule.
struct ICodeDictOption : IInterface {
  static constexpr Guid kIID = "{0605EBE1-1D38-4763-B6A6-0C4D51441A79}"_guid;
  using Parent = IInterface;

  virtual bool GetOptionValue() = 0;
};

struct ICodeDictService : IInterface {
  static constexpr Guid kIID = "{5E66734C-D7F6-412E-BB11-75A736E78733}"_guid;
  using Parent = IInterface;

  // The reason of the last failed Reload.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // The table of registration types (JJLX codes).
  virtual ComPtr<ICodeDict> GetJJLXDict() = 0;
  // The table of industries (HYDM codes).
  virtual ComPtr<ICodeDict> GetHYDict() = 0;
  virtual ComPtr<ICodeDictOption> GetCodeDictOption() = 0;
  // Reads the tables again (the library passes 0); 0 on success, else the reason
  // is in GetErrorInfo.
  virtual int Reload(int flag) = 0;
};

// The host's code dictionary; raises vv::Exception "创建编码字典访问接口失败！" when
// the host cannot make it.
ComPtr<ICodeDictService> CodeDictService();

// CodeDictService(), then its operation of the same name; failures of the accessor
// pass to the caller.
ComPtr<ICodeDict> GetJJLXDict();
ComPtr<ICodeDict> GetHYDict();
ComPtr<ICodeDictOption> GetCodeDictOption();

}  // namespace vv
