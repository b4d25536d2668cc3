// Where the sample host finds what ships beside it, relative to the running
// program, so that a tree runs the same wherever it lies: the build tree
// (programs in the build folder, tests one folder below it) or an installed tree
// (<prefix>/bin, <prefix>/lib, <prefix>/share/vevuzodi).
#pragma once

#include <string>

namespace vvhost {

// The running program's folder, ending in '/'; empty when it cannot be read.
std::string ProgramDir();

// The first of the candidates (paths relative to the program's folder) that
// exists, as a full path; the first candidate's full path when none exists, so
// that the caller's error names where it looked.
std::string BesideProgram(std::initializer_list<const char*> candidates);

// The service library by its versioned name (its SONAME, libvevuzodi.so.1):
// beside the program (the build tree) or in the tree's library folder (installed).
std::string DefaultLibraryPath();

}  // namespace vvhost
