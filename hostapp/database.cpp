#include "hostapp/database.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "frame/exceptions.h"
#include "frame/text/text.h"
#include "hostapp/datetime_text.h"
#include "hostapp/owner_files.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTransactionRefused =
    "transaction statements are not allowed in a statement text; use BeginTrans, Commit and Rollback";
constexpr const char* kTransactionFailed =
    "the database rolled the open transaction back; end it with Rollback";

// A parameter name without its marker (":NAME", "@NAME", "$NAME").
std::string_view BareName(std::string_view name) {
  if (!name.empty() && (name[0] == ':' || name[0] == '@' || name[0] == '$')) name.remove_prefix(1);
  return name;
}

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

std::string NumberText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

bool ParseInt64(std::string_view s, int64_t& out) {
  s = vv::TrimView(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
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

}  // namespace

// --- the connection --------------------------------------------------------------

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

// --- rows, fields and values ---------------------------------------------------------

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
  void Start(ComPtr<Connection> conn, sqlite3_stmt* s, std::string text, bool kept, int rc) {
    connection = std::move(conn);
    stmt = s;
    sql = std::move(text);
    keep = kept;
    columns = sqlite3_column_count(stmt);
    names.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      const char* n = sqlite3_column_name(stmt, c);
      names.emplace_back(n ? n : "");
    }
    Stepped(rc);
  }
  // Gives the statement back; the rows read so far stay.
  void Finish() {
    if (stepping) connection->RemoveReader(this);
    stepping = false;
    if (!stmt) return;
    if (keep) connection->Keep(sql, stmt);
    else sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  void Stepped(int rc) {
    const bool was = stepping;
    stepping = rc == SQLITE_ROW;
    if (stepping && !was) connection->AddReader(this);
    if (!stepping && was) connection->RemoveReader(this);
    if (rc == SQLITE_DONE) {
      count = current;
    } else if (rc != SQLITE_ROW) {
      error = sqlite3_errmsg(connection->Handle());
      count = current;
    }
  }

  bool Eof() const { return buffered ? current >= count : !stepping; }
  // Past the last row, a step that failed raises its reason: the rows did not
  // all come.
  void Next() {
    if (buffered) {
      if (current < count) ++current;
    } else if (stepping) {
      ++current;
      Stepped(sqlite3_step(stmt));
    }
    if (Eof() && !error.empty()) throw vv::Exception("the query's rows did not all come: " + error);
  }
  void First() {
    if (buffered || current == 0) {
      current = 0;
      return;
    }
    if (!stmt) return;
    sqlite3_reset(stmt);
    current = 0;
    Stepped(sqlite3_step(stmt));
  }
  int RecordCount() {
    if (count < 0 && stmt) {
      // Counted on the statement itself, whose bindings stay across a reset;
      // nothing was written through the connection since the rows opened, or
      // they would be in memory. Then back to the current row.
      int rows = current + 1;
      while (sqlite3_step(stmt) == SQLITE_ROW) ++rows;
      sqlite3_reset(stmt);
      for (int r = 0; r <= current; ++r) sqlite3_step(stmt);
      count = rows;
    }
    return count < 0 ? 0 : count;
  }
  // Reads every row into memory, from the first, the current row staying current.
  void Detach() {
    if (buffered || !stmt) return;
    int rc;
    int read = 0;
    if (current == 0 && stepping) {
      // At the first row nothing lies behind: the rest follows it.
      do {
        Append();
        ++read;
      } while ((rc = sqlite3_step(stmt)) == SQLITE_ROW);
    } else {
      sqlite3_reset(stmt);
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Append();
        ++read;
      }
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(connection->Handle());
    count = read;
    buffered = true;
    Finish();
  }

  int IndexOf(const std::string& name) {
    for (const auto& [given, index] : asked)
      if (given == name) return index;
    int found = -1;
    for (int c = 0; c < columns && found < 0; ++c) {
      const std::string& n = names[static_cast<size_t>(c)];
      if (vv::SameText(n, name)) found = c;
    }
    if (asked.size() < 64) asked.emplace_back(name, found);
    return found;
  }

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
  std::string_view Bytes(int column, int type) const {
    if (buffered) {
      const Cell& cell = At(column);
      return {bytes.data() + cell.offset, cell.size};
    }
    const void* p = type == SQLITE_TEXT
                        ? static_cast<const void*>(sqlite3_column_text(stmt, column))
                        : sqlite3_column_blob(stmt, column);
    const int n = sqlite3_column_bytes(stmt, column);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
  }

 private:
  void Append() {
    for (int c = 0; c < columns; ++c) {
      Cell& cell = cells.emplace_back();
      cell.type = sqlite3_column_type(stmt, c);
      switch (cell.type) {
        case SQLITE_INTEGER:
          cell.i = sqlite3_column_int64(stmt, c);
          break;
        case SQLITE_FLOAT:
          cell.d = sqlite3_column_double(stmt, c);
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const void* p = cell.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, c))
                                                   : sqlite3_column_blob(stmt, c);
          cell.size = static_cast<uint32_t>(sqlite3_column_bytes(stmt, c));
          cell.offset = bytes.size();
          if (cell.size) bytes.append(static_cast<const char*>(p), cell.size);
          break;
        }
        default:
          break;
      }
    }
  }
};

