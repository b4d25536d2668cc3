/*
 * Answers the library's interfaces on the host's side from fields set beforehand, the settings
 * stores, the database and folders of answer files. Calls are commonly noted first, and a scripted
 * failure is returned before the real work, so that it leaves the stored data alone. Declarations
 * live twice, as records in a list and as rows of SBZB, and the methods of SBInfo keep the two in
 * step, also across a transaction that is rolled back. A network exchange runs from a transaction
 * made by the manager, through its request files, to the response items that Execute fills in.
 */
#include "hostapp/stand_ins.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frame/host/kjywr_intf.h"
#include "frame/clock.h"
#include "frame/error_codes.h"
#include "frame/text/format.h"
#include "frame/items.h"
#include "frame/text/params.h"
#include "hostapp/database.h"
#include "hostapp/program_paths.h"
#include "hostapp/progress_views.h"
#include "platform/platform.h"
#include "hostapp/owner_files.h"
#include "support/xml.h"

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

void CallLog::Note(const std::string& name, const std::vector<std::string>& args) {
  std::string call = name + "(";
  for (size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
  calls_.push_back(call + ")");
}

int CallLog::Count(const std::string& name) const {
  const std::string prefix = name + "(";
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    return c.compare(0, prefix.size(), prefix) == 0;
  }));
}

// Makes a temporary home at the first need. A filled clientDir is the mark that a home exists,
// whether it came from here or from SetHome, so later calls return at once.
void SubAppInfo::EnsureHome() {
  if (!clientDir.empty()) return;
  // A host given a home never makes a folder of its own, so that it runs where no
  // temporary folder can be made.
  std::string error;
  const std::string home = MakeTempFolder("vvhost-", error);
  if (home.empty()) throw vv::Exception(error);
  // Only a folder made here is handed to ownHome_; a home given from outside through SetHome is
  // not.
  ownHome_.Add(home);
  SetHome(home);
}

// Derives the folder paths from home without making anything on disk: "/tmp/h" and "/tmp/h/" both
// give "/tmp/h/App/". An empty home leaves clientDir empty, so the next EnsureHome still makes
// one.
void SubAppInfo::SetHome(const std::string& home) {
  std::string h = home;
  if (!h.empty() && h.back() != '/') h += '/';
  appDir = h + "App/";
  workDir = h + "Work/";
  upgradeDir = h + "Upgrade/";
  dataDir = h + "Data/";
  clientDir = h;
  commonDir = h + "Common/";
  subAppDir = h + "SubApp/";
}

