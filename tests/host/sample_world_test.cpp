// The sample bureau's world: its tables agree with its answers, and both bureaus
// answer the taxpayer a request names, refuse one they do not know with their own
// failure answer, and give J027 per form and period.
#include <gtest/gtest.h>

#include <string>

#include "hostapp/bureau_stand_ins.h"
#include "hostapp/json_bureau.h"
#include "hostapp/owner_files.h"
#include "hostapp/sample_world.h"
#include "support/gbk.h"
#include "support/json.h"
#include "support/xml.h"
#include "tests/common/temp_dir.h"
#include "tests/host/host_fixture.h"

namespace {

using vv::ComPtr;

// EXPECT is used because ASSERT cannot return from a function with a result. A failed load
// therefore comes back as null, and a test that dereferences the world checks it with ASSERT_TRUE
// first.
std::shared_ptr<const vvhost::SampleWorld> World() {
  std::string error;
  std::shared_ptr<const vvhost::SampleWorld> world = vvhost::SampleWorld::LoadSample(error);
  EXPECT_TRUE(world) << error;
  return world;
}

// A file that cannot be read is recorded as a failure, but the parse still runs on whatever text
// holds.
vv::Json ReadJson(const std::string& path) {
  std::string text, error;
  EXPECT_TRUE(vvhost::ReadWholeFile(path, text, error)) << error;
  return vv::ParseJson(text);
}

// What one answer says of its company: number, serial, office and name.
struct Company {
  // OfJcxx and Of6002 fill these four by position. All are strings, so a changed order would still
  // compile and compare the wrong fields.
  std::string nsrsbh, djxh, office, name;
};

Company OfJcxx(const vv::Json& jcxx) {
  return {vv::JsonTextAt(jcxx, "shxydm"), vv::JsonTextAt(jcxx, "djxh"), vv::JsonTextAt(jcxx, "zgswj_dm"),
          vv::JsonTextAt(jcxx, "nsrmc")};
}

// The company of the 6002 answer folder, and the serial its related information names.
Company Of6002(const std::string& folder, std::string& relatedSerial) {
  // row is a node inside doc's tree and its attributes are read only at the final return, so doc
  // has to stay in scope until then.
  vv::XmlDocument doc = vv::ReadXmlFile(folder + "/kjywrjbxx.xml");
  _xmlNode* row = vv::FirstChildElement(
      vv::FirstChildElement(vv::FirstChildElement(vv::XmlRootElement(doc), "SB_KJYWRJBXX"), "JCXX"), "ROW");
  EXPECT_TRUE(row) << folder;
  // Without the row an empty Company goes back and relatedSerial keeps the caller's value.
  if (!row) return {};
  vv::XmlDocument related = vv::ReadXmlFile(folder + "/qyxgxx.xml");
  _xmlNode* serial = vv::FirstChildElement(
      vv::FirstChildElement(vv::FirstChildElement(vv::XmlRootElement(related), "qyxgxxbody"), "row"), "djxh");
  // A missing djxh element becomes an empty serial, which the caller's comparison with the table
  // then reports.
  relatedSerial = serial ? vv::XmlNodeText(serial) : "";
  return {vv::XmlAttribute(row, "KJYWRBM"), vv::XmlAttribute(row, "DJXH"), vv::XmlAttribute(row, "SB_KJYWRJBXX_SWJGBM"),
          vv::XmlAttribute(row, "KJYWRMC")};
}

TEST(SampleWorldTest, EveryAnswerOfATaxpayerGivesItsOneSerialOfficeAndName) {
  std::shared_ptr<const vvhost::SampleWorld> world = World();
  ASSERT_TRUE(world);
  // The checks below sit in a loop over the table, so an empty or shrunken table would otherwise
  // pass with little or nothing compared.
  ASSERT_GE(world->Taxpayers().size(), 3u);
  ASSERT_TRUE(world->FindByNsrsbh("91310000000000001X")) << "the sample agent";
  bool branch = false;
  for (const vvhost::SampleWorld::Taxpayer& t : world->Taxpayers()) {
    SCOPED_TRACE(t.nsrsbh);
    branch = branch || !t.branchOf.empty();
    if (!t.branchOf.empty()) {
      EXPECT_TRUE(world->FindByNsrsbh(t.branchOf)) << "the head office is a taxpayer";
    }
    // The addresses are compared, not the contents: the lookup must return this very element. If
    // two taxpayers shared a serial, one lookup could not return both, and one of the two passes
    // would fail. The loop variable has to stay a reference for this, since a copy has another
    // address.
    EXPECT_EQ(world->FindByDjxh(t.djxh), &t) << "one taxpayer per serial";
    for (const auto& [code, answer] : t.answers) {
      SCOPED_TRACE(code + "/" + answer);
      Company c;
      // A 6002 answer is a folder of XML files; for the other codes the answer names one JSON
      // file.
      if (code == "6002") {
        std::string relatedSerial;
        c = Of6002(world->Dir() + "6002/" + answer, relatedSerial);
        EXPECT_EQ(relatedSerial, t.djxh);
      } else {
        const vv::Json a = ReadJson(world->Dir() + "json/" + code + "/" + answer + ".json");
        // J042 carries a single company under data.qyxx. The other codes carry a list, of which
        // only the first entry is compared.
        c = OfJcxx(code == "J042" ? vv::JsonAt(a, "data.qyxx.jcxx") : vv::JsonArrayAt(a, "data.qylist").at(0)["jcxx"]);
      }
      EXPECT_EQ(c.nsrsbh, t.nsrsbh);
      EXPECT_EQ(c.djxh, t.djxh);
      EXPECT_EQ(c.office, t.office);
      EXPECT_EQ(c.name, t.name);
    }
  }
  EXPECT_TRUE(branch) << "one taxpayer is a branch";
  // ASSERT, because the next line dereferences the holder. The J035 request further down sends a
  // ticket and an empty number, so the holder needs an answer of that code.
  ASSERT_TRUE(world->TicketHolder());
  EXPECT_TRUE(world->TicketHolder()->answers.count("J035"));
}

TEST(SampleWorldTest, ARefusalIsAFailureAnswerOfTheBureausOwn) {
  std::shared_ptr<const vvhost::SampleWorld> world = World();
  ASSERT_TRUE(world);
  bool refused = false;
  // A null taxpayer stands for one that no lookup found.
  EXPECT_EQ(world->AnswerOf("6002", nullptr, refused), "unknown");
  EXPECT_TRUE(refused);
  std::string script, error;
  ASSERT_TRUE(vvhost::ReadWholeFile(world->Dir() + "6002/unknown/RESULT", script, error)) << error;
  // rfind with position 0 tests how the text starts. The line feed belongs to the match, so a
  // first line of 90010 would not pass for 9001.
  EXPECT_EQ(script.rfind("9001\n", 0), 0u) << script;
  for (const char* code : {"J034", "J035", "J042"}) {
    SCOPED_TRACE(code);
    const vv::Json a = ReadJson(world->Dir() + "json/" + code + "/" + world->AnswerOf(code, nullptr, refused) + ".json");
    // "00" is the code of a successful answer; any other code counts as a failure here, and it
    // must bring a message.
    EXPECT_NE(vv::JsonTextAt(a, "code"), "00");
    EXPECT_FALSE(vv::JsonTextAt(a, "msg").empty());
  }
  // A known taxpayer without an answer of the code is refused too.
  EXPECT_EQ(world->AnswerOf("J035", world->FindByNsrsbh("91310000000000001X"), refused), "unknown");
  EXPECT_TRUE(refused);
}

class WorldBureauTest : public vvtest::JsonBureauFixture {
 protected:
  void SetUp() override {
    // The base class prepares the fixture first; the world is then set on its bureau before a test
    // sends anything.
    JsonBureauFixture::SetUp();
    bureau->world = World();
  }
  // Reads the response the last Send left, so it must follow a Send. Any list name but "qylist" is
  // read as the single company of J042. The std::string is needed because == on two char pointers
  // would compare addresses.
  std::string Nsrsbh(const char* list) {
    const vv::Json a = vv::ParseJson(response);
    return std::string(list) == "qylist" ? vv::JsonTextAt(vv::JsonArrayAt(a, "data.qylist").at(0), "jcxx.shxydm")
                                         : vv::JsonTextAt(a, "data.qyxx.jcxx.shxydm");
  }
};

// The expected value is the taxpayer's number even where the request names something else: serial
// 10113100000000000001 must lead to 91310000000000001X, and a ticket alone to 91110000000000005X.
TEST_F(WorldBureauTest, EachRequestIsAnsweredForTheTaxpayerItNames) {
  struct Case {
    const char* name;
    const char* code;
    const char* request;
    const char* list;
    const char* nsrsbh;
  } cases[] = {
      {"by number", "J034", R"({"nsrsbh":"91110000000000005X","djxh":"","hqkzxx":"Y"})", "qylist", "91110000000000005X"},
      {"a branch by number", "J034", R"({"nsrsbh":"91310115000000002X","djxh":"","hqkzxx":"Y"})", "qylist",
       "91310115000000002X"},
      {"by serial", "J042", R"({"djxh":"10113100000000000001","swjgdm":"","hqkzxx":"Y","gzwjLb":[]})", "qyxx",
       "91310000000000001X"},
      {"any ticket", "J035", R"({"nsrsbh":"","ticket":"T-ANY"})", "qylist", "91110000000000005X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT ends the test at the first failed Send, as the response would then not be the answer
    // the next line reads.
    ASSERT_EQ(Send(c.code, c.request), 0) << bureau->lastError->GetErrorMsg();
    EXPECT_EQ(Nsrsbh(c.list), c.nsrsbh);
  }
}

// Three ways of naming nobody end alike: a number the table lacks, an empty serial, and a request
// that does not parse.
TEST_F(WorldBureauTest, AnUnknownTaxpayerIsRefusedWithTheBureausAnswer) {
  struct Case {
    const char* code;
    const char* request;
  } cases[] = {
      {"J034", R"({"nsrsbh":"NOPE","djxh":"","hqkzxx":"Y"})"},
      {"J042", R"({"djxh":"","swjgdm":"","hqkzxx":"Y","gzwjLb":[]})"},
      {"J034", "no JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Send(c.code, c.request), -1);
    EXPECT_EQ(bureau->lastError->GetErrorMsg(), "未查询到该纳税人的登记信息。");
    // Send fails, yet the response still carries the bureau's answer. The search runs on raw text,
    // so the space after the colon counts.
    EXPECT_NE(response.find("\"code\": \"01\""), std::string::npos) << response;
  }
}

TEST_F(WorldBureauTest, J027GivesTheDeadlineOfEachPeriodFromTheTable) {
  // Both rows name the same form and differ only in period: May 2024 is due on 2024-06-17, April
  // to June on 2024-07-15. A lookup by form alone could not tell them apart.
  ASSERT_EQ(Send("J027", R"({"swjgdm":"","bbsqGrid":[{"yzpzzldm":"SB0603","skssqq":"20240501","skssqz":"20240531"},)"
                         R"({"yzpzzldm":"SB0603","skssqq":"20240401","skssqz":"20240630"}]})"),
            0);
  // The whole text is compared, which also fixes the order of the rows, the order of the members
  // and the absence of spaces.
  EXPECT_EQ(response, R"({"code":"00","msg":"成功","data":[{"yzpzzldm":"SB0603","sbqx":"2024-06-17"},)"
                      R"({"yzpzzldm":"SB0603","sbqx":"2024-07-15"}]})");
  // A period the table does not hold: the bureau's answer without data.
  ASSERT_EQ(Send("J027", R"({"swjgdm":"","bbsqGrid":[{"yzpzzldm":"SB0603","skssqq":"20300101","skssqz":"20300131"}]})"),
            0);
  // Unlike an unknown taxpayer, an unknown period leaves Send at 0; only the code in the answer
  // tells.
  EXPECT_EQ(vv::JsonTextAt(vv::ParseJson(response), "code"), "01");
  EXPECT_FALSE(vv::HasJsonPath(vv::ParseJson(response), "data"));
}

TEST_F(WorldBureauTest, AScriptedAnswerAndACodeTheWorldDoesNotAnswerKeepTheirSamples) {
  // The script goes before the world: NOPE would be refused by the table, but here the Send
  // succeeds with the branch's answer.
  bureau->scripts["J034"].answer = "branch";
  ASSERT_EQ(Send("J034", R"({"nsrsbh":"NOPE","djxh":"","hqkzxx":"Y"})"), 0);
  EXPECT_NE(response.find("示例扣缴单位分公司"), std::string::npos);
  ASSERT_EQ(Send("J036", R"({"name":"user","password":"x"})"), 0) << bureau->lastError->GetErrorMsg();
  EXPECT_NE(response.find("\"qylist\""), std::string::npos);
}

// The file bureau's 6002: the taxpayer of the transaction's head, else of its request file.
class WorldNetTest : public ::testing::Test {
 protected:
  // Execute of a 6002 with head KJYWRBM headCode (none: not set) and a request file
  // naming fileCode; the answer files' names, or the failure.
  std::string Exchange(const char* headCode, const std::string& fileCode) {
    ComPtr<vv::INetTransaction> t = net->NewTransaction("6002");
    // With a null headCode the head stays unset, which lets the number in the request file decide.
    if (headCode) t->GetHead()->SetKJYWRBM(headCode);
    const std::string request = dir_.File("request.xml");
    std::string error;
    EXPECT_TRUE(vvhost::WriteOwnerFile(request,
                                       vv::ToGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><QQKJYWRXX><BTXX "
                                                 "KJYWRBM=\"" + fileCode + "\" /></QQKJYWRXX></DZSBB>")
                                           .bytes,
                                       error))
        << error;
    ComPtr<vv::INetAttachment> attachment = t->GetRequest()->NewAttachment();
    attachment->SetName("request.zip");
    attachment->SetFileName(request);
    t->GetRequest()->AddAttachment(attachment.get());
    const int result = net->Execute(t.get());
    // A failure comes back as code and message in one string, such as "9001 ...", so one
    // comparison covers both outcomes.
    if (result != 0) return std::to_string(result) + " " + net->GetLastError()->GetErrorMsg();
    std::string names;
    for (int i = 0; i < t->GetResponseFiles()->Count(); ++i) {
      const std::string path = t->GetResponseFiles()->Get(i)->GetFileName();
      // "/6002/" is six characters long, so a path ending in /6002/one/SB_HEAD.xml gives
      // "one/SB_HEAD.xml". Each name is followed by a space, hence the trailing space in the
      // expected strings.
      names += path.substr(path.rfind("/6002/") + 6) + " ";
    }
    return names;
  }

  vvtest::TempDir dir_;
  ComPtr<vvhost::NetManager> net = vv::Make<vvhost::NetManager>();
};

TEST_F(WorldNetTest, The6002AnswerIsTheTaxpayersOwn) {
  net->world = World();
  EXPECT_EQ(Exchange("91310000000000001X", ""), "one/SB_HEAD.xml one/kjywrjbxx.xml one/qyxgxx.xml ");
  EXPECT_EQ(Exchange(nullptr, "91110000000000005X"),
            "91110000000000005X/SB_HEAD.xml 91110000000000005X/kjywrjbxx.xml 91110000000000005X/qyxgxx.xml ");
  EXPECT_EQ(Exchange(nullptr, "NOPE"), "9001 未查询到该纳税人的登记信息。");
  // A folder named for the code stands over the world.
  net->answerFolders["6002"] = vvhost::SampleBureauDir() + "6002/nohead";
  // The head names a taxpayer the world knows, yet the single file comes from the nohead folder.
  EXPECT_EQ(Exchange("91110000000000005X", ""), "nohead/kjywrjbxx.xml ");
}

}  // namespace
