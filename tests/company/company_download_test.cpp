// The company-list download through the sample host's JSON bureau on a real home:
// the request of each mode, the answer mapped onto company records, every result
// and its text, every malformed answer, the ticket mode's setting, the current
// company put back, and no request text in any trace or log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "company/dkdj_company_download_impl.h"
#include "company/dkdj_pre_login.h"
#include "frame/error_codes.h"
#include "frame/text/dates.h"
#include "support/json.h"
#include "tests/company/company_fixture.h"

namespace {

using vv::ComPtr;

// Every test starts with a current company whose two numbers differ, so a download that puts back
// the wrong one, or only one of them, is noticed. Tests script the bureau, call Download and read
// what it left in companies and in the downloader's error.
class DownloadTest : public vvtest::CompanyTest {
 protected:
  void SetUp() override {
    CompanyTest::SetUp();
    current = global().kjywrManager->AddCompany(1, "OLDBM", "当前单位");
    current->SetSWDJZH("OLDZH");
    global().current = current;
    // The date settings belong to the whole process, so they are saved before the two changes
    // below and put back in TearDown. Without that, tests running later in the same process would
    // read and write dates in this format.
    savedSettings = vv::ProcessFormatSettings();
    vv::ProcessFormatSettings().dateSeparator = '-';
    vv::ProcessFormatSettings().shortDateFormat = "yyyy-MM-dd";
    downloader = vv::Make<vv::TDKDJCompanyDownLoader>();
  }
  void TearDown() override {
    vv::ProcessFormatSettings() = savedSettings;
    // The downloader and the company are released before the base tears down what they were made
    // in.
    downloader = nullptr;
    current = nullptr;
    CompanyTest::TearDown();
  }

  // Dereferences the service, so it can't be called once a test has set jsonService to none.
  vvhost::JsonService& bureau() { return *global().jsonService; }
  // The answer of code: a sample by name, or a text of the test's own.
  void Answer(const std::string& code, const std::string& sample) { bureau().scripts[code].answer = sample; }
  // ownText is what makes the text count as the answer, so even "" can be scripted as an answer.
  // It stays set: a later Answer for the same code in the same test doesn't switch it off.
  void AnswerText(const std::string& code, const std::string& text) {
    bureau().scripts[code].ownText = true;
    bureau().scripts[code].text = text;
  }
  // Makes a new registration for each call but keeps the same downloader and list, so a second
  // call in one test meets what the first left behind. param goes out as the ticket in mode 1 and
  // as the name in mode 2; mode 0 sends neither it nor the password.
  int Download(uint8_t mode, const std::string& code = "91X", const std::string& param = "",
               const std::string& password = "") {
    ComPtr<vv::TDKDJRegisteInfo> info = vv::Make<vv::TDKDJRegisteInfo>();
    info->SetRegisteMode(mode);
    info->SetKJYWRBM(code);
    info->SetParam(param);
    info->SetPassword(password);
    info->SetOnlineRegiste(onlineRegiste);
    // companies goes in as well as out: a list already there is cleared and filled again, not
    // replaced by another.
    return downloader->DoDownLoad(info.get(), companies, nullptr);
  }
  std::string ErrorMsg() { return downloader->GetErrorInfo()->GetErrorMsg(); }
  // Doesn't check the index or the list, so tests assert the download's result before they read a
  // property.
  std::string Prop(int index, const char* name) { return companies->Get(index)->GetPropTextByName(name); }

