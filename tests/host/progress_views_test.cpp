// The terminal's progress bar: positions as the library sets them, and the host's
// word that the work is done.
#include "hostapp/progress_views.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What the view wrote to a file that is no terminal.
class TerminalProgressTest : public ::testing::Test {
 protected:
  std::string Written() {
    std::fflush(out_);
    std::rewind(out_);
    std::string text;
    for (int c; (c = std::fgetc(out_)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  void TearDown() override { std::fclose(out_); }

  std::FILE* out_ = std::tmpfile();
  vv::ComPtr<vvhost::TerminalProgressView> view = vv::Make<vvhost::TerminalProgressView>(out_);
};

// A road may leave the bar short of 100 or start it again after finishing it: the
// positions are the library's, and one line says when its call is over.
TEST_F(TerminalProgressTest, Done_SaysOnceThatTheWorkIsOverWhereverTheBarStands) {
  view->Start("正在注册企业", 100, "进度");
  view->SetPosition(48);
  view->Finish();
  view->Start("正在下载企业信息", 100, "进度");
  view->SetPosition(50);
  view->Done();
  view->Done();
  EXPECT_EQ(Written(), "进度   0% 正在注册企业\n进度  48% 正在注册企业\n进度   0% 正在下载企业信息\n"
                       "进度  50% 正在下载企业信息\n进度 done\n");
}

TEST_F(TerminalProgressTest, Done_OnABarNeverStarted_SaysNothing) {
  view->Done();
  EXPECT_EQ(Written(), "");
}

}  // namespace
