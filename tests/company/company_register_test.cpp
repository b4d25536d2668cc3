// Company registration through the company manager in-process on a real home with
// the sample JSON bureau: one company, several with the picker, a re-registration
// of an unregistered record, a duplicate, the match table, the new id, and the
// declaration-password check passing, failing and raising with the current company
// put back each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "company/dkdj_company_mgr_impl.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/global_access_intf.h"
#include "hostapp/json_bureau.h"
#include "tests/common/repaired_tables.h"
#include "tests/company/company_fixture.h"

namespace {

using vv::ComPtr;

// Several expected messages and SQL texts below spell this number out again, so the constant and
// those texts must change together.
constexpr const char* kSampleCode = "91310000000000001X";

// The host's global access with an operation log that cannot be written: every
// other operation is the host's own.
class UnwritableOperLog final : public vv::Implements<vv::RefCountedObject, vv::IGlobalAccess> {
 public:
  // The owning pointer keeps the host's access alive for as long as this wrapper is registered in
  // its place.
  explicit UnwritableOperLog(ComPtr<vv::IGlobalAccess> host) : host_(std::move(host)) {}
  // It throws instead of returning quietly, so the registration has to catch an exception at a
  // point where the company is already stored.
  void WriteOperLog(const std::string&) override { throw vv::Exception("操作日志写入失败"); }

  ComPtr<vv::IErrorInfo> GetLastError() override { return host_->GetLastError(); }
  std::string GetRunFlag() override { return host_->GetRunFlag(); }
  ComPtr<vv::IDBMechanism> GetDBMechanism() override { return host_->GetDBMechanism(); }
  ComPtr<vv::IUIManager> GetUIManager() override { return host_->GetUIManager(); }
  ComPtr<vv::IBaseFuncs> GetBaseFuncs() override { return host_->GetBaseFuncs(); }
  ComPtr<vv::IBusinFuncs> GetBusinFuncs() override { return host_->GetBusinFuncs(); }
  ComPtr<vv::IPlatformManager> GetPlatformManager() override { return host_->GetPlatformManager(); }
  ComPtr<vv::IKjywrInfo> GetCurrentKjywrInfo() override { return host_->GetCurrentKjywrInfo(); }
  ComPtr<vv::ISubAppInfo> GetSubAppInfo() override { return host_->GetSubAppInfo(); }
  ComPtr<vv::ISysConfig> GetSysConfig() override { return host_->GetSysConfig(); }
  ComPtr<vv::IUserConfig> GetUserConfig() override { return host_->GetUserConfig(); }
  ComPtr<vv::ISBInfo> GetSBInfo() override { return host_->GetSBInfo(); }
  ComPtr<vv::INetManager> GetNetManager() override { return host_->GetNetManager(); }
  ComPtr<vv::INetManager> GetTaxNetManager() override { return host_->GetTaxNetManager(); }
  ComPtr<vv::ICAManager> GetCAManager() override { return host_->GetCAManager(); }
  // The current company is set on the host itself. The wrapper keeps no state of its own, so the
  // manager and the test's checks see the same current company.
  void SetCurrentKjywrInfo(vv::IKjywrInfo* info) override { host_->SetCurrentKjywrInfo(info); }
  int InitEnv(const std::string& params) override { return host_->InitEnv(params); }
  int IsRegistered(int key) override { return host_->IsRegistered(key); }
  ComPtr<vv::IKjywrInfo> NewKjywrInfo() override { return host_->NewKjywrInfo(); }
  std::string GetFileKey() override { return host_->GetFileKey(); }
  std::string GetLoginKind() override { return host_->GetLoginKind(); }
  ComPtr<vv::IJsonService> GetJsonService() override { return host_->GetJsonService(); }

