// Error records made by the host.
#pragma once

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

namespace vv {

// The C-level procedure the host offers as "NewErrorInfo": it stores a new record,
// with a reference the caller owns, in *errorInfo.
using NewErrorInfoProc = void (*)(void** errorInfo);

// A new error record from the host's "NewErrorInfo" procedure. The procedure is
// asked of the factory at the first call and kept until unload; raises
// vv::Exception when the factory offers none or the procedure answers no record.
ComPtr<IErrorInfo> NewErrorInfo();

inline constexpr const char* kNoNewErrorInfoMessage = "宿主程序未提供NewErrorInfo过程，无法创建错误信息对象。";
inline constexpr const char* kNoErrorInfoRecordMessage = "宿主程序的NewErrorInfo过程未返回错误信息对象。";

}  // namespace vv
