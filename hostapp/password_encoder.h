// The host platform's encoding of passwords: a slow, salted one-way derivation
// (PBKDF2-HMAC-SHA-256), so that what the library stores cannot be turned back into
// the password and a copy of the home does not allow fast guessing offline. The
// same salt and count always give the same form, which is what lets a stored form
// be compared with a typed password; the form is always 64 upper-case hexadecimal
// digits, the length and alphabet the library's comparisons rely on.
//
// The salt is the home's secret: made at random when the home is made and kept in
// the host's system settings, never in the code. The iteration count is a setting
// of the home too, fixed when the home is made (a count changed later would no
// longer match the stored forms).
#pragma once

#include <string>
#include <string_view>

namespace vvhost {

class SettingsStore;

// Where the system settings keep the key.
inline constexpr const char* kPasswordKeySection = "Security";
inline constexpr const char* kPasswordKeyIdent = "PasswordKey";

// Where the system settings keep the iteration count, and the count a new home
// gets (the one OWASP recommends for PBKDF2-HMAC-SHA-256).
inline constexpr const char* kPasswordIterationsIdent = "PasswordIterations";
inline constexpr int kDefaultPasswordIterations = 600000;

// PBKDF2-HMAC-SHA-256 of bytes with key as salt and iterations rounds, 32 bytes
// as 64 upper-case hexadecimal digits; "" when the key is empty, iterations is not
// positive or the derivation cannot be made.
std::string EncodePasswordBytes(std::string_view key, std::string_view bytes, int iterations);

// A fresh key of 32 random bytes as 64 hexadecimal digits; "" when the system's
// random source fails.
std::string NewPasswordKey();

// The key kept in store under section and ident. When there is none and make is
// set, one made at random (32 bytes as 64 hexadecimal digits) is stored first;
// without make a missing key is refused. "" with the reason in error when no key
// can be read or kept.
std::string LoadHostKey(SettingsStore& store, const char* section, const char* ident, bool make,
                        std::string& error);

// The password key: LoadHostKey under Security/PasswordKey.
std::string LoadPasswordKey(SettingsStore& store, bool make, std::string& error);

// The iteration count under Security/PasswordIterations: stored as the default
// first when make is set and there is none; the default for a home that has none.
// 0 with the reason in error when the stored text is no positive count or the
// count cannot be kept.
int LoadPasswordIterations(SettingsStore& store, bool make, std::string& error);

}  // namespace vvhost
