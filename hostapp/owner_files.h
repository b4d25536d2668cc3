// The sample host's files are its user's alone: every folder it makes is 0700 and
// every file it writes 0600, created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW), so
// that no name another user made first is ever opened or followed. The home holds
// the database, the keys and deciphered copies of the bureau's files.
//
// Each answers False with the reason (the path and the system's word for the
// failure) in error; none raises.
#pragma once

#include <string>

namespace vvhost {

// dir and every missing folder above it, each made 0700. Folders that exist keep
// their modes.
bool MakeOwnerFolders(const std::string& dir, std::string& error);

// A new empty file at path, 0600, made exclusively: False when anything stands
// there already, a symbolic link included.
bool CreateOwnerFile(const std::string& path, std::string& error);

// bytes written to a new 0600 file beside path and renamed into place, so that
// path is either whole or as it was; the partial file never stays.
bool WriteOwnerFile(const std::string& path, const std::string& bytes, std::string& error);

// The whole content of the file at path into bytes. False with the reason in
// error: "<path> does not exist" for a missing file, else the system's word (a
// folder, an unreadable file).
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// dir ending in one '/' ("" stays "").
std::string WithSeparator(std::string dir);

// A fresh 0700 folder under the system's temporary folder, named prefix and six
// random characters (mkdtemp); "" with the reason in error.
std::string MakeTempFolder(const std::string& prefix, std::string& error);

}  // namespace vvhost
