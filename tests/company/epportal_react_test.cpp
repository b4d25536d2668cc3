// A local company kept in step with the enterprise portal, through the recording
// platform on a real home (settings, database): its status there, registration
// with the default clerk, the letter-case repair, records written back, the
// caption, removal, the tax-number change and the usage statistics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "company/epportal_react.h"
#include "frame/host/global_access_intf.h"
#include "frame/text/dates.h"
#include "hostapp/home.h"
#include "frame/epportal_rules.h"
#include "tests/common/company_record.h"
#include "tests/company/company_fixture.h"
#include "tests/common/portal_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;

// Runs TEpportalReact against a recording portal and judges it by three traces: the portal calls
// in their exact text, the companies left in the portal, and the error, log lines and statistics
// left behind. SetUp gives each test one local company, id 7 with number A1B2, and a portal region
// of 330200. The tests then arrange portal companies and call one operation on react. Table tests
// put a new PlatformManager into global().platform for a row that needs an empty portal and an
// empty call record, so such a row has to set region, portal mode and companies again. The helpers
// ask platform() at each call and so follow that replacement.
class EpportalReactTest : public vvtest::CompanyTest {
 protected:
  bool WithManager() const override { return false; }
  void SetUp() override {
    CompanyTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be asked for
    // here before global() and platform() are used.
    if (HasFatalFailure()) return;
    // This month comes back as SBYF in the local-tax record that UpdateCompanyInfo writes.
    global().sbInfo->ffyf = "202405";
    platform().SetRegion("330200");
    company = global().kjywrManager->AddCompany(7, "A1B2", "甲公司");
    react = std::make_unique<vv::TEpportalReact>();
  }
  void TearDown() override {
    // The object under test and the company are released while the base fixture still stands,
    // since CompanyTest::TearDown comes last.
    react.reset();
    company = nullptr;
    CompanyTest::TearDown();
  }

  void AddPortal(const std::string& id, const std::string& nsrsbh, const std::string& djxh = "",
                 const std::string& clerk = "") {
    // The qualified name is needed: inside the class, plain AddPortal would find this member and
    // not the shared helper.
    vvtest::AddPortal(platform(), id, nsrsbh, djxh, clerk);
  }
  std::vector<std::string> CallNames() { return platform().CallNames(); }
  int CallIndex(const std::string& name) { return platform().CallIndex(name); }
  std::string OnlyCall(const std::string& name) { return vvtest::OnlyCall(platform(), name); }
  std::vector<std::string> PortalTaxNos() {
    std::vector<std::string> nos;
    for (const vvhost::PortalCompany& c : platform().PortalCompanies()) nos.push_back(c.nsrsbh);
    return nos;
  }
  // Gives the keys in the order recorded and keeps repeats, so a comparison with a one-element
  // list also proves that the statistic was recorded just once.
  std::vector<std::string> StatKeys() {
    std::vector<std::string> keys;
    for (const auto& [key, value] : global().rdcj->records) keys.push_back(key);
    return keys;
  }
  // Reads the error object of the present react. A test that runs several cases on one react must
  // clear the error itself, or replace react, to see only the last case's reason.
  int ErrorCode() { return react->FErrorInfo->GetErrorCode(); }
  std::string ErrorMsg() { return react->FErrorInfo->GetErrorMsg(); }

  ComPtr<vv::IKjywrInfo> company;
  std::unique_ptr<vv::TEpportalReact> react;
};

// --- the company's status in the portal ------------------------------------------------

