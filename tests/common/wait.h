// Waiting for a definite signal: what another process or thread does shows in
// time, so a test waits until the condition holds, never a fixed while.
#pragma once

#include <chrono>
#include <thread>

namespace vvtest {

// True as soon as condition() holds; false when it still does not after timeout.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vvtest
