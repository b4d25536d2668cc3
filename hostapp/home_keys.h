// The secrets of a home: the file key (what the home's files are enciphered
// under), the password key (the salt of the stored password form) and the
// password's iteration count, kept in the system settings of <home>/settings.db.
//
// They are made once, when the home is made (no database yet), and never again:
// a home whose database exists already holds a password and files made under the
// old keys, and new keys would silently lock both out.
#pragma once

#include <memory>
#include <string>

#include "hostapp/settings_store.h"

namespace vvhost {

struct HomeKeys {
  std::string fileKey;
  std::string passwordKey;
  int passwordIterations = 0;
};

// Where the system settings keep the file key.
inline constexpr const char* kFileKeySection = "Host";
inline constexpr const char* kFileKeyIdent = "FileKey";

// The settings of the home folder dir (ending in '/') with its keys in keys. A new
// home (no vvhost.db, or an empty one) gets the folder (0700), the settings file
// (0600) and whatever key it lacks. An existing home's settings are only read:
// when settings.db or a key is missing or unreadable, none with a reason naming
// the file in error, and nothing in the home changed.
std::shared_ptr<SettingsStores> OpenHomeSettings(const std::string& dir, HomeKeys& keys, std::string& error);

}  // namespace vvhost