void Connection::DetachReaders() {
  // Detach takes each out of the list.
  while (!readers_.empty()) readers_.back()->Detach();
}

namespace {

using Rows = Database::Rows;

class Value final : public vv::Implements<vv::RefCountedObject, vv::IDBValue> {
 public:
  Value(std::shared_ptr<Rows> rows, int column) : rows_(std::move(rows)), column_(column) {}

  vv::TDateTime AsDateTime() override {
    const int type = rows_->Type(column_);
    switch (type) {
      case SQLITE_INTEGER:
      case SQLITE_FLOAT: {
        const vv::TDateTime dt = type == SQLITE_INTEGER ? static_cast<double>(rows_->Integer(column_)) : rows_->Float(column_);
        if (!vv::IsValidDateTime(dt)) throw vv::EConvertError("a date and time outside the calendar");
        return dt;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        std::string s(rows_->Bytes(column_, type));
        vv::TDateTime dt = 0;
        if (vv::TrimView(s).empty()) return 0;
        if (!TextToDateTime(s, dt)) throw vv::EConvertError("'" + s + "' is not a valid date and time");
        return dt;
      }
      default: return 0;
    }
  }
  int AsInteger() override {
    int64_t v = 0;
    const int type = rows_->Type(column_);
    switch (type) {
      case SQLITE_INTEGER: v = rows_->Integer(column_); break;
      case SQLITE_FLOAT: {
        const double d = rows_->Float(column_);
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) throw vv::ERangeError("number out of range");
        v = std::llround(d);
        break;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        std::string s(rows_->Bytes(column_, type));
        if (!ParseInt64(s, v)) throw vv::EConvertError("'" + s + "' is not a valid integer value");
        break;
      }
      default: return 0;
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw vv::ERangeError("integer out of range: " + std::to_string(v));
    return static_cast<int>(v);
  }
  std::string AsWideString() override { return AsString(); }
  std::string AsString() override {
    const int type = rows_->Type(column_);
    switch (type) {
      case SQLITE_INTEGER: return std::to_string(rows_->Integer(column_));
      case SQLITE_FLOAT: return NumberText(rows_->Float(column_));
      case SQLITE_TEXT:
      case SQLITE_BLOB: return std::string(rows_->Bytes(column_, type));
      default: return {};
    }
  }
  bool IsNull() override { return rows_->Type(column_) == SQLITE_NULL; }

 private:
  std::shared_ptr<Rows> rows_;
  int column_;
};

class Fields final : public vv::Implements<vv::RefCountedObject, vv::IDBFields> {
 public:
  Fields() : rows_(std::make_shared<Rows>()) {}

  // Follows a newly opened result; values handed out before keep the old one.
  void Reset(std::shared_ptr<Rows> rows) {
    rows_ = std::move(rows);
    values_.clear();
    values_.resize(static_cast<size_t>(rows_->columns));
  }
  Rows& Current() { return *rows_; }

