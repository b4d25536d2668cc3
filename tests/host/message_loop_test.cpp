/*
 * Checks that each ProcessMessages call runs the hook once while a MessageLoopHook is in scope,
 * and otherwise simply returns.
 */
#include <gtest/gtest.h>

#include "frame/message_loop.h"
#include "hostapp/settings_stand_ins.h"

namespace {

TEST(MessageLoop, RunsTheHostsHookWhileInstalledAndNothingWithout) {
  vv::ProcessMessages();  // no hook: nothing happens
  {
    vvhost::MessageLoopHook hook;
    vv::ProcessMessages();
    vv::ProcessMessages();
    EXPECT_EQ(hook.Runs(), 2);
  }
  vv::ProcessMessages();
}

}  // namespace
