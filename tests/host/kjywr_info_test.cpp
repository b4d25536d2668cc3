#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/host/kjywr_intf.h"
#include "frame/text/dates.h"
#include "hostapp/database.h"
#include "hostapp/kjywr_info.h"
#include "tests/common/faulty_vfs.h"
#include "tests/common/temp_dir.h"
#include "tests/host/host_fixture.h"

namespace {

using vv::ComPtr;
using vvhost::KjywrInfoManager;
using vvhost::TKjywrInfo;
using vvhost::TKjywrInfos;

// Every stored property of the company tables, with the type code it must answer:
// the columns written bare are integers (0), the amount is a Currency (3), the
// rest texts (1).
struct StoredProp {
  // The property name as the record publishes it, which for some fields differs from the column
  // name.
  const char* name;
  int typeCode;
};

// Position counts as well as content: a later test compares entry i with property i. A new stored
// field goes in at its place in the table order, and the fixed count of 54 in that test moves with
// it.
constexpr StoredProp kStoredProps[] = {
    {"KJYWRID", 0},     {"KJYWRBM", 1},     {"SBMS", 0},        {"YXBZ", 0},        {"KJYWRMC", 1},
    {"DZBSZH", 1},      {"SWDJZH", 1},      {"ZGSWJG", 1},      {"ZGSWJGMC", 1},    {"DJXH", 1},
    {"XJHZBZ", 1},      {"LXDZ", 1},        {"LXDH", 1},        {"YZBM", 1},        {"DZXX", 1},
    {"CWFZR", 1},       {"FRDB", 1},        {"HYDM", 1},        {"HYMC", 1},        {"JJLX", 1},
    {"JJLXMC", 1},      {"GSGBZE", 3},      {"BSRXM", 1},       {"SFTDHY", 1},      {"XSJGDM", 1},
    {"DWLSGX_DM", 1},   {"ZGSWSKFJ_DM", 1}, {"SSGLY_DM", 1},    {"NJBABZ", 0},      {"NJLQBABZ", 0},
    {"GXBZ", 0},        {"LXR", 1},         {"QQHM", 1},        {"DLFWDQSJ", 1},    {"SFZDGS", 0},
    {"DJXHGHBZ", 0},    {"FBMSBBABZ", 0},   {"KJYWRBM_OLD", 1}, {"SWGLM", 1},       {"SFTFDW", 0},
    {"ZGSWSKFJ_MC", 1}, {"KZZTDJLX_DM", 1}, {"KZZTDJLX_MC", 1}, {"DJRQ", 1},        {"JDXZDM", 1},
    {"YHM", 1},         {"ZCLY", 1},        {"GXSJ", 1},        {"SFSS", 0},        {"REGISTETIME", 1},
    {"FBMSBSFQY", 0},   {"BMBH", 1},        {"BMMC", 1},        {"BZ", 1},
};

TEST(KjywrInfo, PublishesEveryStoredPropertyWithItsType) {
  ComPtr<vv::IKjywrInfo> info = vv::Make<TKjywrInfo>();
  for (const StoredProp& p : kStoredProps) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(info->HasProp(p.name));
    EXPECT_EQ(info->GetPropDataTypeByName(p.name), p.typeCode);
    // Each type gets a value that survives as text: the amount is given with two decimals because
    // it is shown that way, and the text holds a multi-byte character and a quote.
    std::string value = p.typeCode == 0 ? "7" : p.typeCode == 3 ? "12.50" : "值'1";
    info->SetPropTextByName(p.name, value);
    EXPECT_EQ(info->GetPropTextByName(p.name), value);
  }
  // The columns that carry another name are not properties of the record.
  for (const char* column : {"NSRSBH", "DZ", "DH", "HY", "DJZCLX", "DLB_LXR", "SFSSGS"})
    EXPECT_FALSE(info->HasProp(column)) << column;
}

