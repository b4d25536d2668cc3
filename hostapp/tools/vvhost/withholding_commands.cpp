// vvhost's withholding commands, each a road of the withholding-agent manager:
// init, upgrade, register, enterprise, enter, switch, portal, newdecl, month,
// pagesize, todo and periods.
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/revenue_info_intf.h"
#include "frame/host/service_factory_intf.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "hostapp/media_file.h"
#include "hostapp/owner_files.h"
#include "hostapp/tools/vvhost/commands.h"
#include "support/gbk.h"

namespace vvhost::cli {

namespace {

// The product code the sample platform runs as for the roads that ask.
constexpr const char* kSampleProductCode = "97";
// The launch token is shown by its shape: its length and its header, the first
// 16 hex digits (8 bytes) of it, which tell its form and not the secret.
constexpr size_t kTokenHeaderDigits = 16;

// The CSB version rows of db, "," between them; "(none)" when there is none.
std::string StoredVersion(Database& db) {
  vv::ComPtr<vv::IDBQuery> query = db.NewQuery(nullptr);
  if (!query->OpenSQL("SELECT CSZ FROM CSB WHERE CSLX = 'VERSION'"))
    return "(unreadable: " + query->GetLastError() + ")";
  std::string versions;
  for (; !query->Eof(); query->Next())
    versions += (versions.empty() ? "" : ",") + query->GetFields()->Get(0)->AsString();
  return versions.empty() ? "(none)" : versions;
}

// The rows of PZB of agent id.
int StoredRuleFiles(Database& db, int id) {
  vv::ComPtr<vv::IDBQuery> query = db.NewQuery(nullptr);
  if (!query->OpenSQL(vv::FormatSQL("SELECT COUNT(*) FROM PZB WHERE KJYWRID=%d", {id}))) return -1;
  return query->GetFields()->Get(0)->AsInteger();
}

// The fields of record that hold something, one "NAME=value" line each.
void PrintRecord(vv::IKjywrInfo& record) {
  for (int i = 0; i < record.GetPropCount(); ++i) {
    const std::string value = record.GetPropText(i);
    if (!value.empty()) std::printf("%s=%s\n", record.GetPropName(i).c_str(), value.c_str());
  }
}

// The manager's error text on its own line.
void PrintManagerError(vv::IDKDJManager& manager) {
  std::printf("%s\n", manager.GetErrorInfo()->GetErrorMsg().c_str());
}

// The home's agent registered from the sample bureau (media FILE: from that media
// file, taken into the home) with the terminal progress bar. Prints the result and
// the error record's text; 0 on success.
int RunRegistration(Session& session, vv::IDKDJManager& manager, const std::string& media) {
  vv::ComPtr<vv::IDKDJRegInfo> regInfo = manager.CreateRegInfo("");
  if (!regInfo) return 1;
  vv::TempPath copy;
  if (!media.empty()) {
    const std::string file = TakeMediaCopy(session.Global(), media, copy);
    if (file.empty()) return 1;
    regInfo->SetRegMode(vv::kMediaRegMode);
    regInfo->SetRegFile(file);
  }
  vv::ComPtr<TerminalProgressView> bar = ProgressBar();
  const int result = manager.RegisterDKDJ(regInfo.get(), bar.get());
  bar->Done();
  std::printf("RegisterDKDJ: %d\n", result);
  PrintManagerError(manager);
  return result == 0 ? 0 : 1;
}

// The home's media file: the build's sample one moved there under the home's key
// when the home has none, as an installation ships it.
void EnsureHomeMediaFile(GlobalAccess& global) {
  const std::string media = global.subAppInfo->GetAppDir() + global.sysConfig->GetMediaFileName();
  std::string error;
  if (!std::filesystem::exists(media) &&
      !RekeyMediaFile(SampleMediaFile(), SampleMediaKey(), media, global.fileKey, error))
    std::fprintf(stderr, "vvhost: no media file: %s\n", error.c_str());
}

// The file at path as it stands: its identity and times, so that a file written
// anew (a new file renamed over it, or written in place) tells from the old one.
struct FileState {
  bool exists = false;
  struct stat st {};
  explicit FileState(const std::string& path) : exists(::stat(path.c_str(), &st) == 0) {}
  bool SameAs(const FileState& other) const {
    return exists == other.exists &&
           (!exists || (st.st_ino == other.st.st_ino && st.st_mtim.tv_sec == other.st.st_mtim.tv_sec &&
                        st.st_mtim.tv_nsec == other.st.st_mtim.tv_nsec &&
                        st.st_ctim.tv_sec == other.st.st_ctim.tv_sec &&
                        st.st_ctim.tv_nsec == other.st.st_ctim.tv_nsec));
  }
};

}  // namespace

int Init(Session& session, const Args&) {
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  session.host.Debug().SetActive(true);
  session.host.Debug().SetOutput(stdout);
  const int result = manager->InitSubApp("", nullptr);
  session.host.Debug().SetOutput(nullptr);
  session.host.Debug().SetActive(false);
  std::printf("InitSubApp: %d\n", result);
  if (result != 0) PrintManagerError(*manager);
  manager->FreeDLLProc();
  return result == 0 ? 0 : 1;
}

int Upgrade(Session& session, const Args&) {
  if (!InstallUpgradeScripts(session)) return 1;
  std::printf("version before: %s\n", StoredVersion(*session.home->Db()).c_str());
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  std::string said;
  const bool upgraded = ExecuteUpgrade(session, *manager, said);
  std::printf("version after: %s\n", StoredVersion(*session.home->Db()).c_str());
  std::fputs(said.c_str(), stdout);
  return upgraded ? 0 : 1;
}

int Register(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  std::string media;
  if (!OptionValue(args, "--media", media)) {
    std::fprintf(stderr, "vvhost: --media needs a file\n");
    return Usage(stderr, kWrongCommandLine);
  }
  if (!global.current) {
    std::printf("the home has no company to register\n");
    return 1;
  }
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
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
    regInfo->SetRegMode(vv::kMediaRegMode);
  }
  vv::ComPtr<TerminalProgressView> bar = ProgressBar();
  const bool registered = manager->RegisteCompany(regInfo.get(), bar.get(), vv::rtLogIn);
  bar->Done();
  std::printf("RegisteCompany: %s\n", registered ? "True" : "False");
  if (!registered) {
    PrintManagerError(*manager);
    return 1;
  }
  vv::IKjywrInfo& current = *global.current;
  std::printf("registered: %d %s %s valid=%d\n", current.GetKJYWRID(), current.GetKJYWRBM().c_str(),
              current.GetKJYWRMC().c_str(), current.IsValid() ? 1 : 0);
  if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
  std::printf("rule files stored: %d\n", StoredRuleFiles(*session.home->Db(), current.GetKJYWRID()));
  return 0;
}

