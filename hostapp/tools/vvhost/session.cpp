#include "hostapp/tools/vvhost/session.h"

#include <algorithm>
#include <filesystem>

#include "frame/guid.h"
#include "frame/text/text.h"
#include "hostapp/media_file.h"
#include "hostapp/owner_files.h"
#include "hostapp/sample_world.h"
#include "hostapp/shipped_files.h"

namespace vvhost::cli {

bool Session::OpenHome(const Options& options) {
  std::string error;
  const std::string dir = options.home;
  home = Home::OpenHeld(
      dir, [&] { std::fprintf(stderr, "vvhost: waiting for another vvhost working on %s\n", dir.c_str()); }, error);
  GlobalAccess& global = Global();
  std::shared_ptr<const SampleWorld> world;
  if (!home || !home->AttachStandalone(global, error) || !(world = SampleWorld::LoadSample(error))) {
    std::fprintf(stderr, "vvhost: %s\n", error.c_str());
    return false;
  }
  // The sample bureau answers each taxpayer from its own answers; a command that
  // names a sample answer scripts that one.
  global.netManager->answerFolders.erase(kEnterpriseInfoTransaction);
  global.netManager->world = world;
  global.jsonService->world = world;
  // The month kept in the home, else the clock's (the declaration service's Init).
  global.sbInfo->sdyf = home->IncomeMonth();
  global.sbInfo->Init();
  // A fresh home takes the shipped help catalogue and fill-mode configuration.
  if (!InstallSampleData(global.subAppInfo->GetDataDir(), global.fileKey, global.baseFuncs->GetTempDir(), error)) {
    std::fprintf(stderr, "vvhost: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool Session::Load(const Options& options) {
  host.Install();
  if (!loader.Load(options.lib)) {
    std::fprintf(stderr, "vvhost: %s\n", loader.Error().c_str());
    return false;
  }
  return true;
}

void Session::Start(const Options& options) {
  // The library writes trace lines only while the debugger says it is active, and
  // only init shows them: a command that lists a hundred thousand companies would
  // otherwise keep four lines of each for nothing. The log stays on.
  host.Debug().SetActive(false);
  loader.SetAppHandle(1);
  loader.ServicesInit("SERVICEDLL=" + options.lib + ";");
}

void Session::Stop() {
  loader.ServicesFinal();
  loader.Unload();
}

int Services(Session& session, const Args&) {
  NamedClassList* registry = nullptr;
  for (const auto& list : session.host.Factory().Lists().ClassLists()) registry = list.get();
  int failures = 0;
  for (int i = 0; registry && i < registry->Count(); ++i) {
    const std::string& name = registry->Name(i);
    const vv::ClassRef* serviceClass = registry->GetClass(i);
    vv::ComPtr<vv::IInterface> instance;
    vv::Guid iid;
    const bool made = serviceClass && serviceClass->create && vv::TryParseGuid(name, iid) &&
                      session.host.Factory().CreateService(name, iid, instance);
    std::printf("%s %s %s\n", name.c_str(), serviceClass ? serviceClass->className : "?",
                made ? "created" : "NOT CREATED");
    if (!made) ++failures;
  }
  std::printf("%d service(s) registered\n", registry ? registry->Count() : 0);
  return failures ? 1 : 0;
}

int Class(Session& session, const Args& args) {
  std::string error;
  const vv::ClassRef* serviceClass = session.loader.GetServiceClass(args[0], error);
  std::printf("%s\n", serviceClass ? serviceClass->className : error.c_str());
  return serviceClass ? 0 : 1;
}

std::string CommaList(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

bool OptionValue(const Args& args, const char* name, std::string& value) {
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == name) {
      if (i + 1 >= args.size()) return false;
      value = args[i + 1];
    }
  return true;
}

namespace {

// The names of the sample answers under dir/code: its folders (the file bureau),
// or its "<name>.json" files (the JSON bureau).
std::vector<std::string> SampleAnswerNames(const std::string& code, const std::string& dir, bool json) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir + code, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (json ? path.extension() == ".json" : it->is_directory(ec))
      names.push_back((json ? path.stem() : path.filename()).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool KnownSampleAnswer(const std::string& code, const std::string& name, const std::string& dir, bool json) {
  const std::vector<std::string> names = SampleAnswerNames(code, dir, json);
  if (vv::IsPlainName(name) && std::find(names.begin(), names.end(), name) != names.end()) return true;
  std::fprintf(stderr, "vvhost: the sample bureau has no answer %s of %s (its answers: %s)\n", name.c_str(),
               code.c_str(), CommaList(names).c_str());
  return false;
}

std::string HostReasonLine(const std::string& hostReason, const std::string& libraryText) {
  return hostReason.empty() || hostReason == libraryText ? "" : "host: " + hostReason + "\n";
}

void PrintHostReason(const std::string& hostReason, const std::string& libraryText) {
  std::fputs(HostReasonLine(hostReason, libraryText).c_str(), stdout);
}

void PrintLogLines(Session& session, bool warningsOnly) {
  for (const Debugger::Line& line : session.host.Debug().Lines())
    if (line.kind == Debugger::Kind::kLogW || (!warningsOnly && line.kind == Debugger::Kind::kLog))
      std::printf("log: %s\n", line.text.c_str());
}

void ForgetHostRecords(Session& session) {
  GlobalAccess& global = session.Global();
  global.jsonService->kept.clear();
  global.userConfig->written.clear();
  global.rdcj->records.clear();
}

void PrintKeptRequests(Session& session) {
  for (const std::string& path : session.Global().jsonService->kept) {
    std::string kept, error;
    std::printf("request kept: %s %s\n", std::filesystem::path(path).filename().c_str(),
                ReadWholeFile(path, kept, error) ? kept.c_str() : error.c_str());
  }
}

void PrintHostRecords(Session& session) {
  GlobalAccess& global = session.Global();
  for (const UserConfig::Written& setting : global.userConfig->written)
    std::printf("user setting: %s/%s=%s\n", setting.section.c_str(), setting.ident.c_str(), setting.value.c_str());
  for (const auto& [key, value] : global.rdcj->records) std::printf("statistic %s=%s\n", key.c_str(), value.c_str());
  PrintKeptRequests(session);
}

vv::ComPtr<TerminalProgressView> ProgressBar() { return vv::Make<TerminalProgressView>(stderr); }

bool TakeMediaFile(GlobalAccess& global, const std::string& file, const std::string& dst, std::string& error) {
  if (RekeyMediaFile(file, SampleMediaKey(), dst, global.fileKey, error)) return true;
  std::string notTheHomes;
  return RekeyMediaFile(file, global.fileKey, dst, global.fileKey, notTheHomes);
}

std::string TakeMediaCopy(GlobalAccess& global, const std::string& file, vv::TempPath& copy) {
  const std::string path = global.baseFuncs->GetTempFileName(".dat");
  copy.Add(path);
  std::string error;
  if (TakeMediaFile(global, file, path, error)) return path;
  std::printf("the media file cannot be taken: %s\n", error.c_str());
  return "";
}

bool InstallUpgradeScripts(Session& session) {
  GlobalAccess& global = session.Global();
  std::string error;
  if (InstallSampleUpgradeScripts(global.subAppInfo->GetUpgradeDir(), global.fileKey, global.baseFuncs->GetTempDir(),
                                  error))
    return true;
  std::fprintf(stderr, "vvhost: %s\n", error.c_str());
  return false;
}

bool ExecuteUpgrade(Session& session, vv::IDKDJManager& manager, std::string& said) {
  GlobalAccess& global = session.Global();
  global.baseFuncs->lastError.clear();
  if (manager.ExecuteDBUpgrade()) return true;
  const std::string libraryText = manager.GetErrorInfo()->GetErrorMsg();
  said = "upgrade failed: " + libraryText + "\n" + HostReasonLine(global.baseFuncs->lastError, libraryText);
  return false;
}

bool UpgradeHome(Session& session) {
  if (!InstallUpgradeScripts(session)) return false;
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return false;
  std::string said;
  if (ExecuteUpgrade(session, *manager, said)) return true;
  std::fputs(said.c_str(), stdout);
  return false;
}

}  // namespace vvhost::cli
