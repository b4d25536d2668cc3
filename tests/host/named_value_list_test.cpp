// The host's named-value list as the library's shared values use it: a name found
// by its index and removed by it.
#include <gtest/gtest.h>

#include "hostapp/lists.h"

namespace {

TEST(NamedValueList, IndexOfAndDelete_FindAndForgetANameWhateverItsLetterCase) {
  vv::ComPtr<vvhost::NamedValueList> list = vv::Make<vvhost::NamedValueList>();
  list->SetValues("System_Logined", {"91X"});
  list->SetValues("BTFDWDJXHLIST", {"11,22"});
  EXPECT_EQ(list->IndexOf("nothing"), -1);
  const int index = list->IndexOf("SYSTEM_LOGINED");
  ASSERT_GE(index, 0);
  list->Delete(99);  // outside the list: nothing
  list->Delete(-1);
  EXPECT_EQ(list->IndexOf("system_logined"), index);
  list->Delete(index);
  EXPECT_EQ(list->IndexOf("System_Logined"), -1);
  EXPECT_EQ(list->GetValue("System_Logined", 0), "");
  EXPECT_EQ(list->GetValue("BTFDWDJXHLIST", 0), "11,22");
}

}  // namespace
