#include "hostapp/home.h"

#include <filesystem>
#include <stdexcept>

#include "hostapp/owner_files.h"
#include "hostapp/password_encoder.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

// Common/ stands in for the folder every installation on the computer shares.
constexpr const char* kFolders[] = {"App", "Work", "Upgrade", "Temp", "Common"};

// The launch-token key of the new-declaration program: sixteen printable
// characters in the user settings, where the library reads it.
constexpr const char* kTokenKeySection = "SysConfig";
constexpr const char* kTokenKeyIdent = "VQTTokenKey";
constexpr size_t kTokenKeyLength = 16;

constexpr const char* kSampleAgentCode = "91310000000000001X";
constexpr const char* kSampleAgentName = "示例扣缴单位";

// The home's token key, made at random when the home has none yet. False with
// the reason in error when it can be neither read nor kept.
bool MakeTokenKey(SettingsStore& store, std::string& error) {
  if (!store.ReadString(kTokenKeySection, kTokenKeyIdent, "").empty()) return true;
  const std::string key = NewPasswordKey().substr(0, kTokenKeyLength);
  if (key.size() != kTokenKeyLength) {
    error = "no random source for the key SysConfig/VQTTokenKey";
    return false;
  }
  if (!store.WriteString(kTokenKeySection, kTokenKeyIdent, key)) {
    error = "cannot keep the key SysConfig/VQTTokenKey: " + store.LastError();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Home> Home::Open(const std::string& dir, std::string& error) {
  std::string d = dir;
  if (d.empty()) {
    error = "no home folder";
    return nullptr;
  }
  if (d.back() != '/') d += '/';
  HomeKeys keys;
  std::shared_ptr<SettingsStores> settings = OpenHomeSettings(d, keys, error);
  if (!settings) return nullptr;
  for (const char* sub : kFolders)
    if (!MakeOwnerFolders(d + sub, error)) return nullptr;
  ComPtr<Database> db = Database::Open(d + "vvhost.db", error);
  if (!db) return nullptr;
  if (!MakeTokenKey(settings->User(), error)) return nullptr;
  return std::unique_ptr<Home>(new Home(d, db, settings, std::move(keys)));
}

void Home::Attach(GlobalAccess& global) {
  global.db = db_;
  global.UseSettings(settings_);
  global.subAppInfo->SetHome(dir_);
  global.baseFuncs->tempDir = dir_ + "Temp/";
  global.businFuncs->requestDir = dir_ + "Requests/";
  global.jsonService->SetHome(dir_);
  // What the sample bureau received, for a person to read.
  global.netManager->requestDir = dir_ + "Bureau/requests/";
  global.taxNetManager->requestDir = dir_ + "Bureau/requests/";
  global.fileKey = keys_.fileKey;
  global.platform->SetPasswordKey(keys_.passwordKey);
  global.platform->SetPasswordIterations(keys_.passwordIterations);
}

bool Home::AttachStandalone(GlobalAccess& global, std::string& error) {
  Attach(global);
  global.InstallTaxItemManagers();
  if (!global.current) {
    // A new home's first company is the sample agent, known but not registered on
    // this computer yet; the company of the smallest id is current (none when the
    // home has no company).
    // Only that company is read here: the whole list waits for its first use.
    ComPtr<vv::IKjywrInfo> first;
    if (global.kjywrManager->FirstCompany(first) != 0) {
      error = "the home's companies cannot be read: " + global.kjywrManager->LastError();
      return false;
    }
    try {
      if (db_->Created() && !first) first = global.kjywrManager->AddCompany(1, kSampleAgentCode, kSampleAgentName, false);
    } catch (const std::runtime_error& e) {
      error = e.what();
      return false;
    }
    global.platform->AddPortalCompany({"1001", kSampleAgentCode, "", kSampleAgentName, "", ""});
    if (first) {
      // The current company is a record of its own, as a client keeps it: switching
      // to another company changes it, never the stored list.
      global.current = global.kjywrManager->NewKjywrInfo();
      global.current->AssignProps(first.get());
      global.platform->SetCurrent(first->GetKJYWRBM());
    }
  }
  // The sample bureau answers from the answers kept with the sources.
  global.netManager->answerFolders["6002"] = SampleBureauDir() + "6002/one";
  global.netManager->answerFolders["6021"] = SampleBureauDir() + "6021/sample";
  global.taxNetManager->answerFolders["6046"] = SampleBureauDir() + "6046/pass";
  return true;
}

}  // namespace vvhost
