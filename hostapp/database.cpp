#include "hostapp/database.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "frame/exceptions.h"
#include "hostapp/database_rows.h"
#include "hostapp/owner_files.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTransactionRefused =
    "transaction statements are not allowed in a statement text; use BeginTrans, Commit and Rollback";
constexpr const char* kTransactionFailed =
    "the database rolled the open transaction back; end it with Rollback";

// True when the rest of a statement text holds only blanks, semicolons and comments.
bool OnlyTrailer(const char* p, const char* end) {
  while (p < end) {
    if (*p == ';' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      ++p;
    } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
      while (p < end && *p != '\n') ++p;
    } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
      p += 2;
      while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) ++p;
      p = p + 1 < end ? p + 2 : end;
    } else {
      return false;
    }
  }
  return true;
}

// One open Database per file in this process.
std::mutex g_openMutex;
std::map<std::string, Database*>& OpenDatabases() {
  static std::map<std::string, Database*> open;
  return open;
}

std::string RegistryKey(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path : p.string();
}

// Finalizes a statement on every way out, or keeps it for the next run of its
// text when it is the whole of that text.
struct Statement {
  Connection* connection;
  const std::string* sql;
  sqlite3_stmt* stmt = nullptr;
  bool keep = false;
  Statement(Connection* c, const std::string* text) : connection(c), sql(text) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    if (!stmt) return;
    if (keep) connection->Keep(*sql, stmt);
    else sqlite3_finalize(stmt);
  }
};

}  // namespace

void Connection::DetachReaders() {
  // Detach takes each out of the list.
  while (!readers_.empty()) readers_.back()->Detach();
}

// --- the database ---------------------------------------------------------------------

Database::Database(Key, ComPtr<Connection> connection, std::string path, std::string key, bool created)
    : connection_(std::move(connection)), path_(std::move(path)), key_(std::move(key)), created_(created) {}

Database::~Database() {
  std::lock_guard<std::mutex> lock(g_openMutex);
  auto& open = OpenDatabases();
  auto it = open.find(key_);
  if (it != open.end() && it->second == this) open.erase(it);
}

ComPtr<Database> Database::Open(const std::string& path, std::string& error) {
  return OpenWith(
      path, [](const std::string&, std::string& schema, std::string&) {
        schema = BaseSchema();
        return true;
      },
      "", error);
}

ComPtr<Database> Database::Open(const std::string& path, const std::string& schemaPath,
                                std::string& error) {
  return OpenWith(
      path, [](const std::string& file, std::string& schema, std::string& why) {
        std::string reason;
        if (ReadWholeFile(file, schema, reason)) return true;
        why = "cannot read the schema file " + file;
        return false;
      },
      schemaPath, error);
}

ComPtr<Database> Database::OpenWith(const std::string& path,
                                    bool (*readSchema)(const std::string& source, std::string& schema,
                                                       std::string& error),
                                    const std::string& source, std::string& error) {
  std::lock_guard<std::mutex> lock(g_openMutex);
  const std::string key = RegistryKey(path);
  auto& open = OpenDatabases();
  if (auto it = open.find(key); it != open.end() && it->second->RefCount() > 0)
    return ComPtr<Database>(it->second);

  std::error_code ec;
  const bool isNew = !fs::exists(path, ec) || fs::file_size(path, ec) == 0;
  std::string schema;
  if (isNew && !readSchema(source, schema, error)) return nullptr;

  // A new file is the owner's alone; SQLite gives its journals the file's mode.
  if (path != ":memory:" && !fs::exists(path, ec) && !CreateOwnerFile(path, error)) return nullptr;
  sqlite3* raw = nullptr;
  // One connection serves one thread at a time (the host's): SQLite need not lock
  // it at every call.
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open database " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_close_v2(raw);
    return nullptr;
  }
  auto connection = vv::Make<Connection>(raw);

  // A file that is no database fails here, not at the first statement.
  if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = "cannot open database " + path + ": " + sqlite3_errmsg(raw);
    return nullptr;
  }
  if (isNew) {
    // The base tables come whole or not at all; a half-made file would never get
    // its schema again.
    char* msg = nullptr;
    connection->Control("BEGIN");
    rc = sqlite3_exec(raw, schema.c_str(), nullptr, nullptr, &msg);
    if (rc == SQLITE_OK) rc = connection->Control("COMMIT");
    if (rc != SQLITE_OK) {
      error = "cannot create the tables of " + path + ": " + (msg ? msg : sqlite3_errmsg(raw));
      sqlite3_free(msg);
      connection->Control("ROLLBACK");
      connection = nullptr;
      fs::remove(path, ec);
      return nullptr;
    }
  }
  auto db = vv::Make<Database>(Key{}, std::move(connection), path, key, isNew);
  open[key] = db.get();
  db->RefreshCompanyStatistics();
  return db;
}

