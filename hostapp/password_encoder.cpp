#include "hostapp/password_encoder.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "hostapp/settings_store.h"

namespace vvhost {

namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace

std::string EncodePasswordBytes(std::string_view key, std::string_view bytes) {
  if (key.empty()) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest, &size))
    return "";
  return Hex(digest, size);
}

std::string NewPasswordKey() {
  unsigned char key[32];
  if (RAND_bytes(key, sizeof key) != 1) return "";
  return Hex(key, sizeof key);
}

std::string LoadHostKey(SettingsStore& store, const char* section, const char* ident, std::string& error) {
  std::string key = store.ReadString(section, ident, "");
  if (!key.empty()) return key;
  key = NewPasswordKey();
  if (key.empty()) {
    error = std::string("no random source for the key ") + section + "/" + ident;
    return "";
  }
  if (!store.WriteString(section, ident, key)) {
    error = std::string("cannot keep the key ") + section + "/" + ident + ": " + store.LastError();
    return "";
  }
  return key;
}

std::string LoadPasswordKey(SettingsStore& store, std::string& error) {
  return LoadHostKey(store, kPasswordKeySection, kPasswordKeyIdent, error);
}

}  // namespace vvhost
