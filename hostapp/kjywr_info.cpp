#include "hostapp/kjywr_info.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "frame/company_fields.h"
#include "frame/db_transaction.h"
#include "frame/error_codes.h"
#include "frame/text/text.h"
#include "hostapp/database.h"
#include "hostapp/error_info.h"

namespace vvhost {

// Answers the first matching index or -1. Empty slots are skipped, so a predicate can take a
// reference. Callers hand the -1 straight to Get and count on a null record coming back.
template <class Pred>
int TKjywrInfos::FindIndex(Pred pred) {
  for (int i = 0; i < GetCount(); ++i) {
    ComPtr<vv::IKjywrInfo> info = Get(i);
    if (info && pred(*info)) return i;
  }
  return -1;
}

int TKjywrInfos::IndexOfID(int id) {
  return FindIndex([&](vv::IKjywrInfo& info) { return info.GetKJYWRID() == id; });
}

int TKjywrInfos::IndexOfCode(const std::string& code) {
  return FindIndex([&](vv::IKjywrInfo& info) { return info.GetKJYWRBM() == code; });
}

// Compares object identity, not content: a copy with the same KJYWRID is not found, and a null
// target gives -1.
int TKjywrInfos::IndexOf(vv::IKjywrInfo* target) {
  return FindIndex([&](vv::IKjywrInfo& info) { return &info == target; });
}

ComPtr<vv::IKjywrInfo> TKjywrInfos::GetByKey(const std::string& taxNo) {
  int index = IndexOfCode(taxNo);
  // The second search runs only when no record has the code. With taxNo X, a record at index 3
  // whose KJYWRBM is X wins over one at index 0 whose SWDJZH is X.
  if (index < 0) index = FindIndex([&](vv::IKjywrInfo& info) { return info.GetSWDJZH() == taxNo; });
  return Get(index);
}

// --- the store -------------------------------------------------------------------------

// One statement with its values, bound by name.
struct CompanyStatement {
  std::string sql;
  std::vector<std::pair<std::string, vv::DBVariant>> values;

