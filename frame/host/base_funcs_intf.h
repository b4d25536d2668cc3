// The host's helper functions: parameter strings, temporary files, dates,
// decryption and unzipping (IBaseFuncs), request files and the parameter table
// (IBusinFuncs).
#pragma once

#include <string>

#include "frame/com.h"

namespace vv {

struct IBaseFuncs : IInterface {
  static constexpr Guid kIID = "{D8794A99-DD94-4EBD-9AD1-971071DA26DF}"_guid;
  using Parent = IInterface;
};

struct IBusinFuncs : IInterface {
  static constexpr Guid kIID = "{FCA5C80E-2DB8-463B-9B1C-B75363F005B3}"_guid;
  using Parent = IInterface;

  // Makes value the one row of the parameter table CSB under the type cslx (CSZ),
  // with the sub-application code and description beside it; rows of that type
  // that stood before are replaced, all in one transaction. True when the row was
  // written; on False the table is as it was. Never raises.
  virtual bool WriteParam(const std::string& cslx, const std::string& code,
                          const std::string& value, const std::string& description) = 0;
};

}  // namespace vv
