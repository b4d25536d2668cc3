// The approved-information download through the sample host's JSON bureau on a real
// home whose database the one-time repair gave table PZB_NEW: the J042 request with
// the stored groups, the answer's company onto the record, the groups inserted or
// updated in one transaction (nothing half-written after a failing one), every
// malformed answer with its reason, the current company put back, the statistics;
// and the media road through a withholding-agent manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "company/dkdj_hdxx_download_impl.h"
#include "frame/error_codes.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/revenue_info_intf.h"
#include "hostapp/progress_views.h"
#include "support/json.h"
#include "tests/company/company_fixture.h"
#include "withholding/db_upgrade.h"
#include "withholding/dkdj_mgr_impl.h"
#include "withholding/revenue_info.h"

namespace {

using vv::ComPtr;
using vv::Json;

constexpr int kCompanyId = 7;
constexpr const char* kCompanyCode = "91310000000000001X";

class HdxxTest : public vvtest::CompanyTest {
 protected:
  void SetUp() override {
    CompanyTest::SetUp();
    vv::TDKDJDBUpgrade(nullptr).RepairVQTDB();
    ASSERT_TRUE(db().TableExists("PZB_NEW"));
    current = global().kjywrManager->AddCompany(1, "OLDBM", "当前单位");
    current->SetSWDJZH("OLDZH");
    global().current = current;
    company = vvtest::NewCompany(kCompanyId, kCompanyCode);
    company->SetDJXH("10113100000000000001");
    company->SetPropTextByName("ZGSWJG", "13101010000");
    downloader = vv::Make<vv::TDKDJHdxxDownLoader>();
  }
  void TearDown() override {
    downloader = nullptr;
    company = nullptr;
    current = nullptr;
    CompanyTest::TearDown();
  }

