#include "withholding/revenue_info.h"

#include <charconv>
#include <string_view>

#include "frame/db_transaction.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/exceptions.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/db_intf.h"
#include "frame/accessors.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/required_services.h"
#include "frame/text/format.h"
#include "frame/trace.h"
#include "support/gbk.h"

namespace vv {

// --- TRevenueInfo ----------------------------------------------------------------

void TRevenueInfo::Clear() {
  FName.clear();
  FLXID.clear();
  FMD5BM.clear();
  FXMLWJ.clear();
  FGXSJ = kMinDateTime;
  FNewGXSJ = kMinDateTime;
  FSYLX = 1;
}

// --- the name index ----------------------------------------------------------------

std::string RevenueNameKey(const std::string& name) {
  std::string key = ToGbk(name).bytes;
  // Only single-byte characters have a case: a GBK trail byte may look like an
  // ASCII letter and must stay as it is, or two different names would share a key.
  for (size_t i = 0; i < key.size(); ++i) {
    auto c = static_cast<unsigned char>(key[i]);
    if (c >= 0x81 && c <= 0xFE) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      key[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return key;
}

void RevenueNameIndex::Clear() { entries_.clear(); }

void RevenueNameIndex::Put(const std::string& key, int index) { entries_.insert_or_assign(key, index); }

int RevenueNameIndex::Find(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? -1 : it->second;
}

void RevenueNameIndex::Erase(const std::string& key, int index) {
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second == index) entries_.erase(it);
}

void RevenueNameIndex::OpenAt(int index) {
  for (auto& entry : entries_)
    if (entry.second >= index) ++entry.second;
}

void RevenueNameIndex::CloseAt(int index) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second == index) {
      it = entries_.erase(it);
      continue;
    }
    if (it->second > index) --it->second;
    ++it;
  }
}

// --- TRevenueInfos: the list ---------------------------------------------------------

TRevenueInfos::TRevenueInfos() : FErrorInfo(NewErrorInfo()) {}

void TRevenueInfos::CheckIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(FItems.size())) RaiseListIndexError(index);
}

void TRevenueInfos::Notify(IInterface* item, ItemNotification kind) {
  if (FOnNotify) FOnNotify(item, kind);
}

ComPtr<IRevenueInfo> TRevenueInfos::NewItem(const std::string& name) {
  ComPtr<IRevenueInfo> item = Make<TRevenueInfo>();
  item->SetName(name);
  return item;
}

ComPtr<IRevenueInfo> TRevenueInfos::GetItem(int index) {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)];
}

ComPtr<IRevenueInfo> TRevenueInfos::FindByName(const std::string& name) {
  int index = IndexOf(name);
  return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

ComPtr<IRevenueInfo> TRevenueInfos::FindByLXID(const std::string& lxid) {
  int index = IndexOfLXID(lxid);
  return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

void TRevenueInfos::SetFileList(const char* value) {
  FFileList.clear();
  std::string_view text = value ? value : "";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    FFileList.emplace_back(text.substr(start, end - start));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  FFileListText.clear();
  for (size_t i = 0; i < FFileList.size(); ++i) {
    if (i) FFileListText += "\r\n";
    FFileListText += FFileList[i];
  }
}

void TRevenueInfos::PutItem(int index, IRevenueInfo* item) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)] = item;
  FChanged = true;  // the slot may now carry another name
}

void TRevenueInfos::PutByName(const std::string& name, IRevenueInfo* item) {
  int index = IndexOf(name);
  if (index >= 0) PutItem(index, item);
}

void TRevenueInfos::PutByLXID(const std::string& lxid, IRevenueInfo* item) {
  int index = IndexOfLXID(lxid);
  if (index >= 0) PutItem(index, item);
}

ComPtr<IRevenueInfo> TRevenueInfos::Add(const std::string& name) {
  int found = IndexOf(name);
  if (found >= 0) return FItems[static_cast<size_t>(found)];
  // IndexOf left the index fresh, so the new entry keeps it so.
  ComPtr<IRevenueInfo> item = NewItem(name);
  FItems.push_back(item);
  int index = static_cast<int>(FItems.size()) - 1;
  FNameIndex.Put(RevenueNameKey(item->GetName()), index);
  Notify(item.get(), ItemNotification::kAdded);
  return item;
}

void TRevenueInfos::RemoveAt(size_t index) {
  ComPtr<IRevenueInfo> held = std::move(FItems[index]);
  FItems.erase(FItems.begin() + static_cast<long>(index));
  Notify(held.get(), ItemNotification::kDeleted);
}

