// The approved-information download through the sample host's JSON bureau on a real
// home whose database the one-time repair gave table PZB_NEW: the J042 request with
// the stored groups, the answer's company onto the record, the groups inserted or
// updated in one transaction (nothing half-written after a failing one), every
// malformed answer with its reason, an answer for another company refused, the
// current company put back, the statistics;
// and the media road through the library's withholding-agent manager with the
// build's sample media file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "company/dkdj_company_download_impl.h"
#include "company/dkdj_hdxx_download_impl.h"
#include "frame/error_codes.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "hostapp/media_file.h"
#include "hostapp/progress_views.h"
#include "support/json.h"
#include "tests/company/hdxx_fixture.h"
#include "tests/common/portal_fixture.h"
#include "withholding/dkdj_mgr_impl.h"

namespace {

using vv::ComPtr;
using vv::Json;

constexpr int kCompanyId = vvtest::kHdxxCompanyId;
constexpr const char* kCompanyCode = vvtest::kHdxxCompanyCode;

class HdxxTest : public vvtest::HdxxHomeTest {
 protected:
  vvhost::JsonService& bureau() { return *global().jsonService; }
  void Answer(const std::string& sample) { bureau().scripts["J042"].answer = sample; }
  void AnswerText(const std::string& text) {
    bureau().scripts["J042"].ownText = true;
    bureau().scripts["J042"].text = text;
  }
  // The rows of sql, the columns of a row joined by "|", rows by "\n".
  std::string Rows(const std::string& sql) {
    ComPtr<vv::IDBQuery> q = db().NewQuery(nullptr);
    if (!q->OpenSQL(sql)) return "<failed: " + q->GetLastError() + ">";
    std::string out;
    ComPtr<vv::IDBFields> fields = q->GetFields();
    for (; !q->Eof(); q->Next()) {
      std::string row;
      for (int i = 0;; ++i) {
        ComPtr<vv::IDBValue> value;
        try {
          value = fields->Get(i);
        } catch (...) {
          break;
        }
        row += (i ? "|" : "") + value->AsString();
      }
      out += (out.empty() ? "" : "\n") + row;
    }
    return out;
  }
  std::string Stored() { return Rows("SELECT KJYWRID, LXID, MD5BM, GZXX, GXSJ FROM PZB_NEW ORDER BY KJYWRID, LXID"); }
  std::string ErrorMsg() { return downloader->GetErrorInfo()->GetErrorMsg(); }
  int ErrorCode() { return downloader->GetErrorInfo()->GetErrorCode(); }
  int Download() { return downloader->DoDownLoad(company.get(), nullptr); }
  void ExpectCurrentPutBack() {
    EXPECT_EQ(current->GetSWDJZH(), "OLDZH");
    EXPECT_EQ(current->GetKJYWRBM(), "OLDBM");
  }
  // The keys of the statistics recorded, in their order.
  std::vector<std::string> Statistics() {
    std::vector<std::string> keys;
    for (const auto& [key, milliseconds] : global().rdcj->records) keys.push_back(key);
    return keys;
  }
};

// --- the request ----------------------------------------------------------------------

TEST_F(HdxxTest, Request_NamesTheCompanyAndListsItsStoredGroupsOnly) {
  struct Case {
    const char* stored;  // PZB_NEW rows before the download
    const char* text;    // the request the bureau gets
  } cases[] = {
      {"", R"({"djxh":"10113100000000000001","swjgdm":"13101010000","hqkzxx":"Y","gzwjLb":[]})"},
      {"INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX, MD5BM) VALUES (7, 'xlGz', '{}', 'M1'), (8, 'njxxGz', '{}', 'M8'),"
       " (7, 'jzdzGz', '{}', 'M2')",
       R"({"djxh":"10113100000000000001","swjgdm":"13101010000","hqkzxx":"Y","gzwjLb":)"
       R"([{"name":"jzdzGz","md5":"M2"},{"name":"xlGz","md5":"M1"}]})"},
  };
  for (const Case& c : cases) {
    Exec("DELETE FROM PZB_NEW");
    if (*c.stored) Exec(c.stored);
    company->SetPropTextByName("ZGSWJG", "13101010000");  // the answer before changed it
    bureau().sent.clear();
    Answer("no_groups");
    EXPECT_EQ(Download(), 0) << ErrorMsg();
    ASSERT_EQ(bureau().sent.size(), 1u);
    EXPECT_EQ(bureau().sent[0].code, "J042");
    // The rows come in the table's key order.
    EXPECT_EQ(bureau().sent[0].text, c.text);
  }
}

TEST_F(HdxxTest, Request_RunsWithTheCompanysNumberOnTheCurrentRecord_PutBackAfter) {
  std::string seen;
  bureau().onExecute = [&](const vvhost::JsonRequest&) { seen = current->GetSWDJZH() + "/" + current->GetKJYWRBM(); };
  EXPECT_EQ(Download(), 0) << ErrorMsg();
  EXPECT_EQ(seen, std::string(kCompanyCode) + "/" + kCompanyCode);
  ExpectCurrentPutBack();
}

TEST_F(HdxxTest, Request_WithoutACurrentCompany_StillDownloads) {
  global().current = nullptr;
  EXPECT_EQ(Download(), 0) << ErrorMsg();
  EXPECT_EQ(Rows("SELECT count(*) FROM PZB_NEW"), "3");
}

// --- the answer into the record and PZB_NEW ---------------------------------------------

TEST_F(HdxxTest, Answer_StoresExactlyItsGroupsAsCompactUtf8Json) {
  Exec("INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX, MD5BM) VALUES (8, 'sdxxGz', 'other', 'M8'), (7, 'xlGz', 'kept', 'MX')");
  ASSERT_EQ(Download(), 0) << ErrorMsg();
  EXPECT_EQ(Rows("SELECT KJYWRID, LXID, MD5BM, GZXX FROM PZB_NEW ORDER BY KJYWRID, LXID"),
            "7|sdxxGz|0f1e2d3c4b5a69788796a5b4c3d2e1f0|"
            R"({"md5":"0f1e2d3c4b5a69788796a5b4c3d2e1f0","sdxm":[{"dm":"0101","mc":"正常工资薪金所得","yx":true},)"
            R"({"dm":"0103","mc":"全年一次性奖金收入","yx":false}]})"
            "\n7|xlGz|MX|kept"
            "\n7|xtcsGz|11112222333344445555666677778888|"
            R"({"md5":"11112222333344445555666677778888","cs":{"mrsdyf":"202405","fycs":{"sx":3,"ts":"请核对“费用”项目"}}})"
            "\n7|zyxxGz|a1b2c3d4e5f60718293a4b5c6d7e8f90|"
            R"({"md5":"a1b2c3d4e5f60718293a4b5c6d7e8f90","zgrs":12,"sfqy":true,"bl":0.5,"bz":null})"
            "\n8|sdxxGz|M8|other");
  EXPECT_EQ(Rows("SELECT count(*) FROM PZB_NEW WHERE GXSJ LIKE '____-__-__ __:__:__'"), "3");
  EXPECT_EQ(global().codeDict->Count("Reload"), 1);
  ExpectCurrentPutBack();
}

TEST_F(HdxxTest, Answer_AGroupStoredBefore_IsUpdatedInPlace) {
  ASSERT_EQ(Download(), 0) << ErrorMsg();
  Answer("update");
  ASSERT_EQ(Download(), 0) << ErrorMsg();
  EXPECT_EQ(Rows("SELECT LXID, MD5BM FROM PZB_NEW WHERE KJYWRID = 7 ORDER BY LXID"),
            "jmxxGz|22223333444455556666777788889999\n"
            "sdxxGz|ffff0000ffff0000ffff0000ffff0000\n"
            "xtcsGz|11112222333344445555666677778888\n"
            "zyxxGz|a1b2c3d4e5f60718293a4b5c6d7e8f90");
  EXPECT_EQ(Rows("SELECT GZXX FROM PZB_NEW WHERE LXID = 'sdxxGz'"),
            R"({"md5":"ffff0000ffff0000ffff0000ffff0000","sdxm":[{"dm":"0101","mc":"正常工资薪金所得（更新）","yx":true}]})");
}

// The company of the sample answer, property by property.
TEST_F(HdxxTest, Answer_TheCompanyTakesTheApprovedValues) {
  struct Case {
    const char* prop;
    const char* expected;
  } cases[] = {
      {"KJYWRBM", "91310000000000001X"}, {"SWDJZH", "91310000000000001X"}, {"DJXH", "10113100000000000001"},
      {"KJYWRMC", "示例扣缴单位（核定）"}, {"ZGSWJG", "13101010001"}, {"SWGLM", "SWGL0001"},
      {"NJBABZ", "1"}, {"NJLQBABZ", "0"}, {"SFZDGS", "1"}, {"KJYWRID", "7"},
  };
  ASSERT_EQ(Download(), 0) << ErrorMsg();
  for (const Case& c : cases) EXPECT_EQ(company->GetPropTextByName(c.prop), c.expected) << c.prop;
  EXPECT_EQ(company->GetDJXHFlag(), "Y");
  EXPECT_EQ(company->GetDownloadFlag(), 1);
  EXPECT_EQ(company->GetNSRZT_MC(), "正常");
}

TEST_F(HdxxTest, Answer_ForAnotherCompany_RefusedAndNothingOfItStored) {
  // The sample answer is for DJXH 10113100000000000001; this company is another.
  company->SetDJXH("10113100000000000009");
  company->SetKJYWRMC("本企业");
  Exec("INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX, MD5BM) VALUES (7, 'sdxxGz', 'old', 'M0')");
  Shared()->SetValues(vv::kBTFDWDJXHListName, {"KEPT"});
  const std::string before = Stored();
  EXPECT_EQ(Download(), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrBusiness);
  EXPECT_EQ(ErrorMsg(), "核定信息反馈的登记序号【10113100000000000001】与本企业登记序号【10113100000000000009】不一致，未保存。");
  EXPECT_TRUE(Logged("TDKDJHdxxDownLoader.DealWithQyxx 核定信息反馈的登记序号【10113100000000000001】"));
  EXPECT_EQ(company->GetKJYWRMC() + "|" + company->GetDJXH(), "本企业|10113100000000000009");
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Shared()->GetValue(vv::kBTFDWDJXHListName, 0), "KEPT");
  ExpectCurrentPutBack();
}

