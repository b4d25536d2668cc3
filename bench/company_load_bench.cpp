// The company record store's load against the SQLite C API reading the same rows:
// TDKDJManageHelper::LoadCompanies (the joined SELECT, every row into a new host
// company record through the field table, with its traces) against the same
// SELECT prepared, each field-table column found by name once, and every row's
// columns read as text into a plain struct appended to a vector.
//
// The tables are the host's own: its database on a file made with the base
// schema, the columns the library's repair adds, and one company of one
// registration per row, every column of both tables filled.
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "company/dkdj_manage_helper.h"
#include "frame/service_frame.h"
#include "hostapp/database.h"
#include "hostapp/host.h"

namespace {

using vv::ComPtr;

// What the library's repair adds to the company table, as it adds it.
constexpr const char* kRepairColumns =
    "ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0; ALTER TABLE KJYWRXXB ADD REGISTETIME DATETIME";

constexpr size_t kFieldCount = std::size(vv::kCompanyFields);

// A value of column (declared type declType) for company row r, of the kind and
// length the column holds in a real home.
vv::DBVariant ColumnValue(const std::string& column, const std::string& declType, int64_t r, int& dataType) {
  const std::string n = std::to_string(r);
  dataType = vv::kDBTypeText;
  if (column == "KJYWRID") {
    dataType = vv::kDBTypeInteger;
    return r;
  }
  if (column == "KJYWRBM" || column == "KJYWRBM_OLD") return "9131000063" + std::string(8 - std::min<size_t>(8, n.size()), '0') + n;
  if (column == "GXSJ" || column == "REGISTETIME") return "2026-12-27 10:" + std::to_string(10 + r % 50) + ":12";
  if (column == "DJRQ" || column == "DLB_DLFWDQSJ") return "2027-06-30";
  if (declType.rfind("INTEGER", 0) == 0) {
    dataType = vv::kDBTypeInteger;
    return int64_t{column == "YXBZ" ? 1 : r % 2};
  }
  if (declType == "CURRENCY") return std::to_string(1000 + r % 900) + ".50";
  if (column.size() > 2 && column.compare(column.size() - 2, 2, "MC") == 0) return "上海市某某科技有限公司" + n;
  if (column == "DZ") return "上海市浦东新区世纪大道" + n + "号";
  if (column == "DJXH") return "1013100000" + n;
  if (column == "NSRSBH" || column == "DZBSZH") return "91310000MA1K" + n;
  // The rest: codes and short texts, as long as such a column's values run.
  const size_t width = declType.find("(1)") != std::string::npos ? 1 : declType.find("(10)") != std::string::npos ? 6 : 11;
  std::string text = "1" + n;
  text.resize(width, '0');
  return text;
}

// One company of one registration per row, in one transaction, through the host's
// own commands.
void FillCompanies(vvhost::Database& db, int64_t rows) {
  for (const char* table : {"KJYWRXXB", "KJYWRXXBMFB"}) {
    // The table's columns as the schema (and the repair) give them.
    std::vector<std::pair<std::string, std::string>> columns;
    ComPtr<vv::IDBQuery> info = db.NewQuery(nullptr);
    if (!info->OpenSQL(std::string("PRAGMA table_info(") + table + ")")) std::abort();
    for (auto f = info->GetFields(); !info->Eof(); info->Next())
      columns.emplace_back(f->FieldByName("name")->AsString(), f->FieldByName("type")->AsString());
    info = nullptr;
    std::string names, markers;
    for (const auto& [name, type] : columns) {
      names += (names.empty() ? "" : ",") + name;
      markers += (markers.empty() ? ":" : ",:") + name;
    }
    ComPtr<vv::IDBCommand> insert = db.NewCommand(nullptr);
    insert->SetSQL(std::string("INSERT INTO ") + table + "(" + names + ") VALUES(" + markers + ")");
    db.BeginTrans();
    for (int64_t r = 1; r <= rows; ++r) {
      ComPtr<vv::IDBParams> params = insert->GetParams();
      params->Clear();
      for (const auto& [name, type] : columns) {
        int dataType = 0;
        vv::DBVariant value = ColumnValue(name, type, r, dataType);
        params->Add(name, dataType, value);
      }
      if (!insert->Execute()) {
        std::fprintf(stderr, "%s\n", insert->GetLastError().c_str());
        std::abort();
      }
    }
    db.Commit();
  }
}

// The host with a database of each size, for the life of the process.
class BenchHost {
 public:
  BenchHost() {
    host_.Install();
    vv::FrameLoad(nullptr, 0);
  }

