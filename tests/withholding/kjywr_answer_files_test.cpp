// The enterprise-information answer read into a company record: the enciphered
// archive, the related and unified-payer files, the choice among several
// enterprises, the failures and what is left on disk afterwards.
#include "withholding/kjywr_answer_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/service_frame.h"
#include "hostapp/base_funcs.h"
#include "support/gbk.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// SetUp gives this key to the host, Archive enciphers with it, and the failure table puts it back
// before each case. All three must use the same text, or archives meant to be readable would fail
// at deciphering.
constexpr const char* kKey = "文件密钥";

// The enterprise XML with one SB_KJYWRJBXX whose ROW carries attrs (written as
// they stand); BTXX and JCXX as asked.
std::string EnterpriseXml(const std::string& attrs, bool btxx = true, bool jcxx = true) {
  const std::string row = "<ROW " + attrs + " />";
  // With jcxx false the ROW stands directly under SB_KJYWRJBXX, the other place where the reader
  // looks for it. With btxx false the element no longer counts as an enterprise, and the reading
  // ends with 2001008.
  return std::string("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX>") + (btxx ? "<BTXX />" : "") +
         (jcxx ? "<JCXX>" + row + "</JCXX>" : row) + "</SB_KJYWRJBXX></DZSBB>";
}

// Several values are chosen to show a conversion. The blanks around both codes, the name and DJXH
// are trimmed, while those of SWGLM stay. SFSS "0" is stored as "1", and NJLQBABZ "x", which is
// neither 0 nor 1, becomes "1".
constexpr const char* kFullRow =
    "KJYWRBM=\" 91310000OLD \" NSRBM_NEW=\" 91310000NEW \" KJYWRMC=\" 乙公司 \" SWDJZH=\"310000B002\" "
    "SB_KJYWRJBXX_SWJGBM=\"13101000000\" SB_KJYWRJBXX_SWJGMC=\"上海市税务局\" KJYWRDZ=\"南京路1号\" YZBM=\"200000\" "
    "LXDH=\"021-1234\" DZXX=\"a@b.cn\" CWFZR=\"王五\" FRXM=\"赵六\" HY=\"7210\" HYMC=\"软件业\" JJLX=\"170\" "
    "JJLXMC=\"私营\" GSGBZE=\"100.5\" DJXH=\" 10013101000000000001 \" DWLSGX_DM=\"10\" ZGSWSKFJ_DM=\"1310101\" "
    "SSGLY_DM=\"SG01\" BSRXM=\"孙七\" SFSS=\"0\" DLB_LXR=\"周八\" DLB_QQ=\"12345\" DLB_DLFWDQSJ=\"2025-12-31\" "
    "DLB_BZ=\"备注\" SFTDHY=\"1\" NJBABZ=\"0\" NJLQBABZ=\"x\" SFZDGS=\"1\" DJXHHZBZ=\"2\" FBMSBBABZ=\"3\" "
    "SWGLM=\" G1 \" ZGSWSKFJ_MC=\"第一分局\" KZZTDJLX_DM=\"1110\" KZZTDJLX_MC=\"单位纳税人\" DJRQ=\"2020-05-06\" "
    "JDXZ_DM=\"310101001\"";

using vvtest::WriteFile;

// Builds answer files on disk and runs the reader over them. Plain and Archive write into
// Answers() and return the path; Read passes such paths to a new reader, along with the manager's
// error record and, if select is set, a selection event. The outcome is then seen through record,
// the error code and message, the shared values and the temporary folder. Tests that loop over
// cases must renew record themselves, since SetUp runs once for the whole table.
class KjywrAnswerFilesTest : public vvtest::DKDJManagerTest {
 public:
  // For the arrangements of the case tables.
  using DKDJManagerTest::global;

 protected:
  void SetUp() override {
    DKDJManagerTest::SetUp();
    UseFileKey(kKey);
    record = global().kjywrManager->NewKjywrInfo();
  }

 public:
  using DKDJManagerTest::Answers;

  // A plain answer file name holding utf8 as GBK bytes.
  std::string Plain(const std::string& name, const std::string& utf8) {
    // The name matters: the reader treats qyxgxx.xml and tfdw.xml apart from the enterprise
    // answer. Loops reuse a name, so each call has to replace the text written by the one before.
    const fs::path path = Answers() / name;
    WriteFile(path, vv::ToGbk(utf8).bytes);
    return path.string();
  }

