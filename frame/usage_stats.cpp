/*
 * Hands elapsed times to the host's statistics manager as decimal text.
 */
#include "frame/usage_stats.h"

#include <string>

#include "frame/clock.h"
#include "frame/host/rdcj_intf.h"

namespace vv {

void RecordElapsed(GuardName owner, const char* key, uint32_t start) {
  RunUntraced(owner, nullptr, [&] {
    // Across a counter wrap, start 4294967290 and tick 10 record "16".
    if (ComPtr<IRDCJManager> rdcj = RDCJManager()) rdcj->Record(key, std::to_string(GetTickCount() - start));
  });
}

}  // namespace vv