  // The database of rows companies, made at first use, as the host's current one.
  vvhost::Database& Use(int64_t rows) {
    ComPtr<vvhost::Database>& db = dbs_[rows];
    if (!db) {
      std::string error;
      db = vvhost::Database::Open(folder_.File("companies" + std::to_string(rows) + ".db"), error);
      if (!db || !db->NewCommand(nullptr)->ExecSQL(kRepairColumns)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
      }
      FillCompanies(*db, rows);
    }
    host_.Global().db = db;
    return *db;
  }
  void ClearTrace() { host_.Debug().ClearLines(); }

 private:
  vvbench::TempFolder folder_;
  vvhost::Host host_;
  std::map<int64_t, ComPtr<vvhost::Database>> dbs_;
};

BenchHost& Host() {
  static BenchHost host;
  return host;
}

// A company as the C API's caller keeps it: the field table's columns as text.
struct PlainCompany {
  std::array<std::string, kFieldCount> values;
};

void LoadProject(benchmark::State& state, int64_t rows) {
  BenchHost& host = Host();
  host.Use(rows);
  auto helper = vv::Make<vv::TDKDJManageHelper>([] { return ComPtr<vv::IKjywrInfos>(); });
  for (auto _ : state) {
    ComPtr<vv::IKjywrInfos> companies;
    if (!helper->LoadCompanies(companies) || companies->GetCount() != rows) state.SkipWithError("load failed");
    state.PauseTiming();
    host.ClearTrace();
    state.ResumeTiming();
  }
  host.ClearTrace();
  state.SetItemsProcessed(state.iterations() * rows);
}

void LoadRaw(benchmark::State& state, int64_t rows) {
  BenchHost& host = Host();
  sqlite3* db = host.Use(rows).Handle();
  for (auto _ : state) {
    std::vector<PlainCompany> companies;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, vv::kLoadCompaniesSQL, -1, &stmt, nullptr) != SQLITE_OK)
      state.SkipWithError("prepare failed");
    // Each column found once per statement: the first of its name, as the store reads it.
    std::array<int, kFieldCount> columns{};
    for (size_t f = 0; f < kFieldCount; ++f) {
      columns[f] = -1;
      for (int c = 0, n = sqlite3_column_count(stmt); c < n && columns[f] < 0; ++c)
        if (sqlite3_stricmp(sqlite3_column_name(stmt, c), vv::kCompanyFields[f].field) == 0) columns[f] = c;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      PlainCompany& company = companies.emplace_back();
      for (size_t f = 0; f < kFieldCount; ++f) {
        const unsigned char* p = sqlite3_column_text(stmt, columns[f]);
        if (p)
          company.values[f].assign(reinterpret_cast<const char*>(p),
                                   static_cast<size_t>(sqlite3_column_bytes(stmt, columns[f])));
      }
    }
    sqlite3_finalize(stmt);
    if (static_cast<int64_t>(companies.size()) != rows) state.SkipWithError("load failed");
    // The same pause as the project's side, so that both carry its cost.
    state.PauseTiming();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

const bool kRegistered = [] {
  vvbench::RegisterPair("load_companies", 100, LoadProject, LoadRaw, 10000, benchmark::kMillisecond);
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
