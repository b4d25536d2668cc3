// The company manager through the real service library on a real home, as the
// client creates it: the lists after load, after a save and after an
// unregistration, the once-a-day update across a restart of the host, and an
// agent the withholding manager registers loaded by the company manager; the
// registration mark of the login road, and change texts that would move a company.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/exceptions.h"
#include "hostapp/company_views.h"
#include "hostapp/json_bureau.h"
#include "tests/common/repaired_tables.h"
#include "tests/common/temp_dir.h"
#include "tests/integration/loaded_library.h"
#include "withholding/dkdj_reg_info.h"

namespace {

// The home's companies replaced by two of the test's own.
const std::string kTwoCompanies =
    "DELETE FROM KJYWRXXBMFB; DELETE FROM KJYWRXXB;"
    "INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, NSRSBH, DJXH, YXBZ, SBMS, REGISTETIME) VALUES"
    " (1, 'A1', '甲', 'A1', 'D1', 1, 1, '2020-01-01 00:00:00'), (2, 'B2', '乙', 'B2', 'D2', 1, 1, '2021-01-01 00:00:00');"
    "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS, YXBZ) VALUES (1, 'A1', 1, 1), (2, 'B2', 1, 1)";
const std::string kRepair = vvtest::kRepairedCompanyTables + kTwoCompanies;
constexpr const char* kHdxxAnswer =
    R"({"code":"00","msg":"成功","data":{"qyxx":{"jcxx":{"shxydm":"A1","nsrsbh":"A1","djxh":"D1","nsrmc":"甲更新"},)"
    R"("kzxx":{"sftdhy":"0","sfzdgs":"0","fbmsbbabz":"0","istfdw":"0","btfdwlist":[]}},"gzwj":{}}})";

// One run of the client on the home: the host, the library loaded and started.
class ClientRun : public vvtest::LoadedLibrary {
 public:
  explicit ClientRun(const std::string& dir) {
    Start(dir, HomeKind::kStandalone, [](vvhost::GlobalAccess& global) {
      global.platform->SetRegion("330200");
      global.platform->SetMultiCompany(true);
      vvhost::JsonService::Script script;
      script.ownText = true;
      script.text = kHdxxAnswer;
      global.jsonService->scripts["J042"] = script;
    });
  }
  // The library's objects go before it is stopped.
  ~ClientRun() {
    manager_ = nullptr;
    withholding_ = nullptr;
  }