TEST_F(EpportalReactTest, CompanyExistStatus_ListAndCurrentCompany_GiveStatusAndPortalCode) {
  // Status 1 means the same number, 2 a match under another spelling or through the current
  // company's QYDJXH, 0 no match. With status 2 portalCode is the portal's own spelling: for A1B2
  // against a listed a1B2 it is a1B2, even when the exact number follows later in the list. The
  // current company counts only with nsgl or IsEpportalEnv set, and then its serial decides,
  // letter case ignored: d9 matches D9, and the code returned is X1.
  struct Case {
    const char* name;
    std::vector<std::string> listed;  // taxpayer numbers in the portal, in order
    bool nsgl;
    bool epportalEnv;
    const char* currentNo;    // the portal's current company, "" none
    const char* currentDjxh;  // its QYDJXH
    const char* companyDjxh;
    int status;
    const char* portalCode;
  };
  const Case cases[] = {
      {"exact", {"X1", "A1B2"}, false, false, "", "", "", 1, "A1B2"},
      {"other case", {"a1b2"}, false, false, "", "", "", 2, "a1b2"},
      {"first match wins", {"a1B2", "A1B2"}, false, false, "", "", "", 2, "a1B2"},
      {"absent", {"X1"}, false, false, "", "", "", 0, ""},
      {"absent, not managed: current ignored", {"X1"}, false, false, "X1", "", "", 0, ""},
      // Another company's number without a serial is never taken for this one.
      {"managed, current of another number without QYDJXH", {"X1"}, true, false, "X1", "", "", 0, ""},
      {"portal environment, same DJXH", {"X1"}, false, true, "X1", "d9", "D9", 2, "X1"},
      {"managed, other DJXH", {"X1"}, true, false, "X1", "D8", "D9", 0, ""},
      {"managed, no current company", {"X1"}, true, false, "", "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new portal for each row, while react stays the same one from SetUp. This works only as
    // long as react fetches the platform through global() at the time of the call.
    global().platform = vv::Make<vvhost::PlatformManager>();
    int id = 2001;
    // The listed companies of a row share the serial in currentDjxh, so the company made current
    // below has it whichever position it holds.
    for (const std::string& no : c.listed) AddPortal(std::to_string(id++), no, c.currentDjxh);
    if (*c.currentNo) {
      ASSERT_TRUE(platform().SetCurrent(c.currentNo));
    }
    global().subAppInfo->nsgl = c.nsgl;
    global().sysConfig->Set("IsEpportalEnv", c.epportalEnv);
    company->SetDJXH(c.companyDjxh);
    // A leftover value shows that the output is overwritten in each outcome, also with status 0,
    // where it must come back empty.
    std::string portalCode = "stale";
    EXPECT_EQ(react->CompanyExistStatusInEpportal(company.get(), portalCode), c.status);
    EXPECT_EQ(portalCode, c.portalCode);
  }
  // Only the last row can produce this line: it is the one where the current company is consulted
  // and there is none.
  EXPECT_TRUE(Logged("[TEpportalReact.CompanyExistStatusInEpportal] 纳管中获取当前企业VO失败。"));
}

TEST_F(EpportalReactTest, CompanyExistStatus_ListUnreadable_MinusOneWithError) {
  // An unreadable list must stay distinct from an absent company. Were it answered with 0,
  // BaseInfoPerfection would go on to register a company that may already be there; with -1 it
  // stops and returns false. The statistic is recorded all the same, and once only, so the direct
  // status call adds none.
  platform().SetCompanyListReadable(false);
  std::string portalCode;
  EXPECT_EQ(react->CompanyExistStatusInEpportal(company.get(), portalCode), -1);
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(ErrorMsg(), "获取门户注册企业列表失败。");
  EXPECT_FALSE(react->BaseInfoPerfection(company.get()));
  EXPECT_EQ(StatKeys(), std::vector<std::string>{"epportalBaseInfoPerfection"});
}

// --- registration ------------------------------------------------------------------------

TEST_F(EpportalReactTest, BaseInfoPerfection_OtherLetterCase_RemovesPortalCompanyAndRegistersOwnNumber) {
  // The repair is removal followed by a new registration, as the portal entry is not renamed.
  // Status 2 hands over the portal's spelling a1b2; with it the id 2001 is looked up, the company
  // deleted by id and clerk, and A1B2 added.
  platform().SetMultiCompany(true);
  AddPortal("2001", "a1b2", "", "clerk9");
  ASSERT_TRUE(platform().SetCurrent("a1b2"));
  EXPECT_TRUE(react->BaseInfoPerfection(company.get())) << ErrorMsg();
  // The id is asked for under the portal's spelling; the company's own A1B2 is not what the portal
  // holds at this point.
  EXPECT_EQ(OnlyCall("GetCompanyId"), "GetCompanyId(a1b2)");
  EXPECT_EQ(OnlyCall("DeleteCompany"), "DeleteCompany(2001, , clerk9, )");
  // rfind with position 0 tests for a prefix. The first argument, the company id, must be blank:
  // the entry is stored as a new one and does not take over 2001.
  EXPECT_EQ(OnlyCall("AddCompany").rfind("AddCompany(, ", 0), 0u);
  EXPECT_EQ(PortalTaxNos(), std::vector<std::string>{"A1B2"});
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(StatKeys(), std::vector<std::string>{"epportalBaseInfoPerfection"});
}

TEST_F(EpportalReactTest, BaseInfoPerfection_ExactlyRegistered_TrueWithoutPortalWrite) {
  AddPortal("2001", "A1B2", "", "clerk9");
  EXPECT_TRUE(react->BaseInfoPerfection(company.get()));
  // CallIndex gives -1 for an operation that was never recorded. The switch is in this list too,
  // so an exact match leaves the portal's current company alone.
  for (const char* write : {"AddCompany", "DeleteCompany", "AddBsyUser", "SwitchCompanyContext",
                            "RegisterDeclareAccount", "WriteVO", "WriteRecord"})
    EXPECT_EQ(CallIndex(write), -1) << write;
  ASSERT_EQ(global().rdcj->records.size(), 1u);
  EXPECT_EQ(global().rdcj->records[0].first, "epportalBaseInfoPerfection");
  EXPECT_FALSE(global().rdcj->records[0].second.empty());
}

TEST_F(EpportalReactTest, BaseInfoPerfection_MultiCompanyPortal_ClerkBeforeCompanyWithEmptyId) {
  platform().SetMultiCompany(true);
  ASSERT_TRUE(react->BaseInfoPerfection(company.get())) << ErrorMsg();
  // The clerk is added for no company yet, and the company stored with it.
  EXPECT_EQ(OnlyCall("AddBsyUser"), "AddBsyUser(13000000000, , 超级管理员, admin, , , , SyncType=2)");
  // The fifth argument is the last six characters of the number; A1B2 has only four and is passed
  // whole. The clerk id returned by AddBsyUser is the second argument, which is why the clerk has
  // to come first here.
  EXPECT_EQ(OnlyCall("AddCompany"), "AddCompany(, clerk1, A1B2, 甲公司, A1B2, , XZQHDM=330200;)");
  EXPECT_EQ(CallIndex("SwitchCompanyContext"), -1);
  ASSERT_EQ(platform().PortalCompanies().size(), 1u);
  EXPECT_EQ(platform().PortalCompanies()[0].nsrsbh, "A1B2");
  EXPECT_EQ(platform().PortalCompanies()[0].clerkId, "clerk1");
}

TEST_F(EpportalReactTest, BaseInfoPerfection_SingleCompanyPortal_CompanyThenClerkWithNewIdAndSwitch) {
  // Blanks on both sides must be gone before the number is used. The 15 characters 91330200ABCDEFG
  // remain, and their last six, BCDEFG, become the fifth argument of AddCompany.
  company->SetKJYWRBM("  91330200ABCDEFG ");
  ASSERT_TRUE(react->BaseInfoPerfection(company.get())) << ErrorMsg();
  // The company is stored without a clerk, then its clerk added for its new id,
  // and the portal switched to it.
  EXPECT_EQ(OnlyCall("AddCompany"),
            "AddCompany(, , 91330200ABCDEFG, 甲公司, BCDEFG, , XZQHDM=330200;)");
  // The sixth argument is the id the portal gave the company a moment before, so this call cannot
  // be moved ahead of AddCompany on a single-company portal.
  EXPECT_EQ(OnlyCall("AddBsyUser"), "AddBsyUser(13000000000, , 超级管理员, admin, , 1001, , SyncType=2)");
  EXPECT_EQ(OnlyCall("SwitchCompanyContext"), "SwitchCompanyContext(91330200ABCDEFG)");
  ASSERT_EQ(platform().PortalCompanies().size(), 1u);
  EXPECT_EQ(platform().PortalCompanies()[0].companyId, "1001");
  EXPECT_EQ(platform().PortalCompanies()[0].clerkId, "clerk1");
  ASSERT_TRUE(platform().Current());
  EXPECT_EQ(platform().Current()->nsrsbh, "91330200ABCDEFG");
}

TEST_F(EpportalReactTest, RegisteEpportal_DeclarationMode_RegistersAccountOnlyForSBMS1) {
  struct Case {
    const char* name;
    const char* sbms;
    bool registers;
  };
  const Case cases[] = {{"SBMS 1", "1", true}, {"SBMS 0", "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The new portal starts its ids afresh, so the registering row can expect 1001, and OnlyCall
    // finds no call from another row.
    global().platform = vv::Make<vvhost::PlatformManager>();
    platform().SetRegion("330200");
    platform().SetMultiCompany(true);
    // The blank at the end checks that the account is registered under the trimmed number, the
    // same one the portal company was stored with.
    company->SetKJYWRBM("91330200XYZ12345 ");
    company->SetPropTextByName("SBMS", c.sbms);
    ASSERT_TRUE(react->RegisteEpportal(company.get())) << ErrorMsg();
    if (c.registers) {
      // The account of the company stored just now (its new id), under the number
      // as the portal holds it: trimmed, and its last six characters.
      ASSERT_EQ(platform().PortalCompanies().size(), 1u);
      EXPECT_EQ(platform().PortalCompanies()[0].companyId, "1001");
      EXPECT_EQ(OnlyCall("RegisterDeclareAccount"),
                "RegisterDeclareAccount(1001, 91330200XYZ12345, Z12345, XZQHDM=330200;, 0)");
    } else {
      EXPECT_EQ(CallIndex("RegisterDeclareAccount"), -1);
    }
  }
}

TEST_F(EpportalReactTest, RegisteEpportal_ClerkSettings_UsedWhenValid) {
  auto settings = global().GetUserConfig();
  settings->WriteString(vv::kDefaultClerkSection, vv::kDefaultClerkMobileIdent, "13912345678");
  settings->WriteString(vv::kDefaultClerkSection, vv::kDefaultClerkCodeIdent, "boss");
  platform().SetMultiCompany(true);
  ASSERT_TRUE(react->RegisteEpportal(company.get()));
  EXPECT_EQ(OnlyCall("AddBsyUser"), "AddBsyUser(13912345678, , 超级管理员, boss, , , , SyncType=2)");

  // Without a new portal the second registration would add to the first one's record, and OnlyCall
  // could no longer pick out a single AddBsyUser.
  global().platform = vv::Make<vvhost::PlatformManager>();
  platform().SetRegion("330200");
  platform().SetMultiCompany(true);
  // This text is exactly 11 characters long, so a length check alone would let it through; it is
  // refused because not all of them are digits. Only the mobile number falls back to 13000000000,
  // while the valid code boss is still used: each setting is judged on its own.
  settings->WriteString(vv::kDefaultClerkSection, vv::kDefaultClerkMobileIdent, "139; rm -rf");
  ASSERT_TRUE(react->RegisteEpportal(company.get()));
  EXPECT_EQ(OnlyCall("AddBsyUser"), "AddBsyUser(13000000000, , 超级管理员, boss, , , , SyncType=2)");
  EXPECT_TRUE(Logged("默认办税员手机号设置不是11位数字"));
}

TEST_F(EpportalReactTest, RegisteEpportal_PortalRefuses_ErrorAndLogAndFalse) {
  struct Case {
    const char* name;
    const char* region;
    const char* refused;  // operation forced to fail, "" none
    bool multi;
    const char* message;
    const char* log;
  };
  // The rows stop the registration at different depths. Without a region nothing is tried. On a
  // multi-company portal the clerk comes before the company, on a single-company portal after it,
  // so the last row fails with the company already stored and only the clerk and the switch still
  // to come.
  const Case cases[] = {
      {"no region", "", "", true, "获取行政区划代码失败。",
       "TEpportalReact.RegisteEpportal PlatformManager.GetCurrentXZQHDM = ，提示：获取行政区划代码失败。"},
      {"company refused", "330200", "AddCompany", true, "新增企业信息失败。",
       "TEpportalReact.DoRegisteEpportal 执行PlatformManager.AddCompany失败，提示：新增企业信息失败。"},
      {"clerk refused", "330200", "AddBsyUser", true, "新增办税员信息失败。",
       "TEpportalReact.CheckBSYExist 新增办税员信息失败"},
      {"clerk refused, single", "330200", "AddBsyUser", false, "新增办税员信息失败。",
       "TEpportalReact.CheckBSYExist 新增办税员信息失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().platform = vv::Make<vvhost::PlatformManager>();
    platform().SetRegion(c.region);
    platform().SetMultiCompany(c.multi);
    if (*c.refused) platform().SetResult(c.refused, 5);
    // react is shared by the rows, so the error is cleared to make sure that the code and text
    // checked below come from this row.
    react->FErrorInfo->Clear();
    EXPECT_FALSE(react->RegisteEpportal(company.get()));
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorMsg(), c.message);
    EXPECT_TRUE(Logged(c.log));
    EXPECT_EQ(CallIndex("SwitchCompanyContext"), -1);
  }
}

TEST_F(EpportalReactTest, DoRegisteEpportal_ParamsWithoutRegion_Refused) {
  // The region is taken from the parameter text passed in: the platform has 330200 set, yet the
  // call is refused because the text does not carry it. The check comes before any company is
  // added.
  std::string params = "A=1;", companyId;
  EXPECT_FALSE(react->DoRegisteEpportal(company.get(), "", companyId, params));
  EXPECT_EQ(ErrorMsg(), "参数传入有误。");
  EXPECT_TRUE(Logged("TEpportalReact.DoRegisteEpportal 参数未满足校验，提示：参数传入有误。"));
  EXPECT_EQ(CallIndex("AddCompany"), -1);
}

TEST_F(EpportalReactTest, ProcessCaseSensitive_Refusals_ErrorLogAndPortalKept) {
  struct Case {
    const char* name;
    const char* portalCode;
    const char* clerk;
    const char* refused;
    const char* message;
    const char* log;
  };
  // The rows follow the order of the steps: find the id, find the clerk, delete. Each row passes
  // the steps before its own, and the last two share one message, so only the log tells which step
  // refused.
  const Case cases[] = {
      {"unknown number", "a1b3", "clerk9", "", "获取企业ID失败。",
       "TEpportalReact.ProcessCaseSensitive PlatformManager.GetCompanyId执行失败，界面提示：获取企业ID失败。"},
      {"no clerk", "a1b2", "", "", "执行纳税人信息关联处理失败。",
       "TEpportalReact.ProcessCaseSensitive PlatformManager.GetBsyUser执行失败，界面提示：执行纳税人信息关联处理失败。"},
      {"delete refused", "a1b2", "clerk9", "DeleteCompany", "执行纳税人信息关联处理失败。",
       "TEpportalReact.ProcessCaseSensitive PlatformManager.DeleteCompany执行失败，界面提示：执行纳税人信息关联处理失败。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().platform = vv::Make<vvhost::PlatformManager>();
    AddPortal("2001", "a1b2", "", c.clerk);
    ASSERT_TRUE(platform().SetCurrent("a1b2"));
    if (*c.refused) platform().SetResult(c.refused, 3);
    EXPECT_FALSE(react->ProcessCaseSensitive(company.get(), c.portalCode));
    EXPECT_EQ(ErrorMsg(), c.message);
    EXPECT_TRUE(Logged(c.log));
    // A refusal at any of the three steps must leave the portal entry in place, as nothing has
    // been registered yet that could replace it.
    EXPECT_EQ(PortalTaxNos(), std::vector<std::string>{"a1b2"});
  }
  EXPECT_FALSE(react->ProcessCaseSensitive(nullptr, "a1b2"));
  EXPECT_FALSE(react->ProcessCaseSensitive(company.get(), ""));
  platform().ClearCalls();
  // The portal still holds only a1b2, but the number given equals the company's own. The
  // comparison is between these two, so there is nothing to repair and the portal is not even
  // asked.
  EXPECT_TRUE(react->ProcessCaseSensitive(company.get(), "A1B2"));
  EXPECT_TRUE(platform().Calls().empty());
}

// --- records written back ---------------------------------------------------------------

class EpportalRewriteTest : public EpportalReactTest {
 protected:
  void SetUp() override {
    EpportalReactTest::SetUp();
    // The portal entry has a serial of its own while the local company has none, which lets the
    // tests see whether a blank local serial overwrites it.
    AddPortal("2001", "A1B2", "D-PORTAL", "clerk9");
    AddPortal("2002", "X1");
    // Another company is made current on purpose: a record written without switching first would
    // land under 2002.
    ASSERT_TRUE(platform().SetCurrent("X1"));
    const std::pair<const char*, const char*> props[] = {
        {"SWDJZH", "330200A1B2"}, {"ZGSWJG", "13302000000"}, {"ZGSWJGMC", "宁波税务"}, {"YZBM", "315000"},
        {"LXDZ", "中山路1号"},    {"LXDH", "0574-1234"},     {"DZXX", "a@b.cn"},      {"CWFZR", "王五"},
        {"FRDB", "张三"},         {"JJLX", "110"},           {"JJLXMC", "国有"},      {"HYDM", "5100"},
        {"HYMC", "批发"},         {"GSGBZE", "50000"},
    };
    for (const auto& [name, value] : props) company->SetPropTextByName(name, value);
    // A date value counts whole days, and the time is a fraction of a day: 13:04:05 is 47045
    // seconds, 47045 / 86400 = about 0.5445. It must come out again as the GXSJ text 2024-05-06
    // 13:04:05.
    company->SetHDXXTime(vv::EncodeDate(2024, 5, 6) + (13 * 3600 + 4 * 60 + 5) / 86400.0);
  }
};

TEST_F(EpportalRewriteTest, UpdateCompanyInfo_SwitchesAndWritesBothRecords) {
  // With this switch turned on the record is expected to carry SFSS 0; the next test does not set
  // it and expects 1.
  platform().SetSFSSSwitch(true);
  ASSERT_TRUE(react->UpdateCompanyInfo(company.get())) << ErrorMsg();
  EXPECT_EQ(OnlyCall("SwitchCompanyContext"), "SwitchCompanyContext(A1B2)");
  ASSERT_EQ(platform().WrittenRecords().size(), 2u);
  const vvhost::WrittenRecord& vo = platform().WrittenRecords()[0];
  EXPECT_EQ(vo.operation, "WriteVO");
  // The key is the portal's id, whereas QYID in the local-tax record below is the local id 7. The
  // two must not be confused.
  EXPECT_EQ(vo.companyKey, "2001");
  const std::map<std::string, std::string> jcxx = {
      {"QYMC", "甲公司"}, {"FDDBRMC", "张三"},      {"CWFZR", "王五"}, {"ZCDZ", "中山路1号"}, {"YZBM", "315000"},
      {"EMAIL", "a@b.cn"}, {"QYDHHM", "0574-1234"}, {"HYDM", "5100"},  {"HYMC", "批发"},
      // An empty DJXH leaves the portal's own.
      {"QYDJXH", "D-PORTAL"}};
  // Only the listed fields are compared here, so the basic record may hold others; at() throws for
  // an absent field and so fails the test.
  for (const auto& [field, value] : jcxx) EXPECT_EQ(vo.fields.at(field), value) << field;

  const vvhost::WrittenRecord& ds = platform().WrittenRecords()[1];
  EXPECT_EQ(ds.operation, "WriteRecord");
  EXPECT_EQ(ds.companyKey, "2001");
  const std::map<std::string, std::string> dsxx = {
      {"QYID", "7"},          {"KJYWRMC", "甲公司"},    {"KJYWRBM", "A1B2"},    {"NSRSBH", "330200A1B2"},
      {"ZGSWJG", "13302000000"}, {"ZGSWJGMC", "宁波税务"}, {"YZBM", "315000"},   {"DZ", "中山路1号"},
      {"DH", "0574-1234"},    {"DZXX", "a@b.cn"},       {"CWFZR", "王五"},      {"FRDB", "张三"},
      {"DJZCLX", "110"},      {"DJZCLXMC", "国有"},     {"HY", "5100"},         {"HYMC", "批发"},
      {"SBYF", "202405"},     {"GSGBZE", "5"},          {"GXSJ", "2024-05-06 13:04:05"},
      {"GXBZ", "0"},          {"SFSS", "0"}};
  // Unlike the basic record, this one is compared as a whole, so a field added to or dropped from
  // it fails here. GSGBZE is written in units of ten thousand: 50000 becomes 5.
  EXPECT_EQ(ds.fields, dsxx);
  EXPECT_EQ(StatKeys(), std::vector<std::string>{"epportalCallback"});
}

TEST_F(EpportalRewriteTest, RewriteRecords_DJXHAndAmountAndListedSwitch) {
  company->SetDJXH("10013302000012345");
  // 1234567 / 10000 gives 123.4567: the four decimals are kept, and a whole result such as 5 gets
  // no decimal point.
  company->SetPropTextByName("GSGBZE", "1234567");
  // RewritetoEpportal is called directly here, without the switch that UpdateCompanyInfo makes, so
  // the company has to be made current by hand.
  ASSERT_TRUE(platform().SetCurrent("A1B2"));
  ASSERT_TRUE(react->RewritetoEpportal(company.get()));
  ASSERT_EQ(platform().WrittenRecords().size(), 2u);
  EXPECT_EQ(platform().WrittenRecords()[0].fields.at("QYDJXH"), "10013302000012345");
  EXPECT_EQ(platform().WrittenRecords()[1].fields.at("GSGBZE"), "123.4567");
  EXPECT_EQ(platform().WrittenRecords()[1].fields.at("SFSS"), "1");
}

TEST_F(EpportalRewriteTest, UpdateCompanyInfo_SelfWritingProductAnyCase_SwitchesWithoutWriting) {
  // The code is given in lower case to show that letter case does not matter. For such a product
  // only the writing is left out: the switch still happens, and the current record is not even
  // read.
  platform().SetProductCode("vqt2");
  EXPECT_TRUE(react->UpdateCompanyInfo(company.get()));
  EXPECT_EQ(OnlyCall("SwitchCompanyContext"), "SwitchCompanyContext(A1B2)");
  EXPECT_TRUE(platform().WrittenRecords().empty());
  EXPECT_EQ(CallIndex("GetCurrentVO"), -1);
}

TEST_F(EpportalRewriteTest, UpdateCompanyInfo_Failures_CodeTextAndStatistic) {
  struct Case {
    const char* name;
    const char* refused;
    int code;
    const char* message;
    size_t written;
  };
  // The last column shows that the two writes are not undone together: when the local-tax record
  // is refused, the basic record before it has been written and stays.
  const Case cases[] = {
      {"switch refused", "SwitchCompanyContext", 1, "切换企业失败。", 0},
      {"basic record refused", "WriteVO", 2000018, "回写企业信息失败！", 0},
      {"local-tax record refused", "WriteRecord", 2000019, "回写地税信息失败！", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one portal, so a result forced by an earlier row has to be lifted, or that
    // step would fail again before the row's own is reached.
    platform().ClearResult("SwitchCompanyContext"), platform().ClearResult("WriteVO");
    platform().ClearResult("WriteRecord");
    // Written records pile up over the rows, so each row is measured by the difference.
    const size_t before = platform().WrittenRecords().size();
    platform().SetResult(c.refused, 0);
    // The operations report failure in opposite ways: 0 is a refusal for the two writes but
    // success for the switch, which therefore needs a value other than 0.
    if (std::string(c.refused) == "SwitchCompanyContext") platform().SetResult(c.refused, 4);
    global().rdcj->records.clear();
    EXPECT_FALSE(react->UpdateCompanyInfo(company.get()));
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_EQ(ErrorMsg(), c.message);
    EXPECT_EQ(platform().WrittenRecords().size() - before, c.written);
    EXPECT_EQ(StatKeys(), std::vector<std::string>{"epportalCallback"});
  }
  EXPECT_TRUE(Logged("TEpportalReact.UpdateCompanyInfo 执行PlatformManager.SwitchCompanyContext失败，提示：切换企业失败。"));
}

TEST_F(EpportalReactTest, RewriteJCXX_NoCurrentPortalCompany_ErrorWithoutCrash) {
  // No portal company was added, so there is no current record to fill. The call must answer false
  // with 1000001, the code that the raising status check in the table further down also gives, and
  // let no exception out.
  EXPECT_FALSE(react->RewriteJCXX(company.get()));
  EXPECT_EQ(ErrorCode(), 1000001);
  EXPECT_TRUE(Logged("[TEpportalReact.RewriteJCXX]"));
}

// --- caption, removal and the tax-number change -------------------------------------------

TEST_F(EpportalReactTest, RefreshFrameCompanyInfo_RegionAndBranch_GiveCaption) {
  struct Case {
    const char* name;
    const char* region;
    const char* dzbszh;
    const char* branchCode;
    const char* caption;
  };
  // The account number replaces the tax number only when the region is exactly 31 or 3100; 310000
  // does not count, so this is no prefix test. A branch code goes before both: even in region 31
  // with an account, the caption shows the tax number and the code, A1B2-B01.
  const Case cases[] = {
      {"Shanghai 3100 without account", "3100", "", "", "甲公司[A1B2]"},
      {"Shanghai 31 with account", "31", "DZ001", "", "甲公司[DZ001]"},
      {"Shanghai 3100 with account", "3100", "DZ001", "", "甲公司[DZ001]"},
      {"other region with account", "310000", "DZ001", "", "甲公司[A1B2]"},
      {"branch", "31", "DZ001", "B01", "甲公司-一分部[A1B2-B01]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform().SetRegion(c.region);
    company->SetPropTextByName("DZBSZH", c.dzbszh);
    company->SetPropTextByName("BMBH", c.branchCode);
    // The branch name is set in each row, also those without a branch, so it is the code BMBH
    // alone that decides whether the branch appears.
    company->SetPropTextByName("BMMC", "一分部");
    react->RefreshFrameCompanyInfo(company.get());
    EXPECT_EQ(platform().FrameCaption(1), c.caption);
  }
  platform().ClearCalls();
  react->RefreshFrameCompanyInfo(nullptr);
  EXPECT_EQ(CallIndex("SetFrameCaption"), -1);
  EXPECT_TRUE(Logged("TEpportalReact.RefreshFrameCompanyInfo 传入参数为空。"));
}

TEST_F(EpportalReactTest, DeleteEpportalCompany_EitherSpelling_RemovesIt) {
  struct Case {
    const char* name;
    const char* portalNo;
    bool removed;
  };
  const Case cases[] = {{"exact", "A1B2", true}, {"other case", "a1B2", true}, {"absent", "Z9", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().platform = vv::Make<vvhost::PlatformManager>();
    AddPortal("2001", c.portalNo, "", "clerk9");
    ASSERT_TRUE(platform().SetCurrent(c.portalNo));
    react->DeleteEpportalCompany(company.get());
    // DeleteEpportalCompany gives no result to check, so the outcome is read from the portal. In
    // the absent row Z9 is the current company and must still stay.
    EXPECT_EQ(platform().PortalCompanies().empty(), c.removed);
    if (c.removed) {
      EXPECT_EQ(OnlyCall("DeleteCompany"), "DeleteCompany(2001, , clerk9, )");
    }
  }
}

TEST_F(EpportalReactTest, DeleteEpportalCompany_Refusals_ErrorAndLog) {
  // No clerk is given, and since the deletion needs the clerk's id, the operation ends at the
  // clerk lookup, before DeleteCompany.
  AddPortal("2001", "A1B2");
  react->DeleteEpportalCompany(company.get());
  EXPECT_EQ(ErrorMsg(), "执行纳税人信息关联处理失败。");
  EXPECT_TRUE(Logged("TEpportalReact.DeleteEpportalCompany PlatformManager.GetBsyUser执行失败，提示：执行纳税人信息关联处理失败。"));

  global().platform = vv::Make<vvhost::PlatformManager>();
  AddPortal("2001", "A1B2", "", "clerk9");
  ASSERT_TRUE(platform().SetCurrent("A1B2"));
  platform().SetResult("DeleteCompany", 2);
  react->DeleteEpportalCompany(company.get());
  // Both refusals show the same message to the user; the operation named in the log line is what
  // tells them apart.
  EXPECT_TRUE(Logged("TEpportalReact.DeleteEpportalCompany PlatformManager.DeleteCompany执行失败，提示：执行纳税人信息关联处理失败。"));
  EXPECT_EQ(platform().PortalCompanies().size(), 1u);
}

TEST_F(EpportalReactTest, ChangeKJYWRBM_NewNumber_LogsTellsAndStartsTool) {
  ComPtr<vv::IKjywrInfo> oldInfo = global().kjywrManager->AddCompany(7, "91110000AAA", "甲公司");
  ComPtr<vv::IKjywrInfo> newInfo = global().kjywrManager->AddCompany(8, "91110000BBB", "甲公司");
  // A real change of number leaves three traces: the operation log with both ids and numbers, one
  // message that warns of the program closing, and the start of the tool with the old number
  // first.
  react->ChangeKJYWRBM(oldInfo.get(), newInfo.get());
  EXPECT_EQ(global().operLog,
            std::vector<std::string>{"调用换证工具：原ID【7】,税号【91110000AAA】变更为ID【8】，税号【91110000BBB】"});
  ASSERT_EQ(global().ui->messages.size(), 1u);
  EXPECT_EQ(global().ui->messages[0],
            "尊敬的纳税人：\r\n        系统检测到您的纳税人识别号由91110000AAA变更为91110000BBB，税号的变更不会对您的业务"
            "数据（包括：已经输入完成的纳税人信息、扣缴报告表信息，已完成申报但是未扣款的数据，已完成申报但是未反馈的数据"
            "等）产生影响。\r\n纳税人识别号更换过程中软件将会自动关闭，请完成后重启软件。");
  EXPECT_EQ(OnlyCall("RunChangeTool"), "RunChangeTool(91110000AAA, 91110000BBB, ignoreNgHzErr=1;)");
}

TEST_F(EpportalReactTest, ChangeKJYWRBM_CaseOnlyOrEmpty_NoTool) {
  // A number that differs only in letter case is no change for the tool: the call ends without an
  // error. That case belongs to ProcessCaseSensitive.
  ComPtr<vv::IKjywrInfo> lower = global().kjywrManager->AddCompany(8, "a1b2", "甲公司");
  react->ChangeKJYWRBM(company.get(), lower.get());
  EXPECT_EQ(ErrorCode(), 0);

  ComPtr<vv::IKjywrInfo> empty = vvtest::UnstoredCompany(9, "", "乙公司");
  // A blank number is an error, checked before anything is logged, shown or started, hence the
  // empty lists at the end.
  react->ChangeKJYWRBM(company.get(), empty.get());
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(ErrorMsg(), "执行换证失败。");
  EXPECT_TRUE(Logged("TEpportalReact.ChangeKJYWRBM 换证时扣缴义务人编码传入空值，提示：执行换证失败。"));
  EXPECT_EQ(CallIndex("RunChangeTool"), -1);
  EXPECT_TRUE(global().operLog.empty());
  EXPECT_TRUE(global().ui->messages.empty());
}

}  // namespace

namespace {

// The faults the synchronisation must not have, as one table over the recording
// portal: what BaseInfoPerfection answers, the reason left, and which portal
// companies stand afterwards.
TEST_F(EpportalReactTest, BaseInfoPerfection_SafeRoads_Table) {
  struct Case {
    const char* name;
    const char* code;                 // the company's stored number
    std::vector<std::string> listed;  // the portal's companies; the first is current
    bool nsgl;
    bool multiCompany;
    int switchResult;
    bool noSubAppInfo;  // the status check raises
    bool result;
    int code_;
    const char* reason;
    std::vector<std::string> after;
  };
  // In the first row X1 is current without a serial, so it is not taken for this company and A1B2
  // is added beside it. In the second the blanks are trimmed before the search, so no second entry
  // appears. In the third the company is stored before the switch is refused: the answer is false,
  // yet A1B2 remains. In the last the failed check must not pass for status 0, which would
  // register the company.
  const Case cases[] = {
      {"tax management: another company current stays", "A1B2", {"X1"}, true, true, 0, false, true, 0, "",
       {"X1", "A1B2"}},
      {"number stored with blanks is found again", " A1B2 ", {"A1B2"}, true, true, 0, false, true, 0, "", {"A1B2"}},
      {"single portal refuses the switch", "A1B2", {}, false, false, 1, false, false, 1, "切换企业失败。", {"A1B2"}},
      {"status check raises: nothing registered", "A1B2", {"X1"}, false, true, 0, true, false, 1000001,
       "[TEpportalReact.CompanyExistStatusInEpportal]", {"X1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    global().platform = vv::Make<vvhost::PlatformManager>();
    platform().SetRegion("330200");
    platform().SetMultiCompany(c.multiCompany);
    int id = 2001;
    for (const std::string& no : c.listed) AddPortal(std::to_string(id++), no);
    if (!c.listed.empty()) {
      ASSERT_TRUE(platform().SetCurrent(c.listed[0]));
    }
    platform().SetResult("SwitchCompanyContext", c.switchResult);
    global().subAppInfo->nsgl = c.nsgl;
    // This second reference keeps the object alive while global() lets go of it, so that it can be
    // put back after the call.
    ComPtr<vvhost::SubAppInfo> subApp = global().subAppInfo;
    if (c.noSubAppInfo) global().subAppInfo = nullptr;
    // A new react brings an error object of its own, so a row that expects code 0 does not see the
    // code left by the row before.
    react = std::make_unique<vv::TEpportalReact>();
    company->SetKJYWRBM(c.code);
    EXPECT_EQ(react->BaseInfoPerfection(company.get()), c.result);
    // Put back before the checks, since the next row sets nsgl through this pointer.
    global().subAppInfo = subApp;
    EXPECT_EQ(ErrorCode(), c.code_);
    EXPECT_NE(ErrorMsg().find(c.reason), std::string::npos) << ErrorMsg();
    EXPECT_EQ(PortalTaxNos(), c.after);
    EXPECT_EQ(CallIndex("DeleteCompany"), -1) << "no portal company is removed";
  }
}

TEST_F(EpportalReactTest, DeleteEpportalCompany_NumberStoredWithBlanks_RemovesItsPortalEntry) {
  AddPortal("2001", "A1B2", "", "clerk9");
  AddPortal("2002", "X1");
  ASSERT_TRUE(platform().SetCurrent("A1B2"));
  // The portal holds the number without the blank. The trimmed number has to be used for both the
  // search and the removal, and the second company X1 must be left standing.
  company->SetKJYWRBM("A1B2 ");
  react->DeleteEpportalCompany(company.get());
  EXPECT_EQ(PortalTaxNos(), std::vector<std::string>{"X1"});
}

}  // namespace
