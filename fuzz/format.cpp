// Format and FormatSQL. Piece 1: a format; each further line one argument, its
// first character the kind ('i' integer, 'f' float, anything else text). Every %q
// value must come back from SQLite as exactly one literal holding the same bytes.
#include <sqlite3.h>

#include <charconv>
#include <cstdlib>

#include "frame/exceptions.h"
#include "frame/text/format.h"
#include "fuzz/fuzz_support.h"

namespace {

// The first character is dropped for text as well: "i12" gives the integer 12, "f1.5" the float
// 1.5 and "xab" the text "ab". An empty line gives an empty text.
vv::FormatArgs ArgsOf(const std::vector<std::string>& lines) {
  vv::FormatArgs args;
  for (const std::string& line : lines) {
    const std::string value = line.empty() ? "" : line.substr(1);
    if (!line.empty() && line[0] == 'i') {
      int64_t n = 0;
      // n stays 0 when no number can be read or it overflows; "i12x" still gives 12.
      std::from_chars(value.data(), value.data() + value.size(), n);
      args.emplace_back(n);
    } else if (!line.empty() && line[0] == 'f') {
      args.emplace_back(std::strtod(value.c_str(), nullptr));
    } else {
      args.emplace_back(value);
    }
  }
  return args;
}

// text through "SELECT %q": one statement, one row, one column, the same bytes.
void CheckLiteral(sqlite3* db, const std::string& text) {
  std::string sql;
  try {
    sql = vv::FormatSQL("SELECT %q", {text});
  } catch (const vv::EFormatError&) {
    // A NUL byte is the one accepted reason for a refusal.
    if (text.find('\0') == std::string::npos) vvfuzz::Fail("a text without NUL refused as a literal");
    return;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // SQLite answers OK with a null statement for SQL that holds nothing to run, hence the second
  // test.
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK || !stmt)
    vvfuzz::Fail("a quoted literal does not prepare: " + sql);
  // tail points behind the first statement; anything left there means that the value broke out of
  // its quotes.
  if (*tail != '\0') vvfuzz::Fail("a quoted literal left a second statement: " + sql);
  if (sqlite3_column_count(stmt) != 1 || sqlite3_step(stmt) != SQLITE_ROW)
    vvfuzz::Fail("a quoted literal is not one value: " + sql);
  // The text is fetched before its byte count, since fetching may convert the value and so change
  // the count.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  const std::string back(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  if (back != text) vvfuzz::Fail("a quoted literal came back changed: " + sql);
  if (sqlite3_step(stmt) != SQLITE_DONE) vvfuzz::Fail("a quoted literal gave a second row: " + sql);
  sqlite3_finalize(stmt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Opened once and shared by all inputs; the statements run on it only select a literal.
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open(":memory:", &d) != SQLITE_OK) vvfuzz::Fail("no in-memory database");
    return d;
  }();
  // One format and at most eight arguments; the last piece takes the whole rest, line breaks
  // included.
  std::vector<std::string> lines = vvfuzz::Pieces(vvfuzz::AsText(data, size), 9);
  const std::string fmt = lines[0];
  // Pieces fills up to nine entries, so empty ones at the end are dropped, or every format would
  // get eight arguments. An empty line between others stays an argument.
  lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const vv::FormatArgs args = ArgsOf(lines);
  try {
    (void)vv::Format(fmt, args);
  } catch (const vv::EFormatError&) {
  }
  // A try of its own, so that a format refused above still reaches FormatSQL.
  try {
    (void)vv::FormatSQL(fmt, args);
  } catch (const vv::EFormatError&) {
  }
  for (const vv::FormatArg& a : args)
    if (a.kind() == vv::FormatArg::Kind::kText) CheckLiteral(db, a.text());
  // The whole input is tried as well, which brings line breaks into a literal even when no
  // argument is text.
  CheckLiteral(db, std::string(vvfuzz::AsText(data, size)));
  return 0;
}
