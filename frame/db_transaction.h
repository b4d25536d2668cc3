// A transaction on the host's database as a scope: rolled back when the scope ends
// without Commit, so that an exception leaves nothing half-written.
//
// Two modes. kOwn always begins a transaction: inside one the caller holds open it
// is a nested one (a savepoint), so that its Rollback undoes only its own work.
// kJoin begins one only when none is open; inside the caller's transaction it does
// nothing, and the caller's commit or rollback decides.
#pragma once

#include "frame/com.h"
#include "frame/host/db_intf.h"

namespace vv {

enum class TransactionMode { kOwn, kJoin };

class TransactionScope {
 public:
  // Begins as the mode says; raises as IDBMechanism::BeginTrans does.
  TransactionScope(ComPtr<IDBMechanism> db, TransactionMode mode);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  // True when this scope began a transaction of its own (always with kOwn).
  bool Owns() const { return owns_; }
  // Keeps the work. Raises as IDBMechanism::Commit does, the work then undone;
  // either way the scope no longer holds the transaction. Joined: does nothing.
  void Commit();
  // Undoes the work now. Joined: does nothing (the caller decides). Never raises.
  void Rollback();
  // Commit when success, else Rollback.
  void End(bool success) { success ? Commit() : Rollback(); }

 private:
  ComPtr<IDBMechanism> db_;
  bool owns_ = false;
};

}  // namespace vv
