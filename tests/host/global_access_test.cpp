/*
 * Checks the host's GlobalAccess as the single holder of the services: the factory must hand out
 * the very objects held in its fields, including one swapped in later. The remaining tests set
 * fields such as initEnvResult, fileKey or currentRaises and see the matching calls answer from
 * them, with calls recorded for counting.
 */
#include <gtest/gtest.h>

#include <string>

#include "frame/host/code_dict_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "hostapp/host.h"
#include "tests/common/company_record.h"

namespace {

using vv::ComPtr;

class GlobalAccessTest : public ::testing::Test {
 protected:
  vvhost::Host host;
  // Refers into host, so it must stay declared after it: members are initialised in declaration
  // order.
  vvhost::GlobalAccess& global = host.Global();
};

TEST_F(GlobalAccessTest, FactoryCreatesEachHostServiceUnderItsServiceName) {
  struct Case {
    const char* service;
    vv::Guid iid;
    // Compared by address, so an equal but separate object would fail.
    vv::IInterface* expected;
  };
  // The cast fixes the base through which GlobalAccess is turned into an IInterface pointer, so
  // that the addresses can be compared.
  const Case cases[] = {
      {"IGlobalAccess", vv::IGlobalAccess::kIID, static_cast<vv::IGlobalAccess*>(&global)},
      {"IKjywrInfoManager", vv::IKjywrInfoManager::kIID, global.kjywrManager.get()},
      {"ITaxNsrManager", vv::ITaxNsrManager::kIID, global.taxNsrManager.get()},
      {"ICodeDictService", vv::ICodeDictService::kIID, global.codeDict.get()},
      {"IReportManageService", vv::IReportManageService::kIID, global.reports.get()},
      {"IDBUpgradeService", vv::IDBUpgradeService::kIID, global.dbUpgrade.get()},
      {"IRDCJManager", vv::IRDCJManager::kIID, global.rdcj.get()},
      {"ISHCAManager", vv::ISHCAManager::kIID, global.shca.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    ComPtr<vv::IInterface> obj;
    // The service is asked for by the text form of its interface id; the readable name only labels
    // a failure.
    ASSERT_TRUE(host.Factory().CreateService(c.iid.ToString(), c.iid, obj));
    EXPECT_EQ(obj.get(), c.expected);
  }
}

TEST_F(GlobalAccessTest, ReplacedService_IsWhatTheFactoryCreatesFromThenOn) {
  auto other = vv::Make<vvhost::CodeDictService>();
  global.codeDict = other;
  ComPtr<vv::IInterface> obj;
  ASSERT_TRUE(host.Factory().CreateService(vv::ICodeDictService::kIID.ToString(), vv::ICodeDictService::kIID, obj));
  // The factory has to look the field up on each request; a pointer kept from the host's
  // construction would still give the old service.
  EXPECT_EQ(obj.get(), static_cast<vv::ICodeDictService*>(other.get()));
}

TEST_F(GlobalAccessTest, AnswersWhatItHoldsAndRecordsTheFileKeyNowhere) {
  global.fileKey = "secret-key";
  global.initEnvResult = 3;
  EXPECT_EQ(global.InitEnv("SERVICEDLL=x;"), 3);
  global.WriteOperLog("登录成功");
  EXPECT_EQ(global.GetFileKey(), "secret-key");
  EXPECT_EQ(global.operLog, std::vector<std::string>{"登录成功"});
  EXPECT_EQ(global.Count("GetFileKey"), 1);
  // The call is recorded by name, as the count of 1 shows, but the key it returned must not appear
  // in any recorded text.
  for (const std::string& call : global.Calls()) EXPECT_EQ(call.find("secret-key"), std::string::npos) << call;
}

TEST_F(GlobalAccessTest, CurrentCompany_IsWhatWasSetAndNewRecordsComeFromTheManager) {
  ComPtr<vv::IKjywrInfo> company = vvtest::UnstoredCompany(1, "A001", "甲公司");
  global.SetCurrentKjywrInfo(company.get());
  EXPECT_EQ(global.GetCurrentKjywrInfo(), company);
  ComPtr<vv::IKjywrInfo> fresh = global.NewKjywrInfo();
  ASSERT_TRUE(fresh);
  // A record not yet stored has the id -1.
  EXPECT_EQ(fresh->GetKJYWRID(), -1);
  EXPECT_EQ(global.kjywrManager->Count("NewKjywrInfo"), 1);
}

TEST_F(GlobalAccessTest, CurrentCompany_RaisesWhileTheHostCannotTell) {
  // With this flag set the getter throws instead of answering a null company.
  global.currentRaises = true;
  EXPECT_THROW(global.GetCurrentKjywrInfo(), vv::Exception);
}

}  // namespace
