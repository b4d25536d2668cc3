/*
 * Keeps the declaration records of a company in a list of reference-counted objects and mirrors
 * them to the SBZB table, with SBCB rows beside them. The service fetches the database and the
 * company id through its context on each use, so a change of either takes effect at the next call.
 * Init fills the service's own list, CreateDeclare adds to it in memory, and SaveDeclare and
 * DeleteDeclare carry a record to the database through Run. Service methods that can fail clear
 * the shared errorInfo first, then leave the reason there beside a non-zero result. A non-zero
 * scripted result ends such a method before it touches list or database.
 */
#include "hostapp/declare_stand_ins.h"

#include <algorithm>

#include "frame/clock.h"
#include "frame/error_codes.h"
#include "frame/text/dates.h"
#include "frame/text/format.h"
#include "hostapp/database.h"

namespace vvhost {

namespace {

// A declaration record stored or stored again, its key and values bound by Run.
constexpr const char* kStoreRecordSQL =
    "INSERT OR REPLACE INTO SBZB (KJYWRID, SDYF, BBLB, SBCS, SBBZ) VALUES (:ID, :SDYF, :BBLB, :SBCS, :SBBZ)";

// The record of company kjywrid that the current row of query (SDYF, BBLB, SBCS, SBBZ) holds.
ComPtr<DeclareInfo> StoredRecord(vv::IDBQuery& query, int kjywrid) {
  ComPtr<vv::IDBFields> fields = query.GetFields();
  auto stored = vv::Make<DeclareInfo>();
  // The company comes from the caller because Init's query does not select KJYWRID; the four
  // columns read below must be in every query passed here.
  stored->kjywrid = kjywrid;
  stored->sdyf = fields->FieldByName("SDYF")->AsString();
  stored->bblb = fields->FieldByName("BBLB")->AsString();
  stored->sbcs = fields->FieldByName("SBCS")->AsInteger();
  stored->sbbz = fields->FieldByName("SBBZ")->AsInteger();
  return stored;
}

}  // namespace

// Only status and count go back to their starting values; the key (company, month, form) stays,
// and the stored row changes only when the record is saved.
void DeclareInfo::Reset() {
  Note("Reset");
  sbbz = 0;
  sbcs = 1;
}

// The month is compared exactly as given: unlike in CreateDeclare, an empty month or "0" does not
// stand for the current one.
int DeclareInfos::Find(const std::string& month, const std::string& formCode) {
  Note("Find", {month, formCode});
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i]->sdyf == month && records[i]->bblb == formCode) return static_cast<int>(i);
  return -1;
}

ComPtr<vv::IDeclareInfo> DeclareInfos::Get(int index) {
  Note("Get", {std::to_string(index)});
  if (index < 0 || index >= Count()) return nullptr;
  return records[static_cast<size_t>(index)];
}

ComPtr<vv::IDeclareInfo> DeclareInfos::Lookup(const std::string& month, const std::string& formCode) {
  Note("Lookup", {month, formCode});
  for (const auto& known : records)
    if (known->sdyf == month && known->bblb == formCode) return known;
  return nullptr;
}

// Answers the listed record when month and form are already there, leaving its status and count as
// they are; the arguments apply to a new record only. The record is made in memory and takes the
// list's kjywrid, so callers set that first. The two flags are only noted.
ComPtr<vv::IDeclareInfo> DeclareInfos::CreateDeclare(const std::string& formCode, int status, int count,
                                                     const std::string& month, int flag1, int flag2) {
  Note("CreateDeclare", {formCode, std::to_string(status), std::to_string(count), month, std::to_string(flag1),
                         std::to_string(flag2)});
  // With the current month at "202403", both "" and "0" give "202403"; the month is asked for at
  // this call, so a later SetSDYF counts.
  const std::string wanted = month.empty() || month == "0" ? currentMonth_() : month;
  for (const auto& known : records)
    if (known->sdyf == wanted && known->bblb == formCode) return known;
  auto made = vv::Make<DeclareInfo>();
  made->kjywrid = kjywrid;
  made->sdyf = wanted;
  made->bblb = formCode;
  made->sbbz = status;
  // A count of 0 or less becomes 1.
  made->sbcs = count > 0 ? count : 1;
  records.push_back(made);
  return made;
}

void DeclareInfos::Clear() {
  Note("Clear");
  records.clear();
}

