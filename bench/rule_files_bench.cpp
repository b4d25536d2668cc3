// The rule-file list against the standard containers and the SQLite C API doing
// the same work, over a host installed in this process as the library finds it:
// - SaveRuleFiles into an empty table and over stored rows, against the same
//   SELECT and INSERT or UPDATE prepared once and bound, in one transaction;
// - the list's Insert, IndexOf and Delete by name against a vector and a hash map
//   keyed by the same name key.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_common.h"
#include "frame/service_frame.h"
#include "frame/text/dates.h"
#include "hostapp/database.h"
#include "hostapp/host.h"
#include "withholding/revenue_info.h"

namespace {

using vv::ComPtr;

constexpr int kAgentId = 5;

// The host, its database and a current agent, for the life of the process.
class BenchHost {
 public:
  BenchHost() {
    host_.Install();
    vv::FrameLoad(nullptr, 0);
    std::string error;
    db_ = vvhost::Database::Open(folder_.File("data.db"), error);
    if (!db_) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    // The disk's own pace is no part of either side: writes do not wait for it.
    db_->GetConnection()->SetConnectionFlag(true);
    host_.Global().db = db_;
    host_.Global().current = host_.Global().kjywrManager->AddCompany(kAgentId, "A001", "甲公司");
  }

  vvhost::Database& Db() { return *db_; }
  void ClearTrace() { host_.Debug().ClearLines(); }
  void Exec(const char* sql) {
    if (!db_->NewCommand(nullptr)->ExecSQL(sql)) std::abort();
  }

 private:
  vvbench::TempFolder folder_;
  vvhost::Host host_;
  ComPtr<vvhost::Database> db_;
};

BenchHost& Host() {
  static BenchHost host;
  return host;
}

const vv::TDateTime kOffered = vv::EncodeDate(2026, 12, 27) + vv::EncodeTime(10, 11, 12, 0);

std::string Lxid(int64_t i) { return "L" + std::to_string(10000 + i); }
std::string Digest(int64_t i) { return "0123456789ABCDEF0123456789AB" + std::to_string(1000 + i % 9000); }
std::string Name(int64_t i) { return "个人所得税扣缴规则" + std::to_string(i); }

// A list of files rule files of bytes bytes each.
ComPtr<vv::TRevenueInfos> RuleFiles(int64_t files, size_t bytes) {
  auto list = vv::Make<vv::TRevenueInfos>();
  const std::string xml = "<R>" + std::string(bytes > 7 ? bytes - 7 : 0, 'x') + "</R>";
  for (int64_t i = 0; i < files; ++i) {
    ComPtr<vv::IRevenueInfo> item = list->Add(Name(i));
    item->SetLXID(Lxid(i));
    item->SetMD5BM(Digest(i));
    item->SetNewGXSJ(kOffered);
    item->SetSYLX(1);
    item->SetXMLWJ(xml.c_str());
  }
  return list;
}

// What SaveRuleFiles does, by hand: per file the SELECT, then the INSERT or the
// UPDATE, each prepared once.
class RawSaver {
 public:
  RawSaver() : db_(Host().Db().Handle()) {
    Prepare("SELECT * FROM PZB WHERE KJYWRID=?1 AND LXID=?2 AND ((MD5BM=?3) OR (GXSJ=?4))", &select_);
    Prepare("INSERT INTO PZB(LXSM,XMLWJ,MD5BM,SYLX,KJYWRID,LXID,GXSJ) VALUES(?1,?2,?3,?4,?5,?6,?7)", &insert_);
    Prepare("UPDATE PZB SET LXSM=?1,XMLWJ=?2,MD5BM=?3,SYLX=?4,GXSJ=?7 "
            "WHERE KJYWRID=?5 AND LXID=?6 AND ((MD5BM=?3) OR (GXSJ=?7))",
            &update_);
  }
  ~RawSaver() {
    sqlite3_finalize(select_);
    sqlite3_finalize(insert_);
    sqlite3_finalize(update_);
  }

  bool Save(vv::TRevenueInfos& list) {
    const std::string time = "2026-12-27 10:11:12";
    for (int i = 0; i < list.GetCount(); ++i) {
      ComPtr<vv::IRevenueInfo> item = list.GetItem(i);
      const std::string lxid = item->GetLXID(), md5 = item->GetMD5BM(), name = item->GetName();
      sqlite3_bind_int(select_, 1, kAgentId);
      BindText(select_, 2, lxid);
      BindText(select_, 3, md5);
      BindText(select_, 4, time);
      const bool stored = sqlite3_step(select_) == SQLITE_ROW;
      sqlite3_reset(select_);
      sqlite3_stmt* write = stored ? update_ : insert_;
      BindText(write, 1, name);
      const char* xml = item->GetXMLWJ();
      sqlite3_bind_text(write, 2, xml, static_cast<int>(std::strlen(xml)), SQLITE_STATIC);
      BindText(write, 3, md5);
      sqlite3_bind_int(write, 4, item->GetSYLX());
      sqlite3_bind_int(write, 5, kAgentId);
      BindText(write, 6, lxid);
      BindText(write, 7, time);
      const int rc = sqlite3_step(write);
      sqlite3_reset(write);
      if (rc != SQLITE_DONE) return false;
    }
    return true;
  }

