// A fresh host installed in the test process, with the library's frame loaded
// in-process over it: what unit tests of the library's code stand on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/service_frame.h"
#include "hostapp/host.h"

namespace vvtest {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Install();
    vv::FrameLoad(nullptr, 0);
    // Library classes are found in-process, as the loader finds them in the .so.
    host_.Factory().SetClassResolver(
        [](const std::string& name, std::string& err) { return vv::FindServiceClass(name, err); });
  }
  void TearDown() override {
    vv::FrameUnload();
    host_.Uninstall();
  }

  vvhost::Host& host() { return host_; }
  vvhost::Debugger& debugger() { return host_.Debug(); }

 private:
  vvhost::Host host_;
};

}  // namespace vvtest