sqlite3* Database::Handle() const { return connection_->Handle(); }

ComPtr<vv::IDBConnection> Database::GetConnection() { return connection_; }

std::string Database::GetLastError() { return lastError_; }

ComPtr<vv::IDBQuery> Database::NewQuery(vv::IInterface*) { return NewQueryOf(ComPtr<Database>(this)); }

ComPtr<vv::IDBCommand> Database::NewCommand(vv::IInterface*) { return NewCommandOf(ComPtr<Database>(this)); }

bool Database::TableExists(const std::string& name) {
  Statement s{connection_.get(), nullptr};
  bool refused = false;
  if (connection_->Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", -1,
                           &s.stmt, nullptr, refused) != SQLITE_OK) {
    lastError_ = sqlite3_errmsg(Handle());
    return false;
  }
  sqlite3_bind_text64(s.stmt, 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
  return sqlite3_step(s.stmt) == SQLITE_ROW;
}

bool Database::Run(const std::string& sql, const ParamList* params, Rows* rows, std::string& error) {
  auto fail = [&](std::string reason) {
    error = std::move(reason);
    lastError_ = error;
    return false;
  };
  if (failed_) return fail(kTransactionFailed);
  sqlite3* db = Handle();
  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  bool ranOne = false;
  // A text that ran before as one statement is at hand, prepared.
  sqlite3_stmt* kept = connection_->TakeKept(sql);
  while (kept || p < end) {
    Statement s{connection_.get(), &sql};
    const char* tail = end;
    if (kept) {
      s.stmt = std::exchange(kept, nullptr);
      s.keep = true;
    } else {
      bool refused = false;
      if (connection_->Prepare(p, static_cast<int>(end - p), &s.stmt, &tail, refused) != SQLITE_OK)
        return fail(refused ? kTransactionRefused : sqlite3_errmsg(db));
      s.keep = s.stmt && !ranOne && p == sql.data() && OnlyTrailer(tail, end);
    }
    p = tail;
    if (!s.stmt) continue;  // blanks or a comment
    if (rows && (ranOne || !OnlyTrailer(tail, end))) return fail("a query runs exactly one statement");
    ranOne = true;
    if (!Bind(s.stmt, params, error)) return fail(error);
    if (!sqlite3_stmt_readonly(s.stmt)) connection_->DetachReaders();
    int rc = sqlite3_step(s.stmt);
    if (rows && (rc == SQLITE_ROW || rc == SQLITE_DONE)) {
      rows->Start(connection_, std::exchange(s.stmt, nullptr), sql, s.keep, rc);
      continue;
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_DONE) {
      std::string reason = sqlite3_errmsg(db);
      MarkIfRolledBack();
      if (failed_) failedReason_ = reason;
      return fail(reason);
    }
  }
  if (rows && !ranOne) return fail("no statement to run");
  return true;
}

// --- statistics -------------------------------------------------------------------------

namespace {

// The one number a query of one row and column answers; false when it has none.
bool CountOf(sqlite3* db, const char* sql, int64_t& count) {
  sqlite3_stmt* stmt = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
      sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
    count = sqlite3_column_int64(stmt, 0);
    found = true;
  }
  sqlite3_finalize(stmt);
  return found;
}

}  // namespace

