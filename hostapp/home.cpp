#include "hostapp/home.h"

#include <openssl/rand.h>

#include <filesystem>

#include "hostapp/password_encoder.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {
constexpr const char* kFolders[] = {"App", "Work", "Upgrade", "Temp"};
}

std::unique_ptr<Home> Home::Open(const std::string& dir, std::string& error) {
  std::string d = dir;
  if (d.empty()) {
    error = "no home folder";
    return nullptr;
  }
  if (d.back() != '/') d += '/';
  std::error_code ec;
  for (const char* sub : kFolders) {
    fs::create_directories(d + sub, ec);
    if (ec) {
      error = "cannot make " + d + sub + ": " + ec.message();
      return nullptr;
    }
  }
  ComPtr<Database> db = Database::Open(d + "vvhost.db", error);
  if (!db) return nullptr;
  std::shared_ptr<SettingsStores> settings(SettingsStores::Open(d + "settings.db", error));
  if (!settings) return nullptr;
  return std::unique_ptr<Home>(new Home(d, db, settings));
}

std::string Home::FileKey() {
  SettingsStore& sys = settings_->System();
  std::string key = sys.ReadString("Host", "FileKey", "");
  if (!key.empty()) return key;
  unsigned char r[32];
  if (RAND_bytes(r, sizeof r) != 1) return "";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char b : r) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  sys.WriteString("Host", "FileKey", key);
  return key;
}

void Home::Attach(GlobalAccess& global) {
  global.db = db_;
  global.UseSettings(settings_);
  global.subAppInfo->SetHome(dir_);
  global.baseFuncs->tempDir = dir_ + "Temp/";
  global.fileKey = FileKey();
  // Stored password forms must compare across runs: the platform encodes under
  // the home's own key. Without one it keeps the key it drew at start.
  std::string error;
  std::string passwordKey = LoadPasswordKey(settings_->System(), error);
  if (!passwordKey.empty()) global.platform->SetPasswordKey(passwordKey);
}

void Home::AttachStandalone(GlobalAccess& global) {
  Attach(global);
  global.InstallTaxItemManagers();
  if (!global.current) {
    ComPtr<vv::IKjywrInfo> sample = global.kjywrManager->AddCompany(1, "91310000000000001X", "示例扣缴单位");
    sample->SetSWDJZH("91310000000000001X");
    global.current = sample;
    global.platform->AddPortalCompany({"1001", "91310000000000001X", "", "示例扣缴单位", "", ""});
    global.platform->SetCurrent("91310000000000001X");
  }
}

}  // namespace vvhost