  ComPtr<vv::IDBValue> Get(int index) override {
    if (index < 0 || index >= static_cast<int>(values_.size())) vv::RaiseListIndexError(index);
    return ValueOf(index);
  }
  ComPtr<vv::IDBValue> FieldByName(const std::string& name) override {
    int i = rows_->IndexOf(name);
    if (i < 0) throw vv::Exception("field '" + name + "' not found");
    return ValueOf(i);
  }
  int IndexOf(const std::string& name) override { return rows_->IndexOf(name); }

 private:
  // A column's value is made when first asked for, once per result: a query that
  // is only tested for rows makes none.
  ComPtr<vv::IDBValue> ValueOf(int column) {
    ComPtr<Value>& value = values_[static_cast<size_t>(column)];
    if (!value) value = vv::Make<Value>(rows_, column);
    return value;
  }

  std::shared_ptr<Rows> rows_;
  std::vector<ComPtr<Value>> values_;  // none until asked for
};


}  // namespace

// --- parameters and commands -----------------------------------------------------------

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
  Param& Slot(const std::string& name) {
    std::string_view bare = BareName(name);
    for (Param& p : items)
      if (vv::SameText(p.name, bare)) {
        std::string kept = std::move(p.name);
        p = Param();
        p.name = std::move(kept);
        return p;
      }
    Param& p = items.emplace_back();
    p.name = bare;
    return p;
  }
  const Param* Find(std::string_view bare) const {
    for (const Param& p : items)
      if (vv::SameText(p.name, bare)) return &p;
    return nullptr;
  }
};

namespace {

using ParamList = Database::ParamList;

void SetText(ParamList::Param& p, std::string text) {
  p.type = SQLITE_TEXT;
  p.text = std::move(text);
}

// Resolves an Add by its data-type code; a value that does not fit keeps a reason.
void Resolve(ParamList::Param& p, int dataType, const vv::DBVariant& value) {
  // Made only for a failure's reason: most values bind.
  auto where = [&] { return " for parameter :" + p.name; };
  if (std::holds_alternative<std::monostate>(value)) {
    if (dataType != vv::kDBTypeInteger && dataType != vv::kDBTypeText && dataType != vv::kDBTypeDateTime)
      p.error = "unsupported parameter type " + std::to_string(dataType) + where();
    return;  // SQL NULL
  }
  switch (dataType) {
    case vv::kDBTypeInteger:
      if (auto* i = std::get_if<int64_t>(&value)) {
        p.type = SQLITE_INTEGER;
        p.i = *i;
      } else if (auto* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e18) {
          p.type = SQLITE_INTEGER;
          p.i = static_cast<int64_t>(*d);
        } else {
          p.error = "'" + NumberText(*d) + "' is not an integer" + where();
        }
      } else {
        const std::string& s = std::get<std::string>(value);
        if (ParseInt64(s, p.i))
          p.type = SQLITE_INTEGER;
        else
          p.error = "'" + s + "' is not an integer" + where();
      }
      break;
    case vv::kDBTypeText:
      if (auto* i = std::get_if<int64_t>(&value))
        SetText(p, std::to_string(*i));
      else if (auto* d = std::get_if<double>(&value))
        SetText(p, NumberText(*d));
      else
        SetText(p, std::get<std::string>(value));
      break;
    case vv::kDBTypeDateTime: {
      vv::TDateTime dt = 0;
      bool ok = true;
      if (auto* i = std::get_if<int64_t>(&value))
        dt = static_cast<double>(*i);
      else if (auto* d = std::get_if<double>(&value))
        dt = *d;
      else
        ok = TextToDateTime(std::get<std::string>(value), dt);
      std::string text = ok ? DateTimeToText(dt) : std::string();
      if (text.empty())
        p.error = "not a valid date and time" + where();
      else
        SetText(p, std::move(text));
      break;
    }
    default:
      p.error = "unsupported parameter type " + std::to_string(dataType) + where();
  }
}

class Params final : public vv::Implements<vv::RefCountedObject, vv::IDBParams> {
 public:
  void Add(const std::string& name, int dataType, const vv::DBVariant& value) override {
    Resolve(list_.Slot(name), dataType, value);
  }
  void AddText(const std::string& name, std::string text) override { SetText(list_.Slot(name), std::move(text)); }
  void Clear() override { list_.items.clear(); }

