// Whole-file and whole-stream transfer of text as bytes: no length prefix, no
// byte-order mark, no conversion.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace vv {

// Who may read a file the library writes: anyone the umask allows, or only the
// owner (0600; for files that hold data or secrets).
enum class FileAccess { kShared, kOwnerOnly };

// Creates fileName, replacing an existing file, holding exactly the bytes of s.
// The bytes go to a new file beside the target, created exclusively with the mode
// of access, that is then renamed over it, so that the target is either the old
// file or the whole new one. That temporary is named fileName + ".~PID.N" (PID the
// writer's process id); those that ended writers left in the target's folder are
// removed first (RemoveStaleTemporaries). Raises EFileStreamError when the file
// cannot be created, written or renamed.
void SaveStringToFile(const std::string& s, const std::string& fileName,
                      FileAccess access = FileAccess::kShared);

// Removes from folder the temporaries of SaveStringToFile ("NAME.~PID.N") that
// writers killed between creating and renaming them left there, whatever file
// they were for: only those of a process that no longer runs, since one of a
// running process may be its write in progress. Best effort: what cannot be
// removed stays for a later write. Never raises.
void RemoveStaleTemporaries(const std::string& folder);

// The whole content of fileName. Raises EFileStreamError when it cannot be opened
// or read.
std::string LoadStringFromFile(const std::string& fileName);

// Whether the last segment of path (the file's name without its folder) is name,
// with only the ASCII letters' case ignored (SameText).
bool IsFileNamed(const std::string& path, std::string_view name);

// Writes the bytes of s at the stream's current position. Raises EStreamError when
// the stream refuses them.
void WriteStringToStream(const std::string& s, std::ostream& stream);

// The bytes from the stream's current position to its end. Raises EStreamError
// when the stream fails for another reason than reaching its end.
std::string ReadStringFromStream(std::istream& stream);

}  // namespace vv