int Enterprise(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  std::string answer, media;
  if (!OptionValue(args, "--answer", answer) || !OptionValue(args, "--media", media)) {
    std::fprintf(stderr, "vvhost: --answer and --media need a value\n");
    return Usage(stderr, kWrongCommandLine);
  }
  if (!answer.empty()) {
    if (!KnownSampleAnswer(kEnterpriseInfoTransaction, answer, SampleBureauDir(), false))
      return Usage(stderr, kWrongCommandLine);
    global.netManager->answerFolders[kEnterpriseInfoTransaction] =
        SampleBureauDir() + kEnterpriseInfoTransaction + "/" + answer;
  }
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  if (!global.current) {
    std::printf("the home has no company\n");
    return 1;
  }
  if (!media.empty()) {
    const int rc = RunRegistration(session, *manager, media);
    if (rc == 0) PrintRecord(*global.current);
    return rc;
  }
  vv::ComPtr<TerminalProgressView> bar = ProgressBar();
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
    PrintManagerError(*manager);
    return 1;
  }
  PrintRecord(*global.current);
  const std::string units = session.host.Factory().GetSharedValues()->GetValue(vv::kBTFDWDJXHListName, 0);
  if (!units.empty()) std::printf("shared %s=%s\n", vv::kBTFDWDJXHListName, units.c_str());
  const int identity = manager->VerifyCurrentIdentity("", nullptr);
  std::printf("VerifyCurrentIdentity: %d\n", identity);
  if (identity != 0) PrintManagerError(*manager);
  return identity == 0 ? 0 : 1;
}

