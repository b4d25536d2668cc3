/*
 * Passes each call straight on to the platform shim's message processing.
 */
#include "frame/message_loop.h"

#include "platform/platform.h"

namespace vv {

void ProcessMessages() { vvp_process_messages(); }

}  // namespace vv