TEST_F(HdxxTest, Answer_AFailingGroupOfTheTwentyOne_LeavesPZB_NEWAsItWas) {
  // Every key in an answer; the tenth (jmxxGz) is refused by the database.
  Json gzwj = Json::object();
  for (const char* key : vv::kRuleGroupKeys) gzwj[key] = Json{{"md5", std::string("N-") + key}};
  Json answer = vv::ParseJson(R"({"data":{"qyxx":{"jcxx":{},"kzxx":{}}}})");
  answer["data"]["gzwj"] = gzwj;
  AnswerText(vv::DumpJson(answer));
  Exec("INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX, MD5BM, GXSJ) VALUES (7, 'sdxxGz', 'old', 'M0', '2024-01-01 00:00:00')");
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON PZB_NEW WHEN NEW.LXID = 'jmxxGz' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::string before = Stored();

  EXPECT_EQ(Download(), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrDatabase);
  EXPECT_EQ(ErrorMsg(), vv::kErrDatabaseMsg);
  EXPECT_EQ(Stored(), before);
  EXPECT_FALSE(db().InTransaction());
  EXPECT_EQ(global().codeDict->Count("Reload"), 0);

  // Without the refusal the same answer stores all 21 in their order.
  Exec("DROP TRIGGER refuse");
  EXPECT_EQ(Download(), 0) << ErrorMsg();
  EXPECT_EQ(Rows("SELECT count(*) FROM PZB_NEW WHERE KJYWRID = 7 AND MD5BM LIKE 'N-%'"), "21");
}