// The store builds its column lists in the order of the record's stored fields,
// so the record lists them in that order, first and without gaps; the further
// state that no column holds comes after them.
TEST(KjywrInfo, ListsTheStoredPropertiesFirstInTheirTableOrderThenTheFurtherState) {
  constexpr const char* kFurther[] = {"OnlineFlag", "DJXHFlag", "BTFDWList", "DownloadFlag",
                                      "RegionCode", "NSRZT_MC", "HDXXTime", "EnterMark", "ReRegMark"};
  ComPtr<vv::IKjywrInfo> info = vv::Make<TKjywrInfo>();
  constexpr int kStored = static_cast<int>(std::size(kStoredProps));
  // A fixed number, so that dropping a field from both the record and the table above does not go
  // unnoticed.
  ASSERT_EQ(kStored, 54);
  // 54 stored and 9 further properties make 63, and nothing else may be published.
  ASSERT_EQ(info->GetPropCount(), kStored + static_cast<int>(std::size(kFurther)));
  for (int i = 0; i < kStored; ++i) {
    EXPECT_EQ(info->GetPropName(i), kStoredProps[i].name) << "stored field " << i + 1;
    EXPECT_EQ(info->GetPropDataType(i), kStoredProps[i].typeCode) << kStoredProps[i].name;
    // The lookup by name must be the inverse of the lookup by position.
    EXPECT_EQ(info->IndexOfProp(kStoredProps[i].name), i) << kStoredProps[i].name;
  }
  // Further state starts right after the stored fields: OnlineFlag is at 54 and HDXXTime at 54 + 6
  // = 60.
  for (int i = 0; i < static_cast<int>(std::size(kFurther)); ++i)
    EXPECT_EQ(info->GetPropName(kStored + i), kFurther[i]);
}

TEST(KjywrInfo, NewRecordHasNoIdAndIsNotValid) {
  ComPtr<vv::IKjywrInfo> info = vv::Make<TKjywrInfo>();
  // -1 means that no id has been given yet; Save refuses a record in this state.
  EXPECT_EQ(info->GetPropTextByName("KJYWRID"), "-1");
  EXPECT_EQ(info->GetKJYWRID(), -1);
  EXPECT_FALSE(info->IsValid());
  EXPECT_FALSE(info->IsBranch());
}

TEST(KjywrInfo, TypedOperationsAndPropertiesShowTheSameState) {
  ComPtr<vv::IKjywrInfo> info = vv::Make<TKjywrInfo>();
  // Written in lower case on purpose: property names are matched without regard to case.
  info->SetPropTextByName("kjywrbm", "91310000A001");
  EXPECT_EQ(info->GetKJYWRBM(), "91310000A001");
  info->SetSWDJZH("310000A001");
  EXPECT_EQ(info->GetPropTextByName("SWDJZH"), "310000A001");

  info->SetValid(true);
  // The flag is held as an integer, so the typed setter shows up as the text "1", and setting "0"
  // by name turns IsValid off again.
  EXPECT_EQ(info->GetPropTextByName("YXBZ"), "1");
  info->SetPropTextByName("YXBZ", "0");
  EXPECT_FALSE(info->IsValid());

  info->SetPropTextByName("BMBH", "B01");
  info->SetPropTextByName("BMMC", "第一分部");
  EXPECT_TRUE(info->IsBranch());
  EXPECT_EQ(info->GetBranchCode(), "B01");
  EXPECT_EQ(info->GetBranchName(), "第一分部");

  info->SetPropTextByName("OnlineFlag", "1");
  EXPECT_TRUE(info->GetOnlineFlag());
  info->SetOnlineFlag(false);
  EXPECT_EQ(info->GetPropTextByName("OnlineFlag"), "0");

  info->SetDJXHFlag("Y");
  EXPECT_EQ(info->GetPropTextByName("DJXHFlag"), "Y");
  // The whole part counts days and the fraction is the time of day: 45292 is 2024-01-01, 64 days
  // later is March 5, and .5 is noon.
  info->SetHDXXTime(45356.5);  // 2024-03-05 12:00:00
  EXPECT_EQ(info->GetPropDataTypeByName("HDXXTime"), 6);
  EXPECT_EQ(info->GetPropTextByName("HDXXTime"), "2024-03-05 12:00:00");
}

TEST(KjywrInfo, AssignPropsCopiesStoredFieldsAndFurtherState) {
  ComPtr<vv::IKjywrInfo> source = vv::Make<TKjywrInfo>();
  source->SetKJYWRID(3);
  source->SetKJYWRBM("A001");
  source->SetPropTextByName("GSGBZE", "1234.5");
  source->SetDJXHFlag("N");
  source->SetBTFDWList("10001,10002");
  source->SetDownloadFlag(1);

  ComPtr<vv::IKjywrInfo> copy = vv::Make<TKjywrInfo>();
  // Copies values only; the two records stay separate objects, and even the id is taken over.
  copy->AssignProps(source.get());
  EXPECT_EQ(copy->GetKJYWRID(), 3);
  EXPECT_EQ(copy->GetKJYWRBM(), "A001");
  // Set as "1234.5" and read as "1234.50": amounts come back with two decimals.
  EXPECT_EQ(copy->GetPropTextByName("GSGBZE"), "1234.50");
  EXPECT_EQ(copy->GetDJXHFlag(), "N");
  EXPECT_EQ(copy->GetBTFDWList(), "10001,10002");
  EXPECT_EQ(copy->GetDownloadFlag(), 1);
}

