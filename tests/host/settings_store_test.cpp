/*
 * Checks a settings file that holds several independent stores, each mapping a section and an
 * ident to a text. The fixture opens a new file in a temporary folder for each test, and the tests
 * write and read through the store references taken from the opened object. Lookups ignore letter
 * case, but listings show the names as first written.
 */
#include "hostapp/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

namespace {

using vvhost::SettingsKind;
using vvhost::SettingsStores;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    stores_ = SettingsStores::Open(dir_.File("settings.db"), error);
    ASSERT_TRUE(stores_) << error;
  }

  // Declared before the stores so that it is destroyed after them: the settings file is closed
  // before its folder goes away.
  vvtest::TempDir dir_;
  std::unique_ptr<SettingsStores> stores_;
};

TEST_F(SettingsStoreTest, ReadString_MissingValue_AnswersTheDefault) {
  EXPECT_EQ(stores_->User().ReadString("DBParameter", "SynchronousOFF", "0"), "0");
  EXPECT_FALSE(stores_->User().ValueExists("DBParameter", "SynchronousOFF"));
}

TEST_F(SettingsStoreTest, WriteString_ReplacesAndIgnoresLetterCaseOfSectionAndIdent) {
  auto& user = stores_->User();
  ASSERT_TRUE(user.WriteString("SysConfig", "LastFXTime", "2024-01-31"));
  ASSERT_TRUE(user.WriteString("SYSCONFIG", "lastfxtime", "2024-03-01"));
  EXPECT_EQ(user.ReadString("sysconfig", "LASTFXTIME", "0"), "2024-03-01");
  // Both writes hit one entry, and it keeps the spelling of the first: the value is the later
  // date, the listed ident is still LastFXTime.
  EXPECT_EQ(user.ReadSection("SysConfig"), std::vector<std::string>{"LastFXTime"});
}

TEST_F(SettingsStoreTest, Stores_AreSeparate) {
  ASSERT_TRUE(stores_->System().WriteString("SysConfig", "PageSize", "1000"));
  ASSERT_TRUE(stores_->User().WriteString("SysConfig", "PageSize", "50"));
  EXPECT_EQ(stores_->System().ReadString("SysConfig", "PageSize", ""), "1000");
  EXPECT_EQ(stores_->User().ReadString("SysConfig", "PageSize", ""), "50");
  EXPECT_EQ(stores_->SubApp().ReadString("SysConfig", "PageSize", "none"), "none");
  EXPECT_EQ(stores_->Store(SettingsKind::Switches).ReadString("SysConfig", "PageSize", "none"), "none");
}

TEST_F(SettingsStoreTest, Values_KeepTheirBytesAndQuotes) {
  // Holds quotes, SQL text and two bytes that are not valid UTF-8. The value must come back byte
  // for byte, so it may be neither run as SQL nor converted.
  const std::string value = "it's \"quoted\"; DROP TABLE USER_SETTINGS; 中文 \xB9\xE6";
  ASSERT_TRUE(stores_->User().WriteString("A'section", "B;ident", value));
  EXPECT_EQ(stores_->User().ReadString("A'section", "B;ident", ""), value);
  EXPECT_EQ(stores_->User().ReadSections(), std::vector<std::string>{"A'section"});
}

TEST_F(SettingsStoreTest, DeleteAndErase_RemoveOnlyWhatTheyName) {
  auto& sub = stores_->SubApp();
  ASSERT_TRUE(sub.WriteString("S1", "a", "1"));
  ASSERT_TRUE(sub.WriteString("S1", "b", "2"));
  ASSERT_TRUE(sub.WriteString("S2", "a", "3"));
  ASSERT_TRUE(sub.DeleteKey("S1", "a"));
  // Deleting a missing ident counts as success; the ReadBool test relies on a delete leaving no
  // value behind.
  EXPECT_TRUE(sub.DeleteKey("S1", "missing"));
  EXPECT_EQ(sub.ReadSection("S1"), std::vector<std::string>{"b"});
  ASSERT_TRUE(sub.EraseSection("s1"));
  EXPECT_EQ(sub.ReadSections(), std::vector<std::string>{"S2"});
  EXPECT_EQ(sub.ReadString("S2", "a", ""), "3");
}

TEST_F(SettingsStoreTest, ReadSection_ListsIdentsInTheOrderFirstWritten) {
  auto& user = stores_->User();
  for (const char* ident : {"MODE", "EnabledSDXM", "SDXMInited"}) ASSERT_TRUE(user.WriteString("A001", ident, "x"));
  ASSERT_TRUE(user.WriteString("A001", "MODE", "2"));  // rewriting keeps the place
  // A rewrite that deleted and inserted the entry would move MODE to the end of this list.
  EXPECT_EQ(user.ReadSection("A001"), (std::vector<std::string>{"MODE", "EnabledSDXM", "SDXMInited"}));
  EXPECT_TRUE(user.ReadSection("none").empty());
}

TEST_F(SettingsStoreTest, ReadBool_ReadsSwitchTexts) {
  auto& sw = stores_->Switches();
  struct Case {
    const char* stored;
    bool def;
    bool expected;
  } cases[] = {{"1", false, true}, {"TRUE", false, true}, {"true", false, true}, {"0", true, false},
               {"False", true, false}, {"yes", true, true}, {"yes", false, false}, {nullptr, true, true}};
  // All cases reuse one ident, so each overwrites or deletes what the previous one stored. A text
  // that is no known switch word falls back to the default: "yes" reads true with default true and
  // false with default false.
  for (const Case& c : cases) {
    if (c.stored)
      ASSERT_TRUE(sw.WriteString("Switch", "KORT", c.stored));
    else
      ASSERT_TRUE(sw.DeleteKey("Switch", "KORT"));
    EXPECT_EQ(sw.ReadBool("Switch", "KORT", c.def), c.expected) << (c.stored ? c.stored : "(none)");
  }
  ASSERT_TRUE(sw.WriteBool("Switch", "IsEpportalEnv", true));
  EXPECT_EQ(sw.ReadString("Switch", "IsEpportalEnv", ""), "1");
}

TEST_F(SettingsStoreTest, Values_SurviveReopening) {
  ASSERT_TRUE(stores_->User().WriteString("DBParameter", "SynchronousOFF", "1"));
  // The first object must let go of the file before the second opens it; a plain assignment would
  // open the new one while the old one still lived.
  stores_.reset();
  std::string error;
  stores_ = SettingsStores::Open(dir_.File("settings.db"), error);
  ASSERT_TRUE(stores_) << error;
  EXPECT_EQ(stores_->User().ReadString("DBParameter", "SynchronousOFF", "0"), "1");
}

TEST(SettingsStoresOpen, FileThatIsNoDatabase_FailsWithAReason) {
  vvtest::TempDir dir;
  { std::ofstream(dir.File("junk.db")) << "not a settings file, just text that is long enough to be read"; }
  std::string error;
  EXPECT_FALSE(SettingsStores::Open(dir.File("junk.db"), error));
  EXPECT_FALSE(error.empty());
  // Open does not create a missing parent folder, it fails.
  EXPECT_FALSE(SettingsStores::Open(dir.File("missing/settings.db"), error));
}

}  // namespace
