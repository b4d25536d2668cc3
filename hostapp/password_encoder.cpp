/*
 * Derives password forms with OpenSSL and manages the two settings they depend on, the key and the
 * iteration count. A caller loads both from the store and passes them to EncodePasswordBytes;
 * changing either one changes every form derived afterwards.
 */
#include "hostapp/password_encoder.h"

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "frame/text/text.h"
#include "hostapp/settings_store.h"

namespace vvhost {

namespace {

// The high half of each byte comes first: 0x3A gives "3A", so 32 bytes give 64 digits.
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

// The key enters as the salt in its text form, not decoded from hexadecimal, so even a change of
// letter case in it gives another result.
std::string EncodePasswordBytes(std::string_view key, std::string_view bytes, int iterations) {
  if (key.empty() || iterations <= 0) return "";
  unsigned char derived[32];
  if (PKCS5_PBKDF2_HMAC(bytes.data(), static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(key.data()),
                        static_cast<int>(key.size()), iterations, EVP_sha256(), sizeof derived, derived) != 1)
    return "";
  std::string form = Hex(derived, sizeof derived);
  // Unlike a plain memset, OPENSSL_cleanse is not dropped by the optimizer.
  OPENSSL_cleanse(derived, sizeof derived);
  return form;
}

std::string NewPasswordKey() {
  unsigned char key[32];
  if (RAND_bytes(key, sizeof key) != 1) return "";
  return Hex(key, sizeof key);
}

std::string LoadHostKey(SettingsStore& store, const char* section, const char* ident, bool make,
                        std::string& error) {
  std::string key = store.ReadString(section, ident, "");
  if (!key.empty()) return key;
  if (!make) {
    error = std::string("the key ") + section + "/" + ident + " is missing" +
            (store.LastError().empty() ? std::string() : ": " + store.LastError());
    return "";
  }
  key = NewPasswordKey();
  if (key.empty()) {
    error = std::string("no random source for the key ") + section + "/" + ident;
    return "";
  }
  // The key is returned only once it is stored; otherwise passwords could be encoded under a key
  // that the next start cannot find.
  if (!store.WriteString(section, ident, key)) {
    error = std::string("cannot keep the key ") + section + "/" + ident + ": " + store.LastError();
    return "";
  }
  return key;
}

std::string LoadPasswordKey(SettingsStore& store, bool make, std::string& error) {
  return LoadHostKey(store, kPasswordKeySection, kPasswordKeyIdent, make, error);
}

int LoadPasswordIterations(SettingsStore& store, bool make, std::string& error) {
  const std::string text = store.ReadString(kPasswordKeySection, kPasswordIterationsIdent, "");
  if (text.empty()) {
    if (make && !store.WriteString(kPasswordKeySection, kPasswordIterationsIdent,
                                   std::to_string(kDefaultPasswordIterations))) {
      error = std::string("cannot keep ") + kPasswordKeySection + "/" + kPasswordIterationsIdent + ": " +
              store.LastError();
      return 0;
    }
    // Unlike a missing key, a missing count is no error: without make the default is answered and
    // nothing is written.
    return kDefaultPasswordIterations;
  }
  const int count = vv::IntOfText(text);
  // Zero and negative counts are refused here because EncodePasswordBytes would answer them with
  // an empty form.
  if (count <= 0) {
    error = std::string(kPasswordKeySection) + "/" + kPasswordIterationsIdent + " is no positive count: " + text;
    return 0;
  }
  return count;
}

}  // namespace vvhost