int DeclareInfos::IndexOf(vv::IDeclareInfo* record) const {
  // Identity decides here, not month and form: the record is cast to its interface so that both
  // sides compare the same base pointer.
  for (size_t i = 0; i < records.size(); ++i)
    if (static_cast<vv::IDeclareInfo*>(records[i].get()) == record) return static_cast<int>(i);
  return -1;
}

SBInfo::SBInfo(DeclareContext context) : context_(std::move(context)) {
  infos = vv::Make<DeclareInfos>([this] { return sdyf; });
}

std::string SBInfo::GetFFYF() {
  Note("GetFFYF");
  return ffyf;
}

ComPtr<vv::IDeclareInfos> SBInfo::GetDeclareInfoList() {
  Note("GetDeclareInfoList");
  // A fresh list on each call, apart from infos. Its callback holds a bare this, so creating a
  // record without a month needs the service to be alive.
  auto list = vv::Make<DeclareInfos>([this] { return sdyf; });
  list->kjywrid = context_.companyId ? context_.companyId() : 0;
  return list;
}

int SBInfo::LoadDeclareInfos(vv::IDeclareInfos* list, const std::string& month, int kjywrid) {
  Note("LoadDeclareInfos", {month, std::to_string(kjywrid)});
  errorInfo->Clear();
  if (loadResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return loadResult;
  }
  // The rows go straight into the records vector, which only the concrete list type has; a null or
  // foreign list ends in the error below.
  auto* target = dynamic_cast<DeclareInfos*>(list);
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!target || !db) {
    errorInfo->SetError(vv::kErrBusiness, "申报信息列表或数据库不可用。");
    return -1;
  }
  ComPtr<vv::IDBQuery> query = db->NewQuery(nullptr);
  // A negative kjywrid loads the month for all companies. The ID parameter is bound only in the
  // other case, where the statement names it.
  query->SetSQL(kjywrid < 0 ? "SELECT KJYWRID, SDYF, BBLB, SBCS, SBBZ FROM SBZB WHERE SDYF=:SDYF ORDER BY KJYWRID, BBLB"
                        : "SELECT KJYWRID, SDYF, BBLB, SBCS, SBBZ FROM SBZB WHERE SDYF=:SDYF AND KJYWRID=:ID "
                          "ORDER BY BBLB");
  query->GetParams()->AddText("SDYF", month);
  if (kjywrid >= 0) query->GetParams()->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(kjywrid));
  if (!query->Open()) {
    errorInfo->SetError(vv::kErrDatabase, query->GetLastError());
    return -1;
  }
  // Rows are appended to what the list already holds, and each record takes its company from its
  // own row, since one load may span several. No rows at all still counts as success.
  for (; !query->Eof(); query->Next())
    target->records.push_back(StoredRecord(*query, query->GetFields()->FieldByName("KJYWRID")->AsInteger()));
  return 0;
}

int SBInfo::UpdateMonth(const std::string& month, const std::string& issueMonth, const std::string& formCode) {
  Note("UpdateMonth", {month, issueMonth, formCode});
  errorInfo->Clear();
  if (updateMonthResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return updateMonthResult;
  }
  infos->kjywrid = context_.companyId ? context_.companyId() : 0;
  // The record must be in the list before the save, as SaveDeclare recognises it there by
  // identity. If the month already has this form, that record is saved again with its own status
  // and count.
  ComPtr<vv::IDeclareInfo> record = infos->CreateDeclare(formCode, 0, 1, month, 0, 0);
  const int saved = SaveDeclare(record.get(), false, nullptr);
  if (saved == 0) current = record;
  return saved;
}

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
    // Any failure becomes -1, so a saveResult of 5 gives -1 here while UpdateMonth passes the 5
    // on. The loop stops at the first failure, and forms saved before it are not undone here.
    if (SaveDeclare(record.get(), false, nullptr) != 0) return -1;
  }
  return 0;
}

std::string SBInfo::GetMonths(const std::string& fmt, bool flag) {
  Note("GetMonths", {fmt, flag ? "1" : "0"});
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return "";
  const int id = context_.companyId ? context_.companyId() : 0;
  ComPtr<vv::IDBQuery> query = db->NewQuery(nullptr);
  if (!query->OpenSQL(vv::FormatSQL("SELECT DISTINCT SDYF FROM SBZB WHERE KJYWRID=%d ORDER BY SDYF DESC", {id})))
    return "";
  std::string months;
  // Each month ends with a line break, the last one too: "202402\n202401\n".
  for (; !query->Eof(); query->Next()) months += query->GetFields()->FieldByName("SDYF")->AsString() + "\n";
  return months;
}

