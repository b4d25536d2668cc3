// A SQLite VFS for tests that fails the N-th write, truncate or sync of any file
// it opens (database, journal, WAL) with a full disk or an I/O error, and forwards
// everything else to the default VFS. While a FaultyVfsScope lives it is the
// process's default VFS, so every connection opened meanwhile goes through it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vvtest {

class FaultyVfs {
 public:
  static FaultyVfs& Get() {
    static FaultyVfs vfs;
    return vfs;
  }

  // From now, the n-th counted operation (1 for the next) fails with error
  // (SQLITE_FULL or SQLITE_IOERR); 0 fails none. The count starts again.
  void Arm(int n, int error) {
    armed_ = n;
    error_ = error;
    count_ = 0;
    fired_ = false;
  }
  void Disarm() { Arm(0, SQLITE_OK); }
  // Writes, truncates and syncs counted since Arm.
  int Count() const { return count_; }
  bool Fired() const { return fired_; }

  sqlite3_vfs* Vfs() { return &vfs_; }
  sqlite3_vfs* Real() { return real_; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;  // lies right after this struct
  };

  FaultyVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    if (!real_) throw std::runtime_error("no default SQLite VFS");
    vfs_ = *real_;
    vfs_.zName = "vvfaulty";
    vfs_.pNext = nullptr;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &Open;
    std::memset(&methods_, 0, sizeof methods_);
    sqlite3_vfs_register(&vfs_, 0);
  }

  // True when this operation is the one to fail.
  bool Hit() {
    ++count_;
    if (armed_ == 0 || count_ != armed_) return false;
    fired_ = true;
    return true;
  }

  static sqlite3_file* RealOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyVfs& self = Get();
    File* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->base.pMethods = nullptr;
    const int rc = self.real_->xOpen(self.real_, name, f->real, flags, outFlags);
    if (f->real->pMethods) {
      self.InitMethods(f->real->pMethods);
      f->base.pMethods = &self.methods_;
    }
    return rc;
  }

  void InitMethods(const sqlite3_io_methods* real) {
    if (methods_.xClose) return;
    methods_ = *real;
    methods_.xClose = [](sqlite3_file* f) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xClose(r);
    };
    methods_.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xRead(r, buf, n, at);
    };
    methods_.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
      if (Get().Hit()) return Get().error_;
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xWrite(r, buf, n, at);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      if (Get().Hit()) return Get().error_;
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xTruncate(r, size);
    };
    methods_.xSync = [](sqlite3_file* f, int flags) {
      if (Get().Hit()) return Get().error_;
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xSync(r, flags);
    };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xFileSize(r, size);
    };
    methods_.xLock = [](sqlite3_file* f, int level) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xLock(r, level);
    };
    methods_.xUnlock = [](sqlite3_file* f, int level) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xUnlock(r, level);
    };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xCheckReservedLock(r, out);
    };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xFileControl(r, op, arg);
    };
    methods_.xSectorSize = [](sqlite3_file* f) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xSectorSize(r);
    };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      sqlite3_file* r = RealOf(f);
      return r->pMethods->xDeviceCharacteristics(r);
    };
    if (real->iVersion >= 2) {
      methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->xShmMap(r, page, size, extend, out);
      };
      methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->xShmLock(r, offset, n, flags);
      };
      methods_.xShmBarrier = [](sqlite3_file* f) {
        sqlite3_file* r = RealOf(f);
        r->pMethods->xShmBarrier(r);
      };
      methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->xShmUnmap(r, deleteFlag);
      };
    }
    if (real->iVersion >= 3) {
      methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->xFetch(r, at, n, out);
      };
      methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
        sqlite3_file* r = RealOf(f);
        return r->pMethods->xUnfetch(r, at, p);
      };
    }
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  int armed_ = 0;
  int error_ = SQLITE_OK;
  int count_ = 0;
  bool fired_ = false;
};