std::string SubAppInfo::Folder(const char* call, const std::string& dir) {
  Note(call);
  EnsureHome();
  // Copied only after EnsureHome: dir refers to the member itself, which may have been filled just
  // now. A copy taken earlier would be empty on the first call.
  std::string d = dir;
  if (!d.empty() && d.back() != '/') d += '/';
  // The folders hold the home's data: the owner's alone. A folder that cannot be
  // made shows at the first file written into it.
  std::string error;
  if (!d.empty()) MakeOwnerFolders(d, error);
  return d;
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
  EnsureHome();
  // The system store may override the home's own path. Unlike the paths that go through Folder,
  // this one gets no closing '/' and no folder is made for it.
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

// Without stores, or when the value is missing, unreadable or neither on nor off, the switch is
// off.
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

// Reads a number kept as text among the switches and notes the call under the switch's own name.
// Without stores the answer is def.
int SysConfig::Number(const char* switchName, int def) {
  Note(switchName);
  if (!stores) return def;
  const std::string text = stores->Switches().ReadString("Switches", switchName, "");
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The text has to be a number from end to end: "12" gives 12, while "12x", " 12", an empty text
  // and a number too large for int give def.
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
  KeepUserSetting(stores.get(), section, ident, value);
}

int UIManager::ShowMessageEx(const std::string& text, int kind) {
  Note("ShowMessageEx", {text, std::to_string(kind)});
  messages.push_back(text);
  return messageAnswer;
}

ComPtr<vv::IProgressView> UIManager::NewProgressView() {
  Note("NewProgressView");
  ComPtr<vv::IProgressView> view = vv::Make<RecordingProgressView>();
  // The view is kept here as well as returned, so what it recorded can still be read after the
  // library has let go of it.
  progressViews.push_back(view);
  return view;
}

// Answers from the queue confirmAnswers first, then with the standing confirmAnswer. With 6 and 7
// queued and 1 standing, four questions get 6, 7, 1 and 1.
int UIManager::Confirm(const std::string& question, int flags) {
  Note("Confirm", {question, std::to_string(flags)});
  messages.push_back(question);
  if (confirmAnswers.empty()) return confirmAnswer;
  const int answer = confirmAnswers.front();
  confirmAnswers.erase(confirmAnswers.begin());
  return answer;
}

// The hook carries this object's bare address, so the object must stay where it is until its
// destructor takes the hook away.
MessageLoopHook::MessageLoopHook() { vvp_set_message_hook(&MessageLoopHook::Run, this); }
MessageLoopHook::~MessageLoopHook() { vvp_set_message_hook(nullptr, nullptr); }
void MessageLoopHook::Run(void* context) { ++static_cast<MessageLoopHook*>(context)->runs_; }

std::string CodeDict::GetName(const std::string& code) {
  Note("GetName", {code});
  // Looked up with find, since operator[] would add an empty name for each unknown code asked for.
  auto it = names.find(code);
  return it == names.end() ? "" : it->second;
}

CodeDictService::CodeDictService()
    : jjlx(vv::Make<CodeDict>()), hy(vv::Make<CodeDict>()), option(vv::Make<CodeDictOption>()) {}

ComPtr<vv::ICodeDict> CodeDictService::GetJJLXDict() {
  Note("GetJJLXDict");
  return jjlx;
}
ComPtr<vv::ICodeDict> CodeDictService::GetHYDict() {
  Note("GetHYDict");
  return hy;
}
ComPtr<vv::ICodeDictOption> CodeDictService::GetCodeDictOption() {
  Note("GetCodeDictOption");
  return option;
}

int CodeDictService::Reload(int flag) {
  Note("Reload", {std::to_string(flag)});
  return reloadResult;
}

void RDCJManager::Record(const std::string& key, const std::string& value) {
  Note("Record", {key, value});
  records.emplace_back(key, value);
}

TaxNsrManager::TaxNsrManager() : nsrList(vv::Make<vv::TItems>()) {}

// Replaces the list by count blank entries, so that only its length carries meaning. A count of
// zero or less leaves it empty.
void TaxNsrManager::FillNsrList(int count) {
  nsrList->Clear();
  for (int i = 0; i < count; ++i) nsrList->Add(vv::Make<vv::TItems>().get());
}

namespace {
int TaxpayersOf(const std::map<std::string, int>& byMonth, const std::string& month) {
  auto it = byMonth.find(month);
  return it == byMonth.end() ? 0 : it->second;
}
}  // namespace

// The month is taken over before the scripted result is looked at: a failing Reload has changed
// sdyf but not the list. On success the list gets as many entries as taxpayersByMonth gives for
// the month, none for a month it does not name.
int TaxNsrManager::Reload(const std::string& month) {
  Note("Reload", {month});
  sdyf = month;
  if (reloadResult != 0) return reloadResult;
  FillNsrList(TaxpayersOf(taxpayersByMonth, sdyf));
  return 0;
}

// Fills the list for the month already in sdyf, so Reload or SetSDYF has to choose the month
// first. params is noted but neither read nor changed.
int TaxNsrManager::Load(std::string& params, vv::IProgressView* progress) {
  Note("Load", {params, progress ? "view" : "none"});
  if (loadResult != 0) return loadResult;
  FillNsrList(TaxpayersOf(taxpayersByMonth, sdyf));
  return 0;
}

void TaxNsrManager::Init() {
  Note("Init");
  nsrList->Clear();
}

// Changes the month only when the scripted result is 0, and leaves the taxpayer list as it was
// until the next Load or Reload.
int TaxNsrManager::SetSDYF(const std::string& month) {
  Note("SetSDYF", {month});
  if (setSDYFResult == 0) sdyf = month;
  return setSDYFResult;
}

// Notes the getter under its own name and returns the manager held for it, which is null when none
// was put there.
ComPtr<vv::ITaxItemManager> ReportManageService::Slot(const char* name,
                                                      const ComPtr<vv::ITaxItemManager>& slot) {
  Note(name);
  return slot;
}

ComPtr<vv::ITaxItemManagers> ReportManageService::GetSB0603TaxItemList() {
  Note("GetSB0603TaxItemList");
  return sb0603List;
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSB0603TaxItemManager() {
  return Slot("GetSB0603TaxItemManager", sb0603);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetRegionalTaxItemManager() {
  return Slot("GetRegionalTaxItemManager", regional);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSB0611TaxItemManager() {
  return Slot("GetSB0611TaxItemManager", sb0611);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSB0636TaxItemManager() {
  return Slot("GetSB0636TaxItemManager", sb0636);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetAgentOptionTaxItemManager() {
  return Slot("GetAgentOptionTaxItemManager", agentOption);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetSwitchedTaxItemManager() {
  return Slot("GetSwitchedTaxItemManager", switched);
}
ComPtr<vv::ITaxItemManager> ReportManageService::GetMenuSwitchedTaxItemManager() {
  return Slot("GetMenuSwitchedTaxItemManager", menuSwitched);
}

ComPtr<vv::ITaxItemManager> ReportManageService::GetTaxItemManager(const vv::Guid& id) {
  std::string key = id.ToString();
  Note("GetTaxItemManager", {key});
  // The keys of byId are compared as text, so they must be written just as Guid::ToString writes
  // them. An unknown id gives null.
  auto it = byId.find(key);
  return it == byId.end() ? nullptr : it->second;
}

int CAManager::CheckSBMM(const std::string& password, std::string& message) {
  // Only the password's length goes into the record, "8 chars" for eight bytes, together with the
  // current code when there is a source for it.
  Note("CheckSBMM", {std::to_string(password.size()) + " chars", currentCode ? currentCode() : ""});
  // A text in raiseText wins over checkResult: the call throws and never gets to return a result.
  if (!raiseText.empty()) throw vv::Exception(raiseText);
  // On a result of 0 the caller's message stays untouched. The parameter hides the field of the
  // same name, hence this->.
  if (checkResult != 0) message = this->message;
  return checkResult;
}

void CAManager::EndSBMMCheck(bool done) { Note("EndSBMMCheck", {done ? "1" : "0"}); }

int SHCAManager::SecurityCheck(vv::IKjywrInfo* company, vv::IProgressView* view) {
  Note("SecurityCheck", {company ? company->GetKJYWRBM() : "", view ? "view" : "none"});
  return checkResult;
}

// --- declarations -----------------------------------------------------------------

void DeclareInfo::Reset() {
  Note("Reset");
  sbbz = 0;
  sbcs = 1;
}

int DeclareInfos::Find(const std::string& month, const std::string& formCode) {
  Note("Find", {month, formCode});
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i]->sdyf == month && records[i]->bblb == formCode) return static_cast<int>(i);
  return -1;
}

ComPtr<vv::IDeclareInfo> DeclareInfos::Get(int index) {
  Note("Get", {std::to_string(index)});
  // An index out of range gives null here, whereas NetFileItems raises an error for one.
  if (index < 0 || index >= Count()) return nullptr;
  return records[static_cast<size_t>(index)];
}

ComPtr<vv::IDeclareInfo> DeclareInfos::Lookup(const std::string& month, const std::string& formCode) {
  Note("Lookup", {month, formCode});
  for (const auto& r : records)
    if (r->sdyf == month && r->bblb == formCode) return r;
  return nullptr;
}

// Finds or makes the record for a month and form. One that exists is returned as it is, with the
// given status and count ignored, so a month never gets the same form twice through here. A new
// one is only in memory until SaveDeclare writes it.
ComPtr<vv::IDeclareInfo> DeclareInfos::CreateDeclare(const std::string& formCode, int status, int count,
                                                     const std::string& month, int flag1, int flag2) {
  Note("CreateDeclare", {formCode, std::to_string(status), std::to_string(count), month, std::to_string(flag1),
                         std::to_string(flag2)});
  // An empty month or "0" stands for the current month, asked for at this moment through the
  // function the list was made with.
  const std::string m = month.empty() || month == "0" ? currentMonth_() : month;
  for (const auto& r : records)
    if (r->sdyf == m && r->bblb == formCode) return r;
  auto r = vv::Make<DeclareInfo>();
  r->kjywrid = kjywrid;
  r->sdyf = m;
  r->bblb = formCode;
  r->sbbz = status;
  // The count starts at 1: a given 0 or negative number becomes 1, and 3 stays 3.
  r->sbcs = count > 0 ? count : 1;
  records.push_back(r);
  return r;
}

void DeclareInfos::Clear() {
  Note("Clear");
  records.clear();
}

// Looks for the very same object, not for equal month and form. Both sides are compared as
// interface pointers, the type the caller holds. The answer is -1 for a record that belongs to
// another list.
int DeclareInfos::IndexOf(vv::IDeclareInfo* record) const {
  for (size_t i = 0; i < records.size(); ++i)
    if (static_cast<vv::IDeclareInfo*>(records[i].get()) == record) return static_cast<int>(i);
  return -1;
}

SBInfo::SBInfo(DeclareContext context) : context_(std::move(context)) {
  // The list asks for sdyf through this object whenever it needs the month, so a later SetSDYF or
  // Init takes effect without telling the list.
  infos = vv::Make<DeclareInfos>([this] { return sdyf; });
}

std::string SBInfo::GetFFYF() {
  Note("GetFFYF");
  return ffyf;
}

// Gives a new, empty list for the current company, apart from infos. Records made in it join infos
// only when SaveDeclare adopts them.
ComPtr<vv::IDeclareInfos> SBInfo::GetDeclareInfoList() {
  Note("GetDeclareInfoList");
  auto list = vv::Make<DeclareInfos>([this] { return sdyf; });
  list->kjywrid = context_.companyId ? context_.companyId() : 0;
  return list;
}

// Appends the stored declarations of a month to list, which is not emptied first, so loading twice
// gives the records twice. A negative kjywrid takes in the rows of every company; 0 and above
// select one. The list has to be a DeclareInfos, because its records are filled directly.
int SBInfo::LoadDeclareInfos(vv::IDeclareInfos* list, const std::string& month, int kjywrid) {
  Note("LoadDeclareInfos", {month, std::to_string(kjywrid)});
  errorInfo->Clear();
  if (loadResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return loadResult;
  }
  auto* target = dynamic_cast<DeclareInfos*>(list);
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!target || !db) {
    errorInfo->SetError(vv::kErrBusiness, "申报信息列表或数据库不可用。");
    return -1;
  }
  ComPtr<vv::IDBQuery> q = db->NewQuery(nullptr);
  q->SetSQL(kjywrid < 0 ? "SELECT KJYWRID, SDYF, BBLB, SBCS, SBBZ FROM SBZB WHERE SDYF=:SDYF ORDER BY KJYWRID, BBLB"
                        : "SELECT KJYWRID, SDYF, BBLB, SBCS, SBBZ FROM SBZB WHERE SDYF=:SDYF AND KJYWRID=:ID "
                          "ORDER BY BBLB");
  q->GetParams()->AddText("SDYF", month);
  // Given only when the chosen SQL names :ID, which the query over all companies does not.
  if (kjywrid >= 0) q->GetParams()->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(kjywrid));
  if (!q->Open()) {
    errorInfo->SetError(vv::kErrDatabase, q->GetLastError());
    return -1;
  }
  for (; !q->Eof(); q->Next()) {
    auto r = vv::Make<DeclareInfo>();
    r->kjywrid = q->GetFields()->FieldByName("KJYWRID")->AsInteger();
    r->sdyf = q->GetFields()->FieldByName("SDYF")->AsString();
    r->bblb = q->GetFields()->FieldByName("BBLB")->AsString();
    r->sbcs = q->GetFields()->FieldByName("SBCS")->AsInteger();
    r->sbbz = q->GetFields()->FieldByName("SBBZ")->AsInteger();
    target->records.push_back(r);
  }
  return 0;
}

// Finds or makes the form's record for month, writes it to the database and makes it current.
// issueMonth is only noted. A month left empty falls back to sdyf through CreateDeclare.
int SBInfo::UpdateMonth(const std::string& month, const std::string& issueMonth, const std::string& formCode) {
  Note("UpdateMonth", {month, issueMonth, formCode});
  errorInfo->Clear();
  if (updateMonthResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return updateMonthResult;
  }
  infos->kjywrid = context_.companyId ? context_.companyId() : 0;
  ComPtr<vv::IDeclareInfo> record = infos->CreateDeclare(formCode, 0, 1, month, 0, 0);
  const int saved = SaveDeclare(record.get(), false, nullptr);
  // The current record changes only after the row was written; on a failure the former one stays
  // current.
  if (saved == 0) current = record;
  return saved;
}

// Makes sure that the month has a record and a row for the three forms below. A record already
// there keeps its status and count and is written again with them.
int SBInfo::CreateSBRecord(const std::string& month, int flag, int unused) {
  Note("CreateSBRecord", {month, std::to_string(flag), std::to_string(unused)});
  errorInfo->Clear();
  if (createResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return createResult;
  }
  infos->kjywrid = context_.companyId ? context_.companyId() : 0;
  for (const char* form : {"SB0603", "SB0611", "SB0636"}) {
    ComPtr<vv::IDeclareInfo> record = infos->CreateDeclare(form, 0, 1, month, 0, 0);
    // The first failure ends the loop. Forms saved before it stay saved, as no transaction is
    // opened here; undoing them is up to a transaction of the caller.
    if (SaveDeclare(record.get(), false, nullptr) != 0) return -1;
  }
  return 0;
}

// Lists the current company's months newest first, with a line break after each one, the last
// included: "202402\n202401\n". No database, a failed query and no rows all give an empty text.
std::string SBInfo::GetMonths(const std::string& fmt, bool flag) {
  Note("GetMonths", {fmt, flag ? "1" : "0"});
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return "";
  const int id = context_.companyId ? context_.companyId() : 0;
  ComPtr<vv::IDBQuery> q = db->NewQuery(nullptr);
  if (!q->OpenSQL(vv::FormatSQL("SELECT DISTINCT SDYF FROM SBZB WHERE KJYWRID=%d ORDER BY SDYF DESC", {id})))
    return "";
  std::string months;
  for (; !q->Eof(); q->Next()) months += q->GetFields()->FieldByName("SDYF")->AsString() + "\n";
  return months;
}

// Reads the current company's declarations anew into infos. The old record objects are dropped
// from the list and new ones take their place, so a pointer from before no longer counts as one of
// the list's own.
void SBInfo::Init() {
  Note("Init");
  if (sdyf.empty()) sdyf = vv::FormatDateTime("yyyymm", vv::Date());
  const int id = context_.companyId ? context_.companyId() : 0;
  // The record being edited stays current when it is read again.
  auto* edited = dynamic_cast<DeclareInfo*>(current.get());
  // Month and form are remembered instead of the pointer, since the reading below makes new
  // objects. A record of another company is not carried over.
  const bool keep = edited && edited->kjywrid == id;
  const std::string currentMonth = keep ? edited->sdyf : "";
  const std::string currentForm = keep ? edited->bblb : "";
  infos->records.clear();
  infos->kjywrid = id;
  // Stays null when there is no database, the query fails or the edited record's row is gone.
  current = nullptr;
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return;
  ComPtr<vv::IDBQuery> q = db->NewQuery(nullptr);
  if (!q->OpenSQL(vv::FormatSQL("SELECT SDYF, BBLB, SBCS, SBBZ FROM SBZB WHERE KJYWRID=%d ORDER BY SDYF, BBLB",
                                {id})))
    return;
  for (; !q->Eof(); q->Next()) {
    auto r = vv::Make<DeclareInfo>();
    r->kjywrid = id;
    r->sdyf = q->GetFields()->FieldByName("SDYF")->AsString();
    r->bblb = q->GetFields()->FieldByName("BBLB")->AsString();
    r->sbcs = q->GetFields()->FieldByName("SBCS")->AsInteger();
    r->sbbz = q->GetFields()->FieldByName("SBBZ")->AsInteger();
    infos->records.push_back(r);
    // With nothing to keep both texts are empty; the last test stops a row with a blank month and
    // form from becoming current by accident.
    if (r->sdyf == currentMonth && r->bblb == currentForm && !currentMonth.empty()) current = r;
  }
}

std::string SBInfo::GetSDYF() {
  Note("GetSDYF");
  return sdyf;
}
void SBInfo::SetSDYF(const std::string& month) {
  Note("SetSDYF", {month});
  sdyf = month;
}
ComPtr<vv::IDeclareInfo> SBInfo::GetCurrentDeclare() {
  Note("GetCurrentDeclare");
  return current;
}
void SBInfo::SetCurrentDeclare(vv::IDeclareInfo* record) {
  Note("SetCurrentDeclare", {record ? record->GetSDYF() + "/" + record->GetFormCode() : "none"});
  current = record;
}
ComPtr<vv::IDeclareInfos> SBInfo::GetDeclareInfos() {
  Note("GetDeclareInfos");
  return infos;
}

// The list's own object behind record, or null for none or a foreign one. The pointer is borrowed:
// it holds only as long as the list or another reference keeps the record.
DeclareInfo* SBInfo::Own(vv::IDeclareInfo* record) {
  const int i = record ? infos->IndexOf(record) : -1;
  return i < 0 ? nullptr : infos->records[static_cast<size_t>(i)].get();
}

// Accepts a record from outside the list, such as one made in a list from GetDeclareInfoList. It
// has to be the host's own type, belong to the current company, and have a month and form that
// infos does not hold yet; otherwise two records would stand for one declaration. Null gives null.
DeclareInfo* SBInfo::Adoptable(vv::IDeclareInfo* record) {
  auto* r = dynamic_cast<DeclareInfo*>(record);
  const int id = context_.companyId ? context_.companyId() : 0;
  const bool listed = r && std::any_of(infos->records.begin(), infos->records.end(), [&](const auto& own) {
    return own->sdyf == r->sdyf && own->bblb == r->bblb;
  });
  return r && r->kjywrid == id && !listed ? r : nullptr;
}

// Executes sql with the record's values as named parameters and puts the reason into errorInfo on
// failure. All five values are given whatever sql names; the deletion names just three of them.
bool SBInfo::Run(const std::string& sql, const DeclareInfo& r) {
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) {
    errorInfo->SetError(vv::kErrDatabase, "宿主程序没有数据库。");
    return false;
  }
  ComPtr<vv::IDBCommand> cmd = db->NewCommand(nullptr);
  ComPtr<vv::IDBParams> p = cmd->GetParams();
  p->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(r.kjywrid));
  p->Add("SDYF", vv::kDBTypeText, r.sdyf);
  p->Add("BBLB", vv::kDBTypeText, r.bblb);
  p->Add("SBCS", vv::kDBTypeInteger, static_cast<int64_t>(r.sbcs));
  p->Add("SBBZ", vv::kDBTypeInteger, static_cast<int64_t>(r.sbbz));
  if (cmd->ExecSQL(sql)) return true;
  errorInfo->SetError(vv::kErrDatabase, cmd->GetLastError());
  return false;
}

// Writes the record to SBZB and returns 0, the scripted result or -1 with the reason in errorInfo.
// flag and progress are only noted.
int SBInfo::SaveDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) {
  Note("SaveDeclare", {record ? record->GetSDYF() + "/" + record->GetFormCode() : "none", flag ? "True" : "False",
                       progress ? "view" : "none"});
  errorInfo->Clear();
  if (saveResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return saveResult;
  }
  DeclareInfo* r = Own(record);
  // Adoption is tried only for a record the list does not own; r then points to it, and adopt
  // remembers that it still has to join the list.
  const bool adopt = !r && (r = Adoptable(record)) != nullptr;
  if (!r) {
    errorInfo->SetError(vv::kErrBusiness, "申报记录不属于当前企业。");
    return -1;
  }
  if (!Run("INSERT OR REPLACE INTO SBZB (KJYWRID, SDYF, BBLB, SBCS, SBBZ) VALUES (:ID, :SDYF, :BBLB, :SBCS, :SBBZ)",
           *r))
    return -1;
  // Joined only after the row was written, so a failed save leaves the list without it.
  if (adopt) infos->records.push_back(ComPtr<DeclareInfo>(r));
  return 0;
}

