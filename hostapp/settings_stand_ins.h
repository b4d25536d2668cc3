// The host's stand-ins for the client's surroundings: its message loop, its
// messages and progress views, the sub-application's identity and folders, the
// read-only switches, the user settings store and the usage statistics. Each holds
// state a test can set and records the calls it got.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/rdcj_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/host/ui_manager_intf.h"
#include "frame/scope.h"
#include "hostapp/settings_store.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// The host's message loop as the library runs it between the steps of a long
// operation: while installed, each run is counted (a client would pump its window
// messages there). One hook per process; the destructor removes it.
class MessageLoopHook {
 public:
  MessageLoopHook();
  ~MessageLoopHook();
  MessageLoopHook(const MessageLoopHook&) = delete;
  MessageLoopHook& operator=(const MessageLoopHook&) = delete;

  int Runs() const { return runs_; }

 private:
  static void Run(void* context);
  int runs_ = 0;
};

// Messages are recorded ("ShowMessage(text, flags)", "ShowMessageEx(text, kind)",
// "Confirm(question, flags)") and kept in order, never shown; ShowMessageEx is
// answered with messageAnswer as if the user had pressed that button, Confirm with
// the front of confirmAnswers (taken off) and confirmAnswer once they are used up.
class UIManager final : public StandIn<vv::IUIManager> {
 public:
  void ShowMessage(const std::string& text, int flags) override;
  int ShowMessageEx(const std::string& text, int kind) override;
  int Confirm(const std::string& question, int flags) override;
  // A recording progress view; each one made is kept in progressViews.
  ComPtr<vv::IProgressView> NewProgressView() override;

  std::vector<ComPtr<vv::IProgressView>> progressViews;
  std::vector<std::string> messages;
  int messageAnswer = 1;
  std::vector<int> confirmAnswers;
  int confirmAnswer = 1;
};
// The sub-application's identity and folders. A folder is made when it is asked
// for; SetHome puts all of them under one home folder. Without one, the first
// folder asked for makes a fresh folder of this object's own (mkdtemp, never a
// name another user could have made first), removed with it; raises
// vv::Exception when none can be made.
class SubAppInfo final : public StandIn<vv::ISubAppInfo> {
 public:

  std::string GetAppDir() override;
  std::string GetWorkDir() override;
  std::string GetUpgradeDir() override;
  std::string GetVersion() override;
  std::string GetCode() override;
  std::string GetName() override;
  std::string GetDataDir() override;
  bool IsNSGL() override;
  // From the user store of stores; def without one.
  std::string ReadUserValue(const std::string& section, const std::string& ident, const std::string& def) override;
  std::string GetSubAppCode() override;
  // The system settings Paths/ClientDir and Paths/CommonDir when set, else
  // clientDir and commonDir.
  std::string GetClientDir() override;
  std::string GetCommonDir() override;
  // From the system store of stores; def without one.
  std::string ReadSysValue(const std::string& section, const std::string& ident, const std::string& def) override;
  // Into the user store of stores; nothing without one. Raises when the store
  // did not keep it.
  void WriteUserValue(const std::string& section, const std::string& ident, const std::string& value) override;
  std::string GetSubAppDir() override;

  // home/App/, home/Work/, home/Upgrade/, home/Data/ and home/SubApp/; the client
  // folder is the home itself and the common folder home/Common/.
  void SetHome(const std::string& home);

  std::string appDir, workDir, upgradeDir, dataDir, clientDir, commonDir, subAppDir;
  std::string version = "2.2.0";
  std::string code = "ZIZUR";
  std::string name = "代扣代缴";
  bool nsgl = false;  // tax-management mode
  std::shared_ptr<SettingsStores> stores;

 private:
  std::string Folder(const char* call, const std::string& dir);
  // The folders under a fresh folder of this object's own, unless a home is set.
  void EnsureHome();

  vv::TempPath ownHome_;
};

