// vvhost: the project's own host program. It loads the service library beside a
// host of its own and drives one road of it.
//
//   vvhost [--lib PATH] [--home DIR] COMMAND [ARGS]
//
// Exit codes: 0 done, 1 the road answered a failure, 2 the library could not be
// loaded, 64 a wrong command line.
//
// Everything it makes is its user's alone (umask 077): the home holds the keys,
// the password form and deciphered copies of the bureau's files. A temporary
// home is removed however the command ends, an interrupt or a termination
// included: the command runs in a child process and this one removes the home
// once the child has ended.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "frame/host/column_set_mgr_intf.h"
#include "company/dkdj_company_download_impl.h"
#include "company/dkdj_hdxx_download_impl.h"
#include "company/dkdj_pre_login.h"
#include "frame/host/report_fill_mode_intf.h"
#include "frame/host/czy_mgr_intf.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/dlb_mgr_intf.h"
#include "frame/host/menu_mgr_intf.h"
#include "frame/host/online_help_mgr_intf.h"
#include "frame/service_frame.h"
#include "frame/text/text.h"
#include "frame/text/format.h"
#include "frame/scope.h"
#include "hostapp/base_funcs.h"
#include "hostapp/column_info.h"
#include "hostapp/company_views.h"
#include "hostapp/kjywr_info.h"
#include "hostapp/db_upgrade_service.h"
#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "hostapp/media_file.h"
#include "hostapp/owner_files.h"
#include "hostapp/program_paths.h"
#include "hostapp/progress_views.h"
#include "hostapp/sample_world.h"
#include "hostapp/shipped_files.h"
#include "support/gbk.h"
#include "withholding/dkdj_reg_info.h"

namespace {

struct Options {
  std::string lib = vvhost::DefaultLibraryPath();
  std::string home;
  std::string command;
  std::vector<std::string> args;
};

// The usage on out; services and class run on no home and so take no --home.
int Usage(FILE* out, int code) {
  std::fprintf(out,
               "usage: vvhost [--lib PATH] services | class NAME\n"
               "       vvhost [--lib PATH] [--home DIR] COMMAND [ARGS]   (every other command)\n"
               "       vvhost --help\n"
               "  --lib PATH   the service library (default: the one built with vvhost)\n"
               "  --home DIR   the home to work on, made when missing and held while the command\n"
               "               runs (default: a fresh temporary one, removed however the command ends)\n"
               "commands:\n"
               "  services     register the services, list and create each, then end them\n"
               "  class NAME   print the class registered under NAME\n"
               "  init         prepare the withholding sub-application on the home (a fresh\n"
               "               temporary one without --home) and print the result and the trace\n"
               "  upgrade      upgrade the database of the home (a fresh temporary one without\n"
               "               --home), printing its version before and after\n"
               "  operator [show]      the operator record of the home\n"
               "  operator password    give the operator the password read from standard input\n"
               "  operator check       check the password read from standard input\n"
               "  help [KEY]   show the online-help entry of KEY (the default entry without KEY)\n"
               "               from the home's Data/OnLineHelps.xml, printing what the platform\n"
               "               was asked to show and the lines logged\n"
               "  columns show SET     the settings of column set SET on a sample income grid and\n"
               "                       the grid as they arrange it\n"
               "  columns save SET [-]FIELD...  save SET with the named columns first, in that\n"
               "                       order (\"-\" hides one), the others after them\n"
               "  newdecl      the platform's start of the new-declaration program (product 97):\n"
               "               its parameters, the callback's argument text and the parameter\n"
               "               file it wrote (the token shown by its shape only; the file is\n"
               "               removed afterwards)\n"
               "  menus [KIND]         the menus to show and to hide for the edition KIND (\"00\", the\n"
               "               default, or \"99\") on the home's settings; a platform without menus\n"
               "               offers the fixed menu codes\n"
               "  fillmodes [FILE]     the report fill modes of the home's agent, from the home's\n"
               "                       Data/RepFillMode.dat (first enciphered from the plain FILE),\n"
               "                       with each report of the current one and whether it is enabled\n"
               "  portal       the home's agent in a fresh enterprise portal: looked up, registered\n"
               "               (company, default clerk, declaration account), looked up again\n"
               "  enterprise [--answer NAME | --media FILE]  the home's agent's enterprise\n"
               "               information from the sample bureau (its own answer, or the sample\n"
               "               6002 answer NAME: one, several, branches, nohead), its fields (the\n"
               "               first of several enterprises chosen) and the bureau's identity check;\n"
               "               or read from the media FILE by the registration road\n"
               "  register [--media FILE]  register the home's agent with its enterprise\n"
               "               information and rule files from the sample bureau or the media\n"
               "               FILE (every --media: a file under the build's key, as the build's\n"
               "               sample, is moved to the home's key, one under the home's key taken)\n"
               "  enter CODE   enter the local company CODE (its rule files refreshed from the\n"
               "               home's media file) and print the frame caption\n"
               "  switch CODE  make the local company of taxpayer number CODE current\n"
               "  agents [MONTH]       the agents whose taxpayers have data for MONTH (default: the\n"
               "                       income month), through the agent-edition manager\n"
               "  agent-switch ID      make the agent ID current in the agent edition and print the\n"
               "                       current company and income month\n"
               "  companies            the home's local companies: id, code, name, valid\n"
               "  companies update CODE [--media FILE]  bring company CODE up to date from the\n"
               "                       bureau's approved information (or the media FILE)\n"
               "  companies save CODE \"KEY=VALUE;...\"  change and save company CODE, saying\n"
               "                       which items it applied and which it skipped\n"
               "  companies unregister CODE  unregister company CODE\n"
               "  login [--nsrsbh N | --ticket T]  the start-up login on the home (a start by\n"
               "                       another program with N, or with T in Beijing; \"-\" reads T\n"
               "                       from standard input), with the terminal's views; prints the\n"
               "                       company logged in and the shared INI file it wrote\n"
               "  company-register [--ticket T | --nsrsbh N]  register a company from the sample\n"
               "                       bureau (the home's agent without N; \"-\" reads T from standard\n"
               "                       input) and print the stored record\n"
               "  download [--ticket T | --nsrsbh N] [--answer NAME]\n"
               "               the companies the bureau lists for a taxpayer number (J034; the home's\n"
               "               agent without --nsrsbh) or a ticket (J035; \"-\" reads it from standard\n"
               "               input), as the bureau answers that taxpayer (or the sample answer\n"
               "               NAME), with the request kept under the home\n"
               "  approved CODE [--media FILE]  download the approved information of the home's\n"
               "                       company CODE from the sample bureau (J042) or import it from\n"
               "                       the media FILE, and print the rule groups stored for it\n"
               "  month YYYYMM         make YYYYMM the income month of the home's agent (its SB0603\n"
               "                       record made when missing; kept in the home for the commands\n"
               "                       after it) and print the record\n"
               "  pagesize [N]         store N as the user's grid page size (said when it cannot be\n"
               "                       stored), then print the page size\n"
               "  todo [YYYYMM]        write the platform's to-do file of the home's agent for the\n"
               "                       issue month YYYYMM (default: the income month) and print its\n"
               "                       path under the home and its content, when this run wrote it\n"
               "  periods FORM [PERIOD] [--answer NAME]\n"
               "               the filing deadline the bureau gives for form FORM in the tax\n"
               "               period PERIOD (yyyyMM, yyyyQn or yyyy; default: the income month),\n"
               "               J027 from the bureau's table of deadlines (or the sample answer NAME),\n"
               "               with the request kept under the home\n");
  return code;
}

// The options and the command of the command line; "" or what is wrong with it.
std::string ParseOptions(int argc, char** argv, Options& o) {
  bool homeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--lib" || a == "--home") {
      if (i + 1 == argc) return a + (a == "--lib" ? " needs a path" : " needs a folder");
      const std::string value = argv[++i];
      if (value.empty()) return a + (a == "--lib" ? " needs a path" : " needs a folder") + ", not an empty one";
      (a == "--lib" ? o.lib : o.home) = value;
      homeGiven = homeGiven || a == "--home";
    } else if (o.command.empty() && a.starts_with("--")) {
      return "unknown option " + a;
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.args.push_back(a);
    }
  }
  if (o.command.empty()) return "no command given";
  if (homeGiven && (o.command == "services" || o.command == "class")) return o.command + " runs on no home: no --home";
  return "";
}

// The library loaded beside the host and started as the client starts it.
struct Session {
  vvhost::Host host;
  vvhost::Loader loader{host};
  std::unique_ptr<vvhost::Home> home;

  // The host set up on the home (held while the command runs, so that two
  // vvhosts on one home run one after the other), the sample bureau answering
  // from its world, the home's income month current.
  bool OpenHome(const Options& o) {
    std::string error;
    const std::string dir = o.home;
    home = vvhost::Home::OpenHeld(
        dir, [&] { std::fprintf(stderr, "vvhost: waiting for another vvhost working on %s\n", dir.c_str()); },
        error);
    vvhost::GlobalAccess& global = host.Global();
    std::shared_ptr<const vvhost::SampleWorld> world;
    if (!home || !home->AttachStandalone(global, error) || !(world = vvhost::SampleWorld::LoadSample(error))) {
      std::fprintf(stderr, "vvhost: %s\n", error.c_str());
      return false;
    }
    // The sample bureau answers each taxpayer from its own answers; a command that
    // names a sample answer scripts that one.
    global.netManager->answerFolders.erase("6002");
    global.netManager->world = world;
    global.jsonService->world = world;
    // The month kept in the home, else the clock's (the declaration service's Init).
    global.sbInfo->sdyf = home->IncomeMonth();
    global.sbInfo->Init();
    // A fresh home takes the shipped help catalogue and fill-mode configuration.
    if (!vvhost::InstallSampleData(global.subAppInfo->GetDataDir(), global.fileKey, global.baseFuncs->GetTempDir(),
                                   error)) {
      std::fprintf(stderr, "vvhost: %s\n", error.c_str());
      return false;
    }
    return true;
  }

