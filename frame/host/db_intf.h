// The host's local database. The library reaches it only through IDBMechanism;
// queries and commands are made by it and run on its one connection.
//
// Texts are UTF-8 std::string, but the database never transcodes: AsString,
// AsWideString and AddText carry the bytes exactly as stored or given (rule files
// hold GBK bytes, rule groups UTF-8). Date-times are stored as the text
// "yyyy-mm-dd hh:nn:ss" in whole seconds and read back as TDateTime.
//
// Failures of Open, OpenSQL, Execute and ExecSQL answer False and leave the reason
// in the object's GetLastError (and the database's); they never raise. The only
// operations that raise are BeginTrans and Commit, which have no result to carry
// a failure, value reads that have no answer (no current row, a column that is
// not there, text that does not read as the value asked for), and Next when the
// rows stop short of their end.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "frame/com.h"
#include "frame/text/dates.h"

namespace vv {

// The parameter data-type codes of IDBParams::Add.
inline constexpr int kDBTypeInteger = 2;
inline constexpr int kDBTypeText = 6;
inline constexpr int kDBTypeDateTime = 11;

// A parameter value: none (SQL NULL), an integer, a number (a TDateTime for the
// date-time type) or a text.
using DBVariant = std::variant<std::monostate, int64_t, double, std::string>;

// The connection the database runs on.
struct IDBConnection : IInterface {
  static constexpr Guid kIID = "{E048E2E4-AF6E-41E4-A698-41B0BBD8E224}"_guid;
  using Parent = IInterface;

  // True lets the connection write without waiting for the disk after each
  // transaction (synchronous writes off); False puts the safe default back.
  virtual void SetConnectionFlag(bool on) = 0;
};

// One column of the current row of a query.
struct IDBValue : IInterface {
  static constexpr Guid kIID = "{70EDEDC9-EA37-4B76-8B7C-56780C0B186A}"_guid;
  using Parent = IInterface;

  // The value as a date-time: stored text read as "yyyy-mm-dd[ hh:nn[:ss]]", a
  // number as it stands; NULL gives 0. Text that is no date raises EConvertError.
  virtual TDateTime AsDateTime() = 0;
  // The value as an integer: a number rounded to the nearest, decimal text read;
  // NULL gives 0. Text that is no integer raises EConvertError.
  virtual int AsInteger() = 0;
  // The stored bytes of a text or blob, the decimal form of a number; NULL gives "".
  virtual std::string AsWideString() = 0;
  // The same bytes as AsWideString, never transcoded.
  virtual std::string AsString() = 0;
  // True when the column is SQL NULL.
  virtual bool IsNull() = 0;
};

// What a host's column value may offer beside IDBValue (asked for by
// QueryInterface; a value without it is read through AsWideString): its text read
// into a text of the caller's, whose storage is reused, so that a reader of many
// values makes no new text for each.
struct IDBTextValue : IInterface {
  static constexpr Guid kIID = "{FA2483B1-CB75-400D-B24A-BF0F1F086237}"_guid;
  using Parent = IInterface;

  // AsWideString's text into text.
  virtual void ReadWideString(std::string& text) = 0;
};

// value's AsWideString text into text, through reader (value's IDBTextValue, or
// none where it offers none).
inline void ReadWideStringOf(IDBValue& value, IDBTextValue* reader, std::string& text) {
  if (reader)
    reader->ReadWideString(text);
  else
    text = value.AsWideString();
}

// The columns of a query's current row. The object follows the query: after
// Next or First its values are those of the new current row.
struct IDBFields : IInterface {
  static constexpr Guid kIID = "{2B8FDA3D-5C33-4FF7-AEBF-3AF7BAA88954}"_guid;
  using Parent = IInterface;

  // The column at index (0 to column count-1); an index outside raises EListError.
  virtual ComPtr<IDBValue> Get(int index) = 0;
  // The first column of that name, letter case ignored; a missing name raises.
  virtual ComPtr<IDBValue> FieldByName(const std::string& name) = 0;
  // The index of the first column of that name, letter case ignored; -1 when none.
  virtual int IndexOf(const std::string& name) = 0;
};

struct IDBParams;

// A statement whose rows are read as the query moves through them; what was
// written through the database after it opened is never seen in them.
struct IDBQuery : IInterface {
  static constexpr Guid kIID = "{D64B6306-C575-40B1-87C4-C719AC9CDB02}"_guid;
  using Parent = IInterface;