// Deletes a declaration with its SBCB rows, then takes it off the list. Only a record of infos can
// go; unlike SaveDeclare, this never adopts one. Inside a transaction the list is checked again
// when that ends, since a rollback brings the rows back.
int SBInfo::DeleteDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) {
  Note("DeleteDeclare", {record ? record->GetSDYF() + "/" + record->GetFormCode() : "none", flag ? "True" : "False",
                         progress ? "view" : "none"});
  errorInfo->Clear();
  if (deleteResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return deleteResult;
  }
  DeclareInfo* r = Own(record);
  if (!r) {
    errorInfo->SetError(vv::kErrBusiness, "申报记录不属于当前企业。");
    return -1;
  }
  if (!Run("DELETE FROM SBCB WHERE KJYWRID=:ID AND SDYF=:SDYF AND BBLB=:BBLB; "
           "DELETE FROM SBZB WHERE KJYWRID=:ID AND SDYF=:SDYF AND BBLB=:BBLB",
           *r))
    return -1;
  // Done only after the database accepted the deletion, so a failed one leaves both the current
  // record and the list as they were.
  if (current.get() == record) current = nullptr;
  const size_t index = static_cast<size_t>(infos->IndexOf(record));
  // Takes a reference before the erase, which gives up the list's own and could otherwise destroy
  // the record still needed for putting it back.
  ComPtr<DeclareInfo> deleted(r);
  infos->records.erase(infos->records.begin() + static_cast<std::ptrdiff_t>(index));
  // The deletion holds only once the caller's transaction commits it.
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (auto* database = dynamic_cast<Database*>(db.get()); database && database->InTransaction()) {
    // The callback may run after the caller has let go of this object; the reference keeps it
    // alive until the transaction ends.
    ComPtr<SBInfo> self(this);
    database->AtTransactionEnd([self, deleted, index] { self->RestoreIfStillStored(deleted, index); });
  }
  return 0;
}

