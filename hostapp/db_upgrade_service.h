// The host's database upgrade: runs a plain upgrade script on a database.
//
// A script is an XML document whose root element <upgrade> holds <statement>
// elements, each the text of one or more SQL statements separated by ";":
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <upgrade>
//     <statement>CREATE INDEX IF NOT EXISTS SBZB_SDYF ON SBZB (SDYF)</statement>
//   </upgrade>
//
// The statements run in document order in one transaction (a nested one when
// the caller holds a transaction open): either all of them take effect or none.
// Scripts are read without network access and without entity expansion; a
// script with a document type declaration is refused.
#pragma once

#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/db_upgrade_intf.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// The statements of the script in file, in order; false with the reason in error
// when the file cannot be read or is not a script of the form above.
bool ReadUpgradeScript(const std::string& file, std::vector<std::string>& statements,
                       std::string& error);

// The sample host's scripts, as the build enciphers them from hostapp/upgrade/*.xml
// into SampleUpgradeDir() under the key in its file "upgrade.key". The folder is
// found relative to the running program (hostapp/program_paths.h): "upgrade" in
// the build tree, share/vevuzodi/upgrade in an installed tree.
inline constexpr const char* kSampleUpgradeScripts[] = {"DKDJUpgrade_LowVersion.dat", "DKDJUpgrade.dat"};
std::string SampleUpgradeDir();

// Puts each sample script that upgradeDir lacks there, enciphered anew under key
// (a home's file key). The plain form passes through a temporary file in tempDir
// that is removed at once. True when upgradeDir holds every sample script
// afterwards; false with the reason in error.
bool InstallSampleUpgradeScripts(const std::string& upgradeDir, const std::string& key,
                                 const std::string& tempDir, std::string& error);

class DBUpgradeService final : public StandIn<vv::IDBUpgradeService> {
 public:
  // Records "Upgrade(scriptFile, db|none, flag)" and runs the script on db. The
  // number of statements run on success; -1 with the reason in lastError when
  // the script does not read, there is no database, or a statement fails (the
  // database then stands as before). The flag is not looked at.
  int Upgrade(const std::string& scriptFile, vv::IDBMechanism* db, int flag) override;

  // The reason of the last failed Upgrade, empty after a success.
  std::string lastError;
};

}  // namespace vvhost