void SBInfo::Init() {
  Note("Init");
  if (sdyf.empty()) sdyf = vv::FormatDateTime("yyyymm", vv::Date());
  const int id = context_.companyId ? context_.companyId() : 0;
  // The record being edited stays current when it is read again.
  auto* edited = dynamic_cast<DeclareInfo*>(current.get());
  // Month and form are copied out before the list is cleared and current released, because the
  // record may not outlive that. A record of another company is not kept.
  const bool keep = edited && edited->kjywrid == id;
  const std::string currentMonth = keep ? edited->sdyf : "";
  const std::string currentForm = keep ? edited->bblb : "";
  infos->records.clear();
  infos->kjywrid = id;
  current = nullptr;
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return;
  ComPtr<vv::IDBQuery> query = db->NewQuery(nullptr);
  if (!query->OpenSQL(vv::FormatSQL("SELECT SDYF, BBLB, SBCS, SBBZ FROM SBZB WHERE KJYWRID=%d ORDER BY SDYF, BBLB",
                                    {id})))
    return;
  for (; !query->Eof(); query->Next()) {
    ComPtr<DeclareInfo> stored = StoredRecord(*query, id);
    infos->records.push_back(stored);
    // When nothing was kept both strings are empty; the last test stops a row with empty month and
    // form from becoming current.
    if (stored->sdyf == currentMonth && stored->bblb == currentForm && !currentMonth.empty()) current = stored;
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

// Gives a borrowed pointer, valid while the list holds the record; null for a null record or one
// that is not listed.
DeclareInfo* SBInfo::Own(vv::IDeclareInfo* record) {
  const int i = record ? infos->IndexOf(record) : -1;
  return i < 0 ? nullptr : infos->records[static_cast<size_t>(i)].get();
}

// The month and form check keeps one record per key in the list: if infos already has 202401 with
// SB0603, a second object with that key is turned down.
DeclareInfo* SBInfo::Adoptable(vv::IDeclareInfo* record) {
  auto* other = dynamic_cast<DeclareInfo*>(record);
  const int id = context_.companyId ? context_.companyId() : 0;
  const bool listed = other && std::any_of(infos->records.begin(), infos->records.end(), [&](const auto& own) {
    return own->sdyf == other->sdyf && own->bblb == other->bblb;
  });
  return other && other->kjywrid == id && !listed ? other : nullptr;
}

bool SBInfo::Run(const std::string& sql, const DeclareInfo& record) {
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) {
    errorInfo->SetError(vv::kErrDatabase, "宿主程序没有数据库。");
    return false;
  }
  ComPtr<vv::IDBCommand> cmd = db->NewCommand(nullptr);
  ComPtr<vv::IDBParams> params = cmd->GetParams();
  // All five values are bound whatever the statement uses; the deletion names only the three key
  // parameters.
  params->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(record.kjywrid));
  params->Add("SDYF", vv::kDBTypeText, record.sdyf);
  params->Add("BBLB", vv::kDBTypeText, record.bblb);
  params->Add("SBCS", vv::kDBTypeInteger, static_cast<int64_t>(record.sbcs));
  params->Add("SBBZ", vv::kDBTypeInteger, static_cast<int64_t>(record.sbbz));
  if (cmd->ExecSQL(sql)) return true;
  errorInfo->SetError(vv::kErrDatabase, cmd->GetLastError());
  return false;
}

int SBInfo::SaveDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) {
  Note("SaveDeclare", {record ? record->GetSDYF() + "/" + record->GetFormCode() : "none", flag ? "True" : "False",
                       progress ? "view" : "none"});
  errorInfo->Clear();
  if (saveResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return saveResult;
  }
  DeclareInfo* saved = Own(record);
  const bool adopt = !saved && (saved = Adoptable(record)) != nullptr;
  if (!saved) {
    errorInfo->SetError(vv::kErrBusiness, "申报记录不属于当前企业。");
    return -1;
  }
  if (!Run(kStoreRecordSQL, *saved)) return -1;
  // Adopted only after the row is stored, so a failed statement leaves the list unchanged.
  if (adopt) infos->records.push_back(ComPtr<DeclareInfo>(saved));
  return 0;
}