  // "qyjbxx.zip": the entries (name, UTF-8 text stored as GBK) zipped and enciphered.
  std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::pair<std::string, std::string>> gbk;
    // Only the text is converted; entry names go into the zip as given.
    for (const auto& [name, text] : entries) gbk.emplace_back(name, vv::ToGbk(text).bytes);
    // The unenciphered zip stays here after the call. It must not lie under Temp(), which
    // ExpectNoCopiesLeft requires to be empty.
    const fs::path zip = dir_.Path() / "build" / "plain.zip";
    fs::create_directories(zip.parent_path());
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failure the helper goes on and the test fails later as well.
    EXPECT_TRUE(vvhost::ZipEntries(zip.string(), gbk, error)) << error;
    // One fixed name, so a second Archive call in a test replaces the first archive. Paths from
    // earlier calls then lead to the new content.
    const fs::path archive = Answers() / "qyjbxx.zip";
    fs::create_directories(Answers());
    EXPECT_TRUE(vvhost::EncryptFile(zip.string(), archive.string(), kKey, error)) << error;
    return archive.string();
  }

  std::string EnterpriseArchive(const std::string& attrs = kFullRow) {
    // The head file holds no enterprise, so a successful reading also shows that the reader looks
    // past it to qyjbxx.xml.
    return Archive({{"SB_HEAD.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><HEAD />"},
                    {"qyjbxx.xml", EnterpriseXml(attrs)}});
  }


 protected:
  int Read(const std::vector<std::string>& files) {
    vv::TSelectCompanyEvent event;
    // The event stays unset while select is empty, which is how a test reaches the "no selection
    // event" failure. The wrapper passes chosen on by reference, so what select assigns gets back
    // to the reader.
    if (select) event = [this](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
      select(list, chosen);
    };
    // A new reader serves each call. Between two calls in one test only record, the error record,
    // the shared values and the files carry over.
    return vv::TKjywrAnswerFiles(manager->GetErrorInfo(), event).GetKjywrInfoByFiles(files, record.get());
  }

  std::string Prop(const char* name) { return record->GetPropTextByName(name); }

  // Nothing the call decrypted or unpacked is left in the host's temporary folder.
  void ExpectNoCopiesLeft() {
    std::error_code ec;
    // A folder that was never created counts as empty. The overload with an error code keeps the
    // check from throwing.
    if (!fs::exists(Temp(), ec)) return;
    // The streamed part runs only when the assertion fails, that is when the folder has an entry,
    // so begin() can be dereferenced there.
    EXPECT_TRUE(fs::is_empty(Temp())) << "left: " << fs::begin(fs::directory_iterator(Temp()))->path();
  }

  // A list is kept as one comma-joined text at index 0, so three numbers come back as
  // "1001,1002,1003".
  std::string Shared(const char* name) { return vv::GetServiceFactory()->GetSharedValues()->GetValue(name, 0); }

  vv::ComPtr<vv::IKjywrInfo> record;
  // Stands in for the user's choice among several enterprises. On entry chosen already holds a
  // candidate; leaving it alone accepts that one, and setting it to null means nothing was chosen.
  std::function<void(vv::ComPtr<vv::IKjywrInfos>, vv::ComPtr<vv::IKjywrInfo>&)> select;
};

TEST_F(KjywrAnswerFilesTest, EncipheredArchive_MapsEveryAttributeAndLeavesNoCopies) {
  ASSERT_EQ(Read({EnterpriseArchive()}), 0) << ErrorMsg();
  // Many attributes land under another property name: FRXM in FRDB, HY in HYDM,
  // SB_KJYWRJBXX_SWJGBM in ZGSWJG, DJXHHZBZ in DJXHGHBZ. Dates without a time gain 00:00:00.
  struct Case {
    const char* property;
    const char* expected;
  } cases[] = {
      {"KJYWRBM_OLD", "91310000OLD"}, {"KJYWRBM", "91310000NEW"},      {"KJYWRMC", "乙公司"},
      {"SWDJZH", "310000B002"},       {"ZGSWJG", "13101000000"},       {"ZGSWJGMC", "上海市税务局"},
      {"LXDZ", "南京路1号"},          {"YZBM", "200000"},              {"LXDH", "021-1234"},
      {"DZXX", "a@b.cn"},             {"CWFZR", "王五"},               {"FRDB", "赵六"},
      {"HYDM", "7210"},               {"HYMC", "软件业"},              {"JJLX", "170"},
      {"JJLXMC", "私营"},             {"DJXH", "10013101000000000001"}, {"DWLSGX_DM", "10"},
      {"ZGSWSKFJ_DM", "1310101"},     {"SSGLY_DM", "SG01"},            {"BSRXM", "孙七"},
      {"SFSS", "1"},                  {"LXR", "周八"},                 {"QQHM", "12345"},
      {"DLFWDQSJ", "2025-12-31 00:00:00"}, {"BZ", "备注"},             {"SFTDHY", "1"},
      {"NJBABZ", "0"},                {"NJLQBABZ", "1"},               {"SFZDGS", "1"},
      {"DJXHGHBZ", "2"},              {"FBMSBBABZ", "3"},              {"SWGLM", " G1 "},
      {"ZGSWSKFJ_MC", "第一分局"},    {"KZZTDJLX_DM", "1110"},         {"KZZTDJLX_MC", "单位纳税人"},
      {"DJRQ", "2020-05-06 00:00:00"}, {"JDXZDM", "310101001"},
  };
  for (const Case& c : cases) EXPECT_EQ(Prop(c.property), c.expected) << c.property;
  // Compared as a number, so that the test does not depend on how the record writes the amount as
  // text.
  EXPECT_DOUBLE_EQ(std::stod(Prop("GSGBZE")), 100.5);
  // A DJXH in the answer sets the flag to "Y"; without one the flag keeps its earlier value, as
  // the next test shows.
  EXPECT_EQ(record->GetDJXHFlag(), "Y");
  ExpectNoCopiesLeft();
}

