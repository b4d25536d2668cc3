// The company manager in-process on a real home (SQLite file, recording portal,
// scripted JSON bureau): its views, the cached lists and their objects, the change
// text, saving, unregistration and the company update with the once-a-day rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "company/dkdj_company_mgr_impl.h"
#include "frame/error_codes.h"
#include "frame/clock.h"
#include "frame/text/dates.h"
#include "hostapp/json_bureau.h"
#include "tests/common/portal_fixture.h"
#include "tests/common/repaired_tables.h"
#include "tests/company/company_fixture.h"

namespace {

using vv::ComPtr;

// Companies 1 (A1, valid, DJXH D1), 2 (B2, unregistered) and 3 (C3, valid, no DJXH, SBMS 1).
constexpr const char* kThreeCompanies =
    "INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, NSRSBH, DJXH, YXBZ, SBMS, REGISTETIME) VALUES"
    " (1, 'A1', '甲', 'A1', 'D1', 1, 1, '2020-01-01 00:00:00'), (2, 'B2', '乙', 'B2', '', 0, 1, NULL),"
    " (3, 'C3', '丙', 'C3', '', 1, 1, '2021-02-02 00:00:00');"
    "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS, YXBZ) VALUES (1, 'A1', 1, 1), (2, 'B2', 1, 0), (3, 'C3', 1, 1)";

// The bureau's approved information for A1: a new name, or a new taxpayer number.
std::string HdxxAnswer(const std::string& code, const std::string& name) {
  // The same code goes into shxydm and nsrsbh while djxh stays D1, so a test can change the
  // taxpayer number without changing the serial. The arguments are pasted in without JSON
  // escaping, so a quote or backslash in a name would break the answer.
  return R"({"code":"00","msg":"成功","data":{"qyxx":{"jcxx":{"shxydm":")" + code + R"(","nsrsbh":")" + code +
         R"(","djxh":"D1","nsrmc":")" + name +
         R"("},"kzxx":{"sftdhy":"0","sfzdgs":"0","fbmsbbabz":"0","istfdw":"0","btfdwlist":[]}},"gzwj":{}}})";
}

// Tests take their company objects from the manager's cached list through Company(), because
// saving and updating refuse an object that is not in that list, even one with equal values.
class CompanyManagerTest : public vvtest::ManagerHomeTest {
 protected:
  void SetUp() override {
    ManagerHomeTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the seeding would go on against a home that was not fully built.
    if (HasFatalFailure()) return;
    Exec(kThreeCompanies);
    MakeManager();
  }

  ComPtr<vv::IKjywrInfo> Company(int id) {
    ComPtr<vv::IKjywrInfos> all = mgr->GetAllCompanies();
    // IndexOfID turns an id into a list position, such as id 3 into position 2. The position is
    // used unchecked, so call this only with an id that the tables hold.
    return all->Get(all->IndexOfID(id));
  }
  std::vector<int> Ids(vv::IKjywrInfos* list) {
    std::vector<int> ids;
    // The null check turns a missing list into an empty vector, so a comparison with the expected
    // ids fails normally instead of crashing the test.
    for (int i = 0; list && i < list->GetCount(); ++i) ids.push_back(list->Get(i)->GetKJYWRID());
    return ids;
  }
  vvhost::JsonService& bureau() { return *global().jsonService; }
  int J042Requests() {
    int n = 0;
    // Each comparison adds 0 or 1. The sent list belongs to the bureau and not to the manager, so
    // the count runs on when a test makes a new manager.
    for (const auto& s : bureau().sent) n += s.code == "J042";
    return n;
  }
  void AnswerJ042(const std::string& text) {
    vvhost::JsonService::Script script;
    script.ownText = true;
    script.text = text;
    // Assigning by key replaces an earlier J042 script, so a table test can give each case its own
    // answer.
    bureau().scripts["J042"] = script;
  }
};

// --- views ----------------------------------------------------------------------------