void TRevenueInfos::Clear() {
  while (!FItems.empty()) RemoveAt(FItems.size() - 1);
  FNameIndex.Clear();
  FRegMode = kNetworkRegMode;
  FRegFile.clear();
  FExtText.clear();
  FChanged = false;  // an empty index is the empty list's
}

void TRevenueInfos::Delete(int index) {
  CheckIndex(index);
  if (!FChanged) {
    // The last item's entry goes by its name; entries of names it no longer has
    // point past the end, where the lookup finds them stale.
    const ComPtr<IRevenueInfo>& item = FItems[static_cast<size_t>(index)];
    if (index + 1 < static_cast<int>(FItems.size())) FNameIndex.CloseAt(index);
    else if (item) FNameIndex.Erase(RevenueNameKey(item->GetName()), index);
  }
  RemoveAt(static_cast<size_t>(index));
}

ComPtr<IRevenueInfo> TRevenueInfos::Insert(int index, const std::string& name) {
  ComPtr<IRevenueInfo> item;
  int found = IndexOf(name);
  if (found >= 0) {
    item = FItems[static_cast<size_t>(found)];
  } else {
    if (index < 0 || index > static_cast<int>(FItems.size())) RaiseListIndexError(index);
    item = NewItem(name);
    FItems.insert(FItems.begin() + index, item);
    // IndexOf left the index fresh, so the new entry keeps it so.
    if (index + 1 < static_cast<int>(FItems.size())) FNameIndex.OpenAt(index);
    FNameIndex.Put(RevenueNameKey(item->GetName()), index);
    Notify(item.get(), ItemNotification::kAdded);
  }
  return item;
}

void TRevenueInfos::Rehash() {
  if (!FChanged) return;
  FNameIndex.Clear();
  FNameIndex.Reserve(FItems.size());
  // Later items overwrite earlier ones of the same key: the lookup gives the later.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]) FNameIndex.Put(RevenueNameKey(FItems[i]->GetName()), static_cast<int>(i));
  FChanged = false;
}

int TRevenueInfos::Lookup(const std::string& key) {
  int index = FNameIndex.Find(key);
  if (index < 0) return -1;
  // An item's name may have been set since the index was built.
  if (index < static_cast<int>(FItems.size())) {
    const ComPtr<IRevenueInfo>& item = FItems[static_cast<size_t>(index)];
    if (item && RevenueNameKey(item->GetName()) == key) return index;
  }
  return -2;
}

int TRevenueInfos::IndexOf(const std::string& name) {
  Rehash();
  std::string key = RevenueNameKey(name);
  int index = Lookup(key);
  if (index == -2) {
    FChanged = true;
    Rehash();
    index = Lookup(key);
  }
  return index < 0 ? -1 : index;
}

int TRevenueInfos::IndexOfLXID(const std::string& lxid) {
  std::string key = RevenueNameKey(lxid);
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] && RevenueNameKey(FItems[i]->GetLXID()) == key) return static_cast<int>(i);
  return -1;
}

// --- TRevenueInfos: SaveRuleFiles ---------------------------------------------------

namespace {

constexpr const char* kSaveRuleFilesName = "TRevenueInfos.SaveRuleFiles";
// The matching row's query as it is traced, its values written in as SQL literals;
// it runs with the same values bound, so that the host prepares it once for every file.
constexpr const char* kTracedSelectRuleFileSQL =
    "SELECT * FROM PZB WHERE KJYWRID=%s AND LXID=%q AND ((MD5BM=%q) OR (GXSJ=%q))";
constexpr const char* kSelectRuleFileSQL =
    "SELECT * FROM PZB WHERE KJYWRID=:KJYWRID AND LXID=:LXID AND ((MD5BM=:MD5BM) OR (GXSJ=:GXSJ))";
constexpr const char* kInsertRuleFileSQL =
    "INSERT INTO PZB(LXSM,XMLWJ,MD5BM,SYLX,KJYWRID,LXID,GXSJ) "
    "VALUES(:LXSM,:XMLWJ,:MD5BM,:SYLX,:KJYWRID,:LXID,:GXSJ)";
constexpr const char* kUpdateRuleFileSQL =
    "UPDATE PZB SET LXSM=:LXSM,XMLWJ=:XMLWJ,MD5BM=:MD5BM,SYLX=:SYLX,GXSJ=:GXSJ "
    "WHERE KJYWRID=:KJYWRID AND LXID=:LXID AND ((MD5BM=:MD5BM) OR (GXSJ=:GXSJ))";

// dt without its milliseconds. The host stores whole seconds, so the offered time
// must be cut the same way before it is compared or looked for, or a stored row
// would never match and every run would add another.
TDateTime WholeSeconds(TDateTime dt) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, minute, second, msec);
  TDateTime date = EncodeDate(year, month, day);
  TDateTime time = EncodeTime(hour, minute, second, 0);
  return date >= 0 ? date + time : date - time;
}

