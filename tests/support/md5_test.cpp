/*
 * Compares Md5Hex with published digests in lower-case hexadecimal, then checks that it works on
 * the raw bytes without converting the text's encoding first.
 */
#include <gtest/gtest.h>

#include "support/md5.h"

namespace {

TEST(Md5, MatchesTheReferenceDigests) {
  struct Case {
    const char* input;
    const char* digest;
  };
  // RFC 1321, appendix A.5.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::Md5Hex(c.input), c.digest) << c.input;
}

TEST(Md5, DigestsBytesAsTheyStand) {
  const std::string gbk("\xD6\xD0\xCE\xC4", 4);  // two GBK characters
  EXPECT_EQ(vv::Md5Hex(gbk).size(), 32u);
  // These are the same two characters in UTF-8, so equal digests would mean that the input was
  // converted before hashing.
  EXPECT_NE(vv::Md5Hex(gbk), vv::Md5Hex("\xE4\xB8\xAD\xE6\x96\x87"));
}

}  // namespace