  ComPtr<vv::IKjywrInfo> current;
  ComPtr<vv::IKjywrInfos> companies;
  ComPtr<vv::TDKDJCompanyDownLoader> downloader;
  vv::TFormatSettings savedSettings;
  // Copied into the registration by each Download, so a test changes it before the call.
  bool onlineRegiste = true;
};

// --- the requests ---------------------------------------------------------------------

TEST_F(DownloadTest, EachModeSendsItsServiceWithItsMembers) {
  // Each mode gets the same four arguments, so the expected text also shows what a mode leaves
  // out: mode 1 drops "P@ss", mode 0 drops "T-9" too. The texts are compared whole, so the order
  // of the members counts.
  struct Case {
    uint8_t mode;
    const char* code;
    const char* text;
  } cases[] = {
      {0, "J034", R"({"nsrsbh":"91X","djxh":"","hqkzxx":"Y"})"},
      {1, "J035", R"({"nsrsbh":"91X","ticket":"T-9"})"},
      {2, "J036", R"({"name":"T-9","password":"P@ss","mobile":""})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Download(c.mode, "91X", "T-9", "P@ss"), vv::kDownloadFound) << c.code;
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(bureau().sent.empty());
    EXPECT_EQ(bureau().sent.back().code, c.code);
    EXPECT_EQ(bureau().sent.back().text, c.text);
  }
}

TEST_F(DownloadTest, KeptRequestsHaveTheirTicketAndPasswordMasked_NoLineShowsThem) {
  // Tracing is switched on so that the search for the secrets below has lines to look through.
  debugger().SetActive(true);
  Download(1, "91X", "TICKET-XYZ");
  Download(2, "91X", "user", "PASS-XYZ");
  ASSERT_EQ(bureau().kept.size(), 2u);
  // kept holds file paths, and ReadFile answers "" for a file it can't read, so a request that was
  // not kept fails here too. In mode 2 the user name stays readable and only the password is
  // masked.
  EXPECT_EQ(vvtest::ReadFile(bureau().kept[0]), R"({"nsrsbh":"91X","ticket":"***"})");
  EXPECT_EQ(vvtest::ReadFile(bureau().kept[1]), R"({"name":"user","password":"***","mobile":""})");
  EXPECT_FALSE(AnyLineHolds("TICKET-XYZ"));
  EXPECT_FALSE(AnyLineHolds("PASS-XYZ"));
  // Shows that the request was traced at all; with no lines written, the two checks above would
  // pass without proving anything.
  EXPECT_TRUE(AnyLineHolds("TDKDJCompanyDownLoader.OrganizeRequest_Zjyhrz"));
}

TEST_F(DownloadTest, Mode3_SendsNothingAndFailsWithTheUnsupportedModeText) {
  EXPECT_EQ(Download(3), vv::kDownloadFailed);
  EXPECT_EQ(ErrorMsg(), vv::kDownloadBadModeMsg);
  EXPECT_TRUE(bureau().sent.empty());
}

// --- the mapping ------------------------------------------------------------------------

// The first company of the sample "several", property by property.
struct MappingCase {
  const char* prop;
  const char* expected;
};
// Values are compared as property texts, so flags read "1" or "0" and a date carries its time:
// "2019-03-01 00:00:00". OnlineFlag is "1" here because the fixture registers online by default.
const MappingCase kMappingCases[] = {
    {"KJYWRBM", "91310000000000001X"},
    {"SWDJZH", "91310000000000001X"},
    {"DJXH", "10113100000000000001"},
    {"SWGLM", "SWGL0001"},
    {"KJYWRMC", "示例扣缴单位"},
    {"DJRQ", "2019-03-01 00:00:00"},
    {"KZZTDJLX_DM", "1110"},
    {"KZZTDJLX_MC", "单位纳税人税务登记"},
    {"BSRXM", "王办税"},
    {"CWFZR", "李财务"},
    {"DWLSGX_DM", "40"},
    {"FRDB", "张法人"},
    {"HYDM", "6510"},
    {"HYMC", "软件开发"},
    {"JJLX", "173"},
    {"JJLXMC", "私营有限责任公司"},
    {"LXDH", "021-60000000"},
    {"RegionCode", "310101"},
    {"LXDZ", "上海市黄浦区示例路1号"},
    {"JDXZDM", "310101001"},
    {"SSGLY_DM", "23101010001"},
    {"YZBM", "200001"},
    {"ZGSWJG", "13101010000"},
    {"ZGSWJGMC", "国家税务总局上海市黄浦区税务局"},
    {"ZGSWSKFJ_DM", "13101010100"},
    {"ZGSWSKFJ_MC", "第一税务所"},
    {"NSRZT_MC", "正常"},
    {"DownloadFlag", "1"},
    {"DJXHFlag", "Y"},
    {"SFTDHY", "0"},
    {"SFZDGS", "1"},
    {"FBMSBBABZ", "0"},
    {"SFTFDW", "0"},
    {"NJBABZ", "1"},
    {"NJLQBABZ", "1"},
    {"BTFDWList", ""},
    {"OnlineFlag", "1"},
};

TEST_F(DownloadTest, Mapping_EveryPropertyOfTheFirstCompany) {
  Answer("J034", "several");
  ASSERT_EQ(Download(0), vv::kDownloadFound) << ErrorMsg();
  // Asserted, not just expected, because the loop below reads the company at index 0.
  ASSERT_EQ(companies->GetCount(), 3);
  for (const MappingCase& c : kMappingCases) EXPECT_EQ(Prop(0, c.prop), c.expected) << c.prop;
}

TEST_F(DownloadTest, Mapping_TheOtherCompaniesEdgeCases) {
  Answer("J034", "several");
  ASSERT_EQ(Download(0), vv::kDownloadFound) << ErrorMsg();
  // An empty shxydm gives nsrsbh; no djxh gives the flag N; kznjba 1 copies the flags.
  EXPECT_EQ(Prop(1, "KJYWRBM"), "310000000000002");
  EXPECT_EQ(Prop(1, "SWDJZH"), "310000000000002");
  EXPECT_EQ(Prop(1, "DJXHFlag"), "N");
  EXPECT_EQ(Prop(1, "NJBABZ"), "2");
  EXPECT_EQ(Prop(1, "NJLQBABZ"), "3");
  // The unified payer: its list on the record and, as the last one read, in the shared value.
  EXPECT_EQ(Prop(2, "BTFDWList"), "11,22,33");
  EXPECT_EQ(Prop(2, "SFTFDW"), "1");
  EXPECT_EQ(Shared()->GetValue(vv::kBTFDWDJXHListName, 0), "11,22,33");
}

// One element mapped alone: kzxx members and dates the samples do not cover.
struct ElementCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // One element of the company list. It carries both jcxx and kzxx even when one is empty, since
  // an element without kzxx is refused as a bad answer.
  const char* element;
  const char* prop;
  const char* expected;
};
// A failing case names itself in the message.
void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }
// The two filing flags follow kznjba. With "0" or no kznjba, a given "0" is passed over and the
// flag becomes 1; with "1" the given value is taken, and "x", being no number, gives 0.
const ElementCase kElementCases[] = {
    {"EmptyDateIsTheSmallest", R"({"jcxx":{"djrq":""},"kzxx":{}})", "DJRQ", "0100-01-01 00:00:00"},
    {"UnreadableDateIsTheSmallest", R"({"jcxx":{"djrq":"2019年3月"},"kzxx":{}})", "DJRQ", "0100-01-01 00:00:00"},
    {"MissingKznjbaSetsBothFlags", R"({"jcxx":{},"kzxx":{"njbabz":"0"}})", "NJBABZ", "1"},
    {"KznjbaZeroSetsBothFlags", R"({"jcxx":{},"kzxx":{"kznjba":"0","njlqbabz":"0"}})", "NJLQBABZ", "1"},
    {"KznjbaOneWithNoNumberGivesZero", R"({"jcxx":{},"kzxx":{"kznjba":"1","njbabz":"x"}})", "NJBABZ", "0"},
    {"FlagOnlyForOne", R"({"jcxx":{},"kzxx":{"sftdhy":"true"}})", "SFTDHY", "0"},
    {"IntegerNotANumberIsZero", R"({"jcxx":{},"kzxx":{"fbmsbbabz":"二"}})", "FBMSBBABZ", "0"},
    {"EmptyUnitListIsTheEmptyText", R"({"jcxx":{},"kzxx":{"btfdwlist":[]}})", "BTFDWList", ""},
};

