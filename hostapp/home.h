// The host's home folder: the business database, the settings file and the
// sub-application's folders, as vvhost and the tests set a host up on it.
//
//   <home>/vvhost.db      the local database (made with the schema when new)
//   <home>/settings.db    the settings stores
//   <home>/App/ Work/ Upgrade/ Temp/
//   <home>/Bureau/requests/   what the sample bureau received
//   <home>/Common/      the folder shared by the installations (ZIZURCompany.ini)
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frame/com.h"
#include "hostapp/database.h"
#include "hostapp/global_access.h"
#include "hostapp/home_keys.h"
#include "hostapp/settings_store.h"

namespace vvhost {

// The month of the sample agent's taxpayer data in a new home, and its income month.
inline constexpr const char* kSampleIncomeMonth = "202406";

class Home {
 public:
  // Opens the home at dir, making the folder (0700), the database and the settings
  // file (0600) when missing. A home folder that other users may enter is closed
  // to them (0700) first; a symbolic link in the home's place is refused, since it
  // would lead the keys wherever it points. A home whose database exists but whose settings file
  // or keys are missing or unreadable is refused and left as it is: keys made
  // again would lock out the stored password and every file enciphered for the
  // home. The new-declaration program's launch-token key (a user setting) is made
  // whenever it is missing: it guards no stored data. None with the reason in
  // error when anything cannot be opened or kept.
  static std::unique_ptr<Home> Open(const std::string& dir, std::string& error);
  // Open, the home held for this process while the Home lives: another process
  // holding the same home makes this one wait until it lets go (onWait is called
  // once before the wait), so that what two programs do on one home runs one after
  // the other and each starts from what the other stored.
  static std::unique_ptr<Home> OpenHeld(const std::string& dir, const std::function<void()>& onWait,
                                        std::string& error);
  ~Home();
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  // Makes global answer this home: its database, settings, folders, temporary
  // folder, file key, password key and the password's iteration count, all
  // settings of the home (made when the home is made, never written elsewhere).
  void Attach(GlobalAccess& global);
  // Attach, then what a host that runs the client on its own needs besides: the
  // declaration forms' tax-item managers; when the host knows no current company
  // yet, the stored company of the smallest id as the current one (a new home's
  // database is given the sample agent first, known but not registered); and the
  // sample bureau's answers (6002 "one", 6021 "sample", 6046 "pass"). A new home
  // also gets the sample agent's taxpayer data for the sample month (table
  // nsrjcxxbdb) and that month as its income month. What the bureau receives is
  // kept in Bureau/requests/. False with the reason in error when the home's
  // companies or the sample data can be neither read nor stored.
  bool AttachStandalone(GlobalAccess& global, std::string& error);

  // The income month the host works in on this home, as the client keeps it
  // between runs ("yyyyMM" in the user settings SysConfig/SDYF); "" when none is
  // kept.
  std::string IncomeMonth() const;
  // Keeps month as the home's income month. False with the reason in error.
  bool KeepIncomeMonth(const std::string& month, std::string& error);

  const std::string& Dir() const { return dir_; }
  const ComPtr<Database>& Db() const { return db_; }
  const std::shared_ptr<SettingsStores>& Settings() const { return settings_; }

 private:
  Home(std::string dir, ComPtr<Database> db, std::shared_ptr<SettingsStores> settings, HomeKeys keys)
      : dir_(std::move(dir)), db_(std::move(db)), settings_(std::move(settings)), keys_(std::move(keys)) {}

  // Open, holding the home first when onWait is given.
  static std::unique_ptr<Home> OpenWith(const std::string& dir, const std::function<void()>* onWait,
                                        std::string& error);

  std::string dir_;  // ends in '/'
  int holdFd_ = -1;  // the home folder, flock()ed while the home is held
  ComPtr<Database> db_;
  std::shared_ptr<SettingsStores> settings_;
  HomeKeys keys_;
};

}  // namespace vvhost
