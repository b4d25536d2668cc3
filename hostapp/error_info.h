// The host's error record and the "NewErrorInfo" procedure that makes one.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

namespace vvhost {

class ErrorInfo final : public vv::Implements<vv::RefCountedObject, vv::IErrorInfo> {
 public:
  std::string GetErrorMsg() override { return msg_; }
  void SetMsg(const std::string& msg) override { msg_ = msg; }
  void Assign(vv::IErrorInfo* source) override;
  void Clear() override;
  void SetError(int code, const std::string& msg) override;
  void SetErrorFmt(int code, const std::string& fmt, const vv::FormatArgs& args) override;
  int GetErrorCode() override { return code_; }

 private:
  int code_ = 0;
  std::string msg_;
};

// The procedure offered as "NewErrorInfo": a new, empty record in *errorInfo.
void NewErrorInfoProc(void** errorInfo);

}  // namespace vvhost
