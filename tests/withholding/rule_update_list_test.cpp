// The update list of rule files: the 6021 request file as the bureau reads it, the
// exchange through the host's network manager, and the answer files as read.
#include "withholding/rule_update_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "frame/clock.h"
#include "frame/exceptions.h"
#include "hostapp/busin_funcs.h"
#include "hostapp/lists.h"
#include "hostapp/progress_views.h"
#include "support/gbk.h"
#include "support/xml.h"
#include "tests/common/fixed_clock.h"
#include "tests/common/temp_dir.h"
#include "tests/withholding/dkdj_manager_fixture.h"

namespace {

namespace fs = std::filesystem;

// The shared fixed clock, standing at 2024-06-03 09:30:00.
struct FixedClock : vvtest::FixedClock {
  // Date and time of day are added into one value; the date part turns up in the request as
  // QQRQ="2024-06-03".
  FixedClock() : vvtest::FixedClock(vv::EncodeDate(2024, 6, 3) + vv::EncodeTime(9, 30, 0)) {}
};

using vvtest::ReadFile;

using vvtest::WriteFile;

// The request exactly as the bureau reads it, for the fixture's agent and day,
// with the given ROWS lines (each without its CR LF).
std::string ExpectedRequest(const std::string& qymc, const std::vector<std::string>& rows) {
  // Spelled out by hand and in UTF-8, so callers either convert it to GBK or decode the written
  // file first. KJYWRBM and SWDJZH differ on purpose: 91310000A001 is the agent record's number,
  // 310000A001 the portal company's.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"GBK\" ?><DZSBB><QQGXLBXX>"
      "<BTXX KJYWRBM=\"91310000A001\" KJYWRMC=\"" + qymc + "\" SWDJZH=\"310000A001\" FFYF=\"202405\" "
      "QQRQ=\"2024-06-03\" WJLX=\"29\" FILEVERSION=\"2.2.0\" /><RECORD>";
  // CR LF follows each row and stands nowhere else, which the count of line breaks in the escaping
  // test relies on.
  for (const auto& row : rows) text += row + "\r\n";
  return text + "</RECORD></QQGXLBXX></DZSBB>";
}

// The 21 ROWS lines in the order the bureau expects, all empty but those given.
std::vector<std::string> RuleRows(const std::vector<std::pair<std::string, std::string>>& filled = {}) {
  // The order is not numeric: 1012 comes after 1014, and 1017 after 1025. Because whole requests
  // are compared, sorting the ids would break the tests.
  const char* order[] = {"1001", "1002", "1005", "1007", "1011", "1013", "1014", "1012", "1015", "1016", "1023",
                         "1024", "1025", "1017", "1026", "1027", "1028", "1029", "1030", "1031", "1032"};
  std::vector<std::string> rows;
  for (const char* id : order) {
    std::string row = std::string("<ROWS LXID=\"") + id + "\" GXSJ=\"\" MD5BM=\"\" />";
    // A given line replaces the empty row of its type in place; an id outside the 21 is ignored
    // without a word.
    for (const auto& [lxid, line] : filled)
      if (lxid == id) row = line;
    rows.push_back(row);
  }
  return rows;
}

class RuleUpdateListTest : public vvtest::DKDJManagerTest {
 public:
  // For the arrangements of the case tables.
  using DKDJManagerTest::db;
  using DKDJManagerTest::global;

 protected:
  void SetUp() override {
    DKDJManagerTest::SetUp();
    // The clock is a member of the fixture and is handed over by address, so TearDown has to take
    // it back before the fixture goes away.
    vv::SetClock(&clock_);
    global().platform->AddPortalCompany({"1001", "310000A001", "310000A001", "甲公司", "", ""});
    ASSERT_TRUE(global().platform->SetCurrent("310000A001"));
    // This month is what the request carries as FFYF.
    global().sbInfo->ffyf = "202405";
    answers = dir_.Path() / "Answers";
    // Answers are laid out by transaction code below this folder, so the tests put their files
    // under "6021".
    global().netManager->answerDir = answers.string();
    // Built only here because the manager comes from the base set-up. Sharing its error record is
    // what lets ErrorCode and ErrorMsg report the failures of this worker.
    worker = vv::TRuleUpdateList(manager->GetErrorInfo());
  }
  void TearDown() override {
    vv::SetClock(nullptr);
    DKDJManagerTest::TearDown();
  }