// The record's texts share one block: whatever order they are written in, and
// however a text between others grows, shrinks or empties, every text reads back
// as last written, and a copy or a reset sees the same.
class KjywrInfoTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < info->GetPropCount(); ++i)
      if (info->GetPropDataType(i) == 1) names.push_back(info->GetPropName(i));  // 1: a text property
  }
  void Write(const std::string& name, const std::string& text) {
    info->SetPropTextByName(name, text);
    expected[name] = text;
  }
  // Every text property of record reads as expected (the empty text where none was written).
  void ExpectTexts(vv::IKjywrInfo& record) {
    for (const std::string& name : names) {
      auto it = expected.find(name);
      EXPECT_EQ(record.GetPropTextByName(name), it == expected.end() ? "" : it->second) << name;
    }
  }

  ComPtr<TKjywrInfo> info = vv::Make<TKjywrInfo>();
  std::vector<std::string> names;
  std::map<std::string, std::string> expected;
};

TEST_F(KjywrInfoTextsTest, EveryTextReadsAsLastWrittenWhateverTheOrder) {
  ASSERT_EQ(names.size(), 45u);
  struct Step {
    const char* name;
    std::string text;
  };
  struct Case {
    const char* what;
    bool everyInOrder;    // first every text in the order of the properties
    bool everyReversed;   // first every text, last property first
    std::vector<Step> then;
  };
  const std::string beyondReserve(5000, 'x');
  const Case cases[] = {
      {"in the order of the properties", true, false, {}},
      {"last property first", false, true, {}},
      {"a few, far apart, out of order", false, false,
       {{"BZ", "备注"}, {"KJYWRBM", "A001"}, {"NSRZT_MC", "正常"}, {"DZXX", "a@b.cn"}, {"KJYWRBM", ""}}},
      {"a text between others grows, shrinks and empties", true, false,
       {{"KJYWRMC", "上海市某某科技有限公司，名称更长了"}, {"DZXX", ""}, {"BZ", "短"}, {"KJYWRBM", "B"},
        {"DZXX", "again@b.cn"}, {"DJXHFlag", "Y"}}},
      {"a text beyond the first room, and one holding a NUL", false, false,
       {{"LXDZ", "地址"}, {"HYMC", beyondReserve}, {"BMMC", std::string("a\0b", 3)}, {"LXDZ", beyondReserve},
        {"HYMC", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    info = vv::Make<TKjywrInfo>();
    expected.clear();
    if (c.everyInOrder)
      for (const std::string& name : names) Write(name, name + "的值");
    if (c.everyReversed)
      for (auto it = names.rbegin(); it != names.rend(); ++it) Write(*it, *it + "的值");
    for (const auto& w : c.then) Write(w.name, w.text);
    ExpectTexts(*info);

    ComPtr<vv::IKjywrInfo> copy = vv::Make<TKjywrInfo>();
    copy->SetPropTextByName("BMBH", "只在副本里");
    copy->AssignProps(static_cast<vv::IKjywrInfo*>(info.get()));
    ExpectTexts(*copy);
  }
}

TEST_F(KjywrInfoTextsTest, TypedSettersAndTheHostsOwnTextsShareTheBlock) {
  for (const std::string& name : names) Write(name, name + "的值");
  info->SetLocationCode("310101");
  info->SetRegionSourceCode("13201060000");
  info->SetKJYWRBM("91310000A001");
  expected["KJYWRBM"] = "91310000A001";
  info->SetDJXHFlag("");
  expected["DJXHFlag"] = "";
  info->SetNSRZT_MC("注销");
  expected["NSRZT_MC"] = "注销";
  ExpectTexts(*info);
  EXPECT_EQ(info->GetLocationCode(), "310101");
  EXPECT_EQ(info->GetRegionSourceCode(), "13201060000");
  EXPECT_EQ(info->GetBranchCode(), "BMBH的值");
  EXPECT_TRUE(info->IsBranch());
}

TEST_F(KjywrInfoTextsTest, ResetRecordEmptiesEveryTextAndTheBlockServesAgain) {
  for (const std::string& name : names) Write(name, name + "的值");
  info->SetKJYWRID(8);
  info->SetHDXXTime(45356.5);
  info->ResetRecord();
  expected.clear();
  ExpectTexts(*info);
  EXPECT_EQ(info->GetKJYWRID(), -1);
  EXPECT_EQ(info->GetHDXXTime(), 0);
  EXPECT_FALSE(info->IsBranch());

  Write("BZ", "后写");
  Write("KJYWRBM", "先到");
  ExpectTexts(*info);
}

// A manager on a real database made with the host's base schema.
class KjywrInfosTest : public vvtest::HostDatabaseTest {
 protected:
  void SetUp() override {
    HostDatabaseTest::SetUp();
    manager = Manager();
    a = manager->AddCompany(1, "A001", "甲公司");
    b = manager->AddCompany(2, "B002", "乙公司");
    b->SetSWDJZH("310000B002");
    ASSERT_EQ(b->Save(0), 0);
    branch = manager->AddCompany(3, "A001", "甲公司");
  }

  // Another manager over the same database, as a later run of the host has it.
  ComPtr<KjywrInfoManager> Manager() {
    auto made = vv::Make<KjywrInfoManager>();
    // The manager gets the database through a callback that reads the fixture's db member, so a
    // manager made here must not be used after the fixture is gone.
    made->UseDatabase([this] { return ComPtr<vv::IDBMechanism>(db); });
    return made;
  }
  // The single value the query answers, read through another connection.
  std::string Column(const std::string& sql) { return vvtest::FreshConnection(db->Path()).Column(sql); }
  // std::stoi throws when the answer is not a number, so such a text cannot be mistaken for a
  // count.
  int Rows(const std::string& table) { return std::stoi(Column("SELECT COUNT(*) FROM " + table)); }

  ComPtr<KjywrInfoManager> manager;
  ComPtr<vv::IKjywrInfo> a, b, branch;
};

TEST_F(KjywrInfosTest, LookupsAnswerTheFirstMatchOrMinusOne) {
  ComPtr<vv::IKjywrInfos> all = manager->GetAll();
  EXPECT_EQ(all->IndexOfID(2), 1);
  EXPECT_EQ(all->IndexOfID(9), -1);
  // The code occurs at positions 0 and 2; the first one wins. The next line shows that codes,
  // unlike property names, are matched by exact case.
  EXPECT_EQ(all->IndexOfCode("A001"), 0);
  EXPECT_EQ(all->IndexOfCode("a001"), -1);
  EXPECT_EQ(all->IndexOf(branch.get()), 2);
  ComPtr<vv::IKjywrInfo> equalButOther = vv::Make<TKjywrInfo>();
  equalButOther->AssignProps(branch.get());
  // IndexOf compares objects, not contents: a copy with the same id and code is not found.
  EXPECT_EQ(all->IndexOf(equalButOther.get()), -1);
  // The key may be the tax number or the company code. b has different values for the two, so each
  // lookup tests one of them.
  EXPECT_EQ(all->GetByKey("310000B002"), b);
  EXPECT_EQ(all->GetByKey("B002"), b);
  EXPECT_FALSE(all->GetByKey("C003"));
  // With three records the last position is 2; a position past the end gives null instead of
  // raising.
  EXPECT_FALSE(all->Get(3));
}

TEST_F(KjywrInfosTest, FindByTaxNo_FillsTheListWithSharedRecords) {
  ComPtr<vv::IKjywrInfos> found;
  ASSERT_EQ(manager->FindByTaxNo(found, "A001", 1), 0);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->GetCount(), 2);
  EXPECT_EQ(found->Get(0), a);
  EXPECT_EQ(found->Get(1), branch);

  // A given list is emptied first; the empty number asks for every company.
  ASSERT_EQ(manager->FindByTaxNo(found, "", 0), 0);
  EXPECT_EQ(found->GetCount(), 3);
}

TEST_F(KjywrInfosTest, FindByTaxNo_FindsWhatAnotherWriterStored) {
  // A company the library's own store writes straight into the tables.
  ComPtr<vv::IDBCommand> c = db->NewCommand(nullptr);
  // Both rows are needed for a complete company: the company data and its registration, joined by
  // the id and the code.
  ASSERT_TRUE(c->ExecSQL("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, KJYWRMC, NSRSBH) VALUES(4, 'C003', '丙公司', 'C003');"
                         "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, YXBZ) VALUES(4, 'C003', 1)"))
      << c->GetLastError();
  ComPtr<vv::IKjywrInfos> found;
  ASSERT_EQ(manager->FindByTaxNo(found, "C003", 0), 0);
  ASSERT_EQ(found->GetCount(), 1);
  // The manager must read the tables again for this search, since the new company never passed
  // through it.
  EXPECT_EQ(found->Get(0)->GetKJYWRMC(), "丙公司");
  // The records read before are the same objects still.
  EXPECT_EQ(manager->GetAll()->Get(0), a);
  EXPECT_EQ(manager->GetAll()->GetCount(), 4);
}

TEST_F(KjywrInfosTest, FindByTaxNo_AnswersTheScriptedFailureAndLeavesTheList) {
  manager->findResult = -1;
  ComPtr<vv::IKjywrInfos> found;
  EXPECT_EQ(manager->FindByTaxNo(found, "A001", 0), -1);
  // The scripted result is answered before a list is made, so the caller's pointer stays null.
  EXPECT_FALSE(found);
}

TEST_F(KjywrInfosTest, GetMaxKJYWRID_IsTheLargestIdStored) {
  EXPECT_EQ(manager->GetMaxKJYWRID(), 3);
  // A new manager has added nothing itself, so its 3 can only come from the tables.
  EXPECT_EQ(Manager()->GetMaxKJYWRID(), 3);
  ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL("DELETE FROM KJYWRXXBMFB; DELETE FROM KJYWRXXB"));
  // The same manager answered 3 just before: the value follows the tables, and empty tables give 0
  // instead of an error.
  EXPECT_EQ(manager->GetMaxKJYWRID(), 0);
}

TEST_F(KjywrInfosTest, NewRecordsAndListsAreNotAmongTheLocalCompanies) {
  ComPtr<vv::IKjywrInfo> fresh = manager->NewKjywrInfo();
  ComPtr<vv::IKjywrInfos> list = manager->NewKjywrInfos();
  EXPECT_EQ(fresh->GetKJYWRID(), -1);
  EXPECT_EQ(list->GetCount(), 0);
  // Making a record does not register it. It joins the local companies only when it is saved.
  EXPECT_EQ(manager->GetAll()->GetCount(), 3);
  EXPECT_EQ(manager->GetAll()->IndexOf(fresh.get()), -1);
}

// Each stored property lands in its column, under the column's own name where it
// has one, and comes back to a record of a later run.
TEST_F(KjywrInfosTest, Save_WritesTheFieldTablesColumnsAndALaterRunReadsThemBack) {
  struct Case {
    const char* prop;
    const char* value;
    const char* sql;     // the stored value, read through another connection
    const char* stored;  // what it answers
  };
  // Two entries look different in the table: the amount is stored as a number, so 1234.50 reads as
  // 1234.5, and typeof shows that SBMS is an integer and not the text "1". HDXXTime is kept in the
  // column GXSJ. The quote in the address must arrive unchanged.
  const Case cases[] = {
      {"KJYWRMC", "丁公司", "SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRBM = 'D004'", "丁公司"},
      {"SWDJZH", "310000D004", "SELECT NSRSBH FROM KJYWRXXB WHERE KJYWRBM = 'D004'", "310000D004"},
      {"LXDZ", "上海市'路", "SELECT DZ FROM KJYWRXXB WHERE KJYWRBM = 'D004'", "上海市'路"},
      {"JJLX", "171", "SELECT DJZCLX FROM KJYWRXXB WHERE KJYWRBM = 'D004'", "171"},
      {"LXR", "张三", "SELECT DLB_LXR FROM KJYWRXXB WHERE KJYWRBM = 'D004'", "张三"},
      {"GSGBZE", "1234.50", "SELECT GSGBZE FROM KJYWRXXB WHERE KJYWRBM = 'D004'", "1234.5"},
      {"SBMS", "1", "SELECT SBMS || '/' || typeof(SBMS) FROM KJYWRXXBMFB WHERE KJYWRID = 4", "1/integer"},
      {"BMBH", "B01", "SELECT BMBH FROM KJYWRXXBMFB WHERE KJYWRID = 4", "B01"},
      {"HDXXTime", "2024-03-05 12:00:00", "SELECT GXSJ FROM KJYWRXXB WHERE KJYWRBM = 'D004'", "2024-03-05 12:00:00"},
  };
  ComPtr<vv::IKjywrInfo> d = manager->NewKjywrInfo();
  // The caller chooses the id; 4 is the next after the fixture's three and is what the queries on
  // KJYWRXXBMFB select by.
  d->SetKJYWRID(4);
  d->SetKJYWRBM("D004");
  d->SetValid(true);
  for (const Case& c : cases) d->SetPropTextByName(c.prop, c.value);
  ASSERT_EQ(d->Save(0), 0) << d->GetErrorInfo()->GetErrorMsg();

  // Made after the save, so this manager has only the tables to read from and does not share the
  // record d.
  ComPtr<KjywrInfoManager> laterRun = Manager();
  ComPtr<vv::IKjywrInfo> later = laterRun->GetAll()->GetByKey("D004");
  ASSERT_TRUE(later);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prop);
    EXPECT_EQ(Column(c.sql), c.stored);
    EXPECT_EQ(later->GetPropTextByName(c.prop), c.value);
  }
  EXPECT_EQ(Rows("KJYWRXXB"), 3);  // A001 (with its branch), B002, D004
  EXPECT_EQ(Rows("KJYWRXXBMFB"), 4);
}