 private:
  void Prepare(const char* sql, sqlite3_stmt** stmt) {
    if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) std::abort();
  }
  static void BindText(sqlite3_stmt* s, int at, const std::string& text) {
    sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }

  sqlite3* db_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
};

// One pass of save over files files of bytes bytes: into an empty table, or over
// the rows the previous pass stored.
template <bool kOverStored, bool kProject>
void Save(benchmark::State& state, int64_t files, size_t bytes) {
  BenchHost& host = Host();
  host.Exec("DELETE FROM PZB");
  ComPtr<vv::TRevenueInfos> list = RuleFiles(files, bytes);
  RawSaver raw;
  auto pass = [&] {
    host.Db().BeginTrans();
    const bool ok = kProject ? list->SaveRuleFiles("") == 0 : raw.Save(*list);
    host.Db().Commit();
    if (!ok) state.SkipWithError("save failed");
    // The trace the pass left, cleared on both sides: the project's pays for its lines.
    host.ClearTrace();
  };
  if (kOverStored) pass();
  for (auto _ : state) {
    if (!kOverStored) {
      state.PauseTiming();
      host.Exec("DELETE FROM PZB");
      state.ResumeTiming();
    }
    pass();
  }
  host.Exec("DELETE FROM PZB");
  host.ClearTrace();
  state.SetItemsProcessed(state.iterations() * files);
  state.SetBytesProcessed(state.iterations() * files * static_cast<int64_t>(bytes));
}

// --- the list by name ------------------------------------------------------------------

// Names appended through Insert, each found again, then deleted from the end.
void ListProject(benchmark::State& state, int64_t names) {
  Host();
  std::vector<std::string> texts;
  for (int64_t i = 0; i < names; ++i) texts.push_back(Name(i));
  for (auto _ : state) {
    auto list = vv::Make<vv::TRevenueInfos>();
    for (const std::string& name : texts) list->Insert(list->GetCount(), name);
    int64_t found = 0;
    for (const std::string& name : texts) found += list->IndexOf(name);
    while (list->GetCount() > 0) list->Delete(list->GetCount() - 1);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * names);
}

void ListRaw(benchmark::State& state, int64_t names) {
  std::vector<std::string> texts;
  for (int64_t i = 0; i < names; ++i) texts.push_back(Name(i));
  for (auto _ : state) {
    std::vector<ComPtr<vv::IRevenueInfo>> items;
    std::unordered_map<std::string, int> index;
    for (const std::string& name : texts) {
      std::string key = vv::RevenueNameKey(name);
      if (index.count(key)) continue;
      ComPtr<vv::IRevenueInfo> item = vv::Make<vv::TRevenueInfo>();
      item->SetName(name);
      items.push_back(item);
      index.emplace(std::move(key), static_cast<int>(items.size()) - 1);
    }
    int64_t found = 0;
    for (const std::string& name : texts) {
      auto it = index.find(vv::RevenueNameKey(name));
      found += it == index.end() ? -1 : it->second;
    }
    while (!items.empty()) {
      index.erase(vv::RevenueNameKey(items.back()->GetName()));
      items.pop_back();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * names);
}

const bool kRegistered = [] {
  using S = benchmark::State;
  constexpr size_t kSmall = 10 * 1024, kLarge = 1024 * 1024;
  // 21 files of 10 KB and ×10, ×100 as many.
  vvbench::RegisterPair(
      "save_rule_files_10kb", 21, [](S& s, int64_t n) { Save<false, true>(s, n, kSmall); },
      [](S& s, int64_t n) { Save<false, false>(s, n, kSmall); }, 21, benchmark::kMillisecond);
  vvbench::RegisterPair(
      "save_rule_files_10kb_over_stored", 21, [](S& s, int64_t n) { Save<true, true>(s, n, kSmall); },
      [](S& s, int64_t n) { Save<true, false>(s, n, kSmall); }, 21, benchmark::kMillisecond);
  // Files of 1 MB: one, ten and a hundred.
  vvbench::RegisterPair(
      "save_rule_files_1mb", 1, [](S& s, int64_t n) { Save<false, true>(s, n, kLarge); },
      [](S& s, int64_t n) { Save<false, false>(s, n, kLarge); }, 10, benchmark::kMillisecond);
  vvbench::RegisterPair("rule_file_list_by_name", 100, ListProject, ListRaw, 10000);
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