int Enter(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  vv::ComPtr<vv::IKjywrInfo> record = global.kjywrManager->GetAll()->GetByKey(args[0]);
  if (!record) {
    std::printf("no local company %s\n", args[0].c_str());
    return 1;
  }
  EnsureHomeMediaFile(global);
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  vv::ComPtr<TerminalProgressView> bar = ProgressBar();
  const bool entered = manager->EnterCompany(record.get(), true, bar.get(), nullptr);
  bar->Done();
  std::printf("EnterCompany: %s\n", entered ? "True" : "False");
  if (!entered) {
    PrintManagerError(*manager);
    return 1;
  }
  global.platform->ClearCalls();
  manager->RefreshFrameCompanyInfo();
  const std::vector<PlatformCall> captions = global.platform->CallsOf("SetFrameCaption");
  std::printf("caption: %s\n", captions.empty() ? "(none)" : captions.back().args.at(1).c_str());
  return 0;
}

int Switch(Session& session, const Args& args) {
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  const int result = manager->ChangeCompany(args[0]);
  std::printf("ChangeCompany: %d\n", result);
  if (result != 0) {
    PrintManagerError(*manager);
    return 1;
  }
  vv::IKjywrInfo& current = *session.Global().current;
  std::printf("current company: %d %s %s\n", current.GetKJYWRID(), current.GetKJYWRBM().c_str(),
              current.GetKJYWRMC().c_str());
  return 0;
}

int Portal(Session& session, const Args&) {
  GlobalAccess& global = session.Global();
  global.platform = vv::Make<PlatformManager>();
  global.platform->SetRegion(kSampleRegion);
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager || !global.current) return 1;
  auto lookup = [&] {
    std::string taxNo;
    const bool exists = manager->IsExistCompanyInEpportal(global.current.get(), taxNo);
    std::printf("in portal: %s%s\n", exists ? "yes " : "no", taxNo.c_str());
    return exists;
  };
  if (lookup()) return 1;
  const bool registered = manager->RegisteEpportalCompany(global.current.get());
  for (const PlatformCall& call : global.platform->Calls())
    if (call.name == "AddCompany" || call.name == "AddBsyUser" || call.name == "RegisterDeclareAccount")
      std::printf("%s\n", call.Text().c_str());
  if (!registered) {
    PrintManagerError(*manager);
    return 1;
  }
  if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
  return lookup() ? 0 : 1;
}

namespace {

// The parameter file the new-declaration program's callback named, read and
// removed (its folder too, when that is empty); false with the reason in error.
bool TakeParameterFile(const std::string& path, std::string& bytes, std::string& error) {
  const bool read = ReadWholeFile(path, bytes, error);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(std::filesystem::path(path).parent_path(), ec);  // only when empty
  return read;
}

}  // namespace

int NewDeclaration(Session& session, const Args&) {
  GlobalAccess& global = session.Global();
  if (!global.current) {
    std::printf("the home has no company\n");
    return 1;
  }
  global.platform->SetProductCode(kSampleProductCode);
  global.platform->SetRegion(kSampleRegion);
  // The location code is no stored field: the current record and the stored
  // local company each carry it.
  static_cast<TKjywrInfo*>(global.current.get())->SetLocationCode(kSampleRegion);
  vv::ComPtr<vv::IKjywrInfos> locals = global.kjywrManager->GetAll();
  for (int i = 0; i < locals->GetCount(); ++i)
    if (auto* local = dynamic_cast<TKjywrInfo*>(locals->Get(i).get())) local->SetLocationCode(kSampleRegion);
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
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
  PrintLogLines(session, true);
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
  const bool read = TakeParameterFile(path, bytes, error);
  nlohmann::ordered_json file = nlohmann::ordered_json::parse(vv::FromGbk(bytes), nullptr, false);
  if (!read || file.is_discarded() || !file.contains("token") || !file["token"].is_string()) {
    std::printf("no parameter file with a token: %s\n", read ? "the file holds none" : error.c_str());
    return 1;
  }
  const std::string token = file["token"];
  file["token"] = std::to_string(token.size()) + " hex digits, header " + token.substr(0, kTokenHeaderDigits);
  file["qmExeFile"] = "<vvhost>";
  std::printf("parameter file (GBK, CR LF lines):\n%s\n", file.dump(2, ' ', false).c_str());
  return 0;
}

