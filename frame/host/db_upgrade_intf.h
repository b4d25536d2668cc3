// The host's database upgrade: runs one deciphered upgrade script on the database.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/db_intf.h"

namespace vv {

struct IDBUpgradeService : IInterface {
  static constexpr Guid kIID = "{DCF6BA48-7A22-409A-9E72-954E7B1BC88D}"_guid;
  using Parent = IInterface;

  // Runs the script in scriptFile on db; the library passes 0 as flag. -1 is
  // failure, any other value done.
  virtual int Upgrade(const std::string& scriptFile, IDBMechanism* db, int flag) = 0;
};

// The host's upgrade service; raises vv::Exception "创建数据库升级接口失败！" when
// the host cannot make it.
ComPtr<IDBUpgradeService> DBUpgradeService();

}  // namespace vv
