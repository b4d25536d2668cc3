// The AES layer against OpenSSL's own decryption. The first byte chooses the key
// size (and padding), the key bytes follow, the rest is the plain text.
#include <openssl/evp.h>

#include <memory>
#include <sstream>

#include "frame/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "withholding/aes.h"

namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Goes back to the plain text through OpenSSL alone, so a mistake in the layer cannot cancel
// itself out. With padding on, the final step checks and strips the PKCS#7 bytes; with it off,
// data has to be whole blocks.
std::string OpenSslDecrypt(const EVP_CIPHER* cipher, const uint8_t* key, const std::string& data, bool padding) {
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  // OpenSSL may need room for one block more than the input while deciphering.
  std::string out(data.size() + vv::kAesBlockSize, '\0');
  int n = 0, last = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &last) != 1)
    vvfuzz::Fail("OpenSSL refuses what the layer enciphered");
  // n counts the bytes from the update and last those from the final step; the slack behind them
  // is cut off.
  out.resize(static_cast<size_t>(n + last));
  return out;
}

// The Key type fixes how many bytes are read from keyBytes, so it has to match the cipher passed
// beside it.
template <class Key>
void Check(const EVP_CIPHER* cipher, const uint8_t* keyBytes, const std::string& plain, bool pkcs7) {
  Key key{};
  std::copy(keyBytes, keyBytes + key.size(), key.begin());
  std::istringstream source(plain);
  std::ostringstream dest;
  vv::AesEncryptStreamEcb(source, 0, key, dest, pkcs7);
  const std::string enciphered = dest.str();
  // Tested before deciphering, so that a part block is reported as such and not as an OpenSSL
  // refusal.
  if (enciphered.size() % vv::kAesBlockSize != 0) vvfuzz::Fail("a part block was written");
  std::string expected = plain;
  // Without PKCS#7 the last block is filled up with zero bytes: 17 bytes become (17 + 15) / 16 *
  // 16 = 32, while 16 stay 16 and an empty text stays empty.
  if (!pkcs7) expected.resize((plain.size() + vv::kAesBlockSize - 1) / vv::kAesBlockSize * vv::kAesBlockSize, '\0');
  if (OpenSslDecrypt(cipher, key.data(), enciphered, pkcs7) != expected) vvfuzz::Fail("deciphered text differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One choice byte and 32 key bytes. The plain text starts at byte 33 for the shorter keys too,
  // and exactly 33 bytes test an empty one.
  if (size < 33) return 0;
  // The remainder picks the key size and the top bit the padding: 0x81 is 129, so the remainder 0
  // means a 128-bit key, with PKCS#7.
  const int keyBits = data[0] % 3;
  const bool pkcs7 = (data[0] & 0x80) != 0;
  const uint8_t* key = data + 1;
  const std::string plain(reinterpret_cast<const char*>(data + 33), size - 33);
  switch (keyBits) {
    case 0: Check<vv::TAESKey128>(EVP_aes_128_ecb(), key, plain, pkcs7); break;
    case 1: Check<vv::TAESKey192>(EVP_aes_192_ecb(), key, plain, pkcs7); break;
    default: Check<vv::TAESKey256>(EVP_aes_256_ecb(), key, plain, pkcs7); break;
  }
  // The hex form: the zero-padded one carries the length header first.
  const std::string keyText(reinterpret_cast<const char*>(key), 32);
  const std::string hex = vv::AesEncryptToHex(plain, keyText, pkcs7, keyBits);
  if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) vvfuzz::Fail("not upper-case hexadecimal");
  if (!pkcs7) {
    std::string header;
    // The length in eight bytes, lowest first: 300 is 0x012C, so the hex has to begin with
    // "2C01000000000000".
    for (int i = 0; i < 8; ++i) header += static_cast<char>((static_cast<uint64_t>(plain.size()) >> (8 * i)) & 0xFF);
    if (hex.rfind(vv::BytesToUpperHex(header), 0) != 0) vvfuzz::Fail("the length header is wrong");
  }
  return 0;
}