bool IsMonthText(const std::string& text) {
  if (text.size() != 6 || !vv::IsDigits(text)) return false;
  const int month = vv::IntOfText(text.substr(4));
  return month >= 1 && month <= 12;
}

namespace {

// A tax period: a month (YYYYMM), a quarter (YYYYQn, n from 1 to 4) or a year (YYYY).
bool IsPeriodText(const std::string& text) {
  if (text.size() == 4) return vv::IsDigits(text);
  if (text.size() == 6 && text[4] == 'Q') return vv::IsDigits(text.substr(0, 4)) && text[5] >= '1' && text[5] <= '4';
  return IsMonthText(text);
}

}  // namespace

int Month(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  const int result = manager->ChangeSDYF(args[0], "SB0603");
  std::printf("ChangeSDYF: %d\n", result);
  if (result != 0) {
    PrintManagerError(*manager);
    return 1;
  }
  vv::ComPtr<vv::IDeclareInfo> record = global.sbInfo->GetCurrentDeclare();
  std::printf("income month: %s\n", global.sbInfo->GetSDYF().c_str());
  if (!record) return 1;
  std::printf("declaration record: %s %s status %d\n", record->GetSDYF().c_str(), record->GetFormCode().c_str(),
              record->GetStatus());
  std::string error;
  if (!session.home->KeepIncomeMonth(global.sbInfo->GetSDYF(), error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  return 0;
}

int PageSize(Session& session, const Args& args) {
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  if (!args.empty()) {
    manager->SetPageSize(vv::IntOfText(args[0]));
    if (manager->GetErrorInfo()->GetErrorCode() != 0) {
      std::printf("the page size was not stored: %s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
      return 1;
    }
  }
  std::printf("page size: %d\n", manager->GetPageSize());
  PrintLogLines(session, true);
  return 0;
}

int ToDo(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  global.platform->SetProductCode(kSampleProductCode);
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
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
    ReadWholeFile(path, bytes, error);
  }
  if (!error.empty()) {
    std::printf("no to-do file written: %s\n", error.c_str());
    return 1;
  }
  const std::string& home = session.home->Dir();
  const std::string relative = path.rfind(home, 0) == 0 ? path.substr(home.size()) : path;
  std::printf("to-do file: %s\n%s\n", relative.c_str(), bytes.c_str());
  return 0;
}

bool PeriodsArgsFit(const Args& args) {
  if (args.empty() || args[0].empty() || args[0].starts_with("--")) return false;
  int periods = 0, answers = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--answer") {
      if (++i == args.size()) return false;
      ++answers;
    } else if (IsPeriodText(args[i])) {
      ++periods;
    } else {
      return false;
    }
  }
  return periods <= 1 && answers <= 1;
}

int Periods(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  const std::string& form = args[0];
  std::string period, answer;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--answer")
      answer = args[++i];
    else
      period = args[i];
  }
  if (!answer.empty() && !KnownSampleAnswer(kFilingPeriodService, answer, global.jsonService->answerDir, true))
    return Usage(stderr, kWrongCommandLine);
  if (period.empty()) period = global.sbInfo->GetSDYF();
  if (!answer.empty()) global.jsonService->scripts[kFilingPeriodService].answer = answer;
  vv::ComPtr<vv::IDKDJManager> manager = CreateLibraryService<vv::IDKDJManager>(session);
  if (!manager) return 1;
  std::string deadline;
  manager->GetZQXX(form, period, deadline);
  PrintKeptRequests(session);
  if (manager->GetErrorInfo()->GetErrorCode() != 0) {
    PrintManagerError(*manager);
    return 1;
  }
  if (deadline.empty())
    std::printf("the bureau names no filing deadline of %s for %s\n", form.c_str(), period.c_str());
  else
    std::printf("%s %s: filing deadline %s\n", form.c_str(), period.c_str(), deadline.c_str());
  return 0;
}

}  // namespace vvhost::cli
