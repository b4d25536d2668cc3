// The AES stream layer and its hexadecimal form for text: the block cipher against
// the standard's known answers, the cutting and padding of the last block, the
// length header, key buffers and the stream errors.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "frame/exceptions.h"
#include "withholding/aes.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte. A single digit left at the end is ignored, and stoi throws on a pair
  // that does not start with a number.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// ECB decryption with OpenSSL, padding off: what the reading program does.
std::string DecryptEcb(const std::string& cipherText, const std::string& key) {
  // Any key length other than 16 or 24 is taken as AES-256, so the key must then hold 32 bytes.
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb()
                                                                                        : EVP_aes_256_ecb();
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
  // With padding off the padding bytes stay in the result, where the tests compare them. It also
  // lets the update call release the last block itself, so no final call is needed.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string plain(cipherText.size(), '\0');
  int length = 0;
  EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                    reinterpret_cast<const unsigned char*>(cipherText.data()), static_cast<int>(cipherText.size()));
  plain.resize(length);
  return plain;
}

// Copies exactly N bytes, so the text must hold at least N; a shorter one would be read past its
// end.
template <size_t N>
std::array<uint8_t, N> Key(const std::string& bytes) {
  std::array<uint8_t, N> key{};
  std::copy_n(bytes.begin(), N, key.begin());
  return key;
}

template <size_t N>
std::string Encrypt(const std::string& plain, const std::string& key, bool pkcs7) {
  std::istringstream in(plain);
  std::ostringstream out;
  // A count of 0 means the whole stream, from its start.
  vv::AesEncryptStreamEcb(in, 0, Key<N>(key), out, pkcs7);
  return out.str();
}

const std::string kKey16 = "0123456789ABCDEF";

TEST(AesBlockTest, Fips197AppendixC_KnownAnswersForEachKeySize) {
  const std::string plain = FromHex("00112233445566778899aabbccddeeff");
  struct Case {
    const char* name;
    std::string keyHex;
    const char* cipherHex;
  } cases[] = {
      {"AES-128", "000102030405060708090a0b0c0d0e0f", "69C4E0D86A7B0430D8CDB78070B4C55A"},
      {"AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617", "DDA97CA4864CDFE06EAF70A0EC0D7191"},
      {"AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8EA2B7CA516745BFEAFC49904B496089"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = FromHex(c.keyHex);
    // One full block with zero padding gives one block out, so the result is the bare answer of
    // the cipher with nothing added.
    std::string out = key.size() == 16   ? Encrypt<16>(plain, key, false)
                      : key.size() == 24 ? Encrypt<24>(plain, key, false)
                                         : Encrypt<32>(plain, key, false);
    EXPECT_EQ(vv::BytesToUpperHex(out), c.cipherHex);
  }
}

TEST(AesStreamTest, LastBlock_ZeroOrPkcs7Padding) {
  struct Case {
    const char* name;
    size_t length;
    bool pkcs7;
    std::string plainOut;  // the decrypted output
  } cases[] = {
      {"empty, zero padding: nothing", 0, false, ""},
      {"empty, PKCS#7: a whole padding block", 0, true, std::string(16, '\x10')},
      {"15 bytes, zero padding: one zero byte", 15, false, std::string(15, 'a') + '\0'},
      {"15 bytes, PKCS#7: one byte of 1", 15, true, std::string(15, 'a') + '\x01'},
      {"16 bytes, zero padding: one block", 16, false, std::string(16, 'a')},
      {"16 bytes, PKCS#7: a second block of 16", 16, true, std::string(16, 'a') + std::string(16, '\x10')},
      {"17 bytes, zero padding: two blocks", 17, false, std::string(17, 'a') + std::string(15, '\0')},
      {"33 bytes, PKCS#7: fifteen bytes of 15", 33, true, std::string(33, 'a') + std::string(15, '\x0F')},
  };
  // Zero padding adds nothing to empty input or to a full block, whereas PKCS#7 always adds 1 to
  // 16 bytes, each holding the number added: 33 bytes need 15 more to reach 48, hence fifteen
  // bytes of 0x0F.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Encrypt<16>(std::string(c.length, 'a'), kKey16, c.pkcs7);
    EXPECT_EQ(out.size() % 16, 0u);
    EXPECT_EQ(DecryptEcb(out, kKey16), c.plainOut);
  }
}

