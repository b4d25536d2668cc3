// A fresh host on a temporary home (real SQLite database, settings file and
// folders) with the frame loaded over it, a current company, the declaration
// forms' tax-item managers, and the withholding-agent manager made through the
// class registry as the host makes it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/host/dkdj_mgr_intf.h"
#include "hostapp/home.h"
#include "hostapp/stand_ins.h"
#include "tests/common/portal_fixture.h"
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

  // The case's folder for the host's temporary files, and the one the bureau's
  // file transactions answer from (a transaction's own answers in Answers()/code).
  std::filesystem::path Temp() { return dir_.Path() / "tmp"; }
  std::filesystem::path Answers() { return dir_.Path() / "answers"; }

  // The host deciphers with key and makes its temporary files in Temp().
  void UseFileKey(const std::string& key) {
    global().fileKey = key;
    global().baseFuncs->tempDir = Temp().string();
  }
  // The bureau answers from Answers(): 6021 with the sample rule files, 6002 with
  // the head file alone (it has no news of the enterprise).
  void UseSampleRuleAnswers() {
    global().netManager->answerDir = Answers().string();
    global().netManager->answerFolders["6021"] = vvhost::SampleBureauDir() + "6021/sample";
    WriteFile(Answers() / "6002" / "SB_HEAD.xml", "<DZSBB><HEAD /></DZSBB>");
  }
  // The portal in region 310101 holds the company of taxNo (id 1001) as its current one.
  void PortalOnCompany(const std::string& taxNo) {
    AddPortal(*global().platform, "1001", taxNo);
    global().platform->SetRegion("310101");
    ASSERT_TRUE(global().platform->SetCurrent(taxNo));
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