TEST_F(KjywrAnswerFilesTest, MissingAttributes_ClearOrDefaultAsTheRecordExpects) {
  // The values set first tell clearing from keeping: KJYWRBM_OLD and SWGLM must be emptied when
  // their attributes are absent, while LXDH, KJYWRBM and the flag must survive.
  record->SetPropTextByName("KJYWRBM_OLD", "旧代码");
  record->SetPropTextByName("SWGLM", "旧管理码");
  record->SetPropTextByName("LXDH", "留下");
  record->SetKJYWRBM("91310000SELF");
  record->SetDJXHFlag("N");
  // The answer's HYMC is blank, so the name has to come from this dictionary entry for HY 7210.
  global().codeDict->hy->names["7210"] = "软件和信息技术服务业";
  const std::string file =
      Plain("enterprise.xml", EnterpriseXml("HY=\"7210\" HYMC=\" \" SFSS=\"1\" SFTDHY=\"0\" NJBABZ=\"x\"", true, false));
  ASSERT_EQ(Read({file}), 0) << ErrorMsg();
  // DJRQ falls back to 0100-01-01 when absent. SFSS is inverted again, here from "1" to "0", and
  // NJBABZ "x" becomes "1".
  struct Case {
    const char* property;
    const char* expected;
  } cases[] = {
      {"KJYWRBM_OLD", ""},           {"KJYWRBM", "91310000SELF"},  // its own, not the current agent's
      {"SWGLM", ""},                 {"DJRQ", "0100-01-01 00:00:00"},
      {"HYMC", "软件和信息技术服务业"}, {"LXDH", "留下"},
      {"SFSS", "0"},                 {"SFTDHY", "0"},
      {"NJBABZ", "1"},               {"ZGSWSKFJ_MC", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Prop(c.property), c.expected) << c.property;
  EXPECT_EQ(record->GetDJXHFlag(), "N");  // no DJXH leaves the flag
}

TEST_F(KjywrAnswerFilesTest, RelatedFile_SetsFilingFlagsOfTheMatchingRegistration) {
  const std::string enterprise = EnterpriseArchive();
  // The enterprise row alone gives NJBABZ 0, NJLQBABZ 1 and SFZDGS 1, and each case shows what the
  // related file changes. Only a body element whose djxh equals the trimmed DJXH counts. Its
  // filing flags are used only under kznjba 1: the same element with 0 and 0 yields 0 and 0 there,
  // but 1 and 1 when kznjba is 0 or the head is absent. SFTFDW comes from istfdw and is 0 without
  // it.
  struct Case {
    const char* name;
    std::string related;
    const char* njbabz;
    const char* njlqbabz;
    const char* sfzdgs;
    const char* sftfdw;
  } cases[] = {
      {"kznjba 1, matching element without njbabz",
       "<R><head><kznjba>1</kznjba></head><qyxgxxbody>"
       "<X><djxh>10013101000000000001</djxh><njlqbabz>1</njlqbabz><sfzdgs>0</sfzdgs><istfdw>1</istfdw></X>"
       "<X><djxh>other</djxh><njlqbabz>0</njlqbabz><sfzdgs>1</sfzdgs></X></qyxgxxbody></R>",
       "0", "1", "0", "1"},
      {"kznjba 0 and an empty body", "<R><head><kznjba>0</kznjba></head><qyxgxxbody /></R>", "1", "1", "1", "0"},
      {"no head, no matching element", "<R><qyxgxxbody><X><djxh>other</djxh></X></qyxgxxbody></R>", "0", "1", "1",
       "0"},
      {"kznjba 0, matching element: both filing flags default to 1",
       "<R><head><kznjba>0</kznjba></head><qyxgxxbody>"
       "<X><djxh>10013101000000000001</djxh><njbabz>0</njbabz><njlqbabz>0</njlqbabz></X></qyxgxxbody></R>",
       "1", "1", "1", "0"},
      {"no head, matching element: both filing flags default to 1",
       "<R><qyxgxxbody><X><djxh>10013101000000000001</djxh><njbabz>0</njbabz><njlqbabz>0</njlqbabz></X>"
       "</qyxgxxbody></R>",
       "1", "1", "1", "0"},
      {"kznjba 1, matching element: its own flags count",
       "<R><head><kznjba>1</kznjba></head><qyxgxxbody>"
       "<X><djxh>10013101000000000001</djxh><njbabz>0</njbabz><njlqbabz>0</njlqbabz></X></qyxgxxbody></R>",
       "0", "0", "1", "0"},
  };
  for (const Case& c : cases) {
    // A new record for each case, so that flags set by the case before cannot satisfy this one.
    record = global().kjywrManager->NewKjywrInfo();
    const std::string related = Plain("qyxgxx.xml", c.related);
    // The related file is listed before the enterprise archive although its flags are applied to
    // the enterprise's data, so the order of the list must not matter here.
    ASSERT_EQ(Read({related, enterprise}), 0) << c.name << ": " << ErrorMsg();
    EXPECT_EQ(Prop("NJBABZ"), c.njbabz) << c.name;
    EXPECT_EQ(Prop("NJLQBABZ"), c.njlqbabz) << c.name;
    EXPECT_EQ(Prop("SFZDGS"), c.sfzdgs) << c.name;
    EXPECT_EQ(Prop("SFTFDW"), c.sftfdw) << c.name;
  }
}

TEST_F(KjywrAnswerFilesTest, UnifiedPayerFile_SetsSharedValueAndKeepsTheEnterpriseDocument) {
  // An old value is set first to show that the file replaces the list and does not add to it.
  vv::GetServiceFactory()->GetSharedValues()->SetValues(vv::kBTFDWDJXHListName, {"旧值"});
  // The upper-case name must be recognised too. The children's element names play no part: their
  // texts are trimmed and joined in document order.
  const std::string tfdw = Plain("TFDW.XML", "<R><djxhlb><a> 1001 </a><b>1002</b><c>1003</c></djxhlb></R>");
  ASSERT_EQ(Read({EnterpriseArchive(), tfdw}), 0) << ErrorMsg();
  EXPECT_EQ(Shared(vv::kBTFDWDJXHListName), "1001,1002,1003");
  // The payer file comes last in the list, yet it must not take the place of the enterprise
  // document found before it.
  EXPECT_EQ(Prop("KJYWRMC"), "乙公司");

  // A readable file with an empty list clears the shared value. A broken file, in contrast, leaves
  // it as it was.
  const std::string empty = Plain("tfdw.xml", "<R><djxhlb /></R>");
  ASSERT_EQ(Read({EnterpriseArchive(), empty}), 0) << ErrorMsg();
  EXPECT_EQ(Shared(vv::kBTFDWDJXHListName), "");
}

TEST_F(KjywrAnswerFilesTest, UnreadableUnifiedPayerFile_ReportsItsOwnExceptionAndTheReadingGoesOn) {
  const std::string tfdw = Plain("tfdw.xml", "<R><djxhlb>");
  // The reading succeeds although an error code is left behind. A caller has to go by the result,
  // not by the code, to know whether the record was filled.
  ASSERT_EQ(Read({EnterpriseArchive(), tfdw}), 0);
  EXPECT_EQ(ErrorCode(), 1000001);
  // rfind from position 0 tests for a prefix. Only the bracketed source is fixed; the rest of the
  // message is left open.
  EXPECT_EQ(ErrorMsg().rfind("[TDKDJManager.phraseBTFDWDJXHLIST]", 0), 0u) << ErrorMsg();
  EXPECT_EQ(Prop("KJYWRMC"), "乙公司");
}

TEST_F(KjywrAnswerFilesTest, SeveralFilesWithTheEnterprise_TheLastOneWins) {
  const std::string first = Plain("a.xml", EnterpriseXml("KJYWRMC=\"甲\""));
  const std::string second = Plain("b.xml", EnterpriseXml("KJYWRMC=\"乙\""));
  const std::string other = Plain("c.xml", "<R><Y /></R>");
  // Both files hold a complete enterprise. This is no choice among several, which arises only
  // within one document; the later file simply replaces the earlier.
  ASSERT_EQ(Read({first, second}), 0) << ErrorMsg();
  EXPECT_EQ(Prop("KJYWRMC"), "乙");
  // A later XML without the enterprise keeps the element found before it.
  ASSERT_EQ(Read({first, other}), 0) << ErrorMsg();
  EXPECT_EQ(Prop("KJYWRMC"), "甲");
}

// --- several enterprises ------------------------------------------------------------

std::string Candidate(const std::string& name, const std::string& office, const std::string& djxh) {
  // The name is repeated in FRXM, so a test can tell from FRDB alone which candidate it holds. The
  // ROW stands directly under the element, without JCXX.
  return "<SB_KJYWRJBXX><BTXX /><ROW KJYWRMC=\"" + name + "\" SB_KJYWRJBXX_SWJGMC=\"" + office + "\" DJXH=\"" +
         djxh + "\" FRXM=\"法人" + name + "\" DJRQ=\"2020-01-02\" KZZTDJLX_MC=\"单位\" /></SB_KJYWRJBXX>";
}

// Adds a document with two enterprises and opens protected members of the base. The case tables
// need this: their lambdas reach the fixture through a reference to this class, and C++ refuses a
// derived test access to protected members that way.
class SeveralEnterprisesTest : public KjywrAnswerFilesTest {
 public:
  using DKDJManagerTest::ErrorCode;
  using DKDJManagerTest::LogWs;
  using KjywrAnswerFilesTest::Prop;
  using KjywrAnswerFilesTest::Shared;
  using KjywrAnswerFilesTest::select;
  std::string TwoEnterprises() {
    // The candidate list keeps this document order: index 0 is D1 and index 1 is D2.
    return Plain("many.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB>" + Candidate("一号公司", "一分局", "D1") +
                                 Candidate("二号公司", "二分局", "D2") + "</DZSBB>");
  }
};

TEST_F(SeveralEnterprisesTest, ChosenCandidate_FillsTheRecordAfterConfirmation) {
  std::vector<std::string> offered;
  select = [&](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
    offered.push_back(chosen->GetKJYWRMC());  // the last candidate first, then the previous choice
    // A fatal assertion inside the lambda leaves only the lambda. The test goes on with the
    // candidate that was offered.
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Get(0)->GetPropTextByName("FRDB"), "法人一号公司");
    EXPECT_EQ(list->Get(1)->GetPropTextByName("DJRQ"), "2020-01-02 00:00:00");
    chosen = list->Get(0);
  };
  // The first answer sends the user back to the selection, the second accepts. So select runs
  // twice: it is offered 二号公司, picks 一号公司, and is then offered that pick again.
  global().ui->confirmAnswers = {vv::kConfirmChooseAgain, 1};
  ASSERT_EQ(Read({TwoEnterprises()}), 0) << ErrorMsg();
  EXPECT_EQ(offered, (std::vector<std::string>{"二号公司", "一号公司"}));
  EXPECT_EQ(global().ui->Count("Confirm"), 2);
  EXPECT_EQ(global().ui->messages.back(), "您选择的单位为【一号公司】，主管税务机关为【一分局】，是否继续？");
  EXPECT_EQ(Prop("KJYWRMC"), "一号公司");
  EXPECT_EQ(Prop("DJXH"), "D1");
}

