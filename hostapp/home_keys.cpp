/*
 * Judges by the database file whether a home is new, opens its settings accordingly and loads the
 * file key, the password key and the iteration count. Each is loaded only once the one before it
 * has a value, so a positive count at the end stands for all three. That holds for keys passed in
 * with their default values.
 */
#include "hostapp/home_keys.h"

#include <filesystem>
#include <system_error>

#include "hostapp/owner_files.h"
#include "hostapp/password_encoder.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

// True when dir holds no database yet: the one moment keys may be made.
bool IsNewHome(const std::string& dir) {
  std::error_code ec;
  const std::string db = dir + "vvhost.db";
  // A size that cannot be read comes back as the largest value, not 0, so such a home counts as
  // existing.
  return !fs::exists(db, ec) || fs::file_size(db, ec) == 0;
}

}  // namespace

std::shared_ptr<SettingsStores> OpenHomeSettings(const std::string& dir, HomeKeys& keys, std::string& error) {
  const bool make = IsNewHome(dir);
  const std::string path = dir + "settings.db";
  if (make && !MakeOwnerFolders(dir, error)) return nullptr;
  std::shared_ptr<SettingsStores> settings(make ? SettingsStores::Open(path, error)
                                                : SettingsStores::OpenExisting(path, error));
  std::string why;
  if (settings) {
    SettingsStore& system = settings->System();
    keys.fileKey = LoadHostKey(system, kFileKeySection, kFileKeyIdent, make, why);
    if (!keys.fileKey.empty()) keys.passwordKey = LoadPasswordKey(system, make, why);
    if (!keys.passwordKey.empty()) keys.passwordIterations = LoadPasswordIterations(system, make, why);
    if (keys.passwordIterations > 0) return settings;
    error = path + ": " + why;
  }
  if (!make)
    error = "the home " + dir + " is refused and left as it is: " + error + " (its database " + dir +
            "vvhost.db exists, and new keys would lock out its password and enciphered files)";
  return nullptr;
}

}  // namespace vvhost
