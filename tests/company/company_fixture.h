// What the company tests stand on: a fresh host on a temporary home with the
// library's frame in-process, the real operator manager, and a company manager
// stand-in behind IDKDJCompanyManager that a test scripts (valid companies, views,
// the registration's answer) and reads back (its calls).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "company/dkdj_company_mgr_impl.h"
#include "config/czy_xx_mgr_impl.h"
#include "frame/host/czy_mgr_intf.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "hostapp/company_views.h"
#include "hostapp/error_info.h"
#include "hostapp/home.h"
#include "hostapp/kjywr_info.h"
#include "hostapp/stand_ins.h"
#include "platform/platform.h"
#include "tests/common/company_manager_ops.h"
#include "tests/common/home_fixture.h"
#include "tests/common/repaired_tables.h"
#include "tests/common/temp_dir.h"

namespace vvtest {

using vv::ComPtr;

class CompanyManagerStandIn final
    : public UnusedCompanyManagerOps<vv::Implements<vv::RefCountedObject, vv::IDKDJCompanyManager>>,
      public vvhost::CallLog {
 public:
  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  ComPtr<vv::IDKDJMutilSelector> GetMutilSelector() override { return selector; }
  ComPtr<vv::IDKDJRegisteView> GetRegisteView() override { return registeView; }
  ComPtr<vv::IDKDJLoginView> GetLoginView() override { return loginView; }
  // none (with validError in the error record) while validFails is set.
  ComPtr<vv::IKjywrInfos> GetValidCompanies() override {
    Note("GetValidCompanies");
    if (validFails) {
      errorInfo->SetError(1, validError);
      return nullptr;
    }
    return valid;
  }
  // Recorded as "RegisteCompany(KJYWRBM, mode)"; the password it saw is kept in
  // passwordSeen. Answers registered, or none with registerError.
  void RegisteCompany(vv::IDKDJRegisteInfo* info, vv::IProgressView*, ComPtr<vv::IKjywrInfo>& company) override {
    Note("RegisteCompany", {info->GetKJYWRBM(), std::to_string(info->GetRegisteMode())});
    passwordSeen = info->GetPassword();
    company = registered;
    if (!company) errorInfo->SetError(1, registerError);
  }
  ComPtr<vv::IDKDJWelcomeView> GetWelcomeView() override {
    return greeting ? greeting : ComPtr<vv::IDKDJWelcomeView>(welcome);
  }

  // A valid company with that id and code, appended to the valid companies.
  ComPtr<vv::IKjywrInfo> AddValid(int id, const std::string& code) {
    ComPtr<vv::IKjywrInfo> c = vv::Make<vvhost::TKjywrInfo>();
    c->SetKJYWRID(id);
    c->SetKJYWRBM(code);
    c->SetKJYWRMC("企业" + std::to_string(id));
    c->SetValid(true);
    valid->Add(c.get());
    return c;
  }

  ComPtr<vvhost::ErrorInfo> errorInfo = vv::Make<vvhost::ErrorInfo>();
  ComPtr<vvhost::TKjywrInfos> valid = vv::Make<vvhost::TKjywrInfos>();
  bool validFails = false;
  std::string validError = "读取企业列表失败。";
  ComPtr<vv::IKjywrInfo> registered;
  std::string registerError = "注册企业失败。";
  std::string passwordSeen;
  ComPtr<vvhost::ScriptedRegisteView> registeView = vv::Make<vvhost::ScriptedRegisteView>();
  ComPtr<vvhost::ScriptedLoginView> loginView = vv::Make<vvhost::ScriptedLoginView>();
  ComPtr<vvhost::ScriptedMutilSelector> selector = vv::Make<vvhost::ScriptedMutilSelector>();
  ComPtr<vvhost::ScriptedWelcomeView> welcome = vv::Make<vvhost::ScriptedWelcomeView>();
  // When set, the greeting in place of welcome.
  ComPtr<vv::IDKDJWelcomeView> greeting;
};

// A greeting that runs the test's action (which may raise, as a host's view can).
class ActionWelcomeView final : public vv::Implements<vv::RefCountedObject, vv::IDKDJWelcomeView> {
 public:
  explicit ActionWelcomeView(std::function<void()> action) : action_(std::move(action)) {}
  void Execute() override { action_(); }

