/*
 * Steps query results, hands out column values in the form asked for, and resolves and binds the
 * named parameters of queries and commands. Query::Open runs its SQL through Database::Run into a
 * fresh Rows, which Fields and its Values then share, so a Value reads whatever row the shared
 * cursor stands on. Rows reads from the live statement until Detach copies the result into memory,
 * and its accessors branch on which of the two holds. Parameters are turned into SQLite types when
 * added; a value that does not fit is kept as a reason, which Bind reports once a statement names
 * that parameter.
 */
#include "hostapp/database_rows.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "frame/text/text.h"
#include "hostapp/datetime_text.h"

namespace vvhost {

namespace {

// A parameter name without its marker (":NAME", "@NAME", "$NAME").
std::string_view BareName(std::string_view name) {
  // The empty test has to come first, as name[0] of an empty view is out of range. Only one marker
  // goes: "::A" becomes ":A".
  if (!name.empty() && (name[0] == ':' || name[0] == '@' || name[0] == '$')) name.remove_prefix(1);
  return name;
}

// to_chars without a precision writes the shortest form that reads back as the same double,
// whatever the locale: 0.1 gives "0.1" and 5.0 gives "5".
std::string NumberText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// A whole number's decimal form into text.
void AssignDigits(std::string& text, int64_t n) {
  // The longest int64_t, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room here.
  char digits[24];
  text.assign(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Accepts a whole number and nothing else: " +12 " gives 12, while "", "12a", "1.5" and a number
// beyond int64_t give false. After false, out may still have been written ("12a" leaves 12 in it),
// so callers go by the result alone.
bool ParseInt64(std::string_view s, int64_t& out) {
  s = vv::TrimView(s);
  // from_chars takes a minus sign but no plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// --- rows -------------------------------------------------------------------------------

void Database::Rows::Start(ComPtr<Connection> conn, sqlite3_stmt* s, std::string text, bool kept, int rc) {
  // Expects a fresh Rows, since names is appended to. The connection must be in place before
  // Stepped below, which registers this object with it or asks it for the error text.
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

// Can be called twice: the first call clears stepping and stmt, so the destructor after a Detach
// finds nothing left to do. Buffered cells, count and error are untouched, which lets the rows be
// read on after the statement is gone.
void Database::Rows::Finish() {
  if (stepping) connection->RemoveReader(this);
  stepping = false;
  if (!stmt) return;
  // Keep resets the statement and clears its bindings before storing it, so the next run of the
  // same text starts clean of this one's values.
  if (keep) connection->Keep(sql, stmt);
  else sqlite3_finalize(stmt);
  stmt = nullptr;
}

// Takes in the result of a step. The connection is told only when stepping changes, so a Rows
// stands in its reader list at most once, and exactly while a row of the statement is current.
void Database::Rows::Stepped(int rc) {
  const bool was = stepping;
  stepping = rc == SQLITE_ROW;
  if (stepping && !was) connection->AddReader(this);
  if (!stepping && was) connection->RemoveReader(this);
  if (rc == SQLITE_DONE) {
    // current is already one past the last row read: with three rows, the Next that leaves the
    // third sets current to 3 and then meets SQLITE_DONE, so count is 3. An empty result ends with
    // 0.
    count = current;
  } else if (rc != SQLITE_ROW) {
    error = sqlite3_errmsg(connection->Handle());
    count = current;
  }
}

void Database::Rows::Next() {
  if (buffered) {
    if (current < count) ++current;
  } else if (stepping) {
    // Moved on before the step, because Stepped takes current as the row count when the rows end.
    ++current;
    Stepped(sqlite3_step(stmt));
  }
  // Raised only once the cursor is past the last row that did arrive, so the rows before the
  // failure can be read. Further calls of Next at the end raise it again.
  if (Eof() && !error.empty()) throw vv::Exception("the query's rows did not all come: " + error);
}

void Database::Rows::First() {
  // With current at 0 the statement is at its first row, or the result is empty; either way a new
  // step would gain nothing.
  if (buffered || current == 0) {
    current = 0;
    return;
  }
  if (!stmt) return;
  // A reset keeps the bindings, so the query runs again with the same parameters. If the rows had
  // ended, Stepped enters this object in the reader list again.
  sqlite3_reset(stmt);
  current = 0;
  Stepped(sqlite3_step(stmt));
}

int Database::Rows::RecordCount() {
  if (count < 0 && stmt) {
    // Counted on the statement itself, whose bindings stay across a reset;
    // nothing was written through the connection since the rows opened, or
    // they would be in memory. Then back to the current row.
    int rows = current + 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) ++rows;
    // Stepping current + 1 times after the reset lands on the same row again. With five rows and
    // current at 2, the count starts from 3, finds two more, and three steps then return to the
    // third row.
    sqlite3_reset(stmt);
    for (int r = 0; r <= current; ++r) sqlite3_step(stmt);
    count = rows;
  }
  return count < 0 ? 0 : count;
}

// Called on the open readers before a write. Every row is stored, also those already passed,
// because First on a buffered result only sets current to 0 and expects the first row in cells.
void Database::Rows::Detach() {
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
    // Rows already passed were not kept, so the query is read again from its start. current stays
    // as it is: At finds a row by current times columns, so the row at 2 is still the row at 2.
    // This holds only while nothing was written since the rows opened.
    sqlite3_reset(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Append();
      ++read;
    }
  }
  // The error text is fetched before Finish, whose reset of the statement could replace it.
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(connection->Handle());
  count = read;
  buffered = true;
  // Takes this object out of the connection's reader list, so a loop over that list sees it shrink
  // during the call.
  Finish();
}

int Database::Rows::IndexOf(const std::string& name) {
  // Remembers each spelling asked for with its answer, misses (-1) included, so a name looked up
  // for every row is compared with the columns once. The names are fixed after Start, so an answer
  // stays right for the life of the result.
  for (const auto& [given, index] : asked)
    if (given == name) return index;
  int found = -1;
  // Where two columns share a name, the leftmost is the one found.
  for (int c = 0; c < columns && found < 0; ++c) {
    const std::string& n = names[static_cast<size_t>(c)];
    if (vv::SameText(n, name)) found = c;
  }
  // The limit keeps the list short to search; names beyond it are still found, only without being
  // remembered.
  if (asked.size() < 64) asked.emplace_back(name, found);
  return found;
}

// Makes no check of its own for a current row; callers get type from Type, which does. The view
// points into SQLite's memory or the buffer, so it has to be copied before the cursor moves.
std::string_view Database::Rows::Bytes(int column, int type) const {
  if (buffered) {
    const Cell& cell = At(column);
    return {bytes.data() + cell.offset, cell.size};
  }
  const void* p = type == SQLITE_TEXT
                      ? static_cast<const void*>(sqlite3_column_text(stmt, column))
                      : sqlite3_column_blob(stmt, column);
  // Asked after the text or blob call, since that call may convert the value and change its
  // length.
  const int n = sqlite3_column_bytes(stmt, column);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

void Database::Rows::ReadText(int column, std::string& text) const {
  Check();
  if (buffered) {
    const Cell& cell = At(column);
    switch (cell.type) {
      case SQLITE_INTEGER: return AssignDigits(text, cell.i);
      case SQLITE_FLOAT: text = NumberText(cell.d); return;
      case SQLITE_TEXT:
      case SQLITE_BLOB: text.assign(bytes.data() + cell.offset, cell.size); return;
      default: text.clear(); return;
    }
  }
  // The statement's own value, read for its type and its bytes alike: SQLite
  // leaves such a value unguarded, which is safe here as one thread at a time
  // uses a connection.
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  const void* p = nullptr;
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return AssignDigits(text, sqlite3_value_int64(value));
    case SQLITE_FLOAT: text = NumberText(sqlite3_value_double(value)); return;
    case SQLITE_TEXT: p = sqlite3_value_text(value); break;
    case SQLITE_BLOB: p = sqlite3_value_blob(value); break;
    default: text.clear(); return;
  }
  // The size is asked after the bytes, which may have been made just now.
  const int n = sqlite3_value_bytes(value);
  if (p) text.assign(static_cast<const char*>(p), static_cast<size_t>(n));
  else text.clear();
}

void Database::Rows::Append() {
  for (int c = 0; c < columns; ++c) {
    // A new cell has type SQLITE_NULL, and the union member that counts is the one matching its
    // type; a NULL sets none.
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
        // An offset and not a pointer, as bytes may move in memory while later rows are appended.
        cell.offset = bytes.size();
        // A blob of no length comes back from SQLite as a null pointer, so nothing is appended for
        // size 0.
        if (cell.size) bytes.append(static_cast<const char*>(p), cell.size);
        break;
      }
      default:
        break;
    }
  }
}

// --- values and fields ------------------------------------------------------------------

namespace {

using Rows = Database::Rows;

// Holds a column and a share of the rows, not the data: after Next the same object answers for the
// new row, and at the end of the rows reading it raises. The share keeps the rows, and through
// them the connection, alive after the query has gone.
class Value final : public vv::Implements<vv::RefCountedObject, vv::IDBValue, vv::IDBTextValue> {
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
        // Blank text counts as no date and gives 0, like NULL; other text must parse or it raises.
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
        // The limit lies below 2^63 (about 9.22e18), so llround cannot overflow. It rounds halves
        // away from zero: 2.5 gives 3 and -2.5 gives -3. A text "2.5" is not rounded but raises
        // below.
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
    // The stored number may need 64 bits: 3000000000 is read without trouble above but does not
    // fit an int, so it raises instead of being cut.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw vv::ERangeError("integer out of range: " + std::to_string(v));
    return static_cast<int>(v);
  }
  std::string AsWideString() override { return AsString(); }
  void ReadWideString(std::string& text) override { rows_->ReadText(column_, text); }
  std::string AsString() override {
    std::string text;
    rows_->ReadText(column_, text);
    return text;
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
    // Cleared before the resize, since the old entries are bound to the previous rows; with an
    // equal number of columns, resize alone would leave them in place.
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
    // An unknown name raises here, whereas IndexOf answers -1 for it.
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

// --- parameters, queries and commands ---------------------------------------------------

Database::ParamList::Param& Database::ParamList::Slot(const std::string& name) {
  std::string_view bare = BareName(name);
  for (Param& p : items)
    if (vv::SameText(p.name, bare)) {
      // The whole slot is reset, not just its value: an error left by an earlier Add would make
      // Bind refuse the new value too. Adding ":ID" with a bad value and then "ID" with a good one
      // leaves one slot without an error.
      std::string kept = std::move(p.name);
      p = Param();
      p.name = std::move(kept);
      return p;
    }
  // The reference holds until the next name is added, as items may then move; callers fill the
  // slot at once.
  Param& p = items.emplace_back();
  p.name = bare;
  return p;
}

const Database::ParamList::Param* Database::ParamList::Find(std::string_view bare) const {
  for (const Param& p : items)
    if (vv::SameText(p.name, bare)) return &p;
  return nullptr;
}

namespace {

using ParamList = Database::ParamList;

// Relies on a slot just emptied by Slot, since it leaves error as it finds it.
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
    // The slot already has type SQLITE_NULL, so there is nothing to set, and an unsupported type
    // code is refused even for a null.
    return;  // SQL NULL
  }
  switch (dataType) {
    case vv::kDBTypeInteger:
      if (auto* i = std::get_if<int64_t>(&value)) {
        p.type = SQLITE_INTEGER;
        p.i = *i;
      } else if (auto* d = std::get_if<double>(&value)) {
        // Only whole numbers pass: 5.0 binds as 5, while 5.5 gets a reason instead of being
        // rounded. The size limit keeps the cast within int64_t.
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
    // A number is taken as the date value itself and a text is parsed; both are then bound as the
    // text DateTimeToText makes, so one moment is stored alike whichever form it came in.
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
      // An empty text covers both a failed parse and a date DateTimeToText gives no text for.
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
  // fields_ is made once and only re-pointed by Open, so a caller may hold on to GetFields across
  // several opens and see the newest result.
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
    // After a failure the fields get an empty Rows, so Eof answers true and RecordCount 0 instead
    // of showing a half-opened result. The parameters stay for the next Open until they are
    // cleared or replaced.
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
    // Passing no rows lets the text hold several statements, which share this one parameter list.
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

}  // namespace

ComPtr<vv::IDBQuery> NewQueryOf(ComPtr<Database> db) { return vv::Make<Query>(std::move(db)); }

ComPtr<vv::IDBCommand> NewCommandOf(ComPtr<Database> db) { return vv::Make<Command>(std::move(db)); }

bool Bind(sqlite3_stmt* stmt, const Database::ParamList* params, std::string& error) {
  // Goes by the parameters the statement has, not by the list: a value the statement does not name
  // is ignored, even one with an error, so each statement of a longer text takes only what it
  // uses. SQLite numbers them from 1, and a name used twice in a statement has one index.
  const int n = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= n; ++i) {
    const char* raw = sqlite3_bind_parameter_name(stmt, i);
    if (!raw) {
      error = "unnamed parameter in statement; parameters are named as :NAME";
      return false;
    }
    std::string_view bare = BareName(raw);
    const Database::ParamList::Param* p = params ? params->Find(bare) : nullptr;
    if (!p) {
      error = std::string("no value for parameter ") + raw;
      return false;
    }
    // A value that Add could not resolve comes to light here, so a bad parameter shows as a failed
    // run and not as an exception from Add.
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

}  // namespace vvhost
