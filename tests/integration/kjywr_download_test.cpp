// The enterprise-information download, the identity check and the registration
// road through the real service library, against the sample bureau's answers kept
// with the sources and the media file the build made from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/revenue_info_intf.h"
#include "hostapp/media_file.h"
#include "hostapp/progress_views.h"
#include "tests/common/temp_dir.h"
#include "tests/integration/loaded_library.h"
#include "withholding/dkdj_reg_info.h"

namespace {

namespace fs = std::filesystem;

using vvtest::ReadFile;

class ProductKjywrDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.Start(dir_.Path().string(), vvtest::LoadedLibrary::HomeKind::kStandalone));
    manager_ = lib_.NewService<vv::IDKDJManager>();
    ASSERT_TRUE(manager_);
  }
  void TearDown() override { manager_ = nullptr; }

  int StoredRuleFiles() {
    vv::ComPtr<vv::IDBQuery> q = lib_.home->Db()->NewQuery(nullptr);
    EXPECT_TRUE(q->OpenSQL("SELECT COUNT(*), SUM(LXID = '1000') FROM PZB WHERE KJYWRID = 1"));
    EXPECT_EQ(q->GetFields()->Get(1)->AsInteger(), 0) << "the enterprise file is never a stored rule file";
    return q->GetFields()->Get(0)->AsInteger();
  }

  vvtest::TempDir dir_;
  vvtest::LoadedLibrary lib_;
  vv::ComPtr<vv::IDKDJManager> manager_;
};

TEST_F(ProductKjywrDownload, SeveralEnterprises_TheChosenOneFillsTheRecord) {
  lib_.host.Global().netManager->answerFolders["6002"] = vvhost::SampleBureauDir() + "6002/several";
  vv::ComPtr<vv::IKjywrInfo> agent = lib_.host.Global().current;
  vv::ComPtr<vvhost::RecordingProgressView> view = vv::Make<vvhost::RecordingProgressView>();
  int offered = 0;
  auto second = [&](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
    offered = list->GetCount();
    chosen = list->Get(1);
  };
  ASSERT_EQ(manager_->DownLoadKjywrInfoEx(agent.get(), "", view.get(), second), 0)
      << manager_->GetErrorInfo()->GetErrorMsg();
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(agent->GetDJXH(), "10113101000000000002");
  EXPECT_EQ(agent->GetPropTextByName("ZGSWJGMC"), "国家税务总局上海市静安区税务局");
  EXPECT_EQ(view->Calls().back(), "Finish()");
  // The request the bureau got is kept under the home for a person to read.
  ASSERT_EQ(lib_.host.Global().netManager->requests.size(), 1u);
  EXPECT_EQ(lib_.host.Global().netManager->requests[0].head.at(0), "SetKJYWRBM(91310000000000001X)");
}

TEST_F(ProductKjywrDownload, IdentityCheck_TheBureausRefusalReachesTheErrorRecord) {
  lib_.host.Global().current->SetPropTextByName("SBMS", "1");
  lib_.host.Global().taxNetManager->answerFolders["6046"] = vvhost::SampleBureauDir() + "6046/fail8001";
  EXPECT_EQ(manager_->VerifyCurrentIdentity("", nullptr), -1);
  EXPECT_EQ(manager_->GetErrorInfo()->GetErrorCode(), 8001);
  lib_.host.Global().taxNetManager->answerFolders["6046"] = vvhost::SampleBureauDir() + "6046/pass";
  EXPECT_EQ(manager_->VerifyCurrentIdentity("", nullptr), 0);
}