  // The library loaded; a library that cannot be loaded is found before any home
  // is made for it.
  bool Load(const Options& o) {
    host.Install();
    if (!loader.Load(o.lib)) {
      std::fprintf(stderr, "vvhost: %s\n", loader.Error().c_str());
      return false;
    }
    return true;
  }
  void Start(const Options& o) {
    loader.SetAppHandle(1);
    loader.ServicesInit("SERVICEDLL=" + o.lib + ";");
  }
  void Stop() {
    loader.ServicesFinal();
    loader.Unload();
  }
};

int Services(Session& s) {
  vvhost::NamedClassList* registry = nullptr;
  for (const auto& list : s.host.Factory().Lists().ClassLists()) registry = list.get();
  int failures = 0;
  for (int i = 0; registry && i < registry->Count(); ++i) {
    const std::string& name = registry->Name(i);
    const vv::ClassRef* cls = registry->GetClass(i);
    vv::ComPtr<vv::IInterface> instance;
    vv::Guid iid;
    bool made = cls && cls->create && vv::TryParseGuid(name, iid) &&
                s.host.Factory().CreateService(name, iid, instance);
    std::printf("%s %s %s\n", name.c_str(), cls ? cls->className : "?", made ? "created" : "NOT CREATED");
    if (!made) ++failures;
  }
  std::printf("%d service(s) registered\n", registry ? registry->Count() : 0);
  return failures ? 1 : 0;
}

int Class(Session& s, const std::string& name) {
  std::string err;
  const vv::ClassRef* cls = s.loader.GetServiceClass(name, err);
  if (cls) {
    std::printf("%s\n", cls->className);
    return 0;
  }
  std::printf("%s\n", err.c_str());
  return 1;
}

// A new instance of the library's service I, made by the host's factory from the
// class registered under I's service name; none with a message when it cannot be.
template <class I>
vv::ComPtr<I> CreateLibraryService(Session& s) {
  const std::string name = I::kIID.ToString();
  vv::ComPtr<vv::IInterface> obj;
  vv::ComPtr<I> service;
  if (s.host.Factory().CreateService(name, I::kIID, obj)) service = obj.As<I>();
  if (!service) std::fprintf(stderr, "vvhost: the library did not create the service %s\n", name.c_str());
  return service;
}

// --- what the command line names of the sample bureau ---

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

// True when the sample bureau has the answer name of code; else says which it has.
bool KnownSampleAnswer(const std::string& code, const std::string& name, const std::string& dir, bool json) {
  const std::vector<std::string> names = SampleAnswerNames(code, dir, json);
  if (vv::IsPlainName(name) && std::find(names.begin(), names.end(), name) != names.end()) return true;
  std::string known;
  for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
  std::fprintf(stderr, "vvhost: the sample bureau has no answer %s of %s (its answers: %s)\n", name.c_str(),
               code.c_str(), known.c_str());
  return false;
}

// The ticket of --ticket: "-" reads it from standard input, out of sight of other
// users' process lists. False after saying why.
bool ReadTicket(std::string& ticket) {
  if (ticket != "-") return true;
  if (!std::getline(std::cin, ticket)) ticket.clear();
  if (!ticket.empty() && ticket.back() == '\r') ticket.pop_back();
  if (!ticket.empty()) return true;
  std::fprintf(stderr, "vvhost: no ticket on standard input\n");
  return false;
}

// The host's own reason beside the library's text, when the host knows one the
// library did not pass on.
void PrintHostReason(const std::string& hostReason, const std::string& libraryText) {
  if (!hostReason.empty() && hostReason != libraryText) std::printf("host: %s\n", hostReason.c_str());
}

// Each request the JSON bureau kept in this run, as it was kept.
void PrintKeptRequests(const vvhost::JsonService& bureau) {
  for (const std::string& path : bureau.kept) {
    std::string kept, error;
    std::printf("request kept: %s %s\n", std::filesystem::path(path).filename().c_str(),
                vvhost::ReadWholeFile(path, kept, error) ? kept.c_str() : error.c_str());
  }
}

// A road's progress bar: on standard error with every road's progress, told Done
// once the library's call has returned.
vv::ComPtr<vvhost::TerminalProgressView> ProgressBar() { return vv::Make<vvhost::TerminalProgressView>(stderr); }

// The media file FILE taken into the home at dst, as every command that reads one
// takes it: a file under the build's key (the sample the build makes) is moved to
// the home's key, a file under the home's key is taken as it is. False with the
// reason in error.
bool TakeMediaFile(vvhost::GlobalAccess& global, const std::string& file, const std::string& dst,
                   std::string& error) {
  if (vvhost::RekeyMediaFile(file, vvhost::SampleMediaKey(), dst, global.fileKey, error)) return true;
  std::string notTheHomes;
  return vvhost::RekeyMediaFile(file, global.fileKey, dst, global.fileKey, notTheHomes);
}

// A copy of the media file FILE in the home's temporary folder, removed with
// copy; "" after saying why it cannot be taken.
std::string TakeMediaCopy(vvhost::GlobalAccess& global, const std::string& file, vv::TempPath& copy) {
  const std::string path = global.baseFuncs->GetTempFileName(".dat");
  copy.Add(path);
  std::string error;
  if (TakeMediaFile(global, file, path, error)) return path;
  std::printf("the media file cannot be taken: %s\n", error.c_str());
  return "";
}

// InitSubApp of the withholding-agent manager, with the debugger's trace on stdout.
int Init(Session& s) {
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  s.host.Debug().SetOutput(stdout);
  const int result = manager->InitSubApp("", nullptr);
  s.host.Debug().SetOutput(nullptr);
  std::printf("InitSubApp: %d\n", result);
  if (result != 0) std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
  manager->FreeDLLProc();
  return result == 0 ? 0 : 1;
}

// The CSB version rows of db, "," between them; "(none)" when there is none.
std::string StoredVersion(vvhost::Database& db) {
  vv::ComPtr<vv::IDBQuery> q = db.NewQuery(nullptr);
  if (!q->OpenSQL("SELECT CSZ FROM CSB WHERE CSLX = 'VERSION'")) return "(unreadable: " + q->GetLastError() + ")";
  std::string versions;
  for (; !q->Eof(); q->Next()) versions += (versions.empty() ? "" : ",") + q->GetFields()->Get(0)->AsString();
  return versions.empty() ? "(none)" : versions;
}

