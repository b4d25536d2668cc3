// vvhost's company commands, each a road of the company manager or the
// agent-edition manager: agents, agent-switch, companies, login and
// company-register. The company-list download (J034, J035) shows through the
// registration, the approved-information download (J042) through the update:
// what the manager reports (its error record), the rows it stored, and what the
// host saw of the road (the settings written, the usage statistics, the requests).
#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/dlb_mgr_intf.h"
#include "frame/host/service_factory_intf.h"
#include "frame/text/change_text.h"
#include "frame/text/text.h"
#include "hostapp/company_views.h"
#include "hostapp/owner_files.h"
#include "hostapp/tools/vvhost/commands.h"

namespace vvhost::cli {

namespace {

// The region where a start by another program hands over a ticket (Beijing), and
// the start of the log line by which the shared INI file's writer reports a failure.
constexpr const char* kTicketRegion = "1100";
constexpr const char* kIniWriterLog = "[TDKDJCompanyManager.WriteQYXXToCommonFile]";
// UpdateCompanyInfo's answer when the bureau gave the company a new taxpayer number.
constexpr int kUpdateTaxNoChanged = 1;

// The agent-edition manager of the home, its month and declaration records loaded.
vv::ComPtr<vv::IDLBManager> AgentEdition(Session& session) {
  vv::ComPtr<vv::IDLBManager> manager = CreateLibraryService<vv::IDLBManager>(session);
  if (manager && manager->InitDeclareInfos() != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return nullptr;
  }
  return manager;
}

// The company manager of the library, held by the factory as the client holds it,
// so that the library's own workers reach the same manager.
vv::ComPtr<vv::IDKDJCompanyManager> CompanyManager(Session& session) {
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CreateLibraryService<vv::IDKDJCompanyManager>(session);
  if (manager) session.host.Factory().AddService(vv::IDKDJCompanyManager::kIID, manager.get());
  return manager;
}

void PrintCompany(vv::IKjywrInfo* company) {
  std::printf("company %d %s %s valid=%d\n", company->GetKJYWRID(), company->GetKJYWRBM().c_str(),
              company->GetKJYWRMC().c_str(), company->IsValid() ? 1 : 0);
}

int CompanyFailure(vv::IDKDJCompanyManager& manager, const char* what) {
  std::printf("%s failed: %s\n", what, manager.GetErrorInfo()->GetErrorMsg().c_str());
  return 1;
}

// The manager's company of code: the first valid one, else the first of that code.
vv::ComPtr<vv::IKjywrInfo> CompanyOfCode(vv::IKjywrInfos* all, const std::string& code) {
  vv::ComPtr<vv::IKjywrInfo> found;
  for (int i = 0; all && i < all->GetCount(); ++i) {
    vv::ComPtr<vv::IKjywrInfo> company = all->Get(i);
    if (!company || company->GetKJYWRBM() != code) continue;
    if (company->IsValid()) return company;
    if (!found) found = company;
  }
  return found;
}

// A query of the home's database with the integer parameter KJYWRID bound to id,
// opened; none after saying that what of it cannot be read.
vv::ComPtr<vv::IDBQuery> OpenForCompany(Session& session, const char* sql, int id, const char* what) {
  vv::ComPtr<vv::IDBQuery> query = session.home->Db()->NewQuery(nullptr);
  query->SetSQL(sql);
  query->GetParams()->Add("KJYWRID", vv::kDBTypeInteger, int64_t{id});
  if (query->Open()) return query;
  std::printf("%s cannot be read: %s\n", what, query->GetLastError().c_str());
  return nullptr;
}

// The stored registration of company id and its record, as the company tables
// hold them: "stored: ID CODE NAME DJXH=... YXBZ=... ZGSWJG=...". False after
// saying why there is none.
bool PrintStoredCompany(Session& session, int id) {
  vv::ComPtr<vv::IDBQuery> query = OpenForCompany(
      session,
      "SELECT t1.KJYWRID, t1.KJYWRBM, t2.KJYWRMC, t2.DJXH, t1.YXBZ, t2.ZGSWJG FROM KJYWRXXBMFB t1 JOIN KJYWRXXB t2 "
      "ON t1.KJYWRBM = t2.KJYWRBM WHERE t1.KJYWRID = :KJYWRID",
      id, "the stored record");
  if (!query) return false;
  if (query->Eof()) {
    std::printf("the stored record cannot be read: no company %d is stored\n", id);
    return false;
  }
  auto field = [&](int index) { return query->GetFields()->Get(index)->AsString(); };
  std::printf("stored: %s %s %s DJXH=%s YXBZ=%s ZGSWJG=%s\n", field(0).c_str(), field(1).c_str(), field(2).c_str(),
              field(3).c_str(), field(4).c_str(), field(5).c_str());
  return true;
}

// The rule groups stored for company id (PZB_NEW): their count, then each one's
// LXID, digest and text. False after saying that they cannot be read.
bool PrintStoredRuleGroups(Session& session, int id) {
  vv::ComPtr<vv::IDBQuery> query = OpenForCompany(
      session, "SELECT LXID, MD5BM, GZXX FROM PZB_NEW WHERE KJYWRID = :KJYWRID ORDER BY LXID", id, "the rule groups");
  if (!query) return false;
  std::printf("%d rule group(s) stored\n", query->RecordCount());
  auto field = [&](int index) { return query->GetFields()->Get(index)->AsString(); };
  for (; !query->Eof(); query->Next())
    std::printf("%s %s %s\n", field(0).c_str(), field(1).c_str(), field(2).c_str());
  return true;
}

// The company brought up to date from its approved information: the manager's
// answer and reason, the company, its stored record and rule groups, and what the
// host saw of the road.
int UpdateCompany(Session& session, vv::IDKDJCompanyManager& manager, vv::IKjywrInfo& company, const Args& args) {
  GlobalAccess& global = session.Global();
  if (global.platform->GetCurrentXZQHDM().empty()) global.platform->SetRegion(kSampleRegion);
  std::string params;
  vv::TempPath copy;
  if (args.size() == 4) {
    const std::string media = TakeMediaCopy(global, args[3], copy);
    if (media.empty()) return 1;
    global.baseFuncs->SetParam(params, "MediaFile", media);
  }
  ForgetHostRecords(session);
  vv::ComPtr<TerminalProgressView> bar = ProgressBar();
  const int result = manager.UpdateCompanyInfo(&company, params, bar.get());
  bar->Done();
  std::printf("UpdateCompanyInfo: %d\n", result);
  const std::string why = manager.GetErrorInfo()->GetErrorMsg();
  if (result == kUpdateTaxNoChanged) {
    // The bureau knows the company under another number now; the portal's
    // tax-number change takes it there.
    std::printf("%s\n", why.empty() ? ("the bureau gave company " + args[1] + " a new taxpayer number").c_str()
                                     : why.c_str());
    if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
  } else if (result != 0) {
    std::printf("%s\n", why.c_str());
    PrintHostReason(global.jsonService->lastError->GetErrorMsg(), why);
  }
  PrintCompany(&company);
  const bool stored = PrintStoredCompany(session, company.GetKJYWRID()) &&
                      PrintStoredRuleGroups(session, company.GetKJYWRID());
  PrintHostRecords(session);
  return result == 0 && stored ? 0 : 1;
}

// SaveCompany applies the items of a change text the record has a property for and
// ignores the others without a word; the host tells which is which, the items read
// by the change-text rule the manager reads them by.
struct ChangeItems {
  std::vector<std::string> applied;
  std::vector<std::string> skipped;  // each with the reason
};
ChangeItems SortChangeItems(vv::IKjywrInfo& company, const std::string& changes) {
  ChangeItems items;
  for (const std::string& item : vv::SplitChangeItems(changes)) {
    const std::optional<vv::CompanyChange> change = vv::ParseChangeItem(item);
    if (!change)
      items.skipped.push_back(item + " (no \"=\")");
    else if (company.IndexOfProp(change->name) < 0)
      items.skipped.push_back(change->name + " (no such property)");
    else
      items.applied.push_back(change->name);
  }
  return items;
}

std::string ListOrNone(const std::vector<std::string>& words) {
  return words.empty() ? "none" : CommaList(words);
}

// The company saved with the change text: which items apply and which not, then
// the manager's save; nothing saved when none applies.
int SaveCompany(vv::IDKDJCompanyManager& manager, vv::IKjywrInfo& company, const Args& args) {
  const std::string& changes = args[2];
  const ChangeItems items = SortChangeItems(company, changes);
  std::printf("applied: %s\nskipped: %s\n", ListOrNone(items.applied).c_str(), ListOrNone(items.skipped).c_str());
  if (items.applied.empty()) {
    std::printf("nothing to save: the change text names no property of company %s\n", args[1].c_str());
    return 1;
  }
  if (manager.SaveCompany(&company, changes) != 0) return CompanyFailure(manager, "SaveCompany");
  PrintCompany(&company);
  return 0;
}

}  // namespace

int Agents(Session& session, const Args& args) {
  vv::ComPtr<vv::IDLBManager> manager = AgentEdition(session);
  if (!manager) return 1;
  const std::string month = args.empty() ? manager->GetSDYF() : args[0];
  vv::ComPtr<vv::IStringList> ids = session.host.Factory().GetListService()->NewStringList();
  if (manager->GetKJYWRIDListOfBDNsr(ids.get(), month) != 0) {
    std::printf("%s\n", manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  std::printf("month %s: %d agent(s)\n", month.c_str(), ids->Count());
  for (int i = 0; i < ids->Count(); ++i) std::printf("agent %s\n", ids->Get(i).c_str());
  return 0;
}

int AgentSwitch(Session& session, const Args& args) {
  // Ids start at 0: the company manager gives 0 to the first company of an empty home.
  const int id = vv::IntOfText(args[0]);
  if (id < 0 || std::to_string(id) != args[0]) {
    std::fprintf(stderr, "vvhost: %s is no agent id\n", args[0].c_str());
    return kWrongCommandLine;
  }
  vv::ComPtr<vv::IDLBManager> manager = AgentEdition(session);
  if (!manager) return 1;
  const int result = manager->ReSetDKDJGlobalVar(id, false, nullptr);
  GlobalAccess& global = session.Global();
  if (result != 0) {
    std::printf("ReSetDKDJGlobalVar: %d\n%s\n", result, manager->GetErrorInfo()->GetErrorMsg().c_str());
    return 1;
  }
  std::printf("current company: %d %s %s\n", global.current->GetKJYWRID(), global.current->GetKJYWRBM().c_str(),
              global.current->GetKJYWRMC().c_str());
  std::printf("income month: %s\n", global.sbInfo->GetSDYF().c_str());
  return 0;
}

bool CompaniesArgsFit(const Args& args) {
  if (args.empty()) return true;
  if (args[0] == "update") return args.size() == 2 || (args.size() == 4 && args[2] == "--media");
  if (args[0] == "save") return args.size() == 3;
  return args[0] == "unregister" && args.size() == 2;
}

int Companies(Session& session, const Args& args) {
  // The company store works on the repaired company tables (REGISTETIME, SFSSGS)
  // and the approved information's table, as the client has them after its start.
  if (!UpgradeHome(session)) return 1;
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CompanyManager(session);
  if (!manager) return 1;
  vv::ComPtr<vv::IKjywrInfos> all = manager->GetAllCompanies();
  if (!all) return CompanyFailure(*manager, "GetAllCompanies");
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
  if (args[0] == "update") return UpdateCompany(session, *manager, *company, args);
  if (args[0] == "save") return SaveCompany(*manager, *company, args);
  if (!manager->UnRegisteCompany(company.get())) return CompanyFailure(*manager, "UnRegisteCompany");
  PrintCompany(company.get());
  return 0;
}

bool LoginArgsFit(const Args& args) {
  return args.empty() || (args.size() == 2 && (args[0] == "--nsrsbh" || args[0] == "--ticket"));
}

namespace {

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

// The terminal's views set on the manager for a login.
void SetTerminalViews(vv::IDKDJCompanyManager& manager) {
  vv::IDKDJCompanyManager* registering = &manager;
  vv::ComPtr<TerminalRegisteView> registe = vv::Make<TerminalRegisteView>(
      std::cin, std::cout, [registering](vv::IDKDJRegisteInfo* info, vv::ComPtr<vv::IKjywrInfo>& company) {
        registering->RegisteCompany(info, nullptr, company);
      });
  manager.SetRegisteView(registe.get());
  manager.SetLoginView(vv::Make<TerminalLoginView>(std::cin, std::cout).get());
  manager.SetMutilSelector(vv::Make<TerminalMutilSelector>(std::cin, std::cout).get());
  manager.SetWelcomeView(vv::Make<TerminalWelcomeView>(std::cout).get());
}

// The lines of the shared INI file, when this login wrote them; false after
// saying why not.
bool PrintSharedIniFile(Session& session) {
  // The shared INI file's writer only logs its failure and the login goes on: the
  // lines are shown only when this login wrote them.
  for (const Debugger::Line& line : session.host.Debug().Lines())
    if ((line.kind == Debugger::Kind::kLog || line.kind == Debugger::Kind::kLogW) &&
        line.text.starts_with(kIniWriterLog)) {
      std::printf("the shared INI file was not written: %s\n", line.text.substr(std::strlen(kIniWriterLog)).c_str());
      return false;
    }
  std::string ini, error;
  if (!ReadWholeFile(session.home->Dir() + "Common/ZIZURCompany.ini", ini, error)) {
    std::printf("the shared INI file cannot be read: %s\n", error.c_str());
    return false;
  }
  for (size_t start = 0; start < ini.size();) {
    const size_t end = std::min(ini.find('\n', start), ini.size());
    std::string line = ini.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("ini: %s\n", line.c_str());
    start = end + 1;
  }
  return true;
}

}  // namespace

int Login(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  const bool byTicket = !args.empty() && args[0] == "--ticket";
  std::string startValue = args.empty() ? "" : args[1];
  if (byTicket && !ReadTicket(startValue)) return 1;
  // The login saves the company it updates into the repaired tables (REGISTETIME, SFSSGS).
  if (!UpgradeHome(session)) return 1;
  // A start by another program reads a ticket in Beijing only, a taxpayer number elsewhere.
  if (byTicket) global.platform->SetRegion(kTicketRegion);
  if (global.platform->GetCurrentXZQHDM().empty()) global.platform->SetRegion(kSampleRegion);
  if (!args.empty()) {
    global.loginKind = "1";
    global.platform->SetStartParam(byTicket ? "ticket" : "nsrsbh", startValue);
  }
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CompanyManager(session);
  if (!manager) return 1;
  SetTerminalViews(*manager);
  vv::ComPtr<TerminalProgressView> progress = ProgressBar();
  session.host.Debug().ClearLines();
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
  return PrintSharedIniFile(session) ? 0 : 1;
}

bool CompanyRegisterArgsFit(const Args& args) {
  if (args.size() % 2 != 0) return false;
  int roads = 0, answers = 0;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "--answer")
      ++answers;
    else if (args[i] == "--ticket" || args[i] == "--nsrsbh")
      ++roads;
    else
      return false;
  }
  return roads <= 1 && answers <= 1;
}

namespace {

// The terminal's choice among several companies, serving as the registration's picker.
class TerminalPicker final : public vv::Implements<vv::RefCountedObject, vv::IDKDJCompanyPicker> {
 public:
  TerminalPicker() : chooser_(vv::Make<TerminalMutilSelector>(std::cin, std::cout)) {}
  void Execute(vv::IKjywrInfos* companies, vv::ComPtr<vv::IKjywrInfo>& company) override {
    chooser_->Execute(companies, company);
  }