// Runs when the transaction of a deletion has ended and asks the database how it ended. After a
// commit the row is gone and nothing happens; after a rollback it is there again, and the record
// returns to the list. The two checks before the query keep it out of another company's list and
// prevent a second copy.
void SBInfo::RestoreIfStillStored(const ComPtr<DeclareInfo>& record, size_t index) {
  std::vector<ComPtr<DeclareInfo>>& records = infos->records;
  if (record->kjywrid != infos->kjywrid) return;  // the list moved on to another company
  for (const auto& r : records)
    if (r->sdyf == record->sdyf && r->bblb == record->bblb) return;  // read again meanwhile
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return;
  ComPtr<vv::IDBQuery> q = db->NewQuery(nullptr);
  if (!q->OpenSQL(vv::FormatSQL("SELECT 1 FROM SBZB WHERE KJYWRID=%d AND SDYF=%q AND BBLB=%q",
                                {record->kjywrid, record->sdyf, record->bblb})) ||
      q->Eof())
    return;
  // The list may have shrunk since, so the old place is capped at its end: index 2 in a list of
  // one record inserts at 1.
  records.insert(records.begin() + static_cast<std::ptrdiff_t>(std::min(index, records.size())), record);
}

int SBInfo::GetDeclareState() {
  Note("GetDeclareState");
  return declareState;
}

