// The one clock of the library: wall time, a steady tick count and sleeping. Tests
// replace it to set the date or to run the waits at once.
#pragma once

#include <cstdint>

#include "frame/text/dates.h"

namespace vv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall time as a TDateTime.
  virtual TDateTime Now() = 0;
  // Milliseconds from some fixed start, never going back.
  virtual uint32_t GetTickCount() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// The installed clock (the system's unless a test installed its own).
Clock& CurrentClock();
// Installs clock (not owned) in place of the system's; nullptr puts the system's back.
void SetClock(Clock* clock);

inline TDateTime Now() { return CurrentClock().Now(); }
TDateTime Date();  // today at 00:00
inline uint32_t GetTickCount() { return CurrentClock().GetTickCount(); }
inline void Sleep(uint32_t milliseconds) { CurrentClock().Sleep(milliseconds); }

}  // namespace vv
