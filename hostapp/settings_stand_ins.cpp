/*
 * Answers the library's questions about settings, folders and the user from memory or from a
 * shared SettingsStores, noting the calls as they come. Folder requests go through EnsureHome,
 * which settles a home at the first need. Reads fall back to a default when there are no stores,
 * while a user setting that a store fails to keep raises an exception. Messages and questions are
 * answered at once from preset values, so nothing waits for a user.
 */
#include "hostapp/settings_stand_ins.h"

#include <charconv>

#include "frame/exceptions.h"
#include "hostapp/owner_files.h"
#include "hostapp/progress_views.h"
#include "platform/platform.h"

namespace vvhost {

namespace {

// Into the user store of stores (nothing without one). A value that was not kept
// must not pass for saved: the library's operation takes its failure path with
// this reason.
void KeepUserSetting(SettingsStores* stores, const std::string& section, const std::string& ident,
                     const std::string& value) {
  if (stores && !stores->User().WriteString(section, ident, value))
    throw vv::Exception("cannot keep the user setting " + section + "/" + ident + ": " + stores->User().LastError());
}

}  // namespace

void SubAppInfo::EnsureHome() {
  // A filled clientDir is the sign that a home is set. Setting only another folder by hand does
  // not count: SetHome below would overwrite it.
  if (!clientDir.empty()) return;
  // A host given a home never makes a folder of its own, so that it runs where no
  // temporary folder can be made.
  std::string error;
  const std::string home = MakeTempFolder("vvhost-", error);
  if (home.empty()) throw vv::Exception(error);
  // Handed over before the paths are set, so that this object owns the folder from the moment it
  // exists.
  ownHome_.Add(home);
  SetHome(home);
}

// Overwrites all seven folders, so single ones must be changed after this call. A home of /srv/h
// gives /srv/h/App/, /srv/h/Work/ and so on; nothing is created on disk here.
void SubAppInfo::SetHome(const std::string& home) {
  const std::string folder = WithSeparator(home);
  appDir = folder + "App/";
  workDir = folder + "Work/";
  upgradeDir = folder + "Upgrade/";
  dataDir = folder + "Data/";
  clientDir = folder;
  commonDir = folder + "Common/";
  subAppDir = folder + "SubApp/";
}

// dir must stay a reference to the member: at the first call it is still empty, and EnsureHome
// fills that member before it is read below. A copy would keep the empty text.
std::string SubAppInfo::Folder(const char* call, const std::string& dir) {
  Note(call);
  EnsureHome();
  const std::string folder = WithSeparator(dir);
  // The folders hold the home's data: the owner's alone. A folder that cannot be
  // made shows at the first file written into it.
  std::string error;
  if (!folder.empty()) MakeOwnerFolders(folder, error);
  return folder;
}

std::string SubAppInfo::GetAppDir() { return Folder("GetAppDir", appDir); }
std::string SubAppInfo::GetWorkDir() { return Folder("GetWorkDir", workDir); }
std::string SubAppInfo::GetUpgradeDir() { return Folder("GetUpgradeDir", upgradeDir); }
std::string SubAppInfo::GetDataDir() { return Folder("GetDataDir", dataDir); }
std::string SubAppInfo::GetVersion() {
  Note("GetVersion");
  return version;
}
std::string SubAppInfo::GetCode() {
  Note("GetCode");
  return code;
}
std::string SubAppInfo::GetName() {
  Note("GetName");
  return name;
}
bool SubAppInfo::IsNSGL() {
  Note("IsNSGL");
  return nsgl;
}

std::string SubAppInfo::ReadUserValue(const std::string& section, const std::string& ident,
                                      const std::string& def) {
  Note("ReadUserValue", {section, ident, def});
  return stores ? stores->User().ReadString(section, ident, def) : def;
}

std::string SubAppInfo::GetSubAppCode() {
  Note("GetSubAppCode");
  return code;
}

std::string SubAppInfo::GetClientDir() {
  Note("GetClientDir");
  // Needed even when the store has its own ClientDir, because clientDir is passed along as the
  // default. An object without a home may therefore make its temporary folder here.
  EnsureHome();
  return stores ? stores->System().ReadString("Paths", "ClientDir", clientDir) : clientDir;
}

std::string SubAppInfo::ReadSysValue(const std::string& section, const std::string& ident,
                                     const std::string& def) {
  Note("ReadSysValue", {section, ident, def});
  return stores ? stores->System().ReadString(section, ident, def) : def;
}

void SubAppInfo::WriteUserValue(const std::string& section, const std::string& ident, const std::string& value) {
  Note("WriteUserValue", {section, ident, value});
  KeepUserSetting(stores.get(), section, ident, value);
}

std::string SubAppInfo::GetSubAppDir() { return Folder("GetSubAppDir", subAppDir); }

std::string SubAppInfo::GetCommonDir() {
  Note("GetCommonDir");
  EnsureHome();
  return stores ? stores->System().ReadString("Paths", "CommonDir", commonDir) : commonDir;
}

// The two names differ in use: call is what gets recorded, switchName is the key in the store.
// IsKORT is recorded as IsKORT but reads KORT. A switch that was never set, or a missing store,
// reads as off.
bool SysConfig::Switch(const char* call, const char* switchName) {
  Note(call);
  return stores && stores->Switches().ReadBool("Switches", switchName, false);
}

std::string SysConfig::GetMediaFileName() {
  Note("GetMediaFileName");
  return mediaFileName;
}

void SysConfig::Set(const std::string& switchName, bool on) {
  if (stores) stores->Switches().WriteBool("Switches", switchName, on);
}

int SysConfig::Number(const char* switchName, int def) {
  Note(switchName);
  if (!stores) return def;
  const std::string text = stores->Switches().ReadString("Switches", switchName, "");
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits an int: "12" gives 12 and "-3" gives -3, while
  // "12a", "+5", an empty text and an overflowing number give def.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : def;
}

void SysConfig::SetNumber(const std::string& switchName, int value) {
  if (stores) stores->Switches().WriteString("Switches", switchName, std::to_string(value));
}

std::string UserConfig::GetHiddenMenus() {
  Note("GetHiddenMenus");
  return stores ? stores->User().ReadString("Menus", "HiddenMenus", "") : "";
}

void UIManager::ShowMessage(const std::string& text, int flags) {
  Note("ShowMessage", {text, std::to_string(flags)});
  messages.push_back(text);
}

std::string UserConfig::ReadString(const std::string& section, const std::string& ident, const std::string& def) {
  Note("ReadString", {section, ident, def});
  return stores ? stores->User().ReadString(section, ident, def) : def;
}

void UserConfig::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  Note("WriteString", {section, ident, value});
  // Raises before the line below when the store fails, so written lacks the value although the
  // call is already noted. Without stores nothing is saved, yet the value still enters written.
  KeepUserSetting(stores.get(), section, ident, value);
  written.push_back({section, ident, value});
}