// Sets up a declaration with its items for the current company, in the list and in the database,
// without a note in the call record. It does not look for an existing record of the same month and
// form. When itemCodes is not empty, the context must supply a database.
ComPtr<DeclareInfo> SBInfo::AddStored(const std::string& month, const std::string& formCode,
                                      const std::vector<std::string>& itemCodes) {
  infos->kjywrid = context_.companyId ? context_.companyId() : 0;
  auto r = vv::Make<DeclareInfo>();
  r->kjywrid = infos->kjywrid;
  r->sdyf = month;
  r->bblb = formCode;
  infos->records.push_back(r);
  Run("INSERT OR REPLACE INTO SBZB (KJYWRID, SDYF, BBLB, SBCS, SBBZ) VALUES (:ID, :SDYF, :BBLB, :SBCS, :SBBZ)", *r);
  for (const std::string& item : itemCodes) {
    ComPtr<vv::IDBCommand> cmd = context_.db()->NewCommand(nullptr);
    cmd->GetParams()->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(r->kjywrid));
    cmd->GetParams()->Add("SDYF", vv::kDBTypeText, month);
    cmd->GetParams()->Add("BBLB", vv::kDBTypeText, formCode);
    cmd->GetParams()->Add("SDXM", vv::kDBTypeText, item);
    cmd->ExecSQL("INSERT OR REPLACE INTO SBCB (KJYWRID, SDYF, BBLB, SDXM, RS) VALUES (:ID, :SDYF, :BBLB, :SDXM, 1)");
  }
  return r;
}