  const ParamList& List() const { return list_; }

 private:
  ParamList list_;
};

class Query final : public vv::Implements<vv::RefCountedObject, vv::IDBQuery> {
 public:
  explicit Query(ComPtr<Database> db) : db_(std::move(db)), fields_(vv::Make<Fields>()), params_(vv::Make<Params>()) {}

  std::string GetSQL() override { return sql_; }
  std::string GetLastError() override { return error_; }
  int RecordCount() override {
    Rows& r = fields_->Current();
    return r.stmt || r.buffered ? r.RecordCount() : 0;
  }
  ComPtr<vv::IDBParams> GetParams() override { return params_; }
  ComPtr<vv::IDBFields> GetFields() override { return fields_; }
  void SetSQL(const std::string& sql) override { sql_ = sql; }
  bool Open() override {
    // The old result ends first, so that its statement can serve again.
    fields_->Reset(std::make_shared<Rows>());
    auto rows = std::make_shared<Rows>();
    error_.clear();
    bool ok = db_->Run(sql_, &params_->List(), rows.get(), error_);
    fields_->Reset(ok ? std::move(rows) : std::make_shared<Rows>());
    return ok;
  }
  bool OpenSQL(const std::string& sql) override {
    SetSQL(sql);
    return Open();
  }
  bool Eof() override { return fields_->Current().Eof(); }
  void First() override { fields_->Current().First(); }
  void Next() override { fields_->Current().Next(); }

 private:
  ComPtr<Database> db_;
  ComPtr<Fields> fields_;
  ComPtr<Params> params_;
  std::string sql_;
  std::string error_;
};

class Command final : public vv::Implements<vv::RefCountedObject, vv::IDBCommand> {
 public:
  explicit Command(ComPtr<Database> db) : db_(std::move(db)), params_(vv::Make<Params>()) {}

  std::string GetSQL() override { return sql_; }
  ComPtr<vv::IDBParams> GetParams() override { return params_; }
  std::string GetLastError() override { return error_; }
  void SetSQL(const std::string& sql) override { sql_ = sql; }
  bool Execute() override {
    error_.clear();
    return db_->Run(sql_, &params_->List(), nullptr, error_);
  }
  bool ExecSQL(const std::string& sql) override {
    SetSQL(sql);
    return Execute();
  }

 private:
  ComPtr<Database> db_;
  ComPtr<Params> params_;
  std::string sql_;
  std::string error_;
};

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

// Binds every parameter of stmt by name; false with the reason when one has no
// usable value.
bool Bind(sqlite3_stmt* stmt, const ParamList* params, std::string& error) {
  const int n = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= n; ++i) {
    const char* raw = sqlite3_bind_parameter_name(stmt, i);
    if (!raw) {
      error = "unnamed parameter in statement; parameters are named as :NAME";
      return false;
    }
    std::string_view bare = BareName(raw);
    const ParamList::Param* p = params ? params->Find(bare) : nullptr;
    if (!p) {
      error = std::string("no value for parameter ") + raw;
      return false;
    }
    if (!p->error.empty()) {
      error = p->error;
      return false;
    }
    int rc = SQLITE_OK;
    switch (p->type) {
      case SQLITE_INTEGER: rc = sqlite3_bind_int64(stmt, i, p->i); break;
      case SQLITE_FLOAT: rc = sqlite3_bind_double(stmt, i, p->d); break;
      case SQLITE_TEXT:
        rc = sqlite3_bind_text64(stmt, i, p->text.data(), p->text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      default: rc = sqlite3_bind_null(stmt, i);
    }
    if (rc != SQLITE_OK) {
      error = std::string("cannot bind parameter ") + raw + ": " + sqlite3_errstr(rc);
      return false;
    }
  }
  return true;
}

}  // namespace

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
        if (ReadFile(file, schema)) return true;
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

ComPtr<vv::IDBQuery> Database::NewQuery(vv::IInterface*) { return vv::Make<Query>(ComPtr<Database>(this)); }

ComPtr<vv::IDBCommand> Database::NewCommand(vv::IInterface*) {
  return vv::Make<Command>(ComPtr<Database>(this));
}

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