bool Database::RefreshCompanyStatistics() {
  constexpr int64_t kAtLeastMore = 100;
  struct Table {
    const char* stored;  // the rows sqlite_stat1 records: the first figure of each of its rows
    const char* count;
  };
  constexpr Table kTables[] = {
      {"SELECT MAX(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = 'KJYWRXXB'", "SELECT COUNT(*) FROM KJYWRXXB"},
      {"SELECT MAX(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = 'KJYWRXXBMFB'",
       "SELECT COUNT(*) FROM KJYWRXXBMFB"},
  };
  if (failed_ || !TableExists("sqlite_stat1")) return true;
  bool due = false;
  for (const Table& t : kTables) {
    int64_t stored = 0, rows = 0;
    if (!CountOf(Handle(), t.stored, stored) || !CountOf(Handle(), t.count, rows)) continue;
    due = due || (rows >= 2 * stored && rows >= stored + kAtLeastMore);
  }
  if (!due) return true;
  std::string error;
  return Run("ANALYZE KJYWRXXB; ANALYZE KJYWRXXBMFB", nullptr, nullptr, error);
}

// --- transactions -------------------------------------------------------------------

std::string Database::SavepointName() const { return "vv_sp" + std::to_string(depth_ - 1); }

bool Database::Control(const std::string& sql) {
  if (connection_->Control(sql) == SQLITE_OK) return true;
  lastError_ = sql + ": " + sqlite3_errmsg(Handle());
  return false;
}

void Database::MarkIfRolledBack() {
  if (depth_ > 0 && sqlite3_get_autocommit(Handle())) failed_ = true;
}

void Database::EndFailedLevel() {
  if (--depth_ > 0) return;
  failed_ = false;
  failedReason_.clear();
  if (!sqlite3_get_autocommit(Handle())) Control("ROLLBACK");
  RunTransactionEndActions();
}

void Database::AtTransactionEnd(std::function<void()> action) {
  if (depth_ == 0) {
    action();
    return;
  }
  atTransactionEnd_.push_back(std::move(action));
}

void Database::RunTransactionEndActions() {
  std::vector<std::function<void()>> actions;
  actions.swap(atTransactionEnd_);
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) (*it)();  // undone in reverse
}

void Database::Raise(const std::string& what) {
  lastError_ = what;
  throw vv::Exception(what);
}

void Database::BeginTrans() {
  if (failed_) Raise(std::string("cannot begin a transaction: ") + kTransactionFailed);
  ++depth_;
  if (!Control(depth_ == 1 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT " + SavepointName())) {
    --depth_;
    Raise("cannot begin a transaction: " + lastError_);
  }
}

void Database::Commit() {
  if (depth_ == 0) Raise("Commit without an open transaction");
  if (failed_) {
    std::string reason = failedReason_;
    EndFailedLevel();
    Raise("cannot commit: the database rolled the transaction back (" + reason + ")");
  }
  if (depth_ > 1) {
    const std::string name = SavepointName();
    if (!Control("RELEASE " + name)) {
      std::string reason = lastError_;
      if (Control("ROLLBACK TO " + name)) Control("RELEASE " + name);
      --depth_;
      MarkIfRolledBack();
      Raise("cannot commit: " + reason);
    }
    --depth_;
    return;
  }
  if (!Control("COMMIT")) {
    std::string reason = lastError_;
    // Nothing stays half-written and no transaction stays open behind the count.
    if (!sqlite3_get_autocommit(Handle())) Control("ROLLBACK");
    depth_ = 0;
    RunTransactionEndActions();
    Raise("cannot commit: " + reason);
  }
  depth_ = 0;
  RunTransactionEndActions();
}

void Database::Rollback() {
  if (depth_ == 0) return;
  if (failed_) {
    EndFailedLevel();
    return;
  }
  if (depth_ > 1) {
    const std::string name = SavepointName();
    bool ok = Control("ROLLBACK TO " + name) && Control("RELEASE " + name);
    --depth_;
    if (!ok) MarkIfRolledBack();
    return;
  }
  Control("ROLLBACK");
  depth_ = 0;
  RunTransactionEndActions();
}

bool Database::InTransaction() { return depth_ > 0; }

}  // namespace vvhost