TEST_F(SeveralEnterprisesTest, Failures_LeaveTheirCodes) {
  // The first case has an event and still fails, because a record that already carries a DJXH is
  // refused before any selection. A null log means that no log line is checked.
  struct Case {
    const char* name;
    bool withEvent;
    bool choosesNone;
    const char* djxh;
    int code;
    std::string msg;
    const char* log;
  } cases[] = {
      {"record with a DJXH", true, false, "D9", 2001019, vv::SeveralEnterprisesMessage(),
       "TDKDJManager.GetKjywrInfoByFiles  获取登记序号为【D9】时局端下发多条企业信息。"},
      {"no selection event", false, false, "", 1, "报验户选择启动异常，请联系服务提供商。", "报验户企业选择事件为空。"},
      {"nothing chosen", true, true, "", 2001018, "单位注册失败，请检查填写信息。", nullptr},
  };
  for (const Case& c : cases) {
    record = global().kjywrManager->NewKjywrInfo();
    // The record's own DJXH decides the first case and appears in its log line. The empty text in
    // the other two lets them get as far as the selection.
    record->SetDJXH(c.djxh);
    global().ui->ClearCalls();
    select = nullptr;
    if (c.withEvent) select = [&](vv::ComPtr<vv::IKjywrInfos>, vv::ComPtr<vv::IKjywrInfo>& chosen) {
      if (c.choosesNone) chosen = nullptr;
    };
    EXPECT_EQ(Read({TwoEnterprises()}), -1) << c.name;
    EXPECT_EQ(ErrorCode(), c.code) << c.name;
    EXPECT_EQ(ErrorMsg(), c.msg) << c.name;
    // None of the three failures may reach the confirmation, as no candidate has been settled on.
    EXPECT_EQ(global().ui->Count("Confirm"), 0) << c.name;
    if (c.log) {
      const auto logs = Logs();
      EXPECT_NE(std::find(logs.begin(), logs.end(), c.log), logs.end()) << c.name;
    }
  }
  EXPECT_EQ(vv::SeveralEnterprisesMessage(), "系统异常，请联系服务提供商（400-000-0000）！");
  // Changed only after the loop. The table's expected message was built with the default telephone
  // number, and the reader builds its own during each case.
  global().userConfig->WriteString("SysConfig", "ServiceProviderTel", "021-12345678");
  EXPECT_EQ(vv::SeveralEnterprisesMessage(), "系统异常，请联系服务提供商（021-12345678）！")
      << "the telephone number is a setting";
}