  vv::IDKDJCompanyManager& Manager() {
    if (!manager_) manager_ = NewService<vv::IDKDJCompanyManager>();
    return *manager_;
  }
  vv::IDKDJManager& Withholding() {
    if (!withholding_) withholding_ = NewService<vv::IDKDJManager>();
    return *withholding_;
  }
  vv::ComPtr<vv::IKjywrInfo> Company(const std::string& code) {
    vv::ComPtr<vv::IKjywrInfos> all = Manager().GetAllCompanies();
    return all->Get(all->IndexOfCode(code));
  }
  std::string Value(const std::string& sql) {
    vv::ComPtr<vv::IDBQuery> q = home->Db()->NewQuery(nullptr);
    if (!q->OpenSQL(sql) || q->Eof()) return "<none>";
    return q->GetFields()->Get(0)->AsString();
  }
  void Exec(const std::string& sql) {
    vv::ComPtr<vv::IDBCommand> cmd = home->Db()->NewCommand(nullptr);
    ASSERT_TRUE(cmd->ExecSQL(sql)) << cmd->GetLastError();
  }
  int Requests(const std::string& code) {
    int n = 0;
    for (const auto& s : host.Global().jsonService->sent) n += s.code == code;
    return n;
  }
  bool Logged(const std::string& part) {
    for (const std::string& l : host.Debug().Texts(vvhost::Debugger::Kind::kLog))
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  vvhost::GlobalAccess& Global() { return host.Global(); }
  vvhost::ServiceFactory& Factory() { return host.Factory(); }

 private:
  vv::ComPtr<vv::IDKDJCompanyManager> manager_;
  vv::ComPtr<vv::IDKDJManager> withholding_;
};

std::vector<std::string> Codes(vv::IKjywrInfos* list) {
  std::vector<std::string> codes;
  // A null list gives an empty vector, so a missing list and an empty one look the same to the
  // tests.
  for (int i = 0; list && i < list->GetCount(); ++i) codes.push_back(list->Get(i)->GetKJYWRBM());
  return codes;
}

TEST(ProductCompanyManager, ListsAfterLoadSaveAndUnregistration) {
  vvtest::TempDir dir;
  {
    ClientRun run(dir.Path().string());
    // Runs before the first Manager() call, so the manager can only ever load the test's two
    // companies.
    run.Exec(kRepair);
    EXPECT_EQ(Codes(run.Manager().GetAllCompanies().get()), (std::vector<std::string>{"A1", "B2"}));
    // Declared after run in the same block, so it is released before run's destructor unloads the
    // library that the object comes from.
    vv::ComPtr<vv::IKjywrInfo> b2 = run.Company("B2");
    ASSERT_EQ(run.Manager().SaveCompany(b2.get(), "KJYWRMC=乙新;LXDZ=Room 5;"), 0)
        << run.Manager().GetErrorInfo()->GetErrorMsg();
    // The save text names the address LXDZ, but the table column is DZ; this checks that the
    // mapping reached the database.
    EXPECT_EQ(run.Value("SELECT DZ FROM KJYWRXXB WHERE KJYWRBM = 'B2'"), "Room 5");
    ASSERT_TRUE(run.Manager().UnRegisteCompany(b2.get())) << run.Manager().GetErrorInfo()->GetErrorMsg();
    // Unregistering marks a company and does not delete it: B2 leaves the valid list and stays in
    // the full one.
    EXPECT_EQ(Codes(run.Manager().GetValidCompanies().get()), (std::vector<std::string>{"A1"}));
    EXPECT_EQ(Codes(run.Manager().GetAllCompanies().get()), (std::vector<std::string>{"A1", "B2"}));
  }
  // A second run on the same folder has a new host and a new manager, so whatever it finds was
  // stored by the first run.
  ClientRun again(dir.Path().string());
  EXPECT_EQ(Codes(again.Manager().GetValidCompanies().get()), (std::vector<std::string>{"A1"}));
  vv::ComPtr<vv::IKjywrInfo> b2 = again.Company("B2");
  EXPECT_FALSE(b2->IsValid());
  EXPECT_EQ(b2->GetKJYWRMC(), "乙新");
  // Neither the save nor the unregistration may touch the registration time inserted by kRepair.
  EXPECT_EQ(again.Value("SELECT REGISTETIME FROM KJYWRXXB WHERE KJYWRBM = 'B2'"), "2021-01-01 00:00:00");
}

TEST(ProductCompanyManager, UpdateOnceADayAcrossARestartOfTheHost) {
  vvtest::TempDir dir;
  {
    ClientRun run(dir.Path().string());
    run.Exec(kRepair);
    ASSERT_EQ(run.Manager().UpdateCompanyInfo(run.Company("A1").get(), "", nullptr), 0)
        << run.Manager().GetErrorInfo()->GetErrorMsg();
    EXPECT_EQ(run.Requests("J042"), 1);
    EXPECT_EQ(run.Company("A1")->GetKJYWRMC(), "甲更新");
  }
  ClientRun again(dir.Path().string());
  ASSERT_EQ(again.Manager().UpdateCompanyInfo(again.Company("A1").get(), "", nullptr), 0)
      << again.Manager().GetErrorInfo()->GetErrorMsg();
  EXPECT_EQ(again.Requests("J042"), 0) << "the day's update was stored";
  EXPECT_TRUE(again.Logged("当日已更新过核定信息，本次不再更新。"));
  // Another company has not been updated today: it asks the bureau, whose answer
  // is A1's. It is refused and nothing of it is stored: B2 keeps its name, number
  // and serial, in memory and in its rows.
  EXPECT_EQ(again.Manager().UpdateCompanyInfo(again.Company("B2").get(), "", nullptr), -1);
  EXPECT_EQ(again.Requests("J042"), 1);
  EXPECT_EQ(again.Manager().GetErrorInfo()->GetErrorMsg(),
            "核定信息反馈的登记序号【D1】与本企业登记序号【D2】不一致，未保存。");
  vv::ComPtr<vv::IKjywrInfo> b2 = again.Company("B2");
  EXPECT_EQ(b2->GetKJYWRMC() + "|" + b2->GetDJXH(), "乙|D2");
  EXPECT_EQ(again.Value("SELECT KJYWRMC || '|' || KJYWRBM || '|' || DJXH FROM KJYWRXXB WHERE KJYWRID = 2"), "乙|B2|D2");
}

// The registration view's mark through the real library: a start whose greeting
// raises after the registration answers False and leaves no mark, so the next
// start logs in for real (certificate check, current company) instead of answering
// True on the old mark.
TEST(ProductCompanyManager, RegistrationMarkNeverOutlivesItsLogin) {
  class Greeting final : public vv::Implements<vv::RefCountedObject, vv::IDKDJWelcomeView> {
   public:
    explicit Greeting(bool raises) : raises_(raises) {}
    void Execute() override {
      if (raises_) throw vv::Exception("欢迎界面异常");
    }
    bool raises_;
  };
  vvtest::TempDir dir;
  ClientRun run(dir.Path().string());
  run.Exec(std::string(vvtest::kRepairedCompanyTables) + "DELETE FROM KJYWRXXBMFB; DELETE FROM KJYWRXXB");
  // The login helpers reach the manager through the factory, as the client's do.
  run.Factory().AddService(vv::IDKDJCompanyManager::kIID, &run.Manager());
  vv::ComPtr<vvhost::ScriptedRegisteView> view = vv::Make<vvhost::ScriptedRegisteView>();
  vv::ComPtr<vv::IKjywrInfo> registered = run.Global().kjywrManager->NewKjywrInfo();
  registered->SetKJYWRBM("A1");
  view->answers = {{0, registered}};
  run.Manager().SetRegisteView(view.get());
  run.Manager().SetWelcomeView(vv::Make<Greeting>(true).get());
  EXPECT_FALSE(run.Manager().SystemLogin(nullptr));
  EXPECT_EQ(run.Factory().GetSharedValues()->IndexOf("System_Logined"), -1);

  // The company the registration stored, and another: the retry chooses A1.
  run.Exec(kTwoCompanies);
  run.Manager().SetWelcomeView(vv::Make<Greeting>(false).get());
  ASSERT_TRUE(run.Manager().SystemLogin(nullptr)) << run.Manager().GetErrorInfo()->GetErrorMsg();
  ASSERT_TRUE(run.Global().current);
  EXPECT_EQ(run.Global().current->GetKJYWRBM(), "A1") << "logged in";
}

// A change text through the real library never moves a company onto another's rows.
TEST(ProductCompanyManager, ChangeTextRefusesAnotherIdOrAnotherCompanysCode) {
  vvtest::TempDir dir;
  ClientRun run(dir.Path().string());
  run.Exec(kRepair);
  vv::ComPtr<vv::IKjywrInfo> a1 = run.Company("A1");
  EXPECT_EQ(run.Manager().SaveCompany(a1.get(), "KJYWRID=5;"), -1);
  EXPECT_EQ(run.Manager().GetErrorInfo()->GetErrorMsg(), "扣缴义务人ID不允许修改，保存失败。");
  EXPECT_EQ(run.Manager().SaveCompany(a1.get(), "KJYWRBM=B2;KJYWRMC=冒名;"), -1);
  EXPECT_EQ(run.Manager().GetErrorInfo()->GetErrorMsg(), "纳税人识别号【B2】已属于其他企业，保存失败。");
  EXPECT_EQ(run.Value("SELECT group_concat(KJYWRID || KJYWRBM || KJYWRMC) FROM KJYWRXXB"), "1A1甲,2B2乙");
  EXPECT_EQ(run.Value("SELECT group_concat(KJYWRID || KJYWRBM) FROM KJYWRXXBMFB"), "1A1,2B2");
  EXPECT_EQ(Codes(run.Manager().GetValidCompanies().get()), (std::vector<std::string>{"A1", "B2"}));
}

// A stored value the library cannot take as it stands never leaves the client
// without its companies and never raises out of the library: a GXSJ (the
// once-a-day limit) that is empty or no date-time reads as not yet updated; a
// company row's KJYWRID that is no whole number fails the list's description
// with a log line, and the list itself (read by the registrations' own ids) comes.
TEST(ProductCompanyManager, StoredValuesThatDoNotRead_TheCompaniesStillCome) {
  struct Case {
    const char* name;
    const char* sql;
    int code;         // the manager's error record after the list
    const char* log;  // a log line that says why
  };
  const Case cases[] = {
      {"GXSJ empty, as older stores write it", "UPDATE KJYWRXXB SET GXSJ = '' WHERE KJYWRBM = 'A1'", 0, ""},
      {"GXSJ digits only", "UPDATE KJYWRXXB SET GXSJ = '20190301120000' WHERE KJYWRBM = 'A1'", 0, ""},
      {"a company row's KJYWRID no whole number", "UPDATE KJYWRXXB SET KJYWRID = 'x1' WHERE KJYWRBM = 'B2'", 1000002,
       "TDKDJCompanyManager.DescribeDBCompanyList 企业【B2】的扣缴义务人ID【x1】不是整数。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vvtest::TempDir dir;
    ClientRun run(dir.Path().string());
    run.Exec(kRepair);
    run.Exec("UPDATE KJYWRXXB SET GXSJ = '2020-01-01 00:00:00'");
    run.Exec(c.sql);
    EXPECT_EQ(Codes(run.Manager().GetAllCompanies().get()), (std::vector<std::string>{"A1", "B2"}));
    EXPECT_EQ(run.Manager().GetErrorInfo()->GetErrorCode(), c.code);
    EXPECT_TRUE(run.Logged(c.log));
    vv::ComPtr<vv::IKjywrInfo> a1 = run.Company("A1");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->GetHDXXTime() == 0, std::string(c.sql).find("GXSJ") != std::string::npos);
    EXPECT_EQ(run.Global().kjywrManager->GetMaxKJYWRID(), 2);
  }
}

// The host stores a company by the same field table as the library's company store:
// the agent the withholding manager registers is the one the company manager loads,
// in this run and the next.
TEST(ProductCompanyManager, AgentRegisteredByTheWithholdingManagerIsTheOneItLoads) {
  constexpr const char* kAgent = "91310000000000001X";
  vvtest::TempDir dir;
  {
    ClientRun run(dir.Path().string());
    run.Exec(vvtest::kRepairedCompanyTables);
    EXPECT_EQ(Codes(run.Manager().GetValidCompanies().get()), std::vector<std::string>{})
        << "the new home's sample agent is not registered yet";
    vv::ComPtr<vv::IDKDJRegInfo> regInfo = run.Withholding().CreateRegInfo("");
    ASSERT_TRUE(regInfo);
    regInfo->SetText2(kAgent);
    regInfo->SetText3("示例扣缴单位");
    ASSERT_TRUE(run.Withholding().RegisteCompany(regInfo.get(), nullptr, vv::rtLogIn))
        << run.Withholding().GetErrorInfo()->GetErrorMsg();
    EXPECT_EQ(run.Value("SELECT COUNT(*) FROM PZB WHERE KJYWRID = 1"), "21");
  }
  ClientRun again(dir.Path().string());
  EXPECT_EQ(Codes(again.Manager().GetValidCompanies().get()), std::vector<std::string>{kAgent});
  vv::ComPtr<vv::IKjywrInfo> loaded = again.Company(kAgent);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetKJYWRID(), 1);
  EXPECT_EQ(loaded->GetDJXH(), "10113100000000000001");
  EXPECT_EQ(loaded->GetPropTextByName("ZGSWJG"), "13101010000");
  EXPECT_EQ(loaded->GetPropTextByName("LXDZ"), "上海市黄浦区示例路1号");
  ASSERT_TRUE(again.Global().current);
  EXPECT_TRUE(again.Global().current->IsValid()) << "the host's current company of the next run";
  EXPECT_EQ(again.Global().current->GetDJXH(), "10113100000000000001");
}

}  // namespace