  // The statement text last set or opened.
  virtual std::string GetSQL() = 0;
  // The reason of the last failed Open, empty after a success.
  virtual std::string GetLastError() = 0;
  // The number of rows of the open result; 0 before a successful Open.
  virtual int RecordCount() = 0;
  // The query's named parameters, bound at every Open (as IDBCommand's).
  virtual ComPtr<IDBParams> GetParams() = 0;
  // The current row's columns (one object for the query's lifetime).
  virtual ComPtr<IDBFields> GetFields() = 0;
  // Sets the statement text; the result stays as it was until the next Open.
  virtual void SetSQL(const std::string& sql) = 0;
  // Runs the one statement, its rows in the order the SQL gives, with the first
  // row current. True when the statement ran; on False the result is empty and
  // the reason is in GetLastError. Never raises.
  virtual bool Open() = 0;
  // SetSQL and Open in one step.
  virtual bool OpenSQL(const std::string& sql) = 0;
  // True after the last row and for an empty or unopened result.
  virtual bool Eof() = 0;
  // Makes the first row current.
  virtual void First() = 0;
  // Moves to the next row; past the last row Eof becomes True and stays so. A
  // row that cannot be read (the database failing under the query) raises.
  virtual void Next() = 0;
};

// Named parameters of a command, written with a leading colon in the SQL (":LXSM").
// Names compare with letter case ignored; a name given again replaces its value.
// A name that occurs several times in a statement is bound at every occurrence.
struct IDBParams : IInterface {
  static constexpr Guid kIID = "{104B08BE-B6CC-4AA9-9330-CD0BE1C2AB4C}"_guid;
  using Parent = IInterface;

  // A value of dataType kDBTypeInteger (2), kDBTypeText (6) or kDBTypeDateTime (11)
  // (a TDateTime, stored as "yyyy-mm-dd hh:nn:ss"). A value that does not fit its
  // type, or another type code, makes the next Execute fail with the reason.
  virtual void Add(const std::string& name, int dataType, const DBVariant& value) = 0;
  // A long text value, bound as its bytes (taken over, not copied again).
  virtual void AddText(const std::string& name, std::string text) = 0;
  // Removes every parameter.
  virtual void Clear() = 0;
};

// Statements that change the database.
struct IDBCommand : IInterface {
  static constexpr Guid kIID = "{7CAC8A44-B42A-46E3-AEAF-F0019E85550B}"_guid;
  using Parent = IInterface;

  // The statement text last set or run.
  virtual std::string GetSQL() = 0;
  // The command's parameters, bound to each statement of the text that uses them.
  virtual ComPtr<IDBParams> GetParams() = 0;
  // The reason of the last failed Execute or ExecSQL, empty after a success.
  virtual std::string GetLastError() = 0;
  virtual void SetSQL(const std::string& sql) = 0;
  // Runs the statements of the text, separated by ";", in order. True when all
  // ran; on False the statements before the failing one stay applied (inside an
  // open transaction the caller rolls them back). Transaction statements (BEGIN,
  // COMMIT, SAVEPOINT, RELEASE, ROLLBACK) are refused: transactions belong to
  // IDBMechanism. Never raises.
  virtual bool Execute() = 0;
  // SetSQL and Execute in one step.
  virtual bool ExecSQL(const std::string& sql) = 0;
};

struct IDBMechanism : IInterface {
  static constexpr Guid kIID = "{0A375635-B6CB-4859-8E08-AD839F88BF38}"_guid;
  using Parent = IInterface;

  // The connection the database runs on.
  virtual ComPtr<IDBConnection> GetConnection() = 0;
  // The reason of the last failure of any query, command or transaction step.
  virtual std::string GetLastError() = 0;
  // A new query or command on this database; the library always passes none.
  virtual ComPtr<IDBQuery> NewQuery(IInterface* owner) = 0;
  virtual ComPtr<IDBCommand> NewCommand(IInterface* owner) = 0;
  // True when a table of that name (letter case ignored) exists.
  virtual bool TableExists(const std::string& name) = 0;
  // Begins a transaction, or a nested one inside an open transaction: an inner
  // Rollback undoes only the inner work, an outer Rollback undoes all of it.
  // Raises vv::Exception when it cannot begin (also inside a failed transaction).
  virtual void BeginTrans() = 0;
  // Ends the innermost transaction keeping its work (the outermost writes it to
  // the database). Raises vv::Exception when there is none, when the transaction
  // failed (the database rolled it back by itself) or when the work cannot be
  // written; the transaction is ended and its work undone in each of these cases.
  virtual void Commit() = 0;
  // Ends the innermost transaction undoing its work; without a transaction it
  // does nothing. Never raises.
  virtual void Rollback() = 0;
  // True while a transaction is open, at any depth.
  virtual bool InTransaction() = 0;
};

}  // namespace vv