// ExecuteDBUpgrade of the library's manager on the home's database, with the
// sample scripts put into the home's upgrade folder when it lacks them.
int Upgrade(Session& s) {
  std::string error;
  vvhost::Home& home = *s.home;
  vvhost::GlobalAccess& global = s.host.Global();
  if (!vvhost::InstallSampleUpgradeScripts(global.subAppInfo->GetUpgradeDir(), global.fileKey,
                                           global.baseFuncs->GetTempDir(), error)) {
    std::fprintf(stderr, "vvhost: %s\n", error.c_str());
    return 1;
  }
  std::printf("version before: %s\n", StoredVersion(*home.Db()).c_str());
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  global.baseFuncs->lastError.clear();
  bool upgraded = manager->ExecuteDBUpgrade();
  std::printf("version after: %s\n", StoredVersion(*home.Db()).c_str());
  if (!upgraded) {
    std::printf("upgrade failed: %s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    PrintHostReason(global.baseFuncs->lastError, manager->GetErrorInfo()->GetErrorMsg());
  }
  return upgraded ? 0 : 1;
}

// The operator record of the home: shown, given a new password, or a password
// checked against it. Passwords are read from standard input, never from the
// command line, where other users of the machine could read them.
int Operator(Session& s, const std::vector<std::string>& args) {
  vv::ComPtr<vv::ICZYManager> czy = CreateLibraryService<vv::ICZYManager>(s);
  if (!czy) return 1;
  // A record that did not load would show as no operator and refuse every password.
  if (czy->GetLastError()->GetErrorCode() != 0) {
    std::printf("the operator record cannot be read: %s\n", czy->GetLastError()->GetErrorMsg().c_str());
    return 1;
  }
  const std::string action = args.empty() ? "show" : args[0];
  if (action == "show") {
    std::printf("XM: %s\nGW: %s\nSJ: %s\nSFQY: %s\npassword set: %s\n", czy->GetXM().c_str(),
                czy->GetGW().c_str(), czy->GetSJ().c_str(), czy->GetSFQY() ? "1" : "0",
                czy->GetMM().empty() ? "no" : "yes");
    return 0;
  }
  std::string password;
  if (!std::getline(std::cin, password)) {
    std::fprintf(stderr, "vvhost: no password on standard input\n");
    return 1;
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  const bool setting = action == "password";
  const int result = setting ? (czy->CheckPasswordRule(password) == 0 ? czy->SavePassword(password) : -1)
                             : czy->CheckPassword(password);
  if (result == 0) {
    std::printf(setting ? "password saved\n" : "password matches\n");
    return 0;
  }
  std::printf("%s\n", czy->GetLastError()->GetErrorMsg().c_str());
  return 1;
}

// ShowOnlineHelps of the library's online-help manager on the home's catalogue:
// what the platform was asked to show, or that nothing was, and the log lines.
int Help(Session& s, const std::vector<std::string>& args) {
  s.host.Debug().ClearLines();
  vv::ComPtr<vv::IOnlineHelpMgr> help = CreateLibraryService<vv::IOnlineHelpMgr>(s);
  if (!help) return 1;
  const std::string key = args.empty() ? "" : args[0];
  s.host.Global().platform->ClearCalls();
  help->ShowOnlineHelps(key, 0);
  for (const vvhost::Debugger::Line& line : s.host.Debug().Lines())
    if (line.kind == vvhost::Debugger::Kind::kLog || line.kind == vvhost::Debugger::Kind::kLogW)
      std::printf("log: %s\n", line.text.c_str());
  const std::vector<vvhost::PlatformCall> shown = s.host.Global().platform->CallsOf("ShowOnlineHelps");
  if (shown.empty()) {
    std::printf("no online-help entry for \"%s\"\n", key.c_str());
    return 1;
  }
  std::printf("shown: %s\n", shown[0].args[0].c_str());
  return 0;
}

// The platform's start of the new-declaration program for the home's sample
// agent: the parameters it gets, then the callback called through their address.
int NewDeclaration(Session& s, const std::vector<std::string>&) {
  vvhost::GlobalAccess& global = s.host.Global();
  if (!global.current) {
    std::printf("the home has no company\n");
    return 1;
  }
  global.platform->SetProductCode("97");
  global.platform->SetRegion("310101");
  // The location code is no stored field: the current record and the stored
  // local company each carry it.
  static_cast<vvhost::TKjywrInfo*>(global.current.get())->SetLocationCode("310101");
  vv::ComPtr<vv::IKjywrInfos> locals = global.kjywrManager->GetAll();
  for (int i = 0; i < locals->GetCount(); ++i)
    if (auto* local = dynamic_cast<vvhost::TKjywrInfo*>(locals->Get(i).get())) local->SetLocationCode("310101");
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;

  std::string params;
  manager->SetVQTFuncParams(params);
  const std::string address = global.baseFuncs->GetParam(params, "VelQTParamsCallBack");
  const size_t at = params.find(address);
  std::printf("platform parameters: %s\n",
              address.empty() ? params.c_str() : params.replace(at, address.size(), "<address>").c_str());
  if (address.empty()) return 1;

  const char* text = nullptr;
  reinterpret_cast<void (*)(const char**)>(std::stoull(address))(&text);
  for (const vvhost::Debugger::Line& line : s.host.Debug().Lines())
    if (line.kind == vvhost::Debugger::Kind::kLogW) std::printf("log: %s\n", line.text.c_str());
  if (!text) {
    std::printf("the callback gave no argument text\n");
    return 1;
  }
  std::string path = text;
  const size_t open = path.find('"'), close = path.rfind('"');
  path = open < close ? path.substr(open + 1, close - open - 1) : "";
  std::printf("argument text: paramFile=\"<host folder>/Temp/%s\"\n",
              std::filesystem::path(path).filename().c_str());

  std::string bytes, error;
  const bool read = vvhost::ReadWholeFile(path, bytes, error);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(std::filesystem::path(path).parent_path(), ec);  // only when empty
  nlohmann::ordered_json file = nlohmann::ordered_json::parse(vv::FromGbk(bytes), nullptr, false);
  if (!read || file.is_discarded() || !file.contains("token") || !file["token"].is_string()) {
    std::printf("no parameter file with a token: %s\n", read ? "the file holds none" : error.c_str());
    return 1;
  }
  const std::string token = file["token"];
  file["token"] = std::to_string(token.size()) + " hex digits, header " + token.substr(0, 16);
  file["qmExeFile"] = "<vvhost>";
  std::printf("parameter file (GBK, CR LF lines):\n%s\n", file.dump(2, ' ', false).c_str());
  return 0;
}

// The sample income grid of the columns command: field, title and kind (2 and 3
// are the summable kinds).
struct SampleColumn {
  const char* field;
  const char* caption;
  int kind;
};
constexpr SampleColumn kSampleGrid[] = {
    {"GH", "工号", 1},   {"XM", "姓名", 1}, {"ZZLX", "证照类型", 1}, {"ZZHM", "证照号码", 1},
    {"SRE", "收入额", 2}, {"SE", "税额", 3}, {"BZ", "备注", 1},
};

vv::ComPtr<vvhost::ColumnInfoList> SampleGrid() {
  vv::ComPtr<vvhost::ColumnInfoList> grid = vv::Make<vvhost::ColumnInfoList>();
  for (const SampleColumn& c : kSampleGrid) grid->AddColumn(vv::Make<vvhost::ColumnInfo>(c.field, c.caption, c.kind));
  return grid;
}

// Column set SET on the sample grid: its settings shown, or saved from the field
// order given and then shown.
int Columns(Session& s, const std::vector<std::string>& args) {
  vv::ComPtr<vv::IColumnSetManager> manager = CreateLibraryService<vv::IColumnSetManager>(s);
  if (!manager) return 1;
  const std::string& set = args[1];
  vv::ComPtr<vv::IColumnSetItems> items = manager->GetColumnSetItems(set, SampleGrid().get());
  if (args[0] == "save") {
    // The named columns take the first positions, the others follow in grid order.
    const int named = static_cast<int>(args.size()) - 2;
    for (int i = 0; i < items->GetCount(); ++i) items->GetColumnSetItem(i)->SetXH(named + i);
    for (int i = 0; i < named; ++i) {
      const std::string& arg = args[static_cast<size_t>(i) + 2];
      const bool hide = !arg.empty() && arg[0] == '-';
      vv::ComPtr<vv::IColumnSetItem> item = items->FindColumnSetItem(hide ? arg.substr(1) : arg);
      if (!item) {
        std::fprintf(stderr, "vvhost: the sample grid has no column %s\n", arg.c_str());
        return 1;
      }
      item->SetXH(i);
      item->SetIsVisible(!hide);
    }
    s.host.Debug().ClearLines();
    if (manager->SaveColumnSetItems(set, items.get()) != 0) {
      // The manager keeps its reason in the log; the host shows it.
      std::string reason;
      for (const vvhost::Debugger::Line& line : s.host.Debug().Lines())
        if (line.kind == vvhost::Debugger::Kind::kLogW) reason = line.text;
      std::printf("column set %s not saved: %s\n", set.c_str(), reason.c_str());
      return 1;
    }
    std::printf("column set %s saved\n", set.c_str());
  }
  for (int i = 0; i < items->GetCount(); ++i) {
    vv::ComPtr<vv::IColumnSetItem> item = items->GetColumnSetItem(i);
    std::printf("%s XH=%d visible=%d sum=%d export=%d fix=%d sort=%d\n", item->GetFieldName().c_str(),
                item->GetXH(), item->GetIsVisible() ? 1 : 0, item->GetIsSum(), item->GetIsExport() ? 1 : 0,
                item->GetIsFix() ? 1 : 0, static_cast<int>(item->GetSortDirection()));
  }
  vv::ComPtr<vvhost::ColumnInfoList> grid = SampleGrid();
  manager->ApplyColumnSet(set, grid.get());
  std::string arranged;
  for (int i = 0; i < grid->GetCount(); ++i) {
    vv::ComPtr<vv::IColumnInfo> column = grid->Get(i);
    arranged += (i ? " " : "") + std::string(column->GetVisible() ? "" : "-") + column->GetFieldName();
  }
  std::printf("grid: %s\n", arranged.c_str());
  return 0;
}

// SetMenusState of the menu manager on the home's settings, and the two lists the
// platform was handed.
int Menus(Session& s, const std::vector<std::string>& args) {
  const std::string kind = args.empty() ? "00" : args[0];
  vv::ComPtr<vv::IMenuManager> menus = CreateLibraryService<vv::IMenuManager>(s);
  if (!menus) return 1;
  vvhost::PlatformManager& platform = *s.host.Global().platform;
  if (platform.GetAllMenus().empty()) {
    std::vector<std::string> codes;
    for (const vv::FixedMenuCode& row : vv::kFixedMenuCodes) codes.push_back(((*menus).*row.getter)());
    platform.SetMenus(codes);
    menus->Init();
  }
  menus->GetErrorInfo()->Clear();
  const int result = menus->SetMenusState(kind);
  std::printf("SetMenusState(%s): %d\n", kind.c_str(), result);
  for (const std::string& code : menus->GetShowMenus()) std::printf("show %s\n", code.c_str());
  for (const std::string& code : menus->GetHideMenus()) std::printf("hide %s\n", code.c_str());
  if (result == 0) return 0;
  // The manager records a failure of its own, but refuses an unknown edition and
  // a client that is not running normally without a record: the reason is then
  // the host's to tell.
  std::string reason = menus->GetErrorInfo()->GetErrorMsg();
  if (reason.empty() && s.host.Global().GetRunFlag() != "0")
    reason = "the menus are left alone while the client's run flag is \"" + s.host.Global().GetRunFlag() + "\"";
  if (reason.empty()) reason = "no edition kind \"" + kind + "\" (\"00\" or \"99\")";
  std::printf("%s\n", reason.c_str());
  return 1;
}

// The home's agent registered in a fresh portal that does not hold it yet: the
// lookups before and after, the portal calls of the registration and the
// operation-log line.
int Portal(Session& s, const std::vector<std::string>&) {
  vvhost::GlobalAccess& global = s.host.Global();
  global.platform = vv::Make<vvhost::PlatformManager>();
  global.platform->SetRegion("310101");
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager || !global.current) return 1;
  auto lookup = [&] {
    std::string taxNo;
    const bool exists = manager->IsExistCompanyInEpportal(global.current.get(), taxNo);
    std::printf("in portal: %s%s\n", exists ? "yes " : "no", taxNo.c_str());
    return exists;
  };
  if (lookup()) return 1;
  const bool registered = manager->RegisteEpportalCompany(global.current.get());
  for (const vvhost::PlatformCall& call : global.platform->Calls())
    if (call.name == "AddCompany" || call.name == "AddBsyUser" || call.name == "RegisterDeclareAccount")
      std::printf("%s\n", call.Text().c_str());
  if (!registered) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
  return lookup() ? 0 : 1;
}

// The report fill modes of the home's agent, and each report of the current mode.
int FillModes(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  if (!args.empty()) {
    // The host's installation owns the enciphered file; here it is made from a plain one.
    std::string error;
    if (!vvhost::EncryptFile(args[0], global.subAppInfo->GetDataDir() + "RepFillMode.dat", global.fileKey, error)) {
      std::fprintf(stderr, "vvhost: %s\n", error.c_str());
      return 1;
    }
  }
  s.host.Debug().ClearLines();
  vv::ComPtr<vv::IReportFillModeManager> manager = CreateLibraryService<vv::IReportFillModeManager>(s);
  if (!manager) return 1;
  for (const vvhost::Debugger::Line& line : s.host.Debug().Lines())
    if (line.kind == vvhost::Debugger::Kind::kLog || line.kind == vvhost::Debugger::Kind::kLogW)
      std::printf("log: %s\n", line.text.c_str());
  vv::ComPtr<vv::IRepFillModeItems> modes;
  manager->GetItems(modes);
  for (int i = 0; modes && i < modes->GetCount(); ++i)
    std::printf("mode %d %s\n", modes->Get(i)->GetMode(), modes->Get(i)->GetCaption().c_str());
  vv::ComPtr<vv::IRFModeCategoryItems> categories;
  manager->GetCategories(categories);
  if (!categories) {
    std::printf("no current fill mode\n");
    // The library knows only that the file did not decipher; the host knows why.
    if (!global.baseFuncs->lastError.empty()) std::printf("host: %s\n", global.baseFuncs->lastError.c_str());
    return 1;
  }
  for (int i = 0; i < categories->GetCount(); ++i) {
    vv::ComPtr<vv::IRFModeCategoryItem> category = categories->Get(i);
    std::printf("category %s %s\n", category->GetCode().c_str(), category->GetName().c_str());
    vv::ComPtr<vv::IRFModeReportItems> reports = category->GetReports();
    for (int j = 0; j < reports->GetCount(); ++j)
      std::printf("  report %s enabled=%d\n", reports->Get(j)->GetName().c_str(), reports->Get(j)->GetEnable() ? 1 : 0);
  }
  return 0;
}

// The fields of record that hold something, one "NAME=value" line each.
void PrintRecord(vv::IKjywrInfo& record) {
  for (int i = 0; i < record.GetPropCount(); ++i) {
    const std::string value = record.GetPropText(i);
    if (!value.empty()) std::printf("%s=%s\n", record.GetPropName(i).c_str(), value.c_str());
  }
}

// The value after option name in args ("" when absent); false when the option
// is given without a value.
bool OptionValue(const std::vector<std::string>& args, const char* name, std::string& value) {
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == name) {
      if (i + 1 >= args.size()) return false;
      value = args[i + 1];
    }
  return true;
}

