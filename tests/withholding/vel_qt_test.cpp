// The link to the new-declaration program: the start parameters checked, the
// parameter file written (GBK, CR LF, the token decryptable with the key), the
// platform's callback and parameters, the shade question, and the service-centre
// program started for real.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "frame/clock.h"
#include "frame/exceptions.h"
#include "frame/text/file_text.h"
#include "hostapp/kjywr_info.h"
#include "support/gbk.h"
#include "tests/common/wait.h"
#include "tests/common/fixed_clock.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "withholding/vel_qt_interface.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using vv::ComPtr;

// The key is exactly sixteen characters long, as AES-128 needs.
constexpr const char* kTestKey = "Test#Key-16chars";

// The shared fixed clock, standing at 2024-05-17 09:30:15.
struct FixedClock : vvtest::FixedClock {
  // This instant reappears in the decrypted tokens as 20240517093015.
  FixedClock() : vvtest::FixedClock(vv::EncodeDate(2024, 5, 17) + vv::EncodeTime(9, 30, 15, 0)) {}
};

// The token's plain text: what the new-declaration program reads back with the key.
std::string DecryptToken(const std::string& token, const std::string& key) {
  // The token is a string of hex digits. Its first eight bytes give the length of the plain text,
  // lowest byte first, and the rest is AES-128 in ECB mode.
  std::string bytes;
  // Two digits make one byte, and a single digit left over at the end is ignored. Text that is not
  // hex makes stoi throw, which also fails the test.
  for (size_t i = 0; i + 1 < token.size(); i += 2) bytes += static_cast<char>(std::stoi(token.substr(i, 2), nullptr, 16));
  if (bytes.size() < 8) return "<short>";
  uint64_t length = 0;
  // Reading from byte 7 down to byte 0 puts the lowest byte last. The bytes 0E 00 00 00 00 00 00
  // 00 thus give 14.
  for (int i = 7; i >= 0; --i) length = (length << 8) | static_cast<uint8_t>(bytes[i]);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // The cipher reads sixteen bytes from the key without knowing its length, so a shorter key must
  // not be passed in.
  EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
  // The plain text is filled up to a full block and cut by the stored length, not by standard
  // padding. With padding left on, EVP_DecryptUpdate would hold back the last block, and no final
  // call follows to fetch it.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string plain(bytes.size() - 8, '\0');
  int out = 0;
  EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &out,
                    reinterpret_cast<const unsigned char*>(bytes.data() + 8), static_cast<int>(bytes.size() - 8));
  // Drops the filler of the last block: 14 characters are kept out of 16.
  return plain.substr(0, length);
}

// The parameter file as the new-declaration program reads it: GBK, CR LF lines.
struct ParamFile {
  // The raw bytes are kept beside the parsed JSON, because encoding and line ends can no longer be
  // seen after parsing.
  std::string bytes;
  Json json;
};

ParamFile ReadParamFile(const std::string& path) {
  ParamFile f;
  f.bytes = vv::LoadStringFromFile(path);
  // With exceptions turned off, text that does not parse gives a discarded value, so callers check
  // is_discarded() before they read members. The ordered JSON type keeps the members in file
  // order.
  f.json = Json::parse(vv::FromGbk(f.bytes), nullptr, false);
  return f;
}

// The path inside the argument text  paramFile="..." .
std::string PathOf(const std::string& argumentText) {
  const std::string head = " paramFile=\"";
  // The text must begin with a blank and paramFile=" and end with a quote and a blank. Anything
  // else comes back inside a marker, so the failing comparison shows what was received.
  if (argumentText.rfind(head, 0) != 0 || argumentText.size() < head.size() + 2 ||
      argumentText.substr(argumentText.size() - 2) != "\" ")
    return "<not an argument text: " + argumentText + ">";
  return argumentText.substr(head.size(), argumentText.size() - head.size() - 2);
}

// Written without blanks between the members, because GetRunParam_WritesTheParameterFileAndNamesIt
// compares it literally with compact JSON output.
const std::string kList =
    R"([{"locationCode":"310101","nsrsbh":"91310000A001","shxydm":"","djxh":"1001","companyName":"甲公司"}])";

// --- the parameter object on its own --------------------------------------------------------

class VelQTIntfTest : public ::testing::Test {
 protected:
  // InitParam only needs the program file to exist. Its content does not matter, as this fixture
  // never runs it.
  void SetUp() override {
    exe = dir.File("client.exe");
    std::ofstream(exe) << "x";
  }

  // Every default is an acceptable value, so a test names just what it wants to vary. The old
  // message is cleared first, so that text shown on a failure belongs to this call.
  bool Init(vv::TVelQTIntf& intf, const std::string& list = kList, const std::string& gds = "1",
            const std::string& mark = "PC") {
    msg.clear();
    return intf.InitParam(exe, mark, "91310000A001", list, gds, "QMNG", msg);
  }

