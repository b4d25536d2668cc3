/*
 * Keeps text settings in one SQLite file, with one table of the same shape for each store. Opening
 * checks or creates the tables first and hands out the owner object only when that succeeded for
 * all of them. The owner builds the stores over its single connection, and their reads and writes
 * end in Run, which fills in the table name, binds the texts and leaves the outcome in the store's
 * last error. A store reaches the connection through its owner, so it must not be used once the
 * owner is gone.
 */
#include "hostapp/settings_store.h"

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <system_error>

#include "frame/text/text.h"
#include "hostapp/owner_files.h"

namespace vvhost {

namespace {

// The stores and their tables, in the order of SettingsKind.
struct StoreTable {
  SettingsKind kind;
  const char* table;
};
// The constructor builds the stores in this order and Store() indexes them by the enum's number,
// so a row and its enumerator have to move together.
constexpr StoreTable kStoreTables[] = {
    {SettingsKind::System, "SYS_SETTINGS"},
    {SettingsKind::User, "USER_SETTINGS"},
    {SettingsKind::SubApp, "SUBAPP_SETTINGS"},
    {SettingsKind::Switches, "SWITCHES"},
};

// Puts table in place of each "%T", because SQL cannot bind a table name as a parameter. "DELETE
// FROM %T" becomes "DELETE FROM SWITCHES" for the switches; a '%' without a 'T' after it, also one
// at the very end, is copied as it is.
std::string WithTable(const std::string& sql, const char* table) {
  std::string out;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '%' && i + 1 < sql.size() && sql[i + 1] == 'T') {
      out += table;
      ++i;
    } else {
      out += sql[i];
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<SettingsStores> SettingsStores::OpenFile(const std::string& path, int flags, std::string& error) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails, and the detailed message hangs on it,
    // so the text is taken before the close. Closing a null handle does nothing.
    error = "cannot open settings " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Another connection's lock is waited for up to 2000 ms before a statement fails as busy.
  sqlite3_busy_timeout(db, 2000);
  return std::unique_ptr<SettingsStores>(new SettingsStores(db));
}

std::unique_ptr<SettingsStores> SettingsStores::OpenExisting(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "the settings file " + path + " is missing";
    return nullptr;
  }
  std::unique_ptr<SettingsStores> stores = OpenFile(path, SQLITE_OPEN_READWRITE, error);
  if (!stores) return nullptr;
  sqlite3* db = stores->db_;
  for (const StoreTable& t : kStoreTables) {
    // SQLite opens a file without reading it, so a file that is no database shows only at the
    // first query. Counting the rows also proves that the table is there.
    const std::string probe = WithTable("SELECT count(*) FROM %T", t.table);
    if (sqlite3_exec(db, probe.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = "the settings file " + path + " is unreadable: " + sqlite3_errmsg(db);
      return nullptr;
    }
  }
  return stores;
}

std::unique_ptr<SettingsStores> SettingsStores::Open(const std::string& path, std::string& error) {
  std::error_code ec;
  const bool inMemory = path == ":memory:";
  // The file is made before SQLite sees it, since SQLite would create it with its own default
  // permissions. ":memory:" names no file and skips this.
  if (!inMemory && !std::filesystem::exists(path, ec) && !CreateOwnerFile(path, error)) return nullptr;
  std::unique_ptr<SettingsStores> stores = OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
  if (!stores) return nullptr;
  sqlite3* db = stores->db_;
  for (const StoreTable& t : kStoreTables) {
    const std::string create = WithTable(
        "CREATE TABLE IF NOT EXISTS %T (SECTION TEXT NOT NULL COLLATE NOCASE, IDENT TEXT NOT NULL COLLATE NOCASE, "
        "VALUE TEXT NOT NULL, PRIMARY KEY (SECTION, IDENT))",
        t.table);
    char* msg = nullptr;
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      error = "cannot open settings " + path + ": " + (msg ? msg : sqlite3_errmsg(db));
      sqlite3_free(msg);
      return nullptr;
    }
  }
  return stores;
}

SettingsStores::SettingsStores(sqlite3* db) : db_(db) {
  // The store's constructor is private to its friend, this class, so make_unique cannot be used.
  for (const StoreTable& t : kStoreTables) stores_.emplace_back(new SettingsStore(*this, t.table));
}

SettingsStores::~SettingsStores() { sqlite3_close_v2(db_); }

SettingsStore& SettingsStores::Store(SettingsKind kind) { return *stores_[static_cast<size_t>(kind)]; }

bool SettingsStore::Run(const std::string& sql, const std::vector<const std::string*>& args,
                        std::vector<std::string>* rows) {
  sqlite3* db = owner_.db_;
  sqlite3_stmt* stmt = nullptr;
  const std::string text = WithTable(sql, table_);
  if (sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    lastError_ = sqlite3_errmsg(db);
    return false;
  }
  // SQLite numbers parameters from 1. SQLITE_STATIC means the texts are not copied: the strings
  // behind args must stay unchanged until the statement is finalized below.
  for (size_t i = 0; i < args.size(); ++i)
    sqlite3_bind_text64(stmt, static_cast<int>(i + 1), args[i]->data(), args[i]->size(), SQLITE_STATIC,
                        SQLITE_UTF8);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    if (rows) {
      // The text is asked for before its length, because the call may convert the value, as for
      // the number in "SELECT 1". A NULL becomes an empty string.
      const char* v = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      rows->emplace_back(v ? std::string(v, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : std::string());
    }
  const bool ok = rc == SQLITE_DONE;
  // Read before the statement is finalized, while the connection still holds this failure's
  // message.
  lastError_ = ok ? std::string() : std::string(sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  return ok;
}

std::string SettingsStore::ReadString(const std::string& section, const std::string& ident,
                                      const std::string& def) {
  std::vector<std::string> rows;
  // A failed query and a missing value both give def; LastError tells them apart, being empty when
  // the value was just missing.
  if (!Run("SELECT VALUE FROM %T WHERE SECTION = ?1 AND IDENT = ?2", {&section, &ident}, &rows) || rows.empty())
    return def;
  return rows.front();
}

bool SettingsStore::ReadBool(const std::string& section, const std::string& ident, bool def) {
  const std::string text = ReadString(section, ident, "");
  if (text == "1" || vv::SameText(text, "true")) return true;
  if (text == "0" || vv::SameText(text, "false")) return false;
  return def;
}

bool SettingsStore::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  // An upsert keeps the row, so the order of first writing stays.
  return Run("INSERT INTO %T (SECTION, IDENT, VALUE) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (SECTION, IDENT) DO UPDATE SET VALUE = excluded.VALUE",
             {&section, &ident, &value}, nullptr);
}

bool SettingsStore::WriteBool(const std::string& section, const std::string& ident, bool value) {
  return WriteString(section, ident, value ? "1" : "0");
}

bool SettingsStore::ValueExists(const std::string& section, const std::string& ident) {
  std::vector<std::string> rows;
  return Run("SELECT 1 FROM %T WHERE SECTION = ?1 AND IDENT = ?2", {&section, &ident}, &rows) && !rows.empty();
}

bool SettingsStore::DeleteKey(const std::string& section, const std::string& ident) {
  return Run("DELETE FROM %T WHERE SECTION = ?1 AND IDENT = ?2", {&section, &ident}, nullptr);
}

bool SettingsStore::EraseSection(const std::string& section) {
  return Run("DELETE FROM %T WHERE SECTION = ?1", {&section}, nullptr);
}

std::vector<std::string> SettingsStore::ReadSection(const std::string& section) {
  std::vector<std::string> rows;
  // A query can fail after some rows have arrived; a partial list is not handed out.
  if (!Run("SELECT IDENT FROM %T WHERE SECTION = ?1 ORDER BY rowid", {&section}, &rows)) rows.clear();
  return rows;
}

std::vector<std::string> SettingsStore::ReadSections() {
  std::vector<std::string> rows;
  // A section ranks by its earliest row: rows A/x, B/y, A/z give A, then B.
  if (!Run("SELECT SECTION FROM %T GROUP BY SECTION ORDER BY min(rowid)", {}, &rows)) rows.clear();
  return rows;
}

}  // namespace vvhost