// The read-only switches, kept in the switches store under section "Switches",
// ident the switch's name. The library never writes them; tests and the host do
// with Set.
class SysConfig final : public StandIn<vv::ISysConfig> {
 public:
  explicit SysConfig(std::shared_ptr<SettingsStores> stores) : stores(std::move(stores)) {}

  bool IsKORT() override { return Switch("IsKORT", "KORT"); }
  bool IsSBMMCheckOn() override { return Switch("IsSBMMCheckOn", "SBMMCheck"); }
  bool IsEpportalEnv() override { return Switch("IsEpportalEnv", "IsEpportalEnv"); }
  bool CanSelectCompany() override { return Switch("CanSelectCompany", "CanSelectCompany"); }
  bool IsKjywrFileRequired() override { return Switch("IsKjywrFileRequired", "KjywrFileRequired"); }
  // Recorded as "GetMediaFileName()"; answers mediaFileName.
  std::string GetMediaFileName() override;

  std::string mediaFileName = "media_registration.dat";
  // The menu switches are off, and the numbers 1, 0 and 0, until set.
  int MenuVariant() override { return Number("MenuVariant", 1); }
  int SwitchMenu220() override { return Number("SwitchMenu220", 0); }
  int NSGLMenuLimit() override { return Number("NSGLMenuLimit", 0); }
  bool SwitchMenu104_02() override { return Switch("SwitchMenu104_02", "SwitchMenu104_02"); }
  bool SwitchMenu104_05() override { return Switch("SwitchMenu104_05", "SwitchMenu104_05"); }
  bool SwitchMenu101_02_03() override { return Switch("SwitchMenu101_02_03", "SwitchMenu101_02_03"); }
  bool SwitchMenu101_02_02() override { return Switch("SwitchMenu101_02_02", "SwitchMenu101_02_02"); }
  bool SwitchMenu105_06() override { return Switch("SwitchMenu105_06", "SwitchMenu105_06"); }
  bool SwitchMenu117_01_01() override { return Switch("SwitchMenu117_01_01", "SwitchMenu117_01_01"); }
  bool SwitchMenu101_02_01_17() override { return Switch("SwitchMenu101_02_01_17", "SwitchMenu101_02_01_17"); }
  bool SwitchMenu101_02_06() override { return Switch("SwitchMenu101_02_06", "SwitchMenu101_02_06"); }
  bool SwitchHideMenu101_02_01_16() override {
    return Switch("SwitchHideMenu101_02_01_16", "SwitchHideMenu101_02_01_16");
  }
  bool SwitchHideMenu101_02_06_01() override {
    return Switch("SwitchHideMenu101_02_06_01", "SwitchHideMenu101_02_06_01");
  }
  bool SwitchTaxItemReport() override { return Switch("SwitchTaxItemReport", "SwitchTaxItemReport"); }

  void Set(const std::string& name, bool on);
  // A number switch, kept as its decimal text.
  void SetNumber(const std::string& name, int value);

  std::shared_ptr<SettingsStores> stores;

 private:
  bool Switch(const char* call, const char* name);
  // The stored decimal text, or def when there is none or it is no number.
  int Number(const char* name, int def);
};

// The user settings store over the settings file's user table.
class UserConfig final : public StandIn<vv::IUserConfig> {
 public:
  explicit UserConfig(std::shared_ptr<SettingsStores> stores) : stores(std::move(stores)) {}

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) override;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
  // The text under section "Menus", ident "HiddenMenus".
  std::string GetHiddenMenus() override;

  // One value WriteString kept.
  struct Written {
    std::string section, ident, value;
  };

  std::shared_ptr<SettingsStores> stores;
  // Every value kept by WriteString, in order.
  std::vector<Written> written;
};

// Usage statistics: every record kept as key and value.
class RDCJManager final : public StandIn<vv::IRDCJManager> {
 public:
  void Record(const std::string& key, const std::string& value) override;

  std::vector<std::pair<std::string, std::string>> records;
};

}  // namespace vvhost