int SBInfo::DeleteDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) {
  Note("DeleteDeclare", {record ? record->GetSDYF() + "/" + record->GetFormCode() : "none", flag ? "True" : "False",
                         progress ? "view" : "none"});
  errorInfo->Clear();
  if (deleteResult != 0) {
    errorInfo->SetError(vv::kErrBusiness, scriptedError);
    return deleteResult;
  }
  DeclareInfo* own = Own(record);
  if (!own) {
    errorInfo->SetError(vv::kErrBusiness, "申报记录不属于当前企业。");
    return -1;
  }
  if (!Run("DELETE FROM SBCB WHERE KJYWRID=:ID AND SDYF=:SDYF AND BBLB=:BBLB; "
           "DELETE FROM SBZB WHERE KJYWRID=:ID AND SDYF=:SDYF AND BBLB=:BBLB",
           *own))
    return -1;
  if (current.get() == record) current = nullptr;
  // The position is taken before the erase, since a later restore puts the record back there.
  const size_t index = static_cast<size_t>(infos->IndexOf(record));
  // Own gave a bare pointer; this reference keeps the record alive past the erase and, through the
  // callback, until the transaction ends.
  ComPtr<DeclareInfo> deleted(own);
  infos->records.erase(infos->records.begin() + static_cast<std::ptrdiff_t>(index));
  // The deletion holds only once the caller's transaction commits it.
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (auto* database = dynamic_cast<Database*>(db.get()); database && database->InTransaction()) {
    // The callback holds a reference to the service too, which may otherwise be gone by the time
    // the transaction ends.
    ComPtr<SBInfo> self(this);
    database->AtTransactionEnd([self, deleted, index] { self->RestoreIfStillStored(deleted, index); });
  }
  return 0;
}

// Runs after commit and rollback alike and lets the database decide: a row still there means the
// deletion did not hold. Only the list is touched, not current.
void SBInfo::RestoreIfStillStored(const ComPtr<DeclareInfo>& record, size_t index) {
  std::vector<ComPtr<DeclareInfo>>& records = infos->records;
  if (record->kjywrid != infos->kjywrid) return;  // the list moved on to another company
  for (const auto& known : records)
    if (known->sdyf == record->sdyf && known->bblb == record->bblb) return;  // read again meanwhile
  ComPtr<vv::IDBMechanism> db = context_.db ? context_.db() : nullptr;
  if (!db) return;
  ComPtr<vv::IDBQuery> query = db->NewQuery(nullptr);
  if (!query->OpenSQL(vv::FormatSQL("SELECT 1 FROM SBZB WHERE KJYWRID=%d AND SDYF=%q AND BBLB=%q",
                                    {record->kjywrid, record->sdyf, record->bblb})) ||
      query->Eof())
    return;
  // The list may have shrunk since: with index 4 and two records left, the record goes in at
  // position 2, the end.
  records.insert(records.begin() + static_cast<std::ptrdiff_t>(std::min(index, records.size())), record);
}

int SBInfo::GetDeclareState() {
  Note("GetDeclareState");
  return declareState;
}

// The row is stored with the defaults of a new record, count 1 and status 0. Item codes need a
// database in the context, as each command is made directly from it.
ComPtr<DeclareInfo> SBInfo::AddStored(const std::string& month, const std::string& formCode,
                                      const std::vector<std::string>& itemCodes) {
  infos->kjywrid = context_.companyId ? context_.companyId() : 0;
  auto made = vv::Make<DeclareInfo>();
  made->kjywrid = infos->kjywrid;
  made->sdyf = month;
  made->bblb = formCode;
  infos->records.push_back(made);
  Run(kStoreRecordSQL, *made);
  for (const std::string& item : itemCodes) {
    ComPtr<vv::IDBCommand> cmd = context_.db()->NewCommand(nullptr);
    cmd->GetParams()->Add("ID", vv::kDBTypeInteger, static_cast<int64_t>(made->kjywrid));
    cmd->GetParams()->Add("SDYF", vv::kDBTypeText, month);
    cmd->GetParams()->Add("BBLB", vv::kDBTypeText, formCode);
    cmd->GetParams()->Add("SDXM", vv::kDBTypeText, item);
    cmd->ExecSQL("INSERT OR REPLACE INTO SBCB (KJYWRID, SDYF, BBLB, SDXM, RS) VALUES (:ID, :SDYF, :BBLB, :SDXM, 1)");
  }
  return made;
}

}  // namespace vvhost