// --- failures ---------------------------------------------------------------------------

TEST_F(HdxxTest, MalformedAnswers_FailWithTheirReasonAndWriteNothing) {
  struct Case {
    const char* sample;  // a sample answer, or
    const char* text;    // a text of the test's own
    int code;
    const char* message;  // the start of the reason
  } cases[] = {
      {"empty", nullptr, 0, "网络异常，未收到反馈信息。"},
      {nullptr, "不是JSON", vv::kErrException, "[TDKDJHdxxDownLoader.PhraseRequest]JSON文本格式错误"},
      {nullptr, "[]", vv::kErrException, "[TDKDJHdxxDownLoader.PhraseRequest]成员(根)类型错误：应为对象"},
      {nullptr, "{}", vv::kErrException, "[TDKDJHdxxDownLoader.PhraseRequest]缺少成员：data"},
      {nullptr, R"({"data":"x"})", vv::kErrException, "[TDKDJHdxxDownLoader.PhraseRequest]成员data类型错误：应为对象"},
      {nullptr, R"({"data":{"gzwj":{}}})", 0, "解析企业信息报文出错。"},
      {"wrong_qyxx", nullptr, 0, "解析企业信息报文出错。"},
      {nullptr, R"({"data":{"qyxx":{"jcxx":{},"kzxx":{}}}})", vv::kErrException, "[_SaveGzxx]缺少成员：data.gzwj"},
      {nullptr, R"({"data":{"qyxx":{"jcxx":{},"kzxx":{}},"gzwj":[]}})", vv::kErrException,
       "[_SaveGzxx]成员data.gzwj类型错误：应为对象"},
      {"wrong_types", nullptr, vv::kErrException, "[_SaveGzxx]成员zyxxGz类型错误：应为对象"},
      {"wrong_md5", nullptr, vv::kErrException, "[_SaveGzxx]成员sdxxGz.md5类型错误：应为文本"},
      {nullptr, R"({"data":{"qyxx":{"jcxx":{},"kzxx":{}},"gzwj":{"xlGz":{"a":"1"}}}})", vv::kErrException,
       "[_SaveGzxx]缺少成员：xlGz.md5"},
  };
  Exec("INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX, MD5BM) VALUES (7, 'sdxxGz', 'old', 'M0')");
  const std::string before = Stored();
  for (const Case& c : cases) {
    const std::string name = c.sample ? c.sample : c.text;
    bureau().scripts.erase("J042");
    if (c.sample)
      Answer(c.sample);
    else
      AnswerText(c.text);
    debugger().ClearLines();
    EXPECT_EQ(Download(), -1) << name;
    EXPECT_EQ(ErrorCode(), c.code) << name;
    EXPECT_EQ(ErrorMsg().rfind(c.message, 0), 0u) << name << ": " << ErrorMsg();
    EXPECT_EQ(Stored(), before) << name;
    EXPECT_FALSE(db().InTransaction()) << name;
    ExpectCurrentPutBack();
  }
}

