// The host's home folder: the business database, the settings file and the
// sub-application's folders, as vvhost and the tests set a host up on it.
//
//   <home>/vvhost.db      the local database (made with the schema when new)
//   <home>/settings.db    the settings stores
//   <home>/App/ Work/ Upgrade/ Temp/
//   <home>/Bureau/requests/   what the sample bureau received
//   <home>/Common/      the folder shared by the installations (ZIZURCompany.ini)
#pragma once

#include <memory>
#include <string>

#include "frame/com.h"
#include "hostapp/database.h"
#include "hostapp/global_access.h"
#include "hostapp/settings_store.h"

namespace vvhost {

class Home {
 public:
  // Opens the home at dir, making the folder, the database and the settings file
  // when missing, and the home's keys when it has none yet (among them the
  // new-declaration program's launch-token key, a user setting). None with the
  // reason in error when any of them cannot be opened or kept.
  static std::unique_ptr<Home> Open(const std::string& dir, std::string& error);
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  // Makes global answer this home: its database, settings, folders, temporary
  // folder, file key and password key. Both keys are settings of the home (made at
  // random on first use, never written elsewhere); Open fails when they cannot be
  // read or kept.
  void Attach(GlobalAccess& global);
  // Attach, then what a host that runs the client on its own needs besides: the
  // declaration forms' tax-item managers, a sample company as the current one
  // when the host knows no company yet, and the sample bureau's answers (6002
  // "one", 6046 "pass"). What the bureau receives is kept in Bureau/requests/.
  void AttachStandalone(GlobalAccess& global);

  const std::string& Dir() const { return dir_; }
  const ComPtr<Database>& Db() const { return db_; }
  const std::shared_ptr<SettingsStores>& Settings() const { return settings_; }

 private:
  Home(std::string dir, ComPtr<Database> db, std::shared_ptr<SettingsStores> settings,
       std::string fileKey, std::string passwordKey)
      : dir_(std::move(dir)),
        db_(std::move(db)),
        settings_(std::move(settings)),
        fileKey_(std::move(fileKey)),
        passwordKey_(std::move(passwordKey)) {}

  std::string dir_;  // ends in '/'
  ComPtr<Database> db_;
  std::shared_ptr<SettingsStores> settings_;
  std::string fileKey_;      // made at random on first use, kept in the system settings
  std::string passwordKey_;  // likewise: what the platform encodes passwords under
};

}  // namespace vvhost