TEST_F(KjywrInfosTest, Save_OfAStoredRegistrationUpdatesItsRowsInPlace) {
  // Only a is renamed here. The name lives in the company row shared with branch, so the second
  // registration needs no row change of its own.
  a->SetKJYWRMC("甲公司（改）");
  ASSERT_EQ(a->Save(0), 0);
  // A second save through the other entry point must update as well: inserting would raise the
  // counts of 2 and 3.
  ASSERT_EQ(a->SaveWithParams(""), 0);
  EXPECT_EQ(Rows("KJYWRXXB"), 2);
  EXPECT_EQ(Rows("KJYWRXXBMFB"), 3);
  EXPECT_EQ(Column("SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRBM = 'A001'"), "甲公司（改）");
  EXPECT_EQ(manager->GetAll()->GetCount(), 3);
}

// A company that takes a new code (a new taxpayer number) keeps its company row,
// and its other registrations follow it.
TEST_F(KjywrInfosTest, Save_WithANewCodeTakesTheCompanyRowAndItsRegistrationsAlong) {
  // The row has to be found by what is stored, because the record no longer carries the old code.
  // An insert under the new code would leave 3 company rows and keep branch on A001.
  a->SetKJYWRBM("A001NEW");
  ASSERT_EQ(a->Save(0), 0) << a->GetErrorInfo()->GetErrorMsg();
  EXPECT_EQ(Rows("KJYWRXXB"), 2);
  EXPECT_EQ(Column("SELECT COUNT(*) FROM KJYWRXXB WHERE KJYWRBM = 'A001'"), "0");
  // The 2 are a and branch, although only a was saved.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM KJYWRXXBMFB WHERE KJYWRBM = 'A001NEW'"), "2");
}