  void Bind(vv::IDBParams& params) const {
    // Write runs several statements through one command, so values of the previous statement have
    // to go before the new ones are added.
    params.Clear();
    for (const auto& [name, value] : values)
      params.Add(name, std::holds_alternative<int64_t>(value) ? vv::kDBTypeInteger : vv::kDBTypeText, value);
  }
};

namespace {

constexpr const char* kNoDatabase = "宿主程序未打开数据库。";
constexpr const char* kSaveFailed = "扣缴义务人信息保存失败。";
constexpr const char* kReadFailed = "扣缴义务人信息读取失败。";
constexpr const char* kKeyParam = "KEY_KJYWRBM";

// The separator is left out while the text is still empty, so {"a", "b"} with ", " gives "a, b"
// and an empty list gives "".
std::string JoinedWith(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// The columns the company tables have: a home not yet upgraded lacks some of the
// field table's.
using Columns = std::set<std::string>;

// The columns of a table kind (with those both tables hold) that the table has,
// and their values from info.
void ListColumns(TKjywrInfo& info, uint8_t tableKind, const Columns& present, std::vector<std::string>& columns,
                 CompanyStatement& statement) {
  for (const vv::CompanyField& f : vv::kCompanyFields) {
    if (f.tableKind != tableKind && f.tableKind != vv::kBothTables) continue;
    if (!present.count(f.field)) continue;
    columns.push_back(f.field);
    const std::string text = info.GetPropTextByName(f.prop);
    if (const std::optional<int64_t> n = vv::BareIntegerOf(f.valueType, text))
      statement.values.emplace_back(f.field, *n);
    else
      statement.values.emplace_back(f.field, text);
  }
}

CompanyStatement InsertOf(TKjywrInfo& info, uint8_t tableKind, const char* table, const Columns& present) {
  CompanyStatement s;
  std::vector<std::string> columns, marks;
  ListColumns(info, tableKind, present, columns, s);
  for (const std::string& c : columns) marks.push_back(":" + c);
  s.sql = std::string("INSERT INTO ") + table + "(" + JoinedWith(columns, ", ") + ") VALUES(" +
          JoinedWith(marks, ", ") + ")";
  return s;
}

// The row of table that where selects rewritten with info's columns of tableKind;
// key, when given, is the value of the company code the where clause names.
CompanyStatement UpdateOf(TKjywrInfo& info, uint8_t tableKind, const char* table, const std::string& where,
                   const Columns& present, const std::string* key = nullptr) {
  CompanyStatement s;
  std::vector<std::string> columns, items;
  ListColumns(info, tableKind, present, columns, s);
  for (const std::string& c : columns) items.push_back(c + " = :" + c);
  s.sql = std::string("UPDATE ") + table + " SET " + JoinedWith(items, ", ") + " WHERE " + where;
  if (key) s.values.emplace_back(kKeyParam, *key);
  return s;
}

// Runs a query with its values; false with the reason in error.
bool Open(vv::IDBMechanism& db, const CompanyStatement& s, ComPtr<vv::IDBQuery>& query, std::string& error) {
  query = db.NewQuery(nullptr);
  if (!query) {
    error = db.GetLastError();
    return false;
  }
  query->SetSQL(s.sql);
  s.Bind(*query->GetParams());
  if (query->Open()) return true;
  error = query->GetLastError();
  return false;
}

bool Execute(vv::IDBCommand& command, const CompanyStatement& s, std::string& error) {
  command.SetSQL(s.sql);
  s.Bind(*command.GetParams());
  if (command.Execute()) return true;
  error = command.GetLastError();
  return false;
}

// The stored rows of the companies, one per registration, in the order the
// tables give them; narrowed by where (with its values) when given.
CompanyStatement CompanyRowsWhere(const std::string& where = "",
                                  std::vector<std::pair<std::string, vv::DBVariant>> values = {}) {
  CompanyStatement s{vv::kLoadCompaniesSQL, std::move(values)};
  if (!where.empty()) s.sql += " WHERE " + where;
  return s;
}

// The column names of a table.
bool ColumnsOf(vv::IDBMechanism& db, const char* table, Columns& columns, std::string& error) {
  ComPtr<vv::IDBQuery> query;
  // The table name becomes part of the SQL text rather than a bound value, so pass only fixed
  // names. A table that does not exist gives no rows, hence success with nothing added to columns.
  if (!Open(db, {std::string("SELECT name FROM pragma_table_info('") + table + "')", {}}, query, error)) return false;
  for (; !query->Eof(); query->Next()) columns.insert(query->GetFields()->Get(0)->AsWideString());
  return true;
}

// One query answering a single value (or none).
bool ValueOf(vv::IDBMechanism& db, const CompanyStatement& s, std::string& value, bool& found, std::string& error) {
  ComPtr<vv::IDBQuery> query;
  if (!Open(db, s, query, error)) return false;
  found = !query->Eof();
  if (found) value = query->GetFields()->Get(0)->AsWideString();
  return true;
}

}  // namespace

// What a read works out once for its result, so that every row costs the same:
// each field-table row's column in the result (a table that lacks the column
// leaves its property alone), the record's property of it and the text a NULL
// column gives it.
struct CompanyRowPlan {
  struct Column {
    const vv::CompanyField* field;
    int column;
    const vv::PropInfo* prop;
    std::string nullText;
  };
  std::vector<Column> columns;

  explicit CompanyRowPlan(vv::IDBFields& fields) {
    const auto sample = vv::Make<TKjywrInfo>();
    for (const vv::CompanyField& f : vv::kCompanyFields) {
      const int column = fields.IndexOf(f.field);
      const vv::PropInfo* prop = sample->FindClassProp(f.prop);
      if (column < 0 || !prop) continue;
      columns.push_back({&f, column, prop, vv::NullPropText(sample->GetPropDataTypeByName(f.prop))});
    }
  }

