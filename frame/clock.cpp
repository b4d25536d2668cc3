/*
 * Serves the library's wall time, ticks and sleeping from one replaceable clock. Each call through
 * CurrentClock reads the atomic pointer afresh, so SetClock takes effect on the next call.
 */
#include "frame/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "frame/frame_state.h"

namespace vv {
namespace {

class SystemClock final : public Clock {
 public:
  TDateTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // tm_sec can be 60 in a leap second; the cap keeps it within 0 to 59.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                      static_cast<int>(ts.tv_nsec / 1000000));
  }
  uint32_t GetTickCount() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // The cast keeps the low 32 bits, so measure spans by unsigned subtraction.
    return static_cast<uint32_t>(ms.count());
  }
  void Sleep(uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& CurrentClock() {
  Clock* c = installed.load();
  return c ? *c : FrameOwned<SystemClock>();
}

void SetClock(Clock* clock) { installed.store(clock); }

TDateTime Date() { return DateOf(Now()); }

}  // namespace vv
