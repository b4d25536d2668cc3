/*
 * Replaces a parameter row in the database and hands out names for request files. WriteParam needs
 * db set and turns failures, exceptions included, into False with lastError; NewRequestFile needs
 * requestDir set and throws instead.
 */
#include "hostapp/busin_funcs.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "frame/db_transaction.h"
#include "frame/exceptions.h"
#include "hostapp/owner_files.h"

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
    vv::TransactionScope transaction(db, vv::TransactionMode::kOwn);
    ComPtr<vv::IDBCommand> command = db->NewCommand(nullptr);
    ComPtr<vv::IDBParams> params = command->GetParams();
    // Bound by name, so one CSLX serves both the DELETE and the INSERT.
    params->Add("CSLX", vv::kDBTypeText, cslx);
    params->Add("ZXTDM", vv::kDBTypeText, code);
    params->Add("CSZ", vv::kDBTypeText, value);
    params->Add("CSMS", vv::kDBTypeText, description);
    if (!command->ExecSQL(kReplaceParamSQL)) {
      lastError = command->GetLastError();
      return false;
    }
    // Reached only when both statements went through; a failed ExecSQL returns before it.
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    lastError = e.what();
    return false;
  }
}

std::string BusinFuncs::NewRequestFile(const std::string& code, const std::string& ext) {
  Note("NewRequestFile", {code, ext});
  if (requestDir.empty()) throw vv::Exception("宿主程序未设置请求文件目录。");
  std::string error;
  if (!MakeOwnerFolders(requestDir, error)) throw vv::Exception("无法创建请求文件目录" + requestDir + "：" + error);
  std::error_code ec;
  std::string path;
  do {
    // One counter serves all codes: "A" then "B" may give "A_1.xml" and "B_2.xml". requestDir is
    // joined as it stands, hence its closing separator.
    path = requestDir + code + "_" + std::to_string(++requests_) + ext;
  } while (std::filesystem::exists(path, ec));
  // The file is not created here, only its name found free.
  return path;
}

}  // namespace vvhost
