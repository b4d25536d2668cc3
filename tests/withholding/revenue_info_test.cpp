/*
 * Checks one rule-file record and the list that keys such records by name. The record tests cover
 * its published properties, its raw XML text and the state that Clear leaves. The list tests share
 * a fixture that makes a new list for each test, and they compare two views of it: the slots read
 * by position and the answers of the lookups. Both views must agree after slots are added,
 * replaced, renamed or removed. The remaining tests fix the bounds, the reference each slot holds
 * and the notifications.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/exceptions.h"
#include "frame/text/dates.h"
#include "tests/common/frame_fixture.h"
#include "withholding/revenue_info.h"

namespace {

using vv::ComPtr;
using vv::IRevenueInfo;
using vv::IRevenueInfos;
using vv::ItemNotification;

// --- one rule file ---------------------------------------------------------------

TEST(RevenueInfo, NewItem_StartsEmptyAndZero) {
  ComPtr<IRevenueInfo> item = vv::Make<vv::TRevenueInfo>();
  EXPECT_EQ(item->GetName(), "");
  EXPECT_EQ(item->GetLXID(), "");
  EXPECT_EQ(item->GetMD5BM(), "");
  EXPECT_STREQ(item->GetXMLWJ(), "");
  // A new record has use type 0 and times of 0.0, while Clear sets use type 1 and the smallest
  // date. The two states differ, so code must not take a cleared record for a new one.
  EXPECT_EQ(item->GetSYLX(), 0);
  EXPECT_EQ(item->GetGXSJ(), 0.0);
  EXPECT_EQ(item->GetNewGXSJ(), 0.0);
}

TEST(RevenueInfo, PublishedProperties_InTheirOrderAndReadAndWrittenAsText) {
  ComPtr<IRevenueInfo> item = vv::Make<vv::TRevenueInfo>();
  // The position matters as well as the name: GetPropText(5) further down reads NewGXSJ because it
  // is the sixth entry here.
  const char* kNames[] = {"Name", "LXID", "GXSJ", "SYLX", "MD5BM", "NewGXSJ"};
  ASSERT_EQ(item->GetPropCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(item->GetPropName(i), kNames[i]) << i;
  // The raw XML has its own getter and setter but is no published property, so code that walks the
  // properties does not meet it.
  EXPECT_FALSE(item->HasProp("XMLWJ"));

  // The lower-case "name" shows that a property is found whatever the case of its letters.
  item->SetPropTextByName("name", "扣缴规则");
  item->SetPropTextByName("LXID", "1001");
  item->SetPropTextByName("GXSJ", "2023-04-05 06:07:08");
  item->SetPropTextByName("SYLX", "3");
  item->SetPropTextByName("MD5BM", "abc");
  item->SetPropTextByName("NewGXSJ", "2024-01-02 03:04:05");
  EXPECT_EQ(item->GetName(), "扣缴规则");
  EXPECT_EQ(item->GetLXID(), "1001");
  // The comparison is exact, so the parsed text must give the same double as the encoded day plus
  // the encoded fraction of a day.
  EXPECT_EQ(item->GetGXSJ(), vv::EncodeDate(2023, 4, 5) + vv::EncodeTime(6, 7, 8));
  EXPECT_EQ(item->GetSYLX(), 3);
  EXPECT_EQ(item->GetMD5BM(), "abc");
  EXPECT_EQ(item->GetPropText(5), "2024-01-02 03:04:05");
  EXPECT_EQ(item->GetPropTextByName("GXSJ"), "2023-04-05 06:07:08");
}

TEST(RevenueInfo, XMLWJ_KeptByteForByte) {
  // GBK bytes of "<a>中</a>" plus bytes that are no valid UTF-8: nothing may transcode them.
  const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xD6\xD0\x80\xFF</a>";
  ComPtr<IRevenueInfo> item = vv::Make<vv::TRevenueInfo>();
  // The value passes as a C string and so ends at its first zero byte; the sample holds none.
  item->SetXMLWJ(gbk.c_str());
  EXPECT_EQ(std::string(item->GetXMLWJ()), gbk);
  // Null is accepted as "no text", and the getter then answers an empty string, not a null
  // pointer.
  item->SetXMLWJ(nullptr);
  EXPECT_STREQ(item->GetXMLWJ(), "");
}

TEST(RevenueInfo, Clear_EmptiesTextsSetsSmallestTimesAndUseTypeOne) {
  ComPtr<IRevenueInfo> item = vv::Make<vv::TRevenueInfo>();
  item->SetName("n");
  item->SetLXID("1001");
  item->SetMD5BM("d");
  item->SetXMLWJ("<a/>");
  item->SetGXSJ(45000);
  item->SetNewGXSJ(45001);
  item->SetSYLX(7);
  // Every field got a value other than its cleared one above, so a field that Clear skipped would
  // show below.
  item->Clear();
  EXPECT_EQ(item->GetName(), "");
  EXPECT_EQ(item->GetLXID(), "");
  EXPECT_EQ(item->GetMD5BM(), "");
  EXPECT_STREQ(item->GetXMLWJ(), "");
  EXPECT_EQ(item->GetSYLX(), 1);
  EXPECT_EQ(item->GetPropTextByName("GXSJ"), "0100-01-01 00:00:00");
  EXPECT_EQ(item->GetPropTextByName("NewGXSJ"), "0100-01-01 00:00:00");
}

TEST(RevenueInfo, AnswersItsInterfacesByIdentifier) {
  ComPtr<IRevenueInfo> item = vv::Make<vv::TRevenueInfo>();
  EXPECT_TRUE(item.As<vv::IBusinessObject>());
  EXPECT_TRUE(item.As<IRevenueInfo>());
  // A query for an interface the object lacks gives an empty pointer, which tests as false.
  EXPECT_FALSE(item.As<IRevenueInfos>());
}

// --- the keyed list ----------------------------------------------------------------

class RevenueInfosTest : public vvtest::FrameTest {
 protected:
  // The base fixture is set up before the list is made, and TearDown goes the other way round, so
  // the list never outlives what the base provides.
  void SetUp() override {
    FrameTest::SetUp();
    list = vv::Make<vv::TRevenueInfos>();
  }
  void TearDown() override {
    list = nullptr;
    FrameTest::TearDown();
  }

  // The names of the items, in list order.
  std::vector<std::string> Names() {
    // Reads the slots by position and never calls IndexOf, so comparing the two can reveal a wrong
    // index.
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetItem(i)->GetName());
    return names;
  }

  ComPtr<IRevenueInfos> list;
};

TEST_F(RevenueInfosTest, NewList_IsEmptyWithItsOwnErrorRecord) {
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->GetRegMode(), 0);
  EXPECT_EQ(list->GetRegFile(), "");
  EXPECT_EQ(list->GetExtText(), "");
  EXPECT_STREQ(list->GetFileList(), "");
  ASSERT_TRUE(list->GetErrorInfo());
  ComPtr<IRevenueInfos> other = vv::Make<vv::TRevenueInfos>();
  // Each list has an error record of its own, so a failure noted in one does not overwrite that of
  // another.
  EXPECT_NE(list->GetErrorInfo().get(), other->GetErrorInfo().get());
}

TEST_F(RevenueInfosTest, Add_SameNameInOtherCase_AnswersTheSameItem) {
  ComPtr<IRevenueInfo> a = list->Add("Rule a");
  ComPtr<IRevenueInfo> b = list->Add("RULE A");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(list->GetCount(), 1);
  // The first spelling stays: adding "RULE A" finds the item and does not rename it.
  EXPECT_EQ(a->GetName(), "Rule a");
  EXPECT_EQ(list->IndexOf("rule A"), 0);
  EXPECT_EQ(list->FindByName("rUlE a").get(), a.get());
}

TEST_F(RevenueInfosTest, Names_ChineseWhoseGbkTrailBytesLookLikeLetters_StayApart) {
  // 丄 is GBK 81 41 and 乤 is 81 61: upper-casing the trail byte would merge them.
  ComPtr<IRevenueInfo> a = list->Add("丄");
  ComPtr<IRevenueInfo> b = list->Add("乤");
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(list->IndexOf("丄"), 0);
  EXPECT_EQ(list->IndexOf("乤"), 1);
}

// Each case changes the list in one way, then checks both the slots and the lookup of every name.
// The change is a plain function pointer, so its lambda must capture nothing and work through the
// list it is given.
TEST_F(RevenueInfosTest, IndexOf_FollowsEveryChangeOfTheItems) {
  struct Case {
    const char* name;
    void (*change)(IRevenueInfos& list);
    std::vector<std::string> names;  // the list afterwards, in order
  };
  // Each case starts from the items A, B, C.
  const Case kCases[] = {
      {"DeleteFirst", [](IRevenueInfos& l) { l.Delete(0); }, {"B", "C"}},
      {"DeleteMiddle", [](IRevenueInfos& l) { l.Delete(1); }, {"A", "C"}},
      {"InsertNewAtFront", [](IRevenueInfos& l) { l.Insert(0, "N"); }, {"N", "A", "B", "C"}},
      {"InsertNewAtEnd", [](IRevenueInfos& l) { l.Insert(3, "N"); }, {"A", "B", "C", "N"}},
      {"InsertPresentName", [](IRevenueInfos& l) { l.Insert(0, "c"); }, {"A", "B", "C"}},
      {"PutItemOtherName",
       [](IRevenueInfos& l) {
         ComPtr<IRevenueInfo> x = vv::Make<vv::TRevenueInfo>();
         x->SetName("X");
         l.PutItem(1, x.get());
       },
       {"A", "X", "C"}},
      {"PutByNameOtherName",
       [](IRevenueInfos& l) {
         // "c" finds C at position 2 whatever the case, and the new item takes that slot under its
         // own name X.
         ComPtr<IRevenueInfo> x = vv::Make<vv::TRevenueInfo>();
         x->SetName("X");
         l.PutByName("c", x.get());
       },
       {"A", "B", "X"}},
      {"PutByLXIDOtherName",
       [](IRevenueInfos& l) {
         // The items carry the type ids 100a, 100b and 100c, so "100A" meets the first one and
         // slot 0 is replaced.
         ComPtr<IRevenueInfo> x = vv::Make<vv::TRevenueInfo>();
         x->SetName("X");
         l.PutByLXID("100A", x.get());
       },
       {"X", "B", "C"}},
      {"PutByAbsentNameOrLXID",
       [](IRevenueInfos& l) {
         // Putting under an absent key changes nothing: the item is not appended.
         ComPtr<IRevenueInfo> x = vv::Make<vv::TRevenueInfo>();
         x->SetName("X");
         l.PutByName("Z", x.get());
         l.PutByLXID("9999", x.get());
       },
       {"A", "B", "C"}},
      {"RenameAnItem", [](IRevenueInfos& l) { l.GetItem(0)->SetName("R"); }, {"R", "B", "C"}},
      {"AddAfterDelete",
       [](IRevenueInfos& l) {
         // Deleting A moves B to 0 and C to 1, so D must be found at 2 and not at the old count of
         // 3.
         l.Delete(0);
         l.Add("D");
       },
       {"B", "C", "D"}},
      {"DeleteLast", [](IRevenueInfos& l) { l.Delete(2); }, {"A", "B"}},
      {"InsertNewInTheMiddle", [](IRevenueInfos& l) { l.Insert(1, "N"); }, {"A", "N", "B", "C"}},
      {"RenameLastThenDeleteIt",
       [](IRevenueInfos& l) {
         // The index was built while this item was still C. After the rename and the delete
         // neither C nor R may be found, and D takes position 2.
         l.GetItem(2)->SetName("R");
         l.Delete(2);
         l.Add("D");
       },
       {"A", "B", "D"}},
      {"RenameThenInsertBefore",
       [](IRevenueInfos& l) {
         // The rename happens on the item, not through the list, and the insert then shifts it
         // from 1 to 2; R must be found there and B nowhere.
         l.GetItem(1)->SetName("R");
         l.Insert(0, "N");
       },
       {"N", "A", "R", "C"}},
      {"DeleteLastThenAddItsName",
       [](IRevenueInfos& l) {
         // A leftover index entry for C would make Add take the name for present and add nothing.
         l.Delete(2);
         l.Add("C");
       },
       {"A", "B", "C"}},
      {"ClearThenAdd",
       [](IRevenueInfos& l) {
         l.Clear();
         l.Add("B");
       },
       {"B"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    list->Clear();
    const char* kStart[] = {"A", "B", "C"};
    // Gives the type ids 100a, 100b and 100c, which the PutByLXID case relies on.
    for (int i = 0; i < 3; ++i) list->Add(kStart[i])->SetLXID("100" + std::string(1, static_cast<char>('a' + i)));
    // Build the index before the change, so that a stale index would show.
    for (const char* n : kStart) list->IndexOf(n);
    c.change(*list);
    EXPECT_EQ(Names(), c.names);
    // These are all the names that the cases put into the list, so the ones a case removed or
    // never added must answer -1.
    for (const char* n : {"A", "B", "C", "N", "X", "R", "D"}) {
      int expected = -1;
      for (size_t i = 0; i < c.names.size(); ++i)
        if (c.names[i] == n) expected = static_cast<int>(i);
      EXPECT_EQ(list->IndexOf(n), expected) << n;
    }
  }
}

TEST_F(RevenueInfosTest, Insert_PresentName_AnswersTheExistingItemAndInsertsNothing) {
  ComPtr<IRevenueInfo> a = list->Add("A");
  list->Add("B");
  // The wanted position 0 is ignored, because "b" names the item already at 1.
  ComPtr<IRevenueInfo> again = list->Insert(0, "b");
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(again.get(), list->GetItem(1).get());
  ComPtr<IRevenueInfo> fresh = list->Insert(0, "C");
  EXPECT_EQ(fresh->GetName(), "C");
  EXPECT_EQ(list->GetItem(0).get(), fresh.get());
  EXPECT_EQ(list->IndexOf("A"), 1);
  EXPECT_EQ(a.get(), list->GetItem(1).get());
}

TEST_F(RevenueInfosTest, TwoItemsOfOneName_TheLaterIsFound) {
  list->Add("A");
  list->Add("B");
  ComPtr<IRevenueInfo> second = vv::Make<vv::TRevenueInfo>();
  second->SetName("a");
  // PutItem does not look for equal names, so A and a now stand side by side; the lookup answers
  // the later slot, 1.
  list->PutItem(1, second.get());
  EXPECT_EQ(list->IndexOf("A"), 1);
}

TEST_F(RevenueInfosTest, IndexOfLXID_FindsByTypeIdNotByName) {
  ComPtr<IRevenueInfo> byName = list->Add("1001");
  byName->SetLXID("2002");
  ComPtr<IRevenueInfo> byType = list->Add("Rules");
  byType->SetLXID("1001");
  list->Add("More")->SetLXID("1001");
  // Slots 1 and 2 both carry 1001 and the first is answered, whereas a name held twice answers the
  // later slot.
  EXPECT_EQ(list->IndexOfLXID("1001"), 1);
  EXPECT_EQ(list->FindByLXID("1001").get(), byType.get());
  EXPECT_EQ(list->IndexOfLXID("3003"), -1);
  EXPECT_FALSE(list->FindByLXID("3003"));
  // The type id changes after the item was added, and the lookup must see the new value, again
  // without regard to case.
  byType->SetLXID("ab");
  EXPECT_EQ(list->IndexOfLXID("AB"), 1);
}

TEST_F(RevenueInfosTest, Clear_EmptiesItemsAndRegistrationTextsButKeepsTheFileList) {
  list->Add("A");
  list->SetRegMode(1);
  list->SetRegFile("/media/reg.dat");
  list->SetExtText("dzbszh");
  list->SetFileList("/tmp/a.xml\r\n/tmp/b.xml");
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->GetRegMode(), 0);
  EXPECT_EQ(list->GetRegFile(), "");
  EXPECT_EQ(list->GetExtText(), "");
  EXPECT_EQ(list->IndexOf("A"), -1);
  // The file list is the one text that Clear leaves, so a caller who wants it gone must set it
  // itself.
  EXPECT_STREQ(list->GetFileList(), "/tmp/a.xml\r\n/tmp/b.xml");
  EXPECT_EQ(list->Add("A")->GetName(), "A");
  EXPECT_EQ(list->IndexOf("a"), 0);
}

// The text comes back with its entries joined by CR LF. An ending at the very end closes the last
// entry and opens no empty one, so "a\r\nb\r\n" reads back as "a\r\nb", while a blank line in the
// middle stays.
TEST_F(RevenueInfosTest, SetFileList_EachLineEndingMakesOneEntry) {
  struct Case {
    const char* name;
    const char* value;
    const char* text;
  };
  const Case kCases[] = {
      {"CrLf", "a\r\nb\r\n", "a\r\nb"},
      {"LfAndCr", "a\nb\rc", "a\r\nb\r\nc"},
      {"EmptyLineKept", "a\r\n\r\nb", "a\r\n\r\nb"},
      {"CrCrIsTwoEndings", "a\r\rb", "a\r\n\r\nb"},
      {"Empty", "", ""},
      {"None", nullptr, ""},
  };
  for (const Case& c : kCases) {
    list->SetFileList(c.value);
    EXPECT_STREQ(list->GetFileList(), c.text) << c.name;
  }
}

TEST_F(RevenueInfosTest, IndexOutsideTheList_RaisesListError) {
  list->Add("A");
  ComPtr<IRevenueInfo> x = vv::Make<vv::TRevenueInfo>();
  EXPECT_THROW(list->GetItem(1), vv::EListError);
  EXPECT_THROW(list->GetItem(-1), vv::EListError);
  EXPECT_THROW(list->Delete(1), vv::EListError);
  EXPECT_THROW(list->PutItem(1, x.get()), vv::EListError);
  // Inserting at the count itself is allowed and appends; with one item, 2 is the first position
  // outside.
  EXPECT_THROW(list->Insert(2, "B"), vv::EListError);
  EXPECT_THROW(list->Insert(-1, "B"), vv::EListError);
  // The refused calls left the list as it was.
  EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(RevenueInfosTest, Slots_HoldOneReferenceReleasedOnDeleteClearAndDestruction) {
  ComPtr<IRevenueInfo> a = list->Add("A");
  ComPtr<IRevenueInfo> b = list->Add("B");
  ComPtr<IRevenueInfo> c = list->Add("C");
  // One reference is the local pointer and one is the slot; the lookup index must not hold a
  // third.
  EXPECT_EQ(a->GetRefCount(), 2);
  list->Delete(0);
  EXPECT_EQ(a->GetRefCount(), 1);
  ComPtr<IRevenueInfo> x = vv::Make<vv::TRevenueInfo>();
  // After the delete, slot 0 holds B, so this releases B and takes a reference to x.
  list->PutItem(0, x.get());
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(x->GetRefCount(), 2);
  list->Clear();
  EXPECT_EQ(x->GetRefCount(), 1);
  list->Add("D");
  ComPtr<IRevenueInfo> d = list->GetItem(0);
  list = nullptr;
  EXPECT_EQ(d->GetRefCount(), 1);
}

// Kind 0 tells of an added slot and kind 2 of a removed one; replacing by PutItem tells nothing.
// The list is B, A, then X, A, then X, and with C added X, C. Clear goes from the end, hence 2:C
// before 2:X.
TEST_F(RevenueInfosTest, OnNotify_ToldOfSlotsAddedAndRemovedOnly) {
  std::vector<std::string> seen;
  list->SetOnNotify([&](vv::IInterface* item, ItemNotification kind) {
    // The name is read during the call, so an added item must already have its name and a removed
    // one must still be alive.
    auto info = vv::QueryAs<IRevenueInfo>(item);
    seen.push_back(std::to_string(static_cast<int>(kind)) + ":" + (info ? info->GetName() : "none"));
  });
  EXPECT_TRUE(list->GetOnNotify());
  list->Add("A");
  list->Add("a");  // present: nothing added
  list->Insert(0, "B");
  ComPtr<IRevenueInfo> x = vv::Make<vv::TRevenueInfo>();
  x->SetName("X");
  list->PutItem(0, x.get());
  list->Delete(1);
  list->Add("C");
  // The handler writes to a local of this test, while the list lives on until TearDown; clearing
  // it here leaves no slot to tell of later.
  list->Clear();
  EXPECT_EQ(seen, (std::vector<std::string>{"0:A", "0:B", "2:A", "0:C", "2:C", "2:X"}));
}

}  // namespace
