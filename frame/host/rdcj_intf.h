// Usage statistics: the library records what happened as key and value; nothing is
// read back.
#pragma once

#include <string>

#include "frame/com.h"

namespace vv {

struct IRDCJManager : IInterface {
  static constexpr Guid kIID = "{D8D1919B-676E-4CA0-AD05-1C32CB59DB79}"_guid;
  using Parent = IInterface;

  // Records one statistic ("isFirstLogin" = "True" ...); never fails to the caller.
  virtual void Record(const std::string& key, const std::string& value) = 0;
};

// The host's usage statistics; none after one log line when the host cannot make it.
ComPtr<IRDCJManager> RDCJManager();

}  // namespace vv