// The agent id as a whole decimal number: it comes from outside and reaches SQL.
int32_t ParseAgentId(const std::string& text) {
  int32_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw Exception(Format(kBadAgentIdMessage, {text}));
  return id;
}

// The agent whose rule files are written: key "KJYWRID" of params, else the
// current agent's.
int32_t RuleFileAgentId(const std::string& params) {
  std::string text = RequireBaseFuncs()->GetParam(params, "KJYWRID");
  if (text.empty()) {
    ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
    if (!current) throw Exception(kNoCurrentAgentMessage);
    text = std::to_string(current->GetKJYWRID());
  }
  return ParseAgentId(text);
}

// Writes one rule file as a new row, or over the stored rows of its agent and type
// that carry its digest or its time. False when a statement fails.
bool SaveRuleFile(IDBQuery& query, IDBCommand& command, IRevenueInfo& item, int32_t agentId,
                  TDateTime offered) {
  // The time as the stored text it is compared with.
  const std::string offeredText = FormatDateTime(kStoredDateTimeFormat, offered, ModuleFormatSettings());
  TraceSQL(FormatSQL(kTracedSelectRuleFileSQL, {std::to_string(agentId), item.GetLXID(), item.GetMD5BM(), offeredText}));
  query.SetSQL(kSelectRuleFileSQL);
  ComPtr<IDBParams> selectParams = query.GetParams();
  selectParams->Clear();
  selectParams->Add("KJYWRID", kDBTypeInteger, static_cast<int64_t>(agentId));
  selectParams->Add("LXID", kDBTypeText, item.GetLXID());
  selectParams->Add("MD5BM", kDBTypeText, item.GetMD5BM());
  selectParams->Add("GXSJ", kDBTypeText, offeredText);
  if (!query.Open()) return false;
  const bool stored = !query.Eof();
  // Only whether a row matched counts: the reading ends before the write, so the
  // matched rows are never held for a reader while they are written over.
  while (!query.Eof()) query.Next();

  const char* statement = stored ? kUpdateRuleFileSQL : kInsertRuleFileSQL;
  TraceSQL(statement);
  command.SetSQL(statement);
  ComPtr<IDBParams> params = command.GetParams();
  params->Clear();
  params->Add("LXSM", kDBTypeText, item.GetName());
  params->Add("GXSJ", kDBTypeDateTime, offered);
  params->AddText("XMLWJ", item.GetXMLWJ());
  params->Add("MD5BM", kDBTypeText, item.GetMD5BM());
  params->Add("SYLX", kDBTypeInteger, static_cast<int64_t>(item.GetSYLX()));
  params->Add("KJYWRID", kDBTypeInteger, static_cast<int64_t>(agentId));
  params->Add("LXID", kDBTypeText, item.GetLXID());
  return command.Execute();
}

}  // namespace

int TRevenueInfos::SaveRuleFiles(const std::string& params) {
  return RunGuarded(kSaveRuleFilesName, FErrorInfo, kResultFail, [&] {
    // One query and one command serve every item.
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBQuery> query = Required(db->NewQuery(nullptr), "数据库查询");
    ComPtr<IDBCommand> command = Required(db->NewCommand(nullptr), "数据库命令");
    // The agent, checked before any SQL runs.
    const int32_t agentId = RuleFileAgentId(params);
    // All files or none: the caller's transaction when one is open, else one of ours.
    TransactionScope transaction(db, TransactionMode::kJoin);
    // Every item but the enterprise information's type and those older than the stored file.
    for (size_t i = 0; i < FItems.size(); ++i) {
      ComPtr<IRevenueInfo> item = FItems[i];
      // A slot emptied by PutItem has nothing to write.
      if (!item || item->GetLXID() == kEnterpriseRuleType) continue;
      const TDateTime offered = WholeSeconds(item->GetNewGXSJ());
      if (offered < WholeSeconds(item->GetGXSJ())) continue;
      if (!SaveRuleFile(*query, *command, *item, agentId, offered)) {
        FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
        return kResultFail;
      }
    }
    transaction.Commit();
    return kResultOk;
  });
}

}  // namespace vv
