// A transaction on the host's database as a scope: begun at construction, undone
// when the scope ends without Commit. Inside a transaction the caller holds open
// it is a nested one, so that its Rollback undoes only its own work.
#pragma once

#include <utility>

#include "frame/com.h"
#include "frame/host/db_intf.h"

namespace vv {

class DBTransaction {
 public:
  // Begins the transaction; raises as IDBMechanism::BeginTrans does.
  explicit DBTransaction(IDBMechanism* db) : db_(db) { db_->BeginTrans(); }
  ~DBTransaction() {
    if (db_) db_->Rollback();  // Rollback never raises
  }
  DBTransaction(const DBTransaction&) = delete;
  DBTransaction& operator=(const DBTransaction&) = delete;

  // Keeps the work. Raises as IDBMechanism::Commit does, the work then undone;
  // either way the scope no longer holds the transaction.
  void Commit() {
    ComPtr<IDBMechanism> db = std::move(db_);  // leaves db_ none
    db->Commit();
  }

 private:
  ComPtr<IDBMechanism> db_;
};

}  // namespace vv