void TaxItemManager::Refresh() {
  Note("Refresh");
  // The journal lies outside this object, so managers given the same one show the order of their
  // calls among each other, as in "SB0603/01 Refresh".
  if (journal) journal->push_back(formCode + "/" + itemCode + " Refresh");
}

// Reports success without storing anything, except for the one save type that deletes the item's
// rows. The journal gets its line before the scripted result is looked at, so a failing save shows
// there too.
int TaxItemManager::Save(int kind, const std::string& params, vv::IProgressView* progress) {
  (void)progress;
  Note("Save", {std::to_string(kind), params});
  if (journal) journal->push_back(formCode + "/" + itemCode + " Save");
  errorInfo->Clear();
  if (saveResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, saveError);
    return saveResult;
  }
  // Only SAVETYPE=CANCELFFYF reaches the database. It deletes this item's SBCB rows for the month
  // in DELSDYF, which need not be the month being worked on; without a database it counts as done.
  if (vv::GetParamValue(params, "SAVETYPE") != "CANCELFFYF") return 0;
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return 0;
  ComPtr<vv::IDBCommand> cmd = db->NewCommand(nullptr);
  ComPtr<vv::IDBParams> p = cmd->GetParams();
  p->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(context_.companyId ? context_.companyId() : 0));
  p->Add("SDYF", vv::kDBTypeText, vv::GetParamValue(params, "DELSDYF"));
  p->Add("BBLB", vv::kDBTypeText, formCode);
  p->Add("SDXM", vv::kDBTypeText, itemCode);
  if (cmd->ExecSQL("DELETE FROM SBCB WHERE KJYWRID=:ID AND SDYF=:SDYF AND BBLB=:BBLB AND SDXM=:SDXM")) return 0;
  errorInfo->SetError(vv::kErrDatabase, cmd->GetLastError());
  return -1;
}

