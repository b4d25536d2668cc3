/*
 * Turns a byte stream or a string into AES-ECB ciphertext. The stream overloads differ only in key
 * size and meet in one template, which picks the cipher and expands the key before a shared loop
 * reads, encrypts and writes block by block. The text form wraps its value in a string stream,
 * goes through the same overloads and converts the collected bytes to hexadecimal. The source must
 * be seekable, because its length is measured before the first block is read. Failures surface as
 * exceptions.
 */
#include "withholding/aes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "frame/exceptions.h"

namespace vv {

namespace {

// One expanded key: encrypts single blocks in place. OpenSSL's padding is off,
// so every update turns exactly 16 bytes into 16.
class BlockCipher {
 public:
  // The null test comes first, so a failed allocation never reaches OpenSSL's setup. ECB takes no
  // IV, hence the last nullptr.
  BlockCipher(const EVP_CIPHER* cipher, const uint8_t* key) : ctx_(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free) {
    if (!ctx_ || EVP_EncryptInit_ex(ctx_.get(), cipher, nullptr, key, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx_.get(), 0) != 1)
      throw Exception("AES key setup failed");
  }

  void Encrypt(uint8_t (&block)[kAesBlockSize]) {
    uint8_t out[kAesBlockSize];
    int length = 0;
    if (EVP_EncryptUpdate(ctx_.get(), out, &length, block, kAesBlockSize) != 1 ||
        length != static_cast<int>(kAesBlockSize))
      throw Exception("AES block encryption failed");
    std::copy(std::begin(out), std::end(out), std::begin(block));
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx_;
};

void ReadExactly(std::istream& source, uint8_t* buffer, size_t count) {
  if (count == 0) return;
  source.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
  if (static_cast<size_t>(source.gcount()) != count) throw EStreamError(kStreamReadError);
}

void WriteBlock(std::ostream& dest, const uint8_t (&block)[kAesBlockSize]) {
  dest.write(reinterpret_cast<const char*>(block), kAesBlockSize);
  if (!dest) throw EStreamError(kStreamWriteError);
}

// The bytes to encrypt: count 0 rewinds and takes the whole source, any other
// count is cut to what remains after the read position.
uint64_t BytesToRead(std::istream& source, uint32_t count) {
  // A source already read to its end may still carry a fail bit, which would make tellg answer -1.
  source.clear();
  const std::streampos start = count == 0 ? std::streampos(0) : source.tellg();
  if (start == std::streampos(-1)) throw EStreamError(kStreamReadError);
  source.seekg(0, std::ios::end);
  const std::streampos size = source.tellg();
  source.seekg(start);
  if (size == std::streampos(-1) || !source) throw EStreamError(kStreamReadError);
  // A position at or past the end gives 0; the unsigned cast of a negative difference would give a
  // huge count. With 50 bytes, position 10 and count 100, remaining is 40 and so is the result.
  const uint64_t remaining = size > start ? static_cast<uint64_t>(size - start) : 0;
  return count == 0 ? remaining : std::min<uint64_t>(count, remaining);
}

void EncryptStream(BlockCipher& cipher, std::istream& source, uint32_t count, std::ostream& dest, bool padPkcs7) {
  uint64_t left = BytesToRead(source, count);
  uint8_t block[kAesBlockSize];
  for (; left >= kAesBlockSize; left -= kAesBlockSize) {
    ReadExactly(source, block, kAesBlockSize);
    cipher.Encrypt(block);
    WriteBlock(dest, block);
  }
  // The last part block; with PKCS#7 a whole block of padding when nothing is left.
  if (left == 0 && !padPkcs7) return;
  ReadExactly(source, block, left);
  // For 40 source bytes the loop leaves 8, so PKCS#7 fills with eight bytes of 8. When left is 0
  // the fill is 16 over the whole block.
  const uint8_t fill = padPkcs7 ? static_cast<uint8_t>(kAesBlockSize - left) : 0;
  // After a full round block still holds the previous ciphertext, so the tail must be overwritten.
  std::fill(block + left, std::end(block), fill);
  cipher.Encrypt(block);
  WriteBlock(dest, block);
}

template <size_t N>
void EncryptWithKey(std::istream& source, uint32_t count, const std::array<uint8_t, N>& key, std::ostream& dest,
                    bool padPkcs7) {
  // Only a pointer to the key is passed on, so the cipher chosen here must read exactly N bytes.
  const EVP_CIPHER* cipher = N == 16 ? EVP_aes_128_ecb() : N == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  BlockCipher expanded(cipher, key.data());
  EncryptStream(expanded, source, count, dest, padPkcs7);
}

// The zero-filled key buffer of size N with the first bytes of key.
template <size_t N>
std::array<uint8_t, N> KeyBuffer(const std::string& key) {
  std::array<uint8_t, N> buffer{};
  std::copy_n(key.begin(), std::min(key.size(), N), buffer.begin());
  return buffer;
}

}  // namespace

void AesEncryptStreamEcb(std::istream& source, uint32_t count, const TAESKey128& key, std::ostream& dest,
                         bool padPkcs7) {
  EncryptWithKey(source, count, key, dest, padPkcs7);
}

void AesEncryptStreamEcb(std::istream& source, uint32_t count, const TAESKey192& key, std::ostream& dest,
                         bool padPkcs7) {
  EncryptWithKey(source, count, key, dest, padPkcs7);
}

void AesEncryptStreamEcb(std::istream& source, uint32_t count, const TAESKey256& key, std::ostream& dest,
                         bool padPkcs7) {
  EncryptWithKey(source, count, key, dest, padPkcs7);
}

std::string AesEncryptToHex(const std::string& value, const std::string& key, bool padPkcs7, int keyBits) {
  if (keyBits < 0 || keyBits > 2) throw Exception(kAesKeySizeError);
  std::istringstream source(value, std::ios::binary);
  std::ostringstream dest(std::ios::binary);
  // Zero padding leaves no mark of where the value ended, so its length goes in front. A length of
  // 300 (0x012C) gives the bytes 2C 01 and six zeros.
  if (!padPkcs7) {
    uint64_t length = value.size();
    char header[8];
    for (char& byte : header) {
      byte = static_cast<char>(length & 0xFF);
      length >>= 8;
    }
    dest.write(header, sizeof header);
  }
  switch (keyBits) {
    case 0: AesEncryptStreamEcb(source, 0, KeyBuffer<16>(key), dest, padPkcs7); break;
    case 1: AesEncryptStreamEcb(source, 0, KeyBuffer<24>(key), dest, padPkcs7); break;
    // The range check above leaves only 2 for this branch.
    default: AesEncryptStreamEcb(source, 0, KeyBuffer<32>(key), dest, padPkcs7); break;
  }
  // A 5-byte value gives 8 + 16 bytes with zero padding, so 48 digits; with PKCS#7 it gives 32.
  return BytesToUpperHex(dest.str());
}

std::string BytesToUpperHex(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(s.size() * 2);
  // Unsigned, so that bytes from 0x80 up don't become negative indexes: 0xAF picks entries 10 and
  // 15, "AF".
  for (unsigned char byte : s) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

}  // namespace vv
