/*
 * Ties a transaction to a scope; a non-null db_ means it is still open and ours to end.
 */
#include "frame/db_transaction.h"

#include <utility>

namespace vv {

TransactionScope::TransactionScope(ComPtr<IDBMechanism> db, TransactionMode mode) : db_(std::move(db)) {
  owns_ = mode == TransactionMode::kOwn || !db_->InTransaction();
  if (owns_) {
    db_->BeginTrans();
  } else {
    db_ = nullptr;
  }
}

TransactionScope::~TransactionScope() { Rollback(); }

void TransactionScope::Commit() {
  if (!db_) return;
  // Clearing db_ first keeps the destructor from rolling back again if Commit raises.
  ComPtr<IDBMechanism> db = std::move(db_);  // leaves db_ none
  db->Commit();
}

void TransactionScope::Rollback() {
  if (!db_) return;
  ComPtr<IDBMechanism> db = std::move(db_);
  db->Rollback();  // Rollback never raises
}

}  // namespace vv