TEST_F(HdxxTest, EmptyAnswer_LogsTheInvalidAnswer) {
  Answer("empty");
  EXPECT_EQ(Download(), -1);
  EXPECT_TRUE(Logged("[TDKDJHdxxDownLoader.PhraseRequest]反馈报文不合法"));
}

TEST_F(HdxxTest, OtherFailures_CarryTheirSourcesReason) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int code;
    const char* message;
    bool sent;           // whether a request went out
    const char* groups;  // the groups stored after it (none: not asked)
  } cases[] = {
      {"channel",
       [this] {
         bureau().scripts["J042"].result = -1;
         bureau().scripts["J042"].errorCode = 9001;
         bureau().scripts["J042"].errorMsg = "服务不可用。";
       },
       9001, "服务不可用。", true, "0"},
      // Any result but success fails, also one that came with an answer: its groups
      // are not stored.
      {"channel answers another code with an answer",
       [this] {
         bureau().scripts["J042"].result = 8001;
         bureau().scripts["J042"].errorCode = 8001;
         bureau().scripts["J042"].errorMsg = "纳税人状态异常。";
       },
       8001, "纳税人状态异常。", true, "0"},
      {"dictionary",
       [this] {
         global().codeDict->reloadResult = 1;
         global().codeDict->errorInfo->SetError(5, "编码字典加载失败。");
       },
       5, "编码字典加载失败。", true, nullptr},
      {"no table", [this] { Exec("DROP TABLE PZB_NEW"); }, vv::kErrDatabase, vv::kErrDatabaseMsg, false, nullptr},
  };
  for (const Case& c : cases) {
    bureau().scripts.erase("J042");
    bureau().sent.clear();
    global().codeDict->reloadResult = 0;
    c.arrange();
    EXPECT_EQ(Download(), -1) << c.name;
    EXPECT_EQ(ErrorCode(), c.code) << c.name;
    EXPECT_EQ(ErrorMsg(), c.message) << c.name;
    EXPECT_EQ(bureau().sent.empty(), !c.sent) << c.name;
    if (c.groups) {
      EXPECT_EQ(Rows("SELECT count(*) FROM PZB_NEW"), c.groups) << c.name;
    }
    ExpectCurrentPutBack();
  }
}