TEST_F(CompanyManagerTest, ViewSetters_StoreAndLogFirstThenReplaced) {
  ComPtr<vvhost::ScriptedMutilSelector> selector = vv::Make<vvhost::ScriptedMutilSelector>();
  mgr->SetMutilSelector(selector.get());
  EXPECT_EQ(mgr->GetMutilSelector().get(), selector.get());
  // Null is accepted and clears the selector. It counts as a replacement, which is why the log
  // holds both the first-time text and the reset text after these two calls.
  mgr->SetMutilSelector(nullptr);
  EXPECT_FALSE(mgr->GetMutilSelector());
  EXPECT_TRUE(Logged("DKDJCompanyManager.MutilSelector 多企业管理界面初始化。"));
  EXPECT_TRUE(Logged("DKDJCompanyManager.MutilSelector 多企业管理界面被重置。"));

  ComPtr<vvhost::ScriptedWelcomeView> welcome = vv::Make<vvhost::ScriptedWelcomeView>();
  mgr->SetWelcomeView(welcome.get());
  EXPECT_EQ(mgr->GetWelcomeView().get(), welcome.get());
  // The counter is static because a lambda without captures can still use it, and only such a
  // lambda converts to the plain function pointer compared below.
  static int calls = 0;
  vv::TAfterLoginProc proc = [](std::string&) { ++calls; };
  mgr->SetAfterLoginProc(proc);
  EXPECT_EQ(mgr->GetAfterLoginProc(), proc);

  ComPtr<vv::IDKDJRegisteInfo> info = mgr->NewRegisteInfo();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->GetOnlineRegiste());
  EXPECT_EQ(info->GetRegisteMode(), 0);
}

// --- the lists --------------------------------------------------------------------------

