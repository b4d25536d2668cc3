// Certificates: the host's certificate checks (ICAManager) and the Shanghai
// certificate authority's security check before a login (ISHCAManager).
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

struct IKjywrInfo;

struct ICAManager : IInterface {
  static constexpr Guid kIID = "{D8DF8976-2150-4B05-8950-BEA1A9A8B2A1}"_guid;
  using Parent = IInterface;

  // Checks the declaration password of the current company: 0 accepted, any other
  // value refused with the reason in message. The password is never kept.
  virtual int CheckSBMM(const std::string& password, std::string& message) = 0;
  // Ends the check begun by CheckSBMM; done True when the caller has finished.
  virtual void EndSBMMCheck(bool done) = 0;
};

struct ISHCAManager : IInterface {
  static constexpr Guid kIID = "{8D2B8DD8-3DC9-4414-B137-7CB7C4674727}"_guid;
  using Parent = IInterface;

  // The reason of the last failed check.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Checks the company's certificate before it logs in, showing progress on view;
  // 0 passed, -1 refused (the login stops), any other value let through, with the
  // reason in GetErrorInfo when it is not 0.
  virtual int SecurityCheck(IKjywrInfo* company, IProgressView* view) = 0;
};

// The host's SH-CA manager; none after one log line when the host cannot make it.
ComPtr<ISHCAManager> SHCAManager();

}  // namespace vv
