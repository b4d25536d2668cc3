// A clock standing still at a time the test sets, so that the times an operation
// stamps are known. Installed for the life of the object.
#pragma once

#include <cstdint>

#include "frame/clock.h"
#include "frame/text/dates.h"

namespace vvtest {

class FixedClock final : public vv::Clock {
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
