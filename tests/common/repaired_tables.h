// What the library's one-time repair adds to a fresh home's company tables and
// creates beside them, as it does: tests of the company roads start from it.
#pragma once

namespace vvtest {

inline constexpr const char* kRepairedCompanyTables =
    "ALTER TABLE KJYWRXXB ADD SFSSGS INTEGER DEFAULT 0; ALTER TABLE KJYWRXXB ADD REGISTETIME DATETIME;"
    "CREATE TABLE PZB_NEW (KJYWRID INT NOT NULL, LXID VARCHAR(50) NOT NULL, GZXX BLOB NOT NULL, GXSJ DATETIME, "
    "MD5BM VARCHAR(32), PRIMARY KEY (KJYWRID ASC, LXID ASC));";

}  // namespace vvtest