TEST_F(HdxxTest, ExceptionWhileReadingTheStoredGroups_IsTheReason_NothingSent) {
  auto kept = global().db;
  global().db = nullptr;
  EXPECT_EQ(Download(), -1);
  global().db = kept;
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  EXPECT_EQ(ErrorMsg(), "[TDKDJHdxxDownLoader.GetGzXX]宿主程序未提供数据库接口。");
  EXPECT_TRUE(bureau().sent.empty());
  ExpectCurrentPutBack();
}

TEST_F(HdxxTest, ReasonOfAnEarlierFailure_NeverStandsBesideASuccess) {
  AnswerText("");
  ASSERT_EQ(Download(), -1);
  bureau().scripts.erase("J042");
  ASSERT_EQ(Download(), 0);
  EXPECT_EQ(ErrorMsg(), "");
  EXPECT_EQ(downloader->DoDownLoad(nullptr, nullptr), -1);
  EXPECT_EQ(ErrorMsg(), "[TDKDJHdxxDownLoader.DoDownLoad]未传入企业信息。");
}

TEST_F(HdxxTest, ProgressAndStatistic_OnSuccessAndFailureAlike) {
  ComPtr<vvhost::RecordingProgressView> view = vv::Make<vvhost::RecordingProgressView>();
  ASSERT_EQ(downloader->DoDownLoad(company.get(), view.get()), 0);
  AnswerText("");
  ASSERT_EQ(downloader->DoDownLoad(company.get(), view.get()), -1);
  EXPECT_EQ(view->Calls(), (std::vector<std::string>{"Start(正在下载核定信息,100,进度)", "Finish()",
                                                     "Start(正在下载核定信息,100,进度)", "Finish()"}));
  EXPECT_EQ(Statistics(), (std::vector<std::string>{"updateRulesNetConsume", "updateRulesNetConsume"}));
}

TEST_F(HdxxTest, Traces_EachOperationUnderItsName) {
  debugger().SetActive(true);
  ASSERT_EQ(Download(), 0);
  const std::vector<std::string> entered = debugger().Texts(vvhost::Debugger::Kind::kEnter);
  for (const char* name : {"TDKDJHdxxDownLoader.DoDownLoad", "TDKDJHdxxDownLoader.GetGzXX",
                           "TDKDJHdxxDownLoader.PhraseRequest", "TDKDJHdxxDownLoader.DealWithQyxx",
                           "TDKDJHdxxDownLoader.DealWithGzxx", "_SaveGzxx"})
    EXPECT_NE(std::find(entered.begin(), entered.end(), name), entered.end()) << name;
  EXPECT_TRUE(AnyLineHolds("SQL:INSERT INTO PZB_NEW(GZXX,MD5BM,KJYWRID,LXID,GXSJ)"));
}

// --- the media road ---------------------------------------------------------------------