// --- NetManager ------------------------------------------------------------------

namespace {

class NetAttachment final : public vv::Implements<vv::RefCountedObject, vv::INetAttachment> {
 public:
  void SetName(const std::string& value) override { name = value; }
  void SetFileName(const std::string& value) override { fileName = value; }

  std::string name, fileName;
};

class NetRequest final : public vv::Implements<vv::RefCountedObject, vv::INetRequest> {
 public:
  ComPtr<vv::INetAttachment> NewAttachment() override { return vv::Make<NetAttachment>(); }
  void AddAttachment(vv::INetAttachment* attachment) override {
    // Only the host's own attachments can be sent: it reads their fields.
    auto* own = dynamic_cast<NetAttachment*>(attachment);
    // An attachment of another type is passed over without an error and will be missing from the
    // files sent.
    if (own) attachments.emplace_back(own);
  }

  std::vector<ComPtr<NetAttachment>> attachments;
};

class NetFileItem final : public vv::Implements<vv::RefCountedObject, vv::INetFileItem> {
 public:
  explicit NetFileItem(std::string fileName) : fileName_(std::move(fileName)) {}
  std::string GetFileName() override { return fileName_; }

 private:
  std::string fileName_;
};

class NetFileItems final : public vv::Implements<vv::RefCountedObject, vv::INetFileItems> {
 public:
  int Count() override { return static_cast<int>(items.size()); }
  ComPtr<vv::INetFileItem> Get(int index) override {
    if (index < 0 || index >= Count()) vv::RaiseListIndexError(index);
    return items[static_cast<size_t>(index)];
  }

  std::vector<ComPtr<vv::INetFileItem>> items;
};


// The agent a request file names (DZSBB/QQKJYWRXX/BTXX, attribute KJYWRBM); ""
// when it names none or is no such file.
std::string RequestedAgent(const std::string& fileName) {
  try {
    vv::XmlDocument doc = vv::ReadXmlFile(fileName);
    _xmlNode* header = vv::FirstChildElement(vv::FirstChildElement(vv::XmlRootElement(doc), "QQKJYWRXX"), "BTXX");
    return header ? vv::XmlAttribute(header, "KJYWRBM") : "";
  } catch (const std::exception&) {
    return "";
  }
}

// Empty when the file cannot be read.
std::string FileBytes(const std::string& path) {
  std::string bytes, error;
  return ReadWholeFile(path, bytes, error) ? bytes : std::string();
}

}  // namespace

std::string SampleBureauDir() {
  return BesideProgram({"bureau", "../bureau", "../" VV_INSTALL_DATADIR "/vevuzodi/bureau"}) + "/";
}

// Request and responses are made here as the host's own types, which Execute relies on when it
// casts them back to reach their lists.
NetTransaction::NetTransaction(std::string code)
    : code(std::move(code)), request(vv::Make<NetRequest>()), responses(vv::Make<NetFileItems>()) {}

void NetTransHead::SetPassword(const std::string& password) {
  // The bureau reads the value; the call record never holds it.
  Note("SetPassword", {"<hidden>"});
  password_ = password;
}

void NetTransHead::Field(const char* setter, const std::string& value) {
  Note(setter, {value});
  // Kept under the setter's name, so Value("SetKJYWRBM") finds what that setter was given. Setting
  // a field again replaces the value, while the call record shows both calls.
  fields_[setter] = value;
}

std::string NetTransHead::Value(const std::string& setter) const {
  auto it = fields_.find(setter);
  return it == fields_.end() ? std::string() : it->second;
}

int NetManager::TestConnection() {
  Note("TestConnection");
  return connectionResult;
}

// The manager keeps a reference to each transaction it makes; Execute recognises its own by this
// list.
ComPtr<vv::INetTransaction> NetManager::NewTransaction(const std::string& code) {
  Note("NewTransaction", {code});
  transactions.push_back(vv::Make<NetTransaction>(code));
  return transactions.back();
}

