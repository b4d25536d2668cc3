#include "hostapp/password_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostapp/platform_manager.h"
#include "hostapp/settings_store.h"
#include "tests/common/temp_dir.h"

namespace {

using vvhost::EncodePasswordBytes;

TEST(PasswordEncoder, EncodePasswordBytes_IsHmacSha256InUpperCaseHex) {
  // RFC 4231, test case 2.
  EXPECT_EQ(EncodePasswordBytes("Jefe", "what do ya want for nothing?"),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
}

TEST(PasswordEncoder, EncodePasswordBytes_DependsOnKeyAndBytesAndAnEmptyKeyEncodesNothing) {
  const std::string a = EncodePasswordBytes("k1", "abcdefg1");
  EXPECT_EQ(a, EncodePasswordBytes("k1", "abcdefg1"));
  EXPECT_NE(a, EncodePasswordBytes("k2", "abcdefg1"));
  EXPECT_NE(a, EncodePasswordBytes("k1", "abcdefg2"));
  EXPECT_EQ(EncodePasswordBytes("", "abcdefg1"), "");
  EXPECT_EQ(EncodePasswordBytes("k1", "").size(), 64u) << "an empty password still has a form";
}

TEST(PasswordEncoder, LoadPasswordKey_MadeOnceThenKeptInTheSystemSettings) {
  vvtest::TempDir dir;
  std::string error;
  auto stores = vvhost::SettingsStores::Open(dir.File("settings.db"), error);
  ASSERT_TRUE(stores) << error;
  const std::string key = vvhost::LoadPasswordKey(stores->System(), error);
  ASSERT_EQ(key.size(), 64u) << error;
  EXPECT_EQ(stores->System().ReadString(vvhost::kPasswordKeySection, vvhost::kPasswordKeyIdent, ""), key);
  EXPECT_EQ(vvhost::LoadPasswordKey(stores->System(), error), key);

  vvtest::TempDir other;
  auto otherStores = vvhost::SettingsStores::Open(other.File("settings.db"), error);
  ASSERT_TRUE(otherStores) << error;
  EXPECT_NE(vvhost::LoadPasswordKey(otherStores->System(), error), key) << "every installation has its own key";
}

TEST(PasswordEncoder, PlatformEncodePassword_FollowsItsKey) {
  auto a = vv::Make<vvhost::PlatformManager>();
  auto b = vv::Make<vvhost::PlatformManager>();
  EXPECT_NE(a->EncodePassword("abcdefg1"), b->EncodePassword("abcdefg1")) << "fresh platforms draw their own keys";
  b->SetPasswordKey("shared");
  a->SetPasswordKey("shared");
  EXPECT_EQ(a->EncodePassword("abcdefg1"), EncodePasswordBytes("shared", "abcdefg1"));
  EXPECT_EQ(a->EncodePassword("abcdefg1"), b->EncodePassword("abcdefg1"));
  a->SetPasswordKey("");
  EXPECT_EQ(a->EncodePassword("abcdefg1"), "");
}

}  // namespace