// The home's agent registered from the sample bureau (media FILE: from that media
// file, taken into the home) with the terminal progress bar. Prints the result and
// the error record's text; 0 on success.
int RunRegistration(Session& s, vv::IDKDJManager& manager, const std::string& media) {
  vvhost::GlobalAccess& global = s.host.Global();
  vv::ComPtr<vv::IDKDJRegInfo> regInfo = manager.CreateRegInfo("");
  if (!regInfo) return 1;
  vv::TempPath copy;
  if (!media.empty()) {
    const std::string file = TakeMediaCopy(global, media, copy);
    if (file.empty()) return 1;
    regInfo->SetRegMode(1);
    regInfo->SetRegFile(file);
  }
  vv::ComPtr<vvhost::TerminalProgressView> bar = ProgressBar();
  const int result = manager.RegisterDKDJ(regInfo.get(), bar.get());
  bar->Done();
  std::printf("RegisterDKDJ: %d\n%s\n", result, manager.GetErrorInfo()->GetErrorMsg().c_str());
  return result == 0 ? 0 : 1;
}

// The rows of PZB of agent id.
int StoredRuleFiles(vvhost::Database& db, int id) {
  vv::ComPtr<vv::IDBQuery> q = db.NewQuery(nullptr);
  if (!q->OpenSQL(vv::FormatSQL("SELECT COUNT(*) FROM PZB WHERE KJYWRID=%d", {id}))) return -1;
  return q->GetFields()->Get(0)->AsInteger();
}

// The home's agent (the current company) registered on this computer: its
// enterprise information, declaration password and rule files from the sample
// bureau, or its rule files from the media file given; then its stored
// registration. The current company stays the registered one.
int Register(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  std::string media;
  if (!OptionValue(args, "--media", media)) {
    std::fprintf(stderr, "vvhost: --media needs a file\n");
    return Usage(stderr, 64);
  }
  if (!global.current) {
    std::printf("the home has no company to register\n");
    return 1;
  }
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  vv::ComPtr<vv::IDKDJRegInfo> regInfo = manager->CreateRegInfo("");
  if (!regInfo) return 1;
  regInfo->SetText2(global.current->GetKJYWRBM());
  regInfo->SetText3(global.current->GetKJYWRMC());
  if (!media.empty()) {
    // The media road reads the installation's media file.
    const std::string file = global.subAppInfo->GetAppDir() + global.sysConfig->GetMediaFileName();
    std::string error;
    if (!TakeMediaFile(global, media, file, error)) {
      std::printf("the media file cannot be taken: %s\n", error.c_str());
      return 1;
    }
    regInfo->SetRegMode(1);
  }
  vv::ComPtr<vvhost::TerminalProgressView> bar = ProgressBar();
  const bool registered = manager->RegisteCompany(regInfo.get(), bar.get(), vv::rtLogIn);
  bar->Done();
  std::printf("RegisteCompany: %s\n", registered ? "True" : "False");
  if (!registered) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  vv::IKjywrInfo& current = *global.current;
  std::printf("registered: %d %s %s valid=%d\n", current.GetKJYWRID(), current.GetKJYWRBM().c_str(),
              current.GetKJYWRMC().c_str(), current.IsValid() ? 1 : 0);
  if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
  std::printf("rule files stored: %d\n", StoredRuleFiles(*s.home->Db(), current.GetKJYWRID()));
  return 0;
}