// The faulty VFS as the default while the scope lives (disarmed at both ends).
class FaultyVfsScope {
 public:
  FaultyVfsScope() {
    FaultyVfs::Get().Disarm();
    sqlite3_vfs_register(FaultyVfs::Get().Vfs(), 1);
  }
  ~FaultyVfsScope() {
    FaultyVfs::Get().Disarm();
    sqlite3_vfs_register(FaultyVfs::Get().Real(), 1);
  }
  FaultyVfsScope(const FaultyVfsScope&) = delete;
  FaultyVfsScope& operator=(const FaultyVfsScope&) = delete;
};

// A fresh read-only connection to path through the real VFS: what another process sees.
class FreshConnection {
 public:
  explicit FreshConnection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, FaultyVfs::Get().Real()->zName) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
  }
  ~FreshConnection() { sqlite3_close(db_); }
  FreshConnection(const FreshConnection&) = delete;
  FreshConnection& operator=(const FreshConnection&) = delete;

  // The first column of every row of sql joined by ",", or "<failed>".
  std::string Column(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return "<failed>";
    std::string out;
    bool first = true;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out += (first ? "" : ",") + std::string(text ? reinterpret_cast<const char*>(text) : "<NULL>");
      first = false;
    }
    sqlite3_finalize(stmt);
    return out;
  }
  // Everything the database holds: its schema and the rows of each table, sorted.
  std::string Snapshot() {
    std::string out = Column("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name");
    std::vector<std::string> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &list, nullptr);
    while (list && sqlite3_step(list) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const std::string& table : tables) {
      std::vector<std::string> rows;
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db_, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &stmt, nullptr);
      while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
          row += (i ? "|" : "") + (text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : "<NULL>");
        }
        rows.push_back(row);
      }
      sqlite3_finalize(stmt);
      std::sort(rows.begin(), rows.end());
      out += "\n" + table + ":";
      for (const std::string& row : rows) out += "\n  " + row;
    }
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace vvtest

namespace vvtest {

// One attempt of a sweep: the operation that failed and whether the road reached it.
struct FaultRun {
  int n;
  int error;
  bool fired;
};

// For n = 1, 2, ...: setup() (no fault), then road() with the n-th write, truncate
// or sync failing (a full disk for odd n, an I/O error for even n), then
// check(run, result) with no fault armed; until a road finishes without reaching
// its n-th operation. Answers how many attempts met their fault. Needs a
// FaultyVfsScope.
template <class Setup, class Road, class Check>
int SweepFaults(Setup&& setup, Road&& road, Check&& check, int limit = 400) {
  int faults = 0;
  for (int n = 1; n <= limit; ++n) {
    setup();
    FaultyVfs::Get().Arm(n, n % 2 ? SQLITE_FULL : SQLITE_IOERR);
    const auto result = road();
    const FaultRun run{n, n % 2 ? SQLITE_FULL : SQLITE_IOERR, FaultyVfs::Get().Fired()};
    FaultyVfs::Get().Disarm();
    check(run, result);
    if (!run.fired) break;
    ++faults;
  }
  return faults;
}

// What a sweep asks of a road on every attempt: what is stored (now) is all or
// nothing of the road's change (after exactly when the road succeeded), a failure
// has a reason, an attempt that met no fault succeeds, and db holds no open or
// failed transaction.
template <class Database>
void ExpectAllOrNothing(const FaultRun& run, bool succeeded, const std::string& before, const std::string& after,
                        const std::string& now, const std::string& reason, Database& db) {
  EXPECT_TRUE(now == before || now == after) << now;
  EXPECT_EQ(now == after, succeeded);
  if (!succeeded) {
    EXPECT_FALSE(reason.empty());
  }
  if (!run.fired) {
    EXPECT_TRUE(succeeded) << reason;
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_FALSE(db.TransactionFailed());
  EXPECT_NE(sqlite3_get_autocommit(db.Handle()), 0);
}

}  // namespace vvtest
