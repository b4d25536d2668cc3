/*
 * Resolves files shipped with the host from the folder of the running executable, as
 * /proc/self/exe gives it.
 */
#include "hostapp/program_paths.h"

#include <filesystem>

namespace vvhost {

namespace fs = std::filesystem;

std::string ProgramDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return exe.parent_path().string() + "/";
}

std::string BesideProgram(std::initializer_list<const char*> candidates) {
  // When the folder cannot be read this is empty, so candidates are tried relative to the working
  // directory.
  const std::string dir = ProgramDir();
  for (const char* candidate : candidates) {
    std::error_code ec;
    if (fs::exists(dir + candidate, ec)) return fs::path(dir + candidate).lexically_normal().string();
  }
  return candidates.size() ? dir + *candidates.begin() : dir;
}

std::string DefaultLibraryPath() {
  return BesideProgram({VV_LIBRARY_FILE, "../" VV_INSTALL_LIBDIR "/" VV_LIBRARY_FILE});
}

}  // namespace vvhost
