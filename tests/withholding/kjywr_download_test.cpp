// The enterprise-information road: the 6002 request as the bureau reads it, the
// answer with and without its head file, the media files, the identity checks of
// the saved record, the three-licence merge and the bureau's identity check 6046.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostapp/progress_views.h"
#include "support/gbk.h"
#include "tests/common/portal_fixture.h"
#include "tests/common/temp_dir.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "withholding/revenue_info.h"

namespace {

namespace fs = std::filesystem;

using vvtest::ReadFile;

using vvtest::WriteFile;

// One enterprise whose ROW carries attrs, as GBK XML.
std::string Enterprise(const std::string& attrs) {
  // attrs is pasted in unescaped, so a caller must pass finished attribute text such as DJXH="D1".
  // The whole text goes through ToGbk because the XML declaration promises GBK and the company
  // names are Chinese.
  return vv::ToGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX><BTXX /><JCXX><ROW " + attrs +
                   " /></JCXX></SB_KJYWRJBXX></DZSBB>")
      .bytes;
}

// Pure ASCII, so it already matches the declared GBK without a conversion.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><HEAD /></DZSBB>";

class KjywrDownloadTest : public vvtest::DKDJManagerTest {
 public:
  using DKDJManagerTest::ErrorCode;
  using DKDJManagerTest::ErrorMsg;
  using DKDJManagerTest::global;

 protected:
  void SetUp() override {
    DKDJManagerTest::SetUp();
    impl = static_cast<vv::TDKDJManager*>(manager.get());
    global().sbInfo->ffyf = "202405";
    global().netManager->answerDir = Answers().string();
    global().taxNetManager->answerDir = Answers().string();
    PortalOnCompany("310000A001");
    if (HasFatalFailure()) return;
    store = global().kjywrManager->store.get();
    store->calls.ClearCalls();
  }

 public:
  // An answer file of transaction code.
  void Answer(const std::string& code, const std::string& name, const std::string& bytes) {
    WriteFile(Answers() / code / name, bytes);
  }
  fs::path Folder(const std::string& name) { return dir_.Path() / name; }

  // The registration road's enterprise step over a network list.
  int NetworkStep() {
    // The list keeps its default registration mode, which takes the network road; the media test
    // sets mode 1 instead. Progress goes to the member view, so a test that inspects the calls of
    // one run replaces that view first.
    vv::ComPtr<vv::IRevenueInfos> list = vv::Make<vv::TRevenueInfos>();
    return impl->DoKjywrFile(list.get(), "", progress.get());
  }
  // The answer read into a copy of the current agent and saved.
  int Save(const std::string& attrs) {
    // The same file is overwritten at each call, so no attributes of an earlier case survive. The
    // download is skipped: the path goes straight to the saving step.
    const fs::path file = dir_.Path() / "save" / "kjywrjbxx.xml";
    WriteFile(file, Enterprise(attrs));
    return impl->DoSaveKjywrInfos(nullptr, {file.string()}, "", nullptr);
  }

  // Borrowed from manager, which keeps the object alive. It gives the tests the Do... steps they
  // call one by one.
  vv::TDKDJManager* impl = nullptr;
  // Borrowed from kjywrManager's store. Tests read its call list and set its result fields to make
  // single steps fail.
  vvhost::CompanyStore* store = nullptr;
  vv::ComPtr<vvhost::RecordingProgressView> progress = vv::Make<vvhost::RecordingProgressView>();
};

// --- the 6002 request -----------------------------------------------------------------

TEST_F(KjywrDownloadTest, RegistrationRequest_MatchesTheFixtureByteForByte) {
  // The ampersand makes the comparison cover the escaping of attribute values as well.
  company->SetKJYWRMC("甲&乙公司");
  vv::ComPtr<vv::IDBCommand> c = db().NewCommand(nullptr);
  // The rows differ in both KJYWRID and GXSJ, so the comparison can tell them apart. 7 is the id
  // under which the saves below store the current agent.
  ASSERT_TRUE(c->ExecSQL("INSERT INTO PZB (KJYWRID, LXID, LXSM, SYLX, GXSJ, MD5BM, XMLWJ) VALUES "
                         "(7, '1000', 'x', 1, '2024-03-05 14:07:09', 'm', 'x'), "
                         "(8, '1000', 'x', 1, '2023-01-01 00:00:00', 'm', 'x')"))
      << c->GetLastError();
  const std::string file = (dir_.Path() / "request.xml").string();
  ASSERT_EQ(impl->DoBuildRequest_HQQYJBXX(file, nullptr, "", nullptr), 0) << ErrorMsg();
  // Compared undecoded, so encoding, attribute order and white space count too.
  EXPECT_EQ(ReadFile(file), ReadFile(fs::path(VV_FIXTURES_DIR) / "enterprise" / "request_6002.xml"));
}

