#include "hostapp/busin_funcs.h"

#include <exception>

#include "frame/db_transaction.h"

namespace vvhost {

namespace {

// The old rows of the type go with the new one written, in one transaction.
constexpr const char* kReplaceParamSQL =
    "DELETE FROM CSB WHERE CSLX = :CSLX;"
    "INSERT INTO CSB (CSLX, ZXTDM, CSZ, CSMS) VALUES (:CSLX, :ZXTDM, :CSZ, :CSMS)";

}  // namespace

bool BusinFuncs::WriteParam(const std::string& cslx, const std::string& code,
                            const std::string& value, const std::string& description) {
  Note("WriteParam", {cslx, code, value, description});
  lastError.clear();
  if (!db) {
    lastError = "no database";
    return false;
  }
  try {
    vv::DBTransaction transaction(db.get());
    ComPtr<vv::IDBCommand> command = db->NewCommand(nullptr);
    ComPtr<vv::IDBParams> params = command->GetParams();
    params->Add("CSLX", vv::kDBTypeText, cslx);
    params->Add("ZXTDM", vv::kDBTypeText, code);
    params->Add("CSZ", vv::kDBTypeText, value);
    params->Add("CSMS", vv::kDBTypeText, description);
    if (!command->ExecSQL(kReplaceParamSQL)) {
      lastError = command->GetLastError();
      return false;
    }
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    lastError = e.what();
    return false;
  }
}

}  // namespace vvhost
