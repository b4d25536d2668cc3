// The host's database over SQLite: one connection per database file, queries
// read whole, named parameters, several statements per command and nested
// transactions through savepoints. The contracts are those of frame/host/db_intf.h;
// this header adds what the host and its tests see.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/com.h"
#include "frame/host/db_intf.h"

struct sqlite3;

namespace vvhost {

using vv::ComPtr;

class Connection;

// The base schema the host runs on a new database file: hostapp/schema.sql,
// carried inside the program (built into it at build time).
std::string_view BaseSchema();

class Database final : public vv::Implements<vv::RefCountedObject, vv::IDBMechanism> {
  struct Key {};  // only Open makes a Database

 public:
  // Opens the database file at path. A file that does not exist yet (or is
  // empty) is created and the base schema (or the statements of the file
  // schemaPath) run on it in one transaction; when they fail the new file is
  // removed again. A database already open in this process under the same path
  // is answered as it is, so that one file has one connection. None, with the
  // reason in error, when the file cannot be opened or is no database.
  static ComPtr<Database> Open(const std::string& path, std::string& error);
  static ComPtr<Database> Open(const std::string& path, const std::string& schemaPath,
                               std::string& error);

  Database(Key, ComPtr<Connection> connection, std::string path, std::string key, bool created);
  // Open with the schema's text from readSchema, asked only for a new file;
  // false from it with the reason in error fails the open.
  static ComPtr<Database> OpenWith(const std::string& path,
                                   bool (*readSchema)(const std::string& source, std::string& schema,
                                                      std::string& error),
                                   const std::string& source, std::string& error);
  ~Database() override;

  ComPtr<vv::IDBConnection> GetConnection() override;
  std::string GetLastError() override;
  ComPtr<vv::IDBQuery> NewQuery(vv::IInterface* owner) override;
  ComPtr<vv::IDBCommand> NewCommand(vv::IInterface* owner) override;
  bool TableExists(const std::string& name) override;
  // The outermost transaction begins as a writer (BEGIN IMMEDIATE): a second
  // process on the file waits the busy timeout for it at the begin, instead of
  // taking a read lock that can never become the write lock it needs (SQLITE_BUSY
  // that no timeout waits for). A transaction inside it is a savepoint.
  void BeginTrans() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() override;

  // --- the host's side -------------------------------------------------------
  const std::string& Path() const { return path_; }
  // True when this database was created (and its schema run) by Open.
  bool Created() const { return created_; }
  // The open transaction's depth (0 none, 1 the outermost, more for savepoints).
  int TransactionDepth() const { return depth_; }
  // True when the database rolled the open transaction back by itself: every
  // statement fails until the caller's Rollback (or Commit) ends it.
  bool TransactionFailed() const { return failed_; }
  // Runs action once the open transaction has ended at its outermost level,
  // committed or rolled back (by the caller or by the database), so that state
  // kept beside the database can be brought in line with what it holds then.
  // Actions run latest first; without an open transaction at once. They must not raise.
  void AtTransactionEnd(std::function<void()> action);
  sqlite3* Handle() const;
  // Keeps the planner's statistics of the company tables in step with their size,
  // so that no plan rests on the figures of a home's first start (one company):
  // when KJYWRXXB or KJYWRXXBMFB holds at least twice the rows sqlite_stat1
  // records for it, and at least 100 more, both tables are analysed again. A
  // count of each table against the stored figure; nothing when the database has
  // no figure for them (the planner then takes them for large tables). Open runs
  // it, and the host's company store before it reads the companies. False when an
  // analysis was due and failed (a read-only home): the statistics stay as they were.
  bool RefreshCompanyStatistics();

  // What queries and commands run through. Runs the statements of sql in order
  // with params bound by name (none: no parameters allowed); with rows given,
  // the text must hold exactly one statement and its rows are read into rows.
  // False with the reason in error (and in GetLastError) on any failure.
  struct Rows;
  struct ParamList;
  bool Run(const std::string& sql, const ParamList* params, Rows* rows, std::string& error);

 private:
  // Runs one transaction-control statement; False with the reason kept.
  bool Control(const std::string& sql);
  void MarkIfRolledBack();
  // Ends one level of a transaction that the database already rolled back.
  void EndFailedLevel();
  void RunTransactionEndActions();
  std::string SavepointName() const;
  [[noreturn]] void Raise(const std::string& what);

  ComPtr<Connection> connection_;
  std::string path_;
  std::string key_;  // the canonical path under which this process knows it
  bool created_ = false;
  int depth_ = 0;
  bool failed_ = false;
  std::string failedReason_;
  std::string lastError_;
  std::vector<std::function<void()>> atTransactionEnd_;
};

}  // namespace vvhost