 private:
  std::function<void()> action_;
};

// A company record that is none of the manager's: what a registration answers.
inline ComPtr<vv::IKjywrInfo> NewCompany(int id, const std::string& code) {
  ComPtr<vv::IKjywrInfo> c = vv::Make<vvhost::TKjywrInfo>();
  c->SetKJYWRID(id);
  c->SetKJYWRBM(code);
  return c;
}

class CompanyTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    if (HasFatalFailure()) return;
    vv::RegisterCZYManager();
    manager = vv::Make<CompanyManagerStandIn>();
    if (WithManager()) host().Factory().AddService(vv::IDKDJCompanyManager::kIID, manager.get());
  }
  void TearDown() override {
    vvp_set_command_line(0, nullptr);
    vv::UnRegisterCZYManager();
    manager = nullptr;
    FrameTest::TearDown();
  }

  // False: the factory offers no company manager.
  virtual bool WithManager() const { return true; }
  // The operator login on or off.
  void SetOperatorLogin(bool on) { vv::CZYManager()->SetSFQY(on); }
  // The client's command line: the program and its first parameter.
  void SetFirstParam(const char* param) {
    const char* argv[] = {"client", param};
    vvp_set_command_line(2, argv);
  }
  ComPtr<vv::INamedValueList> Shared() { return host().Factory().GetSharedValues(); }
  // Every trace and log line the debugger got, in order.
  std::vector<std::string> AllLines() {
    std::vector<std::string> all;
    for (const vvhost::Debugger::Line& l : debugger().Lines()) all.push_back(l.text + " " + l.info);
    return all;
  }
  bool Logged(const std::string& part) {
    for (vvhost::Debugger::Kind kind : {vvhost::Debugger::Kind::kLog, vvhost::Debugger::Kind::kLogW})
      for (const std::string& l : debugger().Texts(kind))
        if (l.find(part) != std::string::npos) return true;
    return false;
  }
  bool AnyLineHolds(const std::string& part) {
    for (const std::string& l : AllLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  ComPtr<CompanyManagerStandIn> manager;
};

// A home the company manager itself logs in on, as the client has it after its
// start: the repaired company tables, a multi-company portal of region 330200
// and the declaration's tax items; no stand-in manager. mgr is made by
// MakeManager once the test has stored what the manager reads.
class ManagerHomeTest : public CompanyTest {
 protected:
  bool WithManager() const override { return false; }
  void SetUp() override {
    CompanyTest::SetUp();
    if (HasFatalFailure()) return;
    Exec(kRepairedCompanyTables);
    platform().SetRegion("330200");
    platform().SetMultiCompany(true);
    global().InstallTaxItemManagers();
  }
  void TearDown() override {
    global().caManager->currentCode = nullptr;
    mgr = nullptr;
    CompanyTest::TearDown();
  }

  // A new manager, served by the factory; one made before is forgotten, by the
  // accessors too.
  void MakeManager() {
    host().Factory().ClearServiceVars();
    mgr = vv::Make<vv::TDKDJCompanyManager>();
    host().Factory().AddService(vv::IDKDJCompanyManager::kIID, static_cast<vv::IDKDJCompanyManager*>(mgr.get()));
  }
  // The client's process-wide current company record; with a code, the one the
  // certificate manager sees as the current company's.
  void MakeCurrentRecord(const std::string& code = "") {
    global().current = global().kjywrManager->NewKjywrInfo();
    if (code.empty()) return;
    global().current->SetKJYWRBM(code);
    global().caManager->currentCode = [this] { return global().current->GetKJYWRBM(); };
  }
  // The first column of sql's first row: "<failed>" when it cannot run, "<none>"
  // without a row, "<NULL>" for a null.
  std::string Value(const std::string& sql) {
    ComPtr<vv::IDBQuery> q = global().db->NewQuery(nullptr);
    if (!q->OpenSQL(sql)) return "<failed>";
    if (q->Eof()) return "<none>";
    ComPtr<vv::IDBValue> v = q->GetFields()->Get(0);
    return v->IsNull() ? "<NULL>" : v->AsString();
  }
  std::string ErrorMsg() { return mgr->GetErrorInfo()->GetErrorMsg(); }
  int ErrorCode() { return mgr->GetErrorInfo()->GetErrorCode(); }

  ComPtr<vv::TDKDJCompanyManager> mgr;
};

}  // namespace vvtest