 private:
  vv::ComPtr<TerminalMutilSelector> chooser_;
};

// The registration information of company-register's arguments: by ticket (mode 1)
// or by taxpayer number (the home's agent without one), the sample answer named
// scripted for the company-list service the road sends. 0, or the exit code after
// saying why there is none.
int RegistrationOf(Session& session, vv::IDKDJCompanyManager& manager, const Args& args,
                   vv::ComPtr<vv::IDKDJRegisteInfo>& info) {
  GlobalAccess& global = session.Global();
  std::string ticket, taxNo, answer;
  OptionValue(args, "--ticket", ticket);
  OptionValue(args, "--nsrsbh", taxNo);
  OptionValue(args, "--answer", answer);
  const bool byTicket = std::find(args.begin(), args.end(), "--ticket") != args.end();
  const char* service = byTicket ? kCompanyListByTicketService : kCompanyListByTaxNoService;
  if (!answer.empty()) {
    if (!KnownSampleAnswer(service, answer, global.jsonService->answerDir, true))
      return Usage(stderr, kWrongCommandLine);
    global.jsonService->scripts[service].answer = answer;
  }
  if (byTicket && !ReadTicket(ticket)) return 1;
  if (!byTicket && taxNo.empty()) {
    if (!global.current) {
      std::printf("the home has no company: name one with --nsrsbh\n");
      return 1;
    }
    taxNo = global.current->GetKJYWRBM();
  }
  info = manager.NewRegisteInfo();
  info->SetRegisteMode(byTicket ? vv::kRegisteByTicket : vv::kRegisteByNsrsbh);
  if (byTicket)
    info->SetParam(ticket);
  else
    info->SetKJYWRBM(taxNo);
  return 0;
}

}  // namespace

int CompanyRegister(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  // The company tables take the repair's columns (REGISTETIME, SFSSGS).
  if (!UpgradeHome(session)) return 1;
  if (global.platform->GetCurrentXZQHDM().empty()) global.platform->SetRegion(kSampleRegion);
  vv::ComPtr<vv::IDKDJCompanyManager> manager = CompanyManager(session);
  if (!manager) return 1;
  manager->SetCompanyPicker(vv::Make<TerminalPicker>().get());
  vv::ComPtr<vv::IDKDJRegisteInfo> info;
  if (const int rc = RegistrationOf(session, *manager, args, info); rc != 0) return rc;
  ForgetHostRecords(session);
  vv::ComPtr<TerminalProgressView> progress = ProgressBar();
  vv::ComPtr<vv::IKjywrInfo> company;
  manager->RegisteCompany(info.get(), progress.get(), company);
  progress->Done();
  std::cout.flush();
  if (!company) {
    const std::string why = manager->GetErrorInfo()->GetErrorMsg();
    std::printf("RegisteCompany failed: %s\n", why.c_str());
    PrintHostReason(global.jsonService->lastError->GetErrorMsg(), why);
    PrintHostRecords(session);
    return 1;
  }
  if (!PrintStoredCompany(session, company->GetKJYWRID())) return 1;
  if (!global.operLog.empty()) std::printf("operation log: %s\n", global.operLog.back().c_str());
  const std::string units = session.host.Factory().GetSharedValues()->GetValue(vv::kBTFDWDJXHListName, 0);
  if (!units.empty()) std::printf("shared %s=%s\n", vv::kBTFDWDJXHListName, units.c_str());
  PrintHostRecords(session);
  return 0;
}

}  // namespace vvhost::cli
