// The sample host's JSON bureau: answers from the repository's samples, scripted
// failures, and every request kept under the home with its secrets masked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostapp/json_bureau.h"
#include "tests/common/temp_dir.h"
#include "tests/host/host_fixture.h"

namespace {

using vv::ComPtr;

using JsonBureauTest = vvtest::JsonBureauFixture;

TEST_F(JsonBureauTest, AnswersTheSampleAndKeepsTheRequestWithItsSecretsMasked) {
  // The password has to reach the bureau in clear, since the checks below tell the copy kept on
  // disk from the text that was sent.
  EXPECT_EQ(Send("J036", R"({"name":"user","password":"S3cret!","mobile":""})"), 0);
  EXPECT_NE(request->GetResponse().find("\"qylist\""), std::string::npos);
  ASSERT_EQ(bureau->kept.size(), 1u);
  const std::string path = bureau->kept[0];
  // Four digits follow the code, and the first request under a fresh home takes 0001.
  EXPECT_EQ(path, dir.Path().string() + "/Bureau/requests/J036_0001.json");
  EXPECT_EQ(vvtest::ReadFile(path), R"({"name":"user","password":"***","mobile":""})");
  // ModeOf gives 0 for a path it cannot look at, so a file that was never written fails here too.
  EXPECT_EQ(vvtest::ModeOf(path), 0600u);
  EXPECT_EQ(vvtest::ModeOf((dir.Path() / "Bureau" / "requests").string()), 0700u);
  // Masking touches the kept file and the recorded calls; the text in sent stays as the caller
  // gave it.
  EXPECT_EQ(bureau->sent.back().text, R"({"name":"user","password":"S3cret!","mobile":""})");
  for (const std::string& call : static_cast<vvhost::JsonRequest*>(request.get())->Calls())
    EXPECT_EQ(call.find("S3cret"), std::string::npos) << call;
}

// A member is masked when its name contains password or ticket in either letter case, so
// UserPassword counts. The whole value becomes the string "***", even a number: {"Ticket":7} turns
// into {"Ticket":"***"}. Text that does not parse has no members to mask, so a fixed notice
// replaces all of it.
TEST_F(JsonBureauTest, Mask_EveryPasswordOrTicketMemberAtAnyDepth_ElseAsSent) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"nsrsbh":"91X","ticket":"T-1"})", R"({"nsrsbh":"91X","ticket":"***"})"},
      {R"({"a":[{"UserPassword":"p"},{"b":{"Ticket":7}}]})", R"({"a":[{"UserPassword":"***"},{"b":{"Ticket":"***"}}]})"},
      {R"({"name":"示例"})", R"({"name":"示例"})"},
      {"not json: password=p", "(请求不是JSON文本，未保存内容)"},
  };
  for (const Case& c : cases) EXPECT_EQ(vvhost::MaskJsonRequest(c.in), c.out) << c.in;
}

// One counter serves all codes: J034 takes 0001, J035 takes 0002, and the next J034 takes 0003,
// not 0002.
TEST_F(JsonBureauTest, RequestsAreNumberedInArrivalOrderAndNeverOverwritten) {
  Send("J034", "{}");
  Send("J035", "{}");
  // A later bureau on the same home goes on after what the home holds.
  bureau = vv::Make<vvhost::JsonService>();
  // SetUp gave the home to the first bureau only, so the new one needs it before its first Send.
  bureau->SetHome(dir.Path().string() + "/");
  Send("J034", "{}");
  const std::string requests = dir.Path().string() + "/Bureau/requests/";
  EXPECT_TRUE(std::filesystem::exists(requests + "J034_0001.json"));
  EXPECT_TRUE(std::filesystem::exists(requests + "J035_0002.json"));
  EXPECT_EQ(bureau->kept.back(), requests + "J034_0003.json");
}

TEST_F(JsonBureauTest, ScriptedFailuresAndMissingSamples) {
  vvhost::JsonService::Script failing;
  failing.result = -1;
  failing.errorCode = 9001;
  failing.errorMsg = "服务暂停。";
  bureau->scripts["J034"] = failing;
  // The script sets the result and the error but not ownText, so the response is still filled from
  // the sample.
  EXPECT_EQ(Send("J034", "{}"), -1);
  EXPECT_EQ(bureau->GetLastError()->GetErrorCode(), 9001);
  EXPECT_EQ(bureau->GetLastError()->GetErrorMsg(), "服务暂停。");
  EXPECT_FALSE(request->GetResponse().empty()) << "the sample came all the same";

  vvhost::JsonService::Script empty;
  // With ownText the response is the script's own text, left empty here, and no sample stands in
  // for it.
  empty.ownText = true;
  bureau->scripts["J035"] = empty;
  EXPECT_EQ(Send("J035", "{}"), 0);
  EXPECT_EQ(request->GetResponse(), "");

  vvhost::JsonService::Script unknown;
  // The name climbs out of J036's samples into J034's; it must fail with an empty response, not
  // answer with the other code's sample.
  unknown.answer = "../J034/one";
  bureau->scripts["J036"] = unknown;
  EXPECT_EQ(Send("J036", "{}"), -1);
  EXPECT_EQ(request->GetResponse(), "");
  // J999 has no script, so the message shows the sample name used by default, one.
  EXPECT_EQ(Send("J999", "{}"), -1);
  EXPECT_EQ(bureau->GetLastError()->GetErrorMsg(), "没有服务J999的应答one。");
}

}  // namespace
