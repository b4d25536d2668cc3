// The host's taxpayer (employee) register of the current company.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/progress_view_intf.h"
#include "frame/items.h"

namespace vv {

struct ITaxNsrManager : IInterface {
  static constexpr Guid kIID = "{523BB025-5142-4072-9513-CB89218CAE6A}"_guid;
  using Parent = IInterface;

  // The reason of the last failed Reload, Load or SetSDYF.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // The loaded taxpayers; the library reads only their count.
  virtual ComPtr<IItems> GetNsrList() = 0;
  // Loads the taxpayers again for the income month sdyf; 0 on success.
  virtual int Reload(const std::string& sdyf) = 0;
  // Loads the taxpayers of the current company; params passes through in and out,
  // progress may be none. 0 on success.
  virtual int Load(std::string& params, IProgressView* progress) = 0;
  // Forgets what was loaded, ready for Load.
  virtual void Init() = 0;
  // The taxpayers' income month; 0 when it was changed.
  virtual int SetSDYF(const std::string& sdyf) = 0;
};

// The host's taxpayer manager; none after one log line when the host cannot make it.
ComPtr<ITaxNsrManager> TaxNsrManager();

}  // namespace vv