// --- failures ---------------------------------------------------------------------------

TEST_F(KjywrAnswerFilesTest, Failures_LeaveTheirCodesAndNoCopies) {
  // The files come from a function, not a ready list, because each arrangement changes host
  // settings and writes files. Run ahead of the loop, these would disturb one another, and the
  // resets would undo the settings.
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(KjywrAnswerFilesTest&)> files;
    int code;
    std::string msg;
  } cases[] = {
      {"archive cannot be deciphered",
       [](KjywrAnswerFilesTest& t) {
         // Affects the host's deciphering only. The fixture enciphers through a separate function,
         // so the archive itself is still written properly.
         t.global().baseFuncs->decryptFails = true;
         return std::vector<std::string>{t.EnterpriseArchive()};
       },
       1, "解析企业信息文件失败。"},
      {"host names no file key",
       [](KjywrAnswerFilesTest& t) {
         // The archive is still enciphered with kKey; only the host's answer to the question for
         // the key is empty.
         t.global().fileKey.clear();
         return std::vector<std::string>{t.EnterpriseArchive()};
       },
       1000001, "[TDKDJManager.GetKjywrInfoByFiles]宿主程序未提供文件密钥。"},
      {"archive cannot be unpacked",
       [](KjywrAnswerFilesTest& t) {
         t.global().baseFuncs->unzipFails = true;
         return std::vector<std::string>{t.EnterpriseArchive()};
       },
       1, "解压缩企业信息文件失败。"},
      {"no enterprise element",
       [](KjywrAnswerFilesTest& t) { return std::vector<std::string>{t.Plain("x.xml", "<R><Y /></R>")}; }, 2001008,
       "规则文件信息不正确：未找到扣缴义务人信息文件。"},
      {"only related files",
       [](KjywrAnswerFilesTest& t) { return std::vector<std::string>{t.Plain("qyxgxx.xml", "<R />")}; }, 2001008,
       "规则文件信息不正确：未找到扣缴义务人信息文件。"},
      {"enterprise without BTXX",
       [](KjywrAnswerFilesTest& t) {
         return std::vector<std::string>{t.Plain("x.xml", EnterpriseXml("KJYWRMC=\"甲\"", false))};
       },
       2001008, "规则文件信息不正确：未找到扣缴义务人信息文件。"},
      {"archive with the head file only",
       [](KjywrAnswerFilesTest& t) {
         // An archive without an enterprise file gives 1000001 and the general message, while a
         // plain XML without the enterprise element gives 2001008.
         return std::vector<std::string>{t.Archive({{"SB_HEAD.xml", "<HEAD />"}})};
       },
       1000001, "[TDKDJManager.GetKjywrInfoByFiles]当前获取的企业信息异常，无法保存，请联系主管税务机关处理。"},
      {"answer file no XML",
       [](KjywrAnswerFilesTest& t) { return std::vector<std::string>{t.Plain("x.xml", "not xml")}; }, 1000001,
       "[TDKDJManager.GetKjywrInfoByFiles]当前获取的企业信息异常，无法保存，请联系主管税务机关处理。"},
      {"document type declaration refused",
       [](KjywrAnswerFilesTest& t) {
         // The enterprise element is complete, so the declaration alone causes the failure. The
         // document is rejected as a whole, with the same message as text that is no XML, and the
         // name stays empty.
         return std::vector<std::string>{t.Archive(
             {{"qyjbxx.xml", "<?xml version=\"1.0\"?><!DOCTYPE DZSBB [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                             "<DZSBB><SB_KJYWRJBXX><BTXX /><ROW KJYWRMC=\"&e;\" /></SB_KJYWRJBXX></DZSBB>"}})};
       },
       1000001, "[TDKDJManager.GetKjywrInfoByFiles]当前获取的企业信息异常，无法保存，请联系主管税务机关处理。"},
  };
  for (const Case& c : cases) {
    // Both switches and the key are restored before the arrangement runs, since a case changes one
    // of them and would otherwise decide the outcome of those after it.
    global().baseFuncs->decryptFails = false;
    global().baseFuncs->unzipFails = false;
    global().fileKey = kKey;
    record = global().kjywrManager->NewKjywrInfo();
    const auto files = c.files(*this);
    EXPECT_EQ(Read(files), -1) << c.name;
    EXPECT_EQ(ErrorCode(), c.code) << c.name;
    EXPECT_EQ(ErrorMsg(), c.msg) << c.name;
    EXPECT_EQ(record->GetKJYWRMC(), "") << c.name;
    ExpectNoCopiesLeft();
  }
}

