// The host's business functions over its database: the parameter table CSB.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/db_intf.h"
#include "hostapp/stand_in.h"

namespace vvhost {

class BusinFuncs final : public StandIn<vv::IBusinFuncs> {
 public:
  // Records "WriteParam(cslx, code, value, description)". Fails without a
  // database, keeping the reason in lastError.
  bool WriteParam(const std::string& cslx, const std::string& code, const std::string& value,
                  const std::string& description) override;
  // Records "NewRequestFile(code, ext)"; answers requestDir + code + "_" + a
  // running number + ext, making requestDir when missing (raises vv::Exception
  // when it cannot, or when requestDir is not set).
  std::string NewRequestFile(const std::string& code, const std::string& ext) override;

  // The database the functions work on; the global access hands on its own
  // each time it hands these functions out.
  ComPtr<vv::IDBMechanism> db;
  // The folder of request files, ending with a separator.
  std::string requestDir;
  // The reason of the last failed operation, empty after a success.
  std::string lastError;

 private:
  int requests_ = 0;
};

}  // namespace vvhost