class ElementMapping : public DownloadTest, public ::testing::WithParamInterface<ElementCase> {};

TEST_P(ElementMapping, SetsTheProperty) {
  const ElementCase& c = GetParam();
  ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
  // A value set beforehand lets the empty-list case show that the property is really cleared and
  // was not just empty from the start.
  info->SetBTFDWList("before");
  ASSERT_EQ(vv::TDKDJCompanyDownLoader::PhraseQyxx(vv::ParseJson(c.element), info.get()), 0);
  EXPECT_EQ(info->GetPropTextByName(c.prop), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Download, ElementMapping, ::testing::ValuesIn(kElementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, UnitList_AbsentLeavesSharedValueAndProperty_EmptyClearsBoth) {
  // The shared value and the property start with different texts, so each is seen to be kept or
  // cleared by itself. The same record serves both steps, and the absent list must come first:
  // after the empty one nothing would be left to keep.
  Shared()->SetValues(vv::kBTFDWDJXHListName, {"9,8"});
  ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
  info->SetBTFDWList("7");
  ASSERT_EQ(vv::TDKDJCompanyDownLoader::PhraseQyxx(vv::ParseJson(R"({"jcxx":{},"kzxx":{}})"), info.get()), 0);
  EXPECT_EQ(info->GetBTFDWList(), "7");
  EXPECT_EQ(Shared()->GetValue(vv::kBTFDWDJXHListName, 0), "9,8");
  ASSERT_EQ(vv::TDKDJCompanyDownLoader::PhraseQyxx(
                vv::ParseJson(R"({"jcxx":{},"kzxx":{"btfdwlist":[]}})"), info.get()), 0);
  EXPECT_EQ(info->GetBTFDWList(), "");
  EXPECT_EQ(Shared()->GetValue(vv::kBTFDWDJXHListName, 0), "");
}

// --- results and their texts ------------------------------------------------------

struct ResultCase {
  const char* name;
  const char* sample;  // nullptr: the text below is the answer
  const char* text;
  // 0 is success; the cases use both -1 and 9001 to show that any other code counts as a failure.
  int channelResult;
  int expected;
  const char* error;  // the whole message, or its start when it ends in "..."
};
// A failing case names itself in the message.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }
// The order of the checks shows in the channel cases: with -1 and an empty text the result is "no
// answer", while -1 with a readable answer is a failure carrying the channel's own message.
const ResultCase kResultCases[] = {
    {"OneCompany", "one", nullptr, 0, vv::kDownloadFound, ""},
    {"Branch", "branch", nullptr, 0, vv::kDownloadFound, ""},
    {"EmptyList", "empty", nullptr, 0, vv::kDownloadEmpty, ""},
    {"NoAnswerText", nullptr, "", 0, vv::kDownloadNoAnswer, vv::kDownloadNoAnswerMsg},
    {"NoAnswerTextThoughTheChannelFailed", nullptr, "", -1, vv::kDownloadNoAnswer, vv::kDownloadNoAnswerMsg},
    {"ChannelFailedWithAnAnswer", "one", nullptr, -1, vv::kDownloadFailed, "服务暂停。"},
    {"ChannelFailedWithAnotherCode", "one", nullptr, 9001, vv::kDownloadFailed, "服务暂停。"},
    {"BrokenJson", nullptr, "{\"data\":", 0, vv::kDownloadFailed,
     "[TDKDJCompanyDownLoader.PhraseResponse]JSON文本格式错误：..."},
    {"NotAnObject", nullptr, "[1,2]", 0, vv::kDownloadFailed,
     "[TDKDJCompanyDownLoader.PhraseResponse]成员(根)类型错误：应为对象"},
    {"NoData", nullptr, "{\"code\":\"00\"}", 0, vv::kDownloadFailed,
     "[TDKDJCompanyDownLoader.PhraseResponse]缺少成员：data.qylist"},
    {"QylistNotAnArray", nullptr, "{\"data\":{\"qylist\":{}}}", 0, vv::kDownloadFailed,
     "[TDKDJCompanyDownLoader.PhraseResponse]成员data.qylist类型错误：应为数组"},
    {"ElementWithoutKzxx", nullptr, "{\"data\":{\"qylist\":[{\"jcxx\":{}}]}}", 0, vv::kDownloadFailed,
     vv::kDownloadBadAnswerMsg},
    {"ElementNotAnObject", nullptr, "{\"data\":{\"qylist\":[\"x\"]}}", 0, vv::kDownloadFailed,
     vv::kDownloadBadAnswerMsg},
    {"WrongMemberTypes", "wrong_types", nullptr, 0, vv::kDownloadFailed, vv::kDownloadBadAnswerMsg},
};

class DownloadResult : public DownloadTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(DownloadResult, AnswersTheResultWithItsText) {
  const ResultCase& c = GetParam();
  if (c.sample)
    Answer("J034", c.sample);
  else
    AnswerText("J034", c.text);
  bureau().scripts["J034"].result = c.channelResult;
  // Set for every case, also where the channel succeeds, so a success that took over this text
  // would fail the comparison with "".
  bureau().scripts["J034"].errorMsg = "服务暂停。";
  // An old error is planted so that the successful cases, which expect "", prove that a download
  // clears it.
  downloader->GetErrorInfo()->SetError(1, "很久以前的失败。");
  EXPECT_EQ(Download(0), c.expected);
  const std::string error = c.error, msg = ErrorMsg();
  // A text ending in "..." is cut by those three characters and must then stand at the very start
  // of the message. The size check keeps a bare "..." from becoming an empty prefix, which would
  // match anything.
  if (error.size() > 3 && error.ends_with("..."))
    EXPECT_EQ(msg.rfind(error.substr(0, error.size() - 3), 0), 0u) << msg;
  else
    EXPECT_EQ(msg, error);
  if (c.expected == vv::kDownloadEmpty) {
    // An empty answer still gives a list object with no companies in it, not none.
    ASSERT_TRUE(companies);
    EXPECT_EQ(companies->GetCount(), 0);
  }
  // The current company shows its own numbers again, whatever the outcome.
  EXPECT_EQ(current->GetKJYWRBM(), "OLDBM");
  EXPECT_EQ(current->GetSWDJZH(), "OLDZH");
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadResult, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, TheRequestRunsUnderTheRegistrationsNumber) {
  std::string during;
  // Runs inside Download, while the request is being carried out, and so sees the numbers the
  // current company has at that moment. If it were never called, during would stay empty and the
  // comparison below would fail.
  bureau().onExecute = [&](const vvhost::JsonRequest&) {
    during = current->GetKJYWRBM() + "/" + current->GetSWDJZH();
  };
  Download(0, "91NEW");
  EXPECT_EQ(during, "91NEW/91NEW");
  EXPECT_EQ(current->GetKJYWRBM() + "/" + current->GetSWDJZH(), "OLDBM/OLDZH");
}

TEST_F(DownloadTest, NoCurrentCompany_TheDownloadGoesOn) {
  global().current = nullptr;
  EXPECT_EQ(Download(0), vv::kDownloadFound) << ErrorMsg();
}

TEST_F(DownloadTest, TicketMode_KeepsTheCompanysNumberInTheUserSettings) {
  // The registration's own number is empty, so the number found in the settings can only have come
  // from the answer.
  EXPECT_EQ(Download(1, "", "T-1"), vv::kDownloadFound) << ErrorMsg();
  EXPECT_EQ(global().userConfig->ReadString("CurrentNsrsbh_BJ", "CurrentNsrsbh", "none"), "91110000000000005X");
  // Overwritten with a marker so that a write by the mode 0 download would show. The last read has
  // "" as its default, so a removed entry would fail as well.
  global().userConfig->WriteString("CurrentNsrsbh_BJ", "CurrentNsrsbh", "none");
  EXPECT_EQ(Download(0), vv::kDownloadFound);
  EXPECT_EQ(global().userConfig->ReadString("CurrentNsrsbh_BJ", "CurrentNsrsbh", ""), "none")
      << "only the ticket mode writes it";
}

TEST_F(DownloadTest, OfflineRegistration_MarksTheRecordsNotOnline) {
  onlineRegiste = false;
  ASSERT_EQ(Download(0), vv::kDownloadFound);
  EXPECT_FALSE(companies->Get(0)->GetOnlineFlag());
}

TEST_F(DownloadTest, CompaniesListGiven_IsClearedAndFilled) {
  companies = global().kjywrManager->NewKjywrInfos();
  // One record is put in beforehand: a count of 3 afterwards, not 4, shows that the list was
  // cleared.
  companies->Add(global().kjywrManager->NewKjywrInfo().get());
  // A second reference to the same list, to check that companies still points to that object after
  // the download.
  ComPtr<vv::IKjywrInfos> given = companies;
  Answer("J034", "several");
  ASSERT_EQ(Download(0), vv::kDownloadFound);
  EXPECT_EQ(companies, given);
  EXPECT_EQ(companies->GetCount(), 3);
}

TEST_F(DownloadTest, ProgressIsStartedAndFinished_AlsoOnFailure) {
  // Records only Start and Finish, so the comparison at the end asks for exactly one of each, in
  // that order, and ignores any position updates between them.
  struct Progress final : vv::Implements<vv::RefCountedObject, vv::IProgressView> {
    std::vector<std::string> calls;
    int GetPosition() override { return 0; }
    bool IsShown() override { return true; }
    void SetPosition(int) override {}
    void SetCaption(const std::string&) override {}
    void ShowAgain() override {}
    void Start(const std::string& text, int max, const std::string& caption) override {
      calls.push_back("Start(" + text + ", " + std::to_string(max) + ", " + caption + ")");
    }
    void Finish() override { calls.push_back("Finish"); }
    void SetSubRange(int, int) override {}
    void EndSubRange() override {}
  };
  ComPtr<Progress> progress = vv::Make<Progress>();
  ComPtr<vv::TDKDJRegisteInfo> info = vv::Make<vv::TDKDJRegisteInfo>();
  AnswerText("J034", "{broken");
  // Called directly because the Download helper passes no progress view.
  EXPECT_EQ(downloader->DoDownLoad(info.get(), companies, progress.get()), vv::kDownloadFailed);
  EXPECT_EQ(progress->calls, (std::vector<std::string>{"Start(正在下载企业信息, 100, 进度)", "Finish"}));
}

TEST_F(DownloadTest, MissingJsonChannel_FailsThroughTheExceptionPathAndPutsTheCompanyBack) {
  global().jsonService = nullptr;
  EXPECT_EQ(Download(0), vv::kDownloadFailed);
  // Tells this failure from the ones the download reports itself: the code is the one for a caught
  // exception. The old number must be back on the current company on this way out too.
  EXPECT_EQ(downloader->GetErrorInfo()->GetErrorCode(), vv::kErrException);
  EXPECT_EQ(current->GetKJYWRBM(), "OLDBM");
}

}  // namespace
