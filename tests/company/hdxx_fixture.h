// What the approved-information tests stand on: a home whose database the
// one-time repair gave table PZB_NEW, a current company (OLDBM, OLDZH) that a
// download must put back, and a new record of the company downloaded for with
// a new downloader.
#pragma once

#include <gtest/gtest.h>

#include "company/dkdj_hdxx_download_impl.h"
#include "tests/company/company_fixture.h"
#include "withholding/db_upgrade.h"

namespace vvtest {

inline constexpr int kHdxxCompanyId = 7;
inline constexpr const char* kHdxxCompanyCode = "91310000000000001X";

class HdxxHomeTest : public CompanyTest {
 protected:
  void SetUp() override {
    CompanyTest::SetUp();
    if (HasFatalFailure()) return;
    vv::TDKDJDBUpgrade(nullptr).RepairVQTDB();
    ASSERT_TRUE(db().TableExists("PZB_NEW"));
    current = global().kjywrManager->AddCompany(1, "OLDBM", "当前单位");
    current->SetSWDJZH("OLDZH");
    global().current = current;
    NewRecord();
  }
  void TearDown() override {
    downloader = nullptr;
    company = nullptr;
    current = nullptr;
    CompanyTest::TearDown();
  }

  // A new record of the company to download for (its DJXH and tax office set)
  // and a new downloader.
  void NewRecord() {
    company = NewCompany(kHdxxCompanyId, kHdxxCompanyCode);
    company->SetDJXH("10113100000000000001");
    company->SetPropTextByName("ZGSWJG", "13101010000");
    downloader = vv::Make<vv::TDKDJHdxxDownLoader>();
  }

  ComPtr<vv::IKjywrInfo> current;
  ComPtr<vv::IKjywrInfo> company;
  ComPtr<vv::TDKDJHdxxDownLoader> downloader;
};

}  // namespace vvtest
