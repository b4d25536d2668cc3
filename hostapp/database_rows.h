// The inside of the host's database that its two halves share: the connection
// (database.cpp: open, run, statistics, transactions) and the rows, parameters,
// queries and commands it hands out (database_rows.cpp). Only those two files
// include it.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/exceptions.h"
#include "hostapp/database.h"

namespace vvhost {

// Owns the SQLite handle. Transaction statements are refused by the authorizer
// unless the database itself runs them, so that nothing but BeginTrans, Commit and
// Rollback can change the transaction state behind the depth count.
//
// Statements of one whole text are kept for reuse by their text. Queries whose
// rows are still being stepped are known here: before anything writes through
// the connection each reads the rest of its rows into memory, so that what a
// caller reads never depends on what was written since it opened.
class Connection final : public vv::Implements<vv::RefCountedObject, vv::IDBConnection> {
 public:
  // Enough for the statements one road repeats; the oldest kept goes first.
  static constexpr size_t kKeptStatements = 32;

  explicit Connection(sqlite3* db) : db_(db) {
    sqlite3_set_authorizer(db_, &Connection::Authorize, this);
    sqlite3_busy_timeout(db_, 2000);
  }
  ~Connection() override {
    for (auto& kept : kept_) sqlite3_finalize(kept.second);
    sqlite3_close_v2(db_);
  }

  void SetConnectionFlag(bool on) override {
    sqlite3_exec(db_, on ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
  }

  sqlite3* Handle() const { return db_; }
  // Prepares one statement; refused tells whether the authorizer turned a
  // transaction statement away.
  int Prepare(const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail, bool& refused) {
    refused_ = false;
    int rc = sqlite3_prepare_v2(db_, sql, bytes, stmt, tail);
    refused = refused_;
    return rc;
  }
  // A kept statement of exactly this text, taken out of the store; none when
  // none is kept.
  sqlite3_stmt* TakeKept(const std::string& sql) {
    for (size_t i = kept_.size(); i-- > 0;)
      if (kept_[i].first == sql) {
        sqlite3_stmt* stmt = kept_[i].second;
        kept_.erase(kept_.begin() + static_cast<long>(i));
        return stmt;
      }
    return nullptr;
  }
  // Keeps stmt, the whole of text sql, for the next run of that text.
  void Keep(const std::string& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (kept_.size() >= kKeptStatements) {
      sqlite3_finalize(kept_.front().second);
      kept_.erase(kept_.begin());
    }
    kept_.emplace_back(sql, stmt);
  }
  // Runs a transaction-control statement of the database's own.
  int Control(const std::string& sql) {
    DetachReaders();
    allowTransaction_ = true;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    allowTransaction_ = false;
    return rc;
  }

  void AddReader(Database::Rows* rows) { readers_.push_back(rows); }
  void RemoveReader(Database::Rows* rows) {
    for (size_t i = 0; i < readers_.size(); ++i)
      if (readers_[i] == rows) {
        readers_.erase(readers_.begin() + static_cast<long>(i));
        return;
      }
  }
  // Every query still stepping reads the rest of its rows into memory.
  void DetachReaders();

 private:
  static int Authorize(void* self, int action, const char*, const char*, const char*, const char*) {
    auto* c = static_cast<Connection*>(self);
    if ((action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) && !c->allowTransaction_) {
      c->refused_ = true;
      return SQLITE_DENY;
    }
    return SQLITE_OK;
  }

  sqlite3* db_;
  bool allowTransaction_ = false;
  bool refused_ = false;
  std::vector<std::pair<std::string, sqlite3_stmt*>> kept_;  // oldest first
  std::vector<Database::Rows*> readers_;
};

// The rows of one opened query. They are stepped as they are read, straight from
// the statement; once the connection is about to write while rows remain, they
// are read whole into memory (text and blob bytes in one buffer) and served from
// there. The count is found only when asked.
struct Database::Rows {
  struct Cell {
    int type = SQLITE_NULL;
    uint32_t size = 0;
    union {
      int64_t i;
      double d;
      size_t offset;
    };
    Cell() : i(0) {}
  };

  Rows() = default;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  ~Rows() { Finish(); }

  ComPtr<Connection> connection;
  sqlite3_stmt* stmt = nullptr;  // until the rows end with the query
  std::string sql;               // the statement's text, under which it is kept
  bool keep = false;             // whether the statement goes back to the store
  bool stepping = false;         // a row of the statement is current
  bool buffered = false;         // the rows are in memory
  std::vector<std::string> names;
  std::vector<std::pair<std::string, int>> asked;  // names looked for, as given
  std::vector<Cell> cells;                        // row after row, when buffered
  std::string bytes;
  int columns = 0;
  int count = -1;  // -1 until known
  int current = 0;
  std::string error;  // why stepping stopped short, if it did

  // Takes over stmt, whose first step answered rc: SQLITE_ROW or SQLITE_DONE.
  void Start(ComPtr<Connection> conn, sqlite3_stmt* s, std::string text, bool kept, int rc);
  // Gives the statement back; the rows read so far stay.
  void Finish();
  void Stepped(int rc);

  bool Eof() const { return buffered ? current >= count : !stepping; }
  // Past the last row, a step that failed raises its reason: the rows did not
  // all come.
  void Next();
  void First();
  int RecordCount();
  // Reads every row into memory, from the first, the current row staying current.
  void Detach();

  int IndexOf(const std::string& name);

  // The type of column in the current row, and its value of each form.
  void Check() const {
    if (Eof()) throw vv::Exception("no current row: the query is at its end");
  }
  const Cell& At(int column) const {
    return cells[static_cast<size_t>(current) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
  }
  int Type(int column) const {
    Check();
    return buffered ? At(column).type : sqlite3_column_type(stmt, column);
  }
  int64_t Integer(int column) const { return buffered ? At(column).i : sqlite3_column_int64(stmt, column); }
  double Float(int column) const { return buffered ? At(column).d : sqlite3_column_double(stmt, column); }
  // The bytes of a text or blob column, type being what Type answered.
  std::string_view Bytes(int column, int type) const;
  // The column as text into text (a number's decimal form, NULL ""), its type
  // and bytes looked up once.
  void ReadText(int column, std::string& text) const;

 private:
  void Append();
};

// A parameter resolved to what SQLite binds, or the reason it cannot be bound.
struct Database::ParamList {
  struct Param {
    std::string name;  // without its marker
    int type = SQLITE_NULL;
    int64_t i = 0;
    double d = 0;
    std::string text;
    std::string error;
  };
  std::vector<Param> items;

  // The slot of name, emptied (a name given again replaces its value).
  Param& Slot(const std::string& name);
  const Param* Find(std::string_view bare) const;
};

// A new query and a new command that run through db.
ComPtr<vv::IDBQuery> NewQueryOf(ComPtr<Database> db);
ComPtr<vv::IDBCommand> NewCommandOf(ComPtr<Database> db);

// Binds every parameter of stmt by name; false with the reason when one has no
// usable value.
bool Bind(sqlite3_stmt* stmt, const Database::ParamList* params, std::string& error);

}  // namespace vvhost