  // The current row's columns into info, each read through one text whose
  // storage stays from column to column.
  void Fill(vv::IDBFields& fields, TKjywrInfo& info) const {
    std::string text;
    for (const Column& c : columns) {
      ComPtr<vv::IDBValue> value = fields.Get(c.column);
      vv::ReadWideStringOf(*value, vv::QueryAs<vv::IDBTextValue>(value.get()).get(), text);
      const bool isNull = text.empty() && value->IsNull();
      vv::SetStoredColumn(info, *c.prop, *c.field, text, isNull, c.nullText);
    }
  }
  // The stored columns read into from, over to: to keeps its further state.
  void Copy(TKjywrInfo& from, TKjywrInfo& to) const {
    for (const Column& c : columns)
      if (!c.prop->copy || !c.prop->copy(*c.prop, to, from))
        to.SetPropTextByInfo(*c.prop, from.GetPropTextByName(c.prop->name));
  }
};

ComPtr<vv::IDBMechanism> CompanyStore::Db(std::string& error) {
  ComPtr<vv::IDBMechanism> db = database ? database() : nullptr;
  if (!db) error = kNoDatabase;
  return db;
}

bool CompanyStore::ReadRows(const CompanyStatement& s, std::vector<ComPtr<TKjywrInfo>>& rows, std::string& error) {
  ComPtr<vv::IDBMechanism> db = Db(error);
  if (!db) return false;
  // Each read stands on statistics that follow the tables' size.
  if (auto* host = dynamic_cast<vvhost::Database*>(db.get())) host->RefreshCompanyStatistics();
  // Read whole first: a row that cannot be read leaves the list as it was.
  try {
    ComPtr<vv::IDBQuery> query;
    if (!Open(*db, s, query, error)) return false;
    ComPtr<vv::IDBFields> fields = query->GetFields();
    plan_ = std::make_shared<CompanyRowPlan>(*fields);
    for (; !query->Eof(); query->Next()) {
      auto row = vv::Make<TKjywrInfo>();
      plan_->Fill(*fields, *row);
      row->SetStore(self);
      rows.push_back(row);
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // What was read inside a transaction stands only once it commits.
  StaleAtTransactionEnd(*db);
  return true;
}

TKjywrInfo* CompanyStore::Known(const ComPtr<TKjywrInfo>& row) {
  ComPtr<vv::IKjywrInfo> own = all->Get(all->IndexOfID(row->GetKJYWRID()));
  auto* known = dynamic_cast<TKjywrInfo*>(own.get());
  if (known) {
    plan_->Copy(*row, *known);
    return known;
  }
  all->Add(static_cast<vv::IKjywrInfo*>(row.get()));
  return row.get();
}

bool CompanyStore::Sync(std::string& error) { return Load(true, error); }

bool CompanyStore::EnsureLoaded(std::string& error) { return loaded_ || Load(refreshKnown_, error); }

void CompanyStore::MarkStale() {
  loaded_ = false;
  refreshKnown_ = true;
}

bool CompanyStore::Load(bool refreshKnown, std::string& error) {
  std::vector<ComPtr<TKjywrInfo>> rows;
  if (!ReadRows(CompanyRowsWhere(), rows, error)) return false;
  // The records known so far by id, found in one pass: each stored registration
  // keeps its object, which takes the stored columns over its further state.
  std::unordered_map<int, TKjywrInfo*> known;
  known.reserve(static_cast<size_t>(all->GetCount()));
  for (int i = 0, n = all->GetCount(); i < n; ++i)
    if (auto* record = dynamic_cast<TKjywrInfo*>(all->Get(i).get())) known.emplace(record->GetKJYWRID(), record);
  std::vector<ComPtr<vv::IKjywrInfo>> kept;
  kept.reserve(rows.size());
  for (const ComPtr<TKjywrInfo>& row : rows) {
    auto it = known.find(row->GetKJYWRID());
    if (it == known.end()) {
      kept.emplace_back(static_cast<vv::IKjywrInfo*>(row.get()));
      continue;
    }
    if (refreshKnown) plan_->Copy(*row, *it->second);
    kept.emplace_back(static_cast<vv::IKjywrInfo*>(it->second));
  }
  all->Clear();
  for (const ComPtr<vv::IKjywrInfo>& record : kept) all->Add(record.get());
  loaded_ = true;
  refreshKnown_ = false;
  return true;
}

bool CompanyStore::ReadTaxNo(const std::string& taxNo, std::vector<ComPtr<vv::IKjywrInfo>>& found,
                             std::string& error) {
  std::vector<ComPtr<TKjywrInfo>> rows;
  const CompanyStatement s = CompanyRowsWhere(
      "t1.KJYWRBM = :TAXNO OR t1.KJYWRBM IN (SELECT KJYWRBM FROM KJYWRXXB WHERE NSRSBH = :TAXNO) ORDER BY t1.KJYWRID",
      {{"TAXNO", taxNo}});
  if (!ReadRows(s, rows, error)) return false;
  for (const ComPtr<TKjywrInfo>& row : rows) found.emplace_back(static_cast<vv::IKjywrInfo*>(Known(row)));
  return true;
}

bool CompanyStore::ReadFirst(ComPtr<vv::IKjywrInfo>& first, std::string& error) {
  std::vector<ComPtr<TKjywrInfo>> rows;
  if (!ReadRows(CompanyRowsWhere("t1.KJYWRID = (SELECT MIN(KJYWRID) FROM KJYWRXXBMFB)"), rows, error)) return false;
  first = rows.empty() ? nullptr : ComPtr<vv::IKjywrInfo>(Known(rows.front()));
  return true;
}

int CompanyStore::Read(TKjywrInfo& info, std::string& error) {
  std::vector<ComPtr<TKjywrInfo>> rows;
  if (!ReadRows(CompanyRowsWhere("t1.KJYWRID = :KJYWRID", {{"KJYWRID", int64_t{info.GetKJYWRID()}}}), rows, error))
    return -1;
  if (rows.empty()) return 1;
  plan_->Copy(*rows.front(), info);
  return 0;
}

void CompanyStore::StaleAtTransactionEnd(vv::IDBMechanism& db) {
  auto* host = dynamic_cast<vvhost::Database*>(&db);
  if (!host || host->TransactionDepth() == 0 || staleAtTransactionEnd_) return;
  staleAtTransactionEnd_ = true;
  host->AtTransactionEnd([weak = self] {
    std::shared_ptr<CompanyStore> store = weak.lock();
    if (!store) return;
    store->staleAtTransactionEnd_ = false;
    store->MarkStale();
  });
}

bool CompanyStore::Write(TKjywrInfo& info, std::string& error) {
  ComPtr<vv::IDBMechanism> db = database ? database() : nullptr;
  if (!db) {
    error = kNoDatabase;
    return false;
  }
  const std::string code = info.GetKJYWRBM();
  if (info.GetKJYWRID() < 0 || code.empty()) {
    error = "扣缴义务人ID或编码为空，不能保存。";
    return false;
  }
  try {
    const CompanyStatement idOf{"SELECT KJYWRBM FROM KJYWRXXBMFB WHERE KJYWRID = :KJYWRID",
                         {{"KJYWRID", int64_t{info.GetKJYWRID()}}}};
    auto hasCompanyRow = [&](const std::string& of, bool& found) {
      std::string ignored;
      return ValueOf(*db, {"SELECT 1 FROM KJYWRXXB WHERE KJYWRBM = :KJYWRBM", {{"KJYWRBM", of}}}, ignored, found,
                     error);
    };
    vv::TransactionScope transaction(db, vv::TransactionMode::kOwn);
    std::string oldCode;
    bool registered = false, companyStored = false, oldStored = false;
    if (!ValueOf(*db, idOf, oldCode, registered, error) || !hasCompanyRow(code, companyStored)) return false;
    const bool moved = registered && oldCode != code && !companyStored;
    if (moved && !hasCompanyRow(oldCode, oldStored)) return false;

    Columns mainColumns, viceColumns;
    if (!ColumnsOf(*db, "KJYWRXXB", mainColumns, error) || !ColumnsOf(*db, "KJYWRXXBMFB", viceColumns, error))
      return false;
    const std::string byCode = std::string("KJYWRBM = :") + kKeyParam;
    std::vector<CompanyStatement> statements;
    if (companyStored)
      statements.push_back(UpdateOf(info, vv::kMainTable, "KJYWRXXB", byCode, mainColumns, &code));
    else if (moved && oldStored)
      statements.push_back(UpdateOf(info, vv::kMainTable, "KJYWRXXB", byCode, mainColumns, &oldCode));
    else
      statements.push_back(InsertOf(info, vv::kMainTable, "KJYWRXXB", mainColumns));
    if (moved && oldStored)
      statements.push_back({"UPDATE KJYWRXXBMFB SET KJYWRBM = :KJYWRBM WHERE KJYWRBM = :" + std::string(kKeyParam),
                            {{"KJYWRBM", code}, {kKeyParam, oldCode}}});
    statements.push_back(registered ? UpdateOf(info, vv::kViceTable, "KJYWRXXBMFB", "KJYWRID = :KJYWRID", viceColumns)
                                    : InsertOf(info, vv::kViceTable, "KJYWRXXBMFB", viceColumns));

    ComPtr<vv::IDBCommand> command = db->NewCommand(nullptr);
    if (!command) {
      error = db->GetLastError();
      return false;
    }
    for (const CompanyStatement& s : statements)
      if (!Execute(*command, s, error)) return false;
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

void CompanyStore::Remember(TKjywrInfo& info) {
  ComPtr<vv::IKjywrInfo> stored = all->Get(all->IndexOfID(info.GetKJYWRID()));
  if (!stored) {
    auto copy = vv::Make<TKjywrInfo>();
    copy->AssignProps(static_cast<vv::IKjywrInfo*>(&info));
    copy->SetStore(self);
    all->Add(static_cast<vv::IKjywrInfo*>(copy.get()));
  } else if (stored.get() != static_cast<vv::IKjywrInfo*>(&info)) {
    stored->AssignProps(static_cast<vv::IKjywrInfo*>(&info));
  }
  // Inside the caller's transaction the save stands only once it commits.
  std::string ignored;
  if (ComPtr<vv::IDBMechanism> db = Db(ignored)) StaleAtTransactionEnd(*db);
}

int CompanyStore::MaxId(std::string& error) {
  ComPtr<vv::IDBMechanism> db = database ? database() : nullptr;
  if (!db) {
    error = kNoDatabase;
    return -1;
  }
  std::string most;
  bool found = false;
  if (!ValueOf(*db,
               // Only whole numbers a record's id can hold are ids: a text sorts above
               // every number, and would give the next company an id in use.
               {"SELECT MAX(KJYWRID) FROM (SELECT KJYWRID FROM KJYWRXXBMFB UNION ALL SELECT KJYWRID FROM KJYWRXXB)"
                " WHERE typeof(KJYWRID) = 'integer' AND KJYWRID BETWEEN -2147483648 AND 2147483647",
                {}},
               most, found, error))
    return -1;
  return found ? vv::IntOfText(most) : 0;
}

// --- the record ----------------------------------------------------------------------

namespace {

// The room a record's texts take at their first write: a company's texts as the
// tables hold them run to about 650 bytes, so that most records fill in one block.
constexpr size_t kTextReserve = 672;

}  // namespace

consteval bool TKjywrInfo::TextsFollowFieldTable() {
  int last = -1;
  for (const vv::CompanyField& f : vv::kCompanyFields)
    for (int slot = 0; slot < kTexts; ++slot) {
      if (std::string_view(f.prop) != kTextNames[slot]) continue;
      if (slot <= last) return false;
      last = slot;
    }
  return true;
}

void TKjywrInfo::PutText(Slot slot, std::string_view text) {
  static_assert(TextsFollowFieldTable(), "a read must fill the text slots in their order");
  const size_t begin = slot == 0 ? 0 : EndOf(slot - 1);
  const size_t length = EndOf(slot) - begin;
  if (text.size() > std::numeric_limits<uint32_t>::max() - (texts_.size() - length))
    throw std::length_error("the company record's texts exceed 4 GB");
  if (texts_.empty() && !text.empty()) texts_.reserve(std::max(kTextReserve, text.size()));
  if (slot >= filled_) {
    // Every slot from filled_ on is empty and ends at the block's end.
    if (text.empty()) return;
    std::fill(ends_ + filled_, ends_ + slot, static_cast<uint32_t>(texts_.size()));
    texts_.append(text);
    ends_[slot] = static_cast<uint32_t>(texts_.size());
    filled_ = static_cast<uint8_t>(slot + 1);
    return;
  }
  texts_.replace(begin, length, text.data(), text.size());
  for (int later = slot; later < filled_; ++later)
    ends_[later] = static_cast<uint32_t>(ends_[later] + text.size() - length);
}

ComPtr<vv::IErrorInfo> TKjywrInfo::GetErrorInfo() {
  if (!errorInfo_) errorInfo_ = vv::Make<ErrorInfo>();
  return errorInfo_;
}

int TKjywrInfo::LoadByKJYWRID() {
  // This call also creates errorInfo_ when it is still null, which the direct uses of errorInfo_
  // below depend on.
  GetErrorInfo()->Clear();
  std::shared_ptr<CompanyStore> store = store_.lock();
  if (store) store->calls.Note("LoadByKJYWRID", {std::to_string(FKJYWRID)});
  if (store && store->loadResult != 0) {
    errorInfo_->SetError(vv::kErrBusiness, kReadFailed);
    return store->loadResult;
  }
  if (!store) {
    errorInfo_->SetError(vv::kErrBusiness, kReadFailed);
    return -1;
  }
  // Read into a record of its own, so that a failure leaves this one as it was.
  auto loaded = vv::Make<TKjywrInfo>();
  // The listed record goes in first and the stored columns are read over it, so the tables win for
  // stored fields and the list supplies the rest.
  ComPtr<vv::IKjywrInfo> local = store->all->Get(store->all->IndexOfID(FKJYWRID));
  if (local)
    loaded->AssignProps(local.get());
  else
    loaded->SetKJYWRID(FKJYWRID);
  std::string error;
  const int found = store->Read(*loaded, error);
  if (found == 1) {
    errorInfo_->SetError(vv::kErrBusiness, "未找到扣缴义务人ID为" + std::to_string(FKJYWRID) + "的企业。");
    return -1;
  }
  if (found != 0) {
    errorInfo_->SetError(vv::kErrBusiness, std::string(kReadFailed) + error);
    return -1;
  }
  AssignProps(static_cast<vv::IKjywrInfo*>(loaded.get()));
  return 0;
}

int TKjywrInfo::Save(int) {
  std::shared_ptr<CompanyStore> store = store_.lock();
  if (store) store->calls.Note("Save", {std::to_string(FKJYWRID), GetKJYWRBM()});
  if (store && store->plainSaveResult != 0) {
    GetErrorInfo()->SetError(vv::kErrBusiness, kSaveFailed);
    return store->plainSaveResult;
  }
  return Store(store);
}

void TKjywrInfo::ResetRecord() {
  ClearProps();
  FKJYWRID = -1;
  FOnlineFlag = false;
  for (Slot slot : {kDJXHFlag, kBTFDWList, kRegionCode, kNSRZT_MC}) PutText(slot, "");
  FDownloadFlag = 0;
  FHDXXTime = 0;
}

int TKjywrInfo::SaveWithParams(const std::string& params) {
  std::shared_ptr<CompanyStore> store = store_.lock();
  if (store) store->calls.Note("SaveWithParams", {std::to_string(FKJYWRID), GetKJYWRBM(), params});
  if (store && store->saveResult != 0) {
    GetErrorInfo()->SetError(vv::kErrBusiness, kSaveFailed);
    return store->saveResult;
  }
  return Store(store);
}

int TKjywrInfo::Store(const std::shared_ptr<CompanyStore>& store) {
  GetErrorInfo()->Clear();
  std::string error = kNoDatabase;
  if (!store || !store->Write(*this, error)) {
    errorInfo_->SetError(vv::kErrBusiness, std::string(kSaveFailed) + error);
    return -1;
  }
  store->Remember(*this);
  return 0;
}

// --- the manager ---------------------------------------------------------------------

KjywrInfoManager::KjywrInfoManager() : all(vv::Make<TKjywrInfos>()) {
  store->all = all;
  // The store refers to itself weakly; a shared pointer here would keep it alive forever. Records
  // and transaction-end actions get their links from this one.
  store->self = store;
}

// Returns the list even when reading fails, with the reason in lastError_; the next call tries to
// load again.
ComPtr<vv::IKjywrInfos> KjywrInfoManager::GetAll() {
  Note("GetAll");
  store->EnsureLoaded(lastError_);
  return all;
}

int KjywrInfoManager::Reload() {
  Note("Reload");
  if (reloadResult != 0) return reloadResult;
  // A list not read yet is read at its first use, its records read so far with it.
  if (!store->Loaded()) {
    store->MarkStale();
    return 0;
  }
  return store->Sync(lastError_) ? 0 : -1;
}

int KjywrInfoManager::FirstCompany(ComPtr<vv::IKjywrInfo>& first) {
  return store->ReadFirst(first, lastError_) ? 0 : -1;
}

ComPtr<vv::IKjywrInfo> KjywrInfoManager::NewKjywrInfo() {
  Note("NewKjywrInfo");
  auto info = vv::Make<TKjywrInfo>();
  info->SetStore(store);
  return info;
}

ComPtr<vv::IKjywrInfos> KjywrInfoManager::NewKjywrInfos() {
  Note("NewKjywrInfos");
  return vv::Make<TKjywrInfos>();
}

int KjywrInfoManager::SaveAll() {
  Note("SaveAll");
  if (saveAllResult != 0) return saveAllResult;
  ComPtr<vv::IDBMechanism> db = store->database ? store->database() : nullptr;
  if (!db) {
    lastError_ = kNoDatabase;
    return -1;
  }
  try {
    // This outer scope makes the save all or nothing: each Write nests its own transaction inside,
    // and the first failure returns before Commit, giving up the earlier records as well.
    vv::TransactionScope transaction(db, vv::TransactionMode::kOwn);
    for (int i = 0; i < all->GetCount(); ++i)
      if (!store->Write(*static_cast<TKjywrInfo*>(all->Get(i).get()), lastError_)) return -1;
    transaction.Commit();
    return 0;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return -1;
  }
}

int KjywrInfoManager::FindByTaxNo(ComPtr<vv::IKjywrInfos>& list, const std::string& taxNo, int flag) {
  Note("FindByTaxNo", {taxNo, std::to_string(flag)});
  if (findResult != 0) return findResult;
  // One number reads its own registrations only; the empty one reads every company again.
  std::vector<ComPtr<vv::IKjywrInfo>> found;
  if (taxNo.empty()) {
    if (!store->Sync(lastError_)) return -1;
    for (int i = 0; i < all->GetCount(); ++i) found.push_back(all->Get(i));
  } else if (!store->ReadTaxNo(taxNo, found, lastError_)) {
    return -1;
  }
  if (list)
    list->Clear();
  else
    list = vv::Make<TKjywrInfos>();
  for (const ComPtr<vv::IKjywrInfo>& info : found) list->Add(info.get());
  return 0;
}

int KjywrInfoManager::GetMaxKJYWRID() {
  Note("GetMaxKJYWRID");
  return store->MaxId(lastError_);
}

int KjywrInfoManager::CheckEnterCompany(std::string& reason) {
  Note("CheckEnterCompany");
  reason = checkEnterReason;
  return checkEnterResult;
}

ComPtr<vv::IKjywrInfo> KjywrInfoManager::AddCompany(int id, const std::string& code, const std::string& name,
                                                    bool valid) {
  auto info = vv::Make<TKjywrInfo>();
  info->SetStore(store);
  info->SetKJYWRID(id);
  info->SetKJYWRBM(code);
  info->SetSWDJZH(code);
  info->SetKJYWRMC(name);
  info->SetValid(valid);
  std::string error;
  if (!store->Write(*info, error))
    throw std::runtime_error("the company " + code + " cannot be stored: " + error);
  if (all->IndexOfID(id) < 0) all->Add(static_cast<vv::IKjywrInfo*>(info.get()));
  store->Remember(*info);
  return info;
}

}  // namespace vvhost
