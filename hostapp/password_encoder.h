// The host platform's encoding of passwords: a keyed one-way digest, so that what
// the library stores cannot be turned back into the password, and a copy of the
// database alone is no help in guessing it. The same key always gives the same
// form, which is what lets a stored form be compared with a typed password.
//
// The key belongs to the installation: it is made at random the first time and
// kept in the host's system settings, never in the code.
#pragma once

#include <string>
#include <string_view>

namespace vvhost {

class SettingsStore;

// Where the system settings keep the key.
inline constexpr const char* kPasswordKeySection = "Security";
inline constexpr const char* kPasswordKeyIdent = "PasswordKey";

// HMAC-SHA-256 of bytes under key, as 64 upper-case hexadecimal digits; "" when
// the key is empty or the digest cannot be made.
std::string EncodePasswordBytes(std::string_view key, std::string_view bytes);

// A fresh key of 32 random bytes as 64 hexadecimal digits; "" when the system's
// random source fails.
std::string NewPasswordKey();

// The key kept in store under section and ident, made at random (32 bytes as 64
// hexadecimal digits) and stored first when there is none. "" with the reason in
// error when no key can be read or kept.
std::string LoadHostKey(SettingsStore& store, const char* section, const char* ident, std::string& error);

// The password key: LoadHostKey under Security/PasswordKey.
std::string LoadPasswordKey(SettingsStore& store, std::string& error);

}  // namespace vvhost