// The list follows the database: a save inside a transaction that rolls back
// leaves no record behind.
TEST_F(KjywrInfosTest, Save_InsideATransactionThatRollsBack_LeavesNeitherRowsNorRecord) {
  ComPtr<vv::IKjywrInfo> d = manager->NewKjywrInfo();
  d->SetKJYWRID(4);
  d->SetKJYWRBM("D004");
  // Save has to work inside the caller's transaction without ending it; a commit of its own would
  // make the Rollback below come too late.
  db->BeginTrans();
  ASSERT_EQ(d->Save(0), 0);
  // Inside the transaction the saved record already counts: 3 + 1 = 4. After the rollback the
  // manager has to drop it again, although no call told the manager so.
  EXPECT_EQ(manager->GetAll()->GetCount(), 4);
  db->Rollback();
  EXPECT_EQ(manager->GetAll()->GetCount(), 3);
  EXPECT_EQ(manager->GetAll()->IndexOfID(4), -1);
  EXPECT_EQ(Rows("KJYWRXXBMFB"), 3);
}

TEST_F(KjywrInfosTest, Save_Refused_AnswersMinusOneWithTheReasonAndWritesNothing) {
  ComPtr<vv::IDBCommand> c = db->NewCommand(nullptr);
  // The trigger sits on the registration table, so the company row can be written before the
  // refusal and must then be taken back.
  ASSERT_TRUE(c->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON KJYWRXXBMFB BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  struct Case {
    const char* name;
    int id;
    const char* code;
    const char* reason;
  };
  // The first two cases are stopped by the check for an id and a code, which has one message for
  // both; only the third reaches the trigger and brings back the database's own reason.
  for (const Case& k : {Case{"no id", -1, "D004", "编码为空"}, Case{"no code", 4, "", "编码为空"},
                        Case{"refused row", 4, "D004", "refused"}}) {
    SCOPED_TRACE(k.name);
    ComPtr<vv::IKjywrInfo> d = manager->NewKjywrInfo();
    d->SetKJYWRID(k.id);
    d->SetKJYWRBM(k.code);
    EXPECT_EQ(d->Save(0), -1);
    EXPECT_NE(d->GetErrorInfo()->GetErrorMsg().find(k.reason), std::string::npos) << d->GetErrorInfo()->GetErrorMsg();
    EXPECT_EQ(Rows("KJYWRXXB"), 2) << "the company row of the refused registration is undone";
    // A refused record must not enter the list either, or the list would show a company the tables
    // do not have.
    EXPECT_EQ(manager->GetAll()->GetCount(), 3);
  }
  EXPECT_FALSE(db->InTransaction());
}

TEST_F(KjywrInfosTest, Save_WithoutADatabase_Fails) {
  // Made without UseDatabase, unlike the managers from the fixture's helper.
  ComPtr<KjywrInfoManager> lone = vv::Make<KjywrInfoManager>();
  ComPtr<vv::IKjywrInfo> d = lone->NewKjywrInfo();
  d->SetKJYWRID(1);
  d->SetKJYWRBM("A001");
  EXPECT_EQ(d->Save(0), -1);
  EXPECT_NE(d->GetErrorInfo()->GetErrorMsg().find("数据库"), std::string::npos);
  // Save reports the missing database as -1 with a reason on the record, while AddCompany, which
  // returns the record itself, raises instead.
  EXPECT_THROW(lone->AddCompany(1, "A001", "甲公司"), std::runtime_error);
}

TEST_F(KjywrInfosTest, LoadByKJYWRID_TakesTheStoredColumnsOrLeavesTheRecord) {
  ComPtr<KjywrInfoManager> later = Manager();
  ComPtr<vv::IKjywrInfo> record = later->NewKjywrInfo();
  // Only the id is set; code, tax number and validity below must all come from the row.
  record->SetKJYWRID(2);
  ASSERT_EQ(record->LoadByKJYWRID(), 0) << record->GetErrorInfo()->GetErrorMsg();
  EXPECT_EQ(record->GetKJYWRBM(), "B002");
  EXPECT_EQ(record->GetSWDJZH(), "310000B002");
  EXPECT_TRUE(record->IsValid());

  record->SetKJYWRID(9);
  EXPECT_EQ(record->LoadByKJYWRID(), -1);
  EXPECT_EQ(record->GetErrorInfo()->GetErrorMsg(), "未找到扣缴义务人ID为9的企业。");
  // A failed load changes nothing: the record keeps B002 from the earlier load, though its id is
  // now 9.
  EXPECT_EQ(record->GetKJYWRBM(), "B002");
}

TEST_F(KjywrInfosTest, Reload_ReadsTheTablesAgainKeepingTheRecordObjects) {
  // Both changes go past the manager: one row gets a new name and one registration disappears.
  ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL("UPDATE KJYWRXXB SET KJYWRMC = '乙' WHERE KJYWRBM = 'B002';"
                                               "DELETE FROM KJYWRXXBMFB WHERE KJYWRID = 3"));
  ASSERT_EQ(manager->Reload(), 0);
  ComPtr<vv::IKjywrInfos> all = manager->GetAll();
  ASSERT_EQ(all->GetCount(), 2);
  // Known ids keep their objects, so a pointer such as b that a caller already holds shows the new
  // name after Reload. A vanished registration only leaves the list; branch itself stays usable
  // through its own reference.
  EXPECT_EQ(all->Get(1), b);
  EXPECT_EQ(b->GetKJYWRMC(), "乙");
  EXPECT_EQ(all->IndexOf(branch.get()), -1);
}

