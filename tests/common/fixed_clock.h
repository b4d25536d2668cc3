// A clock standing still at a time the test sets, so that the times an operation
// stamps are known and waits through the clock return at once. Installed in place
// of the system's for the life of the object (the system's again at its end).
//
//   vvtest::FixedClock clock{vv::EncodeDate(2024, 5, 17)};
//   clock.now += 1.0 / 86400;   // a second later
#pragma once

#include <cstdint>

#include "frame/clock.h"
#include "frame/text/dates.h"

namespace vvtest {

class FixedClock : public vv::Clock {
 public:
  explicit FixedClock(vv::TDateTime at) : now(at) { vv::SetClock(this); }
  ~FixedClock() override { vv::SetClock(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  vv::TDateTime Now() override { return now; }
  uint32_t GetTickCount() override { return 0; }
  void Sleep(uint32_t) override {}

  vv::TDateTime now;
};

}  // namespace vvtest
