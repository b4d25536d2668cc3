/*
 * Checks the host's column list: lookup by field name, assignment from another list, and that
 * NewItems answers such a list when a host is present.
 */
#include "hostapp/column_info.h"

#include <gtest/gtest.h>

#include "frame/items.h"
#include "tests/common/frame_fixture.h"

namespace {

using vv::ComPtr;
using vvhost::ColumnInfo;
using vvhost::ColumnInfoList;

ComPtr<ColumnInfoList> List(std::initializer_list<const char*> fields) {
  ComPtr<ColumnInfoList> list = vv::Make<ColumnInfoList>();
  for (const char* field : fields) list->AddColumn(vv::Make<ColumnInfo>(field, field, 1));
  return list;
}

TEST(ColumnInfoList, IndexOf_FirstExactMatch) {
  // The first entry differs only in case and the last two are equal, so the answer 1 shows both an
  // exact comparison and that the first match wins.
  ComPtr<ColumnInfoList> list = List({"a", "A", "A"});
  EXPECT_EQ(list->IndexOf("A"), 1);
  EXPECT_EQ(list->IndexOf("a"), 0);
  EXPECT_EQ(list->IndexOf("b"), -1);
  // Lookups must step over this entry, for which Get answers null.
  list->Add(vv::Make<vv::TItems>().get());
  EXPECT_FALSE(list->Get(3)) << "an entry that is no column";
  EXPECT_EQ(list->IndexOf("x"), -1);
}

TEST(ColumnInfoList, Assign_TakesTheSourcesEntriesAndKeepsThemWhenAssignedToItself) {
  ComPtr<ColumnInfoList> source = List({"A", "B"});
  ComPtr<ColumnInfoList> list = List({"Z"});
  list->Assign(source.get());
  EXPECT_EQ(list->FieldNames(), "A,B");
  EXPECT_EQ(list->Get(0).get(), source->Get(0).get()) << "the same column objects";
  // Clearing the list before reading the source would lose both entries here. A null source, tried
  // next, does empty it.
  list->Assign(list.get());
  EXPECT_EQ(list->FieldNames(), "A,B");
  list->Assign(nullptr);
  EXPECT_EQ(list->GetCount(), 0);
}

using ColumnInfoHostTest = vvtest::FrameTest;

TEST_F(ColumnInfoHostTest, NewItems_AnswersAColumnList) {
  ComPtr<vv::IItems> items = vv::NewItems();
  ASSERT_TRUE(items);
  EXPECT_TRUE(vv::QueryAs<vv::IColumnInfoList>(items.get()));
}

}  // namespace