// A number reads its own registrations: a row elsewhere that cannot be read
// stops the whole list, never the lookup of another company, and the whole list
// is not read for it.
TEST_F(KjywrInfosTest, FindByTaxNo_ReadsThatNumbersRegistrationsOnly) {
  ComPtr<KjywrInfoManager> later = Manager();
  ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL("INSERT INTO KJYWRXXB(KJYWRID, KJYWRBM, NSRSBH) VALUES(4, 'D004', 'D004');"
                                               "INSERT INTO KJYWRXXBMFB(KJYWRID, KJYWRBM, SBMS) VALUES(4, 'D004', 'x')"));
  struct Case {
    const char* taxNo;
    std::vector<int> ids;
  };
  const Case cases[] = {{"A001", {1, 3}}, {"310000B002", {2}}, {"B002", {2}}, {"C003", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taxNo);
    ComPtr<vv::IKjywrInfos> found;
    ASSERT_EQ(later->FindByTaxNo(found, c.taxNo, 1), 0) << later->LastError();
    std::vector<int> ids;
    for (int i = 0; i < found->GetCount(); ++i) ids.push_back(found->Get(i)->GetKJYWRID());
    EXPECT_EQ(ids, c.ids);
  }
  EXPECT_FALSE(later->store->Loaded());
  ComPtr<vv::IKjywrInfos> every;
  EXPECT_EQ(later->FindByTaxNo(every, "", 1), -1) << "the unreadable registration stops the whole list";
  EXPECT_FALSE(later->LastError().empty());

  // A record already read is the one answered.
  ComPtr<vv::IKjywrInfos> byNumber;
  ASSERT_EQ(manager->FindByTaxNo(byNumber, "310000B002", 1), 0);
  ASSERT_EQ(byNumber->GetCount(), 1);
  EXPECT_EQ(byNumber->Get(0), b);
}

