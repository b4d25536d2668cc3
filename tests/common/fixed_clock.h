// A clock that stands still, and its installation for one scope: tests set the
// date and time the library reads, and waits through the clock return at once.
//
//   vvtest::FixedClock clock{vv::EncodeDate(2024, 5, 17)};
//   vvtest::ClockScope use(clock);   // the system's clock again at scope end
#pragma once

#include <cstdint>

#include "frame/clock.h"

namespace vvtest {

class FixedClock : public vv::Clock {
 public:
  FixedClock() = default;
  explicit FixedClock(vv::TDateTime at) : now(at) {}
  vv::TDateTime Now() override { return now; }
  uint32_t GetTickCount() override { return ticks; }
  void Sleep(uint32_t) override {}

  // What Now and GetTickCount answer; tests move them as they need.
  vv::TDateTime now = 0;
  uint32_t ticks = 0;
};

// Installs clock (not owned) in place of the system's until the scope ends.
class ClockScope {
 public:
  explicit ClockScope(vv::Clock& clock) { vv::SetClock(&clock); }
  ~ClockScope() { vv::SetClock(nullptr); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;
};

}  // namespace vvtest
