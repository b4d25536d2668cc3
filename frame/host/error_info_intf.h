// The error record: made by the host (NewErrorInfo), owned by every manager and
// worker object; the host reads it through each service's GetErrorInfo.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/text/format.h"

namespace vv {

struct IErrorInfo : IInterface {
  static constexpr Guid kIID = "{47E59546-745A-4695-BB19-1B2166794D00}"_guid;
  using Parent = IInterface;

  virtual std::string GetErrorMsg() = 0;
  // Stores a message alone; the code stays as it is.
  virtual void SetMsg(const std::string& msg) = 0;
  // Takes source's code and message.
  virtual void Assign(IErrorInfo* source) = 0;
  // Code 0 and the empty message.
  virtual void Clear() = 0;
  virtual void SetError(int code, const std::string& msg) = 0;
  // The message formatted by Format from fmt and args, stored with code.
  virtual void SetErrorFmt(int code, const std::string& fmt, const FormatArgs& args) = 0;
  // The stored code (the host's reader; Assign copies it).
  virtual int GetErrorCode() = 0;
};

}  // namespace vv