 private:
  ComPtr<vv::IGlobalAccess> host_;
};

// SetUp makes no manager. Each test calls MakeManager after its rows and services are in place,
// because the manager keeps the list it has loaded.
class CompanyRegisterTest : public vvtest::ManagerHomeTest {
 protected:
  void SetUp() override {
    ManagerHomeTest::SetUp();
    if (HasFatalFailure()) return;
    // The code CURRENT belongs to no company registered here, so finding it later shows that the
    // registration did not leave its candidate as the current company.
    MakeCurrentRecord("CURRENT");
  }
  ComPtr<vv::IKjywrInfo> Register(const std::string& code, const char* answer = "one", uint8_t mode = 0) {
    vvhost::JsonService::Script script;
    script.answer = answer;
    global().jsonService->scripts["J034"] = script;
    ComPtr<vv::IDKDJRegisteInfo> info = mgr->NewRegisteInfo();
    info->SetKJYWRBM(code);
    info->SetRegisteMode(mode);
    info->SetPassword("Secret1");
    ComPtr<vv::IKjywrInfo> company;
    // The company comes back through the last argument. It stays null when the registration is
    // refused, and the reason is then in the manager's error information.
    mgr->RegisteCompany(info.get(), nullptr, company);
    return company;
  }
};

TEST_F(CompanyRegisterTest, OneCompany_NewIdStoredValidLoggedListedAndWrittenToTheIni) {
  MakeManager();
  ComPtr<vv::IKjywrInfo> company = Register(kSampleCode);
  ASSERT_TRUE(company) << ErrorMsg();
  // In an empty home the first id is 0, so 0 is a real company id and must not be taken as a sign
  // for "none".
  EXPECT_EQ(company->GetKJYWRID(), 0);
  EXPECT_TRUE(company->IsValid());
  EXPECT_EQ(Value("SELECT YXBZ FROM KJYWRXXBMFB WHERE KJYWRID = 0"), "1");
  EXPECT_GE(mgr->GetAllCompanies()->IndexOf(company.get()), 0);
  ASSERT_FALSE(global().operLog.empty());
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the log line open.
  EXPECT_EQ(global().operLog.back().rfind("新增企业：ID【0】，税号【91310000000000001X】", 0), 0u) << global().operLog.back();
  EXPECT_EQ(global().current->GetKJYWRBM(), "CURRENT");

  // The same number again: refused before any download.
  const size_t sent = global().jsonService->sent.size();
  EXPECT_FALSE(Register(kSampleCode));
  EXPECT_EQ(ErrorMsg(), "纳税人识别号【91310000000000001X】已存在，请勿重复注册。");
  EXPECT_EQ(global().jsonService->sent.size(), sent);
}

// Once the company is stored the registration stands: what fails after the save
// is logged, and the company is answered, listed and refused as a duplicate next.
TEST_F(CompanyRegisterTest, FailuresAfterTheSave_LoggedAndTheRegistrationStands) {
  struct Case {
    const char* name;
    bool operLogRaises;
    int reloadResult;
    const char* logged;
  } cases[] = {
      {"operation log cannot be written", true, 0, "[TDKDJCompanyManager.DoRegisteCompany]操作日志写入失败"},
      {"host's list cannot be read again", false, -1, "TDKDJCompanyManager.DoRegisteCompany 重新读取宿主企业列表失败。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM KJYWRXXB; DELETE FROM KJYWRXXBMFB");
    global().kjywrManager->reloadResult = c.reloadResult;
    // This keeps the host's own access at hand, so that it can be registered again once the case
    // has run with the wrapper.
    ComPtr<vv::IGlobalAccess> hostAccess(&global());
    if (c.operLogRaises) host().Factory().AddService(vv::IGlobalAccess::kIID, vv::Make<UnwritableOperLog>(hostAccess).get());
    host().Factory().ClearServiceVars();
    MakeManager();
    ComPtr<vv::IKjywrInfo> company = Register(kSampleCode);
    // The host's access and the reload result are put back before the first ASSERT, which returns
    // from the test when it fails and would otherwise leave the altered services in place.
    host().Factory().AddService(vv::IGlobalAccess::kIID, hostAccess.get());
    host().Factory().ClearServiceVars();
    global().kjywrManager->reloadResult = 0;

    ASSERT_TRUE(company) << ErrorMsg();
    // The later failure is only logged. The error code stays 0, so a caller does not take a stored
    // registration for a failed one.
    EXPECT_EQ(mgr->GetErrorInfo()->GetErrorCode(), 0) << ErrorMsg();
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(Value("SELECT YXBZ FROM KJYWRXXBMFB WHERE KJYWRBM = '91310000000000001X'"), "1");
    EXPECT_GE(mgr->GetValidCompanies()->IndexOf(company.get()), 0);
    EXPECT_FALSE(Register(kSampleCode));
    EXPECT_EQ(ErrorMsg(), "纳税人识别号【91310000000000001X】已存在，请勿重复注册。");
  }
}

TEST_F(CompanyRegisterTest, UnregisteredEarlierRecord_ReusesItsIdAndObject) {
  Exec("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, NSRSBH, DJXH, YXBZ, SBMS) VALUES (4, '91310000000000001X', "
       "'旧', '91310000000000001X', '10113100000000000001', 0, 1);"
       "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS, YXBZ) VALUES (4, '91310000000000001X', 1, 0)");
  MakeManager();
  ComPtr<vv::IKjywrInfo> earlier = mgr->GetAllCompanies()->Get(0);
  ComPtr<vv::IKjywrInfo> company = Register(kSampleCode);
  ASSERT_TRUE(company) << ErrorMsg();
  // The registration fills the old object instead of adding a second one, so code that already
  // holds it sees the company valid again, and the list count stays at 1.
  EXPECT_EQ(company.get(), earlier.get());
  EXPECT_EQ(company->GetKJYWRID(), 4);
  EXPECT_TRUE(company->IsValid());
  EXPECT_EQ(Value("SELECT YXBZ FROM KJYWRXXBMFB WHERE KJYWRID = 4"), "1");
  // Taking up an earlier record is logged as an update that names the old id, not as a new
  // company.
  EXPECT_EQ(global().operLog.back().rfind("更新企业：原ID【4】", 0), 0u) << global().operLog.back();
  EXPECT_EQ(mgr->GetAllCompanies()->GetCount(), 1);
}

TEST_F(CompanyRegisterTest, SeveralCompanies_PickerChoosesOrCancels) {
  MakeManager();
  EXPECT_FALSE(Register(kSampleCode, "several"));
  // With several companies and no picker set, the manager does not choose one by itself; it
  // refuses the registration.
  EXPECT_EQ(ErrorMsg(), "系统错误，请联系服务提供商。");

  ComPtr<vvhost::ScriptedMutilSelector> none = vv::Make<vvhost::ScriptedMutilSelector>();
  class Picker final : public vv::Implements<vv::RefCountedObject, vv::IDKDJCompanyPicker> {
   public:
    explicit Picker(int index) : index_(index) {}
    void Execute(vv::IKjywrInfos* companies, ComPtr<vv::IKjywrInfo>& company) override {
      // A picker reports a cancel by leaving the company null, which a negative index does here.
      // The manager turns that into the cancel message and stores nothing.
      company = index_ >= 0 ? companies->Get(index_) : nullptr;
    }
    int index_;
  };
  ComPtr<Picker> cancel = vv::Make<Picker>(-1);
  mgr->SetCompanyPicker(cancel.get());
  EXPECT_FALSE(Register(kSampleCode, "several"));
  EXPECT_EQ(ErrorMsg(), "用户取消操作。");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KJYWRXXBMFB"), "0");

  ComPtr<Picker> third = vv::Make<Picker>(2);
  mgr->SetCompanyPicker(third.get());
  ComPtr<vv::IKjywrInfo> company = Register(kSampleCode, "several");
  ASSERT_TRUE(company) << ErrorMsg();
  // Index 2 is the third entry, and its serial ends in 3, so the choice was followed and the first
  // company was not simply taken.
  EXPECT_EQ(company->GetDJXH(), "10113100000000000003");
}

TEST_F(CompanyRegisterTest, MatchList_ByCodeOrDJXHLetterCaseIgnored) {
  MakeManager();
  auto rec = [&](const std::string& code, const std::string& djxh, bool valid) {
    ComPtr<vv::IKjywrInfo> c = global().kjywrManager->NewKjywrInfo();
    c->SetKJYWRBM(code);
    c->SetDJXH(djxh);
    c->SetValid(valid);
    return c;
  };
  ComPtr<vv::IKjywrInfos> downloaded = global().kjywrManager->NewKjywrInfos();
  ComPtr<vv::IKjywrInfos> local = global().kjywrManager->NewKjywrInfos();
  // Traced: a1 matches l1 and l4 by code, whatever the letter case. The entry with D9 has no code
  // and is skipped, so l2 stays out. B2 finds no code, but its d5 matches the D5 of l3.
  for (auto c : {rec("a1", "", true), rec("", "D9", true), rec("B2", "d5", true)}) downloaded->Add(c.get());
  ComPtr<vv::IKjywrInfo> l1 = rec("A1", "", true), l2 = rec("X", "D9", true), l3 = rec("Y", "D5", false),
                         l4 = rec("A1", "", true);
  for (auto c : {l1, l2, l3, l4}) local->Add(c.get());
  ComPtr<vv::IKjywrInfos> valid, invalid;
  mgr->MatchList(downloaded.get(), local.get(), valid, invalid);
  ASSERT_TRUE(valid && invalid);
  ASSERT_EQ(valid->GetCount(), 2) << "an empty downloaded code never matches, even by DJXH";
  // The results hold the local objects, not the downloaded ones, and are split by the local
  // record's valid flag: l1 and l4 here, the unregistered l3 in the other list.
  EXPECT_EQ(valid->Get(0).get(), l1.get());
  EXPECT_EQ(valid->Get(1).get(), l4.get());
  ASSERT_EQ(invalid->GetCount(), 1);
  EXPECT_EQ(invalid->Get(0).get(), l3.get());
}

TEST_F(CompanyRegisterTest, MaxValidKJYWRID_GapsNoneAndUnreadable) {
  MakeManager();
  EXPECT_EQ(mgr->MaxValidKJYWRID(), 0);
  Exec("INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM) VALUES (0, 'A'), (4, 'B')");
  // Despite its name the method gives the next free id: one above the highest stored, so 5 after 0
  // and 4. The gap from 1 to 3 is not filled.
  EXPECT_EQ(mgr->MaxValidKJYWRID(), 5);
  Exec("DELETE FROM KJYWRXXBMFB");
  // Unreadable: the registration stops before the portal is written.
  MakeManager();
  // Loading the list before the table goes away gets the registration past its duplicate check, so
  // that it stops at the id.
  mgr->GetAllCompanies();
  Exec("ALTER TABLE KJYWRXXBMFB RENAME TO KJYWRXXBMFB_GONE");
  // An unreadable table gives -1, which stays distinct from the 0 of an empty one. Taking it for 0
  // could hand out an id already in use.
  EXPECT_EQ(mgr->MaxValidKJYWRID(), -1);
  EXPECT_EQ(mgr->GetErrorInfo()->GetErrorCode(), vv::kErrDatabase);
  EXPECT_FALSE(Register(kSampleCode));
  EXPECT_EQ(platform().CallIndex("AddCompany"), -1);
}

TEST_F(CompanyRegisterTest, DeclarePasswordCheck_PassFailRaise_CurrentCompanyPutBack) {
  struct Case {
    const char* name;
    int result;
    const char* raise;
    bool registered;
    const char* reason;
  };
  const Case cases[] = {
      {"passes", 0, "", true, ""},
      {"fails", 1, "", false, "申报密码错误。"},
      {"raises", 0, "校验服务异常", false, "[TDKDJCompanyManager.DeclarePasswordCheck]校验服务异常"},
  };
  // The declaration-password check runs only when this switch is on, so it is set before any case
  // registers.
  global().sysConfig->Set("SBMMCheck", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The passing case leaves the company registered. Without this cleanup and a new manager the
    // next case would be refused as a duplicate and never reach the check.
    Exec("DELETE FROM KJYWRXXB; DELETE FROM KJYWRXXBMFB");
    MakeManager();
    global().caManager->checkResult = c.result;
    global().caManager->raiseText = c.raise;
    // The counter runs over the whole test, so only the difference shows that this case made
    // exactly one check.
    const int checks = global().caManager->Count("CheckSBMM");
    ComPtr<vv::IKjywrInfo> company = Register(kSampleCode);
    EXPECT_EQ(company != nullptr, c.registered) << ErrorMsg();
    EXPECT_EQ(global().caManager->Count("CheckSBMM") - checks, 1);
    EXPECT_EQ(global().current->GetKJYWRBM(), "CURRENT") << "put back";
    EXPECT_EQ(ErrorMsg(), c.reason);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KJYWRXXBMFB"), c.registered ? "1" : "0");
  }
  // The check saw the candidate as the current company, and never the password.
  for (const std::string& call : global().caManager->Calls()) {
    EXPECT_EQ(call.find("Secret1"), std::string::npos);
  }
  EXPECT_TRUE(Logged("[DeclarePasswordCheck]校验服务异常"));
}

TEST_F(CompanyRegisterTest, DeclarePasswordCheck_RaisingBeforeTheCheck_StoredUnderTheManagersName) {
  MakeManager();
  ComPtr<vv::IDKDJRegisteInfo> info = mgr->NewRegisteInfo();
  info->SetPassword("Secret1");
  ComPtr<vv::IKjywrInfo> candidate = vvtest::NewCompany(3, kSampleCode);
  ComPtr<vv::IProgressView> progress = global().ui->NewProgressView();
  // Without its switches the check cannot tell whether it is on.
  ComPtr<vvhost::SysConfig> switches = global().sysConfig;
  global().sysConfig = nullptr;
  EXPECT_FALSE(mgr->DeclarePasswordCheck(info.get(), candidate.get(), progress.get()));
  global().sysConfig = switches;
  EXPECT_EQ(mgr->GetErrorInfo()->GetErrorCode(), vv::kErrException);
  EXPECT_EQ(ErrorMsg().rfind("[TDKDJCompanyManager.DeclarePasswordCheck]", 0), 0u) << ErrorMsg();
  EXPECT_TRUE(Logged("[DeclarePasswordCheck]"));
  // No call to the CA manager was made, so the exception came from reading the switch, and it
  // still ended as a refusal with a stored error.
  EXPECT_EQ(global().caManager->Count("CheckSBMM"), 0);
}

}  // namespace
