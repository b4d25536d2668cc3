/*
 * Drives a registration-info object and two plain value holders through their interfaces and
 * checks what they answer. The fixture makes a new TDKDJRegInfo for each test and drops it before
 * the frame beneath it is taken down. The object and its revenue list share state: the extended
 * text and file are read and written through either one, and some modes set on the object pass on
 * to the list. Clear therefore has to reach both, while most of the entered values and the
 * callback survive it.
 */
#include <gtest/gtest.h>

#include "tests/common/frame_fixture.h"
#include "withholding/dkdj_reg_info.h"

namespace {

using vv::ComPtr;
using vv::IDKDJRegInfo;

class DKDJRegInfoTest : public vvtest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    info = vv::Make<vv::TDKDJRegInfo>();
  }
  void TearDown() override {
    // Dropped before the base TearDown, so the object and its list are released while the frame is
    // still up.
    info = nullptr;
    FrameTest::TearDown();
  }

  ComPtr<IDKDJRegInfo> info;
};

TEST_F(DKDJRegInfoTest, NewInformation_OwnsOneEmptyRevenueList) {
  EXPECT_EQ(info->GetRegMode(), 0);
  ComPtr<vv::IRevenueInfos> list = info->GetRevenueInfoList();
  ASSERT_TRUE(list);
  // The same pointer twice: the getter hands out the one owned list, so changes made through it
  // are seen by the next caller.
  EXPECT_EQ(list.get(), info->GetRevenueInfoList().get());
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_FALSE(info->GetFlag());
  EXPECT_EQ(info->GetText5(), "");
  EXPECT_FALSE(info->GetData());
}

TEST_F(DKDJRegInfoTest, SetRegMode_OnlyTheListsModesReachTheList) {
  struct Case {
    const char* name;
    int value;
    int listMode;  // the list's mode afterwards, starting from 1
  };
  const Case kCases[] = {{"Network", 0, 0}, {"Media", 1, 1}, {"Other", 2, 1}, {"Negative", -1, 1}};
  for (const Case& c : kCases) {
    // Puts the list back to 1, because the Network case leaves it at 0. With 2 the object then
    // answers 2 while the list stays at 1.
    info->GetRevenueInfoList()->SetRegMode(1);
    info->SetRegMode(c.value);
    EXPECT_EQ(info->GetRegMode(), c.value) << c.name;
    EXPECT_EQ(info->GetRevenueInfoList()->GetRegMode(), c.listMode) << c.name;
  }
  // Object and list now disagree (2 against 1), so Clear has to reset both modes.
  info->SetRegMode(2);
  info->Clear();
  EXPECT_EQ(info->GetRegMode(), 0);
  EXPECT_EQ(info->GetRevenueInfoList()->GetRegMode(), 0);
}

TEST_F(DKDJRegInfoTest, ExtTextAndRegFile_LiveInTheOwnedList) {
  info->SetExtText("dzbszh");
  info->SetRegFile("/media/reg.dat");
  EXPECT_EQ(info->GetRevenueInfoList()->GetExtText(), "dzbszh");
  EXPECT_EQ(info->GetRevenueInfoList()->GetRegFile(), "/media/reg.dat");
  // Written behind the object's back: its getter has to read the list and not a copy kept at
  // SetExtText.
  info->GetRevenueInfoList()->SetExtText("other");
  EXPECT_EQ(info->GetExtText(), "other");
  EXPECT_EQ(info->GetRegFile(), "/media/reg.dat");
}

TEST_F(DKDJRegInfoTest, Clear_ResetsModeListAndText1_KeepsTheEnteredValues) {
  int calls = 0;
  info->SetRegMode(1);
  info->SetRegFile("/media/reg.dat");
  info->SetExtText("x");
  info->GetRevenueInfoList()->Add("A");
  info->SetText1("t1");
  info->SetFlag(true);
  info->SetText2("91310000MA1");
  info->SetText3("某某公司");
  info->SetText4("t4");
  info->SetText5("secret");
  info->SetData([&](ComPtr<vv::IKjywrInfos>, ComPtr<vv::IKjywrInfo>&) { ++calls; });
  info->Clear();
  EXPECT_EQ(info->GetRegMode(), 0);
  EXPECT_EQ(info->GetRevenueInfoList()->GetCount(), 0);
  EXPECT_EQ(info->GetRegFile(), "");
  EXPECT_EQ(info->GetExtText(), "");
  EXPECT_EQ(info->GetText1(), "");
  EXPECT_TRUE(info->GetFlag());
  EXPECT_EQ(info->GetText2(), "91310000MA1");
  EXPECT_EQ(info->GetText3(), "某某公司");
  EXPECT_EQ(info->GetText4(), "t4");
  EXPECT_EQ(info->GetText5(), "secret");
  vv::TSelectCompanyEvent select = info->GetData();
  ASSERT_TRUE(select);
  ComPtr<vv::IKjywrInfo> chosen;
  // The callback ignores its arguments, so null will do; the count shows that the stored function
  // still runs after Clear.
  select(nullptr, chosen);
  EXPECT_EQ(calls, 1);
}

TEST_F(DKDJRegInfoTest, Release_ReleasesTheOwnedList) {
  ComPtr<vv::IRevenueInfos> list = info->GetRevenueInfoList();
  info = nullptr;
  // AddRef answers the new count: the test's own reference plus this one make 2, so the object has
  // given up its share. The Release below balances it.
  EXPECT_EQ(list->AddRef(), 2);
  list->Release();
}

TEST(SecurityInfo, StoresAndAnswersEveryField) {
  ComPtr<vv::ISecurityInfo> s = vv::Make<vv::TSecurityInfo>();
  EXPECT_EQ(s->GetText1(), "");
  EXPECT_EQ(s->GetData1(), 0u);
  EXPECT_EQ(s->GetData2(), 0u);
  s->SetText1("a");
  s->SetText2("b");
  s->SetText3("c");
  // Both values need more than 32 bits, so a cut to the lower half in the setter or the getter
  // would show.
  s->SetData1(0x0123456789ABCDEFull);
  s->SetData2(0xFFFFFFFF00000001ull);
  EXPECT_EQ(s->GetText1(), "a");
  EXPECT_EQ(s->GetText2(), "b");
  EXPECT_EQ(s->GetText3(), "c");
  EXPECT_EQ(s->GetData1(), 0x0123456789ABCDEFull);
  EXPECT_EQ(s->GetData2(), 0xFFFFFFFF00000001ull);
}

TEST(SwitchInfo, StoresAndAnswersEveryField) {
  ComPtr<vv::ISwitchInfo> s = vv::Make<vv::TSwitchInfo>();
  EXPECT_EQ(s->GetText4(), "");
  s->SetText1("1");
  s->SetText2("2");
  s->SetText3("3");
  s->SetText4("4");
  EXPECT_EQ(s->GetText1() + s->GetText2() + s->GetText3() + s->GetText4(), "1234");
}

}  // namespace