// The media road through the library's own withholding-agent manager on the home:
// the build's sample media file moved to the home's key, the company a stored one of
// the home without a registration serial (the company update imports for such a
// company, on a copy of its record), a current company that is a record of its own,
// as a client keeps it, and a portal that holds both companies.
class MediaTest : public HdxxTest {
 protected:
  void SetUp() override {
    HdxxTest::SetUp();
    if (HasFatalFailure()) return;
    global().InstallTaxItemManagers();
    current = global().kjywrManager->NewKjywrInfo();
    current->AssignProps(global().kjywrManager->GetAll()->GetByKey("OLDBM").get());
    current->SetSWDJZH("OLDZH");
    global().current = current;
    company = global().kjywrManager->NewKjywrInfo();
    company->AssignProps(global().kjywrManager->AddCompany(kCompanyId, kCompanyCode, "导入前的名称").get());
    vvtest::AddPortal(platform(), "1001", "OLDBM");
    vvtest::AddPortal(platform(), "1007", kCompanyCode);
    ASSERT_TRUE(platform().SetCurrent("OLDBM"));

    vv::RegisterDKDJManager();
    std::string error;
    ASSERT_TRUE(vvhost::RekeyMediaFile(vvhost::SampleMediaFile(), vvhost::SampleMediaKey(), mediaFile,
                                       global().fileKey, error))
        << error;
    vv::ComPtr<vv::IInterface> obj;
    ASSERT_TRUE(host().Factory().CreateService(vv::IDKDJManager::kIID.ToString(), vv::IDKDJManager::kIID, obj));
    ASSERT_TRUE(obj.As<vv::IDKDJManager>());
  }
  void TearDown() override {
    vv::UnRegisterDKDJManager();
    HdxxTest::TearDown();
  }

  int Import(const std::string& file, vv::IProgressView* view = nullptr) {
    return downloader->DoImportMedia(company.get(), "  " + file + " \t", view);
  }
  // The stored company of id, "ID|KJYWRBM|KJYWRMC|DJXH".
  std::string StoredCompany(int id) {
    return Rows("SELECT KJYWRID, KJYWRBM, KJYWRMC, ifnull(DJXH, '') FROM KJYWRXXB WHERE KJYWRID = " +
                std::to_string(id));
  }
  std::string RuleFiles(int id) { return Rows("SELECT count(*) FROM PZB WHERE KJYWRID = " + std::to_string(id)); }
  void ExpectCurrentUnchanged() {
    EXPECT_EQ(current->GetKJYWRID(), 1);
    EXPECT_EQ(current->GetKJYWRBM(), "OLDBM");
    EXPECT_EQ(current->GetKJYWRMC(), "当前单位");
    EXPECT_EQ(current->GetSWDJZH(), "OLDZH");
    EXPECT_EQ(current->GetDJXH(), "");
    EXPECT_EQ(StoredCompany(1), "1|OLDBM|当前单位|");
    EXPECT_EQ(RuleFiles(1), "0");
  }
  // What the sample media file gives the company, property by property.
  void ExpectTheMediaFilesValues() {
    struct Case {
      const char* prop;
      const char* expected;
    } cases[] = {
        {"KJYWRID", "7"},
        {"KJYWRBM", kCompanyCode},
        {"KJYWRMC", "示例扣缴单位"},
        {"DJXH", "10113100000000000001"},
        {"ZGSWJG", "13101010000"},
        {"ZGSWJGMC", "国家税务总局上海市黄浦区税务局"},
        {"LXDZ", "上海市黄浦区示例路1号"},
        {"LXDH", "021-60000001"},
    };
    for (const Case& c : cases) EXPECT_EQ(company->GetPropTextByName(c.prop), c.expected) << c.prop;
    EXPECT_EQ(RuleFiles(kCompanyId), "21");
    EXPECT_EQ(Rows("SELECT count(*) FROM PZB WHERE KJYWRID <> 7"), "0");
  }

  const std::string mediaFile = dir_.File("RevenueFile.dat");
};

TEST_F(MediaTest, Import_RunsOnTheCompanyMadeCurrent_TheCompanyTakesTheRefreshedValues) {
  ASSERT_EQ(Import(mediaFile), 0) << ErrorMsg();
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(ErrorMsg(), "");
  // The manager took the enterprise file for the current company (its code must match)
  // and stored the rule files under the current company's id: the company's.
  ExpectTheMediaFilesValues();
  EXPECT_EQ(StoredCompany(kCompanyId), "7|91310000000000001X|示例扣缴单位|10113100000000000001");
  ExpectCurrentUnchanged();
  EXPECT_EQ(global().current.get(), current.get());
  EXPECT_FALSE(db().InTransaction());
}

