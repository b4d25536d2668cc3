/*
 * Checks the password encoding at three levels: the bare function, the key and round count kept in
 * a settings store, and a platform object that encodes with the key and count set on it. The bare
 * function serves as the yardstick, since the platform's text is compared with it for equal
 * inputs. Refusal shows as an empty text or a zero count, and the loaders also fill an error text.
 */
#include "hostapp/password_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostapp/platform_manager.h"
#include "hostapp/settings_store.h"
#include "tests/common/temp_dir.h"

namespace {

using vvhost::EncodePasswordBytes;

// Pins the argument order too: the key goes in as the salt and the second argument as the
// password, so swapping them would change the text.
TEST(PasswordEncoder, EncodePasswordBytes_IsPbkdf2HmacSha256InUpperCaseHex) {
  // RFC 7914, section 11: PBKDF2-HMAC-SHA-256 of "passwd" with salt "salt", one
  // round; the first 32 bytes.
  EXPECT_EQ(EncodePasswordBytes("salt", "passwd", 1),
            "55AC046E56E3089FEC1691C22544B605F94185216DDE0465E68B9D57C20DACBC");
}

TEST(PasswordEncoder, EncodePasswordBytes_DependsOnKeyBytesAndRoundsAndRefusesWhatCannotEncode) {
  const std::string a = EncodePasswordBytes("k1", "abcdefg1", 100);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a, EncodePasswordBytes("k1", "abcdefg1", 100));
  EXPECT_NE(a, EncodePasswordBytes("k2", "abcdefg1", 100));
  EXPECT_NE(a, EncodePasswordBytes("k1", "abcdefg2", 100));
  EXPECT_NE(a, EncodePasswordBytes("k1", "abcdefg1", 101)) << "the count is part of the form";
  // Empty text stands for refusal and cannot be mistaken for a real form, which has 64 digits.
  EXPECT_EQ(EncodePasswordBytes("", "abcdefg1", 100), "");
  EXPECT_EQ(EncodePasswordBytes("k1", "abcdefg1", 0), "");
  EXPECT_EQ(EncodePasswordBytes("k1", "", 100).size(), 64u) << "an empty password still has a form";
}

TEST(PasswordEncoder, HomeSettings_KeyAndCountMadeOnceOnlyWhenAskedThenKept) {
  vvtest::TempDir dir;
  std::string error;
  auto stores = vvhost::SettingsStores::Open(dir.File("settings.db"), error);
  ASSERT_TRUE(stores) << error;
  // This must run before the call that passes true, because that call stores a key and from then
  // on passing false succeeds as well.
  EXPECT_EQ(vvhost::LoadPasswordKey(stores->System(), false, error), "") << "not made unless asked";
  EXPECT_NE(error.find("Security/PasswordKey is missing"), std::string::npos) << error;
  const std::string key = vvhost::LoadPasswordKey(stores->System(), true, error);
  ASSERT_EQ(key.size(), 64u) << error;
  EXPECT_EQ(stores->System().ReadString(vvhost::kPasswordKeySection, vvhost::kPasswordKeyIdent, ""), key);
  EXPECT_EQ(vvhost::LoadPasswordKey(stores->System(), true, error), key);
  EXPECT_EQ(vvhost::LoadPasswordKey(stores->System(), false, error), key);

  EXPECT_EQ(vvhost::LoadPasswordIterations(stores->System(), true, error), vvhost::kDefaultPasswordIterations);
  EXPECT_EQ(stores->System().ReadString("Security", "PasswordIterations", ""), "600000");
  ASSERT_TRUE(stores->System().WriteString("Security", "PasswordIterations", "1000"));
  EXPECT_EQ(vvhost::LoadPasswordIterations(stores->System(), false, error), 1000);
  ASSERT_TRUE(stores->System().WriteString("Security", "PasswordIterations", "many"));
  // Text that is no number loads as 0, a count for which EncodePasswordBytes returns empty text.
  EXPECT_EQ(vvhost::LoadPasswordIterations(stores->System(), false, error), 0);
  EXPECT_NE(error.find("no positive count"), std::string::npos) << error;

  vvtest::TempDir other;
  auto otherStores = vvhost::SettingsStores::Open(other.File("settings.db"), error);
  ASSERT_TRUE(otherStores) << error;
  EXPECT_NE(vvhost::LoadPasswordKey(otherStores->System(), true, error), key) << "every installation has its own key";
}

TEST(PasswordEncoder, PlatformEncodePassword_FollowsItsKey) {
  auto a = vv::Make<vvhost::PlatformManager>();
  auto b = vv::Make<vvhost::PlatformManager>();
  a->SetPasswordIterations(10);
  b->SetPasswordIterations(10);
  EXPECT_NE(a->EncodePassword("abcdefg1"), b->EncodePassword("abcdefg1")) << "fresh platforms draw their own keys";
  b->SetPasswordKey("shared");
  a->SetPasswordKey("shared");
  // Ties the platform to the bare function: same key, same password, 10 rounds on both sides.
  EXPECT_EQ(a->EncodePassword("abcdefg1"), EncodePasswordBytes("shared", "abcdefg1", 10));
  EXPECT_EQ(a->EncodePassword("abcdefg1"), b->EncodePassword("abcdefg1"));
  a->SetPasswordKey("");
  EXPECT_EQ(a->EncodePassword("abcdefg1"), "");
}

}  // namespace
