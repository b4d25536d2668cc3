// The company record store's load against the SQLite C API reading the same rows:
// TDKDJManageHelper::LoadCompanies (the joined SELECT, every row into a new host
// company record through the field table, with its traces) against the same
// SELECT prepared, each field-table column found by name once, and every row's
// columns read typed into a plain struct appended to a vector: the bare columns
// as integers, the amount as a double, GXSJ read by the plain date reader (what
// does not read is 0, as the store takes it), the rest as text.
//
// The tables are the host's own: its database on a file made with the base
// schema, the columns the library's repair adds, and one company of one
// registration per row, every column of both tables filled. They are analysed as
// a user's home is: once with its first company (the upgrade's ANALYZE), then
// again by the host's statistics check once they have grown.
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

// Companies from..to (one registration each), in one transaction, through the
// host's own commands.
void FillCompanies(vvhost::Database& db, int64_t from, int64_t to) {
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
    for (int64_t r = from; r <= to; ++r) {
      ComPtr<vv::IDBParams> params = insert->GetParams();
      params->Clear();
      for (const auto& [name, type] : columns) {
        const vvbench::ColumnText value = vvbench::CompanyColumnValue(name, type, r);
        if (const int64_t* n = std::get_if<int64_t>(&value))
          params->Add(name, vv::kDBTypeInteger, *n);
        else
          params->Add(name, vv::kDBTypeText, std::get<std::string>(value));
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
      // The home's first start analyses it with one company; the statistics check
      // follows the growth.
      FillCompanies(*db, 1, 1);
      if (!db->NewCommand(nullptr)->ExecSQL("ANALYZE")) std::abort();
      FillCompanies(*db, 2, rows);
      db->RefreshCompanyStatistics();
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

// Where each field-table column lands in the plain struct: the kinds of value and
// how many of each the table holds.
enum class Slot { kNumber, kAmount, kDate, kText };

constexpr Slot SlotOf(const vv::CompanyField& f) {
  if (f.readRule == vv::kUnreadableIsZero) return Slot::kDate;
  if (f.valueType == vv::kBareValue) return Slot::kNumber;
  if (f.valueType == vv::kAmountValue) return Slot::kAmount;
  return Slot::kText;
}

constexpr size_t CountOf(Slot slot) {
  size_t n = 0;
  for (const vv::CompanyField& f : vv::kCompanyFields) n += SlotOf(f) == slot;
  return n;
}

// A company as the C API's caller keeps it: each column in a member of its type.
struct PlainCompany {
  std::array<int64_t, CountOf(Slot::kNumber)> numbers{};
  std::array<double, CountOf(Slot::kAmount) + CountOf(Slot::kDate)> floats{};
  std::array<std::string, CountOf(Slot::kText)> texts;
};

void LoadProject(benchmark::State& state, int64_t rows) {
  BenchHost& host = Host();
  host.Use(rows);
  auto helper = vv::Make<vv::TDKDJManageHelper>([] { return ComPtr<vv::IKjywrInfos>(); });
  for (auto _ : state) {
    ComPtr<vv::IKjywrInfos> companies;
    if (!helper->LoadCompanies(companies) || companies->GetCount() != rows) state.SkipWithError("load failed");
    host.ClearTrace();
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
    // Each column found once per statement: the first of its name, as the store
    // reads it, with the member it goes to.
    struct Column {
      int column = -1;
      Slot slot;
      size_t at;
    };
    std::array<Column, kFieldCount> columns{};
    size_t next[4] = {};
    for (size_t f = 0; f < kFieldCount; ++f) {
      Column& c = columns[f];
      c.slot = SlotOf(vv::kCompanyFields[f]);
      c.at = c.slot == Slot::kDate ? CountOf(Slot::kAmount) + next[2]++ : next[static_cast<int>(c.slot)]++;
      for (int i = 0, n = sqlite3_column_count(stmt); i < n && c.column < 0; ++i)
        if (sqlite3_stricmp(sqlite3_column_name(stmt, i), vv::kCompanyFields[f].field) == 0) c.column = i;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      PlainCompany& company = companies.emplace_back();
      for (const Column& c : columns) {
        if (c.column < 0) continue;
        switch (c.slot) {
          case Slot::kNumber: company.numbers[c.at] = sqlite3_column_int64(stmt, c.column); break;
          case Slot::kAmount: company.floats[c.at] = sqlite3_column_double(stmt, c.column); break;
          case Slot::kDate: {
            const unsigned char* p = sqlite3_column_text(stmt, c.column);
            double days = 0;
            if (p && !vvbench::PlainDateTime(reinterpret_cast<const char*>(p), days)) days = 0;
            company.floats[c.at] = days;
            break;
          }
          case Slot::kText: {
            const unsigned char* p = sqlite3_column_text(stmt, c.column);
            if (p)
              company.texts[c.at].assign(reinterpret_cast<const char*>(p),
                                         static_cast<size_t>(sqlite3_column_bytes(stmt, c.column)));
            break;
          }
        }
      }
    }
    sqlite3_finalize(stmt);
    if (static_cast<int64_t>(companies.size()) != rows) state.SkipWithError("load failed");
    // The same clearing as the project's side, so that both carry its cost.
    host.ClearTrace();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

const bool kRegistered = [] {
  vvbench::RegisterPair("load_companies", 100, LoadProject, LoadRaw, 10000, benchmark::kMillisecond);
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