TEST(AesStreamTest, Count_ZeroRewindsOtherwiseCutToWhatRemains) {
  const std::string plain = "0123456789abcdefGHIJKLMNOPQRSTUV";
  struct Case {
    const char* name;
    std::streamoff position;
    uint32_t count;
    std::string read;
  } cases[] = {
      {"count 0 from the middle takes all from the start", 20, 0, plain},
      {"count within the rest reads from the position", 4, 16, plain.substr(4, 16)},
      {"count beyond the end is cut", 20, 1000, plain.substr(20) + std::string(4, '\0')},
      {"count at the end reads nothing", 32, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(plain);
    // The start position matters only when the count is not 0. From position 20 of 32 a count of
    // 1000 is cut to 12 bytes, and four zero bytes fill the block.
    in.seekg(c.position);
    std::ostringstream out;
    vv::AesEncryptStreamEcb(in, c.count, Key<16>(kKey16), out, false);
    EXPECT_EQ(DecryptEcb(out.str(), kKey16), c.read);
  }
}

// A source whose size says more than it delivers: a file cut short while read.
class ShortSource : public std::streambuf {
 public:
  // The read pointers must refer to the member and not to the argument, whose contents have been
  // moved away by then.
  explicit ShortSource(std::string data, std::streamoff claimed) : data_(std::move(data)), claimed_(claimed) {
    setg(data_.data(), data_.data(), data_.data() + data_.size());
  }

 protected:
  // Seeking relative to the end works from the claimed size, so a caller that measures the stream
  // is told 40 while only 20 bytes can be read.
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
    const off_type base = dir == std::ios::beg ? 0 : dir == std::ios::end ? claimed_ : Current();
    return seekpos(base + off, which);
  }
  // Beyond the delivered bytes the position is only remembered; reads there find nothing.
  pos_type seekpos(pos_type pos, std::ios::openmode) override {
    // The read pointer cannot pass the real data, so it is clamped while the requested position is
    // kept aside: seeking to 40 over 20 bytes leaves the pointer at 20 and beyond_ at 40.
    const off_type at = std::min<off_type>(pos, static_cast<off_type>(data_.size()));
    setg(eback(), eback() + at, egptr());
    beyond_ = pos > at ? off_type(pos) : -1;
    return pos;
  }

 private:
  // A remembered position goes first, so asking for the position after a seek to the claimed end
  // gives 40 and not 20.
  off_type Current() const { return beyond_ >= 0 ? beyond_ : gptr() - eback(); }

  std::string data_;
  std::streamoff claimed_;
  // -1 means that the position lies within the delivered bytes.
  off_type beyond_ = -1;
};

// A destination that takes only limit bytes: a full disk.
class FullDest : public std::streambuf {
 public:
  explicit FullDest(size_t limit) : limit_(limit) {}
  std::string taken;

 protected:
  // No put area is set, so written characters arrive here one by one. Answering eof once limit_
  // bytes are taken makes the ostream go into its bad state.
  int_type overflow(int_type c) override {
    if (c == traits_type::eof() || taken.size() >= limit_) return traits_type::eof();
    taken += static_cast<char>(c);
    return c;
  }

 private:
  size_t limit_;
};