// The home's agent's enterprise information from the sample bureau (its own
// answer, or the sample answer NAME of 6002), with the bureau's identity check;
// with --media FILE the registration road reads it from that media file.
int Enterprise(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  std::string answer, media;
  if (!OptionValue(args, "--answer", answer) || !OptionValue(args, "--media", media)) {
    std::fprintf(stderr, "vvhost: --answer and --media need a value\n");
    return Usage(stderr, 64);
  }
  if (!answer.empty()) {
    if (!KnownSampleAnswer("6002", answer, vvhost::SampleBureauDir(), false)) return Usage(stderr, 64);
    global.netManager->answerFolders["6002"] = vvhost::SampleBureauDir() + "6002/" + answer;
  }
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  if (!global.current) {
    std::printf("the home has no company\n");
    return 1;
  }
  if (!media.empty()) {
    const int rc = RunRegistration(s, *manager, media);
    if (rc == 0) PrintRecord(*global.current);
    return rc;
  }
  vv::ComPtr<vvhost::TerminalProgressView> bar = ProgressBar();
  // Among several enterprises the first is chosen, as a user might.
  auto chooseFirst = [](vv::ComPtr<vv::IKjywrInfos> candidates, vv::ComPtr<vv::IKjywrInfo>& chosen) {
    for (int i = 0; i < candidates->GetCount(); ++i)
      std::printf("candidate %d: %s %s %s\n", i + 1, candidates->Get(i)->GetKJYWRMC().c_str(),
                  candidates->Get(i)->GetPropTextByName("ZGSWJGMC").c_str(), candidates->Get(i)->GetDJXH().c_str());
    chosen = candidates->Get(0);
  };
  const int result = manager->DownLoadKjywrInfoEx(global.current.get(), "", bar.get(), chooseFirst);
  bar->Done();
  std::printf("DownLoadKjywrInfoEx: %d\n", result);
  if (result != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  PrintRecord(*global.current);
  const std::string units = s.host.Factory().GetSharedValues()->GetValue("BTFDWDJXHLIST", 0);
  if (!units.empty()) std::printf("shared BTFDWDJXHLIST=%s\n", units.c_str());
  const int identity = manager->VerifyCurrentIdentity("", nullptr);
  std::printf("VerifyCurrentIdentity: %d\n", identity);
  if (identity != 0) std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
  return identity == 0 ? 0 : 1;
}

// The agent-edition manager of the home, its month and declaration records loaded.
vv::ComPtr<vv::IDLBManager> AgentEdition(Session& s) {
  vv::ComPtr<vv::IDLBManager> manager = CreateLibraryService<vv::IDLBManager>(s);
  if (manager && manager->InitDeclareInfos() != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return nullptr;
  }
  return manager;
}

// The agents with taxpayer data for a month, one id a line.
int Agents(Session& s, const std::vector<std::string>& args) {
  vv::ComPtr<vv::IDLBManager> manager = AgentEdition(s);
  if (!manager) return 1;
  const std::string month = args.empty() ? manager->GetSDYF() : args[0];
  vv::ComPtr<vv::IStringList> ids = s.host.Factory().GetListService()->NewStringList();
  if (manager->GetKJYWRIDListOfBDNsr(ids.get(), month) != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  std::printf("month %s: %d agent(s)\n", month.c_str(), ids->Count());
  for (int i = 0; i < ids->Count(); ++i) std::printf("agent %s\n", ids->Get(i).c_str());
  return 0;
}

// The agent edition switched to another agent: the current company and month after it.
// Ids start at 0: the company manager gives 0 to the first company of an empty home.
int AgentSwitch(Session& s, const std::vector<std::string>& args) {
  const int id = vv::IntOfText(args[0]);
  if (id < 0 || std::to_string(id) != args[0]) {
    std::fprintf(stderr, "vvhost: %s is no agent id\n", args[0].c_str());
    return 64;
  }
  vv::ComPtr<vv::IDLBManager> manager = AgentEdition(s);
  if (!manager) return 1;
  const int result = manager->ReSetDKDJGlobalVar(id, false, nullptr);
  vvhost::GlobalAccess& global = s.host.Global();
  if (result != 0) {
    std::printf("ReSetDKDJGlobalVar: %d\n%s\n", result, manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  std::printf("current company: %d %s %s\n", global.current->GetKJYWRID(), global.current->GetKJYWRBM().c_str(),
              global.current->GetKJYWRMC().c_str());
  std::printf("income month: %s\n", global.sbInfo->GetSDYF().c_str());
  return 0;
}

// The company manager of the library, held by the factory as the client holds it,
// so that the library's own workers reach the same manager.
vv::ComPtr<vv::IDKDJCompanyManager> CompanyManager(Session& s) {
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CreateLibraryService<vv::IDKDJCompanyManager>(s);
  if (manager) s.host.Factory().AddService(vv::IDKDJCompanyManager::kIID, manager.get());
  return manager;
}

void PrintCompany(vv::IKjywrInfo* c) {
  std::printf("company %d %s %s valid=%d\n", c->GetKJYWRID(), c->GetKJYWRBM().c_str(), c->GetKJYWRMC().c_str(),
              c->IsValid() ? 1 : 0);
}

// The manager's company of code: the first valid one, else the first of that code.
vv::ComPtr<vv::IKjywrInfo> CompanyOfCode(vv::IKjywrInfos* all, const std::string& code) {
  vv::ComPtr<vv::IKjywrInfo> found;
  for (int i = 0; all && i < all->GetCount(); ++i) {
    vv::ComPtr<vv::IKjywrInfo> c = all->Get(i);
    if (!c || c->GetKJYWRBM() != code) continue;
    if (c->IsValid()) return c;
    if (!found) found = c;
  }
  return found;
}

int CompanyFailure(vv::IDKDJCompanyManager* manager, const char* what) {
  std::printf("%s failed: %s\n", what, manager->GetErrorInfo()->GetErrorMsg().c_str());
  return 1;
}

// The home's media file: the build's sample one moved there under the home's key
// when the home has none, as an installation ships it.
void EnsureHomeMediaFile(vvhost::GlobalAccess& global) {
  const std::string media = global.subAppInfo->GetAppDir() + global.sysConfig->GetMediaFileName();
  std::string error;
  if (!std::filesystem::exists(media) &&
      !vvhost::RekeyMediaFile(vvhost::SampleMediaFile(), vvhost::SampleMediaKey(), media, global.fileKey, error))
    std::fprintf(stderr, "vvhost: no media file: %s\n", error.c_str());
}

// The home's database brought up to the library's version (scripts and the
// one-time repair) before a road that writes the tables the repair completes;
// False after saying why.
bool UpgradeHome(Session& s) {
  vvhost::GlobalAccess& global = s.host.Global();
  std::string error;
  if (!vvhost::InstallSampleUpgradeScripts(global.subAppInfo->GetUpgradeDir(), global.fileKey,
                                           global.baseFuncs->GetTempDir(), error)) {
    std::fprintf(stderr, "vvhost: %s\n", error.c_str());
    return false;
  }
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return false;
  global.baseFuncs->lastError.clear();
  if (!manager->ExecuteDBUpgrade()) {
    std::printf("upgrade failed: %s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    PrintHostReason(global.baseFuncs->lastError, manager->GetErrorInfo()->GetErrorMsg());
    return false;
  }
  return true;
}

// UpdateCompanyInfo's answer when the bureau gave the company a new taxpayer number.
constexpr int kUpdateTaxNoChanged = 1;

// SaveCompany applies the items of a change text the record has a property for and
// ignores the others without a word; the host tells which is which. The items are
// read as the manager reads them: split at ";" only, each trimmed and stripped of
// the double quotes around it, the name before its first "=".
struct ChangeItems {
  std::vector<std::string> applied;
  std::vector<std::string> skipped;  // each with the reason
};
ChangeItems SortChangeItems(vv::IKjywrInfo& company, const std::string& changes) {
  ChangeItems items;
  for (size_t start = 0; start <= changes.size();) {
    const size_t end = std::min(changes.find(';', start), changes.size());
    std::string item = vv::Trim(changes.substr(start, end - start));
    start = end + 1;
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    const size_t eq = item.find('=');
    if (item.empty()) continue;
    if (eq == std::string::npos)
      items.skipped.push_back(item + " (no \"=\")");
    else if (company.IndexOfProp(item.substr(0, eq)) < 0)
      items.skipped.push_back(item.substr(0, eq) + " (no such property)");
    else
      items.applied.push_back(item.substr(0, eq));
  }
  return items;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
  return text.empty() ? "none" : text;
}

// The local companies, and the update, saving and unregistration of one of them.
int Companies(Session& s, const std::vector<std::string>& args) {
  // The company store works on the repaired company tables (REGISTETIME, SFSSGS)
  // and the approved information's table, as the client has them after its start.
  if (!UpgradeHome(s)) return 1;
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CompanyManager(s);
  if (!manager) return 1;
  vv::ComPtr<vv::IKjywrInfos> all = manager->GetAllCompanies();
  if (!all) return CompanyFailure(manager.get(), "GetAllCompanies");
  if (args.empty()) {
    for (int i = 0; i < all->GetCount(); ++i) PrintCompany(all->Get(i).get());
    std::printf("%d company(ies)\n", all->GetCount());
    return 0;
  }
  vv::ComPtr<vv::IKjywrInfo> company = CompanyOfCode(all.get(), args[1]);
  if (!company) {
    std::printf("no company %s\n", args[1].c_str());
    return 1;
  }
  vvhost::GlobalAccess& global = s.host.Global();
  if (args[0] == "update") {
    // The sample portal registers the company under a region of its own.
    if (global.platform->GetCurrentXZQHDM().empty()) global.platform->SetRegion("310101");
    std::string params;
    vv::TempPath copy;
    if (args.size() == 4) {
      const std::string media = TakeMediaCopy(global, args[3], copy);
      if (media.empty()) return 1;
      global.baseFuncs->SetParam(params, "MediaFile", media);
    }
    vv::ComPtr<vvhost::TerminalProgressView> bar = ProgressBar();
    const int result = manager->UpdateCompanyInfo(company.get(), params, bar.get());
    bar->Done();
    std::printf("UpdateCompanyInfo: %d\n", result);
    const std::string why = manager->GetErrorInfo()->GetErrorMsg();
    if (result == kUpdateTaxNoChanged) {
      // The bureau knows the company under another number now; the portal's
      // tax-number change takes it there.
      std::printf("%s\n", why.empty() ? ("the bureau gave company " + args[1] + " a new taxpayer number").c_str()
                                       : why.c_str());
      if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
    } else if (result != 0) {
      std::printf("%s\n", why.c_str());
    }
    PrintCompany(company.get());
    return result == 0 ? 0 : 1;
  }
  if (args[0] == "save") {
    const ChangeItems items = SortChangeItems(*company, args[2]);
    std::printf("applied: %s\nskipped: %s\n", Joined(items.applied).c_str(), Joined(items.skipped).c_str());
    if (items.applied.empty()) {
      std::printf("nothing to save: the change text names no property of company %s\n", args[1].c_str());
      return 1;
    }
    if (manager->SaveCompany(company.get(), args[2]) != 0) return CompanyFailure(manager.get(), "SaveCompany");
  } else if (!manager->UnRegisteCompany(company.get())) {
    return CompanyFailure(manager.get(), "UnRegisteCompany");
  }
  PrintCompany(company.get());
  return 0;
}

// The start-up login on the home, as the client runs it: a plain start, or a start
// by another program naming a taxpayer number or handing over a ticket; the
// terminal's views and progress bar; the company logged in and the INI lines.
// The region where a start by another program hands over a ticket (Beijing), and
// the start of the log line by which the shared INI file's writer reports a failure.
constexpr const char* kTicketRegion = "1100";
constexpr const char* kIniWriterLog = "[TDKDJCompanyManager.WriteQYXXToCommonFile]";

int Login(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  const bool byTicket = !args.empty() && args[0] == "--ticket";
  std::string startValue = args.empty() ? "" : args[1];
  if (byTicket && !ReadTicket(startValue)) return 1;
  // The login saves the company it updates into the repaired tables (REGISTETIME, SFSSGS).
  if (!UpgradeHome(s)) return 1;
  // A start by another program reads a ticket in Beijing only, a taxpayer number elsewhere.
  if (byTicket) global.platform->SetRegion(kTicketRegion);
  if (global.platform->GetCurrentXZQHDM().empty()) global.platform->SetRegion("310101");
  if (!args.empty()) {
    global.loginKind = "1";
    global.platform->SetStartParam(byTicket ? "ticket" : "nsrsbh", startValue);
  }
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CompanyManager(s);
  if (!manager) return 1;
  vv::ComPtr<vvhost::TerminalRegisteView> registe = vv::Make<vvhost::TerminalRegisteView>(
      std::cin, std::cout, [&](vv::IDKDJRegisteInfo* info, vv::ComPtr<vv::IKjywrInfo>& company) {
        manager->RegisteCompany(info, nullptr, company);
      });
  vv::ComPtr<vvhost::TerminalLoginView> loginView = vv::Make<vvhost::TerminalLoginView>(std::cin, std::cout);
  vv::ComPtr<vvhost::TerminalMutilSelector> selector = vv::Make<vvhost::TerminalMutilSelector>(std::cin, std::cout);
  vv::ComPtr<vvhost::TerminalWelcomeView> welcome = vv::Make<vvhost::TerminalWelcomeView>(std::cout);
  manager->SetRegisteView(registe.get());
  manager->SetLoginView(loginView.get());
  manager->SetMutilSelector(selector.get());
  manager->SetWelcomeView(welcome.get());
  vv::ComPtr<vvhost::TerminalProgressView> progress = ProgressBar();
  s.host.Debug().ClearLines();
  const bool result = manager->SystemLogin(progress.get());
  progress->Done();
  std::cout.flush();
  std::printf("SystemLogin: %s\n", result ? "True" : "False");
  if (!result) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  std::printf("logged in: %d %s %s\n", global.current->GetKJYWRID(), global.current->GetKJYWRBM().c_str(),
              global.current->GetKJYWRMC().c_str());
  // The shared INI file's writer only logs its failure and the login goes on: the
  // lines are shown only when this login wrote them.
  for (const vvhost::Debugger::Line& line : s.host.Debug().Lines())
    if ((line.kind == vvhost::Debugger::Kind::kLog || line.kind == vvhost::Debugger::Kind::kLogW) &&
        line.text.starts_with(kIniWriterLog)) {
      std::printf("the shared INI file was not written: %s\n", line.text.substr(std::strlen(kIniWriterLog)).c_str());
      return 1;
    }
  std::string ini, error;
  if (!vvhost::ReadWholeFile(s.home->Dir() + "Common/ZIZURCompany.ini", ini, error)) {
    std::printf("the shared INI file cannot be read: %s\n", error.c_str());
    return 1;
  }
  for (size_t start = 0; start < ini.size();) {
    const size_t end = std::min(ini.find('\n', start), ini.size());
    std::string line = ini.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("ini: %s\n", line.c_str());
    start = end + 1;
  }
  return 0;
}

// A company registered on the home from the sample JSON bureau through the company
// manager, by taxpayer number (the home's agent without one) or by ticket, with the
// terminal's picker and progress bar; the stored record printed.
int CompanyRegister(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  // The company tables take the repair's columns (REGISTETIME, SFSSGS).
  if (!UpgradeHome(s)) return 1;
  if (global.platform->GetCurrentXZQHDM().empty()) global.platform->SetRegion("310101");
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CompanyManager(s);
  if (!manager) return 1;
  vv::ComPtr<vvhost::TerminalMutilSelector> chooser = vv::Make<vvhost::TerminalMutilSelector>(std::cin, std::cout);
  // The terminal's choice among several companies serves as the picker too.
  class Picker final : public vv::Implements<vv::RefCountedObject, vv::IDKDJCompanyPicker> {
   public:
    explicit Picker(vv::IDKDJMutilSelector* chooser) : chooser_(chooser) {}
    void Execute(vv::IKjywrInfos* companies, vv::ComPtr<vv::IKjywrInfo>& company) override {
      chooser_->Execute(companies, company);
    }

   private:
    vv::ComPtr<vv::IDKDJMutilSelector> chooser_;
  };
  vv::ComPtr<Picker> picker = vv::Make<Picker>(chooser.get());
  manager->SetCompanyPicker(picker.get());
  vv::ComPtr<vv::IDKDJRegisteInfo> info = manager->NewRegisteInfo();
  if (!args.empty() && args[0] == "--ticket") {
    std::string ticket = args[1];
    if (!ReadTicket(ticket)) return 1;
    info->SetRegisteMode(1);
    info->SetParam(ticket);
  } else if (!args.empty()) {
    info->SetKJYWRBM(args[1]);
  } else if (global.current) {
    info->SetKJYWRBM(global.current->GetKJYWRBM());
  } else {
    std::printf("the home has no company: name one with --nsrsbh\n");
    return 1;
  }
  vv::ComPtr<vvhost::TerminalProgressView> progress = ProgressBar();
  vv::ComPtr<vv::IKjywrInfo> company;
  manager->RegisteCompany(info.get(), progress.get(), company);
  progress->Done();
  std::cout.flush();
  if (!company) {
    std::printf("RegisteCompany failed: %s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  vv::ComPtr<vv::IDBQuery> q = s.home->Db()->NewQuery(nullptr);
  q->SetSQL("SELECT t1.KJYWRID, t1.KJYWRBM, t2.KJYWRMC, t2.DJXH, t1.YXBZ FROM KJYWRXXBMFB t1 JOIN KJYWRXXB t2 "
            "ON t1.KJYWRBM = t2.KJYWRBM WHERE t1.KJYWRID = :KJYWRID");
  q->GetParams()->Add("KJYWRID", vv::kDBTypeInteger, int64_t{company->GetKJYWRID()});
  if (!q->Open() || q->Eof()) {
    std::printf("the stored record cannot be read: %s\n", q->GetLastError().c_str());
    return 1;
  }
  vv::ComPtr<vv::IDBFields> f = q->GetFields();
  std::printf("stored: %s %s %s DJXH=%s YXBZ=%s\n", f->Get(0)->AsString().c_str(), f->Get(1)->AsString().c_str(),
              f->Get(2)->AsString().c_str(), f->Get(3)->AsString().c_str(), f->Get(4)->AsString().c_str());
  if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
  return 0;
}

bool LoginArgsFit(const std::vector<std::string>& a) {
  return a.empty() || (a.size() == 2 && (a[0] == "--nsrsbh" || a[0] == "--ticket"));
}

bool CompaniesArgsFit(const std::vector<std::string>& a) {
  if (a.empty()) return true;
  if (a[0] == "update") return a.size() == 2 || (a.size() == 4 && a[2] == "--media");
  if (a[0] == "save") return a.size() == 3;
  return a[0] == "unregister" && a.size() == 2;
}

// The approved information of one of the home's companies, downloaded or imported
// by the library's downloader run in this process over the same host (the company
// manager that owns it hands it out to no host), on the repaired database.
int Approved(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  vv::ComPtr<vv::IKjywrInfos> all = global.kjywrManager->GetAll();
  const int index = all->IndexOfCode(args[0]);
  if (index < 0) {
    std::printf("the home has no company %s\n", args[0].c_str());
    return 1;
  }
  // PZB_NEW comes from the one-time repair of the upgrade.
  if (!UpgradeHome(s)) return 1;

  vv::TempPath copy;
  const std::string media = args.size() == 3 ? TakeMediaCopy(global, args[2], copy) : "";
  if (args.size() == 3 && media.empty()) return 1;

  vv::FrameLoad(nullptr, 0);
  int result = -1;
  std::string reason;
  // The company manager works on a copy and saves it after a success; so does this.
  vv::ComPtr<vv::IKjywrInfo> company = global.kjywrManager->NewKjywrInfo();
  company->AssignProps(all->Get(index).get());
  {
    vv::ComPtr<vv::IDKDJHdxxDownLoader> downloader = vv::Make<vv::TDKDJHdxxDownLoader>();
    vv::ComPtr<vvhost::TerminalProgressView> bar = ProgressBar();
    result = args.size() == 3 ? downloader->DoImportMedia(company.get(), media, bar.get())
                              : downloader->DoDownLoad(company.get(), bar.get());
    bar->Done();
    reason = downloader->GetErrorInfo()->GetErrorMsg();
  }
  vv::FrameUnload();
  std::printf("%s: %d\n", args.size() == 3 ? "DoImportMedia" : "DoDownLoad", result);
  if (result != 0) {
    std::printf("%s\n", reason.c_str());
    return 1;
  }
  std::printf("company: %d %s %s ZGSWJG=%s\n", company->GetKJYWRID(), company->GetKJYWRBM().c_str(),
              company->GetKJYWRMC().c_str(), company->GetPropTextByName("ZGSWJG").c_str());
  vv::ComPtr<vv::IDBQuery> q = s.home->Db()->NewQuery(nullptr);
  q->SetSQL("SELECT LXID, MD5BM, GZXX FROM PZB_NEW WHERE KJYWRID = :KJYWRID ORDER BY LXID");
  q->GetParams()->Add("KJYWRID", vv::kDBTypeInteger, int64_t{company->GetKJYWRID()});
  if (!q->Open()) {
    std::printf("the rule groups cannot be read: %s\n", q->GetLastError().c_str());
    return 1;
  }
  std::printf("%d rule group(s) stored\n", q->RecordCount());
  for (; !q->Eof(); q->Next())
    std::printf("%s %s %s\n", q->GetFields()->Get(0)->AsString().c_str(), q->GetFields()->Get(1)->AsString().c_str(),
                q->GetFields()->Get(2)->AsString().c_str());
  return 0;
}

// The company-list download. The downloader is a worker of the company manager,
// which the library does not offer as a service yet; until it does, this command
// runs the library's code in-process over the same host, as the tests do.
int Download(Session& s, const std::vector<std::string>& args) {
  std::string ticket, nsrsbh, answer;
  bool byTicket = false;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--ticket") ticket = args[i + 1], byTicket = true;
    if (args[i] == "--nsrsbh") nsrsbh = args[i + 1];
    if (args[i] == "--answer") answer = args[i + 1];
  }
  vvhost::GlobalAccess& global = s.host.Global();
  const char* service = byTicket ? vv::kServiceByTicket : vv::kServiceByNsrsbh;
  if (!answer.empty() && !KnownSampleAnswer(service, answer, global.jsonService->answerDir, true))
    return Usage(stderr, 64);
  if (byTicket && !ReadTicket(ticket)) return 1;
  if (!byTicket && nsrsbh.empty() && global.current) nsrsbh = global.current->GetKJYWRBM();
  if (!answer.empty()) global.jsonService->scripts[service].answer = answer;

  vv::FrameLoad(nullptr, 0);
  int rc = 1;
  {
    vv::ComPtr<vv::IDKDJRegisteInfo> info = vv::Make<vv::TDKDJRegisteInfo>();
    info->SetRegisteMode(byTicket ? 1 : 0);
    info->SetKJYWRBM(nsrsbh);
    info->SetParam(ticket);
    vv::ComPtr<vv::TDKDJCompanyDownLoader> downloader = vv::Make<vv::TDKDJCompanyDownLoader>();
    vv::ComPtr<vv::IKjywrInfos> companies;
    const int result = downloader->DoDownLoad(info.get(), companies, nullptr);
    std::printf("DoDownLoad: %d\n", result);
    for (int i = 0; result == vv::kDownloadFound && i < companies->GetCount(); ++i) {
      vv::ComPtr<vv::IKjywrInfo> c = companies->Get(i);
      std::printf("company %s %s DJXH=%s DJXHFlag=%s BTFDWList=%s\n", c->GetKJYWRBM().c_str(),
                  c->GetKJYWRMC().c_str(), c->GetDJXH().c_str(), c->GetDJXHFlag().c_str(),
                  c->GetBTFDWList().c_str());
    }
    if (result == vv::kDownloadEmpty) std::printf("the answer lists no company\n");
    if (result != vv::kDownloadFound && result != vv::kDownloadEmpty) {
      std::printf("%s\n", downloader->GetErrorInfo()->GetErrorMsg().c_str());
      PrintHostReason(global.jsonService->lastError->GetErrorMsg(), downloader->GetErrorInfo()->GetErrorMsg());
    }
    if (byTicket)
      std::printf("CurrentNsrsbh_BJ/CurrentNsrsbh: %s\n",
                  global.userConfig->ReadString(vv::kCurrentNsrsbhSection, vv::kCurrentNsrsbhIdent, "").c_str());
    PrintKeptRequests(*global.jsonService);
    rc = result == vv::kDownloadFound ? 0 : 1;
  }
  vv::FrameUnload();
  return rc;
}

// download's arguments: option and value pairs, at most one of --ticket and --nsrsbh.
bool DownloadArgsFit(const std::vector<std::string>& a) {
  if (a.size() % 2 != 0) return false;
  int roads = 0;
  for (size_t i = 0; i < a.size(); i += 2) {
    if (a[i] != "--ticket" && a[i] != "--nsrsbh" && a[i] != "--answer") return false;
    if (a[i] != "--answer") ++roads;
  }
  return roads <= 1;
}

// The local company of code, entered (its rule files refreshed from the home's
// media file, the build's sample one moved there when the home has none), and the
// frame caption it got.
int Enter(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  vv::ComPtr<vv::IKjywrInfo> record = global.kjywrManager->GetAll()->GetByKey(args[0]);
  if (!record) {
    std::printf("no local company %s\n", args[0].c_str());
    return 1;
  }
  EnsureHomeMediaFile(global);
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  vv::ComPtr<vvhost::TerminalProgressView> bar = ProgressBar();
  const bool entered = manager->EnterCompany(record.get(), true, bar.get(), nullptr);
  bar->Done();
  std::printf("EnterCompany: %s\n", entered ? "True" : "False");
  if (!entered) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  global.platform->ClearCalls();
  manager->RefreshFrameCompanyInfo();
  const std::vector<vvhost::PlatformCall> captions = global.platform->CallsOf("SetFrameCaption");
  std::printf("caption: %s\n", captions.empty() ? "(none)" : captions.back().args.at(1).c_str());
  return 0;
}

// The current company changed to the local company of a taxpayer number.
int Switch(Session& s, const std::vector<std::string>& args) {
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  const int result = manager->ChangeCompany(args[0]);
  std::printf("ChangeCompany: %d\n", result);
  if (result != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  vv::IKjywrInfo& current = *s.host.Global().current;
  std::printf("current company: %d %s %s\n", current.GetKJYWRID(), current.GetKJYWRBM().c_str(),
              current.GetKJYWRMC().c_str());
  return 0;
}

// --- the income month, the page size, the to-do file and the filing period ---

// A month as the commands take it: YYYYMM, MM from 01 to 12.
bool IsMonthText(const std::string& text) {
  if (text.size() != 6 || !vv::IsDigits(text)) return false;
  const int month = vv::IntOfText(text.substr(4));
  return month >= 1 && month <= 12;
}

// A tax period: a month (YYYYMM), a quarter (YYYYQn, n from 1 to 4) or a year (YYYY).
bool IsPeriodText(const std::string& text) {
  if (text.size() == 4) return vv::IsDigits(text);
  if (text.size() == 6 && text[4] == 'Q') return vv::IsDigits(text.substr(0, 4)) && text[5] >= '1' && text[5] <= '4';
  return IsMonthText(text);
}

// The income month changed, and kept in the home for the commands after this one.
int Month(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  const int result = manager->ChangeSDYF(args[0], "SB0603");
  std::printf("ChangeSDYF: %d\n", result);
  if (result != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  vv::ComPtr<vv::IDeclareInfo> record = global.sbInfo->GetCurrentDeclare();
  std::printf("income month: %s\n", global.sbInfo->GetSDYF().c_str());
  if (!record) return 1;
  std::printf("declaration record: %s %s status %d\n", record->GetSDYF().c_str(), record->GetFormCode().c_str(),
              record->GetStatus());
  std::string error;
  if (!s.home->KeepIncomeMonth(global.sbInfo->GetSDYF(), error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  return 0;
}

// The page size, stored first when one is given; a value the manager could not
// keep leaves the reason in its error record.
int PageSize(Session& s, const std::vector<std::string>& args) {
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  if (!args.empty()) {
    manager->SetPageSize(vv::IntOfText(args[0]));
    if (manager->GetErrorInfo()->GetErrorCode() != 0) {
      std::printf("the page size was not stored: %s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
      return 1;
    }
  }
  std::printf("page size: %d\n", manager->GetPageSize());
  for (const vvhost::Debugger::Line& line : s.host.Debug().Lines())
    if (line.kind == vvhost::Debugger::Kind::kLogW) std::printf("log: %s\n", line.text.c_str());
  return 0;
}

// The file at path as it stands: its identity and times, so that a file written
// anew (a new file renamed over it, or written in place) tells from the old one.
struct FileState {
  bool exists = false;
  struct stat st {};
  explicit FileState(const std::string& path) : exists(::stat(path.c_str(), &st) == 0) {}
  bool SameAs(const FileState& o) const {
    return exists == o.exists && (!exists || (st.st_ino == o.st.st_ino && st.st_mtim.tv_sec == o.st.st_mtim.tv_sec &&
                                              st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec &&
                                              st.st_ctim.tv_sec == o.st.st_ctim.tv_sec &&
                                              st.st_ctim.tv_nsec == o.st.st_ctim.tv_nsec));
  }
};

// The platform's to-do file of the home's agent, built by the library and shown
// only when this run wrote it: a failure in the manager's error record, or a file
// that stands as it stood, is no to-do file written.
int ToDo(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  global.platform->SetProductCode("97");
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  if (!global.current) {
    std::printf("the home has no company\n");
    return 1;
  }
  const std::string month = args.empty() ? global.sbInfo->GetSDYF() : args[0];
  global.sbInfo->sdyf = global.sbInfo->ffyf = month;
  auto pathOf = [&] {
    return global.subAppInfo->GetSubAppDir() + "TodoData/" + month + "_" + global.current->GetKJYWRBM() + ".todo";
  };
  const FileState before(pathOf());
  manager->BuildToDoListJson();
  const std::string path = pathOf();
  std::string bytes, error;
  if (manager->GetErrorInfo()->GetErrorCode() != 0) {
    error = manager->GetErrorInfo()->GetErrorMsg();
  } else if (FileState(path).SameAs(before)) {
    error = before.exists ? "the library wrote no new file over " + path : "the library wrote none";
  } else {
    vvhost::ReadWholeFile(path, bytes, error);
  }
  if (!error.empty()) {
    std::printf("no to-do file written: %s\n", error.c_str());
    return 1;
  }
  const std::string relative = path.rfind(s.home->Dir(), 0) == 0 ? path.substr(s.home->Dir().size()) : path;
  std::printf("to-do file: %s\n%s\n", relative.c_str(), bytes.c_str());
  return 0;
}

int Periods(Session& s, const std::vector<std::string>& args) {
  vvhost::GlobalAccess& global = s.host.Global();
  std::string period, answer;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--answer")
      answer = args[++i];
    else
      period = args[i];
  }
  if (!answer.empty() && !KnownSampleAnswer("J027", answer, global.jsonService->answerDir, true))
    return Usage(stderr, 64);
  if (period.empty()) period = global.sbInfo->GetSDYF();
  if (!answer.empty()) global.jsonService->scripts["J027"].answer = answer;
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(s);
  if (!manager) return 1;
  std::string deadline;
  manager->GetZQXX(args[0], period, deadline);
  PrintKeptRequests(*global.jsonService);
  if (manager->GetErrorInfo()->GetErrorCode() != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  if (deadline.empty())
    std::printf("the bureau names no filing deadline of %s for %s\n", args[0].c_str(), period.c_str());
  else
    std::printf("%s %s: filing deadline %s\n", args[0].c_str(), period.c_str(), deadline.c_str());
  return 0;
}

using Args = std::vector<std::string>;

// periods' arguments: FORM, at most one PERIOD and at most one --answer NAME.
bool PeriodsArgsFit(const Args& a) {
  if (a.empty() || a[0].empty() || a[0].starts_with("--")) return false;
  int periods = 0, answers = 0;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--answer") {
      if (++i == a.size()) return false;
      ++answers;
    } else if (IsPeriodText(a[i])) {
      ++periods;
    } else {
      return false;
    }
  }
  return periods <= 1 && answers <= 1;
}

// The commands: whether each runs on a home, which arguments it takes, what it runs.
struct Command {
  const char* name;
  bool onHome;
  bool (*argsFit)(const Args& args);
  int (*run)(Session& s, const Args& args);
};

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

constexpr Command kCommands[] = {
    {"services", false, [](const Args& a) { return a.empty(); },
     [](Session& s, const Args&) { return Services(s); }},
    {"class", false, [](const Args& a) { return a.size() == 1; },
     [](Session& s, const Args& a) { return Class(s, a[0]); }},
    {"init", true, [](const Args& a) { return a.empty(); }, [](Session& s, const Args&) { return Init(s); }},
    {"upgrade", true, [](const Args& a) { return a.empty(); },
     [](Session& s, const Args&) { return Upgrade(s); }},
    {"operator", true,
     [](const Args& a) { return a.empty() || (a.size() == 1 && OneOf(a[0], {"show", "password", "check"})); },
     &Operator},
    {"help", true, [](const Args& a) { return a.size() <= 1; }, &Help},
    {"columns", true,
     [](const Args& a) { return a.size() >= 2 && (a[0] == "save" || (a[0] == "show" && a.size() == 2)); },
     &Columns},
    {"newdecl", true, [](const Args& a) { return a.empty(); }, &NewDeclaration},
    {"menus", true, [](const Args& a) { return a.size() <= 1; }, &Menus},
    {"fillmodes", true, [](const Args& a) { return a.size() <= 1; }, &FillModes},
    {"portal", true, [](const Args& a) { return a.empty(); }, &Portal},
    {"enterprise", true,
     [](const Args& a) { return a.empty() || (a.size() == 2 && (a[0] == "--answer" || a[0] == "--media")); },
     &Enterprise},
    {"register", true, [](const Args& a) { return a.empty() || (a.size() == 2 && a[0] == "--media"); }, &Register},
    {"enter", true, [](const Args& a) { return a.size() == 1; }, &Enter},
    {"switch", true, [](const Args& a) { return a.size() == 1; }, &Switch},
    {"agents", true, [](const Args& a) { return a.size() <= 1; }, &Agents},
    {"agent-switch", true, [](const Args& a) { return a.size() == 1; }, &AgentSwitch},
    {"companies", true, &CompaniesArgsFit, &Companies},
    {"login", true, &LoginArgsFit, &Login},
    {"company-register", true, &LoginArgsFit, &CompanyRegister},
    {"download", true, &DownloadArgsFit, &Download},
    {"approved", true, [](const Args& a) { return a.size() == 1 || (a.size() == 3 && a[1] == "--media"); },
     &Approved},
    {"month", true, [](const Args& a) { return a.size() == 1 && IsMonthText(a[0]); }, &Month},
    {"pagesize", true,
     [](const Args& a) {
       return a.empty() || (a.size() == 1 && vv::IsDigits(a[0]) && a[0].size() <= 9);
     },
     &PageSize},
    {"todo", true, [](const Args& a) { return a.empty() || (a.size() == 1 && IsMonthText(a[0])); }, &ToDo},
    {"periods", true, &PeriodsArgsFit, &Periods},
};

}  // namespace

namespace {

// The command on its home, as the user named it or as the temporary home made for it.
int RunCommand(Options& o, const Command& command) {
  Session s;
  if (!s.Load(o)) return 2;
  if (command.onHome && !s.OpenHome(o)) {
    s.loader.Unload();
    return 1;
  }
  s.Start(o);
  int rc = command.run(s, o.args);
  s.Stop();
  return rc;
}

pid_t commandChild = 0;

// The signals that end a command early; each is passed on to the command's process.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void PassOn(int signal) { ::kill(commandChild, signal); }

// The command on a fresh temporary home, removed however the command ends: it runs
// in a child process, and this one waits for it (passing on an interrupt or a
// termination), removes the home and ends as the child ended.
int RunOnTemporaryHome(Options& o, const Command& command) {
  std::string error;
  const std::string dir = vvhost::MakeTempFolder("vvhost-home-", error);
  if (dir.empty()) {
    std::fprintf(stderr, "vvhost: cannot make a temporary home: %s\n", error.c_str());
    return 1;
  }
  vv::TempPath madeHome(dir);
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  // Blocked until this process passes them on, so that none ends it before the
  // child is known and leaves the home behind.
  sigprocmask(SIG_BLOCK, &ending, &before);
  std::fflush(nullptr);
  commandChild = ::fork();
  if (commandChild < 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "vvhost: cannot start the command: %s\n", std::strerror(errno));
    return 1;
  }
  if (commandChild == 0) {
    madeHome.Keep();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    o.home = dir;
    return RunCommand(o, command);
  }
  // A signal the caller ignores (nohup) stays ignored, here and in the child.
  struct sigaction passOn {}, disposition {};
  passOn.sa_handler = &PassOn;
  for (int signal : kEndingSignals)
    if (sigaction(signal, nullptr, &disposition) == 0 && disposition.sa_handler != SIG_IGN)
      sigaction(signal, &passOn, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  int status = 0;
  while (::waitpid(commandChild, &status, 0) < 0 && errno == EINTR) {
  }
  madeHome.RemoveNow();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  const int signal = WTERMSIG(status);
  for (int ending : kEndingSignals)
    if (signal == ending) {
      // Ended by the same signal, as the caller's shell expects of an interrupted command.
      std::signal(signal, SIG_DFL);
      ::raise(signal);
    }
  return 128 + signal;
}

// The command line's --home as an absolute folder, so that every file written
// for it (the shared INI file's installation folder too) names it the same way
// wherever the next command runs; "" with the reason when it cannot be made one.
std::string AbsoluteHome(const std::string& home, std::string& error) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(home, ec);
  if (ec) error = "cannot make the home " + home + " an absolute folder: " + ec.message();
  return ec ? "" : absolute.lexically_normal().string();
}

int Run(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Usage(stdout, 0);
  Options o;
  std::string wrong = ParseOptions(argc, argv, o);
  const Command* command = nullptr;
  for (const Command& c : kCommands)
    if (o.command == c.name) command = &c;
  if (wrong.empty() && !command) wrong = "unknown command " + o.command;
  if (wrong.empty() && !command->argsFit(o.args)) wrong = "wrong arguments for " + o.command;
  if (!wrong.empty()) {
    std::fprintf(stderr, "vvhost: %s\n", wrong.c_str());
    return Usage(stderr, 64);
  }
  if (!command->onHome) return RunCommand(o, *command);
  if (o.home.empty()) return RunOnTemporaryHome(o, *command);
  std::string error;
  o.home = AbsoluteHome(o.home, error);
  if (o.home.empty()) {
    std::fprintf(stderr, "vvhost: %s\n", error.c_str());
    return 1;
  }
  return RunCommand(o, *command);
}

}  // namespace

int main(int argc, char** argv) {
  ::umask(077);
  // No failure ends the program unexplained: whatever a road raises is said and
  // ends the command with 1.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vvhost: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "vvhost: the command ended with an unknown failure\n");
  }
  return 1;
}
