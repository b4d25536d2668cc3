// The host's message loop: long operations let it run between their steps, so
// that the client's window stays responsive. Without a hook installed by the host
// it does nothing.
#pragma once

namespace vv {

void ProcessMessages();

}  // namespace vv