TEST_F(KjywrAnswerFilesTest, UnreadableRelatedFile_FailsWithTheReadersMessage) {
  const std::string related = Plain("qyxgxx.xml", "<R>");
  // Unlike a broken tfdw.xml, a broken qyxgxx.xml fails the whole reading. As the record is partly
  // filled by then, -1 does not promise an untouched record.
  EXPECT_EQ(Read({EnterpriseArchive(), related}), -1);
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(ErrorMsg().rfind("[TDKDJManager.GetKjywrInfoByFiles]", 0), 0u);
  EXPECT_EQ(ErrorMsg().find("当前获取的企业信息异常"), std::string::npos) << ErrorMsg();
  EXPECT_EQ(Prop("KJYWRMC"), "乙公司");  // the mapping had begun
  ExpectNoCopiesLeft();
}

TEST_F(KjywrAnswerFilesTest, Manager_WorksTheReadingIntoItsErrorRecord) {
  // The cast reaches the implementation's own method and holds only while the fixture's manager
  // really is a TDKDJManager.
  auto* impl = static_cast<vv::TDKDJManager*>(manager.get());
  EXPECT_EQ(impl->GetKjywrInfoByFiles({Plain("x.xml", "<R />")}, record.get()), -1);
  EXPECT_EQ(ErrorCode(), 2001008);
  ASSERT_EQ(impl->GetKjywrInfoByFiles({EnterpriseArchive()}, record.get()), 0) << ErrorMsg();
  EXPECT_EQ(Prop("KJYWRMC"), "乙公司");
}