int UIManager::ShowMessageEx(const std::string& text, int kind) {
  Note("ShowMessageEx", {text, std::to_string(kind)});
  messages.push_back(text);
  return messageAnswer;
}

ComPtr<vv::IProgressView> UIManager::NewProgressView() {
  Note("NewProgressView");
  ComPtr<vv::IProgressView> view = vv::Make<RecordingProgressView>();
  // Keeping a reference lets a test read the view's calls after the library has let go of it.
  progressViews.push_back(view);
  return view;
}

// With confirmAnswers 6, 7 and confirmAnswer 1, successive calls return 6, 7, 1, 1. The queue is
// used up from the front, so a test must fill it in the order the questions come.
int UIManager::Confirm(const std::string& question, int flags) {
  Note("Confirm", {question, std::to_string(flags)});
  messages.push_back(question);
  if (confirmAnswers.empty()) return confirmAnswer;
  const int answer = confirmAnswers.front();
  confirmAnswers.erase(confirmAnswers.begin());
  return answer;
}

// The hook keeps this object's address as its context, so the object must stay in place while
// installed; the destructor clears the hook so that no later run reaches a destroyed object.
MessageLoopHook::MessageLoopHook() { vvp_set_message_hook(&MessageLoopHook::Run, this); }
MessageLoopHook::~MessageLoopHook() { vvp_set_message_hook(nullptr, nullptr); }
void MessageLoopHook::Run(void* context) { ++static_cast<MessageLoopHook*>(context)->runs_; }

void RDCJManager::Record(const std::string& key, const std::string& value) {
  Note("Record", {key, value});
  records.emplace_back(key, value);
}

}  // namespace vvhost