TEST_F(ProductKjywrDownload, Registration_BothRoadsStoreTheRuleFilesOnce) {
  // The build's media file, moved to this home's key as the host's installation would.
  const std::string media = dir_.Path().string() + "/media.dat";
  std::string error;
  ASSERT_TRUE(vvhost::RekeyMediaFile(vvhost::SampleMediaFile(), vvhost::SampleMediaKey(), media,
                                     lib_.host.Global().fileKey, error))
      << error;
  struct Case {
    const char* name;
    int mode;
  } cases[] = {
      {"network", vv::kNetworkRegMode}, {"network again", vv::kNetworkRegMode}, {"media file", vv::kMediaRegMode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vv::ComPtr<vv::IDKDJRegInfo> regInfo = manager_->CreateRegInfo("");
    regInfo->SetRegMode(c.mode);
    regInfo->SetRegFile(media);
    ASSERT_EQ(manager_->RegisterDKDJ(regInfo.get(), nullptr), 0) << manager_->GetErrorInfo()->GetErrorMsg();
    EXPECT_EQ(manager_->GetErrorInfo()->GetErrorMsg(), "信息获取成功。");
    EXPECT_EQ(StoredRuleFiles(), 21);
    EXPECT_EQ(lib_.host.Global().current->GetDJXH(), "10113100000000000001");
  }
  EXPECT_EQ(lib_.host.Global().netManager->Count("Execute"), 4) << "6002 and 6021 twice, nothing for the media file";
}

TEST_F(ProductKjywrDownload, MediaRegistration_RuleFilesStoredWholeWhateverTheEnterpriseFiles) {
  // The sample rule files, two of them with their type id padded.
  const fs::path rules = dir_.Path() / "rules";
  for (const auto& e : fs::directory_iterator(vvhost::SampleBureauDir() + "6021/sample")) {
    std::string bytes = ReadFile(e.path());
    for (const auto& [plain, pad] : {std::pair<std::string, std::string>{"<LxID>1001</LxID>", "<LxID>\n 1001 </LxID>"},
                                     {"<LxID>1002</LxID>", "<LxID>\t1002\r\n</LxID>"}})
      if (const size_t at = bytes.find(plain); at != std::string::npos) bytes.replace(at, plain.size(), pad);
    vvtest::WriteFile(rules / e.path().filename(), bytes);
  }
  const std::string filingFlags = vvhost::SampleBureauDir() + "6002/one/qyxgxx.xml";
  struct Case {
    const char* name;
    bool withFilingFlags;  // qyxgxx.xml without any enterprise file
    bool enterpriseRequired;
    int result;
    int code;
    int stored;
  } cases[] = {
      {"filing flags alone, the host's switch off: the rule files stored", true, false, 0, 1, 21},
      {"filing flags alone, the host's switch on: no enterprise information", true, true, -1, 2001008, 0},
      {"rule files alone, the host's switch off", false, false, 0, 1, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vv::ComPtr<vv::IDBCommand> clear = lib_.home->Db()->NewCommand(nullptr);
    ASSERT_TRUE(clear->ExecSQL("DELETE FROM PZB"));
    lib_.host.Global().sysConfig->Set("KjywrFileRequired", c.enterpriseRequired);
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(rules)) entries.push_back(e.path().string());
    if (c.withFilingFlags) entries.push_back(filingFlags);
    const std::string media = (dir_.Path() / "media.dat").string();
    std::string error;
    ASSERT_TRUE(vvhost::MakeMediaFile(media, entries, lib_.host.Global().fileKey, error)) << error;
    const std::string name = lib_.host.Global().current->GetKJYWRMC();

    vv::ComPtr<vv::IDKDJRegInfo> regInfo = manager_->CreateRegInfo("");
    regInfo->SetRegMode(vv::kMediaRegMode);
    regInfo->SetRegFile(media);
    EXPECT_EQ(manager_->RegisterDKDJ(regInfo.get(), nullptr), c.result) << manager_->GetErrorInfo()->GetErrorMsg();
    EXPECT_EQ(manager_->GetErrorInfo()->GetErrorCode(), c.code);
    EXPECT_EQ(StoredRuleFiles(), c.stored);
    EXPECT_EQ(lib_.host.Global().current->GetKJYWRMC(), name) << "no enterprise information to save";
    // Every stored row holds its rule file byte for byte.
    vv::ComPtr<vv::IDBQuery> q = lib_.home->Db()->NewQuery(nullptr);
    ASSERT_TRUE(q->OpenSQL("SELECT LXID, XMLWJ, SYLX FROM PZB WHERE KJYWRID = 1"));
    for (; !q->Eof(); q->Next()) {
      const std::string lxid = q->GetFields()->Get(0)->AsString();
      EXPECT_EQ(q->GetFields()->Get(1)->AsString(), ReadFile(rules / ("rule_" + lxid + ".xml"))) << lxid;
      EXPECT_EQ(q->GetFields()->Get(2)->AsInteger(), 1) << lxid;
    }
  }
}

}  // namespace
