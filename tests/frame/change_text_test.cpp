#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/text/change_text.h"

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

TEST(ChangeText, ItemsSplitAtSemicolonsOnly) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> split;  // SplitChangeItems
    Items parsed;                    // ParseCompanyChanges
  };
  const Case cases[] = {
      {"blank inside a value", "LXDZ=Room 5;", {"LXDZ=Room 5"}, {{"LXDZ", "Room 5"}}},
      {"items trimmed", "  KJYWRMC = 新名 ; LXDH=1 ", {"KJYWRMC = 新名", "LXDH=1"},
       {{"KJYWRMC ", " 新名"}, {"LXDH", "1"}}},
      {"quotes stripped", R"("LXDZ=a b";"X=")", {"LXDZ=a b", "X="}, {{"LXDZ", "a b"}, {"X", ""}}},
      {"items without equals sign kept by the split only", "LXDZ;5;=v", {"LXDZ", "5", "=v"}, {{"", "v"}}},
      {"value holding equals", "BZ=a=b", {"BZ=a=b"}, {{"BZ", "a=b"}}},
      {"empty and quoted empty items left out", R"(;  ;"";A=1;)", {"A=1"}, {{"A", "1"}}},
      {"a lone quote is kept", R"(")", {R"(")"}, {}},
      {"empty", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vv::SplitChangeItems(c.text), c.split);
    Items got;
    for (const vv::CompanyChange& change : vv::ParseCompanyChanges(c.text)) got.emplace_back(change.name, change.value);
    EXPECT_EQ(got, c.parsed);
  }
}

TEST(ChangeText, ParseChangeItem_NameBeforeFirstEquals) {
  EXPECT_FALSE(vv::ParseChangeItem("LXDZ"));
  const std::optional<vv::CompanyChange> change = vv::ParseChangeItem("BZ=a=b");
  ASSERT_TRUE(change);
  EXPECT_EQ(change->name, "BZ");
  EXPECT_EQ(change->value, "a=b");
}

}  // namespace
