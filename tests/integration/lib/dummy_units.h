// The service names of the dummy units of the test library, in table order.
#pragma once

namespace vvtest {

inline constexpr const char* kDummyFirst = "{11111111-0000-0000-0000-000000000001}";
inline constexpr const char* kDummySecond = "{11111111-0000-0000-0000-000000000002}";
inline constexpr const char* kDummyAfterRaise = "{11111111-0000-0000-0000-000000000003}";

}  // namespace vvtest