TEST(AesStreamTest, ShortReadOrRefusedWrite_RaisesStreamError) {
  {
    // The source claims 40 bytes and holds 20: the first block of 16 can be read in full, the
    // second finds only 4.
    ShortSource buffer(std::string(20, 'a'), 40);
    std::istream in(&buffer);
    std::ostringstream out;
    try {
      vv::AesEncryptStreamEcb(in, 0, Key<16>(kKey16), out, false);
      FAIL() << "no error";
    } catch (const vv::EStreamError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_EQ(out.str().size(), 16u);  // the first block was written before the short read
  }
  {
    std::istringstream in(std::string(40, 'a'));
    // 40 bytes with PKCS#7 would become 48, but the destination refuses after 20, inside the
    // second block.
    FullDest buffer(20);
    std::ostream out(&buffer);
    try {
      vv::AesEncryptStreamEcb(in, 0, Key<16>(kKey16), out, true);
      FAIL() << "no error";
    } catch (const vv::EStreamError& e) {
      EXPECT_STREQ(e.what(), "Stream write error");
    }
  }
}

// The header is the value's byte length as eight bytes, lowest first, written as 16 digits and not
// encrypted. 300 is 0x012C, hence 2C 01; the value is filled up to 304 bytes, which add 608 digits
// after the header.
TEST(AesHexTest, ZeroPadding_LengthHeaderThenBlocks) {
  struct Case {
    const char* name;
    std::string value;
    const char* header;
    size_t digits;
  } cases[] = {
      {"empty: the header alone", "", "0000000000000000", 16},
      {"14 bytes: the launch token's shape", "20240517093015", "0E00000000000000", 48},
      {"15 bytes", std::string(15, 'x'), "0F00000000000000", 48},
      {"16 bytes: one block", std::string(16, 'x'), "1000000000000000", 48},
      {"300 bytes: two header bytes", std::string(300, 'x'), "2C01000000000000", 16 + 2 * 304},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string hex = vv::AesEncryptToHex(c.value, kKey16, false, 0);
    ASSERT_EQ(hex.size(), c.digits);
    EXPECT_EQ(hex.substr(0, 16), c.header);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    std::string plain = DecryptEcb(FromHex(hex.substr(16)), kKey16);
    EXPECT_EQ(plain.substr(0, c.value.size()), c.value);
    EXPECT_EQ(plain.find_first_not_of('\0', c.value.size()), std::string::npos);  // zero fill only
  }
}

TEST(AesHexTest, Pkcs7_NoHeaderAndAlwaysAPaddingBlock) {
  // The PKCS#7 form has no header, so the whole text is decrypted with nothing skipped. Below, 14
  // bytes get two padding bytes of 2.
  EXPECT_EQ(DecryptEcb(FromHex(vv::AesEncryptToHex("", kKey16, true, 0)), kKey16), std::string(16, '\x10'));
  const std::string hex = vv::AesEncryptToHex("20240517093015", kKey16, true, 0);
  EXPECT_EQ(DecryptEcb(FromHex(hex), kKey16), "20240517093015\x02\x02");
}

// keyBits 0, 1 and 2 choose keys of 16, 24 and 32 bytes. A longer key text is cut and a shorter
// one filled up: "abc" with 1 gets 21 zero bytes.
TEST(AesHexTest, KeyText_FillsAZeroBufferOfTheChosenSize) {
  const std::string value = "20240517093015";
  struct Case {
    const char* name;
    std::string key;
    int keyBits;
    std::string usedKey;
  } cases[] = {
      {"longer key cut to 16", kKey16 + "tail", 0, kKey16},
      {"empty key is all zeros", "", 0, std::string(16, '\0')},
      {"short key padded with zeros, 192 bits", "abc", 1, "abc" + std::string(21, '\0')},
      {"256 bits", std::string(32, 'k'), 2, std::string(32, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string hex = vv::AesEncryptToHex(value, c.key, false, c.keyBits);
    EXPECT_EQ(DecryptEcb(FromHex(hex.substr(16)), c.usedKey), value + std::string(2, '\0'));
  }
}

// A key size outside the three raises: the header alone ("0E00000000000000")
// would pass for the ciphertext of an empty value.
TEST(AesHexTest, UnknownKeyBits_Raises) {
  // The values directly outside the accepted range of 0 to 2, each tried with both paddings.
  for (int keyBits : {3, -1}) {
    for (bool padPkcs7 : {false, true}) {
      SCOPED_TRACE(testing::Message() << "keyBits " << keyBits << ", PKCS#7 " << padPkcs7);
      try {
        vv::AesEncryptToHex("20240517093015", kKey16, padPkcs7, keyBits);
        ADD_FAILURE() << "no exception";
      } catch (const vv::Exception& e) {
        EXPECT_EQ(e.Message(), vv::kAesKeySizeError);
      }
    }
  }
}

TEST(AesHexTest, SameInputAndKey_SameOutput) {
  // Nothing random goes into the result, so equal input and key can be compared by their
  // hexadecimal text.
  EXPECT_EQ(vv::AesEncryptToHex("abc", kKey16, false, 0), vv::AesEncryptToHex("abc", kKey16, false, 0));
  EXPECT_NE(vv::AesEncryptToHex("abc", kKey16, false, 0), vv::AesEncryptToHex("abd", kKey16, false, 0));
}

TEST(AesHexTest, BytesToUpperHex_TwoDigitsPerByte) {
  EXPECT_EQ(vv::BytesToUpperHex(""), "");
  // The explicit length keeps the leading zero byte, which would otherwise end the literal. 0x0f
  // shows that a small byte still takes two digits.
  EXPECT_EQ(vv::BytesToUpperHex(std::string("\x00\x0f\xab\xff", 4)), "000FABFF");
}

}  // namespace