// The answer-file rules that keep a record whole where an answer is short or odd.
TEST_F(SeveralEnterprisesTest, AnswerRules_KeepTheRecordWholeOnShortOrOddAnswers) {
  // Each case pairs an arrangement, which writes the files and may set select, with a check on the
  // values the loop put into the record beforehand.
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(SeveralEnterprisesTest&)> arrange;
    int result;
    std::function<void(SeveralEnterprisesTest&)> check;
  } cases[] = {
      {"an enterprise without any ROW fails and leaves the record",
       [](SeveralEnterprisesTest& t) {
         // With no ROW in either place the reading stops before mapping. Otherwise KJYWRBM_OLD,
         // which a missing attribute clears, would have been emptied.
         return std::vector<std::string>{t.Plain(
             "x.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX><BTXX /><JCXX /></SB_KJYWRJBXX></DZSBB>")};
       },
       -1,
       [](SeveralEnterprisesTest& t) {
         EXPECT_EQ(t.ErrorCode(), 2001008);
         EXPECT_EQ(t.Prop("KJYWRMC"), "原名称");
         EXPECT_EQ(t.Prop("KJYWRBM_OLD"), "原旧代码");
       }},
      {"a JCXX without ROW falls back to the direct ROW",
       [](SeveralEnterprisesTest& t) {
         return std::vector<std::string>{t.Plain(
             "x.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX><BTXX /><JCXX /><ROW KJYWRMC=\"直接\" /></SB_KJYWRJBXX></DZSBB>")};
       },
       0, [](SeveralEnterprisesTest& t) { EXPECT_EQ(t.Prop("KJYWRMC"), "直接"); }},
      {"without NSRBM_NEW the record keeps its own code",
       [](SeveralEnterprisesTest& t) {
         return std::vector<std::string>{t.Plain("x.xml", EnterpriseXml("KJYWRMC=\"甲\""))};
       },
       0, [](SeveralEnterprisesTest& t) { EXPECT_EQ(t.Prop("KJYWRBM"), "91310000SELF"); }},
      {"an empty DLB_DLFWDQSJ leaves the date",
       [](SeveralEnterprisesTest& t) {
         // The single blank counts as empty, so the date set by the loop stays.
         return std::vector<std::string>{t.Plain("x.xml", EnterpriseXml("DLB_DLFWDQSJ=\" \""))};
       },
       0, [](SeveralEnterprisesTest& t) { EXPECT_EQ(t.Prop("DLFWDQSJ"), "2024-01-31 00:00:00"); }},
      {"an unreadable DLB_DLFWDQSJ leaves the date and is logged",
       [](SeveralEnterprisesTest& t) {
         // The bad date costs only its own property: the name is still mapped, the call returns 0
         // and the log quotes the text in brackets.
         return std::vector<std::string>{t.Plain("x.xml", EnterpriseXml("DLB_DLFWDQSJ=\"某天\" KJYWRMC=\"甲\""))};
       },
       0,
       [](SeveralEnterprisesTest& t) {
         EXPECT_EQ(t.Prop("DLFWDQSJ"), "2024-01-31 00:00:00");
         EXPECT_EQ(t.Prop("KJYWRMC"), "甲");
         const auto logs = t.LogWs();
         EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
           return l.find("DLB_DLFWDQSJ[某天]") != std::string::npos;
         }));
       }},
      {"a broken tfdw.xml leaves the shared list",
       [](SeveralEnterprisesTest& t) {
         return std::vector<std::string>{t.Plain("x.xml", EnterpriseXml("KJYWRMC=\"甲\"")),
                                         t.Plain("tfdw.xml", "<R><djxhlb><a>1</a>")};
       },
       0, [](SeveralEnterprisesTest& t) { EXPECT_EQ(t.Shared(vv::kBTFDWDJXHListName), "原列表"); }},
      {"a later file with several root children is no choice among enterprises",
       [](SeveralEnterprisesTest& t) {
         // Three children under the root do not make three candidates, since none of them is an
         // enterprise. The file is passed over and no confirmation is asked.
         return std::vector<std::string>{t.Plain("x.xml", EnterpriseXml("KJYWRMC=\"甲\"")),
                                         t.Plain("y.xml", "<R><A /><B /><C /></R>")};
       },
       0,
       [](SeveralEnterprisesTest& t) {
         EXPECT_EQ(t.Prop("KJYWRMC"), "甲");
         EXPECT_EQ(t.global().ui->Count("Confirm"), 0);
       }},
      {"a choice no row matches is taken by its place among the candidates",
       [](SeveralEnterprisesTest& t) {
         t.select = [](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
           chosen = list->Get(0);
           // Renaming the candidate makes a search by its values fail, so the place in the list
           // has to decide. The record then takes the name from the row, not the changed one.
           chosen->SetKJYWRMC("改过的名称");
         };
         return std::vector<std::string>{t.TwoEnterprises()};
       },
       0,
       [](SeveralEnterprisesTest& t) {
         EXPECT_EQ(t.Prop("KJYWRMC"), "一号公司");
         EXPECT_EQ(t.Prop("DJXH"), "D1");
       }},
      {"of two look-alike enterprises the chosen second one fills the record",
       [](SeveralEnterprisesTest& t) {
         t.select = [](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
           chosen = list->Get(1);
         };
         // Name, office and DJXH are equal in both, so these values cannot tell the two apart.
         // Only LXDH shows which row was used, and a search stopping at the first match would give
         // 第一家.
         const std::string alike = "KJYWRMC=\"同名公司\" SB_KJYWRJBXX_SWJGMC=\"一分局\" DJXH=\"\"";
         return std::vector<std::string>{t.Plain(
             "alike.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB>"
                          "<SB_KJYWRJBXX><BTXX /><ROW " + alike + " LXDH=\"第一家\" /></SB_KJYWRJBXX>"
                          "<SB_KJYWRJBXX><BTXX /><ROW " + alike + " LXDH=\"第二家\" /></SB_KJYWRJBXX></DZSBB>")};
       },
       0, [](SeveralEnterprisesTest& t) { EXPECT_EQ(t.Prop("LXDH"), "第二家"); }},
      {"a chosen record that is no candidate fails",
       [](SeveralEnterprisesTest& t) {
         t.select = [&t](vv::ComPtr<vv::IKjywrInfos>, vv::ComPtr<vv::IKjywrInfo>& chosen) {
           // This record has neither a matching row nor a place in the list, so it ends like a
           // choice of nothing, with 2001018 and the record unchanged.
           chosen = t.global().kjywrManager->NewKjywrInfo();
         };
         return std::vector<std::string>{t.TwoEnterprises()};
       },
       -1,
       [](SeveralEnterprisesTest& t) {
         EXPECT_EQ(t.ErrorCode(), 2001018);
         EXPECT_EQ(t.Prop("KJYWRMC"), "原名称");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything a case may read or change is set anew, so that each check compares against known
    // values, such as 原名称 for a record left alone.
    record = global().kjywrManager->NewKjywrInfo();
    record->SetKJYWRBM("91310000SELF");
    record->SetKJYWRMC("原名称");
    record->SetPropTextByName("KJYWRBM_OLD", "原旧代码");
    record->SetPropTextByName("DLFWDQSJ", "2024-01-31 00:00:00");
    vv::GetServiceFactory()->GetSharedValues()->SetValues(vv::kBTFDWDJXHListName, {"原列表"});
    global().ui->ClearCalls();
    // Has to come before arrange, which may set select for its own case; Read looks at it only
    // when called.
    select = nullptr;
    // Without this, a code left by an earlier failing case could pass for the result of this one.
    manager->GetErrorInfo()->Clear();
    const std::vector<std::string> files = c.arrange(*this);
    EXPECT_EQ(Read(files), c.result) << ErrorMsg();
    c.check(*this);
  }
}

// Accepted are an optional sign, digits and at most one decimal point. Anything else counts as 0
// and does not fail the reading.
TEST_F(KjywrAnswerFilesTest, Amounts_OnlyPlainDecimalNumbersCount) {
  // Several texts would pass a plain std::stod: "0x10" as 16, "1e3" as 1000, " 12" as 12 and
  // "1.2.3" as 1.2. Expecting 0 for them pins the stricter rule.
  struct Case {
    const char* text;
    double amount;
  } cases[] = {{"12.50", 12.5}, {"-3", -3},  {"+7", 7}, {"nan", 0},  {"inf", 0}, {"0x10", 0},
               {"abc", 0},      {" 12", 0}, {"1e3", 0}, {".", 0},    {"", 0},    {"1.2.3", 0}};
  for (const Case& c : cases) {
    record = global().kjywrManager->NewKjywrInfo();
    const std::string attr = std::string("GSGBZE=\"") + c.text + "\"";
    ASSERT_EQ(Read({Plain("x.xml", EnterpriseXml(attr))}), 0) << c.text << ": " << ErrorMsg();
    EXPECT_DOUBLE_EQ(std::stod(Prop("GSGBZE")), c.amount) << c.text;
  }
}

}  // namespace