  vvhost::Database& db() { return *home_->Db(); }
  vvhost::JsonService& bureau() { return *global().jsonService; }
  void Answer(const std::string& sample) { bureau().scripts["J042"].answer = sample; }
  void AnswerText(const std::string& text) {
    bureau().scripts["J042"].ownText = true;
    bureau().scripts["J042"].text = text;
  }
  void Exec(const std::string& sql) {
    ComPtr<vv::IDBCommand> command = db().NewCommand(nullptr);
    ASSERT_TRUE(command->ExecSQL(sql)) << sql << ": " << command->GetLastError();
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
  std::vector<std::string> Statistics() {
    std::vector<std::string> out;
    // "Record(key, milliseconds)": the key of each.
    for (const std::string& c : global().rdcj->Calls()) out.push_back(c.substr(7, c.find(',') - 7));
    return out;
  }

  ComPtr<vv::IKjywrInfo> current;
  ComPtr<vv::IKjywrInfo> company;
  ComPtr<vv::TDKDJHdxxDownLoader> downloader;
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
    bool sent;  // whether a request went out
  } cases[] = {
      {"channel",
       [this] {
         bureau().scripts["J042"].result = -1;
         bureau().scripts["J042"].errorCode = 9001;
         bureau().scripts["J042"].errorMsg = "服务不可用。";
       },
       9001, "服务不可用。", true},
      {"dictionary",
       [this] {
         global().codeDict->reloadResult = 1;
         global().codeDict->errorInfo->SetError(5, "编码字典加载失败。");
       },
       5, "编码字典加载失败。", true},
      {"no table", [this] { Exec("DROP TABLE PZB_NEW"); }, vv::kErrDatabase, vv::kErrDatabaseMsg, false},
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

// The withholding-agent manager as the media road meets it: FetchRevenueInfos sees
// the list and the current company, refreshes the current company as the import
// would, and answers what the test scripts. Nothing else is called.
class MediaManager final : public vv::Implements<vv::RefCountedObject, vv::IDKDJManager> {
 public:
  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  int InitSubApp(const std::string&, vv::IProgressView*) override { return -1; }
  int ShowFrmView(int, vv::IInterface*) override { return -1; }
  int FreeDLLProc() override { return 0; }
  bool GetAppFlag() override { return false; }
  void SetAppFlag(bool) override {}
  int SetSDYF(const std::string&, const std::string&, const std::string&, vv::IProgressView*) override { return -1; }
  int DelDeclareDatas(vv::IDeclareInfo*, const std::string&, vv::IProgressView*) override { return -1; }
  int DKDJRegistered(int) override { return 0; }
  ComPtr<vv::IDKDJRegInfo> CreateRegInfo(const std::string&) override { return nullptr; }
  ComPtr<vv::IRevenueInfos> CreateRevenueInfos(const std::string&) override { return vv::Make<vv::TRevenueInfos>(); }
  int FetchRevenueInfos(vv::IRevenueInfos* list, const std::string&, vv::IProgressView*) override {
    ComPtr<vv::IKjywrInfo> now = vv::GetCurrentKjywrInfo();
    seen = std::to_string(list->GetRegMode()) + "|" + list->GetRegFile() + "|" +
           (now ? now->GetKJYWRBM() + "|" + now->GetKJYWRMC() : "(none)");
    if (now) now->SetKJYWRMC("介质导入的名称");
    if (result != 0) errorInfo->SetError(2, "介质文件不合法。");
    return result;
  }
  int InitQVMTAdpter(int&) override { return -1; }
  int InitDKDJBaseInfo(std::string&, vv::IProgressView*) override { return -1; }
  int InitDKDJBusinessInfo(std::string&, vv::IProgressView*) override { return -1; }
  void ReSetDatabaseParams() override {}
  void SetShowFrmEditWSBS(vv::TShowFrmEditWSBS) override {}
  bool ExecuteDBUpgrade() override { return false; }
  int VerifyCurrentIdentity(const std::string&, vv::IProgressView*) override { return -1; }
  int DownLoadKjywrInfo(vv::IKjywrInfo*, const std::string&, vv::IProgressView*) override { return -1; }
  int IdentityVerify(vv::IKjywrInfo*, const std::string&, vv::IProgressView*) override { return -1; }
  int DownLoadKjywrInfoEx(vv::IKjywrInfo*, const std::string&, vv::IProgressView*, vv::TSelectCompanyEvent) override {
    return -1;
  }
  ComPtr<vv::ISecurityInfo> CreateSecurityInfo() override { return nullptr; }
  ComPtr<vv::ISwitchInfo> CreateSwitchInfo() override { return nullptr; }
  bool IsExistCompanyInEpportal(vv::IKjywrInfo*, std::string&) override { return false; }
  bool RegisteEpportalCompany(vv::IKjywrInfo*) override { return false; }
  int ChangeSDYF(const std::string&, const std::string&) override { return -1; }
  int GetPageSize() override { return 0; }
  void SetPageSize(int) override {}
  bool IsMultSubApp() override { return false; }
  bool IsEpportalMode() override { return false; }
  void BuildToDoListJson() override {}
  void GetZQXX(const std::string&, const std::string&, std::string&) override {}
  bool CanShowVQTShade(bool) override { return false; }
  void SetVQTFuncParams(std::string&) override {}
  void ExecuteRIZoVeZavudEri(bool) override {}
  int RegisterDKDJ(vv::IDKDJRegInfo*, vv::IProgressView*) override { return -1; }
  int LoadRevenueInfos(ComPtr<vv::IRevenueInfos>&, bool, const std::string&) override { return -1; }
  int RegisterDKDJWithSelector(vv::IDKDJRegInfo*, vv::IProgressView*, vv::TSelectCompanyEvent) override { return -1; }
  int GetRevenueInfos(vv::IRevenueInfos*, vv::TShowFrmEditWSBS, const std::string&, vv::IProgressView*) override {
    return -1;
  }
  bool RegisteCompany(vv::IDKDJRegInfo*, vv::IProgressView*, vv::TRunType) override { return false; }
  bool EnterCompany(vv::IKjywrInfo*, bool, vv::IProgressView*, vv::TSelectCompanyEvent) override { return false; }
  void RefreshFrameCompanyInfo() override {}
  int GetRevenueInfosEx(vv::IRevenueInfos*, const std::string&, vv::TSelectCompanyEvent, vv::IProgressView*) override {
    return -1;
  }
  int ChangeCompany(const std::string&) override { return -1; }

  ComPtr<vvhost::ErrorInfo> errorInfo = vv::Make<vvhost::ErrorInfo>();
  int result = 0;
  std::string seen;
};

class MediaTest : public HdxxTest {
 protected:
  void SetUp() override {
    HdxxTest::SetUp();
    media = vv::Make<MediaManager>();
    host().Factory().AddService(vv::IDKDJManager::kIID, media.get());
    company->SetKJYWRMC("导入前的名称");
  }
  void TearDown() override {
    media = nullptr;
    HdxxTest::TearDown();
  }
  int Import() { return downloader->DoImportMedia(company.get(), "  /media/RevenueFile.dat \t", nullptr); }
  void ExpectCurrentUnchanged() {
    EXPECT_EQ(current->GetKJYWRID(), 1);
    EXPECT_EQ(current->GetKJYWRBM(), "OLDBM");
    EXPECT_EQ(current->GetKJYWRMC(), "当前单位");
    EXPECT_EQ(current->GetSWDJZH(), "OLDZH");
  }

  ComPtr<MediaManager> media;
};

TEST_F(MediaTest, Import_RunsOnTheCompanyMadeCurrent_TheCompanyTakesTheRefreshedValues) {
  EXPECT_EQ(Import(), 0) << ErrorMsg();
  EXPECT_EQ(media->seen, std::string("1|/media/RevenueFile.dat|") + kCompanyCode + "|导入前的名称");
  EXPECT_EQ(company->GetKJYWRMC(), "介质导入的名称");
  EXPECT_EQ(company->GetKJYWRID(), kCompanyId);
  ExpectCurrentUnchanged();
  EXPECT_EQ(global().current.get(), current.get());
}

TEST_F(MediaTest, ImportFails_TheManagersReason_CompanyAndCurrentUnchanged) {
  media->result = -1;
  EXPECT_EQ(Import(), -1);
  EXPECT_EQ(ErrorCode(), 2);
  EXPECT_EQ(ErrorMsg(), "介质文件不合法。");
  EXPECT_EQ(company->GetKJYWRMC(), "导入前的名称");
  ExpectCurrentUnchanged();
}

TEST_F(MediaTest, WithoutACurrentCompany_TheCompanyIsCurrentMeanwhile_NoneAfter) {
  global().current = nullptr;
  EXPECT_EQ(Import(), 0) << ErrorMsg();
  EXPECT_EQ(media->seen, std::string("1|/media/RevenueFile.dat|") + kCompanyCode + "|导入前的名称");
  EXPECT_EQ(company->GetKJYWRMC(), "介质导入的名称");
  EXPECT_FALSE(global().current);
}

TEST_F(MediaTest, ProgressAndStatistic_OnSuccessAndFailureAlike) {
  ComPtr<vvhost::RecordingProgressView> view = vv::Make<vvhost::RecordingProgressView>();
  ASSERT_EQ(downloader->DoImportMedia(company.get(), "x.dat", view.get()), 0);
  media->result = -1;
  ASSERT_EQ(downloader->DoImportMedia(company.get(), "x.dat", view.get()), -1);
  EXPECT_EQ(view->Calls(), (std::vector<std::string>{"Start(正在导入介质文件,100,进度)", "Finish()",
                                                     "Start(正在导入介质文件,100,进度)", "Finish()"}));
  EXPECT_EQ(Statistics(), (std::vector<std::string>{"updateRulesMediaConsume", "updateRulesMediaConsume"}));
}

// The library's own manager, as it stands: its answer reaches the caller and the
// current company is put back.
class RealManagerMediaTest : public HdxxTest {
 protected:
  void SetUp() override {
    HdxxTest::SetUp();
    vv::RegisterDKDJManager();
  }
  void TearDown() override {
    HdxxTest::TearDown();
    vv::UnRegisterDKDJManager();
  }
};

TEST_F(RealManagerMediaTest, ItsFailureIsTheDownloadersReason_CurrentUnchanged) {
  const int result = downloader->DoImportMedia(company.get(), "/nonexistent/RevenueFile.dat", nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(ErrorMsg().empty());
  EXPECT_EQ(current->GetKJYWRBM(), "OLDBM");
  EXPECT_EQ(current->GetKJYWRMC(), "当前单位");
  EXPECT_EQ(Statistics(), std::vector<std::string>{"updateRulesMediaConsume"});
}

}  // namespace
