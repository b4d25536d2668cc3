#include "hostapp/home.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "frame/scope.h"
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

constexpr const char* kIncomeMonthSection = "SysConfig";
constexpr const char* kIncomeMonthIdent = "SDYF";

constexpr int kSampleAgentId = 1;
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

// A home folder that stands already: a folder (not a link to one), closed to
// other users. True when nothing stands at dir yet.
bool CheckHomeFolder(const std::string& dir, std::string& error) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = "cannot open the home " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    error = "the home " + dir + " is a symbolic link: a home must be a folder of its own";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = "the home " + dir + " is no folder";
    return false;
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(dir.c_str(), S_IRWXU) != 0) {
    error = "cannot close the home " + dir + " to other users: " + std::strerror(errno);
    return false;
  }
  return true;
}

// The sample agent's taxpayers of the sample month, for the agent edition to find.
bool AddSampleTaxpayerData(Database& db, int agentId, std::string& error) {
  ComPtr<vv::IDBCommand> cmd = db.NewCommand(nullptr);
  cmd->GetParams()->Add("ID", vv::kDBTypeInteger, int64_t{agentId});
  cmd->GetParams()->AddText("SDYF", kSampleIncomeMonth);
  if (cmd->ExecSQL("INSERT INTO nsrjcxxbdb (kjywrid, sdyf, nsrid) VALUES (:ID, :SDYF, 'SAMPLE0001'), "
                   "(:ID, :SDYF, 'SAMPLE0002'), (:ID, :SDYF, 'SAMPLE0003')"))
    return true;
  error = "cannot store the sample taxpayer data: " + cmd->GetLastError();
  return false;
}

// The home folder dir (made when missing) held for this process: the open folder,
// flock()ed; -1 with the reason in error.
int HoldHomeFolder(const std::string& dir, const std::function<void()>& onWait, std::string& error) {
  if (!MakeOwnerFolders(dir, error)) return -1;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the home " + dir + ": " + std::strerror(errno);
    return -1;
  }
  int rc = ::flock(fd, LOCK_EX | LOCK_NB);
  if (rc != 0 && errno == EWOULDBLOCK) {
    onWait();
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
  }
  if (rc != 0) {
    error = "cannot hold the home " + dir + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<Home> Home::Open(const std::string& dir, std::string& error) { return OpenWith(dir, nullptr, error); }

std::unique_ptr<Home> Home::OpenHeld(const std::string& dir, const std::function<void()>& onWait,
                                     std::string& error) {
  return OpenWith(dir, &onWait, error);
}

std::unique_ptr<Home> Home::OpenWith(const std::string& dir, const std::function<void()>* onWait,
                                     std::string& error) {
  std::string folder = dir;
  if (folder.empty()) {
    error = "no home folder";
    return nullptr;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!CheckHomeFolder(folder, error)) return nullptr;
  const int held = onWait ? HoldHomeFolder(folder, *onWait, error) : -1;
  if (onWait && held < 0) return nullptr;
  // The hold ends with the home, or here when the home cannot be opened.
  vv::ScopeExit letGo("Home::Open", [&] {
    if (held >= 0) ::close(held);
  });
  folder += '/';
  HomeKeys keys;
  std::shared_ptr<SettingsStores> settings = OpenHomeSettings(folder, keys, error);
  if (!settings) return nullptr;
  for (const char* sub : kFolders)
    if (!MakeOwnerFolders(folder + sub, error)) return nullptr;
  ComPtr<Database> db = Database::Open(folder + "vvhost.db", error);
  if (!db) return nullptr;
  if (!MakeTokenKey(settings->User(), error)) return nullptr;
  std::unique_ptr<Home> home(new Home(folder, db, settings, std::move(keys)));
  home->holdFd_ = held;
  letGo.Dismiss();
  return home;
}

Home::~Home() {
  if (holdFd_ >= 0) ::close(holdFd_);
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
    if (db_->Created() && !first) {
      try {
        first = global.kjywrManager->AddCompany(kSampleAgentId, kSampleAgentCode, kSampleAgentName, false);
      } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
      }
      if (!AddSampleTaxpayerData(*db_, kSampleAgentId, error) || !KeepIncomeMonth(kSampleIncomeMonth, error))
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
  auto sample = [](const char* code, const char* answer) { return SampleBureauDir() + code + "/" + answer; };
  global.netManager->answerFolders[kEnterpriseInfoTransaction] = sample(kEnterpriseInfoTransaction, "one");
  global.netManager->answerFolders[kRuleUpdateTransaction] = sample(kRuleUpdateTransaction, "sample");
  global.taxNetManager->answerFolders[kIdentityCheckTransaction] = sample(kIdentityCheckTransaction, "pass");
  return true;
}

std::string Home::IncomeMonth() const {
  return settings_->User().ReadString(kIncomeMonthSection, kIncomeMonthIdent, "");
}

bool Home::KeepIncomeMonth(const std::string& month, std::string& error) {
  if (settings_->User().WriteString(kIncomeMonthSection, kIncomeMonthIdent, month)) return true;
  error = "cannot keep the income month " + month + ": " + settings_->User().LastError();
  return false;
}

}  // namespace vvhost
