#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "frame/host/kjywr_intf.h"
#include "hostapp/kjywr_info.h"

namespace {

using vv::ComPtr;
using vvhost::KjywrInfoManager;
using vvhost::TKjywrInfo;
using vvhost::TKjywrInfos;

// Every stored property of the company tables, with the type code it must answer:
// the columns written bare are integers (0), the amount is a Currency (3), the
// rest texts (1).
struct StoredProp {
  const char* name;
  int typeCode;
};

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
  ASSERT_EQ(kStored, 54);
  ASSERT_EQ(info->GetPropCount(), kStored + static_cast<int>(std::size(kFurther)));
  for (int i = 0; i < kStored; ++i) {
    EXPECT_EQ(info->GetPropName(i), kStoredProps[i].name) << "stored field " << i + 1;
    EXPECT_EQ(info->GetPropDataType(i), kStoredProps[i].typeCode) << kStoredProps[i].name;
    EXPECT_EQ(info->IndexOfProp(kStoredProps[i].name), i) << kStoredProps[i].name;
  }
  for (int i = 0; i < static_cast<int>(std::size(kFurther)); ++i)
    EXPECT_EQ(info->GetPropName(kStored + i), kFurther[i]);
}

TEST(KjywrInfo, NewRecordHasNoIdAndIsNotValid) {
  ComPtr<vv::IKjywrInfo> info = vv::Make<TKjywrInfo>();
  EXPECT_EQ(info->GetPropTextByName("KJYWRID"), "-1");
  EXPECT_EQ(info->GetKJYWRID(), -1);
  EXPECT_FALSE(info->IsValid());
  EXPECT_FALSE(info->IsBranch());
}

TEST(KjywrInfo, TypedOperationsAndPropertiesShowTheSameState) {
  ComPtr<vv::IKjywrInfo> info = vv::Make<TKjywrInfo>();
  info->SetPropTextByName("kjywrbm", "91310000A001");
  EXPECT_EQ(info->GetKJYWRBM(), "91310000A001");
  info->SetSWDJZH("310000A001");
  EXPECT_EQ(info->GetPropTextByName("SWDJZH"), "310000A001");

  info->SetValid(true);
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
  copy->AssignProps(source.get());
  EXPECT_EQ(copy->GetKJYWRID(), 3);
  EXPECT_EQ(copy->GetKJYWRBM(), "A001");
  EXPECT_EQ(copy->GetPropTextByName("GSGBZE"), "1234.50");
  EXPECT_EQ(copy->GetDJXHFlag(), "N");
  EXPECT_EQ(copy->GetBTFDWList(), "10001,10002");
  EXPECT_EQ(copy->GetDownloadFlag(), 1);
}

class KjywrInfosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = manager->AddCompany(1, "A001", "甲公司");
    b = manager->AddCompany(2, "B002", "乙公司");
    b->SetSWDJZH("310000B002");
    branch = manager->AddCompany(3, "A001", "甲公司");
  }

  ComPtr<KjywrInfoManager> manager = vv::Make<KjywrInfoManager>();
  ComPtr<vv::IKjywrInfo> a, b, branch;
};

TEST_F(KjywrInfosTest, LookupsAnswerTheFirstMatchOrMinusOne) {
  ComPtr<vv::IKjywrInfos> all = manager->GetAll();
  EXPECT_EQ(all->IndexOfID(2), 1);
  EXPECT_EQ(all->IndexOfID(9), -1);
  EXPECT_EQ(all->IndexOfCode("A001"), 0);
  EXPECT_EQ(all->IndexOfCode("a001"), -1);
  EXPECT_EQ(all->IndexOf(branch.get()), 2);
  ComPtr<vv::IKjywrInfo> equalButOther = vv::Make<TKjywrInfo>();
  equalButOther->AssignProps(branch.get());
  EXPECT_EQ(all->IndexOf(equalButOther.get()), -1);
  EXPECT_EQ(all->GetByKey("310000B002"), b);
  EXPECT_EQ(all->GetByKey("B002"), b);
  EXPECT_FALSE(all->GetByKey("C003"));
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
  EXPECT_EQ(manager->Calls(), (std::vector<std::string>{"FindByTaxNo(A001, 1)", "FindByTaxNo(, 0)"}));
}

TEST_F(KjywrInfosTest, FindByTaxNo_AnswersTheScriptedFailureAndLeavesTheList) {
  manager->findResult = -1;
  ComPtr<vv::IKjywrInfos> found;
  EXPECT_EQ(manager->FindByTaxNo(found, "A001", 0), -1);
  EXPECT_FALSE(found);
}

TEST_F(KjywrInfosTest, GetMaxKJYWRID_IsTheLargestIdInUse) {
  EXPECT_EQ(manager->GetMaxKJYWRID(), 3);
  EXPECT_EQ(vv::Make<KjywrInfoManager>()->GetMaxKJYWRID(), 0);
}

TEST_F(KjywrInfosTest, NewRecordsAndListsAreNotAmongTheLocalCompanies) {
  ComPtr<vv::IKjywrInfo> fresh = manager->NewKjywrInfo();
  ComPtr<vv::IKjywrInfos> list = manager->NewKjywrInfos();
  EXPECT_EQ(fresh->GetKJYWRID(), -1);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(manager->GetAll()->GetCount(), 3);
  EXPECT_EQ(manager->GetAll()->IndexOf(fresh.get()), -1);
}

}  // namespace
