// What the host's tests set up again and again: a fresh database of the host's
// base schema in a temporary folder, read and written through the host's own
// queries and commands, the sample JSON bureau keeping its requests under a
// temporary home, and a file's permission bits.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "frame/com.h"
#include "hostapp/database.h"
#include "hostapp/json_bureau.h"
#include "tests/common/temp_dir.h"

namespace vvtest {

// The permission bits of path, a link not followed (0 when it cannot be looked at).
inline unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class HostDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    db = vvhost::Database::Open(dir.File("data.db"), error);
    ASSERT_TRUE(db) << error;
  }

  void Exec(const std::string& sql) {
    vv::ComPtr<vv::IDBCommand> command = db->NewCommand(nullptr);
    ASSERT_TRUE(command->ExecSQL(sql)) << sql << ": " << command->GetLastError();
  }
  // The first column of the first row of sql, as text.
  std::string Scalar(const std::string& sql) {
    vv::ComPtr<vv::IDBQuery> query = db->NewQuery(nullptr);
    if (!query->OpenSQL(sql)) return "<failed: " + query->GetLastError() + ">";
    if (query->Eof()) return "<no row>";
    return query->GetFields()->Get(0)->AsString();
  }
  int Count(const std::string& table) { return std::stoi(Scalar("SELECT count(*) FROM " + table)); }

  TempDir dir;
  vv::ComPtr<vvhost::Database> db;
};

class JsonBureauFixture : public ::testing::Test {
 protected:
  void SetUp() override { bureau->SetHome(dir.Path().string() + "/"); }

  // Execute of a request of code with text; the request in request, its answer
  // text in response.
  int Send(const std::string& code, const std::string& text) {
    request = bureau->NewRequest(code);
    request->SetRequest(text);
    const int result = bureau->Execute(request.get());
    response = request->GetResponse();
    return result;
  }

  TempDir dir;
  vv::ComPtr<vvhost::JsonService> bureau = vv::Make<vvhost::JsonService>();
  vv::ComPtr<vv::IJsonRequest> request;
  std::string response;
};

}  // namespace vvtest