// Records what is sent, then finds the answer: a scripted result first, else a folder whose files
// become the responses. Returns 0, or another number with the reason in lastError. The request is
// recorded before any answer is chosen, so a failing exchange can be looked into as well.
int NetManager::Execute(vv::INetTransaction* transaction) {
  NetTransaction* own = nullptr;
  // Compared by address, so a transaction of another manager is refused even when its code is
  // known here. The refusal comes before the call is noted.
  for (const ComPtr<NetTransaction>& t : transactions)
    if (t.get() == transaction) own = t.get();
  if (!own) {
    lastError->SetError(vv::kResultFail, "不是本网络管理器创建的交易。");
    return vv::kResultFail;
  }
  Note("Execute", {own->code});
  // The head's calls are copied now, so the record shows them as they were at this execution even
  // if the head is changed afterwards.
  Request sent{own->code, {}, own->head->Calls()};
  // The files' bytes are read at once, because the caller may delete or rewrite its files after
  // the exchange.
  if (auto* request = dynamic_cast<NetRequest*>(own->request.get()))
    for (const auto& a : request->attachments) sent.files.push_back({a->name, a->fileName, FileBytes(a->fileName)});
  std::error_code ec;
  std::string keptError;
  if (!requestDir.empty() && MakeOwnerFolders(requestDir, keptError)) {
    // Kept for a person to read what was sent, named by arrival and code; owner-only,
    // since requests carry the company's data. The exchange does not depend on it.
    // Numbered on from what the folder holds, so that a later run adds to it.
    int arrival = 0;
    // Counts the entries already in the folder: with three there, the next file's name begins with
    // "4_".
    for (std::filesystem::directory_iterator it(requestDir, ec), end; !ec && it != end; it.increment(ec)) ++arrival;
    for (const SentFile& file : sent.files) {
      std::filesystem::path kept;
      // Counting alone is not enough once earlier files have been removed, so a name that is taken
      // moves on to the next number.
      do {
        kept = std::filesystem::path(requestDir) / (std::to_string(++arrival) + "_" + own->code + "_" +
                                                    std::filesystem::path(file.fileName).filename().string());
      } while (std::filesystem::exists(kept, ec));
      WriteOwnerFile(kept.string(), file.bytes, keptError);
    }
  }
  requests.push_back(std::move(sent));
  // Called after the request is recorded and before the answer is looked up, so it can still set
  // the result or the answer folder for this very exchange.
  if (onExecute) onExecute(*own);
  lastError->Clear();

  // A non-zero result set for the code ends the exchange here; the transaction's responses stay as
  // they were.
  if (auto failing = results.find(own->code); failing != results.end() && failing->second != 0) {
    lastError->SetError(failing->second, errorMsg);
    return failing->second;
  }
  std::vector<std::string> answers;
  const auto named = answerFolders.find(own->code);
  // A folder named for the code wins, then the world if it answers the code, then the code's
  // folder under answerDir.
  std::filesystem::path folder =
      named != answerFolders.end() ? std::filesystem::path(named->second) : std::filesystem::path(answerDir) / own->code;
  if (named == answerFolders.end() && world && world->Answers(own->code)) {
    // The taxpayer asked: the head's, else the one the request files name.
    std::string asked = own->head->Value("SetKJYWRBM");
    // The first file that names a taxpayer decides. The remaining ones are not read, since asked
    // is no longer empty.
    for (const SentFile& file : requests.back().files)
      if (asked.empty()) asked = RequestedAgent(file.fileName);
    bool refused = false;
    folder = std::filesystem::path(world->Dir()) / own->code / world->AnswerOf(own->code, world->FindByNsrsbh(asked), refused);
  }
  // An answer folder may hold a file RESULT with the number on its first line and the message on
  // the second. "-5" followed by "closed" makes the exchange fail with -5 and that message.
  if (std::ifstream script(folder / "RESULT"); script) {
    std::string line, message;
    std::getline(script, line);
    std::getline(script, message);
    int result = 0;
    // A line that does not begin with a number leaves result at 0, which counts as success, and
    // the other files are then delivered.
    std::from_chars(line.data(), line.data() + line.size(), result);
    if (result != 0) {
      lastError->SetError(result, message);
      return result;
    }
  }
  // A folder that is missing or cannot be read sets ec and ends the loop at once: the exchange
  // succeeds with no responses. RESULT is left out, being an instruction to the host and no
  // answer.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename() != "RESULT") answers.push_back(it->path().string());
  // A directory is listed in no fixed order; sorting makes the responses come out alike each time.
  // Paths compare as text, so "10.xml" comes before "2.xml".
  std::sort(answers.begin(), answers.end());
  auto* responses = dynamic_cast<NetFileItems*>(own->responses.get());
  if (!responses) return 0;
  // A transaction can be executed again; its earlier responses must not mix with the new ones.
  responses->items.clear();
  for (const auto& path : answers) responses->items.push_back(vv::Make<NetFileItem>(path));
  return 0;
}

}  // namespace vvhost
