// AES encryption of byte streams in ECB mode, block by block, with zero or
// PKCS#7 padding, and its form for 8-bit text: the result as upper-case
// hexadecimal digits. The block cipher is FIPS-197 AES (OpenSSL's, one block at a
// time); how blocks are cut, padded and framed is ours, because the programs that
// read the output expect exactly this framing. Only encryption exists: nothing in
// the library decrypts. No function keeps state.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace vv {

inline constexpr size_t kAesBlockSize = 16;

using TAESKey128 = std::array<uint8_t, 16>;
using TAESKey192 = std::array<uint8_t, 24>;
using TAESKey256 = std::array<uint8_t, 32>;

// The stream errors' texts.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";
// The text of the exception for a key size AesEncryptToHex does not know.
inline constexpr const char* kAesKeySizeError = "AES key size must be 0 (128 bits), 1 (192 bits) or 2 (256 bits)";

// Encrypts count bytes of source into dest, 16 bytes at a time under key.
// count 0 means the whole source from its start (the read position is set to 0);
// any other count is cut to what remains after the current read position, and
// reading starts there. The last part block is filled with zero bytes (padPkcs7
// False; nothing more is written when no bytes remain, so an empty input writes
// nothing) or with PKCS#7 padding (padPkcs7 True; a padding block is always
// written, sixteen bytes of 16 when no bytes remain). The key is expanded once per
// call. Raises EStreamError "Stream read error" when source delivers fewer bytes
// than asked and "Stream write error" when dest refuses a block; what was written
// before stays in dest.
void AesEncryptStreamEcb(std::istream& source, uint32_t count, const TAESKey128& key, std::ostream& dest,
                         bool padPkcs7);
void AesEncryptStreamEcb(std::istream& source, uint32_t count, const TAESKey192& key, std::ostream& dest,
                         bool padPkcs7);
void AesEncryptStreamEcb(std::istream& source, uint32_t count, const TAESKey256& key, std::ostream& dest,
                         bool padPkcs7);

// value (its bytes as they stand) encrypted under key as hexadecimal text. With
// zero padding (padPkcs7 False) the output starts with an unencrypted 8-byte
// header, value's byte length as an unsigned 64-bit integer, least significant
// byte first; the encrypted blocks follow. keyBits 0, 1, 2 select 128, 192, 256
// bits: the first bytes of key fill a zero key buffer of that size (a shorter key
// leaves zeros, a longer one is cut). Any other keyBits raises vv::Exception
// kAesKeySizeError: a header alone would read as the ciphertext of an empty
// value. The same input and key always answer the same text.
std::string AesEncryptToHex(const std::string& value, const std::string& key, bool padPkcs7, int keyBits);

// Every byte of s as two upper-case hexadecimal digits, in order; "" for "".
std::string BytesToUpperHex(const std::string& s);

}  // namespace vv