  // The folder has to be declared before intf, whose initialiser already uses its path. The key is
  // supplied by a function, so a test can also let it fail.
  vvtest::TempDir dir;
  FixedClock clock;
  std::string exe;
  std::string msg;
  vv::TVelQTIntf intf{dir.Path().string() + "/", [] { return std::string(kTestKey); }};
};

// The checks run in a fixed order: program, entry mark, gdsVer, taxpayer number, login channel,
// company list. A case has good values up to the one it tests and mostly bad ones after it, so a
// changed order gives another message.
TEST_F(VelQTIntfTest, InitParam_RefusesInCheckOrder) {
  // An empty exe stands for the fixture's existing program. For an incomplete company the message
  // ends with that element written again as compact JSON, which is why the blank before
  // companyName in the input is missing from the expected text.
  struct Case {
    const char* name;
    std::string exe, mark, nsrsbh, list, gds, channel;
    std::string msg;
  } cases[] = {
      {"missing program, and every other value wrong too", "/no/such.exe", "X", "", "", "0", "",
       vv::kNoPellarExeFileMsg},
      {"entry mark in another case", "", "pc", "", "", "0", "", vv::kBadEntryMarkMsg},
      {"gdsVer 0", "", "PC", "", "", "0", "", vv::kBadGDSVerMsg},
      {"gdsVer 10", "", "VQT", "", "", "10", "", vv::kBadGDSVerMsg},
      {"no taxpayer number", "", "PC", "", "", "3", "", vv::kNoCurNsrsbhMsg},
      {"no login channel", "", "PC", "N", "", "2", "", vv::kNoLoginChannelMsg},
      {"no company list", "", "PC", "N", "", "2", "QMNG", vv::kNoCompanyListMsg},
      {"list not JSON", "", "PC", "N", "[{", "2", "QMNG", vv::kBadCompanyListMsg},
      {"list an object", "", "PC", "N", "{}", "2", "QMNG", vv::kBadCompanyListMsg},
      {"list empty", "", "PC", "N", "[]", "2", "QMNG", vv::kEmptyCompanyListMsg},
      {"second company without a location code", "", "PC", "N",
       R"([{"nsrsbh":"A","companyName":"甲","locationCode":"1"},{"nsrsbh":"B", "companyName":"乙","locationCode":""}])",
       "2", "QMNG", std::string(vv::kIncompleteCompanyMsg) + R"({"nsrsbh":"B","companyName":"乙","locationCode":""})"},
      {"company name a number", "", "PC", "N", R"([{"nsrsbh":"A","companyName":5,"locationCode":"1"}])", "2", "QMNG",
       std::string(vv::kIncompleteCompanyMsg) + R"({"nsrsbh":"A","companyName":5,"locationCode":"1"})"},
      {"element not an object", "", "PC", "N", R"(["A"])", "2", "QMNG",
       std::string(vv::kIncompleteCompanyMsg) + R"("A")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Good parameters are accepted at the start of each round. The checks after the refusal
    // therefore show that it also cancels what was accepted before.
    ASSERT_TRUE(Init(intf));
    std::string m;
    EXPECT_FALSE(intf.InitParam(c.exe.empty() ? exe : c.exe, c.mark, c.nsrsbh, c.list, c.gds, c.channel, m));
    EXPECT_EQ(m, c.msg);
    // A refusal stops the next start until parameters are accepted again.
    EXPECT_EQ(intf.BuildParamJson(), "");
    try {
      // The exception is caught by hand because its text is compared too, which EXPECT_THROW
      // cannot do.
      intf.GetRunParam();
      ADD_FAILURE() << "no exception";
    } catch (const vv::Exception& e) {
      EXPECT_STREQ(e.what(), vv::kInitParamFirstMsg);
    }
  }
}

TEST_F(VelQTIntfTest, GetRunParam_WritesTheParameterFileAndNamesIt) {
  ASSERT_TRUE(Init(intf, kList, "2", "VQT")) << msg;
  const std::string text = intf.GetRunParam();
  const std::string path = PathOf(text);
  EXPECT_EQ(text, " paramFile=\"" + path + "\" ");
  EXPECT_EQ(fs::path(path).parent_path(), dir.Path() / "Temp");
  const std::string name = fs::path(path).filename().string();
  // A GUID in braces has 38 characters and ".json" has 5. Position 37 is the closing brace, so the
  // next check covers the brace together with the ending.
  ASSERT_EQ(name.size(), 38u + 5u) << name;
  EXPECT_EQ(name.substr(37), "}.json");
  vv::Guid guid;
  EXPECT_TRUE(vv::TryParseGuid(name.substr(0, 38), guid));
  // The whole name can be searched, because ".json" itself contains none of the letters a to f.
  EXPECT_EQ(name.find_first_of("abcdef"), std::string::npos);  // upper-case digits

  const ParamFile f = ReadParamFile(path);
  ASSERT_FALSE(f.json.is_discarded()) << f.bytes;
  // GBK on disk, CR LF after every line, the last one too.
  EXPECT_NE(f.bytes.find(vv::ToGbk("甲公司").bytes), std::string::npos);
  // Finding the name in this source's own encoding would mean that the file was not converted to
  // GBK.
  EXPECT_EQ(f.bytes.find("甲公司"), std::string::npos);
  EXPECT_EQ(f.bytes.substr(f.bytes.size() - 2), "\r\n");
  // Looks at the byte before each line feed. The index cannot fall below zero, since the JSON text
  // starts with a brace and not with a line end.
  for (size_t i = f.bytes.find('\n'); i != std::string::npos; i = f.bytes.find('\n', i + 1))
    EXPECT_EQ(f.bytes[i - 1], '\r') << "at " << i;
  EXPECT_GT(std::count(f.bytes.begin(), f.bytes.end(), '\n'), 5);  // indented, one member a line

  std::vector<std::string> members;
  for (const auto& item : f.json.items()) members.push_back(item.key());
  // The order of the members is part of the check, not only their presence.
  EXPECT_EQ(members, (std::vector<std::string>{"qmExeFile", "token", "entryMark", "companyList", "gdsVer"}));
  EXPECT_EQ(f.json["qmExeFile"], exe);
  EXPECT_EQ(f.json["entryMark"], "VQT");
  EXPECT_EQ(f.json["gdsVer"], "2");
  // The list passed to InitParam goes unchanged into "companys", between the default taxpayer
  // number and the login channel.
  EXPECT_EQ(f.json["companyList"].dump(),
            R"({"defaultCompany":"91310000A001","companys":)" + kList + R"(,"loginChannel":"QMNG"})");

  const std::string token = f.json["token"];
  // 48 digits are 24 bytes: eight for the length and one cipher block of sixteen. The length is
  // 0E, that is 14, the number of characters in 20240517093015.
  EXPECT_EQ(token.size(), 48u);
  EXPECT_EQ(token.substr(0, 16), "0E00000000000000");
  EXPECT_EQ(token.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(DecryptToken(token, kTestKey), "20240517093015");
}

TEST_F(VelQTIntfTest, TwoStarts_SameFileFreshToken) {
  ASSERT_TRUE(Init(intf)) << msg;
  const std::string first = PathOf(intf.GetRunParam());
  const std::string firstToken = ReadParamFile(first).json["token"];
  // One second is 1/86400 of a day. The token is made from the clock's time, so without this step
  // the second start would give the same token again.
  clock.now += 1.0 / 86400;
  const std::string second = PathOf(intf.GetRunParam());
  const std::string secondToken = ReadParamFile(second).json["token"];
  // The file name belongs to the object, so a second start writes over the first file instead of
  // adding another.
  EXPECT_EQ(first, second);
  EXPECT_NE(firstToken, secondToken);
  EXPECT_EQ(DecryptToken(secondToken, kTestKey), "20240517093016");
  // Nothing but the parameter file is left in the folder (no temporary copies).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "Temp"), fs::directory_iterator()), 1);

  // Another process (another object) names another file.
  vv::TVelQTIntf other(dir.Path().string() + "/", [] { return std::string(kTestKey); });
  ASSERT_TRUE(Init(other)) << msg;
  EXPECT_NE(PathOf(other.GetRunParam()), first);
}

// Each of the three failures must raise an exception and not return an argument text. In the last
// one the earlier parameter file also has to keep its content.
TEST_F(VelQTIntfTest, UnwritableFolderOrNoKey_RaisesAndLeavesTheOldFile) {
  ASSERT_TRUE(Init(intf)) << msg;
  const std::string path = PathOf(intf.GetRunParam());
  const std::string before = vv::LoadStringFromFile(path);

  vv::TVelQTIntf noKey(dir.Path().string() + "/", []() -> std::string { throw vv::Exception("no key"); });
  // The parameters are accepted although no key can be had. The failure comes only when the start
  // is built.
  ASSERT_TRUE(Init(noKey));
  EXPECT_THROW(noKey.GetRunParam(), vv::Exception);

  // A file where the Temp folder would be: the folder cannot be made.
  vvtest::TempDir other;
  std::ofstream(other.File("Temp")) << "in the way";
  vv::TVelQTIntf blocked(other.Path().string() + "/", [] { return std::string(kTestKey); });
  ASSERT_TRUE(Init(blocked));
  EXPECT_THROW(blocked.GetRunParam(), vv::EStreamError);

  // Without write permission on the folder no new file can be created in it, though the existing
  // one stays readable.
  fs::permissions(dir.Path() / "Temp", fs::perms::owner_read | fs::perms::owner_exec);
  if (access((dir.Path() / "Temp").c_str(), W_OK) != 0) {  // not when the tests run as root
    // Moving the clock makes sure that a write that did go through would carry another token and
    // so change the file.
    clock.now += 1.0;
    EXPECT_THROW(intf.GetRunParam(), vv::EStreamError);
    EXPECT_EQ(vv::LoadStringFromFile(path), before);
  }
  // The permissions are given back so that the temporary folder can be removed afterwards.
  fs::permissions(dir.Path() / "Temp", fs::perms::owner_all);
}

// True in any mix of cases counts as true, and so does a whole number other than zero, with or
// without a sign. "1.0", "yes" and a number too large for an integer are all false.
TEST(VelQTTextTest, ParamValueAsBoolean) {
  struct Case {
    const char* value;
    bool expected;
  } cases[] = {{"True", true}, {"tRuE", true}, {"1", true}, {"-3", true}, {"+7", true},
               {"0", false},   {"", false},    {"False", false}, {"yes", false}, {"1.0", false},
               {"99999999999", false}, {"-", false}};
  for (const Case& c : cases) EXPECT_EQ(vv::ParamValueAsBoolean(c.value), c.expected) << c.value;
}

// The area code always has six digits: "31" is filled up to 310000, "3101011" is cut to 310101,
// and an empty region becomes 000000. The agent codes are joined with commas, up to the
// eighty-first.
TEST(VelQTTextTest, ServiceCentreArguments_AreaCodeAndAtMost81Agents) {
  std::vector<std::string> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back("A" + std::to_string(i));
  std::string first81;
  for (int i = 0; i < 81; ++i) first81 += (i ? "," : "") + hundred[i];
  struct Case {
    const char* name;
    bool start;
    std::string region;
    std::vector<std::string> codes;
    std::string args;
  } cases[] = {
      {"two-digit region", true, "31", {"A", "B"}, "ChannelId=dkdj;AreaCode=310000;Mode=start;RegNsrsbh=A,B"},
      {"seven characters keep six", false, "3101011", {"A"}, "ChannelId=dkdj;AreaCode=310101;Mode=stop;RegNsrsbh=A"},
      {"no region, no agent", true, "", {}, "ChannelId=dkdj;AreaCode=000000;Mode=start;RegNsrsbh="},
      {"an empty first code adds no comma", true, "310101", {"", "B"},
       "ChannelId=dkdj;AreaCode=310101;Mode=start;RegNsrsbh=B"},
      {"100 agents name the first 81", true, "310101", hundred,
       "ChannelId=dkdj;AreaCode=310101;Mode=start;RegNsrsbh=" + first81},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::ServiceCentreArguments(c.start, c.region, c.codes), c.args) << c.name;
  // The separator is added only where the folder lacks one. An empty folder gives an empty program
  // path, not one that starts at the root.
  EXPECT_EQ(vv::ServiceCentreProgram("/opt/p"), "/opt/p/Startup/riZoVeZavudEri/dizavaZeradero.exe");
  EXPECT_EQ(vv::ServiceCentreProgram("/opt/p/"), "/opt/p/Startup/riZoVeZavudEri/dizavaZeradero.exe");
  EXPECT_EQ(vv::ServiceCentreProgram(""), "");
}

// --- through the manager and the platform -----------------------------------------------------

class VQTManagerTest : public vvtest::DKDJManagerTest {
 protected:
  // Gives the current company a registration number, which is saved, and a location code, which is
  // set on the host's object. Product 97 is chosen because only it gets the callback.
  void SetUp() override {
    DKDJManagerTest::SetUp();
    company->SetDJXH("10013100000000001");
    ASSERT_EQ(company->Save(0), 0);
    Agent(company)->SetLocationCode("310101");
    global().platform->SetRegion("310101");
    global().platform->SetProductCode("97");
    // Removes what the set-up itself logged, so tests can compare the whole log with what they
    // expect.
    debugger().ClearLines();
  }

  // The cast holds because the host's company objects are TKjywrInfo. It gives access to host-side
  // setters such as SetLocationCode.
  static vvhost::TKjywrInfo* Agent(const ComPtr<vv::IKjywrInfo>& info) {
    return static_cast<vvhost::TKjywrInfo*>(info.get());
  }
  std::string Param(const std::string& params, const std::string& key) {
    return global().baseFuncs->GetParam(params, key);
  }
  // The platform's start: the callback found through the parameters, called.
  // Answers the argument text, or "<unchanged>".
  std::string Start() {
    // Plays the platform's part: it lets the manager fill the parameters, takes the callback's
    // address out of them and calls it.
    std::string params;
    manager->SetVQTFuncParams(params);
    const std::string address = Param(params, "VelQTParamsCallBack");
    if (address.empty()) return "<no callback>";
    // The address travels as a decimal number in the parameter text. The pointer type here has to
    // match the signature of GetVQTStartParams, since the compiler cannot check this cast.
    auto callback = reinterpret_cast<void (*)(const char**)>(std::stoull(address));
    // A callback that refuses leaves the pointer alone, so this text coming back means that no
    // start was offered.
    const char* unchanged = "<unchanged>";
    const char* p = unchanged;
    callback(&p);
    // Returning a std::string copies the argument text, so the tests do not depend on how long the
    // callback keeps its own buffer.
    return p;
  }
  // The home's launch-token key, made with the home.
  std::string TokenKey() { return global().userConfig->ReadString("SysConfig", "VQTTokenKey", ""); }

  FixedClock clock;
};

// New keys are appended after what the text already holds. Product 97 gets channel QMNG and the
// callback, while 93 gets channel DKDJ and no callback.
TEST_F(VQTManagerTest, SetVQTFuncParams_KeysInOrderCallbackOnlyFor97) {
  std::string params = "old=1;";
  manager->SetVQTFuncParams(params);
  // The address differs from run to run, so it is read out first and then put into the expected
  // text.
  const std::string address = Param(params, "VelQTParamsCallBack");
  EXPECT_EQ(params, "old=1;channelCode=QMNG;nsrsbh=91310000A001;locationCode=310101;VelQTParamsCallBack=" +
                        address + ";");
  EXPECT_EQ(std::stoull(address), reinterpret_cast<uintptr_t>(&vv::GetVQTStartParams));

  global().platform->SetProductCode("93");
  params.clear();
  manager->SetVQTFuncParams(params);
  EXPECT_EQ(params, "channelCode=DKDJ;nsrsbh=91310000A001;locationCode=310101;");
}

// The method has no result to report with. The reason goes to the log only, and the error code
// stays 0.
TEST_F(VQTManagerTest, SetVQTFuncParams_NoCurrentAgent_LogsAndLeavesParams) {
  global().SetCurrentKjywrInfo(nullptr);
  std::string params = "old=1;";
  manager->SetVQTFuncParams(params);
  EXPECT_EQ(params, "old=1;");
  EXPECT_EQ(LogWs(), std::vector<std::string>{"[TDKDJManager.SetVQTFuncParams]宿主程序未提供当前扣缴义务人。"});
  EXPECT_EQ(ErrorCode(), 0);
}

// An agent or region code holding ";" would bring its own keys into the platform's parameters.
TEST_F(VQTManagerTest, SetVQTFuncParams_SeparatorInACode_RefusedAndNothingWritten) {
  // locationCode stands after channelCode and nsrsbh in the parameters. That the text is unchanged
  // in the region case too shows that no partial set of keys is left behind.
  struct Case {
    const char* name;
    const char* agentCode;
    const char* region;
    const char* log;
  } cases[] = {
      {"agent code", "91310000A001;VelQTParamsCallBack=1", "310101",
       "[TDKDJManager.SetVQTFuncParams]nsrsbh含有参数分隔符“;”，不能写入参数串：91310000A001;VelQTParamsCallBack=1"},
      {"region code", "91310000A001", "310101;x=1",
       "[TDKDJManager.SetVQTFuncParams]locationCode含有参数分隔符“;”，不能写入参数串：310101;x=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both codes are set in every round, which also takes back the bad one of the round before.
    company->SetKJYWRBM(c.agentCode);
    global().platform->SetRegion(c.region);
    debugger().ClearLines();
    std::string params = "old=1;";
    manager->SetVQTFuncParams(params);
    EXPECT_EQ(params, "old=1;");
    EXPECT_EQ(LogWs(), std::vector<std::string>{c.log});
  }
}

// Calls the function directly, without SetVQTFuncParams before it. The test needs the earlier
// tests to have left no manager linked to the callback.
TEST_F(VQTManagerTest, Callback_WithoutAManagerThatHandedItOut_FailsWithAReason) {
  const auto callback = &vv::GetVQTStartParams;
  const char* unchanged = "<unchanged>";
  const char* p = unchanged;
  callback(&p);
  // Compares the pointers, not the texts: the callback must not have written to its argument at
  // all.
  EXPECT_EQ(p, unchanged);
  EXPECT_EQ(LogWs(), std::vector<std::string>{std::string("[TDKDJManager-GetVQTStartParams]") + vv::kNoVQTLinkMsg});
}

TEST_F(VQTManagerTest, Callback_WritesTheFileForAllLocalAgents) {
  ComPtr<vv::IKjywrInfo> second = global().kjywrManager->AddCompany(8, "91310000B002", "乙公司");
  // The characters 2 to 7 are 320106, which is the locationCode expected for this agent in the
  // company list.
  Agent(second)->SetRegionSourceCode("13201060000");  // no location code: characters 2 to 7
  global().platform->SetVQT(false, true);
  // The tax bureau's number becomes gdsVer, here "1".
  global().platform->SetTaxBureau(1);

  const std::string text = Start();
  const ParamFile f = ReadParamFile(PathOf(text));
  ASSERT_FALSE(f.json.is_discarded()) << text;
  // In a test run the host is the test program itself, so its own path is expected here.
  EXPECT_EQ(f.json["qmExeFile"], vv::RunningExecutable());
  // In the sub-application's folder of this host, owner-only.
  const fs::path path = PathOf(text);
  EXPECT_EQ(path.parent_path().string() + "/", global().subAppInfo->GetAppDir() + "Temp/");
  EXPECT_EQ(fs::status(path.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(f.json["entryMark"], "VQT");
  EXPECT_EQ(f.json["gdsVer"], "1");
  // The current agent is the default company, and both local agents are listed. Values an agent
  // does not have stay in the text as empty strings instead of being left out.
  EXPECT_EQ(f.json["companyList"].dump(),
            R"({"defaultCompany":"91310000A001","companys":[)"
            R"({"locationCode":"310101","nsrsbh":"91310000A001","shxydm":"","djxh":"10013100000000001","companyName":"甲公司"},)"
            R"({"locationCode":"320106","nsrsbh":"91310000B002","shxydm":"","djxh":"","companyName":"乙公司"}],)"
            R"("loginChannel":"QMNG"})");
  ASSERT_EQ(TokenKey().size(), 16u);
  EXPECT_EQ(DecryptToken(f.json["token"], TokenKey()), "20240517093015");
  EXPECT_TRUE(LogWs().empty());

  // The next start writes the same file again, with the new time's token.
  clock.now += 61.0 / 86400;
  EXPECT_EQ(Start(), text);
  EXPECT_EQ(DecryptToken(ReadParamFile(PathOf(text)).json["token"], TokenKey()), "20240517093116");
}

// One manager goes through three keys in turn, so the setting has to be read anew for every start.
TEST_F(VQTManagerTest, Callback_TokenKeyFromTheSettings) {
  global().userConfig->WriteString("SysConfig", "VQTTokenKey", kTestKey);
  const ParamFile f = ReadParamFile(PathOf(Start()));
  EXPECT_EQ(DecryptToken(f.json["token"], kTestKey), "20240517093015");

  // A key that is not sixteen printable characters: no start, and the key stays out of the log.
  global().userConfig->WriteString("SysConfig", "VQTTokenKey", "short-secret");
  EXPECT_EQ(Start(), "<unchanged>");
  ASSERT_EQ(LogWs().size(), 1u);
  EXPECT_EQ(LogWs()[0].find("short-secret"), std::string::npos);
  // The traces are searched as well as the log, since a key written there would be just as
  // readable.
  for (const std::string& line : Traces()) EXPECT_EQ(line.find("short-secret"), std::string::npos);

  // No key at all: no token, and the reason says so.
  global().userConfig->WriteString("SysConfig", "VQTTokenKey", "");
  // Clears the line about the bad key, so that the log holds only the reason for the missing one.
  debugger().ClearLines();
  EXPECT_EQ(Start(), "<unchanged>");
  EXPECT_EQ(LogWs(), std::vector<std::string>{std::string("[TDKDJManager-GetVQTStartParams]") + vv::kNoTokenKeyMsg});
}

// The reasons come from InitParam and get the callback's name in front. The case without agents
// uses bureau 3, which is valid, so that the check gets as far as the company list.
TEST_F(VQTManagerTest, Callback_RefusedParameters_LeaveThePlatformWithoutText) {
  struct Case {
    const char* name;
    int bureau;
    bool agents;
    const char* reason;  // InitParam's own
  } cases[] = {{"tax bureau 0", 0, true, vv::kBadGDSVerMsg},
               {"tax bureau 10", 10, true, vv::kBadGDSVerMsg},
               {"no local agent", 3, false, vv::kNoCompanyListMsg}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().platform->SetTaxBureau(c.bureau);
    if (!c.agents) {
      // Deletes the stored agents from both tables, so that the callback finds none to list.
      ASSERT_TRUE(db().NewCommand(nullptr)->ExecSQL("DELETE FROM KJYWRXXBMFB; DELETE FROM KJYWRXXB"));
    }
    debugger().ClearLines();
    EXPECT_EQ(Start(), "<unchanged>");
    EXPECT_EQ(LogWs(), std::vector<std::string>{std::string("[TDKDJManager-GetVQTStartParams]") + c.reason});
  }
  // Accepted again: the start works again.
  ASSERT_EQ(company->Save(0), 0);
  // The location code is not restored by the save, so it is set again on the object that the
  // host's list holds now.
  Agent(global().kjywrManager->GetAll()->GetByKey("91310000A001"))->SetLocationCode("310101");
  global().platform->SetTaxBureau(3);
  EXPECT_NE(Start(), "<unchanged>");
}

// Three steps decide. With the check on, product 97 and selection B2 end it at once; then a
// missing L3 group ends it; only then is the platform asked, and its showShade answer is read as a
// boolean, so "yes" counts as false.
TEST_F(VQTManagerTest, CanShowVQTShade_SelectionFunctionGroupAndAnswer) {
  struct Case {
    const char* name;
    bool check;
    const char* product;
    const char* selection;  // the user's SelNGOrVQT2, "" for none
    bool hasL3;
    const char* answer;  // what L3001-05 answers into the parameters
    bool expected;
    bool platformAsked;  // CallFunc called
  } cases[] = {
      {"97 with B2 chosen: no question", true, "97", "B2", true, "showShade=1;", false, false},
      {"selection ignored without the check", false, "97", "B2", true, "showShade=1;", true, true},
      {"B2 counts only for 97", true, "93", "B2", true, "showShade=True;", true, true},
      {"another selection", true, "97", "B1", true, "showShade=true;", true, true},
      {"no L3 group", true, "97", "", false, "showShade=1;", false, false},
      {"showShade 0", true, "97", "", true, "showShade=0;", false, true},
      {"showShade absent", true, "97", "", true, "other=1;", false, true},
      {"showShade yes", true, "97", "", true, "showShade=yes;", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().platform->SetProductCode(c.product);
    global().userConfig->WriteString("SysConfig", "SelNGOrVQT2", c.selection);
    // An empty state stands for a function group that the platform does not have.
    global().platform->SetFuncState("L3", c.hasL3 ? "1" : "");
    global().platform->SetFuncAnswer("L3", "L3001-05", c.answer);
    global().platform->ClearCalls();
    EXPECT_EQ(manager->CanShowVQTShade(c.check), c.expected);
    const auto calls = global().platform->CallsOf("CallFunc");
    const bool selectionStops = c.check && std::string(c.product) == "97" && std::string(c.selection) == "B2";
    // The number of state queries shows where the decision stopped: none when the selection
    // settled it, one in every other case.
    EXPECT_EQ(global().platform->CallsOf("GetFuncState").size(), selectionStops ? 0u : 1u);
    // A hard check, because the lines below read calls[0].
    ASSERT_EQ(calls.size(), c.platformAsked ? 1u : 0u);
    if (c.platformAsked) {  // asked with the client's parameters
      EXPECT_EQ(calls[0].args[0], "L3");
      EXPECT_EQ(calls[0].args[1], "L3001-05");
      EXPECT_EQ(Param(calls[0].args[2], "channelCode"), std::string(c.product) == "97" ? "QMNG" : "DKDJ");
      EXPECT_EQ(Param(calls[0].args[2], "nsrsbh"), "91310000A001");
    }
  }
  EXPECT_EQ(ErrorCode(), 0);
}

// The platform is set up to answer showShade=1, so the expected false can only come from the
// missing base functions. As with the other link methods, the failure is logged and the error code
// stays 0.
TEST_F(VQTManagerTest, CanShowVQTShade_Failure_LoggedAndFalse) {
  global().platform->SetProductCode("93");
  global().platform->SetFuncState("L3", "1");
  global().platform->SetFuncAnswer("L3", "L3001-05", "showShade=1;");
  global().baseFuncs = nullptr;
  EXPECT_FALSE(manager->CanShowVQTShade(false));
  EXPECT_EQ(LogWs().back(), "[TDKDJManager.CanShowVQTShade]宿主程序未提供基础函数接口。");
  EXPECT_EQ(ErrorCode(), 0);
}

// The service centre of the test: writes its arguments, one a line, into
// "started" beside it (through a rename, so a reader never sees half of it).
constexpr const char* kServiceCentre = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$@" > "$dir/started.tmp"
mv "$dir/started.tmp" "$dir/started"
)";

class ServiceCentreTest : public VQTManagerTest {
 protected:
  // Only the folder is named here. The program is put there by Install(), so that a test can also
  // run without it.
  void SetUp() override {
    VQTManagerTest::SetUp();
    product = dir_.File("Product93");  // no separator: the manager adds one
    global().platform->SetProductDir("93", product);
  }
  std::string Program() { return product + "/Startup/riZoVeZavudEri/dizavaZeradero.exe"; }
  void Install() {
    fs::create_directories(fs::path(Program()).parent_path());
    // The unnamed stream is closed at the end of this statement, so the script is completely
    // written before anything starts it. The permissions set next make it executable.
    std::ofstream(Program(), std::ios::binary) << kServiceCentre;
    fs::permissions(Program(), fs::perms::owner_all);
  }
  // The arguments the service centre got, waiting for it up to ten seconds.
  std::vector<std::string> StartedArgs() {
    const fs::path path = fs::path(Program()).parent_path() / "started";
    // The program runs on its own, so the test has to wait for its file. The result of the wait is
    // not looked at: after a timeout the list is simply empty and the caller's comparison fails.
    vvtest::WaitFor([&] { return fs::exists(path); });
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The file has to go, or the next call would find it at once and read the arguments of the
    // earlier start.
    fs::remove(path);
    return lines;
  }

  std::string product;
};

TEST_F(ServiceCentreTest, StartAndStop_OneArgumentWithTheFirst81Agents) {
  Install();
  // Removes the fixture's own company, so that the hundred agents added below are the only ones
  // and the expected codes start with the first of them.
  global().kjywrManager->all->Clear();
  std::string codes;
  for (int i = 0; i < 100; ++i) {
    // The code contains blanks, brackets and a command in $( ). A shell on the way would run that
    // command or split the text, but it has to arrive as part of a single argument.
    const std::string code = "9131000" + std::to_string(1000 + i) + "$(touch x)";
    global().kjywrManager->AddCompany(i + 1, code, "公司");
    // The expected text ends with the agent numbered 1080, the eighty-first; the other nineteen
    // are left out.
    if (i < 81) codes += (i ? "," : "") + code;
  }
  global().platform->SetRegion("31");
  manager->ExecuteRIZoVeZavudEri(true);
  EXPECT_EQ(StartedArgs(), std::vector<std::string>{"ChannelId=dkdj;AreaCode=310000;Mode=start;RegNsrsbh=" + codes});

  // The second run uses a region of seven digits and the stop mode. The list of agents is the same
  // as for a start.
  global().platform->SetRegion("3101011");
  manager->ExecuteRIZoVeZavudEri(false);
  EXPECT_EQ(StartedArgs(), std::vector<std::string>{"ChannelId=dkdj;AreaCode=310101;Mode=stop;RegNsrsbh=" + codes});
  EXPECT_FALSE(fs::exists(fs::path(Program()).parent_path() / "x"));  // no shell read the codes
  EXPECT_TRUE(LogWs().empty());
}

TEST_F(ServiceCentreTest, SeparatorInAnAgentCode_RefusedBeforeTheStart) {
  Install();
  // This code would bring a second Mode entry into the argument. It is refused and logged, not cut
  // or skipped so that the rest can go out.
  global().kjywrManager->AddCompany(9, "91310000C003;Mode=stop", "丙公司");
  manager->ExecuteRIZoVeZavudEri(true);
  EXPECT_EQ(LogWs(), std::vector<std::string>{
                         "[ExecuteRIZoVeZavudEri]扣缴义务人编码含有参数分隔符“;”，不能写入参数串：91310000C003;Mode=stop"});
}

TEST_F(ServiceCentreTest, NotInstalled_DoesNothing) {
  manager->ExecuteRIZoVeZavudEri(true);
  global().platform->SetProductDir("93", "");  // no product folder: nothing relative to the working folder
  manager->ExecuteRIZoVeZavudEri(true);
  // The region was never asked for, so the method gave up before it gathered any arguments. A
  // service centre that is not installed is not an error and leaves no log line.
  EXPECT_TRUE(global().platform->CallsOf("GetCurrentXZQHDM").empty());
  EXPECT_TRUE(LogWs().empty());
}

TEST_F(ServiceCentreTest, NotExecutable_Logged) {
  Install();
  // The file is still there, so it passes for installed, and only the start fails. Without any
  // execute bit this holds for root as well.
  fs::permissions(Program(), fs::perms::owner_read);
  manager->ExecuteRIZoVeZavudEri(true);
  ASSERT_EQ(LogWs().size(), 1u);
  // Only the prefix is compared, since the rest of the line gives the reason for the failed start.
  EXPECT_EQ(LogWs()[0].rfind("[ExecuteRIZoVeZavudEri]", 0), 0u) << LogWs()[0];
  EXPECT_EQ(ErrorCode(), 0);
}

}  // namespace