// The host's attach reads the company of the smallest id, not the whole list.
TEST_F(KjywrInfosTest, FirstCompany_IsTheSmallestIdAndLeavesTheListUnread) {
  ComPtr<KjywrInfoManager> later = Manager();
  ComPtr<vv::IKjywrInfo> first;
  ASSERT_EQ(later->FirstCompany(first), 0) << later->LastError();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetKJYWRID(), 1);
  EXPECT_EQ(first->GetKJYWRMC(), "甲公司");
  EXPECT_FALSE(later->store->Loaded());
  EXPECT_EQ(later->GetAll()->Get(0), first) << "the whole list, once read, holds the same record";

  ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL("DELETE FROM KJYWRXXBMFB"));
  ASSERT_EQ(Manager()->FirstCompany(first), 0);
  EXPECT_FALSE(first);
}

// Stored values the list cannot take as they stand: GXSJ (the once-a-day limit)
// that is empty or no date-time reads as not yet updated, and a company row's
// KJYWRID that is no whole number (the registration's own id is the one read)
// neither stops the list nor becomes the largest id.
TEST_F(KjywrInfosTest, StoredValuesThatDoNotRead_TheListStillComes) {
  const vv::TDateTime kMarch5 = vv::EncodeDate(2024, 3, 5) + vv::EncodeTime(12, 0, 0);
  struct Case {
    const char* name;
    const char* sql;
    vv::TDateTime time;  // A001's HDXXTime
  };
  const Case cases[] = {
      {"GXSJ a date-time", "UPDATE KJYWRXXB SET GXSJ = '2024-03-05 12:00:00' WHERE KJYWRBM = 'A001'", kMarch5},
      {"GXSJ empty", "UPDATE KJYWRXXB SET GXSJ = '' WHERE KJYWRBM = 'A001'", 0},
      {"GXSJ digits only", "UPDATE KJYWRXXB SET GXSJ = '20190301120000' WHERE KJYWRBM = 'A001'", 0},
      {"GXSJ NULL", "UPDATE KJYWRXXB SET GXSJ = NULL WHERE KJYWRBM = 'A001'", 0},
      {"a company row's KJYWRID no whole number", "UPDATE KJYWRXXB SET KJYWRID = 'x1' WHERE KJYWRBM = 'B002'", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db->NewCommand(nullptr)->ExecSQL(c.sql));
    ComPtr<KjywrInfoManager> later = Manager();
    ASSERT_EQ(later->Reload(), 0);
    ComPtr<vv::IKjywrInfos> all = later->GetAll();
    ASSERT_EQ(all->GetCount(), 3) << later->LastError();
    EXPECT_NEAR(all->Get(all->IndexOfID(1))->GetHDXXTime(), c.time, 1e-9);
    EXPECT_EQ(all->Get(all->IndexOfID(2))->GetKJYWRBM(), "B002");
    EXPECT_EQ(later->GetMaxKJYWRID(), 3) << "a text id is no id: the next company's would clash";
    ComPtr<vv::IKjywrInfo> record = later->NewKjywrInfo();
    record->SetKJYWRID(1);
    EXPECT_EQ(record->LoadByKJYWRID(), 0) << record->GetErrorInfo()->GetErrorMsg();
    EXPECT_NEAR(record->GetHDXXTime(), c.time, 1e-9);
  }
}

TEST_F(KjywrInfosTest, SaveAll_StoresEveryLocalCompany) {
  // A company's registrations share its row: each of them carries the new name.
  a->SetKJYWRMC("甲");
  branch->SetKJYWRMC("甲");
  b->SetKJYWRMC("乙");
  ASSERT_EQ(manager->SaveAll(), 0);
  // The inner query sorts by code so that the joined text has a fixed order, A001 before B002.
  // Three saved registrations give two names, because a and branch write the same row.
  EXPECT_EQ(Column("SELECT group_concat(KJYWRMC, ',') FROM (SELECT KJYWRMC FROM KJYWRXXB ORDER BY KJYWRBM)"),
            "甲,乙");
}

}  // namespace