TEST_F(KjywrDownloadTest, RegistrationRequest_WithoutStoredEnterpriseFileSendsAnEmptyTime) {
  const std::string file = (dir_.Path() / "request.xml").string();
  ASSERT_EQ(impl->DoBuildRequest_HQQYJBXX(file, nullptr, "", nullptr), 0) << ErrorMsg();
  // No PZB row was inserted, so there is no time to send and QQRQ stays in the request as an empty
  // attribute.
  EXPECT_NE(vv::FromGbk(ReadFile(file)).find("FFYF=\"202405\" QQRQ=\"\" WJLX=\"25\""), std::string::npos);
}

TEST_F(KjywrDownloadTest, OneRecordRequest_NamedInTheWorkFolderEvenForAHostileCode) {
  // Unsuitable characters are replaced byte by byte, not dropped: "../../etc/x" has six dots and
  // slashes before "etc", hence six underscores, and one Chinese character becomes three because
  // it takes three bytes in UTF-8. With no separator left, a code cannot lead the file out of the
  // work folder.
  struct Case {
    const char* code;
    const char* namePart;
  } cases[] = {{"91310000A001", "91310000A001"}, {"../../etc/x", "______etc_x"}, {"a/b\\c d", "a_b_c_d"},
               {"甲", "___"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Makes requests[0] below the request of this case.
    global().netManager->requests.clear();
    vv::ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
    info->SetKJYWRBM(c.code);
    info->SetKJYWRMC("乙<公司>");
    // The result is not checked: no answer file was placed, and what matters here is the request
    // that went out.
    manager->DownLoadKjywrInfo(info.get(), "", nullptr);
    ASSERT_EQ(global().netManager->requests.size(), 1u);
    const auto& sent = global().netManager->requests[0].files.at(0);
    const fs::path path(sent.fileName);
    // parent_path on the work folder strips its trailing separator, so "/w/" becomes "/w", the
    // same as the parent of "/w/file.xml".
    EXPECT_EQ(path.parent_path(), fs::path(global().subAppInfo->GetWorkDir()).parent_path());
    // rfind with position 0 tests for a prefix. What follows the last underscore is left open.
    EXPECT_EQ(path.filename().string().rfind(std::string("6002_") + c.namePart + "_", 0), 0u) << path;
    EXPECT_EQ(path.extension(), ".xml");
    // The file is announced under a .zip name, although the recorded bytes are still the XML text
    // that the checks below search.
    EXPECT_EQ(sent.name, path.filename().replace_extension(".zip").string());
    const std::string text = vv::FromGbk(sent.bytes);
    // Angle brackets in the name must arrive as numeric character references, or the attribute
    // would not be well-formed XML.
    EXPECT_NE(text.find("KJYWRMC=\"乙&#60;公司&#62;\""), std::string::npos) << text;
    EXPECT_NE(text.find("QQRQ=\"\""), std::string::npos) << text;
  }
}

TEST_F(KjywrDownloadTest, Requests_LineBreaksSentAsReferencesOtherControlCharactersRefused) {
  struct Case {
    const char* name;
    bool oneRecord;  // else the registration road, for the current agent
    std::string kjywrmc;
    const char* written;  // nullptr: refused, nothing sent
    const char* operation;
  } cases[] = {
      {"one record, a line break", true, "乙\r\n公司", "KJYWRMC=\"乙&#13;&#10;公司\"", nullptr},
      {"one record, a bell", true, "乙\a公司", nullptr, "DownLoadKjywrInfo"},
      {"registration road, a tab", false, "甲\t公司", "KJYWRMC=\"甲&#9;公司\"", nullptr},
      {"registration road, a form feed", false, "甲\f公司", nullptr, "DoBuildRequest_HQQYJBXX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().netManager->requests.clear();
    manager->GetErrorInfo()->Clear();
    vv::ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
    info->SetKJYWRBM("91310000B002");
    info->SetKJYWRMC(c.kjywrmc);
    company->SetKJYWRMC(c.kjywrmc);
    const int result = c.oneRecord ? manager->DownLoadKjywrInfo(info.get(), "", nullptr) : NetworkStep();
    if (!c.written) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(ErrorCode(), 1000001);
      EXPECT_EQ(ErrorMsg().rfind(std::string("[TDKDJManager.") + c.operation + "]请求中的值含有XML不能表示的控制字符U+", 0),
                0u)
          << ErrorMsg();
      EXPECT_TRUE(global().netManager->requests.empty());
      continue;
    }
    ASSERT_EQ(global().netManager->requests.size(), 1u);
    const std::string text = vv::FromGbk(global().netManager->requests[0].files.at(0).bytes);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << "the request is one line";
  }
}

TEST_F(KjywrDownloadTest, OneRecordHead_CarriesTheRecordsFieldsInOrder) {
  vv::ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
  info->SetKJYWRBM("91310000B002");
  info->SetDJXH("D2");
  info->SetPropTextByName("ZGSWJG", "13101010000");
  info->SetPropTextByName("DZBSZH", "ACC-1");
  info->SetPropTextByName("DJXHGHBZ", "3");
  manager->DownLoadKjywrInfo(info.get(), "", nullptr);
  ASSERT_EQ(global().netManager->requests.size(), 1u);
  // Comparing whole vectors fixes the order and rules out extra calls. The flag is N although DJXH
  // was set by hand; after a downloaded answer it reads Y, as the download test below shows.
  EXPECT_EQ(global().netManager->requests[0].head,
            (std::vector<std::string>{"SetKJYWRBM(91310000B002)", "SetDJXHFlag(N)", "SetDJXH(D2)",
                                      "SetZGSWJG(13101010000)", "SetDZBSZH(ACC-1)", "SetExtParams(QYXGXX=Y)",
                                      "SetDJXHGHBZ(3)"}));
}

// --- the answer -------------------------------------------------------------------------

TEST_F(KjywrDownloadTest, RegistrationAnswer_HeadFileDecidesWhatIsSaved) {
  struct Case {
    const char* name;
    bool head;
    bool enterprise;
    int getResult;
    int stepResult;
    int code;
  } cases[] = {
      {"head alone: nothing to save", true, false, 1, 0, 0},
      {"no head", false, true, -1, -1, 2001015},
      {"head and enterprise", true, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Answers());
    if (c.head) Answer("6002", "SB_HEAD.xml", kHead);
    if (c.enterprise) Answer("6002", "kjywrjbxx.xml", Enterprise("NSRBM_NEW=\"91310000A001\" KJYWRMC=\"甲公司新名\""));
    std::vector<std::string> files;
    vv::ComPtr<vv::IRevenueInfos> list = vv::Make<vv::TRevenueInfos>();
    EXPECT_EQ(impl->DoGetKjywrFile(list.get(), files, "", nullptr), c.getResult);
    EXPECT_EQ(files.size(), c.enterprise ? 1u : 0u);
    manager->GetErrorInfo()->Clear();
    progress = vv::Make<vvhost::RecordingProgressView>();
    EXPECT_EQ(NetworkStep(), c.stepResult) << ErrorMsg();
    EXPECT_EQ(ErrorCode(), c.code);
    if (c.code == 2001015) { EXPECT_EQ(ErrorMsg(), "没有可处理的企业税务局信息。"); }
    const std::vector<std::string>& calls = progress->Calls();
    if (c.getResult == 1) {
      EXPECT_EQ(calls.back(), "SetPosition(40)") << "no saving step";
      EXPECT_EQ(company->GetKJYWRMC(), "甲公司");
    }
    if (c.stepResult == 0 && c.getResult == 0) {
      EXPECT_EQ(calls.back(), "SetPosition(100)");
      EXPECT_EQ(company->GetKJYWRMC(), "甲公司新名");
    }
  }
  // The registration road's head asks for the related information only.
  EXPECT_EQ(global().netManager->requests.back().head, (std::vector<std::string>{"SetExtParams(QYXGXX=Y)"}));
}

TEST_F(KjywrDownloadTest, DownLoadKjywrInfo_AnswersAndFailures) {
  struct Case {
    const char* name;
    bool head;
    bool enterprise;
    int failing;  // the bureau's result, 0: it answers
    int result;
    int code;
    const char* msg;
  } cases[] = {
      {"complete answer", true, true, 0, 0, 0, ""},
      {"head alone", true, false, 0, -1, 1, "获取企业信息失败。"},
      {"no head", false, true, 0, -1, 1, "获取企业信息失败。"},
      {"bureau fails", true, true, 9001, -1, 9001, "网络连接失败。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Answers());
    if (c.head) Answer("6002", "SB_HEAD.xml", kHead);
    if (c.enterprise) Answer("6002", "kjywrjbxx.xml", Enterprise("KJYWRMC=\"下载的公司\" DJXH=\"D7\""));
    global().netManager->results["6002"] = c.failing;
    vv::ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
    info->SetKJYWRBM("91310000B002");
    vv::ComPtr<vvhost::RecordingProgressView> view = vv::Make<vvhost::RecordingProgressView>();
    EXPECT_EQ(manager->DownLoadKjywrInfo(info.get(), "", view.get()), c.result);
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_EQ(ErrorMsg(), c.msg);
    EXPECT_EQ(view->Calls().front(), "Start(正在获取企业信息,100,进度)");
    EXPECT_EQ(view->Calls().back(), "Finish()");
    if (c.result == 0) {
      EXPECT_EQ(info->GetKJYWRMC(), "下载的公司");
      EXPECT_EQ(info->GetDJXHFlag(), "Y");
    }
  }
}

TEST_F(KjywrDownloadTest, DownLoadKjywrInfoEx_SelectsForOneCallAndPutsTheEventBack) {
  Answer("6002", "SB_HEAD.xml", kHead);
  // Two enterprise blocks in one answer force a choice, which is what calls the selection event.
  Answer("6002", "many.xml",
         vv::ToGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB>"
                   "<SB_KJYWRJBXX><BTXX /><ROW KJYWRMC=\"一号\" DJXH=\"\" /></SB_KJYWRJBXX>"
                   "<SB_KJYWRJBXX><BTXX /><ROW KJYWRMC=\"二号\" DJXH=\"\" /></SB_KJYWRJBXX></DZSBB>")
             .bytes);
  int asked = 0;
  auto first = [&](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
    ++asked;
    // The record set here is the one whose fields end up in the caller's info, hence the name 一号
    // below.
    chosen = list->Get(0);
  };
  vv::ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
  ASSERT_EQ(manager->DownLoadKjywrInfoEx(info.get(), "", nullptr, first), 0) << ErrorMsg();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(info->GetKJYWRMC(), "一号");
  // Without an event of its own the manager has none again.
  info = global().kjywrManager->NewKjywrInfo();
  // The same answer now fails: with two records and no event nobody can choose. This shows that
  // the event passed above did not stay on the manager.
  EXPECT_EQ(manager->DownLoadKjywrInfo(info.get(), "", nullptr), -1);
  EXPECT_EQ(ErrorMsg(), "报验户选择启动异常，请联系服务提供商。");
  // An event that raises is caught, and the event is put back all the same.
  auto raising = [&](vv::ComPtr<vv::IKjywrInfos>, vv::ComPtr<vv::IKjywrInfo>&) {
    ++asked;
    throw std::runtime_error("选择窗口异常");
  };
  info = global().kjywrManager->NewKjywrInfo();
  EXPECT_EQ(manager->DownLoadKjywrInfoEx(info.get(), "", nullptr, raising), -1);
  // The exception does not leave the manager; it becomes -1 with code 1000001.
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_EQ(manager->DownLoadKjywrInfo(info.get(), "", nullptr), -1);
  // One call from the first event and one from the raising event make 2. The last download adds
  // none, so the event was removed in spite of the exception.
  EXPECT_EQ(asked, 2) << "the raising event was not called again";
}

// --- the media road ---------------------------------------------------------------------

TEST_F(KjywrDownloadTest, MediaFiles_EnterpriseFilesByNameAndContent) {
  const fs::path media = Folder("media");
  WriteFile(media / "qyjbxx.zip", "enciphered");
  WriteFile(media / "QYXGXX.XML", "<R />");
  WriteFile(media / "rule.xml", "<R><HEAD><LxID>1001</LxID></HEAD></R>");
  WriteFile(media / "ent.xml", Enterprise("KJYWRMC=\"甲\""));
  WriteFile(media / "SB_HEAD.xml", kHead);
  WriteFile(media / "broken.xml", "not xml");
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool required;
    int result;
    std::vector<std::string> taken;
    int code;
  } cases[] = {
      {"archive, related and enterprise files", {"qyjbxx.zip", "QYXGXX.XML", "rule.xml", "ent.xml", "SB_HEAD.xml"},
       false, 0, {"qyjbxx.zip", "QYXGXX.XML", "ent.xml"}, 0},
      {"rule files only, switch off: nothing to save", {"rule.xml", "SB_HEAD.xml"}, false, 1, {}, 0},
      {"rule files only, switch on", {"rule.xml"}, true, -1, {}, 2001008},
      {"a file that is no XML", {"ent.xml", "broken.xml"}, false, -1, {"ent.xml"}, 1000001},
      {"the archive alone is the enterprise", {"qyjbxx.zip", "rule.xml"}, true, 0, {"qyjbxx.zip"}, 0},
      {"filing flags without an enterprise, switch off: nothing to save", {"QYXGXX.XML", "rule.xml"}, false, 1,
       {"QYXGXX.XML"}, 0},
      {"filing flags without an enterprise, switch on", {"QYXGXX.XML", "rule.xml"}, true, -1, {"QYXGXX.XML"},
       2001008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().sysConfig->Set("KjywrFileRequired", c.required);
    manager->GetErrorInfo()->Clear();
    std::string text;
    for (const std::string& f : c.files) text += (media / f).string() + "\r\n";
    vv::ComPtr<vv::IRevenueInfos> list = vv::Make<vv::TRevenueInfos>();
    list->SetRegMode(1);
    list->SetFileList(text.c_str());
    std::vector<std::string> files{"left over"};
    EXPECT_EQ(impl->DoGetKjywrFile(list.get(), files, "", nullptr), c.result);
    std::vector<std::string> expected;
    for (const std::string& f : c.taken) expected.push_back((media / f).string());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(ErrorCode(), c.code);
    if (c.code == 1000001) {
      EXPECT_EQ(ErrorMsg(), "[TDKDJManager.DoGetKjywrFile_Media]当前获取的企业信息异常，无法保存，请联系主管税务机关处理。");
    }
  }
}

TEST_F(KjywrDownloadTest, UnsupportedRegistrationMode_Answers2001002) {
  vv::ComPtr<vv::IRevenueInfos> list = vv::Make<vv::TRevenueInfos>();
  // Neither the default network road nor media mode 1. The refused number is repeated in the
  // message.
  list->SetRegMode(2);
  std::vector<std::string> files;
  EXPECT_EQ(impl->DoKjywrFile(list.get(), "", nullptr), -1);
  EXPECT_EQ(ErrorCode(), 2001002);
  EXPECT_EQ(ErrorMsg(), "不支持的注册方式[2]。");
}

// --- saving the answer ---------------------------------------------------------------------

TEST_F(KjywrDownloadTest, SavedAnswer_MustDescribeTheCurrentAgent) {
  struct Case {
    const char* name;
    const char* currentDJXH;
    const char* currentGHBZ;
    std::string attrs;
    int result;
    int code;
  } cases[] = {
      {"same DJXH, letter case ignored", "d1", "0", "DJXH=\"D1\" KJYWRBM=\"OTHER\" NSRBM_NEW=\"OTHER\"", 0, 0},
      {"new DJXH with a greater change flag and the new code", "D1", "1",
       "DJXH=\"D2\" DJXHHZBZ=\"2\" KJYWRBM=\"OLD\" NSRBM_NEW=\"91310000a001\"", 0, 0},
      {"new DJXH with a greater change flag and the old code", "D1", "1",
       "DJXH=\"D2\" DJXHHZBZ=\"2\" KJYWRBM=\"91310000A001\" NSRBM_NEW=\"NEW\"", 0, 0},
      {"new DJXH without a greater change flag", "D1", "2",
       "DJXH=\"D2\" DJXHHZBZ=\"2\" NSRBM_NEW=\"91310000A001\"", -1, 2001012},
      {"new DJXH with a greater change flag, codes differ", "D1", "0",
       "DJXH=\"D2\" DJXHHZBZ=\"1\" KJYWRBM=\"X\" NSRBM_NEW=\"Y\"", -1, 2001012},
      {"no DJXH, the old code matches", "", "0", "KJYWRBM=\"91310000A001\" NSRBM_NEW=\"NEW\"", 0, 0},
      {"no DJXH, no code matches", "", "0", "KJYWRBM=\"X\" NSRBM_NEW=\"Y\"", -1, 2001011},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    company->SetKJYWRBM("91310000A001");
    company->SetSWDJZH("310000A001");
    company->SetDJXH(c.currentDJXH);
    company->SetPropTextByName("DJXHGHBZ", c.currentGHBZ);
    company->SetKJYWRMC("甲公司");
    Exec("UPDATE KJYWRXXB SET KJYWRMC = '甲公司' WHERE KJYWRID = 7");
    manager->GetErrorInfo()->Clear();
    store->calls.ClearCalls();
    EXPECT_EQ(Save(c.attrs + " KJYWRMC=\"新名称\""), c.result) << ErrorMsg();
    EXPECT_EQ(ErrorCode() == 1 ? 0 : ErrorCode(), c.code) << ErrorMsg();
    if (c.code == 2001011) {
      EXPECT_EQ(ErrorMsg(), "处理扣缴义务人信息出错。原因：扣缴义务人编码不一致，请确认企业信息是否属于当前企业。");
    }
    if (c.code == 2001012) {
      EXPECT_EQ(ErrorMsg(), "处理扣缴义务人信息出错。原因：登记序号不一致，请确认企业信息是否属于当前企业。");
    }
    // Nothing is stored for another company; the current agent is read back after a save.
    EXPECT_EQ(Rows("SELECT 1 FROM KJYWRXXB WHERE KJYWRID = 7 AND KJYWRMC = '新名称'"), c.result == 0 ? 1 : 0);
    EXPECT_EQ(store->calls.Count("SaveWithParams"), c.result == 0 ? 1 : 0);
    EXPECT_EQ(company->GetKJYWRMC(), c.result == 0 ? "新名称" : "甲公司");
  }
}

TEST_F(KjywrDownloadTest, SavedAnswer_AgentCodeBecomesTheTaxNumberWhenThereIsOne) {
  // The agent code gives way to the tax number. An answer without SWDJZH leaves the agent's own
  // number in force, but a blank one replaces it, so in the second case there is none and the code
  // stays 91310000A001.
  struct Case {
    const char* name;
    const char* currentSWDJZH;
    std::string attrs;
    const char* kjywrbm;
  } cases[] = {
      {"tax number differs", "310000A001", "NSRBM_NEW=\"91310000A001\"", "310000A001"},
      {"answer's empty tax number", "310000A001", "NSRBM_NEW=\"91310000A001\" SWDJZH=\" \"", "91310000A001"},
      {"no tax number anywhere", "", "NSRBM_NEW=\"91310000A001\"", "91310000A001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves the code at 310000A001, which the next answer's NSRBM_NEW would not
    // match.
    company->SetKJYWRBM("91310000A001");
    company->SetSWDJZH(c.currentSWDJZH);
    ASSERT_EQ(Save(c.attrs), 0) << ErrorMsg();
    // Checks the stored record, and the next line the live agent, since the save has to bring both
    // to the same code.
    EXPECT_EQ(store->all->Get(store->all->IndexOfID(7))->GetKJYWRBM(), c.kjywrbm);
    EXPECT_EQ(company->GetKJYWRBM(), c.kjywrbm);
  }
}

TEST_F(KjywrDownloadTest, SavedAnswer_StoresReadsBackAndKeepsThePortalOnTheCompany) {
  company->SetKJYWRMC("读回前的名称");
  ASSERT_EQ(Save("NSRBM_NEW=\"91310000A001\" SWDJZH=\"310000A001\" KJYWRMC=\"甲公司新名\""), 0) << ErrorMsg();
  // The answer stands in the company table, and the current record holds what was stored.
  EXPECT_EQ(Rows("SELECT 1 FROM KJYWRXXB WHERE KJYWRID = 7 AND KJYWRBM = '310000A001' AND KJYWRMC = '甲公司新名'"), 1);
  EXPECT_EQ(company->GetKJYWRBM(), "310000A001");
  EXPECT_EQ(company->GetKJYWRMC(), "甲公司新名");
  // The host learns that the tax number stayed.
  const std::vector<std::string> calls = store->calls.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SaveWithParams(7, 310000A001, QYSBH_CHANGE=0;)"), calls.end());
  EXPECT_EQ(global().platform->GetCurrentSWDJZH(), "310000A001");

  // A company the portal lacks is registered there; a switch that fails and a
  // record that cannot be saved with the parameters are warnings only.
  struct Case {
    const char* name;
    std::function<void(KjywrDownloadTest&)> arrange;
    int code;
    const char* msg;
    const char* log;
  } cases[] = {
      {"portal switch fails",
       [](KjywrDownloadTest& t) {
         vvtest::AddPortal(*t.global().platform, "1002", "310000C003");
         t.global().platform->SetCurrent("310000C003");
         t.global().platform->SetResult("SwitchCompanyContext", 5);
       },
       1, "切换企业信息失败，可能原因数据库异常，请联系服务提供商。",
       "TDKDJManager.DoSaveKjywrInfos 门户存在企业【310000A001】，但切换失败。"},
      {"record cannot be saved with parameters",
       [](KjywrDownloadTest& t) {
         t.global().platform->ClearResult("SwitchCompanyContext");
         t.global().platform->SetCurrent("310000A001");
         t.store->saveResult = 6;
       },
       1, "扣缴义务人信息保存失败。", "TDKDJManager.DoSaveKjywrInfos 保存当前扣缴义务人信息失败：扣缴义务人信息保存失败。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    manager->GetErrorInfo()->Clear();
    EXPECT_EQ(Save("NSRBM_NEW=\"310000A001\" SWDJZH=\"310000A001\""), 0) << ErrorMsg();
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_EQ(ErrorMsg(), c.msg);
    if (c.log) {
      const auto logs = Logs();
      EXPECT_NE(std::find(logs.begin(), logs.end(), c.log), logs.end());
    }
  }
}

TEST_F(KjywrDownloadTest, SavedAnswer_FailingStoreStopsWithItsReason) {
  // The steps are made to fail in turn: first the plain save, then, with that repaired, the
  // reading back.
  store->plainSaveResult = 3;
  EXPECT_EQ(Save("NSRBM_NEW=\"91310000A001\""), -1);
  EXPECT_EQ(ErrorMsg(), "扣缴义务人信息保存失败。");
  store->plainSaveResult = 0;
  store->loadResult = 4;
  store->calls.ClearCalls();
  EXPECT_EQ(Save("NSRBM_NEW=\"91310000A001\""), -1);
  EXPECT_EQ(ErrorMsg(), "扣缴义务人信息读取失败。");
  EXPECT_EQ(store->calls.Count("LoadByKJYWRID"), 1);
  EXPECT_EQ(store->calls.Count("SaveWithParams"), 0) << "the portal and the final save are not reached";
}

TEST_F(KjywrDownloadTest, ThreeLicenseToOne_MergesOrLetsTheFormAdjustABranch) {
  // A hyphen as in ACC-01 marks a branch account. It is not overwritten with the agent code but
  // left to the form; without a form the record's account stays empty and a log line is written.
  struct Case {
    const char* name;
    const char* currentAccount;
    bool withForm;
    const char* account;
    int formCalls;
  } cases[] = {
      {"plain account takes the agent code", "ACC", true, "310000A001", 0},
      {"branch account goes to the form", "ACC-01", true, "FORM", 1},
      {"branch account without a form is logged", "ACC-01", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The account that decides is the current agent's; the result is written to the separate
    // record passed in.
    company->SetPropTextByName("DZBSZH", c.currentAccount);
    int formCalls = 0;
    // The callback refers to this round's formCalls, so it must be dropped before the next round.
    // The last case leaves none set for the save after the loop.
    impl->SetShowFrmEditWSBS(nullptr);
    if (c.withForm) impl->SetShowFrmEditWSBS([&](vv::IKjywrInfo* record) {
        ++formCalls;
        record->SetPropTextByName("DZBSZH", "FORM");
        return 1;
      });
    vv::ComPtr<vv::IKjywrInfo> info = global().kjywrManager->NewKjywrInfo();
    info->SetKJYWRBM("310000A001");
    impl->ThreeLicenseToOne(info.get());
    EXPECT_EQ(info->GetPropTextByName("DZBSZH"), c.account);
    EXPECT_EQ(formCalls, c.formCalls);
    if (!c.withForm) {
      const auto logs = LogWs();
      EXPECT_NE(std::find(logs.begin(), logs.end(), "[TDKDJManager.ThreeLicenseToOne] FShowFrmEditWSBS is nil"),
                logs.end());
    }
  }
  // Reached from the save only for declaration mode 1 and an account without the new code.
  company->SetPropTextByName("DZBSZH", "ACC");
  company->SetPropTextByName("SBMS", "1");
  ASSERT_EQ(Save("NSRBM_NEW=\"91310000A001\""), 0) << ErrorMsg();
  // The account becomes the tax number, not the answer's NSRBM_NEW, in line with the agent code
  // that the save stores.
  EXPECT_EQ(company->GetPropTextByName("DZBSZH"), "310000A001");
}

// --- the identity check ----------------------------------------------------------------------

TEST_F(KjywrDownloadTest, IdentityVerify_FailsOnTheListedAnswersOnly) {
  // Not every non-zero answer is a failure: 2 and 8000 pass and leave no error behind. A code on
  // the failing list is handed on unchanged as the error code.
  struct Case {
    int answer;
    int result;
  } cases[] = {{0, 0}, {-1, -1}, {8001, -1}, {9001, -1}, {9002, -1}, {9999, -1}, {1, -1}, {2, 0}, {8000, 0}};
  // With declaration mode 0 no transaction would be sent and the scripted answers would go unused.
  company->SetPropTextByName("SBMS", "1");
  company->SetDJXH("D1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    global().taxNetManager->results["6046"] = c.answer;
    manager->GetErrorInfo()->Clear();
    EXPECT_EQ(manager->VerifyCurrentIdentity("", nullptr), c.result);
    EXPECT_EQ(ErrorCode(), c.result == 0 ? 0 : c.answer);
    EXPECT_EQ(ErrorMsg(), c.result == 0 ? "" : "网络连接失败。");
  }
  const auto& head = global().taxNetManager->requests.back().head;
  // Empty fields are still sent, as the two calls with nothing in brackets show. Unlike the 6002
  // head there is no SetExtParams.
  EXPECT_EQ(head, (std::vector<std::string>{"SetKJYWRBM(91310000A001)", "SetDJXHFlag(N)", "SetDJXH(D1)",
                                            "SetZGSWJG()", "SetDZBSZH()", "SetDJXHGHBZ(0)"}));
  EXPECT_TRUE(global().taxNetManager->requests.back().files.empty());
}

TEST_F(KjywrDownloadTest, IdentityVerify_DeclarationModeZeroAsksNothing) {
  vv::ComPtr<vv::IKjywrInfo> other = global().kjywrManager->NewKjywrInfo();
  // The record passed in has mode 1 on purpose: if its mode counted, a transaction would be
  // opened.
  other->SetPropTextByName("SBMS", "1");
  EXPECT_EQ(manager->IdentityVerify(other.get(), "", nullptr), 0);
  EXPECT_EQ(global().taxNetManager->Count("NewTransaction"), 0) << "the current agent's mode decides";
}

TEST_F(KjywrDownloadTest, IdentityVerify_SampleBureauAnswersItsScriptedResults) {
  company->SetPropTextByName("SBMS", "1");
  // These answers come from the sample folders in the source tree, not from the temporary answer
  // folder.
  const std::string bureau = std::string(VV_SOURCE_DIR) + "/hostapp/bureau/6046/";
  struct Case {
    const char* folder;
    int result;
    int code;
  } cases[] = {{"pass", 0, 0},        {"failminus1", -1, -1}, {"fail8001", -1, 8001}, {"fail9001", -1, 9001},
               {"fail9002", -1, 9002}, {"fail9999", -1, 9999}, {"fail1", -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    global().taxNetManager->answerFolders["6046"] = bureau + c.folder;
    manager->GetErrorInfo()->Clear();
    EXPECT_EQ(manager->VerifyCurrentIdentity("", nullptr), c.result);
    EXPECT_EQ(ErrorCode(), c.code);
    // The wording belongs to the sample files, so it is only required that a failure has some
    // message.
    if (c.code != 0) { EXPECT_FALSE(ErrorMsg().empty()); }
  }
}

}  // namespace
