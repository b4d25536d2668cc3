// Declarations: the host's declaration information and income month (ISBInfo),
// and the texts of the declaration states.
#pragma once

#include <string>

#include "frame/com.h"

namespace vv {

struct ISBInfo : IInterface {
  static constexpr Guid kIID = "{55925013-0714-4910-B15F-CBB9AAB954F9}"_guid;
  using Parent = IInterface;
};

// The text of a declaration state ("待申报" for 3 ...); the empty text for a state
// without one (2, -1 and every number outside the table).
std::string DeclareStatusText(int status);

}  // namespace vv
