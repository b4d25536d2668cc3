// A fresh host on a temporary home (real SQLite database, settings file and
// folders) with the frame loaded over it, a current company, the declaration
// forms' tax-item managers, and the withholding-agent manager made through the
// class registry as the host makes it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/host/dkdj_mgr_intf.h"
#include "hostapp/home.h"
#include "tests/common/home_fixture.h"
#include "tests/common/temp_dir.h"
#include "withholding/dkdj_mgr_impl.h"

namespace vvtest {

class DKDJManagerTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    if (HasFatalFailure()) return;
    global().InstallTaxItemManagers();
    company = global().kjywrManager->AddCompany(7, "91310000A001", "甲公司");
    company->SetSWDJZH("310000A001");
    ASSERT_EQ(company->Save(0), 0);
    global().SetCurrentKjywrInfo(company.get());
    global().sbInfo->sdyf = "202405";

    vv::RegisterDKDJManager();
    vv::ComPtr<vv::IInterface> obj;
    ASSERT_TRUE(host().Factory().CreateService(vv::IDKDJManager::kIID.ToString(), vv::IDKDJManager::kIID, obj));
    manager = obj.As<vv::IDKDJManager>();
    ASSERT_TRUE(manager);
  }
  void TearDown() override {
    manager = nullptr;
    vv::UnRegisterDKDJManager();
    FrameTest::TearDown();
  }

  std::vector<std::string> Logs() { return debugger().Texts(vvhost::Debugger::Kind::kLog); }
  std::vector<std::string> LogWs() { return debugger().Texts(vvhost::Debugger::Kind::kLogW); }
  std::vector<std::string> Traces() { return debugger().Texts(vvhost::Debugger::Kind::kTrace); }
  int ErrorCode() { return manager->GetErrorInfo()->GetErrorCode(); }
  std::string ErrorMsg() { return manager->GetErrorInfo()->GetErrorMsg(); }

  vv::ComPtr<vv::IKjywrInfo> company;
  vv::ComPtr<vv::IDKDJManager> manager;
};

}  // namespace vvtest