TEST_F(CompanyManagerTest, Lists_LoadedOnceSharedObjectsValidInOrderAndDatabaseLoggedOnce) {
  ComPtr<vv::IKjywrInfos> all = mgr->GetAllCompanies();
  ASSERT_TRUE(all) << ErrorMsg();
  EXPECT_EQ(Ids(all.get()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(mgr->GetAllCompanies().get(), all.get()) << "the cached list itself";
  ComPtr<vv::IKjywrInfos> valid = mgr->GetValidCompanies();
  EXPECT_EQ(Ids(valid.get()), (std::vector<int>{1, 3}));
  EXPECT_NE(valid.get(), all.get());
  // The valid list is a second container around the same objects. A change made through one list
  // therefore shows in the other, and copies here would let the two drift apart.
  EXPECT_EQ(valid->Get(0).get(), all->Get(0).get()) << "the same company objects";
  int described = 0;
  for (const std::string& l : debugger().Texts(vvhost::Debugger::Kind::kLog))
    described += l.find("当前数据库企业信息列表：A1_1|B2_2|C3_3|") != std::string::npos;
  // Three list requests came before this count, yet the description may appear only once, as it
  // belongs to loading and not to reading. It names B2 as well, since the text covers unregistered
  // companies too.
  EXPECT_EQ(described, 1);
}

TEST_F(CompanyManagerTest, Lists_UnreadableDatabase_ErrorAndEmptyList) {
  // The manager already exists at this point, but it reads the table only on the first list
  // request, so dropping the table now still makes that load fail.
  Exec("DROP TABLE KJYWRXXB");
  ComPtr<vv::IKjywrInfos> all = mgr->GetAllCompanies();
  ASSERT_TRUE(all);
  // A failed load gives a real, empty list and not null. Callers can tell it from a home without
  // companies only by the error code.
  EXPECT_EQ(all->GetCount(), 0);
  EXPECT_EQ(ErrorCode(), vv::kErrDatabase);
  EXPECT_TRUE(Logged("SQL ERROR: SELECT * FROM KJYWRXXB"));
}

// --- the change text and saving ---------------------------------------------------------------

TEST_F(CompanyManagerTest, SaveCompany_ChangesSavedUnknownNamesIgnoredObjectUpdated) {
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  // The change text is name=value pairs parted by semicolons. The lower-case kjywrmc still finds
  // its property, while the unknown NOSUCH and the part BAD, which has no equals sign, are skipped
  // without failing the save.
  ASSERT_EQ(mgr->SaveCompany(a1.get(), "kjywrmc=甲新;LXDZ=Room 5;NOSUCH=1;BAD"), 0) << ErrorMsg();
  EXPECT_EQ(a1->GetKJYWRMC(), "甲新");
  EXPECT_EQ(a1->GetPropTextByName("LXDZ"), "Room 5");
  // The property LXDZ is stored in the column DZ, so the property name cannot be used in SQL.
  EXPECT_EQ(Value("SELECT KJYWRMC || '|' || DZ FROM KJYWRXXB WHERE KJYWRBM = 'A1'"), "甲新|Room 5");
}

// A change text may change a company's own data, never move it onto a second
// company's rows: a new id would register the taxpayer twice, another company's
// code or serial would overwrite that company's main row.
TEST_F(CompanyManagerTest, SaveCompany_ChangeTextsOfKeys_Table) {
  struct Case {
    const char* name;
    int id;
    const char* changes;
    int result;
    const char* reason;  // "" when saved
    const char* rows;    // id:code:name of every registration afterwards
  };
  const char* kStored = "1:A1:甲,2:B2:乙,3:C3:丙";
  const Case cases[] = {
      {"another id", 1, "KJYWRID=5;KJYWRMC=x", -1, "扣缴义务人ID不允许修改，保存失败。", kStored},
      {"the own id", 1, "KJYWRID=1;KJYWRMC=甲新", 0, "", "1:A1:甲新,2:B2:乙,3:C3:丙"},
      {"another company's code", 1, "KJYWRBM=C3", -1, "纳税人识别号【C3】已属于其他企业，保存失败。", kStored},
      {"another company's code in other letters", 1, "KJYWRBM=c3", -1, "纳税人识别号【c3】已属于其他企业，保存失败。",
       kStored},
      {"an unregistered company's code", 3, "kjywrbm=B2", -1, "纳税人识别号【B2】已属于其他企业，保存失败。", kStored},
      {"another company's serial", 3, "DJXH=d1", -1, "登记序号【d1】已属于其他企业，保存失败。", kStored},
      {"a new code of its own", 3, "KJYWRBM=C3NEW", 0, "", "1:A1:甲,2:B2:乙,3:C3NEW:丙"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case rewrites the rows, so every case starts from the seed data again. The new
    // manager is needed as well, because the old one would still hold the companies as the
    // previous case left them.
    Exec("DELETE FROM KJYWRXXB; DELETE FROM KJYWRXXBMFB");
    Exec(kThreeCompanies);
    MakeManager();
    ComPtr<vv::IKjywrInfo> company = Company(c.id);
    const std::string before = company->GetKJYWRBM() + "|" + company->GetKJYWRMC();
    EXPECT_EQ(mgr->SaveCompany(company.get(), c.changes), c.result);
    if (c.result != 0) {
      EXPECT_EQ(ErrorMsg(), c.reason);
      // A refusal must also leave the object alone. If it kept the refused code, a later save of
      // the same object would carry that code to the database.
      EXPECT_EQ(company->GetKJYWRBM() + "|" + company->GetKJYWRMC(), before);
    }
    // The join goes by code and not by id, so a registration whose code has no main row drops out
    // of the text. If only the registration of company 3 took C3NEW, the 3 would be missing here.
    EXPECT_EQ(Value("SELECT group_concat(r, ',') FROM (SELECT v.KJYWRID || ':' || v.KJYWRBM || ':' || m.KJYWRMC AS r"
                    " FROM KJYWRXXBMFB v JOIN KJYWRXXB m ON m.KJYWRBM = v.KJYWRBM ORDER BY v.KJYWRID)"),
              c.rows);
    // This catches what the join cannot show: a main row left behind under the old code. Changing
    // C3 to C3NEW must rename the row; inserting a new one would give 4.
    EXPECT_EQ(Value("SELECT count(*) FROM KJYWRXXB"), "3");
  }
}

TEST_F(CompanyManagerTest, SaveCompany_RefusalsAndFailedSave_NothingChanged) {
  ComPtr<vv::IKjywrInfo> copy = global().kjywrManager->NewKjywrInfo();
  // The copy has all the values of company 1 but is another object. The manager goes by identity,
  // so it is refused as unknown.
  copy->AssignProps(Company(1).get());
  EXPECT_EQ(mgr->SaveCompany(copy.get(), "KJYWRMC=x"), -1);
  EXPECT_EQ(ErrorMsg(), "无效的扣缴义务人，保存失败。");
  EXPECT_EQ(mgr->SaveCompany(nullptr, "KJYWRMC=x"), -1);

  // A value the property cannot take: the exception's reason, the object kept.
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  // The good change stands before the bad one on purpose. The name could already be applied when
  // SBMS=abc fails to convert, so finding the old name afterwards shows that no half of a change
  // text remains.
  EXPECT_EQ(mgr->SaveCompany(a1.get(), "KJYWRMC=新;SBMS=abc"), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  EXPECT_EQ(a1->GetKJYWRMC(), "甲");
  EXPECT_EQ(Value("SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRBM = 'A1'"), "甲");
}

// --- unregistration ---------------------------------------------------------------------------

TEST_F(CompanyManagerTest, UnRegisteCompany_MarkedSavedLoggedKeptInListAndRegistrationTimeKept) {
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  // The portal gets an entry for A1 first, so that the empty portal list checked below means a
  // removal and not a list that was never filled.
  vvtest::AddPortal(platform(), "2001", "A1", "", "clerk9");
  ASSERT_TRUE(platform().SetCurrent("A1"));
  ASSERT_TRUE(mgr->UnRegisteCompany(a1.get())) << ErrorMsg();
  EXPECT_FALSE(a1->IsValid());
  EXPECT_EQ(Value("SELECT YXBZ FROM KJYWRXXBMFB WHERE KJYWRID = 1"), "0");
  EXPECT_EQ(Value("SELECT REGISTETIME FROM KJYWRXXB WHERE KJYWRBM = 'A1'"), "2020-01-01 00:00:00");
  // Unregistering takes the company out of the valid list only. The full list keeps it, so the
  // same record can be found again when the taxpayer registers later.
  EXPECT_EQ(Ids(mgr->GetAllCompanies().get()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Ids(mgr->GetValidCompanies().get()), (std::vector<int>{3}));
  ASSERT_FALSE(global().operLog.empty());
  EXPECT_EQ(global().operLog.back(), "注销企业：ID【1】，税号【A1】，申报方式【1】，登记序号【D1】");
  EXPECT_TRUE(platform().PortalCompanies().empty()) << "removed from the portal";

  // A company that is already unregistered is refused with a different message than a null one, so
  // the two cases stay distinguishable for the caller.
  EXPECT_FALSE(mgr->UnRegisteCompany(a1.get()));
  EXPECT_EQ(ErrorMsg(), "无效的扣缴义务人信息。");
  EXPECT_FALSE(mgr->UnRegisteCompany(nullptr));
  EXPECT_EQ(ErrorMsg(), "注销扣缴义务人失败。");
}

TEST_F(CompanyManagerTest, UnRegisteCompany_FailedSave_StaysValid) {
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  // The company is fetched before the drop, so the list is already cached and the save is what
  // fails, not the load.
  Exec("DROP TABLE KJYWRXXBMFB");
  EXPECT_FALSE(mgr->UnRegisteCompany(a1.get()));
  EXPECT_TRUE(a1->IsValid());
  EXPECT_FALSE(ErrorMsg().empty());
}

// --- the update -----------------------------------------------------------------------------------

TEST_F(CompanyManagerTest, Update_DownloadsOnceADaySavesAndKeepsThePortalInStep) {
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  AnswerJ042(HdxxAnswer("A1", "甲更新"));
  ASSERT_EQ(mgr->UpdateCompanyInfo(a1.get(), "", nullptr), 0) << ErrorMsg();
  EXPECT_EQ(J042Requests(), 1);
  EXPECT_EQ(a1->GetKJYWRMC(), "甲更新");
  EXPECT_EQ(Value("SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRBM = 'A1'"), "甲更新");
  const std::string stamp = Value("SELECT GXSJ FROM KJYWRXXB WHERE KJYWRBM = 'A1'");
  // Only the first ten characters, the date, are compared, because the time part depends on the
  // moment of the call.
  EXPECT_EQ(stamp.substr(0, 10), vv::FormatDateTime("yyyy-mm-dd", vv::Now(), vv::ModuleFormatSettings()));
  // CallIndex gives -1 for a call that was never made, so any value from 0 up proves that the
  // portal was told.
  EXPECT_GE(platform().CallIndex("SwitchCompanyContext"), 0);
  EXPECT_EQ(platform().FrameCaption(1), "甲更新[A1]");

  // The same day again, from a fresh manager that reads the stamp back.
  MakeManager();
  ASSERT_EQ(mgr->UpdateCompanyInfo(Company(1).get(), "", nullptr), 0) << ErrorMsg();
  // Still 1: the first manager made the only request. The second one had nothing but the stored
  // GXSJ to go by, which shows that the rule survives a restart of the manager.
  EXPECT_EQ(J042Requests(), 1);
  EXPECT_TRUE(Logged("登记序号【D1】，税号【A1】，名称【甲更新】当日已更新过核定信息，本次不再更新。"));
}

TEST_F(CompanyManagerTest, Update_NewTaxNumber_OneAndCompanyKeptAndChangeToolStarted) {
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  AnswerJ042(HdxxAnswer("A1NEW", "甲"));
  // The result 1 stands apart from 0 for a finished update and -1 for a failed one. The company is
  // saved but keeps A1, the change tool is started, and the message asks the user to log in again
  // afterwards.
  EXPECT_EQ(mgr->UpdateCompanyInfo(a1.get(), "", nullptr), 1) << ErrorMsg();
  EXPECT_EQ(a1->GetKJYWRBM(), "A1");
  EXPECT_GE(platform().CallIndex("RunChangeTool"), 0);
  EXPECT_EQ(Value("SELECT KJYWRBM FROM KJYWRXXBMFB WHERE KJYWRID = 1"), "A1") << "saved under the stored code";
  EXPECT_EQ(ErrorMsg(), "纳税人识别号已由【A1】变更为【A1NEW】，请完成税号变更后重新登录。");
}

TEST_F(CompanyManagerTest, Update_CaseOnlyDifference_TheRowsTakeTheBureausSpelling) {
  // A second registration (a department) of A1 shares its main row.
  Exec("INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS, YXBZ, BMBH) VALUES (4, 'A1', 1, 1, 'B01')");
  // Registration 4 exists only in the tables so far. A fresh manager has to load it before
  // Company(4) can find it.
  MakeManager();
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  vvtest::AddPortal(platform(), "2001", "A1", "D1", "clerk9");
  ASSERT_TRUE(platform().SetCurrent("A1"));
  // The code a1 differs from A1 only in letter case, so it counts as the same taxpayer: the result
  // is 0 and no tool runs, unlike A1NEW in the test before.
  AnswerJ042(HdxxAnswer("a1", "甲"));
  EXPECT_EQ(mgr->UpdateCompanyInfo(a1.get(), "", nullptr), 0) << ErrorMsg();
  EXPECT_EQ(platform().CallIndex("RunChangeTool"), -1) << "no new taxpayer number";
  // The text left of the bar lists the main rows and the text right of it each id joined to its
  // code. Comparing through upper() finds both spellings, so a leftover A1 row would show up
  // beside a1.
  const char* kRows =
      "SELECT (SELECT group_concat(KJYWRBM) FROM KJYWRXXB WHERE upper(KJYWRBM) = 'A1') || '|' ||"
      " (SELECT group_concat(KJYWRID || KJYWRBM) FROM KJYWRXXBMFB WHERE upper(KJYWRBM) = 'A1')";
  EXPECT_EQ(Value(kRows), "a1|1a1,4a1") << "one main row, both registrations on it";
  EXPECT_EQ(a1->GetKJYWRBM(), "a1");
  // Registration 4 was not passed to the update, but it shares the main row. Its object must take
  // the new spelling too, or its next save would look for a row named A1.
  EXPECT_EQ(Company(4)->GetKJYWRBM(), "a1");
  ASSERT_EQ(platform().PortalCompanies().size(), 1u);
  EXPECT_EQ(platform().PortalCompanies()[0].nsrsbh, "a1") << "the portal follows";

  // Later saves of either registration find the rows their code names.
  ASSERT_EQ(mgr->SaveCompany(Company(4).get(), "BMMC=部门一"), 0) << ErrorMsg();
  ASSERT_EQ(mgr->SaveCompany(a1.get(), "KJYWRMC=甲二"), 0) << ErrorMsg();
  EXPECT_EQ(Value(kRows), "a1|1a1,4a1");
  EXPECT_EQ(Value("SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRBM = 'a1'"), "甲二");
}

TEST_F(CompanyManagerTest, Update_Failures_Table) {
  struct Case {
    const char* name;
    int id;
    const char* params;
    bool pzbRows;     // approved information stored earlier
    bool bureauDown;  // J042 fails
    int result;
    const char* reason;
    bool saved;  // the company's row was written (its GXSJ stamped or kept)
  };
  // Stored PZB rows soften a failed download: the result is still -1, but the company's row is
  // written. They do not help when MediaFile names a file that cannot be read, where nothing is
  // written.
  const Case cases[] = {
      {"no DJXH, network mode", 3, "", false, false, -1, "更新核定信息失败，企业登记序号为空。", false},
      {"download fails, nothing stored", 1, "", false, true, -1, "", false},
      {"download fails, stored rows tolerate it", 1, "", true, true, -1, "", true},
      {"media file asked for and unreadable", 1, "MediaFile=/nonexistent/x.dat;", true, false, -1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM PZB; UPDATE KJYWRXXB SET KJYWRMC = 'old'");
    if (c.pzbRows) Exec("INSERT INTO PZB(KJYWRID, LXID) VALUES (1, '1001')");
    vvhost::JsonService::Script script;
    script.result = c.bureauDown ? -1 : 0;
    bureau().scripts["J042"] = script;
    MakeManager();
    ComPtr<vv::IKjywrInfo> company = Company(c.id);
    // The new name exists only in memory while the row says "old". Finding "new" in the row
    // afterwards therefore proves that the update saved the object.
    company->SetKJYWRMC("new");
    EXPECT_EQ(mgr->UpdateCompanyInfo(company.get(), c.params, nullptr), c.result);
    EXPECT_NE(ErrorMsg().find(c.reason), std::string::npos) << ErrorMsg();
    EXPECT_EQ(Value("SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRID = " + std::to_string(c.id)), c.saved ? "new" : "old");
    if (c.bureauDown) {
      EXPECT_TRUE(Logged("TDKDJCompanyManager.DoUpdateCompanyInfo 更新核定信息失败，提示：" + ErrorMsg()));
    }
  }
}

// An update that answers -1 leaves the company as it was, in memory and in its rows:
// the login then goes on with the local data.
TEST_F(CompanyManagerTest, Update_MinusOne_LeavesTheRecordAsItWas) {
  // The bureau's answer for A1 under a new name, its rule groups as a case gives them.
  auto answer = [](const std::string& groups) {
    // The groups text becomes the value of gzwj. With {} there is no group to store, while
    // {"xlGz":{"a":"1"}} is a group without its md5 member, which raises the error expected below.
    return R"({"data":{"qyxx":{"jcxx":{"shxydm":"A1","nsrsbh":"A1","djxh":"D1","nsrmc":"甲更新"},)"
           R"("kzxx":{"sftdhy":"0","sfzdgs":"0","fbmsbbabz":"0","istfdw":"0"}},"gzwj":)" +
           groups + "}}";
  };
  struct Case {
    const char* name;
    std::string answer;
    std::function<void()> arrange;
    const char* reason;
  };
  const Case cases[] = {
      {"the portal refuses the update after the save", answer("{}"),
       [this] { platform().SetResult("SwitchCompanyContext", 1); }, "切换企业失败。"},
      // The company was mapped before its groups failed; stored rows tolerate the failure.
      {"a rule group fails after the company was mapped", answer(R"({"xlGz":{"a":"1"}})"),
       [this] { Exec("INSERT INTO PZB(KJYWRID, LXID) VALUES (1, '1001')"); }, "[_SaveGzxx]缺少成员：xlGz.md5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM PZB");
    // The first case makes this call answer 1. Without the reset the second case could stop at the
    // portal and never show its own error.
    platform().SetResult("SwitchCompanyContext", 0);
    c.arrange();
    AnswerJ042(c.answer);
    MakeManager();
    ComPtr<vv::IKjywrInfo> a1 = Company(1);
    EXPECT_EQ(mgr->UpdateCompanyInfo(a1.get(), "", nullptr), -1);
    EXPECT_EQ(ErrorMsg(), c.reason);
    EXPECT_EQ(a1->GetKJYWRMC(), "甲");
    EXPECT_EQ(Value("SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRBM = 'A1'"), "甲");
    // A stamp such as "2024-05-20 10:00:00" sorts after the bare date "2024-05-20", so this counts
    // rows stamped today, and NULL never matches. A stamp left behind would make the once-a-day
    // rule skip the retry.
    EXPECT_EQ(Value("SELECT count(*) FROM KJYWRXXB WHERE GXSJ >= date('now', 'localtime')"), "0") << "not stamped";
    EXPECT_FALSE(db().InTransaction());
  }
}

TEST_F(CompanyManagerTest, Update_UnknownObjectOrNone_Refused) {
  ComPtr<vv::IKjywrInfo> copy = global().kjywrManager->NewKjywrInfo();
  copy->AssignProps(Company(1).get());
  EXPECT_EQ(mgr->UpdateCompanyInfo(copy.get(), "", nullptr), -1);
  EXPECT_EQ(ErrorMsg(), "指定纳税人信息不存在。");
  EXPECT_TRUE(Logged("FCompanyList.IndexOf(AKJYWR) = -1，AKJYWR <> KjywrInfo = True，提示：指定纳税人信息不存在。"));
  EXPECT_EQ(mgr->UpdateCompanyInfo(nullptr, "", nullptr), -1);
  EXPECT_EQ(ErrorMsg(), "更新企业信息时未指定扣缴义务人信息。");
}

TEST_F(CompanyManagerTest, IsCompanyHasHDXX_CountsBothTablesAndMissingTable) {
  ComPtr<vv::IKjywrInfo> a1 = Company(1);
  EXPECT_FALSE(mgr->IsCompanyHasHDXX(a1.get()));
  Exec("INSERT INTO PZB_NEW(KJYWRID, LXID, GZXX) VALUES (1, 'sdxxGz', '{}')");
  // One row in PZB_NEW is enough although PZB is empty, and it counts only for the company whose
  // id it carries, so company 3 still has none.
  EXPECT_TRUE(mgr->IsCompanyHasHDXX(a1.get()));
  EXPECT_FALSE(mgr->IsCompanyHasHDXX(Company(3).get()));
  Exec("DROP TABLE PZB_NEW");
  // An unreadable table also gives false, the same as no information. Only the stored error
  // message tells the two apart.
  EXPECT_FALSE(mgr->IsCompanyHasHDXX(a1.get()));
  EXPECT_EQ(ErrorMsg(), "数据库异常。");
}

}  // namespace