  void StoreRuleFile(int agent, const std::string& lxid, const std::string& gxsj, const std::string& md5) {
    vv::ComPtr<vv::IDBCommand> c = db().NewCommand(nullptr);
    // SYLX, LXSM and XMLWJ are fillers; a request row carries only the type, its time and its
    // digest.
    ASSERT_TRUE(c->ExecSQL("INSERT INTO PZB (KJYWRID, LXID, LXSM, SYLX, GXSJ, MD5BM, XMLWJ) VALUES (" +
                           std::to_string(agent) + ", '" + lxid + "', 'x', 1, '" + gxsj + "', '" + md5 + "', 'x')"))
        << c->GetLastError();
  }
  int Build(const std::string& fileName, vv::IProgressView* view = nullptr) {
    return worker.DoBuildRequest_CXGXLBXX(fileName, nullptr, "", view);
  }
  std::string RequestPath() { return (dir_.Path() / "request.xml").string(); }
  // Decoded back to UTF-8 so that it can be compared with the literals of this file.
  std::string RequestText() { return vv::FromGbk(ReadFile(RequestPath())); }

  FixedClock clock_;
  fs::path answers;
  vv::TRuleUpdateList worker{nullptr};  // works into the manager's error record
};

TEST_F(RuleUpdateListTest, BuildRequest_AgentWithoutRuleFiles_WritesExactGbkBytesWith21EmptyRows) {
  ASSERT_EQ(Build(RequestPath()), 0) << ErrorMsg();
  const std::string bytes = ReadFile(RequestPath());
  // ToGbk produces the expected side, so an error in the conversion could hide in this comparison;
  // the literal bytes looked for next do not depend on it.
  EXPECT_EQ(bytes, vv::ToGbk(ExpectedRequest("甲公司", RuleRows())).bytes);
  // GBK bytes of the name, and no byte-order mark.
  EXPECT_NE(bytes.find("KJYWRMC=\"\xBC\xD7\xB9\xAB\xCB\xBE\""), std::string::npos);
  EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
  // No partly written neighbour under the .tmp name may remain once the request is complete.
  EXPECT_FALSE(fs::exists(RequestPath() + ".tmp"));
}

TEST_F(RuleUpdateListTest, BuildRequest_StoredFiles_SendsNewestOfEachListedTypeOfTheAgentOnly) {
  // Of the five rows two reach the request: the later 1001 and the 1017. Type 1003 is not among
  // the 21, and the 1002 belongs to agent 8, so agent 7 still sends an empty row for it.
  StoreRuleFile(7, "1001", "2024-01-01 08:00:00", "old1001");
  StoreRuleFile(7, "1001", "2024-05-02 10:11:12", "new1001");
  StoreRuleFile(7, "1017", "2023-12-31 23:59:59", "d1017");
  StoreRuleFile(7, "1003", "2024-05-01 00:00:00", "notlisted");
  StoreRuleFile(8, "1002", "2024-05-01 00:00:00", "otheragent");
  ASSERT_EQ(Build(RequestPath()), 0) << ErrorMsg();
  EXPECT_EQ(RequestText(),
            ExpectedRequest("甲公司", RuleRows({{"1001", "<ROWS LXID=\"1001\" GXSJ=\"2024-05-02 10:11:12\" MD5BM=\"new1001\" />"},
                                          {"1017", "<ROWS LXID=\"1017\" GXSJ=\"2023-12-31 23:59:59\" MD5BM=\"d1017\" />"}})));
}

TEST_F(RuleUpdateListTest, BuildRequest_SpecialCharactersInValues_AreEscapedAndFileStaysWellFormed) {
  struct Case {
    const char* name;
    const char* qymc;     // the portal's company name
    // Line breaks and tabs go out as character references because an XML parser turns raw ones
    // inside an attribute into blanks, and the name would not come back as it was.
    const char* written;  // as it stands in the request
  } cases[] = {
      {"the XML special characters", "甲&乙<\"公司\">'", "甲&#38;乙&#60;&#34;公司&#34;&#62;&#39;"},
      {"a line break and a tab keep the request's lines and come back as they were", "甲\r\n乙\t公司\n",
       "甲&#13;&#10;乙&#9;公司&#10;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index makes the number unique (310000B000, 310000B001), since SetCurrent picks
    // the company by it and each case needs its own name.
    const std::string taxNo = "310000B00" + std::to_string(&c - cases);
    global().platform->AddPortalCompany({"200" + std::to_string(&c - cases), taxNo, taxNo, c.qymc, "", ""});
    ASSERT_TRUE(global().platform->SetCurrent(taxNo));
    ASSERT_EQ(Build(RequestPath()), 0) << ErrorMsg();
    const std::string text = RequestText();
    EXPECT_NE(text.find(std::string("KJYWRMC=\"") + c.written + "\""), std::string::npos) << text;
    // A line break only after each ROWS element.
    size_t breaks = 0;
    for (char ch : text) breaks += ch == '\n' || ch == '\r';
    // CR and LF after each of 21 rows make 42; a raw line break from the company name would raise
    // the count.
    EXPECT_EQ(breaks, 2u * 21);
    vv::XmlDocument doc = vv::ReadXmlFile(RequestPath());
    xmlNode* list = vv::FirstChildElement(vv::XmlRootElement(doc), "QQGXLBXX");
    // Reading the request with a parser shows that the references stand for exactly the original
    // characters, which the text search above cannot prove.
    EXPECT_EQ(vv::XmlAttribute(vv::FirstChildElement(list, "BTXX"), "KJYWRMC"), c.qymc);
    EXPECT_EQ(vv::CountChildElements(vv::FirstChildElement(list, "RECORD"), "ROWS"), 21);
  }
}

TEST_F(RuleUpdateListTest, Exchange_ValueWithAControlCharacterXmlCannotCarry_IsRefusedAndNothingSent) {
  struct Case {
    const char* name;
    // A std::string and not a const char*, because the last case has a NUL inside the name and
    // needs its length given explicitly.
    std::string qymc;
    const char* code;
  } cases[] = {
      {"start of heading", "甲\x01公司", "0001"},
      {"escape", "甲公司\x1b", "001B"},
      {"NUL inside the name", std::string("甲\0公司", 7), "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string taxNo = "310000B00" + std::to_string(&c - cases);
    global().platform->AddPortalCompany({"200" + std::to_string(&c - cases), taxNo, taxNo, c.qymc, "", ""});
    ASSERT_TRUE(global().platform->SetCurrent(taxNo));
    std::vector<std::string> files;
    EXPECT_EQ(worker.DoGetRevenueInfos_Net_CXGXLBXX(files, nullptr, "", nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    // The text names the character with four hexadecimal digits, so \x1b is reported as U+001B.
    EXPECT_EQ(ErrorMsg(), std::string("[TDKDJManager.DoBuildRequest_CXGXLBXX]请求中的值含有XML不能表示的控制字符U+") +
                              c.code + "，请求未发送。");
    EXPECT_EQ(global().netManager->Count("Execute"), 0);
    EXPECT_TRUE(files.empty());
    // The request folder may not exist at all at this point, which is as good as an empty one.
    const fs::path requests = global().businFuncs->requestDir;
    EXPECT_TRUE(!fs::exists(requests) || fs::is_empty(requests)) << "no request file written";
  }
}

TEST_F(RuleUpdateListTest, BuildRequest_ProgressRunsFromStartToFinish) {
  StoreRuleFile(7, "1001", "2024-01-01 08:00:00", "a");
  StoreRuleFile(7, "1002", "2024-01-01 08:00:00", "b");
  auto view = vv::Make<vvhost::RecordingProgressView>();
  ASSERT_EQ(Build(RequestPath(), view.get()), 0) << ErrorMsg();
  // The complete sequence is compared, so an extra or missing step fails too. The position goes
  // from 10 back to 0 before it climbs to 100.
  EXPECT_EQ(view->Calls(), (std::vector<std::string>{"Start(正在加载配置表信息,100,进度)", "SetPosition(0)",
                                                     "SetPosition(10)", "SetPosition(0)", "SetPosition(20)",
                                                     "SetPosition(50)", "SetPosition(100)", "Finish()"}));
}

// A failure case: what goes wrong before the call, and the reason left.
struct FailureCase {
  // Also becomes the name of the generated test, where GoogleTest allows only letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing; they get the fixture
  // as an argument, as the tables stand outside any test.
  void (*arrange)(RuleUpdateListTest&);
  int code;
  const char* message;  // the start of the error text
  const char* fileName;  // the request written to, under the home (none: the fixture's)
  size_t sent;           // requests the bureau got
};
// A failing case names itself in the message.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const testing::TestParamInfo<FailureCase>& info) { return info.param.name; }

// Without its table the stored rule files cannot be read, which fails the request before anything
// is written or sent.
void DropRuleTable(RuleUpdateListTest& t) { ASSERT_TRUE(t.db().NewCommand(nullptr)->ExecSQL("DROP TABLE PZB")); }

class BuildRequestFailureTest : public RuleUpdateListTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(BuildRequestFailureTest, LeavesCodeTextAndNoRequestFile) {
  const FailureCase& c = GetParam();
  // Runs after SetUp, so a case spoils a host that is otherwise ready to build the request.
  c.arrange(*this);
  const std::string fileName = c.fileName ? (dir_.Path() / c.fileName).string() : RequestPath();
  auto view = vv::Make<vvhost::RecordingProgressView>();
  EXPECT_EQ(Build(fileName, view.get()), -1);
  EXPECT_EQ(ErrorCode(), c.code);
  // rfind with position 0 compares only the start of the text, so a case may leave out a detail
  // that follows, such as why the file could not be written.
  EXPECT_EQ(ErrorMsg().rfind(c.message, 0), 0u) << ErrorMsg();
  EXPECT_FALSE(fs::exists(fileName));
  // Finish has to come last on every failure as well, or the progress display would stay open.
  EXPECT_EQ(view->Calls().back(), "Finish()");
}

const FailureCase kBuildFailures[] = {
    {"StoredRuleFilesUnreadable", DropRuleTable, 2001014, "获取企业配置表信息出错。", nullptr, 0},
    {"NoCurrentAgent", [](RuleUpdateListTest& t) { t.global().SetCurrentKjywrInfo(nullptr); }, 1000001,
     "[TDKDJManager.DoBuildRequest_CXGXLBXX]没有当前扣缴义务人，无法查询规则文件更新列表。", nullptr, 0},
    {"RequestFileCannotBeWritten", [](RuleUpdateListTest&) {}, 1000001,
     "[TDKDJManager.DoBuildRequest_CXGXLBXX]无法写入请求文件", "no/such/folder/request.xml", 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, BuildRequestFailureTest, testing::ValuesIn(kBuildFailures), CaseName);

TEST_F(RuleUpdateListTest, Exchange_SendsRequestAndListsAnswerFilesWithoutHeadInAnswerOrder) {
  // The three names sort as 1_update, SB_head, z_rule, which puts the head file in the middle:
  // leaving it out must not disturb the order of the other two.
  WriteFile(answers / "6021" / "1_update.xml", "<R><QQGXLBXX><RECORD/></QQGXLBXX></R>");
  WriteFile(answers / "6021" / "SB_head.XML", "<R/>");
  WriteFile(answers / "6021" / "z_rule.xml", "<R><HEAD><LxID>1001</LxID></HEAD></R>");
  // An entry that is already there shows that the call appends to the caller's list and does not
  // clear it.
  std::vector<std::string> files{"kept"};
  ASSERT_EQ(worker.DoGetRuleFiles_Net(nullptr, files, "", nullptr), 0) << ErrorMsg();
  EXPECT_EQ(files, (std::vector<std::string>{"kept", (answers / "6021" / "1_update.xml").string(),
                                             (answers / "6021" / "z_rule.xml").string()}));

  // What the bureau got: one 6021 request carrying the request file under a ".zip" name.
  const std::string requestFile = dir_.Path().string() + "/Requests/6021_1.xml";
  EXPECT_EQ(global().businFuncs->Calls(), (std::vector<std::string>{"NewRequestFile(6021, .xml)"}));
  EXPECT_EQ(global().netManager->Calls(), (std::vector<std::string>{"NewTransaction(6021)", "Execute(6021)"}));
  ASSERT_EQ(global().netManager->requests.size(), 1u);
  const auto& sent = global().netManager->requests[0];
  EXPECT_EQ(sent.code, "6021");
  ASSERT_EQ(sent.files.size(), 1u);
  EXPECT_EQ(sent.files[0].name, "6021_1.zip");
  EXPECT_EQ(sent.files[0].fileName, requestFile);
  // The bytes sent are the plain GBK request, although the name ends in .zip.
  EXPECT_EQ(sent.files[0].bytes, vv::ToGbk(ExpectedRequest("甲公司", RuleRows())).bytes);
  // Each step traced under the manager's name on entry and exit.
  std::vector<std::string> entered = debugger().Texts(vvhost::Debugger::Kind::kEnter);
  std::vector<std::string> expected{"TDKDJManager.DoGetRuleFiles_Net", "TDKDJManager.DoGetRevenueInfos_Net_CXGXLBXX",
                                    "TDKDJManager.DoBuildRequest_CXGXLBXX"};
  // One AddRuleRow for each of the 21 types, whether a file is stored or not; with the three outer
  // steps that makes 24 entries.
  expected.insert(expected.end(), 21, "TDKDJManager.AddRuleRow");
  EXPECT_EQ(entered, expected);
  // As many exits as entries, so no step returns without closing its trace.
  EXPECT_EQ(debugger().Texts(vvhost::Debugger::Kind::kLeave).size(), expected.size());
  // The request and the answers stay where they are.
  EXPECT_TRUE(fs::exists(requestFile));
  EXPECT_TRUE(fs::exists(answers / "6021" / "SB_head.XML"));
}

TEST_F(RuleUpdateListTest, Exchange_EachCallBuildsNewRequestAndTransaction_NoAnswerIsNoError) {
  std::vector<std::string> files;
  ASSERT_EQ(worker.DoGetRevenueInfos_Net_CXGXLBXX(files, nullptr, "", nullptr), 0) << ErrorMsg();
  ASSERT_EQ(worker.DoGetRevenueInfos_Net_CXGXLBXX(files, nullptr, "", nullptr), 0) << ErrorMsg();
  // No answer folder was filled, and that is a success with an empty list, not a failure.
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(global().netManager->requests.size(), 2u);
  // The second request is numbered 2, so the first call's file is not written over.
  EXPECT_EQ(global().netManager->requests[1].files.at(0).name, "6021_2.zip");
}

class ExchangeFailureTest : public RuleUpdateListTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ExchangeFailureTest, AnswersMinusOneWithTheReasonAndNoFiles) {
  const FailureCase& c = GetParam();
  // An answer is ready to be picked up, so an empty list afterwards is due to the failure and not
  // to a lack of files.
  WriteFile(answers / "6021" / "update.xml", "<R/>");
  c.arrange(*this);
  std::vector<std::string> files;
  EXPECT_EQ(worker.DoGetRuleFiles_Net(nullptr, files, "", nullptr), -1);
  EXPECT_EQ(ErrorCode(), c.code);
  // The whole text is compared here, unlike in the build cases, where its start is enough.
  EXPECT_EQ(ErrorMsg(), c.message);
  EXPECT_TRUE(files.empty());
  // Tells the two kinds of failure apart: 1 when the transaction itself answered badly, 0 when the
  // run stopped before sending.
  EXPECT_EQ(global().netManager->requests.size(), c.sent);
}

const FailureCase kExchangeFailures[] = {
    {"TransactionAnswers9001",
     [](RuleUpdateListTest& t) {
       // The transaction's own result and text have to arrive unchanged in the error record, so
       // 9001 is both the host's answer and the expected code.
       t.global().netManager->results["6021"] = 9001;
       t.global().netManager->errorMsg = "服务器忙，请稍后再试。";
     },
     9001, "服务器忙，请稍后再试。", nullptr, 1},
    {"TransactionAnswersMinusOne", [](RuleUpdateListTest& t) { t.global().netManager->results["6021"] = -1; }, -1,
     "网络连接失败。", nullptr, 1},
    {"RequestCannotBeBuilt", DropRuleTable, 2001014, "获取企业配置表信息出错。", nullptr, 0},
    {"HostNamesNoRequestFolder", [](RuleUpdateListTest& t) { t.global().businFuncs->requestDir.clear(); }, 1000001,
     "[TDKDJManager.DoGetRevenueInfos_Net_CXGXLBXX]宿主程序未设置请求文件目录。", nullptr, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, ExchangeFailureTest, testing::ValuesIn(kExchangeFailures), CaseName);

TEST_F(RuleUpdateListTest, AnswerFiles_ReadAsUpdateListRuleFileOrNeither) {
  const std::string ruleBytes = vv::ToGbk(
      "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<DOC><HEAD><LxID>1001</LxID><Wjsm>税率表</Wjsm></HEAD><BODY/></DOC>")
      .bytes;
  // The root element differs from file to file (DOC here, ANY below) because a file is recognised
  // by the elements under the root and not by the root's name.
  WriteFile(answers / "rule.xml", ruleBytes);
  WriteFile(answers / "list.xml",
            "<ANY><QQGXLBXX><RECORD><ROWS LXID=\" 1001 \" GXSJ=\" 2024-05-02 10:11:12\" MD5BM=\"abc \"/>"
            "<OTHER LXID=\"9\"/><ROWS LXID=\"1002\"/></RECORD></QQGXLBXX></ANY>");
  WriteFile(answers / "norecord.xml", "<ANY><QQGXLBXX/></ANY>");
  WriteFile(answers / "nolxid.xml", "<ANY><HEAD><Wjsm>x</Wjsm></HEAD></ANY>");
  WriteFile(answers / "other.xml", "<ANY><BODY/></ANY>");

  vv::RuleAnswerFile list = vv::ReadRuleAnswerFile((answers / "list.xml").string());
  EXPECT_TRUE(list.isUpdateList && list.hasRecord && !list.isRuleFile);
  // Blanks around attribute values are trimmed, attributes that are missing read as empty text,
  // and the OTHER element between the rows is skipped.
  EXPECT_EQ(list.rows, (std::vector<vv::RuleUpdateRow>{{"1001", "2024-05-02 10:11:12", "abc"}, {"1002", "", ""}}));

  vv::RuleAnswerFile rule = vv::ReadRuleAnswerFile((answers / "rule.xml").string());
  EXPECT_TRUE(rule.isRuleFile && rule.hasLxID && !rule.isUpdateList);
  EXPECT_EQ(rule.LxID, "1001");
  EXPECT_EQ(rule.Wjsm, "税率表");
  // The content keeps the GBK bytes and the XML declaration, while LxID and Wjsm are handed out
  // decoded.
  EXPECT_EQ(rule.content, ruleBytes);  // byte for byte, GBK kept

  // A list without RECORD is still read without raising; the flag leaves it to the caller to
  // refuse it.
  EXPECT_FALSE(vv::ReadRuleAnswerFile((answers / "norecord.xml").string()).hasRecord);
  vv::RuleAnswerFile noLxID = vv::ReadRuleAnswerFile((answers / "nolxid.xml").string());
  // HEAD alone makes a rule file; the missing LxID is reported by a flag of its own.
  EXPECT_TRUE(noLxID.isRuleFile && !noLxID.hasLxID);
  vv::RuleAnswerFile other = vv::ReadRuleAnswerFile((answers / "other.xml").string());
  EXPECT_FALSE(other.isRuleFile || other.isUpdateList);
}

TEST_F(RuleUpdateListTest, AnswerFiles_UnreadableOrUnsafe_Raise) {
  WriteFile(answers / "broken.xml", "<ANY><QQGXLBXX>");
  // An entity that points to another file must make the read fail and not put that file's text
  // into LxID.
  WriteFile(answers / "entity.xml",
            "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a><HEAD><LxID>&x;</LxID></HEAD></a>");
  // missing.xml is never written, so a file that cannot be opened has to raise the same exception
  // type as malformed XML.
  for (const char* name : {"broken.xml", "entity.xml", "missing.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(vv::ReadRuleAnswerFile((answers / name).string()), vv::Exception);
  }
}

TEST(AnswerHeadFile, NameWithoutFolderComparedIgnoringCase) {
  struct Case {
    const char* path;
    bool head;
  };
  // Only the last part of the path counts and it has to match in full: a folder called
  // SB_HEAD.xml, a further ending or a leading letter is not enough.
  const Case cases[] = {{"/a/SB_HEAD.xml", true}, {"/a/sb_head.XML", true}, {"SB_HEAD.xml", true},
                        {"/SB_HEAD.xml/x.xml", false}, {"/a/SB_HEAD.xml.bak", false}, {"/a/XSB_HEAD.xml", false}};
  for (const Case& c : cases) EXPECT_EQ(vv::IsAnswerHeadFile(c.path), c.head) << c.path;
}

TEST(HostNamedValueList, ValuesByNameIgnoringCase_EmptyForNamesNeverSet) {
  auto list = vv::Make<vvhost::NamedValueList>();
  // Two values per name are readable, so the third value given for "abc" reads as empty, as does
  // the second of "one", which was never given.
  list->SetValueCount(2);
  list->SetValues("abc", {"1", "2", "3"});
  list->SetValues("one", {"x"});
  EXPECT_EQ(list->GetValue("ABC", 0), "1");
  EXPECT_EQ(list->GetValue("abc", 1), "2");
  EXPECT_EQ(list->GetValue("abc", 2), "");  // beyond the value count
  EXPECT_EQ(list->GetValue("one", 1), "");
  EXPECT_EQ(list->GetValue("never", 0), "");
  // Setting the name again in other letter case replaces the earlier values and does not add a
  // second entry.
  list->SetValues("Abc", {"n", "m"});
  EXPECT_EQ(list->GetValue("abc", 0), "n");
}

}  // namespace
