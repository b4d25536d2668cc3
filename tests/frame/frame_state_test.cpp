// The frame's state: one object per type, kept until the unload ends them in the
// reverse order of their making, and made afresh after it.
#include "frame/frame_state.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "frame/service_frame.h"

namespace {

std::vector<std::string>& Ended() {
  static std::vector<std::string> ended;  // the test's own record, outside the library
  return ended;
}

struct First {
  int value = 0;
  ~First() { Ended().push_back("first"); }
};
struct Second {
  std::string text;
  ~Second() { Ended().push_back("second"); }
};

TEST(FrameState, OneObjectPerTypeUntilTheUnloadEndsThemLastMadeFirst) {
  vv::FrameUnload();  // a state of earlier tests ends here
  Ended().clear();
  vv::FrameOwned<First>().value = 7;
  vv::FrameOwned<Second>().text = "kept";
  EXPECT_EQ(&vv::FrameOwned<First>(), &vv::FrameOwned<First>());
  EXPECT_EQ(vv::FrameOwned<First>().value, 7);
  EXPECT_EQ(vv::FrameOwned<Second>().text, "kept");

  vv::FrameUnload();
  EXPECT_EQ(Ended(), (std::vector<std::string>{"second", "first"}));
  // After the unload a new state starts from scratch.
  EXPECT_EQ(vv::FrameOwned<First>().value, 0);
  EXPECT_EQ(vv::FrameOwned<Second>().text, "");
  vv::FrameUnload();
}

TEST(FrameState, ThreadsAskingAtOnceShareOneObject) {
  vv::FrameUnload();
  struct Shared {
    int value = 0;
  };
  std::vector<Shared*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &vv::FrameOwned<Shared>(); });
  for (std::thread& t : threads) t.join();
  for (Shared* s : seen) EXPECT_EQ(s, seen[0]);
  vv::FrameUnload();
}

}  // namespace
