// The company file shared by every installation of the client on one computer,
// "ZIZURCompany.ini" in the host's common folder: after a login or a registration
// the company manager records there the company's registration serial and the
// time, per installation (or, in the new-declaration edition, in two fixed
// sections). The library only writes the file.
#pragma once

#include <string>

#include "frame/host/kjywr_intf.h"

namespace vv {

class IniText;

inline constexpr const char* kCommonCompanyFile = "ZIZURCompany.ini";

// Records company in the shared file. True when written; on any failure (no
// common folder, a key or value that cannot stand in an INI file, a file that is
// a symbolic link, a write refused) a log line under
// "[TDKDJCompanyManager.WriteQYXXToCommonFile]" and False; never raises.
bool WriteQYXXToCommonFile(IKjywrInfo* company);

// The section of this installation named in indexSection: the key whose folder
// (a trailing separator added when missing) equals clientDir exactly; none equal,
// a new key indexSection + n, n the first number from the count of keys + 1 on
// that no key holds, written into ini with clientDir as returned by the host.
std::string FindInstallPathKey(IniText& ini, const std::string& indexSection, const std::string& clientDir);

}  // namespace vv
