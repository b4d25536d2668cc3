/*
 * Holds one error code with its message, replaced together by SetError and copied from another
 * record by Assign.
 */
#include "hostapp/error_info.h"

namespace vvhost {

void ErrorInfo::Assign(vv::IErrorInfo* source) {
  if (!source) {
    Clear();
    return;
  }
  code_ = source->GetErrorCode();
  msg_ = source->GetErrorMsg();
}

void ErrorInfo::Clear() {
  code_ = 0;
  msg_.clear();
}

void ErrorInfo::SetError(int code, const std::string& msg) {
  code_ = code;
  msg_ = msg;
}

void ErrorInfo::SetErrorFmt(int code, const std::string& fmt, const vv::FormatArgs& args) {
  SetError(code, vv::Format(fmt, args));
}

// Detach hands the new reference to the caller, who must release it; an old pointer in *errorInfo
// is overwritten unreleased.
void NewErrorInfoProc(void** errorInfo) {
  if (!errorInfo) return;
  *errorInfo = static_cast<vv::IErrorInfo*>(vv::Make<ErrorInfo>().Detach());
}

}  // namespace vvhost