TEST_F(MediaTest, ImportFails_TheManagersReason_CompanyAndCurrentUnchanged) {
  vvtest::TempDir other;
  const std::string plain = other.File("plain.dat");
  std::ofstream(plain, std::ios::binary) << "这不是介质文件。";
  struct Case {
    const char* name;
    std::string file;
    std::string code;  // the company's code before the import
    const char* refuse;  // a rule file type the database refuses, or none
    int errorCode;
    const char* message;
  } cases[] = {
      {"missing", other.File("RevenueFile.dat"), kCompanyCode, nullptr, 2001003,
       "文件[RevenueFile.dat]不存在，请检查。"},
      {"not a media file", plain, kCompanyCode, nullptr, 2001004, "文件解密出错！"},
      {"another company's media file", mediaFile, "91310000000000009X", nullptr, 2001011,
       "处理扣缴义务人信息出错。原因：扣缴义务人编码不一致，请确认企业信息是否属于当前企业。"},
      // After the enterprise step: the current record was read back from the store
      // and saved on the way.
      {"a rule file refused", mediaFile, kCompanyCode, "1013", vv::kErrDatabase, vv::kErrDatabaseMsg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    company->SetKJYWRBM(c.code);
    if (c.refuse)
      Exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON PZB WHEN NEW.LXID = '") + c.refuse +
           "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(Import(c.file), -1);
    EXPECT_EQ(ErrorCode(), c.errorCode);
    EXPECT_EQ(ErrorMsg(), c.message);
    EXPECT_EQ(company->GetKJYWRBM(), c.code);
    EXPECT_EQ(company->GetKJYWRMC(), "导入前的名称");
    EXPECT_EQ(company->GetDJXH(), "");
    // The enterprise information the manager stored before a refused rule file is its own matter.
    if (!c.refuse) {
      EXPECT_EQ(StoredCompany(kCompanyId), "7|91310000000000001X|导入前的名称|");
    }
    EXPECT_EQ(RuleFiles(kCompanyId), "0");
    ExpectCurrentUnchanged();
    EXPECT_EQ(global().current.get(), current.get());
    EXPECT_FALSE(db().InTransaction());
  }
}

TEST_F(MediaTest, WithoutACurrentCompany_TheCompanyIsCurrentMeanwhile_NoneAfter) {
  global().current = nullptr;
  EXPECT_EQ(Import(dir_.File("none.dat")), -1);
  EXPECT_EQ(ErrorMsg(), "文件[none.dat]不存在，请检查。");
  EXPECT_FALSE(global().current);

  ASSERT_EQ(Import(mediaFile), 0) << ErrorMsg();
  ExpectTheMediaFilesValues();  // the rule files under the company's id
  EXPECT_FALSE(global().current);
}

TEST_F(MediaTest, ProgressAndStatistic_OnSuccessAndFailureAlike) {
  struct Case {
    std::string file;
    int result;
  } cases[] = {{mediaFile, 0}, {dir_.File("none.dat"), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ComPtr<vvhost::RecordingProgressView> view = vv::Make<vvhost::RecordingProgressView>();
    ASSERT_EQ(Import(c.file, view.get()), c.result) << ErrorMsg();
    const std::vector<std::string>& calls = view->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "Start(正在导入介质文件,100,进度)");
    EXPECT_EQ(calls.back(), "Finish()");
    // The manager drives the same view and closes every range it opened.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Start(正在获取税局信息,100,进度)"), 1);
    const auto opens = [](const std::string& call) { return call.rfind("SetSubRange(", 0) == 0; };
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), opens), std::count(calls.begin(), calls.end(), "EndSubRange()"));
  }
  EXPECT_EQ(Statistics(), (std::vector<std::string>{"updateRulesMediaConsume", "updateRulesMediaConsume"}));
}

}  // namespace
