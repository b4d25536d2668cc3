// Usage statistics the library hands to the host's IRDCJManager.
#pragma once

#include <cstdint>

#include "frame/trace.h"

namespace vv {

// Records key with the milliseconds since start, a GetTickCount() value. The ticks
// are subtracted unsigned, so a wrap of the counter still gives the time spent. A
// missing or failing statistics service never fails the caller: what it raises is
// logged under owner's name.
void RecordElapsed(GuardName owner, const char* key, uint32_t start);

}  // namespace vv
